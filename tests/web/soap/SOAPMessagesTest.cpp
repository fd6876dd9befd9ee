// The SOAP server's pieces on their own: type names, value texts, the message reader (its
// refusal of document types among them), the fault envelope and the choice of the host the
// WSDL points back at.

#include "platform/base/VTextConverters.h"
#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/VHTTPResponse.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "web/soap/SOAPConversions.h"
#include "web/soap/SOAPFaultWriter.h"
#include "web/soap/SOAPRawXML.h"
#include "web/soap/SOAPTypes.h"
#include "web/soap/StStringBuffer.h"
#include "web/soap/VProcInfoManager.h"
#include "web/soap/VSOAPContext.h"
#include "web/server/VWebSettings.h"
#include "web/server/WebServerState.h"
#include "web/soap/VSOAPRequestHandler.h"
#include "web/soap/WSDLWriter.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

VRefPtr<VSOAPContext> Parse(const std::string& inXML) { return ParseSOAPMessage(inXML.data(), inXML.size()); }

std::string Envelope11(const std::string& inBody)
{
	return "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:enc=\"http://schemas.xmlsoap.org/soap/encoding/\""
		   " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><e:Body>"
		+ inBody + "</e:Body></e:Envelope>";
}

std::string Envelope12(const std::string& inBody)
{
	return "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:enc=\"http://www.w3.org/2003/05/soap-encoding\"><env:Body>" + inBody + "</env:Body></env:Envelope>";
}

VRefPtr<VHTTPResponse> NewResponse()
{
	auto request = std::make_unique<VHTTPRequest>("POST", "/qzsoap", 11, VHTTPHeader(), std::string());
	return VRefPtr<VHTTPResponse>(new VHTTPResponse(std::move(request), nullptr), false);
}

} // namespace

TEST(SOAPTypeNames, BothDirections)
{
	struct Case {
		uBYTE fKind;
		sLONG fMode;
		const char* fName;
	};
	const Case names[] = {
		{ lkUnicodeText, 0, "string" }, { lkTextArray, 0, "string" }, { lkReal, 0, "float" }, { lkDateArray, 0, "date" },
		{ lkBooleanArray, 0, "boolean" }, { lkInt64, 0, "int" }, { lkTimeArray, 0, "time" }, { lkBlob, 0, "base64Binary" },
		{ lkBlob, lkTextHandle, "string" }, { 36, 0, "anyType" }, { lkObject, 0, "string" }, { lkObject, 5, nullptr },
	};
	for (const Case& c : names) {
		const char* name = GetSOAPTypeName(c.fKind, c.fMode);
		if (c.fName)
			EXPECT_STREQ(name, c.fName) << int(c.fKind) << "/" << c.fMode;
		else
			EXPECT_EQ(name, nullptr) << int(c.fKind);
	}
	struct Back {
		const char* fName;
		bool fArray;
		uBYTE fKind;
	};
	const Back kinds[] = {
		{ "xsd:dateTime", false, lkTime }, { "xsd:double", false, lkReal }, { "foo:STRING", false, lkUnicodeText }, { "xsd:decimal", false, lkTextHandle },
		{ "xsd:unsignedInt", false, lkLongInteger }, { "xsd:boolean", true, lkBooleanArray }, { "xsd:string", true, lkUnicodeTextArray },
		{ "xsd:base64Binary", false, lkBlob }, { "xsd:base64Binary", true, lkTextHandle }, { "xsd:anyType", false, 36 },
	};
	for (const Back& b : kinds)
		EXPECT_EQ(GetValueKindForSOAPType(VString(b.fName), b.fArray), b.fKind) << b.fName;
	EXPECT_FALSE(IsSOAPArrayKind(lkTimeArray));
	EXPECT_FALSE(IsSOAPArrayKind(GetValueKindForSOAPType(VString("xsd:decimal"), true)));
	std::string names16, names34;
	AppendArrayTypeName(lkLongArray, names16);
	AppendArrayTypeName(lkUnicodeTextArray, names34);
	EXPECT_EQ(names16 + names34, "ArrayOfintArrayOfstring");
	EXPECT_TRUE(IsArrayTypeName(VString(names16.c_str())));
	EXPECT_TRUE(IsArrayTypeName(VString("ArrayOfTime")));
	EXPECT_FALSE(IsArrayTypeName(VString("ArrayOfDecimal")));
}

TEST(SOAPValueTexts, DatesTimesBooleansAndNames)
{
	StLanguageValue date;
	(void)InitLanguageValue(lkDate, 0, date.Get());
	ValueFromSOAPText(VString("2024-03-07T10:00:00"), date.Get());
	SOAPTextOrBlob text;
	SOAPTextFromValue(date.Get(), text);
	EXPECT_EQ(text.fText.ToUTF8(), "2024-03-07");
	EXPECT_EQ(SOAPTimeText(3661, 3600), "01:01:01+01:00");
	EXPECT_EQ(SOAPTimeText(3661, -5 * 3600), "01:01:01-05:00");
	EXPECT_EQ(SOAPTimeText(-90000, 0), "-25:00:00+00:00");
	const std::pair<const char*, bool> booleans[] = { { "false", false }, { "0", false }, { "", true }, { "no", true }, { "1", true } };
	for (const auto& [input, expected] : booleans) {
		StLanguageValue flag;
		(void)InitLanguageValue(lkBoolean, 0, flag.Get());
		ValueFromSOAPText(VString(input), flag.Get());
		EXPECT_EQ(flag->fPayload[0] != 0, expected) << input;
	}
	StLanguageValue blob;
	(void)InitLanguageValue(lkBlob, 0, blob.Get());
	SetBlobCellFromBuffer("\0\1\2", 3, blob.Get());
	SOAPTextOrBlob bytes;
	SOAPTextFromValue(blob.Get(), bytes);
	EXPECT_TRUE(bytes.fIsBlob);
	EXPECT_EQ(bytes.fBytes, std::string("\0\1\2", 3));
	EXPECT_EQ(FaultCodeText(3, 1).ToUTF8(), "SOAP-ENV:Sender");
	EXPECT_EQ(FaultCodeText(3, 0).ToUTF8(), "SOAP-ENV:Client");
	EXPECT_EQ(FaultCodeText(5, 1).ToUTF8(), "SOAP-ENV:Receiver");
	for (const char* bad : { "", "2fast", "two words" })
		EXPECT_FALSE(IsValidSOAPName(VString(bad))) << bad;
	EXPECT_TRUE(IsValidSOAPName(VString("fast2")));
}

TEST(SOAPTextBuffer, AppendsAndAssigns)
{
	StStringBuffer buffer;
	buffer.AppendCString("ab\0cd", 5);
	buffer.AppendCString("ef");
	EXPECT_EQ(buffer.GetBytes(), std::string("ab\0cdef", 7));
	buffer.AssignXMLEscaped(VString("a<b&c"));
	EXPECT_EQ(buffer.GetBytes(), "a&lt;b&amp;c");
	buffer.AppendBase64("\xff\x00", 2);
	EXPECT_EQ(buffer.GetBytes(), "a&lt;b&amp;c/wA=");
	StStringBuffer empty;
	empty.AssignString(VString("é"));
	EXPECT_EQ(empty.GetBytes(), "\xc3\xa9");
}

TEST(SOAPMessageReader, FaultsArraysAndReferences)
{
	VRefPtr<VSOAPContext> client = Parse(Envelope11("<e:Fault><faultcode>SOAP-ENV:Client</faultcode><faultstring>bad</faultstring></e:Fault>"));
	EXPECT_EQ(client->GetResult().fFaultCode, 3);
	EXPECT_EQ(client->GetResult().fFaultString.ToUTF8(), "bad");
	VRefPtr<VSOAPContext> receiver = Parse(Envelope12("<env:Fault><env:Code><env:Value>env:Receiver</env:Value></env:Code><env:Reason><env:Text>down</env:Text></env:Reason></env:Fault>"));
	EXPECT_EQ(receiver->GetSOAPVersion(), 1);
	EXPECT_EQ(receiver->GetResult().fFaultCode, 4);
	EXPECT_EQ(receiver->GetResult().fFaultString.ToUTF8(), "down");

	VRefPtr<VSOAPContext> referenced = Parse(Envelope11("<m:R xmlns:m=\"urn:m\"><return href=\"#id1\"/><n xsi:type=\"xsd:int\"> 7 </n></m:R>"
														"<enc:Array id=\"id1\" enc:arrayType=\"xsd:string[2]\">lost<i>a</i>\n<i>b</i></enc:Array>"));
	ASSERT_EQ(referenced->GetErrorState(), 0) << referenced->GetErrorText().GetBytes();
	EXPECT_EQ(referenced->GetMethodName().ToUTF8(), "R");
	EXPECT_EQ(referenced->GetMethodNamespace().ToUTF8(), "urn:m");
	EXPECT_EQ(referenced->GetArgumentCount(), 2);
	const VSOAPArgument& items = referenced->GetArgument(0);
	EXPECT_EQ(items.fName.ToUTF8(), "return");
	ASSERT_EQ(items.fItems.size(), 2u);
	EXPECT_EQ(items.fItems[0].ToUTF8() + items.fItems[1].ToUTF8(), "ab");
	// Whitespace inside a scalar is its value.
	EXPECT_EQ(referenced->GetArgument(1).fKind, lkLongInteger);
	EXPECT_EQ(referenced->GetArgument(1).fValue.ToUTF8(), " 7 ");
	EXPECT_THROW(referenced->GetArgument(100), std::out_of_range);

	// A raw XML argument is taken whole, with the qualified name of its element.
	VRefPtr<VSOAPContext> raw = Parse(Envelope11("<m:R xmlns:m=\"urn:m\"><x:doc xmlns:x=\"urn:x\" xsi:type=\"xsd:anyType\"><x:a><x:b/></x:a></x:doc><n>1</n></m:R>"));
	EXPECT_EQ(raw->GetErrorState(), 0) << raw->GetErrorText().GetBytes();
	EXPECT_EQ(raw->GetArgument(0).fKind, kSOAPKindXMLText);
	ASSERT_EQ(raw->GetComplexArguments().count(0), 1u);
	EXPECT_EQ(raw->GetComplexArguments().at(0).ToUTF8(), "x:doc");
	EXPECT_EQ(raw->GetArgument(1).fName.ToUTF8(), "n");

	VRefPtr<VSOAPContext> sized = Parse(Envelope12("<m:R xmlns:m=\"urn:m\"><list enc:arraySize=\"3\" enc:itemType=\"xsd:int\"><i>1</i><i>2</i><i>3</i></list></m:R>"));
	EXPECT_EQ(sized->GetArgument(0).fKind, lkLongArray);
	EXPECT_EQ(sized->GetArgument(0).fItems.size(), 3u);

	struct Refused {
		const char* fBody;
		const char* fMessage;
	};
	const Refused refused[] = {
		{ "<m:R xmlns:m=\"urn:m\"><s><a>1</a></s></m:R>", "Complex types are not parsed in this version.\r\n" },
		{ "<m:R xmlns:m=\"urn:m\"><s enc:arrayType=\"xsd:int[1]\"><a><b>1</b></a></s></m:R>", "Struct and bidimensionnals Arrays are not supported in this version.\r\n" },
	};
	for (const Refused& r : refused) {
		VRefPtr<VSOAPContext> context = Parse(Envelope11(r.fBody));
		EXPECT_EQ(context->GetErrorState(), VSOAPContext::kUnsupported) << r.fBody;
		EXPECT_EQ(context->GetErrorText().GetBytes(), r.fMessage);
	}
}

// An announced array size is no reason to make that many items.
TEST(SOAPMessageReader, AnnouncedArraySizeIsBoundedByTheMessage)
{
	const std::string body = "<m:R xmlns:m=\"urn:m\"><s enc:arrayType=\"xsd:string[2000000000]\"><i>x</i></s></m:R>";
	const std::string message = Envelope11(body);
	VRefPtr<VSOAPContext> context = Parse(message);
	EXPECT_EQ(context->GetErrorState(), 0);
	EXPECT_LE(context->GetArgument(0).fItems.size(), message.size());
	EXPECT_EQ(context->GetArgument(0).fItems[0].ToUTF8(), "x");
}

// SOAP forbids document types: one is a fatal error, and no entity is declared or expanded.
TEST(SOAPMessageReader, RefusesDocumentTypes)
{
	// Ten entities, each ten of the one before.
	std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE e:Envelope [<!ENTITY a \"lol\">";
	for (char c = 'b'; c <= 'j'; ++c) {
		laughs += std::string("<!ENTITY ") + c + " \"";
		for (int i = 0; i < 10; ++i)
			laughs += std::string("&") + char(c - 1) + ";";
		laughs += "\">";
	}
	laughs += "]><e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body><m:R xmlns:m=\"urn:m\"><x>&j;</x></m:R></e:Body></e:Envelope>";
	const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE e:Envelope SYSTEM \"http://127.0.0.1:9/x.dtd\"><e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body/></e:Envelope>";
	for (const std::string& message : { laughs, external }) {
		VRefPtr<VSOAPContext> context = Parse(message);
		EXPECT_EQ(context->GetErrorState(), VSOAPContext::kXMLError);
		EXPECT_EQ(context->GetEntityEventCount(), 0);
		EXPECT_EQ(context->GetArgument(0).fValue.GetLength(), 0);
		EXPECT_NE(context->GetErrorText().GetBytes().find("error at line 1"), std::string::npos) << context->GetErrorText().GetBytes();
	}
}

// The character set of XML bytes, their text by byte order mark, and declarations removed.
TEST(SOAPRawXMLTexts, CharacterSetsTextsAndDeclarations)
{
	const struct {
		std::string fBytes;
		CharSet fCharSet;
	} encodings[] = {
		{ "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", VTextConverters::GetCharSetFromName(VString("ISO-8859-1")) },
		{ "<?xml version=\"1.0\" encoding=UTF-16 ?><a/>", VTextConverters::GetCharSetFromName(VString("UTF-16")) },
		{ "<?xml version=\"1.0\"?><a/>", VTC_UTF_8 }, // none named
		{ "encoding=\"ISO-8859-1\"", VTC_UTF_8 }, // at the very start
		{ "<?xml encoding=\"\"?>", VTC_UTF_8 }, // an empty name
	};
	for (const auto& e : encodings)
		EXPECT_EQ(GetXMLEncodingCharSet(e.fBytes.data(), e.fBytes.size(), VTC_UTF_8), e.fCharSet) << e.fBytes;
	VString text;
	const std::string utf16 = std::string("\xFF\xFE<\0a\0/\0>\0", 10);
	EXPECT_TRUE(DecodeTextGuessingCharSet(utf16.data(), utf16.size(), VTC_UTF_8, text));
	EXPECT_EQ(text.ToUTF8(), "<a/>");
	const std::string latin = "<a>\xE9</a>";
	EXPECT_TRUE(DecodeTextGuessingCharSet(latin.data(), latin.size(), VTC_ISO_8859_1, text));
	EXPECT_EQ(text.ToUTF8(), "<a>\xC3\xA9</a>");
	EXPECT_FALSE(DecodeTextGuessingCharSet("", 0, VTC_UTF_8, text));
	const std::pair<const char*, const char*> declarations[] = {
		{ "<?xml version=\"1.0\"?><a/>", "<a/>" },
		{ "\n<?xml version=\"1.0\"?>\n<a/>", "\n\n<a/>" },
		{ "<a/>", "<a/>" },
		{ "<a>?></a><?xml x?>", "<a>?></a><?xml x?>" }, // the first "?>" comes before it
	};
	for (const auto& [in, out] : declarations) {
		VString stripped(in);
		StripXMLDeclaration(stripped);
		EXPECT_EQ(stripped.ToUTF8(), out) << in;
	}
	// A method's XML: kept when it parses, refused when not; nothing external is read.
	EXPECT_TRUE(CheckXMLText(nullptr, nullptr, VString("<?xml version=\"1.0\"?><a b=\"1\">t</a>"), text, true));
	EXPECT_EQ(text.ToUTF8(), "<a b=\"1\">t</a>");
	EXPECT_FALSE(CheckXMLText(nullptr, nullptr, VString("<a><b></a>"), text, true));
	EXPECT_TRUE(text.IsEmpty());
	EXPECT_TRUE(CheckXMLText(nullptr, nullptr, VString("<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/x.dtd\"><a/>"), text, true));
}

TEST(SOAPFaults, EnvelopeStatusAndEscaping)
{
	VRefPtr<VHTTPResponse> plain = NewResponse();
	EXPECT_EQ(WriteSOAPFaultOfKind(nullptr, kFaultClient, VString("bad </faultstring><x>&"), plain.Get(), 0), MakeHTTPError(500));
	EXPECT_EQ(plain->GetResponseStatus(), 500);
	const std::string body = plain->GetResponseBody();
	EXPECT_NE(body.find("<faultcode>SOAP-ENV:Client</faultcode>"), std::string::npos) << body;
	EXPECT_NE(body.find("<faultstring>bad &lt;/faultstring&gt;&lt;x&gt;&amp;</faultstring>"), std::string::npos) << body;
	VString type;
	CharSet set;
	ASSERT_TRUE(plain->GetContentTypeHeader(type, set));
	EXPECT_EQ(type.ToUTF8(), "text/xml");

	VRefPtr<VSOAPContext> soap12(new VSOAPContext, false);
	soap12->SetSOAPVersion(1);
	VRefPtr<VHTTPResponse> twelve = NewResponse();
	(void)WriteSOAPFaultOfKind(soap12.Get(), kFaultServer, VString(), twelve.Get(), 503);
	EXPECT_EQ(twelve->GetResponseStatus(), 503);
	EXPECT_NE(twelve->GetResponseBody().find("<SOAP-ENV:Value>SOAP-ENV:Receiver</SOAP-ENV:Value>"), std::string::npos);
	EXPECT_NE(twelve->GetResponseBody().find(">Undefined error.<"), std::string::npos);
	ASSERT_TRUE(twelve->GetContentTypeHeader(type, set));
	EXPECT_EQ(type.ToUTF8(), "application/soap+xml");
	// The fault the method asks for: both texts, or nothing.
	soap12->SetFault(VString("SOAP-ENV:Sender"), VString());
	EXPECT_TRUE(soap12->GetFaultStringToSend().IsEmpty());
	soap12->SetFaultKind(1, VString("no"));
	EXPECT_EQ(soap12->GetFaultCodeToSend().ToUTF8(), "SOAP-ENV:Sender");
}

// The host of the service address: the request's own only when it names this machine.
TEST(WSDLServiceHost, OnlyLocalNamesAreTaken)
{
	const std::pair<const char*, const char*> cases[] = {
		{ "127.0.0.1:8080", "127.0.0.1:8080" },
		{ "localhost", "localhost" },
		{ "10.0.0.5", "10.0.0.5" },
		{ "evil.example\"><x", "10.0.0.5" },
		{ "attacker.example", "10.0.0.5" },
		{ "", "10.0.0.5" },
	};
	for (const auto& [host, expected] : cases)
		EXPECT_EQ(ChooseServiceHost(VString(host), VString("10.0.0.5")).ToUTF8(), expected) << host;
}

// The request checks before any parse: the size limit (a body of exactly the maximum is
// refused, one byte less passes), an empty body; and the WSDL while SOAP is off.
TEST(SOAPRequestChecks, SizeEmptinessAndActivation)
{
	VWebSettings::Get().SetMaxRequestSize(102400, true);
	struct Case {
		size_t fSize;
		const char* fExpected;
	};
	const Case cases[] = { { 102400, "Request too big. Processing denied." }, { 102399, "error at line" }, { 0, "No XML was provided." } };
	for (const Case& c : cases) {
		auto request = std::make_unique<VHTTPRequest>("POST", "/qzsoap", 11, VHTTPHeader(), std::string(c.fSize, ' '));
		VRefPtr<VHTTPResponse> response(new VHTTPResponse(std::move(request), nullptr), false);
		EXPECT_EQ(CheckAndCallSOAPRequest(nullptr, response.Get()), MakeHTTPError(500)) << c.fSize;
		EXPECT_NE(response->GetResponseBody().find(c.fExpected), std::string::npos) << c.fSize << "\n" << response->GetResponseBody();
	}
	const bool allowed = AreWebServiceRequestsAllowed();
	SetWebServiceRequestsAllowed(false);
	VRefPtr<VHTTPResponse> wsdl = NewResponse();
	EXPECT_EQ(WriteWSDL(wsdl.Get()), MakeHTTPError(503));
	EXPECT_EQ(wsdl->GetResponseStatus(), 503);
	EXPECT_NE(wsdl->GetResponseBody().find("<faultstring>SOAP is not activated on this Server.</faultstring>"), std::string::npos);
	SetWebServiceRequestsAllowed(allowed);
}

// A cell's 'PrTo' form reads back to the same arguments; a leading string that is neither
// "IN" nor "OUT" is skipped.
TEST(PublishedMethodCells, ResourceFormRoundTrip)
{
	VProcInfoCell cell(nullptr, 12, VString("Add"));
	VProcInfoArgument& first = cell.GetArgumentByNumber(1);
	first.fNumber = 1;
	first.fKind = lkLongInteger;
	VProcInfoArgument& result = cell.GetArgumentByNumber(0);
	result.fNumber = 0;
	result.fDirection = 1;
	result.fKind = lkUnicodeText;
	VProcInfoArgument& variable = cell.GetArgumentByName(VString("items"));
	variable.fPublishedName = VString("items");
	variable.fVariableName = VString("aIn");
	variable.fKind = lkUnicodeTextArray;
	const std::string data = cell.ToResourceData();
	EXPECT_EQ(data, std::string("IN\0Qz_arg1\0$1\0" "9\0OUT\0Qz_arg0\0$0\0" "33\0IN\0items\0aIn\0" "34\0\0", 51));
	const std::string prefixed = std::string("junk\0", 5) + data;
	VProcInfoCell back(nullptr, 12, VString("Add"));
	back.LoadFromResource(prefixed.data(), prefixed.size());
	ASSERT_EQ(back.GetArguments().size(), 3u);
	EXPECT_EQ(back.ToResourceData(), data);
	EXPECT_EQ(back.GetHighestInputNumber(), 1);
	ASSERT_NE(back.FindInputArgumentByName(VString("QZ_ARG1")), nullptr);
	EXPECT_EQ(back.FindInputArgumentByName(VString("Qz_arg0")), nullptr); // an output
	EXPECT_EQ(back.FindArgumentByNumber(0)->fDirection, 1);
	EXPECT_EQ(back.FindInputArgumentByName(VString("items"))->fNumber, -1);
}
