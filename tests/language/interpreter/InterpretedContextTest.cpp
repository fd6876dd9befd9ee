// The interpreted context and root: variable scopes, the execution stack of running
// methods, formulas evaluated in a running method, form variables and the scratch cells.

#include "InterpretedHarness.h"

#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "values/LanguageConversions.h"

#include <cstring>
#include <vector>

using namespace ulmo;

namespace {

class InterpretedContextTest : public InterpretedTest {
protected:
	// Returns the name as a length byte followed by its characters, in a buffer of 256 bytes. A
	// call may use Name("v").data() directly, since the temporary vector lives until the end of
	// the full expression, but that pointer must not be kept.
	static std::vector<uBYTE> Name(const char* inName)
	{
		std::vector<uBYTE> name(256);
		MakeVariableName(VString(inName), name.data());
		return name;
	}
	// Overwrites kind and value without releasing what the cell held, so it suits fresh cells or
	// those that hold a plain number.
	static void SetLong(LanguageValue& outCell, int32_t inValue)
	{
		outCell.fKind = lkLongInteger;
		CellSet<int32_t>(&outCell, kValueOffset, inValue);
	}
};

} // namespace

// Writes answer -1, marks answer false and cells answer null, so no operation creates a table on
// demand.
TEST_F(InterpretedContextTest, ScopesWithoutATableFailEveryOperation)
{
	// Scope 3 never has a table; scope 0 has none while no method runs.
	for (uint8_t scope : { uint8_t(3), uint8_t(0) }) {
		SCOPED_TRACE(int(scope));
		auto name = Name("v");
		StLanguageValue value;
		SetLong(value.Get(), 4);
		EXPECT_EQ(fInterpreted->SetVariableValue(scope, name.data(), 0, value.Get(), 0, nullptr, nullptr), -1);
		EXPECT_EQ(fInterpreted->AssignVariable(scope, name.data(), 0, value.Get()), -1);
		EXPECT_EQ(fInterpreted->DeclareVariable(scope, name.data(), lkLongInteger, 0), -1);
		EXPECT_FALSE(fInterpreted->MarkVariable(scope, name.data()));
		EXPECT_EQ(fInterpreted->GetVariableCell(scope, name.data(), 0), nullptr);
		LanguageValue out;
		// The cell and the flag start with the opposite of what is expected: a failed read must
		// empty the cell and report the variable as declared.
		out.fKind = lkLongInteger;
		bool declared = false;
		EXPECT_FALSE(fInterpreted->GetVariableValue(scope, name.data(), 0, out, declared, nullptr, nullptr));
		EXPECT_EQ(out.fKind, lkUndefined);
		EXPECT_TRUE(declared);
	}
	EXPECT_EQ(fInterpreted->GetTopEntrySerial(), 0u);
}

TEST_F(InterpretedContextTest, ProcessVariablesBelongToTheProcessAndInterprocessOnesAreShared)
{
	// A second process of the same database: scope 1 has a table per process, scope 2 has one for
	// all. The 12 assigned to both scopes is therefore found here in scope 2 only.
	VRefPtr<VDBLanguageContext> other = NewProcess();
	auto* otherInterpreted = dynamic_cast<VDBLanguageContext_interpreted*>(other->GetInterpretedContext());
	ASSERT_NE(otherInterpreted, nullptr);
	auto name = Name("shared");
	StLanguageValue value;
	SetLong(value.Get(), 12);
	ASSERT_EQ(fInterpreted->AssignVariable(1, name.data(), 0, value.Get()), 0);
	ASSERT_EQ(fInterpreted->AssignVariable(2, name.data(), 0, value.Get()), 0);
	EXPECT_EQ(DisplayValue(value.Get()), "12") << "the caller keeps its value";

	EXPECT_EQ(Variable(fInterpreted->GetScopeVariables(1, 0), "shared"), "12");
	EXPECT_EQ(Variable(otherInterpreted->GetScopeVariables(1, 0), "shared"), "<none>");
	EXPECT_EQ(Variable(otherInterpreted->GetScopeVariables(2, 0), "shared"), "12");
	// The dispatcher of the wrapper reaches the same tables.
	LanguageValue out;
	// Starts as true so that the false checked below must have been written by the call: assigning
	// a variable does not declare it.
	bool declared = true;
	ASSERT_TRUE(other->EvaluateTokens(2, name.data(), 0, out, declared));
	EXPECT_EQ(DisplayValue(out), "12");
	EXPECT_FALSE(declared);

	// Marking and declaring go to the same table.
	EXPECT_TRUE(fInterpreted->MarkVariable(1, name.data()));
	// The first byte of a cell is its kind. Marking the existing variable has left its long
	// integer in place.
	uBYTE* cell = reinterpret_cast<uBYTE*>(fInterpreted->GetVariableCell(1, name.data(), 0));
	ASSERT_NE(cell, nullptr);
	EXPECT_EQ(cell[0], lkLongInteger);
	EXPECT_EQ(fInterpreted->DeclareVariable(1, Name("fresh").data(), lkReal, 0), 0);
	EXPECT_EQ(Variable(fInterpreted->GetScopeVariables(1, 0), "fresh"), "0");
}

// Locals live in a table for each run, found by the serial of its stack entry. A nested method
// with a local of the same name must neither see nor change that of its caller.
TEST_F(InterpretedContextTest, NestedRunsHaveTheirOwnSerialsAndLocals)
{
	fDatabase.AddMethod(VString("Inner"));
	fDb.AddMethodText("Inner", "$own:=2\nalert_show(\"inner\")");
	struct Seen {
		uint32_t fSerial;
		size_t fDepth;
	};
	std::vector<Seen> seen;
	// The hook runs at each alert_show and notes the serial and depth of the entry on top of the
	// stack at that moment.
	sHook = [&](CommandCallBlock&) { seen.push_back({ fInterpreted->GetTopEntrySerial(), fInterpreted->GetExecutionStack()->Count() }); };
	std::string outerOwn, innerOwnSeenByOuter, outerFromInner;
	auto previousHook = sHook;
	sHook = [&](CommandCallBlock& ioBlock) {
		// The earlier hook has to run first: it adds the entry that makes the count 2 during
		// Inner, the only moment when both runs are on the stack.
		previousHook(ioBlock);
		if (seen.size() == 2) {
			// Inside Inner: each serial names its run's locals.
			outerFromInner = Variable(fInterpreted->GetScopeVariables(0, seen[0].fSerial), "own");
			innerOwnSeenByOuter = Variable(fInterpreted->GetScopeVariables(0, 0), "own");
		}
	};
	// The three alerts are seen at depths 1, 2 and 1. The third must show the first serial again,
	// because Inner's entry has been removed and the outer run continues with its own $own of 1.
	EXPECT_EQ(Run("$own:=1\nalert_show(\"outer\")\nInner\nalert_show(\"outer\")"), 0);
	ASSERT_EQ(seen.size(), 3u);
	EXPECT_EQ(seen[0].fDepth, 1u);
	EXPECT_EQ(seen[1].fDepth, 2u);
	EXPECT_NE(seen[0].fSerial, seen[1].fSerial);
	EXPECT_EQ(seen[2].fSerial, seen[0].fSerial);
	EXPECT_EQ(outerFromInner, "1");
	EXPECT_EQ(innerOwnSeenByOuter, "2") << "no serial: the top entry";
	EXPECT_EQ(Local("own"), "1");
	EXPECT_EQ(fInterpreted->GetExecutionStack()->Count(), 0u);

	// A second run of the same method draws a new serial.
	seen.clear();
	EXPECT_EQ(Run("alert_show(\"again\")"), 0);
	ASSERT_EQ(seen.size(), 1u);
	EXPECT_GT(seen[0].fSerial, 0u);
}

TEST_F(InterpretedContextTest, FormulasSeeTheLocalsOfTheMethodRunningInTheirFrame)
{
	VQzFormulaBuilder builder;
	// The formula is a single reference to a variable of scope 0, without indexes, so its result
	// depends only on whose locals it is given.
	ASSERT_TRUE(builder.AppendVariableReference(0, Name("local").data(), -1, -1));
	MemHandle formula = builder.MakeFormulaHandle();
	ASSERT_NE(formula, nullptr);
	std::string inFrame, inOtherFrame;
	int16_t otherCode = 0;
	sHook = [&](CommandCallBlock& ioBlock) {
		StLanguageValue value;
		EXPECT_EQ(fInterpreted->EvaluateFormula(*ioBlock.frame, formula, &value.Get()), 0);
		inFrame = DisplayValue(value.Get());
		// A new frame on the same context belongs to no running method. The formula must not find
		// the 42 there, even though that method is still on the execution stack.
		calcblock other(fContext.Get(), nullptr);
		StLanguageValue otherValue;
		otherCode = fInterpreted->EvaluateFormula(other, formula, &otherValue.Get());
		inOtherFrame = DisplayValue(otherValue.Get());
		// Whatever error the second formula left is removed, so that it cannot become the result
		// of the run, which is expected to be 0.
		SetLanguageErrorCode(fContext.Get(), 0);
	};
	EXPECT_EQ(Run("$local:=42\nalert_show(\"x\")"), 0);
	EXPECT_EQ(inFrame, "42");
	EXPECT_NE(inOtherFrame, "42");
	EXPECT_EQ(GetFormulaNestingLevel(), 0);
	DisposeMemHandle(formula);
}

TEST_F(InterpretedContextTest, FormulasEvaluatedInTheScopeOfAnOuterEntry)
{
	VQzFormulaBuilder builder;
	ASSERT_TRUE(builder.AppendVariableReference(0, Name("own").data(), -1, -1));
	MemHandle formula = builder.MakeFormulaHandle();
	ASSERT_NE(formula, nullptr);
	fDatabase.AddMethod(VString("Inner"));
	fDb.AddMethodText("Inner", "$own:=2\nalert_show(\"inner\")");
	std::string outer, inner;
	// Starts at -1, so the 0 checked at the end also proves that the hook reached its last step.
	int32_t missingCode = -1;
	sHook = [&](CommandCallBlock&) {
		AStack* stack = fInterpreted->GetExecutionStack();
		// The checks need both entries on the stack; with fewer, entry 1 does not exist.
		if (stack->Count() < 2)
			return;
		StLanguageValue value;
		// Entry 0 is the oldest, the caller, and entry 1 is Inner. The same formula gives 1 in the
		// first and 2 in the second, and the stack must hold both entries again afterwards.
		EXPECT_EQ(fInterpreted->EvaluateInEntryScope(stack->At(0).fState, formula, &value.Get()), 0);
		outer = DisplayValue(value.Get());
		EXPECT_EQ(fInterpreted->EvaluateInEntryScope(stack->At(1).fState, formula, &value.Get()), 0);
		inner = DisplayValue(value.Get());
		EXPECT_EQ(stack->Count(), 2u) << "the running stack is back";
		// This state was never put on the stack. Asking for its scope answers 0 and evaluates
		// nothing, so the boolean kind set beforehand must survive; a result of 0 alone does not
		// prove that a value was written.
		MethodExecState notRunning;
		StLanguageValue untouched;
		untouched->fKind = lkBoolean;
		missingCode = fInterpreted->EvaluateInEntryScope(&notRunning, formula, &untouched.Get());
		EXPECT_EQ(untouched->fKind, lkBoolean) << "nothing evaluated";
	};
	EXPECT_EQ(Run("$own:=1\nInner"), 0);
	EXPECT_EQ(outer, "1");
	EXPECT_EQ(inner, "2");
	EXPECT_EQ(missingCode, 0);
	DisposeMemHandle(formula);
}

TEST_F(InterpretedContextTest, ClearProcessVariableKeepsFormsWhoseNumberOnlyBeginsTheSame)
{
	StLanguageValue value;
	SetLong(value.Get(), 1);
	const char* const names[] = { "$form_1A_x", "$form_1A_y", "$form_1A2_x", "$form_1_x", "plain" };
	for (const char* name : names)
		ASSERT_EQ(fInterpreted->AssignVariable(1, Name(name).data(), 0, value.Get()), 0);
	// The number appears in the names as hexadecimal digits, 0x1A as "1A", and must be followed by
	// an underscore. That is why "$form_1A2_x" stays although it begins with the same characters.
	fInterpreted->ClearProcessVariable(0x1A);
	VQzVariables* process = fInterpreted->GetScopeVariables(1, 0);
	EXPECT_EQ(Variable(process, "$form_1A_x"), "<none>");
	EXPECT_EQ(Variable(process, "$form_1A_y"), "<none>");
	EXPECT_EQ(Variable(process, "$form_1A2_x"), "1");
	EXPECT_EQ(Variable(process, "$form_1_x"), "1");
	EXPECT_EQ(Variable(process, "plain"), "1");
}

TEST_F(InterpretedContextTest, PointerRecordsNameTheirVariable)
{
	// Lays out a record of 42 bytes: scope at 1, name length at 2, name from 3 and index at 34. A
	// name can thus have at most 31 bytes before it runs into the index.
	auto record = [](uint8_t inFirst, uint8_t inScope, const std::string& inName, int32_t inIndex) {
		std::vector<uint8_t> bytes(42, 0);
		bytes[0] = inFirst;
		bytes[1] = inScope;
		bytes[2] = uint8_t(inName.size());
		std::memcpy(bytes.data() + 3, inName.data(), inName.size());
		std::memcpy(bytes.data() + 34, &inIndex, 4);
		return bytes;
	};
	struct Case {
		std::vector<uint8_t> fRecord;
		size_t fBufferSize;
		bool fNamed;
		uint8_t fScope;
		std::string fName;
		int32_t fIndex;
	};
	// The buffer size counts the length byte, so a buffer of 4 leaves room for 3 characters and
	// "local" is cut to "loc".
	const Case cases[] = {
		{ record(1, 2, "counter", 5), 256, true, 2, "counter", 5 },
		{ record(1, 0, "local", -1), 4, true, 0, "loc", -1 }, // cut to the buffer
		{ record(1, 1, "", 0), 256, false, 0, "", 0 }, // no name: empty record
		{ record(0, 0, "", 0), 256, false, 0, "", 0 }, // field 0 of table 0
	};
	for (const Case& c : cases) {
		// The outputs start with values no case expects. A record without a name must reset all of
		// them to zero, not just answer false.
		uint8_t scope = 9;
		uint8_t name[256] = { 9 };
		int32_t index = 99;
		EXPECT_EQ(fContext->GetPointerVariableName(c.fRecord.data(), &scope, name, c.fBufferSize, &index), c.fNamed);
		EXPECT_EQ(scope, c.fScope);
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), c.fName);
		EXPECT_EQ(index, c.fIndex);
	}
}

TEST_F(InterpretedContextTest, ScratchPoolKeepsTwentyCells)
{
	std::vector<LanguageValue*> cells;
	// All 21 cells are taken before the first is returned; returning each at once would let the
	// pool hand out the same block again and never exceed its limit.
	for (int i = 0; i < 21; ++i)
		cells.push_back(fInterpreted->TakeScratchCell());
	for (LanguageValue* cell : cells)
		ASSERT_NE(cell, nullptr);
	for (LanguageValue* cell : cells)
		fInterpreted->ReturnScratchCell(cell);
	// The 21st was freed (the sanitizer build checks that nothing leaks).
	EXPECT_EQ(fInterpreted->CountPooledScratchCells(), 20u);
	LanguageValue* again = fInterpreted->TakeScratchCell();
	// The first 20 returned fill the pool, so cells[19] is on top. cells[20] was freed on return
	// and must not be used any more.
	EXPECT_EQ(again, cells[19]) << "the last pooled block is given first";
	fInterpreted->ReturnScratchCell(again);
}

TEST_F(InterpretedContextTest, RootKeepsThePrecisionAndErrorsNameTheMethodAndLine)
{
	EXPECT_DOUBLE_EQ(fRoot->GetRealComparisonPrecision(), 0.000001);
	// Real comparisons of running code follow the root's precision.
	EXPECT_EQ(Run("$same:=(1=1.005)\n$close:=(1=1.0000001)"), 0);
	EXPECT_EQ(Local("same"), "False");
	EXPECT_EQ(Local("close"), "True");
	fRoot->SetRealComparisonPrecision(0.01);
	EXPECT_DOUBLE_EQ(fRoot->GetInterpretedRoot()->GetRealComparisonPrecision(), 0.01);
	EXPECT_EQ(Run("$same:=(1=1.005)"), 0);
	EXPECT_EQ(Local("same"), "True");

	VString name, line;
	int32_t lineNumber = -1;
	// With no method running, the call answers false and sets the line number to 0, replacing the
	// -1 it started with.
	EXPECT_FALSE(fContext->GetCurrentMethodName(name, false, &lineNumber));
	EXPECT_EQ(lineNumber, 0);
	sHook = [&](CommandCallBlock&) {
		fContext->GetCurrentMethodName(name, false, &lineNumber);
		fContext->GetCurrentLineText(line);
	};
	fDatabase.AddMethod(VString("Reporter"));
	fDb.AddMethodText("Reporter", "$a:=1\nalert_show(\"here\")");
	// The alert is on the second line of Reporter, called from the text being run. Name, line
	// number and line text must be those of the innermost method, not of its caller.
	EXPECT_EQ(Run("Reporter"), 0);
	EXPECT_EQ(name.ToUTF8(), "Reporter");
	EXPECT_EQ(lineNumber, 2);
	EXPECT_EQ(line.ToUTF8(), "alert_show(\"here\")");
}
