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
	if (err == VE_OK)
		err = RecordDataField(inConnection, inField);
	return err;
}

namespace {

bool IsEngineIndexName(const std::string& inName)
{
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
		while ((err = columns.Step(&hasRow)) == VE_OK && hasRow)
			covers = covers || columns.GetUTF8(0) == column;
		if (err != VE_OK)
			return err;
		if (covers && (err = inConnection->Execute("DROP INDEX data." + name)) != VE_OK)
			return err;
	}
	return VE_OK;
}

} // namespace

VError DropColumn(DBQzConnection* inConnection, sLONG inTable, sLONG inField)
{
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

VError ConvertColumn(DBQzConnection* inConnection, sLONG inTable, sLONG inField, sLONG inNewKind)
{
	const std::string table = "data." + TableName(inTable);
	const std::string column = ColumnName(inField);
	const std::string type = GetSQLTypeOfFieldKind(inNewKind);
	VError err = DropIndexesOnColumn(inConnection, inTable, inField);
	if (err == VE_OK)
		err = inConnection->Execute("ALTER TABLE " + table + " ADD COLUMN qz_converted " + type);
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
