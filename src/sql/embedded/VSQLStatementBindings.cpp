/*
 * Binds the parameters and INTO targets of one SQL statement, runs it and loads its result.
 * BindInputs and one of the two target binders fill fInputs and fTargets, which Execute then uses:
 * Run sends the statement once per run, and LoadResult stores the rows of the last run and closes
 * the result. LoadRows works on a session whose result is still open and leaves closing it to its
 * caller. Errors travel as a returned code, mostly with a text in outText.
 */
#include "sql/embedded/VSQLStatementBindings.h"

#include "platform/base/VTask.h"

#include <algorithm>

using namespace ulmo;

namespace {

// Sets the text and hands back the code, so a caller can report and leave in one return statement.
VError Fail(VString& outText, const VString& inText, VError inCode)
{
	outText = inText;
	return inCode;
}

} // namespace

VSQLStatementBindings::VSQLStatementBindings(VDBLanguageContext* inContext)
	: fContext(inContext)
{}

VError VSQLStatementBindings::BindInputs(CommandCallBlock& ioBlock, const std::vector<VString>& inNames, VString& outText)
{
	for (const VString& name : inNames) {
		VRefPtr<VDataSource> source = ResolveReferenceName(fContext, ioBlock, name, false);
		if (!source)
			return Fail(outText, VString("Failed to bind the parameter ") + name + VString("."), kSQLErrorBinding);
		auto bind = std::make_unique<VODBCBind>(fContext, source.Get(), int16_t(1));
		if (bind->IsArray()) {
			const int32_t size = bind->GetArraySize();
			// A negative fArrayRows means no array has been bound yet, so the first array sets the
			// size and later ones must match it: sizes 3 and 3 pass, 3 and 4 fail. Scalars may
			// stand beside arrays.
			if (fArrayRows >= 0 && size != fArrayRows)
				return Fail(outText, VString("The arrays bound as parameters have different sizes."), kSQLErrorBinding);
			fArrayRows = size;
		}
		fInputs.push_back(std::move(bind));
	}
	return VE_OK;
}

// Appends the target and raises one of the two flags. It refuses nothing itself: CheckTargets
// judges the flags once the whole list is bound.
VError VSQLStatementBindings::AddTarget(VDataSource* inSource, bool& ioFields, bool& ioVariables)
{
	auto bind = std::make_unique<VODBCBind>(fContext, inSource, int16_t(0));
	(bind->IsField() ? ioFields : ioVariables) = true;
	fTargets.push_back(std::move(bind));
	return VE_OK;
}

VError VSQLStatementBindings::CheckTargets(bool inFields, bool inVariables, VString& outText)
{
	// Tested before fields alone, so a mixed list gets its own code.
	if (inFields && inVariables)
		return Fail(outText, VString("Fields and variables cannot be INTO targets together."), kSQLErrorMixedTargets);
	if (inFields)
		return Fail(outText, VString("Fields as INTO targets are not supported."), kSQLErrorFieldTargets);
	return VE_OK;
}

VError VSQLStatementBindings::BindTargets(CommandCallBlock& ioBlock, const std::vector<VString>& inNames, VString& outText)
{
	bool fields = false, variables = false;
	for (const VString& name : inNames) {
		VRefPtr<VDataSource> source = ResolveReferenceName(fContext, ioBlock, name, true);
		if (!source)
			return Fail(outText, VString("Failed to bind the INTO target ") + name + VString("."), kSQLErrorBinding);
		(void)AddTarget(source.Get(), fields, variables);
	}
	return CheckTargets(fields, variables, outText);
}

VError VSQLStatementBindings::BindTargetSources(const std::vector<VRefPtr<VDataSource>>& inSources, VString& outText)
{
	bool fields = false, variables = false;
	for (const auto& source : inSources) {
		if (!source)
			return Fail(outText, VString("Failed to bind a result target."), kSQLErrorBinding);
		(void)AddTarget(source.Get(), fields, variables);
	}
	return CheckTargets(fields, variables, outText);
}

VError VSQLStatementBindings::ComputeValues(int32_t inRun, std::vector<std::unique_ptr<VValueSingle>>& outValues)
{
	outValues.clear();
	for (auto& input : fInputs) {
		// Runs count from 0 and array elements from 1, so run 0 reads element 1. A scalar is read
		// again for each run.
		std::unique_ptr<VValueSingle> value = input->ReadValue(input->IsArray() ? inRun + 1 : 0);
		if (!value)
			return kSQLErrorBinding;
		outValues.push_back(std::move(value));
	}
	return VE_OK;
}

// The counts are overwritten by each run, so the caller gets those of the last one. The first
// failure ends the loop, with the earlier runs already executed.
VError VSQLStatementBindings::Run(VSQLComponent& inComponent, const SQLSessionID& inSession, int32_t inIndex, int64_t& outRows, int64_t& outColumns, bool& outRan, VString& outText)
{
	const int32_t runs = CountRuns();
	outRows = 0;
	outColumns = 0;
	outRan = false;
	std::vector<std::unique_ptr<VValueSingle>> values;
	std::vector<const VValueSingle*> bound;
	for (int32_t run = 0; run < runs; ++run) {
		if (VError err = ComputeValues(run, values))
			return Fail(outText, VString("Failed to compute the parameters."), err);
		// bound holds plain pointers into values, which ComputeValues replaces on each run, so it
		// must be rebuilt each time.
		bound.clear();
		for (const auto& value : values)
			bound.push_back(value.get());
		if (VError err = inComponent.ExecuteStatement(inSession, inIndex, bound, outRows, outColumns, outText))
			return err;
		outRan = true;
		// Yields after runs 10, 20, 30 and so on.
		if (run % 10 == 9)
			VTask::Yield();
	}
	// Reached with outRan false only when there were no runs, as a failure has returned above.
	// Emptying the targets keeps rows of an earlier load from passing for this result.
	if (!outRan)
		for (auto& target : fTargets)
			target->ClearTargetArray();
	return VE_OK;
}

VError VSQLStatementBindings::Execute(VSQLComponent& inComponent, const SQLSessionID& inSession, int32_t inIndex, VString& outText)
{
	int64_t rows = 0, columns = 0;
	bool ran = false;
	if (VError err = Run(inComponent, inSession, inIndex, rows, columns, ran, outText))
		return err;
	// Without a run there is no new result to load or close.
	return ran ? LoadResult(inComponent, inSession, rows, columns, outText) : VE_OK;
}

VError VSQLStatementBindings::LoadResult(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inRows, int64_t inColumns, VString& outText)
{
	int64_t loaded = 0;
	// With no rows the count is 0, not -1: LoadRows then still checks the targets and empties
	// arrays, but opens no reader.
	const VError err = LoadRows(inComponent, inSession, 0, inRows > 0 ? -1 : 0, inColumns, loaded, outText);
	// Closed after a failed load too, so err is held until then.
	inComponent.CloseResult(inSession);
	return err;
}

VError VSQLStatementBindings::LoadRows(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inFirst, int64_t inCount, int64_t inColumns, int64_t& outLoaded, VString& outText)
{
	outLoaded = 0;
	if (fTargets.empty())
		return VE_OK;
	// Checked before the arrays are emptied, so a refusal leaves their contents alone. Columns
	// beyond the last target are ignored.
	if (int64_t(fTargets.size()) > inColumns)
		return Fail(outText, VString("There are more INTO targets than result columns."), kSQLErrorTooManyTargets);
	// A single scalar among the targets makes the whole load a one-row load, and the arrays beside
	// it are not emptied here.
	bool arrays = true;
	for (auto& target : fTargets)
		arrays = arrays && target->IsArray();
	if (arrays)
		for (auto& target : fTargets)
			target->ClearTargetArray();
	// For scalars, -1 and 5 both become 1, and 0 stays 0. For arrays a negative count means all
	// rows.
	const int64_t count = arrays ? inCount : std::min<int64_t>(inCount < 0 ? 1 : inCount, 1);
	if (count == 0)
		return VE_OK;
	VSQLResultReader reader;
	if (VError err = inComponent.OpenResult(inSession, reader, inFirst))
		return err;
	VError err = VE_OK;
	while ((count < 0 || outLoaded < count) && reader.Next()) {
		// A failed value does not stop the remaining columns of its row, but the row is not
		// counted in outLoaded and ends the load.
		for (size_t c = 0; c < fTargets.size(); ++c)
			if (fTargets[c]->StoreColumnValue(reader.GetValue(int32_t(c))) != 0)
				err = Fail(outText, VString("Failed to load a value into an INTO target."), kSQLErrorBinding);
		if (err != VE_OK)
			break;
		++outLoaded;
		if (outLoaded % 10000 == 0)
			VTask::Yield();
	}
	// Next also returns false on a read error, so the reader is asked whether the rows really
	// ended.
	if (err == VE_OK)
		err = reader.GetError();
	for (auto& target : fTargets)
		if (target->FinishLoading() != 0 && err == VE_OK)
			err = Fail(outText, VString("Failed to load a value into an INTO target."), kSQLErrorBinding);
	return err;
}
