#pragma once

// The markers a menu item's title may carry: "<B" "<I" "<U" "<O" "<S" "<C" "<E" a style, a
// leading "-" or "(-" a separator, "(" disabled, "!" and a mark character checked, "/" and a
// character the shortcut. A title that starts with the code 1 is taken as it stands.

#include "platform/base/VString.h"

namespace ulmo {
class VMenuItem;
}

struct MenuItemMarkers {
	bool fSeparator = false;
	bool fEnabled = true;
	bool fChecked = false;
	ulmo::sLONG fStyle = 0; // bold 1, italic 2, underline 4, outline 8, shadow 16, condensed 32, extended 64
	ulmo::VString fShortcut; // empty: none
	uint32_t fModifiers = 0; // the toolkit's shortcut modifiers when there is a shortcut
};

// Removes the markers from ioTitle and answers what they said.
MenuItemMarkers ParseMenuItemMarkers(ulmo::VString& ioTitle);
// A new toolkit item (the caller's) from a title with markers, or as it stands with
// inLiteral: a separator, or a command item of the identifier.
ulmo::VMenuItem* MakeMenuItemFromText(const ulmo::VString& inTitle, const ulmo::VString& inIdentifier, bool inLiteral);
