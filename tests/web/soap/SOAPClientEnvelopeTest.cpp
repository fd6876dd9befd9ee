// The request envelope of the SOAP client as it stands for each version and mode: encoded
// arguments and arrays, raw XML parameters, the header element and the type names.

#include "platform/base/VTask.h"
#include "web/soap/VSOAPClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Without inType the kind decides the type name, and the element is written as xsd:string. With it
// the given name is written instead, so the value 7 with "int" becomes xsd:int.
SOAPArgumentNode Text(const char* inName, const char* inValue, const char* inType = nullptr)
{
	SOAPArgumentNode node;
	node.fName = VString(inName);
	node.fKind = lkUnicodeText;
	node.fValue.fText.FromUTF8(inValue);
	if (inType) {
		node.fTypeName = VString(inType);
		// The flag accompanies the name, so that a node with a name of its own can be told from
		// one whose name follows from its kind.
		node.fHasTypeName = true;
	}
	return node;
}

// The items go into fItems and not into fValue, and fArray marks the node as an array. The writer
// takes the count from them: three items give xsd:string[3].
SOAPArgumentNode TextArray(const char* inName, std::vector<const char*> inItems)
{
	SOAPArgumentNode node;
	node.fName = VString(inName);
	node.fKind = lkUnicodeTextArray;
	node.fArray = true;
	for (const char* item : inItems)
		node.fItems.push_back(VString(item));
	return node;
}

// The bytes come as a std::string with its own length, so a zero byte does not end them.
SOAPArgumentNode Bytes(const char* inName, std::string inBytes)
{
	SOAPArgumentNode node;
	node.fName = VString(inName);
	node.fKind = lkBlob;
	node.fValue.fIsBlob = true;
	node.fValue.fBytes = std::move(inBytes);
	return node;
}

// Sets the mode first, since it decides between an encoded call and raw XML, then writes into a
// local buffer. Nothing is sent to a server.
std::string Envelope(VSOAPClient& ioClient, sLONG inMode)
{
	ioClient.SetMode(inMode);
	StStringBuffer buffer;
	ioClient.WriteRequestEnvelope(buffer, VString("Do"), VString("urn:t"), nullptr);
	return buffer.GetBytes();
}

} // namespace

TEST(SOAPClientEnvelope, VersionsModesAndParameters)
{
	// A row lists fragments the envelope must hold and others it must not, so the rest of the
	// envelope may change without failing the row.
	struct Case {
		const char* fLabel;
		uLONG fVersion;
		sLONG fMode;
		std::vector<SOAPArgumentNode> fParameters;
		bool fHeaders;
		std::vector<std::string> fPresent;
		std::vector<std::string> fAbsent;
	};
	// Version 0 is SOAP 1.1, with the encoding style on the envelope and numbered items; version 1
	// is SOAP 1.2, with the style on the method element and plain item elements. The BLOB needs
	// its explicit length of 3 because it starts with a zero byte, and 00 01 FF in base64 is AAH/.
	// Modes 1 and 3 write raw XML without the method element.
	const Case cases[] = {
		{ "SOAP 1.1 text array", 0, 0, { TextArray("name", { "a", "b", "c" }) }, false,
			{ "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<SOAP-ENV:Envelope SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"",
				"<mns:Do xmlns:mns=\"urn:t\">\n<name SOAP-ENC:arrayType=\"xsd:string[3]\">\n\t<item1>a</item1>\n\t<item2>b</item2>\n\t<item3>c</item3>\n</name>\n</mns:Do>\n</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>" },
			{ "<SOAP-ENV:Header>" } },
		{ "SOAP 1.2 text array", 1, 0, { TextArray("name", { "a", "b", "c" }) }, false,
			{ "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\"", "<mns:Do SOAP-ENV:encodingStyle=\"http://www.w3.org/2003/05/soap-encoding\" xmlns:mns=\"urn:t\">",
				"<name SOAP-ENC:itemType=\"xsd:string\" SOAP-ENC:arraySize=\"3\">\n\t<item>a</item>\n\t<item>b</item>\n\t<item>c</item>\n</name>" },
			{ "<SOAP-ENV:Envelope SOAP-ENV:encodingStyle" } },
		{ "escaped text, raw anyType", 0, 0, { Text("t", "<&>"), Text("x", "<?xml version=\"1.0\"?><a>b</a>", "anyType") }, false,
			{ "<t xsi:type=\"xsd:string\">&lt;&amp;&gt;</t>", "<x xsi:type=\"xsd:anyType\"><a>b</a></x>" }, { "<?xml version=\"1.0\"?><a>" } },
		{ "explicit type and BLOB", 0, 0, { Text("n", "7", "int"), Bytes("b", std::string("\x00\x01\xff", 3)) }, false,
			{ "<n xsi:type=\"xsd:int\">7</n>", "<b xsi:type=\"xsd:base64Binary\">AAH/</b>" }, {} },
		{ "header element without references", 0, 0, {}, true, { "<SOAP-ENV:Header>\n</SOAP-ENV:Header>\n<SOAP-ENV:Body>" }, {} },
		{ "raw XML: an empty text writes nothing", 0, 1, { Text("e", "") }, false, { "<SOAP-ENV:Body>\n</SOAP-ENV:Body>" }, { "<mns:" } },
		{ "raw XML: texts unescaped, a BLOB from after its declaration", 0, 3, { Text("r", "<p>1 &amp; 2</p>"), Bytes("b", "junk<?xml version=\"1.0\"?><q/>") }, false,
			{ "<SOAP-ENV:Body>\n<p>1 &amp; 2</p><q/></SOAP-ENV:Body>" }, { "junk", "<mns:" } },
	};
	for (const Case& c : cases) {
		VRefPtr<VSOAPClient> client(new VSOAPClient, false);
		client->SetSOAPVersion(c.fVersion);
		// The table is const, so each node is copied and the client gets a temporary it may take
		// over.
		for (const SOAPArgumentNode& node : c.fParameters)
			client->AppendParameter(SOAPArgumentNode(node));
		// The text is no reference, so it adds no content, but the header element must still be
		// written, empty.
		if (c.fHeaders)
			client->AddSOAPHeader(VString("not a reference"));
		const std::string envelope = Envelope(*client, c.fMode);
		for (const std::string& present : c.fPresent)
			EXPECT_NE(envelope.find(present), std::string::npos) << c.fLabel << ": " << present << "\n" << envelope;
		for (const std::string& absent : c.fAbsent)
			EXPECT_EQ(envelope.find(absent), std::string::npos) << c.fLabel << ": " << absent << "\n" << envelope;
		EXPECT_TRUE(client->GetSuccess()) << c.fLabel;
	}
}

// A kind without a SOAP type name is written without one, and the client reports 9914.
TEST(SOAPClientEnvelope, AKindWithoutTypeNameIsReported)
{
	VRefPtr<VSOAPClient> client(new VSOAPClient, false);
	SOAPArgumentNode node;
	node.fName = VString("p");
	// A picture has no SOAP type name here. The element is still written, with nothing after
	// "xsd:" and no value.
	node.fKind = lkPicture;
	client->AppendParameter(std::move(node));
	// The envelope has to be written before the checks below, as the writing is what finds the
	// missing type name and reports it.
	const std::string envelope = Envelope(*client, 0);
	EXPECT_NE(envelope.find("<p xsi:type=\"xsd:\"></p>"), std::string::npos) << envelope;
	EXPECT_FALSE(client->GetSuccess());
	EXPECT_EQ(client->GetErrorNumber(), kSOAPClientValue);
	EXPECT_NE(VTask::GetCurrent()->GetLastError(), VE_OK) << "the error is pushed";
	// The error belongs to the current task and would otherwise still be there for the tests that
	// follow on it.
	VTask::GetCurrent()->FlushErrors();
}

TEST(SOAPClientEnvelope, SkipXMLDeclaration)
{
	// The offset is where the XML after the declaration starts. The declaration with its version
	// is 21 bytes long. Two bytes of junk and the seven of the short declaration give 9, so text
	// before it is skipped too. Without a declaration, or with one that does not end, the offset
	// is 0 and the whole text is kept.
	const std::pair<std::string, size_t> cases[] = {
		{ "<a/>", 0 },
		{ "<?xml version=\"1.0\"?><a/>", 21 },
		{ "xx<?xml?><a/>", 9 },
		{ "<?xml without end", 0 },
	};
	for (const auto& [bytes, offset] : cases)
		EXPECT_EQ(SkipXMLDeclaration(bytes.data(), bytes.size()), offset) << bytes;
}
