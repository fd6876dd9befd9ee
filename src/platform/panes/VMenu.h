#pragma once

// The frame library's menus as a model: a menu owns its items; an item is a command (with
// its command identifier and the delegate that hears of it), a separator, or a submenu it
// owns. Showing menus is the window layer's.

#include "platform/base/VString.h"
#include "platform/base/VValue.h"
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

	// --- States as shown: a disabled item cannot be chosen, a hidden one takes no row, a
	// checked item not uniform shows the mixed mark.
	bool IsEnabled() const { return fEnabled; }
	void SetEnabled(bool inEnabled) { fEnabled = inEnabled; }
	bool IsChecked() const { return fChecked; }
	void SetChecked(bool inChecked) { fChecked = inChecked; }
	bool IsUniform() const { return fUniform; }
	void SetUniform(bool inUniform) { fUniform = inUniform; }
	bool IsVisible() const { return fVisible; }
	void SetVisible(bool inVisible) { fVisible = inVisible; }
	// The key (one character or a key name) and the modifier flags shown beside the title.
	void SetShortcut(const VString& inKey, uint32_t inModifiers);
	const VString& GetShortcutKey() const { return fShortcutKey; }
	uint32_t GetShortcutModifiers() const { return fShortcutModifiers; }
	// The value the caller reads back when the item is chosen (copied; null: none).
	void SetValue(const VValueSingle* inValue);
	const VValueSingle* GetValue() const { return fValue.get(); }

private:
	sLONG fStyle;
	VString fTitle;
	VString fCommandID;
	IMenuDelegate* fDelegate = nullptr; // not owned
	std::unique_ptr<VMenu> fSubMenu;
	std::unique_ptr<VFont> fFont;
	std::unique_ptr<VValueSingle> fValue;
	VString fShortcutKey;
	uint32_t fShortcutModifiers = 0;
	bool fEnabled = true;
	bool fChecked = false;
	bool fUniform = true;
	bool fVisible = true;
};

// Shortcut modifier flags of a toolkit item.
enum : uint32_t {
	kMenuShortcutShift = 0x02,
	kMenuShortcutAlt = 0x08,
	kMenuShortcutCtrl = 0x10
};

class VMenu {
public:
	// Each menu gets a menu id of its own, 1 to 32767, the next one wrapping round.
	VMenu();
	VMenu(const VMenu&) = delete;
	VMenu& operator=(const VMenu&) = delete;

	// Takes the item (owned); null does nothing.
	void AppendItem(VMenuItem* inItem);
	sLONG CountItems() const { return sLONG(fItems.size()); }
	// 1-based; null outside 1..count.
	VMenuItem* GetItem(sLONG inIndex) const;
	// The command item of an identifier, searched through the submenus; null when none.
	VMenuItem* FindItemByCommandID(const VString& inID) const;
	// The item of an identifier, of any style (a sub-menu's item by the identifier it was
	// given), searched through the submenus; null when none.
	VMenuItem* GetItemByCommandID(const VString& inID) const;
	// The menu id; a choice names its menu by it.
	sLONG GetMenuID() const { return fMenuID; }
	// The menu of an id, this one or a submenu at any depth; null when none.
	const VMenu* FindMenuByID(sLONG inMenuID) const;
	// False: the items show the states they were given, asked of no one before showing.
	void SetNeedCheckState(bool inNeed) { fNeedCheckState = inNeed; }
	bool GetNeedCheckState() const { return fNeedCheckState; }
	void SetShowCheckmarks(bool inShow) { fShowCheckmarks = inShow; }
	bool GetShowCheckmarks() const { return fShowCheckmarks; }
	void SetEnableUsingCustomFont(bool inEnable) { fCustomFonts = inEnable; }
	bool GetEnableUsingCustomFont() const { return fCustomFonts; }

private:
	std::vector<std::unique_ptr<VMenuItem>> fItems;
	sLONG fMenuID;
	bool fNeedCheckState = true;
	bool fShowCheckmarks = true;
	bool fCustomFonts = false;
};

} // namespace ulmo
