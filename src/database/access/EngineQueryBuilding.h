#pragma once

// Turns the query lines of the query commands and editor into an engine query: each line a
// field criterion (a criterion on an object attribute path when the line has one), joined
// by the lines' conjunctions.

#include "platform/base/VTypes.h"

class CDBQzQuery;
class CDBQzTable;
class VQueryLines;

// How object attributes keep dates: 2 as dates, 1 as texts of the local day, others as
// texts of the UTC day.
constexpr ulmo::sLONG kDateStorageAsDate = 2;
constexpr ulmo::sLONG kDateStorageLocal = 1;

// A new query (retained), or null for lines that make no valid query: an operator 0, 9 or
// out of range, a conjunction above 3, a line without table, or a value that cannot be read.
// A line whose field is missing is left out. Lines that hold a formula instead are not
// compiled here: null.
CDBQzQuery* BuildEngineQueryFromQueryLines(const VQueryLines& inLines, CDBQzTable* inTable, ulmo::sLONG inDateStorageMode, ulmo::UniChar inWildChar = u'@');
