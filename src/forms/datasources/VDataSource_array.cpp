#include "forms/datasources/VDataSource_array.h"

#include "language/values/LanguageArray.h"
#include "language/values/LanguageConversions.h"

#include "platform/base/VTime.h"

using namespace ulmo;

VDataSource_array::VDataSource_array(VDataSource* inSource)
	: fSource(RetainRefCountable(inSource))
{
	fCell.fKind = lkUndefined;
}

VDataSource_array::~VDataSource_array()
{
	// The last write hands the array over: nothing reads it here afterwards.
	if (fModified && fSource)
		(void)fSource->SetValue(fCell, VDataSource::kSetMove);
	if (fSource)
		fSource->Release();
	ClearLanguageValue(fCell);
}

int32_t VDataSource_array::Flush()
{
	if (!fModified || !fSource)
		return kLvOK;
	fModified = false;
	LanguageValue copy;
	copy.fKind = lkUndefined;
	if (!AssignLanguageValue(fCell, copy)) {
		ClearLanguageValue(copy);
		return kLvNoMemory;
	}
	return fSource->SetValue(copy, VDataSource::kSetMove);
}

LanguageValue* VDataSource_array::Load()
{
	if (!fLoaded) {
		fLoaded = true;
		if (!fSource || fSource->GetValue(fCell) != kLvOK) {
			ClearLanguageValue(fCell);
			fCell.fKind = lkUndefined;
		}
	}
	return &fCell;
}

int32_t VDataSource_array::Changed(int32_t inResult)
{
	if (inResult == kLvOK)
		fModified = true;
	return inResult;
}

int32_t VDataSource_array::CheckIndex(int32_t inIndex)
{
	LanguageValue* cell = Load();
	if (!IsArrayValue(*cell))
		return kLvWrongKind;
	return (inIndex < 0 || inIndex > GetArrayCount(*cell)) ? kLvOutOfRange : kLvOK;
}

int32_t VDataSource_array::GetArraySize()
{
	return GetLanguageArraySize(*Load());
}

int32_t VDataSource_array::GetElementString(int32_t inIndex, VString& outText)
{
	return GetTextArrayElement(*Load(), inIndex, outText);
}

int32_t VDataSource_array::GetElementLong(int32_t inIndex, int32_t* outValue)
{
	*outValue = 0;
	StLanguageValue element;
	int32_t err = GetLanguageArrayElement(*Load(), inIndex, -1, *element, nullptr, false);
	if (err != kLvOK)
		return err;
	return LanguageValueToLong(*element, outValue, true) ? kLvOK : kLvWrongKind;
}

int32_t VDataSource_array::GetElementBoolean(int32_t inIndex, uBYTE* outValue)
{
	*outValue = 0;
	LanguageValue* cell = Load();
	if (cell->fKind != lkBooleanArray)
		return kLvWrongKind;
	if (CheckIndex(inIndex) != kLvOK)
		return kLvOutOfRange;
	*outValue = GetBooleanArrayElement(*cell, inIndex) ? 1 : 0;
	return kLvOK;
}

int32_t VDataSource_array::GetElementValue(int32_t inIndex, LanguageValue& outValue)
{
	return GetLanguageArrayElement(*Load(), inIndex, -1, outValue, nullptr, false);
}

int32_t VDataSource_array::SetElementString(int32_t inIndex, const VString& inText)
{
	return Changed(SetTextArrayElement(*Load(), inIndex, inText));
}

int32_t VDataSource_array::SetElementLong(int32_t inIndex, int32_t inValue)
{
	LanguageValue value;
	value.fKind = lkLongInteger;
	CellSet<int32_t>(&value, kValueOffset, inValue);
	return Changed(SetLanguageArrayElement(*Load(), inIndex, -1, value, kSetElementConvert));
}

int32_t VDataSource_array::SetElementReal(int32_t inIndex, double inValue)
{
	LanguageValue value;
	value.fKind = lkReal;
	CellSet<double>(&value, kValueOffset, inValue);
	return Changed(SetLanguageArrayElement(*Load(), inIndex, -1, value, kSetElementConvert));
}

int32_t VDataSource_array::SetElementBoolean(int32_t inIndex, bool inValue)
{
	LanguageValue value;
	value.fKind = lkBoolean;
	value.fPayload[0] = inValue ? 1 : 0;
	return Changed(SetLanguageArrayElement(*Load(), inIndex, -1, value, kSetElementConvert));
}

int32_t VDataSource_array::SetElementVValue(int32_t inIndex, const VValueSingle& inValue)
{
	LanguageValue value;
	int32_t err = SetLanguageValueFromVValue(inValue, value);
	if (err != kLvOK)
		return err;
	return Changed(SetLanguageArrayElement(*Load(), inIndex, -1, value, kSetElementMove | kSetElementConvert));
}

int32_t VDataSource_array::AppendString(const VString& inText)
{
	return Changed(AppendStringToTextArray(*Load(), inText));
}

int32_t VDataSource_array::AppendNumber(int32_t inValue)
{
	LanguageValue value;
	value.fKind = lkLongInteger;
	CellSet<int32_t>(&value, kValueOffset, inValue);
	return Changed(AppendLanguageValueToArray(*Load(), value));
}

int32_t VDataSource_array::AppendReal(double inValue)
{
	LanguageValue value;
	value.fKind = lkReal;
	CellSet<double>(&value, kValueOffset, inValue);
	return Changed(AppendLanguageValueToArray(*Load(), value));
}

int32_t VDataSource_array::AppendBoolean(bool inValue)
{
	LanguageValue value;
	value.fKind = lkBoolean;
	value.fPayload[0] = inValue ? 1 : 0;
	return Changed(AppendLanguageValueToArray(*Load(), value));
}

int32_t VDataSource_array::InsertElements(int32_t inPosition, int32_t inCount)
{
	return Changed(InsertLanguageArrayElements(*Load(), inPosition, inCount));
}

int32_t VDataSource_array::DeleteElements(int32_t inPosition, int32_t inCount)
{
	return Changed(DeleteLanguageArrayElements(*Load(), inPosition, inCount));
}

int32_t VDataSource_array::Resize(int32_t inSize)
{
	LanguageValue* cell = Load();
	if (!IsArrayValue(*cell))
		return kLvWrongKind;
	if (inSize == GetArrayCount(*cell))
		return kLvOK; // nothing changes: no write-back
	return Changed(ResizeLanguageArrayValue(*cell, lkUndefined, 0, inSize, false));
}

int32_t VDataSource_array::EnsureArrayKind(uBYTE inArrayKind, int32_t inWidth)
{
	LanguageValue* cell = Load();
	if (cell->fKind == inArrayKind)
		return kLvOK;
	LanguageValue made;
	int32_t err = MakeLanguageArrayValue(made, inArrayKind, inWidth, 0);
	if (err != kLvOK)
		return err;
	ClearLanguageValue(*cell);
	CopyLanguageValue(made, *cell);
	return Changed(kLvOK);
}

int32_t VDataSource_array::FindString(const VString& inText, int32_t inStart)
{
	return FindTextInArray(*Load(), inText, inStart, nullptr);
}

int32_t VDataSource_array::GetCurrentElement()
{
	return GetArrayCurrentElement(*Load());
}

void VDataSource_array::SetCurrentElement(int32_t inIndex)
{
	LanguageValue* cell = Load();
	if (IsArrayValue(*cell) && GetArrayCurrentElement(*cell) != inIndex) {
		SetArrayCurrentElement(*cell, inIndex);
		fModified = true;
	}
}

int32_t VDataSource_array::GetElementVValue(int32_t inIndex, VValueSingle** outValue, bool inLongsAsTimes, int32_t inColumn)
{
	*outValue = nullptr;
	StLanguageValue element;
	int32_t err = GetLanguageArrayElement(*Load(), inIndex, inColumn, *element, nullptr, false);
	if (err != kLvOK)
		return err;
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
	LanguageValue* cell = Load();
	if (cell->fKind == lkTwoDimArray)
		return kLvWrongKind;
	StLanguageValue empty;
	err = InitLanguageValue(GetElementKindForArrayKind(cell->fKind), 0, *empty);
	if (err != kLvOK)
		return err;
	return Changed(SetLanguageArrayElement(*cell, inIndex, -1, *empty, kSetElementMove | kSetElementConvert));
}
