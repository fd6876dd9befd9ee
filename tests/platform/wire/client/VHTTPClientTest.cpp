// The HTTP client against local peers: the echo server (plain and TLS), openssl s_server and
// tinyproxy, all on 127.0.0.1. What reached each peer is read back from its log.

#include "platform/wire/SslFramework.h"
#include "platform/wire/client/VHTTPClient.h"
#include "support/HTTPTestServers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <thread>

using namespace ulmo;
using qztest::EchoServer;

namespace {

VString Text(const std::string& inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8);
	return text;
}

// The requests the server logged, oldest first.
std::vector<nlohmann::json> Requests(const EchoServer& inServer)
{
	std::vector<nlohmann::json> requests;
	std::string log = inServer.Log();
	size_t start = 0;
	for (size_t end = log.find('\n'); end != std::string::npos; start = end + 1, end = log.find('\n', start))
		requests.push_back(nlohmann::json::parse(log.substr(start, end - start)));
	return requests;
}

bool HasHeader(const nlohmann::json& inRequest, const std::string& inName)
{
	for (const auto& header : inRequest["headers"])
		if (strcasecmp(header[0].get<std::string>().c_str(), inName.c_str()) == 0)
			return true;
	return false;
}

std::string Header(const nlohmann::json& inRequest, const std::string& inName)
{
	for (const auto& header : inRequest["headers"])
		if (strcasecmp(header[0].get<std::string>().c_str(), inName.c_str()) == 0)
			return header[1].get<std::string>();
	return {};
}

// A client for the URL with short time-outs.
void Prepare(VHTTPClient& ioClient, const std::string& inURL, bool inKeepAlive = false)
{
	ioClient.SetConnectionTimeout(10);
	ioClient.SetReadWriteTimeout(10);
	ioClient.Init(Text(inURL), VString(), inKeepAlive, true);
	ioClient.SetMayUsePreAuthentication(true);
}

class HTTPClientTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_GT(fServer.Port(), 0);
		// The tests' own proxies only; nothing from the environment.
		unsetenv("http_proxy");
		unsetenv("https_proxy");
		unsetenv("HTTPS_PROXY");
		unsetenv("all_proxy");
		unsetenv("ALL_PROXY");
	}
	void TearDown() override { SslFramework::ResetToSecureDefaults(); }

	EchoServer fServer;
};

TEST_F(HTTPClientTest, SendsAnyMethodAndReadsTheAnswerInOrder)
{
	VHTTPClient client;
	// A custom method goes out as written; a known one by its number.
	Prepare(client, fServer.URL("/echo"));
	ASSERT_TRUE(client.SetCustomRequestMethod(VString("Purge")));
	ASSERT_TRUE(client.AddHeader(VString("Content-Type"), VString("text/plain")));
	client.SetRequestBody("hello", 5);
	ASSERT_EQ(client.Send(HTTP_CUSTOM), 0) << client.GetErrorText();
	EXPECT_EQ(client.GetHTTPStatusCode(), 200);
	EXPECT_EQ(client.GetResponseBody(), "hello");
	VString method;
	EXPECT_TRUE(client.GetResponseHeaderValue(VString("x-method"), method));
	EXPECT_EQ(method.ToUTF8(), "Purge");
	EXPECT_EQ(client.GetStatusLineString().ToUTF8(), "HTTP/1.1 200 OK");
	EXPECT_EQ(client.GetDomain().ToUTF8(), "127.0.0.1");

	Prepare(client, fServer.URL("/headers"));
	ASSERT_EQ(client.Send(HTTP_GET), 0);
	std::vector<std::string> names;
	for (const auto& field : client.GetResponseHeaders())
		if (field.first.rfind("X-", 0) == 0)
			names.push_back(field.first);
	EXPECT_EQ(names, (std::vector<std::string>{ "X-B", "X-A", "X-C" }));

	// HEAD reads no body; a 404 is an answer, not a failure.
	Prepare(client, fServer.URL("/nothing"));
	ASSERT_EQ(client.Send(HTTP_HEAD), 0);
	EXPECT_EQ(client.GetHTTPStatusCode(), 404);
	EXPECT_TRUE(client.GetResponseBody().empty());

	auto requests = Requests(fServer);
	ASSERT_EQ(requests.size(), 3u);
	EXPECT_EQ(requests[0]["method"], "Purge");
	EXPECT_EQ(requests[0]["body"], "hello");
	EXPECT_EQ(requests[2]["method"], "HEAD");
}

TEST_F(HTTPClientTest, RefusesWhatWouldChangeTheRequestsFraming)
{
	VHTTPClient client;
	Prepare(client, fServer.URL("/echo"));
	for (const char* method : { "GET\r\nX: y", "GE T", "", "GET\n" })
		EXPECT_FALSE(client.SetCustomRequestMethod(Text(method))) << method;
	EXPECT_FALSE(client.AddHeader(VString("A B"), VString("v")));
	EXPECT_FALSE(client.AddHeader(VString("A:"), VString("v")));
	EXPECT_FALSE(client.AddHeader(VString("A"), Text("x\r\nInjected: 1")));
	EXPECT_FALSE(client.AddHeader(VString("A"), Text(std::string("x\0y", 3))));
	EXPECT_TRUE(client.GetRequestHTTPHeaders().IsEmpty());
	// Only http and https leave.
	for (const char* url : { "file:///etc/passwd", "ftp://127.0.0.1/", "gopher://127.0.0.1/" }) {
		Prepare(client, url);
		EXPECT_EQ(client.Send(HTTP_GET), kHTTPClientErrorBadURL) << url;
	}
	// A redirect to another scheme is not followed.
	Prepare(client, fServer.URL("/redirect?to=file:///etc/passwd"));
	EXPECT_NE(client.Send(HTTP_GET), 0);
	EXPECT_TRUE(client.GetResponseBody().empty());
	EXPECT_EQ(fServer.CountRequests(), 1u);
}

TEST_F(HTTPClientTest, VerifiesCertificatesAgainstTheStorePlusTheExtraOne)
{
	qztest::TempFolder tls("qz-tls");
	ASSERT_TRUE(qztest::MakeTestCertificate(tls));
	qztest::TLSServer server(tls);
	ASSERT_GT(server.Port(), 0);
	std::string url = "https://127.0.0.1:" + std::to_string(server.Port()) + "/";
	VHTTPClient client;
	Prepare(client, url);
	EXPECT_EQ(client.Send(HTTP_GET), kHTTPClientErrorSecureConnection);
	EXPECT_EQ(client.GetHTTPStatusCode(), 0);
	EXPECT_EQ(client.GetDomain().ToUTF8(), "127.0.0.1");

	SslFramework::SetExtraCert(qztest::ReadFile(tls.Path("cert.pem")));
	Prepare(client, url);
	ASSERT_EQ(client.Send(HTTP_GET), 0) << client.GetErrorText();
	EXPECT_EQ(client.GetHTTPStatusCode(), 200);

	// Taken away again, the certificate is refused again: no store keeps it.
	SslFramework::CleanExtraCert();
	Prepare(client, url);
	EXPECT_EQ(client.Send(HTTP_GET), kHTTPClientErrorSecureConnection);
}

TEST_F(HTTPClientTest, OffersCredentialsOnlyWhereTheyAreSafe)
{
	VHTTPClient client;
	// Over http Basic answers the 401's challenge and is not sent before it.
	Prepare(client, fServer.URL("/auth"));
	client.SetAuthenticationValues(VString("u"), VString("p"), VAuthInfos::kAuthAny, false);
	ASSERT_EQ(client.Send(HTTP_GET), 0);
	EXPECT_EQ(client.GetHTTPStatusCode(), 200);
	auto requests = Requests(fServer);
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_FALSE(HasHeader(requests[0], "Authorization"));
	EXPECT_EQ(Header(requests[1], "Authorization"), "Basic dTpw");

	// A redirect to another port loses the credentials and the caller's own secret headers.
	EchoServer other;
	ASSERT_GT(other.Port(), 0);
	Prepare(client, fServer.URL("/redirect?to=" + other.URL("/echo")));
	client.SetAuthenticationValues(VString("u"), VString("p"), VAuthInfos::kAuthBasic, false);
	ASSERT_TRUE(client.AddHeader(VString("Cookie"), VString("id=1")));
	ASSERT_TRUE(client.AddHeader(VString("Authorization"), VString("Bearer t")));
	ASSERT_EQ(client.Send(HTTP_GET), 0);
	auto moved = Requests(other);
	ASSERT_EQ(moved.size(), 1u);
	EXPECT_FALSE(HasHeader(moved[0], "Authorization"));
	EXPECT_FALSE(HasHeader(moved[0], "Cookie"));

	// Over https Basic goes with the first request.
	qztest::TempFolder tls("qz-tls");
	ASSERT_TRUE(qztest::MakeTestCertificate(tls));
	EchoServer secure(&tls);
	ASSERT_GT(secure.Port(), 0);
	SslFramework::SetExtraCert(qztest::ReadFile(tls.Path("cert.pem")));
	Prepare(client, secure.URL("/auth"));
	client.SetAuthenticationValues(VString("u"), VString("p"), VAuthInfos::kAuthAny, false);
	ASSERT_EQ(client.Send(HTTP_GET), 0) << client.GetErrorText();
	EXPECT_EQ(client.GetHTTPStatusCode(), 200);
	auto first = Requests(secure);
	ASSERT_EQ(first.size(), 1u);
	EXPECT_EQ(Header(first[0], "Authorization"), "Basic dTpw");
}

TEST_F(HTTPClientTest, ProxyCredentialsGoToTheProxyOnly)
{
	qztest::ProxyServer proxy;
	ASSERT_GT(proxy.Port(), 0);
	setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
	unsetenv("no_proxy");
	unsetenv("NO_PROXY");
	VHTTPClient client;
	Prepare(client, fServer.URL("/echo"));
	ASSERT_EQ(client.Send(HTTP_GET), 0);
	EXPECT_EQ(client.GetHTTPStatusCode(), 407);
	EXPECT_EQ(fServer.CountRequests(), 0u);

	Prepare(client, fServer.URL("/echo"));
	client.SetAuthenticationValues(VString("user"), VString("secret"), VAuthInfos::kAuthBasic, true);
	ASSERT_EQ(client.Send(HTTP_GET), 0) << client.GetErrorText();
	EXPECT_EQ(client.GetHTTPStatusCode(), 200);
	unsetenv("http_proxy");
	auto requests = Requests(fServer);
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_FALSE(HasHeader(requests[0], "Proxy-Authorization"));
	EXPECT_FALSE(HasHeader(requests[0], "Authorization"));
}

TEST_F(HTTPClientTest, DecodesCompressedBodiesWithinTheLimit)
{
	VHTTPClient client;
	client.SetUseHTTPCompression(true);
	Prepare(client, fServer.URL("/gzip"));
	ASSERT_EQ(client.Send(HTTP_GET), 0);
	std::string expected;
	for (int i = 0; i < 50; ++i)
		expected += "squeezed ";
	EXPECT_EQ(client.GetResponseBody(), expected);
	auto requests = Requests(fServer);
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_NE(Header(requests[0], "Accept-Encoding").find("gzip"), std::string::npos);

	// The limit holds for the decoded body, however small the compressed one.
	client.SetMaxResponseBodySize(100);
	Prepare(client, fServer.URL("/gzip"));
	EXPECT_EQ(client.Send(HTTP_GET), kHTTPClientErrorBodyTooLarge);
	EXPECT_TRUE(client.GetResponseBody().empty());
	Prepare(client, fServer.URL("/bytes?n=5000"));
	EXPECT_EQ(client.Send(HTTP_GET), kHTTPClientErrorBodyTooLarge);
	Prepare(client, fServer.URL("/bytes?n=100"));
	EXPECT_EQ(client.Send(HTTP_GET), 0);
	EXPECT_EQ(client.GetResponseBody().size(), 100u);
}

TEST_F(HTTPClientTest, BoundsTheDecodedBodyAsItStreams)
{
	// A small compressed answer expanding past the default limit ends the exchange.
	VHTTPClient client;
	client.SetUseHTTPCompression(true);
	const uint64_t limit = client.GetMaxResponseBodySize();
	EXPECT_GE(limit, uint64_t(10) << 20);
	EXPECT_LE(limit, uint64_t(100) << 20);
	Prepare(client, fServer.URL("/gzip?n=" + std::to_string(limit + 1)));
	EXPECT_EQ(client.Send(HTTP_GET), kHTTPClientErrorBodyTooLarge);
	EXPECT_TRUE(client.GetResponseBody().empty());

	// Decoded in many writes, a body just under the limit never holds more room than it.
	client.SetMaxResponseBodySize(100000);
	Prepare(client, fServer.URL("/gzip?n=99999"));
	ASSERT_EQ(client.Send(HTTP_GET), 0);
	EXPECT_EQ(client.GetResponseBody(), std::string(99999, '\0'));
	EXPECT_LE(client.GetResponseBody().capacity(), 100000u);
}

// The progress callback runs in the waiting task while the answer is held back; here it
// releases the held request itself after a few calls, so the answer comes only then.
TEST_F(HTTPClientTest, CallsProgressInTheWaitingTask)
{
	struct State {
		const EchoServer* fServer;
		std::thread::id fCaller;
		int fCalls = 0;
		bool fOtherThread = false;
		std::thread fReleaser;
	} state{ &fServer, std::this_thread::get_id() };
	VHTTPClient client;
	client.SetProgressCallBack(
		[](void* inData, int64_t, int64_t) {
			auto* s = static_cast<State*>(inData);
			s->fOtherThread |= std::this_thread::get_id() != s->fCaller;
			if (++s->fCalls == 3)
				s->fReleaser = std::thread([url = s->fServer->URL("/release?name=p")] {
					VHTTPClient releaser;
					Prepare(releaser, url);
					(void)releaser.Send(HTTP_GET);
				});
		},
		&state);
	Prepare(client, fServer.URL("/hold?name=p"), true);
	ASSERT_EQ(client.Send(HTTP_GET), 0);
	state.fReleaser.join();
	EXPECT_EQ(client.GetResponseBody(), "released");
	EXPECT_GE(state.fCalls, 3);
	EXPECT_FALSE(state.fOtherThread);
}

} // namespace
