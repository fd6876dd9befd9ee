#pragma once

// The engine that shows a web area's pages, and what it tells the area. The engine loads and
// draws; the area binds its variables, turns the engine's notices into form events and
// answers page script's calls of project methods. An engine is made by the installed maker
// for the area's engine type; where none can run, none is installed and the area draws a
// fixed picture instead.

#include "platform/base/VString.h"

#include <functional>
#include <memory>
#include <vector>

// The engine's notices. The engine may give them from inside its own calls: they are only
// queued, and run later in the form's process.
class IWebViewCallback {
public:
	virtual ~IWebViewCallback() = default;
	virtual void OnBeginURLLoading() = 0;
	// The part loaded, 0 to 1.
	virtual void OnURLResourceLoading(double inProgress) = 0;
	virtual void OnEndURLLoading() = 0;
	virtual void OnURLLoadingError(const ulmo::VString& inURL, const ulmo::VString& inText, int32_t inCode) = 0;
	// A URL the filters refused.
	virtual void OnURLFiltering(const ulmo::VString& inURL) = 0;
	// Page script calls a project method: the JSON payload ({"method": NAME, "parameters":
	// [...]}), the URL of the calling page and whether the call comes from its top frame. The
	// reply takes the JSON answer ("null" for a refused call), once.
	virtual void CallBridge(const ulmo::VString& inPayload, const ulmo::VString& inPageURL, bool inTopFrame, std::function<void(const ulmo::VString&)> inReply) = 0;
};

class IWebEngineArea {
public:
	virtual ~IWebEngineArea() = default;
	// Null: no more notices.
	virtual void SetCallback(IWebViewCallback* inCallback) = 0;
	virtual void OpenURL(const ulmo::VString& inURL) = 0;
	// Shows the HTML text as the page of the base URL ("about:blank" when empty).
	virtual void LoadContent(const ulmo::VString& inContent, const ulmo::VString& inBaseURL) = 0;
	// The HTML text of the page shown.
	virtual ulmo::VString GetContent() const = 0;
	virtual ulmo::VString GetCurrentURL() const = 0;
	virtual void GoBack() = 0;
	virtual void GoForward() = 0;
	virtual void Reload() = 0;
	virtual void StopLoading() = 0;
	virtual bool CanGoBack() const = 0;
	virtual bool CanGoForward() const = 0;
	virtual bool IsLoading() const = 0;
	// The URL filters: patterns ("*" any run of characters) each allowing or refusing what it
	// matches, the last matching one deciding; a refused URL is not opened and is notified.
	virtual void SetURLFilters(const std::vector<ulmo::VString>& inPatterns, const std::vector<bool>& inAllowed) = 0;
	// The last URL the filters refused; empty when none was.
	virtual ulmo::VString GetLastFilteredURL() const = 0;
	// The last loading error: the URL, the error's text and code (0: none).
	virtual void GetLastError(ulmo::VString& outURL, ulmo::VString& outText, int32_t& outCode) const = 0;
	// An open is coming (the engine forgets what it refused before).
	virtual void WillOpenURL(const ulmo::VString& inURL) = 0;
};

// The engine of a type ("webk" the integrated engine, "webv" the system's view); null when
// the maker makes none.
using WebEngineMaker = std::function<std::unique_ptr<IWebEngineArea>(const ulmo::VString& inType)>;
// Null: no engine.
void SetWebEngineMaker(WebEngineMaker inMaker);
std::unique_ptr<IWebEngineArea> MakeWebEngineArea(const ulmo::VString& inType);
