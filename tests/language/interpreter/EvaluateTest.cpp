// Expression evaluation: operands, accesses and the errors the evaluator raises.

#include "EvalHarness.h"

#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/interpreter/Evaluate.h"
#include "language/interpreter/Operators.h"
#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/objects/VQzTokenStringMap.h"
#include "language/interpreter/calculLink.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/VQzPointer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ulmo;

namespace {

// A row whose fText is not null is compared through CellText only, so the 0 in its fReal is a
// filler that nothing reads.
struct ValueCase {
	const char* fExpression;
	double fReal; // the value as a number, or
	const char* fText; // its text when not null
};

// Builds a cell of kind lkLongArray from the list and selects element 2, which is why the
// expression "numbers" alone reads as 2. The ASSERT inside returns from this helper only; the
// calling test goes on.
void MakeLongArray(LanguageValue& outCell, std::initializer_list<int32_t> inValues)
{
	ASSERT_EQ(MakeLanguageArrayValue(outCell, lkLongArray, 0, int32_t(inValues.size())), 0);
	// Elements are numbered from 1, so the first value of the list goes to element 1. Element 0
	// exists beside them: "numbers{0}" evaluates without an error.
	int32_t i = 1;
	for (int32_t value : inValues)
		SetNumericArrayElementFromLong(outCell, i++, value);
	SetArrayCurrentElement(outCell, 2);
}

// Copies the bytes into a new handle that the cell keeps together with its size. Blob indexes
// start at 0, so { 7, 8, 9, 250 } answers 7 for index 0 and 250 for index 3.
void MakeBlob(LanguageValue& outCell, std::initializer_list<uBYTE> inBytes)
{
	outCell.fKind = lkBlob;
	outCell.fMode = 0;
	MemHandle handle = NewMemHandle(int32_t(inBytes.size()));
	std::memcpy(*handle, inBytes.begin(), inBytes.size());
	CellSet<int32_t>(&outCell, kBlobSizeOffset, int32_t(inBytes.size()));
	SetCellHandle(outCell, kBlobHandleOffset, handle);
}

// Each test gets its own harness, filled again by SetUp, so a test may change or compile its
// database without touching the others. The expressions in the tables below rely on the names and
// values set here.
struct Evaluation : ::testing::Test {
	EvalHarness fHarness;

	void SetUp() override
	{
		fHarness.SetLong("count", 4);
		fHarness.SetText("word", "hello");
		LanguageValue array;
		MakeLongArray(array, { 10, 20, 30 });
		// SetCell takes over the contents, so the local cell must not be released or reused for
		// the same data afterwards. The same holds for the blob and the two pointers.
		fHarness.SetCell("numbers", array);
		LanguageValue blob;
		MakeBlob(blob, { 7, 8, 9, 250 });
		fHarness.SetCell("bytes", blob);
		LanguageValue pointer;
		pointer.fKind = lkPointer;
		pointer.fMode = 0;
		// Scope 1 is that of names without a prefix, so "toCount->" reads the variable count set
		// above and gives 4.
		SetCellReference(pointer, VQzPointer::MakeVariable(1, VString("count")));
		fHarness.SetCell("toCount", pointer);
		LanguageValue nothing;
		nothing.fKind = lkPointer;
		nothing.fMode = 0;
		// A cell of pointer kind without a reference is a null pointer; "nowhere->" must raise
		// kErrorNullPointer on it.
		SetCellReference(nothing, nullptr);
		fHarness.SetCell("nowhere", nothing);
	}
};

} // namespace

TEST_F(Evaluation, OperandsAndTheirAccesses)
{
	// An index is an expression of its own: in "numbers{count - 3} + numbers{2}" the first index
	// is 4 - 3 = 1, so the sum is 10 + 20 = 30. In "2 + * 3" the second operator is ignored, which
	// leaves 2 + 3. A name that was never set reads as empty text without an error.
	const ValueCase cases[] = {
		{ "count * 2 + 1", 9, nullptr },
		{ "numbers{3}", 30, nullptr },
		{ "numbers", 2, nullptr }, // an array alone is its selected element number
		{ "numbers{count - 3} + numbers{2}", 30, nullptr },
		{ "bytes{0}", 7, nullptr },
		{ "bytes{3}", 250, nullptr },
		{ "word[[1]] + word[[5]]", 0, "ho" },
		{ "toCount->", 4, nullptr },
		{ "toCount-> + 1", 5, nullptr },
		{ "(2 + 3) * (1 + 1)", 10, nullptr },
		{ "2 + 3 * 4", 20, nullptr },
		{ "2 * - 3", -6, nullptr },
		{ "2 + * 3", 5, nullptr },
		{ "-count + 1", -3, nullptr },
		{ "(word)[[2]]", 0, "e" },
		{ "undeclared", 0, "" },
		{ "(->count)->", 4, nullptr },
	};
	for (const ValueCase& c : cases) {
		StLanguageValue value;
		EXPECT_EQ(fHarness.Evaluate(c.fExpression, *value), 0) << c.fExpression;
		if (c.fText)
			EXPECT_EQ(CellText(*value), c.fText) << c.fExpression;
		else
			EXPECT_DOUBLE_EQ(CellReal(*value), c.fReal) << c.fExpression;
	}
}

TEST_F(Evaluation, ErrorsStopTheEvaluationWithTheirNumber)
{
	struct ErrorCase {
		const char* fExpression;
		int16_t fError;
	};
	// The valid range depends on what is indexed. The array of 3 elements takes 0 to 3, the blob
	// of 4 bytes takes 0 to 3, and the text of 5 characters takes 1 to 5, so each is probed just
	// past its end. Braces on a variable that is neither array nor blob are a kind mismatch, not a
	// range error.
	const ErrorCase cases[] = {
		{ "numbers{\"x\"}", kErrorNumberExpected },
		{ "word[[\"x\"]]", kErrorNumberExpected },
		{ "count[[1]]", kErrorTextExpected },
		{ "numbers{0-1}", kErrorOutOfRange }, // -1 is refused by the index reader
		{ "numbers{4}", kErrorOutOfRange },
		{ "numbers{0}", 0 },
		{ "bytes{4}", kErrorOutOfRange },
		{ "word[[0]]", kErrorOutOfRange },
		{ "word[[6]]", kErrorOutOfRange },
		{ "count{1}", kErrorArrayKindMismatch },
		{ "word{1}", kErrorArrayKindMismatch },
		{ "1 + 2 := 3", kErrorAssignInExpression },
		{ "1 + + 2", kErrorTwoOperators },
		{ "1 + / 2", kErrorTwoOperators },
		{ "nowhere->", kErrorNullPointer },
		{ "->1", kErrorBadPointerTarget },
		{ "$1", 0 }, // a formula frame without parameters reads empty
	};
	for (const ErrorCase& c : cases) {
		StLanguageValue value;
		EXPECT_EQ(fHarness.Evaluate(c.fExpression, *value), c.fError) << c.fExpression;
	}
}

// The token is appended straight to a formula after the literal 1, without going through the code
// parser. The evaluation must fail at that token and still hand back the 1 it had reached.
TEST_F(Evaluation, InvalidAndUnparsedTokensRaise48)
{
	for (uBYTE kind : { uBYTE(TokenInvalid), uBYTE(TokenUnparsedLine) }) {
		VQzFormulaBuilder builder;
		ASSERT_TRUE(builder.AppendRealLiteral(1));
		TokenRecord token(kind);
		if (kind == TokenUnparsedLine)
			token.fBytes[4] = 0;
		ASSERT_TRUE(builder.AppendToken(token));
		MemHandle tokens = builder.MakeFormulaHandle();
		// The second pass uses the same context, so the error raised by the first pass has to be
		// removed before the next Run.
		fHarness.ClearError();
		calcblock frame(fHarness.Context(), nullptr);
		calculLink cursor(frame, tokens);
		StLanguageValue value;
		EXPECT_EQ(cursor.Run(&*value), kErrorInvalidExpression) << int(kind);
		EXPECT_DOUBLE_EQ(CellReal(*value), 1) << "what was accumulated before stays";
		// This handle was made by the builder and belongs to the test, unlike those from
		// fHarness.Tokens, which the harness owns.
		DisposeMemHandle(tokens);
	}
}

TEST_F(Evaluation, ParametersAndLocalsAreRefusedToFormulasOfACompiledDatabase)
{
	fHarness.SetLong("$local", 3);
	// One parameter means two cells, $0 and $1, so index 1 of the block is $1. With 41 in it, "$1
	// + 1" gives 42, and "${2 - 1}" computes the number 1 and reads the same cell.
	LanguageValue** parameters = NewParameters(1);
	(*parameters)[1].fKind = lkLongInteger;
	CellSet<int32_t>(&(*parameters)[1], 2, 41);
	StLanguageValue value;
	EXPECT_EQ(fHarness.Evaluate("$1 + 1", *value, 1, parameters), 0);
	EXPECT_DOUBLE_EQ(CellReal(*value), 42);
	EXPECT_EQ(fHarness.Evaluate("${2 - 1}", *value, 1, parameters), 0) << "the indirect form";
	EXPECT_DOUBLE_EQ(CellReal(*value), 41);
	EXPECT_EQ(fHarness.Evaluate("${\"a\"}", *value, 1, parameters), kErrorBadIndirectParameter);
	EXPECT_EQ(fHarness.Evaluate("$local", *value), 0);
	EXPECT_DOUBLE_EQ(CellReal(*value), 3);

	// Compiled mode refuses locals and parameters beyond the count passed. With a count of 1, $1
	// is still read, while $2 and $local raise kErrorParametersRefused.
	fHarness.Context()->GetDatabase()->SetCompiled(true);
	EXPECT_EQ(fHarness.Evaluate("$1 + 1", *value, 1, parameters), 0) << "a parameter that exists is read";
	EXPECT_EQ(fHarness.Evaluate("$2", *value, 1, parameters), kErrorParametersRefused);
	EXPECT_EQ(fHarness.Evaluate("$local", *value), kErrorParametersRefused);
	fHarness.Context()->GetDatabase()->SetCompiled(false);
	// The count must match the one given to NewParameters. No ASSERT stands between the two calls,
	// so the block is freed even when a check fails.
	FreeParameters(parameters, 1);
}

// An evaluation starts from an undefined value, and an empty expression returns just that. A
// leading "+" tries to add 2 to it and fails with a conversion error, whereas a leading "-" is
// taken as the sign of the operand.
TEST_F(Evaluation, EmptyExpressionAndLeadingOperators)
{
	StLanguageValue value;
	EXPECT_EQ(fHarness.Evaluate("", *value), 0);
	EXPECT_EQ(value->fKind, lkUndefined);
	EXPECT_EQ(fHarness.Evaluate("+ 2", *value), 15) << "only = and # accept the empty start value";
	EXPECT_EQ(fHarness.Evaluate("- 2", *value), 0) << "a leading minus negates";
	EXPECT_DOUBLE_EQ(CellReal(*value), -2);
}

TEST_F(Evaluation, AnOperatorWithoutItsOperandIsASyntaxError)
{
	struct Case {
		const char* fExpression;
		int16_t fError;
		double fValue;
	};
	// An operator at the end, before a closing parenthesis or before a closing brace lacks its
	// operand in the same way, and all of these raise the same error. In "1 * -" the minus is
	// accepted as a sign, but then has nothing to negate.
	const Case cases[] = {
		{ "1 +", kErrorOperandKinds, 0 },
		{ "1 *", kErrorOperandKinds, 0 },
		{ "1 * -", kErrorOperandKinds, 0 },
		{ "-", kErrorOperandKinds, 0 },
		{ "(1 +)", kErrorOperandKinds, 0 },
		{ "numbers{1 +}", kErrorOperandKinds, 0 },
		{ "* 2", kErrorOperandKinds, 0 }, // nothing before it to multiply
		{ "* 2 + 1", kErrorOperandKinds, 0 },
		{ "2 3", kErrorInvalidExpression, 0 }, // a malformed number, no variable
		{ "12ab + 1", kErrorInvalidExpression, 0 },
		{ "0xFFFFFFFFFFFFFFFFFFFF", kErrorInvalidExpression, 0 }, // does not fit the literal
		// Still expressions: a "*" after an operator is ignored, a "-" negates.
		{ "2 + * 3", 0, 5 },
		{ "1 * - 2", 0, -2 },
		{ "- 2", 0, -2 },
		{ "0x0000000000000010", 0, 16 },
	};
	for (const Case& c : cases) {
		StLanguageValue value;
		EXPECT_EQ(fHarness.Evaluate(c.fExpression, *value), c.fError) << c.fExpression;
		// The value column counts only for rows that succeed; in the error rows its 0 is a filler.
		if (c.fError == 0) {
			EXPECT_DOUBLE_EQ(CellReal(*value), c.fValue) << c.fExpression;
		}
	}
}

TEST_F(Evaluation, StopsBeforeAnAssignmentWhenAsked)
{
	MemHandle tokens = fHarness.Tokens("count := 5");
	calcblock frame(fHarness.Context(), nullptr);
	calculLink cursor(frame, tokens);
	StLanguageValue value;
	// The third argument makes ":=" an end of the expression instead of the error that "1 + 2 :=
	// 3" raises. The cursor stays on the assignment token, so the caller can evaluate the target,
	// here 4, and then read the operator itself.
	EXPECT_EQ(EvaluateExpression(*value, cursor, true), 0);
	EXPECT_DOUBLE_EQ(CellReal(*value), 4);
	EXPECT_EQ(cursor.PeekToken()[0], TokenAssign) << "the read offset is put back before :=";
}

TEST_F(Evaluation, ArgumentsEndOnSeparatorOrClose)
{
	MemHandle tokens = fHarness.Tokens("test_sum(1 + 2; 3)");
	calcblock frame(fHarness.Context(), nullptr);
	calculLink cursor(frame, tokens);
	// The two calls step over the command and its opening parenthesis, so that evaluation begins
	// at the first argument.
	cursor.NextToken();
	cursor.NextToken();
	StLanguageValue value;
	bool endedOnOperand = false;
	// The first call evaluates "1 + 2" and consumes the separator, so the second call begins at 3.
	// Both stop flags are set anew by each call: fStoppedAtSeparator must be false again once the
	// closing parenthesis ends the list.
	EvaluateExpression(*value, cursor, false, &endedOnOperand);
	EXPECT_TRUE(cursor.fStoppedAtSeparator);
	EXPECT_FALSE(cursor.fStoppedAtClose);
	EXPECT_TRUE(endedOnOperand);
	EvaluateExpression(*value, cursor, false, &endedOnOperand);
	EXPECT_FALSE(cursor.fStoppedAtSeparator);
	EXPECT_TRUE(cursor.fStoppedAtClose);
}

TEST(EvaluateParts, ArrayElementsOfEveryShape)
{
	EvalHarness harness;
	StLanguageValue array;
	MakeLongArray(*array, { 5, 6 });
	StLanguageValue element;
	EXPECT_TRUE(GetArrayElementValue(*array, 2, -1, *element, nullptr));
	EXPECT_EQ(element->fKind, lkLongInteger);
	EXPECT_DOUBLE_EQ(CellReal(*element), 6);
	calcblock frame(harness.Context(), nullptr);
	// The context is cleared first so that the code read below can only come from the failing
	// access. The calls expected to succeed pass no frame; this one needs it to raise the error in
	// the context.
	harness.ClearError();
	// Index 3 lies past the two elements. The output cell still holds the 6 read before, and a
	// failed read must empty it.
	EXPECT_FALSE(GetArrayElementValue(*array, 3, -1, *element, &frame));
	EXPECT_EQ(element->fKind, lkUndefined);
	EXPECT_EQ(harness.Context()->GetLanguageErrorCode(), kErrorOutOfRange);

	StLanguageValue integers;
	ASSERT_EQ(MakeLanguageArrayValue(*integers, lkIntegerArray, 0, 1), 0);
	SetNumericArrayElementFromLong(*integers, 1, -3);
	EXPECT_TRUE(GetArrayElementValue(*integers, 1, -1, *element, nullptr));
	EXPECT_EQ(element->fKind, lkLongInteger) << "integer elements read as long integers";
	EXPECT_DOUBLE_EQ(CellReal(*element), -3);
}

TEST(EvaluateParts, VariableDesignators)
{
	struct DesignatorCase {
		const char* fText;
		int16_t fCode;
		bool fPointer;
		uint8_t fScope;
		const char* fName;
		int32_t fIndex;
	};
	// The prefix selects the scope and is not part of the name: "$" gives 0, none gives 1, and
	// "<>" or the lozenge character gives 2. An index of -1 means that no braces were written. An
	// empty text or a bare prefix gives no pointer and no error, while unclosed or empty braces
	// give an error.
	const DesignatorCase cases[] = {
		{ "total", 0, true, 1, "total", -1 },
		{ "$local", 0, true, 0, "local", -1 },
		{ "$", 0, false, 0, "", 0 },
		{ "<>shared{12}", 0, true, 2, "shared", 12 },
		{ "\xE2\x97\x8Ashared", 0, true, 2, "shared", -1 },
		{ "list{3", kErrorMalformedReference, false, 0, "", 0 },
		{ "list{}", kErrorMalformedReference, false, 0, "", 0 },
		{ "", 0, false, 0, "", 0 },
		{ "<>", 0, false, 0, "", 0 },
	};
	for (const DesignatorCase& c : cases) {
		VQzPointer* pointer = nullptr;
		EXPECT_EQ(ParseVariableDesignator(nullptr, VString(c.fText), &pointer), c.fCode) << c.fText;
		ASSERT_EQ(pointer != nullptr, c.fPointer) << c.fText;
		if (!pointer)
			continue;
		EXPECT_EQ(pointer->GetScope(), c.fScope) << c.fText;
		EXPECT_EQ(pointer->GetName().ToUTF8(), c.fName) << c.fText;
		EXPECT_EQ(pointer->GetIndex1(), c.fIndex) << c.fText;
		// The parser hands its caller a reference to the pointer, which has to be released here.
		pointer->Release();
	}
}

TEST(EvaluateParts, LiteralTextsFollowTheTextMode)
{
	// The mode is fixed when the harness is built, so each pass needs its own. The literal is
	// stored as Unicode or as fixed Pascal text, yet CellText gives the same UTF-8 back for both.
	for (bool unicode : { true, false }) {
		EvalHarness harness(unicode);
		StLanguageValue value;
		EXPECT_EQ(harness.Evaluate("\"caf\xC3\xA9\"", *value), 0);
		EXPECT_EQ(value->fKind, unicode ? lkUnicodeText : lkFixedPascalText);
		EXPECT_EQ(CellText(*value), "caf\xC3\xA9");
	}
}

TEST_F(Evaluation, PointersMadeFromTokens)
{
	struct Case {
		const char* fExpression;
		int16_t fError;
		bool fField;
		const char* fName;
		int16_t fTable;
		int32_t fIndex;
	};
	const Case cases[] = {
		{ "->count", 0, false, "count", 0, -1 },
		{ "->numbers{2}", 0, false, "numbers", 0, 2 },
		{ "->bytes{1}", 0, false, "bytes", 0, 1 },
		{ "->[People]Name", 0, true, "", 1, -1 },
		{ "->count{1}", kErrorArrayKindMismatch, false, "count", 0, -1 },
		{ "->word.length", kErrorPointerMember, false, "", 0, 0 },
		{ "->1", kErrorBadPointerTarget, false, "", 0, 0 },
	};
	for (const Case& c : cases) {
		StLanguageValue value;
		EXPECT_EQ(fHarness.Evaluate(c.fExpression, *value), c.fError) << c.fExpression;
		if (c.fError != 0)
			continue;
		ASSERT_EQ(value->fKind, lkPointer) << c.fExpression;
		// The reference still belongs to the value cell, so it is only looked at and not released.
		auto* pointer = static_cast<VQzPointer*>(GetCellReference(*value));
		ASSERT_NE(pointer, nullptr) << c.fExpression;
		EXPECT_EQ(pointer->IsField(), c.fField) << c.fExpression;
		if (c.fField) {
			EXPECT_EQ(pointer->GetTable(), c.fTable) << c.fExpression;
		} else {
			EXPECT_EQ(pointer->GetName().ToUTF8(), c.fName) << c.fExpression;
			EXPECT_EQ(pointer->GetIndex1(), c.fIndex) << c.fExpression;
		}
	}
	// The element index of a variable that takes none is dropped from the pointer made.
	MemHandle tokens = fHarness.Tokens("count{1}");
	calcblock frame(fHarness.Context(), nullptr);
	calculLink cursor(frame, tokens);
	fHarness.ClearError();
	// The tokens start at the variable itself, without "->". A pointer comes back although an
	// error was raised, so a caller has to check the error code and not just for null.
	VQzPointer* pointer = MakePointerFromTokens(cursor);
	ASSERT_NE(pointer, nullptr);
	EXPECT_EQ(pointer->GetIndex1(), -1);
	EXPECT_EQ(fHarness.Context()->GetLanguageErrorCode(), kErrorArrayKindMismatch);
	pointer->Release();
}

TEST(EvaluateParts, TextLiteralsOfAMethodRunShareOneStringEach)
{
	EvalHarness harness; // tokenizes
	MemHandle tokens = harness.Tokens("\"abc\" + \"abc\" + \"de\"");
	VQzDatabase database(nullptr);
	VRefPtr<VDBLanguageRoot> root(NewInterpretedModeRoot(NewInterpretedRoot(&database, nullptr)), false);
	ASSERT_TRUE(root);
	// This database gets a real interpreted mode, since only its context has the string map
	// counted below; the harness supplies just the tokens.
	database.SetLanguageRoot(root.Get());
	{
		VRefPtr<VDBBaseContext> base(new VDBBaseContext, false);
		VRefPtr<VDBLanguageContext> context(database.CreateLanguageContext(base.Get(), nullptr), false);
		auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(context->GetInterpretedContext());
		ASSERT_NE(interpreted, nullptr);
		calcblock frame(context.Get(), nullptr);
		MethodExecState run;
		// A cursor made on a method run, not on a bare frame, draws its literals from the
		// context's map. Three literals with two different texts leave two entries, "abc" and
		// "de".
		run.InitFromFrame(frame);
		calculLink cursor(run, tokens);
		StLanguageValue value;
		EXPECT_EQ(cursor.Run(&*value), 0);
		EXPECT_EQ(CellText(*value), "abcabcde");
		EXPECT_EQ(interpreted->GetTokenStrings().GetCount(), 2u);

		calculLink formula(frame, tokens);
		EXPECT_EQ(formula.Run(&*value), 0);
		EXPECT_EQ(interpreted->GetTokenStrings().GetCount(), 2u) << "formulas outside a run convert their texts";
	}
	// The root is detached only after the inner block has released the context and the base, and
	// while the local reference still keeps the root alive.
	database.SetLanguageRoot(nullptr);
}
