// Begin SQL blocks sent to an ODBC source (the SQLite ODBC driver on a database of a temporary
// configuration) after a login for blocks: the source's rows reach the INTO targets, the
// current data source names the source, and the logout sends the blocks back to the local
// engine.

#include "sql/ODBCSources.h"
#include "support/ShopApplication.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Lines = std::vector<std::string>;

const char kCatch[] = "array_declare_long($codes;0)\narray_declare_text($components;0)\narray_declare_text($texts;0)\nerror_stack_to_arrays($codes;$components;$texts)\n"
					  "$s:=\"\"\nFor ($i;1;array_size($codes))\n$s:=$s+\" \"+value_to_text($codes{$i})+\"/\"+$components{$i}\nEnd for\nSay(\"caught\"+$s)\n";

// The people of the source into two arrays, the INTO clause ending the statement.
const char kBlock[] = "array_declare_text(aName;0)\narray_declare_text(aEmail;0)\nvFrom:=\"Person 2\"\n"
					  "sql_block_begin\nSELECT name, email FROM people WHERE name >= :vFrom ORDER BY name INTO :aName, <<aEmail>>;\nsql_block_end\n"
					  "Say(\"rows \"+value_to_text(OK)+\" \"+value_to_text(array_size(aName))+\" \"+aName{1}+\" \"+aEmail{array_size(aEmail)})\n"
					  "Say(\"source \"+sql_current_data_source)\n";

const std::map<std::string, std::string> kMethods = {
	{ "Catch", kCatch },
	{ "Star", std::string("error_method_set(\"Catch\")\nsql_data_source_login(\"shop\";\"\";\"\";*)\n") + kBlock
				  + "sql_data_source_logout\nSay(\"after \"+sql_current_data_source)\n" },
	{ "Pass", std::string("error_method_set(\"Catch\")\nsql_pass_through_login(\"shop\")\n") + kBlock
				  + "sql_pass_through_logout\nSay(\"after \"+sql_current_data_source)\n"
					"sql_block_begin\nSELECT count(*) FROM Customers INTO :vLocal;\nsql_block_end\nSay(\"local \"+value_to_text(OK)+\" \"+value_to_text(vLocal))\n" },
	{ "Missing", "error_method_set(\"Catch\")\nsql_pass_through_login(\"shop\")\nsql_block_begin\nSELECT name FROM nowhere INTO :aName;\nsql_block_end\n"
				 "Say(\"missing \"+value_to_text(OK))\nsql_pass_through_logout\n" },
	{ "Sources", "For ($type;0;2)\nodbc_sources_list($type;aNames;aDrivers)\n$s:=value_to_text($type)+\" \"+value_to_text(OK)\n"
				 "For ($i;1;array_size(aNames))\n$s:=$s+\" \"+aNames{$i}+\"=\"+aDrivers{$i}\nEnd for\nSay($s)\nEnd for\n" },
};

TEST(SQLPassThrough, BlocksRunOnTheSourceUntilLogout)
{
	qztest::SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	ASSERT_EQ(source.Sqlite("CREATE TABLE people (name text, email text); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
							"INSERT INTO people SELECT 'Person ' || i, 'p' || i || '@example.com' FROM n;"),
		"");
	// The source's own answer: names from "Person 2" on.
	const std::string count = source.Sqlite("SELECT count(*) FROM people WHERE name >= 'Person 2'");
	const std::string last = source.Sqlite("SELECT email FROM people WHERE name >= 'Person 2' ORDER BY name DESC LIMIT 1");
	const std::string rows = "rows 1 " + count.substr(0, count.size() - 1) + " Person 2 " + last.substr(0, last.size() - 1);
	qztest::ShopApplication shop(kMethods, "qz-sql-pass");

	qztest::MethodRun star = shop.Run("Star");
	EXPECT_EQ(star.fSaid, (Lines { rows, "source DSN=shop;UID=", "after ;DBQz_SQL_LOCAL;" })) << star.fOutput;

	qztest::MethodRun pass = shop.Run("Pass");
	EXPECT_EQ(pass.fSaid, (Lines { rows, "source DSN=shop;UID=", "after ;DBQz_SQL_LOCAL;", "local 1 0" })) << pass.fOutput;

	qztest::MethodRun missing = shop.Run("Missing");
	ASSERT_EQ(missing.fSaid.size(), 2u) << missing.fOutput;
	EXPECT_EQ(missing.fSaid[0].rfind("caught ", 0), 0u) << missing.fOutput;
	EXPECT_NE(missing.fSaid[0].find("1406/SQLS"), std::string::npos) << missing.fOutput;
	EXPECT_EQ(missing.fSaid[1], "missing 0");

	// As the driver manager's own tool lists them (the configuration's odbc.ini serves as the
	// user's and the system's file).
	EXPECT_EQ(qztest::RunCommand("odbcinst -q -s 2>&1").fOutput, "[shop]\n");
	qztest::MethodRun sources = shop.Run("Sources");
	EXPECT_EQ(sources.fSaid, (Lines { "0 1 shop=SQLite3", "1 1 shop=SQLite3", "2 1 shop=SQLite3" })) << sources.fOutput;
}

// Fields as the INTO targets of a block sent to the source: the table's selection is emptied and
// each row becomes a new record, which the data file holds (sqlite3 counts them); a variable
// after a field, and fields of two tables, are refused with the ODBC commands' errors.
TEST(SQLPassThrough, FieldTargetsTakeTheRowsAsNewRecords)
{
	qztest::SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	ASSERT_EQ(source.Sqlite("CREATE TABLE people (name text, email text); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
							"INSERT INTO people SELECT 'Person ' || i, 'p' || i || '@example.com' FROM n;"),
		"");
	const std::string expected = source.Sqlite("SELECT count(*), min(email) FROM people WHERE name LIKE 'Person 1%'");
	const std::string block = "sql_block_begin\nSELECT name, email FROM people WHERE name LIKE 'Person 1%' INTO :[Customers]Name, :[Customers]Email;\nsql_block_end\n";
	qztest::ShopApplication shop(
		{
			{ "Catch", kCatch },
			{ "Star_fields", "error_method_set(\"Catch\")\nselection_all_records([Customers])\n$before:=selection_count([Customers])\nsql_data_source_login(\"shop\";\"\";\"\";*)\n" + block
								 + "Say(\"fields \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Customers]))+\" \"+value_to_text(table_record_count([Customers])-$before))\nsql_data_source_logout\n" },
			{ "Pass_fields", "error_method_set(\"Catch\")\nsql_pass_through_login(\"shop\")\n" + block + "Say(\"fields \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\nsql_pass_through_logout\n" },
			{ "Variable_after_field", "error_method_set(\"Catch\")\nsql_pass_through_login(\"shop\")\nsql_block_begin\nSELECT name, email FROM people INTO :[Customers]Name, :vEmail;\nsql_block_end\n"
										  "Say(\"after \"+value_to_text(OK))\nsql_pass_through_logout\n" },
		},
		"qz-sql-pass-fields");
	const std::string count = expected.substr(0, expected.find('|'));
	qztest::MethodRun star = shop.Run("Star_fields");
	EXPECT_EQ(star.fSaid, (Lines { "fields 1 " + count + " " + count })) << star.fOutput;
	qztest::MethodRun pass = shop.Run("Pass_fields");
	EXPECT_EQ(pass.fSaid, (Lines { "fields 1 " + count })) << pass.fOutput;
	// Both runs' records are on the data file.
	EXPECT_EQ(shop.SQL("SELECT count(*), min(f3) FROM t1 WHERE f2 LIKE 'Person 1%'"), std::to_string(2 * std::stoi(count)) + expected.substr(expected.find('|')));
	qztest::MethodRun refused = shop.Run("Variable_after_field");
	ASSERT_EQ(refused.fSaid.size(), 2u) << refused.fOutput;
	EXPECT_NE(refused.fSaid[0].find("9910/"), std::string::npos) << refused.fOutput;
	EXPECT_EQ(refused.fSaid[1], "after 0");
}

} // namespace
