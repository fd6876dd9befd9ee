// Files in the program's "Components" folder that are no structure (a script, random bytes):
// each is reported once with -10510 and its name, and the application starts all the same,
// its start-up method run and qz ending with 0.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

// Builds the shop example into an application, sets a copy of the engine beside a "Components"
// folder with two unusable files, and runs it over the built base with empty input. The one
// combined output is then searched for each file's name, the error and the example's whole
// expected text. Both files must be in place before the run, since its output is all that is
// examined.
TEST(UnreadableComponent, IsReportedAndTheApplicationStarts)
{
	qztest::TempFolder folder("qz-components");
	const fs::path root = folder.GetPath();
	qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote((fs::path(QZ_EXAMPLES_DIR) / "shop").string()) + " " + Quote((root / "app").string()) + " 2>&1");
	ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	fs::create_directories(root / "bin" / "Components");
	fs::copy_file(QZ_QZ_PATH, root / "bin" / "qz");
	fs::permissions(root / "bin" / "qz", fs::perms::owner_all);
	qztest::WriteFile(root / "bin" / "Components" / "tool.QzB", "#!/bin/sh\necho hello\n");
	std::string noise;
	// Repeatable noise: the bytes begin 13, 252, 235, and because 7919 is odd the first 256 of
	// them take each byte value once, zero included.
	for (int i = 0; i < 300; ++i)
		noise += char((i * 7919 + 13) & 0xFF);
	qztest::WriteFile(root / "bin" / "Components" / "noise.QzB", noise);

	const std::string environment = qztest::FolderHomePrefix(root);
	qztest::CommandResult run = qztest::RunCommand(environment + Quote((root / "bin" / "qz").string()) + " " + Quote((root / "app" / "Shop.qzbase").string()) + " 2>&1 </dev/null");
	ASSERT_TRUE(WIFEXITED(run.fStatus)) << run.fOutput;
	EXPECT_EQ(WEXITSTATUS(run.fStatus), 0) << run.fOutput;
	for (const char* name : { "tool.QzB", "noise.QzB" }) {
		const std::string parameter = std::string("component_name=\"") + name + "\"";
		size_t at = run.fOutput.find(parameter);
		EXPECT_NE(at, std::string::npos) << run.fOutput;
		// When the first search fails, at + 1 wraps to 0 and this search fails as well, so a
		// missing name is reported only by the check above.
		EXPECT_EQ(run.fOutput.find(parameter, at + 1), std::string::npos) << "reported once\n" << run.fOutput;
	}
	EXPECT_NE(run.fOutput.find("Error -10510 (QzRT)"), std::string::npos) << run.fOutput;
	std::ifstream expected(fs::path(QZ_EXAMPLES_DIR) / "shop" / "expected.txt");
	std::stringstream said;
	said << expected.rdbuf();
	// An empty text is found in any output, so an expected.txt that is missing or empty would let
	// the next check pass.
	ASSERT_FALSE(said.str().empty());
	EXPECT_NE(run.fOutput.find(said.str()), std::string::npos) << "the start-up method ran\n" << run.fOutput;
}

} // namespace
