#pragma once

// The answer of a contextual menu shown from a menu tree: the chosen item's number among the
// shown items of its menu and the toolkit menu id of that menu (-1 both when never filled, 0
// when nothing was chosen), with the item and the menu, retained.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

class VTreeMenu;
class VTreeMenuItem;

// The menu id of a choice in the list of fonts a system font item shows: the chosen item is
// then an item titled with the font's name, in a menu of that id.
constexpr ulmo::sLONG kSystemFontMenuID = -1;

class VTreeMenuContextualResults {
public:
	VTreeMenuContextualResults();
	VTreeMenuContextualResults(const VTreeMenuContextualResults& inOther);
	VTreeMenuContextualResults& operator=(const VTreeMenuContextualResults& inOther);
	virtual ~VTreeMenuContextualResults();

	ulmo::sLONG fItemNumber = -1;
	ulmo::sLONG fMenuID = -1;
	ulmo::VRefPtr<VTreeMenuItem> fItem;
	ulmo::VRefPtr<VTreeMenu> fMenu;
};
