#include "language/datasources/VDataSource_array.h"

#include "values/ArrayFindHandlers.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/ValueHelpers.h"
#include "values/VQzPointer.h"

#include "platform/paint/VPicture.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace ulmo;

namespace {

// A real cut toward zero, kept inside 64 bits (NaN gives 0) so that the integer outputs take
// their low bits from a defined value.
int64_t CutReal(double inValue)
{
	if (std::isnan(inValue))
		return 0;
	const double cut = std::trunc(inValue);
	if (cut >= 9.2233720368547758e18)
		return std::numeric_limits<int64_t>::max();
	if (cut <= -9.2233720368547758e18)
		return std::numeric_limits<int64_t>::min();
	return int64_t(cut);
}

template <class T>
T ReadElement(const uBYTE* inElement)
{
	T value;
	std::memcpy(&value, inElement, sizeof(T));
	return value;
}

template <class T>
void WriteElement(uBYTE* outElement, T inValue)
{
	std::memcpy(outElement, &inValue, sizeof(T));
}

int32_t IndexCheck(const LanguageValue& inCell, int32_t inIndex)
{
	if (!IsArrayValue(inCell))
		return kLvWrongKind;
	return (inIndex < 0 || inIndex > GetArrayCount(inCell)) ? kLvOutOfRange : kLvOK;
}

// The storage of element N of an array of one of the kinds; null with the answer (-2 or -7)
// otherwise.
const uBYTE* ElementOfKinds(const LanguageValue& inCell, int32_t inIndex, std::initializer_list<uBYTE> inKinds, int32_t& outError)
{
	if (std::find(inKinds.begin(), inKinds.end(), inCell.fKind) == inKinds.end()) {
		outError = kLvWrongKind;
		return nullptr;
	}
	outError = IndexCheck(inCell, inIndex);
	return outError == kLvOK ? GetArrayElementAddress(inCell, inIndex) : nullptr;
}

} // namespace

bool VDataSource_array::IsArray()
{
	return IsArrayValue(Read());
}

bool VDataSource_array::IsValidIndex(int32_t inIndex)
{
	return CheckIndex(inIndex) == kLvOK;
}

int32_t VDataSource_array::CheckIndex(int32_t inIndex)
{
	return IndexCheck(Read(), inIndex);
}

int32_t VDataSource_array::GetArraySize()
{
	return GetLanguageArraySize(Read());
}

int32_t VDataSource_array::GetRowLongs(int32_t inRow, std::vector<int32_t>& outElements, bool* outNumeric)
{
	outElements.clear();
	*outNumeric = false;
	const LanguageValue& cell = Read();
	if (cell.fKind != lkTwoDimArray || !GetArrayHandle(cell))
		return kLvWrongKind;
	if (inRow < 0 || inRow > GetArrayCount(cell))
		return kLvOutOfRange;
	LanguageValue row;
	LoadRow(GetArrayElementAddress(cell, inRow), row);
	*outNumeric = row.fKind == lkIntegerArray || row.fKind == lkLongArray;
	const int32_t count = GetArrayHandle(row) ? GetArrayCount(row) : 0;
	for (int32_t i = 0; i <= count; ++i)
		outElements.push_back(*outNumeric ? GetNumericArrayElementAsLong(row, i) : 0);
	return kLvOK;
}

int32_t VDataSource_array::GetElementString(int32_t inIndex, VString& outText)
{
	return GetTextArrayElement(Read(), inIndex, outText);
}

int32_t VDataSource_array::GetElementLong(int32_t inIndex, int32_t* outValue)
{
	int64_t value = 0;
	*outValue = 0;
	int32_t err = GetElementLong8(inIndex, &value);
	if (err == kLvOK && Read().fKind == lkInt64Array)
		return kLvWrongKind; // 64-bit integers are no long reading
	*outValue = int32_t(uint32_t(uint64_t(value) & 0xFFFFFFFF));
	return err;
}

int32_t VDataSource_array::GetElementBoolean(int32_t inIndex, uBYTE* outValue)
{
	*outValue = 0;
	const LanguageValue& cell = Read();
	if (cell.fKind != lkBooleanArray)
		return kLvWrongKind;
	if (IndexCheck(cell, inIndex) != kLvOK)
		return kLvOutOfRange;
	*outValue = GetBooleanArrayElement(cell, inIndex) ? 1 : 0;
	return kLvOK;
}

int32_t VDataSource_array::GetElementValue(int32_t inIndex, LanguageValue& outValue)
{
	return GetLanguageArrayElement(Read(), inIndex, -1, outValue, nullptr, false);
}

int32_t VDataSource_array::GetElementObject(int32_t inIndex, VJSONObject*& outObject)
{
	outObject = nullptr;
	const LanguageValue& cell = Read();
	if (cell.fKind != lkObjectArray)
		return kLvWrongKind;
	LanguageValue element;
	bool owned = false;
	if (int32_t err = GetLanguageArrayElement(cell, inIndex, -1, element, &owned, false); err != kLvOK)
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
	return Modified(SetLanguageArrayElement(*Loaded(), inIndex, -1, value, 0));
}

int32_t VDataSource_array::GetElementPointer(int32_t inIndex, VQzPointer** ioSlot)
{
	const LanguageValue& cell = Read();
	if (cell.fKind != lkPointerArray && cell.fKind != lkPointerRecordArray) {
		ReleaseRefCountable(ioSlot);
		return kLvWrongKind;
	}
	return GetPointerArrayElement(cell, inIndex, ioSlot);
}

int32_t VDataSource_array::SetElementPointer(int32_t inIndex, VQzPointer* inPointer)
{
	LanguageValue* cell = Loaded();
	if (cell->fKind != lkPointerArray && cell->fKind != lkPointerRecordArray)
		return kLvWrongKind;
	if (int32_t err = CheckIndex(inIndex); err != kLvOK)
		return err;
	LanguageValue value;
	value.fKind = lkPointer;
	value.fMode = 0;
	SetCellReference(value, inPointer);
	// The older record form takes the pointer converted to its record.
	return Modified(SetLanguageArrayElement(*cell, inIndex, -1, value, kSetElementConvert));
}

int32_t VDataSource_array::SetElementPicture(int32_t inIndex, const VPicture& inPicture)
{
	LanguageValue* cell = Loaded();
	if (cell->fKind != lkPictureArray)
		return kLvWrongKind;
	if (int32_t err = CheckIndex(inIndex); err != kLvOK)
		return err;
	return Modified(SetPictureArrayElement(*cell, inIndex, inPicture) ? kLvOK : kLvNoMemory);
}

int32_t VDataSource_array::SetElementValue(int32_t inIndex, const LanguageValue& inValue)
{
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
	int32_t err = kLvOK;
	uBYTE* element = TypedElement(inIndex, { lkRealArray, lkIntegerArray, lkLongArray }, err);
	if (!element)
		return err;
	switch (Cache().fKind) {
		case lkRealArray: WriteElement<double>(element, inValue); break;
		case lkIntegerArray: WriteElement<int16_t>(element, int16_t(uint16_t(uint64_t(CutReal(inValue)) & 0xFFFF))); break;
		default: WriteElement<int32_t>(element, int32_t(uint32_t(uint64_t(CutReal(inValue)) & 0xFFFFFFFF))); break;
	}
	return Modified(kLvOK);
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
	if (inSize == GetArrayCount(*cell))
		return kLvOK; // nothing changes: no write-back
	return Modified(ResizeLanguageArrayValue(*cell, lkUndefined, 0, inSize, false));
}

int32_t VDataSource_array::Resize(int32_t inSize, uBYTE inKind, int32_t inWidth, bool inRebuild)
{
	if (inSize < 0)
		return kDsBadArgument;
	LanguageValue* cell = Loaded();
	uBYTE arrayKind = lkUndefined;
	int32_t width = inWidth;
	if (cell->fKind != lkUndefined) {
		const uBYTE elementKind = IsArrayKind(inKind) ? GetElementKindForArrayKind(inKind) : inKind;
		const bool compatible = IsArrayValue(*cell) && (inKind == lkUndefined || ArrayAcceptsValueKind(cell->fKind, elementKind));
		if (compatible && !inRebuild)
			return Modified(ResizeLanguageArrayValue(*cell, lkUndefined, 0, inSize, false));
		if (compatible) {
			arrayKind = cell->fKind;
			(void)GetValueKindAndMaxLength(*cell, &width);
		} else if (!CanChangeKind()) {
			return kLvWrongKind;
		}
		(void)Flush();
	}
	if (arrayKind == lkUndefined) {
		if (IsArrayKind(inKind))
			arrayKind = inKind;
		else if (inKind == lkUndefined || !GetArrayKindForValueKind(inKind, inWidth, &arrayKind))
			return kLvWrongKind;
	}
	// An accessor of its own value still holds it after the flush.
	LanguageValue& cache = Cache();
	if (cache.fKind != lkUndefined)
		ClearLanguageValue(cache);
	int32_t err = MakeLanguageArrayValue(cache, arrayKind, width, inSize);
	if (err != kLvOK)
		return err;
	return Modified(kLvOK);
}

int32_t VDataSource_array::EnsureArrayKind(uBYTE inArrayKind, int32_t inWidth)
{
	LanguageValue* cell = Loaded();
	if (cell->fKind == inArrayKind)
		return kLvOK;
	LanguageValue made;
	int32_t err = MakeLanguageArrayValue(made, inArrayKind, inWidth, 0);
	if (err != kLvOK)
		return err;
	ClearLanguageValue(*cell);
	CopyLanguageValue(made, *cell);
	return Modified(kLvOK);
}

int32_t VDataSource_array::FindString(const VString& inText, int32_t inStart)
{
	return FindTextInArray(Read(), inText, inStart, nullptr);
}

int32_t VDataSource_array::GetCurrentElement()
{
	return GetArrayCurrentElement(Read());
}

void VDataSource_array::SetCurrentElement(int32_t inIndex)
{
	LanguageValue* cell = Loaded();
	if (IsArrayValue(*cell) && GetArrayCurrentElement(*cell) != inIndex) {
		SetArrayCurrentElement(*cell, inIndex);
		MarkModified();
	}
}

int32_t VDataSource_array::GetElementVValue(int32_t inIndex, VValueSingle** outValue, bool inLongsAsTimes, int32_t inColumn)
{
	*outValue = nullptr;
	StLanguageValue element;
	int32_t err = GetLanguageArrayElement(Read(), inIndex, inColumn, *element, nullptr, false);
	if (err != kLvOK)
		return err;
	if (inLongsAsTimes && element->fKind == lkLongInteger) {
		*outValue = new VDuration(sLONG8(CellGet<int32_t>(&*element, kValueOffset)) * 1000);
		return kLvOK;
	}
	return MakeVValueFromLanguageValue(*element, outValue);
}

int32_t VDataSource_array::GetElementText(int32_t inIndex, VString& outText, bool inLongsAsTimes, int32_t inColumn)
{
	outText.Clear();
	VValueSingle* value = nullptr;
	const int32_t err = GetElementVValue(inIndex, &value, inLongsAsTimes, inColumn);
	if (value)
		value->GetString(outText);
	delete value;
	return err;
}

int32_t VDataSource_array::ClearElement(int32_t inIndex)
{
	int32_t err = CheckIndex(inIndex);
	if (err != kLvOK)
		return err;
	LanguageValue* cell = Loaded();
	if (cell->fKind == lkTwoDimArray)
		return kLvWrongKind;
	StLanguageValue empty;
	err = InitLanguageValue(GetElementKindForArrayKind(cell->fKind), 0, *empty);
	if (err != kLvOK)
		return err;
	return Modified(SetLanguageArrayElement(*cell, inIndex, -1, *empty, kSetElementMove | kSetElementConvert));
}


uBYTE* VDataSource_array::TypedElement(int32_t inIndex, std::initializer_list<uBYTE> inKinds, int32_t& outError)
{
	// The cache's own storage, which the caller changes.
	return const_cast<uBYTE*>(ElementOfKinds(*Loaded(), inIndex, inKinds, outError));
}

int32_t VDataSource_array::GetElementWord(int32_t inIndex, int16_t* outValue)
{
	*outValue = 0;
	int32_t err = kLvOK;
	const LanguageValue& cell = Read();
	const uBYTE* element = ElementOfKinds(cell, inIndex, { lkRealArray, lkIntegerArray, lkLongArray }, err);
	if (!element)
		return err;
	switch (cell.fKind) {
		case lkRealArray: *outValue = int16_t(uint16_t(uint64_t(CutReal(ReadElement<double>(element))) & 0xFFFF)); break;
		case lkIntegerArray: *outValue = ReadElement<int16_t>(element); break;
		default: *outValue = int16_t(uint16_t(uint32_t(ReadElement<int32_t>(element)) & 0xFFFF)); break;
	}
	return kLvOK;
}

int32_t VDataSource_array::GetElementLong8(int32_t inIndex, int64_t* outValue)
{
	*outValue = 0;
	int32_t err = kLvOK;
	const LanguageValue& cell = Read();
	const uBYTE* element = ElementOfKinds(cell, inIndex, { lkRealArray, lkIntegerArray, lkLongArray, lkInt64Array }, err);
	if (!element)
		return err;
	switch (cell.fKind) {
		case lkRealArray: *outValue = CutReal(ReadElement<double>(element)); break;
		case lkIntegerArray: *outValue = ReadElement<int16_t>(element); break;
		case lkLongArray: *outValue = ReadElement<int32_t>(element); break;
		default: *outValue = ReadElement<int64_t>(element); break;
	}
	return kLvOK;
}

int32_t VDataSource_array::GetElementReal(int32_t inIndex, double* outValue)
{
	*outValue = 0;
	int32_t err = kLvOK;
	const LanguageValue& cell = Read();
	const uBYTE* element = ElementOfKinds(cell, inIndex, { lkRealArray, lkIntegerArray, lkLongArray }, err);
	if (!element)
		return err;
	switch (cell.fKind) {
		case lkRealArray: *outValue = ReadElement<double>(element); break;
		case lkIntegerArray: *outValue = ReadElement<int16_t>(element); break;
		default: *outValue = ReadElement<int32_t>(element); break;
	}
	return kLvOK;
}

int32_t VDataSource_array::GetElementDate(int32_t inIndex, int16_t* outDay, int16_t* outMonth, int16_t* outYear)
{
	*outDay = *outMonth = *outYear = 0;
	int32_t err = kLvOK;
	const uBYTE* element = ElementOfKinds(Read(), inIndex, { lkDateArray }, err);
	if (!element)
		return err;
	*outDay = ReadElement<int16_t>(element);
	*outMonth = ReadElement<int16_t>(element + 2);
	*outYear = ReadElement<int16_t>(element + 4);
	return kLvOK;
}

int32_t VDataSource_array::GetElementTime(int32_t inIndex, int32_t* outSeconds)
{
	*outSeconds = 0;
	int32_t err = kLvOK;
	const uBYTE* element = ElementOfKinds(Read(), inIndex, { lkLongArray, lkTimeArray }, err);
	if (!element)
		return err;
	*outSeconds = ReadElement<int32_t>(element);
	return kLvOK;
}

int32_t VDataSource_array::SetElementWord(int32_t inIndex, int16_t inValue)
{
	int32_t err = kLvOK;
	uBYTE* element = TypedElement(inIndex, { lkRealArray, lkIntegerArray, lkLongArray }, err);
	if (!element)
		return err;
	switch (Cache().fKind) {
		case lkRealArray: WriteElement<double>(element, inValue); break;
		case lkIntegerArray: WriteElement<int16_t>(element, inValue); break;
		default: WriteElement<int32_t>(element, inValue); break;
	}
	return Modified(kLvOK);
}

int32_t VDataSource_array::SetElementLong8(int32_t inIndex, int64_t inValue)
{
	int32_t err = kLvOK;
	uBYTE* element = TypedElement(inIndex, { lkRealArray, lkIntegerArray, lkLongArray, lkInt64Array }, err);
	if (!element)
		return err;
	switch (Cache().fKind) {
		case lkRealArray: WriteElement<double>(element, double(inValue)); break;
		case lkIntegerArray: WriteElement<int16_t>(element, int16_t(uint16_t(uint64_t(inValue) & 0xFFFF))); break;
		case lkLongArray: WriteElement<int32_t>(element, int32_t(uint32_t(uint64_t(inValue) & 0xFFFFFFFF))); break;
		default: WriteElement<int64_t>(element, inValue); break;
	}
	return Modified(kLvOK);
}

int32_t VDataSource_array::SetElementDate(int32_t inIndex, int16_t inDay, int16_t inMonth, int16_t inYear)
{
	int32_t err = kLvOK;
	uBYTE* element = TypedElement(inIndex, { lkDateArray }, err);
	if (!element)
		return err;
	WriteElement<int16_t>(element, inDay);
	WriteElement<int16_t>(element + 2, inMonth);
	WriteElement<int16_t>(element + 4, inYear);
	return Modified(kLvOK);
}

int32_t VDataSource_array::SetElementTime(int32_t inIndex, int32_t inSeconds)
{
	int32_t err = kLvOK;
	uBYTE* element = TypedElement(inIndex, { lkLongArray, lkTimeArray }, err);
	if (!element)
		return err;
	WriteElement<int32_t>(element, inSeconds);
	return Modified(kLvOK);
}

int32_t VDataSource_array::GetElementPascalString(int32_t inIndex, uBYTE* outPascal, int32_t inSize)
{
	if (!outPascal || inSize < 1)
		return kDsBadArgument;
	outPascal[0] = 0;
	int32_t err = kLvOK;
	const LanguageValue& cell = Read();
	if (!ElementOfKinds(cell, inIndex, { lkTextArray, lkFixedTextArray, lkUnicodeTextArray }, err))
		return err;
	return GetTextArrayElementPascal(cell, inIndex, outPascal, inSize);
}

int32_t VDataSource_array::SetElementPascalString(int32_t inIndex, const uBYTE* inPascal)
{
	if (!inPascal)
		return kDsBadArgument;
	int32_t err = kLvOK;
	uBYTE* element = TypedElement(inIndex, { lkTextArray, lkFixedTextArray, lkUnicodeTextArray }, err);
	if (!element)
		return err;
	if (Cache().fKind == lkTextArray && inPascal[0] == 0) {
		DisposeMemHandle(CellGet<MemHandle>(element, 2));
		CellSet<MemHandle>(element, 2, nullptr);
		return ContentsChanged(Modified(kLvOK));
	}
	return ContentsChanged(Modified(SetTextArrayElementFromPascal(Cache(), inIndex, inPascal)));
}

int32_t VDataSource_array::SetElementUnicode(int32_t inIndex, const UniChar* inChars, int32_t inCount)
{
	if (inCount < 0 || (inCount > 0 && !inChars))
		return kDsBadArgument;
	int32_t err = kLvOK;
	if (!TypedElement(inIndex, { lkTextArray, lkFixedTextArray, lkUnicodeTextArray }, err))
		return err;
	VString text(inChars, inCount);
	if (text.GetLength() != inCount)
		return kDsNoMemory;
	return ContentsChanged(Modified(SetTextArrayElement(Cache(), inIndex, text)));
}

int32_t VDataSource_array::SetAllBooleans(bool inValue)
{
	LanguageValue* cell = Loaded();
	if (cell->fKind != lkBooleanArray)
		return kLvWrongKind;
	const int32_t count = GetArrayCount(*cell);
	for (int32_t i = 0; i <= count; ++i) {
		uBYTE* byte = GetArrayElementAddress(*cell, i);
		if (!byte)
			return kLvOutOfRange;
		const uBYTE bit = uBYTE(1u << (i % 8));
		*byte = inValue ? uBYTE(*byte | bit) : uBYTE(*byte & ~bit);
	}
	return ContentsChanged(kLvOK);
}

int32_t VDataSource_array::SetBooleansFromBits(const uBYTE* inBits, int32_t inCount)
{
	const int32_t count = std::max(inCount, 0);
	if (count > 0 && !inBits)
		return kDsBadArgument;
	int32_t err = Resize(count > 0 ? count - 1 : 0, lkBoolean, 0, true);
	if (err != kLvOK)
		return err;
	LanguageValue* cell = Loaded();
	for (int32_t i = 0; i < count; ++i) {
		uBYTE* byte = GetArrayElementAddress(*cell, i);
		const uBYTE bit = uBYTE(1u << (i % 8));
		*byte = (inBits[i / 8] >> (i % 8)) & 1 ? uBYTE(*byte | bit) : uBYTE(*byte & ~bit);
	}
	return ContentsChanged(kLvOK);
}

int32_t VDataSource_array::SetLongs(const int32_t* inValues, int32_t inCount, int32_t inStart, bool inRebuild)
{
	if (inCount < 0 || inStart < 0 || (inCount > 0 && !inValues))
		return kDsBadArgument;
	const int64_t last = int64_t(inStart) + inCount - 1;
	if (last > std::numeric_limits<int32_t>::max())
		return kDsBadArgument;
	int32_t err = Resize(int32_t(std::max<int64_t>(last, 0)), lkLongInteger, 0, inRebuild);
	if (err != kLvOK)
		return err;
	LanguageValue* cell = Loaded();
	if (cell->fKind == lkLongArray) {
		if (inCount > 0)
			std::memcpy(GetArrayElementAddress(*cell, inStart), inValues, size_t(inCount) * sizeof(int32_t));
		return Modified(kLvOK);
	}
	for (int32_t i = 0; i < inCount; ++i)
		if ((err = SetElementLong(inStart + i, inValues[i])) != kLvOK)
			return err;
	return kLvOK;
}

int32_t VDataSource_array::MakeTwoDimensional(uBYTE inRowKind, int32_t inWidth)
{
	LanguageValue* cell = Loaded();
	if (cell->fKind == lkTwoDimArray && GetArrayHandle(*cell)) {
		LanguageValue row;
		LoadRow(GetArrayElementAddress(*cell, 0), row);
		int32_t width = 0;
		const uBYTE kind = GetValueKindAndMaxLength(row, &width);
		if (kind == inRowKind && (inRowKind != lkFixedTextArray || width == inWidth))
			return Modified(kLvOK);
		if (!CanChangeKind())
			return kLvWrongKind;
		const int32_t count = GetArrayCount(*cell);
		int32_t err = count > 0 ? DeleteLanguageArrayElements(*cell, 1, count) : kLvOK;
		if (err != kLvOK)
			return err;
		LanguageValue fresh;
		if ((err = MakeLanguageArrayValue(fresh, inRowKind, inWidth, 0)) != kLvOK)
			return err;
		LoadRow(GetArrayElementAddress(*cell, 0), row);
		ClearLanguageValue(row);
		StoreRow(fresh, GetArrayElementAddress(*cell, 0));
		return Modified(kLvOK);
	}
	if (cell->fKind != lkUndefined && !CanChangeKind())
		return kLvWrongKind;
	LanguageValue made;
	int32_t err = NewTwoDimArrayValue(made, inRowKind, inWidth);
	if (err != kLvOK)
		return err;
	ClearLanguageValue(*cell);
	CopyLanguageValue(made, *cell);
	return Modified(kLvOK);
}

int32_t VDataSource_array::ResizeRows(int32_t inCount)
{
	LanguageValue* cell = Loaded();
	if (cell->fKind != lkTwoDimArray || !GetArrayHandle(*cell))
		return kLvWrongKind;
	for (int32_t i = GetArrayCount(*cell); i >= 0; --i) {
		LanguageValue row;
		LoadRow(GetArrayElementAddress(*cell, i), row);
		int32_t err = ResizeLanguageArrayValue(row, lkUndefined, 0, inCount, false);
		StoreRow(row, GetArrayElementAddress(*cell, i));
		if (err != kLvOK) {
			if (const int32_t rows = GetArrayCount(*cell); rows > 0)
				(void)DeleteLanguageArrayElements(*cell, 1, rows);
			MarkModified();
			return err;
		}
	}
	return ContentsChanged(kLvOK);
}

bool VDataSource_array::AcceptsElementKind(uBYTE inKind)
{
	const LanguageValue& cell = Read();
	return IsArrayValue(cell) && ArrayAcceptsValueKind(cell.fKind, inKind);
}

int32_t VDataSource_array::FindLong(int32_t inValue, int32_t inStart, int32_t* outFound)
{
	LanguageValue value;
	value.fKind = lkLongInteger;
	value.fMode = 0;
	CellSet<int32_t>(&value, kValueOffset, inValue);
	return FindValue(value, inStart, outFound);
}

int32_t VDataSource_array::FindValue(const LanguageValue& inValue, int32_t inStart, int32_t* outFound)
{
	*outFound = -1;
	VDataSource* source = GetDataSource();
	return FindInLanguageArray(Read(), inValue, inStart, outFound, nullptr, source ? source->GetLanguageContext() : nullptr, false, true, nullptr);
}

int32_t VDataSource_array::Sort(bool inAscending, VCollator* inCollator)
{
	LanguageValue* cell = Loaded();
	if (!IsArrayValue(*cell))
		return kLvWrongKind;
	return ContentsChanged(SortLanguageArray(*cell, inAscending, inCollator));
}

int32_t VDataSource_array::SortTogether(VDataSource_array& ioOther, bool inAscending, VCollator* inCollator)
{
	LanguageValue* cell = Loaded();
	LanguageValue* other = ioOther.Loaded();
	if (&ioOther == this || !IsArrayValue(*cell) || !IsArrayValue(*other))
		return kLvWrongKind;
	int32_t err = SortTwoLanguageArrays(*cell, *other, inAscending, inCollator);
	(void)ioOther.ContentsChanged(err);
	return ContentsChanged(err);
}

int32_t VDataSource_array::ComputeStatistic(int32_t inOperation, VCollator* inCollator, VValueSingle** outValue)
{
	*outValue = nullptr;
	const LanguageValue& cell = Read();
	if (!IsArrayValue(cell))
		return kLvWrongKind;
	return ComputeArrayAggregate(cell, inOperation, inCollator, outValue);
}

void VDataSource_array::SetBooleanElement(int32_t inIndex, bool inValue)
{
	uBYTE* byte = GetArrayElementAddress(Cache(), inIndex);
	const uBYTE bit = uBYTE(1u << (inIndex % 8));
	*byte = inValue ? uBYTE(*byte | bit) : uBYTE(*byte & ~bit);
}

int32_t VDataSource_array::AppendTyped(std::initializer_list<uBYTE> inKinds, const std::function<int32_t(int32_t)>& inSet)
{
	LanguageValue* cell = Loaded();
	if (std::find(inKinds.begin(), inKinds.end(), cell->fKind) == inKinds.end() || !GetArrayHandle(*cell))
		return kLvWrongKind;
	const int32_t index = GetArrayCount(*cell) + 1;
	int32_t err = InsertLanguageArrayElements(*cell, index, 1);
	if (err != kLvOK)
		return err;
	if ((err = inSet(index)) != kLvOK) {
		(void)DeleteLanguageArrayElements(*cell, index, 1);
		return err;
	}
	return Modified(kLvOK);
}

int32_t VDataSource_array::AppendInteger(int16_t inValue)
{
	return AppendTyped({ lkRealArray, lkIntegerArray, lkLongArray, lkBooleanArray }, [&](int32_t inIndex) {
		if (Cache().fKind != lkBooleanArray)
			return SetElementWord(inIndex, inValue);
		SetBooleanElement(inIndex, inValue != 0);
		return kLvOK;
	});
}

int32_t VDataSource_array::AppendLong8(int64_t inValue)
{
	return AppendTyped({ lkRealArray, lkIntegerArray, lkLongArray, lkBooleanArray, lkInt64Array }, [&](int32_t inIndex) {
		if (Cache().fKind != lkBooleanArray)
			return SetElementLong8(inIndex, inValue);
		SetBooleanElement(inIndex, inValue != 0);
		return kLvOK;
	});
}

int32_t VDataSource_array::AppendTime(int32_t inSeconds)
{
	return AppendTyped({ lkLongArray, lkTimeArray }, [&](int32_t inIndex) { return SetElementTime(inIndex, inSeconds); });
}

int32_t VDataSource_array::AppendDate(int16_t inDay, int16_t inMonth, int16_t inYear)
{
	return AppendTyped({ lkDateArray }, [&](int32_t inIndex) { return SetElementDate(inIndex, inDay, inMonth, inYear); });
}

int32_t VDataSource_array::AppendValue(const LanguageValue& inValue)
{
	LanguageValue* cell = Loaded();
	if (!IsArrayValue(*cell))
		return kLvWrongKind;
	return Modified(AppendLanguageValueToArray(*cell, inValue));
}

int32_t VDataSource_array::AppendPascalString(const uBYTE* inPascal)
{
	return AppendTyped({ lkTextArray, lkFixedTextArray, lkUnicodeTextArray }, [&](int32_t inIndex) { return SetElementPascalString(inIndex, inPascal); });
}

int32_t VDataSource_array::AppendVValue(const VValueSingle& inValue)
{
	LanguageValue* cell = Loaded();
	if (!IsArrayValue(*cell))
		return kLvWrongKind;
	StLanguageValue value;
	if (int32_t err = SetLanguageValueFromVValue(inValue, *value); err != kLvOK)
		return err;
	return ContentsChanged(AppendLanguageValueToArray(*cell, *value));
}

int32_t VDataSource_array::AppendPicture(const VPicture& inPicture)
{
	return AppendTyped({ lkPictureArray }, [&](int32_t inIndex) { return SetElementPicture(inIndex, inPicture); });
}

int32_t VDataSource_array::AppendPointer(VQzPointer* inPointer)
{
	return AppendTyped({ lkPointerArray, lkPointerRecordArray }, [&](int32_t inIndex) { return SetElementPointer(inIndex, inPointer); });
}

int32_t VDataSource_array::AppendObject(VJSONObject* inObject)
{
	return AppendTyped({ lkObjectArray }, [&](int32_t inIndex) { return SetElementObject(inIndex, inObject); });
}

int32_t VDataSource_array::ResetElement(int32_t inIndex)
{
	int32_t err = CheckIndex(inIndex);
	if (err != kLvOK)
		return err;
	LanguageValue* cell = Loaded();
	if ((err = InsertLanguageArrayElements(*cell, inIndex, 1)) != kLvOK)
		return err;
	return Modified(DeleteLanguageArrayElements(*cell, inIndex + 1, 1));
}

int32_t VDataSource_array::Scan(uBYTE inKind, ElementScan inScan, void* inUserData, int16_t* outResult)
{
	*outResult = 0;
	const LanguageValue& cell = Read();
	if (cell.fKind != inKind || !inScan)
		return kLvWrongKind;
	*outResult = inScan(GetArrayElementAddress(cell, 0), GetArrayCount(cell) + 1, inUserData);
	return kLvOK;
}

int32_t VDataSource_array::ScanBooleans(ElementScan inScan, void* inUserData, int16_t* outResult)
{
	return Scan(lkBooleanArray, inScan, inUserData, outResult);
}

int32_t VDataSource_array::ScanLongs(ElementScan inScan, void* inUserData, int16_t* outResult)
{
	return Scan(lkLongArray, inScan, inUserData, outResult);
}

int32_t VDataSource_array::ScanReals(ElementScan inScan, void* inUserData, int16_t* outResult)
{
	return Scan(lkRealArray, inScan, inUserData, outResult);
}
