// Subtables of the engine table contexts: the subtable context of a parent without record,
// one whose record has subrecords (positioned before the first, none loaded), subrecords made
// and deleted in memory and written by the parent's save in its transaction (a cancelled
// transaction leaves no row; a reopened file has them), statistics over subrecords, formulas
// applied to the subselection, subrecords into arrays, and one-records of subrecords.

#include "EngineTableSupport.h"

#include "database/access/ArrayTransfers.h"
#include "database/access/FormulaExpressions.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBTableContext_dbqz_SubTable.h"
#include "database/access/VSortLines.h"
#include "language/datasources/VDataSource.h"
#include "language/context/VLanguageTransferArray.h"
#include "language/datasources/VDataSource_array.h"
#include "forms/lists/sousrec.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "platform/base/VString.h"
#include "platform/engine/CDBQzRelation.h"
#include "platform/engine/CDBQzSubTableValue.h"
#include "platform/engine/DBQzErrors.h"

#include <cmath>
#include <memory>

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
	// A new invoice with subrecords of these amounts (NAN: no amount) and labels ("line" when
	// none is given), saved; its number.
	sLONG AddInvoice(sLONG inNumber, const std::vector<double>& inAmounts, const std::vector<const char*>& inLabels = {})
	{
		EXPECT_TRUE(Invoices()->CreateRecord(0));
		CDBQzRecord* invoice = Invoices()->GetCurrentEngineRecord();
		invoice->GetFieldValue(kInvoiceNumber).GetValue()->FromLong(inNumber);
		invoice->TouchField(kInvoiceNumber);
		for (double amount : inAmounts) {
			EXPECT_TRUE(Lines()->CreateAndSaveRecord());
			CDBQzRecord* line = Lines()->GetCurrentRecord()->GetEngineRecord();
			if (!std::isnan(amount)) {
				line->GetFieldValue(kLineAmount).GetValue()->FromReal(amount);
				line->TouchField(kLineAmount);
			}
			size_t index = size_t(Lines()->CountRecordsInTable() - 1);
			line->GetFieldValue(kLineLabel).GetValue()->FromString(VString(index < inLabels.size() ? inLabels[index] : "line"));
			line->TouchField(kLineLabel);
		}
		EXPECT_TRUE(Invoices()->SaveCurrentRecord(0));
		return Invoices()->GetCurrentRecordNumber();
	}
	// The amounts of the saved subrecords of invoice record 0, in storage order.
	std::string StoredAmounts() const { return SQL("SELECT group_concat(f2, ' ') FROM (SELECT f2 FROM t3 WHERE f1 = 0 ORDER BY rowid)"); }
	static double Amount(VDBTableContext* inLines)
	{
		CDBQzRecord* record = inLines->GetCurrentRecord()->GetEngineRecord();
		return record ? record->GetFieldValue(kLineAmount).GetValue()->GetReal() : -1;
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
	ASSERT_TRUE(lines->GoToRecord(2, 0)); // a subrecord's number is its index
	EXPECT_EQ(Amount(lines), 30);
	uLONG stamp = lines->GetSelectionStamp();

	// A deletion and a new subrecord stay in memory until the parent's save.
	ASSERT_TRUE(lines->DeleteRecordAt(1, 0));
	EXPECT_NE(lines->GetSelectionStamp(), stamp);
	ASSERT_TRUE(lines->CreateAndSaveRecord());
	EXPECT_EQ(lines->GetPositionInSelection(), 2);
	lines->GetCurrentRecord()->GetEngineRecord()->GetFieldValue(kLineAmount).GetValue()->FromReal(40);
	lines->GetCurrentRecord()->GetEngineRecord()->TouchField(kLineAmount);
	EXPECT_EQ(SQL("SELECT count(*) FROM t3 WHERE f1 = 0"), "3\n");
	ASSERT_TRUE(Invoices()->SaveCurrentRecord(0)); // the invoice itself did not change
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

// The parent counts as modified when a subrecord was changed, added or deleted, not when one
// was only read; its save leaves it unmodified again.
TEST_F(Subtables, AChangedSubrecordModifiesItsParent)
{
	const sLONG first = AddInvoice(1, { 10, 20 });
	ASSERT_TRUE(Invoices()->GoToRecord(first, 0));
	EXPECT_FALSE(Invoices()->IsCurrentRecordModified(false));
	ASSERT_TRUE(Lines()->GoToSelectedRecord(1, 0));
	EXPECT_EQ(Amount(Lines()), 20);
	EXPECT_FALSE(Invoices()->IsCurrentRecordModified(false));
	CDBQzRecord* line = Lines()->GetCurrentRecord()->GetEngineRecord();
	line->GetFieldValue(kLineAmount).GetValue()->FromReal(25);
	line->TouchField(kLineAmount);
	EXPECT_TRUE(Invoices()->IsCurrentRecordModified(false));
	ASSERT_TRUE(Invoices()->SaveCurrentRecord(0));
	EXPECT_FALSE(Invoices()->IsCurrentRecordModified(false));
	EXPECT_EQ(StoredAmounts(), "10.0 25.0\n");

	ASSERT_TRUE(Lines()->DeleteRecordAt(0, 0));
	EXPECT_TRUE(Invoices()->IsCurrentRecordModified(false));
	ASSERT_TRUE(Invoices()->SaveCurrentRecord(0));
	EXPECT_FALSE(Invoices()->IsCurrentRecordModified(false));
	EXPECT_EQ(StoredAmounts(), "25.0\n");
	ASSERT_TRUE(Lines()->CreateAndSaveRecord());
	EXPECT_TRUE(Invoices()->IsCurrentRecordModified(false));
}

TEST_F(Subtables, ACancelledTransactionLeavesNoSubrecord)
{
	ASSERT_TRUE(fA->StartTransaction());
	AddInvoice(1, { 1, 2 });
	EXPECT_EQ(SQL("SELECT count(*) FROM t3"), "0\n"); // not committed yet
	ASSERT_TRUE(fA->CancelTransaction());
	EXPECT_EQ(SQL("SELECT count(*) FROM t3"), "0\n");
	EXPECT_EQ(SQL("SELECT count(*) FROM t2"), "0\n");

	ASSERT_TRUE(fA->StartTransaction());
	AddInvoice(2, { 3 });
	ASSERT_TRUE(fA->ValidateTransaction());
	EXPECT_EQ(SQL("SELECT count(*) FROM t3"), "1\n");
}

TEST_F(Subtables, ASnapshotGivesASubrecordItsValuesBack)
{
	const sLONG first = AddInvoice(1, { 10, 20 });
	ASSERT_TRUE(Invoices()->GoToRecord(first, 0));
	VDBTableContext_dbqz_SubTable* lines = Lines();
	ASSERT_TRUE(lines->GoToSelectedRecord(1, 0));
	CDBQzSubTableValue* value = lines->GetValue();
	CDBQzRecord* line = lines->GetCurrentRecord()->GetEngineRecord();
	ASSERT_NE(value, nullptr);
	VError err = VE_OK;
	VRefPtr<CDBQzRecord> snapshot(value->TakeSnapshot(line, &err), false);
	ASSERT_TRUE(snapshot);

	// Changed after the snapshot, then given back: the values and the unchanged state of the
	// opening, so the parent's save writes nothing.
	line->GetFieldValue(kLineAmount).GetValue()->FromReal(99);
	line->TouchField(kLineAmount);
	line->GetFieldValue(kLineLabel).GetValue()->FromString(VString("changed"));
	line->TouchField(kLineLabel);
	ASSERT_TRUE(line->IsModified());
	EXPECT_EQ(value->RestoreSnapshot(line, *snapshot), VE_OK);
	EXPECT_EQ(Amount(lines), 20);
	EXPECT_FALSE(line->IsModified());
	EXPECT_FALSE(value->IsModified());
	ASSERT_TRUE(Invoices()->SaveCurrentRecord(0));
	EXPECT_EQ(StoredAmounts(), "10.0 20.0\n");

	// A snapshot of a subrecord changed before it keeps that change.
	line->GetFieldValue(kLineAmount).GetValue()->FromReal(25);
	line->TouchField(kLineAmount);
	VRefPtr<CDBQzRecord> changed(value->TakeSnapshot(line, &err), false);
	line->GetFieldValue(kLineAmount).GetValue()->FromReal(30);
	line->TouchField(kLineAmount);
	EXPECT_EQ(value->RestoreSnapshot(line, *changed), VE_OK);
	EXPECT_TRUE(line->IsModified());
	ASSERT_TRUE(Invoices()->SaveCurrentRecord(0));
	EXPECT_EQ(StoredAmounts(), "10.0 25.0\n");

	// Nothing is taken of a record the value does not hold, nor given back to a subrecord
	// deleted meanwhile.
	ASSERT_TRUE(lines->GoToSelectedRecord(0, 0));
	CDBQzRecord* other = lines->GetCurrentRecord()->GetEngineRecord();
	EXPECT_EQ(value->TakeSnapshot(Invoices()->GetCurrentEngineRecord(), &err), nullptr);
	EXPECT_EQ(err, VE_DBQZ_INVALID_ARGUMENT);
	VRefPtr<CDBQzRecord> gone(value->TakeSnapshot(other, &err), false);
	VRefPtr<CDBQzRecord> kept(other);
	ASSERT_TRUE(lines->DeleteRecordAt(0, 0));
	EXPECT_EQ(value->RestoreSnapshot(other, *gone), VE_DBQZ_INVALID_ARGUMENT);
	EXPECT_EQ(value->RestoreSnapshot(Invoices()->GetCurrentEngineRecord(), *gone), VE_DBQZ_INVALID_ARGUMENT);
}

// The list of a subform over the subtable, with its parent form on the invoice: a row
// opened keeps its subrecord's state at opening until the input ends.
TEST_F(Subtables, ASubformListGivesAnOpenedSubrecordItsStateBack)
{
	const sLONG first = AddInvoice(1, { 10, 20, 30 });
	ASSERT_TRUE(Invoices()->GoToRecord(first, 0));
	FormulaContext* language = NewLanguageContext(fA.Get());
	VFormContext parent(nullptr, language, Invoices()->GetTableProxy(), false);
	sousrec list(nullptr, nullptr, &parent, Invoices()->GetTableProxy()->GetSubtableProxyOfField(kInvoiceLines));
	ASSERT_EQ(list.GetTableContext(), Lines());
	EXPECT_EQ(list.GetRecordCount(), 3);

	// Changed, then cancelled: the values at opening come back, nothing is written.
	ASSERT_TRUE(list.LoadRowRecord(1, true, true));
	EXPECT_TRUE(list.HasSavedRecord());
	SetCurrentReal(Lines(), kLineAmount, 99);
	list.DropDetailRowChanges();
	EXPECT_FALSE(list.HasSavedRecord());
	EXPECT_EQ(Amount(Lines()), 20);
	EXPECT_FALSE(Lines()->GetValue()->IsModified());

	// Accepted: the change stays for the parent's save.
	ASSERT_TRUE(list.LoadRowRecord(2, true, true));
	SetCurrentReal(Lines(), kLineAmount, 35);
	list.AcceptDetailRow();
	EXPECT_FALSE(list.HasSavedRecord());
	EXPECT_EQ(Amount(Lines()), 35);

	// Given back only while the subrecord is still the current one; dropped, never.
	ASSERT_TRUE(list.LoadRowRecord(0, true, true));
	SetCurrentReal(Lines(), kLineAmount, 5);
	ASSERT_TRUE(Lines()->GoToSelectedRecord(1, 0));
	list.RestoreSavedRecord();
	EXPECT_FALSE(list.HasSavedRecord());
	ASSERT_TRUE(list.LoadRowRecord(0, true, true));
	EXPECT_EQ(Amount(Lines()), 5);
	SetCurrentReal(Lines(), kLineAmount, 6);
	list.DropSavedRecord();
	list.RestoreSavedRecord();
	EXPECT_EQ(Amount(Lines()), 6);

	// A new subrecord abandoned leaves the subselection.
	ASSERT_TRUE(list.CreateRecord(true));
	EXPECT_EQ(list.GetRecordCount(), 4);
	EXPECT_FALSE(list.HasSavedRecord());
	EXPECT_TRUE(list.DeleteDetailRow(int32_t(Lines()->GetPositionInSelection())));
	EXPECT_EQ(list.GetRecordCount(), 3);
	ASSERT_TRUE(Invoices()->SaveCurrentRecord(0));
	EXPECT_EQ(StoredAmounts(), "6.0 20.0 35.0\n");
}

TEST_F(Subtables, ASubtableIsInItsParentsReadOnlyState)
{
	EXPECT_FALSE(Invoices()->IsReadOnlyState());
	EXPECT_FALSE(Lines()->IsReadOnlyState());
	Invoices()->SetReadOnly(true);
	EXPECT_TRUE(Invoices()->IsReadOnlyState());
	EXPECT_TRUE(Lines()->IsReadOnlyState());
	Invoices()->SetReadOnly(false);
	EXPECT_FALSE(Lines()->IsReadOnlyState());
	// A process of its own keeps the state of its own tables.
	VRefPtr<VDBBaseContext_dbqz> other = NewProcess("Process B");
	Table(other.Get(), recordtest::kInvoices)->SetReadOnly(true);
	EXPECT_FALSE(Lines()->IsReadOnlyState());
}

// A list of a table's records opens a row without a snapshot: its record is saved by its own
// input, never given back.
TEST_F(Subtables, ATableRowOpenedFromAListTakesNoSnapshot)
{
	AddInvoice(1, { 10 });
	AddInvoice(2, {});
	Invoices()->SelectAllRecords(0);
	FormulaContext* language = NewLanguageContext(fA.Get());
	VFormContext parent(nullptr, language, Invoices()->GetTableProxy(), false);
	sousrec list(nullptr, nullptr, &parent, Invoices()->GetTableProxy());
	ASSERT_EQ(list.GetRecordCount(), 2);
	ASSERT_TRUE(list.LoadRowRecord(1, true, true));
	EXPECT_FALSE(list.HasSavedRecord());
	EXPECT_EQ(CurrentLong(Invoices(), kInvoiceNumber), 2);
	EXPECT_FALSE(list.LoadRowRecord(2, true, true));
	// Without a parent entry nothing may be added.
	EXPECT_FALSE(list.IsEntryModifying());
	EXPECT_FALSE(list.OpenNewRecord(1));
	EXPECT_EQ(list.GetRecordCount(), 2);
}

TEST_F(Subtables, SubrecordsAreQueriedAndSorted)
{
	AddInvoice(1, { 30, 10, NAN, 20 });
	VDBTableContext_dbqz_SubTable* lines = Lines();
	FormulaContext* language = NewLanguageContext(fA.Get());
	language->fCondition = [&] { return Amount(Lines()) >= 20; };
	ASSERT_TRUE(lines->QueryByFormula(language, nullptr, 0, nullptr, VQuerySettings()));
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
		EXPECT_FALSE(lines->QueryByFormula(language, nullptr, 0, nullptr, settings)) << which;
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
		amounts.push_back(record->GetFieldValue(kLineAmount).GetValue()->IsNull() ? -1 : Amount(lines));
	}
	EXPECT_EQ(amounts, (std::vector<double>{ 30, 20, 10, -1 })); // descending, no value last
}

TEST_F(Subtables, WithoutTheLanguageNoFormulaRunsOverSubrecords)
{
	AddInvoice(1, { 30, 10, 20 });
	VDBTableContext_dbqz_SubTable* lines = Lines();
	FormulaContext* language = NewLanguageContext(fA.Get());
	language->fCondition = [] { return true; };
	const sLONG before = lines->CountRecordsInSelection();
	StServiceInstaller<IFormulaExpressions> none(FormulaExpressionsSlot(), nullptr);
	EXPECT_FALSE(lines->QueryByFormula(language, nullptr, 0, nullptr, VQuerySettings()));
	EXPECT_EQ(lines->CountRecordsInSelection(), before) << "the subselection as it was";
	EXPECT_FALSE(lines->ApplyFormulaToSelection(language, nullptr));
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
		{ { 2, 4, none, 6 }, 8, true, 4 }, // the count is the subselection's
		{ { 7 }, 7, true, 0 }, // one value varies by nothing
		{ { 7 }, 6, true, 0 },
		{ {}, 2, false, 0 }, // nothing to divide by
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

// An array cell of the kind with its data source.
struct ArrayCell {
	explicit ArrayCell(uBYTE inKind)
	{
		fCell.fKind = lkUndefined;
		EXPECT_EQ(MakeLanguageArrayValue(fCell, inKind, 0, 0), 0);
		fSource = VRefPtr<VDataSource>(new VDataSource_cell(fCell), false);
	}
	~ArrayCell()
	{
		fSource = nullptr;
		ClearLanguageValue(fCell);
	}
	std::vector<double> Values()
	{
		VDataSource_array array(fSource.Get());
		std::vector<double> values;
		for (int32_t i = 1; i <= array.GetArraySize(); ++i) {
			VValueSingle* value = nullptr;
			EXPECT_EQ(array.GetElementVValue(i, &value, false), 0);
			values.push_back(value ? value->GetReal() : -99);
			delete value;
		}
		return values;
	}
	LanguageValue fCell{};
	VRefPtr<VDataSource> fSource;
};

TEST_F(Subtables, AFormulaAppliedToTheSubselectionChangesItsSubrecordsOnly)
{
	AddInvoice(1, { 1, 2, 3, 4 });
	VDBTableContext_dbqz_SubTable* lines = Lines();
	FormulaContext* language = NewLanguageContext(fA.Get());
	language->fCondition = [&] { return int(Amount(Lines())) % 2 == 0; };
	ASSERT_TRUE(lines->QueryByFormula(language, nullptr, 0, nullptr, VQuerySettings()));
	ASSERT_EQ(lines->CountRecordsInSelection(), 2);
	language->fCondition = nullptr;
	std::vector<double> seen;
	language->fFormula = [&] {
		CDBQzRecord* line = Lines()->GetCurrentRecord()->GetEngineRecord();
		seen.push_back(line->GetFieldValue(kLineAmount).GetValue()->GetReal());
		line->GetFieldValue(kLineAmount).GetValue()->FromReal(seen.back() * 10);
		line->TouchField(kLineAmount);
		return int16_t(0);
	};
	ASSERT_TRUE(lines->ApplyFormulaToSelection(language, nullptr));
	EXPECT_EQ(seen, (std::vector<double>{ 2, 4 }));
	EXPECT_EQ(lines->GetPositionInSelection(), 0);
	EXPECT_EQ(StoredAmounts(), "1.0 2.0 3.0 4.0\n"); // written by the parent's save only
	ASSERT_TRUE(Invoices()->SaveCurrentRecord(0));
	EXPECT_EQ(StoredAmounts(), "1.0 20.0 3.0 40.0\n");

	// A failing formula stops at once.
	language->fRuns = 0;
	language->fFormula = [] { return int16_t(-1); };
	EXPECT_FALSE(lines->ApplyFormulaToSelection(language, nullptr));
	EXPECT_EQ(language->fRuns, 1);
}

TEST_F(Subtables, SubrecordsGoIntoArraysInSubselectionOrder)
{
	AddInvoice(1, { 30, 10, NAN, 20 });
	VDBTableContext_dbqz_SubTable* lines = Lines();
	FormulaContext* language = NewLanguageContext(fA.Get());
	language->fCondition = [&] { return Amount(Lines()) >= 10; };
	ASSERT_TRUE(lines->QueryByFormula(language, nullptr, 0, nullptr, VQuerySettings()));
	VSortLines order;
	ASSERT_TRUE(order.AddField(lines->GetTableProxy(), kLineAmount, 1, 1));
	ASSERT_TRUE(lines->SortSelection(order)); // amounts 10, 20, 30: subrecords 1, 3, 0
	struct Case {
		sLONG first;
		sLONG last;
		std::vector<double> amounts;
		std::vector<double> numbers;
	} cases[] = {
		{ 0, -1, { 10, 20, 30 }, { 1, 3, 0 } },
		{ 1, 1, { 20 }, { 3 } },
		{ 1, 99, { 20, 30 }, { 3, 0 } },
		{ 2, 0, {}, {} }, // the last before the first
		{ -1, 2, {}, {} },
		{ 3, -1, {}, {} },
	};
	for (const Case& c : cases) {
		ArrayCell amounts(lkRealArray);
		ArrayCell numbers(lkLongArray);
		{
			VDataSource_array stale(amounts.fSource.Get());
			ASSERT_EQ(stale.AppendReal(-5), 0);
		}
		std::vector<VArrayTransferElement> arrays;
		arrays.push_back(VArrayTransferElement{ std::make_unique<VLanguageTransferArray>(amounts.fSource.Get()), lines->GetTableProxy(), kLineAmount, VString() });
		arrays.push_back(VArrayTransferElement{ std::make_unique<VLanguageTransferArray>(numbers.fSource.Get()), lines->GetTableProxy(), 0, VString() });
		ASSERT_TRUE(lines->SelectionRangeToArrays(arrays, c.first, c.last)) << c.first << ".." << c.last;
		arrays.clear(); // written back
		EXPECT_EQ(amounts.Values(), c.amounts) << c.first << ".." << c.last;
		EXPECT_EQ(numbers.Values(), c.numbers) << c.first << ".." << c.last;
	}

	// An entry of another table: refused, nothing stored.
	ArrayCell amounts(lkRealArray);
	ArrayCell invoiceNumbers(lkLongArray);
	{
		VDataSource_array stale(amounts.fSource.Get());
		ASSERT_EQ(stale.AppendReal(-5), 0);
	}
	std::vector<VArrayTransferElement> arrays;
	arrays.push_back(VArrayTransferElement{ std::make_unique<VLanguageTransferArray>(amounts.fSource.Get()), lines->GetTableProxy(), kLineAmount, VString() });
	arrays.push_back(VArrayTransferElement{ std::make_unique<VLanguageTransferArray>(invoiceNumbers.fSource.Get()), Invoices()->GetTableProxy(), kInvoiceNumber, VString() });
	EXPECT_FALSE(lines->SelectionRangeToArrays(arrays, 0, -1));
	arrays.clear();
	EXPECT_EQ(amounts.Values(), (std::vector<double>{ -5 }));
}

TEST_F(Subtables, MovingToASubrecordLoadsItsOneRecords)
{
	// A line's label relates to a customer's name, automatically.
	VError err = VE_OK;
	VRefPtr<CDBQzRelation> relation(fHost.Engine()->CreateRelation(nullptr, fHost.Field(kLines, kLineLabel).Get(), fHost.Field(kCustomers, kCustomerName).Get(), VString("Line customer"), true, false, &err), false);
	ASSERT_EQ(err, VE_OK);
	fHost.Host()->SyncStructure(true);
	fA = NewProcess("Process A");
	VDBTableContext_dbqz_Table* customers = Table(fA.Get(), kCustomers);
	for (const char* name : { "Ada", "Bob" }) {
		ASSERT_TRUE(customers->CreateRecord(0));
		customers->GetCurrentEngineRecord()->GetFieldValue(kCustomerName).GetValue()->FromString(VString(name));
		customers->GetCurrentEngineRecord()->TouchField(kCustomerName);
		ASSERT_TRUE(customers->SaveCurrentRecord(0));
	}
	sLONG invoice = AddInvoice(1, { 1, 2, 3 }, { "Bob", "Ada", "Nobody" });
	ASSERT_TRUE(Invoices()->GoToRecord(invoice, 0));
	auto customerName = [&] {
		CDBQzRecord* record = customers->GetCurrentEngineRecord();
		VString name;
		if (record)
			record->GetFieldValue(kCustomerName).GetValue()->GetString(name);
		return name.ToUTF8();
	};
	struct Move {
		sLONG index;
		sLONG flags;
		std::string customer;
	} moves[] = {
		{ 1, 0x02, "Ada" },
		{ 0, 0, "Ada" }, // no relation flag: nothing loaded
		{ 0, 0x02, "Bob" },
		{ 2, 0x01, "Bob" }, // many-relations only: none end at a subrecord
		{ 2, 0x03, "" }, // no customer of that name
	};
	for (const Move& move : moves) {
		ASSERT_TRUE(Lines()->GoToSelectedRecord(move.index, move.flags)) << move.index;
		EXPECT_EQ(customerName(), move.customer) << move.index << " " << move.flags;
		// The parent stays on its record, the subtable context on the subrecord.
		EXPECT_EQ(Invoices()->GetCurrentRecordNumber(), invoice);
		EXPECT_EQ(Lines()->GetPositionInSelection(), move.index);
		EXPECT_EQ(Amount(Lines()), double(move.index + 1));
	}
}

} // namespace

TEST_F(Subtables, SubrecordsAreOrderedFoundAgainAndPutBackInStoredOrder)
{
	AddInvoice(1, { 30, 10, NAN, 20 }, { "c", "d", "a", "b" });
	// The table's context gives the subtable context of its subtable field only.
	EXPECT_EQ(Invoices()->GetSubtableContext(kInvoiceLines), Lines());
	EXPECT_EQ(Invoices()->GetSubtableContext(kInvoiceNumber), nullptr);
	VDBTableContext_dbqz_SubTable* lines = Lines();
	auto order = [&] {
		std::string labels;
		for (sLONG i = 0; i < lines->CountRecordsInSelection(); ++i) {
			EXPECT_TRUE(lines->GoToSelectedRecord(i, 0));
			VString label;
			lines->GetCurrentRecord()->GetEngineRecord()->GetFieldValue(kLineLabel).GetValue()->GetString(label);
			labels += label.ToUTF8();
		}
		return labels;
	};
	ASSERT_TRUE(lines->OrderSubrecords(kLineAmount, false));
	EXPECT_EQ(order(), "cbda"); // descending, no value last
	// Field 0: the first subfield a sort takes (the amount).
	ASSERT_TRUE(lines->OrderSubrecords(0, true));
	EXPECT_EQ(order(), "adbc");
	ASSERT_TRUE(lines->OrderSubrecords(kLineLabel, true));
	EXPECT_EQ(order(), "abcd");

	// Found again by its number among all (1: "d") wherever the order put it; a number the
	// subselection does not hold leaves no subrecord current.
	ASSERT_TRUE(lines->GoToSelectedRecord(3, 0));
	EXPECT_EQ(lines->GetCurrentSubrecordNumber(), 1);
	ASSERT_TRUE(lines->FindSubrecord(2));
	EXPECT_EQ(lines->GetPositionInSelection(), 0);
	EXPECT_EQ(lines->GetCurrentSubrecordNumber(), 2);
	EXPECT_TRUE(lines->SaveCurrentRecord(0));
	EXPECT_FALSE(lines->FindSubrecord(9));
	EXPECT_EQ(lines->GetCurrentSubrecordNumber(), -1);
	EXPECT_FALSE(lines->SaveCurrentRecord(0)); // nothing current to keep

	// The parent's reset: stored order, nothing current.
	ASSERT_TRUE(Invoices()->ResetSubrecordOrder());
	EXPECT_EQ(lines->GetCurrentSubrecordNumber(), -1);
	EXPECT_EQ(order(), "cdab");
	// A table whose subtables no process has walked has nothing to reset.
	EXPECT_FALSE(Table(fA.Get(), kCustomers)->ResetSubrecordOrder());
}
