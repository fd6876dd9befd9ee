/*
 * Presents a set of array variables to the engine as rows and columns, one ITransferArray a
 * column, both counted from 1. Values pass either as toolkit values or as raw data of a given
 * kind, and the array's result codes become engine errors on the way back. A value of the wrong
 * kind is an error for toolkit values, but a null or a refusal for raw data. The arrays are
 * borrowed, while the field references are held from construction to destruction.
 */
#include "database/access/VCollection_ArraySources.h"

#include "database/access/TransferArray.h"
#include "database/access/VDBQzTableProxy.h"
#include "values/LanguageValue.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "platform/base/VUUID.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/DBQzRawValue.h"

#include <memory>

using namespace ulmo;

namespace {

bool IsTextValue(const VValueSingle& inValue)
{
	return inValue.GetValueKind() == VK_STRING || inValue.GetValueKind() == VK_TEXT;
}

// For a date element: the text as a JSON date-time, reduced to its local or UTC day (a
// time at midnight UTC of that day, as dates are kept). False for another element kind or
// a text that is no date-time.
bool ReadDateFromText(ITransferArray& ioArray, sLONG inRow, const VValueSingle& inText, bool inLocal, VTime& outDay)
{
	// The element is read only to learn its kind. The value is an independent copy, so it must be
	// cleared here as soon as the kind is known.
	LanguageValue element;
	if (ioArray.GetElementValue(inRow, element) != kLvOK)
		return false;
	bool isDate = element.fKind == lkDate;
	ClearLanguageValue(element);
	VString text;
	inText.GetString(text);
	VTime time;
	if (!isDate || !time.FromJSONString(text) || time.IsNull())
		return false;
	sWORD year, month, day, hour, minute, second, millisecond;
	// With a local zone two hours ahead of UTC, 2024-03-05T23:30:00Z gives 6 March as the local
	// day and 5 March as the UTC day; either is then stored as midnight UTC.
	if (inLocal)
		time.GetLocalTime(year, month, day, hour, minute, second, millisecond);
	else
		time.GetUTCTime(year, month, day, hour, minute, second, millisecond);
	return outDay.FromUTCTime(year, month, day);
}

} // namespace

VCollection_ArraySources::VCollection_ArraySources(const std::vector<VArraySourceColumn>& inColumns, sLONG inWriteMode)
	: fColumns(inColumns)
	, fWriteMode(inWriteMode)
{
	for (const VArraySourceColumn& column : fColumns) {
		if (!column.fName.IsEmpty())
			continue;
		// Field 0 stands for the table itself, which has no field object in the engine.
		fReferences.push_back(column.fProxy && column.fField > 0 ? column.fProxy->RetainField(column.fField) : nullptr);
	}
}

VCollection_ArraySources::~VCollection_ArraySources()
{
	// Gives back the references the constructor took; null entries stand for columns without an
	// engine field.
	for (CDBQzField* field : fReferences)
		if (field)
			field->Release();
}

ITransferArray* VCollection_ArraySources::Array(sLONG inColumn) const
{
	// Column 1 is entry 0. A column out of range gives null, as does one without an array, so
	// callers test just the pointer.
	return inColumn >= 1 && size_t(inColumn) <= fColumns.size() ? fColumns[size_t(inColumn - 1)].fArray : nullptr;
}

CDBQzField* VCollection_ArraySources::GetColumnRef(sLONG inColumn) const
{
	// The reference is lent: callers must not release it.
	return inColumn >= 1 && size_t(inColumn) <= fReferences.size() ? fReferences[size_t(inColumn - 1)] : nullptr;
}

VError VCollection_ArraySources::MapArrayErrorToEngine(int32_t inResult, sLONG inColumn) const
{
	switch (inResult) {
		case kLvOK:
			return VE_OK;
		case kLvWrongKind: {
			VString name;
			(void)GetColumnName(inColumn, name);
			// The error names the column, by its field's name when it has none of its own; with
			// neither, the name stays empty.
			if (name.IsEmpty())
				if (CDBQzField* field = GetColumnRef(inColumn))
					name = field->GetName();
			return vThrowError(MakeLanguageError(kErrorValueDoesNotFitArray), name);
		}
		case kLvNoMemory:
			return vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
		default:
			return vThrowError(VE_UNKNOWN_ERROR);
	}
}

VError VCollection_ArraySources::SetCollectionSize(sLONG inSize, bool)
{
	// Stops at the first column without an array or whose resize fails.
	for (const VArraySourceColumn& column : fColumns)
		if (!column.fArray || column.fArray->Resize(inSize) != kLvOK)
			return vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
	return VE_OK;
}

sLONG VCollection_ArraySources::GetCollectionSize()
{
	// The first column's size stands for the whole collection; it is 0 when that column has no
	// array.
	ITransferArray* first = Array(1);
	return first ? first->GetArraySize() : 0;
}

VError VCollection_ArraySources::SetCollectionData(sLONG inRow, sLONG inColumn, const VValueSingle& inValue)
{
	ITransferArray* array = Array(inColumn);
	if (!array)
		return vThrowError(VE_INVALID_PARAMETER);
	VTime day;
	// Either bit of 0xC0 asks for texts to be read as dates: 0x40 takes the local day and wins if
	// both are set, 0x80 alone the UTC day. A text that is no date-time, or an element that is no
	// date, falls through and is stored as it came.
	if ((fWriteMode & 0xC0) && IsTextValue(inValue) && ReadDateFromText(*array, inRow, inValue, (fWriteMode & 0x40) != 0, day))
		return MapArrayErrorToEngine(array->SetElementVValue(inRow, day), inColumn);
	return MapArrayErrorToEngine(array->SetElementVValue(inRow, inValue), inColumn);
}

namespace {

// The element as a value for a raw form of inKind: 0, -2 (no such form: the cell reads as
// null) or another array result.
int32_t ReadForRaw(ITransferArray& ioArray, sLONG inRow, ValueKind inKind, std::unique_ptr<VValueSingle>& outValue)
{
	VValueSingle* value = nullptr;
	int32_t result = ioArray.GetElementVValue(inRow, &value, inKind == VK_DURATION);
	// Owned before the result is looked at, so the value is freed on the failing paths too.
	outValue.reset(value);
	if (result != kLvOK)
		return result;
	// Asking for a number from the text "12" gives false against true, so the cell has no such
	// form; a text kind asked of a text passes.
	bool textKind = inKind == VK_STRING || inKind == VK_TEXT;
	// Numbers, dates and durations are not read from texts, nor texts from anything else.
	if (!value || textKind != IsTextValue(*value) || value->GetValueKind() == VK_BLOB)
		return kLvWrongKind;
	return kLvOK;
}

bool HasRawForm(ValueKind inKind)
{
	return (inKind >= VK_BOOLEAN && inKind <= VK_STRING) || inKind == VK_TEXT;
}

} // namespace

VSize VCollection_ArraySources::GetRawDataSize(sLONG inRow, sLONG inColumn, ValueKind inKind, bool* outIsNull, VError* outError)
{
	*outIsNull = false;
	*outError = VE_OK;
	// This test also guards the table below, which is indexed by the kind's own value and so
	// depends on the order of ValueKind.
	if (!HasRawForm(inKind)) {
		*outIsNull = true;
		return 0;
	}
	// Kinds of fixed size are answered without reading the element; whether the cell is null then
	// shows only in GetRawDataBlock. The three kinds named here vary in size and need the value
	// itself.
	if (inKind != VK_FLOAT && inKind != VK_STRING && inKind != VK_TEXT) {
		static const VSize kSizes[] = { 0, 1, 1, 2, 4, 8, 8, 0, 8, 8 };
		return kSizes[inKind];
	}
	ITransferArray* array = Array(inColumn);
	std::unique_ptr<VValueSingle> value;
	// A missing array counts as out of range, so it ends as an error and not as a null cell.
	int32_t result = array ? ReadForRaw(*array, inRow, inKind, value) : kLvOutOfRange;
	if (result == kLvWrongKind) {
		*outIsNull = true;
		return 0;
	}
	if (result != kLvOK) {
		*outError = vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
		return 0;
	}
	return DBQzRawValue::GetSize(inKind, *value);
}

void* VCollection_ArraySources::GetRawDataBlock(sLONG inRow, sLONG inColumn, void* outDestination, ValueKind inKind, bool* outIsNull, VError* outError)
{
	*outError = VE_OK;
	*outIsNull = true;
	// The cell counts as null until a value is about to be written; on each earlier return the
	// destination comes back unmoved and unwritten.
	if (!HasRawForm(inKind))
		return outDestination;
	ITransferArray* array = Array(inColumn);
	std::unique_ptr<VValueSingle> value;
	int32_t result = array ? ReadForRaw(*array, inRow, inKind, value) : kLvOutOfRange;
	if (result == kLvWrongKind)
		return outDestination;
	if (result != kLvOK) {
		*outError = vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
		return outDestination;
	}
	*outIsNull = false;
	return DBQzRawValue::Write(inKind, *value, outDestination);
}

VError VCollection_ArraySources::SetRawData(sLONG inRow, sLONG inColumn, const void* inSource, ValueKind inKind, bool* outRefused)
{
	*outRefused = false;
	ITransferArray* array = Array(inColumn);
	if (!array)
		return vThrowError(VE_INVALID_PARAMETER);
	int32_t result = kLvOK;
	// A null source is how a null arrives: the element becomes its kind's empty value.
	if (!inSource) {
		result = array->ClearElement(inRow);
	} else if (inKind == VK_UUID) {
		// Arrays keep UUIDs as their text.
		std::unique_ptr<VValueSingle> uuid(DBQzRawValue::NewValue(VK_UUID, inSource));
		VString text;
		uuid->GetString(text);
		result = array->SetElementString(inRow, text);
	} else if (HasRawForm(inKind)) {
		std::unique_ptr<VValueSingle> value(DBQzRawValue::NewValue(inKind, inSource));
		if (inKind == VK_BYTE)
			value = std::make_unique<VWord>(sWORD(value->GetByte())); // arrays take no bytes
		result = array->SetElementVValue(inRow, *value);
	} else {
		*outRefused = true;
		return VE_OK;
	}
	// A wrong kind is reported through outRefused with VE_OK, so the caller can tell a refused
	// value from a failure.
	if (result != kLvOK && result != kLvWrongKind)
		return vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
	*outRefused = result == kLvWrongKind;
	return VE_OK;
}

VError VCollection_ArraySources::GetCollectionData(sLONG inRow, sLONG inColumn, VValueSingle** outValue, bool* outOwned)
{
	*outValue = nullptr;
	*outOwned = true;
	ITransferArray* array = Array(inColumn);
	if (!array)
		return vThrowError(VE_INVALID_PARAMETER);
	CDBQzField* field = GetColumnRef(inColumn);
	// For a duration field, a long element of 3600 is read as one hour instead of the number 3600.
	bool longsAsTimes = field && field->GetKind() == VK_DURATION;
	return MapArrayErrorToEngine(array->GetElementVValue(inRow, outValue, longsAsTimes), inColumn);
}

VError VCollection_ArraySources::AddOneElement(sLONG inColumn, const VValueSingle& inValue)
{
	ITransferArray* array = Array(inColumn);
	if (!array)
		return vThrowError(VE_INVALID_PARAMETER);
	// With 3 elements the new row is 4. Only this column grows; the others keep their size.
	sLONG row = array->GetArraySize() + 1;
	int32_t result = array->InsertElements(row, 1);
	if (result == kLvOK) {
		result = array->SetElementVValue(row, inValue);
		// A refused value leaves no empty row behind in this column alone.
		if (result != kLvOK)
			(void)array->DeleteElements(row, 1);
	}
	// The result is still that of the insertion or the store, not of the deletion that undoes it.
	return MapArrayErrorToEngine(result, inColumn);
}

VError VCollection_ArraySources::GetColumnName(sLONG inColumn, VString& outName) const
{
	outName.Clear();
	// Returns the error without raising it, which lets MapArrayErrorToEngine ignore it and go by
	// the empty name.
	if (inColumn < 1 || size_t(inColumn) > fColumns.size())
		return VE_INVALID_PARAMETER;
	outName = fColumns[size_t(inColumn - 1)].fName;
	return VE_OK;
}
