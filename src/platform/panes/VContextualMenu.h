#pragma once

// The toolkit's contextual menu: named menus added to it, the first one shown at a point as
// pop-up windows of the server (a sub-menu beside its item), tracked modally until the user
// chooses an item or takes the menu away. While it is shown the server's input goes to it;
// window updates go on to the sink that had them. Main thread only.
//
// A choice is the item's command identifier, its value, and the selected item id: the menu
// id of the menu that held the item in the high 16 bits, the item's number among the shown
// items of that menu in the low 16 bits.

#include "platform/base/VString.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VPaneEvent.h"

#include <functional>
#include <memory>
#include <vector>

namespace ulmo {

class VWindow;

class VContextualMenu : public IMenuDelegate {
public:
	explicit VContextualMenu(const VString& inName);
	~VContextualMenu() override;
	VContextualMenu(const VContextualMenu&) = delete;
	VContextualMenu& operator=(const VContextualMenu&) = delete;

	const VString& GetName() const { return fName; }
	// Takes the menu (owned); the first one added is the one shown. Null does nothing.
	void AddMenu(const VString& inName, VMenu* inMenu);
	VMenu* GetMenu(const VString& inName) const;
	VMenu* GetMainMenu() const { return fMenus.empty() ? nullptr : fMenus.front().fMenu.get(); }

	// States of the items of an identifier, in every added menu; false when none has it.
	bool SetItemChecked(const VString& inCommandID, bool inChecked);
	bool SetItemUniform(const VString& inCommandID, bool inUniform);
	bool SetItemDisabled(const VString& inCommandID, bool inDisabled);

	// Shows the main menu at the event's point (global) and tracks it; true when an item was
	// chosen. The default item (1-based among the shown items, else none) starts
	// highlighted.
	bool Show(const VPaneEvent& inEvent, sLONG inDefaultItem);
	// The point in the window's content coordinates (global without a window).
	bool Show(const VPoint& inWhere, const VWindow* inWindow, sLONG inDefaultItem);

	// The last choice; 0, empty and null when nothing was chosen.
	sLONG GetSelectedItemID() const { return fSelectedItemID; }
	const VString& GetSelectedCommandID() const { return fSelectedCommandID; }
	const VValueSingle* GetSelectedValue() const;
	VMenuItem* GetSelectedItem() const { return fSelectedItem; }

	// IMenuDelegate: the items built with this menu as their delegate tell it here.
	void MenuCommandChosen(const VString& inCommandID) override;

	// --- Tracking
	// The menu being shown, null when none.
	static VContextualMenu* GetTracking();
	// An input event of the server while the menu is shown.
	void HandleEvent(const VPaneEvent& inEvent);
	// Takes the menu away without a choice.
	void Dismiss();
	// The levels shown, from the main menu: each level's menu, window and highlighted row.
	sLONG CountOpenLevels() const { return sLONG(fLevels.size()); }
	const VMenu* GetOpenMenu(sLONG inLevel) const;
	VWindow* GetOpenWindow(sLONG inLevel) const;
	sLONG GetHighlightedItem(sLONG inLevel) const;
	// The global rectangle of a level's shown item (1-based among the shown items); empty
	// when there is none.
	VRect GetShownItemRect(sLONG inLevel, sLONG inShownItem) const;

	static constexpr double kRowHeight = 20;
	static constexpr double kSeparatorHeight = 8;

private:
	struct NamedMenu {
		VString fName;
		std::unique_ptr<VMenu> fMenu;
	};
	struct Level {
		const VMenu* fMenu = nullptr;
		VWindow* fWindow = nullptr; // retained by the server until closed
		sLONG fHighlighted = 0; // among the shown items, 0 for none
	};
	class Sink;

	template <class Fn>
	bool ForEachItem(const VString& inCommandID, Fn inFn);
	bool OpenLevel(const VMenu* inMenu, const VPoint& inTopLeft, sLONG inHighlighted);
	void CloseLevelsFrom(size_t inLevel);
	void DrawLevel(const Level& inLevel) const;
	// The level and shown item under a global point; false outside every level.
	bool HitTest(const VPoint& inWhere, size_t& outLevel, sLONG& outShownItem) const;
	void Activate(size_t inLevel, sLONG inShownItem);
	void Choose(const VMenu* inMenu, sLONG inShownItem);
	void Highlight(size_t inLevel, sLONG inShownItem);
	void MoveHighlight(int inStep);

	VString fName;
	std::vector<NamedMenu> fMenus;
	std::vector<Level> fLevels;
	bool fTracking = false;
	bool fMoved = false;
	VPoint fOpenedAt;
	sLONG fSelectedItemID = 0;
	VString fSelectedCommandID;
	VMenuItem* fSelectedItem = nullptr;
};

// The shown items of a menu (visible ones), 1-based; null outside.
VMenuItem* GetShownMenuItem(const VMenu& inMenu, sLONG inShownItem);
sLONG CountShownMenuItems(const VMenu& inMenu);

} // namespace ulmo
