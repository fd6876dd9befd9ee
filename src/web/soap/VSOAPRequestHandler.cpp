/*
 * Answers requests for the SOAP URLs of the web server. HandleRequest picks WSDL or call by the
 * URL, and SendSOAPMessage wraps the response in a message that runs inside a web process, where
 * the WSDL is written or CheckAndCallSOAPRequest checks the request and calls the method. Failures
 * found on the way can reach the client as faults written into the response body, so a body that
 * is no longer empty decides what HandleRequest returns.
 */
#include "web/soap/VSOAPRequestHandler.h"

#include "platform/base/VErrorCodes.h"
#include "platform/wire/http/HTTPErrors.h"
#include "web/processes/VQzWebSessionManager.h"
#include "web/server/VWebSettings.h"
#include "web/server/WebServerState.h"
#include "web/soap/SOAPFaultWriter.h"
#include "web/soap/SOAPMethodCall.h"
#include "web/soap/VSOAPContext.h"
#include "web/soap/WSDLWriter.h"

#include <algorithm>

using namespace ulmo;

namespace {

std::string LowerHeaderText(std::string inText)
{
	// Only A to Z change, by adding 32 ('A' 65 becomes 'a' 97), so the result does not depend on
	// the locale.
	std::transform(inText.begin(), inText.end(), inText.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
	return inText;
}

std::string TrimmedParameter(const std::string& inText)
{
	size_t first = 0, last = inText.size();
	while (first < last && (inText[first] == ' ' || inText[first] == '\t'))
		++first;
	while (last > first && (inText[last - 1] == ' ' || inText[last - 1] == '\t'))
		--last;
	return inText.substr(first, last - first);
}

// "application/soap+xml" with an "action" parameter: a SOAP 1.2 request.
bool IsSOAP12ContentType(const std::string& inContentType)
{
	// One element from the start, so back() and parts[0] exist even for an empty header. The split
	// ignores quotes: in application/soap+xml; action="a;b" it makes three parts, and the second
	// still yields the name "action".
	std::vector<std::string> parts(1);
	for (char c : LowerHeaderText(inContentType)) {
		if (c == ';')
			parts.emplace_back();
		else
			parts.back() += c;
	}
	if (TrimmedParameter(parts[0]) != "application/soap+xml")
		return false;
	for (size_t i = 1; i < parts.size(); ++i) {
		const size_t equal = parts[i].find('=');
		if (equal != std::string::npos && TrimmedParameter(parts[i].substr(0, equal)) == "action")
			return true;
	}
	return false;
}

} // namespace

VError VSOAPRequestHandler::GetPatterns(std::vector<VString>* outPatterns) const
{
	if (!outPatterns)
		return VE_HTTP_NO_PATTERN_LIST;
	outPatterns->clear();
	// Matches /QzSOAP, /qzwsdl/ or /qzsoap/doc in any case, but not /qzsoap/other: the expression
	// is anchored at both ends.
	outPatterns->push_back(VString("(?i)^/qz(soap|wsdl)(/?$|/doc/?$|/rpc/?$)"));
	return VE_OK;
}

VError VSOAPRequestHandler::HandleRequest(IHTTPResponse* inResponse)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	const VString& url = inResponse->GetRequest().GetURLPath();
	const bool wsdl = URLBeginsWith(url, "/qzwsdl");
	if (!wsdl && !URLBeginsWith(url, "/qzsoap"))
		return VE_HTTP_NOT_FOUND;
	const VError code = SendSOAPMessage(inResponse, wsdl);
	// A fault written into the exchange is the answer: the HTTP server keeps it as it stands.
	return inResponse->GetResponseBody().empty() ? code : VE_OK;
}

VError VSOAPRequestHandler::SendSOAPMessage(IHTTPResponse* inResponse, bool inWSDL)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	VQzWebSessionManager& pool = VQzWebSessionManager::Get();
	VQzWebProcess* process = pool.AcquireWebProcess(0, VString("SOAP Process"), inResponse->GetRequest().GetClientUUID(), true);
	// Stands when no process is acquired, so that case ends in the busy fault below.
	VError code = VE_HTTP_SERVICE_UNAVAILABLE;
	bool answered = false;
	if (process) {
		VRefPtr<VWebMessage> message(inWSDL ? static_cast<VWebMessage*>(new VSOAPMessage_GenerateWSDL(inResponse)) : new VSOAPMessage_CallSOAPMethod(inResponse), false);
		code = process->Execute(message.Get());
		// From here an error is the message's own. The flag keeps a VE_HTTP_SERVICE_UNAVAILABLE
		// set by Run from being answered as a busy server.
		if (code == VE_OK) {
			answered = true;
			code = message->GetError();
		}
	}
	pool.ReleaseWebProcess(process);
	// No process, or the send to its task failed.
	if (!answered && code == VE_HTTP_SERVICE_UNAVAILABLE)
		(void)WriteSOAPFaultOfKind(nullptr, kFaultServer, VString("SOAP Server is too busy."), inResponse, 0);
	return code;
}

void VSOAPMessage_GenerateWSDL::Run(VDBLanguageContext*) { fError = WriteWSDL(fResponse.Get()); }

void VSOAPMessage_CallSOAPMethod::Run(VDBLanguageContext* inContext) { fError = CheckAndCallSOAPRequest(inContext, fResponse.Get()); }

VError CheckAndCallSOAPRequest(VDBLanguageContext* inContext, IHTTPResponse* inResponse)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	const IHTTPRequest& request = inResponse->GetRequest();
	const std::string& body = request.GetBody();
	const VString url = request.GetURLPath();
	const sLONG maximum = VWebSettings::Get().GetMaxRequestSize();
	// A limit of zero or less turns the check off. The limit itself is refused: with 1000, a body
	// of 999 bytes passes and one of 1000 does not. Testing before the parse spares parsing
	// oversized bodies.
	if (maximum > 0 && body.size() >= size_t(maximum))
		return WriteSOAPFaultOfKind(nullptr, kFaultClient, VString("Request too big. Processing denied."), inResponse, 0);
	if (body.empty())
		return WriteSOAPFaultOfKind(nullptr, kFaultClient, VString("No XML was provided."), inResponse, 0);
	VRefPtr<VSOAPContext> soap = ParseSOAPMessage(body.data(), body.size());
	const VHTTPHeader& headers = request.GetHTTPHeaders();
	std::string action, contentType;
	// Presence counts, not the value: an empty SOAPAction header also selects SOAP 1.1.
	const bool hasAction = headers.GetHeaderValue("SOAPAction", action);
	(void)headers.GetHeaderValue("Content-Type", contentType);
	// A request with the SOAPAction header is answered in SOAP 1.1 whatever its envelope.
	soap->SetSOAPVersion(!hasAction && IsSOAP12ContentType(contentType) ? 1 : 0);
	VString actionText, contentTypeText;
	actionText.FromUTF8(action);
	contentTypeText.FromUTF8(contentType);
	soap->SetRequestHeaders(hasAction ? actionText : VString(), contentTypeText);
	if (hasAction && URLBeginsWith(url, "/qzsoap/doc"))
		soap->NameMethodBySOAPAction(actionText);
	// Runs after the header may have named the method, and only on a message without errors. The
	// state is tested again below, so an error set by this step is answered by the same fault.
	if (soap->GetErrorState() == VSOAPContext::kNoError && !soap->GetComplexArguments().empty())
		soap->ParseComplexArguments(body.data(), body.size(), inContext);
	if (soap->GetErrorState() != VSOAPContext::kNoError)
		return WriteSOAPFaultOfKind(nullptr, kFaultClient, soap->GetErrorText().ToVString(), inResponse, 0);
	if (!AreWebServiceRequestsAllowed())
		return WriteSOAPFaultOfKind(soap.Get(), kFaultServer, VString("SOAP is not activated on this Server."), inResponse, 0);
	if (url.IsEmpty())
		return WriteSOAPFaultOfKind(soap.Get(), kFaultClient, VString("Bad Url."), inResponse, 0);
	if (!URLBeginsWith(url, "/qzsoap"))
		return WriteSOAPFaultOfKind(soap.Get(), kFaultClient, VString("SOAP Urls must start with /QzSOAP"), inResponse, 0);
	// The outcome of the call is not returned here: the caller gets VE_OK once the checks have
	// passed.
	CallPublishedMethod(inContext, *soap, inResponse);
	return VE_OK;
}
