// Comparisons folding A to Z only, the alignment codes of the older formats and the low word.

#include "resources/AlignmentCodes.h"
#include "resources/TextNoCase.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

TEST(TextNoCase, EqualityFoldsOnlyTheAsciiLetters)
{
	const struct {
		const char16_t* fA;
		const char* fB;
		bool fEqual;
	} cases[] = {
		{ u"", "", false },
		{ u"Content-Type", "content-type", true },
		{ u"ABCXYZ", "abcxyz", true },
		{ u"abc", "abcd", false },
		{ u"[", "{", false }, // 0x5B and 0x7B differ by the case bit but are no letters
		{ u"\u00C9t\u00E9", "\xC3\xA9t\xC3\xA9", false }, // only A to Z fold
		{ u"@", "`", false },
	};
	for (const auto& test : cases) {
		const VString a(test.fA);
		const VString b(test.fB);
		EXPECT_EQ(EqualStringsNoCase(a, b), test.fEqual) << test.fB;
		EXPECT_EQ(EqualStringsNoCase(b, a), test.fEqual) << test.fB;
		if (std::string(test.fB).find('\xC3') == std::string::npos) {
			EXPECT_EQ(EqualToAsciiNoCase(a, test.fB), test.fEqual) << test.fB;
			EXPECT_EQ(EqualUniCToAsciiNoCase(test.fA, test.fB), test.fEqual) << test.fB;
		}
	}
	EXPECT_FALSE(EqualUniCToAsciiNoCase(nullptr, nullptr));
	EXPECT_FALSE(EqualToAsciiNoCase(VString("a"), nullptr));
}

TEST(TextNoCase, SearchesAnswerTheFirstPositionFromOne)
{
	const struct {
		const char16_t* fText;
		const char* fPattern;
		VIndex fPosition;
	} cases[] = {
		{ u"text/HTML; charset=utf-8", "html", 6 },
		{ u"aaab", "AAB", 2 }, // a partial match restarts inside itself
		{ u"abababc", "ABABC", 3 },
		{ u"abc", "", 0 },
		{ u"ab", "abc", 0 },
		{ u"", "a", 0 },
		{ u"xyz", "Y", 2 },
		{ u"\u00C0x", "x", 2 },
		{ u"[x]", "{X}", 0 },
	};
	for (const auto& test : cases) {
		const VString text(test.fText);
		EXPECT_EQ(FindAsciiInStringNoCase(text, test.fPattern), test.fPosition) << test.fPattern;
		EXPECT_EQ(FindStringNoCase(text, VString(test.fPattern)), test.fPosition) << test.fPattern;
		EXPECT_EQ(FindAsciiInUniCNoCase(test.fText, test.fPattern), test.fPosition) << test.fPattern;
	}
	// A pattern longer than the table kept on the stack.
	std::string pattern(300, 'a');
	pattern += 'b';
	std::u16string text(400, u'A');
	text += u'B';
	EXPECT_EQ(FindAsciiInUniCNoCase(text.c_str(), pattern.c_str()), VIndex(101));
	EXPECT_EQ(FindNoCaseIn("x\xE9Y", 3, "\xE9y", 2), 1) << "bytes above 127 compare unsigned";
}

TEST(TextNoCase, ToShortKeepsTheLowWordSigned)
{
	EXPECT_EQ(ToShort(0x12345), int16_t(0x2345));
	EXPECT_EQ(ToShort(0xFFFF), int16_t(-1));
	EXPECT_EQ(ToShort(-32769), int16_t(32767));
	EXPECT_EQ(ToShort(40000), int16_t(-25536));
}

TEST(AlignmentCodes, ObjectCodesBecomeGridAlignments)
{
	const struct {
		int32_t fCode;
		int32_t fJustification;
		int32_t fLegacy;
	} cases[] = {
		{ 0, 7, 7 }, { 1, 0, 7 }, { 2, 2, 7 }, { 3, 1, 7 }, { 4, 7, 7 }, { 5, 3, 7 },
		{ 8, 7, 0 }, { 9, 7, 2 }, { 10, 7, 0 }, { 11, 7, 1 }, { 12, 7, 7 }, { -1, 7, 7 },
	};
	for (const auto& test : cases) {
		EXPECT_EQ(ConvertJustificationToGrid(test.fCode), test.fJustification) << test.fCode;
		EXPECT_EQ(ConvertLegacyJustification(test.fCode, false), test.fLegacy) << test.fCode;
	}
	// Without a right-to-left interface the direction's default is left.
	EXPECT_EQ(ConvertLegacyJustification(12, true), 0);
	EXPECT_EQ(ConvertLegacyJustification(9, true), 2);
}
