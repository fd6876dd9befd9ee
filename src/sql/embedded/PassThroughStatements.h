#pragma once

// Blocks sent unchanged to the ODBC source a process logged in to for its blocks: split into
// statements here, each INTO clause taken off and its targets bound as the ODBC commands' result
// columns.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <vector>

struct CommandCallBlock;

namespace PassThrough {

// The statements of the text, none empty; ";" inside quotes and brackets does not split.
std::vector<ulmo::VString> SplitSQLStatements(const ulmo::VString& inText);
// Takes a trailing "INTO :a, <<b>>, :[T]F" off the statement: the names in order, or none
// (the statement then unchanged).
std::vector<ulmo::VString> ExtractIntoClause(ulmo::VString& ioStatement);

// Runs one statement on the process's ODBC session, its rows loaded into its INTO targets.
[[nodiscard]] ulmo::VError ExecutePassThroughStatement(CommandCallBlock& ioBlock, const ulmo::VString& inStatement, ulmo::VString& outText);
// Runs parameter 1's statements in turn; the first failure's code with outText.
[[nodiscard]] ulmo::VError ExecutePassThroughBlock(CommandCallBlock& ioBlock, ulmo::VString& outText);

} // namespace PassThrough
