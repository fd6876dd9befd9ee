// Index of this file (sections marked "// ---"):
//  - ICU helpers
//  - Rank tables of plain characters
//  - Collator prototypes by locale
//  - Comparing plain texts
//  - Searches
//  - The collator
//  - Comparison and sort keys
//  - Finding
//  - Pattern matches

#include "platform/base/VCollator.h"

#include "platform/base/VPlainASCII.h"
#include "platform/base/VUnitSearch.h"

#include <unicode/coleitr.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/uniset.h>
#include <unicode/usetiter.h>
#include <unicode/utf16.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <map>
#include <string>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ulmo {

// --- ICU helpers

namespace {

icu::UnicodeString Alias(std::u16string_view s)
{
	// Read-only alias: no copy of the characters.
	return icu::UnicodeString(false, s.data(), int32_t(s.size()));
}

CompareResult FromUCol(UCollationResult r)
{
	return r == UCOL_LESS ? CR_SMALLER : (r == UCOL_GREATER ? CR_BIGGER : CR_EQUAL);
}

CompareResult CompareUnits(std::u16string_view a, std::u16string_view b)
{
	int c = a.compare(b);
	return c < 0 ? CR_SMALLER : (c > 0 ? CR_BIGGER : CR_EQUAL);
}

icu::Locale LocaleOfDialect(DialectCode inDialect)
{
	char id[ULOC_FULLNAME_CAPACITY] = {};
	UErrorCode status = U_ZERO_ERROR;
	if (inDialect != DC_NONE && inDialect != DC_UNDEFINED && inDialect <= 0xFFFFF) {
		int32_t n = uloc_getLocaleForLCID(inDialect, id, sizeof(id), &status);
		if (U_SUCCESS(status) && n > 0)
			return icu::Locale(id);
	}
	return icu::Locale::getRoot();
}

} // namespace

// Texts this long or longer are compared by blocks of units (VPlainASCII.h); shorter ones
// cost less one unit at a time.
constexpr size_t kPlainBlockFrom = 4;

namespace {

// Out of line: the callers' frames stay those of their roads for short texts.
[[gnu::noinline]] PlainAnswer EqualPlainByBlocks(std::u16string_view inText1, std::u16string_view inText2)
{
	return EqualFoldedPlainASCII(inText1, inText2);
}

} // namespace

// --- Rank tables of plain characters

// Making the rank tables costs as much as some hundred thousand comparisons through ICU: a
// collator makes them (or takes another's of its dialect) only after this many uses.
constexpr uint32_t kUsesBeforeShortcut = 65536;

// Characters that weigh one primary weight and take part in no contraction: texts made only of
// them compare and search without diacritics by these ranks, as ICU would, without ICU.
// Accented Latin letters qualify (their accent only adds secondary weight). A rank of 0 marks
// a character that needs ICU.
struct RankTables {
	static constexpr UniChar kTableSize = 0x500; // Latin, Greek, Cyrillic
	std::vector<uint16_t> primaryRank = std::vector<uint16_t>(kTableSize, 0);
	// ASCII characters whose secondary weight is the common one, ranked with case: enough to
	// compare plain ASCII texts with diacritics.
	std::array<uint16_t, 128> tertiaryRank{};
};

// Ranks of plain ASCII (printable, and the controls from tab to carriage return) under a
// collation that folds it by case (see FoldsPrintableASCIIByCase): there each weighs one
// primary weight and none takes part in a contraction, so texts made only of them compare
// and match patterns by these ranks, as ICU would. Cheap to make (a sort key a character),
// they serve from a collator's first use. A rank of 0 marks a character that needs ICU.
struct PlainRanks {
	std::array<uint8_t, 128> primary{};
	std::array<uint8_t, 128> tertiary{}; // ordering characters of equal primary weight by case
	// No two characters share a tertiary rank: texts of equal tertiary ranks are the same text.
	bool tertiaryTellsUnits = false;
	// Every plain character is ranked and two share a primary rank exactly when they are one
	// once folded to small letters: texts of them are equal without diacritics exactly when
	// their folded units are.
	bool primaryTellsFolded = false;
};

namespace {

std::shared_ptr<const RankTables> BuildRanks(const icu::RuleBasedCollator& inTertiary, const icu::RuleBasedCollator& inPrimary);
std::unique_ptr<const PlainRanks> BuildPlainRanks(const icu::RuleBasedCollator& inTertiary);

} // namespace

// --- Collator prototypes by locale

// The rank tables take long to make (more than the collator itself): each locale's are made
// once, when a collator of it has been used often enough for them to pay (see Impl::Ranks), and
// later collators clone the locale's collator and share its tables.
struct CollatorPrototype {
	std::unique_ptr<icu::RuleBasedCollator> tertiary;
	std::mutex ranksMutex;
	std::shared_ptr<const RankTables> ranks;
	std::atomic<const RankTables*> madeRanks{ nullptr };
	std::once_flag plainOnce;
	std::unique_ptr<const PlainRanks> plain;

	const PlainRanks* GetPlainRanks()
	{
		std::call_once(plainOnce, [this] { plain = BuildPlainRanks(*tertiary); });
		return plain.get();
	}

	const RankTables* GetRanks()
	{
		if (const RankTables* made = madeRanks.load(std::memory_order_acquire))
			return made;
		std::lock_guard<std::mutex> lock(ranksMutex);
		if (!ranks) {
			std::unique_ptr<icu::RuleBasedCollator> primary(tertiary->clone());
			primary->setStrength(icu::Collator::PRIMARY);
			ranks = BuildRanks(*tertiary, *primary);
			madeRanks.store(ranks.get(), std::memory_order_release);
		}
		return ranks.get();
	}
};

namespace {

CollatorPrototype* GetPrototype(const icu::Locale& inLocale)
{
	static std::mutex sMutex;
	static std::map<std::string, std::unique_ptr<CollatorPrototype>> sPrototypes;
	std::lock_guard<std::mutex> lock(sMutex);
	std::unique_ptr<CollatorPrototype>& entry = sPrototypes[inLocale.getName()];
	if (!entry) {
		UErrorCode status = U_ZERO_ERROR;
		std::unique_ptr<icu::Collator> coll(icu::Collator::createInstance(inLocale, status));
		auto* rbc = dynamic_cast<icu::RuleBasedCollator*>(coll.get());
		if (U_FAILURE(status) || !rbc)
			return nullptr;
		coll.release();
		auto made = std::make_unique<CollatorPrototype>();
		made->tertiary.reset(rbc);
		made->tertiary->setStrength(icu::Collator::TERTIARY);
		entry = std::move(made);
	}
	return entry.get();
}

} // namespace

struct VCollator::Impl {
	std::unique_ptr<icu::RuleBasedCollator> primary; // case and accents ignored
	std::unique_ptr<icu::RuleBasedCollator> tertiary; // case and accents significant

	// Rank tables of the shortcut, shared by the collators of one locale (see RankTables);
	// null until Ranks makes them.
	CollatorPrototype* prototype = nullptr;
	mutable std::atomic<const RankTables*> ranks{ nullptr };
	mutable std::atomic<uint32_t> uses{ 0 };
	bool asciiFoldsByCase = false; // see FoldsPrintableASCIIByCase
	const PlainRanks* plain = nullptr; // the prototype's, under a collation that folds ASCII by case

	// ICU string searches are costly to make and not thread-safe: a pool of them is reused.
	std::mutex searchMutex;
	std::vector<std::unique_ptr<icu::StringSearch>> searches;
	// The search of the last long text searched through a string, with the string (see
	// FindString); under searchMutex, taken out while it is used.
	struct HeldSearch {
		std::shared_ptr<const void> fHolder; // of the characters of fText
		std::u16string_view fText;
		std::u16string fPattern;
		std::unique_ptr<icu::StringSearch> fSearch;
	};
	std::unique_ptr<HeldSearch> held;
	static constexpr size_t kHeldTextLength = 4096; // shorter texts are read again, as cheap
	// The first match at or after inStart in the string's text by its held search, as Search
	// finds it in the text from inStart; false when the held search does not serve.
	bool SearchHeld(std::u16string_view inText, std::shared_ptr<const void> inHolder, std::u16string_view inPattern, int32_t inStart, int32_t& outPos, int32_t& outLength);

	// The tables, or null while the collator has been used too little for them to pay: until
	// then ICU answers (a short-lived program that compares a few names never makes them).
	// inNow makes them at once. A search counts a use per kCharactersPerUse characters searched
	// (about what a comparison costs ICU): one search of a long text pays for them as many
	// comparisons do.
	static constexpr size_t kCharactersPerUse = 4;
	const RankTables* Ranks(bool inNow = false, size_t inUses = 1) const
	{
		if (const RankTables* made = ranks.load(std::memory_order_acquire))
			return made;
		const RankTables* made = prototype->madeRanks.load(std::memory_order_acquire);
		if (!made) {
			const uint32_t count = uint32_t(std::clamp<size_t>(inUses, 1, kUsesBeforeShortcut));
			if (!inNow && uses.fetch_add(count, std::memory_order_relaxed) + count <= kUsesBeforeShortcut)
				return nullptr;
			made = prototype->GetRanks();
		}
		ranks.store(made, std::memory_order_release);
		return made;
	}

	static bool IsSimple(const RankTables& inRanks, UniChar c) { return c < RankTables::kTableSize && inRanks.primaryRank[c] != 0; }
	static bool AllSimple(const RankTables& inRanks, std::u16string_view s)
	{
		for (UniChar c : s)
			if (!IsSimple(inRanks, c))
				return false;
		return true;
	}
	static bool IsSimpleWithCase(const RankTables& inRanks, UniChar c) { return c < 128 && inRanks.tertiaryRank[c] != 0; }

	// Under a collation that folds printable ASCII by case, printable ASCII and the controls
	// from tab to carriage return weigh one primary weight each, equal only to the other
	// case's: a text of them is searched by its folded units, without the rank tables.
	static bool IsPlainASCII(UniChar c) { return (c >= 0x20 && c < 0x7F) || (c >= 0x09 && c <= 0x0D); }
	static UniChar FoldASCII(UniChar c) { return c >= 'A' && c <= 'Z' ? UniChar(c + 32) : c; }
	enum class PlainSearch { kFound, kNone, kUndecided };
	// The first match of a printable ASCII pattern in a text of plain ASCII, as ICU finds it;
	// kUndecided as soon as a character of the text could weigh otherwise.
	static PlainSearch SearchPlainASCII(std::u16string_view inText, std::u16string_view inFolded, size_t& outAt);
	// Whether the shortcut without tables serves: the collation folds ASCII by case and the
	// tables are not made yet (once made, they serve every text as fast).
	bool SearchesPlainASCII() const { return asciiFoldsByCase && !ranks.load(std::memory_order_relaxed) && !prototype->madeRanks.load(std::memory_order_relaxed); }
	// A match may neither begin nor end between a carriage return and a line feed (one
	// character to ICU): a pattern starting with a line feed or ending with a carriage return
	// goes to ICU.
	static bool MayCutLineEnd(std::u16string_view inPattern) { return inPattern.front() == '\n' || inPattern.back() == '\r'; }

	// CR_UNRORDERED when the texts need ICU. The first inFrom units are known to be plain ASCII
	// of equal primary weights on both sides.
	CompareResult FastCompare(std::u16string_view a, std::u16string_view b, bool inWithDiacritics, size_t inFrom = 0) const;
	static bool FastEqualAt(const RankTables& inRanks, std::u16string_view inText, size_t inPos, std::u16string_view inPattern)
	{
		for (size_t k = 0; k < inPattern.size(); ++k)
			if (inRanks.primaryRank[inText[inPos + k]] != inRanks.primaryRank[inPattern[k]])
				return false;
		return true;
	}

	// Runs one ICU search: first (or last) match of the pattern in the text.
	std::unique_ptr<icu::StringSearch> AcquireSearch(std::u16string_view inText, std::u16string_view inPattern, UErrorCode& ioStatus);
	void ReleaseSearch(std::unique_ptr<icu::StringSearch> inSearch);
	int32_t Search(std::u16string_view inText, std::u16string_view inPattern, bool inLast, int32_t* outLength);
	// The first match as Search finds it. ICU copies the characters it searches: a long text is
	// searched in windows from its start, growing fourfold, each ending between two characters
	// no match can reach across (see SafeCut), so that a match near the start costs what
	// reaching it costs, not the length of the whole text.
	int32_t SearchAhead(std::u16string_view inText, std::u16string_view inPattern, int32_t* outLength);
	// The first place at or after inAt where the text may be cut: between two characters that
	// each weigh one primary weight, take part in no contraction and make no line end together;
	// the text's size when there is none.
	size_t SafeCut(std::u16string_view inText, size_t inAt) const;
	// Every match of one ICU search, left to right, up to inMaxCount.
	void SearchAll(std::u16string_view inText, std::u16string_view inPattern, sLONG inMaxCount, std::vector<std::pair<sLONG, sLONG>>& outMatches);
	// The matches of a pattern made of simple characters in inText (its own text), in order and
	// without overlap as ICU gives them, each handed to inFound(position, length) until it
	// answers false. The simple stretches are read by their ranks; ICU searches only a window
	// around each run of other characters, cut where two simple characters meet, wide enough
	// that any match touching the run lies inside it. False, with perhaps some matches handed
	// over, where no window can be cut or one would be longer than inMostWindow: ICU then
	// searches the whole text.
	template <class Found>
	bool SearchAroundComplex(std::u16string_view inText, std::u16string_view inPattern, const RankTables& inRanks, size_t inMostWindow, Found inFound);
	// The longest window of a search for the first match: past it, the search kept with a long
	// text (or ICU's growing windows) serves better than a window measured to its end.
	static constexpr size_t kMostFirstWindow = 4096;
};

namespace {

std::shared_ptr<const RankTables> BuildRanks(const icu::RuleBasedCollator& inTertiary, const icu::RuleBasedCollator& inPrimary)
{
	constexpr UniChar kTableSize = RankTables::kTableSize;
	auto tables = std::make_shared<RankTables>();
	// Settings under which a text's weights are not the sum of its characters' weights.
	UErrorCode status = U_ZERO_ERROR;
	if (inTertiary.getAttribute(UCOL_ALTERNATE_HANDLING, status) == UCOL_SHIFTED || inTertiary.getAttribute(UCOL_NUMERIC_COLLATION, status) == UCOL_ON
		|| inTertiary.getAttribute(UCOL_CASE_LEVEL, status) == UCOL_ON || U_FAILURE(status))
		return tables;
	// A contraction (the root's or the dialect's) weighs differently from its characters: one of
	// them is left to ICU, so that a text of simple characters never holds the whole sequence.
	// The first non-ASCII one is chosen, to keep plain texts fast, when the contraction's weights
	// begin with those of the characters before it: the first difference of two texts is then
	// still found where the shortcut looks for it. Otherwise the first character goes to ICU.
	std::vector<bool> excluded(kTableSize, false);
	icu::UnicodeSet contractions;
	ucol_getContractionsAndExpansions(inTertiary.toUCollator(), contractions.toUSet(), nullptr, true, &status);
	if (U_FAILURE(status))
		return tables;
	std::unique_ptr<icu::CollationElementIterator> ces(inTertiary.createCollationElementIterator(icu::UnicodeString(u"a")));
	auto primariesOf = [&](const icu::UnicodeString& inText, std::vector<int32_t>& ioPrimaries) {
		UErrorCode st = U_ZERO_ERROR;
		ces->setText(inText, st);
		for (int32_t ce = ces->next(st); U_SUCCESS(st) && ce != icu::CollationElementIterator::NULLORDER; ce = ces->next(st))
			if (icu::CollationElementIterator::primaryOrder(ce) != 0 || (ce & 0xC0) == 0xC0)
				ioPrimaries.push_back(ce & ~0xFFFF);
	};
	for (icu::UnicodeSetIterator it(contractions); it.next();) {
		const icu::UnicodeString& item = it.getString();
		bool covered = item.length() == 0;
		int32_t victim = -1;
		for (int32_t i = 0; i < item.length() && !covered; ++i) {
			UniChar c = item.charAt(i);
			covered = c >= kTableSize || excluded[c];
			if (c >= 128 && victim < 0)
				victim = i;
		}
		if (covered)
			continue;
		if (victim > 0) {
			std::vector<int32_t> whole, before;
			primariesOf(item, whole);
			for (int32_t i = 0; i < victim; ++i)
				primariesOf(icu::UnicodeString(item.charAt(i)), before);
			if (whole.size() < before.size() || !std::equal(before.begin(), before.end(), whole.begin()))
				victim = 0;
		}
		excluded[item.charAt(std::max(victim, 0))] = true;
	}
	std::vector<UniChar> simple, simpleWithCase;
	int32_t commonSecondary = -1;
	for (UniChar c = 1; c < kTableSize; ++c) {
		if (excluded[c] || U16_IS_SURROGATE(c))
			continue;
		status = U_ZERO_ERROR;
		ces->setText(icu::UnicodeString(c), status);
		int primaries = 0, elements = 0;
		int32_t first = 0;
		for (int32_t ce = ces->next(status); U_SUCCESS(status) && ce != icu::CollationElementIterator::NULLORDER; ce = ces->next(status)) {
			if (elements++ == 0)
				first = ce;
			// A continuation element (its low bits 0xC0) carries the rest of a long primary weight.
			if (icu::CollationElementIterator::primaryOrder(ce) != 0 || (ce & 0xC0) == 0xC0)
				++primaries;
		}
		if (U_FAILURE(status) || primaries != 1 || icu::CollationElementIterator::primaryOrder(first) == 0)
			continue;
		simple.push_back(c);
		if (c < 128 && elements == 1) {
			int32_t secondary = icu::CollationElementIterator::secondaryOrder(first);
			if (commonSecondary < 0)
				commonSecondary = secondary;
			if (secondary == commonSecondary)
				simpleWithCase.push_back(c);
		}
	}
	// Ranks from sort keys: one key per character, then plain byte comparisons.
	auto rank = [](const icu::Collator& coll, const std::vector<UniChar>& chars, uint16_t* outRank) {
		std::vector<std::pair<std::string, UniChar>> keyed;
		keyed.reserve(chars.size());
		for (UniChar c : chars) {
			uint8_t key[64];
			int32_t n = coll.getSortKey(&c, 1, key, sizeof(key));
			if (n <= 0 || n > int32_t(sizeof(key)))
				continue; // left to ICU
			keyed.emplace_back(std::string(reinterpret_cast<const char*>(key), size_t(n)), c);
		}
		std::sort(keyed.begin(), keyed.end());
		uint16_t r = 0;
		for (size_t i = 0; i < keyed.size(); ++i) {
			if (i == 0 || keyed[i - 1].first != keyed[i].first)
				++r;
			outRank[keyed[i].second] = r;
		}
	};
	rank(inPrimary, simple, tables->primaryRank.data());
	// Tertiary ranks only order characters of equal primary weight, which is all they are used for.
	rank(inTertiary, simpleWithCase, tables->tertiaryRank.data());
	return tables;
}

std::unique_ptr<const PlainRanks> BuildPlainRanks(const icu::RuleBasedCollator& inTertiary)
{
	// Under the root collation with its default attributes, each of these characters is one
	// collation element with a primary weight and the common secondary one (the tests check
	// it): the sort keys of the characters alone order them. No collation element iterator is
	// made: ICU's first one works out the whole collation's expansions.
	auto tables = std::make_unique<PlainRanks>();
	std::unique_ptr<icu::RuleBasedCollator> primary(inTertiary.clone());
	primary->setStrength(icu::Collator::PRIMARY);
	std::vector<UniChar> plain;
	for (UniChar c = 0x09; c < 0x7F; ++c)
		if (c <= 0x0D || c >= 0x20)
			plain.push_back(c);
	auto rank = [](const icu::Collator& coll, const std::vector<UniChar>& chars, uint8_t* outRank) {
		std::vector<std::pair<std::string, UniChar>> keyed;
		for (UniChar c : chars) {
			uint8_t key[64];
			const int32_t n = coll.getSortKey(&c, 1, key, sizeof(key));
			if (n > 0 && n <= int32_t(sizeof(key)))
				keyed.emplace_back(std::string(reinterpret_cast<const char*>(key), size_t(n)), c);
		}
		std::sort(keyed.begin(), keyed.end());
		unsigned r = 0;
		for (size_t i = 0; i < keyed.size(); ++i) {
			if (i == 0 || keyed[i - 1].first != keyed[i].first)
				++r;
			outRank[keyed[i].second] = uint8_t(r);
		}
	};
	rank(*primary, plain, tables->primary.data());
	rank(inTertiary, plain, tables->tertiary.data());
	// Each character ranked as its small letter, and as many ranks as folded characters.
	{
		std::array<bool, 256> rankTaken{}, foldTaken{};
		size_t ranks = 0, folds = 0;
		tables->primaryTellsFolded = true;
		for (UniChar c : plain) {
			const uint8_t r = tables->primary[c];
			if (r == 0 || r != tables->primary[FoldASCIIUnit(c)])
				tables->primaryTellsFolded = false;
			ranks += std::exchange(rankTaken[r], true) ? 0 : 1;
			folds += std::exchange(foldTaken[FoldASCIIUnit(c)], true) ? 0 : 1;
		}
		if (ranks != folds)
			tables->primaryTellsFolded = false;
	}
	// A character the tertiary ranks leave out is no plain one with diacritics.
	for (UniChar c = 0; c < 128; ++c)
		if (tables->primary[c] == 0)
			tables->tertiary[c] = 0;
	std::array<bool, 256> taken{};
	tables->tertiaryTellsUnits = true;
	for (UniChar c = 0; c < 128; ++c) {
		const uint8_t r = tables->tertiary[c];
		if (r != 0 && std::exchange(taken[r], true))
			tables->tertiaryTellsUnits = false;
	}
	return tables;
}

// --- Comparing plain texts

// Whether each unit of the text has a rank.
bool AllRanked(const uint8_t* inRank, std::u16string_view inText)
{
	for (UniChar c : inText)
		if (c >= 128 || inRank[c] == 0)
			return false;
	return true;
}

// The order of two texts of plain characters as ICU gives it: the first primary difference,
// then the length; with diacritics, then the first difference by case, then the code units.
// CR_UNRORDERED when a unit of either is not plain.
// outEqualPrefix: when the answer is CR_UNRORDERED, how many units from the start are plain
// and of equal primary weights on both sides (the full comparison may start past them).
CompareResult PlainCompare(const PlainRanks& inRanks, std::u16string_view a, std::u16string_view b, bool inWithDiacritics, size_t& outEqualPrefix)
{
	outEqualPrefix = 0;
	const uint8_t* rank = inWithDiacritics ? inRanks.tertiary.data() : inRanks.primary.data();
	const uint8_t* primary = inRanks.primary.data();
	const size_t n = std::min(a.size(), b.size());
	size_t i = 0;
	CompareResult order = CR_EQUAL;
	for (; i < n; ++i) {
		const UniChar ca = a[i], cb = b[i];
		if (ca == cb) {
			if (ca >= 128 || rank[ca] == 0) {
				outEqualPrefix = i;
				return CR_UNRORDERED;
			}
			continue;
		}
		if ((ca | cb) >= 128 || rank[ca] == 0 || rank[cb] == 0) {
			outEqualPrefix = i;
			return CR_UNRORDERED;
		}
		if (primary[ca] != primary[cb]) {
			order = primary[ca] < primary[cb] ? CR_SMALLER : CR_BIGGER;
			break;
		}
	}
	if (order != CR_EQUAL) {
		// The first primary difference decides unless a contraction joins the characters
		// before it to those after: none continues with a plain character (none is a contraction's
		// second character under the root collation), so the next one on each side must be plain.
		auto plainAt = [rank](std::u16string_view s, size_t at) { return at >= s.size() || (s[at] < 128 && rank[s[at]] != 0); };
		return plainAt(a, i + 1) && plainAt(b, i + 1) ? order : CR_UNRORDERED;
	}
	// Whatever follows must be plain too: a character that needs ICU may weigh nothing.
	if (!AllRanked(rank, a.substr(i)) || !AllRanked(rank, b.substr(i)))
		return CR_UNRORDERED;
	if (a.size() != b.size())
		return a.size() < b.size() ? CR_SMALLER : CR_BIGGER;
	if (!inWithDiacritics)
		return CR_EQUAL;
	for (size_t k = 0; k < n; ++k)
		if (rank[a[k]] != rank[b[k]])
			return rank[a[k]] < rank[b[k]] ? CR_SMALLER : CR_BIGGER;
	return CompareUnits(a, b);
}

// The pattern match of EqualString_Like over pieces whose units compare one for one (inSame):
// inFirst anchored at the start, inLast at the end, then the pieces of inMiddle (split at
// inWild when inSplit) leftmost-first between them.
template <class Same>
bool MatchPieces(std::u16string_view inText, std::u16string_view inFirst, std::u16string_view inLast, std::u16string_view inMiddle, bool inSplit, UniChar inWild, Same inSame)
{
	auto sameAt = [&](size_t inAt, std::u16string_view inPart) {
		for (size_t k = 0; k < inPart.size(); ++k)
			if (!inSame(inText[inAt + k], inPart[k]))
				return false;
		return true;
	};
	size_t pos = 0;
	size_t end = inText.size();
	if (!inFirst.empty()) {
		if (inText.size() < inFirst.size() || !sameAt(0, inFirst))
			return false;
		pos = inFirst.size();
	}
	if (!inLast.empty()) {
		if (inText.size() - pos < inLast.size() || !sameAt(inText.size() - inLast.size(), inLast))
			return false;
		end = inText.size() - inLast.size();
	}
	while (!inMiddle.empty()) {
		const size_t cut = inSplit ? inMiddle.find(inWild) : std::u16string_view::npos;
		const std::u16string_view piece = inMiddle.substr(0, cut);
		inMiddle = cut == std::u16string_view::npos ? std::u16string_view() : inMiddle.substr(cut + 1);
		if (piece.empty())
			continue;
		size_t at = pos;
		while (at + piece.size() <= end && !sameAt(at, piece))
			++at;
		if (at + piece.size() > end)
			return false;
		pos = at + piece.size();
	}
	return pos <= end;
}

} // namespace

CompareResult VCollator::Impl::FastCompare(std::u16string_view a, std::u16string_view b, bool inWithDiacritics, size_t inFrom) const
{
	const RankTables* tables = Ranks();
	if (!tables)
		return CR_UNRORDERED;
	const RankTables& r = *tables;
	size_t n = std::min(a.size(), b.size());
	for (size_t i = inFrom; i < n; ++i) {
		UniChar ca = a[i], cb = b[i];
		if (inWithDiacritics ? !IsSimpleWithCase(r, ca) || !IsSimpleWithCase(r, cb) : !IsSimple(r, ca) || !IsSimple(r, cb))
			return CR_UNRORDERED;
		if (r.primaryRank[ca] != r.primaryRank[cb])
			return r.primaryRank[ca] < r.primaryRank[cb] ? CR_SMALLER : CR_BIGGER;
	}
	if (a.size() != b.size()) {
		// The longer text's tail must weigh something for the shorter one to come first.
		std::u16string_view tail = a.size() > n ? a.substr(n) : b.substr(n);
		if (!AllSimple(r, tail))
			return CR_UNRORDERED;
		if (inWithDiacritics)
			for (UniChar c : tail)
				if (!IsSimpleWithCase(r, c))
					return CR_UNRORDERED;
		return a.size() < b.size() ? CR_SMALLER : CR_BIGGER;
	}
	if (!inWithDiacritics)
		return CR_EQUAL;
	for (size_t i = 0; i < n; ++i)
		if (r.tertiaryRank[a[i]] != r.tertiaryRank[b[i]])
			return r.tertiaryRank[a[i]] < r.tertiaryRank[b[i]] ? CR_SMALLER : CR_BIGGER;
	return CompareUnits(a, b);
}

VCollator::Impl::PlainSearch VCollator::Impl::SearchPlainASCII(std::u16string_view inText, std::u16string_view inFolded, size_t& outAt)
{
	const size_t count = inFolded.size();
	const size_t size = inText.size();
	// The first unit in either case; any other unit only needs to be plain.
	const UniChar first = inFolded[0];
	const UniChar capital = first >= 'a' && first <= 'z' ? UniChar(first - 32) : first;
	// Whether the units after the first stand at inAt, letters in either case: four at a time,
	// a letter of the pattern (small, below 0x80 like every unit of it) taking the text's unit
	// with its 0x20 bit set, the rest one by one.
	auto restMatches = [&](size_t inAt) {
		size_t k = 1;
		for (; k + 4 <= count; k += 4) {
			uint64_t text, pattern;
			std::memcpy(&text, inText.data() + inAt + k, sizeof text);
			std::memcpy(&pattern, inFolded.data() + k, sizeof pattern);
			const uint64_t letters = (pattern + 0x7F9F7F9F7F9F7F9Full) & ~(pattern + 0x7F857F857F857F85ull) & 0x8000800080008000ull;
			if ((text | (letters >> 10)) != pattern)
				return false;
		}
		for (; k < count; ++k)
			if (FoldASCII(inText[inAt + k]) != inFolded[k])
				return false;
		return true;
	};
	size_t i = 0;
#if defined(__SSE2__)
	// Sixteen places at a time while a match may start in all of them, their units packed to
	// bytes (a unit past 0xFF packs to 0 or 0xFF, neither of them plain): where the first and
	// the last unit of the pattern both stand (in either case) the rest is compared, and a
	// unit that is not plain before a match hands the search over.
	const size_t starts = size >= count ? size - count + 1 : 0;
	const UniChar last = inFolded[count - 1];
	const UniChar lastCapital = last >= 'a' && last <= 'z' ? UniChar(last - 32) : last;
	const __m128i firsts = _mm_set1_epi8(char(first));
	const __m128i capitals = _mm_set1_epi8(char(capital));
	const __m128i lasts = _mm_set1_epi8(char(last));
	const __m128i lastCapitals = _mm_set1_epi8(char(lastCapital));
	// c in [0x20, 0x7E]: c + 0x60 is below -33 as a signed byte; c in [0x09, 0x0D]: c + 0x77 is
	// below -123.
	const __m128i toPrintable = _mm_set1_epi8(0x60);
	const __m128i printableBound = _mm_set1_epi8(-33);
	const __m128i toControl = _mm_set1_epi8(0x77);
	const __m128i controlBound = _mm_set1_epi8(-123);
	auto packed = [&](size_t inAt) {
		const __m128i* at = reinterpret_cast<const __m128i*>(inText.data() + inAt);
		return _mm_packus_epi16(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
	};
	for (; i + 16 <= starts; i += 16) {
		const __m128i head = packed(i);
		const __m128i plain = _mm_or_si128(_mm_cmplt_epi8(_mm_add_epi8(head, toPrintable), printableBound), _mm_cmplt_epi8(_mm_add_epi8(head, toControl), controlBound));
		const unsigned notPlain = ~unsigned(_mm_movemask_epi8(plain)) & 0xFFFFu;
		__m128i wanted = _mm_or_si128(_mm_cmpeq_epi8(head, firsts), _mm_cmpeq_epi8(head, capitals));
		if (count > 1) {
			const __m128i tail = packed(i + count - 1);
			wanted = _mm_and_si128(wanted, _mm_or_si128(_mm_cmpeq_epi8(tail, lasts), _mm_cmpeq_epi8(tail, lastCapitals)));
		}
		unsigned candidates = unsigned(_mm_movemask_epi8(wanted));
		while (candidates | notPlain) {
			const unsigned bit = unsigned(__builtin_ctz(candidates | notPlain));
			if (notPlain & (1u << bit))
				return PlainSearch::kUndecided;
			candidates &= candidates - 1;
			const size_t at = i + bit;
			if (!restMatches(at))
				continue;
			if (at + count < size && !IsPlainASCII(inText[at + count]))
				return PlainSearch::kUndecided; // what follows could join the match
			outAt = at;
			return PlainSearch::kFound;
		}
	}
	// Then eight units at a time, the last eight of the text read again for what is left (their
	// places before i masked off): a text of eight units or more reads no unit by itself.
	if (size >= 8 && i < size) {
		constexpr size_t width = 8;
		constexpr unsigned lanes = 0xFFFFu; // two mask bits a unit
		const __m128i firstUnits = _mm_set1_epi16(short(first));
		const __m128i capitalUnits = _mm_set1_epi16(short(capital));
		// Signed: a unit past 0x7FFF is below both bounds.
		const __m128i belowPrintable = _mm_set1_epi16(0x1F);
		const __m128i pastPrintable = _mm_set1_epi16(0x7F);
		const __m128i belowControl = _mm_set1_epi16(0x08);
		const __m128i pastControl = _mm_set1_epi16(0x0E);
		for (;;) {
			const size_t from = std::min(i, size - width);
			const __m128i* const at = reinterpret_cast<const __m128i*>(inText.data() + from);
			const __m128i units = _mm_loadu_si128(at);
			const __m128i plain = _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi16(units, belowPrintable), _mm_cmplt_epi16(units, pastPrintable)),
				_mm_and_si128(_mm_cmpgt_epi16(units, belowControl), _mm_cmplt_epi16(units, pastControl)));
			// The places before i and those where no match fits dropped.
			const unsigned seen = (lanes << (2 * (i - from))) & lanes;
			const unsigned notPlain = ~unsigned(_mm_movemask_epi8(plain)) & seen;
			unsigned candidates = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, firstUnits), _mm_cmpeq_epi16(units, capitalUnits)))) & seen;
			if (from + width > starts)
				candidates &= starts > from ? (1u << (2 * (starts - from))) - 1 : 0u;
			while (candidates | notPlain) {
				const unsigned bit = unsigned(__builtin_ctz(candidates | notPlain));
				if (notPlain & (1u << bit))
					return PlainSearch::kUndecided;
				candidates &= ~(3u << bit);
				const size_t at = from + bit / 2;
				if (!restMatches(at))
					continue;
				if (at + count < size && !IsPlainASCII(inText[at + count]))
					return PlainSearch::kUndecided; // what follows could join the match
				outAt = at;
				return PlainSearch::kFound;
			}
			if (from + width >= size)
				return PlainSearch::kNone;
			i = from + width;
		}
	}
#endif
	for (; i + count <= size; ++i) {
		const UniChar c = inText[i];
		if (c != first && c != capital) {
			if (unsigned(c) - 0x20u < 0x5Fu || unsigned(c) - 0x09u < 5u)
				continue;
			return PlainSearch::kUndecided;
		}
		// A folded unit equal to the pattern's is printable ASCII itself.
		if (!restMatches(i))
			continue;
		if (i + count < size && !IsPlainASCII(inText[i + count]))
			return PlainSearch::kUndecided; // what follows could join the match
		outAt = i;
		return PlainSearch::kFound;
	}
	// Fewer units than the pattern's are left: none matches unless one weighs otherwise.
	for (; i < size; ++i)
		if (!IsPlainASCII(inText[i]))
			return PlainSearch::kUndecided;
	return PlainSearch::kNone;
}

// --- Searches

namespace {

// A pattern's units folded by case when it is printable ASCII throughout: a short one on the
// stack (most searched patterns are), a longer one in a string.
class FoldedPattern {
public:
	// False, when a unit is not printable ASCII.
	[[gnu::always_inline]] bool Fold(std::u16string_view inPattern)
	{
		const size_t count = inPattern.size();
		UniChar* folded = fShort;
		if (count > kShort) {
			fLong.resize(count);
			folded = fLong.data();
		}
		for (size_t k = 0; k < count; ++k) {
			const UniChar c = inPattern[k];
			if (unsigned(c) - 0x20u >= 0x5Fu)
				return false;
			folded[k] = unsigned(c) - 'A' <= 25u ? UniChar(c + 32) : c;
		}
		fView = std::u16string_view(folded, count);
		return true;
	}
	FoldedPattern() = default;
	FoldedPattern(const FoldedPattern&) = delete;
	FoldedPattern& operator=(const FoldedPattern&) = delete;
	std::u16string_view View() const { return fView; }
	size_t size() const { return fView.size(); }
	UniChar operator[](size_t inAt) const { return fView[inAt]; }

private:
	static constexpr size_t kShort = 32;
	UniChar fShort[kShort];
	std::u16string fLong;
	std::u16string_view fView;
};

} // namespace

// A pooled search set to the pattern and text (the pool saves building one per call).
std::unique_ptr<icu::StringSearch> VCollator::Impl::AcquireSearch(std::u16string_view inText, std::u16string_view inPattern, UErrorCode& ioStatus)
{
	std::unique_ptr<icu::StringSearch> search;
	{
		std::lock_guard<std::mutex> lock(searchMutex);
		if (!searches.empty()) {
			search = std::move(searches.back());
			searches.pop_back();
		}
	}
	icu::UnicodeString pattern = Alias(inPattern);
	icu::UnicodeString text = Alias(inText);
	if (search) {
		search->setPattern(pattern, ioStatus);
		search->setText(text, ioStatus);
	} else
		search = std::make_unique<icu::StringSearch>(pattern, text, primary.get(), nullptr, ioStatus);
	return search;
}

void VCollator::Impl::ReleaseSearch(std::unique_ptr<icu::StringSearch> inSearch)
{
	std::lock_guard<std::mutex> lock(searchMutex);
	if (searches.size() < 8)
		searches.push_back(std::move(inSearch));
}

int32_t VCollator::Impl::Search(std::u16string_view inText, std::u16string_view inPattern, bool inLast, int32_t* outLength)
{
	*outLength = 0;
	if (inText.empty() || inPattern.empty() || inText.size() > size_t(INT32_MAX))
		return USEARCH_DONE;
	UErrorCode status = U_ZERO_ERROR;
	std::unique_ptr<icu::StringSearch> search = AcquireSearch(inText, inPattern, status);
	int32_t pos = USEARCH_DONE;
	if (U_SUCCESS(status)) {
		pos = inLast ? search->last(status) : search->first(status);
		if (U_FAILURE(status))
			pos = USEARCH_DONE;
		else if (pos != USEARCH_DONE)
			*outLength = search->getMatchedLength();
	}
	if (U_SUCCESS(status))
		ReleaseSearch(std::move(search));
	return pos;
}

size_t VCollator::Impl::SafeCut(std::u16string_view inText, size_t inAt) const
{
	const RankTables* tables = ranks.load(std::memory_order_acquire);
	if (!tables)
		tables = prototype->madeRanks.load(std::memory_order_acquire);
	if (!plain && !tables)
		return inText.size();
	auto single = [&](UniChar c) { return (plain && c < 128 && plain->primary[c] != 0) || (tables && IsSimple(*tables, c)); };
	for (size_t at = std::max<size_t>(inAt, 1); at < inText.size(); ++at)
		if (single(inText[at]) && single(inText[at - 1]) && !(inText[at - 1] == '\r' && inText[at] == '\n'))
			return at;
	return inText.size();
}

int32_t VCollator::Impl::SearchAhead(std::u16string_view inText, std::u16string_view inPattern, int32_t* outLength)
{
	for (size_t window = std::max(kHeldTextLength, 4 * inPattern.size()); window < inText.size() / 2; window *= 4) {
		const size_t cut = SafeCut(inText, window);
		if (cut >= inText.size() / 2)
			break;
		// A match that began before another found in the window and crossed the cut would hold
		// it and the character after the cut, whose primary weight the pattern cannot spare.
		const int32_t pos = Search(inText.substr(0, cut), inPattern, false, outLength);
		if (pos != USEARCH_DONE)
			return pos;
	}
	return Search(inText, inPattern, false, outLength);
}

bool VCollator::Impl::SearchHeld(std::u16string_view inText, std::shared_ptr<const void> inHolder, std::u16string_view inPattern, int32_t inStart, int32_t& outPos, int32_t& outLength)
{
	const std::u16string_view text = inText;
	if (text.size() < kHeldTextLength || text.size() > size_t(INT32_MAX) || inStart < 0 || size_t(inStart) >= text.size() || inPattern.empty())
		return false;
	std::unique_ptr<HeldSearch> search;
	{
		std::lock_guard<std::mutex> lock(searchMutex);
		search = std::move(held);
	}
	const bool same = search && search->fText.data() == text.data() && search->fText.size() == text.size() && search->fPattern == inPattern;
	auto giveBack = [&] {
		std::lock_guard<std::mutex> lock(searchMutex);
		if (!held)
			held = std::move(search);
	};
	// The search goes on in the whole text: the same as a search of the text from inStart when
	// no character near the cut takes part in a sequence (a contraction, a combining mark, a
	// surrogate pair, CR LF) that the cut would split. A text searched again pays for the tables.
	if (inStart > 0) {
		const RankTables* tables = Ranks(same);
		bool free = tables != nullptr && !(text[size_t(inStart) - 1] == '\r' && text[size_t(inStart)] == '\n');
		for (int32_t at = std::max(0, inStart - 3); free && at < std::min<int32_t>(int32_t(text.size()), inStart + 3); ++at)
			free = IsSimple(*tables, text[size_t(at)]) || text[size_t(at)] < 0x20; // controls take part in no contraction
		if (!free) {
			giveBack();
			return false;
		}
	}
	UErrorCode status = U_ZERO_ERROR;
	if (!same) {
		if (!search)
			search = std::make_unique<HeldSearch>();
		search->fHolder = std::move(inHolder);
		search->fText = text;
		search->fPattern.assign(inPattern);
		const icu::UnicodeString pattern = Alias(inPattern);
		const icu::UnicodeString whole = Alias(text);
		if (search->fSearch) {
			search->fSearch->setPattern(pattern, status);
			search->fSearch->setText(whole, status);
		} else {
			search->fSearch = std::make_unique<icu::StringSearch>(pattern, whole, primary.get(), nullptr, status);
		}
	}
	outPos = U_SUCCESS(status) ? search->fSearch->following(inStart, status) : USEARCH_DONE;
	outLength = 0;
	if (U_FAILURE(status))
		return false; // dropped: the next call makes it again
	if (outPos != USEARCH_DONE)
		outLength = search->fSearch->getMatchedLength();
	giveBack();
	return true;
}

void VCollator::Impl::SearchAll(std::u16string_view inText, std::u16string_view inPattern, sLONG inMaxCount, std::vector<std::pair<sLONG, sLONG>>& outMatches)
{
	if (inText.empty() || inPattern.empty() || inText.size() > size_t(INT32_MAX))
		return;
	UErrorCode status = U_ZERO_ERROR;
	std::unique_ptr<icu::StringSearch> search = AcquireSearch(inText, inPattern, status);
	if (U_SUCCESS(status)) {
		for (int32_t pos = search->first(status); U_SUCCESS(status) && pos != USEARCH_DONE && sLONG(outMatches.size()) < inMaxCount; pos = search->next(status))
			outMatches.emplace_back(sLONG(pos), sLONG(search->getMatchedLength()));
	}
	if (U_SUCCESS(status))
		ReleaseSearch(std::move(search));
}

template <class Found>
bool VCollator::Impl::SearchAroundComplex(std::u16string_view inText, std::u16string_view inPattern, const RankTables& inRanks, size_t inMostWindow, Found inFound)
{
	const size_t count = inPattern.size();
	const size_t size = inText.size();
	if (count == 0 || size > size_t(INT32_MAX))
		return false;
	// Simple characters weigh one primary weight each, as each of the pattern's: a match that
	// begins among them ends after exactly count of them. A window reaches this far past the
	// characters it holds (a few more, so that no contraction of the dialect crosses a cut).
	const size_t margin = std::max<size_t>(count, 3) + 1;
	const uint16_t* rank = inRanks.primaryRank.data();
	auto rankOf = [&](size_t at) -> uint16_t { return inText[at] < RankTables::kTableSize ? rank[inText[at]] : 0; };
	auto cutAt = [&](size_t at) { return at == 0 || at == size || (rankOf(at - 1) != 0 && rankOf(at) != 0 && !(inText[at - 1] == '\r' && inText[at] == '\n')); };
	const uint16_t first = rank[inPattern[0]];
	std::unique_ptr<icu::StringSearch> search;
	auto handOver = [&] {
		if (search)
			ReleaseSearch(std::move(search));
		return false;
	};
	// The starts from inFrom before inBefore, by ranks; outStopped when inFound wants no more.
	auto scanStarts = [&](size_t inFrom, size_t inBefore, bool& outStopped) {
		size_t at = inFrom;
		outStopped = false;
		while (at < inBefore && at + count <= size) {
			if (rankOf(at) == first) {
				size_t k = 1;
				while (k < count && rankOf(at + k) == rank[inPattern[k]])
					++k;
				if (k == count) {
					if (!inFound(at, count)) {
						outStopped = true;
						return at;
					}
					at += count;
					continue;
				}
			}
			++at;
		}
		return at;
	};
	// The first other character is looked for a stretch at a time: a search that stops at a
	// match near its start does not read the whole text.
	const size_t stretch = std::max<size_t>(256, 8 * margin);
	size_t pos = 0;
	while (pos < size) {
		const size_t looked = size - pos > stretch ? pos + stretch : size;
		size_t complex = pos;
		while (complex < looked && rankOf(complex) != 0)
			++complex;
		if (complex == looked && looked < size) {
			// Simple throughout: its starts far enough from the stretch's end (the window of
			// an other character further on begins a cut at most two units before its margin).
			bool stopped = false;
			pos = scanStarts(pos, looked - margin - 2, stopped);
			if (stopped) {
				handOver();
				return true;
			}
			continue;
		}
		// Where the window begins: a cut at least margin before the first other character.
		size_t windowStart = size;
		if (complex < size) {
			windowStart = pos;
			for (size_t at = complex >= margin ? complex - margin : 0; at > pos; --at)
				if (cutAt(at)) {
					windowStart = at;
					break;
				}
		}
		// The starts before the window, by ranks: each match and the character after it simple.
		bool stopped = false;
		const size_t at = scanStarts(pos, windowStart, stopped);
		if (stopped) {
			handOver();
			return true;
		}
		if (complex == size)
			return true;
		windowStart = std::max(windowStart, at);
		if (!cutAt(windowStart))
			return handOver();
		// Where it ends: a cut margin past the last other character before a long enough simple run.
		size_t windowEnd = size;
		for (size_t run = complex;;) {
			while (run < size && rankOf(run) == 0)
				++run;
			if (run - windowStart > inMostWindow)
				return handOver();
			size_t next = run;
			while (next < size && rankOf(next) != 0)
				++next;
			if (next - run >= margin + 2) {
				windowEnd = run + margin;
				if (!cutAt(windowEnd))
					++windowEnd;
				break;
			}
			if (next == size)
				break;
			run = next;
		}
		if (windowEnd - windowStart > inMostWindow)
			return handOver();
		UErrorCode status = U_ZERO_ERROR;
		const std::u16string_view window = inText.substr(windowStart, windowEnd - windowStart);
		if (!search)
			search = AcquireSearch(window, inPattern, status);
		else {
			const icu::UnicodeString text = Alias(window);
			search->setText(text, status);
		}
		size_t searched = windowStart; // where the next match may begin
		for (int32_t found = U_SUCCESS(status) ? search->first(status) : USEARCH_DONE; U_SUCCESS(status) && found != USEARCH_DONE; found = search->next(status)) {
			const size_t length = size_t(search->getMatchedLength());
			searched = windowStart + size_t(found) + length;
			if (!inFound(windowStart + size_t(found), length)) {
				ReleaseSearch(std::move(search));
				return true;
			}
		}
		if (U_FAILURE(status))
			return false;
		if (windowEnd == size)
			break;
		// A match that crosses the window's end is made of the simple characters after its run.
		pos = std::max(searched, windowEnd - count + 1);
	}
	if (search)
		ReleaseSearch(std::move(search));
	return true;
}

// --- The collator

VCollator::VCollator(DialectCode inDialect, uBYTE inOptions)
	: fImpl(std::make_unique<Impl>())
	, fDialect(inDialect)
	, fOptions(inOptions)
{
	CollatorPrototype* prototype = GetPrototype(LocaleOfDialect(inDialect));
	if (!prototype)
		throw std::runtime_error("ICU collator unavailable");
	fImpl->tertiary.reset(prototype->tertiary->clone());
	fImpl->primary.reset(prototype->tertiary->clone());
	fImpl->primary->setStrength(icu::Collator::PRIMARY);
	fImpl->prototype = prototype;
	// No tailoring: the root collation, whose weights of printable ASCII the tests check.
	UErrorCode status = U_ZERO_ERROR;
	const icu::RuleBasedCollator& primary = *fImpl->primary;
	fImpl->asciiFoldsByCase = primary.getRules().length() == 0 && primary.getAttribute(UCOL_ALTERNATE_HANDLING, status) == UCOL_NON_IGNORABLE
		&& primary.getAttribute(UCOL_NUMERIC_COLLATION, status) == UCOL_OFF && primary.getAttribute(UCOL_CASE_LEVEL, status) == UCOL_OFF
		&& primary.getAttribute(UCOL_NORMALIZATION_MODE, status) == UCOL_OFF && U_SUCCESS(status);
	if (fImpl->asciiFoldsByCase)
		fImpl->plain = prototype->GetPlainRanks();
	fPlainPrimary = fImpl->plain ? fImpl->plain->primary.data() : nullptr;
}

bool VCollator::FoldsPrintableASCIIByCase() const
{
	return fImpl->asciiFoldsByCase;
}

VCollator::~VCollator() = default;

uint32_t VCollator::GetUsesBeforeShortcut()
{
	return kUsesBeforeShortcut;
}

// --- Comparison and sort keys

CompareResult VCollator::CompareString(std::u16string_view inText1, std::u16string_view inText2, bool inWithDiacritics) const
{
	size_t equalPrefix = 0;
	if (const PlainRanks* plain = fImpl->plain) {
		const CompareResult order = PlainCompare(*plain, inText1, inText2, inWithDiacritics, equalPrefix);
		if (order != CR_UNRORDERED)
			return order;
	}
	CompareResult fast = fImpl->FastCompare(inText1, inText2, inWithDiacritics, equalPrefix);
	if (fast != CR_UNRORDERED)
		return fast;
	UErrorCode status = U_ZERO_ERROR;
	const icu::Collator& coll = inWithDiacritics ? *fImpl->tertiary : *fImpl->primary;
	UCollationResult r = coll.compare(inText1.data(), int32_t(inText1.size()), inText2.data(), int32_t(inText2.size()), status);
	if (r == UCOL_EQUAL && inWithDiacritics)
		return CompareUnits(inText1, inText2);
	return FromUCol(r);
}

void VCollator::GetSortKey(std::u16string_view inText, std::string& outKey) const
{
	// One call for the common short key: ICU answers the size it needs when it is more.
	uint8_t buffer[256];
	int32_t size = fImpl->tertiary->getSortKey(inText.data(), int32_t(inText.size()), buffer, int32_t(sizeof(buffer)));
	if (size <= int32_t(sizeof(buffer))) {
		outKey.assign(reinterpret_cast<const char*>(buffer), size_t(std::max(size, 0)));
	} else {
		outKey.assign(size_t(size), '\0');
		fImpl->tertiary->getSortKey(inText.data(), int32_t(inText.size()), reinterpret_cast<uint8_t*>(outKey.data()), size);
	}
	// The key ends with its 0 terminator: texts equal under collation follow by their units.
	for (char16_t unit : inText) {
		outKey.push_back(char(unit >> 8));
		outKey.push_back(char(unit & 0xFF));
	}
}

void VCollator::GetPrimarySortKey(std::u16string_view inText, std::string& outKey) const
{
	icu::UnicodeString text(false, inText.data(), int32_t(inText.size()));
	int32_t size = fImpl->primary->getSortKey(text, nullptr, 0);
	outKey.assign(size_t(std::max(size, 0)), '\0');
	if (size > 0)
		fImpl->primary->getSortKey(text, reinterpret_cast<uint8_t*>(outKey.data()), size);
	while (!outKey.empty() && outKey.back() == '\0')
		outKey.pop_back();
}

bool VCollator::GetSimplePrimaryKey(std::u16string_view inText, std::u16string& outKey) const
{
	// The ranks FastCompare compares: equal keys are what it answers as equal.
	const RankTables& ranks = *fImpl->Ranks(true);
	outKey.resize(inText.size());
	for (size_t i = 0; i < inText.size(); ++i) {
		if (!Impl::IsSimple(ranks, inText[i])) {
			outKey.clear();
			return false;
		}
		outKey[i] = char16_t(ranks.primaryRank[inText[i]]);
	}
	return true;
}

bool VCollator::AppendSimpleSortKey(std::u16string_view inText, std::string& ioKey) const
{
	// What PlainCompare (or FastCompare) compares with diacritics, in its order: the primary
	// ranks (none is 0, so that the 0 after them puts a shorter text first), the tertiary
	// ranks, the units (left out where the tertiary ranks tell the characters apart).
	const size_t start = ioKey.size();
	const size_t n = inText.size();
	if (const PlainRanks* plain = fImpl->plain) {
		const uint8_t* primary = plain->primary.data();
		const uint8_t* tertiary = plain->tertiary.data();
		const size_t length = 2 * n + 1 + (plain->tertiaryTellsUnits ? 0 : n);
		// Written on the stack and appended once: most keys are short.
		char buffer[256];
		std::string room;
		char* const key = length <= sizeof(buffer) ? buffer : (room.resize(length), room.data());
		// Each character read once, its ranks (and unit) written to their parts of the key.
		char* const tertiaries = key + n + 1;
		if (plain->tertiaryTellsUnits) {
			for (size_t k = 0; k < n; ++k) {
				const UniChar c = inText[k];
				if (c >= 128 || tertiary[c] == 0)
					return false;
				key[k] = char(primary[c]);
				tertiaries[k] = char(tertiary[c]);
			}
		} else {
			char* const units = tertiaries + n;
			for (size_t k = 0; k < n; ++k) {
				const UniChar c = inText[k];
				if (c >= 128 || tertiary[c] == 0)
					return false;
				key[k] = char(primary[c]);
				tertiaries[k] = char(tertiary[c]);
				units[k] = char(c);
			}
		}
		key[n] = 0;
		ioKey.append(key, length);
		return true;
	}
	// The rank tables' ranks take two bytes, most significant first.
	const RankTables& ranks = *fImpl->Ranks(true);
	for (UniChar c : inText)
		if (!Impl::IsSimpleWithCase(ranks, c))
			return false;
	ioKey.resize(start + 6 * n + 2);
	char* key = ioKey.data() + start;
	auto put = [&key](uint16_t inUnit) {
		*key++ = char(inUnit >> 8);
		*key++ = char(inUnit & 0xFF);
	};
	for (UniChar c : inText)
		put(ranks.primaryRank[c]);
	put(0);
	for (UniChar c : inText)
		put(ranks.tertiaryRank[c]);
	for (UniChar c : inText)
		put(c);
	return true;
}

size_t VCollator::AppendSimpleSortKeys(const std::u16string_view* inTexts, size_t inCount, std::string& ioKeys, size_t* outEnds) const
{
	const PlainRanks* plain = fImpl->plain;
	if (!plain) {
		for (size_t i = 0; i < inCount; ++i) {
			if (!AppendSimpleSortKey(inTexts[i], ioKeys))
				return i;
			outEnds[i] = ioKeys.size();
		}
		return inCount;
	}
	// The room of a batch of keys made at once, each key written in place (see
	// AppendSimpleSortKey); batches keep a text without a key from costing more than one.
	constexpr size_t kBatch = 256;
	const uint8_t* const primary = plain->primary.data();
	const uint8_t* const tertiary = plain->tertiary.data();
	auto write = [&](auto inWithUnits) -> size_t {
		constexpr bool withUnits = decltype(inWithUnits)::value;
		constexpr size_t perUnit = withUnits ? 3 : 2;
		size_t at = ioKeys.size();
		size_t batchEnd = 0;
		char* keys = nullptr;
		for (size_t i = 0; i < inCount; ++i) {
			if (i == batchEnd) {
				batchEnd = std::min(inCount, i + kBatch);
				size_t total = at;
				for (size_t j = i; j < batchEnd; ++j)
					total += perUnit * inTexts[j].size() + 1;
				ioKeys.resize(total);
				keys = ioKeys.data();
			}
			const UniChar* const text = inTexts[i].data();
			const size_t n = inTexts[i].size();
			char* const key = keys + at;
			char* const tertiaries = key + n + 1;
			for (size_t k = 0; k < n; ++k) {
				const UniChar c = text[k];
				const uint8_t rank = c < 128 ? tertiary[c] : 0;
				if (rank == 0) {
					ioKeys.resize(at);
					return i;
				}
				key[k] = char(primary[c]);
				tertiaries[k] = char(rank);
				if constexpr (withUnits)
					tertiaries[n + k] = char(c);
			}
			key[n] = 0;
			at += perUnit * n + 1;
			outEnds[i] = at;
		}
		// The last batch's spare room given back.
		ioKeys.resize(at);
		return inCount;
	};
	return plain->tertiaryTellsUnits ? write(std::false_type()) : write(std::true_type());
}

VCollator::EqualProbe::EqualProbe(const VCollator& inCollator, std::u16string_view inProbe)
	: fCollator(inCollator)
	, fProbe(inProbe)
{
	const PlainRanks* plain = inCollator.fImpl->plain;
	if (!plain || !AllRanked(plain->primary.data(), inProbe))
		return;
	fRanks = plain->primary.data();
	fProbeRanks.resize(inProbe.size());
	for (size_t k = 0; k < inProbe.size(); ++k)
		fProbeRanks[k] = char(fRanks[inProbe[k]]);
	fFoldServes = plain->primaryTellsFolded && fFolded.Set(inProbe);
}

bool VCollator::EqualProbe::MatchesGenerally(std::u16string_view inText) const
{
	if (!fRanks)
		return fCollator.EqualString(inText, fProbe, false);
	// Two texts of plain ASCII are equal without diacritics when they have the same length and
	// the same primary ranks (see PlainCompare); a unit of any other character may weigh
	// nothing or join others.
	const size_t n = fProbeRanks.size();
	size_t k = 0;
	if (inText.size() == n)
		while (k < n && inText[k] < 128 && fRanks[inText[k]] == uint8_t(fProbeRanks[k]))
			++k;
	if (k == n && inText.size() == n)
		return true;
	for (UniChar c : inText.substr(k))
		if (c >= 128 || fRanks[c] == 0)
			// Past the plain test EqualString would make again.
			return fFoldServes ? fCollator.CompareString(inText, fProbe, false) == CR_EQUAL : fCollator.EqualString(inText, fProbe, false);
	return false;
}

CompareResult VCollator::CompareString(const UniChar* inText1, VIndex inSize1, const UniChar* inText2, VIndex inSize2, bool inWithDiacritics) const
{
	return CompareString(std::u16string_view(inText1, size_t(std::max<VIndex>(inSize1, 0))), std::u16string_view(inText2, size_t(std::max<VIndex>(inSize2, 0))), inWithDiacritics);
}

bool VCollator::EqualString(std::u16string_view inText1, std::u16string_view inText2, bool inWithDiacritics) const
{
	if (inWithDiacritics || inText1 == inText2)
		return inText1 == inText2;
	if (const PlainRanks* plain = fImpl->plain; plain && plain->primaryTellsFolded && std::min(inText1.size(), inText2.size()) >= kPlainBlockFrom)
		if (const PlainAnswer answer = EqualPlainByBlocks(inText1, inText2); answer != PlainAnswer::kUndecided)
			return answer == PlainAnswer::kYes;
	return CompareString(inText1, inText2, false) == CR_EQUAL;
}

// --- Finding

sLONG VCollator::FindString(std::u16string_view inText, std::u16string_view inPattern, sLONG inStart, bool inWithDiacritics, sLONG* outMatchLength) const
{
	return FindString(inText, nullptr, inPattern, inStart, inWithDiacritics, outMatchLength);
}

bool VCollator::FindUnitPlainly(std::u16string_view inText, UniChar inUnit, sLONG& outAt) const
{
	const size_t n = inText.size();
	if (n - 1 >= 15u || unsigned(inUnit) - 0x20u >= 0x5Fu || !fImpl->SearchesPlainASCII())
		return false;
	// SearchPlainASCII's answer for a pattern of one unit, unit by unit. A letter's two cases are
	// the same but for bit 5: set in the unit, it is the small one.
	const unsigned small = unsigned(inUnit) - 'A' <= 25u ? unsigned(inUnit) + 32u : unsigned(inUnit);
	const unsigned fold = small - 'a' <= 25u ? 0x20u : 0u;
	const UniChar* const units = inText.data();
	auto plain = [](unsigned inCode) { return inCode - 0x20u < 0x5Fu || inCode - 0x09u <= 4u; };
	for (size_t i = 0; i < n; ++i) {
		const unsigned unit = units[i];
		if ((unit | fold) == small) {
			// What follows could join the match.
			if (i + 1 < n && !plain(units[i + 1]))
				return false;
			outAt = sLONG(i);
			return true;
		}
		if (!plain(unit))
			return false;
	}
	outAt = -1;
	return true;
}

bool VCollator::FindPlainly(std::u16string_view inText, std::u16string_view inPattern, sLONG inStart, bool inWithDiacritics, sLONG& outAt, sLONG* outMatchLength) const
{
	if (outMatchLength)
		*outMatchLength = 0;
	outAt = -1;
	if (inStart < 0 || size_t(inStart) > inText.size())
		return true;
	if (inPattern.empty()) {
		outAt = inStart;
		return true;
	}
	if (inWithDiacritics) {
		const size_t p = FindUnits(inText, inPattern, size_t(inStart));
		if (p != std::u16string_view::npos) {
			outAt = sLONG(p);
			if (outMatchLength)
				*outMatchLength = sLONG(inPattern.size());
		}
		return true;
	}
	std::u16string_view rest = inText.substr(size_t(inStart));
	if (rest.empty())
		return true;
	// A printable character in a short text, unit by unit: SearchPlainASCII's answer without
	// folding the pattern or setting up its blocks.
	if (sLONG at = -1; inPattern.size() == 1 && rest.size() < 16 && unsigned(inPattern[0]) - 0x20u < 0x5Fu && fImpl->SearchesPlainASCII()) {
		if (!FindUnitPlainly(rest, inPattern[0], at))
			return false;
		if (at >= 0) {
			outAt = inStart + at;
			if (outMatchLength)
				*outMatchLength = 1;
		}
		return true;
	}
	if (FoldedPattern folded; fImpl->SearchesPlainASCII() && folded.Fold(inPattern)) {
		size_t at = 0;
		const Impl::PlainSearch found = Impl::SearchPlainASCII(rest, folded.View(), at);
		if (found == Impl::PlainSearch::kNone)
			return true;
		if (found == Impl::PlainSearch::kFound) {
			outAt = inStart + sLONG(at);
			if (outMatchLength)
				*outMatchLength = sLONG(inPattern.size());
			return true;
		}
	}
	return false;
}

sLONG VCollator::FindString(std::u16string_view inText, std::shared_ptr<const void> inHolder, std::u16string_view inPattern, sLONG inStart, bool inWithDiacritics, sLONG* outMatchLength) const
{
	if (sLONG at = -1; FindPlainly(inText, inPattern, inStart, inWithDiacritics, at, outMatchLength))
		return at;
	std::u16string_view rest = inText.substr(size_t(inStart));
	const RankTables* ranks = Impl::MayCutLineEnd(inPattern) ? nullptr : fImpl->Ranks(false, rest.size() / Impl::kCharactersPerUse);
	if (ranks && Impl::AllSimple(*ranks, inPattern)) {
		// The simple characters by their ranks, ICU only around the others.
		sLONG found = -1, foundLength = 0;
		if (fImpl->SearchAroundComplex(rest, inPattern, *ranks, Impl::kMostFirstWindow, [&](size_t inAt, size_t inLength) {
				found = sLONG(inAt);
				foundLength = sLONG(inLength);
				return false;
			})) {
			if (found < 0)
				return -1;
			if (outMatchLength)
				*outMatchLength = foundLength;
			return inStart + found;
		}
	}
	int32_t length = 0;
	int32_t pos = USEARCH_DONE;
	if (inHolder && fImpl->SearchHeld(inText, std::move(inHolder), inPattern, int32_t(inStart), pos, length)) {
		if (pos == USEARCH_DONE)
			return -1;
		if (outMatchLength)
			*outMatchLength = length;
		return sLONG(pos);
	}
	pos = fImpl->SearchAhead(rest, inPattern, &length);
	if (pos == USEARCH_DONE)
		return -1;
	if (outMatchLength)
		*outMatchLength = length;
	return inStart + pos;
}

std::vector<std::pair<sLONG, sLONG>> VCollator::FindStrings(std::u16string_view inText, std::u16string_view inPattern, bool inWithDiacritics, sLONG inMaxCount) const
{
	std::vector<std::pair<sLONG, sLONG>> matches;
	FindStrings(inText, inPattern, inWithDiacritics, inMaxCount, matches);
	return matches;
}

void VCollator::FindStrings(std::u16string_view inText, std::u16string_view inPattern, bool inWithDiacritics, sLONG inMaxCount, std::vector<std::pair<sLONG, sLONG>>& outMatches) const
{
	std::vector<std::pair<sLONG, sLONG>>& matches = outMatches;
	matches.clear();
	if (inPattern.empty() || inText.empty() || inMaxCount <= 0)
		return;
	const sLONG length = sLONG(inPattern.size());
	if (inWithDiacritics) {
		for (size_t p = FindUnits(inText, inPattern); p != std::u16string_view::npos && sLONG(matches.size()) < inMaxCount; p = FindUnits(inText, inPattern, p + inPattern.size()))
			matches.emplace_back(sLONG(p), length);
		return;
	}
	if (FoldedPattern folded; fImpl->SearchesPlainASCII() && folded.Fold(inPattern)) {
		// Each match is the one ICU finds next, its search going on past the match.
		bool decided = true;
		for (size_t from = 0; sLONG(matches.size()) < inMaxCount;) {
			size_t at = 0;
			const Impl::PlainSearch found = Impl::SearchPlainASCII(inText.substr(from), folded.View(), at);
			if (found != Impl::PlainSearch::kFound) {
				decided = found == Impl::PlainSearch::kNone;
				break;
			}
			matches.emplace_back(sLONG(from + at), length);
			from += at + inPattern.size();
		}
		if (decided)
			return;
		matches.clear();
	}
	// The simple characters by their ranks, ICU only around the others (else ICU searches it
	// all, its matches replacing these).
	const RankTables* ranks = Impl::MayCutLineEnd(inPattern) ? nullptr : fImpl->Ranks(false, inText.size() / Impl::kCharactersPerUse);
	if (ranks && Impl::AllSimple(*ranks, inPattern)) {
		if (fImpl->SearchAroundComplex(inText, inPattern, *ranks, inText.size(), [&](size_t inAt, size_t inLength) {
				matches.emplace_back(sLONG(inAt), sLONG(inLength));
				return sLONG(matches.size()) < inMaxCount;
			}))
			return;
		matches.clear();
	}
	fImpl->SearchAll(inText, inPattern, inMaxCount, matches);
}

bool VCollator::BeginsWith(std::u16string_view inText, std::u16string_view inPrefix, bool inWithDiacritics, sLONG* outMatchLength) const
{
	if (outMatchLength)
		*outMatchLength = 0;
	if (inPrefix.empty())
		return true;
	if (inWithDiacritics) {
		bool ok = inText.substr(0, inPrefix.size()) == inPrefix;
		if (ok && outMatchLength)
			*outMatchLength = sLONG(inPrefix.size());
		return ok;
	}
	if (FoldedPattern folded; fImpl->SearchesPlainASCII() && folded.Fold(inPrefix)) {
		// The prefix's units against the text's, and the unit after them, all plain ASCII.
		const size_t count = std::min(inText.size(), folded.size() + 1);
		size_t k = 0;
		while (k < count && Impl::IsPlainASCII(inText[k]) && (k == folded.size() || Impl::FoldASCII(inText[k]) == folded[k]))
			++k;
		if (k == count) {
			const bool ok = inText.size() >= folded.size();
			if (ok && outMatchLength)
				*outMatchLength = sLONG(inPrefix.size());
			return ok;
		}
		if (k < folded.size() && Impl::IsPlainASCII(inText[k]))
			return false; // a plain unit that differs
	}
	// The whole text must be simple: a contraction or an accent after the prefix could join it.
	const RankTables* ranks = fImpl->Ranks();
	if (ranks && inText.size() >= inPrefix.size() && Impl::AllSimple(*ranks, inPrefix) && Impl::AllSimple(*ranks, inText)) {
		bool ok = Impl::FastEqualAt(*ranks, inText, 0, inPrefix);
		if (ok && outMatchLength)
			*outMatchLength = sLONG(inPrefix.size());
		return ok;
	}
	sLONG len = 0;
	sLONG pos = FindString(inText, inPrefix, 0, false, &len);
	if (pos != 0)
		return false;
	if (outMatchLength)
		*outMatchLength = len;
	return true;
}

sLONG VCollator::FindSuffix(std::u16string_view inText, std::u16string_view inSuffix, bool inWithDiacritics, sLONG* outMatchLength) const
{
	*outMatchLength = 0;
	if (inSuffix.empty())
		return sLONG(inText.size());
	const RankTables* ranks = inWithDiacritics ? nullptr : fImpl->Ranks();
	if (inWithDiacritics || (ranks && Impl::AllSimple(*ranks, inSuffix) && Impl::AllSimple(*ranks, inText))) {
		if (inText.size() < inSuffix.size())
			return -1;
		size_t at = inText.size() - inSuffix.size();
		bool ok = inWithDiacritics ? inText.substr(at) == inSuffix : Impl::FastEqualAt(*ranks, inText, at, inSuffix);
		if (!ok)
			return -1;
		*outMatchLength = sLONG(inSuffix.size());
		return sLONG(at);
	}
	int32_t length = 0;
	int32_t pos = fImpl->Search(inText, inSuffix, true, &length);
	if (pos == USEARCH_DONE || size_t(pos) + size_t(length) != inText.size())
		return -1;
	*outMatchLength = length;
	return pos;
}

bool VCollator::EndsWith(std::u16string_view inText, std::u16string_view inSuffix, bool inWithDiacritics, sLONG* outMatchLength) const
{
	sLONG length = 0;
	sLONG pos = FindSuffix(inText, inSuffix, inWithDiacritics, &length);
	if (outMatchLength)
		*outMatchLength = pos < 0 ? 0 : length;
	return pos >= 0;
}

// --- Pattern matches

bool VCollator::EqualString_Like(std::u16string_view inText, std::u16string_view inPattern, bool inWithDiacritics) const
{
	// Two texts of plain characters, the pattern without a wildcard: equal when their primary
	// ranks are, unit for unit (each plain character weighs something and none joins another,
	// so texts of other lengths differ). Anything else takes the general road.
	if (const uint8_t* rank = fPlainPrimary; rank && !inWithDiacritics) {
		const UniChar wild = fWildChar;
		const size_t size = inPattern.size();
		const UniChar* const pattern = inPattern.data();
		auto plainPattern = [&](size_t inFrom) {
			for (size_t i = inFrom; i < size; ++i)
				if (pattern[i] >= 128 || rank[pattern[i]] == 0 || pattern[i] == wild)
					return false;
			return true;
		};
		// The units alike from the start (a unit the same as the pattern's plain one is plain).
		size_t i = 0;
		if (inText.size() == size) {
			const UniChar* const text = inText.data();
			for (; i < size; ++i) {
				const UniChar p = pattern[i];
				if (p >= 128 || rank[p] == 0 || p == wild)
					return MatchLikeGenerally(inText, inPattern, inWithDiacritics);
				const UniChar t = text[i];
				if (t != p && (t >= 128 || rank[t] != rank[p]))
					break;
			}
			if (i == size)
				return true;
		}
		// Unequal from there, when the rest of both is plain.
		if (plainPattern(i) && AllRanked(rank, inText.substr(i)))
			return false;
	}
	return MatchLikeGenerally(inText, inPattern, inWithDiacritics);
}

[[gnu::noinline]] bool VCollator::MatchLikeGenerally(std::u16string_view inText, std::u16string_view inPattern, bool inWithDiacritics) const
{
	// The pattern's pieces between wildcards; with COLL_IGNORES_MIDDLE_WILDCHAR only a wildcard
	// at either end splits it.
	bool middleWild = !(fOptions & COLL_IGNORES_MIDDLE_WILDCHAR);
	bool leading = !inPattern.empty() && inPattern.front() == fWildChar;
	bool trailing = inPattern.size() > (leading ? 1u : 0u) && inPattern.back() == fWildChar;
	if (!middleWild && !leading && !trailing)
		return EqualString(inText, inPattern, inWithDiacritics);
	if (middleWild && inPattern.find(fWildChar) == std::u16string_view::npos)
		return EqualString(inText, inPattern, inWithDiacritics);

	// The pieces before the first wildcard, after the last one and between them; with
	// diacritics, or with texts of plain characters, matched unit by unit.
	const bool plainText = fImpl->plain && AllRanked(fImpl->plain->primary.data(), inText);
	if (inWithDiacritics || plainText) {
		std::u16string_view first, last, middle;
		if (middleWild) {
			const size_t firstWild = inPattern.find(fWildChar);
			const size_t lastWild = inPattern.rfind(fWildChar);
			first = inPattern.substr(0, firstWild);
			last = inPattern.substr(lastWild + 1);
			middle = firstWild < lastWild ? inPattern.substr(firstWild + 1, lastWild - firstWild - 1) : std::u16string_view();
		} else {
			std::u16string_view core = inPattern.substr(leading ? 1 : 0);
			core = core.substr(0, core.size() - (trailing ? 1 : 0));
			first = leading ? std::u16string_view() : core;
			last = trailing ? std::u16string_view() : core;
			middle = leading && trailing ? core : std::u16string_view();
		}
		if (inWithDiacritics)
			return MatchPieces(inText, first, last, middle, middleWild, fWildChar, [](UniChar a, UniChar b) { return a == b; });
		if (const PlainRanks* plain = fImpl->plain; plain && plainText) {
			const uint8_t* rank = plain->primary.data();
			bool ranked = AllRanked(rank, first) && AllRanked(rank, last);
			for (UniChar c : middle)
				ranked = ranked && ((middleWild && c == fWildChar) || (c < 128 && rank[c] != 0));
			if (ranked)
				return MatchPieces(inText, first, last, middle, middleWild, fWildChar, [rank](UniChar a, UniChar b) { return rank[a] == rank[b]; });
		}
	}

	std::vector<std::u16string_view> segments;
	if (middleWild) {
		size_t from = 0;
		for (;;) {
			size_t at = inPattern.find(fWildChar, from);
			segments.push_back(inPattern.substr(from, at == std::u16string_view::npos ? std::u16string_view::npos : at - from));
			if (at == std::u16string_view::npos)
				break;
			from = at + 1;
		}
	} else {
		std::u16string_view core = inPattern.substr(leading ? 1 : 0);
		core = core.substr(0, core.size() - (trailing ? 1 : 0));
		if (leading)
			segments.emplace_back();
		segments.push_back(core);
		if (trailing)
			segments.emplace_back();
	}
	if (segments.size() == 1)
		return EqualString(inText, segments.front(), inWithDiacritics);

	// The first piece is anchored at the start, the last at the end; the middle ones are
	// matched leftmost-first between them, which never rejects a text that another
	// placement would accept.
	size_t pos = 0;
	size_t end = inText.size();
	if (!segments.front().empty()) {
		sLONG len = 0;
		if (!BeginsWith(inText, segments.front(), inWithDiacritics, &len))
			return false;
		pos = size_t(len);
	}
	if (!segments.back().empty()) {
		sLONG len = 0;
		sLONG at = FindSuffix(inText.substr(pos), segments.back(), inWithDiacritics, &len);
		if (at < 0)
			return false;
		end = pos + size_t(at);
	}
	std::u16string_view window = inText.substr(0, end);
	for (size_t i = 1; i + 1 < segments.size(); ++i) {
		if (segments[i].empty())
			continue;
		sLONG len = 0;
		sLONG found = FindString(window, segments[i], sLONG(pos), inWithDiacritics, &len);
		if (found < 0)
			return false;
		pos = size_t(found + len);
	}
	return pos <= end;
}

bool VCollator::EqualString_Like(const UniChar* inText, VIndex inSize, const UniChar* inPattern, VIndex inPatternSize, bool inWithDiacritics) const
{
	return EqualString_Like(std::u16string_view(inText, size_t(std::max<VIndex>(inSize, 0))), std::u16string_view(inPattern, size_t(std::max<VIndex>(inPatternSize, 0))), inWithDiacritics);
}

CompareResult VCollator::CompareString_Like(std::u16string_view inText1, std::u16string_view inText2, bool inWithDiacritics) const
{
	bool secondIsPattern = inText2.find(fWildChar) != std::u16string_view::npos;
	bool firstIsPattern = !secondIsPattern && inText1.find(fWildChar) != std::u16string_view::npos;
	if (secondIsPattern && EqualString_Like(inText1, inText2, inWithDiacritics))
		return CR_EQUAL;
	if (firstIsPattern && EqualString_Like(inText2, inText1, inWithDiacritics))
		return CR_EQUAL;
	return CompareString(inText1, inText2, inWithDiacritics);
}

CompareResult VCollator::CompareString_Like(const UniChar* inText1, VIndex inSize1, const UniChar* inText2, VIndex inSize2, bool inWithDiacritics) const
{
	return CompareString_Like(std::u16string_view(inText1, size_t(std::max<VIndex>(inSize1, 0))), std::u16string_view(inText2, size_t(std::max<VIndex>(inSize2, 0))), inWithDiacritics);
}

} // namespace ulmo
