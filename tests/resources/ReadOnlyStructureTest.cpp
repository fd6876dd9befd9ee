// qzapp on a structure its user may not write: every change answers the store's refusal,
// -8, and leaves the file as it was; reading it still works.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

// Builds a structure while it is still writable, takes the write permission away, then tries each
// kind of change in its own qzapp process. A refusal must show as exit code 1 with -8 in the
// message, and a final listing must equal the one taken beforehand.
TEST(ReadOnlyStructure, ChangesAnswerTheStoresRefusal)
{
	qztest::TempFolder folder("qz-read-only");
	const std::string app = folder.Path("App.QzB");
	const std::string qzapp = Quote(QZ_QZAPP_PATH);
	// The temporary stream closes at the end of this statement, so the bytes are on disk before
	// qzapp reads them.
	std::ofstream(folder.Path("data.bin")) << "0123456789";
	ASSERT_EQ(qztest::RunCommand(qzapp + " new " + Quote(app)).fStatus, 0);
	ASSERT_EQ(qztest::RunCommand(qzapp + " res put " + Quote(app) + " TEST 5 " + Quote(folder.Path("data.bin"))).fStatus, 0);
	// The listing includes the store's counters, so a refused change that still moved one would
	// show up later.
	const std::string before = qztest::RunCommand(qzapp + " res list " + Quote(app)).fOutput;
	// Root writes any file: the tool then runs as the user nobody, who may read it only.
	fs::permissions(folder.GetPath(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
	fs::permissions(app, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
	// The other user must be able to read this input, or the puts would fail before reaching the
	// store.
	fs::permissions(folder.Path("data.bin"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
	// Empty for an ordinary user, whom the permission bits already stop.
	const std::string as = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
	const struct {
		std::string fArguments;
		const char* fSays;
	} cases[] = {
		{ "res put " + Quote(app) + " TEST 6 " + Quote(folder.Path("data.bin")), "cannot add the resource (-8)" },
		{ "res rm " + Quote(app) + " TEST 5", "cannot remove TEST 5 (-8)" },
		{ "res rename " + Quote(app) + " TEST 5 Five", "cannot rename TEST 5 (-8)" },
		{ "method put " + Quote(app) + " Main " + Quote(folder.Path("data.bin")), "(-8)" },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.fArguments);
		// Standard error is merged in because the message is searched for in the captured output.
		qztest::CommandResult result = qztest::RunCommand(as + qzapp + " " + c.fArguments + " 2>&1");
		ASSERT_TRUE(WIFEXITED(result.fStatus)) << result.fOutput;
		EXPECT_EQ(WEXITSTATUS(result.fStatus), 1) << result.fOutput;
		EXPECT_NE(result.fOutput.find(c.fSays), std::string::npos) << result.fOutput;
	}
	qztest::CommandResult listed = qztest::RunCommand(as + qzapp + " res list " + Quote(app) + " 2>&1");
	EXPECT_EQ(listed.fStatus, 0) << listed.fOutput;
	EXPECT_EQ(listed.fOutput, before);
	// Reached only after every command has run, since write access any earlier would let the
	// changes succeed.
	fs::permissions(app, fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace
