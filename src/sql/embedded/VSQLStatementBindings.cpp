#include "sql/embedded/VSQLStatementBindings.h"

#include "platform/base/VTask.h"

using namespace ulmo;

namespace {

constexpr VError kUnboundName = MakeSQLError(1404);
constexpr VError kMixedTargets = MakeSQLError(1405);
constexpr VError kFieldTargets = MakeSQLError(1415);
constexpr VError kTooManyTargets = MakeSQLError(1416);

VError Fail(VString& outText, const VString& inText, VError inCode)
{
	outText = inText;
	return inCode;
}

} // namespace

VSQLStatementBindings::VSQLStatementBindings(VDBLanguageContext* inContext, CommandCallBlock& ioBlock)
	: fContext(inContext)
	, fBlock(ioBlock)
{}

VError VSQLStatementBindings::BindInputs(const std::vector<VString>& inNames, VString& outText)
{
	for (const VString& name : inNames) {
		VRefPtr<VDataSource> source = ResolveReferenceName(fContext, fBlock, name);
		if (!source)
			return Fail(outText, VString("Failed to bind the parameter ") + name + VString("."), kUnboundName);
		auto bind = std::make_unique<VODBCBind>(fContext, source.Get(), int16_t(1));
		if (bind->IsArray()) {
			const int32_t size = bind->GetArraySize();
			if (fArrayRows >= 0 && size != fArrayRows)
				return Fail(outText, VString("The arrays bound as parameters have different sizes."), kUnboundName);
			fArrayRows = size;
		}
		fInputs.push_back(std::move(bind));
	}
	return VE_OK;
}

VError VSQLStatementBindings::BindTargets(const std::vector<VString>& inNames, VString& outText)
{
	bool fields = false, variables = false;
	for (const VString& name : inNames) {
		VRefPtr<VDataSource> source = ResolveReferenceName(fContext, fBlock, name);
		if (!source)
			return Fail(outText, VString("Failed to bind the INTO target ") + name + VString("."), kUnboundName);
		auto bind = std::make_unique<VODBCBind>(fContext, source.Get(), int16_t(0));
		(bind->IsField() ? fields : variables) = true;
		fTargets.push_back(std::move(bind));
	}
	if (fields && variables)
		return Fail(outText, VString("Fields and variables cannot be INTO targets together."), kMixedTargets);
	if (fields)
		return Fail(outText, VString("Fields as INTO targets are not supported."), kFieldTargets);
	return VE_OK;
}

VError VSQLStatementBindings::ComputeValues(int32_t inRun, std::vector<std::unique_ptr<VValueSingle>>& outValues)
{
	outValues.clear();
	for (auto& input : fInputs) {
		std::unique_ptr<VValueSingle> value = input->ReadValue(input->IsArray() ? inRun + 1 : 0);
		if (!value)
			return kUnboundName;
		outValues.push_back(std::move(value));
	}
	return VE_OK;
}

VError VSQLStatementBindings::Execute(VSQLComponent& inComponent, const SQLSessionID& inSession, int32_t inIndex, VString& outText)
{
	const int32_t runs = CountRuns();
	int64_t rows = 0, columns = 0;
	bool ran = false;
	std::vector<std::unique_ptr<VValueSingle>> values;
	std::vector<const VValueSingle*> bound;
	for (int32_t run = 0; run < runs; ++run) {
		if (VError err = ComputeValues(run, values))
			return Fail(outText, VString("Failed to compute the parameters."), err);
		bound.clear();
		for (const auto& value : values)
			bound.push_back(value.get());
		if (VError err = inComponent.ExecuteStatement(inSession, inIndex, bound, rows, columns, outText))
			return err;
		ran = true;
		if (run % 10 == 9)
			VTask::Yield();
	}
	if (!ran) {
		// No run: array targets come back empty.
		for (auto& target : fTargets)
			target->ClearTargetArray();
		return VE_OK;
	}
	return LoadResult(inComponent, inSession, rows, columns, outText);
}

VError VSQLStatementBindings::LoadResult(VSQLComponent& inComponent, const SQLSessionID& inSession, int64_t inRows, int64_t inColumns, VString& outText)
{
	if (fTargets.empty())
		return VE_OK;
	if (int64_t(fTargets.size()) > inColumns)
		return Fail(outText, VString("There are more INTO targets than result columns."), kTooManyTargets);
	bool arrays = true;
	for (auto& target : fTargets)
		arrays = arrays && target->IsArray();
	if (arrays)
		for (auto& target : fTargets)
			target->ClearTargetArray();
	if (inRows == 0)
		return VE_OK;
	VSQLResultReader reader;
	if (VError err = inComponent.OpenResult(inSession, reader))
		return err;
	int64_t loaded = 0;
	VError err = VE_OK;
	while ((arrays || loaded == 0) && reader.Next()) {
		for (size_t c = 0; c < fTargets.size(); ++c)
			if (fTargets[c]->StoreColumnValue(reader.GetValue(int32_t(c))) != 0)
				err = Fail(outText, VString("Failed to load a value into an INTO target."), kUnboundName);
		if (err != VE_OK)
			break;
		++loaded;
		if (loaded % 10000 == 0)
			VTask::Yield();
	}
	if (err == VE_OK)
		err = reader.GetError();
	for (auto& target : fTargets)
		if (target->FinishLoading() != 0 && err == VE_OK)
			err = Fail(outText, VString("Failed to load a value into an INTO target."), kUnboundName);
	inComponent.CloseResult(inSession);
	return err;
}
