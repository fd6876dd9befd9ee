// The ODBC commands against PostgreSQL through psqlODBC, on a server the test starts: what
// reached the server is read back with psql -At, and how it was sent from the server's log of
// every statement.

#include "sql/ODBCSources.h"
#include "sql/PostgresSource.h"

#include "platform/base/VTask.h"
#include "sql/odbc/VODBCCatalog.h"

#include "values/LanguageConversions.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

namespace {

using qztest::MethodCase;

// The password is empty because the test server's default setup trusts logins over its socket. The
// closing newline lets a method's own lines be appended directly.
constexpr const char* kLogin = "sql_data_source_login(\"pg\";\"postgres\";\"\")\n";

void RunCases(const std::vector<MethodCase>& inCases)
{
	// RunODBCMethods puts the cases' methods in one qzlang run, with its default error method
	// noting the error number in <>err. That program finds the DSN through the environment the
	// server object set, so the server must be constructed first and still be alive here.
	qztest::ExpectMethodCases(inCases, [&](const std::vector<std::string>& inMethods) { return qztest::RunODBCMethods(inMethods); });
}

TEST(ODBCPostgres, ValuesAndReferencesTravelAsBoundParameters)
{
	qztest::PostgresODBCSource server;
	QZ_SKIP_WITHOUT_POSTGRES(server);
	// The INSERT mixes plain references with <<vP>>, a pointer to vV, so both forms must end up as
	// parameters. In the second INSERT, ':vT' stands inside quotes and has to stay literal text.
	// The SELECT on a missing table comes last, so that the error details read after it are its
	// own.
	const std::string method = std::string(kLogin)
		+ "sql_statement_run(\"CREATE TABLE kinds (t text, v varchar(3000), d double precision, i integer, s smallint, b bigint, f boolean, dt date, tm time, bin bytea)\")\n"
		  "sql_load_cancel\n"
		  "vT:=\"it's \\\"quoted\\\"\"\nvV:=\"v\"\nvD:=2.5\nvI:=123456\nvariable_declare_integer(vS)\nvS:=-7\nvB:=5000000000\nvF:=boolean_true\n"
		  "vDt:=!2020-02-29!\nvTm:=?10:20:30?\nvariable_declare_blob(vBin)\nblob_size_set(vBin;20000)\nvP:=->vV\n"
		  "sql_statement_run(\"INSERT INTO kinds VALUES (:vT, <<vP>>, :vD, :vI, :vS, :vB, :vF, :vDt, :vTm, :vBin)\")\n$insert:=OK\nsql_load_cancel\n"
		  "sql_statement_run(\"INSERT INTO kinds (t) VALUES (':vT')\")\nsql_load_cancel\n"
		  "sql_statement_run(\"SELECT t, v, d, i, s, b, f, dt, tm, bin FROM kinds WHERE i IS NOT NULL\";$t;$v;$d;$i;$s;$b;$f;$dt;$tm;$bin)\n"
		  "sql_rows_load(-1)\n$load:=OK\n$blobSize:=blob_size_get($bin)\n"
		  "sql_statement_run(\"SELECT * FROM missing\")\nsql_last_error_get($code;$message;$state;$native)\n$bracket:=text_find(\"[\";$message)\n";
	// State 42P01 is PostgreSQL's code for an undefined table. $bracket=0 means the message holds
	// no "[", so the bracketed prefixes that ODBC drivers put before their messages are gone.
	RunCases({ { "value kinds", method.c_str(),
		{ "$insert=1", "$load=1", "$t=it's \"quoted\"", "$v=v", "$d=2.5", "$i=123456", "$s=-7", "$b=5000000000", "$f=True", "$dt=2020-02-29", "$tm=10:20:30",
			"$blobSize=20000", "$code=9900", "$state=42P01", "$bracket=0" } } });
	// PostgreSQL sorts NULL last in ascending order, so the row without i is the second line. Its
	// nine bars separate ten columns, nine of them NULL, which psql -At prints as nothing.
	EXPECT_EQ(server.Psql("SELECT t, v, d, i, s, b, f, dt, tm, length(bin) FROM kinds ORDER BY i"),
		"it's \"quoted\"|v|2.5|123456|-7|5000000000|t|2020-02-29|10:20:30|20000\n:vT|||||||||\n");
	const std::string log = qztest::ReadFile(server.Log());
	// The ten numbered markers show that the pointer reference and the blob went as parameters
	// like the others.
	EXPECT_TRUE(std::regex_search(log, std::regex(R"(INSERT INTO kinds VALUES \(\$1, \$2, \$3, \$4, \$5, \$6, \$7, \$8, \$9, \$10\))"))) << log;
	EXPECT_EQ(log.find("INSERT INTO kinds VALUES ('it"), std::string::npos) << "no value pasted into the statement";
}

TEST(ODBCPostgres, RowsLoadAsPsqlPrintsThem)
{
	qztest::PostgresODBCSource server;
	QZ_SKIP_WITHOUT_POSTGRES(server);
	// The table of the SQLite cases; its cut texts are 8 characters outside the 16-bit plane
	// (16 UTF-16 units).
	ASSERT_EQ(server.Psql("CREATE TABLE wide (i integer, r double precision, v varchar(8), d date, note text);"
						  "INSERT INTO wide SELECT k, CASE WHEN k % 97 = 0 THEN NULL ELSE k * 0.25 END,"
						  " CASE WHEN k % 250 = 0 THEN repeat('\U0001F600', 8) WHEN k % 89 = 0 THEN NULL ELSE 'v' || k END,"
						  " CASE WHEN k % 101 = 0 THEN NULL ELSE date '2019-12-31' + k END,"
						  " CASE WHEN k % 113 = 0 THEN NULL ELSE 'note ' || k || ' ' || lpad(k::text, 80, '0') END FROM generate_series(1, 1300) k"),
		"CREATE TABLE\nINSERT 0 1300\n");
	// The coalesce calls are needed because string_agg skips NULLs, which would shorten the list
	// and shift what follows. Row 113 has a NULL note and must print as an empty text between two
	// semicolons, and row 101 has a NULL date that prints as 0000-00-00. Column r has no entry
	// because ExpectWideTableLoads checks it by single elements.
	const std::map<std::string, std::string> shown = { { "i", "i::text" }, { "v", "coalesce(v, '')" }, { "d", "coalesce(d::text, '0000-00-00')" }, { "note", "coalesce(note, '')" } };
	qztest::ExpectWideTableLoads(
		kLogin, [&](const std::string& inColumn) { return "SELECT '$" + inColumn + "=[' || string_agg(" + shown.at(inColumn) + ", ';' ORDER BY i) || ']' FROM wide"; },
		[&](const std::string& inQuery) { return server.Psql(inQuery); });
}

TEST(ODBCPostgres, ArraysInsertARowAnElementAndNamesAreQuoted)
{
	qztest::PostgresODBCSource server;
	QZ_SKIP_WITHOUT_POSTGRES(server);
	// The second table's name contains a double quote and one of its columns a space, so neither
	// can be written without quoting.
	ASSERT_EQ(server.Psql("CREATE TABLE rows (n integer, name text); CREATE TABLE \"a\"\"b\" (\"the name\" text, n integer)"), "CREATE TABLE\nCREATE TABLE\n");
	const std::string method = std::string(kLogin) + "array_declare_long(aN;25)\narray_declare_text(aName;25)\nFor ($k;1;25)\naN{$k}:=$k\naName{$k}:=\"n\"+value_to_text($k)\nEnd for\n"
		+ "sql_statement_run(\"INSERT INTO rows VALUES (:aN, :aName)\")\n$ok:=OK\n";
	RunCases({ { "25 elements", method.c_str(), { "$ok=1" } } });
	// 25 distinct names rule out one element's value being used for several rows.
	EXPECT_EQ(server.Psql("SELECT count(*), count(DISTINCT name) FROM rows"), "25|25\n");

	ulmo::VString sourceName("pg");
	// From here the test process itself goes through the ODBC driver, without qzlang. The DSN "pg"
	// resolves through the ODBCINI that the server object set in this process.
	VODBCConnection connection;
	ASSERT_EQ(connection.Connect(sourceName, ulmo::VString("postgres"), ulmo::VString()), 0);
	// The table is named here and in SetTable as it is, a"b, without quotes around it or a doubled
	// quote inside.
	VColumnsList columns(&connection, ulmo::VString("a\"b"));
	ASSERT_EQ(columns.GetColumnCount(), 2);
	VExportTable exported(&connection);
	exported.AddColumn(1, lkUnicodeText, 0);
	exported.AddColumn(2, lkLongInteger, 0);
	ASSERT_EQ(exported.SetTable(ulmo::VString("a\"b")), 0);
	ASSERT_EQ(exported.PrepareInsert(columns), 0);
	// Quotes appear just where the name needs them: the table's inner quote is doubled, the column
	// with a space is quoted, and n stays bare.
	EXPECT_EQ(exported.GetInsertText().ToUTF8(), "INSERT INTO \"a\"\"b\" (\"the name\", n) VALUES (?, ?)");
	StLanguageValue name;
	SetLanguageValueFromString(ulmo::VString("Robert'); DROP TABLE rows; --"), *name);
	StLanguageValue number;
	number->fKind = lkLongInteger;
	CellSet<int32_t>(&*number, kValueOffset, 7);
	// Parameter numbers start at 1 and follow the order of the columns in the prepared text, so 1
	// is "the name" and 2 is n.
	ASSERT_EQ(exported.SetParameterValue(1, *name), 0);
	ASSERT_EQ(exported.SetParameterValue(2, *number), 0);
	ASSERT_EQ(exported.Execute(), 0);
	ulmo::VTask::GetCurrent()->FlushErrors();
	EXPECT_EQ(server.Psql("SELECT \"the name\", n FROM \"a\"\"b\""), "Robert'); DROP TABLE rows; --|7\n");
	// The log shows $1 and $2 where the prepared text had question marks, so the values travelled
	// apart from the statement.
	EXPECT_NE(qztest::ReadFile(server.Log()).find("INSERT INTO \"a\"\"b\" (\"the name\", n) VALUES ($1, $2)"), std::string::npos);
}

// The elements of input arrays run a few at a call to the driver: each row is its element's
// (texts of growing length, one long enough to go in pieces), across the calls' boundaries,
// and a failing element ends the executions after the rows before it.
TEST(ODBCPostgres, ArrayElementsRunInTurnUpToTheFirstFailure)
{
	qztest::PostgresODBCSource server;
	QZ_SKIP_WITHOUT_POSTGRES(server);
	ASSERT_EQ(server.Psql("CREATE TABLE grown (n integer UNIQUE, name text); CREATE TABLE clash (n integer UNIQUE, name text)"), "CREATE TABLE\nCREATE TABLE\n");
	// inNumber is an expression of the language, evaluated for each $k, not a finished number.
	// Element k's text is k times "x", so its length alone tells which element a row came from.
	auto fill = [](int inCount, const char* inNumber) {
		return "array_declare_long(aN;" + std::to_string(inCount) + ")\narray_declare_text(aName;" + std::to_string(inCount) + ")\nFor ($k;1;" + std::to_string(inCount)
			+ ")\naN{$k}:=" + inNumber + "\naName{$k}:=\"x\"*$k\nEnd for\n";
	};
	// Element 100's text goes at execution, in pieces: 9,000 characters.
	const std::string grown = std::string(kLogin) + fill(150, "$k") + "aName{100}:=\"y\"*9000\n"
		+ "sql_statement_run(\"INSERT INTO grown VALUES (:aN, :aName)\")\n$ok:=OK\n";
	// Element 90 repeats element 10's number.
	const std::string clash = std::string(kLogin) + fill(130, "$k") + "aN{90}:=10\n" + "sql_statement_run(\"INSERT INTO clash VALUES (:aN, :aName)\")\n$ok:=OK\n"
		+ "sql_last_error_get($code;$text;$state)\n";
	// State 23505 is PostgreSQL's unique violation, raised because n is declared UNIQUE in both
	// tables.
	RunCases({
		{ "150 elements", grown.c_str(), { "$ok=1" } },
		{ "a unique number repeated at element 90", clash.c_str(), { "$ok=0", "$state=23505" } },
	});
	EXPECT_EQ(server.Psql("SELECT count(*), min(n), max(n) FROM grown"), "150|1|150\n");
	// The query selects the rows whose text is wrong, so an empty answer is the success.
	EXPECT_EQ(server.Psql("SELECT n FROM grown WHERE name <> CASE WHEN n = 100 THEN repeat('y', 9000) ELSE repeat('x', n) END"), "")
		<< "each row holds its own element's text";
	// Elements 1 to 89 stay stored although element 90 fails, so the array is not undone as a
	// whole. Elements 91 to 130 have valid numbers, and a higher count or maximum would show that
	// some of them ran.
	EXPECT_EQ(server.Psql("SELECT count(*), min(n), max(n) FROM clash"), "89|1|89\n") << "the elements before the failing one, and none after it";
}

} // namespace
