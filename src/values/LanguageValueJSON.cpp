/*
 * Converts value cells to JSON values and back, and writes a cell as JSON text. The cell's kind
 * drives both directions: it selects how the payload is read, or which type the JSON value is
 * forced into, while an undefined cell takes whatever kind the JSON suggests. Arrays are handled
 * element by element through the same two conversion functions. Option bits decide how dates and
 * times look, so reader and writer must use matching ones. Content that a cell or element owns is
 * tracked by an owned flag, which tells who has to clear it.
 */
#include "values/LanguageValueJSON.h"

#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueHooks.h"
#include "values/VQzPointerJSON.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VTime.h"
#include "platform/paint/VJSONPicture.h"
#include "runtime/text/MacText.h"

#include <cmath>

using namespace ulmo;

namespace {

// A double cut toward zero; 0 for NaN and values beyond 64 bits.
int64_t TowardZero(double inValue)
{
	// NaN fails both comparisons, so the negated test catches it as well. The bounds lie just
	// inside the 64-bit range of about 9.22e18, which keeps the cast below defined.
	if (!(inValue > -9.2e18 && inValue < 9.2e18))
		return 0;
	return int64_t(inValue);
}

bool IsEmptyDate(int16_t inDay, int16_t inMonth, int16_t inYear)
{
	return inDay == 0 && inMonth == 0 && inYear == 0;
}

// The date becomes midnight of that day, local or UTC by the options, and is then stored as
// ISO-style text or as milliseconds since 1970. An empty date, or one VTime does not accept,
// becomes null.
void DateToJSON(int16_t inDay, int16_t inMonth, int16_t inYear, VJSONValue& outValue, uint32_t inOptions)
{
	const bool local = (inOptions & kJSONLocalDates) != 0;
	VTime time;
	bool made = !IsEmptyDate(inDay, inMonth, inYear) && (local ? time.FromLocalTime(inYear, inMonth, inDay) : time.FromUTCTime(inYear, inMonth, inDay));
	if (!made || time.IsNull()) {
		outValue.SetNull();
		return;
	}
	if (inOptions & kJSONDatesAsStrings) {
		VString text;
		if (local)
			time.GetStringLocalTime(text);
		else
			time.GetJSONString(text);
		outValue.SetString(text);
	} else
		outValue.SetDate(time.GetMillisecondsSince1970());
}

// The three parts are zeroed first, so each early return yields the empty date. Only a JSON date
// or a string that parses as an ISO date is accepted; a number is not taken for milliseconds.
void DateFromJSON(const VJSONValue& inValue, uint32_t inOptions, int16_t* outDay, int16_t* outMonth, int16_t* outYear)
{
	*outDay = *outMonth = *outYear = 0;
	VJSONValue date;
	if (inValue.IsDate())
		date = inValue;
	else {
		VString text;
		inValue.GetString(text);
		sLONG8 milliseconds = 0;
		if (!inValue.IsString() || !VJSONValue::ParseISODate(text.View(), milliseconds))
			return;
		date.SetDate(milliseconds);
	}
	sLONG year = 0, month = 0, day = 0;
	// The day is read in the zone the options name. Reading with another zone than the writer used
	// can shift it by one. The year must also fit the cell's 16 bits.
	if (!date.GetDate(year, month, day, (inOptions & kJSONLocalDates) != 0) || year < -32768 || year > 32767)
		return;
	*outDay = int16_t(day);
	*outMonth = int16_t(month);
	*outYear = int16_t(year);
}

// The factor is applied in floating point, so large second counts do not overflow a 32-bit
// integer.
void TimeToJSON(int32_t inSeconds, VJSONValue& outValue, uint32_t inOptions)
{
	outValue.SetNumber((inOptions & kJSONTimesInMilliseconds) ? Real(inSeconds) * 1000 : Real(inSeconds));
}

// Fractions are cut toward zero: with the milliseconds option 90500 becomes 90.5 and then 90
// seconds. NaN and results beyond 32 bits give 0, because the negated range test fails for them
// before the cast.
int32_t TimeFromJSON(const VJSONValue& inValue, uint32_t inOptions)
{
	double n = inValue.GetNumber();
	if (inOptions & kJSONTimesInMilliseconds)
		n /= 1000;
	if (!(n >= -2147483648.0 && n <= 2147483647.0))
		return 0;
	return int32_t(n);
}

// Elements are read from 1 to the count, so element 0 is not written. When an element fails,
// outValue still receives the part built so far together with the error.
int32_t ArrayToJSON(const LanguageValue& inCell, VJSONValue& outValue, uint32_t inOptions)
{
	auto* array = new VJSONArray;
	VJSONValue result(array);
	// The result value holds its own reference from here on, which keeps the raw array pointer
	// usable in the loop.
	array->Release();
	const int32_t count = GetArrayCount(inCell);
	for (int32_t i = 1; i <= count; ++i) {
		LanguageValue element;
		bool owned = false;
		if (GetLanguageArrayElement(inCell, i, -1, element, &owned, true) != kLvOK) {
			outValue = result;
			return kLvNoMemory;
		}
		VJSONValue value;
		int32_t err = LanguageValueToJSON(element, value, inOptions);
		// The element is cleared before the error is looked at, so no exit below can leak it.
		if (owned)
			ClearLanguageValue(element);
		if (err == kLvConversionFailed)
			value.SetUndefined(); // a missing picture leaves its place unset
		else if (err != kLvOK) {
			outValue = result;
			return err;
		}
		if (!array->Push(std::move(value))) {
			outValue = result;
			return kLvNoMemory;
		}
	}
	outValue = result;
	return kLvOK;
}

// The cell must already be of an array kind, which is kept; its old elements are removed first.
// JSON that is not an array, or is empty, therefore leaves an empty array and counts as success.
int32_t ArrayFromJSON(const VJSONValue& inValue, LanguageValue& ioCell, uint32_t inOptions)
{
	const uBYTE kind = ioCell.fKind;
	DeleteLanguageArrayElements(ioCell, 1, GetArrayCount(ioCell));
	const VJSONArray* array = inValue.GetArray();
	if (!array || array->GetCount() == 0)
		return kLvOK;
	// The limit is one below the largest int32_t so that the loop counter can step past the last
	// element without overflowing.
	if (array->GetCount() > VSize(std::numeric_limits<int32_t>::max() - 1))
		return kLvNoMemory;
	const int32_t count = int32_t(array->GetCount());
	if (InsertLanguageArrayElements(ioCell, 1, count) != kLvOK)
		return kLvNoMemory;
	// The element kind steers the conversion below: each JSON value is forced into the type the
	// array stores, not into the type it has in JSON.
	const uBYTE elementKind = GetElementKindForArrayKind(kind);
	for (int32_t i = 1; i <= count; ++i) {
		LanguageValue element;
		std::memset(&element, 0, sizeof(element));
		element.fKind = elementKind;
		// The stride includes the length byte, so a stride of 21 means 20 characters. The width
		// must be set before the conversion, which reads it from the cell to limit the text.
		if (kind == lkFixedTextArray)
			CellSet<int16_t>(&element, kFixedWidthOffset, int16_t(GetFixedTextStride(ioCell) - 1));
		bool owned = false;
		int32_t err = SetLanguageValueFromJSON(array->GetNth(VSize(i - 1)), element, inOptions, &owned);
		if (err != kLvOK) {
			if (owned)
				ClearLanguageValue(element);
			if (err == kLvNoMemory)
				return err;
			continue; // a value of another kind leaves the element empty
		}
		// On success the array has taken the content over and the element must not be cleared
		// here; only a failed move leaves it with this function.
		err = SetLanguageArrayElement(ioCell, i, -1, element, kSetElementMove);
		if (err != kLvOK) {
			if (owned)
				ClearLanguageValue(element);
			// A text that cannot be stored ends the whole conversion, while other kinds skip the
			// element and go on.
			if (err == kLvNoMemory || kind == lkTextArray || kind == lkFixedTextArray)
				return kLvNoMemory;
		}
	}
	return kLvOK;
}

// Both conversion functions consult this in their default case, so an array kind missing from the
// list gives kLvWrongKind in both directions.
bool IsJSONArrayKind(uBYTE inKind)
{
	switch (inKind) {
		case lkRealArray:
		case lkIntegerArray:
		case lkLongArray:
		case lkDateArray:
		case lkTextArray:
		case lkPictureArray:
		case lkPointerRecordArray:
		case lkFixedTextArray:
		case lkBooleanArray:
		case lkTimeArray:
		case lkUnicodeTextArray:
		case lkObjectArray:
		case lkPointerArray:
			return true;
		default:
			return false;
	}
}

} // namespace

// The local-date bit 0x20 counts only together with 0x200: 0x220 gives string dates in local time,
// 0x20 alone gives no option. The time bit 0x400 is independent of both.
uint32_t GetJSONConversionOptions(uint32_t inDataSourceFlags)
{
	uint32_t options = 0;
	if (inDataSourceFlags & 0x200) {
		options |= kJSONDatesAsStrings;
		if (inDataSourceFlags & 0x20)
			options |= kJSONLocalDates;
	}
	if (inDataSourceFlags & 0x400)
		options |= kJSONTimesInMilliseconds;
	return options;
}

// Only kLvOK promises a usable outValue. kLvWrongKind means the kind has no JSON form, and
// kLvConversionFailed marks a picture that is absent or gave no object, which ArrayToJSON turns
// into an unset place.
int32_t LanguageValueToJSON(const LanguageValue& inCell, VJSONValue& outValue, uint32_t inOptions)
{
	const uBYTE* cell = CellBytes(inCell);
	switch (inCell.fKind) {
		case lkPascalText:
		case lkTextHandle:
		case lkFixedPascalText: {
			VString text;
			if (!LanguageValueToString(inCell, text))
				return kLvNoMemory;
			outValue.SetString(text);
			return kLvOK;
		}
		case lkUnicodeText: {
			VString text;
			VInlineString::GetString(cell + kInlineStringOffset, text);
			outValue.SetString(text);
			return kLvOK;
		}
		case lkReal: outValue.SetNumber(CellGet<double>(cell, 2)); return kLvOK;
		case lkInteger: outValue.SetNumber(CellGet<int16_t>(cell, 2)); return kLvOK;
		case lkLongInteger: outValue.SetNumber(CellGet<int32_t>(cell, 2)); return kLvOK;
		case lkInt64: outValue.SetNumber(Real(CellGet<int64_t>(cell, 2))); return kLvOK;
		case lkTime: TimeToJSON(CellGet<int32_t>(cell, 2), outValue, inOptions); return kLvOK;
		case lkDate:
			DateToJSON(CellGet<int16_t>(cell, kDateDayOffset), CellGet<int16_t>(cell, kDateMonthOffset), CellGet<int16_t>(cell, kDateYearOffset), outValue, inOptions);
			return kLvOK;
		case lkUndefined: outValue.SetUndefined(); return kLvOK;
		case lkNull: outValue.SetNull(); return kLvOK;
		case lkBoolean: outValue.SetBool(cell[2] != 0); return kLvOK;
		case lkPicture: {
			auto* picture = static_cast<const VPicture*>(GetCellPointer(inCell));
			VJSONObject* object = picture ? VJSONPicture::CreateJSONObject(*picture) : nullptr;
			if (!object)
				return kLvConversionFailed;
			outValue.SetObject(object);
			// The JSON value keeps its own reference, so the one received at creation is given up
			// here. The pointer cases below do the same.
			object->Release();
			return kLvOK;
		}
		case lkObject: outValue.SetObject(static_cast<VJSONObject*>(GetCellReference(inCell))); return kLvOK;
		case lkCollection: outValue.SetArray(static_cast<VJSONArray*>(GetCellReference(inCell))); return kLvOK;
		case lkPointer: {
			VJSONObject* object = MakeJSONObjectFromPointer(static_cast<VQzPointer*>(GetCellReference(inCell)));
			outValue.SetObject(object);
			if (object)
				object->Release();
			return kLvOK;
		}
		case lkPointerRecord: {
			MemHandle record = GetCellHandle(inCell, kReferenceOffset);
			// The size is checked before the handle is dereferenced, so a missing or too short
			// record yields a null object instead of a read past its end.
			VJSONObject* object = (record && GetMemHandleSize(record) >= kPointerRecordSize) ? MakeJSONObjectFromPointerRecord(*record) : nullptr;
			outValue.SetObject(object);
			if (object)
				object->Release();
			return kLvOK;
		}
		default:
			if (IsJSONArrayKind(inCell.fKind))
				return ArrayToJSON(inCell, outValue, inOptions);
			return kLvWrongKind;
	}
}

// The kind in ioCell is an input and says what to produce; ArrayFromJSON passes zeroed cells with
// the kind set. When outOwned comes back true, the caller must clear the cell or move its content
// on, even after an error. It may be null if the caller does not need to know. For array kinds it
// stays false, since the elements belong to the array already in the cell.
int32_t SetLanguageValueFromJSON(const VJSONValue& inValue, LanguageValue& ioCell, uint32_t inOptions, bool* outOwned)
{
	bool ownedDummy = false;
	bool& owned = outOwned ? *outOwned : ownedDummy;
	owned = false;
	uBYTE* cell = CellBytes(ioCell);
	switch (ioCell.fKind) {
		case lkPascalText:
		case lkFixedPascalText: {
			VString text;
			inValue.GetString(text);
			if (ioCell.fKind == lkPascalText)
				CopyStringToPascal(text, cell + 2, 256);
			else {
				// A stored width of 0 is treated as 1 and one of 300 as 255, the most a Pascal
				// length byte can express. The size passed on counts that byte too, hence the
				// added 1.
				int16_t width = std::clamp<int16_t>(CellGet<int16_t>(cell, kFixedWidthOffset), 1, 255);
				CopyStringToPascal(text, cell + kFixedTextOffset, width + 1);
			}
			return kLvOK;
		}
		case lkTextHandle: {
			VString text;
			inValue.GetString(text);
			MemHandle h = nullptr;
			int32_t err = NewMacTextHandleFromString(text, &h);
			SetTextHandlePayload(h, cell + kTextLengthOffset);
			// Ownership follows the handle, not the error code, so a handle that exists is still
			// freed by the caller.
			owned = h != nullptr;
			return err == 0 ? kLvOK : kLvNoMemory;
		}
		case lkUnicodeText: {
			VString text;
			inValue.GetString(text);
			SetLanguageValueFromString(text, ioCell);
			owned = true;
			return kLvOK;
		}
		case lkReal: CellSet<double>(cell, 2, inValue.GetNumber()); return kLvOK;
		case lkInteger: CellSet<int16_t>(cell, 2, int16_t(TowardZero(inValue.GetNumber()))); return kLvOK;
		case lkLongInteger: CellSet<int32_t>(cell, 2, int32_t(TowardZero(inValue.GetNumber()))); return kLvOK;
		case lkInt64: CellSet<int64_t>(cell, 2, TowardZero(inValue.GetNumber())); return kLvOK;
		case lkTime: CellSet<int32_t>(cell, 2, TimeFromJSON(inValue, inOptions)); return kLvOK;
		case lkBoolean: cell[2] = inValue.GetBool() ? 1 : 0; return kLvOK;
		case lkDate: {
			int16_t day, month, year;
			DateFromJSON(inValue, inOptions, &day, &month, &year);
			CellSet<int16_t>(cell, kDateDayOffset, day);
			CellSet<int16_t>(cell, kDateMonthOffset, month);
			CellSet<int16_t>(cell, kDateYearOffset, year);
			return kLvOK;
		}
		case lkPicture: {
			if (inValue.IsUndefined() || inValue.IsNull()) {
				SetCellPointer(ioCell, nullptr);
				return kLvOK;
			}
			// Null and undefined were accepted above as an empty picture; another value that is
			// not a picture object is refused and leaves the cell's payload as it was.
			const VJSONPicture* picture = VJSONPicture::CastJSONObject(inValue.GetObject());
			if (!picture)
				return kLvWrongKind;
			SetCellPointer(ioCell, new VPicture(picture->GetPicture()));
			owned = true;
			return kLvOK;
		}
		case lkObject:
		case lkCollection: {
			// The cell shares the object or array with the JSON value instead of copying it, so a
			// change made through one is seen through the other. Hence the extra reference. A
			// value of another type leaves a null reference and still succeeds.
			IRefCountable* reference = ioCell.fKind == lkObject ? static_cast<IRefCountable*>(inValue.GetObject()) : static_cast<IRefCountable*>(inValue.GetArray());
			if (reference)
				reference->Retain();
			SetCellReference(ioCell, reference);
			owned = reference != nullptr;
			return kLvOK;
		}
		case lkPointer: {
			VQzPointer* pointer = GetPointerFromJSONObject(inValue.GetObject());
			if (pointer)
				pointer->Retain();
			SetCellReference(ioCell, pointer);
			owned = pointer != nullptr;
			return kLvOK;
		}
		case lkPointerRecord: {
			VQzPointer* pointer = GetPointerFromJSONObject(inValue.GetObject());
			MemHandle record = nullptr;
			if (pointer) {
				record = NewMemHandleFilled(kPointerRecordSize, 0);
				if (record)
					MakePointerRecord(pointer, *record);
			}
			SetCellHandle(ioCell, kReferenceOffset, record);
			owned = record != nullptr;
			// JSON that holds no pointer gives an empty record and succeeds; only a pointer whose
			// record could not be allocated is an error.
			return (pointer && !record) ? kLvNoMemory : kLvOK;
		}
		case lkNull: return inValue.IsNull() ? kLvOK : kLvWrongKind;
		case lkUndefined:
			// This path does not use the options.
			SetUntypedValueFromJSON(inValue, ioCell);
			owned = true;
			return kLvOK;
		default:
			if (IsJSONArrayKind(ioCell.fKind))
				return ArrayFromJSON(inValue, ioCell, inOptions);
			return kLvWrongKind;
	}
}

// The cell is overwritten without being cleared, so it must own nothing on entry. Afterwards it
// may own a string buffer, a reference or a picture, and the caller has to clear it.
void SetUntypedValueFromJSON(const VJSONValue& inValue, LanguageValue& outCell)
{
	std::memset(&outCell, 0, sizeof(outCell));
	switch (inValue.GetType()) {
		case JSON_null: outCell.fKind = lkNull; break;
		case JSON_false:
		case JSON_true:
			outCell.fKind = lkBoolean;
			outCell.fPayload[0] = inValue.IsTrue() ? 1 : 0;
			break;
		case JSON_string: {
			// The cell shares the string's buffer, with a reference of its own.
			const UniChar* buffer = inValue.GetStringBuffer();
			VString::RetainBuffer(buffer);
			outCell.fKind = lkUnicodeText;
			VInlineString::InitWithBuffer(CellBytes(outCell) + kInlineStringOffset, buffer, buffer ? sLONG(inValue.GetStringView().size()) : 0);
			break;
		}
		case JSON_number:
			outCell.fKind = lkReal;
			CellSet<double>(&outCell, kValueOffset, inValue.GetNumber());
			break;
		case JSON_object: {
			VJSONObject* object = inValue.GetObject();
			// Pointers and pictures also arrive as JSON objects, so they must be tested before the
			// general case; otherwise they would end up as plain objects.
			if (VQzPointer* pointer = GetPointerFromJSONObject(object)) {
				outCell.fKind = lkPointer;
				pointer->Retain();
				SetCellReference(outCell, pointer);
			} else if (const VJSONPicture* picture = VJSONPicture::CastJSONObject(object)) {
				outCell.fKind = lkPicture;
				SetCellPointer(outCell, new VPicture(picture->GetPicture()));
			} else {
				outCell.fKind = lkObject;
				object->Retain();
				SetCellReference(outCell, object);
			}
			break;
		}
		case JSON_array:
			outCell.fKind = lkCollection;
			inValue.GetArray()->Retain();
			SetCellReference(outCell, inValue.GetArray());
			break;
		case JSON_date: {
			outCell.fKind = lkDate;
			int16_t day, month, year;
			// Options 0 take the day in UTC. ISO date strings do not come here: they stay text, as
			// their JSON type is string.
			DateFromJSON(inValue, 0, &day, &month, &year);
			CellSet<int16_t>(&outCell, kDateDayOffset, day);
			CellSet<int16_t>(&outCell, kDateMonthOffset, month);
			CellSet<int16_t>(&outCell, kDateYearOffset, year);
			break;
		}
		default: outCell.fKind = lkUndefined; break;
	}
}

// Looks at the type alone, so its answers are coarser than SetUntypedValueFromJSON: a string gives
// lkTextHandle, not lkUnicodeText, and an object gives lkObject even if it stands for a pointer or
// picture.
uBYTE GetValueKindForJSONType(JSONType inType)
{
	switch (inType) {
		case JSON_null: return lkNull;
		case JSON_false:
		case JSON_true: return lkBoolean;
		case JSON_string: return lkTextHandle;
		case JSON_number: return lkReal;
		case JSON_object: return lkObject;
		case JSON_array: return lkCollection;
		case JSON_date: return lkDate;
		default: return lkUndefined;
	}
}

VError VJSONWriterQz::StringifyValue(const LanguageValue& inCell, VString& outText)
{
	outText.Clear();
	// Text output has no date type of its own, so dates are always requested as strings; the
	// context settles only the zone and the time unit.
	uint32_t options = kJSONDatesAsStrings;
	if (ContextWritesLocalDates(fContext))
		options |= kJSONLocalDates;
	if (ContextWritesMillisecondTimes(fContext))
		options |= kJSONTimesInMilliseconds;
	const uBYTE kind = inCell.fKind;
	// An object or collection cell without a reference is written as the undefined text and does
	// not reach the conversion.
	if ((kind == lkObject || kind == lkCollection) && !GetCellReference(inCell)) {
		outText = VJSONValue::sUndefinedString;
		return VE_OK;
	}
	// The flag covers all the listed array kinds except pictures, not just arrays of text.
	// Pictures, BLOBs and picture arrays are refused below, although LanguageValueToJSON itself
	// can convert pictures.
	const bool textArray = IsJSONArrayKind(kind) && kind != lkPictureArray;
	if (!textArray) {
		if (kind == lkPicture || kind == lkLegacyPicture || kind == lkBlob || kind == lkPictureArray)
			return VE_INDEX_OUT_OF_RANGE;
		VJSONValue value;
		if (LanguageValueToJSON(inCell, value, options) != kLvOK)
			return VE_INDEX_OUT_OF_RANGE;
		return VJSONWriter::StringifyValue(value, outText);
	}
	const int32_t count = GetArrayCount(inCell);
	if (count == 0) {
		outText = VString("[]");
		return VE_OK;
	}
	// The text is built by hand to put each element on its own line after a tab, with commas
	// ending the lines between. It reaches outText only when complete, so a failing element leaves
	// outText empty.
	std::u16string text = u"[";
	for (int32_t i = 1; i <= count; ++i) {
		LanguageValue element;
		bool owned = false;
		if (GetLanguageArrayElement(inCell, i, -1, element, &owned, true) != kLvOK)
			return VE_VALUE_CANNOT_BE_STRINGIFIED;
		VJSONValue value;
		int32_t err = LanguageValueToJSON(element, value, options);
		if (owned)
			ClearLanguageValue(element);
		VString part;
		// Stricter than ArrayToJSON: an element that cannot be converted ends the whole call
		// instead of leaving a gap.
		if (err != kLvOK || VJSONWriter::StringifyValue(value, part) != VE_OK)
			return VE_VALUE_CANNOT_BE_STRINGIFIED;
		text += i == 1 ? u"\n\t" : u",\n\t";
		text += part.View();
	}
	text += u"\n]";
	outText = VString(text);
	return VE_OK;
}
