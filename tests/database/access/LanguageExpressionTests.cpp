// Language expressions and query formulas over the engine: formulas compile to field
// criteria where a clause is a field, an operator and an operand, and to expressions the
// interpreter evaluates per record elsewhere; an expression over a context without its
// process fails instead of matching nothing; expressions keep text, tokens and parameters
// through streams and refuse to write compiled code; sort lines sort through the language.

#include "ScriptedDatabaseSupport.h"

#include "database/access/CDBQzContextOwner.h"
#include "database/access/EngineQueryBuilding.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageExpression.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/ResultSetters.h"
#include "database/access/VQueryLines.h"
#include "database/access/VSortLines.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "values/LanguageConversions.h"
#include "values/VLanguageParameterList.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSortingCriteria.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzErrors.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

using namespace ulmo;
using namespace recordtest;
using namespace scripted;

namespace {

using Token = std::function<bool(VQzFormulaBuilder&)>;

// The table and field numbers are captured by value, so the step can run long after this call.
// Nothing is appended until Formula hands it a builder, which lets a test case list its tokens as
// plain data.
Token Field(sWORD inTable, sWORD inField)
{
	return [=](VQzFormulaBuilder& b) { return b.AppendTableToken(inTable, inField); };
}
Token Op(uBYTE inCode)
{
	return [=](VQzFormulaBuilder& b) { return b.AppendOperatorToken(inCode); };
}
// The long literal is laid out by hand: the literal's kind goes in byte 2 and the 32-bit value
// starts at byte 4.
Token Long(int32_t inValue)
{
	return [=](VQzFormulaBuilder& b) {
		TokenRecord token(TokenLiteral);
		token.fBytes[2] = kLiteralLong;
		token.Set<int32_t>(4, inValue);
		return b.AppendToken(token);
	};
}
Token Real(double inValue)
{
	return [=](VQzFormulaBuilder& b) { return b.AppendRealLiteral(inValue); };
}
Token Text(const char* inText)
{
	return [=](VQzFormulaBuilder& b) { return b.AppendTextLiteral(VString(inText)); };
}
Token Param(int16_t inNumber)
{
	return [=](VQzFormulaBuilder& b) { return b.AppendParameterToken(inNumber); };
}
Token Command(int16_t inNumber)
{
	return [=](VQzFormulaBuilder& b) { return b.AppendCommandToken(inNumber); };
}
const Token kOpen = [](VQzFormulaBuilder& b) { return b.AppendSimpleToken(TokenOpenParen); };
const Token kClose = [](VQzFormulaBuilder& b) { return b.AppendSimpleToken(TokenCloseParen); };

// Runs the steps in list order over one builder. The caller answers for the returned handle: the
// query helpers below dispose it after building, while a handle given to a VDBLanguageExpression
// is not disposed by the tests.
MemHandle Formula(const std::vector<Token>& inTokens)
{
	VQzFormulaBuilder builder;
	// A refused token is reported without stopping, because the fatal gtest checks cannot be used
	// in a function that returns a value. The formula then lacks that token, so later failures in
	// the same test may only follow from this one.
	for (const Token& token : inTokens)
		EXPECT_TRUE(token(builder));
	return builder.MakeFormulaHandle();
}

// Parameter cells as the language hands them: cell 0 unused, then the parameters.
struct Cells {
	// The list gets one cell more than there are longs. With { 5, -9 } it holds three cells: cell
	// 0 undefined, 5 in cell 1 and -9 in cell 2.
	explicit Cells(const std::vector<int32_t>& inLongs)
		: fList(int32_t(inLongs.size()) + 1, lkUndefined)
	{
		for (size_t i = 0; i < inLongs.size(); ++i)
			fList.SetLong(int32_t(i + 1), inLongs[i]);
	}
	// Gives out the list's own cells and no copy, so this object must stay alive as long as
	// anything reads through the pointer.
	LanguageValue** Get() const { return reinterpret_cast<LanguageValue**>(fList.fCells); }
	// The number of parameters, without cell 0: 2 for { 5, -9 }, where the list itself counts 3.
	int32_t Count() const { return fList.GetCount() - 1; }
	VLanguageParameterList fList;
};

// Evaluation finds the language through the engine context it is given, so the fixture ties fA's
// engine context to fA's language context before a test and unties them afterwards. Tests may
// break or replace that link as they go.
class LanguageExpressions : public ScriptedDatabaseTest {
protected:
	void SetUp() override
	{
		ScriptedDatabaseTest::SetUp();
		// Must follow the base SetUp, which provides the contexts in fA.
		CDBQzContextOwner::Install(fA.fOwner.Get(), fA.fLanguage.Get());
	}
	void TearDown() override
	{
		// The link goes before the base class tears the process down, so the engine context does
		// not keep information about a language context that is going away.
		if (fA.fOwner)
			fA.fOwner->SetContextOwner(nullptr);
		ScriptedDatabaseTest::TearDown();
	}

	CDBQzTable* Invoices() const { return GetTableProxy(kInvoices)->GetEngineTable(); }
	CDBQzBaseContext* Engine() const { return fA.fBase->GetEngineContext(); }

	// Returns the built query's description, or "null" when no query could be built. That keeps a
	// formula refused at build time apart from one that became an expression.
	std::string Build(const std::vector<Token>& inTokens, const Cells* inCells = nullptr)
	{
		MemHandle formula = Formula(inTokens);
		VRefPtr<CDBQzQuery> query(BuildEngineQueryFromFormula(fA.fLanguage.Get(), formula, inCells ? inCells->Count() : 0, inCells ? inCells->Get() : nullptr, Invoices()), false);
		// The handle is disposed before the query is described, so the query may not rely on the
		// caller's formula after the build. Find goes further and executes the query after the
		// same disposal.
		DisposeMemHandle(formula);
		return query ? query->Describe() : "null";
	}

	// Invoices numbered 1..inCount, total = number * 10.
	void MakeInvoices(int inCount)
	{
		// Records are numbered from 0 in the order they are saved, so invoice n is record n - 1 in
		// a fresh table. A failed save ends this helper only, not the calling test.
		for (int n = 1; n <= inCount; ++n)
			ASSERT_TRUE(SaveNewInvoice(fA, n, n * 10.0));
	}

	// The invoice numbers a formula query finds, in selection order; {-1} when it fails.
	std::vector<sLONG8> Find(const std::vector<Token>& inTokens, VError* outError = nullptr, const Cells* inCells = nullptr)
	{
		MemHandle formula = Formula(inTokens);
		VRefPtr<CDBQzQuery> query(BuildEngineQueryFromFormula(fA.fLanguage.Get(), formula, inCells ? inCells->Count() : 0, inCells ? inCells->Get() : nullptr, Invoices()), false);
		DisposeMemHandle(formula);
		// There are two failure forms: { -1 } when the formula does not build, and { -2,
		// component, native code } when execution yields no selection. An empty list is a success
		// that found nothing.
		if (!query)
			return { -1 }; // not built
		VError err = VE_OK;
		VRefPtr<CDBQzSelection> selection;
		// Formula parts are run by the interpreter, so the query executes with fA as the running
		// process.
		AsProcess(fA, [&] { selection.Adopt(query->Execute(Engine(), &err)); });
		if (outError)
			*outError = err;
		std::vector<sLONG8> numbers;
		// The error is split in two so that a test can compare the component and the number
		// separately, or only the component.
		if (!selection)
			return { -2, sLONG8(ERRCODE_FROM_VERROR(err)), sLONG8(NATIVE_ERRCODE_FROM_VERROR(err)) };
		EXPECT_EQ(selection->GetLongValues(Engine(), kInvoiceNumber, numbers), VE_OK);
		return numbers;
	}

	// Takes a record number counted from 0, not an invoice number. The reference is released to
	// the caller, who must adopt it without retaining again, as the tests do by passing false to
	// VRefPtr; a failed load gives null.
	CDBQzRecord* LoadInvoice(sLONG inRecord)
	{
		return Invoices()->LoadRecord(Engine(), inRecord, false).ValueOr(nullptr).Forget();
	}
};

TEST_F(LanguageExpressions, FormulasBecomeFieldCriteriaOrExpressions)
{
	struct Case {
		const char* name;
		std::vector<Token> tokens;
		// The description reads as table.field, operator code, then value kind and text. "2.1 13
		// 4:2" is field 1 of table 2, equal, the long 2; kind 6 is a real and kind 10 a text. A
		// join has a second table.field in place of the value.
		const char* expected;
		// Most cases leave joins off; the few that need them say 2 at the end of their line.
		uBYTE joins = 1; // 1 no, 2 yes
	};
	const sWORD I = kInvoices, C = kCustomers;
	// The same tokens can change outcome with the join mode: number = total is "expression 0"
	// without joins and "2.1 13 2.4" with them. Constant operands are folded while building, so 1
	// + 2 becomes the single value 4:3. An operand that cannot be reduced, such as a command or an
	// absent parameter, leaves the clause to the language, whereas unbalanced parentheses or a
	// dangling conjunction build nothing.
	const Case cases[] = {
		{ "or of two clauses", { Field(I, 1), Op(OpEqual), Long(2), Op(OpOr), kOpen, Field(I, 1), Op(OpEqual), Long(5), kClose }, "( 2.1 13 4:2 ) or ( 2.1 13 4:5 )" },
		// Read left to right, ((number = 2) | number) = 5: the language's whole.
		{ "a clause after a conjunction that is more than one operand", { Field(I, 1), Op(OpEqual), Long(2), Op(OpOr), Field(I, 1), Op(OpEqual), Long(5) }, "expression 0" },
		{ "a lone operand after a conjunction", { Field(I, 1), Op(OpEqual), Long(2), Op(OpAnd), Field(I, 1) }, "( 2.1 13 4:2 ) and expression 0" },
		{ "one clause in parentheses", { kOpen, Field(I, 1), Op(OpEqual), Long(2), kClose }, "( 2.1 13 4:2 )" },
		{ "nested groups", { Field(I, 1), Op(OpEqual), Long(2), Op(OpAnd), kOpen, Field(I, 2), Op(OpEqual), Text("a"), Op(OpOr), kOpen, Field(I, 4), Op(OpGreater), Real(3), kClose, kClose },
			"( 2.1 13 4:2 ) and ( ( 2.2 13 10:a ) or ( 2.4 15 6:3 ) )" },
		// The group, ((customer = "a") | total) > 3, is refused whatever the record: the whole
		// formula goes to the language, which raises the error at the first record as the walk.
		{ "a group read left to right inside", { Field(I, 1), Op(OpEqual), Long(2), Op(OpAnd), kOpen, Field(I, 2), Op(OpEqual), Text("a"), Op(OpOr), Field(I, 4), Op(OpGreater), Real(3), kClose },
			"expression 0" },
		// "^|" is the exclusive or of longs, "==" and "##" two operators: the language's.
		{ "exclusive or", { Field(I, 1), Op(OpLess), Long(4), Op(OpCaretBar), kOpen, Field(I, 1), Op(OpEqual), Long(2), kClose }, "expression 0" },
		{ "doubled equal", { Field(I, 2), Op(OpEqual), Op(OpEqual), Text("Ab") }, "expression 0" },
		{ "doubled equal after a criterion", { Field(I, 1), Op(OpEqual), Long(2), Op(OpAnd), kOpen, Field(I, 2), Op(OpEqual), Op(OpEqual), Text("Ab"), kClose }, "expression 0" },
		{ "not equal", { Field(I, 1), Op(OpNotEqual), Long(2) }, "2.1 14 4:2" },
		{ "doubled not equal", { Field(I, 1), Op(OpNotEqual), Op(OpNotEqual), Long(2) }, "expression 0" },
		{ ">=", { Field(I, 1), Op(OpGreaterOrEqual), Long(2) }, "2.1 16 4:2" },
		{ "<=", { Field(I, 1), Op(OpLessOrEqual), Long(2) }, "2.1 18 4:2" },
		{ "keyword on alpha", { Field(I, 2), Op(OpModulo), Text("red") }, "2.2 19 10:red" },
		{ "keyword on a long is an expression", { Field(I, 1), Op(OpModulo), Long(2) }, "expression 0" },
		{ "field plus one is an expression", { Field(I, 1), Op(OpEqual), Field(I, 4), Op(OpPlus), Long(1) }, "expression 0" },
		{ "constants evaluated once", { Field(I, 4), Op(OpEqual), Long(1), Op(OpPlus), Long(2) }, "2.4 13 4:3" },
		{ "a parameter's value", { Field(I, 1), Op(OpEqual), Param(1) }, "2.1 13 4:7" },
		{ "a parameter out of range", { Field(I, 1), Op(OpEqual), Param(3) }, "expression 0" },
		{ "a field of the query's table without joins", { Field(I, 1), Op(OpEqual), Field(I, 4) }, "expression 0" },
		{ "a join of the query's fields", { Field(I, 1), Op(OpEqual), Field(I, 4) }, "2.1 13 2.4", 2 },
		{ "a join to another table", { Field(I, 2), Op(OpEqual), Field(C, 1) }, "2.2 13 1.1", 2 },
		{ "another table's field is an expression", { Field(C, 1), Op(OpEqual), Text("x") }, "expression 0" },
		{ "naming another table with joins", { Field(C, 1), Op(OpEqual), Text("x") }, "expression 1", 2 },
		{ "a missing field", { Field(I, 5), Op(OpEqual), Long(1) }, "expression 0" },
		{ "a command in the operand", { Field(I, 1), Op(OpEqual), Command(1007) }, "expression 0" },
		{ "nothing after the conjunction", { Field(I, 1), Op(OpEqual), Long(2), Op(OpOr) }, "null" },
		{ "nothing before it", { Op(OpAnd), Field(I, 1), Op(OpEqual), Long(2) }, "null" },
		{ "a closing parenthesis too many", { Field(I, 1), Op(OpEqual), Long(2), kClose }, "null" },
		{ "an unclosed parenthesis", { kOpen, Field(I, 1), Op(OpEqual), Long(2) }, "null" },
		{ "an empty formula", {}, "null" },
	};
	// One parameter only: $1 is 7, which turns up as 4:7 in its case, and $3 lies beyond the list.
	Cells cells({ 7 });
	for (const Case& c : cases) {
		// The mode is state of the base context and outlasts a build, so it is set before each
		// case; otherwise a join case would change the result of the next one.
		fA.fBase->SetJoinsForQueryByFormulaMode(c.joins);
		EXPECT_EQ(Build(c.tokens, &cells), c.expected) << c.name;
	}
}

TEST_F(LanguageExpressions, QueriesMixingCriteriaAndExpressionsFindWhatTheLanguageSays)
{
	// Numbers 1 to 6 with totals 10 to 60, stored as records 0 to 5.
	MakeInvoices(6);
	const sWORD I = kInvoices;
	// Total = number * 10. The language reads operators left to right: parentheses group.
	// Total = (number + 18) holds for 2 only; "% 2" on a long is modulo.
	EXPECT_EQ(Find({ Field(I, 4), Op(OpEqual), kOpen, Field(I, 1), Op(OpPlus), Real(18), kClose }), (std::vector<sLONG8>{ 2 }));
	// The first clause keeps 3 to 6 and the parenthesised one keeps the even numbers, which leaves
	// 4 and 6.
	EXPECT_EQ(Find({ Field(I, 1), Op(OpGreater), Real(2), Op(OpAnd), kOpen, Field(I, 1), Op(OpModulo), Real(2), Op(OpEqual), Real(0), kClose }), (std::vector<sLONG8>{ 4, 6 }));
	// Total > number * 10 - 1 holds for the six invoices, so the "or" lets them all through. The
	// last clause then applies to that whole result and removes 5; if "and" bound tighter than
	// "or", the answer would happen to be the same.
	EXPECT_EQ(Find({ Field(I, 1), Op(OpLess), Real(2), Op(OpOr), kOpen, Field(I, 4), Op(OpGreater), kOpen, Field(I, 1), Op(OpMultiply), Real(10), Op(OpMinus), Real(1), kClose, kClose, Op(OpAnd), kOpen, Field(I, 1), Op(OpNotEqual), Real(5), kClose }),
		(std::vector<sLONG8>{ 1, 2, 3, 4, 6 }));
	Cells cells({ 3 });
	// With $1 = 3 the test is total < number * 3 + 1, which already fails for the first invoice
	// (10 < 4). The empty list shows that the query ran and matched nothing, as a failure would
	// start with -1 or -2.
	EXPECT_EQ(Find({ Field(I, 4), Op(OpLess), kOpen, Field(I, 1), Op(OpMultiply), Param(1), Op(OpPlus), Real(1), kClose }, nullptr, &cells), (std::vector<sLONG8>{}));
	// The parameter comes first in the operand here: 10 > 3 * 1 up to 60 > 3 * 6, true for the six
	// invoices.
	EXPECT_EQ(Find({ Field(I, 4), Op(OpGreater), kOpen, Param(1), Op(OpMultiply), Field(I, 1), kClose }, nullptr, &cells), (std::vector<sLONG8>{ 1, 2, 3, 4, 5, 6 }));
	// ((number > 4) | (number < 2)) = false: 2 to 4, where the split at "|" would find 2 to 6.
	EXPECT_EQ(Find({ kOpen, Field(I, 1), Op(OpGreater), Real(4), kClose, Op(OpOr), kOpen, Field(I, 1), Op(OpLess), Real(2), kClose, Op(OpEqual), kOpen, Long(1), Op(OpEqual), Long(2), kClose }), (std::vector<sLONG8>{ 2, 3, 4 }));
	// Without the parentheses, ((number > 2) & number) % 2 = 0: a boolean and a number, which
	// the language refuses.
	StErrorContextInstaller quiet(false);
	EXPECT_EQ(Find({ Field(I, 1), Op(OpGreater), Real(2), Op(OpAnd), Field(I, 1), Op(OpModulo), Real(2), Op(OpEqual), Real(0) }), (std::vector<sLONG8>{ -2, kCOMPONENT_QZRT, kErrorOperandKinds }));
	// "^|" between two booleans is no "except" to the language: it refuses it (the error
	// itself is compared with the walk's in TableFormulaQueries).
	std::vector<sLONG8> refused = Find({ kOpen, Field(I, 1), Op(OpLess), Long(4), kClose, Op(OpCaretBar), kOpen, Field(I, 1), Op(OpEqual), Long(2), kClose });
	// Guards the indexing below, since a query that wrongly succeeded could return a list of
	// another length.
	ASSERT_EQ(refused.size(), 3u);
	EXPECT_EQ(refused[0], -2);
	EXPECT_EQ(refused[1], kCOMPONENT_QZRT);
}

TEST_F(LanguageExpressions, WithoutItsProcessAnExpressionFailsInsteadOfMatchingNothing)
{
	MakeInvoices(2);
	VRefPtr<CDBQzRecord> record(LoadInvoice(0), false);
	ASSERT_TRUE(record);
	// The text "true" plays no part in the result: the tokens are what is evaluated, here number >
	// 0.
	auto* expression = new VDBLanguageExpression(VString("true"), Formula({ Field(kInvoices, 1), Op(OpGreater), Long(0) }));
	VError err = VE_OK;
	// Shows that the expression works while the link is intact, so that the failures below can be
	// put down to the broken link alone.
	AsProcess(fA, [&] { EXPECT_TRUE(expression->EvaluateAsBoolean(Engine(), nullptr, record.Get(), &err)); });
	EXPECT_EQ(err, VE_OK);

	// A second process with a language context of its own, used to tie fA's engine context to the
	// wrong process.
	Process other = NewProcess("Process B");
	// One way of breaking the link between the engine context and its language context.
	struct Chain {
		const char* name;
		std::function<void()> breakIt;
	};
	const Chain chains[] = {
		{ "no owner information", [&] { fA.fOwner->SetContextOwner(nullptr); } },
		{ "another process's language context", [&] { CDBQzContextOwner::Install(fA.fOwner.Get(), other.fLanguage.Get()); } },
		{ "a detached owner", [&] { CDBQzContextOwner::Of(fA.fOwner.Get())->Detach(); } },
	};
	for (const Chain& chain : chains) {
		// Each break outlasts its round, so the link is made good first; otherwise the second and
		// third cases would start from one already broken.
		CDBQzContextOwner::Install(fA.fOwner.Get(), fA.fLanguage.Get());
		chain.breakIt();
		err = VE_OK;
		// False is also what a record that does not match gives, so the error is what tells the
		// two apart. It is reset to VE_OK before each call so that a value left by the previous
		// one cannot pass the check.
		EXPECT_FALSE(expression->EvaluateAsBoolean(Engine(), nullptr, record.Get(), &err)) << chain.name;
		EXPECT_EQ(err, VE_VALUE_CANNOT_BE_SERIALIZED) << chain.name;
		err = VE_OK;
		EXPECT_EQ(expression->Evaluate(Engine(), nullptr, record.Get(), &err, nullptr), nullptr) << chain.name;
		EXPECT_EQ(err, VE_VALUE_CANNOT_BE_SERIALIZED) << chain.name;
		// The query that holds it fails rather than answering an empty selection.
		VRefPtr<CDBQzQuery> query(new CDBQzQuery(Invoices()), false);
		// The same expression joins a new query in each round and is still used in the next, so
		// adding it may not use up the test's own reference. That one is released after the loop.
		ASSERT_EQ(query->AddExpression(expression, 0), VE_OK);
		err = VE_OK;
		VRefPtr<CDBQzSelection> found(query->Execute(Engine(), &err), false);
		EXPECT_FALSE(found) << chain.name;
		EXPECT_EQ(err, VE_VALUE_CANNOT_BE_SERIALIZED) << chain.name;
	}
	expression->Release();
}

TEST_F(LanguageExpressions, OnlyABooleanTrueIsTrueAndErrorsComeBackAsLanguageErrors)
{
	MakeInvoices(1);
	VRefPtr<CDBQzRecord> record(LoadInvoice(0), false);
	ASSERT_TRUE(record);
	struct Case {
		const char* name;
		std::vector<Token> tokens;
		bool boolean;
		const char* value; // "kind:text"; "null" for none
	};
	// The single invoice has number 1 and total 10. The integer 1 evaluates without error yet
	// counts as false, since only a boolean can be true. The grouped case compares 10 with 1 + 9,
	// and the last one gives 10 * 2 as a real, hence "6:20".
	const Case cases[] = {
		{ "a true comparison", { Field(kInvoices, 1), Op(OpEqual), Long(1) }, true, "1:true" },
		{ "a false one", { Field(kInvoices, 1), Op(OpEqual), Long(2) }, false, "1:false" },
		{ "the integer 1", { Long(1) }, false, "4:1" },
		{ "left to right", { Field(kInvoices, 4), Op(OpEqual), kOpen, Field(kInvoices, 1), Op(OpPlus), Real(9), kClose }, true, "1:true" },
		{ "a real", { Field(kInvoices, 4), Op(OpMultiply), Long(2) }, false, "6:20" },
	};
	// Noted before the loop, so that a record left pushed by one case shows up in that case's own
	// check.
	CDBQzRecord* before = fA.Table(kInvoices)->GetCurrentEngineRecord();
	for (const Case& c : cases) {
		auto* expression = new VDBLanguageExpression(VString(c.name), Formula(c.tokens));
		AsProcess(fA, [&] {
			VError err = VE_OK;
			EXPECT_EQ(expression->EvaluateAsBoolean(Engine(), nullptr, record.Get(), &err), c.boolean) << c.name;
			EXPECT_EQ(err, VE_OK) << c.name;
			std::unique_ptr<VValue> value(expression->Evaluate(Engine(), nullptr, record.Get(), &err, nullptr));
			ASSERT_TRUE(value) << c.name;
			VString text;
			static_cast<VValueSingle&>(*value).GetString(text);
			// The kind is compared along with the text, as "1" alone would not tell an integer
			// from a real or a text.
			EXPECT_EQ(std::to_string(value->GetValueKind()) + ":" + text.ToUTF8(), c.value) << c.name;
		});
		// The record pushed for the evaluation is given back.
		EXPECT_EQ(fA.Table(kInvoices)->GetCurrentEngineRecord(), before) << c.name;
		expression->Release();
	}

	// A parameter the frame was not given fails in the language: the error is on the task
	// and comes back as ('QzRT', n).
	auto* failing = new VDBLanguageExpression(VString("unknown command"), Formula({ Command(32000) }));
	StErrorContextInstaller errors(false);
	VError err = VE_OK;
	// The false result and the error go together: a caller that ignored the error would take the
	// failure for a record that does not match.
	AsProcess(fA, [&] { EXPECT_FALSE(failing->EvaluateAsBoolean(Engine(), nullptr, record.Get(), &err)); });
	EXPECT_EQ(ERRCODE_FROM_VERROR(err), kCOMPONENT_QZRT);
	// The component check alone would also accept a language error numbered 0, so this makes sure
	// a real number came with it.
	EXPECT_NE(err, MakeLanguageError(0));
	ASSERT_GT(errors.GetContext()->GetErrorCount(), 0u);
	// The caller's error and the one recorded in the task's error context must be the same value,
	// not merely of the same component.
	EXPECT_EQ(errors.GetContext()->GetLastError(), err);
	failing->Release();
}

TEST_F(LanguageExpressions, CurrentsGivenByTheEngineBecomeTheTablesCurrents)
{
	MakeInvoices(1);
	VError err = VE_OK;
	VRefPtr<CDBQzRecord> customer = GetTableProxy(kCustomers)->GetEngineTable()->NewRecord(Engine()).ValueOr(nullptr);
	ASSERT_TRUE(customer);
	// The value is written straight into the field's value object, so the null flag is cleared and
	// the field marked as touched by hand before the save.
	customer->GetFieldValue(kCustomerName).GetValue()->FromString(VString("Ada"));
	customer->GetFieldValue(kCustomerName).GetValue()->SetNull(false);
	customer->TouchField(kCustomerName);
	ASSERT_EQ(customer->Save(), VE_OK);
	VRefPtr<CDBQzRecord> invoice(LoadInvoice(0), false);
	// The customer's name read while an invoice is the evaluated record.
	auto* expression = new VDBLanguageExpression(VString("name"), Formula({ Field(kCustomers, kCustomerName) }));
	// One entry, giving the customer as current record of its table. The invoice under evaluation
	// is passed separately and does not appear here.
	const DBQzCurrents currents = { { kCustomers, nullptr, customer.Get() } };
	AsProcess(fA, [&] {
		std::unique_ptr<VValue> withCurrents(expression->Evaluate(Engine(), nullptr, invoice.Get(), &err, &currents));
		ASSERT_TRUE(withCurrents);
		VString name;
		static_cast<VValueSingle&>(*withCurrents).GetString(name);
		EXPECT_EQ(name.ToUTF8(), "Ada");
	});
	// The customer stays current after the evaluation, unlike the evaluated record, which is
	// pushed and then given back.
	EXPECT_EQ(fA.Table(kCustomers)->GetCurrentEngineRecord(), customer.Get());
	// The depth must be back at 0, or the base context would still count itself as inside an
	// engine callback.
	EXPECT_EQ(fA.fBase->GetEngineCallbackDepth(), 0);

	// Preparing a table leaves it on its null record; a context without its process is left alone.
	expression->PrepareTable(Engine(), nullptr, kCustomers, nullptr, nullptr);
	EXPECT_EQ(fA.Table(kCustomers)->GetCurrentEngineRecord(), nullptr);
	// The table prepared is the invoices', yet the customers' current record is the one set: the
	// currents apply whatever table is being prepared.
	expression->PrepareTable(Engine(), nullptr, kInvoices, nullptr, &currents);
	EXPECT_EQ(fA.Table(kCustomers)->GetCurrentEngineRecord(), customer.Get());
	fA.fOwner->SetContextOwner(nullptr);
	// Gives the invoices a real current record. Preparing the table would replace it with the null
	// record, so finding it unchanged shows that the call did nothing.
	AsProcess(fA, [&] { EXPECT_TRUE(fA.Table(kInvoices)->GoToRecord(0, 0)); });
	CDBQzRecord* invoiceBefore = fA.Table(kInvoices)->GetCurrentEngineRecord();
	ASSERT_NE(invoiceBefore, nullptr);
	expression->PrepareTable(Engine(), nullptr, kInvoices, nullptr, nullptr);
	EXPECT_EQ(fA.Table(kInvoices)->GetCurrentEngineRecord(), invoiceBefore);
	expression->Release();
}

// The current invoice's subrecords made in memory stay with it while the engine evaluates a
// formula on another invoice, and its save writes them.
TEST_F(LanguageExpressions, TheCurrentRecordKeepsItsSubrecordsThroughAnEvaluation)
{
	MakeInvoices(2);
	VDBTableContext_dbqz_Table* invoices = fA.Table(kInvoices);
	// The lines live in a subtable of the invoices, reached through the invoice field that holds
	// them.
	VDBTableContext* lines = fA.fBase->GetTableContext(invoices->GetTableProxy()->GetSubtableProxyOfField(kInvoiceLines), true);
	// Record 1, the second invoice, is evaluated while record 0 is the current one, so the
	// evaluation has to push a different record.
	VRefPtr<CDBQzRecord> other(LoadInvoice(1), false);
	auto* expression = new VDBLanguageExpression(VString("number"), Formula({ Field(kInvoices, kInvoiceNumber) }));
	VString number;
	bool saved = false;
	AsProcess(fA, [&] {
		ASSERT_TRUE(invoices->GoToRecord(0, 0));
		// This line is made before the evaluation and belongs to the current invoice, which is not
		// saved until afterwards. It is what a careless push and pop of the record would lose.
		ASSERT_TRUE(lines->CreateAndSaveRecord());
		VError err = VE_OK;
		std::unique_ptr<VValue> value(expression->Evaluate(Engine(), nullptr, other.Get(), &err, nullptr));
		ASSERT_TRUE(value);
		static_cast<VValueSingle&>(*value).GetString(number);
		// Counted after the evaluation and before the save, which separates a line lost by the
		// evaluation from one that the save failed to write.
		EXPECT_EQ(lines->CountRecordsInTable(), 1);
		saved = invoices->SaveCurrentRecord(0);
	});
	expression->Release();
	EXPECT_EQ(number.ToUTF8(), "2");
	EXPECT_TRUE(saved);
	// Reads the stored rows and not the table context, so it proves that the save wrote the line
	// and tied it to record 0.
	EXPECT_EQ(SQL("SELECT count(*) FROM t3 WHERE f1 = 0;"), "1\n");
}

// The one command of the next fixture: the invoices' place in their selection (1-based, 0
// before it), as "Selected record number" answers it.
constexpr int32_t kPositionCommand = 1;
const char kPositionSyntax[] = "invoice_position : 13";

// Positions count from 0, with -1 for none, so adding 1 gives the command's answer: position 3
// gives 4 and no position gives 0. An answer of -1 means that the base context had no invoices'
// table context to ask.
void InvoicePosition(CommandCallBlock& ioBlock)
{
	VDBTableContext* invoices = ioBlock.frame->GetLanguageContext()->GetBaseContext()->GetTableContextByNumber(kInvoices, false);
	SetResultLong(ioBlock, invoices ? invoices->GetPositionInSelection() + 1 : -1);
}

const LanguageCommandProc kPositionHandlers[] = { &InvoicePosition };

class LanguageExpressionsReadingThePosition : public LanguageExpressions {
protected:
	void SetUp() override
	{
		LanguageExpressions::SetUp();
		// Makes the command known to the test's catalog; the handler that runs for it is
		// registered separately by fCommands.
		fCatalog.SetCommand(kPositionCommand, VString(kPositionSyntax));
	}

	// What the command answers while the engine evaluates the invoice of that record number.
	std::string PositionWhileEvaluating(sLONG inRecord)
	{
		VRefPtr<CDBQzRecord> record(LoadInvoice(inRecord), false);
		auto* expression = new VDBLanguageExpression(VString("position"), Formula({ Command(kPositionCommand) }));
		// "none" remains if the evaluation gives no value, which cannot be mistaken for the
		// answers "0" or "-1".
		VString text("none");
		AsProcess(fA, [&] {
			VError err = VE_OK;
			std::unique_ptr<VValue> value(expression->Evaluate(Engine(), nullptr, record.Get(), &err, nullptr));
			EXPECT_EQ(err, VE_OK);
			if (value)
				static_cast<VValueSingle&>(*value).GetString(text);
		});
		expression->Release();
		return text.ToUTF8();
	}

	// As a member it is constructed before SetUp and destroyed after TearDown, so the handler is
	// registered for the whole test.
	StTestCommands fCommands{ kPositionHandlers, int32_t(std::size(kPositionHandlers)), kPositionCommand, kPositionSyntax };
};

// The record the engine evaluates stands at its own place in the table's selection, not at the
// place of the record the evaluation pushed; that one and its place come back afterwards.
TEST_F(LanguageExpressionsReadingThePosition, TheEvaluatedRecordStandsAtItsPlaceInTheSelection)
{
	MakeInvoices(5);
	VDBTableContext_dbqz_Table* invoices = fA.Table(kInvoices);
	AsProcess(fA, [&] {
		invoices->SelectAllRecords(0);
		ASSERT_TRUE(invoices->GoToSelectedRecord(0, 0));
	});
	// Record 3 is fourth in the full selection although the table stands on the first record. An
	// answer of "1" would mean that the place of the pushed record was used.
	EXPECT_EQ(PositionWhileEvaluating(3), "4");
	EXPECT_EQ(PositionWhileEvaluating(0), "1");
	// Both the position and the record number are checked, since either could come back without
	// the other.
	EXPECT_EQ(invoices->GetPositionInSelection(), 0);
	EXPECT_EQ(invoices->GetCurrentRecordNumber(), 0);

	// A selection of its own order, and a record it does not hold: before its first record.
	AsProcess(fA, [&] { ASSERT_TRUE(invoices->GoToSelectedRecord(4, 0)); });
	VRefPtr<CDBQzSelection> reversed(Invoices()->NewSelection(), false);
	// The order is that of adding: record 4, then 2, then 0. Record 2 is therefore second and
	// answers "2", while record 3 is absent and answers "0".
	for (sLONG number : { 4, 2, 0 })
		ASSERT_TRUE(reversed->AddRecord(number, true));
	invoices->SetCurrentSelection(reversed.Get());
	EXPECT_EQ(PositionWhileEvaluating(2), "2");
	EXPECT_EQ(PositionWhileEvaluating(3), "0");
	// Record 4 was current before the selection was replaced and is also first in the new one, so
	// position 0 and record 4 agree.
	EXPECT_EQ(invoices->GetPositionInSelection(), 0);
	EXPECT_EQ(invoices->GetCurrentRecordNumber(), 4);
}

TEST_F(LanguageExpressions, QueryLinesHoldingAFormulaCompileIt)
{
	VQueryLines lines;
	// The mixed formula has two plain field clauses, so going through query lines must give two
	// criteria and no expression.
	lines.SetFormula(Formula({ Field(kInvoices, 1), Op(OpEqual), Long(2), Op(OpOr), kOpen, Field(kInvoices, 2), Op(OpEqual), Text("x"), kClose }));
	VRefPtr<CDBQzQuery> query(BuildEngineQueryFromQueryLines(fA.fLanguage.Get(), lines, Invoices()), false);
	ASSERT_TRUE(query);
	EXPECT_EQ(query->Describe(), "( 2.1 13 4:2 ) or ( 2.2 13 10:x )");
}

TEST_F(LanguageExpressions, BorrowedParameterCellsOutliveTheExpression)
{
	Cells cells({ 41, 42 });
	auto* expression = new VDBLanguageExpression(VString("p"), Formula({ Param(2) }), cells.Count(), cells.Get());
	// Two parameters and the unused cell 0.
	EXPECT_EQ(expression->GetParameters().GetCount(), 3);
	MakeInvoices(1);
	VRefPtr<CDBQzRecord> record(LoadInvoice(0), false);
	AsProcess(fA, [&] {
		VError err = VE_OK;
		std::unique_ptr<VValue> value(expression->Evaluate(Engine(), nullptr, record.Get(), &err, nullptr));
		ASSERT_TRUE(value);
		EXPECT_EQ(static_cast<VValueSingle&>(*value).GetLong(), 42);
	});
	// Retain answers 2, so a new expression starts with a single reference, and the two releases
	// after it bring the count to 0.
	EXPECT_EQ(expression->Retain(), 2);
	EXPECT_EQ(expression->Release(), 1);
	EXPECT_EQ(expression->Release(), 0); // deleted: the cells stay the caller's
	EXPECT_EQ(cells.fList.GetLong(1), 41);
	EXPECT_EQ(cells.fList.GetLong(2), 42);
}

TEST_F(LanguageExpressions, AnExpressionReadBackKeepsTextTokensAndParameters)
{
	Cells cells({ 5, -9 });
	MemHandle formula = Formula({ Field(kInvoices, 1), Op(OpGreater), Param(1), Op(OpPlus), Param(2) });
	// The bytes are copied before the handle goes to the expression, so the comparison after
	// reading does not depend on what the expression does with it.
	const std::vector<char> tokens(*formula, *formula + GetMemHandleSize(formula));
	auto* expression = new VDBLanguageExpression(VString("[Invoices]Number>$1+$2"), formula, cells.Count(), cells.Get());
	// Writer and reader use the same swap setting in each round. The tokens must come back byte
	// for byte the same in both, as later compared with the unswapped originals.
	for (bool swapped : { false, true }) {
		VPtrStream out;
		out.SetNeedSwap(swapped);
		ASSERT_EQ(out.OpenWriting(), VE_OK);
		ASSERT_EQ(expression->WriteToStream(out), VE_OK);
		ASSERT_EQ(out.CloseWriting(), VE_OK);
		VConstPtrStream in(out.GetDataPtr(), out.GetDataSize());
		in.SetNeedSwap(swapped);
		ASSERT_EQ(in.OpenReading(), VE_OK);
		auto* read = static_cast<VDBLanguageExpression*>(ReadLanguageExpression(in));
		ASSERT_TRUE(read);
		// Nothing may be left over: an expression can be followed by other data in a stream, so
		// the reader has to stop exactly where the writer did.
		EXPECT_EQ(in.GetAvailableBytes(), 0);
		EXPECT_EQ(read->GetText().ToUTF8(), "[Invoices]Number>$1+$2");
		ASSERT_EQ(size_t(GetMemHandleSize(read->GetFormula())), tokens.size());
		EXPECT_EQ(std::memcmp(*read->GetFormula(), tokens.data(), tokens.size()), 0);
		ASSERT_EQ(read->GetParameters().GetCount(), 3);
		EXPECT_EQ(read->GetParameters().GetLong(1), 5);
		EXPECT_EQ(read->GetParameters().GetLong(2), -9);
		(void)in.CloseReading();

		// Every cut of the bytes is refused, never read past.
		for (VSize length = 0; length < out.GetDataSize(); ++length) {
			StErrorContextInstaller quiet(false);
			VConstPtrStream cut(out.GetDataPtr(), length);
			cut.SetNeedSwap(swapped);
			ASSERT_EQ(cut.OpenReading(), VE_OK);
			DBQzLanguageExpression* partial = ReadLanguageExpression(cut);
			EXPECT_EQ(partial, nullptr) << "cut at " << length;
			if (partial)
				partial->Release();
		}
		read->Release();
	}
	expression->Release();
	// Writing, reading and releasing the expressions have left the caller's cells as they were.
	EXPECT_EQ(cells.fList.GetLong(1), 5);
}

TEST_F(LanguageExpressions, CountsFromTheStreamAreCheckedBeforeAnythingIsReserved)
{
	// A parameter count and a token size far beyond the bytes that follow.
	MemHandle formula = Formula({ Long(1) });
	// Taken before the expression receives the handle; it is needed below to find where the token
	// size is stored.
	const sLONG tokenSize = sLONG(GetMemHandleSize(formula));
	auto* expression = new VDBLanguageExpression(VString("x"), formula);
	VPtrStream out;
	ASSERT_EQ(out.OpenWriting(), VE_OK);
	ASSERT_EQ(expression->WriteToStream(out), VE_OK);
	ASSERT_EQ(out.CloseWriting(), VE_OK);
	expression->Release();
	std::vector<uint8_t> bytes(static_cast<const uint8_t*>(out.GetDataPtr()), static_cast<const uint8_t*>(out.GetDataPtr()) + out.GetDataSize());
	// Layout: the text value, the 32-bit token size and tokens, then count and length of cells.
	const size_t paramsAt = bytes.size() - 8;
	size_t tokensAt = paramsAt - size_t(tokenSize) - 4;
	struct Patch {
		const char* name;
		size_t at;
		sLONG value;
		sLONG length = 0; // the cell block's length after a patched count
	};
	// The values cover a count or size that is negative, one far beyond the data, and one that
	// contradicts the block's length, such as 40 cells in 8 bytes. The patches at tokensAt leave
	// the length at its default, which is not used for them.
	const Patch patches[] = {
		{ "a huge parameter count", paramsAt, 0x7FFFFFFF, 0x7FFFFFFF },
		{ "a negative parameter count", paramsAt, -2, 16 },
		{ "a cell block longer than the stream", paramsAt, 1, 0x10000000 },
		{ "more cells than the block can hold", paramsAt, 40, 8 },
		{ "a token size beyond the stream", tokensAt, 0x7FFF0000 },
		{ "a negative token size", tokensAt, -16 },
	};
	for (const Patch& patch : patches) {
		std::vector<uint8_t> copy = bytes;
		// The value is copied in the machine's byte order, which fits because neither the writer
		// nor the reader here is set to swap.
		std::memcpy(&copy[patch.at], &patch.value, 4);
		// A patched count needs a matching length field. The 8 extra zero bytes make sure that
		// some data follows, so the refusal has to come from the numbers and not just from an
		// exhausted stream.
		if (patch.at == paramsAt) {
			std::memcpy(&copy[paramsAt + 4], &patch.length, 4);
			copy.resize(copy.size() + 8, 0); // a few bytes that could be cells
		}
		StErrorContextInstaller quiet(false);
		VConstPtrStream in(copy.data(), copy.size());
		ASSERT_EQ(in.OpenReading(), VE_OK);
		DBQzLanguageExpression* read = ReadLanguageExpression(in);
		EXPECT_EQ(read, nullptr) << patch.name;
		// A null result is not enough: the stream must carry the error too, so that whoever reads
		// on from it learns of the failure.
		EXPECT_NE(in.GetLastError(), VE_OK) << patch.name;
		if (read)
			read->Release();
	}
}

TEST_F(LanguageExpressions, CompiledCodeHasNoStreamForm)
{
	MemHandle compiled = NewMemHandle(kMinFormulaHandleSize);
	std::memset(*compiled, 0, kMinFormulaHandleSize);
	// Nothing is really compiled here: the special value in the length field is what marks a
	// zeroed handle of the minimum size as compiled code.
	SetTokensLength(compiled, kCompiledFormulaLength);
	EXPECT_TRUE(IsCompiledFormula(compiled));
	auto* expression = new VDBLanguageExpression(VString("compiled"), compiled);
	VPtrStream out;
	ASSERT_EQ(out.OpenWriting(), VE_OK);
	EXPECT_EQ(expression->WriteToStream(out), VE_DBQZ_COMPILED_EXPRESSION);
	ASSERT_EQ(out.CloseWriting(), VE_OK);
	// The refusal comes before the first byte, so not even the expression's text has reached the
	// stream.
	EXPECT_EQ(out.GetDataSize(), 0u);
	expression->Release();
	MemHandle tokens = Formula({ Long(1) });
	EXPECT_FALSE(IsCompiledFormula(tokens));
	DisposeMemHandle(tokens);

	// A parameter without stream form (a pointer to nothing) fails the write: no half
	// written expression reported as written.
	Cells cells({ 1 });
	// The cell is changed into a null pointer in place, before the expression is made from the
	// list.
	LanguageValue* pointer = cells.fList.GetCell(1);
	pointer->fKind = lkPointer;
	SetCellReference(*pointer, nullptr);
	auto* withPointer = new VDBLanguageExpression(VString("p"), Formula({ Param(1) }), cells.Count(), cells.Get());
	StErrorContextInstaller quiet(false);
	VPtrStream partial;
	ASSERT_EQ(partial.OpenWriting(), VE_OK);
	// Only failure is required here; no particular error code is part of the rule.
	EXPECT_NE(withPointer->WriteToStream(partial), VE_OK);
	(void)partial.CloseWriting();
	withPointer->Release();
}

// Tables reached by automatic many-relations: the customers' context is in the invoices'; no
// table is reached through a one-relation.
class RelationTable : public VDBTableContext_dbqz_Table {
public:
	using VDBTableContext_dbqz_Table::VDBTableContext_dbqz_Table;
	void CollectOneRelatedContexts(std::set<VDBTableContext*>& outContexts) override { outContexts.clear(); }
	void CollectManyRelatedContexts(std::set<VDBTableContext*>& outContexts) override
	{
		outContexts.clear();
		// The relation exists in one direction only, from the invoices to the customers; any other
		// table reports no many-related context.
		if (GetTableNumber() == kInvoices)
			outContexts.insert(GetDatabaseContext()->GetTableContextByNumber(kCustomers, true));
	}
	// Records the request and loads nothing, so the test can count the loads and check their
	// arguments.
	void LoadRelatedRecords(bool inOne, bool inMany, sLONG inFlags) override { fLoads.push_back({ inOne, inMany, inFlags }); }
	std::vector<std::tuple<bool, bool, sLONG>> fLoads;

protected:
	~RelationTable() override = default;
};

class RelationBase : public VDBBaseContext_dbqz {
public:
	using VDBBaseContext_dbqz::VDBBaseContext_dbqz;
	// The base context creates its table contexts through this method, so overriding it is enough
	// to have RelationTable used for the tables of this process.
	VDBTableContext* CreateTableContext(VDBQzTableProxy* inTable) override { return new RelationTable(this, inTable); }

protected:
	~RelationBase() override = default;
};

TEST_F(LanguageExpressions, NamingAManyRelatedTableLoadsItsRecordsAtEveryEvaluation)
{
	MakeInvoices(2);
	// fA's base context is not a RelationBase, so the test sets up a process of its own over the
	// same database and links its contexts by hand, as SetUp does for fA.
	Process process;
	process.fOwner.Adopt(fEngine->NewContext());
	VRefPtr<CDBQzBaseContext> engine(process.fOwner->OpenBaseContext(), false);
	process.fBase.Adopt(new RelationBase(fDatabase.get(), engine.Get()));
	process.fLanguage.Adopt(fDatabase->CreateLanguageContext(process.fBase.Get(), nullptr));
	CDBQzContextOwner::Install(process.fOwner.Get(), process.fLanguage.Get());
	// The cast holds because this process's base context creates its tables as RelationTable.
	auto* invoices = static_cast<RelationTable*>(process.Table(kInvoices));
	struct Case {
		const char* name;
		std::vector<Token> tokens;
		size_t loads;
	};
	// Two records are evaluated per case, so 2 means one load for each evaluation and not a single
	// load when the formula is first analysed.
	const Case cases[] = {
		{ "own fields only", { Field(kInvoices, 1), Op(OpGreater), Long(0) }, 0 },
		{ "a many-related table's field", { Field(kCustomers, 1), Op(OpEqual), Text("") }, 2 },
	};
	for (const Case& c : cases) {
		invoices->fLoads.clear();
		// One expression serves both records, so the second evaluation runs on a formula that has
		// already been analysed and must still load the related records.
		auto* expression = new VDBLanguageExpression(VString(c.name), Formula(c.tokens));
		for (sLONG number : { 0, 1 }) {
			VError err = VE_OK;
			ErrorOr<VRefPtr<CDBQzRecord>> recordLoaded = Invoices()->LoadRecord(engine.Get(), number, false);
			err = recordLoaded.GetError();
			VRefPtr<CDBQzRecord> record = recordLoaded.ValueOr(nullptr);
			AsProcess(process, [&] { expression->EvaluateAsBoolean(engine.Get(), nullptr, record.Get(), &err); });
			EXPECT_EQ(err, VE_OK) << c.name;
		}
		EXPECT_TRUE(expression->IsAnalysed()) << c.name;
		EXPECT_FALSE(expression->UsesOneRelations()) << c.name;
		EXPECT_EQ(expression->UsesManyRelations(), c.loads > 0) << c.name;
		ASSERT_EQ(invoices->fLoads.size(), c.loads) << c.name;
		// The arguments say: no one-relations, many-relations wanted, flags 1.
		for (const auto& load : invoices->fLoads)
			EXPECT_EQ(load, std::make_tuple(false, true, sLONG(1))) << c.name;
		expression->Release();
	}
	// TearDown only unlinks fA, so this process has to be unlinked here, before its contexts go
	// out of scope.
	process.fOwner->SetContextOwner(nullptr);
}

TEST_F(LanguageExpressions, SortLinesSortByFieldsAndThroughTheLanguage)
{
	MakeInvoices(4);
	VDBQzTableProxy* proxy = GetTableProxy(kInvoices);
	// A query without criteria finds the four invoices and gives each case an unsorted selection
	// to start from.
	VRefPtr<CDBQzQuery> all(new CDBQzQuery(Invoices()), false);
	struct Case {
		const char* name;
		std::function<void(VSortLines&)> lines;
		std::vector<sLONG8> expected;
		bool simple;
		size_t criteria;
	};
	auto formula = [](std::vector<Token> inTokens) { return Formula(inTokens); };
	// In the line builders 1 sorts ascending and -1 descending. Modulo 2 gives 0 for invoices 2
	// and 4 and 1 for 1 and 3, so the even ones come first; within each group the second line puts
	// the higher number first: 4, 2, 3, 1.
	const Case cases[] = {
		{ "a field descending", [&](VSortLines& l) { l.AddField(proxy, kInvoiceTotal, 0, -1); }, { 4, 3, 2, 1 }, true, 1 },
		{ "a formula: number modulo 2, then the number descending",
			[&](VSortLines& l) {
				l.AddFormula(fDatabase.get(), formula({ Field(kInvoices, 1), Op(OpModulo), Long(2) }), 1, -1);
				l.AddField(proxy, kInvoiceNumber, 0, -1);
			},
			{ 4, 2, 3, 1 }, true, 2 },
	};
	for (const Case& c : cases) {
		VSortLines lines;
		c.lines(lines);
		// Starts as the opposite of the expected value, so the check below passes only if the call
		// really sets it.
		bool simple = !c.simple;
		VRefPtr<CDBQzSortingCriteria> criteria(BuildEngineSortFromSortLines(lines, proxy, &simple), false);
		ASSERT_TRUE(criteria) << c.name;
		EXPECT_EQ(simple, c.simple) << c.name;
		EXPECT_EQ(criteria->GetCount(), c.criteria) << c.name;
		VError err = VE_OK;
		// Executed anew for each case, because Sort reorders the selection in place and an earlier
		// order could hide a sort that did nothing.
		VRefPtr<CDBQzSelection> selection(all->Execute(Engine(), &err), false);
		ASSERT_TRUE(selection);
		// A formula line is evaluated by the interpreter during the sort, so sorting needs the
		// running process just as evaluating does.
		AsProcess(fA, [&] { EXPECT_EQ(criteria->Sort(Engine(), selection.Get()), VE_OK) << c.name; });
		std::vector<sLONG8> numbers;
		ASSERT_EQ(selection->GetLongValues(Engine(), kInvoiceNumber, numbers), VE_OK);
		EXPECT_EQ(numbers, c.expected) << c.name;
	}
}

} // namespace
