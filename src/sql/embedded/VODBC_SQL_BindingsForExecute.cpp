/*
 * Ties the references of an SQL statement to the language's variables, arrays, fields and list
 * boxes, runs the statement and brings its rows back. Inputs are bound first and decide how many
 * times the statement runs: once, once per array element or once per selected record. INTO targets
 * are bound separately, and their kind decides which loader the rows go through. Rows come through
 * ISQLRowReader, so the same loaders serve the local component and a reader handed in by the
 * caller. The bindings are kept in the object between these steps, so binding must come before
 * running and loading.
 */
#include "sql/embedded/VODBC_SQL_BindingsForExecute.h"

#include "database/access/EngineProgress.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "forms/commands/FormObjectParams.h"
#include "forms/context/VFormContext.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/objects/VFormObject.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource_field.h"
#include "platform/base/VTask.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "runtime/progress/VQzProgressIndicator.h"
#include "values/VQzPointer.h"

#include <algorithm>

using namespace ulmo;

namespace {

// The progress of a statement's runs, of the kind of SQL statements; the loads' of kind 0.
constexpr sLONG kSQLStatementProgress = 7;
constexpr sLONG kSQLLoadProgress = 0;

// The indicator of a load of result rows, titled as its dialog shows it.
VProgressIndicator* MakeLoadProgress(const char* inTitle, bool inStoppable)
{
	VProgressIndicator* progress = MakeEngineProgress(kSQLLoadProgress, inStoppable);
	// The cast gives null for a missing indicator or one of another class, which then simply goes
	// without a title.
	if (auto* shown = dynamic_cast<VQzProgressIndicator*>(progress))
		shown->SetTitle(VString(inTitle));
	return progress;
}

// The titles of a result's columns: their names.
class ReaderTitles final : public IGridResultDescription {
public:
	explicit ReaderTitles(const ISQLRowReader& inReader)
		: fReader(inReader)
	{}
	// The grid counts columns from 1 and the reader from 0: column 1 takes the name at 0.
	VString GetResultColumnName(int32_t inColumn) const override { return fReader.GetColumnName(inColumn - 1); }

private:
	// Borrowed, so the titles must not outlive the reader they were made from.
	const ISQLRowReader& fReader;
};

// Sets the message and hands back the code, so that a refusal is a single return statement.
VError Fail(VString& outText, const VString& inText, VError inCode)
{
	outText = inText;
	return inCode;
}

// The table context of a field in the context's process (made when missing).
VDBTableContext* TableOfField(VDBLanguageContext* inContext, VDataSource* inSource)
{
	// Null when the source is no field, and the whole lookup then gives null; callers treat that
	// as a failed binding.
	auto* field = dynamic_cast<VDataSource_field*>(inSource);
	VDBBaseContext* base = inContext ? inContext->GetBaseContext() : nullptr;
	return field && field->GetTableProxy() && base ? base->GetTableContext(field->GetTableProxy(), true) : nullptr;
}

} // namespace

VODBC_SQL_BindingsForExecute::VODBC_SQL_BindingsForExecute(VDBLanguageContext* inContext)
	: fContext(inContext)
{}

// Binds the names in order and adds one entry per name to both fInputs and fFixedInputs, exactly
// one of the two being set at each index; ComputeInputValues depends on that pairing. Parameters
// may be scalars, arrays of one size or fields of one table, but not a mixture, because each kind
// sets the number of runs differently. Entries added before a refusal stay in the object.
VError VODBC_SQL_BindingsForExecute::ValidateBindings(CommandCallBlock& ioBlock, const std::vector<VString>& inNames, VString& outText)
{
	bool scalars = false;
	for (const VString& name : inNames) {
		VRefPtr<VDataSource> source;
		// An empty name stands for a "?" marker, which takes the oldest value set beforehand.
		if (name.IsEmpty()) {
			if (fPreBound.empty())
				return Fail(outText, VString("There are more ? markers than values set for them."), kSQLErrorNoPreBound);
			// Taken out of the queue before it is used, so each value serves one marker and the
			// next marker gets the one after it, even when this binding then fails.
			SQLPreBoundEntry entry = std::move(fPreBound.front());
			fPreBound.pop_front();
			// A value captured beforehand needs no source to read from; it counts as a scalar for
			// the mixing rules.
			if (entry.fValue) {
				scalars = true;
				fInputs.push_back(nullptr);
				fFixedInputs.push_back(std::move(entry.fValue));
				continue;
			}
			source = entry.fSource;
		} else {
			source = ResolveReferenceName(fContext, ioBlock, name, false);
		}
		if (!source)
			return Fail(outText, VString("Failed to bind the parameter ") + name + VString("."), kSQLErrorBinding);
		// Inputs are made with 1 here, INTO targets with 0 in AddTarget.
		auto bind = std::make_unique<VODBCBind>(fContext, source.Get(), int16_t(1));
		if (bind->IsField()) {
			VDBTableContext* table = TableOfField(fContext, source.Get());
			if (!table)
				return Fail(outText, VString("Failed to bind the parameter ") + name + VString("."), kSQLErrorBinding);
			// One run goes to one record of one selection, so fields of a second table would have
			// no matching record.
			if (fInputTable && table != fInputTable)
				return Fail(outText, VString("The fields bound as parameters belong to two tables."), kSQLErrorIncompatibleBindings);
			fInputTable = table;
		} else if (bind->IsArray()) {
			const int32_t size = bind->GetArraySize();
			// Element n of each array goes into the same run, hence equal sizes: arrays of 3 and 4
			// elements are refused. A size of 0 still counts as an array being bound.
			if (fArrayRows >= 0 && size != fArrayRows)
				return Fail(outText, VString("The arrays bound as parameters have different sizes."), kSQLErrorIncompatibleBindings);
			fArrayRows = size;
		} else {
			scalars = true;
		}
		fInputs.push_back(std::move(bind));
		fFixedInputs.push_back(nullptr);
	}
	// Judged after the loop, so the result does not depend on the order in which the kinds appear.
	if (scalars && (fArrayRows >= 0 || fInputTable))
		return Fail(outText, VString("Variables cannot be parameters together with arrays or fields."), kSQLErrorIncompatibleBindings);
	if (fArrayRows >= 0 && fInputTable)
		return Fail(outText, VString("Arrays and fields cannot be parameters together."), kSQLErrorIncompatibleBindings);
	return VE_OK;
}

int64_t VODBC_SQL_BindingsForExecute::CountSelection() const
{
	return fInputTable ? fInputTable->CountRecordsInSelection() : 0;
}

// An array's size comes first, then the selection's. An empty array or selection gives 0 runs,
// while a statement with scalars or no parameters runs once.
int32_t VODBC_SQL_BindingsForExecute::CountRuns() const
{
	if (fArrayRows >= 0)
		return fArrayRows;
	return fInputTable ? int32_t(CountSelection()) : 1;
}

// Appends one target and records its kind in the caller's flags, which add up over the whole list.
// It does not refuse a mixture itself; CheckTargets does that from the flags.
VError VODBC_SQL_BindingsForExecute::AddTarget(VDataSource* inSource, bool& ioFields, bool& ioVariables, bool& ioTables)
{
	auto bind = std::make_unique<VODBCBind>(fContext, inSource, int16_t(0));
	if (bind->IsField()) {
		VDBTableContext* table = TableOfField(fContext, inSource);
		if (!table)
			return kSQLErrorBinding;
		// Compared before fTargetTable is replaced below; afterwards the difference between the
		// two tables could no longer be seen.
		ioTables = ioTables || (fTargetTable && table != fTargetTable);
		fTargetTable = table;
		ioFields = true;
	} else {
		ioVariables = true;
	}
	fTargets.push_back(std::move(bind));
	return VE_OK;
}

// Arrays and plain variables both count as variables here, so a list mixing those two passes;
// HasVariableTargets decides later how it is loaded.
VError VODBC_SQL_BindingsForExecute::CheckTargets(bool inFields, bool inVariables, bool inTables, VString& outText)
{
	if (inFields && inVariables)
		return Fail(outText, VString("Fields and variables cannot be INTO targets together."), kSQLErrorMixedTargets);
	if (inTables)
		return Fail(outText, VString("The fields of INTO targets belong to two tables."), kSQLErrorMixedTargets);
	return VE_OK;
}

// Resolves the INTO names and binds them, or makes a list box the sole target. After a refusal the
// targets added so far remain in fTargets.
VError VODBC_SQL_BindingsForExecute::BindResultColumns(CommandCallBlock& ioBlock, const std::vector<VString>& inNames, VString& outText)
{
	bool fields = false, variables = false, tables = false;
	for (const VString& name : inNames) {
		VRefPtr<VDataSource> source = ResolveReferenceName(fContext, ioBlock, name, true);
		// Only a single name can stand for a whole list box. It is tried before the ordinary
		// binding, and on success fTargets gets no entry, which is why the loaders look at
		// fListBox first.
		if (source && inNames.size() == 1 && SetListBox(ioBlock, source.Get()))
			return VE_OK;
		if (!source || AddTarget(source.Get(), fields, variables, tables) != VE_OK)
			return Fail(outText, VString("Failed to bind the INTO target ") + name + VString("."), kSQLErrorBinding);
	}
	return CheckTargets(fields, variables, tables, outText);
}

// Checks a list of targets without binding them: the probes are dropped and no member is touched.
// It is stricter than CheckTargets, since arrays and scalars count as separate kinds.
VError VODBC_SQL_BindingsForExecute::ValidateExecutionBinds(VDBLanguageContext* inContext, const std::vector<VRefPtr<VDataSource>>& inTargets)
{
	VDBTableContext* table = nullptr;
	bool fields = false, scalars = false, arrays = false;
	for (const auto& target : inTargets) {
		if (!target)
			return kSQLErrorBinding;
		VODBCBind probe(inContext, target.Get(), int16_t(0));
		if (probe.IsField()) {
			VDBTableContext* own = TableOfField(inContext, target.Get());
			if (!own)
				return kSQLErrorBinding;
			if (table && own != table)
				return kSQLErrorMixedTargets;
			table = own;
			fields = true;
		} else if (probe.IsArray()) {
			arrays = true;
		} else {
			scalars = true;
		}
	}
	// One array and one scalar add up to 2 and are refused; an empty list adds up to 0 and passes.
	if (int(fields) + int(scalars) + int(arrays) > 1)
		return kSQLErrorMixedTargets;
	return VE_OK;
}

// The counterpart of BindResultColumns for sources already resolved. The mixture of kinds is not
// judged here; ValidateExecutionBinds does that for such a list.
VError VODBC_SQL_BindingsForExecute::BindTargets(CommandCallBlock& ioBlock, const std::vector<VRefPtr<VDataSource>>& inSources, VString& outText)
{
	bool fields = false, variables = false, tables = false;
	if (inSources.size() == 1 && inSources[0] && SetListBox(ioBlock, inSources[0].Get()))
		return VE_OK;
	for (const auto& source : inSources) {
		if (!source || AddTarget(source.Get(), fields, variables, tables) != VE_OK)
			return Fail(outText, VString("Failed to bind a result target."), kSQLErrorBinding);
	}
	return VE_OK;
}

// Produces the values of one run, inRun counting from 0, in the order of the statement's
// parameters. outValues owns them and is emptied first; after an error it may hold only some of
// them.
VError VODBC_SQL_BindingsForExecute::ComputeInputValues(int32_t inRun, std::vector<std::unique_ptr<VValueSingle>>& outValues)
{
	outValues.clear();
	// The fields are read from the current record, so the record of this run must be loaded before
	// the loop.
	if (fInputTable && !fInputTable->GoToSelectedRecord(inRun, 0))
		return kSQLErrorSelectionRecord;
	for (size_t i = 0; i < fInputs.size(); ++i) {
		const auto& input = fInputs[i];
		// Array elements count from 1, so run 0 reads element 1; other inputs are read with index
		// 0. A fixed value is cloned, which leaves the bound one in place for another call.
		std::unique_ptr<VValueSingle> value(input ? input->ReadValue(input->IsArray() ? inRun + 1 : 0).release() : fFixedInputs[i]->CloneSingle());
		if (!value)
			return kSQLErrorBinding;
		outValues.push_back(std::move(value));
	}
	return VE_OK;
}

// Runs the statement CountRuns times and stops at the first error or when the user asks. Runs done
// before that are not undone here, and outRan tells whether at least one succeeded, even if the
// call then returns an error. The rows are not loaded here; that is left to LoadResult or
// LoadRows.
VError VODBC_SQL_BindingsForExecute::ExecuteWithBindings(VSQLComponent& inComponent, const SQLSessionID& inSession, int32_t inIndex, int64_t& outRows, int64_t& outColumns, bool& outRan, VString& outText)
{
	const int32_t runs = CountRuns();
	outRows = 0;
	outColumns = 0;
	outRan = false;
	// Field parameters walk the selection; the current record is the one before, after.
	const sLONG position = fInputTable ? fInputTable->GetPositionInSelection() : -1;
	std::vector<std::unique_ptr<VValueSingle>> values;
	std::vector<const VValueSingle*> bound;
	// A statement run once per element or record shows its progress; a stop ends it, the runs
	// before it done.
	VRefPtr<VProgressIndicator> progress(runs > 1 ? MakeEngineProgress(kSQLStatementProgress, true) : nullptr, false);
	if (auto* shown = dynamic_cast<VQzProgressIndicator*>(progress.Get()))
		shown->SetTitle(VString("SQL Statement"));
	// The session is told the number of runs, which matches the run + 1 reported after each one.
	StEngineProgressSession session(progress.Get(), runs, VString());
	VError err = VE_OK;
	for (int32_t run = 0; run < runs && err == VE_OK; ++run) {
		if ((err = ComputeInputValues(run, values)) != VE_OK) {
			outText = VString(err == kSQLErrorSelectionRecord ? "Invalid internal state." : "Failed to compute the parameters.");
			break;
		}
		bound.clear();
		// These are borrowed pointers into values, so they are rebuilt after each
		// ComputeInputValues, which destroys the previous run's values.
		for (const auto& value : values)
			bound.push_back(value.get());
		if ((err = inComponent.ExecuteStatement(inSession, inIndex, bound, outRows, outColumns, outText)) != VE_OK)
			break;
		outRan = true;
		// Asked after the run, so a stop counts this run as done.
		if (progress && !progress->Progress(run + 1)) {
			outText = VString("Stopped by the user.");
			err = kSQLErrorStopped;
			break;
		}
		// Lets other processes work after runs 10, 20, 30 and so on.
		if (run % 10 == 9)
			VTask::Yield();
	}
	// Also done after an error. The position is checked against the count again because the
	// selection may have become shorter during the runs.
	if (fInputTable && position >= 0 && position < fInputTable->CountRecordsInSelection())
		(void)fInputTable->GoToSelectedRecord(position, 0);
	if (err != VE_OK)
		return err;
	// No run means no result to load, so the INTO arrays are emptied here rather than left with
	// the rows of an earlier statement.
	if (!outRan)
		ResizeIntoArrays(0);
	return VE_OK;
}

// Loads the whole result: a count of -1 stands for all rows. With no rows it passes 0, which still
// empties array targets or the list box but leaves plain variables and fields as they are.
VError VODBC_SQL_BindingsForExecute::LoadResult(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inRows, int64_t inColumns, VString& outText)
{
	int64_t loaded = 0;
	const VError err = LoadRows(inComponent, inSession, 0, inRows > 0 ? -1 : 0, inColumns, loaded, outText);
	// Closed whether or not the load succeeded, so a failed load does not leave the session's
	// result open.
	inComponent.CloseResult(inSession);
	return err;
}

// Picks the loader by the kind of target for rows of the session's result from inFirst on. A
// negative inCount means all rows, 0 none and a positive one a limit. The list box has to be
// tested before the empty fTargets, since binding one adds no target; without either, the call
// succeeds and loads nothing.
VError VODBC_SQL_BindingsForExecute::LoadRows(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inFirst, int64_t inCount, int64_t inColumns, int64_t& outLoaded, VString& outText)
{
	outLoaded = 0;
	if (fListBox)
		return LoadLocalRowsIntoListBox(inComponent, inSession, inFirst, inCount, outLoaded, outText);
	if (fTargets.empty())
		return VE_OK;
	if (fTargetTable)
		return LoadLocalRowsIntoTable(inComponent, inSession, inFirst, inCount, inColumns, outLoaded, outText);
	if (HasVariableTargets())
		return LoadLocalRowsIntoArrays(inComponent, inSession, inFirst, inCount, inColumns, outLoaded, outText);
	// With a count of 0 the variables keep their values, whereas arrays are emptied above.
	if (HasScalarVariableTargets() && inCount != 0)
		return LoadLocalRowIntoVariables(inComponent, inSession, inFirst, inColumns, outLoaded, outText);
	return VE_OK;
}

// The same choice as in LoadRows for a reader the caller has already opened and placed; rows are
// taken from wherever it stands.
VError VODBC_SQL_BindingsForExecute::LoadRowsFrom(ISQLRowReader& ioReader, int64_t inCount, int64_t inColumns, int64_t& outLoaded, VString& outText)
{
	outLoaded = 0;
	if (fListBox)
		return LoadRowsIntoListBox(ioReader, inCount, outLoaded, outText);
	if (fTargets.empty())
		return VE_OK;
	// A count of 0 returns before the loader, which would otherwise empty the table's selection.
	if (fTargetTable)
		return inCount == 0 ? VE_OK : LoadRowsIntoTable(ioReader, inCount, inColumns, outLoaded, outText);
	if (HasVariableTargets())
		return LoadRowsIntoArrays(ioReader, inCount, inColumns, outLoaded, outText);
	if (HasScalarVariableTargets() && inCount != 0)
		return LoadRowIntoVariables(ioReader, inColumns, outLoaded, outText);
	return VE_OK;
}

VError VODBC_SQL_BindingsForExecute::LoadLocalRowIntoVariables(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inFirst, int64_t inColumns, int64_t& outLoaded, VString& outText)
{
	VSQLResultReader reader;
	if (VError err = inComponent.OpenResult(inSession, reader, inFirst))
		return err;
	return LoadRowIntoVariables(reader, inColumns, outLoaded, outText);
}

VError VODBC_SQL_BindingsForExecute::LoadLocalRowsIntoArrays(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inFirst, int64_t inCount, int64_t inColumns, int64_t& outLoaded, VString& outText)
{
	VSQLResultReader reader;
	// No row asked for: the arrays are only emptied.
	if (inCount != 0)
		if (VError err = inComponent.OpenResult(inSession, reader, inFirst))
			return err;
	// The last argument lets the user stop this load.
	return LoadRowsIntoArrays(reader, inCount, inColumns, outLoaded, outText, true);
}

VError VODBC_SQL_BindingsForExecute::LoadLocalRowsIntoTable(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inFirst, int64_t inCount, int64_t inColumns, int64_t& outLoaded, VString& outText)
{
	// Leaves before the loader opens a transaction and empties the selection, so both stay
	// untouched when no rows are wanted.
	if (inCount == 0)
		return VE_OK;
	VSQLResultReader reader;
	if (VError err = inComponent.OpenResult(inSession, reader, inFirst))
		return err;
	return LoadRowsIntoTable(reader, inCount, inColumns, outLoaded, outText);
}

VError VODBC_SQL_BindingsForExecute::LoadLocalRowsIntoListBox(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inFirst, int64_t inCount, int64_t& outLoaded, VString& outText)
{
	VSQLResultReader reader;
	// With a count of 0 the reader stays unopened; the loader still runs, to clear the rows shown
	// before.
	if (inCount != 0)
		if (VError err = inComponent.OpenResult(inSession, reader, inFirst))
			return err;
	return LoadRowsIntoListBox(reader, inCount, outLoaded, outText, 5000);
}

// True only if every target is an array. A single plain variable among them makes it false, and an
// empty list or field targets do as well.
bool VODBC_SQL_BindingsForExecute::HasVariableTargets()
{
	bool arrays = !fTargets.empty() && !fTargetTable;
	for (auto& target : fTargets)
		arrays = arrays && target->IsArray();
	return arrays;
}

// Takes in what HasVariableTargets leaves, a mixture of arrays and variables included; such
// targets get one row only.
bool VODBC_SQL_BindingsForExecute::HasScalarVariableTargets()
{
	return !fTargets.empty() && !fTargetTable && !HasVariableTargets();
}

void VODBC_SQL_BindingsForExecute::ResizeIntoArrays(int64_t inSize)
{
	// Array sizes are 32-bit, so the size is held between 0 and INT32_MAX before the cast.
	for (auto& target : fTargets)
		target->ResizeTargetArray(int32_t(std::clamp<int64_t>(inSize, 0, INT32_MAX)));
}

// Stores the reader's current row, column by column, into the targets at the same positions. The
// caller must have had a true Next() first.
VError VODBC_SQL_BindingsForExecute::StoreRow(ISQLRowReader& ioReader, int64_t inColumns, VString& outText)
{
	// The smallest of the three counts wins: 3 columns with 2 targets store 2 values, and 1 column
	// with 2 targets leaves the second target as it was.
	const size_t columns = size_t(std::clamp<int64_t>(std::min<int64_t>(inColumns, ioReader.CountColumns()), 0, int64_t(fTargets.size())));
	for (size_t c = 0; c < columns; ++c)
		if (fTargets[c]->StoreColumnValue(ioReader.GetValue(int32_t(c))) != 0)
			return Fail(outText, VString("Failed to load a value into an INTO target."), kSQLErrorBinding);
	return VE_OK;
}

// Finishes every target even after an error. An error passed in is kept along with its text, so a
// later failure does not hide the first cause.
VError VODBC_SQL_BindingsForExecute::FinishTargets(VError inError, VString& outText)
{
	for (auto& target : fTargets)
		if (target->FinishLoading() != 0 && inError == VE_OK)
			inError = Fail(outText, VString("Failed to load a value into an INTO target."), kSQLErrorBinding);
	return inError;
}

// Takes just the next row, whatever the size of the result. Without a row StoreRow is not called
// and outLoaded stays 0, which is no error.
VError VODBC_SQL_BindingsForExecute::LoadRowIntoVariables(ISQLRowReader& ioReader, int64_t inColumns, int64_t& outLoaded, VString& outText)
{
	outLoaded = 0;
	VError err = VE_OK;
	if (ioReader.Next()) {
		err = StoreRow(ioReader, inColumns, outText);
		if (err == VE_OK)
			outLoaded = 1;
	}
	// Next() gives false at the end of the rows and on a failure alike; GetError tells the two
	// apart.
	if (err == VE_OK)
		err = ioReader.GetError();
	return FinishTargets(err, outText);
}

VError VODBC_SQL_BindingsForExecute::LoadRowsIntoArrays(ISQLRowReader& ioReader, int64_t inCount, int64_t inColumns, int64_t& outLoaded, VString& outText, bool inStoppable)
{
	outLoaded = 0;
	// The arrays of the columns there are start empty; those past them are left alone.
	const size_t columns = size_t(std::clamp<int64_t>(inColumns, 0, int64_t(fTargets.size())));
	for (size_t c = 0; c < columns; ++c)
		fTargets[c]->ResizeTargetArray(0);
	// Every 100 rows the progress moves and the other processes run; only a load of the
	// session's own rows may be stopped, keeping the rows loaded before.
	VRefPtr<VProgressIndicator> progress(inCount != 0 ? MakeLoadProgress("Getting data", inStoppable) : nullptr, false);
	// Progress is measured in cells: 200 rows of 3 columns make a total of 600, and row 100
	// reports 300. The total is -1 when the number of rows is not known beforehand.
	StEngineProgressSession session(progress.Get(), inCount > 0 ? inCount * std::max<int64_t>(1, inColumns) : -1, VString());
	VError err = VE_OK;
	// The limit is tested before Next(), so no row beyond the last wanted one is taken from the
	// reader.
	while (inCount != 0 && (inCount < 0 || outLoaded < inCount) && ioReader.Next()) {
		if ((err = StoreRow(ioReader, inColumns, outText)) != VE_OK)
			break;
		++outLoaded;
		if (outLoaded % 100 == 0) {
			const bool goOn = !progress || progress->Progress(outLoaded * std::max<int64_t>(1, inColumns));
			// A load that may not be stopped goes on whatever Progress answers.
			if (!goOn && inStoppable) {
				err = Fail(outText, VString("Stopped by the user."), kSQLErrorStopped);
				break;
			}
			VTask::Yield();
		}
	}
	if (err == VE_OK)
		err = ioReader.GetError();
	return FinishTargets(err, outText);
}

// Makes the target a list box if it designates array list boxes in the command's form. A false
// result changes no member, so the callers can go on to bind the same source as an ordinary
// target.
bool VODBC_SQL_BindingsForExecute::SetListBox(CommandCallBlock& ioBlock, VDataSource* inTarget)
{
	VFormContext* form = GetCommandFormContext(ioBlock);
	if (!form || !DesignatesObjectsByVariable(inTarget))
		return false;
	VRefPtr<VQzPointer> pointer(inTarget->MakePointer(), false);
	if (!pointer)
		return false;
	// Prefers the form's own language context for resolving the pointer and falls back on the
	// command's.
	VDBLanguageContext* language = form->GetLanguageContext() ? form->GetLanguageContext() : fContext;
	VRefPtr<VFormObjectRef> ref(new VFormObjectRef(pointer.Get(), VString(), language), false);
	// A variable can exist without any list box being shown for it; it is then left to be bound as
	// a variable.
	if (FindArrayListBoxes(form, ref.Get()).empty())
		return false;
	fFormContext = form;
	fListBox = ref;
	return true;
}

// Fills every list box the reference designates with the same rows. outLoaded is counted on from
// the value passed in, so it must be 0 on entry, as LoadRows and LoadRowsFrom make it.
VError VODBC_SQL_BindingsForExecute::LoadRowsIntoListBox(ISQLRowReader& ioReader, int64_t inCount, int64_t& outLoaded, VString& outText, int64_t inYieldEvery)
{
	// The form may have changed since the statement ran: the list boxes are looked for again.
	std::vector<VFormGrid_Array*> boxes = FindArrayListBoxes(fFormContext, fListBox.Get());
	// At least one column, even if the reader has none.
	const int32_t columns = std::max<int32_t>(1, ioReader.CountColumns());
	const ReaderTitles titles(ioReader);
	// The rows are cleared and the titles set once, before loading; the later calls pass no titles
	// because only the number of rows changes.
	for (VFormGrid_Array* box : boxes)
		(void)box->SetResultColumnsAndRows(columns, 0, fListBox.Get(), &titles);
	// The arrays grow by halves and are cut to the rows at the end.
	int32_t capacity = 0;
	VError err = VE_OK;
	VRefPtr<VProgressIndicator> progress(MakeLoadProgress("Loading data", false), false);
	StEngineProgressSession session(progress.Get(), inCount > 0 ? inCount : -1, VString());
	while ((inCount < 0 || outLoaded < inCount) && ioReader.Next()) {
		const int32_t row = int32_t(outLoaded + 1);
		if (row > capacity) {
			// Gives 64, then 96 at row 65, then 144 at row 97, so that the arrays are not resized
			// for each row.
			capacity = std::max({ row, int32_t(64), capacity + capacity / 2 });
			for (VFormGrid_Array* box : boxes)
				(void)box->SetResultColumnsAndRows(columns, capacity, fListBox.Get(), nullptr);
		}
		for (int32_t c = 0; c < ioReader.CountColumns(); ++c) {
			const VValueSingle* value = ioReader.GetValue(c);
			// Each box gets a clone of its own, as the reader's value is only borrowed. A null
			// value is passed on as null.
			for (VFormGrid_Array* box : boxes)
				box->SetResultCell(c + 1, row, value ? value->CloneSingle() : nullptr, fListBox.Get(), true);
		}
		++outLoaded;
		if (outLoaded % inYieldEvery == 0) {
			// The answer is ignored: this load cannot be stopped.
			if (progress)
				(void)progress->Progress(outLoaded);
			VTask::Yield();
		}
	}
	err = ioReader.GetError();
	// Also runs after a read error, so the boxes show the rows that did arrive without the spare
	// capacity. The arrays are flushed before each box is synchronized with them.
	for (VFormGrid_Array* box : boxes) {
		(void)box->SetResultColumnsAndRows(columns, int32_t(outLoaded), fListBox.Get(), nullptr);
		box->FlushResultArrays();
		bool redrawn = false;
		(void)box->SynchronizeWithData(redrawn, 0);
	}
	if (err != VE_OK)
		outText = VString("Failed to load the rows into the list box.");
	return err;
}

// Creates one record per row and leaves the table's selection holding just the new records. It is
// all or nothing: any failure, including one reported by the reader, cancels the transaction and
// sets outLoaded to 0.
VError VODBC_SQL_BindingsForExecute::LoadRowsIntoTable(ISQLRowReader& ioReader, int64_t inCount, int64_t inColumns, int64_t& outLoaded, VString& outText)
{
	CDBQzBaseContext* engine = fTargetTable->GetEngineContext();
	if (!engine)
		return Fail(outText, VString("Failed to get DBQz table."), kSQLErrorNoEngineTable);
	// One level for the load: a row that cannot be saved undoes the rows before it.
	VError err = engine->StartTransaction();
	if (err != VE_OK)
		return err;
	// Emptied only once the transaction has started, so a failure to start leaves the selection as
	// it was.
	fTargetTable->ReduceSelection(0);
	VRefPtr<VProgressIndicator> progress(MakeLoadProgress("Getting data", false), false);
	StEngineProgressSession session(progress.Get(), inCount > 0 ? inCount : -1, VString());
	while ((inCount < 0 || outLoaded < inCount) && ioReader.Next()) {
		if (!fTargetTable->CreateRecord(0)) {
			err = Fail(outText, VString("Failed to create a record for the INTO targets."), kSQLErrorBinding);
			break;
		}
		// The targets are fields of the current record, so the new record must exist before the
		// values are stored, and saving comes last.
		err = StoreRow(ioReader, inColumns, outText);
		if (err == VE_OK && !fTargetTable->SaveCurrentRecord(0))
			err = Fail(outText, VString("Failed to save a record of the INTO targets."), kSQLErrorExecution);
		if (err != VE_OK)
			break;
		// Added only after the save, so the selection never takes in a record that could not be
		// stored.
		fTargetTable->AddRecordToSelection(fTargetTable->GetCurrentRecordNumber());
		++outLoaded;
		if (outLoaded % 100 == 0) {
			if (progress)
				(void)progress->Progress(outLoaded);
			VTask::Yield();
		}
	}
	if (err == VE_OK)
		err = ioReader.GetError();
	// A failed validation falls into the same cleanup below as a failed row.
	if (err == VE_OK)
		err = engine->ValidateTransaction();
	if (err != VE_OK) {
		(void)engine->CancelTransaction();
		(void)fTargetTable->UnloadCurrentRecord(false);
		// The records added during the load are undone with the transaction, so the selection must
		// not go on listing them.
		fTargetTable->ReduceSelection(0);
		outLoaded = 0;
	}
	return err;
}

// Gets the statement text of an EXECUTE IMMEDIATE from its one parameter, using only the input
// half of the bindings. The parameter has to be a single value, since an array or a field would
// stand for several runs and so several texts.
VError ComputeImmediateText(CommandCallBlock& ioBlock, const std::vector<VString>& inNames, VString& outImmediate, VString& outText)
{
	// A new object has no values set beforehand, so a "?" marker as the parameter is refused by
	// ValidateBindings.
	VODBC_SQL_BindingsForExecute bindings(GetCommandContext(ioBlock));
	if (VError err = bindings.ValidateBindings(ioBlock, inNames, outText)) {
		// Keeps the detailed reason and adds the general message after it, with a space between
		// them only if there is a reason.
		outText += VString(outText.IsEmpty() ? "" : " ") + VString("Failed to validate EXECUTE IMMEDIATE parameter.");
		return err;
	}
	if (inNames.size() != 1)
		return Fail(outText, VString("Failed to validate EXECUTE IMMEDIATE parameter."), kSQLErrorBinding);
	if (bindings.HasArrayOrListBoxBindings())
		return Fail(outText, VString("Array variable is not allowed as EXECUTE IMMEDIATE parameter."), kSQLErrorImmediateArray);
	if (bindings.HasColumnBindings())
		return Fail(outText, VString("Column reference is not allowed as EXECUTE IMMEDIATE parameter."), kSQLErrorImmediateColumn);
	std::vector<std::unique_ptr<VValueSingle>> values;
	// Run 0 is the only run for a scalar parameter.
	if (VError err = bindings.ComputeInputValues(0, values))
		return Fail(outText, VString("Failed to calculate EXECUTE IMMEDIATE parameter."), err);
	// The count was checked to be exactly one above, so front() exists.
	values.front()->GetString(outImmediate);
	return VE_OK;
}
