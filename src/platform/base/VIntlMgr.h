#pragma once

// Regional settings of a dialect: its collator, its language codes, the conventions its
// numbers and dates follow, case mapping and word boundaries.

#include "platform/base/VCollator.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace ulmo {

class VCompareOptions;
class VFile;
class VFilePath;
class VTime;

// Ranges in a text: 1-based start and length.
using VectorOfStringSlice = std::vector<std::pair<VIndex, VIndex>>;
using VectorOfDialectCode = std::vector<DialectCode>;

// Order of day, month and year in the dialect's short date form.
enum DateOrder : sLONG {
	DO_MONTH_DAY_YEAR = 0,
	DO_DAY_MONTH_YEAR = 1,
	DO_YEAR_MONTH_DAY = 2,
	DO_MONTH_YEAR_DAY = 3,
	DO_DAY_YEAR_MONTH = 4,
	DO_YEAR_DAY_MONTH = 5
};

// How FindStrings compares the pattern with the text.
enum FindMode : sLONG {
	FM_WHOLE_TEXT = 2, // the whole text, as a pattern match
	FM_WHOLE_WORD = 3, // occurrences that begin and end on word boundaries
	FM_CONTAINS = 4, // every occurrence
	FM_BEGINS_WITH = 5,
	FM_ENDS_WITH = 6
};

// The dialect's date and time forms, from the shortest.
enum DateTimeFormat : sLONG {
	DTF_SHORT = 0,
	DTF_MEDIUM = 1,
	DTF_LONG = 2
};

// Mac script codes of the script a dialect writes with.
constexpr sLONG SCRIPT_UNKNOWN = -1;
constexpr sLONG SCRIPT_ROMAN = 0;

class VIntlMgr : public IRefCountable {
public:
	VIntlMgr(DialectCode inDialect, uBYTE inOptions = COLL_DEFAULT);
	VIntlMgr(const VIntlMgr&) = delete;
	VIntlMgr& operator=(const VIntlMgr&) = delete;

	// A new manager (one reference for the caller); null when the dialect is unknown.
	// The dialect is resolved first (ResolveDialectCode).
	static VIntlMgr* Create(DialectCode inDialect, uBYTE inOptions = COLL_DEFAULT);
	VIntlMgr* Clone() const;
	// The process-wide manager of the current dialect, made on first use; not retained.
	static VIntlMgr* GetDefaultMgr();

	DialectCode GetDialectCode() const { return fDialect; }
	uBYTE GetOptions() const { return fCollator->GetOptions(); }
	VCollator* GetCollator() const { return fCollator.get(); }
	UniChar GetWildChar() const { return fCollator->GetWildChar(); }

	// --- Dialects
	// The dialect of the user's regional settings (LC_ALL, LC_COLLATE, LANG); English (United
	// States) when they name none.
	static DialectCode GetCurrentDialectCode();
	// The dialect of the user's interface language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
	static DialectCode GetSystemUIDialectCode();
	// 0 and the user and system defaults give the current dialect; a primary language alone
	// (no sub-language) gives its default dialect; other codes come back as they are.
	static DialectCode ResolveDialectCode(DialectCode inDialect);
	static bool IsKnownDialect(DialectCode inDialect);
	// The Mac script code of the dialect's script (0 Roman, 1 Japanese, 4 Arabic ...);
	// SCRIPT_UNKNOWN for an unknown dialect.
	static sLONG DialectCodeToScriptCode(DialectCode inDialect);
	static bool IsRightToLeftDialect(DialectCode inDialect);
	// The dialects that have a collation, in increasing order.
	static void GetDialectsHavingCollator(VectorOfDialectCode& outDialects);

	// --- Language codes
	// "fr" for any French dialect; false for an unknown dialect.
	static bool GetISO6391LanguageCode(DialectCode inDialect, VString& outCode);
	// "fr-CA" (the separator between the parts is inSeparator); false for an unknown dialect.
	static bool GetRFC3066BisLanguageCodeWithDialectCode(DialectCode inDialect, VString& outCode, UniChar inSeparator = u'-');
	static bool GetBCP47LanguageCode(DialectCode inDialect, VString& outCode) { return GetRFC3066BisLanguageCodeWithDialectCode(inDialect, outCode, u'-'); }
	// The dialect of a language code ("fr-CA", "fr_CA", "fr"). With inAcceptUnderscore, '_'
	// separates parts too; with inFallbackOnLanguage, a region the language does not have
	// gives the language's default dialect.
	static bool GetDialectCodeWithRFC3066BisLanguageCode(const VString& inCode, DialectCode& outDialect, bool inAcceptUnderscore = true, bool inFallbackOnLanguage = true);
	// The dialect of an English language name ("French") or an ISO 639 code ("fr", "fra").
	static bool GetDialectCodeWithISOLanguageName(const VString& inName, DialectCode& outDialect);
	// The name of a dialect's language in this manager's language ("German (Switzerland)").
	bool GetLocalizedLanguageName(DialectCode inDialect, VString& outName) const;
	bool GetLocalizedLanguageNameFromBCP47(const VString& inTag, VString& outName) const;

	// --- Localization folders
	// Names of the ".lproj" folders that hold a dialect's localization, most specific first.
	static void GetLocalizationFolderNames(DialectCode inDialect, std::vector<VString>& outNames);
	// The sub-folders of inFolder among those names (compared without case), in that order.
	static bool GetLocalizationFoldersWithDialect(DialectCode inDialect, const VFilePath& inFolder, std::vector<VFilePath>& outFolders);
	// The first file of that name (a relative path) in the dialect's localization folders of
	// inFolder, retained; null when none has it. *outFoundFolder tells whether the dialect has
	// any localization folder there, so that callers know when to try another dialect.
	static VFile* RetainLocalizationFile(const VFilePath& inFolder, const VString& inFileName, DialectCode inDialect, bool* outFoundFolder = nullptr);

	// --- Numbers and dates of this dialect
	VString GetDecimalSeparator() const { return GetFormats().fDecimalSeparator; }
	VString GetThousandsSeparator() const { return GetFormats().fThousandsSeparator; }
	VString GetCurrencySymbol() const { return GetFormats().fCurrencySymbol; }
	VString GetDateSeparator() const { return GetFormats().fDateSeparator; }
	VString GetTimeSeparator() const { return GetFormats().fTimeSeparator; }
	VString GetAMString() const { return GetFormats().fAMString; }
	VString GetPMString() const { return GetFormats().fPMString; }
	DateOrder GetDateOrder() const { return GetFormats().fDateOrder; }
	// ICU patterns of the dialect's date and time forms ("M/d/yy", "h:mm a").
	VString GetShortDatePattern() const { return GetFormats().fDatePatterns[0]; }
	VString GetMediumDatePattern() const { return GetFormats().fDatePatterns[1]; }
	VString GetLongDatePattern() const { return GetFormats().fDatePatterns[2]; }
	VString GetShortTimePattern() const { return GetFormats().fTimePatterns[0]; }
	VString GetMediumTimePattern() const { return GetFormats().fTimePatterns[1]; }
	VString GetLongTimePattern() const { return GetFormats().fTimePatterns[2]; }

	// The date or the time of day of a moment in the dialect's form; empty for the null time.
	// The moment is shown in this machine's time zone, or in UTC with inUTC.
	void FormatDate(const VTime& inTime, VString& outText, DateTimeFormat inFormat = DTF_SHORT, bool inUTC = false) const;
	void FormatTime(const VTime& inTime, VString& outText, DateTimeFormat inFormat = DTF_SHORT, bool inUTC = false) const;

	// --- Texts
	// Case mapping by the dialect's rules (Turkish dotted i ...); with inStripDiacritics, the
	// accents of Latin, Greek and Cyrillic letters are removed as well.
	void ToUpperLowerCase(VString& ioText, bool inStripDiacritics, bool inUpper) const;
	// The text in its canonical composition (NFC): a letter and its combining marks become the
	// precomposed character where one exists. Left as it was when the normalizer fails.
	static void ComposeCanonically(VString& ioText);
	// Whether ToUpperLowerCase maps an ASCII text letter by letter (a-z and A-Z swapped, nothing
	// else changed): in every dialect but those whose i and I map otherwise.
	// Inline: a case change of a short text asks it each time.
	bool MapsASCIICaseByLetter() const { return fMapsASCIICaseByLetter; }
	// The words of a text, as 1-based start and length, by the dialect's word rules.
	void GetWordBoundaries(const VString& inText, VectorOfStringSlice& outWords) const;
	// Whether the word is one of the text's words (a pattern when inLike).
	bool FindWord(const VString& inText, const VString& inWord, bool inLike, bool inWithDiacritics) const;
	bool FindWord(const VString& inText, const VString& inWord, const VCompareOptions& inOptions) const;
	// The ranges of the text that match the pattern under the mode, in increasing order,
	// never overlapping; false when there is none.
	bool FindStrings(const VString& inText, const VString& inPattern, FindMode inMode, bool inWithDiacritics, VectorOfStringSlice& outRanges) const;

	CompareResult CompareString(const VString& inText1, const VString& inText2, bool inWithDiacritics) const;
	bool EqualString(const VString& inText1, const VString& inText2, bool inWithDiacritics) const;
	CompareResult CompareString_Like(const VString& inText1, const VString& inText2, bool inWithDiacritics) const;
	bool EqualString_Like(const VString& inText, const VString& inPattern, bool inWithDiacritics) const;

protected:
	~VIntlMgr() override;

private:
	struct Impl;
	struct Formats {
		VString fDecimalSeparator, fThousandsSeparator, fCurrencySymbol, fDateSeparator, fTimeSeparator, fAMString, fPMString;
		VString fDatePatterns[3], fTimePatterns[3];
		DateOrder fDateOrder = DO_MONTH_DAY_YEAR;
	};
	// Read from ICU at the first question (six date and time formats cost more than the rest of
	// the manager, and most programs never ask), once for all tasks.
	const Formats& GetFormats() const;
	void LoadFormats() const;
	// Word starts and ends of a text (0-based), as a sorted list of boundaries.
	std::vector<sLONG> WordBoundaries(std::u16string_view inText, std::vector<bool>* outIsWord) const;

	DialectCode fDialect;
	std::unique_ptr<VCollator> fCollator;
	std::unique_ptr<Impl> fImpl;
	bool fMapsASCIICaseByLetter = true; // told by the locale, which the manager keeps
	mutable std::once_flag fFormatsOnce;
	// Set once the formats are read: every later question is one load, not a call_once.
	mutable std::atomic<bool> fFormatsRead{ false };
	mutable Formats fFormats;
};

} // namespace ulmo
