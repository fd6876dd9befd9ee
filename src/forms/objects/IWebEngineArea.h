#pragma once

// The engine that shows a web area's pages, and what it tells the area. The engine loads and
// draws; the area binds its variables, turns the engine's notices into form events and
// answers page script's calls of project methods. An engine is made by the installed maker
// for the area's engine type; where none can run, none is installed and the area draws a
// fixed picture instead.

#include "platform/base/VString.h"

namespace ulmo {
class VGraphicContext;
class VJSONValue;
}

#include <functional>
#include <memory>
#include <vector>

// What a bridge call gives back: the method's result as JSON, no result (the method set none),
// or nothing (the call was refused or the method failed). The JSON road answers null for the
// last two; "$qz" gives its callback undefined for no result and does not call it otherwise.
struct VBridgeAnswer {
	enum Kind : int32_t { kFailed = 0, kNoResult = 1, kResult = 2 };
	Kind fKind = kFailed;
	ulmo::VString fJSON;

	static VBridgeAnswer Failed() { return {}; }
	// The JSON road's answer.
	ulmo::VString GetJSONReply() const { return fKind == kResult ? fJSON : ulmo::VString("null"); }
};

// The engine's notices. The engine may give them from inside its own calls: they are only
// queued, and run later in the form's process.
class CWebViewCallback {
public:
	virtual ~CWebViewCallback() = default;
	virtual void OnBeginURLLoading() = 0;
	// The part loaded, 0 to 1.
	virtual void OnURLResourceLoading(double inProgress) = 0;
	virtual void OnEndURLLoading() = 0;
	virtual void OnURLLoadingError(const ulmo::VString& inURL, const ulmo::VString& inText, int32_t inCode) = 0;
	// A URL the filters refused.
	virtual void OnURLFiltering(const ulmo::VString& inURL) = 0;
	// A link the link filters hand to the form instead of opening it.
	virtual void OnOpenExternalLink(const ulmo::VString& inURL) = 0;
	// The pixels changed: the area draws again.
	virtual void OnDamage() = 0;
	// Page script calls a project method: the JSON payload ({"method": NAME, "parameters":
	// [...]}), the URL of the calling page and whether the call comes from its top frame. The
	// reply takes the answer once; each road makes of it what its page sees.
	virtual void CallBridge(const ulmo::VString& inPayload, const ulmo::VString& inPageURL, bool inTopFrame, std::function<void(const VBridgeAnswer&)> inReply) = 0;
};

class IWebEngineArea {
public:
	virtual ~IWebEngineArea() = default;
	// Null: no more notices.
	virtual void SetCallback(CWebViewCallback* inCallback) = 0;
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
	// The filter lists: patterns ("*" any run of characters), each with its flag; the last
	// matching pattern decides. kURLFilters: a URL refused (false) is not opened and is
	// notified. kLinkFilters: a link the user follows to a URL allowed (true) is not opened
	// but handed to the form.
	enum FilterList : int32_t { kURLFilters = 0, kLinkFilters = 1 };
	virtual void SetFilters(FilterList inList, const std::vector<ulmo::VString>& inPatterns, const std::vector<bool>& inAllowed) = 0;
	virtual void GetFilters(FilterList inList, std::vector<ulmo::VString>& outPatterns, std::vector<bool>& outAllowed) const = 0;
	// The last URL the filters refused; empty when none was.
	virtual ulmo::VString GetLastFilteredURL() const = 0;
	// The last loading error: the URL, the error's text and code (0: none).
	virtual void GetLastError(ulmo::VString& outURL, ulmo::VString& outText, int32_t& outCode) const = 0;
	// An open is coming (the engine forgets what it refused before).
	virtual void WillOpenURL(const ulmo::VString& inURL) = 0;

	// The page's title.
	virtual ulmo::VString GetTitle() const = 0;
	// The history: kHistoryBack the pages before the current one, kHistoryForward those after
	// it (the nearest first), kHistoryAll every page in order; each its URL and title.
	enum HistoryCode : int32_t { kHistoryBack = 16, kHistoryForward = 32, kHistoryAll = 49 };
	virtual void GetHistory(HistoryCode inCode, std::vector<ulmo::VString>& outURLs, std::vector<ulmo::VString>& outTitles) const = 0;
	// The two actions besides the navigation: the page loaded again bypassing every cache,
	// and the first page of the history.
	virtual void ReloadFromOrigin() = 0;
	virtual void GoToFirstPage() = 0;
	// The engine's options: 1 JavaScript, 2 images loaded, 3 the developer's tools, 103 the
	// context menu (all on but 3 at first); other numbers read false and are not kept.
	virtual void SetOption(int32_t inOption, bool inValue) = 0;
	virtual bool GetOption(int32_t inOption) const = 0;
	// Runs the script in the page's own context: its value as JSON, "null" for none or on
	// failure. The engine is waited for; the caller's process lets the others run meanwhile.
	virtual ulmo::VString EvaluateScript(const ulmo::VString& inScript) = 0;
	// Calls the page's function of the name with the values (a JSON array): its result as JSON.
	virtual ulmo::VString CallFunction(const ulmo::VString& inName, const ulmo::VJSONValue& inArguments) = 0;

	// The page drawn in the rectangle (the area's); false when there is nothing to draw.
	virtual bool DrawPage(ulmo::VGraphicContext& ioContext, double inLeft, double inTop, double inWidth, double inHeight) = 0;
	// Mouse and keys in the page's coordinates. inKind: 0 moved, 1 pressed, 2 released;
	// inClicks 2 for a double click.
	virtual void SendMouse(int32_t inKind, double inX, double inY, int32_t inClicks) = 0;
	virtual void SendWheel(double inX, double inY, double inDeltaX, double inDeltaY) = 0;
	// inCharacter: the character typed (0 for another key, then inKeyCode, an X key symbol).
	virtual void SendKey(bool inPress, uint32_t inCharacter, uint32_t inKeyCode) = 0;
	virtual void SetFocus(bool inFocused) = 0;
};

// Which of the engine's options the area keeps (103, the context menu, is in its settings too).
constexpr int32_t kWebOptionJavaScript = 1;
constexpr int32_t kWebOptionImages = 2;
constexpr int32_t kWebOptionDeveloperTools = 3;
constexpr int32_t kWebOptionContextMenu = 103;

// What an engine's bridge offers page script: the project methods published to the web, and
// the pages that may call them (URL prefixes: the application's folder, allowed origins).
struct WebAreaBridgeSetup {
	std::vector<ulmo::VString> fMethods;
	std::vector<ulmo::VString> fAllowedPrefixes;
};

// The engine of a type ("webk" the integrated engine, "webv" the system's view); null when
// the maker makes none.
using WebEngineMaker = std::function<std::unique_ptr<IWebEngineArea>(const ulmo::VString& inType, const WebAreaBridgeSetup& inBridge)>;
// Null: no engine.
void SetWebEngineMaker(WebEngineMaker inMaker);
std::unique_ptr<IWebEngineArea> MakeWebEngineArea(const ulmo::VString& inType, const WebAreaBridgeSetup& inBridge);
