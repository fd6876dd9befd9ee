#pragma once

// The bindings of one statement run on the SQL component: its parameters (variables, arrays
// and fields, bound as the ODBC commands bind them) and its INTO targets. A statement bound
// to arrays runs once per element, one bound to fields once per record of their table's
// selection; the result of its last run loads into the targets: variables, arrays, new records
// of the fields' table, or the array list boxes of the running form that a single target, the
// process variable they show, designates.

#include "sql/commands/ODBCCommands.h"

#include "forms/objects/VFormObject.h"
#include "platform/base/VRefCountable.h"
#include "platform/sql/VSQLComponent.h"

#include <deque>
#include <memory>
#include <vector>

class VFormContext;

// A value the set-parameter command gave for the next "?" of a statement: a field, an array,
// or a copy of a variable's value at the time of the command.
struct SQLPreBoundEntry {
	ulmo::VRefPtr<VDataSource> fSource;
	std::unique_ptr<ulmo::VValueSingle> fValue;
};

class VODBC_SQL_BindingsForExecute {
public:
	explicit VODBC_SQL_BindingsForExecute(VDBLanguageContext* inContext);

	// Each name resolved, or the code with outText: 1404 for a name of no data; 1414 for
	// arrays of different sizes, fields of two tables, or variables with arrays or fields,
	// arrays with fields. An empty name (a "?") takes the next pre-bound entry: 1415 when none
	// is left.
	[[nodiscard]] ulmo::VError ValidateBindings(CommandCallBlock& ioBlock, const std::vector<ulmo::VString>& inNames, ulmo::VString& outText);
	// 1404 for a name of no data, 1405 for fields and variables together or fields of two
	// tables.
	[[nodiscard]] ulmo::VError BindResultColumns(CommandCallBlock& ioBlock, const std::vector<ulmo::VString>& inNames, ulmo::VString& outText);
	// Targets given as data sources (the parameters of a command).
	[[nodiscard]] ulmo::VError BindTargets(CommandCallBlock& ioBlock, const std::vector<ulmo::VRefPtr<VDataSource>>& inSources, ulmo::VString& outText);
	bool HasArrayOrListBoxBindings() const { return fArrayRows >= 0; }
	bool HasColumnBindings() const { return fInputTable != nullptr; }
	// 1, the elements of the array parameters, or the records of the field parameters' selection.
	int32_t CountRuns() const;
	// The values of run inRun (0-based), field parameters from record inRun of the selection;
	// 1404 when one cannot be read, 1002 when the record cannot be loaded.
	[[nodiscard]] ulmo::VError ComputeInputValues(int32_t inRun, std::vector<std::unique_ptr<ulmo::VValueSingle>>& outValues);

	// Runs the statement once per run; the counts of the last run's result. Array targets are
	// emptied when nothing ran.
	[[nodiscard]] ulmo::VError Run(VSQLComponent& inComponent, const SQLSessionID& inSession, int32_t inIndex, int64_t& outRows, int64_t& outColumns, bool& outRan, ulmo::VString& outText);
	// Run, then the result of the last run loaded into the targets.
	[[nodiscard]] ulmo::VError ExecuteWithBindings(VSQLComponent& inComponent, const SQLSessionID& inSession, int32_t inIndex, ulmo::VString& outText);
	// Into array targets all rows, into variables the first; no row empties the arrays.
	[[nodiscard]] ulmo::VError LoadResult(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inRows, int64_t inColumns, ulmo::VString& outText);
	// Up to inCount rows (-1 all; variables take one) from row inFirst into the targets, the
	// arrays emptied first: outLoaded of them. Into fields each row is a new record, and the
	// new records of a load become the table's selection; a failing row undoes the load.
	[[nodiscard]] ulmo::VError LoadRows(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inFirst, int64_t inCount, int64_t inColumns, int64_t& outLoaded, ulmo::VString& outText);
	// The same from the rows of a reader (a remote server's result).
	[[nodiscard]] ulmo::VError LoadRowsFrom(ISQLRowReader& ioReader, int64_t inCount, int64_t inColumns, int64_t& outLoaded, ulmo::VString& outText);
	bool HasTargets() const { return !fTargets.empty() || fListBox; }
	// The entries the next ValidateBindings takes for its empty names.
	void SetPreBound(std::deque<SQLPreBoundEntry> inEntries) { fPreBound = std::move(inEntries); }

private:
	// Whether the one target designates array list boxes of the command's form: they take the
	// rows then.
	bool SetListBox(CommandCallBlock& ioBlock, VDataSource* inTarget);
	// Up to inCount rows (-1 all) into every list box the target designates, as its columns
	// and their titles; outLoaded of them.
	[[nodiscard]] ulmo::VError LoadRowsIntoListBox(ISQLRowReader& ioReader, int64_t inCount, int64_t& outLoaded, ulmo::VString& outText);
	[[nodiscard]] ulmo::VError AddTarget(VDataSource* inSource, bool& ioFields, bool& ioVariables, bool& ioTables);
	// Whether every target is an array (emptied then) and how many rows they take of inCount.
	int64_t PrepareTargets(int64_t inCount);
	[[nodiscard]] ulmo::VError LoadRowsIntoTargets(ISQLRowReader& ioReader, int64_t inCount, int64_t& outLoaded, ulmo::VString& outText);
	[[nodiscard]] ulmo::VError CheckTargets(bool inFields, bool inVariables, bool inTables, ulmo::VString& outText);
	[[nodiscard]] ulmo::VError LoadRowsIntoTable(ISQLRowReader& ioReader, int64_t inCount, int64_t& outLoaded, ulmo::VString& outText);

	VDBLanguageContext* fContext;
	std::vector<std::unique_ptr<VODBCBind>> fInputs;
	std::vector<std::unique_ptr<ulmo::VValueSingle>> fFixedInputs; // a pre-bound copy, else null, by input
	std::deque<SQLPreBoundEntry> fPreBound;
	std::vector<std::unique_ptr<VODBCBind>> fTargets;
	int32_t fArrayRows = -1;
	VDBTableContext* fInputTable = nullptr; // of the field parameters
	VDBTableContext* fTargetTable = nullptr; // of the field targets
	VFormContext* fFormContext = nullptr; // of the command that bound a list box
	ulmo::VRefPtr<VFormObjectRef> fListBox;
};
