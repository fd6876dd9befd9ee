/*
 * Reads, writes and appends single elements of array cells, moving values between the packed
 * layouts in an array's handle and LanguageValue cells; BLOB cells get similar byte access.
 * Readers give copies or retained references. SetLanguageArrayElement checks kind and index, then
 * lets StoreElement write a value that already has the element kind, or converts it first.
 * Appending inserts an element after the last, fills it, and deletes it again if storing the value
 * fails. Element addresses point into a handle that can move, so they are taken after the array is
 * resized.
 */
#include "values/LanguageArray.h"

#include "values/VQzPointer.h"
#include "values/LanguageConversions.h"
#include "values/ValueHelpers.h"
#include "platform/base/VInlineString.h"
#include "platform/paint/VPicture.h"
#include "runtime/text/MacText.h"

#include <cmath>
#include <limits>

using namespace ulmo;

namespace {

// Accepts 0 to N inclusive, because element 0 is a real slot that the count leaves out: with N = 3
// the indexes 0 to 3 pass and 4 fails. An array cell without a handle has no valid index, not even
// 0.
bool InRange(const LanguageValue& inArray, int32_t inIndex)
{
	return IsArrayKind(inArray.fKind) && GetArrayHandle(inArray) && inIndex >= 0 && inIndex <= GetArrayCount(inArray);
}

// The text of a fixed-width slot (a Pascal string of at most S - 1 bytes).
void PutFixedSlot(uBYTE* ioSlot, int32_t inStride, const uBYTE* inPascal)
{
	// The source is const, so any cut is made in a copy; 256 bytes hold the length byte and the
	// 255 bytes a Pascal string can have.
	uBYTE buffer[256];
	std::memcpy(buffer, inPascal, size_t(inPascal[0]) + 1);
	// One byte of the slot is the length, so a stride of 12 leaves room for 11 bytes of text.
	if (buffer[0] > inStride - 1)
		CutPascalString(buffer, inStride - 1);
	// Bytes of the slot after the new text keep their former content; readers stop at the length
	// byte.
	std::memcpy(ioSlot, buffer, size_t(buffer[0]) + 1);
}

// A text element's payload (16-bit length, handle) made to hold the bytes, reusing its handle.
bool SetTextPayload(uBYTE* ioPayload, const uBYTE* inBytes, int32_t inLength)
{
	// inBytes must not lie in this same handle, because resizing it can move them. StoreElement
	// rules that out by comparing the handles first.
	MemHandle h = CellGet<MemHandle>(ioPayload, 2);
	// Empty text is held as length 0 with a null handle, not as a handle of no bytes.
	if (inLength <= 0) {
		DisposeMemHandle(h);
		CellSet<int16_t>(ioPayload, 0, 0);
		CellSet<MemHandle>(ioPayload, 2, nullptr);
		return true;
	}
	// The payload's fields are written only after this succeeds, so a failure leaves its length
	// and handle fields unchanged.
	if (h ? SetMemHandleSize(h, inLength) != 0 : !(h = NewMemHandle(inLength)))
		return false;
	std::memcpy(*h, inBytes, size_t(inLength));
	CellSet<MemHandle>(ioPayload, 2, h);
	// A length above kMaxTextHandleBytes is stored as -1, which TextPayloadBytes takes to mean the
	// whole handle.
	CellSet<int16_t>(ioPayload, 0, inLength <= kMaxTextHandleBytes ? int16_t(inLength) : int16_t(-1));
	return true;
}

// The returned address lies inside the payload's handle, so it holds only until that handle moves
// or is freed. A null handle gives null and length 0.
const uBYTE* TextPayloadBytes(const uBYTE* inPayload, int32_t* outLength)
{
	MemHandle h = CellGet<MemHandle>(inPayload, 2);
	int16_t length = CellGet<int16_t>(inPayload, 0);
	if (!h) {
		*outLength = 0;
		return nullptr;
	}
	// The stored length is not allowed to exceed the handle: a length of 40 on a 25-byte handle
	// reads 25 bytes, and a negative length reads all 25.
	int32_t size = GetMemHandleSize(h);
	*outLength = length < 0 ? size : std::min<int32_t>(length, size);
	return reinterpret_cast<const uBYTE*>(*h);
}

// Writes a value of exactly the element kind into element inIndex. With inMove the element
// takes the value's storage and the value is left undefined without being freed.
int32_t StoreElement(LanguageValue& ioArray, int32_t inIndex, LanguageValue& ioValue, bool inMove)
{
	uBYTE kind = ioArray.fKind;
	uBYTE* element = GetArrayElementAddress(ioArray, inIndex);
	// Tells the end of the method whether the element now holds the value's storage. The index and
	// the value's kind must have been checked by the caller, as nothing here checks the index
	// again.
	bool taken = false;
	int32_t result = kLvOK;
	switch (kind) {
		case lkRealArray:
			CellSet<double>(element, 0, CellGet<double>(&ioValue, kValueOffset));
			break;
		case lkIntegerArray:
			// A long is also accepted and keeps its low 16 bits: 70000 is stored as 4464.
			CellSet<int16_t>(element, 0, ioValue.fKind == lkLongInteger ? int16_t(CellGet<int32_t>(&ioValue, kValueOffset)) : CellGet<int16_t>(&ioValue, kValueOffset));
			break;
		case lkLongArray:
		case lkTimeArray:
			CellSet<int32_t>(element, 0, CellGet<int32_t>(&ioValue, kValueOffset));
			break;
		case lkDateArray:
			// Day, month and year are three adjacent int16 fields in both the cell and the
			// element, so the six bytes are copied together.
			std::memcpy(element, CellBytes(ioValue) + kDateDayOffset, 6);
			break;
		case lkBooleanArray:
			// A bit has no address of its own, so the write starts from the base of the handle:
			// index 10 is bit 2 of byte 1.
			PutBit(reinterpret_cast<uBYTE*>(*GetArrayHandle(ioArray)), inIndex, ioValue.fPayload[0] != 0);
			break;
		case lkInt64Array:
			CellSet<int64_t>(element, 0, CellGet<int64_t>(&ioValue, kValueOffset));
			break;
		case lkTextArray: {
			MemHandle source = GetCellHandle(ioValue, kTextHandleOffset);
			MemHandle old = CellGet<MemHandle>(element, 2);
			// The value shares the element's own handle, so only the length can differ. Marking it
			// as taken keeps the end of the method from freeing a handle the element still uses.
			if (source && source == old) {
				CellSet<int16_t>(element, 0, CellGet<int16_t>(&ioValue, kTextLengthOffset));
				taken = true;
			} else if (inMove) {
				// The old handle must go before the 10-byte record is overwritten, since the
				// record holds the element's reference to it.
				DisposeMemHandle(old);
				std::memcpy(element, CellBytes(ioValue) + kTextLengthOffset, kTextElementSize);
				taken = true;
			} else {
				int32_t length;
				const uBYTE* bytes = TextPayloadBytes(CellBytes(ioValue) + kTextLengthOffset, &length);
				if (!SetTextPayload(element, bytes, length))
					result = kLvNoMemory;
			}
			break;
		}
		case lkBlobArray: {
			MemHandle source = GetCellHandle(ioValue, kBlobHandleOffset);
			MemHandle old = CellGet<MemHandle>(element, 4);
			// As for texts, a handle shared by value and element must not be freed when the value
			// is moved.
			if (source && source == old)
				taken = true;
			else if (inMove) {
				DisposeMemHandle(old);
				// The size is read from the handle rather than from the value's size field, so the
				// element's size agrees with its storage.
				CellSet<int32_t>(element, 0, GetMemHandleSize(source));
				CellSet<MemHandle>(element, 4, source);
				taken = true;
			} else {
				MemHandle dest = old;
				if (!CopyHandleContents(source, &dest))
					result = kLvNoMemory;
				// CopyHandleContents receives the handle by address, so whatever it left there is
				// written back, after a failure too, and the size is taken from that handle.
				CellSet<MemHandle>(element, 4, dest);
				CellSet<int32_t>(element, 0, GetMemHandleSize(dest));
			}
			break;
		}
		case lkPictureArray: {
			auto* source = static_cast<VPicture*>(GetCellPointer(ioValue));
			auto* old = CellGet<VPicture*>(element, 0);
			// With equal picture data only the settings are carried over, which avoids copying the
			// data. The element does not take the source here, so a moved value is still freed at
			// the end.
			if (old && source && old->HasSameData(*source)) {
				old->SetSettings(source->GetSettings());
			} else if (inMove && source) {
				delete old;
				CellSet<VPicture*>(element, 0, source);
				taken = true;
			} else {
				// An element without a picture gets one before the assignment. A null source
				// therefore stores an empty VPicture, not a null pointer.
				if (!old) {
					old = new VPicture;
					CellSet<VPicture*>(element, 0, old);
				}
				*old = source ? *source : VPicture();
			}
			break;
		}
		case lkPointerRecordArray: {
			// A pointer is flattened into the element's record. A value that is already a record
			// is copied byte for byte, and a missing or short one becomes a record of zeros. None
			// of these takes the value's storage, so a moved value is freed at the end.
			if (ioValue.fKind == lkPointer) {
				MakePointerRecord(static_cast<VQzPointer*>(GetCellReference(ioValue)), element);
				break;
			}
			MemHandle record = GetCellHandle(ioValue, kReferenceOffset);
			if (record && GetMemHandleSize(record) >= kPointerRecordSize)
				std::memcpy(element, *record, kPointerRecordSize);
			else
				std::memset(element, 0, kPointerRecordSize);
			break;
		}
		case lkFixedTextArray:
			PutFixedSlot(element, GetFixedTextStride(ioArray), CellBytes(ioValue) + kFixedTextOffset);
			break;
		case lkUnicodeTextArray:
			if (inMove) {
				// The old text must be released before its record is overwritten; afterwards its
				// buffer could no longer be reached.
				VInlineString::Release(element);
				std::memcpy(element, CellBytes(ioValue) + kInlineStringOffset, VInlineString::kSize);
				taken = true;
			} else
				VInlineString::Assign(element, CellBytes(ioValue) + kInlineStringOffset);
			break;
		case lkObjectArray:
		case lkPointerArray: {
			if (ioValue.fKind == lkPointerRecord) {
				// An older record becomes a pointer of the element's own.
				MemHandle record = GetCellHandle(ioValue, kReferenceOffset);
				// A missing or short record gives a null pointer, and the element's former
				// reference is released all the same.
				VQzPointer* pointer = (record && GetMemHandleSize(record) >= kPointerRecordSize) ? MakePointerToVariable(*record) : nullptr;
				if (IRefCountable* old = CellGet<IRefCountable*>(element, 0))
					old->Release();
				CellSet<IRefCountable*>(element, 0, pointer);
				break;
			}
			IRefCountable* source = GetCellReference(ioValue);
			IRefCountable* old = CellGet<IRefCountable*>(element, 0);
			// When both sides hold the same object the element keeps its reference, and a moved
			// value's own reference is dropped at the end.
			if (source != old) {
				// A move hands over the value's reference and a copy adds one. The element is
				// updated before the old object is released, so it does not point to that object
				// while it may be destroyed.
				CellSet<IRefCountable*>(element, 0, inMove ? source : RetainRefCountable(source));
				if (old)
					old->Release();
				taken = inMove;
			}
			break;
		}
		default:
			result = kLvWrongKind;
			break;
	}
	// A moved value ends undefined whatever the result. Its contents are freed unless the element
	// took them, so storage is neither leaked nor owned twice.
	if (inMove) {
		if (!taken)
			FreeLanguageValueContents(ioValue);
		ioValue.fKind = lkUndefined;
	}
	return result;
}

// Whether a value already has the kind an array kind stores without conversion.
bool IsElementKind(uBYTE inArrayKind, uBYTE inValueKind)
{
	uBYTE element = GetElementKindForArrayKind(inArrayKind);
	if (inValueKind == element)
		return true;
	// Beyond the exact kind, the pairs accepted here and on the next line have their own branches
	// in StoreElement. A pair added here needs one there too.
	if (inArrayKind == lkIntegerArray && inValueKind == lkLongInteger)
		return true;
	return (inArrayKind == lkPointerArray || inArrayKind == lkPointerRecordArray) && inValueKind == lkPointerRecord;
}

// The number of text bytes a slot can hold, passed as the width when a value is converted: a
// stride of 12 gives 11. Other array kinds give 0.
int32_t FixedWidthOf(const LanguageValue& inArray)
{
	return inArray.fKind == lkFixedTextArray ? GetFixedTextStride(inArray) - 1 : 0;
}

// A number of another numeric kind written into a numeric array's element, converted by the
// same rules as ConvertLanguageValueToKind (numbers and booleans allowed) without a value made
// between. False when the pair of kinds is not one it handles (the general conversion then
// runs); else outResult is kLvOK, or kLvWrongKind when the conversion refuses the number.
bool StoreConvertedNumber(LanguageValue& ioArray, int32_t inIndex, const LanguageValue& inValue, int32_t& outResult)
{
	const uBYTE value = inValue.fKind;
	// Times and booleans are not handled here and go on to the general conversion.
	if (value != lkReal && value != lkInteger && value != lkLongInteger && value != lkInt64)
		return false;
	uBYTE* element = GetArrayElementAddress(ioArray, inIndex);
	bool converted;
	switch (ioArray.fKind) {
		case lkRealArray: {
			// In each case the element is written only if the conversion succeeds, so a refused
			// number leaves the old element in place.
			double v;
			if ((converted = LanguageValueToReal(inValue, &v, true)))
				CellSet<double>(element, 0, v);
			break;
		}
		case lkIntegerArray: {
			int16_t v;
			if ((converted = LanguageValueToInteger(inValue, &v, true)))
				CellSet<int16_t>(element, 0, v);
			break;
		}
		case lkLongArray:
		case lkTimeArray: {
			int32_t v;
			if ((converted = LanguageValueToLong(inValue, &v, true)))
				CellSet<int32_t>(element, 0, v);
			break;
		}
		case lkInt64Array: {
			int64_t v;
			if ((converted = LanguageValueToInt64(inValue, &v, true)))
				CellSet<int64_t>(element, 0, v);
			break;
		}
		default:
			// For an array of another kind nothing has been written and outResult is untouched, so
			// the caller can go on to the general conversion.
			return false;
	}
	outResult = converted ? kLvOK : kLvWrongKind;
	return true;
}

} // namespace

// --- Reading

int32_t GetLanguageArrayElement(const LanguageValue& inArray, int32_t inIndex, int32_t inColumn, LanguageValue& outValue, bool* outOwned, bool inKeepIntegers)
{
	// The outputs are set before the checks, so a wrong kind or index gives an undefined value
	// that owns nothing.
	outValue.fKind = lkUndefined;
	if (outOwned)
		*outOwned = false;
	if (!IsArrayKind(inArray.fKind))
		return kLvWrongKind;
	if (!InRange(inArray, inIndex))
		return kLvOutOfRange;
	const uBYTE* element = GetArrayElementAddress(inArray, inIndex);
	bool owned = false;
	switch (inArray.fKind) {
		case lkTwoDimArray: {
			LanguageValue row;
			// This cell is a view that shares the row's handle with the array. It is not cleared
			// here, because that would free the array's own row.
			LoadRow(element, row);
			// Only -1 names the row; any other negative column is out of the row's range.
			if (inColumn == -1) {
				if (!AssignLanguageValue(row, outValue)) {
					ClearLanguageValue(outValue);
					return kLvNoMemory;
				}
				owned = true;
				break;
			}
			// A row is an ordinary array, so the column becomes its index. The last argument keeps
			// 16-bit integers as they are, whatever inKeepIntegers says.
			return GetLanguageArrayElement(row, inColumn, -1, outValue, outOwned, true);
		}
		case lkRealArray:
			outValue.fKind = lkReal;
			CellSet<double>(&outValue, kValueOffset, CellGet<double>(element, 0));
			break;
		case lkIntegerArray:
			// The number is the same either way; the caller chooses between the 16-bit kind and a
			// long widened with its sign.
			if (inKeepIntegers) {
				outValue.fKind = lkInteger;
				CellSet<int16_t>(&outValue, kValueOffset, CellGet<int16_t>(element, 0));
			} else {
				outValue.fKind = lkLongInteger;
				CellSet<int32_t>(&outValue, kValueOffset, CellGet<int16_t>(element, 0));
			}
			break;
		case lkLongArray:
			outValue.fKind = lkLongInteger;
			CellSet<int32_t>(&outValue, kValueOffset, CellGet<int32_t>(element, 0));
			break;
		case lkTimeArray:
			outValue.fKind = lkTime;
			CellSet<int32_t>(&outValue, kValueOffset, CellGet<int32_t>(element, 0));
			break;
		case lkDateArray:
			outValue.fKind = lkDate;
			std::memcpy(CellBytes(outValue) + kDateDayOffset, element, 6);
			break;
		case lkBooleanArray:
			outValue.fKind = lkBoolean;
			outValue.fPayload[0] = TestBit(reinterpret_cast<const uBYTE*>(*GetArrayHandle(inArray)), inIndex) ? 1 : 0;
			break;
		case lkInt64Array:
			outValue.fKind = lkInt64;
			CellSet<int64_t>(&outValue, kValueOffset, CellGet<int64_t>(element, 0));
			break;
		case lkTextArray:
			outValue.fKind = lkTextHandle;
			if (!DuplicateTextHandle(element, CellBytes(outValue) + kTextLengthOffset))
				return kLvNoMemory;
			// A text without a handle owns nothing, so it is reported as not owned although the
			// read succeeded.
			owned = GetCellHandle(outValue, kTextHandleOffset) != nullptr;
			break;
		case lkBlobArray: {
			MemHandle copy = nullptr;
			if (DuplicateMemHandle(CellGet<MemHandle>(element, 4), &copy) != 0)
				return kLvNoMemory;
			outValue.fKind = lkBlob;
			CellSet<int32_t>(&outValue, kBlobSizeOffset, GetMemHandleSize(copy));
			SetCellHandle(outValue, kBlobHandleOffset, copy);
			owned = copy != nullptr;
			break;
		}
		case lkPictureArray: {
			outValue.fKind = lkPicture;
			auto* picture = CellGet<VPicture*>(element, 0);
			// The picture is cloned, so the caller can change or delete it without touching the
			// element. A null element gives a null picture.
			SetCellPointer(outValue, picture ? new VPicture(*picture) : nullptr);
			owned = picture != nullptr;
			break;
		}
		case lkPointerRecordArray: {
			// A pointer record is too large to sit in the cell, so the value carries it in a
			// handle of its own, which the caller must free.
			MemHandle record = NewMemHandle(kPointerRecordSize);
			if (!record)
				return kLvNoMemory;
			std::memcpy(*record, element, kPointerRecordSize);
			outValue.fKind = lkPointerRecord;
			SetCellHandle(outValue, kReferenceOffset, record);
			owned = true;
			break;
		}
		case lkFixedTextArray: {
			int32_t stride = GetFixedTextStride(inArray);
			outValue.fKind = lkFixedPascalText;
			// Declared widths of 254 and 255 have a stride of 256, which is limited to 255 here.
			CellSet<int16_t>(&outValue, kFixedWidthOffset, int16_t(std::min(stride, 255)));
			uBYTE* pascal = CellBytes(outValue) + kFixedTextOffset;
			// The length is bounded by the length byte, the slot's room and the Pascal maximum:
			// with a stride of 12 and a length byte of 200, 11 bytes are copied.
			int32_t length = std::min<int32_t>({ element[0], stride - 1, 255 });
			pascal[0] = uBYTE(length);
			std::memcpy(pascal + 1, element + 1, size_t(length));
			break;
		}
		case lkUnicodeTextArray:
			outValue.fKind = lkUnicodeText;
			VInlineString::InitCopy(CellBytes(outValue) + kInlineStringOffset, element);
			// A null buffer is the empty text, which leaves nothing to free.
			owned = VInlineString::GetBuffer(element) != nullptr;
			break;
		case lkObjectArray:
		case lkPointerArray:
			outValue.fKind = inArray.fKind == lkObjectArray ? lkObject : lkPointer;
			// The object is shared, not duplicated: the value gets a reference of its own, which
			// must be released by clearing it.
			SetCellReference(outValue, RetainRefCountable(CellGet<IRefCountable*>(element, 0)));
			owned = GetCellReference(outValue) != nullptr;
			break;
		default:
			return kLvWrongKind;
	}
	if (outOwned)
		*outOwned = owned;
	return kLvOK;
}

// A wrong kind, a missing handle and an index outside 0 to N all read as false, so a caller cannot
// tell them from a false element.
bool GetBooleanArrayElement(const LanguageValue& inArray, int32_t inIndex)
{
	if (inArray.fKind != lkBooleanArray || !InRange(inArray, inIndex))
		return false;
	return TestBit(reinterpret_cast<const uBYTE*>(*GetArrayHandle(inArray)), inIndex);
}

// Bytes are numbered from 0 to size - 1, unlike array elements, which run to N: a 5-byte BLOB
// accepts 0 to 4. A wrong kind makes outValue undefined, while an index out of range leaves it
// untouched.
int32_t GetBlobByte(const LanguageValue& inBlob, int32_t inIndex, LanguageValue& outValue)
{
	if (inBlob.fKind != lkBlob) {
		outValue.fKind = lkUndefined;
		return kLvWrongKind;
	}
	MemHandle h = GetCellHandle(inBlob, kBlobHandleOffset);
	if (inIndex < 0 || inIndex >= GetMemHandleSize(h))
		return kLvOutOfRange;
	outValue.fKind = lkLongInteger;
	CellSet<int32_t>(&outValue, kValueOffset, int32_t(reinterpret_cast<const uBYTE*>(*h)[inIndex]));
	return kLvOK;
}

// Failure is not reported: a wrong kind or index gives 0/0/0, the same as an element holding that
// date.
void GetDateArrayElement(const LanguageValue& inArray, int32_t inIndex, int16_t* outDay, int16_t* outMonth, int16_t* outYear)
{
	*outDay = *outMonth = *outYear = 0;
	if (inArray.fKind != lkDateArray || !InRange(inArray, inIndex))
		return;
	const uBYTE* element = GetArrayElementAddress(inArray, inIndex);
	*outDay = CellGet<int16_t>(element, 0);
	*outMonth = CellGet<int16_t>(element, 2);
	*outYear = CellGet<int16_t>(element, 4);
}

// An invalid index or a kind that is not numeric gives 0.0. An int64 beyond 2^53 can lose its last
// digits: 9007199254740993 reads as 9007199254740992.
double GetNumericArrayElementAsReal(const LanguageValue& inArray, int32_t inIndex)
{
	if (!InRange(inArray, inIndex))
		return 0.0;
	const uBYTE* element = GetArrayElementAddress(inArray, inIndex);
	switch (inArray.fKind) {
		case lkRealArray: return CellGet<double>(element, 0);
		case lkIntegerArray: return CellGet<int16_t>(element, 0);
		case lkLongArray:
		case lkTimeArray: return CellGet<int32_t>(element, 0);
		case lkInt64Array: return double(CellGet<int64_t>(element, 0));
		default: return 0.0;
	}
}

int32_t GetNumericArrayElementAsLong(const LanguageValue& inArray, int32_t inIndex)
{
	if (!InRange(inArray, inIndex))
		return 0;
	const uBYTE* element = GetArrayElementAddress(inArray, inIndex);
	switch (inArray.fKind) {
		// The fraction is dropped and the result is limited to the int32 range: 2.9 gives 2 and
		// 3e9 gives 2147483647.
		case lkRealArray: return int32_t(std::clamp(TruncateToInt64(CellGet<double>(element, 0)), int64_t(INT32_MIN), int64_t(INT32_MAX)));
		case lkIntegerArray: return CellGet<int16_t>(element, 0);
		case lkLongArray: return CellGet<int32_t>(element, 0);
		// Time and int64 arrays also end here and give 0, whereas GetNumericArrayElementAsReal
		// reads both.
		default: return 0;
	}
}

// Keeps the low 16 bits of the long: an element of 70000 gives 4464.
int16_t GetIntegerArrayElement(const LanguageValue& inArray, int32_t inIndex)
{
	return int16_t(GetNumericArrayElementAsLong(inArray, inIndex));
}

int32_t GetPointerArrayElement(const LanguageValue& inArray, int32_t inIndex, VQzPointer** ioPointer)
{
	// The caller must pass null or a pointer it holds a reference to. Releasing it before the
	// checks means that an error leaves null, not the former pointer.
	if (*ioPointer) {
		(*ioPointer)->Release();
		*ioPointer = nullptr;
	}
	if (inArray.fKind != lkPointerArray && inArray.fKind != lkPointerRecordArray)
		return kLvWrongKind;
	if (!InRange(inArray, inIndex))
		return kLvOutOfRange;
	const uBYTE* element = GetArrayElementAddress(inArray, inIndex);
	// A pointer element is shared by adding a reference. A record element has no object behind it,
	// so one is made from its bytes on each call.
	if (inArray.fKind == lkPointerArray)
		*ioPointer = static_cast<VQzPointer*>(RetainRefCountable(CellGet<IRefCountable*>(element, 0)));
	else
		*ioPointer = MakePointerToVariable(element);
	return kLvOK;
}

int32_t GetTextArrayElement(const LanguageValue& inArray, int32_t inIndex, VString& outText)
{
	// Cleared before the checks, so each error returns an empty text.
	outText.Clear();
	uBYTE kind = inArray.fKind;
	if (kind != lkTextArray && kind != lkFixedTextArray && kind != lkUnicodeTextArray)
		return kLvWrongKind;
	if (!InRange(inArray, inIndex))
		return kLvOutOfRange;
	const uBYTE* element = GetArrayElementAddress(inArray, inIndex);
	bool ok = true;
	if (kind == lkUnicodeTextArray)
		VInlineString::GetString(element, outText);
	else if (kind == lkFixedTextArray)
		ok = CopyMacTextToString(element + 1, std::min<int32_t>(element[0], GetFixedTextStride(inArray) - 1), outText);
	else {
		int32_t length;
		// The bytes still belong to the element; they are converted into outText at once and not
		// kept.
		const uBYTE* bytes = TextPayloadBytes(element, &length);
		ok = CopyMacTextToString(bytes, length, outText);
	}
	if (!ok) {
		outText.Clear();
		return kLvNoMemory;
	}
	return kLvOK;
}

int32_t GetTextArrayElementPascal(const LanguageValue& inArray, int32_t inIndex, uBYTE* outPascal, int32_t inSize)
{
	// With a size of 0 or less nothing is written to outPascal, but the element is still read and
	// its error returned.
	if (inSize > 0)
		outPascal[0] = 0;
	VString text;
	int32_t err = GetTextArrayElement(inArray, inIndex, text);
	if (err == kLvOK && inSize > 0)
		CopyStringToPascal(text, outPascal, inSize);
	return err;
}

int32_t GetFixedTextElementPascal(const LanguageValue& inArray, int32_t inIndex, uBYTE* outPascal, int32_t inSize)
{
	// A wrong kind returns before outPascal is touched, whereas GetTextArrayElementPascal empties
	// the buffer first.
	if (inArray.fKind != lkFixedTextArray)
		return kLvWrongKind;
	return GetTextArrayElementPascal(inArray, inIndex, outPascal, inSize);
}

// Reading through a VString gives the same form of result for the three text layouts. The handle
// is separate from the element's own, and *outHandle is null when the element cannot be read.
int32_t GetTextArrayElementHandle(const LanguageValue& inArray, int32_t inIndex, MemHandle* outHandle)
{
	*outHandle = nullptr;
	VString text;
	int32_t err = GetTextArrayElement(inArray, inIndex, text);
	if (err != kLvOK)
		return err;
	return NewMacTextHandleFromString(text, outHandle) == 0 ? kLvOK : kLvNoMemory;
}

// --- Writing

int32_t SetLanguageArrayElement(LanguageValue& ioArray, int32_t inIndex, int32_t inColumn, LanguageValue& ioValue, int32_t inFlags)
{
	const bool move = (inFlags & kSetElementMove) != 0;
	// With kSetElementMove a refusal also frees the value, so a caller that moved it has nothing
	// left to clear after an error.
	auto refuse = [&](int32_t inError) {
		if (move) {
			FreeLanguageValueContents(ioValue);
			ioValue.fKind = lkUndefined;
		}
		return inError;
	};
	if (!IsArrayKind(ioArray.fKind))
		return refuse(kLvWrongKind);
	if (!InRange(ioArray, inIndex))
		return refuse(kLvOutOfRange);
	if (ioArray.fKind == lkTwoDimArray) {
		uBYTE* address = GetArrayElementAddress(ioArray, inIndex);
		LanguageValue row;
		LoadRow(address, row);
		// A column other than -1 names an element of the row, which is set by the same method one
		// level down, with the same flags.
		if (inColumn != -1) {
			int32_t err = SetLanguageArrayElement(row, inColumn, -1, ioValue, inFlags);
			// The row cell is a local copy, so it is written back after an error too. The address
			// is computed again rather than kept from before the inner call.
			StoreRow(row, GetArrayElementAddress(ioArray, inIndex));
			return err;
		}
		// A row can be replaced only by an array of its own kind; kSetElementConvert does not
		// apply to whole rows.
		if (ioValue.fKind != row.fKind)
			return refuse(kLvWrongKind);
		// The value is a view of this same row, so the elements are already in place. Only the
		// count and the current element are taken over; clearing the row here would free the
		// storage both share.
		if (GetArrayHandle(ioValue) == GetArrayHandle(row)) {
			SetArrayCount(row, GetArrayCount(ioValue));
			SetArrayCurrent(row, GetArrayCurrent(ioValue));
		} else if (move) {
			// The old row is freed, then the value's cell is taken over as it stands. Marking the
			// value undefined leaves the storage with one owner.
			ClearLanguageValue(row);
			CopyLanguageValue(ioValue, row);
			ioValue.fKind = lkUndefined;
		} else if (!AssignLanguageValue(ioValue, row)) {
			// After a failed assignment the array still gets the row cell, so that it matches
			// whatever the assignment left in it.
			StoreRow(row, GetArrayElementAddress(ioArray, inIndex));
			return kLvNoMemory;
		}
		StoreRow(row, GetArrayElementAddress(ioArray, inIndex));
		return kLvOK;
	}
	if (IsElementKind(ioArray.fKind, ioValue.fKind))
		return StoreElement(ioArray, inIndex, ioValue, move);
	if (!(inFlags & kSetElementConvert))
		return refuse(kLvWrongKind);
	if (int32_t stored = kLvOK; StoreConvertedNumber(ioArray, inIndex, ioValue, stored)) {
		if (move)
			ioValue.fKind = lkUndefined; // a number owns nothing
		return stored;
	}
	LanguageValue converted;
	converted.fKind = lkUndefined;
	uBYTE elementKind = GetElementKindForArrayKind(ioArray.fKind);
	// The conversion runs before a moved value is freed because it reads from that value.
	if (!ConvertLanguageValueToKind(ioValue, converted, elementKind, FixedWidthOf(ioArray), 8)) {
		ClearLanguageValue(converted);
		return refuse(kLvWrongKind);
	}
	if (move) {
		FreeLanguageValueContents(ioValue);
		ioValue.fKind = lkUndefined;
	}
	// This last argument is true whatever the flags say: the converted value belongs to this call,
	// so the element can take its storage without another copy.
	return StoreElement(ioArray, inIndex, converted, true);
}

// An invalid index or an array that is not numeric is ignored without an error.
void SetNumericArrayElementFromReal(LanguageValue& ioArray, int32_t inIndex, double inValue)
{
	if (!InRange(ioArray, inIndex))
		return;
	uBYTE* element = GetArrayElementAddress(ioArray, inIndex);
	switch (ioArray.fKind) {
		case lkRealArray: CellSet<double>(element, 0, inValue); break;
		// Integer arrays keep the low 16 bits of the truncated number, so 70000.9 is stored as
		// 4464. Long and time arrays limit it to the int32 range instead, so 3e9 is stored as
		// 2147483647.
		case lkIntegerArray: CellSet<int16_t>(element, 0, int16_t(TruncateToInt64(inValue))); break;
		case lkLongArray:
		case lkTimeArray: CellSet<int32_t>(element, 0, int32_t(std::clamp(TruncateToInt64(inValue), int64_t(INT32_MIN), int64_t(INT32_MAX)))); break;
		case lkInt64Array: CellSet<int64_t>(element, 0, TruncateToInt64(inValue)); break;
		default: break;
	}
}

// Calls with an invalid index or an array that is not numeric do nothing. An integer array keeps
// the low 16 bits.
void SetNumericArrayElementFromLong(LanguageValue& ioArray, int32_t inIndex, int32_t inValue)
{
	if (!InRange(ioArray, inIndex))
		return;
	uBYTE* element = GetArrayElementAddress(ioArray, inIndex);
	switch (ioArray.fKind) {
		case lkRealArray: CellSet<double>(element, 0, inValue); break;
		case lkIntegerArray: CellSet<int16_t>(element, 0, int16_t(inValue)); break;
		case lkLongArray:
		case lkTimeArray: CellSet<int32_t>(element, 0, inValue); break;
		case lkInt64Array: CellSet<int64_t>(element, 0, inValue); break;
		default: break;
	}
}

int32_t SetNumericArrayFromLongs(LanguageValue& ioArray, const int32_t* inValues, int32_t inCount)
{
	const uBYTE kind = ioArray.fKind;
	int32_t element;
	switch (kind) {
		case lkIntegerArray: element = 2; break;
		case lkLongArray:
		case lkTimeArray: element = 4; break;
		case lkRealArray:
		case lkInt64Array: element = 8; break;
		default: return kLvWrongKind;
	}
	MemHandle h = GetArrayHandle(ioArray);
	if (!h)
		return kLvWrongKind;
	// The first value goes to element 0, so three values give N = 2. No value and one value both
	// give N = 0, but with no value the loop below does not run.
	const int32_t size = inCount > 0 ? inCount - 1 : 0;
	if (size != GetArrayCount(ioArray)) {
		// The byte count is checked in 64 bits before the 32-bit product is formed: 300000000
		// reals need 2400000000 bytes and are refused. The count changes only once the handle has
		// the room.
		if (int64_t(element) * (int64_t(size) + 1) > std::numeric_limits<int32_t>::max()
			|| GrowMemHandle(h, element * (size + 1)) != 0)
			return kLvNoMemory;
		SetArrayCount(ioArray, size);
	}
	// Read after the handle has grown, because growing can move its bytes.
	uBYTE* base = reinterpret_cast<uBYTE*>(*h);
	for (int32_t n = 0; n < inCount; ++n) {
		uBYTE* at = base + size_t(n) * size_t(element);
		switch (kind) {
			case lkIntegerArray: CellSet<int16_t>(at, 0, int16_t(inValues[n])); break;
			case lkRealArray: CellSet<double>(at, 0, inValues[n]); break;
			case lkInt64Array: CellSet<int64_t>(at, 0, inValues[n]); break;
			// Long and time arrays share this case; the other kinds were refused above.
			default: CellSet<int32_t>(at, 0, inValues[n]); break;
		}
	}
	return kLvOK;
}

void SetNumericArrayElementFromInteger(LanguageValue& ioArray, int32_t inIndex, int16_t inValue)
{
	SetNumericArrayElementFromLong(ioArray, inIndex, inValue);
}

// An existing picture is assigned to in place, so the element's pointer changes only when it was
// null. The array holds a copy and the caller keeps its own picture.
bool SetPictureArrayElement(LanguageValue& ioArray, int32_t inIndex, const VPicture& inPicture)
{
	if (ioArray.fKind != lkPictureArray || !InRange(ioArray, inIndex))
		return false;
	uBYTE* element = GetArrayElementAddress(ioArray, inIndex);
	auto* old = CellGet<VPicture*>(element, 0);
	if (old)
		*old = inPicture;
	else
		CellSet<VPicture*>(element, 0, new VPicture(inPicture));
	return true;
}

int32_t SetTextArrayElement(LanguageValue& ioArray, int32_t inIndex, const VString& inText)
{
	uBYTE kind = ioArray.fKind;
	if (kind != lkTextArray && kind != lkFixedTextArray && kind != lkUnicodeTextArray)
		return kLvWrongKind;
	if (!InRange(ioArray, inIndex))
		return kLvOutOfRange;
	uBYTE* element = GetArrayElementAddress(ioArray, inIndex);
	if (kind == lkUnicodeTextArray) {
		VInlineString::AssignFromString(element, inText);
		return kLvOK;
	}
	if (kind == lkFixedTextArray) {
		uBYTE pascal[256];
		// The stride is passed as the size, limited to the 256 bytes of the local buffer.
		CopyStringToPascal(inText, pascal, std::min(GetFixedTextStride(ioArray), 256));
		PutFixedSlot(element, GetFixedTextStride(ioArray), pascal);
		return kLvOK;
	}
	MemHandle h = nullptr;
	// The new handle is made before the old one is freed, so a lack of memory leaves the element's
	// text as it was.
	if (NewMacTextHandleFromString(inText, &h) != 0)
		return kLvNoMemory;
	DisposeMemHandle(CellGet<MemHandle>(element, 2));
	CellSet<MemHandle>(element, 2, h);
	CellSet<int16_t>(element, 0, int16_t(GetMemHandleSize(h)));
	return kLvOK;
}

// The text passes through a VString, so any of the three text layouts can receive it. A failed
// conversion returns before the array is looked at.
int32_t SetTextArrayElementFromPascal(LanguageValue& ioArray, int32_t inIndex, const uBYTE* inPascal)
{
	VString text;
	if (!CopyMacTextToString(inPascal + 1, inPascal[0], text))
		return kLvNoMemory;
	return SetTextArrayElement(ioArray, inIndex, text);
}

int32_t SetTextArrayElementFromHandle(LanguageValue& ioArray, int32_t inIndex, MemHandle inHandle)
{
	VString text;
	// A null handle sets the empty text.
	if (inHandle && !CopyMacTextToString(*inHandle, GetMemHandleSize(inHandle), text))
		return kLvNoMemory;
	return SetTextArrayElement(ioArray, inIndex, text);
}

int32_t SetBlobArrayElement(LanguageValue& ioArray, int32_t inIndex, MemHandle inHandle)
{
	if (ioArray.fKind != lkBlobArray)
		return kLvWrongKind;
	if (!InRange(ioArray, inIndex))
		return kLvOutOfRange;
	uBYTE* element = GetArrayElementAddress(ioArray, inIndex);
	MemHandle dest = CellGet<MemHandle>(element, 4);
	bool ok = CopyHandleContents(inHandle, &dest);
	// The address is taken again after the copy, which allocates memory and could have moved the
	// array's handle.
	element = GetArrayElementAddress(ioArray, inIndex);
	// Stored even when the copy failed, so the element does not keep a handle that
	// CopyHandleContents may have replaced.
	CellSet<MemHandle>(element, 4, dest);
	CellSet<int32_t>(element, 0, GetMemHandleSize(dest));
	return ok ? kLvOK : kLvNoMemory;
}

int32_t SetBlobByte(LanguageValue& ioBlob, int32_t inIndex, const LanguageValue& inNumber)
{
	if (ioBlob.fKind != lkBlob)
		return kLvWrongKind;
	MemHandle h = GetCellHandle(ioBlob, kBlobHandleOffset);
	if (inIndex < 0 || inIndex >= GetMemHandleSize(h))
		return kLvOutOfRange;
	int32_t value;
	switch (inNumber.fKind) {
		// Only reals are rounded; the other kinds are already whole numbers.
		case lkReal: value = RoundToLong(CellGet<double>(&inNumber, kValueOffset)); break;
		case lkInteger: value = CellGet<int16_t>(&inNumber, kValueOffset); break;
		case lkLongInteger: value = CellGet<int32_t>(&inNumber, kValueOffset); break;
		case lkInt64: value = int32_t(CellGet<int64_t>(&inNumber, kValueOffset)); break;
		default: return kLvWrongKind;
	}
	// The low 8 bits are stored: 300 becomes 44 and -1 becomes 255.
	reinterpret_cast<uBYTE*>(*h)[inIndex] = uBYTE(value);
	return kLvOK;
}

int32_t ResizeBlobValue(LanguageValue& ioBlob, int32_t inSize, bool inFill, uBYTE inFillByte)
{
	if (ioBlob.fKind != lkBlob)
		return kLvWrongKind;
	if (inSize < 0)
		return kLvBadSize;
	MemHandle h = GetCellHandle(ioBlob, kBlobHandleOffset);
	// The former size is read before resizing, as it marks where the added bytes begin.
	int32_t old = GetMemHandleSize(h);
	if (!h) {
		h = NewMemHandle(inSize);
		if (!h)
			return kLvNoMemory;
	} else if (SetMemHandleSize(h, inSize) != 0)
		return kLvNoMemory;
	// Only the added bytes are set: growing from 10 to 16 fills bytes 10 to 15, with zeros when
	// inFill is false. Shrinking fills nothing.
	if (inSize > old)
		std::memset(*h + old, inFill ? inFillByte : 0, size_t(inSize - old));
	// The cell is updated last, so a failure above leaves its handle and size fields as they were.
	SetCellHandle(ioBlob, kBlobHandleOffset, h);
	CellSet<int32_t>(&ioBlob, kBlobSizeOffset, inSize);
	return kLvOK;
}

// --- Appending

int32_t AppendLanguageValueToArray(LanguageValue& ioArray, const LanguageValue& inValue)
{
	uBYTE kind = ioArray.fKind;
	uBYTE value = inValue.fKind;
	bool fits;
	// This table decides before anything is inserted, so a refused value leaves the array
	// unchanged. It allows fewer pairs than kSetElementConvert may: text goes only into text
	// arrays, and dates only into date arrays.
	switch (value) {
		case lkPascalText:
		case lkTextHandle:
		case lkFixedPascalText:
		case lkUnicodeText:
			fits = kind == lkTextArray || kind == lkFixedTextArray || kind == lkUnicodeTextArray;
			break;
		case lkReal: fits = kind == lkRealArray || kind == lkIntegerArray || kind == lkLongArray || kind == lkBooleanArray || kind == lkTimeArray; break;
		case lkInteger:
		case lkBoolean: fits = kind == lkRealArray || kind == lkIntegerArray || kind == lkLongArray || kind == lkBooleanArray; break;
		case lkLongInteger: fits = kind == lkRealArray || kind == lkIntegerArray || kind == lkLongArray || kind == lkBooleanArray || kind == lkTimeArray; break;
		case lkInt64: fits = kind == lkRealArray || kind == lkIntegerArray || kind == lkLongArray || kind == lkBooleanArray || kind == lkInt64Array; break;
		case lkTime: fits = kind == lkLongArray || kind == lkTimeArray; break;
		case lkDate: fits = kind == lkDateArray; break;
		case lkPicture: fits = kind == lkPictureArray; break;
		case lkPointerRecord:
		case lkPointer: fits = kind == lkPointerRecordArray || kind == lkPointerArray; break;
		case lkBlob: fits = kind == lkBlobArray || kind == lkPictureArray; break;
		case lkObject: fits = kind == lkObjectArray; break;
		default: fits = false; break;
	}
	if (!fits || !GetArrayHandle(ioArray))
		return kLvWrongKind;
	// With N = 3 the new element is number 4, and the insertion raises N to 4.
	int32_t index = GetArrayCount(ioArray) + 1;
	int32_t err = InsertLanguageArrayElements(ioArray, index, 1);
	if (err != kLvOK)
		return err;
	// Taken after the insertion, which can move the handle.
	uBYTE* element = GetArrayElementAddress(ioArray, index);
	// Numbers into numeric and boolean arrays: rounded for integer kinds, non-zero is true.
	if (IsNumericKind(value) || value == lkBoolean || value == lkTime) {
		// A double holds every int32 exactly but not every int64, so the whole-number cases below
		// read an int64 again from the value itself.
		double real = value == lkReal ? CellGet<double>(&inValue, kValueOffset)
			: value == lkInteger      ? CellGet<int16_t>(&inValue, kValueOffset)
			: value == lkBoolean      ? (inValue.fPayload[0] ? 1.0 : 0.0)
			: value == lkInt64        ? double(CellGet<int64_t>(&inValue, kValueOffset))
									  : double(CellGet<int32_t>(&inValue, kValueOffset));
		switch (kind) {
			case lkRealArray: CellSet<double>(element, 0, real); break;
			case lkIntegerArray: {
				// Reals are rounded, so 2.6 becomes 3; whole numbers too large for 16 bits keep
				// their low bits.
				const int16_t integer = value == lkReal ? int16_t(RoundToLong(real))
					: value == lkInt64                  ? int16_t(CellGet<int64_t>(&inValue, kValueOffset))
														: int16_t(int32_t(real));
				CellSet<int16_t>(element, 0, integer);
				break;
			}
			case lkLongArray:
			case lkTimeArray: {
				const int32_t number = value == lkReal ? RoundToLong(real)
					: value == lkInt64                 ? int32_t(CellGet<int64_t>(&inValue, kValueOffset))
													   : int32_t(real);
				CellSet<int32_t>(element, 0, number);
				break;
			}
			case lkInt64Array:
				// The table above lets only an int64 value into an int64 array, so the payload can
				// be read as one directly.
				CellSet<int64_t>(element, 0, CellGet<int64_t>(&inValue, kValueOffset));
				break;
			case lkBooleanArray:
				// A real is rounded before the test, so 0.3 is stored as false and 0.6 as true.
				PutBit(reinterpret_cast<uBYTE*>(*GetArrayHandle(ioArray)), index, value == lkReal ? RoundToLong(real) != 0 : real != 0.0);
				break;
		}
		return kLvOK;
	}
	if (kind == lkPictureArray && value == lkBlob) {
		// The BLOB's bytes become the picture's data.
		MemHandle bytes = GetCellHandle(inValue, kBlobHandleOffset);
		// A BLOB without a handle gives an empty picture.
		auto* picture = new VPicture;
		if (bytes)
			picture->EncapsulateBlob(*bytes, VSize(GetMemHandleSize(bytes)));
		CellSet<VPicture*>(element, 0, picture);
		return kLvOK;
	}
	LanguageValue copy;
	copy.fKind = lkUndefined;
	// inValue is const, so the element receives a copy or a converted value, which StoreElement
	// then takes over.
	bool ok = IsElementKind(kind, value) ? AssignLanguageValue(inValue, copy) : ConvertLanguageValueToKind(inValue, copy, GetElementKindForArrayKind(kind), FixedWidthOf(ioArray), 8);
	// On failure the element inserted above is deleted again, which brings the count back to its
	// former value.
	if (!ok || (err = StoreElement(ioArray, index, copy, true)) != kLvOK) {
		ClearLanguageValue(copy);
		DeleteLanguageArrayElements(ioArray, index, 1);
		return ok ? err : kLvNoMemory;
	}
	return kLvOK;
}

int32_t AppendStringToTextArray(LanguageValue& ioArray, const VString& inText)
{
	uBYTE kind = ioArray.fKind;
	if (kind != lkTextArray && kind != lkFixedTextArray && kind != lkUnicodeTextArray)
		return kLvWrongKind;
	// The text is set in a second step, so the element exists, without the text, until
	// SetTextArrayElement succeeds.
	int32_t index = GetArrayCount(ioArray) + 1;
	int32_t err = InsertLanguageArrayElements(ioArray, index, 1);
	if (err != kLvOK)
		return err;
	err = SetTextArrayElement(ioArray, index, inText);
	// Removes the new element, so a failed append does not leave an extra one at the end.
	if (err != kLvOK)
		DeleteLanguageArrayElements(ioArray, index, 1);
	return err;
}

int32_t CopyArrayElementsAcross(const LanguageValue& inSource, LanguageValue& ioDest)
{
	// An array cannot be copied onto itself, because the destination is cleared before the first
	// element is read.
	if (!IsArrayKind(inSource.fKind) || !IsArrayKind(ioDest.fKind) || &inSource == &ioDest)
		return kLvWrongKind;
	int32_t count = GetArrayCount(inSource);
	int32_t err = ResizeLanguageArrayValue(ioDest, lkUndefined, 0, count, true);
	if (err != kLvOK)
		return err;
	SetArrayCurrent(ioDest, GetArrayCurrent(inSource));
	// Starts at 0 because element 0 is copied as well: N = 3 copies four elements.
	for (int32_t i = 0; i <= count; ++i) {
		LanguageValue element;
		// A column of -1 copies whole rows of a two-dimensional source. The copy is then moved
		// into the destination, so it needs clearing here only when the read failed.
		err = GetLanguageArrayElement(inSource, i, -1, element, nullptr, true);
		if (err == kLvOK)
			err = SetLanguageArrayElement(ioDest, i, -1, element, kSetElementMove | kSetElementConvert);
		else
			ClearLanguageValue(element);
		// Stops at the first failure without undoing anything: the destination keeps its new size
		// and the elements copied so far.
		if (err != kLvOK)
			return err;
	}
	return kLvOK;
}
