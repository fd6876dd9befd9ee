#pragma once

// The road of every web request the application answers itself: the test and blank pages,
// the page-cache statistics, /qzaction/ (published project methods) and /qzcgi/ (the
// connection method). Everything that needs the application's code becomes a web message
// sent to a web process; this handler runs in the server's request workers and never runs
// language code itself.

#include "platform/wire/http/IHTTPRequestHandler.h"

class VQzWebProcess;
class VQzWebSession;
class VWebMessage;

class VQzURLHTTPRequestHandler : public ulmo::IHTTPRequestHandler {
public:
	ulmo::VError GetPatterns(std::vector<ulmo::VString>* outPatterns) const override;
	ulmo::VError HandleRequest(ulmo::IHTTPResponse* inResponse) override;
	// On the I/O thread: a GET or HEAD of a page with tags whose text holds none, answered
	// from VPlainTagPageMemo while its file is unchanged, with the live session its cookie
	// names, when pages need no authentication in a process. False for everything else.
	bool HandleRequestAtOnce(ulmo::IHTTPResponse* inResponse, ulmo::VError& outError) override;
	bool IsEnabled() const override { return fEnabled; }
	void SetEnabled(bool inEnabled) override { fEnabled = inEnabled; }

	[[nodiscard]] ulmo::VError HandleActionURL(ulmo::IHTTPResponse* inResponse);
	[[nodiscard]] ulmo::VError HandleWebTestURL(ulmo::IHTTPResponse* inResponse);
	[[nodiscard]] ulmo::VError HandleBlankURL(ulmo::IHTTPResponse* inResponse);
	[[nodiscard]] ulmo::VError HandleStatisticsURL(ulmo::IHTTPResponse* inResponse, bool inClearCache, bool inHTMLOnly);
	[[nodiscard]] ulmo::VError HandleCGIURL(ulmo::IHTTPResponse* inResponse);
	// POST /PREFIX/$method/NAME and /PREFIX/TABLE/$method/NAME (the web settings' REST prefix).
	[[nodiscard]] ulmo::VError HandleRESTURL(ulmo::IHTTPResponse* inResponse);
	// Pages with tags: read by the default handler, their tags done in the session's process.
	[[nodiscard]] ulmo::VError HandleTagPageURL(ulmo::IHTTPResponse* inResponse);
	// /qzsync/ and /qzsqlauth/: a web process made for the one request (404 with preemptive
	// web processes, 503 when none can be had).
	[[nodiscard]] ulmo::VError HandleSyncURL(ulmo::IHTTPResponse* inResponse);
	[[nodiscard]] ulmo::VError HandleSQLAuthURL(ulmo::IHTTPResponse* inResponse);
	// 404 'HTTP' for an empty name or one holding "@", without taking a process.
	[[nodiscard]] ulmo::VError SendMethodCall(ulmo::IHTTPResponse* inResponse, const ulmo::VString& inMethodName, const ulmo::VString& inParameter);
	[[nodiscard]] static ulmo::VError SendWebMessage(VWebMessage* inMessage, VQzWebProcess* inProcess);

private:
	bool fEnabled = true;
};

// The error-processing handler: a 404 or 405 the handlers gave goes to the connection method
// when the application has it (or the authentication method).
class VQzErrorProcessingHandler : public ulmo::IErrorProcessingHandler {
public:
	ulmo::VError HandleHTTPError(ulmo::VError inError, ulmo::IHTTPResponse* inResponse) override;
};

// Ends the exchange's use of its session (VQzWebSessionManager::EndSessionRequest) once its
// outcome is known: a failure (inError not 0) first becomes the answer's status unless that is
// already an error's, so that a session whose first request failed is not kept.
void EndSessionRequestWith(ulmo::IHTTPResponse* inResponse, ulmo::VError inError, VQzWebSession*& ioSession);

// The style-sheet line that lets a browser show XML statistics as HTML.
void InsertStylesheetLine(ulmo::VString& ioXML, const ulmo::VString& inStylesheetName);
// The style sheet in the page cache under "/qz/NAME" for the host: from the web folder's "qz"
// folder, else from the program's resources. False without cache or file.
bool EnsureStylesheetCached(const ulmo::VString& inName, const ulmo::VString& inHostID, const std::string& inWebFolder);
