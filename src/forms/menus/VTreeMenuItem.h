#pragma once

// A menu item: a reference-counted wrapper over one item of its menu's hierarchical list. The
// list item keeps the title, the font, the sublist (the submenu) and a bag of attributes under
// fixed keys ("Qz_enable", "Qz_proc_name", "Qz_standard_action_name" ...). Every tracked change
// sets the modified flag and takes a stamp of the menus' shared change counter.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"
#include "platform/emulation/MacMenus.h"

#include <memory>

class VDBLanguageContext;
class VQzDatabase;
class VQzMenuBar;
class VQzPictureProxy;
class VQzLocalizationManager;
class VTree;
class VTreeItem;
class VTreeMenu;
namespace ulmo {
class IMenuDelegate;
class VFont;
class VJSONValue;
class VMenuItem;
class VValueSingle;
}

// Item attribute keys.
namespace MenuItemKeys {
inline constexpr const char* kSeparator = "Qz_separator";
inline constexpr const char* kEnable = "Qz_enable";
inline constexpr const char* kCheckable = "Qz_checkable";
inline constexpr const char* kChecked = "Qz_checked";
inline constexpr const char* kCheckedString = "Qz_checkedStr";
inline constexpr const char* kStyle = "Qz_style";
inline constexpr const char* kFont = "Qz_font";
inline constexpr const char* kSystemFont = "Qz_system_font";
inline constexpr const char* kSystemFontDefault = "Qz_system_font_default";
inline constexpr const char* kKeyString = "Qz_key_string";
inline constexpr const char* kKey = "Qz_key";
inline constexpr const char* kModifiers = "Qz_modifiers";
inline constexpr const char* kMethodName = "Qz_proc_name";
inline constexpr const char* kStartNewProcess = "Qz_start_new_process";
inline constexpr const char* kExecuteWithoutValidating = "Qz_execute_without_validating";
inline constexpr const char* kAccessGroup = "Qz_access_group";
inline constexpr const char* kOwner = "Qz_owner";
inline constexpr const char* kParameter = "Qz_item_ref";
inline constexpr const char* kCustomDataLong = "Qz_custom_data_long";
inline constexpr const char* kUniform = "Qz_uniform";
inline constexpr const char* kVisible = "Qz_visible";
inline constexpr const char* kToolbarIconID = "Qz_ToolbarIconID";
inline constexpr const char* kItemIcon = "Qz_ItemIcon";
inline constexpr const char* kActionName = "Qz_standard_action_name";
inline constexpr const char* kActionCode = "Qz_standard_action";
inline constexpr const char* kDistantChildrenID = "DistantChildrenID";
} // namespace MenuItemKeys

// "Qz_modifiers" bits.
enum : ulmo::sLONG {
	kMenuModifierShift = 1,
	kMenuModifierAlt = 2,
	kMenuModifierAccelerator = 4,
	kMenuModifierControl = 8
};

// The menus' process-wide change counter: the next, larger stamp.
int32_t NextChangeStamp();

class VTreeMenuItem : public ulmo::IRefCountable {
public:
	VTreeMenuItem(const ulmo::VString& inTitle, VQzDatabase* inHost);

	// --- Creation (each with one reference, the caller's)
	// An empty item without the default attributes, for a load that replaces them all.
	static VTreeMenuItem* NewForLoading(VQzDatabase* inHost);
	friend ulmo::VRefPtr<VTreeMenuItem> NewTreeMenuItem(VQzDatabase* inHost);
	friend ulmo::VRefPtr<VTreeMenuItem> NewTreeMenuItemFromListItem(VTreeItem* inListItem, bool inResolveLinks, VQzDatabase* inHost);
	friend ulmo::VRefPtr<VTreeMenuItem> NewTreeMenuItemCopy(const VTreeMenuItem& inSource, bool inDeep, bool inCopySubMenus, VQzDatabase* inHost);

	VTreeItem* GetListItem() const { return fListItem.Get(); }
	// Rebinds the wrapper (retained) and drops the cached submenu.
	void SetListItem(VTreeItem* inListItem);
	VQzDatabase* GetHost() const;

	void GetTitle(ulmo::VString& outTitle) const;
	ulmo::VString GetTitle() const;
	// With inParse, the title's metacharacters ("<B", "(-", "(", "!x", "/K") become attributes.
	void SetTitle(const ulmo::VString& inTitle, bool inParseMetacharacters);
	// The title resolved through the host's localization; false when not resolved.
	bool GetLocalizedTitle(ulmo::VString& outTitle, VDBLanguageContext* inContext = nullptr) const;
	// The title shown: for the placeholder "Qz_action_title" with an action, the action's
	// default title (the action string when it has none); else the localized title.
	void GetDisplayTitle(ulmo::VString& outTitle, VDBLanguageContext* inContext = nullptr) const;

	bool IsSeparator() const;
	void SetSeparator(bool inOn);
	bool IsEnabled() const;
	void SetEnabled(bool inOn);
	bool IsCheckable() const;
	void SetCheckable(bool inOn);
	// 0 none, 1 checked, 2 mixed.
	ulmo::sLONG GetChecked() const;
	void SetChecked(ulmo::sLONG inState);
	void GetMarkString(ulmo::VString& ioMark) const;
	void SetMarkString(const ulmo::VString& inMark);
	ulmo::sLONG GetStyle() const;
	void SetStyle(ulmo::sLONG inStyle);
	void GetFontName(ulmo::VString& ioName) const;
	void SetFontName(const ulmo::VString& inName);
	bool IsSystemFontItem() const;
	void SetSystemFontItem(bool inOn);
	void GetSystemFontDefault(ulmo::VString& ioName) const;
	void SetSystemFontDefault(const ulmo::VString& inName);
	// Gives the item a sub-menu of the system's fonts, the default one checked; with no fonts
	// the item stays as it was.
	void FillFontSubMenu(const ulmo::VString& inDefaultFont);
	// "Qz_key_string", else the character of "Qz_key"; ioKey untouched when neither.
	void GetShortcutKey(ulmo::VString& ioKey) const;
	void SetShortcutKey(const ulmo::VString& inKey);
	ulmo::sLONG GetModifiers() const;
	void SetModifiers(ulmo::sLONG inModifiers);
	void GetMethodName(ulmo::VString& ioName) const;
	void SetMethodName(const ulmo::VString& inName);
	ulmo::sLONG GetStartNewProcess() const;
	void SetStartNewProcess(ulmo::sLONG inValue);
	ulmo::sLONG GetExecuteWithoutValidating() const;
	void SetExecuteWithoutValidating(ulmo::sLONG inValue);
	ulmo::sLONG GetAccessGroup() const;
	void SetAccessGroup(ulmo::sLONG inGroup);
	// Whether the current process's user may choose the item: no access group, or one the
	// user belongs to (nested groups included).
	bool IsAllowedToCurrentUser() const;
	ulmo::sLONG GetOwner() const;
	void SetOwner(ulmo::sLONG inOwner);
	void GetParameter(ulmo::VString& ioParameter) const;
	void SetParameter(const ulmo::VString& inParameter);
	ulmo::sLONG GetCustomDataLong() const;
	void SetCustomDataLong(ulmo::sLONG inValue);
	bool IsUniform() const;
	void SetUniform(ulmo::sLONG inValue);
	bool IsVisible() const;
	void SetVisible(ulmo::sLONG inValue);
	ulmo::sLONG GetToolbarIconID() const { return fToolbarIconID; }
	// The picture shown beside the title (the item's own copy; null when none).
	const VQzPictureProxy* GetIconProxy() const { return fIcon.get(); }
	// The item keeps its own copy of the proxy (null: no icon) and "Qz_ItemIcon" the copy's
	// picture reference (empty without one); nothing when it is the current icon.
	void SetIconProxy(const VQzPictureProxy* inProxy);
	void SetToolbarIconID(ulmo::sLONG inID);
	void GetStandardActionName(ulmo::VString& ioName) const;
	void SetStandardActionName(const ulmo::VString& inName);
	ulmo::sLONG GetStandardActionCode() const;
	void SetStandardActionCode(ulmo::sLONG inCode);
	ulmo::sLONG GetDistantChildrenID() const;
	void SetDistantChildrenID(ulmo::sLONG inID);

	// By the value's kind (boolean, long, real, string); untracked.
	void GetAttribute(const ulmo::VString& inName, ulmo::VValueSingle& ioValue) const;
	void SetAttribute(const ulmo::VString& inName, const ulmo::VValueSingle& inValue);

	bool HasSubMenu() const;
	// Retained, null when none.
	VTreeMenu* GetSubMenu();
	void SetSubMenu(VTreeMenu* inMenu);

	bool IsModified() const;
	void SetModifiedFlag(bool inModified) { fModified = inModified; }
	int32_t GetStamp() const { return fStamp; }
	int32_t GetNewestStamp() const;

	// --- Bag and JSON forms
	void SaveToBag(ulmo::VValueBag& ioBag);
	// SaveToBag's bag as a level of a stream at inDepth (the same bytes), without the bag.
	[[nodiscard]] ulmo::VError WriteBagLevel(ulmo::VValueBag::StreamWriter& ioWriter, ulmo::sLONG inDepth);
	void LoadFromBag(const ulmo::VValueBag& inBag, bool inWithSubMenus);
	// The same from a bag the caller gives up: its attribute bags are taken, not copied.
	void LoadFromBag(ulmo::VValueBag&& ioBag, bool inWithSubMenus);
	void SaveToJSON(ulmo::VJSONValue& outValue);
	void LoadFromJSON(const ulmo::VJSONValue& inValue, bool inWithSubMenus);

	// --- The toolkit's menus
	// A new toolkit item (owned by the caller): a sub-menu item with its sub-menu built, a
	// separator, or a command whose identifier is the prefix and the item number ("Quit" and
	// "Preferences" for those actions), with the item's states, shortcut and style (the font
	// derived from inFont; ioCustomFontUsed set then).
	ulmo::VMenuItem* MakeVMenuItem(const ulmo::VFont* inFont, const VQzLocalizationManager* inManager, VDBLanguageContext* inContext, const ulmo::VString& inCommandPrefix, ulmo::IMenuDelegate* inDelegate, ulmo::sLONG inItemNumber, bool& ioCustomFontUsed);

	// --- The emulation's menus
	// Adds the item as item inItemNumber of an emulated menu.
	void FillMacMenuItem(MenuHandle inMenu, ulmo::sLONG inItemNumber, VDBLanguageContext* inContext = nullptr);
	// An item opening a submenu (or a top-level item, inParentMenu null) becomes an emulated
	// menu of the bar (null: the current list) with an ID from ioNextMenuID, owned by the bar;
	// the others are filled into inParentMenu.
	void InstallInMacMenu(MenuHandle inParentMenu, ulmo::sLONG inItemNumber, VQzMenuBar* ioBar, ulmo::sLONG& ioNextMenuID, VDBLanguageContext* inContext);
	MenuHandle GetMacSubMenu() const { return fMacSubMenu; }
	// The item's check mark and enabled state on its line of an emulated menu.
	void SetMacItemState(MenuHandle inMenu, int16_t inItem) const;
	// The states of the items of the emulated menu the item's submenu was filled into, as the
	// items now have them; a menu whose shown items changed since is left to its next filling.
	void UpdateMacSubMenuStates();
	ulmo::sLONG GetMacSubMenuID() const { return fMacSubMenuID; }

protected:
	~VTreeMenuItem() override;

private:
	void LoadFromBagContent(const ulmo::VValueBag& inBag, bool inWithSubMenus, bool inTakeAttributes);
	struct StoredForm;
	// What the item's bag form holds, gathered once for the bag and for the stream.
	void GetStoredForm(StoredForm& outForm);
	VTreeMenuItem(VTreeItem* inListItem, VQzDatabase* inHost, bool inFresh);
	void InitDefaults();
	void Touch() { fModified = true; }
	void Track()
	{
		fModified = true;
		fStamp = NextChangeStamp();
	}
	const ulmo::VValueBag* Bag() const;
	ulmo::VValueBag& WritableBag();
	ulmo::sLONG ReadLong(const char* inKey, ulmo::sLONG inDefault) const;
	bool ReadString(const char* inKey, ulmo::VString& ioText) const;
	// Writes a long, tracked always / on change.
	void WriteLongAlways(const char* inKey, ulmo::sLONG inValue);
	void WriteLongOnChange(const char* inKey, ulmo::sLONG inValue, ulmo::sLONG inMissing);
	// Links to another menu by "DistantChildrenID": a copy (inCopy) or the menu itself.
	bool ResolveLinkedMenu(ulmo::sLONG inNumber, bool inCopySubMenus);

	bool fModified = true;
	int32_t fStamp = 0;
	ulmo::VRefPtr<VTreeItem> fListItem;
	ulmo::VRefPtr<VTreeMenu> fSubMenu;
	ulmo::sLONG fToolbarIconID = 0;
	std::unique_ptr<VQzPictureProxy> fIcon;
	MenuHandle fMacSubMenu = nullptr;
	ulmo::sLONG fMacSubMenuID = 0;
};

// New items, held by the reference given: an empty one with the default attributes; one over a
// copy of a list item (none: as an empty one), its linked menu resolved with inResolveLinks;
// a copy of an item, with inDeep its "DistantChildrenID" link replaced by a copy of the linked
// bar and, with inCopySubMenus, its sub-menu copied.
ulmo::VRefPtr<VTreeMenuItem> NewTreeMenuItem(VQzDatabase* inHost);
ulmo::VRefPtr<VTreeMenuItem> NewTreeMenuItemFromListItem(VTreeItem* inListItem, bool inResolveLinks, VQzDatabase* inHost);
ulmo::VRefPtr<VTreeMenuItem> NewTreeMenuItemCopy(const VTreeMenuItem& inSource, bool inDeep, bool inCopySubMenus, VQzDatabase* inHost);
