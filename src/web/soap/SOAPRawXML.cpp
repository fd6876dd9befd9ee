/*
 * Gets XML into plain text form for SOAP messages, either by serialising a referenced DOM node or
 * by checking a text the caller supplies. GetXMLOfElementReference and CheckXMLText both finish
 * through DecodeTextGuessingCharSet and, on request, StripXMLDeclaration, and an empty outcome
 * counts as failure in both. GetXMLEncodingCharSet works alone on raw bytes.
 */
#include "web/soap/SOAPRawXML.h"

#include "language/context/VDBLanguageContext.h"
#include "platform/base/VTextConverters.h"
#include "platform/markup/IXMLDomWrapper.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "web/soap/SOAPConversions.h"
#include "web/soap/SOAPFaultWriter.h"
#include "xml/dom/XMLQzDoc.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

using namespace ulmo;

namespace {

// Counts a parse's errors and keeps the first one's message.
class CountingProblems final : public IXMLParseProblems {
public:
	bool HandleProblem(int32_t inSeverity, const VString& inMessage, int64_t, int64_t) override
	{
		// Problems below severity 2 are let through and not counted, so they do not make
		// CheckXMLText refuse a text.
		if (inSeverity < 2)
			return true;
		if (fErrors++ == 0)
			fMessage = inMessage;
		return false;
	}
	int32_t GetErrors() const { return fErrors; }
	const VString& GetMessage() const { return fMessage; }

private:
	int32_t fErrors = 0;
	VString fMessage;
};

// Hands the parser nothing for every external resource it asks for.
class NoExternalResources final : public IXMLResourceResolver {
public:
	void ResolveResource(bool, const VString&, const VString&, const VString&, VXMLInput& outInput) override { outInput = VXMLInput(); }
};

} // namespace

CharSet GetXMLEncodingCharSet(const void* inBytes, size_t inLength, CharSet inDefault)
{
	const std::string_view bytes(static_cast<const char*>(inBytes), inBytes ? inLength : 0);
	constexpr std::string_view kEncoding = "encoding=";
	const size_t found = bytes.find(kEncoding);
	if (found == std::string_view::npos || found == 0)
		return inDefault;
	// In <?xml version="1.0" encoding="UTF-8"?> the match is at 20, so start is 29, or 30 after
	// the quote, and end stops at 35, leaving UTF-8.
	size_t start = found + kEncoding.size();
	const bool quoted = start < bytes.size() && bytes[start] == '"';
	if (quoted)
		++start;
	size_t end = start;
	while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != (quoted ? '"' : ' '))
		++end;
	if (end == start)
		return inDefault;
	VString name;
	name.FromUTF8(std::string(bytes.substr(start, end - start)));
	return VTextConverters::GetCharSetFromName(name);
}

bool DecodeTextGuessingCharSet(const void* inBytes, size_t inLength, CharSet inDefault, VString& outText)
{
	outText.Clear();
	if (!inBytes || inLength == 0)
		return false;
	VSize mark = 0;
	CharSet charSet = inDefault;
	if (!VTextConverters::ParseBOM(inBytes, inLength, mark, charSet)) {
		// Both are set again because ParseBOM receives them as outputs and may have changed them
		// before failing.
		mark = 0;
		charSet = inDefault;
	}
	if (!outText.FromBlock(static_cast<const char*>(inBytes) + mark, inLength - mark, charSet))
		outText.Clear();
	return !outText.IsEmpty();
}

void StripXMLDeclaration(VString& ioText)
{
	const VIndex start = ioText.Find(VString("<?xml"));
	const VIndex end = ioText.Find(VString("?>"));
	// Positions count from 1. For <?xml version="1.0"?><a/> start is 1 and end is 20, so 21
	// characters go and <a/> remains.
	if (start > 0 && end > start)
		ioText.Remove(start, end + 2 - start);
}

bool GetXMLOfElementReference(const VString& inReference, VString& outText, bool inStripDeclaration, VXMLMgr* inManager)
{
	outText.Clear();
	XMLQzDoc* document = nullptr;
	XMLDomNode node = nullptr;
	if (inManager)
		ResolveNodeReference(inReference, document, node, false, inManager);
	IXMLDomDocument* dom = document ? document->GetDomDocument() : nullptr;
	std::string bytes;
	// Without a manager the document and node stay null, so that case ends here with outText
	// already cleared.
	if (!dom || !node || !dom->Serialize(node, VString("UTF-8"), false, false, bytes))
		return false;
	if (!DecodeTextGuessingCharSet(bytes.data(), bytes.size(), VTC_UTF_8, outText))
		return false;
	if (inStripDeclaration)
		StripXMLDeclaration(outText);
	return !outText.IsEmpty();
}

bool CheckXMLText(VDBLanguageContext* inContext, const VSOAPContext* inSOAP, const VString& inText, VString& outText, bool inStripDeclaration)
{
	// inText is read only after this, so the two parameters must not be the same object.
	outText.Clear();
	IXMLDomWrapper* dom = GetXMLDomWrapper();
	if (!dom)
		return false;
	VXMLParseRequest request;
	request.fSource = VXMLParseRequest::kText;
	request.fText = inText;
	CountingProblems problems;
	NoExternalResources resolver;
	// The request keeps plain pointers to these two locals, so they must stay alive until Parse
	// has returned.
	request.fProblems = &problems;
	request.fResolver = &resolver;
	const std::unique_ptr<IXMLDomDocument> document(dom->Parse(request));
	if (problems.GetErrors() > 0 || !document || !document->GetDocumentElement()) {
		// Without a current web request no fault can be written, and the caller learns of the
		// failure from the result alone.
		VRefPtr<IHTTPResponse> response(inContext ? inContext->RetainWebRequest() : nullptr, false);
		if (response)
			(void)WriteSOAPFaultOfKind(inSOAP, kFaultClient, problems.GetErrors() > 0 ? problems.GetMessage() : VString("no document element"), response.Get(), 0);
		return false;
	}
	// The parsed tree serves only as a check: the output comes from the caller's own text, which
	// keeps its layout. These bytes are UTF-8 whatever encoding its declaration names.
	const std::string bytes = inText.ToUTF8();
	if (!DecodeTextGuessingCharSet(bytes.data(), bytes.size(), VTC_UTF_8, outText))
		return false;
	if (inStripDeclaration)
		StripXMLDeclaration(outText);
	return !outText.IsEmpty();
}
