// Variables with their kinds written to a document and read back (75, 74), sent over the
// channel and received (80, 81); the two binary forms are described in VariableTransfer.h.
// A command stops at the first variable that fails; the variables before it keep what they
// received.

#include "language/commands/VariableTransfer.h"

#include "language/commands/ChannelTransfer.h"
#include "language/commands/CommandBodies.h"
#include "language/datasources/VDataSource.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/CommandRows.h"
#include "language/registry/FileParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageConversions.h"

#include "platform/base/VFileDesc.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONBinary.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VURLEscapes.h"
#include "platform/paint/VPicture.h"

#include <cstring>
#include <limits>
#include <string>

using namespace ulmo;

namespace {

// The end record shares its kind with the undefined value. ReadVariableRecord can therefore report
// the end as VE_OK with a cell still undefined, and the reading loop of 74 needs just one test on
// the cell's kind.
constexpr uint8_t kEndRecordKind = lkUndefined;
// The binary JSON writer's option the documents are written with.
constexpr sLONG kRecordJSONOptions = 64;
// Texts above this many bytes go with the long text's tag.
constexpr size_t kMaxShortTextBytes = 32000;
// The largest value a signed 16-bit length can hold. A kind 2 text one byte longer (32,768) is
// written as a Unicode text with a 4-byte length instead.
constexpr int32_t kMaxTextHandleRecordBytes = 32767;
// What the variable is written with: notified, handed over, converted to its kind.
constexpr int32_t kTransferWriteMode = int32_t(VDataSource::kNotify | VDataSource::kHandOver | VDataSource::kConvert);
const char kVariableDocumentKind[] = "com.qz.qz.variableFile";

// These numbers go on the wire and are separate from the language kinds. A new tag needs a width
// in GetTagLengthWidth, or ReadTaggedValue takes it for the end of the stream, and a case in
// MakeTaggedCell, or its data is refused; a tag with data of one size also belongs in
// TagFixedSize.
enum : uint8_t {
	kTagReal = 2,
	kTagDate = 3,
	kTagText = 4,
	kTagBoolean = 5,
	kTagPicture = 6,
	kTagLong = 7,
	kTagTime = 8,
	kTagFixedText = 9,
	kTagBlob = 16,
	kTagLongText = 17,
	kTagObject = 18,
	kTagCollection = 19
};

// --- Big-endian fields

void PutBE(std::vector<uint8_t>& ioBytes, uint64_t inValue, size_t inWidth)
{
	// Counts down so that the highest byte goes first: 0x0102 with width 2 gives 01 02. Bytes of
	// the value above the width are dropped, so the caller must know that the value fits.
	for (size_t i = inWidth; i-- > 0;)
		ioBytes.push_back(uint8_t(inValue >> (8 * i)));
}

// Holds at most four bytes; with a greater width the first ones would be shifted out. The result
// is unsigned, and callers get negative numbers back by casting to the field's own size: FF FF
// reads as 65535, which as int16_t is -1.
uint32_t GetBE(const uint8_t* inBytes, size_t inWidth)
{
	uint32_t value = 0;
	for (size_t i = 0; i < inWidth; ++i)
		value = (value << 8) | inBytes[i];
	return value;
}

void PutBytes(std::vector<uint8_t>& ioBytes, const void* inData, size_t inCount)
{
	// With a count of 0 nothing is added, so the null pointer an empty vector may return from
	// data() does no harm here.
	const auto* first = static_cast<const uint8_t*>(inData);
	ioBytes.insert(ioBytes.end(), first, first + inCount);
}

void PutReal(std::vector<uint8_t>& ioBytes, double inValue)
{
	// Ten bytes is the size MakeRealCell reads back. It must agree with the 10 in kRecordForms and
	// in TagFixedSize.
	uBYTE extended[10];
	ConvertDoubleToExtended80(inValue, extended);
	PutBytes(ioBytes, extended, sizeof(extended));
}

void PutDate(std::vector<uint8_t>& ioBytes, const LanguageValue& inValue)
{
	// Day, month, year, two bytes each, in the order MakeDateCell reads them. 25 December 2024
	// becomes 00 19 00 0C 07 E8.
	for (int offset : { kDateDayOffset, kDateMonthOffset, kDateYearOffset })
		PutBE(ioBytes, uint16_t(CellGet<int16_t>(&inValue, offset)), 2);
}

// --- Values of the parts both forms share

// The value of a cell as a real, for the numeric kinds the forms carry as reals.
bool GetRealOfCell(const LanguageValue& inValue, double& outReal)
{
	// A 64-bit integer passes through a double, so beyond 2^53 neighbouring integers can come out
	// as the same real. It also comes back as a real, since neither form has a 64-bit integer.
	return (inValue.fKind == lkReal || inValue.fKind == lkInt64) && LanguageValueToReal(inValue, &outReal, false);
}

std::vector<uint8_t> BytesOfString(const VString& inText, CharSet inCharSet)
{
	// Neither UTF-8 nor UTF-16 takes more than four bytes for a character, so this holds the worst
	// case. The vector is then cut to the count that ToBlock returns.
	std::vector<uint8_t> bytes(size_t(inText.GetLength()) * 4 + 8);
	bytes.resize(inText.ToBlock(bytes.data(), bytes.size(), inCharSet));
	return bytes;
}

// The Mac bytes of a text when it keeps every character there.
bool GetMacBytes(const VString& inText, std::vector<uint8_t>& outBytes)
{
	// Loss is found by a round trip: the Mac bytes are decoded again and compared with the source
	// as UTF-8. The output is filled even when the answer is false, so a caller must then replace
	// it, as EncodeTaggedValue does.
	outBytes = BytesOfString(inText, VTC_MacOSAnsi);
	VString back;
	return back.FromBlock(outBytes.data(), outBytes.size(), VTC_MacOSAnsi) && back.ToUTF8() == inText.ToUTF8();
}

std::vector<uint8_t> JSONBytesOfCell(const LanguageValue& inValue, bool& outDone)
{
	VJSONValue json;
	// A cell without a reference becomes JSON null rather than no bytes, because MakeJSONCell
	// refuses an empty body. The casts rely on the kind, so the caller must pass an object or
	// collection cell.
	if (IRefCountable* reference = GetCellReference(inValue)) {
		if (inValue.fKind == lkCollection)
			json.SetArray(static_cast<VJSONArray*>(reference));
		else
			json.SetObject(static_cast<VJSONObject*>(reference));
	} else
		json.SetNull();
	VJSONBinaryWriter writer(kRecordJSONOptions);
	// Success is reported apart from the bytes; a caller must look at outDone before using the
	// vector, which is empty after a failure.
	outDone = writer.WriteValue(json) == VE_OK;
	return outDone ? writer.GetBuffer() : std::vector<uint8_t>();
}

std::vector<uint8_t> PictureBytesOfCell(const LanguageValue& inValue)
{
	const auto* picture = static_cast<const VPicture*>(GetCellPointer(inValue));
	// Each form of missing picture gives no bytes. It travels as length 0 and comes back from
	// MakePictureCell as a picture cell with no pointer.
	if (!picture || picture->IsEmpty() || !picture->GetData())
		return {};
	return picture->GetData()->GetBytes();
}

std::vector<uint8_t> BlobBytesOfCell(const LanguageValue& inValue)
{
	MemHandle handle = GetCellHandle(inValue, kBlobHandleOffset);
	// The size is taken from the handle itself, not from the cell's size field. A null handle
	// counts as 0 and gives an empty blob.
	const int32_t size = handle ? GetMemHandleSize(handle) : 0;
	if (size <= 0)
		return {};
	return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(*handle), reinterpret_cast<const uint8_t*>(*handle) + size);
}

// A fixed-length text's Pascal string, its length byte kept within the declared width.
std::vector<uint8_t> FixedTextOfCell(const LanguageValue& inValue, size_t& outWidth)
{
	const uBYTE* cell = CellBytes(inValue);
	// The width is brought into 1 to 255 before it bounds the length byte. With width 10 and a
	// stored length of 14, ten characters are copied and the length byte is rewritten as 10.
	outWidth = size_t(std::clamp<int16_t>(CellGet<int16_t>(cell, kFixedWidthOffset), 1, 255));
	const size_t length = std::min<size_t>(cell[kFixedTextOffset], outWidth);
	std::vector<uint8_t> text(cell + kFixedTextOffset, cell + kFixedTextOffset + 1 + length);
	text[0] = uint8_t(length);
	return text;
}

// --- Making cells

void MakeTextCell(const VString& inText, LanguageValue& outCell)
{
	// This wipes the cell without releasing anything, as do the other functions here that make
	// cells. Whatever the cell owned must have been cleared before, or it leaks.
	std::memset(&outCell, 0, sizeof(outCell));
	SetLanguageValueFromString(inText, outCell);
}

bool MakeTextCellOfBytes(const uint8_t* inBytes, size_t inCount, CharSet inCharSet, LanguageValue& outCell)
{
	VString text;
	// No bytes means an empty text, made without calling the decoder. When decoding fails the cell
	// is not touched and stays as the caller set it.
	if (inCount > 0 && !text.FromBlock(inBytes, inCount, inCharSet))
		return false;
	MakeTextCell(text, outCell);
	return true;
}

bool MakeBlobCell(const uint8_t* inBytes, size_t inCount, LanguageValue& outCell)
{
	std::memset(&outCell, 0, sizeof(outCell));
	outCell.fKind = lkBlob;
	// An empty blob is a cell with no handle and size 0, which is what BlobBytesOfCell turns back
	// into no bytes.
	if (inCount == 0)
		return true;
	// The cast cannot overflow: both readers refuse sizes above kMaxTransferBytes (67,108,864)
	// before a body gets here.
	MemHandle handle = NewMemHandle(int32_t(inCount));
	if (!handle) {
		// Put back to undefined so that the caller is not left with a cell that claims to be a
		// blob after a failed allocation.
		outCell.fKind = lkUndefined;
		return false;
	}
	std::memcpy(*handle, inBytes, inCount);
	CellSet<int32_t>(&outCell, kBlobSizeOffset, int32_t(inCount));
	// From here the cell holds the one reference to the handle, so clearing or handing over the
	// cell decides its fate.
	SetCellHandle(outCell, kBlobHandleOffset, handle);
	return true;
}

void MakePictureCell(const uint8_t* inBytes, size_t inCount, LanguageValue& outCell)
{
	std::memset(&outCell, 0, sizeof(outCell));
	outCell.fKind = lkPicture;
	if (inCount == 0)
		return;
	auto* picture = new VPicture;
	picture->EncapsulateBlob(inBytes, inCount);
	// The picture is not released here; the cell takes over the pointer made by new.
	SetCellPointer(outCell, picture);
}

bool MakeJSONCell(const uint8_t* inBytes, size_t inCount, bool inCollection, LanguageValue& outCell)
{
	std::memset(&outCell, 0, sizeof(outCell));
	VJSONValue json;
	VJSONBinaryImporter importer(inBytes, inCount);
	// The length is tested first, so the importer is not asked to parse an empty body.
	if (inCount == 0 || importer.Parse(json) != VE_OK) {
		outCell.fKind = lkUndefined;
		return false;
	}
	// The kind follows the record's kind or the tag, passed in by the caller, not what the parsed
	// JSON turned out to be.
	outCell.fKind = inCollection ? lkCollection : lkObject;
	IRefCountable* reference = inCollection ? static_cast<IRefCountable*>(json.GetArray()) : static_cast<IRefCountable*>(json.GetObject());
	// The parsed value goes away at the end of this function and gives up its own reference.
	// Without this Retain the cell would be left pointing at an object it has no share in.
	if (reference)
		reference->Retain();
	SetCellReference(outCell, reference);
	return true;
}

void MakeNumberCell(uBYTE inKind, int32_t inValue, LanguageValue& outCell)
{
	std::memset(&outCell, 0, sizeof(outCell));
	outCell.fKind = inKind;
	// Long integers and times share this layout, a 32-bit value at the same offset; just the kind
	// tells them apart.
	CellSet<int32_t>(&outCell, kValueOffset, inValue);
}

void MakeRealCell(const uint8_t* inExtended, LanguageValue& outCell)
{
	std::memset(&outCell, 0, sizeof(outCell));
	outCell.fKind = lkReal;
	// Reads ten bytes with no size check. The record path guarantees them by its fixed body size,
	// the channel path by the test at the top of MakeTaggedCell.
	CellSet<double>(&outCell, kValueOffset, ConvertExtended80ToDouble(inExtended));
}

void MakeDateCell(const uint8_t* inFields, LanguageValue& outCell)
{
	std::memset(&outCell, 0, sizeof(outCell));
	outCell.fKind = lkDate;
	const int offsets[] = { kDateDayOffset, kDateMonthOffset, kDateYearOffset };
	// The cast to int16_t restores the sign that the unsigned GetBE does not keep.
	for (size_t i = 0; i < 3; ++i)
		CellSet<int16_t>(&outCell, offsets[i], int16_t(GetBE(inFields + 2 * i, 2)));
}

void MakeBooleanCell(uint8_t inByte, LanguageValue& outCell)
{
	std::memset(&outCell, 0, sizeof(outCell));
	outCell.fKind = lkBoolean;
	// Any nonzero byte becomes 1, so the cell holds a plain 0 or 1 whatever the source wrote.
	outCell.fPayload[0] = inByte != 0 ? 1 : 0;
}

// A fixed-length text of a width from its Pascal string (the length byte kept within it).
bool MakeFixedTextCell(size_t inWidth, const uint8_t* inPascal, LanguageValue& outCell)
{
	// A width outside 1 to 255 is refused before the cell is touched, because a Pascal string's
	// single length byte can count no further than 255.
	if (inWidth < 1 || inWidth > 255)
		return false;
	std::memset(&outCell, 0, sizeof(outCell));
	outCell.fKind = lkFixedPascalText;
	CellSet<int16_t>(&outCell, kFixedWidthOffset, int16_t(inWidth));
	const size_t length = std::min<size_t>(inPascal[0], inWidth);
	// The payload starts two bytes into the cell, hence the minus 2: this is the same byte that
	// FixedTextOfCell reads at kFixedTextOffset from the cell's start. The characters follow it
	// directly.
	outCell.fPayload[kFixedTextOffset - 2] = uint8_t(length);
	std::memcpy(CellBytes(outCell) + kFixedTextOffset + 1, inPascal + 1, length);
	return true;
}

// --- Record reading

// The record's body length field width and fixed body size by kind: a fixed body has no
// length field.
struct RecordForm {
	uint8_t fKind;
	size_t fFixed; // the body's size when it has no length field
	size_t fLengthWidth; // 2 or 4 bytes of length; 0 for a fixed body
};

// The kinds a document may contain. Short and 64-bit integers are absent because
// EncodeVariableRecord writes them as long integers and reals. Each kind added here needs a case
// in MakeRecordCell, and its sizes must match what the encoder writes.
constexpr RecordForm kRecordForms[] = {
	{ lkReal, 10, 0 },
	{ lkTextHandle, 0, 2 },
	{ lkDate, 6, 0 },
	{ lkUndefined, 0, 0 },
	{ lkBoolean, 2, 0 },
	{ lkLongInteger, 4, 0 },
	{ lkTime, 4, 0 },
	{ lkPicture, 0, 4 },
	{ lkFixedPascalText, 0, 2 },
	{ lkBlob, 0, 4 },
	{ lkUnicodeText, 0, 4 },
	{ lkObject, 0, 4 },
	{ lkCollection, 0, 4 },
};

const RecordForm* FindRecordForm(uint8_t inKind)
{
	for (const RecordForm& form : kRecordForms)
		if (form.fKind == inKind)
			return &form;
	return nullptr;
}

// The body's size for its length field.
size_t RecordBodySize(uint8_t inKind, uint32_t inLength)
{
	// The length field counts something different for each kind. A fixed text of width 20 has 21
	// body bytes, with the length byte, and a Unicode text of 5 units has 10. Kinds with a fixed
	// body reach the default with their fixed size. The widening to size_t comes before the
	// arithmetic, so that a 64-bit size_t does not wrap.
	switch (inKind) {
		case lkTextHandle:
			// The 16-bit length of a longer text is negative: the body is empty.
			return inLength <= uint32_t(kMaxTextHandleRecordBytes) ? inLength : 0;
		case lkFixedPascalText: return size_t(inLength) + 1;
		case lkUnicodeText: return size_t(inLength) * 2;
		default: return inLength;
	}
}

bool MakeRecordCell(uint8_t inKind, uint32_t inLength, const std::vector<uint8_t>& inBody, LanguageValue& outCell)
{
	// May be null for an empty body. That is harmless for the kinds with a length, whose makers
	// test the count before using the pointer, and the kinds with a fixed body have at least two
	// bytes.
	const uint8_t* body = inBody.data();
	switch (inKind) {
		case lkReal: MakeRealCell(body, outCell); return true;
		case lkDate: MakeDateCell(body, outCell); return true;
		case lkBoolean: MakeBooleanCell(body[0], outCell); return true;
		case lkLongInteger:
		case lkTime: MakeNumberCell(inKind, int32_t(GetBE(body, 4)), outCell); return true;
		case lkTextHandle: return MakeTextCellOfBytes(body, inBody.size(), VTC_MacOSAnsi, outCell);
		case lkUnicodeText: return MakeTextCellOfBytes(body, inBody.size(), VTC_UTF_16_BIGENDIAN, outCell);
		// The one kind that needs the length field as well as the body: the field is the declared
		// width, while the body's first byte is the length in use.
		case lkFixedPascalText: return MakeFixedTextCell(inLength, body, outCell);
		case lkPicture: MakePictureCell(body, inBody.size(), outCell); return true;
		case lkBlob: return MakeBlobCell(body, inBody.size(), outCell);
		case lkObject:
		case lkCollection: return MakeJSONCell(body, inBody.size(), inKind == lkCollection, outCell);
		default: return false;
	}
}

bool ReadExactly(VFileDesc& ioFile, void* outBuffer, size_t inCount, VError& outError)
{
	VSize read = 0;
	// A count of 0 succeeds without touching the file, so an empty body needs no buffer. A short
	// read that raised no error is turned into VE_STREAM_EOF below, so callers can rely on having
	// all the bytes once this returns true.
	outError = inCount == 0 ? VE_OK : ioFile.GetData(outBuffer, inCount, 0, FPOS_CURRENT, &read);
	if (outError == VE_OK && read < inCount)
		outError = VE_STREAM_EOF;
	return outError == VE_OK;
}

} // namespace

bool EncodeVariableRecord(const LanguageValue& inValue, std::vector<uint8_t>& outRecord)
{
	outRecord.clear();
	auto header = [&outRecord](uint8_t inKind) {
		outRecord.push_back(inKind);
		outRecord.push_back(0);
	};
	auto counted = [&](uint8_t inKind, const std::vector<uint8_t>& inBytes) {
		// Tested before the header is added, so a refused value leaves the record empty rather
		// than half built.
		if (inBytes.size() > size_t(std::numeric_limits<int32_t>::max()))
			return false;
		header(inKind);
		PutBE(outRecord, inBytes.size(), 4);
		PutBytes(outRecord, inBytes.data(), inBytes.size());
		return true;
	};
	double real = 0;
	switch (inValue.fKind) {
		case lkReal:
		case lkInt64:
			if (!GetRealOfCell(inValue, real))
				return false;
			header(lkReal);
			PutReal(outRecord, real);
			return true;
		case lkInteger:
			header(lkLongInteger);
			// The step through int32_t extends the sign: -2 is written as FF FF FF FE. Going
			// straight from the unsigned 16 bits would give 65534 instead.
			PutBE(outRecord, uint32_t(int32_t(CellGet<int16_t>(&inValue, kValueOffset))), 4);
			return true;
		case lkLongInteger:
		case lkTime:
			header(inValue.fKind);
			PutBE(outRecord, uint32_t(CellGet<int32_t>(&inValue, kValueOffset)), 4);
			return true;
		case lkDate:
			header(lkDate);
			PutDate(outRecord, inValue);
			return true;
		case lkBoolean:
			header(lkBoolean);
			// The body is two bytes here, the value and a zero, as kRecordForms states; the
			// channel sends a single byte for the same value.
			outRecord.push_back(inValue.fPayload[0] != 0 ? 1 : 0);
			outRecord.push_back(0);
			return true;
		case lkFixedPascalText: {
			size_t width = 0;
			std::vector<uint8_t> text = FixedTextOfCell(inValue, width);
			// Padded to the full width, because the reader derives the body's size from the width
			// alone. The text abc with width 5 gives 00 05, then 03 61 62 63 00 00.
			text.resize(width + 1, 0);
			header(lkFixedPascalText);
			PutBE(outRecord, width, 2);
			PutBytes(outRecord, text.data(), text.size());
			return true;
		}
		case lkPicture: return counted(lkPicture, PictureBytesOfCell(inValue));
		case lkBlob: return counted(lkBlob, BlobBytesOfCell(inValue));
		case lkObject:
		case lkCollection: {
			bool done = false;
			const std::vector<uint8_t> json = JSONBytesOfCell(inValue, done);
			return done && counted(inValue.fKind, json);
		}
		default: break;
	}
	// Kept outside the switch so that a text too long for the 16-bit length falls through to the
	// Unicode form below. A null handle is written as an empty text. The handle's bytes go out
	// unchanged and are read back in the Mac character set.
	if (inValue.fKind == lkTextHandle) {
		MemHandle handle = GetCellHandle(inValue, kTextHandleOffset);
		const int32_t length = handle ? GetMemHandleSize(handle) : 0;
		if (length <= kMaxTextHandleRecordBytes) {
			header(lkTextHandle);
			PutBE(outRecord, uint32_t(length), 2);
			if (length > 0)
				PutBytes(outRecord, *handle, size_t(length));
			return true;
		}
	}
	VString text;
	// The kind is tested before any conversion, so a kind that is not text is refused here and not
	// written as its text form.
	if (!IsTextKind(inValue.fKind) || !LanguageValueToString(inValue, text))
		return false;
	const std::vector<uint8_t> units = BytesOfString(text, VTC_UTF_16_BIGENDIAN);
	header(lkUnicodeText);
	// The length counts UTF-16 units, not bytes; RecordBodySize doubles it again on reading. The
	// text Hi becomes 00 00 00 02, then 00 48 00 69.
	PutBE(outRecord, units.size() / 2, 4);
	PutBytes(outRecord, units.data(), units.size());
	return true;
}

VError WriteVariableRecord(VFileDesc& ioFile, const LanguageValue& inValue)
{
	// The record is complete before anything is written, so a refused value leaves the file as it
	// was. Command 75 does the same two steps itself, to raise a different error for a refused
	// kind than for a failed write.
	std::vector<uint8_t> record;
	if (!EncodeVariableRecord(inValue, record))
		return VE_INVALID_PARAMETER;
	return ioFile.PutData(record.data(), record.size());
}

VError ReadVariableRecord(VFileDesc& ioFile, LanguageValue& outCell)
{
	// The cell is made undefined before the first read, so each early return below leaves it in
	// the state promised for a failure.
	std::memset(&outCell, 0, sizeof(outCell));
	outCell.fKind = lkUndefined;
	uint8_t header[2];
	VError error = VE_OK;
	if (!ReadExactly(ioFile, header, sizeof(header), error))
		return error;
	const RecordForm* form = FindRecordForm(header[0]);
	if (!form)
		return VE_STREAM_BAD_DATA;
	// Success with the cell still undefined is how the end is told; the caller must test the kind
	// and not just the error.
	if (form->fKind == kEndRecordKind)
		return VE_OK;
	uint32_t length = uint32_t(form->fFixed);
	if (form->fLengthWidth > 0) {
		uint8_t field[4];
		if (!ReadExactly(ioFile, field, form->fLengthWidth, error))
			return error;
		length = GetBE(field, form->fLengthWidth);
	}
	const size_t size = RecordBodySize(form->fKind, length);
	// Comes before the allocation, so a damaged length cannot ask for gigabytes. Both sides of the
	// second comparison are signed, and the first test has already bounded the size, so the cast
	// keeps its value.
	if (size > kMaxTransferBytes || sLONG8(size) > ioFile.GetSize() - ioFile.GetPos())
		return VE_MEMORY_FULL;
	std::vector<uint8_t> body(size);
	if (!ReadExactly(ioFile, body.data(), size, error))
		return error;
	if (!MakeRecordCell(form->fKind, length, body, outCell)) {
		// A failed maker may have changed the cell, so it is cleared to meet the promise of an
		// undefined cell.
		ClearLanguageValue(outCell);
		return VE_STREAM_BAD_DATA;
	}
	return VE_OK;
}

bool EncodeTaggedValue(const LanguageValue& inValue, uint8_t& outTag, std::vector<uint8_t>& outData)
{
	// The tag and data are valid together and only when the result is true; for an object or
	// collection the tag is set before the JSON writer can still fail.
	outData.clear();
	double real = 0;
	switch (inValue.fKind) {
		case lkReal:
		case lkInt64:
			if (!GetRealOfCell(inValue, real))
				return false;
			outTag = kTagReal;
			PutReal(outData, real);
			return true;
		case lkInteger:
			outTag = kTagLong;
			PutBE(outData, uint32_t(int32_t(CellGet<int16_t>(&inValue, kValueOffset))), 4);
			return true;
		case lkLongInteger:
		case lkTime:
			outTag = inValue.fKind == lkTime ? kTagTime : kTagLong;
			PutBE(outData, uint32_t(CellGet<int32_t>(&inValue, kValueOffset)), 4);
			return true;
		case lkDate:
			outTag = kTagDate;
			PutDate(outData, inValue);
			return true;
		case lkBoolean:
			outTag = kTagBoolean;
			outData.push_back(inValue.fPayload[0] != 0 ? 1 : 0);
			return true;
		case lkFixedPascalText: {
			size_t width = 0;
			outTag = kTagFixedText;
			outData = FixedTextOfCell(inValue, width);
			// The declared width is not sent, just the length byte, the characters and two zero
			// bytes: abc goes as 03 61 62 63 00 00 and is received with width 3.
			outData.insert(outData.end(), 2, 0);
			return true;
		}
		case lkPicture:
			outTag = kTagPicture;
			outData = PictureBytesOfCell(inValue);
			return true;
		case lkBlob:
			outTag = kTagBlob;
			outData = BlobBytesOfCell(inValue);
			return true;
		case lkObject:
		case lkCollection: {
			bool done = false;
			outTag = inValue.fKind == lkCollection ? kTagCollection : kTagObject;
			outData = JSONBytesOfCell(inValue, done);
			return done;
		}
		default: break;
	}
	VString text;
	if (!IsTextKind(inValue.fKind) || !LanguageValueToString(inValue, text))
		return false;
	// GetMacBytes must run first, since it fills the data whose size is tested next. At 32,000
	// bytes the text still takes the short tag, at 32,001 the long one. As hexadecimal, 32,000
	// bytes count as 64,000 characters, which the 2-byte length can still hold.
	if (GetMacBytes(text, outData) && outData.size() <= kMaxShortTextBytes) {
		outTag = kTagText;
		return true;
	}
	outTag = kTagLongText;
	outData = BytesOfString(text, VTC_UTF_8);
	return true;
}

size_t GetTagLengthWidth(uint8_t inTag)
{
	// The 0 of the default is what makes ReadTaggedValue treat a byte as the end of the stream, so
	// no real tag may return it.
	switch (inTag) {
		case kTagReal:
		case kTagDate:
		case kTagText:
		case kTagBoolean:
		case kTagLong:
		case kTagTime:
		case kTagFixedText: return 2;
		case kTagPicture:
		case kTagBlob:
		case kTagLongText:
		case kTagObject:
		case kTagCollection: return 4;
		default: return 0;
	}
}

std::vector<uint8_t> MakeTaggedData(const std::vector<uint8_t>& inData, bool inHex)
{
	if (!inHex)
		return inData;
	static const char kDigits[] = "0123456789ABCDEF";
	std::vector<uint8_t> hex;
	hex.reserve(inData.size() * 2);
	for (uint8_t byte : inData) {
		// High digit first, in capitals: the byte 4F goes as the characters 4 and F, the order
		// DecodeHex expects.
		hex.push_back(uint8_t(kDigits[byte >> 4]));
		hex.push_back(uint8_t(kDigits[byte & 0x0F]));
	}
	return hex;
}

std::vector<uint8_t> MakeTaggedLength(uint8_t inTag, size_t inDataBytes, bool inHex)
{
	std::vector<uint8_t> length;
	// The doubling comes before the length itself is turned into hexadecimal. A long integer has
	// the length 00 04 in plain form; to a serial port it is 8, sent as the four characters 0008.
	PutBE(length, inHex ? inDataBytes * 2 : inDataBytes, GetTagLengthWidth(inTag));
	return MakeTaggedData(length, inHex);
}

namespace {

// Decodes hexadecimal text in place to half its length; false for a character that is none.
bool DecodeHex(std::vector<uint8_t>& ioBytes)
{
	if (ioBytes.size() % 2 != 0)
		return false;
	// Writing over the source is possible because byte i is stored after digits 2i and 2i+1 were
	// read, so unread digits are not overwritten. After a bad character the vector is partly
	// decoded and must be dropped.
	for (size_t i = 0; i < ioBytes.size() / 2; ++i) {
		const int high = HexDigitValue(char(ioBytes[2 * i]));
		const int low = HexDigitValue(char(ioBytes[2 * i + 1]));
		if (high < 0 || low < 0)
			return false;
		ioBytes[i] = uint8_t(high << 4 | low);
	}
	ioBytes.resize(ioBytes.size() / 2);
	return true;
}

// The fixed data size of a tag; 0 for a tag whose data has any length.
size_t TagFixedSize(uint8_t inTag)
{
	// A 0 here does not mean an empty value, just that this size test does not apply; the fixed
	// text has its own test in MakeTaggedCell.
	switch (inTag) {
		case kTagReal: return 10;
		case kTagDate: return 6;
		case kTagBoolean: return 1;
		case kTagLong:
		case kTagTime: return 4;
		default: return 0;
	}
}

bool MakeTaggedCell(uint8_t inTag, const std::vector<uint8_t>& inData, LanguageValue& outCell)
{
	const size_t fixed = TagFixedSize(inTag);
	// Must stay ahead of the switch: the makers for numbers, dates and booleans read their bytes
	// without knowing how many there are.
	if (fixed != 0 && inData.size() != fixed)
		return false;
	const uint8_t* data = inData.data();
	switch (inTag) {
		case kTagReal: MakeRealCell(data, outCell); return true;
		case kTagDate: MakeDateCell(data, outCell); return true;
		case kTagBoolean: MakeBooleanCell(data[0], outCell); return true;
		case kTagLong: MakeNumberCell(lkLongInteger, int32_t(GetBE(data, 4)), outCell); return true;
		case kTagTime: MakeNumberCell(lkTime, int32_t(GetBE(data, 4)), outCell); return true;
		case kTagText: return MakeTextCellOfBytes(data, inData.size(), VTC_MacOSAnsi, outCell);
		case kTagLongText: return MakeTextCellOfBytes(data, inData.size(), VTC_UTF_8, outCell);
		// An empty text arrives as three zero bytes. Its width is raised to 1, since
		// MakeFixedTextCell refuses 0. The size tests come first, so the length byte cannot lead
		// the copy past the data.
		case kTagFixedText:
			// The length byte, the characters and two more bytes; the width is the length's.
			return inData.size() >= 3 && size_t(data[0]) + 3 <= inData.size() && MakeFixedTextCell(std::max<size_t>(data[0], 1), data, outCell);
		case kTagPicture: MakePictureCell(data, inData.size(), outCell); return true;
		case kTagBlob: return MakeBlobCell(data, inData.size(), outCell);
		case kTagObject:
		case kTagCollection: return MakeJSONCell(data, inData.size(), inTag == kTagCollection, outCell);
		default: return false;
	}
}

} // namespace

TransferRead ReadTaggedValue(const TransferByteSource& inRead, bool inHex, sLONG8 inAvailable, LanguageValue& outCell)
{
	std::memset(&outCell, 0, sizeof(outCell));
	outCell.fKind = lkUndefined;
	std::vector<uint8_t> bytes;
	// The tag is a raw byte even when the rest is hexadecimal. Failing here is a normal end, while
	// a failure from here on leaves a value cut in the middle and is told apart as kFailed.
	if (!inRead(1, bytes))
		return TransferRead::kEnd;
	const uint8_t tag = bytes[0];
	const size_t width = GetTagLengthWidth(tag);
	if (width == 0)
		return TransferRead::kEnd;
	if (!inRead(inHex ? width * 2 : width, bytes))
		return TransferRead::kFailed;
	if (inHex && !DecodeHex(bytes))
		return TransferRead::kBadData;
	// In hexadecimal the length counts characters, so it must be even: 0008 means 8 characters on
	// the wire and 4 bytes of data.
	size_t size = GetBE(bytes.data(), width);
	if (inHex) {
		if (size % 2 != 0)
			return TransferRead::kBadData;
		size /= 2;
	}
	const sLONG8 wire = sLONG8(inHex ? size * 2 : size);
	// The two limits measure different things. The cap applies to the decoded bytes, the available
	// count to the bytes on the wire, which in hexadecimal are twice as many. Both are tested
	// before the source is asked for the data.
	if (size > kMaxTransferBytes || (inAvailable >= 0 && wire > inAvailable))
		return TransferRead::kTooLong;
	if (!inRead(size_t(wire), bytes))
		return TransferRead::kFailed;
	if (inHex && !DecodeHex(bytes))
		return TransferRead::kBadData;
	return MakeTaggedCell(tag, bytes, outCell) ? TransferRead::kValue : TransferRead::kBadData;
}

namespace {

// A value that has no form of the document or channel: the variable's kind is refused.
void RaiseNoTransferForm(CommandCallBlock& ioBlock, uint8_t inKind)
{
	(void)ReportDataSourceError(ioBlock.frame, kDsWrongKind, inKind);
}

// Writes a value read into parameter N through its data source; a parameter that designates
// nothing writable takes nothing. False after raising the write's error.
bool StoreTransferredValue(CommandCallBlock& ioBlock, int32_t inNumber, LanguageValue& ioValue)
{
	VDataSource* target = GetParamDataSource(ioBlock, inNumber, false);
	if (!target) {
		// The value has already been taken from the document or channel, so it is dropped and the
		// command goes on; the next parameter gets the next value.
		ClearLanguageValue(ioValue);
		return true;
	}
	// Kept aside because the cell is handed to the data source and then cleared before the error
	// that names its kind is reported.
	const uint8_t kind = ioValue.fKind;
	const int32_t result = target->SetValue(ioValue, kTransferWriteMode);
	target->Release();
	ClearLanguageValue(ioValue);
	return ReportDataSourceError(ioBlock.frame, result, kind);
}

// 75: document path (a save dialog when empty); variables 2 to N.
void WriteVariablesToDocument(CommandCallBlock& ioBlock)
{
	VRefPtr<VFile> file;
	if (!GetParamFileForWriting(ioBlock, 1, VString(kVariableDocumentKind), false, file) || !file) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VFileDesc* desc = nullptr;
	VError error = file->Open(FA_READ_WRITE, &desc, FO_CreateIfNotFound | FO_Overwrite);
	if (error != VE_OK) {
		delete desc;
		RaiseToolkitFileError(ioBlock, kMessageWriteDocument, error, file->GetPath());
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	bool done = true;
	for (int32_t number = 2; number <= ioBlock.count && done && error == VE_OK; ++number) {
		StParamValue value(ioBlock, number);
		// A parameter can be read without an error of its own while a language error is pending,
		// so both are tested before anything is encoded.
		if (value.GetReadResult() != kDsOK || HasPendingLanguageError(ioBlock)) {
			(void)ReportDataSourceError(ioBlock.frame, value.GetReadResult(), lkUndefined);
			done = false;
			break;
		}
		std::vector<uint8_t> record;
		if (!EncodeVariableRecord(value.Get(), record)) {
			RaiseNoTransferForm(ioBlock, value.Get().fKind);
			done = false;
			break;
		}
		error = desc->PutData(record.data(), record.size());
	}
	// The end record follows what was written, also after a failing variable.
	const uint8_t end[2] = { kEndRecordKind, 0 };
	if (error == VE_OK)
		error = desc->PutData(end, sizeof(end));
	// Flushed while the descriptor is still there to return an error; deleting it below gives no
	// result, so a late write failure would go unnoticed.
	if (error == VE_OK)
		error = desc->Flush();
	delete desc;
	if (error != VE_OK) {
		RaiseToolkitFileError(ioBlock, kMessageWriteDocument, error, file->GetPath());
		done = false;
	}
	SetSuccessFlag(ioBlock, done ? 1 : 0);
}

// 74: document path (an open dialog when empty); variables 2 to N, filled in order until the
// end record.
void ReadVariablesFromDocument(CommandCallBlock& ioBlock)
{
	VRefPtr<VFile> file;
	VString text;
	// A first parameter that is not a text leaves the path empty, which leads to the dialog.
	if (IsTextKind(GetParamKind(ioBlock, 1)) && !GetParamString(ioBlock, 1, text))
		return;
	if (!GetFileByDialogOrPath(ioBlock, text, VString(kVariableDocumentKind), false, file) || !file || !file->Exists()) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VFileDesc* desc = nullptr;
	if (VError error = file->Open(FA_READ, &desc, FO_Default); error != VE_OK) {
		delete desc;
		RaiseToolkitFileError(ioBlock, kMessageOpenDocument, error, file->GetPath());
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	bool done = true;
	for (int32_t number = 2; number <= ioBlock.count && done; ++number) {
		// A fresh holder for each variable, so ReadVariableRecord, which wipes the cell without
		// releasing it, starts from one that owns nothing.
		StLanguageValue value;
		const VError error = ReadVariableRecord(*desc, value.Get());
		if (error == VE_MEMORY_FULL) {
			RaiseCommandError(kErrorMemoryFull, ioBlock);
			done = false;
		} else if (error != VE_OK) {
			RaiseToolkitFileError(ioBlock, kMessageReadDocument, error, file->GetPath());
			done = false;
		} else if (value->fKind == kEndRecordKind)
			break;
		else
			done = StoreTransferredValue(ioBlock, number, value.Get());
	}
	delete desc;
	SetSuccessFlag(ioBlock, done ? 1 : 0);
}

// Sends a tag, its length and its data; to a serial port the length and the data go as
// hexadecimal text, each block after a look at the process's stop request.
bool SendTaggedBlock(CommandCallBlock& ioBlock, uint8_t inTag, const std::vector<uint8_t>& inData)
{
	const bool hex = GetChannelEnd(ioBlock) == ChannelEnd::kSerialPort;
	// The tag goes out before the serial port's test for a pending error, so a stop can leave the
	// receiver with a tag and no data.
	if (!SendChannelBytes(ioBlock, &inTag, 1))
		return false;
	const std::vector<uint8_t> blocks[] = { MakeTaggedLength(inTag, inData.size(), hex), MakeTaggedData(inData, hex) };
	for (const std::vector<uint8_t>& block : blocks) {
		if (hex && HasPendingLanguageError(ioBlock))
			return false;
		// An empty blob or picture has no data block; its length of 0 has already told the
		// receiver so.
		if (!block.empty() && !SendChannelBytes(ioBlock, block.data(), block.size()))
			return false;
	}
	return true;
}

// 80: variables 1 to N.
void SendVariables(CommandCallBlock& ioBlock)
{
	if (GetChannelEnd(ioBlock) == ChannelEnd::kNone) {
		RaiseCommandError(kErrorFileNotMade, ioBlock);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	bool done = true;
	for (int32_t number = 1; number <= ioBlock.count && done; ++number) {
		StParamValue value(ioBlock, number);
		if (value.GetReadResult() != kDsOK || HasPendingLanguageError(ioBlock)) {
			(void)ReportDataSourceError(ioBlock.frame, value.GetReadResult(), lkUndefined);
			done = false;
			break;
		}
		uint8_t tag = 0;
		std::vector<uint8_t> data;
		if (!EncodeTaggedValue(value.Get(), tag, data)) {
			RaiseNoTransferForm(ioBlock, value.Get().fKind);
			done = false;
			break;
		}
		// A failure ends the loop, but the blocks sent for earlier variables stay on the channel.
		done = SendTaggedBlock(ioBlock, tag, data);
	}
	SetSuccessFlag(ioBlock, done ? 1 : 0);
}

// 81: variables 1 to N, each from its tagged block; the stream's end or a byte that is no tag
// ends the command (OK 0 when variables were left).
void ReceiveVariables(CommandCallBlock& ioBlock)
{
	const ChannelEnd end = GetChannelEnd(ioBlock);
	if (end == ChannelEnd::kNone) {
		RaiseCommandError(kErrorFileNotMade, ioBlock);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	// Holds ioBlock by reference, which is enough because the source is used only within this
	// call.
	const TransferByteSource source = [&ioBlock](size_t inCount, std::vector<uint8_t>& outBytes) {
		return ReceiveChannelBytes(ioBlock, inCount, outBytes);
	};
	bool done = true;
	for (int32_t number = 1; number <= ioBlock.count && done; ++number) {
		if (HasPendingLanguageError(ioBlock)) {
			done = false;
			break;
		}
		StLanguageValue value;
		// What remains in the document is asked again for each variable, since each value read
		// shortens it.
		switch (ReadTaggedValue(source, end == ChannelEnd::kSerialPort, GetChannelDocumentRemaining(ioBlock), value.Get())) {
			case TransferRead::kValue: done = StoreTransferredValue(ioBlock, number, value.Get()); break;
			case TransferRead::kTooLong:
				RaiseCommandError(kErrorMemoryFull, ioBlock);
				done = false;
				break;
			case TransferRead::kBadData:
				RaiseCommandError(kErrorFileFormat, ioBlock);
				done = false;
				break;
			// No error is raised here: an end is reported by OK 0 alone, and a failing source has
			// raised its own.
			case TransferRead::kEnd:
			case TransferRead::kFailed: done = false; break;
		}
	}
	SetSuccessFlag(ioBlock, done ? 1 : 0);
}

// The functions are local to this file, so this table is the one way to reach them from elsewhere.
const CommandRow kVariableTransferRows[] = {
	{ 74, &ReadVariablesFromDocument, kCommandPreemptive },
	{ 75, &WriteVariablesToDocument, kCommandPreemptive },
	{ 80, &SendVariables, kCommandPreemptive },
	{ 81, &ReceiveVariables, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(VariableTransferCommands, kVariableTransferRows);
