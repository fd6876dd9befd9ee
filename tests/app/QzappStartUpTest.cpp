// qzapp open --full and qzapp verify as a user runs them on the example application and on
// files that are no application, and on the example with components beside a copy of qzapp.

#include "database/opening/MaintenanceLogNames.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

using qztest::ToolRun;

ToolRun Qzapp(const std::string& inArguments)
{
	return qztest::RunTool(QZ_QZAPP_PATH, inArguments);
}

// The program's settings and state go to the test's folder, not the user's.
std::string Environment(const qztest::TempFolder& inFolder)
{
	return qztest::FolderHomePrefix(inFolder.GetPath());
}

class QzappStartUp : public ::testing::Test {
protected:
	void SetUp() override
	{
		fs::copy(fs::path(QZ_EXAMPLES_DIR) / "shop", fFolder.Path("shop"), fs::copy_options::recursive);
		ASSERT_EQ(Qzapp("build " + qztest::Quote(fFolder.Path("shop")) + " " + qztest::Quote(fFolder.Path("out"))).fStatus, 0);
	}
	std::string Shop() const { return qztest::Quote(fFolder.Path("out/Shop.qzbase/Shop.QzB")); }

	qztest::TempFolder fFolder{ "qz-qzapp-startup" };
};

} // namespace

TEST_F(QzappStartUp, FullOpenOfTheExampleBuildsItsManagers)
{
	ToolRun run = qztest::RunTool(Environment(fFolder) + qztest::Quote(QZ_QZAPP_PATH), "open --full " + Shop());
	EXPECT_EQ(run.fStatus, 0) << run.fOutput;
	for (const char* said : { "status: 0", "tables proxied: 3", "mode: interpreted", "menu bars: 1", "method: ", "window title: Shop" })
		EXPECT_NE(run.fOutput.find(said), std::string::npos) << said << " in\n"
															 << run.fOutput;
	// The example's own methods are listed.
	for (const auto& entry : fs::directory_iterator(fs::path(QZ_EXAMPLES_DIR) / "shop" / "methods"))
		EXPECT_NE(run.fOutput.find("method: " + entry.path().stem().string()), std::string::npos) << entry.path() << " in\n"
																								  << run.fOutput;
}

TEST_F(QzappStartUp, VerifyNamesTheStepThatFailed)
{
	ToolRun good = Qzapp("verify " + Shop());
	EXPECT_EQ(good.fStatus, 0) << good.fOutput;
	EXPECT_EQ(good.fOutput, "verified\n");

	std::ofstream(fFolder.Path("Text.QzB")) << "a text file renamed\n";
	ToolRun bad = Qzapp("verify " + qztest::Quote(fFolder.Path("Text.QzB")));
	EXPECT_NE(bad.fStatus, 0);
	EXPECT_EQ(bad.fOutput, "log: 8011/11 Name=OpenDBQz\n");
}

// Each verify leaves its dated log in "Logs" beside the structure, the failing step among its
// entries, and the latest of them is the one found.
TEST_F(QzappStartUp, VerifyWritesItsLogBesideTheStructure)
{
	std::ofstream(fFolder.Path("Text.QzB")) << "a text file renamed\n";
	ASSERT_NE(Qzapp("verify " + qztest::Quote(fFolder.Path("Text.QzB"))).fStatus, 0);
	const ulmo::VFilePath logs(ulmo::VString((fFolder.Path("Logs") + "/").c_str()));
	const ulmo::VFilePath latest = FindLatestLogFile(logs, kVerifyLog, ulmo::VString("Text"));
	ASSERT_TRUE(latest.IsFile()) << "no verify log in " << fFolder.Path("Logs");
	std::ifstream in(latest.GetNativePath());
	const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_NE(text.find("<entry kind=\"error\" list=\"8011\" item=\"11\" Name=\"OpenDBQz\"/>"), std::string::npos) << text;
	EXPECT_EQ(qztest::RunTool("xmllint", "--noout " + qztest::Quote(latest.GetNativePath())).fStatus, 0) << text;

	ASSERT_EQ(Qzapp("verify " + Shop()).fStatus, 0);
	EXPECT_TRUE(FindLatestLogFile(ulmo::VFilePath(ulmo::VString((fFolder.Path("out/Shop.qzbase/Logs") + "/").c_str())), kVerifyLog, ulmo::VString("Shop")).IsFile());
}

// An index whose build did not end (its rows still marked building), and an index of the data
// file without its rows, are reported, from the data file beside the structure or the one given.
TEST_F(QzappStartUp, VerifyReportsIndexesTheFilesDoNotAgreeOn)
{
	const std::string structure = fFolder.Path("out/Shop.qzbase/Shop.QzB");
	const std::string data = fFolder.Path("out/Shop.qzbase/Shop.QzD");
	qztest::RunSQLite3(structure, "UPDATE qz_indexes SET building = 1 WHERE number = 4;");
	ToolRun marked = Qzapp("verify " + Shop());
	EXPECT_EQ(marked.fStatus, 1);
	EXPECT_EQ(marked.fOutput, "mismatch: index 4 \"Customers by name\" is marked building and built: the next open removes it\n");

	qztest::RunSQLite3(structure, "DELETE FROM qz_indexes WHERE number = 4; DELETE FROM qz_index_fields WHERE index_number = 4;");
	fs::rename(data, fFolder.Path("elsewhere.QzD"));
	EXPECT_EQ(Qzapp("verify " + Shop()).fOutput, "verified\n") << "no data file beside it";
	ToolRun orphan = Qzapp("verify " + Shop() + " " + qztest::Quote(fFolder.Path("elsewhere.QzD")));
	EXPECT_EQ(orphan.fStatus, 1);
	EXPECT_EQ(orphan.fOutput, "mismatch: index 4 of the data file has no row in the structure: the next open drops it\n");
}

// Components are found in the "Components" folder beside the program, wherever a copy of it
// lies, and in the one beside the application's structure, which is looked at first.
TEST_F(QzappStartUp, ComponentsBesideACopyOfTheProgramLoadOnceByName)
{
	qztest::WriteFile(fFolder.Path("x/structure.xml"), "<base name=\"X\"><table name=\"T\"><field name=\"F\" kind=\"long\"/></table></base>\n");
	qztest::WriteFile(fFolder.Path("x/methods/Helper.qzm"), "$0:=1\n");
	ASSERT_EQ(Qzapp("build " + qztest::Quote(fFolder.Path("x")) + " " + qztest::Quote(fFolder.Path("xout"))).fStatus, 0);
	const fs::path component = fFolder.Path("xout/X.qzbase/X.QzB");
	// A range of program versions that excludes every version: it concerns an application's own
	// structure, not its components.
	std::vector<char> range = { 1, 0, 1, 0 };
	std::ofstream(fFolder.Path("range"), std::ios::binary).write(range.data(), std::streamsize(range.size()));

	struct Case {
		const char* fWhat;
		std::vector<std::string> fFiles; // under the folder of the copy of qzapp ("bin") or of the structure ("app")
		bool fRange;
		int fComponents; // "component: X" lines
		bool fClash;
	};
	const std::vector<Case> cases = {
		{ "a package beside the program", { "bin/Components/X.qzbase/X.QzB" }, false, 1, false },
		{ "a file and a package of one name beside the program", { "bin/Components/X.QzB", "bin/Components/X.qzbase/X.QzB" }, false, 1, true },
		{ "one beside the structure and one beside the program", { "app/Components/X.QzB", "bin/Components/X.QzB" }, false, 1, false },
		{ "a component whose version range excludes the program", { "bin/Components/X.QzB" }, true, 1, false },
		{ "none", {}, false, 0, false },
	};
	int n = 0;
	for (const Case& c : cases) {
		const fs::path root = fFolder.Path("case" + std::to_string(++n));
		fs::create_directories(root / "bin");
		fs::copy(fFolder.Path("out/Shop.qzbase"), root / "app", fs::copy_options::recursive);
		fs::copy_file(QZ_QZAPP_PATH, root / "bin/qzapp");
		fs::permissions(root / "bin/qzapp", fs::perms::owner_all);
		for (const std::string& file : c.fFiles) {
			fs::create_directories((root / file).parent_path());
			fs::copy_file(component, root / file);
			if (c.fRange) {
				ASSERT_EQ(Qzapp("res put " + qztest::Quote((root / file).string()) + " VEQz 128 " + qztest::Quote(fFolder.Path("range"))).fStatus, 0) << c.fWhat;
			}
		}
		ToolRun run = qztest::RunTool(Environment(fFolder) + qztest::Quote((root / "bin/qzapp").string()), "open --full " + qztest::Quote((root / "app/Shop.QzB").string()));
		EXPECT_EQ(run.fStatus, 0) << c.fWhat << "\n"
								  << run.fOutput;
		EXPECT_NE(run.fOutput.find("status: 0"), std::string::npos) << c.fWhat << "\n"
																	<< run.fOutput;
		int loaded = 0;
		for (size_t at = run.fOutput.find("component: X\n"); at != std::string::npos; at = run.fOutput.find("component: X\n", at + 1))
			++loaded;
		EXPECT_EQ(loaded, c.fComponents) << c.fWhat << "\n"
										 << run.fOutput;
		bool clash = run.fOutput.find("Error 11 (qzcm)") != std::string::npos && run.fOutput.find("db_name=\"X\"") != std::string::npos;
		EXPECT_EQ(clash, c.fClash) << c.fWhat << "\n"
								   << run.fOutput;
	}
}
