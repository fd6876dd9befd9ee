/*
 * Writes and reads binary data in a growable memory handle, with optional byte swapping, and lets
 * toolkit streams work on such a handle. Writers append at fLength once ReserveHandleStream has
 * made room; readers go through Take, which advances fPosition. Errors stick: once fError is set,
 * appends write nothing and reads consume nothing, so a caller may make a series of calls and
 * check the error at the end. The hexadecimal helpers at the end do not use the streams.
 */
#include "values/HandleStream.h"

#include "values/LanguageValue.h"
#include "platform/base/VInlineString.h"
#include "runtime/errors/LanguageErrors.h"

#include <unicode/ustring.h>

#include <cstring>
#include <limits>

using namespace ulmo;

namespace {

// A count of zero is refused without setting an error, so an append of empty data still reports
// success.
bool CanWrite(HandleStream& ioStream, int32_t inCount)
{
	if (ioStream.fError != 0 || !ioStream.fHandle || inCount <= 0)
		return false;
	return ReserveHandleStream(ioStream, inCount);
}

// Takes inCount bytes at the read position; -1 (and nothing consumed) when fewer remain.
const uBYTE* Take(HandleStream& ioStream, int32_t inCount)
{
	if (ioStream.fError != 0)
		return nullptr;
	// Subtracting gives the remaining size without the overflow that fPosition + inCount could
	// cause. A count of 0 passes and leaves the position where it is.
	if (inCount < 0 || !ioStream.fHandle || inCount > ioStream.fLength - ioStream.fPosition) {
		ioStream.fError = kHandleStreamEndOfData;
		return nullptr;
	}
	const uBYTE* p = reinterpret_cast<const uBYTE*>(*ioStream.fHandle) + ioStream.fPosition;
	ioStream.fPosition += inCount;
	return p;
}

// The stream uses the caller's handle without copying it, so DisposeHandleStream on this stream
// disposes of that same handle.
void InitInput(HandleStream& outStream, bool inSwap, MemHandle inHandle)
{
	// Starting from a fresh stream also clears an error left by an earlier use.
	outStream = HandleStream();
	outStream.fHandle = inHandle;
	outStream.fCapacity = outStream.fLength = GetMemHandleSize(inHandle);
	outStream.fSwap = inSwap ? 1 : 0;
	outStream.fHeap = 1;
}

} // namespace

void InitOutputHandleStream(HandleStream& outStream, bool inSwap, bool inHeap)
{
	outStream = HandleStream();
	outStream.fSwap = inSwap ? 1 : 0;
	outStream.fHeap = inHeap ? 1 : 0;
	outStream.fHandle = inHeap ? NewMemHandle(kHandleStreamChunk) : NewMemHandleSys(kHandleStreamChunk);
	outStream.fCapacity = outStream.fHandle ? kHandleStreamChunk : 0;
	// Read straight after the allocation, before another memory call can replace it. After a
	// failed allocation this error is what stops later writes.
	outStream.fError = LastMemError;
}

void InitInputHandleStream(HandleStream& outStream, bool inSwap, MemHandle inHandle)
{
	InitInput(outStream, inSwap, inHandle);
}

void InitInputHandleStreamAt(HandleStream& outStream, bool inSwap, MemHandle inHandle, int32_t inPosition)
{
	InitInput(outStream, inSwap, inHandle);
	// A start beyond the data leaves nothing to read.
	outStream.fPosition = std::clamp(inPosition, 0, outStream.fLength);
}

void InitInputHandleStreamWithLength(HandleStream& outStream, bool inSwap, MemHandle inHandle, int32_t inLength)
{
	InitInput(outStream, inSwap, inHandle);
	// The end of data never lies beyond the handle.
	outStream.fLength = std::clamp(inLength, 0, outStream.fCapacity);
}

void DisposeHandleStream(HandleStream& ioStream)
{
	DisposeMemHandle(ioStream.fHandle);
	ioStream.fHandle = nullptr;
	ioStream.fCapacity = ioStream.fLength = ioStream.fPosition = 0;
}

// Gives back the unused part of the last chunk. When the resize fails, the handle is still
// returned at its larger size and fCapacity stays in step with it.
MemHandle TrimHandleStream(HandleStream& ioStream)
{
	if (ioStream.fHandle && SetMemHandleSize(ioStream.fHandle, ioStream.fLength) == 0)
		ioStream.fCapacity = ioStream.fLength;
	return ioStream.fHandle;
}

// The caller owns the returned handle from here on. Clearing fHandle keeps a later
// DisposeHandleStream from disposing of it a second time.
MemHandle DetachHandleStream(HandleStream& ioStream)
{
	MemHandle h = TrimHandleStream(ioStream);
	ioStream.fHandle = nullptr;
	ioStream.fCapacity = ioStream.fLength = ioStream.fPosition = 0;
	return h;
}

// The address is meant for use until the matching UnlockHandleStreamData; an unlocked block may
// move.
uBYTE* LockHandleStreamData(HandleStream& ioStream)
{
	if (!ioStream.fHandle)
		return nullptr;
	LockMemHandle(ioStream.fHandle);
	return reinterpret_cast<uBYTE*>(*ioStream.fHandle);
}

void UnlockHandleStreamData(HandleStream& ioStream)
{
	if (ioStream.fHandle)
		UnlockMemHandle(ioStream.fHandle);
}

// --- Writing

bool ReserveHandleStream(HandleStream& ioStream, int32_t inCount)
{
	if (ioStream.fError != 0 || !ioStream.fHandle)
		return false;
	// Worked out in 64 bits, because length plus count can exceed the 32-bit range; the limit is
	// tested below before narrowing.
	int64_t needed = int64_t(ioStream.fLength) + inCount;
	if (needed <= ioStream.fCapacity)
		return true;
	// Growing by whole chunks keeps small appends from resizing each time: a full stream of one
	// chunk that needs 1 more byte grows to two chunks.
	int64_t capacity = (int64_t(ioStream.fCapacity) + inCount + kHandleStreamChunk - 1) / kHandleStreamChunk * kHandleStreamChunk;
	if (capacity < needed)
		capacity = (needed + kHandleStreamChunk - 1) / kHandleStreamChunk * kHandleStreamChunk;
	if (capacity > std::numeric_limits<int32_t>::max()) {
		ioStream.fError = kErrorMemoryFull;
		return false;
	}
	if (SetMemHandleSize(ioStream.fHandle, int32_t(capacity)) != 0) {
		ioStream.fError = LastMemError;
		return false;
	}
	// Updated only after the resize has succeeded, so fCapacity never claims room that is not
	// there.
	ioStream.fCapacity = int32_t(capacity);
	return true;
}

int16_t AppendHandleStreamBytes(HandleStream& ioStream, const void* inData, int32_t inCount)
{
	if (CanWrite(ioStream, inCount)) {
		// The handle is dereferenced only after CanWrite, because growing may have moved the
		// block.
		std::memcpy(*ioStream.fHandle + ioStream.fLength, inData, size_t(inCount));
		ioStream.fLength += inCount;
	}
	return ioStream.fError;
}

int16_t AppendHandleStreamByte(HandleStream& ioStream, uBYTE inValue)
{
	return AppendHandleStreamBytes(ioStream, &inValue, 1);
}

int16_t AppendHandleStreamShort(HandleStream& ioStream, int16_t inValue)
{
	uint16_t v = uint16_t(inValue);
	if (ioStream.fSwap)
		v = SwapWord(v);
	return AppendHandleStreamBytes(ioStream, &v, 2);
}

int16_t AppendHandleStreamLong(HandleStream& ioStream, int32_t inValue)
{
	uint32_t v = uint32_t(inValue);
	if (ioStream.fSwap)
		v = SwapLong(v);
	return AppendHandleStreamBytes(ioStream, &v, 4);
}

int16_t AppendHandleStreamLong8(HandleStream& ioStream, uint32_t inLow, uint32_t inHigh)
{
	// A high half of 1 and a low half of 2 give 0x0000000100000002. Swapping then reverses all
	// eight bytes, not each half by itself.
	uint64_t v = (uint64_t(inHigh) << 32) | inLow;
	if (ioStream.fSwap)
		v = SwapLong8(v);
	return AppendHandleStreamBytes(ioStream, &v, 8);
}

int16_t AppendHandleStreamPString(HandleStream& ioStream, const uBYTE* inPascal)
{
	// The length byte is written with the text, so a string of 3 characters takes 4 bytes.
	return AppendHandleStreamBytes(ioStream, inPascal, int32_t(inPascal[0]) + 1);
}

int16_t AppendHandleStreamCString(HandleStream& ioStream, const char* inString)
{
	// Neither a terminator nor a length is written, so a reader has to know the size by other
	// means. A null pointer appends nothing.
	size_t length = inString ? std::strlen(inString) : 0;
	if (length > size_t(std::numeric_limits<int32_t>::max())) {
		if (ioStream.fError == 0)
			ioStream.fError = kErrorMemoryFull;
		return ioStream.fError;
	}
	return AppendHandleStreamBytes(ioStream, inString, int32_t(length));
}

int16_t AppendHandleStreamUnicodeString(HandleStream& ioStream, int32_t inCount, const UniChar* inChars)
{
	// A null text or a negative count is written as a count of 0, so the reader still finds a
	// length.
	inCount = inChars ? std::max(inCount, 0) : 0;
	AppendHandleStreamLong(ioStream, inCount);
	if (inCount > 0 && int64_t(inCount) * 2 <= std::numeric_limits<int32_t>::max() && CanWrite(ioStream, inCount * 2)) {
		auto* dest = reinterpret_cast<uint16_t*>(*ioStream.fHandle + ioStream.fLength);
		for (int32_t i = 0; i < inCount; ++i) {
			uint16_t unit = ioStream.fSwap ? SwapWord(inChars[i]) : uint16_t(inChars[i]);
			// Copied as bytes, because fLength may be odd after a single byte or a Pascal string.
			std::memcpy(dest + i, &unit, 2);
		}
		ioStream.fLength += inCount * 2;
	}
	return ioStream.fError;
}

int16_t AppendHandleStreamCellBlock16(HandleStream& ioStream, const LanguageValue& inCell)
{
	uint16_t words[8];
	// The 16 bytes from offset 1 of the cell travel as eight 16-bit words; swapping works within
	// each word and keeps the order of the words.
	std::memcpy(words, CellBytes(inCell) + 1, 16);
	if (ioStream.fSwap)
		for (uint16_t& w : words)
			w = SwapWord(w);
	return AppendHandleStreamBytes(ioStream, words, 16);
}

int16_t AppendHandleStreamUTF8(HandleStream& ioStream, const VString& inString)
{
	int32_t units = inString.GetLength();
	if (units == 0)
		return ioStream.fError;
	// One UTF-16 unit needs at most 3 bytes in UTF-8, and a surrogate pair needs 4 for its two
	// units, so units * 3 is always enough room. The test runs in 64 bits before that product is
	// formed in 32.
	if (int64_t(units) * 3 > std::numeric_limits<int32_t>::max() / 2) {
		if (ioStream.fError == 0)
			ioStream.fError = kErrorMemoryFull;
		return ioStream.fError;
	}
	if (!CanWrite(ioStream, units * 3))
		return ioStream.fError;
	UErrorCode status = U_ZERO_ERROR;
	int32_t written = 0;
	// Lone surrogates become U+FFFD and do not fail the conversion. Only the bytes really produced
	// are added to fLength: a single é reserves 3 bytes and adds 2.
	u_strToUTF8WithSub(*ioStream.fHandle + ioStream.fLength, units * 3, &written, inString.GetCPointer(), units, 0xFFFD, nullptr, &status);
	if (U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING)
		ioStream.fLength += written;
	return ioStream.fError;
}

// --- Reading

int16_t ReadHandleStreamBytes(HandleStream& ioStream, void* outData, int32_t inCount)
{
	// A read of nothing does not go through Take, so it sets no error even on a stream without a
	// handle.
	if (inCount == 0)
		return ioStream.fError;
	if (const uBYTE* p = Take(ioStream, inCount))
		std::memcpy(outData, p, size_t(inCount));
	return ioStream.fError;
}

// A failed read also gives 0, so only fError tells it from a stored zero. The same holds for the
// integer readers below.
uBYTE ReadHandleStreamByte(HandleStream& ioStream)
{
	const uBYTE* p = Take(ioStream, 1);
	return p ? *p : 0;
}

int16_t ReadHandleStreamShort(HandleStream& ioStream)
{
	uint16_t v = 0;
	if (const uBYTE* p = Take(ioStream, 2)) {
		std::memcpy(&v, p, 2);
		if (ioStream.fSwap)
			v = SwapWord(v);
	}
	return int16_t(v);
}

int32_t ReadHandleStreamLong(HandleStream& ioStream)
{
	uint32_t v = 0;
	if (const uBYTE* p = Take(ioStream, 4)) {
		std::memcpy(&v, p, 4);
		if (ioStream.fSwap)
			v = SwapLong(v);
	}
	return int32_t(v);
}

int64_t ReadHandleStreamLong8(HandleStream& ioStream)
{
	uint64_t v = 0;
	if (const uBYTE* p = Take(ioStream, 8)) {
		std::memcpy(&v, p, 8);
		if (ioStream.fSwap)
			v = SwapLong8(v);
	}
	return int64_t(v);
}

// outPascal needs room for up to 256 bytes. A string that is cut short leaves it empty and puts
// the position back at the length byte, with fError set.
int16_t ReadHandleStreamPString(HandleStream& ioStream, uBYTE* outPascal)
{
	int32_t start = ioStream.fPosition;
	outPascal[0] = 0;
	const uBYTE* length = Take(ioStream, 1);
	if (!length)
		return ioStream.fError;
	const uBYTE* bytes = Take(ioStream, *length);
	if (!bytes) {
		ioStream.fPosition = start;
		return ioStream.fError;
	}
	std::memcpy(outPascal + 1, bytes, *length);
	outPascal[0] = *length;
	return 0;
}

int16_t ReadHandleStreamUnicodeString(HandleStream& ioStream, void* ioRecord)
{
	int32_t start = ioStream.fPosition;
	int32_t count = ReadHandleStreamLong(ioStream);
	if (ioStream.fError != 0)
		return ioStream.fError;
	// The count must fit the bytes that remain before any memory is taken for it.
	if (count < 0 || int64_t(count) * 2 > ioStream.fLength - ioStream.fPosition) {
		// Back to the count, so a refused string consumes nothing.
		ioStream.fPosition = start;
		ioStream.fError = kHandleStreamEndOfData;
		return ioStream.fError;
	}
	VString text;
	if (count > 0) {
		UniChar* chars = text.GetCPointerForWrite(count);
		if (!chars) {
			ioStream.fError = kErrorMemoryFull;
			return ioStream.fError;
		}
		// The remaining size was checked above, so this cannot run short.
		const uBYTE* p = Take(ioStream, count * 2);
		for (int32_t i = 0; i < count; ++i) {
			uint16_t unit;
			std::memcpy(&unit, p + 2 * i, 2);
			chars[i] = ioStream.fSwap ? SwapWord(unit) : unit;
		}
		if (!text.Validate(count)) {
			// Unpaired surrogates: the units are kept, each lone half replaced.
			for (int32_t i = 0; i < count; ++i)
				if (U16_IS_SURROGATE(chars[i]))
					chars[i] = 0xFFFD;
			text.Validate(count);
		}
	}
	VInlineString::AssignFromString(ioRecord, text);
	return 0;
}

int16_t ReadHandleStreamCellBlock16(HandleStream& ioStream, LanguageValue& outCell)
{
	const uBYTE* p = Take(ioStream, 16);
	if (!p) {
		outCell.fKind = lkUndefined;
		return ioStream.fError;
	}
	uint16_t words[8];
	std::memcpy(words, p, 16);
	if (ioStream.fSwap)
		for (uint16_t& w : words)
			w = SwapWord(w);
	std::memcpy(CellBytes(outCell) + 1, words, 16);
	// The kind is not part of the 16 bytes, so it is set here; a failed read marks the cell
	// undefined.
	outCell.fKind = lkLegacyPicture;
	return 0;
}

int16_t CReadBufferHandle::Skip(int32_t inCount)
{
	return Take(fStream, inCount) ? 0 : kHandleStreamEndOfData;
}

// --- Toolkit streams over handle streams

VError BufferTempOutputStream::DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos)
{
	*ioCount = 0;
	return VE_OK;
}

// Data always goes to the end of the handle stream; inPos is not used.
VError BufferTempOutputStream::DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos)
{
	if (inCount > VSize(std::numeric_limits<int32_t>::max()))
		return VE_STREAM_CANNOT_WRITE;
	return AppendHandleStreamBytes(fStream, inBuffer, int32_t(inCount)) == 0 ? VE_OK : VE_STREAM_CANNOT_WRITE;
}

sLONG8 BufferTempOutputStream::DoGetSize()
{
	return std::numeric_limits<sLONG8>::max();
}

BufferTempInputStream::BufferTempInputStream(HandleStream& ioStream, const VString& inCharSetName)
	: fStream(ioStream)
	, fCharSetName(inCharSetName.IsEmpty() ? VString("UTF-8") : inCharSetName)
{
	(void)OpenReading(); // opening a handle stream cannot fail
}

// Reads from the stream's fPosition and not from inPos. A short read is no error: with 10 bytes
// left and 64 asked for, *ioCount becomes 10, and the next call gives 0.
VError BufferTempInputStream::DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos)
{
	if (fStream.fError != 0) {
		*ioCount = 0;
		return VE_STREAM_CANNOT_READ;
	}
	sLONG8 available = std::max<sLONG8>(0, sLONG8(fStream.fLength) - fStream.fPosition);
	VSize count = std::min<VSize>(*ioCount, VSize(available));
	if (count > 0)
		std::memcpy(outBuffer, *fStream.fHandle + fStream.fPosition, count);
	fStream.fPosition += int32_t(count);
	*ioCount = count;
	return VE_OK;
}

// Accepted without moving anything, as DoGetData follows fPosition alone.
VError BufferTempInputStream::DoSetPos(sLONG8 inPos)
{
	return VE_OK;
}

// --- Hexadecimal

void ByteToHexPString(uBYTE inByte, uBYTE outPascal[3])
{
	static const char kDigits[] = "0123456789ABCDEF";
	outPascal[0] = 2;
	// The high four bits come first: 0x3C gives '3' and then 'C'.
	outPascal[1] = uBYTE(kDigits[inByte >> 4]);
	outPascal[2] = uBYTE(kDigits[inByte & 0xF]);
}

// Accepts digits in either letter case: "3c" gives 3 * 16 + 12 = 60. On failure *outByte is left
// unchanged.
bool HexPairToByte(const char* inPair, uBYTE* outByte)
{
	auto digit = [](char c) -> int {
		if (c >= '0' && c <= '9')
			return c - '0';
		if (c >= 'a' && c <= 'f')
			return c - 'a' + 10;
		if (c >= 'A' && c <= 'F')
			return c - 'A' + 10;
		return -1;
	};
	int high = digit(inPair[0]);
	// The second character is read only after a valid first one, so an empty string is not read
	// past its terminator.
	int low = high >= 0 ? digit(inPair[1]) : -1;
	if (low < 0)
		return false;
	*outByte = uBYTE((high << 4) | low);
	return true;
}
