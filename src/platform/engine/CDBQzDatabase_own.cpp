/*
 * Creates the tables of kind DBT_OWN_RECORDS, counts their records, and keeps two property bags as
 * rows of main.qz_info. Creating a table and the plain bag setters go through RunEdit with the SQL
 * work in fStructure; table creation adds an fApply step that publishes the new object in fTables.
 * The bag setter that takes a context bypasses RunEdit and writes on the connection the context
 * supplies. Bags are stored in encoded form, and an empty encoding is represented by the absence
 * of the row.
 */
#include "platform/engine/CDBQzDatabase.h"

#include "platform/base/VValueBag.h"

#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/DBQzBagCoding.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzSQL.h"

using namespace ulmo;

namespace {

constexpr const char* kExtraPropertiesKey = "extra_properties";
constexpr const char* kStructurePropertiesKey = "structure_properties";

} // namespace

// Gives false, not an error, when the index's table number no longer resolves to a table. inIndex
// itself must not be null.
bool CDBQzDatabase::IsOwnRecordsIndex(const CDBQzIndex* inIndex) const
{
	CDBQzTable* table = GetTable(inIndex->fTableNumber);
	return table && table->fSpecialKind == DBT_OWN_RECORDS;
}

// Builds the table and its fields as unattached objects first, so a bad name or kind is refused
// before any SQL runs. On success the caller receives its own reference, separate from the one
// fTables holds.
CDBQzTable* CDBQzDatabase::CreateOwnRecordsTable(CDBQzContext* inContext, const VString& inName, const std::vector<std::pair<VString, DBQzFieldDefinition>>& inFields, VError* outError)
{
	(void)inContext;
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	if (err == VE_OK)
		err = CheckTableName(inName, nullptr);
	if (err == VE_OK && (inFields.empty() || inFields.size() > size_t(kMaxObjectNumber)))
		err = VE_DBQZ_INVALID_ARGUMENT;
	// Numbers start at 1 and follow the length of fTables: with 4 slots in use the new table gets
	// number 5 and lands in slot 4. The bound is checked before the number is narrowed to sWORD.
	sLONG number = sLONG(fTables.size()) + 1;
	if (err == VE_OK && number > kMaxObjectNumber)
		err = VE_DBQZ_INVALID_NUMBER;
	VRefPtr<CDBQzTable> table;
	if (err == VE_OK) {
		table.Adopt(new CDBQzTable);
		table->fNumber = sWORD(number);
		table->fUUID = VUUID::Generate();
		table->fName = inName;
		table->fSpecialKind = DBT_OWN_RECORDS;
		for (auto& [name, definition] : inFields) {
			const sLONG kind = definition.fKind;
			if (CheckFieldNameSyntax(name) != VE_OK)
				err = VE_DBQZ_INVALID_FIELD_NAME;
			else if (!IsValidFieldKind(kind) || kind == DBK_SUBTABLE || kind == DBK_SUBTABLE_KEY)
				err = VE_DBQZ_INVALID_FIELD_KIND;
			if (err != VE_OK)
				break;
			VRefPtr<CDBQzField> field(new CDBQzField, false);
			// Taken before the push, so the first field is 1 and the numbers match the order of
			// inFields.
			field->fNumber = sWORD(table->fFields.size() + 1);
			field->fUUID = VUUID::Generate();
			field->fName = name;
			field->fDefinition = definition;
			field->fTable = table.Get();
			table->fFields.push_back(field);
		}
	}
	if (err == VE_OK) {
		EditSteps steps;
		steps.fStructure = [&] {
			// In SQLite an INTEGER PRIMARY KEY column is an alias of the rowid, so rec and rowid
			// name the same value. The lambdas capture locals by reference and must therefore run
			// before this method returns.
			std::string sql = "CREATE TABLE main." + DBQzSQL::TableName(number) + "(rec INTEGER PRIMARY KEY";
			for (auto& field : table->fFields)
				sql += ", " + DBQzSQL::ColumnName(field->fNumber) + " " + GetSQLTypeOfFieldKind(field->fDefinition.fKind);
			VError result = fConnection->Execute(sql + ")");
			if (result == VE_OK)
				result = InsertTableRow(table.Get());
			// Once one insert fails the remaining fields are skipped, and that first error is the
			// result.
			for (auto& field : table->fFields)
				if (result == VE_OK)
					result = InsertFieldRow(field.Get());
			return result;
		};
		// Only here do the table and its fields learn their database; until then they count as
		// detached.
		steps.fApply = [&] {
			table->fDatabase = this;
			for (auto& field : table->fFields)
				field->fDatabase = this;
			fTables.resize(size_t(number));
			fTables[size_t(number - 1)] = table;
		};
		err = RunEdit(steps);
	}
	// The local reference to the table goes away on return, and fTable is a plain pointer, so it
	// is cleared for a field that might outlive the table.
	if (err != VE_OK && table) {
		for (auto& field : table->fFields)
			field->fTable = nullptr;
	}
	if (outError)
		*outError = err;
	return err == VE_OK ? table.Forget() : nullptr;
}

VError CDBQzDatabase::CountOwnRecords(const CDBQzTable* inTable, sLONG8* outCount) const
{
	*outCount = 0;
	DBQzCatalogLock lock;
	if (!fConnection)
		return VE_DBQZ_TABLE_DELETED;
	// Looking the number up again and comparing pointers rejects a table object that this database
	// no longer lists, or one that belongs to another database.
	if (!inTable || inTable->fSpecialKind != DBT_OWN_RECORDS || GetTable(inTable->fNumber) != inTable)
		return VE_DBQZ_INVALID_ARGUMENT;
	DBQzStatement count;
	VError err = fConnection->Prepare("SELECT count(*) FROM main." + DBQzSQL::TableName(inTable->fNumber), count);
	bool hasRow = false;
	if (err == VE_OK)
		err = count.Step(&hasRow);
	if (err == VE_OK && hasRow)
		*outCount = count.GetLong8(0);
	return err;
}

// Null stands for a missing connection, an SQL failure, a missing row or a NULL value alike;
// callers can't tell these apart.
VValueBag* CDBQzDatabase::RetainPropertyBag(const char* inKey) const
{
	DBQzCatalogLock lock;
	if (!fConnection)
		return nullptr;
	DBQzStatement select;
	bool hasRow = false;
	VError err = fConnection->Prepare("SELECT value FROM main.qz_info WHERE key = ?1", select);
	if (err == VE_OK) {
		select.BindUTF8(1, inKey);
		err = select.Step(&hasRow);
	}
	if (err != VE_OK || !hasRow || select.IsNull(0))
		return nullptr;
	std::vector<uBYTE> data;
	select.GetBlob(0, data);
	return DecodePropertyBag(data);
}

VError CDBQzDatabase::StorePropertyBag(const char* inKey, const VValueBag* inBag)
{
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	std::vector<uBYTE> data;
	// Encoding comes before the edit, so a bag that can't be encoded leaves the stored row as it
	// was.
	if (err == VE_OK)
		err = EncodePropertyBag(inBag, data);
	if (err != VE_OK)
		return err;
	EditSteps steps;
	steps.fStructure = [&] {
		DBQzStatement statement;
		VError result = fConnection->Prepare(data.empty() ? "DELETE FROM main.qz_info WHERE key = ?1" : "INSERT OR REPLACE INTO main.qz_info(key, value) VALUES(?1, ?2)", statement);
		if (result == VE_OK) {
			// Parameter 2 exists only in the INSERT form, so it is bound only when there is data.
			statement.BindUTF8(1, inKey);
			if (!data.empty())
				statement.BindBlob(2, data.data(), data.size());
			result = statement.Run();
		}
		return result;
	};
	return RunEdit(steps);
}

VValueBag* CDBQzDatabase::RetainExtraProperties() const
{
	return RetainPropertyBag(kExtraPropertiesKey);
}

VError CDBQzDatabase::SetExtraProperties(const VValueBag* inBag)
{
	return StorePropertyBag(kExtraPropertiesKey, inBag);
}

VError CDBQzDatabase::SetExtraProperties(CDBQzBaseContext* inContext, const VValueBag* inBag)
{
	// The context must belong to this very database and reach its own records; otherwise nothing
	// is written.
	if (!inContext || inContext->GetDatabase() != this || !inContext->ReachesOwnRecords())
		return VE_DBQZ_INVALID_ARGUMENT;
	VError err = CheckWritable();
	std::vector<uBYTE> data;
	if (err == VE_OK)
		err = EncodePropertyBag(inBag, data);
	DBQzConnection* connection = nullptr;
	// The connection has to be obtained first, since the transaction check is made on it; a
	// failure of either returns before any statement is prepared.
	if (err == VE_OK && (err = inContext->GetConnection(&connection)) == VE_OK)
		err = inContext->CheckTransactionKept(*connection);
	if (err != VE_OK)
		return err;
	DBQzStatement statement;
	err = connection->Prepare(data.empty() ? "DELETE FROM main.qz_info WHERE key = ?1" : "INSERT OR REPLACE INTO main.qz_info(key, value) VALUES(?1, ?2)", statement);
	if (err == VE_OK) {
		statement.BindUTF8(1, kExtraPropertiesKey);
		if (!data.empty())
			statement.BindBlob(2, data.data(), data.size());
		err = statement.Run();
	}
	// Reports the outcome of the prepare and the write to the context, success included; the
	// earlier refusals are not reported.
	inContext->NoteWriteError(err);
	return err;
}

VValueBag* CDBQzDatabase::RetainStructureProperties() const
{
	return RetainPropertyBag(kStructurePropertiesKey);
}

VError CDBQzDatabase::SetStructureProperties(const VValueBag* inBag)
{
	return StorePropertyBag(kStructurePropertiesKey, inBag);
}
