// PHP calls through the interpreter pool against Debian's php-cgi: scripts and functions on
// loopback ports, PHP's errors, the restart before the request quota, the refusal of an address
// that is not a loopback one, the stale interpreters an open kills, and the decoding of answers.

#include "platform/base/VErrorContext.h"
#include "platform/base/VProcess.h"
#include "platform/link/VProcessLauncher.h"
#include "web/php/VCallScriptPHP.h"

#include "SocketLines.h"

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ulmo::VString;

// A port P with P and P + 1 both free now.
uint16_t FreePortPair()
{
	// The bind to port 0 lets the system pick P, and getsockname tells which one it was. Both
	// sockets are closed again before P is returned, so nothing reserves the pair between this
	// check and the interpreters' own bind.
	for (int attempt = 0; attempt < 50; ++attempt) {
		int first = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		::bind(first, reinterpret_cast<sockaddr*>(&address), sizeof(address));
		socklen_t length = sizeof(address);
		::getsockname(first, reinterpret_cast<sockaddr*>(&address), &length);
		uint16_t port = ntohs(address.sin_port);
		int second = ::socket(AF_INET, SOCK_STREAM, 0);
		address.sin_port = htons(uint16_t(port + 1));
		// The bound on P is tested before the second bind, so P + 1 stays inside 16 bits. A taken
		// P + 1 costs one attempt and the loop asks for another P.
		bool pair = port < 65000 && ::bind(second, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
		::close(first);
		::close(second);
		if (pair)
			return port;
	}
	// Zero means that fifty attempts found no pair; SetUp stops the test on it.
	return 0;
}

// Signal 0 delivers nothing and just reports whether the process exists. The guard matters because
// the pool answers -1 for a port without an interpreter, and kill takes 0 and negative values as
// groups of processes.
bool IsAlive(pid_t inPID) { return inPID > 0 && ::kill(inPID, 0) == 0; }

// Whether our child ends within two seconds (it is reaped then).
bool EndsSoon(pid_t inPID)
{
	// 400 rounds of 5 ms make the two seconds. With WNOHANG waitpid returns 0 while the child
	// still runs, so the loop goes on polling instead of blocking.
	for (int i = 0; i < 400; ++i) {
		int status = 0;
		if (::waitpid(inPID, &status, WNOHANG) == inPID)
			return true;
		::usleep(5000);
	}
	return false;
}

// The pool is one object shared by the tests of this process, so its address, port and child count
// are set anew before each test and its interpreters are quit afterwards. Tests that need other
// values change them after SetUp.
class PHPCallTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fPort = FreePortPair();
		ASSERT_NE(fPort, 0);
		VPHPFastCGIHandler& pool = VPHPFastCGIHandler::Get();
		pool.SetSetting(kPHPAddress, VString("127.0.0.1"));
		pool.SetSetting(kPHPPort, fPort);
		// Even with five children the first test expects listeners on fPort and fPort + 1 alone,
		// which is why a pair of free ports is enough.
		pool.SetSetting(kPHPChildren, 5);
		qztest::WriteFile(fFolder.GetPath() / "hello.php", "<?php echo 'hello';\n");
		qztest::WriteFile(fFolder.GetPath() / "stderr.php", "<?php error_log('to the log'); echo 'body';\n");
	}
	// This also runs after a test that has already quit its interpreters or has started none, and
	// success is expected then too.
	void TearDown() override { EXPECT_TRUE(QuitPHPInterpreters(true, true)); }

	// The file need not exist: the path of missing.php is built the same way.
	VString Script(const char* inName) const
	{
		VString path;
		path.FromUTF8((fFolder.GetPath() / inName).string());
		return path;
	}

	// Listening sockets of our interpreters (the processes of their groups), as "address:port".
	std::set<std::string> ListeningAddresses(const std::set<pid_t>& inLeaders)
	{
		std::set<std::string> found;
		std::string output = qztest::RunCommand("ss -ltnpH 2>/dev/null").fOutput;
		size_t start = 0;
		// A line counts once its line break is found, so a cut last line is ignored.
		for (size_t end = output.find('\n'); end != std::string::npos; start = end + 1, end = output.find('\n', start)) {
			std::string line = output.substr(start, end - start);
			size_t pid = line.find("pid=");
			if (line.find("php-cgi") == std::string::npos || pid == std::string::npos)
				continue;
			// The pid shown for a socket may be that of a child process, so it is matched through
			// its process group, whose leader is the pid the pool knows. stol stops at the first
			// character that is no digit: "pid=1234,fd=3" gives 1234.
			if (!inLeaders.count(::getpgid(pid_t(std::stol(line.substr(pid + 4))))))
				continue;
			const std::vector<std::string> fields = SocketLineFields(line);
			// Field 3 is the local address; a shorter line is skipped rather than read past its
			// end.
			if (fields.size() > 3)
				found.insert(fields[3]);
		}
		return found;
	}

	// The program's folders (its share folder, where the bootstrap lies) come from it.
	ulmo::VProcess fProcess;
	uint16_t fPort = 0;
	qztest::TempFolder fFolder{ "qz-php" };
};

// One call object serves the runs in turn, so the checks after a run also show that its results
// replace those of the run before.
TEST_F(PHPCallTest, RunsScriptsAndFunctionsOnLoopbackPortsOnly)
{
	ulmo::VRefPtr<VCallScriptPHP> call(new VCallScriptPHP(nullptr, nullptr, 1), false);
	ASSERT_EQ(call->Run(Script("hello.php"), VString(), nullptr), 0);
	EXPECT_EQ(call->GetBody(), "hello");
	EXPECT_FALSE(call->HasErrors());

	// Arguments travel as a JSON array, one element per parameter of the PHP function.
	VString arguments("[\"abc\"]");
	// With an empty script path and a function name, PHP's own function is called and its value is
	// read from the function result, not from the body.
	ASSERT_EQ(call->Run(VString(), VString("strtoupper"), &arguments), 0);
	EXPECT_EQ(call->GetFunctionResult(), "ABC");

	VPHPFastCGIHandler& pool = VPHPFastCGIHandler::Get();
	pid_t first = pool.GetInterpreterProcessID(fPort), second = pool.GetInterpreterProcessID(uint16_t(fPort + 1));
	EXPECT_TRUE(IsAlive(first));
	EXPECT_TRUE(IsAlive(second));
	std::string p = std::to_string(fPort), q = std::to_string(fPort + 1);
	EXPECT_EQ(ListeningAddresses({ first, second }), (std::set<std::string>{ "127.0.0.1:" + p, "127.0.0.1:" + q }));

	// PHP's own log goes to the FastCGI error stream: the call is marked failed.
	ASSERT_EQ(call->Run(Script("stderr.php"), VString(), nullptr), 0);
	EXPECT_TRUE(call->HasErrors());
	EXPECT_EQ(call->GetBody(), "body");
	bool listed = false;
	for (const auto& [name, value] : call->GetErrorFields())
		listed = listed || (name == "X-QzPHP-Error-php-interpreter" && value.find("to the log") != std::string::npos);
	EXPECT_TRUE(listed);

	EXPECT_EQ(call->Run(Script("missing.php"), VString(), nullptr), ulmo::VE_FILE_NOT_FOUND);

	EXPECT_TRUE(QuitPHPInterpreters(true, false));
	EXPECT_EQ(pool.GetInterpreterProcessID(fPort), -1);
	// The system may give a freed pid to another program, so a live pid is a failure only if its
	// executable is still php-cgi.
	for (pid_t pid : { first, second }) {
		EXPECT_FALSE(IsAlive(pid) && ulmo::VProcessLauncher::GetProcessPath(pid).find("php-cgi") != std::string::npos) << pid;
	}
}

// With a quota of 100, calls 1 to 90 must reach the same process and call 91 must find a new one,
// so the change comes before PHP would end the interpreter by itself.
TEST_F(PHPCallTest, InterpreterIsRestartedBeforeItsQuota)
{
	VPHPFastCGIHandler& pool = VPHPFastCGIHandler::Get();
	// A single child leaves one interpreter to count requests, so the pid at fPort tells whether
	// it was replaced.
	pool.SetSetting(kPHPChildren, 1);
	pool.SetSetting(kPHPMaxRequests, 100);
	ulmo::VRefPtr<VCallScriptPHP> call(new VCallScriptPHP(nullptr, nullptr, 1), false);
	ASSERT_EQ(call->Run(Script("hello.php"), VString(), nullptr), 0);
	pid_t original = pool.GetInterpreterProcessID(fPort);
	ASSERT_TRUE(IsAlive(original));
	for (int request = 2; request <= 90; ++request)
		ASSERT_EQ(call->Run(Script("hello.php"), VString(), nullptr), 0) << request;
	EXPECT_EQ(pool.GetInterpreterProcessID(fPort), original);
	ASSERT_EQ(call->Run(Script("hello.php"), VString(), nullptr), 0);
	pid_t renewed = pool.GetInterpreterProcessID(fPort);
	EXPECT_NE(renewed, original);
	EXPECT_TRUE(IsAlive(renewed));
	// A further call shows that the new process really serves, not just that it exists.
	ASSERT_EQ(call->Run(Script("hello.php"), VString(), nullptr), 0);
	EXPECT_EQ(call->GetBody(), "hello");
}

TEST_F(PHPCallTest, AddressThatIsNoLoopbackStartsNothing)
{
	VPHPFastCGIHandler& pool = VPHPFastCGIHandler::Get();
	// Overrides the loopback address from SetUp; the refusal must come before a process is
	// started, hence the pid of -1 below.
	pool.SetSetting(kPHPAddress, VString("0.0.0.0"));
	ulmo::VRefPtr<VCallScriptPHP> call(new VCallScriptPHP(nullptr, nullptr, 1), false);
	ulmo::StErrorContextInstaller errors(false);
	EXPECT_EQ(call->Run(Script("hello.php"), VString(), nullptr), kFastCGINoInterpreter);
	EXPECT_EQ(pool.GetInterpreterProcessID(fPort), -1);
	EXPECT_TRUE(call->GetBody().empty());
}

TEST_F(PHPCallTest, PreparedPhpIniPrependsTheBootstrapOnce)
{
	VString resources;
	resources.FromUTF8(fFolder.GetPath().string());
	std::string bootstrap = GetBootstrapScriptPath(true).ToUTF8();
	ASSERT_FALSE(bootstrap.empty());
	std::string line = "auto_prepend_file = \"" + bootstrap + "\"";
	std::filesystem::path ini = fFolder.GetPath() / "php.ini";
	struct Case {
		const char* fName;
		std::string fBefore; // empty: no php.ini yet
		bool fRewritten;
	};
	// An earlier setting must be commented out and ours added, a line that is already there must
	// leave the file byte for byte as it was, and a missing file must be created. Leading blanks
	// do not hide a setting in either of the first two cases.
	const Case cases[] = {
		{ "an earlier setting at a line's start", "memory_limit = 64M\n  auto_prepend_file = \"/other.php\"\n", true },
		{ "the line already at a line's start", "memory_limit = 64M\n\t" + line + "\n", false },
		{ "no php.ini", "", true },
	};
	for (const Case& c : cases) {
		// The file written for the previous case would otherwise still be there when the last case
		// expects none.
		std::filesystem::remove(ini);
		if (!c.fBefore.empty())
			qztest::WriteFile(ini, c.fBefore);
		// Forgets the preparation made for the previous case, since all cases use the same folder.
		ClearPhpIniPrepared();
		PreparePhpIni(resources);
		std::string after = qztest::ReadFile(ini);
		if (!c.fRewritten) {
			EXPECT_EQ(after, c.fBefore) << c.fName;
			continue;
		}
		// Our line has to be the last thing in the file, closed by a carriage return: the final
		// line.size() + 1 bytes are compared.
		EXPECT_EQ(after.substr(after.size() - line.size() - 1), line + "\r") << c.fName;
		EXPECT_EQ(after.find("\n  auto_prepend_file"), std::string::npos) << c.fName;
		if (!c.fBefore.empty()) {
			EXPECT_NE(after.find(";auto_prepend_file = \"/other.php\""), std::string::npos) << c.fName;
		}
	}

	// An interpreter started with it runs the bootstrap both prepended and as the script.
	PHPCallSite site;
	// This is the folder whose php.ini the last case has just created, so the interpreter started
	// below reads that file.
	site.fResourcesFolder = resources;
	VPHPFastCGIHandler& pool = VPHPFastCGIHandler::Get();
	ASSERT_TRUE(pool.StartInterpreters(site));
	VFastCGI* client = pool.AcquireClient(site);
	ASSERT_NE(client, nullptr);
	// The probe's request is not one of ours: the prepended bootstrap leaves it to the script.
	EXPECT_TRUE(ProbeInterpreter(*client));
	// The client that carried the probe is used again, so a new request has to begin before its
	// parameters are set.
	client->BeginRequest(1, VFastCGI::kRoleResponder);
	client->SetExtraParam("SCRIPT_FILENAME", bootstrap);
	// This parameter marks the request as ours; the probe went without it.
	client->SetExtraParam("_Qz_IsCalledFromQz", "yes");
	client->SetExtraParam("_Qz_FunctionName", "strrev");
	client->SetExtraParam("_Qz_FunctionParams", "[\"abc\"]");
	std::string out, err;
	EXPECT_EQ(client->SendRequest(&out, &err, nullptr, nullptr), 0);
	EXPECT_EQ(err, "");
	// strrev turns "abc" into "cba", and the header carries that result in encoded form. Finding
	// it shows that the bootstrap ran the function although it was also prepended to itself.
	EXPECT_NE(out.find("X-Qz-FunctionResult: Y2Jh"), std::string::npos) << out;
	// The client goes back to the pool first, while our reference still keeps it valid; the
	// reference is dropped after that.
	pool.ReleaseClient(client);
	client->Release();
	ClearPhpIniPrepared();
}

// A pid alone does not identify a process, because the system uses pids again. The first case
// keeps the path right and shifts the start time by one, and the process must survive.
TEST(PHPStaleInterpretersTest, KillsOnlyTheProcessBothPathAndStartTimeMatch)
{
	qztest::TempFolder folder("qz-php-pids");
	VString pidFolder;
	pidFolder.FromUTF8(folder.GetPath().string());
	struct Case {
		const char* fName;
		bool fSameStart;
		bool fKilled;
	};
	const Case cases[] = {
		{ "another start time", false, false },
		{ "the same process", true, true },
	};
	for (const Case& c : cases) {
		ulmo::VProcessLauncher sleeper;
		sleeper.SetArguments({ "sleep", "30" });
		sleeper.SetWaitClosingChildProcess(0);
		ASSERT_EQ(sleeper.Start(), 0) << c.fName;
		pid_t pid = sleeper.GetProcessID();
		std::string content = VFastCGILauncher::PidFileContent(pid);
		ASSERT_FALSE(content.empty()) << c.fName;
		if (!c.fSameStart)
			content = ulmo::VProcessLauncher::GetProcessPath(pid) + "\n" + std::to_string(ulmo::VProcessLauncher::GetProcessStartTime(pid) + 1);
		std::filesystem::path file = folder.GetPath() / VFastCGILauncher::PidFileName(pid).ToUTF8();
		qztest::WriteFile(file, content);
		KillStaleInterpreters(pidFolder);
		// The pid file goes in both cases, whether or not its process was killed.
		EXPECT_FALSE(std::filesystem::exists(file)) << c.fName;
		bool ended = EndsSoon(pid);
		EXPECT_EQ(ended, c.fKilled) << c.fName;
		// The survivor is ended and reaped here, so no sleeping child outlives its case.
		if (!ended) {
			::kill(pid, SIGKILL);
			EXPECT_TRUE(EndsSoon(pid)) << c.fName;
		}
	}
}

TEST(PHPAnswerDecodingTest, SplitsHeadersBodyResultAndErrors)
{
	struct Case {
		const char* fName;
		bool fRaw;
		std::string fStdout;
		std::string fStderr;
		std::string fBody;
		std::string fResult;
		size_t fHeaders;
		bool fErrors;
	};
	// The function result is taken out of the header list, so this answer with two header lines
	// counts one header.
	const std::string answer = "Content-Type: text/plain\r\nX-Qz-FunctionResult: aGVsbG8=\r\n\r\nthe body";
	// Without a colon in the first 150 bytes the whole output is body, even though a header-like
	// line follows. Error headers go to the error fields and not to the header count. The last
	// case separates headers from body with bare line feeds, and text on standard error marks the
	// call failed although its status is 200.
	const Case cases[] = {
		{ "headers, result and body", false, answer, "", "the body", "hello", 1, false },
		{ "raw result keeps the header lines", true, answer, "", answer, "hello", 1, false },
		{ "no colon in the first 150 bytes", false, std::string(150, 'x') + "\r\nName: value\r\n\r\n", "", std::string(150, 'x') + "\r\nName: value\r\n\r\n", "", 0, false },
		{ "an error header", false, "X-QzPHP-Error-Message: boom\r\n\r\nrest", "", "rest", "", 0, true },
		{ "standard error with a good answer", false, "Status: 200\n\nok", "warned", "ok", "", 1, true },
	};
	for (const Case& c : cases) {
		// Decoding needs no interpreter: the two streams are handed over as texts.
		VCallScriptPHP call(nullptr, nullptr, 1);
		if (c.fRaw)
			call.SetOption(VCallScriptPHP::kOptionRawResult, VString(), 1, false);
		call.DecodeResult(c.fStdout, c.fStderr);
		EXPECT_EQ(call.GetBody(), c.fBody) << c.fName;
		EXPECT_EQ(call.GetFunctionResult(), c.fResult) << c.fName;
		EXPECT_EQ(call.GetHeaders().size(), c.fHeaders) << c.fName;
		EXPECT_EQ(call.HasErrors(), c.fErrors) << c.fName;
		if (!c.fStderr.empty()) {
			ASSERT_FALSE(call.GetErrorFields().empty()) << c.fName;
			// The entry made from standard error comes last in the list.
			EXPECT_EQ(call.GetErrorFields().back().first, "X-QzPHP-Error-php-interpreter") << c.fName;
		}
	}
}

} // namespace
