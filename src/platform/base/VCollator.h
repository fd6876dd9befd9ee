#pragma once

// Language-aware comparison of texts over ICU's collation: ordering, equality, prefix and
// substring search and the pattern match with a wildcard character.

#include "platform/base/VPlainASCII.h"
#include "platform/base/VTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ulmo {

class VString;

// A dialect is a Windows-style language identifier: the primary language in the low 10 bits,
// the sub-language (region) above them; 0x0409 is English (United States).
using DialectCode = uLONG;
constexpr DialectCode DC_NONE = 0; // resolves to the current dialect
constexpr DialectCode DC_UNDEFINED = DialectCode(-2); // no dialect at all
constexpr DialectCode DC_USER_DEFAULT = 0x0400;
constexpr DialectCode DC_SYSTEM_DEFAULT = 0x0800;
constexpr DialectCode DC_ENGLISH_US = 0x0409;
constexpr DialectCode DC_FRENCH = 0x040C;
constexpr DialectCode DC_GERMAN = 0x0407;
constexpr DialectCode DC_JAPANESE = 0x0411;
constexpr DialectCode DC_SWEDISH = 0x041D;

constexpr DialectCode DialectPrimaryLanguage(DialectCode inDialect) { return inDialect & 0x3FF; }
// The dialect of the same language with the default sub-language.
constexpr DialectCode DialectWithDefaultSubLanguage(DialectCode inDialect) { return (inDialect & 0x3FF) | 0x400; }

// Option bits of a collator (one byte, stored with databases).
constexpr uBYTE COLL_DEFAULT = 0x01;
constexpr uBYTE COLL_IGNORES_MIDDLE_WILDCHAR = 0x02; // the wildcard counts only as the pattern's first or last character
constexpr uBYTE COLL_JAPANESE_MASK = 0x1C; // set together for the Japanese dialect
constexpr uBYTE COLL_KEYWORDS_DEAD_CHARS_ONLY = 0x20;
constexpr uBYTE COLL_JAPANESE_COMPARISON = 0x40;

class VCollator {
public:
	// A collator for the dialect's collation (ICU's root collation when the dialect has no tailoring).
	explicit VCollator(DialectCode inDialect, uBYTE inOptions = COLL_DEFAULT);
	// Comparisons and searches a collator answers through ICU before it makes (or takes from
	// another collator of its dialect) the tables of its shortcut for simple texts.
	static uint32_t GetUsesBeforeShortcut();
	~VCollator();
	VCollator(const VCollator&) = delete;
	VCollator& operator=(const VCollator&) = delete;

	DialectCode GetDialectCode() const { return fDialect; }
	uBYTE GetOptions() const { return fOptions; }
	UniChar GetWildChar() const { return fWildChar; }
	void SetWildChar(UniChar inChar)
	{
		fWildChar = inChar;
		NoteSettingsChanged();
	}
	// A number that moves whenever a collator's wildcard changes or a holder of collators (a
	// language context) takes another collator or manager: what a caller read from a holder
	// under one value holds while the value stays. Never 0.
	static uint64_t GetSettingsSerial() { return sSettingsSerial.load(std::memory_order_acquire); }
	static void NoteSettingsChanged() { sSettingsSerial.fetch_add(1, std::memory_order_acq_rel); }

	// With diacritics, case and accents count and texts equal under collation are ordered
	// by their code units, so only identical texts compare equal; without, neither counts.
	CompareResult CompareString(std::u16string_view inText1, std::u16string_view inText2, bool inWithDiacritics) const;
	CompareResult CompareString(const UniChar* inText1, VIndex inSize1, const UniChar* inText2, VIndex inSize2, bool inWithDiacritics) const;
	bool EqualString(std::u16string_view inText1, std::u16string_view inText2, bool inWithDiacritics) const;
	// A byte key whose order is CompareString's with diacritics: the collation key, then the
	// code units. Sorting many texts by keys costs one collation each instead of one a comparison.
	void GetSortKey(std::u16string_view inText, std::string& outKey) const;
	// The collation key without diacritics and without its terminator: two texts compare equal
	// without diacritics exactly when their keys are equal.
	void GetPrimarySortKey(std::u16string_view inText, std::string& outKey) const;
	// A key of the text without diacritics, for hashing: when each character weighs one
	// primary weight and takes part in no contraction (most Latin, Greek and Cyrillic text),
	// two such texts compare equal without diacritics exactly when their keys are equal.
	// False (the key emptied) for a text that needs the full comparison.
	bool GetSimplePrimaryKey(std::u16string_view inText, std::u16string& outKey) const;
	// A byte key of the text with diacritics, for sorting, appended to ioKey: when each
	// character is one the shortcut compares with diacritics (printable ASCII and tab to
	// carriage return under most collations), the keys of two such texts in byte order are in
	// the order CompareString(..., true) gives, and equal only for the same text. False (ioKey
	// as it was) for a text that needs the full comparison. Under a collation that folds ASCII
	// by case it needs no tables; otherwise it makes them.
	bool AppendSimpleSortKey(std::u16string_view inText, std::string& ioKey) const;
	// The simple keys of inTexts[0..inCount) appended to ioKeys one after another, the end of
	// each in outEnds: answers how many were made, stopping before the first text that has none
	// (ioKeys then ends with the last key made).
	size_t AppendSimpleSortKeys(const std::u16string_view* inTexts, size_t inCount, std::string& ioKeys, size_t* outEnds) const;
	// Whether two texts of printable ASCII (32 to 126) compare equal without diacritics exactly
	// when they are equal once their letters are folded to one case. True for ICU's root
	// collation with its default attributes: there each of these characters weighs one primary
	// weight, its own or its other case's, and none takes part in a contraction. Costs nothing
	// like the tables of GetSimplePrimaryKey.
	bool FoldsPrintableASCIIByCase() const;

	// Equality without diacritics of many texts to one probe, as EqualString(text, probe, false)
	// answers it: under a collation that folds ASCII by case, a probe of plain ASCII is ranked
	// once and each text of plain ASCII compared with it by its units' ranks; any other text, or
	// probe, goes to EqualString. The probe's characters must outlive it.
	class EqualProbe {
	public:
		EqualProbe(const VCollator& inCollator, std::u16string_view inProbe);
		// Inline in the caller's loop over many texts.
		[[gnu::always_inline]] bool Matches(std::u16string_view inText) const
		{
			if (fFoldServes)
				if (const PlainAnswer answer = fFolded.Equals(inText); answer != PlainAnswer::kUndecided)
					return answer == PlainAnswer::kYes;
			return MatchesGenerally(inText);
		}
#if defined(__SSE2__)
		// The probe held for a loop over many texts, when it is short and its plain answer
		// serves: a text that outProbe answers kNo for does not match; for any other, Matches
		// tells.
		bool MakeShort(ShortPlainASCIIProbe& outProbe) const { return fFoldServes && fFolded.MakeShort(outProbe); }
#endif

	private:
		bool MatchesGenerally(std::u16string_view inText) const;

		const VCollator& fCollator;
		std::u16string_view fProbe;
		const uint8_t* fRanks = nullptr; // the collator's primary ranks of plain ASCII, when they serve
		std::string fProbeRanks;
		// The probe as plain ASCII, when it is and the collation's primary ranks of plain ASCII
		// tell its texts apart as their folded units do.
		bool fFoldServes = false;
		PlainASCIIProbe fFolded;
	};

	// The primary ranks of plain ASCII (0: not plain) by which EqualString_Like matches a text
	// and a pattern of plain characters without the wildcard unit for unit, without diacritics;
	// null when it does not. Its collation's, never freed: the same pointer means the same ranks.
	// Inline: a compiled comparison with a text constant reads it each time.
	const uint8_t* GetPlainPrimaryRanks() const { return fPlainPrimary; }
	// inPattern may hold the wildcard character, which matches any run of characters (the
	// empty one too). The pattern is the second text.
	bool EqualString_Like(std::u16string_view inText, std::u16string_view inPattern, bool inWithDiacritics) const;
	bool EqualString_Like(const UniChar* inText, VIndex inSize, const UniChar* inPattern, VIndex inPatternSize, bool inWithDiacritics) const;
	// Equal when the pattern matches; otherwise the order of CompareString. The second text is
	// the pattern, or the first when only it holds the wildcard.
	CompareResult CompareString_Like(std::u16string_view inText1, std::u16string_view inText2, bool inWithDiacritics) const;
	CompareResult CompareString_Like(const UniChar* inText1, VIndex inSize1, const UniChar* inText2, VIndex inSize2, bool inWithDiacritics) const;

	// Position (0-based) of the first match of inPattern in inText at or after inStart, or -1;
	// outMatchLength gets the length of the text that matched, which may differ from the
	// pattern's without diacritics ("e" matches "e" followed by a combining accent).
	sLONG FindString(std::u16string_view inText, std::u16string_view inPattern, sLONG inStart, bool inWithDiacritics, sLONG* outMatchLength = nullptr) const;
	// The same, inHolder keeping inText's characters as they are while it is held (a string
	// sharing their buffer, so that nothing changes them in place): a long text's search is
	// kept with it for the next call on the same characters, which goes on from inStart
	// instead of reading the whole text again. Null: as the call above.
	sLONG FindString(std::u16string_view inText, std::shared_ptr<const void> inHolder, std::u16string_view inPattern, sLONG inStart, bool inWithDiacritics, sLONG* outMatchLength = nullptr) const;
	// The answer of FindString when it can be had without ICU (a search with diacritics, an
	// empty pattern, a plain ASCII text and pattern under a collation that folds them by case):
	// true with outAt (-1 for none) and outMatchLength; false when ICU must search.
	bool FindPlainly(std::u16string_view inText, std::u16string_view inPattern, sLONG inStart, bool inWithDiacritics, sLONG& outAt, sLONG* outMatchLength = nullptr) const;
	// FindPlainly's answer without diacritics for a pattern of the one unit inUnit, a printable
	// ASCII character, in a text of 1 to 15 units (a match is one unit long): false when it has
	// none (another pattern or text, or one FindPlainly leaves to ICU).
	bool FindUnitPlainly(std::u16string_view inText, UniChar inUnit, sLONG& outAt) const;
	// The matches of inPattern in inText, left to right and not overlapping, at most inMaxCount
	// of them, as (position, length) pairs; one pass over the text.
	std::vector<std::pair<sLONG, sLONG>> FindStrings(std::u16string_view inText, std::u16string_view inPattern, bool inWithDiacritics, sLONG inMaxCount) const;
	// The same into outMatches (emptied first), whose room a caller may keep from call to call.
	void FindStrings(std::u16string_view inText, std::u16string_view inPattern, bool inWithDiacritics, sLONG inMaxCount, std::vector<std::pair<sLONG, sLONG>>& outMatches) const;
	bool BeginsWith(std::u16string_view inText, std::u16string_view inPrefix, bool inWithDiacritics, sLONG* outMatchLength = nullptr) const;
	bool EndsWith(std::u16string_view inText, std::u16string_view inSuffix, bool inWithDiacritics, sLONG* outMatchLength = nullptr) const;

private:
	struct Impl;
	// EqualString_Like past its road for plain texts.
	bool MatchLikeGenerally(std::u16string_view inText, std::u16string_view inPattern, bool inWithDiacritics) const;
	// Position of the rightmost match that ends at the text's end, or -1.
	sLONG FindSuffix(std::u16string_view inText, std::u16string_view inSuffix, bool inWithDiacritics, sLONG* outMatchLength) const;

	static inline std::atomic<uint64_t> sSettingsSerial{ 1 };

	std::unique_ptr<Impl> fImpl;
	DialectCode fDialect;
	uBYTE fOptions;
	UniChar fWildChar = u'@';
	const uint8_t* fPlainPrimary = nullptr; // fImpl's plain primary ranks, when it has them
};

} // namespace ulmo
