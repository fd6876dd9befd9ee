/*
 * Checks VIntlMgr: how dialect codes, language tags and language names map to each other, how the
 * environment selects a dialect, and how a manager formats, maps case, finds words, compares and
 * locates localized files. The code lookups are static calls; tests that need a manager get one
 * from Make. Tables of cases drive much of the work, and output variables often hold a leftover
 * value beforehand, so that a failing call that does not reset them is noticed. ScopedEnvironment
 * keeps the machine's own locale settings out of the environment test. The localization test
 * builds a folder tree in the temporary directory and removes it at its end.
 */
#include "platform/base/VIntlMgr.h"

#include "platform/base/VCompareOptions.h"
#include "platform/base/VFile.h"
#include "platform/base/VTime.h"

#include "VStringPrinter.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

using namespace ulmo;

namespace {

// Creates a manager and takes over the reference that Create returns, hence the false. A failure
// is reported with EXPECT because ASSERT cannot be used in a function that returns a value; the
// result is then an empty pointer, which callers may test before they use it.
VRefPtr<VIntlMgr> Make(DialectCode inDialect, uBYTE inOptions = COLL_DEFAULT)
{
	VIntlMgr* mgr = VIntlMgr::Create(inDialect, inOptions);
	EXPECT_NE(mgr, nullptr) << std::hex << inDialect;
	return VRefPtr<VIntlMgr>(mgr, false);
}

std::string UTF8(const VString& s)
{
	return s.ToUTF8();
}

// Sets environment variables for the scope and puts the old values back.
class ScopedEnvironment {
public:
	// Clears all five locale variables before setting the given ones, so a case sees just what it
	// lists. Only these five are saved, so a scope should set no other name: it would stay changed
	// afterwards.
	ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> inValues)
	{
		for (const char* name : { "LANGUAGE", "LC_ALL", "LC_COLLATE", "LC_MESSAGES", "LANG" }) {
			const char* old = std::getenv(name);
			// The text is copied because later setenv and unsetenv calls may invalidate the
			// pointer from getenv.
			fSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
			unsetenv(name);
		}
		for (const auto& [name, value] : inValues)
			setenv(name, value, 1);
	}
	~ScopedEnvironment()
	{
		// A variable that did not exist before is removed again rather than set to an empty
		// string.
		for (const auto& [name, value] : fSaved) {
			if (value)
				setenv(name.c_str(), value->c_str(), 1);
			else
				unsetenv(name.c_str());
		}
	}

private:
	// Old values by name; nullopt marks a variable that was not set, which differs from one set to
	// "".
	std::map<std::string, std::optional<std::string>> fSaved;
};

} // namespace

TEST(VIntlMgr, DialectsAndLanguageCodes)
{
	// Each row is checked in both directions: the code gives the tag, and the tag must give back
	// the same code. Chinese shows why a language alone is not enough: 0x0404 and 0x0804 share
	// "zh" but have different script codes.
	struct Case {
		DialectCode dialect;
		const char* tag;
		const char* iso6391;
		sLONG script;
		bool rightToLeft;
	} cases[] = {
		{ 0x0409, "en-US", "en", 0, false },
		{ 0x0809, "en-GB", "en", 0, false },
		{ 0x040C, "fr-FR", "fr", 0, false },
		{ 0x0C0C, "fr-CA", "fr", 0, false },
		{ 0x0407, "de-DE", "de", 0, false },
		{ 0x0807, "de-CH", "de", 0, false },
		{ 0x0411, "ja-JP", "ja", 1, false },
		{ 0x0404, "zh-Hant-TW", "zh", 2, false },
		{ 0x0412, "ko-KR", "ko", 3, false },
		{ 0x0401, "ar-SA", "ar", 4, true },
		{ 0x040D, "he-IL", "he", 5, true },
		{ 0x0408, "el-GR", "el", 6, false },
		{ 0x0419, "ru-RU", "ru", 7, false },
		{ 0x041E, "th-TH", "th", 21, false },
		{ 0x0804, "zh-CN", "zh", 25, false },
		{ 0x0405, "cs-CZ", "cs", 29, false }, // central European Roman
		{ 0x042A, "vi-VN", "vi", 30, false },
	};
	for (const Case& c : cases) {
		VString tag, iso;
		ASSERT_TRUE(VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(c.dialect, tag)) << c.tag;
		EXPECT_EQ(UTF8(tag), c.tag);
		ASSERT_TRUE(VIntlMgr::GetBCP47LanguageCode(c.dialect, tag));
		EXPECT_EQ(UTF8(tag), c.tag);
		ASSERT_TRUE(VIntlMgr::GetISO6391LanguageCode(c.dialect, iso));
		EXPECT_EQ(UTF8(iso), c.iso6391);
		EXPECT_EQ(VIntlMgr::DialectCodeToScriptCode(c.dialect), c.script) << c.tag;
		EXPECT_EQ(VIntlMgr::IsRightToLeftDialect(c.dialect), c.rightToLeft) << c.tag;
		// Starts at 0, so a lookup that reports success without writing a code fails the
		// comparison below.
		DialectCode back = 0;
		ASSERT_TRUE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString(c.tag), back)) << c.tag;
		EXPECT_EQ(back, c.dialect) << c.tag;
	}
	VString tag;
	// The last argument replaces the hyphen between the parts of the tag.
	ASSERT_TRUE(VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(0x0C0C, tag, u'_'));
	EXPECT_EQ(tag, "fr_CA");
	// Unknown dialects answer nothing.
	for (DialectCode unknown : { DialectCode(0x7777), DC_UNDEFINED, DC_NONE }) {
		EXPECT_FALSE(VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(unknown, tag));
		// The tag still held "fr_CA" before the first unknown dialect, so this shows that a failed
		// lookup clears its output.
		EXPECT_TRUE(tag.IsEmpty());
		EXPECT_EQ(VIntlMgr::DialectCodeToScriptCode(unknown), SCRIPT_UNKNOWN);
		EXPECT_FALSE(VIntlMgr::IsRightToLeftDialect(unknown));
		EXPECT_FALSE(VIntlMgr::IsKnownDialect(unknown));
	}
}

TEST(VIntlMgr, LanguageCodesGiveDialects)
{
	// The fallback flag decides what a known language with an unsuitable region gives: "fr-XX"
	// becomes 0x040C with it and nothing without it. An empty dialect means the lookup has to
	// fail.
	struct Case {
		const char* code;
		bool fallback;
		std::optional<DialectCode> dialect;
	} cases[] = {
		{ "fr-CA", true, 0x0C0C },
		{ "fr_CA", true, 0x0C0C },
		{ "EN-us", true, 0x0409 },
		{ "fr", true, 0x040C }, // a language alone: its default dialect, never a neutral code
		{ "zh-Hant", true, 0x0404 },
		{ "de-AT", true, 0x0C07 },
		{ "fr-XX", true, 0x040C }, // a region French lacks: French
		{ "fr-XX", false, std::nullopt },
		{ "zz", true, std::nullopt },
		{ "", true, std::nullopt },
		{ "not a tag!", true, std::nullopt },
	};
	for (const Case& c : cases) {
		// A leftover value that no row expects: a failed lookup must overwrite it with DC_NONE.
		DialectCode d = 0x1234;
		bool found = VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString(c.code), d, true, c.fallback);
		EXPECT_EQ(found, c.dialect.has_value()) << c.code;
		EXPECT_EQ(d, c.dialect.value_or(DC_NONE)) << c.code;
	}
	DialectCode d = 0;
	// With false as the third argument the underscore form is refused, although the table above
	// accepts "fr_CA" with true.
	EXPECT_FALSE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString("fr_CA"), d, false, true));

	// The lookup takes English language names in either case as well as two-letter and
	// three-letter codes, and ignores blanks around them: " DE " gives German.
	struct Name {
		const char* name;
		std::optional<DialectCode> dialect;
	} names[] = {
		{ "French", 0x040C },
		{ "english", 0x0409 },
		{ "German", 0x0407 },
		{ "Japanese", 0x0411 },
		{ "ja", 0x0411 },
		{ " DE ", 0x0407 },
		{ "zz", std::nullopt },
		{ "fra", 0x040C },
		{ "Nonsense", std::nullopt },
		{ "", std::nullopt },
	};
	for (const Name& n : names) {
		DialectCode found = 0x1234;
		EXPECT_EQ(VIntlMgr::GetDialectCodeWithISOLanguageName(VString(n.name), found), n.dialect.has_value()) << n.name;
		EXPECT_EQ(found, n.dialect.value_or(DC_NONE)) << n.name;
	}
}

TEST(VIntlMgr, ResolvesAndReadsTheEnvironment)
{
	{
		// LC_ALL wins over LANG, so all the answers are fr-CA and none is German. Each block has
		// its own scope, so its variables are restored before the next block sets others.
		ScopedEnvironment env({ { "LC_ALL", "fr_CA.UTF-8" }, { "LANG", "de_DE.UTF-8" } });
		EXPECT_EQ(VIntlMgr::GetCurrentDialectCode(), 0x0C0C);
		EXPECT_EQ(VIntlMgr::GetSystemUIDialectCode(), 0x0C0C);
		EXPECT_EQ(VIntlMgr::ResolveDialectCode(DC_NONE), 0x0C0C);
		EXPECT_EQ(VIntlMgr::ResolveDialectCode(DC_USER_DEFAULT), 0x0C0C);
		EXPECT_EQ(VIntlMgr::ResolveDialectCode(DC_SYSTEM_DEFAULT), 0x0C0C);
	}
	{
		// LANGUAGE affects the interface language only, and its first entry wins: "sv" gives
		// 0x041D. The current dialect still follows LANG, whose encoding and "@euro" suffix are
		// ignored: de_CH gives 0x0807.
		ScopedEnvironment env({ { "LANG", "de_CH.UTF-8@euro" }, { "LANGUAGE", "sv:en" } });
		EXPECT_EQ(VIntlMgr::GetCurrentDialectCode(), 0x0807);
		EXPECT_EQ(VIntlMgr::GetSystemUIDialectCode(), 0x041D);
	}
	{
		// The "C" locale names no language, so the answer is US English, as it is when nothing is
		// set.
		ScopedEnvironment env({ { "LANG", "C.UTF-8" } });
		EXPECT_EQ(VIntlMgr::GetCurrentDialectCode(), DC_ENGLISH_US);
	}
	{
		ScopedEnvironment env({});
		EXPECT_EQ(VIntlMgr::GetCurrentDialectCode(), DC_ENGLISH_US);
		EXPECT_EQ(VIntlMgr::GetSystemUIDialectCode(), DC_ENGLISH_US);
	}
	// 0x000C has only the low ten bits, the primary language, and no region part. Resolving adds
	// the default region: 0x0400 + 0x000C = 0x040C.
	EXPECT_EQ(VIntlMgr::ResolveDialectCode(0x000C), 0x040C); // primary language alone
	EXPECT_EQ(VIntlMgr::ResolveDialectCode(0x0C0C), 0x0C0C);
	// Codes that cannot be resolved come back unchanged, so a caller must not take the result as
	// proof of a known dialect.
	EXPECT_EQ(VIntlMgr::ResolveDialectCode(DC_UNDEFINED), DC_UNDEFINED);
	EXPECT_EQ(VIntlMgr::ResolveDialectCode(0x7777), 0x7777);
}

TEST(VIntlMgr, CreateCloneAndDefault)
{
	VRefPtr<VIntlMgr> french = Make(0x000C, COLL_DEFAULT | COLL_IGNORES_MIDDLE_WILDCHAR);
	ASSERT_TRUE(french);
	// The manager stores the resolved dialect, not the neutral code it was asked for, and its
	// collator is made for the same one.
	EXPECT_EQ(french->GetDialectCode(), 0x040C);
	EXPECT_EQ(french->GetOptions(), 0x03);
	EXPECT_EQ(french->GetCollator()->GetDialectCode(), 0x040C);
	EXPECT_EQ(french->GetWildChar(), u'@');
	VRefPtr<VIntlMgr> clone(french->Clone(), false);
	EXPECT_EQ(clone->GetDialectCode(), 0x040C);
	EXPECT_EQ(clone->GetOptions(), 0x03);
	// The clone is an object of its own with the same dialect and options.
	EXPECT_NE(clone.Get(), french.Get());

	// Create has no fallback for an unknown dialect: it returns null, so its result has to be
	// tested.
	EXPECT_EQ(VIntlMgr::Create(0x7777), nullptr);
	EXPECT_EQ(VIntlMgr::Create(DC_UNDEFINED), nullptr);

	VIntlMgr* def = VIntlMgr::GetDefaultMgr();
	ASSERT_NE(def, nullptr);
	// The default manager is shared: a second call returns the same object.
	EXPECT_EQ(def, VIntlMgr::GetDefaultMgr());
	EXPECT_TRUE(VIntlMgr::IsKnownDialect(def->GetDialectCode()));

	VectorOfDialectCode dialects;
	VIntlMgr::GetDialectsHavingCollator(dialects);
	EXPECT_GT(dialects.size(), 50u);
	// The list is in ascending order of code.
	EXPECT_TRUE(std::is_sorted(dialects.begin(), dialects.end()));
	for (DialectCode d : { DialectCode(0x0409), DialectCode(0x041D), DialectCode(0x0411), DialectCode(0x040C) })
		EXPECT_NE(std::find(dialects.begin(), dialects.end(), d), dialects.end()) << std::hex << d;
	// A code with a region part is at least 0x0400, so anything smaller would be a language
	// without a region.
	for (DialectCode d : dialects)
		EXPECT_GE(d, 0x400u) << "neutral code " << std::hex << d;
}

TEST(VIntlMgr, NumberAndDateConventions)
{
	// Conventions belong to the whole dialect, not to its language: 0x0407 and 0x0807 are both
	// German, yet their decimal separators are "," and ".". Separators are strings and need not be
	// ASCII.
	struct Case {
		DialectCode dialect;
		const char* decimal;
		const char* thousands;
		const char* dateSeparator;
		DateOrder order;
		const char* am;
	} cases[] = {
		{ 0x0409, ".", ",", "/", DO_MONTH_DAY_YEAR, "AM" },
		{ 0x0809, ".", ",", "/", DO_DAY_MONTH_YEAR, "am" },
		{ 0x0407, ",", ".", ".", DO_DAY_MONTH_YEAR, "AM" },
		{ 0x0807, ".", "\u2019", ".", DO_DAY_MONTH_YEAR, "AM" },
		{ 0x041D, ",", "\u00A0", "-", DO_YEAR_MONTH_DAY, "fm" },
		{ 0x0411, ".", ",", "/", DO_YEAR_MONTH_DAY, "\u5348\u524D" },
		{ 0x040E, ",", "\u00A0", ".", DO_YEAR_MONTH_DAY, "de." },
		{ 0x0401, "\u066B", "\u066C", "/", DO_DAY_MONTH_YEAR, "\u0635" }, // direction marks skipped
	};
	for (const Case& c : cases) {
		VRefPtr<VIntlMgr> mgr = Make(c.dialect);
		ASSERT_TRUE(mgr);
		EXPECT_EQ(UTF8(mgr->GetDecimalSeparator()), c.decimal) << std::hex << c.dialect;
		EXPECT_EQ(UTF8(mgr->GetThousandsSeparator()), c.thousands) << std::hex << c.dialect;
		EXPECT_EQ(UTF8(mgr->GetDateSeparator()), c.dateSeparator) << std::hex << c.dialect;
		EXPECT_EQ(mgr->GetDateOrder(), c.order) << std::hex << c.dialect;
		EXPECT_EQ(UTF8(mgr->GetAMString()), c.am) << std::hex << c.dialect;
		EXPECT_EQ(UTF8(mgr->GetTimeSeparator()), ":");
		EXPECT_FALSE(mgr->GetShortDatePattern().IsEmpty());
		EXPECT_FALSE(mgr->GetLongTimePattern().IsEmpty());
	}
	VRefPtr<VIntlMgr> us = Make(0x0409);
	// Patterns use the letters of ICU date formats, such as M for the month and a for the AM/PM
	// marker.
	EXPECT_EQ(us->GetShortDatePattern(), "M/d/yy");
	EXPECT_EQ(us->GetShortTimePattern(), VString(u"h:mm\u202Fa")); // narrow no-break space before AM/PM
	EXPECT_EQ(us->GetCurrencySymbol(), "$");
	EXPECT_EQ(us->GetPMString(), "PM");
}

TEST(VIntlMgr, LocalizedLanguageNames)
{
	VRefPtr<VIntlMgr> us = Make(0x0409);
	VRefPtr<VIntlMgr> french = Make(0x040C);
	VString name;
	// The manager's dialect sets the language of the answer and the argument sets which dialect is
	// named, so the French manager says "allemand" for German.
	ASSERT_TRUE(us->GetLocalizedLanguageName(0x0807, name));
	EXPECT_EQ(name, "German (Switzerland)");
	ASSERT_TRUE(french->GetLocalizedLanguageName(0x0407, name));
	EXPECT_EQ(name, "allemand (Allemagne)");
	EXPECT_FALSE(us->GetLocalizedLanguageName(0x7777, name));
	// The name still held the French answer, so this shows that failure empties it.
	EXPECT_TRUE(name.IsEmpty());
	ASSERT_TRUE(us->GetLocalizedLanguageNameFromBCP47(VString("fr-CA"), name));
	EXPECT_EQ(name, "French (Canada)");
	// This tag is well formed but names no known language; the next two are not tags at all. All
	// of them must fail instead of echoing the input.
	EXPECT_FALSE(us->GetLocalizedLanguageNameFromBCP47(VString("xq-ZZ"), name));
	EXPECT_FALSE(us->GetLocalizedLanguageNameFromBCP47(VString("not a tag"), name));
	EXPECT_FALSE(us->GetLocalizedLanguageNameFromBCP47(VString(""), name));
}

TEST(VIntlMgr, CaseMappingWithAndWithoutAccents)
{
	VRefPtr<VIntlMgr> us = Make(0x0409);
	VRefPtr<VIntlMgr> turkish = Make(0x041F);
	// Rows hold plain pointers to the managers, which the two VRefPtr variables above keep alive
	// during the loop. With strip set, accents go together with the case change, whether they are
	// part of the letter or follow it as a combining mark.
	struct Case {
		VIntlMgr* mgr;
		std::u16string text;
		bool strip, upper;
		std::u16string expected;
	} cases[] = {
		{ us.Get(), u"\u00E9t\u00E9", false, true, u"\u00C9T\u00C9" },
		{ us.Get(), u"\u00E9t\u00E9", true, true, u"ETE" },
		{ us.Get(), u"\u00C9T\u00C9 \u00C0 No\u00EBl", true, false, u"ete a noel" },
		{ us.Get(), u"cafe\u0301", false, true, u"CAFE\u0301" },
		{ us.Get(), u"cafe\u0301", true, true, u"CAFE" },
		{ us.Get(), u"Stra\u00DFe", false, true, u"STRASSE" },
		{ us.Get(), u"\u03AC\u03BB\u03C6\u03B1", true, true, u"\u0391\u039B\u03A6\u0391" }, // Greek tonos removed
		{ us.Get(), u"\u304C", true, true, u"\u304C" }, // kana voicing marks stay
		{ turkish.Get(), u"istanbul", false, true, u"\u0130STANBUL" }, // dotted capital I
		{ turkish.Get(), u"I", false, false, u"\u0131" },
		{ us.Get(), u"", true, true, u"" },
	};
	for (const Case& c : cases) {
		VString text(c.text);
		c.mgr->ToUpperLowerCase(text, c.strip, c.upper);
		EXPECT_EQ(text.View(), c.expected) << UTF8(VString(c.text));
	}
}

// ASCII texts map as ICU maps them in the dialect's locale, with and without the accents
// stripped, Turkish and Azeri i included; a text sharing its buffer keeps its own letters.
TEST(VIntlMgr, AsciiCaseMappingIsTheLocalesMapping)
{
	// Pairs each dialect with the ICU locale that serves as its reference. Turkish, Azeri and
	// Lithuanian have case rules of their own in ICU.
	const std::pair<DialectCode, const char*> dialects[] = { { 0x0409, "en_US" }, { 0x041F, "tr_TR" }, { 0x042C, "az_Latn_AZ" }, { 0x0427, "lt_LT" }, { 0x0407, "de_DE" },
		{ 0x0408, "el_GR" }, { 0x0413, "nl_NL" } };
	std::vector<std::u16string> texts = { u"", u"a", u"Z", u"istanbul IJSSEL", u"0123 !@[`{~", u"ALREADY UPPER", u"already lower", u"MiXeD 42 iI" };
	// One text with all ASCII characters from 1 to 0x7F, so no letter or sign depends on the
	// random texts to be covered.
	std::u16string every;
	for (char16_t c = 1; c < 0x80; ++c)
		every += c;
	texts.push_back(every);
	// A fixed seed gives the same 200 texts on each run, so a failure can be repeated. It must not
	// be 0, because the xorshift steps below would then yield 0 forever.
	uint32_t state = 2463534242u;
	for (int i = 0; i < 200; ++i) {
		std::u16string text;
		// Lengths run from 1 to 23 and start over: i = 22 gives 23 characters and i = 23 gives 1
		// again.
		for (int k = 0; k < 1 + i % 23; ++k) {
			state ^= state << 13;
			state ^= state >> 17;
			state ^= state << 5;
			// The remainder stays below 0x80, so the text is pure ASCII; it may include the
			// character 0, which must not end the text early.
			text += char16_t(state % 0x80);
		}
		texts.push_back(text);
	}
	for (const auto& [dialect, locale] : dialects) {
		VRefPtr<VIntlMgr> mgr = Make(dialect);
		for (const std::u16string& text : texts)
			for (bool upper : { false, true })
				for (bool strip : { false, true }) {
					// The reference takes no account of strip, since ASCII letters have no accents
					// to lose. In Turkish this means that "i" must become U+0130 even with strip
					// on: the dot made by the mapping is not removed as an accent.
					icu::UnicodeString reference(text.data(), int32_t(text.size()));
					if (upper)
						reference.toUpper(icu::Locale(locale));
					else
						reference.toLower(icu::Locale(locale));
					VString original(text);
					// The copy is what may share the buffer with the original, so the mapping has
					// to separate them before it writes; the last check in the loop would show a
					// change in the original.
					VString mapped(original);
					mgr->ToUpperLowerCase(mapped, strip, upper);
					// ICU's character type depends on how ICU was built, hence the cast. The
					// length is passed along because the buffer need not end with a 0.
					ASSERT_EQ(mapped.View(), std::u16string_view(reinterpret_cast<const char16_t*>(reference.getBuffer()), size_t(reference.length())))
						<< locale << (upper ? " upper " : " lower ") << UTF8(original);
					ASSERT_EQ(original.View(), text);
				}
	}
}

TEST(VIntlMgr, WordsAndFinding)
{
	VRefPtr<VIntlMgr> us = Make(0x0409);
	VectorOfStringSlice words;
	us->GetWordBoundaries(VString("Hello, world! It's 42."), words);
	// A slice is a position counted from 1 and a length: "world" starts at the 8th character and
	// has 5, so it is { 8, 5 }. The apostrophe stays inside "It's", while spaces and punctuation
	// yield no slice.
	EXPECT_EQ(words, (VectorOfStringSlice{ { 1, 5 }, { 8, 5 }, { 15, 4 }, { 20, 2 } }));
	// The vector is used again without being cleared, so an empty result shows that the call
	// resets it.
	us->GetWordBoundaries(VString(""), words);
	EXPECT_TRUE(words.empty());
	us->GetWordBoundaries(VString(" ... "), words);
	EXPECT_TRUE(words.empty());

	VString text("The quick brown fox");
	// The third argument turns on the "@" wildcard. The fourth makes accents count, and case along
	// with them, which is why "QUICK" is no longer found in the next line.
	EXPECT_TRUE(us->FindWord(text, VString("QUICK"), false, false));
	EXPECT_FALSE(us->FindWord(text, VString("QUICK"), false, true));
	EXPECT_FALSE(us->FindWord(text, VString("qui"), false, false));
	EXPECT_TRUE(us->FindWord(text, VString("qui@"), true, false));
	EXPECT_FALSE(us->FindWord(text, VString("qui@"), false, false));
	EXPECT_FALSE(us->FindWord(text, VString("fox jumps"), false, false));

	struct Case {
		const char16_t* text;
		const char16_t* pattern;
		FindMode mode;
		bool withDiacritics;
		VectorOfStringSlice ranges;
	} cases[] = {
		{ u"cat concat Cat cat.", u"cat", FM_CONTAINS, false, { { 1, 3 }, { 8, 3 }, { 12, 3 }, { 16, 3 } } },
		{ u"cat concat Cat cat.", u"cat", FM_CONTAINS, true, { { 1, 3 }, { 8, 3 }, { 16, 3 } } },
		{ u"cat concat Cat cat.", u"cat", FM_WHOLE_WORD, false, { { 1, 3 }, { 12, 3 }, { 16, 3 } } },
		{ u"cat concat Cat cat.", u"cat", FM_BEGINS_WITH, false, { { 1, 3 } } },
		{ u"cat concat Cat cat.", u"cat", FM_ENDS_WITH, false, {} },
		{ u"cat concat Cat cat.", u"T.", FM_ENDS_WITH, false, { { 18, 2 } } },
		{ u"cat concat Cat cat.", u"CAT@", FM_WHOLE_TEXT, false, { { 1, 19 } } },
		{ u"cat concat Cat cat.", u"cat", FM_WHOLE_TEXT, false, {} },
		{ u"aaaa", u"aa", FM_CONTAINS, false, { { 1, 2 }, { 3, 2 } } }, // never overlapping
		{ u"\u00C9t\u00E9 \u00E9t\u00E9", u"ete", FM_CONTAINS, false, { { 1, 3 }, { 5, 3 } } },
		{ u"cafe\u0301 cafe", u"caf\u00E9", FM_WHOLE_WORD, false, { { 1, 5 }, { 7, 4 } } },
		{ u"cafe\u0301 cafe", u"caf\u00E9", FM_CONTAINS, true, {} },
		{ u"", u"x", FM_CONTAINS, false, {} },
		{ u"abc", u"", FM_CONTAINS, false, {} },
	};
	for (const Case& c : cases) {
		// Begins with a bogus range, so a search without a match must empty the vector as well as
		// return false.
		VectorOfStringSlice ranges{ { 9, 9 } };
		EXPECT_EQ(us->FindStrings(VString(std::u16string_view(c.text)), VString(std::u16string_view(c.pattern)), c.mode, c.withDiacritics, ranges), !c.ranges.empty());
		EXPECT_EQ(ranges, c.ranges) << UTF8(VString(std::u16string_view(c.text))) << " / " << UTF8(VString(std::u16string_view(c.pattern))) << " mode " << c.mode;
	}
}

TEST(VIntlMgr, ComparisonsGoThroughTheCollator)
{
	VRefPtr<VIntlMgr> us = Make(0x0409);
	// The same dialect with one more option, so any difference from the first manager comes from
	// the wildcard handling.
	VRefPtr<VIntlMgr> ends = Make(0x0409, COLL_DEFAULT | COLL_IGNORES_MIDDLE_WILDCHAR);
	EXPECT_EQ(us->CompareString(VString("abc"), VString("ABD"), false), CR_SMALLER);
	EXPECT_TRUE(us->EqualString(VString("\u00C9T\u00C9"), VString("ete"), false));
	EXPECT_FALSE(us->EqualString(VString("\u00C9T\u00C9"), VString("ete"), true));
	EXPECT_EQ(us->CompareString_Like(VString("abc"), VString("a@c"), false), CR_EQUAL);
	// Here "@" in the middle of a pattern is an ordinary character. The comparison is then "b"
	// against "@", and letters sort after signs, so the text is the bigger one.
	EXPECT_EQ(ends->CompareString_Like(VString("abc"), VString("a@c"), false), CR_BIGGER);
	EXPECT_TRUE(us->EqualString_Like(VString("Paris"), VString("@RIS"), false));
	EXPECT_FALSE(us->EqualString_Like(VString("Paris"), VString("@RIS"), true));
}

TEST(VIntlMgr, LocalizationFolders)
{
	std::vector<VString> names;
	// Names come from the most specific to the most general: the full tag with a hyphen, then with
	// an underscore, the language alone and last its English name. The searches below look in this
	// order.
	VIntlMgr::GetLocalizationFolderNames(0x0C0C, names);
	std::vector<std::string> utf8;
	for (const VString& n : names)
		utf8.push_back(n.ToUTF8());
	EXPECT_EQ(utf8, (std::vector<std::string>{ "fr-CA.lproj", "fr_CA.lproj", "fr.lproj", "French.lproj" }));
	VIntlMgr::GetLocalizationFolderNames(0x0404, names);
	ASSERT_FALSE(names.empty());
	EXPECT_EQ(names.front(), "zh-Hant-TW.lproj");
	EXPECT_EQ(names.back(), "Chinese.lproj");
	// The vector still held the Chinese names; an unknown dialect must leave it empty.
	VIntlMgr::GetLocalizationFolderNames(0x7777, names);
	EXPECT_TRUE(names.empty());

	// The process id in the name keeps test programs that run at the same time out of each other's
	// folders.
	std::filesystem::path root = std::filesystem::temp_directory_path() / ("qz_lproj_" + std::to_string(getpid()));
	std::filesystem::remove_all(root);
	// "FR_ca.lproj" has its case changed on purpose, to be matched even where the file system
	// tells cases apart.
	for (const char* dir : { "FR_ca.lproj", "fr.lproj", "French.lproj", "en.lproj", "de.lproj" })
		std::filesystem::create_directories(root / dir);
	// Bears the first name searched for but is a plain file, so it must be passed over.
	std::ofstream(root / "fr-CA.lproj") << "a file, not a folder";
	// "Common.xlf" exists in two folders to show which one wins, and "Only.xlf" just in the last
	// one to show that the search goes on.
	std::ofstream(root / "fr.lproj" / "Common.xlf") << "fr";
	std::ofstream(root / "French.lproj" / "Common.xlf") << "French";
	std::ofstream(root / "French.lproj" / "Only.xlf") << "French only";
	std::ofstream(root / "secret.txt") << "outside";
	// The closing slash makes the path a folder path, which the next check confirms.
	VFilePath folder(VString(std::string_view(root.string() + "/")));
	ASSERT_TRUE(folder.IsFolder());

	std::vector<VFilePath> folders;
	// Captures the vector by reference, so each call reads the result of the latest search.
	auto folderNames = [&] {
		std::vector<std::string> out;
		for (const VFilePath& p : folders) {
			VString name;
			p.GetFolderName(name);
			out.push_back(name.ToUTF8());
		}
		return out;
	};
	ASSERT_TRUE(VIntlMgr::GetLocalizationFoldersWithDialect(0x0C0C, folder, folders));
	EXPECT_EQ(folderNames(), (std::vector<std::string>{ "FR_ca.lproj", "fr.lproj", "French.lproj" })); // names compare without case
	ASSERT_TRUE(VIntlMgr::GetLocalizationFoldersWithDialect(0x0409, folder, folders));
	EXPECT_EQ(folderNames(), (std::vector<std::string>{ "en.lproj" }));
	EXPECT_FALSE(VIntlMgr::GetLocalizationFoldersWithDialect(0x0411, folder, folders));
	// The vector held "en.lproj" from the search before, so a search without a result has to empty
	// it.
	EXPECT_TRUE(folders.empty());
	VFilePath missing(folder);
	missing.ToSubFolder(VString("missing"));
	EXPECT_FALSE(VIntlMgr::GetLocalizationFoldersWithDialect(0x0409, missing, folders));

	// Files: the first folder in that order that has one.
	bool foundFolder = false;
	// "FR_ca.lproj" comes first in the order but has no such file, so the search moves on to
	// "fr.lproj" and stops before "French.lproj". The returned file is owned by the caller, as the
	// false shows.
	VRefPtr<VFile> file(VIntlMgr::RetainLocalizationFile(folder, VString("Common.xlf"), 0x0C0C, &foundFolder), false);
	ASSERT_TRUE(file);
	EXPECT_TRUE(foundFolder);
	EXPECT_TRUE(file->GetPath().GetPath().EndsWith(VString("/fr.lproj/Common.xlf"), true));
	file = VRefPtr<VFile>(VIntlMgr::RetainLocalizationFile(folder, VString("Only.xlf"), 0x040C, &foundFolder), false);
	ASSERT_TRUE(file);
	EXPECT_TRUE(file->GetPath().GetPath().EndsWith(VString("/French.lproj/Only.xlf"), true));
	EXPECT_EQ(VIntlMgr::RetainLocalizationFile(folder, VString("Absent.xlf"), 0x040C, &foundFolder), nullptr);
	// The flag speaks of the folder, not of the file: it is true here although the result is null.
	EXPECT_TRUE(foundFolder);
	EXPECT_EQ(VIntlMgr::RetainLocalizationFile(folder, VString("Common.xlf"), 0x0411, &foundFolder), nullptr);
	EXPECT_FALSE(foundFolder); // no Japanese folder at all: the caller tries another dialect
	// A name cannot climb out of the localization folder.
	EXPECT_EQ(VIntlMgr::RetainLocalizationFile(folder, VString("../secret.txt"), 0x040C), nullptr);
	std::filesystem::remove_all(root);
}

TEST(VIntlMgr, FormatsDatesAndTimes)
{
	VRefPtr<VIntlMgr> us = Make(0x0409);
	VRefPtr<VIntlMgr> german = Make(0x0407);
	VTime moment;
	ASSERT_TRUE(moment.FromUTCTime(2024, 3, 9, 14, 5, 30));
	VString text;
	// The last argument asks for UTC, which makes the expected text independent of the machine's
	// time zone.
	us->FormatDate(moment, text, DTF_SHORT, true);
	EXPECT_EQ(text, "3/9/24");
	us->FormatDate(moment, text, DTF_LONG, true);
	EXPECT_EQ(text, "March 9, 2024");
	german->FormatDate(moment, text, DTF_MEDIUM, true);
	EXPECT_EQ(text, "09.03.2024");
	us->FormatTime(moment, text, DTF_SHORT, true);
	// 14:05 becomes 2:05 on the 12-hour clock, with a narrow no-break space rather than an
	// ordinary one before PM.
	EXPECT_EQ(text, VString(u"2:05\u202FPM"));
	german->FormatTime(moment, text, DTF_MEDIUM, true);
	EXPECT_EQ(text, "14:05:30");
	// In local time the text follows the machine's zone; it is never empty for a real moment.
	us->FormatTime(moment, text);
	EXPECT_FALSE(text.IsEmpty());
	// A VTime made without a value holds no moment; the text of the call before must be cleared,
	// not kept.
	us->FormatDate(VTime(), text);
	EXPECT_TRUE(text.IsEmpty());
	// Before the Gregorian reform, the day the time holds (proleptic Gregorian), not a Julian one.
	ASSERT_TRUE(moment.FromUTCTime(1500, 1, 1));
	// ICU's Gregorian calendar by default counts dates before October 1582 in the Julian calendar.
	// The two were 9 days apart on this date, so such a formatter would write December 23, 1499.
	us->FormatDate(moment, text, DTF_LONG, true);
	EXPECT_EQ(text, "January 1, 1500");
	german->FormatDate(moment, text, DTF_MEDIUM, true);
	EXPECT_EQ(text, "01.01.1500");
}

TEST(VIntlMgr, FindWordWithCompareOptions)
{
	VRefPtr<VIntlMgr> us = Make(0x0409);
	VCompareOptions options;
	// The options refer to the manager created above, which lives until the end of the test.
	options.SetIntlManager(us.Get());
	options.SetLike(true);
	EXPECT_TRUE(us->FindWord(VString("Red apples"), VString("APP@"), options));
	// Only this setting changes: accents now count and case with them, so "APP@" no longer fits
	// "apples".
	options.SetDiacritical(true);
	EXPECT_FALSE(us->FindWord(VString("Red apples"), VString("APP@"), options));
	options.SetLike(false);
	options.SetDiacritical(false);
	// With the wildcard off, "@" is looked for as itself and the text has none. The last check,
	// with a plain word, shows that case is ignored again.
	EXPECT_FALSE(us->FindWord(VString("Red apples"), VString("APP@"), options));
	EXPECT_TRUE(us->FindWord(VString("Red apples"), VString("RED"), options));
}
