// The kinds the delimited-text analysis guesses for a file's columns, and the import of each
// value by the kind of the field it fills.

#include "IEFixture.h"

#include "importexport/formats/TEXT_IE.h"

namespace {

using namespace ietest;
using namespace ulmo;

TEST(ColumnGuesses, EachValueTakesTheFirstKindThatHolds)
{
	struct Case {
		const char* fText;
		sWORD fKind;
	};
	const Case kCases[] = {
		{ "", kIEKindAlpha },
		{ "{\"a\":1,\"b\":[2,3]}", kIEKindObject },
		{ "  {}", kIEKindObject },
		{ "[1,2]", kIEKindAlpha },
		{ "{\"a\":", kIEKindAlpha },
		{ "12,5", kIEKindReal },
		{ "007", kIEKindReal },
		{ "-1 234.5", kIEKindReal },
		{ "TRUE", kIEKindBoolean },
		{ "falsely", kIEKindBoolean },
		{ "12:30:05", kIEKindTime },
		{ "12:30", kIEKindTime },
		{ "01:30", kIEKindTime },
		// Read as a time, but no time format writes it so.
		{ "12:3", kIEKindAlpha },
		{ "12:75:00", kIEKindAlpha },
		{ "03/01/2027", kIEKindDate },
		{ "2/29/2024", kIEKindDate },
		{ "2/29/2023", kIEKindAlpha },
		{ "13/01/2027", kIEKindAlpha },
		{ "00/00/00", kIEKindAlpha },
		{ "Customer 12", kIEKindAlpha },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(TEXT_IE::GuessValueKind(VString(c.fText), ' '), c.fKind);
	}
}

class ColumnKinds : public IEFiles {
protected:
	// Import settings of table 1 over the file, analysed.
	std::unique_ptr<IE_Settings> Analyzed(const FakeStructure& inStructure, const char* inFile, const std::string& inBytes, bool inTitles)
	{
		WriteBytes(PathOf(inFile), inBytes);
		auto settings = std::make_unique<IE_Settings>(1, true, nullptr, &inStructure);
		settings->fFieldDelimiter = "|";
		settings->fRecordDelimiter = "\r";
		settings->fWithColumnTitles = inTitles;
		settings->SetFilePath(PathOf(inFile));
		EXPECT_TRUE(settings->CreateImportEngine(false));
		(void)settings->GetEngine()->Analyze();
		return settings;
	}

	static std::vector<sWORD> KindsOf(const IE_Settings& inSettings)
	{
		std::vector<sWORD> kinds;
		for (const auto& item : const_cast<IE_Settings&>(inSettings).GetImportItems())
			kinds.push_back(item->GetKind());
		return kinds;
	}
};

TEST_F(ColumnKinds, TheAnalysisGuessesEachColumnFromTheFirstDataLine)
{
	const FakeStructure none({});
	auto untitled = Analyzed(none, "untitled.txt", "12,5|abc||03/01/2027\r7|x|y|z\r", false);
	EXPECT_EQ(KindsOf(*untitled), (std::vector<sWORD>{ kIEKindReal, kIEKindAlpha, kIEKindAlpha, kIEKindDate }));
	std::vector<std::string> names;
	for (const auto& item : untitled->GetImportItems())
		names.push_back(item->GetTitle().ToUTF8());
	EXPECT_EQ(names, (std::vector<std::string>{ "Field_1", "Field_2", "", "Field_4" }));

	// The mixed column is guessed from its first value alone.
	auto titled = Analyzed(none, "titled.txt", "Since|At|Doc|Mixed\r03/01/2027|12:30:05|{\"a\":1}|7\r04/01/2027|08:00:00|{}|abc\r", true);
	EXPECT_EQ(KindsOf(*titled), (std::vector<sWORD>{ kIEKindDate, kIEKindTime, kIEKindObject, kIEKindReal }));
}

TEST_F(ColumnKinds, AValueGoesIntoItsFieldByTheFieldsKind)
{
	// Columns guessed date, time, object and real fill fields of other kinds: each value is
	// read as its field reads text, and the columns keep their guesses after the run.
	const FakeStructure fields({ { kIEKindAlpha, 20, "Zip" }, { kIEKindAlpha, 20, "When" }, { kIEKindDate, 0, "Since" }, { kIEKindTime, 0, "At" },
		{ kIEKindAlpha, 20, "Doc" }, { kIEKindAlpha, 20, "Mixed" }, { kIEKindLong64, 0, "Big" }, { kIEKindText, 0, "Clock" } });
	auto settings = Analyzed(fields, "fields.txt",
		"007|03/01/2027|3/1/2027|12:30|{\"a\": 1}|7|9007199254740993|08:15:00\r"
		"0120|12/31/1999|12/31/1999|08:00:00|{}|abc|-9007199254740993|12:00\r",
		false);
	const std::vector<sWORD> guessed{ kIEKindReal, kIEKindDate, kIEKindDate, kIEKindTime, kIEKindObject, kIEKindReal, kIEKindReal, kIEKindTime };
	ASSERT_EQ(KindsOf(*settings), guessed);
	settings->MapImportItemsByOrder();
	MemoryRecords records;
	ASSERT_TRUE(settings->GetEngine()->Import(records));
	const std::vector<std::vector<std::string>> expected{
		{ "007", "03/01/2027", "2027-03-01T00:00:00.000Z", "12:30:00", "{\"a\": 1}", "7", "9007199254740993", "08:15:00" },
		{ "0120", "12/31/1999", "1999-12-31T00:00:00.000Z", "8:00:00", "{}", "abc", "-9007199254740993", "12:00" },
	};
	EXPECT_EQ(records.fWritten, expected);
	EXPECT_EQ(KindsOf(*settings), guessed);

	// Unmapped, the columns read by their guesses.
	MemoryRecords unmapped;
	const FakeStructure none({});
	auto guesses = Analyzed(none, "guesses.txt", "007|3/1/2027|12:30\r1|2|3\r", false);
	ASSERT_TRUE(guesses->GetEngine()->Import(unmapped));
	EXPECT_EQ(unmapped.fWritten, (std::vector<std::vector<std::string>>{ { "7", "2027-03-01T00:00:00.000Z", "12:30:00" }, { "1", "", "3:00:00" } }));
}

} // namespace

TEST(ColumnText, AnImportsRawDatesAndTimesReadAsTheLanguageWritesThem)
{
	// An import's preview shows its columns raw: a date or a time in the language's text of
	// the value with the column's format number, never in the value's interchange form.
	IE_Field dates(kIEKindDate, VString("Since"), 0);
	dates.StoreDate(0, 1, 3, 2027);
	VString raw;
	dates.GetText(0, raw, true);
	VString formatted;
	dates.GetText(0, formatted, false);
	EXPECT_EQ(raw.ToUTF8(), formatted.ToUTF8());
	EXPECT_EQ(raw.ToUTF8().find('T'), std::string::npos) << raw.ToUTF8();
	EXPECT_FALSE(raw.IsEmpty());
}
