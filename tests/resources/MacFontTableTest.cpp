/*
 * Checks which name a font number gets with and without the font table, and that names lead back
 * to the library's own numbers. TableGuard ties the table to a scope, so it is cleared even when a
 * test leaves early.
 */
#include "resources/MacFontNames.h"

#include <gtest/gtest.h>
#include <string>

using namespace ulmo;

namespace {

std::string NameOf(int16_t inNumber)
{
	return GetMacFontName(inNumber).ToUTF8();
}

struct TableGuard {
	TableGuard() { InitMacFontTable(); }
	~TableGuard() { ClearMacFontTable(); }
};

} // namespace

TEST(MacFontTable, NumbersOfOtherSystemsNameTheirFontsAfterTheLibrarysOwn)
{
	const std::string standard = NameOf(0);
	// Clearing first makes the next lookup run without a table, whatever ran earlier in the
	// process.
	ClearMacFontTable();
	EXPECT_EQ(NameOf(139), standard) << "no table: the standard font";
	TableGuard table;
	struct Case {
		int16_t fNumber;
		std::string fName;
	};
	// The casts are needed because 0x84C1 is 33985, above int16_t's 32767; the number looked up is
	// -31551.
	const Case cases[] = {
		{ 139, "Arial" },
		{ 141, "Courier New" },
		{ 134, "Courier" },
		{ 140, "Times New Roman" },
		{ 1024, "Tahoma" },
		{ 24, "Wingdings" },
		{ int16_t(0x84C1), "MS PGothic" },
		{ int16_t(0x9001), "MS PMincho" },
		{ 0x4034, "MS Gothic" },
		// The library's own numbers come first, the standard fonts stay theirs.
		{ 4, "Monaco" },
		{ 22, "Courier" },
		{ 1, standard },
		{ 0, standard },
		{ 999, standard },
	};
	for (const Case& c : cases)
		EXPECT_EQ(NameOf(c.fNumber), c.fName) << c.fNumber;
	// Names keep the library's numbers: the language numbers other families itself.
	EXPECT_EQ(GetMacFontNumber(VString("Arial")), 1);
	EXPECT_EQ(GetMacFontNumber(VString("Monaco")), 4);
}
