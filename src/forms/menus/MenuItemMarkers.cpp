/*
 * Turns a title with markers into a toolkit menu item. The parser cuts each marker out of the
 * title and notes it in a MenuItemMarkers; the maker then builds a separator, or a command item
 * from what is left of the title.
 */
#include "forms/menus/MenuItemMarkers.h"

#include "platform/panes/VMenu.h"

using namespace ulmo;

namespace {

// Removes the first occurrence of the marker (inCount characters from it); false when absent.
bool TakeMarker(VString& ioTitle, const char* inMarker, VIndex inCount)
{
	const VIndex at = ioTitle.Find(VString(inMarker));
	if (at <= 0)
		return false;
	ioTitle.Remove(at, inCount);
	return true;
}

} // namespace

MenuItemMarkers ParseMenuItemMarkers(VString& ioTitle)
{
	MenuItemMarkers markers;
	// The index operator counts from 0 but Remove from 1, so both name the first character.
	if (!ioTitle.IsEmpty() && ioTitle[0] == 1) {
		ioTitle.Remove(1, 1);
		return markers;
	}
	static constexpr const char* kStyles[] = { "<B", "<I", "<U", "<O", "<S", "<C", "<E" };
	for (int bit = 0; bit < 7; ++bit)
		if (TakeMarker(ioTitle, kStyles[bit], 2))
			markers.fStyle |= 1 << bit;
	if (ioTitle.BeginsWith(VString("-"), true))
		markers.fSeparator = true;
	// "(-" has to be tried before "(", or a separator would be read as a disabled item.
	if (TakeMarker(ioTitle, "(-", 2))
		markers.fSeparator = true;
	else if (TakeMarker(ioTitle, "(", 1))
		markers.fEnabled = false;
	if (TakeMarker(ioTitle, "!", 2))
		markers.fChecked = true;
	const VIndex slash = ioTitle.FindUniChar('/');
	// A slash at the very end is plain text: "Open/O" gives "Open" with shortcut "O", while
	// "Open/" stays whole.
	if (slash > 0 && slash < ioTitle.GetLength()) {
		markers.fShortcut = ioTitle.GetSubString(slash + 1, 1);
		markers.fModifiers = kMenuShortcutCtrl;
		ioTitle.Remove(slash, 2);
	}
	return markers;
}

VMenuItem* MakeMenuItemFromText(const VString& inTitle, const VString& inIdentifier, bool inLiteral)
{
	VString title = inTitle;
	MenuItemMarkers markers;
	if (!inLiteral)
		markers = ParseMenuItemMarkers(title);
	if (markers.fSeparator)
		return new VMenuItem(kMenuItemSeparator);
	auto* item = new VMenuItem(kMenuItemCommand, title);
	item->SetCommandID(inIdentifier);
	if (!markers.fShortcut.IsEmpty())
		item->SetShortcut(markers.fShortcut, markers.fModifiers);
	item->SetChecked(markers.fChecked);
	item->SetEnabled(markers.fEnabled);
	return item;
}
