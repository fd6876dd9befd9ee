// Begin SQL blocks and Query by SQL on the shop's own files, run by qzlang as a user runs
// methods: sqlite3 reads the numbered tables afterwards and answers the same queries, and the
// engine reads the rows back as records.

#include "sql/PostgresSource.h"
#include "support/ShopApplication.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// 2,000 invoices bound to three arrays: the INSERT runs once per element.
const char kFill[] = "array_declare_long(aCust;2000)\narray_declare_long(aNum;2000)\narray_declare_real(aTotal;2000)\n"
					 "For ($k;1;2000)\naCust{$k}:=$k%7\naNum{$k}:=$k\naTotal{$k}:=(($k*37)%1000)+0.5\nEnd for\n"
					 "sql_block_begin\nINSERT INTO Invoices (Customer_ID, Number, Total) VALUES (:aCust, :aNum, :aTotal)\nsql_block_end\n"
					 "selection_all_records([Invoices])\nSay(\"filled \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Invoices])))\n";

// Each case's customer and lower bound; the rows said as "case number|total".
const char kQuery[] = "array_declare_long(aC;4)\narray_declare_real(aM;4)\naC{1}:=3\naM{1}:=500\naC{2}:=0\naM{2}:=0\naC{3}:=6\naM{3}:=990\naC{4}:=2\naM{4}:=5000\n"
					  "For ($c;1;4)\nvCust:=aC{$c}\nvMin:=aM{$c}\narray_declare_long(aNumber;3)\narray_declare_real(aT;3)\n"
					  "sql_block_begin\nSELECT Number, Total FROM Invoices WHERE Customer_ID = :vCust AND Total > :vMin ORDER BY Total, Number INTO :aNumber, :aT\nsql_block_end\n"
					  "Say(\"case \"+value_to_text($c)+\" \"+value_to_text(OK)+\" \"+value_to_text(array_size(aNumber)))\n"
					  "For ($i;1;array_size(aNumber))\nSay(value_to_text($c)+\" \"+value_to_text(aNumber{$i})+\"|\"+value_to_text(aT{$i}))\nEnd for\nEnd for\n";

// Sources of the methods the tests install, keyed by the name Run is given. Those that expect a
// refusal first make Catch the error method, so the refusal says a line such as "caught 1407/SQLS"
// before the method goes on to say its own OK, here "structure 0". That is why such expectations
// hold two lines in that order. Login reads vLast without setting it, so its test puts an
// assignment in front.
const std::map<std::string, std::string> kMethods = {
	{ "Fill", kFill },
	{ "Query", kQuery },
	{ "Data", "vName:=\"O'Brien '); DROP TABLE t1; --\"\nsql_block_begin\nINSERT INTO Customers (ID, Name) VALUES (9100, :vName)\nsql_block_end\n"
			  "sql_block_begin\nSELECT Name FROM Customers WHERE ID = 9100 INTO :vBack\nsql_block_end\nSay(\"data \"+value_to_text(OK)+\" \"+vBack)\n" },
	{ "Unique", "error_method_set(\"Catch\")\nsql_block_begin\nINSERT INTO Customers (ID, Name) VALUES (9201, 'a'), (9202, 'b'), (9201, 'c')\nsql_block_end\nSay(\"unique \"+value_to_text(OK))\n" },
	{ "Immediate", "vText:=\"INSERT INTO Customers (ID, Name) VALUES (9301, 'one'); UPDATE Customers SET Name = Name || '!' WHERE ID = 9301\"\n"
				   "sql_block_begin\nEXECUTE IMMEDIATE :vText\nsql_block_end\nSay(\"immediate \"+value_to_text(OK))\n" },
	{ "Change", "vFrom:=1990\nsql_block_begin\nUPDATE Invoices SET Paid = 1, Total = Total + 1000 WHERE Number > :vFrom;\nDELETE FROM Invoices WHERE Number <= 10\nsql_block_end\n"
				"selection_all_records([Invoices])\nSay(\"change \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Invoices])))\n" },
	{ "Query_by_SQL", "vMin:=900\nquery_with_sql([Invoices];\"Total > :vMin AND Customer_ID = 1\")\nSay(\"min \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Invoices])))\n"
					  "query_with_sql([Invoices];\"   \")\nSay(\"all \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Invoices])))\n" },
	{ "Query_two", "error_method_set(\"Catch\")\nquery_with_sql([Invoices];\"Total > 0; DROP TABLE Invoices\")\nSay(\"two \"+value_to_text(OK))\n" },
	{ "Query_escape", "error_method_set(\"Catch\")\nquery_with_sql([Invoices];\"1) UNION SELECT rec FROM main.t1 WHERE (1\")\nSay(\"escape \"+value_to_text(OK))\n" },
	{ "Query_array", "error_method_set(\"Catch\")\narray_declare_long(aN;2)\nquery_with_sql([Invoices];\"Number = :aN\")\nSay(\"array \"+value_to_text(OK))\n" },
	{ "Query_field", "error_method_set(\"Catch\")\nselection_all_records([Customers])\nquery_with_sql([Invoices];\"Customer_ID = :[Customers]ID\")\nSay(\"field \"+value_to_text(OK))\n" },
	{ "Source", "Say(\"source \"+sql_current_data_source)\n" },
	{ "Structure", "error_method_set(\"Catch\")\nsql_block_begin\nDROP TABLE Customers\nsql_block_end\nSay(\"structure \"+value_to_text(OK))\n" },
	{ "Mixed", "error_method_set(\"Catch\")\nsql_block_begin\nSELECT Name, ID FROM Customers INTO :vName, :[Customers]ID\nsql_block_end\nSay(\"mixed \"+value_to_text(OK))\n" },
	{ "Run_on", "error_method_set(\"Catch\")\nsql_block_begin\nBEGIN\nINSERT INTO Customers (ID, Name) VALUES (9402, 'x')\nsql_block_end\nSay(\"run on \"+value_to_text(OK))\n" },
	{ "Parse", "error_method_set(\"Catch\")\nsql_block_begin\nSELECT 'open FROM Customers\nsql_block_end\nSay(\"parse \"+value_to_text(OK))\n" },
	{ "Empty_arrays", "array_declare_text(aNames;5)\nsql_block_begin\nSELECT Name FROM Customers WHERE ID < 0 INTO :aNames\nsql_block_end\nSay(\"empty \"+value_to_text(OK)+\" \"+value_to_text(array_size(aNames)))\n" },
	// The codes and components of the error stack.
	{ "Catch", "array_declare_long($codes;0)\narray_declare_text($components;0)\narray_declare_text($texts;0)\nerror_stack_to_arrays($codes;$components;$texts)\n"
			   "$s:=\"\"\nFor ($i;1;array_size($codes))\n$s:=$s+\" \"+value_to_text($codes{$i})+\"/\"+$components{$i}\nEnd for\nSay(\"caught\"+$s)\n" },
	{ "Login", "error_method_set(\"Catch\")\nsql_data_source_login(\";dbqz_sql_local;\";\"\";\"\")\nSay(\"login \"+value_to_text(OK))\n"
			   "sql_statement_run(\"SELECT Number, Total FROM Invoices WHERE Number <= :vLast ORDER BY Number\";$n;$t)\n$ends:=value_to_text(sql_end_of_result)\n"
			   "For ($k;1;3)\nsql_rows_load(1)\n$ends:=$ends+\" \"+value_to_text($n)+\":\"+value_to_text(sql_end_of_result)\nEnd for\nSay($ends)\nsql_load_cancel\n"
			   "array_declare_long(aN;7)\nsql_statement_run(\"SELECT Number FROM Invoices WHERE Number <= 3\";aN)\nsql_rows_load(-1)\nSay(\"rows \"+value_to_text(OK)+\" \"+value_to_text(array_size(aN)))\n"
			   "sql_statement_run(\"SELECT Number FROM Invoices\";$n)\nSay(\"again \"+value_to_text(OK))\n"
			   "sql_load_cancel\nsql_statement_run(\"SELECT Number FROM Invoices\";$n)\nSay(\"blocked \"+value_to_text(OK))\n"
			   "sql_data_source_logout\nsql_data_source_login(\";DBQz_SQL_LOCAL;\")\nsql_statement_run(\"SELECT Name, ID FROM Customers\";$name;[Customers]ID)\nSay(\"mixed \"+value_to_text(OK))\n"
			   "sql_data_source_logout\nsql_data_source_login(\";DBQz_SQL_LOCAL;\")\nsql_statement_run(\"SELECT Number, Total FROM Invoices\";aN;$t)\nSay(\"arrays and variable \"+value_to_text(OK))\n"
			   "sql_data_source_logout\nsql_data_source_login(\";DBQz_SQL_LOCAL;\";\"Designer\";\"\")\nSay(\"named \"+value_to_text(OK))\n" },
	{ "Transaction", "sql_block_begin\nBEGIN;\nINSERT INTO Customers (ID, Name) VALUES (9401, 'gone');\nROLLBACK;\nsql_block_end\n"
					 "sql_block_begin\nSELECT count(*) FROM Customers WHERE ID = 9401 INTO :vCount\nsql_block_end\nSay(\"transaction \"+value_to_text(OK)+\" \"+value_to_text(vCount))\n" },
	// A transaction begun by one block holds the statements of the next ones until a block ends it.
	{ "Transaction_blocks", "sql_block_begin\nBEGIN;\nsql_block_end\nsql_block_begin\nINSERT INTO Customers (ID, Name) VALUES (9402, 'held');\nsql_block_end\n"
							"sql_block_begin\nSELECT count(*) FROM Customers WHERE ID = 9402 INTO :vInside;\nsql_block_end\n"
							"sql_block_begin\nROLLBACK;\nsql_block_end\nsql_block_begin\nSELECT count(*) FROM Customers WHERE ID = 9402 INTO :vAfter;\nsql_block_end\n"
							"sql_block_begin\nBEGIN;\nsql_block_end\nsql_block_begin\nINSERT INTO Customers (ID, Name) VALUES (9403, 'kept');\nsql_block_end\nsql_block_begin\nCOMMIT;\nsql_block_end\n"
							"Say(\"blocks \"+value_to_text(OK)+\" \"+value_to_text(vInside)+\" \"+value_to_text(vAfter))\n" },
};

// sqlite3's rows of the query for a case, as the method says them.
Lines ExpectedRows(const qztest::ShopApplication& inShop, int inCase, int inCustomer, int inMin)
{
	// The query goes straight to the file's numbered table: f2 is Customer_ID, f3 Number and f6
	// Total, as the INSERT of Fill and the checks after it show. Its ORDER BY mirrors the one in
	// Query, because the two row lists are compared in order.
	std::istringstream rows(inShop.SQL("SELECT f3, f6 FROM t2 WHERE f2 = " + std::to_string(inCustomer) + " AND f6 > " + std::to_string(inMin) + " ORDER BY f6, f3"));
	Lines out;
	// sqlite3 parts columns with "|", the mark Query also puts between number and total, so a row
	// only needs its case number in front. Invoice 17 has customer 17%7=3 and total
	// (17*37)%1000+0.5=629.5, and becomes "1 17|629.5" for case 1. A result without rows gives an
	// empty list.
	for (std::string line; std::getline(rows, line);)
		out.push_back(std::to_string(inCase) + " " + line);
	return out;
}

// The runs build on one another within one shop: Fill writes the rows, Query reads them back, and
// Change alters and deletes some. Change has to come last, since the expected rows of Query are
// read from the file at the time of the comparison.
TEST(SQLBlocks, RowsInsertedFromArraysAndSelectedIntoArraysAreThoseSqlite3Sees)
{
	qztest::ShopApplication shop(kMethods, "qz-sql-blocks");
	qztest::MethodRun filled = shop.Run("Fill");
	// The two numbers are OK after the block and the count of records the engine itself finds, so
	// the line covers the language's view of the insert. The sqlite3 queries below cover the
	// file's.
	EXPECT_EQ(filled.fSaid, Lines { "filled 1 2000" }) << filled.fOutput;
	// The INSERT names no ID, so the distinct count of f1 shows that each row was given its own.
	// The sum of f2 follows from k%7: 285 full rounds of 0 to 6 give 285*21=5985, and the last
	// five invoices add 1+2+3+4+5=15, which makes 6000.
	EXPECT_EQ(shop.SQL("SELECT count(*), count(DISTINCT f1), min(f3), max(f3), sum(f2) FROM t2"), "2000|2000|1|2000|6000\n");
	EXPECT_EQ(shop.SQL("PRAGMA integrity_check"), "ok\n");

	qztest::MethodRun queried = shop.Run("Query");
	// Query sets no error method, so an error would show up in the run's errors. Stopping here
	// keeps such a failure from being buried under hundreds of differing lines.
	ASSERT_TRUE(queried.fErrors.empty()) << queried.fOutput;
	// Customer and lower bound of each case, the same pairs that kQuery assigns to aC and aM. The
	// two lists have to change together, or the expected rows belong to other questions than the
	// method asked.
	const int cases[4][2] = { { 3, 500 }, { 0, 0 }, { 6, 990 }, { 2, 5000 } };
	Lines expected;
	for (int c = 0; c < 4; ++c) {
		const Lines rows = ExpectedRows(shop, c + 1, cases[c][0], cases[c][1]);
		// The line said after each block: the case, counted from 1, then OK, then the size of
		// aNumber. OK is expected to be 1 even for a case without rows. As the arrays are declared
		// with three elements before each block, the size also shows that the result replaced
		// their length rather than filling the three.
		expected.push_back("case " + std::to_string(c + 1) + " 1 " + std::to_string(rows.size()));
		expected.insert(expected.end(), rows.begin(), rows.end());
	}
	EXPECT_EQ(queried.fSaid, expected);
	// Guards against two empty lists agreeing with each other. Customer 0 alone gives 285 rows,
	// the multiples of 7 up to 2000, since the smallest total is 0.5 and its bound is 0.
	EXPECT_GT(expected.size(), 200u) << "the cases select rows";
	// Totals end at 999.5, so the bound of 5000 leaves nothing and the header line of case 4 is
	// the last one expected.
	EXPECT_EQ(expected[expected.size() - 1], "case 4 1 0") << "the last case selects none";

	// Two statements in one block, parted by ";", with the last one left without it. The bound
	// vFrom is a variable in the first, while the second has a literal.
	qztest::MethodRun changed = shop.Run("Change");
	EXPECT_EQ(changed.fSaid, Lines { "change 1 1990" }) << changed.fOutput;
	// Before the change no total exceeds 999.5, so f6 > 1000 finds just the raised rows. Those are
	// invoices 1991 to 2000; the lowest of them is invoice 2000, whose 0.5 became 1000.5. The sum
	// of f7 counts the ones marked as paid.
	EXPECT_EQ(shop.SQL("SELECT count(*), min(f3), sum(f7) FROM t2 WHERE f6 > 1000"), "10|1991|10\n");
	EXPECT_EQ(shop.SQL("SELECT count(*) FROM t2 WHERE f3 <= 10"), "0\n");
}

// Each method here uses IDs of its own (9100, 92xx, 93xx, 94xx), so the runs can share a shop
// without one's rows disturbing the counts of another.
TEST(SQLBlocks, ValuesStayDataAndAFailingStatementChangesNothing)
{
	qztest::ShopApplication shop(kMethods, "qz-sql-data");
	qztest::MethodRun data = shop.Run("Data");
	// The name holds a quote, a closing bracket, a statement and a comment mark. It comes back
	// unchanged through a second block, which shows that it was bound as a value in the INSERT and
	// not pasted into the text.
	EXPECT_EQ(data.fSaid, Lines { "data 1 O'Brien '); DROP TABLE t1; --" }) << data.fOutput;
	EXPECT_EQ(shop.SQL("SELECT f2 FROM t1 WHERE f1 = 9100"), "O'Brien '); DROP TABLE t1; --\n");

	// The INSERT has three rows and only the third breaks the uniqueness, by repeating 9201. The
	// first two would be valid by themselves, so finding neither 9201 nor 9202 afterwards shows
	// that the statement is undone as a whole.
	qztest::MethodRun unique = shop.Run("Unique");
	EXPECT_EQ(unique.fSaid, (Lines { "caught 1115/dbmg", "unique 0" })) << unique.fOutput;
	EXPECT_EQ(shop.SQL("SELECT count(*) FROM t1 WHERE f1 IN (9201, 9202)"), "0\n") << "the repeated value undid the whole statement";
	EXPECT_EQ(shop.SQL("PRAGMA integrity_check"), "ok\n");

	qztest::MethodRun immediate = shop.Run("Immediate");
	EXPECT_EQ(immediate.fSaid, Lines { "immediate 1" }) << immediate.fOutput;
	// The INSERT alone would leave "one". The "!" is added by the UPDATE after the ";" in the same
	// text.
	EXPECT_EQ(shop.SQL("SELECT f2 FROM t1 WHERE f1 = 9301"), "one!\n") << "both statements of the text ran";

	// Here BEGIN, INSERT and ROLLBACK stand in one block, and a later block counts the row: 0 of
	// them, with OK still 1 because a rollback that was asked for is no failure.
	qztest::MethodRun transaction = shop.Run("Transaction");
	EXPECT_EQ(transaction.fSaid, Lines { "transaction 1 0" }) << transaction.fOutput;
	qztest::MethodRun blocks = shop.Run("Transaction_blocks");
	// The numbers are OK, the count inside the open transaction and the count after its ROLLBACK.
	// The 1 shows that a later block sees what an earlier one inserted before anything is
	// committed; the 0 shows that the rollback reaches back over both blocks.
	EXPECT_EQ(blocks.fSaid, Lines { "blocks 1 1 0" }) << blocks.fOutput;
	EXPECT_EQ(shop.SQL("SELECT group_concat(f1) FROM t1 WHERE f1 IN (9402, 9403)"), "9403\n") << "the rolled back row is not on the file, the committed one is";
}

// Query_by_SQL checks what a condition selects, and the other methods check conditions that are
// refused. The refused ones are expected to leave OK at 0 and to report through Catch.
TEST(SQLBlocks, QueryBySQLSelectsTheRecordsOfItsCondition)
{
	qztest::ShopApplication shop(kMethods, "qz-sql-query");
	ASSERT_EQ(shop.Run("Fill").fSaid, Lines { "filled 1 2000" });
	// The expected count is taken from the file rather than written down, with the same bound and
	// customer as the condition in Query_by_SQL.
	const std::string over = shop.SQL("SELECT count(*) FROM t2 WHERE f6 > 900 AND f2 = 1");
	qztest::MethodRun query = shop.Run("Query_by_SQL");
	// sqlite3's answer ends with a newline, which the substr drops before the number goes into the
	// line. The second line comes from a condition of blanks only, which selects the whole table.
	EXPECT_EQ(query.fSaid, (Lines { "min 1 " + over.substr(0, over.size() - 1), "all 1 2000" })) << query.fOutput;

	// The condition carries a second statement after a ";". The count of 2000 below shows that
	// neither the refusal nor anything before it touched the table.
	qztest::MethodRun two = shop.Run("Query_two");
	EXPECT_EQ(two.fSaid, (Lines { "caught 1422/SQLS", "two 0" })) << two.fOutput;
	EXPECT_EQ(shop.SQL("SELECT count(*) FROM t2"), "2000\n") << "the table is intact";

	// The text closes a bracket early and opens another at its end, so it would only make sense if
	// it were joined to a bracketed WHERE. It is refused with 1301, the code that the unclosed
	// string in Parse also gets.
	qztest::MethodRun escape = shop.Run("Query_escape");
	EXPECT_EQ(escape.fSaid, (Lines { "caught 1301/SQLS", "escape 0" })) << "a condition cannot close the statement around it" << escape.fOutput;

	// An array and a field are both refused as parameters of a condition with 1414, although an
	// INSERT in a block accepts either. A condition takes variables such as :vMin.
	qztest::MethodRun array = shop.Run("Query_array");
	EXPECT_EQ(array.fSaid, (Lines { "caught 1414/SQLS", "array 0" })) << array.fOutput;
	qztest::MethodRun field = shop.Run("Query_field");
	EXPECT_EQ(field.fSaid, (Lines { "caught 1414/SQLS", "field 0" })) << field.fOutput;
}

TEST(SQLBlocks, TheSQLCommandsRunOnALoginToTheLocalEngine)
{
	// Only the methods this test needs are installed. Login gets vLast:=3 in front, the value its
	// first statement reads as :vLast; that makes three rows, one for each turn of its loading
	// loop.
	qztest::ShopApplication shop({ { "Fill", kFill }, { "Catch", kMethods.at("Catch") }, { "Login", "vLast:=3\n" + kMethods.at("Login") } }, "qz-sql-login");
	ASSERT_EQ(shop.Run("Fill").fSaid, Lines { "filled 1 2000" });
	qztest::MethodRun login = shop.Run("Login");
	// The end of the result turns True with the third row itself, not with a load after it. "rows
	// 1 3" shows an array of seven cut to the three rows loaded by -1. A statement started while
	// another is still open gives 1412. The method then makes two calls, the cancel and a new
	// statement, and two 1408 follow. From there each case logs out and in again before it starts,
	// so that the one before cannot affect it.
	EXPECT_EQ(login.fSaid, (Lines { "login 1", "False 1:False 2:False 3:True", "rows 1 3", "caught 1412/SQLS", "again 0", "caught 1408/SQLS", "caught 1408/SQLS",
							  "blocked 0", "caught 1405/SQLS", "mixed 0", "caught 1405/SQLS", "arrays and variable 0", "caught 1006/SQCO", "named 0" }))
		<< login.fOutput;
}

// 823 on the SQL login: each "?" of the next statement takes the next value given, a variable's
// as it was then, an array element by element; a "?" without one is refused.
TEST(SQLBlocks, TheSetParameterCommandGivesTheNextStatementsMarkersTheirValues)
{
	// vMax is 3 when it is given and 5 when the statement runs. The result has three rows ending
	// in 3, where reading the variable late would give five ending in 5. The second statement is
	// an INSERT fed by an array of two, and the third has a marker but no value given since the
	// last statement.
	const std::string method = "error_method_set(\"Catch\")\nsql_data_source_login(\";DBQz_SQL_LOCAL;\")\nvMax:=3\nsql_parameter_set(vMax)\nvMax:=5\n"
							   "array_declare_long(aN;0)\nsql_statement_run(\"SELECT Number FROM Invoices WHERE Number <= ? ORDER BY Number\";aN)\nsql_rows_load(-1)\n"
							   "Say(\"value \"+value_to_text(OK)+\" \"+value_to_text(array_size(aN))+\" \"+value_to_text(aN{array_size(aN)}))\nsql_load_cancel\n"
							   "array_declare_long(aID;2)\naID{1}:=7001\naID{2}:=7002\nsql_parameter_set(aID)\n"
							   "sql_statement_run(\"INSERT INTO Customers (ID, Name) VALUES (?1, 'set')\")\nSay(\"array \"+value_to_text(OK))\nsql_load_cancel\n"
							   "sql_statement_run(\"SELECT count(*) FROM Customers WHERE ID = ?\";$c)\nSay(\"none \"+value_to_text(OK))\nsql_data_source_logout\n";
	qztest::ShopApplication shop({ { "Fill", kFill }, { "Catch", kMethods.at("Catch") }, { "Set", method } }, "qz-sql-set-parameter");
	ASSERT_EQ(shop.Run("Fill").fSaid, Lines { "filled 1 2000" });
	qztest::MethodRun set = shop.Run("Set");
	EXPECT_EQ(set.fSaid, (Lines { "value 1 3 3", "array 1", "caught 1415/SQLS", "none 0" })) << set.fOutput;
	// One row for each element of aID. The inner ORDER BY fixes the order in which group_concat
	// meets the rows, so the text can be compared as a whole.
	EXPECT_EQ(shop.SQL("SELECT group_concat(f1) FROM (SELECT f1 FROM t1 WHERE f2 = 'set' ORDER BY f1)"), "7001,7002\n");
}

TEST(SQLBlocks, ScriptFilesAndImmediateTextsRunTheirStatements)
{
	// Holds the script files. It has to live until the methods have run, as they open the scripts
	// by path.
	qztest::TempFolder folder("qz-sql-script");
	// The stream is a temporary, so it is closed and its text is on disk by the end of the
	// statement, before any method reads it. The script has a comment line and a ";" inside a
	// string, neither of which may be taken for the end of a statement.
	std::ofstream(folder.Path("fill.sql")) << "-- two customers\nINSERT INTO Customers (ID, Name) VALUES (9501, 'script; one');\n"
											   "INSERT INTO Customers (ID, Name) VALUES (9502, 'two');\nUPDATE Customers SET Name = 'TWO' WHERE ID = 9502;\n";
	// The second statement names a table the shop lacks. The row before it is to stay and the row
	// after it is never to be written, so the test can tell stopping from both undoing and
	// carrying on.
	std::ofstream(folder.Path("broken.sql")) << "INSERT INTO Customers (ID, Name) VALUES (9601, 'kept');\nINSERT INTO Nowhere VALUES (1);\nINSERT INTO Customers (ID, Name) VALUES (9602, 'never');\n";
	const std::string run = "error_method_set(\"Catch\")\nsql_script_file_execute(\"" + folder.Path("fill.sql") + "\";0)\nSay(\"fill \"+value_to_text(OK))\n"
		+ "sql_script_file_execute(\"" + folder.Path("broken.sql") + "\";0)\nSay(\"broken \"+value_to_text(OK))\n"
		+ "sql_script_file_execute(\"" + folder.Path("fill.sql") + "\";0;\"SQL_Use_Access_Rights\";\"1\")\nSay(\"rights \"+value_to_text(OK))\n"
		+ "sql_script_file_execute(\"" + folder.Path("none.sql") + "\";0)\nSay(\"none \"+value_to_text(OK))\n"
		// An empty path asks for the file: with no one to choose, nothing runs.
		+ "sql_script_file_execute(\"\";0)\nSay(\"asked \"+value_to_text(OK))\n";
	// Array and field as the source of an immediate text are each refused with a code of their
	// own. The counts that follow rely on the rows the Script method leaves behind.
	const std::string immediate = "error_method_set(\"Catch\")\narray_declare_text(aTexts;2)\nsql_block_begin\nEXECUTE IMMEDIATE :aTexts;\nsql_block_end\nSay(\"array \"+value_to_text(OK))\n"
								  "sql_block_begin\nEXECUTE IMMEDIATE :[Customers]Name;\nsql_block_end\nSay(\"field \"+value_to_text(OK))\n"
								  "vText:=\"SELECT count(*) FROM Customers INTO :vCount; SELECT max(ID) FROM Customers INTO :vMax\"\n"
								  "sql_block_begin\nEXECUTE IMMEDIATE :vText;\nSELECT min(ID) FROM Customers INTO :vMin;\nsql_block_end\n"
								  "Say(\"counts \"+value_to_text(OK)+\" \"+value_to_text(vCount)+\" \"+value_to_text(vMax)+\" \"+value_to_text(vMin))\n"
								  // A text running another runs it; one that runs itself ends.
								  "vInner:=\"SELECT count(*) FROM Customers WHERE ID > 9501 INTO :vNested\"\nvOuter:=\"EXECUTE IMMEDIATE :vInner\"\n"
								  "sql_block_begin\nEXECUTE IMMEDIATE :vOuter;\nsql_block_end\nSay(\"nested \"+value_to_text(OK)+\" \"+value_to_text(vNested))\n"
								  "vSelf:=\"EXECUTE IMMEDIATE :vSelf\"\nsql_block_begin\nEXECUTE IMMEDIATE :vSelf;\nsql_block_end\nSay(\"self \"+value_to_text(OK))\n";
	// The two methods share this shop, and Script has to run first: Immediate counts the customers
	// 9501, 9502 and 9601 that the scripts inserted.
	qztest::ShopApplication shop({ { "Catch", kMethods.at("Catch") }, { "Script", run }, { "Immediate", immediate } }, "qz-sql-scripts");
	qztest::MethodRun script = shop.Run("Script");
	// The failing script says only "broken 0", with no caught line in front of it. The run with
	// the access rights option is refused by 1430 before its statements matter, and a path without
	// a file gives -43. The empty path ends with OK at 0 and again without an error.
	EXPECT_EQ(script.fSaid, (Lines { "fill 1", "broken 0", "caught 1430/SQLS", "rights 0", "caught -43/QzRT", "none 0", "asked 0" })) << script.fOutput;
	EXPECT_EQ(shop.SQL("SELECT f1, f2 FROM t1 ORDER BY f1"), "9501|script; one\n9502|TWO\n9601|kept\n") << "a script stops at its first failure";

	qztest::MethodRun texts = shop.Run("Immediate");
	// The three customers left by the scripts give count 3, highest ID 9601 and lowest 9501, the
	// last from a statement that follows EXECUTE IMMEDIATE in the same block. The nested text
	// counts the IDs above 9501, which are 9502 and 9601.
	EXPECT_EQ(texts.fSaid, (Lines { "caught 1425/SQLS", "array 0", "caught 1426/SQLS", "field 0", "counts 1 3 9601 9501", "nested 1 2", "caught 1301/SQLS", "self 0" })) << texts.fOutput;
}

TEST(SQLBlocks, RefusalsAreReported)
{
	qztest::ShopApplication shop(kMethods, "qz-sql-refusals");
	// A method by its name and the lines it is to say: the caught code first, then the method's
	// own line with OK at 0.
	struct Case {
		const char* fMethod;
		Lines fSaid;
	} cases[] = {
		{ "Structure", { "caught 1407/SQLS", "structure 0" } },
		{ "Mixed", { "caught 1405/SQLS", "mixed 0" } },
		{ "Parse", { "caught 1301/SQLS", "parse 0" } },
		// Statements end with ";": a transaction statement takes no more text.
		{ "Run_on", { "caught 1301/SQLS", "run on 0" } },
	};
	for (const Case& test : cases) {
		qztest::MethodRun run = shop.Run(test.fMethod);
		EXPECT_EQ(run.fSaid, test.fSaid) << test.fMethod << run.fOutput;
	}
	// The table of Customers is still in the schema, so DROP TABLE was refused before it reached
	// the file and not just reported afterwards.
	EXPECT_EQ(shop.SQL("SELECT count(*) FROM sqlite_master WHERE name = 't1'"), "1\n");

	// The array starts with five elements and ends with none, while OK stays 1: a result without
	// rows is a success and still empties its target.
	qztest::MethodRun empty = shop.Run("Empty_arrays");
	EXPECT_EQ(empty.fSaid, Lines { "empty 1 0" }) << empty.fOutput;
	qztest::MethodRun source = shop.Run("Source");
	// No login is made here, so this is the source in use by default, the same name the other
	// tests log in to.
	EXPECT_EQ(source.fSaid, Lines { "source ;DBQz_SQL_LOCAL;" }) << source.fOutput;
}

// Thirty invoices selected; the one at position 5 is current while the blocks run.
const char kSelectThirty[] = "query_with_sql([Invoices];\"Number <= 30\")\nselection_goto([Invoices];5)\n$before:=record_current_number([Invoices])\n";
// Compares with $before, which kSelectThirty sets, so both pieces have to stand in the same
// method, this one after the blocks. It says True and 30 when the current record and the selection
// have come through unchanged.
const char kSayCurrent[] = "Say(\"current \"+value_to_text(record_current_number([Invoices])=$before)+\" \"+value_to_text(selection_count([Invoices])))\n";

// The methods lean on one another: Last reads the customers that Per_record inserted, and Deleted
// removes the invoices the others select, so it has to run at the end.
TEST(SQLBlocks, FieldParametersRunOncePerRecordOfTheSelection)
{
	// Field parameters may stand inside expressions. Invoice 5 has the total 185.5 and gives
	// customer 8005 with the name "of 185.5". The UPDATE in the same block walks the selection
	// again from its start, as all thirty invoices are marked afterwards.
	const std::string perRecord = std::string(kSelectThirty)
		+ "sql_block_begin\nINSERT INTO Customers (ID, Name) VALUES (:[Invoices]Number + 8000, 'of ' || :[Invoices]Total);\n"
		  "UPDATE Invoices SET Paid = 1 WHERE Number = :[Invoices]Number\nsql_block_end\nSay(\"per record \"+value_to_text(OK))\n"
		+ kSayCurrent;
	const std::string none = "query_with_sql([Invoices];\"Number < 0\")\nsql_block_begin\nINSERT INTO Customers (ID, Name) VALUES (:[Invoices]Number, 'never')\nsql_block_end\n"
							 "Say(\"none \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Invoices])))\n";
	// The last record's values stay in the INTO variable: the statement ran for each record in turn.
	const std::string last = std::string(kSelectThirty) + "sql_block_begin\nSELECT Name FROM Customers WHERE ID = :[Invoices]Number + 8000 INTO :vName\nsql_block_end\n"
		+ "selection_last([Invoices])\nSay(\"last \"+value_to_text(OK)+\" \"+value_to_text(vName=(\"of \"+value_to_text([Invoices]Total))))\n";
	// The statement deletes the record the selection's walk stands on.
	const std::string deleted = "query_with_sql([Invoices];\"Number <= 30\")\nsql_block_begin\nDELETE FROM Invoices WHERE Number = :[Invoices]Number\nsql_block_end\n"
								"selection_all_records([Invoices])\nSay(\"deleted \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Invoices])))\n";
	qztest::ShopApplication shop({ { "Fill", kFill }, { "Catch", kMethods.at("Catch") }, { "Per_record", perRecord }, { "None", none }, { "Last", last }, { "Deleted", deleted } },
		"qz-sql-field-inputs");
	ASSERT_EQ(shop.Run("Fill").fSaid, Lines { "filled 1 2000" });

	qztest::MethodRun run = shop.Run("Per_record");
	// Position 5 was current before the block. Running a statement for each record has to move
	// over the selection, so the block must put the current record back when it is done.
	EXPECT_EQ(run.fSaid, (Lines { "per record 1", "current True 30" })) << "the current record is the one before the block" << run.fOutput;
	EXPECT_EQ(shop.SQL("SELECT count(*), min(f1), max(f1) FROM t1"), "30|8001|8030\n");
	// The join pairs each customer with the invoice its ID was made from and compares the names.
	// Values of one record bound for another would still give 30 rows in the count above, but not
	// here.
	EXPECT_EQ(shop.SQL("SELECT count(*) FROM t1 JOIN t2 ON t1.f1 = t2.f3 + 8000 WHERE t1.f2 = 'of ' || t2.f6"), "30\n") << "each record's own values were bound";
	EXPECT_EQ(shop.SQL("SELECT count(*), max(f3) FROM t2 WHERE f7 = 1"), "30|30\n") << "the UPDATE wrote each selected invoice";
	EXPECT_EQ(shop.SQL("PRAGMA integrity_check"), "ok\n");

	qztest::MethodRun empty = shop.Run("None");
	EXPECT_EQ(empty.fSaid, Lines { "none 1 0" }) << empty.fOutput;
	EXPECT_EQ(shop.SQL("SELECT count(*) FROM t1 WHERE f2 = 'never'"), "0\n") << "an empty selection runs the statement no time";

	qztest::MethodRun lastRun = shop.Run("Last");
	// Thirty results go into the one variable, each over the last. Invoice 30 has the total
	// (30*37)%1000+0.5=110.5, so vName ends as "of 110.5", which the method compares with the last
	// record of the selection.
	EXPECT_EQ(lastRun.fSaid, Lines { "last 1 True" }) << lastRun.fOutput;

	qztest::MethodRun deletedRun = shop.Run("Deleted");
	// Of the 2000 invoices the thirty selected ones are gone. Had the walk lost its place after a
	// deletion, some of them would remain and the number would be above 1970.
	EXPECT_EQ(deletedRun.fSaid, Lines { "deleted 1 1970" }) << deletedRun.fOutput;
	EXPECT_EQ(shop.SQL("SELECT count(*) FROM t2 WHERE f3 <= 30"), "0\n");
	EXPECT_EQ(shop.SQL("PRAGMA integrity_check"), "ok\n");
}

// A statement gets its number of runs from one source: one table's selection, arrays of one size,
// or single values. Each case mixes two of these and is refused as a whole.
TEST(SQLBlocks, ParametersOfIncompatibleKindsAreRefused)
{
	// Gives each case its arrays of three and four elements, its variable and a selection in both
	// tables, so that the mixture of kinds is what is left to refuse. Customers has no records
	// here, as the final count shows.
	const std::string prefix = "error_method_set(\"Catch\")\narray_declare_long(aN;3)\narray_declare_long(aM;4)\nvN:=1\nselection_all_records([Invoices])\nselection_all_records([Customers])\n";
	struct Case {
		const char* fName;
		const char* fValues;
	} cases[] = {
		{ "field_and_variable", ":[Invoices]Number, :vN" },
		{ "fields_of_two_tables", ":[Invoices]Number, :[Customers]ID" },
		{ "field_and_array", ":[Invoices]Number, :aN" },
		{ "array_and_variable", ":aN, :vN" },
		{ "arrays_of_two_sizes", ":aN, :aM" },
	};
	std::map<std::string, std::string> methods { { "Fill", kFill }, { "Catch", kMethods.at("Catch") } };
	// Builds one method for each case, with the pair of parameters put into the same INSERT. The
	// "M_" prefix keeps these names apart from Fill and Catch.
	for (const Case& test : cases)
		methods[std::string("M_") + test.fName] = prefix + "sql_block_begin\nINSERT INTO Customers (ID, Name) VALUES (" + test.fValues + ")\nsql_block_end\nSay(\"ok \"+value_to_text(OK))\n";
	qztest::ShopApplication shop(methods, "qz-sql-field-kinds");
	ASSERT_EQ(shop.Run("Fill").fSaid, Lines { "filled 1 2000" });
	for (const Case& test : cases) {
		qztest::MethodRun run = shop.Run(std::string("M_") + test.fName);
		EXPECT_EQ(run.fSaid, (Lines { "caught 1414/SQLS", "ok 0" })) << test.fName << run.fOutput;
	}
	// No case inserted even a first row, so the kinds are checked before the statement writes
	// anything.
	EXPECT_EQ(shop.SQL("SELECT count(*) FROM t1"), "0\n");
}

// Rows going into fields are saved as records, and those records become the table's selection. All
// fields of one INTO have to belong to one table.
TEST(SQLBlocks, FieldTargetsTakeTheRowsAsNewRecords)
{
	// The selected numbers 1 to 12 become the IDs 5001 to 5012 with the names "from 1" to "from
	// 12". The second block has a result without rows, to show what then happens to the selection
	// the first one made.
	const std::string into = "sql_block_begin\nSELECT Number + 5000, 'from ' || Number FROM Invoices WHERE Number <= 12 ORDER BY Number INTO :[Customers]ID, :[Customers]Name\nsql_block_end\n"
							 "Say(\"into \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Customers]))+\" \"+value_to_text(record_is_new([Customers])))\n"
							 "selection_first([Customers])\nSay(\"first \"+value_to_text([Customers]ID)+\" \"+[Customers]Name)\n"
							 "sql_block_begin\nSELECT Number, 'none' FROM Invoices WHERE Number < 0 INTO :[Customers]ID, :[Customers]Name\nsql_block_end\n"
							 "Say(\"no row \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n";
	// The fourth row repeats the unique ID of the first.
	const std::string repeated = "error_method_set(\"Catch\")\nselection_all_records([Customers])\n"
								 "sql_block_begin\nSELECT 7000 + (Number % 3), 'x' FROM Invoices WHERE Number <= 5 ORDER BY Number INTO :[Customers]ID, :[Customers]Name\nsql_block_end\n"
								 "Say(\"repeated \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n"
								 "sql_block_begin\nSELECT Number, Total FROM Invoices INTO :[Customers]ID, :[Invoices]Total\nsql_block_end\nSay(\"two tables \"+value_to_text(OK))\n";
	// Loads five rows in two steps, two and then the rest, to show how the selection and the end
	// of the result follow each load.
	const std::string login = "error_method_set(\"Catch\")\nsql_data_source_login(\";DBQz_SQL_LOCAL;\")\n"
							  "sql_statement_run(\"SELECT Number + 6000, 'login' FROM Invoices WHERE Number <= 5 ORDER BY Number\";[Customers]ID;[Customers]Name)\n"
							  "sql_rows_load(2)\nSay(\"two \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Customers]))+\" \"+value_to_text(sql_end_of_result))\n"
							  "sql_rows_load(-1)\nSay(\"rest \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Customers]))+\" \"+value_to_text(sql_end_of_result))\n"
							  "sql_load_cancel\nsql_statement_run(\"SELECT ID FROM Customers\";[Customers]ID;[Invoices]Number)\nSay(\"two tables \"+value_to_text(OK))\nsql_data_source_logout\n";
	qztest::ShopApplication shop({ { "Fill", kFill }, { "Catch", kMethods.at("Catch") }, { "Into", into }, { "Repeated", repeated }, { "Login", login } }, "qz-sql-field-targets");
	ASSERT_EQ(shop.Run("Fill").fSaid, Lines { "filled 1 2000" });

	qztest::MethodRun run = shop.Run("Into");
	// The first line gives OK, the twelve records selected and False for a new record, so the
	// current record has already been saved. After the result without rows the count is still 12.
	EXPECT_EQ(run.fSaid, (Lines { "into 1 12 False", "first 5001 from 1", "no row 1 12" })) << "a result of no row leaves the selection" << run.fOutput;
	EXPECT_EQ(shop.SQL("SELECT count(*), min(f1), max(f1), sum(f2 = 'from ' || (f1 - 5000)) FROM t1"), "12|5001|5012|12\n");
	EXPECT_EQ(shop.SQL("PRAGMA integrity_check"), "ok\n");

	qztest::MethodRun failed = shop.Run("Repeated");
	// The lines are read by index below, so a run that said fewer has to stop the test here.
	ASSERT_EQ(failed.fSaid.size(), 4u) << failed.fOutput;
	EXPECT_EQ(failed.fSaid[0], "caught 1406/SQLS") << failed.fOutput;
	// The IDs are 7000 + Number%3, that is 7001, 7002, 7000 and then 7001 again. The three good
	// rows are undone with the fourth, and the selection is left empty, although the method had
	// selected all customers before.
	EXPECT_EQ(failed.fSaid[1], "repeated 0 0") << failed.fOutput;
	EXPECT_EQ(failed.fSaid[2], "caught 1405/SQLS") << failed.fOutput;
	EXPECT_EQ(failed.fSaid[3], "two tables 0") << failed.fOutput;
	EXPECT_EQ(shop.SQL("SELECT count(*) FROM t1 WHERE f1 BETWEEN 7000 AND 7002"), "0\n") << "the rows before the repeated value were undone";

	qztest::MethodRun loaded = shop.Run("Login");
	// The second count is 3, not 5: each load makes a selection of its own rows only. The file
	// still has all five, as the next check shows, so the rows of the first load stay saved.
	EXPECT_EQ(loaded.fSaid, (Lines { "two 1 2 False", "rest 1 3 True", "caught 1405/SQLS", "two tables 0" })) << loaded.fOutput;
	EXPECT_EQ(shop.SQL("SELECT group_concat(f1) FROM (SELECT f1 FROM t1 WHERE f2 = 'login' ORDER BY f1)"), "6001,6002,6003,6004,6005\n");
}

// The SQL login to a server by address loads its rows into fields as new records of the
// engine's table, as the local engine's do.
TEST(SQLBlocks, AServersRowsBecomeRecordsOfTheFieldTargetsTable)
{
	// The server has to outlive the shop's runs, as the method logs in to it by its port. Without
	// PostgreSQL the next line skips the test.
	qztest::PostgresODBCSource server(true);
	QZ_SKIP_WITHOUT_POSTGRES(server);
	// The table is made by one user and read by another, clerk, so the GRANT is needed before the
	// login can select from it. Psql gives back one status line for each statement, which confirms
	// that all five rows are there.
	ASSERT_EQ(server.Psql("CREATE TABLE people (id integer, name text); GRANT SELECT ON people TO clerk;"
						  "INSERT INTO people SELECT 8000 + k, 'remote ' || k FROM generate_series(1, 5) k"),
		"CREATE TABLE\nGRANT\nINSERT 0 5\n");
	// The same steps as the local login of the test above, with the same lines expected. The last
	// statement mixes a field and a variable as targets, which is refused with 1405 as it is on
	// the local engine.
	const std::string login = "error_method_set(\"Catch\")\nsql_data_source_login(\"IP:127.0.0.1:" + server.Port() + "\";\"clerk\";\"clerk pw\")\n"
		+ "sql_statement_run(\"SELECT id, name FROM people ORDER BY id\";[Customers]ID;[Customers]Name)\n"
		  "sql_rows_load(2)\nSay(\"two \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Customers]))+\" \"+value_to_text(sql_end_of_result))\n"
		  "sql_rows_load(-1)\nSay(\"rest \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Customers]))+\" \"+value_to_text(sql_end_of_result))\n"
		  "sql_load_cancel\nsql_statement_run(\"SELECT id, name FROM people\";[Customers]ID;$name)\nSay(\"mixed \"+value_to_text(OK))\nsql_data_source_logout\n";
	qztest::ShopApplication shop({ { "Catch", kMethods.at("Catch") }, { "Login", login } }, "qz-sql-server-fields");
	qztest::MethodRun loaded = shop.Run("Login");
	EXPECT_EQ(loaded.fSaid, (Lines { "two 1 2 False", "rest 1 3 True", "caught 1405/SQLS", "mixed 0" })) << loaded.fOutput;
	EXPECT_EQ(shop.SQL("SELECT group_concat(f1 || ':' || f2) FROM (SELECT f1, f2 FROM t1 WHERE f1 > 8000 ORDER BY f1)"),
		"8001:remote 1,8002:remote 2,8003:remote 3,8004:remote 4,8005:remote 5\n");
	EXPECT_EQ(shop.SQL("PRAGMA integrity_check"), "ok\n");
}

// Targets past the result's columns keep their values; the columns there are loaded.
TEST(SQLBlocks, TargetsPastTheResultsColumnsAreLeftAlone)
{
	// Each of the three parts selects two columns into three targets: variables, arrays and the
	// targets of a login. The third one holds something beforehand, so the test can see that it is
	// kept and not emptied.
	const std::string method = "vC:=\"kept\"\nsql_block_begin\nSELECT Number, Total FROM Invoices WHERE Number = 7 INTO :vA, :vB, :vC\nsql_block_end\n"
							   "Say(\"block \"+value_to_text(OK)+\" \"+value_to_text(vA)+\" \"+vC)\n"
							   "array_declare_long(aA;0)\narray_declare_real(aB;0)\narray_declare_text(aC;2)\n"
							   "sql_block_begin\nSELECT Number, Total FROM Invoices WHERE Number <= 4 ORDER BY Number INTO :aA, :aB, :aC\nsql_block_end\n"
							   "Say(\"arrays \"+value_to_text(OK)+\" \"+value_to_text(array_size(aA))+\" \"+value_to_text(aA{4})+\" \"+value_to_text(array_size(aC)))\n"
							   "$c:=\"kept\"\nsql_data_source_login(\";DBQz_SQL_LOCAL;\")\nsql_statement_run(\"SELECT Number, Total FROM Invoices WHERE Number = 9\";$a;$b;$c)\n"
							   "sql_rows_load(1)\nSay(\"login \"+value_to_text(OK)+\" \"+value_to_text($a)+\" \"+$c)\nsql_data_source_logout\n"
							   // A load past the result's last row, or of a result of none, is refused.
							   "error_method_set(\"Catch\")\nsql_data_source_login(\";DBQz_SQL_LOCAL;\")\nsql_statement_run(\"SELECT Number FROM Invoices WHERE Number < 0\";$n)\n"
							   "sql_rows_load(1)\nSay(\"none \"+value_to_text(OK))\nsql_data_source_logout\n";
	qztest::ShopApplication shop({ { "Fill", kFill }, { "Catch", kMethods.at("Catch") }, { "Columns", method } }, "qz-sql-columns");
	ASSERT_EQ(shop.Run("Fill").fSaid, Lines { "filled 1 2000" });
	qztest::MethodRun run = shop.Run("Columns");
	// In the second line aA has four elements and the last is 4, while aC keeps the two it was
	// declared with, so surplus arrays are not fitted to the number of rows. Loading from a result
	// without rows gives 1410, though INTO in a block takes such a result as a success.
	EXPECT_EQ(run.fSaid, (Lines { "block 1 7 kept", "arrays 1 4 4 2", "login 1 9 kept", "caught 1410/SQLS", "none 0" })) << run.fOutput;
}

// "case_sensitive" of the database's SQL engine settings: off, statements compare texts as
// the language does, reading and writing.
TEST(SQLBlocks, TheCaseSensitiveSettingDecidesHowStatementsCompareTexts)
{
	// Compares texts in four places: a count, the WHERE of an UPDATE, an ORDER BY and a condition
	// for query_with_sql. The names differ in the case of their first letter, so each place shows
	// which rule is in force. The method quits the application at its end, or the command that
	// opened it would go on.
	const std::string method = "sql_block_begin\nINSERT INTO Customers (ID, Name) VALUES (9701, 'Dupont'), (9702, 'dupond'), (9703, 'Durand')\nsql_block_end\n"
							   "sql_block_begin\nSELECT count(*) FROM Customers WHERE Name = 'DUPONT' INTO :vCount\nsql_block_end\n"
							   "sql_block_begin\nUPDATE Customers SET Name = Name || '!' WHERE Name = 'durand'\nsql_block_end\n"
							   "array_declare_text(aNames;0)\nsql_block_begin\nSELECT Name FROM Customers WHERE ID > 9700 ORDER BY Name INTO :aNames\nsql_block_end\n"
							   "$names:=\"\"\nFor ($i;1;array_size(aNames))\n$names:=$names+\" \"+aNames{$i}\nEnd for\n"
							   "query_with_sql([Customers];\"Name = 'DUPOND'\")\n"
							   "Say(\"case \"+value_to_text(OK)+\" \"+value_to_text(vCount)+$names+\" \"+value_to_text(selection_count([Customers])))\napplication_quit(0)\n";
	// The settings text, the line the method is to say, and the names on the file in the order of
	// their IDs. Empty settings and an explicit "true" expect the same, so comparing by case is
	// the default. With "false", "dupond" sorts before "Dupont" and "Durand" gets its "!", where
	// by case the small d comes last and no name is changed.
	struct Case {
		const char* fSettings;
		const char* fSaid;
		const char* fData;
	} cases[] = {
		{ "", "case 1 0 Dupont Durand dupond 0", "Dupont,dupond,Durand\n" },
		{ "<preferences>\n  <com.qz>\n    <sql>\n      <engine case_sensitive=\"true\"/>\n    </sql>\n  </com.qz>\n</preferences>\n", "case 1 0 Dupont Durand dupond 0",
			"Dupont,dupond,Durand\n" },
		{ "<preferences>\n  <com.qz>\n    <sql>\n      <engine case_sensitive=\"false\"/>\n    </sql>\n  </com.qz>\n</preferences>\n", "case 1 1 dupond Dupont Durand! 1",
			"Dupont,dupond,Durand!\n" },
	};
	// qz opens the application as a user does, its settings applied.
	for (const Case& test : cases) {
		// The method is installed as the application's onStartup, so opening the application runs
		// it and no Run call is made.
		qztest::ShopApplication shop({ { "../database/onStartup", method } }, "qz-sql-case", qztest::ShopSettings { test.fSettings });
		// The time limit ends a run that does not quit by itself, and the input from /dev/null
		// keeps it from waiting for someone to type. Error output is joined to the rest, so that
		// the checks and a failure message have all of it.
		const qztest::CommandResult run = qztest::RunCommand(qztest::FolderHomePrefix(shop.GetFolder()) + "timeout 120 " + qztest::Quote(QZ_QZ_PATH) + " "
			+ qztest::Quote(shop.GetPackage().string()) + " 2>&1 </dev/null");
		// The line is searched for, as the application may print more around it. The newline at
		// the end is part of the search, so a longer count at the end of the line does not pass
		// for the expected one.
		EXPECT_NE(run.fOutput.find(std::string("> ") + test.fSaid + "\n"), std::string::npos) << test.fSettings << run.fOutput;
		// Sorted by ID and read by sqlite3, so the order does not depend on the setting under
		// test.
		EXPECT_EQ(shop.SQL("SELECT group_concat(f2) FROM (SELECT f2 FROM t1 WHERE f1 > 9700 ORDER BY f1)"), test.fData) << test.fSettings;
	}
}

// Dates, times and booleans of fields come out of a result as dates, times and booleans, into
// variables and arrays, by a block or a login.
TEST(SQLBlocks, FieldsKeepTheirKindsInTheTargets)
{
	// vDate, vTime and vBoolean are not assigned before the blocks, so their kinds come from the
	// result alone. The select over both tables has no join condition; one invoice and one
	// customer are picked by their numbers, which gives a single row for the two arrays.
	const std::string method = "vSince:=!2024-03-15!\nvAt:=?13:45:10?\nvOn:=boolean_true\n"
							   "sql_block_begin\nINSERT INTO Customers (ID, Name, Since, Active) VALUES (5001, 'kinds', :vSince, :vOn);\n"
							   "INSERT INTO Invoices (Customer_ID, Number, Issued_at) VALUES (5001, 77, :vAt)\nsql_block_end\n"
							   "sql_block_begin\nSELECT Since, Active FROM Customers WHERE ID = 5001 INTO :vDate, :vBoolean;\n"
							   "SELECT Issued_at FROM Invoices WHERE Number = 77 INTO :vTime\nsql_block_end\n"
							   "array_declare_time(aTimes;0)\narray_declare_date(aDates;0)\n"
							   "sql_block_begin\nSELECT Issued_at, Since FROM Invoices, Customers WHERE Number = 77 AND Customers.ID = 5001 INTO :aTimes, :aDates\nsql_block_end\n"
							   "sql_data_source_login(\";DBQz_SQL_LOCAL;\")\nsql_statement_run(\"SELECT Since, Issued_at FROM Customers, Invoices WHERE Customers.ID = 5001 AND Number = 77\";$d;$t)\n"
							   "sql_rows_load(1)\nsql_data_source_logout\n"
							   "Say(value_to_text(vDate=vSince)+\" \"+value_to_text(vBoolean)+\" \"+value_to_text(vTime)+\" \"+value_to_text(aTimes{1})+\" \"+value_to_text(aDates{1}=vSince)"
							   "+\" \"+value_to_text($d=vSince)+\" \"+value_to_text($t))\n"
							   "Say(value_to_text(value_type_code(vDate)=value_type_code(vSince))+\" \"+value_to_text(value_type_code(vTime)=value_type_code(vAt))"
							   "+\" \"+value_to_text(value_type_code(vBoolean)=value_type_code(vOn)))\n";
	qztest::ShopApplication shop({ { "Kinds", method } }, "qz-sql-kinds");
	qztest::MethodRun run = shop.Run("Kinds");
	// The first line checks the values, by block into variables and arrays and by login. The
	// second compares type codes, because a time that arrived as the text "13:45:10" would read
	// the same in the first line.
	EXPECT_EQ(run.fSaid, (Lines { "True True 13:45:10 13:45:10 True True 13:45:10", "True True True" })) << run.fOutput;
}

// A server's dates, times and timestamps come as dates and times; a time target given a
// timestamp takes its time of day.
TEST(SQLBlocks, AServersDatesAndTimesReachDateAndTimeTargets)
{
	qztest::PostgresODBCSource server(true);
	QZ_SKIP_WITHOUT_POSTGRES(server);
	// The targets vAt, vDay and vZoned are given a kind and a value that differs from the expected
	// one, so an untouched target would be noticed. vTime has no kind beforehand and takes the one
	// that comes with the row.
	const std::string method = "error_method_set(\"Catch\")\nvAt:=?00:00:00?\nvDay:=!2000-01-01!\nvZoned:=?00:00:00?\narray_declare_time(aAt;0)\n"
							   "sql_data_source_login(\"IP:127.0.0.1:" + server.Port() + "\";\"clerk\";\"clerk pw\")\n"
		+ "sql_statement_run(\"SELECT TIMESTAMP '2020-05-06 13:45:10.250', DATE '2024-03-15', TIME '07:08:09', TIMESTAMPTZ '2020-05-06 13:45:10+02'\";vAt;vDay;vTime;vZoned)\n"
		  "sql_rows_load(1)\nsql_load_cancel\n"
		  "sql_statement_run(\"SELECT TIMESTAMP '2021-01-02 23:59:58' UNION ALL SELECT TIMESTAMP '2021-01-03 00:00:01'\";aAt)\nsql_rows_load(-1)\nsql_data_source_logout\n"
		  "Say(time_to_text(vAt)+\" \"+value_to_text(vDay=!2024-03-15!)+\" \"+time_to_text(vTime)+\" \"+time_to_text(vZoned)+\" \"+time_to_text(aAt{1})+\" \"+time_to_text(aAt{2}))\n";
	qztest::ShopApplication shop({ { "Catch", kMethods.at("Catch") }, { "Times", method } }, "qz-sql-server-times");
	qztest::MethodRun run = shop.Run("Times");
	// The timestamp loses its date and its fraction of a second. The one with a zone, 13:45:10+02,
	// arrives as 11:45:10, its time in UTC. The two array elements lie on either side of midnight,
	// and each keeps just its own time of day.
	EXPECT_EQ(run.fSaid, Lines { "13:45:10 True 07:08:09 11:45:10 23:59:58 00:00:01" }) << run.fOutput;
}

} // namespace
