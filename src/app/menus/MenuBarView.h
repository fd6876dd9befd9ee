#pragma once

// The shown menu bar on screen: the current menu list's titles drawn in the top strip of a
// window's content (the frame's in MDI mode), and a menu pulled down from its title on a
// click as a window of the server under the strip. A click on an enabled item chooses it, or
// opens its sub-menu beside it; a click elsewhere takes the menus away. Main task only.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/emulation/MacMenus.h"
#include "platform/panes/VGeometry.h"

#include <vector>

namespace ulmo {
class VWindow;
}
class VTreeMenu;

struct VMenuTitleBox {
	MenuHandle fMenu = nullptr;
	ulmo::VRect fRect; // in the bar window's content coordinates
};

// The titles of the current list's bar menus, laid out from the left of the strip (from its
// right in a window laid out right to left), and last the Help menu in the design environment.
std::vector<VMenuTitleBox> LayoutMenuBar();
// The working bar of the process in front (the default front process's when it has none),
// its items' states refreshed from their actions as the bar shows them, asked of the
// processes' windows from outside them (the control channel); null when that process has no
// bar of the menu tree.
VTreeMenu* RefreshShownMenuBarStates();
// The text shown for an item's shortcut ("Ctrl+Q"); empty for none.
ulmo::VString GetShortcutDisplayText(MenuHandle inMenu, int16_t inItem);

class VMenuBarView {
public:
	// The window whose top strip shows the bar (null: none).
	static void SetBarWindow(ulmo::VWindow* inWindow);
	static ulmo::VWindow* GetBarWindow();
	// Draws the strip again from the current list.
	static void Draw();
	// The menu pulled down (null: none) and its window.
	static MenuHandle GetOpenMenu();
	static ulmo::VWindow* GetOpenMenuWindow();
	// The rectangle (global) of an item of the open menu; empty when none is open.
	static ulmo::VRect GetOpenItemRect(int16_t inItem);
	// The sub-menu opened from an item of the open menu (null: none), and the rectangle
	// (global) of one of its items.
	static MenuHandle GetOpenSubMenu();
	static ulmo::VRect GetOpenSubItemRect(int16_t inItem);
	// A mouse down at a global point: answers true when the bar took it, and the menu command
	// chosen (0 for none) in outChoice.
	static bool HandleMouseDown(const ulmo::VPoint& inWhere, ulmo::sLONG& outChoice);
	// Takes the open menu away.
	static void CloseMenu();
};
