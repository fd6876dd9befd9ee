// A quick report over invoices whose lines are subrecords: each line a detail row, the
// invoice's own columns on its first line only, the total over every line. Methods run by
// qzlang; the subrecords are written by sqlite3 (no command makes one).

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

// Lines is a subtable field: its two subfields live in Invoice_Lines, not in the columns of
// Invoices. The test later addresses the main table as t1, so the id and the queries have to
// agree.
const char kStructure[] = R"(<base name="Invoices" collation_locale="en-US">
  <table name="Invoices" id="1">
    <field name="Client" id="1" kind="alpha" limiting_length="30"/>
    <field name="Lines" id="2" kind="subtable" table="Invoice_Lines">
      <field name="Item" kind="alpha" limiting_length="30"/>
      <field name="Qty" kind="real"/>
    </field>
  </table>
</base>
)";

// The order of saving matters: the test reads the record numbers in ascending order and takes the
// first for Ann and the second for Bob.
const char kSeed[] = "record_create([Invoices])\n[Invoices]Client:=\"Ann\"\nrecord_save([Invoices])\n"
					 "record_create([Invoices])\n[Invoices]Client:=\"Bob\"\nrecord_save([Invoices])\n"
					 "record_create([Invoices])\n[Invoices]Client:=\"Cy\"\nrecord_save([Invoices])\n";

// The two subfield columns are named in both spellings, with and without the [Invoices] prefix,
// and report_column_get then reads the short one back. In the total row (-3), code 1 on column 3
// comes out as a sum and 16 on column 1 as a count.
const char kReport[] = "selection_all_records([Invoices])\n$r:=report_create\nreport_master_table_set($r;1)\n"
					   "report_column_insert($r;1;\"Client\")\nreport_column_insert($r;2;\"Lines'Item\")\nreport_column_insert($r;3;\"[Invoices]Lines'Qty\")\n"
					   "report_cell_set($r;3;-3;1)\nreport_cell_set($r;1;-3;16)\nreport_column_get($r;2;$title;$source;$h;$w;$rep;$fmt)\n"
					   "report_destination_set($r;2;\"lines.txt\")\nreport_run($r)\n";

// Binary mode keeps the byte order mark and the CR LF pairs as they were written. A file that
// can't be opened gives an empty string, so the comparison fails instead of throwing.
std::string ReadFile(const fs::path& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(QuickReportSubrecords, EachLineOfASubtablePrintsAsADetailRow)
{
	qztest::TempFolder folder("qz-qr-subrecords");
	const fs::path source = folder.GetPath() / "src";
	fs::create_directories(source / "methods");
	qztest::WriteFile(source / "structure.xml", kStructure);
	qztest::WriteFile(source / "methods" / "Seed.qzm", kSeed);
	qztest::WriteFile(source / "methods" / "Report.qzm", kReport);
	const fs::path out = folder.GetPath() / "out";
	qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote(out.string()) + " 2>&1");
	ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	const std::string structure = (out / "Invoices.qzbase" / "Invoices.QzB").string();
	const std::string data = (out / "Invoices.qzbase" / "Invoices.QzD").string();
	// The shell first changes to the temporary folder, which is not the database's folder. A
	// relative report path resolved against the working directory would therefore put lines.txt
	// where the last check doesn't look.
	auto run = [&](const char* inMethod) {
		return qztest::RunCommand("cd " + Quote(folder.GetPath().string()) + " && " + QZ_QZLANG_PATH + " run --structure " + Quote(structure) + " " + inMethod + " 2>&1");
	};
	ASSERT_EQ(run("Seed").fStatus, 0);
	// Ann's invoice has two lines, Bob's one, Cy's none.
	const std::string table = qztest::RunSQLite3(data, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name LIKE 't%' AND name != 't1' ORDER BY name;");
	ASSERT_FALSE(table.empty()) << "the subtable's rows have a table of their own";
	// The query leaves out t1, so what remains is taken to be the subtable's storage; only the
	// first name is used.
	const std::string lines = table.substr(0, table.find('\n'));
	const std::string records = qztest::RunSQLite3(data, "SELECT rec FROM t1 ORDER BY rec;");
	std::string ann = records.substr(0, records.find('\n'));
	// With records "1\n2\n3", ann is "1", the search for Bob starts at offset 2 and finds the
	// newline at 3, and 3 - 1 - 1 = 1 character is taken.
	std::string bob = records.substr(ann.size() + 1, records.find('\n', ann.size() + 1) - ann.size() - 1);
	// f1 ties each line to its invoice's record number, while f2 and f3 follow the order of Item
	// and Qty in the structure.
	qztest::RunSQLite3(data, "INSERT INTO " + lines + "(rec, f1, f2, f3) VALUES (0, " + ann + ", 'pen', 2), (1, " + ann + ", 'ink', 3), (2, " + bob + ", 'cup', 1);");
	const qztest::CommandResult report = run("Report");
	ASSERT_EQ(report.fStatus, 0) << report.fOutput;
	// The title is the subfield's name alone, but the source comes back with the table prefix the
	// method left out.
	EXPECT_NE(report.fOutput.find("$title=Item"), std::string::npos) << report.fOutput;
	EXPECT_NE(report.fOutput.find("$source=[Invoices]Lines'Item"), std::string::npos) << report.fOutput;
	// The clients counted once each, the quantities summed over every line; the relative path is
	// the database's folder's.
	EXPECT_EQ(ReadFile(out / "Invoices.qzbase" / "lines.txt"), "\xEF\xBB\xBF" "Client\tItem\tQty\r\nAnn\tpen\t2\r\n\tink\t3\r\nBob\tcup\t1\r\nCy\t\t\r\n3\t\t6\r\n");
}
