// Profile files read as the Windows profile reads answer: defaults for what is missing,
// names without regard to case, the value's leading digits only.

#include "platform/win/WinProfile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace ulmo;

namespace {

TEST(WinProfile, IntegerReadsOfAFile)
{
	qztest::TempFolder folder("qz-profile");
	std::string path = folder.Path("Test.INI");
	std::ofstream(path) << "\xEF\xBB\xBF; a comment\n"
						   "[Testing]\n"
						   "mdi = 0\n"
						   "Digits=12abc\n"
						   "Letters=abc\n"
						   "Negative= -7 \n"
						   "Plus=+5\n"
						   "Empty=\n"
						   "Twice=1\n"
						   "Twice=2\n"
						   ";Commented=9\n"
						   "[Other]\n"
						   "Only=4\r\n";
	struct Case {
		const char* fSection;
		const char* fKey;
		sLONG fDefault;
		sLONG fExpected;
	};
	const Case cases[] = {
		{ "TESTING", "MDI", 1, 0 }, // section and key in any case
		{ "Testing", "Digits", -1, 12 },
		{ "Testing", "Letters", -1, 0 }, // present without digits: 0, not the default
		{ "Testing", "Negative", 0, -7 },
		{ "Testing", "Plus", 0, 5 },
		{ "Testing", "Empty", 3, 0 },
		{ "Testing", "Twice", 0, 1 }, // the first one wins
		{ "Testing", "Commented", 8, 8 },
		{ "Testing", "Only", 6, 6 }, // another section's key
		{ "Other", "Only", 0, 4 },
		{ "Missing", "MDI", 5, 5 },
	};
	for (const Case& c : cases)
		EXPECT_EQ(GetPrivateProfileInt(c.fSection, c.fKey, c.fDefault, path), c.fExpected) << c.fSection << "/" << c.fKey;
	EXPECT_EQ(GetPrivateProfileInt("Testing", "MDI", 42, folder.Path("None.INI")), 42) << "missing file";

	std::string text;
	EXPECT_TRUE(GetPrivateProfileString("testing", "negative", "x", text, path));
	EXPECT_EQ(text, "-7");
	EXPECT_FALSE(GetPrivateProfileString("testing", "absent", "x", text, path));
	EXPECT_EQ(text, "x");
}

} // namespace
