// The toolkit's side of menu trees: toolkit menus built from a tree, shown as contextual
// menus, and the choice mapped back to the tree's items.

#include "forms/menus/IQzMenuBarHost.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuContextualResults.h"
#include "forms/menus/VTreeMenuItem.h"

#include "database/application/VQzDatabase.h"
#include "forms/actions/StandardActions.h"
#include "resources/MacFontNames.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VWindow.h"

#include <memory>
#include <string>

using namespace ulmo;

// Builds toolkit menus from a menu tree, shows them as a contextual menu and maps the choice back
// to a tree item. MakeVMenu and MakeVMenuItem call each other down the tree, and each menu
// remembers the ID of the toolkit menu made from it. ShowContextual has to build before it
// searches, because FindMenuByMenuID compares those remembered IDs.
VTreeMenuContextualResults::VTreeMenuContextualResults() = default;
VTreeMenuContextualResults::VTreeMenuContextualResults(const VTreeMenuContextualResults& inOther) = default;
VTreeMenuContextualResults& VTreeMenuContextualResults::operator=(const VTreeMenuContextualResults& inOther) = default;
VTreeMenuContextualResults::~VTreeMenuContextualResults() = default;

// Makes the toolkit item for one tree item, with its sub-menu if it has one. The caller owns the
// result. The font flag is only ever raised, so one styled item is enough to mark the whole menu.
VMenuItem* VTreeMenuItem::MakeVMenuItem(const VFont* inFont, const VQzLocalizationManager* inManager, VDBLanguageContext* inContext, const VString& inCommandPrefix, IMenuDelegate* inDelegate, sLONG inItemNumber, bool& ioCustomFontUsed)
{
	VString title = GetTitle();
	// A title that does not resolve is shown as it stands.
	if (!title.IsEmpty() && inManager) {
		VString resolved;
		if (inManager->ResolveReference(title, nullptr, inContext, resolved))
			title = resolved;
	}
	std::unique_ptr<VMenuItem> item;
	// A system font item lists the system's fonts anew, the default one checked; a font
	// chosen there comes back in a menu of id kSystemFontMenuID.
	if (IsSystemFontItem()) {
		VString defaultFont;
		GetSystemFontDefault(defaultFont);
		FillFontSubMenu(defaultFont);
		if (VRefPtr<VTreeMenu> fonts(GetSubMenu(), false); fonts)
			fonts->SetID(kSystemFontMenuID);
	}
	if (HasSubMenu()) {
		item = std::make_unique<VMenuItem>(kMenuItemSubMenu, title);
		if (VRefPtr<VTreeMenu> sub(GetSubMenu(), false); sub)
			item->SetSubMenu(sub->MakeVMenu(inFont, inManager, inContext, inCommandPrefix, inDelegate));
	} else if (IsSeparator()) {
		item = std::make_unique<VMenuItem>(kMenuItemSeparator);
	} else {
		item = std::make_unique<VMenuItem>(kMenuItemCommand, title);
		VString action;
		GetStandardActionName(action);
		// Quit and the settings get fixed command names; other commands get the prefix and their
		// position, such as "contextual3" for the third item. Positions start again in each
		// sub-menu, so such a name is not unique in the tree.
		if (action == StandardActions::kActionQuit)
			item->SetCommandID(VString("Quit"));
		else if (action == StandardActions::kActionDatabaseSettings)
			item->SetCommandID(VString("Preferences"));
		else
			item->SetCommandID(VString(inCommandPrefix.ToUTF8() + std::to_string(inItemNumber)));
		item->SetDelegate(inDelegate);
	}
	item->SetEnabled(IsEnabled());
	// A mixed state (2) shows unchecked.
	item->SetChecked(GetChecked() == 1);
	item->SetUniform(IsUniform());
	item->SetVisible(IsVisible());
	VString key;
	GetShortcutKey(key);
	if (!key.IsEmpty()) {
		uint32_t modifiers = 0;
		const sLONG flags = GetModifiers();
		if (flags & kMenuModifierShift)
			modifiers |= kMenuShortcutShift;
		if (flags & kMenuModifierAlt)
			modifiers |= kMenuShortcutAlt;
		// A key of one character takes Ctrl even without the accelerator flag: "K" becomes Ctrl+K,
		// while "F5" stays plain unless the flag is set.
		if ((flags & kMenuModifierAccelerator) || key.GetLength() == 1)
			modifiers |= kMenuShortcutCtrl;
		item->SetShortcut(key, modifiers);
	}
	const sLONG style = GetStyle();
	if (style != 0 && inFont) {
		const uint16_t face = MacStyleToFontFace(uint8_t(style));
		// Only bold and italic are kept from the style; family and size come from the menu's font.
		const VFont derived(inFont->GetFamily(), inFont->GetSize(), uint32_t(face) & (kFontBold | kFontItalic));
		item->SetFont(&derived);
		ioCustomFontUsed = true;
	}
	return item.release();
}

// Builds the whole tree below this menu and hands ownership to the caller. Building again
// overwrites the remembered IDs, so a choice can be mapped back only for the latest build.
VMenu* VTreeMenu::MakeVMenu(const VFont* inFont, const VQzLocalizationManager* inManager, VDBLanguageContext* inContext, const VString& inCommandPrefix, IMenuDelegate* inDelegate)
{
	auto menu = std::make_unique<VMenu>();
	// The toolkit menu's own font serves when none is given.
	const VFont ownFont(VString("DejaVu Sans"), 12);
	const VFont* font = inFont ? inFont : &ownFont;
	// Belongs to this level alone: a styled item in a sub-menu turns custom fonts on there, not
	// here.
	bool customFont = false;
	const sLONG count = CountItems();
	for (sLONG number = 1; number <= count; ++number) {
		VRefPtr<VTreeMenuItem> item(GetItem(number), false);
		if (!item)
			continue;
		menu->AppendItem(item->MakeVMenuItem(font, inManager, inContext, inCommandPrefix, inDelegate, number, customFont));
	}
	fVMenuID = menu->GetMenuID();
	menu->SetEnableUsingCustomFont(customFont);
	return menu.release();
}

// Searches this menu and then its sub-menus, depth first. The result is retained for the caller,
// who must release it. The holder is the item of this menu that leads to the match, however deep
// that lies, and is left untouched when this menu itself matches.
VTreeMenu* VTreeMenu::FindMenuByMenuID(sLONG inMenuID, VRefPtr<VTreeMenuItem>* outHolder) const
{
	if (fVMenuID == inMenuID) {
		const_cast<VTreeMenu*>(this)->Retain();
		return const_cast<VTreeMenu*>(this);
	}
	const sLONG count = CountItems();
	for (sLONG position = 1; position <= count; ++position) {
		VRefPtr<VTreeMenuItem> item(GetItem(position), false);
		if (!item || !item->HasSubMenu())
			continue;
		VRefPtr<VTreeMenu> sub(item->GetSubMenu(), false);
		if (!sub)
			continue;
		if (VTreeMenu* found = sub->FindMenuByMenuID(inMenuID, nullptr)) {
			if (outHolder)
				*outHolder = item;
			return found;
		}
	}
	return nullptr;
}

// Shows the tree at the given point and returns once Show has ended. When nothing is chosen, both
// numbers are 0 and the item and menu are null.
VTreeMenuContextualResults VTreeMenu::ShowContextual(IQzDataEntryContext* inForm, sLONG inX, sLONG inY, sLONG inDefaultItem)
{
	VQzDatabase* host = GetHost();
	const VQzLocalizationManager* localization = host ? host->GetLocalizationManager() : nullptr;
	if (!localization)
		localization = GetApplicationLocalizationManager();
	// Which of the form's members carries a language context is the form runtime's: the
	// titles resolve without one.
	(void)inForm;
	VContextualMenu contextual(VString("contextual"));
	VMenu* built = MakeVMenu(nullptr, localization, nullptr, VString("contextual"), &contextual);
	built->SetNeedCheckState(false);
	contextual.AddMenu(VString("contextual"), built);
	// Show works from a mouse event, so a left press at the requested point is made up for it.
	VPaneEvent event;
	event.fType = kMouseDownEvent;
	event.fButton = VMouseButton::kLeft;
	event.fModifiers = 0;
	event.fWhere = { double(inX), double(inY) };
	event.fTime = VWindowMgr::GetTime();
	IQzMenuBarHost* shell = GetMenuBarHost();
	// Process switching is held for as long as the menu is open and must be let go whether or not
	// an item was chosen.
	if (shell)
		shell->HoldProcessSwitching(true);
	const bool chosen = contextual.Show(event, inDefaultItem);
	if (shell)
		shell->HoldProcessSwitching(false);
	VTreeMenuContextualResults results;
	// The selected ID packs the menu's ID in the high 16 bits and the item number in the low 16:
	// 0x00050003 is item 3 of menu 5. The unsigned cast keeps a menu ID above 32767 from turning
	// negative in the shift.
	results.fItemNumber = chosen ? sLONG(uint32_t(contextual.GetSelectedItemID()) & 0xFFFF) : 0;
	results.fMenuID = chosen ? sLONG(uint32_t(contextual.GetSelectedItemID()) >> 16) : 0;
	if (chosen) {
		VRefPtr<VTreeMenu> menu(FindMenuByMenuID(results.fMenuID), false);
		if (menu) {
			results.fItem = VRefPtr<VTreeMenuItem>(menu->GetItem(results.fItemNumber, true), false);
			results.fMenu = menu;
		}
	}
	return results;
}
