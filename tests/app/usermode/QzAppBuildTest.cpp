// qzapp build and extract run as a user runs them: a source folder becomes a package that
// sqlite3 reads and checks, extracting and building again gives the same structure, a rebuild
// keeps the data file that belongs to the structure and what the application wrote, and a
// source that names what it must not is refused with nothing written. The shop example's methods give its expected output.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;
using qztest::ReadFile;

// Every file under the folder with its bytes, by relative path.
std::map<std::string, std::string> Tree(const fs::path& inFolder)
{
	std::map<std::string, std::string> files;
	if (!fs::exists(inFolder))
		return files;
	for (const fs::directory_entry& entry : fs::recursive_directory_iterator(inFolder))
		files[fs::relative(entry.path(), inFolder).string()] = entry.is_regular_file() ? ReadFile(entry.path()) : std::string("/");
	return files;
}

const fs::path& Examples()
{
	static const fs::path sFolder(QZ_EXAMPLES_DIR);
	return sFolder;
}

class QzAppBuildTest : public ::testing::Test {
protected:
	QzAppBuildTest()
		: fFolder("qz-build")
	{}

	qztest::CommandResult Run(const std::string& inArguments, bool inWithErrors = false)
	{
		return qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " " + inArguments + (inWithErrors ? " 2>&1" : " 2>/dev/null"));
	}
	fs::path Path(const std::string& inName) const { return fFolder.GetPath() / inName; }
	// qz on a built package, with settings and state folders of the test's own.
	qztest::CommandResult RunQz(const fs::path& inPackage, const std::string& inRedirect = " 2>&1")
	{
		return qztest::RunCommand(qztest::FolderHomePrefix(fFolder.GetPath()) + Quote(QZ_QZ_PATH) + " " +
			Quote(inPackage.string()) + inRedirect);
	}

	// The shop example as a source folder of its own, with settings and a resource file.
	fs::path ShopSource(const std::string& inName)
	{
		fs::path source = Path(inName);
		fs::create_directories(source);
		fs::copy(Examples() / "shop", source, fs::copy_options::recursive);
		fs::remove(source / "expected.txt");
		qztest::WriteFile(source / "settings.QzSettings", "<preferences><general><web port=\"8080\"/></general></preferences>\n");
		qztest::WriteFile(source / "Resources" / "images" / "logo.txt", "the shop's logo\n");
		return source;
	}

	std::string Build(const fs::path& inSource, const fs::path& inOut)
	{
		qztest::CommandResult built = Run("build " + Quote(inSource.string()) + " " + Quote(inOut.string()), true);
		EXPECT_EQ(built.fStatus, 0) << built.fOutput;
		return built.fOutput;
	}

	qztest::TempFolder fFolder;
};

TEST_F(QzAppBuildTest, BuildsAPackageThatExtractsAndBuildsTheSame)
{
	Build(ShopSource("src"), Path("out"));
	fs::path package = Path("out") / "Shop.qzbase";
	std::string structure = (package / "Shop.QzB").string();
	std::string data = (package / "Shop.QzD").string();
	EXPECT_EQ(qztest::RunSQLite3(structure, "PRAGMA integrity_check;"), "ok\n");
	EXPECT_EQ(qztest::RunSQLite3(data, "PRAGMA integrity_check;"), "ok\n");
	EXPECT_EQ(qztest::RunSQLite3(data, "SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 't[0-9]*' ORDER BY name;"), "t1\nt2\nt3\n");
	EXPECT_EQ(ReadFile(package / "Resources" / "images" / "logo.txt"), "the shop's logo\n");

	// The resources a first open would leave: one structure-resource entry per table and its
	// previous version, an empty database-method table, the settings.
	qztest::CommandResult list = Run("res list " + Quote(structure));
	std::vector<std::string> rows;
	std::istringstream lines(list.fOutput);
	for (std::string line; std::getline(lines, line);) {
		std::istringstream fields(line);
		std::string type, id, size;
		fields >> type >> id >> size;
		if (type != "counter" && type != "resman_stamp" && type != "DBSt" && type != "CCQz")
			rows.push_back(type + " " + id + " " + (type == "TPQz" ? std::string("") : size));
	}
	std::sort(rows.begin(), rows.end());
	EXPECT_EQ(rows, (std::vector<std::string>{ "DBPR 0 64", "LIBA 0 4", "LiHe 0 1", "OLGV 0 3", "PRQz 0 166", "PRQz 1 166", "TPQz 0 " })) << list.fOutput;
	// The methods: listed by name, calls between them made method calls whatever the order of
	// their files, onStartup in its slot.
	EXPECT_EQ(Run("method list " + Quote(structure)).fOutput, "Add_customer\t1\nCustomer_list\t2\nCustomers_window\t3\nFibonacci\t4\nInvoice_total\t5\nLine_total\t6\nMoney\t7\nNew_customer\t8\nOn_customer_event\t9\nOn_customers_event\t10\nShop_report\t11\n");
	// What onStartup runs, method by method: the customers (records of the data file), then
	// the report; each run lists its variables after what it wrote.
	std::string said;
	for (const char* method : { "Customer_list", "Shop_report" }) {
		qztest::CommandResult run = qztest::RunCommand(std::string(QZ_QZLANG_PATH) + " run --structure " + Quote(structure) + " " + method + " 2>&1");
		EXPECT_EQ(run.fStatus, 0) << method << "\n"
								  << run.fOutput;
		said += run.fOutput.substr(0, run.fOutput.find("$"));
	}
	EXPECT_EQ(said, ReadFile(Examples() / "shop" / "expected.txt"));
	EXPECT_EQ(qztest::RunSQLite3(data, "SELECT f2 FROM t1 ORDER BY rowid;"), "Ada\nBrian\nChloe\n");
	std::string database = Run("res get " + Quote(structure) + " DBPR 0").fOutput;
	ASSERT_EQ(database.size(), 64u);
	EXPECT_EQ(database.substr(0, 4), std::string("\x0C\0\0\0", 4)) << "onStartup's code follows the eleven project methods'";
	std::string prqz = Run("res get " + Quote(structure) + " PRQz 0").fOutput;
	ASSERT_EQ(prqz.size(), 166u);
	EXPECT_EQ(prqz[2], 3) << "the table count";

	// Extract, build what came out elsewhere, extract again: the same text and resources.
	ASSERT_EQ(Run("extract " + Quote(structure) + " " + Quote(Path("x1").string()), true).fStatus, 0);
	EXPECT_EQ(ReadFile(Path("x1") / "Resources" / "images" / "logo.txt"), "the shop's logo\n");
	EXPECT_NE(ReadFile(Path("x1") / "settings.QzSettings").find("port=\"8080\""), std::string::npos);
	Build(Path("x1"), Path("out2"));
	std::string rebuilt = (Path("out2") / "Shop.qzbase" / "Shop.QzB").string();
	ASSERT_EQ(Run("extract " + Quote(rebuilt) + " " + Quote(Path("x2").string())).fStatus, 0);
	EXPECT_EQ(Tree(Path("x2")), Tree(Path("x1")));
	std::string fibonacci = ReadFile(Path("x1") / "methods" / "Fibonacci.qzm");
	for (const char* line : { "If ($1<2)\n", "Else", "Fibonacci ($1-1)", "End if" })
		EXPECT_NE(fibonacci.find(line), std::string::npos) << line << " in\n"
														   << fibonacci;
	EXPECT_NE(ReadFile(Path("x1") / "database" / "onStartup.qzm").find("Shop_report"), std::string::npos);
	for (const char* resource : { "TPQz 0", "DBPR 0", "PRQz 0", "DBSt 0", "CCQz 1", "CCQz 6" })
		EXPECT_EQ(Run("res get " + Quote(rebuilt) + " " + resource).fOutput, Run("res get " + Quote(structure) + " " + resource).fOutput) << resource;
	// The catalog as SQLite holds it, but for the resource store's own table (special kind 2),
	// which the store makes for itself.
	const char* catalog = "SELECT * FROM qz_tables WHERE special_kind = 0 ORDER BY 1;"
						  "SELECT * FROM qz_fields WHERE table_number IN (SELECT number FROM qz_tables WHERE special_kind = 0) ORDER BY 1, 2;"
						  "SELECT * FROM qz_indexes WHERE table_number IN (SELECT number FROM qz_tables WHERE special_kind = 0) ORDER BY 1;"
						  "SELECT * FROM qz_relations ORDER BY 1;";
	EXPECT_NE(qztest::RunSQLite3(structure, catalog).find("Invoices by customer and date"), std::string::npos);
	EXPECT_EQ(qztest::RunSQLite3(rebuilt, catalog), qztest::RunSQLite3(structure, catalog));

	// The extracted definition names every UUID the example gives.
	std::string extracted = ReadFile(Path("x1") / "structure.xml");
	std::string given = ReadFile(Examples() / "shop" / "structure.xml");
	for (size_t at = given.find("uuid=\""); at != std::string::npos; at = given.find("uuid=\"", at + 1))
		EXPECT_NE(extracted.find(given.substr(at, 6 + 32 + 1)), std::string::npos) << given.substr(at, 40);

	// Extracting into a folder that holds something is refused.
	EXPECT_EQ(Run("extract " + Quote(structure) + " " + Quote(Path("x1").string())).fStatus, 256);
}

TEST_F(QzAppBuildTest, RebuildKeepsTheDataFileOfTheSameStructureOnly)
{
	fs::path source = ShopSource("src");
	Build(source, Path("out"));
	fs::path package = Path("out") / "Shop.qzbase";
	std::string data = (package / "Shop.QzD").string();
	ASSERT_EQ(qztest::RunSQLite3(data, "INSERT INTO t1(f1, f2) VALUES(7, 'Dupont');"), "");

	// The same structure, one table more: the record stays.
	std::string definition = ReadFile(source / "structure.xml");
	// Its subtable's fields have no UUIDs of their own: they follow the subtable field's, so a
	// build of the same definition again keeps the data file too.
	definition.replace(definition.find("</base>"), 7, "  <table name=\"Suppliers\" uuid=\"5A5A5A5A5A5A4A5A8A5A5A5A5A5A5A5A\"><field name=\"Name\" uuid=\"5B5A5A5A5A5A4A5A8A5A5A5A5A5A5A5A\" kind=\"alpha\"/>"
		"<field name=\"Prices\" uuid=\"5C5A5A5A5A5A4A5A8A5A5A5A5A5A5A5A\" kind=\"subtable\" table=\"Supplier_Prices\"><field name=\"Amount\" kind=\"real\"/></field></table>\n</base>");
	qztest::WriteFile(source / "structure.xml", definition);
	Build(source, Path("out"));
	Build(source, Path("out"));
	EXPECT_EQ(qztest::RunSQLite3(data, "SELECT f1, f2 FROM t1;"), "7|Dupont\n");
	EXPECT_EQ(qztest::RunSQLite3(data, "SELECT count(*) FROM sqlite_master WHERE name = 't4';"), "1\n");
	EXPECT_EQ(qztest::RunSQLite3(data, "PRAGMA integrity_check;"), "ok\n");

	// Another base UUID: the data file belongs to another structure. Refused, nothing changes.
	std::map<std::string, std::string> before = Tree(Path("out"));
	size_t at = definition.find("<base ");
	at = definition.find("uuid=\"", at) + 6;
	definition.replace(at, 32, "FFFFFFFFFFFF4FFF8FFFFFFFFFFFFFFF");
	qztest::WriteFile(source / "structure.xml", definition);
	qztest::CommandResult refused = Run("build " + Quote(source.string()) + " " + Quote(Path("out").string()), true);
	EXPECT_EQ(refused.fStatus, 256);
	EXPECT_NE(refused.fOutput.find("belongs to another structure"), std::string::npos) << refused.fOutput;
	EXPECT_EQ(Tree(Path("out")), before);
}

// A second build replaces what the build makes (the structure, Resources/, Forms/,
// WebFolder/) and keeps what the application wrote into the package: its reports, Logs/,
// Preferences/, links as links, and the data file.
TEST_F(QzAppBuildTest, RebuildKeepsWhatTheApplicationWrote)
{
	fs::path source = ShopSource("src");
	qztest::WriteFile(source / "WebFolder" / "index.html", "<html><body>shop</body></html>\n");
	qztest::WriteFile(source / "WebFolder" / "css" / "shop.css", "body {}\n");
	qztest::WriteFile(source / "methods" / "Write_report.qzm", "document_text_write(\"report.txt\";\"the report\")\n");
	Build(source, Path("out"));
	fs::path package = Path("out") / "Shop.qzbase";
	EXPECT_EQ(ReadFile(package / "WebFolder" / "index.html"), "<html><body>shop</body></html>\n");
	EXPECT_EQ(ReadFile(package / "WebFolder" / "css" / "shop.css"), "body {}\n");
	EXPECT_EQ(ReadFile(package / "Forms" / "Customer.json"), ReadFile(Examples() / "shop" / "Forms" / "Customer.json"));

	// What the application writes: a report through a relative path, a log, preferences, a
	// link; and files it should not have put into the folders the build makes.
	qztest::CommandResult wrote = qztest::RunCommand(std::string(QZ_QZLANG_PATH) + " run --writable --structure " + Quote((package / "Shop.QzB").string()) + " Write_report 2>&1");
	EXPECT_EQ(ReadFile(package / "report.txt"), "\xEF\xBB\xBFthe report") << wrote.fOutput;
	qztest::WriteFile(package / "Logs" / "shop.log", "started\n");
	qztest::WriteFile(package / "Preferences" / "window.json", "{}\n");
	fs::create_symlink("Logs/shop.log", package / "latest.log");
	qztest::WriteFile(package / "Resources" / "cache.bin", "stale");
	qztest::WriteFile(package / "Forms" / "Old.json", "{}");
	ASSERT_EQ(qztest::RunSQLite3((package / "Shop.QzD").string(), "INSERT INTO t1(f1, f2) VALUES(7, 'Dupont');"), "");

	// The source changes: a new page, no forms any more.
	qztest::WriteFile(source / "WebFolder" / "index.html", "<html><body>shop 2</body></html>\n");
	fs::remove_all(source / "Forms");
	Build(source, Path("out"));
	EXPECT_EQ(ReadFile(package / "report.txt"), "\xEF\xBB\xBFthe report");
	EXPECT_EQ(ReadFile(package / "Logs" / "shop.log"), "started\n");
	EXPECT_EQ(ReadFile(package / "Preferences" / "window.json"), "{}\n");
	ASSERT_TRUE(fs::is_symlink(package / "latest.log"));
	EXPECT_EQ(fs::read_symlink(package / "latest.log"), fs::path("Logs/shop.log"));
	EXPECT_EQ(qztest::RunSQLite3((package / "Shop.QzD").string(), "SELECT f2 FROM t1 WHERE f1 = 7;"), "Dupont\n");
	EXPECT_EQ(ReadFile(package / "WebFolder" / "index.html"), "<html><body>shop 2</body></html>\n");
	EXPECT_FALSE(fs::exists(package / "Resources" / "cache.bin"));
	EXPECT_EQ(ReadFile(package / "Resources" / "images" / "logo.txt"), "the shop's logo\n");
	EXPECT_FALSE(fs::exists(package / "Forms")) << "the source has no forms any more";
	// Nothing of the builds is left beside the package.
	std::vector<std::string> beside;
	for (const fs::directory_entry& entry : fs::directory_iterator(Path("out")))
		beside.push_back(entry.path().filename().string());
	EXPECT_EQ(beside, std::vector<std::string>{ "Shop.qzbase" });
}

// Every folder the build copies keeps to the source folder: a link in it that leads outside
// is refused, with nothing built.
TEST_F(QzAppBuildTest, CopiedFoldersKeepToTheSourceFolder)
{
	qztest::WriteFile(Path("secret.txt"), "TOP-SECRET-TEXT");
	int n = 0;
	for (const char* folder : { "Resources", "Forms", "WebFolder" }) {
		fs::path source = Path("src" + std::to_string(++n));
		qztest::WriteFile(source / "structure.xml", "<base name=\"App\"><table name=\"T\"><field name=\"F\"/></table></base>\n");
		qztest::WriteFile(source / folder / "inside.txt", "inside");
		fs::create_symlink(Path("secret.txt"), source / folder / "secret.txt");
		fs::path out = Path("out" + std::to_string(n));
		qztest::CommandResult refused = Run("build " + Quote(source.string()) + " " + Quote(out.string()), true);
		EXPECT_EQ(refused.fStatus, 256) << folder;
		EXPECT_NE(refused.fOutput.find(std::string(folder) + "/secret.txt\" leads outside the source folder"), std::string::npos) << folder << ": " << refused.fOutput;
		EXPECT_TRUE(Tree(out).empty()) << folder << ": nothing is written";
	}
}

TEST_F(QzAppBuildTest, RefusesSourcesThatNameWhatTheyMustNot)
{
	struct Case {
		const char* fWhat;
		std::string fAttributes; // on the base element
		std::string fFile; // a file of the source folder, and its text
		std::string fText;
		const char* fMessage;
	};
	qztest::WriteFile(Path("outside.QzSettings"), "<preferences/>");
	fs::create_directories(Path("outside"));
	const Case cases[] = {
		{ "a method name of 40 characters", "", "methods/" + std::string(40, 'm') + ".qzm", "$0:=1\n", "mmmm.qzm: a method name is 1 to 31 characters" },
		{ "a method name outside the Mac character set", "", "methods/\xE4\xB8\xAD.qzm", "$0:=1\n", ".qzm: a method name" },
		{ "a database method no slot is named for", "", "database/onNothing.qzm", "$0:=1\n", "database/onNothing.qzm: no database method is named onNothing" },
		{ "a settings file outside", " settings=\"../outside.QzSettings\"", "", "", "leads outside the source folder" },
		{ "an absolute resources folder", " resources=\"" + Path("outside").string() + "\"", "", "", "is not a path inside the source folder" },
		{ "a missing settings file it names", " settings=\"none.QzSettings\"", "", "", "is missing" },
		{ "a definition that does not hold", "", "structure.xml", "<base><table name=\"A\"/><table name=\"A\"/></base>", "a second table of that name" },
		{ "no definition", "", "structure.xml", "<structure/>", "structure.xml:" },
	};
	int n = 0;
	for (const Case& c : cases) {
		fs::path source = Path("src" + std::to_string(++n));
		qztest::WriteFile(source / "structure.xml", "<base name=\"App\"" + c.fAttributes + "><table name=\"T\"><field name=\"F\"/></table></base>\n");
		if (!c.fFile.empty())
			qztest::WriteFile(source / c.fFile, c.fText);
		fs::path out = Path("out" + std::to_string(n));
		qztest::CommandResult refused = Run("build " + Quote(source.string()) + " " + Quote(out.string()), true);
		EXPECT_EQ(refused.fStatus, 256) << c.fWhat;
		EXPECT_NE(refused.fOutput.find(c.fMessage), std::string::npos) << c.fWhat << ": " << refused.fOutput;
		EXPECT_TRUE(Tree(out).empty()) << c.fWhat << ": nothing is written";
	}

	// A method file that is a link to a file outside the source folder.
	fs::path source = Path("linked");
	qztest::WriteFile(source / "structure.xml", "<base/>");
	qztest::WriteFile(Path("elsewhere.qzm"), "$0:=1\n");
	fs::create_directories(source / "methods");
	fs::create_symlink(Path("elsewhere.qzm"), source / "methods" / "Linked.qzm");
	qztest::CommandResult refused = Run("build " + Quote(source.string()) + " " + Quote(Path("out-linked").string()), true);
	EXPECT_EQ(refused.fStatus, 256);
	EXPECT_NE(refused.fOutput.find("methods/Linked.qzm\" leads outside the source folder"), std::string::npos) << refused.fOutput;
	EXPECT_TRUE(Tree(Path("out-linked")).empty());

	// The methods folder a link to a folder outside.
	fs::path linkedFolder = Path("linked-folder");
	qztest::WriteFile(linkedFolder / "structure.xml", "<base/>");
	qztest::WriteFile(Path("elsewhere-methods") / "Outside.qzm", "$0:=1\n");
	fs::create_symlink(Path("elsewhere-methods"), linkedFolder / "methods");
	refused = Run("build " + Quote(linkedFolder.string()) + " " + Quote(Path("out-linked-folder").string()), true);
	EXPECT_EQ(refused.fStatus, 256);
	EXPECT_NE(refused.fOutput.find("\"methods\" leads outside the source folder"), std::string::npos) << refused.fOutput;
	EXPECT_TRUE(Tree(Path("out-linked-folder")).empty());
}

TEST_F(QzAppBuildTest, DefinitionsNameNoDocumentTheBuildReads)
{
	qztest::WriteFile(Path("secret.txt"), "TOP-SECRET-TEXT");
	fs::path source = Path("src");
	qztest::WriteFile(source / "structure.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE base SYSTEM \"http://qz.invalid/dtd/2007/base.dtd\" [\n  <!ENTITY secret SYSTEM \"file://" + Path("secret.txt").string() + "\">\n]>\n<base name=\"Quiet\"><table name=\"T\"><field name=\"F\"/><note>&secret;</note></table></base>\n");
	Build(source, Path("out"));
	std::map<std::string, std::string> built = Tree(Path("out"));
	ASSERT_FALSE(built.empty());
	for (const auto& [name, bytes] : built)
		EXPECT_EQ(bytes.find("TOP-SECRET"), std::string::npos) << name;
}

// A call is a method call whatever the case it is written in; it keeps the method's own name.
TEST_F(QzAppBuildTest, CallsFindTheirMethodWhateverTheirCase)
{
	fs::path source = Path("src");
	qztest::WriteFile(source / "structure.xml", "<base name=\"Calls\"/>\n");
	qztest::WriteFile(source / "methods" / "Double_it.qzm", "$0:=$1*2\n");
	qztest::WriteFile(source / "methods" / "Caller.qzm", "$a:=DOUBLE_IT(2)\n$b:=double_it(3)\n$c:=Double_it(4)\n");
	Build(source, Path("out"));
	std::string structure = (Path("out") / "Calls.qzbase" / "Calls.QzB").string();
	EXPECT_EQ(Run("method get " + Quote(structure) + " Caller").fOutput, "$a:=Double_it (2)\n$b:=Double_it (3)\n$c:=Double_it (4)\n");
}

// Methods that could not run stop the build, each problem told as PATH:LINE: message; with
// --keep-going the package is built all the same and every problem is still told.
TEST_F(QzAppBuildTest, MethodsThatCannotRunStopTheBuild)
{
	fs::path source = Path("src");
	qztest::WriteFile(source / "structure.xml", "<base name=\"Checked\"><table name=\"T\"><field name=\"F\"/></table></base>\n");
	qztest::WriteFile(source / "methods" / "Name.qzm", "$a:=1\n$b:=2\n$c:=(1+2\n");
	qztest::WriteFile(source / "methods" / "Other.qzm", "If ($a=1)\n$t:=text_trim(\"x\")\n$f:=[NoTable]F\n$g:=[T]F\n");
	qztest::WriteFile(source / "database" / "onStartup.qzm", "Name\nOther\n");
	const char* const told[] = { "methods/Name.qzm:3: ", "methods/Other.qzm:1: If has no matching End if.",
		"methods/Other.qzm:2: No command or method is named text_trim.", "methods/Other.qzm:3: \"[NoTable]" };

	qztest::CommandResult refused = Run("build " + Quote(source.string()) + " " + Quote(Path("out").string()), true);
	EXPECT_EQ(refused.fStatus, 256) << refused.fOutput;
	for (const char* problem : told)
		EXPECT_NE(refused.fOutput.find(problem), std::string::npos) << problem << " in\n" << refused.fOutput;
	EXPECT_EQ(refused.fOutput.find("methods/Other.qzm:4"), std::string::npos) << "a sound line is not told";
	EXPECT_EQ(refused.fOutput.find("STR#"), std::string::npos) << refused.fOutput;
	EXPECT_FALSE(fs::exists(Path("out") / "Checked.qzbase"));

	qztest::CommandResult kept = Run("build --keep-going " + Quote(source.string()) + " " + Quote(Path("out").string()), true);
	EXPECT_EQ(kept.fStatus, 0) << kept.fOutput;
	for (const char* problem : told)
		EXPECT_NE(kept.fOutput.find(problem), std::string::npos) << problem << " in\n" << kept.fOutput;
	EXPECT_TRUE(fs::exists(Path("out") / "Checked.qzbase" / "Checked.QzB"));
}

// The structure's setting decides whether methods are read with object notation; a new
// structure reads it unless its settings say otherwise.
TEST_F(QzAppBuildTest, MethodsAreTokenizedAsTheStructureSettingsSay)
{
	struct Case {
		const char* fSettings; // null: no settings file
		const char* fPrinted; // what the method prints when the application runs
	} cases[] = {
		{ nullptr, "[1]\n" },
		{ "true", "[1]\n" },
		{ "false", "[]\n" }, // $o.a is a variable's name then, and it holds nothing
	};
	int n = 0;
	for (const Case& c : cases) {
		fs::path source = Path("dots" + std::to_string(++n));
		qztest::WriteFile(source / "structure.xml", "<base name=\"Dots\"/>\n");
		if (c.fSettings)
			qztest::WriteFile(source / "settings.QzSettings", std::string("<preferences><com.qz><database><misc accept_dot_syntax=\"") + c.fSettings + "\"/></database></com.qz></preferences>\n");
		qztest::WriteFile(source / "database" / "onStartup.qzm", "$o:=object_create(\"a\";1)\n$x:=$o.a\nevent_log_write(1;\"[\"+value_to_text($x)+\"]\")\n");
		fs::path out = Path("out-dots" + std::to_string(n));
		Build(source, out);
		qztest::CommandResult run = RunQz(out / "Dots.qzbase");
		EXPECT_EQ(run.fOutput, c.fPrinted) << (c.fSettings ? c.fSettings : "no settings");

		// A method stored into the built structure is read as its settings say too.
		qztest::WriteFile(Path("startup.qzm"), "$o:=object_create(\"a\";2)\nevent_log_write(1;\"[\"+value_to_text($o.a)+\"]\")\n");
		std::string structure = (out / "Dots.qzbase" / "Dots.QzB").string();
		qztest::CommandResult set = Run("dbmethod set " + Quote(structure) + " onStartup " + Quote(Path("startup.qzm").string()), true);
		EXPECT_EQ(set.fStatus, 0) << set.fOutput;
		run = RunQz(out / "Dots.qzbase");
		EXPECT_EQ(run.fOutput, std::string(c.fPrinted) == "[1]\n" ? "[2]\n" : "[]\n") << (c.fSettings ? c.fSettings : "no settings");
	}
}

// Formulas made from text while the application runs name its tables, fields and methods:
// the parser reads them from the open structure, in qz and in qzlang's run of a structure.
TEST_F(QzAppBuildTest, FormulasOfARunningApplicationNameItsStructure)
{
	fs::path source = Path("names");
	qztest::WriteFile(source / "structure.xml",
		"<base name=\"Names\"><table name=\"Pets\" id=\"1\"><field name=\"Name\" id=\"1\" kind=\"alpha\" limiting_length=\"20\"/></table></base>\n");
	qztest::WriteFile(source / "methods" / "Twice.qzm", "$0:=$1*2\n");
	qztest::WriteFile(source / "methods" / "Show.qzm",
		"record_create([Pets])\n"
		"[Pets]Name:=\"Rex\"\n"
		"record_save([Pets])\n"
		"vSeen:=\"\"\n"
		"formula_execute(\"vSeen:=[Pets]Name+value_to_text(Twice(21))\")\n"
		"event_log_write(1;\"[\"+vSeen+\"]\")\n");
	qztest::WriteFile(source / "database" / "onStartup.qzm", "Show\n");
	fs::path out = Path("out-names");
	Build(source, out);
	qztest::CommandResult run = RunQz(out / "Names.qzbase");
	EXPECT_NE(run.fOutput.find("[Rex42]\n"), std::string::npos) << run.fOutput;
	const std::string structure = (out / "Names.qzbase" / "Names.QzB").string();
	qztest::CommandResult ran = qztest::RunCommand(Quote(QZ_QZLANG_PATH) + " run --structure " + Quote(structure) + " Show 2>&1");
	EXPECT_EQ(ran.fStatus, 0) << ran.fOutput;
	EXPECT_NE(ran.fOutput.find("vSeen=Rex42\n"), std::string::npos) << ran.fOutput;
}

// A built application reads its methods as qzlang does: constants by their values, command
// names as the grammar gives them; and it knows its own structure file.
TEST_F(QzAppBuildTest, ABuiltApplicationReadsItsMethodsAsQzlangDoes)
{
	fs::path source = Path("read");
	qztest::WriteFile(source / "structure.xml", "<base name=\"Read\"/>\n");
	const std::string method =
		"$day:=value_to_text(day_monday)\n"
		"$named:=command_name_get(1452)+\"/\"+command_name_get(1520)\n"
		"$iso:=value_to_text(!2024-03-09!;date_format_iso)\n";
	qztest::WriteFile(source / "database" / "onStartup.qzm", method +
		"event_log_write(1;$day+\" \"+$named+\" \"+$iso)\n"
		"event_log_write(1;structure_file_path)\n");
	fs::path out = Path("out-read");
	Build(source, out);
	fs::path structure = fs::canonical(out / "Read.qzbase" / "Read.QzB");
	qztest::CommandResult run = RunQz(out / "Read.qzbase");
	EXPECT_EQ(run.fStatus, 0) << run.fOutput;
	EXPECT_EQ(run.fOutput, "2 datastore_connect/error_throw 2024-03-09T00:00:00\n" + structure.string() + "\n");

	// qzlang run reads the same text alike.
	qztest::WriteFile(Path("read.qzm"), method);
	qztest::CommandResult ran = qztest::RunCommand(Quote(QZ_QZLANG_PATH) + " run " + Quote(Path("read.qzm").string()) + " 2>&1");
	EXPECT_EQ(ran.fStatus, 0) << ran.fOutput;
	EXPECT_NE(ran.fOutput.find("$day=2\n"), std::string::npos) << ran.fOutput;
	EXPECT_NE(ran.fOutput.find("$named=datastore_connect/error_throw\n"), std::string::npos) << ran.fOutput;
	EXPECT_NE(ran.fOutput.find("$iso=2024-03-09T00:00:00\n"), std::string::npos) << ran.fOutput;
}

// A parenthesis left open is one verdict in every tool: the build and qzlang run refuse it
// with the same words, and an expression evaluated alone fails.
TEST_F(QzAppBuildTest, AnUnclosedParenthesisIsRefusedByEveryTool)
{
	fs::path source = Path("paren");
	qztest::WriteFile(source / "structure.xml", "<base name=\"Paren\"/>\n");
	qztest::WriteFile(source / "methods" / "Open.qzm", "$x:=((1\n");
	qztest::CommandResult built = Run("build " + Quote(source.string()) + " " + Quote(Path("out").string()), true);
	EXPECT_EQ(built.fStatus, 256) << built.fOutput;
	const std::string told = ":1: An opening parenthesis \"(\" is not closed.\n";
	EXPECT_NE(built.fOutput.find("methods/Open.qzm" + told), std::string::npos) << built.fOutput;

	fs::path file = source / "methods" / "Open.qzm";
	qztest::CommandResult ran = qztest::RunCommand(Quote(QZ_QZLANG_PATH) + " run " + Quote(file.string()) + " 2>&1");
	EXPECT_EQ(ran.fStatus, 256) << ran.fOutput;
	EXPECT_EQ(ran.fOutput, file.string() + told);

	// Evaluated alone, a parenthesis was expected; closed, the value.
	qztest::CommandResult evaluated = qztest::RunCommand(Quote(QZ_QZLANG_PATH) + " eval '((1' 2>&1");
	EXPECT_EQ(evaluated.fStatus, 256) << evaluated.fOutput;
	EXPECT_EQ(evaluated.fOutput, "qzlang: error 1: A parenthesis was expected.\nerror 1\n");
	EXPECT_EQ(qztest::RunCommand(Quote(QZ_QZLANG_PATH) + " eval '((1)+2)*3' 2>&1").fOutput, "9\n");
}

// An error inside the installed error method reaches the error dialog (printed, the run ends
// with status 1) and ends that method only: the start-up goes on after the line that failed.
TEST_F(QzAppBuildTest, AnErrorInTheErrorMethodIsReported)
{
	fs::path source = Path("errs");
	qztest::WriteFile(source / "structure.xml", "<base name=\"Errs\"/>\n");
	qztest::WriteFile(source / "methods" / "Handler.qzm",
		"event_log_write(1;\"handler \"+value_to_text(Error))\n"
		"$u:=text_substring(\"abc\";\"y\")\n"
		"event_log_write(1;\"not reached\")\n");
	qztest::WriteFile(source / "database" / "onStartup.qzm",
		"error_method_set(\"Handler\")\n"
		"$t:=text_substring(\"abc\";\"x\")\n"
		"event_log_write(1;\"after \"+value_to_text(Error))\n");
	fs::path out = Path("out-errs");
	Build(source, out);
	qztest::CommandResult run = RunQz(out / "Errs.qzbase", " 2>" + Quote(Path("errs.txt").string()));
	EXPECT_EQ(run.fStatus, 256) << run.fOutput;
	EXPECT_EQ(run.fOutput, "handler 59\nafter 59\n") << "the error method runs once, its caller goes on";
	std::string said = ReadFile(Path("errs.txt"));
	for (const char* part : { "Error 59 (QzRT)", "Error -10532 (QzRT)", "methodName=\"Handler\"", "method: Handler, line 2\n" })
		EXPECT_NE(said.find(part), std::string::npos) << part << " in\n" << said;
}

TEST_F(QzAppBuildTest, ShopMethodsWriteTheExpectedLines)
{
	// The report onStartup ends with, with every project method of the example known to the
	// run; without a structure there are no tables, so the customers it lists first are left
	// to the runs over the built structure.
	std::string command = "cd " + Quote((Examples() / "shop").string()) + " && " + Quote(QZ_QZLANG_PATH) + " run";
	for (const fs::directory_entry& entry : fs::directory_iterator(Examples() / "shop" / "methods"))
		command += " --method " + Quote(entry.path().stem().string() + "=" + entry.path().string());
	command += " methods/Shop_report.qzm 2>&1";
	qztest::CommandResult run = qztest::RunCommand(command);
	EXPECT_EQ(run.fStatus, 0) << run.fOutput;
	std::string expected = ReadFile(Examples() / "shop" / "expected.txt");
	ASSERT_NE(expected.find("Invoice lines"), std::string::npos);
	expected.erase(0, expected.find("Invoice lines"));
	EXPECT_EQ(run.fOutput.substr(0, expected.size()), expected) << run.fOutput;
	EXPECT_NE(ReadFile(Examples() / "shop" / "database" / "onStartup.qzm").find("Shop_report"), std::string::npos);
}

} // namespace
