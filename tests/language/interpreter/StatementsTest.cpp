// Statement lines: each kind of assignment target, calls as lines, and their errors.

#include "EvalHarness.h"

#include "language/interpreter/Evaluate.h"
#include "language/interpreter/Operators.h"
#include "language/interpreter/EvaluateSupport.h"
#include "language/interpreter/Statements.h"
#include "language/interpreter/calculLink.h"
#include "values/VQzPointer.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "platform/engine/DBQzErrors.h"
#include "runtime/errors/VErrorQz.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace ulmo;

namespace {

// Field contents as text, keyed by table and field number. The variable outlives a single test, so
// SetUp must empty it or one test would read what another wrote.
std::map<std::pair<int16_t, int16_t>, std::string> sFields;

// Takes the place of the database layer: writes land in sFields and reads come back from it as
// texts. A field nobody has written fails with kErrorUnavailable rather than reading as empty.
class VTestFields final : public IFieldAccess {
public:
	ErrorOr<void> ReadField(VDBLanguageContext*, int16_t inTable, int16_t inField, const FieldPath&, LanguageValue& outValue) override
	{
		auto found = sFields.find({ inTable, inField });
		if (found == sFields.end())
			return VFailure(MakeLanguageError(kErrorUnavailable));
		SetLanguageValueFromString(VString(found->second.c_str()), outValue);
		return {};
	}
	ErrorOr<void> WriteField(VDBLanguageContext*, int16_t inTable, int16_t inField, const FieldPath&, int32_t inElement, const LanguageValue& inValue) override
	{
		// Field 2 takes numbers only. The kind is checked before the element, so a text sent to an
		// element of field 2 reports the wrong kind, not the range.
		if (inField == 2 && !IsNumericValueKind(inValue.fKind))
			return VFailure(VE_DBQZ_FIELD_WRONG_KIND);
		// A write to the whole field arrives with a negative element; zero or more means the line
		// named an element, which these fields do not have.
		if (inElement >= 0)
			return VFailure(VE_DBQZ_FIELD_OUT_OF_RANGE);
		sFields[{ inTable, inField }] = CellText(inValue).empty() ? std::to_string(int(CellReal(inValue))) : CellText(inValue);
		return {};
	}
};
VTestFields sTestFields;

// Each test starts from the same set of variables, one for each sort of assignment target, and
// runs lines against them through the harness. Lines within one test share those variables, so a
// later line sees what earlier ones changed.
struct Statements : ::testing::Test {
	EvalHarness fHarness;

	void SetUp() override
	{
		sFields.clear();
		// The slot keeps a plain pointer to a static object, and TearDown empties it so that no
		// later test finds these fields installed.
		FieldAccessSlot().Install(&sTestFields);
		fHarness.SetLong("count", 4);
		// The third argument marks the variable as declared: it keeps its long kind and converts
		// what it is given, where "count" takes on the kind of the new value.
		fHarness.SetLong("declared", 4, true);
		fHarness.SetText("word", "hello");
		LanguageValue array;
		ASSERT_EQ(MakeLanguageArrayValue(array, lkLongArray, 0, 3), 0);
		fHarness.SetCell("numbers", array);
		LanguageValue texts;
		ASSERT_EQ(MakeLanguageArrayValue(texts, lkTextArray, 0, 2), 0);
		SetTextArrayElement(texts, 1, VString("abc"));
		fHarness.SetCell("texts", texts);
		LanguageValue blob;
		blob.fKind = lkBlob;
		blob.fMode = 0;
		// Size and handle are stored separately in the cell and must agree. Four bytes make 0 to 3
		// the valid indexes, so bytes{4} is the first one out of range.
		MemHandle handle = NewMemHandleFilled(4, 0);
		CellSet<int32_t>(&blob, kBlobSizeOffset, 4);
		SetCellHandle(blob, kBlobHandleOffset, handle);
		fHarness.SetCell("bytes", blob);
		LanguageValue pointer;
		pointer.fKind = lkPointer;
		pointer.fMode = 0;
		// The pointer refers to "count" by name, so a write through it shows up when that variable
		// is read.
		SetCellReference(pointer, VQzPointer::MakeVariable(1, VString("count")));
		fHarness.SetCell("toCount", pointer);
	}
	void TearDown() override { FieldAccessSlot().Install(nullptr); }

	// The index counts from 0 and is not checked against the blob's size. The handle is followed
	// anew on each call because an assignment may have replaced the cell's storage.
	uBYTE BlobByte(const char* inName, int32_t inIndex)
	{
		const LanguageValue* cell = fHarness.Get(inName);
		return reinterpret_cast<uBYTE*>(*GetCellHandle(*cell, kBlobHandleOffset))[inIndex];
	}
};

} // namespace

TEST_F(Statements, EachTargetReceivesTheValue)
{
	EXPECT_EQ(fHarness.Execute("fresh := 2 + 3"), 0);
	EXPECT_DOUBLE_EQ(fHarness.GetReal("fresh"), 5);

	EXPECT_EQ(fHarness.Execute("count := \"now text\""), 0) << "an undeclared variable takes the new kind";
	EXPECT_EQ(fHarness.GetText("count"), "now text");

	// 3.7 is rounded to 4, not cut to 3, and the cell stays a long.
	EXPECT_EQ(fHarness.Execute("declared := 3.7"), 0) << "a declared variable converts";
	EXPECT_EQ(fHarness.Get("declared")->fKind, lkLongInteger);
	EXPECT_DOUBLE_EQ(fHarness.GetReal("declared"), 4);

	EXPECT_EQ(fHarness.Execute("numbers{2} := 99"), 0);
	EXPECT_EQ(GetNumericArrayElementAsLong(*fHarness.Get("numbers"), 2), 99);

	// Without braces the array itself is kept: 2.6 rounds to 3, which becomes the current element.
	EXPECT_EQ(fHarness.Execute("numbers := 2.6"), 0) << "a number selects an element";
	EXPECT_EQ(GetArrayCurrentElement(*fHarness.Get("numbers")), 3);

	// Blob indexes count from 0, so byte 1 must still be 0; character positions and the array
	// elements used here count from 1.
	EXPECT_EQ(fHarness.Execute("bytes{2} := 65"), 0);
	EXPECT_EQ(BlobByte("bytes", 2), 65);
	EXPECT_EQ(BlobByte("bytes", 1), 0);

	EXPECT_EQ(fHarness.Execute("word[[1]] := \"J\""), 0);
	EXPECT_EQ(fHarness.GetText("word"), "Jello");

	EXPECT_EQ(fHarness.Execute("texts{1}[[2]] := \"x\""), 0);
	VString element;
	GetTextArrayElement(*fHarness.Get("texts"), 1, element);
	EXPECT_EQ(element.ToUTF8(), "axc");

	// "count" holds a text by now. Being undeclared, it becomes a number again when written
	// through the pointer.
	EXPECT_EQ(fHarness.Execute("toCount-> := 7"), 0);
	EXPECT_DOUBLE_EQ(fHarness.GetReal("count"), 7);

	EXPECT_EQ(fHarness.Execute("[People]Name := \"Ada\""), 0);
	EXPECT_EQ(sFields[std::make_pair(int16_t(1), int16_t(1))], "Ada");
}

TEST_F(Statements, ParameterTargets)
{
	// Two parameters need three cells: cell 0 is the result $0, and $1 and $2 follow.
	// FreeParameters must be given the same count.
	LanguageValue** parameters = NewParameters(2);
	(*parameters)[2].fKind = lkLongInteger;
	(*parameters)[2].fMode = 1; // typed
	CellSet<int32_t>(&(*parameters)[2], 2, 0);
	EXPECT_EQ(fHarness.Execute("$1 := \"one\"", 2, parameters), 0);
	EXPECT_EQ(CellText((*parameters)[1]), "one");
	EXPECT_EQ(fHarness.Execute("$2 := 2.4", 2, parameters), 0) << "a typed parameter converts";
	EXPECT_EQ((*parameters)[2].fKind, lkLongInteger);
	EXPECT_DOUBLE_EQ(CellReal((*parameters)[2]), 2);
	EXPECT_EQ((*parameters)[2].fMode, 1);
	EXPECT_EQ(fHarness.Execute("$1[[3]] := \"E\"", 2, parameters), 0);
	EXPECT_EQ(CellText((*parameters)[1]), "onE");
	// The number in the braces picks the parameter. $1 is untyped, so its text "onE" gives way to
	// a number.
	EXPECT_EQ(fHarness.Execute("${1} := 8", 2, parameters), 0);
	EXPECT_DOUBLE_EQ(CellReal((*parameters)[1]), 8);
	EXPECT_EQ(fHarness.Execute("$0 := 9", 2, parameters), 0) << "$0 is the result";
	EXPECT_DOUBLE_EQ(CellReal((*parameters)[0]), 9);
	EXPECT_EQ(fHarness.Execute("$5 := 1", 2, parameters), 0) << "a parameter beyond the count writes nothing";
	FreeParameters(parameters, 2);

	EXPECT_EQ(fHarness.Execute("$1 := 1"), 0) << "no parameters: nothing written, nothing raised";
	// The same line that was ignored above is an error once the database counts as compiled.
	fHarness.Context()->GetDatabase()->SetCompiled(true);
	EXPECT_EQ(fHarness.Execute("$1 := 1"), kErrorParametersRefused);
	fHarness.Context()->GetDatabase()->SetCompiled(false);
}

TEST_F(Statements, ErrorsOfTheTargets)
{
	LanguageValue null;
	null.fKind = lkNull;
	null.fMode = 0;
	fHarness.SetCell("nothing", null);
	struct ErrorCase {
		const char* fLine;
		int16_t fError;
	};
	// The cases share one set of variables, which works because a refused line assigns nothing.
	// "word" has five characters and "numbers" three elements, so position 9 is beyond both.
	const ErrorCase cases[] = {
		{ "count{1} := 2", kErrorArrayKindMismatch },
		{ "numbers{9} := 1", kErrorOutOfRange },
		{ "numbers{1} := \"x\"", kErrorWrongKind },
		{ "bytes{4} := 1", kErrorOutOfRange },
		{ "bytes{1} := \"x\"", kErrorWrongKind },
		{ "declared := \"x\"", kErrorWrongKind },
		{ "numbers := \"x\"", kErrorWrongKind },
		{ "count := nothing", kErrorUndefinedValue },
		{ "count[[1]] := \"x\"", kErrorTextExpected },
		{ "word[[9]] := \"x\"", kErrorOutOfRange },
		{ "word[[\"a\"]] := \"x\"", kErrorNumberExpected },
		{ "[People]Age := \"old\"", kErrorFieldRefused },
		{ "[People]Age{1} := 3", kErrorOutOfRange },
		// Right sides the language gives no meaning: nothing is assigned.
		{ "declared := 1 +", kErrorOperandKinds },
		{ "declared := * 2", kErrorOperandKinds },
		{ "declared := 2 3", kErrorInvalidExpression },
	};
	for (const ErrorCase& c : cases)
		EXPECT_EQ(fHarness.Execute(c.fLine), c.fError) << c.fLine;
	// Several cases target this variable, among them "1 +", whose valid first operand must not be
	// stored before the rest is found wrong.
	EXPECT_DOUBLE_EQ(fHarness.GetReal("declared"), 4) << "a refused value leaves the variable";
}

TEST_F(Statements, FieldsWithoutADatabaseLayerRaiseAnError)
{
	// With the slot empty, reading and writing must both report the error instead of calling
	// through a null pointer.
	FieldAccessSlot().Install(nullptr);
	StLanguageValue value;
	EXPECT_EQ(fHarness.Evaluate("[People]Name", *value), kErrorUnavailable);
	EXPECT_EQ(fHarness.Execute("[People]Name := \"x\""), kErrorUnavailable);
}

TEST_F(Statements, CallsRunOnceAsLines)
{
	EXPECT_EQ(fHarness.Execute("test_show(\"hi\")"), 0);
	ASSERT_EQ(fHarness.fCalls.size(), 1u);
	EXPECT_EQ(fHarness.fCalls[0].fTexts[0], "hi");

	// The methods below hold a reference to this local, so they may run only while the test body
	// does.
	int runs = 0;
	fHarness.fMethods["twice"] = [&](int32_t inCount, LanguageValue* ioCells) -> int16_t {
		++runs;
		// Cell 0 receives the result and the parameters start at cell 1, so twice(4) reads 4 and
		// leaves 8.
		double value = inCount > 0 ? CellReal(ioCells[1]) : 0;
		ioCells[0].fKind = lkReal;
		CellSet<double>(&ioCells[0], kValueOffset, value * 2);
		return 0;
	};
	EXPECT_EQ(fHarness.Execute("twice(4)"), 0);
	EXPECT_EQ(runs, 1);
	EXPECT_EQ(fHarness.Execute("count := twice(4) + 1"), 0);
	EXPECT_DOUBLE_EQ(fHarness.GetReal("count"), 9);
	// One more run for the assignment: the right side is evaluated a single time, giving 8 + 1 =
	// 9.
	EXPECT_EQ(runs, 2);

	fHarness.fMethods["give_pointer"] = [&](int32_t, LanguageValue* ioCells) -> int16_t {
		++runs;
		ioCells[0].fKind = lkPointer;
		SetCellReference(ioCells[0], VQzPointer::MakeVariable(1, VString("count")));
		return 0;
	};
	EXPECT_EQ(fHarness.Execute("give_pointer-> := 11"), 0) << "a method's pointer result names the target";
	EXPECT_DOUBLE_EQ(fHarness.GetReal("count"), 11);
	// Going from 2 to 3 shows that finding the target calls the method once, not once to look and
	// again to store.
	EXPECT_EQ(runs, 3);
}

TEST_F(Statements, ConvertForAssignmentMovesOrConverts)
{
	// The conversion needs a cursor, which needs a frame and tokens; the values under test are
	// built by hand and do not come from the "1".
	MemHandle tokens = fHarness.Tokens("1");
	calcblock frame(fHarness.Context(), nullptr);
	calculLink cursor(frame, tokens);
	LanguageValue value;
	SetLanguageValueFromString(VString("12"), value);
	LanguageValue destination;
	destination.fKind = lkLongInteger;
	destination.fMode = 0;
	CellSet<int32_t>(&destination, kValueOffset, 0);
	fHarness.ClearError();
	EXPECT_FALSE(ConvertForAssignment(value, destination, cursor)) << "a text does not become a number";
	// The source is emptied even when the conversion is refused, so a caller cannot use the value
	// afterwards.
	EXPECT_EQ(value.fKind, lkUndefined);
	EXPECT_EQ(fHarness.Context()->GetLanguageErrorCode(), kErrorWrongKind);

	// Removes the error left by the refused text, so the second conversion starts without one.
	fHarness.ClearError();
	LanguageValue real;
	real.fKind = lkReal;
	real.fMode = 0;
	CellSet<double>(&real, kValueOffset, 6.5);
	EXPECT_TRUE(ConvertForAssignment(real, destination, cursor));
	EXPECT_EQ(destination.fKind, lkLongInteger);
	EXPECT_EQ(real.fKind, lkUndefined);
}
