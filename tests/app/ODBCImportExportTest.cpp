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
	return std::string("$settings:=\"<?xml version=\\\"1.0\\\" encoding=\\\"UTF-8\\\"?><settings-import-export table_no=\\\"1\\\" all_records=\\\"true\\\" odbc_table=\\\"") + inTable
		+ "\\\"><field table_no=\\\"1\\\" field_no=\\\"2\\\"/><field table_no=\\\"1\\\" field_no=\\\"3\\\"/></settings-import-export>\"\n";
}

const char kNoCustomers[] = "selection_all_records([Customers])\nselection_delete([Customers])\n";

const std::map<std::string, std::string> kMethods = {
	{ "Import_odbc", std::string(kNoCustomers) + Settings("people") + "records_import_odbc(\"shop\";$settings)\n"
		+ "Say(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n" },
	{ "Export_odbc", std::string(kNoCustomers) + "For ($i;1;40)\nrecord_create([Customers])\n[Customers]Name:=\"Name \"+value_to_text($i)\n"
		+ "[Customers]Email:=\"it's \"+value_to_text($i)\nrecord_save([Customers])\nEnd for\n" + Settings("a&quot;b")
		+ "records_export_odbc(\"shop\";$settings)\nSay(value_to_text(OK))\n" },
	{ "Missing_table", Settings("nowhere") + "records_import_odbc(\"shop\";$settings)\nSay(value_to_text(OK))\n" },
};

TEST(ODBCImportExport, RecordsComeFromAndGoToTablesOfTheSource)
{
	qztest::SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	std::string fill = "CREATE TABLE people (name text, email text); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
					   "INSERT INTO people SELECT 'Person ' || i, 'p' || i || '@example.com' FROM n; CREATE TABLE \"a\"\"b\" (name text, email text);";
	ASSERT_EQ(source.Sqlite(fill), "");
	qztest::ShopApplication shop(kMethods, "qz-odbc-shop");

	qztest::MethodRun imported = shop.Run("Import_odbc");
	EXPECT_EQ(imported.fSaid, Lines { "1 300" }) << imported.fOutput;
	EXPECT_EQ(shop.SQL("SELECT count(*), count(DISTINCT f2), min(f3) FROM t1"), "300|300|p100@example.com\n");

	qztest::MethodRun exported = shop.Run("Export_odbc");
	EXPECT_EQ(exported.fSaid, Lines { "1" }) << exported.fOutput;
	EXPECT_EQ(source.Sqlite("SELECT count(*), max(email) FROM \"a\"\"b\""), "40|it's 9\n") << "the quote inside the table's name doubled";

	qztest::MethodRun missing = shop.Run("Missing_table");
	EXPECT_EQ(missing.fErrors, Lines { "error 255" }) << missing.fOutput;
}

} // namespace
