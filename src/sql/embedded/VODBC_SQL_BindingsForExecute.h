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
	// The targets of the execute command: fields of one table, scalar variables or arrays,
	// never two of these (1405); 1404 for a target of no data.
	[[nodiscard]] static ulmo::VError ValidateExecutionBinds(VDBLanguageContext* inContext, const std::vector<ulmo::VRefPtr<VDataSource>>& inTargets);
	// Targets given as data sources (the parameters of a command), validated before.
	[[nodiscard]] ulmo::VError BindTargets(CommandCallBlock& ioBlock, const std::vector<ulmo::VRefPtr<VDataSource>>& inSources, ulmo::VString& outText);
	bool HasArrayOrListBoxBindings() const { return fArrayRows >= 0; }
	bool HasColumnBindings() const { return fInputTable != nullptr; }
	// The records of the field parameters' table's selection.
	int64_t CountSelection() const;
	// Variable targets, all arrays; variable targets, none an array.
	bool HasVariableTargets();
	bool HasScalarVariableTargets();
	// 1, the elements of the array parameters, or the records of the field parameters' selection.
	int32_t CountRuns() const;
	// The values of run inRun (0-based), field parameters from record inRun of the selection;
	// 1404 when one cannot be read, 1002 when the record cannot be loaded.
	[[nodiscard]] ulmo::VError ComputeInputValues(int32_t inRun, std::vector<std::unique_ptr<ulmo::VValueSingle>>& outValues);

	// Runs the statement once per run, yielding every tenth; the counts of the last run's
	// result. Array targets are emptied when nothing ran. Several runs show their progress
	// ("SQL Statement"), which their user may stop (1010).
	[[nodiscard]] ulmo::VError ExecuteWithBindings(VSQLComponent& inComponent, const SQLSessionID& inSession, int32_t inIndex, int64_t& outRows, int64_t& outColumns, bool& outRan, ulmo::VString& outText);
	// The result of the last run into the targets (arrays all rows, variables the first), then
	// the session's result closed.
	[[nodiscard]] ulmo::VError LoadResult(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inRows, int64_t inColumns, ulmo::VString& outText);
	// Up to inCount rows (-1 all; variables take one) of the session's result from row inFirst
	// into the targets: outLoaded of them. Targets past the result's columns are left alone.
	[[nodiscard]] ulmo::VError LoadRows(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inFirst, int64_t inCount, int64_t inColumns, int64_t& outLoaded, ulmo::VString& outText);
	// The same from the rows of a reader (a remote server's result).
	[[nodiscard]] ulmo::VError LoadRowsFrom(ISQLRowReader& ioReader, int64_t inCount, int64_t inColumns, int64_t& outLoaded, ulmo::VString& outText);

	// The loaders. A reader's rows: the next one into the variable targets; up to inCount
	// (-1 all) into the array targets, emptied first; into the list boxes.
	[[nodiscard]] ulmo::VError LoadRowIntoVariables(ISQLRowReader& ioReader, int64_t inColumns, int64_t& outLoaded, ulmo::VString& outText);
	// "Getting data" progress; with inStoppable (the session's own rows) its user may stop the
	// load (1010), the rows before kept.
	[[nodiscard]] ulmo::VError LoadRowsIntoArrays(ISQLRowReader& ioReader, int64_t inCount, int64_t inColumns, int64_t& outLoaded, ulmo::VString& outText, bool inStoppable = false);
	// "Loading data" progress, moved with a yield every inYieldEvery rows.
	[[nodiscard]] ulmo::VError LoadRowsIntoListBox(ISQLRowReader& ioReader, int64_t inCount, int64_t& outLoaded, ulmo::VString& outText, int64_t inYieldEvery = 1000);
	// The session's rows from inFirst: the same, and into the field targets' table, each row a
	// new record (the new records become its selection; a failing row undoes the load).
	[[nodiscard]] ulmo::VError LoadLocalRowIntoVariables(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inFirst, int64_t inColumns, int64_t& outLoaded, ulmo::VString& outText);
	[[nodiscard]] ulmo::VError LoadLocalRowsIntoArrays(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inFirst, int64_t inCount, int64_t inColumns, int64_t& outLoaded, ulmo::VString& outText);
	[[nodiscard]] ulmo::VError LoadLocalRowsIntoTable(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inFirst, int64_t inCount, int64_t inColumns, int64_t& outLoaded, ulmo::VString& outText);
	[[nodiscard]] ulmo::VError LoadLocalRowsIntoListBox(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inFirst, int64_t inCount, int64_t& outLoaded, ulmo::VString& outText);
	// Every array target resized to inSize elements (0 when negative), keeping its kind.
	void ResizeIntoArrays(int64_t inSize);

	bool HasTargets() const { return !fTargets.empty() || fListBox; }
	// The entries the next ValidateBindings takes for its empty names.
	void SetPreBound(std::deque<SQLPreBoundEntry> inEntries) { fPreBound = std::move(inEntries); }

private:
	// Whether the one target designates array list boxes of the command's form: they take the
	// rows then.
	bool SetListBox(CommandCallBlock& ioBlock, VDataSource* inTarget);
	[[nodiscard]] ulmo::VError AddTarget(VDataSource* inSource, bool& ioFields, bool& ioVariables, bool& ioTables);
	[[nodiscard]] ulmo::VError CheckTargets(bool inFields, bool inVariables, bool inTables, ulmo::VString& outText);
	// The values of a row into the targets, as far as the row's columns go.
	[[nodiscard]] ulmo::VError StoreRow(ISQLRowReader& ioReader, int64_t inColumns, ulmo::VString& outText);
	[[nodiscard]] ulmo::VError FinishTargets(ulmo::VError inError, ulmo::VString& outText);
	[[nodiscard]] ulmo::VError LoadRowsIntoTable(ISQLRowReader& ioReader, int64_t inCount, int64_t inColumns, int64_t& outLoaded, ulmo::VString& outText);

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

// The text an EXECUTE IMMEDIATE runs: the value of its one parameter, neither an array (1425)
// nor a field (1426); the code with outText for another failure.
[[nodiscard]] ulmo::VError ComputeImmediateText(CommandCallBlock& ioBlock, const std::vector<ulmo::VString>& inNames, ulmo::VString& outImmediate, ulmo::VString& outText);
