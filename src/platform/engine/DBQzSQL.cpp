/*
 * Runs the SQL that shapes the data file: keyword index tables with their triggers, column
 * changes, and the qz_tables and qz_fields rows that describe them. Each operation is a chain of
 * statements that ends at the first error and returns it. No transaction is opened here, so a
 * caller that wants all or nothing opens one around the call. Dropping or converting a column
 * first clears the indexes that cover it, and making a keyword table needs the qz_words tokenizer
 * registered on the connection.
 */
#include "platform/engine/DBQzSQL.h"

#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/DBQzConnection.h"

#include <algorithm>
#include <vector>

using namespace ulmo;

namespace DBQzSQL {

std::string TableName(sLONG inNumber)
{
	return "t" + std::to_string(inNumber);
}

std::string ColumnName(sLONG inNumber)
{
	return "f" + std::to_string(inNumber);
}

std::string IndexName(sLONG inNumber)
{
	return "i" + std::to_string(inNumber);
}

std::string KeywordTableName(sLONG inNumber)
{
	return "k" + std::to_string(inNumber);
}

sLONG KeywordTableNumber(const std::string& inName)
{
	// Seven characters leave at most six digits, so the number stays below 1000000 and cannot
	// overflow. "k12" gives 12, while "k" and "k012" give 0, as does "k7_data", one of the side
	// tables FTS5 makes for "k7".
	if (inName.size() < 2 || inName.size() > 7 || inName[0] != 'k' || inName[1] == '0')
		return 0;
	sLONG number = 0;
	for (size_t i = 1; i < inName.size(); ++i) {
		if (inName[i] < '0' || inName[i] > '9')
			return 0;
		number = number * 10 + (inName[i] - '0');
	}
	return number;
}

namespace {

// CreateKeywordTable writes these pieces and KeywordTableKey searches for them. Changing one makes
// the tables already in data files unrecognizable to the latter.
constexpr const char* kKeywordColumnsStart = "fts5(";
constexpr const char* kKeywordTokenizerStart = "tokenize='qz_words ";

// The triggers of a keyword table: after an insert, a delete and an update of the column.
const char* const kKeywordTriggers[] = { "_ai", "_ad", "_au" };

} // namespace

// Cuts out what stands between the markers and the next comma or quote: a table over f3 of t12
// holds "fts5(f3, content='t12'", and its key begins with "f3 WORDS ".
std::string KeywordTableKey(const std::string& inSQL)
{
	size_t columns = inSQL.find(kKeywordColumnsStart);
	size_t tokenizer = inSQL.find(kKeywordTokenizerStart);
	if (columns == std::string::npos || tokenizer == std::string::npos)
		return std::string();
	columns += std::char_traits<char>::length(kKeywordColumnsStart);
	size_t columnEnd = inSQL.find(',', columns);
	tokenizer += std::char_traits<char>::length(kKeywordTokenizerStart);
	size_t tokenizerEnd = inSQL.find('\'', tokenizer);
	if (columnEnd == std::string::npos || tokenizerEnd == std::string::npos)
		return std::string();
	return inSQL.substr(columns, columnEnd - columns) + " WORDS " + inSQL.substr(tokenizer, tokenizerEnd - tokenizer);
}

VError CreateKeywordTable(DBQzConnection* inConnection, sLONG inNumber, sLONG inTable, sLONG inField, const std::string& inCollation)
{
	const std::string name = KeywordTableName(inNumber);
	const std::string table = TableName(inTable);
	const std::string column = ColumnName(inField);
	DBQzStatement exists;
	VError err = inConnection->Prepare("SELECT 1 FROM data.sqlite_schema WHERE type = 'table' AND name = ?1", exists);
	bool hasRow = false;
	if (err == VE_OK) {
		exists.BindUTF8(1, name);
		err = exists.Step(&hasRow);
		exists.Reset();
	}
	// A table of this name ends the work without an error, and its column and collation are not
	// compared. To index something else under the same number, drop it first.
	if (err != VE_OK || hasRow)
		return err;
	// With external content FTS5 keeps no copy of the texts and does not follow the records' table
	// by itself, hence the triggers below.
	err = inConnection->Execute("CREATE VIRTUAL TABLE data." + name + " USING " + kKeywordColumnsStart + column + ", content='" + table + "', content_rowid='rec', " + kKeywordTokenizerStart + inCollation + "')");
	const std::string added = "INSERT INTO " + name + "(rowid, " + column + ") VALUES(new.rec, new." + column + ");";
	// FTS5 must cut the old text again to find the terms to take out, so its 'delete' command is
	// handed that text. A plain DELETE would read it from the records' table, where the row has
	// already changed.
	const std::string removed = "INSERT INTO " + name + "(" + name + ", rowid, " + column + ") VALUES('delete', old.rec, old." + column + ");";
	if (err == VE_OK)
		err = inConnection->Execute("CREATE TRIGGER data." + name + kKeywordTriggers[0] + " AFTER INSERT ON " + table + " BEGIN " + added + " END");
	if (err == VE_OK)
		err = inConnection->Execute("CREATE TRIGGER data." + name + kKeywordTriggers[1] + " AFTER DELETE ON " + table + " BEGIN " + removed + " END");
	// The old text goes before the new one comes in. An update that sets neither the column nor
	// rec does not fire the trigger, so saving other fields leaves the index alone.
	if (err == VE_OK)
		err = inConnection->Execute("CREATE TRIGGER data." + name + kKeywordTriggers[2] + " AFTER UPDATE OF " + column + ", rec ON " + table + " BEGIN " + removed + " " + added + " END");
	// The triggers see later changes only; the rebuild indexes the records already there.
	if (err == VE_OK)
		err = inConnection->Execute("INSERT INTO data." + name + "(" + name + ") VALUES('rebuild')");
	return err;
}

VError DropKeywordTable(DBQzConnection* inConnection, sLONG inNumber)
{
	const std::string name = KeywordTableName(inNumber);
	VError err = VE_OK;
	// The triggers belong to the records' table, so dropping the keyword table alone would leave
	// them behind, and the next insert of a record would fail on the absent table.
	for (const char* trigger : kKeywordTriggers)
		if (err == VE_OK)
			err = inConnection->Execute("DROP TRIGGER IF EXISTS data." + name + trigger);
	if (err == VE_OK)
		err = inConnection->Execute("DROP TABLE IF EXISTS data." + name);
	return err;
}

VError RecordDataField(DBQzConnection* inConnection, CDBQzField* inField)
{
	DBQzStatement insert;
	VError err = inConnection->Prepare("INSERT OR REPLACE INTO data.qz_fields(table_number, number, uuid, kind) VALUES(?1, ?2, ?3, ?4)", insert);
	if (err == VE_OK) {
		insert.BindLong8(1, inField->GetTable()->GetNumber());
		insert.BindLong8(2, inField->GetNumber());
		insert.BindUUID(3, inField->GetUUID());
		insert.BindLong8(4, inField->GetKind());
		err = insert.Run();
	}
	return err;
}

// Removes the table's row and its fields' rows from the catalog copy; the SQL table itself is not
// dropped here.
VError DeleteDataTableRows(DBQzConnection* inConnection, sLONG inTable)
{
	DBQzStatement statement;
	VError err = inConnection->Prepare("DELETE FROM data.qz_tables WHERE number = ?1", statement);
	if (err == VE_OK) {
		statement.BindLong8(1, inTable);
		err = statement.Run();
	}
	if (err == VE_OK)
		err = inConnection->Prepare("DELETE FROM data.qz_fields WHERE table_number = ?1", statement);
	if (err == VE_OK) {
		statement.BindLong8(1, inTable);
		err = statement.Run();
	}
	return err;
}

VError AddColumn(DBQzConnection* inConnection, CDBQzField* inField)
{
	VError err = inConnection->Execute("ALTER TABLE data." + TableName(inField->GetTable()->GetNumber()) + " ADD COLUMN " + ColumnName(inField->GetNumber()) + " " + GetSQLTypeOfFieldKind(inField->GetKind()));
	// The field is recorded only once its column exists.
	if (err == VE_OK)
		err = RecordDataField(inConnection, inField);
	return err;
}

namespace {

bool IsEngineIndexName(const std::string& inName)
{
	// Accepts "i7" but not the indexes SQLite makes for its own constraints, which it refuses to
	// drop. The name can then go into the DROP statement as it is.
	return inName.size() > 1 && inName[0] == 'i' && std::all_of(inName.begin() + 1, inName.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Drops the engine's SQL indexes of a table that cover a column.
VError DropIndexesOnColumn(DBQzConnection* inConnection, sLONG inTable, sLONG inField)
{
	std::vector<std::string> names;
	DBQzStatement list;
	VError err = inConnection->Prepare("SELECT name FROM data.sqlite_schema WHERE type = 'index' AND tbl_name = ?1", list);
	if (err != VE_OK)
		return err;
	list.BindUTF8(1, TableName(inTable));
	bool hasRow = false;
	while ((err = list.Step(&hasRow)) == VE_OK && hasRow) {
		std::string name = list.GetUTF8(0);
		if (IsEngineIndexName(name))
			names.push_back(name);
	}
	if (err != VE_OK)
		return err;
	const std::string column = ColumnName(inField);
	for (auto& name : names) {
		DBQzStatement columns;
		err = inConnection->Prepare("SELECT name FROM pragma_index_info(?1, 'data')", columns);
		if (err != VE_OK)
			return err;
		columns.BindUTF8(1, name);
		bool covers = false;
		// Reads to the last row even after a match, so that this statement is no longer reading
		// when the index is dropped.
		while ((err = columns.Step(&hasRow)) == VE_OK && hasRow)
			covers = covers || columns.GetUTF8(0) == column;
		if (err != VE_OK)
			return err;
		if (covers && (err = inConnection->Execute("DROP INDEX data." + name)) != VE_OK)
			return err;
	}
	// Keyword tables whose triggers read the column.
	std::vector<sLONG> keywordTables;
	err = inConnection->Prepare("SELECT name, sql FROM data.sqlite_schema WHERE type = 'table' AND name GLOB 'k[1-9]*'", list);
	while (err == VE_OK && (err = list.Step(&hasRow)) == VE_OK && hasRow) {
		sLONG number = KeywordTableNumber(list.GetUTF8(0));
		std::string sql = list.GetUTF8(1);
		// The closing quote keeps t1 from matching t12, and the text after the column keeps f3
		// from matching f31.
		if (number && sql.find("content='" + TableName(inTable) + "'") != std::string::npos && KeywordTableKey(sql).rfind(column + " WORDS ", 0) == 0)
			keywordTables.push_back(number);
	}
	if (err != VE_OK)
		return err;
	// SQLite refuses to drop a table while a statement of the same connection still reads, so the
	// numbers are gathered first and the list is reset.
	list.Reset();
	for (sLONG number : keywordTables)
		if ((err = DropKeywordTable(inConnection, number)) != VE_OK)
			return err;
	return VE_OK;
}

} // namespace

VError DropColumn(DBQzConnection* inConnection, sLONG inTable, sLONG inField)
{
	// SQLite refuses to drop a column that an index or a trigger still names.
	VError err = DropIndexesOnColumn(inConnection, inTable, inField);
	if (err == VE_OK)
		err = inConnection->Execute("ALTER TABLE data." + TableName(inTable) + " DROP COLUMN " + ColumnName(inField));
	DBQzStatement statement;
	if (err == VE_OK)
		err = inConnection->Prepare("DELETE FROM data.qz_fields WHERE table_number = ?1 AND number = ?2", statement);
	if (err == VE_OK) {
		statement.BindLong8(1, inTable);
		statement.BindLong8(2, inField);
		err = statement.Run();
	}
	return err;
}

// SQLite cannot change the type of a column in place, so the values are cast into a second column
// that then takes the name of the first. The old column must go before the rename. The new one
// ends up last in the table, so SQL must name the columns and not count on their order.
VError ConvertColumn(DBQzConnection* inConnection, sLONG inTable, sLONG inField, sLONG inNewKind)
{
	const std::string table = "data." + TableName(inTable);
	const std::string column = ColumnName(inField);
	const std::string type = GetSQLTypeOfFieldKind(inNewKind);
	VError err = DropIndexesOnColumn(inConnection, inTable, inField);
	if (err == VE_OK)
		err = inConnection->Execute("ALTER TABLE " + table + " ADD COLUMN qz_converted " + type);
	// The CAST does not refuse a value: to INTEGER, '12abc' becomes 12 and 'abc' becomes 0. Null
	// stays null.
	if (err == VE_OK)
		err = inConnection->Execute("UPDATE " + table + " SET qz_converted = CAST(" + column + " AS " + type + ")");
	if (err == VE_OK)
		err = inConnection->Execute("ALTER TABLE " + table + " DROP COLUMN " + column);
	if (err == VE_OK)
		err = inConnection->Execute("ALTER TABLE " + table + " RENAME COLUMN qz_converted TO " + column);
	DBQzStatement statement;
	if (err == VE_OK)
		err = inConnection->Prepare("UPDATE data.qz_fields SET kind = ?3 WHERE table_number = ?1 AND number = ?2", statement);
	if (err == VE_OK) {
		statement.BindLong8(1, inTable);
		statement.BindLong8(2, inField);
		statement.BindLong8(3, inNewKind);
		err = statement.Run();
	}
	return err;
}

} // namespace DBQzSQL
