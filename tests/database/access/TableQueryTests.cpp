// Queries of the engine table contexts and where they deliver: limits, modes over the
// current selection, named sets and selections, counts; the engine's queries against the
// record-by-record walk; the walk's locked records; finding a value, sorting, statistics.

#include "EngineTableSupport.h"
#include "QueryDestinationSupport.h"

#include "database/access/NamedSets.h"
#include "database/access/VNamedSelection.h"
#include "database/access/VQueryLines.h"
#include "database/access/VSortLines.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "language/datasources/VDataSource_value.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/DBQzConnection.h"

#include <cmath>
#include <random>

using namespace ulmo;
using namespace recordtest;
using namespace enginetable;

namespace {

// One line of a query in the form both paths share: Fill turns it into a line for the engine,
// while LinesMatch evaluates it directly against a record during the walk.
struct QueryLine {
	sWORD field;
	uBYTE op; // QueryOperator
	// How the line joins the result of the lines before it; on the first line LinesMatch ignores
	// it.
	uBYTE conjunction;
	// Must be a whole number for any field but kInvoiceTotal: NumberCell cuts it to an integer for
	// the engine, while the walk compares the double as it stands. With 2.5 the two paths would
	// look for different values.
	double value;
	// When set, value is ignored on both paths.
	bool null = false;
};

LanguageValue NumberCell(sWORD inField, double inValue, bool inNull)
{
	LanguageValue cell{};
	// Null is tested before the field, so a null cell carries no number whichever field it is
	// meant for.
	if (inNull) {
		cell.fKind = lkNull;
	} else if (inField == kInvoiceTotal) {
		cell.fKind = lkReal;
		CellSet<double>(&cell, kValueOffset, inValue);
	} else {
		cell.fKind = lkLongInteger;
		CellSet<int32_t>(&cell, kValueOffset, int32_t(inValue));
	}
	return cell;
}

// What a line means for one record: a null field is equal to a null value only, and unequal
// to every value; nothing is above or below null.
bool LineMatches(const QueryLine& inLine, CDBQzRecord& inRecord)
{
	VValueSingle* value = inRecord.GetFieldValue(inLine.field).ValueOr(nullptr);
	// Example: a null field matches "not equal to 5", since same is false, but neither "greater
	// than 5" nor "less than 5". A field holding 5 likewise matches "not equal to null".
	if (value->IsNull() || inLine.null) {
		bool same = value->IsNull() && inLine.null;
		return inLine.op == kQueryEqual   ? same
			: inLine.op == kQueryNotEqual ? !same
										  : false;
	}
	// Both fields are compared as doubles. Exact equality works here because the tests use only
	// whole numbers and halves, which a double holds without rounding.
	double v = value->GetReal();
	switch (inLine.op) {
		case kQueryEqual: return v == inLine.value;
		case kQueryNotEqual: return v != inLine.value;
		case kQueryGreater: return v > inLine.value;
		case kQueryGreaterOrEqual: return v >= inLine.value;
		case kQueryLess: return v < inLine.value;
		case kQueryLessOrEqual: return v <= inLine.value;
		default: return false;
	}
}

// Conjunctions apply left to right.
bool LinesMatch(const std::vector<QueryLine>& inLines, CDBQzRecord& inRecord)
{
	// Without any line no record matches.
	bool result = false;
	// There is no precedence between conjunctions: "a or b and c" means "(a or b) and c". With a
	// true and c false the record is dropped, where the usual precedence would keep it.
	for (size_t i = 0; i < inLines.size(); ++i) {
		bool line = LineMatches(inLines[i], inRecord);
		if (i == 0)
			result = line;
		else if (inLines[i].conjunction == kQueryOr)
			result = result || line;
		else if (inLines[i].conjunction == kQueryExcept)
			result = result && !line;
		else
			result = result && line;
	}
	return result;
}

// Runs the same lines through the engine (Query) or record by record (Walk), both on process A's
// invoices. The current selection is shared state: a query may read it, and may replace it, so
// tests set it with Select before a run and read it before the next one.
class TableQueries : public EngineTablesTest {
protected:
	void SetUp() override
	{
		EngineTablesTest::SetUp();
		fLanguage = NewLanguageContext(fA.Get());
	}
	void Fill(VQueryLines& ioLines, const std::vector<QueryLine>& inLines)
	{
		for (const QueryLine& line : inLines) {
			LanguageValue cell = NumberCell(line.field, line.value, line.null);
			ioLines.AddLine(Invoices()->GetTableProxy(), line.field, line.op, line.conjunction, cell, nullptr);
		}
	}
	// True means that the query ran, not that it found something: a query matching no record
	// returns true and leaves an empty selection.
	bool Query(const std::vector<QueryLine>& inLines, const VQuerySettings& inSettings)
	{
		VQueryLines lines;
		Fill(lines, inLines);
		return Invoices()->QueryWithLines(fLanguage, lines, inSettings);
	}
	// The counterpart of Query: the condition is evaluated by LinesMatch instead of the engine, so
	// the two results can be compared. The predicate leaves its failure flag alone.
	bool Walk(const std::vector<QueryLine>& inLines, const VQuerySettings& inSettings)
	{
		return Invoices()->QueryByWalk(
			fLanguage, [&](CDBQzRecord& inRecord, bool&) { return LinesMatch(inLines, inRecord); }, inSettings);
	}
	// Replaces the current selection with these records in the order given, unsorted; tests of
	// order and position depend on that.
	void Select(const std::vector<sLONG>& inNumbers)
	{
		VRefPtr<CDBQzSelection> selection(fHost.Table(kInvoices)->NewSelection(), false);
		selection->SetRecordNumbers(inNumbers);
		Invoices()->SetCurrentSelection(selection.Get());
	}
	// Both ends are included; a last number below the first gives an empty list.
	static std::vector<sLONG> Range(sLONG inFirst, sLONG inLast)
	{
		std::vector<sLONG> numbers;
		for (sLONG n = inFirst; n <= inLast; ++n)
			numbers.push_back(n);
		return numbers;
	}
	// Tells two states apart: no current selection gives { -1 }, which no record number can be
	// mistaken for, while an empty selection gives {}.
	std::vector<sLONG> Selected()
	{
		CDBQzSelection* selection = Invoices()->GetCurrentSelection();
		return selection ? selection->GetRecordNumbers() : std::vector<sLONG>{ -1 };
	}
	// Reads the result back from the destination the settings name, as a list in every case: a
	// count comes back as a single element, such as { 10 }. Call it before another run writes to
	// the same destination.
	std::vector<sLONG> Delivered(const VQuerySettings& inSettings, const LanguageValue& inCount)
	{
		return querydestination::Delivered(fLanguage, inSettings, inCount, [this] { return Selected(); });
	}

	FormulaContext* fLanguage = nullptr;
};

using querydestination::SetDestination;

// MakeInvoices gives record n the number n + 1, so this finds records 15 and up: 25 records out of
// 40 invoices, and none out of 5.
const QueryLine kAbove15{ kInvoiceNumber, kQueryGreater, kQueryNone, 15 };

TEST_F(TableQueries, ALimitKeepsTheFirstRecordsOfTheResult)
{
	MakeInvoices(40); // numbers 1 to 40 in records 0 to 39
	LanguageValue count{};
	// A limit of 0 means no limit. Of the 25 matches a limit of 10 keeps records 15 to 24, and a
	// count is capped as well, to 10. A limit of 30 exceeds the matches and changes nothing.
	struct Case {
		uBYTE destination;
		sLONG limit;
		std::vector<sLONG> delivered;
	} cases[] = {
		{ kQueryToSelection, 0, Range(15, 39) },
		{ kQueryToSelection, 10, Range(15, 24) },
		{ kQueryToVariable, 10, { 10 } },
		{ kQueryToVariable, 0, { 25 } },
		{ kQueryToSet, 10, Range(15, 24) },
		{ kQueryToNamedSelection, 10, Range(15, 24) },
		{ kQueryToSelection, 30, Range(15, 39) },
	};
	for (const Case& c : cases) {
		VQuerySettings settings;
		SetDestination(settings, c.destination, "found", count);
		settings.SetLimit(c.limit);
		ASSERT_TRUE(Query({ kAbove15 }, settings));
		EXPECT_EQ(Delivered(settings, count), c.delivered) << int(c.destination) << " " << c.limit;
	}
	// The current selection's record is the first of the result.
	ASSERT_TRUE(Query({ kAbove15 }, VQuerySettings()));
	// Record 15 carries number 16, the first one above 15.
	EXPECT_EQ(Invoices()->GetCurrentRecordNumber(), 15);
}

TEST_F(TableQueries, ModesWithoutASelectionSearchNothing)
{
	MakeInvoices(5);
	// The precondition of the whole test: with a current selection the modes below would have
	// records to work on.
	ASSERT_EQ(Invoices()->GetCurrentSelection(), nullptr);
	LanguageValue count{};
	for (uBYTE mode : { kQueryWithinSelection, kQueryRemoveFromSelection }) {
		for (uBYTE destination : { kQueryToVariable, kQueryToSelection }) {
			// The counter is shared by all contexts and keeps running, so the test compares it
			// before and after instead of expecting a fixed value.
			sLONG8 queries = VDBTableContext_dbqz_Table::CountEngineQueries();
			VQuerySettings settings;
			settings.SetScope(mode);
			SetDestination(settings, destination, "", count);
			ASSERT_TRUE(Query({ kAbove15 }, settings));
			// The result alone would prove little, since none of the 5 invoices is above 15
			// anyway. The unchanged counter shows that the engine was not asked.
			EXPECT_EQ(VDBTableContext_dbqz_Table::CountEngineQueries(), queries);
			if (destination == kQueryToVariable) {
				EXPECT_EQ(CellGet<int32_t>(&count, kValueOffset), 0);
			} else {
				EXPECT_EQ(Selected(), std::vector<sLONG>{});
				// The query has left an empty current selection. Taking it out and releasing it
				// restores the state without a selection for the next round.
				Invoices()->TakeCurrentSelection()->Release();
			}
		}
	}
}

TEST_F(TableQueries, ModesCombineTheResultWithTheCurrentSelection)
{
	MakeInvoices(40);
	std::vector<sLONG> current = { 30, 2, 17, 16, 5 }; // numbers 31, 3, 18, 17, 6
	// Records 30, 17 and 16 of the current selection match, 2 and 5 do not. Searching within the
	// selection returns the matches in record order, 16, 17, 30, not in the order they were
	// selected.
	struct Case {
		uBYTE mode;
		std::vector<sLONG> selected;
	} cases[] = {
		{ kQueryWholeTable, Range(15, 39) },
		{ kQueryWithinSelection, { 16, 17, 30 } },
		{ kQueryRemoveFromSelection, { 2, 5 } }, // the current order stays
		{ kQueryAddToSelection, [] {
			 // The union comes in record order and holds each record once: 16, 17 and 30 are in
			 // both parts, so 25 matches and 5 selected records make 27.
			 std::vector<sLONG> all = { 2, 5 };
			 for (sLONG n = 15; n <= 39; ++n)
				 all.push_back(n);
			 return all;
		 }() },
	};
	for (const Case& c : cases) {
		// Set again for each case, because the query before has replaced the current selection
		// with its result.
		Select(current);
		VQuerySettings settings;
		settings.SetScope(c.mode);
		ASSERT_TRUE(Query({ kAbove15 }, settings));
		EXPECT_EQ(Selected(), c.selected) << int(c.mode);
	}
	// An added result limited to 3 keeps the first 3 of the union.
	Select(current);
	VQuerySettings settings;
	settings.SetScope(kQueryAddToSelection);
	// The limit is applied after the union. Applied to the matches alone it would leave six
	// records: 2, 5, 15, 16, 17 and 30.
	settings.SetLimit(3);
	ASSERT_TRUE(Query({ kAbove15 }, settings));
	EXPECT_EQ(Selected(), (std::vector<sLONG>{ 2, 5, 15 }));
}

TEST_F(TableQueries, EngineQueriesDeliverWhatTheWalkDelivers)
{
	// The fixed seed makes every run draw the same data and queries. Adding or removing a single
	// draw changes everything drawn after it.
	std::mt19937 random(27);
	CDBQzBaseContext* engine = fA->GetEngineContext();
	// One transaction spans all the saves, so the 5000 records are committed together by the
	// validation below.
	ASSERT_EQ(engine->StartTransaction(), VE_OK);
	for (int i = 0; i < 5000; ++i) {
		VRefPtr<CDBQzRecord> record = fHost.Table(kInvoices)->NewRecord(engine).ValueOr(nullptr);
		ASSERT_TRUE(record);
		// About one record in ten is saved without a number and one in eight without a total, so
		// that the rules for null are met in both fields.
		if (random() % 10 != 0) {
			record->GetFieldValue(kInvoiceNumber).GetValue()->FromLong(sLONG(random() % 100));
			record->TouchField(kInvoiceNumber);
		}
		if (random() % 8 != 0) {
			// Totals run from 0 to 99.5 in steps of a half, which doubles hold exactly; equality
			// then means the same to the engine and to the walk.
			record->GetFieldValue(kInvoiceTotal).GetValue()->FromReal(double(random() % 200) / 2);
			record->TouchField(kInvoiceTotal);
		}
		ASSERT_EQ(record->Save(), VE_OK);
	}
	ASSERT_EQ(engine->ValidateTransaction(), VE_OK);

	const uBYTE operators[] = { kQueryEqual, kQueryNotEqual, kQueryGreater, kQueryGreaterOrEqual, kQueryLess, kQueryLessOrEqual };
	LanguageValue engineCount{};
	LanguageValue walkCount{};
	for (int q = 0; q < 16; ++q) {
		std::vector<QueryLine> lines;
		int lineCount = 1 + int(random() % 3);
		for (int l = 0; l < lineCount; ++l) {
			// The initializer's braces fix the order of the draws from left to right. The first
			// line gets conjunction 0, the later ones 1 to 3.
			QueryLine line{ sWORD(random() % 2 ? kInvoiceNumber : kInvoiceTotal), operators[random() % 6], uBYTE(l == 0 ? 0 : 1 + random() % 3), double(random() % 100) };
			// Halving keeps the value on the same half steps as the stored totals, so equality can
			// find something. Numbers stay whole, as NumberCell needs.
			if (line.field == kInvoiceTotal)
				line.value /= 2;
			line.null = random() % 10 == 0;
			lines.push_back(line);
		}
		// Drawn once per query, so that all modes and both paths start from the same selection.
		const std::vector<sLONG> start = querydestination::RandomSelection(random, 5000);
		// Counting through the modes relies on their constants being consecutive.
		for (uBYTE mode = kQueryWholeTable; mode <= kQueryAddToSelection; ++mode) {
			VQuerySettings settings;
			// Over any four successive queries each mode meets all four destinations.
			uBYTE destination = uBYTE((q + mode) % 4);
			settings.SetScope(mode);
			// About a third of the runs draw a limit from 0 to 49; a drawn 0 again means no limit.
			settings.SetLimit(random() % 3 == 0 ? sLONG(random() % 50) : 0);
			SetDestination(settings, destination, "engine", engineCount);
			SCOPED_TRACE(testing::Message() << "query " << q << " mode " << int(mode) << " destination " << int(destination) << " limit " << settings.GetLimit());
			Select(start);
			ASSERT_TRUE(Query(lines, settings));
			// Read now, because the walk below replaces the current selection when that is the
			// destination.
			std::vector<sLONG> byEngine = Delivered(settings, engineCount);
			// Same kind of destination but another name and another count cell, so a walk that
			// delivered nothing could not pass by means of the engine's result.
			SetDestination(settings, destination, "walk", walkCount);
			// The engine's run may have replaced the selection, and the modes combine with it, so
			// the walk needs the starting one back.
			Select(start);
			ASSERT_TRUE(Walk(lines, settings));
			EXPECT_EQ(Delivered(settings, walkCount), byEngine);
		}
	}
}

TEST_F(TableQueries, TheWalkCollectsFoundRecordsHeldElsewhereAndGoesOn)
{
	MakeInvoices(8);
	auto b = NewProcess("Process B");
	ASSERT_TRUE(Table(b.Get(), kInvoices)->GoToRecord(3, 0)); // B holds record 3
	VQuerySettings settings;
	settings.SetLock(true);
	int visited = 0;
	ASSERT_TRUE(Invoices()->QueryByWalk(
		fLanguage, [&](CDBQzRecord& inRecord, bool&) {
			++visited;
			// Matches records 0 to 4, among them record 3, which B holds.
			return inRecord.GetFieldValue(kInvoiceNumber).GetValue()->GetLong() <= 5;
		},
		settings));
	EXPECT_EQ(visited, 8);
	// The record held by B is still part of the result; the locked set names it in addition.
	EXPECT_EQ(Selected(), Range(0, 4));
	EXPECT_EQ(LockedSet(fLanguage), (std::vector<int32_t>{ 3 }));

	// A formula that fails stops the walk and delivers nothing.
	Select({ 7 });
	EXPECT_FALSE(Invoices()->QueryByWalk(
		fLanguage, [&](CDBQzRecord&, bool& outFailed) {
			// The formula reports a match together with the failure, and the failure wins: record
			// 7 stays the selection.
			outFailed = true;
			return true;
		},
		VQuerySettings()));
	EXPECT_EQ(Selected(), (std::vector<sLONG>{ 7 }));
}

TEST_F(TableQueries, EngineQueriesCollectFoundRecordsHeldElsewhere)
{
	MakeInvoices(8);
	auto b = NewProcess("Process B");
	ASSERT_TRUE(Table(b.Get(), kInvoices)->GoToRecord(3, 0)); // B holds record 3 (found)
	auto c = NewProcess("Process C");
	ASSERT_TRUE(Table(c.Get(), kInvoices)->GoToRecord(6, 0)); // C holds record 6 (not found)
	ASSERT_TRUE(Invoices()->GoToRecord(4, 0)); // A holds record 4 itself
	VQuerySettings settings;
	settings.SetLock(true);
	const QueryLine upTo5{ kInvoiceNumber, kQueryLessOrEqual, kQueryNone, 5 };
	ASSERT_TRUE(Query({ upTo5 }, settings));
	EXPECT_EQ(Selected(), Range(0, 4));
	// Record 6 is held but not found, and record 4 is found but held by A itself; neither counts
	// as locked.
	EXPECT_EQ(LockedSet(fLanguage), (std::vector<int32_t>{ 3 }));
	// The walk collects the same.
	ASSERT_TRUE(Invoices()->GoToRecord(4, 0));
	// The query made the first record of its result current, so record 4 had to be taken again
	// above for the walk to start from the same state.
	ASSERT_TRUE(Walk({ upTo5 }, settings));
	EXPECT_EQ(LockedSet(fLanguage), (std::vector<int32_t>{ 3 }));
}

// Each query's first record is read within the walk of the selection before: the record
// current then follows the walk's cursor to its row, while a record held elsewhere keeps the
// values of its own load, and a query finding nothing ends the walk.
TEST_F(TableQueries, QueriesReadTheirFirstRecordWithinTheWalk)
{
	MakeInvoices(12); // numbers 1 to 12 in records 0 to 11, totals null
	Invoices()->SetReadOnly(true); // B may change what A reads
	auto b = NewProcess("Process B");
	VDBTableContext_dbqz_Table* bInvoices = Table(b.Get(), kInvoices);
	// Also false when A's connection cannot be obtained.
	auto holdsSnapshot = [this] {
		DBQzConnection* connection = nullptr;
		return fA->GetEngineContext()->GetConnection(&connection) == VE_OK && connection->HoldsReadSnapshot();
	};
	// Invoices numbered inFirst or more: records inFirst - 1 to 11.
	auto from = [](double inFirst) { return QueryLine{ kInvoiceNumber, kQueryGreaterOrEqual, kQueryNone, inFirst }; };
	ASSERT_TRUE(Query({ from(8) }, VQuerySettings()));
	EXPECT_EQ(CurrentLong(Invoices(), kInvoiceNumber), 8);
	EXPECT_TRUE(holdsSnapshot());
	// This reference keeps the object of record 7 alive while the queries below move the current
	// record on.
	VRefPtr<CDBQzRecord> held(Invoices()->GetCurrentEngineRecord());
	for (sLONG first : { 3, 8, 3 }) {
		SCOPED_TRACE(first);
		ASSERT_TRUE(Query({ from(first) }, VQuerySettings()));
		EXPECT_EQ(Selected(), Range(first - 1, 11));
		EXPECT_EQ(Invoices()->GetCurrentRecordNumber(), first - 1);
		EXPECT_EQ(CurrentLong(Invoices(), kInvoiceNumber), first);
		EXPECT_TRUE(holdsSnapshot()) << "the walk goes on";
	}
	// Process B changes record 7 and the current record 2; the records A read before keep
	// their load's values, and A's next query reads what B saved.
	for (sLONG number : { 7, 2 }) {
		ASSERT_TRUE(bInvoices->GoToRecord(number, 0));
		// Stores 57 in record 7 and 52 in record 2, so each value tells which record it came from.
		SetCurrentReal(bInvoices, kInvoiceTotal, 50 + number);
		ASSERT_TRUE(bInvoices->SaveCurrentRecord(0));
		bInvoices->UnloadCurrentRecord(false);
	}
	// Reads the table directly, to show that B's totals are stored before checking that A's loaded
	// records do not have them.
	ASSERT_EQ(SQL("SELECT rowid, f4 FROM t2 WHERE f4 IS NOT NULL;"), "2|52.0\n7|57.0\n");
	EXPECT_EQ(held->GetRecordNumber(), 7);
	EXPECT_TRUE(held->GetFieldValue(kInvoiceTotal).GetValue()->IsNull());
	EXPECT_TRUE(Invoices()->GetCurrentEngineRecord()->GetFieldValue(kInvoiceTotal).GetValue()->IsNull());
	// Let go before the query: while it is held, record 7 would keep the null total of its earlier
	// load and the 57 would not show.
	held = nullptr;
	ASSERT_TRUE(Query({ from(8) }, VQuerySettings()));
	EXPECT_EQ(Invoices()->GetCurrentEngineRecord()->GetFieldValue(kInvoiceTotal).GetValue()->GetReal(), 57);
	EXPECT_TRUE(holdsSnapshot());
	// What the query finds is what B saved too.
	ASSERT_TRUE(bInvoices->GoToRecord(4, 0));
	// Record 4 goes from number 5 to 100, the highest in the table, so it alone answers the query
	// from 99 and nothing answers the one from 101.
	bInvoices->GetCurrentEngineRecord()->GetFieldValue(kInvoiceNumber).GetValue()->FromLong(100);
	bInvoices->GetCurrentEngineRecord()->TouchField(kInvoiceNumber);
	ASSERT_TRUE(bInvoices->SaveCurrentRecord(0));
	bInvoices->UnloadCurrentRecord(false);
	ASSERT_TRUE(Query({ from(99) }, VQuerySettings()));
	EXPECT_EQ(Selected(), std::vector<sLONG>{ 4 });
	ASSERT_TRUE(Query({ from(101) }, VQuerySettings()));
	EXPECT_TRUE(Selected().empty());
	EXPECT_EQ(Invoices()->GetCurrentRecordNumber(), -1);
	EXPECT_FALSE(holdsSnapshot()) << "an empty selection ends the walk";
	ASSERT_TRUE(Query({ from(3) }, VQuerySettings()));
	EXPECT_EQ(Invoices()->GetCurrentEngineRecord()->GetFieldValue(kInvoiceTotal).GetValue()->GetReal(), 52);
	// A sort within the walk orders by what B saved as well.
	ASSERT_TRUE(bInvoices->GoToRecord(11, 0));
	// The selection made just above still contains record 11, then numbered 12. The sort must read
	// the new 0 to put it first; record 4 comes last with its 100.
	bInvoices->GetCurrentEngineRecord()->GetFieldValue(kInvoiceNumber).GetValue()->FromLong(0);
	bInvoices->GetCurrentEngineRecord()->TouchField(kInvoiceNumber);
	ASSERT_TRUE(bInvoices->SaveCurrentRecord(0));
	bInvoices->UnloadCurrentRecord(false);
	VSortLines ascending;
	ASSERT_TRUE(ascending.AddField(Invoices()->GetTableProxy(), kInvoiceNumber, 1, 1));
	ASSERT_TRUE(Invoices()->SortSelection(ascending));
	EXPECT_EQ(Selected(), (std::vector<sLONG>{ 11, 2, 3, 5, 6, 7, 8, 9, 10, 4 }));
}

TEST_F(TableQueries, ArraysOfValuesFindAnyOfThem)
{
	MakeInvoices(6);
	LanguageValue cell{};
	cell.fKind = lkUndefined;
	ASSERT_EQ(MakeLanguageArrayValue(cell, lkLongArray, 0, 0), 0);
	VRefPtr<VDataSource> source(new VDataSource_cell(cell), false);
	LanguageValue count{};
	VQuerySettings settings;
	SetDestination(settings, kQueryToVariable, "", count);

	// No value: nothing found, and the engine is not asked.
	sLONG8 queries = VDBTableContext_dbqz_Table::CountEngineQueries();
	// An empty array is a valid query with an empty result, not a failure.
	ASSERT_TRUE(Invoices()->QueryWithArray(fLanguage, kInvoiceNumber, source.Get(), settings));
	EXPECT_EQ(CellGet<int32_t>(&count, kValueOffset), 0);
	EXPECT_EQ(VDBTableContext_dbqz_Table::CountEngineQueries(), queries);

	{
		VDataSource_array array(source.Get());
		// Holds a duplicate and a number no invoice has.
		for (sLONG number : { 5, 3, 99, 3 })
			ASSERT_EQ(array.AppendNumber(number), 0);
	}
	ASSERT_TRUE(Invoices()->QueryWithArray(fLanguage, kInvoiceNumber, source.Get(), VQuerySettings()));
	// Numbers 3 and 5 are in records 2 and 4. They come in record order, not the array's, and the
	// repeated 3 adds nothing.
	EXPECT_EQ(Selected(), (std::vector<sLONG>{ 2, 4 }));
	ClearLanguageValue(cell);
}

// The table's criterion designates a record by its number: the record found, none for a
// number no record has; a limit and the current selection's modes apply as to any query.
TEST_F(TableQueries, TheTableCriterionFindsTheRecordOfTheNumber)
{
	MakeInvoices(6);
	// The 4 is a record number: the invoice numbered 4 is in record 3 and is not what this finds.
	ASSERT_TRUE(Invoices()->QueryWithTableCriterion(fLanguage, VLong(4), VQuerySettings()));
	EXPECT_EQ(Selected(), (std::vector<sLONG>{ 4 }));
	EXPECT_EQ(Invoices()->GetCurrentRecordNumber(), 4);
	ASSERT_TRUE(Invoices()->QueryWithTableCriterion(fLanguage, VLong(60), VQuerySettings()));
	EXPECT_EQ(Selected(), std::vector<sLONG>{});

	Select({ 1, 2, 3 });
	VQuerySettings within;
	within.SetScope(kQueryWithinSelection);
	ASSERT_TRUE(Invoices()->QueryWithTableCriterion(fLanguage, VLong(4), within));
	// Record 4 exists but is outside the selection of 1, 2 and 3.
	EXPECT_EQ(Selected(), std::vector<sLONG>{});

	// The engine's criterion: comparisons other than equality on the number, and refusals
	// that leave the query as it was.
	VRefPtr<CDBQzQuery> query(fHost.Table(kInvoices)->NewQuery(), false);
	DBQzQueryOperand operand = fHost.Table(kInvoices)->GetQueryOperand();
	EXPECT_EQ(operand.fTable, kInvoices);
	// Field 0 in the operand stands for the record number rather than a field.
	EXPECT_EQ(operand.fField, 0);
	ASSERT_EQ(query->SetValueCriterion(VLong(3), VString(), DBQ_GREATER, operand, 0), VE_OK);
	VError err = VE_OK;
	VRefPtr<CDBQzSelection> found(query->Execute(fA->GetEngineContext(), &err), false);
	ASSERT_EQ(err, VE_OK);
	EXPECT_EQ(found->GetRecordNumbers(), (std::vector<sLONG>{ 4, 5 }));
	DBQzQueryOperand other = fHost.Table(kCustomers)->GetQueryOperand();
	DBQzQueryOperand missing{ kInvoices, kInvoiceDeletedSlot };
	EXPECT_EQ(query->SetValueCriterion(VLong(1), VString(), 0, other, 0), VE_DBQZ_INVALID_ARGUMENT);
	EXPECT_EQ(query->SetValueCriterion(VLong(1), VString(), 0, missing, 0), VE_DBQZ_INVALID_ARGUMENT);
	EXPECT_EQ(query->SetValueCriterion(VLong(1), VString("a"), 0, operand, 0), VE_DBQZ_INVALID_ARGUMENT);
	// After three refused calls the query still describes the criterion set before them.
	EXPECT_EQ(query->Describe(), "2.# 15 4:3");
	// A field operand compares the field's value.
	ASSERT_EQ(query->SetValueCriterion(VLong(2), VString(), 0, DBQzQueryOperand{ kInvoices, kInvoiceNumber }, 0), VE_OK);
	found.Adopt(query->Execute(fA->GetEngineContext(), &err));
	// The new criterion has replaced the old one: invoice number 2 is in record 1, which "record
	// number above 3" would have excluded.
	EXPECT_EQ(found->GetRecordNumbers(), (std::vector<sLONG>{ 1 }));
}

TEST_F(TableQueries, FindInFieldAnswersTheFirstRecordWithTheValue)
{
	MakeInvoices(6);
	Select({ 5, 3, 1 });
	// The selected records 5, 3 and 1 hold the numbers 6, 4 and 2. So 3 is found in the whole
	// table, in record 2, but not within the selection.
	struct Case {
		sLONG value;
		bool inSelection;
		sLONG record;
	} cases[] = { { 4, false, 3 }, { 4, true, 3 }, { 3, true, -1 }, { 3, false, 2 }, { 99, false, -1 } };
	for (const Case& c : cases) {
		VLong value(c.value);
		VValueSingle* found = nullptr;
		// Neither a record number nor the -1 for "not found", so the check below shows that the
		// call sets it in both cases.
		sLONG number = -2;
		EXPECT_EQ(Invoices()->FindInField(kInvoiceNumber, value, c.inSelection, &found, &number), c.record >= 0) << c.value;
		EXPECT_EQ(number, c.record) << c.value;
		EXPECT_EQ(found ? found->GetLong() : -1, c.record >= 0 ? c.value : -1);
		// The found value belongs to the caller; it stays null when nothing is found, and deleting
		// null does nothing.
		delete found;
	}
	Invoices()->TakeCurrentSelection()->Release();
	sLONG number = 0;
	// Number 4 exists, but without a current selection there is nothing to search within. The
	// caller may pass null when it does not want the value.
	EXPECT_FALSE(Invoices()->FindInField(kInvoiceNumber, VLong(4), true, nullptr, &number));
	EXPECT_EQ(number, -1);
}

TEST_F(TableQueries, SortsAndIndexOrder)
{
	MakeInvoices(5);
	Select({ 1, 4, 0, 3 });
	ASSERT_TRUE(Invoices()->GoToSelectedRecord(1, 0)); // record 4
	VSortLines lines;
	// A 0 as the third argument sorts downwards: the numbers 5, 4, 2, 1 are in records 4, 3, 1, 0.
	ASSERT_TRUE(lines.AddField(Invoices()->GetTableProxy(), kInvoiceNumber, 0, 1));
	ASSERT_TRUE(Invoices()->SortSelection(lines));
	EXPECT_EQ(Selected(), (std::vector<sLONG>{ 4, 3, 1, 0 }));
	// Record 4 is still current, but its position has moved from 1 to 0.
	EXPECT_EQ(Invoices()->GetPositionInSelection(), 0); // the current record kept its place

	// Without an index nothing happens; with one the records come in its order.
	EXPECT_TRUE(Invoices()->QueryByFieldIndex(fLanguage, kInvoiceNumber, false, VQuerySettings()));
	EXPECT_EQ(Selected(), (std::vector<sLONG>{ 4, 3, 1, 0 }));
	VDBTableContext_dbqz_Table* customers = Table(fA.Get(), kCustomers);
	for (const char* name : { "Cid", "ann", "Bob" }) {
		ASSERT_TRUE(customers->CreateRecord(0));
		customers->GetCurrentEngineRecord()->GetFieldValue(kCustomerName).GetValue()->FromString(VString(name));
		customers->GetCurrentEngineRecord()->TouchField(kCustomerName);
		ASSERT_TRUE(customers->SaveCurrentRecord(0));
	}
	ASSERT_TRUE(customers->QueryByFieldIndex(fLanguage, kCustomerName, true, VQuerySettings()));
	// Downwards the order is Cid, Bob, ann, so the index ignores case. By character codes the
	// lower-case "ann" would come first.
	EXPECT_EQ(customers->GetCurrentSelection()->GetRecordNumbers(), (std::vector<sLONG>{ 0, 2, 1 }));
}

TEST_F(TableQueries, StatisticsAreAggregatesOfTheSelection)
{
	MakeInvoices(5);
	const double totals[] = { 1.5, 2.5, -1, 4, 100 }; // -1: no value
	for (sLONG i = 0; i < 5; ++i) {
		ASSERT_TRUE(Invoices()->GoToRecord(i, 0));
		if (totals[i] >= 0)
			SetCurrentReal(Invoices(), kInvoiceTotal, totals[i]);
		ASSERT_TRUE(Invoices()->SaveCurrentRecord(0));
	}
	// Leaves out record 4, whose total of 100 would show in the results if more than the selection
	// were read.
	VRefPtr<CDBQzSelection> four(fHost.Table(kInvoices)->NewSelection(), false);
	four->SetRecordNumbers({ 0, 1, 2, 3 });
	VRefPtr<CDBQzSelection> none(fHost.Table(kInvoices)->NewSelection(), false);
	VRefPtr<CDBQzSelection> onlyNull(fHost.Table(kInvoices)->NewSelection(), false);
	onlyNull->SetRecordNumbers({ 2 });
	// The three totals 1.5, 2.5 and 4 give the sum 8, the average 8 / 3 and the sum of squares
	// 2.25 + 6.25 + 16 = 24.5. Kind 8 counts records, including the one without a total. With no
	// values the sum is 0, while the average and the largest value fail.
	struct Case {
		CDBQzSelection* selection;
		sLONG kind;
		bool ok;
		uBYTE cellKind;
		double value;
	} cases[] = {
		{ four.Get(), 1, true, lkReal, 8 },
		{ four.Get(), 2, true, lkReal, 8.0 / 3 }, // the record without a value is not counted
		{ four.Get(), 3, true, lkReal, 4 },
		{ four.Get(), 4, true, lkReal, 1.5 },
		{ four.Get(), 5, true, lkReal, 24.5 },
		{ four.Get(), 8, true, lkLongInteger, 4 },
		{ four.Get(), 6, false, lkUndefined, 0 }, // refused on this path
		{ four.Get(), 7, false, lkUndefined, 0 },
		{ four.Get(), 9, false, lkUndefined, 0 },
		{ none.Get(), 1, true, lkReal, 0 },
		{ none.Get(), 2, false, lkUndefined, 0 },
		{ onlyNull.Get(), 3, false, lkUndefined, 0 },
		{ none.Get(), 8, true, lkLongInteger, 0 },
	};
	for (const Case& c : cases) {
		LanguageValue cell{};
		// Set beforehand, so that a refused statistic can be seen to leave the cell undefined.
		cell.fKind = lkUndefined;
		EXPECT_EQ(Invoices()->ComputeStatistic(kInvoiceTotal, c.kind, c.selection, cell, 0), c.ok) << c.kind;
		EXPECT_EQ(cell.fKind, c.cellKind) << c.kind;
		if (cell.fKind == lkReal) {
			// Compared with a tolerance, since 8 / 3 has no exact double.
			EXPECT_NEAR(CellGet<double>(&cell, kValueOffset), c.value, 1e-9) << c.kind;
		} else if (cell.fKind == lkLongInteger) {
			EXPECT_EQ(CellGet<int32_t>(&cell, kValueOffset), sLONG(c.value)) << c.kind;
		}
	}
	// A text field has no sum.
	LanguageValue cell{};
	EXPECT_FALSE(Invoices()->ComputeStatistic(kInvoiceCustomer, 1, four.Get(), cell, 0));
}

} // namespace
