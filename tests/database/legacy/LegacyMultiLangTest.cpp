// The character sets of legacy fields read from "multilang.txt": which lines count, which set a
// language gives, and the sets found again as the import moves through tables and subtables.

#include "database/legacy/LegacyQzDataMultiLangConverter.h"

#include "platform/base/VTextConverters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace ulmo;

namespace {

LegacyQzDataMultiLangConverter Loaded(const std::string& inText)
{
	LegacyQzDataMultiLangConverter sets;
	sets.Load(inText);
	return sets;
}

} // namespace

TEST(LegacyMultiLang, LinesSelectTheSetOfTheirField)
{
	// Mac line ends, Windows ones and spaces around the parts all read alike.
	LegacyQzDataMultiLangConverter sets = Loaded(" 5;3;1049 \r5;7;2;1049\r\n300;1;1049\n5;3\r5;3;1033\r5; 4 ;1032\r2;1;1029\r2;2;1025\r2;3;x;1049\r2;0;1049\r1;2;3;4;5\r");
	EXPECT_EQ(sets.CountEntries(), 4u);

	sets.SelectTable(5);
	EXPECT_EQ(sets.GetConverter(3), VTC_MacCyrillic) << "the first line for a field wins";
	EXPECT_EQ(sets.GetConverter(4), VTC_MacGreek);
	EXPECT_TRUE(sets.IsListed(3));
	EXPECT_FALSE(sets.IsListed(2));
	EXPECT_EQ(sets.GetConverter(2), VTC_MacOSAnsi) << "a field without a line";
	EXPECT_EQ(sets.GetConverter(1), VTC_MacOSAnsi) << "300;1 is past the tables";

	// Subfield 2 of subtable field 7, not field 2 of the table itself.
	const sLONG previous = sets.EnterSubtable(7);
	EXPECT_EQ(sets.GetConverter(2), VTC_MacCyrillic);
	EXPECT_FALSE(sets.IsListed(3));
	sets.LeaveSubtable(previous);
	EXPECT_EQ(sets.GetConverter(2), VTC_MacOSAnsi);
	EXPECT_EQ(sets.GetConverter(3), VTC_MacCyrillic);

	// Czech takes the Central European set; Arabic, whose script has no set here, is ignored;
	// so are a part that is no number and a field 0.
	sets.SelectTable(2);
	EXPECT_EQ(sets.GetConverter(1), VTC_MacCentralEurope);
	EXPECT_FALSE(sets.IsListed(2));
	EXPECT_FALSE(sets.IsListed(3));
	EXPECT_FALSE(sets.IsListed(0));

	sets.SelectTable(7);
	EXPECT_FALSE(sets.IsListed(3));
	EXPECT_EQ(sets.GetConverter(3), VTC_MacOSAnsi) << "a table without lines";
}

TEST(LegacyMultiLang, LanguagesGiveTheSetOfTheirScript)
{
	struct Case {
		sLONG dialect;
		CharSet charSet;
	} cases[] = {
		{ 1049, VTC_MacCyrillic }, // Russian
		{ 0x19, VTC_MacCyrillic }, // Russian, the primary language alone
		{ 1058, VTC_MacCyrillic }, // Ukrainian
		{ 1033, VTC_MacOSAnsi }, // English
		{ 1036, VTC_MacOSAnsi }, // French
		{ 1032, VTC_MacGreek },
		{ 1045, VTC_MacCentralEurope }, // Polish
		{ 1041, VTC_ShiftJIS }, // Japanese
		{ 1025, VTC_UNKNOWN }, // Arabic: no set for its script
		{ 0x3419, VTC_MacCyrillic }, // an unknown Russian dialect: Russia's
		{ 0, VTC_MacOSAnsi }, // no language: the Roman script
	};
	for (const Case& c : cases)
		EXPECT_EQ(LegacyCharSetOfDialect(c.dialect), c.charSet) << c.dialect;
}

TEST(LegacyMultiLang, TheFileIsReadFromTheFolder)
{
	const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qz_multilang_" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder);
	EXPECT_EQ(LegacyQzDataMultiLangConverter(folder.string()).CountEntries(), 0u) << "no file: no lines";
	std::ofstream(folder / "multilang.txt", std::ios::binary) << "1;2;1049\r1;3;1;1049\r";
	LegacyQzDataMultiLangConverter sets(folder.string());
	EXPECT_EQ(sets.CountEntries(), 2u);
	sets.SelectTable(1);
	EXPECT_EQ(sets.GetConverter(2), VTC_MacCyrillic);
	std::filesystem::remove_all(folder);
}
