// INSERT, UPDATE and DELETE: SQLite plans them as a SELECT over the views (the new values,
// the records to change), whose rows are staged in a TEMP table; the engine's record
// operations then do the work in one transaction level, undone whole on the first failure.

#include "platform/sql/SQLComponentInternal.h"

#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzErrors.h"

#include <sqlite3.h>

#include <cctype>

using namespace ulmo;

namespace SQLComponentInternal {

std::vector<SQLToken> Tokenize(const std::string& inSQL)
{
	std::vector<SQLToken> tokens;
	int depth = 0;
	size_t i = 0;
	while (i < inSQL.size()) {
		const unsigned char c = static_cast<unsigned char>(inSQL[i]);
		if (std::isspace(c)) {
			++i;
			continue;
		}
		SQLToken token { SQLToken::kPunct, i, i + 1, depth, {} };
		if (c == '"' || c == '\'' || c == '`') {
			size_t j = i + 1;
			while (j < inSQL.size()) {
				if (inSQL[j] == char(c)) {
					if (j + 1 < inSQL.size() && inSQL[j + 1] == char(c)) {
						j += 2;
						continue;
					}
					break;
				}
				++j;
			}
			token.fKind = c == '\'' ? SQLToken::kString : SQLToken::kName;
			token.fEnd = std::min(j + 1, inSQL.size());
		} else if (c == '?') {
			size_t j = i + 1;
			while (j < inSQL.size() && std::isdigit(static_cast<unsigned char>(inSQL[j])))
				++j;
			token.fKind = SQLToken::kParameter;
			token.fEnd = j;
		} else if (std::isalnum(c) || c == '_' || c >= 0x80) {
			size_t j = i;
			while (j < inSQL.size() && (std::isalnum(static_cast<unsigned char>(inSQL[j])) || inSQL[j] == '_' || static_cast<unsigned char>(inSQL[j]) >= 0x80))
				++j;
			token.fKind = SQLToken::kWord;
			token.fEnd = j;
			for (size_t k = i; k < j; ++k)
				token.fUpper += char(std::toupper(static_cast<unsigned char>(inSQL[k])));
		} else if (c == '(') {
			++depth;
		} else if (c == ')') {
			--depth;
		}
		tokens.push_back(token);
		i = token.fEnd;
	}
	return tokens;
}

VString TokenName(const std::string& inSQL, const SQLToken& inToken)
{
	std::string text = inSQL.substr(inToken.fBegin, inToken.fEnd - inToken.fBegin);
	if (inToken.fKind == SQLToken::kName && text.size() >= 2) {
		const char quote = text.front();
		std::string inner;
		for (size_t i = 1; i + 1 < text.size(); ++i) {
			inner += text[i];
			if (text[i] == quote && i + 2 < text.size() && text[i + 1] == quote)
				++i;
		}
		text = inner;
	}
	VString name;
	name.FromUTF8(text);
	return name;
}

std::string FirstWord(const std::string& inSQL)
{
	for (const SQLToken& token : Tokenize(inSQL))
		return token.fKind == SQLToken::kWord ? token.fUpper : std::string();
	return {};
}

VString FirstTableAfter(const std::string& inSQL, const char* inKeyword)
{
	const std::vector<SQLToken> tokens = Tokenize(inSQL);
	for (size_t i = 0; i + 1 < tokens.size(); ++i)
		if (tokens[i].fKind == SQLToken::kWord && tokens[i].fDepth == 0 && tokens[i].fUpper == inKeyword
			&& (tokens[i + 1].fKind == SQLToken::kWord || tokens[i + 1].fKind == SQLToken::kName))
			return TokenName(inSQL, tokens[i + 1]);
	return VString();
}

} // namespace SQLComponentInternal

using namespace SQLComponentInternal;

namespace {

// The plan's rows, staged in a TEMP table of the connection.
constexpr const char* kDropPlan = "DROP TABLE IF EXISTS temp.qz_sql_plan";
constexpr const char* kCreatePlan = "CREATE TEMP TABLE qz_sql_plan AS ";
constexpr const char* kReadPlan = "SELECT * FROM temp.qz_sql_plan ORDER BY rowid";

struct WritePlan {
	CDBQzTable* fTable = nullptr;
	std::vector<VRefPtr<CDBQzField>> fFields; // the values' fields, in the plan's column order
	std::string fSelect;
	bool fRecordColumn = false; // the plan's first column is the record number
	bool fDelete = false;
};

struct Cursor {
	const std::string& fSQL;
	const std::vector<SQLToken>& fTokens;
	size_t fAt = 0;

	const SQLToken* Peek() const { return fAt < fTokens.size() ? &fTokens[fAt] : nullptr; }
	bool IsWord(const char* inWord) const { return Peek() && Peek()->fKind == SQLToken::kWord && Peek()->fUpper == inWord; }
	bool IsPunct(char inChar) const { return Peek() && Peek()->fKind == SQLToken::kPunct && fSQL[Peek()->fBegin] == inChar; }
	bool TakeWord(const char* inWord)
	{
		if (!IsWord(inWord))
			return false;
		++fAt;
		return true;
	}
	bool TakeName(VString& outName)
	{
		const SQLToken* token = Peek();
		if (!token || (token->fKind != SQLToken::kWord && token->fKind != SQLToken::kName))
			return false;
		outName = TokenName(fSQL, *token);
		++fAt;
		return true;
	}
	std::string Rest() const { return fAt < fTokens.size() ? fSQL.substr(fTokens[fAt].fBegin) : std::string(); }
	std::string Between(size_t inFrom, size_t inTo) const
	{
		const size_t begin = fTokens[inFrom].fBegin;
		const size_t end = inTo < fTokens.size() ? fTokens[inTo].fBegin : fSQL.size();
		return fSQL.substr(begin, end - begin);
	}
};

VRefPtr<CDBQzField> FindField(CDBQzTable* inTable, const VString& inName)
{
	std::vector<VRefPtr<CDBQzField>> fields;
	inTable->GetFields(fields);
	for (auto& field : fields)
		if (field->GetName().EqualToString(inName, false))
			return field;
	return {};
}

VError Refuse(VString& outText, const std::string& inText, VError inCode)
{
	outText.FromUTF8(inText);
	return inCode;
}

// The column named next, a field of the table.
VError TakeField(Cursor& ioCursor, CDBQzTable* inTable, VRefPtr<CDBQzField>& outField, VString& outText)
{
	VString name;
	if (!ioCursor.TakeName(name))
		return Refuse(outText, "A column name is expected.", kSQLErrorParse);
	outField = FindField(inTable, name);
	if (!outField)
		return Refuse(outText, "No such column: " + name.ToUTF8(), kSQLErrorUnknownName);
	return VE_OK;
}

VError PlanWrite(CDBQzDatabase* inDatabase, const std::string& inCollation, const SQLStatementText& inStatement, WritePlan& outPlan, VString& outText)
{
	const std::vector<SQLToken> tokens = Tokenize(inStatement.fSQL);
	Cursor cursor { inStatement.fSQL, tokens };
	VString tableName;
	const char* verb = inStatement.fKind == kSQLKindInsert ? "INSERT" : inStatement.fKind == kSQLKindUpdate ? "UPDATE" : "DELETE";
	if (!cursor.TakeWord(verb))
		return Refuse(outText, "Unsupported statement.", kSQLErrorRefused);
	if (cursor.IsWord("OR"))
		return Refuse(outText, "Conflict clauses are not supported.", kSQLErrorRefused);
	if (inStatement.fKind != kSQLKindUpdate && !cursor.TakeWord(inStatement.fKind == kSQLKindInsert ? "INTO" : "FROM"))
		return Refuse(outText, "Syntax error.", kSQLErrorParse);
	if (!cursor.TakeName(tableName))
		return Refuse(outText, "A table name is expected.", kSQLErrorParse);
	outPlan.fTable = FindTable(inDatabase, tableName);
	if (!outPlan.fTable)
		return Refuse(outText, "No such table: " + tableName.ToUTF8(), kSQLErrorUnknownName);
	const std::string withRecords = "WITH " + RecordView(outPlan.fTable, inCollation) + " ";
	const std::string quotedTable = SQLStatementParser::QuoteName(outPlan.fTable->GetName());

	if (inStatement.fKind == kSQLKindInsert) {
		if (cursor.IsPunct('(')) {
			++cursor.fAt;
			for (;;) {
				VRefPtr<CDBQzField> field;
				if (VError err = TakeField(cursor, outPlan.fTable, field, outText))
					return err;
				outPlan.fFields.push_back(field);
				if (cursor.IsPunct(',')) {
					++cursor.fAt;
					continue;
				}
				if (!cursor.IsPunct(')'))
					return Refuse(outText, "Syntax error in the column list.", kSQLErrorParse);
				++cursor.fAt;
				break;
			}
		} else {
			outPlan.fTable->GetFields(outPlan.fFields);
		}
		if (cursor.IsWord("DEFAULT")) {
			outPlan.fFields.clear();
			outPlan.fSelect = "SELECT 1";
			return VE_OK;
		}
		if (!cursor.IsWord("VALUES") && !cursor.IsWord("SELECT") && !cursor.IsWord("WITH"))
			return Refuse(outText, "VALUES or SELECT is expected.", kSQLErrorParse);
		outPlan.fSelect = cursor.Rest();
		return VE_OK;
	}

	if (inStatement.fKind == kSQLKindDelete) {
		outPlan.fRecordColumn = true;
		outPlan.fDelete = true;
		outPlan.fSelect = withRecords + "SELECT qz_rec FROM " + quotedTable + " " + cursor.Rest();
		return VE_OK;
	}

	// UPDATE name SET a = e, b = e [WHERE ...]
	if (!cursor.TakeWord("SET"))
		return Refuse(outText, "SET is expected.", kSQLErrorParse);
	std::string values;
	for (;;) {
		VRefPtr<CDBQzField> field;
		if (VError err = TakeField(cursor, outPlan.fTable, field, outText))
			return err;
		if (!cursor.IsPunct('='))
			return Refuse(outText, "= is expected.", kSQLErrorParse);
		const size_t from = ++cursor.fAt;
		const int depth = from < tokens.size() ? tokens[from].fDepth : 0;
		while (cursor.Peek() && !(cursor.Peek()->fDepth == depth && (cursor.IsPunct(',') || cursor.IsWord("WHERE") || cursor.IsWord("FROM"))))
			++cursor.fAt;
		if (cursor.fAt == from)
			return Refuse(outText, "A value is expected.", kSQLErrorParse);
		values += ", " + cursor.Between(from, cursor.fAt);
		outPlan.fFields.push_back(field);
		if (cursor.IsPunct(',')) {
			++cursor.fAt;
			continue;
		}
		break;
	}
	if (cursor.IsWord("FROM"))
		return Refuse(outText, "UPDATE ... FROM is not supported.", kSQLErrorRefused);
	outPlan.fRecordColumn = true;
	outPlan.fSelect = withRecords + "SELECT qz_rec" + values + " FROM " + quotedTable + " " + cursor.Rest();
	return VE_OK;
}

// One row of the plan: a new record, or the record of the first column changed or deleted.
VError ApplyRow(CDBQzBaseContext* inContext, const WritePlan& inPlan, DBQzStatement& inRow)
{
	const int first = inPlan.fRecordColumn ? 1 : 0;
	if (inPlan.fDelete)
		return inPlan.fTable->DeleteRecordByNumber(inContext, sLONG(inRow.GetLong8(0)));
	ErrorOr<VRefPtr<CDBQzRecord>> loaded = inPlan.fRecordColumn ? inPlan.fTable->LoadRecord(inContext, sLONG(inRow.GetLong8(0)), true) : inPlan.fTable->NewRecord(inContext);
	if (!loaded)
		return loaded.GetError();
	CDBQzRecord* record = loaded.GetValue().Get();
	if (record->IsReadOnly())
		return VE_DBQZ_RECORD_LOCKED;
	for (size_t i = 0; i < inPlan.fFields.size(); ++i) {
		const sLONG number = inPlan.fFields[i]->GetNumber();
		ErrorOr<VValueSingle*> value = record->GetFieldValue(number);
		if (!value)
			return value.GetError();
		DBQzReadFieldValue(inRow, first + int(i), inPlan.fFields[i]->GetKind(), *value.GetValue());
		record->TouchField(number);
	}
	return record->Save();
}

} // namespace

VError VSQLComponent::RunWrite(Session& ioSession, const SQLStatementText& inStatement, const std::vector<const VValueSingle*>& inValues, int64_t& outRows)
{
	CDBQzBaseContext* context = ioSession.fContext.Get();
	DBQzConnection* connection = nullptr;
	if (VError err = GetConnection(context, connection))
		return err;
	WritePlan plan;
	if (VError err = PlanWrite(context->GetDatabase(), TextCollation(ioSession), inStatement, plan, ioSession.fErrorText))
		return err;
	if (VError err = connection->Execute(kDropPlan))
		return err;
	DBQzStatement stage;
	std::string create = kCreatePlan;
	create += plan.fSelect;
	VError err = connection->Prepare(create, stage);
	if (err == VE_OK) {
		BindAll(stage, inValues);
		err = stage.Run();
	}
	if (err != VE_OK) {
		ioSession.fErrorText.FromUTF8(sqlite3_errmsg(connection->GetHandle()));
		return err;
	}
	DBQzStatement rows;
	err = connection->Prepare(kReadPlan, rows);
	const size_t expected = plan.fFields.size() + (plan.fRecordColumn ? 1 : 0);
	if (err == VE_OK && plan.fSelect != "SELECT 1" && size_t(sqlite3_column_count(rows.GetHandle())) != expected) {
		ioSession.fErrorText = VString("The values do not match the columns.");
		err = kSQLErrorBinding;
	}
	// The statement is atomic: a level of its own, undone whole on the first failure.
	if (err == VE_OK)
		err = context->StartTransaction();
	if (err == VE_OK) {
		bool row = false;
		while ((err = rows.Step(&row)) == VE_OK && row) {
			if ((err = ApplyRow(context, plan, rows)) != VE_OK)
				break;
			++outRows;
		}
		rows.Reset();
		if (err == VE_OK)
			err = context->ValidateTransaction();
		else
			(void)context->CancelTransaction();
	}
	if (err != VE_OK) {
		outRows = 0;
		if (ioSession.fErrorText.IsEmpty())
			ioSession.fErrorText.FromUTF8(err == VE_DBQZ_DUPLICATE_KEY ? "A unique value is repeated." : "The records could not be written.");
	}
	(void)connection->Execute(kDropPlan);
	return err;
}
