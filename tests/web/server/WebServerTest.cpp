// The web server as a user meets it: the fixture application tests/fixtures/web/site built
// with qzapp, served with qzapp serve on a loopback port the system chooses, and asked with
// curl. Every request is bounded in time. Sections: the served site; action, REST and page
// URLs and the connection method's fallback; authentication and files; compression, keep-alive,
// forms and request commands; sessions and their processes; settings; raw exchanges (requests
// the server cannot read, the server's own answers to OPTIONS * and CONNECT); sessions whose
// first request failed; the limits of sessions and workers, the stop, open servers without
// passwords and qz serving from its start.

#include "app/ProgramEntry.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// One served application: built into a temporary folder (the build copies its WebFolder/),
// then served until stopped.
class ServedSite {
public:
	// inSettings: the settings file of the build (the fixture's when empty); inMaxRequest, when
	// not 0, the structure's 'rmax' resource (the largest request); inLeftOut: files of the
	// fixture the build goes without.
	explicit ServedSite(const std::string& inSettings = {}, int32_t inMaxRequest = 0, const std::vector<std::string>& inLeftOut = {})
	{
		fs::copy(fs::path(QZ_FIXTURES_DIR) / "web" / "site", fFolder.Path("site"), fs::copy_options::recursive);
		for (const std::string& file : inLeftOut)
			fs::remove(fFolder.Path("site/" + file));
		if (!inSettings.empty())
			qztest::WriteFile(fFolder.Path("site/settings.QzSettings"), inSettings);
		qztest::ToolRun build = qztest::RunTool(QZ_QZAPP_PATH, "build " + qztest::Quote(fFolder.Path("site")) + " " + qztest::Quote(fFolder.Path("out")));
		if (build.fStatus != 0) {
			ADD_FAILURE() << build.fOutput;
			return;
		}
		if (inMaxRequest != 0) {
			qztest::WriteFile(fFolder.Path("rmax"), std::string(reinterpret_cast<const char*>(&inMaxRequest), sizeof(inMaxRequest)));
			qztest::ToolRun put = qztest::RunTool(QZ_QZAPP_PATH, "res put " + qztest::Quote(fFolder.Path("out/Site.qzbase/Site.QzB")) + " rmax -1 " + qztest::Quote(fFolder.Path("rmax")));
			if (put.fStatus != 0) {
				ADD_FAILURE() << put.fOutput;
				return;
			}
		}
		Start();
	}
	// What the server wrote on its standard error shows with the test's, once it ended.
	~ServedSite()
	{
		(void)Stop();
		std::cerr << Log();
	}

	bool IsServing() const { return fPort > 0; }
	int Port() const { return fPort; }
	std::string URL(const std::string& inPath) const { return "http://127.0.0.1:" + std::to_string(fPort) + inPath; }
	std::string WebFolder() const { return fFolder.Path("out/Site.qzbase/WebFolder"); }
	std::string Path(const std::string& inName) const { return fFolder.Path(inName); }
	// What the server wrote on its standard error, its log, so far.
	std::string Log() const { return qztest::ReadFile(fFolder.Path("server.log")); }

	// curl's standard output for the arguments, at most 10 seconds.
	std::string Curl(const std::string& inArguments) const
	{
		return qztest::RunCommand("curl -s --max-time 10 " + inArguments).fOutput;
	}

	// SIGTERM, then the exit status (-1 when it did not end within 15 seconds, then killed).
	int Stop()
	{
		if (fPid <= 0)
			return -1;
		kill(fPid, SIGTERM);
		int status = 0;
		for (int i = 0; i < 300; ++i) {
			pid_t done = waitpid(fPid, &status, WNOHANG);
			if (done == fPid) {
				fPid = -1;
				return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		kill(fPid, SIGKILL);
		waitpid(fPid, &status, 0);
		fPid = -1;
		return -1;
	}

private:
	void Start()
	{
		int out[2];
		if (pipe(out) != 0)
			return;
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
		posix_spawn_file_actions_addclose(&actions, out[0]);
		const std::string log = fFolder.Path("server.log");
		posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		std::string structure = fFolder.Path("out/Site.qzbase/Site.QzB");
		const char* argv[] = { QZ_QZAPP_PATH, "serve", structure.c_str(), "--listen", "127.0.0.1:0", nullptr };
		qztest::UseProcessFolderHomeWhereUnset();
		if (posix_spawn(&fPid, QZ_QZAPP_PATH, &actions, nullptr, const_cast<char**>(argv), environ) != 0)
			fPid = -1;
		posix_spawn_file_actions_destroy(&actions);
		close(out[1]);
		// "listening on 127.0.0.1:PORT", within 20 seconds.
		std::string line;
		pollfd wait{ out[0], POLLIN, 0 };
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while (fPid > 0 && line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
			if (poll(&wait, 1, 200) > 0) {
				char buffer[256];
				ssize_t n = read(out[0], buffer, sizeof(buffer));
				if (n <= 0)
					break;
				line.append(buffer, size_t(n));
			}
		}
		close(out[0]);
		size_t colon = line.rfind(':');
		if (line.rfind("listening on ", 0) == 0 && colon != std::string::npos)
			fPort = std::atoi(line.c_str() + colon + 1);
		else
			ADD_FAILURE() << "qzapp serve said: " << line;
	}

	qztest::TempFolder fFolder{ "qz-web" };
	pid_t fPid = -1;
	int fPort = 0;
};

// The status line's code and the body of an answer read with curl -i.
struct Answer {
	int fStatus = 0;
	std::string fHead, fBody;
	bool Has(const std::string& inField) const { return fHead.find(inField) != std::string::npos; }
};

Answer Parse(const std::string& inOutput)
{
	Answer answer;
	size_t end = inOutput.find("\r\n\r\n");
	answer.fHead = inOutput.substr(0, end);
	answer.fBody = end == std::string::npos ? std::string() : inOutput.substr(end + 4);
	if (inOutput.rfind("HTTP/", 0) == 0)
		answer.fStatus = std::atoi(inOutput.c_str() + inOutput.find(' ') + 1);
	return answer;
}

std::vector<std::string> Split(const std::string& inText, char inSeparator)
{
	std::vector<std::string> parts;
	size_t start = 0;
	for (size_t at; (at = inText.find(inSeparator, start)) != std::string::npos; start = at + 1)
		parts.push_back(inText.substr(start, at - start));
	parts.push_back(inText.substr(start));
	return parts;
}

// The value of the first "Set-Cookie: NAME=" field of a head, and the attributes after it.
bool FindCookie(const std::string& inHead, const std::string& inName, std::string& outValue, std::string& outAttributes)
{
	const std::string field = "Set-Cookie: " + inName + "=";
	size_t at = inHead.find(field);
	if (at == std::string::npos)
		return false;
	size_t end = inHead.find("\r\n", at);
	std::string cookie = inHead.substr(at + field.size(), end == std::string::npos ? std::string::npos : end - at - field.size());
	size_t semicolon = cookie.find(';');
	outValue = cookie.substr(0, semicolon);
	outAttributes = semicolon == std::string::npos ? std::string() : cookie.substr(semicolon);
	return true;
}

// 32 hexadecimal digits of a UUID of version 4 (random) and of the RFC 4122 variant.
bool IsVersion4UUID(const std::string& inText)
{
	return std::regex_match(inText, std::regex("[0-9A-F]{12}4[0-9A-F]{3}[89AB][0-9A-F]{15}"));
}

// The fixture as it stands (web passwords of kind 1, variables filled from forms), with
// requests of at most 100 KiB.
class WebServer : public ::testing::Test {
protected:
	static void SetUpTestSuite() { sSite = new ServedSite({}, 102400); }
	static void TearDownTestSuite()
	{
		delete sSite;
		sSite = nullptr;
	}
	void SetUp() override { ASSERT_TRUE(sSite && sSite->IsServing()); }
	Answer Get(const std::string& inPath, const std::string& inOptions = {}) { return Parse(sSite->Curl("-i " + inOptions + " " + qztest::Quote(sSite->URL(inPath)))); }

	static ServedSite* sSite;
};

ServedSite* WebServer::sSite = nullptr;

TEST_F(WebServer, ActionURLsRunOnlyPublishedMethods)
{
	Answer hello = Get("/QZAction/Hello/World?x=1");
	EXPECT_EQ(hello.fStatus, 200);
	EXPECT_EQ(hello.fBody, "Hello /World?x=1");
	EXPECT_TRUE(hello.Has("Content-Type: text/html; charset=UTF-8")) << hello.fHead;
	EXPECT_TRUE(hello.Has("Expires: ")) << hello.fHead;
	EXPECT_EQ(Get("/qzaction/Hello").fBody, "Hello ");
	for (const char* path : { "/qzaction/Secret", "/qzaction/", "/qzaction/a@b", "/qzaction/Missing", "/nothing.html" }) {
		Answer answer = Get(path);
		EXPECT_EQ(answer.fStatus, 404) << path;
		EXPECT_EQ(answer.fBody, "") << path;
	}
}

// The REST entry: a POST with a JSON array of parameters runs a method published for mobile
// access, behind "onRESTAuthentication" (rest and its password), and answers {"result": ...}.
TEST_F(WebServer, RESTCallsRunPublishedMethodsWithTheirParametersAsValues)
{
	const std::string json = "-u rest:secret -H 'Content-Type: application/json' ";
	Answer sum = Get("/rest/$method/RESTSum", json + "--data '[2,3.5,\"Fibonacci(20)\"]'");
	EXPECT_EQ(sum.fStatus, 200) << sum.fBody;
	EXPECT_TRUE(sum.Has("Content-Type: application/json")) << sum.fHead;
	// The text is handed over as it came, never evaluated.
	EXPECT_EQ(sum.fBody, R"j({"result":{"sum":5.5,"text":"Fibonacci(20)"}})j");
	Answer table = Get("/REST/T/$method/RESTText", json + "--data '[\"été\"]'");
	EXPECT_EQ(table.fStatus, 200) << table.fBody;
	EXPECT_EQ(table.fBody, R"({"result":{"length":3,"text":"été"}})");

	// A result marking a table's selection answers the records of that selection.
	Answer records = Get("/rest/T/$method/RESTRecords", json + "--data '[2]'");
	EXPECT_EQ(records.fStatus, 200) << records.fBody;
	EXPECT_EQ(records.fBody.rfind("{\"result\":[{\"F\":", 0), 0u) << records.fBody;
	EXPECT_NE(records.fBody.find("{\"F\":\"rest1\"}"), std::string::npos) << records.fBody;
	EXPECT_NE(records.fBody.find("{\"F\":\"rest2\"}"), std::string::npos) << records.fBody;
	EXPECT_EQ(records.fBody.find("__$"), std::string::npos) << records.fBody;
	Answer noTable = Get("/rest/$method/RESTNoTable", json + "--data '[]'");
	EXPECT_EQ(noTable.fBody, R"({"result":{"__$SELECTION":true,"__$TABLE":99}})");
	// A name is read with its escapes undone: a method whose name holds a space.
	Answer spaced = Get("/rest/$method/REST%20Spaced", json + "--data '[\"x\"]'");
	EXPECT_EQ(spaced.fStatus, 200) << spaced.fBody;
	EXPECT_EQ(spaced.fBody, R"({"result":"x"})");

	struct Refused {
		const char* fPath;
		std::string fOptions;
		int fStatus;
		const char* fInBody;
	};
	const Refused refused[] = {
		// Unknown or not published for REST (the body is not even read): the name in parentheses.
		{ "/rest/$method/Missing", json + "--data '[]'", 404, "\"message\":\"(Missing)\"" },
		{ "/rest/$method/RESTHidden", json + "--data '[]'", 404, "(RESTHidden)" },
		{ "/rest/$method/RESTHidden", json + "--data 'not json'", 404, "-10508" },
		{ "/rest/X/$method/RESTText", json + "--data '[]'", 404, "(RESTText)" },
		{ "/rest/$method/RESTSum", "-u rest:wrong --data '[1,2,\"\"]'", 401, "Unauthorized" },
		{ "/rest/$method/RESTSum", "--data '[1,2,\"\"]'", 401, "Unauthorized" },
		{ "/rest/$method/RESTSum", json + "--data '{\"a\":1}'", 400, "no JSON array" },
		{ "/rest/$method/RESTSum", json + "--data '[1,'", 400, "no JSON array" },
		{ "/rest/$method/RESTSum", "-u rest:secret", 405, "with POST" },
	};
	for (const Refused& row : refused) {
		Answer answer = Get(row.fPath, row.fOptions);
		EXPECT_EQ(answer.fStatus, row.fStatus) << row.fPath << " " << row.fOptions << "\n" << answer.fHead << answer.fBody;
		EXPECT_NE(answer.fBody.find(row.fInBody), std::string::npos) << row.fPath << " " << row.fOptions << ": " << answer.fBody;
		if (row.fStatus == 401) {
			EXPECT_TRUE(answer.Has("WWW-Authenticate: Basic")) << answer.fHead;
		}
	}
}

// Without "onRESTAuthentication" the web settings' REST group decides, under their prefix:
// group 0 lets everyone call, a group no user belongs to no one.
TEST(WebServerREST, TheRESTGroupAdmitsCallersWithoutTheAuthenticationMethod)
{
	const std::string leftOut = "database/onRESTAuthentication.qzm";
	const std::string json = "-s -i --max-time 10 -H 'Content-Type: application/json' --data '[1,2,\"x\"]' ";
	struct Row {
		const char* fREST;
		const char* fPath;
		const char* fCredentials;
		int fStatus;
	};
	const Row rows[] = {
		{ "<rest rest_prefix=\"api\"/>", "/api/$method/RESTSum", "", 200 },
		{ "<rest rest_prefix=\"api\"/>", "/rest/$method/RESTSum", "", 404 },
		{ "<rest><access read_write=\"7\"/></rest>", "/rest/$method/RESTSum", "", 401 },
	};
	for (const Row& row : rows) {
		ServedSite site(std::string("<preferences><com.qz><web><standalone_server>") + row.fREST + "</standalone_server></web></com.qz></preferences>", 0, { leftOut });
		ASSERT_TRUE(site.IsServing());
		Answer answer = Parse(qztest::RunCommand("curl " + json + row.fCredentials + qztest::Quote(site.URL(row.fPath))).fOutput);
		EXPECT_EQ(answer.fStatus, row.fStatus) << row.fREST << " " << row.fPath << "\n" << answer.fHead << answer.fBody;
		if (row.fStatus == 200) {
			EXPECT_EQ(answer.fBody, R"({"result":{"sum":3,"text":"x"}})");
		}
	}
}

// A failing method's request gets the standard HTML error page of the shipped stylesheet,
// which tells the client nothing of the method, its line, its text or the error; the server's
// log has them.
TEST_F(WebServer, AFailingMethodAnswersTheErrorPageAndLogsWhy)
{
	Answer fails = Get("/qzaction/Fails");
	EXPECT_EQ(fails.fStatus, 500);
	EXPECT_TRUE(fails.Has("Content-Type: text/html; charset=UTF-8")) << fails.fHead;
	EXPECT_TRUE(fails.Has("Cache-Control: no-cache")) << fails.fHead;
	EXPECT_NE(fails.fBody.find("<title>Internal Server Error</title>"), std::string::npos) << fails.fBody;
	for (const char* secret : { "Fails", "aX", "$y", "line", "out of range", "QzRT", "Web Process" })
		EXPECT_EQ(fails.fBody.find(secret), std::string::npos) << secret << " in\n" << fails.fBody;
	EXPECT_EQ(fails.fBody.find("not reached"), std::string::npos);
	const std::string log = sSite->Log();
	EXPECT_NE(log.find("web request GET /qzaction/Fails failed in method Fails, line 3 ($y:=aX{5}): "), std::string::npos) << log;
	EXPECT_NE(log.find("out of range"), std::string::npos) << log;

	Answer marked = Get("/qzaction/FailsMarked");
	EXPECT_EQ(marked.fStatus, 500);
	EXPECT_EQ(marked.fBody.find("bold"), std::string::npos) << marked.fBody;
	EXPECT_NE(sSite->Log().find("<b>bold</b> & 'quoted'"), std::string::npos) << sSite->Log();
	// The methods that do not fail answer as before.
	EXPECT_EQ(Get("/qzaction/Hello/x").fBody, "Hello /x");
}

// A request line whose target is in absolute form, as a proxy's client sends it, is served as
// its path.
TEST_F(WebServer, AnAbsoluteTargetIsServedAsItsPath)
{
	for (const std::string path : { "/qzaction/Hello/x", "/index.html" }) {
		const Answer plain = Get(path);
		ASSERT_EQ(plain.fStatus, 200) << path;
		const Answer absolute = Get("/", "--request-target " + qztest::Quote(sSite->URL(path)));
		EXPECT_EQ(absolute.fStatus, 200) << path;
		EXPECT_EQ(absolute.fBody, plain.fBody) << path;
	}
	// A target of no form the server takes is refused, before any handler sees it.
	for (const char* target : { "http:///qzaction/Hello/x", "http://[::1/qzaction/Hello/x", "http://127.0.0.1:99999/", "qzaction/Hello/x", "*" })
		EXPECT_EQ(Get("/", "--request-target " + qztest::Quote(target)).fStatus, 400) << target;
}

TEST_F(WebServer, UnansweredURLsFallToTheConnectionMethod)
{
	Answer script = Get("/qzscript/x");
	EXPECT_EQ(script.fStatus, 200);
	EXPECT_EQ(script.fBody, "fallback /qzscript/x");
	// A POST to a static file is refused with 405, which the method answers too.
	Answer posted = Get("/qzscript/y", "-d a=1");
	EXPECT_EQ(posted.fBody, "fallback /qzscript/y");
	// The internal pages need the program's users, of which there are none yet.
	Answer stats = Get("/qzstats");
	EXPECT_EQ(stats.fStatus, 401);
	EXPECT_TRUE(stats.Has("WWW-Authenticate: Basic realm=\"Site\"")) << stats.fHead;
	EXPECT_EQ(Get("/QZSTATS", "-u bob:pw").fStatus, 401);
}

// The SQL authentication page answers OK or ERROR in its body; without the user header the
// request fails. Replication URLs are off unless the settings allow them.
TEST_F(WebServer, SQLAuthenticationAndReplicationPagesNeedAnAcceptedUser)
{
	EXPECT_EQ(Get("/qzsqlauth/", "-H 'SQLQz-UserName: bob'").fStatus, 401);
	EXPECT_EQ(Get("/qzsqlauth/", "-u bob:pw -H 'SQLQz-UserName: bob'").fStatus, 401);
	EXPECT_EQ(Get("/qzsqlauth/x", "-u admin:secret").fStatus, 500) << "no user name header";
	// The program knows no user yet: the password check refuses bob.
	Answer refused = Get("/QZSQLAUTH/x", "-u admin:secret -H 'SQLQz-UserName: bob' -H 'SQLQz-UserPassword: pw'");
	EXPECT_EQ(refused.fStatus, 200);
	EXPECT_EQ(refused.fBody, "ERROR - Failed to authenticate.\r\n");
	EXPECT_TRUE(refused.Has("Content-Type: text/html; charset=UTF-8")) << refused.fHead;
	EXPECT_TRUE(refused.Has("Cache-Control: no-cache")) << refused.fHead;
	Answer off = Get("/qzsync/$catalog", "-u admin:secret");
	EXPECT_EQ(off.fStatus, 404) << "allow_qzsync_urls is off";
	EXPECT_EQ(off.fBody, "");
}

// Without "web_error_to_html.xsl" among the program's resources a failure answers the bare 500.
TEST(WebServerErrorPage, WithoutItsStylesheetAFailureAnswersTheBareStatus)
{
	qztest::TempFolder share("qz-web-share");
	fs::copy(fs::path(QZ_FIXTURES_DIR).parent_path().parent_path() / "share", share.Path("share"), fs::copy_options::recursive);
	ASSERT_TRUE(fs::remove(fs::path(share.Path("share")) / "en.lproj" / "web_error_to_html.xsl"));
	const char* previous = getenv("QZ_SHARE_DIR");
	const std::string kept = previous ? previous : "";
	setenv("QZ_SHARE_DIR", share.Path("share").c_str(), 1);
	ServedSite site;
	if (previous)
		setenv("QZ_SHARE_DIR", kept.c_str(), 1);
	else
		unsetenv("QZ_SHARE_DIR");
	ASSERT_TRUE(site.IsServing());
	const Answer fails = Parse(site.Curl("-i " + qztest::Quote(site.URL("/qzaction/Fails"))));
	EXPECT_EQ(fails.fStatus, 500);
	EXPECT_EQ(fails.fBody.find("<html"), std::string::npos) << fails.fBody;
	EXPECT_EQ(fails.fBody.find("Fails"), std::string::npos) << fails.fBody;
	EXPECT_EQ(Parse(site.Curl("-i " + qztest::Quote(site.URL("/qzaction/Hello")))).fBody, "Hello ");
}

TEST(WebServerSync, ReplicationURLsCheckTheTableAndFieldsTheyName)
{
	ServedSite site("<preferences><com.qz><web><standalone_server><options><web_passwords kind=\"1\"/><filters allow_qzsync_urls=\"true\"/></options>"
					"</standalone_server></web></com.qz></preferences>");
	ASSERT_TRUE(site.IsServing());
	EXPECT_EQ(Parse(site.Curl("-i " + qztest::Quote(site.URL("/qzsync/$catalog")))).fStatus, 401);
	EXPECT_EQ(Parse(site.Curl("-i -u bob:pw " + qztest::Quote(site.URL("/qzsync/T/F")))).fStatus, 401);
	struct Case {
		const char* fPath;
		const char* fText;
	};
	const Case cases[] = {
		{ "/qzsync/$catalog", "SQL Server is not available." },
		{ "/qzsync/Nope/F", "Table does not exist." },
		{ "/qzsync/T@/F", "Table does not exist." }, // a name is compared, never matched as a pattern
		{ "/qzsync/T", "Field list is missing." },
		{ "/qzsync/T/F,G", "Field does not exist." },
		{ "/qzsync/T/F?$stamp=10&$format=json", "SQL Server is not available." },
	};
	for (const Case& c : cases) {
		Answer answer = Parse(site.Curl("-i -u admin:secret " + qztest::Quote(site.URL(c.fPath))));
		EXPECT_EQ(answer.fStatus, 409) << c.fPath;
		EXPECT_EQ(answer.fBody, c.fText) << c.fPath;
		EXPECT_TRUE(answer.Has("Cache-Control: no-cache")) << c.fPath << "\n"
														   << answer.fHead;
	}
	EXPECT_EQ(site.Stop(), 0);
}

// A second server of the structure served is refused, and says why.
TEST_F(WebServer, ASecondServerOfTheStructureSaysItIsInUse)
{
	// A server that opened it after all would serve until the time-out ends it.
	qztest::ToolRun second = qztest::RunTool(std::string("timeout 60 ") + QZ_QZAPP_PATH, "serve " + qztest::Quote(sSite->Path("out/Site.qzbase/Site.QzB")) + " --listen 127.0.0.1:0");
	EXPECT_EQ(second.fStatus, 1) << second.fOutput;
	EXPECT_NE(second.fOutput.find("Site.QzB: the structure file is in use by another process"), std::string::npos) << second.fOutput;
	EXPECT_EQ(Get("/").fStatus, 200) << "the first one still serves";
}

TEST_F(WebServer, FilesComeOnlyFromTheWebFolder)
{
	Answer index = Get("/");
	EXPECT_EQ(index.fStatus, 200);
	EXPECT_EQ(index.fBody, "<html><body>index</body></html>\n");
	qztest::WriteFile(sSite->Path("outside.txt"), "root:x:0:0");
	fs::create_symlink(sSite->Path("outside.txt"), sSite->WebFolder() + "/link.txt");
	for (const char* path : { "/../etc/passwd", "/%2e%2e/etc/passwd", "/a%2f..%2f..%2fetc%2fpasswd", "/../../outside.txt", "/link.txt", "/%2e%2e/%2e%2e/outside.txt" }) {
		Answer answer = Get(path, "--path-as-is");
		EXPECT_EQ(answer.fStatus, 404) << path;
		EXPECT_EQ(answer.fBody.find("root:"), std::string::npos) << path;
	}
}

TEST_F(WebServer, CompressesForTheClientAndKeepsConnections)
{
	std::string text;
	for (int i = 0; text.size() < 100 * 1024; ++i)
		text += "line " + std::to_string(i) + " of a text that compresses\n";
	qztest::WriteFile(sSite->WebFolder() + "/big.txt", text);
	std::string head = sSite->Curl("--compressed -D - -o " + qztest::Quote(sSite->Path("got.txt")) + " " + qztest::Quote(sSite->URL("/big.txt")));
	EXPECT_NE(head.find("Content-Encoding: gzip"), std::string::npos) << head;
	EXPECT_EQ(qztest::ReadFile(sSite->Path("got.txt")), text);
	// Without Accept-Encoding the bytes come as they are.
	EXPECT_EQ(sSite->Curl(qztest::Quote(sSite->URL("/big.txt"))), text);

	std::string urls;
	for (int i = 0; i < 10; ++i)
		urls += " " + qztest::Quote(sSite->URL(i % 2 ? "/index.html" : "/qzaction/Hello"));
	std::string trace = qztest::RunCommand("curl -s -v --max-time 20 -o /dev/null" + urls + " 2>&1").fOutput;
	size_t connects = 0, reuses = 0;
	for (size_t at = 0; (at = trace.find("Connected to", at)) != std::string::npos; ++at)
		++connects;
	for (size_t at = 0; (at = trace.find("Re-using existing connection", at)) != std::string::npos; ++at)
		++reuses;
	EXPECT_EQ(connects, 1u) << trace;
	EXPECT_EQ(reuses, 9u) << trace;
}

TEST_F(WebServer, ConnectionMethodReceivesTheSixWebParameters)
{
	std::vector<std::string> fields = Split(sSite->Curl("-u bob:pw -d a=1 " + qztest::Quote(sSite->URL("/qzcgi/e"))), '|');
	ASSERT_EQ(fields.size(), 6u);
	EXPECT_EQ(fields[0], "/qzcgi/e");
	EXPECT_EQ(fields[1].rfind("POST /qzcgi/e HTTP/1.1\r\n", 0), 0u) << fields[1];
	EXPECT_NE(fields[1].find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << fields[1];
	EXPECT_EQ(fields[1].substr(fields[1].size() - 7), "\r\n\r\na=1");
	EXPECT_EQ(fields[2], "127.0.0.1");
	EXPECT_EQ(fields[3], "127.0.0.1");
	EXPECT_EQ(fields[4], "bob");
	EXPECT_EQ(fields[5], "pw");

	// Of a long text body only the first 32000 bytes reach the method.
	qztest::WriteFile(sSite->Path("long.txt"), std::string(40000, 'x'));
	std::vector<std::string> body = Split(sSite->Curl("-H 'Content-Type: text/plain' --data-binary @" + qztest::Quote(sSite->Path("long.txt")) + " " + qztest::Quote(sSite->URL("/qzcgi/e"))), '|');
	ASSERT_EQ(body.size(), 6u);
	size_t blank = body[1].find("\r\n\r\n");
	ASSERT_NE(blank, std::string::npos);
	EXPECT_EQ(body[1].substr(blank + 4), std::string(32000, 'x'));
	// A binary body is not read as text.
	std::vector<std::string> binary = Split(sSite->Curl("-H 'Content-Type: image/png' --data-binary @" + qztest::Quote(sSite->Path("long.txt")) + " " + qztest::Quote(sSite->URL("/qzcgi/e"))), '|');
	ASSERT_EQ(binary.size(), 6u);
	EXPECT_EQ(binary[1].substr(binary[1].size() - 4), "\r\n\r\n");
}

TEST_F(WebServer, FormPartsReachTheCommandsAndOnlyDeclaredProcessVariables)
{
	std::string png("\x89PNG\r\n\x1a\n\0\x01 bytes", 16);
	qztest::WriteFile(sSite->Path("photo.png"), png);
	std::string form = "-F " + qztest::Quote("f=@" + sSite->Path("photo.png") + ";type=image/png") + " -F 'name=Zoë' -F '<>g=changed' -F '[T]F=x' -F 'OK=1' ";
	// Part 1: count, name, type, file name and size; then the text variable "name", the
	// interprocess variable (unchanged) and the size of the BLOB f: a name line of 23 bytes, a
	// type line and an empty line of 27, then the file's 16.
	EXPECT_EQ(sSite->Curl(form + qztest::Quote(sSite->URL("/qzaction/Parts/1"))), "5|f|image/png|photo.png|16|Zoë|kept|66");
	EXPECT_EQ(sSite->Curl(form + qztest::Quote(sSite->URL("/qzaction/Parts/2"))), "5|name|text/plain||4|Zoë|kept|66");
	// Out of range: nothing read.
	EXPECT_EQ(sSite->Curl(form + qztest::Quote(sSite->URL("/qzaction/Parts/9"))), "5||||0|Zoë|kept|66");
	EXPECT_EQ(sSite->Curl("-F " + qztest::Quote("f=@" + sSite->Path("photo.png") + ";type=image/png") + " " + qztest::Quote(sSite->URL("/qzaction/FormBlob"))),
		";filename=\"photo.png\"\r\nContent-Type: image/png\r\n\r\n" + png);
}

TEST_F(WebServer, RequestCommandsAtTheirEdges)
{
	std::string png("\x89PNG", 4);
	qztest::WriteFile(sSite->Path("tiny.png"), png);
	std::string answer = sSite->Curl("-A agent/1 -F " + qztest::Quote("f=@" + sSite->Path("tiny.png") + ";type=image/png") + " -F 'a=1' " + qztest::Quote(sSite->URL("/qzaction/Commands")));
	std::vector<std::string> parts = Split(answer, '|');
	ASSERT_EQ(parts.size(), 7u) << answer;
	EXPECT_EQ(parts[0], "X-METHOD=POST,X-VERSION=HTTP/1.1");
	EXPECT_EQ(parts[1], "4,a=1,f=") << "read twice, appended twice; a binary part has no text value";
	EXPECT_EQ(parts[2], "unchanged") << "part 0 reads nothing";
	EXPECT_EQ(parts[3], "f") << "the name is written after a refused text";
	EXPECT_EQ(parts[4], "54 ");
	EXPECT_EQ(parts[5], "54 33 ");
	EXPECT_EQ(parts[6], "False");
}

TEST_F(WebServer, MethodsAnswerWithRedirectsCookiesAndRawData)
{
	Answer redirect = Get("/qzaction/Answer/redirect");
	EXPECT_EQ(redirect.fStatus, 302);
	EXPECT_TRUE(redirect.Has("Location: /elsewhere/a%20b")) << redirect.fHead;
	Answer cookies = Get("/qzaction/Answer/cookies");
	EXPECT_TRUE(cookies.Has("Set-Cookie: a=1\r\nSet-Cookie: b=2")) << cookies.fHead;
	EXPECT_EQ(cookies.fBody, "cookies");
	Answer raw = Get("/qzaction/Answer/raw");
	EXPECT_EQ(raw.fHead.rfind("HTTP/1.0 404", 0), 0u) << raw.fHead;
	EXPECT_TRUE(raw.Has("X-Raw: yes")) << raw.fHead;
	EXPECT_EQ(raw.fBody, "raw body");
}

TEST_F(WebServer, RequestsAboveTheLargestSizeAreRefused)
{
	qztest::WriteFile(sSite->Path("huge.txt"), std::string(300 * 1024, 'y'));
	EXPECT_EQ(sSite->Curl("-o /dev/null -w '%{http_code}' -H 'Content-Type: text/plain' --data-binary @" + qztest::Quote(sSite->Path("huge.txt")) + " " + qztest::Quote(sSite->URL("/qzcgi/e"))), "413");
}

TEST_F(WebServer, OneClientsRequestsShareTheProcessOfItsSession)
{
	const std::string jar = "-b " + qztest::Quote(sSite->Path("jar.txt")) + " -c " + qztest::Quote(sSite->Path("jar.txt"));
	Answer first = Get("/qzaction/Counter", jar);
	EXPECT_EQ(first.fBody, "1");
	std::string id, attributes;
	ASSERT_TRUE(FindCookie(first.fHead, "QzSID", id, attributes)) << first.fHead;
	EXPECT_TRUE(IsVersion4UUID(id)) << id;
	EXPECT_EQ(attributes, "; Path=/; Max-Age=28800; HttpOnly; SameSite=Lax") << "no Secure over plain HTTP";
	EXPECT_EQ(Get("/qzaction/Counter", jar).fBody, "2");
	EXPECT_EQ(Get("/qzaction/Counter", jar).fBody, "3");
	// The identifier in other letter case finds the session too.
	std::string lower = id;
	for (char& c : lower)
		c = char(std::tolower(uint8_t(c)));
	EXPECT_EQ(Get("/qzaction/Counter", "-b QzSID=" + lower).fBody, "4");
	EXPECT_EQ(Get("/qzaction/Context", jar).fBody, id + "|1");

	// The same cookie from another address: refused, and the cookie expired.
	Answer other = Get("/qzaction/Counter", "--interface 127.0.0.2 " + jar);
	EXPECT_EQ(other.fStatus, 400);
	std::string expired;
	ASSERT_TRUE(FindCookie(other.fHead, "QzSID", expired, attributes)) << other.fHead;
	EXPECT_EQ(expired, id);
	EXPECT_NE(attributes.find("Max-Age=0"), std::string::npos) << attributes;

	// A cookie naming no session: a new session under a new identifier, never the one sent.
	const std::string unknown = "0123456789AB4DEF8123456789ABCDEF";
	Answer fresh = Get("/qzaction/Counter", "-b QzSID=" + unknown);
	EXPECT_EQ(fresh.fBody, "1");
	std::string freshID;
	ASSERT_TRUE(FindCookie(fresh.fHead, "QzSID", freshID, attributes)) << fresh.fHead;
	EXPECT_NE(freshID, unknown);
	EXPECT_NE(freshID, id);
	EXPECT_TRUE(IsVersion4UUID(freshID)) << freshID;
}

TEST_F(WebServer, AnExpiredSessionEndsWithItsSuspendMethod)
{
	Answer first = Get("/qzaction/Counter");
	std::string id, attributes;
	ASSERT_TRUE(FindCookie(first.fHead, "QzSID", id, attributes)) << first.fHead;
	ASSERT_EQ(Get("/qzaction/Counter", "-b QzSID=" + id).fBody, "2");
	// Ended from another client's request; the caller keeps its own cookie.
	Answer expire = Get("/qzaction/Expire/" + id);
	EXPECT_EQ(expire.fBody, "expired 1");
	std::string callers;
	ASSERT_TRUE(FindCookie(expire.fHead, "QzSID", callers, attributes));
	EXPECT_NE(callers, id);
	EXPECT_EQ(attributes.find("Max-Age=0"), std::string::npos) << attributes;
	// "onWebSessionSuspend" wrote the session's record within two seconds (polled, bounded).
	bool suspended = false;
	for (int i = 0; i < 40 && !suspended; ++i) {
		suspended = Get("/qzaction/Suspended").fBody.find(id) != std::string::npos;
		if (!suspended)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	EXPECT_TRUE(suspended);
	// The session is gone: its cookie starts a new one.
	EXPECT_EQ(Get("/qzaction/Counter", "-b QzSID=" + id).fBody, "1");
	EXPECT_EQ(Get("/qzaction/Context", "-b QzSID=" + id).fBody.find(id), std::string::npos);
}

TEST_F(WebServer, MethodsListTheLiveWebProcessesByTheInternalCommand)
{
	const std::string jar = "-b " + qztest::Quote(sSite->Path("procs.txt")) + " -c " + qztest::Quote(sSite->Path("procs.txt"));
	ASSERT_EQ(Get("/qzaction/Counter", jar).fStatus, 200);
	std::string answer = Get("/qzaction/Processes", jar).fBody;
	// Arrays of one size, the caller's session with a task, its expiry as an RFC 822 date.
	EXPECT_TRUE(std::regex_match(answer, std::regex(R"(True\|True\|[A-Z][a-z]{2}, \d{2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2} GMT)"))) << answer;
}

TEST_F(WebServer, MethodsReadTheServersStatus)
{
	std::string answer = Get("/qzaction/Info").fBody;
	size_t at = 0;
	for (const char* key : { "{\"started\":true,\"uptime\":", "\"startMode\":\"manual\"", "\"httpRequestCount\":", "\"SOAPServerStarted\":true,\"security\":{", "\"options\":{", "\"webPortID\":", "}|True" }) {
		size_t next = answer.find(key, at);
		ASSERT_NE(next, std::string::npos) << key << " in " << answer;
		at = next;
	}
	EXPECT_EQ(answer.find("\"cache\""), std::string::npos) << answer;
}

TEST_F(WebServer, WebOptionsAreWrittenWithTheirBoundsAndReadBack)
{
	// 18: at least 10 processes; 72: minutes, 0 giving 28800 seconds; a numeric option read
	// into a text is empty; 73: an empty cookie name is the default one, 0 as a long; 16 as a
	// long: the address's bytes reversed; 87: unsigned above the most, the most; an unknown
	// selector reads 0; 18 at most 32000; 85 is the running project's switch.
	EXPECT_EQ(Get("/qzaction/Options").fBody, "10|480||QzSID|0|16777343|1|63072000|0|32000|1");
}

// The web folder and home page set by a method serve at once; a relative folder is found
// beside the structure.
TEST(WebServerFolders, RootAndHomePageSetByMethodsServeAtOnce)
{
	ServedSite site;
	ASSERT_TRUE(site.IsServing());
	fs::create_directories(site.Path("out/Site.qzbase/Other"));
	qztest::WriteFile(site.Path("out/Site.qzbase/Other/start.html"), "other start");
	EXPECT_EQ(site.Curl(qztest::Quote(site.URL("/index.html"))), "<html><body>index</body></html>\n");
	EXPECT_EQ(site.Curl(qztest::Quote(site.URL("/qzaction/Folders/Other/start.html"))), "set");
	EXPECT_EQ(site.Curl(qztest::Quote(site.URL("/"))), "other start");
	EXPECT_EQ(site.Curl("-o /dev/null -w '%{http_code}' " + qztest::Quote(site.URL("/index.html"))), "404");
}

// The W3C extended log with five tokens: its directives, then one line per request, every one
// of which goaccess reads.
TEST(WebServerLog, W3CLogOfFiveFieldsReadByGoaccess)
{
	ServedSite site("<preferences><com.qz><web><standalone_server><options><web_passwords kind=\"1\"/></options>"
					"<log format=\"3\" tokens=\"date;time;c-ip;cs-uri-stem;sc-status\"/></standalone_server></web></com.qz></preferences>");
	ASSERT_TRUE(site.IsServing());
	for (const char* path : { "/index.html", "/missing.html", "/qzaction/Hello" })
		(void)site.Curl("-o /dev/null " + qztest::Quote(site.URL(path)));
	const std::string log = site.Path("out/Site.qzbase/Logs/logweb.txt");
	std::vector<std::string> lines = Split(qztest::ReadFile(log), '\n');
	ASSERT_EQ(lines.size(), 6u) << qztest::ReadFile(log); // the last one empty
	EXPECT_EQ(lines[0], "#Version: 1.0");
	EXPECT_EQ(lines[1], "#Fields: date time c-ip cs-uri-stem sc-status");
	EXPECT_TRUE(std::regex_match(lines[2], std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d 127\\.0\\.0\\.1 /index\\.html 200"))) << lines[2];
	EXPECT_NE(lines[3].find(" /missing.html 404"), std::string::npos) << lines[3];
	EXPECT_NE(lines[4].find(" /qzaction/Hello 200"), std::string::npos) << lines[4];
	// goaccess's W3C preset is the fifteen fields of one server; these five are read with the
	// format the Fields line names.
	qztest::CommandResult parsed = qztest::RunCommand("goaccess --log-format='%d %t %h %U %s' --date-format=%Y-%m-%d --time-format=%T --no-global-config -o " + qztest::Quote(site.Path("report.json")) + " " + qztest::Quote(log) + " 2>&1");
	EXPECT_EQ(parsed.fStatus, 0) << parsed.fOutput;
	const std::string report = qztest::ReadFile(site.Path("report.json"));
	EXPECT_NE(report.find("\"total_requests\": 3"), std::string::npos) << report.substr(0, 400);
	EXPECT_NE(report.find("\"failed_requests\": 0"), std::string::npos) << report.substr(0, 400);
}

// Bytes sent on a new loopback connection, then what the server sends until it closes (at
// most 10 seconds).
std::string RawExchange(int inPort, const std::string& inBytes)
{
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(uint16_t(inPort));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	std::string answer;
	if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
		for (size_t sent = 0; sent < inBytes.size();) {
			ssize_t n = send(fd, inBytes.data() + sent, inBytes.size() - sent, MSG_NOSIGNAL);
			if (n <= 0)
				break;
			sent += size_t(n);
		}
		shutdown(fd, SHUT_WR);
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		pollfd wait{ fd, POLLIN, 0 };
		while (std::chrono::steady_clock::now() < deadline && poll(&wait, 1, 200) >= 0) {
			if (!(wait.revents & (POLLIN | POLLHUP)))
				continue;
			char buffer[4096];
			ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
			if (n <= 0)
				break;
			answer.append(buffer, size_t(n));
		}
	}
	close(fd);
	return answer;
}

// A request the server cannot read is answered with the status that says why, then the
// connection closes: the client is not left with a closed connection and no answer.
TEST_F(WebServer, UnreadableRequestsAreAnsweredBeforeTheConnectionCloses)
{
	struct Case {
		const char* fName;
		std::string fBytes;
		const char* fStatusLine;
	};
	const std::string chunked = "POST /qzcgi/e HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n";
	const Case cases[] = {
		{ "a request line over 64 KiB", "GET /" + std::string(70000, 'a') + " HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 414 " },
		{ "header fields over 64 KiB", "GET / HTTP/1.1\r\nHost: h\r\nX-Big: " + std::string(70000, 'b') + "\r\n\r\n", "HTTP/1.1 431 " },
		{ "a field read in parts past 64 KiB", "GET / HTTP/1.1\r\nHost: h\r\nX-Big: " + std::string(200000, 'b') + "\r\n\r\n", "HTTP/1.1 431 " },
		{ "many fields over 64 KiB", "GET / HTTP/1.1\r\nHost: h\r\n" + [] { std::string f; for (int i = 0; i < 800; ++i) f += "X-F" + std::to_string(i) + ": " + std::string(100, 'c') + "\r\n"; return f; }() + "\r\n", "HTTP/1.1 431 " },
		{ "a NUL in the request line", std::string("GET /a") + '\0' + "b HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 400 " },
		{ "no request line", "GARBAGE\r\n\r\n", "HTTP/1.1 400 " },
		{ "HTTP/1.1 without Host", "GET /index.html HTTP/1.1\r\n\r\n", "HTTP/1.1 400 " },
		{ "two Host fields", "GET /index.html HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", "HTTP/1.1 400 " },
		{ "a field without colon", "GET / HTTP/1.1\r\nHost h\r\n\r\n", "HTTP/1.1 400 " },
		{ "a chunk size no body can have", chunked + "ffffffffffffffff\r\nabc\r\n", "HTTP/1.1 400 " },
		{ "a chunk size that is not hexadecimal", chunked + "zz\r\nabc\r\n", "HTTP/1.1 400 " },
		{ "a chunk over the largest request", chunked + "7fffffffffffffff\r\nabc\r\n", "HTTP/1.1 413 " },
		{ "a length over the largest request", "POST /qzcgi/e HTTP/1.1\r\nHost: h\r\nContent-Length: 99999999999\r\n\r\nabc", "HTTP/1.1 413 " },
	};
	for (const Case& c : cases) {
		std::string answer = RawExchange(sSite->Port(), c.fBytes);
		EXPECT_EQ(answer.rfind(c.fStatusLine, 0), 0u) << c.fName << ": " << answer.substr(0, 80);
		EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << c.fName << ": " << answer.substr(0, 200);
	}
	// The server still answers.
	EXPECT_EQ(RawExchange(sSite->Port(), "GET /index.html HTTP/1.0\r\n\r\n").rfind("HTTP/1.0 200 ", 0), 0u);
}

// The requests about the server itself reach no handler nor the connection method: OPTIONS of
// "*" is answered with the server's methods, CONNECT refused as by a server that is no proxy.
// OPTIONS of a path is the handlers' again.
TEST_F(WebServer, OptionsOfTheServerAndConnectAreTheServersOwn)
{
	const std::string options = RawExchange(sSite->Port(), "OPTIONS * HTTP/1.1\r\nHost: h\r\n\r\n");
	EXPECT_EQ(options.rfind("HTTP/1.1 200 ", 0), 0u) << options.substr(0, 200);
	EXPECT_NE(options.find("\r\nAllow: GET, HEAD, POST, OPTIONS\r\n"), std::string::npos) << options.substr(0, 200);
	EXPECT_NE(options.find("\r\nContent-Length: 0\r\n"), std::string::npos) << options.substr(0, 200);
	EXPECT_EQ(options.find("fallback"), std::string::npos) << options;
	for (const char* target : { "example.com:443", "127.0.0.1:80" }) {
		const std::string connect = RawExchange(sSite->Port(), std::string("CONNECT ") + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
		EXPECT_EQ(connect.rfind("HTTP/1.1 501 ", 0), 0u) << target << ": " << connect.substr(0, 200);
		EXPECT_EQ(connect.find("fallback"), std::string::npos) << connect;
	}
	EXPECT_EQ(Get("/qzscript/o", "-X OPTIONS").fBody, "fallback /qzscript/o");
}

// A new session whose first request fails (no such method, a method not published, a method
// that fails) ends within about a second; one whose first request succeeds stays.
TEST_F(WebServer, ASessionWhoseFirstRequestFailedIsNotKept)
{
	struct Case {
		const char* fPath;
		int fStatus;
		bool fKept;
	};
	const Case cases[] = {
		{ "/qzaction/Missing", 404, false },
		{ "/qzaction/Secret", 404, false },
		{ "/qzaction/Fails", 500, false },
		{ "/qzaction/Hello", 200, true },
	};
	std::vector<std::string> ids;
	for (const Case& c : cases) {
		Answer answer = Get(c.fPath);
		EXPECT_EQ(answer.fStatus, c.fStatus) << c.fPath;
		std::string id, attributes;
		EXPECT_TRUE(FindCookie(answer.fHead, "QzSID", id, attributes)) << c.fPath << "\n" << answer.fHead;
		ids.push_back(id);
	}
	// Polled, at most 10 seconds, until the failed ones are gone.
	auto count = [&](size_t inCase) { return Get("/qzaction/Sessions/" + ids[inCase]).fBody; };
	bool gone = false;
	for (int i = 0; i < 100 && !gone; ++i) {
		gone = true;
		for (size_t n = 0; n < std::size(cases); ++n)
			gone = gone && (cases[n].fKept || count(n) == "0");
		if (!gone)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	for (size_t n = 0; n < std::size(cases); ++n)
		EXPECT_EQ(count(n), cases[n].fKept ? "1" : "0") << cases[n].fPath;
}

// Clients without cookie, fewer at once than the most sessions: each request makes a session,
// and once the most are listed an idle one gives way, every time; no request is refused.
TEST(WebServerLimits, ClientsWithoutCookieAreNeverRefusedWhileIdleSessionsCanGiveWay)
{
	ServedSite site("<preferences><com.qz><web><standalone_server><options><web_passwords kind=\"1\"/><web_processes max_concurrent=\"10\"/></options>"
					"</standalone_server></web></com.qz></preferences>");
	ASSERT_TRUE(site.IsServing());
	constexpr int kClients = 8;
	constexpr int kRequestsEach = 60;
	std::atomic<int> answered{ 0 }, refused{ 0 };
	std::vector<std::thread> clients;
	for (int i = 0; i < kClients; ++i)
		clients.emplace_back([&] {
			for (int n = 0; n < kRequestsEach; ++n) {
				std::string answer = RawExchange(site.Port(), "GET /qzaction/Hello HTTP/1.0\r\n\r\n");
				(answer.rfind("HTTP/1.0 200 ", 0) == 0 ? answered : refused)++;
			}
		});
	for (std::thread& client : clients)
		client.join();
	EXPECT_EQ(refused.load(), 0);
	EXPECT_EQ(answered.load(), kClients * kRequestsEach);
	// The sessions that gave way end meanwhile: a new client is still answered, and SIGTERM
	// right after the burst ends the server.
	EXPECT_EQ(site.Curl(qztest::Quote(site.URL("/qzaction/Hello/after"))), "Hello /after");
	EXPECT_EQ(site.Stop(), 0);
}

// Endless loops, of a page's tags and of a method: the other clients are answered meanwhile,
// and SIGTERM still ends the server (their requests are cut short).
TEST(WebServerStop, EndlessLoopsYieldAndTheServerStillStops)
{
	ServedSite site;
	ASSERT_TRUE(site.IsServing());
	qztest::RunCommand("(curl -s -o /dev/null --max-time 30 " + qztest::Quote(site.URL("/loop.shtml")) + " & curl -s -o /dev/null --max-time 30 " + qztest::Quote(site.URL("/qzaction/Spin")) + " & wait) >/dev/null 2>&1 &");
	// Both loops have begun (each notes it in a record first): polled, at most 20 seconds.
	std::string running;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while ((running.find("loop ") == std::string::npos || running.find("spin ") == std::string::npos) && std::chrono::steady_clock::now() < deadline) {
		running = qztest::RunCommand("curl -s --max-time 2 " + qztest::Quote(site.URL("/qzaction/Suspended"))).fOutput;
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
	}
	ASSERT_NE(running.find("loop "), std::string::npos) << running;
	ASSERT_NE(running.find("spin "), std::string::npos) << running;
	EXPECT_EQ(site.Curl(qztest::Quote(site.URL("/qzaction/Hello/x"))), "Hello /x");
	EXPECT_EQ(site.Curl(qztest::Quote(site.URL("/index.html"))), "<html><body>index</body></html>\n");
	EXPECT_EQ(site.Stop(), 0) << "ended on SIGTERM within 15 seconds";
}

// More slow requests than the server has request workers, each of a session of its own: they
// all run at once, and another client is answered while they do.
TEST(WebServerWorkers, ASlowMethodHoldsUpOnlyItsOwnSession)
{
	ServedSite site;
	ASSERT_TRUE(site.IsServing());
	constexpr int kSlow = 24; // the server has 16 request workers
	std::string slow;
	for (int i = 0; i < kSlow; ++i)
		slow += "curl -s -o /dev/null -w '%{http_code}' --max-time 40 " + qztest::Quote(site.URL("/qzaction/Busy")) + " >" + qztest::Quote(site.Path("busy-" + std::to_string(i))) + " & ";
	qztest::RunCommand("(" + slow + "wait) >/dev/null 2>&1 &");
	// Every one has begun (each notes it in a record first): polled, at most 20 seconds.
	auto begun = [&] {
		std::string records = qztest::RunCommand("curl -s --max-time 2 " + qztest::Quote(site.URL("/qzaction/Suspended"))).fOutput;
		int count = 0;
		for (size_t at = 0; (at = records.find("busy ", at)) != std::string::npos; ++at)
			++count;
		return count;
	};
	int count = 0;
	for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20); (count = begun()) < kSlow && std::chrono::steady_clock::now() < deadline;)
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
	EXPECT_EQ(count, kSlow);
	EXPECT_EQ(site.Curl(qztest::Quote(site.URL("/qzaction/Hello/x"))), "Hello /x");
	// Each stays busy twenty seconds: none has been answered yet.
	for (int i = 0; i < kSlow; ++i)
		EXPECT_EQ(qztest::ReadFile(site.Path("busy-" + std::to_string(i))), "") << i;
	EXPECT_EQ(site.Stop(), 0) << "the busy ones cut short at the stop";
}

// Ten sessions at most: ten busy ones leave no room for an eleventh client, which is refused
// rather than kept waiting.
TEST(WebServerLimits, BusySessionsLeaveNoRoom)
{
	ServedSite site("<preferences><com.qz><web><standalone_server><options><web_passwords kind=\"1\"/><web_processes max_concurrent=\"10\"/></options>"
					"</standalone_server></web></com.qz></preferences>");
	ASSERT_TRUE(site.IsServing());
	std::string slow;
	for (int i = 0; i < 10; ++i)
		slow += "curl -s -o /dev/null --max-time 20 " + qztest::Quote(site.URL("/qzaction/Slow")) + " & ";
	qztest::RunCommand("(" + slow + "wait) >/dev/null 2>&1 &");
	// The ten have begun, each noting it in the data file first (read with sqlite3, so that no
	// request takes a place meanwhile): polled, at most 20 seconds.
	const std::string count = "sqlite3 " + qztest::Quote(site.Path("out/Site.qzbase/Site.QzD")) + " \"select count(*) from t1 where f1='slow'\" 2>/dev/null";
	std::string begun;
	for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20); begun != "10\n" && std::chrono::steady_clock::now() < deadline;) {
		begun = qztest::RunCommand(count).fOutput;
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	EXPECT_EQ(begun, "10\n");
	// Then a request without cookie is answered 503 (each stays busy six seconds).
	std::string answer;
	for (int i = 0; i < 60 && answer != "503"; ++i) {
		answer = site.Curl("-o /dev/null -w '%{http_code}' " + qztest::Quote(site.URL("/qzaction/Hello")));
		if (answer != "503")
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	// Answered while the ten still run: the request did not wait for a session to free.
	ASSERT_EQ(answer, "503");
	// Once they are done, their sessions are idle and give way to new clients.
	std::string later;
	for (int i = 0; i < 150 && later != "Hello "; ++i) {
		later = site.Curl(qztest::Quote(site.URL("/qzaction/Hello")));
		if (later != "Hello ")
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	EXPECT_EQ(later, "Hello ");
	EXPECT_EQ(site.Stop(), 0);
}

// Web passwords of kind 0 and "remove_slash": anonymous requests pass, and so do the test and
// blank pages; the statistics and cache pages still need a user, asked for with Digest.
TEST(WebServerOpen, InternalPagesAndParametersWithoutPasswords)
{
	ServedSite site("<preferences><com.qz><web><standalone_server><options><web_passwords kind=\"0\"/></options>"
					"<misc automatic_variables_management=\"true\" remove_slash=\"true\"/></standalone_server></web></com.qz></preferences>");
	ASSERT_TRUE(site.IsServing());
	std::vector<std::string> lines = Split(site.Curl(qztest::Quote(site.URL("/qzwebtest"))), '\n');
	ASSERT_EQ(lines.size(), 3u);
	EXPECT_EQ(lines[0].rfind("Date: ", 0), 0u);
	EXPECT_EQ(lines[1].rfind("Server: ", 0), 0u);
	EXPECT_EQ(lines[2].rfind("User-Agent: curl/", 0), 0u);
	EXPECT_EQ(lines[2].substr(lines[2].size() - 12), " @ 127.0.0.1");
	EXPECT_EQ(site.Curl(qztest::Quote(site.URL("/qzblank"))), "<html><head><title></title></head><body></body></html>");
	Answer challenge = Parse(site.Curl("-i " + qztest::Quote(site.URL("/qzstats"))));
	EXPECT_EQ(challenge.fStatus, 401);
	std::smatch nonce;
	EXPECT_TRUE(std::regex_search(challenge.fHead, nonce, std::regex("WWW-Authenticate: Digest realm=\"Site\", qop=\"auth\", algorithm=MD5, nonce=\"([0-9]+:[0-9a-f]{32})\"\r?\n"))) << challenge.fHead;
	// Basic credentials are not read with kind 0; a wrong Digest password is refused.
	EXPECT_EQ(Parse(site.Curl("-i -u admin:secret " + qztest::Quote(site.URL("/qzstats")))).fStatus, 401);
	EXPECT_EQ(Parse(site.Curl("-i --digest -u admin:wrong " + qztest::Quote(site.URL("/qzstats")))).fStatus, 401);
	// The right one passes, once: the same Authorization sent again is refused.
	std::string trace = qztest::RunCommand("curl -s -v --max-time 10 -o /dev/null -w '%{http_code} %{content_type}' --digest -u admin:secret " + qztest::Quote(site.URL("/qzstats")) + " 2>&1").fOutput;
	EXPECT_NE(trace.find("200 application/xml"), std::string::npos) << trace;
	std::smatch authorization;
	ASSERT_TRUE(std::regex_search(trace, authorization, std::regex("> (Authorization: Digest [^\r\n]+)"))) << trace;
	EXPECT_EQ(site.Curl("-o /dev/null -w '%{http_code}' -H " + qztest::Quote(authorization[1].str()) + " " + qztest::Quote(site.URL("/qzstats"))), "401");
	const std::string digest = "--digest -u admin:secret ";
	std::string stats = site.Curl(digest + qztest::Quote(site.URL("/qzstats")));
	EXPECT_NE(stats.find("<?xml-stylesheet type=\"text/xsl\" href=\"/qz/web_stats_to_html.xsl\"?>"), std::string::npos) << stats;
	EXPECT_NE(stats.find("<cache_statistics"), std::string::npos) << stats;
	// The style sheet the statistics name is served, so that a browser shows them as a table.
	Answer sheet = Parse(site.Curl("-i " + qztest::Quote(site.URL("/qz/web_stats_to_html.xsl"))));
	EXPECT_EQ(sheet.fStatus, 200) << sheet.fHead;
	EXPECT_NE(sheet.fBody.find("<xsl:stylesheet"), std::string::npos) << sheet.fBody;
	EXPECT_EQ(Parse(site.Curl("-i " + qztest::Quote(site.URL("/qz/none.xsl")))).fStatus, 404);
	// The page cache keeps the files served; the HTML statistics list only HTML pages; the
	// statistics of a clearing are taken after it, before the style sheet is cached again.
	EXPECT_EQ(site.Curl(qztest::Quote(site.URL("/index.html"))), "<html><body>index</body></html>\n");
	std::string html = site.Curl(digest + qztest::Quote(site.URL("/qzhtmlstats")));
	EXPECT_NE(html.find("<page url=\"/index.html\""), std::string::npos) << html;
	EXPECT_EQ(html.find("web_stats_to_html.xsl\" host"), std::string::npos) << html;
	std::string cleared = site.Curl(digest + qztest::Quote(site.URL("/qzcacheclear")));
	EXPECT_EQ(cleared.find("<page url=\"/index.html\""), std::string::npos) << cleared;
	EXPECT_NE(cleared.find("pages=\"0\""), std::string::npos) << cleared;
	EXPECT_NE(site.Curl(digest + qztest::Quote(site.URL("/qzstats"))).find("<page url=\"/qz/web_stats_to_html.xsl\""), std::string::npos);
	std::vector<std::string> fields = Split(site.Curl("-u bob:pw " + qztest::Quote(site.URL("/qzcgi/e"))), '|');
	ASSERT_EQ(fields.size(), 6u);
	EXPECT_EQ(fields[0], "qzcgi/e");
	EXPECT_EQ(fields[4], "") << "no user name without web passwords";
	EXPECT_EQ(fields[5], "");
	EXPECT_EQ(site.Stop(), 0) << "a clean stop on SIGTERM";
}

// A port the system just gave out and took back: free unless another program takes it at once.
int FreeLoopbackPort()
{
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	int port = 0;
	if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
		port = ntohs(address.sin_port);
	close(fd);
	return port;
}

// qz itself on an application that publishes its web server at start-up: it serves from its
// start, keeps running while it serves, and on SIGTERM stops the sessions (their suspend
// method runs) and the requests still running (the exit status says a process was killed),
// runs "onExit" and ends before the database closes.
TEST(WebServerLaunch, QzServesFromItsStartUntilTerminated)
{
	qztest::TempFolder folder{ "qz-web-launch" };
	fs::copy(fs::path(QZ_FIXTURES_DIR) / "web" / "site", folder.Path("site"), fs::copy_options::recursive);
	const int port = FreeLoopbackPort();
	ASSERT_GT(port, 0);
	qztest::WriteFile(folder.Path("site/settings.QzSettings"), "<preferences><com.qz><web><standalone_server><configuration publish_at_startup=\"true\" port_number=\"" + std::to_string(port) + "\" listening_address=\"127.0.0.1\"/><options><web_passwords kind=\"1\"/></options></standalone_server></web></com.qz></preferences>");
	qztest::WriteFile(folder.Path("site/database/onStartup.qzm"), "table_record_create([T])\n[T]F:=\"startup\"\nrecord_save([T])\n");
	qztest::WriteFile(folder.Path("site/database/onExit.qzm"), "table_record_create([T])\n[T]F:=\"exit\"\nrecord_save([T])\n");
	qztest::ToolRun build = qztest::RunTool(QZ_QZAPP_PATH, "build " + qztest::Quote(folder.Path("site")) + " " + qztest::Quote(folder.Path("out")));
	ASSERT_EQ(build.fStatus, 0) << build.fOutput;
	const std::string url = "http://127.0.0.1:" + std::to_string(port);
	const std::string package = folder.Path("out/Site.qzbase");

	auto launch = [&]() -> pid_t {
		pid_t pid = -1;
		std::vector<std::string> home = qztest::FolderHomeVariables(folder.GetPath());
		std::vector<char*> env;
		for (char** e = environ; *e; ++e)
			env.push_back(*e);
		for (std::string& variable : home)
			env.push_back(variable.data());
		env.push_back(nullptr);
		const char* argv[] = { QZ_QZ_PATH, package.c_str(), nullptr };
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
		posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
		if (posix_spawn(&pid, QZ_QZ_PATH, &actions, nullptr, const_cast<char**>(argv), env.data()) != 0)
			pid = -1;
		posix_spawn_file_actions_destroy(&actions);
		return pid;
	};
	// The first answer, polled for at most 20 seconds.
	auto firstAnswer = [&](const std::string& inPath) {
		std::string body;
		for (int i = 0; i < 100 && body.empty(); ++i) {
			body = qztest::RunCommand("curl -s --max-time 5 " + qztest::Quote(url + inPath)).fOutput;
			if (body.empty())
				std::this_thread::sleep_for(std::chrono::milliseconds(200));
		}
		return body;
	};
	auto terminate = [](pid_t inPid) {
		kill(inPid, SIGTERM);
		int status = 0;
		for (int i = 0; i < 400; ++i) {
			if (waitpid(inPid, &status, WNOHANG) == inPid)
				return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		kill(inPid, SIGKILL);
		waitpid(inPid, &status, 0);
		return -1;
	};

	pid_t first = launch();
	ASSERT_GT(first, 0);
	const std::string info = firstAnswer("/qzaction/Info");
	EXPECT_NE(info.find("\"startMode\":\"automatic\""), std::string::npos) << info;
	// A session kept over the run.
	Answer counted = Parse(qztest::RunCommand("curl -s -i --max-time 5 " + qztest::Quote(url + "/qzaction/Counter")).fOutput);
	std::string id, attributes;
	ASSERT_TRUE(FindCookie(counted.fHead, "QzSID", id, attributes)) << counted.fHead;
	// A request whose method never ends is in flight at the SIGTERM: it is cut short.
	qztest::RunCommand("curl -s -o /dev/null --max-time 30 " + qztest::Quote(url + "/qzaction/Spin") + " >/dev/null 2>&1 &");
	std::string spinning;
	for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20); spinning.find("spin ") == std::string::npos && std::chrono::steady_clock::now() < deadline;)
		spinning = qztest::RunCommand("curl -s --max-time 2 " + qztest::Quote(url + "/qzaction/Suspended")).fOutput;
	EXPECT_NE(spinning.find("spin "), std::string::npos) << spinning;
	EXPECT_EQ(terminate(first), kQzExitProcessesKilled) << "a request was cut short";

	// The next run reads what the first one wrote before its database closed.
	pid_t second = launch();
	ASSERT_GT(second, 0);
	const std::string records = firstAnswer("/qzaction/Suspended");
	EXPECT_EQ(records.rfind("startup ", 0), 0u) << records;
	EXPECT_NE(records.find(id + " "), std::string::npos) << records;
	EXPECT_NE(records.find("exit "), std::string::npos) << records;
	EXPECT_LT(records.find(id), records.find("exit")) << "the sessions end before onExit runs: " << records;
	EXPECT_EQ(terminate(second), 0);
}

} // namespace
