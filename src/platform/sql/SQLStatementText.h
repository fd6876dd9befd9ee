#pragma once

// The lexical split of an SQL text into statements: references to the caller's data
// (":name", ":$name", ":<>name", ":[Table]Field", "<<name>>") and "?" markers (an input of
// empty name) become numbered parameters ("?1", "?2" ... in text order), an INTO list of references comes off a SELECT, bracketed
// names become quoted names, comments go. No value ever enters the text.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Statement kinds, as the callers of the component act on them.
enum ESQLStatementKind : int32_t {
	kSQLKindExecuteImmediate = 0,
	kSQLKindStructure = 5,
	kSQLKindUnparsed = 6,
	kSQLKindSelect = 7,
	kSQLKindInsert = 8,
	kSQLKindUpdate = 9,
	kSQLKindDelete = 10,
	kSQLKindTransaction = 11,
};

struct SQLStatementText {
	int32_t fKind = kSQLKindUnparsed;
	std::string fSQL; // UTF-8, references as "?N"
	std::vector<ulmo::VString> fInputs; // the references in text order, as written after ':'
	std::vector<ulmo::VString> fIntos;
	ulmo::VString fSource; // the statement as written
	int32_t fStart = 0; // its position in the text
	int32_t fImmediateDepth = 0; // how many EXECUTE IMMEDIATE texts it comes from
};

// EXECUTE IMMEDIATE texts may hold EXECUTE IMMEDIATE statements this deep, so that a text that
// runs itself ends.
constexpr int32_t kMaxImmediateDepth = 16;

struct SQLParseFailure {
	ulmo::VString fText;
	int32_t fStart = 0;
	int32_t fEnd = 0;
};

namespace SQLStatementParser {

// Code 1301 (a quote, a bracket or a comment left open, an INTO list without references, a
// statement of no known kind), 1417 when the text holds no statement; VE_OK otherwise.
[[nodiscard]] ulmo::VError Split(const ulmo::VString& inText, std::vector<SQLStatementText>& outStatements, SQLParseFailure& outFailure);
// The split of the text of EXECUTE IMMEDIATE statement inStatement: its statements one level
// deeper; 1301 past kMaxImmediateDepth.
[[nodiscard]] ulmo::VError SplitImmediate(const SQLStatementText& inStatement, const ulmo::VString& inText, std::vector<SQLStatementText>& outStatements, SQLParseFailure& outFailure);

// A name in SQL: between double quotes, each double quote doubled.
std::string QuoteName(const ulmo::VString& inName);

} // namespace SQLStatementParser
