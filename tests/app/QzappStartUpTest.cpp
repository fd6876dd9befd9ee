// qzapp open --full and qzapp verify as a user runs them on the example application and on
// files that are no application.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using qztest::ToolRun;

ToolRun Qzapp(const std::string& inArguments)
{
	return qztest::RunTool(QZ_QZAPP_PATH, inArguments);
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

}	// namespace

TEST_F(QzappStartUp, FullOpenOfTheExampleBuildsItsManagers)
{
	ToolRun run = Qzapp("open --full " + Shop());
	EXPECT_EQ(run.fStatus, 0) << run.fOutput;
	for (const char* said : { "status: 0", "tables proxied: 3", "mode: interpreted", "menu bars: 1", "method: ", "window title: Shop" })
		EXPECT_NE(run.fOutput.find(said), std::string::npos) << said << " in\n" << run.fOutput;
	// The example's own methods are listed.
	for (const auto& entry : fs::directory_iterator(fs::path(QZ_EXAMPLES_DIR) / "shop" / "methods"))
		EXPECT_NE(run.fOutput.find("method: " + entry.path().stem().string()), std::string::npos) << entry.path() << " in\n" << run.fOutput;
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
