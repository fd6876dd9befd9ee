#pragma once

// A web view of the integrated engine (WebKitGTK), drawn off screen: its owner gives it a
// size, copies its pixels when it says they changed, and forwards mouse and keys to it. The
// engine lives in a module loaded at the first view (GTK is never loaded before); its events
// run only while PumpWebKit runs, which the main task calls in its event wait: the owner's
// notices come from there, never from a fiber.
//
// Page script reaches the owner by two roads, each only from the top frame of a page the
// bridge setup allows: "$qz", an object whose members are the methods given (a call's last
// argument, when a function, takes the result: undefined when the method set none, and it is
// not called when the call is refused or fails), and posts to window.webkit.messageHandlers.qz,
// whose promise takes the result, null for none or a failure.

#include <poll.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ulmo {

// What a page script's call gets: a result (JSON), none, or nothing (refused or failed).
enum class WebKitAnswer : int32_t { kFailed = 0, kNoResult = 1, kResult = 2 };

class IWebKitViewOwner {
public:
	virtual ~IWebKitViewOwner() = default;
	virtual void OnLoadBegin() = 0;
	// The part loaded, 0 to 1.
	virtual void OnLoadProgress(double inProgress) = 0;
	virtual void OnLoadEnd() = 0;
	virtual void OnLoadError(const std::string& inURL, const std::string& inText, int32_t inCode) = 0;
	// A page about to be opened (inLink: a link the user followed); false refuses it.
	virtual bool OnNavigation(const std::string& inURL, bool inLink) = 0;
	// The view's pixels changed.
	virtual void OnDamage() = 0;
	// Page script calls: the JSON payload ({"method": NAME, "parameters": [...]}), the URL of
	// the page shown, whether the call comes from its top frame. inReply takes the answer
	// (with the result's JSON) once; it may be called later, after the pump returned.
	virtual void OnBridgeCall(const std::string& inPayload, const std::string& inPageURL, bool inTopFrame, std::function<void(WebKitAnswer, const std::string&)> inReply) = 0;
};

// Which pages get "$qz", and its members.
struct WebKitBridgeSetup {
	// The methods page script may call; none: no bridge at all.
	std::vector<std::string> fMethods;
	// A page gets the bridge when its URL starts with one of these (origins end with "/").
	std::vector<std::string> fAllowedPrefixes;
};

struct WebKitHistoryEntry {
	std::string fURL;
	std::string fTitle;
};

// The engine's settings a view reads and writes.
enum class WebKitSetting : int32_t { kJavaScript = 1, kImages = 2, kDeveloperExtras = 3, kContextMenu = 4 };

// Mouse input, in the view's coordinates.
enum class WebKitMouse : int32_t { kMove = 0, kDown = 1, kUp = 2 };

class IWebKitView {
public:
	virtual ~IWebKitView() = default;
	virtual void LoadURL(const std::string& inURL) = 0;
	// The HTML text as the page of the base URL; that exact URL gets the bridge too.
	virtual void LoadHTML(const std::string& inContent, const std::string& inBaseURL) = 0;
	virtual std::string GetURI() const = 0;
	virtual std::string GetTitle() const = 0;
	virtual void GoBack() = 0;
	virtual void GoForward() = 0;
	virtual void Reload() = 0;
	virtual void ReloadBypassingCache() = 0;
	virtual void Stop() = 0;
	// The first page of the history.
	virtual void GoToFirst() = 0;
	virtual bool CanGoBack() const = 0;
	virtual bool CanGoForward() const = 0;
	virtual bool IsLoading() const = 0;
	// The pages before the current one and after it, the nearest first.
	virtual std::vector<WebKitHistoryEntry> GetBackList() const = 0;
	virtual std::vector<WebKitHistoryEntry> GetForwardList() const = 0;
	// Runs the script in the page's own context; inDone takes its value as JSON ("null" for
	// none) and true, or the error's text and false. Called from a later pump.
	virtual void RunScript(const std::string& inScript, std::function<void(const std::string&, bool)> inDone) = 0;
	// Calls the page's function of the name (a global) with the JSON array's values as its
	// arguments; inDone as for RunScript. The values are never read as code.
	virtual void CallFunction(const std::string& inName, const std::string& inArgumentsJSON, std::function<void(const std::string&, bool)> inDone) = 0;
	virtual void SetSetting(WebKitSetting inSetting, bool inValue) = 0;
	virtual bool GetSetting(WebKitSetting inSetting) const = 0;

	virtual void SetSize(int32_t inWidth, int32_t inHeight) = 0;
	// The view's pixels drawn into rows of premultiplied ARGB32 (from its top left corner, as
	// much as fits); false when it has none yet.
	virtual bool CopyPixels(uint8_t* outData, int32_t inStride, int32_t inWidth, int32_t inHeight) const = 0;
	// inButton 1 left, 2 middle, 3 right; inClicks 2 for a double click's second press.
	virtual void SendMouse(WebKitMouse inKind, double inX, double inY, int32_t inButton, int32_t inClicks, uint32_t inModifiers) = 0;
	virtual void SendWheel(double inX, double inY, double inDeltaX, double inDeltaY) = 0;
	// inKeyval: an X key symbol (a character's Unicode code point | 0x01000000 for others).
	virtual void SendKey(bool inPress, uint32_t inKeyval, uint32_t inModifiers) = 0;
	virtual void SetFocus(bool inFocused) = 0;
};

// A new view; null, with the reason, where the engine cannot run (no module, no display).
std::unique_ptr<IWebKitView> MakeWebKitView(IWebKitViewOwner* inOwner, const WebKitBridgeSetup& inBridge, std::string& outWhy);
// Runs the engine's pending events; false when no view was ever made (nothing is loaded).
bool PumpWebKit();
// Whether a view lives (the main task's wait then watches the engine's descriptors).
bool HasWebKitViews();

// The main task's wait while views live: the engine's descriptors are watched by a thread of
// their own, which wakes the window server when one is ready; the wait lasts no longer than
// the engine's next time-out. Between the two calls nothing else may run the engine.
class VDescriptorWatch;

class VWebKitWait {
public:
	// inWake runs on the watching thread when a descriptor is ready.
	explicit VWebKitWait(std::function<void()> inWake);
	~VWebKitWait();
	// Starts watching; false (nothing to end) without a live view.
	bool Begin(int32_t& outTimeoutMs);
	void End();

private:
	std::function<void()> fWake;
	std::unique_ptr<VDescriptorWatch> fWatch;
	bool fWaiting = false;
};

// What the module gives the loader.
struct WebKitModuleEntry {
	IWebKitView* (*fMakeView)(IWebKitViewOwner* inOwner, const WebKitBridgeSetup& inBridge, const char* inExtensionFolder, std::string& outWhy);
	void (*fPump)();
	int32_t (*fCountViews)();
	// The engine's main context prepared for a wait: the descriptors to watch and the time
	// it may last at most (-1: no limit); false when it cannot be.
	bool (*fBeginWait)(std::vector<pollfd>& outDescriptors, int32_t& outTimeoutMs);
	// The wait over: what became ready is dispatched.
	void (*fEndWait)();
};

} // namespace ulmo
