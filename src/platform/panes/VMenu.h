#pragma once

// The frame library's menus as a model: a menu owns its items; an item is a command (with
// its command identifier and the delegate that hears of it), a separator, or a submenu it
// owns. Showing menus is the window layer's.

#include "platform/base/VString.h"
#include "platform/paint/VFont.h"

#include <memory>
#include <vector>

namespace ulmo {

class VMenu;

// Who is told of a chosen command; the caller's.
class IMenuDelegate {
public:
	virtual ~IMenuDelegate() = default;
	virtual void MenuCommandChosen(const VString& inCommandID) = 0;
};

enum EMenuItemStyle : sLONG {
	kMenuItemCommand = 0,
	kMenuItemSeparator = 1,
	kMenuItemSubMenu = 7
};

class VMenuItem {
public:
	VMenuItem(sLONG inStyle, const VString& inTitle = VString());
	~VMenuItem();
	VMenuItem(const VMenuItem&) = delete;
	VMenuItem& operator=(const VMenuItem&) = delete;

	sLONG GetStyle() const { return fStyle; }
	bool IsSeparator() const { return fStyle == kMenuItemSeparator; }
	const VString& GetTitle() const { return fTitle; }
	const VString& GetCommandID() const { return fCommandID; }
	void SetCommandID(const VString& inID) { fCommandID = inID; }
	IMenuDelegate* GetDelegate() const { return fDelegate; }
	void SetDelegate(IMenuDelegate* inDelegate) { fDelegate = inDelegate; }
	// Takes the menu (owned); null keeps none.
	void SetSubMenu(VMenu* inMenu);
	VMenu* GetSubMenu() const { return fSubMenu.get(); }
	// Null: the menu's font.
	void SetFont(const VFont* inFont);
	const VFont* GetFont() const { return fFont.get(); }
	// Tells the delegate; false for an item that is no command or has none.
	bool Choose() const;

private:
	sLONG fStyle;
	VString fTitle;
	VString fCommandID;
	IMenuDelegate* fDelegate = nullptr; // not owned
	std::unique_ptr<VMenu> fSubMenu;
	std::unique_ptr<VFont> fFont;
};

class VMenu {
public:
	VMenu() = default;
	VMenu(const VMenu&) = delete;
	VMenu& operator=(const VMenu&) = delete;

	// Takes the item (owned); null does nothing.
	void AppendItem(VMenuItem* inItem);
	sLONG CountItems() const { return sLONG(fItems.size()); }
	// 1-based; null outside 1..count.
	VMenuItem* GetItem(sLONG inIndex) const;
	// The command item of an identifier, searched through the submenus; null when none.
	VMenuItem* FindItemByCommandID(const VString& inID) const;
	void SetShowCheckmarks(bool inShow) { fShowCheckmarks = inShow; }
	bool GetShowCheckmarks() const { return fShowCheckmarks; }
	void SetEnableUsingCustomFont(bool inEnable) { fCustomFonts = inEnable; }
	bool GetEnableUsingCustomFont() const { return fCustomFonts; }

private:
	std::vector<std::unique_ptr<VMenuItem>> fItems;
	bool fShowCheckmarks = true;
	bool fCustomFonts = false;
};

} // namespace ulmo
