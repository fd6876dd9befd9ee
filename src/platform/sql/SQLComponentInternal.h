#pragma once

// What the SQL component's sources share: the session, the values of result cells, the
// words of a rewritten statement.

#include "platform/sql/VSQLComponent.h"

#include "platform/engine/CDBQzBaseContext.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3_stmt;
class CDBQzDatabase;
class CDBQzField;
class CDBQzTable;
class DBQzConnection;

struct VSQLComponent::Session {
	SQLSessionID fID;
	ulmo::VRefPtr<CDBQzBaseContext> fContext;
	int32_t fKind = kSQLSessionBlock;
	std::vector<SQLStatementText> fStatements;
	bool fHasResult = false;
	ulmo::sLONG fSelectionTable = 0;
	std::vector<ulmo::sLONG> fSelection;
	std::vector<ulmo::sLONG> fResultKinds; // by column of the result: its field's kind, else 0
	ulmo::VString fErrorText;
};

namespace SQLComponentInternal {

// A cell as a value of its SQLite type; null for NULL.
std::unique_ptr<ulmo::VValueSingle> ReadCell(sqlite3_stmt* inStatement, int inColumn);
// A cell of a field of kind inKind (0: of no field) as a value of that kind (dates, times and
// booleans stored as texts and numbers); null for NULL.
std::unique_ptr<ulmo::VValueSingle> ReadFieldCell(const DBQzStatement& inStatement, int inColumn, ulmo::sLONG inKind);
// The kinds of the fields a prepared SELECT's columns read straight, 0 for another column.
std::vector<ulmo::sLONG> ReadColumnKinds(CDBQzDatabase* inDatabase, sqlite3_stmt* inStatement);
// Binds every parameter of the statement, NULL past the values given.
void BindAll(DBQzStatement& ioStatement, const std::vector<const ulmo::VValueSingle*>& inValues);
[[nodiscard]] ulmo::VError GetConnection(CDBQzBaseContext* inContext, DBQzConnection*& outConnection);
// A table by name, as SQL compares names (case apart).
CDBQzTable* FindTable(CDBQzDatabase* inDatabase, const ulmo::VString& inName);
// A field's column as statements see it: its text compared under inCollation when one is
// given, else exactly.
std::string ViewColumn(const CDBQzField& inField, const std::string& inCollation);
// `"Name"(qz_rec, "Field" ...) AS (SELECT rec, f1 ... FROM data.tN)`: a common table
// expression that stands for the table with its record numbers, its columns as ViewColumn
// gives them.
std::string RecordView(CDBQzTable* inTable, const std::string& inCollation);

// Words of a rewritten statement (UTF-8, names quoted, references as "?N").
struct SQLToken {
	enum Kind { kWord, kName, kString, kParameter, kPunct };
	Kind fKind;
	size_t fBegin;
	size_t fEnd;
	int fDepth; // of parentheses, before the token
	std::string fUpper; // a word in capitals
};
std::vector<SQLToken> Tokenize(const std::string& inSQL);
// The name a token stands for (a quoted name unquoted).
ulmo::VString TokenName(const std::string& inSQL, const SQLToken& inToken);
std::string FirstWord(const std::string& inSQL);
// The name after the first inKeyword at depth 0; empty when none.
ulmo::VString FirstTableAfter(const std::string& inSQL, const char* inKeyword);

} // namespace SQLComponentInternal
