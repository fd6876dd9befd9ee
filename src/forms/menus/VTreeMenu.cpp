/*
 * Keeps a menu as a list of list items plus a table that leads from a list item to its menu item.
 * The list holds the order, the count and the attribute bag; fItems is sorted by list item
 * address, so the two must change together, as InsertMapped and DeleteItem see to. Each
 * constructor ends in InitState, which registers the menu with the menu manager and takes its
 * reference from there. A flag and a stamp record changes to the menu itself and are read together
 * with those of its items.
 */
#include "forms/menus/VTreeMenu.h"

#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "database/application/VQzDatabase.h"
#include "resources/VQzPictureProxy.h"
#include "widgets/hierlist/VTreeDescriptions.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"

#include <algorithm>

using namespace ulmo;
using namespace MenuKeys;

namespace {

// The list of a menu: marked as a menu tree, which the list commands do not take as theirs.
class VMenuTreeList : public VTree {
public:
	explicit VMenuTreeList(VQzDatabase* inHost)
		: VTree(inHost)
	{
		SetMenuTree(true);
	}
	explicit VMenuTreeList(const VTree& inSource)
		: VTree(inSource)
	{
		// The source can be an ordinary list, so the mark is set here rather than expected from
		// the copy.
		SetMenuTree(true);
	}
};

} // namespace

VTreeMenu::VTreeMenu(VQzDatabase* inHost)
	: fList(new VMenuTreeList(inHost), false)
{
	InitState();
}

VTreeMenu::VTreeMenu(const VTreeMenu& inSource, bool inShareItems, bool inDeep, bool inCopySubMenus, VQzDatabase* inHost)
	: IRefCountable()
	, fSourceReference(inSource.fReference)
	, fList(new VMenuTreeList(inHost), false)
{
	fList->SetCustomDataValue(inSource.fList->GetCustomDataValue());
	fList->SetBag(inSource.fList->GetBag());
	for (sLONG position = 1; position <= inSource.CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> source(inSource.GetItem(position), false);
		if (!source)
			continue;
		// A shared item is the same object in both menus, so a change to it shows in both;
		// otherwise the new menu gets an item of its own.
		VRefPtr<VTreeMenuItem> item = inShareItems ? source : NewTreeMenuItemCopy(*source, inDeep, inCopySubMenus, inHost);
		// The list item is the key in fItems, so an item without one cannot be taken in.
		if (item->GetListItem())
			InsertMapped(item.Get(), position);
	}
	// Runs after the insertions because each of them sets the stamp: the copy starts with its own
	// stamp at 0 and marked as modified.
	InitState();
	if (inSource.fMenuBarPicture)
		fMenuBarPicture = std::make_unique<VQzPictureProxy>(*inSource.fMenuBarPicture);
}

VTreeMenu::VTreeMenu(const VTree& inList, bool inResolveLinks, VQzDatabase* inHost)
	: fList(new VMenuTreeList(inList), false)
{
	(void)inHost;
	// Positions start at 1 and run up to and including the count. The host comes from the copied
	// list, not from inHost.
	for (sLONG position = 1; position <= fList->GetCount(); ++position) {
		VTreeItem* listItem = fList->PeekItem(position);
		VRefPtr<VTreeMenuItem> item = NewTreeMenuItemFromListItem(listItem, inResolveLinks, fList->GetDatabase());
		// The item wraps the copy's own list item, not a copy of it.
		item->SetListItem(listItem);
		MapItem(listItem, item.Get());
	}
	InitState();
	// A stored reference that gives no picture (or points outside the database) leaves none.
	const VString picture = GetMenuBarPictureReference();
	if (!picture.IsEmpty() && IsSafeIconReference(picture)) {
		// The proxy is set directly and not through SetMenuBarPicture, which would write the
		// attribute again and stamp the menu as changed.
		fMenuBarPicture.reset(GetPictureProxyByName(GetHost(), nullptr, picture));
		if (fMenuBarPicture)
			(void)fMenuBarPicture->Synchronize();
	}
}

// The manager knows the menu by its plain address, so it has to forget it before anything is torn
// down. The items then go while the list whose items they are keyed by is still there.
VTreeMenu::~VTreeMenu()
{
	if (VTreeMenuManager* manager = PeekTreeMenuManager())
		manager->ForgetMenu(this);
	fItems.clear();
	fLastInserted = nullptr;
}

void VTreeMenu::InitState()
{
	fLastInserted = nullptr;
	fModified = true;
	fStamp = 0;
	// Without a manager the menu is not registered and fReference is not set here.
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		fReference = manager->RegisterMenu(this);
}

VQzDatabase* VTreeMenu::GetHost() const { return fList->GetDatabase(); }

// --- Items

sLONG VTreeMenu::CountItems() const { return fList->GetCount(); }

namespace {

bool ListItemBefore(const std::pair<const VTreeItem*, VRefPtr<VTreeMenuItem>>& inEntry, const VTreeItem* inListItem)
{
	// std::less gives a total order over unrelated pointers, which the built-in comparison does
	// not promise. Each search and insertion in fItems must use this same order.
	return std::less<const VTreeItem*>()(inEntry.first, inListItem);
}

} // namespace

VTreeMenuItem* VTreeMenu::FindItemOf(const VTreeItem* inListItem) const
{
	auto found = std::lower_bound(fItems.begin(), fItems.end(), inListItem, ListItemBefore);
	return found != fItems.end() && found->first == inListItem ? found->second.Get() : nullptr;
}

// Keeps fItems sorted with one entry per list item. With keys at addresses 10 and 30, 40 is
// appended without a search, 20 goes in before 30, and a second 30 replaces the item of the
// existing entry.
void VTreeMenu::MapItem(const VTreeItem* inListItem, VTreeMenuItem* inItem)
{
	if (fItems.empty() || std::less<const VTreeItem*>()(fItems.back().first, inListItem)) {
		fItems.emplace_back(inListItem, VRefPtr<VTreeMenuItem>(inItem));
		return;
	}
	auto found = std::lower_bound(fItems.begin(), fItems.end(), inListItem, ListItemBefore);
	if (found != fItems.end() && found->first == inListItem)
		found->second = VRefPtr<VTreeMenuItem>(inItem);
	else
		fItems.emplace(found, inListItem, VRefPtr<VTreeMenuItem>(inItem));
}

void VTreeMenu::UnmapItem(const VTreeItem* inListItem)
{
	auto found = std::lower_bound(fItems.begin(), fItems.end(), inListItem, ListItemBefore);
	if (found != fItems.end() && found->first == inListItem)
		fItems.erase(found);
}

// The item comes back with a reference added, which the caller releases; null when there is none
// at the position. With inVisibleOnly the position counts visible items alone: for visible,
// hidden, visible, position 2 gives the third item.
VTreeMenuItem* VTreeMenu::GetItem(sLONG inPosition, bool inVisibleOnly) const
{
	VTreeMenuItem* item = nullptr;
	if (!inVisibleOnly) {
		item = FindItemOf(fList->PeekItem(inPosition));
	} else {
		sLONG shown = 0;
		for (sLONG position = 1; position <= fList->GetCount() && !item; ++position) {
			VTreeMenuItem* candidate = FindItemOf(fList->PeekItem(position));
			// The counter comes last in the condition, so an unmapped or hidden item does not
			// advance it.
			if (candidate && candidate->IsVisible() && ++shown == inPosition)
				item = candidate;
		}
	}
	if (item)
		item->Retain();
	return item;
}

// The one way items enter both the table and the list after construction from a VTree. The item
// must have a list item, which is used here without a check.
void VTreeMenu::InsertMapped(VTreeMenuItem* inItem, sLONG inPosition)
{
	VTreeItem* listItem = inItem->GetListItem();
	MapItem(listItem, inItem);
	fList->InsertItem(listItem, inPosition);
	fModified = true;
	fStamp = NextChangeStamp();
}

VTreeMenuItem* VTreeMenu::InsertNewItem(const VString& inTitle, sLONG inPosition, bool inParseMetacharacters)
{
	VRefPtr<VTreeMenuItem> item = NewTreeMenuItem(GetHost());
	item->SetTitle(inTitle, inParseMetacharacters);
	InsertMapped(item.Get(), inPosition);
	// The local holder gives up its reference on return, so one is added for the caller to
	// release, besides the one the table keeps.
	item->Retain();
	return item.Get();
}

VTreeMenuItem* VTreeMenu::InsertEmptyItem(sLONG inPosition)
{
	VRefPtr<VTreeMenuItem> item = NewTreeMenuItem(GetHost());
	InsertMapped(item.Get(), inPosition);
	item->Retain();
	return item.Get();
}

// Unlike the two functions above, this adds no reference for the caller. A null item, or one
// without a list item, is ignored and leaves the menu unmodified.
void VTreeMenu::InsertItem(VTreeMenuItem* inItem, sLONG inPosition)
{
	if (inItem && inItem->GetListItem())
		InsertMapped(inItem, inPosition);
}

// The item belongs to this menu's database but is not put in the menu; Forget passes the reference
// to the caller.
VTreeMenuItem* VTreeMenu::NewItem() const { return NewTreeMenuItem(GetHost()).Forget(); }

void VTreeMenu::DeleteItem(sLONG inPosition)
{
	if (VTreeItem* listItem = fList->PeekItem(inPosition)) {
		// Unmapping may release the menu item, so the list item is held until the list has removed
		// it.
		VRefPtr<VTreeItem> kept(listItem);
		UnmapItem(listItem);
		(void)fList->RemoveItemAt(inPosition, true);
	}
	fModified = true;
	fStamp = NextChangeStamp();
}

sLONG VTreeMenu::GetItemPosition(const VTreeMenuItem* inItem) const
{
	// A null item, or one without a list item, gives 0, which is no valid position as they start
	// at 1.
	return inItem && inItem->GetListItem() ? fList->GetItemPosition(inItem->GetListItem()) : 0;
}

VTreeMenuItem* VTreeMenu::GetLastInsertedItem() const
{
	if (fLastInserted)
		fLastInserted->Retain();
	return fLastInserted.Get();
}

// The insert functions do not set this; whoever inserts an item records it here, and the menu then
// holds a reference to it.
void VTreeMenu::SetLastInsertedItem(VTreeMenuItem* inItem) { fLastInserted = VRefPtr<VTreeMenuItem>(inItem); }

// --- Attributes

const VValueBag* VTreeMenu::Bag() const { return fList->GetBag(); }

VValueBag& VTreeMenu::WritableBag() { return fList->RetainedBag(); }

namespace {

sLONG ReadBagLong(const VValueBag* inBag, const char* inKey)
{
	sLONG value = 0;
	if (!inBag || !inBag->GetLong(inKey, value))
		value = 0;
	return value;
}

VString ReadBagString(const VValueBag* inBag, const char* inKey)
{
	VString value;
	if (inBag)
		(void)inBag->GetString(inKey, value);
	return value;
}

} // namespace

sLONG VTreeMenu::GetID() const { return ReadBagLong(Bag(), kID); }
void VTreeMenu::SetID(sLONG inID) { WritableBag().SetLong(kID, inID); }
sLONG VTreeMenu::GetResourceID() const { return ReadBagLong(Bag(), kResourceID); }
void VTreeMenu::SetResourceID(sLONG inID) { WritableBag().SetLong(kResourceID, inID); }
sLONG VTreeMenu::GetDistantID() const { return ReadBagLong(Bag(), kDistantID); }
void VTreeMenu::SetDistantID(sLONG inID) { WritableBag().SetLong(kDistantID, inID); }
VString VTreeMenu::GetDistantName() const { return ReadBagString(Bag(), kDistantName); }
void VTreeMenu::SetDistantName(const VString& inName) { WritableBag().SetString(kDistantName, inName); }
sLONG VTreeMenu::GetCustomDataLong() const { return fList->GetCustomDataValue(); }
void VTreeMenu::SetCustomDataLong(sLONG inValue) { fList->SetCustomDataValue(inValue); }
VString VTreeMenu::GetMenuBarPictureReference() const { return ReadBagString(Bag(), kMenuBarPicture); }

void VTreeMenu::SetMenuBarPicture(const VQzPictureProxy* inPicture)
{
	// Besides saving work, this protects the copy below: given the menu's own picture, the reset
	// would destroy it before it was copied. The test compares addresses, so an equal picture in
	// another object still counts as a change.
	if (inPicture == fMenuBarPicture.get())
		return;
	fMenuBarPicture.reset();
	if (inPicture) {
		fMenuBarPicture = std::make_unique<VQzPictureProxy>(*inPicture);
		VString reference;
		(void)fMenuBarPicture->GetPictureReference(reference, false);
		(void)fMenuBarPicture->Synchronize();
		WritableBag().SetString(kMenuBarPicture, reference);
	} else {
		// Without a picture the attribute is removed rather than left empty, so the stored form
		// holds no reference.
		WritableBag().RemoveAttribute(kMenuBarPicture);
	}
	fModified = true;
	fStamp = NextChangeStamp();
}
sLONG VTreeMenu::GetListReference() const { return fList->GetListReference(); }

// --- Change tracking

bool VTreeMenu::IsModified() const
{
	if (fModified)
		return true;
	// The menu's own flag covers insertions, deletions and the bar picture; edits made to an item
	// are found by asking the item.
	for (const auto& [listItem, item] : fItems) {
		if (item->IsModified())
			return true;
	}
	return false;
}

// Goes down through the sub-menus, so clearing the flag on a bar clears it on the menus below.
// Stamps stay as they are, so GetNewestStamp still tells of earlier changes.
void VTreeMenu::SetModified(bool inModified)
{
	fModified = inModified;
	for (const auto& [listItem, item] : fItems) {
		if (item->HasSubMenu()) {
			VRefPtr<VTreeMenu> sub(item->GetSubMenu(), false);
			if (sub)
				sub->SetModified(inModified);
		}
		item->SetModifiedFlag(inModified);
	}
}

// The highest stamp of the menu and its items: an own stamp of 5 with items at 3 and 9 gives 9.
int32_t VTreeMenu::GetNewestStamp() const
{
	int32_t newest = fStamp;
	for (const auto& [listItem, item] : fItems)
		newest = std::max(newest, item->GetNewestStamp());
	return newest;
}

// --- Reference holders

VRefPtr<VTreeMenu> NewTreeMenu(VQzDatabase* inHost) { return VRefPtr<VTreeMenu>(new VTreeMenu(inHost), false); }

// A null source gives a new empty menu, so the result always holds a menu. The false given to the
// holder makes it take over the first reference instead of adding one.
VRefPtr<VTreeMenu> NewTreeMenuCopy(const VTreeMenu* inSource, bool inShareItems, bool inDeep, bool inCopySubMenus, VQzDatabase* inHost)
{
	if (!inSource)
		return NewTreeMenu(inHost);
	return VRefPtr<VTreeMenu>(new VTreeMenu(*inSource, inShareItems, inDeep, inCopySubMenus, inHost), false);
}

VRefPtr<VTreeMenu> NewTreeMenuFromList(const VTree* inList, bool inResolveLinks, VQzDatabase* inHost)
{
	if (!inList)
		return NewTreeMenu(inHost);
	return VRefPtr<VTreeMenu>(new VTreeMenu(*inList, inResolveLinks, inHost), false);
}
