/*
 * Lists a data source's tables and a table's columns through the ODBC catalogue calls, and reads
 * or fills one table with a generated SELECT or INSERT. Import and export both run on the record
 * set the connection hands out, not on one of their own. An import goes SetTable, Start or
 * ExecuteSelect, then NextRow, IsAtEnd and GetColumnValue per row; a failure sets fStopped, which
 * lasts until SetTable or Close clears it. An export goes AddColumn and SetTable, PrepareInsert,
 * then SetParameterValue for the cells of a set and Execute.
 */
#include "sql/odbc/VODBCCatalog.h"

#include "sql/odbc/ODBCTypes.h"

#include "platform/base/VValue.h"

using namespace ulmo;

namespace {

// Only ASCII letters, digits and underscores count, with no digit first, so "2nd", "first name"
// and an accented name all need quotes.
bool IsPlainIdentifier(std::u16string_view inName)
{
	if (inName.empty() || (inName[0] >= u'0' && inName[0] <= u'9'))
		return false;
	for (char16_t c : inName)
		if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
			return false;
	return true;
}

// One whole quoted identifier: the quote at both ends, and every quote inside doubled.
bool IsQuotedIdentifier(std::u16string_view inName, char16_t inQuote)
{
	// The length test keeps a lone quote from counting as both the opening and the closing one.
	if (inName.size() < 2 || inName.front() != inQuote || inName.back() != inQuote)
		return false;
	for (size_t i = 1; i + 1 < inName.size(); ++i) {
		if (inName[i] != inQuote)
			continue;
		// The closing quote cannot serve as the second half of a pair: in "a"" the quote at index
		// 2 has only the closing one after it, so the name is refused.
		if (i + 2 >= inName.size() || inName[i + 1] != inQuote)
			return false;
		++i;
	}
	return true;
}

// Falls back to the double quote without a connection, when the query fails, or when the answer is
// zero or a blank.
char QuoteOf(VODBCConnection* inConnection)
{
	char quote = 0;
	if (!inConnection || inConnection->GetIdentifierQuote(quote) != 0 || quote == 0 || quote == ' ')
		quote = '"';
	return quote;
}

} // namespace

VString QuoteIdentifier(const VString& inName, char inQuote)
{
	const char16_t quote = inQuote && inQuote != ' ' ? char16_t(inQuote) : u'"';
	const std::u16string_view name = inName.View();
	// Letting quoted names through makes a second call harmless: a"b becomes "a""b", which then
	// comes back unchanged.
	if (IsPlainIdentifier(name) || IsQuotedIdentifier(name, quote))
		return inName;
	std::u16string quoted(1, quote);
	for (char16_t c : name) {
		quoted += c;
		if (c == quote)
			quoted += c;
	}
	quoted += quote;
	return VString(quoted.data(), VIndex(quoted.size()));
}

// --- VTablesList

int16_t VTablesList::Execute()
{
	SQLHSTMT statement = EnsureStatement();
	if (!statement)
		return 1;
	const bool wide = GetConnection()->IsUTF16();
	if (const int16_t added = AddColumn(3, wide ? SQL_C_WCHAR : SQL_C_CHAR, wide ? 512 : 256, false); !SQL_SUCCEEDED(added))
		return added;
	SQLRETURN result;
	if (wide) {
		// Spelled out unit by unit because an L literal is made of wchar_t, which is not the size
		// of SQLWCHAR on every platform.
		SQLWCHAR type[] = { 'T', 'A', 'B', 'L', 'E', 0 };
		result = SQLTablesW(statement, nullptr, 0, nullptr, 0, nullptr, 0, type, SQL_NTS);
	} else {
		SQLCHAR type[] = "TABLE";
		result = SQLTables(statement, nullptr, 0, nullptr, 0, nullptr, 0, type, SQL_NTS);
	}
	if (!SQL_SUCCEEDED(result)) {
		GetConnection()->CollectErrors();
		return 1;
	}
	SetCatalogueExecuted();
	return 0;
}

// Runs the catalogue query anew on each call. A failed query gives an empty list, and a failed
// fetch ends the list with the names read so far.
std::vector<VString> VTablesList::ReadNames()
{
	std::vector<VString> names;
	if (Execute() != 0)
		return names;
	while (Fetch() == 0 && !IsEndOfData()) {
		VString name;
		if (VODBCColumn* column = GetColumn(3))
			column->GetStringConverted(1, name);
		names.push_back(name);
	}
	return names;
}

// --- VColumnsList

VColumnsList::VColumnsList(VODBCConnection* inConnection, const VString& inTable)
	: VODBCRecordSet(inConnection)
	, fTable(inTable)
{}

int16_t VColumnsList::Execute()
{
	SQLHSTMT statement = EnsureStatement();
	if (!statement)
		return 1;
	// The driver call takes a non-const, zero-terminated string, hence the copy; it must outlive
	// the call below, which uses it by reference.
	std::vector<SQLWCHAR> table(fTable.GetCPointer(), fTable.GetCPointer() + fTable.GetLength());
	table.push_back(0);
	const SQLRETURN result = CallWithRetry([&] { return SQLColumnsW(statement, nullptr, 0, nullptr, 0, table.data(), SQL_NTS, nullptr, 0); });
	if (!SQL_SUCCEEDED(result)) {
		GetConnection()->CollectErrors();
		return 1;
	}
	// Positions in the SQLColumns result: 4 name, 5 SQL type, 6 type name, 7 size, 9 decimal
	// digits, 11 nullability. LoadColumns reads the same numbers with getters that fit these C
	// types, so the two must change together.
	const struct {
		uint16_t fNumber;
		int16_t fCType;
		uint32_t fSize;
	} columns[] = { { 4, SQL_C_WCHAR, 256 }, { 5, SQL_C_SSHORT, 2 }, { 6, SQL_C_WCHAR, 256 }, { 7, SQL_C_SLONG, 4 }, { 9, SQL_C_SSHORT, 2 }, { 11, SQL_C_SSHORT, 2 } };
	for (const auto& column : columns)
		if (!SQL_SUCCEEDED(AddColumn(column.fNumber, column.fCType, column.fSize, false)))
			return 1;
	SetCatalogueExecuted();
	return 0;
}

void VColumnsList::LoadColumns()
{
	// Set before the query, so a failure leaves an empty list and the getters do not query again.
	fLoaded = true;
	if (Execute() != 0)
		return;
	while (Fetch() == 0 && !IsEndOfData()) {
		ODBCColumnInfo info;
		if (VODBCColumn* column = GetColumn(4))
			column->GetStringConverted(1, info.fName);
		if (VODBCColumn* column = GetColumn(5))
			info.fSQLType = column->GetBuffer().GetWord(1);
		if (VODBCColumn* column = GetColumn(6))
			column->GetStringConverted(1, info.fTypeName);
		if (VODBCColumn* column = GetColumn(7))
			info.fSize = column->GetBuffer().GetLong(1);
		if (VODBCColumn* column = GetColumn(9))
			info.fDigits = column->GetBuffer().GetWord(1);
		// Only 0 means NO; the driver's "unknown" answer, 2, therefore reads as YES.
		if (VODBCColumn* column = GetColumn(11))
			info.fNullable = VString(column->GetBuffer().GetWord(1) != 0 ? "YES" : "NO");
		fColumns.push_back(info);
	}
}

// Numbers start at 1, and others give null. The pointer leads into fColumns, so it holds only
// while that vector is not refilled.
const ODBCColumnInfo* VColumnsList::GetColumnInfo(int32_t inNumber)
{
	if (!fLoaded)
		LoadColumns();
	return inNumber >= 1 && size_t(inNumber) <= fColumns.size() ? &fColumns[size_t(inNumber - 1)] : nullptr;
}

int32_t VColumnsList::GetColumnCount()
{
	if (!fLoaded)
		LoadColumns();
	return int32_t(fColumns.size());
}

// --- VImportTable

VImportTable::VImportTable(VODBCConnection* inConnection)
	: fConnection(inConnection)
	, fQuote(QuoteOf(inConnection))
{}

void VImportTable::SetColumnKind(int16_t inColumn, uBYTE inKind)
{
	fKinds[inColumn] = inKind;
}

uBYTE VImportTable::GetColumnKind(int16_t inColumn) const
{
	const auto found = fKinds.find(inColumn);
	return found == fKinds.end() ? uBYTE(lkUndefined) : found->second;
}

// Prepares the select and keeps its text, so that either ExecuteSelect can run this preparation or
// Start can prepare the text afresh.
int16_t VImportTable::SetTable(const VString& inName)
{
	fStopped = false;
	VODBCRecordSet* statement = fConnection ? fConnection->GetRecordSet() : nullptr;
	if (!statement) {
		fStopped = true;
		return 1;
	}
	statement->Close();
	fSelect = VString("select * from ");
	fSelect += QuoteIdentifier(inName, fQuote);
	const int16_t result = statement->Prepare(fSelect);
	fStopped = result != 0;
	return result;
}

int16_t VImportTable::Start()
{
	VODBCRecordSet* statement = fConnection ? fConnection->GetRecordSet() : nullptr;
	if (fStopped || !statement || fSelect.IsEmpty()) {
		fStopped = true;
		return 1;
	}
	statement->Close();
	fStopped = statement->Prepare(fSelect) != 0;
	return fStopped ? 1 : ExecuteSelect();
}

int16_t VImportTable::ExecuteSelect()
{
	VODBCRecordSet* statement = fConnection ? fConnection->GetRecordSet() : nullptr;
	// The chain stops at the first true term, so nothing is executed once the import has stopped
	// or while no statement is prepared.
	fStopped = fStopped || !statement || !statement->IsPrepared() || statement->Execute() != 0;
	return fStopped ? 1 : 0;
}

// Clears the stop but keeps fSelect, so Start can read the same table again.
void VImportTable::Close()
{
	if (VODBCRecordSet* statement = fConnection ? fConnection->GetRecordSet() : nullptr)
		(void)statement->Close();
	fStopped = false;
}

// A 0 does not prove that a row was read, since a fetch can succeed at the end of the data; ask
// IsAtEnd before taking values.
int16_t VImportTable::NextRow()
{
	VODBCRecordSet* statement = fConnection ? fConnection->GetRecordSet() : nullptr;
	if (fStopped || !statement)
		return 1;
	fStopped = statement->Fetch() != 0;
	return fStopped ? 1 : 0;
}

// A stopped import counts as ended, so a loop on this test also finishes after an error.
bool VImportTable::IsAtEnd() const
{
	VODBCRecordSet* statement = fConnection ? fConnection->GetRecordSet() : nullptr;
	return fStopped || !statement || statement->IsEndOfData();
}

int16_t VImportTable::CountColumns()
{
	VODBCRecordSet* statement = fConnection ? fConnection->GetRecordSet() : nullptr;
	return statement && !fStopped ? statement->CountResultColumns() : 0;
}

VValueSingle* VImportTable::GetColumnValue(int16_t inColumn)
{
	VODBCRecordSet* statement = fConnection ? fConnection->GetRecordSet() : nullptr;
	if (fStopped || !statement)
		return nullptr;
	const uBYTE kind = GetColumnKind(inColumn);
	VValueSingle* value = statement->GetColumnValue(uint16_t(inColumn), kind == lkLegacyPicture);
	// Null alone does not stop the import; the connection's error flag tells a failure from a
	// column that merely gave no value.
	if (!value && fConnection->GetLastErrorFlag())
		fStopped = true;
	return value;
}

// --- VExportTable

VExportTable::VExportTable(VODBCConnection* inConnection)
	: fConnection(inConnection)
	, fQuote(QuoteOf(inConnection))
{}

VExportTable::~VExportTable()
{
	// The set size belongs to the shared statement, so it goes back to 1 lest the next user's
	// execution run over several parameter rows.
	VODBCRecordSet* statement = fConnection && fRows > 1 ? fConnection->GetRecordSet() : nullptr;
	if (statement)
		(void)statement->SetParamsetSize(1);
}

// A text handle takes 32000 whatever size is passed; a size of 0 for other kinds is worked out in
// PrepareInsert.
void VExportTable::AddColumn(int16_t inTargetColumn, uBYTE inKind, uint32_t inSize)
{
	fColumns.push_back({ inTargetColumn, inKind, inKind == lkTextHandle ? 32000u : inSize });
}

int16_t VExportTable::SetTable(const VString& inName)
{
	VODBCRecordSet* statement = fConnection ? fConnection->GetRecordSet() : nullptr;
	if (!statement)
		return 1;
	fTable = QuoteIdentifier(inName, fQuote);
	statement->Close();
	// Execute refuses to run until PrepareInsert has built the INSERT for the new table.
	fPrepared = false;
	return 0;
}

// Needs AddColumn and SetTable first. Without columns it returns 0 but leaves nothing prepared, so
// Execute still fails. A target column absent from inColumns gives 1 before anything reaches the
// driver.
int16_t VExportTable::PrepareInsert(VColumnsList& inColumns, uint16_t inRows)
{
	VODBCRecordSet* statement = fConnection ? fConnection->GetRecordSet() : nullptr;
	if (fColumns.empty())
		return 0;
	if (!statement)
		return 1;
	VString names, markers;
	bool failed = false;
	for (const Column& column : fColumns) {
		const ODBCColumnInfo* info = inColumns.GetColumnInfo(column.fTarget);
		if (!info) {
			failed = true;
			continue;
		}
		if (!names.IsEmpty()) {
			names += ", ";
			markers += ", ";
		}
		names += QuoteIdentifier(info->fName, fQuote);
		markers += "?";
	}
	// For targets id and first name in table T this gives INSERT INTO T (id, "first name") VALUES
	// (?, ?).
	fInsert = VString("INSERT INTO ");
	fInsert += fTable;
	fInsert += " (";
	fInsert += names;
	fInsert += ") VALUES (";
	fInsert += markers;
	fInsert += ")";
	if (failed)
		return 1;
	if (const int16_t prepared = statement->Prepare(fInsert))
		return prepared;
	// Parameter sets when the driver takes them.
	fRows = inRows > 1 && statement->SetParamsetSize(inRows) == 0 ? inRows : 1;
	// Also undoes a larger size left on the statement by an earlier set.
	if (fRows == 1)
		(void)statement->SetParamsetSize(1);
	const bool wide = fConnection->IsUTF16();
	// Parameters are numbered from 1 in the order of fColumns, which is the order of the markers.
	// SetParameterValue takes this number, not the target column's.
	uint16_t number = 0;
	for (const Column& column : fColumns) {
		const int16_t cType = KindToCType(wide, column.fKind);
		const int16_t sqlType = KindToSQLType(wide, column.fKind);
		const uint32_t size = column.fSize ? column.fSize : ParameterColumnSize(sqlType, column.fKind);
		if (const int16_t added = statement->AddParameter(++number, SQL_PARAM_INPUT, cType, sqlType, size ? size : 1, 0, kODBCBindDirect, fRows))
			return added;
	}
	fPrepared = true;
	return 0;
}

int16_t VExportTable::SetParameterValue(uint16_t inNumber, const LanguageValue& inCell, uint16_t inRow)
{
	VODBCRecordSet* statement = fConnection ? fConnection->GetRecordSet() : nullptr;
	VODBCParameter* parameter = statement ? statement->GetParameter(inNumber) : nullptr;
	if (!parameter || inRow < 1 || inRow > fRows)
		return 1;
	// A row of a set keeps what the set before left in it unless told.
	if (inCell.fKind == lkNull) {
		parameter->GetBuffer().SetIndicator(inRow, SQL_NULL_DATA);
		return 0;
	}
	return SetBlockFromLanguageValue(*parameter, inCell, inRow);
}

int16_t VExportTable::Execute(uint16_t inRows)
{
	VODBCRecordSet* statement = fConnection ? fConnection->GetRecordSet() : nullptr;
	if (!fPrepared || !statement || inRows < 1 || inRows > fRows)
		return 1;
	// Set on each call because the last set may be short: with fRows 100, 250 rows go as 100, 100
	// and 50. Rows past inRows stay in the buffers unsent.
	if (fRows > 1 && statement->SetParamsetSize(inRows) != 0)
		return 1;
	// Kept in a variable so the cursor is closed after a failure too. SQL_CLOSE leaves the
	// prepared text and the parameter bindings in place.
	const int16_t result = statement->Execute();
	// The same INSERT runs again for the next row.
	SQLFreeStmt(statement->GetStatement(), SQL_CLOSE);
	return result;
}
