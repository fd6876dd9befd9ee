#include "platform/base/VCollator.h"

#include "platform/base/VString.h"

#include <gtest/gtest.h>

#include <unicode/coleitr.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/ucol.h>
#include <unicode/uniset.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace ulmo;

namespace {

// English has no tailoring: it collates as ICU's root collation.
const VCollator& Root()
{
	static VCollator sCollator(DC_ENGLISH_US);
	return sCollator;
}

const char* Name(CompareResult r)
{
	return r == CR_SMALLER ? "smaller"
		: r == CR_BIGGER   ? "bigger"
		: r == CR_EQUAL    ? "equal"
						   : "unordered";
}

} // namespace

TEST(VCollator, OrdersTextsAsRootCollation)
{
	// Each text sorts before the next one with diacritics; spaces, punctuation, symbols, digits,
	// then letters; lower case before upper case; accents after the plain letter; then the next
	// letter. Digits are not read as numbers.
	const std::u16string sorted[] = {
		u"", u" ", u".", u"$", u"0", u"1", u"10", u"2", u"a", u"A", u"\u00E1", u"\u00C1", u"ab", u"b",
		u"cote", u"cot\u00E9", u"c\u00F4te", u"c\u00F4t\u00E9", u"resume", u"R\u00E9sum\u00E9", u"z", u"\u03B1", u"\u0430"
	};
	for (size_t i = 0; i + 1 < std::size(sorted); ++i) {
		EXPECT_EQ(Root().CompareString(sorted[i], sorted[i + 1], true), CR_SMALLER) << i;
		EXPECT_EQ(Root().CompareString(sorted[i + 1], sorted[i], true), CR_BIGGER) << i;
	}
	// Without diacritics only the letters count: the accented pairs tie, the rest keep their order.
	EXPECT_EQ(Root().CompareString(u"cote", u"C\u00D4T\u00C9", false), CR_EQUAL);
	EXPECT_EQ(Root().CompareString(u"a", u"\u00C1", false), CR_EQUAL);
	EXPECT_EQ(Root().CompareString(u"\u00E1", u"b", false), CR_SMALLER);
	EXPECT_EQ(Root().CompareString(u"10", u"2", false), CR_SMALLER);
}

TEST(VCollator, SortKeysOrderAsTheComparisonWithDiacritics)
{
	// Texts equal under collation ("a" + combining acute, precomposed "á") still order by units.
	const std::u16string texts[] = { u"", u"a", u"A", u"\u00E1", u"a\u0301", u"ab", u"c\u00F4te", u"cot\u00E9", u"R\u00E9sum\u00E9", u"resume", u"\u0430", u"z", u"10", u"2" };
	for (const std::u16string& a : texts) {
		for (const std::u16string& b : texts) {
			std::string keyA, keyB;
			Root().GetSortKey(a, keyA);
			Root().GetSortKey(b, keyB);
			CompareResult byKeys = keyA < keyB ? CR_SMALLER : (keyB < keyA ? CR_BIGGER : CR_EQUAL);
			EXPECT_EQ(byKeys, Root().CompareString(a, b, true));
		}
	}
}

TEST(VCollator, EqualityUnderEachOption)
{
	struct Case {
		std::u16string a, b;
		bool equalWithout; // case and accents ignored
	} cases[] = {
		{ u"abc", u"ABC", true },
		{ u"resume", u"R\u00C9SUM\u00C9", true },
		{ u"Stra\u00DFe", u"STRASSE", true }, // ß weighs as "ss"
		{ u"cafe\u0301", u"caf\u00E9", true }, // decomposed and composed accent
		{ u"\uFF21\uFF22\uFF23", u"abc", true }, // full-width letters
		{ u"\u304B", u"\u30AB", true }, // hiragana and katakana ka
		{ u"a b", u"ab", false }, // spaces count
		{ u"abc", u"abd", false },
		{ u"a", u"", false },
		{ u"", u"", true },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(Root().EqualString(c.a, c.b, false), c.equalWithout);
		EXPECT_EQ(Root().CompareString(c.a, c.b, false) == CR_EQUAL, c.equalWithout) << Name(Root().CompareString(c.a, c.b, false));
		// With diacritics only identical texts are equal, even canonically equivalent ones.
		bool identical = c.a == c.b;
		EXPECT_EQ(Root().EqualString(c.a, c.b, true), identical);
		EXPECT_EQ(Root().CompareString(c.a, c.b, true) == CR_EQUAL, identical);
		EXPECT_EQ(Root().CompareString(c.a, c.b, true), CompareResult(-Root().CompareString(c.b, c.a, true)));
	}
}

TEST(VCollator, LikeMatchWithWildcard)
{
	struct Case {
		std::u16string text, pattern;
		bool withDiacritics;
		bool match;
	} cases[] = {
		{ u"abc", u"a@", false, true }, // wildcard at the end
		{ u"abc", u"@c", false, true }, // at the start
		{ u"abc", u"a@c", false, true }, // in the middle
		{ u"ac", u"a@c", false, true }, // matches the empty run
		{ u"abc", u"@b@", false, true },
		{ u"abc", u"@", false, true },
		{ u"", u"@", false, true },
		{ u"", u"a@", false, false },
		{ u"abc", u"b@", false, false },
		{ u"abc", u"@b", false, false },
		{ u"abc", u"abc", false, true }, // no wildcard: plain equality
		{ u"ABC", u"abc", false, true },
		{ u"ABC", u"abc", true, false },
		{ u"aXbXc", u"a@b@c", false, true },
		{ u"abcabc", u"@bc", false, true }, // the end is anchored, not the first occurrence
		{ u"abab", u"@ab@ab", false, true },
		{ u"aba", u"@ab@ab", false, false },
		{ u"a", u"a@a", false, false }, // the two ends cannot share a character
		{ u"\u00C9t\u00E9", u"e@", false, true }, // accents and case ignored
		{ u"\u00C9t\u00E9", u"e@", true, false },
		{ u"\u00C9t\u00E9", u"\u00C9@", true, true },
		{ u"r\u00E9sum\u00E9", u"R@SUME", false, true },
		{ u"r\u00E9sum\u00E9", u"r@sum@", true, true }, // the wildcard takes the accented letters
		{ u"cafe\u0301 noir", u"caf\u00E9@", false, true }, // decomposed text, composed pattern
		{ u"cafe\u0301", u"@\u00E9", false, true },
		{ u"Stra\u00DFe", u"@SSE", false, true },
	};
	for (const Case& c : cases)
		EXPECT_EQ(Root().EqualString_Like(c.text, c.pattern, c.withDiacritics), c.match)
			<< std::string(c.text.begin(), c.text.end()) << " / " << std::string(c.pattern.begin(), c.pattern.end());
}

TEST(VCollator, WildcardOnlyAtEndsOption)
{
	VCollator ends(DC_ENGLISH_US, COLL_DEFAULT | COLL_IGNORES_MIDDLE_WILDCHAR);
	EXPECT_EQ(ends.GetOptions(), 0x03);
	struct Case {
		std::u16string text, pattern;
		bool match, matchByDefault;
	} cases[] = {
		{ u"axb", u"a@b", false, true }, // a middle '@' is a plain character
		{ u"a@b", u"a@b", true, true },
		{ u"A@B", u"a@b", true, true },
		{ u"abc", u"ab@", true, true }, // the ends still are wildcards
		{ u"xbc", u"@bc", true, true },
		{ u"x@yz", u"@@y@", true, true },
		{ u"xayz", u"@@y@", false, true },
		{ u"anything", u"@", true, true },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(ends.EqualString_Like(c.text, c.pattern, false), c.match) << std::string(c.pattern.begin(), c.pattern.end());
		EXPECT_EQ(Root().EqualString_Like(c.text, c.pattern, false), c.matchByDefault);
	}
	VCollator other(DC_ENGLISH_US);
	other.SetWildChar(u'*');
	EXPECT_TRUE(other.EqualString_Like(u"abc", u"a*", false));
	EXPECT_FALSE(other.EqualString_Like(u"abc", u"a@", false));
}

TEST(VCollator, CompareLikeGivesEqualForMatchesElseOrder)
{
	EXPECT_EQ(Root().CompareString_Like(u"abc", u"a@", false), CR_EQUAL);
	EXPECT_EQ(Root().CompareString_Like(u"a@", u"ABC", false), CR_EQUAL); // the pattern may come first
	EXPECT_EQ(Root().CompareString_Like(u"abd", u"abc@", false), CR_BIGGER);
	EXPECT_EQ(Root().CompareString_Like(u"abb", u"abc@", false), CR_SMALLER);
	EXPECT_EQ(Root().CompareString_Like(u"Abc", u"abc", true), CR_BIGGER);
	const UniChar text[] = u"Bonjour";
	const UniChar pattern[] = u"bon@";
	EXPECT_EQ(Root().CompareString_Like(text, 7, pattern, 4, false), CR_EQUAL);
	EXPECT_TRUE(Root().EqualString_Like(text, 7, pattern, 4, false));
	EXPECT_FALSE(Root().EqualString_Like(text, 3, pattern, 4, false) && Root().EqualString_Like(text, 2, pattern, 4, false));
}

TEST(VCollator, AllMatchesInOnePassAreTheMatchesFoundOneByOne)
{
	const std::u16string texts[] = {
		u"abcABCabc", u"R\u00E9sum\u00E9 resume RESUME", u"cafe\u0301s caf\u00E9 CAFE", u"Stra\u00DFe strasse", u"aaaaaa", u"", u"x\u0301a\u00E9e\u0301E",
	};
	const std::u16string patterns[] = { u"abc", u"e", u"\u00E9", u"SUM", u"aa", u"ss", u"cafe" };
	for (const std::u16string& text : texts) {
		for (const std::u16string& pattern : patterns) {
			for (bool withDiacritics : { false, true }) {
				for (sLONG most : { 1, 2, 1000 }) {
					std::vector<std::pair<sLONG, sLONG>> oneByOne;
					for (sLONG from = 0; sLONG(oneByOne.size()) < most;) {
						sLONG length = 0;
						sLONG at = Root().FindString(text, pattern, from, withDiacritics, &length);
						if (at < 0)
							break;
						oneByOne.emplace_back(at, length);
						from = at + length;
					}
					EXPECT_EQ(Root().FindStrings(text, pattern, withDiacritics, most), oneByOne)
						<< std::string(text.begin(), text.end()) << " / " << std::string(pattern.begin(), pattern.end()) << " " << withDiacritics << " " << most;
				}
			}
		}
	}
	EXPECT_TRUE(Root().FindStrings(u"abc", u"", false, 10).empty());
	EXPECT_TRUE(Root().FindStrings(u"abc", u"a", false, 0).empty());
}

// Searches over texts of mostly printable ASCII, whose runs the shortcut skips four characters
// at a time: from each start the answer ICU gives for the rest of the text, and all matches at
// once as one by one; under a tailoring whose contraction takes ASCII letters too.
TEST(VCollator, SearchesOverPlainRunsAgreeWithICU)
{
	// Dutch starts without the tables: its plain ASCII texts are searched by folded units
	// until its fallbacks to ICU have used it enough for the tables. Portuguese texts are plain
	// ASCII throughout (and longer): it never needs the tables.
	struct Dialect {
		DialectCode code;
		const char* locale;
		bool tablesFirst;
		unsigned otherEvery; // one character in so many from the other set; 0: none
		unsigned longest;
	} dialects[] = { { DC_ENGLISH_US, "en_US", true, 10, 41 }, { 0x0405, "cs_CZ", true, 10, 41 }, { 0x0413, "nl_NL", false, 10, 41 }, { 0x0816, "pt_PT", false, 0, 90 } };
	const std::u16string plain = u"abcdehvV v1 .,;-~\r\n\t";
	const std::u16string other = u"\u00E9\u0301\u0430\u00DF\u007F\u0085\u001F\u000E";
	const std::u16string patterns[] = { u"v", u"V1", u"e", u"cd", u" v", u"ch", u"\u00E9", u"~", u"z", u"\r", u"\n", u"v\r", u"\r\n", u"1\r\nv", u"a\u0301" };
	for (const Dialect& d : dialects) {
		VCollator collator(d.code);
		if (d.tablesFirst)
			collator.FindString(std::u16string(40000, u'x'), u"y", 0, false); // a long search makes the tables
		else
			ASSERT_TRUE(collator.FoldsPrintableASCIIByCase()) << d.locale;
		UErrorCode status = U_ZERO_ERROR;
		std::unique_ptr<icu::Collator> primary(icu::Collator::createInstance(icu::Locale(d.locale), status));
		ASSERT_TRUE(U_SUCCESS(status)) << d.locale;
		primary->setStrength(icu::Collator::PRIMARY);
		std::mt19937 random(7);
		for (int n = 0; n < 1500; ++n) {
			std::u16string text;
			for (size_t length = random() % d.longest; text.size() < length;)
				text.push_back(d.otherEvery && random() % d.otherEvery == 0 ? other[random() % other.size()] : plain[random() % plain.size()]);
			const std::u16string& pattern = patterns[random() % std::size(patterns)];
			if (!d.otherEvery && std::any_of(pattern.begin(), pattern.end(), [](char16_t c) { return c < 0x20 || c > 0x7E; }))
				continue; // a pattern that needs the tables would make them
			const std::string trace = std::string(d.locale) + " " + VString(text).ToUTF8() + " | " + VString(pattern).ToUTF8();
			for (size_t start = 0; start < text.size(); ++start) {
				const std::u16string rest = text.substr(start);
				icu::UnicodeString icuPattern(false, pattern.data(), int32_t(pattern.size()));
				icu::UnicodeString icuText(false, rest.data(), int32_t(rest.size()));
				UErrorCode st = U_ZERO_ERROR;
				icu::StringSearch search(icuPattern, icuText, static_cast<icu::RuleBasedCollator*>(primary.get()), nullptr, st);
				const int32_t found = U_SUCCESS(st) ? search.first(st) : USEARCH_DONE;
				sLONG length = 0;
				ASSERT_EQ(collator.FindString(text, pattern, sLONG(start), false, &length), found == USEARCH_DONE ? -1 : sLONG(start) + found) << trace << " from " << start;
				ASSERT_EQ(length, found == USEARCH_DONE ? 0 : search.getMatchedLength()) << trace << " from " << start;
				ASSERT_EQ(collator.BeginsWith(rest, pattern, false, &length), found == 0) << trace << " from " << start;
				ASSERT_EQ(length, found == 0 ? search.getMatchedLength() : 0) << trace << " from " << start;
			}
			std::vector<std::pair<sLONG, sLONG>> oneByOne;
			for (sLONG from = 0;;) {
				sLONG length = 0;
				const sLONG at = collator.FindString(text, pattern, from, false, &length);
				if (at < 0)
					break;
				oneByOne.emplace_back(at, length);
				from = at + length;
			}
			ASSERT_EQ(collator.FindStrings(text, pattern, false, 1000), oneByOne) << trace;
		}
	}
}

// Without the tables (French, unused elsewhere here), texts of plain ASCII are searched by
// their folded units: a character that weighs otherwise (an accent, an ignorable control, a
// letter beyond ASCII, CR LF) in any place of the text hands the search over to ICU.
TEST(VCollator, PlainScansHandOverWhatTheyCannotTell)
{
	VCollator collator(0x040C);
	ASSERT_TRUE(collator.FoldsPrintableASCIIByCase());
	UErrorCode status = U_ZERO_ERROR;
	std::unique_ptr<icu::Collator> primary(icu::Collator::createInstance(icu::Locale("fr_FR"), status));
	ASSERT_TRUE(U_SUCCESS(status));
	primary->setStrength(icu::Collator::PRIMARY);
	const std::u16string base = u"xyzw.abcd-XYZW;abCD efgh";
	const std::u16string odd[] = { u"\u00E9", u"\u007F", u"\u0301", u"\u00C9", u"\u0085", u"\u001F", u"\u0430", u"\r\n" };
	const std::u16string patterns[] = { u"e", u"E", u"ab", u"d-x", u"bcd", u"CD e", u"h", u"zw.ab" };
	for (size_t at = 0; at <= base.size(); ++at)
		for (const std::u16string& insert : odd) {
			const std::u16string text = base.substr(0, at) + insert + base.substr(at);
			for (const std::u16string& pattern : patterns) {
				icu::UnicodeString icuPattern(false, pattern.data(), int32_t(pattern.size()));
				icu::UnicodeString icuText(false, text.data(), int32_t(text.size()));
				UErrorCode st = U_ZERO_ERROR;
				icu::StringSearch search(icuPattern, icuText, static_cast<icu::RuleBasedCollator*>(primary.get()), nullptr, st);
				std::vector<std::pair<sLONG, sLONG>> all;
				for (int32_t found = search.first(st); U_SUCCESS(st) && found != USEARCH_DONE; found = search.next(st))
					all.emplace_back(found, search.getMatchedLength());
				const std::string trace = VString(text).ToUTF8() + " | " + VString(pattern).ToUTF8();
				sLONG length = 0;
				ASSERT_EQ(collator.FindString(text, pattern, 0, false, &length), all.empty() ? -1 : all[0].first) << trace;
				ASSERT_EQ(length, all.empty() ? 0 : all[0].second) << trace;
				ASSERT_EQ(collator.FindStrings(text, pattern, false, 100), all) << trace;
				ASSERT_EQ(collator.BeginsWith(text, pattern, false, &length), !all.empty() && all[0].first == 0) << trace;
			}
		}
}

TEST(VCollator, FindBeginsEndsReportMatchedLength)
{
	struct Case {
		std::u16string text, pattern;
		sLONG start;
		bool withDiacritics;
		sLONG pos, length;
	} cases[] = {
		{ u"R\u00E9sum\u00E9", u"SUM", 0, false, 2, 3 },
		{ u"R\u00E9sum\u00E9", u"sum", 0, true, 2, 3 },
		{ u"R\u00E9sum\u00E9", u"SUM", 0, true, -1, 0 },
		{ u"cafe\u0301s", u"\u00E9", 0, false, 3, 2 }, // é matches e + combining accent
		{ u"cafe\u0301s", u"e", 0, false, 3, 2 },
		{ u"caf\u00E9", u"e", 0, false, 3, 1 },
		{ u"abcabc", u"BC", 2, false, 4, 2 }, // from a start position
		{ u"abc", u"a", 3, false, -1, 0 },
		{ u"abc", u"a", 4, false, -1, 0 }, // start past the end
		{ u"abc", u"", 1, false, 1, 0 }, // the empty pattern is found where the search starts
		{ u"Stra\u00DFe", u"ss", 0, false, 4, 1 },
	};
	for (const Case& c : cases) {
		sLONG length = -1;
		EXPECT_EQ(Root().FindString(c.text, c.pattern, c.start, c.withDiacritics, &length), c.pos) << std::string(c.pattern.begin(), c.pattern.end());
		EXPECT_EQ(length, c.length);
	}
	sLONG length = 0;
	EXPECT_TRUE(Root().BeginsWith(u"e\u0301tude", u"\u00C9T", false, &length));
	EXPECT_EQ(length, 3);
	EXPECT_TRUE(Root().BeginsWith(u"Hello", u"hel", false, &length));
	EXPECT_EQ(length, 3);
	EXPECT_FALSE(Root().BeginsWith(u"Hello", u"hel", true, &length));
	EXPECT_FALSE(Root().BeginsWith(u"He", u"hel", false, &length));
	EXPECT_TRUE(Root().EndsWith(u"cafe\u0301", u"\u00E9", false, &length));
	EXPECT_EQ(length, 2);
	EXPECT_TRUE(Root().EndsWith(u"Hello", u"LLO", false, &length));
	EXPECT_EQ(length, 3);
	EXPECT_FALSE(Root().EndsWith(u"Hello", u"LLO", true, &length));
	EXPECT_EQ(length, 0);
	EXPECT_FALSE(Root().EndsWith(u"lo", u"hello", false, &length));
}

TEST(VCollator, ShortcutAgreesWithICU)
{
	// Texts of simple characters skip ICU; they must get the answers ICU gives, under the root
	// collation and under tailorings with contractions (Danish "aa", Czech "ch", traditional
	// Spanish "ll").
	struct Dialect {
		DialectCode code;
		const char* locale;
	} dialects[] = { { DC_ENGLISH_US, "en_US" }, { DC_SWEDISH, "sv_SE" }, { 0x0406, "da_DK" }, { 0x0405, "cs_CZ" }, { 0x040A, "es_ES_TRADITIONAL" } };
	const std::u16string alphabet = u"aAbBcChHlLzZ09 -_.,@!$~\t'\u00E9\u00C9\u00E5\u00C5\u00E6\u00DF\u0142\u03B1\u0391\u0430\u0301";
	for (const Dialect& d : dialects) {
		VCollator collator(d.code);
		UErrorCode status = U_ZERO_ERROR;
		std::unique_ptr<icu::Collator> tertiary(icu::Collator::createInstance(icu::Locale(d.locale), status));
		ASSERT_TRUE(U_SUCCESS(status)) << d.locale;
		std::unique_ptr<icu::Collator> primary(tertiary->clone());
		primary->setStrength(icu::Collator::PRIMARY);
		std::mt19937 random(42);
		auto make = [&] {
			std::u16string s;
			size_t n = random() % 6;
			for (size_t i = 0; i < n; ++i)
				s.push_back(alphabet[random() % alphabet.size()]);
			return s;
		};
		auto icuResult = [](UCollationResult r) { return r == UCOL_LESS   ? CR_SMALLER
													  : r == UCOL_GREATER ? CR_BIGGER
																		  : CR_EQUAL; };
		for (int i = 0; i < 4000; ++i) {
			std::u16string a = make(), b = make();
			UErrorCode st = U_ZERO_ERROR;
			CompareResult expectPrimary = icuResult(primary->compare(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), st));
			CompareResult expectTertiary = icuResult(tertiary->compare(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), st));
			if (expectTertiary == CR_EQUAL)
				expectTertiary = a < b ? CR_SMALLER : (a > b ? CR_BIGGER : CR_EQUAL);
			VString va(a), vb(b);
			ASSERT_EQ(collator.CompareString(a, b, false), expectPrimary) << d.locale << " " << va.ToUTF8() << "|" << vb.ToUTF8();
			ASSERT_EQ(collator.CompareString(a, b, true), expectTertiary) << d.locale << " " << va.ToUTF8() << "|" << vb.ToUTF8();
			if (!a.empty() && !b.empty()) {
				icu::UnicodeString pattern(false, b.data(), int32_t(b.size()));
				icu::UnicodeString text(false, a.data(), int32_t(a.size()));
				icu::StringSearch search(pattern, text, static_cast<icu::RuleBasedCollator*>(primary.get()), nullptr, st);
				int32_t expected = U_SUCCESS(st) ? search.first(st) : USEARCH_DONE;
				int32_t expectedLength = expected == USEARCH_DONE ? 0 : search.getMatchedLength();
				sLONG length = 0;
				ASSERT_EQ(collator.FindString(a, b, 0, false, &length), expected == USEARCH_DONE ? -1 : expected) << d.locale << " " << va.ToUTF8() << "|" << vb.ToUTF8();
				ASSERT_EQ(length, expectedLength) << d.locale << " " << va.ToUTF8() << "|" << vb.ToUTF8();
				// Begins and ends with: the first match at the start, the last one at the end.
				ASSERT_EQ(collator.BeginsWith(a, b, false, &length), expected == 0) << d.locale << " " << va.ToUTF8() << "|" << vb.ToUTF8();
				st = U_ZERO_ERROR;
				int32_t last = search.last(st);
				bool endsWith = last != USEARCH_DONE && size_t(last + search.getMatchedLength()) == a.size();
				ASSERT_EQ(collator.EndsWith(a, b, false, &length), endsWith) << d.locale << " " << va.ToUTF8() << "|" << vb.ToUTF8();
			}
		}
	}
}

TEST(VCollator, SearchesKeptWithALongTextFindWhatICUFindsFromEachStart)
{
	// A find loop over a long text (each search from past the last match) and searches from
	// other starts, the text held: each must find what ICU finds in the text from the start.
	struct Dialect {
		DialectCode code;
		const char* locale;
	} dialects[] = { { DC_ENGLISH_US, "en_US" }, { 0x0406, "da_DK" }, { 0x0405, "cs_CZ" } };
	const std::u16string alphabet = u"aAbcChHv 1\r\n\r-\u00E9e\u0301\u00E5\u00DF";
	const std::u16string patterns[] = { u"v 1", u"ch", u"a", u"e", u"\r\n" };
	for (const Dialect& d : dialects) {
		VCollator collator(d.code);
		UErrorCode status = U_ZERO_ERROR;
		std::unique_ptr<icu::Collator> primary(icu::Collator::createInstance(icu::Locale(d.locale), status));
		ASSERT_TRUE(U_SUCCESS(status)) << d.locale;
		primary->setStrength(icu::Collator::PRIMARY);
		std::mt19937 random(7);
		std::u16string text;
		while (text.size() < 6000)
			text.push_back(alphabet[random() % alphabet.size()]);
		auto holder = std::make_shared<const std::u16string>(text);
		const std::u16string_view held(*holder);
		for (const std::u16string& pattern : patterns) {
			auto expected = [&](sLONG inStart, sLONG& outLength) {
				std::u16string_view rest = held.substr(size_t(inStart));
				icu::UnicodeString p(false, pattern.data(), int32_t(pattern.size()));
				icu::UnicodeString r(false, rest.data(), int32_t(rest.size()));
				UErrorCode st = U_ZERO_ERROR;
				icu::StringSearch search(p, r, static_cast<icu::RuleBasedCollator*>(primary.get()), nullptr, st);
				int32_t at = U_SUCCESS(st) ? search.first(st) : USEARCH_DONE;
				outLength = at == USEARCH_DONE ? 0 : search.getMatchedLength();
				return at == USEARCH_DONE ? sLONG(-1) : inStart + at;
			};
			std::vector<sLONG> starts;
			for (int n = 0; n < 40; ++n)
				starts.push_back(sLONG(random() % held.size()));
			for (sLONG start = 0, n = 0; start >= 0 && n < 60; ++n) {
				sLONG length = 0, expectedLength = 0;
				const sLONG found = collator.FindString(held, holder, pattern, start, false, &length);
				ASSERT_EQ(found, expected(start, expectedLength)) << d.locale << " from " << start;
				ASSERT_EQ(length, expectedLength) << d.locale << " from " << start;
				start = found < 0 ? -1 : found + 1;
				if (n < sLONG(starts.size())) {
					const sLONG other = starts[size_t(n)];
					ASSERT_EQ(collator.FindString(held, holder, pattern, other, false, &length), expected(other, expectedLength)) << d.locale << " from " << other;
					ASSERT_EQ(length, expectedLength) << d.locale << " from " << other;
				}
			}
		}
	}
}

// The catalog check compares names of printable ASCII by folding their case when the collator
// says it may: the root's weights must make that rule true, and a tailoring must turn it off.
TEST(VCollator, PrintableASCIIFoldsByCaseOnlyUnderTheRootCollation)
{
	EXPECT_TRUE(Root().FoldsPrintableASCIIByCase());
	EXPECT_TRUE(VCollator(DC_GERMAN).FoldsPrintableASCIIByCase()); // German tailors nothing
	// Swedish, Danish, Czech and traditional Spanish reorder letters or contract ASCII pairs.
	for (DialectCode tailored : { DC_SWEDISH, DialectCode(0x0406), DialectCode(0x0405), DialectCode(0x040A) })
		EXPECT_FALSE(VCollator(tailored).FoldsPrintableASCIIByCase()) << std::hex << tailored;

	// The root's weights: each printable character one collation element with a primary
	// weight, equal only to its other case's, and no character in a contraction.
	UErrorCode status = U_ZERO_ERROR;
	std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getRoot(), status));
	ASSERT_TRUE(U_SUCCESS(status));
	auto* root = static_cast<icu::RuleBasedCollator*>(made.get());
	root->setStrength(icu::Collator::PRIMARY);
	std::unique_ptr<icu::CollationElementIterator> elements(root->createCollationElementIterator(icu::UnicodeString(u"a")));
	auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
	int32_t primaries[127] = {};
	for (char16_t c = 32; c < 127; ++c) {
		elements->setText(icu::UnicodeString(c), status);
		int32_t first = elements->next(status);
		EXPECT_NE(icu::CollationElementIterator::primaryOrder(first), 0) << int(c);
		EXPECT_EQ(elements->next(status), icu::CollationElementIterator::NULLORDER) << int(c);
		primaries[c] = icu::CollationElementIterator::primaryOrder(first);
	}
	for (char16_t c = 32; c < 127; ++c)
		for (char16_t d = char16_t(c + 1); d < 127; ++d)
			EXPECT_EQ(primaries[c] == primaries[d], fold(c) == fold(d)) << int(c) << " " << int(d);
	icu::UnicodeSet unsafe; // the characters a contraction continues with, among others
	ucol_getUnsafeSet(root->toUCollator(), unsafe.toUSet(), &status);
	ASSERT_TRUE(U_SUCCESS(status));
	for (char16_t c = 32; c < 127; ++c)
		EXPECT_FALSE(unsafe.contains(c)) << int(c);

	// And texts: equal without diacritics exactly when equal once folded.
	const std::u16string alphabet = u"aAbB_ -09.zZ";
	std::mt19937 random(7);
	for (int i = 0; i < 3000; ++i) {
		std::u16string a, b;
		for (size_t n = random() % 5; n > 0; --n)
			a.push_back(alphabet[random() % alphabet.size()]);
		for (size_t n = random() % 5; n > 0; --n)
			b.push_back(alphabet[random() % alphabet.size()]);
		std::u16string foldedA(a), foldedB(b);
		std::transform(foldedA.begin(), foldedA.end(), foldedA.begin(), fold);
		std::transform(foldedB.begin(), foldedB.end(), foldedB.begin(), fold);
		ASSERT_EQ(Root().EqualString(a, b, false), foldedA == foldedB) << VString(a).ToUTF8() << "|" << VString(b).ToUTF8();
	}
}

// A collator answers through ICU until it has been used enough to make its shortcut's tables:
// the answers are the same on either side, and a second collator of the dialect takes the
// tables at once. Polish is used by no other test here, so its tables are made in this one.
TEST(VCollator, AnswersAreTheSameBeforeAndAfterTheShortcutIsMade)
{
	const std::u16string texts[] = { u"", u"a", u"A", u"\u0105", u"\u0104ba", u"ab", u"zb", u"\u017A", u"\u0142\u00F3d\u017A", u"LODZ", u"cafe\u0301", u"Caf\u00E9", u"x-y", u"\u03B1\u0430" };
	struct Answers {
		std::vector<int> fCompare, fFind;
		std::vector<bool> fBegins, fEnds;
		bool operator==(const Answers&) const = default;
	};
	auto ask = [&](const VCollator& inCollator) {
		Answers answers;
		for (const auto& a : texts) {
			for (const auto& b : texts) {
				answers.fCompare.push_back(inCollator.CompareString(a, b, false));
				answers.fCompare.push_back(inCollator.CompareString(a, b, true));
				answers.fFind.push_back(inCollator.FindString(a, b, 0, false));
				answers.fBegins.push_back(inCollator.BeginsWith(a, b, false));
				answers.fEnds.push_back(inCollator.EndsWith(a, b, false));
			}
		}
		return answers;
	};
	VCollator polish(0x0415);
	Answers early = ask(polish); // fewer uses than the threshold: through ICU
	ASSERT_LT(early.fCompare.size() * 5 / 2, size_t(VCollator::GetUsesBeforeShortcut()));
	for (uint32_t i = 0; i < VCollator::GetUsesBeforeShortcut(); ++i)
		(void)polish.EqualString(u"a", u"b", false);
	EXPECT_EQ(ask(polish), early);
	VCollator second(0x0415);
	EXPECT_EQ(ask(second), early);
	// The hashing key makes the tables at once (Dutch, also unused elsewhere, has none yet).
	VCollator fresh(0x0413);
	std::u16string key1, key2;
	ASSERT_TRUE(fresh.GetSimplePrimaryKey(u"Caf\u00E9", key1));
	ASSERT_TRUE(fresh.GetSimplePrimaryKey(u"CAFE", key2));
	EXPECT_EQ(key1, key2);
	EXPECT_TRUE(fresh.EqualString(u"Caf\u00E9", u"CAFE", false));
}

// A search through a text of more characters than four times the uses before the shortcut
// makes the tables at once: a fresh collator (Italian, unused elsewhere here) finds in a long
// text what ICU finds in its lines, and the answers of short texts stay ICU's afterwards.
TEST(VCollator, ALongSearchMakesTheShortcutWithTheSameAnswers)
{
	const std::u16string line = u"line 12 V\u00E1lue 7 value\r";
	VCollator icu(0x0410);
	const std::vector<std::pair<sLONG, sLONG>> inLine = icu.FindStrings(line, u"value", false, 10);
	ASSERT_EQ(inLine.size(), 2u);
	const sLONG shortFind = icu.FindString(line, u"VALUE", 9, false);
	std::u16string text;
	std::vector<std::pair<sLONG, sLONG>> expected;
	while (text.size() <= 4 * VCollator::GetUsesBeforeShortcut()) {
		for (const auto& match : inLine)
			expected.emplace_back(sLONG(text.size()) + match.first, match.second);
		text += line;
	}
	VCollator fresh(0x0410);
	EXPECT_EQ(fresh.FindStrings(text, u"value", false, sLONG(expected.size()) + 1), expected);
	EXPECT_EQ(fresh.FindString(text, u"VALUE", 9, false), expected[1].first);
	EXPECT_EQ(fresh.FindString(line, u"VALUE", 9, false), shortFind);
}

TEST(VCollator, DialectsFollowTheirTailoring)
{
	VCollator swedish(DC_SWEDISH);
	EXPECT_EQ(swedish.GetDialectCode(), DC_SWEDISH);
	// Swedish sorts å after z; the root collation takes it for an a.
	EXPECT_EQ(swedish.CompareString(u"\u00E5", u"z", false), CR_BIGGER);
	EXPECT_EQ(Root().CompareString(u"\u00E5", u"z", false), CR_SMALLER);
	EXPECT_FALSE(swedish.EqualString(u"\u00E5", u"a", false));
	EXPECT_TRUE(Root().EqualString(u"\u00E5", u"a", false));
	// Canadian French weighs accents from the end of the word.
	VCollator canadian(0x0C0C);
	EXPECT_EQ(canadian.CompareString(u"c\u00F4te", u"cot\u00E9", true), CR_SMALLER);
	EXPECT_EQ(Root().CompareString(u"c\u00F4te", u"cot\u00E9", true), CR_BIGGER);
	// An unknown dialect collates as the root.
	VCollator unknown(0x7777);
	EXPECT_EQ(unknown.CompareString(u"\u00E5", u"z", false), CR_SMALLER);
	VCollator japanese(DC_JAPANESE, COLL_DEFAULT | COLL_JAPANESE_MASK);
	EXPECT_EQ(japanese.GetOptions(), 0x1D);
}

TEST(VCollator, SearchesRunConcurrently)
{
	std::vector<std::thread> threads;
	std::vector<int> failures(4, 0);
	for (int t = 0; t < 4; ++t) {
		threads.emplace_back([t, &failures] {
			for (int i = 0; i < 300; ++i) {
				sLONG length = 0;
				if (Root().FindString(u"xx cafe\u0301 yy", u"CAF\u00C9", 0, false, &length) != 3 || length != 5)
					++failures[t];
				if (!Root().EqualString_Like(u"\u00C9t\u00E9 \u00E0 Paris", u"@PARIS", false))
					++failures[t];
			}
		});
	}
	for (std::thread& t : threads)
		t.join();
	for (int f : failures)
		EXPECT_EQ(f, 0);
}

// Texts of plain ASCII compare and match patterns by ranks, without ICU: every answer must be
// ICU's, and the pattern matches those of a collator whose tailoring leaves ASCII as the root
// orders it (Romanian), which answers through the full road. The pairs mix plain texts with
// accents, case, ligatures, expansions, ignorable and combining characters and surrogate pairs.
TEST(VCollator, PlainTextsAnswerAsTheFullCollation)
{
	// What the ranks rest on: under the root collation each of these characters is one
	// collation element with a primary weight and the common secondary weight, and none is
	// unsafe (none continues a contraction).
	{
		UErrorCode status = U_ZERO_ERROR;
		std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getRoot(), status));
		ASSERT_TRUE(U_SUCCESS(status));
		std::unique_ptr<icu::CollationElementIterator> elements(static_cast<icu::RuleBasedCollator*>(made.get())->createCollationElementIterator(icu::UnicodeString(u"a")));
		icu::UnicodeSet unsafe;
		ucol_getUnsafeSet(static_cast<icu::RuleBasedCollator*>(made.get())->toUCollator(), unsafe.toUSet(), &status);
		elements->setText(icu::UnicodeString(u'a'), status);
		const int32_t common = icu::CollationElementIterator::secondaryOrder(elements->next(status));
		for (char16_t c = 0x09; c < 0x7F; ++c) {
			if (c > 0x0D && c < 0x20)
				continue;
			elements->setText(icu::UnicodeString(c), status);
			const int32_t first = elements->next(status);
			EXPECT_NE(icu::CollationElementIterator::primaryOrder(first), 0) << int(c);
			EXPECT_EQ(icu::CollationElementIterator::secondaryOrder(first), common) << int(c);
			EXPECT_EQ(elements->next(status), icu::CollationElementIterator::NULLORDER) << int(c);
			EXPECT_FALSE(unsafe.contains(c)) << int(c);
		}
		ASSERT_TRUE(U_SUCCESS(status));
	}
	const DialectCode kRomanian = 0x0418;
	for (uBYTE options : { COLL_DEFAULT, uBYTE(COLL_DEFAULT | COLL_IGNORES_MIDDLE_WILDCHAR) }) {
		VCollator plain(DC_ENGLISH_US, options);
		VCollator full(kRomanian, options);
		ASSERT_TRUE(plain.FoldsPrintableASCIIByCase());
		ASSERT_FALSE(full.FoldsPrintableASCIIByCase());
		UErrorCode status = U_ZERO_ERROR;
		std::unique_ptr<icu::Collator> tertiary(icu::Collator::createInstance(icu::Locale::getRoot(), status));
		ASSERT_TRUE(U_SUCCESS(status));
		std::unique_ptr<icu::Collator> primary(tertiary->clone());
		primary->setStrength(icu::Collator::PRIMARY);
		auto icuResult = [](UCollationResult r) { return r == UCOL_LESS ? CR_SMALLER : r == UCOL_GREATER ? CR_BIGGER : CR_EQUAL; };
		const std::u16string plainUnits = u"aAbBeEzZ09 -_.,@@@~\t\r\n";
		const std::u16string otherUnits = u"\u00E9\u00C9\u0153\u0152\u00DF\uFB01\u0301\u00AD\u0001\u007F\U0001F600";
		std::mt19937 random(11);
		auto make = [&](bool inOthers) {
			std::u16string s;
			for (size_t n = random() % 7; n > 0; --n) {
				if (inOthers && random() % 5 == 0) {
					const size_t at = random() % (otherUnits.size() - 1);
					s.push_back(otherUnits[at]);
					if (U16_IS_LEAD(otherUnits[at]))
						s.push_back(otherUnits[at + 1]);
					else if (U16_IS_TRAIL(otherUnits[at]))
						s.back() = u'x';
				} else {
					s.push_back(plainUnits[random() % plainUnits.size()]);
				}
			}
			return s;
		};
		for (int i = 0; i < 20000; ++i) {
			const std::u16string a = make(i % 3 == 0), b = make(i % 4 == 0);
			const std::string trace = VString(a).ToUTF8() + " | " + VString(b).ToUTF8();
			UErrorCode st = U_ZERO_ERROR;
			const CompareResult expectPrimary = icuResult(primary->compare(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), st));
			CompareResult expectTertiary = icuResult(tertiary->compare(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), st));
			if (expectTertiary == CR_EQUAL)
				expectTertiary = a < b ? CR_SMALLER : (a > b ? CR_BIGGER : CR_EQUAL);
			ASSERT_EQ(plain.CompareString(a, b, false), expectPrimary) << trace;
			ASSERT_EQ(plain.CompareString(a, b, true), expectTertiary) << trace;
			ASSERT_EQ(plain.EqualString(a, b, false), expectPrimary == CR_EQUAL) << trace;
			for (bool diacritics : { false, true }) {
				ASSERT_EQ(plain.EqualString_Like(a, b, diacritics), full.EqualString_Like(a, b, diacritics)) << trace << " " << diacritics << " " << int(options);
				ASSERT_EQ(plain.CompareString_Like(a, b, diacritics), full.CompareString_Like(a, b, diacritics)) << trace << " " << diacritics << " " << int(options);
			}
		}
	}
	// Rows to read: the wildcard anywhere, on either side, and texts that need ICU.
	struct Row {
		const char16_t* fText;
		const char16_t* fPattern;
		bool fMatches;
	};
	const Row rows[] = {
		{ u"abc", u"a@", true },
		{ u"abc", u"@C", true },
		{ u"abc", u"@b@", true },
		{ u"abc", u"a@b@c", true },
		{ u"abc", u"a@c@", true },
		{ u"abc", u"@d@", false },
		{ u"abc", u"ab@bc", false }, // the pieces may not overlap
		{ u"", u"@", true },
		{ u"", u"@@", true },
		{ u"a", u"@a@", true },
		{ u"Caf\u00E9 noir", u"ca@NOIR", true },
		{ u"\u0153uvre", u"OE@", true },
		{ u"stra\u00DFe", u"@sse", true },
		{ u"a\u00ADb", u"ab", true },
		{ u"x\U0001F600y", u"@\U0001F600@", true },
	};
	for (const Row& row : rows)
		EXPECT_EQ(Root().EqualString_Like(row.fText, row.fPattern, false), row.fMatches) << VString(std::u16string_view(row.fText)).ToUTF8() << " | " << VString(std::u16string_view(row.fPattern)).ToUTF8();
}

// Equality of texts without a wildcard: plain texts answered by their ranks, the rest by the
// full collation, as a collation without the ranks answers (each row both ways round).
TEST(VCollator, PlainEqualityAnswersAsTheFullCollation)
{
	const DialectCode kRomanian = 0x0418;
	VCollator full(kRomanian);
	ASSERT_FALSE(full.FoldsPrintableASCIIByCase());
	struct Row {
		const char16_t* fA;
		const char16_t* fB;
		bool fEqual;
	};
	const Row rows[] = {
		{ u"w7", u"w7", true },
		{ u"w37", u"w7", false }, // longer, same first and last units
		{ u"W7", u"w7", true },
		{ u"w7 ", u"w7", false },
		{ u"", u"", true },
		{ u"", u"a", false },
		{ u"abc", u"ABD", false },
		{ u"a-b", u"a_b", false },
		{ u"\u00E9t\u00E9", u"ete", true }, // a text that needs ICU, of the same length
		{ u"ete", u"\u00C9T\u00C9", true },
		{ u"a\u00ADb", u"ab", true }, // a character that weighs nothing, the lengths apart
		{ u"ab", u"a\u00ADb", true },
		{ u"oe", u"\u0153", true },
		{ u"x\u0001y", u"xy", true },
		{ u"abc", u"a@", true }, // a wildcard: the pattern match
		{ u"a@", u"abc", false },
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(VString(std::u16string_view(row.fA)).ToUTF8() + " | " + VString(std::u16string_view(row.fB)).ToUTF8());
		EXPECT_EQ(Root().EqualString_Like(row.fA, row.fB, false), row.fEqual);
		EXPECT_EQ(full.EqualString_Like(row.fA, row.fB, false), row.fEqual);
		EXPECT_EQ(Root().EqualString(row.fA, row.fB, false), full.EqualString(row.fA, row.fB, false));
	}
}

// A search from a start in a long text goes through ICU in windows: each answer must be ICU's
// over the rest of the text, whatever stands near the matches and the windows' ends (accents,
// combining marks, surrogate pairs, CR LF).
TEST(VCollator, LongSearchesFromAStartFindWhatICUFindsInTheRest)
{
	VCollator collator(DC_ENGLISH_US);
	UErrorCode status = U_ZERO_ERROR;
	std::unique_ptr<icu::Collator> primary(icu::Collator::createInstance(icu::Locale::getRoot(), status));
	ASSERT_TRUE(U_SUCCESS(status));
	primary->setStrength(icu::Collator::PRIMARY);
	const std::u16string pieces[] = { u"ligne ", u"\u00E9t\u00E9 ", u"c\u0327a ", u"\U0001F600 ", u"\r\n", u"e\u0301", u"x", u"12 " };
	std::mt19937 random(5);
	std::u16string text;
	while (text.size() < 60000)
		text += pieces[random() % std::size(pieces)];
	const std::u16string patterns[] = { u"\u00E9t\u00E9 \u00E7a", u"ca \U0001F600", u"E", u"x\r", u"\nligne", u"12 \u00E9", u"zzz" };
	for (const std::u16string& pattern : patterns) {
		for (size_t start = 0; start < text.size(); start += 977 + random() % 3000) {
			const std::u16string rest = text.substr(start);
			icu::UnicodeString icuPattern(false, pattern.data(), int32_t(pattern.size()));
			icu::UnicodeString icuText(false, rest.data(), int32_t(rest.size()));
			UErrorCode st = U_ZERO_ERROR;
			icu::StringSearch search(icuPattern, icuText, static_cast<icu::RuleBasedCollator*>(primary.get()), nullptr, st);
			const int32_t found = U_SUCCESS(st) ? search.first(st) : USEARCH_DONE;
			sLONG length = 0;
			ASSERT_EQ(collator.FindString(text, pattern, sLONG(start), false, &length), found == USEARCH_DONE ? -1 : sLONG(start) + found) << VString(pattern).ToUTF8() << " from " << start;
			ASSERT_EQ(length, found == USEARCH_DONE ? 0 : search.getMatchedLength()) << VString(pattern).ToUTF8() << " from " << start;
		}
	}
	// A match at the place where a window would end: an accent or a line feed after it, which
	// a cut there would leave out.
	for (size_t at = 4090; at < 4100; ++at) {
		for (const char16_t* join : { u"e\u0301", u"\r\n", u"\U0001F600" }) {
			std::u16string near = u"\U0001F601" + std::u16string(at - 2, u'x') + join + std::u16string(20000, u'y');
			for (const char16_t* pattern : { u"e", u"\u00E9", u"\r", u"\n", u"\U0001F600" }) {
				const std::u16string_view p(pattern);
				icu::UnicodeString icuPattern(false, p.data(), int32_t(p.size()));
				icu::UnicodeString icuText(false, near.data(), int32_t(near.size()));
				UErrorCode st = U_ZERO_ERROR;
				icu::StringSearch search(icuPattern, icuText, static_cast<icu::RuleBasedCollator*>(primary.get()), nullptr, st);
				const int32_t found = U_SUCCESS(st) ? search.first(st) : USEARCH_DONE;
				sLONG length = 0;
				ASSERT_EQ(collator.FindString(near, p, 0, false, &length), found == USEARCH_DONE ? -1 : found) << at << " " << VString(p).ToUTF8();
				ASSERT_EQ(length, found == USEARCH_DONE ? 0 : search.getMatchedLength()) << at << " " << VString(p).ToUTF8();
			}
		}
	}
}

// Simple sort keys against ICU's own order with diacritics (then the units): under collations
// that fold ASCII by case (root, German: the small ranks) and one that does not (Swedish: the
// large tables), for mixed case, digits, punctuation, tab to carriage return and texts equal
// once folded. Keys are equal only for the same text; a text that needs ICU gets none.
TEST(VCollator, SimpleSortKeysOrderTextsAsICUDoes)
{
	const struct {
		DialectCode fDialect;
		const char* fLocale;
	} dialects[] = { { DC_ENGLISH_US, "" }, { DC_GERMAN, "de" }, { DC_SWEDISH, "sv" } };
	const std::u16string units = u"aAbBcCwWzZ019 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\t\n\v\f\r";
	for (const auto& dialect : dialects) {
		SCOPED_TRACE(dialect.fLocale);
		VCollator collator(dialect.fDialect);
		UErrorCode status = U_ZERO_ERROR;
		std::unique_ptr<icu::Collator> icu(icu::Collator::createInstance(*dialect.fLocale ? icu::Locale(dialect.fLocale) : icu::Locale::getRoot(), status));
		ASSERT_TRUE(U_SUCCESS(status));
		icu->setStrength(icu::Collator::TERTIARY);
		std::mt19937 random(23);
		auto make = [&] {
			std::u16string s;
			for (size_t n = random() % 9; n > 0; --n)
				s.push_back(units[random() % units.size()]);
			return s;
		};
		int keyed = 0;
		for (int i = 0; i < 20000; ++i) {
			std::u16string a = make(), b = i % 5 == 0 ? a : make();
			if (i % 7 == 0) // the same letters in other cases
				for (char16_t& c : b)
					c = random() % 2 ? char16_t(std::toupper(c)) : char16_t(std::tolower(c));
			std::string keyA = "x", keyB;
			const bool hasA = collator.AppendSimpleSortKey(a, keyA);
			const bool hasB = collator.AppendSimpleSortKey(b, keyB);
			if (!hasA || !hasB)
				continue;
			++keyed;
			ASSERT_EQ(keyA.front(), 'x'); // appended
			keyA.erase(0, 1);
			UErrorCode st = U_ZERO_ERROR;
			const UCollationResult r = icu->compare(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), st);
			const int expected = r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : (a < b ? -1 : (a > b ? 1 : 0));
			const int got = keyA < keyB ? -1 : (keyA > keyB ? 1 : 0);
			ASSERT_EQ(got, expected) << VString(a).ToUTF8() << " | " << VString(b).ToUTF8();
		}
		// Root and German key every such text; Swedish leaves some letters to ICU.
		if (collator.FoldsPrintableASCIIByCase()) {
			EXPECT_EQ(keyed, 20000);
		}
		EXPECT_GT(keyed, 1000);
	}
	// The collation keys themselves, short and longer than one call's buffer: ICU's key, then
	// the units most significant byte first.
	{
		UErrorCode status = U_ZERO_ERROR;
		std::unique_ptr<icu::Collator> icu(icu::Collator::createInstance(icu::Locale::getRoot(), status));
		ASSERT_TRUE(U_SUCCESS(status));
		icu->setStrength(icu::Collator::TERTIARY);
		for (size_t length : { 0, 1, 40, 84, 85, 86, 120, 400 }) {
			std::u16string text;
			for (size_t i = 0; i < length; ++i)
				text.push_back(i % 5 == 4 ? u'\u00E9' : char16_t(u'a' + i % 26));
			std::string expected(size_t(icu->getSortKey(text.data(), int32_t(text.size()), nullptr, 0)), '\0');
			icu->getSortKey(text.data(), int32_t(text.size()), reinterpret_cast<uint8_t*>(expected.data()), int32_t(expected.size()));
			for (char16_t unit : text) {
				expected.push_back(char(unit >> 8));
				expected.push_back(char(unit & 0xFF));
			}
			std::string got;
			Root().GetSortKey(text, got);
			EXPECT_EQ(got, expected) << length;
			EXPECT_GT(expected.size(), length); // the long ones pass the buffer of one call
		}
	}
	std::string key = "kept";
	for (std::u16string other : { u"caf\u00E9", u"e\u0301", u"w79\u00AD19", u"a\u0001", u"\U0001F600", u"\u007F" }) {
		EXPECT_FALSE(Root().AppendSimpleSortKey(other, key)) << VString(other).ToUTF8();
		EXPECT_EQ(key, "kept");
	}
}

// The keys of many texts made at once are each text's own key, one after another, up to the
// first text that has none: wherever it falls among the batches the room is made in.
TEST(VCollator, SimpleSortKeysOfManyTextsAreEachTextsKey)
{
	for (DialectCode dialect : { DC_ENGLISH_US, DC_SWEDISH }) {
		SCOPED_TRACE(int(dialect));
		VCollator collator(dialect);
		std::vector<std::u16string> texts;
		for (int i = 0; i < 600; ++i) {
			std::u16string text;
			for (int k = 0; k < i % 23; ++k)
				text.push_back(char16_t(u"aZ09 .~q{"[(i + k) % 9]));
			texts.push_back(text);
		}
		for (int other : { -1, 0, 1, 255, 256, 257, 511, 599 }) {
			SCOPED_TRACE(other);
			std::vector<std::u16string> these = texts;
			if (other >= 0)
				these[size_t(other)] = other % 2 ? u"caf\u00E9" : u"w79\u00AD19";
			std::vector<std::u16string_view> views(these.begin(), these.end());
			std::string keys = "kept", expected = "kept";
			std::vector<size_t> ends(views.size()), expectedEnds;
			const size_t made = collator.AppendSimpleSortKeys(views.data(), views.size(), keys, ends.data());
			for (const std::u16string_view text : views) {
				if (!collator.AppendSimpleSortKey(text, expected))
					break;
				expectedEnds.push_back(expected.size());
			}
			ASSERT_EQ(made, expectedEnds.size());
			// Root keys every printable ASCII text; Swedish leaves some letters to ICU.
			if (dialect == DC_ENGLISH_US) {
				EXPECT_EQ(made, other < 0 ? views.size() : size_t(other));
			}
			EXPECT_EQ(keys, expected);
			EXPECT_EQ(std::vector<size_t>(ends.begin(), ends.begin() + std::ptrdiff_t(made)), expectedEnds);
		}
	}
}

// A probe answers as EqualString without diacritics, for probes and texts of plain ASCII and
// of characters that weigh nothing, join others or carry accents, under a collation that folds
// ASCII by case and under one that does not.
TEST(VCollator, EqualProbesAnswerAsEqualString)
{
	const std::u16string plainUnits = u"aAbBeEwW79 -.\t\r\n";
	const std::u16string otherUnits = u"\u00E9\u00C9\u0301\u00AD\u0001\u00DF\u0142";
	std::mt19937 random(31);
	auto make = [&](bool inOthers) {
		std::u16string s;
		for (size_t n = random() % 6; n > 0; --n)
			s.push_back(inOthers && random() % 4 == 0 ? otherUnits[random() % otherUnits.size()] : plainUnits[random() % plainUnits.size()]);
		return s;
	};
	for (DialectCode dialect : { DC_ENGLISH_US, DC_SWEDISH }) {
		VCollator collator(dialect);
		for (int p = 0; p < 300; ++p) {
			const std::u16string probe = make(p % 3 == 0);
			const VCollator::EqualProbe equal(collator, probe);
			for (int t = 0; t < 100; ++t) {
				std::u16string text = t % 4 == 0 ? probe : make(t % 2 == 0);
				if (t % 4 == 0 && !text.empty()) // the probe in another case, or with one unit more
					text[random() % text.size()] ^= (random() % 2 ? 0x20 : 0);
				if (t % 8 == 0)
					text.insert(random() % (text.size() + 1), 1, otherUnits[random() % otherUnits.size()]);
				ASSERT_EQ(equal.Matches(text), collator.EqualString(text, probe, false)) << dialect << " " << VString(text).ToUTF8() << " | " << VString(probe).ToUTF8();
			}
		}
	}
}

// Long texts of printable ASCII with one unit of another kind at every place, the units just
// outside printable ASCII among them (a control, delete, the first units past ASCII, a full-width
// letter), against probes of the same length and of other lengths: each answer is EqualString's.
TEST(VCollator, EqualProbesOverLongTextsSeeEveryOtherUnit)
{
	const std::u16string others = u"\u001F\u007F\u0080\u00A0\u00E9\u0301\uFF21\u0000\t";
	for (DialectCode dialect : { DC_ENGLISH_US, DC_SWEDISH }) {
		VCollator collator(dialect);
		for (size_t length : { 4, 7, 8, 9, 16, 23, 33 }) {
			std::u16string plain;
			for (size_t k = 0; k < length; ++k)
				plain.push_back(char16_t(u' ' + (k * 37) % 95));
			std::u16string upper = plain;
			for (char16_t& c : upper)
				if (c >= u'a' && c <= u'z')
					c = char16_t(c - 0x20);
			for (const std::u16string& probe : { plain, plain.substr(1), plain + u"~" }) {
				const VCollator::EqualProbe equal(collator, probe);
				ASSERT_EQ(equal.Matches(upper), collator.EqualString(upper, probe, false)) << length;
				for (char16_t other : others)
					for (size_t at = 0; at <= length; ++at) {
						for (bool replace : { false, true }) {
							if (replace && at == length)
								continue;
							std::u16string text = plain;
							if (replace)
								text[at] = other;
							else
								text.insert(at, 1, other);
							ASSERT_EQ(equal.Matches(text), collator.EqualString(text, probe, false))
								<< dialect << " length " << length << " unit " << int(other) << " at " << at << (replace ? " replacing" : " inserted");
						}
					}
			}
		}
	}
}

// Probes of printable ASCII of lengths around the eight-unit blocks (the wildcard among their
// units), against texts where one unit at each place is every plain unit in turn (the other case
// of a letter, the signs next to the letters, which differ from them by the case bit, tab to
// carriage return, the wildcard): the probe and EqualString answer as the order does, under a
// collation that folds ASCII by case and under one that does not; the pattern match answers as
// under a collation that does not (with the wildcard anywhere and only at the ends).
TEST(VCollator, EqualProbesTellEveryPlainUnitApartAtEveryPlace)
{
	const DialectCode kRomanian = 0x0418; // a tailored collation: no shortcut for plain ASCII
	for (DialectCode dialect : { DC_ENGLISH_US, DC_SWEDISH }) {
		VCollator collator(dialect);
		VCollator ends(dialect, COLL_DEFAULT | COLL_IGNORES_MIDDLE_WILDCHAR);
		VCollator full(kRomanian), fullEnds(kRomanian, COLL_DEFAULT | COLL_IGNORES_MIDDLE_WILDCHAR);
		for (size_t length : { 1, 3, 4, 5, 7, 8, 9, 15, 16, 17 }) {
			std::u16string probe;
			for (size_t k = 0; k < length; ++k)
				probe.push_back(char16_t(u' ' + (k * 41 + 45) % 95)); // '@' third
			const VCollator::EqualProbe equal(collator, probe);
			for (size_t at = 0; at < length; ++at)
				for (char16_t unit = 0x09; unit < 0x7F; ++unit) {
					if (unit > 0x0D && unit < 0x20)
						continue;
					std::u16string text = probe;
					text[at] = unit;
					const std::string trace = std::to_string(dialect) + " length " + std::to_string(length) + " unit " + std::to_string(int(unit)) + " at " + std::to_string(at);
					// The order's answer, by the ranks of each character.
					const bool same = collator.CompareString(text, probe, false) == CR_EQUAL;
					ASSERT_EQ(collator.EqualString(text, probe, false), same) << trace;
					ASSERT_EQ(collator.EqualString(probe, text, false), same) << trace;
					ASSERT_EQ(equal.Matches(text), same) << trace;
					for (const auto& [text1, text2] : { std::pair(text, probe), std::pair(probe, text) }) {
						ASSERT_EQ(collator.EqualString_Like(text1, text2, false), full.EqualString_Like(text1, text2, false)) << trace;
						ASSERT_EQ(ends.EqualString_Like(text1, text2, false), fullEnds.EqualString_Like(text1, text2, false)) << trace;
					}
				}
		}
	}
}

// Searches over texts where simple characters meet others (combining marks, surrogate pairs,
// ligatures, ignorables, CR LF, a contraction): the stretches read by ranks and the windows
// given to ICU must answer as ICU over the whole text, for the first match from a start and for
// all matches in turn.
TEST(VCollator, SearchesAroundOtherCharactersFindWhatICUFinds)
{
	VCollator collator(DC_ENGLISH_US);
	UErrorCode status = U_ZERO_ERROR;
	std::unique_ptr<icu::Collator> primary(icu::Collator::createInstance(icu::Locale::getRoot(), status));
	ASSERT_TRUE(U_SUCCESS(status));
	primary->setStrength(icu::Collator::PRIMARY);
	auto icuMatches = [&](std::u16string_view inText, std::u16string_view inPattern, size_t inMax) {
		std::vector<std::pair<sLONG, sLONG>> all;
		icu::UnicodeString icuPattern(false, inPattern.data(), int32_t(inPattern.size()));
		icu::UnicodeString icuText(false, inText.data(), int32_t(inText.size()));
		UErrorCode st = U_ZERO_ERROR;
		icu::StringSearch search(icuPattern, icuText, static_cast<icu::RuleBasedCollator*>(primary.get()), nullptr, st);
		for (int32_t at = U_SUCCESS(st) ? search.first(st) : USEARCH_DONE; U_SUCCESS(st) && at != USEARCH_DONE && all.size() < inMax; at = search.next(st))
			all.emplace_back(at, search.getMatchedLength());
		return all;
	};
	const std::u16string pieces[] = { u"ligne ", u"caf\u00E9 ", u"cre\u0300me ", u"\U0001F600", u"\r\n", u"\r", u"e\u0301", u"x", u"12 ", u"\u00E6", u"ae",
		u"stra\u00DFe ", u"ss", u"a\u00ADb", u"\u0418\u0306", u"\u0438", u"\u0001", u"e\u200Dx", u"\uAC00", u"\u00C9T\u00C9 ", u"  " };
	const std::u16string patterns[] = { u"ligne", u"e", u"ae", u"ss", u"caf\u00E9", u"crem", u"x1", u"\u0438", u"\u00E9t\u00E9", u"b", u"12 l", u"xx", u" ",
		u"zzz", u"ab", u"me 1" };
	std::mt19937 random(64);
	for (int round = 0; round < 12; ++round) {
		std::u16string text;
		const size_t length = round < 2 ? 40000 : 200 + random() % 3000;
		while (text.size() < length) {
			// Long simple stretches between the others, and runs of others close together; in
			// round 1 the others everywhere, so that windows grow past what a first search takes.
			if (round == 1) {
				const char16_t* near[] = { u"x", u"ae", u"12 ", u"e\u0301", u"ss", u"\u0438", u"b" };
				text += u"\U0001F600";
				text += near[random() % std::size(near)];
				continue;
			}
			text += pieces[random() % 4 == 0 ? random() % std::size(pieces) : random() % 3];
		}
		for (const std::u16string& pattern : patterns) {
			for (size_t start = 0; start < text.size(); start += 1 + random() % (text.size() / 6 + 1)) {
				const std::u16string rest = text.substr(start);
				const auto expected = icuMatches(rest, pattern, 1);
				sLONG matched = 0;
				const sLONG at = collator.FindString(text, pattern, sLONG(start), false, &matched);
				ASSERT_EQ(at, expected.empty() ? -1 : sLONG(start) + expected[0].first) << VString(pattern).ToUTF8() << " from " << start << " round " << round;
				ASSERT_EQ(matched, expected.empty() ? 0 : expected[0].second) << VString(pattern).ToUTF8() << " from " << start;
			}
			for (size_t most : { size_t(1), size_t(3), size_t(1000000) })
				ASSERT_EQ(collator.FindStrings(text, pattern, false, sLONG(most)), icuMatches(text, pattern, most)) << VString(pattern).ToUTF8() << " round " << round << " most " << most;
		}
	}
	// Runs of one letter up to the others, of each length: matches found by ranks that end
	// inside a window, matches that cross its ends, others one after another.
	for (size_t n = 1; n < 14; ++n)
		for (const char16_t* other : { u"\U0001F600", u"\u0301", u"\u00AD", u"\U0001F600\U0001F600", u"\u00DF" }) {
			const std::u16string run(n, u's');
			for (const std::u16string& text : { run + other + run, run + other + u"s" + other + run, run + other })
				for (const char16_t* pattern : { u"s", u"ss", u"sss", u"ssss" })
					ASSERT_EQ(collator.FindStrings(text, pattern, false, 1000), icuMatches(text, pattern, 1000)) << n << " " << VString(std::u16string_view(pattern)).ToUTF8();
		}
}

// Long simple stretches read a stretch at a time: matches near a stretch's end, an other
// character just past it or far on, CR LF at the cuts, searched from starts all along, answer
// as ICU over the rest of the text; and one search from a start near a match reads little.
TEST(VCollator, SearchesFromAStartOverLongSimpleStretchesFindWhatICUFinds)
{
	VCollator collator(DC_ENGLISH_US);
	UErrorCode status = U_ZERO_ERROR;
	std::unique_ptr<icu::Collator> primary(icu::Collator::createInstance(icu::Locale::getRoot(), status));
	ASSERT_TRUE(U_SUCCESS(status));
	primary->setStrength(icu::Collator::PRIMARY);
	auto icuFirst = [&](std::u16string_view inText, std::u16string_view inPattern, sLONG& outLength) {
		icu::UnicodeString icuPattern(false, inPattern.data(), int32_t(inPattern.size()));
		icu::UnicodeString icuText(false, inText.data(), int32_t(inText.size()));
		UErrorCode st = U_ZERO_ERROR;
		icu::StringSearch search(icuPattern, icuText, static_cast<icu::RuleBasedCollator*>(primary.get()), nullptr, st);
		const int32_t at = U_SUCCESS(st) ? search.first(st) : USEARCH_DONE;
		outLength = at == USEARCH_DONE ? 0 : search.getMatchedLength();
		return at == USEARCH_DONE ? -1 : sLONG(at);
	};
	// A long search that plain units cannot answer makes the rank tables.
	collator.FindString(u"\u00E9" + std::u16string(300000, u'x'), u"y", 0, false);
	// A match that ends just where a first stretch of the search would end, a combining mark
	// after it.
	for (size_t before : { size_t(249), size_t(250), size_t(251), size_t(252) })
		for (const char16_t* mark : { u"\u0301", u"\u00AD" }) {
			const std::u16string text = std::u16string(before, u'x') + u"ete 1" + mark + std::u16string(300, u'x');
			sLONG expectedLength = 0;
			const sLONG found = icuFirst(text, u"ete 1", expectedLength);
			sLONG length = 0;
			ASSERT_EQ(collator.FindString(text, u"ete 1", 0, false, &length), found) << before;
			ASSERT_EQ(length, expectedLength) << before;
		}
	std::mt19937 random(233);
	const std::u16string fillers[] = { u"\u00C9te ", u"ab ", u"\r\n", u"line ", u"\u00E9", u"\r" };
	const char16_t* others[] = { u"\u0301", u"e\u0301", u"\U0001F600", u"\u00AD", u"\u0308" };
	const char16_t* patterns[] = { u"ete 1", u"b l", u"\r\n", u"e", u"\u00E9te" };
	for (int round = 0; round < 24; ++round) {
		std::u16string text;
		const size_t length = 240 + random() % 2400;
		while (text.size() < length) {
			text += fillers[random() % std::size(fillers)];
			if (random() % 5 == 0)
				text += u"ete 1";
		}
		// An other character at one place: near a stretch's end, or far on, or none.
		const size_t places[] = { 250, 255, 256, 257, 262, 300, 511, 512, 520, size_t(random() % length), length };
		const size_t place = places[size_t(round) % std::size(places)];
		if (place < text.size())
			text.insert(place, u"ete 1" + std::u16string(others[random() % std::size(others)]));
		// Every start from which a stretch ends at the other character, some others elsewhere.
		auto next = [&](size_t inStart) { return inStart + 250 <= place + 5 && inStart + 275 >= place + 5 ? inStart + 1 : inStart + 1 + random() % 9; };
		for (const char16_t* pattern : patterns) {
			for (size_t start = 0; start < text.size(); start = next(start)) {
				sLONG expectedLength = 0;
				const sLONG found = icuFirst(std::u16string_view(text).substr(start), pattern, expectedLength);
				sLONG length = 0;
				ASSERT_EQ(collator.FindString(text, pattern, sLONG(start), false, &length), found < 0 ? -1 : sLONG(start) + found)
					<< VString(std::u16string_view(pattern)).ToUTF8() << " from " << start << " round " << round;
				ASSERT_EQ(length, expectedLength) << VString(std::u16string_view(pattern)).ToUTF8() << " from " << start << " round " << round;
			}
		}
	}
}

// Plain ASCII searches skip sixteen places at a time: needles of 1 to 20 units (cases mixed)
// at every place around the blocks, among near misses that share their first and last unit,
// up to the text's last place; overlapping needles; a unit that weighs otherwise (an accent,
// a letter past ASCII or past 0x7FFF, a control, CR LF) before, right after or far from the
// match, and a match whose first unit is a full-width form. Each answer is ICU's, from each
// start, one by one and all at once.
TEST(VCollator, PlainSearchesFindWhatICUFindsAroundTheBlocks)
{
	VCollator collator(0x0407);
	ASSERT_TRUE(collator.FoldsPrintableASCIIByCase());
	UErrorCode status = U_ZERO_ERROR;
	std::unique_ptr<icu::Collator> primary(icu::Collator::createInstance(icu::Locale("de_DE"), status));
	ASSERT_TRUE(U_SUCCESS(status));
	primary->setStrength(icu::Collator::PRIMARY);
	auto icuAll = [&](const std::u16string& inText, const std::u16string& inPattern) {
		icu::UnicodeString icuPattern(false, inPattern.data(), int32_t(inPattern.size()));
		icu::UnicodeString icuText(false, inText.data(), int32_t(inText.size()));
		UErrorCode st = U_ZERO_ERROR;
		icu::StringSearch search(icuPattern, icuText, static_cast<icu::RuleBasedCollator*>(primary.get()), nullptr, st);
		std::vector<std::pair<sLONG, sLONG>> all;
		for (int32_t found = search.first(st); U_SUCCESS(st) && found != USEARCH_DONE; found = search.next(st))
			all.emplace_back(found, search.getMatchedLength());
		return all;
	};
	size_t checked = 0;
	auto check = [&](const std::u16string& inText, const std::u16string& inPattern, const std::vector<size_t>& inStarts) {
		const std::vector<std::pair<sLONG, sLONG>> all = icuAll(inText, inPattern);
		const std::string trace = VString(inText).ToUTF8() + " | " + VString(inPattern).ToUTF8();
		ASSERT_EQ(collator.FindStrings(inText, inPattern, false, 1000), all) << trace;
		for (size_t start : inStarts) {
			if (start > inText.size())
				continue;
			const std::vector<std::pair<sLONG, sLONG>> rest = icuAll(inText.substr(start), inPattern);
			sLONG length = 0;
			ASSERT_EQ(collator.FindString(inText, inPattern, sLONG(start), false, &length), rest.empty() ? -1 : sLONG(start) + rest[0].first) << trace << " from " << start;
			ASSERT_EQ(length, rest.empty() ? 0 : rest[0].second) << trace << " from " << start;
		}
		++checked;
	};
	const std::u16string units = u"qWeRtY=;uIoP 1x2y3z4v";
	const std::u16string odd[] = { u"\u00E9", u"\u0301", u"\u0430", u"\u9999", u"\u007F", u"\u0000", u"\u001F", u"\r\n" };
	// Plain texts first: the units that weigh otherwise hand searches to ICU, whose uses make
	// the rank tables, after which the plain road is not taken.
	for (bool withOdd : { false, true })
		for (size_t count = 1; count <= 20; ++count) {
			const std::u16string needle = units.substr(0, count);
			std::u16string swapped = needle;
			for (char16_t& c : swapped)
				c = char16_t(std::isupper(c) ? std::tolower(c) : std::toupper(c));
			// Near misses: the needle less one middle unit, so first and last units meet often.
			std::u16string miss = count > 2 ? needle.substr(0, count / 2) + u"," + needle.substr(count / 2 + 1) : needle.substr(0, 1) + u",";
			std::u16string filler;
			while (filler.size() < 90)
				filler += miss + u".";
			for (size_t at = 0; at <= 50; ++at) {
				for (size_t after : { size_t(0), size_t(1), size_t(17) }) {
					if (withOdd)
						break;
					const std::u16string& put = at % 2 ? swapped : needle;
					const std::u16string text = filler.substr(0, at) + put + filler.substr(0, after);
					check(text, needle, { 0, at, at + 1 });
				}
				if (withOdd && (count == 1 || count == 2 || count == 7 || count == 16 || count == 20))
					for (const std::u16string& unit : odd)
						for (size_t place : { at > 0 ? at - 1 : 0, at + count, at + count + 20 }) {
							std::u16string text = filler.substr(0, at) + needle + filler.substr(0, 30);
							text.insert(place, unit);
							check(text, needle, { 0, at });
						}
				// A match ICU finds whose first unit is the full-width form of the needle's.
				if (withOdd) {
					std::u16string text = filler.substr(0, at) + needle + filler.substr(0, 30) + needle;
					text[at] = char16_t(0xFF00 + text[at] - 0x20);
					check(text, needle, { 0, at, at + 1 });
				}
			}
		}
	// Overlapping needles: each match is searched past the one before.
	for (const char16_t* text : { u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", u"abababababababababababababababababababAB", u"AaAaAaAaAaAaAaAaAaAaAaAaAaAaAaAaAaAa" })
		for (const char16_t* pattern : { u"aa", u"aaa", u"aba", u"abab", u"a" })
			check(text, pattern, { 0, 1, 15, 16, 17 });
	EXPECT_GT(checked, 5000u);
}
