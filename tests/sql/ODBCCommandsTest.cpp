// The ODBC commands as methods use them, through qzlang run, against the SQLite ODBC driver on
// a data source of a temporary configuration; what reached the database is read back with the
// sqlite3 shell, and what the driver manager was asked with its trace.

#include "sql/ODBCSources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qztest::MethodCase;
using qztest::SQLiteODBCSource;

// The trailing line break lets the next lines of a method be appended directly. A case that omits
// this login starts without a session, which the cases expecting error 9901 rely on.
constexpr const char* kLogin = "sql_data_source_login(\"shop\";\"\";\"\")\n";

// The default handler stores the error in <>err, which is what cases expecting a line such as
// "<>err=9907" read. Cases that check the whole list of codes, components and texts pass another
// handler.
void RunCases(const std::vector<MethodCase>& inCases, const std::string& inCatch = "<>err:=Error\n")
{
	qztest::ExpectMethodCases(inCases, [&](const std::vector<std::string>& inMethods) { return qztest::RunODBCMethods(inMethods, inCatch); });
}

// A method filling vT with 9,000 characters (accents included) and vBin with 20,000 bytes of a
// pattern.
const std::string kLongValues = "vT:=\"\"\nFor ($k;1;4500)\nvT:=vT+\"aé\"\nEnd for\n"
								"variable_declare_blob(vBin)\nblob_size_set(vBin;20000)\nFor ($k;0;19999)\nvBin{$k}:=$k%251\nEnd for\n";

// Each value makes two trips, in through a parameter and out through a bound target, and the
// stored row is also read outside ODBC, so two errors that cancel each other out would still show.
// 4500 rounds of two characters give the 9,000 characters of vT.
TEST(ODBCCommands, EveryValueKindGoesThroughParametersAndComesBack)
{
	SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	// The values of the first row are copied to $v1, $d1 and so on before the second
	// sql_rows_load, because that load overwrites the same targets. SQLite ranks NULL below every
	// number, so ORDER BY i DESC puts the row of NULLs second. Each statement is followed by
	// sql_load_cancel, since a statement that is still open makes the next one fail with 9905.
	const std::string method = std::string(kLogin)
		+ "sql_statement_run(\"CREATE TABLE kinds (t text, v varchar(3000), d double, i integer, s smallint, b bigint, f boolean, dt date, tm time, bin blob)\")\n"
		  "sql_load_cancel\n"
		+ kLongValues
		+ "vV:=\"varchar\"\nvD:=2.5\nvI:=123456\nvariable_declare_integer(vS)\nvS:=-7\nvB:=5000000000\nvF:=boolean_true\n"
		  "vDt:=!2020-02-29!\nvTm:=?10:20:30?\n"
		  "sql_statement_run(\"INSERT INTO kinds VALUES (:vT, :vV, :vD, :vI, :vS, :vB, :vF, :vDt, :vTm, :vBin)\")\n$insert:=OK\nsql_load_cancel\n"
		  "sql_statement_run(\"INSERT INTO kinds VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)\")\nsql_load_cancel\n"
		  "sql_statement_run(\"SELECT t, v, d, i, s, b, f, dt, tm, bin FROM kinds ORDER BY i DESC\";$t;$v;$d;$i;$s;$b;$f;$dt;$tm;$bin)\n"
		  "sql_rows_load(1)\n$load:=OK\n"
		  "$sameText:=($t=vT)\n$textLength:=text_length($t)\n$v1:=$v\n$d1:=$d\n$i1:=$i\n$s1:=$s\n$b1:=$b\n$f1:=$f\n$dt1:=$dt\n$tm1:=$tm\n"
		  "$blobSize:=blob_size_get($bin)\n$byte300:=$bin{300}\n$byte19999:=$bin{19999}\n"
		  "sql_rows_load(1)\n$textAfterNull:=text_length($t)\n$blobAfterNull:=blob_size_get($bin)\n";
	// The blob bytes follow from the pattern $k%251 with offsets from 0: 300 - 251 = 49, and 19999
	// - 79 * 251 = 170. Names without the suffix 1, such as $d and $i, show what the second load
	// left in the targets.
	RunCases({ { "value kinds", method.c_str(),
		{ "$insert=1", "$load=1", "$sameText=True", "$textLength=9000", "$v1=varchar", "$d1=2.5", "$i1=123456", "$s1=-7", "$b1=5000000000", "$f1=True",
			"$dt1=2020-02-29", "$tm1=10:20:30", "$blobSize=20000", "$byte300=49", "$byte19999=170",
			// The row of NULLs: empty and zero values.
			"$textAfterNull=0", "$blobAfterNull=0", "$d=0", "$i=0", "$b=0", "$f=False", "$dt=0000-00-00", "$tm=00:00:00", "$v=" } } });
	// substr counts from 1, so its bytes 300 and 301 are offsets 299 and 300 of the method's blob:
	// 48 and 49, in hexadecimal 30 and 31. typeof(b) shows that 5000000000, too large for 32 bits,
	// was stored as an integer and not as text or a real.
	EXPECT_EQ(source.Sqlite("SELECT length(t), v, d, i, s, b, typeof(b), f, dt, tm, length(bin), hex(substr(bin, 300, 2)) FROM kinds WHERE i IS NOT NULL"),
		"9000|varchar|2.5|123456|-7|5000000000|integer|1|2020-02-29|10:20:30|20000|3031\n");
	// The NULLs are real NULLs in the file, so the empty and zero values seen above come from
	// reading them.
	EXPECT_EQ(source.Sqlite("SELECT count(*) FROM kinds WHERE t IS NULL AND b IS NULL AND bin IS NULL"), "1\n");
	EXPECT_EQ(source.Sqlite("SELECT substr(t, 1, 4) = 'aéaé' FROM kinds WHERE i = 123456"), "1\n") << "the text reached the file as written";
}

// The boundary is tested from both sides: 20,000 bytes go out through SQLPutData, while exactly
// 8,000 bytes still fit a bound buffer. The lengths in the table show that the pieces were joined
// again without loss.
TEST(ODBCCommands, LongValuesTravelInPiecesAndShortOnesAreBoundWhole)
{
	SQLiteODBCSource source(true);
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	const std::string method = std::string(kLogin)
		+ "sql_statement_run(\"CREATE TABLE blobs (n integer, bin blob)\")\nsql_load_cancel\n"
		  "variable_declare_blob(vBig)\nblob_size_set(vBig;20000)\nvariable_declare_blob(vSmall)\nblob_size_set(vSmall;8000)\n"
		  "sql_statement_run(\"INSERT INTO blobs VALUES (1, :vBig)\")\nsql_load_cancel\n"
		  "sql_statement_run(\"INSERT INTO blobs VALUES (2, :vSmall)\")\nsql_load_cancel\n$ok:=OK\n";
	RunCases({ { "blobs", method.c_str(), { "$ok=1" } } });
	EXPECT_EQ(source.Sqlite("SELECT n, length(bin) FROM blobs ORDER BY n"), "1|20000\n2|8000\n");
	const std::string trace = qztest::ReadFile(source.Trace());
	std::vector<std::string> pieces;
	// Matching "Entry:" alone counts a call once, as the trace also records the end of a call. The
	// group captures the length passed for the piece.
	const std::regex putData(R"(SQLPutData\.c\]\[\d+\]\s+Entry:\s+Statement = \S+\s+Data = \S+\s+StrLen = (\d+))");
	for (auto it = std::sregex_iterator(trace.begin(), trace.end(), putData); it != std::sregex_iterator(); ++it)
		pieces.push_back((*it)[1]);
	// The odd piece comes first: 20000 = 4000 + 8000 + 8000. A fourth entry would mean that the
	// small blob was sent in pieces too.
	EXPECT_EQ(pieces, (std::vector<std::string> { "4000", "8000", "8000" })) << "only the 20,000-byte value is sent at execution";
	// [^\[]* cannot cross the bracket that opens the next trace record, so the size has to belong
	// to the same SQLBindParameter call. The closing \b keeps 80000 from matching.
	const std::regex bound(R"(SQLBindParameter\.c\]\[\d+\]\s+Entry:[^\[]*Value Max = 8000\b)");
	EXPECT_TRUE(std::regex_search(trace, bound)) << "the 8,000-byte value is bound with its buffer";
}

TEST(ODBCCommands, RowsLoadAsSqliteHoldsThem)
{
	SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	ASSERT_EQ(source.Sqlite(qztest::kWideTable), "");
	// For each column, the SQL that writes a value as the method shows it: a NULL text is empty
	// and a NULL date is 0000-00-00. Without coalesce, group_concat would leave NULLs out and the
	// list would be shorter than the array. A column not listed here makes at() throw.
	const std::map<std::string, std::string> shown = { { "i", "i" }, { "v", "coalesce(v, '')" }, { "d", "coalesce(d, '0000-00-00')" }, { "note", "coalesce(note, '')" } };
	// The query builds the very line the method is expected to print, of the form "$i=[1;2;3]", so
	// the two can be compared as text. The inner SELECT hands the rows over in the order of i.
	qztest::ExpectWideTableLoads(
		kLogin, [&](const std::string& inColumn) { return "SELECT '$" + inColumn + "=[' || group_concat(" + shown.at(inColumn) + ", ';') || ']' FROM (SELECT * FROM wide ORDER BY i)"; },
		[&](const std::string& inQuery) { return source.Sqlite(inQuery); });
}

// What the driver manager is asked for the rows: bound columns come in arrays of rows (one
// array a fetch where the driver can read a cut text again from its row), and only the texts
// longer than their column's size and the long columns are read by SQLGetData.
TEST(ODBCCommands, BoundColumnsAreFetchedWithoutAReadACell)
{
	SQLiteODBCSource source(true);
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	ASSERT_EQ(source.Sqlite(qztest::kWideTable), "");
	// One SELECT with the driver manager calls it may cost; fLoad is the statement alone, the
	// loading of the rows being the same for all cases.
	struct Case {
		const char* fName;
		const char* fLoad;
		// SQLFetch calls, including the last one, which finds no more rows.
		size_t fFetches;
		// SQLGetData calls, one for each piece read and not for each value.
		size_t fReads;
	};
	// The table has 1300 rows. Fetched one by one they take 1301 calls, the last reporting the
	// end; in arrays of rows, 3 + 1 are enough. The unbound note costs one read a row, hence 1300,
	// while of the bound texts only the cut ones are read again.
	const Case cases[] = {
		{ "fixed-size columns: three arrays and the end", "sql_statement_run(\"SELECT i, r, d FROM wide\";$i;$r;$d)", 4, 0 },
		// The first cut text comes in two pieces: the scratch buffer grows once.
		{ "short texts: a fetch a row, the cut ones read again", "sql_statement_run(\"SELECT i, v FROM wide\";$i;$v)", 1301, 6 },
		{ "a long text: read unbound", "sql_statement_run(\"SELECT i, note FROM wide\";$i;$note)", 1301, 1300 },
	};
	// The bracket and the ".c" around the name keep calls of longer names, such as SQLFetchScroll,
	// out of the count.
	const std::regex fetch(R"(\[SQLFetch\.c\]\[\d+\]\s+Entry:)");
	const std::regex read(R"(\[SQLGetData\.c\]\[\d+\]\s+Entry:)");
	auto count = [](const std::string& inText, const std::regex& inCall) { return size_t(std::distance(std::sregex_iterator(inText.begin(), inText.end(), inCall), std::sregex_iterator())); };
	for (const Case& c : cases) {
		// The trace is emptied before each case, otherwise the calls of the cases before it would
		// be counted as well.
		std::ofstream(source.Trace(), std::ios::trunc).close();
		const std::string method = std::string(kLogin) + "array_declare_long($i;0)\narray_declare_real($r;0)\narray_declare_text($v;0)\narray_declare_date($d;0)\narray_declare_text($note;0)\n"
			+ c.fLoad + "\nsql_rows_load(-1)\n$count:=array_size($i)\n";
		RunCases({ { c.fName, method.c_str(), { "$count=1300" } } });
		const std::string trace = qztest::ReadFile(source.Trace());
		EXPECT_EQ(count(trace, fetch), c.fFetches) << c.fName;
		EXPECT_EQ(count(trace, read), c.fReads) << c.fName;
	}
}

// The cases share one database and build on each other: the last one reads the 25 rows the first
// one inserted, so their order matters. That is also why the table is created with IF NOT EXISTS.
TEST(ODBCCommands, ArraysBindOnceAnElement)
{
	SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	const std::string create = std::string(kLogin) + "sql_statement_run(\"CREATE TABLE IF NOT EXISTS rows (n integer, name text)\")\nsql_load_cancel\n";
	const std::string fill = "array_declare_long(aN;25)\narray_declare_text(aName;25)\nFor ($k;1;25)\naN{$k}:=$k\naName{$k}:=\"name\"+value_to_text($k)\nEnd for\n";
	// In the last text, "n IS NULL" is 0 for the numbered rows and 1 for the NULL row, which
	// therefore comes last, as element 26. The target arrays start with 3 elements and end with 25
	// + 1 = 26, so loading all rows sets their size.
	const std::string texts[] = {
		create + fill + "sql_statement_run(\"INSERT INTO rows VALUES (:aN, :aName)\")\n$ok:=OK\nsql_load_cancel\n",
		create + "array_declare_long(a3;3)\narray_declare_long(a4;4)\nsql_statement_run(\"INSERT INTO rows VALUES (:a3, :a4)\")\n$ok:=OK\n",
		create + "array_declare_long(a0;0)\nsql_statement_run(\"INSERT INTO rows (n) VALUES (:a0)\")\n$ok:=OK\n",
		create + "sql_statement_run(\"INSERT INTO rows VALUES (NULL, NULL)\")\nsql_load_cancel\narray_declare_long($n;3)\narray_declare_text($name;3)\n"
				 "sql_statement_run(\"SELECT n, name FROM rows ORDER BY n IS NULL, n\";$n;$name)\nsql_rows_load(-1)\n$ok:=OK\n"
				 "$count:=array_size($n)\n$names:=array_size($name)\n$first:=$name{1}\n$last:=$name{26}\n$lastN:=$n{26}\n",
	};
	RunCases({
		{ "25 elements insert 25 rows", texts[0].c_str(), { "$ok=1" } },
		{ "arrays of 3 and 4 elements", texts[1].c_str(), { "<>err=9907", "$ok=0" } },
		{ "an empty input array", texts[2].c_str(), { "<>err=9912", "$ok=0" } },
		{ "arrays as targets", texts[3].c_str(), { "$ok=1", "$count=26", "$names=26", "$first=name1", "$last=", "$lastN=0" } },
	});
	// The row of NULLs added by the last case is filtered out. Rows from the arrays of unequal
	// length would raise the count above 25.
	EXPECT_EQ(source.Sqlite("SELECT count(*), count(DISTINCT name), min(n), max(n) FROM rows WHERE n IS NOT NULL"), "25|25|1|25\n")
		<< "the refused statements inserted nothing";
}

// Rows 1 to 5 reach a value by different notations: a plain name, double angle brackets, a local,
// an interprocess-style <> name and a pointer, which is followed to its target. Rows 6 to 8 hold
// colons that must stay text.
TEST(ODBCCommands, ReferencesBecomeParametersOnlyOutsideQuotesAndComments)
{
	SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	// vName contains a quote and a comment mark, so it can only be stored whole if it travels as a
	// value and never becomes part of the SQL text. SQLite has no // comments, so row 7 goes in
	// only if that tail is removed before the statement reaches it.
	const std::string method = std::string(kLogin)
		+ "sql_statement_run(\"CREATE TABLE refs (n integer, v text)\")\nsql_load_cancel\n"
		  "vName:=\"Smith'); DROP TABLE refs; --\"\n$local:=\"local value\"\n<>shared:=\"shared value\"\nvP:=->vName\n"
		  "sql_statement_run(\"INSERT INTO refs VALUES (1, :vName)\")\nsql_load_cancel\n"
		  "sql_statement_run(\"INSERT INTO refs VALUES (2, <<vName>>)\")\nsql_load_cancel\n"
		  "sql_statement_run(\"INSERT INTO refs VALUES (3, :$local)\")\nsql_load_cancel\n"
		  "sql_statement_run(\"INSERT INTO refs VALUES (4, :<>shared)\")\nsql_load_cancel\n"
		  "sql_statement_run(\"INSERT INTO refs VALUES (5, :vP)\")\nsql_load_cancel\n"
		  "sql_statement_run(\"INSERT INTO refs VALUES (6, ':vName')\")\nsql_load_cancel\n"
		  "sql_statement_run(\"INSERT INTO refs /* :vName */ VALUES (7, 'after comment') // :vName\")\nsql_load_cancel\n"
		  "sql_statement_run(\"INSERT INTO refs VALUES (8, 'a:1')\")\nsql_load_cancel\n$ok:=OK\n";
	RunCases({ { "references", method.c_str(), { "$ok=1" }, { "<>err=9922" } } });
	// $ok tells only about the last statement; the eight rows here are what proves the others.
	EXPECT_EQ(source.Sqlite("SELECT n, v FROM refs ORDER BY n"),
		"1|Smith'); DROP TABLE refs; --\n2|Smith'); DROP TABLE refs; --\n3|local value\n4|shared value\n5|Smith'); DROP TABLE refs; --\n6|:vName\n7|after comment\n8|a:1\n");
}

// The stored values fill the question marks in order, the second call giving no direction. The end
// of the result is known only once a load finds nothing: it is still False after the single row
// was loaded, and True after the next load, which leaves $n and $v as they were.
TEST(ODBCCommands, StoredParametersAndTheEndOfTheResult)
{
	SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	const std::string method = std::string(kLogin)
		+ "sql_statement_run(\"CREATE TABLE p (n integer, v text)\")\nsql_load_cancel\n"
		  "vN:=12\nvV:=\"twelve\"\nsql_parameter_set(vN;1)\nsql_parameter_set(vV)\n$set:=OK\n"
		  "sql_statement_run(\"INSERT INTO p VALUES (?, ?)\")\n$insert:=OK\nsql_load_cancel\n"
		  "sql_statement_run(\"SELECT n, v FROM p\";$n;$v)\n$before:=sql_end_of_result\nsql_rows_load(1)\n$row:=sql_end_of_result\n"
		  "sql_rows_load(1)\n$after:=sql_end_of_result\n";
	RunCases({ { "stored parameters", method.c_str(), { "$set=1", "$insert=1", "$n=12", "$v=twelve", "$before=False", "$row=False", "$after=True" } },
		{ "a parameter without session", "sql_parameter_set(vN;1)\n$ok:=OK\n", { "<>err=9901" } } });
	EXPECT_EQ(source.Sqlite("SELECT n, v FROM p"), "12|twelve\n");
}

TEST(ODBCCommands, FailuresAreReported)
{
	SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	const std::string setup = std::string(kLogin) + "sql_statement_run(\"CREATE TABLE IF NOT EXISTS f (n integer)\")\nsql_load_cancel\n";
	// In the second text $code starts at -1, so finding -1 afterwards shows that
	// sql_last_error_get wrote nothing without a session. $bracket is 0 when the message carries
	// no bracketed prefix.
	const std::string texts[] = {
		setup + "sql_statement_run(\"SELECT * FROM missing\")\n$ok:=OK\nsql_last_error_get($code;$message;$state;$native)\n"
				"$bracket:=text_find(\"[\";$message)\n$names:=text_find(\"missing\";$message)>0\n",
		"$code:=-1\nsql_data_source_login(\"nowhere\";\"user\";\"secret\")\n$ok:=OK\nsql_last_error_get($code;$message)\n",
		setup + "sql_statement_run(\"SELECT n FROM f\")\nsql_statement_run(\"SELECT n FROM f\")\n$ok:=OK\nsql_load_cancel\n$afterCancel:=OK\n"
				"sql_statement_run(\"SELECT n FROM f\")\n$again:=OK\n",
		setup + "sql_statement_run(\"SELECT n FROM f\")\nsql_rows_load(-2)\n$ok:=OK\n",
		"sql_data_source_login(\";dbqz_sql_local;\")\n$ok:=OK\n",
		"sql_data_source_logout\n$ok:=OK\n",
		setup + "sql_statement_run(\"SELECT n FROM f\")\nsql_last_error_get($code)\n$ok:=OK\n",
	};
	// A failure in the database raises two errors, the driver's own code first and then the
	// command's, as in [1;9922]. A refused second statement leaves the session usable: after
	// sql_load_cancel the same SELECT succeeds.
	RunCases({
		{ "a missing table", texts[0].c_str(), { "<>codes=[1;9922]", "$ok=0", "$code=9900", "$state=S1000", "$native=1", "$bracket=0", "$names=True" } },
		{ "a source that does not exist leaves no session", texts[1].c_str(), { "<>codes=[0;9921]", "<>texts=[Error 0 (Data source name not found and no default driver specified);Error 9921 (the connection failed)]", "$ok=0", "$code=-1" } },
		{ "a second statement while rows are open", texts[2].c_str(), { "<>err=9905", "$ok=0", "$afterCancel=1", "$again=1" } },
		{ "a row count below -1", texts[3].c_str(), { "<>codes=[1001]", "<>components=[SQLS]", "<>texts=[ODBC error 9922. Generic ODBC error]", "$ok=0" } },
		{ "the local SQL server", texts[4].c_str(), { "<>codes=[1401]", "<>components=[SQLS]", "<>texts=[SQL error 9918. Generic SQL error]", "$ok=0" } },
		{ "logout without login", texts[5].c_str(), { "<>err=9901" } },
		{ "no error after a statement that succeeded", texts[6].c_str(), { "$code=0", "$ok=1" } },
	},
		qztest::kCatchWithStack);
}

TEST(ODBCCommands, OptionsApplyBeforeLoginAndWhileRowsAreOpen)
{
	SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	const std::string fill = "sql_statement_run(\"CREATE TABLE o (n integer)\")\nsql_load_cancel\narray_declare_long(aN;100)\nFor ($k;1;100)\naN{$k}:=$k\nEnd for\n"
							 "sql_statement_run(\"INSERT INTO o VALUES (:aN)\")\nsql_load_cancel\n";
	// The first text sets the option with no session yet and selects twice after the login, to
	// show that the limit is carried into the session and outlasts one statement.
	const std::string texts[] = {
		"sql_option_set(2;-50)\n$before:=OK\n" + std::string(kLogin) + fill
			+ "array_declare_long($n;0)\nsql_statement_run(\"SELECT n FROM o\";$n)\nsql_rows_load(-1)\n$count:=array_size($n)\nsql_option_get(2;$max)\n"
			  "sql_statement_run(\"SELECT n FROM o\";$n)\nsql_rows_load(-1)\n$later:=array_size($n)\n",
		std::string(kLogin) + "sql_option_set(7;1)\n$ok:=OK\n",
		std::string(kLogin) + fill + "array_declare_long($n;0)\nsql_statement_run(\"SELECT n FROM o\";$n)\nsql_option_set(2;10)\n$ok:=OK\nsql_option_get(2;$max)\n",
	};
	// The limit of -50 reads back as 50 and cuts 100 rows to 50. With rows open the command
	// reports 9902 and sets OK to 0, yet the new value is kept, as $max=10 shows.
	RunCases({
		{ "maximum rows before login", texts[0].c_str(), { "$before=1", "$count=50", "$max=50", "$later=50" } },
		{ "an unknown option", texts[1].c_str(), { "<>err=9903", "$ok=0" } },
		{ "an option while rows are open", texts[2].c_str(), { "<>err=9902", "$ok=0", "$max=10" } },
	});
}

// The expected order is taken from isql on the same data source, not written down here, so both
// sides go through the same driver.
TEST(ODBCCommands, OrderedRowsComeAsTheDriverManagerShellPrintsThem)
{
	SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	// The rows are inserted out of city order, so an ORDER BY that had no effect would show.
	source.Sqlite("CREATE TABLE c (name text, city text); INSERT INTO c VALUES ('Lena','Oslo'),('Abe','Rome'),('Mia','Bern'),('Zoe','Lima');");
	const std::string isql = qztest::RunCommand("echo 'SELECT name, city FROM c ORDER BY city' | isql -b -d, shop 2>&1").fOutput;
	std::istringstream lines(isql);
	std::string line, names, cities;
	while (std::getline(lines, line)) {
		const size_t comma = line.find(',');
		// Lines without the separator, such as blank ones or messages, hold no row.
		if (comma == std::string::npos)
			continue;
		names += (names.empty() ? "" : ";") + line.substr(0, comma);
		cities += (cities.empty() ? "" : ";") + line.substr(comma + 1);
	}
	// Stops here with the shell's output when isql is missing or failed, before its result serves
	// as the expectation.
	ASSERT_EQ(cities, "Bern;Lima;Oslo;Rome") << isql;
	const std::string method = std::string(kLogin) + "array_declare_text($names;0)\narray_declare_text($cities;0)\n"
													 "sql_statement_run(\"SELECT name, city FROM c ORDER BY city\";$names;$cities)\nsql_rows_load(-1)\n";
	// Arrays are printed as elements joined by semicolons in brackets, here
	// $names=[Mia;Zoe;Lena;Abe], each name at the position of its city.
	const std::string namesLine = "$names=[" + names + "]";
	const std::string citiesLine = "$cities=[" + cities + "]";
	RunCases({ { "ordered rows", method.c_str(), { namesLine, citiesLine } } });
}

} // namespace
