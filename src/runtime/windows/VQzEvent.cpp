/*
 * Wraps a window server input in a routed event, choosing kind and code from the input's type. The
 * whole input is kept, so details the code leaves out can still be read from it.
 */
#include "runtime/windows/VQzEvent.h"

using namespace ulmo;

VQzEvent MakeInputEvent(const VPaneEvent& inInput)
{
	VQzEvent event;
	event.fInput = inInput;
	event.fRouteByWindow = true;
	switch (inInput.fType) {
		case kMouseDownEvent:
			event.fKind = sLONG(kMouseEventKind);
			event.fCode = kMouseDownCode;
			break;
		case kMouseUpEvent:
			event.fKind = sLONG(kMouseEventKind);
			event.fCode = kMouseUpCode;
			break;
		// A move has no code of its own and keeps kNullEventCode.
		case kMouseMovedEvent:
			event.fKind = sLONG(kMouseEventKind);
			break;
		case kKeyDownEvent:
			event.fKind = sLONG(kKeyEventKind);
			event.fCode = inInput.fAutoRepeat ? kAutoKeyCode : kKeyDownCode;
			break;
		case kKeyUpEvent:
			event.fKind = sLONG(kKeyEventKind);
			event.fCode = kKeyUpCode;
			break;
		case kCompositionEvent:
		case kCommitEvent:
			event.fKind = sLONG(kKeyEventKind);
			event.fCode = kTextInputCode;
			break;
		case kWheelEvent:
			event.fKind = sLONG(kWheelEventKind);
			break;
		// Close and resize events keep kind 0, so IsMouse, IsKey and IsWheel are false and only
		// the code identifies them.
		case kCloseRequestEvent:
			event.fCode = kWindowCloseCode;
			break;
		case kSizeMoveBeginEvent:
		case kWindowResizeEvent:
		case kSizeMoveEndEvent:
			event.fCode = kWindowSizeMoveCode;
			break;
		default:
			event.fRouteByWindow = false;
			break;
	}
	return event;
}
