/*
 * Builds the small world in which the shared context code is tested: a host database, two
 * components and a root for each, whose contexts keep variables in a map by name. A test steers
 * them through public fields, such as failure flags, callbacks and tables of results, and
 * afterwards reads the counters and lists they fill. The command counters belong to the whole
 * program and are reset by each new harness.
 */
#include "ContextHarness.h"

#include "language/registry/CommandCallBlock.h"
#include "language/interpreter/calcblock.h"
#include "values/LanguageConversions.h"
#include "platform/base/VIntlMgr.h"

using namespace ulmo;

namespace {

// Deleter of the map's cells: the content is cleared first, as delete alone would free only the
// cell.
void FreeCell(LanguageValue* inCell)
{
	ClearLanguageValue(*inCell);
	delete inCell;
}

} // namespace

// Indexed by command number, so entry 0 stays unused.
int32_t gCommandRuns[4];

void InstallTestCommands()
{
	// Static, so the array outlives this call for tables that refer to it.
	static const LanguageCommandProc sHandlers[3] = {
		[](CommandCallBlock&) { ++gCommandRuns[1]; },
		[](CommandCallBlock& ioBlock) { ++gCommandRuns[2]; RaiseCommandError(57, ioBlock); },
		[](CommandCallBlock&) { ++gCommandRuns[3]; },
	};
	// Preemptive processes get only the first command.
	SetLanguageCommandTables({ sHandlers, 3 }, { sHandlers, 1 });
	for (auto& runs : gCommandRuns)
		runs = 0;
}

VDBLanguageContext* TestRoot::NewContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext)
{
	if (fFailNewContext)
		return nullptr;
	return new TestContext(this, inBaseContext, inHostContext);
}

bool TestContext::PrepareExecution(VQzDatabase*, const std::vector<VDBLanguageContext*>&)
{
	++fTestRoot->fPrepareCalls;
	return !fTestRoot->fFailPrepare;
}

bool TestContext::GetVariableValue(uint8_t, const uint8_t* inReference, uint32_t, LanguageValue& outResult, bool& outError, void*, void*)
{
	auto found = fVariables.find(Name(inReference));
	if (found == fVariables.end()) {
		// An unknown name sets the error and an undefined kind, so callers never see a stale
		// value.
		outResult.fKind = lkUndefined;
		outError = true;
		return false;
	}
	outError = false;
	return AssignLanguageValue(*found->second, outResult);
}

int32_t TestContext::SetVariableValue(uint8_t, const uint8_t* inReference, uint32_t, const LanguageValue& inValue, int32_t, void*, void*)
{
	// An existing cell is kept; a new name gets a null one, filled below with an undefined value
	// that can be assigned over.
	auto& slot = fVariables.try_emplace(Name(inReference), nullptr, &FreeCell).first->second;
	if (!slot) {
		slot.reset(new LanguageValue);
		slot->fKind = lkUndefined;
	}
	return AssignLanguageValue(inValue, *slot) ? 0 : -3;
}

int32_t TestContext::AssignVariable(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue)
{
	return SetVariableValue(inScope, inReference, inOwnerID, inValue, 0, nullptr, nullptr);
}

int16_t TestContext::EvaluateFormula(calcblock& ioFrame, MemHandle, LanguageValue* outResult)
{
	// Counted even when no callback is set; the result is filled in before fFormula runs.
	++fFormulas;
	if (fFormulaValue && outResult)
		fFormulaValue(*outResult);
	return fFormula ? fFormula(ioFrame) : 0;
}

int32_t TestContext::GetLong(const std::string& inName) const
{
	auto found = fVariables.find(inName);
	// Returned for an unknown name, so tests should not store this value.
	int32_t value = INT32_MIN;
	if (found != fVariables.end())
		LanguageValueToLong(*found->second, &value, false);
	return value;
}

sWORD TestDatabase::ExecuteProjectMethodByName(VDBLanguageContext* inContext, const VString& inName)
{
	std::string name = inName.ToUTF8();
	fRuns.push_back(name);
	// Noted during the run, since the setting may change afterwards.
	fCatchDuringRun.push_back(inContext->GetCatchErrors());
	auto found = fMethods.find(name);
	return found == fMethods.end() ? sWORD(-10508) : found->second;
}

ContextHarness::ContextHarness()
	: fBase(new VDBBaseContext, false)
{
	InstallTestCommands();
	// The host's root comes first because the component roots are made with it.
	fHostRoot = new TestRoot(&fHost, nullptr);
	fHost.SetLanguageRoot(fHostRoot);
	for (int i = 0; i < 2; ++i) {
		fComponentRoots[i] = new TestRoot(&fComponents[i], fHostRoot);
		fComponents[i].SetLanguageRoot(fComponentRoots[i]);
		fHost.AddComponent(&fComponents[i]);
	}
}

ContextHarness::~ContextHarness()
{
	// Released in the reverse order, as the component roots were given the host's.
	for (auto* root : fComponentRoots)
		root->Release();
	fHostRoot->Release();
}

VDBLanguageContext* ContextHarness::NewProcess()
{
	VDBLanguageContext* context = fHost.CreateLanguageContext(fBase.Get(), nullptr);
	if (context)
		context->AttachComponentContexts();
	return context;
}
