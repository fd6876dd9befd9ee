// A structure whose resource "PRQz" is damaged, with a previous version damaged too: every
// opener shows the alert and stops, none runs the structure.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

// The shop is built and run once intact, so that "hello" is known to appear when the structure is
// whole; its absence afterwards then shows that the method did not run. Both stored copies are
// next overwritten in the same structure, and three different commands try to open it.
TEST(DamagedStructureResource, EveryOpenerStops)
{
	qztest::TempFolder folder("qz-prqz");
	fs::path source = folder.GetPath() / "src";
	fs::create_directories(source);
	fs::copy(fs::path(QZ_EXAMPLES_DIR) / "shop", source, fs::copy_options::recursive);
	qztest::WriteFile(source / "methods" / "Say_hello.qzm", "event_log_write(1;\"hello\")\n");
	qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote((folder.GetPath() / "out").string()) + " 2>&1");
	ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	const fs::path package = folder.GetPath() / "out" / "Shop.qzbase";
	const std::string structure = Quote((package / "Shop.QzB").string());
	const std::string runMethod = std::string(QZ_QZLANG_PATH) + " run --structure " + structure + " Say_hello 2>&1 </dev/null";
	// Only the first six characters are compared, so output after the "hello" line does not
	// matter.
	ASSERT_EQ(qztest::RunCommand(runMethod).fOutput.substr(0, 6), "hello\n");

	// The signature is 4444 in its first word: these bytes are no structure resource.
	const fs::path garbage = folder.GetPath() / "garbage.bin";
	qztest::WriteFile(garbage, std::string(120, 'x'));
	// Both ids are overwritten because the alert expected below speaks of the resource and its
	// previous version together.
	for (const char* id : { "0", "1" }) {
		qztest::CommandResult put = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " res put " + structure + " PRQz " + id + " " + Quote(garbage.string()) + " 2>&1");
		ASSERT_EQ(put.fStatus, 0) << put.fOutput;
	}
	// Input comes from /dev/null, so an opener that reads it gets end of file instead of waiting.
	const std::string openers[] = {
		qztest::FolderHomePrefix(folder.GetPath()) + QZ_QZ_PATH + " " + Quote(package.string()) + " 2>&1 </dev/null",
		runMethod,
		std::string(QZ_QZAPP_PATH) + " open " + structure + " 2>&1 </dev/null",
	};
	for (const std::string& opener : openers) {
		SCOPED_TRACE(opener);
		qztest::CommandResult result = qztest::RunCommand(opener);
		// An exit status has meaning only after a normal exit, so this must hold before
		// WEXITSTATUS is read.
		ASSERT_TRUE(WIFEXITED(result.fStatus)) << result.fOutput;
		EXPECT_NE(WEXITSTATUS(result.fStatus), 0) << result.fOutput;
		EXPECT_NE(result.fOutput.find("Both PRQz resource and its previous version are damaged!"), std::string::npos) << result.fOutput;
		EXPECT_EQ(result.fOutput.find("hello"), std::string::npos) << result.fOutput;
	}
}

} // namespace
