// Structure edits: each runs in one write transaction per file (see RunEdit), and the
// catalog objects in memory change only after the structure committed.
//
// Index of this file (sections marked "// ---"):
//  - Name checks
//  - Edits and their catalog rows
//  - Detaching removed objects
//  - Tables
//  - Fields
//  - Names and properties
//  - Relations
//  - Indexes

#include "platform/engine/CDBQzDatabase.h"

#include "platform/engine/CDBQzContext.h"
#include "platform/engine/DBQzBagCoding.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzSQL.h"

#include "platform/base/VTask.h"
#include "platform/base/VValueBag.h"

#include <unicode/uchar.h>

#include <algorithm>

using namespace ulmo;

namespace {

// Counted in UTF-16 units as GetLength gives them, with both ends allowed: a name of 31 units
// passes and one of 32 fails.
constexpr VIndex kMaxNameLength = 31;

// Names are used in code ("[Table]Field"): a letter or underscore first, then letters,
// digits, underscores and inner spaces.
bool IsValidName(const VString& inName)
{
	VIndex length = inName.GetLength();
	if (length < 1 || length > kMaxNameLength)
		return false;
	const UniChar* chars = inName.GetCPointer();
	// Each UTF-16 unit is judged alone. Surrogates are refused outright, so a character outside
	// the Basic Multilingual Plane can't be part of a name, even if it is a letter.
	for (VIndex i = 0; i < length; ++i) {
		UniChar c = chars[i];
		if (c >= 0xD800 && c <= 0xDFFF)
			return false;
		// ASCII answered here: ICU's character properties cost more than the rest of the check.
		bool letter = c < 128 ? c == '_' || uLONG((c | 0x20) - 'a') < 26 : u_isalpha(c);
		// The cast to unsigned turns two comparisons into one: a character below '0' wraps to a
		// huge number and fails the test. The letter test works the same way after | 0x20 folds
		// case: '@' becomes 0x60, one below 'a', and wraps, while '[' becomes 0x7B, which gives 26
		// and just misses.
		bool digit = c < 128 ? uLONG(c - '0') < 10 : u_isdigit(c);
		if (i == 0 ? !letter : !(letter || digit || c == ' '))
			return false;
	}
	// The length is at least 1 here, so the index is valid. A leading space already failed the
	// first-character rule, which leaves only the trailing one to refuse: "A b" passes, "A " does
	// not.
	return chars[length - 1] != ' ';
}

// Runs work in one write transaction; rolled back unless all of it committed.
VError InTransaction(DBQzConnection* inConnection, const std::function<VError()>& inWork)
{
	// The steps are chained by err, so the work runs only once the write transaction is open, and
	// the commit is tried only if the work succeeded. The work reports failure by its return value
	// alone; whatever it changes in memory is not undone by the rollback.
	VError err = inConnection->BeginWrite();
	if (err == VE_OK)
		err = inWork();
	if (err == VE_OK)
		err = inConnection->Commit();
	else
		inConnection->Rollback();
	return err;
}

// Runs one statement whose parameters are all integers. The values are bound in list order
// starting at ?1, so { 7, 3 } gives ?1 = 7 and ?2 = 3; the order in the braces must follow the
// numbers in the SQL, not the order in which they appear in the text.
VError RunBound(DBQzConnection* inConnection, const char* inSQL, std::initializer_list<sLONG8> inValues)
{
	DBQzStatement statement;
	VError err = inConnection->Prepare(inSQL, statement);
	if (err != VE_OK)
		return err;
	int index = 1;
	for (sLONG8 value : inValues)
		statement.BindLong8(index++, value);
	return statement.Run();
}

// Records the UUID of a removed object. A field number of 0 stands for a whole table, which can't
// be mistaken for a field because field numbers start at 1. REPLACE lets a row with the same key
// be overwritten instead of failing the edit.
VError AddTombstone(DBQzConnection* inConnection, const VUUID& inUUID, sLONG inTable, sLONG inField)
{
	DBQzStatement statement;
	VError err = inConnection->Prepare("INSERT OR REPLACE INTO main.qz_deleted(uuid, table_number, field_number) VALUES(?1, ?2, ?3)", statement);
	if (err == VE_OK) {
		statement.BindUUID(1, inUUID);
		statement.BindLong8(2, inTable);
		statement.BindLong8(3, inField);
		err = statement.Run();
	}
	return err;
}

} // namespace

// --- Name checks

VError CDBQzDatabase::CheckTableNameSyntax(const VString& inName)
{
	return IsValidName(inName) ? VE_OK : VE_DBQZ_INVALID_TABLE_NAME;
}

VError CDBQzDatabase::CheckFieldNameSyntax(const VString& inName)
{
	return IsValidName(inName) ? VE_OK : VE_DBQZ_INVALID_FIELD_NAME;
}

// inExcept is the table being renamed, so that it doesn't collide with its own present name; it is
// null for a new table. Syntax is tested before the catalog lock is taken, because it needs
// nothing from the catalog.
VError CDBQzDatabase::CheckTableName(const VString& inName, const CDBQzTable* inExcept) const
{
	if (!IsValidName(inName))
		return VE_DBQZ_INVALID_TABLE_NAME;
	DBQzCatalogLock lock;
	// Removed tables leave null slots in fTables, hence the test before each use.
	for (auto& table : fTables)
		if (table && table.Get() != inExcept && table->fName.EqualToString(inName))
			return VE_DBQZ_DUPLICATE_TABLE_NAME;
	return VE_OK;
}

VError CDBQzDatabase::CheckFieldName(const CDBQzTable* inTable, const VString& inName, const CDBQzField* inExcept) const
{
	if (!IsValidName(inName))
		return VE_DBQZ_INVALID_FIELD_NAME;
	// Without a table there is nothing to compare with, so only the syntax counts and the answer
	// is VE_OK.
	if (!inTable)
		return VE_OK;
	DBQzCatalogLock lock;
	for (auto& field : inTable->fFields)
		if (field && field.Get() != inExcept && field->fName.EqualToString(inName))
			return VE_DBQZ_DUPLICATE_FIELD_NAME;
	return VE_OK;
}

// --- Edits and their catalog rows

VError CDBQzDatabase::RunEdit(const EditSteps& inSteps)
{
	DBQzConnection* connection = fConnection.Get();
	VError err = VE_OK;
	// An earlier edit may have committed its structure without its data work. That is settled
	// first, and if it can't be, this edit doesn't start; the flag stays set for the next try.
	if (fHasData && fDataBehind) {
		bool changes = false;
		if ((err = SyncDataFile(true, &changes)) != VE_OK)
			return err;
		fDataBehind = false;
	}
	// The create step runs only when there is a data file and the edit has something to add to it.
	// Without a data file the structure is edited alone.
	bool created = fHasData && inSteps.fCreateData;
	if (created) {
		err = InTransaction(connection, [&] {
			// The mark is committed together with the new data objects. If the process ends before
			// the structure commits, the data file therefore still shows that an edit was under
			// way.
			VError result = SetDataInfo("pending_edit", 1);
			return result == VE_OK ? inSteps.fCreateData() : result;
		});
		if (err != VE_OK)
			return err;
	}
	err = InTransaction(connection, inSteps.fStructure);
	if (err != VE_OK) {
		// The new objects go again; should that fail too, before the next edit or open.
		bool changes = false;
		if (created && SyncDataFile(true, &changes) != VE_OK)
			fDataBehind = true;
		return err;
	}
	// Memory changes before the finishing step, so fFinishData sees objects that are already
	// detached. It may rely on their numbers, which detaching leaves alone, but not on their
	// fDatabase or fTable.
	if (inSteps.fApply)
		inSteps.fApply();
	// An edit that created data objects comes here even without a finishing step, because its mark
	// has to go. The mark is deleted in the same transaction as the finishing work, so it can't
	// vanish while that work is undone.
	if (fHasData && (created || inSteps.fFinishData)) {
		VError finished = InTransaction(connection, [&] {
			VError result = inSteps.fFinishData ? inSteps.fFinishData() : VE_OK;
			return result == VE_OK ? connection->Execute("DELETE FROM data.qz_info WHERE key = 'pending_edit'") : result;
		});
		// The edit is committed; the data file follows before the next edit or at the next open.
		if (finished != VE_OK)
			fDataBehind = true;
	}
	return VE_OK;
}

// Updates one column of a table's row, or of a field's row when inField is given, and raises the
// stamps with it. The column name is put into the SQL text because a parameter can't stand for a
// name, so it must be a literal from the code. inBind receives the parameter position to fill: 3
// for a field, 2 for a table.
VError CDBQzDatabase::StoreCatalogColumn(CDBQzTable* inTable, CDBQzField* inField, const char* inColumn, const std::function<void(DBQzStatement&, int)>& inBind, const std::function<void()>& inApply)
{
	EditSteps steps;
	steps.fStructure = [&] {
		DBQzStatement update;
		VError err;
		if (inField) {
			err = fConnection->Prepare(std::string("UPDATE main.qz_fields SET ") + inColumn + " = ?3, stamp = ?4 WHERE table_number = ?1 AND number = ?2", update);
			if (err == VE_OK) {
				update.BindLong8(1, inTable->fNumber);
				update.BindLong8(2, inField->fNumber);
				inBind(update, 3);
				// The row gets the next stamp while memory still has the old one; fApply raises
				// memory after the commit. With a stamp of 4, the row is written as 5 and the
				// object becomes 5 only once that is stored, so a failed edit leaves both at 4.
				update.BindLong8(4, inField->fStamp + 1);
				err = update.Run();
			}
		} else {
			err = fConnection->Prepare(std::string("UPDATE main.qz_tables SET ") + inColumn + " = ?2 WHERE number = ?1", update);
			if (err == VE_OK) {
				update.BindLong8(1, inTable->fNumber);
				inBind(update, 2);
				err = update.Run();
			}
		}
		// A change to a field also counts as a change to its table, so the table's stamp rises in
		// both cases.
		return err == VE_OK ? SetTableStamp(inTable, inTable->fStamp + 1) : err;
	};
	steps.fApply = [&] {
		inApply();
		if (inField)
			inField->fStamp++;
		inTable->fStamp++;
	};
	return RunEdit(steps);
}

VError CDBQzDatabase::SetTableStamp(CDBQzTable* inTable, uLONG inStamp)
{
	return RunBound(fConnection.Get(), "UPDATE main.qz_tables SET stamp = ?2 WHERE number = ?1", { inTable->fNumber, sLONG8(inStamp) });
}

// Slots count the field numbers in use up to the highest, including those of removed fields. A
// table whose third and last field was removed still has three slots, and its next field by
// default is number 4.
VError CDBQzDatabase::SetFieldSlots(CDBQzTable* inTable, sWORD inSlots)
{
	return RunBound(fConnection.Get(), "UPDATE main.qz_tables SET field_slots = ?2 WHERE number = ?1", { inTable->fNumber, inSlots });
}

// Writes the row of a table that is not yet in fTables. Its field_slots come from fFields as it
// stands: 0 for a plain new table, 1 for a subtable's storage, which already holds its owner
// field.
VError CDBQzDatabase::InsertTableRow(CDBQzTable* inTable)
{
	DBQzStatement insert;
	VError err = fConnection->Prepare("INSERT INTO main.qz_tables(number, uuid, name, special_kind, stamp, field_slots, properties) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)", insert);
	if (err == VE_OK) {
		insert.BindLong8(1, inTable->fNumber);
		insert.BindUUID(2, inTable->fUUID);
		insert.BindString(3, inTable->fName);
		insert.BindLong8(4, inTable->fSpecialKind);
		insert.BindLong8(5, inTable->fStamp);
		insert.BindLong8(6, sLONG8(inTable->fFields.size()));
		insert.BindBlob(7, inTable->fProperties.data(), inTable->fProperties.size());
		err = insert.Run();
	}
	// fTables hasn't grown yet at this point, so the new number must be counted in. With five
	// slots, a table numbered 9 gives 9, while one that fills the empty slot 3 leaves 5.
	sWORD slots = std::max<sWORD>(sWORD(fTables.size()), inTable->fNumber);
	if (err == VE_OK)
		err = SetInfo("table_slots", slots);
	return err;
}

// Reads the table number through fTable, so that pointer must be set before the structure step
// even though the field is not yet attached to the table.
VError CDBQzDatabase::InsertFieldRow(CDBQzField* inField)
{
	DBQzStatement insert;
	VError err = fConnection->Prepare("INSERT INTO main.qz_fields(table_number, number, uuid, name, kind, sub_kind, limiting_length, options, stamp, properties) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)", insert);
	if (err == VE_OK) {
		const DBQzFieldDefinition& definition = inField->fDefinition;
		insert.BindLong8(1, inField->fTable->fNumber);
		insert.BindLong8(2, inField->fNumber);
		insert.BindUUID(3, inField->fUUID);
		insert.BindString(4, inField->fName);
		insert.BindLong8(5, definition.fKind);
		insert.BindLong8(6, definition.fSubKind);
		insert.BindLong8(7, definition.fLimitingLength);
		insert.BindLong8(8, definition.fOptions);
		insert.BindLong8(9, inField->fStamp);
		insert.BindBlob(10, inField->fProperties.data(), inField->fProperties.size());
		err = insert.Run();
	}
	return err;
}

// Both end fields must have their fTable set, since the row stores the ends as table and field
// numbers. Properties start as NULL and are written later by StoreRelationProperties.
VError CDBQzDatabase::InsertRelationRow(CDBQzRelation* inRelation)
{
	DBQzStatement insert;
	VError err = fConnection->Prepare("INSERT INTO main.qz_relations(number, uuid, name, kind, start_table, start_field, end_table, end_field, one_automatic, many_automatic, properties) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, NULL)", insert);
	if (err == VE_OK) {
		insert.BindLong8(1, inRelation->fNumber);
		insert.BindUUID(2, inRelation->fUUID);
		insert.BindString(3, inRelation->fName);
		insert.BindLong8(4, inRelation->fKind);
		insert.BindLong8(5, inRelation->fStart->fTable->fNumber);
		insert.BindLong8(6, inRelation->fStart->fNumber);
		insert.BindLong8(7, inRelation->fEnd->fTable->fNumber);
		insert.BindLong8(8, inRelation->fEnd->fNumber);
		insert.BindLong8(9, inRelation->fOneAutomatic ? 1 : 0);
		insert.BindLong8(10, inRelation->fManyAutomatic ? 1 : 0);
		err = insert.Run();
	}
	return err;
}

// Only the table itself gets a tombstone; its field rows are deleted without one each. The
// caller's transaction keeps the three statements together.
VError CDBQzDatabase::RemoveTableRows(CDBQzTable* inTable)
{
	VError err = RunBound(fConnection.Get(), "DELETE FROM main.qz_tables WHERE number = ?1", { inTable->fNumber });
	if (err == VE_OK)
		err = RunBound(fConnection.Get(), "DELETE FROM main.qz_fields WHERE table_number = ?1", { inTable->fNumber });
	if (err == VE_OK)
		err = AddTombstone(fConnection.Get(), inTable->fUUID, inTable->fNumber, 0);
	return err;
}

VError CDBQzDatabase::RemoveRelationRows(CDBQzRelation* inRelation)
{
	return RunBound(fConnection.Get(), "DELETE FROM main.qz_relations WHERE number = ?1", { inRelation->fNumber });
}

VError CDBQzDatabase::RemoveIndexRows(CDBQzIndex* inIndex)
{
	VError err = RunBound(fConnection.Get(), "DELETE FROM main.qz_indexes WHERE number = ?1", { inIndex->fNumber });
	if (err == VE_OK)
		err = RunBound(fConnection.Get(), "DELETE FROM main.qz_index_fields WHERE index_number = ?1", { inIndex->fNumber });
	return err;
}

// Adds a table and the storage tables of its subtable fields (and theirs), or with
// inField, that field's storage tables; then the relations and indexes they take along.
void CDBQzDatabase::CollectRemoval(CDBQzTable* inTable, CDBQzField* inField, Removal& ioRemoval) const
{
	// With inField, the list of tables holds storage tables only: inTable itself stays, and the
	// caller removes the field's own row. Without it, inTable is the first entry.
	auto& tables = ioRemoval.fTables;
	auto addStorage = [&](CDBQzRelation* inRelation) {
		VRefPtr<CDBQzTable> storage(inRelation->fStart->fTable);
		if (std::find(tables.begin(), tables.end(), storage) == tables.end())
			tables.push_back(storage);
	};
	if (!inField)
		tables.push_back(VRefPtr<CDBQzTable>(inTable));
	for (auto& relation : fRelations)
		if (inField && relation->fKind == DBR_SUBTABLE && relation->fEnd.Get() == inField)
			addStorage(relation.Get());
	// Walks by position and reads the size anew each round because addStorage appends to the list
	// during the loop, which would invalidate an iterator. That growth makes the search reach
	// every depth: [2] becomes [2, 5] when table 5 stores a subtable of table 2, and a storage
	// belonging to 5 would follow. The search in addStorage keeps a table from being listed twice.
	for (size_t i = 0; i < tables.size(); ++i)
		for (auto& relation : fRelations)
			if (relation->fKind == DBR_SUBTABLE && relation->fEnd->fTable == tables[i].Get())
				addStorage(relation.Get());

	// A relation goes if either end is hit, so relations that come in from tables that stay are
	// removed too. When inField is null the first comparison can't match, as a relation's ends are
	// real fields.
	auto touches = [&](CDBQzField* f) { return f == inField || std::any_of(tables.begin(), tables.end(), [&](auto& t) { return f->fTable == t.Get(); }); };
	for (auto& relation : fRelations)
		if (touches(relation->fStart.Get()) || touches(relation->fEnd.Get()))
			ioRemoval.fRelations.push_back(relation);
	for (auto& index : fIndexes) {
		// An index is removed whole even if only one of its fields goes: an index on fields 2 and
		// 3 disappears when field 3 is removed.
		bool onField = inField && index->fTableNumber == inTable->fNumber && std::count(index->fFieldNumbers.begin(), index->fFieldNumbers.end(), inField->fNumber);
		if (onField || std::any_of(tables.begin(), tables.end(), [&](auto& t) { return t->fNumber == index->fTableNumber; }))
			ioRemoval.fIndexes.push_back(index);
	}
}

// Must run inside a structure transaction. After the first error the loops do nothing more, and
// the caller's rollback restores the rows already deleted.
VError CDBQzDatabase::RemoveRows(const Removal& inRemoval)
{
	VError err = VE_OK;
	for (auto& relation : inRemoval.fRelations)
		if (err == VE_OK)
			err = RemoveRelationRows(relation.Get());
	for (auto& index : inRemoval.fIndexes)
		if (err == VE_OK)
			err = RemoveIndexRows(index.Get());
	for (auto& table : inRemoval.fTables)
		if (err == VE_OK)
			err = RemoveTableRows(table.Get());
	return err;
}

// Runs after Detach, and needs only the numbers, which the detached objects keep. Indexes are
// dropped before the tables they belong to.
VError CDBQzDatabase::DropData(const Removal& inRemoval)
{
	VError err = VE_OK;
	for (auto& index : inRemoval.fIndexes)
		if (err == VE_OK)
			err = DropDataIndex(index->fNumber);
	for (auto& table : inRemoval.fTables)
		if (err == VE_OK)
			err = DropDataTable(table->fNumber);
	return err;
}

// --- Detaching removed objects

void CDBQzDatabase::Detach(const Removal& inRemoval)
{
	// Callers may still hold references to removed objects. Clearing fDatabase and fTable is what
	// makes CheckTableEditable, CheckFieldEditable and the other edits refuse them from now on.
	DetachRelations(inRemoval.fRelations);
	DetachIndexes(inRemoval.fIndexes);
	for (auto& table : inRemoval.fTables) {
		for (auto& field : table->fFields) {
			if (field) {
				field->fDatabase = nullptr;
				field->fTable = nullptr;
			}
		}
		table->fDatabase = nullptr;
		// The slot is emptied, not erased, because table number n lives at position n - 1. Erasing
		// it would shift the tables behind it away from their numbers.
		fTables[size_t(table->fNumber - 1)] = nullptr;
	}
}

// Each relation given must be in fRelations, since erasing the end iterator is undefined. The list
// must be a separate one, never fRelations itself, which shrinks during the loop. DetachIndexes
// has the same two conditions.
void CDBQzDatabase::DetachRelations(const std::vector<VRefPtr<CDBQzRelation>>& inRelations)
{
	for (auto& relation : inRelations) {
		relation->fDatabase = nullptr;
		fRelations.erase(std::find(fRelations.begin(), fRelations.end(), relation));
	}
}

void CDBQzDatabase::DetachIndexes(const std::vector<VRefPtr<CDBQzIndex>>& inIndexes)
{
	for (auto& index : inIndexes) {
		index->fDatabase = nullptr;
		fIndexes.erase(std::find(fIndexes.begin(), fIndexes.end(), index));
	}
}

// --- Tables

CDBQzTable* CDBQzDatabase::CreateTable(CDBQzContext* inContext, const VString& inName, sWORD inNumber, VError* outError, const VUUID* inUUID)
{
	(void)inContext;
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	if (err == VE_OK)
		err = CheckTableName(inName, nullptr);
	// Number 0 asks for the next free one at the end. With three slots that is 4, even if slot 2
	// is empty; a caller gets an empty slot back only by naming its number.
	sLONG number = inNumber == 0 ? sLONG(fTables.size()) + 1 : inNumber;
	if (err == VE_OK && (number < 1 || number > kMaxObjectNumber))
		err = VE_DBQZ_INVALID_NUMBER;
	if (err == VE_OK && GetTable(number))
		err = VE_DBQZ_NUMBER_IN_USE;

	VRefPtr<CDBQzTable> table;
	if (err == VE_OK) {
		table.Adopt(new CDBQzTable);
		table->fNumber = sWORD(number);
		table->fUUID = GivenOrNewUUID(inUUID);
		table->fName = inName;
		EditSteps steps;
		steps.fCreateData = [&] { return CreateDataTable(table.Get()); };
		steps.fStructure = [&] { return InsertTableRow(table.Get()); };
		// The table becomes part of the database only here, after the commit. A number beyond the
		// end leaves null slots between: number 9 with five slots resizes to nine, and 6 to 8 stay
		// empty.
		steps.fApply = [&] {
			table->fDatabase = this;
			if (fTables.size() < size_t(number))
				fTables.resize(size_t(number));
			fTables[size_t(number - 1)] = table;
		};
		err = RunEdit(steps);
	}
	if (outError)
		*outError = err;
	// Forget hands the caller a reference of its own beside the one in fTables. On failure the
	// pointer lets the unfinished table go and the caller gets null.
	return err == VE_OK ? table.Forget() : nullptr;
}

// What every edit of a table or field checks first: the files are writable, the object is
// still in this database, and no other context holds it for edit.
VError CDBQzDatabase::CheckTableEditable(CDBQzTable* inTable, CDBQzContext* inContext) const
{
	VError err = CheckWritable();
	if (err != VE_OK)
		return err;
	// A removed table has a null fDatabase, so this also catches references kept from before its
	// removal, as well as tables of another database.
	if (!inTable || inTable->fDatabase != this)
		return VE_DBQZ_TABLE_DELETED;
	if (inTable->fSpecialKind == DBT_OWN_RECORDS)
		return VE_DBQZ_INVALID_ARGUMENT; // a fixed definition
	if (IsLockedByOther(inContext, inTable->fUUID, inTable->fUUID))
		return VE_DBQZ_LOCKED_FOR_EDIT;
	return VE_OK;
}

VError CDBQzDatabase::CheckFieldEditable(CDBQzField* inField, CDBQzContext* inContext) const
{
	VError err = CheckWritable();
	if (err != VE_OK)
		return err;
	if (!inField || inField->fDatabase != this || !inField->fTable)
		return VE_DBQZ_FIELD_DELETED;
	if (inField->fTable->fSpecialKind == DBT_OWN_RECORDS)
		return VE_DBQZ_INVALID_ARGUMENT;
	// Asks about the field and its table together, so both UUIDs are passed; for a table,
	// CheckTableEditable passes the same one twice.
	if (IsLockedByOther(inContext, inField->fUUID, inField->fTable->fUUID))
		return VE_DBQZ_LOCKED_FOR_EDIT;
	return VE_OK;
}

VError CDBQzDatabase::DeleteTable(CDBQzContext* inContext, CDBQzTable* inTable)
{
	DBQzCatalogLock lock;
	VError err = CheckTableEditable(inTable, inContext);
	if (err != VE_OK)
		return err;
	// A subtable's storage goes with its subtable field, not on its own.
	for (auto& relation : fRelations)
		if (relation->fKind == DBR_SUBTABLE && relation->fStart->fTable == inTable)
			return VE_DBQZ_INVALID_ARGUMENT;

	// The table's subtable fields take their storage tables with them.
	Removal removal;
	// The removal holds references to all it lists and must outlive RunEdit: Detach drops those of
	// the catalog, and DropData still reads the objects afterwards.
	CollectRemoval(inTable, nullptr, removal);
	EditSteps steps;
	steps.fStructure = [&] { return RemoveRows(removal); };
	steps.fApply = [&] { Detach(removal); };
	steps.fFinishData = [&] { return DropData(removal); };
	return RunEdit(steps);
}

// --- Fields

CDBQzField* CDBQzDatabase::AddField(CDBQzContext* inContext, CDBQzTable* inTable, const VString& inName, const DBQzFieldDefinition& inDefinition, sWORD inNumber, const VString* inStorageName, VError* outError, const VUUID* inUUID)
{
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	if (err == VE_OK && (!inTable || inTable->fDatabase != this))
		err = VE_DBQZ_TABLE_DELETED;
	if (err == VE_OK && IsLockedByOther(inContext, inTable->fUUID, inTable->fUUID))
		err = VE_DBQZ_LOCKED_FOR_EDIT;
	if (err == VE_OK)
		err = CheckFieldName(inTable, inName, nullptr);
	// The subtable key kind is reserved for the owner field made below. Option bits outside
	// DBF_ALL_OPTIONS and negative lengths are refused rather than masked or clamped.
	if (err == VE_OK && (!IsValidFieldKind(inDefinition.fKind) || inDefinition.fKind == DBK_SUBTABLE_KEY || (inDefinition.fOptions & ~uLONG(DBF_ALL_OPTIONS)) != 0 || inDefinition.fLimitingLength < 0))
		err = VE_DBQZ_INVALID_FIELD_KIND;
	bool subtable = inDefinition.fKind == DBK_SUBTABLE;
	// A subtable needs a name for its storage table, and a storage table can't be given a subtable
	// field of its own here.
	if (err == VE_OK && subtable && (!inStorageName || inTable->fSpecialKind == DBT_SUBTABLE_STORAGE))
		err = VE_DBQZ_INVALID_ARGUMENT;
	if (err == VE_OK && subtable)
		err = CheckTableName(*inStorageName, nullptr);
	// Errors are collected and not returned at once, so inTable may still be null here; the later
	// uses are guarded by err.
	sLONG number = inNumber == 0 ? sLONG(inTable ? inTable->fFields.size() : 0) + 1 : inNumber;
	if (err == VE_OK && (number < 1 || number > kMaxObjectNumber))
		err = VE_DBQZ_INVALID_NUMBER;
	// The storage table will take the slot after the last, so there must be room for one more
	// table number.
	if (err == VE_OK && subtable && fTables.size() + 1 > size_t(kMaxObjectNumber))
		err = VE_DBQZ_INVALID_NUMBER;
	if (err == VE_OK) {
		VRefPtr<CDBQzField> existing(inTable->RetainField(number), false);
		if (existing)
			err = VE_DBQZ_NUMBER_IN_USE;
	}
	if (err != VE_OK) {
		if (outError)
			*outError = err;
		return nullptr;
	}

	VRefPtr<CDBQzField> field(new CDBQzField, false);
	field->fNumber = sWORD(number);
	field->fUUID = GivenOrNewUUID(inUUID);
	field->fName = inName;
	field->fDefinition = inDefinition;
	field->fTable = inTable; // needed by the catalog rows; attached for good once committed
	// The same rule as for tables: with four slots, field number 9 gives nine slots, while number
	// 2, refilling an empty slot, leaves four.
	sWORD slots = std::max<sWORD>(sWORD(inTable->fFields.size()), sWORD(number));

	// A subtable field comes with its storage table, whose owner field (the engine's own,
	// left out of field lists) starts the relation to the subtable field.
	VRefPtr<CDBQzTable> storage;
	VRefPtr<CDBQzField> owner;
	VRefPtr<CDBQzRelation> relation;
	if (subtable) {
		storage.Adopt(new CDBQzTable);
		storage->fNumber = sWORD(fTables.size() + 1);
		storage->fUUID = CompanionUUID(inUUID, 1);
		storage->fName = *inStorageName;
		storage->fSpecialKind = DBT_SUBTABLE_STORAGE;
		owner.Adopt(new CDBQzField);
		owner->fNumber = 1;
		owner->fUUID = CompanionUUID(inUUID, 2);
		owner->fName = VString("owner");
		owner->fDefinition.fKind = DBK_SUBTABLE_KEY;
		owner->fTable = storage.Get();
		VRefPtr<VValueBag> hidden(new VValueBag, false);
		hidden->SetBool("visible", false);
		err = EncodePropertyBag(hidden.Get(), owner->fProperties);
		storage->fFields.push_back(owner);
		relation.Adopt(new CDBQzRelation);
		// The next number is only read here. The counter moves in fApply, so an edit that fails
		// uses up no number.
		relation->fNumber = fNextRelationNumber;
		relation->fUUID = CompanionUUID(inUUID, 3);
		relation->fName = *inStorageName;
		relation->fKind = DBR_SUBTABLE;
		relation->fStart = owner;
		relation->fEnd = field;
	}

	EditSteps steps;
	steps.fCreateData = [&] {
		VError result = DBQzSQL::AddColumn(fConnection.Get(), field.Get());
		if (result == VE_OK && storage)
			result = CreateDataTable(storage.Get());
		return result;
	};
	// The field's row, the slots and the stamp, and for a subtable the storage table, its owner
	// field and the relation, commit together. The catalog therefore can't hold a subtable field
	// without its storage.
	steps.fStructure = [&] {
		VError result = InsertFieldRow(field.Get());
		if (result == VE_OK)
			result = SetFieldSlots(inTable, slots);
		if (result == VE_OK)
			result = SetTableStamp(inTable, inTable->fStamp + 1);
		if (result == VE_OK && storage)
			result = InsertTableRow(storage.Get());
		if (result == VE_OK && storage)
			result = InsertFieldRow(owner.Get());
		if (result == VE_OK && storage)
			result = InsertRelationRow(relation.Get());
		return result;
	};
	steps.fApply = [&] {
		field->fDatabase = this;
		if (inTable->fFields.size() < size_t(slots))
			inTable->fFields.resize(size_t(slots));
		inTable->fFields[size_t(number - 1)] = field;
		inTable->fStamp++;
		if (storage) {
			storage->fDatabase = this;
			owner->fDatabase = this;
			// Lands at the position its number calls for: the number was taken as size + 1, and
			// the catalog lock has been held since.
			fTables.push_back(storage);
			relation->fDatabase = this;
			fNextRelationNumber++;
			fRelations.push_back(relation);
		}
	};
	// err can be set here only by EncodePropertyBag. The edit is then skipped, but the clean-up
	// below still runs.
	if (err == VE_OK)
		err = RunEdit(steps);
	// The fields' fTable was set before the commit and is a plain pointer. It is cleared so that
	// neither field goes on pointing to a table it never joined, or to the storage table that is
	// about to be released.
	if (err != VE_OK) {
		field->fTable = nullptr;
		if (owner)
			owner->fTable = nullptr;
		if (outError)
			*outError = err;
		return nullptr;
	}
	if (outError)
		*outError = VE_OK;
	return field.Forget();
}

VError CDBQzDatabase::RemoveField(CDBQzContext* inContext, CDBQzField* inField)
{
	DBQzCatalogLock lock;
	VError err = CheckFieldEditable(inField, inContext);
	if (err != VE_OK)
		return err;
	CDBQzTable* table = inField->fTable;
	if (inField->fDefinition.fKind == DBK_SUBTABLE_KEY)
		return VE_DBQZ_INVALID_ARGUMENT; // goes with its subtable field

	// A subtable field takes its storage table with it (and the storage of the storage's
	// own subtable fields).
	Removal removal;
	// The list doesn't include the field's own table or the field itself, which is why the steps
	// below delete the field's row, add its tombstone and empty its slot by themselves.
	CollectRemoval(table, inField, removal);
	// Emptying the slot in fApply drops the catalog's reference, while the lines after it still
	// write to the field. This reference keeps it alive until the edit is over.
	VRefPtr<CDBQzField> keep(inField);
	EditSteps steps;
	steps.fStructure = [&] {
		VError result = RemoveRows(removal);
		if (result == VE_OK)
			result = RunBound(fConnection.Get(), "DELETE FROM main.qz_fields WHERE table_number = ?1 AND number = ?2", { table->fNumber, inField->fNumber });
		if (result == VE_OK)
			result = AddTombstone(fConnection.Get(), inField->fUUID, table->fNumber, inField->fNumber);
		return result == VE_OK ? SetTableStamp(table, table->fStamp + 1) : result;
	};
	steps.fApply = [&] {
		Detach(removal);
		table->fFields[size_t(inField->fNumber - 1)] = nullptr;
		table->fStamp++;
		inField->fDatabase = nullptr;
		inField->fTable = nullptr;
	};
	// Copied before the edit because the finishing step runs after fApply has cleared the field's
	// link to its table.
	sLONG tableNumber = table->fNumber;
	sLONG fieldNumber = inField->fNumber;
	steps.fFinishData = [&] {
		// Indexes that use the field are dropped before the column, so that no SQL index still
		// names it when it goes.
		VError result = DropData(removal);
		return result == VE_OK ? DBQzSQL::DropColumn(fConnection.Get(), tableNumber, fieldNumber) : result;
	};
	return RunEdit(steps);
}

VError CDBQzDatabase::ChangeFieldDefinition(CDBQzField* inField, const DBQzFieldDefinition& inDefinition, CDBQzContext* inContext)
{
	DBQzCatalogLock lock;
	VError err = CheckFieldEditable(inField, inContext);
	if (err != VE_OK)
		return err;
	CDBQzTable* table = inField->fTable;
	if (!IsValidFieldKind(inDefinition.fKind) || (inDefinition.fOptions & ~uLONG(DBF_ALL_OPTIONS)) != 0 || inDefinition.fLimitingLength < 0)
		return VE_DBQZ_INVALID_FIELD_KIND;
	// A field becomes or stops being a subtable only by being made or deleted.
	sLONG oldKind = inField->fDefinition.fKind;
	if ((oldKind == DBK_SUBTABLE) != (inDefinition.fKind == DBK_SUBTABLE))
		return VE_DBQZ_INCOMPATIBLE_KINDS;
	if ((oldKind == DBK_SUBTABLE_KEY) != (inDefinition.fKind == DBK_SUBTABLE_KEY))
		return oldKind == DBK_SUBTABLE_KEY ? VE_DBQZ_INCOMPATIBLE_KINDS : VE_DBQZ_INVALID_FIELD_KIND;

	// One side is made a std::string so that the type names are compared as text and not as
	// pointers. Two kinds may share an SQL type; then the column needs no conversion.
	bool newColumnType = std::string(GetSQLTypeOfFieldKind(oldKind)) != GetSQLTypeOfFieldKind(inDefinition.fKind);
	// Gathers the indexes that contain the field at any position, alone or among others, for the
	// finishing step to handle after the column.
	std::vector<VRefPtr<CDBQzIndex>> indexes;
	for (auto& index : fIndexes)
		if (index->fTableNumber == table->fNumber && std::count(index->fFieldNumbers.begin(), index->fFieldNumbers.end(), inField->fNumber))
			indexes.push_back(index);

	EditSteps steps;
	steps.fStructure = [&] {
		DBQzStatement update;
		VError result = fConnection->Prepare("UPDATE main.qz_fields SET kind = ?3, sub_kind = ?4, limiting_length = ?5, options = ?6, stamp = ?7 WHERE table_number = ?1 AND number = ?2", update);
		if (result == VE_OK) {
			update.BindLong8(1, table->fNumber);
			update.BindLong8(2, inField->fNumber);
			update.BindLong8(3, inDefinition.fKind);
			update.BindLong8(4, inDefinition.fSubKind);
			update.BindLong8(5, inDefinition.fLimitingLength);
			update.BindLong8(6, inDefinition.fOptions);
			update.BindLong8(7, inField->fStamp + 1);
			result = update.Run();
		}
		return result == VE_OK ? SetTableStamp(table, table->fStamp + 1) : result;
	};
	steps.fApply = [&] {
		inField->fDefinition = inDefinition;
		inField->fStamp++;
		table->fStamp++;
	};
	// Runs after the new definition is committed and in memory. With a new SQL type the column is
	// converted; otherwise only the kind noted in the data file changes. The indexes come last in
	// both cases, when the column has its final form.
	steps.fFinishData = [&] {
		VError result;
		if (newColumnType)
			result = DBQzSQL::ConvertColumn(fConnection.Get(), table->fNumber, inField->fNumber, inDefinition.fKind);
		else
			result = RunBound(fConnection.Get(), "UPDATE data.qz_fields SET kind = ?3 WHERE table_number = ?1 AND number = ?2", { table->fNumber, inField->fNumber, inDefinition.fKind });
		for (auto& index : indexes)
			if (result == VE_OK)
				result = CreateSQLIndex(index.Get());
		return result;
	};
	return RunEdit(steps);
}

// --- Names and properties

VError CDBQzDatabase::RenameTable(CDBQzTable* inTable, const VString& inName, CDBQzContext* inContext)
{
	DBQzCatalogLock lock;
	VError err = CheckTableEditable(inTable, inContext);
	// The table is passed as its own exception, so giving it the name it already has is not a
	// duplicate. Like the other edits built on StoreCatalogColumn, a rename sets no data step and
	// touches only the structure.
	if (err == VE_OK)
		err = CheckTableName(inName, inTable);
	if (err == VE_OK)
		err = StoreCatalogColumn(
			inTable, nullptr, "name", [&](DBQzStatement& ioUpdate, int inIndex) { ioUpdate.BindString(inIndex, inName); }, [&] { inTable->fName = inName; });
	return err;
}

VError CDBQzDatabase::RenameField(CDBQzField* inField, const VString& inName, CDBQzContext* inContext)
{
	DBQzCatalogLock lock;
	VError err = CheckFieldEditable(inField, inContext);
	if (err == VE_OK)
		err = CheckFieldName(inField->fTable, inName, inField);
	if (err == VE_OK)
		err = StoreCatalogColumn(
			inField->fTable, inField, "name", [&](DBQzStatement& ioUpdate, int inIndex) { ioUpdate.BindString(inIndex, inName); }, [&] { inField->fName = inName; });
	return err;
}

VError CDBQzDatabase::StoreTableProperties(CDBQzTable* inTable, const std::vector<uBYTE>& inData, CDBQzContext* inContext)
{
	DBQzCatalogLock lock;
	VError err = CheckTableEditable(inTable, inContext);
	// The bytes are tested before the edit begins, then the same bytes go to the row and to
	// memory, so the two agree without the bag being encoded again.
	if (err == VE_OK && !IsStoredPropertyBag(inData))
		err = VE_DBQZ_INVALID_ARGUMENT;
	if (err == VE_OK)
		err = StoreCatalogColumn(
			inTable, nullptr, "properties", [&](DBQzStatement& ioUpdate, int inIndex) { ioUpdate.BindBlob(inIndex, inData.data(), inData.size()); }, [&] { inTable->fProperties = inData; });
	return err;
}

VError CDBQzDatabase::StoreFieldProperties(CDBQzField* inField, const std::vector<uBYTE>& inData, CDBQzContext* inContext)
{
	DBQzCatalogLock lock;
	VError err = CheckFieldEditable(inField, inContext);
	if (err == VE_OK && !IsStoredPropertyBag(inData))
		err = VE_DBQZ_INVALID_ARGUMENT;
	if (err == VE_OK)
		err = StoreCatalogColumn(
			inField->fTable, inField, "properties", [&](DBQzStatement& ioUpdate, int inIndex) { ioUpdate.BindBlob(inIndex, inData.data(), inData.size()); }, [&] { inField->fProperties = inData; });
	return err;
}

VError CDBQzDatabase::StoreRelationProperties(CDBQzRelation* inRelation, const std::vector<uBYTE>& inData, bool inOne, bool inMany, CDBQzContext* inContext)
{
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	if (err != VE_OK)
		return err;
	if (!inRelation || inRelation->fDatabase != this || !IsStoredPropertyBag(inData))
		return VE_DBQZ_INVALID_ARGUMENT;
	// The lock is judged by the relation and by the table it starts from; the table at its end is
	// not asked about.
	if (IsLockedByOther(inContext, inRelation->fUUID, inRelation->fStart->fTable->fUUID))
		return VE_DBQZ_LOCKED_FOR_EDIT;
	EditSteps steps;
	steps.fStructure = [&] {
		DBQzStatement update;
		VError result = fConnection->Prepare("UPDATE main.qz_relations SET properties = ?2, one_automatic = ?3, many_automatic = ?4 WHERE number = ?1", update);
		if (result == VE_OK) {
			update.BindLong8(1, inRelation->fNumber);
			update.BindBlob(2, inData.data(), inData.size());
			update.BindLong8(3, inOne ? 1 : 0);
			update.BindLong8(4, inMany ? 1 : 0);
			result = update.Run();
		}
		return result;
	};
	// The properties and both automatic flags are replaced together, in the row and then in
	// memory. No stamp rises here, unlike in StoreCatalogColumn.
	steps.fApply = [&] {
		inRelation->fProperties = inData;
		inRelation->fOneAutomatic = inOne;
		inRelation->fManyAutomatic = inMany;
	};
	return RunEdit(steps);
}

// --- Relations

CDBQzRelation* CDBQzDatabase::CreateRelation(CDBQzContext* inContext, CDBQzField* inStart, CDBQzField* inEnd, const VString& inName, bool inOneAutomatic, bool inManyAutomatic, VError* outError, const VUUID* inUUID)
{
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	// Order matters in this condition: the null tests come first, then membership of this
	// database, then the link to a table. The lines after it may then follow fStart's and fEnd's
	// pointers as long as err is still VE_OK.
	if (err == VE_OK && (!inStart || !inEnd || inStart->fDatabase != this || inEnd->fDatabase != this || !inStart->fTable || !inEnd->fTable))
		err = VE_DBQZ_FIELD_DELETED;
	if (err == VE_OK && IsLockedByOther(inContext, inStart->fUUID, inStart->fTable->fUUID))
		err = VE_DBQZ_LOCKED_FOR_EDIT;
	// One relation leaves a field.
	if (err == VE_OK)
		for (auto& relation : fRelations)
			if (relation->fStart.Get() == inStart)
				err = VE_DBQZ_RELATION_EXISTS;
	// Subtables are related to their storage only, by the engine.
	if (err == VE_OK && (inStart->fDefinition.fKind == DBK_SUBTABLE || inEnd->fDefinition.fKind == DBK_SUBTABLE || inStart->fDefinition.fKind == DBK_SUBTABLE_KEY))
		err = VE_DBQZ_INCOMPATIBLE_KINDS;
	// Apart from a DBK_LONG start, which may lead to a field of another SQL type, both ends must
	// have the same SQL type. Kinds may differ if they are stored alike. The std::string again
	// makes this a comparison of text.
	if (err == VE_OK && inStart->fDefinition.fKind != DBK_LONG && GetSQLTypeOfFieldKind(inStart->fDefinition.fKind) != std::string(GetSQLTypeOfFieldKind(inEnd->fDefinition.fKind)))
		err = VE_DBQZ_INCOMPATIBLE_KINDS;
	VRefPtr<CDBQzRelation> relation;
	if (err == VE_OK) {
		relation.Adopt(new CDBQzRelation);
		relation->fNumber = fNextRelationNumber;
		relation->fUUID = GivenOrNewUUID(inUUID);
		relation->fName = inName;
		// The relation holds references of its own to both fields, so they stay alive as long as
		// it does, even after they are removed from their tables.
		relation->fStart = VRefPtr<CDBQzField>(inStart);
		relation->fEnd = VRefPtr<CDBQzField>(inEnd);
		relation->fOneAutomatic = inOneAutomatic;
		relation->fManyAutomatic = inManyAutomatic;
		EditSteps steps;
		steps.fStructure = [&] { return InsertRelationRow(relation.Get()); };
		steps.fApply = [&] {
			relation->fDatabase = this;
			fNextRelationNumber++;
			fRelations.push_back(relation);
		};
		err = RunEdit(steps);
	}
	if (outError)
		*outError = err;
	return err == VE_OK ? relation.Forget() : nullptr;
}

VError CDBQzDatabase::DeleteRelation(CDBQzContext* inContext, CDBQzRelation* inRelation)
{
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	if (err != VE_OK)
		return err;
	if (!inRelation || inRelation->fDatabase != this)
		return VE_DBQZ_INVALID_ARGUMENT;
	// A subtable's relation goes with its subtable field.
	if (inRelation->fKind == DBR_SUBTABLE)
		return VE_DBQZ_INVALID_ARGUMENT;
	if (inRelation->fStart->fTable && IsLockedByOther(inContext, inRelation->fUUID, inRelation->fStart->fTable->fUUID))
		return VE_DBQZ_LOCKED_FOR_EDIT;
	// DetachRelations drops the catalog's reference, which may be the last one; this keeps the
	// relation alive through the edit.
	VRefPtr<CDBQzRelation> relation(inRelation);
	EditSteps steps;
	steps.fStructure = [&] { return RemoveRelationRows(inRelation); };
	steps.fApply = [&] { DetachRelations({ relation }); };
	return RunEdit(steps);
}

// --- Indexes

VError CDBQzDatabase::RunIndexEditWhenWritable(const std::function<VError()>& inEdit)
{
	// Waits for the write lock without holding the catalog lock. Each attempt fails at once if the
	// database is busy, then the catalog lock is let go before the next try, so other threads can
	// work meanwhile. The edits take the catalog lock again inside this one, so it must allow
	// nesting.
	auto start = std::chrono::steady_clock::now();
	for (;;) {
		VError err = VE_OK;
		std::chrono::milliseconds timeout{ 0 };
		{
			DBQzCatalogLock lock;
			if (!fConnection)
				return inEdit();
			// The connection's own timeout becomes the limit for the whole wait. It is read, set
			// to 0 and restored under one hold of the lock, so that others who take the lock never
			// find the 0.
			timeout = fConnection->GetBusyTimeout();
			fConnection->SetBusyTimeout(std::chrono::milliseconds(0));
			err = inEdit();
			if (fConnection)
				fConnection->SetBusyTimeout(timeout);
		}
		// Only a busy answer is tried again; other errors return at once. The first attempt is
		// made in any case, so a timeout of 0 means exactly one try.
		if (err != VE_DBQZ_BUSY_TIMEOUT || std::chrono::steady_clock::now() - start >= timeout)
			return err;
		VTask::Sleep(5);
	}
}

CDBQzIndex* CDBQzDatabase::CreateIndex(CDBQzContext* inContext, CDBQzTable* inTable, const std::vector<sWORD>& inFieldNumbers, bool inUnique, const VString& inName, VError* outError, const VUUID* inUUID, bool inKeyword)
{
	CDBQzIndex* made = nullptr;
	VError err = RunIndexEditWhenWritable([&] {
		VError result = VE_OK;
		// Overwritten by each attempt, so the index handed out belongs to the last one, as does
		// the error. A repeated attempt makes a new index object.
		made = CreateIndexNow(inContext, inTable, inFieldNumbers, inUnique, inName, &result, inUUID, inKeyword);
		return result;
	});
	if (outError)
		*outError = err;
	return made;
}

CDBQzIndex* CDBQzDatabase::CreateIndexNow(CDBQzContext* inContext, CDBQzTable* inTable, const std::vector<sWORD>& inFieldNumbers, bool inUnique, const VString& inName, VError* outError, const VUUID* inUUID, bool inKeyword)
{
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	if (err == VE_OK && (!inTable || inTable->fDatabase != this))
		err = VE_DBQZ_TABLE_DELETED;
	if (err == VE_OK && inFieldNumbers.empty())
		err = VE_DBQZ_INVALID_ARGUMENT;
	// A keyword index reads the words of one text field of a table of records, and is never unique.
	if (err == VE_OK && inKeyword && (inFieldNumbers.size() != 1 || inUnique || inTable->fSpecialKind == DBT_OWN_RECORDS))
		err = VE_DBQZ_INVALID_ARGUMENT;
	// The loop condition on err comes first because inTable may be null when an earlier check
	// failed. Each field must exist in the table; subtable fields can't be indexed, and a keyword
	// index takes only the string and text kinds.
	for (sWORD number : inFieldNumbers) {
		if (err != VE_OK)
			break;
		VRefPtr<CDBQzField> field(inTable->RetainField(number), false);
		if (!field)
			err = VE_DBQZ_FIELD_DELETED;
		else if (field->fDefinition.fKind == DBK_SUBTABLE)
			err = VE_DBQZ_INVALID_FIELD_KIND;
		else if (inKeyword && field->fDefinition.fKind != DBK_STRING && field->fDefinition.fKind != DBK_TEXT)
			err = VE_DBQZ_INVALID_FIELD_KIND;
	}
	if (err == VE_OK && IsLockedByOther(inContext, inTable->fUUID, inTable->fUUID))
		err = VE_DBQZ_LOCKED_FOR_EDIT;
	VRefPtr<CDBQzIndex> index;
	if (err == VE_OK) {
		index.Adopt(new CDBQzIndex);
		index->fNumber = fNextIndexNumber;
		index->fUUID = GivenOrNewUUID(inUUID);
		index->fName = inName;
		index->fTableNumber = inTable->fNumber;
		index->fFieldNumbers = inFieldNumbers;
		index->fUnique = inUnique;
		index->fKeyword = inKeyword;
		err = BuildIndex(inTable, index.Get());
	}
	if (outError)
		*outError = err;
	return err == VE_OK ? index.Forget() : nullptr;
}

VError CDBQzDatabase::InsertIndexRows(CDBQzIndex* inIndex, bool inBuilding)
{
	DBQzStatement insert;
	VError err = fConnection->Prepare("INSERT INTO main.qz_indexes(number, uuid, name, table_number, is_unique, kind, building) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)", insert);
	if (err == VE_OK) {
		insert.BindLong8(1, inIndex->fNumber);
		insert.BindUUID(2, inIndex->fUUID);
		insert.BindString(3, inIndex->fName);
		insert.BindLong8(4, inIndex->fTableNumber);
		insert.BindLong8(5, inIndex->fUnique ? 1 : 0);
		insert.BindLong8(6, inIndex->fKeyword ? CDBQzIndex::kKeywordKind : 0);
		insert.BindLong8(7, inBuilding ? 1 : 0);
		err = insert.Run();
	}
	// Positions start at 1 and keep the order given, which is part of what the index is: fields {
	// 4, 2 } become the rows (1, 4) and (2, 2).
	for (size_t i = 0; i < inIndex->fFieldNumbers.size() && err == VE_OK; ++i)
		err = RunBound(fConnection.Get(), "INSERT INTO main.qz_index_fields(index_number, position, field_number) VALUES(?1, ?2, ?3)", { inIndex->fNumber, sLONG8(i + 1), inIndex->fFieldNumbers[i] });
	return err;
}

// The structure's rows come first, marked building; then the data file's SQL index, which may
// take long; then the mark goes, which makes the index. The files commit apart: an end of the
// process before the mark went leaves it, and the next open with the data file takes the
// index away (SettleBuildingIndexes), as a build that fails does at once.
VError CDBQzDatabase::BuildIndex(CDBQzTable* inTable, CDBQzIndex* inIndex)
{
	// The SQL index of a table of the structure's own records is made with its catalog rows.
	bool own = inTable->fSpecialKind == DBT_OWN_RECORDS;
	// Without a data file, or for the structure's own records, there is no second file to wait
	// for. One transaction then does it all and no mark is needed.
	bool building = fHasData && !own;
	// Makes the index part of the catalog in memory. While a build is under way this is put off to
	// the very end, so fIndexes doesn't show an index whose SQL index isn't finished.
	auto attach = [&] {
		inIndex->fDatabase = this;
		inTable->fStamp++;
		fIndexes.push_back(VRefPtr<CDBQzIndex>(inIndex));
	};
	EditSteps steps;
	steps.fStructure = [&] {
		VError result = own ? CreateSQLIndex(inIndex) : VE_OK;
		if (result == VE_OK)
			result = InsertIndexRows(inIndex, building);
		// With a build still to come, the table's stamp stays as it is and rises later, together
		// with the removal of the mark.
		return result == VE_OK && !building ? SetTableStamp(inTable, inTable->fStamp + 1) : result;
	};
	steps.fApply = [&] {
		// The number is used up as soon as the rows are committed, even if the build then fails.
		// If index 8 fails and its rows can't be removed either, the next index is 9 and doesn't
		// collide with them.
		fNextIndexNumber++;
		if (!building)
			attach();
	};
	VError err = RunEdit(steps);
	if (err != VE_OK || !building)
		return err;
	DBQzConnection* connection = fConnection.Get();
	// The user may stop this build: its transaction then leaves no SQL index.
	err = InTransaction(connection, [&] { return CreateSQLIndex(inIndex, true); });
	// Remembers how far the build came: if the SQL index was committed and only the step after it
	// failed, that SQL index has to be dropped as well.
	bool built = err == VE_OK;
	if (built) {
		err = InTransaction(connection, [&] {
			VError result = RunBound(connection, "UPDATE main.qz_indexes SET building = 0 WHERE number = ?1", { inIndex->fNumber });
			return result == VE_OK ? SetTableStamp(inTable, inTable->fStamp + 1) : result;
		});
	}
	if (err != VE_OK) {
		// Should this fail too, the next open settles what is left.
		if (built)
			(void)InTransaction(connection, [&] { return DropDataIndex(inIndex->fNumber); });
		(void)InTransaction(connection, [&] { return RemoveIndexRows(inIndex); });
		// Returns the error that stopped the build, whatever the clean-up answered. The index was
		// never attached, so memory needs no undoing.
		return err;
	}
	attach();
	return VE_OK;
}

VError CDBQzDatabase::SettleBuildingIndexes()
{
	// Collected into a list of its own first, because DetachIndexes erases from fIndexes while it
	// goes through the list it is given.
	std::vector<VRefPtr<CDBQzIndex>> building;
	for (auto& index : fIndexes)
		if (index->fBuilding)
			building.push_back(index);
	if (!fHasData || building.empty())
		return VE_OK;
	// The build never answered: its SQL index goes (whether or not it was made), then its rows.
	if (!fReadOnly) {
		// One transaction covers all the unfinished indexes, so either all of them go or none
		// does. If it fails, the return below leaves the catalog in memory as it was.
		VError err = InTransaction(fConnection.Get(), [&] {
			VError result = VE_OK;
			for (auto& index : building) {
				if (result == VE_OK)
					result = DropDataIndex(index->fNumber);
				if (result == VE_OK)
					result = RemoveIndexRows(index.Get());
			}
			return result;
		});
		if (err != VE_OK)
			return err;
	}
	// Done for read-only files too: their rows stay, but the unfinished indexes leave the catalog
	// in memory.
	DetachIndexes(building);
	return VE_OK;
}

VError CDBQzDatabase::DeleteIndex(CDBQzContext* inContext, CDBQzIndex* inIndex)
{
	return RunIndexEditWhenWritable([&] { return DeleteIndexNow(inContext, inIndex); });
}

VError CDBQzDatabase::DeleteIndexNow(CDBQzContext* inContext, CDBQzIndex* inIndex)
{
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	if (err != VE_OK)
		return err;
	if (!inIndex || inIndex->fDatabase != this)
		return VE_DBQZ_INVALID_ARGUMENT;
	// May be null when the table's slot is empty; the lock test and the stamps are then left out
	// and the index can still be deleted.
	CDBQzTable* table = GetTable(inIndex->fTableNumber);
	if (table && IsLockedByOther(inContext, table->fUUID, table->fUUID))
		return VE_DBQZ_LOCKED_FOR_EDIT;
	// The finishing step reads the index's number after DetachIndexes has dropped the catalog's
	// reference, so this one has to last until RunEdit returns.
	VRefPtr<CDBQzIndex> index(inIndex);
	EditSteps steps;
	bool own = IsOwnRecordsIndex(inIndex);
	// An index on the structure's own records lives in the main file, so its SQL index is dropped
	// in the same transaction as its rows. Other indexes lose their rows here, and their SQL index
	// goes from the data file in the finishing step.
	steps.fStructure = [&] {
		VError result = RemoveIndexRows(inIndex);
		if (result == VE_OK && own)
			result = fConnection->Execute("DROP INDEX IF EXISTS main." + DBQzSQL::IndexName(inIndex->fNumber));
		return result == VE_OK && table ? SetTableStamp(table, table->fStamp + 1) : result;
	};
	steps.fApply = [&] {
		if (table)
			table->fStamp++;
		DetachIndexes({ index });
	};
	if (!own)
		steps.fFinishData = [&] { return DropDataIndex(inIndex->fNumber); };
	return RunEdit(steps);
}
