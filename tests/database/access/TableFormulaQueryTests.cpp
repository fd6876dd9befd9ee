// Query formulas of the engine table contexts run by the interpreter: with the process's
// engine context leading back to its language context they run as engine queries (SQL
// criteria and expression criteria), and find what the record-by-record walk finds in every
// mode, destination and limit; without that link, or with a pointer among the parameters,
// the walk runs. Sort lines holding formulas sort through the language.

#include "ScriptedDatabaseSupport.h"
#include "QueryDestinationSupport.h"
#include "support/SanitizerShare.h"

#include "database/access/CDBQzContextOwner.h"
#include "database/access/NamedSets.h"
#include "database/access/StructureAccess.h"
#include "database/access/VNamedSelection.h"
#include "database/access/VQueryLines.h"
#include "database/access/VSortLines.h"
#include "language/datasources/VDataSource_value.h"
#include "values/LanguageValue.h"
#include "values/VLanguageParameterList.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/errors/LanguageErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace ulmo;
using namespace recordtest;
using namespace scripted;

namespace {

class TableFormulaQueries : public ScriptedDatabaseTest {
protected:
	void SetUp() override
	{
		ScriptedDatabaseTest::SetUp();
		Link(true);
	}
	void TearDown() override
	{
		if (fA.fOwner)
			fA.fOwner->SetContextOwner(nullptr);
		ScriptedDatabaseTest::TearDown();
	}
	// With the link the engine runs formulas; without it they are walked.
	void Link(bool inOn)
	{
		if (inOn)
			CDBQzContextOwner::Install(fA.fOwner.Get(), fA.fLanguage.Get());
		else
			fA.fOwner->SetContextOwner(nullptr);
	}
	VDBTableContext_dbqz_Table* Invoices() const { return fA.Table(kInvoices); }
	CDBQzBaseContext* Engine() const { return fA.fBase->GetEngineContext(); }

	// Record i: number i % 100 (none for one in 10), total (i * 7 % 200) / 2 (none for one in
	// 8), customer one of five names (none for one in 6).
	void MakeInvoices(int inCount)
	{
		static const char* const kNames[] = { "ann", "Bob", "bobby", "Cid", "" };
		ASSERT_EQ(Engine()->StartTransaction(), VE_OK);
		for (int i = 0; i < inCount; ++i) {
			VRefPtr<CDBQzRecord> record = GetTableProxy(kInvoices)->GetEngineTable()->NewRecord(Engine()).ValueOr(nullptr);
			ASSERT_TRUE(record);
			if (i % 10 != 3) {
				record->GetFieldValue(kInvoiceNumber).GetValue()->FromLong(i % 100);
				record->GetFieldValue(kInvoiceNumber).GetValue()->SetNull(false);
				record->TouchField(kInvoiceNumber);
			}
			if (i % 8 != 5) {
				record->GetFieldValue(kInvoiceTotal).GetValue()->FromReal(double(i * 7 % 200) / 2);
				record->GetFieldValue(kInvoiceTotal).GetValue()->SetNull(false);
				record->TouchField(kInvoiceTotal);
			}
			if (i % 6 != 1) {
				record->GetFieldValue(kInvoiceCustomer).GetValue()->FromString(VString(kNames[i * 13 % 5]));
				record->GetFieldValue(kInvoiceCustomer).GetValue()->SetNull(false);
				record->TouchField(kInvoiceCustomer);
			}
			ASSERT_EQ(record->Save(), VE_OK);
		}
		ASSERT_EQ(Engine()->ValidateTransaction(), VE_OK);
	}

	void Select(const std::vector<sLONG>& inNumbers)
	{
		VRefPtr<CDBQzSelection> selection(GetTableProxy(kInvoices)->GetEngineTable()->NewSelection(), false);
		selection->SetRecordNumbers(inNumbers);
		Invoices()->SetCurrentSelection(selection.Get());
	}
	std::vector<sLONG> Selected() const
	{
		CDBQzSelection* selection = Invoices()->GetCurrentSelection();
		return selection ? selection->GetRecordNumbers() : std::vector<sLONG>{ -1 };
	}

	// Runs the formula text as the process would; false when the query failed.
	bool Query(const std::string& inFormula, const VQuerySettings& inSettings, const VLanguageParameterList* inParameters = nullptr)
	{
		int32_t result = 0;
		VRefPtr<VQzTokens> tokens(TokenizeText(VString(inFormula.c_str()), kInvoices, &result), false);
		EXPECT_TRUE(tokens && tokens->GetCount() == 1) << inFormula;
		if (!tokens || tokens->GetCount() != 1)
			return false;
		int32_t count = inParameters ? inParameters->GetCount() - 1 : 0;
		LanguageValue** cells = inParameters ? reinterpret_cast<LanguageValue**>(inParameters->fCells) : nullptr;
		bool ok = false;
		AsProcess(fA, [&] { ok = Invoices()->QueryByFormula(fA.fLanguage.Get(), tokens->GetBuffer(1), count, cells, inSettings); });
		return ok;
	}

	std::vector<sLONG> Delivered(const VQuerySettings& inSettings, const LanguageValue& inCount)
	{
		return querydestination::Delivered(fA.fLanguage.Get(), inSettings, inCount, [this] { return Selected(); });
	}

	// The formula run over the selection {4, 2} by the engine ([true]) and walked ([false]):
	// the records each left and the language error each raised.
	struct BothWays {
		std::vector<sLONG> found[2];
		int16_t errors[2] = {};
	};
	BothWays QueryBothWays(const char* inFormula, bool inSucceeds)
	{
		BothWays result;
		for (bool linked : { true, false }) {
			Link(linked);
			Select({ 4, 2 });
			sLONG8 queries = VDBTableContext_dbqz_Table::CountEngineQueries();
			bool ok = false;
			{
				StErrorContextInstaller quiet(false);
				ok = Query(inFormula, VQuerySettings());
			}
			EXPECT_EQ(VDBTableContext_dbqz_Table::CountEngineQueries() > queries, linked) << inFormula;
			EXPECT_EQ(ok, inSucceeds) << inFormula << " linked " << linked;
			result.found[linked] = Selected();
			result.errors[linked] = fA.fLanguage->GetLanguageErrorCode();
			Run(fA, "$x:=1"); // clears the language error
		}
		return result;
	}
};

using querydestination::SetDestination;

// A random clause: SQL-shaped ones on each field, and shapes only the language can answer.
std::string RandomClause(std::mt19937& ioRandom)
{
	static const char* const kComparisons[] = { "=", "#", ">", ">=", "<", "<=" };
	static const char* const kTexts[] = { "\"bob\"", "\"Bob@\"", "\"@b@\"", "\"\"", "\"cid\"", "\"zed\"" };
	const std::string comparison = kComparisons[ioRandom() % 6];
	const std::string number = std::to_string(ioRandom() % 110);
	switch (ioRandom() % 9) {
		case 0:
		case 1: return "[Invoices]Number" + comparison + number;
		case 2: return "[Invoices]Total" + comparison + number + ".5";
		case 3: return "[Invoices]Customer" + std::string(ioRandom() % 2 ? "=" : "#") + kTexts[ioRandom() % 6];
		case 4: return "[Invoices]Number" + comparison + "$1";
		case 5: return "([Invoices]Number%7)=" + std::to_string(ioRandom() % 7);
		case 6: return "[Invoices]Total" + comparison + "([Invoices]Number/2)";
		case 7: return "[Invoices]Number" + comparison + "(" + number + "+$1)";
		default: return "[Invoices]Customer" + comparison + kTexts[ioRandom() % 6];
	}
}

std::string RandomFormula(std::mt19937& ioRandom)
{
	static const char* const kConjunctions[] = { " & ", " | " };
	int clauses = 1 + int(ioRandom() % 3);
	std::string formula;
	for (int i = 0; i < clauses; ++i) {
		if (i > 0)
			formula += kConjunctions[ioRandom() % 2];
		std::string clause = RandomClause(ioRandom);
		formula += clauses > 1 ? "(" + clause + ")" : clause;
	}
	// Now and then a group of two inside.
	if (clauses == 2 && ioRandom() % 2)
		formula = "(" + formula + ")" + kConjunctions[ioRandom() % 2] + "(" + RandomClause(ioRandom) + ")";
	return formula;
}

TEST_F(TableFormulaQueries, EngineQueriesDeliverWhatTheWalkDelivers)
{
	MakeInvoices(5000);
	std::mt19937 random(2027);
	VLanguageParameterList parameters(2, lkUndefined);
	LanguageValue engineCount{};
	LanguageValue walkCount{};
	// The sequence's first formulas only under the sanitizers.
	for (int q = 0; q < qztest::GeneratedCases(24); ++q) {
		const std::string formula = RandomFormula(random);
		parameters.SetLong(1, int32_t(random() % 100));
		const std::vector<sLONG> start = querydestination::RandomSelection(random, 5000);
		for (uBYTE mode = kQueryWholeTable; mode <= kQueryAddToSelection; ++mode) {
			VQuerySettings settings;
			uBYTE destination = uBYTE((q + mode) % 4);
			settings.SetScope(mode);
			settings.SetLimit(random() % 3 == 0 ? sLONG(random() % 50) : 0);
			SCOPED_TRACE(testing::Message() << formula << " ($1 " << parameters.GetLong(1) << ") mode " << int(mode) << " destination " << int(destination) << " limit " << settings.GetLimit());

			Link(true);
			SetDestination(settings, destination, "engine", engineCount);
			Select(start);
			sLONG8 queries = VDBTableContext_dbqz_Table::CountEngineQueries();
			ASSERT_TRUE(Query(formula, settings, &parameters));
			EXPECT_EQ(VDBTableContext_dbqz_Table::CountEngineQueries(), queries + 1);
			std::vector<sLONG> byEngine = Delivered(settings, engineCount);

			Link(false);
			SetDestination(settings, destination, "walk", walkCount);
			Select(start);
			queries = VDBTableContext_dbqz_Table::CountEngineQueries();
			ASSERT_TRUE(Query(formula, settings, &parameters));
			EXPECT_EQ(VDBTableContext_dbqz_Table::CountEngineQueries(), queries);
			EXPECT_EQ(Delivered(settings, walkCount), byEngine);
		}
	}
}

TEST_F(TableFormulaQueries, PointersAmongTheParametersKeepTheWalk)
{
	MakeInvoices(20);
	VLanguageParameterList parameters(3, lkUndefined);
	parameters.SetLong(1, 15);
	LanguageValue* pointer = parameters.GetCell(2);
	pointer->fKind = lkPointer;
	SetCellPointer(*pointer, nullptr);
	struct Case {
		const char* name;
		bool setPointer;
		bool byEngine;
	} cases[] = { { "a pointer to nothing", false, true }, { "a pointer to something", true, false } };
	for (const Case& c : cases) {
		int target = 0;
		SetCellPointer(*pointer, c.setPointer ? &target : nullptr);
		sLONG8 queries = VDBTableContext_dbqz_Table::CountEngineQueries();
		ASSERT_TRUE(Query("[Invoices]Number>$1", VQuerySettings(), &parameters)) << c.name;
		EXPECT_EQ(VDBTableContext_dbqz_Table::CountEngineQueries() > queries, c.byEngine) << c.name;
		EXPECT_EQ(Selected(), (std::vector<sLONG>{ 16, 17, 18, 19 })) << c.name;
	}
	SetCellPointer(*pointer, nullptr);
	pointer->fKind = lkUndefined;
}

TEST_F(TableFormulaQueries, ModesWithoutASelectionAndFailingFormulasDeliverNothing)
{
	MakeInvoices(10);
	for (bool linked : { true, false }) {
		Link(linked);
		// Nothing to search: no query, an empty result.
		for (uBYTE mode : { kQueryWithinSelection, kQueryRemoveFromSelection }) {
			if (CDBQzSelection* selection = Invoices()->TakeCurrentSelection())
				selection->Release();
			VQuerySettings settings;
			settings.SetScope(mode);
			sLONG8 queries = VDBTableContext_dbqz_Table::CountEngineQueries();
			ASSERT_TRUE(Query("[Invoices]Number>2", settings)) << linked;
			EXPECT_EQ(VDBTableContext_dbqz_Table::CountEngineQueries(), queries) << linked;
			EXPECT_EQ(Selected(), std::vector<sLONG>{}) << linked;
		}
		// A formula the language cannot run fails the query and leaves the selection.
		Select({ 4, 2 });
		{
			StErrorContextInstaller quiet(false);
			EXPECT_FALSE(Query("[Invoices]Customer[[40]]=\"x\"", VQuerySettings())) << linked;
		}
		EXPECT_NE(fA.fLanguage->GetLanguageErrorCode(), 0) << linked;
		EXPECT_EQ(Selected(), (std::vector<sLONG>{ 4, 2 })) << linked;
		Run(fA, "$x:=1"); // clears the language error
	}
}

// The language reads a formula strictly left to right, conjunctions included: a clause after
// a conjunction that is more than one operand changes what the formula means, and the engine
// must answer as the walk does, the records or the refusal.
TEST_F(TableFormulaQueries, ConjunctionsReadLeftToRightAsTheLanguageReadsThem)
{
	MakeInvoices(30); // numbers 0 to 29, none for 3, 13 and 23 (0 for the language)
	struct Case {
		const char* formula;
		std::vector<sLONG> records; // empty: refused with error 15
	} cases[] = {
		{ "[Invoices]Number=1 | [Invoices]Number=2", {} },
		{ "[Invoices]Number=1 & [Invoices]Number=2", {} },
		{ "([Invoices]Number=1 | [Invoices]Number=2) | ([Invoices]Number=5)", {} },
		{ "[Invoices]Number=1 | ([Invoices]Number=2)", { 1, 2 } },
		{ "([Invoices]Number=1) | ([Invoices]Number=2) | ([Invoices]Number=7)", { 1, 2, 7 } },
		// ((N>25) | (N<5)) = false: 5 to 25; split at "|" it would be N>25 | N>=5.
		{ "([Invoices]Number>25) | ([Invoices]Number<5) = (1=2)", { 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25 } },
		// ((N>2) & (N<28)) # true, inside parentheses joined to another clause.
		{ "(([Invoices]Number>2) & ([Invoices]Number<28) # (1=1)) & ([Invoices]Number>0)", { 1, 2, 28, 29 } },
		// The bitwise "or" of a long: (N | 4) = 5.
		{ "[Invoices]Number | 4 = 5", { 1, 5 } },
	};
	for (const Case& c : cases) {
		BothWays got = QueryBothWays(c.formula, !c.records.empty());
		if (c.records.empty()) {
			EXPECT_EQ(got.errors[true], kErrorOperandKinds) << c.formula;
			EXPECT_EQ(got.errors[false], kErrorOperandKinds) << c.formula;
			EXPECT_EQ(got.found[true], (std::vector<sLONG>{ 4, 2 })) << c.formula;
		} else {
			EXPECT_EQ(got.found[true], c.records) << c.formula;
		}
		EXPECT_EQ(got.found[false], got.found[true]) << c.formula;
	}
}

// "==" and "##" are two operators in a row to the language, and "^|" is the exclusive or
// of two longs, never a conjunction: the engine answers what the walk answers, the records
// or the same error, even where the clauses before the shape match no record.
TEST_F(TableFormulaQueries, DoubledComparisonsAndExclusiveOrReadAsTheLanguageReadsThem)
{
	MakeInvoices(30); // numbers 0 to 29, none for 3, 13 and 23 (0 for the language)
	struct Case {
		const char* formula;
		int16_t error; // 0: found records
		std::vector<sLONG> records;
	} cases[] = {
		{ "[Invoices]Number==2", kErrorTwoOperators, {} },
		{ "[Invoices]Customer##\"ann\"", kErrorTwoOperators, {} },
		{ "([Invoices]Number=99) & ([Invoices]Number==2)", kErrorTwoOperators, {} },
		{ "([Invoices]Number<4) ^| ([Invoices]Number=2)", kErrorBooleanOperator, {} },
		{ "([Invoices]Number=99) & (([Invoices]Number<4) ^| ([Invoices]Number=2))", kErrorBooleanOperator, {} },
		// A part read left to right that the language refuses, after a clause matching nothing.
		{ "([Invoices]Number=99) & ([Invoices]Number=1 | [Invoices]Number=2)", kErrorOperandKinds, {} },
		// The exclusive or of two longs: N ^| 4 = 5 for 1 alone.
		{ "([Invoices]Number ^| 4)=5", 0, { 1 } },
		{ "([Invoices]Number>0) & (([Invoices]Number ^| 4)=5)", 0, { 1 } },
	};
	for (const Case& c : cases) {
		BothWays got = QueryBothWays(c.formula, c.error == 0);
		EXPECT_EQ(got.errors[true], c.error) << c.formula;
		EXPECT_EQ(got.errors[false], c.error) << c.formula;
		EXPECT_EQ(got.found[true], c.error ? (std::vector<sLONG>{ 4, 2 }) : c.records) << c.formula;
		EXPECT_EQ(got.found[false], got.found[true]) << c.formula;
	}
}

TEST_F(TableFormulaQueries, QueryLinesHoldingAFormulaRunIt)
{
	MakeInvoices(30);
	int32_t result = 0;
	VRefPtr<VQzTokens> tokens(TokenizeText(VString("(([Invoices]Number%10)=2) | ([Invoices]Number=25)"), kInvoices, &result), false);
	ASSERT_TRUE(tokens);
	VQueryLines lines;
	MemHandle formula = nullptr;
	ASSERT_EQ(DuplicateMemHandle(tokens->GetBuffer(1), &formula), 0);
	lines.SetFormula(formula);
	// Record 23 has no number: 0 for the language. Linked or not, the same records.
	for (bool linked : { false, true }) {
		Link(linked);
		bool ok = false;
		sLONG8 queries = VDBTableContext_dbqz_Table::CountEngineQueries();
		AsProcess(fA, [&] { ok = Invoices()->QueryWithLines(fA.fLanguage.Get(), lines, VQuerySettings()); });
		ASSERT_TRUE(ok) << linked;
		EXPECT_EQ(VDBTableContext_dbqz_Table::CountEngineQueries() > queries, linked);
		EXPECT_EQ(Selected(), (std::vector<sLONG>{ 2, 12, 22, 25 })) << linked;
	}
}

TEST_F(TableFormulaQueries, SortLinesWithFormulasSortThroughTheLanguage)
{
	MakeInvoices(12);
	Select({ 0, 1, 2, 4, 5, 6, 7, 8, 9, 11 }); // every record with a number
	ASSERT_TRUE(Invoices()->GoToSelectedRecord(3, 0)); // record 4
	int32_t result = 0;
	VRefPtr<VQzTokens> tokens(TokenizeText(VString("[Invoices]Number%3"), kInvoices, &result), false);
	ASSERT_TRUE(tokens);
	MemHandle formula = nullptr;
	ASSERT_EQ(DuplicateMemHandle(tokens->GetBuffer(1), &formula), 0);
	VSortLines lines;
	ASSERT_TRUE(lines.AddFormula(fDatabase.get(), formula, 1, -1));
	ASSERT_TRUE(lines.AddField(GetTableProxy(kInvoices), kInvoiceNumber, 0, -1));
	bool ok = false;
	AsProcess(fA, [&] { ok = Invoices()->SortSelection(lines); });
	ASSERT_TRUE(ok);
	// Number modulo 3 ascending, then the number descending.
	EXPECT_EQ(Selected(), (std::vector<sLONG>{ 9, 6, 0, 7, 4, 1, 11, 8, 5, 2 }));
	EXPECT_EQ(Invoices()->GetCurrentRecordNumber(), 4);
	EXPECT_EQ(Invoices()->GetPositionInSelection(), 4); // the current record kept its place

	// Without the link to its language the engine cannot run the formula: the sort fails
	// and the order stays.
	Link(false);
	StErrorContextInstaller quiet(false);
	AsProcess(fA, [&] { ok = Invoices()->SortSelection(lines); });
	EXPECT_FALSE(ok);
	EXPECT_EQ(Selected(), (std::vector<sLONG>{ 9, 6, 0, 7, 4, 1, 11, 8, 5, 2 }));
}

} // namespace
