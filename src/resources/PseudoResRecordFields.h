#pragma once

// The fields of a record of the table "Resources" as the database container reads and
// writes them: typed access that marks what it changes.

#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzField.h"

#include <utility>
#include <vector>

class CDBQzRecord;
class CDBQzTable;

namespace PseudoResRecordFields {

// The nine fields in number order, for making the table.
const std::vector<std::pair<ulmo::VString, DBQzFieldDefinition>>& Definitions();
// The table has the nine fields of those kinds.
bool HasResourceFields(CDBQzTable* inTable);

ulmo::sLONG8 GetLong(CDBQzRecord* inRecord, ulmo::sLONG inField);
bool GetBoolean(CDBQzRecord* inRecord, ulmo::sLONG inField);
// False when the value is not there, or is null.
bool GetBytes(CDBQzRecord* inRecord, ulmo::sLONG inField, std::vector<ulmo::uBYTE>& outBytes);
void GetText(CDBQzRecord* inRecord, ulmo::sLONG inField, ulmo::VString& outText);
void GetDate(CDBQzRecord* inRecord, ulmo::sLONG inField, ulmo::VTime& outDate);

void SetLong(CDBQzRecord* inRecord, ulmo::sLONG inField, ulmo::sLONG8 inValue);
void SetBoolean(CDBQzRecord* inRecord, ulmo::sLONG inField, bool inValue);
void SetBytes(CDBQzRecord* inRecord, ulmo::sLONG inField, const void* inBytes, size_t inCount);
// A null text stays null.
void SetText(CDBQzRecord* inRecord, ulmo::sLONG inField, const ulmo::VString& inText);
void SetDate(CDBQzRecord* inRecord, ulmo::sLONG inField, const ulmo::VTime& inDate);
void SetNull(CDBQzRecord* inRecord, ulmo::sLONG inField);

} // namespace PseudoResRecordFields
