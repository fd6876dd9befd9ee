#pragma once

// The events the main task routes to language processes. An event is a value: the queue of
// a process holds copies. Input events carry the window server's event; the event code is
// that of the emulated event records the language's commands know.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/panes/VPaneEvent.h"

// Event kinds.
constexpr ulmo::OsType kMouseEventKind = ulmo::MakeOsType("mEvt");
constexpr ulmo::OsType kKeyEventKind = ulmo::MakeOsType("kEvt");
constexpr ulmo::OsType kWheelEventKind = ulmo::MakeOsType("wEvt");
constexpr ulmo::OsType kUpdateEventKind = ulmo::MakeOsType("dEvt");
constexpr ulmo::OsType kCommandEventKind = ulmo::MakeOsType("qzcm");

// Event codes.
enum : int16_t {
	kNullEventCode = 0,
	kMouseDownCode = 1,
	kMouseUpCode = 2,
	kKeyDownCode = 3,
	kKeyUpCode = 4,
	kAutoKeyCode = 5,
	kUpdateEventCode = 6,
	kActivateEventCode = 8,
	kWindowEventCode = 38, // the message is a window reference number
	kWindowCloseCode = 39,
	kDragEventCode = 44,
	kDropEventCode = 45,
	kWindowMenuCode = 46,
	kPressedWindowCode = 47,
	kWindowSizeMoveCode = 48, // the user's live resize of a window: begin, a size, end
	kTextInputCode = 49 // a key event of the input method: its preedit or its commit
};

// Application commands of command events.
constexpr ulmo::OsType kActivateApplicationCommand = ulmo::MakeOsType("ApMB");
constexpr ulmo::OsType kDeactivateApplicationCommand = ulmo::MakeOsType("ApMF");

struct VQzEvent {
	ulmo::sLONG fKind = 0;
	ulmo::sLONG fMessage = 0;
	// The process it is for (0 the main task) when the sender knows it; events of the
	// window server are routed by their window instead (fRouteByWindow).
	ulmo::sLONG fProcess = 0;
	int16_t fCode = kNullEventCode;
	bool fRouteByWindow = false;
	ulmo::VPaneEvent fInput; // mouse, key and wheel events
	ulmo::sLONG fWindowRef = 0; // update events; the target of command events
	ulmo::OsType fCommand = 0; // command events
	ulmo::sWORD fShortParameter = 0; // command events: the command's short parameter
	ulmo::VString fText; // a command's text (the action string of 'StdA')

	bool IsMouse() const { return fKind == ulmo::sLONG(kMouseEventKind); }
	bool IsKey() const { return fKind == ulmo::sLONG(kKeyEventKind); }
	bool IsWheel() const { return fKind == ulmo::sLONG(kWheelEventKind); }
	bool IsMouseDown() const { return IsMouse() && fInput.fType == ulmo::kMouseDownEvent; }
	bool IsMouseUp() const { return IsMouse() && fInput.fType == ulmo::kMouseUpEvent; }
	bool IsAutoRepeatKey() const { return IsKey() && fInput.fAutoRepeat; }
};

// The event the window server's input becomes.
VQzEvent MakeInputEvent(const ulmo::VPaneEvent& inInput);
