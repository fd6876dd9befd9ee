// Text compared and searched with A-Z folded only: ASCII and UTF-16 patterns, bytes above
// 127, patterns longer than the text, overlapping prefixes, missing texts.

#include "printing/TextMatching.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

TEST(TextMatching, EqualityFoldsOnlyAToZ)
{
	struct Case {
		std::u16string fText;
		std::string fASCII;
		bool fCaseSensitive;
		bool fWant;
	};
	const Case cases[] = {
		{ u"abc", "ABC", false, true },
		{ u"abc", "ABC", true, false },
		{ u"abc", "abc", true, true },
		{ u"ab", "abc", false, false },   // another length
		{ u"", "", false, true },         // two empty texts are equal
		{ std::u16string(u"ab\0x", 4), std::string("ab\0y", 4), false, false }, // a zero does not end the comparison
		{ u"\u00e9", "\xc3", false, false }, // a byte above 127 matches nothing
		{ u"\u00c9t\u00e9", "\xc9T\xe9", false, false },
		{ u"[@]", "{`}", false, false },  // the neighbours of A-Z do not fold
	};
	for (const Case& c : cases) {
		EXPECT_EQ(EqualAsciiRaw(c.fText.data(), c.fText.size(), c.fASCII.data(), c.fASCII.size(), c.fCaseSensitive), c.fWant)
			<< c.fASCII << (c.fCaseSensitive ? " (case)" : "");
	}
	const std::u16string accented = u"\u00e9A", other = u"\u00c9a";
	EXPECT_FALSE(EqualUnicodeRaw(accented.data(), 2, other.data(), 2, false)) << "\u00e9 and \u00c9 do not fold";
	EXPECT_TRUE(EqualUnicodeRaw(u"Qz", 2, u"qZ", 2, false));
	EXPECT_FALSE(EqualUnicodeRaw(u"Qz", 2, u"qZ", 2, true));
	EXPECT_FALSE(EqualAsciiRaw(nullptr, 0, "", 0, false));
	EXPECT_FALSE(EqualUnicodeRaw(u"a", 1, nullptr, 1, false));
}

TEST(TextMatching, SearchGivesTheFirstPosition)
{
	struct Case {
		std::u16string fText;
		std::string fPattern;
		bool fCaseSensitive;
		size_t fWant;
	};
	const Case cases[] = {
		{ u"hello world", "WORLD", false, 7 },
		{ u"hello world", "WORLD", true, 0 },
		{ u"abc", "abc", true, 1 },          // the whole text
		{ u"abc", "abcd", false, 0 },        // one longer than the text
		{ u"aaab", "aab", true, 2 },         // a failed prefix that restarts inside itself
		{ u"abababc", "ababc", true, 3 },
		{ u"xAbAbAbY", "ababy", false, 4 },
		{ u"abc", "", false, 0 },            // nothing to find
		{ u"caf\u00e9", "caf\xe9", false, 0 }, // the byte above 127 never matches
		{ std::u16string(u"ab\0cd", 5), std::string("\0c", 2), true, 3 },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(FindAsciiRaw(c.fText.data(), c.fText.size(), c.fPattern.data(), c.fPattern.size(), c.fCaseSensitive), c.fWant)
			<< c.fPattern << (c.fCaseSensitive ? " (case)" : "");
	}
	const std::u16string text = u"Stra\u00dfe STRASSE", pattern = u"strasse";
	EXPECT_EQ(FindUnicodeRaw(text.data(), text.size(), pattern.data(), pattern.size(), false), 8u);
	EXPECT_EQ(FindUnicodeRaw(u"ab", 2, u"abc", 3, false), 0u) << "a pattern longer than the text";
	EXPECT_EQ(FindUnicodeRaw(nullptr, 0, u"a", 1, false), 0u);
}
