// A project of the HTTP server on a loopback port, asked with curl: handlers found by their
// patterns, the authentication manager first, the error handler after, the answer's framing.

#include <chrono>
#include <thread>

#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/HTTPWorkerWait.h"
#include "platform/wire/http/IHTTPRequestHandler.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "platform/wire/http/VHTTPServerProjectSettings.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace ulmo;

namespace {

// Answers "handler PATH"; /api/fail fails with a code of another component, /api/inject tries
// to split a header, /api/big answers a compressible text, /api/wait waits a little for
// something other than its client.
class EchoHandler : public IHTTPRequestHandler {
public:
	VError GetPatterns(std::vector<VString>* outPatterns) const override
	{
		*outPatterns = { VString("(?i)^/api/.*"), VString("^/a$|^/b$"), VString("(?i).*.tagged$") };
		return VE_OK;
	}
	VError HandleRequest(IHTTPResponse* inResponse) override
	{
		std::string path = inResponse->GetRequest().GetURLPath().ToUTF8();
		if (path == "/api/fail") {
			inResponse->SetResponseBody("partial", 7);
			return VE_UNKNOWN_ERROR;
		}
		if (path == "/api/wait") {
			StHTTPWorkerWait wait;
			std::this_thread::sleep_for(std::chrono::milliseconds(30));
		}
		if (path == "/api/inject") {
			EXPECT_FALSE(inResponse->SetResponseHeader(VString("X-Evil"), VString("a\r\nSet-Cookie: stolen=1")));
		}
		std::string body = "handler " + path;
		if (path == "/api/big") {
			body.assign(20000, 'z');
			inResponse->AllowCompression(true);
		}
		inResponse->SetResponseBody(body.data(), body.size());
		inResponse->SetResponseStatus(200);
		return VE_OK;
	}
};

class GuardSecret : public IAuthenticationManager {
public:
	VError CheckRequestAuthentication(IHTTPResponse* inResponse) override
	{
		return inResponse->GetRequest().GetURLPath().ToUTF8() == "/secret" ? VE_HTTP_UNAUTHORIZED : VE_OK;
	}
	VError AddAuthenticationChallenge(IHTTPResponse* inResponse) override
	{
		inResponse->AddAuthenticationChallenge(IHTTPAuthenticationInfos::kAuthBasic, VString("Test \"realm\""));
		return VE_OK;
	}
	// Files of the page cache are answered on the I/O thread for every other path.
	bool ChecksURLPath(const VString& inURLPath) override { return inURLPath.ToUTF8().rfind("/secret", 0) == 0; }
};

class ReplaceNotFound : public IErrorProcessingHandler {
public:
	VError HandleHTTPError(VError inError, IHTTPResponse* inResponse) override
	{
		if (inError != VE_HTTP_NOT_FOUND || inResponse->GetRequest().GetURLPath().ToUTF8() != "/replaced")
			return inError;
		inResponse->SetResponseBody("replaced", 8);
		inResponse->SetResponseStatus(200);
		return VE_OK;
	}
};

class HTTPServerProject : public ::testing::Test {
protected:
	void SetUp() override
	{
		qztest::WriteFile(fFolder.Path("web/index.html"), "index");
		fProject = VRefPtr<IHTTPServerProject>(GetHTTPServerComponent()->NewHTTPServerProject(), false);
		std::string web = fFolder.Path("web");
		fProject->GetSettings().Change([&](VHTTPServerProjectSettings::Values& ioValues) {
			ioValues.fListeningAddress = "127.0.0.1";
			ioValues.fPort = 0;
			ioValues.fWebFolder = web;
			ioValues.fKeepAliveMaxRequests = 2;
			ioValues.fCompressionThreshold = 1024;
			ioValues.fRequestWorkers = 2;
		});
		VRefPtr<EchoHandler> handler(new EchoHandler, false);
		VRefPtr<GuardSecret> guard(new GuardSecret, false);
		VRefPtr<ReplaceNotFound> errors(new ReplaceNotFound, false);
		fProject->AddRequestHandler(handler.Get());
		fProject->SetAuthenticationManager(guard.Get());
		fProject->SetErrorProcessingHandler(errors.Get());
		ASSERT_EQ(fProject->StartProcessing(), VE_OK);
		ASSERT_GT(fProject->GetListeningPort(), 0);
	}
	void TearDown() override
	{
		fProject->StopProcessing();
		fProject->WaitForStop();
		EXPECT_FALSE(fProject->IsProcessing());
	}
	std::string URL(const std::string& inPath) const { return "http://127.0.0.1:" + std::to_string(fProject->GetListeningPort()) + inPath; }
	std::string Curl(const std::string& inArguments) const { return qztest::RunCommand("curl -s --max-time 10 " + inArguments + " 2>&1").fOutput; }

	qztest::TempFolder fFolder{ "qz-http-project" };
	VRefPtr<IHTTPServerProject> fProject;
};

TEST_F(HTTPServerProject, PatternsChooseTheHandlerAndTheRestGoesToFiles)
{
	const std::pair<const char*, const char*> cases[] = {
		{ "/api/x", "handler /api/x" },
		{ "/API/Y", "handler /API/Y" }, // the pattern ignores case, and so does its literal start
		{ "/b", "handler /b" }, // an alternative at the top level is never skipped
		{ "/a", "handler /a" },
		{ "/p.TAGGED", "handler /p.TAGGED" }, // the text any match holds, case ignored
		{ "/tagged", "handler /tagged" },
		{ "/index.html", "index" },
		{ "/", "index" },
		{ "/replaced", "replaced" },
	};
	for (const auto& [path, body] : cases)
		EXPECT_EQ(Curl(qztest::Quote(URL(path))), body) << path;
	EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' " + qztest::Quote(URL("/ab"))), "404");
	EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' " + qztest::Quote(URL("/tagged.txt"))), "404");
	// The last answer can reach the client before its request is counted done: wait a little.
	for (int i = 0; i < 200 && fProject->CountBusyRequests() != 0; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_EQ(fProject->CountBusyRequests(), 0);
	EXPECT_GE(fProject->GetRequestCount(), 11);
}

TEST_F(HTTPServerProject, ErrorsAnswerWithTheirStatusAndNothingPrepared)
{
	std::string failed = Curl("-i " + qztest::Quote(URL("/api/fail")));
	EXPECT_EQ(failed.rfind("HTTP/1.1 500", 0), 0u) << failed;
	EXPECT_EQ(failed.find("partial"), std::string::npos) << failed;
	std::string secret = Curl("-i " + qztest::Quote(URL("/secret")));
	EXPECT_EQ(secret.rfind("HTTP/1.1 401", 0), 0u) << secret;
	EXPECT_NE(secret.find("WWW-Authenticate: Basic realm=\"Test realm\""), std::string::npos) << "quotes are no way out of the realm\n" << secret;
	std::string injected = Curl("-i " + qztest::Quote(URL("/api/inject")));
	EXPECT_EQ(injected.find("stolen"), std::string::npos) << injected;
	EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' -d x=1 " + qztest::Quote(URL("/index.html"))), "405");
}

TEST_F(HTTPServerProject, FramingKeepAliveQuotaHeadAndCompression)
{
	// Two requests a connection: the third of three URLs opens a second connection.
	std::string trace = qztest::RunCommand("curl -s -v --max-time 10 -o /dev/null " + qztest::Quote(URL("/a")) + " " + qztest::Quote(URL("/a")) + " " + qztest::Quote(URL("/a")) + " 2>&1").fOutput;
	size_t connects = 0;
	for (size_t at = 0; (at = trace.find("Connected to", at)) != std::string::npos; ++at)
		++connects;
	EXPECT_EQ(connects, 2u) << trace;

	std::string head = Curl("-I " + qztest::Quote(URL("/index.html")));
	EXPECT_NE(head.find("Content-Length: 5"), std::string::npos) << head;
	EXPECT_NE(head.find("Last-Modified: "), std::string::npos) << head;

	std::string compressed = Curl("-D - -o /dev/null -H 'Accept-Encoding: deflate' " + qztest::Quote(URL("/api/big")));
	EXPECT_NE(compressed.find("Content-Encoding: deflate"), std::string::npos) << compressed;
	std::string plain = Curl("-D - -o /dev/null " + qztest::Quote(URL("/api/big")));
	EXPECT_EQ(plain.find("Content-Encoding"), std::string::npos) << plain;
	EXPECT_NE(plain.find("Content-Length: 20000"), std::string::npos) << plain;
}

// Every answer of the page cache is checked against its file: a new time or a new size
// (a rewrite within the same second) sends the new bytes.
TEST_F(HTTPServerProject, CachedFilesFollowTheirFile)
{
	namespace fs = std::filesystem;
	const std::string file = fFolder.Path("web/page.txt");
	qztest::WriteFile(file, "one");
	EXPECT_EQ(Curl(qztest::Quote(URL("/page.txt"))), "one");
	EXPECT_EQ(Curl(qztest::Quote(URL("/page.txt"))), "one"); // from the cache
	const auto first = fs::last_write_time(file);
	qztest::WriteFile(file, "two");
	fs::last_write_time(file, first + std::chrono::seconds(5));
	EXPECT_EQ(Curl(qztest::Quote(URL("/page.txt"))), "two");
	qztest::WriteFile(file, "three");
	fs::last_write_time(file, first + std::chrono::seconds(5));
	EXPECT_EQ(Curl(qztest::Quote(URL("/page.txt"))), "three");
	EXPECT_EQ(Curl(qztest::Quote(URL("/page.txt"))), "three");
	fs::remove(file);
	EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' " + qztest::Quote(URL("/page.txt"))), "404");
}

// Requests sent at once on one connection are answered in their order, whichever thread
// answers them, and the connection's quota of two requests holds for answers of the cache.
TEST_F(HTTPServerProject, PipelinedRequestsKeepTheirOrderAndTheQuota)
{
	qztest::WriteFile(fFolder.Path("web/page.txt"), "cached");
	EXPECT_EQ(Curl(qztest::Quote(URL("/page.txt"))), "cached");
	const std::string script = "import socket,sys\n"
	                           "s=socket.create_connection(('127.0.0.1'," + std::to_string(fProject->GetListeningPort()) + "),timeout=10)\n"
	                           "s.sendall(b''.join(b'GET '+p+b' HTTP/1.1\\r\\nHost: x\\r\\n\\r\\n' for p in (b'/page.txt',b'/api/x',b'/page.txt')))\n"
	                           "d=b''\n"
	                           "while True:\n"
	                           " c=s.recv(65536)\n"
	                           " if not c: break\n"
	                           " d+=c\n"
	                           "sys.stdout.write(d.decode())\n";
	qztest::WriteFile(fFolder.Path("pipeline.py"), script);
	const std::string out = qztest::RunCommand("python3 " + qztest::Quote(fFolder.Path("pipeline.py")) + " 2>&1").fOutput;
	const size_t first = out.find("\r\n\r\ncached");
	const size_t second = out.find("\r\n\r\nhandler /api/x");
	ASSERT_NE(first, std::string::npos) << out;
	ASSERT_NE(second, std::string::npos) << out;
	EXPECT_LT(first, second) << out;
	EXPECT_EQ(out.find("cached", first + 10), std::string::npos) << "the third request is past the quota\n" << out;
	EXPECT_NE(out.find("Connection: close", first), std::string::npos) << out;
}

} // namespace

namespace {

std::set<std::string> ThreadsOfTheProcess()
{
	std::set<std::string> threads;
	for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
		threads.insert(entry.path().filename().string());
	return threads;
}

} // namespace

// Requests that wait for something else have workers started beside them; those workers are
// kept for the next waits instead of a thread started and ended at each one.
TEST_F(HTTPServerProject, WorkersStartedForWaitsServeTheNextWaits)
{
	std::string urls;
	for (int i = 0; i < 6; ++i)
		urls += " " + qztest::Quote(URL("/api/wait"));
	const std::string expected = "handler /api/waithandler /api/waithandler /api/waithandler /api/waithandler /api/waithandler /api/wait";
	ASSERT_EQ(Curl("--no-progress-meter --parallel --parallel-immediate --parallel-max 6" + urls), expected);
	const std::set<std::string> before = ThreadsOfTheProcess();
	for (int round = 0; round < 3; ++round)
		ASSERT_EQ(Curl("--no-progress-meter --parallel --parallel-immediate --parallel-max 6" + urls), expected) << round;
	std::vector<std::string> started;
	for (const std::string& thread : ThreadsOfTheProcess())
		if (!before.count(thread))
			started.push_back(thread);
	EXPECT_TRUE(started.empty()) << started.size() << " threads started by the later rounds";
}
