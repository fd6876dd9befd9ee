/*
 * Translates between LanguageValue cells, whose kind byte says how the payload is read, and
 * VValueSingle objects, and makes deep copies of cells that hold JSON objects or collections. One
 * direction fills a cell from a value; the other either allocates a new value for the caller or
 * writes into an existing one of a fitting kind. Dates and blobs go through shared helpers, so
 * both outward routes agree on them. A deep copy starts as an ordinary assignment, which shares
 * object references, then walks the result and swaps those references for clones.
 */
#include "values/LanguageConversions.h"

#include "values/LanguageArray.h"
#include "platform/base/VBlob.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONCloner.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureValue.h"
#include "runtime/text/MacText.h"

#include <limits>
#include <memory>
#include <vector>

using namespace ulmo;

namespace {

void SetDate(LanguageValue& outCell, int16_t inDay, int16_t inMonth, int16_t inYear)
{
	outCell.fKind = lkDate;
	CellSet<int16_t>(&outCell, kDateDayOffset, inDay);
	CellSet<int16_t>(&outCell, kDateMonthOffset, inMonth);
	CellSet<int16_t>(&outCell, kDateYearOffset, inYear);
}

bool IsEmptyDate(const LanguageValue& inCell)
{
	// All three parts must be zero: 0/0/2024 does not count as empty and is left to FromUTCTime to
	// accept or refuse.
	return CellGet<int16_t>(&inCell, kDateDayOffset) == 0 && CellGet<int16_t>(&inCell, kDateMonthOffset) == 0 && CellGet<int16_t>(&inCell, kDateYearOffset) == 0;
}

void DateToTime(const LanguageValue& inCell, VTime& outTime)
{
	// The empty test runs first, so 0/0/0 never reaches the calendar conversion. An empty date and
	// a refused one both end as a null time.
	if (IsEmptyDate(inCell) || !outTime.FromUTCTime(CellGet<int16_t>(&inCell, kDateYearOffset), CellGet<int16_t>(&inCell, kDateMonthOffset), CellGet<int16_t>(&inCell, kDateDayOffset)))
		outTime.SetNull(true);
}

// The BLOB bytes of a kind 30 cell.
void BlobBytes(const LanguageValue& inCell, const void** outBytes, VSize* outSize)
{
	// The length comes from the handle, not from the size stored in the cell. The pointer is
	// borrowed from the handle's block and holds only until the handle is resized or disposed of.
	MemHandle h = GetCellHandle(inCell, kBlobHandleOffset);
	*outBytes = h ? *h : nullptr;
	*outSize = VSize(GetMemHandleSize(h));
}

} // namespace

// A null value keeps its type: it becomes false, zero, empty text, the 0/0/0 date or an empty blob
// or picture, not an lkNull cell. The number, date, blob and picture branches overwrite the cell
// without releasing what it held, so pass one that owns nothing.
int32_t SetLanguageValueFromVValue(const VValueSingle& inValue, LanguageValue& outCell)
{
	const bool null = inValue.IsNull();
	switch (inValue.GetValueKind()) {
		case VK_BOOLEAN:
			outCell.fKind = lkBoolean;
			outCell.fPayload[0] = (!null && inValue.GetBoolean()) ? 1 : 0;
			return kLvOK;
		case VK_BYTE:
		case VK_WORD:
		case VK_LONG:
			// Three integer widths collapse into one 32-bit kind, so a VK_WORD value that goes
			// through a cell and back returns as a VLong.
			outCell.fKind = lkLongInteger;
			CellSet<int32_t>(&outCell, kValueOffset, null ? 0 : inValue.GetLong());
			return kLvOK;
		case VK_LONG8:
			outCell.fKind = lkInt64;
			CellSet<int64_t>(&outCell, kValueOffset, null ? 0 : inValue.GetLong8());
			return kLvOK;
		case VK_REAL:
		case VK_FLOAT:
			outCell.fKind = lkReal;
			CellSet<double>(&outCell, kValueOffset, null ? 0.0 : inValue.GetReal());
			return kLvOK;
		case VK_TIME: {
			if (null) {
				SetDate(outCell, 0, 0, 0);
				return kLvOK;
			}
			sWORD year, month, day, hour, minute, second, millisecond;
			// The time of day is read but dropped. DateToTime also works in UTC, so a date
			// survives the round trip without a time zone moving it to another day.
			static_cast<const VTime&>(inValue).GetUTCTime(year, month, day, hour, minute, second, millisecond);
			SetDate(outCell, day, month, year);
			return kLvOK;
		}
		case VK_DURATION: {
			sLONG8 seconds = null ? 0 : static_cast<const VDuration&>(inValue).ConvertToSeconds();
			outCell.fKind = lkTime;
			// The range is tested in 64 bits before narrowing: 3,000,000,000 seconds exceeds
			// 2,147,483,647 and is stored as 0 instead of wrapping to a negative time.
			CellSet<int32_t>(&outCell, kValueOffset, (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max()) ? 0 : int32_t(seconds));
			return kLvOK;
		}
		case VK_STRING:
			// The cell shares the string's buffer: no copy on the way.
			SetLanguageValueFromString(null ? VString() : static_cast<const VString&>(inValue), outCell);
			return kLvOK;
		case VK_TEXT:
		case VK_UUID: {
			VString text;
			if (!null)
				inValue.GetString(text);
			SetLanguageValueFromString(text, outCell);
			return kLvOK;
		}
		case VK_IMAGE: {
			// Another kind of image value reads as its bytes.
			VPicture picture;
			// The kind alone does not prove the class, hence the checked cast. A null value of
			// another class skips both branches and leaves the picture empty.
			if (const auto* value = dynamic_cast<const VPictureValue*>(&inValue)) {
				picture = value->GetPicture();
			} else if (!null) {
				const auto& bytes = static_cast<const VBlob&>(inValue);
				std::vector<uBYTE> data(bytes.GetSize());
				if (!data.empty() && bytes.GetData(data.data(), data.size()) != VE_OK)
					return kLvConversionFailed;
				picture.EncapsulateBlob(data.data(), data.size());
			}
			outCell.fKind = lkPicture;
			// The cell owns this new picture. An empty one is stored as a null pointer, which the
			// conversions below turn back into an empty VPicture.
			SetCellPointer(outCell, null || picture.IsEmpty() ? nullptr : new VPicture(picture));
			return kLvOK;
		}
		case VK_BLOB: {
			const auto& blob = static_cast<const VBlob&>(inValue);
			VSize size = null ? 0 : blob.GetSize();
			outCell.fKind = lkBlob;
			// Size 0 and a null handle go in first, so the early returns below leave a valid empty
			// blob in the cell.
			CellSet<int32_t>(&outCell, kBlobSizeOffset, 0);
			SetCellHandle(outCell, kBlobHandleOffset, nullptr);
			if (size == 0)
				return kLvOK;
			if (size > VSize(std::numeric_limits<int32_t>::max()))
				return kLvNoMemory;
			MemHandle h = NewMemHandle(int32_t(size));
			if (!h)
				return kLvNoMemory;
			VSize read = 0;
			// A short read counts as a failure too. The handle enters the cell only once it is
			// filled, so here it must be disposed of by hand.
			if (blob.GetData(*h, size, 0, &read) != VE_OK || read != size) {
				DisposeMemHandle(h);
				return kLvConversionFailed;
			}
			CellSet<int32_t>(&outCell, kBlobSizeOffset, int32_t(size));
			SetCellHandle(outCell, kBlobHandleOffset, h);
			return kLvOK;
		}
		default:
			outCell.fKind = lkUndefined;
			return kLvWrongKind;
	}
}

// The caller owns the value stored in outValue. Test that pointer, not the return code, to know
// whether there is something to release: a failed blob copy returns an error together with a
// value, while an unsupported kind leaves it null.
int32_t MakeVValueFromLanguageValue(const LanguageValue& inCell, VValueSingle** outValue)
{
	*outValue = nullptr;
	switch (inCell.fKind) {
		case lkPascalText:
		case lkTextHandle:
		case lkFixedPascalText:
		case lkUnicodeText: {
			auto* text = new VString;
			LanguageValueToString(inCell, *text);
			*outValue = text;
			return kLvOK;
		}
		case lkReal: *outValue = new VReal(CellGet<double>(&inCell, kValueOffset)); return kLvOK;
		case lkDate: {
			auto* time = new VTime;
			DateToTime(inCell, *time);
			*outValue = time;
			return kLvOK;
		}
		case lkBoolean: *outValue = new VBoolean(inCell.fPayload[0] != 0); return kLvOK;
		case lkInteger: *outValue = new VWord(CellGet<int16_t>(&inCell, kValueOffset)); return kLvOK;
		case lkLongInteger: *outValue = new VLong(CellGet<int32_t>(&inCell, kValueOffset)); return kLvOK;
		// The seconds are widened before multiplying: 3,000,000 seconds make 3,000,000,000
		// milliseconds, which no longer fits 32 bits.
		case lkTime: *outValue = new VDuration(sLONG8(CellGet<int32_t>(&inCell, kValueOffset)) * 1000); return kLvOK;
		case lkInt64: *outValue = new VLong8(CellGet<int64_t>(&inCell, kValueOffset)); return kLvOK;
		case lkBlob: {
			const void* bytes;
			VSize size;
			BlobBytes(inCell, &bytes, &size);
			auto* blob = new VBlobWithPtr;
			*outValue = blob;
			// A copy that fails still hands the (empty) value back.
			if (size > 0 && blob->PutData(bytes, size) != VE_OK)
				return kLvConversionFailed;
			return kLvOK;
		}
		case lkNull: *outValue = new VEmpty; return kLvOK;
		case lkPicture: {
			const auto* picture = static_cast<const VPicture*>(GetCellPointer(inCell));
			*outValue = new VPictureValue(picture ? *picture : VPicture());
			return kLvOK;
		}
		default: return kLvWrongKind;
	}
}

// The target keeps its own kind: nothing is converted to make it fit, and a mismatch returns
// kLvWrongKind before ioValue is touched.
int32_t CopyLanguageValueIntoVValue(const LanguageValue& inCell, VValueSingle& ioValue)
{
	ValueKind target = ioValue.GetValueKind();
	switch (inCell.fKind) {
		case lkPascalText:
		case lkTextHandle:
		case lkFixedPascalText:
		case lkUnicodeText: {
			if (target != VK_STRING)
				return kLvWrongKind;
			VString text;
			LanguageValueToString(inCell, text);
			ioValue.FromString(text);
			return kLvOK;
		}
		case lkReal:
			if (target != VK_REAL && target != VK_FLOAT)
				return kLvWrongKind;
			ioValue.FromReal(CellGet<double>(&inCell, kValueOffset));
			return kLvOK;
		case lkDate:
			if (target != VK_TIME)
				return kLvWrongKind;
			DateToTime(inCell, static_cast<VTime&>(ioValue));
			return kLvOK;
		case lkBoolean:
			if (target != VK_BOOLEAN)
				return kLvWrongKind;
			ioValue.FromBoolean(inCell.fPayload[0] != 0);
			return kLvOK;
		case lkInteger:
			if (target != VK_WORD)
				return kLvWrongKind;
			ioValue.FromLong(CellGet<int16_t>(&inCell, kValueOffset));
			return kLvOK;
		case lkLongInteger:
			if (target != VK_BYTE && target != VK_LONG && target != VK_LONG8)
				return kLvWrongKind;
			ioValue.FromLong(CellGet<int32_t>(&inCell, kValueOffset));
			return kLvOK;
		case lkTime:
			if (target != VK_DURATION)
				return kLvWrongKind;
			static_cast<VDuration&>(ioValue).SetMilliseconds(sLONG8(CellGet<int32_t>(&inCell, kValueOffset)) * 1000);
			return kLvOK;
		case lkInt64:
			if (target != VK_LONG8)
				return kLvWrongKind;
			ioValue.FromLong8(CellGet<int64_t>(&inCell, kValueOffset));
			return kLvOK;
		case lkBlob: {
			if (target != VK_BLOB)
				return kLvWrongKind;
			const void* bytes;
			VSize size;
			BlobBytes(inCell, &bytes, &size);
			auto& blob = static_cast<VBlob&>(ioValue);
			// Resizing first makes the target exactly as long as the source, so no tail of a
			// longer old blob remains; an empty source needs no write.
			if (blob.SetSize(size) != VE_OK || (size > 0 && blob.PutData(bytes, size) != VE_OK))
				return kLvConversionFailed;
			return kLvOK;
		}
		case lkPicture: {
			// The class is tested here, not the target kind, because SetPicture exists on
			// VPictureValue.
			auto* value = dynamic_cast<VPictureValue*>(&ioValue);
			if (!value)
				return kLvWrongKind;
			const auto* picture = static_cast<const VPicture*>(GetCellPointer(inCell));
			value->SetPicture(picture ? *picture : VPicture());
			return kLvOK;
		}
		default:
			return kLvWrongKind;
	}
}

// --- Deep copies

namespace {

// Swaps the reference in a slot for one to a clone. An empty slot succeeds, and a failed clone
// leaves the slot as it was.
bool CloneObjectInPlace(uBYTE* ioSlot, VJSONCloner& inCloner)
{
	auto* object = static_cast<VJSONObject*>(CellGet<IRefCountable*>(ioSlot, 0));
	if (!object)
		return true;
	VJSONValue clone;
	if (inCloner.CloneObject(object, clone) != VE_OK || !clone.GetObject())
		return false;
	// The local clone value gives up its reference at the end of the scope, so the slot needs one
	// of its own. The release that follows drops the reference the slot held before.
	CellSet<IRefCountable*>(ioSlot, 0, RetainRefCountable(clone.GetObject()));
	object->Release();
	return true;
}

bool CloneCollectionInPlace(uBYTE* ioSlot, VJSONCloner& inCloner)
{
	auto* array = static_cast<VJSONArray*>(CellGet<IRefCountable*>(ioSlot, 0));
	if (!array)
		return true;
	VJSONValue clone;
	if (inCloner.CloneArray(array, clone) != VE_OK || !clone.GetArray())
		return false;
	CellSet<IRefCountable*>(ioSlot, 0, RetainRefCountable(clone.GetArray()));
	array->Release();
	return true;
}

bool CloneObjects(LanguageValue& ioCell, VJSONCloner& inCloner)
{
	switch (ioCell.fKind) {
		case lkObject: return CloneObjectInPlace(CellBytes(ioCell) + kReferenceOffset, inCloner);
		case lkCollection: return CloneCollectionInPlace(CellBytes(ioCell) + kReferenceOffset, inCloner);
		case lkObjectArray:
			// Arrays have an element 0 besides the counted ones, so a count of 3 visits slots 0 to
			// 3.
			for (int32_t i = 0; GetArrayHandle(ioCell) && i <= GetArrayCount(ioCell); ++i)
				if (!CloneObjectInPlace(GetArrayElementAddress(ioCell, i), inCloner))
					return false;
			return true;
		case lkTwoDimArray:
			for (int32_t i = 0; GetArrayHandle(ioCell) && i <= GetArrayCount(ioCell); ++i) {
				// The row copy need not be written back: cloning changes the slots inside the
				// block its handle points to, not the row record itself.
				LanguageValue row;
				std::memcpy(&row, GetArrayElementAddress(ioCell, i), kArrayRowSize);
				if (row.fKind == lkObjectArray && !CloneObjects(row, inCloner))
					return false;
			}
			return true;
		default:
			return true;
	}
}

} // namespace

bool DeepCopyLanguageValue(const LanguageValue& inSource, LanguageValue& outDest, int32_t inCloneOptions)
{
	// The destination may be uninitialised; marking it undefined keeps the assignment from freeing
	// stray bytes. It also means that earlier contents are not released here.
	outDest.fKind = lkUndefined;
	if (!AssignLanguageValue(inSource, outDest))
		return false;
	VJSONCloner cloner(inCloneOptions);
	// On failure the destination still owns its contents, possibly a mix of clones and shared
	// references, and has to be cleared by the caller.
	return CloneObjects(outDest, cloner);
}
