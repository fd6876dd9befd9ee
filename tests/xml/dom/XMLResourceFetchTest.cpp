// Resources a parse names, over http from a local server: fetched only with the permission
// to resolve external entities, and then by the HTTP client; other schemes and failed
// answers are problems of the parse, not empty successes.

#include "language/registry/CommandCallBlock.h"
#include "platform/markup/IXMLDomWrapper.h"
#include "support/HTTPTestServers.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"
#include "xml/commands/DOMRedirectHandlers.h"
#include "xml/dom/XMLResourceFetch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Keeps the severities and messages side by side, so index 0 of both belongs to the first problem
// reported.
class CollectedProblems final : public IXMLParseProblems {
public:
	bool HandleProblem(int32_t inSeverity, const VString& inMessage, int64_t, int64_t) override
	{
		fSeverities.push_back(inSeverity);
		fMessages.push_back(inMessage.ToUTF8());
		return true;
	}
	std::vector<int32_t> fSeverities;
	std::vector<std::string> fMessages;
};

// Each test gets its own Python web server over a folder holding a single file, a.dtd. The
// server's log goes to a second folder, and Requests counts its lines, so a test can tell a
// refusal made before any request from an answer that failed.
class XMLResourceFetchTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		qztest::WriteFile(fFolder.Path("a.dtd"), "<!ELEMENT a (#PCDATA)>\n");
		fPort = qztest::FreePort();
		ASSERT_TRUE(fServer.Start({ "python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", fFolder.GetPath().string(), std::to_string(fPort) }, fLog.Path("log")));
		// The process has started before it accepts connections, so the test waits for the port.
		ASSERT_TRUE(qztest::WaitUntil([&] { return qztest::IsListening(fPort); }));
	}
	std::string URL(const std::string& inPath) const { return "http://127.0.0.1:" + std::to_string(fPort) + inPath; }
	size_t Requests() const
	{
		std::string log = qztest::ReadFile(fLog.Path("log"));
		size_t count = 0;
		// The server logs a request as "GET /a.dtd HTTP/1.1" with the opening quote, which is part
		// of the searched text.
		for (size_t at = log.find("\"GET "); at != std::string::npos; at = log.find("\"GET ", at + 1))
			++count;
		return count;
	}

	qztest::TempFolder fFolder { "qz-xml-served" };
	qztest::TempFolder fLog { "qz-xml-served-log" };
	qztest::LocalPeer fServer;
	int fPort = 0;
};

} // namespace

TEST_F(XMLResourceFetchTest, NetworkResourcesOnlyWithThePermission)
{
	CommandCallBlock block;
	VString dtd;
	dtd.FromUTF8(URL("/a.dtd"));
	// fRequests is the total in the log so far, not the count for one row. The row without
	// permission must therefore come first: 0, then 1.
	struct Row {
		bool fResolve;
		VXMLInput::Kind fKind;
		size_t fRequests;
	};
	// Without the permission the resource is empty, silently, and the server hears nothing.
	for (const Row& row : { Row { false, VXMLInput::kNone, 0 }, Row { true, VXMLInput::kBytes, 1 } }) {
		CollectedProblems problems;
		DOMRedirectHandlers resolver(block, VString(), row.fResolve, VString());
		resolver.SetProblems(&problems);
		VXMLInput input;
		resolver.ResolveResource(false, VString(), dtd, VString(), input);
		EXPECT_EQ(input.fKind, row.fKind) << row.fResolve;
		EXPECT_EQ(input.fBytes, row.fResolve ? "<!ELEMENT a (#PCDATA)>\n" : "");
		// The streamed message is evaluated only when the check fails, so front() is not called on
		// an empty vector.
		EXPECT_TRUE(problems.fMessages.empty()) << problems.fMessages.front();
		EXPECT_EQ(Requests(), row.fRequests);
	}
	// A document fetched as bytes: its relative references resolve against its URL.
	CollectedProblems problems;
	DOMRedirectHandlers resolver(block, VString(), true, VString());
	resolver.SetProblems(&problems);
	VString document;
	// No doc.xml is served. Only its address matters, as the base that turns "a.dtd" into "/a.dtd"
	// on the same server.
	document.FromUTF8(URL("/doc.xml"));
	resolver.SetDocumentURL(document);
	VXMLInput input;
	resolver.ResolveResource(false, VString(), VString("a.dtd"), VString("Blob"), input);
	EXPECT_EQ(input.fKind, VXMLInput::kBytes);
	EXPECT_EQ(input.fSystemId.ToUTF8(), URL("/a.dtd"));
	// A missing resource is a problem of the parse.
	VXMLInput missing;
	VString gone;
	gone.FromUTF8(URL("/gone.dtd"));
	resolver.ResolveResource(false, VString(), gone, VString(), missing);
	EXPECT_EQ(missing.fKind, VXMLInput::kNone);
	// This resolver's earlier fetch succeeded without a message, so the one problem here is the
	// 404.
	ASSERT_EQ(problems.fSeverities.size(), 1u);
	EXPECT_EQ(problems.fSeverities[0], 3);
	EXPECT_NE(problems.fMessages[0].find("404"), std::string::npos) << problems.fMessages[0];
}

TEST_F(XMLResourceFetchTest, OnlyHttpAndHttpsAreFetched)
{
	std::string bytes;
	VString problem;
	VString url;
	url.FromUTF8(URL("/a.dtd"));
	ASSERT_TRUE(FetchXmlResource(url, bytes, problem)) << problem.ToUTF8();
	EXPECT_EQ(bytes, "<!ELEMENT a (#PCDATA)>\n");
	// Host, port and file stay the same, so only the scheme can cause the refusal. The request
	// count of 1 confirms that the server was not asked again.
	url.FromUTF8("ftp://127.0.0.1:" + std::to_string(fPort) + "/a.dtd");
	EXPECT_FALSE(FetchXmlResource(url, bytes, problem));
	// bytes still held the DTD from the first call, so a failed fetch must empty it.
	EXPECT_TRUE(bytes.empty());
	EXPECT_FALSE(problem.IsEmpty());
	EXPECT_EQ(Requests(), 1u);
}
