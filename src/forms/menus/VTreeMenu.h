#pragma once

// A menu: a reference-counted tree of items over a hierarchical list. Each top-level list item
// is one item of the menu; the list's bag holds the menu's attributes ("Qz_id", "DistantID",
// "DistantName" ...). Every menu is registered with the menu manager under a reference of its
// own from its construction to its destruction.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"
#include "platform/emulation/MacMenus.h"
#include "forms/menus/VQzMenuBar.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class IQzDataEntryContext;
class VDBLanguageContext;
class VQzDatabase;
class VQzLocalizationManager;
class VQzPictureProxy;
class VTree;
class VTreeItem;
class VTreeMenuItem;
class VTreeMenuContextualResults;
class VQzMenuBar;
namespace ulmo {
class IMenuDelegate;
class VFont;
class VJSONValue;
class VMenu;
class VStream;
}

namespace MenuKeys {
inline constexpr const char* kID = "Qz_id";
inline constexpr const char* kResourceID = "Qz_resource_id";
inline constexpr const char* kMenuBarPicture = "Qz_menu_bar_picture";
inline constexpr const char* kDistantID = "DistantID";
inline constexpr const char* kDistantName = "DistantName";
} // namespace MenuKeys

// The first menu ID of a native bar built from a tree. The emulation links sub-menus by a
// one-byte mark (IDs 1 to 255), so a bar's menus start low enough for their sub-menus to link.
inline constexpr ulmo::sLONG kFirstMenuBarMenuID = 1;

class VTreeMenu : public ulmo::IRefCountable {
public:
	explicit VTreeMenu(VQzDatabase* inHost);
	VTreeMenu(const VTreeMenu& inSource, bool inShareItems, bool inDeep, bool inCopySubMenus, VQzDatabase* inHost);
	// Over a copy of the list (which keeps its own host).
	VTreeMenu(const VTree& inList, bool inResolveLinks, VQzDatabase* inHost);
	VTreeMenu& operator=(const VTreeMenu&) = delete;

	const ulmo::VString& GetReference() const { return fReference; }
	const ulmo::VString& GetSourceReference() const { return fSourceReference; }
	VTree* GetList() const { return fList.Get(); }
	VQzDatabase* GetHost() const;

	// --- Items (positions from 1)
	ulmo::sLONG CountItems() const;
	// Retained; with inVisibleOnly the position counts the shown items only.
	VTreeMenuItem* GetItem(ulmo::sLONG inPosition, bool inVisibleOnly = false) const;
	// Inserted at the position (0 or beyond the end: appended); retained for the caller.
	VTreeMenuItem* InsertNewItem(const ulmo::VString& inTitle, ulmo::sLONG inPosition, bool inParseMetacharacters);
	VTreeMenuItem* InsertEmptyItem(ulmo::sLONG inPosition);
	void InsertItem(VTreeMenuItem* inItem, ulmo::sLONG inPosition);
	VTreeMenuItem* NewItem() const;
	void DeleteItem(ulmo::sLONG inPosition);
	// 0 when the list does not hold it.
	ulmo::sLONG GetItemPosition(const VTreeMenuItem* inItem) const;
	VTreeMenuItem* GetLastInsertedItem() const;
	void SetLastInsertedItem(VTreeMenuItem* inItem);

	// --- Attributes (untracked)
	ulmo::sLONG GetID() const;
	void SetID(ulmo::sLONG inID);
	ulmo::sLONG GetResourceID() const;
	void SetResourceID(ulmo::sLONG inID);
	ulmo::sLONG GetDistantID() const;
	void SetDistantID(ulmo::sLONG inID);
	ulmo::VString GetDistantName() const;
	void SetDistantName(const ulmo::VString& inName);
	ulmo::sLONG GetCustomDataLong() const;
	void SetCustomDataLong(ulmo::sLONG inValue);
	ulmo::VString GetMenuBarPictureReference() const;
	// The picture shown in the bar; owned by the menu, null when none.
	const VQzPictureProxy* GetMenuBarPicture() const { return fMenuBarPicture.get(); }
	// The menu keeps its own synchronised copy and its reference as "Qz_menu_bar_picture"
	// (null: none, the attribute removed); a change marks the menu modified with a new stamp.
	// The proxy already held changes nothing.
	void SetMenuBarPicture(const VQzPictureProxy* inPicture);
	ulmo::sLONG GetListReference() const;

	// --- Change tracking
	bool IsModified() const;
	void SetModified(bool inModified);
	int32_t GetStamp() const { return fStamp; }
	int32_t GetNewestStamp() const;

	// --- Bag and JSON forms
	void SaveToBag(ulmo::VValueBag& ioBag) const;
	// The stream form of the bag SaveToBag gives (the same bytes), written straight from the
	// menu: no bag is made, the attribute bags are written where they are.
	[[nodiscard]] ulmo::VError WriteBagToStream(ulmo::VStream* ioStream) const;
	void LoadFromBag(const ulmo::VValueBag& inBag, bool inWithSubMenus);
	// The same from a bag the caller gives up: its attribute bags are taken, not copied.
	void LoadFromBag(ulmo::VValueBag&& ioBag, bool inWithSubMenus);
	void SaveToJSON(ulmo::VJSONValue& outValue) const;
	void LoadFromJSON(const ulmo::VJSONValue& inValue, bool inWithSubMenus);

	// --- The emulation's menus (built in a process's native bar)
	// The native bar built from this menu, rebuilt only while the menu is modified (its first
	// menus from inFirstMenuID, kFirstMenuBarMenuID by default); retained for the caller.
	VQzMenuBar* GetMenuBar(VDBLanguageContext* inContext, ulmo::sLONG inFirstMenuID = kFirstMenuBarMenuID);
	// Whether a bar was built and at which stamp.
	bool HasMenuBar() const { return fMenuBar.Get() != nullptr; }
	// Whether the native bar built from this menu is the one shown.
	bool IsShownInNativeBar() const;
	int32_t GetBuiltStamp() const { return fBuiltStamp; }
	// Installs the menu's shown items into an emulated menu, from item 1; nothing when the
	// menu is not modified. The sub-menus made go into ioBar (null: the current list).
	void FillMacMenu(MenuHandle inMenu, VQzMenuBar* ioBar, ulmo::sLONG& ioNextMenuID, VDBLanguageContext* inContext);
	// The emulated menus filled from the menu's items take the items' current enabled and
	// checked states (VTreeMenuItem::UpdateMacSubMenuStates).
	void UpdateMacMenuStates();
	// Each top-level item becomes a menu of the bar (null: the current list), from ID
	// inFirstMenuID; the bar owns the menus made.
	void InstallAllInMenuBar(VDBLanguageContext* inContext, VQzMenuBar* ioBar, ulmo::sLONG inFirstMenuID);
	// A form bar joining a shown bar: each top-level item becomes a menu of the bar, from
	// ioNextMenuID, except the items of inSource (at the same position) whose sub-menu the
	// registered bar inMenuBarName already holds, which only use up an ID.
	void InstallChanged(VDBLanguageContext* inContext, VQzMenuBar* ioBar, ulmo::sLONG& ioNextMenuID, const ulmo::VString& inMenuBarName, const VTreeMenu* inSource);
	// The first ID at or above ioNextMenuID that no menu of the bar (null: of the current
	// list) has; ioNextMenuID becomes the one after it.
	static ulmo::sLONG NextFreeMenuID(VQzMenuBar* inBar, ulmo::sLONG& ioNextMenuID);
	// The item behind a menu command (menu ID << 16 | item) of a bar installed from this menu;
	// retained, null when none.
	VTreeMenuItem* FindItemOfMenuCommand(ulmo::sLONG inCommand) const;

	// The first sub-menu at any depth whose holding item's emulated menu ID is the ID (16 bits),
	// retained; outHolder gets this menu's item it was found under. Null when none.
	VTreeMenu* FindSubMenuByMacID(ulmo::sLONG inMacMenuID, ulmo::VRefPtr<VTreeMenuItem>* outHolder = nullptr) const;
	// Whether the item opens a sub-menu that the registered menu of the name already holds
	// (same "DistantID", 0 when missing).
	static bool HasSubMenuInMenuBar(VTreeMenuItem* inItem, const ulmo::VString& inMenuBarName);

	// --- The toolkit's menus
	// A new toolkit menu of the items (hidden ones too, marked not shown), sub-menus built
	// alike; owned by the caller. The menu keeps the toolkit menu id of the last one built.
	ulmo::VMenu* MakeVMenu(const ulmo::VFont* inFont, const VQzLocalizationManager* inManager, VDBLanguageContext* inContext, const ulmo::VString& inCommandPrefix, ulmo::IMenuDelegate* inDelegate);
	ulmo::sLONG GetVMenuID() const { return fVMenuID; }
	// Shown as a contextual menu at a global point for the form (may be null), the default item
	// highlighted; the answer names the chosen item (none: item number 0, menu id 0).
	VTreeMenuContextualResults ShowContextual(IQzDataEntryContext* inForm, ulmo::sLONG inX, ulmo::sLONG inY, ulmo::sLONG inDefaultItem);
	// This menu or the first sub-menu at any depth whose toolkit menu id is the id, retained;
	// outHolder gets this menu's item it was found under. Null when none.
	VTreeMenu* FindMenuByMenuID(ulmo::sLONG inMenuID, ulmo::VRefPtr<VTreeMenuItem>* outHolder = nullptr) const;

	// --- Standard actions that take values
	// The item (of this menu) whose action has a value list gets a sub-menu of its entries,
	// nested lists included; an item with a sub-menu has its items expanded. True when
	// anything was expanded.
	bool ExpandActionValueSubMenus(VTreeMenuItem* inItem);

protected:
	~VTreeMenu() override;

private:
	void LoadFromBagContent(const ulmo::VValueBag& inBag, bool inWithSubMenus, bool inTakeAttributes);
	friend class VTreeMenuItem; // writes its sub-menu's level
	[[nodiscard]] ulmo::VError WriteBagLevel(ulmo::VValueBag::StreamWriter& ioWriter, ulmo::sLONG inDepth) const;
	void InitState();
	void InsertMapped(VTreeMenuItem* inItem, ulmo::sLONG inPosition);
	const ulmo::VValueBag* Bag() const;
	ulmo::VValueBag& WritableBag();
	VTreeMenuItem* FindItemOf(const VTreeItem* inListItem) const;

	ulmo::VString fReference;
	ulmo::VString fSourceReference;
	bool fModified = true;
	int32_t fStamp = 0;
	ulmo::VRefPtr<VTree> fList;
	// The menu items of the list's items, ordered by list item: a menu's few items are
	// found by a binary search and mostly appended (list items are made in order).
	using MappedItem = std::pair<const VTreeItem*, ulmo::VRefPtr<VTreeMenuItem>>;
	std::vector<MappedItem> fItems;
	void MapItem(const VTreeItem* inListItem, VTreeMenuItem* inItem);
	void UnmapItem(const VTreeItem* inListItem);
	ulmo::VRefPtr<VTreeMenuItem> fLastInserted;
	ulmo::sLONG fVMenuID = -1;
	ulmo::VRefPtr<VQzMenuBar> fMenuBar;
	int32_t fBuiltStamp = 0;
	std::unique_ptr<VQzPictureProxy> fMenuBarPicture;
};

// Reference holders of new menus.
ulmo::VRefPtr<VTreeMenu> NewTreeMenu(VQzDatabase* inHost);
ulmo::VRefPtr<VTreeMenu> NewTreeMenuCopy(const VTreeMenu* inSource, bool inShareItems, bool inDeep, bool inCopySubMenus, VQzDatabase* inHost);
ulmo::VRefPtr<VTreeMenu> NewTreeMenuFromList(const VTree* inList, bool inResolveLinks, VQzDatabase* inHost);
