#include "database/access/VDBTableContext_dbqz.h"

#include "database/access/ArrayTransfers.h"
#include "database/access/EngineQueryBuilding.h"
#include "database/access/PictureFieldValues.h"

#include "database/access/StructureAccess.h"
#include "database/access/VCollection_ArraySources.h"
#include "database/access/VDBBaseContext_dbqz.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueJSON.h"
#include "values/VQzPointerJSON.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/paint/VPictureValue.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"

#include <algorithm>
#include <memory>

using namespace ulmo;

namespace {

// An array's element into a field's stored value; a picture into a picture field as its data.
bool StoreElement(const LanguageValue& inElement, sWORD inField, VValueSingle& ioStored, VDBQzTableProxy* inTable)
{
	if (inElement.fKind == lkPicture && IsPictureField(inTable, inField))
		return StorePictureFieldCell(inElement, ioStored) == VE_OK;
	return CopyLanguageValueIntoVValue(inElement, ioStored) == 0;
}

// A field's stored value into an array's element; a picture field's data as its picture.
bool LoadElement(ITransferArray& ioArray, int32_t inIndex, const VValueSingle& inStored, bool inPicture)
{
	if (!inPicture)
		return ioArray.SetElementVValue(inIndex, inStored) == 0;
	StLanguageValue cell;
	ReadPictureFieldCell(inStored, *cell);
	const auto* picture = static_cast<const VPicture*>(GetCellPointer(*cell));
	return ioArray.SetElementVValue(inIndex, VPictureValue(picture ? *picture : VPicture())) == 0;
}

} // namespace

bool VDBTableContext_dbqz_Table::ArraysToSelection(VDBLanguageContext* inContext, std::vector<VArrayTransferElement>& ioArrays, sLONG, sLONG)
{
	fPreparedRecord = nullptr;
	std::vector<VArrayTransferElement*> columns;
	for (auto& element : ioArrays) {
		if (element.fTable == GetTableProxy() && element.fField != 0 && element.fArray)
			columns.push_back(&element);
	}
	if (columns.empty() || !fEngineTable)
		return true;
	CDBQzBaseContext* engine = GetEngineContext();
	VError err = engine->StartTransaction();
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	VRefPtr<CDBQzSet> locked(fEngineTable->NewSet(), false);
	std::vector<sLONG> selected = fSelection ? fSelection->GetRecordNumbers() : std::vector<sLONG>();
	std::vector<sLONG> result;
	int32_t count = columns.front()->fArray->GetArraySize();
	for (int32_t i = 0; i < count && err == VE_OK; ++i) {
		VRefPtr<CDBQzRecord> record;
		ErrorOr<VRefPtr<CDBQzRecord>> made = size_t(i) < selected.size() ? fEngineTable->LoadRecord(engine, selected[size_t(i)], true) : fEngineTable->NewRecord(engine);
		if (made)
			record = made.ReleaseValue();
		else
			err = made.GetError();
		if (err == VE_DBQZ_RECORD_NOT_FOUND) {
			err = VE_OK; // deleted meanwhile: left out
			continue;
		}
		if (err != VE_OK)
			break;
		if (record->IsReadOnly()) {
			locked->Add(record->GetRecordNumber());
			result.push_back(record->GetRecordNumber());
			continue;
		}
		for (VArrayTransferElement* column : columns) {
			StLanguageValue element;
			ErrorOr<VValueSingle*> value = record->GetFieldValue(column->fField);
			err = value.GetError();
			if (!value || column->fArray->GetElementValue(i + 1, *element) != 0 || !StoreElement(*element, sWORD(column->fField), *value.GetValue(), GetTableProxy())) {
				if (err == VE_OK)
					err = VE_DBQZ_INVALID_ARGUMENT;
				break;
			}
			record->TouchField(column->fField);
		}
		if (err == VE_OK)
			err = record->Save();
		if (err == VE_OK)
			result.push_back(record->GetRecordNumber());
	}
	if (err == VE_OK)
		err = engine->ValidateTransaction();
	else
		(void)engine->CancelTransaction();
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	VRefPtr<CDBQzSelection> selection(fEngineTable->NewSelection(), false);
	selection->SetRecordNumbers(std::move(result));
	EndWalk();
	ReplaceSelection(selection.Get());
	SetCurrentRecordAt(0, nullptr);
	StoreLockedSet(inContext, locked.Get());
	return true;
}

bool VDBTableContext_dbqz_Table::SelectionRangeToArrays(std::vector<VArrayTransferElement>& ioArrays, sLONG inFirst, sLONG inLast)
{
	if (!fSelection || !fEngineTable)
		return true;
	std::vector<VArrayTransferElement*> columns;
	std::vector<sLONG> fields;
	std::vector<bool> pictures;
	for (auto& element : ioArrays) {
		if (element.fTable != GetTableProxy() || !element.fArray)
			return false;
		columns.push_back(&element);
		fields.push_back(element.fField);
		pictures.push_back(IsPictureField(GetTableProxy(), sWORD(element.fField)));
	}
	sLONG count = fSelection->GetCount();
	if (inFirst < 0 || inFirst >= count)
		return true; // an empty range
	if (inLast < 0 || inLast >= count - 1)
		inLast = count - 1;
	// The arrays take the whole range at once, then lose what deleted records left unused.
	std::vector<int32_t> bases;
	int32_t row = 0;
	VError err = VE_OK;
	for (VArrayTransferElement* column : columns) {
		bases.push_back(column->fArray->GetArraySize());
		if (column->fArray->Resize(bases.back() + (inLast - inFirst + 1)) != 0)
			err = VE_DBQZ_MEMORY_FULL;
	}
	if (err == VE_OK) {
		err = fSelection->ReadColumns(GetEngineContext(), fields, inFirst, inLast, [&](const std::vector<VValueSingle*>& inValues) {
			++row;
			for (size_t i = 0; i < columns.size(); ++i) {
				if (!LoadElement(*columns[i]->fArray, bases[i] + row, *inValues[i], pictures[i]))
					return VE_DBQZ_INVALID_ARGUMENT;
			}
			return VE_OK;
		});
	}
	for (size_t i = 0; i < columns.size(); ++i)
		(void)columns[i]->fArray->Resize(bases[i] + row);
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	return true;
}

bool VDBTableContext_dbqz_Table::SelectionToArray(sWORD inField, VDataSource* inArray)
{
	if (!fSelection || !fEngineTable)
		return true;
	if (!inArray)
		return false;
	std::unique_ptr<ITransferArray> array = GetDatabaseLanguage().OpenArray(inArray);
	if (!array)
		return false;
	const std::vector<VArraySourceColumn> columns{ VArraySourceColumn{ array.get(), GetTableProxy(), inField, VString() } };
	VCollection_ArraySources collection(columns);
	VError err = fSelection->FillCollection(GetEngineContext(), collection, 1, fSelection->GetCount());
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	return true;
}

bool VDBTableContext_dbqz_Table::SelectionToArrays(VDBLanguageContext* inContext, sWORD inField, VDataSource* inArray, VDataSource* inSecondArray, sLONG inOption)
{
	if (inOption != 0) {
		// The array keeps its kind: texts of JSON date-times fill a date array with their
		// days, local ones when the context keeps dates local.
		if (!fSelection || !fEngineTable)
			return true;
		if (!inArray)
			return false;
		IDatabaseLanguage& language = GetDatabaseLanguage();
		sLONG mode = inContext && language.GetDateConversionMode(inContext) == kDateStorageLocal ? kArrayWriteModeLocalDates : kArrayWriteModeUTCDates;
		std::unique_ptr<ITransferArray> array = language.OpenArray(inArray);
		if (!array)
			return false;
		const std::vector<VArraySourceColumn> columns{ VArraySourceColumn{ array.get(), GetTableProxy(), inField, VString() } };
		VCollection_ArraySources collection(columns, mode);
		VError err = fSelection->FillCollection(GetEngineContext(), collection, 1, fSelection->GetCount());
		if (err != VE_OK) {
			vThrowError(err);
			return false;
		}
		if (!inSecondArray)
			return true;
	}
	VSelectionToArraySettings settings;
	if (inOption == 0 && settings.AddPair(inArray, GetTableProxy(), inField) != 0)
		return false;
	if (inSecondArray && settings.AddPair(inSecondArray, GetTableProxy(), 0) != 0)
		return false;
	return settings.Execute(inContext, 0, -1);
}

namespace {

// The template's copy for the current record of the table: a pointer to one of its fields
// gives the field's value, an object is filled the same way, anything else is copied.
bool FillJSONFromTemplate(VDBTableContext& inTable, VDBLanguageContext* inContext, const VJSONValue& inTemplate, VJSONValue& outValue, uint32_t inOptions)
{
	const VJSONObject* object = inTemplate.GetObject();
	if (!object) {
		outValue = inTemplate;
		return true;
	}
	if (const VQzPointer* pointer = GetPointerFromJSONObject(object)) {
		VDBRecord* record = inTable.GetCurrentRecord();
		if (!pointer->IsField() || pointer->GetTable() != inTable.GetTableNumber() || !record)
			return false;
		StLanguageValue value;
		if (record->GetFieldValue(pointer->GetField(), 0, value.Get()) != VE_OK)
			return false;
		// An object field read as its JSON text goes back to the object.
		VString text;
		if (GetFieldTypeAndLength(inTable.GetTableProxy(), pointer->GetField(), nullptr, true) == lkObject && IsTextKind(value->fKind) && LanguageValueToString(value.Get(), text)) {
			if (text.IsEmpty()) {
				outValue.SetNull();
				return true;
			}
			return VJSONImporter::ParseString(text, outValue, JSON_IMPORT_SKIP_BOM) == VE_OK;
		}
		return LanguageValueToJSON(value.Get(), outValue, inOptions) == kLvOK;
	}
	VRefPtr<VJSONObject> copy(new VJSONObject(), false);
	for (VIndex i = 0; i < object->GetCount(); ++i) {
		sLONG status = -1;
		VString name;
		VJSONValue property = object->GetPropertyByIndex(i, status, &name);
		VJSONValue filled;
		if (status != 0 || !FillJSONFromTemplate(inTable, inContext, property, filled, inOptions) || !copy->SetProperty(name, std::move(filled)))
			return false;
	}
	outValue = VJSONValue(copy.Get());
	return true;
}

} // namespace

bool VDBTableContext_dbqz_Table::SelectionToJSON(VDBLanguageContext* inContext, const VJSONObject* inTemplate, VString& outText)
{
	outText.Clear();
	if (!inTemplate)
		return false;
	VRefPtr<VJSONArray> records(new VJSONArray(), false);
	const sLONG count = CountRecordsInSelection();
	const uLONG stamp = GetSelectionStamp();
	const uint32_t options = inContext ? GetJSONConversionOptions(GetDatabaseLanguage().GetDataSourceModeFlags(inContext)) : 0;
	bool ok = true;
	for (sLONG i = 0; i < count && ok; ++i) {
		if (!GoToSelectedRecord(i, 0x04)) {
			ok = false;
			break;
		}
		VJSONValue element;
		ok = FillJSONFromTemplate(*this, inContext, VJSONValue(const_cast<VJSONObject*>(inTemplate)), element, options);
		// A template that changed the selection leaves the records it had not reached.
		if (ok && GetSelectionStamp() != stamp)
			break;
		ok = ok && records->Push(std::move(element));
	}
	UnloadCurrentRecord(true);
	if (!ok)
		return false;
	sLONG mode = inContext ? GetDatabaseLanguage().GetDateConversionMode(inContext) : 0;
	VJSONWriterQz writer(inContext, mode == 1 ? (JSON_WRITER_STANDARD | JSON_WRITER_LOCAL_DATES) : JSON_WRITER_STANDARD);
	return writer.StringifyValue(VJSONValue(records.Get()), outText) == VE_OK;
}

namespace {

using OwnedValues = std::vector<std::unique_ptr<VValueSingle>>;

// Sorts the values and keeps the first of each run of equal ones, with the run's length.
void MakeDistinct(OwnedValues& ioValues, std::vector<sLONG>& outCounts)
{
	std::stable_sort(ioValues.begin(), ioValues.end(), [](const auto& a, const auto& b) { return a->CompareTo(*b, false) == CR_SMALLER; });
	OwnedValues distinct;
	outCounts.clear();
	for (auto& value : ioValues) {
		if (!distinct.empty() && distinct.back()->CompareTo(*value, false) == CR_EQUAL) {
			++outCounts.back();
			continue;
		}
		distinct.push_back(std::move(value));
		outCounts.push_back(1);
	}
	ioValues = std::move(distinct);
}

// The values written into the array source as an array of the kind (converted element by
// element); false when an element or the array cannot be written.
bool WriteValuesToArray(VDataSource* inArray, uBYTE inArrayKind, const OwnedValues& inValues)
{
	StLanguageValue array;
	if (MakeLanguageArrayValue(array.Get(), inArrayKind, 0, sLONG(inValues.size())) != kLvOK)
		return false;
	for (size_t i = 0; i < inValues.size(); ++i) {
		StLanguageValue element;
		if (SetLanguageValueFromVValue(*inValues[i], element.Get()) != kLvOK || SetLanguageArrayElement(array.Get(), sLONG(i + 1), -1, element.Get(), kSetElementConvert) != kLvOK)
			return false;
	}
	return GetDatabaseLanguage().WriteDataSource(inArray, array.Get()) == 0;
}

bool WriteCountsToArray(VDataSource* inArray, const std::vector<sLONG>& inCounts)
{
	StLanguageValue array;
	if (MakeLanguageArrayValue(array.Get(), lkLongArray, 0, sLONG(inCounts.size())) != kLvOK)
		return false;
	for (size_t i = 0; i < inCounts.size(); ++i)
		SetNumericArrayElementFromLong(array.Get(), sLONG(i + 1), inCounts[i]);
	return GetDatabaseLanguage().WriteDataSource(inArray, array.Get()) == 0;
}

// The array kind of a field's values: texts for alpha, text and picture-like kinds.
uBYTE ArrayKindOfFieldValues(VDBQzTableProxy* inTable, sWORD inField)
{
	uBYTE kind = GetFieldTypeAndLength(inTable, inField, nullptr, true);
	uBYTE arrayKind = lkUnicodeTextArray;
	if (IsTextKind(kind) || kind == lkFixedPascalText || kind == lkLegacyPicture || !GetArrayKindForValueKind(kind, 0, &arrayKind))
		return lkUnicodeTextArray;
	return arrayKind;
}

// Each JSON value the path reaches from the value ("[]" goes through every element).
void CollectAtPath(const VJSONValue& inValue, const std::vector<VString>& inPath, size_t inStep, std::vector<VJSONValue>& ioFound)
{
	if (inStep == inPath.size()) {
		if (VJSONArray* elements = inValue.GetArray()) {
			for (VSize i = 0; i < elements->GetCount(); ++i)
				ioFound.push_back(elements->GetNth(i));
		} else if (!inValue.IsUndefined() && !inValue.IsNull()) {
			ioFound.push_back(inValue);
		}
		return;
	}
	if (inPath[inStep].EqualToStringRaw(VString("[]"))) {
		if (VJSONArray* elements = inValue.GetArray()) {
			for (VSize i = 0; i < elements->GetCount(); ++i)
				CollectAtPath(elements->GetNth(i), inPath, inStep + 1, ioFound);
		}
		return;
	}
	if (VJSONObject* object = inValue.GetObject())
		CollectAtPath(object->GetProperty(inPath[inStep]), inPath, inStep + 1, ioFound);
}

} // namespace

bool VDBTableContext_dbqz_Table::GetDistinctValues(VDBLanguageContext*, sWORD inField, VDataSource* inArray, VDataSource* inCounts)
{
	if (!inArray)
		return false;
	OwnedValues values;
	const sLONG count = CountRecordsInSelection();
	for (sLONG i = 0; i < count; ++i) {
		CDBQzRecord* record = GoToSelectedRecord(i, 0x04) ? GetCurrentEngineRecord() : nullptr;
		VValueSingle* value = record ? record->GetFieldValue(inField).ValueOr(nullptr) : nullptr;
		if (!record) {
			UnloadCurrentRecord(true);
			return false;
		}
		if (value && !value->IsNull())
			values.emplace_back(value->CloneSingle());
	}
	UnloadCurrentRecord(true);
	std::vector<sLONG> counts;
	MakeDistinct(values, counts);
	return WriteValuesToArray(inArray, ArrayKindOfFieldValues(GetTableProxy(), inField), values) && (!inCounts || WriteCountsToArray(inCounts, counts));
}

bool VDBTableContext_dbqz_Table::GetDistinctValues(VDBLanguageContext*, sWORD inField, const std::vector<VString>& inPath, VDataSource* inArray)
{
	if (!inArray)
		return false;
	StLanguageValue current;
	uBYTE arrayKind = GetDatabaseLanguage().ReadDataSource(inArray, current.Get()) == 0 && IsArrayKind(current->fKind) ? current->fKind : uBYTE(lkUnicodeTextArray);
	OwnedValues values;
	const sLONG count = CountRecordsInSelection();
	for (sLONG i = 0; i < count; ++i) {
		CDBQzRecord* record = GoToSelectedRecord(i, 0x04) ? GetCurrentEngineRecord() : nullptr;
		if (!record) {
			UnloadCurrentRecord(true);
			return false;
		}
		VValueSingle* stored = record->GetFieldValue(inField).ValueOr(nullptr);
		if (!stored || stored->IsNull())
			continue;
		VString text;
		stored->GetString(text);
		VJSONValue object;
		if (text.IsEmpty() || VJSONImporter::ParseString(text, object, JSON_IMPORT_SKIP_BOM) != VE_OK)
			continue;
		std::vector<VJSONValue> found;
		CollectAtPath(object, inPath, 0, found);
		for (const VJSONValue& leaf : found) {
			if (leaf.IsNumber())
				values.emplace_back(new VReal(leaf.GetNumber()));
			else if (leaf.IsBool())
				values.emplace_back(new VBoolean(leaf.GetBool()));
			else if (leaf.IsString())
				values.emplace_back(new VString(leaf.GetString()));
		}
	}
	UnloadCurrentRecord(true);
	std::vector<sLONG> counts;
	MakeDistinct(values, counts);
	return WriteValuesToArray(inArray, arrayKind, values);
}

bool VDBTableContext_dbqz_Table::FillTextArrayFromField(VDBLanguageContext*, sWORD inField, VDataSource* inArray)
{
	if (!inArray)
		return false;
	OwnedValues values;
	const sLONG count = CountRecordsInSelection();
	for (sLONG i = 0; i < count; ++i) {
		CDBQzRecord* record = GoToSelectedRecord(i, 0x04) ? GetCurrentEngineRecord() : nullptr;
		if (!record) {
			UnloadCurrentRecord(true);
			return false;
		}
		VString text;
		if (VValueSingle* value = record->GetFieldValue(inField).ValueOr(nullptr); value && !value->IsNull())
			value->GetString(text);
		values.emplace_back(new VString(text));
	}
	UnloadCurrentRecord(true);
	return WriteValuesToArray(inArray, lkUnicodeTextArray, values);
}
