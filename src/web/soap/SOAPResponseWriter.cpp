#include "web/soap/SOAPResponseWriter.h"

#include "language/context/VDBLanguageContext.h"
#include "platform/base/VTask.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "values/LanguageConversions.h"
#include "web/soap/SOAPFaultWriter.h"
#include "web/soap/SOAPRawXML.h"
#include "web/soap/SOAPTypes.h"
#include "web/soap/StStringBuffer.h"
#include "web/soap/VProcInfoManager.h"
#include "web/soap/VSOAPContext.h"
#include "web/soap/WSDLWriter.h"
#include "values/tokens/TokenFormat.h"
#include "xml/dom/ProcessXMLObjects.h"

#include <algorithm>

using namespace ulmo;

namespace {

// Arrays above this many elements let other tasks run while they are written.
constexpr sLONG kYieldingArraySize = 100;

std::string LowerURLText(const VString& inText)
{
	std::string text = inText.ToUTF8();
	std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
	return text;
}

// The process variable's value (an independent copy), kind 5 when it has none.
void ReadVariable(VDBLanguageContext* inContext, const VString& inName, LanguageValue& outCell)
{
	outCell.fKind = lkUndefined;
	std::string name = inName.ToUTF8();
	if (!inContext || name.empty())
		return;
	uBYTE pascal[256];
	StringToPascalUTF8(inName, pascal);
	if (inContext->CopyVariableValue(1, pascal, 0, outCell) != 0)
		outCell.fKind = lkUndefined;
}

} // namespace

bool URLBeginsWith(const VString& inURL, const char* inPrefix) { return LowerURLText(inURL).rfind(inPrefix, 0) == 0; }

bool IsCompressionWanted(IHTTPResponse* inResponse)
{
	const VHTTPHeader& headers = inResponse->GetRequest().GetHTTPHeaders();
	std::string agent, compression, accept;
	auto lower = [](std::string inText) {
		std::transform(inText.begin(), inText.end(), inText.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
		return inText;
	};
	if ((headers.GetHeaderValue("User-Agent", agent) && lower(agent).find("qz_http_client") != std::string::npos)
		|| (headers.GetHeaderValue("X-QzWS-Compression", compression) && lower(compression).find("deflate") != std::string::npos))
		return true;
	if (headers.GetHeaderValue("Accept-Encoding", accept)) {
		const std::string text = lower(accept);
		return text.find("deflate") != std::string::npos || text.find("gzip") != std::string::npos;
	}
	return false;
}

sLONG WriteArrayItems(const VSOAPContext& inSOAP, const LanguageValue& inArray, StStringBuffer& ioBuffer, bool inDocument)
{
	const sLONG count = GetArrayCount(inArray);
	if (count <= 0)
		return count;
	const bool soap12 = inSOAP.IsSOAP12();
	for (sLONG i = 1; i <= count; ++i) {
		if (count > kYieldingArraySize)
			VTask::Yield();
		if (inDocument) {
			ioBuffer.AppendCString("<ns1:item>");
		} else if (!soap12) {
			ioBuffer.AppendCString("<item");
			ioBuffer.AppendLong(i);
			ioBuffer.AppendCString(">");
		} else {
			ioBuffer.AppendCString("<item xsi:type=\"xsd:");
			ioBuffer.AppendCString(GetSOAPTypeName(inArray.fKind, 0));
			ioBuffer.AppendCString("\">");
		}
		SOAPTextOrBlob item;
		SOAPTextFromArrayElement(inArray, i, item);
		ioBuffer.AppendXMLEscaped(item.fText);
		if (inDocument) {
			ioBuffer.AppendCString("</ns1:item");
		} else {
			ioBuffer.AppendCString("</item");
			if (!soap12)
				ioBuffer.AppendLong(i);
		}
		ioBuffer.AppendCString(">\n");
	}
	return count;
}

void WriteSOAPResponse(VDBLanguageContext* inContext, VSOAPContext& inSOAP, const SOAPCallResult& inResult, IHTTPResponse* inResponse)
{
	if (!inResponse || !inResponse->GetResponseBody().empty())
		return;
	const ProcInfoCellRef& cell = inSOAP.GetPublishedMethod();
	if (!cell)
		return;
	const bool document = URLBeginsWith(inResponse->GetRequest().GetURLPath(), "/qzsoap/doc");
	const bool soap12 = inSOAP.IsSOAP12();
	StStringBuffer main(VTC_UTF_8), references(VTC_UTF_8);
	AppendSOAPEnvelopeStart(main, soap12);
	main.AppendCString("<SOAP-ENV:Body>\n");
	const bool hasNamespace = !inSOAP.GetMethodNamespace().IsEmpty();
	// Document style names every output with ns1: a response to a method element without
	// namespace declares ns1 as the service's, so that the answer stays namespace-well-formed.
	const bool prefixed = hasNamespace || document;
	VString responseNamespace = inSOAP.GetMethodNamespace();
	if (!hasNamespace && document)
		responseNamespace = GetPublishedServiceNamespace();
	main.AppendCString(prefixed ? "<ns1:" : "<");
	main.AppendXMLEscaped(cell->GetName());
	main.AppendCString("Response");
	if (prefixed) {
		main.AppendCString(" xmlns:ns1=\"");
		main.AppendXMLEscaped(responseNamespace);
		main.AppendCString("\"");
	}
	if (soap12) {
		main.AppendCString(" SOAP-ENV:encodingStyle=\"");
		main.AppendCString(SOAPNamespace(1, 1));
		main.AppendCString("\"");
	}
	main.AppendCString(">\n");
	sLONG noResult = 1;
	for (const VProcInfoArgument& argument : cell->GetArguments())
		if (argument.fNumber == 0)
			noResult = 0;
	sLONG arrays = 0;
	for (const VProcInfoArgument& argument : cell->GetArguments()) {
		if (argument.fDirection != 1)
			continue;
		VString name = argument.GetPublishedName();
		if (name.IsEmpty())
			name = VString("res1");
		StLanguageValue variable;
		uBYTE kind = lkUndefined;
		SOAPTextOrBlob value;
		bool hasValue = false;
		const bool isResult = argument.fNumber == 0;
		const bool pointerResult = isResult && (inResult.fKind == lkPointerRecord || inResult.fKind == lkPointer);
		if (!isResult || pointerResult) {
			ReadVariable(inContext, pointerResult ? inResult.fValue.fText : argument.GetVariableName(), variable.Get());
			kind = variable->fKind;
			if (kind != lkUndefined && !IsSOAPArrayKind(kind)) {
				SOAPTextFromValue(variable.Get(), value);
				hasValue = true;
			}
		} else {
			kind = inResult.fKind;
			value = inResult.fValue;
			hasValue = inResult.fMade;
		}
		if ((!isResult || pointerResult) && IsSOAPArrayKind(kind)) {
			++arrays;
			if (document) {
				main.AppendCString("\t<ns1:");
				main.AppendXMLEscaped(name);
				main.AppendCString(">");
				(void)WriteArrayItems(inSOAP, variable.Get(), main, true);
				main.AppendCString("\t</ns1:");
				main.AppendXMLEscaped(name);
				main.AppendCString(">");
			} else {
				main.AppendCString("\t<");
				main.AppendXMLEscaped(name);
				main.AppendCString(" href=\"#ref-");
				main.AppendLong(arrays);
				main.AppendCString("\"/>");
				references.AppendCString("<SOAP-ENC:Array id=\"ref-");
				references.AppendLong(arrays);
				references.AppendCString("\" SOAP-ENC:arrayType=\"xsd:");
				references.AppendCString(GetSOAPTypeName(kind, 0));
				references.AppendCString("[");
				references.AppendLong(GetArrayCount(variable.Get()));
				references.AppendCString("]\">");
				(void)WriteArrayItems(inSOAP, variable.Get(), references, false);
				references.AppendCString("</SOAP-ENC:Array>");
			}
			continue;
		}
		uBYTE typeKind = kind;
		if (argument.fKind == kSOAPKindXMLText || argument.fKind == kSOAPKindXMLElement)
			typeKind = argument.fKind;
		if (document) {
			main.AppendCString("\t<ns1:");
		} else {
			if (soap12 && (isResult || noResult == 1)) {
				main.AppendCString("\t<rpc:result xmlns:rpc=\"");
				main.AppendCString(kSOAP12RPCNamespace);
				main.AppendCString("\">");
				main.AppendXMLEscaped(name);
				main.AppendCString("</rpc:result>\n");
				noResult = 2;
			}
			main.AppendCString("\t<");
		}
		main.AppendXMLEscaped(name);
		if (document) {
			main.AppendCString(">");
		} else {
			// A kind the table does not name is written as a string.
			const char* type = GetSOAPTypeName(typeKind, argument.fKind);
			main.AppendCString(" xsi:type=\"xsd:");
			main.AppendCString(type ? type : "string");
			main.AppendCString("\">");
		}
		if (typeKind == lkBlob && argument.fKind != lkTextHandle) {
			main.AppendBase64(value.fBytes.data(), value.fBytes.size());
		} else if (hasValue) {
			VString text = value.fText;
			if (value.fIsBlob) {
				const CharSet charSet = argument.fKind == kSOAPKindXMLText ? GetXMLEncodingCharSet(value.fBytes.data(), value.fBytes.size(), VTC_MacOSAnsi_Stored) : VTC_MacOSAnsi_Stored;
				if (!DecodeTextGuessingCharSet(value.fBytes.data(), value.fBytes.size(), charSet, text))
					text.Clear();
			}
			if (argument.fKind == kSOAPKindXMLText || argument.fKind == kSOAPKindXMLElement) {
				// Raw XML: the element's own text, or the value once it parses; else nothing.
				VString xml;
				const bool made = argument.fKind == kSOAPKindXMLElement ? GetXMLOfElementReference(text, xml, true, inContext ? GetXMLManager(*inContext) : nullptr) : CheckXMLText(inContext, &inSOAP, text, xml, true);
				main.AppendCString("\n");
				if (made)
					main.AppendString(xml);
			} else {
				main.AppendXMLEscaped(text);
			}
		}
		main.AppendCString(document ? "</ns1:" : "</");
		main.AppendXMLEscaped(name);
		main.AppendCString(">\n");
	}
	main.AppendCString(prefixed ? "</ns1:" : "</");
	main.AppendXMLEscaped(cell->GetName());
	main.AppendCString("Response>\n");
	main.AppendBuffer(references);
	main.AppendCString("</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>");
	// An XML value that did not parse has answered a fault meanwhile: it stands.
	if (!inResponse->GetResponseBody().empty())
		return;
	inResponse->SetResponseStatus(200);
	inResponse->AllowCompression(IsCompressionWanted(inResponse), -1, -1);
	inResponse->SetContentTypeHeader(VString(soap12 ? "application/soap+xml" : "text/xml"), VTC_UTF_8);
	inResponse->SetResponseBody(main.GetBytes().data(), main.GetLength());
}
