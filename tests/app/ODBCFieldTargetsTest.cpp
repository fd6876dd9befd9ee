// Fields of the shop as targets and parameters of the ODBC commands, against the SQLite ODBC
// driver on a database of a temporary configuration: sqlite3 counts the records the rows made
// in the shop's data file and reads what the fields' values inserted.

#include "sql/ODBCSources.h"
#include "support/ShopApplication.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Lines = std::vector<std::string>;

// The methods below each log in with this text before their statement, so none relies on a session
// opened by an earlier run.
const char kLogin[] = "sql_data_source_login(\"shop\";\"\";\"\")\n";

// Load_fields empties Customers first, so the count it says is that of the loaded rows alone. The
// two methods with mixed targets say "ran on" after their statement, which would show that the run
// went past it.
const std::map<std::string, std::string> kMethods = {
	{ "Load_fields", std::string("selection_all_records([Customers])\nselection_delete([Customers])\n") + kLogin
		+ "sql_statement_run(\"SELECT name, email FROM people ORDER BY name\";[Customers]Name;[Customers]Email)\nsql_rows_load(-1)\n"
		  "Say(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n" },
	{ "Variable_after_field", std::string(kLogin) + "sql_statement_run(\"SELECT name, email FROM people\";[Customers]Name;$email)\nSay(\"ran on\")\n" },
	{ "Two_tables", std::string(kLogin) + "sql_statement_run(\"SELECT name, email FROM people\";[Customers]Name;[Invoices]Number)\nSay(\"ran on\")\n" },
	{ "Field_parameters", std::string(kLogin) + "query_formula_run([Customers];[Customers]Name=\"Person 7\")\n"
		+ "sql_statement_run(\"INSERT INTO people VALUES ('from '||:[Customers]Name, :Customers.Email)\")\nsql_load_cancel\nSay(value_to_text(OK))\n" },
};

TEST(ODBCFieldTargets, RowsBecomeRecordsAndFieldsParameters)
{
	qztest::SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	ASSERT_EQ(source.Sqlite("CREATE TABLE people (name text, email text); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
							"INSERT INTO people SELECT 'Person ' || i, 'p' || i || '@example.com' FROM n;"),
		"");
	qztest::ShopApplication shop(kMethods, "qz-odbc-fields");

	qztest::MethodRun loaded = shop.Run("Load_fields");
	EXPECT_EQ(loaded.fSaid, Lines { "1 120" }) << loaded.fOutput;
	// The smallest email is compared as text: a digit sorts before "@", so p100@ comes before p10@
	// and p1@. The distinct count shows that no row was loaded twice in place of another.
	EXPECT_EQ(shop.SQL("SELECT count(*), count(DISTINCT f2), min(f3) FROM t1"), "120|120|p100@example.com\n");

	// A variable after a field and a field of a second table have an error each, and nothing said
	// means the method ended at the statement.
	for (const auto& [method, error] : { std::pair { "Variable_after_field", "error 9910" }, std::pair { "Two_tables", "error 9909" } }) {
		qztest::MethodRun refused = shop.Run(method);
		EXPECT_EQ(refused.fErrors, Lines { error }) << method << refused.fOutput;
		EXPECT_TRUE(refused.fSaid.empty()) << method;
	}

	// Needs the customers left by Load_fields, since it queries for Person 7. The fields are
	// written in both notations, :[Customers]Name and :Customers.Email, and the "from " prefix
	// tells the new row from the 120 others.
	qztest::MethodRun inserted = shop.Run("Field_parameters");
	EXPECT_EQ(inserted.fSaid, Lines { "1" }) << inserted.fOutput;
	EXPECT_EQ(source.Sqlite("SELECT name, email FROM people WHERE name LIKE 'from %'"), "from Person 7|p7@example.com\n");
}

} // namespace
