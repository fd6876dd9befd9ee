#include "platform/base/VRegexMatcher.h"

#include "platform/base/VPlainRegex.h"
#include "platform/base/VString.h"

#include <gtest/gtest.h>
#include <unicode/uregex.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

using Groups = std::vector<std::pair<VIndex, VIndex>>;

VRefPtr<VRegexMatcher> Matcher(const char* inPattern)
{
	return VRefPtr<VRegexMatcher>(VRegexMatcher::Create(VString(inPattern)), false);
}

} // namespace

TEST(VRegexMatcher, GroupsAsManyAsThereIsRoomFor)
{
	VRefPtr<VRegexMatcher> matcher = Matcher("(a)(x)?(b+)");
	ASSERT_TRUE(matcher);
	EXPECT_EQ(matcher->GetGroupCount(), 3);
	const VString text("zabbc");
	Groups all;
	ASSERT_TRUE(matcher->Match(text, 1, VRegexMatcher::Anchor::kAnywhere, all));
	EXPECT_EQ(all, (Groups{ { 2, 3 }, { 2, 1 }, { 0, 0 }, { 3, 2 } }));
	// The whole match alone, and nothing but the answer.
	std::pair<VIndex, VIndex> whole{ -1, -1 };
	ASSERT_TRUE(matcher->Match(text.View(), 1, VRegexMatcher::Anchor::kAnywhere, &whole, 1));
	EXPECT_EQ(whole, (std::pair<VIndex, VIndex>(2, 3)));
	EXPECT_TRUE(matcher->Match(text.View(), 2, VRegexMatcher::Anchor::kAtStart, nullptr, 0));
	EXPECT_FALSE(matcher->Match(text.View(), 3, VRegexMatcher::Anchor::kAtStart, nullptr, 0));
	EXPECT_FALSE(matcher->Match(text.View(), 1, VRegexMatcher::Anchor::kWholeText, nullptr, 0));
	// More room than groups: the groups only.
	Groups room(6, { -1, -1 });
	ASSERT_TRUE(matcher->Match(text.View(), 1, VRegexMatcher::Anchor::kAnywhere, room.data(), int32_t(room.size())));
	EXPECT_EQ(room[3], (std::pair<VIndex, VIndex>(3, 2)));
	EXPECT_EQ(room[4], (std::pair<VIndex, VIndex>(-1, -1)));
	// Starts past the text, and an empty text.
	EXPECT_FALSE(matcher->Match(text, 7, VRegexMatcher::Anchor::kAnywhere, all));
	EXPECT_TRUE(all.empty());
	VRefPtr<VRegexMatcher> empty = Matcher("^$");
	ASSERT_TRUE(empty);
	EXPECT_TRUE(empty->Match(std::u16string_view(), 1, VRegexMatcher::Anchor::kWholeText, nullptr, 0));
	EXPECT_FALSE(Matcher("(a"));
}

// The matcher reads the characters only while it searches: it keeps no text alive after a
// match, and characters changed in place (the same buffer, the same length) are read anew.
TEST(VRegexMatcher, KeepsNoTextAndReadsCharactersChangedInPlace)
{
	VRefPtr<VRegexMatcher> matcher = Matcher("b+");
	ASSERT_TRUE(matcher);
	VString text("aabbbcc");
	Groups groups;
	ASSERT_TRUE(matcher->Match(text, 1, VRegexMatcher::Anchor::kAnywhere, groups));
	EXPECT_EQ(groups[0], (std::pair<VIndex, VIndex>(3, 3)));
	EXPECT_EQ(VString::GetBufferRefCount(text.GetCPointer()), 1);
	const UniChar* before = text.GetCPointer();
	text.SetUniChar(1, u'b');
	text.SetUniChar(4, u'x');
	ASSERT_EQ(text.GetCPointer(), before);
	ASSERT_TRUE(matcher->Match(text, 1, VRegexMatcher::Anchor::kAnywhere, groups));
	EXPECT_EQ(groups[0], (std::pair<VIndex, VIndex>(1, 1)));
	ASSERT_TRUE(matcher->Match(text, 2, VRegexMatcher::Anchor::kAnywhere, groups));
	EXPECT_EQ(groups[0], (std::pair<VIndex, VIndex>(3, 1)));
	// Another text of the same length somewhere else.
	const VString other("ccccbbb");
	ASSERT_TRUE(matcher->Match(other, 1, VRegexMatcher::Anchor::kAnywhere, groups));
	EXPECT_EQ(groups[0], (std::pair<VIndex, VIndex>(5, 3)));
}

namespace {

// What ICU's own matcher answers for a search: found, and the whole match and each group as
// (1-based start, length), (0, 0) for a group that took no part.
bool ReferenceMatch(URegularExpression* inRegex, std::u16string_view inText, int32_t inStart, VRegexMatcher::Anchor inAnchor, Groups& outGroups)
{
	UErrorCode status = U_ZERO_ERROR;
	uregex_setText(inRegex, inText.data(), int32_t(inText.size()), &status);
	bool found = false;
	switch (inAnchor) {
		case VRegexMatcher::Anchor::kAnywhere: found = uregex_find(inRegex, inStart - 1, &status); break;
		case VRegexMatcher::Anchor::kAtStart: found = uregex_lookingAt(inRegex, inStart - 1, &status); break;
		case VRegexMatcher::Anchor::kWholeText: found = uregex_matches(inRegex, inStart - 1, &status); break;
	}
	outGroups.clear();
	if (U_FAILURE(status) || !found)
		return false;
	for (int32_t g = 0; g <= uregex_groupCount(inRegex, &status); ++g) {
		const int32_t begin = uregex_start(inRegex, g, &status);
		const int32_t end = uregex_end(inRegex, g, &status);
		outGroups.emplace_back(begin < 0 ? 0 : begin + 1, begin < 0 ? 0 : end - begin);
	}
	return true;
}

// The start ICU is asked from for a search from inStart: past a surrogate pair that the start
// falls inside, as the matcher takes it (ICU started on the pair's second unit reads before its
// start).
int32_t ReferenceStart(std::u16string_view inText, int32_t inStart)
{
	const bool inPair = inStart > 1 && size_t(inStart) <= inText.size() && U16_IS_TRAIL(inText[size_t(inStart) - 1]) && U16_IS_LEAD(inText[size_t(inStart) - 2]);
	return inPair ? inStart + 1 : inStart;
}

} // namespace

// Patterns that begin with a literal are searched for it first; every answer (found, where,
// each group) must be the one ICU gives searching the whole text from the same start.
TEST(VRegexMatcher, LiteralPrefixesAnswerAsTheWholeSearch)
{
	const std::vector<std::u16string> patterns = {
		u"value ([0-9]+)$", u"abc", u"ab?c", u"ab*", u"ab+c", u"ab{2}", u"abc{1,2}", u"a|b", u"ab|c", u"ab\\|c", u"ab[|]",
		u"(?i)abc", u"ab(?i)c", u"ab\\Gc", u"\\Gab", u"ab.c", u"ab[cx]", u"ab\\d+", u"ab$", u"ab\\b", u"^ab", u"a(?=b)",
		u"ab(?<=ab)c", u"ab(?<!xab)c", u"\u00e9+", u"\u00e9a", u"\U0001F600x", u"x\U0001F600", u"a\U0001F600?", u"  a", u"#a b",
		u"b", u"bb", u"bab", u"abcabcabc", u"c(a)(b)?", u"ab\\Q|\\E", u"A", u"ab\\n", u"b\nc", u"ab(c)*",
	};
	const std::u16string alphabet = u"aabbbcxAB|\u00e9 #\n1\U0001F600";
	std::mt19937 random(64);
	std::vector<std::u16string> texts = { u"", u"a", u"ab", u"abc", u"xxabc", u"abab", u"line 12 value 34", u"line 12 value 34\n",
		u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", u"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbab", u"abcabcabcabcabcabcabcabcabcabcabc" };
	for (int n = 0; n < 150; ++n) {
		std::u16string text;
		const size_t length = random() % 48;
		for (size_t k = 0; k < length; ++k)
			text.push_back(alphabet[random() % alphabet.size()]);
		texts.push_back(text);
	}
	const VRegexMatcher::Anchor anchors[] = { VRegexMatcher::Anchor::kAnywhere, VRegexMatcher::Anchor::kAtStart, VRegexMatcher::Anchor::kWholeText };
	int prefixed = 0;
	for (const std::u16string& pattern : patterns) {
		VRefPtr<VRegexMatcher> matcher(VRegexMatcher::Create(VString(pattern)), false);
		ASSERT_TRUE(matcher) << VString(pattern).ToUTF8();
		prefixed += matcher->GetLiteralPrefix().empty() ? 0 : 1;
		UErrorCode status = U_ZERO_ERROR;
		URegularExpression* reference = uregex_open(pattern.data(), int32_t(pattern.size()), 0, nullptr, &status);
		ASSERT_TRUE(U_SUCCESS(status));
		for (const std::u16string& text : texts)
			for (VRegexMatcher::Anchor anchor : anchors)
				for (int32_t start = 1; start <= int32_t(text.size()) + 1; ++start) {
					Groups expected, got;
					const bool wanted = ReferenceMatch(reference, text, ReferenceStart(text, start), anchor, expected);
					got.assign(size_t(matcher->GetGroupCount()) + 1, { -1, -1 });
					const bool found = matcher->Match(text, start, anchor, got.data(), int32_t(got.size()));
					ASSERT_EQ(found, wanted) << VString(pattern).ToUTF8() << " in " << VString(text).ToUTF8() << " from " << start << " anchor " << int(anchor);
					if (found) {
						ASSERT_EQ(got, expected) << VString(pattern).ToUTF8() << " in " << VString(text).ToUTF8() << " from " << start;
					}
				}
		uregex_close(reference);
	}
	EXPECT_GT(prefixed, 20);
	// What the prefix is, where it can be told.
	const std::pair<const char16_t*, const char16_t*> prefixes[] = {
		{ u"value ([0-9]+)$", u"value " }, { u"ab?c", u"a" }, { u"ab{2}", u"a" }, { u"a*", u"" }, { u"a|b", u"" }, { u"(?i)abc", u"" },
		{ u"ab\\Gc", u"ab" }, { u"x\U0001F600", u"x" }, { u"\\.txt", u"" }, { u"b\nc", u"b\nc" },
	};
	for (const auto& [pattern, prefix] : prefixes) {
		VRefPtr<VRegexMatcher> matcher(VRegexMatcher::Create(VString(pattern)), false);
		ASSERT_TRUE(matcher);
		EXPECT_EQ(matcher->GetLiteralPrefix(), std::u16string_view(prefix)) << VString(pattern).ToUTF8();
	}
}

// A long text: the prefix found far in, exactly at the scan's block edges, and not at all.
TEST(VRegexMatcher, LiteralPrefixFoundAcrossALongText)
{
	VRefPtr<VRegexMatcher> matcher = Matcher("needle(\\d)");
	ASSERT_TRUE(matcher);
	for (size_t at : { size_t(0), size_t(7), size_t(8), size_t(9), size_t(15), size_t(16), size_t(100003), size_t(199993) }) {
		std::u16string text(200000, u'n');
		text.replace(at, 7, u"needle5");
		std::pair<VIndex, VIndex> groups[2];
		ASSERT_TRUE(matcher->Match(text, 1, VRegexMatcher::Anchor::kAnywhere, groups, 2)) << at;
		EXPECT_EQ(groups[0], (std::pair<VIndex, VIndex>(VIndex(at) + 1, 7)));
		EXPECT_EQ(groups[1], (std::pair<VIndex, VIndex>(VIndex(at) + 7, 1)));
		EXPECT_FALSE(matcher->Match(text, VIndex(at) + 2, VRegexMatcher::Anchor::kAnywhere, groups, 2)) << at;
		text[at + 6] = u'x'; // "needlx5": no digit after the literal
		EXPECT_FALSE(matcher->Match(text, 1, VRegexMatcher::Anchor::kAnywhere, groups, 2)) << at;
	}
}

namespace {

// A pattern of random atoms, quantifiers, groups and anchors, most of them plain.
std::u16string RandomPattern(std::mt19937& ioRandom)
{
	static const char16_t* const kAtoms[] = { u"a", u"b", u"ab", u"x", u".", u"[ab]", u"[^a]", u"[a-c1]", u"\\d", u"\\D", u"\\w", u"\\W",
		u"\\s", u"\\S", u"\\.", u"\\n", u"\\r", u" ", u"1", u"\u00e9", u"[\\d.]", u"[^\\s]", u"\\$" };
	static const char16_t* const kQuantifiers[] = { u"", u"", u"", u"*", u"+", u"?", u"{2}", u"{1,3}", u"{0,}", u"*?", u"+?", u"??", u"{0,2}?" };
	std::u16string pattern;
	if (ioRandom() % 5 == 0)
		pattern += u'^';
	const int atoms = 1 + int(ioRandom() % 5);
	int open = 0;
	for (int a = 0; a < atoms; ++a) {
		if (ioRandom() % 6 == 0) {
			pattern += ioRandom() % 3 == 0 ? u"(?:" : u"(";
			++open;
		}
		pattern += kAtoms[ioRandom() % std::size(kAtoms)];
		pattern += kQuantifiers[ioRandom() % std::size(kQuantifiers)];
		if (open > 0 && ioRandom() % 3 == 0) {
			pattern += u')';
			--open;
		}
	}
	pattern.append(size_t(open), u')');
	if (ioRandom() % 4 == 0)
		pattern += u'$';
	return pattern;
}

} // namespace

// Plain patterns are matched without ICU: every answer they decide must be ICU's, from every
// start and under every anchor, over texts with line ends, non-ASCII units, surrogate pairs
// and a lone surrogate; and most searches of ASCII texts must be decided.
TEST(VRegexMatcher, PlainPatternsAnswerAsICU)
{
	std::mt19937 random(1019);
	const std::u16string alphabet = u"aabbx1 9.\n\r$\u00e9\u0085\u2028\U0001F600\xDC00";
	const std::u16string ascii = u"aabbx1 9.\n\r$";
	std::vector<std::u16string> texts = { u"", u"a", u"\n", u"a\r\n", u"ab\n", u"\r\n", u"line 12 value 34", u"line 12 value 34\n", u"value 7\r",
		// Ends around a final literal and "$".
		u"total=15", u"total=15\n", u"total=15\r\n", u"total=15\r", u"total=15\u2028", u"total=15\n\n", u"total=1\n5", u"total=15\r\r\n", u"5\n", u"x5\n\r",
		u"ab\r\n", u"ab\r", u"a\r\n\n" };
	for (int n = 0; n < 60; ++n) {
		const std::u16string& from = n % 2 ? alphabet : ascii;
		std::u16string text;
		const size_t length = random() % 14;
		for (size_t k = 0; k < length; ++k)
			text.push_back(from[random() % from.size()]);
		texts.push_back(text);
	}
	std::vector<std::u16string> patterns = { u"value ([0-9]+)$", u"(\\d+)-(\\d+)", u"^a*$", u"a.c", u"(a)(b+)", u"x*", u"", u"$", u"^", u"a$\\n",
		u"(?:ab)", u"[a-z]+?b", u"\\w{2,3}", u"(.*)(\\d)", u"(.*?)(\\d)", u"total=([0-9]+)5$", u"(\\d+5)$", u"5()$", u"(1(5))", u"b\\r$", u"b\\r\\n$",
		u"\\n$", u"5$\\n", u"a(b)" };
	for (int n = 0; n < 400; ++n)
		patterns.push_back(RandomPattern(random));
	const VRegexMatcher::Anchor anchors[] = { VRegexMatcher::Anchor::kAnywhere, VRegexMatcher::Anchor::kAtStart, VRegexMatcher::Anchor::kWholeText };
	size_t plainPatterns = 0, decided = 0, asciiSearches = 0;
	for (const std::u16string& pattern : patterns) {
		UErrorCode status = U_ZERO_ERROR;
		URegularExpression* reference = uregex_open(pattern.data(), int32_t(pattern.size()), 0, nullptr, &status);
		if (U_FAILURE(status))
			continue;
		VRefPtr<VRegexMatcher> matcher(VRegexMatcher::Create(VString(pattern)), false);
		ASSERT_TRUE(matcher) << VString(pattern).ToUTF8();
		const int32_t groups = matcher->GetGroupCount();
		std::unique_ptr<VPlainRegex> plain = VPlainRegex::Compile(pattern, groups);
		ASSERT_EQ(bool(plain), matcher->IsPlain());
		plainPatterns += plain ? 1 : 0;
		for (const std::u16string& text : texts)
			for (VRegexMatcher::Anchor anchor : anchors)
				for (int32_t start = 1; start <= int32_t(text.size()) + 1; ++start) {
					Groups expected, got(size_t(groups) + 1, { -1, -1 });
					const int32_t from = ReferenceStart(text, start);
					const bool wanted = ReferenceMatch(reference, text, from, anchor, expected);
					const bool found = matcher->Match(text, start, anchor, got.data(), int32_t(got.size()));
					ASSERT_EQ(found, wanted) << VString(pattern).ToUTF8() << " in " << VString(text).ToUTF8() << " from " << start << " anchor " << int(anchor);
					if (found) {
						ASSERT_EQ(got, expected) << VString(pattern).ToUTF8() << " in " << VString(text).ToUTF8() << " from " << start;
					}
					if (!plain)
						continue;
					const bool isAscii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
					std::vector<std::pair<VIndex, VIndex>> room(size_t(groups) + 1, { -1, -1 });
					const VPlainRegex::Result answer = plain->Match(text, size_t(from - 1), anchor != VRegexMatcher::Anchor::kAnywhere, anchor == VRegexMatcher::Anchor::kWholeText, room.data(), int32_t(room.size()));
					asciiSearches += isAscii ? 1 : 0;
					if (answer == VPlainRegex::Result::kUndecided) {
						ASSERT_FALSE(isAscii) << VString(pattern).ToUTF8() << " in " << VString(text).ToUTF8();
						continue;
					}
					++decided;
					ASSERT_EQ(answer == VPlainRegex::Result::kMatch, wanted) << VString(pattern).ToUTF8() << " in " << VString(text).ToUTF8() << " from " << start;
					if (wanted) {
						ASSERT_EQ(room, expected) << VString(pattern).ToUTF8() << " in " << VString(text).ToUTF8() << " from " << start;
					}
				}
		uregex_close(reference);
	}
	EXPECT_GT(plainPatterns, patterns.size() * 3 / 4);
	EXPECT_GT(decided, asciiSearches);
}

// What stays with ICU: alternatives, quantified groups, flags, lookarounds, back references,
// properties, nested sets, possessive quantifiers, word boundaries.
TEST(VRegexMatcher, PatternsBeyondThePlainOnesStayWithICU)
{
	for (const char* pattern : { "a|b", "(ab)+", "(?i)abc", "a(?=b)", "(a)\\1", "\\p{L}+", "[[:alpha:]]", "[a[b]]", "a*+", "\\bword", "a{2,}+", "(a)?",
			 "\\Gab", "\\x41", "\\Qa.b\\E", "\\u00e9" }) {
		VRefPtr<VRegexMatcher> matcher = Matcher(pattern);
		ASSERT_TRUE(matcher) << pattern;
		EXPECT_FALSE(matcher->IsPlain()) << pattern;
	}
	for (const char* pattern : { "value ([0-9]+)$", "^(\\w+)@(\\w+)\\.com$", ".*", "a{2,5}?", "(?:x)y", "\\$\\d+\\.\\d\\d" }) {
		VRefPtr<VRegexMatcher> matcher = Matcher(pattern);
		ASSERT_TRUE(matcher) << pattern;
		EXPECT_TRUE(matcher->IsPlain()) << pattern;
	}
}

// A start inside a surrogate pair: the search goes on past the pair, under every anchor (ICU
// started there gave back repetitions across the pair, read before the text's start and once
// answered a whole-text match that is not one).
TEST(VRegexMatcher, StartsInsideASurrogatePairAreTakenPastIt)
{
	const std::u16string text = u"b\U0001F600b\u2028e7";
	for (const char* pattern : { "(.*)(\\d)", ".*", "(\\w*)", "b", "[^a]+$", "x?" }) {
		VRefPtr<VRegexMatcher> matcher = Matcher(pattern);
		ASSERT_TRUE(matcher);
		for (VRegexMatcher::Anchor anchor : { VRegexMatcher::Anchor::kAnywhere, VRegexMatcher::Anchor::kAtStart, VRegexMatcher::Anchor::kWholeText }) {
			Groups inside(size_t(matcher->GetGroupCount()) + 1, { -1, -1 }), past = inside;
			const bool fromInside = matcher->Match(text, 3, anchor, inside.data(), int32_t(inside.size()));
			const bool fromPast = matcher->Match(text, 4, anchor, past.data(), int32_t(past.size()));
			EXPECT_EQ(fromInside, fromPast) << pattern << " anchor " << int(anchor);
			EXPECT_EQ(inside, past) << pattern << " anchor " << int(anchor);
		}
	}
	// The whole-text match ICU once answered from inside the pair.
	EXPECT_FALSE(Matcher("(.*)(\\d)")->Match(u"b\U0001F600b\u2028e", 3, VRegexMatcher::Anchor::kWholeText, nullptr, 0));
}

// A search that backtracks much, and a text longer than the plain matcher takes: ICU answers
// them, as it answers the same search on its own.
TEST(VRegexMatcher, CostlyAndLongSearchesAnswerAsICU)
{
	struct Row {
		const char16_t* pattern;
		std::u16string text;
	};
	const Row rows[] = {
		{ u"\\d*\\d*\\d*x", std::u16string(400, u'7') },
		{ u"\\d*\\d*\\d*x", std::u16string(400, u'7') + u"x" },
		{ u"(a+)b", std::u16string(300000, u'a') + u"b" },
		{ u"a.*z$", u"a" + std::u16string(300000, u'q') + u"z" },
	};
	for (const Row& row : rows) {
		VRefPtr<VRegexMatcher> matcher(VRegexMatcher::Create(VString(row.pattern)), false);
		ASSERT_TRUE(matcher && matcher->IsPlain());
		UErrorCode status = U_ZERO_ERROR;
		URegularExpression* reference = uregex_open(row.pattern, -1, 0, nullptr, &status);
		ASSERT_TRUE(U_SUCCESS(status));
		uregex_setTimeLimit(reference, VRegexMatcher::kTimeLimit, &status);
		uregex_setStackLimit(reference, VRegexMatcher::kStackLimit, &status);
		Groups expected, got(size_t(matcher->GetGroupCount()) + 1, { -1, -1 });
		const bool wanted = ReferenceMatch(reference, row.text, 1, VRegexMatcher::Anchor::kAnywhere, expected);
		UErrorCode searched = U_ZERO_ERROR;
		uregex_find(reference, 0, &searched);
		bool stopped = false;
		EXPECT_EQ(matcher->Match(row.text, 1, VRegexMatcher::Anchor::kAnywhere, got.data(), int32_t(got.size()), &stopped), wanted) << VString(row.pattern).ToUTF8();
		EXPECT_EQ(stopped, searched == U_REGEX_TIME_OUT || searched == U_REGEX_STACK_OVERFLOW) << VString(row.pattern).ToUTF8();
		if (wanted) {
			EXPECT_EQ(got, expected);
		}
		uregex_close(reference);
	}
}
