// The delimiter texts of the import/export editor: each notation shows the bytes and reads its
// own text back (a delimiter of two characters shown as characters too); typed codes past a
// byte keep their low byte, more than three bytes keep the first three; the popups' entries
// are found by value, "Other" for any value no entry has.

#include "importexport/editor/DelimiterControls.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

struct NotationCase {
	sLONG fNotation;
	const char* fText;
	std::string fBytes;
};

} // namespace

TEST(DelimiterText, EachNotationReadsItsTexts)
{
	const NotationCase kCases[] = {
		{ kDelimiterAsDecimal, "13/10", "\r\n" },
		{ kDelimiterAsHexadecimal, "0D/0A", "\r\n" },
		{ kDelimiterAsHexadecimal, "0d/0a", "\r\n" },
		{ kDelimiterAsCharacters, "|", "|" },
		{ kDelimiterAsCharacters, ";,", ";," },
		{ kDelimiterAsCharacters, "a/b/c/d", "a/b" },
		{ kDelimiterAsDecimal, "300", std::string(1, char(300 % 256)) },
		{ kDelimiterAsDecimal, "9/9/9/9", "\t\t\t" },
		{ kDelimiterAsHexadecimal, "1FF", std::string(1, char(0xFF)) },
		{ kDelimiterAsHexadecimal, "zz", std::string(1, '\0') },
		{ kDelimiterAsDecimal, "", "" },
	};
	for (const NotationCase& c : kCases)
		EXPECT_EQ(ParseDelimiterText(VString(c.fText), c.fNotation), c.fBytes) << c.fText << " in notation " << c.fNotation;
}

TEST(DelimiterText, ShownTextsReadBackToTheirBytes)
{
	const std::string kSettings[] = { "\r\n", "\t", ";", "\r", std::string(1, char(0xA5)), "ab" };
	for (sLONG notation : { kDelimiterAsCharacters, kDelimiterAsDecimal, kDelimiterAsHexadecimal }) {
		for (const std::string& bytes : kSettings)
			EXPECT_EQ(ParseDelimiterText(FormatDelimiterText(bytes, notation), notation), bytes) << "notation " << notation;
	}
	EXPECT_EQ(FormatDelimiterText("\r\n", kDelimiterAsDecimal).ToUTF8(), "13/10");
	EXPECT_EQ(FormatDelimiterText(std::string(1, char(0xAB)) + "\n", kDelimiterAsHexadecimal).ToUTF8(), "AB/0A");
	// The Mac character set: 0xA5 is the bullet.
	EXPECT_EQ(FormatDelimiterText(std::string(1, char(0xA5)), kDelimiterAsCharacters).ToUTF8(), "\u2022");
}

TEST(DelimiterText, EntriesAreFoundByValueAndLineEndsClassified)
{
	EXPECT_EQ(FindDelimiterEntry(kRecordDelimiterTable, "\r\n"), 2u);
	EXPECT_STREQ(kRecordDelimiterTable.fEntries[1].fKey, "ImpExp_Delimiter_Return_Linefeed");
	EXPECT_EQ(FindDelimiterEntry(kFieldDelimiterTable, ""), 5u) << "None";
	const size_t other = FindDelimiterEntry(kFieldDelimiterTable, "|");
	EXPECT_STREQ(kFieldDelimiterTable.fEntries[other - 1].fKey, "ImpExp_Delimiter_Other");
	EXPECT_EQ(FindDelimiterEntry(kNumericPaddingTable, "0"), 2u);
	EXPECT_EQ(ClassifyRecordDelimiter("\r"), 1);
	EXPECT_EQ(ClassifyRecordDelimiter("\r\n"), 2);
	EXPECT_EQ(ClassifyRecordDelimiter("\n"), 3);
	EXPECT_EQ(ClassifyRecordDelimiter("\n\r"), 4);
	EXPECT_EQ(ClassifyRecordDelimiter(""), 4);
}

TEST(DelimiterText, TextsOutOfRangeAreToldApart)
{
	struct RangeCase {
		sLONG fNotation;
		const char* fText;
		bool fInRange;
	};
	const RangeCase kCases[] = {
		{ kDelimiterAsDecimal, "13/10", true },
		{ kDelimiterAsDecimal, "255", true },
		{ kDelimiterAsDecimal, "256", false },
		{ kDelimiterAsDecimal, "1000", false },
		{ kDelimiterAsDecimal, "9/9/9/9", false },
		{ kDelimiterAsDecimal, "13//10", false },
		{ kDelimiterAsDecimal, "1a", false },
		{ kDelimiterAsHexadecimal, "0D/0a", true },
		{ kDelimiterAsHexadecimal, "1FF", false },
		{ kDelimiterAsHexadecimal, "zz", false },
		{ kDelimiterAsCharacters, "|", true },
		{ kDelimiterAsCharacters, "abcd", false },
		{ kDelimiterAsCharacters, "\u0436", false }, // no Mac character
		{ kDelimiterAsCharacters, "?", true },
	};
	for (const RangeCase& c : kCases)
		EXPECT_EQ(IsDelimiterTextInRange(VString(c.fText), c.fNotation), c.fInRange) << c.fText << " in notation " << c.fNotation;
}
