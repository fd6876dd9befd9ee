// Subtables of the engine table contexts: the subtable context of a parent without record,
// one whose record has subrecords (positioned before the first, none loaded), subrecords made
// and deleted in memory and written by the parent's save in its transaction (a cancelled
// transaction leaves no row; a reopened file has them), and statistics over subrecords.

#include "EngineTableSupport.h"

#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBTableContext_dbqz_SubTable.h"
#include "database/access/VSortLines.h"
#include "language/values/LanguageValue.h"
#include "platform/base/VString.h"

#include <cmath>

using namespace ulmo;
using namespace recordtest;
using namespace enginetable;

namespace {

constexpr sWORD kLineAmount = 2;
constexpr sWORD kLineLabel = 3;

class Subtables : public EngineTablesTest {
protected:
	VDBTableContext_dbqz_SubTable* Lines()
	{
		VDBQzTableProxy* proxy = Invoices()->GetTableProxy()->GetSubtableProxyOfField(kInvoiceLines);
		return dynamic_cast<VDBTableContext_dbqz_SubTable*>(fA->GetTableContext(proxy, true));
	}
	// A new invoice with subrecords of these amounts (NAN: no amount), saved; its number.
	sLONG AddInvoice(sLONG inNumber, const std::vector<double>& inAmounts)
	{
		EXPECT_TRUE(Invoices()->CreateRecord(0));
		CDBQzRecord* invoice = Invoices()->GetCurrentEngineRecord();
		invoice->GetFieldValue(kInvoiceNumber)->FromLong(inNumber);
		invoice->TouchField(kInvoiceNumber);
		for (double amount : inAmounts) {
			EXPECT_TRUE(Lines()->CreateAndSaveRecord());
			CDBQzRecord* line = Lines()->GetCurrentRecord()->GetEngineRecord();
			if (!std::isnan(amount)) {
				line->GetFieldValue(kLineAmount)->FromReal(amount);
				line->TouchField(kLineAmount);
			}
			line->GetFieldValue(kLineLabel)->FromString(VString("line"));
			line->TouchField(kLineLabel);
		}
		EXPECT_TRUE(Invoices()->SaveCurrentRecord(0));
		return Invoices()->GetCurrentRecordNumber();
	}
	static double Amount(VDBTableContext* inLines)
	{
		CDBQzRecord* record = inLines->GetCurrentRecord()->GetEngineRecord();
		return record ? record->GetFieldValue(kLineAmount)->GetReal() : -1;
	}
};

TEST_F(Subtables, AParentWithoutRecordHasNoSubrecords)
{
	VDBTableContext_dbqz_SubTable* lines = Lines();
	ASSERT_NE(lines, nullptr);
	EXPECT_TRUE(lines->IsSubTable());
	EXPECT_EQ(lines->CountRecordsInSelection(), 0);
	EXPECT_EQ(lines->CountRecordsInTable(), 0);
	EXPECT_TRUE(lines->IsAfterLastRecord());
	EXPECT_FALSE(lines->CreateAndSaveRecord());
	EXPECT_FALSE(lines->GoToSelectedRecord(0, 0));
	LanguageValue count{};
	EXPECT_TRUE(lines->ComputeStatistic(kLineAmount, 8, nullptr, count, 0));
	EXPECT_EQ(count.fKind, lkLongInteger);
	EXPECT_EQ(CellGet<int32_t>(&count, kValueOffset), 0);
}

TEST_F(Subtables, SubrecordsAreWrittenWithTheirParentAndReadBack)
{
	sLONG first = AddInvoice(1, { 10, 20, 30 });
	sLONG second = AddInvoice(2, { 5 });
	EXPECT_EQ(SQL("SELECT group_concat(f1 || ':' || f2, ' ') FROM (SELECT f1, f2 FROM t3 ORDER BY rowid)"), "0:10.0 0:20.0 0:30.0 1:5.0\n");

	// The parent moves to a record with three subrecords: position 1, none loaded.
	ASSERT_TRUE(Invoices()->GoToRecord(first, 0));
	VDBTableContext_dbqz_SubTable* lines = Lines();
	EXPECT_EQ(lines->CountRecordsInSelection(), 3);
	EXPECT_EQ(lines->GetPositionInSelection(), 0);
	EXPECT_EQ(lines->GetCurrentRecord()->GetEngineRecord(), nullptr);
	EXPECT_FALSE(lines->IsAfterLastRecord());
	ASSERT_TRUE(lines->GoToSelectedRecord(0, 0));
	EXPECT_EQ(Amount(lines), 10);
	ASSERT_TRUE(lines->GoToRecord(2, 0));	// a subrecord's number is its index
	EXPECT_EQ(Amount(lines), 30);
	uLONG stamp = lines->GetSelectionStamp();

	// A deletion and a new subrecord stay in memory until the parent's save.
	ASSERT_TRUE(lines->DeleteRecordAt(1, 0));
	EXPECT_NE(lines->GetSelectionStamp(), stamp);
	ASSERT_TRUE(lines->CreateAndSaveRecord());
	EXPECT_EQ(lines->GetPositionInSelection(), 2);
	lines->GetCurrentRecord()->GetEngineRecord()->GetFieldValue(kLineAmount)->FromReal(40);
	lines->GetCurrentRecord()->GetEngineRecord()->TouchField(kLineAmount);
	EXPECT_EQ(SQL("SELECT count(*) FROM t3 WHERE f1 = 0"), "3\n");
	ASSERT_TRUE(Invoices()->SaveCurrentRecord(0));	// the invoice itself did not change
	EXPECT_EQ(SQL("SELECT group_concat(f2, ' ') FROM (SELECT f2 FROM t3 WHERE f1 = 0 ORDER BY rowid)"), "10.0 30.0 40.0\n");

	// Mode 2 empties the subselection; all subrecords stay.
	ASSERT_TRUE(lines->DeleteRecordAt(0, 2));
	EXPECT_EQ(lines->CountRecordsInSelection(), 0);
	EXPECT_EQ(lines->CountRecordsInTable(), 2);
	lines->SelectAllRecords(0);
	EXPECT_EQ(lines->CountRecordsInSelection(), 2);
	EXPECT_EQ(Amount(lines), 30);

	// Moving the parent drops the unsaved deletion.
	ASSERT_TRUE(Invoices()->GoToRecord(second, 0));
	EXPECT_EQ(Lines()->CountRecordsInTable(), 1);
	ASSERT_TRUE(Invoices()->GoToRecord(first, 0));
	EXPECT_EQ(Lines()->CountRecordsInTable(), 3);

	// After closing and opening the files again.
	fLanguageContexts.clear();
	fA = nullptr;
	fOwners.clear();
	fHost.Close();
	ASSERT_TRUE(fHost.Open(fFolder.Path("structure.qzs"), fFolder.Path("data.qzd")));
	fA = NewProcess("Process A");
	ASSERT_TRUE(Invoices()->GoToRecord(first, 0));
	EXPECT_EQ(Lines()->CountRecordsInSelection(), 3);
	ASSERT_TRUE(Lines()->GoToSelectedRecord(2, 0));
	EXPECT_EQ(Amount(Lines()), 40);
}

TEST_F(Subtables, ACancelledTransactionLeavesNoSubrecord)
{
	ASSERT_TRUE(fA->StartTransaction());
	AddInvoice(1, { 1, 2 });
	EXPECT_EQ(SQL("SELECT count(*) FROM t3"), "0\n");	// not committed yet
	ASSERT_TRUE(fA->CancelTransaction());
	EXPECT_EQ(SQL("SELECT count(*) FROM t3"), "0\n");
	EXPECT_EQ(SQL("SELECT count(*) FROM t2"), "0\n");

	ASSERT_TRUE(fA->StartTransaction());
	AddInvoice(2, { 3 });
	ASSERT_TRUE(fA->ValidateTransaction());
	EXPECT_EQ(SQL("SELECT count(*) FROM t3"), "1\n");
}

TEST_F(Subtables, SubrecordsAreQueriedAndSorted)
{
	AddInvoice(1, { 30, 10, NAN, 20 });
	VDBTableContext_dbqz_SubTable* lines = Lines();
	FormulaContext* language = NewLanguageContext(fA.Get());
	language->fCondition = [&] { return Amount(Lines()) >= 20; };
	ASSERT_TRUE(lines->QueryByFormula(language, nullptr, VQuerySettings()));
	EXPECT_EQ(lines->CountRecordsInSelection(), 2);
	EXPECT_EQ(lines->GetPositionInSelection(), 0);
	EXPECT_EQ(Amount(lines), 30);

	// Another destination, a mode or a limit: refused, the subselection as it was.
	for (int which = 0; which < 3; ++which) {
		VQuerySettings settings;
		if (which == 0)
			settings.SetDestinationToSet(VString("found"));
		settings.SetScope(which == 1 ? kQueryAddToSelection : kQueryWholeTable);
		settings.SetLimit(which == 2 ? 1 : 0);
		EXPECT_FALSE(lines->QueryByFormula(language, nullptr, settings)) << which;
		EXPECT_EQ(lines->CountRecordsInSelection(), 2);
	}

	lines->SelectAllRecords(0);
	VSortLines order;
	ASSERT_TRUE(order.AddField(lines->GetTableProxy(), kLineAmount, 0, 1));
	ASSERT_TRUE(lines->SortSelection(order));
	std::vector<double> amounts;
	for (sLONG i = 0; i < lines->CountRecordsInSelection(); ++i) {
		ASSERT_TRUE(lines->GoToSelectedRecord(i, 0));
		CDBQzRecord* record = lines->GetCurrentRecord()->GetEngineRecord();
		amounts.push_back(record->GetFieldValue(kLineAmount)->IsNull() ? -1 : Amount(lines));
	}
	EXPECT_EQ(amounts, (std::vector<double>{ 30, 20, 10, -1 }));	// descending, no value last
}

TEST_F(Subtables, StatisticsCountOnlySubrecordsWithAValue)
{
	const double none = NAN;
	struct Case {
		std::vector<double> amounts;
		sLONG kind;
		bool ok;
		double value;
	} cases[] = {
		{ { 2, 4, none, 6 }, 1, true, 12 },
		{ { 2, 4, none, 6 }, 2, true, 4 },
		{ { 2, 4, none, 6 }, 3, true, 6 },
		{ { 2, 4, none, 6 }, 4, true, 2 },
		{ { 2, 4, none, 6 }, 5, true, 56 },
		{ { 2, 4, none, 6 }, 7, true, 4 },
		{ { 2, 4, none, 6 }, 6, true, 2 },
		{ { 2, 4, none, 6 }, 8, true, 4 },	// the count is the subselection's
		{ { 7 }, 7, true, 0 },	// one value varies by nothing
		{ { 7 }, 6, true, 0 },
		{ {}, 2, false, 0 },	// nothing to divide by
		{ {}, 6, false, 0 },
		{ {}, 7, false, 0 },
		{ { none }, 2, false, 0 },
		{ {}, 1, true, 0 },
		{ { 2, 4 }, 9, false, 0 },
	};
	sLONG number = 0;
	for (const Case& c : cases) {
		AddInvoice(++number, c.amounts);
		LanguageValue cell{};
		EXPECT_EQ(Lines()->ComputeStatistic(kLineAmount, c.kind, nullptr, cell, 0), c.ok) << c.kind << " of " << c.amounts.size();
		if (c.ok && cell.fKind == lkReal) {
			EXPECT_NEAR(CellGet<double>(&cell, kValueOffset), c.value, 1e-9) << c.kind;
		} else if (c.ok) {
			EXPECT_EQ(cell.fKind, lkLongInteger) << c.kind;
			EXPECT_EQ(CellGet<int32_t>(&cell, kValueOffset), sLONG(c.value)) << c.kind;
		} else {
			EXPECT_EQ(cell.fKind, lkUndefined) << c.kind;
		}
	}
	// A text field has no sum.
	LanguageValue cell{};
	EXPECT_FALSE(Lines()->ComputeStatistic(kLineLabel, 1, nullptr, cell, 0));
}

}	// namespace
