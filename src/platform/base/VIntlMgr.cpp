/*
 * Answers questions about a dialect by turning its numeric code into an ICU locale id and letting
 * ICU supply names, patterns, case rules and word breaks. The static methods work from the code
 * alone: tags, language names and POSIX variables all funnel into
 * GetDialectCodeWithRFC3066BisLanguageCode, which validates the result by mapping it back to a
 * locale. An instance fixes one locale in its constructor and keeps it beside a collator, to which
 * comparing and searching are passed. Two parts are made late and shared between threads: the
 * formats, read once under a once_flag, and the word iterator, which a mutex guards for the whole
 * of each pass.
 */
#include "platform/base/VIntlMgr.h"
#include "platform/base/VIntlMgr_icu.h"

#include "platform/base/VCompareOptions.h"
#include "platform/base/VFile.h"
#include "platform/base/VTime.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

namespace ulmo {

namespace {

// The length is passed explicitly because the buffer of a UnicodeString need not end with a zero.
VString FromICU(const icu::UnicodeString& s)
{
	return VString(std::u16string_view(s.getBuffer(), size_t(s.length())));
}

// The ICU locale id of a dialect ("fr_CA"); empty for an unknown dialect.
std::string LocaleIDOfDialect(DialectCode inDialect)
{
	// These codes are refused before ICU is asked, so callers can take an empty id as "unknown
	// dialect".
	if (inDialect == DC_NONE || inDialect == DC_UNDEFINED || inDialect > 0xFFFFF)
		return {};
	char id[ULOC_FULLNAME_CAPACITY] = {};
	UErrorCode status = U_ZERO_ERROR;
	int32_t n = uloc_getLocaleForLCID(inDialect, id, sizeof(id), &status);
	if (U_FAILURE(status) || n <= 0)
		return {};
	// Built from n rather than from a terminator: ICU only warns when the id fills the buffer
	// exactly and leaves no room for one.
	return std::string(id, size_t(n));
}

// The dialect of an ICU locale id, 0 when it has none.
DialectCode DialectOfLocaleID(const std::string& inID)
{
	if (inID.empty())
		return DC_NONE;
	return DialectCode(uloc_getLCID(inID.c_str()));
}

// One subtag of a locale id, read by the ICU getter passed in: "zh_Hant_TW" with uloc_getScript
// gives "Hant". An absent subtag and an ICU failure both give an empty string, so callers only
// test empty().
std::string Part(const std::string& inID, int32_t (*inGetter)(const char*, char*, int32_t, UErrorCode*))
{
	char buf[ULOC_FULLNAME_CAPACITY] = {};
	UErrorCode status = U_ZERO_ERROR;
	int32_t n = inGetter(inID.c_str(), buf, sizeof(buf), &status);
	return U_SUCCESS(status) && n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// The dialect a language (and script) stands for alone: that of its likely region
// ("fr" -> fr-FR, "zh-Hant" -> zh-TW).
DialectCode DefaultDialectOfLanguage(const std::string& inLanguage, const std::string& inScript)
{
	// For "zh" and "Hant" the base is "zh_Hant", which ICU completes to "zh_Hant_TW"; only the
	// region is taken from that answer.
	std::string base = inScript.empty() ? inLanguage : inLanguage + "_" + inScript;
	char full[ULOC_FULLNAME_CAPACITY] = {};
	UErrorCode status = U_ZERO_ERROR;
	uloc_addLikelySubtags(base.c_str(), full, sizeof(full), &status);
	DialectCode d = DC_NONE;
	if (U_SUCCESS(status)) {
		std::string country = Part(full, uloc_getCountry);
		// The script goes into the first lookup because it can decide the dialect; the plain
		// language and region pair is tried next.
		if (!inScript.empty())
			d = DialectOfLocaleID(inLanguage + "_" + inScript + "_" + country);
		// The low ten bits of a dialect code hold the primary language, so a value below 0x400 has
		// no sub-language: 0x000C is French alone, 0x040C is fr-FR.
		if (d == DC_NONE || d < 0x400)
			d = DialectOfLocaleID(inLanguage + "_" + country);
	}
	// This last resort may give a bare language code below 0x400. Callers complete it with
	// DialectWithDefaultSubLanguage.
	if (d == DC_NONE)
		d = DialectOfLocaleID(inLanguage);
	return d;
}

// "fr_CA.UTF-8@euro" -> the dialect of "fr_CA"; 0 for "C", "POSIX" or what no dialect matches.
DialectCode DialectOfPosixLocale(const char* inValue)
{
	if (!inValue || !*inValue)
		return DC_NONE;
	std::string name(inValue);
	// Cuts the encoding, the modifier and any further list entries. Without one of these
	// characters find_first_of gives npos and the whole name stays.
	name = name.substr(0, name.find_first_of(".@:"));
	if (name.empty() || name == "C" || name == "POSIX")
		return DC_NONE;
	DialectCode d = DC_NONE;
	// Underscores are accepted because POSIX names use them, and a region the language does not
	// have falls back on the language.
	return VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString(std::string_view(name)), d, true, true) ? d : DC_NONE;
}

// Takes the first variable that is set and not empty, in the order given, so the order of the list
// is the precedence. With LC_ALL=C and LANG=fr_FR the answer is English (United States): LC_ALL
// names no dialect, yet still hides LANG.
DialectCode DialectFromEnvironment(std::initializer_list<const char*> inVariables)
{
	for (const char* variable : inVariables) {
		const char* value = std::getenv(variable);
		if (!value || !*value)
			continue;
		// LANGUAGE holds a list; its first entry counts.
		std::string first(value);
		first = first.substr(0, first.find(':'));
		if (DialectCode d = DialectOfPosixLocale(first.c_str()))
			return d;
		// LANGUAGE alone lets the search go on when its first entry names no dialect.
		if (std::strcmp(variable, "LANGUAGE") != 0)
			break; // a set variable hides the ones after it, even when it names no dialect
	}
	return DC_ENGLISH_US;
}

// Pairs an ICU four-letter script code with the number DialectCodeToScriptCode returns for it.
struct ScriptEntry {
	const char* script;
	sLONG code;
};

// Searched from top to bottom by exact, case-sensitive comparison, so the spelling must be ICU's
// own.
constexpr ScriptEntry kScripts[] = {
	{ "Latn", 0 },
	{ "Jpan", 1 },
	{ "Hant", 2 },
	{ "Kore", 3 },
	{ "Arab", 4 },
	{ "Hebr", 5 },
	{ "Grek", 6 },
	{ "Cyrl", 7 },
	{ "Deva", 9 },
	{ "Guru", 10 },
	{ "Gujr", 11 },
	{ "Orya", 12 },
	{ "Beng", 13 },
	{ "Taml", 14 },
	{ "Telu", 15 },
	{ "Knda", 16 },
	{ "Mlym", 17 },
	{ "Sinh", 18 },
	{ "Mymr", 19 },
	{ "Khmr", 20 },
	{ "Thai", 21 },
	{ "Laoo", 22 },
	{ "Geor", 23 },
	{ "Armn", 24 },
	{ "Hans", 25 },
	{ "Tibt", 26 },
	{ "Mong", 27 },
	{ "Ethi", 28 },
};
// This code and the Vietnamese one have no row in the table: those languages are written in Latin
// script, so the language selects them, not the script.
constexpr sLONG kScriptCentralEuropean = 29;
constexpr sLONG kScriptVietnamese = 30;
// The answer for a known dialect whose script has no row in the table; an unknown dialect gets
// SCRIPT_UNKNOWN instead.
constexpr sLONG kScriptUninterpreted = 32;

// The English names of languages and their ISO 639 codes, lower-cased, to language codes.
const std::unordered_map<std::string, std::string>& LanguageNames()
{
	// Filled once, at the first call; the language guarantees that concurrent first callers wait
	// for it. Later calls only read, so no lock is needed.
	static const std::unordered_map<std::string, std::string> sNames = [] {
		std::unordered_map<std::string, std::string> names;
		for (const char* const* lang = uloc_getISOLanguages(); *lang; ++lang) {
			icu::UnicodeString display;
			icu::Locale(*lang).getDisplayLanguage(icu::Locale::getEnglish(), display);
			std::string utf8;
			display.toLower(icu::Locale::getEnglish()).toUTF8String(utf8);
			// emplace keeps an existing entry, so when two languages share a key the one ICU lists
			// first wins. French enters three keys, "french", "fr" and "fra", all leading to "fr".
			names.emplace(utf8, *lang);
			names.emplace(*lang, *lang);
			const char* iso3 = icu::Locale(*lang).getISO3Language();
			if (iso3 && *iso3)
				names.emplace(iso3, *lang);
		}
		return names;
	}();
	return sNames;
}

bool IsLatinGreekCyrillicMark(UChar32 c)
{
	// The block of combining diacritical marks. Vowel signs and marks of other scripts, such as
	// Arabic or Devanagari, lie outside it and survive stripping.
	return c >= 0x0300 && c <= 0x036F;
}

} // namespace

// Holds the ICU objects, so that the class declaration needs no ICU header.
struct VIntlMgr::Impl {
	icu::Locale locale;
	// Guards words and wordsMade. A break iterator carries its text and position, so two threads
	// must not walk it at once.
	std::mutex wordMutex;
	// Made at the first use, under wordMutex.
	bool wordsMade = false;
	// Stays null when ICU could not make it; WordBoundaries then reports no boundaries.
	std::unique_ptr<icu::BreakIterator> words;
};

// Takes the dialect as given: it is neither resolved nor checked here, which is what Create adds.
// A code ICU does not know gets the root locale.
VIntlMgr::VIntlMgr(DialectCode inDialect, uBYTE inOptions)
	: fDialect(inDialect)
	, fCollator(std::make_unique<VCollator>(inDialect, inOptions))
	, fImpl(std::make_unique<Impl>())
{
	std::string id = LocaleIDOfDialect(inDialect);
	fImpl->locale = id.empty() ? icu::Locale::getRoot() : icu::Locale(id.c_str());
	const char* language = fImpl->locale.getLanguage();
	// Turkish and Azeri pair i with dotted İ and dotless ı with I, so flipping one bit of an ASCII
	// letter would be wrong there.
	fMapsASCIICaseByLetter = std::strcmp(language, "tr") != 0 && std::strcmp(language, "az") != 0;
}

VIntlMgr::~VIntlMgr() = default;

VIntlMgr* VIntlMgr::Create(DialectCode inDialect, uBYTE inOptions)
{
	DialectCode dialect = ResolveDialectCode(inDialect);
	if (!IsKnownDialect(dialect))
		return nullptr;
	// An exception from the constructor becomes null, so callers have a single failure to test.
	try {
		return new VIntlMgr(dialect, inOptions);
	} catch (const std::exception&) {
		return nullptr;
	}
}

// The wild character is copied separately because the constructor takes only the dialect and the
// options. Formats and the word iterator are not carried over: the clone makes its own at first
// use.
VIntlMgr* VIntlMgr::Clone() const
{
	VIntlMgr* clone = new VIntlMgr(fDialect, GetOptions());
	clone->GetCollator()->SetWildChar(GetWildChar());
	return clone;
}

VIntlMgr* VIntlMgr::GetDefaultMgr()
{
	// Made once, even when several threads ask first together. If Create gives null the manager
	// falls back on English (United States), so the result is never null.
	static VIntlMgr* sDefault = [] {
		VIntlMgr* mgr = Create(GetCurrentDialectCode(), COLL_DEFAULT);
		return mgr ? mgr : new VIntlMgr(DC_ENGLISH_US);
	}();
	return sDefault;
}

// --- Dialects

DialectCode VIntlMgr::GetCurrentDialectCode()
{
	return DialectFromEnvironment({ "LC_ALL", "LC_COLLATE", "LANG" });
}

DialectCode VIntlMgr::GetSystemUIDialectCode()
{
	return DialectFromEnvironment({ "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" });
}

DialectCode VIntlMgr::ResolveDialectCode(DialectCode inDialect)
{
	if (inDialect == DC_NONE || inDialect == DC_USER_DEFAULT || inDialect == DC_SYSTEM_DEFAULT)
		return GetCurrentDialectCode();
	// Only a bare primary language is completed here. DC_UNDEFINED is excluded explicitly and
	// comes back unchanged, to be refused by IsKnownDialect.
	if (inDialect != DC_UNDEFINED && inDialect < 0x400)
		return DialectWithDefaultSubLanguage(inDialect);
	return inDialect;
}

bool VIntlMgr::IsKnownDialect(DialectCode inDialect)
{
	// Known means that ICU has a locale id for the code. Nothing is resolved first, so DC_NONE is
	// not known here although Create accepts it.
	return !LocaleIDOfDialect(inDialect).empty();
}

sLONG VIntlMgr::DialectCodeToScriptCode(DialectCode inDialect)
{
	std::string id = LocaleIDOfDialect(inDialect);
	if (id.empty())
		return SCRIPT_UNKNOWN;
	char full[ULOC_FULLNAME_CAPACITY] = {};
	UErrorCode status = U_ZERO_ERROR;
	// Supplies the script that most ids leave out: "ru_RU" becomes "ru_Cyrl_RU", which the table
	// turns into 7. If ICU fails, the plain id is used.
	uloc_addLikelySubtags(id.c_str(), full, sizeof(full), &status);
	std::string likely = U_SUCCESS(status) ? std::string(full) : id;
	std::string language = Part(likely, uloc_getLanguage);
	std::string script = Part(likely, uloc_getScript);
	// The language is tested before the script. Otherwise Polish, "pl_Latn_PL", would match the
	// Latin row and give 0 instead of 29.
	if (language == "ja")
		return 1;
	if (language == "ko")
		return 3;
	if (language == "vi")
		return kScriptVietnamese;
	static const std::set<std::string> sCentralEuropean = { "cs", "sk", "pl", "hu", "et", "lv", "lt" };
	if (sCentralEuropean.count(language))
		return kScriptCentralEuropean;
	for (const ScriptEntry& entry : kScripts)
		if (script == entry.script)
			return entry.code;
	return kScriptUninterpreted;
}

bool VIntlMgr::IsRightToLeftDialect(DialectCode inDialect)
{
	std::string id = LocaleIDOfDialect(inDialect);
	return !id.empty() && uloc_isRightToLeft(id.c_str());
}

void VIntlMgr::GetDialectsHavingCollator(VectorOfDialectCode& outDialects)
{
	// The set drops duplicates, since different locales can lead to the same dialect, and gives
	// the increasing order promised to callers.
	std::set<DialectCode> found;
	int32_t count = 0;
	const icu::Locale* locales = icu::Collator::getAvailableLocales(count);
	for (int32_t i = 0; i < count; ++i) {
		std::string name = locales[i].getName();
		std::string language = Part(name, uloc_getLanguage);
		// A locale without a region stands for the dialect of its likely region, so "fr" counts as
		// fr-FR.
		DialectCode d = Part(name, uloc_getCountry).empty() ? DefaultDialectOfLanguage(language, Part(name, uloc_getScript)) : DialectOfLocaleID(name);
		if (d != DC_NONE && d < 0x400)
			d = DialectWithDefaultSubLanguage(d);
		if (d != DC_NONE && IsKnownDialect(d))
			found.insert(d);
	}
	outDialects.assign(found.begin(), found.end());
}

// --- Language codes

bool VIntlMgr::GetISO6391LanguageCode(DialectCode inDialect, VString& outCode)
{
	// An unknown dialect has an empty id, whose language is empty too, so outCode ends up empty
	// and the result is false.
	std::string language = Part(LocaleIDOfDialect(inDialect), uloc_getLanguage);
	outCode = VString(std::string_view(language));
	return !language.empty();
}

bool VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(DialectCode inDialect, VString& outCode, UniChar inSeparator)
{
	outCode.Clear();
	std::string id = LocaleIDOfDialect(inDialect);
	if (id.empty())
		return false;
	char tag[ULOC_FULLNAME_CAPACITY] = {};
	UErrorCode status = U_ZERO_ERROR;
	// The strict flag makes ICU fail on a subtag it cannot express instead of dropping it
	// silently.
	int32_t n = uloc_toLanguageTag(id.c_str(), tag, sizeof(tag), true, &status);
	if (U_FAILURE(status) || n <= 0)
		return false;
	outCode = VString(std::string_view(tag, size_t(n)));
	if (inSeparator != u'-')
		outCode.ExchangeAll(u'-', inSeparator);
	return true;
}

bool VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(const VString& inCode, DialectCode& outDialect, bool inAcceptUnderscore, bool inFallbackOnLanguage)
{
	// Set first and changed only at the very end, so every false return leaves DC_NONE.
	outDialect = DC_NONE;
	VString code(inCode);
	code.TrimeSpaces();
	// BCP 47 separates subtags with hyphens only. Without this step "fr_CA" is not a well-formed
	// tag and is refused below.
	if (inAcceptUnderscore)
		code.ExchangeAll(u'_', u'-');
	if (code.IsEmpty())
		return false;
	std::string tag = code.ToUTF8();
	char id[ULOC_FULLNAME_CAPACITY] = {};
	int32_t parsed = 0;
	UErrorCode status = U_ZERO_ERROR;
	uloc_forLanguageTag(tag.c_str(), id, sizeof(id), &parsed, &status);
	// ICU stops at the first malformed subtag and reports how much it read. Requiring the whole
	// length keeps a tag with a bad tail from passing as its good beginning. A tag such as "und"
	// gives an empty id and is refused as well.
	if (U_FAILURE(status) || parsed != int32_t(tag.size()) || !*id)
		return false;
	std::string language = Part(id, uloc_getLanguage);
	std::string script = Part(id, uloc_getScript);
	std::string country = Part(id, uloc_getCountry);
	if (language.empty())
		return false;
	DialectCode d = DC_NONE;
	if (!country.empty()) {
		// ICU answers a close dialect for a region the language does not have ("fr-XX" gives French).
		d = DialectOfLocaleID(id);
		// Mapping the dialect back shows whether ICU really honoured the region. For "fr-XX" the
		// countries differ: without the fallback the code is refused, with it the French answer is
		// kept.
		if (d != DC_NONE && Part(LocaleIDOfDialect(d), uloc_getCountry) != country && !inFallbackOnLanguage)
			d = DC_NONE;
	} else
		d = DefaultDialectOfLanguage(language, script);
	// Callers expect a full dialect, so a bare language such as 0x000C gets its default
	// sub-language before the checks.
	if (d != DC_NONE && d < 0x400)
		d = DialectWithDefaultSubLanguage(d);
	if (d == DC_NONE || !IsKnownDialect(d))
		return false;
	// A close match in another language is no answer, even when falling back on the language is
	// allowed.
	if (Part(LocaleIDOfDialect(d), uloc_getLanguage) != language)
		return false;
	outDialect = d;
	return true;
}

bool VIntlMgr::GetDialectCodeWithISOLanguageName(const VString& inName, DialectCode& outDialect)
{
	outDialect = DC_NONE;
	VString name(inName);
	name.TrimeSpaces();
	name.ToLowerCase();
	// The key must be trimmed and lower-cased, as the names in the table are lower-cased: " French
	// " is looked up as "french".
	const std::string key = name.ToUTF8();
	// A two-letter code names its own language: the table of names, which asks ICU for every
	// language's English name, is not needed for it (a folder "en.lproj" at every start).
	if (key.size() == 2)
		for (const char* const* lang = uloc_getISOLanguages(); *lang; ++lang)
			if (key == *lang)
				return GetDialectCodeWithRFC3066BisLanguageCode(VString(std::string_view(*lang)), outDialect, false, true);
	auto it = LanguageNames().find(key);
	if (it == LanguageNames().end())
		return false;
	// The table gives a language code only, so the result is that language's default dialect:
	// "french" gives "fr", then fr-FR.
	return GetDialectCodeWithRFC3066BisLanguageCode(VString(std::string_view(it->second)), outDialect, false, true);
}

bool VIntlMgr::GetLocalizedLanguageName(DialectCode inDialect, VString& outName) const
{
	outName.Clear();
	std::string id = LocaleIDOfDialect(inDialect);
	if (id.empty())
		return false;
	icu::UnicodeString display;
	// The first locale is the one being named; fImpl->locale is the language the name is written
	// in.
	icu::Locale(id.c_str()).getDisplayName(fImpl->locale, display);
	outName = FromICU(display);
	return !outName.IsEmpty();
}

// Works on the tag itself without passing through a dialect code, so a language that has a name
// but no dialect is still named. Spaces are not trimmed and underscores are not converted here.
bool VIntlMgr::GetLocalizedLanguageNameFromBCP47(const VString& inTag, VString& outName) const
{
	outName.Clear();
	std::string tag = inTag.ToUTF8();
	char id[ULOC_FULLNAME_CAPACITY] = {};
	int32_t parsed = 0;
	UErrorCode status = U_ZERO_ERROR;
	uloc_forLanguageTag(tag.c_str(), id, sizeof(id), &parsed, &status);
	if (U_FAILURE(status) || tag.empty() || parsed != int32_t(tag.size()))
		return false;
	std::string language = Part(id, uloc_getLanguage);
	// A language ICU has no name for is not a language.
	if (language.empty() || !LanguageNames().count(language))
		return false;
	icu::UnicodeString display;
	icu::Locale(id).getDisplayName(fImpl->locale, display);
	outName = FromICU(display);
	return !outName.IsEmpty();
}

// --- Localization folders

void VIntlMgr::GetLocalizationFolderNames(DialectCode inDialect, std::vector<VString>& outNames)
{
	outNames.clear();
	std::string id = LocaleIDOfDialect(ResolveDialectCode(inDialect));
	if (id.empty())
		return;
	std::string language = Part(id, uloc_getLanguage);
	std::string script = Part(id, uloc_getScript);
	std::string country = Part(id, uloc_getCountry);
	// Candidates are gathered from the most specific to the least, and duplicates are dropped
	// further down. For fr-CA the result is fr-CA.lproj, fr_CA.lproj, fr.lproj, French.lproj.
	std::vector<std::string> names;
	VString tag;
	if (GetRFC3066BisLanguageCodeWithDialectCode(ResolveDialectCode(inDialect), tag))
		names.push_back(tag.ToUTF8());
	if (!country.empty())
		names.push_back(language + "-" + country);
	if (!country.empty())
		names.push_back(language + "_" + country);
	if (!script.empty())
		names.push_back(language + "-" + script);
	names.push_back(language);
	icu::UnicodeString english;
	icu::Locale(language.c_str()).getDisplayLanguage(icu::Locale::getEnglish(), english);
	std::string englishName;
	english.toUTF8String(englishName);
	// ICU returns the code itself when it has no English name for a language; that would only
	// repeat the entry before.
	if (!englishName.empty() && englishName != language)
		names.push_back(englishName);
	for (const std::string& n : names) {
		VString name(std::string_view(n + ".lproj"));
		// A linear search keeps the order of preference, and there are at most six names.
		if (std::find(outNames.begin(), outNames.end(), name) == outNames.end())
			outNames.push_back(name);
	}
}

bool VIntlMgr::GetLocalizationFoldersWithDialect(DialectCode inDialect, const VFilePath& inFolder, std::vector<VFilePath>& outFolders)
{
	outFolders.clear();
	if (!inFolder.IsFolder())
		return false;
	std::vector<VString> wanted;
	GetLocalizationFolderNames(inDialect, wanted);
	std::error_code ec;
	std::vector<VString> present;
	// The error_code forms are used so that an unreadable folder ends the listing instead of
	// throwing.
	for (std::filesystem::directory_iterator it(std::filesystem::path(inFolder.GetNativePath()), ec), end; !ec && it != end; it.increment(ec))
		if (it->is_directory(ec))
			present.emplace_back(std::string_view(it->path().filename().string()));
	// The wanted names drive the outer loop, so the result follows their preference and not the
	// order of the directory.
	for (const VString& name : wanted) {
		for (const VString& candidate : present) {
			// Same name but for case; the collator's equality would also ignore accents.
			VString a(candidate), b(name);
			a.ToLowerCase();
			b.ToLowerCase();
			if (a != b)
				continue;
			VFilePath folder(inFolder);
			// Uses the spelling found on disk, not the wanted one, because the path must also open
			// on a case-sensitive file system. There, "fr.lproj" and "FR.lproj" can both be
			// present and both are taken.
			folder.ToSubFolder(candidate);
			if (std::find_if(outFolders.begin(), outFolders.end(), [&](const VFilePath& p) { return p.GetPath() == folder.GetPath(); }) == outFolders.end())
				outFolders.push_back(folder);
		}
	}
	return !outFolders.empty();
}

VFile* VIntlMgr::RetainLocalizationFile(const VFilePath& inFolder, const VString& inFileName, DialectCode inDialect, bool* outFoundFolder)
{
	std::vector<VFilePath> folders;
	bool found = GetLocalizationFoldersWithDialect(inDialect, inFolder, folders);
	// Written before any file is looked for, so it is valid even when the result is null.
	if (outFoundFolder)
		*outFoundFolder = found;
	for (const VFilePath& folder : folders) {
		VFilePath path(folder, inFileName, FPS_POSIX);
		// The name may not lead out of the localization folder.
		if (!path.IsValid() || !path.IsFile() || !path.IsChildOf(folder))
			continue;
		VRefPtr<VFile> file = VRefPtr<VFile>::Make(path);
		// Folders come most specific first, so a file in fr-CA.lproj hides the same name in
		// fr.lproj. Forget() hands the reference over to the caller.
		if (file->Exists())
			return file.Forget();
	}
	return nullptr;
}

// --- Numbers and dates

namespace {

// inFields lists the pattern letters that count as fields. "M/d/yy" gives "/" and "h:mm a" gives
// ":". Quoted literals are skipped, and an empty result tells LoadFormats to use its default.
VString FieldSeparator(const icu::UnicodeString& inPattern, const char16_t* inFields)
{
	// The first character outside quotes that is neither a letter nor a space, after a field.
	bool quoted = false;
	bool seenField = false;
	for (int32_t i = 0; i < inPattern.length(); ++i) {
		UChar c = inPattern.charAt(i);
		if (c == u'\'') {
			quoted = !quoted;
			continue;
		}
		if (quoted)
			continue;
		if (std::u16string_view(inFields).find(c) != std::u16string_view::npos)
			seenField = true;
		else if (u_charType(c) == U_FORMAT_CHAR)
			continue; // direction marks around Arabic separators
		else if (seenField && !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) && c != u' ' && c != 0xA0 && c != 0x202F)
			return VString(UniChar(c));
	}
	return VString();
}

// Compares the first position of each field. In "M/d/yy" month is at 0, day at 2 and year at 4,
// which gives DO_MONTH_DAY_YEAR. An era letter counts as the year, since it belongs to it.
DateOrder OrderOfPattern(const icu::UnicodeString& inPattern)
{
	int32_t day = -1, month = -1, year = -1;
	bool quoted = false;
	for (int32_t i = 0; i < inPattern.length(); ++i) {
		UChar c = inPattern.charAt(i);
		if (c == u'\'')
			quoted = !quoted;
		else if (quoted)
			continue;
		else if (c == u'd' && day < 0)
			day = i;
		else if ((c == u'M' || c == u'L') && month < 0)
			month = i;
		else if ((c == u'y' || c == u'Y' || c == u'U' || c == u'r' || c == u'G') && year < 0)
			year = i;
	}
	// Also covers an empty pattern, which PatternOf gives when there is no usable format.
	if (day < 0 || month < 0 || year < 0)
		return DO_MONTH_DAY_YEAR;
	if (month < day && day < year)
		return DO_MONTH_DAY_YEAR;
	if (day < month && month < year)
		return DO_DAY_MONTH_YEAR;
	if (year < month && month < day)
		return DO_YEAR_MONTH_DAY;
	if (month < year && year < day)
		return DO_MONTH_YEAR_DAY;
	if (day < year && year < month)
		return DO_DAY_YEAR_MONTH;
	// The positions are distinct, so after five orders have been ruled out only year, day, month
	// remains.
	return DO_YEAR_DAY_MONTH;
}

// Takes ownership of the format and deletes it. A null format, or one that is not a
// SimpleDateFormat, gives an empty pattern.
icu::UnicodeString PatternOf(icu::DateFormat* inFormat)
{
	icu::UnicodeString pattern;
	if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(inFormat))
		simple->toPattern(pattern);
	delete inFormat;
	return pattern;
}

} // namespace

const VIntlMgr::Formats& VIntlMgr::GetFormats() const
{
	// The acquire load pairs with the release store below: a thread that sees true also sees the
	// filled fFormats. If LoadFormats throws, the flag stays false and a later call tries again.
	if (!fFormatsRead.load(std::memory_order_acquire)) {
		std::call_once(fFormatsOnce, [this] { LoadFormats(); });
		fFormatsRead.store(true, std::memory_order_release);
	}
	return fFormats;
}

// Writes the mutable fFormats without a lock, so it may run only through the call_once in
// GetFormats.
void VIntlMgr::LoadFormats() const
{
	const icu::Locale& locale = fImpl->locale;
	UErrorCode status = U_ZERO_ERROR;
	icu::DecimalFormatSymbols symbols(locale, status);
	if (U_SUCCESS(status)) {
		fFormats.fDecimalSeparator = FromICU(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
		fFormats.fThousandsSeparator = FromICU(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
		fFormats.fCurrencySymbol = FromICU(symbols.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
	} else {
		// No default is given for the currency symbol, which stays empty in this case.
		fFormats.fDecimalSeparator = ".";
		fFormats.fThousandsSeparator = ",";
	}
	// The order must stay short, medium, long: the pattern getters read these slots by index.
	const icu::DateFormat::EStyle styles[3] = { icu::DateFormat::kShort, icu::DateFormat::kMedium, icu::DateFormat::kLong };
	icu::UnicodeString shortDate, shortTime;
	for (int i = 0; i < 3; ++i) {
		icu::UnicodeString date = PatternOf(icu::DateFormat::createDateInstance(styles[i], locale));
		icu::UnicodeString time = PatternOf(icu::DateFormat::createTimeInstance(styles[i], locale));
		fFormats.fDatePatterns[i] = FromICU(date);
		fFormats.fTimePatterns[i] = FromICU(time);
		if (i == 0) {
			shortDate = date;
			shortTime = time;
		}
	}
	// Order and separators come from the short forms only. "dd.MM.yy" gives DO_DAY_MONTH_YEAR and
	// ".".
	fFormats.fDateOrder = OrderOfPattern(shortDate);
	fFormats.fDateSeparator = FieldSeparator(shortDate, u"dMLyYU");
	fFormats.fTimeSeparator = FieldSeparator(shortTime, u"hHkKm");
	if (fFormats.fDateSeparator.IsEmpty())
		fFormats.fDateSeparator = "/";
	if (fFormats.fTimeSeparator.IsEmpty())
		fFormats.fTimeSeparator = ":";
	status = U_ZERO_ERROR;
	icu::DateFormatSymbols dateSymbols(locale, status);
	if (U_SUCCESS(status)) {
		int32_t count = 0;
		const icu::UnicodeString* ampm = dateSymbols.getAmPmStrings(count);
		if (count >= 2) {
			fFormats.fAMString = FromICU(ampm[0]);
			fFormats.fPMString = FromICU(ampm[1]);
		}
	}
}

// Applies Gregorian rules to all dates. By default ICU changes to the Julian calendar before 15
// October 1582, so the day before it would show as 4 October instead of 14 October. Calendars not
// built on the Gregorian one are left alone.
void UseProlepticGregorian(icu::DateFormat& ioFormat)
{
	const icu::Calendar* calendar = ioFormat.getCalendar();
	if (!calendar)
		return;
	// getCalendar gives read-only access, so a clone is changed and handed back. It is released to
	// the format only on success; otherwise the unique_ptr frees it.
	std::unique_ptr<icu::Calendar> copy(calendar->clone());
	// Calendars of other eras built on the Gregorian one (Buddhist, Japanese) switch too.
	if (auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(copy.get())) {
		UErrorCode status = U_ZERO_ERROR;
		gregorian->setGregorianChange(U_DATE_MIN, status);
		if (U_SUCCESS(status))
			ioFormat.adoptCalendar(copy.release());
	}
}

namespace {

// Owns inFormat from the first line on, so the early return frees it too. A null format, like a
// null time, leaves the text empty.
void FormatMoment(icu::DateFormat* inFormat, const VTime& inTime, bool inUTC, VString& outText)
{
	std::unique_ptr<icu::DateFormat> format(inFormat);
	outText.Clear();
	if (!format || inTime.IsNull())
		return;
	UseProlepticGregorian(*format);
	// The format adopts the zone object. Without this call it keeps ICU's default time zone.
	if (inUTC)
		format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
	icu::UnicodeString text;
	// UDate counts milliseconds from the start of 1970, so the value needs no scaling.
	format->format(UDate(inTime.GetMillisecondsSince1970()), text);
	outText = FromICU(text);
}

icu::DateFormat::EStyle StyleOf(DateTimeFormat inFormat)
{
	// An unexpected value falls into the default and gives the short form.
	switch (inFormat) {
		case DTF_LONG: return icu::DateFormat::kLong;
		case DTF_MEDIUM: return icu::DateFormat::kMedium;
		default: return icu::DateFormat::kShort;
	}
}

} // namespace

void VIntlMgr::FormatDate(const VTime& inTime, VString& outText, DateTimeFormat inFormat, bool inUTC) const
{
	FormatMoment(icu::DateFormat::createDateInstance(StyleOf(inFormat), fImpl->locale), inTime, inUTC, outText);
}

void VIntlMgr::FormatTime(const VTime& inTime, VString& outText, DateTimeFormat inFormat, bool inUTC) const
{
	FormatMoment(icu::DateFormat::createTimeInstance(StyleOf(inFormat), fImpl->locale), inTime, inUTC, outText);
}

// --- Texts

void VIntlMgr::ToUpperLowerCase(VString& ioText, bool inStripDiacritics, bool inUpper) const
{
	if (ioText.IsEmpty())
		return;
	// ASCII maps letter by letter, with no accent to strip, in every dialect but those whose i
	// and I map otherwise (Turkish and Azeri).
	const std::u16string_view units = ioText.View();
	// A single unit of 0x80 or more sends the whole text through ICU below, as does a Turkish or
	// Azeri locale.
	if (std::all_of(units.begin(), units.end(), [](UniChar c) { return c < 0x80; })) {
		if (MapsASCIICaseByLetter()) {
			const UniChar from = inUpper ? u'a' : u'A';
			auto changes = [from](UniChar c) { return c >= from && c <= from + 25; };
			// Finding nothing to change returns before write access is requested.
			const auto first = std::find_if(units.begin(), units.end(), changes);
			if (first == units.end())
				return;
			// Kept as an index because units and first look into the buffer as it was before
			// GetCPointerForWrite; only numbers are used after that call.
			const size_t at = size_t(first - units.begin());
			const size_t count = units.size();
			UniChar* chars = ioText.GetCPointerForWrite();
			if (!chars)
				throw std::bad_alloc();
			// ASCII letters of the two cases differ by the bit 0x20: 'b' is 0x62 and 'B' is 0x42.
			// The range test keeps digits and punctuation from being flipped.
			for (size_t i = at; i < count; ++i)
				if (changes(chars[i]))
					chars[i] = UniChar(chars[i] ^ 0x20);
			return;
		}
	}
	icu::UnicodeString text(ioText.GetCPointer(), ioText.GetLength());
	// Decomposes, drops the marks, then composes again: "é" becomes e and U+0301, and the mark
	// goes. Composing at the end restores characters whose parts were kept, such as Hangul
	// syllables. If a normalizer fails the accents stay, but the case mapping still takes place.
	if (inStripDiacritics) {
		UErrorCode status = U_ZERO_ERROR;
		const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
		const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
		if (U_SUCCESS(status)) {
			icu::UnicodeString decomposed = nfd->normalize(text, status);
			icu::UnicodeString kept;
			for (int32_t i = 0; i < decomposed.length();) {
				UChar32 c = decomposed.char32At(i);
				if (!IsLatinGreekCyrillicMark(c))
					kept.append(c);
				// char32At reads a whole code point, so a surrogate pair must advance by two
				// units.
				i += U16_LENGTH(c);
			}
			icu::UnicodeString composed = nfc->normalize(kept, status);
			if (U_SUCCESS(status))
				text = composed;
		}
	}
	if (inUpper)
		text.toUpper(fImpl->locale);
	else
		text.toLower(fImpl->locale);
	// The text is replaced whole since its length can change: "ß" in upper case is "SS".
	ioText = FromICU(text);
}

// Positions are 0-based UTF-16 units. outIsWord has one entry per segment, one fewer than the
// bounds: entry i describes bounds[i] to bounds[i + 1]. "Hi, you" gives 0, 2, 3, 4, 7 with true,
// false, false, true.
std::vector<sLONG> VIntlMgr::WordBoundaries(std::u16string_view inText, std::vector<bool>* outIsWord) const
{
	std::vector<sLONG> bounds;
	if (outIsWord)
		outIsWord->clear();
	std::lock_guard<std::mutex> lock(fImpl->wordMutex);
	if (!fImpl->wordsMade) {
		// Set before the attempt, so a failure is remembered and not retried on every call.
		fImpl->wordsMade = true;
		UErrorCode status = U_ZERO_ERROR;
		fImpl->words.reset(icu::BreakIterator::createWordInstance(fImpl->locale, status));
		if (U_FAILURE(status))
			fImpl->words.reset();
	}
	icu::BreakIterator* it = fImpl->words.get();
	if (!it || inText.empty())
		return bounds;
	it->setText(icu::UnicodeString(false, inText.data(), int32_t(inText.size())));
	int32_t start = it->first();
	bounds.push_back(start);
	for (int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next()) {
		bounds.push_back(end);
		// The rule status belongs to the segment that ends at the current position. Spaces and
		// punctuation have UBRK_WORD_NONE.
		if (outIsWord)
			outIsWord->push_back(it->getRuleStatus() != UBRK_WORD_NONE);
	}
	// The iterator keeps an alias of the text: drop it before the text goes away.
	it->setText(icu::UnicodeString());
	return bounds;
}

void VIntlMgr::ComposeCanonically(VString& ioText)
{
	UErrorCode status = U_ZERO_ERROR;
	const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
	if (U_FAILURE(status))
		return;
	const icu::UnicodeString text(ioText.GetCPointer(), ioText.GetLength());
	// Text already in NFC, the common case, returns without being rewritten.
	if (nfc->isNormalized(text, status) || U_FAILURE(status))
		return;
	status = U_ZERO_ERROR;
	const icu::UnicodeString composed = nfc->normalize(text, status);
	if (U_SUCCESS(status))
		ioText = FromICU(composed);
}

void VIntlMgr::GetWordBoundaries(const VString& inText, VectorOfStringSlice& outWords) const
{
	outWords.clear();
	std::vector<bool> isWord;
	std::vector<sLONG> bounds = WordBoundaries(inText.View(), &isWord);
	// Bounds holds one entry more than isWord, so i + 1 stays in range. "Hi, you" gives (1, 2) and
	// (5, 3).
	for (size_t i = 0; i < isWord.size(); ++i)
		if (isWord[i])
			outWords.emplace_back(bounds[i] + 1, bounds[i + 1] - bounds[i]);
}

bool VIntlMgr::FindWord(const VString& inText, const VString& inWord, bool inLike, bool inWithDiacritics) const
{
	VectorOfStringSlice words;
	GetWordBoundaries(inText, words);
	std::u16string_view text = inText.View();
	for (const auto& [start, length] : words) {
		// Back from the 1-based start to a 0-based offset; the slice is a view into inText, not a
		// copy.
		std::u16string_view word = text.substr(size_t(start - 1), size_t(length));
		if (inLike ? fCollator->EqualString_Like(word, inWord.View(), inWithDiacritics) : fCollator->EqualString(word, inWord.View(), inWithDiacritics))
			return true;
	}
	return false;
}

bool VIntlMgr::FindWord(const VString& inText, const VString& inWord, const VCompareOptions& inOptions) const
{
	return FindWord(inText, inWord, inOptions.IsLike(), inOptions.IsDiacritical());
}

bool VIntlMgr::FindStrings(const VString& inText, const VString& inPattern, FindMode inMode, bool inWithDiacritics, VectorOfStringSlice& outRanges) const
{
	outRanges.clear();
	std::u16string_view text = inText.View();
	std::u16string_view pattern = inPattern.View();
	if (pattern.empty() || text.empty())
		return false;
	sLONG length = 0;
	switch (inMode) {
		case FM_WHOLE_TEXT:
			if (fCollator->EqualString_Like(text, pattern, inWithDiacritics))
				outRanges.emplace_back(1, VIndex(text.size()));
			break;
		case FM_BEGINS_WITH:
			// The length of the match comes from the collator and not from the pattern, as texts
			// equal under its rules can differ in length.
			if (fCollator->BeginsWith(text, pattern, inWithDiacritics, &length) && length > 0)
				outRanges.emplace_back(1, length);
			break;
		case FM_ENDS_WITH:
			// Counts back from the end: a match of 3 units in a text of 10 starts at 10 - 3 + 1 =
			// 8.
			if (fCollator->EndsWith(text, pattern, inWithDiacritics, &length) && length > 0)
				outRanges.emplace_back(VIndex(text.size()) - length + 1, length);
			break;
		case FM_WHOLE_WORD:
		case FM_CONTAINS:
		// A mode outside the enumeration also lands here and is searched like FM_CONTAINS.
		default: {
			std::vector<sLONG> bounds;
			if (inMode == FM_WHOLE_WORD)
				bounds = WordBoundaries(text, nullptr);
			// The bounds come in increasing order, which binary_search requires. When no iterator
			// could be made they are empty, and FM_WHOLE_WORD finds nothing.
			auto isBoundary = [&](sLONG pos) { return std::binary_search(bounds.begin(), bounds.end(), pos); };
			sLONG from = 0;
			while (from < sLONG(text.size())) {
				sLONG at = fCollator->FindString(text, pattern, from, inWithDiacritics, &length);
				// An empty match must end the loop too: accepting it would leave from where it
				// was, and the search would never finish.
				if (at < 0 || length <= 0)
					break;
				// Both ends must be boundaries. Looking for "cat" in "concat cat", the hit at 3 is
				// rejected, the search resumes at 4, and the hit at 7 gives the range (8, 3).
				if (inMode != FM_WHOLE_WORD || (isBoundary(at) && isBoundary(at + length))) {
					outRanges.emplace_back(at + 1, length);
					// Continuing after the match keeps ranges from overlapping: "aa" in "aaaa"
					// gives (1, 2) and (3, 2). A rejected hit advances by one unit only, so that
					// an occurrence overlapping it can still be found.
					from = at + length;
				} else
					from = at + 1;
			}
			break;
		}
	}
	return !outRanges.empty();
}

// This method and the three after it only forward to the collator, so a wild character set through
// GetCollator() takes effect here as well.
CompareResult VIntlMgr::CompareString(const VString& inText1, const VString& inText2, bool inWithDiacritics) const
{
	return fCollator->CompareString(inText1.View(), inText2.View(), inWithDiacritics);
}

bool VIntlMgr::EqualString(const VString& inText1, const VString& inText2, bool inWithDiacritics) const
{
	return fCollator->EqualString(inText1.View(), inText2.View(), inWithDiacritics);
}

CompareResult VIntlMgr::CompareString_Like(const VString& inText1, const VString& inText2, bool inWithDiacritics) const
{
	return fCollator->CompareString_Like(inText1.View(), inText2.View(), inWithDiacritics);
}

bool VIntlMgr::EqualString_Like(const VString& inText, const VString& inPattern, bool inWithDiacritics) const
{
	return fCollator->EqualString_Like(inText.View(), inPattern.View(), inWithDiacritics);
}

} // namespace ulmo
