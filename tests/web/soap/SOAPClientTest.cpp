// The SOAP client commands in methods run with qzlang against peers on loopback ports: PHP's
// SoapServer under `php -S` (when php-soap is installed), the echo server of
// tests/fixtures/http, which records every request and answers an envelope with itself, a
// closed port and a TLS server whose certificate nobody signed.

#include "support/HTTPTestServers.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using qztest::Quote;

namespace {

const char* const kSoapServerScript = R"PHP(<?php
class Service {
	function Add($a, $b) { return $a + $b; }
	function Echo($t) { return $t; }
	function Fails() { throw new SoapFault("Client", "Client said no"); }
}
if ($_SERVER["REQUEST_URI"] === "/empty500") {
	http_response_code(500);
	exit;
}
if ($_SERVER["REQUEST_URI"] === "/moved") {
	header("Location: http://127.0.0.1:9/elsewhere", true, 301);
	exit;
}
$server = new SoapServer(null, ["uri" => "urn:test"]);
$server->setClass("Service");
$server->handle();
)PHP";

// The methods of a case built into the SOAP fixture application, run one by one with
// qzlang; each answers what it wrote to the event log.
class MethodRuns {
public:
	explicit MethodRuns(const std::vector<std::pair<std::string, std::string>>& inMethods)
	{
		const fs::path source = fFolder.GetPath() / "src";
		fs::copy(fs::path(QZ_FIXTURES_DIR) / "soap" / "service", source, fs::copy_options::recursive);
		// The client's errors go to an error method that lets the case go on.
		qztest::WriteFile(source / "methods" / "Quiet_Errors.qzm", "$e:=0\n");
		for (const auto& [name, text] : inMethods)
			qztest::WriteFile(source / "methods" / (name + ".qzm"), "error_method_set(\"Quiet_Errors\")\n" + text);
		const qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote((fFolder.GetPath() / "out").string()) + " 2>&1");
		fBuilt = built.fStatus == 0;
		fBuildOutput = built.fOutput;
	}
	bool IsBuilt() const { return fBuilt; }
	const std::string& BuildOutput() const { return fBuildOutput; }
	std::string Run(const std::string& inMethod) const
	{
		const fs::path structure = fFolder.GetPath() / "out" / "Service.qzbase" / "Service.QzB";
		return qztest::RunCommand(std::string(QZ_QZLANG_PATH) + " run --structure " + Quote(structure.string()) + " " + inMethod + " 2>&1").fOutput;
	}

private:
	qztest::TempFolder fFolder{ "qz-soap-client" };
	bool fBuilt = false;
	std::string fBuildOutput;
};

std::string Quoted(const std::string& inText) { return "\"" + inText + "\""; }

// The JSON lines of the echo server's log whose path holds the mark, each as it stands.
std::vector<std::string> RequestsMarked(const qztest::EchoServer& inServer, const std::string& inMark)
{
	std::vector<std::string> lines;
	const std::string log = inServer.Log();
	for (size_t at = 0; at < log.size();) {
		size_t end = log.find('\n', at);
		const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
		if (line.find("\"path\": \"/echo?case=" + inMark + "\"") != std::string::npos)
			lines.push_back(line);
		at = end == std::string::npos ? log.size() : end + 1;
	}
	return lines;
}

bool PHPSoapIsInstalled() { return qztest::RunCommand("php -r 'exit(class_exists(\"SoapServer\") ? 0 : 1);' 2>/dev/null").fStatus == 0; }

} // namespace

// Calls of a php-soap SoapServer: results, a SOAP fault in both versions, a redirection.
TEST(SOAPClient, CallsOfAPHPSoapServer)
{
	if (!PHPSoapIsInstalled())
		GTEST_SKIP() << "php-soap is not installed";
	qztest::TempFolder php("qz-soap-php");
	qztest::WriteFile(php.Path("soap.php"), kSoapServerScript);
	const int port = qztest::FreePort();
	qztest::LocalPeer server;
	ASSERT_TRUE(server.Start({ "php", "-S", "127.0.0.1:" + std::to_string(port), php.Path("soap.php") }, php.Path("php.out")));
	ASSERT_TRUE(qztest::WaitUntil([&] { return qztest::IsListening(port); }));
	const std::string url = Quoted("http://127.0.0.1:" + std::to_string(port) + "/soap");
	const std::string moved = Quoted("http://127.0.0.1:" + std::to_string(port) + "/moved");
	const std::string empty = Quoted("http://127.0.0.1:" + std::to_string(port) + "/empty500");
	const std::string info = "soap_client_info_get(0)+\"|\"+soap_client_info_get(1)+\"|\"+soap_client_info_get(2)+\"|\"+soap_client_info_get(3)";
	MethodRuns runs({
		{ "Case_Add", "$a:=2\n$b:=3\nsoap_client_parameter_set(\"a\";$a)\nsoap_client_parameter_set(\"b\";$b)\nsoap_client_call(" + url + ";\"urn:test#Add\";\"Add\";\"urn:test\")\n$r:=0\nsoap_client_result_get($r)\nevent_log_write(1;\"add \"+value_to_text($r)+\"|\"+" + info + ")\n" },
		{ "Case_Echo", "$t:=\"\xc3\xa9<&>\"\nsoap_client_parameter_set(\"t\";$t)\nsoap_client_call(" + url + ";\"urn:test#Echo\";\"Echo\";\"urn:test\")\n$r:=\"\"\nsoap_client_result_get($r)\nevent_log_write(1;\"echo [\"+$r+\"]\")\n" },
		{ "Case_Fault", "soap_client_call(" + url + ";\"urn:test#Fails\";\"Fails\";\"urn:test\")\nevent_log_write(1;\"fault11 \"+" + info + ")\n"
			"soap_client_option_set(3;1)\nsoap_client_call(" + url + ";\"urn:test#Fails\";\"Fails\";\"urn:test\")\nevent_log_write(1;\"fault12 \"+" + info + ")\n"
			"$r:=0\nsoap_client_result_get($r)\nevent_log_write(1;\"after fault \"+soap_client_info_get(0))\n" },
		{ "Case_Moved", "soap_client_call(" + moved + ";\"urn:test#Add\";\"Add\";\"urn:test\")\nevent_log_write(1;\"moved \"+" + info + ")\n" },
		{ "Case_Empty", "soap_client_call(" + empty + ";\"urn:test#Add\";\"Add\";\"urn:test\")\nevent_log_write(1;\"empty \"+soap_client_info_get(0)+\"|\"+soap_client_info_get(2)+\"|\"+value_to_text(OK))\n" },
	});
	ASSERT_TRUE(runs.IsBuilt()) << runs.BuildOutput();
	const std::pair<const char*, std::vector<std::string>> cases[] = {
		{ "Case_Add", { "add 5|0||200|" } },
		{ "Case_Echo", { "echo [\xc3\xa9<&>]" } },
		{ "Case_Fault", { "fault11 9910|Client said no|500|Client Fault", "fault12 9910|Client said no|500|Sender Fault", "after fault 9910" } },
		{ "Case_Moved", { "moved 9912|http://127.0.0.1:9/elsewhere|301|" } },
		// A server error without a body is no success.
		{ "Case_Empty", { "empty 9912|500|0" } },
	};
	for (const auto& [method, expected] : cases) {
		const std::string output = runs.Run(method);
		for (const std::string& line : expected)
			EXPECT_NE(output.find(line), std::string::npos) << method << ": " << line << "\n" << output;
	}
}

// What goes out: the headers of each SOAP version, credentials sent ahead, a deflated body,
// and an answer read back (the echo server answers the envelope it was sent).
TEST(SOAPClient, RequestsAsTheServerReceivesThem)
{
	qztest::EchoServer echo;
	ASSERT_GT(echo.Port(), 0);
	auto echoURL = [&](const std::string& inCase) { return Quoted(echo.URL("/echo?case=" + inCase)); };
	std::string big = "$long:=\"\"\nFor ($i;1;400)\n$long:=$long+\"0123456789\"\nEnd for\nsoap_client_parameter_set(\"long\";$long)\n";
	MethodRuns runs({
		{ "Case_Versions", "soap_client_call(" + echoURL("v11") + ";\"\";\"Ping\";\"urn:test\")\nsoap_client_option_set(3;1)\nsoap_client_call(" + echoURL("v12") + ";\"\";\"Ping\";\"urn:test\")\n" },
		{ "Case_Basic", "soap_client_authentication_set(\"user\";\"pass word\";1)\nsoap_client_call(" + echoURL("basic") + ";\"\";\"Ping\";\"urn:test\")\nsoap_client_call(" + echoURL("forgotten") + ";\"\";\"Ping\";\"urn:test\")\n" },
		{ "Case_Deflate", "soap_client_option_set(6;1)\n" + big + "soap_client_call(" + echoURL("deflate") + ";\"\";\"Big\";\"urn:test\")\n" + big + "soap_client_call(" + echoURL("plain") + ";\"\";\"Big\";\"urn:test\")\n" },
		{ "Case_Back", "$a:=2\n$b:=\"three\"\nsoap_client_parameter_set(\"a\";$a)\nsoap_client_parameter_set(\"b\";$b)\nsoap_client_parameter_set(\"c\";1+1)\nsoap_client_call(" + echoURL("back") + ";\"\";\"Pair\";\"urn:test\")\n"
			"$x:=\"\"\nsoap_client_result_get($x;\"B\")\n$y:=0\nsoap_client_result_get($y;\"a\";*)\nevent_log_write(1;\"back \"+$x+\"|\"+value_to_text($y))\n"
			"soap_client_result_get($x;\"b\")\nevent_log_write(1;\"released \"+soap_client_info_get(0))\n" },
		{ "Case_Arrays", "array_declare_text(aTexts;3)\naTexts{1}:=\"1.5\"\naTexts{2}:=\"-2\"\naTexts{3}:=\"<x>\"\nsoap_client_parameter_set(\"items\";aTexts)\nsoap_client_call(" + echoURL("arrays") + ";\"\";\"List\";\"urn:test\")\n"
			"array_declare_real(aReals;7)\nsoap_client_result_get(aReals)\nevent_log_write(1;\"reals \"+value_to_text(array_size(aReals))+\"|\"+value_to_text(aReals{1})+\"|\"+value_to_text(aReals{2})+\"|\"+value_to_text(aReals{3}))\n"
			"$n:=1\nsoap_client_parameter_set(\"n\";$n)\nsoap_client_call(" + echoURL("raw") + ";\"\";\"Raw\";\"urn:test\";2)\n$x:=\"\"\nsoap_client_result_get($x)\nevent_log_write(1;\"raw [\"+$x+\"]\")\n" },
		{ "Case_Keep", "soap_client_call(" + echoURL("keep1") + ";\"\";\"Ping\";\"urn:test\";*)\nsoap_client_call(" + echoURL("keep2") + ";\"\";\"Ping\";\"urn:test\";0;*)\n"
			"soap_client_call(" + echoURL("keep3") + ";\"\";\"Ping\";\"urn:test\")\nsoap_client_call(" + echoURL("keep4") + ";\"\";\"Ping\";\"urn:test\";*)\n"
			"soap_client_authentication_set(\"user\";\"pw\";1)\nsoap_client_call(" + Quoted("http://localhost:" + std::to_string(echo.Port()) + "/echo?case=elsewhere") + ";\"\";\"Ping\";\"urn:test\";*)\n" },
		{ "Case_References", "$root:=xml_root_create(\"Auth\")\n$token:=xml_element_create($root;\"Token\")\nxml_element_value_set($token;\"abc\")\n"
			"soap_client_option_set(2;$root)\nsoap_client_option_set(2;\"no reference\")\nsoap_client_call(" + echoURL("header") + ";\"\";\"Ping\";\"urn:test\")\n"
			"soap_client_parameter_set(\"x\";$token)\n$raw:=\"<Raw>&amp;</Raw>\"\nsoap_client_parameter_set(\"y\";$raw)\nsoap_client_call(" + echoURL("rawref") + ";\"\";\"\";\"\";1)\n" },
		{ "Case_Closed", "soap_client_call(\"http://127.0.0.1:" + std::to_string(qztest::FreePort()) + "/\";\"\";\"Ping\";\"urn:test\")\nevent_log_write(1;\"closed \"+soap_client_info_get(0)+\"|\"+soap_client_info_get(2))\n" },
	});
	ASSERT_TRUE(runs.IsBuilt()) << runs.BuildOutput();
	const std::string back = runs.Run("Case_Back");
	EXPECT_NE(back.find("back three|2"), std::string::npos) << back;
	EXPECT_NE(back.find("released 9914"), std::string::npos) << back;
	const std::string closed = runs.Run("Case_Closed");
	EXPECT_NE(closed.find("closed 9913|0"), std::string::npos) << closed;
	// The expression parameter (1+1) added nothing.
	const std::vector<std::string> pair = RequestsMarked(echo, "back");
	ASSERT_EQ(pair.size(), 1u);
	EXPECT_EQ(pair[0].find("<c "), std::string::npos) << pair[0];

	const std::string arrays = runs.Run("Case_Arrays");
	EXPECT_NE(arrays.find("reals 3|1.5|-2|0"), std::string::npos) << arrays;
	EXPECT_NE(arrays.find("raw [\\n<mns:Raw xmlns:mns=\"urn:test\">\\n<n xsi:type=\"xsd:float\">1</n>\\n</mns:Raw>\\n]"), std::string::npos) << arrays;
	const std::vector<std::string> items = RequestsMarked(echo, "arrays");
	ASSERT_EQ(items.size(), 1u);
	EXPECT_NE(items[0].find("<items SOAP-ENC:arrayType=\\\"xsd:string[3]\\\">\\n\\t<item1>1.5</item1>\\n\\t<item2>-2</item2>\\n\\t<item3>&lt;x&gt;</item3>"), std::string::npos) << items[0];

	// Kept calls keep their connection (the server sees one client port) until a call without
	// the star ends it; a kept call to another host forgets the credentials set for it.
	(void)runs.Run("Case_Keep");
	auto portOf = [&](const std::string& inMark) {
		const std::vector<std::string> lines = RequestsMarked(echo, inMark);
		const size_t at = lines.size() == 1 ? lines[0].find("\"port\": ") : std::string::npos;
		return at == std::string::npos ? std::string() : lines[0].substr(at + 8, lines[0].find(',', at) - at - 8);
	};
	ASSERT_NE(portOf("keep1"), "");
	EXPECT_EQ(portOf("keep2"), portOf("keep1"));
	EXPECT_EQ(portOf("keep3"), portOf("keep1"));
	ASSERT_NE(portOf("keep4"), "");
	EXPECT_NE(portOf("keep4"), portOf("keep1"));
	const std::vector<std::string> elsewhere = RequestsMarked(echo, "elsewhere");
	ASSERT_EQ(elsewhere.size(), 1u);
	EXPECT_EQ(elsewhere[0].find("Authorization"), std::string::npos) << elsewhere[0];

	// Header entries and raw parameters that are XML element references are their element's
	// XML; an entry that is no reference writes nothing.
	(void)runs.Run("Case_References");
	const std::vector<std::string> header = RequestsMarked(echo, "header"), rawref = RequestsMarked(echo, "rawref");
	ASSERT_EQ(header.size(), 1u);
	ASSERT_EQ(rawref.size(), 1u);
	const size_t open = header[0].find("<SOAP-ENV:Header>\\n<Auth>"), token = header[0].find("<Token>abc</Token>"), close = header[0].find("</SOAP-ENV:Header>\\n<SOAP-ENV:Body>");
	EXPECT_TRUE(open != std::string::npos && token > open && close != std::string::npos && token < close) << header[0];
	EXPECT_EQ(header[0].find("no reference"), std::string::npos) << header[0];
	EXPECT_NE(rawref[0].find("<SOAP-ENV:Body>\\n<Token>abc</Token><Raw>&amp;</Raw></SOAP-ENV:Body>"), std::string::npos) << rawref[0];
	EXPECT_EQ(rawref[0].find("<mns:"), std::string::npos) << rawref[0];

	(void)runs.Run("Case_Versions");
	const std::vector<std::string> v11 = RequestsMarked(echo, "v11"), v12 = RequestsMarked(echo, "v12");
	ASSERT_EQ(v11.size(), 1u);
	ASSERT_EQ(v12.size(), 1u);
	EXPECT_NE(v11[0].find("[\"SoapAction\", \"\\\"\\\"\"]"), std::string::npos) << v11[0];
	EXPECT_NE(v11[0].find("[\"Content-Type\", \"text/xml; charset=UTF-8\"]"), std::string::npos) << v11[0];
	EXPECT_EQ(v12[0].find("SoapAction"), std::string::npos) << v12[0];
	EXPECT_NE(v12[0].find("[\"Content-Type\", \"application/soap+xml; charset=UTF-8\"]"), std::string::npos) << v12[0];
	EXPECT_NE(v12[0].find("http://www.w3.org/2003/05/soap-envelope"), std::string::npos) << v12[0];

	(void)runs.Run("Case_Basic");
	const std::vector<std::string> basic = RequestsMarked(echo, "basic"), forgotten = RequestsMarked(echo, "forgotten");
	ASSERT_EQ(basic.size(), 1u) << echo.Log(); // no challenge was needed: sent with the first request
	ASSERT_EQ(forgotten.size(), 1u);
	EXPECT_NE(basic[0].find("[\"Authorization\", \"Basic dXNlcjpwYXNzIHdvcmQ=\"]"), std::string::npos) << basic[0];
	EXPECT_EQ(forgotten[0].find("Authorization"), std::string::npos) << forgotten[0];

	(void)runs.Run("Case_Deflate");
	const std::vector<std::string> deflated = RequestsMarked(echo, "deflate"), plain = RequestsMarked(echo, "plain");
	ASSERT_EQ(deflated.size(), 1u);
	ASSERT_EQ(plain.size(), 1u);
	EXPECT_NE(deflated[0].find("[\"Content-Encoding\", \"deflate\"]"), std::string::npos) << deflated[0];
	EXPECT_EQ(plain[0].find("Content-Encoding"), std::string::npos) << "the option holds for one call";
	// The body inflates (zlib-flate, the zlib format) to the envelope.
	qztest::TempFolder folder("qz-soap-deflate");
	qztest::WriteFile(folder.Path("line.json"), deflated[0]);
	const qztest::CommandResult inflated = qztest::RunCommand("python3 -c 'import json,sys; sys.stdout.buffer.write(json.load(open(sys.argv[1]))[\"body\"].encode(\"latin-1\"))' " + Quote(folder.Path("line.json")) + " | zlib-flate -uncompress 2>&1");
	EXPECT_EQ(inflated.fStatus, 0) << inflated.fOutput;
	EXPECT_NE(inflated.fOutput.find("<mns:Big xmlns:mns=\"urn:test\">\n<long xsi:type=\"xsd:string\">0123456789"), std::string::npos) << inflated.fOutput.substr(0, 600);
	EXPECT_NE(inflated.fOutput.find("</SOAP-ENV:Envelope>"), std::string::npos);
}

// An https endpoint whose certificate no authority signed is never called.
TEST(SOAPClient, AnUnverifiedCertificateIsRefused)
{
	qztest::TempFolder tls("qz-soap-tls");
	ASSERT_TRUE(qztest::MakeTestCertificate(tls));
	qztest::TLSServer server(tls);
	ASSERT_GT(server.Port(), 0);
	MethodRuns runs({ { "Case_TLS", "soap_client_call(\"https://127.0.0.1:" + std::to_string(server.Port()) + "/\";\"\";\"Ping\";\"urn:test\")\nevent_log_write(1;\"tls \"+soap_client_info_get(0)+\"|\"+soap_client_info_get(2))\n" } });
	ASSERT_TRUE(runs.IsBuilt()) << runs.BuildOutput();
	const std::string output = runs.Run("Case_TLS");
	EXPECT_NE(output.find("tls 9913|0"), std::string::npos) << output;
}

// The exchange runs beside the processes: while one waits for an answer the echo server holds
// back, another counts 25 steps of 100 ms and only then has the server release it. Were the
// call to block the others, the count would stop until the server gives up holding (20 s).
TEST(SOAPClient, OthersRunWhileACallWaits)
{
	qztest::EchoServer echo;
	ASSERT_GT(echo.Port(), 0);
	const std::string base = Quoted(echo.URL(""));
	MethodRuns runs({
		{ "Counter", "For ($i;1;25)\n<>steps:=<>steps+1\nprocess_delay(process_current;6)\nEnd for\n$s:=http_get_send(" + base + "+\"/release?name=slow\";$r)\n" },
		{ "Case_Wait", "<>steps:=0\n$p:=process_start(\"Counter\";0;\"counter\")\nsoap_client_call(" + base + "+\"/hold?name=slow\";\"\";\"Ping\";\"urn:test\")\n"
			"event_log_write(1;\"answered \"+soap_client_info_get(2)+\" after \"+value_to_text(<>steps))\n"
			"While (process_find_by_name(\"counter\")#0)\nprocess_delay(process_current;1)\nEnd while\n" },
	});
	ASSERT_TRUE(runs.IsBuilt()) << runs.BuildOutput();
	const std::string output = runs.Run("Case_Wait");
	EXPECT_NE(output.find("answered 200 after 25\n"), std::string::npos) << output;
}
