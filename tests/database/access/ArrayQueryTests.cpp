// "Is in array" criteria: engine queries over lists made from language arrays, against a
// brute-force evaluation in C++ over a random table; no value's text reaches the SQL.

#include "database/access/VCollection_ArraySources.h"
#include "database/access/VDBQzDataSourceArray.h"
#include "database/access/VDBQzTableProxy.h"
#include "language/datasources/VDataSource.h"
#include "language/context/VLanguageTransferArray.h"
#include "language/datasources/VDataSource_array.h"
#include "values/LanguageArray.h"
#include "support/CatalogFixture.h"
#include "support/TempFolder.h"

#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>

using namespace ulmo;

namespace {

using Numbers = std::vector<sLONG>;

// The pool from which Fill draws names. Some entries differ in case or accent alone, such as
// "Abc", "abc" and "ÀBC", so exact and like comparisons select different rows. Others hold quotes,
// SQL or an "@", which would change a statement if they were pasted into it.
const char* const kTexts[] = { "Abc", "abc", "ÀBC", "abd", "Ab", "", "Zoë", "zoe", "Éclair", "eclair", "O'Brien", "it's",
	"'); DROP TABLE t1; --", "x\"y", "ab@", "100%", "Straße", "strasse" };

// Items: 1 N (long, indexed), 2 Name (alpha, indexed), 3 Price (real), 4 Day (date), 5 Wait
// (duration), 6 Flag (boolean).
struct Row {
	// An empty optional stands for a null field, which is not the same as 0, false or the empty
	// text.
	std::optional<sLONG> fN;
	std::optional<std::string> fName;
	std::optional<double> fPrice;
	std::optional<sLONG8> fDay; // a time's stamp
	std::optional<sLONG8> fWait; // milliseconds
	std::optional<bool> fFlag;
};

// A language array variable.
struct TestArray {
	// Add writes through fSource and the lists then read this cell, so source and cell are one
	// variable: a TestArray has to stay in place while its source is in use.
	LanguageValue fCell;
	VRefPtr<VDataSource_cell> fSource;

	explicit TestArray(uBYTE inKind)
	{
		fCell.fKind = lkUndefined;
		EXPECT_EQ(MakeLanguageArrayValue(fCell, inKind, 0, 0), kLvOK);
		fSource = VRefPtr<VDataSource_cell>(new VDataSource_cell(fCell), false);
	}
	~TestArray() { ClearLanguageValue(fCell); }
	// A copy of the array as the language reads the variable, for a list to take over.
	LanguageValue Read() const
	{
		LanguageValue copy;
		copy.fKind = lkUndefined;
		EXPECT_EQ(fSource->GetValue(copy), kLvOK);
		return copy;
	}
	void Add(const VValueSingle& inValue)
	{
		VDataSource_array array(fSource.Get());
		// Elements count from 1: in an empty array the new one goes in at 1, in an array of four
		// at 5. It must be inserted before it can be given a value.
		int32_t at = array.GetArraySize() + 1;
		EXPECT_EQ(array.InsertElements(at, 1), kLvOK);
		EXPECT_EQ(array.SetElementVValue(at, inValue), kLvOK);
	}
};

// The stamp of a day in March 2026, UTC. Any other hour gives a moment within the same day, which
// Fill uses for days that must not equal midnight.
sLONG8 Midnight(sLONG inDay, sLONG inHour = 0)
{
	VTime time;
	time.FromUTCTime(2026, 3, inDay, inHour);
	return time.GetStamp();
}

// Each test gets a fresh database whose Items table is filled at random, with a copy of every
// saved row kept in fRows under its record number. A test runs a query through Run and works out
// the same answer from fRows through Expected, so the two sides share the data but not the
// evaluation.
class ArrayQuery : public ::testing::Test {
protected:
	void SetUp() override
	{
		fManager.Adopt(CDBQzManager::RetainManager());
		CDBQzDatabase* raw = nullptr;
		ASSERT_EQ(fManager->CreateDatabase(fFolder.Path("s"), fFolder.Path("d"), &raw), VE_OK);
		fDB.Adopt(raw);
		// Fields are numbered in the order they are made, and Save, the tests and the index loop
		// use the numbers 1 to 6. A new field belongs at the end.
		fTable = qztest::NewTable(fDB.Get(), "Items");
		qztest::NewField(fTable.Get(), "N", qztest::Def(DBK_LONG));
		qztest::NewField(fTable.Get(), "Name", qztest::Def(DBK_STRING, 40));
		qztest::NewField(fTable.Get(), "Price", qztest::Def(DBK_REAL));
		qztest::NewField(fTable.Get(), "Day", qztest::Def(DBK_DATE));
		qztest::NewField(fTable.Get(), "Wait", qztest::Def(DBK_DURATION));
		qztest::NewField(fTable.Get(), "Flag", qztest::Def(DBK_BOOLEAN));
		// The indexes are made while the table is still empty, so the rows of Fill arrive with
		// them in place. Queries on fields 3 to 6 run without an index.
		for (sWORD field : { 1, 2 }) {
			VError err = VE_OK;
			VRefPtr<CDBQzIndex> index(fDB->CreateIndex(nullptr, fTable.Get(), { field }, false, VString("by field"), &err), false);
			ASSERT_EQ(err, VE_OK);
		}
		VRefPtr<CDBQzContext> context(fDB->NewContext(), false);
		fContext.Adopt(context->OpenBaseContext());
		// A fixed seed repeats the same sequence of draws, so a failing case can be run again on
		// the same rows.
		Fill(600, 26);
	}

	void TearDown() override
	{
		// The context goes before the table and the table before the database it belongs to; the
		// manager is released later, with the members.
		fContext = nullptr;
		fTable = nullptr;
		fDB = nullptr;
	}

	void Fill(size_t inCount, uint32_t inSeed)
	{
		std::mt19937 random(inSeed);
		// False for one draw in eight, which leaves the field null.
		auto maybe = [&] { return random() % 8 != 0; };
		ASSERT_EQ(fContext->StartTransaction(), VE_OK);
		for (size_t i = 0; i < inCount; ++i) {
			Row row;
			// N runs from -5 to 24. The cast comes before the subtraction because the draw is
			// unsigned, and 0 - 5 would wrap round.
			if (maybe())
				row.fN = sLONG(random() % 30) - 5;
			if (maybe())
				row.fName = kTexts[random() % std::size(kTexts)];
			// One price in five is exactly 1.0; the others are quarters from -1.0 to 3.75, which a
			// double holds exactly. Two different prices are thus at least 0.25 apart, far beyond
			// the epsilon used in the test.
			if (maybe())
				row.fPrice = random() % 5 == 0 ? 1.0 : double(sLONG(random() % 20) - 4) / 4;
			// Days 1 to 6, about a third of them at noon, so that a listed day at midnight must
			// not match the same day at 12:00.
			if (maybe())
				row.fDay = Midnight(sLONG(1 + random() % 6), random() % 3 == 0 ? 12 : 0);
			// The same small counts serve as seconds or as bare milliseconds: a draw of 3 gives
			// 3000 or 3, and the list's 3 seconds must match the first alone.
			if (maybe())
				row.fWait = sLONG8(random() % 6) * (random() % 4 == 0 ? 1 : 1000);
			if (maybe())
				row.fFlag = random() % 3 == 0;
			Save(row);
		}
		ASSERT_EQ(fContext->ValidateTransaction(), VE_OK);
	}

	void Save(const Row& inRow)
	{
		ErrorOr<VRefPtr<CDBQzRecord>> made = fTable->NewRecord(fContext.Get());
		ASSERT_EQ(made.GetError(), VE_OK);
		VRefPtr<CDBQzRecord> record = made.ReleaseValue();
		// The null flag is set in both directions before any value goes in, and the field is
		// touched either way, so a null is recorded as deliberately as a value.
		auto set = [&](sLONG inField, bool inHas, const std::function<void(VValueSingle&)>& inSet) {
			VValueSingle* value = record->GetFieldValue(inField).ValueOr(nullptr);
			if (inHas) {
				value->SetNull(false);
				inSet(*value);
			} else {
				value->SetNull(true);
			}
			record->TouchField(inField);
		};
		set(1, bool(inRow.fN), [&](VValueSingle& v) { v.FromLong(*inRow.fN); });
		set(2, bool(inRow.fName), [&](VValueSingle& v) { v.FromString(VString(inRow.fName->c_str())); });
		set(3, bool(inRow.fPrice), [&](VValueSingle& v) { v.FromReal(*inRow.fPrice); });
		set(4, bool(inRow.fDay), [&](VValueSingle& v) { static_cast<VTime&>(v).FromStamp(*inRow.fDay); });
		set(5, bool(inRow.fWait), [&](VValueSingle& v) { v.FromLong8(*inRow.fWait); });
		set(6, bool(inRow.fFlag), [&](VValueSingle& v) { v.FromBoolean(*inRow.fFlag); });
		ASSERT_EQ(record->Save(), VE_OK);
		// The number is read after the save. As fRows is sorted by it, Expected lists records in
		// ascending order.
		fRows[record->GetRecordNumber()] = inRow;
	}

	// The reference lives as long as the returned pointer: in a call such as Field(1).Get() that
	// is until the end of the full expression, so the bare pointer must not be stored.
	VRefPtr<CDBQzField> Field(sLONG inNumber) { return VRefPtr<CDBQzField>(fTable->RetainField(inNumber), false); }

	// A query that fails is reported here and then gives an empty list, so the caller's comparison
	// can still run.
	Numbers Run(const CDBQzQuery& inQuery)
	{
		VError err = VE_OK;
		VRefPtr<CDBQzSelection> selection(inQuery.Execute(fContext.Get(), &err), false);
		EXPECT_EQ(err, VE_OK);
		return selection ? selection->GetRecordNumbers() : Numbers();
	}

	// The records whose field matches (null: no match), or does not (nulls included).
	Numbers Expected(const std::function<std::optional<bool>(const Row&)>& inMatch, bool inIn)
	{
		Numbers numbers;
		for (const auto& [number, row] : fRows) {
			std::optional<bool> match = inMatch(row);
			// The two directions split the table, each row falling in exactly one of them. A row
			// with a null N counts as no match, so it is missing from "long in" and present in
			// "long not in".
			if (inIn ? match.value_or(false) : !match.value_or(false))
				numbers.push_back(number);
		}
		return numbers;
	}

	// Declared first and therefore destroyed last, after the members that may still use the files
	// in it.
	qztest::TempFolder fFolder{ "qz-array-query" };
	VRefPtr<CDBQzManager> fManager;
	VRefPtr<CDBQzDatabase> fDB;
	VRefPtr<CDBQzTable> fTable;
	VRefPtr<CDBQzBaseContext> fContext;
	std::map<sLONG, Row> fRows;
};

// fMatch tells whether a row's value is in the list, also for the "not" comparisons, where
// Expected turns the answer round. fValueKind is the kind asked of the list, which can differ from
// the array's own: the waits are longs read as durations.
struct ListCase {
	const char* fName;
	sLONG fField;
	sLONG fComparison;
	VCompareOptions fOptions;
	std::shared_ptr<TestArray> fArray;
	ValueKind fValueKind;
	std::function<std::optional<bool>(const Row&)> fMatch;
};

template <class T>
std::optional<bool> In(const std::optional<T>& inValue, const std::vector<T>& inList)
{
	if (!inValue)
		return std::nullopt;
	return std::find(inList.begin(), inList.end(), *inValue) != inList.end();
}

TEST_F(ArrayQuery, MatchesBruteForceWithNoValueInTheSQL)
{
	const VCollator& collator = *VIntlMgr::GetDefaultMgr()->GetCollator();

	auto longs = std::make_shared<TestArray>(lkLongArray);
	// -5 and 24 are the two ends of what Fill draws, and 100 is in no row, so one element of the
	// list finds nothing.
	const std::vector<sLONG> someLongs = { 3, -5, 24, 7, 100 };
	for (sLONG n : someLongs)
		longs->Add(VLong(n));

	auto names = std::make_shared<TestArray>(lkTextArray);
	const std::vector<std::string> someNames = { "'); DROP TABLE t1; --", "O'Brien", "abc", "Zoë", "x\"y", "Straße" };
	for (const std::string& name : someNames)
		names->Add(VString(name.c_str()));
	auto patterns = std::make_shared<TestArray>(lkTextArray);
	// "@" stands for any run of characters, here at the end, at the start and, in "zoe", not at
	// all.
	const std::vector<std::string> somePatterns = { "ab@", "zoe", "@'s", "'); DROP@" };
	for (const std::string& pattern : somePatterns)
		patterns->Add(VString(pattern.c_str()));

	auto prices = std::make_shared<TestArray>(lkRealArray);
	// 1.0000000001 is 1e-10 from the stored 1.0 and matches only thanks to the epsilon; -0.5 and
	// 2.25 are quarters that Fill can draw exactly.
	const std::vector<double> somePrices = { 1.0000000001, -0.5, 2.25 };
	for (double price : somePrices)
		prices->Add(VReal(price));

	auto days = std::make_shared<TestArray>(lkDateArray);
	for (sLONG day : { 2, 5 }) {
		VTime time;
		time.FromStamp(Midnight(day));
		days->Add(time);
	}
	auto waits = std::make_shared<TestArray>(lkLongArray);
	for (sLONG seconds : { 1, 3 })
		waits->Add(VLong(seconds));
	auto flags = std::make_shared<TestArray>(lkBooleanArray);
	flags->Add(VBoolean(true));

	VCompareOptions plain;
	VCompareOptions exact;
	exact.SetDiacritical(true);
	VCompareOptions epsilon;
	epsilon.SetEpsilon(1e-6);

	auto exactName = [&](const Row& inRow) { return In(inRow.fName, someNames); };
	auto nameLike = [&](const Row& inRow) -> std::optional<bool> {
		if (!inRow.fName)
			return std::nullopt;
		VString text(inRow.fName->c_str());
		// The collator decides here as well, so this checks how the engine applies the patterns to
		// a table, not the matching rules themselves.
		for (const std::string& pattern : somePatterns)
			if (collator.EqualString_Like(text.View(), VString(pattern.c_str()).View(), false))
				return true;
		return false;
	};
	auto nearPrice = [&](const Row& inRow) -> std::optional<bool> {
		if (!inRow.fPrice)
			return std::nullopt;
		for (double price : somePrices)
			if (std::fabs(price - *inRow.fPrice) <= 1e-6)
				return true;
		return false;
	};
	const std::vector<sLONG8> someDays = { Midnight(2), Midnight(5) };
	// The array's 1 and 3 seconds in the field's unit, milliseconds.
	const std::vector<sLONG8> someWaits = { 1000, 3000 };

	const ListCase cases[] = {
		{ "long in", 1, DBQ_EQUAL, plain, longs, VK_LONG, [&](const Row& r) { return In(r.fN, someLongs); } },
		{ "long not in", 1, DBQ_NOT_EQUAL, plain, longs, VK_LONG, [&](const Row& r) { return In(r.fN, someLongs); } },
		{ "names exactly", 2, DBQ_EQUAL, exact, names, VK_STRING, exactName },
		{ "names not exactly", 2, DBQ_NOT_EQUAL, exact, names, VK_STRING, exactName },
		{ "names like patterns", 2, DBQ_LIKE_EQUAL, plain, patterns, VK_STRING, nameLike },
		{ "names not like patterns", 2, DBQ_LIKE_NOT_EQUAL, plain, patterns, VK_STRING, nameLike },
		{ "prices within epsilon", 3, DBQ_EQUAL, epsilon, prices, VK_REAL, nearPrice },
		{ "days at midnight", 4, DBQ_EQUAL, plain, days, VK_TIME, [&](const Row& r) { return In(r.fDay, someDays); } },
		{ "waits in seconds", 5, DBQ_EQUAL, plain, waits, VK_DURATION, [&](const Row& r) { return In(r.fWait, someWaits); } },
		{ "flags", 6, DBQ_EQUAL, plain, flags, VK_BOOLEAN, [&](const Row& r) { return In(r.fFlag, std::vector<bool>{ true }); } },
	};
	VCollator* listCollator = VIntlMgr::GetDefaultMgr()->GetCollator();
	for (const ListCase& c : cases) {
		bool in = c.fComparison == DBQ_EQUAL || c.fComparison == DBQ_LIKE_EQUAL;
		Numbers expected = Expected(c.fMatch, in);
		// A query that returned nothing, or the whole table, could otherwise pass. The checks hold
		// for the rows that the seed gives; another seed or count may need other lists.
		ASSERT_FALSE(expected.empty()) << c.fName << ": the table must hold matches";
		ASSERT_LT(expected.size(), fRows.size()) << c.fName;
		LanguageValue read = c.fArray->Read();
		// The same elements through both kinds of list: the first works on a copy read for this
		// case, the second on the variable's own cell. Both must select the same records.
		VRefPtr<DBQzArrayOfValues> lists[] = {
			VRefPtr<DBQzArrayOfValues>(new VDBQzDataSourceArray_cv(read, c.fValueKind, listCollator), false),
			VRefPtr<DBQzArrayOfValues>(new VDBQzDataSourceArray_vvalue(c.fArray->fCell, c.fValueKind), false)
		};
		for (auto& list : lists) {
			CDBQzQuery query(fTable.Get());
			ASSERT_EQ(query.AddArrayCriterion(Field(c.fField).Get(), c.fComparison, list.Get(), c.fOptions), VE_OK);
			EXPECT_EQ(Run(query), expected) << c.fName << " over " << (list->GetSignature() == kArrayOfValuesCVSignature ? "cv" : "vvalue");
			// The needles are pieces of the listed names and patterns. They are sought in every
			// case, so no table or field name may contain one of them.
			for (const std::string& sql : query.GetPreparedSQL())
				for (const char* needle : { "DROP", "Brien", "abc", "ab@", "Zo" })
					EXPECT_EQ(sql.find(needle), std::string::npos) << sql;
		}
	}
}

TEST_F(ArrayQuery, CombinesWithOtherCriteria)
{
	auto longs = std::make_shared<TestArray>(lkLongArray);
	for (sLONG n : { 1, 2, 3, 4, 5, 6 })
		longs->Add(VLong(n));
	VRefPtr<DBQzArrayOfValues> list(new VDBQzDataSourceArray_vvalue(longs->fCell, VK_LONG), false);
	CDBQzQuery query(fTable.Get());
	ASSERT_EQ(query.AddArrayCriterion(Field(1).Get(), DBQ_EQUAL, list.Get(), VCompareOptions()), VE_OK);
	// Conjunctions go between the criteria and are taken from left to right: (N in 1 to 6 and
	// Flag) or N = 20. Grouped the other way, a row with N = 20 would be lost, as 20 is not in the
	// list.
	ASSERT_EQ(query.AddConjunction(DBQ_AND), VE_OK);
	ASSERT_EQ(query.AddCriterion(Field(6).Get(), DBQ_EQUAL, VBoolean(true)), VE_OK);
	ASSERT_EQ(query.AddConjunction(DBQ_OR), VE_OK);
	ASSERT_EQ(query.AddCriterion(Field(1).Get(), DBQ_EQUAL, VLong(20)), VE_OK);
	Numbers expected = Expected([](const Row& r) -> std::optional<bool> { return (r.fN && *r.fN >= 1 && *r.fN <= 6 && r.fFlag.value_or(false)) || (r.fN && *r.fN == 20); }, true);
	EXPECT_EQ(Run(query), expected);
	EXPECT_EQ(query.Describe(), "1.1 1 array:6 and 1.6 1 1:true or 1.1 1 4:20");

	// Refused: no list, or a comparison that is not a membership.
	EXPECT_EQ(query.AddArrayCriterion(Field(1).Get(), DBQ_EQUAL, nullptr, VCompareOptions()), VE_DBQZ_INVALID_ARGUMENT);
	// The list is valid in this call and the next, so the refusal comes from the comparison here
	// and from the absent field there.
	EXPECT_EQ(query.AddArrayCriterion(Field(1).Get(), DBQ_GREATER, list.Get(), VCompareOptions()), VE_DBQZ_INVALID_ARGUMENT);
	EXPECT_EQ(query.AddArrayCriterion(nullptr, DBQ_EQUAL, list.Get(), VCompareOptions()), VE_DBQZ_INVALID_ARGUMENT);
}

TEST_F(ArrayQuery, SelectionFillsArrayColumns)
{
	// Every record whose N is 3 or 7, in selection order, into arrays of N, Name, Price and Day.
	auto longs = std::make_shared<TestArray>(lkLongArray);
	longs->Add(VLong(3));
	longs->Add(VLong(7));
	LanguageValue read = longs->Read();
	VRefPtr<DBQzArrayOfValues> list(new VDBQzDataSourceArray_cv(read, VK_LONG, nullptr), false);
	CDBQzQuery query(fTable.Get());
	ASSERT_EQ(query.AddArrayCriterion(Field(1).Get(), DBQ_EQUAL, list.Get(), VCompareOptions()), VE_OK);
	VError err = VE_OK;
	VRefPtr<CDBQzSelection> selection(query.Execute(fContext.Get(), &err), false);
	ASSERT_EQ(err, VE_OK);
	// The range below leaves out the first and the last record; with at least five, three or more
	// remain to be compared.
	ASSERT_GT(selection->GetCount(), 4);

	VDBQzTableProxy proxy(nullptr, fTable.Get());
	TestArray numbers(lkLongArray), names(lkTextArray), prices(lkRealArray), days(lkDateArray);
	std::vector<VLanguageTransferArray*> arrays;
	for (TestArray* array : { &numbers, &names, &prices, &days })
		arrays.push_back(new VLanguageTransferArray(array->fSource.Get()));
	std::vector<VArraySourceColumn> columns = { { arrays[0], &proxy, 1, VString() }, { arrays[1], &proxy, 2, VString() }, { arrays[2], &proxy, 3, VString() }, { arrays[3], &proxy, 4, VString() } };
	{
		// The inner scope releases the collection while the transfer arrays it points to still
		// exist; they are deleted after it.
		VRefPtr<VCollection_ArraySources> collection(new VCollection_ArraySources(columns), false);
		// Columns count from 1, so column 2 is the Name column, built from arrays[1].
		EXPECT_EQ(collection->GetColumnRef(2), Field(2).Get());
		// Records 2 to the last but one.
		ASSERT_EQ(selection->FillCollection(fContext.Get(), *collection, 2, selection->GetCount() - 1), VE_OK);
		EXPECT_EQ(collection->GetCollectionSize(), selection->GetCount() - 2);
	}
	for (VLanguageTransferArray* array : arrays)
		delete array; // writes the arrays back to their variables

	ASSERT_EQ(GetLanguageArraySize(numbers.fCell), selection->GetCount() - 2);
	for (sLONG row = 1; row <= GetLanguageArraySize(numbers.fCell); ++row) {
		const Row& expected = fRows[selection->GetRecordNumber(row)]; // 0-based: record row + 1 of the selection
		// N is never null here, since the query selected the rows by its value, so the optional
		// can be read directly.
		EXPECT_EQ(GetNumericArrayElementAsLong(numbers.fCell, row), *expected.fN) << row;
		VString name;
		EXPECT_EQ(GetTextArrayElement(names.fCell, row, name), kLvOK);
		EXPECT_EQ(name.ToUTF8(), expected.fName.value_or("")) << row << ": a null reads as the empty text";
		EXPECT_EQ(GetNumericArrayElementAsReal(prices.fCell, row), expected.fPrice.value_or(0)) << row;
		int16_t day = 0, month = 0, year = 0;
		GetDateArrayElement(days.fCell, row, &day, &month, &year);
		// The parts are taken in UTC because the stamps were made in UTC. A row at noon gives the
		// same day as one at midnight, as a date array is compared by day, month and year alone.
		if (expected.fDay) {
			VTime time;
			time.FromStamp(*expected.fDay);
			sWORD y, m, d, hour, minute, second, millisecond;
			time.GetUTCTime(y, m, d, hour, minute, second, millisecond);
			EXPECT_EQ(day, d) << row;
			EXPECT_EQ(month, m) << row;
			EXPECT_EQ(year, y) << row;
		} else {
			EXPECT_EQ(day, 0) << row;
		}
	}
}

} // namespace
