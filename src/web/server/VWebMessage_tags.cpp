// Pages with tags: the road from the request handler to the session's process.

#include "web/server/VQzURLHTTPRequestHandler.h"
#include "web/server/VWebMessage.h"

#include "platform/base/VErrorContext.h"
#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/IHTTPRequestHandler.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "platform/wire/http/VHTTPResponse.h"
#include "web/processes/VQzWebSessionManager.h"
#include "web/server/ProcessPageTags.h"
#include "web/server/VPlainTagPageMemo.h"
#include "web/server/VWebSettings.h"
#include "web/server/WebErrorPageSender.h"
#include "web/tags/VQzTagsParser.h"
#include "database/application/VQzDatabase.h"

#include <ctime>

using namespace ulmo;

void VWebMessage_CallQzTagsParser::Run(VDBLanguageContext* inContext)
{
	fError = CallWebDatabaseMethod(fResponse.Get(), inContext, kOnWebAuthenticationMethod);
	if (fError == VE_OK)
		fError = RunPageTags(inContext, fPageRun, 1);
}

namespace {

// The process runs "onWebAuthentication" and the parser. Without the method, with web
// passwords of kind 0, the authentication accepts every request (the process only takes
// the web user's token, which every message takes again), and a text without tags comes
// out of the parser unchanged: such a page needs no trip to the process.
bool PagesAuthenticateInProcess()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	return !database || database->GetDatabaseMethod(kOnWebAuthenticationMethod) != 0 || VWebSettings::Get().GetWebPasswordKind() != 0;
}

bool PageNeedsWebProcess(const PageTagsRun& inRun)
{
	if (PagesAuthenticateInProcess())
		return true;
	return inRun.fRun && VQzTagsParser::TextMayHoldTags(inRun.fText, true);
}

bool IsReadRequest(const IHTTPRequest& inRequest, bool inHeadToo)
{
	const VString& method = inRequest.GetRequestMethodName();
	return method.EqualToStringRaw(VString("GET")) || (inHeadToo && method.EqualToStringRaw(VString("HEAD")));
}

// An MSIE client's answer carries an ETag made from its date.
bool AsksForETag(const IHTTPRequest& inRequest)
{
	std::string agent;
	return inRequest.GetHTTPHeaders().GetHeaderValue("User-Agent", agent) && FindNoCase(agent, "MSIE") != std::string::npos;
}

// A URL path HandleRequest gives to HandleTagPageURL, naming the page itself.
bool IsTagPagePath(const std::string& inURL)
{
	if (inURL.empty() || inURL.back() == '/' || BeginsWithNoCase(inURL, "/qz"))
		return false;
	const size_t dot = inURL.find_last_of('.');
	return dot != std::string::npos && (EqualsNoCase(inURL.substr(dot), ".shtml") || EqualsNoCase(inURL.substr(dot), ".shtm"));
}

void AnswerDatedNow(IHTTPResponse* inResponse)
{
	const std::string date = FormatHTTPDate(std::time(nullptr));
	inResponse->SetCacheable(false);
	(void)inResponse->GetResponseHeaders().SetHeaderValue("Expires", date, true);
	(void)inResponse->GetResponseHeaders().SetHeaderValue("Last-Modified", date, true);
}

} // namespace

bool VQzURLHTTPRequestHandler::HandleRequestAtOnce(IHTTPResponse* inResponse, VError& outError)
{
	if (!inResponse)
		return false;
	const IHTTPRequest& request = inResponse->GetRequest();
	IVirtualHost* host = inResponse->GetVirtualHost();
	if (!host || !IsReadRequest(request, true) || AsksForETag(request) || !IsTagPagePath(request.GetURLPath().ToUTF8()) || PagesAuthenticateInProcess())
		return false;
	VPlainTagPageMemo::Stamp stamp;
	VPlainTagPageMemo::Answer answer;
	if (!VPlainTagPageMemo::StampOf(host, request.GetURLPath(), stamp) || !VPlainTagPageMemo::Get().Find(host->GetHostID(), request.GetURLPath(), stamp, VPlainTagPageMemo::CurrentTextSettings(), answer))
		return false;
	VQzWebSession* session = nullptr;
	if (!VQzWebSessionManager::Get().TryGetLiveWebSession(inResponse, &session))
		return false;
	// As HandleTagPageURL answers the page on a worker.
	inResponse->SetResponseStatus(200);
	inResponse->GetResponseBody() = std::move(answer.fBytes);
	(void)inResponse->GetResponseHeaders().SetHeaderValue("Content-Type", answer.fContentType, true);
	AnswerDatedNow(inResponse);
	inResponse->AllowCompression(true);
	session->CountRequestAnswered(inResponse);
	VQzWebSessionManager::Get().EndSessionRequest(session);
	outError = VE_OK;
	return true;
}

VError VQzURLHTTPRequestHandler::HandleTagPageURL(IHTTPResponse* inResponse)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	IVirtualHost* host = inResponse->GetVirtualHost();
	IHTTPServerProject* project = host ? host->GetProject() : nullptr;
	IHTTPRequestHandler* reader = project ? project->GetDefaultRequestHandler() : nullptr;
	if (!reader)
		return vThrowUserGeneratedError(VE_HTTP_INTERNAL_ERROR, VString("No Default Request Handler"));
	// The file's stamp before it is read: an answer is remembered only for the version read.
	const IHTTPRequest& request = inResponse->GetRequest();
	VPlainTagPageMemo::Stamp stamp;
	const bool rememberable = host && IsReadRequest(request, false) && !AsksForETag(request) && IsTagPagePath(request.GetURLPath().ToUTF8()) && VPlainTagPageMemo::StampOf(host, request.GetURLPath(), stamp);
	const VPlainTagPageMemo::TextSettings textSettings = VPlainTagPageMemo::CurrentTextSettings();
	VError err = reader->HandleRequest(inResponse);
	const std::string date = FormatHTTPDate(std::time(nullptr));
	inResponse->SetCacheable(false);
	if (!inResponse->IsResponseHeaderSet("Expires"))
		(void)inResponse->GetResponseHeaders().SetHeaderValue("Expires", date, true);
	(void)inResponse->GetResponseHeaders().SetHeaderValue("Last-Modified", date, true);
	if (err != VE_OK)
		return err;
	VQzWebSession* session = nullptr;
	err = VQzWebSessionManager::Get().GetWebSession(inResponse, &session);
	if (err != VE_OK)
		return err;
	VRefPtr<VWebMessage_CallQzTagsParser> message(new VWebMessage_CallQzTagsParser(inResponse), false);
	(void)inResponse->GetRequest().GetFormParts();
	// Decoding, the page's file and the encoding afterwards are done here, on the worker:
	// the process, which shares its thread with every other, only runs the parser.
	PreparePageTags(inResponse, VString(), false, message->GetPageRun());
	if (PageNeedsWebProcess(message->GetPageRun())) {
		err = SendWebMessage(message.Get(), session);
		if (err == VE_OK)
			err = message->GetError();
	} else {
		// Nothing in the page runs: it is answered here as the process would answer it.
		message->GetPageRun().fOutput = message->GetPageRun().fText;
		session->CountRequestAnswered(inResponse);
	}
	EndSessionRequestWith(inResponse, err, session);
	if (err == VE_OK)
		FinishPageTags(inResponse, message->GetPageRun());
	if (err == VE_OK && rememberable && message->GetPageRun().fRun && !PageNeedsWebProcess(message->GetPageRun()) && inResponse->GetResponseStatus() == 200) {
		VPlainTagPageMemo::Stamp after;
		VPlainTagPageMemo::Answer answer;
		if (VPlainTagPageMemo::StampOf(host, request.GetURLPath(), after) && after == stamp && inResponse->GetResponseHeaders().GetHeaderValue("Content-Type", answer.fContentType)) {
			answer.fBytes = inResponse->GetResponseBody();
			VPlainTagPageMemo::Get().Remember(host->GetHostID(), request.GetURLPath(), stamp, textSettings, std::move(answer));
		}
	}
	if (err != VE_OK && err != VE_HTTP_UNAUTHORIZED) {
		// A run whose error the error page answers keeps that page, as a method's does.
		if (IsWebErrorPageAnswer(*inResponse))
			return VE_OK;
		// Any other failed run answers 500 without the page's source.
		inResponse->GetResponseBody().clear();
		err = VE_HTTP_INTERNAL_ERROR;
	}
	return err;
}
