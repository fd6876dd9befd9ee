/*
 * These tests drive the language root and context wrappers that put an interpreted side, a
 * compiled side, or both behind one interface. A test builds inner TestRoots, hands them to a mode
 * root, sets that root on the database and asks the database for a wrapper context. Calls on the
 * wrapper then show up in the counters and variables of the inner TestContexts, which reveal the
 * side that answered. The root has to be set before a context is created, and the inner contexts
 * live no longer than their wrapper.
 */
#include "ContextHarness.h"

#include "language/context/VDBLanguageContext_modecomp.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/context/VDBLanguageRoot_compiled.h"
#include "values/VQzPointer.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "language/interpreter/calcblock.h"
#include "values/tokens/TokenFormat.h"
#include "values/LanguageConversions.h"
#include "runtime/memory/MemHandles.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// The root comes back holding its creator's reference, which the mode root takes over when it is
// handed in. The role, 1 for interpreted and 2 for compiled in these tests, is what a pointer name
// query later reports as its index.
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
	// The header is written for zero tokens and the length word is then overwritten, so a marker
	// such as kCompiledFormulaLength can stand there with no tokens behind it. The caller disposes
	// the handle.
	WriteTokenHeader(reinterpret_cast<uBYTE*>(*buffer), 0);
	SetTokensLength(buffer, inLength);
	return buffer;
}

// GoogleTest builds a new fixture for each test, so no root or context carries over through
// fDatabase. The commands are installed before the test body makes a context.
struct Modes : ::testing::Test {
	void SetUp() override { InstallTestCommands(); }
	TestDatabase fDatabase;
};

} // namespace

TEST_F(Modes, CompiledModeSendsEachOperationToTheSideThatAnswersIt)
{
	TestRoot* interpretedRoot = MakeInner(&fDatabase, 1);
	TestRoot* compiledRoot = MakeInner(&fDatabase, 2);
	// The false argument makes VRefPtr adopt the reference that the factory returns instead of
	// adding one. A retained extra reference would keep the root alive after the test.
	VRefPtr<VDBLanguageRoot> root(NewCompiledModeRoot(interpretedRoot, compiledRoot), false);
	ASSERT_TRUE(root);
	// Contexts are created through the root the database holds, so this has to come before
	// CreateLanguageContext.
	fDatabase.SetLanguageRoot(root.Get());
	EXPECT_EQ(root->GetInterpretedRoot(), interpretedRoot);
	EXPECT_EQ(root->GetCompiledRoot(), compiledRoot);
	EXPECT_EQ(VDBLanguageRoot::GetOutermostRoot(compiledRoot), root.Get());

	root->SetRealComparisonPrecision(0.5);
	// 0.5 has an exact binary form, so plain equality is enough to show that both inner roots
	// received the value.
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
	// The three are the wrapper and its two inner contexts, which register with the outermost root
	// and not with their own.
	EXPECT_EQ(root->CountRegisteredContexts(), 3u);

	// System variables: set through the wrapper, the compiled side keeps them (it answers).
	EXPECT_EQ(compiled->GetLong("FldDelimit"), 9);
	EXPECT_FALSE(interpreted->HasVariable("FldDelimit"));

	// Formulas built at run time go to the interpreter, compiled ones to the compiled side.
	MemHandle runtimeFormula = MakeFormula(0);
	MemHandle compiledFormula = MakeFormula(kCompiledFormulaLength);
	calcblock frame(wrapper.Get(), nullptr);
	(void)wrapper->EvaluateFormula(frame, runtimeFormula, nullptr);
	// The length word alone picks the side: 0 raises the interpreted counter to 1 and leaves the
	// compiled one at 0, and the next call does the reverse.
	EXPECT_EQ(interpreted->fFormulas, 1);
	EXPECT_EQ(compiled->fFormulas, 0);
	(void)wrapper->EvaluateFormula(frame, compiledFormula, nullptr);
	EXPECT_EQ(compiled->fFormulas, 1);
	DisposeMemHandle(runtimeFormula);
	DisposeMemHandle(compiledFormula);

	// The debugger hooks are not passed on in compiled mode.
	wrapper->ShowPendingDebugger();
	// The counters only go up, so a sum of zero proves that neither side was called.
	EXPECT_EQ(interpreted->fDebuggerShows + compiled->fDebuggerShows, 0);

	// Abort: interpreted side first, then compiled.
	wrapper->OnAbortBegin();
	EXPECT_EQ(interpreted->fAbortBegins, 1);
	EXPECT_EQ(compiled->fAbortBegins, 1);
	// This drops the last reference to the wrapper. The raw pointers interpreted and compiled
	// dangle from here on, so only the root may be asked.
	wrapper = nullptr;
	EXPECT_EQ(root->CountRegisteredContexts(), 0u) << "the wrapper owns its inner contexts";
}

TEST_F(Modes, CompiledModeRootNeedsBothInnerRoots)
{
	TestRoot* interpretedRoot = MakeInner(&fDatabase, 1);
	// The extra reference keeps the root alive for the count below. It goes from 1 to 2 here, and
	// the failed factory call takes it back to 1 even though it returns null.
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
	// The lambda stands in for running the formula, so a result of 7 from ExecuteInFrame proves
	// that the call went through the interpreted context and its result came back unchanged.
	interpreted->fFormula = [](calcblock&) -> int16_t { return 7; };
	EXPECT_EQ(wrapper->ExecuteInFrame(formula, nullptr, nullptr, 0, nullptr, -1, nullptr), 7);
	DisposeMemHandle(formula);

	// Form variables are the interpreted side's to clear.
	wrapper->ClearProcessVariable(42);
	EXPECT_EQ(interpreted->fClearedForms, std::vector<int32_t>{ 42 });

	// A local variable named in a wrapper's process goes to the interpreted side.
	const uint8_t name[] = { 1, 'x' };
	// The name is a Pascal string, a length byte of 1 followed by the letter.
	EXPECT_EQ(interpreted->GetContextForCode(0, name, 0), interpreted);

	// Without an interpreted context the wrapper answers every variable with "none".
	interpretedRoot->fFailNewContext = true;
	// Built directly from the mode root, this second wrapper gets no inner context because the
	// inner root now refuses to make one. The first wrapper keeps the context it already has.
	VRefPtr<VDBLanguageContext> empty(new VDBLanguageContext_modeinterp(static_cast<VDBLanguageRoot_modeinterp*>(root.Get()), base.Get(), nullptr), false);
	EXPECT_EQ(empty->GetInterpretedContext(), nullptr);
	StLanguageValue value;
	value->fKind = lkLongInteger;
	EXPECT_EQ(empty->SetVariableValue(1, name, 0, value.Get(), 0, nullptr, nullptr), kNoContextForVariable);
}

TEST_F(Modes, PointerNamesInCompiledModeSkipTheInterpreterForCodedReferences)
{
	TestRoot* interpretedRoot = MakeInner(&fDatabase, 1);
	TestRoot* compiledRoot = MakeInner(&fDatabase, 2);
	VRefPtr<VDBLanguageRoot> root(NewCompiledModeRoot(interpretedRoot, compiledRoot), false);
	fDatabase.SetLanguageRoot(root.Get());
	VRefPtr<VDBBaseContext> base(new VDBBaseContext, false);
	VRefPtr<VDBLanguageContext> wrapper(fDatabase.CreateLanguageContext(base.Get(), nullptr), false);
	ASSERT_TRUE(wrapper);
	auto* interpreted = static_cast<TestContext*>(wrapper->GetInterpretedContext());
	auto* compiled = static_cast<TestContext*>(wrapper->GetCompiledContext());

	// Byte 0 tells a variable (1) from a field (0), and the bytes not listed are zero. In the
	// named record the Pascal name starts at byte 2; the coded one has 6 and 2 there instead of a
	// length and a letter.
	uint8_t emptyVariable[kPointerRecordSize] = { 1 };
	uint8_t emptyField[kPointerRecordSize] = { 0 };
	uint8_t named[kPointerRecordSize] = { 1, 1, 1, 'v' };
	uint8_t coded[kPointerRecordSize] = { 1, 1, 6, 2 }; // a reference the compiled code wrote
	uint8_t field[kPointerRecordSize] = { 0, 0, 1, 0, 2, 0 };
	struct Case {
		const char* fName;
		const uint8_t* fRecord;
		bool fCompiledNames;
		bool fExpected;
		int32_t fCompiledCalls;
		int32_t fInterpretedCalls;
		int32_t fIndex; // the role of the side that named it
	};
	// The compiled side is asked first. If it declines a plain name or a field, the interpreter is
	// asked too, giving calls 1 and 1 and index 1. Empty records reach neither side.
	const Case cases[] = {
		{ "empty variable", emptyVariable, true, false, 0, 0, 0 },
		{ "empty field", emptyField, true, false, 0, 0, 0 },
		{ "named by the compiled side", named, true, true, 1, 0, 2 },
		{ "name left to the interpreter", named, false, true, 1, 1, 1 },
		{ "coded reference the compiled side cannot name", coded, false, false, 1, 0, 0 },
		{ "field left to the interpreter", field, false, true, 1, 1, 1 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		// The rows share both contexts, so the counters start from zero for each.
		compiled->fPointerNameCalls = interpreted->fPointerNameCalls = 0;
		compiled->fNamesPointers = c.fCompiledNames;
		// The interpreter is always willing to answer, so a false result with no interpreted call
		// shows that the wrapper stopped before reaching it.
		interpreted->fNamesPointers = true;
		uint8_t scope = 9, name[32] = { 7 };
		int32_t index = -1;
		EXPECT_EQ(wrapper->GetPointerVariableName(c.fRecord, &scope, name, sizeof name, &index), c.fExpected);
		EXPECT_EQ(compiled->fPointerNameCalls, c.fCompiledCalls);
		EXPECT_EQ(interpreted->fPointerNameCalls, c.fInterpretedCalls);
		if (c.fExpected) {
			EXPECT_EQ(index, c.fIndex);
		}
	}

	// Declarations go to the interpreted side; range checking reaches the compiled side.
	EXPECT_EQ(wrapper->DeclareVariable(1, named + 2, 2, 0), 1);
	// The declaration was given named + 2, which skips the two leading bytes and leaves the Pascal
	// name.
	EXPECT_EQ(interpreted->fDeclarations, 1);
	EXPECT_EQ(compiled->fDeclarations, 0);
	wrapper->SetRangeChecking(0);
	EXPECT_EQ(compiled->fRangeCheckingSeen, 0);
	EXPECT_EQ(wrapper->GetRangeChecking(), 0);
}

TEST_F(Modes, ModeRootsMakeTheirSemaphoresAndShowTheInterpretersDebugger)
{
	// Only the address of this variable matters, as an identity to compare. It is declared outside
	// the loop so that it outlives both roots.
	int debugger = 0;
	for (bool compiledMode : { false, true }) {
		SCOPED_TRACE(compiledMode ? "compiled mode" : "interpreted mode");
		TestRoot* interpretedRoot = MakeInner(&fDatabase, 1);
		interpretedRoot->fDebugger = &debugger;
		VRefPtr<VDBLanguageRoot> root(compiledMode ? NewCompiledModeRoot(interpretedRoot, MakeInner(&fDatabase, 2)) : NewInterpretedModeRoot(interpretedRoot), false);
		ASSERT_TRUE(root);
		ASSERT_NE(root->GetSemaphoreList(), nullptr);
		EXPECT_EQ(interpretedRoot->GetSemaphoreList(), root->GetSemaphoreList()) << "the inner root uses its wrapper's";
		EXPECT_EQ(root->GetDebugger(), &debugger);
	}
}

TEST_F(Modes, CompiledCodeIsNotLoadedSoCompiledRootsAreRefused)
{
	EXPECT_EQ(NewCompiledRoot(&fDatabase, nullptr), nullptr);
	VErrorContext* errors = VErrorTaskContext::GetCurrent()->GetContext();
	ASSERT_FALSE(errors->IsEmpty());
	// The refusal is reported twice: as a null root and as an error, component qzcm with number 6,
	// in the task's error context.
	EXPECT_EQ(errors->GetLast()->GetError(), MakeVError(MakeOsType("qzcm"), 6));
	// The error context belongs to the task and outlives the test, so a leftover error would be
	// seen by later tests that expect it empty.
	errors->Flush();
}
