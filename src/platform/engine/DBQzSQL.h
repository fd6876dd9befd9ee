#pragma once

// The SQL the engine runs on a data file. Object names in SQL are made from numbers only
// ("t12", "f3", "i7"); everything else is a bound parameter.

#include "platform/engine/DBQzTypes.h"

#include <string>

class DBQzConnection;
class CDBQzField;

constexpr ulmo::sLONG kMaxObjectNumber = 32767;

namespace DBQzSQL {

std::string TableName(ulmo::sLONG inNumber);
std::string ColumnName(ulmo::sLONG inNumber);
std::string IndexName(ulmo::sLONG inNumber);
// The FTS5 table of keyword index inNumber ("k7"), with external content "t<table>".
std::string KeywordTableName(ulmo::sLONG inNumber);
// The number of a keyword index's table name, 0 for another name.
ulmo::sLONG KeywordTableNumber(const std::string& inName);
// What a keyword table indexes, read from its SQL: "<column> WORDS <collation>", or "" when
// the SQL is not the engine's.
std::string KeywordTableKey(const std::string& inSQL);

// Keyword index tables of the data file: the FTS5 table over the column with the tokenizer
// of the collation, and the triggers that keep it in step with the records (filled when
// made); dropping takes the triggers along. Nothing happens when the table is there already.
[[nodiscard]] ulmo::VError CreateKeywordTable(DBQzConnection* inConnection, ulmo::sLONG inNumber, ulmo::sLONG inTable, ulmo::sLONG inField, const std::string& inCollation);
[[nodiscard]] ulmo::VError DropKeywordTable(DBQzConnection* inConnection, ulmo::sLONG inNumber);

// Data file's copy of the catalog.
[[nodiscard]] ulmo::VError RecordDataField(DBQzConnection* inConnection, CDBQzField* inField);
[[nodiscard]] ulmo::VError DeleteDataTableRows(DBQzConnection* inConnection, ulmo::sLONG inTable);

// Columns of "data.t<table>"; the SQL indexes over a dropped or converted column are
// dropped first (the caller makes the catalog's indexes again).
[[nodiscard]] ulmo::VError AddColumn(DBQzConnection* inConnection, CDBQzField* inField);
[[nodiscard]] ulmo::VError DropColumn(DBQzConnection* inConnection, ulmo::sLONG inTable, ulmo::sLONG inField);
// Gives the column the type of a new kind; values are converted by SQLite's CAST.
[[nodiscard]] ulmo::VError ConvertColumn(DBQzConnection* inConnection, ulmo::sLONG inTable, ulmo::sLONG inField, ulmo::sLONG inNewKind);

} // namespace DBQzSQL
