// The ODBC client's own rules (statement rewriting, pieces of long values, buffer limits,
// reals into integers, diagnostics and error numbers) and its connection to the SQLite ODBC
// driver on a data source of a temporary configuration.

#include "sql/ODBCSources.h"

#include "platform/base/VNumbers.h"
#include "platform/paint/VPictureValue.h"
#include "platform/base/VTask.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/progress/ProgressDialogs.h"
#include "runtime/progress/VQzProgressManager.h"
#include "sql/commands/VStmtPreprocessor.h"
#include "sql/odbc/ODBCTypes.h"
#include "sql/odbc/VODBCCatalog.h"
#include "sql/odbc/VODBCConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Every variable is data except those named "missing...".
bool ResolveForTest(void*, ODBCTextReference& ioReference)
{
	// rfind with position 0 can match only at the start of the name, so this is a prefix test.
	// Returning false leaves the reference in the statement as it was written.
	return ioReference.fName.ToUTF8().rfind("missing", 0) != 0;
}

// Flattens a reference into one comparable line, such as "variable 1 vName" or "field
// Customers]Name". The scope is printed for variables only: 0 for a name written with $, 1 for a
// plain one, 2 for one written with <>.
std::string Describe(const ODBCTextReference& inReference)
{
	return (inReference.fKind == ODBCTextReference::kField ? "field " : "variable " + std::to_string(inReference.fScope) + " ") + inReference.fName.ToUTF8();
}

TEST(StatementRewriting, ReferencesBecomeMarkersOutsideQuotesAndComments)
{
	struct Case {
		const char* fText;
		const char* fOutput;
		std::vector<std::string> fReferences;
	};
	const Case cases[] = {
		{ "SELECT * FROM t WHERE b = :vName", "SELECT * FROM t WHERE b = ?", { "variable 1 vName" } },
		{ "WHERE b = ':vName'", "WHERE b = ':vName'", {} },
		{ "WHERE b = \\:vName", "WHERE b = \\:vName", {} },
		{ "WHERE a:1 = 2", "WHERE a:1 = 2", {} },
		{ "VALUES (<<vName>>, 1)", "VALUES (?, 1)", { "variable 1 vName" } },
		{ "VALUES (:[Customers]Name)", "VALUES (?)", { "field Customers]Name" } },
		{ "VALUES (:Customers.Name)", "VALUES (?)", { "field Customers]Name" } },
		{ "VALUES (:$local, :<>shared)", "VALUES (?, ?)", { "variable 0 local", "variable 2 shared" } },
		{ "VALUES (:missing)", "VALUES (:missing)", {} },
		{ "a /* :vName */ b // :vName\nc", "a  b c", {} },
		{ "a '/* kept */' -- :vName", "a '/* kept */' -- ?", { "variable 1 vName" } },
		{ "a /*/ b", "a  b", {} },
		{ "a /* never closed :vName", "a ", {} },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		VStmtPreprocessor preprocessor(VString(c.fText), &ResolveForTest, nullptr);
		// Comments go first, so a :vName inside one is gone before references are looked for and
		// adds no marker.
		preprocessor.StripComments();
		// The result is 0 for each case, the unresolved ":missing" included: a name that is no
		// data is not an error.
		EXPECT_EQ(preprocessor.ReplaceReferences(), 0);
		EXPECT_EQ(preprocessor.GetOutput().ToUTF8(), c.fOutput);
		std::vector<std::string> references;
		// One entry is expected for each marker, in the order of the markers, since a ? says
		// nothing of which value belongs to it.
		for (const ODBCTextReference& reference : preprocessor.GetReferences())
			references.push_back(Describe(reference));
		EXPECT_EQ(references, c.fReferences);
	}
}

TEST(ODBCBuffers, LongValuesGoInPiecesWhoseFirstTakesTheRest)
{
	// The first piece is the remainder over 8000 and the others are full: 20000 gives 4000 and
	// twice 8000, 8001 gives 1 and 8000. An exact multiple has no short piece, and an empty value
	// still goes as one piece of 0 bytes.
	const std::pair<uint32_t, std::vector<uint32_t>> cases[] = {
		{ 20000, { 4000, 8000, 8000 } },
		{ 16000, { 8000, 8000 } },
		{ 8001, { 1, 8000 } },
		{ 0, { 0 } },
	};
	for (const auto& [total, pieces] : cases)
		EXPECT_EQ(VODBCParameter::PieceSizes(total), pieces) << total << " bytes";
}

TEST(ODBCBuffers, SettersKeepToTheElementWhileTheDriverHoldsIt)
{
	// One element of text, declared with 255 bytes. The last argument of SetBytes decides what a
	// longer value does: with false, 300 bytes are cut to 256, one more than declared; with true,
	// the element grows and keeps all 300.
	VODBCVariant text(SQL_C_CHAR, 255, 1);
	ASSERT_EQ(text.Allocate(), 0);
	const std::string bytes(300, 'x');
	EXPECT_EQ(text.SetBytes(bytes.data(), 300, 1, false), 0);
	EXPECT_EQ(text.GetIndicator(1), 256) << "cut to the bound element";
	EXPECT_EQ(text.SetBytes(bytes.data(), 300, 1, true), 0);
	EXPECT_EQ(text.GetIndicator(1), 300) << "an unbound element grows";
	EXPECT_EQ(text.SetLong(5, 1), 1) << "a text buffer takes no integer";

	VODBCVariant date(SQL_C_DATE, 0, 1);
	ASSERT_EQ(date.Allocate(), 0);
	// A date with some parts zero is replaced whole by 1 January 1753, none of its parts kept.
	// Only a date with all three parts zero is stored as it is.
	ASSERT_EQ(date.SetDate(0, 3, 2020, 1), 0);
	const ODBCDate stored = date.GetDate(1);
	EXPECT_EQ(std::vector<int>({ stored.fYear, stored.fMonth, stored.fDay }), std::vector<int>({ 1753, 1, 1 }));
	ASSERT_EQ(date.SetDate(0, 0, 0, 1), 0);
	EXPECT_EQ(date.GetDate(1).fYear, 0) << "the empty date stays empty";

	VODBCVariant flag(SQL_C_CHAR, 4, 1);
	ASSERT_EQ(flag.Allocate(), 0);
	// The values are written one after another into the same element, so "1" following "True" also
	// shows that the bytes left from the longer text are not read with it. "yes" is not taken for
	// true.
	const std::pair<const char*, bool> booleans[] = { { "True", true }, { "1", true }, { "0", false }, { "yes", false } };
	for (const auto& [textValue, expected] : booleans) {
		ASSERT_EQ(flag.SetBytes(textValue, uint32_t(std::strlen(textValue)), 1, false), 0);
		EXPECT_EQ(flag.GetBoolean(1), expected) << textValue;
	}
}

// The fraction is dropped rather than rounded, so 3.9 gives 3 and -3.9 gives -3. Values out of
// range stop at the nearest limit of the target type and NaN becomes 0, where a plain C++ cast
// would be undefined.
TEST(ODBCConversions, RealsIntoIntegersAreCutTowardZeroAndClamped)
{
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const double infinity = std::numeric_limits<double>::infinity();
	EXPECT_EQ(ClampRealToInteger<int32_t>(3.9), 3);
	EXPECT_EQ(ClampRealToInteger<int32_t>(-3.9), -3);
	EXPECT_EQ(ClampRealToInteger<int32_t>(nan), 0);
	EXPECT_EQ(ClampRealToInteger<int32_t>(1e20), std::numeric_limits<int32_t>::max());
	EXPECT_EQ(ClampRealToInteger<int32_t>(-infinity), std::numeric_limits<int32_t>::min());
	EXPECT_EQ(ClampRealToInteger<int16_t>(40000.0), 32767);
	// 9.3e18 lies just above the largest 64-bit integer, about 9.22e18, while 5e9 below passes
	// unchanged although it exceeds 32 bits.
	EXPECT_EQ(ClampRealToInteger<int64_t>(9.3e18), std::numeric_limits<int64_t>::max());
	EXPECT_EQ(ClampRealToInteger<int64_t>(5e9), 5000000000);
}

TEST(ODBCConversions, BigIntegersAreImportedWhole)
{
	EXPECT_EQ(SQLTypeToKind(SQL_BIGINT, false), lkInt64);
	// The flag decides only how long binary data is taken: as a picture when true, as a blob when
	// false.
	EXPECT_EQ(SQLTypeToKind(SQL_LONGVARBINARY, true), lkLegacyPicture);
	EXPECT_EQ(SQLTypeToKind(SQL_LONGVARBINARY, false), lkBlob);
	// The first argument tells whether the connection's text is wide, and so chooses between the
	// two character types.
	EXPECT_EQ(KindToCType(true, lkTextHandle), SQL_C_WCHAR);
	EXPECT_EQ(KindToCType(false, lkTextHandle), SQL_C_CHAR);
	EXPECT_EQ(KindToCType(true, lkLegacyPicture), SQL_C_BINARY) << "an old picture goes as bytes";
	EXPECT_EQ(KindToSQLType(true, lkLegacyPicture), SQL_WCHAR) << "into a column of the connection's text";
	EXPECT_EQ(KindToSQLType(true, lkPicture), SQL_BINARY);
}

// Bracketed prefixes are removed one after another up to the first plain text; a message without
// any is returned whole.
TEST(ODBCDiagnostics, MessagesLoseTheirBracketedPrefixesAndNumbersTheirHighBits)
{
	EXPECT_EQ(StripDiagnosticPrefixes(VString("[unixODBC][Driver][SQLite]Table not found")).ToUTF8(), "Table not found");
	EXPECT_EQ(StripDiagnosticPrefixes(VString("no prefix")).ToUTF8(), "no prefix");
	// The number kept is the low 16 bits read as signed: 70000 - 65536 = 4464. Numbers that fit,
	// negative ones included, come back unchanged.
	const std::pair<sLONG, int16_t> numbers[] = { { 70000, 4464 }, { -1, -1 }, { 9921, 9921 } };
	for (const auto& [number, kept] : numbers) {
		VRefPtr<VErrorQz_generic> error(VErrorQz_generic::MakeNumbered(number, VString("42S02"), VString("Table not found")), false);
		EXPECT_EQ(LanguageErrorNumberOf(error->GetError()), kept) << number;
		VString action;
		error->GetActionDescription(action);
		EXPECT_EQ(action.ToUTF8(), "42S02");
		VString description;
		error->GetErrorDescription(description);
		EXPECT_NE(description.ToUTF8().find(" (Table not found)"), std::string::npos) << description.ToUTF8();
	}
}

TEST(ODBCCatalogue, NamesAreQuotedUnlessPlainOrAlreadyOneQuotedName)
{
	// A leading quote is not enough to pass as quoted. In "\"a\" OR 1=1 --" the second quote ends
	// the name early, so the whole text is quoted and its inner quotes doubled, which leaves one
	// odd name and no SQL. "\"a\"\"b\"" has its inner quote doubled already and is kept. A name
	// starting with a digit is not plain.
	const std::pair<const char*, const char*> doubleQuoted[] = {
		{ "Customers", "Customers" },
		{ "a\"b", "\"a\"\"b\"" },
		{ "order items", "\"order items\"" },
		{ "\"Quoted\"", "\"Quoted\"" },
		{ "\"a\" OR 1=1 --", "\"\"\"a\"\" OR 1=1 --\"" },
		{ "\"a\"\"b\"", "\"a\"\"b\"" },
		{ "1st", "\"1st\"" },
	};
	for (const auto& [name, quoted] : doubleQuoted)
		EXPECT_EQ(QuoteIdentifier(VString(name), '"').ToUTF8(), quoted) << name;
	EXPECT_EQ(QuoteIdentifier(VString("a`b"), '`').ToUTF8(), "`a``b`");
	EXPECT_EQ(QuoteIdentifier(VString("a b"), ' ').ToUTF8(), "\"a b\"") << "a driver without quoting gets the standard quote";
}

// Connects through the ODBC driver manager to the data source "shop", whose tables each test
// writes itself with Sqlite before connecting.
class ODBCConnectionTest : public ::testing::Test {
protected:
	// Errors pile up on the task, which outlives the test; left there, they would show in a later
	// test that reads the last error.
	void TearDown() override { VTask::GetCurrent()->FlushErrors(); }
	qztest::SQLiteODBCSource fSource;
};

TEST_F(ODBCConnectionTest, TheSourcePrefixIsDroppedAsWrittenAndThePasswordKeptOut)
{
	QZ_SKIP_WITHOUT_ODBC_DRIVER(fSource);
	VODBCConnection connection;
	ASSERT_EQ(connection.Connect(VString("ODBC:shop"), VString("sa"), VString("secret")), 0);
	EXPECT_TRUE(connection.IsConnected());
	VString text;
	connection.GetConnectionString(text);
	// The user's name is in the text and the password is not, though both were given to Connect.
	EXPECT_EQ(text.ToUTF8(), "DSN=shop;UID=sa");
	EXPECT_EQ(connection.Commit(), 0) << "nothing to commit under autocommit";
	connection.Disconnect();
	EXPECT_FALSE(connection.IsConnected());

	// In small letters the prefix stays part of the source's name, and no source is called that.
	EXPECT_EQ(connection.Connect(VString("odbc:shop"), VString(), VString()), -1) << "the prefix is read case-sensitively";
	EXPECT_FALSE(connection.IsConnected());
	EXPECT_EQ(connection.GetLastErrorFlag(), -1);
	EXPECT_NE(VTask::GetCurrent()->GetLastError(), VE_OK) << "the driver manager's diagnostic is pushed";
}

TEST_F(ODBCConnectionTest, StatementsRunPreparedOrDirectAndReadUnboundColumns)
{
	QZ_SKIP_WITHOUT_ODBC_DRIVER(fSource);
	// 5000000000 does not fit in 32 bits, and the row with v = 1 has NULL in both other columns.
	fSource.Sqlite("CREATE TABLE n (v bigint, r real, t text); INSERT INTO n VALUES (5000000000, 1.5, 'a'), (1, NULL, NULL), (2, 2, 'b'), (3, 3, 'c'), (4, 4, 'd'), (5, 5, 'e'), (6, 6, 'f');");
	VODBCConnection connection;
	ASSERT_EQ(connection.Connect(VString("shop"), VString(), VString()), 0);
	VODBCRecordSet* statement = connection.GetRecordSet();
	ASSERT_NE(statement, nullptr);

	// Running directly keeps the same order of calls: Prepare with the text, then Execute, then
	// Fetch.
	statement->SetExecuteDirectly(true);
	ASSERT_EQ(statement->Prepare(VString("UPDATE n SET t = 'u'")), 0);
	ASSERT_EQ(statement->Execute(), 0);
	EXPECT_FALSE(statement->HasResult());
	// An UPDATE has no result set, yet one row can be fetched whose first column is the number of
	// rows changed, here all 7.
	ASSERT_EQ(statement->Fetch(), 0) << "one pseudo-row, the row count";
	std::unique_ptr<VValueSingle> count(statement->GetColumnValue(1, false));
	ASSERT_NE(count, nullptr);
	EXPECT_EQ(count->GetLong(), 7);
	// Reaching the end is no failure: Fetch returns 0 and only IsEndOfData tells it, so a loop
	// over rows has to test both.
	EXPECT_EQ(statement->Fetch(), 0);
	EXPECT_TRUE(statement->IsEndOfData()) << "the end of the rows closes the statement";
	EXPECT_FALSE(statement->IsPrepared());

	// The statement closed itself at the end of the rows, so the same record set is prepared anew.
	ASSERT_EQ(statement->Prepare(VString("SELECT v, r, t FROM n ORDER BY v DESC")), 0);
	ASSERT_EQ(statement->Execute(), 0);
	ASSERT_TRUE(statement->HasResult());
	std::vector<std::string> rows;
	while (statement->Fetch() == 0 && !statement->IsEndOfData()) {
		std::string row;
		for (uint16_t column = 1; column <= 3; ++column) {
			// The value returned belongs to the caller, and it may be null, which the row then
			// spells as "null".
			std::unique_ptr<VValueSingle> value(statement->GetColumnValue(column, false));
			VString text;
			if (value)
				value->GetString(text);
			row += (column > 1 ? "|" : "") + (value ? text.ToUTF8() : std::string("null"));
		}
		rows.push_back(row);
	}
	ASSERT_EQ(rows.size(), 7u);
	EXPECT_EQ(rows.front(), "5000000000|1.5|u") << "a big integer read whole";
	// Descending order puts v = 1 last. Its text is "u" because the UPDATE above also reached the
	// row whose t was NULL.
	EXPECT_EQ(rows.back(), "1|0|u") << "a NULL real reads as zero";
	EXPECT_EQ(connection.GetLastErrorFlag(), 0);
}

// A binary column read for a picture: a picture of its bytes when a codec reads them, the empty
// picture for other bytes, null for NULL; read without the flag, the bytes as they are.
TEST_F(ODBCConnectionTest, BinaryColumnsReadAsPicturesAreDecodedOrEmpty)
{
	QZ_SKIP_WITHOUT_ODBC_DRIVER(fSource);
	const std::string png = "89504E470D0A1A0A0000000D49484452000000010000000108060000001F15C4890000000D4944415478DA636460F85F0F0002870180EB47BA920000000049454E44AE426082";
	// Two hexadecimal digits make one byte, hence the png.size() / 2 expected below.
	fSource.Sqlite("CREATE TABLE p (k integer, b blob); INSERT INTO p VALUES (1, X'" + png + "'), (2, X'0102030405'), (3, NULL);");
	VODBCConnection connection;
	ASSERT_EQ(connection.Connect(VString("shop"), VString(), VString()), 0);
	VODBCRecordSet* statement = connection.GetRecordSet();
	// The column is selected twice so that each row can be read both ways, as a picture from
	// column 1 and as plain bytes from column 2.
	ASSERT_EQ(statement->Prepare(VString("SELECT b, b FROM p ORDER BY k")), 0);
	ASSERT_EQ(statement->Execute(), 0);
	struct Row {
		const char* fWhat;
		bool fNull;
		VSize fPictureBytes;
		double fWidth;
		VSize fBlobBytes;
	};
	const Row rows[] = {
		{ "a PNG", false, png.size() / 2, 1, png.size() / 2 },
		{ "bytes no codec reads", false, 0, 0, 5 },
		{ "NULL", true, 0, 0, 0 },
	};
	for (const Row& row : rows) {
		ASSERT_EQ(statement->Fetch(), 0) << row.fWhat;
		ASSERT_FALSE(statement->IsEndOfData()) << row.fWhat;
		std::unique_ptr<VValueSingle> picture(statement->GetColumnValue(1, true));
		std::unique_ptr<VValueSingle> blob(statement->GetColumnValue(2, false));
		if (row.fNull) {
			EXPECT_EQ(picture, nullptr) << row.fWhat;
			EXPECT_EQ(blob, nullptr) << row.fWhat;
			// Both values are null pointers here, so the checks below would have nothing to read.
			continue;
		}
		ASSERT_NE(picture, nullptr) << row.fWhat;
		ASSERT_EQ(picture->GetValueKind(), VK_IMAGE) << row.fWhat;
		const VPictureValue& value = static_cast<const VPictureValue&>(*picture);
		// Bytes no codec reads give a picture value that exists but has size 0, so a null pointer
		// means NULL and nothing else.
		EXPECT_EQ(value.GetSize(), row.fPictureBytes) << row.fWhat;
		double width = 0, height = 0;
		// For the empty picture GetNaturalSize returns false and the width keeps its starting 0.
		EXPECT_EQ(value.GetPicture().GetNaturalSize(width, height), row.fWidth > 0) << row.fWhat;
		EXPECT_EQ(width, row.fWidth) << row.fWhat;
		ASSERT_NE(blob, nullptr) << row.fWhat;
		EXPECT_EQ(blob->GetValueKind(), VK_BLOB) << row.fWhat;
		EXPECT_EQ(static_cast<const VBlob&>(*blob).GetSize(), row.fBlobBytes) << row.fWhat;
	}
}

// A result's rows under a progress session whose dialog shows once the fetch lasts 3 s: a stop
// from the dialog ends the rows (9919, the statement closed); left alone, the rows end and so
// does the dialog.
TEST_F(ODBCConnectionTest, TheUserMayStopAFetchFromItsProgressDialog)
{
	QZ_SKIP_WITHOUT_ODBC_DRIVER(fSource);
	// The rows hold 1 to 100, so the last value read must equal the number of rows read.
	fSource.Sqlite("CREATE TABLE s (i integer); WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 100) INSERT INTO s SELECT k FROM n;");
	CreateProgressManager();
	uLONG now = 1000;
	// The clock reads the local variable through a reference, so time moves only when the test
	// adds to it, in milliseconds. The manager is deleted at the end of the test, while the
	// variable still exists.
	VQzProgressManager::Get()->SetClock([&now] { return now; });
	VHeadlessProgressDialogs dialogs { { 0, 0, 1024, 768 }, 300, 100 };
	StServiceInstaller<IProgressDialogs> installed { ProgressDialogsSlot(), &dialogs };
	VODBCConnection connection;
	ASSERT_EQ(connection.Connect(VString("shop"), VString(), VString()), 0);
	VODBCRecordSet* statement = connection.GetRecordSet();
	// Stopping comes first, so the second pass also shows that a record set whose fetch was
	// stopped can be prepared and read to its end.
	for (const bool stop : { true, false }) {
		ASSERT_EQ(statement->Prepare(VString("SELECT i FROM s ORDER BY i")), 0);
		ASSERT_EQ(statement->Execute(), 0);
		int32_t rows = 0;
		int32_t last = 0;
		// Reads up to inCount rows and leaves early on an error or at the end. The counter moves
		// only after a row was really read, so the fetch that finds the end is not counted.
		auto fetch = [&](int32_t inCount) {
			for (int32_t k = 0; k < inCount && statement->Fetch() == 0 && !statement->IsEndOfData(); ++k, ++rows)
				last = statement->ReadColumnValue(1, false)->GetLong();
		};
		fetch(10);
		ProgressManagerIdle();
		// The closed dialog of the first pass stays in the list, so the second pass starts with 1,
		// and back() below is the newest.
		EXPECT_EQ(dialogs.GetDialogs().size(), stop ? 0u : 1u) << "no dialog before 3 s";
		now += 3000;
		ProgressManagerIdle();
		ProgressManagerIdle();
		VHeadlessProgressDialog& dialog = *dialogs.GetDialogs().back();
		EXPECT_EQ(dialog.GetText("Txt_Message").ToUTF8(), "Please wait during fetch...");
		EXPECT_EQ(dialog.GetLong("cadran_W_ShowButton"), 1);
		if (stop)
			dialog.Click("bCancel");
		// Emptied before fetching goes on, so that the error read below can only come from this
		// second part.
		VTask::GetCurrent()->FlushErrors();
		// Asks for more rows than there are, so the loop ends by the data or by the stop, not by
		// its count.
		fetch(1000);
		EXPECT_TRUE(statement->IsEndOfData());
		EXPECT_FALSE(statement->IsPrepared()) << "the statement closed";
		// After the click not one more row is delivered: the 10 read before it remain. Without it
		// the other 90 follow.
		EXPECT_EQ(rows, stop ? 10 : 100);
		EXPECT_EQ(last, rows);
		EXPECT_EQ(LanguageErrorNumberOf(VTask::GetCurrent()->GetLastError()), stop ? 9919 : 0);
		// The dialog is looked at only after another idle pass, which gives the manager its turn
		// to close it.
		ProgressManagerIdle();
		EXPECT_TRUE(dialog.IsClosed()) << "the session ended with the rows";
	}
	DeleteProgressManager();
}

TEST_F(ODBCConnectionTest, TheCatalogueListsTablesAndTheirColumns)
{
	QZ_SKIP_WITHOUT_ODBC_DRIVER(fSource);
	// Inside a quoted SQL name a doubled quote stands for one, so the second table is called a"b
	// and is listed with the single quote.
	fSource.Sqlite("CREATE TABLE people (name varchar(40) NOT NULL, age integer); CREATE TABLE \"a\"\"b\" (x text);");
	VODBCConnection connection;
	ASSERT_EQ(connection.Connect(VString("shop"), VString(), VString()), 0);
	VTablesList tables(&connection);
	std::vector<std::string> names;
	for (const VString& name : tables.ReadNames())
		names.push_back(name.ToUTF8());
	// Sorted so that the test does not depend on the order in which the driver lists tables.
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string> { "a\"b", "people" }));

	VColumnsList columns(&connection, VString("people"));
	ASSERT_EQ(columns.GetColumnCount(), 2);
	// Columns are numbered from 1, so with two of them both 0 and 3 are out of range and give
	// null.
	EXPECT_EQ(columns.GetColumnInfo(0), nullptr);
	EXPECT_EQ(columns.GetColumnInfo(3), nullptr);
	const ODBCColumnInfo* first = columns.GetColumnInfo(1);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->fName.ToUTF8(), "name");
	EXPECT_EQ(first->fSize, 40);
	EXPECT_EQ(first->fNullable.ToUTF8(), "NO");
	EXPECT_EQ(columns.GetColumnInfo(2)->fName.ToUTF8(), "age");
	EXPECT_EQ(SQLTypeToKind(columns.GetColumnInfo(2)->fSQLType, false), lkLongInteger);

	VExportTable exported(&connection);
	exported.AddColumn(1, lkUnicodeText, 0);
	exported.AddColumn(3, lkLongInteger, 0);
	ASSERT_EQ(exported.SetTable(VString("people")), 0);
	// SetTable accepts the table without looking at the columns added; the unknown one shows only
	// here, where they are compared with the table's own.
	EXPECT_EQ(exported.PrepareInsert(columns), 1) << "column 3 is none of the table's";
}

} // namespace
