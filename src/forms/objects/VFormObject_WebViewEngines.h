#pragma once

// The engines of web areas, and the choice of one at start (QZ_WEBENGINE): "webkit" the
// integrated engine (the default on a display), "fake" an engine that loads nothing and keeps
// what it was asked (for checks: what page script or loading would do is played to it),
// "none" no engine (the default without a display: areas draw their fixed picture).

#include "forms/objects/IWebEngineArea.h"

#include "platform/base/VJSONObject.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The two filter lists of an engine.
class VWebAreaFilters {
public:
	void Set(IWebEngineArea::FilterList inList, const std::vector<ulmo::VString>& inPatterns, const std::vector<bool>& inAllowed);
	void Get(IWebEngineArea::FilterList inList, std::vector<ulmo::VString>& outPatterns, std::vector<bool>& outAllowed) const;
	// Whether the URL filters refuse the URL (none matching allows).
	bool Refuses(const ulmo::VString& inURL) const;
	// Whether the link filters hand a link to the URL to the form (none matching keeps it).
	bool IsExternal(const ulmo::VString& inURL) const;
	// "*" matches any run of characters.
	static bool Matches(const std::string& inPattern, const std::string& inText);

private:
	// The flag of the last matching pattern of the list (false past the flags given), or inNone.
	bool Decide(IWebEngineArea::FilterList inList, const ulmo::VString& inURL, bool inNone) const;

	// As given: the flags list may be shorter than the patterns.
	std::vector<ulmo::VString> fPatterns[2];
	std::vector<bool> fFlags[2];
};

// The engine's options an area keeps where its engine keeps none.
class VWebAreaOptions {
public:
	void Set(int32_t inOption, bool inValue);
	bool Get(int32_t inOption) const;
	static bool IsKnown(int32_t inOption);

private:
	std::map<int32_t, bool> fValues = { { kWebOptionJavaScript, true }, { kWebOptionImages, true }, { kWebOptionDeveloperTools, false }, { kWebOptionContextMenu, true } };
};

// Loads nothing: each page opened or shown enters its history at once, with no title but
// the one played to it; scripts and functions answer what was played for them.
class VFakeWebEngine final : public IWebEngineArea {
public:
	explicit VFakeWebEngine(const WebAreaBridgeSetup& inBridge)
		: fBridge(inBridge)
	{}

	// --- What checks play and read
	// The page moves to the URL (a link followed); the link filters may hand it to the form.
	void FollowLink(const ulmo::VString& inURL);
	// The page's title from now on.
	void SetTitle(const ulmo::VString& inTitle);
	// What a script of that text, or a function of that name, answers (JSON).
	void SetAnswer(const ulmo::VString& inScriptOrFunction, const ulmo::VString& inJSON);
	// Page script of the page posts the JSON payload; the answer joins the replies.
	void PlayBridgeCall(const ulmo::VString& inPayload, const ulmo::VString& inPageURL, bool inTopFrame);
	// Page script calls a method of "$qz" with a callback: what the callback gets joins the
	// callbacks ({"call": N, "argument": JSON}, no argument for undefined); a refused or
	// failed call calls nothing.
	void PlayBridgeMethodCall(const ulmo::VString& inPayload, const ulmo::VString& inPageURL, bool inTopFrame);
	// A page loads: its beginning, two steps of progress and its end.
	void PlayLoading();
	// What a check reads: the URLs opened, the current one, whether it can go back, the bridge
	// replies (as JSON values), the callbacks of "$qz" calls, the log and the methods the
	// bridge offers.
	ulmo::VJSONObject* MakeReport() const;
	const std::vector<std::string>& GetBridgeReplies() const { return fReplies; }
	CWebViewCallback* GetCallback() const { return fCallback; }
	const WebAreaBridgeSetup& GetBridge() const { return fBridge; }
	// Each URL opened, and each script, function call and input the engine was given.
	const std::vector<std::string>& GetOpened() const { return fOpened; }
	const std::vector<std::string>& GetLog() const { return fLog; }

	// --- IWebEngineArea
	void SetCallback(CWebViewCallback* inCallback) override { fCallback = inCallback; }
	void OpenURL(const ulmo::VString& inURL) override;
	void LoadContent(const ulmo::VString& inContent, const ulmo::VString& inBaseURL) override;
	ulmo::VString GetContent() const override;
	ulmo::VString GetCurrentURL() const override;
	void GoBack() override;
	void GoForward() override;
	void Reload() override { fLog.push_back("reload"); }
	void StopLoading() override { fLog.push_back("stop"); }
	bool CanGoBack() const override { return fIndex > 0 && fIndex < fHistory.size(); }
	bool CanGoForward() const override { return fIndex + 1 < fHistory.size(); }
	bool IsLoading() const override { return false; }
	void SetFilters(FilterList inList, const std::vector<ulmo::VString>& inPatterns, const std::vector<bool>& inAllowed) override { fFilters.Set(inList, inPatterns, inAllowed); }
	void GetFilters(FilterList inList, std::vector<ulmo::VString>& outPatterns, std::vector<bool>& outAllowed) const override { fFilters.Get(inList, outPatterns, outAllowed); }
	ulmo::VString GetLastFilteredURL() const override { return fLastFiltered; }
	// It loads nothing, so nothing fails.
	void GetLastError(ulmo::VString& outURL, ulmo::VString& outText, int32_t& outCode) const override;
	void WillOpenURL(const ulmo::VString&) override { fLastFiltered.Clear(); }
	ulmo::VString GetTitle() const override;
	void GetHistory(HistoryCode inCode, std::vector<ulmo::VString>& outURLs, std::vector<ulmo::VString>& outTitles) const override;
	void ReloadFromOrigin() override { fLog.push_back("reloadFromOrigin"); }
	void GoToFirstPage() override;
	void SetOption(int32_t inOption, bool inValue) override { fOptions.Set(inOption, inValue); }
	bool GetOption(int32_t inOption) const override { return fOptions.Get(inOption); }
	ulmo::VString EvaluateScript(const ulmo::VString& inScript) override;
	ulmo::VString CallFunction(const ulmo::VString& inName, const ulmo::VJSONValue& inArguments) override;
	bool DrawPage(ulmo::VGraphicContext&, double, double, double, double) override { return false; }
	void SendMouse(int32_t inKind, double inX, double inY, int32_t inClicks) override;
	void SendWheel(double inX, double inY, double inDeltaX, double inDeltaY) override;
	void SendKey(bool inPress, uint32_t inCharacter, uint32_t inKeyCode) override;
	void SetFocus(bool inFocused) override { fLog.push_back(inFocused ? "focus" : "blur"); }

private:
	struct Page {
		std::string fURL;
		ulmo::VString fTitle;
	};
	// A page shown: what was ahead of it in the history is gone.
	void GoTo(const ulmo::VString& inURL);
	ulmo::VString Answer(const ulmo::VString& inKey) const;

	WebAreaBridgeSetup fBridge;
	CWebViewCallback* fCallback = nullptr;
	VWebAreaFilters fFilters;
	VWebAreaOptions fOptions;
	std::string fContentURL;
	ulmo::VString fContent;
	ulmo::VString fLastFiltered;
	std::vector<std::string> fOpened;
	std::vector<std::string> fLog;
	std::vector<std::string> fReplies;
	// The "$qz" calls made, and the callbacks called: the call's number and the argument
	// (none: undefined).
	int32_t fMethodCalls = 0;
	std::vector<std::pair<int32_t, std::optional<std::string>>> fCallbacks;
	std::vector<Page> fHistory;
	size_t fIndex = 0;
	std::map<ulmo::VString, ulmo::VString> fAnswers;
};

// The integrated engine for an area; null where it cannot run (the reason on standard error,
// once).
std::unique_ptr<IWebEngineArea> MakeWebKitEngineArea(const WebAreaBridgeSetup& inBridge);

// Installs the engine QZ_WEBENGINE names (inChoice, null when unset), the integrated one by
// default when inOnDisplay. Nothing of the integrated engine is loaded before an area asks.
void InstallWebEngine(const char* inChoice, bool inOnDisplay);
