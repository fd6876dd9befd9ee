#pragma once

// Stand-in for the data-entry context of a running form (its own event routing and method
// runs come with the form contexts): it keeps the current object, the previous one and the
// object tracking the mouse, moves the focus with validation (clicks, Tab and Shift+Tab
// through the form context's tab order manager), hands mouse and keys to the objects and
// logs the events the objects raise; their methods run through the objects themselves.
// Standard actions are recorded (the action handler is not wired here), and the clipboard
// is the process's text clipboard below.

#include "platform/base/VString.h"

#include <functional>
#include <vector>

namespace ulmo {
class VGraphicContext;
class VWindow;
} // namespace ulmo
class VFormContext;
class VFormObject;

struct FormEventLogEntry {
	ulmo::VString fObject;
	int32_t fEvent = 0;
};

class saisierec {
public:
	// Registers itself with the context.
	explicit saisierec(VFormContext* inContext);
	~saisierec();
	saisierec(const saisierec&) = delete;
	saisierec& operator=(const saisierec&) = delete;

	VFormContext* GetFormContext() const { return fContext; }

	// The form is shown: every object reads its value, the current list raises onLoad.
	void StartEntry();

	// --- Focus
	VFormObject* GetCurrentObject() const { return fCurrent; }
	VFormObject* GetPreviousObject() const { return fPrevious; }
	VFormObject* GetTrackedObject() const { return fTracked; }
	// The current object loses the focus (it may refuse: false, nothing changes), then the
	// object takes it; null leaves no object focused.
	bool GotoObject(VFormObject* inObject);
	// The next (or previous) object of the tab order of the current page, wrapping; with no
	// current object the page's first (or last).
	bool GotoNextObject(bool inForward, int32_t inMode);

	// --- Input, in form coordinates. A click goes to the last object of the current list that
	// takes it (drawn last); it takes the focus when it may.
	void MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount);
	void MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers);
	void MouseMoved(int16_t inX, int16_t inY);
	// A key with Control (Command) or Alt first triggers the shown, active object whose
	// shortcut it is; else it goes to the current object, Control with C, X, V, A or Z being
	// its edit commands; Tab (Shift+Tab) moves the focus when the object lets it.
	void KeyDown(uint32_t inKey, uint32_t inModifiers);

	// --- Events
	void ObjectEventRaised(VFormObject* inObject, int32_t inEvent);
	const std::vector<FormEventLogEntry>& GetEventLog() const { return fLog; }
	void SetEventListener(std::function<void(const FormEventLogEntry&)> inListener) { fListener = std::move(inListener); }

	// --- Standard actions (recorded: the object's name and the action).
	void RunAction(VFormObject* inObject, const ulmo::VString& inAction);
	const std::vector<ulmo::VString>& GetActionsRun() const { return fActions; }

	// --- Drawing: the current list back to front.
	void DrawObjects(ulmo::VGraphicContext& inContext);
	void Invalidate() { fNeedsRedraw = true; }
	bool NeedsRedraw() const { return fNeedsRedraw; }
	void ClearRedraw() { fNeedsRedraw = false; }

	// --- The object whose pop-up list is open (it takes the next click); null when none.
	void SetOpenPopUp(VFormObject* inObject) { fOpenPopUp = inObject; }
	VFormObject* GetOpenPopUp() const { return fOpenPopUp; }

	// --- The window the form shows in (pop-ups open beside it); may be null.
	void SetWindow(ulmo::VWindow* inWindow) { fWindow = inWindow; }
	ulmo::VWindow* GetWindow() const { return fWindow; }

private:
	VFormObject* ObjectAt(int16_t inX, int16_t inY) const;

	VFormContext* fContext;
	VFormObject* fCurrent = nullptr;
	VFormObject* fPrevious = nullptr;
	VFormObject* fTracked = nullptr; // the mouse went down in it
	VFormObject* fHovered = nullptr;
	std::vector<FormEventLogEntry> fLog;
	std::function<void(const FormEventLogEntry&)> fListener;
	std::vector<ulmo::VString> fActions;
	bool fNeedsRedraw = true;
	ulmo::VWindow* fWindow = nullptr;
	VFormObject* fOpenPopUp = nullptr;
};

// Stand-in for the toolkit clipboard: the process's plain text.
class VFormClipboard {
public:
	static const ulmo::VString& GetText();
	static void SetText(const ulmo::VString& inText);
};
