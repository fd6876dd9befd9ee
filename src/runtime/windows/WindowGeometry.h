#pragma once

// The window server's side of form window geometry: the content rectangle a window is
// restored to, frames from contents, and collapsing windows to their title bars.

#include "platform/panes/VGeometry.h"

namespace ulmo {
class VWindow;
}

// The property that holds the content rectangle a window is restored to.
inline constexpr const char* kRestoreClientRectProperty = "ULMW_PROP_REST_CLI_RECT";

// Stores the window's content rectangle (global) in its restore property.
void SaveRestoreClientRect(ulmo::VWindow* inWindow);
// Removes the restore property when there is one.
void RemoveRestoreClientRect(ulmo::VWindow* inWindow);
// The frame the window has when not collapsed; false for the null window.
bool GetRestoredWindowRect(const ulmo::VWindow* inWindow, ulmo::VRect& outRect);
// The frame around a content rectangle with the window's frame insets; false for the null
// window or a content rectangle that is empty.
bool AdjustContentToFrameRect(const ulmo::VWindow* inWindow, const ulmo::VRect& inContent, ulmo::VRect& outFrame);
// Collapses (or expands) every visible window that is no toolbar and whose look allows it.
void CollapseVisibleWindows(bool inCollapse);
// The window layer's name for the same.
void CollapseAllWindows(bool inCollapse);
