/*
 * Times presses on the replaceable click clock and reads the buttons' state from the window
 * manager.
 */
#include "forms/listbox/gridview/VGridEventRecorder.h"

#include "forms/listbox/GridClickClock.h"

#include "platform/panes/VWindow.h"

using namespace ulmo;

void VGridEventRecorder::SetClickTick() { fClickTick = GridClickClockSlot().Get().GetTicks(); }

bool VGridEventRecorder::IsDoubleClickTimeElapsed() const
{
	IGridClickClock& clock = GridClickClockSlot().Get();
	// Strictly more: a wait of exactly the double-click time does not count as elapsed yet.
	return clock.GetTicks() - fClickTick > clock.GetDoubleClickTicks();
}

bool VGridEventRecorder::IsNoButtonDown() const
{
	const VWindowMgr& server = VWindowMgr::Get();
	return !server.IsButtonDown(VMouseButton::kLeft) && !server.IsButtonDown(VMouseButton::kRight) && !server.IsButtonDown(VMouseButton::kMiddle);
}
