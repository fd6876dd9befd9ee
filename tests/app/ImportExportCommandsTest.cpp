// Records through delimited text and the program's own record file, from methods of the shop:
// python3's csv reads what records_export_text writes and writes what records_import_text
// reads; a record file's header is read byte by byte; DIF and SYLK files by small readers of
// their formats; sqlite3 compares the rows.

#include "support/ShopApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using qztest::MethodRun;
using qztest::Quote;
using Lines = std::vector<std::string>;

const char kIENoCustomers[] = "selection_all_records([Customers])\nselection_delete([Customers])\n";
const char kOwnFormat[] = "$settings:=\"<?xml version=\\\"1.0\\\" encoding=\\\"UTF-8\\\"?><settings-import-export table_no=\\\"1\\\" format=\\\"Qz\\\" all_records=\\\"true\\\"/>\"\n";
// The columns of a customer the text holds: every field but the picture.
const char kRowsSQL[] = "SELECT f1, f2, f3, f5, coalesce(f6, '') FROM t1 ORDER BY f1;";

const std::map<std::string, std::string> kIEMethods = {
	{ "Make_1000", std::string(kIENoCustomers) +
			"transaction_start\n"
			"For ($i;1;1000)\nrecord_create([Customers])\n[Customers]Name:=\"Customer \"+value_to_text($i)\n[Customers]Email:=\"c\"+value_to_text($i)+\"@example.com\"\n"
			"[Customers]Active:=($i%2)=0\n[Customers]Notes:=\"a\"+text_from_character_code(9)+\"b\"\nrecord_save([Customers])\nEnd for\n"
			"transaction_validate\n" },
	{ "Export_text", "selection_all_records([Customers])\nrecords_export_text([Customers];\"customers.txt\")\nSay(value_to_text(OK)+\" \"+Document)\n" },
	{ "Import_text", std::string(kIENoCustomers) + "records_import_text([Customers];\"written.txt\")\nSay(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n" },
	{ "Export_own", std::string(kOwnFormat) + "records_export(\"customers.qzie\";$settings)\nSay(value_to_text(OK))\n" },
	{ "Import_own", std::string(kIENoCustomers) + kOwnFormat + "records_import(\"customers.qzie\";$settings)\nSay(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n" },
	{ "Export_folder", "selection_all_records([Customers])\nfolder_create(\"parts\")\nselection_data_export([Customers];\"parts\";400)\nSay(value_to_text(OK))\n" },
	{ "Export_dif", "selection_all_records([Customers])\nrecords_export_dif([Customers];\"c.dif\")\nSay(value_to_text(OK))\n" },
	{ "Export_sylk", "selection_all_records([Customers])\nrecords_export_sylk([Customers];\"c.slk\")\nSay(value_to_text(OK))\n" },
	{ "Import_dif", std::string(kIENoCustomers) + "records_import_dif([Customers];\"c.dif\")\nSay(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n" },
	{ "Import_sylk", std::string(kIENoCustomers) + "records_import_sylk([Customers];\"c.slk\")\nSay(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n" },
	{ "Export_empty", std::string(kIENoCustomers) + "records_export_sylk([Customers];\"none.slk\")\nSay(value_to_text(OK))\n" },
	{ "Export_all_of_one", "selection_all_records([Customers])\nselection_first([Customers])\nselection_current_record_only([Customers])\n" + std::string(kOwnFormat)
			+ "records_export(\"all.qzie\";$settings)\nSay(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n" },
	{ "Import_replace", "$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\" format=\\\"Qz\\\" import_mode=\\\"replace\\\"/>\"\n"
			"records_import(\"customers.qzie\";$settings)\nSay(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\nselection_all_records([Customers])\nSay(value_to_text(selection_count([Customers])))\n" },
	// Ten customers renamed, the last five deleted.
	{ "Change_some", "selection_all_records([Customers])\nselection_sort([Customers]ID;>)\nFor ($i;1;10)\nselection_goto([Customers];$i)\n[Customers]Name:=\"changed\"\nrecord_save([Customers])\nEnd for\n"
			"selection_all_records([Customers])\nselection_sort([Customers]ID;<)\nselection_reduce([Customers];5)\nselection_delete([Customers])\nselection_all_records([Customers])\nSay(value_to_text(selection_count([Customers])))\n" },
	{ "Import_update", "$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\" format=\\\"Qz\\\" import_mode=\\\"update\\\"/>\"\n"
			"records_import(\"customers.qzie\";$settings)\nSay(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\nselection_all_records([Customers])\nSay(value_to_text(selection_count([Customers])))\n" },
	{ "Import_form_update", "$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\" import_mode=\\\"update\\\" form_name=\\\"Forms/Customer.json\\\">"
			"<text_settings delimiter_field=\\\"9\\\" delimiter_record=\\\"10\\\"/></settings-import-export>\"\n"
			"records_import(\"form.txt\";$settings)\nSay(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\nselection_all_records([Customers])\nSay(value_to_text(selection_count([Customers])))\n" },
	{ "Export_dbf", "$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\" format=\\\"DBF\\\" all_records=\\\"true\\\"/>\"\n"
			"records_export(\"c.dbf\";$settings)\nSay(value_to_text(OK))\n" },
	{ "Import_dbf", std::string(kIENoCustomers) + "$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\" format=\\\"DBF\\\"/>\"\n"
			"records_import(\"c.dbf\";$settings)\nSay(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n" },
	{ "Export_tagged", "selection_all_records([Customers])\nvTag:=\"batch 7\"\n$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\" platform=\\\"unix\\\">"
			"<text_settings delimiter_field=\\\"59\\\" delimiter_record=\\\"10\\\" with_bom=\\\"false\\\"/>"
			"<field table_no=\\\"1\\\" field_no=\\\"2\\\"/><field name=\\\"vTag\\\" kind=\\\"alpha\\\"/></settings-import-export>\"\n"
			"records_export(\"tagged.txt\";$settings)\nSay(value_to_text(OK))\n" },
	{ "Import_tagged", std::string(kIENoCustomers) + "vTag:=\"\"\n$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\">"
			"<text_settings delimiter_field=\\\"59\\\" delimiter_record=\\\"10\\\"/>"
			"<field table_no=\\\"1\\\" field_no=\\\"2\\\"/><field name=\\\"vTag\\\" kind=\\\"alpha\\\"/></settings-import-export>\"\n"
			"records_import(\"tagged.txt\";$settings)\nSay(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers]))+\" \"+vTag)\n" },
	{ "Export_xml", "$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\" format=\\\"XML\\\" all_records=\\\"true\\\">"
			"<xml_settings export_dtd_mode=\\\"generate-inside\\\"/></settings-import-export>\"\n"
			"records_export(\"c.xml\";$settings)\nSay(value_to_text(OK))\n" },
	{ "Import_xml", std::string(kIENoCustomers) + "$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\" format=\\\"XML\\\"/>\"\n"
			"records_import(\"c.xml\";$settings)\nSay(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n" },
	{ "Import_create", "$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export format=\\\"text\\\" create_table=\\\"true\\\" table_name=\\\"Imported\\\">"
			"<text_settings delimiter_field=\\\"9\\\" delimiter_record=\\\"10\\\" with_column_title=\\\"true\\\" first_imported_line=\\\"2\\\"/></settings-import-export>\"\n"
			"records_import(\"made.txt\";$settings)\nSay(value_to_text(OK))\n" },
	{ "Import_no_indexes", std::string(kIENoCustomers) + "$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\" rebuild_indexes=\\\"false\\\">"
			"<text_settings delimiter_field=\\\"9\\\" delimiter_record=\\\"13\\\"/></settings-import-export>\"\n"
			"records_import(\"written.txt\";$settings)\nSay(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n" },
	// The Customer form's method: on load the email is shown in capitals, on validation the
	// notes say the record was checked; each event is logged.
	{ "On_customer_event", "event_log_write(1;\"Customer event \"+value_to_text(form_current_event_code))\n"
			"If (form_current_event_code=1)\n[Customers]Email:=text_uppercase([Customers]Email)\nEnd if\n"
			"If (form_current_event_code=3)\n[Customers]Notes:=\"checked \"+[Customers]Name\nEnd if\n" },
	{ "Export_form", "selection_all_records([Customers])\n$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\" form_name=\\\"Forms/Customer.json\\\">"
			"<text_settings delimiter_field=\\\"9\\\" delimiter_record=\\\"10\\\" with_bom=\\\"false\\\"/></settings-import-export>\"\n"
			"records_export(\"form.txt\";$settings)\nSay(value_to_text(OK))\n" },
	{ "Export_output_form", "selection_all_records([Customers])\ntable_output_form_set([Customers];\"Forms/Customer.json\")\nrecords_export_text([Customers];\"quick.txt\")\nSay(value_to_text(OK))\n" },
	{ "Import_form", std::string(kIENoCustomers) + "$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\" form_name=\\\"Forms/Customer.json\\\">"
			"<text_settings delimiter_field=\\\"9\\\" delimiter_record=\\\"10\\\"/></settings-import-export>\"\n"
			"records_import(\"form.txt\";$settings)\nSay(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n" },
	{ "Import_empties", std::string(kIENoCustomers) + "records_import_text([Customers];\"empties.txt\")\n"
			"query_run([Customers];[Customers]Email;=;\"\")\nSay(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n"
			"query_run([Customers];[Customers]Notes;=;\"\")\nSay(value_to_text(selection_count([Customers])))\n" },
	{ "Export_no_form", "selection_all_records([Customers])\n$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\" form_name=\\\"Forms/Nope.json\\\"/>\"\n"
			"records_export(\"noform.txt\";$settings)\nSay(value_to_text(OK))\n" },
	{ "Import_no_form", "$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\" form_name=\\\"Forms/Nope.json\\\"/>\"\n"
			"records_import(\"customers.txt\";$settings)\nSay(value_to_text(OK))\n" },
	{ "Import_missing", std::string(kOwnFormat) + "records_import(\"nowhere.qzie\";$settings)\nSay(value_to_text(OK)+\" [\"+Document+\"]\")\n" },
	{ "Refused_dif_in", "records_import_dif([Customers];\"customers.txt\")\nSay(value_to_text(OK))\n" },
	{ "Refused_sylk_in", "records_import_sylk([Customers];\"customers.txt\")\nSay(value_to_text(OK))\n" },
	{ "Refused_odbc", std::string(kOwnFormat) + "records_import_odbc(\"DSN=shop\";$settings)\nSay(value_to_text(OK))\n" },
	{ "Refused_odbc_out", std::string(kOwnFormat) + "records_export_odbc(\"DSN=shop\";$settings)\nSay(value_to_text(OK))\n" },
	// Three invoices of two customers, exported with their customer's name.
	{ "Export_related", "selection_all_records([Invoices])\nselection_delete([Invoices])\nselection_all_records([Customers])\nselection_sort([Customers]ID;>)\n"
			"selection_goto([Customers];1)\n$first:=[Customers]ID\nselection_goto([Customers];2)\n$second:=[Customers]ID\n"
			"For ($i;1;3)\nrecord_create([Invoices])\n[Invoices]Number:=$i*100\n[Invoices]Customer_ID:=$first\nIf ($i=2)\n[Invoices]Customer_ID:=$second\nEnd if\nrecord_save([Invoices])\nEnd for\n"
			"$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"2\\\" all_records=\\\"true\\\" platform=\\\"unix\\\">"
			"<text_settings delimiter_field=\\\"9\\\" delimiter_record=\\\"10\\\" with_bom=\\\"false\\\"/>"
			"<field table_no=\\\"2\\\" field_no=\\\"3\\\"/><field table_no=\\\"1\\\" field_no=\\\"2\\\"/></settings-import-export>\"\n"
			"records_export(\"related.txt\";$settings)\nSay(value_to_text(OK))\n" },
};

// An import of "hostile.bin" in each format.
const char* const kFormatNames[] = { "text", "fixed-text", "DIFF", "SYLK", "DBF", "Qz", "XML" };

std::map<std::string, std::string> IEMethods()
{
	std::map<std::string, std::string> methods = kIEMethods;
	for (const char* format : kFormatNames)
		methods[std::string("Hostile_") + format] = std::string(kIENoCustomers) + "$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\" format=\\\"" + format
			+ "\\\"/>\"\nrecords_import(\"hostile.bin\";$settings)\nSay(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n";
	// Fixed width, without a field delimiter and with ";" between the columns: the first three
	// customers by number written, and read back into the emptied table (an import reads a
	// column's width whatever stands in it).
	for (const auto& [name, delimiter] : { std::pair<const char*, const char*>{ "Fixed", "" }, { "Fixed_semicolon", "59" } }) {
		const std::string settings = std::string("$settings:=\"<?xml version=\\\"1.0\\\"?><settings-import-export table_no=\\\"1\\\" format=\\\"fixed-text\\\" platform=\\\"unix\\\">")
			+ "<text_settings delimiter_field=\\\"" + delimiter + "\\\" delimiter_record=\\\"10\\\" with_bom=\\\"false\\\"/>"
			+ "<field table_no=\\\"1\\\" field_no=\\\"2\\\" fixed_size=\\\"14\\\"/><field table_no=\\\"1\\\" field_no=\\\"3\\\" fixed_size=\\\"20\\\"/></settings-import-export>\"\n";
		methods[std::string("Export_") + name] = "selection_all_records([Customers])\nselection_sort([Customers]ID;>)\nselection_reduce([Customers];3)\n" + settings
			+ "records_export(\"fixed.txt\";$settings)\nSay(value_to_text(OK))\n";
		if (*delimiter == 0)
			methods[std::string("Import_") + name] = std::string(kIENoCustomers) + settings
				+ "records_import(\"fixed.txt\";$settings)\nSay(value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n";
	}
	return methods;
}

class ImportExportCommands : public ::testing::Test {
protected:
	static void SetUpTestSuite() { sShop = new qztest::ShopApplication(IEMethods(), "qz-importexport"); }
	static void TearDownTestSuite()
	{
		delete sShop;
		sShop = nullptr;
	}
	static qztest::ShopApplication* sShop;

	static std::string Python(const std::string& inScript)
	{
		fs::path script = sShop->GetFolder() / "script.py";
		qztest::WriteFile(script, inScript);
		return qztest::RunCommand("cd " + Quote(sShop->GetPackage().string()) + " && python3 " + Quote(script.string()) + " 2>&1").fOutput;
	}
};

qztest::ShopApplication* ImportExportCommands::sShop = nullptr;

TEST_F(ImportExportCommands, DelimitedTextGoesBothWaysAsCSVReadsAndWritesIt)
{
	ASSERT_TRUE(sShop->Run("Make_1000").fErrors.empty());
	std::string rows = sShop->SQL(kRowsSQL);
	MethodRun exported = sShop->Run("Export_text");
	EXPECT_EQ(exported.fSaid, Lines{ "1 " + (sShop->GetPackage() / "customers.txt").string() }) << exported.fOutput;
	// Tab between values, CR (before the LF of the line end) after each record; the tab inside
	// the notes became a blank. The booleans and the numbers as sqlite3 shows them.
	const char kRead[] =
		"import csv\n"
		"with open('customers.txt', encoding='utf-8-sig', newline='') as f:\n"
		"    for r in csv.reader(f, delimiter='\\t', quoting=csv.QUOTE_NONE, lineterminator='\\r'):\n"
		"        print('|'.join([r[0], r[1], r[2], '1' if r[4] == 'true' else '0', r[5]]))\n";
	std::string read = Python(kRead);
	EXPECT_EQ(read, [&] {
		std::string blanks = rows;
		for (size_t at = blanks.find('\t'); at != std::string::npos; at = blanks.find('\t', at + 1))
			blanks[at] = ' ';
		return blanks;
	}()) << read.substr(0, 400);
	EXPECT_EQ(std::count(read.begin(), read.end(), '\n'), 1000);

	const char kWrite[] =
		"import csv\n"
		"with open('written.txt', 'w', encoding='utf-8', newline='') as f:\n"
		"    w = csv.writer(f, delimiter='\\t', lineterminator='\\r', quoting=csv.QUOTE_NONE)\n"
		"    for i in range(1, 1001):\n"
		"        w.writerow([5000 + i, 'Written %d' % i, 'w%d@example.com' % i, '', 'true' if i % 3 == 0 else 'false', 'note %d' % i])\n";
	EXPECT_EQ(Python(kWrite), "");
	MethodRun imported = sShop->Run("Import_text");
	EXPECT_EQ(imported.fSaid, Lines{ "1 1000" }) << imported.fOutput;
	std::string expected;
	for (int i = 1; i <= 1000; ++i)
		expected += std::to_string(5000 + i) + "|Written " + std::to_string(i) + "|w" + std::to_string(i) + "@example.com|" + (i % 3 == 0 ? "1" : "0") + "|note " + std::to_string(i) + "\n";
	EXPECT_EQ(sShop->SQL(kRowsSQL), expected);
	EXPECT_EQ(sShop->SQL("PRAGMA integrity_check;"), "ok\n");
}

TEST_F(ImportExportCommands, TheOwnRecordFileRefillsAnEmptiedTable)
{
	ASSERT_TRUE(sShop->Run("Make_1000").fErrors.empty());
	std::string rows = sShop->SQL("SELECT f1, f2, f3, f4, f5, f6 FROM t1 ORDER BY f1;");
	MethodRun exported = sShop->Run("Export_own");
	EXPECT_EQ(exported.fSaid, Lines{ "1" }) << exported.fOutput;
	// "QzIE", the format version of 8-bit names, the values' byte order, then the count.
	std::string header = Python("b = open('customers.qzie', 'rb').read()\nprint(b[0:4].decode(), b[8:12].hex(), b[12], int.from_bytes(b[14:18], 'big'), int.from_bytes(b[18:20], 'big'))\n");
	EXPECT_EQ(header, "QzIE 00010001 1 1000 6\n");
	MethodRun imported = sShop->Run("Import_own");
	EXPECT_EQ(imported.fSaid, Lines{ "1 1000" }) << imported.fOutput;
	EXPECT_EQ(sShop->SQL("SELECT f1, f2, f3, f4, f5, f6 FROM t1 ORDER BY f1;"), rows);
}

TEST_F(ImportExportCommands, AFolderExportNamesItsFilesByNumbers)
{
	ASSERT_TRUE(sShop->Run("Make_1000").fErrors.empty());
	MethodRun run = sShop->Run("Export_folder");
	EXPECT_EQ(run.fSaid, Lines{ "1" }) << run.fOutput;
	std::string files = Python("import os\nprint(' '.join(sorted(os.listdir('parts'))))\n"
							   "print(sum(int.from_bytes(open('parts/' + n, 'rb').read()[14:18], 'big') for n in os.listdir('parts')))\n");
	EXPECT_EQ(files, "1_1.qzie 1_2.qzie 1_3.qzie\n1000\n");
}

TEST_F(ImportExportCommands, AFileOfAnotherFormatOrNoSourceIsRefused)
{
	// The imports name a file that exists, so only the format can refuse them.
	ASSERT_TRUE(sShop->Run("Export_text").fErrors.empty());
	for (const char* method : { "Refused_dif_in", "Refused_sylk_in", "Refused_odbc", "Refused_odbc_out" }) {
		SCOPED_TRACE(method);
		MethodRun run = sShop->Run(method);
		// The refusal stops the method: nothing after it runs.
		EXPECT_EQ(run.fErrors, Lines{ "error 255" }) << run.fOutput;
		EXPECT_TRUE(run.fSaid.empty()) << run.fOutput;
	}
}

// Settings naming a form the table does not have: the form's columns cannot be had, and the
// run is refused with the error of a form not found, writing and importing nothing.
TEST_F(ImportExportCommands, SettingsNamingNoFormAreRefused)
{
	ASSERT_TRUE(sShop->Run("Make_1000").fErrors.empty());
	ASSERT_TRUE(sShop->Run("Export_text").fErrors.empty());
	const std::string rows = sShop->SQL("SELECT count(*) FROM t1;");
	for (const char* method : { "Export_no_form", "Import_no_form" }) {
		SCOPED_TRACE(method);
		MethodRun run = sShop->Run(method);
		EXPECT_EQ(run.fErrors, Lines{ "error 81" }) << run.fOutput;
		EXPECT_TRUE(run.fSaid.empty()) << run.fOutput;
	}
	EXPECT_FALSE(fs::exists(sShop->GetPackage() / "noform.txt"));
	EXPECT_EQ(sShop->SQL("SELECT count(*) FROM t1;"), rows);
}

// DIF and SYLK read by small readers of the formats' public definitions, dBASE by
// python3-dbfread; each file imported back into the emptied table gives the same rows.
const char kReadDIF[] =
	"lines = open('c.dif', encoding='cp437', newline='').read().split('\\r\\n')\n"
	"print(lines[3], lines[4], lines[6], lines[7])\n"
	"at = lines.index('DATA') + 3\n"
	"n = 0\n"
	"while lines[at] == '-1,0' and lines[at + 1] == 'BOT':\n"
	"    at += 2\n"
	"    values = []\n"
	"    while lines[at] != '-1,0':\n"
	"        kind, number = lines[at].split(',', 1)\n"
	"        values.append(number if kind == '0' else lines[at + 1][1:-1].replace('\"\"', '\"'))\n"
	"        at += 2\n"
	"    if n == 0:\n"
	"        print(values[1], values[2], values[4])\n"
	"    n += 1\n"
	"print(n, lines[at + 1])\n";
const char kReadSYLK[] =
	"lines = open('c.slk', encoding='mac_roman', newline='').read().split('\\r\\n')\n"
	"cells = {}\n"
	"row = 0\n"
	"for line in lines[1:]:\n"
	"    if not line.startswith('C;'):\n"
	"        continue\n"
	"    fields = line.split(';')\n"
	"    for f in fields[1:]:\n"
	"        if f[0] == 'Y': row = int(f[1:])\n"
	"        if f[0] == 'X': col = int(f[1:])\n"
	"    k = line[line.index(';K') + 2:]\n"
	"    cells[(row, col)] = k[1:-1] if k.startswith('\"') else k\n"
	"print(lines[0][:4], lines[-2], len(cells), cells[(1, 2)], cells[(2, 5)], cells[(1000, 2)])\n";
const char kReadDBF[] =
	"import sys\n"
	"sys.path.append('/usr/lib/python3/dist-packages') # Debian's python3-dbfread\n"
	"import dbfread\n"
	"t = dbfread.DBF('c.dbf', encoding='cp437', char_decode_errors='strict')\n"
	"print(' '.join('%s:%s%d' % (f.name, f.type, f.length) for f in t.fields))\n"
	"records = list(t)\n"
	"print(len(records), records[0]['Name'], records[0]['Email'], records[1]['Active'], records[0]['Since'])\n"
	"print(open('c.dbf', 'rb').read()[-1])\n";

TEST_F(ImportExportCommands, DIFSYLKAndDBaseFilesAreReadByTheirPeers)
{
	struct Case {
		const char* fExport;
		const char* fRead;
		const char* fReadOutput;
		const char* fImport;
	};
	const Case kCases[] = {
		{ "Export_dif", kReadDIF, "VECTORS 0,1000 TUPLES 0,6\nCustomer 1 c1@example.com 0\n1000 EOD\n", "Import_dif" },
		{ "Export_sylk", kReadSYLK, "ID;P E 6000 Customer 1 TRUE Customer 1000\n", "Import_sylk" },
		{ "Export_dbf", kReadDBF, "ID:N10 Name:C60 Email:C80 Since:D8 Active:L1 Notes:C128\n1000 Customer 1 c1@example.com True None\n26\n", "Import_dbf" },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fExport);
		ASSERT_TRUE(sShop->Run("Make_1000").fErrors.empty());
		std::string rows = sShop->SQL("SELECT f2, f3, f5 FROM t1 ORDER BY f2;");
		MethodRun exported = sShop->Run(c.fExport);
		EXPECT_EQ(exported.fSaid, Lines{ "1" }) << exported.fOutput;
		EXPECT_EQ(Python(c.fRead), c.fReadOutput);
		MethodRun imported = sShop->Run(c.fImport);
		EXPECT_EQ(imported.fSaid, Lines{ "1 1000" }) << imported.fOutput;
		EXPECT_EQ(sShop->SQL("SELECT f2, f3, f5 FROM t1 ORDER BY f2;"), rows);
	}
}

// An XML export of the customers, valid against the DTD it holds, imported back into the
// emptied table; an entity naming a local file brings none of its text.
TEST_F(ImportExportCommands, XMLExportsAreValidAndImportBack)
{
	ASSERT_TRUE(sShop->Run("Make_1000").fErrors.empty());
	std::string rows = sShop->SQL(kRowsSQL);
	MethodRun exported = sShop->Run("Export_xml");
	EXPECT_EQ(exported.fSaid, Lines{ "1" }) << exported.fOutput;
	qztest::CommandResult check = qztest::RunCommand("cd " + Quote(sShop->GetPackage().string()) + " && xmllint --noout --valid c.xml 2>&1 && xmllint --xpath 'count(/Root/Customers)' c.xml");
	EXPECT_EQ(check.fStatus, 0) << check.fOutput;
	EXPECT_EQ(check.fOutput, "1000\n");
	MethodRun imported = sShop->Run("Import_xml");
	EXPECT_EQ(imported.fSaid, Lines{ "1 1000" }) << imported.fOutput;
	EXPECT_EQ(sShop->SQL(kRowsSQL), rows);

	qztest::WriteFile(sShop->GetPackage() / "secret.txt", "secret words");
	qztest::WriteFile(sShop->GetPackage() / "c.xml", "<?xml version=\"1.0\"?><!DOCTYPE Root [<!ENTITY s SYSTEM \"" + (sShop->GetPackage() / "secret.txt").string() +
			"\">]><Root><C><a>1</a><b>x&s;y</b></C></Root>");
	MethodRun entity = sShop->Run("Import_xml");
	EXPECT_EQ(entity.fSaid, Lines{ "1 1" }) << entity.fOutput;
	EXPECT_EQ(sShop->SQL("SELECT f1, f2 FROM t1;"), "1|xy\n");
}

// An item of a variable reads the process variable, and an import gives it each row's value.
TEST_F(ImportExportCommands, VariableItemsReadAndTakeTheProcessVariable)
{
	ASSERT_TRUE(sShop->Run("Make_1000").fErrors.empty());
	MethodRun exported = sShop->Run("Export_tagged");
	EXPECT_EQ(exported.fSaid, Lines{ "1" }) << exported.fOutput;
	EXPECT_EQ(Python("lines = open('tagged.txt', 'rb').read().split(b'\\n')\nprint(len(lines), lines[0], lines[999])\n"), "1001 b'Customer 1;batch 7' b'Customer 1000;batch 7'\n");
	MethodRun imported = sShop->Run("Import_tagged");
	EXPECT_EQ(imported.fSaid, Lines{ "1 1000 batch 7" }) << imported.fOutput;
}

TEST_F(ImportExportCommands, RunsKeepTheSelectionAndTheFilesAsTheyShould)
{
	ASSERT_TRUE(sShop->Run("Make_1000").fErrors.empty());
	// No record to export: the alert, and no file.
	MethodRun empty = sShop->Run("Export_empty");
	EXPECT_EQ(empty.fSaid, Lines{ "1" }) << empty.fOutput;
	EXPECT_NE(empty.fOutput.find("There is no record to export."), std::string::npos) << empty.fOutput;
	EXPECT_FALSE(fs::exists(sShop->GetPackage() / "none.slk"));

	ASSERT_TRUE(sShop->Run("Make_1000").fErrors.empty());
	// Every record exported, the selection of one left as it was.
	MethodRun all = sShop->Run("Export_all_of_one");
	EXPECT_EQ(all.fSaid, Lines{ "1 1" }) << all.fOutput;
	EXPECT_EQ(Python("b = open('all.qzie', 'rb').read()\nprint(int.from_bytes(b[14:18], 'big'))\n"), "1000\n");

	// Replace mode: the table holds the file's records only, and they are the selection.
	ASSERT_EQ(sShop->Run("Export_own").fSaid, Lines{ "1" });
	MethodRun replaced = sShop->Run("Import_replace");
	EXPECT_EQ(replaced.fSaid, (Lines{ "1 1000", "1000" })) << replaced.fOutput;
	// Update mode: a row of the file whose unique ID a record holds gives it its values, the
	// others are made again; the selection is the records of the file.
	ASSERT_EQ(sShop->Run("Change_some").fSaid, Lines{ "995" });
	ASSERT_EQ(sShop->SQL("SELECT count(*) FROM t1 WHERE f2 = 'changed';"), "10\n");
	MethodRun updated = sShop->Run("Import_update");
	EXPECT_EQ(updated.fSaid, (Lines{ "1 1000", "1000" })) << updated.fOutput << testing::PrintToString(updated.fErrors);
	EXPECT_EQ(sShop->SQL("SELECT count(*), count(DISTINCT f1), count(DISTINCT f2), count(*) FILTER (WHERE f2 = 'changed') FROM t1;"), "1000|1000|1000|0\n");

	// A missing file stops the method with the file's error.
	MethodRun missing = sShop->Run("Import_missing");
	EXPECT_EQ(missing.fErrors, Lines{ "error -43" }) << missing.fOutput;
	EXPECT_TRUE(missing.fSaid.empty()) << missing.fOutput;
}

// A fixed-width file shorter than the probe's sample (102 lines) is read as fixed width when the
// settings ask for it. Each value is padded to its column's width; the field delimiter, when the
// settings give one, stands between the columns.
TEST_F(ImportExportCommands, AShortFixedWidthFileImportsWhenTheSettingsAskForIt)
{
	ASSERT_TRUE(sShop->Run("Make_1000").fErrors.empty());
	const std::string firstThree = sShop->SQL("SELECT f2, f3 FROM t1 ORDER BY f1 LIMIT 3;");
	for (const auto& [name, between] : { std::pair<std::string, std::string>{ "Fixed_semicolon", ";" }, { "Fixed", "" } }) {
		SCOPED_TRACE(name);
		MethodRun exported = sShop->Run("Export_" + name);
		EXPECT_EQ(exported.fSaid, Lines{ "1" }) << exported.fOutput;
		std::string expected;
		for (int i = 1; i <= 3; ++i) {
			std::string customer = "Customer " + std::to_string(i);
			std::string mail = "c" + std::to_string(i) + "@example.com";
			expected += customer + std::string(14 - customer.size(), ' ') + between + mail + std::string(20 - mail.size(), ' ') + "\n";
		}
		std::ifstream in(sShop->GetPackage() / "fixed.txt", std::ios::binary);
		EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), expected);
	}
	MethodRun imported = sShop->Run("Import_Fixed");
	EXPECT_EQ(imported.fSaid, Lines{ "1 3" }) << imported.fOutput;
	EXPECT_TRUE(imported.fErrors.empty()) << imported.fOutput;
	EXPECT_EQ(sShop->SQL("SELECT f2, f3 FROM t1 ORDER BY f1;"), firstThree);
}

// The seeds of the formats' fuzz target (a format byte, then the file) imported by qz: each run
// answers true or false, or ends with an error, and never with a signal.
TEST_F(ImportExportCommands, HostileFilesEndTheRunWithAnAnswer)
{
	fs::path corpus = fs::path(QZ_EXAMPLES_DIR) / ".." / "fuzz" / "corpus" / "ie_formats";
	size_t seen = 0;
	for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
		SCOPED_TRACE(entry.path().filename().string());
		std::ifstream in(entry.path(), std::ios::binary);
		std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		ASSERT_FALSE(bytes.empty());
		const char* format = kFormatNames[std::min(uint8_t(bytes[0]) & 7, 6)];
		qztest::WriteFile(sShop->GetPackage() / "hostile.bin", bytes.substr(1));
		MethodRun run = sShop->Run(std::string("Hostile_") + format);
		EXPECT_EQ(run.fStatus & 0x7F, 0) << run.fOutput;
		EXPECT_TRUE(run.fSaid.size() == 1 || !run.fErrors.empty()) << run.fOutput;
		++seen;
	}
	EXPECT_GE(seen, 6u);
}

// qzapp ie export and import run without dialog over the application and print the settings
// they used; a table the structure lacks or a missing file fails.
TEST_F(ImportExportCommands, TheToolExportsAndImportsWithTheSettingsGiven)
{
	ASSERT_TRUE(sShop->Run("Make_1000").fErrors.empty());
	std::string rows = sShop->SQL(kRowsSQL);
	fs::path settings = sShop->GetFolder() / "xml.settings";
	qztest::WriteFile(settings, "<?xml version=\"1.0\"?><settings-import-export table_no=\"1\" format=\"XML\" all_records=\"true\">"
		"<xml_settings export_dtd_mode=\"generate-inside\"/></settings-import-export>");
	const std::string tool = std::string(QZ_QZAPP_PATH) + " ie ";
	const std::string structure = Quote(sShop->GetStructure());
	const std::string file = Quote((sShop->GetFolder() / "tool.xml").string());
	qztest::CommandResult exported = qztest::RunCommand(tool + "export " + structure + " Customers " + file + " --settings " + Quote(settings.string()) + " 2>&1");
	EXPECT_EQ(exported.fStatus, 0) << exported.fOutput;
	EXPECT_NE(exported.fOutput.find("export_dtd_mode=\"generate-inside\""), std::string::npos) << exported.fOutput;
	qztest::CommandResult valid = qztest::RunCommand("xmllint --noout --valid " + file + " 2>&1 && xmllint --xpath 'count(/Root/Customers)' " + file);
	EXPECT_EQ(valid.fOutput, "1000\n");

	ASSERT_TRUE(sShop->Run("Export_empty").fErrors.empty()); // empties the table
	qztest::CommandResult imported = qztest::RunCommand(tool + "import " + structure + " " + file + " 2>&1");
	EXPECT_EQ(imported.fStatus, 0) << imported.fOutput;
	EXPECT_NE(imported.fOutput.find("format=\"XML\""), std::string::npos) << imported.fOutput;
	EXPECT_EQ(sShop->SQL(kRowsSQL), rows);

	// Exit status 1: the run refused; a run that failed names the error it raised.
	EXPECT_EQ(qztest::RunCommand(tool + "export " + structure + " Nowhere " + file + " 2>&1").fStatus >> 8, 1);
	qztest::CommandResult missing = qztest::RunCommand(tool + "import " + structure + " " + Quote((sShop->GetFolder() / "none.xml").string()) + " 2>&1");
	EXPECT_EQ(missing.fStatus >> 8, 1);
	EXPECT_NE(missing.fOutput.find("the import failed (error 255)"), std::string::npos) << missing.fOutput;
}

// Without settings the tool exports the table's records (its process has selected none), and
// the settings it prints, which have no XML declaration, are taken back as they are.
TEST_F(ImportExportCommands, TheToolExportsTheTableAndTakesBackTheSettingsItPrinted)
{
	ASSERT_TRUE(sShop->Run("Make_1000").fErrors.empty());
	const std::string tool = std::string(QZ_QZAPP_PATH) + " ie export " + Quote(sShop->GetStructure()) + " Customers ";
	const fs::path first = sShop->GetFolder() / "whole.txt";
	const fs::path second = sShop->GetFolder() / "again.txt";
	qztest::CommandResult exported = qztest::RunCommand(tool + Quote(first.string()) + " 2>&1");
	ASSERT_EQ(exported.fStatus, 0) << exported.fOutput;
	const std::string text = qztest::ReadFile(first);
	EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 1000) << exported.fOutput;

	const size_t settingsAt = exported.fOutput.find("<settings-import-export");
	ASSERT_NE(settingsAt, std::string::npos) << exported.fOutput;
	std::string printed = exported.fOutput.substr(settingsAt);
	const std::string fileAttribute = "file_path=\"" + first.string() + "\"";
	ASSERT_NE(printed.find(fileAttribute), std::string::npos) << printed;
	printed.replace(printed.find(fileAttribute), fileAttribute.size(), "file_path=\"" + second.string() + "\"");
	const fs::path settings = sShop->GetFolder() / "printed.settings";
	qztest::WriteFile(settings, "\n" + printed);
	qztest::CommandResult again = qztest::RunCommand(tool + Quote(second.string()) + " --settings " + Quote(settings.string()) + " 2>&1");
	EXPECT_EQ(again.fStatus, 0) << again.fOutput;
	EXPECT_TRUE(qztest::ReadFile(second) == text) << "the second export differs from the first";
}

// Without settings that map them, a file's columns go to the table's fields in field order,
// the auto-sequenced unique ID first: a first column of names gives the ID 0 (the text's
// number), and the next record, refused for that value, is named with its field and value on
// stderr; the record saved before stays. Settings whose fields leave the ID out leave it to
// its sequence.
TEST_F(ImportExportCommands, TheToolsImportSaysWhichValueAUniqueFieldRefused)
{
	ASSERT_TRUE(sShop->Run("Export_empty").fErrors.empty()); // empties the table
	const fs::path file = sShop->GetFolder() / "people.txt";
	qztest::WriteFile(file, "Zed\tzed@x.org\nAmy\tamy@x.org\n");
	const std::string tool = std::string(QZ_QZAPP_PATH) + " ie import " + Quote(sShop->GetStructure()) + " " + Quote(file.string());
	qztest::CommandResult refused = qztest::RunCommand(tool + " 2>&1");
	EXPECT_EQ(refused.fStatus >> 8, 1) << refused.fOutput;
	EXPECT_NE(refused.fOutput.find("the import failed (error 255): record 2 of the file gives [Customers]ID the value 0, which another record has: the field is unique"),
		std::string::npos)
		<< refused.fOutput;
	EXPECT_EQ(sShop->SQL("SELECT f1, f2, coalesce(f3, '(null)') FROM t1;"), "0|zed@x.org|(null)\n");

	ASSERT_TRUE(sShop->Run("Export_empty").fErrors.empty());
	const fs::path settings = sShop->GetFolder() / "people.settings";
	qztest::WriteFile(settings, "<settings-import-export table_no=\"1\"><field table_no=\"1\" field_no=\"2\"/><field table_no=\"1\" field_no=\"3\"/></settings-import-export>");
	qztest::CommandResult mapped = qztest::RunCommand(tool + " --settings " + Quote(settings.string()) + " 2>&1");
	EXPECT_EQ(mapped.fStatus, 0) << mapped.fOutput;
	EXPECT_EQ(sShop->SQL("SELECT f2, f3 FROM t1 ORDER BY f1;"), "Zed|zed@x.org\nAmy|amy@x.org\n");
	EXPECT_EQ(sShop->SQL("SELECT count(DISTINCT f1) FROM t1 WHERE f1 > 0;"), "2\n");
}

// An empty value of the file is its field's empty value, as a record saved with an empty text
// holds it: a query for the empty text finds it; a number is 0 and a boolean false.
TEST_F(ImportExportCommands, AnEmptyValueImportsAsTheEmptyValueOfItsField)
{
	qztest::WriteFile(sShop->GetPackage() / "empties.txt", "7001\tAnn\t\t\t\t\r7002\tBob\tb@x\t\ttrue\tnote\r");
	MethodRun run = sShop->Run("Import_empties");
	EXPECT_EQ(run.fSaid, (Lines{ "1 1", "1" })) << run.fOutput;
	EXPECT_EQ(sShop->SQL("SELECT f1, quote(f2), quote(f3), quote(f4), quote(f5), quote(f6) FROM t1 ORDER BY f1;"), "7001|'Ann'|''|NULL|0|''\n7002|'Bob'|'b@x'|NULL|1|'note'\n");
}

// An import asking for a new table makes it of the file's columns, titles as names, and
// fills it; a second one of the same name fails, making none and importing nothing.
TEST_F(ImportExportCommands, AnImportMakesTheTableOfTheFileColumns)
{
	qztest::WriteFile(sShop->GetPackage() / "made.txt", "Name\tScore\tActive\tE-mail\nAnn\t1.5\ttrue\ta@x\nBob\t-2\tfalse\tb@x\nCy\t7\ttrue\t\n");
	MethodRun made = sShop->Run("Import_create");
	EXPECT_EQ(made.fSaid, Lines{ "1" }) << made.fOutput;
	std::string number = sShop->StructureSQL("SELECT number FROM qz_tables WHERE name = 'Imported';");
	ASSERT_FALSE(number.empty());
	number.pop_back();
	EXPECT_EQ(sShop->StructureSQL("SELECT name, limiting_length FROM qz_fields WHERE table_number = " + number + " ORDER BY number;"), "Name|80\nScore|0\nActive|0\nE_mail|80\n");
	const std::string rows = "SELECT f1, f2, f3, coalesce(f4, '(null)') FROM t" + number + " ORDER BY f1;";
	EXPECT_EQ(sShop->SQL(rows), "Ann|1.5|1|a@x\nBob|-2.0|0|b@x\nCy|7.0|1|\n");

	const std::string tables = sShop->StructureSQL("SELECT count(*) FROM qz_tables;");
	MethodRun again = sShop->Run("Import_create");
	EXPECT_EQ(again.fErrors, Lines{ "error 255" }) << again.fOutput;
	EXPECT_TRUE(again.fSaid.empty()) << again.fOutput;
	EXPECT_EQ(sShop->StructureSQL("SELECT count(*) FROM qz_tables;"), tables);
	EXPECT_EQ(sShop->SQL(rows), "Ann|1.5|1|a@x\nBob|-2.0|0|b@x\nCy|7.0|1|\n");
}

// A run through a form takes its columns from the form's field objects, and runs the form's
// load event on each exported record before reading it and its validation event on each
// imported record before saving it.
TEST_F(ImportExportCommands, AFormGivesTheColumnsAndRunsForEachRecord)
{
	ASSERT_TRUE(sShop->Run("Make_1000").fErrors.empty());
	auto count = [](const std::string& inOutput, const std::string& inLine) {
		size_t n = 0;
		for (size_t at = inOutput.find(inLine); at != std::string::npos; at = inOutput.find(inLine, at + 1))
			++n;
		return n;
	};
	MethodRun exported = sShop->Run("Export_form");
	EXPECT_EQ(exported.fSaid, Lines{ "1" }) << exported.fOutput.substr(0, 400);
	EXPECT_GE(count(exported.fOutput, "Customer event 1\n"), 1000u);
	EXPECT_EQ(count(exported.fOutput, "Customer event 3\n"), 0u);
	// Name, Email (as the load event left it) and Active: the form's three fields.
	const char kRead[] =
		"import csv\n"
		"rows = list(csv.reader(open('%s', encoding='utf-8-sig', newline=''), delimiter='\\t', quoting=csv.QUOTE_NONE))\n"
		"print(len(rows), set(len(r) for r in rows), rows[0], rows[-1])\n";
	auto read = [&](const char* inFile) {
		std::string script = kRead;
		script.replace(script.find("%s"), 2, inFile);
		return Python(script);
	};
	EXPECT_EQ(read("form.txt"), "1000 {3} ['Customer 1', 'C1@EXAMPLE.COM', 'false'] ['Customer 1000', 'C1000@EXAMPLE.COM', 'true']\n");
	// The stored emails stay as they were.
	EXPECT_EQ(sShop->SQL("SELECT count(*) FROM t1 WHERE f3 = lower(f3);"), "1000\n");

	// The quick export takes the output form the process set.
	MethodRun quick = sShop->Run("Export_output_form");
	EXPECT_EQ(quick.fSaid, Lines{ "1" }) << quick.fOutput.substr(0, 400);
	EXPECT_EQ(read("quick.txt"), "1000 {3} ['Customer 1', 'C1@EXAMPLE.COM', 'false'] ['Customer 1000', 'C1000@EXAMPLE.COM', 'true']\n");

	// The columns go to the form's fields; the validation event fills the notes.
	MethodRun imported = sShop->Run("Import_form");
	EXPECT_EQ(imported.fSaid, Lines{ "1 1000" }) << imported.fOutput.substr(0, 400);
	EXPECT_GE(count(imported.fOutput, "Customer event 3\n"), 1000u);
	EXPECT_EQ(sShop->SQL("SELECT count(*), count(DISTINCT f2), min(f3), sum(f5), count(*) FILTER (WHERE f6 = 'checked ' || f2) FROM t1;"), "1000|1000|C1000@EXAMPLE.COM|500|1000\n");
	// Through the form in update mode too, each record validated by the form: the form's
	// columns hold no unique field, so every row makes a record.
	MethodRun updated = sShop->Run("Import_form_update");
	EXPECT_EQ(updated.fSaid, (Lines{ "1 1000", "2000" })) << updated.fOutput.substr(0, 400);
	EXPECT_EQ(sShop->SQL("SELECT count(*), count(*) FILTER (WHERE f6 = 'checked ' || f2) FROM t1;"), "2000|2000\n");
}

// After an import the planner's figures of the table's indexes are taken again, unless the
// settings say not to.
TEST_F(ImportExportCommands, AnImportTakesItsIndexFiguresAgain)
{
	const char kWrite[] =
		"with open('written.txt', 'w', newline='') as f:\n"
		"    for i in range(1, 301):\n"
		"        f.write('%d\\tWritten %d\\tw%d@example.com\\t\\tfalse\\tnote\\r' % (7000 + i, i, i))\n";
	ASSERT_EQ(Python(kWrite), "");
	const char kFigures[] = "SELECT count(*) FROM sqlite_stat1 WHERE tbl = 't1';";
	for (const char* method : { "Import_no_indexes", "Import_text" }) {
		SCOPED_TRACE(method);
		(void)sShop->SQL("ANALYZE t1; DELETE FROM sqlite_stat1;");
		ASSERT_EQ(sShop->SQL(kFigures), "0\n");
		MethodRun run = sShop->Run(method);
		EXPECT_EQ(run.fSaid, Lines{ "1 300" }) << run.fOutput;
		// One row of figures for each of the table's two indexes.
		EXPECT_EQ(sShop->SQL(kFigures), std::string(method) == "Import_text" ? "2\n" : "0\n");
	}
}

// qzapp ie probe names the engine that accepts a file by its bytes, not its name.
TEST_F(ImportExportCommands, TheProbeFindsTheFormatOfAFile)
{
	struct Case {
		const char* fName;
		const char* fWrite; // python3 writing the file
		const char* fFormat;
		const char* fFirstLine;
	};
	const Case kCases[] = {
		{ "sylk.txt", "open('sylk.txt', 'w', newline='').write('ID;PQz\\r\\nC;Y1;X1;K\"Smith\"\\r\\nC;X2;K3.5\\r\\nE\\r\\n')", "format: SYLK", "first line: 1" },
		{ "plain.csv", "open('plain.csv', 'w', newline='').write('name\\tscore\\nann\\t1.5\\nbob\\t2\\n')", "format: text", "first line: 1" },
		{ "fixed.txt", "open('fixed.txt', 'w', newline='').write('Name      Count\\n' + ''.join('item%04d  %2d\\n' % (i, i % 90 + 10) for i in range(150)))", "format: fixed-text",
			"first line: 2" },
		{ "fifty.txt", "open('fifty.txt', 'w', newline='').write('Name      Count\\n' + ''.join('item%04d  %2d\\n' % (i, i % 90 + 10) for i in range(50)))", "format: text",
			"first line: 1" },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fName);
		ASSERT_EQ(Python(c.fWrite), "");
		qztest::CommandResult probe = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " ie probe " + Quote((sShop->GetPackage() / c.fName).string()) + " 2>&1");
		EXPECT_EQ(probe.fStatus, 0) << probe.fOutput;
		EXPECT_NE(probe.fOutput.find(std::string(c.fFormat) + "\n" + c.fFirstLine + "\n"), std::string::npos) << probe.fOutput;
	}
	qztest::CommandResult none = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " ie probe " + Quote((sShop->GetPackage() / "nowhere.txt").string()) + " 2>&1");
	EXPECT_NE(none.fStatus, 0) << none.fOutput;
	EXPECT_NE(none.fOutput.find("no engine accepts the file"), std::string::npos) << none.fOutput;
}

// A field of a related table exports the value of the record each exported one relates to
// (sqlite3 joins the same rows).
TEST_F(ImportExportCommands, AFieldOfARelatedTableExportsTheRelatedRecordsValue)
{
	ASSERT_TRUE(sShop->Run("Make_1000").fErrors.empty());
	MethodRun exported = sShop->Run("Export_related");
	ASSERT_EQ(exported.fSaid, Lines{ "1" }) << exported.fOutput;
	std::ifstream in(sShop->GetPackage() / "related.txt", std::ios::binary);
	const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	std::string joined = sShop->SQL("SELECT t2.f3 || char(9) || t1.f2 FROM t2 JOIN t1 ON t1.f1 = t2.f2 ORDER BY t2.f1;");
	EXPECT_EQ(std::count(joined.begin(), joined.end(), '\n'), 3) << joined;
	EXPECT_EQ(written, joined);
	EXPECT_NE(written.find("Customer "), std::string::npos) << written;
}

} // namespace
