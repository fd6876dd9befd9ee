#pragma once

// Menus built from a hierarchical list: its items become the menu's items and their sublists
// submenus. Every item takes the next number of a running counter, depth first; a command's
// identifier is the caller's prefix followed by its number, so the caller can tell which item
// was chosen. Texts are localisation references when a manager is given.

#include "platform/base/VString.h"

#include <cstdint>

namespace ulmo {
class IMenuDelegate;
class VFont;
class VMenu;
class VMenuItem;
}

class VDBLanguageContext;
class VQzLocalizationManager;
class VTree;
class VTreeItem;

// A maximum depth of -1 is unlimited. New objects, owned by the caller.
ulmo::VMenu* MakeMenuFromTreeLevel(const VTree* inTree, const ulmo::VFont* inFont, const VQzLocalizationManager* inManager, VDBLanguageContext* inOwnerContext, const ulmo::VString& inPrefix, ulmo::IMenuDelegate* inDelegate, int32_t& ioCounter, int32_t inMaxDepth, int32_t inDepth);
ulmo::VMenuItem* MakeMenuItemFromTreeItem(const VTreeItem* inItem, const ulmo::VFont* inFont, const VQzLocalizationManager* inManager, VDBLanguageContext* inOwnerContext, const ulmo::VString& inPrefix, ulmo::IMenuDelegate* inDelegate, int32_t& ioCounter, int32_t inMaxDepth, int32_t inDepth);
// The whole list from depth 1, the counter starting at 0.
ulmo::VMenu* MakeMenuFromTree(const VTree* inTree, const ulmo::VFont* inFont, const VQzLocalizationManager* inManager, VDBLanguageContext* inOwnerContext, const ulmo::VString& inPrefix, ulmo::IMenuDelegate* inDelegate, int32_t inMaxDepth = -1);
// The item a menu made by MakeMenuFromTree with inPrefix names by its command ID (items count
// depth first from 1, each before its sublist); null for another ID.
const VTreeItem* FindTreeItemOfMenuCommand(const VTree* inTree, const ulmo::VString& inCommandID, const ulmo::VString& inPrefix);
