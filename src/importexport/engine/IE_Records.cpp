#include "importexport/engine/IE_Records.h"

#include "database/access/StructureAccess.h"
#include "database/access/StructureDescriptions.h"
#include "database/application/VQzDatabase.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "language/context/VDBLanguageContext.h"
#include "language/objects/VQzVariables.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

using namespace ulmo;

namespace {

// Variable items name process variables.
constexpr uint8_t kProcessScope = 1;

// The process variable's value as the item's kind; false when there is none.
bool ReadVariable(VDBLanguageContext* inContext, const IE_Field& inItem, VValueSingle& outValue)
{
	uBYTE name[256];
	MakeVariableName(inItem.GetItem().GetName(), name);
	StLanguageValue cell;
	return inContext->CopyVariableValue(kProcessScope, name, 0, *cell) == 0 && CopyLanguageValueIntoVValue(*cell, outValue) == 0;
}

void AssignVariable(VDBLanguageContext* inContext, const IE_Field& inItem, const VValueSingle& inValue)
{
	uBYTE name[256];
	MakeVariableName(inItem.GetItem().GetName(), name);
	StLanguageValue cell;
	if (SetLanguageValueFromVValue(inValue, *cell) == 0)
		(void)inContext->AssignVariableFor(kProcessScope, name, 0, *cell);
}

} // namespace

sWORD IE_DatabaseStructure::CountTables() const
{
	return fDatabase ? CountTablesOfDatabase(fDatabase) : 0;
}

sWORD IE_DatabaseStructure::CountFields(sWORD inTable) const
{
	VDBQzTableProxy* table = fDatabase ? GetTableProxyOfDatabase(fDatabase, inTable) : nullptr;
	CDBQzTable* engine = table ? table->GetEngineTable() : nullptr;
	return engine ? engine->CountFieldSlots() : 0;
}

bool IE_DatabaseStructure::GetField(sWORD inTable, sWORD inField, sWORD* outKind, sWORD* outLength, VString* outName) const
{
	VDBQzTableProxy* table = fDatabase ? GetTableProxyOfDatabase(fDatabase, inTable) : nullptr;
	CDBQzTable* engine = table ? table->GetEngineTable() : nullptr;
	VRefPtr<CDBQzField> field(engine ? engine->RetainField(inField) : nullptr, false);
	if (!field)
		return false;
	*outKind = IEKindOfEngineKind(field->GetKind());
	*outLength = sWORD(std::min<sLONG>(field->GetLimitingLength(), 32767));
	if (outName)
		*outName = field->GetName();
	return true;
}

VString IE_DatabaseStructure::GetTableName(sWORD inTable) const
{
	VDBQzTableProxy* table = fDatabase ? GetTableProxyOfDatabase(fDatabase, inTable) : nullptr;
	CDBQzTable* engine = table ? table->GetEngineTable() : nullptr;
	return engine ? engine->GetName() : VString();
}

bool IE_DatabaseStructure::CanCreateTables() const
{
	CDBQzDatabase* base = fDatabase ? fDatabase->GetEngineDatabase() : nullptr;
	return base && !base->IsReadOnly() && !fDatabase->IsCompiled() && !fDatabase->IsComponent();
}

sWORD IE_DatabaseStructure::CreateTable(const VValueBag& inDescription, VString& outMessage) const
{
	outMessage.Clear();
	CDBQzDatabase* base = CanCreateTables() ? fDatabase->GetEngineDatabase() : nullptr;
	if (!base)
		return 0;
	// The next slot after every table, deleted ones included.
	sLONG number = sLONG(base->CountTables()) + 1;
	VValueBag definition;
	VRefPtr<VValueBag> table(inDescription.Clone(), false);
	table->SetLong("id", number);
	definition.AddElement("table", table.Get());
	VError err = CDBQzDatabase::PreProcessDefinition(definition, outMessage);
	if (err == VE_OK) {
		VRefPtr<CDBQzContext> context(base->NewContext(), false);
		err = base->CreateElements(context.Get(), definition, outMessage);
	}
	CheckForStructureUpdate(fDatabase);
	if (err != VE_OK || !GetTableProxyOfDatabase(fDatabase, sWORD(number))) {
		if (outMessage.IsEmpty())
			outMessage = VString("error ") + VString(std::to_string(err).c_str());
		return 0;
	}
	return sWORD(number);
}

IE_TableRecords::IE_TableRecords(VDBLanguageContext* inContext, VDBQzTableProxy* inTable)
	: fContext(inContext)
	, fTable(inTable)
{
	VDBBaseContext* contexts = inContext ? inContext->GetBaseContext() : nullptr;
	fEngineContext = contexts ? contexts->GetEngineContext() : nullptr;
	fEngineTable = inTable ? inTable->GetEngineTable() : nullptr;
}

IE_TableRecords::~IE_TableRecords()
{
	if (fWalking) {
		fEngineContext->EndWalkCursor(this);
		fEngineContext->EndReadPass();
	}
}

void IE_TableRecords::SetSelection(CDBQzSelection* inSelection)
{
	fSelection = VRefPtr<CDBQzSelection>(inSelection);
}

sLONG IE_TableRecords::CountRecords()
{
	if (!fSelection) {
		VError err = VE_OK;
		if (fAllRecords) {
			ErrorOr<VRefPtr<CDBQzSelection>> all = fEngineTable->SelectAllRecords(fEngineContext);
			err = all.GetError();
			fSelection = all.ValueOr(nullptr);
		} else {
			VDBBaseContext* contexts = fContext->GetBaseContext();
			VDBTableContext* table = contexts ? contexts->GetTableContext(fTable, true) : nullptr;
			CDBQzSelection* current = table ? table->GetCurrentSelection() : nullptr;
			if (!current) {
				fSelection = VRefPtr<CDBQzSelection>(fEngineTable->NewSelection(), false);
			} else {
				ErrorOr<VRefPtr<CDBQzSelection>> copy = current->Clone();
				err = copy.GetError();
				fSelection = copy.ValueOr(nullptr);
			}
		}
		if (!fSelection) {
			vThrowError(err);
			fFailed = true;
			return 0;
		}
	}
	return fSelection->GetCount();
}

sLONG IE_TableRecords::LoadRows(IE_FieldList& ioItems, sLONG inFirst, sLONG inCount)
{
	if (!fSelection || inFirst >= fSelection->GetCount())
		return kIEPastEnd;
	if (!fWalking) {
		fEngineContext->BeginReadPass();
		fWalking = true;
	}
	const std::vector<sLONG>& numbers = fSelection->GetRecordNumbers();
	sLONG last = std::min<sLONG>(inFirst + inCount, sLONG(numbers.size()));
	for (sLONG i = inFirst; i < last; ++i) {
		ErrorOr<VRefPtr<CDBQzRecord>> loaded = fEngineContext->LoadWalkedRecord(this, fEngineTable, numbers[size_t(i)], false);
		VRefPtr<CDBQzRecord> record = loaded.ValueOr(nullptr);
		if (!record) {
			vThrowError(loaded.GetError());
			fFailed = true;
			return kIEPastEnd;
		}
		size_t row = size_t(i - inFirst);
		for (auto& item : ioItems) {
			const IE_Item& mapping = item->GetItem();
			if (mapping.IsVariable()) {
				std::unique_ptr<VValueSingle> value(NewValueOfIEKind(item->GetKind()));
				if (ReadVariable(fContext, *item, *value))
					item->SetValue(row, *value);
				continue;
			}
			if (!mapping.IsField() || mapping.GetTable() != fEngineTable->GetNumber())
				continue;
			ErrorOr<VValueSingle*> value = record->GetFieldValue(mapping.GetField());
			if (value && value.GetValue())
				item->SetValue(row, *value.GetValue());
		}
	}
	return kIEOK;
}

bool IE_TableRecords::WriteRows(IE_FieldList& ioItems, sLONG inCount)
{
	VError err = VE_OK;
	for (sLONG r = 0; r < inCount && err == VE_OK; ++r) {
		ErrorOr<VRefPtr<CDBQzRecord>> made = fEngineTable->NewRecord(fEngineContext);
		err = made.GetError();
		VRefPtr<CDBQzRecord> record = made.ValueOr(nullptr);
		if (!record)
			break;
		for (auto& item : ioItems) {
			const IE_Item& mapping = item->GetItem();
			const VValueSingle* value = item->GetValue(size_t(r));
			if (mapping.IsVariable() && value)
				AssignVariable(fContext, *item, *value);
			if (!mapping.IsField() || mapping.GetTable() != fEngineTable->GetNumber() || !value)
				continue;
			ErrorOr<VValueSingle*> field = record->GetFieldValue(mapping.GetField());
			if (!field || !field.GetValue())
				continue;
			if (value->IsNull())
				field.GetValue()->SetNull(true);
			else
				field.GetValue()->FromValue(*value);
			record->TouchField(mapping.GetField());
		}
		err = record->Save();
		if (err == VE_OK)
			fImported.push_back(record->GetRecordNumber());
	}
	if (err != VE_OK) {
		vThrowError(err);
		fFailed = true;
		return false;
	}
	return true;
}

bool IE_TableRecords::ShouldStop()
{
	return fFailed;
}

bool IE_TableRecords::DeleteAllRecords()
{
	VError err = VE_OK;
	if (fEngineContext->GetTransactionLevel() == 0) {
		err = fEngineTable->DeleteAllRecords(fEngineContext);
	} else {
		// Inside the process's transaction: record by record, undone with it.
		ErrorOr<VRefPtr<CDBQzSelection>> all = fEngineTable->SelectAllRecords(fEngineContext);
		err = all.GetError();
		VRefPtr<CDBQzSelection> selection = all.ValueOr(nullptr);
		for (size_t i = 0; selection && err == VE_OK && i < selection->GetRecordNumbers().size(); ++i)
			err = fEngineTable->DeleteRecordByNumber(fEngineContext, selection->GetRecordNumbers()[i]);
	}
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	return true;
}

void IE_TableRecords::BringIndexesUpToDate()
{
	CDBQzDatabase* base = fEngineTable ? fEngineTable->GetDatabase() : nullptr;
	std::vector<std::string> indexes;
	if (base && !fImported.empty() && base->ListTableIndexes(fEngineTable->GetNumber(), indexes) == VE_OK && !indexes.empty())
		(void)base->RefreshTable(fEngineTable->GetNumber(), false);
}

void IE_TableRecords::SelectImportedRecords()
{
	VDBBaseContext* contexts = fContext ? fContext->GetBaseContext() : nullptr;
	auto* table = contexts ? dynamic_cast<VDBTableContext_dbqz_Table*>(contexts->GetTableContext(fTable, true)) : nullptr;
	VRefPtr<CDBQzSelection> selection(fEngineTable->NewSelection(), false);
	if (!table || !selection)
		return;
	for (sLONG number : fImported)
		(void)selection->AddRecord(number, false);
	table->SetCurrentSelection(selection.Get());
	(void)table->FirstRecord(0);
}
