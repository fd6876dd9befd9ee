/*
 * Routes the special URLs of the web server to built-in pages or to messages executed in a web
 * process. GetPatterns lists the URLs to be handled, and HandleRequest picks the handler by
 * comparing the path without case. Action and CGI calls run in the exchange's session through
 * SendToSession; REST calls and cooperative actions acquire a process and release it after the
 * message. HandleHTTPError gives failed requests a second chance by sending them to the database's
 * web methods. A session or process once obtained is given back on success and on failure alike.
 */
#include "web/server/VQzURLHTTPRequestHandler.h"

#include "database/application/VQzDatabase.h"
#include "platform/base/VProcess.h"
#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "platform/wire/http/VHTTPHeader.h"
#include "platform/wire/http/VVirtualHost.h"
#include "web/processes/VQzWebSessionManager.h"
#include "web/server/RESTRequest.h"
#include "web/server/VPlainTagPageMemo.h"
#include "web/server/VWebMessage.h"
#include "web/server/VWebSettings.h"

#include <cctype>
#include <filesystem>
#include <string>

using namespace ulmo;

namespace {

constexpr const char* kStatisticsStylesheet = "web_stats_to_html.xsl";

bool IsRedirectStatus(sLONG inStatus) { return inStatus >= 300 && inStatus <= 399; }

// The answer of a built-in page: the bytes, expiring at once, never cached by the client.
void AnswerBuiltInPage(IHTTPResponse* inResponse, const std::string& inUTF8, const char* inMediaType)
{
	inResponse->SetResponseStatus(200);
	inResponse->SetResponseBody(inUTF8.data(), inUTF8.size());
	inResponse->SetExpiresNow();
	(void)inResponse->GetResponseHeaders().SetHeaderValue("Cache-Control", "no-cache", true);
	inResponse->SetContentTypeHeader(VString(inMediaType), VTC_UTF_8);
}

// Not cacheable, and expiring at once unless the method set its own expiry; a redirect keeps
// what it has.
void MarkDynamicAnswer(IHTTPResponse* inResponse)
{
	if (IsRedirectStatus(inResponse->GetResponseStatus()))
		return;
	// Done after the method has run, so an Expires header it set is seen and kept.
	inResponse->SetCacheable(false);
	if (!inResponse->IsResponseHeaderSet("Expires"))
		inResponse->SetExpiresNow();
}

// One of the two methods is enough; without a host database the answer is false.
bool HasWebDatabaseMethods()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	return database && (database->GetDatabaseMethod(kOnWebAuthenticationMethod) != 0 || database->GetDatabaseMethod(kOnWebConnectionMethod) != 0);
}

// Sends the message to the exchange's session and answers the message's code, or the error
// of taking the session.
VError SendToSession(IHTTPResponse* inResponse, VWebMessage* inMessage)
{
	// From here the order matters: the session is taken, the form parts are parsed, the message
	// runs, and the request is ended. A failure to take the session returns early, as there is
	// nothing to end.
	VQzWebSession* session = nullptr;
	VError err = VQzWebSessionManager::Get().GetWebSession(inResponse, &session);
	if (err != VE_OK)
		return err;
	(void)inResponse->GetRequest().GetFormParts(); // the body is parsed here, not in the process
	err = VQzURLHTTPRequestHandler::SendWebMessage(inMessage, session);
	if (err == VE_OK)
		err = inMessage->GetError();
	// Reached after a failed message too, so the session's request is ended in either case.
	EndSessionRequestWith(inResponse, err, session);
	return err;
}

// A cooperative action in a web process made for this request.
VError SendCooperativeAction(IHTTPResponse* inResponse, sLONG inKind)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	// Cooperative actions do not exist in preemptive mode, which is also why GetPatterns leaves
	// out sync and sqlauth then.
	if (VWebSettings::Get().GetPreemptive())
		return VE_HTTP_NOT_FOUND;
	VQzWebSessionManager& manager = VQzWebSessionManager::Get();
	VQzWebProcess* process = manager.AcquireWebProcess(0, VString(), inResponse->GetRequest().GetClientUUID(), false);
	if (!process)
		return VE_HTTP_SERVICE_UNAVAILABLE;
	VRefPtr<VWebMessage_CallCooperativeAction> message(new VWebMessage_CallCooperativeAction(inResponse, inKind), false);
	VError err = process->Execute(message.Get());
	manager.ReleaseWebProcess(process);
	// A failure to execute comes first; the message's own error counts once it was executed.
	return err != VE_OK ? err : message->GetError();
}

// The REST prefix as a pattern may hold it: letters, digits, "_" and "-" only, else none.
std::string RESTPrefix()
{
	// The prefix is pasted into a regular expression by GetPatterns, where a character such as "."
	// would match more than itself. One refused character therefore drops the whole prefix:
	// "my-api" passes, "api.v1" gives none, and REST URLs are then neither listed nor routed.
	std::string prefix = VWebSettings::Get().GetRESTPrefix().ToUTF8();
	for (char c : prefix)
		if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
			return {};
	return prefix;
}

} // namespace

void EndSessionRequestWith(IHTTPResponse* inResponse, VError inError, VQzWebSession*& ioSession)
{
	// Dividing by 100 gives the status class: a 404 or 503 already set is kept, while 0 or 200 is
	// replaced by the status of the error. This must happen before EndSessionRequest, which reads
	// the status.
	if (inError != VE_OK && inResponse && inResponse->GetResponseStatus() / 100 != 4 && inResponse->GetResponseStatus() / 100 != 5)
		inResponse->SetResponseStatus(HTTPStatusOfError(inError));
	VQzWebSessionManager::Get().EndSessionRequest(ioSession);
}

VError VQzURLHTTPRequestHandler::HandleSyncURL(IHTTPResponse* inResponse) { return SendCooperativeAction(inResponse, 1); }

VError VQzURLHTTPRequestHandler::HandleSQLAuthURL(IHTTPResponse* inResponse) { return SendCooperativeAction(inResponse, 0); }

VError VQzURLHTTPRequestHandler::GetPatterns(std::vector<VString>* outPatterns) const
{
	if (!outPatterns)
		return VE_HTTP_NO_PATTERN_LIST;
	// The caller's list is replaced, not extended. It receives three patterns, and a fourth when
	// there is a usable REST prefix.
	outPatterns->clear();
	outPatterns->push_back(VString("(?i)^/qz(webtest|blank|stats|htmlstats|cacheclear)$"));
	std::string second = "(?i)^/qz(action";
	if (!VWebSettings::Get().GetPreemptive())
		second += "|sync|sqlauth";
	second += "|cgi|script)/.*";
	outPatterns->push_back(VString(second.c_str()));
	outPatterns->push_back(VString("(?i).*.shtm(|l)$"));
	if (std::string prefix = RESTPrefix(); !prefix.empty())
		outPatterns->push_back(VString(("(?i)^/" + prefix + "/.*").c_str()));
	return VE_OK;
}

VError VQzURLHTTPRequestHandler::HandleRequest(IHTTPResponse* inResponse)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	// A working copy for choosing the handler. With the home page "index.shtml", "/shop/" is
	// compared as "/shop/index.shtml" and reaches the tag page branch; the request itself keeps
	// its path, which HandleActionURL and HandleRESTURL read again.
	std::string url = inResponse->GetRequest().GetURLPath().ToUTF8();
	if (!url.empty() && url.back() == '/')
		url += VWebSettings::Get().GetHomePage().ToUTF8();
	// The first match wins, so the order is part of the routing: "/qzaction/Show/a.shtml" is a
	// method call, not a tag page, because the ".shtm" test comes last.
	if (BeginsWithNoCase(url, "/qzaction/"))
		return HandleActionURL(inResponse);
	if (std::string prefix = RESTPrefix(); !prefix.empty() && BeginsWithNoCase(url, "/" + prefix + "/"))
		return HandleRESTURL(inResponse);
	if (EqualsNoCase(url, "/qzwebtest"))
		return HandleWebTestURL(inResponse);
	if (EqualsNoCase(url, "/qzblank"))
		return HandleBlankURL(inResponse);
	// When sync URLs are not allowed, the path goes on through the tests below and normally ends
	// as not found.
	if (BeginsWithNoCase(url, "/qzsync/") && AreSyncURLsAllowed())
		return HandleSyncURL(inResponse);
	if (BeginsWithNoCase(url, "/qzsqlauth/"))
		return HandleSQLAuthURL(inResponse);
	// One handler serves the three URLs: the first flag asks for the caches to be cleared, the
	// second for the statistics of HTML alone.
	if (EqualsNoCase(url, "/qzstats") || EqualsNoCase(url, "/qzhtmlstats") || EqualsNoCase(url, "/qzcacheclear"))
		return HandleStatisticsURL(inResponse, EqualsNoCase(url, "/qzcacheclear"), EqualsNoCase(url, "/qzhtmlstats"));
	if (BeginsWithNoCase(url, "/qzcgi/"))
		return HandleCGIURL(inResponse);
	if (FindNoCase(url, ".shtm") != std::string::npos)
		return HandleTagPageURL(inResponse);
	return VE_HTTP_NOT_FOUND;
}

VError VQzURLHTTPRequestHandler::HandleActionURL(IHTTPResponse* inResponse)
{
	const IHTTPRequest& request = inResponse->GetRequest();
	std::string path = request.GetURLPath().ToUTF8();
	std::string name, parameter;
	// The 10 below is the length of "/qzaction/". For "/qzaction/Show/12/a" with the query "x=1",
	// the rest is "Show/12/a" and its slash is at 4, so the name is "Show" and the parameter
	// "/12/a?x=1". The parameter keeps its leading slash; without a second slash the whole rest is
	// the name.
	size_t prefix = FindNoCase(path, "/qzaction/");
	if (prefix != std::string::npos && path.size() > prefix + 10) {
		std::string rest = path.substr(prefix + 10);
		size_t slash = rest.find('/');
		if (slash != std::string::npos && slash > 0) {
			name = rest.substr(0, slash);
			parameter = rest.substr(slash);
		} else {
			name = rest;
		}
	}
	if (!request.GetURLQuery().IsEmpty())
		parameter += "?" + request.GetURLQuery().ToUTF8();
	VString methodName, parameterText;
	methodName.FromUTF8(name);
	parameterText.FromUTF8(parameter);
	VError result = SendMethodCall(inResponse, methodName, parameterText);
	// Marked after the call whatever its result, since the method may have set a redirect status
	// or an expiry.
	MarkDynamicAnswer(inResponse);
	return result;
}

VError VQzURLHTTPRequestHandler::SendMethodCall(IHTTPResponse* inResponse, const VString& inMethodName, const VString& inParameter)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	// Refused before a session is taken, so a bad name costs no process. ParseRESTPath turns down
	// the same names for REST calls.
	if (inMethodName.IsEmpty() || inMethodName.Find(VString("@")) > 0)
		return VE_HTTP_NOT_FOUND;
	VRefPtr<VWebMessage_CallQzMethod> message(new VWebMessage_CallQzMethod(inResponse, inMethodName, inParameter), false);
	return SendToSession(inResponse, message.Get());
}

VError VQzURLHTTPRequestHandler::SendWebMessage(VWebMessage* inMessage, VQzWebProcess* inProcess)
{
	if (!inMessage || !inProcess)
		return VE_INDEX_OUT_OF_RANGE;
	return inProcess->Execute(inMessage);
}

VError VQzURLHTTPRequestHandler::HandleCGIURL(IHTTPResponse* inResponse)
{
	// Without a web database method there is nothing to call, so the request fails before a
	// session is taken.
	if (!HasWebDatabaseMethods())
		return VE_HTTP_NOT_FOUND;
	VRefPtr<VWebMessage_CallQzCGI> message(new VWebMessage_CallQzCGI(inResponse), false);
	VError result = SendToSession(inResponse, message.Get());
	MarkDynamicAnswer(inResponse);
	return result;
}

VError VQzURLHTTPRequestHandler::HandleRESTURL(IHTTPResponse* inResponse)
{
	const IHTTPRequest& request = inResponse->GetRequest();
	VRESTCall call;
	// Checks the whole path before the HTTP method, so a malformed REST path is not found even
	// when it was not sent with POST.
	if (!ParseRESTPath(request.GetURLPath().ToUTF8(), RESTPrefix(), call))
		return VE_HTTP_NOT_FOUND;
	if (request.GetRequestMethodName() != VString("POST")) {
		// Answered here: a REST call is never handed to the connection method's fallback.
		(void)inResponse->GetResponseHeaders().SetHeaderValue("Allow", "POST", true);
		const std::string body = MakeRESTErrorBody(405, VString("REST methods are called with POST."));
		// The status and body are complete here, and VE_OK below reports the request as answered.
		inResponse->SetResponseStatus(405);
		inResponse->SetResponseBody(body.data(), body.size());
		inResponse->SetContentTypeHeader(VString("application/json"), VTC_UTF_8);
		return VE_OK;
	}
	VQzWebSessionManager& manager = VQzWebSessionManager::Get();
	// The call runs in a process acquired under the name "REST" rather than in one from
	// GetWebSession, so it must be given back with ReleaseWebProcess and not through
	// EndSessionRequest.
	VQzWebProcess* process = manager.AcquireWebProcess(0, VString("REST"), request.GetClientUUID(), false);
	if (!process)
		return VE_HTTP_SERVICE_UNAVAILABLE;
	VRefPtr<VWebMessage_CallRESTMethod> message(new VWebMessage_CallRESTMethod(inResponse, call.fMethod, call.fTable), false);
	VError err = SendWebMessage(message.Get(), process);
	// Released before the result is looked at, so that no return path keeps the process. The
	// message outlives it through its VRefPtr and can still be asked for its error.
	manager.ReleaseWebProcess(process);
	return err != VE_OK ? err : message->GetError();
}

VError VQzURLHTTPRequestHandler::HandleWebTestURL(IHTTPResponse* inResponse)
{
	IHTTPServerComponent* component = GetHTTPServerComponent();
	const IHTTPRequest& request = inResponse->GetRequest();
	VString date, server;
	component->GetDateText(date);
	component->GetServerText(server);
	// The result of the lookup below is not checked: a request without a User-Agent header is
	// answered as well.
	std::string agent;
	(void)request.GetHTTPHeaders().GetHeaderValue("User-Agent", agent);
	std::string text = "Date: " + date.ToUTF8() + "\nServer: " + server.ToUTF8() + "\nUser-Agent: " + agent + " @ " + StripIPv4MappedPrefix(request.GetPeerIP()).ToUTF8();
	AnswerBuiltInPage(inResponse, text, "text/plain");
	return VE_OK;
}

VError VQzURLHTTPRequestHandler::HandleBlankURL(IHTTPResponse* inResponse)
{
	AnswerBuiltInPage(inResponse, "<html><head><title></title></head><body></body></html>", "text/html");
	return VE_OK;
}

VError VQzURLHTTPRequestHandler::HandleStatisticsURL(IHTTPResponse* inResponse, bool inClearCache, bool inHTMLOnly)
{
	IHTTPCacheManager* cache = GetHTTPServerComponent()->GetCacheManager();
	if (!cache)
		return VE_HTTP_INTERNAL_ERROR;
	// Clearing comes before the statistics are made, so the page shows the state after it. The
	// memo has to be cleared too, because it holds page answers of its own outside the cache
	// manager.
	if (inClearCache) {
		cache->Clear();
		VPlainTagPageMemo::Get().Clear();
	}
	VString statistics;
	cache->GetStatisticsXML(statistics, inHTMLOnly ? VString("text/html") : VString());
	// The stylesheet line is added when the stylesheet is in the cache or could be put there;
	// otherwise, or without a virtual host, the plain XML is sent.
	if (IVirtualHost* host = inResponse->GetVirtualHost()) {
		if (EnsureStylesheetCached(VString(kStatisticsStylesheet), host->GetHostID(), host->GetWebFolderPath()))
			InsertStylesheetLine(statistics, VString(kStatisticsStylesheet));
	}
	AnswerBuiltInPage(inResponse, statistics.ToUTF8(), "application/xml");
	inResponse->AllowCompression(true, 0, 0x7FFFFFFF); // whatever its size
	return VE_OK;
}

void InsertStylesheetLine(VString& ioXML, const VString& inStylesheetName)
{
	std::string text = ioXML.ToUTF8();
	std::string normalized;
	// Brings every line break to CR LF. The CR of a CR LF pair is skipped and its LF writes both
	// characters, so "a\r\nb\nc\rd" gets three single breaks and no doubled one.
	for (size_t i = 0; i < text.size(); ++i) {
		if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
			continue;
		if (text[i] == '\n' || text[i] == '\r')
			normalized += "\r\n";
		else
			normalized += text[i];
	}
	std::string line = "\r\n<?xml-stylesheet type=\"text/xsl\" href=\"/qz/" + inStylesheetName.ToUTF8() + "\"?>\r\n";
	// XML allows nothing before its declaration, so the line goes right after it. In <?xml
	// version="1.0"?><a/> the "?>" is found at 19, which puts the line at 21; without a complete
	// declaration it goes to the start.
	size_t at = 0;
	if (size_t declaration = normalized.find("<?xml"); declaration != std::string::npos) {
		size_t end = normalized.find("?>", declaration);
		if (end != std::string::npos)
			at = end + 2;
	}
	normalized.insert(at, line);
	ioXML.FromUTF8(normalized);
}

bool EnsureStylesheetCached(const VString& inName, const VString& inHostID, const std::string& inWebFolder)
{
	IHTTPCacheManager* cache = GetHTTPServerComponent()->GetCacheManager();
	if (!cache)
		return false;
	VString url("/qz/");
	url.AppendString(inName);
	// A cached stylesheet is used as it is, without looking at the disk again. The host ID is part
	// of the lookup, so hosts can have different stylesheets under one URL.
	if (cache->Contains(url, inHostID))
		return true;
	namespace fs = std::filesystem;
	// With an error code, is_regular_file answers false for a path it cannot examine instead of
	// throwing. The "qz" folder of the host's web folder is tried first, so a copy there takes
	// precedence over the one in the resources folder.
	std::error_code ec;
	std::string file;
	if (!inWebFolder.empty() && fs::is_regular_file(fs::path(inWebFolder) / "qz" / inName.ToUTF8(), ec))
		file = (fs::path(inWebFolder) / "qz" / inName.ToUTF8()).string();
	if (file.empty()) {
		VString resources;
		VProcess::GetResourcesFolderPath(resources);
		fs::path shipped = fs::path(resources.ToUTF8()) / inName.ToUTF8();
		if (fs::is_regular_file(shipped, ec))
			file = shipped.string();
	}
	return !file.empty() && cache->AddFile(url, inHostID, file, VString("application/xml"));
}

VError VQzErrorProcessingHandler::HandleHTTPError(VError inError, IHTTPResponse* inResponse)
{
	// Just the not found and method not allowed errors go to the fallback, and then only if a web
	// database method exists; any other error is returned unchanged.
	if (!inResponse || (inError != VE_HTTP_NOT_FOUND && inError != VE_HTTP_METHOD_NOT_ALLOWED) || !HasWebDatabaseMethods())
		return inError;
	VQzWebSession* session = nullptr;
	VError err = VQzWebSessionManager::Get().GetWebSession(inResponse, &session);
	if (err != VE_OK)
		return err;
	// The header belongs to the refusal; once the method answers the request itself, the list of
	// allowed methods would no longer fit.
	if (inError == VE_HTTP_METHOD_NOT_ALLOWED)
		inResponse->RemoveResponseHeader("Allow");
	// The status the failure left is not the fallback's answer: the method gives its own.
	if (inResponse->GetResponseStatus() == HTTPStatusOfError(inError))
		inResponse->SetResponseStatus(0);
	VRefPtr<VWebMessage_CallQzCGI> message(new VWebMessage_CallQzCGI(inResponse), false);
	(void)inResponse->GetRequest().GetFormParts();
	err = VQzURLHTTPRequestHandler::SendWebMessage(message.Get(), session);
	if (err == VE_OK)
		err = message->GetError();
	// The answer's status is set before the session's request ends, which reads it.
	sLONG status = inResponse->GetResponseStatus();
	// A status of 0 means that the method set none. A failed call then gets the status of its
	// error, while a status the method chose is kept.
	if (err != VE_OK) {
		if (status == 0)
			inResponse->SetResponseStatus(HTTPStatusOfError(err));
	} else if (status == 0) {
		// Not found with an empty body stays 404, since the method produced nothing. With a body
		// it becomes 200, and so does a method not allowed error, whether or not there is a body.
		inResponse->SetResponseStatus(inError == VE_HTTP_NOT_FOUND && inResponse->GetResponseBody().empty() ? 404 : 200);
	}
	// Ended directly, not through EndSessionRequestWith, as the status has been settled above.
	VQzWebSessionManager::Get().EndSessionRequest(session);
	if (err != VE_OK)
		return err;
	// The status tested is the one read before a default was filled in, so this is a redirect the
	// method asked for; a 302 is handed on as the HTTP error of that number.
	if (IsRedirectStatus(status))
		return MakeHTTPError(status);
	return VE_OK;
}
