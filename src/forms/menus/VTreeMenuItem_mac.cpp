// Menu trees installed into the emulation's menus: each item that opens a submenu becomes an
// emulated menu of its own (hierarchical below a parent item), the others items of their
// parent's menu.

#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "forms/menus/ShortcutKeys.h"
#include "platform/paint/VFont.h"

#include <vector>

using namespace ulmo;

namespace {

// The emulation's texts hold 255 characters.
VString EmulationText(const VString& inText) { return inText.GetLength() > 255 ? inText.GetSubString(1, 255) : inText; }

// A single letter is upper-cased first, so "s" and "S" give the same shortcut; longer keys are
// looked up by name. An empty key leaves the line's shortcut and modifiers untouched.
void SetItemShortcut(MenuHandle inMenu, int16_t inItem, const VString& inKey, sLONG inModifiers)
{
	if (inKey.IsEmpty())
		return;
	uint8_t command = 0;
	if (inKey.GetLength() == 1) {
		UniChar c = inKey[0];
		if (c >= 'a' && c <= 'z')
			c = UniChar(c - 'a' + 'A');
		// Stays 0 when the character has no emulation key, and the line then gets no command
		// character.
		int16_t key = 0;
		if (CharacterToEmulationKey(c, key))
			command = uint8_t(key);
	} else {
		command = uint8_t(ShortcutNameToEmulationKey(inKey, false));
	}
	SetItemCmd(inMenu, inItem, command);
	uint8_t modifiers = 0;
	if (inModifiers & kMenuModifierShift)
		modifiers |= kMenuShiftModifier;
	if (inModifiers & kMenuModifierAlt)
		modifiers |= kMenuOptionModifier;
	// The Menu Manager implies the Command key unless this bit is set. A one-character key keeps
	// it whatever the accelerator bit says; a named key without the accelerator bit works alone.
	if (inKey.GetLength() != 1 && !(inModifiers & kMenuModifierAccelerator))
		modifiers |= kMenuNoCommandModifier;
	SetMenuItemModifiers(inMenu, inItem, modifiers);
}

} // namespace

// inItemNumber must be one past the menu's last line: a separator goes in at that place but other
// items are appended at the end, and the state, style and shortcut are then set by that number.
void VTreeMenuItem::FillMacMenuItem(MenuHandle inMenu, sLONG inItemNumber, VDBLanguageContext* inContext)
{
	const int16_t item = int16_t(inItemNumber);
	if (IsSeparator()) {
		// In the classic notation: the emulation marks it a separator line.
		InsertMenuItem(inMenu, VString("(-"), int16_t(item - 1));
		DisableMenuItem(inMenu, item);
	} else {
		const sLONG link = GetDistantChildrenID();
		// The link to another bar is resolved here, at filling time, and before the title is read,
		// because an untitled item takes the linked bar's name.
		if (link > 0) {
			VRefPtr<VTreeMenu> linked;
			if (VTreeMenuManager* manager = GetTreeMenuManager())
				manager->FindMenuBarByID(linked, link);
			if (linked) {
				SetSubMenu(linked.Get());
				if (GetTitle().IsEmpty())
					SetTitle(linked->GetDistantName(), false);
			}
		}
		VString title;
		GetDisplayTitle(title, inContext);
		// The line is made with a placeholder, then given its real title by SetMenuItemText, which
		// takes the text as it is, so characters such as "/" or "(" stay part of the title.
		MacAppendMenuItemText(inMenu, VString("a"));
		SetMenuItemText(inMenu, CountMenuItems(inMenu), EmulationText(title));
	}
	SetMacItemState(inMenu, item);
	SetItemStyle(inMenu, item, uint8_t(GetStyle()));
	VString key;
	GetShortcutKey(key);
	SetItemShortcut(inMenu, item, key, GetModifiers());
	if (IsSystemFontItem()) {
		VString defaultFont;
		GetSystemFontDefault(defaultFont);
		FillFontSubMenu(defaultFont);
	}
}

// Also run on lines filled earlier, so state 0 has to clear an old mark and both enabled and
// disabled are written out. A check state outside 0 to 2 leaves the mark alone.
void VTreeMenuItem::SetMacItemState(MenuHandle inMenu, int16_t inItem) const
{
	switch (GetChecked()) {
		case 0:
			CheckMenuItem(inMenu, inItem, false);
			break;
		case 1:
			CheckMenuItem(inMenu, inItem, true);
			break;
		case 2:
			SetItemMark(inMenu, inItem, 12);
			break;
		default:
			break;
	}
	// An item of a group the user is not in shows, disabled.
	if (IsEnabled() && !IsSeparator() && IsAllowedToCurrentUser())
		EnableMenuItem(inMenu, inItem);
	else
		DisableMenuItem(inMenu, inItem);
}

// Works in place, without rebuilding. The emulated menu is held as a bare handle, so it is checked
// to be live before use.
void VTreeMenuItem::UpdateMacSubMenuStates()
{
	VRefPtr<VTreeMenu> sub(GetSubMenu(), false);
	if (!sub || !fMacSubMenu || !EmuIsLiveMenu(fMacSubMenu))
		return;
	std::vector<VRefPtr<VTreeMenuItem>> shown;
	for (sLONG position = 1; position <= sub->CountItems(); ++position)
		if (VRefPtr<VTreeMenuItem> item(sub->GetItem(position), false); item && item->IsVisible())
			shown.push_back(std::move(item));
	// Items shown or hidden since the menu was filled: its items no longer match one for one.
	if (shown.size() != size_t(CountMenuItems(fMacSubMenu)))
		return;
	for (size_t i = 0; i < shown.size(); ++i) {
		const auto number = int16_t(i + 1);
		// A line that opens a sub-menu has only its enabled state refreshed here; its own lines
		// follow through the recursion.
		if (!shown[i]->HasSubMenu()) {
			shown[i]->SetMacItemState(fMacSubMenu, number);
			continue;
		}
		if (shown[i]->IsEnabled() && shown[i]->IsAllowedToCurrentUser())
			EnableMenuItem(fMacSubMenu, number);
		else
			DisableMenuItem(fMacSubMenu, number);
		shown[i]->UpdateMacSubMenuStates();
	}
}

void VTreeMenu::UpdateMacMenuStates()
{
	for (sLONG position = 1; position <= CountItems(); ++position)
		if (VRefPtr<VTreeMenuItem> item(GetItem(position), false); item)
			item->UpdateMacSubMenuStates();
}

void VTreeMenuItem::FillFontSubMenu(const VString& inDefaultFont)
{
	const std::vector<VString> names = VFont::GetFontNameListForContextualMenu();
	if (names.empty())
		return;
	VRefPtr<VTreeMenu> menu = NewTreeMenu(GetHost());
	if (!menu)
		return;
	for (const VString& name : names) {
		VRefPtr<VTreeMenuItem> item(menu->InsertNewItem(name, menu->CountItems() + 1, false), false);
		if (!item)
			continue;
		item->SetFontName(name);
		if (name == inDefaultFont)
			item->SetChecked(1);
	}
	// Attached only once filled, so an early return above leaves the item's previous sub-menu in
	// place.
	SetSubMenu(menu.Get());
	menu->SetCustomDataLong(-1);
}

// The ID is taken before the sub-menu is filled, and the counter is shared by the whole recursion.
// Starting at 1 with all IDs free, a first menu gets 1, the one sub-menu inside it 2, and the next
// top-level menu 3.
void VTreeMenuItem::InstallInMacMenu(MenuHandle inParentMenu, sLONG inItemNumber, VQzMenuBar* ioBar, sLONG& ioNextMenuID, VDBLanguageContext* inContext)
{
	// A top-level item without a sub-menu does not stop here: it still becomes an emulated menu,
	// an empty one.
	if (!HasSubMenu() && inParentMenu) {
		FillMacMenuItem(inParentMenu, inItemNumber, inContext);
		fModified = false;
		return;
	}
	VRefPtr<VTreeMenu> sub(GetSubMenu(), false);
	const bool choosable = IsEnabled() && IsAllowedToCurrentUser();
	const sLONG menuID = VTreeMenu::NextFreeMenuID(ioBar, ioNextMenuID);
	fMacSubMenuID = menuID;
	VString title;
	GetDisplayTitle(title, inContext);
	if (title.IsEmpty() && sub) {
		VTreeMenuItem probe(sub->GetDistantName(), GetHost());
		(void)probe.GetLocalizedTitle(title, inContext);
	}
	fMacSubMenu = NewMenu(int16_t(menuID), EmulationText(title));
	// A hierarchical menu joins the list without a title in the bar; 0 puts a top-level menu after
	// the existing ones.
	const sLONG before = inParentMenu ? kInsertHierarchicalMenu : 0;
	if (ioBar)
		ioBar->InsertMenu(fMacSubMenu, before, true);
	else
		InsertMenu(fMacSubMenu, int16_t(before));
	if (inParentMenu) {
		MacInsertMenuItemText(inParentMenu, VString("a"), int16_t(inItemNumber - 1));
		SetMenuItemText(inParentMenu, int16_t(inItemNumber), EmulationText(title));
		// The parent line finds its sub-menu by this ID alone, so it must equal the ID given to
		// NewMenu.
		SetMenuItemHierarchicalID(inParentMenu, int16_t(inItemNumber), int16_t(menuID));
		if (!choosable)
			DisableMenuItem(inParentMenu, int16_t(inItemNumber));
	}
	if (sub) {
		// A sub-menu shown once already is filled again into its new emulated menu.
		sub->SetModified(true);
		sub->FillMacMenu(fMacSubMenu, ioBar, ioNextMenuID, inContext);
	}
	// Item 0 stands for the whole menu.
	if (!choosable)
		DisableMenuItem(fMacSubMenu, 0);
	fModified = false;
}

void VTreeMenu::FillMacMenu(MenuHandle inMenu, VQzMenuBar* ioBar, sLONG& ioNextMenuID, VDBLanguageContext* inContext)
{
	// An unmodified menu is not filled again, which would append its lines a second time.
	if (!IsModified())
		return;
	sLONG hidden = 0;
	for (sLONG position = 1; position <= CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> item(GetItem(position), false);
		if (!item)
			continue;
		if (!item->IsVisible()) {
			++hidden;
			continue;
		}
		item->InstallInMacMenu(inMenu, position - hidden, ioBar, ioNextMenuID, inContext);
	}
	fModified = false;
}

bool VTreeMenu::IsShownInNativeBar() const { return fMenuBar && fMenuBar->IsCurrentBar(); }

// Returns the bar with a reference for the caller. A modified tree gets a new bar rather than a
// refill of the old one.
VQzMenuBar* VTreeMenu::GetMenuBar(VDBLanguageContext* inContext, sLONG inFirstMenuID)
{
	if (!fMenuBar || IsModified()) {
		const bool first = !fMenuBar;
		fMenuBar = VRefPtr<VQzMenuBar>(new VQzMenuBar(0), false);
		// A first bar is empty, so the tree is marked modified to make the test below fill it.
		if (first) {
			fModified = true;
			fStamp = NextChangeStamp();
		}
	}
	if (IsModified()) {
		InstallAllInMenuBar(inContext, fMenuBar.Get(), inFirstMenuID);
		// Read after the build, so stamps the items take while being installed count as built.
		fBuiltStamp = GetNewestStamp();
	}
	if (fMenuBar->IsCurrentBar())
		DrawMenuBar();
	fMenuBar->Retain();
	return fMenuBar.Get();
}

void VTreeMenu::InstallAllInMenuBar(VDBLanguageContext* inContext, VQzMenuBar* ioBar, sLONG inFirstMenuID)
{
	sLONG next = inFirstMenuID;
	for (sLONG position = 1; position <= CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> item(GetItem(position), false);
		if (!item || !item->IsVisible())
			continue;
		item->InstallInMacMenu(nullptr, position, ioBar, next, inContext);
		item->SetModifiedFlag(false);
	}
	fModified = false;
}

// Skips each position whose source item already has its sub-menu in the named bar, and installs
// the other visible items. Without a source, all visible items are installed.
void VTreeMenu::InstallChanged(VDBLanguageContext* inContext, VQzMenuBar* ioBar, sLONG& ioNextMenuID, const VString& inMenuBarName, const VTreeMenu* inSource)
{
	for (sLONG position = 1; position <= CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> sourceItem(inSource ? inSource->GetItem(position) : nullptr, false);
		if (sourceItem && HasSubMenuInMenuBar(sourceItem.Get(), inMenuBarName)) {
			++ioNextMenuID;
			continue;
		}
		VRefPtr<VTreeMenuItem> item(GetItem(position), false);
		if (!item || !item->IsVisible())
			continue;
		item->InstallInMacMenu(nullptr, position, ioBar, ioNextMenuID, inContext);
		item->SetModifiedFlag(false);
	}
	SetModified(false);
}

// With the counter at 5 and IDs 5 and 6 in use, returns 7 and leaves the counter at 8. A null bar
// means the current menu list is searched.
sLONG VTreeMenu::NextFreeMenuID(VQzMenuBar* inBar, sLONG& ioNextMenuID)
{
	sLONG id = ioNextMenuID;
	while (inBar ? inBar->ContainsMenuID(id) : GetMenuHandle(int16_t(id)) != nullptr)
		++id;
	ioNextMenuID = id + 1;
	return id;
}

// Searches depth first; the item found carries a reference the caller must release.
VTreeMenuItem* VTreeMenu::FindItemOfMenuCommand(sLONG inCommand) const
{
	const sLONG menuID = MenuCommandID(inCommand);
	const sLONG itemNumber = MenuCommandItem(inCommand);
	for (sLONG position = 1; position <= CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> item(GetItem(position), false);
		if (!item || (!item->HasSubMenu() && !item->GetMacSubMenu()))
			continue;
		VRefPtr<VTreeMenu> sub(item->GetSubMenu(), false);
		// The handle is tested too, because an item never installed still has menu ID 0.
		if (item->GetMacSubMenuID() == menuID && item->GetMacSubMenu()) {
			if (!sub)
				return nullptr;
			// The emulated menu shows the visible items only.
			return sub->GetItem(itemNumber, true);
		}
		if (sub) {
			if (VTreeMenuItem* found = sub->FindItemOfMenuCommand(inCommand))
				return found;
		}
	}
	return nullptr;
}
