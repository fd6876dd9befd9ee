#pragma once

// The form objects a window shows, described for those who drive a run from outside (the
// control channel): each object's name, type, rectangle in global coordinates, title, value
// as text and its enabled, visible and focused states.

namespace ulmo {
class VJSONArray;
class VString;
class VWindow;
} // namespace ulmo
class VFormObject;

// The objects of the form a modal run shows in the window (all pages, page 0's and the
// current page's visible), retained; null when no run shows a form there.
ulmo::VJSONArray* DescribeWindowFormObjects(const ulmo::VWindow* inWindow);

// The object of that name in the form a modal run shows in the window; null for none.
VFormObject* FindWindowFormObject(const ulmo::VWindow* inWindow, const ulmo::VString& inName);
