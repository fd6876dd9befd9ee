// The window layer: what waits to be redrawn in form windows. The manager keeps each
// window's pending region (global coordinates); the emulation's update region is the server
// window's own invalid region (local).

#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowLayerInternal.h"

using namespace ulmo;
using namespace windowlayer;

void InvalidateWindowRegion(const VWindow* inWindow, const VRegion& inRegion)
{
	VQzWindowState* state = StateOf(inWindow);
	if (state)
		Manager()->InvalidateWindowRegion(state, inRegion);
}

void InvalidateWindowRect(const VWindow* inWindow, const VRect& inRect) { InvalidateWindowRegion(inWindow, VRegion(inRect)); }

void InvalidateWindowMacRect(const VWindow* inWindow, double inTop, double inLeft, double inBottom, double inRight)
{
	InvalidateWindowRect(inWindow, { inLeft, inTop, inRight, inBottom });
}

void InvalidateWindowContent(const VWindow* inWindow)
{
	if (inWindow)
		InvalidateWindowRect(inWindow, inWindow->GetContentRect());
}

void MarkWindowForUpdate(const VWindow* inWindow)
{
	if (VQzWindowState* state = StateOf(inWindow))
		Manager()->MarkForUpdate(state);
}

void GetWindowInvalidRegion(const VWindow* inWindow, VRegion& outRegion)
{
	VQzWindowState* state = StateOf(inWindow);
	outRegion = state ? state->GetUpdateRegion() : VRegion();
}

bool TakeWindowInvalidRegion(const VWindow* inWindow, VRegion& outRegion)
{
	VQzWindowState* state = StateOf(inWindow);
	if (!state) {
		outRegion.Clear();
		return false;
	}
	outRegion = state->GetUpdateRegion();
	Manager()->ClearUpdateRegion(state);
	return !outRegion.IsEmpty();
}

void FlushWindowInvalidRegion(const VWindow* inWindow)
{
	VRegion region;
	if (!TakeWindowInvalidRegion(inWindow, region))
		return;
	// Into the server window's own region, in its local coordinates; nothing is erased.
	const VRect& content = inWindow->GetContentRect();
	region.Offset(-content.fLeft, -content.fTop);
	const_cast<VWindow*>(inWindow)->Invalidate(region);
}

void ValidateWindowUpdate(const VWindow* inWindow)
{
	VQzWindowState* state = StateOf(inWindow);
	if (!state)
		return;
	// A busy window's own update region stays as it is.
	if (state->GetUpdateHoldCount() == 0) {
		if (WindowRecord* record = GetMacWindowOfWindow(inWindow)) {
			MacBeginUpdate(record);
			MacEndUpdate(record);
		}
	}
	Manager()->ClearUpdateRegion(state);
}

bool WindowNeedsUpdate(const VWindow* inWindow)
{
	if (WindowRecord* record = GetMacWindowOfWindow(inWindow); record && !MacGetUpdateRegion(record).IsEmpty())
		return true;
	VQzWindowState* state = StateOf(inWindow);
	return state && !state->GetUpdateRegion().IsEmpty();
}
