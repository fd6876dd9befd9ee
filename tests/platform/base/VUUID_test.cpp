/*
 * Checks VUUID generation, its two text forms and the parsing of texts written by hand. Generated
 * values differ on each run, so those tests check fixed bits, length and round trips rather than
 * exact text.
 */
#include "platform/base/VString.h"
#include "platform/base/VUUID.h"

#include <gtest/gtest.h>

#include <set>

using namespace ulmo;

TEST(VUUID, GeneratedAreRandomVersion4)
{
	std::set<std::string> seen;
	for (int i = 0; i < 64; ++i) {
		VUUID u(true);
		EXPECT_FALSE(u.IsNullUUID());
		// The high half of byte 6 holds the version, and the top two bits of byte 8 are the
		// variant, binary 10, so that byte lies between 0x80 and 0xBF.
		EXPECT_EQ(u.GetBytes()[6] >> 4, 4);
		EXPECT_EQ(u.GetBytes()[8] & 0xC0, 0x80);
		VString s;
		u.GetString(s);
		seen.insert(s.ToUTF8());
	}
	EXPECT_EQ(seen.size(), 64u);
}

TEST(VUUID, TextRoundTrip)
{
	VUUID u(true);
	VString text;
	u.GetString(text);
	ASSERT_EQ(text.GetLength(), 32);
	for (VIndex i = 1; i <= 32; ++i) {
		UniChar c = text.GetUniChar(i);
		EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << text.ToUTF8();
	}
	VUUID back;
	EXPECT_TRUE(back.FromString(text, nullptr));
	EXPECT_EQ(back, u);

	VString standard;
	u.GetStandardFormattedString(standard);
	// 32 digits and four hyphens.
	EXPECT_EQ(standard.GetLength(), 36);
	VUUID fromStandard;
	EXPECT_TRUE(fromStandard.FromString(standard, nullptr));
	EXPECT_EQ(fromStandard, u);

	VUUID null;
	null.GetString(text);
	EXPECT_EQ(text, "00000000000000000000000000000000");
	EXPECT_TRUE(null.IsNullUUID());
}

TEST(VUUID, ReadsTheAcceptedForms)
{
	struct Case {
		const char* in;
		bool ok;
	};
	const Case cases[] = {
		{ "0123456789abcdef0123456789ABCDEF", true },
		{ "01234567-89ab-cdef-0123-456789abcdef", true },
		{ "{01234567-89ab-cdef-0123-456789abcdef}", true },
		{ " 0123456789abcdef0123456789abcdef ", true },
		{ "", false },
		{ "0123456789abcdef0123456789abcde", false }, // 31 digits
		{ "0123456789abcdef0123456789abcdef0", false },
		{ "0123456789abcdef0123456789abcdeg", false },
		{ "0123456789-abcdef-0123-456789abcd", false }, // hyphens in the wrong places
		{ "01234567-89ab-cdef-0123-456789abcdefab", false },
	};
	for (const Case& c : cases) {
		VUUID u(true);
		// Starts as the opposite of the expected answer, so a match proves FromString wrote it.
		// The random u likewise shows that a refused text resets the value to null.
		bool valid = !c.ok;
		EXPECT_EQ(u.FromString(VString(c.in), &valid), c.ok) << c.in;
		EXPECT_EQ(valid, c.ok) << c.in;
		if (c.ok)
			EXPECT_EQ(u.GetBytes()[0], 0x01) << c.in;
		else
			EXPECT_TRUE(u.IsNullUUID()) << c.in;
	}
}
