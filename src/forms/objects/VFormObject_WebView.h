#pragma once

// A web area on a shown form: an engine shows the pages in its rectangle. The area opens the
// URL its URL variable holds when that changes, writes the loading progress to its progress
// variable, turns the engine's notices into its form events (run in the form's process, at
// its idle), offers back, forward, reload and stop to menus, and answers page script's calls
// of project methods through a guarded bridge (the process woken for them).
// Without an engine it draws a fixed picture.
//
// The bridge takes a call only when the area allows method access (it does not by default),
// from the top frame of a page of the application's own folder or of the content the area
// loaded itself, still shown when the call runs; it runs only a project method published to
// the web, with the JSON parameters as values. Any other call answers null.

#include "forms/objects/IWebEngineArea.h"
#include "forms/objects/VFormObject_CPlugin.h"

#include "platform/base/VRefCountable.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class VFormObject_WebView;

// An engine notice waiting to run in the form's process: a form event (47 to 52) or a bridge
// call (kind 0).
struct VWebViewEvent {
	int32_t fKind = 0;
	double fProgress = 0;
	ulmo::VString fURL;
	ulmo::VString fText;
	int32_t fCode = 0;
	// A bridge call.
	ulmo::VString fPayload;
	ulmo::VString fPageURL;
	bool fTopFrame = false;
	std::function<void(const VBridgeAnswer&)> fReply;
};

// The engine's callback and the queue of its notices. The area owns it; the engine calls it
// from anywhere, the area takes the notices in its process. A page may notify without end:
// past kMaxPendingEvents the notices are dropped (a bridge call answered as failed) and counted.
class VWebDocument : public ulmo::IRefCountable, public CWebViewCallback {
public:
	static constexpr size_t kMaxPendingEvents = 10000;

	explicit VWebDocument(VFormObject_WebView* inOwner)
		: fOwner(inOwner)
	{}
	VFormObject_WebView* GetOwner() const { return fOwner.load(); }
	// The area goes: the document outlives it only as long as someone holds it.
	void ClearOwner() { fOwner.store(nullptr); }
	// False when the queue was full (the event dropped).
	bool AppendWebViewEvent(std::unique_ptr<VWebViewEvent> inEvent);
	// The first waiting event; null when none waits.
	std::unique_ptr<VWebViewEvent> TakeFirst();
	size_t GetDroppedCount() const;
	// Whether the engine's pixels changed since the last look (the flag cleared).
	bool TakeDamage() { return fDamaged.exchange(false); }

	// --- CWebViewCallback: each notice queued.
	void OnBeginURLLoading() override;
	void OnURLResourceLoading(double inProgress) override;
	void OnEndURLLoading() override;
	void OnURLLoadingError(const ulmo::VString& inURL, const ulmo::VString& inText, int32_t inCode) override;
	void OnURLFiltering(const ulmo::VString& inURL) override;
	void OnOpenExternalLink(const ulmo::VString& inURL) override;
	void OnDamage() override { fDamaged.store(true); }
	void CallBridge(const ulmo::VString& inPayload, const ulmo::VString& inPageURL, bool inTopFrame, std::function<void(const VBridgeAnswer&)> inReply) override;

private:
	void Queue(int32_t inKind, double inProgress, const ulmo::VString& inURL, const ulmo::VString& inText, int32_t inCode);

	std::atomic<VFormObject_WebView*> fOwner;
	mutable std::mutex fLock;
	std::deque<std::unique_ptr<VWebViewEvent>> fEvents;
	size_t fDropped = 0;
	std::atomic<bool> fDamaged{ false };
};

class VFormObject_WebView final : public VFormObject_CPlugin {
public:
	VFormObject_WebView(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	~VFormObject_WebView() override;
	const char* GetClassName() const override { return "VFormObject_WebView"; }

	// Whether page script may call project methods: the description's "allowMethodAccess",
	// false when it says nothing.
	bool AllowsMethodAccess() const { return fAllowMethodAccess; }
	bool IsAreaAvailable() const { return fEngine != nullptr; }
	IWebEngineArea* GetEngine() const { return fEngine.get(); }
	VWebDocument* GetDocument() const { return fDocument.Get(); }

	// The engine opens the URL now when the area followed its URL variable already, else at
	// the next refresh; the variable takes the URL.
	void OpenURL(const ulmo::VString& inURL);
	// Opens the URL variable's text when the variable changed since the last look to another
	// text; a text that is no URL becomes a loading error (400, "bad request"). False when
	// nothing changed or without an engine.
	bool RefreshAfterChange();
	// A bridge call queued, and the area's process woken (once until it ran the queue) so
	// that its idle pass runs it soon; the engine's notices wait for that pass.
	void PostWebViewEvent(std::unique_ptr<VWebViewEvent> inEvent);
	// Runs the waiting events in order (the idle pass clears the pending wake first). An
	// event's method may close the form and with it the area: the run stops there.
	void ProcessPendingWebEvents(bool inClearPending);
	// The loading error: while the error's event runs, that event's; else the engine's last.
	void GetLastLoadError(ulmo::VString& outURL, ulmo::VString& outText, int32_t& outCode) const;
	// The URL kept from the area: while its filtering or external link event runs, that
	// event's; else the engine's last.
	ulmo::VString GetLastFilteredURL() const;
	// The HTML text shown as the page of the base URL; its script may call the bridge.
	void LoadContent(const ulmo::VString& inContent, const ulmo::VString& inBaseURL);
	// Whether the page may call the bridge: a file page inside the application's folder, a
	// page of an origin the database's setting allows, or the page of the content the area
	// loaded.
	bool IsBridgePageAllowed(const ulmo::VString& inPageURL) const;
	// The origins of the setting ("com.qz/web_area", "bridge_origins": origins split by ";"
	// or spaces, none by default).
	std::vector<ulmo::VString> GetAllowedOrigins() const;
	// The answer of a bridge call: the result, no result, or failed (refused, or the method
	// failed).
	VBridgeAnswer RunBridgeCall(const VWebViewEvent& inCall);

	// --- Form object
	void Activate() override;
	void Idle() override;
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	// The engine's page takes the mouse, the wheel and the keys when the area has the focus.
	bool CanTakeFocus(int32_t inMode, int32_t inRow, const void* inEvent, bool inPageCheck) const override;
	void OnFocusGained() override;
	bool OnFocusLost() override;
	void MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount) override;
	void MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers) override;
	void MouseMove(int16_t inX, int16_t inY) override;
	bool MouseWheel(double inDeltaX, double inDeltaY, bool inSmooth) override;
	int32_t KeyDown(uint32_t inKey, uint32_t inModifiers) override;
	bool HandleAction(const ulmo::VString& inAction) override;
	void UpdateActionStates(VQzActionUIStateCollection& ioCollection) override;
	void GetDescriptionJSONBase(ulmo::VJSONObject& ioJSON) const override;

private:
	// The engine and the variables, once.
	void LoadEngine();
	// What the engine's bridge offers: the published methods when the area allows access.
	WebAreaBridgeSetup MakeBridgeSetup() const;
	void ExecuteEvent(const VWebViewEvent& inEvent);
	VDataSource* MakeNamedVariable(const ulmo::VString& inName) const;
	uint32_t GetURLStamp() const;

	std::unique_ptr<IWebEngineArea> fEngine;
	ulmo::VRefPtr<VWebDocument> fDocument;
	ulmo::VRefPtr<VDataSource> fURLVariable;
	ulmo::VRefPtr<VDataSource> fProgressVariable;
	uint32_t fURLStamp = 0;
	// The URL variable's text as last followed.
	ulmo::VString fFollowedURL;
	// The event running, null between events.
	const VWebViewEvent* fCurrentEvent = nullptr;
	// The page of the content loaded last; empty before.
	ulmo::VString fContentPageURL;
	bool fAllowMethodAccess = false;
	bool fLoaded = false;
	// The area's process was woken for the queue and has not run it yet.
	std::atomic<bool> fCheckPending{ false };
};

