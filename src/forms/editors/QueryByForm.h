#pragma once

// Query by form: the table's input form shown empty in query mode over the front window of the
// process's window stack; each field object the user filled in becomes a query line of its
// field. An entry may start with a comparison ("#", "<=", "<", "=", ">=", ">"); the rest is a
// value of the field's kind, bound into the line.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

class VDBLanguageContext;
class VQueryLines;
class saisierec;

// The comparison an entry starts with and the text after it; none gives equal.
struct QueryEntryCriterion {
	ulmo::uBYTE fOperator = 1;
	ulmo::VString fValue;
};
QueryEntryCriterion SplitQueryEntry(const ulmo::VString& inEntry);

// A line for each object of the form bound to a criterion of the form's table: a check box's
// third state and an empty entry add none. The first line added to empty lines takes no
// conjunction, the next ones "and". An entry that does not convert to its field's kind shows
// its alert and ends the walk: false, the lines built so far kept.
bool BuildQueryLinesFromForm(saisierec& inEntry, VQueryLines& ioLines);

// The form (inFormID, or the table's input form when 0) run in query mode until the user
// accepts or cancels; true when accepted and every entry converted into ioLines. Cancelled,
// the lines are left alone.
bool RunQueryByForm(VDBLanguageContext* inContext, ulmo::sWORD inTable, VQueryLines& ioLines, ulmo::sLONG inFormID);
