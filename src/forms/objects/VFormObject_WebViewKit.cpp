// The integrated engine behind a web area: a WebKitGTK view of platform/javascript, its
// notices handed to the area's callback, its pixels drawn in the area's rectangle.

#include "forms/objects/VFormObject_WebViewEngines.h"

#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VSyncEvent.h"
#include "platform/base/VTask.h"
#include "platform/javascript/IWebKitView.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

using namespace ulmo;

namespace {

// How long a script of the page is waited for.
constexpr auto kScriptWait = std::chrono::seconds(10);

VString FromUTF8(const std::string& inText)
{
	VString text;
	text.FromUTF8(inText.c_str(), inText.size());
	return text;
}

// Sits between the area and the view: calls of IWebEngineArea go down to fView, and the view's
// notices come back through the IWebKitViewOwner methods and on to fCallback. Start must have
// succeeded before the other methods are used, as they go through fView without testing it;
// MakeWebKitEngineArea hands out only started areas.
class VWebKitEngineArea final : public IWebEngineArea, public IWebKitViewOwner {
public:
	bool Start(const WebAreaBridgeSetup& inBridge, std::string& outWhy)
	{
		WebKitBridgeSetup bridge;
		for (const VString& method : inBridge.fMethods)
			bridge.fMethods.push_back(method.ToUTF8());
		for (const VString& prefix : inBridge.fAllowedPrefixes)
			bridge.fAllowedPrefixes.push_back(prefix.ToUTF8());
		// The view gets this as its owner, so the object must stay at its address as long as the
		// view can send notices. On failure outWhy carries the reason up to the caller.
		fView = MakeWebKitView(this, bridge, outWhy);
		return fView != nullptr;
	}

	// --- IWebEngineArea
	void SetCallback(CWebViewCallback* inCallback) override { fCallback = inCallback; }
	void OpenURL(const VString& inURL) override
	{
		// A URL opened by the form is not a link, so only the URL filters judge it.
		if (Refused(inURL, false))
			return;
		fView->LoadURL(inURL.ToUTF8());
	}
	void LoadContent(const VString& inContent, const VString& inBaseURL) override
	{
		fContent = inContent;
		// Set before the load starts, because OnNavigation compares with it to let this content
		// through whatever the filters say.
		fContentURL = inBaseURL.ToUTF8();
		fView->LoadHTML(inContent.ToUTF8(), fContentURL);
	}
	VString GetContent() const override
	{
		// While the view is still at the base URL, the text handed in is returned as it was,
		// without changes made by the page's scripts. An empty base URL never takes this way, and
		// the document itself is asked.
		if (!fContentURL.empty() && fView->GetURI() == fContentURL)
			return fContent;
		VJSONValue text;
		// The script's answer comes back as JSON, so the markup is a quoted string that has to be
		// parsed. The "null" of a failed or late answer is not a string and ends as empty content.
		if (VJSONImporter::ParseString(FromUTF8(Run("document.documentElement ? document.documentElement.outerHTML : ''")), text) != VE_OK || !text.IsString())
			return VString();
		return text.GetString();
	}
	VString GetCurrentURL() const override { return FromUTF8(fView->GetURI()); }
	void GoBack() override { fView->GoBack(); }
	void GoForward() override { fView->GoForward(); }
	void Reload() override { fView->Reload(); }
	void StopLoading() override { fView->Stop(); }
	bool CanGoBack() const override { return fView->CanGoBack(); }
	bool CanGoForward() const override { return fView->CanGoForward(); }
	bool IsLoading() const override { return fView->IsLoading(); }
	void SetFilters(FilterList inList, const std::vector<VString>& inPatterns, const std::vector<bool>& inAllowed) override { fFilters.Set(inList, inPatterns, inAllowed); }
	void GetFilters(FilterList inList, std::vector<VString>& outPatterns, std::vector<bool>& outAllowed) const override { fFilters.Get(inList, outPatterns, outAllowed); }
	VString GetLastFilteredURL() const override { return fLastFiltered; }
	void GetLastError(VString& outURL, VString& outText, int32_t& outCode) const override
	{
		outURL = fErrorURL;
		outText = fErrorText;
		outCode = fErrorCode;
	}
	// Forgets the URL filtered earlier, so that after an opening GetLastFilteredURL tells of that
	// opening only.
	void WillOpenURL(const VString&) override { fLastFiltered.Clear(); }
	VString GetTitle() const override { return FromUTF8(fView->GetTitle()); }
	void GetHistory(HistoryCode inCode, std::vector<VString>& outURLs, std::vector<VString>& outTitles) const override
	{
		outURLs.clear();
		outTitles.clear();
		std::vector<WebKitHistoryEntry> entries;
		if (inCode == kHistoryBack)
			entries = fView->GetBackList();
		else if (inCode == kHistoryForward)
			entries = fView->GetForwardList();
		else {
			// The whole list in order: the back list read from its far end, the page, ahead.
			std::vector<WebKitHistoryEntry> back = fView->GetBackList();
			// With B, A behind, C current and D ahead, the result is A, B, C, D. A view that has
			// no URL yet adds no entry of its own.
			entries.assign(back.rbegin(), back.rend());
			if (!fView->GetURI().empty())
				entries.push_back({ fView->GetURI(), fView->GetTitle() });
			for (WebKitHistoryEntry& entry : fView->GetForwardList())
				entries.push_back(std::move(entry));
		}
		for (const WebKitHistoryEntry& entry : entries) {
			outURLs.push_back(FromUTF8(entry.fURL));
			outTitles.push_back(FromUTF8(entry.fTitle));
		}
	}
	void ReloadFromOrigin() override { fView->ReloadBypassingCache(); }
	void GoToFirstPage() override { fView->GoToFirst(); }
	void SetOption(int32_t inOption, bool inValue) override
	{
		fOptions.Set(inOption, inValue);
		if (const auto setting = SettingOf(inOption))
			fView->SetSetting(*setting, inValue);
	}
	bool GetOption(int32_t inOption) const override
	{
		const auto setting = SettingOf(inOption);
		// A mapped option is read from the view itself, not from the stored copy. An option
		// without a setting reads false, since fOptions keeps only the four known ones.
		return setting ? fView->GetSetting(*setting) : fOptions.Get(inOption);
	}
	VString EvaluateScript(const VString& inScript) override { return FromUTF8(Run(inScript.ToUTF8())); }
	VString CallFunction(const VString& inName, const VJSONValue& inArguments) override
	{
		// Arguments that are not an array are replaced by an empty list, and the function is still
		// called.
		VString arguments("[]");
		if (inArguments.IsArray())
			(void)inArguments.Stringify(arguments);
		const std::string name = inName.ToUTF8(), values = arguments.ToUTF8();
		// Wait runs the outer lambda before it returns, so capturing the local name and values by
		// reference holds.
		return FromUTF8(Wait([&](std::function<void(const std::string&, bool)> inDone) { fView->CallFunction(name, values, std::move(inDone)); }));
	}

	bool DrawPage(VGraphicContext& ioContext, double inLeft, double inTop, double inWidth, double inHeight) override
	{
		// Sizes are rounded to whole pixels, 100.5 becoming 101, and an area that rounds to
		// nothing is not drawn.
		const int32_t width = int32_t(std::lround(inWidth)), height = int32_t(std::lround(inHeight));
		if (width <= 0 || height <= 0)
			return false;
		fView->SetSize(width, height);
		// The image is kept from one drawing to the next and made anew only when the size changes.
		// The view is resized first so that the pixels copied fit it.
		if (!fImage || fImage->GetWidth() != width || fImage->GetHeight() != height)
			fImage = VImage::Create(width, height);
		if (!fImage || !fView->CopyPixels(fImage->GetData(), fImage->GetStride(), width, height))
			return false;
		// The pixels were written straight into the image's memory, so the image has to be told of
		// the change before it is drawn.
		fImage->MarkDirty();
		ioContext.DrawImage(*fImage, VRect::FromSize(inLeft, inTop, inWidth, inHeight));
		return true;
	}
	// The kind is cast as it comes, so callers must use the numbers of WebKitMouse.
	void SendMouse(int32_t inKind, double inX, double inY, int32_t inClicks) override { fView->SendMouse(WebKitMouse(inKind), inX, inY, 1, inClicks, 0); }
	void SendWheel(double inX, double inY, double inDeltaX, double inDeltaY) override { fView->SendWheel(inX, inY, inDeltaX, inDeltaY); }
	void SendKey(bool inPress, uint32_t inCharacter, uint32_t inKeyCode) override
	{
		// X key symbols: Latin-1 characters are their own, others their code point | 0x01000000.
		const uint32_t keyval = inCharacter == 0 ? inKeyCode : inCharacter < 0x100 ? inCharacter : (inCharacter | 0x01000000);
		fView->SendKey(inPress, keyval, 0);
	}
	void SetFocus(bool inFocused) override { fView->SetFocus(inFocused); }

	// --- IWebKitViewOwner
	void OnLoadBegin() override
	{
		// A new load wipes the previous error, so GetLastError speaks of the latest load. fLoading
		// is set before the callback runs, so progress told from then on is passed on.
		fErrorURL.Clear();
		fErrorText.Clear();
		fErrorCode = 0;
		fLoading = true;
		if (fCallback)
			fCallback->OnBeginURLLoading();
	}
	void OnLoadProgress(double inProgress) override
	{
		// The engine tells of a load's first part before its start: the start comes first.
		if (fCallback && fLoading)
			fCallback->OnURLResourceLoading(inProgress);
	}
	void OnLoadEnd() override
	{
		fLoading = false;
		if (fCallback)
			fCallback->OnEndURLLoading();
	}
	void OnLoadError(const std::string& inURL, const std::string& inText, int32_t inCode) override
	{
		// The error is stored before the callback is told, so a handler that asks GetLastError
		// already finds it. Clearing fLoading holds back progress until the next start.
		fErrorURL = FromUTF8(inURL);
		fErrorText = FromUTF8(inText);
		fErrorCode = inCode;
		fLoading = false;
		if (fCallback)
			fCallback->OnURLLoadingError(fErrorURL, fErrorText, inCode);
	}
	bool OnNavigation(const std::string& inURL, bool inLink) override
	{
		// The area's own content and the empty page are no navigation the filters judge.
		if (inURL == fContentURL || inURL == "about:blank")
			return true;
		// False stops the navigation; by then Refused has already noted the URL and told the
		// callback.
		return !Refused(FromUTF8(inURL), inLink);
	}
	void OnDamage() override
	{
		if (fCallback)
			fCallback->OnDamage();
	}
	void OnBridgeCall(const std::string& inPayload, const std::string& inPageURL, bool inTopFrame, std::function<void(WebKitAnswer, const std::string&)> inReply) override
	{
		if (!fCallback) {
			// Without a callback nobody would ever answer, so the page gets a failure at once.
			inReply(WebKitAnswer::kFailed, std::string());
			return;
		}
		// The reply function moves into the lambda because the answer may come after this method
		// has returned. The kind is cast between two enumerations, whose values must therefore
		// stay in step.
		fCallback->CallBridge(FromUTF8(inPayload), FromUTF8(inPageURL), inTopFrame, [reply = std::move(inReply)](const VBridgeAnswer& inAnswer) {
			reply(WebKitAnswer(inAnswer.fKind), inAnswer.fJSON.ToUTF8());
		});
	}

private:
	static std::optional<WebKitSetting> SettingOf(int32_t inOption)
	{
		switch (inOption) {
			case kWebOptionJavaScript: return WebKitSetting::kJavaScript;
			case kWebOptionImages: return WebKitSetting::kImages;
			case kWebOptionDeveloperTools: return WebKitSetting::kDeveloperExtras;
			case kWebOptionContextMenu: return WebKitSetting::kContextMenu;
			default: return std::nullopt;
		}
	}

	// Whether the filters keep the URL from the area: a link handed to the form, or a URL
	// refused; either is noted and notified.
	bool Refused(const VString& inURL, bool inLink)
	{
		// The link filters go first, so a link that matches both lists is reported once, as
		// external. A link that stays in the area must still pass the URL filters.
		if (inLink && fFilters.IsExternal(inURL)) {
			fLastFiltered = inURL;
			if (fCallback)
				fCallback->OnOpenExternalLink(inURL);
			return true;
		}
		if (!fFilters.Refuses(inURL))
			return false;
		fLastFiltered = inURL;
		if (fCallback)
			fCallback->OnURLFiltering(inURL);
		return true;
	}

	std::string Run(const std::string& inScript) const
	{
		return Wait([&](std::function<void(const std::string&, bool)> inDone) { fView->RunScript(inScript, std::move(inDone)); });
	}

	// Starts the engine's work and waits for its answer ("null" on failure or past the time).
	// The engine's events run in the main task's wait: a process waits on an event and lets
	// the others run; the main task runs them itself.
	static std::string Wait(const std::function<void(std::function<void(const std::string&, bool)>)>& inStart)
	{
		// Shared between the waiter and the engine's answer function, so an answer that comes
		// after the deadline still writes to living memory. The text stays "null" when the engine
		// reports failure.
		struct Answer {
			std::string fText = "null";
			VSyncEvent fDone;
		};
		auto answer = std::make_shared<Answer>();
		inStart([answer](const std::string& inText, bool inOK) {
			if (inOK)
				answer->fText = inText;
			(void)answer->fDone.Unlock();
		});
		const auto deadline = std::chrono::steady_clock::now() + kScriptWait;
		const VTask* task = VTask::GetCurrent();
		const bool fiber = task && task->IsFiber();
		// A fiber waits in short slices so that the deadline is looked at again between them.
		// Outside a fiber the events are pumped here, with a short sleep to avoid spinning, and a
		// pump that returns false ends the wait early.
		while (!answer->fDone.TryToLock() && std::chrono::steady_clock::now() < deadline) {
			if (fiber)
				(void)answer->fDone.Lock(50);
			else if (PumpWebKit())
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			else
				break;
		}
		// The text is read only once the event is seen as done; leaving the loop by the deadline
		// or the pump otherwise gives "null".
		return answer->fDone.TryToLock() ? answer->fText : std::string("null");
	}

	std::unique_ptr<IWebKitView> fView;
	CWebViewCallback* fCallback = nullptr;
	VWebAreaFilters fFilters;
	VWebAreaOptions fOptions;
	VString fContent;
	std::string fContentURL;
	VString fLastFiltered;
	VString fErrorURL;
	VString fErrorText;
	int32_t fErrorCode = 0;
	// Tells whether a start notice has come without its end or error, and serves to hold back
	// early progress; IsLoading asks the view instead.
	bool fLoading = false;
	VRefPtr<VImage> fImage;
};

} // namespace

std::unique_ptr<IWebEngineArea> MakeWebKitEngineArea(const WebAreaBridgeSetup& inBridge)
{
	auto area = std::make_unique<VWebKitEngineArea>();
	std::string why;
	if (area->Start(inBridge, why))
		return area;
	// The reason is printed at the first failure only, though every failing call returns null.
	static bool sSaid = false;
	if (!sSaid)
		std::fprintf(stderr, "qz: web areas have no engine: %s\n", why.c_str());
	sSaid = true;
	return nullptr;
}
