/*
 * Works out where windows go, either on the server's screens or inside one main frame window, and
 * moves them there. A window's content rectangle is read, turned into the frame's coordinates when
 * the window lies inside it, and widened to its outer frame. Fitting and placing are then plain
 * arithmetic on rectangles, and the result goes back to the window as differences from where it
 * was. The main frame is the shared state: it is looked up at each use, so once that window is
 * gone the same calls work on the screens.
 */
#include "app/windows/WindowPlacement.h"

#include "app/windows/VServerWindowRef.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/WindowGeometry.h"
#include "runtime/windows/WindowLayer.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

constexpr double kSideMargin = 50; // a window must show this much of itself inside an area
// Differences up to this count as none, so rounding noise neither moves nor resizes a window.
constexpr double kTiny = 0.000001;

VServerWindowRef sMainFrameWindow;

// The frame while the server has it.
VWindow* Frame() { return sMainFrameWindow.Get(); }

// The frame itself doesn't count as framed, so its own rectangle stays global.
bool IsFramed(const VWindow* inWindow)
{
	VWindow* frame = Frame();
	return frame && inWindow != frame && inWindow->IsDescendantOf(frame);
}

// A collapsed window answers with the rectangle it will be restored to, when it has one stored;
// otherwise the current content is used.
VRect RestoredContent(const VWindow* inWindow)
{
	VRect content;
	if (inWindow->IsCollapsed() && inWindow->GetRectProperty(kRestoreClientRectProperty, content))
		return content;
	return inWindow->GetContentRect();
}

// The top isn't inset: an area of 0, 0, 1000, 800 gives 50, 0, 950, 750.
VRect InnerArea(const VRect& inArea) { return { inArea.fLeft + kSideMargin, inArea.fTop, inArea.fRight - kSideMargin, inArea.fBottom - kSideMargin }; }

// Strict comparisons: rectangles that only share an edge don't overlap.
bool Overlaps(const VRect& inA, const VRect& inB)
{
	return inA.fLeft < inB.fRight && inA.fRight > inB.fLeft && inA.fTop < inB.fBottom && inA.fBottom > inB.fTop;
}

void MoveTo(VRect& ioRect, double inLeft, double inTop) { ioRect = ioRect.Offset(inLeft - ioRect.fLeft, inTop - ioRect.fTop); }

std::vector<VRect> WorkingAreas()
{
	std::vector<VRect> areas;
	VRect area;
	// With a frame GetWorkingAreaRect succeeds for every index, so the break is what ends the
	// loop; without one it ends after the last screen.
	for (size_t screen = 0; GetWorkingAreaRect(screen, area); ++screen) {
		areas.push_back(area);
		if (Frame())
			break; // one area in MDI: the frame's
	}
	return areas;
}

// Moves and resizes the window by frame changes, given in the coordinates of
// GetWindowFrameRectGlobal (no redraw, the order kept).
void ApplyFrameChange(VWindow* inWindow, double inDX, double inDY, double inDWidth, double inDHeight, bool inMove, bool inResize)
{
	// The window's own frame may be in other coordinates than the changes, which is why
	// differences are applied and not a finished rectangle. Mirrored, a window at 100 to 300 with
	// a change of 10 in x and 20 in width goes to 90 to 290, then grows at its left edge to 70 to
	// 290.
	VRect frame = inWindow->GetFrame();
	bool moves = inMove && (std::fabs(inDX) > kTiny || std::fabs(inDY) > kTiny);
	bool resizes = inResize && (std::fabs(inDWidth) > kTiny || std::fabs(inDHeight) > kTiny);
	// Inside a frame laid out right to left x runs leftwards from its right edge.
	const bool mirrored = IsFramed(inWindow) && VWindowMgr::IsWindowLayoutRTL(Frame());
	if (moves)
		frame = frame.Offset(mirrored ? -inDX : inDX, inDY);
	if (resizes) {
		(mirrored ? frame.fLeft : frame.fRight) += mirrored ? -inDWidth : inDWidth;
		frame.fBottom += inDHeight;
	}
	if (moves || resizes)
		inWindow->SetFrame(frame);
}

} // namespace

void SetMainFrameWindow(VWindow* inFrame)
{
	// Only the menu bar is counted here; a toolbar's height comes in through
	// LayOutMDIClientForToolbar.
	sMainFrameWindow.Set(inFrame);
	// The frame's content below its menu bar holds the MDI children.
	SetMDIClientWindow(inFrame, kMenuBarHeight);
}

VWindow* GetMainFrameWindow() { return Frame(); }

VRect GetWindowContentRectGlobal(const VWindow* inWindow)
{
	if (!inWindow)
		return {};
	VRect content = RestoredContent(inWindow);
	if (IsFramed(inWindow)) {
		// Mirrored, left and right swap roles: with the client's right edge at 1000, a content
		// from 700 to 900 becomes 100 to 300, so left stays below right.
		const VRect& client = RestoredContent(Frame());
		if (VWindowMgr::IsWindowLayoutRTL(Frame()))
			return { client.fRight - content.fRight, content.fTop - client.fTop, client.fRight - content.fLeft, content.fBottom - client.fTop };
		content = content.Offset(-client.fLeft, -client.fTop);
	}
	return content;
}

VRect GetWindowContentRectLocal(const VWindow* inWindow)
{
	if (!inWindow)
		return {};
	VRect content = RestoredContent(inWindow);
	return { 0, 0, content.GetWidth(), content.GetHeight() };
}

VRect MainFrameRectToGlobal(const VRect& inRect)
{
	VWindow* frame = Frame();
	if (!frame)
		return inRect;
	// The mirrored step undoes itself by the same subtraction: 100 to 300 with the right edge at
	// 1000 gives 700 to 900 again.
	const VRect& client = RestoredContent(frame);
	if (VWindowMgr::IsWindowLayoutRTL(frame))
		return { client.fRight - inRect.fRight, inRect.fTop + client.fTop, client.fRight - inRect.fLeft, inRect.fBottom + client.fTop };
	return inRect.Offset(client.fLeft, client.fTop);
}

bool GetWindowFrameRectGlobal(const VWindow* inWindow, VRect& outRect)
{
	if (!inWindow)
		return false;
	return AdjustContentToFrameRect(inWindow, GetWindowContentRectGlobal(inWindow), outRect);
}

bool GetWorkingAreaRect(size_t inScreen, VRect& outRect)
{
	// With a frame the screen index is ignored. The area starts at 0 in the frame's content, and a
	// visible toolbar 30 high puts its top at 50.
	if (VWindow* frame = Frame()) {
		VRect client = RestoredContent(frame);
		outRect = { 0, kMenuBarHeight + GetToolbarWindowHeight(), client.GetWidth(), client.GetHeight() };
		return true;
	}
	const std::vector<VRect>& screens = VWindowMgr::Get().GetScreens();
	if (inScreen >= screens.size())
		return false;
	outRect = screens[inScreen];
	return true;
}

VWindow* GetToolbarWindow()
{
	for (VWindow* window : VWindowMgr::Get().GetWindows()) {
		if (window->IsVisible() && GetWindowKind(window) == kToolbarWindowKind)
			return window;
	}
	return nullptr;
}

VWindow* FindFormToolbarWindow()
{
	for (VWindow* window : VWindowMgr::Get().GetWindows()) {
		if (GetWindowKind(window) == kToolbarWindowKind)
			return window;
	}
	return nullptr;
}

// A hidden toolbar window counts as 0, since GetToolbarWindow passes over it.
double GetToolbarWindowHeight()
{
	VWindow* toolbar = GetToolbarWindow();
	return toolbar ? RestoredContent(toolbar).GetHeight() : 0;
}

VRect GetToolbarStripRect(double inHeight)
{
	double width = 0;
	if (VWindow* frame = Frame()) {
		width = RestoredContent(frame).GetWidth();
	} else {
		for (const VRect& screen : VWindowMgr::Get().GetScreens())
			width = std::max(width, screen.GetWidth());
	}
	return VRect::FromSize(0, kMenuBarHeight, width, inHeight);
}

void PlaceToolbarWindow(VWindow* inWindow)
{
	if (!inWindow || !inWindow->IsVisible())
		return;
	const VRect content = GetWindowContentRectGlobal(inWindow);
	// The strip takes the window's own height, so only a differing width leads to a resize.
	const VRect strip = GetToolbarStripRect(content.GetHeight());
	if (std::fabs(content.GetWidth() - strip.GetWidth()) > kTiny || std::fabs(content.GetHeight() - strip.GetHeight()) > kTiny)
		ResizeWindow(inWindow, strip.GetWidth(), strip.GetHeight(), false);
	if (std::fabs(content.fLeft - strip.fLeft) > kTiny || std::fabs(content.fTop - strip.fTop) > kTiny) {
		// The strip is in the frame's content coordinates, while the move is given global ones.
		const VRect global = MainFrameRectToGlobal(strip);
		MoveWindow(inWindow, global.fLeft, global.fTop, false);
	}
}

void PlaceFormToolbarWindow() { PlaceToolbarWindow(FindFormToolbarWindow()); }

// The toolbar's height is read at the time of the call, so a toolbar shown, hidden or resized
// later needs another call.
void LayOutMDIClientForToolbar()
{
	if (VWindow* client = GetMDIClientWindow())
		SetMDIClientWindow(client, kMenuBarHeight + GetToolbarWindowHeight());
}

void FitRectToWorkingAreas(VRect& ioRect, const std::vector<VRect>& inAreas, bool inAllScreens, double* outDX, double* outDY, double* outDWidth, double* outDHeight)
{
	const VRect old = ioRect;
	// Run on each way out, so the outs given are set even when there are no areas; they are then
	// 0.
	auto report = [&] {
		if (outDX)
			*outDX = ioRect.fLeft - old.fLeft;
		if (outDY)
			*outDY = ioRect.fTop - old.fTop;
		if (outDWidth)
			*outDWidth = ioRect.GetWidth() - old.GetWidth();
		if (outDHeight)
			*outDHeight = ioRect.GetHeight() - old.GetHeight();
	};
	if (inAreas.empty()) {
		report();
		return;
	}
	const VRect& primary = inAreas.front();
	const VRect inner = InnerArea(primary);
	double widthLimit = primary.GetWidth();
	double heightLimit = primary.GetHeight();
	bool placed = false;
	// A rectangle that shows enough of itself is only moved down, never sideways: in an area of 0,
	// 0, 1000, 800 one at left 900 and top -30 goes to top 0 and keeps its left.
	if (Overlaps(ioRect, inner)) {
		if (inner.fTop > ioRect.fTop)
			MoveTo(ioRect, ioRect.fLeft, inner.fTop);
		placed = true;
	} else if (inAllScreens) {
		// Starts at 1 because the primary area has just been tried. The first area that overlaps
		// also sets the size limits used below.
		for (size_t i = 1; i < inAreas.size() && !placed; ++i) {
			const VRect other = InnerArea(inAreas[i]);
			if (!Overlaps(ioRect, other))
				continue;
			widthLimit = inAreas[i].GetWidth();
			heightLimit = inAreas[i].GetHeight();
			if (other.fTop > ioRect.fTop)
				MoveTo(ioRect, ioRect.fLeft, other.fTop);
			placed = true;
		}
	}
	// Overlapping nowhere, the rectangle is brought into the primary area, each axis on its own.
	// In an area 1000 wide, one from 1200 to 1600 goes to 600 to 1000.
	if (!placed) {
		if (inner.fLeft > ioRect.fRight) {
			MoveTo(ioRect, primary.fLeft, ioRect.fTop);
		} else if (ioRect.fLeft > inner.fRight) {
			MoveTo(ioRect, primary.fRight - ioRect.GetWidth(), ioRect.fTop);
			// One wider than the area would now start left of it; the left edge wins, and the
			// width is cut below.
			if (primary.fLeft > ioRect.fLeft)
				MoveTo(ioRect, primary.fLeft, ioRect.fTop);
		}
		if (inner.fTop > ioRect.fBottom) {
			MoveTo(ioRect, ioRect.fLeft, primary.fTop);
		} else if (ioRect.fTop > inner.fBottom) {
			MoveTo(ioRect, ioRect.fLeft, primary.fBottom - ioRect.GetHeight());
			// Likewise one taller than the area keeps its top inside and loses height at the
			// bottom.
			if (inner.fTop > ioRect.fTop)
				MoveTo(ioRect, ioRect.fLeft, inner.fTop);
		}
	}
	// Cutting comes last and moves only the right and bottom edges, so the position found above
	// holds. An area without a size cuts nothing.
	if (widthLimit > kTiny && heightLimit > kTiny) {
		if (ioRect.GetWidth() > widthLimit)
			ioRect.fRight = ioRect.fLeft + widthLimit;
		if (ioRect.GetHeight() > heightLimit)
			ioRect.fBottom = ioRect.fTop + heightLimit;
	}
	report();
}

void FitRectToScreens(VRect& ioRect, double* outDX, double* outDY, double* outDWidth, double* outDHeight)
{
	// Other areas are tried only without a frame.
	FitRectToWorkingAreas(ioRect, WorkingAreas(), Frame() == nullptr, outDX, outDY, outDWidth, outDHeight);
}

void FitWindowToScreen(VWindow* inWindow, bool inMove, bool inResize)
{
	VRect frame;
	if (!GetWindowFrameRectGlobal(inWindow, frame))
		return;
	// The fit is worked out on a copy, so with inMove false a size cut can still be applied at the
	// old position.
	double dx = 0, dy = 0, dw = 0, dh = 0;
	FitRectToScreens(frame, &dx, &dy, &dw, &dh);
	ApplyFrameChange(inWindow, dx, dy, dw, dh, inMove, inResize);
}

VRect PlaceRectInArea(const VRect& inFrame, const VRect& inArea, int inHorizontal, int inVertical, double inHorizontalOffset, double inVerticalOffset, bool inWindowRules)
{
	const double width = inFrame.GetWidth();
	const double height = inFrame.GetHeight();
	double x = inFrame.fLeft;
	double y = inFrame.fTop;
	double newWidth = width;
	double newHeight = height;
	// With an area from 0 to 1000, a width of 400 and an offset of 10, code 0 gives x 10, code 1
	// gives 310 and code 2 gives 590, the offset counting inwards from the right. Code 3 gives x
	// 10 and stretches the width to 980.
	switch (inHorizontal) {
	case 0:
		x = inArea.fLeft + inHorizontalOffset;
		break;
	case 1:
		x = inArea.fLeft + (inArea.GetWidth() - width) * 0.5 + inHorizontalOffset;
		break;
	case 2:
		x = inArea.fRight - width - inHorizontalOffset;
		break;
	case 3:
		x = inArea.fLeft + inHorizontalOffset;
		newWidth = inArea.GetWidth() - 2 * inHorizontalOffset;
		break;
	default:
		// Code 8 keeps the coordinate only under the window rules; otherwise it is centred like
		// other unlisted codes.
		if (inWindowRules && inHorizontal == 8)
			break;
		x = inArea.fLeft + (inArea.GetWidth() - width) * 0.5 + (inWindowRules ? 0 : inHorizontalOffset);
		break;
	}
	switch (inVertical) {
	case 0:
		y = inArea.fTop + inVerticalOffset;
		break;
	case 1:
		y = inArea.fTop + (inArea.GetHeight() - height) * 0.5 + inVerticalOffset;
		break;
	case 2:
		y = inArea.fBottom - height - inVerticalOffset;
		break;
	case 3:
		y = inArea.fTop + inVerticalOffset;
		newHeight = inArea.GetHeight() - 2 * inVerticalOffset;
		break;
	default:
		if (inWindowRules && inVertical == 8)
			break;
		// A third of the free height goes above, unlike the horizontal default: a height of 500 in
		// an area 800 high starts 100 below its top.
		y = inArea.fTop + (inArea.GetHeight() - height) / 3 + (inWindowRules ? 0 : inVerticalOffset);
		break;
	}
	return VRect::FromSize(x, y, newWidth, newHeight);
}

void PlaceRectOnScreen(VRect& outRect, const VWindow* inWindow, int inHorizontal, int inVertical, double inHorizontalOffset, double inVerticalOffset)
{
	// Emptied first, so a failed lookup leaves an empty rectangle and not the caller's old one.
	outRect = {};
	VRect frame;
	VRect area;
	if (!GetWindowFrameRectGlobal(inWindow, frame) || !GetWorkingAreaRect(0, area))
		return;
	outRect = PlaceRectInArea(frame, area, inHorizontal, inVertical, inHorizontalOffset, inVerticalOffset, false);
}

void PlaceWindowOnScreen(VWindow* inWindow, int inHorizontal, int inVertical, double inHorizontalOffset, double inVerticalOffset)
{
	VRect frame;
	VRect area;
	if (!GetWindowFrameRectGlobal(inWindow, frame) || !GetWorkingAreaRect(0, area))
		return;
	VRect placed = PlaceRectInArea(frame, area, inHorizontal, inVertical, inHorizontalOffset, inVerticalOffset, true);
	// Both rectangles are in the same coordinates, so their differences are what ApplyFrameChange
	// expects, mirrored frame or not.
	ApplyFrameChange(inWindow, placed.fLeft - frame.fLeft, placed.fTop - frame.fTop, placed.GetWidth() - frame.GetWidth(), placed.GetHeight() - frame.GetHeight(), true, true);
}
