// The restore command run by qz without anyone at the screen: the restore dialog takes the
// folder it offers (or the one given) and closes by itself, so the run goes on to its end; the
// restored data file reads back with sqlite3.

#include "support/ShopApplication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>

using namespace qztest;

namespace restore_command {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

TEST(RestoreCommand, AHeadlessRunRestoresThroughTheDialogWithoutWaiting)
{
	// Paths relative to the application's folder.
	const char* const kSay = "Say(\"restored \"+value_to_text(OK=1)+\" [\"+Document+\"]\")\n";
	ShopApplication shop({ { "../database/onStartup", std::string("restore_run(\"Shop[0001].QZBK\")\n") + kSay + "restore_run(\"Shop[0001].QZBK\";\"chosen\")\n" + kSay + "restore_run\n" + kSay + "application_quit\n" } });
	const std::string package = shop.GetPackage().string();
	CommandResult backup = RunCommand(std::string(QZ_QZAPP_PATH) + " backup run " + Quote(shop.GetStructure()) + " 2>&1");
	ASSERT_EQ(backup.fStatus, 0) << backup.fOutput;
	ASSERT_TRUE(fs::exists(package + "/Shop[0001].QZBK")) << backup.fOutput;
	const std::string chosen = package + "/chosen";

	CommandResult run = RunCommand(FolderHomePrefix(shop.GetFolder()) + "timeout 120 " + Quote(QZ_QZ_PATH) + " " + Quote(package) + " 2>&1 </dev/null");
	ASSERT_TRUE(WIFEXITED(run.fStatus) && WEXITSTATUS(run.fStatus) == 0) << run.fOutput;
	Lines said;
	std::istringstream lines(run.fOutput);
	for (std::string line; std::getline(lines, line);)
		if (line.rfind("> ", 0) == 0)
			said.push_back(line.substr(2));
	const std::string offered = package + "/Shop[0001]/";
	EXPECT_EQ(said, (Lines{ "restored True [" + offered + "]", "restored True [" + chosen + "/]", "restored False []" })) << run.fOutput;
	for (const std::string& folder : { offered, chosen + "/" }) {
		EXPECT_EQ(RunSQLite3(folder + "Shop.QzD", "PRAGMA integrity_check;"), "ok\n") << folder;
		EXPECT_EQ(RunSQLite3(folder + "Shop.QzD", "SELECT count(*) FROM t1;"), shop.SQL("SELECT count(*) FROM t1;")) << folder;
	}
}

} // namespace restore_command
