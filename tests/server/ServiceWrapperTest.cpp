// The systemd side of the server's service: unit names, the quoting of ExecStart read back
// as systemd reads it, the units installed and removed through a systemctl that records its
// calls, and the notify datagrams of service mode.

#include "platform/win/ServiceWrapper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not a failure, so Calls() returns an empty
// list as long as no systemctl call was logged.
std::string ReadFile(const fs::path& inPath)
{
	std::ifstream file(inPath);
	std::ostringstream text;
	text << file.rdbuf();
	return text.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// step reads or runs the file. Existing contents are replaced.
void WriteFile(const fs::path& inPath, const std::string& inText)
{
	std::ofstream(inPath) << inText;
}

// The link is resolved by the kernel's view of the running test binary, the same path the install
// is expected to write into ExecStart.
std::string ThisExecutable()
{
	return fs::read_symlink("/proc/self/exe").string();
}

// A folder of its own, with a systemctl first on PATH that logs each call as a line and
// answers is-active with 0 for the units named in "active".
class ServiceUnitsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// mkdtemp replaces the X characters in place, so this has to be a writable array and not a
		// pointer to a literal.
		char pattern[] = "/tmp/service-units-XXXXXX";
		ASSERT_NE(::mkdtemp(pattern), nullptr);
		fRoot = pattern;
		fs::create_directories(fRoot / "bin");
		fPlace.fFolder = (fRoot / "units").string();
		// User scope puts "--user" in front of each systemctl call, and the fake tool below counts
		// its arguments on that.
		fPlace.fUserScope = true;
		fs::create_directories(fPlace.fFolder);
		const fs::path tool = fRoot / "bin" / "systemctl";
		// For "--user is-active --quiet qzs-old.service", $2 is the verb and $4 the unit. grep -x
		// wants the whole line to match, so one unit name cannot pass for a longer one. Without an
		// "active" file grep fails, and the unit counts as stopped. The call is logged before the
		// answer, so queries appear in Calls() too.
		WriteFile(tool, "#!/bin/sh\necho \"$*\" >> '" + (fRoot / "calls").string() + "'\n"
			"if [ \"$2\" = is-active ]; then grep -qx \"$4\" '" + (fRoot / "active").string() + "' 2>/dev/null; exit $?; fi\nexit 0\n");
		// Without the execute bit the search along PATH would pass over this script and could
		// reach the machine's real systemctl.
		fs::permissions(tool, fs::perms::owner_all);
		const char* path = std::getenv("PATH");
		// Copied at once, because the pointer from getenv may not survive the setenv that follows.
		fOldPath = path ? path : "";
		::setenv("PATH", ((fRoot / "bin").string() + ":" + fOldPath).c_str(), 1);
	}
	void TearDown() override
	{
		::setenv("PATH", fOldPath.c_str(), 1);
		// With an error code remove_all reports a failure here instead of throwing out of the
		// teardown.
		std::error_code ignored;
		fs::remove_all(fRoot, ignored);
	}
	std::vector<std::string> Calls() const
	{
		std::vector<std::string> lines;
		std::istringstream text(ReadFile(fRoot / "calls"));
		for (std::string line; std::getline(text, line);)
			lines.push_back(line);
		return lines;
	}
	// A unit whose ExecStart names the test binary itself, which makes the install and the removal
	// of stopped services treat it as one of their own program's units.
	std::string UnitOfThisProgram(const std::string& inStructure) const
	{
		std::string unit;
		EXPECT_TRUE(BuildServiceUnit(ThisExecutable(), inStructure, {}, true, unit));
		return unit;
	}

	fs::path fRoot;
	VServiceUnitPlace fPlace;
	std::string fOldPath;
};

} // namespace

TEST(ServiceNames, FromTheStructureFile)
{
	// The unit name takes the file name without folder and last extension, in lower case, with
	// each byte such as a space or a UTF-8 byte written as a literal \x escape: "My Shop" becomes
	// my\x20shop. The display name keeps case and bytes. A path ending in a slash has no file name
	// and gives two empty names.
	const struct {
		const char* fStructure;
		const char* fUnit;
		const char* fDisplay;
	} cases[] = {
		{ "/srv/apps/Sales.QzB", "qzs-sales.service", "Qz Server: Sales" },
		{ "Sales.QzB", "qzs-sales.service", "Qz Server: Sales" },
		{ "/srv/My Shop.QzB", "qzs-my\\x20shop.service", "Qz Server: My Shop" },
		{ "/srv/a/b..c.QzB", "qzs-b..c.service", "Qz Server: b..c" },
		{ "/srv/Caf\xC3\xA9.QzB", "qzs-caf\\xc3\\xa9.service", "Qz Server: Caf\xC3\xA9" },
		{ "/srv/x/", "", "" },
	};
	for (const auto& test : cases) {
		EXPECT_EQ(GetServiceName(test.fStructure), test.fUnit) << test.fStructure;
		EXPECT_EQ(GetServiceDisplayName(test.fStructure), test.fDisplay) << test.fStructure;
	}
	// A prefixed service name is turned into its unit name, a finished unit name passes unchanged,
	// and a name without the prefix gives an empty string.
	EXPECT_EQ(ServiceUnitNameOf("QzS Sales"), "qzs-sales.service");
	EXPECT_EQ(ServiceUnitNameOf("qzs-sales.service"), "qzs-sales.service");
	EXPECT_EQ(ServiceUnitNameOf("Sales"), "");
}

TEST(ServiceUnitText, ArgumentsAreQuotedAsSystemdReadsThem)
{
	// In ExecStart systemd expands % as a specifier and $ as a variable, so both are doubled to
	// stay literal, while quotes and backslashes get a backslash. Control characters such as a
	// line break or a tab are refused.
	const struct {
		const char* fArgument;
		bool fWritable;
		const char* fQuoted;
	} cases[] = {
		{ "/srv/plain", true, "\"/srv/plain\"" },
		{ "/srv/with space/Sales.QzB", true, "\"/srv/with space/Sales.QzB\"" },
		{ "/srv/100%/x", true, "\"/srv/100%%/x\"" },
		{ "/srv/$HOME/x", true, "\"/srv/$$HOME/x\"" },
		{ "/srv/a\"b\\c", true, "\"/srv/a\\\"b\\\\c\"" },
		{ "/srv/line\nend", false, "" },
		{ "/srv/tab\there", false, "" },
	};
	for (const auto& test : cases) {
		std::string quoted;
		EXPECT_EQ(QuoteUnitArgument(test.fArgument, quoted), test.fWritable) << test.fArgument;
		if (test.fWritable) {
			EXPECT_EQ(quoted, test.fQuoted);
		}
	}

	// What the unit runs reads back to the very path, whatever it holds.
	for (const char* executable : { "/opt/qz/qzserver", "/opt/q z/100%/$x/\"q\"\\server" }) {
		std::string unit;
		ASSERT_TRUE(BuildServiceUnit(executable, "/srv/Sales.QzB", { "--users", "/srv/u" }, false, unit));
		EXPECT_EQ(GetUnitExecutable(unit), executable);
		EXPECT_NE(unit.find("\nType=notify\n"), std::string::npos);
		EXPECT_NE(unit.find("\nDescription=Qz Server: Sales\n"), std::string::npos);
		// The newline after the last argument shows that nothing follows the extra arguments on
		// the ExecStart line.
		EXPECT_NE(unit.find("\"-s\" \"/srv/Sales.QzB\" \"--users\" \"/srv/u\"\n"), std::string::npos) << unit;
		EXPECT_NE(unit.find("WantedBy=multi-user.target"), std::string::npos);
	}
	std::string unit;
	EXPECT_TRUE(BuildServiceUnit("/opt/qzserver", "/srv/50% off.QzB", {}, true, unit));
	// Specifiers are expanded in Description as well, so the percent sign of the file name is
	// doubled there too.
	EXPECT_NE(unit.find("\nDescription=Qz Server: 50%% off\n"), std::string::npos) << unit;
	EXPECT_FALSE(BuildServiceUnit("/opt/qzserver", "/srv/two\nlines/Sales.QzB", {}, true, unit));
	// The string still held the unit built just before, so this shows that a refusal clears the
	// output.
	EXPECT_TRUE(unit.empty());
	EXPECT_FALSE(BuildServiceUnit("/opt/qzserver", "/srv/Sales.QzB", { "--users", "a\rb" }, true, unit));
	// An executable without an absolute path is refused.
	EXPECT_FALSE(BuildServiceUnit("qzserver", "/srv/Sales.QzB", {}, true, unit));
	EXPECT_EQ(GetUnitExecutable("[Service]\nExecStart=\"/open/quote\n"), "");
}

TEST_F(ServiceUnitsTest, InstallWritesEnablesAndReplacesAStoppedUnitOfTheSameProgram)
{
	const fs::path units(fPlace.fFolder);
	// Two units stand ready: one runs this binary, the other a different program, and only the
	// first may be replaced.
	WriteFile(units / "qzs-old.service", UnitOfThisProgram("/srv/Old.QzB"));
	WriteFile(units / "qzs-other.service", "[Service]\nExecStart=\"/opt/another/qzserver\" \"-s\" \"/srv/Other.QzB\"\n");

	ASSERT_EQ(InstallService("/srv/Sales.QzB", { "--users", "/srv/users" }, fPlace), 0);
	const std::string unit = ReadFile(units / "qzs-sales.service");
	EXPECT_EQ(GetUnitExecutable(unit), ThisExecutable());
	EXPECT_NE(unit.find("\"-s\" \"/srv/Sales.QzB\" \"--users\" \"/srv/users\""), std::string::npos) << unit;
	EXPECT_FALSE(fs::exists(units / "qzs-old.service"));
	EXPECT_TRUE(fs::exists(units / "qzs-other.service")) << "another program's unit is not ours to delete";
	EXPECT_TRUE(IsServiceInstalled("/srv/Sales.QzB", fPlace));
	// The old unit is asked about before it is disabled, and the reload comes before the enable so
	// that systemd knows the new file. The other program's unit is never queried.
	const std::vector<std::string> expected{ "--user is-active --quiet qzs-old.service", "--user disable qzs-old.service", "--user daemon-reload", "--user enable qzs-sales.service" };
	EXPECT_EQ(Calls(), expected);

	ASSERT_TRUE(RemoveService("/srv/Sales.QzB", fPlace));
	EXPECT_FALSE(fs::exists(units / "qzs-sales.service"));
	EXPECT_FALSE(IsServiceInstalled("/srv/Sales.QzB", fPlace));
	// The log keeps growing through the test, so index 4 is the first call after the four of the
	// install.
	EXPECT_EQ(Calls().at(4), "--user disable qzs-sales.service");
	EXPECT_TRUE(RemoveService("/srv/Sales.QzB", fPlace)) << "a unit that is gone counts as removed";
}

TEST_F(ServiceUnitsTest, ARunningUnitOfTheSameProgramIsKeptAndRefusesTheInstall)
{
	const fs::path units(fPlace.fFolder);
	WriteFile(units / "qzs-old.service", UnitOfThisProgram("/srv/Old.QzB"));
	WriteFile(fRoot / "active", "qzs-old.service\n");
	// -2 stands for a running unit of the same program, and nothing is written.
	EXPECT_EQ(InstallService("/srv/Sales.QzB", {}, fPlace), -2);
	EXPECT_TRUE(fs::exists(units / "qzs-old.service"));
	EXPECT_FALSE(fs::exists(units / "qzs-sales.service"));
	// The running unit is still there, yet the result is -1: a path that cannot be written into a
	// unit is reported ahead of it.
	EXPECT_EQ(InstallService("/srv/bad\nname/Sales.QzB", {}, fPlace), -1);

	// Only the stopped ones go.
	WriteFile(units / "qzs-stopped.service", UnitOfThisProgram("/srv/Stopped.QzB"));
	EXPECT_TRUE(RemoveStoppedServices(fPlace));
	EXPECT_TRUE(fs::exists(units / "qzs-old.service"));
	EXPECT_FALSE(fs::exists(units / "qzs-stopped.service"));
}

TEST(ServiceNotify, DatagramsOnlyInServiceMode)
{
	char pattern[] = "/tmp/service-notify-XXXXXX";
	ASSERT_NE(::mkdtemp(pattern), nullptr);
	const std::string socketPath = std::string(pattern) + "/notify";
	// Bound before any report is sent, so each datagram waits in the socket's queue until the test
	// reads it.
	const int receiver = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	ASSERT_GE(receiver, 0);
	sockaddr_un address{};
	address.sun_family = AF_UNIX;
	std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socketPath.c_str());
	ASSERT_EQ(::bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
	const char* invocation = std::getenv("INVOCATION_ID");
	const bool hadInvocation = invocation != nullptr;
	// Kept as a copy for the end of the test. The variable is removed so that NOTIFY_SOCKET alone
	// stands for the manager's environment.
	const std::string oldInvocation = hadInvocation ? invocation : "";
	::unsetenv("INVOCATION_ID");
	::setenv("NOTIFY_SOCKET", socketPath.c_str(), 1);
	// Takes at most one datagram per call and does not block; an empty string means none was
	// waiting.
	auto received = [receiver] {
		char buffer[512];
		const ssize_t length = ::recv(receiver, buffer, sizeof(buffer), MSG_DONTWAIT);
		return length < 0 ? std::string() : std::string(buffer, size_t(length));
	};

	// Started by the manager but without "-s": a desktop process that says nothing.
	(void)PreInitServiceSupport({ "/srv/Sales.QzB" });
	EXPECT_FALSE(IsRunningAsService());
	EXPECT_TRUE(IsInteractionAllowed());
	ReportServiceRunning("listening");
	EXPECT_EQ(received(), "");

	(void)PreInitServiceSupport({ "-s", "/srv/Sales.QzB" });
	EXPECT_TRUE(IsRunningAsService());
	EXPECT_FALSE(IsInteractionAllowed());
	// The start stays pending until the running report below, which moves the status on as well as
	// sending READY.
	EXPECT_EQ(GetServiceStatus(), kServiceStartPending);
	ReportServiceRunning("listening on\n127.0.0.1:1");
	// A newline separates the assignments in a notify datagram, so the one inside the status text
	// becomes a space.
	EXPECT_EQ(received(), "READY=1\nSTATUS=listening on 127.0.0.1:1");
	EXPECT_EQ(GetServiceStatus(), kServiceRunning);
	ReportServiceStopping();
	EXPECT_EQ(received(), "STOPPING=1");
	EXPECT_EQ(GetServiceStatus(), kServiceStopPending);
	EXPECT_EQ(InstallService("/srv/Sales.QzB", {}, VServiceUnitPlace{ std::string(pattern), true }), 0) << "a service installs nothing";
	EXPECT_FALSE(fs::exists(std::string(pattern) + "/qzs-sales.service"));

	::unsetenv("NOTIFY_SOCKET");
	(void)PreInitServiceSupport({ "-s", "/srv/Sales.QzB" });
	// The mode is decided anew at each PreInitServiceSupport call, so the service mode set earlier
	// does not linger.
	EXPECT_FALSE(IsRunningAsService()) << "without the manager's environment \"-s\" is not enough";
	if (hadInvocation)
		::setenv("INVOCATION_ID", oldInvocation.c_str(), 1);
	::close(receiver);
	std::error_code ignored;
	fs::remove_all(pattern, ignored);
}
