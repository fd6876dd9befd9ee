// The SOAP server as its clients meet it: the fixture application tests/fixtures/soap/service
// served with qzapp serve, asked with curl, and called by zeep and php-soap when they are
// installed (tests/web/soap/soap_peer_checks.py).

#include "support/ServedApplication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kService = fs::path(QZ_FIXTURES_DIR) / "soap" / "service";
const std::string kEnvelope11 = "http://schemas.xmlsoap.org/soap/envelope/";
const std::string kEnvelope12 = "http://www.w3.org/2003/05/soap-envelope";

// An RPC call of the method with the arguments (already written as elements).
std::string Call(const std::string& inMethod, const std::string& inArguments)
{
	return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><e:Envelope xmlns:e=\"" + kEnvelope11
		+ "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><e:Body><m:" + inMethod
		+ " xmlns:m=\"urn:test\">" + inArguments + "</m:" + inMethod + "></e:Body></e:Envelope>";
}

class SOAPServer : public ::testing::Test {
protected:
	static void SetUpTestSuite() { sSite = new qztest::ServedApplication(kService, "Service", [](const fs::path&) {}); }
	static void TearDownTestSuite()
	{
		delete sSite;
		sSite = nullptr;
	}

	// curl -i of a POST of the body to the path with the extra curl arguments.
	static std::string Post(const std::string& inPath, const std::string& inBody, const std::string& inArguments = "")
	{
		qztest::TempFolder folder("qz-soap");
		const std::string file = folder.Path("body.xml");
		qztest::WriteFile(file, inBody);
		return sSite->Curl("-i " + inArguments + " --data-binary @" + qztest::Quote(file) + " " + qztest::Quote(sSite->URL(inPath)));
	}
	static std::string Body(const std::string& inAnswer)
	{
		size_t split = inAnswer.find("\r\n\r\n");
		return split == std::string::npos ? std::string() : inAnswer.substr(split + 4);
	}
	// The answer is well-formed XML with its namespaces (xmllint).
	static bool IsWellFormed(const std::string& inXML)
	{
		qztest::TempFolder folder("qz-soap");
		const std::string file = folder.Path("answer.xml");
		qztest::WriteFile(file, inXML);
		return qztest::RunCommand("xmllint --noout " + qztest::Quote(file) + " 2>&1").fStatus == 0;
	}

	// The document is valid against the schema of tests/fixtures/soap (xmllint); the output
	// when it is not.
	static std::string Invalidity(const std::string& inXML, const std::string& inSchema)
	{
		qztest::TempFolder folder("qz-soap");
		const std::string file = folder.Path("document.xml");
		qztest::WriteFile(file, inXML);
		const std::string schema = (fs::path(QZ_FIXTURES_DIR) / "soap" / inSchema).string();
		const qztest::CommandResult run = qztest::RunCommand("xmllint --noout --schema " + qztest::Quote(schema) + " " + qztest::Quote(file) + " 2>&1");
		return run.fStatus == 0 ? std::string() : run.fOutput;
	}
	// An answer or fault against its envelope's schema.
	static std::string EnvelopeInvalidity(const std::string& inAnswer)
	{
		const std::string body = Body(inAnswer);
		return Invalidity(body, body.find(kEnvelope12) != std::string::npos ? "soap-envelope-1.2.xsd" : "soap-envelope-1.1.xsd");
	}

	static qztest::ServedApplication* sSite;
};

qztest::ServedApplication* SOAPServer::sSite = nullptr;

} // namespace

// Calls and their answers: each row a request and what its answer holds.
TEST_F(SOAPServer, CallsAndFaults)
{
	ASSERT_TRUE(sSite->IsServing());
	struct Case {
		const char* fLabel;
		std::string fPath;
		std::string fBody;
		std::string fHeaders;
		std::vector<std::string> fExpected;
	};
	const Case cases[] = {
		{ "Add", "/qzsoap", Call("Add", "<Qz_arg2 xsi:type=\"xsd:int\">3</Qz_arg2><Qz_arg1 xsi:type=\"xsd:int\">2</Qz_arg1>"), "-H 'SOAPAction: \"A_WebService#Add\"'",
			{ "HTTP/1.1 200", "Content-Type: text/xml; charset=UTF-8", "<ns1:AddResponse xmlns:ns1=\"urn:test\">", "<Qz_arg0 xsi:type=\"xsd:int\">5</Qz_arg0>" } },
		{ "Echo", "/qzsoap", Call("Echo", "<Qz_arg1>\xc3\xa9&lt;&amp;&gt;</Qz_arg1>"), "", { "<Qz_arg0 xsi:type=\"xsd:string\">\xc3\xa9&lt;&amp;&gt;</Qz_arg0>" } },
		{ "SOAP 1.2 by content type", "/qzsoap", Call("Add", "<Qz_arg1>1</Qz_arg1><Qz_arg2>1</Qz_arg2>"), "-H 'Content-Type: application/soap+xml; charset=utf-8; action=\"A_WebService#Add\"'",
			{ "Content-Type: application/soap+xml", kEnvelope12, "<rpc:result xmlns:rpc=\"http://www.w3.org/2003/05/soap-rpc\">Qz_arg0</rpc:result>", ">2</Qz_arg0>" } },
		{ "SOAP 1.1 with SoapAction", "/qzsoap", Call("Add", "<Qz_arg1>1</Qz_arg1><Qz_arg2>1</Qz_arg2>"), "-H 'Content-Type: application/soap+xml; action=\"x\"' -H 'SOAPAction: \"x\"'",
			{ "Content-Type: text/xml", kEnvelope11 } },
		{ "unknown method", "/qzsoap", Call("Nope", ""), "", { "HTTP/1.1 500", "<faultstring>No such function is published on this server.</faultstring>" } },
		{ "language error", "/qzsoap", Call("Fails", ""), "", { "<faultcode>SOAP-ENV:Server</faultcode>" } },
		{ "fault of the method", "/qzsoap", Call("Refuses", ""), "", { "<faultcode>SOAP-ENV:Client</faultcode>", "<faultstring>Refused &lt;by&gt; the method</faultstring>" } },
		{ "request information", "/qzsoap", Call("Info", ""), "-H 'SOAPAction: \"A_WebService#Info\"'", { ">Info|A_WebService|served</Qz_arg0>" } },
		{ "document style without namespace", "/qzsoap/doc", "<e:Envelope xmlns:e=\"" + kEnvelope11 + "\"><e:Body><Reverse><items><item>a</item> <item>b</item></items></Reverse></e:Body></e:Envelope>", "",
			{ "<ns1:ReverseResponse xmlns:ns1=\"http://www.qz.com/namespace/default\">", "<ns1:reversed><ns1:item>b</ns1:item>\n<ns1:item>a</ns1:item>" } },
		{ "document BLOB", "/qzsoap/doc", "<e:Envelope xmlns:e=\"" + kEnvelope11 + "\"><e:Body><Bytes><Qz_arg1>AAEC/w==</Qz_arg1></Bytes></e:Body></e:Envelope>", "", { "<ns1:Qz_arg0>AAEC/w==</ns1:Qz_arg0>" } },
		{ "document type", "/qzsoap", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]>" + Call("Echo", "<Qz_arg1>&a;</Qz_arg1>"), "", { "HTTP/1.1 500", "<faultcode>SOAP-ENV:Client</faultcode>", "error at line 1" } },
	};
	for (const Case& c : cases) {
		const std::string answer = Post(c.fPath, c.fBody, c.fHeaders);
		for (const std::string& expected : c.fExpected)
			EXPECT_NE(answer.find(expected), std::string::npos) << c.fLabel << ": " << expected << "\n" << answer;
		EXPECT_TRUE(IsWellFormed(Body(answer))) << c.fLabel << "\n" << answer;
		EXPECT_EQ(EnvelopeInvalidity(answer), "") << c.fLabel << "\n" << answer;
	}
	// The web authentication refusing: 401 without credentials, 403 with them, no SOAP body.
	const std::pair<const char*, const char*> refusals[] = { { "", "HTTP/1.1 401" }, { "-u someone:secret", "HTTP/1.1 403" } };
	for (const auto& [credentials, status] : refusals) {
		const std::string answer = Post("/qzsoap", Call("Guarded", ""), credentials);
		EXPECT_EQ(answer.rfind(status, 0), 0u) << answer;
		EXPECT_EQ(answer.find("Envelope"), std::string::npos) << answer;
	}
	// The same method called by a page serves no SOAP request.
	const std::string page = sSite->Curl(qztest::Quote(sSite->URL("/info.shtml")));
	EXPECT_NE(page.find("<p>plain</p>"), std::string::npos) << page;
	// The fault of a document type echoes nothing of the entity.
	EXPECT_EQ(Body(Post("/qzsoap", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"ENTITYTEXT\">]>" + Call("Echo", "<Qz_arg1>&a;</Qz_arg1>"))).find("ENTITYTEXT"), std::string::npos);
	const std::string get = sSite->Curl("-i " + qztest::Quote(sSite->URL("/qzsoap")));
	EXPECT_NE(get.find("HTTP/1.1 500"), std::string::npos) << get;
	EXPECT_NE(get.find("Content-Type: text/xml"), std::string::npos) << get;
	EXPECT_NE(get.find("No XML was provided."), std::string::npos) << get;
}

// Raw XML both ways: an argument typed anyType (or declared as XML, in document style) is
// its element's XML; one declared as a DOM element reaches the method as a reference the DOM
// commands read; results declared as XML or as a reference are written unescaped, and an XML
// result that does not parse answers a fault rather than an empty element.
TEST_F(SOAPServer, RawXMLArgumentsAndResults)
{
	ASSERT_TRUE(sSite->IsServing());
	struct Case {
		const char* fLabel;
		std::string fPath;
		std::string fBody;
		std::vector<std::string> fExpected;
		std::vector<std::string> fAbsent;
	};
	const std::string tree = "<tree xsi:type=\"xsd:anyType\"><item/><item>x</item><other/><item a=\"1\"/></tree>";
	const Case cases[] = {
		{ "XML in, XML out", "/qzsoap", Call("Wrap", "<doc xsi:type=\"xsd:anyType\"><a x=\"1\">t &amp; u<b/></a></doc>"),
			{ "HTTP/1.1 200", "<wrapped xsi:type=\"xsd:anyType\">\n<w><doc", "<a x=\"1\">t &amp; u<b/></a></doc></w></wrapped>" }, { "&lt;w&gt;", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w>" } },
		{ "document style takes the declared kind", "/qzsoap/doc", "<e:Envelope xmlns:e=\"" + kEnvelope11 + "\"><e:Body><Wrap><doc><a>t</a></doc></Wrap></e:Body></e:Envelope>",
			{ "<ns1:wrapped>\n<w><doc><a>t</a></doc></w></ns1:wrapped>" }, {} },
		{ "a DOM reference in", "/qzsoap", Call("Count", tree), { "<count xsi:type=\"xsd:int\">3</count>" }, {} },
		{ "a DOM reference out", "/qzsoap", Call("Tree", ""), { "<tree xsi:type=\"xsd:anyType\">\n<list><item/><other/></list></tree>" }, { "&lt;list" } },
		{ "an XML result that does not parse", "/qzsoap", Call("Malformed", ""), { "HTTP/1.1 500", "<faultcode>SOAP-ENV:Client</faultcode>" }, { "MalformedResponse" } },
	};
	for (const Case& c : cases) {
		const std::string answer = Post(c.fPath, c.fBody);
		for (const std::string& expected : c.fExpected)
			EXPECT_NE(answer.find(expected), std::string::npos) << c.fLabel << ": " << expected << "\n" << answer;
		for (const std::string& absent : c.fAbsent)
			EXPECT_EQ(answer.find(absent), std::string::npos) << c.fLabel << ": " << absent << "\n" << answer;
		EXPECT_TRUE(IsWellFormed(Body(answer))) << c.fLabel << "\n" << answer;
		EXPECT_EQ(EnvelopeInvalidity(answer), "") << c.fLabel << "\n" << answer;
	}
}

TEST_F(SOAPServer, WSDLDescribesThePublishedMethods)
{
	ASSERT_TRUE(sSite->IsServing());
	// A comment set by method_comment_set is the operation's documentation.
	EXPECT_NE(Post("/qzsoap", Call("Describe", "")).find("<ns1:DescribeResponse"), std::string::npos);
	const std::string rpc = sSite->Curl("-H 'Host: evil\"<x>' " + qztest::Quote(sSite->URL("/qzwsdl")));
	ASSERT_TRUE(IsWellFormed(rpc)) << rpc;
	EXPECT_EQ(Invalidity(rpc, "wsdl-1.1.xsd"), "") << rpc;
	for (const char* expected : { "<part name=\"Qz_arg1\" type=\"xsd:int\"/>\n\t\t<part name=\"Qz_arg2\" type=\"xsd:int\"/>", "<part name=\"Qz_arg0\" type=\"xsd:int\"/>",
			 "<message name=\"EchoResponse\">\n\t\t<part name=\"Qz_arg0\" type=\"xsd:string\"/>", "<part name=\"items\" type=\"tns:ArrayOfstring\"/>",
			 "<portType name=\"A_WebServiceRPC\">", "<binding name=\"A_WebServiceBinding\"", "<port name=\"A_WebServicePort\"", "soapAction=\"A_WebService#Add\"",
			 "The method &quot;2fast&quot; could not be published", "<documentation>The sum of two long integers.</documentation>",
			 "<documentation>no documentation is available</documentation>", "<soap:address location=\"http://127.0.0.1" })
		EXPECT_NE(rpc.find(expected), std::string::npos) << expected;
	// 2fast only in the comment, Hidden (not in WSDL) nowhere; the hostile Host never.
	EXPECT_EQ(rpc.find("name=\"2fast"), std::string::npos);
	EXPECT_EQ(rpc.find("Hidden"), std::string::npos);
	EXPECT_EQ(rpc.find("evil"), std::string::npos);
	const std::string document = sSite->Curl(qztest::Quote(sSite->URL("/qzwsdl/doc")));
	ASSERT_TRUE(IsWellFormed(document)) << document;
	EXPECT_EQ(Invalidity(document, "wsdl-1.1.xsd"), "") << document;
	for (const std::string& expected : { std::string("<portType name=\"A_WebServiceDocument\">"), std::string("<part name=\"Qz_ArgIn\" element=\"tns:Add\"/>"),
			 std::string("style=\"document\""), "<soap:address location=\"" + sSite->URL("/QzSOAP/DOC\"/>") })
		EXPECT_NE(document.find(expected), std::string::npos) << expected;
}

// zeep (both styles) and php-soap, when installed: the script says which is missing.
TEST_F(SOAPServer, PeerClients)
{
	ASSERT_TRUE(sSite->IsServing());
	const std::string script = (fs::path(QZ_FIXTURES_DIR).parent_path() / "web" / "soap" / "soap_peer_checks.py").string();
	const std::string fixtures = (fs::path(QZ_FIXTURES_DIR) / "soap").string();
	std::string skipped;
	for (const char* peer : { "zeep", "php" }) {
		const qztest::CommandResult run = qztest::RunCommand("/usr/bin/python3 " + qztest::Quote(script) + " " + peer + " " + qztest::Quote(sSite->URL("")) + " " + qztest::Quote(fixtures) + " 2>&1");
		if (WEXITSTATUS(run.fStatus) == 77) {
			skipped += run.fOutput;
			continue;
		}
		EXPECT_EQ(run.fStatus, 0) << peer << ":\n" << run.fOutput;
	}
	if (!skipped.empty())
		GTEST_SKIP() << skipped;
}

// The method attributes of structure.xml survive a build and an extraction.
TEST(SOAPMethodAttributes, SurviveBuildAndExtract)
{
	qztest::TempFolder folder("qz-soap-attributes");
	const fs::path out = folder.GetPath() / "out";
	qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + qztest::Quote(kService.string()) + " " + qztest::Quote(out.string()) + " 2>&1");
	ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	const fs::path extracted = folder.GetPath() / "extracted";
	qztest::CommandResult extract = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " extract " + qztest::Quote((out / "Service.qzbase" / "Service.QzB").string()) + " " + qztest::Quote(extracted.string()) + " 2>&1");
	ASSERT_EQ(extract.fStatus, 0) << extract.fOutput;
	const std::string definition = qztest::ReadFile(extracted / "structure.xml");
	const std::pair<const char*, const char*> methods[] = {
		{ "Add", "published_soap=\"true\" published_wsdl=\"true\"" },
		{ "Hidden", "published_soap=\"true\"/>" },
		{ "Info", "published_web=\"true\" published_soap=\"true\" published_wsdl=\"true\"" },
	};
	for (const auto& [name, attributes] : methods)
		EXPECT_NE(definition.find(std::string("<method name=\"") + name + "\" " + attributes), std::string::npos) << name << "\n" << definition;
}
