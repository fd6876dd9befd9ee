// The parameters of the query commands as tokenized calls hand them over: operators given as
// operator tokens or as texts, conjunction tokens, formulas whose variables and method
// parameters are frozen into cells, copied parameters, and pointer parameters.

#include "support/LanguageServiceDoubles.h"
#include "../interpreter/EvalHarness.h"

#include "database/access/VQueryLines.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/interpreter/calculLink.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/FormulaParameters.h"
#include "language/registry/QueryParameters.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueJSON.h"
#include "values/VLanguageParameterList.h"
#include "values/tokens/TokenFormat.h"
#include "platform/base/VJSONObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// An entry's position is its command number: entry 0 is command 1. SetUp registers the lines that
// way, ProvideQuerySyntax indexes with inCommand - 1, and QueryBody switches on the same number. A
// line inserted in the middle renumbers those after it, so a new one belongs at the end, along
// with a higher kQueryCommands and a case in QueryBody.
const char* const kQueryLines[] = {
	"test_operator : 1 : = | # | > | >= | < | <= | % | a ; E", // 1: an operator and a value
	"test_conjunction : 1 : &' | !' | #' ; L", // 2: an optional conjunction
	"test_freeze : 1 : Z", // 3: a formula
	"test_copy : 1 : L ; { v | E }", // 4: the first parameter copied, then the parameters
	"test_pointer : 1 : v | E", // 5: one parameter
	"test_kinds : 1 : > | v | Z", // 6: an operator, a variable or $n, or tokens
	"test_formulas : 1 : Z", // 7: the first argument and every argument as formulas
	"L <== test_sum : 1 : L ; L", // 8: a call inside a formula argument
};
// Has to equal the number of entries above, since SetUp and ProvideQuerySyntax index the table up
// to this number. A larger value would read past its end.
constexpr int32_t kQueryCommands = 8;
// The order matters: test_kinds reports one answer per kind in this order, and the test matches
// the answers to kinds by index.
constexpr uint8_t kReferenceKinds[] = { kOperatorReference, kFieldReference, kLocalVariableReference, kMethodParameterReference, kTokenRangeReference, kVariableReference };

// What a command body observed, kept for the test to check once the call has returned. The
// defaults are chosen so that a body that did not run shows: -1 is neither a valid cell count nor
// a successful result.
struct Seen {
	uint8_t fOperator = 0;
	int32_t fNext = 0;
	VString fValue;
	bool fIsToken = false;
	uint8_t fCode = 0;
	bool fIsReference = false;
	bool fDone = false;
	VString fFormula;
	// The two users count differently. test_freeze stores the number of frozen values, leaving out
	// cell 0, while test_copy stores the count of the whole list, cell 0 included.
	int32_t fCount = -1;
	std::vector<std::string> fCells; // "kind:text" of cells 1..count
	bool fPointer = false;
	std::vector<std::string> fParts; // "count:first kind:operator code:text" of each argument
	int16_t fFrozenResult = -1;
	std::string fFrozenValue;
};
// Bodies have no return path to the test, so they write here. Tests assign a fresh Seen before a
// call because some fields, such as fParts, are appended to and would keep the parts of the
// previous case.
Seen gSeen;

// Overwrites the kind and payload without releasing what the cell held, so a cell that may own a
// string or a reference has to be cleared first, as SetValues does.
void SetLong(int32_t inValue, LanguageValue& outCell)
{
	outCell.fKind = lkLongInteger;
	outCell.fMode = 0;
	CellSet<int32_t>(&outCell, kValueOffset, inValue);
}
// Changed by test_freeze after freezing, to show that the frozen cells keep the values read.
std::function<void()> gAfterFreeze;

// Puts the kind in front of the text so that equal texts of different kinds compare unequal: a
// long 6 gives "1:6", the text all gives "33:all".
std::string Describe(const LanguageValue& inCell)
{
	std::string text;
	switch (inCell.fKind) {
		case lkLongInteger: text = std::to_string(CellGet<int32_t>(&inCell, kValueOffset)); break;
		case lkReal: {
			char number[32];
			// %g drops trailing zeros, so a real 55.0 prints as "55" and only the kind in front
			// tells it from an integer.
			std::snprintf(number, sizeof(number), "%g", CellGet<double>(&inCell, kValueOffset));
			text = number;
			break;
		}
		case lkLongArray: {
			// Elements count from 1 and element 0 is left out, so a three-element array gives
			// "16:100,200,300".
			for (int32_t i = 1; i <= GetArrayCount(inCell); ++i)
				text += (i > 1 ? "," : "") + std::to_string(GetNumericArrayElementAsLong(inCell, i));
			break;
		}
		default: {
			VString string;
			LanguageValueToString(inCell, string);
			text = string.ToUTF8();
		}
	}
	return std::to_string(inCell.fKind) + ":" + text;
}

// Starts at cell 1, because cell 0 is the place of a result and holds no parameter. A list with no
// cells, or with cell 0 alone, leaves fCells empty.
void CollectCells(const VLanguageParameterList& inCells)
{
	gSeen.fCells.clear();
	for (int32_t i = 1; i < inCells.GetCount(); ++i)
		gSeen.fCells.push_back(Describe(*inCells.GetCell(i)));
}

// One body serves every command of the table and branches on the command number. Command 8 has no
// case and does nothing: the tests use its calls as tokens inside a formula argument.
void QueryBody(CommandCallBlock& ioBlock)
{
	switch (ioBlock.commandNumber) {
		case 1:
			// The return value is the number of the parameter after the operator, and the next
			// line reads the value there. That the value comes out right shows the number is
			// usable as well as correct.
			gSeen.fNext = ReadQueryOperatorParam(ioBlock, 1, &gSeen.fOperator);
			GetParamString(ioBlock, gSeen.fNext, gSeen.fValue);
			break;
		case 2:
			// Asks the same question in two ways, by token and by reference kind. The test expects
			// both answers to agree for each call.
			gSeen.fIsToken = GetParamOperatorToken(ioBlock, 1, &gSeen.fCode);
			gSeen.fIsReference = IsParamReferenceOfKind(ioBlock, 1, kOperatorReference);
			break;
		case 3: {
			MemHandle formula = GetParamFormula(ioBlock, 1);
			MemHandle frozen = nullptr;
			// Starts without even a cell 0, so that the count tells the outcomes apart: a
			// successful freeze leaves its values plus cell 0, a failed one leaves 0.
			VLanguageParameterList cells(0, lkUndefined);
			// A null formula stops the test before the freeze is tried, and fDone then stays false
			// like for a freeze that failed.
			gSeen.fDone = formula && FreezeFormulaValues(ioBlock, formula, &frozen, cells, &gSeen.fCount);
			// The source formula goes before the frozen one is rendered or run, so the frozen
			// tokens have to stand on their own.
			DisposeMemHandle(formula);
			if (!gSeen.fDone) {
				// A failed freeze must hand nothing over: there is no handle to dispose of on this
				// path and no cell to release.
				EXPECT_EQ(frozen, nullptr);
				EXPECT_EQ(cells.GetCount(), 0);
				break;
			}
			// One more than the frozen values, for cell 0. With $n + $n the count is 2 and the
			// list has 3 cells.
			EXPECT_EQ(cells.GetCount(), gSeen.fCount + 1);
			TokensToText(frozen, ioBlock.frame->GetLanguageContext(), 0, gSeen.fFormula);
			CollectCells(cells);
			// Has to come between the freeze and the run below. Changed any later, the variables
			// would still hold the old values during the run, and a formula that read them live
			// would pass unnoticed.
			if (gAfterFreeze)
				gAfterFreeze();
			// The frozen formula runs on its cells alone.
			StLanguageValue result;
			// The cells take the place of a method's parameters: the frozen formula names its
			// values $1, $2 and so on, and $1 is cell 1.
			calcblock frame(ioBlock.frame->GetLanguageContext(), nullptr, gSeen.fCount, reinterpret_cast<LanguageValue**>(cells.fCells));
			calculLink cursor(frame, frozen);
			gSeen.fFrozenResult = cursor.Run(&*result);
			gSeen.fFrozenValue = Describe(*result);
			// Disposed of after the run, since the cursor was made over these tokens.
			DisposeMemHandle(frozen);
			break;
		}
		case 4: {
			// The first argument is itself a parameter number, telling where the copy starts. 2
			// means everything after the argument itself.
			int32_t first = GetParamLong(ioBlock, 1);
			VLanguageParameterList cells(0, lkUndefined);
			// Copies from first to the last parameter. test_copy(2; $n; total; "x"; $1) has 5
			// parameters, so 5 - 2 + 1 = 4 are copied. test_copy(5; $n) has 2, which gives -2, and
			// the call is expected to succeed with no copies.
			gSeen.fDone = CopyCommandParamsToCells(ioBlock, first, ioBlock.count - first + 1, cells);
			gSeen.fCount = cells.GetCount();
			CollectCells(cells);
			break;
		}
		case 5:
			gSeen.fPointer = IsParamPointerOrObject(ioBlock, 1);
			break;
		case 6:
			gSeen.fCells.clear();
			// Yields twelve answers: the six kinds for parameter 1, then the six for parameter 2,
			// which the calls under test do not pass.
			for (int32_t number : { 1, 2 })
				for (uint8_t kind : kReferenceKinds)
					gSeen.fCells.push_back(IsParamReferenceOfKind(ioBlock, number, kind) ? "1" : "0");
			break;
		case 7: {
			// The first argument is read here by itself and again below as the first of the parts,
			// so the two ways of finding its end can be compared.
			MemHandle formula = GetParamFormula(ioBlock, 1);
			if (formula)
				TokensToText(formula, ioBlock.frame->GetLanguageContext(), 0, gSeen.fFormula);
			DisposeMemHandle(formula);
			std::vector<VFormulaPart> parts;
			gSeen.fDone = ReadFormulasUntilSeparators(ioBlock, 1, parts);
			for (VFormulaPart& part : parts) {
				VString text;
				TokensToText(part.fFormula, ioBlock.frame->GetLanguageContext(), 0, text);
				// For total+1 this gives "3:9:0:total+1": three tokens, a first token of kind 9,
				// no operator code, and the text. A lone operator has its code in the third place,
				// as in "1:0:5:>".
				gSeen.fParts.push_back(std::to_string(part.fTokenCount) + ":" + std::to_string(part.fFirstKind) + ":" + std::to_string(part.fOperatorCode) + ":" + text.ToUTF8());
				// Each part comes with a formula handle that is the caller's to dispose of, once
				// its text has been taken.
				DisposeMemHandle(part.fFormula);
			}
			break;
		}
		default:
			break;
	}
}

// Owns the analysed lines. ProvideQuerySyntax hands out bare pointers into these buffers, so they
// have to outlive the calls; a map does not move its elements when others are added.
std::map<int32_t, VSyntaxBuffer> sQuerySyntax;

// Analyses a line the first time its command is asked for and answers from sQuerySyntax
// afterwards, also in later tests of the same process.
bool ProvideQuerySyntax(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable)
{
	// Checked before the map is touched, since indexing it with an unknown number would add an
	// entry, and the table has no line for it.
	if (inCommand < 1 || inCommand > kQueryCommands)
		return false;
	VSyntaxBuffer& buffer = sQuerySyntax[inCommand];
	// An empty buffer marks a command whose line has not been analysed yet.
	if (buffer.GetDataSize() == 0) {
		VListSyntaxAnalyser analyser;
		VString name;
		int32_t theme = 0;
		if (!analyser.AnalyseSyntax(VString(kQueryLines[inCommand - 1]), buffer, name, theme))
			return false;
	}
	*outBuffer = static_cast<const uBYTE*>(buffer.GetDataPtr());
	*outSize = int32_t(buffer.GetDataSize());
	*outAvailable = true;
	return true;
}

VCommandSyntaxDouble sQuerySyntaxDouble{ &ProvideQuerySyntax };

// Gives each test the eight commands, a small set of variables and a method with two parameters,
// so that formulas can mix all of these.
struct QueryParameters : ::testing::Test {
	EvalHarness fHarness;
	VListLanguageCatalog fCatalog;
	LanguageValue** fParameters = nullptr;

	void SetUp() override
	{
		for (int32_t n = 1; n <= kQueryCommands; ++n) {
			fCatalog.SetCommand(n, VString(kQueryLines[n - 1]));
			fHarness.fBodies[n] = &QueryBody;
		}
		SetProgramLanguageCatalog(&fCatalog);
		CommandSyntaxProviderSlot().Install(&sQuerySyntaxDouble);
		gSeen = Seen();
		gAfterFreeze = nullptr;
		// Has to precede SetValues, which writes into these cells. Cells 1 and 2 are $1 and $2.
		fParameters = NewParameters(2);
		SetValues();
	}
	void TearDown() override
	{
		// The function set by the freeze test captures the fixture, so it must not outlive it.
		gAfterFreeze = nullptr;
		FreeParameters(fParameters, 2);
	}

	// Also runs after each freeze case to undo its changes, so it has to work over cells that
	// already hold values. The numbers are picked for the formulas: with $n at 5, ${$n - 3}
	// designates $2, which holds 7.
	void SetValues()
	{
		fHarness.SetLong("$n", 5);
		fHarness.SetLong("total", 11);
		fHarness.SetText("<>shared", "all");
		fHarness.SetText("sign", ">=");
		LanguageValue array;
		array.fKind = lkUndefined;
		ASSERT_EQ(MakeLanguageArrayValue(array, lkLongArray, 0, 3), kLvOK);
		for (int32_t i = 1; i <= 3; ++i)
			SetNumericArrayElementFromLong(array, i, 100 * i);
		fHarness.SetCell("list", array);
		StLanguageValue object;
		// The new object is taken over without another retain, so the pointer's own release
		// balances the creation.
		VRefPtr<VJSONObject> empty(new VJSONObject, false);
		VJSONValue json(empty.Get());
		bool owned = false;
		ASSERT_EQ(SetLanguageValueFromJSON(json, *object, 0, &owned), 0);
		ASSERT_EQ(object->fKind, lkObject);
		fHarness.SetCell("vObject", *object);
		// Needed on later runs: $1 may hold a text by then, and SetLong would overwrite $2 without
		// releasing it.
		for (int32_t i = 1; i <= 2; ++i)
			ClearLanguageValue((*fParameters)[i]);
		SetLanguageValueFromString(VString("first"), (*fParameters)[1]);
		SetLong(7, (*fParameters)[2]);
	}

	// Two parameters are declared to the interpreter, which makes $3 and above out of range.
	int16_t Run(const std::string& inLine) { return fHarness.Execute(inLine, 2, fParameters); }
};

} // namespace

TEST_F(QueryParameters, OperatorsComeAsTokensOrAsTexts)
{
	struct Case {
		const char* call;
		uint8_t expected;
	};
	// The same signs come first as bare operator tokens and then as quoted texts. Both forms have
	// to give the same code, whatever the grammar did with them.
	const Case cases[] = {
		{ "test_operator(=; \"v\")", kQueryEqual },
		{ "test_operator(#; \"v\")", kQueryNotEqual },
		{ "test_operator(>; \"v\")", kQueryGreater },
		{ "test_operator(>=; \"v\")", kQueryGreaterOrEqual },
		{ "test_operator(<; \"v\")", kQueryLess },
		{ "test_operator(<=; \"v\")", kQueryLessOrEqual },
		{ "test_operator(%; \"v\")", kQueryKeyword },
		{ "test_operator(\"#\"; \"v\")", kQueryNotEqual },
		{ "test_operator(\">=\"; \"v\")", kQueryGreaterOrEqual },
		{ "test_operator(\"<=\"; \"v\")", kQueryLessOrEqual },
		{ "test_operator(\">\"; \"v\")", kQueryGreater },
		{ "test_operator(\"<\"; \"v\")", kQueryLess },
		{ "test_operator(\"%\"; \"v\")", kQueryKeyword },
		{ "test_operator(\"=\"; \"v\")", kQueryEqual },
		// Only the exact signs count: anything else is equal.
		{ "test_operator(\" >\"; \"v\")", kQueryEqual },
		{ "test_operator(\"=>\"; \"v\")", kQueryEqual },
		{ "test_operator(\"contains\"; \"v\")", kQueryEqual },
		{ "test_operator(\"\"; \"v\")", kQueryEqual },
		// A variable holding a sign is read as text.
		{ "test_operator(sign; \"v\")", kQueryGreaterOrEqual },
	};
	for (const Case& c : cases) {
		// Without the reset, a call that set no operator would be judged on the code left by the
		// previous case.
		gSeen = Seen();
		ASSERT_EQ(Run(c.call), 0) << c.call;
		EXPECT_EQ(gSeen.fOperator, c.expected) << c.call;
		EXPECT_EQ(gSeen.fNext, 2) << c.call;
		EXPECT_EQ(gSeen.fValue.ToUTF8(), "v") << c.call << ": the value follows the operator";
	}
}

TEST_F(QueryParameters, ConjunctionsArriveAsOperatorTokensOnly)
{
	struct Case {
		const char* call;
		bool token;
		uint8_t code;
	};
	// The conjunction is optional, so in test_conjunction(1) the literal moves up to be parameter
	// 1. It must not be taken for an operator, and the code keeps its initial 0.
	const Case cases[] = {
		{ "test_conjunction(&; 1)", true, OpAnd },
		{ "test_conjunction(|; 1)", true, OpOr },
		{ "test_conjunction(#; 1)", true, OpNotEqual },
		{ "test_conjunction(1)", false, 0 }, // no conjunction: a literal
	};
	for (const Case& c : cases) {
		gSeen = Seen();
		ASSERT_EQ(Run(c.call), 0) << c.call;
		EXPECT_EQ(gSeen.fIsToken, c.token) << c.call;
		EXPECT_EQ(gSeen.fIsReference, c.token) << c.call;
		EXPECT_EQ(gSeen.fCode, c.code) << c.call;
	}
}

TEST_F(QueryParameters, ReferenceKindsAreThoseOfTheCells)
{
	struct Case {
		const char* call;
		uint8_t kind;
	};
	const Case cases[] = {
		{ "test_kinds(>)", kOperatorReference },
		{ "test_kinds($n)", kLocalVariableReference },
		{ "test_kinds(total)", kVariableReference },
		{ "test_kinds(<>shared)", kVariableReference },
		{ "test_kinds($1)", kMethodParameterReference },
		{ "test_kinds(3 + $n)", kTokenRangeReference },
	};
	for (const Case& c : cases) {
		gSeen = Seen();
		ASSERT_EQ(Run(c.call), 0) << c.call;
		// Stops before the indexing below if the body did not run and left fCells short.
		ASSERT_EQ(gSeen.fCells.size(), 2 * std::size(kReferenceKinds));
		for (size_t i = 0; i < std::size(kReferenceKinds); ++i) {
			// Exactly one kind may answer yes. For 3 + $n that is the token range at index 4; the
			// local variable at index 2 has to say no, although the range contains one.
			EXPECT_EQ(gSeen.fCells[i], kReferenceKinds[i] == c.kind ? "1" : "0") << c.call << ", kind " << int(kReferenceKinds[i]);
			EXPECT_EQ(gSeen.fCells[i + std::size(kReferenceKinds)], "0") << c.call << ": no second parameter";
		}
	}
	// A literal is no reference of any kind.
	gSeen = Seen();
	// Replaces the body of test_pointer, whose grammar line accepts an expression, for the rest of
	// this test. SetUp installs QueryBody again for the next one.
	fHarness.fBodies[5] = [](CommandCallBlock& ioBlock) {
		for (uint8_t kind : kReferenceKinds)
			EXPECT_FALSE(IsParamReferenceOfKind(ioBlock, 1, kind));
		gSeen.fDone = true;
	};
	ASSERT_EQ(Run("test_pointer(3)"), 0);
	// Shows that the replaced body ran. Otherwise the checks inside it would count as passed
	// without having been made.
	EXPECT_TRUE(gSeen.fDone);
}

TEST_F(QueryParameters, FrozenFormulasKeepTheValuesReadAtTheCall)
{
	struct Case {
		const char* call;
		const char* formula; // the frozen tokens rendered
		std::vector<std::string> cells;
		const char* value; // the frozen formula's result, with every variable changed after freezing
	};
	// Values are numbered by appearance, not by their old names: in $2 * 3 + total, $2 becomes $1
	// and total becomes $2, giving 7 * 3 + 11 = 32. For ${$n - 3} * 2, 5 - 3 picks $2, which holds
	// 7, so the result is 14.
	const Case cases[] = {
		{ "test_freeze($n + 1)", "$1+1", { "9:5" }, "1:6" },
		{ "test_freeze(total * $n)", "$1*$2", { "9:11", "9:5" }, "9:55" },
		{ "test_freeze($n + $n)", "$1+$2", { "9:5", "9:5" }, "9:10" }, // a cell per appearance
		{ "test_freeze(<>shared + $1)", "$1+$2", { "33:all", "33:first" }, "33:allfirst" },
		{ "test_freeze($2 * 3 + total)", "$1*3+$2", { "9:7", "9:11" }, "1:32" },
		{ "test_freeze(list{2} + 1)", "$1{2}+1", { "16:100,200,300" }, "1:201" },
		// An indirect parameter: its number evaluated at the call.
		{ "test_freeze(${$n - 3} * 2)", "$1*2", { "9:7" }, "1:14" },
		{ "test_freeze(${2} + ${$n - 3})", "$1+$2", { "9:7", "9:7" }, "9:14" },
		{ "test_freeze(\"a\" + \"b\")", "\"a\"+\"b\"", {}, "33:ab" }, // nothing to freeze
	};
	for (const Case& c : cases) {
		gSeen = Seen();
		// The new values are far from the old ones, so a live read shows at once: $n + 1 would
		// give -99 in place of 6.
		gAfterFreeze = [this] {
			fHarness.SetLong("$n", -100);
			fHarness.SetLong("total", -100);
			fHarness.SetText("<>shared", "changed");
			ClearLanguageValue((*fParameters)[1]);
			SetLanguageValueFromString(VString("changed"), (*fParameters)[1]);
		};
		ASSERT_EQ(Run(c.call), 0) << c.call;
		EXPECT_TRUE(gSeen.fDone) << c.call;
		EXPECT_EQ(gSeen.fFormula.ToUTF8(), c.formula) << c.call;
		EXPECT_EQ(gSeen.fCount, int32_t(c.cells.size())) << c.call;
		EXPECT_EQ(gSeen.fCells, c.cells) << c.call;
		EXPECT_EQ(gSeen.fFrozenResult, 0) << c.call;
		EXPECT_EQ(gSeen.fFrozenValue, c.value) << c.call;
		// Put back what the freeze changed.
		gAfterFreeze = nullptr;
		// The next case expects the starting values again, and the freeze callback has overwritten
		// several of them.
		SetValues();
	}
}

// An argument ends at a separator or closing token of its own level: the brackets inside it
// (a call's, an element's, a character index's) keep their separators.
TEST_F(QueryParameters, FormulaArgumentsEndAtTheirOwnLevel)
{
	struct Case {
		const char* call;
		const char* formula; // GetParamFormula's, the first argument
		std::vector<std::string> parts;
	};
	// The token counts include the brackets and separators inside the argument: test_sum(total;$n)
	// is the name, two parentheses, two values and a semicolon, so 6. The character index around
	// test_sum(1; 2) adds sign and its two brackets, which makes 9.
	const Case cases[] = {
		{ "test_formulas(total + 1)", "total+1", { "3:9:0:total+1" } },
		{ "test_formulas(test_sum(total; $n); 3)", "test_sum(total;$n)", { "6:1:0:test_sum(total;$n)", "1:2:0:3" } },
		{ "test_formulas(list{1} + 2; >)", "list{1}+2", { "6:9:0:list{1}+2", "1:0:5:>" } },
		{ "test_formulas(sign[[test_sum(1; 2)]]; <)", "sign[[test_sum(1;2)]]", { "9:9:0:sign[[test_sum(1;2)]]", "1:0:4:<" } },
	};
	for (const Case& c : cases) {
		gSeen = Seen();
		ASSERT_EQ(Run(c.call), 0) << c.call;
		EXPECT_EQ(gSeen.fFormula.ToUTF8(), c.formula) << c.call;
		EXPECT_TRUE(gSeen.fDone) << c.call;
		EXPECT_EQ(gSeen.fParts, c.parts) << c.call;
	}
}

// The builder stops on the closing parenthesis that ends the argument and leaves the
// position on it; null tokens make nothing.
TEST_F(QueryParameters, BuildingAFormulaLeavesThePositionOnTheClosingParenthesis)
{
	MemHandle tokens = ParseFormulaText(nullptr, VString("(total + 1) * 2"), nullptr, false, 0);
	ASSERT_NE(tokens, nullptr);
	int16_t position = 0;
	TokenRecord open;
	// Reading the opening parenthesis moves the position past it. The builder then starts on
	// total, and the parenthesis that closes the group is the one that ends its formula.
	ASSERT_EQ(ReadNextToken(tokens, open, position), 0);
	ASSERT_EQ(open.Kind(), TokenOpenParen);
	int32_t count = -1;
	MemHandle formula = BuildFormulaFromTokens(tokens, position, &count);
	ASSERT_NE(formula, nullptr);
	// total, + and 1. The closing parenthesis is not part of the formula, nor is the
	// multiplication after it.
	EXPECT_EQ(count, 3);
	VString text;
	TokensToText(formula, fHarness.Context(), 0, text);
	EXPECT_EQ(text.ToUTF8(), "total+1");
	TokenRecord next;
	ASSERT_EQ(ReadNextToken(tokens, next, position), 0);
	EXPECT_EQ(next.Kind(), TokenCloseParen);
	DisposeMemHandle(formula);
	DisposeMemHandle(tokens);

	int16_t none = 0;
	EXPECT_EQ(BuildFormulaFromTokens(nullptr, none, &count), nullptr);
	// The count held 3 from the call above, so the 0 shows that it is written even when there are
	// no tokens.
	EXPECT_EQ(count, 0);
}

TEST_F(QueryParameters, AFormulaThatCannotBeFrozenRaisesItsErrorAndMakesNothing)
{
	StLanguageValue ignored;
	// The expression's error code is obtained by evaluating it here, so the last case compares
	// against what the interpreter really raises and does not fix a number. The check below makes
	// sure it is an error at all.
	const int16_t fExpressionError = fHarness.Evaluate("\"a\" - 2", *ignored);
	ASSERT_NE(fExpressionError, 0);
	struct Case {
		const char* call;
		int16_t error;
	};
	// The error tells at which stage the freeze failed. For ${$n} the number itself evaluates
	// well, to 5, and it is the missing fifth parameter that makes the expression invalid.
	const Case cases[] = {
		{ "test_freeze($3 + 1)", kErrorInvalidExpression }, // past the method's two parameters
		{ "test_freeze(missing + 1)", kErrorInvalidExpression }, // a variable that cannot be read
		{ "test_freeze($n + <>missing)", kErrorInvalidExpression },
		{ "test_freeze(${$n} + 1)", kErrorInvalidExpression }, // $5 is past them too
		{ "test_freeze(${\"one\"} + 1)", kErrorWrongKind }, // an indirect number that is no number
		{ "test_freeze(${\"a\" - 2} + 1)", fExpressionError }, // the expression's own error
	};
	for (const Case& c : cases) {
		gSeen = Seen();
		EXPECT_EQ(Run(c.call), c.error) << c.call;
		EXPECT_FALSE(gSeen.fDone) << c.call;
	}
	// Without parameters, $1 is outside too.
	gSeen = Seen();
	// Called without a parameter array, so even $1, which is valid for the calls made through Run,
	// has nothing to designate.
	EXPECT_EQ(fHarness.Execute("test_freeze($1)"), kErrorInvalidExpression);
	EXPECT_FALSE(gSeen.fDone);
}

TEST_F(QueryParameters, CopiedParametersAreValuesReadAtTheCall)
{
	struct Case {
		const char* call;
		bool done;
		std::vector<std::string> cells;
	};
	// In the last case $n is read before the missing variable is reached, yet the list has to come
	// back empty: a copy that fails midway leaves no partial result.
	const Case cases[] = {
		{ "test_copy(2; $n; total; \"x\"; $1)", true, { "9:5", "9:11", "33:x", "33:first" } },
		{ "test_copy(3; $n; total; 2 + 2)", true, { "9:11", "1:4" } },
		{ "test_copy(2; list)", true, { "16:100,200,300" } },
		{ "test_copy(5; $n)", true, {} }, // none from the first on
		{ "test_copy(2; $n; missing; total)", false, {} }, // stops at the variable it cannot read
	};
	for (const Case& c : cases) {
		gSeen = Seen();
		int16_t code = Run(c.call);
		// Compares success with success and leaves the error code open, printing it if the check
		// fails.
		EXPECT_EQ(code == 0, c.done) << c.call << ": " << code;
		EXPECT_EQ(gSeen.fDone, c.done) << c.call;
		EXPECT_EQ(gSeen.fCount, c.done ? int32_t(c.cells.size()) + 1 : 0) << c.call << ": cell 0 and the copies, or nothing";
		EXPECT_EQ(gSeen.fCells, c.cells) << c.call;
	}
}

TEST_F(QueryParameters, PointersAndPointerRecordsAreTold)
{
	StLanguageValue pointer;
	ASSERT_EQ(fHarness.Evaluate("->total", *pointer), 0);
	ASSERT_EQ(pointer->fKind, lkPointer);
	fHarness.SetCell("vPointer", *pointer);
	StLanguageValue record;
	ASSERT_EQ(fHarness.Evaluate("->total", *pointer), 0);
	ASSERT_TRUE(ConvertLanguageValueToKind(*pointer, *record, lkPointerRecord, 0, 0));
	fHarness.SetCell("vRecord", *record);
	struct Case {
		const char* call;
		bool pointer;
	};
	// A text that looks like a pointer is still a text. A variable holding an object is expected
	// to give false too, despite the name of the function being tested.
	const Case cases[] = {
		{ "test_pointer(->total)", true },
		{ "test_pointer(->$n)", true },
		{ "test_pointer(vPointer)", true }, // a variable holding one, passed as a reference
		{ "test_pointer(vRecord)", true }, // an older pointer record
		{ "test_pointer(total)", false },
		{ "test_pointer(\"->total\")", false },
		{ "test_pointer(vObject)", false },
	};
	for (const Case& c : cases) {
		gSeen = Seen();
		ASSERT_EQ(Run(c.call), 0) << c.call;
		EXPECT_EQ(gSeen.fPointer, c.pointer) << c.call;
	}
}

TEST_F(QueryParameters, ParametersReferToRecordsThroughPointersThatDesignateSomething)
{
	// An ASSERT returns from the lambda it stands in and not from the test, which is also why
	// these helpers return nothing.
	auto evaluate = [&](const char* inText, LanguageValue& outCell) {
		ASSERT_EQ(fHarness.Evaluate(inText, outCell), 0) << inText;
	};
	// Turns a pointer cell into the older record form. The conversion goes into a separate cell
	// because the source is still being read; it is then cleared before the record takes its
	// place.
	auto downgrade = [](LanguageValue& ioCell) {
		LanguageValue record;
		record.fKind = lkUndefined;
		ASSERT_TRUE(ConvertLanguageValueToKind(ioCell, record, lkPointerRecord, 0, 0));
		ClearLanguageValue(ioCell);
		CopyLanguageValue(record, ioCell);
	};
	enum Make {
		kText,
		kLong,
		kVariablePointer,
		kFieldPointer,
		kNilPointer,
		kVariableRecord,
		kFieldRecord,
		kNilRecord,
		kObject
	};
	auto make = [&](Make inMake, LanguageValue& outCell) {
		switch (inMake) {
			case kText: SetLanguageValueFromString(VString("->total"), outCell); break;
			case kLong: SetLong(23, outCell); break;
			case kVariablePointer: evaluate("->total", outCell); break;
			case kFieldPointer: evaluate("->[People]Name", outCell); break;
			// A cell of pointer kind that has been given no target, to show that the kind alone
			// does not count as referring to a record.
			case kNilPointer: ASSERT_EQ(InitLanguageValue(lkPointer, 0, outCell), 0); break;
			case kVariableRecord:
				evaluate("->total", outCell);
				downgrade(outCell);
				break;
			case kFieldRecord:
				evaluate("->[People]Name", outCell);
				downgrade(outCell);
				break;
			case kNilRecord:
				ASSERT_EQ(InitLanguageValue(lkPointer, 0, outCell), 0);
				downgrade(outCell);
				break;
			case kObject: AssignLanguageValue(*fHarness.Get("vObject"), outCell); break;
		}
	};
	struct Case {
		const char* name;
		std::vector<Make> cells; // cells 1..n
		int32_t count; // the count given
		bool refers;
	};
	// In the last case the list does hold a pointer, in cell 2, but the count given is 1, so it
	// lies outside the parameters and must be ignored.
	const Case cases[] = {
		{ "no parameters", {}, 0, false },
		{ "values", { kText, kLong }, 2, false },
		{ "a pointer to a variable", { kText, kVariablePointer }, 2, true },
		{ "a pointer to a field", { kFieldPointer }, 1, true },
		{ "a nil pointer", { kNilPointer, kLong }, 2, false },
		{ "an older pointer to a variable", { kVariableRecord }, 1, true },
		{ "an older pointer to a field", { kLong, kFieldRecord }, 2, true },
		{ "an older nil pointer", { kNilRecord }, 1, false },
		{ "an object", { kObject }, 1, false },
		{ "a pointer past the count", { kLong, kVariablePointer }, 1, false },
	};
	for (const Case& c : cases) {
		// One cell more than the case lists, because cell 0 is kept for the result and the
		// parameters start at 1.
		VLanguageParameterList cells(int32_t(c.cells.size()) + 1, lkUndefined);
		for (size_t i = 0; i < c.cells.size(); ++i) {
			StLanguageValue cell;
			make(c.cells[i], *cell);
			cells.SetValue(int32_t(i + 1), *cell);
			// The list holds the value now. Marking the local cell undefined leaves it nothing to
			// release at the end of the scope.
			cell->fKind = lkUndefined;
		}
		EXPECT_EQ(ParamsReferToRecords(c.count, reinterpret_cast<LanguageValue**>(cells.fCells)), c.refers) << c.name;
	}
	// A pointer in cell 0 (the result) is no parameter.
	VLanguageParameterList cells(2, lkUndefined);
	StLanguageValue cell;
	make(kVariablePointer, *cell);
	cells.SetValue(0, *cell);
	cell->fKind = lkUndefined;
	EXPECT_FALSE(ParamsReferToRecords(1, reinterpret_cast<LanguageValue**>(cells.fCells)));
	// With no cells at all the count of 3 must not be followed; the answer is false without
	// reading anything.
	EXPECT_FALSE(ParamsReferToRecords(3, nullptr));
}
