// A request waits without holding up the other processes: while one process waits for an
// answer the echo server holds back, another counts 25 steps of 100 ms and only then asks the
// server to release the answer. Were the waiting process to block the others, the count would
// never reach 25 before the server gives up holding (20 s) and the answer would show fewer.

#include "support/HTTPTestServers.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

TEST(HTTPClientProcesses, OthersRunWhileARequestWaits)
{
	qztest::EchoServer server;
	ASSERT_GT(server.Port(), 0);
	qztest::TempFolder folder("qz-http-processes");
	fs::path source = folder.GetPath() / "src";
	fs::create_directories(source);
	fs::copy(fs::path(QZ_EXAMPLES_DIR) / "shop", source, fs::copy_options::recursive);
	std::string base = "\"" + server.URL("") + "\"";
	qztest::WriteFile(source / "methods" / "Counter.qzm",
		"For ($i;1;25)\n<>steps:=<>steps+1\nprocess_delay(process_current;6)\nEnd for\n"
		"$s:=http_get_send(" + base + "+\"/release?name=slow\";$r)\n");
	qztest::WriteFile(source / "methods" / "Case_Wait.qzm",
		"<>steps:=0\n$p:=process_start(\"Counter\";0;\"counter\")\n"
		"$s:=http_get_send(" + base + "+\"/hold?name=slow\";$r)\n"
		"event_log_write(1;$r+\" after \"+value_to_text(<>steps))\n"
		"While (process_find_by_name(\"counter\")#0)\nprocess_delay(process_current;1)\nEnd while\n");
	qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote((folder.GetPath() / "out").string()) + " 2>&1");
	ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	fs::path structure = folder.GetPath() / "out" / "Shop.qzbase" / "Shop.QzB";
	qztest::CommandResult run = qztest::RunCommand(std::string(QZ_QZLANG_PATH) + " run --structure " + Quote(structure.string()) + " Case_Wait 2>&1");
	EXPECT_EQ(run.fStatus, 0) << run.fOutput;
	EXPECT_NE(run.fOutput.find("released after 25\n"), std::string::npos) << run.fOutput;
}

} // namespace
