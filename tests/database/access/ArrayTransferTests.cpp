// Whole columns between arrays and a table's selection: the pending pairs and their checks,
// arrays of unequal sizes refused before anything is written, records updated then made in
// one transaction, records held elsewhere collected, and a selection read into arrays of the
// fields' kinds (record numbers, 64-bit integers as reals) in selection order.

#include "EngineTableSupport.h"

#include "../../support/CatalogFixture.h"
#include "database/access/ArrayTransfers.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "values/LanguageArray.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzSelection.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;
using namespace recordtest;
using namespace enginetable;

namespace {

// Has to equal the place that Big takes when SetUp adds it behind the fields the invoices table
// already has.
constexpr sWORD kInvoiceBig = 8;

// An array variable: its cell and a data source over it.
struct ArrayVariable {
	explicit ArrayVariable(uBYTE inKind, int32_t inWidth = 0)
	{
		fCell.fKind = lkUndefined;
		EXPECT_EQ(MakeLanguageArrayValue(fCell, inKind, inWidth, 0), 0);
		fSource = VRefPtr<VDataSource>(new VDataSource_cell(fCell), false);
	}
	~ArrayVariable() { ClearLanguageValue(fCell); }
	// The destructor clears the cell, so a copy would clear the same contents twice, and its
	// source would still work on the first object's cell.
	ArrayVariable(const ArrayVariable&) = delete;
	ArrayVariable& operator=(const ArrayVariable&) = delete;

	// Values are added behind those already there; on a new array they become elements 1, 2 and so
	// on.
	void Longs(const std::vector<sLONG>& inValues)
	{
		VDataSource_array array(fSource.Get());
		for (sLONG v : inValues)
			EXPECT_EQ(array.AppendNumber(v), 0);
	}
	void Reals(const std::vector<double>& inValues)
	{
		VDataSource_array array(fSource.Get());
		for (double v : inValues)
			EXPECT_EQ(array.AppendReal(v), 0);
	}
	std::vector<double> Numbers() const
	{
		// Reals and longs both come out as double, so one type of expected list serves arrays
		// whose kind a transfer has changed. A cell that is not a real is read as a 32-bit
		// integer: text arrays need Texts instead.
		return Read<double>([](const LanguageValue& inCell) { return inCell.fKind == lkReal ? CellGet<double>(&inCell, kValueOffset) : double(CellGet<int32_t>(&inCell, kValueOffset)); });
	}
	std::vector<VString> Texts() const
	{
		std::vector<VString> values;
		VDataSource_array array(fSource.Get());
		for (int32_t i = 1; i <= array.GetArraySize(); ++i) {
			VString text;
			EXPECT_EQ(array.GetElementString(i, text), 0);
			values.push_back(text);
		}
		return values;
	}
	template <typename T, typename F>
	std::vector<T> Read(F inRead) const
	{
		std::vector<T> values;
		VDataSource_array array(fSource.Get());
		for (int32_t i = 1; i <= array.GetArraySize(); ++i) {
			// A new element in each pass, gone at its end, so inRead must return a value of its
			// own and no pointer into the cell.
			StLanguageValue element;
			EXPECT_EQ(array.GetElementValue(i, *element), 0);
			values.push_back(inRead(*element));
		}
		return values;
	}

	LanguageValue fCell{};
	VRefPtr<VDataSource> fSource;
};

// Each test starts from three invoices, records 0 to 2, numbered 1 to 3, with customers Ann, Bob
// and Ann. Select sets the current selection in a chosen order, a transfer runs on it, and the
// result is read from the arrays or through SQL. Record numbers thus start at 0 and invoice
// numbers at 1, which keeps the two apart in the expected lists.
class ArrayTransfers : public EngineTablesTest {
protected:
	void SetUp() override
	{
		EngineTablesTest::SetUp();
		qztest::NewField(fHost.Table(kInvoices), "Big", qztest::Def(DBK_LONG8));
		// The structure is brought up to date after the field is added and before the process and
		// its tables are made, so that they find Big.
		fHost.Host()->SyncStructure(true);
		fA = NewProcess("Process A");
		fLanguage = NewLanguageContext(fA.Get());
		MakeInvoices(3);
		CDBQzBaseContext* engine = fA->GetEngineContext();
		for (sLONG n = 0; n < 3; ++n) {
			VRefPtr<CDBQzRecord> record = fHost.Table(kInvoices)->LoadRecord(engine, n, true).ValueOr(nullptr);
			ASSERT_TRUE(record);
			// 5, 10 and 15 billion: none fits in 32 bits, so a transfer that narrowed the field to
			// a long would show.
			record->GetFieldValue(kInvoiceBig).GetValue()->FromLong8(sLONG8(5000000000LL) * (n + 1));
			record->TouchField(kInvoiceBig);
			record->GetFieldValue(kInvoiceCustomer).GetValue()->FromString(VString(n == 1 ? "Bob" : "Ann"));
			record->TouchField(kInvoiceCustomer);
			ASSERT_EQ(record->Save(), VE_OK);
		}
	}
	VDBQzTableProxy* Proxy(sWORD inTable) { return Table(fA.Get(), inTable)->GetTableProxy(); }
	void Select(const std::vector<sLONG>& inNumbers)
	{
		// The order given is kept and nothing is checked, so a test can also select records twice,
		// deleted ones or numbers never used.
		VRefPtr<CDBQzSelection> selection(fHost.Table(kInvoices)->NewSelection(), false);
		selection->SetRecordNumbers(inNumbers);
		Invoices()->SetCurrentSelection(selection.Get());
	}
	std::vector<sLONG> Selected() { return Invoices()->GetCurrentSelection()->GetRecordNumbers(); }

	FormulaContext* fLanguage = nullptr;
};

// The array's kind is checked when a pair is added, before any transfer. The expected code depends
// on the field: a text array is refused with 73 by the numeric fields, a long array with 52 by the
// text and BLOB fields.
TEST_F(ArrayTransfers, PairsAreCheckedAgainstTheFieldsType)
{
	struct Case {
		uBYTE arrayKind;
		sWORD table;
		sWORD field;
		sWORD error;
	} cases[] = {
		{ lkLongArray, kInvoices, kInvoiceNumber, 0 },
		{ lkRealArray, kInvoices, kInvoiceTotal, 0 },
		{ lkTextArray, kInvoices, kInvoiceNumber, 73 },
		{ lkTextArray, kInvoices, kInvoiceTotal, 73 },
		{ lkLongArray, kInvoices, kInvoiceCustomer, 52 },
		{ lkUnicodeTextArray, kInvoices, kInvoiceCustomer, 0 },
		{ lkBlobArray, kInvoices, kInvoiceData, 0 },
		{ lkPictureArray, kInvoices, kInvoiceData, 0 }, // a BLOB field takes pictures too
		{ lkLongArray, kInvoices, kInvoiceData, 52 },
	};
	for (const Case& c : cases) {
		ArrayVariable array(c.arrayKind);
		VArrayToSelectionSettings pending;
		EXPECT_EQ(pending.AddPair(array.fSource.Get(), Proxy(c.table), c.field), c.error) << int(c.arrayKind) << " " << c.field;
		// A refused pair is not kept, so a caller that ignores the code does not transfer it
		// later.
		EXPECT_EQ(pending.CountPairs(), c.error == 0 ? 1u : 0u);
	}
	VArrayToSelectionSettings pending;
	// Without an array, writing gives the code the field gives for a wrong kind, 52 for the text
	// and 73 for the number. Reading gives 52 for that same number field.
	EXPECT_EQ(pending.AddPair(nullptr, Proxy(kInvoices), kInvoiceCustomer), 52);
	EXPECT_EQ(pending.AddPair(nullptr, Proxy(kInvoices), kInvoiceNumber), 73);
	VSelectionToArraySettings reading;
	EXPECT_EQ(reading.AddPair(nullptr, Proxy(kInvoices), kInvoiceNumber), 52);
	// The database context keeps pairs pending across calls until its reset.
	ArrayVariable first(lkLongArray);
	ArrayVariable second(lkRealArray);
	// A reference to the process's own list, so the counts below show what Reset does to it and
	// not to a copy.
	VSelectionToArraySettings& kept = fA->GetSelectionToArraySettings();
	ASSERT_EQ(kept.AddPair(first.fSource.Get(), Proxy(kInvoices), kInvoiceNumber), 0);
	ASSERT_EQ(kept.AddPair(second.fSource.Get(), Proxy(kInvoices), kInvoiceTotal), 0);
	// The two directions keep separate lists: this pair does not add to the two counted in kept.
	ASSERT_EQ(fA->GetArrayToSelectionSettings().AddPair(first.fSource.Get(), Proxy(kInvoices), kInvoiceNumber), 0);
	EXPECT_EQ(kept.CountPairs(), 2u);
	fA->Reset();
	EXPECT_EQ(kept.CountPairs(), 0u);
	EXPECT_EQ(fA->GetArrayToSelectionSettings().CountPairs(), 0u);

	// Nothing pending: false, nothing raised.
	StErrorContextInstaller errors;
	// Both lists are empty, as their pairs were refused above. False alone is therefore no proof
	// of an error; the error context tells the cases apart.
	EXPECT_FALSE(pending.Execute(fLanguage, 1, 0));
	EXPECT_FALSE(reading.Execute(fLanguage, 0, -1));
	EXPECT_EQ(errors.GetLastError(), VE_OK);
}

TEST_F(ArrayTransfers, ArraysOfUnequalSizesLeaveTheSelectionUntouched)
{
	// Two records are selected for arrays of three and four elements, so a transfer that started
	// before comparing sizes would change records 2 and 0 or make new ones.
	Select({ 2, 0 });
	ArrayVariable numbers(lkLongArray);
	numbers.Longs({ 10, 20, 30 });
	ArrayVariable totals(lkRealArray);
	totals.Reals({ 1, 2, 3, 4 });
	VArrayToSelectionSettings pending;
	ASSERT_EQ(pending.AddPair(numbers.fSource.Get(), Proxy(kInvoices), kInvoiceNumber), 0);
	ASSERT_EQ(pending.AddPair(totals.fSource.Get(), Proxy(kInvoices), kInvoiceTotal), 0);
	{
		// Not kept: the task's stack outlives the test.
		StErrorContextInstaller errors(false);
		EXPECT_FALSE(pending.Execute(fLanguage, 1, 0));
		EXPECT_EQ(errors.GetLastError(), MakeLanguageError(kErrorArraySizesDiffer));
	}
	// The selection has no new member and, in the next check, the stored numbers are still 1, 2
	// and 3.
	EXPECT_EQ(Selected(), (std::vector<sLONG>{ 2, 0 }));
	EXPECT_EQ(SQL("SELECT group_concat(f1) FROM t2"), "1,2,3\n");
	EXPECT_EQ(pending.CountPairs(), 2u); // the caller clears the list
	pending.Clear();
	EXPECT_EQ(pending.CountPairs(), 0u);
}

TEST_F(ArrayTransfers, ArraysUpdateTheSelectionThenMakeRecords)
{
	// Elements go to the selected records in selection order: 10 to record 2, 20 to record 0. The
	// third, 30, finds no record left and makes record 3.
	Select({ 2, 0 });
	auto b = NewProcess("Process B");
	ArrayVariable numbers(lkLongArray);
	numbers.Longs({ 10, 20, 30 });
	ArrayVariable totals(lkRealArray);
	totals.Reals({ 1.5, 2.5, 3.5 });
	// Empty, while the other arrays hold three elements: its size is not held against theirs, and
	// no customer is made. Its pair is added between the two invoice pairs, so it must be passed
	// over and not end the list.
	ArrayVariable names(lkUnicodeTextArray); // another table's pair takes no part
	VArrayToSelectionSettings pending;
	ASSERT_EQ(pending.AddPair(numbers.fSource.Get(), Proxy(kInvoices), kInvoiceNumber), 0);
	ASSERT_EQ(pending.AddPair(names.fSource.Get(), Proxy(kCustomers), kCustomerName), 0);
	ASSERT_EQ(pending.AddPair(totals.fSource.Get(), Proxy(kInvoices), kInvoiceTotal), 0);
	EXPECT_TRUE(pending.Execute(fLanguage, 1, 0));
	EXPECT_EQ(Selected(), (std::vector<sLONG>{ 2, 0, 3 }));
	// Record 1 was not selected and keeps number 2 and its null total. The ifnull matters: joining
	// a null gives null, and group_concat would drop the whole record.
	EXPECT_EQ(SQL("SELECT group_concat(rowid || ':' || f1 || ':' || ifnull(f4, '-'), ' ') FROM t2"), "0:20:2.5 1:2:- 2:10:1.5 3:30:3.5\n");
	EXPECT_EQ(SQL("SELECT count(*) FROM t1"), "0\n");

	// A record another process holds is left as it is and reported.
	ASSERT_TRUE(Table(b.Get(), kInvoices)->GoToRecord(0, 0));
	Select({ 0, 1 });
	VArrayToSelectionSettings again;
	ArrayVariable more(lkLongArray);
	more.Longs({ 7, 8 });
	ASSERT_EQ(again.AddPair(more.fSource.Get(), Proxy(kInvoices), kInvoiceNumber), 0);
	// The result is still true. Record 0 keeps its 20 and the 7 is not used, while record 1 takes
	// the 8: a locked record uses up its element, and the values behind it do not move up.
	EXPECT_TRUE(again.Execute(fLanguage, 1, 0));
	EXPECT_EQ(SQL("SELECT group_concat(f1) FROM t2 WHERE rowid IN (0, 1)"), "20,8\n");
	EXPECT_EQ(LockedSet(fLanguage), (std::vector<int32_t>{ 0 }));
}

TEST_F(ArrayTransfers, ASelectionFillsArraysOfTheFieldsKinds)
{
	Select({ 2, 0, 1 });
	ArrayVariable numbers(lkTextArray); // retyped by the transfer
	ArrayVariable records(lkRealArray);
	ArrayVariable big(lkLongArray);
	ArrayVariable names(lkLongArray);
	VSelectionToArraySettings pending;
	ASSERT_EQ(pending.AddPair(numbers.fSource.Get(), Proxy(kInvoices), kInvoiceNumber), 0);
	// Field number 0 asks for the record numbers instead of a field's values.
	ASSERT_EQ(pending.AddPair(records.fSource.Get(), Proxy(kInvoices), 0), 0);
	ASSERT_EQ(pending.AddPair(big.fSource.Get(), Proxy(kInvoices), kInvoiceBig), 0);
	ASSERT_EQ(pending.AddPair(names.fSource.Get(), Proxy(kInvoices), kInvoiceCustomer), 0);
	// Positions count from 0 and both ends are included; a last of -1 means up to the end, so 0
	// and -1 take the whole selection.
	ASSERT_TRUE(pending.Execute(fLanguage, 0, -1));
	EXPECT_EQ(numbers.fCell.fKind, lkLongArray);
	EXPECT_EQ(numbers.Numbers(), (std::vector<double>{ 3, 1, 2 }));
	EXPECT_EQ(records.fCell.fKind, lkLongArray);
	EXPECT_EQ(records.Numbers(), (std::vector<double>{ 2, 0, 1 }));
	EXPECT_EQ(big.fCell.fKind, lkRealArray);
	// The values follow the selection, records 2, 0 and 1. A double holds integers of this size
	// exactly, so they can be compared for equality.
	EXPECT_EQ(big.Numbers(), (std::vector<double>{ 15e9, 5e9, 10e9 }));
	EXPECT_EQ(names.fCell.fKind, lkUnicodeTextArray);
	EXPECT_EQ(names.Texts(), (std::vector<VString>{ VString("Ann"), VString("Ann"), VString("Bob") }));

	// A range: positions 1 to 1; a last past the end reads to the last record.
	struct Case {
		sLONG first;
		sLONG last;
		std::vector<double> numbers;
	} cases[] = { { 1, 1, { 1 } }, { 1, 9, { 1, 2 } }, { 1, -1, { 1, 2 } }, { 3, -1, {} }, { -1, 2, {} } };
	for (const Case& c : cases) {
		// The pairs stay pending after a transfer, so the same list runs again, and each run
		// replaces the contents of the arrays, even with nothing.
		ASSERT_TRUE(pending.Execute(fLanguage, c.first, c.last));
		EXPECT_EQ(numbers.Numbers(), c.numbers) << c.first << " " << c.last;
		EXPECT_EQ(big.Numbers().size(), c.numbers.size());
	}
}

// Selections of every shape read the values of their members in their order, members
// deleted meanwhile or never made left out.
TEST_F(ArrayTransfers, SelectionsOfEveryShapeReadTheirMembersInOrder)
{
	MakeInvoices(400); // records 3..402, numbered 1..400 after the three of the set-up
	// Records 0 to 2 carry 1 to 3 and the numbering starts again after them: record 3 has 1,
	// record 402 has 400.
	auto numberOf = [](sLONG inRecord) { return double(inRecord < 3 ? inRecord + 1 : inRecord - 2); };
	std::vector<sLONG> deleted = { 3, 150, 151, 402 };
	for (sLONG number : deleted)
		ASSERT_TRUE(Invoices()->DeleteRecordByNumber(number));
	// Numbers above 402 were never made and count as absent, as deleted ones do.
	auto exists = [&](sLONG inRecord) { return inRecord <= 402 && std::find(deleted.begin(), deleted.end(), inRecord) == deleted.end(); };
	auto range = [](sLONG inFirst, sLONG inLast, sLONG inStep) {
		std::vector<sLONG> numbers;
		for (sLONG n = inFirst; n <= inLast; n += inStep)
			numbers.push_back(n);
		return numbers;
	};
	std::vector<sLONG> shuffled = range(0, 402, 1);
	// Positions 100 to 299 are turned round, so the list still starts at 0, ends at 402 and has as
	// many entries as before.
	std::reverse(shuffled.begin() + 100, shuffled.begin() + 300);
	std::vector<sLONG> twice = range(0, 50, 1);
	// Record 10 now stands at positions 10 and 20, and its value is expected at both.
	twice.insert(twice.begin() + 20, 10);
	std::vector<sLONG> backwards = range(100, 160, 1);
	std::reverse(backwards.begin(), backwards.end());
	std::vector<sLONG> gap = range(200, 260, 1);
	// Takes out record 230, leaving the ends of the run as they were.
	gap.erase(gap.begin() + 30);
	// Several shapes look like a plain run if only their ends and length are compared: 10, 11, 11,
	// 13 has four entries from 10 to 13, just as 10, 11, 12, 13 has. A shortcut for runs must
	// check each member, or it would read record 12 and lose the repeat.
	struct Case {
		const char* name;
		std::vector<sLONG> selection;
	} cases[] = {
		{ "every record", range(0, 402, 1) },
		{ "every other", range(1, 402, 2) },
		{ "one in twenty", range(5, 402, 20) },
		{ "a dense run far from record 0", range(300, 401, 1) },
		{ "the last members deleted", range(140, 151, 1) },
		{ "out of order", shuffled },
		{ "a member twice", twice },
		{ "one deleted member", { 150 } },
		// Runs that are not every number from the first to the last, in order.
		{ "a run backwards", backwards },
		{ "a run with one gap", gap },
		{ "a repeat filling a gap", { 10, 11, 11, 13 } },
		{ "a run past the last record", range(395, 420, 1) },
	};
	for (const Case& c : cases) {
		std::vector<double> expected;
		for (sLONG n : c.selection) {
			// An absent member leaves no empty element behind: the array is shorter than the
			// selection, and for the lone deleted record it is empty.
			if (exists(n))
				expected.push_back(numberOf(n));
		}
		Select(c.selection);
		ArrayVariable numbers(lkLongArray);
		VSelectionToArraySettings pending;
		ASSERT_EQ(pending.AddPair(numbers.fSource.Get(), Proxy(kInvoices), kInvoiceNumber), 0);
		ASSERT_TRUE(pending.Execute(fLanguage, 0, -1)) << c.name;
		EXPECT_EQ(numbers.Numbers(), expected) << c.name;

		// A part of it: positions 1 to the one before last.
		sLONG count = sLONG(c.selection.size());
		std::vector<double> part;
		// Positions count in the selection as given, absent members included. Of 140 to 151,
		// positions 1 to 10 are records 141 to 150, and as 150 is deleted nine values remain.
		for (sLONG i = 1; i < count - 1; ++i) {
			sLONG n = c.selection[size_t(i)];
			if (exists(n))
				part.push_back(numberOf(n));
		}
		// With a single member the bounds are 1 and -1, from beyond the end up to the end, which
		// gives an empty array like the loop above.
		ASSERT_TRUE(pending.Execute(fLanguage, 1, count - 2)) << c.name;
		EXPECT_EQ(numbers.Numbers(), part) << c.name;
	}
}

TEST_F(ArrayTransfers, OneFieldIntoOneArrayThroughACollection)
{
	Select({ 2, 0, 1 });
	ArrayVariable numbers(lkLongArray);
	numbers.Longs({ 7, 7, 7, 7, 7 }); // resized to the selection
	ASSERT_TRUE(Invoices()->SelectionToArray(kInvoiceNumber, numbers.fSource.Get()));
	EXPECT_EQ(numbers.Numbers(), (std::vector<double>{ 3, 1, 2 }));
	ArrayVariable names(lkTextArray);
	ASSERT_TRUE(Invoices()->SelectionToArray(kInvoiceCustomer, names.fSource.Get()));
	EXPECT_EQ(names.Texts(), (std::vector<VString>{ VString("Ann"), VString("Ann"), VString("Bob") }));

	// A deleted member fails the transfer; no selection is nothing to do.
	ASSERT_TRUE(Invoices()->DeleteRecordByNumber(0));
	// Record 0 is put back in the selection although it is gone. This way of reading fails on it,
	// whereas the pending pairs of the tests above leave such a member out.
	Select({ 2, 0, 1 });
	{
		StErrorContextInstaller quiet(false);
		EXPECT_FALSE(Invoices()->SelectionToArray(kInvoiceNumber, numbers.fSource.Get()));
	}
	// Taking the selection hands its reference to the caller, who must release it, and leaves the
	// table with none.
	Invoices()->TakeCurrentSelection()->Release();
	EXPECT_TRUE(Invoices()->SelectionToArray(kInvoiceNumber, numbers.fSource.Get()));
	// The transfer does not make a selection when there is none.
	EXPECT_FALSE(Invoices()->GetCurrentSelection());
}

} // namespace

namespace {

TEST_F(ArrayTransfers, SelectionToArraysGivesValuesAndTheirRecordNumbers)
{
	Select({ 2, 0, 1 });
	ArrayVariable numbers(lkLongArray);
	ArrayVariable records(lkLongArray);
	records.Longs({ 9 }); // emptied first
	// Element i of the second array is the number of the record that gave element i of the first,
	// so 3, 1, 2 goes with 2, 0, 1.
	ASSERT_TRUE(Invoices()->SelectionToArrays(fLanguage, kInvoiceNumber, numbers.fSource.Get(), records.fSource.Get(), 0));
	EXPECT_EQ(numbers.Numbers(), (std::vector<double>{ 3, 1, 2 }));
	EXPECT_EQ(records.Numbers(), (std::vector<double>{ 2, 0, 1 }));
	// The form without a second array; no array is refused.
	ArrayVariable names(lkTextArray);
	// The last argument is the date option. With a text array as the target it changes nothing:
	// the names arrive as texts.
	ASSERT_TRUE(Invoices()->SelectionToArrays(fLanguage, kInvoiceCustomer, names.fSource.Get(), nullptr, 1));
	EXPECT_EQ(names.Texts(), (std::vector<VString>{ VString("Ann"), VString("Ann"), VString("Bob") }));
	EXPECT_FALSE(Invoices()->SelectionToArrays(fLanguage, kInvoiceCustomer, nullptr, nullptr, 0));
}

} // namespace

namespace {

TEST_F(ArrayTransfers, TheDateOptionFillsADateArrayFromDateTimeTexts)
{
	CDBQzBaseContext* engine = fA->GetEngineContext();
	// Indexed by record number. The first text is 23:30 two hours behind UTC, that is 01:30 UTC on
	// 6 March, so the UTC day differs from the day written in the text.
	const char* texts[] = { "2024-03-05T23:30:00-02:00", "2024-01-31T00:00:00Z", "2023-12-31T23:59:00Z" };
	for (sLONG n = 0; n < 3; ++n) {
		VRefPtr<CDBQzRecord> record = fHost.Table(kInvoices)->LoadRecord(engine, n, true).ValueOr(nullptr);
		ASSERT_TRUE(record);
		record->GetFieldValue(kInvoiceCustomer).GetValue()->FromString(VString(texts[n]));
		record->TouchField(kInvoiceCustomer);
		ASSERT_EQ(record->Save(), VE_OK);
	}
	Select({ 2, 0 });
	auto days = [](const ArrayVariable& inArray) {
		std::vector<VString> out;
		VDataSource_array array(inArray.fSource.Get());
		for (int32_t i = 1; i <= array.GetArraySize(); ++i) {
			VValueSingle* value = nullptr;
			EXPECT_EQ(array.GetElementVValue(i, &value, false), 0);
			// The array hands over an object that the caller must delete; the pointer owns it from
			// here on, also when it turns out not to be a time.
			std::unique_ptr<VValueSingle> owned(value);
			auto* time = dynamic_cast<VTime*>(value);
			// The parts start at 0, so an element that holds no time comes out as "0" and fails
			// the comparison instead of passing as some day.
			sWORD y = 0, m = 0, d = 0, h, mi, s, ms;
			if (time)
				time->GetUTCTime(y, m, d, h, mi, s, ms);
			// Year, month and day become one number: 2024, 3 and 6 give 20240306.
			out.push_back(VString(std::to_string(y * 10000 + m * 100 + d).c_str()));
		}
		return out;
	};
	// UTC days unless the context keeps dates local; the records keep the selection's order.
	fLanguage->SetDateConversionMode(0);
	ArrayVariable dates(lkDateArray);
	ASSERT_TRUE(Invoices()->SelectionToArrays(fLanguage, kInvoiceCustomer, dates.fSource.Get(), nullptr, 1));
	// Record 2 comes first, then record 0 with its day moved to the 6th; record 1 is not selected.
	EXPECT_EQ(days(dates), (std::vector<VString>{ VString("20231231"), VString("20240306") }));
	// Without the option the array takes the field's kind: the texts as they are.
	ArrayVariable plain(lkDateArray);
	ASSERT_TRUE(Invoices()->SelectionToArrays(fLanguage, kInvoiceCustomer, plain.fSource.Get(), nullptr, 0));
	// The variable was made as a date array, yet it now holds the texts, offset included: without
	// the option the field's kind wins over the array's.
	EXPECT_EQ(plain.Texts(), (std::vector<VString>{ VString(texts[2]), VString(texts[0]) }));
}

} // namespace
