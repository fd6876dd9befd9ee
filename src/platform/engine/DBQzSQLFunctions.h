#pragma once

// SQL functions and the table-valued function the engine's queries run on every connection,
// also shipped in the loadable extension (so the sqlite3 tool runs the same SQL):
//   qz_like(text, pattern, collation)   the collator's match of a pattern with its wildcard
//   qz_keyword(text, word, collation)   whether one of the text's words (ICU word breaks)
//                                        equals the word, which may end with the wildcard
//   qz_members(pointer)                 rows (value, pos) of record numbers bound as a
//                                        pointer of type kDBQzMembersPointer
//   qz_words                            the FTS5 tokenizer of keyword indexes, its argument
//                                        the collation name: the words qz_keyword reads,
//                                        each as its collation key without diacritics
//   qz_position(pointer, number)        a record number's position in a list bound as a
//                                        pointer of type kDBQzPositionsPointer, null
//                                        for a number the list does not hold
// The collation argument is an engine collation name ("qz_0409_01"): the functions compare
// as the text indexes do. Nothing a user typed appears in the SQL: patterns and words are
// bound values.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;

namespace ulmo {
class VCollator;
}

// The record numbers a query runs over, handed to SQLite with sqlite3_bind_pointer.
struct DBQzMemberList {
	const int32_t* fNumbers = nullptr;
	size_t fCount = 0;
};

constexpr const char* kDBQzMembersPointer = "qz_members";

// Positions of record numbers in a list, by number: fPositions[n - fBase] is record n's
// position, or -1 when the list does not hold it.
struct DBQzPositionMap {
	const int32_t* fPositions = nullptr;
	size_t fCount = 0;
	int64_t fBase = 0;
};

constexpr const char* kDBQzPositionsPointer = "qz_positions";

constexpr const char* kDBQzWordsTokenizer = "qz_words";

namespace DBQzSQLFunctions {

// Registers the functions and the members table on a connection; a SQLite result code.
int Register(sqlite3* inDB);

// The matches the functions compute, for callers that check records in C++ with the same rules.
bool MatchKeyword(const ulmo::VCollator& inCollator, std::u16string_view inText, std::u16string_view inWord);

// The FTS5 query over a keyword index that finds every text qz_keyword matches with the word
// (and maybe more): the word, or the part before its wildcard less one character, as one
// quoted phrase, a prefix when cut. False when no index query narrows it (a wildcard at the
// start, no single word).
bool KeywordIndexMatch(const ulmo::VCollator& inCollator, std::u16string_view inWord, std::u16string& outMatch);

} // namespace DBQzSQLFunctions
