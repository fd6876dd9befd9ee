// Structure edits: each runs in one write transaction over both files, and the catalog
// objects in memory change only after it committed.

#include "platform/engine/CDBQzDatabase.h"

#include "platform/engine/CDBQzContext.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzSQL.h"

#include "platform/base/VValueBag.h"

#include <unicode/uchar.h>

#include <algorithm>

using namespace ulmo;

namespace {

constexpr VIndex kMaxNameLength = 31;

// Names are used in code ("[Table]Field"): a letter or underscore first, then letters,
// digits, underscores and inner spaces.
bool IsValidName(const VString& inName)
{
	VIndex length = inName.GetLength();
	if (length < 1 || length > kMaxNameLength)
		return false;
	const UniChar* chars = inName.GetCPointer();
	for (VIndex i = 0; i < length; ++i) {
		UniChar c = chars[i];
		if (c >= 0xD800 && c <= 0xDFFF)
			return false;
		bool letter = c == '_' || u_isalpha(c);
		if (i == 0 ? !letter : !(letter || u_isdigit(c) || c == ' '))
			return false;
	}
	return chars[length - 1] != ' ';
}

// Rolls back unless committed.
class WriteTransaction {
public:
	explicit WriteTransaction(DBQzConnection* inConnection) : fConnection(inConnection) {}
	~WriteTransaction()
	{
		if (fBegun && !fDone)
			fConnection->Rollback();
	}
	VError Begin()
	{
		VError err = fConnection->BeginWrite();
		fBegun = err == VE_OK;
		return err;
	}
	VError Commit()
	{
		fDone = true;
		return fConnection->Commit();
	}

private:
	DBQzConnection* fConnection;
	bool fBegun = false;
	bool fDone = false;
};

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

}	// namespace

VError CDBQzDatabase::CheckTableNameSyntax(const VString& inName)
{
	return IsValidName(inName) ? VE_OK : VE_DBQZ_INVALID_TABLE_NAME;
}

VError CDBQzDatabase::CheckFieldNameSyntax(const VString& inName)
{
	return IsValidName(inName) ? VE_OK : VE_DBQZ_INVALID_FIELD_NAME;
}

VError CDBQzDatabase::CheckTableName(const VString& inName, const CDBQzTable* inExcept) const
{
	if (!IsValidName(inName))
		return VE_DBQZ_INVALID_TABLE_NAME;
	DBQzCatalogLock lock;
	for (auto& table : fTables)
		if (table && table.Get() != inExcept && table->fName.EqualToString(inName))
			return VE_DBQZ_DUPLICATE_TABLE_NAME;
	return VE_OK;
}

VError CDBQzDatabase::CheckFieldName(const CDBQzTable* inTable, const VString& inName, const CDBQzField* inExcept) const
{
	if (!IsValidName(inName))
		return VE_DBQZ_INVALID_FIELD_NAME;
	if (!inTable)
		return VE_OK;
	DBQzCatalogLock lock;
	for (auto& field : inTable->fFields)
		if (field && field.Get() != inExcept && field->fName.EqualToString(inName))
			return VE_DBQZ_DUPLICATE_FIELD_NAME;
	return VE_OK;
}

VError CDBQzDatabase::BumpTableStamp(CDBQzTable* inTable)
{
	return RunBound(fConnection.Get(), "UPDATE main.qz_tables SET stamp = ?2 WHERE number = ?1", { inTable->fNumber, sLONG8(inTable->fStamp + 1) });
}

CDBQzTable* CDBQzDatabase::CreateTable(CDBQzContext* inContext, const VString& inName, sWORD inNumber, VError* outError)
{
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	if (err == VE_OK)
		err = CheckTableName(inName, nullptr);
	sLONG number = inNumber == 0 ? sLONG(fTables.size()) + 1 : inNumber;
	if (err == VE_OK && (number < 1 || number > kMaxObjectNumber))
		err = VE_DBQZ_INVALID_NUMBER;
	if (err == VE_OK && GetTable(number))
		err = VE_DBQZ_NUMBER_IN_USE;

	VRefPtr<CDBQzTable> table;
	if (err == VE_OK) {
		table.Adopt(new CDBQzTable);
		table->fNumber = sWORD(number);
		table->fUUID = VUUID::Generate();
		table->fName = inName;
	}
	WriteTransaction transaction(fConnection.Get());
	if (err == VE_OK)
		err = transaction.Begin();
	DBQzStatement insert;
	if (err == VE_OK)
		err = fConnection->Prepare("INSERT INTO main.qz_tables(number, uuid, name, special_kind, stamp, field_slots, properties) VALUES(?1, ?2, ?3, ?4, ?5, 0, NULL)", insert);
	if (err == VE_OK) {
		insert.BindLong8(1, number);
		insert.BindUUID(2, table->fUUID);
		insert.BindString(3, inName);
		insert.BindLong8(4, table->fSpecialKind);
		insert.BindLong8(5, table->fStamp);
		err = insert.Run();
	}
	sWORD slots = std::max<sWORD>(sWORD(fTables.size()), sWORD(number));
	if (err == VE_OK)
		err = SetInfo("table_slots", slots);
	if (err == VE_OK)
		err = CreateDataTable(table.Get());
	if (err == VE_OK)
		err = transaction.Commit();
	if (outError)
		*outError = err;
	if (err != VE_OK)
		return nullptr;

	table->fDatabase = this;
	if (fTables.size() < size_t(slots))
		fTables.resize(size_t(slots));
	fTables[size_t(number - 1)] = table;
	return table.Forget();
}

// What every edit of a table or field checks first: the files are writable, the object is
// still in this database, and no other context holds it for edit.
VError CDBQzDatabase::CheckTableEditable(CDBQzTable* inTable, CDBQzContext* inContext) const
{
	VError err = CheckWritable();
	if (err != VE_OK)
		return err;
	if (!inTable || inTable->fDatabase != this)
		return VE_DBQZ_TABLE_DELETED;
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
	std::vector<VRefPtr<CDBQzTable>> doomed{ VRefPtr<CDBQzTable>(inTable) };
	for (size_t i = 0; i < doomed.size(); ++i) {
		for (auto& relation : fRelations) {
			if (relation->fKind == DBR_SUBTABLE && relation->fEnd->fTable == doomed[i].Get()) {
				VRefPtr<CDBQzTable> storage(relation->fStart->fTable);
				if (std::find(doomed.begin(), doomed.end(), storage) == doomed.end())
					doomed.push_back(storage);
			}
		}
	}
	auto touches = [&](CDBQzField* f) { return std::any_of(doomed.begin(), doomed.end(), [&](auto& t) { return f->fTable == t.Get(); }); };
	std::vector<VRefPtr<CDBQzRelation>> relations;
	for (auto& relation : fRelations)
		if (touches(relation->fStart.Get()) || touches(relation->fEnd.Get()))
			relations.push_back(relation);
	std::vector<VRefPtr<CDBQzIndex>> indexes;
	for (auto& index : fIndexes)
		if (std::any_of(doomed.begin(), doomed.end(), [&](auto& t) { return t->fNumber == index->fTableNumber; }))
			indexes.push_back(index);

	WriteTransaction transaction(fConnection.Get());
	err = transaction.Begin();
	for (auto& relation : relations)
		if (err == VE_OK)
			err = RemoveRelationRows(relation.Get());
	for (auto& index : indexes)
		if (err == VE_OK)
			err = RemoveIndexRows(index.Get());
	for (auto& table : doomed) {
		if (err == VE_OK)
			err = RunBound(fConnection.Get(), "DELETE FROM main.qz_tables WHERE number = ?1", { table->fNumber });
		if (err == VE_OK)
			err = RunBound(fConnection.Get(), "DELETE FROM main.qz_fields WHERE table_number = ?1", { table->fNumber });
		if (err == VE_OK)
			err = AddTombstone(fConnection.Get(), table->fUUID, table->fNumber, 0);
		if (err == VE_OK && fHasData)
			err = fConnection->Execute("DROP TABLE IF EXISTS data." + DBQzSQL::TableName(table->fNumber));
		if (err == VE_OK && fHasData)
			err = DBQzSQL::DeleteDataTableRows(fConnection.Get(), table->fNumber);
	}
	if (err == VE_OK)
		err = transaction.Commit();
	if (err != VE_OK)
		return err;

	for (auto& relation : relations) {
		relation->fDatabase = nullptr;
		fRelations.erase(std::find(fRelations.begin(), fRelations.end(), relation));
	}
	for (auto& index : indexes) {
		index->fDatabase = nullptr;
		fIndexes.erase(std::find(fIndexes.begin(), fIndexes.end(), index));
	}
	for (auto& table : doomed) {
		for (auto& field : table->fFields) {
			if (field) {
				field->fDatabase = nullptr;
				field->fTable = nullptr;
			}
		}
		table->fDatabase = nullptr;
		fTables[size_t(table->fNumber - 1)] = nullptr;
	}
	return VE_OK;
}

CDBQzField* CDBQzDatabase::AddField(CDBQzContext* inContext, CDBQzTable* inTable, const VString& inName, const DBQzFieldDefinition& inDefinition, sWORD inNumber, const VString* inStorageName, VError* outError)
{
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	if (err == VE_OK && (!inTable || inTable->fDatabase != this))
		err = VE_DBQZ_TABLE_DELETED;
	if (err == VE_OK && IsLockedByOther(inContext, inTable->fUUID, inTable->fUUID))
		err = VE_DBQZ_LOCKED_FOR_EDIT;
	if (err == VE_OK)
		err = CheckFieldName(inTable, inName, nullptr);
	if (err == VE_OK && (!IsValidFieldKind(inDefinition.fKind) || inDefinition.fKind == DBK_SUBTABLE_KEY || (inDefinition.fOptions & ~uLONG(DBF_ALL_OPTIONS)) != 0 || inDefinition.fLimitingLength < 0))
		err = VE_DBQZ_INVALID_FIELD_KIND;
	if (err == VE_OK && inDefinition.fKind == DBK_SUBTABLE && (!inStorageName || inTable->fSpecialKind == DBT_SUBTABLE_STORAGE))
		err = VE_DBQZ_INVALID_ARGUMENT;
	if (err == VE_OK && inDefinition.fKind == DBK_SUBTABLE)
		err = CheckTableName(*inStorageName, nullptr);
	sLONG number = inNumber == 0 ? sLONG(inTable ? inTable->fFields.size() : 0) + 1 : inNumber;
	if (err == VE_OK && (number < 1 || number > kMaxObjectNumber))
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
	field->fUUID = VUUID::Generate();
	field->fName = inName;
	field->fDefinition = inDefinition;
	field->fTable = inTable;	// needed by the data catalog rows; attached for good below

	WriteTransaction transaction(fConnection.Get());
	err = transaction.Begin();
	DBQzStatement insert;
	if (err == VE_OK)
		err = fConnection->Prepare("INSERT INTO main.qz_fields(table_number, number, uuid, name, kind, sub_kind, limiting_length, options, stamp, properties) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, NULL)", insert);
	if (err == VE_OK) {
		insert.BindLong8(1, inTable->fNumber);
		insert.BindLong8(2, number);
		insert.BindUUID(3, field->fUUID);
		insert.BindString(4, inName);
		insert.BindLong8(5, inDefinition.fKind);
		insert.BindLong8(6, inDefinition.fSubKind);
		insert.BindLong8(7, inDefinition.fLimitingLength);
		insert.BindLong8(8, inDefinition.fOptions);
		insert.BindLong8(9, field->fStamp);
		err = insert.Run();
	}
	sWORD slots = std::max<sWORD>(sWORD(inTable->fFields.size()), sWORD(number));
	if (err == VE_OK)
		err = RunBound(fConnection.Get(), "UPDATE main.qz_tables SET field_slots = ?2 WHERE number = ?1", { inTable->fNumber, slots });
	if (err == VE_OK)
		err = BumpTableStamp(inTable);
	if (err == VE_OK && fHasData)
		err = DBQzSQL::AddColumn(fConnection.Get(), field.Get());
	if (err == VE_OK)
		err = transaction.Commit();
	if (err != VE_OK) {
		field->fTable = nullptr;
		if (outError)
			*outError = err;
		return nullptr;
	}
	field->fDatabase = this;
	if (inTable->fFields.size() < size_t(slots))
		inTable->fFields.resize(size_t(slots));
	inTable->fFields[size_t(number - 1)] = field;
	inTable->fStamp++;

	if (inDefinition.fKind == DBK_SUBTABLE) {
		// The storage table and its owner field, then the relation from that field to the
		// subtable field. Should one of them fail, the subtable field goes again.
		VRefPtr<CDBQzTable> storage(CreateTable(inContext, *inStorageName, 0, &err), false);
		if (storage) {
			storage->fSpecialKind = DBT_SUBTABLE_STORAGE;
			err = RunBound(fConnection.Get(), "UPDATE main.qz_tables SET special_kind = ?2 WHERE number = ?1", { storage->fNumber, DBT_SUBTABLE_STORAGE });
		}
		VRefPtr<CDBQzField> owner;
		if (err == VE_OK) {
			DBQzFieldDefinition ownerDefinition;
			ownerDefinition.fKind = DBK_SUBTABLE_KEY;
			// The owner field's kind is not one callers may make; add it directly.
			DBQzFieldDefinition plain = ownerDefinition;
			plain.fKind = DBK_LONG;
			owner.Adopt(AddField(inContext, storage.Get(), VString("owner"), plain, 0, nullptr, &err));
			if (owner)
				err = ChangeFieldDefinition(owner.Get(), ownerDefinition, inContext);
			// The link is the engine's own: lists of fields leave it out.
			if (err == VE_OK) {
				VRefPtr<VValueBag> hidden(new VValueBag, false);
				hidden->SetBool("visible", false);
				err = owner->SetProperties(hidden.Get(), inContext);
			}
		}
		VRefPtr<CDBQzRelation> relation;
		if (err == VE_OK) {
			relation.Adopt(CreateRelation(inContext, owner.Get(), field.Get(), *inStorageName, false, false, &err));
			if (relation) {
				err = RunBound(fConnection.Get(), "UPDATE main.qz_relations SET kind = ?2 WHERE number = ?1", { relation->fNumber, DBR_SUBTABLE });
				if (err == VE_OK)
					relation->fKind = DBR_SUBTABLE;
			}
		}
		if (err != VE_OK) {
			// Undoing after a failure: the first error is the one reported.
			if (relation)
				(void)DeleteRelation(inContext, relation.Get());
			if (storage && storage->fDatabase)
				(void)DeleteTable(inContext, storage.Get());
			(void)RemoveField(inContext, field.Get());
			if (outError)
				*outError = err;
			return nullptr;
		}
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
		return VE_DBQZ_INVALID_ARGUMENT;	// goes with its subtable field

	std::vector<VRefPtr<CDBQzRelation>> relations;
	VRefPtr<CDBQzTable> storage;
	for (auto& relation : fRelations) {
		if (relation->fStart.Get() == inField || relation->fEnd.Get() == inField) {
			relations.push_back(relation);
			if (relation->fKind == DBR_SUBTABLE)
				storage = VRefPtr<CDBQzTable>(relation->fStart->fTable);
		}
	}
	std::vector<VRefPtr<CDBQzIndex>> indexes;
	for (auto& index : fIndexes)
		if (index->fTableNumber == table->fNumber && std::count(index->fFieldNumbers.begin(), index->fFieldNumbers.end(), inField->fNumber))
			indexes.push_back(index);

	WriteTransaction transaction(fConnection.Get());
	err = transaction.Begin();
	for (auto& relation : relations)
		if (err == VE_OK)
			err = RemoveRelationRows(relation.Get());
	for (auto& index : indexes)
		if (err == VE_OK)
			err = RemoveIndexRows(index.Get());
	if (err == VE_OK)
		err = RunBound(fConnection.Get(), "DELETE FROM main.qz_fields WHERE table_number = ?1 AND number = ?2", { table->fNumber, inField->fNumber });
	if (err == VE_OK)
		err = AddTombstone(fConnection.Get(), inField->fUUID, table->fNumber, inField->fNumber);
	if (err == VE_OK)
		err = BumpTableStamp(table);
	if (err == VE_OK && fHasData)
		err = DBQzSQL::DropColumn(fConnection.Get(), table->fNumber, inField->fNumber);
	if (err == VE_OK)
		err = transaction.Commit();
	if (err != VE_OK)
		return err;

	for (auto& relation : relations) {
		relation->fDatabase = nullptr;
		fRelations.erase(std::find(fRelations.begin(), fRelations.end(), relation));
	}
	for (auto& index : indexes) {
		index->fDatabase = nullptr;
		fIndexes.erase(std::find(fIndexes.begin(), fIndexes.end(), index));
	}
	VRefPtr<CDBQzField> keep(inField);
	table->fFields[size_t(inField->fNumber - 1)] = nullptr;
	table->fStamp++;
	inField->fDatabase = nullptr;
	inField->fTable = nullptr;
	if (storage && storage->fDatabase)
		return DeleteTable(inContext, storage.Get());
	return VE_OK;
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
	bool ownerField = inDefinition.fKind == DBK_SUBTABLE_KEY;
	if (ownerField && !(oldKind == DBK_LONG && table->fSpecialKind == DBT_SUBTABLE_STORAGE))
		return VE_DBQZ_INVALID_FIELD_KIND;
	if (oldKind == DBK_SUBTABLE_KEY && inDefinition.fKind != DBK_SUBTABLE_KEY)
		return VE_DBQZ_INCOMPATIBLE_KINDS;

	bool newColumnType = std::string(GetSQLTypeOfFieldKind(oldKind)) != GetSQLTypeOfFieldKind(inDefinition.fKind);
	std::vector<VRefPtr<CDBQzIndex>> indexes;
	for (auto& index : fIndexes)
		if (index->fTableNumber == table->fNumber && std::count(index->fFieldNumbers.begin(), index->fFieldNumbers.end(), inField->fNumber))
			indexes.push_back(index);

	WriteTransaction transaction(fConnection.Get());
	err = transaction.Begin();
	DBQzStatement update;
	if (err == VE_OK)
		err = fConnection->Prepare("UPDATE main.qz_fields SET kind = ?3, sub_kind = ?4, limiting_length = ?5, options = ?6, stamp = ?7 WHERE table_number = ?1 AND number = ?2", update);
	if (err == VE_OK) {
		update.BindLong8(1, table->fNumber);
		update.BindLong8(2, inField->fNumber);
		update.BindLong8(3, inDefinition.fKind);
		update.BindLong8(4, inDefinition.fSubKind);
		update.BindLong8(5, inDefinition.fLimitingLength);
		update.BindLong8(6, inDefinition.fOptions);
		update.BindLong8(7, inField->fStamp + 1);
		err = update.Run();
	}
	if (err == VE_OK)
		err = BumpTableStamp(table);
	if (err == VE_OK && fHasData) {
		if (newColumnType)
			err = DBQzSQL::ConvertColumn(fConnection.Get(), table->fNumber, inField->fNumber, inDefinition.fKind);
		else
			err = RunBound(fConnection.Get(), "UPDATE data.qz_fields SET kind = ?3 WHERE table_number = ?1 AND number = ?2", { table->fNumber, inField->fNumber, inDefinition.fKind });
		for (auto& index : indexes)
			if (err == VE_OK)
				err = CreateSQLIndex(index.Get());
	}
	if (err == VE_OK)
		err = transaction.Commit();
	if (err != VE_OK)
		return err;
	inField->fDefinition = inDefinition;
	inField->fStamp++;
	table->fStamp++;
	return VE_OK;
}

// Writes one column of a table's catalog row and moves the table's stamp.
VError CDBQzDatabase::UpdateTableRow(CDBQzTable* inTable, const char* inColumn, const std::function<void(DBQzStatement&, int)>& inBind)
{
	DBQzStatement update;
	VError err = fConnection->Prepare(std::string("UPDATE main.qz_tables SET ") + inColumn + " = ?2, stamp = ?3 WHERE number = ?1", update);
	if (err == VE_OK) {
		update.BindLong8(1, inTable->fNumber);
		inBind(update, 2);
		update.BindLong8(3, inTable->fStamp + 1);
		err = update.Run();
	}
	if (err == VE_OK)
		inTable->fStamp++;
	return err;
}

// Writes one column of a field's catalog row; the field's and its table's stamps move together.
VError CDBQzDatabase::UpdateFieldRow(CDBQzField* inField, const char* inColumn, const std::function<void(DBQzStatement&, int)>& inBind)
{
	CDBQzTable* table = inField->fTable;
	WriteTransaction transaction(fConnection.Get());
	VError err = transaction.Begin();
	DBQzStatement update;
	if (err == VE_OK)
		err = fConnection->Prepare(std::string("UPDATE main.qz_fields SET ") + inColumn + " = ?3, stamp = ?4 WHERE table_number = ?1 AND number = ?2", update);
	if (err == VE_OK) {
		update.BindLong8(1, table->fNumber);
		update.BindLong8(2, inField->fNumber);
		inBind(update, 3);
		update.BindLong8(4, inField->fStamp + 1);
		err = update.Run();
	}
	if (err == VE_OK)
		err = BumpTableStamp(table);
	if (err == VE_OK)
		err = transaction.Commit();
	if (err == VE_OK) {
		inField->fStamp++;
		table->fStamp++;
	}
	return err;
}

VError CDBQzDatabase::RenameTable(CDBQzTable* inTable, const VString& inName, CDBQzContext* inContext)
{
	DBQzCatalogLock lock;
	VError err = CheckTableEditable(inTable, inContext);
	if (err == VE_OK)
		err = CheckTableName(inName, inTable);
	if (err == VE_OK)
		err = UpdateTableRow(inTable, "name", [&](DBQzStatement& ioUpdate, int inIndex) { ioUpdate.BindString(inIndex, inName); });
	if (err == VE_OK)
		inTable->fName = inName;
	return err;
}

VError CDBQzDatabase::RenameField(CDBQzField* inField, const VString& inName, CDBQzContext* inContext)
{
	DBQzCatalogLock lock;
	VError err = CheckFieldEditable(inField, inContext);
	if (err == VE_OK)
		err = CheckFieldName(inField->fTable, inName, inField);
	if (err == VE_OK)
		err = UpdateFieldRow(inField, "name", [&](DBQzStatement& ioUpdate, int inIndex) { ioUpdate.BindString(inIndex, inName); });
	if (err == VE_OK)
		inField->fName = inName;
	return err;
}

VError CDBQzDatabase::StoreTableProperties(CDBQzTable* inTable, const std::vector<uBYTE>& inData, CDBQzContext* inContext)
{
	DBQzCatalogLock lock;
	VError err = CheckTableEditable(inTable, inContext);
	if (err == VE_OK)
		err = UpdateTableRow(inTable, "properties", [&](DBQzStatement& ioUpdate, int inIndex) { ioUpdate.BindBlob(inIndex, inData.data(), inData.size()); });
	if (err == VE_OK)
		inTable->fProperties = inData;
	return err;
}

VError CDBQzDatabase::StoreFieldProperties(CDBQzField* inField, const std::vector<uBYTE>& inData, CDBQzContext* inContext)
{
	DBQzCatalogLock lock;
	VError err = CheckFieldEditable(inField, inContext);
	if (err == VE_OK)
		err = UpdateFieldRow(inField, "properties", [&](DBQzStatement& ioUpdate, int inIndex) { ioUpdate.BindBlob(inIndex, inData.data(), inData.size()); });
	if (err == VE_OK)
		inField->fProperties = inData;
	return err;
}

VError CDBQzDatabase::StoreRelationProperties(CDBQzRelation* inRelation, const std::vector<uBYTE>& inData, bool inOne, bool inMany, CDBQzContext* inContext)
{
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	if (err != VE_OK)
		return err;
	if (!inRelation || inRelation->fDatabase != this)
		return VE_DBQZ_INVALID_ARGUMENT;
	if (IsLockedByOther(inContext, inRelation->fUUID, inRelation->fStart->fTable->fUUID))
		return VE_DBQZ_LOCKED_FOR_EDIT;
	DBQzStatement update;
	err = fConnection->Prepare("UPDATE main.qz_relations SET properties = ?2, one_automatic = ?3, many_automatic = ?4 WHERE number = ?1", update);
	if (err == VE_OK) {
		update.BindLong8(1, inRelation->fNumber);
		update.BindBlob(2, inData.data(), inData.size());
		update.BindLong8(3, inOne ? 1 : 0);
		update.BindLong8(4, inMany ? 1 : 0);
		err = update.Run();
	}
	if (err == VE_OK) {
		inRelation->fProperties = inData;
		inRelation->fOneAutomatic = inOne;
		inRelation->fManyAutomatic = inMany;
	}
	return err;
}

CDBQzRelation* CDBQzDatabase::CreateRelation(CDBQzContext* inContext, CDBQzField* inStart, CDBQzField* inEnd, const VString& inName, bool inOneAutomatic, bool inManyAutomatic, VError* outError)
{
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	if (err == VE_OK && (!inStart || !inEnd || inStart->fDatabase != this || inEnd->fDatabase != this || !inStart->fTable || !inEnd->fTable))
		err = VE_DBQZ_FIELD_DELETED;
	if (err == VE_OK && IsLockedByOther(inContext, inStart->fUUID, inStart->fTable->fUUID))
		err = VE_DBQZ_LOCKED_FOR_EDIT;
	// One relation leaves a field.
	if (err == VE_OK)
		for (auto& relation : fRelations)
			if (relation->fStart.Get() == inStart)
				err = VE_DBQZ_RELATION_EXISTS;
	if (err == VE_OK && inStart->fDefinition.fKind != DBK_SUBTABLE_KEY && inStart->fDefinition.fKind != DBK_LONG && GetSQLTypeOfFieldKind(inStart->fDefinition.fKind) != std::string(GetSQLTypeOfFieldKind(inEnd->fDefinition.fKind)))
		err = VE_DBQZ_INCOMPATIBLE_KINDS;
	if (err != VE_OK) {
		if (outError)
			*outError = err;
		return nullptr;
	}
	VRefPtr<CDBQzRelation> relation(new CDBQzRelation, false);
	relation->fNumber = fNextRelationNumber;
	relation->fUUID = VUUID::Generate();
	relation->fName = inName;
	relation->fStart = VRefPtr<CDBQzField>(inStart);
	relation->fEnd = VRefPtr<CDBQzField>(inEnd);
	relation->fOneAutomatic = inOneAutomatic;
	relation->fManyAutomatic = inManyAutomatic;
	DBQzStatement insert;
	err = fConnection->Prepare("INSERT INTO main.qz_relations(number, uuid, name, kind, start_table, start_field, end_table, end_field, one_automatic, many_automatic, properties) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, NULL)", insert);
	if (err == VE_OK) {
		insert.BindLong8(1, relation->fNumber);
		insert.BindUUID(2, relation->fUUID);
		insert.BindString(3, inName);
		insert.BindLong8(4, relation->fKind);
		insert.BindLong8(5, inStart->fTable->fNumber);
		insert.BindLong8(6, inStart->fNumber);
		insert.BindLong8(7, inEnd->fTable->fNumber);
		insert.BindLong8(8, inEnd->fNumber);
		insert.BindLong8(9, inOneAutomatic ? 1 : 0);
		insert.BindLong8(10, inManyAutomatic ? 1 : 0);
		err = insert.Run();
	}
	if (outError)
		*outError = err;
	if (err != VE_OK)
		return nullptr;
	relation->fDatabase = this;
	fNextRelationNumber++;
	fRelations.push_back(relation);
	return relation.Forget();
}

VError CDBQzDatabase::RemoveRelationRows(CDBQzRelation* inRelation)
{
	return RunBound(fConnection.Get(), "DELETE FROM main.qz_relations WHERE number = ?1", { inRelation->fNumber });
}

VError CDBQzDatabase::DeleteRelation(CDBQzContext* inContext, CDBQzRelation* inRelation)
{
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	if (err != VE_OK)
		return err;
	if (!inRelation || inRelation->fDatabase != this)
		return VE_DBQZ_INVALID_ARGUMENT;
	if (inRelation->fStart->fTable && IsLockedByOther(inContext, inRelation->fUUID, inRelation->fStart->fTable->fUUID))
		return VE_DBQZ_LOCKED_FOR_EDIT;
	if ((err = RemoveRelationRows(inRelation)) != VE_OK)
		return err;
	inRelation->fDatabase = nullptr;
	fRelations.erase(std::find(fRelations.begin(), fRelations.end(), VRefPtr<CDBQzRelation>(inRelation)));
	return VE_OK;
}

CDBQzIndex* CDBQzDatabase::CreateIndex(CDBQzContext* inContext, CDBQzTable* inTable, const std::vector<sWORD>& inFieldNumbers, bool inUnique, const VString& inName, VError* outError)
{
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	if (err == VE_OK && (!inTable || inTable->fDatabase != this))
		err = VE_DBQZ_TABLE_DELETED;
	if (err == VE_OK && inFieldNumbers.empty())
		err = VE_DBQZ_INVALID_ARGUMENT;
	for (sWORD number : inFieldNumbers) {
		if (err != VE_OK)
			break;
		VRefPtr<CDBQzField> field(inTable->RetainField(number), false);
		if (!field)
			err = VE_DBQZ_FIELD_DELETED;
		else if (field->fDefinition.fKind == DBK_SUBTABLE)
			err = VE_DBQZ_INVALID_FIELD_KIND;
	}
	if (err == VE_OK && IsLockedByOther(inContext, inTable->fUUID, inTable->fUUID))
		err = VE_DBQZ_LOCKED_FOR_EDIT;
	if (err != VE_OK) {
		if (outError)
			*outError = err;
		return nullptr;
	}
	VRefPtr<CDBQzIndex> index(new CDBQzIndex, false);
	index->fNumber = fNextIndexNumber;
	index->fUUID = VUUID::Generate();
	index->fName = inName;
	index->fTableNumber = inTable->fNumber;
	index->fFieldNumbers = inFieldNumbers;
	index->fUnique = inUnique;

	WriteTransaction transaction(fConnection.Get());
	err = transaction.Begin();
	DBQzStatement insert;
	if (err == VE_OK)
		err = fConnection->Prepare("INSERT INTO main.qz_indexes(number, uuid, name, table_number, is_unique) VALUES(?1, ?2, ?3, ?4, ?5)", insert);
	if (err == VE_OK) {
		insert.BindLong8(1, index->fNumber);
		insert.BindUUID(2, index->fUUID);
		insert.BindString(3, inName);
		insert.BindLong8(4, inTable->fNumber);
		insert.BindLong8(5, inUnique ? 1 : 0);
		err = insert.Run();
	}
	for (size_t i = 0; i < inFieldNumbers.size() && err == VE_OK; ++i)
		err = RunBound(fConnection.Get(), "INSERT INTO main.qz_index_fields(index_number, position, field_number) VALUES(?1, ?2, ?3)", { index->fNumber, sLONG8(i + 1), inFieldNumbers[i] });
	if (err == VE_OK)
		err = BumpTableStamp(inTable);
	if (err == VE_OK)
		err = CreateSQLIndex(index.Get());
	if (err == VE_OK)
		err = transaction.Commit();
	if (outError)
		*outError = err;
	if (err != VE_OK)
		return nullptr;
	index->fDatabase = this;
	inTable->fStamp++;
	fNextIndexNumber++;
	fIndexes.push_back(index);
	return index.Forget();
}

VError CDBQzDatabase::RemoveIndexRows(CDBQzIndex* inIndex)
{
	VError err = RunBound(fConnection.Get(), "DELETE FROM main.qz_indexes WHERE number = ?1", { inIndex->fNumber });
	if (err == VE_OK)
		err = RunBound(fConnection.Get(), "DELETE FROM main.qz_index_fields WHERE index_number = ?1", { inIndex->fNumber });
	if (err == VE_OK && fHasData)
		err = fConnection->Execute("DROP INDEX IF EXISTS data." + DBQzSQL::IndexName(inIndex->fNumber));
	return err;
}

VError CDBQzDatabase::DeleteIndex(CDBQzContext* inContext, CDBQzIndex* inIndex)
{
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	if (err != VE_OK)
		return err;
	if (!inIndex || inIndex->fDatabase != this)
		return VE_DBQZ_INVALID_ARGUMENT;
	CDBQzTable* table = GetTable(inIndex->fTableNumber);
	if (table && IsLockedByOther(inContext, table->fUUID, table->fUUID))
		return VE_DBQZ_LOCKED_FOR_EDIT;
	WriteTransaction transaction(fConnection.Get());
	err = transaction.Begin();
	if (err == VE_OK)
		err = RemoveIndexRows(inIndex);
	if (err == VE_OK && table)
		err = BumpTableStamp(table);
	if (err == VE_OK)
		err = transaction.Commit();
	if (err != VE_OK)
		return err;
	if (table)
		table->fStamp++;
	inIndex->fDatabase = nullptr;
	fIndexes.erase(std::find(fIndexes.begin(), fIndexes.end(), VRefPtr<CDBQzIndex>(inIndex)));
	return VE_OK;
}
