// A data source that makes a statement wait holds up no other process: the ODBC calls run on a
// worker thread while the waiting process's fiber yields.

#include "sql/ODBCSources.h"
#include "support/ShopApplication.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Lines = std::vector<std::string>;

// The holder locks the data source's file for 20 steps of 50 ms, counted in <>steps, then
// commits; the waiter's statements wait for the lock meanwhile (up to the DSN's 20 s). Were
// the waiter's calls to block the thread, the holder could not go on: the waiter's statement
// would fail after 20 s with fewer steps counted.
const std::map<std::string, std::string> kMethods = {
	{ "Holder",
		"sql_data_source_login(\"shop\";\"\";\"\")\nsql_statement_run(\"BEGIN EXCLUSIVE\")\nsql_load_cancel\n<>locked:=boolean_true\n"
		"For ($i;1;20)\n<>steps:=<>steps+1\nprocess_delay(process_current;3)\nEnd for\n"
		"sql_statement_run(\"INSERT INTO people VALUES ('late', 'l@example.com')\")\nsql_load_cancel\n"
		"sql_statement_run(\"COMMIT\")\nsql_load_cancel\nsql_data_source_logout\n" },
	{ "Wait_for_lock",
		"<>steps:=0\n<>locked:=boolean_false\n$p:=process_start(\"Holder\";0;\"holder\")\n"
		"While (boolean_not(<>locked))\nprocess_delay(process_current;1)\nEnd while\n"
		"sql_data_source_login(\"shop\";\"\";\"\")\nsql_statement_run(\"SELECT count(*) FROM people\";$count)\nsql_rows_load(1)\n"
		"Say(value_to_text(OK)+\" \"+value_to_text($count)+\" after \"+value_to_text(<>steps))\nsql_data_source_logout\n"
		"While (process_find_by_name(\"holder\")#0)\nprocess_delay(process_current;1)\nEnd while\n" },
};

TEST(ODBCSlowSource, AnotherProcessRunsWhileAStatementWaits)
{
	qztest::SQLiteODBCSource source(false, "Timeout=20000\n");
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	ASSERT_EQ(source.Sqlite("CREATE TABLE people (name text, email text); INSERT INTO people VALUES ('first', 'f@example.com');"), "");
	qztest::ShopApplication shop(kMethods, "qz-odbc-slow");

	// The count comes once the holder has taken all its steps and committed its row.
	qztest::MethodRun waited = shop.Run("Wait_for_lock");
	EXPECT_EQ(waited.fSaid, Lines{ "1 2 after 20" }) << waited.fOutput;
	EXPECT_EQ(source.Sqlite("SELECT count(*) FROM people"), "2\n");
}

} // namespace
