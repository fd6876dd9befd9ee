// The printing totals over the records of a table: sums, averages, minimums and maximums of a
// field as the records are printed, and subtotals restarting after a break.

#include "support/TableFormProcessFixture.h"

#include "forms/printing/VPrintingAccumulateContext.h"
#include "language/commands/AggregateCommands.h"
#include "runtime/errors/LanguageErrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int16_t kPeople = 1;
constexpr int16_t kName = 1;
constexpr int16_t kAmount = 2;

// [People] (Name, Amount) with the amounts of the fixture's row.
class AmountsFixture : public TableFormProcessFixture {
protected:
	const char* GetDefinition() const override
	{
		return "<base name=\"Lists\"><table name=\"People\" id=\"1\">"
			   "<field name=\"Name\" id=\"1\" kind=\"alpha\" limiting_length=\"40\"/>"
			   "<field name=\"Amount\" id=\"2\" kind=\"real\"/></table></base>";
	}

	// Each record of the selection in turn, as a print run reaches it: the totals, then the
	// subtotals from the level of the break before it.
	void PrintRecords(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, VPrintingAccumulateContext& ioTotals, const std::vector<int32_t>& inBreakLevels = {})
	{
		VDBTableContext* table = inContext->GetBaseContext()->GetTableContext(inTable, false);
		ASSERT_NE(table, nullptr);
		ioTotals.fRecordCount = table->CountRecordsInSelection();
		for (ulmo::sLONG n = 0; n < ioTotals.fRecordCount; ++n) {
			ASSERT_TRUE(table->GoToSelectedRecord(n, 0));
			ioTotals.AccumulateTotals(inContext);
			ioTotals.AccumulateSubtotals(inContext, size_t(n) < inBreakLevels.size() ? inBreakLevels[size_t(n)] : VPrintingAccumulateContext::kMaxBreakLevel + 1);
		}
	}
};

struct StatisticsCase {
	const char* fWhat;
	const char* fSQL;
	double fSum, fAverage, fMinimum, fMaximum;
};

class PrintingTotals : public AmountsFixture, public testing::WithParamInterface<StatisticsCase> {
protected:
	const char* GetRecordsSQL() const override { return GetParam().fSQL; }
};

TEST_P(PrintingTotals, StatisticsOfTheRecordsPrinted)
{
	const StatisticsCase& c = GetParam();
	RunInTableProcess([&](VDBLanguageContext* inContext, VDBQzTableProxy* inTable) {
		VPrintingAccumulateContext totals;
		totals.AddFieldAccumulators(kPeople, kAmount);
		EXPECT_EQ(totals.CountTotals(), 5);
		EXPECT_EQ(totals.CountSubtotals(), 3);
		PrintRecords(inContext, inTable, totals);
		const double expected[] = { c.fSum, c.fAverage, c.fMaximum, c.fMinimum };
		for (int32_t code = 1; code <= 4; ++code) {
			StLanguageValue result;
			ASSERT_EQ(totals.GetFieldStatistic(inContext, code, kPeople, kAmount, result.Get()), 0) << c.fWhat;
			ASSERT_EQ(result->fKind, lkReal) << c.fWhat;
			EXPECT_DOUBLE_EQ(CellGet<double>(&result.Get(), kValueOffset), expected[code - 1]) << c.fWhat << ", statistic " << code;
		}
		StLanguageValue text;
		EXPECT_EQ(totals.GetFieldStatistic(inContext, 1, kPeople, kName, text.Get()), kErrorFieldNotNumeric) << c.fWhat;
		// A field never accumulated has no total.
		EXPECT_EQ(totals.FindTotal(VPrintingAccumulateContext::kSum, kName, kPeople, 0, nullptr), 0);
	});
}

INSTANTIATE_TEST_SUITE_P(Amounts, PrintingTotals,
	testing::Values(StatisticsCase{ "2, 4, 9", "INSERT INTO t1(rec, f1, f2) VALUES (0, 'a', 2), (1, 'b', 4), (2, 'c', 9);", 15, 5, 2, 9 },
		StatisticsCase{ "the maximum of negatives", "INSERT INTO t1(rec, f1, f2) VALUES (0, 'a', -3), (1, 'b', -5);", -8, -4, -5, -3 },
		StatisticsCase{ "no record", "", 0, 0, 0, 0 }));

class PrintingAggregates : public AmountsFixture {
protected:
	const char* GetRecordsSQL() const override { return "INSERT INTO t1(rec, f1, f2) VALUES (0, 'a', 2), (1, 'b', 4), (2, 'c', 9);"; }
};

// The aggregate commands answer from the process's totals while it prints, and leave the
// selection's aggregates to the table contexts otherwise.
TEST_F(PrintingAggregates, ComeFromTheTotalsWhileTheProcessPrints)
{
	RunInTableProcess([&](VDBLanguageContext* inContext, VDBQzTableProxy* inTable) {
		VQzTask* process = GetCurrentProcessContext();
		ASSERT_NE(process, nullptr);
		VPrintingAccumulateContext* totals = GetPrintingAccumulateContext(process, true);
		ASSERT_NE(totals, nullptr);
		EXPECT_EQ(GetPrintingAccumulateContext(process, false), totals);
		totals->AddFieldAccumulators(kPeople, kAmount);
		PrintRecords(inContext, inTable, *totals);
		const struct {
			int32_t fKind;
			double fValue;
		} expected[] = { { kAggregateSum, 15 }, { kAggregateAverage, 5 }, { kAggregateMaximum, 9 }, { kAggregateMinimum, 2 }, { kAggregateSumOfSquares, 101 },
			{ kAggregateVariance, 13 }, { kAggregateStandardDeviation, std::sqrt(13.0) } };
		StLanguageValue value;
		int32_t error = -1;
		EXPECT_FALSE(PrintingAggregatesSlot().Get().ComputePrintingAggregate(inContext, kPeople, kAmount, nullptr, kAggregateSum, value.Get(), error)) << "not printing";
		process->SetPrintingInProgress(true);
		for (const auto& e : expected) {
			ASSERT_TRUE(PrintingAggregatesSlot().Get().ComputePrintingAggregate(inContext, kPeople, kAmount, nullptr, e.fKind, value.Get(), error)) << e.fKind;
			ASSERT_EQ(error, 0) << e.fKind;
			EXPECT_DOUBLE_EQ(CellGet<double>(&value.Get(), kValueOffset), e.fValue) << e.fKind;
			ClearLanguageValue(value.Get());
		}
		ASSERT_TRUE(PrintingAggregatesSlot().Get().ComputePrintingAggregate(inContext, kPeople, kName, nullptr, kAggregateVariance, value.Get(), error));
		EXPECT_EQ(error, kErrorFieldNotNumeric);
		process->SetPrintingInProgress(false);
		process->SetPrintingTotals(nullptr);
	});
}

class PrintingSubtotals : public AmountsFixture {
protected:
	const char* GetRecordsSQL() const override { return "INSERT INTO t1(rec, f1, f2) VALUES (0, 'a', 10), (1, 'b', 20), (2, 'c', 30), (3, 'd', 5), (4, 'e', 7);"; }
};

// Lyon 10, 20, 30 then Paris 5, 7: a break at level 1 before the fourth record restarts the
// subtotals of levels 1 and 2; level 0 runs over the whole selection.
TEST_F(PrintingSubtotals, RestartAfterABreakFromItsLevel)
{
	RunInTableProcess([&](VDBLanguageContext* inContext, VDBQzTableProxy* inTable) {
		VPrintingAccumulateContext totals;
		totals.fBreakLevels = 2;
		totals.AddFieldAccumulators(kPeople, kAmount);
		totals.AddFieldAccumulators(kPeople, kAmount); // the first of two is read
		totals.ResetBreaks();
		EXPECT_EQ(totals.CountSubtotals(), 0);
		totals.AddFieldAccumulators(kPeople, kAmount);
		EXPECT_TRUE(totals.fFirstRecordPending);
		PrintRecords(inContext, inTable, totals, { 21, 21, 21, 1, 21 });
		EXPECT_FALSE(totals.fFirstRecordPending);
		const auto subtotal = [&](int32_t inLevel) { return totals.GetSubtotal(VPrintingAccumulateContext::kSum, kAmount, kPeople, inLevel, nullptr); };
		EXPECT_DOUBLE_EQ(subtotal(0), 72);
		EXPECT_DOUBLE_EQ(subtotal(1), 12);
		EXPECT_DOUBLE_EQ(subtotal(2), 12);
		EXPECT_DOUBLE_EQ(subtotal(3), 0); // above the run's levels
		EXPECT_DOUBLE_EQ(subtotal(21), 0);
		EXPECT_DOUBLE_EQ(subtotal(-1), 0);
		EXPECT_DOUBLE_EQ(totals.GetTotal(VPrintingAccumulateContext::kSum, kAmount, kPeople, nullptr), 72);
		EXPECT_EQ(totals.FindTotal(VPrintingAccumulateContext::kSum, kAmount, kPeople, 0, nullptr), 1);
	});
}

TEST(PrintingStatisticResults, TakeTheKindOfTheCellOrOfTheSource)
{
	VPrintingAccumulateContext totals;
	totals.fRecordCount = 4;
	struct Case {
		const char* fWhat;
		uBYTE fCellKind;
		uBYTE fSourceKind;
		int32_t fCode;
		double fValue;
		uBYTE fKind;
		double fResult;
	};
	const Case cases[] = {
		{ "a real", lkReal, lkInteger, 1, 7.5, lkReal, 7.5 },
		{ "an average", lkUndefined, lkReal, 2, 10, lkReal, 2.5 },
		{ "a time source", lkUndefined, lkTime, 2, 6, lkTime, 2 }, // 1.5 rounded away from 0
		{ "a time cell", lkTime, lkReal, 1, 3.4, lkTime, 3 },
		{ "a boolean cell", lkBoolean, lkReal, 1, 3, lkBoolean, 0 },
	};
	for (const Case& c : cases) {
		StLanguageValue cell;
		InitLanguageValue(c.fCellKind, 0, cell.Get());
		ASSERT_EQ(totals.StoreStatisticResult(c.fCode, c.fValue, c.fSourceKind, cell.Get()), 0) << c.fWhat;
		EXPECT_EQ(cell->fKind, c.fKind) << c.fWhat;
		if (c.fKind == lkReal) {
			EXPECT_DOUBLE_EQ(CellGet<double>(&cell.Get(), kValueOffset), c.fResult) << c.fWhat;
		} else if (c.fKind == lkTime) {
			EXPECT_EQ(CellGet<int32_t>(&cell.Get(), kValueOffset), int32_t(c.fResult)) << c.fWhat;
		}
	}
	VPrintingAccumulateContext empty;
	StLanguageValue average;
	ASSERT_EQ(empty.StoreStatisticResult(2, 10, lkReal, average.Get()), 0);
	EXPECT_DOUBLE_EQ(CellGet<double>(&average.Get(), kValueOffset), 0); // no record: 0
}

} // namespace
