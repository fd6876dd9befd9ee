#pragma once

// Turns the query lines of the query commands and editor into an engine query: each line a
// field criterion (a criterion on an object attribute path when the line has one), joined
// by the lines' conjunctions. Query formulas become field criteria where a clause is a
// field, an operator and an operand, and language expressions evaluated per record
// elsewhere. Sort lines become sorting criteria.

#include "platform/base/VTypes.h"
#include "runtime/memory/MemHandles.h"

#include <cstdint>

struct LanguageValue;
class CDBQzQuery;
class CDBQzSortingCriteria;
class CDBQzTable;
class VDBLanguageContext;
class VDBQzTableProxy;
class VQueryLines;
class VSortLines;

// How object attributes keep dates: 2 as dates, 1 as texts of the local day, others as
// texts of the UTC day.
constexpr ulmo::sLONG kDateStorageAsDate = 2;
constexpr ulmo::sLONG kDateStorageLocal = 1;

// A new query (retained), or null for lines that make no valid query: an operator 0, 9 or
// out of range, a conjunction above 3, a line without table, or a value that cannot be read.
// A line whose field is missing is left out. Lines that hold a formula instead are not
// compiled here: null.
CDBQzQuery* BuildEngineQueryFromQueryLines(const VQueryLines& inLines, CDBQzTable* inTable, ulmo::sLONG inDateStorageMode, ulmo::UniChar inWildChar = u'@');

// A new query (retained) from a query formula, or null when the formula makes none (a
// clause missing around a conjunction, unbalanced parentheses, an operand that failed to
// evaluate, a criterion the engine refused). inCells[1..inCount] are the formula's
// parameters (null for none); expression criteria borrow them, so they must outlive the
// query. A two-field clause is a join only with the process's joins setting on. A formula
// the language reads otherwise than a split at its conjunctions ("==", "##", "^|", a
// clause after a conjunction that is more than one operand) is one expression criterion.
CDBQzQuery* BuildEngineQueryFromFormula(VDBLanguageContext* inContext, MemHandle inFormula, int32_t inCount, LanguageValue** inCells, CDBQzTable* inTable);
// Lines or formula, as the query lines hold them; dates on attribute paths as the context
// writes them to JSON.
CDBQzQuery* BuildEngineQueryFromQueryLines(VDBLanguageContext* inContext, const VQueryLines& inLines, CDBQzTable* inTable);

// New sorting criteria (retained) of the lines over the table, null when a line cannot be
// used. A formula line, or a line of another table, is an expression. *outAllSimple is false
// when the last formula line holds compiled code.
CDBQzSortingCriteria* BuildEngineSortFromSortLines(const VSortLines& inLines, VDBQzTableProxy* inTable, bool* outAllSimple);
