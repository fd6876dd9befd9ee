/*
 * Runs element-level operations on an array held in one language cell. The operations reach the
 * cell through Loaded() and leave the array work to the language array functions. Typed setters
 * first pack their argument into a temporary LanguageValue, then send the status of the store
 * through Modified on its way back to the caller. Readers return their status directly and leave
 * Modified out. Failures come back as kLv codes, kLvWrongKind standing for a cell or element of an
 * unsuitable kind.
 */
#include "forms/datasources/VDataSource_array.h"

#include "language/values/LanguageArray.h"
#include "language/values/LanguageConversions.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VTime.h"

using namespace ulmo;

bool VDataSource_array::IsArray()
{
	return IsArrayValue(*Loaded());
}

// A cell that is not an array answers false too, because CheckIndex reports kLvWrongKind for it.
bool VDataSource_array::IsValidIndex(int32_t inIndex)
{
	return CheckIndex(inIndex) == kLvOK;
}

int32_t VDataSource_array::CheckIndex(int32_t inIndex)
{
	LanguageValue* cell = Loaded();
	if (!IsArrayValue(*cell))
		return kLvWrongKind;
	// The upper bound is inclusive because element 0 exists beside elements 1 to count. With a
	// count of 3, indexes 0, 1, 2 and 3 pass while -1 and 4 are out of range.
	return (inIndex < 0 || inIndex > GetArrayCount(*cell)) ? kLvOutOfRange : kLvOK;
}

int32_t VDataSource_array::GetArraySize()
{
	return GetLanguageArraySize(*Loaded());
}

int32_t VDataSource_array::GetElementString(int32_t inIndex, VString& outText)
{
	return GetTextArrayElement(*Loaded(), inIndex, outText);
}

int32_t VDataSource_array::GetElementLong(int32_t inIndex, int32_t* outValue)
{
	*outValue = 0;
	StLanguageValue element;
	// The -1 stands where GetElementVValue passes its column: no second index is given. outValue
	// was zeroed beforehand, so a failed element read leaves 0 there.
	int32_t err = GetLanguageArrayElement(*Loaded(), inIndex, -1, *element, nullptr, false);
	if (err != kLvOK)
		return err;
	return LanguageValueToLong(*element, outValue, true) ? kLvOK : kLvWrongKind;
}

int32_t VDataSource_array::GetElementBoolean(int32_t inIndex, uBYTE* outValue)
{
	*outValue = 0;
	LanguageValue* cell = Loaded();
	// Only a Boolean array is accepted; unlike GetElementLong, nothing is converted. The index has
	// to be checked here because GetBooleanArrayElement returns the element itself and has no
	// status to report a bad index with.
	if (cell->fKind != lkBooleanArray)
		return kLvWrongKind;
	if (CheckIndex(inIndex) != kLvOK)
		return kLvOutOfRange;
	*outValue = GetBooleanArrayElement(*cell, inIndex) ? 1 : 0;
	return kLvOK;
}

int32_t VDataSource_array::GetElementValue(int32_t inIndex, LanguageValue& outValue)
{
	return GetLanguageArrayElement(*Loaded(), inIndex, -1, outValue, nullptr, false);
}

int32_t VDataSource_array::GetElementObject(int32_t inIndex, VJSONObject*& outObject)
{
	outObject = nullptr;
	LanguageValue* cell = Loaded();
	if (cell->fKind != lkObjectArray)
		return kLvWrongKind;
	// A plain LanguageValue is used here, not the StLanguageValue of the other readers, because
	// the reference inside it must outlive this method. outObject is already null, so the error
	// returns hand over nothing.
	LanguageValue element;
	bool owned = false;
	if (int32_t err = GetLanguageArrayElement(*cell, inIndex, -1, element, &owned, false); err != kLvOK)
		return err;
	// The element came retained: the caller takes that reference.
	outObject = static_cast<VJSONObject*>(GetCellReference(element));
	return kLvOK;
}

int32_t VDataSource_array::SetElementObject(int32_t inIndex, VJSONObject* inObject)
{
	LanguageValue value;
	value.fKind = lkObject;
	SetCellReference(value, inObject);
	// With flags 0 the store asks neither for conversion nor for a move, unlike the other element
	// setters.
	return Modified(SetLanguageArrayElement(*Loaded(), inIndex, -1, value, 0));
}

int32_t VDataSource_array::SetElementValue(int32_t inIndex, const LanguageValue& inValue)
{
	// The caller's cell is const, so a local copy is passed. kSetElementMove is left out because
	// the contents still belong to the caller.
	LanguageValue value = inValue;
	return Modified(SetLanguageArrayElement(*Loaded(), inIndex, -1, value, kSetElementConvert));
}

int32_t VDataSource_array::SetElementString(int32_t inIndex, const VString& inText)
{
	return Modified(SetTextArrayElement(*Loaded(), inIndex, inText));
}

int32_t VDataSource_array::SetElementLong(int32_t inIndex, int32_t inValue)
{
	LanguageValue value;
	value.fKind = lkLongInteger;
	CellSet<int32_t>(&value, kValueOffset, inValue);
	return Modified(SetLanguageArrayElement(*Loaded(), inIndex, -1, value, kSetElementConvert));
}

int32_t VDataSource_array::SetElementReal(int32_t inIndex, double inValue)
{
	LanguageValue value;
	value.fKind = lkReal;
	CellSet<double>(&value, kValueOffset, inValue);
	return Modified(SetLanguageArrayElement(*Loaded(), inIndex, -1, value, kSetElementConvert));
}

int32_t VDataSource_array::SetElementBoolean(int32_t inIndex, bool inValue)
{
	LanguageValue value;
	value.fKind = lkBoolean;
	value.fPayload[0] = inValue ? 1 : 0;
	return Modified(SetLanguageArrayElement(*Loaded(), inIndex, -1, value, kSetElementConvert));
}

int32_t VDataSource_array::SetElementVValue(int32_t inIndex, const VValueSingle& inValue)
{
	LanguageValue value;
	int32_t err = SetLanguageValueFromVValue(inValue, value);
	if (err != kLvOK)
		return err;
	// The value was built here and nobody else owns it, so kSetElementMove gives its contents to
	// the array. That is why no clearing follows.
	return Modified(SetLanguageArrayElement(*Loaded(), inIndex, -1, value, kSetElementMove | kSetElementConvert));
}

int32_t VDataSource_array::AppendString(const VString& inText)
{
	return Modified(AppendStringToTextArray(*Loaded(), inText));
}

int32_t VDataSource_array::AppendNumber(int32_t inValue)
{
	LanguageValue value;
	value.fKind = lkLongInteger;
	CellSet<int32_t>(&value, kValueOffset, inValue);
	return Modified(AppendLanguageValueToArray(*Loaded(), value));
}

int32_t VDataSource_array::AppendReal(double inValue)
{
	LanguageValue value;
	value.fKind = lkReal;
	CellSet<double>(&value, kValueOffset, inValue);
	return Modified(AppendLanguageValueToArray(*Loaded(), value));
}

int32_t VDataSource_array::AppendBoolean(bool inValue)
{
	LanguageValue value;
	value.fKind = lkBoolean;
	value.fPayload[0] = inValue ? 1 : 0;
	return Modified(AppendLanguageValueToArray(*Loaded(), value));
}

int32_t VDataSource_array::InsertElements(int32_t inPosition, int32_t inCount)
{
	return Modified(InsertLanguageArrayElements(*Loaded(), inPosition, inCount));
}

int32_t VDataSource_array::DeleteElements(int32_t inPosition, int32_t inCount)
{
	return Modified(DeleteLanguageArrayElements(*Loaded(), inPosition, inCount));
}

int32_t VDataSource_array::Resize(int32_t inSize)
{
	LanguageValue* cell = Loaded();
	if (!IsArrayValue(*cell))
		return kLvWrongKind;
	// The kind test has to come first, since the count is only meaningful for an array.
	if (inSize == GetArrayCount(*cell))
		return kLvOK; // nothing changes: no write-back
	return Modified(ResizeLanguageArrayValue(*cell, lkUndefined, 0, inSize, false));
}

int32_t VDataSource_array::EnsureArrayKind(uBYTE inArrayKind, int32_t inWidth)
{
	LanguageValue* cell = Loaded();
	// Only the kind is compared. An array already of this kind keeps its elements and its width,
	// whatever inWidth says.
	if (cell->fKind == inArrayKind)
		return kLvOK;
	LanguageValue made;
	// The new array is made before the old one is cleared, so a failure here leaves the cell as it
	// was. It starts with 0 elements: the old contents are dropped, not converted.
	int32_t err = MakeLanguageArrayValue(made, inArrayKind, inWidth, 0);
	if (err != kLvOK)
		return err;
	ClearLanguageValue(*cell);
	CopyLanguageValue(made, *cell);
	return Modified(kLvOK);
}

int32_t VDataSource_array::FindString(const VString& inText, int32_t inStart)
{
	return FindTextInArray(*Loaded(), inText, inStart, nullptr);
}

int32_t VDataSource_array::GetCurrentElement()
{
	return GetArrayCurrentElement(*Loaded());
}

void VDataSource_array::SetCurrentElement(int32_t inIndex)
{
	LanguageValue* cell = Loaded();
	// Selecting the element that is already current does not mark the source modified, and a cell
	// that is not an array is ignored without an error.
	if (IsArrayValue(*cell) && GetArrayCurrentElement(*cell) != inIndex) {
		SetArrayCurrentElement(*cell, inIndex);
		MarkModified();
	}
}

int32_t VDataSource_array::GetElementVValue(int32_t inIndex, VValueSingle** outValue, bool inLongsAsTimes, int32_t inColumn)
{
	*outValue = nullptr;
	StLanguageValue element;
	int32_t err = GetLanguageArrayElement(*Loaded(), inIndex, inColumn, *element, nullptr, false);
	if (err != kLvOK)
		return err;
	// Longs are taken as seconds and multiplied by 1000, so 90 gives a duration of 90000. Widening
	// to 64 bits comes first: 3,000,000 seconds gives 3,000,000,000, which would not fit in 32
	// bits. The caller receives a newly allocated object.
	if (inLongsAsTimes && element->fKind == lkLongInteger) {
		*outValue = new VDuration(sLONG8(CellGet<int32_t>(&*element, kValueOffset)) * 1000);
		return kLvOK;
	}
	return MakeVValueFromLanguageValue(*element, outValue);
}

int32_t VDataSource_array::ClearElement(int32_t inIndex)
{
	int32_t err = CheckIndex(inIndex);
	if (err != kLvOK)
		return err;
	LanguageValue* cell = Loaded();
	// Elements of a two-dimensional array are arrays themselves, so there is no single empty value
	// to store in one.
	if (cell->fKind == lkTwoDimArray)
		return kLvWrongKind;
	StLanguageValue empty;
	// The empty value takes the element kind that belongs to the array kind, so clearing an
	// element leaves the array's own kind alone.
	err = InitLanguageValue(GetElementKindForArrayKind(cell->fKind), 0, *empty);
	if (err != kLvOK)
		return err;
	return Modified(SetLanguageArrayElement(*cell, inIndex, -1, *empty, kSetElementMove | kSetElementConvert));
}
