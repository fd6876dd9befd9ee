/*
 * Holds menus as trees: a menu owns its items, and an item owns its submenu, font and value.
 * Searches go depth first in item order, testing an item before its submenu, so the first match
 * wins. Choosing a command hands its ID to the item's delegate.
 */
#include "platform/panes/VMenu.h"

#include <atomic>

namespace ulmo {

namespace {

std::atomic<sLONG> sLastMenuID{ 0 };

sLONG NextMenuID()
{
	sLONG last = sLastMenuID.load();
	sLONG next;
	do {
		// IDs run from 1 to 32767 and then start again at 1, so they can repeat in a long run.
		// When another thread takes the number first, the failed exchange reloads last and the
		// loop tries the next one.
		next = last >= 32767 ? 1 : last + 1;
	} while (!sLastMenuID.compare_exchange_weak(last, next));
	return next;
}

} // namespace

VMenuItem::VMenuItem(sLONG inStyle, const VString& inTitle)
	: fStyle(inStyle)
	, fTitle(inTitle)
{}

VMenuItem::~VMenuItem() = default;

void VMenuItem::SetSubMenu(VMenu* inMenu)
{
	// Null keeps the submenu already there; a new one deletes it.
	if (inMenu)
		fSubMenu.reset(inMenu);
}

void VMenuItem::SetFont(const VFont* inFont)
{
	fFont = inFont ? std::make_unique<VFont>(*inFont) : nullptr;
}

bool VMenuItem::Choose() const
{
	if (fStyle != kMenuItemCommand || !fDelegate)
		return false;
	fDelegate->MenuCommandChosen(fCommandID);
	return true;
}

void VMenuItem::SetShortcut(const VString& inKey, uint32_t inModifiers)
{
	fShortcutKey = inKey;
	fShortcutModifiers = inModifiers;
}

void VMenuItem::SetValue(const VValueSingle* inValue)
{
	fValue.reset(inValue ? inValue->CloneSingle() : nullptr);
}

VMenu::VMenu()
	: fMenuID(NextMenuID())
{}

void VMenu::AppendItem(VMenuItem* inItem)
{
	if (inItem)
		fItems.emplace_back(inItem);
}

VMenuItem* VMenu::GetItem(sLONG inIndex) const
{
	// Indexes start at 1: item 1 is fItems[0], and 0 or anything past the count gives null.
	return (inIndex >= 1 && inIndex <= CountItems()) ? fItems[size_t(inIndex - 1)].get() : nullptr;
}

VMenuItem* VMenu::FindItemByCommandID(const VString& inID) const
{
	for (const std::unique_ptr<VMenuItem>& item : fItems) {
		if (item->GetStyle() == kMenuItemCommand && item->GetCommandID().EqualToStringRaw(inID))
			return item.get();
		if (VMenu* sub = item->GetSubMenu()) {
			if (VMenuItem* found = sub->FindItemByCommandID(inID))
				return found;
		}
	}
	return nullptr;
}

VMenuItem* VMenu::GetItemByCommandID(const VString& inID) const
{
	for (const std::unique_ptr<VMenuItem>& item : fItems) {
		// Wider than FindItemByCommandID: any style but a separator matches, though an item with
		// an empty ID never does.
		if (!item->IsSeparator() && !item->GetCommandID().IsEmpty() && item->GetCommandID().EqualToStringRaw(inID))
			return item.get();
		if (VMenu* sub = item->GetSubMenu()) {
			if (VMenuItem* found = sub->GetItemByCommandID(inID))
				return found;
		}
	}
	return nullptr;
}

const VMenu* VMenu::FindMenuByID(sLONG inMenuID) const
{
	if (fMenuID == inMenuID)
		return this;
	for (const std::unique_ptr<VMenuItem>& item : fItems) {
		if (const VMenu* sub = item->GetSubMenu()) {
			if (const VMenu* found = sub->FindMenuByID(inMenuID))
				return found;
		}
	}
	return nullptr;
}

} // namespace ulmo
