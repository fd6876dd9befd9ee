#pragma once

// A user-input event as the window server delivers it: mouse buttons, keys and the wheel at
// global points, with the modifier keys held and the time it happened.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/panes/VGeometry.h"

namespace ulmo {

constexpr OsType kMouseDownEvent = MakeOsType("mDnE");
constexpr OsType kMouseUpEvent = MakeOsType("mUpE");
constexpr OsType kMouseMovedEvent = MakeOsType("mMvE");
constexpr OsType kKeyDownEvent = MakeOsType("kDnE");
constexpr OsType kKeyUpEvent = MakeOsType("kUpE");
constexpr OsType kWheelEvent = MakeOsType("whlE");
// Part of a window waits to be drawn: fWindow names it, fWhere is 0.
constexpr OsType kUpdateEvent = MakeOsType("updE");
// The user asked to close a window (its close box on the display): fWindow names it.
constexpr OsType kCloseRequestEvent = MakeOsType("clsE");
// The user moves or resizes a window (fWindow names it): the move begins, the content takes a
// new size (fWhere holds its width and height; the owner applies it) and the move ends.
constexpr OsType kSizeMoveBeginEvent = MakeOsType("smbE");
constexpr OsType kWindowResizeEvent = MakeOsType("rszE");
constexpr OsType kSizeMoveEndEvent = MakeOsType("smeE");
// The input method's preedit (fText with its cursor in fCursor; an empty text ends it) and its
// commit (fText), for the focused input. They come in the order of the keys and clicks around
// them, and reach the input method's client when they are taken in that order.
constexpr OsType kCompositionEvent = MakeOsType("imcE");
constexpr OsType kCommitEvent = MakeOsType("imtE");

// Modifier keys held during an event.
enum : uint32_t {
	kShiftKey = 1 << 0,
	kControlKey = 1 << 1,
	kAltKey = 1 << 2,
	kCommandKey = 1 << 3,
	kCapsLockKey = 1 << 4
};

enum class VMouseButton : uint8_t {
	kNone = 0,
	kLeft,
	kRight,
	kMiddle
};

// Keys without a character: their key codes are these, above any character code.
enum : uint32_t {
	kFirstFunctionKey = 0x10000, // F1; F2 is one more, and so on up to F15
	kKeyLeftArrow = 0x10100,
	kKeyRightArrow,
	kKeyUpArrow,
	kKeyDownArrow,
	kKeyHome,
	kKeyEnd,
	kKeyPageUp,
	kKeyPageDown,
	kKeyHelp
};

struct VPaneEvent {
	OsType fType = 0;
	VPoint fWhere; // global
	uint32_t fModifiers = 0;
	VMouseButton fButton = VMouseButton::kNone;
	uint32_t fKey = 0; // a character code, or one of the keys above
	bool fAutoRepeat = false;
	double fWheelDelta = 0;
	sLONG8 fTime = 0; // milliseconds of the server's clock
	uintptr_t fWindow = 0; // the native handle of an update's, a close request's or a size-move's window
	sLONG fClickCount = 0; // a posted press that says its click count; 0: the receiver counts
	VString fText; // an input method's preedit or commit
	sLONG fCursor = 0; // the preedit's cursor (UTF-16 units into it)
};

// Where the server hands the events it makes (the application's system event source).
class IPaneEventSink {
public:
	virtual ~IPaneEventSink() = default;
	virtual void PostPaneEvent(const VPaneEvent& inEvent) = 0;
};

} // namespace ulmo
