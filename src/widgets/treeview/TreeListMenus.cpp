/*
 * Turns a tree into nested menus whose commands carry numbers, and finds the tree item again from
 * such a number. Both walks count an item before its children, and one counter passed by reference
 * runs through all levels: A, its children B and C, then D are 1 to 4. With a maximum depth of -1
 * both walks stop at the same nesting, so an ID leads back to its item as long as the tree stays
 * unchanged.
 */
#include "widgets/treeview/TreeListMenus.h"

#include "platform/panes/VMenu.h"
#include "resources/MacFontNames.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeDescriptions.h"

#include <cstdlib>
#include <memory>

using ulmo::VFont;
using ulmo::VMenu;
using ulmo::VMenuItem;
using ulmo::VString;

VMenu* MakeMenuFromTreeLevel(const VTree* inTree, const VFont* inFont, const VQzLocalizationManager* inManager, VDBLanguageContext* inOwnerContext, const VString& inPrefix, ulmo::IMenuDelegate* inDelegate, int32_t& ioCounter, int32_t inMaxDepth, int32_t inDepth)
{
	auto menu = std::make_unique<VMenu>();
	VTreeItemIterator it(inTree);
	for (VTreeItem* item = it.Current(); item; item = it.Next()) {
		// Submenus and separators use up a number too, though only commands carry it, because the
		// search counts each item it passes.
		++ioCounter;
		menu->AppendItem(MakeMenuItemFromTreeItem(item, inFont, inManager, inOwnerContext, inPrefix, inDelegate, ioCounter, inMaxDepth, inDepth));
	}
	menu->SetShowCheckmarks(false);
	menu->SetEnableUsingCustomFont(inFont != nullptr);
	// Ownership passes to the caller; until here the unique_ptr frees a half-built menu if
	// something throws.
	return menu.release();
}

VMenuItem* MakeMenuItemFromTreeItem(const VTreeItem* inItem, const VFont* inFont, const VQzLocalizationManager* inManager, VDBLanguageContext* inOwnerContext, const VString& inPrefix, ulmo::IMenuDelegate* inDelegate, int32_t& ioCounter, int32_t inMaxDepth, int32_t inDepth)
{
	VString title;
	const VString& text = inItem->GetTextRef();
	if (!text.IsEmpty()) {
		if (!inManager || !inManager->ResolveReference(text, nullptr, inOwnerContext, title))
			title = text;
	}
	std::unique_ptr<VMenuItem> menuItem;
	// Lists read from outside are capped at this nesting already; built ones stop here too.
	bool deeper = inMaxDepth == -1 ? inDepth < kMaxTreeNesting : inDepth < inMaxDepth;
	// With a maximum depth of 1 no item opens into a submenu, as 1 < 1 is false.
	if (inItem->HasChildren() && deeper) {
		menuItem = std::make_unique<VMenuItem>(ulmo::kMenuItemSubMenu, title);
		menuItem->SetSubMenu(MakeMenuFromTreeLevel(inItem->PeekSublist(), inFont, inManager, inOwnerContext, inPrefix, inDelegate, ioCounter, inMaxDepth, inDepth + 1));
	} else if (title.EqualToStringRaw(VString("-"))) {
		// Decided on the resolved title, so a reference that resolves to a dash also gives a
		// separator.
		menuItem = std::make_unique<VMenuItem>(ulmo::kMenuItemSeparator);
	} else {
		menuItem = std::make_unique<VMenuItem>(ulmo::kMenuItemCommand, title);
		VString id = inPrefix;
		id.AppendLong(ioCounter);
		menuItem->SetCommandID(id);
		menuItem->SetDelegate(inDelegate);
	}
	if (inFont) {
		uint16_t flags = inItem->GetFlags();
		VString family = (flags & kTreeItemOwnFontName) ? inItem->GetFontName() : inFont->GetFamily();
		// The item's bold and italic are added to the font's style; they cannot take away what it
		// has.
		uint32_t style = (flags & kTreeItemOwnStyle) ? (inFont->GetStyle() | (MacStyleToFontFace(uint8_t(inItem->GetStyle())) & (ulmo::kFontBold | ulmo::kFontItalic))) : inFont->GetStyle();
		double size = (flags & kTreeItemOwnFontSize) ? inItem->GetFontSize() : inFont->GetSize();
		if (flags & (kTreeItemOwnFontName | kTreeItemOwnStyle | kTreeItemOwnFontSize)) {
			VFont own(family, size, style);
			menuItem->SetFont(&own);
		}
	}
	return menuItem.release();
}

VMenu* MakeMenuFromTree(const VTree* inTree, const VFont* inFont, const VQzLocalizationManager* inManager, VDBLanguageContext* inOwnerContext, const VString& inPrefix, ulmo::IMenuDelegate* inDelegate, int32_t inMaxDepth)
{
	int32_t counter = 0;
	return MakeMenuFromTreeLevel(inTree, inFont, inManager, inOwnerContext, inPrefix, inDelegate, counter, inMaxDepth, 1);
}

namespace {

const VTreeItem* FindNumberedTreeItem(const VTree* inList, int32_t& ioCountdown, int32_t inDepth)
{
	if (!inList || inDepth > kMaxTreeNesting)
		return nullptr;
	VTreeItemIterator it(inList);
	for (const VTreeItem* item = it.Current(); item; item = it.Next()) {
		// The inner calls share this countdown: a search for 4 in the example falls to 3 at A, 2
		// at B, 1 at C and 0 at D.
		if (--ioCountdown == 0)
			return item;
		if (const VTreeItem* inner = FindNumberedTreeItem(item->PeekSublist(), ioCountdown, inDepth + 1))
			return inner;
	}
	return nullptr;
}

} // namespace

const VTreeItem* FindTreeItemOfMenuCommand(const VTree* inTree, const VString& inCommandID, const VString& inPrefix)
{
	if (!inCommandID.BeginsWith(inPrefix))
		return nullptr;
	// Positions count from 1: with the prefix "ab", "ab17" is read from position 3 for 2
	// characters. Text without digits gives 0, refused below.
	int32_t countdown = int32_t(std::strtol(inCommandID.GetSubString(inPrefix.GetLength() + 1, inCommandID.GetLength() - inPrefix.GetLength()).ToUTF8().c_str(), nullptr, 10));
	return countdown > 0 ? FindNumberedTreeItem(inTree, countdown, 1) : nullptr;
}
