#include "ContextHarness.h"

#include "language/context/VDBLanguageContext_modecomp.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/interpreter/calcblock.h"
#include "language/tokens/TokenFormat.h"
#include "language/values/LanguageConversions.h"
#include "runtime/memory/MemHandles.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

TestRoot* MakeInner(VQzDatabase* inDatabase, int inRole)
{
	auto* root = new TestRoot(inDatabase, nullptr);
	root->fRole = inRole;
	return root;
}

// A token buffer whose length word says what kind of formula it holds.
MemHandle MakeFormula(int16_t inLength)
{
	MemHandle buffer = NewMemHandle(kMinFormulaHandleSize);
	WriteTokenHeader(reinterpret_cast<uBYTE*>(*buffer), 0);
	SetTokensLength(buffer, inLength);
	return buffer;
}

struct Modes : ::testing::Test {
	void SetUp() override { InstallTestCommands(); }
	TestDatabase fDatabase;
};

}	// namespace

TEST_F(Modes, CompiledModeSendsEachOperationToTheSideThatAnswersIt)
{
	TestRoot* interpretedRoot = MakeInner(&fDatabase, 1);
	TestRoot* compiledRoot = MakeInner(&fDatabase, 2);
	VRefPtr<VDBLanguageRoot> root(NewCompiledModeRoot(interpretedRoot, compiledRoot), false);
	ASSERT_TRUE(root);
	fDatabase.SetLanguageRoot(root.Get());
	EXPECT_EQ(root->GetInterpretedRoot(), interpretedRoot);
	EXPECT_EQ(root->GetCompiledRoot(), compiledRoot);
	EXPECT_EQ(VDBLanguageRoot::GetOutermostRoot(compiledRoot), root.Get());

	root->SetRealComparisonPrecision(0.5);
	EXPECT_EQ(interpretedRoot->GetRealComparisonPrecision(), 0.5);
	EXPECT_EQ(compiledRoot->GetRealComparisonPrecision(), 0.5);

	VRefPtr<VDBBaseContext> base(new VDBBaseContext, false);
	VRefPtr<VDBLanguageContext> wrapper(fDatabase.CreateLanguageContext(base.Get(), nullptr), false);
	ASSERT_TRUE(wrapper);
	auto* interpreted = static_cast<TestContext*>(wrapper->GetInterpretedContext());
	auto* compiled = static_cast<TestContext*>(wrapper->GetCompiledContext());
	ASSERT_NE(interpreted, nullptr);
	ASSERT_NE(compiled, nullptr);
	EXPECT_EQ(interpreted->GetWrapper(), wrapper.Get());
	EXPECT_EQ(compiled->GetWrapper(), wrapper.Get());
	EXPECT_EQ(GetEffectiveLanguageContext(compiled), wrapper.Get());
	EXPECT_EQ(root->CountRegisteredContexts(), 3u);

	// System variables: set through the wrapper, the compiled side keeps them (it answers).
	EXPECT_EQ(compiled->GetLong("FldDelimit"), 9);
	EXPECT_FALSE(interpreted->HasVariable("FldDelimit"));

	// Formulas built at run time go to the interpreter, compiled ones to the compiled side.
	MemHandle runtimeFormula = MakeFormula(0);
	MemHandle compiledFormula = MakeFormula(kCompiledFormulaLength);
	calcblock frame(wrapper.Get(), nullptr);
	wrapper->EvaluateFormula(frame, runtimeFormula, nullptr);
	EXPECT_EQ(interpreted->fFormulas, 1);
	EXPECT_EQ(compiled->fFormulas, 0);
	wrapper->EvaluateFormula(frame, compiledFormula, nullptr);
	EXPECT_EQ(compiled->fFormulas, 1);
	DisposeMemHandle(runtimeFormula);
	DisposeMemHandle(compiledFormula);

	// The debugger hooks are not passed on in compiled mode.
	wrapper->ShowPendingDebugger();
	EXPECT_EQ(interpreted->fDebuggerShows + compiled->fDebuggerShows, 0);

	// Abort: interpreted side first, then compiled.
	wrapper->OnAbortBegin();
	EXPECT_EQ(interpreted->fAbortBegins, 1);
	EXPECT_EQ(compiled->fAbortBegins, 1);
	wrapper = nullptr;
	EXPECT_EQ(root->CountRegisteredContexts(), 0u) << "the wrapper owns its inner contexts";
}

TEST_F(Modes, CompiledModeRootNeedsBothInnerRoots)
{
	TestRoot* interpretedRoot = MakeInner(&fDatabase, 1);
	interpretedRoot->Retain();
	EXPECT_EQ(NewCompiledModeRoot(interpretedRoot, nullptr), nullptr);
	EXPECT_EQ(interpretedRoot->GetRefCount(), 1) << "the caller's reference was released";
	interpretedRoot->Release();
}

TEST_F(Modes, InterpretedModeForwardsToItsInterpretedContext)
{
	TestRoot* interpretedRoot = MakeInner(&fDatabase, 1);
	VRefPtr<VDBLanguageRoot> root(NewInterpretedModeRoot(interpretedRoot), false);
	fDatabase.SetLanguageRoot(root.Get());
	EXPECT_EQ(root->GetCompiledRoot(), nullptr);
	VRefPtr<VDBBaseContext> base(new VDBBaseContext, false);
	VRefPtr<VDBLanguageContext> wrapper(fDatabase.CreateLanguageContext(base.Get(), nullptr), false);
	ASSERT_TRUE(wrapper);
	auto* interpreted = static_cast<TestContext*>(wrapper->GetInterpretedContext());
	ASSERT_NE(interpreted, nullptr);
	EXPECT_EQ(wrapper->GetCompiledContext(), nullptr);
	EXPECT_EQ(interpreted->GetLong("RecDelimit"), 13);
	EXPECT_EQ(interpreted->fMarked.size(), 5u);
	wrapper->ShowPendingDebugger();
	EXPECT_EQ(interpreted->fDebuggerShows, 1);
	MemHandle formula = MakeFormula(0);
	calcblock frame(wrapper.Get(), nullptr);
	interpreted->fFormula = [](calcblock&) -> int16_t { return 7; };
	EXPECT_EQ(wrapper->ExecuteInFrame(formula, nullptr, nullptr, 0, nullptr, -1, nullptr), 7);
	DisposeMemHandle(formula);

	// A local variable named in a wrapper's process goes to the interpreted side.
	const uint8_t name[] = { 1, 'x' };
	EXPECT_EQ(interpreted->GetContextForCode(0, name, 0), interpreted);

	// Without an interpreted context the wrapper answers every variable with "none".
	interpretedRoot->fFailNewContext = true;
	VRefPtr<VDBLanguageContext> empty(new VDBLanguageContext_modeinterp(static_cast<VDBLanguageRoot_modeinterp*>(root.Get()), base.Get(), nullptr), false);
	EXPECT_EQ(empty->GetInterpretedContext(), nullptr);
	StLanguageValue value;
	value->fKind = lkLongInteger;
	EXPECT_EQ(empty->SetVariableValue(1, name, 0, value.Get(), 0, nullptr, nullptr), kNoContextForVariable);
}
