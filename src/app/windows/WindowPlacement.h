#pragma once

// The geometry rules windows share: content rectangles between the main frame and global
// coordinates, the working area windows may lie in, pulling a window back onto a screen and
// placing one by placement codes. Without a main frame window (single-window mode) the
// working areas are the server's screens. With one (MDI), windows inside it have their
// rectangles in the coordinates of the frame's content, whose top strip is the menu bar: the
// working area is that content below the bar. A frame laid out right to left has its
// coordinates run from its content's right edge, as its menu bar does: x is the distance from
// that edge to a window's right side.

#include "runtime/windows/VQzWindowPlacement.h"
#include "platform/panes/VGeometry.h"

#include <cstddef>
#include <vector>

namespace ulmo {
class VWindow;
}
class VQzDatabase;

// The height of a menu bar (the frame's or a window's).
constexpr double kMenuBarHeight = 20;

// The main frame window of MDI mode (null: single-window mode).
void SetMainFrameWindow(ulmo::VWindow* inFrame);
ulmo::VWindow* GetMainFrameWindow();

// The content rectangle, global; a collapsed window's restored one. With a frame, a window
// inside it has it in the frame's content coordinates. Empty for the null window.
ulmo::VRect GetWindowContentRectGlobal(const ulmo::VWindow* inWindow);
// In the window's own coordinates (at 0, 0).
ulmo::VRect GetWindowContentRectLocal(const ulmo::VWindow* inWindow);
// The inverse of the frame step: from the frame's content coordinates to global ones;
// unchanged without a frame.
ulmo::VRect MainFrameRectToGlobal(const ulmo::VRect& inRect);
// The frame around the global content rectangle; false for the null window.
bool GetWindowFrameRectGlobal(const ulmo::VWindow* inWindow, ulmo::VRect& outRect);
// The working area of a screen; false for a screen that does not exist (single-window mode).
bool GetWorkingAreaRect(size_t inScreen, ulmo::VRect& outRect);

// The first visible toolbar window (kind 3); null when none.
ulmo::VWindow* GetToolbarWindow();
// The first toolbar window of a form, shown or not; null when none.
ulmo::VWindow* FindFormToolbarWindow();
// The height of GetToolbarWindow's content; 0 without one.
double GetToolbarWindowHeight();
// The strip a toolbar window of that height takes: at the left edge below the menu bar, as
// wide as the widest working area.
ulmo::VRect GetToolbarStripRect(double inHeight);
// Fits a visible window to the strip for its own height (no redraw, order kept).
void PlaceToolbarWindow(ulmo::VWindow* inWindow);
void PlaceFormToolbarWindow();
// The MDI children's area starts below the menu bar and the toolbar window.
void LayOutMDIClientForToolbar();

// Pulls a frame rectangle onto a screen: one that overlaps no working area (less 50 at the
// sides and the bottom) is brought into the primary one; it is moved down below the area's
// top and cut to the area's size. The outs (may be null) receive the changes.
void FitRectToScreens(ulmo::VRect& ioRect, double* outDX = nullptr, double* outDY = nullptr, double* outDWidth = nullptr, double* outDHeight = nullptr);
// The same over given working areas, the primary one first (inAllScreens: try the others).
void FitRectToWorkingAreas(ulmo::VRect& ioRect, const std::vector<ulmo::VRect>& inAreas, bool inAllScreens, double* outDX, double* outDY, double* outDWidth, double* outDHeight);
void FitWindowToScreen(ulmo::VWindow* inWindow, bool inMove, bool inResize);

// The window's frame placed in the primary working area by the codes; empty for the null
// window.
void PlaceRectOnScreen(ulmo::VRect& outRect, const ulmo::VWindow* inWindow, int inHorizontal, int inVertical, double inHorizontalOffset, double inVerticalOffset);
// Moves and resizes the window by the same rules (the default rules without the offsets,
// code 8 keeping the coordinate).
void PlaceWindowOnScreen(ulmo::VWindow* inWindow, int inHorizontal, int inVertical, double inHorizontalOffset, double inVerticalOffset);
// The rule itself, for a frame rectangle in a working area.
ulmo::VRect PlaceRectInArea(const ulmo::VRect& inFrame, const ulmo::VRect& inArea, int inHorizontal, int inVertical, double inHorizontalOffset, double inVerticalOffset, bool inWindowRules);

// --- The application window's bounds, kept under "main" in the open application's user
// preferences.
// The stored rectangle; without one an empty rectangle and the first start's placement:
// codes 0 and 0, offsets 40 and 40, 600 by 450.
void GetMainWindowSavedBounds(ulmo::VRect& outRect, VQzWindowPlacement& outPlacement);
// Stores the window's global content rectangle and writes the preferences; only while an
// application is open (its database answered, else null and nothing stored).
VQzDatabase* SaveMainWindowBounds(const ulmo::VWindow* inWindow);
// The same for a global content rectangle the window had (the window may be gone).
VQzDatabase* SaveMainWindowContentRect(const ulmo::VRect& inContent);
// Sizes and moves the window to the stored bounds (then pulled onto a screen), or places it
// as a first start does.
void PlaceApplicationWindow(ulmo::VWindow* inWindow);
