// Command and project method calls from interpreted code: argument matching against the
// syntax, the errors with the item codes tried, and method arguments and results.

#include "support/LanguageServiceDoubles.h"
#include "EvalHarness.h"

#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/Operators.h"
#include "language/interpreter/Evaluate.h"
#include "language/interpreter/Statements.h"
#include "language/interpreter/calculLink.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageArray.h"
#include "values/tokens/TokenFormat.h"
#include "values/LanguageConversions.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

// GoogleTest builds a new fixture for every test, so variables, methods and recorded calls do not
// carry over from one test to the next.
struct Calls : ::testing::Test {
	EvalHarness fHarness;
	void SetUp() override
	{
		// The cases below depend on these kinds and values: count > 2 needs a number, and the $
		// makes $local a local variable, which is passed with another reference kind.
		fHarness.SetLong("count", 4);
		fHarness.SetText("word", "hello");
		fHarness.SetLong("$local", 1);
	}
};

} // namespace

TEST_F(Calls, ArgumentsMatchTheSyntaxNodes)
{
	struct CallCase {
		const char* fLine;
		std::vector<int> fKinds; // what the command received (256 + kind for a reference)
	};
	// A number literal arrives as lkReal even when whole, while count keeps its lkLongInteger. The
	// same variable arrives as a value or as a reference depending on the syntax node it matches.
	// Operators and stars come as references of kind 0. In test_raw the semicolon inside the
	// parentheses separates nothing, so one argument arrives.
	const CallCase cases[] = {
		{ "test_sum(1; 2)", { lkReal, lkReal } },
		{ "test_sum(count)", { lkLongInteger } },
		{ "test_show(\"a\" + word)", { lkUnicodeText } },
		{ "test_echo(count > 2)", { lkBoolean } },
		{ "test_var(count; 1 + 1)", { 256 + kVariableReference, lkReal } },
		{ "test_var(word)", { 256 + kVariableReference } },
		{ "test_var($local)", { 256 + kLocalVariableReference } },
		{ "test_none", {} },
		{ "test_compare(1; >; 2)", { lkReal, 256 + 0, lkReal } },
		{ "test_compare(1; <; 2)", { lkReal, 256 + 0, lkReal } },
		{ "test_list(1; \"a\"; \"b\"; \"c\")", { lkReal, lkUnicodeText, lkUnicodeText, lkUnicodeText } },
		{ "test_list(1)", { lkReal } },
		{ "test_bare", {} },
		{ "test_bare()", {} },
		{ "test_raw(1 + (2; 3))", { 256 + 34 } },
		// A star where an optional value could stand is the star of the alternative.
		{ "test_star(1; *)", { lkReal, 256 + 0 } },
		{ "test_star(1; 2; *)", { lkReal, lkReal, 256 + 0 } },
		{ "test_star(1; *; *)", { lkReal, 256 + 0, 256 + 0 } },
		{ "test_star(1; 2; \"a\")", { lkReal, lkReal, lkUnicodeText } },
	};
	for (const CallCase& c : cases) {
		// The harness adds to this list on every call, so it is emptied for the size check below.
		fHarness.fCalls.clear();
		EXPECT_EQ(fHarness.Execute(c.fLine), 0) << c.fLine;
		// Must be an ASSERT: the next line reads element 0, which does not exist if the command
		// did not run.
		ASSERT_EQ(fHarness.fCalls.size(), 1u) << c.fLine;
		EXPECT_EQ(fHarness.fCalls[0].fKinds, c.fKinds) << c.fLine;
	}
}

TEST_F(Calls, MismatchesRaiseTheirErrorAndTheCommandDoesNotRun)
{
	struct ErrorCase {
		const char* fLine;
		int16_t fError;
		std::vector<uBYTE> fTried; // item codes carried by error 59
	};
	// The codes are compared in order and with repeats: test_star(1; >) carries 1, 23, 3, 23, so
	// code 23 is listed twice. Errors other than kErrorInvalidArgument leave the list empty here
	// because it is not compared for them.
	const ErrorCase cases[] = {
		{ "test_show(1)", kErrorInvalidArgument, { 3 } },
		{ "test_sum(\"a\")", kErrorInvalidArgument, { 1 } },
		{ "test_compare(1; =; 2)", kErrorInvalidArgument, { 24, 25 } },
		{ "test_var(1)", kErrorInvalidArgument, { 14 } },
		{ "test_date(\"x\")", kErrorInvalidArgument, { 5, 6 } },
		{ "test_show", kErrorParenthesisExpected, {} },
		{ "test_sum(1; 2; 3)", kErrorTooManyArguments, {} },
		{ "test_bare(1)", kErrorTooManyArguments, {} },
		{ "test_none(1)", kErrorInvalidArgument, { 0 } },
		{ "test_var(count; 1 +)", kErrorInvalidArgument, { 10 } }, // "e" wants an expression that ends on an operand
		{ "test_sum(1 +)", kErrorInvalidArgument, { 1 } }, // so does every value
		{ "test_sum(* 2)", kErrorOperandKinds, {} },
		{ "test_star(1; * 2)", kErrorOperandKinds, {} }, // a star with an operand is no lone star
		{ "test_star(1; >)", kErrorInvalidArgument, { 1, 23, 3, 23 } },
	};
	for (const ErrorCase& c : cases) {
		fHarness.fCalls.clear();
		EXPECT_EQ(fHarness.Execute(c.fLine), c.fError) << c.fLine;
		// Arguments are matched before the body is called, so a mismatch in a later argument also
		// keeps the command from running.
		EXPECT_TRUE(fHarness.fCalls.empty()) << c.fLine;
		if (c.fError == kErrorInvalidArgument) {
			EXPECT_EQ(fHarness.fLastItemsTried, c.fTried) << c.fLine;
		}
	}
}

// Repeated groups whose items have alternatives: every alternative of the group's first item
// may be where the arguments end, and every alternative of its last item loops back.
TEST_F(Calls, RepeatedGroupsWithAlternativesTakeAnyMixAndEndAtTheGroup)
{
	// How a process variable arrives where the syntax has a "v".
	constexpr int kRef = 256 + kVariableReference;
	struct CallCase {
		const char* fLine;
		int16_t fError;
		std::vector<int> fKinds; // when accepted
	};
	// In test_pairs, "a"; "b"; "c"; 3 is two rounds of the group: a text then a value, twice.
	// word; 2; "c"; count mixes the alternatives: variable and value, then text and variable. A
	// variable is passed as a reference where it matches "v"; in test_named word matches "E" and
	// arrives as its text.
	const CallCase cases[] = {
		// L ; a ; { v | a ; v | E }
		{ "test_pairs(1; \"n\")", 0, { lkReal, lkUnicodeText } },
		{ "test_pairs(1; \"n\"; word; count)", 0, { lkReal, lkUnicodeText, kRef, kRef } },
		{ "test_pairs(1; \"n\"; \"a\"; 2)", 0, { lkReal, lkUnicodeText, lkUnicodeText, lkReal } },
		{ "test_pairs(1; \"n\"; \"a\"; \"b\"; \"c\"; 3)", 0, { lkReal, lkUnicodeText, lkUnicodeText, lkUnicodeText, lkUnicodeText, lkReal } },
		{ "test_pairs(1; \"n\"; word; 2; \"c\"; count)", 0, { lkReal, lkUnicodeText, kRef, lkReal, lkUnicodeText, kRef } },
		// A number is neither a variable nor a text: the group ends before it.
		{ "test_pairs(1; \"n\"; 5; 2)", kErrorTooManyArguments, {} },
		// v ; { v | > | < }
		{ "test_order(word)", 0, { kRef } },
		{ "test_order(word; count; >)", 0, { kRef, kRef, 256 + 0 } },
		{ "test_order(word; <; count)", 0, { kRef, 256 + 0, kRef } },
		// a ; L ; { E | * }
		{ "test_rest(\"m\"; 1)", 0, { lkUnicodeText, lkReal } },
		{ "test_rest(\"m\"; 1; *; 2; \"x\")", 0, { lkUnicodeText, lkReal, 256 + 0, lkReal, lkUnicodeText } },
		// L ; { a ; E }
		{ "test_named(1)", 0, { lkReal } },
		{ "test_named(1; \"a\"; 2; \"b\"; word)", 0, { lkReal, lkUnicodeText, lkReal, lkUnicodeText, lkUnicodeText } },
	};
	for (const CallCase& c : cases) {
		fHarness.fCalls.clear();
		EXPECT_EQ(fHarness.Execute(c.fLine), c.fError) << c.fLine;
		if (c.fError != 0) {
			EXPECT_TRUE(fHarness.fCalls.empty()) << c.fLine;
			// A refused line leaves no recorded call whose kinds could be compared.
			continue;
		}
		ASSERT_EQ(fHarness.fCalls.size(), 1u) << c.fLine;
		EXPECT_EQ(fHarness.fCalls[0].fKinds, c.fKinds) << c.fLine;
	}
}

TEST_F(Calls, AtMost128ArgumentsAreCollected)
{
	// The closing parenthesis is left off so that the same text serves both calls. The 0 and the
	// 127 texts make exactly 128 arguments.
	std::string many = "test_list(0";
	for (int i = 0; i < 127; ++i)
		many += "; \"a\"";
	EXPECT_EQ(fHarness.Execute(many + ")"), 0);
	ASSERT_EQ(fHarness.fCalls.size(), 1u);
	EXPECT_EQ(fHarness.fCalls[0].fKinds.size(), 128u);
	// Needed for the check below: the accepted call would otherwise still be in the list.
	fHarness.fCalls.clear();
	EXPECT_NE(fHarness.Execute(many + "; \"b\")"), 0) << "the 129th matches no node";
	EXPECT_TRUE(fHarness.fCalls.empty());
}

TEST_F(Calls, CommandResultsAreOperands)
{
	StLanguageValue value;
	// The result 5 is used as the left operand: 5 * 2 gives 10.
	EXPECT_EQ(fHarness.Evaluate("test_sum(2; 3) * 2", *value), 0);
	EXPECT_DOUBLE_EQ(CellReal(*value), 10);
	// The character index applies directly to the command's result and counts from 1, so "hello"
	// gives "e".
	EXPECT_EQ(fHarness.Evaluate("test_echo(word)[[2]]", *value), 0);
	EXPECT_EQ(CellText(*value), "e");
}

TEST_F(Calls, RangeCheckingOffSkipsTheCheckingCommand)
{
	fHarness.Context()->SetRangeChecking(0);
	EXPECT_EQ(fHarness.Execute("test_show(1)"), kErrorInvalidArgument) << "other commands still run";
	// The error raised on purpose above must not still be pending when the next command is called.
	fHarness.ClearError();
	// 1129 is the checking command: with range checking off its line is dropped unread.
	MemHandle tokens = fHarness.Tokens("test_sum(\"never evaluated\"; 1; 2; 3)");
	calcblock frame(fHarness.Context(), nullptr);
	calculLink cursor(frame, tokens);
	// Steps over the command's own token: the cursor has to stand where the arguments begin when
	// the call is made.
	cursor.NextToken();
	StLanguageValue result;
	fHarness.fCalls.clear();
	// The arguments would not match test_sum, whose first one must be a number, so a result of 0
	// shows that they were not examined.
	EXPECT_EQ(CallCommandWithTokens(1129, *result, frame, cursor), 0);
	// The whole argument list has been passed over. A cursor left inside it would make the
	// interpreter read the arguments as further code.
	EXPECT_EQ(cursor.NextToken()[0], TokenEnd);
	EXPECT_TRUE(fHarness.fCalls.empty());
}

TEST_F(Calls, ProjectMethodsReceiveEveryArgumentAndGiveTheirResult)
{
	std::vector<double> received;
	// Cell 0 is for the result and the arguments are cells 1 to inCount, so the loop starts at 1
	// and includes inCount.
	fHarness.fMethods["sum_all"] = [&](int32_t inCount, LanguageValue* ioCells) -> int16_t {
		received.clear();
		double sum = 0;
		for (int32_t i = 1; i <= inCount; ++i) {
			received.push_back(CellReal(ioCells[i]));
			sum += CellReal(ioCells[i]);
		}
		// The kind has to be set along with the bytes: it tells the reader of the cell how to take
		// them.
		ioCells[0].fKind = lkReal;
		CellSet<double>(&ioCells[0], kValueOffset, sum);
		return 0;
	};
	// Builds the arguments 1 to 25, whose sum is 25 * 26 / 2 = 325. The count and the last value
	// show that none is dropped.
	std::string call = "sum_all(1";
	for (int i = 2; i <= 25; ++i)
		call += "; " + std::to_string(i);
	StLanguageValue value;
	EXPECT_EQ(fHarness.Evaluate(call + ")", *value), 0);
	EXPECT_EQ(received.size(), 25u);
	EXPECT_DOUBLE_EQ(received.back(), 25);
	EXPECT_DOUBLE_EQ(CellReal(*value), 325);

	// Leaves cell 0 alone, so the call succeeds with an undefined value.
	fHarness.fMethods["no_result"] = [&](int32_t, LanguageValue*) -> int16_t { return 0; };
	EXPECT_EQ(fHarness.Evaluate("no_result", *value), 0);
	EXPECT_EQ(value->fKind, lkUndefined);

	// Sets a result and also returns a code. The code wins: the expression ends with 17 instead of
	// giving 5 + 1.
	fHarness.fMethods["fails"] = [&](int32_t, LanguageValue* ioCells) -> int16_t {
		ioCells[0].fKind = lkLongInteger;
		CellSet<int32_t>(&ioCells[0], kValueOffset, 5);
		return 17;
	};
	EXPECT_EQ(fHarness.Evaluate("fails + 1", *value), 17) << "the method's code becomes the error code";

	EXPECT_EQ(fHarness.Evaluate("twice(1)", *value), kErrorNoMethod) << "a method the database does not have";
}

TEST_F(Calls, NullArgumentsOfMethodsAreRefused)
{
	LanguageValue null;
	null.fKind = lkNull;
	null.fMode = 0;
	fHarness.SetCell("nothing", null);
	int runs = 0;
	fHarness.fMethods["twice"] = [&](int32_t, LanguageValue*) -> int16_t {
		// Counts entries into the method: the null has to be refused before the body runs, not by
		// it.
		++runs;
		return 0;
	};
	StLanguageValue value;
	// The method exists this time, so the error can only come from its argument.
	EXPECT_EQ(fHarness.Evaluate("twice(nothing)", *value), kErrorNoValue);
	EXPECT_EQ(runs, 0);
}

namespace {

// Commands whose bodies read and write their arguments with the registry's getters and
// setters, called from tokenized code: what the interpreter hands over must be the cells
// the getters read.
const char* const kReferenceLines[] = {
	"test_read : 1 : V ; $ ; V ; a ; V", // 1: local, $n, array element, literal, process variable
	"test_write : 1 : V ; y ; V ; L", // 2: writes all four; the literal refuses (45)
	"test_marks : 1 : L ; > | < ; Z", // 3: an operator and raw tokens
};
// Has to match the number of lines above. Commands are numbered from 1, so command n has line n -
// 1.
constexpr int32_t kReferenceCommands = 3;

// What the bodies saw, kept for the test to check after the call. The -1 and nullptr defaults are
// values a successful read does not leave, so a body that did not run is noticed.
struct ReadBack {
	std::vector<int32_t> fModes;
	std::vector<int32_t> fKinds; // GetParamKind
	int32_t fLocal = 0;
	VString fParameter;
	int32_t fElement = 0;
	VString fLiteral;
	int32_t fProcess = 0;
	int32_t fOperator = -1;
	MemHandle fTokens = nullptr;
	int32_t fTokenStart = -1;
};
// Global because ReferenceBody is a plain function with no access to the fixture; SetUp resets it.
ReadBack gRead;

// One body serves all three commands and tells them apart by commandNumber. The params array
// counts from 0, but the getters and setters take argument numbers from 1, hence the n - 1 below.
void ReferenceBody(CommandCallBlock& ioBlock)
{
	gRead.fModes.clear();
	gRead.fKinds.clear();
	for (int32_t n = 1; n <= ioBlock.count; ++n) {
		gRead.fModes.push_back(ioBlock.params[n - 1]->fMode);
		gRead.fKinds.push_back(GetParamKind(ioBlock, n));
	}
	switch (ioBlock.commandNumber) {
		case 1:
			gRead.fLocal = GetParamLong(ioBlock, 1);
			GetParamString(ioBlock, 2, gRead.fParameter);
			gRead.fElement = GetParamLong(ioBlock, 3);
			GetParamString(ioBlock, 4, gRead.fLiteral);
			gRead.fProcess = GetParamLong(ioBlock, 5);
			break;
		// The write to the literal comes last, so its error can be checked together with the three
		// writes that went before it.
		case 2:
			SetParamLong(ioBlock, 1, 42);
			SetParamString(ioBlock, 2, VString("written"));
			SetParamLong(ioBlock, 3, 7);
			SetParamLong(ioBlock, 4, 9);
			break;
		case 3:
			// An operator has no value to get, so its code is read straight from the cell's bytes;
			// params[1] is the second argument.
			gRead.fOperator = CellBytes(*ioBlock.params[1])[kOperatorCodeOffset];
			// A raw argument is not evaluated: the cell gives the token handle and the offset at
			// which the argument starts.
			GetTokenRangeCell(*ioBlock.params[2], &gRead.fTokens, &gRead.fTokenStart);
			break;
		default:
			break;
	}
}

// Keeps the analysed syntax by command number. Pointers into these buffers are handed out, and a
// std::map does not move its entries when others are added.
std::map<int32_t, VSyntaxBuffer> sReferenceSyntax;

// Analyses a command's line on first use and hands out the stored buffer from then on. When it
// returns false the three outputs are left untouched.
bool ProvideReferenceSyntax(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable)
{
	if (inCommand < 1 || inCommand > kReferenceCommands)
		return false;
	VSyntaxBuffer& buffer = sReferenceSyntax[inCommand];
	// An empty buffer means that the line has not been analysed yet.
	if (buffer.GetDataSize() == 0) {
		VListSyntaxAnalyser analyser;
		VString name;
		int32_t theme = 0;
		if (!analyser.AnalyseSyntax(VString(kReferenceLines[inCommand - 1]), buffer, name, theme))
			return false;
	}
	*outBuffer = static_cast<const uBYTE*>(buffer.GetDataPtr());
	*outSize = int32_t(buffer.GetDataSize());
	*outAvailable = true;
	return true;
}

// Installed by address, so it has static lifetime and outlasts the fixtures that use it.
VCommandSyntaxDouble sReferenceSyntaxDouble{ &ProvideReferenceSyntax };

// The harness's context and variables with the commands above in place of its own (its
// destructor puts back what was installed before it).
struct ReferenceCalls : ::testing::Test {
	EvalHarness fHarness;
	VListLanguageCatalog fCatalog;
	// The running method's parameters; cell 1 is $1.
	LanguageValue** fParameters = nullptr;

	void SetUp() override
	{
		// A command has to be known in three places under the same number: the catalog has its
		// line, the provider its syntax, and fBodies the function to run.
		for (int32_t n = 1; n <= kReferenceCommands; ++n)
			fCatalog.SetCommand(n, VString(kReferenceLines[n - 1]));
		SetProgramLanguageCatalog(&fCatalog);
		CommandSyntaxProviderSlot().Install(&sReferenceSyntaxDouble);
		for (int32_t n = 1; n <= kReferenceCommands; ++n)
			fHarness.fBodies[n] = &ReferenceBody;
		// The global still holds what the previous test read, so it starts afresh here.
		gRead = ReadBack();

		fHarness.SetLong("$n", 5);
		fHarness.SetLong("total", 11);
		LanguageValue array;
		array.fKind = lkUndefined;
		ASSERT_EQ(MakeLanguageArrayValue(array, lkLongArray, 0, 3), kLvOK);
		// Elements 1 to 3 become 100, 200 and 300, so a value read back tells which element it
		// came from.
		for (int32_t i = 1; i <= 3; ++i)
			SetNumericArrayElementFromLong(array, i, 100 * i);
		fHarness.SetCell("list", array);
		fParameters = NewParameters(1);
		SetLanguageValueFromString(VString("first"), (*fParameters)[1]);
	}
	// The count must be the one given to NewParameters.
	void TearDown() override { FreeParameters(fParameters, 1); }

	// Passes the one parameter along, so that $1 in the line refers to a cell the test can inspect
	// and change.
	int16_t Run(const std::string& inLine) { return fHarness.Execute(inLine, 1, fParameters); }
	// Looks the array up again on every call, so it shows the state after the last command.
	int32_t Element(int32_t inIndex) const { return GetNumericArrayElementAsLong(*fHarness.Get("list"), inIndex); }
};

} // namespace

TEST_F(ReferenceCalls, BodiesReadReferencesThroughTheGetters)
{
	// One argument for each place a value can live: a local variable, a parameter, an array
	// element, a literal and a process variable.
	ASSERT_EQ(Run("test_read($n; $1; list{2}; \"lit\"; total)"), 0);
	EXPECT_EQ(gRead.fModes, (std::vector<int32_t>{ kPassReference, kPassReference, kPassReference, kPassLiteral, kPassReference }));
	// GetParamKind looks through the reference: list{2} reports the element's lkLongInteger, not
	// the array's kind, and the variables report the kind of their value.
	EXPECT_EQ(gRead.fKinds, (std::vector<int32_t>{ lkLongInteger, lkUnicodeText, lkLongInteger, lkUnicodeText, lkLongInteger }));
	EXPECT_EQ(gRead.fLocal, 5);
	EXPECT_EQ(gRead.fParameter.ToUTF8(), "first");
	EXPECT_EQ(gRead.fElement, 200);
	EXPECT_EQ(gRead.fLiteral.ToUTF8(), "lit");
	EXPECT_EQ(gRead.fProcess, 11);

	// The same call again takes its cells from the pool: nothing of the last call is left.
	ClearLanguageValue((*fParameters)[1]);
	SetLanguageValueFromString(VString("second"), (*fParameters)[1]);
	// The local and the process variable have changed places, so fLocal now receives total's 11
	// and fProcess receives $n's 5. A cell still holding the last call's reference would give the
	// old numbers.
	ASSERT_EQ(Run("test_read(total; $1; list{3}; \"more\"; $n)"), 0);
	EXPECT_EQ(gRead.fLocal, 11);
	EXPECT_EQ(gRead.fParameter.ToUTF8(), "second");
	EXPECT_EQ(gRead.fElement, 300);
	EXPECT_EQ(gRead.fLiteral.ToUTF8(), "more");
	EXPECT_EQ(gRead.fProcess, 5);
}

TEST_F(ReferenceCalls, BodiesWriteBackThroughReferences)
{
	// The literal refuses the last write; the writes before it have happened.
	EXPECT_EQ(Run("test_write($n; $1; list{1}; 3)"), kErrorNotAssignable);
	EXPECT_EQ(CellReal(*fHarness.Get("$n")), 42);
	// Writing to $1 changes the cell that the test passed in, not a copy made for the call.
	EXPECT_EQ(CellText((*fParameters)[1]), "written");
	EXPECT_EQ(Element(1), 7);
	EXPECT_EQ(Element(2), 200) << "only the designated element changes";

	// A process variable, and a variable the call creates.
	EXPECT_EQ(Run("test_write(total; fresh; list{3}; 3)"), kErrorNotAssignable);
	EXPECT_EQ(CellReal(*fHarness.Get("total")), 42);
	// ASSERT, because a variable that was not created has no cell to read a text from.
	ASSERT_NE(fHarness.Get("fresh"), nullptr);
	EXPECT_EQ(fHarness.GetText("fresh"), "written");
	EXPECT_EQ(Element(3), 7);
}

TEST_F(ReferenceCalls, OperatorsAndRawTokensArriveAsMarkerCells)
{
	ASSERT_EQ(Run("test_marks(1; <; 2 + (3; 4))"), 0);
	// Just the 1 is passed as a literal; the operator and the raw tokens come in cells marked as
	// references although no variable stands behind them.
	EXPECT_EQ(gRead.fModes, (std::vector<int32_t>{ kPassLiteral, kPassReference, kPassReference }));
	EXPECT_EQ(gRead.fOperator, OpLess);
	ASSERT_NE(gRead.fTokens, nullptr);
	TokenRecord token;
	// ReadNextToken takes its offset as an int16_t variable, while the cell gives it as an
	// int32_t.
	int16_t offset = int16_t(gRead.fTokenStart);
	ASSERT_EQ(ReadNextToken(gRead.fTokens, token, offset), 0);
	EXPECT_EQ(token.Kind(), TokenLiteral) << "the raw tokens start after the operator";
}
