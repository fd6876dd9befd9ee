#pragma once

// The SQL component ('SQLS'): SQL over the engine's own files. A session runs on the
// connection of the base context that made it, so that its transactions are the process's.
// Statements see the tables and fields by their names, through TEMP views over the numbered
// tables, remade when the structure changes. Values are only ever bound. A SELECT's rows go
// into a TEMP table of the session, read by row and column; INSERT, UPDATE and DELETE are
// planned by a SELECT over the views and done by the engine's record operations, so that
// numbers, unique fields, the journal and the triggers behave as for any save.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/sql/SQLErrors.h"
#include "platform/sql/SQLRowReader.h"
#include "platform/sql/SQLStatementText.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDBQzBaseContext;
class DBQzStatement;

namespace ulmo {
class VValueSingle;
}

// A session's identifier: two 32-bit values.
struct SQLSessionID {
	int32_t fHigh = -1;
	int32_t fLow = -1;
	bool IsValid() const { return fHigh >= 0; }
	bool operator<(const SQLSessionID& inOther) const { return fHigh != inOther.fHigh ? fHigh < inOther.fHigh : fLow < inOther.fLow; }
	bool operator==(const SQLSessionID& inOther) const = default;
};

enum ESQLSessionKind : int32_t {
	kSQLSessionLogin = 0,
	kSQLSessionBlock = 1,
	kSQLSessionQuery = 2,
};

// Reads a session's result rows in order, a row at a time.
class VSQLResultReader : public ISQLRowReader {
public:
	VSQLResultReader();
	~VSQLResultReader() override;
	VSQLResultReader(const VSQLResultReader&) = delete;
	VSQLResultReader& operator=(const VSQLResultReader&) = delete;

	bool Next() override;
	int32_t CountColumns() const override { return fColumns; }
	const ulmo::VValueSingle* GetValue(int32_t inColumn) override;
	ulmo::VError GetError() const override { return fError; }
	ulmo::VString GetColumnName(int32_t inColumn) const override;

private:
	friend class VSQLComponent;
	std::unique_ptr<DBQzStatement> fStatement;
	std::vector<std::unique_ptr<ulmo::VValueSingle>> fValues;
	std::vector<ulmo::VString> fNames;
	std::vector<ulmo::sLONG> fKinds; // of the fields the columns read, else 0
	int32_t fColumns = 0;
	ulmo::VError fError = ulmo::VE_OK;
};

class VSQLComponent {
public:
	VSQLComponent();
	~VSQLComponent();
	VSQLComponent(const VSQLComponent&) = delete;
	VSQLComponent& operator=(const VSQLComponent&) = delete;

	// The component of the program once installed at start-up, else null.
	static VSQLComponent* Get();
	static void Install();

	// A session on the base context's connection (retained). The component cannot check a
	// user: a session asked for a user (a non-empty name) is refused; the login commands check
	// a named login against the users and groups and ask for a session of the process.
	[[nodiscard]] ulmo::VError CreateSession(SQLSessionID& outID, CDBQzBaseContext* inContext, const ulmo::VString& inUser, const ulmo::VString& inPassword, int32_t inKind);
	void CloseSession(const SQLSessionID& inID);
	bool HasSession(const SQLSessionID& inID) const { return fSessions.count(inID) != 0; }

	// Splits the text into the session's statements; outCount of them. 1417 (no statement) is
	// no failure.
	[[nodiscard]] ulmo::VError ParseStatements(const SQLSessionID& inID, const ulmo::VString& inText, int32_t& outCount, SQLParseFailure& outFailure);
	[[nodiscard]] ulmo::VError GetStatement(const SQLSessionID& inID, int32_t inIndex, const SQLStatementText*& outStatement) const;
	// Replaces statement inIndex (an EXECUTE IMMEDIATE) by those of the text: outCount of them.
	[[nodiscard]] ulmo::VError ExecuteImmediate(const SQLSessionID& inID, int32_t inIndex, const ulmo::VString& inText, int32_t& outCount, SQLParseFailure& outFailure);

	// Runs statement inIndex with the values of its parameters (null: SQL NULL). A SELECT
	// leaves its rows as the session's result (a query session's: its selection); the others
	// give the rows they changed.
	[[nodiscard]] ulmo::VError ExecuteStatement(const SQLSessionID& inID, int32_t inIndex, const std::vector<const ulmo::VValueSingle*>& inValues, int64_t& outRows, int64_t& outColumns, ulmo::VString& outErrorText);

	// The rows of the last SELECT of the session.
	[[nodiscard]] ulmo::VError OpenResult(const SQLSessionID& inID, VSQLResultReader& outReader, int64_t inFirstRow = 0);
	void CloseResult(const SQLSessionID& inID);
	// The record numbers a query session's last SELECT gave, of the table it read.
	[[nodiscard]] ulmo::VError GetSelection(const SQLSessionID& inID, ulmo::sLONG& outTable, std::vector<ulmo::sLONG>& outRecords) const;

	// How statements compare texts: exactly (the default), else under the database's collation
	// (case and accents ignored, as the language compares). Sessions see it from their next
	// statement.
	void SetCaseSensitive(bool inOn) { fCaseSensitive = inOn; }

	// Each statement of a script file in turn, as a block without parameters.
	[[nodiscard]] ulmo::VError ExecuteScriptFile(CDBQzBaseContext* inContext, const ulmo::VString& inPath, ulmo::VString& outErrorText);

private:
	struct Session;

	[[nodiscard]] ulmo::VError PrepareViews(Session& ioSession);
	[[nodiscard]] ulmo::VError RunSelect(Session& ioSession, const SQLStatementText& inStatement, const std::vector<const ulmo::VValueSingle*>& inValues, int64_t& outRows, int64_t& outColumns);
	[[nodiscard]] ulmo::VError RunWrite(Session& ioSession, const SQLStatementText& inStatement, const std::vector<const ulmo::VValueSingle*>& inValues, int64_t& outRows);
	[[nodiscard]] ulmo::VError RunTransaction(Session& ioSession, const SQLStatementText& inStatement);
	void DropResult(Session& ioSession);

	// The collation text columns are compared under in a session's statements: none when
	// comparisons are exact.
	std::string TextCollation(const Session& inSession) const;

	std::map<SQLSessionID, std::unique_ptr<Session>> fSessions;
	int32_t fNextSession = 1;
	bool fCaseSensitive = true;
};

// Binds a value of the caller's as SQLite takes it (dates as the engine stores them).
void SQLBindValue(DBQzStatement& ioStatement, int inIndex, const ulmo::VValueSingle* inValue);
