/*
 * Keeps window rectangles and collapses windows through the window server. The rectangle functions
 * store or drop a window's restore property and turn a content rectangle into a frame using the
 * insets the window has now. Those that read a rectangle first ask the server whether it knows the
 * window.
 */
#include "runtime/windows/WindowGeometry.h"

#include "platform/panes/VWindow.h"
#include "runtime/windows/WindowLayer.h"

#include <vector>

using namespace ulmo;

void SaveRestoreClientRect(VWindow* inWindow)
{
	if (inWindow && VWindowMgr::Get().IsWindow(inWindow))
		inWindow->SetRectProperty(kRestoreClientRectProperty, inWindow->GetContentRect());
}

void RemoveRestoreClientRect(VWindow* inWindow)
{
	if (inWindow)
		inWindow->RemoveRectProperty(kRestoreClientRectProperty);
}

bool GetRestoredWindowRect(const VWindow* inWindow, VRect& outRect)
{
	if (!inWindow || !VWindowMgr::Get().IsWindow(inWindow))
		return false;
	outRect = inWindow->GetFrame();
	return true;
}

bool AdjustContentToFrameRect(const VWindow* inWindow, const VRect& inContent, VRect& outFrame)
{
	if (!inWindow || !VWindowMgr::Get().IsWindow(inWindow) || inContent.IsEmpty())
		return false;
	const VRect& frame = inWindow->GetFrame();
	const VRect& content = inWindow->GetContentRect();
	// Each side moves out by the window's own inset: with frame left 100 and content left 104, a
	// wanted content left of 10 gives 6.
	outFrame = { inContent.fLeft - (content.fLeft - frame.fLeft), inContent.fTop - (content.fTop - frame.fTop), inContent.fRight + (frame.fRight - content.fRight), inContent.fBottom + (frame.fBottom - content.fBottom) };
	return true;
}

void CollapseVisibleWindows(bool inCollapse)
{
	VWindowMgr& server = VWindowMgr::Get();
	// Collected before any collapse, so the server's list is not being walked while CollapseWindow
	// runs.
	std::vector<VWindow*> chosen;
	for (VWindow* window : server.GetWindows()) {
		if (window->IsVisible() && !IsToolbarWindow(window) && (window->GetStyle() & kWindowCollapsibleLook) != 0)
			chosen.push_back(window);
	}
	for (VWindow* window : chosen)
		server.CollapseWindow(window, inCollapse);
}

void CollapseAllWindows(bool inCollapse) { CollapseVisibleWindows(inCollapse); }
