// A structure another process holds: every opener says the file is in use by another process
// (the engine's error) and ends with status 1; once it is let go, it opens.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include "platform/engine/DBQzFileLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

TEST(StructureInUse, EveryOpenerSaysTheFileIsInUse)
{
	qztest::TempFolder folder("qz-in-use");
	fs::path source = folder.GetPath() / "src";
	fs::create_directories(source);
	fs::copy(fs::path(QZ_EXAMPLES_DIR) / "shop", source, fs::copy_options::recursive);
	qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote((folder.GetPath() / "out").string()) + " 2>&1");
	ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	const fs::path package = folder.GetPath() / "out" / "Shop.qzbase";
	const std::string structure = Quote((package / "Shop.QzB").string());
	const std::string openers[] = {
		qztest::FolderHomePrefix(folder.GetPath()) + QZ_QZ_PATH + " " + Quote(package.string()),
		qztest::FolderHomePrefix(folder.GetPath()) + QZ_QZ_PATH + " " + structure,
		std::string(QZ_QZLANG_PATH) + " run --structure " + structure + " Fibonacci",
		std::string(QZ_QZAPP_PATH) + " res list " + structure,
		std::string(QZ_QZAPP_PATH) + " method list " + structure,
	};
	{
		// This test's process holds the structure as a writer would.
		DBQzFileLock held;
		ASSERT_EQ(held.Acquire((package / "Shop.QzB").string(), false), ulmo::VE_OK);
		for (const std::string& opener : openers) {
			SCOPED_TRACE(opener);
			qztest::CommandResult result = qztest::RunCommand(opener + " 2>&1 </dev/null");
			ASSERT_TRUE(WIFEXITED(result.fStatus)) << result.fOutput;
			EXPECT_EQ(WEXITSTATUS(result.fStatus), 1) << result.fOutput;
			EXPECT_NE(result.fOutput.find("in use by another process"), std::string::npos) << result.fOutput;
			EXPECT_NE(result.fOutput.find("1508"), std::string::npos) << result.fOutput;
		}
	}
	qztest::CommandResult listed = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " method list " + structure + " 2>&1");
	EXPECT_EQ(listed.fStatus, 0) << listed.fOutput;
}

} // namespace
