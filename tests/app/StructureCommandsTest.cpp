// The structure as XML from a method of the shop, checked by xmllint and python3, and read back
// by a method of an empty application into the same tables, fields and kinds (sqlite3 on both
// structure files). XML from a method never makes the program read a file or expand entities
// without bound.

#include "support/ShopApplication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using qztest::MethodRun;
using qztest::Quote;

// Gives one row for each field, so a table without fields does not show. Tables are sorted by
// name, not number, which lets two structure files be compared even if they number their tables
// differently. A row reads like Customers|Name|10|60: table, field, kind, length limit.
const char kCatalogSQL[] = "SELECT t.name, f.name, f.kind, f.limiting_length FROM qz_tables t JOIN qz_fields f ON f.table_number = t.number WHERE t.special_kind = 0 ORDER BY t.name, f.number;";

TEST(StructureCommands, TheStructureGoesOutAsXMLAndComesBackIntoAnEmptyApplication)
{
	// The method first makes an index over two fields, Name and then Email, so that the exported
	// text has an index whose field order can be checked. The relative document name ends up in
	// the application's package, where the test picks it up.
	qztest::ShopApplication shop(std::map<std::string, std::string>{ { "Export_structure",
		"array_declare_pointer($fields;2)\n$fields{1}:=->[Customers]Name\n$fields{2}:=->[Customers]Email\n"
		"index_create([Customers];$fields;0;\"ByNameEmail\")\n"
		"structure_xml_get($xml)\ndocument_text_write(\"structure.xml\";$xml)\n" } });
	MethodRun exported = shop.Run("Export_structure");
	ASSERT_TRUE(exported.fErrors.empty()) << exported.fOutput;
	std::string xml = (shop.GetPackage() / "structure.xml").string();

	// The exported text names its DTD by a web address; --nonet keeps xmllint from fetching it, so
	// this checks well-formedness without a network.
	qztest::CommandResult lint = qztest::RunCommand("xmllint --noout --nonet " + Quote(xml) + " 2>&1");
	EXPECT_EQ(lint.fStatus, 0) << lint.fOutput;
	// The script prints four lines: whether the header is right, the runs of element names under
	// the root, the number of index references in the Name field, and the fields of ByNameEmail in
	// order. Repeated neighbours are folded, so "table relation index" holds only if all tables
	// come before all relations and those before all indexes.
	const char kCheck[] =
		"import sys, xml.etree.ElementTree as ET\n"
		"text = open(sys.argv[1], encoding='utf-8-sig').read()\n"
		"first = text.split('\\n')[0]\n"
		"print(first.startswith('<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE base SYSTEM \"http://') and '/dtd/2007/base.dtd\" >' in first)\n"
		"root = ET.fromstring(text.encode('utf-8'))\n"
		"kinds = []\n"
		"for child in root:\n"
		"    if not kinds or kinds[-1] != child.tag: kinds.append(child.tag)\n"
		"print(' '.join(kinds))\n"
		"name = [f for t in root.findall('table') if t.get('name') == 'Customers' for f in t.findall('field') if f.get('name') == 'Name'][0]\n"
		"print(len(name.findall('index_ref')))\n"
		"index = [i for i in root.findall('index') if i.get('name') == 'ByNameEmail'][0]\n"
		"print(' '.join(r.get('name') + '/' + r.find('table_ref').get('name') for r in index.findall('field_ref')))\n";
	// The script holds both kinds of quotes, so it goes through a file instead of the shell.
	qztest::WriteFile(shop.GetFolder() / "check.py", kCheck);
	qztest::CommandResult checked = qztest::RunCommand("python3 " + Quote((shop.GetFolder() / "check.py").string()) + " " + Quote(xml) + " 2>&1");
	EXPECT_EQ(checked.fOutput, "True\ntable relation index\n2\nName/Customers Email/Customers\n");

	// An empty application makes the same elements from the text.
	fs::path empty = shop.GetFolder() / "empty";
	fs::create_directories(empty / "methods");
	// The bare base element declares no table, so whatever tables the comparison finds were made
	// by the method.
	qztest::WriteFile(empty / "structure.xml", "<base name=\"Empty\"/>\n");
	qztest::WriteFile(empty / "methods" / "Load.qzm", "$xml:=document_text_read(\"" + xml + "\")\nstructure_elements_create($xml)\n");
	qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(empty.string()) + " " + Quote((shop.GetFolder() / "built").string()) + " 2>&1");
	ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	std::string structure = (shop.GetFolder() / "built" / "Empty.qzbase" / "Empty.QzB").string();
	qztest::CommandResult loaded = qztest::RunCommand(std::string(QZ_QZLANG_PATH) + " run --structure " + Quote(structure) + " Load 2>&1");
	// The text is searched as well as compared later, so a failing command shows its message here.
	EXPECT_EQ(loaded.fOutput.find("error"), std::string::npos) << loaded.fOutput;
	std::string original = qztest::RunSQLite3(shop.GetStructure(), kCatalogSQL);
	// Guards the comparison below, which two empty results would also pass.
	EXPECT_NE(original.find("Customers|Name|10|60"), std::string::npos) << original;
	EXPECT_EQ(qztest::RunSQLite3(structure, kCatalogSQL), original);
	// The inner query sorts the names before they are joined, since group_concat alone promises no
	// order.
	const char kIndexSQL[] = "SELECT group_concat(name, ', ') FROM (SELECT name FROM qz_indexes WHERE table_number IN (SELECT number FROM qz_tables WHERE special_kind = 0) ORDER BY name);";
	EXPECT_EQ(qztest::RunSQLite3(structure, kIndexSQL), qztest::RunSQLite3(shop.GetStructure(), kIndexSQL));
	EXPECT_EQ(qztest::RunSQLite3((shop.GetFolder() / "built" / "Empty.qzbase" / "Empty.QzD").string(), "PRAGMA integrity_check;"), "ok\n");
}

TEST(StructureCommands, TextWithEntitiesMakesNothing)
{
	qztest::TempFolder folder("qz-structure-entities");
	qztest::WriteFile(folder.GetPath() / "secret.txt", "Secret");
	std::string secret = (folder.GetPath() / "secret.txt").string();
	struct Case {
		const char* fName;
		std::string fXML;
		// How many tables the method must add: 0 when the text is to be refused.
		int fTablesMade;
	};
	// Ten levels of ten references each: 10^10 letters if expanded.
	std::string laughs = "<!DOCTYPE base [<!ENTITY a \"aaaaaaaaaa\">";
	// Each entity is ten references to the letter before it: b is &a; ten times, c is &b; ten
	// times, up to k. The text stays short while its expansion grows tenfold at each step.
	for (char c = 'b'; c <= 'k'; ++c) {
		laughs += std::string("<!ENTITY ") + c + " \"";
		for (int i = 0; i < 10; ++i)
			laughs += std::string("&") + char(c - 1) + ";";
		laughs += "\">";
	}
	// The entity stands in the table's name, so making the table would need its expansion.
	laughs += "]><base><table name=\"T&k;\"><field name=\"F\" kind=\"long\"/></table></base>";
	const Case cases[] = {
		{ "External", "<!DOCTYPE base [<!ENTITY e SYSTEM \"file://" + secret + "\">]><base><table name=\"&e;\"><field name=\"F\" kind=\"long\"/></table></base>", 0 },
		{ "Expanding", laughs, 0 },
		// The same method without entities makes its table: the cases above reach the parser.
		{ "Plain", "<base><table name=\"Plain\"><field name=\"F\" kind=\"long\"/></table></base>", 1 },
	};
	std::map<std::string, std::string> methods;
	// The text becomes a string literal inside a method, so its quotes are escaped; unescaped, the
	// first one would end the literal.
	for (const Case& c : cases) {
		std::string quoted;
		for (char ch : c.fXML)
			quoted += ch == '"' ? std::string("\\\"") : std::string(1, ch);
		methods[std::string("Create_") + c.fName] = "structure_elements_create(\"" + quoted + "\")\n";
	}
	qztest::ShopApplication shop(methods, "qz-structure-entities-shop");
	// Counts special tables as well, which does no harm because only the difference before and
	// after is compared.
	auto countTables = [&] { return std::stoi(qztest::RunSQLite3(shop.GetStructure(), "SELECT count(*) FROM qz_tables;")); };
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		// Taken anew for each case, as all cases share one application and a table made by one
		// stays for the next.
		int before = countTables();
		MethodRun run = shop.Run(std::string("Create_") + c.fName);
		// The file's content must not leak through a message either; a table named after it would
		// be caught by the count.
		EXPECT_EQ(run.fOutput.find("Secret"), std::string::npos) << run.fOutput;
		EXPECT_EQ(countTables(), before + c.fTablesMade) << run.fOutput;
	}
}

} // namespace
