/*
 * Holds SQL sessions in one map and carries a statement from text to result. A caller creates a
 * session on a base context, parses a text into its statements, runs them by index with one value
 * per input, then reads the rows through a reader or takes the record numbers of a query session.
 * Before a read or a write the TEMP views are brought up to date, while transaction words go to
 * the base context instead of SQLite. The views and result tables live on the context's
 * connection, so the identifier is part of a result table's name. Errors found while running leave
 * their text in the session, from where it is handed out once.
 */
#include "platform/sql/VSQLComponent.h"

#include "platform/sql/SQLComponentInternal.h"

#include "platform/base/VBlob.h"
#include "platform/base/VFile.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzSQL.h"
#include "platform/link/VComponentManager.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace ulmo;

namespace {

// Set by Install. Get hands it out once the component kind is registered.
VSQLComponent* sComponent = nullptr;

// Session 3 with low part 0 gives "qz_sql_result_3_0", so two sessions on one connection keep
// separate results. The name is made of letters, digits and underscores and goes into SQL
// unquoted.
std::string ResultTableName(const SQLSessionID& inID)
{
	return "qz_sql_result_" + std::to_string(inID.fHigh) + "_" + std::to_string(inID.fLow);
}

} // namespace

// --- Values

void SQLBindValue(DBQzStatement& ioStatement, int inIndex, const VValueSingle* inValue)
{
	// A missing value and a null value both become SQL NULL, before the kind is looked at.
	if (!inValue || inValue->IsNull()) {
		ioStatement.BindNull(inIndex);
		return;
	}
	// The kind picks the SQLite storage: whole numbers, booleans and durations as 64-bit integers,
	// reals as doubles. A kind without a case here is bound as its text.
	switch (inValue->GetValueKind()) {
		case VK_BOOLEAN:
		case VK_BYTE:
		case VK_WORD:
		case VK_LONG:
		case VK_LONG8:
		case VK_DURATION:
			ioStatement.BindLong8(inIndex, inValue->GetLong8());
			break;
		case VK_REAL:
		case VK_FLOAT:
			ioStatement.BindReal(inIndex, inValue->GetReal());
			break;
		case VK_TIME: {
			// The size of the array is passed as the length of the text, so it must stay equal to
			// the 24 characters of the stored form. A date that cannot be formatted is bound as
			// NULL.
			char stored[24];
			if (DBQzFormatStoredDate(static_cast<const VTime&>(*inValue), stored))
				ioStatement.BindUTF8(inIndex, stored, int(sizeof(stored)));
			else
				ioStatement.BindNull(inIndex);
			break;
		}
		case VK_BLOB:
		case VK_IMAGE: {
			auto& blob = static_cast<const VBlob&>(*inValue);
			std::vector<uBYTE> bytes(blob.GetSize());
			if (!bytes.empty())
				(void)blob.GetData(bytes.data(), bytes.size());
			ioStatement.BindBlob(inIndex, bytes.data(), bytes.size());
			break;
		}
		default: {
			VString text;
			inValue->GetString(text);
			ioStatement.BindString(inIndex, text);
			break;
		}
	}
}

namespace SQLComponentInternal {

// Goes by the storage class of this cell, not by a declared column type, so two rows of one column
// may give values of different classes. SQL NULL gives a null pointer.
std::unique_ptr<VValueSingle> ReadCell(sqlite3_stmt* inStatement, int inColumn)
{
	switch (sqlite3_column_type(inStatement, inColumn)) {
		case SQLITE_INTEGER: return std::make_unique<VLong8>(sqlite3_column_int64(inStatement, inColumn));
		case SQLITE_FLOAT: return std::make_unique<VReal>(sqlite3_column_double(inStatement, inColumn));
		case SQLITE_BLOB: {
			// The pointer is asked for before the size, the order SQLite advises. A blob of no
			// bytes has a null pointer and is given the size 0.
			const void* bytes = sqlite3_column_blob(inStatement, inColumn);
			const int count = sqlite3_column_bytes(inStatement, inColumn);
			return std::make_unique<VBlobWithPtr>(bytes, bytes && count > 0 ? VSize(count) : 0);
		}
		case SQLITE_TEXT: {
			const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(inStatement, inColumn));
			auto value = std::make_unique<VString>();
			// The byte count sets the length, so a zero character inside the text does not cut it
			// short.
			value->FromUTF8(text ? std::string(text, size_t(sqlite3_column_bytes(inStatement, inColumn))) : std::string());
			return value;
		}
		default: return nullptr;
	}
}

// SQLite has no storage class for dates, durations or booleans, so a cell read by its class alone
// would come back as plain text or a number. For these kinds the field kind decides the value's
// class; NULL and other kinds go through ReadCell.
std::unique_ptr<VValueSingle> ReadFieldCell(const DBQzStatement& inStatement, int inColumn, sLONG inKind)
{
	sqlite3_stmt* handle = inStatement.GetHandle();
	if (sqlite3_column_type(handle, inColumn) == SQLITE_NULL || (inKind != DBK_DATE && inKind != DBK_DURATION && inKind != DBK_BOOLEAN))
		return ReadCell(handle, inColumn);
	std::unique_ptr<VValueSingle> value(DBQzMakeFieldValue(inKind));
	// When no value can be made for the kind, the cell is still given in its stored form.
	if (!value)
		return ReadCell(handle, inColumn);
	DBQzReadFieldValue(inStatement, inColumn, inKind, *value);
	return value;
}

// Finds the engine field behind each result column through SQLite's origin names. A column read
// from field f12 of main.t3 gets the kind of field 12 of table 3; a computed column has no origin
// and keeps 0. The statement needs to be prepared, not run.
std::vector<sLONG> ReadColumnKinds(CDBQzDatabase* inDatabase, sqlite3_stmt* inStatement)
{
	std::vector<sLONG> kinds(size_t(std::max(0, sqlite3_column_count(inStatement))), 0);
	for (size_t c = 0; inDatabase && c < kinds.size(); ++c) {
		// A column of a view over an engine table has that table's column as its origin.
		const char* base = sqlite3_column_database_name(inStatement, int(c));
		const char* table = sqlite3_column_table_name(inStatement, int(c));
		const char* column = sqlite3_column_origin_name(inStatement, int(c));
		// Names that do not have the form of the engine's numbered tables and fields are passed
		// over, as are tables outside the main database.
		if (!base || !table || !column || std::strcmp(base, "main") != 0 || table[0] != 't' || column[0] != 'f')
			continue;
		char* end = nullptr;
		// The whole rest of the name must be digits: "t12x" stops at the x, and "t" alone gives 0,
		// so both are passed over. The upper bound is tested before the number is narrowed to
		// sWORD below.
		const long number = std::strtol(table + 1, &end, 10);
		if (*end != '\0' || number <= 0 || number > kMaxObjectNumber)
			continue;
		const long field = std::strtol(column + 1, &end, 10);
		if (*end != '\0' || field <= 0)
			continue;
		CDBQzTable* engineTable = inDatabase->GetTable(sWORD(number));
		VRefPtr<CDBQzField> found(engineTable ? engineTable->RetainField(field) : nullptr, false);
		if (found)
			kinds[c] = found->GetKind();
	}
	return kinds;
}

// SQLite numbers parameters from 1 and the vector starts at 0, so "?1" takes inValues[0]. A
// parameter past the end of the vector is bound as NULL.
void BindAll(DBQzStatement& ioStatement, const std::vector<const VValueSingle*>& inValues)
{
	const int count = sqlite3_bind_parameter_count(ioStatement.GetHandle());
	for (int i = 1; i <= count; ++i)
		SQLBindValue(ioStatement, i, size_t(i) <= inValues.size() ? inValues[size_t(i - 1)] : nullptr);
}

// The output is cleared first, so a null context leaves a null connection beside the error.
VError GetConnection(CDBQzBaseContext* inContext, DBQzConnection*& outConnection)
{
	outConnection = nullptr;
	if (!inContext)
		return kSQLErrorNoSession;
	return inContext->GetConnection(&outConnection);
}

CDBQzTable* FindTable(CDBQzDatabase* inDatabase, const VString& inName)
{
	if (!inDatabase)
		return nullptr;
	// Table numbers start at 1, and deleted tables still hold a number, so they are skipped here.
	// Of two tables that match, the one with the lower number is returned.
	for (sWORD n = 1; n <= inDatabase->CountTables(); ++n) {
		CDBQzTable* table = inDatabase->GetTable(n);
		if (table && !table->IsDeleted() && table->GetName().EqualToString(inName, false))
			return table;
	}
	return nullptr;
}

// Putting the collation on the view's column lets a statement compare texts under it without
// naming it. Fields that are not text, and an empty collation, give the bare column.
std::string ViewColumn(const CDBQzField& inField, const std::string& inCollation)
{
	const std::string column = DBQzSQL::ColumnName(inField.GetNumber());
	const bool text = inField.GetKind() == DBK_STRING || inField.GetKind() == DBK_TEXT;
	return text && !inCollation.empty() ? column + " COLLATE " + inCollation : column;
}

// Builds the body of a WITH clause that bears the table's own name and adds the record number as
// qz_rec. For a table "T" numbered 2 with fields 1 and 3 it reads: "T"(qz_rec, "A", "B") AS
// (SELECT rec, f1, f3 FROM main.t2). Names and columns grow in the same loop because SQL pairs
// them by position.
std::string RecordView(CDBQzTable* inTable, const std::string& inCollation)
{
	std::vector<VRefPtr<CDBQzField>> fields;
	inTable->GetFields(fields);
	std::string names = SQLStatementParser::QuoteName(inTable->GetName()) + "(qz_rec";
	std::string columns = "SELECT rec";
	for (const auto& field : fields) {
		names += ", " + SQLStatementParser::QuoteName(field->GetName());
		columns += ", " + ViewColumn(*field, inCollation);
	}
	return names + ") AS (" + columns + " FROM main." + DBQzSQL::TableName(inTable->GetNumber()) + ")";
}

} // namespace SQLComponentInternal

using namespace SQLComponentInternal;

// --- Result rows

VSQLResultReader::VSQLResultReader() = default;
VSQLResultReader::~VSQLResultReader() = default;

// Steps to the next row and reads all its cells at once. The values of the row before are
// replaced, so pointers from GetValue last until the next row is read.
bool VSQLResultReader::Next()
{
	if (!fStatement || fError != VE_OK)
		return false;
	bool row = false;
	fError = fStatement->Step(&row);
	if (fError != VE_OK || !row) {
		// Letting go of the statement at the end or on an error makes later calls return false.
		// GetError then tells the two apart.
		fStatement.reset();
		return false;
	}
	for (int32_t c = 0; c < fColumns; ++c)
		fValues[size_t(c)] = ReadFieldCell(*fStatement, c, size_t(c) < fKinds.size() ? fKinds[size_t(c)] : 0);
	return true;
}

// Null stands both for SQL NULL and for a column out of range; CountColumns tells them apart.
const VValueSingle* VSQLResultReader::GetValue(int32_t inColumn)
{
	return inColumn >= 0 && inColumn < fColumns ? fValues[size_t(inColumn)].get() : nullptr;
}

VString VSQLResultReader::GetColumnName(int32_t inColumn) const
{
	return inColumn >= 0 && size_t(inColumn) < fNames.size() ? fNames[size_t(inColumn)] : VString();
}

// --- The component

VSQLComponent::VSQLComponent() = default;
VSQLComponent::~VSQLComponent() = default;

VSQLComponent* VSQLComponent::Get()
{
	return VComponentManager::HasComponent(kSQLComponentKind) ? sComponent : nullptr;
}

void VSQLComponent::Install()
{
	// The program's one component, for its whole run: never destroyed, so that no session
	// left open lets go of a base context after the engine has gone at exit.
	static VSQLComponent* sInstalled = new VSQLComponent;
	// The pointer is set before the kind is registered, since Get trusts it as soon as the kind is
	// there. A second call finds the same object.
	sComponent = sInstalled;
	VComponentManager::RegisterComponentKind(kSQLComponentKind);
}

// The identifier is reset first, so a refused request leaves one for which IsValid is false.
// Accepted sessions are numbered upwards from 1 in the high part, with 0 in the low part.
VError VSQLComponent::CreateSession(SQLSessionID& outID, CDBQzBaseContext* inContext, const VString& inUser, const VString& /*inPassword*/, int32_t inKind)
{
	outID = SQLSessionID();
	if (!inContext)
		return kSQLErrorNoSession;
	// The component has no users to check a named login against.
	if (!inUser.IsEmpty())
		return kSQLConnectorLoginRefused;
	auto session = std::make_unique<Session>();
	session->fContext = VRefPtr<CDBQzBaseContext>(inContext);
	session->fKind = inKind;
	outID.fHigh = fNextSession++;
	outID.fLow = 0;
	session->fID = outID;
	fSessions[outID] = std::move(session);
	return VE_OK;
}

void VSQLComponent::CloseSession(const SQLSessionID& inID)
{
	auto it = fSessions.find(inID);
	if (it == fSessions.end())
		return;
	// The result table is dropped through the session's context, so this must come before the
	// erase.
	DropResult(*it->second);
	fSessions.erase(it);
}

VError VSQLComponent::ParseStatements(const SQLSessionID& inID, const VString& inText, int32_t& outCount, SQLParseFailure& outFailure)
{
	outCount = 0;
	auto it = fSessions.find(inID);
	if (it == fSessions.end())
		return kSQLErrorNoSession;
	const VError err = SQLStatementParser::Split(inText, it->second->fStatements, outFailure);
	// Taken whether or not the split succeeded, so that it matches what the session holds.
	outCount = int32_t(it->second->fStatements.size());
	return err;
}

// The pointer leads into the session's own list. It goes stale when the session parses another
// text, replaces a statement through ExecuteImmediate or is closed.
VError VSQLComponent::GetStatement(const SQLSessionID& inID, int32_t inIndex, const SQLStatementText*& outStatement) const
{
	outStatement = nullptr;
	auto it = fSessions.find(inID);
	if (it == fSessions.end())
		return kSQLErrorNoSession;
	if (inIndex < 0 || size_t(inIndex) >= it->second->fStatements.size())
		return kSQLErrorBadIndex;
	outStatement = &it->second->fStatements[size_t(inIndex)];
	return VE_OK;
}

VError VSQLComponent::ExecuteImmediate(const SQLSessionID& inID, int32_t inIndex, const VString& inText, int32_t& outCount, SQLParseFailure& outFailure)
{
	outCount = 0;
	auto it = fSessions.find(inID);
	if (it == fSessions.end())
		return kSQLErrorNoSession;
	auto& statements = it->second->fStatements;
	if (inIndex < 0 || size_t(inIndex) >= statements.size())
		return kSQLErrorBadIndex;
	// The new statements are gathered apart, because the one being split still sits in the
	// session's list. A failed split thus leaves that list as it was.
	std::vector<SQLStatementText> produced;
	const VError err = SQLStatementParser::SplitImmediate(statements[size_t(inIndex)], inText, produced, outFailure);
	// A text without a statement is let through: the EXECUTE IMMEDIATE is taken out, nothing
	// replaces it, and the caller still gets the code.
	if (err != VE_OK && err != kSQLErrorNoStatement)
		return err;
	outCount = int32_t(produced.size());
	// With A, X, B and index 1, a text of two statements P and Q gives A, P, Q, B and a count of
	// 2. The first new statement has the index of the old one, so a caller goes on from the same
	// index.
	statements.erase(statements.begin() + inIndex);
	statements.insert(statements.begin() + inIndex, std::make_move_iterator(produced.begin()), std::make_move_iterator(produced.end()));
	return err;
}

VError VSQLComponent::ExecuteStatement(const SQLSessionID& inID, int32_t inIndex, const std::vector<const VValueSingle*>& inValues, int64_t& outRows, int64_t& outColumns, VString& outErrorText)
{
	outRows = 0;
	outColumns = 0;
	auto it = fSessions.find(inID);
	if (it == fSessions.end())
		return kSQLErrorNoSession;
	Session& session = *it->second;
	if (inIndex < 0 || size_t(inIndex) >= session.fStatements.size())
		return kSQLErrorBadIndex;
	const SQLStatementText& statement = session.fStatements[size_t(inIndex)];
	// One value for each reference, in text order; a NULL is passed as a null pointer, not left
	// out.
	if (inValues.size() != statement.fInputs.size())
		return kSQLErrorBinding;
	VError err = VE_OK;
	// The views are checked before each read or write, since the structure or the collation may
	// have changed since the last statement.
	switch (statement.fKind) {
		case kSQLKindSelect:
			err = PrepareViews(session);
			if (err == VE_OK)
				err = RunSelect(session, statement, inValues, outRows, outColumns);
			break;
		case kSQLKindInsert:
		case kSQLKindUpdate:
		case kSQLKindDelete:
			err = PrepareViews(session);
			if (err == VE_OK)
				err = RunWrite(session, statement, inValues, outRows);
			break;
		case kSQLKindTransaction:
			err = RunTransaction(session, statement);
			break;
		// Catches structure statements, unparsed ones and an EXECUTE IMMEDIATE that has not yet
		// been replaced by the statements of its text.
		default:
			session.fErrorText = VString("Structure statements are not allowed.");
			err = kSQLErrorRefused;
			break;
	}
	// The text is moved out of the session so that a later failure without a text of its own does
	// not show this one.
	if (err != VE_OK) {
		outErrorText = session.fErrorText;
		session.fErrorText.Clear();
	}
	return err;
}

// An empty name means exact comparison, and is also the answer when there is no database to ask.
std::string VSQLComponent::TextCollation(const Session& inSession) const
{
	CDBQzDatabase* database = inSession.fContext ? inSession.fContext->GetDatabase() : nullptr;
	return fCaseSensitive || !database ? std::string() : database->GetCollationName();
}

// Makes one TEMP view per table, with the names users see over the numbered columns. SQLite looks
// in temp before main, so a plain table name finds its view. The table qz_sql_views notes what was
// made: first a row with "#" and the signature, then one row per view. While the signature
// matches, nothing is rebuilt.
VError VSQLComponent::PrepareViews(Session& ioSession)
{
	DBQzConnection* connection = nullptr;
	if (VError err = GetConnection(ioSession.fContext.Get(), connection))
		return err;
	CDBQzDatabase* database = ioSession.fContext->GetDatabase();
	std::string signature;
	std::vector<CDBQzTable*> tables;
	for (sWORD n = 1; database && n <= database->CountTables(); ++n) {
		CDBQzTable* table = database->GetTable(n);
		if (!table || table->IsDeleted())
			continue;
		tables.push_back(table);
		// Tables 1 and 3 with stamps 7 and 2 and no collation give "1:7;3:2;collate:". A new
		// stamp, an added or deleted table or another collation changes the text and so forces a
		// rebuild.
		signature += std::to_string(n) + ":" + std::to_string(table->GetStructureStamp()) + ";";
	}
	const std::string collation = TextCollation(ioSession);
	signature += "collate:" + collation;
	if (VError err = connection->Execute("CREATE TEMP TABLE IF NOT EXISTS qz_sql_views(name TEXT)"))
		return err;
	DBQzStatement read;
	if (VError err = connection->Prepare("SELECT name FROM temp.qz_sql_views", read))
		return err;
	std::vector<std::string> old;
	bool row = false;
	while (read.Step(&row) == VE_OK && row)
		old.push_back(read.GetUTF8(0));
	// Ends the read before the drops below, as SQLite refuses to drop anything while a statement
	// of the connection is still reading.
	read.Reset();
	// The first row names the signature the views were made for.
	if (!old.empty() && old.front() == "#" + signature)
		return VE_OK;
	// Starts at 1 because row 0 holds the signature and not a view.
	for (size_t i = 1; i < old.size(); ++i) {
		DBQzStatement drop;
		VString name;
		name.FromUTF8(old[i]);
		if (VError err = connection->Prepare("DROP VIEW IF EXISTS temp." + SQLStatementParser::QuoteName(name), drop))
			return err;
		if (VError err = drop.Run())
			return err;
	}
	if (VError err = connection->Execute("DELETE FROM temp.qz_sql_views"))
		return err;
	DBQzStatement note;
	if (VError err = connection->Prepare("INSERT INTO temp.qz_sql_views(name) VALUES(?1)", note))
		return err;
	note.BindUTF8(1, "#" + signature);
	if (VError err = note.Run())
		return err;
	for (CDBQzTable* table : tables) {
		std::vector<VRefPtr<CDBQzField>> fields;
		table->GetFields(fields);
		// A view needs at least one column, so a table without fields gets none.
		if (fields.empty())
			continue;
		const std::string name = SQLStatementParser::QuoteName(table->GetName());
		std::string columns, sources;
		for (const auto& field : fields) {
			columns += (columns.empty() ? "" : ", ") + SQLStatementParser::QuoteName(field->GetName());
			sources += (sources.empty() ? "" : ", ") + ViewColumn(*field, collation);
		}
		DBQzStatement create;
		VError err = connection->Prepare("CREATE TEMP VIEW " + name + "(" + columns + ") AS SELECT " + sources + " FROM main." + DBQzSQL::TableName(table->GetNumber()), create);
		if (err == VE_OK)
			err = create.Run();
		if (err == VE_OK) {
			// SQLite takes no new binding on a statement that has been run until it is reset.
			note.Reset();
			note.BindString(1, table->GetName());
			err = note.Run();
		}
		if (err != VE_OK)
			return err;
	}
	return VE_OK;
}

// A session without a result is left alone, so a second call does nothing.
void VSQLComponent::DropResult(Session& ioSession)
{
	if (!ioSession.fHasResult)
		return;
	ioSession.fHasResult = false;
	DBQzConnection* connection = nullptr;
	// IF EXISTS covers a table that is already gone, as after the rollback of the transaction that
	// created it.
	if (GetConnection(ioSession.fContext.Get(), connection) == VE_OK)
		(void)connection->Execute("DROP TABLE IF EXISTS temp." + ResultTableName(ioSession.fID));
}

// Frees the rows but keeps the session, its statements and the record numbers of a query session.
void VSQLComponent::CloseResult(const SQLSessionID& inID)
{
	auto it = fSessions.find(inID);
	if (it != fSessions.end())
		DropResult(*it->second);
}

// Stores the rows in a TEMP table named after the session, then counts them. A query session
// stores record numbers in place of the columns asked for and also loads them into its selection.
VError VSQLComponent::RunSelect(Session& ioSession, const SQLStatementText& inStatement, const std::vector<const VValueSingle*>& inValues, int64_t& outRows, int64_t& outColumns)
{
	DBQzConnection* connection = nullptr;
	if (VError err = GetConnection(ioSession.fContext.Get(), connection))
		return err;
	// The table name is the same for each SELECT of the session, so the old table must go before
	// the new one is made. The old selection and kinds go with it.
	DropResult(ioSession);
	ioSession.fSelection.clear();
	ioSession.fSelectionTable = 0;
	ioSession.fResultKinds.clear();
	const std::string name = ResultTableName(ioSession.fID);
	std::string sql = "CREATE TEMP TABLE " + name + " AS " + inStatement.fSQL;
	if (ioSession.fKind == kSQLSessionQuery) {
		// The statement goes inside parentheses: its own must pair, or a condition could
		// close them and select rows of another table.
		int depth = 0;
		// Tokens are counted, so a parenthesis inside a quoted text does not matter. The loop
		// stops as soon as the depth falls below 0: "a) OR (b" would end at 0 again, but stopping
		// leaves -1 and the statement is refused.
		for (const SQLToken& token : Tokenize(inStatement.fSQL))
			if (token.fKind == SQLToken::kPunct && (inStatement.fSQL[token.fBegin] == '(' || inStatement.fSQL[token.fBegin] == ')'))
				if ((depth += inStatement.fSQL[token.fBegin] == '(' ? 1 : -1) < 0)
					break;
		if (depth != 0) {
			ioSession.fErrorText = VString("Unbalanced parentheses.");
			return kSQLErrorParse;
		}
		// The records themselves: the table read gets its record numbers.
		CDBQzTable* table = FindTable(ioSession.fContext->GetDatabase(), FirstTableAfter(inStatement.fSQL, "FROM"));
		if (!table) {
			ioSession.fErrorText = VString("Result is not a selection.");
			return kSQLErrorNotSelection;
		}
		ioSession.fSelectionTable = table->GetNumber();
		// The WITH name hides the TEMP view of the same name, so a "SELECT * FROM T WHERE ..."
		// also yields qz_rec, which the outer SELECT keeps. A statement whose columns leave qz_rec
		// out fails to prepare.
		sql = "CREATE TEMP TABLE " + name + " AS WITH " + RecordView(table, TextCollation(ioSession)) + " SELECT qz_rec FROM (" + inStatement.fSQL + ")";
	}
	DBQzStatement create;
	VError err = connection->Prepare(sql, create);
	if (err == VE_OK) {
		BindAll(create, inValues);
		err = create.Run();
	}
	if (err != VE_OK) {
		// Read at once, as the next call on the connection replaces SQLite's message.
		ioSession.fErrorText.FromUTF8(sqlite3_errmsg(connection->GetHandle()));
		return err;
	}
	// Set as soon as the table exists, so that it is dropped later even if a step below fails.
	ioSession.fHasResult = true;
	// The result table keeps values only: the kinds of the fields its columns read come from
	// the statement itself.
	if (ioSession.fKind != kSQLSessionQuery) {
		// Prepared for its column origins and not run. If that fails the kinds stay empty, and the
		// reader then takes each cell by its storage class.
		DBQzStatement origins;
		if (connection->Prepare(inStatement.fSQL, origins) == VE_OK)
			ioSession.fResultKinds = ReadColumnKinds(ioSession.fContext->GetDatabase(), origins.GetHandle());
	}
	DBQzStatement count;
	err = connection->Prepare("SELECT count(*) FROM temp." + name, count);
	bool row = false;
	if (err == VE_OK)
		err = count.Step(&row);
	if (err != VE_OK)
		return err;
	outRows = row ? count.GetLong8(0) : 0;
	// Ends the read of the result table before it is opened again below.
	count.Reset();
	DBQzStatement shape;
	err = connection->Prepare("SELECT * FROM temp." + name, shape);
	if (err != VE_OK)
		return err;
	outColumns = sqlite3_column_count(shape.GetHandle());
	if (ioSession.fKind == kSQLSessionQuery) {
		// The table of a query session has one column, the record number. The loop ends with VE_OK
		// after the last row, or with the error that stopped it.
		while ((err = shape.Step(&row)) == VE_OK && row)
			ioSession.fSelection.push_back(sLONG(shape.GetLong8(0)));
		shape.Reset();
	}
	return err;
}

VError VSQLComponent::OpenResult(const SQLSessionID& inID, VSQLResultReader& outReader, int64_t inFirstRow)
{
	auto it = fSessions.find(inID);
	if (it == fSessions.end())
		return kSQLErrorNoSession;
	if (!it->second->fHasResult)
		return kSQLErrorExecution;
	DBQzConnection* connection = nullptr;
	if (VError err = GetConnection(it->second->fContext.Get(), connection))
		return err;
	outReader.fStatement = std::make_unique<DBQzStatement>();
	// Row numbers were given as the rows were stored, so this order is that of the SELECT.
	std::string sql = "SELECT * FROM temp." + ResultTableName(inID) + " ORDER BY rowid";
	// SQLite takes OFFSET only after a LIMIT, and -1 means no limit. inFirstRow counts rows to
	// skip: 10 starts at the eleventh.
	if (inFirstRow > 0)
		sql += " LIMIT -1 OFFSET " + std::to_string(inFirstRow);
	if (VError err = connection->Prepare(sql, *outReader.fStatement)) {
		outReader.fStatement.reset();
		return err;
	}
	outReader.fColumns = sqlite3_column_count(outReader.fStatement->GetHandle());
	outReader.fValues.resize(size_t(outReader.fColumns));
	// The reader gets its own copy of the kinds, so it does not look back into the session while
	// reading.
	outReader.fKinds = it->second->fResultKinds;
	outReader.fNames.clear();
	for (int32_t c = 0; c < outReader.fColumns; ++c) {
		const char* name = sqlite3_column_name(outReader.fStatement->GetHandle(), c);
		outReader.fNames.emplace_back();
		outReader.fNames.back().FromUTF8(name ? name : "");
	}
	// Clears the error of an earlier use, which would otherwise make Next stop at once.
	outReader.fError = VE_OK;
	return VE_OK;
}

VError VSQLComponent::GetSelection(const SQLSessionID& inID, sLONG& outTable, std::vector<sLONG>& outRecords) const
{
	auto it = fSessions.find(inID);
	if (it == fSessions.end())
		return kSQLErrorNoSession;
	// The table number decides, not the number of records: a SELECT that found nothing still
	// succeeds with an empty list.
	if (it->second->fKind != kSQLSessionQuery || it->second->fSelectionTable <= 0)
		return kSQLErrorNotSelection;
	outTable = it->second->fSelectionTable;
	outRecords = it->second->fSelection;
	return VE_OK;
}

// The words are read here and turned into calls on the base context, so the engine's own
// transaction level stays in step. The SQL text itself is not run.
VError VSQLComponent::RunTransaction(Session& ioSession, const SQLStatementText& inStatement)
{
	CDBQzBaseContext* context = ioSession.fContext.Get();
	const std::vector<SQLToken> tokens = Tokenize(inStatement.fSQL);
	const std::string first = tokens.empty() ? std::string() : tokens.front().fUpper;
	// "BEGIN", "START TRANSACTION", "COMMIT", "ROLLBACK", "END", each with at most a
	// TRANSACTION or WORK after it: nothing else may ride along.
	const bool start = first == "START";
	const size_t words = tokens.size();
	// "BEGIN", "COMMIT WORK" and "START TRANSACTION" pass; "START" alone, "START WORK" and
	// "ROLLBACK TO x" do not. A lone unknown word passes here and is refused at the end.
	bool valid = words >= 1 && words <= 2;
	for (size_t i = 1; valid && i < words; ++i)
		valid = tokens[i].fKind == SQLToken::kWord && (tokens[i].fUpper == "TRANSACTION" || (!start && tokens[i].fUpper == "WORK"));
	if (!valid || (start && words != 2)) {
		ioSession.fErrorText = VString("Syntax error in a transaction statement.");
		return kSQLErrorParse;
	}
	if (first == "BEGIN" || first == "START")
		return context->StartTransaction();
	// Ending a transaction when none is open succeeds and does nothing; the same holds for
	// ROLLBACK.
	if (first == "COMMIT" || first == "END")
		return context->GetTransactionLevel() > 0 ? context->ValidateTransaction() : VE_OK;
	if (first == "ROLLBACK")
		return context->GetTransactionLevel() > 0 ? context->CancelTransaction() : VE_OK;
	ioSession.fErrorText = VString("Unknown transaction statement.");
	return kSQLErrorRefused;
}

// Runs the file in a block session of its own and stops at the first error. Statements already run
// are not undone here.
VError VSQLComponent::ExecuteScriptFile(CDBQzBaseContext* inContext, const VString& inPath, VString& outErrorText)
{
	std::ifstream in(inPath.ToUTF8(), std::ios::binary);
	if (!in) {
		outErrorText = VString("The script file cannot be read.");
		return kSQLErrorExecution;
	}
	std::stringstream bytes;
	bytes << in.rdbuf();
	VString text;
	text.FromUTF8(bytes.str());
	SQLSessionID id;
	if (VError err = CreateSession(id, inContext, VString(), VString(), kSQLSessionBlock))
		return err;
	int32_t count = 0;
	SQLParseFailure failure;
	VError err = ParseStatements(id, text, count, failure);
	// An empty file, or one with nothing but comments, counts as a success.
	if (err == kSQLErrorNoStatement)
		err = VE_OK;
	else if (err != VE_OK)
		outErrorText = failure.fText;
	for (int32_t i = 0; err == VE_OK && i < count; ++i) {
		const SQLStatementText* statement = nullptr;
		err = GetStatement(id, i, statement);
		// A script has no caller to supply values, so a reference or a "?" in it is an error. The
		// statements left have no inputs, which the empty value list below matches.
		if (err == VE_OK && !statement->fInputs.empty()) {
			outErrorText = VString("A script statement has no parameters.");
			err = kSQLErrorBinding;
		}
		int64_t rows = 0, columns = 0;
		if (err == VE_OK)
			err = ExecuteStatement(id, i, {}, rows, columns, outErrorText);
	}
	// Reached after success and failure alike once the session exists, so its result table and its
	// hold on the context do not outlast the script.
	CloseSession(id);
	return err;
}
