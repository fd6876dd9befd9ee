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
