/*
 * Keeps a menu item's data in a hierarchical list item: the title is the item's text, and most
 * other properties are entries of its attribute bag, read back with a default when missing. Beside
 * the bag the object holds a picture proxy, a copy of the toolbar icon number, a wrapper for its
 * sub-menu, a modified flag and a stamp. Setters differ in what they track: some always call
 * Track, some take a stamp on a real change, others write silently. A sub-menu comes either from
 * the list item's own sublist or from a link number looked up through the menu manager.
 */
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/MenuItemMarkers.h"

#include "database/application/VMethodInfo_resource.h"
#include "database/application/VQzDatabase.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include "forms/actions/StandardActions.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/menus/VMenuList.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuManager.h"
#include "platform/base/VNumbers.h"
#include "resources/VQzPictureProxy.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeDescriptions.h"
#include "widgets/hierlist/VTreeItem.h"

using namespace ulmo;
using namespace MenuItemKeys;

namespace {

// Incremented before use, so the first stamp given is 1 and 0 stays free as the starting value
// InitDefaults sets.
int32_t sChangeCounter = 0;
int32_t sItemReferences = 0;

// The bag key of an attribute name, made once: the names the item reads and writes are the
// constants of MenuItemKeys, one address each, so a key is found again by that address (a
// slot another name took is made anew).
const VValueBag::StKey& MenuItemAttributeKey(const char* inName)
{
	// A slot is matched by the name's address, not its text, so callers must pass constants that
	// live as long as the program. One buffer reused for another name would find the old key
	// again.
	struct Slot {
		const char* fName = nullptr;
		std::optional<VValueBag::StKey> fKey;
	};
	thread_local std::array<Slot, 64> sSlots;
	// The shift drops the low address bits and the remainder picks one of 64 slots. Names at
	// 0x1000 and 0x1200 give 512 and 576, both slot 0, so they evict each other and cost a
	// rebuild, not a wrong key.
	Slot& slot = sSlots[(reinterpret_cast<uintptr_t>(inName) >> 3) % sSlots.size()];
	if (slot.fName != inName || !slot.fKey) {
		// The key is made before the name is recorded: if making it throws, the slot is left
		// without a key and the test above rebuilds it next time.
		slot.fKey.emplace(inName);
		slot.fName = inName;
	}
	// The reference holds until another name takes the slot on this thread, so a caller must not
	// look up a second name while still using the first key.
	return *slot.fKey;
}

} // namespace

int32_t NextChangeStamp() { return ++sChangeCounter; }

// --- Creation

VTreeMenuItem::VTreeMenuItem(VTreeItem* inListItem, VQzDatabase* inHost, bool inFresh)
	: fListItem(inListItem ? inListItem : new VTreeItem(inHost), inListItem != nullptr)
{
	// Wrapping a list item replaces whatever reference it carried, so a copied list item does not
	// share its source's number.
	fListItem->SetReference(++sItemReferences);
	// Copies and loaded items pass false here, as the defaults would overwrite the attributes they
	// bring with them.
	if (inFresh)
		InitDefaults();
}

VTreeMenuItem::VTreeMenuItem(const VString& inTitle, VQzDatabase* inHost)
	: VTreeMenuItem(nullptr, inHost, true)
{
	SetTitle(inTitle, false);
}

// Defaulted here, where VQzPictureProxy is a complete type, as deleting the proxy held by fIcon
// requires.
VTreeMenuItem::~VTreeMenuItem() = default;

VRefPtr<VTreeMenuItem> NewTreeMenuItem(VQzDatabase* inHost) { return VRefPtr<VTreeMenuItem>(new VTreeMenuItem(nullptr, inHost, true), false); }

// Returns a raw pointer whose first reference belongs to the caller. With the defaults skipped, a
// property absent from the loaded data reads as its getter's default: such an item is enabled but
// not checkable, whereas a fresh one is both.
VTreeMenuItem* VTreeMenuItem::NewForLoading(VQzDatabase* inHost)
{
	auto* item = new VTreeMenuItem(nullptr, inHost, false);
	item->Track();
	return item;
}

// Works on a copy of the list item, so the one passed in is not changed; null gives a fresh item
// with defaults.
VRefPtr<VTreeMenuItem> NewTreeMenuItemFromListItem(VTreeItem* inListItem, bool inResolveLinks, VQzDatabase* inHost)
{
	if (!inListItem)
		return NewTreeMenuItem(inHost);
	VRefPtr<VTreeItem> copy(new VTreeItem(*inListItem, inHost), false);
	VRefPtr<VTreeMenuItem> item(new VTreeMenuItem(copy.Get(), inHost, false), false);
	item->fToolbarIconID = item->ReadLong(kToolbarIconID, 0);
	// A reference that is empty or refused by IsSafeIconReference leaves the item without a proxy,
	// while the bag entry stays as it was.
	VString icon;
	if (item->ReadString(kItemIcon, icon) && !icon.IsEmpty() && IsSafeIconReference(icon))
		item->fIcon.reset(GetPictureProxyByName(inHost, nullptr, icon));
	const sLONG link = item->GetDistantChildrenID();
	if (link > 0 && inResolveLinks) {
		// The link is cleared before the lookup, so afterwards HasSubMenu depends on the list
		// item's children alone, whether or not a menu was found.
		item->WritableBag().SetLong(kDistantChildrenID, 0);
		(void)item->ResolveLinkedMenu(link, false);
	}
	return item;
}

VRefPtr<VTreeMenuItem> NewTreeMenuItemCopy(const VTreeMenuItem& inSource, bool inDeep, bool inCopySubMenus, VQzDatabase* inHost)
{
	VRefPtr<VTreeItem> copy(new VTreeItem(*inSource.fListItem, inHost), false);
	VRefPtr<VTreeMenuItem> item(new VTreeMenuItem(copy.Get(), inHost, false), false);
	item->fToolbarIconID = inSource.fToolbarIconID;
	if (inSource.fIcon)
		item->fIcon = std::make_unique<VQzPictureProxy>(*inSource.fIcon);
	const sLONG link = inSource.GetDistantChildrenID();
	// A deep copy replaces a link by a copy of the linked menu, even when inCopySubMenus is false;
	// that flag is then passed on to the copying of the linked menu itself.
	if (inDeep && link > 0) {
		item->WritableBag().SetLong(kDistantChildrenID, 0);
		(void)item->ResolveLinkedMenu(link, inCopySubMenus);
	} else if (inDeep && inCopySubMenus && inSource.HasSubMenu()) {
		// GetSubMenu is not const because it may wrap the source's sublist and install the
		// wrapper's list in the source item. It returns a retained menu, hence the false: the
		// holder takes over that reference instead of adding one.
		VRefPtr<VTreeMenu> sub(const_cast<VTreeMenuItem&>(inSource).GetSubMenu(), false);
		if (sub) {
			VRefPtr<VTreeMenu> subCopy = NewTreeMenuCopy(sub.Get(), false, inDeep, inCopySubMenus, inHost);
			item->SetSubMenu(subCopy.Get());
		}
	}
	return item;
}

// Looks the number up first as a name in the host's structure list, then directly by ID among the
// manager's menus. The item gets its own copy of the menu found, unlike GetSubMenu, which attaches
// the found menu itself. False means the item was left unchanged.
bool VTreeMenuItem::ResolveLinkedMenu(sLONG inNumber, bool inCopySubMenus)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	if (!manager)
		return false;
	VRefPtr<VTreeMenu> found;
	VQzDatabase* host = GetHost();
	VMenuList* list = manager->FindStructureList(host);
	if (list) {
		VString name = list->GetMenuNameByID(inNumber);
		if (!name.IsEmpty())
			found = VRefPtr<VTreeMenu>(manager->FindMenuBar(name));
	}
	if (!found)
		manager->FindMenuBarByID(found, inNumber);
	if (!found)
		return false;
	VRefPtr<VTreeMenu> copy = NewTreeMenuCopy(found.Get(), false, true, inCopySubMenus, host);
	SetSubMenu(copy.Get());
	// An item with a title of its own keeps it; an untitled one takes the linked menu's
	// "DistantName".
	VString title = GetTitle();
	if (title.IsEmpty())
		title = found->GetDistantName();
	SetTitle(title, false);
	return true;
}

void VTreeMenuItem::InitDefaults()
{
	// Set before the setters below, which take new stamps as they add missing attributes; a fresh
	// item therefore ends with a stamp above 0.
	fModified = true;
	fStamp = 0;
	SetSeparator(false);
	SetEnabled(true);
	SetCheckable(true);
	SetChecked(0);
	SetStyle(0);
	fToolbarIconID = 0;
}

void VTreeMenuItem::SetListItem(VTreeItem* inListItem)
{
	fListItem = VRefPtr<VTreeItem>(inListItem);
	// The wrapper belongs to the previous list item's sublist; GetSubMenu makes a new one when
	// asked.
	fSubMenu = nullptr;
}

VQzDatabase* VTreeMenuItem::GetHost() const { return fListItem ? fListItem->GetDatabase() : nullptr; }

// --- Attribute access

const VValueBag* VTreeMenuItem::Bag() const { return fListItem ? fListItem->GetBag() : nullptr; }

// Needs a list item, which it does not check for; the getters going through Bag() accept having
// none.
VValueBag& VTreeMenuItem::WritableBag() { return fListItem->RetainedBag(); }

sLONG VTreeMenuItem::ReadLong(const char* inKey, sLONG inDefault) const
{
	const VValueBag* bag = Bag();
	sLONG value = inDefault;
	// The default is put back on failure, whatever GetLong left in value.
	if (bag && !bag->GetLong(MenuItemAttributeKey(inKey), value))
		value = inDefault;
	return value;
}

// Without a bag ioText is left untouched, so a caller can preset its own default.
bool VTreeMenuItem::ReadString(const char* inKey, VString& ioText) const
{
	const VValueBag* bag = Bag();
	return bag && bag->GetString(MenuItemAttributeKey(inKey), ioText);
}

// Calls Track even when the value is the one already stored, unlike WriteLongOnChange.
void VTreeMenuItem::WriteLongAlways(const char* inKey, sLONG inValue)
{
	WritableBag().SetLong(MenuItemAttributeKey(inKey), inValue);
	Track();
}

void VTreeMenuItem::WriteLongOnChange(const char* inKey, sLONG inValue, sLONG inMissing)
{
	// One lookup; a long of that value already there is left as it is.
	(void)inMissing;
	const VValueBag::StKey& key = MenuItemAttributeKey(inKey);
	const VValueSingle* current = Bag() ? Bag()->GetAttribute(key) : nullptr;
	// A missing attribute never counts as the same, so SetEnabled(true) on an item without the
	// entry writes it and takes a stamp, although IsEnabled already answered true.
	const bool same = current && current->GetLong() == inValue;
	fModified = true;
	// An equal value of another kind is still rewritten as a long, but without a new stamp:
	// writing 1 over a stored real 1.0 changes the kind, not the stamp. The modified flag is set
	// in every case.
	if (same && current->GetValueKind() == VK_LONG)
		return;
	WritableBag().SetLong(key, inValue);
	if (!same)
		fStamp = NextChangeStamp();
}

void VTreeMenuItem::GetTitle(VString& outTitle) const { outTitle = fListItem ? fListItem->GetText() : VString(); }

VString VTreeMenuItem::GetTitle() const { return fListItem ? fListItem->GetText() : VString(); }

bool VTreeMenuItem::GetLocalizedTitle(VString& outTitle, VDBLanguageContext* inContext) const
{
	// The raw title is put in first, so a caller that gets false still has a title to show.
	GetTitle(outTitle);
	VQzDatabase* host = GetHost();
	VQzLocalizationManager* localization = host ? host->GetLocalizationManager() : nullptr;
	if (!localization)
		localization = GetApplicationLocalizationManager();
	if (!localization)
		return false;
	VString resolved;
	if (!localization->ResolveReference(outTitle, nullptr, inContext, resolved))
		return false;
	outTitle = resolved;
	return true;
}

void VTreeMenuItem::GetDisplayTitle(VString& outTitle, VDBLanguageContext* inContext) const
{
	VString action;
	GetStandardActionName(action);
	// The action's own title is used just when the item's title is the placeholder; if the action
	// manager knows no title for it, the action name is shown instead.
	if (GetTitle() == StandardActions::kActionTitlePlaceholder && action != StandardActions::kEmptyAction) {
		if (!VQzActionManager::GetStandardActionTitle(action, outTitle))
			outTitle = action;
		return;
	}
	(void)GetLocalizedTitle(outTitle, inContext);
}

bool VTreeMenuItem::IsSeparator() const { return ReadLong(kSeparator, 0) == 1; }
void VTreeMenuItem::SetSeparator(bool inOn) { WriteLongAlways(kSeparator, inOn ? 1 : 0); }
// Flags are on only for a stored value of exactly 1. Enabled, uniform and visible count as on when
// the entry is missing; separator, checkable and system font count as off.
bool VTreeMenuItem::IsEnabled() const { return ReadLong(kEnable, 1) == 1; }
void VTreeMenuItem::SetEnabled(bool inOn) { WriteLongOnChange(kEnable, inOn ? 1 : 0, 1); }
bool VTreeMenuItem::IsCheckable() const { return ReadLong(kCheckable, 0) == 1; }
void VTreeMenuItem::SetCheckable(bool inOn) { WriteLongOnChange(kCheckable, inOn ? 1 : 0, 0); }
sLONG VTreeMenuItem::GetChecked() const { return ReadLong(kChecked, 0); }
void VTreeMenuItem::SetChecked(sLONG inState) { WriteLongOnChange(kChecked, inState, 0); }
void VTreeMenuItem::GetMarkString(VString& ioMark) const { (void)ReadString(kCheckedString, ioMark); }
void VTreeMenuItem::SetMarkString(const VString& inMark)
{
	VString before;
	// Read before the write below, since the stamp depends on comparing the old mark with the new
	// one.
	GetMarkString(before);
	WritableBag().SetString(kCheckedString, inMark);
	fModified = true;
	if (before != inMark)
		fStamp = NextChangeStamp();
}
sLONG VTreeMenuItem::GetStyle() const { return ReadLong(kStyle, 0); }
void VTreeMenuItem::SetStyle(sLONG inStyle) { WriteLongOnChange(kStyle, inStyle, 0); }
void VTreeMenuItem::GetFontName(VString& ioName) const { (void)ReadString(kFont, ioName); }
void VTreeMenuItem::SetFontName(const VString& inName)
{
	WritableBag().SetString(kFont, inName);
	Track();
}
bool VTreeMenuItem::IsSystemFontItem() const { return ReadLong(kSystemFont, 0) == 1; }
void VTreeMenuItem::SetSystemFontItem(bool inOn) { WriteLongAlways(kSystemFont, inOn ? 1 : 0); }
void VTreeMenuItem::GetSystemFontDefault(VString& ioName) const { (void)ReadString(kSystemFontDefault, ioName); }
void VTreeMenuItem::SetSystemFontDefault(const VString& inName)
{
	WritableBag().SetString(kSystemFontDefault, inName);
	Track();
}

// The key may be stored as text or as a character code, and non-empty text wins. With no text, a
// code of 65 gives "A"; a code outside 1 to 65535 leaves ioKey unchanged.
void VTreeMenuItem::GetShortcutKey(VString& ioKey) const
{
	VString key;
	if (ReadString(kKeyString, key) && !key.IsEmpty()) {
		ioKey = key;
		return;
	}
	const sLONG code = ReadLong(kKey, 0);
	if (code != 0 && code > 0 && code <= 0xFFFF) {
		ioKey.Clear();
		ioKey.AppendUniChar(UniChar(code));
	}
}

void VTreeMenuItem::SetShortcutKey(const VString& inKey)
{
	VString before;
	GetShortcutKey(before);
	VValueBag& bag = WritableBag();
	bag.SetString(kKeyString, inKey);
	// The old code must go too: with 65 left in place, setting an empty key would make
	// GetShortcutKey fall back to "A".
	bag.SetLong(kKey, 0);
	fModified = true;
	if (before != inKey)
		fStamp = NextChangeStamp();
}

sLONG VTreeMenuItem::GetModifiers() const { return ReadLong(kModifiers, 0); }
// Writes the bag directly without calling Track, so the modified flag and the stamp stay as they
// were; the setters for the process, validation, access group and owner values do the same.
void VTreeMenuItem::SetModifiers(sLONG inModifiers) { WritableBag().SetLong(kModifiers, inModifiers); }
void VTreeMenuItem::GetMethodName(VString& ioName) const { (void)ReadString(kMethodName, ioName); }
void VTreeMenuItem::SetMethodName(const VString& inName)
{
	WritableBag().SetString(kMethodName, inName);
	Track();
}
sLONG VTreeMenuItem::GetStartNewProcess() const { return ReadLong(kStartNewProcess, 0); }
void VTreeMenuItem::SetStartNewProcess(sLONG inValue) { WritableBag().SetLong(kStartNewProcess, inValue); }
sLONG VTreeMenuItem::GetExecuteWithoutValidating() const { return ReadLong(kExecuteWithoutValidating, 0); }
void VTreeMenuItem::SetExecuteWithoutValidating(sLONG inValue) { WritableBag().SetLong(kExecuteWithoutValidating, inValue); }
sLONG VTreeMenuItem::GetAccessGroup() const { return ReadLong(kAccessGroup, 0); }
void VTreeMenuItem::SetAccessGroup(sLONG inGroup) { WritableBag().SetLong(kAccessGroup, inGroup); }
bool VTreeMenuItem::IsAllowedToCurrentUser() const
{
	const sLONG group = GetAccessGroup();
	// Group 0 means no restriction and is answered without asking for the user's membership.
	return group == 0 || GroupMembershipSlot().Get().UserInGroup(group);
}
sLONG VTreeMenuItem::GetOwner() const { return ReadLong(kOwner, 0); }
void VTreeMenuItem::SetOwner(sLONG inOwner) { WritableBag().SetLong(kOwner, inOwner); }
void VTreeMenuItem::GetParameter(VString& ioParameter) const { (void)ReadString(kParameter, ioParameter); }
void VTreeMenuItem::SetParameter(const VString& inParameter)
{
	WritableBag().SetString(kParameter, inParameter);
	Track();
}
sLONG VTreeMenuItem::GetCustomDataLong() const { return ReadLong(kCustomDataLong, 0); }
void VTreeMenuItem::SetCustomDataLong(sLONG inValue) { WriteLongAlways(kCustomDataLong, inValue); }
bool VTreeMenuItem::IsUniform() const { return ReadLong(kUniform, 1) == 1; }
void VTreeMenuItem::SetUniform(sLONG inValue)
{
	// Any value other than 1 is stored as 0; without a list item nothing happens.
	if (fListItem)
		WritableBag().SetLong(kUniform, inValue == 1 ? 1 : 0);
}
bool VTreeMenuItem::IsVisible() const { return ReadLong(kVisible, 1) == 1; }
void VTreeMenuItem::SetVisible(sLONG inValue)
{
	if (!fListItem)
		return;
	const bool before = IsVisible();
	WritableBag().SetLong(kVisible, inValue == 1 ? 1 : 0);
	// Tracked only for an item with a sub-menu whose visibility really changed; before has to be
	// read ahead of the write for this.
	if (HasSubMenu() && before != IsVisible())
		Track();
}
void VTreeMenuItem::SetIconProxy(const VQzPictureProxy* inProxy)
{
	if (inProxy == fIcon.get())
		return;
	// The item keeps its own copy, so the caller's proxy may go away afterwards. Null drops the
	// icon and stores an empty reference, which NewTreeMenuItemFromListItem skips when it rebuilds
	// the proxy.
	fIcon = inProxy ? std::make_unique<VQzPictureProxy>(*inProxy) : nullptr;
	VString reference;
	if (fIcon)
		(void)fIcon->GetPictureReference(reference, false);
	WritableBag().SetString(kItemIcon, reference);
	Track();
}

void VTreeMenuItem::SetToolbarIconID(sLONG inID)
{
	// Held both here and in the bag: NewTreeMenuItemCopy takes the member,
	// NewTreeMenuItemFromListItem reads the bag, so the two must be changed together.
	fToolbarIconID = inID;
	WriteLongOnChange(kToolbarIconID, inID, 0);
}
void VTreeMenuItem::GetStandardActionName(VString& ioName) const { (void)ReadString(kActionName, ioName); }
void VTreeMenuItem::SetStandardActionName(const VString& inName)
{
	if (!fListItem)
		return;
	WritableBag().SetString(kActionName, inName);
	Track();
}
sLONG VTreeMenuItem::GetStandardActionCode() const
{
	// A VLong makes GetAttribute answer 0 when the code is missing.
	VLong value;
	GetAttribute(VString(kActionCode), value);
	return value.GetLong();
}
void VTreeMenuItem::SetStandardActionCode(sLONG inCode) { SetAttribute(VString(kActionCode), VLong(inCode)); }
sLONG VTreeMenuItem::GetDistantChildrenID() const { return ReadLong(kDistantChildrenID, 0); }
void VTreeMenuItem::SetDistantChildrenID(sLONG inID) { WritableBag().SetLong(kDistantChildrenID, inID); }

void VTreeMenuItem::GetAttribute(const VString& inName, VValueSingle& ioValue) const
{
	const VValueBag* bag = Bag();
	const VValueSingle* stored = bag ? bag->GetAttribute(inName) : nullptr;
	// The kind of ioValue, not that of the stored value, decides the conversion. A missing
	// attribute gives 0 for the numeric and boolean kinds but leaves a string as the caller set
	// it; other kinds are not touched.
	switch (ioValue.GetValueKind()) {
		case VK_BOOLEAN:
		case VK_LONG:
		case VK_REAL:
			if (stored)
				ioValue.FromValue(*stored);
			else
				ioValue.FromLong(0);
			break;
		case VK_STRING:
			if (stored)
				ioValue.FromValue(*stored);
			break;
		default:
			break;
	}
}

void VTreeMenuItem::SetAttribute(const VString& inName, const VValueSingle& inValue)
{
	// Values of other kinds are dropped without notice. A stored value does not mark the item
	// modified.
	switch (inValue.GetValueKind()) {
		case VK_BOOLEAN:
		case VK_LONG:
		case VK_REAL:
		case VK_STRING:
			WritableBag().SetAttribute(inName, inValue);
			break;
		default:
			break;
	}
}

// --- Title metacharacters

void VTreeMenuItem::SetTitle(const VString& inTitle, bool inParseMetacharacters)
{
	// Kept to tell at the end whether the title itself changed; the attribute setters called in
	// between may already have taken stamps of their own.
	const VString previous = GetTitle();
	if (!inParseMetacharacters) {
		fListItem->SetText(inTitle);
	} else {
		VString text = inTitle;
		const MenuItemMarkers markers = ParseMenuItemMarkers(text);
		if (markers.fSeparator)
			text.Clear();
		fListItem->SetText(text);
		// Only markers present in the text are applied. Parsing a later title without them does
		// not undo earlier ones: a disabled item stays disabled and a checked one stays checked.
		if (markers.fStyle != 0)
			SetStyle(markers.fStyle);
		if (markers.fSeparator)
			SetSeparator(true);
		if (!markers.fEnabled)
			SetEnabled(false);
		if (markers.fChecked) {
			SetCheckable(true);
			SetChecked(1);
		}
		if (!markers.fShortcut.IsEmpty()) {
			SetShortcutKey(markers.fShortcut);
			SetModifiers(kMenuModifierAccelerator);
		}
	}
	fModified = true;
	if (GetTitle() != previous)
		fStamp = NextChangeStamp();
}

// --- Submenus and change tracking

bool VTreeMenuItem::HasSubMenu() const { return (fListItem && fListItem->HasChildren()) || GetDistantChildrenID() > 0; }

// The menu is returned with a reference for the caller to release, or null when there is none.
VTreeMenu* VTreeMenuItem::GetSubMenu()
{
	if (!fListItem)
		return nullptr;
	// A sublist already attached wins over the link number. With a link and nothing attached,
	// GetSublist is not called and the link is resolved below.
	VRefPtr<VTree> sublist = GetDistantChildrenID() > 0 && !fListItem->PeekSublist() ? VRefPtr<VTree>() : fListItem->GetSublist();
	const sLONG link = GetDistantChildrenID();
	if (!sublist && link > 0) {
		VTreeMenuManager* manager = GetTreeMenuManager();
		VRefPtr<VTreeMenu> linked;
		if (manager)
			manager->FindMenuBarByID(linked, link);
		if (linked) {
			// Attaches the shared menu found, not a copy. Later calls then find its list as the
			// item's sublist and return the same menu without another lookup.
			SetSubMenu(linked.Get());
			Track();
			linked->Retain();
			return linked.Get();
		}
		return nullptr;
	}
	if (!sublist)
		return nullptr;
	// The cached wrapper is good only while its list is still the item's sublist; a sublist
	// replaced on the list item gets a new wrapper.
	if (!fSubMenu || fSubMenu->GetList() != sublist.Get()) {
		VRefPtr<VTreeMenu> wrapped = NewTreeMenuFromList(sublist.Get(), false, GetHost());
		fSubMenu = wrapped;
		// The wrapper works on a copy of the sublist; the item shows that copy from now on.
		(void)fListItem->SetSublist(wrapped->GetList());
	}
	fSubMenu->Retain();
	return fSubMenu.Get();
}

void VTreeMenuItem::SetSubMenu(VTreeMenu* inMenu)
{
	if (fSubMenu.Get() == inMenu)
		return;
	// Wrapper and sublist are changed together, because GetSubMenu compares the two. Nothing is
	// tracked here; GetSubMenu calls Track itself after attaching a linked menu.
	fSubMenu = VRefPtr<VTreeMenu>(inMenu);
	(void)fListItem->SetSublist(inMenu ? inMenu->GetList() : nullptr);
}

bool VTreeMenuItem::IsModified() const
{
	if (fModified)
		return true;
	// Asks only a sub-menu already wrapped; a sublist nobody has opened through GetSubMenu is not
	// looked at.
	return fSubMenu && fSubMenu->IsModified();
}

int32_t VTreeMenuItem::GetNewestStamp() const
{
	int32_t newest = fStamp;
	// With an own stamp of 5 and 9 as the sub-menu's newest, the answer is 9, so a change further
	// down shows at this level.
	if (fSubMenu)
		newest = std::max(newest, fSubMenu->GetNewestStamp());
	return newest;
}
