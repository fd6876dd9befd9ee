#pragma once

// The window manager keeps one state for each window the application shows: its process, its
// level, its running form, whether it is or may become active, which activation events wait
// to be handled and what waits to be redrawn. It decides which window is active, sends the
// activation events to the owning process and hands out the language's window reference
// numbers (stamp << 16 | slot). Main thread only.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/panes/VGeometry.h"

#include <memory>
#include <vector>

namespace ulmo {
class VActivityToken;
class VWindow;
}

class VQzFormRecord;
class VQzWindowManager;

// Window levels: a level-0 window takes the one its layer gives (document 1, floating 2,
// modal 4, others 8).
enum : ulmo::sLONG {
	kComputedWindowLevel = 0,
	kDocumentWindowLevel = 1,
	kFloatingWindowLevel = 2,
	kModalWindowLevel = 4,
	kOtherWindowLevel = 8
};

// Layers of the window server the levels come from.
enum : ulmo::sLONG {
	kDocumentWindowLayer = 2,
	kFloatingWindowLayer = 3,
	kModalWindowLayer = 4
};

class VQzWindowState {
public:
	VQzWindowState(VQzWindowManager& inManager, ulmo::VWindow* inWindow, ulmo::sLONG inProcess, ulmo::sLONG inLevel, uint16_t inStamp);
	~VQzWindowState();
	VQzWindowState(const VQzWindowState&) = delete;
	VQzWindowState& operator=(const VQzWindowState&) = delete;

	ulmo::VWindow* GetWindow() const { return fWindow.Get(); }
	ulmo::sLONG GetProcess() const { return fProcess; }
	ulmo::sLONG GetLevel() const { return fLevel; }
	uint16_t GetStamp() const { return fStamp; }
	VQzFormRecord* GetFormContext() const { return fForm; }
	bool IsActive() const { return fActive; }
	bool IsActivatable() const { return fActivatable; }
	bool IsActivationPending() const { return fActivationPending; }
	bool IsDeactivationPending() const { return fDeactivationPending; }
	bool IsFrameActivationPending() const { return fFrameActivationPending; }
	bool IsFrameDeactivationPending() const { return fFrameDeactivationPending; }
	// The receiver of a window event marks it handled.
	void ClearPendingActivation() { fActivationPending = fDeactivationPending = false; }
	void ClearPendingFrameActivation() { fFrameActivationPending = fFrameDeactivationPending = false; }
	ulmo::sLONG GetUpdateHoldCount() const { return fUpdateHold; }
	const ulmo::VRegion& GetUpdateRegion() const { return fUpdateRegion; }
	ulmo::OsType GetKindCode() const { return fKindCode; }
	void SetKindCode(ulmo::OsType inCode) { fKindCode = inCode; }
	ulmo::IRefCountable* GetAttachedObject() const { return fAttached.Get(); }
	// "Form: " and the form's name while the state has a form and a window; else null.
	ulmo::VActivityToken* GetActivityToken() const { return fActivity.Get(); }
	// Raised around modal dialogs: a disabled window is not usable.
	ulmo::sLONG GetDisableCount() const { return fDisableCount; }
	void SetDisableCount(ulmo::sLONG inCount) { fDisableCount = inCount; }
	// Set when the window layer hid the window because its bound kind code is not in front.
	bool HasHiddenMark() const { return fHiddenMark; }
	void SetHiddenMark(bool inMark) { fHiddenMark = inMark; }
	// A floating window's kind code of the front document window it is shown with; 0 unbound.
	ulmo::OsType GetBoundKindCode() const { return fBoundKindCode; }
	void SetBoundKindCode(ulmo::OsType inCode) { fBoundKindCode = inCode; }

private:
	friend class VQzWindowManager;

	// Makes or releases the activity token as the form and the window say.
	void RefreshActivityToken();

	ulmo::sLONG fProcess;
	ulmo::sLONG fLevel;
	VQzFormRecord* fForm = nullptr; // not owned
	const uint16_t fStamp;
	ulmo::sLONG fUpdateHold = 0;
	uint16_t fUpdateHoldWord = 0;
	bool fActive = false;
	bool fActivatable;
	bool fWindowFlag = false;
	bool fFrameDeactivationPending = false;
	bool fFrameActivationPending = false;
	bool fActivationPending = false;
	bool fDeactivationPending = false;
	VQzWindowManager& fManager;
	const ulmo::VRefPtr<ulmo::VWindow> fWindow;
	ulmo::VRegion fUpdateRegion;
	ulmo::OsType fKindCode = 0;
	ulmo::OsType fSavedKindCode = 0;
	ulmo::VRefPtr<ulmo::IRefCountable> fAttached;
	ulmo::VRefPtr<ulmo::VActivityToken> fActivity;
	ulmo::sLONG fDisableCount = 0;
	bool fHiddenMark = false;
	ulmo::OsType fBoundKindCode = 0;
};

class VQzWindowManager {
public:
	VQzWindowManager();
	~VQzWindowManager();
	VQzWindowManager(const VQzWindowManager&) = delete;
	VQzWindowManager& operator=(const VQzWindowManager&) = delete;

	// The application's manager (not owned); null until the application makes one.
	static VQzWindowManager* GetApplicationManager();
	static void SetApplicationManager(VQzWindowManager* inManager);

	// --- Lookups
	VQzWindowState* GetWindowState(const ulmo::VWindow* inWindow) const;
	// Without a state and with inCreate, adds the window for the current process.
	VQzWindowState* GetOrCreateWindowState(ulmo::VWindow* inWindow, bool inCreate);
	ulmo::sLONG GetReferenceOfWindow(const ulmo::VWindow* inWindow) const;
	ulmo::sLONG GetReferenceOfState(const VQzWindowState* inState) const;
	// Null, or -1 for the process, when the reference is invalid.
	VQzWindowState* GetWindowStateOfReference(ulmo::sLONG inReference) const;
	ulmo::VWindow* GetWindowOfReference(ulmo::sLONG inReference) const;
	ulmo::sLONG GetProcessOfReference(ulmo::sLONG inReference) const;
	// The owning process when the process table has a process of that number; else -1.
	ulmo::sLONG GetWindowProcessIfAlive(const ulmo::VWindow* inWindow) const;
	ulmo::sLONG GetWindowLevel(const ulmo::VWindow* inWindow) const;
	VQzFormRecord* GetFormContext(const ulmo::VWindow* inWindow) const;
	bool IsActivatable(const ulmo::VWindow* inWindow) const;
	bool IsActive(const ulmo::VWindow* inWindow) const;
	bool IsDialogWindow(const ulmo::VWindow* inWindow) const;
	// No state, or no update hold and a process that can take events now.
	bool IsWindowReady(const ulmo::VWindow* inWindow) const;
	ulmo::sLONG CountVisibleWindows() const;
	void GetWindowsOfLevel(ulmo::sLONG inLevel, std::vector<ulmo::VWindow*>& outWindows) const;
	ulmo::VWindow* GetTrackedWindow() const { return fTracked; }
	void SetTrackedWindow(ulmo::VWindow* inWindow) { fTracked = inWindow; }
	ulmo::sLONG GetChangeCount() const { return fChanges; }
	// A window was shown or hidden.
	void CountWindowChange() { ++fChanges; }
	// The next state from the index that has a window, the index moved past it; null at
	// the end.
	VQzWindowState* GetNextWindowState(ulmo::sLONG& ioIndex) const;

	// --- Changes
	// VE_INDEX_OUT_OF_RANGE for the null window, VE_MEMORY_FULL when no state could be made.
	VQzWindowState* AddWindow(ulmo::VWindow* inWindow, ulmo::sLONG inProcess, ulmo::sLONG inLevel, ulmo::VError* outError = nullptr);
	void SetWindowProcess(ulmo::VWindow* inWindow, ulmo::sLONG inProcess);
	void RemoveWindow(const ulmo::VWindow* inWindow);
	void RemoveState(VQzWindowState* inState);
	// Answers the previous form; null (and nothing stored) without state.
	VQzFormRecord* SetFormContext(VQzFormRecord* inForm, const ulmo::VWindow* inWindow);
	void SetActivatable(ulmo::VWindow* inWindow, bool inActivatable);
	void ChangeUpdateHold(const ulmo::VWindow* inWindow, bool inDecrement);
	ulmo::sLONG SetUpdateHold(const ulmo::VWindow* inWindow, ulmo::sLONG inValue, bool inAdd);
	void ReplaceKindCode(VQzWindowState* inState, ulmo::OsType inCode, ulmo::OsType inReplacement, bool inRestore);
	void SetAttachedObject(VQzWindowState* inState, ulmo::IRefCountable* inObject);
	// The part of the region inside the window's content waits to be redrawn.
	void InvalidateWindowRegion(VQzWindowState* inState, const ulmo::VRegion& inRegion);
	void ClearUpdateRegion(VQzWindowState* inState);
	// On the pending-update list (once), whatever its region.
	void MarkForUpdate(VQzWindowState* inState);
	VQzWindowState* GetFirstPendingUpdate() const;
	// The states holding an update, in the order they got it.
	const std::vector<VQzWindowState*>& GetPendingUpdates() const { return fUpdates; }
	// The first pending update of the process whose window holds no update.
	VQzWindowState* FindPendingUpdateOfProcess(ulmo::sLONG inProcess) const;
	// Makes the window the tracked window: false with a capture window that differs, a value
	// below the threshold or no left button down.
	bool TrackClick(ulmo::VWindow* inWindow, ulmo::sLONG inValue);
	void SetClickThreshold(ulmo::sLONG inThreshold) { fClickThreshold = inThreshold; }
	void SetCaptureWindow(ulmo::VWindow* inWindow) { fCapture = inWindow; }
	// An SDI application lets windows of one process activate each other.
	void SetSDI(bool inSDI) { fSDI = inSDI; }
	// The application's cursor kind (a server cursor number: 0 arrow, 1 I-beam, 2 cross,
	// 3 plus, 4 watch, ...) and its feedback flag. The kind shows at once; the next window
	// added while the flag is up shows it again over itself and takes the flag down.
	void SetCursorKind(ulmo::sLONG inKind, bool inFeedback);
	ulmo::sLONG GetCursorKind() const { return fCursorKind; }
	void RaiseFeedbackFlag() { fFeedback = true; }
	bool GetFeedbackFlag() const { return fFeedback; }

	// --- Activation
	void ActivateFrontWindow(bool inRestricted);
	bool TryActivateWindow(ulmo::VWindow* inWindow, bool inImmediate);
	bool CanActivate(ulmo::VWindow* inWindow) const;
	void MarkActive(ulmo::VWindow* inWindow, bool inImmediate);
	void DeactivateCurrent(bool inImmediate);
	void DeactivateIfActive(ulmo::VWindow* inWindow);
	void ActivateIfActivatable(ulmo::VWindow* inWindow);
	void FocusWindow(ulmo::VWindow* inWindow);
	// The focused window of the server, or the nearest ancestor with a state.
	bool GetFocusWindow(ulmo::VWindow*& outWindow) const;
	ulmo::VWindow* GetActiveWindow() const;
	void PostFrameDeactivation(ulmo::VWindow* inWindow);
	void PostFrameActivation(ulmo::VWindow* inWindow);

private:
	void SendWindowEvent(VQzWindowState& inState, bool inImmediate);
	void PostWindowEvent(VQzWindowState& inState);
	void TakeOutOfUpdateList(VQzWindowState* inState);
	ulmo::sLONG IndexOf(const VQzWindowState* inState) const;

	std::vector<std::unique_ptr<VQzWindowState>> fStates;
	std::vector<VQzWindowState*> fUpdates;
	ulmo::VWindow* fTracked = nullptr;
	ulmo::sLONG fClickThreshold = 0;
	ulmo::VWindow* fCapture = nullptr;
	ulmo::sLONG fFocusNesting = 0;
	ulmo::sLONG fChanges = 0;
	// The last stamp each slot gave; a slot at kLastStamp is never used again.
	static constexpr uint16_t kLastStamp = 0xFFFF;
	std::vector<uint16_t> fSlotStamps;
	bool fSDI = false;
	ulmo::sLONG fCursorKind = 0;
	bool fFeedback = false;
};

// The state of the window in the application's manager; null without manager.
VQzWindowState* GetWindowStateOfWindow(const ulmo::VWindow* inWindow);

// Walks the manager's states that have a window, in the manager's order; positioned on the
// first one when made.
class VQzWindowStateIterator {
public:
	explicit VQzWindowStateIterator(const VQzWindowManager& inManager)
		: fManager(inManager)
		, fState(inManager.GetNextWindowState(fNext))
	{}
	// Null past the last state.
	VQzWindowState* GetState() const { return fState; }
	VQzWindowState* Next() { return fState = fManager.GetNextWindowState(fNext); }

private:
	const VQzWindowManager& fManager;
	ulmo::sLONG fNext = 0;
	VQzWindowState* fState;
};
