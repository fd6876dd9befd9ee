// BLOB bytes: numbers and texts written at offsets and read back (548 to 555), bytes copied,
// inserted and deleted (558 to 560), the size (605, 606), and whole documents (525, 526).

#include "language/commands/BlobParameters.h"

#include "language/commands/TextCommandBodies.h"
#include "language/registry/FileParameters.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VFileError.h"
#include "platform/base/VTextConverters.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ulmo;

namespace {

// For integers, 1 selects big-endian; other values, the default 0 included, keep the machine's own
// order.
constexpr int32_t kBigEndianOrder = 1;
// For reals the same parameter means something else: 1 is the ten-byte form, 2 the eight-byte
// big-endian one, and other values the eight bytes as the machine holds them.
constexpr int32_t kExtendedReal = 1;
constexpr int32_t kBigEndianDouble = 2;
constexpr int32_t kExtendedSize = 10;
// One below the largest int32_t, so a document size that passes the test fits the int32_t casts.
constexpr int32_t kLargestDocument = 2147483646;

int32_t GetOptionalLong(CommandCallBlock& ioBlock, int32_t inNumber, int32_t inDefault)
{
	int32_t value = inDefault;
	GetOptionalParamLong(ioBlock, inNumber, value);
	return value;
}

void PutBig16(uint8_t* outBytes, uint16_t inValue)
{
	outBytes[0] = uint8_t(inValue >> 8);
	outBytes[1] = uint8_t(inValue);
}

void PutBig32(uint8_t* outBytes, uint32_t inValue)
{
	for (int i = 0; i < 4; ++i)
		outBytes[i] = uint8_t(inValue >> (24 - 8 * i));
}

uint32_t GetBig32(const uint8_t* inBytes)
{
	// Each byte is widened before its shift: a byte of 0x80 or more shifted by 24 as a plain int
	// would reach the sign bit.
	return (uint32_t(inBytes[0]) << 24) | (uint32_t(inBytes[1]) << 16) | (uint32_t(inBytes[2]) << 8) | inBytes[3];
}

// The 80-bit extended form, big-endian: sign and 15-bit exponent, then the 64-bit significand
// with its integer bit.
void DoubleToExtended(double inValue, uint8_t* outBytes)
{
	uint64_t bits;
	std::memcpy(&bits, &inValue, sizeof bits);
	uint16_t sign = (bits >> 63) ? 0x8000 : 0;
	int32_t exponent = int32_t((bits >> 52) & 0x7FF);
	uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
	uint16_t head;
	uint64_t significand;
	// Infinity and NaN keep an all-ones exponent. The fraction moves along, so a NaN stays a NaN,
	// while infinity has just the integer bit set.
	if (exponent == 0x7FF) {
		head = sign | 0x7FFF;
		significand = (uint64_t(1) << 63) | (fraction << 11);
	} else if (exponent == 0 && fraction == 0) {
		// Zero has no integer bit to set, but its sign survives: -0.0 becomes 80 00 and eight zero
		// bytes.
		head = sign;
		significand = 0;
	} else {
		if (exponent == 0) {
			// Subnormal: normalise the fraction.
			exponent = 1;
			// Shifts until the leading 1 reaches bit 52, lowering the exponent each time. The
			// smallest subnormal, fraction 1, takes 52 shifts and ends with exponent -51. A zero
			// fraction would loop forever; the branch above has taken it out.
			while (!(fraction & (uint64_t(1) << 52))) {
				fraction <<= 1;
				--exponent;
			}
		} else {
			fraction |= uint64_t(1) << 52;
		}
		// Changes the exponent bias from 1023 to 16383. The result lies between 15309 and 17406,
		// so it never touches the sign bit. For 1.0 the head is 3F FF.
		head = uint16_t(sign | uint16_t(exponent - 1023 + 16383));
		// Moves bit 52 to bit 63, where this form stores the integer bit explicitly.
		significand = fraction << 11;
	}
	PutBig16(outBytes, head);
	for (int i = 0; i < 8; ++i)
		outBytes[2 + i] = uint8_t(significand >> (56 - 8 * i));
}

double ExtendedToDouble(const uint8_t* inBytes)
{
	uint16_t head = uint16_t((inBytes[0] << 8) | inBytes[1]);
	uint64_t significand = 0;
	for (int i = 0; i < 8; ++i)
		significand = (significand << 8) | inBytes[2 + i];
	// The sign is kept apart and applied last, so that zero and infinity get it too.
	bool negative = (head & 0x8000) != 0;
	int32_t exponent = head & 0x7FFF;
	// The shift by 1 drops the integer bit, so infinity is recognised with or without it.
	// Otherwise the significand counts as a 64-bit whole number, hence the further 63 taken from
	// the exponent: 3F FF with only the top bit set is 2^63 scaled by 2^-63, or 1.0. Bits beyond a
	// double's precision are rounded, and too large a value becomes infinity.
	double value;
	if (exponent == 0x7FFF)
		value = (significand << 1) == 0 ? HUGE_VAL : std::nan("");
	else if (significand == 0)
		value = 0.0;
	else
		value = std::ldexp(double(significand), exponent - 16383 - 63);
	return negative ? -value : value;
}

// --- Numbers

void WriteIntegerToBlob(CommandCallBlock& ioBlock)
{
	// Keeps the low 16 bits: 70000 is stored as 4464.
	uint16_t value = uint16_t(GetParamLong(ioBlock, 1));
	uint8_t bytes[2];
	if (GetOptionalLong(ioBlock, 3, 0) == kBigEndianOrder)
		PutBig16(bytes, value);
	else
		std::memcpy(bytes, &value, 2);
	WriteBytesToBlobParam(ioBlock, bytes, 2);
}

void WriteLongintToBlob(CommandCallBlock& ioBlock)
{
	uint32_t value = uint32_t(GetParamLong(ioBlock, 1));
	uint8_t bytes[4];
	if (GetOptionalLong(ioBlock, 3, 0) == kBigEndianOrder)
		PutBig32(bytes, value);
	else
		std::memcpy(bytes, &value, 4);
	WriteBytesToBlobParam(ioBlock, bytes, 4);
}

void WriteRealToBlob(CommandCallBlock& ioBlock)
{
	double value = GetParamReal(ioBlock, 1);
	// Sized for the longer form; the eight-byte forms use its start.
	uint8_t bytes[kExtendedSize];
	int32_t format = GetOptionalLong(ioBlock, 3, 0);
	if (format == kExtendedReal) {
		DoubleToExtended(value, bytes);
		WriteBytesToBlobParam(ioBlock, bytes, kExtendedSize);
		return;
	}
	std::memcpy(bytes, &value, 8);
	// Reversing gives big-endian order because the machine stores the low byte first.
	if (format == kBigEndianDouble)
		std::reverse(bytes, bytes + 8);
	WriteBytesToBlobParam(ioBlock, bytes, 8);
}

void ReadIntegerFromBlob(CommandCallBlock& ioBlock)
{
	uint8_t bytes[2] = {};
	int16_t value = 0;
	if (ReadBlobBytesAtOffset(ioBlock, bytes, 2)) {
		// The cast to 16 bits restores the sign: FF FE joins to 65534 and becomes -2.
		if (GetOptionalLong(ioBlock, 2, 0) == kBigEndianOrder)
			value = int16_t((bytes[0] << 8) | bytes[1]);
		else
			std::memcpy(&value, bytes, 2);
	}
	// Bytes that could not be read give 0, the same result as a stored zero.
	SetResultLong(ioBlock, value);
}

void ReadLongintFromBlob(CommandCallBlock& ioBlock)
{
	uint8_t bytes[4] = {};
	int32_t value = 0;
	if (ReadBlobBytesAtOffset(ioBlock, bytes, 4)) {
		if (GetOptionalLong(ioBlock, 2, 0) == kBigEndianOrder)
			value = int32_t(GetBig32(bytes));
		else
			std::memcpy(&value, bytes, 4);
	}
	SetResultLong(ioBlock, value);
}

void ReadRealFromBlob(CommandCallBlock& ioBlock)
{
	// Read ahead of the bytes, since the format decides whether ten or eight are needed.
	int32_t format = GetOptionalLong(ioBlock, 2, 0);
	uint8_t bytes[kExtendedSize] = {};
	double value = 0;
	if (format == kExtendedReal) {
		if (ReadBlobBytesAtOffset(ioBlock, bytes, kExtendedSize))
			value = ExtendedToDouble(bytes);
	} else if (ReadBlobBytesAtOffset(ioBlock, bytes, 8)) {
		if (format == kBigEndianDouble)
			std::reverse(bytes, bytes + 8);
		std::memcpy(&value, bytes, 8);
	}
	SetResultReal(ioBlock, value);
}

// --- Texts

void WriteTextToBlob(CommandCallBlock& ioBlock)
{
	// Formats 0 to 3 write the text handle's bytes: 0 ends them with a zero byte, 1 puts a
	// one-byte length first, 2 a two-byte length, 3 writes them bare. Formats 4 to 6 write UTF-8:
	// 4 with a zero byte, 5 with a four-byte length, 6 bare.
	int32_t format = GetOptionalLong(ioBlock, 3, 0);
	// Another format leaves the BLOB and the success flag as they were.
	if (format < 0 || format > 6)
		return;
	std::string bytes;
	if (format <= 3) {
		MemHandle text = GetParamTextHandle(ioBlock, 1);
		int32_t length = GetMemHandleSize(text);
		const char* chars = text ? *text : "";
		// Cut before the prefix is written, so that prefix and bytes agree: 300 bytes in format 1
		// become the length 255 and 255 bytes. Formats 0 and 3 are not cut.
		if (format == 1 && length > 255)
			length = 255;
		else if (format == 2 && length > 32000)
			length = 32000;
		if (format == 1)
			bytes.push_back(char(length));
		else if (format == 2)
			bytes.append({ char(length >> 8), char(length & 0xFF) });
		bytes.append(chars, size_t(length));
		if (format == 0)
			bytes.push_back('\0');
		DisposeMemHandle(text);
	} else {
		VString text;
		GetParamString(ioBlock, 1, text);
		std::string utf8;
		// An empty text skips the conversion and goes on with no bytes; its prefix or zero byte is
		// still written.
		if (!text.IsEmpty() && !VTextConverters::ConvertFromString(text.GetCPointer(), text.GetLength(), VTC_UTF_8, utf8)) {
			ReportBlobResult(ioBlock, kDsNoMemory);
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		// The length counts UTF-8 bytes, not characters: a single "é" is written as 00 00 00 02 C3
		// A9.
		if (format == 5) {
			uint8_t prefix[4];
			PutBig32(prefix, uint32_t(utf8.size()));
			bytes.append(reinterpret_cast<const char*>(prefix), 4);
		}
		bytes += utf8;
		if (format == 4)
			bytes.push_back('\0');
	}
	// Tested with prefix and terminator included, and before the size is narrowed to int32_t.
	if (bytes.size() > size_t(kMaxBlobSize)) {
		ReportBlobResult(ioBlock, kDsOutOfRange);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	WriteBytesToBlobParam(ioBlock, bytes.data(), int32_t(bytes.size()));
}

void ReadTextFromBlob(CommandCallBlock& ioBlock)
{
	int32_t format = GetOptionalLong(ioBlock, 2, 0);
	if (format < 0 || format > 6)
		return;
	VDataSource_blob_link link(ioBlock, 1);
	if (!CheckBlobParam(link, false)) {
		SetResultTextOfMode(ioBlock, VString());
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VDataSource_blob* blob = link.Get();
	int32_t size = blob->GetSize();
	bool hasOffset = IsParamGiven(ioBlock, 3);
	int32_t offset = hasOffset ? GetParamLong(ioBlock, 3) : 0;
	// An offset equal to the size is accepted: it yields an empty text and success.
	if (offset < 0 || offset > size) {
		SetResultTextOfMode(ioBlock, VString());
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	// May be null when the BLOB holds no handle, so each case tests what remains before it reads a
	// byte.
	const uint8_t* bytes = reinterpret_cast<const uint8_t*>(blob->GetHandle() ? *blob->GetHandle() : nullptr);
	int32_t remaining = size - offset;
	int64_t length = 0;
	bool terminated = false;
	switch (format) {
		case 0:
		case 4: {
			// Without a zero byte the text runs to the end of the BLOB.
			const void* zero = remaining > 0 ? std::memchr(bytes + offset, 0, size_t(remaining)) : nullptr;
			terminated = zero != nullptr;
			length = terminated ? static_cast<const uint8_t*>(zero) - (bytes + offset) : remaining;
			break;
		}
		case 1:
			// With no room for the prefix, the length stays 0 and the offset does not move;
			// formats 2 and 5 do the same.
			if (remaining >= 1) {
				length = bytes[offset];
				offset += 1;
			}
			break;
		case 2:
			if (remaining >= 2) {
				// The length is signed: FF FF reads as -1, which the limit below turns into 0.
				length = int16_t((bytes[offset] << 8) | bytes[offset + 1]);
				offset += 2;
			}
			break;
		case 5:
			if (remaining >= 4) {
				length = int32_t(GetBig32(bytes + offset));
				offset += 4;
			}
			break;
		default: {
			// Formats 3 and 6 store no length, so parameter 4 gives it, or the rest of the BLOB
			// when it is absent. An explicit 0 reads nothing in format 3 but the rest in format 6.
			int32_t given = 0;
			bool withLength = IsParamGiven(ioBlock, 4) && GetOptionalParamLong(ioBlock, 4, given);
			length = withLength ? given : remaining;
			if (format == 6 && length == 0)
				length = remaining;
			break;
		}
	}
	// Uses the offset already moved past a prefix. A stored length of 200 with 50 bytes left reads
	// 50, and a negative one reads none.
	length = std::max<int64_t>(0, std::min<int64_t>(length, size - offset));
	VString text;
	bool done = true;
	if (length > 0)
		done = VTextConverters::ConvertToString(bytes + offset, VSize(length), format <= 3 ? VTC_MacOSAnsi : VTC_UTF_8, text);
	if (!done)
		text.Clear();
	SetResultTextOfMode(ioBlock, text);
	SetSuccessFlag(ioBlock, done ? 1 : 0);
	// Leaves the offset just past what was read, so that calls can follow one another: "AB" and
	// its zero byte at offset 10 in format 0 give 13. The zero byte is counted only if one was
	// found.
	if (hasOffset)
		SetParamLong(ioBlock, 3, int32_t(offset + length + ((terminated && (format == 0 || format == 4)) ? 1 : 0)));
}

// --- Bytes

// The longs of parameters, 53 when one is negative.
bool GetNonNegativeLongs(CommandCallBlock& ioBlock, std::initializer_list<int32_t> inNumbers, int32_t* outValues)
{
	bool valid = true;
	// All the values are read even after a negative one, and the error is raised once at the end.
	for (int32_t number : inNumbers) {
		*outValues = GetParamLong(ioBlock, number);
		valid = valid && *outValues >= 0;
		++outValues;
	}
	if (!valid)
		RaiseCommandError(kErrorOutOfRange, ioBlock);
	return valid && !HasPendingLanguageError(ioBlock);
}

void CopyBlobBytes(CommandCallBlock& ioBlock)
{
	// The bytes pass through a buffer, and the inner block closes the source before the
	// destination is opened. Both parameters may thus name the same BLOB, even with overlapping
	// ranges.
	int32_t values[3]; // source offset, destination offset, length
	std::vector<uint8_t> bytes;
	{
		VDataSource_blob_link source(ioBlock, 1);
		if (!CheckBlobParam(source, false) || !GetNonNegativeLongs(ioBlock, { 3, 4, 5 }, values)) {
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		int32_t end, destinationEnd;
		// The sums are checked for overflow before use. The source must hold the whole range:
		// offset 8 and length 3 fail on 10 bytes. The destination's end is not compared with its
		// size.
		if (!AddBlobSizes(values[0], values[2], end) || end > source.Get()->GetSize() || !AddBlobSizes(values[1], values[2], destinationEnd)) {
			RaiseCommandError(kErrorOutOfRange, ioBlock);
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		// Copying nothing succeeds without the destination being looked at.
		if (values[2] == 0) {
			SetSuccessFlag(ioBlock, 1);
			return;
		}
		// A failed allocation becomes a BLOB error instead of an exception leaving the command.
		try {
			bytes.resize(size_t(values[2]));
		} catch (const std::bad_alloc&) {
			ReportBlobResult(ioBlock, kDsNoMemory);
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		(void)source.Get()->Read(values[0], bytes.data(), values[2]);
	}
	VDataSource_blob_link destination(ioBlock, 2);
	// The order matters: the change is committed only after the destination was accepted and the
	// write succeeded.
	bool done = CheckBlobParam(destination, true) && ReportBlobResult(ioBlock, destination.Get()->Write(values[1], bytes.data(), values[2])) && destination.Commit();
	SetSuccessFlag(ioBlock, done ? 1 : 0);
}

void InsertBlobBytes(CommandCallBlock& ioBlock)
{
	VDataSource_blob_link link(ioBlock, 1);
	int32_t values[2]; // offset, length
	int16_t filler = 0;
	if (!CheckBlobParam(link, true) || !GetNonNegativeLongs(ioBlock, { 2, 3 }, values)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	GetOptionalParamInteger(ioBlock, 4, filler);
	int32_t result = link.Get()->Insert(values[0], values[1]);
	// The new bytes are filled only once they exist. One result carries the first failure, and a
	// failure prevents the commit.
	if (result == kDsOK)
		result = link.Get()->Fill(values[0], uBYTE(filler), values[1]);
	bool done = ReportBlobResult(ioBlock, result) && link.Commit();
	SetSuccessFlag(ioBlock, done ? 1 : 0);
}

void DeleteBlobBytes(CommandCallBlock& ioBlock)
{
	VDataSource_blob_link link(ioBlock, 1);
	int32_t values[2]; // offset, length
	if (!CheckBlobParam(link, true) || !GetNonNegativeLongs(ioBlock, { 2, 3 }, values)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	// Only the offset is tested here, and one equal to the size passes; the length goes to Delete
	// as given.
	if (values[0] > link.Get()->GetSize()) {
		RaiseCommandError(kErrorOutOfRange, ioBlock);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	bool done = ReportBlobResult(ioBlock, link.Get()->Delete(values[0], values[1])) && link.Commit();
	SetSuccessFlag(ioBlock, done ? 1 : 0);
}

void GetBlobSize(CommandCallBlock& ioBlock)
{
	VDataSource_blob_link link(ioBlock, 1);
	// A BLOB that cannot be used counts as size 0.
	SetResultLong(ioBlock, CheckBlobParam(link, false) ? link.Get()->GetSize() : 0);
}

void SetBlobSize(CommandCallBlock& ioBlock)
{
	VDataSource_blob_link link(ioBlock, 1);
	if (!CheckBlobParam(link, true)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	int32_t size = GetParamLong(ioBlock, 2);
	int16_t filler = 0;
	// Whether a filler was given is passed on separately, since a filler of 0 is a value of its
	// own.
	bool withFiller = GetOptionalParamInteger(ioBlock, 3, filler);
	// A negative size is reported as kDsNoMemory and never reaches Resize.
	int32_t result = size < 0 ? kDsNoMemory : link.Get()->Resize(size, withFiller, uBYTE(filler));
	bool done = ReportBlobResult(ioBlock, result) && link.Commit();
	SetSuccessFlag(ioBlock, done ? 1 : 0);
}

// --- Documents

void LoadDocumentIntoBlob(CommandCallBlock& ioBlock)
{
	VRefPtr<VFile> file;
	if (!GetParamFile(ioBlock, 1, true, file)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	std::string path = file->GetPath().GetNativePath();
	VError error = VE_OK;
	MemHandle handle = nullptr;
	int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	struct stat status;
	// The size is taken from the open descriptor, so it belongs to the very file that is read.
	// errno is used at once, before a later call can change it.
	if (fd < 0 || ::fstat(fd, &status) != 0) {
		error = FileErrorFromErrno(VE_FILE_CANNOT_OPEN, errno, false);
	} else if (status.st_size > kLargestDocument) {
		error = VE_MEMORY_FULL;
	} else if (status.st_size > 0) {
		handle = NewMemHandle(int32_t(status.st_size));
		if (!handle) {
			error = VE_MEMORY_FULL;
		} else {
			int64_t done = 0;
			// One read may bring fewer bytes than asked, so the loop goes on until the size is
			// reached. An interrupted call is repeated; an end of file before that size, as when
			// the document shrinks meanwhile, is an error (EIO).
			while (done < status.st_size) {
				ssize_t got = ::read(fd, *handle + done, size_t(status.st_size - done));
				if (got < 0 && errno == EINTR)
					continue;
				if (got <= 0) {
					error = FileErrorFromErrno(VE_FILE_CANNOT_READ, got < 0 ? errno : EIO, false);
					break;
				}
				done += got;
			}
		}
	}
	if (fd >= 0)
		::close(fd);
	// The parameter is not touched on failure, so a partly read document never reaches it.
	if (error != VE_OK) {
		DisposeMemHandle(handle);
		RaiseToolkitFileError(ioBlock, kMessageDocumentProperties, error, file->GetPath());
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	// An empty document never gets a handle and is stored as a BLOB of no bytes.
	bool done = handle ? SetParamBlobHandle(ioBlock, 2, handle) : SetParamBlobBytes(ioBlock, 2, nullptr, 0);
	SetSuccessFlag(ioBlock, done ? 1 : 0);
}

// The bytes go to a temporary file beside the document, renamed over it once whole, so a
// failure never leaves half a document.
VError WriteWholeFile(const std::string& inPath, const char* inBytes, int32_t inLength)
{
	// Being in the document's own folder keeps the rename within one file system. mkstemp replaces
	// the six X in place, hence the writable string.
	std::string temporary = inPath + ".qztmp-XXXXXX";
	int fd = ::mkstemp(temporary.data());
	if (fd < 0)
		return FileErrorFromErrno(VE_FILE_CANNOT_OPEN, errno, false);
	VError error = VE_OK;
	int32_t done = 0;
	while (done < inLength) {
		ssize_t put = ::write(fd, inBytes + done, size_t(inLength - done));
		if (put < 0 && errno == EINTR)
			continue;
		// A write that takes no bytes would repeat forever, so it counts as a full disk.
		if (put <= 0) {
			error = FileErrorFromErrno(VE_FILE_CANNOT_WRITE, put < 0 ? errno : ENOSPC, false);
			break;
		}
		done += int32_t(put);
	}
	// The document keeps the permissions of the one it replaces, or the usual ones.
	struct stat status;
	mode_t mode = ::stat(inPath.c_str(), &status) == 0 ? (status.st_mode & 07777) : mode_t(0666 & ~[] { mode_t mask = ::umask(0); ::umask(mask); return mask; }());
	// mkstemp creates the file for its owner alone. The mode is set before the rename, so the
	// document never appears under those permissions.
	if (error == VE_OK && ::fchmod(fd, mode) != 0)
		error = FileErrorFromErrno(VE_FILE_CANNOT_WRITE, errno, false);
	// Closing can bring up a delayed write error, so it comes before the rename and its result
	// counts. An earlier error is kept, but the descriptor is closed all the same.
	if (::close(fd) != 0 && error == VE_OK)
		error = FileErrorFromErrno(VE_FILE_CANNOT_WRITE, errno, false);
	if (error == VE_OK && ::rename(temporary.c_str(), inPath.c_str()) != 0)
		error = FileErrorFromErrno(VE_FILE_CANNOT_WRITE, errno, false);
	// The document itself is unchanged at this point; only the temporary file has to go.
	if (error != VE_OK)
		::unlink(temporary.c_str());
	return error;
}

void SaveBlobToDocument(CommandCallBlock& ioBlock)
{
	VRefPtr<VFile> file;
	if (!GetParamFile(ioBlock, 1, false, file)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VDataSource_blob_link link(ioBlock, 2);
	if (!CheckBlobParam(link, false)) {
		RaiseToolkitFileError(ioBlock, kMessageWriteDocument, VE_FILE_CANNOT_WRITE, file->GetPath());
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	MemHandle handle = link.Get()->GetHandle();
	int32_t size = link.Get()->GetSize();
	// The handle stays locked while its raw pointer is in use for the write. With no handle the
	// size is expected to be 0, and an empty document is written.
	if (handle)
		LockMemHandle(handle);
	VError error = WriteWholeFile(file->GetPath().GetNativePath(), handle ? *handle : nullptr, size);
	if (handle)
		UnlockMemHandle(handle);
	if (error != VE_OK) {
		RaiseToolkitFileError(ioBlock, kMessageWriteDocument, error, file->GetPath());
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	SetSuccessFlag(ioBlock, 1);
}

} // namespace

// Only 605 is marked free of side effects. 555 reads too, but it sets the success flag and moves
// the offset in its third parameter.
const CommandRow kBlobRows[] = {
	{ 548, &WriteIntegerToBlob, kCommandPreemptive },
	{ 549, &ReadIntegerFromBlob, kCommandPreemptive },
	{ 550, &WriteLongintToBlob, kCommandPreemptive },
	{ 551, &ReadLongintFromBlob, kCommandPreemptive },
	{ 552, &WriteRealToBlob, kCommandPreemptive },
	{ 553, &ReadRealFromBlob, kCommandPreemptive },
	{ 554, &WriteTextToBlob, kCommandPreemptive },
	{ 555, &ReadTextFromBlob, kCommandPreemptive },
	{ 558, &CopyBlobBytes, kCommandPreemptive },
	{ 559, &InsertBlobBytes, kCommandPreemptive },
	{ 560, &DeleteBlobBytes, kCommandPreemptive },
	{ 605, &GetBlobSize, kCommandPreemptive | kCommandSideEffectFree },
	{ 606, &SetBlobSize, kCommandPreemptive },
	{ 525, &LoadDocumentIntoBlob, kCommandPreemptive },
	{ 526, &SaveBlobToDocument, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(BlobCommands, kBlobRows);
