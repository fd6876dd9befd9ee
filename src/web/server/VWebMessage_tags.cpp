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
#include "web/server/VWebSettings.h"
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
bool PageNeedsWebProcess(const PageTagsRun& inRun)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	if (!database || database->GetDatabaseMethod(kOnWebAuthenticationMethod) != 0 || VWebSettings::Get().GetWebPasswordKind() != 0)
		return true;
	return inRun.fRun && VQzTagsParser::TextMayHoldTags(inRun.fText, true);
}

} // namespace

VError VQzURLHTTPRequestHandler::HandleTagPageURL(IHTTPResponse* inResponse)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	IVirtualHost* host = inResponse->GetVirtualHost();
	IHTTPServerProject* project = host ? host->GetProject() : nullptr;
	IHTTPRequestHandler* reader = project ? project->GetDefaultRequestHandler() : nullptr;
	if (!reader)
		return vThrowUserGeneratedError(VE_HTTP_INTERNAL_ERROR, VString("No Default Request Handler"));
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
	VQzWebSessionManager::Get().EndSessionRequest(session);
	if (err == VE_OK)
		FinishPageTags(inResponse, message->GetPageRun());
	if (err != VE_OK && err != VE_HTTP_UNAUTHORIZED) {
		// A failed run answers 500 without the page's source.
		inResponse->GetResponseBody().clear();
		err = VE_HTTP_INTERNAL_ERROR;
	}
	return err;
}
