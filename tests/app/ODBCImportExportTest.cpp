// Records of the shop to and from tables of an ODBC data source (the SQLite ODBC driver on a
// database of a temporary configuration), from methods: sqlite3 counts the rows of the
// source's file and of the shop's data file.

#include "sql/ODBCSources.h"
#include "support/ShopApplication.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Lines = std::vector<std::string>;

// The customers' Name and Email to and from the columns of the source's table.
std::string Settings(const char* inTable)
{
	// The XML stands inside a text literal of the method, so its quotes are escaped twice: once
	// for C++ and once for the language. inTable goes in as it is and must already be escaped for
	// XML, as a&quot;b is for the name a"b.
	return std::string("$settings:=\"<?xml version=\\\"1.0\\\" encoding=\\\"UTF-8\\\"?><settings-import-export table_no=\\\"1\\\" all_records=\\\"true\\\" odbc_table=\\\"") + inTable
		+ "\\\"><field table_no=\\\"1\\\" field_no=\\\"2\\\"/><field table_no=\\\"1\\\" field_no=\\\"3\\\"/></settings-import-export>\"\n";
}

// Put before code that makes or imports customers, so that later counts hold only the new records.
const char kNoCustomers[] = "selection_all_records([Customers])\nselection_delete([Customers])\n";

// Editor_on_session copies the error to $refused before it runs the next statement, so that the
// value it says is the import's own. Missing_table sets no error method, so its error shows among
// the errors of the run. The emails of Export_odbc hold an apostrophe, which must reach the source
// as part of the value.
const std::map<std::string, std::string> kMethods = {
	{ "Import_odbc", std::string(kNoCustomers) + Settings("people") + "records_import_odbc(\"shop\";$settings)\n"
		+ "Say(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n" },
	{ "Export_odbc", std::string(kNoCustomers) + "For ($i;1;40)\nrecord_create([Customers])\n[Customers]Name:=\"Name \"+value_to_text($i)\n"
		+ "[Customers]Email:=\"it's \"+value_to_text($i)\nrecord_save([Customers])\nEnd for\n" + Settings("a&quot;b")
		+ "records_export_odbc(\"shop\";$settings)\nSay(value_to_text(OK))\n" },
	{ "Missing_table", Settings("nowhere") + "records_import_odbc(\"shop\";$settings)\nSay(value_to_text(OK))\n" },
	// The import editor over the process's connection, which a headless run cannot show: the
	// table it read first is given up, and the connection serves the next statement.
	{ "Editor_on_session", "error_method_set(\"Caught\")\nsql_data_source_login(\"shop\";\"\";\"\")\n" + Settings("people") + "records_import_odbc(\"\";$settings;*)\n"
		+ "$refused:=<>err\nsql_statement_run(\"SELECT count(*) FROM people\";$n)\nsql_rows_load(1)\nSay(value_to_text($refused)+\" \"+value_to_text(OK)+\" \"+value_to_text($n))\nsql_data_source_logout\n" },
	{ "Caught", "<>err:=Error\n" },
};

// Settings naming the source's table with the items given.
std::string SettingsWithItems(const char* inTable, const char* inItems)
{
	// Names the table by table_name, where Settings uses odbc_table. The items are pasted in
	// unchanged, so their quotes must already be escaped for the method's text literal.
	return std::string("$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\" all_records=\\\"true\\\" table_name=\\\"") + inTable + "\\\">"
		+ inItems + "</settings-import-export>\"\n";
}

// The middle item names no field but still takes a position: Name goes to column 1, nothing to
// column 2, and Email to column 3.
const char kGapItems[] = "<field table_no=\\\"1\\\" field_no=\\\"2\\\"/><field name=\\\"\\\"/><field table_no=\\\"1\\\" field_no=\\\"3\\\"/>";
const char kTwoItems[] = "<field table_no=\\\"1\\\" field_no=\\\"2\\\"/><field table_no=\\\"1\\\" field_no=\\\"3\\\"/>";

// The two exports make no records of their own and send what Make_1000 left. Import_blob and
// Import_empty delete the customers, so they have to run after the exports.
const std::map<std::string, std::string> kTableMethods = {
	{ "Make_1000", std::string(kNoCustomers) + "For ($i;1;1000)\nrecord_create([Customers])\n[Customers]Name:=\"N\"+value_to_text($i)\n"
		+ "[Customers]Email:=\"e\"+value_to_text($i)\nrecord_save([Customers])\nEnd for\n" },
	{ "Export_gap", SettingsWithItems("wide", kGapItems) + "records_export_odbc(\"shop\";$settings)\nSay(value_to_text(OK))\n" },
	{ "Export_hostile", SettingsWithItems("t&quot;; DROP TABLE x; --", kTwoItems) + "records_export_odbc(\"shop\";$settings)\nSay(value_to_text(OK))\n" },
	{ "Import_blob", std::string(kNoCustomers) + "$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\" table_name=\\\"shots2\\\"/>\"\n"
		+ "records_import_odbc(\"shop\";$settings)\nSay(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n" },
	{ "Import_create", "$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export create_table=\\\"true\\\" table_name=\\\"shots\\\"/>\"\n"
		"records_import_odbc(\"shop\";$settings)\nSay(value_to_text(OK))\n" },
	{ "Import_empty", std::string(kNoCustomers) + SettingsWithItems("vacant", kTwoItems) + "records_import_odbc(\"shop\";$settings)\n"
		+ "Say(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n" },
};

// The runs share one shop and one source, and their order counts: the customers are made once,
// exported twice, and only then replaced by imports.
TEST(ODBCImportExport, TablesAreNamedWholeAndColumnsGoByPosition)
{
	qztest::SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	// The second table's name holds a quote, a semicolon and a whole DROP statement. Table x has
	// one row and is there to show whether that statement was ever carried out.
	ASSERT_EQ(source.Sqlite("CREATE TABLE wide (a text, b text, c text); CREATE TABLE x (k int); INSERT INTO x VALUES (1);"
							"CREATE TABLE \"t\"\"; DROP TABLE x; --\" (name text, email text); CREATE TABLE shots (name text, email text, shot blob);"
							"INSERT INTO shots VALUES ('one', 'o@x', x'00ff00'); CREATE TABLE vacant (name text, email text);"),
		"");
	qztest::ShopApplication shop(kTableMethods, "qz-odbc-tables");
	ASSERT_TRUE(shop.Run("Make_1000").fErrors.empty());

	qztest::MethodRun gap = shop.Run("Export_gap");
	EXPECT_EQ(gap.fSaid, Lines{ "1" }) << gap.fOutput;
	// Column b has no values at all, while c is full, so the empty item was not closed up. The
	// maximum is N999 and not N1000 because text is compared, and "9" sorts after "1".
	EXPECT_EQ(source.Sqlite("SELECT count(*), count(a), count(b), count(c), max(a), max(c) FROM wide"), "1000|1000|0|1000|N999|e999\n");
	// Sent in sets of rows: every row keeps its own values, each customer once.
	EXPECT_EQ(source.Sqlite("SELECT count(DISTINCT a), count(*) FILTER (WHERE substr(a, 2) = substr(c, 2)) FROM wide"), "1000|1000\n");

	qztest::MethodRun hostile = shop.Run("Export_hostile");
	EXPECT_EQ(hostile.fSaid, Lines{ "1" }) << hostile.fOutput;
	EXPECT_EQ(source.Sqlite("SELECT count(*) FROM \"t\"\"; DROP TABLE x; --\"; SELECT count(*) FROM x"), "1000\n1\n") << "the name is one name, and x stays";

	// Without items the columns go to the fields in order; a BLOB column's bytes reach the
	// picture field of its position.
	ASSERT_EQ(source.Sqlite("CREATE TABLE shots2 (id int, name text, email text, since text, active int, notes text, shot blob);"
							"INSERT INTO shots2 VALUES (7, 'one', 'o@x', NULL, 1, 'n', x'00ff00');"),
		"");
	// The seven columns meet fields 1 to 7: id goes to the first, name and email to f2 and f3, and
	// shot to f7. The row also carries a NULL in since, which does not stop the import.
	qztest::MethodRun blob = shop.Run("Import_blob");
	EXPECT_EQ(blob.fSaid, Lines{ "1 1" }) << blob.fOutput;
	// The picture is checked only for being there, not for its bytes.
	EXPECT_EQ(shop.SQL("SELECT f2, f3, f7 IS NOT NULL FROM t1"), "one|o@x|1\n");

	qztest::MethodRun empty = shop.Run("Import_empty");
	// A source table without rows is no error: OK is 1 and no customer is made.
	EXPECT_EQ(empty.fSaid, Lines{ "1 0" }) << empty.fOutput;

	// A table made of the source table's columns, named after it.
	qztest::MethodRun made = shop.Run("Import_create");
	EXPECT_EQ(made.fSaid, Lines{ "1" }) << made.fOutput;
	EXPECT_EQ(shop.StructureSQL("SELECT f.name FROM qz_fields f JOIN qz_tables t ON t.number = f.table_number WHERE t.name = 'shots' ORDER BY f.number;"), "name\nemail\nshot\n");
	std::string number = shop.StructureSQL("SELECT number FROM qz_tables WHERE name = 'shots';");
	// Checked before the last character is taken off, since pop_back on an empty string is
	// undefined.
	ASSERT_FALSE(number.empty());
	// Drops the newline that ends the query's output, so that an answer of "9" and a newline would
	// give the table name t9.
	number.pop_back();
	// The new table has the row as well as the fields, with its columns numbered from f1 in the
	// order of the source's.
	EXPECT_EQ(shop.SQL("SELECT f1, f2, f3 IS NOT NULL FROM t" + number), "one|o@x|1\n");
}

TEST(ODBCImportExport, RecordsComeFromAndGoToTablesOfTheSource)
{
	qztest::SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	// The recursion starts at 1 and adds rows while i is below 300, so it ends with Person 300.
	// The last table's name is a"b, its quote doubled for SQL.
	std::string fill = "CREATE TABLE people (name text, email text); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
					   "INSERT INTO people SELECT 'Person ' || i, 'p' || i || '@example.com' FROM n; CREATE TABLE \"a\"\"b\" (name text, email text);";
	ASSERT_EQ(source.Sqlite(fill), "");
	qztest::ShopApplication shop(kMethods, "qz-odbc-shop");

	qztest::MethodRun imported = shop.Run("Import_odbc");
	EXPECT_EQ(imported.fSaid, Lines { "1 300" }) << imported.fOutput;
	EXPECT_EQ(shop.SQL("SELECT count(*), count(DISTINCT f2), min(f3) FROM t1"), "300|300|p100@example.com\n");

	qztest::MethodRun exported = shop.Run("Export_odbc");
	EXPECT_EQ(exported.fSaid, Lines { "1" }) << exported.fOutput;
	// Only 40 rows arrive because the method deletes the 300 imported customers first. As text
	// "it's 9" is the greatest, above "it's 40".
	EXPECT_EQ(source.Sqlite("SELECT count(*), max(email) FROM \"a\"\"b\""), "40|it's 9\n") << "the quote inside the table's name doubled";

	qztest::MethodRun editor = shop.Run("Editor_on_session");
	// The three numbers are the error of the refused import, OK after the next statement, and the
	// rows of people, still 300 because the export wrote to another table.
	EXPECT_EQ(editor.fSaid, Lines { "255 1 300" }) << editor.fOutput;

	qztest::MethodRun missing = shop.Run("Missing_table");
	EXPECT_EQ(missing.fErrors, Lines { "error 255" }) << missing.fOutput;
}

} // namespace
