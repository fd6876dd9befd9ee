/*
 * Links imports and exports to the database: one class describes and creates tables, the other
 * moves rows between columns and records. For an export, CountRecords builds the selection unless
 * SetSelection gave one, and LoadRecordBlock then reads from it, by a fast walk or through the
 * table's current record. For an import, ChooseUpdateKey picks the field that finds existing
 * records, and WriteBlock saves row by row. The saved numbers feed the index refresh and the final
 * selection. Failures in loading and writing set fFailed, which ShouldStop reports.
 */
#include "importexport/engine/IE_Records.h"

#include "database/access/StructureAccess.h"
#include "database/access/StructureDescriptions.h"
#include "database/application/VQzDatabase.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBRecord.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "forms/context/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "importexport/engine/IE.h"
#include "language/context/VDBLanguageContext.h"
#include "language/objects/VQzVariables.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzErrors.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

using namespace ulmo;

namespace {

// The form events of a run through a form.
constexpr int32_t kIEFormEventOnLoad = 1;
// Sent once the row's values are in the record and before it is saved.
constexpr int32_t kIEFormEventOnValidate = 3;

// Assigns in the process's scope. A value that cannot be converted leaves the variable as it was,
// and the import goes on.
void SetVariableFromColumn(VDBLanguageContext* inContext, const IE_Field& inItem, const VValueSingle& inValue)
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

// An upper bound for field numbers: GetField can still refuse one within it, so callers walk from
// 1 and skip the refusals.
sWORD IE_DatabaseStructure::CountFields(sWORD inTable) const
{
	VDBQzTableProxy* table = fDatabase ? GetTableProxyOfDatabase(fDatabase, inTable) : nullptr;
	CDBQzTable* engine = table ? table->GetEngineTable() : nullptr;
	return engine ? engine->CountFieldSlots() : 0;
}

// On success outKind and outLength are written without a test, so both must be given; outName may
// be null. On false all three are left alone. The length is capped at 32767, the largest sWORD.
bool IE_DatabaseStructure::GetField(sWORD inTable, sWORD inField, sWORD* outKind, sWORD* outLength, VString* outName) const
{
	VDBQzTableProxy* table = fDatabase ? GetTableProxyOfDatabase(fDatabase, inTable) : nullptr;
	CDBQzTable* engine = table ? table->GetEngineTable() : nullptr;
	// RetainField hands over a reference; the false makes the smart pointer take it without adding
	// another, so it is released exactly once.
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

// CreateTable asks this again itself, so a caller may use it just to enable a choice.
bool IE_DatabaseStructure::CanCreateTables() const
{
	CDBQzDatabase* base = fDatabase ? fDatabase->GetEngineDatabase() : nullptr;
	return base && !base->IsReadOnly() && !fDatabase->IsCompiled() && !fDatabase->IsComponent();
}

// Returns the new table's number, or 0 on failure with a reason in outMessage. Table numbers start
// at 1, so 0 is free for this.
sWORD IE_DatabaseStructure::CreateTable(const VValueBag& inDescription, VString& outMessage) const
{
	outMessage.Clear();
	CDBQzDatabase* base = CanCreateTables() ? fDatabase->GetEngineDatabase() : nullptr;
	if (!base)
		return 0;
	// The next slot after every table, deleted ones included.
	sLONG number = sLONG(base->CountTables()) + 1;
	VValueBag definition;
	// Cloned because the id is written into it, and the caller's description must stay unchanged.
	VRefPtr<VValueBag> table(inDescription.Clone(), false);
	table->SetLong("id", number);
	definition.AddElement("table", table.Get());
	VError err = CDBQzDatabase::PreProcessDefinition(definition, outMessage);
	if (err == VE_OK) {
		VRefPtr<CDBQzContext> context(base->NewContext(), false);
		err = base->CreateElements(context.Get(), definition, outMessage);
	}
	// Run before the lookup below, which counts a table without a proxy as a failure even when the
	// engine reported success.
	CheckForStructureUpdate(fDatabase);
	if (err != VE_OK || !GetTableProxyOfDatabase(fDatabase, sWORD(number))) {
		// A message from the engine is kept; the bare error number is used when it gave none.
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
	// Without a context or table the engine pointers stay null. ChooseUpdateKey and CheckArrayMode
	// allow a missing table, but reading and writing records need both.
	VDBBaseContext* contexts = inContext ? inContext->GetBaseContext() : nullptr;
	fEngineContext = contexts ? contexts->GetEngineContext() : nullptr;
	fEngineTable = inTable ? inTable->GetEngineTable() : nullptr;
}

IE_TableRecords::~IE_TableRecords()
{
	// Undoes what LoadRecordBlock began, in reverse order: the cursor registered under this
	// object, then the read pass. The engine context must still exist at this point.
	if (fWalking) {
		fEngineContext->EndWalkCursor(this);
		fEngineContext->EndReadPass();
	}
}

// Takes its own reference. A selection given here is the one counted and read, in place of all
// records or the current selection.
void IE_TableRecords::SetSelection(CDBQzSelection* inSelection)
{
	fSelection = VRefPtr<CDBQzSelection>(inSelection);
}

// The selection is made once and kept, so the count and the blocks read later refer to the same
// record numbers.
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
				// A table without a current selection exports nothing: the empty selection counts
				// 0 and is no failure.
				fSelection = VRefPtr<CDBQzSelection>(fEngineTable->NewSelection(), false);
			} else {
				// A copy, since loading records one by one or a form's methods may change the
				// table's current selection during the run.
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

VDBTableContext* IE_TableRecords::GetTableContext() const
{
	VDBBaseContext* contexts = fContext ? fContext->GetBaseContext() : nullptr;
	return contexts ? contexts->GetTableContext(fTable, true) : nullptr;
}

// The items run in list order into the same row; an item that loads nothing leaves the row without
// a value.
void IE_TableRecords::ReadItems(CDBQzRecord& inRecord, IE_FieldList& ioItems, size_t inRow)
{
	IE_ExportSource source;
	source.fContext = fContext;
	source.fTable = fEngineTable->GetNumber();
	source.fRecord = &inRecord;
	// Lets a column of another table ask GetRelatedRecord for the record to read.
	source.fRelated = this;
	for (auto& item : ioItems)
		item->LoadValue(source, inRow);
}

// Used for new and for updated records alike. Variables are set before the save, so a form's
// validate method can see them.
void IE_TableRecords::WriteItems(CDBQzRecord& ioRecord, IE_FieldList& ioItems, size_t inRow)
{
	for (auto& item : ioItems) {
		const IE_Item& mapping = item->GetItem();
		const VValueSingle* value = item->GetElement(inRow);
		if (mapping.IsVariable() && value)
			SetVariableFromColumn(fContext, *item, *value);
		// A field of another table is not written, and a row without a value leaves the field as
		// the record has it.
		if (!mapping.IsField() || mapping.GetTableNumber() != fEngineTable->GetNumber() || !value)
			continue;
		ErrorOr<VValueSingle*> field = ioRecord.GetFieldValue(mapping.GetField());
		if (!field || !field.GetValue())
			continue;
		// A reference to the record's own value, so the assignments below change the record
		// directly.
		VValueSingle& target = *field.GetValue();
		if (value->IsNull())
			target.SetNull(true);
		else if (target.GetValueKind() == VK_TIME && value->GetValueKind() == VK_STRING) {
			// A date field takes a text column's date as the text formats write it.
			if (!TextToDate(static_cast<const VString&>(*value), static_cast<VTime&>(target)))
				target.SetNull(true);
		} else
			target.FromValue(*value);
		// The value was changed behind the record's back, through the pointer, so the record is
		// told which field changed.
		ioRecord.TouchField(mapping.GetField());
	}
}

// Fills rows from 0 up for the records from index inFirst on. A load failure also answers
// kIEPastEnd; ShouldStop tells it from the true end.
sLONG IE_TableRecords::LoadRecordBlock(IE_FieldList& ioItems, sLONG inFirst, sLONG inCount)
{
	if (!fSelection || inFirst >= fSelection->GetCount())
		return kIEPastEnd;
	const std::vector<sLONG>& numbers = fSelection->GetRecordNumbers();
	// The last block may be short: with 250 records, first 200 and count 100, last is 250 and 50
	// rows are filled.
	sLONG last = std::min<sLONG>(inFirst + inCount, sLONG(numbers.size()));
	if (!CheckArrayMode(ioItems))
		return LoadRecordsOneByOne(ioItems, inFirst, last) ? kIEOK : kIEPastEnd;
	// Begun at the first block and kept open over the following ones; the destructor ends it.
	if (!fWalking) {
		fEngineContext->BeginReadPass();
		fWalking = true;
	}
	for (sLONG i = inFirst; i < last; ++i) {
		ErrorOr<VRefPtr<CDBQzRecord>> loaded = fEngineContext->LoadWalkedRecord(this, fEngineTable, numbers[size_t(i)], false);
		VRefPtr<CDBQzRecord> record = loaded.ValueOr(nullptr);
		if (!record) {
			vThrowError(loaded.GetError());
			fFailed = true;
			return kIEPastEnd;
		}
		// Rows count within the block: index 205 in a block that starts at 200 goes to row 5.
		ReadItems(*record, ioItems, size_t(i - inFirst));
	}
	return kIEOK;
}

bool IE_TableRecords::LoadRecordsOneByOne(IE_FieldList& ioItems, sLONG inFirst, sLONG inLast)
{
	for (sLONG i = inFirst; i < inLast; ++i)
		if (!LoadNextRecord(ioItems, i, size_t(i - inFirst)))
			return false;
	return true;
}

bool IE_TableRecords::LoadNextRecord(IE_FieldList& ioItems, sLONG inIndex, size_t inRow)
{
	// Loaded with its related records, as the form shows it.
	VDBTableContext* table = GetTableContext();
	VDBRecord* current = table && table->GoToRecord(fSelection->GetRecordNumbers()[size_t(inIndex)], 3) ? table->GetCurrentRecord() : nullptr;
	CDBQzRecord* record = current ? current->GetEngineRecord() : nullptr;
	// No error is thrown here; the flag alone makes the run stop.
	if (!record) {
		fFailed = true;
		return false;
	}
	// Called before the items are read, so variables set by the form's load method are exported
	// with this record.
	if (fForm)
		(void)fForm->CallFormEventMethods(kIEFormEventOnLoad);
	// Has to come before the unload: the columns copy the values while this record and its related
	// ones are still current.
	ReadItems(*record, ioItems, inRow);
	(void)table->UnloadCurrentRecord(false);
	return true;
}

// True when the engine's records can be read directly, without making each the table's current
// record.
bool IE_TableRecords::CheckArrayMode(const IE_FieldList& inItems) const
{
	// A form's methods work on the current record, so each record must be made current.
	if (fForm)
		return false;
	if (!fEngineTable)
		return true;
	const sWORD table = fEngineTable->GetNumber();
	// One field of another table is enough to refuse: GetRelatedRecord reads current records,
	// which the direct walk does not set. Variables do not matter.
	return std::none_of(inItems.begin(), inItems.end(), [&](const std::unique_ptr<IE_Field>& inItem) { return inItem->GetItem().IsField() && inItem->GetItem().GetTableNumber() != table; });
}

// The pointer belongs to the table context and holds only while that record is current. Null when
// the table has no current record.
CDBQzRecord* IE_TableRecords::GetRelatedRecord(sWORD inTable) const
{
	VDBBaseContext* contexts = fContext ? fContext->GetBaseContext() : nullptr;
	VDBQzTableProxy* proxy = fContext ? GetTableProxyOfDatabase(fContext->GetDatabase(), inTable) : nullptr;
	VDBTableContext* table = contexts && proxy ? contexts->GetTableContext(proxy, false) : nullptr;
	VDBRecord* current = table ? table->GetCurrentRecord() : nullptr;
	return current ? current->GetEngineRecord() : nullptr;
}

// Takes the first column, in list order, mapped to a unique field of this table. After false the
// key is 0, so FindRecordOfRow finds nothing and each row makes a new record.
bool IE_TableRecords::ChooseUpdateKey(const IE_FieldList& inItems)
{
	fKeyField = 0;
	for (size_t i = 0; fEngineTable && i < inItems.size(); ++i) {
		const IE_Item& mapping = inItems[i]->GetItem();
		if (!mapping.IsField() || mapping.GetTableNumber() != fEngineTable->GetNumber())
			continue;
		VRefPtr<CDBQzField> field(fEngineTable->RetainField(mapping.GetField()), false);
		if (field && field->IsUnique()) {
			fKeyField = mapping.GetField();
			// An index into this list, so the rows must later be written with the same list in the
			// same order.
			fKeyItem = i;
			return true;
		}
	}
	return false;
}

// Returns -1 both for no match and for a failed query; the caller must check fFailed before it
// creates a record.
sLONG IE_TableRecords::FindRecordOfRow(const IE_FieldList& inItems, size_t inRow)
{
	const VValueSingle* value = fKeyField != 0 && fKeyItem < inItems.size() ? inItems[fKeyItem]->GetElement(inRow) : nullptr;
	// A null key value matches no record, so such a row is imported as a new one.
	VRefPtr<CDBQzField> field(value && !value->IsNull() ? fEngineTable->RetainField(fKeyField) : nullptr, false);
	if (!field)
		return -1;
	VRefPtr<CDBQzQuery> query(new CDBQzQuery(fEngineTable), false);
	VError err = query->AddCriterion(field.Get(), DBQ_EQUAL, *value);
	// The query runs only if the criterion was accepted; Execute then reports its own error
	// through err.
	VRefPtr<CDBQzSelection> found(err == VE_OK ? query->Execute(fEngineContext, &err) : nullptr, false);
	if (err != VE_OK) {
		vThrowError(err);
		fFailed = true;
		return -1;
	}
	return found && found->GetCount() > 0 ? found->GetRecordNumber(0) : -1;
}

// fImported keeps the order of saving. If rows 3 and 8 both update record 41, insert succeeds for
// the first alone and 41 is added once.
void IE_TableRecords::NoteImported(sLONG inRecord, bool inUpdated)
{
	// A record two rows of the file update is in the selection once.
	if (!inUpdated || fUpdated.insert(inRecord).second)
		fImported.push_back(inRecord);
}

// Stops at the first row that fails; the rows before it have been saved and are not undone here.
bool IE_TableRecords::WriteBlock(IE_FieldList& ioItems, sLONG inCount)
{
	for (sLONG r = 0; r < inCount; ++r)
		if (!WriteImportRecord(ioItems, size_t(r)))
			return false;
	// Advanced after a whole block, so during the block it is the number of rows in earlier
	// blocks, as ReportRefusedSave expects.
	fRowsBefore += inCount;
	return true;
}

bool IE_TableRecords::WriteImportRecord(IE_FieldList& ioItems, size_t inRow)
{
	const sLONG existing = FindRecordOfRow(ioItems, inRow);
	// Without this test a failed search, which also gives -1, would create a new record.
	if (fFailed)
		return false;
	if (fForm) {
		// The table's current record, which the form's methods see.
		VDBTableContext* table = GetTableContext();
		// Record numbers start at 0, so the test is for 0 or more, with -1 standing for a new
		// record.
		const bool loaded = table && (existing >= 0 ? table->GoToRecord(existing, 0) : table->CreateRecord(0));
		VDBRecord* current = loaded ? table->GetCurrentRecord() : nullptr;
		CDBQzRecord* record = current ? current->GetEngineRecord() : nullptr;
		if (!record) {
			fFailed = true;
			return false;
		}
		WriteItems(*record, ioItems, inRow);
		return SaveImportedRecord(*record, existing >= 0, ioItems, inRow);
	}
	// Without a form the engine's record is used directly, and the table's current record is not
	// touched.
	ErrorOr<VRefPtr<CDBQzRecord>> made = existing >= 0 ? fEngineTable->LoadRecord(fEngineContext, existing, true) : fEngineTable->NewRecord(fEngineContext);
	VRefPtr<CDBQzRecord> record = made.ValueOr(nullptr);
	if (!record) {
		if (made.GetError() != VE_OK)
			vThrowError(made.GetError());
		fFailed = true;
		return false;
	}
	WriteItems(*record, ioItems, inRow);
	return SaveImportedRecord(*record, existing >= 0, ioItems, inRow);
}

bool IE_TableRecords::SaveImportedRecord(CDBQzRecord& ioRecord, bool inUpdated, const IE_FieldList& inItems, size_t inRow)
{
	if (fForm) {
		// Fetched without a test, as WriteImportRecord got its record from this same context. The
		// validate method runs before the save, so what it changes in the record is saved too.
		VDBTableContext* table = GetTableContext();
		(void)fForm->CallFormEventMethods(kIEFormEventOnValidate);
		if (!table->SaveCurrentRecord(0)) {
			fFailed = true;
			return false;
		}
		// Asked after the save. A negative number means there is no record to note, yet the row
		// still counts as written.
		if (sLONG number = table->GetCurrentRecordNumber(); number >= 0)
			NoteImported(number, inUpdated);
		return true;
	}
	// Saving through the engine gives an error code, which allows a message naming the field and
	// the row.
	if (VError err = ioRecord.Save(); err != VE_OK) {
		ReportRefusedSave(ioRecord, err, inItems, inRow);
		fFailed = true;
		return false;
	}
	NoteImported(ioRecord.GetRecordNumber(), inUpdated);
	return true;
}

// Finds the column responsible for a duplicate key by repeating the search for each unique field
// imported. Other errors are passed on unchanged.
void IE_TableRecords::ReportRefusedSave(CDBQzRecord& inRecord, VError inError, const IE_FieldList& inItems, size_t inRow)
{
	if (inError != VE_DBQZ_DUPLICATE_KEY) {
		vThrowError(inError);
		return;
	}
	for (const auto& item : inItems) {
		const IE_Item& mapping = item->GetItem();
		if (!mapping.IsField() || mapping.GetTableNumber() != fEngineTable->GetNumber())
			continue;
		VRefPtr<CDBQzField> field(fEngineTable->RetainField(mapping.GetField()), false);
		if (!field || !field->IsUnique())
			continue;
		ErrorOr<VValueSingle*> value = inRecord.GetFieldValue(mapping.GetField());
		// A null value cannot be the duplicate looked for, so the column is passed over.
		if (!value || !value.GetValue() || value.GetValue()->IsNull())
			continue;
		VRefPtr<CDBQzQuery> query(new CDBQzQuery(fEngineTable), false);
		VError err = query->AddCriterion(field.Get(), DBQ_EQUAL, *value.GetValue());
		VRefPtr<CDBQzSelection> found(err == VE_OK ? query->Execute(fEngineContext, &err) : nullptr, false);
		// An updated record can find itself in the search, so its own number is excluded. A new
		// record has none, and -1 matches no number found.
		const sLONG own = inRecord.IsNew() ? -1 : inRecord.GetRecordNumber();
		if (!found || std::none_of(found->GetRecordNumbers().begin(), found->GetRecordNumbers().end(), [own](sLONG inNumber) { return inNumber != own; }))
			continue;
		VString reference, text;
		GetFieldReferenceText(fTable, mapping.GetField(), reference);
		value.GetValue()->GetString(text);
		// Counted from 1 over the whole file: with 200 rows before this block, row index 4 is
		// record 205.
		const std::string message = "record " + std::to_string(fRowsBefore + sLONG(inRow) + 1) + " of the file gives " + reference.ToUTF8() + " the value " + text.ToUTF8()
			+ ", which another record has: the field is unique";
		(void)ReportIEError(fContext, 0, inError, VString(message.c_str()));
		return;
	}
	// No imported column explains the duplicate, for instance when the unique field is not mapped,
	// so the plain error is given.
	vThrowError(inError);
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
		// Stops at the first error. The records deleted until then stay deleted unless the
		// transaction is cancelled.
		for (size_t i = 0; selection && err == VE_OK && i < selection->GetRecordNumbers().size(); ++i)
			err = fEngineTable->DeleteRecordByNumber(fEngineContext, selection->GetRecordNumbers()[i]);
	}
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	return true;
}

// Does nothing when no record was saved or the table has no index, which spares a needless
// refresh.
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
	// Another kind of table context gives null here, and its selection is left as it was.
	auto* table = contexts ? dynamic_cast<VDBTableContext_dbqz_Table*>(contexts->GetTableContext(fTable, true)) : nullptr;
	if (!table || !fEngineTable)
		return;
	VRefPtr<CDBQzSelection> selection(fEngineTable->NewSelection(), false);
	if (!table || !selection)
		return;
	// Added in the order of saving, not in the order of record numbers.
	for (sLONG number : fImported)
		(void)selection->AddRecord(number, false);
	// Set before FirstRecord, which then moves to the first record of the new selection.
	table->SetCurrentSelection(selection.Get());
	(void)table->FirstRecord(0);
}

namespace {

// The table, then the field, of the structure named (regardless of case); 0 when none is.
sWORD FindTableByName(const IE_Structure& inStructure, const VString& inName)
{
	// A number without a table has an empty name; ListFormObjects passes at least one character,
	// so it cannot match such a gap.
	for (sWORD t = 1; t <= inStructure.CountTables(); ++t)
		if (inStructure.GetTableName(t).EqualToString(inName, false))
			return t;
	return 0;
}

sWORD FindFieldByName(const IE_Structure& inStructure, sWORD inTable, const VString& inName)
{
	for (sWORD f = 1; f <= inStructure.CountFields(inTable); ++f) {
		// Not used afterwards, but GetField writes the kind and the length without testing their
		// pointers.
		sWORD kind = -1;
		sWORD length = 0;
		VString name;
		if (inStructure.GetField(inTable, f, &kind, &length, &name) && name.EqualToString(inName, false))
			return f;
	}
	return 0;
}

// A process variable's name: a letter or "_" first, then letters, digits, "_" and blanks.
bool IsProcessVariableName(const VString& inText)
{
	if (inText.IsEmpty())
		return false;
	for (VIndex i = 1; i <= inText.GetLength(); ++i) {
		UniChar c = inText.GetUniChar(i);
		// Setting bit 0x20 folds capitals to small letters, and the unsigned difference does the
		// range test: "B" gives 1, while "@" wraps to a huge number. Codes 0x80 to 0xBF are
		// refused, those from 0xC0 on count as letters.
		bool letter = c == '_' || (c < 128 ? uLONG((c | 0x20) - 'a') < 26 : c >= 0xC0);
		if (!(letter || (i > 1 && ((c >= '0' && c <= '9') || c == ' '))))
			return false;
	}
	return true;
}

} // namespace

// Returns the objects in the form's order; a field or variable shown twice is listed twice.
std::vector<IE_FormObject> ListFormObjects(VFormContext& inForm, const IE_Structure& inStructure)
{
	std::vector<IE_FormObject> objects;
	for (VFormObject* object : inForm.GetAllObjects()) {
		// Objects on pages other than 1 are skipped, as are those without a record or its parts.
		const ObjectDescriptionRecord* record = object->GetPage() == 1 ? object->GetRecord() : nullptr;
		if (!record || !record->fParts)
			continue;
		// The object's designation as the form gives it: "[Table]Field" or a variable's name.
		VString text = record->fParts->fVariableName;
		text.TrimeSpaces();
		IE_FormObject item;
		VIndex close = text.FindUniChar(']');
		// For "[Clients]Name" close is 9: the table is 7 characters from 2, the field 4 characters
		// from 10. Requiring close above 2 rules out an empty table name.
		if (text.GetLength() > 2 && text.GetUniChar(1) == '[' && close > 2) {
			VString table;
			VString field;
			text.GetSubString(2, close - 2, table);
			text.GetSubString(close + 1, text.GetLength() - close, field);
			item.fTable = FindTableByName(inStructure, table);
			item.fField = item.fTable != 0 ? FindFieldByName(inStructure, item.fTable, field) : 0;
			// A bracketed text whose table or field is unknown is dropped, not tried as a
			// variable.
			if (item.fField != 0)
				objects.push_back(item);
		} else if (IsProcessVariableName(text)) {
			item.fVariable = text;
			// Set for variables alone; a field's kind can be had from the structure.
			item.fKind = sWORD(object->GetSourceValueKind());
			objects.push_back(item);
		}
	}
	return objects;
}
