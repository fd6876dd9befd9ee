// Typed text to values with the entry checks: each kind's conversion and range, the required
// and excluded lists (values, ranges, sub-lists), the limits, the maximum length, the JSON
// entries, and the alert each refusal shows.

#include "forms/entry/EnteredText.h"
#include "runtime/dialogs/Alerts.h"
#include "values/LanguageConversions.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"

#include "platform/base/VJSONValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Runs typed text through the conversion and checks both the resulting cell and the alerts shown.
// The fixture diverts alerts into a list for the length of a test; each conversion empties the
// cell and that list first, so the checks after it see only its own outcome. The entry checks are
// not reset this way: they stay in force from one conversion to the next until the test changes
// them. The last two tests need neither alerts nor checks and run without the fixture.
class EnteredTextTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The sink captures this fixture, so the previous one must be put back before the fixture
		// is destroyed; TearDown does that.
		fPrevious = SetAlertSink([this](const AlertRecord& inAlert) { fAlerts.push_back(inAlert); });
	}
	void TearDown() override
	{
		ClearLanguageValue(fCell);
		SetAlertSink(fPrevious);
	}

	bool Convert(const char* inText, uBYTE inKind, bool inSilent = false)
	{
		ClearLanguageValue(fCell);
		fAlerts.clear();
		return ConvertEnteredText(VString(inText), inKind, fCell, inSilent, fChecks);
	}
	static VRefPtr<VTree> List(std::initializer_list<const char*> inItems)
	{
		// Passing false adopts the reference that new created instead of adding a second one.
		VRefPtr<VTree> list(new VTree(), false);
		for (const char* item : inItems)
			(void)list->InsertNewItem(VString(item), 0);
		return list;
	}
	double Real() const { return CellGet<double>(&fCell, kValueOffset); }
	// "list,item" of the one alert shown, "" when none, "many" when more.
	std::string Alert() const
	{
		if (fAlerts.empty())
			return "";
		if (fAlerts.size() > 1)
			return "many";
		// List number 0 marks an alert with a text of its own, so the text is returned in place of
		// the number pair.
		if (fAlerts[0].fList == 0)
			return fAlerts[0].fText.ToUTF8();
		return std::to_string(fAlerts[0].fList) + "," + std::to_string(fAlerts[0].fItem);
	}

	LanguageValue fCell { lkUndefined, 0, {} };
	EntryChecks fChecks;
	std::vector<AlertRecord> fAlerts;
	AlertSink fPrevious;
};

TEST_F(EnteredTextTest, NumbersPassTheirKindsRangeAndRoundToTheNearest)
{
	struct Case {
		const char* fText;
		uBYTE fKind;
		bool fAccepted;
		double fValue; // as the cell holds it, when accepted
		const char* fAlert;
	};
	// The range is tested on the number as typed, before rounding: 32767.4 would round to 32767
	// yet is refused, while 32766.6 passes and becomes 32767. Rounding takes 12.5 to 13 and -2.6
	// to -3.
	const Case cases[] = {
		{ "40000", lkInteger, false, 0, "80,3" },
		{ "32767.4", lkInteger, false, 0, "80,3" },
		{ "32766.6", lkInteger, true, 32767, "" },
		{ "-32768", lkInteger, true, -32768, "" },
		{ "-32768.5", lkInteger, false, 0, "80,3" },
		{ "2147483647", lkLongInteger, true, 2147483647.0, "" },
		{ "2147483648", lkLongInteger, false, 0, "80,4" },
		{ "-2.6", lkLongInteger, true, -3, "" },
		{ "3000000000", lkInt64, false, 0, "80,5" },
		{ "12.5", lkInt64, true, 13, "" },
		{ "1.25", lkReal, true, 1.25, "" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.fText) + " as kind " + std::to_string(c.fKind));
		EXPECT_EQ(Convert(c.fText, c.fKind), c.fAccepted);
		EXPECT_EQ(Alert(), c.fAlert);
		if (!c.fAccepted)
			continue;
		EXPECT_EQ(fCell.fKind, c.fKind);
		double value = 0;
		// Reading through the conversion to real lets one expected column serve cells of different
		// numeric kinds.
		ASSERT_TRUE(LanguageValueToReal(fCell, &value, false));
		EXPECT_EQ(value, c.fValue);
	}
	// Silent skips the alert, never the range.
	EXPECT_FALSE(Convert("40000", lkInteger, true));
	EXPECT_EQ(Alert(), "");
}

TEST_F(EnteredTextTest, RequiredAndExcludedListsMatchValuesRangesAndSubLists)
{
	VRefPtr<VTree> required = List({ "10..20", "0.3" });
	VRefPtr<VTree> nested = List({ "100" });
	// Positions count from 1, so this is the last of the two items. 100 exists only below it, and
	// accepting 100 therefore needs the search to go down into sub-lists.
	required->PeekItem(2)->SetSublist(nested.Get());
	fChecks.fRequired = required.Get();
	struct Case {
		const char* fText;
		uBYTE fKind;
		bool fAccepted;
	};
	// Both ends of a range belong to it. Reals match with a tolerance: 0.3000001 passes for 0.3,
	// 0.301 does not.
	const Case cases[] = {
		{ "15", lkLongInteger, true },
		{ "10", lkLongInteger, true },
		{ "20", lkLongInteger, true },
		{ "21", lkLongInteger, false },
		{ "9.6", lkInteger, true }, // the rounded value is in the range
		{ "0.3000001", lkReal, true },
		{ "0.301", lkReal, false },
		{ "100", lkReal, true }, // found in the sub-list
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(Convert(c.fText, c.fKind), c.fAccepted);
		EXPECT_EQ(Alert(), c.fAccepted ? "" : "122,1");
	}
	VRefPtr<VTree> excluded = List({ "12" });
	// 12 lies inside the required 10..20, so only the excluded list can refuse it.
	fChecks.fExcluded = excluded.Get();
	EXPECT_FALSE(Convert("12", lkLongInteger));
	EXPECT_EQ(Alert(), "122,1");
	// Silent passes over the lists altogether, unlike the kind's range, which still refuses.
	EXPECT_TRUE(Convert("12", lkLongInteger, true));
}

TEST_F(EnteredTextTest, TextsMatchListsAsPatternsAndKeepTheirMaximumLength)
{
	// The @ stands for any ending, so "Ly@" takes "Lyon".
	VRefPtr<VTree> required = List({ "Ly@", "Paris" });
	fChecks.fRequired = required.Get();
	EXPECT_TRUE(Convert("Lyon", lkUnicodeText));
	EXPECT_FALSE(Convert("Nice", lkUnicodeText));
	EXPECT_EQ(Alert(), "122,1");
	VString stored;
	// Matching ignores case, and the cell keeps the text as typed, not the list's spelling.
	ASSERT_TRUE(Convert("paris", lkUnicodeText));
	ASSERT_TRUE(LanguageValueToString(fCell, stored));
	EXPECT_EQ(stored.ToUTF8(), "paris");

	// The required list has to go first: a run of x matches neither of its items.
	fChecks.fRequired = nullptr;
	fChecks.fMaxLength = 20;
	const std::string longText(300, 'x');
	EXPECT_FALSE(Convert(longText.c_str(), lkPascalText));
	EXPECT_EQ(Alert(), "132,14");
	EXPECT_TRUE(Convert(longText.c_str(), lkPascalText, true));
	// The maximum is inclusive: 21 characters are refused, 20 accepted.
	EXPECT_FALSE(Convert(std::string(21, 'x').c_str(), lkFixedPascalText));
	EXPECT_TRUE(Convert(std::string(20, 'x').c_str(), lkFixedPascalText));
	// A text without a length of its own takes any length.
	EXPECT_TRUE(Convert(longText.c_str(), lkUnicodeText));
}

TEST_F(EnteredTextTest, LimitsRefuseWithTheLimitInTheAlertText)
{
	fChecks.fMinimum.fKind = lkReal;
	fChecks.fMinimum.fNumber = 5;
	fChecks.fMaximum.fKind = lkReal;
	fChecks.fMaximum.fNumber = 1000;
	EXPECT_TRUE(Convert("1000", lkReal));
	EXPECT_FALSE(Convert("1000.5", lkReal));
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(fAlerts[0].fItem, 2);
	// Find returns 0 when nothing is found, so the limit must appear in the text and no ^
	// placeholder may remain.
	EXPECT_NE(fAlerts[0].fText.Find(VString("1000")), 0);
	EXPECT_EQ(fAlerts[0].fText.Find(VString("^")), 0);
	// The limit's kind is real and the entry's is long integer: limits apply across numeric kinds.
	EXPECT_FALSE(Convert("4", lkLongInteger));
	EXPECT_EQ(Alert(), "122,3");

	// Starting from fresh checks drops the minimum of 5 as well as the old maximum.
	fChecks = EntryChecks();
	fChecks.fMaximum.fKind = lkTime;
	fChecks.fMaximum.fNumber = 3600;
	EXPECT_TRUE(Convert("01:00:00", lkTime));
	// A time is held in seconds, so one hour equals the maximum of 3600 and still passes; one
	// second more is refused.
	EXPECT_EQ(CellGet<int32_t>(&fCell, kValueOffset), 3600);
	EXPECT_FALSE(Convert("01:00:01", lkTime));
	EXPECT_EQ(Alert(), "122,2");
	// 61 minutes would also exceed the limit (3660 seconds), but the alert is the one for an
	// invalid time: validity is judged first.
	EXPECT_FALSE(Convert("00:61:00", lkTime));
	EXPECT_EQ(Alert(), "132,2");
}

TEST_F(EnteredTextTest, DatesAreCheckedForValidityAndListsOfDates)
{
	EXPECT_FALSE(Convert("not a date", lkDate));
	EXPECT_EQ(Alert(), "14,7");
	EXPECT_TRUE(Convert("", lkDate)); // the empty date
	ASSERT_TRUE(Convert("2024-03-15T00:00:00", lkDate));
	EXPECT_EQ(CellGet<int16_t>(&fCell, kDateYearOffset), 2024);
	EXPECT_EQ(CellGet<int16_t>(&fCell, kDateMonthOffset), 3);
	EXPECT_EQ(CellGet<int16_t>(&fCell, kDateDayOffset), 15);
	// The last day of the range is included: 31 March passes, 1 April does not.
	VRefPtr<VTree> required = List({ "2024-03-01T00:00:00..2024-03-31T00:00:00" });
	fChecks.fRequired = required.Get();
	EXPECT_TRUE(Convert("2024-03-31T00:00:00", lkDate));
	EXPECT_FALSE(Convert("2024-04-01T00:00:00", lkDate));
	EXPECT_EQ(Alert(), "122,1");
}

TEST_F(EnteredTextTest, ObjectAndCollectionEntriesNeedTheirJSONKind)
{
	struct Case {
		const char* fText;
		uBYTE fKind;
		bool fAccepted;
		bool fNull; // a null reference in the cell
		const char* fAlert;
	};
	const Case cases[] = {
		{ "", lkObject, true, true, "" },
		{ " undefined ", lkObject, true, true, "" },
		{ "[1]", lkObject, false, true, "Needs a JSON object or undefined." },
		{ "{\"a\":1}", lkObject, true, false, "" },
		{ "[1,2]", lkCollection, true, false, "" },
		{ "{}", lkCollection, false, true, "Needs a JSON array or undefined." },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(Convert(c.fText, c.fKind), c.fAccepted);
		EXPECT_EQ(Alert(), c.fAlert);
		// Checked for refusals too: a refused entry still leaves a cell of the requested kind,
		// with a null reference.
		EXPECT_EQ(fCell.fKind, c.fKind);
		EXPECT_EQ(GetCellReference(fCell) == nullptr, c.fNull);
	}
	// A syntax error shows the parser's own alert and leaves a null reference.
	EXPECT_FALSE(Convert("{\"a\":", lkObject));
	// Stops the test before the first alert is read if there is none.
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_FALSE(fAlerts[0].fText.IsEmpty());
	EXPECT_EQ(GetCellReference(fCell), nullptr);
}

TEST_F(EnteredTextTest, KindsWithoutATextFormGetAnEmptyValueOfTheirKind)
{
	EXPECT_EQ(GetEntryClass(lkPicture), kEntryOther);
	// A number that is no known kind falls into the same class as a picture.
	EXPECT_EQ(GetEntryClass(200), kEntryOther);
	EXPECT_TRUE(Convert("anything", lkBlob));
	EXPECT_EQ(fCell.fKind, lkBlob);
	EXPECT_TRUE(Convert("true", lkBoolean));
	// The payload was cleared before the conversion, so the 1 comes from the text "true".
	EXPECT_EQ(fCell.fPayload[0], 1);
}

TEST(ConvertTextToKindTest, ConvertsWithoutChecksAndLeavesOtherKindsUndefined)
{
	LanguageValue cell { lkUndefined, 0, {} };
	ConvertTextToKind(VString("40000"), lkLongInteger, cell);
	EXPECT_EQ(CellGet<int32_t>(&cell, kValueOffset), 40000);
	ConvertTextToKind(VString("2.5"), lkReal, cell);
	EXPECT_EQ(CellGet<double>(&cell, kValueOffset), 2.5);
	ConvertTextToKind(VString("{}"), lkObject, cell);
	// The cell held a real until now: a kind this function does not convert resets it rather than
	// leaving the old value.
	EXPECT_EQ(cell.fKind, lkUndefined);
}

TEST(SplitLinesTest, SplitsAtEveryLineEnd)
{
	// The old entry shows that the output is replaced, not appended to; an empty text gives no
	// lines, not one empty line.
	std::vector<VString> lines { VString("stale") };
	SplitLines(VString(), lines);
	EXPECT_TRUE(lines.empty());
	// A carriage return followed by a line feed counts as one end; taken separately they would
	// give five lines instead of four.
	SplitLines(VString("a\nb\r\nc\rd"), lines);
	ASSERT_EQ(lines.size(), 4u);
	EXPECT_EQ(lines[0].ToUTF8(), "a");
	EXPECT_EQ(lines[1].ToUTF8(), "b");
	EXPECT_EQ(lines[3].ToUTF8(), "d");
}

} // namespace
