/*
 * Writes tagged language values to a handle stream and reads them back, as a kind byte followed by
 * a payload whose layout depends on the kind. WriteValueToBlob and ReadValueFromBlob are the two
 * entry points for a value; they mirror each other, so a change to one payload layout needs the
 * same change on the other side. Arrays go through WriteArray and ReadArray, and the rows of a
 * two-dimensional array come back through the entry points as whole values. The stream carries the
 * state shared by the helpers: position, byte order flag and an error that stays set, which lets
 * several calls run before the error is looked at. Objects and collections are stored as JSON
 * blocks, variable pointers as encoded name blocks that need the language context.
 */
#include "values/LanguageValueBinary.h"

#include "values/VQzPointer.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueHooks.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONBinary.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/paint/VPicture.h"
#include "runtime/text/MacText.h"

#include <cstring>
#include <limits>
#include <vector>

using namespace ulmo;

namespace {

// The quotes are part of the marker: the stored bytes are themselves a JSON string, so
// ReadJSONFromBlob can parse the first piece of a block the same way whether it is this marker or
// plain JSON text.
const char kBinaryMarker[] = "\"bin\"";
// Three letters and two quotes; the terminating zero of the literal is not stored.
constexpr int32_t kBinaryMarkerLength = 5;

int32_t Remaining(const HandleStream& inStream)
{
	return inStream.fLength - inStream.fPosition;
}

// Marks the stream as failed with a well-formedness error (the error then sticks).
int16_t Fail(HandleStream& ioStream, int16_t inError = kBlobEndOfData)
{
	// The first error wins: a memory error already recorded is not replaced by a later end-of-data
	// error, and the caller gets the recorded one back.
	if (ioStream.fError == 0)
		ioStream.fError = inError;
	return ioStream.fError;
}

// True when inCount items of at least inMinBytes each can still be in the stream.
bool CanHold(const HandleStream& inStream, int64_t inCount, int64_t inMinBytes)
{
	// The product is formed in 64 bits, since a count taken from the stream can be close to the
	// 32-bit limit: 2,000,000,000 elements of 10 bytes would not fit in 32 bits. Checking this
	// before storage is made keeps a damaged count from causing a huge allocation.
	return inCount >= 0 && inCount * inMinBytes <= Remaining(inStream);
}

// --- Writing payloads

int16_t WriteReal(HandleStream& ioStream, double inValue)
{
	// Reals are stored as 10-byte extended numbers although cells and arrays hold 8-byte doubles,
	// so a real array takes 10 bytes an element in the stream and 8 in memory.
	uBYTE ext[10];
	ConvertDoubleToExtended80(inValue, ext);
	return AppendHandleStreamBytes(ioStream, ext, 10);
}

// Writes a 32-bit length and then the bytes. A null pointer is accepted with a count of 0, which
// is how an absent BLOB is written. The result of the first append is not checked because the
// stream's error is returned at the end.
int16_t WriteBytesWithLong(HandleStream& ioStream, const void* inBytes, int32_t inCount)
{
	AppendHandleStreamLong(ioStream, inCount);
	if (inCount > 0)
		AppendHandleStreamBytes(ioStream, inBytes, inCount);
	return ioStream.fError;
}

// A text payload (16-bit length, or -1 and a 32-bit length) from a text handle.
int16_t WriteTextHandle(HandleStream& ioStream, MemHandle inHandle)
{
	// The length comes from the handle, not from the 16-bit length kept beside it in the cell. A
	// text of 32,767 bytes is written with the short form; one of 32,768 gets -1 and then the
	// 32-bit length. ReadTextPayload relies on -1 being the only negative short.
	int32_t length = GetMemHandleSize(inHandle);
	if (length <= 32767)
		AppendHandleStreamShort(ioStream, int16_t(length));
	else {
		AppendHandleStreamShort(ioStream, -1);
		AppendHandleStreamLong(ioStream, length);
	}
	if (length > 0)
		AppendHandleStreamBytes(ioStream, *inHandle, length);
	return ioStream.fError;
}

int16_t WritePicture(HandleStream& ioStream, const VPicture* inPicture)
{
	// A missing picture and an empty one are both stored as size 0, so both are read back as a
	// null picture pointer.
	if (!inPicture || inPicture->IsEmpty())
		return AppendHandleStreamLong(ioStream, 0);
	const std::vector<uBYTE>& bytes = inPicture->GetData()->GetBytes();
	return WriteBytesWithLong(ioStream, bytes.data(), int32_t(bytes.size()));
}

// Takes the address of the day, not of the cell, so that it serves both a date cell (from offset
// 2) and the 6-byte elements of a date array. Day, month and year are written in that order.
int16_t WriteDate(HandleStream& ioStream, const uBYTE* inDate)
{
	AppendHandleStreamShort(ioStream, CellGet<int16_t>(inDate, 0));
	AppendHandleStreamShort(ioStream, CellGet<int16_t>(inDate, 2));
	return AppendHandleStreamShort(ioStream, CellGet<int16_t>(inDate, 4));
}

int16_t WriteUnicodeRecord(HandleStream& ioStream, const void* inRecord)
{
	std::u16string_view units = VInlineString::View(inRecord);
	return AppendHandleStreamUnicodeString(ioStream, int32_t(units.size()), units.data());
}

int16_t WriteObjectReference(HandleStream& ioStream, IRefCountable* inReference, bool inCollection)
{
	// A null reference is written as a JSON null, which WriteJSONToBlob reduces to a single zero
	// length.
	VJSONValue value;
	if (inReference) {
		if (inCollection)
			value.SetArray(static_cast<VJSONArray*>(inReference));
		else
			value.SetObject(static_cast<VJSONObject*>(inReference));
	} else
		value.SetNull();
	return WriteJSONToBlob(ioStream, value);
}

// Tag 0 is followed by a table and field number, tag 1 by two indexes and a length-prefixed name
// block. A pointer with neither form is still written as a complete tag 0 entry with zero numbers,
// so the values after it can be read, and the error is given only through the result.
int16_t WritePointer(HandleStream& ioStream, const VQzPointer* inPointer, VDBLanguageContext* inContext)
{
	// A subtable field has no stored form: its table and field alone name another field.
	if (inPointer && inPointer->IsField() && inPointer->GetPathCount() == 0) {
		AppendHandleStreamByte(ioStream, 0);
		AppendHandleStreamShort(ioStream, inPointer->GetTable());
		return AppendHandleStreamShort(ioStream, inPointer->GetField());
	}
	if (inPointer && inPointer->IsVariable()) {
		uBYTE name[256];
		CopyStringToPascal(inPointer->GetName(), name, 256);
		uBYTE block[kVariableNameBlockSize];
		int32_t length = 0;
		// The block is encoded in the stream's byte order here, so it is then appended as plain
		// bytes. If the encoding fails or is longer than ReadPointer accepts, nothing has been
		// appended yet and the zero entry below is written instead.
		if (EncodeVariableNameBlock(inContext, inPointer->GetScope(), name, ioStream.fSwap != 0, block, &length) && length > 0 && length <= kMaxPointerNameBlock) {
			AppendHandleStreamByte(ioStream, 1);
			AppendHandleStreamLong(ioStream, inPointer->GetIndex1());
			AppendHandleStreamLong(ioStream, inPointer->GetIndex2());
			return WriteBytesWithLong(ioStream, block, length);
		}
	}
	// No pointer, or one that cannot be described.
	AppendHandleStreamByte(ioStream, 0);
	AppendHandleStreamShort(ioStream, 0);
	AppendHandleStreamShort(ioStream, 0);
	// The stream's own error comes first. Otherwise the result is kErrorInvalidArgument while the
	// stream's error stays 0, so later writes to the same stream can go on.
	return ioStream.fError != 0 ? ioStream.fError : kErrorInvalidArgument;
}

// In the record, byte 0 tells a named variable (not 0) from a field (0). For a variable, byte 1 is
// written as it is, a Pascal name starts at byte 2 and an index stands at 34; for a field, the
// field number is at 2 and the table at 4. A missing or too short handle is written as table 0,
// field 0, which ReadPointerRecord turns back into no record.
int16_t WritePointerRecord(HandleStream& ioStream, MemHandle inRecord)
{
	const uBYTE* r = (inRecord && GetMemHandleSize(inRecord) >= kPointerRecordSize) ? reinterpret_cast<const uBYTE*>(*inRecord) : nullptr;
	if (r && r[0] != 0 && r[2] != 0) {
		uBYTE name[32];
		// The name is copied so that its length byte can be limited to the 31 characters that fit
		// its 32-byte place without changing the caller's record.
		std::memcpy(name, r + 2, 32);
		name[0] = std::min<uBYTE>(name[0], 31);
		AppendHandleStreamByte(ioStream, 1);
		AppendHandleStreamByte(ioStream, r[1]);
		AppendHandleStreamLong(ioStream, CellGet<int32_t>(r, 34));
		return AppendHandleStreamPString(ioStream, name);
	}
	int16_t table = 0, field = 0;
	// A subtable field (a path count at byte 6) is not written as the field its numbers name.
	const bool subtableField = r && r[0] == 0 && CellGet<int16_t>(r, 6) != 0;
	if (r && r[0] == 0 && !subtableField) {
		field = CellGet<int16_t>(r, 2);
		table = CellGet<int16_t>(r, 4);
	}
	AppendHandleStreamByte(ioStream, 0);
	AppendHandleStreamShort(ioStream, table);
	int16_t err = AppendHandleStreamShort(ioStream, field);
	// The zero numbers have been written, so the stream stays readable, but the caller learns that
	// the subtable field was not kept. A stream error takes precedence.
	return err == 0 && subtableField ? kErrorInvalidArgument : err;
}

int16_t WriteIntegerBlock(HandleStream& ioStream, const uBYTE* inElements, int32_t inElementSize, int32_t inCount)
{
	size_t bytes = size_t(inElementSize) * size_t(inCount);
	if (!ioStream.fSwap)
		return AppendHandleStreamBytes(ioStream, inElements, int32_t(bytes));
	// Swapping is done on a copy because the elements belong to the caller's live array. Each
	// element is reversed by itself: with 2-byte elements, bytes 01 02 03 04 become 02 01 04 03.
	std::vector<uBYTE> swapped(inElements, inElements + bytes);
	for (size_t i = 0; i < bytes; i += size_t(inElementSize))
		std::reverse(swapped.begin() + ptrdiff_t(i), swapped.begin() + ptrdiff_t(i) + inElementSize);
	return AppendHandleStreamBytes(ioStream, swapped.data(), int32_t(bytes));
}

// Writes the count, the current element and then count + 1 elements, since element 0 is stored
// too: an array with a count of 3 has 4 elements in the stream. The kind byte has already been
// written by WriteValueToBlob.
int16_t WriteArray(HandleStream& ioStream, const LanguageValue& inCell, VDBLanguageContext* inContext)
{
	if (ValidateLanguageArray(inCell) != kLvOK || !GetArrayHandle(inCell))
		return kErrorInvalidArgument;
	const uBYTE kind = inCell.fKind;
	const int32_t count = GetArrayCount(inCell);
	const int32_t elements = count + 1;
	MemHandle h = GetArrayHandle(inCell);
	AppendHandleStreamLong(ioStream, count);
	AppendHandleStreamLong(ioStream, GetArrayCurrent(inCell));
	// base is a raw pointer into the handle's block and stays in use over many appends, so the
	// handle is locked until the switch is done. For that reason the cases set err and break; a
	// return from inside the switch would leave the handle locked.
	LockMemHandle(h);
	const auto* base = reinterpret_cast<const uBYTE*>(*h);
	int16_t err = ioStream.fError;
	switch (kind) {
		case lkTwoDimArray:
			for (int32_t i = 0; i < elements && err == 0; ++i) {
				LanguageValue row;
				// A row is only the first 18 bytes of a cell, so the rest is zeroed before the row
				// is passed on as a whole value. This temporary cell shares the row's handle with
				// the array and must not be cleared.
				std::memset(&row, 0, sizeof(row));
				std::memcpy(&row, base + size_t(i) * kArrayRowSize, kArrayRowSize);
				err = WriteValueToBlob(ioStream, row, inContext);
			}
			break;
		case lkRealArray:
			for (int32_t i = 0; i < elements && err == 0; ++i)
				err = WriteReal(ioStream, CellGet<double>(base, i * 8));
			break;
		case lkIntegerArray: err = WriteIntegerBlock(ioStream, base, 2, elements); break;
		case lkLongArray:
		case lkTimeArray: err = WriteIntegerBlock(ioStream, base, 4, elements); break;
		case lkDateArray:
			for (int32_t i = 0; i < elements && err == 0; ++i)
				err = WriteDate(ioStream, base + size_t(i) * 6);
			break;
		case lkTextArray:
			for (int32_t i = 0; i < elements && err == 0; ++i)
				err = WriteTextHandle(ioStream, CellGet<MemHandle>(base, i * kTextElementSize + 2));
			break;
		case lkPictureArray:
			for (int32_t i = 0; i < elements && err == 0; ++i)
				err = WritePicture(ioStream, CellGet<VPicture*>(base, i * 8));
			break;
		case lkFixedTextArray: {
			// The block starts with the 16-bit slot size, followed by the slots from byte 2. The
			// slot size goes through the short writer to follow the stream's byte order; the slots
			// are bytes and need no swapping.
			int16_t stride = CellGet<int16_t>(base, 0);
			AppendHandleStreamShort(ioStream, stride);
			err = AppendHandleStreamBytes(ioStream, base + 2, stride * elements);
			break;
		}
		// One bit per element, element 0 included, rounded up to whole bytes: a count of 7 means 8
		// bits and (7 + 8) / 8 = 1 byte, a count of 8 means 9 bits and 2 bytes.
		case lkBooleanArray: err = AppendHandleStreamBytes(ioStream, base, (count + 8) / 8); break;
		case lkBlobArray:
			for (int32_t i = 0; i < elements && err == 0; ++i) {
				MemHandle blob = CellGet<MemHandle>(base, i * kBlobElementSize + 4);
				// The size is taken from the handle, not from the 32-bit size stored in front of
				// it in the element.
				int32_t size = GetMemHandleSize(blob);
				err = WriteBytesWithLong(ioStream, blob ? *blob : nullptr, size);
			}
			break;
		case lkUnicodeTextArray:
			for (int32_t i = 0; i < elements && err == 0; ++i)
				err = WriteUnicodeRecord(ioStream, base + size_t(i) * VInlineString::kSize);
			break;
		case lkObjectArray:
			for (int32_t i = 0; i < elements && err == 0; ++i)
				err = WriteObjectReference(ioStream, CellGet<IRefCountable*>(base, i * kReferenceElementSize), false);
			break;
		default: err = kErrorInvalidArgument; break;
	}
	UnlockMemHandle(h);
	return err;
}

// --- Reading payloads

// A new handle of inCount bytes read from the stream; null with the error set on failure.
MemHandle ReadHandle(HandleStream& ioStream, int32_t inCount, int16_t* outError)
{
	*outError = 0;
	// The length is compared with what is left in the stream before memory is asked for, so a
	// damaged length ends as a data error and not as a large allocation.
	if (inCount < 0 || inCount > Remaining(ioStream)) {
		*outError = Fail(ioStream);
		return nullptr;
	}
	MemHandle h = NewMemHandle(inCount);
	if (!h || LastMemError != 0) {
		DisposeMemHandle(h);
		*outError = Fail(ioStream, kErrorMemoryFull);
		return nullptr;
	}
	if (inCount > 0)
		ReadHandleStreamBytes(ioStream, *h, inCount);
	return h;
}

// The text payload into a 16-bit length and handle at outPayload.
int16_t ReadTextPayload(HandleStream& ioStream, void* outPayload)
{
	// The payload is made empty before anything is read, so the early returns leave a length and
	// handle that can be cleared like those of an empty text.
	CellSet<int16_t>(outPayload, 0, 0);
	CellSet<MemHandle>(outPayload, 2, nullptr);
	int32_t length = ReadHandleStreamShort(ioStream);
	if (length == -1)
		length = ReadHandleStreamLong(ioStream);
	if (ioStream.fError != 0)
		return ioStream.fError;
	// Catches a negative short other than -1, and a negative 32-bit length after the -1.
	if (length < 0)
		return Fail(ioStream);
	if (length == 0)
		return 0;
	int16_t err;
	MemHandle h = ReadHandle(ioStream, length, &err);
	if (!h)
		return err;
	SetTextHandlePayload(h, outPayload);
	return 0;
}

int16_t ReadPicture(HandleStream& ioStream, VPicture** outPicture)
{
	*outPicture = nullptr;
	int32_t size = ReadHandleStreamLong(ioStream);
	if (ioStream.fError != 0)
		return ioStream.fError;
	if (size < 0 || size > Remaining(ioStream))
		return Fail(ioStream);
	if (size == 0)
		return 0;
	auto* picture = new VPicture;
	// The size has passed the check against the rest of the stream, so this buffer cannot be
	// larger than the data present.
	std::vector<uBYTE> bytes(static_cast<size_t>(size));
	ReadHandleStreamBytes(ioStream, bytes.data(), size);
	picture->EncapsulateBlob(bytes.data(), bytes.size());
	*outPicture = picture;
	return 0;
}

// Has no result of its own: callers look at the stream's error after one or more dates. The three
// reads are separate statements because their order is the stored order.
void ReadDate(HandleStream& ioStream, uBYTE* outDate)
{
	CellSet<int16_t>(outDate, 0, ReadHandleStreamShort(ioStream));
	CellSet<int16_t>(outDate, 2, ReadHandleStreamShort(ioStream));
	CellSet<int16_t>(outDate, 4, ReadHandleStreamShort(ioStream));
}

// An object or collection reference; null when the block holds another JSON type.
int16_t ReadObjectReference(HandleStream& ioStream, IRefCountable** outReference, bool inCollection)
{
	*outReference = nullptr;
	VJSONValue value;
	int16_t err = ReadJSONFromBlob(ioStream, value);
	if (err != 0)
		return err;
	IRefCountable* reference = nullptr;
	if (inCollection)
		reference = value.GetArray();
	else
		reference = value.GetObject();
	// The value is a local that goes away on return, while the cell needs a reference of its own
	// to release later.
	if (reference)
		reference->Retain();
	*outReference = reference;
	return 0;
}

// Returns 0 with a null pointer when the entry is well formed but names nothing, such as the table
// 0, field 0 pair WritePointer uses. Only a broken entry, with an unknown tag or a length that is
// out of range, is an error.
int16_t ReadPointer(HandleStream& ioStream, VQzPointer** outPointer, VDBLanguageContext* inContext)
{
	*outPointer = nullptr;
	uBYTE tag = ReadHandleStreamByte(ioStream);
	if (ioStream.fError != 0)
		return ioStream.fError;
	if (tag == 0) {
		int16_t table = ReadHandleStreamShort(ioStream);
		int16_t field = ReadHandleStreamShort(ioStream);
		if (ioStream.fError != 0)
			return ioStream.fError;
		if (table > 0 && field > 0)
			*outPointer = VQzPointer::MakeField(table, field);
		return 0;
	}
	if (tag != 1)
		return Fail(ioStream);
	int32_t index1 = ReadHandleStreamLong(ioStream);
	int32_t index2 = ReadHandleStreamLong(ioStream);
	int32_t length = ReadHandleStreamLong(ioStream);
	if (ioStream.fError != 0)
		return ioStream.fError;
	if (length < 0 || length > kMaxPointerNameBlock || length > Remaining(ioStream))
		return Fail(ioStream);
	uBYTE block[kVariableNameBlockSize];
	// The whole block is taken from the stream before it is decoded, so the position is right for
	// the next value even if decoding fails. The consumed count is therefore not needed here.
	ReadHandleStreamBytes(ioStream, block, length);
	int32_t consumed = 0;
	uBYTE scope = 0;
	uBYTE name[256];
	// A block that cannot be decoded, or a scope kind that does not exist, gives no pointer.
	if (DecodeVariableNameBlock(inContext, block, length, ioStream.fSwap != 0, &consumed, &scope, name) && scope < 3) {
		VString text;
		CopyMacTextToString(name + 1, name[0], text);
		*outPointer = VQzPointer::MakeVariable(scope, text, index1, index2);
	}
	return 0;
}

// The record is built on the stack and put in a handle only at the end, so the returns before that
// have nothing to free. As in ReadPointer, an entry that names nothing gives 0 and a null handle.
int16_t ReadPointerRecord(HandleStream& ioStream, MemHandle* outRecord)
{
	*outRecord = nullptr;
	uBYTE tag = ReadHandleStreamByte(ioStream);
	if (ioStream.fError != 0)
		return ioStream.fError;
	// Zero filling matters: for a field it leaves byte 0 and the path count at byte 6 at 0, the
	// values WritePointerRecord tests to recognise a plain field.
	uBYTE record[kPointerRecordSize] = {};
	if (tag == 1) {
		uBYTE subKind = ReadHandleStreamByte(ioStream);
		int32_t index = ReadHandleStreamLong(ioStream);
		uBYTE name[256];
		if (ReadHandleStreamPString(ioStream, name) != 0)
			return ioStream.fError;
		// Names of 1 to 31 characters fit the record; others give no pointer.
		if (name[0] == 0 || name[0] > 31)
			return 0;
		record[0] = 1;
		record[1] = subKind;
		std::memcpy(record + 2, name, size_t(name[0]) + 1);
		CellSet<int32_t>(record, 34, index);
		// The owner id (byte 38) is not stored: 0, the calling context.
		CellSet<uint32_t>(record, 38, 0);
	} else if (tag == 0) {
		int16_t table = ReadHandleStreamShort(ioStream);
		int16_t field = ReadHandleStreamShort(ioStream);
		if (ioStream.fError != 0)
			return ioStream.fError;
		if (table == 0 && field == 0)
			return 0;
		CellSet<int16_t>(record, 2, field);
		CellSet<int16_t>(record, 4, table);
	} else
		return Fail(ioStream);
	MemHandle h = NewMemHandle(kPointerRecordSize);
	if (!h || LastMemError != 0) {
		DisposeMemHandle(h);
		return Fail(ioStream, kErrorMemoryFull);
	}
	std::memcpy(*h, record, kPointerRecordSize);
	*outRecord = h;
	return 0;
}

// The fewest bytes one element of an array kind takes in a block.
int32_t MinEncodedElementBytes(uBYTE inKind)
{
	// These are lower bounds for CanHold: a row has at least its kind byte, count and current
	// element (1 + 4 + 4 = 9), a text its 16-bit length, and a picture, BLOB, Unicode text or
	// object its 32-bit length. Fixed texts and booleans get 0 here because ReadArray checks them
	// by slot size and by bits. A bound set too high would refuse valid data.
	switch (inKind) {
		case lkTwoDimArray: return 9;
		case lkRealArray: return 10;
		case lkIntegerArray: return 2;
		case lkLongArray:
		case lkTimeArray: return 4;
		case lkDateArray: return 6;
		case lkTextArray: return 2;
		case lkPictureArray:
		case lkBlobArray:
		case lkUnicodeTextArray:
		case lkObjectArray: return 4;
		default: return 0;
	}
}

// Reads the block straight into the array and then reverses each element in place when the stream
// has the other byte order. After a failed read nothing is swapped; the caller finds the failure
// in the stream's error.
void ReadIntegerBlock(HandleStream& ioStream, uBYTE* outElements, int32_t inElementSize, int32_t inCount)
{
	int32_t bytes = inElementSize * inCount;
	ReadHandleStreamBytes(ioStream, outElements, bytes);
	if (ioStream.fSwap && ioStream.fError == 0)
		for (int32_t i = 0; i < bytes; i += inElementSize)
			std::reverse(outElements + i, outElements + i + inElementSize);
}

bool HasBinaryForm(uBYTE inKind);

// Rows of a two-dimensional array: each a whole one-dimensional array of row 0's kind.
int16_t ReadTwoDimArray(HandleStream& ioStream, LanguageValue& outCell, int32_t inCount, int32_t inCurrent, VDBLanguageContext* inContext)
{
	const int32_t rows = inCount + 1;
	// Zero filled so that rows not yet read hold no stray handles.
	MemHandle h = NewMemHandleFilled(rows * kArrayRowSize, 0);
	if (!h || LastMemError != 0) {
		DisposeMemHandle(h);
		return Fail(ioStream, kErrorMemoryFull);
	}
	int32_t done = 0;
	int16_t err = 0;
	uBYTE rowKind = 0;
	for (; done < rows; ++done) {
		// The row's kind is checked before it is read, so rows never nest.
		if (Remaining(ioStream) < 1) {
			err = Fail(ioStream);
			break;
		}
		// Peeks at the kind byte without moving the position, because ReadValueFromBlob below
		// reads the same byte again.
		uBYTE kind = reinterpret_cast<const uBYTE*>(*ioStream.fHandle)[ioStream.fPosition];
		if (!IsArrayKind(kind) || kind == lkTwoDimArray || !HasBinaryForm(kind) || (done > 0 && kind != rowKind)) {
			err = Fail(ioStream);
			break;
		}
		LanguageValue row;
		// On failure the row has already been cleared by ReadValueFromBlob and done is not
		// advanced, so the cleanup below frees just the rows stored before it.
		err = ReadValueFromBlob(ioStream, row, inContext);
		if (err != 0)
			break;
		rowKind = row.fKind;
		// The 18-byte copy moves the row's handle into the array, so the local cell must not be
		// cleared. The handle is not locked; its address is taken again for each row because
		// reading a row allocates memory.
		std::memcpy(reinterpret_cast<uBYTE*>(*h) + size_t(done) * kArrayRowSize, &row, kArrayRowSize);
	}
	if (err != 0) {
		for (int32_t i = 0; i < done; ++i) {
			LanguageValue row;
			std::memset(&row, 0, sizeof(row));
			std::memcpy(&row, reinterpret_cast<uBYTE*>(*h) + size_t(i) * kArrayRowSize, kArrayRowSize);
			ClearLanguageValue(row);
		}
		DisposeMemHandle(h);
		return err;
	}
	outCell.fKind = lkTwoDimArray;
	SetArrayCount(outCell, inCount);
	SetArrayHandle(outCell, h);
	SetArrayCurrent(outCell, inCurrent);
	return 0;
}

// Checks count and size first, then makes the array, then fills it. On an error after the array
// was made, the partly filled array stays in outCell, where ReadValueFromBlob clears it.
int16_t ReadArray(HandleStream& ioStream, uBYTE inKind, LanguageValue& outCell, VDBLanguageContext* inContext)
{
	int32_t count = ReadHandleStreamLong(ioStream);
	int32_t current = ReadHandleStreamLong(ioStream);
	if (ioStream.fError != 0)
		return ioStream.fError;
	// The largest 32-bit count is refused because count + 1, the number of stored elements, would
	// overflow.
	if (count < 0 || count == std::numeric_limits<int32_t>::max())
		return Fail(ioStream);
	const int32_t elements = count + 1;
	// The current element is a number within the array.
	const int32_t currentElement = (current >= 0 && current <= count) ? current : 0;
	if (inKind == lkTwoDimArray) {
		if (!CanHold(ioStream, elements, MinEncodedElementBytes(inKind)))
			return Fail(ioStream);
		return ReadTwoDimArray(ioStream, outCell, count, currentElement, inContext);
	}
	int32_t width = 0;
	int32_t stride = 0;
	if (inKind == lkFixedTextArray) {
		stride = ReadHandleStreamShort(ioStream);
		if (ioStream.fError != 0)
			return ioStream.fError;
		// A slot is a length byte and its characters, padded to an even size of 2 to 256 bytes. A
		// stride of 32 gives a width of 31, from which the array is then made; the slots are later
		// read as one block, so both sizes have to agree.
		if (stride < 2 || stride > 256 || (stride & 1) || !CanHold(ioStream, elements, stride))
			return Fail(ioStream);
		width = stride - 1;
	} else if (inKind == lkBooleanArray) {
		if ((int64_t(count) + 8) / 8 > Remaining(ioStream))
			return Fail(ioStream);
	} else if (!CanHold(ioStream, elements, MinEncodedElementBytes(inKind)))
		return Fail(ioStream);

	int32_t made = MakeLanguageArrayValue(outCell, inKind, width, count);
	if (made != kLvOK) {
		// Marks the cell as undefined so that the caller does not clear an array that was never
		// made.
		outCell.fKind = lkUndefined;
		return Fail(ioStream, made == kLvNoMemory ? kErrorMemoryFull : kBlobEndOfData);
	}
	SetArrayCurrent(outCell, currentElement);
	MemHandle h = GetArrayHandle(outCell);
	// Reading elements allocates handles, pictures and strings while base points into this block,
	// so the handle stays locked until the switch has ended.
	LockMemHandle(h);
	auto* base = reinterpret_cast<uBYTE*>(*h);
	int16_t err = 0;
	switch (inKind) {
		case lkRealArray:
			for (int32_t i = 0; i < elements && err == 0; ++i) {
				uBYTE ext[10];
				err = ReadHandleStreamBytes(ioStream, ext, 10);
				if (err == 0)
					CellSet<double>(base, i * 8, ConvertExtended80ToDouble(ext));
			}
			break;
		case lkIntegerArray: ReadIntegerBlock(ioStream, base, 2, elements); break;
		case lkLongArray:
		case lkTimeArray: ReadIntegerBlock(ioStream, base, 4, elements); break;
		case lkDateArray:
			for (int32_t i = 0; i < elements && ioStream.fError == 0; ++i)
				ReadDate(ioStream, base + size_t(i) * 6);
			break;
		case lkTextArray:
			for (int32_t i = 0; i < elements && err == 0; ++i)
				err = ReadTextPayload(ioStream, base + size_t(i) * kTextElementSize);
			break;
		case lkPictureArray:
			for (int32_t i = 0; i < elements && err == 0; ++i) {
				VPicture* picture = nullptr;
				err = ReadPicture(ioStream, &picture);
				CellSet<VPicture*>(base, i * 8, picture);
			}
			break;
		case lkFixedTextArray:
			ReadHandleStreamBytes(ioStream, base + 2, stride * elements);
			// Each slot holds a Pascal string that must fit the slot.
			for (int32_t i = 0; i < elements; ++i) {
				uBYTE* slot = base + 2 + size_t(i) * size_t(stride);
				// With a stride of 4, a stored length of 200 is cut to 3, so later users of the
				// string stay within its slot.
				if (slot[0] > stride - 1)
					slot[0] = uBYTE(stride - 1);
			}
			break;
		case lkBooleanArray: ReadHandleStreamBytes(ioStream, base, (count + 8) / 8); break;
		case lkBlobArray:
			for (int32_t i = 0; i < elements && err == 0; ++i) {
				int32_t size = ReadHandleStreamLong(ioStream);
				if (ioStream.fError != 0)
					break;
				// An empty BLOB is kept as a null handle with size 0. If ReadHandle fails, the
				// same pair is stored before the loop ends, which leaves the element fit to be
				// cleared.
				MemHandle blob = size == 0 ? nullptr : ReadHandle(ioStream, size, &err);
				CellSet<int32_t>(base, i * kBlobElementSize, blob ? size : 0);
				CellSet<MemHandle>(base, i * kBlobElementSize + 4, blob);
			}
			break;
		case lkUnicodeTextArray:
			// Every record is made a valid empty string before the first one is read, so that
			// clearing the array after a failure halfway does not meet records without a valid
			// state.
			for (int32_t i = 0; i < elements; ++i)
				VInlineString::InitEmpty(base + size_t(i) * VInlineString::kSize);
			for (int32_t i = 0; i < elements && err == 0; ++i)
				err = ReadHandleStreamUnicodeString(ioStream, base + size_t(i) * VInlineString::kSize);
			break;
		case lkObjectArray:
			for (int32_t i = 0; i < elements && err == 0; ++i) {
				IRefCountable* object = nullptr;
				err = ReadObjectReference(ioStream, &object, false);
				CellSet<IRefCountable*>(base, i * kReferenceElementSize, object);
			}
			break;
		default: break;
	}
	UnlockMemHandle(h);
	// Integer blocks, dates, fixed texts and booleans report a failed read only through the
	// stream, so its error is picked up here.
	if (err == 0)
		err = ioStream.fError;
	if (err == 0 && ValidateLanguageArray(outCell) != kLvOK)
		err = Fail(ioStream);
	return err;
}

// The list of kinds that may be stored, used for both directions. Both switches send a kind
// without a case of its own to the array code, so a new kind that is not an array needs a case in
// WriteValueToBlob and ReadPayload as well as an entry here.
bool HasBinaryForm(uBYTE inKind)
{
	switch (inKind) {
		case lkReal:
		case lkTextHandle:
		case lkLegacyPicture:
		case lkPicture:
		case lkDate:
		case lkUndefined:
		case lkNull:
		case lkBoolean:
		case lkInteger:
		case lkLongInteger:
		case lkTime:
		case lkPointerRecord:
		case lkFixedPascalText:
		case lkInt64:
		case lkBlob:
		case lkUnicodeText:
		case lkObject:
		case lkPointer:
		case lkCollection:
		case lkTwoDimArray:
		case lkRealArray:
		case lkIntegerArray:
		case lkLongArray:
		case lkDateArray:
		case lkTextArray:
		case lkPictureArray:
		case lkFixedTextArray:
		case lkBooleanArray:
		case lkBlobArray:
		case lkTimeArray:
		case lkUnicodeTextArray:
		case lkObjectArray:
			return true;
		default:
			return false;
	}
}

// Fills the payload of a cell whose kind is already set. Null pointers and handles are stored in
// the cell even when a reader failed, so the caller can clear the cell in the same way for any
// kind.
int16_t ReadPayload(HandleStream& ioStream, uBYTE inKind, LanguageValue& outCell, VDBLanguageContext* inContext)
{
	uBYTE* cell = CellBytes(outCell);
	switch (inKind) {
		case lkReal: {
			uBYTE ext[10];
			if (ReadHandleStreamBytes(ioStream, ext, 10) != 0)
				return ioStream.fError;
			CellSet<double>(cell, 2, ConvertExtended80ToDouble(ext));
			break;
		}
		case lkTextHandle:
			return ReadTextPayload(ioStream, cell + kTextLengthOffset);
		case lkLegacyPicture:
		case lkPicture: {
			VPicture* picture = nullptr;
			int16_t err = ReadPicture(ioStream, &picture);
			SetCellPointer(outCell, picture);
			return err;
		}
		case lkDate: ReadDate(ioStream, cell + kDateDayOffset); break;
		case lkUndefined:
		case lkNull: break;
		case lkBoolean: cell[2] = ReadHandleStreamByte(ioStream); break;
		case lkInteger: CellSet<int16_t>(cell, 2, ReadHandleStreamShort(ioStream)); break;
		case lkLongInteger:
		case lkTime: CellSet<int32_t>(cell, 2, ReadHandleStreamLong(ioStream)); break;
		case lkInt64: CellSet<int64_t>(cell, 2, ReadHandleStreamLong8(ioStream)); break;
		case lkFixedPascalText: {
			int16_t width = ReadHandleStreamShort(ioStream);
			uBYTE text[256];
			if (ReadHandleStreamPString(ioStream, text) != 0)
				return ioStream.fError;
			// Width and text are both read before the width is judged. A text longer than its
			// width is cut: a width of 10 with 12 characters keeps 10. At the full 255 characters
			// the text ends at 4 + 256 = 260, exactly the end of the cell.
			if (width < 1 || width > 255)
				return Fail(ioStream);
			if (text[0] > width)
				text[0] = uBYTE(width);
			CellSet<int16_t>(cell, kFixedWidthOffset, width);
			std::memcpy(cell + kFixedTextOffset, text, size_t(text[0]) + 1);
			break;
		}
		case lkBlob: {
			int32_t size = ReadHandleStreamLong(ioStream);
			if (ioStream.fError != 0)
				return ioStream.fError;
			int16_t err = 0;
			MemHandle h = size == 0 ? nullptr : ReadHandle(ioStream, size, &err);
			CellSet<int32_t>(cell, kBlobSizeOffset, h ? size : 0);
			SetCellHandle(outCell, kBlobHandleOffset, h);
			return err;
		}
		case lkUnicodeText:
			VInlineString::InitEmpty(cell + kInlineStringOffset);
			return ReadHandleStreamUnicodeString(ioStream, cell + kInlineStringOffset);
		case lkObject:
		case lkCollection: {
			IRefCountable* reference = nullptr;
			int16_t err = ReadObjectReference(ioStream, &reference, inKind == lkCollection);
			SetCellReference(outCell, reference);
			return err;
		}
		case lkPointer: {
			VQzPointer* pointer = nullptr;
			int16_t err = ReadPointer(ioStream, &pointer, inContext);
			SetCellReference(outCell, pointer);
			return err;
		}
		case lkPointerRecord: {
			MemHandle record = nullptr;
			int16_t err = ReadPointerRecord(ioStream, &record);
			SetCellHandle(outCell, kReferenceOffset, record);
			return err;
		}
		default:
			return ReadArray(ioStream, inKind, outCell, inContext);
	}
	return ioStream.fError;
}

} // namespace

// The kind byte is appended before the payload is examined, so after an error result the stream
// may already hold the start of this value; nothing is taken back here.
int16_t WriteValueToBlob(HandleStream& ioStream, const LanguageValue& inCell, VDBLanguageContext* inContext)
{
	const uBYTE kind = inCell.fKind;
	if (AppendHandleStreamByte(ioStream, kind) != 0)
		return ioStream.fError;
	const uBYTE* cell = CellBytes(inCell);
	switch (kind) {
		case lkReal: return WriteReal(ioStream, CellGet<double>(cell, 2));
		case lkTextHandle: return WriteTextHandle(ioStream, GetCellHandle(inCell, kTextHandleOffset));
		case lkLegacyPicture:
		case lkPicture: return WritePicture(ioStream, static_cast<const VPicture*>(GetCellPointer(inCell)));
		case lkDate: return WriteDate(ioStream, cell + kDateDayOffset);
		case lkUndefined:
		case lkNull: return ioStream.fError;
		case lkBoolean: return AppendHandleStreamByte(ioStream, cell[2]);
		case lkInteger: return AppendHandleStreamShort(ioStream, CellGet<int16_t>(cell, 2));
		case lkLongInteger:
		case lkTime: return AppendHandleStreamLong(ioStream, CellGet<int32_t>(cell, 2));
		case lkInt64: {
			// The 64-bit number is handed over as two halves, low half first.
			uint64_t v = CellGet<uint64_t>(cell, 2);
			return AppendHandleStreamLong8(ioStream, uint32_t(v), uint32_t(v >> 32));
		}
		case lkFixedPascalText: {
			uBYTE text[256];
			std::memcpy(text, cell + kFixedTextOffset, size_t(cell[kFixedTextOffset]) + 1);
			AppendHandleStreamShort(ioStream, CellGet<int16_t>(cell, kFixedWidthOffset));
			return AppendHandleStreamPString(ioStream, text);
		}
		case lkBlob: {
			MemHandle h = GetCellHandle(inCell, kBlobHandleOffset);
			return WriteBytesWithLong(ioStream, h ? *h : nullptr, GetMemHandleSize(h));
		}
		case lkUnicodeText: return WriteUnicodeRecord(ioStream, cell + kInlineStringOffset);
		case lkObject: return WriteObjectReference(ioStream, GetCellReference(inCell), false);
		case lkCollection: return WriteObjectReference(ioStream, GetCellReference(inCell), true);
		case lkPointer: return WritePointer(ioStream, static_cast<const VQzPointer*>(GetCellReference(inCell)), inContext);
		case lkPointerRecord: return WritePointerRecord(ioStream, GetCellHandle(inCell, kReferenceOffset));
		default:
			if (!HasBinaryForm(kind))
				return kErrorInvalidArgument;
			return WriteArray(ioStream, inCell, inContext);
	}
}

int16_t ReadValueFromBlob(HandleStream& ioStream, LanguageValue& outCell, VDBLanguageContext* inContext)
{
	// The old contents are overwritten and not freed, so a cell that owns something must be
	// cleared by the caller beforehand.
	std::memset(&outCell, 0, sizeof(outCell));
	outCell.fKind = lkUndefined;
	uBYTE kind = ReadHandleStreamByte(ioStream);
	if (ioStream.fError != 0)
		return ioStream.fError;
	// A kind without a stored form is not an error: the cell stays undefined and only the kind
	// byte has been consumed.
	if (!HasBinaryForm(kind))
		return kBlobOK;
	// Cells hold pictures of the older kind as pictures.
	outCell.fKind = kind == lkLegacyPicture ? uBYTE(lkPicture) : kind;
	// The reader gets the stored kind, while the cell already has the converted one. A picture
	// stored as kind 3 thus becomes kind 10 in the cell and is written as kind 10 from then on.
	int16_t err = ReadPayload(ioStream, kind, outCell, inContext);
	if (err == 0)
		err = ioStream.fError;
	if (err != 0) {
		// Arrays that failed before their storage was made are left undefined by the reader.
		if (IsArrayKind(outCell.fKind) && !GetArrayHandle(outCell))
			outCell.fKind = lkUndefined;
		// After an error the cell owns nothing and is undefined, so the caller has nothing to
		// free.
		ClearLanguageValue(outCell);
	}
	return err;
}

int16_t ReadValueAndPointee(HandleStream& ioStream, LanguageValue& outCell, LanguageValue& outPointee, VDBLanguageContext* inContext)
{
	std::memset(&outPointee, 0, sizeof(outPointee));
	outPointee.fKind = lkUndefined;
	int16_t err = ReadValueFromBlob(ioStream, outCell, inContext);
	// The test is on the kind, not on the pointer itself: a null pointer is also expected to be
	// followed by a pointee value. If reading the pointee fails, outCell still holds its pointer
	// and remains the caller's to clear.
	if (err == 0 && (outCell.fKind == lkPointer || outCell.fKind == lkPointerRecord))
		err = ReadValueFromBlob(ioStream, outPointee, inContext);
	return err;
}

// Stores the name block with no length in front, unlike WritePointer, then the flags, the two
// indexes and, if one is given, the value. A name that cannot be encoded returns an error before
// anything is appended.
int16_t WriteVariableReferenceToBlob(HandleStream& ioStream, const LanguageVariableReference& inReference, const LanguageValue* inValue, VDBLanguageContext* inContext)
{
	uBYTE block[kVariableNameBlockSize];
	int32_t length = 0;
	if (!EncodeVariableNameBlock(inContext, inReference.fScope, inReference.fName, ioStream.fSwap != 0, block, &length) || length <= 0 || length > kVariableNameBlockSize)
		return kBlobEndOfData;
	AppendHandleStreamBytes(ioStream, block, length);
	AppendHandleStreamByte(ioStream, inReference.fFlags);
	AppendHandleStreamLong(ioStream, inReference.fIndex1);
	AppendHandleStreamLong(ioStream, inReference.fIndex2);
	if (ioStream.fError != 0 || !inValue)
		return ioStream.fError;
	return WriteValueToBlob(ioStream, *inValue, inContext);
}

int16_t ReadVariableReferenceFromBlob(HandleStream& ioStream, LanguageVariableReference& outReference, LanguageValue* outValue, VDBLanguageContext* inContext)
{
	if (outValue) {
		std::memset(outValue, 0, sizeof(*outValue));
		outValue->fKind = lkUndefined;
	}
	if (ioStream.fError != 0)
		return ioStream.fError;
	// No length is stored, so the decoder is offered as many bytes as a block can have, or what is
	// left of the stream if that is less, and reports how many it used. Bytes after the block may
	// be among those offered.
	int32_t available = std::min(Remaining(ioStream), kVariableNameBlockSize);
	int32_t consumed = 0;
	const uBYTE* bytes = reinterpret_cast<const uBYTE*>(*ioStream.fHandle) + ioStream.fPosition;
	if (available <= 0 || !DecodeVariableNameBlock(inContext, bytes, available, ioStream.fSwap != 0, &consumed, &outReference.fScope, outReference.fName)
		|| consumed <= 0 || consumed > available)
		return Fail(ioStream);
	// The position moves only once the consumed count is known to lie between 1 and the bytes
	// offered, so the flags are read from directly after the block.
	ioStream.fPosition += consumed;
	outReference.fFlags = ReadHandleStreamByte(ioStream);
	outReference.fIndex1 = ReadHandleStreamLong(ioStream);
	outReference.fIndex2 = ReadHandleStreamLong(ioStream);
	if (ioStream.fError != 0 || !outValue)
		return ioStream.fError;
	return ReadValueFromBlob(ioStream, *outValue, inContext);
}

// A null is just a 32-bit zero. Any other value is the marker length, the marker, a 64-bit size
// and the binary data: 20 bytes of data take 4 + 5 + 8 + 20 = 37 bytes.
int16_t WriteJSONToBlob(HandleStream& ioStream, const VJSONValue& inValue)
{
	if (inValue.IsNull())
		return AppendHandleStreamLong(ioStream, 0);
	AppendHandleStreamLong(ioStream, kBinaryMarkerLength);
	AppendHandleStreamBytes(ioStream, kBinaryMarker, kBinaryMarkerLength);
	VJSONBinaryWriter writer(0, 64);
	// The marker is already in the stream at this point, so a value that cannot be encoded is
	// closed with a size of 0, which ReadJSONFromBlob returns as null.
	if (writer.WriteValue(inValue) != VE_OK || writer.GetSize() > size_t(std::numeric_limits<int32_t>::max()))
		return AppendHandleStreamLong8(ioStream, 0, 0);
	AppendHandleStreamLong8(ioStream, uint32_t(writer.GetSize()), 0);
	return AppendHandleStreamBytes(ioStream, writer.GetData(), int32_t(writer.GetSize()));
}

int16_t ReadJSONFromBlob(HandleStream& ioStream, VJSONValue& outValue)
{
	// The result stays null until a parse has succeeded, so an error never leaves a partial value
	// behind.
	outValue.SetNull();
	int32_t markerLength = ReadHandleStreamLong(ioStream);
	if (ioStream.fError != 0)
		return ioStream.fError;
	if (markerLength <= 0)
		return 0;
	if (markerLength > Remaining(ioStream))
		return Fail(ioStream);
	// This first piece is either the marker or, in the older form, the entire value, so its length
	// is limited only by the rest of the stream.
	std::string text(size_t(markerLength), '\0');
	ReadHandleStreamBytes(ioStream, text.data(), markerLength);
	VJSONValue marker;
	if (VJSONImporter::ParseUTF8(text, marker) != VE_OK)
		return Fail(ioStream);
	if (!(marker.IsString() && marker.GetStringView() == u"bin")) {
		// Older blocks hold the value as plain JSON text.
		outValue = std::move(marker);
		return 0;
	}
	int64_t length = ReadHandleStreamLong8(ioStream);
	if (ioStream.fError != 0)
		return ioStream.fError;
	// The position is a 32-bit number, so a larger size could not be stepped over; the check also
	// makes the cast further down exact.
	if (length < 0 || length > std::numeric_limits<int32_t>::max())
		return Fail(ioStream, kErrorMemoryFull);
	if (length > Remaining(ioStream))
		return Fail(ioStream);
	if (length == 0)
		return 0;
	const uBYTE* data = reinterpret_cast<const uBYTE*>(*ioStream.fHandle) + ioStream.fPosition;
	VJSONValue value;
	if (VJSONBinaryImporter(data, size_t(length)).Parse(value) != VE_OK)
		return Fail(ioStream);
	// The importer reads straight from the stream's memory, so the position has to be moved past
	// the data by hand.
	ioStream.fPosition += int32_t(length);
	outValue = std::move(value);
	return 0;
}
