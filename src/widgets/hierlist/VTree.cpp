/*
 * Carries out the list's ownership, change announcements, registration, sorting and link lookup.
 * The queue holds one reference on each item, while the item's fParentTree points back without
 * one; attached links and parent items hold references on the list, which RemoveAllItems gives
 * back when it detaches them. InsertItem and RemoveItem announce a change before and after making
 * it, and a listener may edit the list in between, so positions are worked out after the first
 * announcement. The database's registry is reached through the installed services; without them,
 * or without a database, a list has no number.
 */
#include "widgets/hierlist/VTree.h"

#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"
#include "widgets/hierlist/ITreeDatabaseServices.h"
#include "widgets/hierlist/VTreeCommands.h"

#include <algorithm>
#include <string>
#include <utility>

using ulmo::VRefPtr;
using ulmo::VString;
using ulmo::VValueBag;

namespace {

ITreeDatabaseServices* sTreeDatabaseServices = nullptr;

} // namespace

void InstallTreeDatabaseServices(ITreeDatabaseServices* inServices)
{
	sTreeDatabaseServices = inServices;
}

ITreeDatabaseServices* GetTreeDatabaseServices()
{
	return sTreeDatabaseServices;
}

VTree::VTree(VQzDatabase* inDatabase)
	: fDatabase(inDatabase)
{
	RegisterWithDatabase();
}

VTree::VTree(const VTree& inSource)
	: VTree(inSource, true)
{}

VTree::VTree(const VTree& inSource, bool inCopyItems)
	: IEntryControlList()
	, VTreeDisplayLinkManager()
	, VTreeSynchronizableData()
	, fMenuTree(inSource.fMenuTree)
	, fDatabase(inSource.fDatabase)
	, fRowDrawProc(inSource.fRowDrawProc)
	, fNoWidestRowMeasure(inSource.fNoWidestRowMeasure)
{
	if (inSource.fBag)
		fBag = VRefPtr<VValueBag>(inSource.fBag->Clone(), false);
	CopyDisplayProperties(inSource);
	if (inCopyItems)
		CopyItemsFrom(inSource);
	RegisterWithDatabase();
}

void VTree::CopyItemsFrom(const VTree& inSource)
{
	if (!inSource.fItems)
		return;
	for (VTreeItem* item : *inSource.fItems) {
		VTreeItem* copy = CloneItem(*item);
		InsertItem(copy, 0);
		// InsertItem took the list's reference, so the one from CloneItem is given back here.
		copy->Release();
	}
}

VTree::~VTree()
{
	if (fItems) {
		// Reads the front again each round, because a listener may change the queue while it is
		// told. The back pointer is cleared before the release, since an item held elsewhere
		// outlives the list.
		while (!fItems->empty()) {
			VTreeItem* item = fItems->front();
			if (fHeard)
				Notify(nullptr, item, kTreeWillRemove, 0);
			item->fParentTree = nullptr;
			fItems->pop_front();
			if (fHeard)
				Notify(nullptr, nullptr, kTreeDidRemove, 0);
			item->Release();
		}
	}
	ITreeDatabaseServices* services = GetTreeDatabaseServices();
	// fInListRegistry is tested first, so an unnumbered list never touches a database that may be
	// gone. FindTreeCommands is used because a dying list must not bring a registry into being.
	if (VTreeCommands* registry = (fInListRegistry && fDatabase && services) ? services->FindTreeCommands(fDatabase) : nullptr)
		if (int32_t reference = registry->FindListReference(this))
			registry->UnregisterList(reference);
	ulmo::ReleaseRefCountable(&fCurrentItem);
	ulmo::ReleaseRefCountable(&fEditedItem);
}

void VTree::RegisterWithDatabase()
{
	if (VTreeCommands* registry = GetRegistry())
		registry->GetListReference(this);
}

// Links are given this list as the sender; parent items are passed inSender as it came, which is
// null for single insertions and removals and the list itself for changes to the whole list.
void VTree::Notify(VTree* inSender, VTreeItem* inItem, int32_t inCode, int32_t inExtra)
{
	// A link may leave while it is told: the count and the entry are read again each step.
	for (size_t i = 0; i < fLinks.size(); ++i)
		fLinks[i]->NotifyTreeChanged(this, inItem, inCode, inExtra);
	for (size_t i = 0; i < fParentItems.size(); ++i)
		fParentItems[i]->NotifyChange(inSender, inItem, inCode, inExtra);
}

VTreeItem* VTree::CloneItem(const VTreeItem& inItem)
{
	return new VTreeItem(inItem, inItem.GetDatabase());
}

VTreeItem* VTree::NewItem()
{
	return new VTreeItem(fDatabase);
}

VRefPtr<VTreeItem> VTree::GetItem(int32_t inPosition) const
{
	return VRefPtr<VTreeItem>(PeekItem(inPosition));
}

VTreeItem* VTree::PeekItem(int32_t inPosition) const
{
	// Without a queue GetCount is 0, so the range test also keeps fItems from being dereferenced.
	return (inPosition >= 1 && inPosition <= GetCount()) ? (*fItems)[size_t(inPosition - 1)] : nullptr;
}

int32_t VTree::GetItemPosition(const VTreeItem* inItem) const
{
	if (!fItems || !inItem)
		return 0;
	auto found = std::find(fItems->begin(), fItems->end(), inItem);
	return found == fItems->end() ? 0 : int32_t(found - fItems->begin()) + 1;
}

bool VTree::ContainsItem(const VTreeItem* inItem, bool inRecursive) const
{
	if (!fItems || !inItem)
		return false;
	if (GetItemPosition(inItem) > 0)
		return true;
	if (!inRecursive)
		return false;
	for (VTreeItem* item : *fItems)
		if (item->HasChildren() && item->fSublist->ContainsItem(inItem, true))
			return true;
	return false;
}

// Climbs through the parent items, of which a list can have several. Finding this list directly
// above itself also answers true, whichever item was asked for, which ends the climb there.
bool VTree::HasAncestorItem(const VTreeItem* inItem) const
{
	for (VTreeItem* parent : fParentItems) {
		if (parent == inItem)
			return true;
		if (VTree* above = parent->fParentTree) {
			if (above == this || above->HasAncestorItem(inItem))
				return true;
		}
	}
	return false;
}

VRefPtr<VTreeItem> VTree::GetParentItem(int32_t inIndex) const
{
	return VRefPtr<VTreeItem>((inIndex >= 1 && inIndex <= CountParentItems()) ? fParentItems[size_t(inIndex - 1)] : nullptr);
}

// Takes out one entry and leaves the reference count alone; NoteListeners must follow so that
// fHeard matches what remains.
void VTree::RemoveParentItem(VTreeItem* inItem)
{
	auto found = std::find(fParentItems.begin(), fParentItems.end(), inItem);
	if (found != fParentItems.end())
		fParentItems.erase(found);
	NoteListeners();
}

VTreeCommands* VTree::GetRegistry() const
{
	ITreeDatabaseServices* services = GetTreeDatabaseServices();
	return (fDatabase && services) ? services->GetTreeCommands(fDatabase) : nullptr;
}

int32_t VTree::GetListReference()
{
	VTreeCommands* registry = GetRegistry();
	return registry ? registry->GetListReference(this) : 0;
}

bool VTree::IsRegistered() const
{
	VTreeCommands* registry = GetRegistry();
	// Looks the number up without assigning one, unlike GetListReference.
	return registry && registry->FindListReference(this) != 0;
}

void VTree::SetCurrentItem(VTreeItem* inItem)
{
	// Retaining the new item before releasing the old one keeps an item alive when it is set again
	// and this is its last reference. The field is switched before the release, so code run by it
	// sees the new item.
	if (inItem)
		inItem->Retain();
	VTreeItem* old = fCurrentItem;
	fCurrentItem = inItem;
	if (old)
		old->Release();
}

void VTree::SetEditedItem(VTreeItem* inItem)
{
	if (inItem)
		inItem->Retain();
	VTreeItem* old = fEditedItem;
	fEditedItem = inItem;
	if (old)
		old->Release();
}

VString VTree::GetDistantName() const
{
	VString name;
	if (fBag)
		fBag->GetString("DistantName", name);
	return name;
}

void VTree::SetDistantName(const VString& inName)
{
	RetainedBag().SetString("DistantName", inName);
}

int32_t VTree::GetDistantID() const
{
	ulmo::sLONG id = 0;
	if (fBag && fBag->GetLong("DistantID", id))
		return id;
	return 0;
}

void VTree::SetDistantID(int32_t inID)
{
	RetainedBag().SetLong("DistantID", inID);
}

VValueBag& VTree::RetainedBag()
{
	// The bag is made on first use; GetDistantName and GetDistantID read without making one and
	// give an empty name or 0.
	if (!fBag)
		fBag = VRefPtr<VValueBag>(new VValueBag, false);
	return *fBag;
}

void VTree::SetBag(const VValueBag* inBag)
{
	// The list keeps its own clone, so later changes to the caller's bag don't reach it. Null
	// drops the bag.
	fBag = inBag ? VRefPtr<VValueBag>(inBag->Clone(), false) : VRefPtr<VValueBag>();
}

void VTree::InsertItem(VTreeItem* inItem, int32_t inPosition)
{
	if (!inItem)
		return;
	if (!fItems)
		fItems = std::make_unique<std::deque<VTreeItem*>>();
	if (fHeard)
		Notify(nullptr, inItem, kTreeWillInsert, 0);
	inItem->Retain();
	// The count is read after the first announcement, so a listener's edits are taken into
	// account. With 3 items, position 2 inserts before the second, while 0 or 4 appends.
	if (inPosition >= 1 && inPosition <= GetCount())
		fItems->insert(fItems->begin() + (inPosition - 1), inItem);
	else
		fItems->push_back(inItem);
	inItem->fParentTree = this;
	if (fHeard)
		Notify(nullptr, inItem, kTreeDidInsert, 0);
}

VRefPtr<VTreeItem> VTree::InsertNewItem(const VString& inText, int32_t inReference, int32_t inIconReference, void* inUserData, int32_t inPosition)
{
	// The caller gets the creation reference and the list adds its own, so the item survives its
	// removal while the result is held.
	VRefPtr<VTreeItem> item(new VTreeItem(fDatabase, inText, inReference, inIconReference, inUserData), false);
	InsertItem(item.Get(), inPosition);
	return item;
}

VRefPtr<VTreeItem> VTree::InsertNewEmptyItem(int32_t inPosition)
{
	// Goes through the virtual NewItem, so a subclass's item kind is used.
	VRefPtr<VTreeItem> item(NewItem(), false);
	InsertItem(item.Get(), inPosition);
	return item;
}

int32_t VTree::RemoveItem(VTreeItem* inItem, bool inRelease)
{
	if (!fItems || !inItem)
		return 0;
	auto found = std::find(fItems->begin(), fItems->end(), inItem);
	if (found == fItems->end())
		return 0;
	if (fHeard)
		Notify(nullptr, inItem, kTreeWillRemove, 0);
	// The notification may have changed the queue.
	found = std::find(fItems->begin(), fItems->end(), inItem);
	if (found == fItems->end())
		return 0;
	inItem->fParentTree = nullptr;
	fItems->erase(found);
	// Without inRelease the list's reference passes to the caller, who must release it.
	if (inRelease)
		inItem->Release();
	if (fHeard)
		Notify(nullptr, nullptr, kTreeDidRemove, 0);
	return 1;
}

int32_t VTree::RemoveItemAt(int32_t inPosition, bool inRelease)
{
	VTreeItem* item = PeekItem(inPosition);
	return item ? RemoveItem(item, inRelease) : 0;
}

void VTree::MoveItem(VTreeItem* inItem, int32_t inPosition)
{
	if (!inItem || GetItemPosition(inItem) == 0)
		return;
	// Holds the item between removal and insertion, when the list's own reference is gone. The
	// position counts after the removal: moving A in A B C D to 3 inserts it before D in B C D,
	// giving B C A D.
	VRefPtr<VTreeItem> keep(inItem);
	RemoveItem(inItem, true);
	InsertItem(inItem, inPosition);
}

void VTree::MoveItemsFrom(VTree& ioSource)
{
	if (&ioSource == this)
		return;
	while (VTreeItem* item = ioSource.PeekItem(1)) {
		// Tested for each item before it leaves the source, so a refusal leaves that item and
		// those behind it untouched.
		if (HasAncestorItem(item))
			return;
		VRefPtr<VTreeItem> keep(item);
		ioSource.RemoveItem(item, true);
		InsertItem(item, 0);
	}
}

// The order is: drop the current item, announce, empty the queue from the back, announce again,
// then detach links, detach parent items and release the language's hold as asked. The edited item
// is kept.
void VTree::RemoveAllItems(bool inRecursive, bool inDetachLinks, bool inDetachParents, bool inReleaseHold, bool inNotify)
{
	// A list held only by a view and a parent item would otherwise die inside its own walk.
	VRefPtr<VTree> keepAlive(this);
	SetCurrentItem(nullptr);
	if (inNotify)
		Notify(this, nullptr, kTreeWillClear, 0);
	if (fItems) {
		while (!fItems->empty()) {
			VTreeItem* item = fItems->back();
			if (inRecursive && item->HasChildren()) {
				// The sublist is held during its own clearing, because detaching its parents sets
				// item->fSublist to null and releases their references. It gets false for
				// inNotify, so only the outermost call announces the clearing.
				VRefPtr<VTree> sublist(item->fSublist);
				sublist->RemoveAllItems(true, inDetachLinks, inDetachParents, inReleaseHold, false);
			}
			item->fParentTree = nullptr;
			fItems->pop_back();
			item->Release();
		}
		fItems->shrink_to_fit();
	}
	if (inNotify)
		Notify(this, nullptr, kTreeDidClear, 1);
	if (inDetachLinks) {
		while (!fLinks.empty()) {
			IDisplayLink* link = fLinks.front();
			// Removing the link first lets the loop end. The link then hears of its detachment
			// while the list is still its tree, and once more with null after fTree is cleared and
			// its reference given back.
			RemoveDisplayLink(link);
			link->NotifyTreeChanged(this, nullptr, kTreeLinkDetached, 1);
			link->fTree = nullptr;
			Release();
			link->NotifyTreeChanged(nullptr, nullptr, kTreeLinkAttached, 1);
		}
	}
	if (inDetachParents) {
		while (!fParentItems.empty()) {
			VTreeItem* parent = fParentItems.back();
			// The entry is popped and the item's fSublist cleared before the reference that item
			// held is released.
			fParentItems.pop_back();
			parent->fSublist = nullptr;
			NoteListeners();
			Release();
		}
	}
	if (inReleaseHold && fLanguageHeld) {
		// Clearing the flag first means the hold is released once; a second call finds nothing to
		// release.
		fLanguageHeld = false;
		Release();
	}
}

// inCompare wins over a collator, a given collator over the default one, and plain text comparison
// is the last resort. fItems must exist, which both callers check. Items that compare equal may
// change their relative order.
void VTree::SortQueue(bool inAscending, const ulmo::VCollator* inCollator, const CompareItems& inCompare)
{
	const ulmo::VCollator* collator = inCollator;
	if (!collator && !inCompare)
		if (ulmo::VIntlMgr* manager = ulmo::VIntlMgr::GetDefaultMgr())
			collator = manager->GetCollator();
	if (inCompare) {
		std::sort(fItems->begin(), fItems->end(), [&](const VTreeItem* a, const VTreeItem* b) { return inCompare(*a, *b, inAscending); });
		return;
	}
	if (!collator) {
		// Descending order swaps the operands instead of negating the result: equal texts must
		// compare false both ways, as std::sort requires.
		std::sort(fItems->begin(), fItems->end(), [&](const VTreeItem* a, const VTreeItem* b) { return inAscending ? a->fText.View() < b->fText.View() : b->fText.View() < a->fText.View(); });
		return;
	}
	// One collation key an item (in the collator's order with diacritics), then a byte sort.
	std::vector<std::pair<std::string, VTreeItem*>> keyed(fItems->size());
	for (size_t i = 0; i < keyed.size(); ++i) {
		collator->GetSortKey((*fItems)[i]->fText.View(), keyed[i].first);
		keyed[i].second = (*fItems)[i];
	}
	std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) { return inAscending ? a.first < b.first : b.first < a.first; });
	// The same pointers go back in a new order, so no reference count changes.
	for (size_t i = 0; i < keyed.size(); ++i)
		(*fItems)[i] = keyed[i].second;
}

void VTree::SortItems(bool inAscending, const ulmo::VCollator* inCollator, const CompareItems& inCompare)
{
	if (!fItems)
		return;
	SortQueue(inAscending, inCollator, inCompare);
	// Sublists are sorted and announced before this list is.
	for (VTreeItem* item : *fItems)
		if (item->HasChildren())
			item->fSublist->SortItems(inAscending, inCollator, inCompare);
	Notify(this, nullptr, kTreeChanged, 0);
}

void VTree::SortTopItems(bool inAscending, const ulmo::VCollator* inCollator, const CompareItems& inCompare)
{
	if (!fItems)
		return;
	SortQueue(inAscending, inCollator, inCompare);
	Notify(this, nullptr, kTreeChanged, 0);
}

// --- Display links

void VTree::AddDisplayLink(IDisplayLink* inLink)
{
	if (!inLink)
		return;
	// A link belongs to one list at a time, so it leaves its former list first.
	if (inLink->fTree && inLink->fTree != this)
		inLink->fTree->RemoveDisplayLink(inLink);
	// Adding a link twice keeps one entry, so it hears each change once.
	if (std::find(fLinks.begin(), fLinks.end(), inLink) == fLinks.end())
		fLinks.push_back(inLink);
	NoteListeners();
	inLink->SetTree(this);
}

void VTree::RemoveDisplayLink(IDisplayLink* inLink)
{
	auto found = std::find(fLinks.begin(), fLinks.end(), inLink);
	if (found == fLinks.end())
		return;
	fLinks.erase(found);
	NoteListeners();
	// Forgets the current link along with its name, so neither refers to a link that has left.
	if (fCurrentLink == inLink) {
		fCurrentLink = nullptr;
		fCurrentLinkName.Clear();
	}
}

IDisplayLink* VTree::FindDisplayLinkForContext(bool inNoDefault, VFormContext* inContext) const
{
	IDisplayLink* result = nullptr;
	if (inContext && !fLinks.empty()) {
		IDisplayLink* best = nullptr;
		int bestScore = -1;
		IDisplayLink* fallback = nullptr;
		for (IDisplayLink* link : fLinks) {
			if (link->GetDisplayLinkKind() != IDisplayLink::eKindTreeView) {
				// The first link of another kind is kept as a fallback, whatever its context; it
				// is used only when no tree view belongs to inContext.
				if (!fallback)
					fallback = link;
				continue;
			}
			if (link->GetLinkFormContext() != inContext)
				continue;
			// Activation outweighs visibility and focus together: an activated hidden view scores
			// 4, a visible focused one 3. On a tie the earlier link stays, and 7 is the maximum,
			// so the search can stop there.
			int score = (link->IsLinkActivated() ? 4 : 0) + (link->IsLinkHidden() ? 0 : 2) + (link->LinkHasFocus() ? 1 : 0);
			if (score > bestScore) {
				best = link;
				bestScore = score;
				if (score == 7)
					break;
			}
		}
		result = best ? best : fallback;
	}
	// Also reached with a null context: the first attached link serves as the default unless
	// inNoDefault forbids it.
	if (!result && !inNoDefault && !fLinks.empty())
		result = fLinks.front();
	return result;
}

IDisplayLink* VTree::FindDisplayLinkByObjectName(const VString& inName, VFormContext* inContext) const
{
	for (IDisplayLink* link : fLinks) {
		if (link->GetDisplayLinkKind() == IDisplayLink::eKindOther)
			continue;
		VString name;
		if (!link->GetLinkObjectName(name) || !name.EqualToString(inName))
			continue;
		// A null context accepts any form, so the first link with the name wins.
		if (!inContext || link->GetLinkFormContext() == inContext)
			return link;
	}
	return nullptr;
}

IDisplayLink* VTree::FindTreeViewByDescriptionName(const VString& inName, VFormContext* inContext) const
{
	for (IDisplayLink* link : fLinks) {
		// Stricter than the search by object name: only tree views are considered.
		if (link->GetDisplayLinkKind() != IDisplayLink::eKindTreeView)
			continue;
		VString name;
		if (!link->GetLinkDescriptionName(name) || !name.EqualToString(inName))
			continue;
		if (!inContext || link->GetLinkFormContext() == inContext)
			return link;
	}
	return nullptr;
}
