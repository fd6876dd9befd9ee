// The HTTP client commands as methods call them, against the local echo server: what the
// server logged is what was sent, the variables are what came back. $1 is the server's URL.

#include "language/commands/MethodRun.h"
#include "support/HTTPTestServers.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace {

using qztest::EchoServer;
using qztest::RunMethod;

// The log holds one JSON object a line, in the order the requests came. Text after the last
// newline is not parsed, so a line still being written is left out.
std::vector<nlohmann::json> Requests(const EchoServer& inServer)
{
	std::vector<nlohmann::json> requests;
	std::string log = inServer.Log();
	size_t start = 0;
	for (size_t end = log.find('\n'); end != std::string::npos; start = end + 1, end = log.find('\n', start))
		requests.push_back(nlohmann::json::parse(log.substr(start, end - start)));
	return requests;
}

// Compares names without regard to case and returns the first match. An absent header and an empty
// one both give an empty string, so a test that must tell them apart has to search the headers
// itself.
std::string Header(const nlohmann::json& inRequest, const std::string& inName)
{
	for (const auto& header : inRequest["headers"])
		if (strcasecmp(header[0].get<std::string>().c_str(), inName.c_str()) == 0)
			return header[1].get<std::string>();
	return {};
}

// Newlines around both texts make the match a whole line, the first and last included: "$a=200" is
// not found in "$a=2000".
bool HasLine(const std::string& inOutput, const std::string& inLine) { return ("\n" + inOutput + "\n").find("\n" + inLine + "\n") != std::string::npos; }

// Each test gets a new fixture and so its own server, which is why the tests can count requests
// from zero and pick them by index.
class HTTPClientCommandsTest : public ::testing::Test {
protected:
	// A fatal failure in SetUp keeps the test body from running without a server.
	void SetUp() override { ASSERT_GT(fServer.Port(), 0); }
	std::string Run(const std::string& inMethod) { return RunMethod(inMethod, { fServer.URL("") }); }

	EchoServer fServer;
};

TEST_F(HTTPClientCommandsTest, SendsAnObjectAndReadsTheEchoedOne)
{
	std::string output = Run(
		"$obj:=object_create(\"name\";\"café\";\"n\";3)\n"
		"variable_declare_object($resp)\n"
		"array_declare_text($names;0)\narray_declare_text($values;0)\n"
		"$status:=http_request_send(\"PATCH\";$1+\"/echo\";$obj;$resp;$names;$values)\n"
		"$same:=json_text_from_value($resp)=json_text_from_value($obj)\n"
		"$list:=\"\"\nFor ($i;1;array_size($names))\n$list:=$list+$names{$i}+\",\"\nEnd for\n"
		"$method:=$values{array_find($names;\"X-Method\")}\n");
	EXPECT_TRUE(HasLine(output, "$status=200")) << output;
	EXPECT_TRUE(HasLine(output, "$same=True")) << output;
	EXPECT_TRUE(HasLine(output, "$method=PATCH")) << output;
	// The log is read before curl runs below, as curl's request to the same server would be logged
	// too.
	auto requests = Requests(fServer);
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0]["method"], "PATCH");
	EXPECT_EQ(Header(requests[0], "Content-Type"), "application/json");
	// The log shows body bytes as Latin-1, so the two UTF-8 bytes of é, C3 and A9, read as two
	// characters. This proves the object went out in UTF-8.
	EXPECT_EQ(nlohmann::json::parse(requests[0]["body"].get<std::string>()), nlohmann::json::parse(R"({"name":"cafÃ©","n":3})"));

	// The header names in the order curl shows them.
	qztest::CommandResult curl = qztest::RunCommand("curl -s -o /dev/null -D - -X PATCH -H 'Content-Type: application/json' --data-binary '{}' " + qztest::Quote(fServer.URL("/echo")));
	std::string names;
	// Starts after the first newline to skip the status line, which has no counterpart in the
	// header arrays.
	size_t start = curl.fOutput.find('\n') + 1;
	for (size_t end = curl.fOutput.find('\n', start); end != std::string::npos; start = end + 1, end = curl.fOutput.find('\n', start)) {
		size_t colon = curl.fOutput.find(':', start);
		// A line without a colon of its own, such as the blank one that ends the headers, finds
		// none or one beyond its end and adds nothing. A header line adds its name and a comma,
		// the form the method gives $list.
		if (colon < end)
			names += curl.fOutput.substr(start, colon - start) + ",";
	}
	EXPECT_TRUE(HasLine(output, "$list=" + names)) << output << curl.fOutput;
}

TEST_F(HTTPClientCommandsTest, MethodNamesGoOutAsWritten)
{
	std::string output = Run(
		"$a:=http_request_send(\"gEt\";$1+\"/echo\";\"\";$r)\n"
		"$b:=http_request_send(\"Purge\";$1+\"/echo\";\"\";$r)\n"
		"$c:=http_get_send($1+\"/nothing\";$r)\n");
	EXPECT_TRUE(HasLine(output, "$a=200")) << output;
	EXPECT_TRUE(HasLine(output, "$b=200")) << output;
	// An answer of 404 is still an answer: the command returns its status like any other.
	EXPECT_TRUE(HasLine(output, "$c=404")) << output;
	auto requests = Requests(fServer);
	ASSERT_EQ(requests.size(), 3u);
	// The standard name arrives in capitals although written "gEt", while "Purge", which is not a
	// standard one, keeps its case.
	EXPECT_EQ(requests[0]["method"], "GET");
	EXPECT_EQ(requests[1]["method"], "Purge");
}

// Each refusal raises its error and sends nothing.
TEST_F(HTTPClientCommandsTest, RefusesBadMethodsHeadersAndArrays)
{
	// In turn: a line break in the method name, a space in a header name, a line break in a header
	// value, arrays of 2 and 3 elements for both commands, names in a number array, and a date as
	// the body. A line break let through would end the header line and start another.
	const std::vector<std::pair<std::string, std::string>> cases = {
		{ "$s:=http_request_send(\"GET\"+text_from_character_code(13)+text_from_character_code(10)+\"X: y\";$1+\"/echo\";\"\";$r)", "<>err=54" },
		{ "array_declare_text($n;1)\narray_declare_text($v;1)\n$n{1}:=\"A B\"\n$v{1}:=\"x\"\n$s:=http_get_send($1+\"/echo\";$r;$n;$v)", "<>err=54" },
		{ "array_declare_text($n;1)\narray_declare_text($v;1)\n$n{1}:=\"A\"\n$v{1}:=\"x\"+text_from_character_code(13)+text_from_character_code(10)+\"B: y\"\n$s:=http_get_send($1+\"/echo\";$r;$n;$v)", "<>err=54" },
		{ "array_declare_text($n;2)\narray_declare_text($v;3)\n$s:=http_get_send($1+\"/echo\";$r;$n;$v)", "<>err=74" },
		{ "array_declare_text($n;2)\narray_declare_text($v;3)\n$s:=http_request_send(\"POST\";$1+\"/echo\";\"x\";$r;$n;$v)", "<>err=74" },
		{ "array_declare_long($n;1)\narray_declare_text($v;1)\n$s:=http_get_send($1+\"/echo\";$r;$n;$v)", "<>err=54" },
		{ "$d:=date_today\n$s:=http_request_send(\"POST\";$1+\"/echo\";$d;$r)", "<>err=54" },
	};
	for (const auto& [method, error] : cases) {
		std::string output = Run(method);
		EXPECT_TRUE(HasLine(output, error)) << method << "\n" << output;
	}
	// The one server serves all the cases, so a single request sent by any of them shows here.
	EXPECT_EQ(fServer.CountRequests(), 0u);
}

TEST_F(HTTPClientCommandsTest, DecodesBodiesByTheirType)
{
	// The variable's type decides the decoding: a PNG into an undeclared one raises an error, into
	// a picture it loads. <>err is saved and set back to 0, so that the expected error does not
	// remain for the later steps.
	std::string output = Run(
		"$s1:=http_get_send($1+\"/latin1\";$text)\n"
		"$s2:=http_get_send($1+\"/png\";$wrong)\n$e2:=<>err\n<>err:=0\n"
		"variable_declare_picture($pic)\n$s3:=http_get_send($1+\"/png\";$pic)\n"
		"variable_declare_blob($back)\n$s4:=http_request_send(\"POST\";$1+\"/echo\";$pic;$back)\n$size:=blob_size_get($back)\n"
		"variable_declare_object($o)\n$s5:=http_get_send($1+\"/json\";$o)\n$a:=json_text_from_value($o)\n"
		"$s6:=http_request_send(\"POST\";$1+\"/echo\";\"été\";$echo)\n"
		"array_declare_text($n;3)\narray_declare_text($v;3)\n$n{1}:=\"Content-Type\"\n$v{1}:=\"text/plain; charset=ISO-8859-1\"\n"
		"$n{2}:=\"X-Empty\"\n$n{3}:=\"X-Full\"\n$v{3}:=\"1\"\n"
		"$s7:=http_request_send(\"POST\";$1+\"/echo\";\"café\";$latin;$n;$v)\n"
		"$jt:=\"\"\n$s8:=http_get_send($1+\"/json\";$jt)\n");
	EXPECT_TRUE(HasLine(output, "$text=café")) << output;
	EXPECT_TRUE(HasLine(output, "$e2=54")) << output;
	EXPECT_TRUE(HasLine(output, "$s3=200")) << output;
	EXPECT_TRUE(HasLine(output, "$size=67")) << output;
	EXPECT_TRUE(HasLine(output, "$a={\"a\":1}")) << output;
	EXPECT_TRUE(HasLine(output, "$echo=été")) << output;
	EXPECT_TRUE(HasLine(output, "$latin=café")) << output;
	// $jt was made a text before the call, so the JSON arrives as it stands, while $o was declared
	// an object and had to be turned back into text.
	EXPECT_TRUE(HasLine(output, "$jt={\"a\":1}")) << output;
	auto requests = Requests(fServer);
	// The PNG that could not be decoded counts too, since its request had gone out. Index 3 is
	// therefore the posted picture, 5 the text without headers and 6 the one with a declared
	// charset.
	ASSERT_EQ(requests.size(), 8u);
	EXPECT_EQ(Header(requests[3], "Content-Type"), "image/png");
	// The picture's own bytes went out (the log reads them as Latin-1).
	EXPECT_EQ(requests[3]["body"].get<std::string>().substr(0, 6), "\xC2\x89PNG\r");
	EXPECT_EQ(Header(requests[5], "Content-Type"), "text/plain; charset=UTF-8");
	// A declared charset is the one the text goes out in, and the header stays; a pair with an
	// empty value is not sent.
	EXPECT_EQ(Header(requests[6], "Content-Type"), "text/plain; charset=ISO-8859-1");
	// As the log reads bytes as Latin-1, a plain é here means one byte, E9, was sent. UTF-8 would
	// have shown two characters in its place.
	EXPECT_EQ(requests[6]["body"], "café");
	EXPECT_EQ(Header(requests[6], "X-Full"), "1");
	// Searches the raw headers because Header gives an empty string for an empty header as well as
	// for none.
	EXPECT_EQ(requests[6]["headers"].dump().find("X-Empty"), std::string::npos);
}

// The bytes of a body the echo server logged as Latin-1 text.
std::string LoggedBytes(const nlohmann::json& inRequest)
{
	// Undoes the log's conversion. A Latin-1 character from 80 up takes two UTF-8 bytes, the first
	// C2 or C3: C2 89 gives (2 shifted left by 6) or 09, which is 89. Lower ones are copied as
	// they are.
	std::string text = inRequest["body"].get<std::string>(), bytes;
	for (size_t i = 0; i < text.size(); ++i) {
		unsigned char c = static_cast<unsigned char>(text[i]);
		// The increment inside consumes the second byte, and the length check keeps it from
		// reading past the end.
		if (c >= 0xC0 && i + 1 < text.size())
			bytes.push_back(char(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F)));
		else
			bytes.push_back(char(c));
	}
	return bytes;
}

TEST_F(HTTPClientCommandsTest, PicturesGoOutInAnAcceptedType)
{
	// A 2 x 2 PNG; the request names the types it accepts in its Content-Type (the header
	// arrays come back holding the response's headers, so they are set again).
	std::string output = Run(
		"variable_declare_picture($p)\n"
		"blob_base64_decode(\"iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR4nGP4z8AAQv8ZYAwAQ84H+VjtZqAAAAAASUVORK5CYII=\";$p)\n"
		"variable_declare_blob($back)\n"
		"array_declare_text($n;1)\narray_declare_text($v;1)\n$n{1}:=\"Content-Type\"\n"
		"$v{1}:=\"image/gif;image/jpeg\"\n$s1:=http_request_send(\"POST\";$1+\"/echo\";$p;$back;$n;$v)\n"
		"array_declare_text($n;1)\narray_declare_text($v;1)\n$n{1}:=\"Content-Type\"\n"
		"$v{1}:=\"image/gif\"\n$s2:=http_request_send(\"POST\";$1+\"/echo\";$p;$back;$n;$v)\n$e2:=<>err\n<>err:=0\n"
		"$c:=$p/$p\n$s3:=http_request_send(\"POST\";$1+\"/echo\";$c;$back)\n");
	for (const char* line : { "$s1=200", "$e2=54", "$s3=200" })
		EXPECT_TRUE(HasLine(output, line)) << line << "\n" << output;
	auto requests = Requests(fServer);
	// The request that names only GIF fails before sending, so the log holds the first and the
	// third.
	ASSERT_EQ(requests.size(), 2u) << "a type no codec writes sends nothing";
	// GIF comes first in the list but is passed over for JPEG, the next type named; without header
	// arrays the picture goes out as PNG.
	EXPECT_EQ(Header(requests[0], "Content-Type"), "image/jpeg");
	EXPECT_EQ(Header(requests[1], "Content-Type"), "image/png");
	qztest::TempFolder folder("qz-http-picture");
	// The second picture is the 2 x 2 one put together with itself by the / operator, one above
	// the other, hence 2 wide and 4 high.
	const std::pair<const char*, const char*> kChecks[] = { { "a.jpg", "JPEG 2x2" }, { "b.png", "PNG 2x4" } };
	for (size_t i = 0; i < 2; ++i) {
		std::string file = folder.Path(kChecks[i].first);
		{
			// The inner block closes the stream, so the whole file is on disk before identify
			// reads it.
			std::ofstream out(file, std::ios::binary);
			out << LoggedBytes(requests[i]);
		}
		EXPECT_EQ(qztest::RunCommand("identify -format '%m %wx%h' " + qztest::Quote(file)).fOutput, kChecks[i].second);
	}
}

TEST_F(HTTPClientCommandsTest, OptionsCredentialsAndTheRootFolder)
{
	std::string output = Run(
		"http_client_option_set(4;2)\nhttp_client_option_get(4;$o4)\n"
		"http_client_option_set(1;7)\nhttp_client_option_get(1;$o1)\n"
		"http_client_option_get(99;$o99)\n"
		"http_client_option_set(6;1)\n$g:=http_get_send($1+\"/gzip\";$zipped)\n$zl:=text_length($zipped)\n"
		"http_credentials_set(\"u\";\"p\")\n$auth:=http_get_send($1+\"/auth\";$welcome)\n"
		"http_client_option_set(5;1)\n$again:=http_get_send($1+\"/auth\";$w2)\n$after:=http_get_send($1+\"/auth\";$w3)\n"
		"web_root_folder_path_set(\"www\")\n$root:=web_root_folder_path_get\n$ends:=text_find(\"www\";$root)>0\n"
		"http_client_option_set(2;0)\nhttp_client_option_get(2;$o2)\n$moved:=http_get_send($1+\"/redirect?to=/echo\";$m)\n"
		"http_client_option_set(2;1)\nhttp_client_option_set(3;0)\n$limited:=http_get_send($1+\"/redirect?to=/echo\";$m)\n");
	// Option 4 reads back 0 after being set to 2, while option 1 keeps its 7. With option 2 at 0
	// the redirect itself is the result, 302; with it at 1 and option 3 at 0, following one step
	// is already too many and raises -10007.
	for (const char* line : { "$o4=0", "$o1=7", "$o99=0", "$zl=450", "$auth=200", "$welcome=welcome", "$again=200", "$after=401", "$ends=True", "$o2=0", "$moved=302", "<>err=-10007" })
		EXPECT_TRUE(HasLine(output, line)) << line << "\n" << output;
	auto requests = Requests(fServer);
	// One for gzip, two each for $auth and $again (the challenge and the answer to it), one for
	// $after and one for each redirect, whose target is not asked for: 1 + 2 + 2 + 1 + 2 = 8.
	ASSERT_EQ(requests.size(), 8u);
	EXPECT_NE(Header(requests[0], "Accept-Encoding").find("gzip"), std::string::npos);
	// Over http the credentials answer the challenge only.
	EXPECT_EQ(Header(requests[1], "Authorization"), "");
	// Basic authentication sends the user and password joined by a colon, in base64.
	EXPECT_EQ(Header(requests[2], "Authorization"), "Basic dTpw");
	// Reset after each request: the one after the reset goes without.
	EXPECT_EQ(Header(requests[4], "Authorization"), "Basic dTpw");
	// Option 5 was set before $again, which could still use the credentials; they are gone only
	// for the request after it, so $after ends at 401.
	EXPECT_EQ(Header(requests[5], "Authorization"), "");
}

// Every command once with well-formed arguments: each has a body.
TEST_F(HTTPClientCommandsTest, EveryCommandRuns)
{
	std::string output = Run(
		"$a:=http_get_send($1+\"/echo\";$r)\n"
		"$b:=http_request_send(\"PUT\";$1+\"/echo\";\"x\";$r2)\n"
		"http_client_option_get(2;$v)\nhttp_client_option_set(3;5)\n"
		"http_credentials_set(\"u\";\"p\";1;*)\n"
		"web_root_folder_path_set(\"web\")\n$p:=web_root_folder_path_get\n");
	EXPECT_FALSE(HasLine(output, "<>err=33")) << output;
	EXPECT_TRUE(HasLine(output, "$a=200")) << output;
	EXPECT_TRUE(HasLine(output, "$r2=x")) << output;
	// Option 2 is read before anything in this method sets it, so 1 is its starting value.
	EXPECT_TRUE(HasLine(output, "$v=1")) << output;
}

} // namespace

namespace {

// Runs the method with $1 the echo server's URL and an error method that keeps, besides the
// number, the texts of the error stack in <>txt.
std::string RunKeepingErrorTexts(const std::string& inMethod, const std::string& inURL)
{
	// The folder has to last until qzlang has run, which it does, as the return value is made
	// before locals are destroyed.
	qztest::TempFolder folder("qz-http-method");
	// Each text ends in a bar, so a test can match a whole one. The variable is emptied on every
	// call and so holds the stack of the latest error only.
	qztest::WriteFile(folder.Path("catch.qz"),
		"<>err:=Error\narray_declare_long($c;0)\narray_declare_text($k;0)\narray_declare_text($t;0)\n"
		"error_stack_to_arrays($c;$k;$t)\n<>txt:=\"\"\nFor ($i;1;array_size($t))\n<>txt:=<>txt+$t{$i}+\"|\"\nEnd for\n");
	// The error method is installed ahead of the tested lines, so an error in the first of them is
	// already caught.
	qztest::WriteFile(folder.Path("m.qz"), "error_method_set(\"Catch\")\n" + inMethod);
	return qztest::RunQzlang("run --method Catch=" + qztest::Quote(folder.Path("catch.qz")) + " " + qztest::Quote(folder.Path("m.qz")) + " " + qztest::Quote(inURL));
}

TEST_F(HTTPClientCommandsTest, FailedExchangesNameTheHost)
{
	qztest::TempFolder tls("qz-tls");
	// The certificate must exist before the server below starts with that folder.
	ASSERT_TRUE(qztest::MakeTestCertificate(tls));
	qztest::TLSServer secure(tls);
	ASSERT_GT(secure.Port(), 0);
	// A self-signed certificate is refused: status 0 and an error naming the host.
	std::string refused = RunKeepingErrorTexts("$s:=http_get_send($1;$r)\n", "https://127.0.0.1:" + std::to_string(secure.Port()) + "/");
	EXPECT_TRUE(HasLine(refused, "<>err=-10004")) << refused;
	// Matching from the variable's name to the bar shows that this text is the first on the stack
	// and complete.
	EXPECT_NE(refused.find("<>txt=Error -10004 (The HTTP request could not be sent or was not answered: 127.0.0.1)|"), std::string::npos) << refused;

	// A server that does not answer within the time-out (option 1, seconds).
	std::string late = RunKeepingErrorTexts("http_client_option_set(1;1)\n$s:=http_get_send($1+\"/hold?name=never\";$r)\n", fServer.URL(""));
	EXPECT_TRUE(HasLine(late, "<>err=-10021")) << late;
	EXPECT_NE(late.find("The server did not answer in time: 127.0.0.1"), std::string::npos) << late;
}

// A compressed answer of a few hundred kilobytes that decodes past the client's limit (tens of
// megabytes) is refused as it decodes, into a BLOB as into a text.
TEST_F(HTTPClientCommandsTest, ACompressedAnswerIsBoundedAsItDecodes)
{
	// 64 shifted left by 20 is 67,108,864, so the answer decodes to 67,108,865 bytes, one more
	// than 64 MiB.
	const std::string bomb = "/gzip?n=" + std::to_string((64 << 20) + 1);
	std::string output = RunKeepingErrorTexts(
		"http_client_option_set(6;1)\nvariable_declare_blob($b)\n$s:=http_get_send($1+\"" + bomb + "\";$b)\n$e1:=<>err\n$size:=blob_size_get($b)\n"
		"<>err:=0\n$t:=\"\"\n$s2:=http_get_send($1+\"" + bomb + "\";$t)\n$e2:=<>err\n$tl:=text_length($t)\n",
		fServer.URL(""));
	// The sizes of 0 show that the part decoded before the refusal is not left in the variable.
	// <>err was set back to 0 in between, so $e2 comes from the second request.
	for (const char* line : { "$e1=-10005", "$size=0", "$e2=-10005", "$tl=0" })
		EXPECT_TRUE(HasLine(output, line)) << line << "\n" << output;
}

// With the star the connection stays open for the next request; without it each request has
// its own.
TEST_F(HTTPClientCommandsTest, TheStarKeepsTheConnection)
{
	std::string output = Run(
		"$a:=http_get_send($1+\"/echo\";$r;*)\n$b:=http_get_send($1+\"/echo\";$r;*)\n"
		"$c:=http_request_send(\"GET\";$1+\"/echo\";\"\";$r)\n$d:=http_get_send($1+\"/echo\";$r)\n");
	EXPECT_TRUE(HasLine(output, "$d=200")) << output;
	auto requests = Requests(fServer);
	ASSERT_EQ(requests.size(), 4u);
	// Requests over one connection come from the same client port. The third has no star itself
	// but still uses the connection the second kept open; it keeps none, so the fourth needs a new
	// one.
	EXPECT_EQ(requests[0]["port"], requests[1]["port"]);
	EXPECT_EQ(requests[1]["port"], requests[2]["port"]);
	EXPECT_NE(requests[2]["port"], requests[3]["port"]);
}

// The star of the credentials names the proxy's: tinyproxy, named by http_proxy, lets the
// request through and the origin sees neither header.
TEST_F(HTTPClientCommandsTest, ProxyCredentialsReachTheProxyOnly)
{
	qztest::ProxyServer proxy;
	ASSERT_GT(proxy.Port(), 0);
	std::string proxyURL = "http://127.0.0.1:" + std::to_string(proxy.Port());
	qztest::TempFolder folder("qz-http-proxy");
	qztest::WriteFile(folder.Path("m.qz"), "$refused:=http_get_send($1+\"/echo\";$r)\nhttp_credentials_set(\"user\";\"secret\";*)\n$passed:=http_get_send($1+\"/echo\";$r)\n");
	// The no_proxy variables are removed because they could exempt the local address and let the
	// request go around the proxy. Set through env, the changes reach only this qzlang and not the
	// test program.
	qztest::CommandResult run = qztest::RunCommand("env -u no_proxy -u NO_PROXY http_proxy=" + qztest::Quote(proxyURL) + " " + std::string(QZ_QZLANG_PATH) + " run " + qztest::Quote(folder.Path("m.qz")) + " " + qztest::Quote(fServer.URL("")) + " 2>&1");
	EXPECT_TRUE(HasLine(run.fOutput, "$refused=407")) << run.fOutput;
	EXPECT_TRUE(HasLine(run.fOutput, "$passed=200")) << run.fOutput;
	auto requests = Requests(fServer);
	// The proxy itself answered the first request with 407, so the only one the origin logged is
	// the second, made with the credentials.
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(Header(requests[0], "Proxy-Authorization"), "");
	EXPECT_EQ(Header(requests[0], "Authorization"), "");
}

} // namespace
