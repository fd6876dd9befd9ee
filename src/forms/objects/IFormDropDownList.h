#pragma once

// A form object with a drop-down list open: while it is the input context's drop-down
// listener, the window's presses go to it (a press off the list closes it).

namespace ulmo {
class VWindow;
struct VPoint;
}

class IFormDropDownList {
public:
	virtual ~IFormDropDownList() = default;
	// A press at a global point.
	virtual void PopUpClick(const ulmo::VPoint& inGlobal) = 0;
	// The list closed without a choice (Escape).
	virtual void ClosePopUp() = 0;
	// The list's window and the height of one of its rows; null when no list is open.
	virtual ulmo::VWindow* GetPopUpWindow() const = 0;
	virtual double GetPopUpRowHeight() const = 0;
};
