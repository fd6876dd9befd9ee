#pragma once

// The bindings of one statement run on the SQL component: its parameters (variables, arrays
// and fields, bound as the ODBC commands bind them) and its INTO targets. A statement bound
// to arrays runs once per element; the result of its last run loads into the targets.

#include "sql/commands/ODBCCommands.h"

#include "platform/sql/VSQLComponent.h"

#include <memory>
#include <vector>

class VSQLStatementBindings {
public:
	VSQLStatementBindings(VDBLanguageContext* inContext, CommandCallBlock& ioBlock);

	// Each name resolved, or the code with outText: 1404 for a name of no data, arrays of
	// different sizes.
	[[nodiscard]] ulmo::VError BindInputs(const std::vector<ulmo::VString>& inNames, ulmo::VString& outText);
	// 1404 for a name of no data, 1405 for fields and variables together, 1415 for fields.
	[[nodiscard]] ulmo::VError BindTargets(const std::vector<ulmo::VString>& inNames, ulmo::VString& outText);
	bool HasArrayInputs() const { return fArrayRows >= 0; }
	// 1, or the elements of the array parameters.
	int32_t CountRuns() const { return fArrayRows >= 0 ? fArrayRows : 1; }
	// The values of run inRun (0-based); 1404 when one cannot be read.
	[[nodiscard]] ulmo::VError ComputeValues(int32_t inRun, std::vector<std::unique_ptr<ulmo::VValueSingle>>& outValues);

	// Runs the statement once per run, then loads the result of the last into the targets.
	[[nodiscard]] ulmo::VError Execute(VSQLComponent& inComponent, const SQLSessionID& inSession, int32_t inIndex, ulmo::VString& outText);
	// Into array targets all rows, into variables the first; no row empties the arrays.
	[[nodiscard]] ulmo::VError LoadResult(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inRows, int64_t inColumns, ulmo::VString& outText);

private:
	VDBLanguageContext* fContext;
	CommandCallBlock& fBlock;
	std::vector<std::unique_ptr<VODBCBind>> fInputs;
	std::vector<std::unique_ptr<VODBCBind>> fTargets;
	int32_t fArrayRows = -1;
};
