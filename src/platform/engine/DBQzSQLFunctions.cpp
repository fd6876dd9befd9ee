/*
 * Gives a SQLite connection the engine's text comparison, its lookups in bound lists and its
 * keyword tokenizer. Register installs them, and SQLite then calls them while statements run. The
 * tokenizer and qz_keyword cut texts by the same ICU word rules, and KeywordIndexMatch applies
 * these rules to tell whether a searched word can be put to the index. The functions share
 * collators and word iterators kept by each thread, while a tokenizer owns its own. Position maps
 * and member lists are only borrowed through bound pointers, so they must outlive the statement's
 * run.
 */
#include "platform/engine/DBQzSQLFunctions.h"

#include "platform/engine/DBQzCollation.h"

// The loadable extension compiles this file too, reaching SQLite through the loader's table.
#ifdef QZ_SQLITE_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

using namespace ulmo;

namespace {

// --- Collators of the functions' collation argument. Making an ICU collator costs far more
// than most queries' own steps, and SQLite drops a statement's auxiliary data whenever the
// statement is reset, so each thread keeps the last few it made, by collation name.

struct KeywordMatcher {
	// A break iterator holds the text it walks through, so a matcher serves one thread only;
	// KeptData sees to that.
	std::unique_ptr<VCollator> fCollator;
	std::unique_ptr<icu::BreakIterator> fWords;
};

VCollator* NewCollator(sqlite3_value* inName)
{
	const char* name = reinterpret_cast<const char*>(sqlite3_value_text(inName));
	DialectCode dialect = 0;
	uBYTE options = 0;
	if (!name || !DBQzCollation::ParseName(name, &dialect, &options))
		return nullptr;
	// An exception must not pass through SQLite's C code, so it becomes null here, which KeptData
	// turns into an SQL error.
	try {
		return new VCollator(dialect, options);
	} catch (const std::exception&) {
		return nullptr;
	}
}

// Each type T has its own list, so collators and matchers do not push each other out. The pointer
// returned stays owned by the list and is good until a later call on this thread drops its entry,
// so callers use it at once and do not store it.
template <class T>
T* KeptData(sqlite3_context* inContext, T* (*inMake)(sqlite3_value*), sqlite3_value* inName)
{
	struct Kept {
		std::string fName;
		std::unique_ptr<T> fMade;
	};
	constexpr size_t kKept = 8;
	thread_local std::vector<Kept> kept; // most recently used last
	const char* name = reinterpret_cast<const char*>(sqlite3_value_text(inName));
	std::string_view key = name ? std::string_view(name) : std::string_view();
	for (size_t i = kept.size(); i-- > 0;) {
		if (kept[i].fName == key) {
			// With A, B and C kept, asking for A turns the list into B, C, A. The front is then
			// the entry unused for longest, the one erased when a ninth name comes.
			if (i + 1 != kept.size())
				std::rotate(kept.begin() + std::ptrdiff_t(i), kept.begin() + std::ptrdiff_t(i) + 1, kept.end());
			return kept.back().fMade.get();
		}
	}
	std::unique_ptr<T> made(inMake(inName));
	// A name that fails is not kept, so each call with it tries again and reports the error again.
	if (!made) {
		sqlite3_result_error(inContext, "unknown collation", -1);
		return nullptr;
	}
	if (kept.size() == kKept)
		kept.erase(kept.begin());
	kept.push_back(Kept{ std::string(key), std::move(made) });
	return kept.back().fMade.get();
}

KeywordMatcher* NewKeywordMatcher(sqlite3_value* inName)
{
	std::unique_ptr<VCollator> collator(NewCollator(inName));
	if (!collator)
		return nullptr;
	UErrorCode status = U_ZERO_ERROR;
	// The root locale makes the cutting the same for every collation; only the comparison of words
	// changes with it.
	std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
	if (U_FAILURE(status) || !words)
		return nullptr;
	auto* matcher = new (std::nothrow) KeywordMatcher;
	if (matcher) {
		matcher->fCollator = std::move(collator);
		matcher->fWords = std::move(words);
	}
	return matcher;
}

std::u16string_view TextOf(sqlite3_value* inValue)
{
	// The text must be asked for before its size, since this call may convert the value to UTF-16
	// and the size is that of the converted form. The view lasts only as long as SQLite keeps that
	// form.
	auto* text = static_cast<const char16_t*>(sqlite3_value_text16(inValue));
	return text ? std::u16string_view(text, size_t(sqlite3_value_bytes16(inValue)) / sizeof(char16_t)) : std::u16string_view();
}

bool MatchWords(icu::BreakIterator& ioWords, const VCollator& inCollator, std::u16string_view inText, std::u16string_view inWord)
{
	// An empty word matches nothing, not even an empty text.
	if (inWord.empty())
		return false;
	icu::UnicodeString text(false, inText.data(), int32_t(inText.size())); // read-only alias
	ioWords.setText(text);
	int32_t start = ioWords.first();
	for (int32_t end = ioWords.next(); end != icu::BreakIterator::DONE; start = end, end = ioWords.next()) {
		// This status marks the stretches between words: "red car" gives "red", a space that is
		// skipped, and "car".
		if (ioWords.getRuleStatus() == UBRK_WORD_NONE)
			continue;
		if (inCollator.EqualString_Like(inText.substr(size_t(start), size_t(end - start)), inWord, false))
			return true;
	}
	return false;
}

// qz_like(text, pattern, collation): null for a null text or pattern.
void LikeFunction(sqlite3_context* inContext, int, sqlite3_value** inArgs)
{
	if (sqlite3_value_type(inArgs[0]) == SQLITE_NULL || sqlite3_value_type(inArgs[1]) == SQLITE_NULL)
		return sqlite3_result_null(inContext);
	VCollator* collator = KeptData<VCollator>(inContext, &NewCollator, inArgs[2]);
	// When there is no collator, KeptData has already set the error as the function's answer.
	if (collator)
		sqlite3_result_int(inContext, collator->EqualString_Like(TextOf(inArgs[0]), TextOf(inArgs[1]), false) ? 1 : 0);
}

// qz_keyword(text, word, collation): null for a null text or word.
void KeywordFunction(sqlite3_context* inContext, int, sqlite3_value** inArgs)
{
	if (sqlite3_value_type(inArgs[0]) == SQLITE_NULL || sqlite3_value_type(inArgs[1]) == SQLITE_NULL)
		return sqlite3_result_null(inContext);
	KeywordMatcher* matcher = KeptData<KeywordMatcher>(inContext, &NewKeywordMatcher, inArgs[2]);
	if (matcher)
		sqlite3_result_int(inContext, MatchWords(*matcher->fWords, *matcher->fCollator, TextOf(inArgs[0]), TextOf(inArgs[1])) ? 1 : 0);
}

// qz_position(pointer, number): null for a number the map does not hold, or no map.
void PositionFunction(sqlite3_context* inContext, int, sqlite3_value** inArgs)
{
	// SQLite gives the pointer back only under the type name it was bound with, so an ordinary
	// number or text yields null here.
	auto* map = static_cast<const DBQzPositionMap*>(sqlite3_value_pointer(inArgs[0], kDBQzPositionsPointer));
	if (!map || sqlite3_value_type(inArgs[1]) != SQLITE_INTEGER)
		return sqlite3_result_null(inContext);
	// Positions are stored from number fBase on, and a negative one marks a number that is not
	// held. With fBase 100 and fCount 3, number 101 reads entry 1, while 99 and 103 give null.
	sqlite3_int64 index = sqlite3_value_int64(inArgs[1]) - map->fBase;
	if (index < 0 || sqlite3_uint64(index) >= map->fCount || map->fPositions[index] < 0)
		return sqlite3_result_null(inContext);
	sqlite3_result_int64(inContext, map->fPositions[index]);
}

// --- qz_members: an eponymous table-valued function over a bound list of record numbers.

enum MembersColumn {
	kValue = 0,
	kPosition = 1,
	kPointer = 2
};

struct MembersCursor {
	// Must stay the first member: SQLite hands back the address of this base, and Cursor casts it
	// to the whole.
	sqlite3_vtab_cursor fBase;
	const DBQzMemberList* fList = nullptr;
	size_t fAt = 0;
};

int MembersConnect(sqlite3* inDB, void*, int, const char* const*, sqlite3_vtab** outTable, char**)
{
	// A hidden column of a table-valued function takes its argument: qz_members(?1) reaches
	// MembersBestIndex as the constraint ptr = ?1.
	int rc = sqlite3_declare_vtab(inDB, "CREATE TABLE x(value INTEGER, pos INTEGER, ptr HIDDEN)");
	if (rc != SQLITE_OK)
		return rc;
	auto* table = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
	if (!table)
		return SQLITE_NOMEM;
	*table = sqlite3_vtab{};
	*outTable = table;
	sqlite3_vtab_config(inDB, SQLITE_VTAB_INNOCUOUS);
	return SQLITE_OK;
}

int MembersDisconnect(sqlite3_vtab* inTable)
{
	sqlite3_free(inTable);
	return SQLITE_OK;
}

int MembersBestIndex(sqlite3_vtab*, sqlite3_index_info* ioInfo)
{
	// Only usable with the pointer given: a plan without it is refused.
	for (int i = 0; i < ioInfo->nConstraint; ++i) {
		const auto& constraint = ioInfo->aConstraint[i];
		if (constraint.iColumn == kPointer && constraint.op == SQLITE_INDEX_CONSTRAINT_EQ) {
			// In this join order the argument is not known yet. The code rejects this one plan,
			// and SQLite goes on to try others.
			if (!constraint.usable)
				return SQLITE_CONSTRAINT;
			// Makes the pointer the first argument of MembersFilter. The omit flag below is needed
			// as well: checked by SQLite itself, the equality would fail, because MembersColumn
			// answers null for ptr.
			ioInfo->aConstraintUsage[i].argvIndex = 1;
			ioInfo->aConstraintUsage[i].omit = 1;
			ioInfo->idxNum = 1;
			ioInfo->estimatedCost = 10;
			// Rows come in list order: an ORDER BY pos costs nothing.
			if (ioInfo->nOrderBy == 1 && ioInfo->aOrderBy[0].iColumn == kPosition && !ioInfo->aOrderBy[0].desc)
				ioInfo->orderByConsumed = 1;
			return SQLITE_OK;
		}
	}
	return SQLITE_CONSTRAINT;
}

int MembersOpen(sqlite3_vtab*, sqlite3_vtab_cursor** outCursor)
{
	auto* cursor = static_cast<MembersCursor*>(sqlite3_malloc(sizeof(MembersCursor)));
	if (!cursor)
		return SQLITE_NOMEM;
	// SQLite's allocation is raw memory, so the defaults are set by constructing in place. The
	// cursor owns nothing, which is why MembersClose can free it without a destructor.
	new (cursor) MembersCursor;
	*outCursor = &cursor->fBase;
	return SQLITE_OK;
}

int MembersClose(sqlite3_vtab_cursor* inCursor)
{
	sqlite3_free(inCursor);
	return SQLITE_OK;
}

MembersCursor* Cursor(sqlite3_vtab_cursor* inCursor)
{
	return reinterpret_cast<MembersCursor*>(inCursor);
}

int MembersFilter(sqlite3_vtab_cursor* inCursor, int inIndex, const char*, int inCount, sqlite3_value** inArgs)
{
	MembersCursor* cursor = Cursor(inCursor);
	// A pointer bound under another type name, or none at all, gives a null list, which MembersEof
	// treats as empty: no rows and no error.
	cursor->fList = inIndex == 1 && inCount == 1 ? static_cast<const DBQzMemberList*>(sqlite3_value_pointer(inArgs[0], kDBQzMembersPointer)) : nullptr;
	cursor->fAt = 0;
	return SQLITE_OK;
}

int MembersNext(sqlite3_vtab_cursor* inCursor)
{
	++Cursor(inCursor)->fAt;
	return SQLITE_OK;
}

int MembersEof(sqlite3_vtab_cursor* inCursor)
{
	MembersCursor* cursor = Cursor(inCursor);
	return !cursor->fList || cursor->fAt >= cursor->fList->fCount;
}

int MembersColumn(sqlite3_vtab_cursor* inCursor, sqlite3_context* inContext, int inColumn)
{
	MembersCursor* cursor = Cursor(inCursor);
	// SQLite asks for a column only while MembersEof answers false, so the list is there and fAt
	// is within it.
	if (inColumn == kValue)
		sqlite3_result_int64(inContext, cursor->fList->fNumbers[cursor->fAt]);
	else if (inColumn == kPosition)
		sqlite3_result_int64(inContext, sqlite3_int64(cursor->fAt));
	else
		sqlite3_result_null(inContext);
	return SQLITE_OK;
}

// The row's identity is its place in the list and not the record number, so a number listed twice
// still gives two distinct rows.
int MembersRowid(sqlite3_vtab_cursor* inCursor, sqlite3_int64* outRowid)
{
	*outRowid = sqlite3_int64(Cursor(inCursor)->fAt);
	return SQLITE_OK;
}

sqlite3_module MakeMembersModule()
{
	sqlite3_module module{};
	module.xConnect = &MembersConnect; // no xCreate: eponymous only
	module.xBestIndex = &MembersBestIndex;
	module.xDisconnect = &MembersDisconnect;
	module.xOpen = &MembersOpen;
	module.xClose = &MembersClose;
	module.xFilter = &MembersFilter;
	module.xNext = &MembersNext;
	module.xEof = &MembersEof;
	module.xColumn = &MembersColumn;
	module.xRowid = &MembersRowid;
	return module;
}

// Lives as long as the program, because SQLite keeps the address given in Register and not a copy.
const sqlite3_module kMembersModule = MakeMembersModule();

// --- qz_words: the FTS5 tokenizer of keyword indexes. Its argument is the collation name;
// it cuts texts into words as qz_keyword does and gives each word the hexadecimal digits of its
// collation key without diacritics, so that words equal under the collation share one term
// and a term's prefix is the key of the word's prefix.

struct WordTokenizer {
	std::unique_ptr<VCollator> fCollator;
	std::unique_ptr<icu::BreakIterator> fWords;
};

icu::BreakIterator* NewWordBreaks()
{
	UErrorCode status = U_ZERO_ERROR;
	std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
	return U_SUCCESS(status) ? words.release() : nullptr;
}

// Two digits for each byte keep the term plain ASCII whatever the key holds, and keep prefixes:
// bytes 2A 30 give "2a30", which begins with the "2a" of the shorter key. outTerm is replaced at
// each call, and ioKey is a buffer the caller reuses from word to word.
void AppendTerm(const VCollator& inCollator, std::u16string_view inWord, std::string& ioKey, std::string& outTerm)
{
	static const char kDigits[] = "0123456789abcdef";
	inCollator.GetPrimarySortKey(inWord, ioKey);
	outTerm.clear();
	for (char byte : ioKey) {
		outTerm.push_back(kDigits[(uint8_t(byte) >> 4) & 0xF]);
		outTerm.push_back(kDigits[uint8_t(byte) & 0xF]);
	}
}

int WordsCreate(void*, const char** inArgs, int inCount, Fts5Tokenizer** outTokenizer)
{
	*outTokenizer = nullptr;
	DialectCode dialect = 0;
	uBYTE options = 0;
	// FTS5 passes what follows the tokenizer's name in the table's SQL, which here must be the
	// collation name alone.
	if (inCount != 1 || !inArgs[0] || !DBQzCollation::ParseName(inArgs[0], &dialect, &options))
		return SQLITE_ERROR;
	auto* tokenizer = new (std::nothrow) WordTokenizer;
	if (!tokenizer)
		return SQLITE_NOMEM;
	try {
		tokenizer->fCollator = std::make_unique<VCollator>(dialect, options);
	} catch (const std::exception&) {
		delete tokenizer;
		return SQLITE_ERROR;
	}
	tokenizer->fWords.reset(NewWordBreaks());
	if (!tokenizer->fWords) {
		delete tokenizer;
		return SQLITE_ERROR;
	}
	*outTokenizer = reinterpret_cast<Fts5Tokenizer*>(tokenizer);
	return SQLITE_OK;
}

void WordsDelete(Fts5Tokenizer* inTokenizer)
{
	delete reinterpret_cast<WordTokenizer*>(inTokenizer);
}

int WordsTokenize(Fts5Tokenizer* inTokenizer, void* inContext, int, const char* inText, int inSize, int (*inToken)(void*, int, const char*, int, int, int))
{
	auto* tokenizer = reinterpret_cast<WordTokenizer*>(inTokenizer);
	if (!inText || inSize <= 0)
		return SQLITE_OK;
	// UTF-16 units with the byte offset in the UTF-8 text where each begins (one more at the end).
	std::u16string text;
	std::vector<int> offsets;
	text.reserve(size_t(inSize));
	offsets.reserve(size_t(inSize) + 1);
	const auto* bytes = reinterpret_cast<const uint8_t*>(inText);
	for (int32_t i = 0; i < inSize;) {
		int start = int(i);
		UChar32 c = 0;
		U8_NEXT(bytes, i, inSize, c);
		// A malformed sequence counts as one replacement character, so the words after it are
		// still indexed.
		if (c < 0)
			c = 0xFFFD;
		char16_t units[2];
		int32_t count = 0;
		U16_APPEND_UNSAFE(units, count, c);
		// A character of two units enters its starting byte twice, which keeps offsets in step
		// with text. For "a" and a two-byte letter the offsets are 0, 1 and the final 3, so a word
		// over units 0 to 2 covers bytes 0 to 3.
		for (int32_t k = 0; k < count; ++k) {
			text.push_back(units[k]);
			offsets.push_back(start);
		}
	}
	offsets.push_back(inSize);
	icu::BreakIterator& words = *tokenizer->fWords;
	words.setText(icu::UnicodeString(false, text.data(), int32_t(text.size())));
	std::string key;
	std::string term;
	int rc = SQLITE_OK;
	int32_t start = words.first();
	// A code other than SQLITE_OK from FTS5's callback ends the cutting and is returned unchanged,
	// as FTS5 expects.
	for (int32_t end = words.next(); rc == SQLITE_OK && end != icu::BreakIterator::DONE; start = end, end = words.next()) {
		if (words.getRuleStatus() == UBRK_WORD_NONE)
			continue;
		AppendTerm(*tokenizer->fCollator, std::u16string_view(text).substr(size_t(start), size_t(end - start)), key, term);
		// A word without a key gets no term; KeywordIndexMatch refuses such a word too, so the
		// index is not asked for it.
		if (!term.empty())
			rc = inToken(inContext, 0, term.data(), int(term.size()), offsets[size_t(start)], offsets[size_t(end)]);
	}
	// The iterator lives on in the tokenizer while the local text does not, so it is turned away
	// from that buffer.
	words.setText(icu::UnicodeString());
	return rc;
}

// FTS5's interface of the connection, or null when SQLite is built without it.
fts5_api* FTS5Of(sqlite3* inDB)
{
	fts5_api* api = nullptr;
	sqlite3_stmt* statement = nullptr;
	// FTS5 writes the address of its interface through the pointer bound to this call. Where the
	// function does not exist the preparation fails and api stays null.
	if (sqlite3_prepare_v2(inDB, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
		sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
		sqlite3_step(statement);
	}
	sqlite3_finalize(statement);
	return api;
}

} // namespace

namespace DBQzSQLFunctions {

int Register(sqlite3* inDB)
{
	// The two functions read their texts as UTF-16, and their answers depend on the arguments
	// alone, which is what the deterministic flag promises SQLite.
	constexpr int kFlags = SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
	int rc = sqlite3_create_function_v2(inDB, "qz_like", 3, kFlags, nullptr, &LikeFunction, nullptr, nullptr, nullptr);
	if (rc == SQLITE_OK)
		rc = sqlite3_create_function_v2(inDB, "qz_keyword", 3, kFlags, nullptr, &KeywordFunction, nullptr, nullptr, nullptr);
	// Not deterministic: its answer depends on the pointer bound, which SQLite cannot see.
	if (rc == SQLITE_OK)
		rc = sqlite3_create_function_v2(inDB, "qz_position", 2, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, &PositionFunction, nullptr, nullptr, nullptr);
	if (rc == SQLITE_OK)
		rc = sqlite3_create_module_v2(inDB, "qz_members", &kMembersModule, nullptr, nullptr);
	if (rc == SQLITE_OK) {
		// Without FTS5 the functions and qz_members still work and the result stays SQLITE_OK;
		// only the tokenizer is left out.
		if (fts5_api* fts5 = FTS5Of(inDB)) {
			fts5_tokenizer tokenizer{ &WordsCreate, &WordsDelete, &WordsTokenize };
			rc = fts5->xCreateTokenizer(fts5, kDBQzWordsTokenizer, nullptr, &tokenizer, nullptr);
		}
	}
	return rc;
}

// Builds the FTS5 query for a word, or answers false when the word does not come down to one term.
// What follows the first wildcard is dropped, so the query can find more than the pattern means:
// with "@" as wildcard, "cars@" asks for words beginning with "car", which "carton" meets too. A
// test such as qz_keyword must then pick the true matches.
bool KeywordIndexMatch(const VCollator& inCollator, std::u16string_view inWord, std::u16string& outMatch)
{
	outMatch.clear();
	std::u16string_view term = inWord;
	size_t wild = term.find(inCollator.GetWildChar());
	bool prefix = wild != std::u16string_view::npos;
	if (prefix) {
		// The last character before the wildcard may join the text's next one (a contraction):
		// the term stops before it.
		term = term.substr(0, wild);
		size_t length = term.size();
		// Steps back over a surrogate pair as one character, so no half of it remains. A single
		// character before the wildcard leaves nothing, and the answer is false.
		if (length > 0)
			U16_BACK_1(term.data(), 0, length);
		term = term.substr(0, length);
	}
	if (term.empty())
		return false;
	// One word, as the tokenizer cuts it, with a key.
	std::unique_ptr<icu::BreakIterator> words(NewWordBreaks());
	if (!words)
		return false;
	words->setText(icu::UnicodeString(false, term.data(), int32_t(term.size())));
	int32_t start = words->first();
	int32_t end = words->next();
	// The first segment must be a word and reach the end of the term: for "red car" it ends at 3
	// of 7, so the term is refused.
	bool oneWord = start == 0 && end == int32_t(term.size()) && words->getRuleStatus() != UBRK_WORD_NONE;
	words->setText(icu::UnicodeString());
	std::string key;
	if (!oneWord || (inCollator.GetPrimarySortKey(term, key), key.empty()))
		return false;
	// Within quotes FTS5 takes the word as text and not as query syntax such as AND or a column
	// name; a quote inside is doubled.
	outMatch.assign(1, u'"');
	for (char16_t unit : term) {
		outMatch.push_back(unit);
		if (unit == u'"')
			outMatch.push_back(u'"');
	}
	outMatch.push_back(u'"');
	// The star must stand outside the quotes, where FTS5 reads it as the prefix mark.
	if (prefix)
		outMatch.append(std::u16string_view(u" *"));
	return true;
}

// Makes a word iterator at each call, where qz_keyword reuses its thread's. If none can be made,
// the answer is no match and the caller is not told of the failure.
bool MatchKeyword(const VCollator& inCollator, std::u16string_view inText, std::u16string_view inWord)
{
	UErrorCode status = U_ZERO_ERROR;
	std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
	return U_SUCCESS(status) && words && MatchWords(*words, inCollator, inText, inWord);
}

} // namespace DBQzSQLFunctions
