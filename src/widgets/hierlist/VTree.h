#pragma once

// A hierarchical list: an ordered sequence of reference-counted items, each with an optional
// sublist. A list of a database is known to the language under a list reference number (the
// registry of the database's outermost language root); views attach to it as display links and
// hear of every change through VTree::Notify. Main task only.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"
#include "runtime/memory/IEntryControlList.h"
#include "widgets/hierlist/VTreeDisplayLink.h"
#include "widgets/hierlist/VTreeItem.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class ITreeCollapseState;
class VTreeCommands;

namespace ulmo {
class VCollator;
class VJSONValue;
}

// The counted base first: a list is deleted through it.
class VTree : public IEntryControlList, public VTreeDisplayLinkManager, public VTreeSynchronizableData {
public:
	explicit VTree(VQzDatabase* inDatabase = nullptr);
	// A deep copy, registered like a new list; no language hold, remembered selection,
	// custom data value, current or edited item.
	explicit VTree(const VTree& inSource);
	VTree& operator=(const VTree&) = delete;
	IEntryControlList* CloneEntryControlList() const override { return new VTree(*this); }

	// The single entry through which every change is announced: the display links first, then
	// the lists above through the parent items. Insertions, removals and item changes are
	// announced only while the list is heard.
	virtual void Notify(VTree* inSender, VTreeItem* inItem, int32_t inCode, int32_t inExtra);
	// Whether a display link or a parent item listens to the list.
	bool IsHeard() const { return fHeard; }
	// A new item (one reference, the caller's): a copy of the given one / an empty one.
	// Subclasses make their own item kinds.
	virtual VTreeItem* CloneItem(const VTreeItem& inItem);
	virtual VTreeItem* NewItem();

	void PropertiesChanged() override { Notify(this, nullptr, kTreeChanged, 0); }

	// --- Reading
	int32_t GetCount() const { return fItems ? int32_t(fItems->size()) : 0; }
	bool HasItems() const { return GetCount() > 0; }
	// Retained; null outside 1..count.
	ulmo::VRefPtr<VTreeItem> GetItem(int32_t inPosition) const;
	// Borrowed; null outside 1..count.
	VTreeItem* PeekItem(int32_t inPosition) const;
	// 1-based position of the first occurrence; 0 when absent.
	int32_t GetItemPosition(const VTreeItem* inItem) const;
	bool ContainsItem(const VTreeItem* inItem, bool inRecursive) const;
	bool HasAncestorItem(const VTreeItem* inItem) const;
	ulmo::VRefPtr<VTreeItem> GetParentItem(int32_t inIndex) const;
	int32_t CountParentItems() const { return int32_t(fParentItems.size()); }

	VQzDatabase* GetDatabase() const { return fDatabase; }
	// The list's number in its database's registry, assigned when missing; 0 without database.
	int32_t GetListReference();
	VTreeCommands* GetRegistry() const;
	bool IsRegistered() const;

	ulmo::VRefPtr<VTreeItem> GetCurrentItem() const { return ulmo::VRefPtr<VTreeItem>(fCurrentItem); }
	void SetCurrentItem(VTreeItem* inItem);
	ulmo::VRefPtr<VTreeItem> GetEditedItem() const { return ulmo::VRefPtr<VTreeItem>(fEditedItem); }
	void SetEditedItem(VTreeItem* inItem);
	int32_t GetCustomDataValue() const { return fCustomDataValue; }
	void SetCustomDataValue(int32_t inValue) { fCustomDataValue = inValue; }
	ulmo::VString GetDistantName() const;
	void SetDistantName(const ulmo::VString& inName);
	int32_t GetDistantID() const;
	void SetDistantID(int32_t inID);
	TreeRowDrawProc GetRowDrawProc() const { return fRowDrawProc; }
	void SetRowDrawProc(TreeRowDrawProc inProc) { fRowDrawProc = inProc; }
	bool GetNoWidestRowMeasure() const { return fNoWidestRowMeasure; }
	void SetNoWidestRowMeasure(bool inSet) { fNoWidestRowMeasure = inSet; }

	// The language's hold: the list keeps its creation reference for the language.
	bool IsLanguageHeld() const { return fLanguageHeld; }
	void SetLanguageHeld(bool inHeld) { fLanguageHeld = inHeld; }
	// Kept by the list registry: whether it numbers this list. A list it does not number never
	// asks its database for the registry when it dies, so it may outlive the database (menu
	// trees held by the application's menu manager do).
	bool IsInListRegistry() const { return fInListRegistry; }
	void SetInListRegistry(bool inIn) { fInListRegistry = inIn; }
	// Menu trees are no lists for the language's is-a-list check.
	bool IsMenuTree() const { return fMenuTree; }

	ulmo::VValueBag* GetBag() const { return fBag.Get(); }
	ulmo::VValueBag& RetainedBag();
	void SetBag(const ulmo::VValueBag* inBag);

	// --- Changing
	// Before the item at the position; appended outside 1..count. A null item does nothing.
	void InsertItem(VTreeItem* inItem, int32_t inPosition = 0);
	ulmo::VRefPtr<VTreeItem> InsertNewItem(const ulmo::VString& inText, int32_t inReference, int32_t inIconReference = 0, void* inUserData = nullptr, int32_t inPosition = 0);
	ulmo::VRefPtr<VTreeItem> InsertNewEmptyItem(int32_t inPosition = 0);
	// 1 when removed; 0 without the item.
	int32_t RemoveItem(VTreeItem* inItem, bool inRelease);
	int32_t RemoveItemAt(int32_t inPosition, bool inRelease);
	// Clears the list; see the header comment of the implementation for the order of the steps.
	void RemoveAllItems(bool inRecursive, bool inDetachLinks, bool inDetachParents, bool inReleaseHold, bool inNotify);
	// Moves an item (of this list) to a new position.
	void MoveItem(VTreeItem* inItem, int32_t inPosition);
	// The source's items, first to last, removed from it and appended here. An item above
	// this list (this list would end up inside itself) stays in the source, as does every
	// item after it; the source itself moves nothing.
	void MoveItemsFrom(VTree& ioSource);

	using CompareItems = std::function<bool(const VTreeItem& inA, const VTreeItem& inB, bool inAscending)>;
	// Sorts every level (SortTopItems: this one only, sublists left in their order); notifies code 5 for each sorted list.
	void SortItems(bool inAscending, const ulmo::VCollator* inCollator = nullptr, const CompareItems& inCompare = nullptr);
	void SortTopItems(bool inAscending, const ulmo::VCollator* inCollator = nullptr, const CompareItems& inCompare = nullptr);

	// --- Display links
	void AddDisplayLink(IDisplayLink* inLink);
	void RemoveDisplayLink(IDisplayLink* inLink);
	IDisplayLink* FindDisplayLinkForContext(bool inNoDefault, VFormContext* inContext) const;
	IDisplayLink* FindDisplayLinkByObjectName(const ulmo::VString& inName, VFormContext* inContext) const;
	IDisplayLink* FindTreeViewByDescriptionName(const ulmo::VString& inName, VFormContext* inContext) const;

	// --- Descriptions (VTree_descriptions.cpp). Readers take untrusted input: nesting deeper
	// than kMaxTreeNesting gives false (or null) and stops reading.
	void WriteToBag(ulmo::VValueBag& ioBag) const;
	// A new list (one reference); null when nested too deep.
	static VTree* ReadFromBag(VQzDatabase* inDatabase, const ulmo::VValueBag& inBag);
	void WriteToLegacyBag(ulmo::VValueBag& ioBag, const ITreeCollapseState* inView) const;
	// Appends the items of the older description.
	[[nodiscard]] bool ReadFromLegacyBag(const ulmo::VValueBag& inBag);
	void WriteToJSON(ulmo::VJSONValue& outValue) const;
	// Appends the items of a JSON description: an object with "lineHeight", "editable",
	// "customDataInteger" and "items", or an array of items.
	[[nodiscard]] bool ReadFromJSON(const ulmo::VJSONValue& inValue);

	// The items in order (borrowed), for iteration; empty without a queue.
	const std::deque<VTreeItem*>* GetItemQueue() const { return fItems.get(); }

protected:
	~VTree() override;
	// For subclasses: a copy of everything but the items, which the subclass then copies with
	// CopyItemsFrom once its own CloneItem is in place.
	VTree(const VTree& inSource, bool inCopyItems);
	// Appends a copy (CloneItem) of each of the source's items.
	void CopyItemsFrom(const VTree& inSource);
	void SetMenuTree(bool inSet) { fMenuTree = inSet; }

private:
	friend class VTreeItem;
	void RegisterWithDatabase();
	bool ReadFromBagAt(const ulmo::VValueBag& inBag, int32_t inDepth);
	bool ReadFromLegacyBagAt(const ulmo::VValueBag& inBag, int32_t inDepth);
	bool ReadFromJSONAt(const ulmo::VJSONValue& inValue, int32_t inDepth);
	void SortQueue(bool inAscending, const ulmo::VCollator* inCollator, const CompareItems& inCompare);
	void AddParentItem(VTreeItem* inItem)
	{
		fParentItems.push_back(inItem);
		NoteListeners();
	}
	void RemoveParentItem(VTreeItem* inItem);
	// Called whenever a display link or a parent item comes or goes.
	void NoteListeners() { fHeard = !fLinks.empty() || !fParentItems.empty(); }

	ulmo::VRefPtr<ulmo::VValueBag> fBag;
	bool fLanguageHeld = false;
	bool fInListRegistry = false;
	bool fMenuTree = false;
	bool fHeard = false;
	std::vector<VTreeItem*> fParentItems; // not retained
	std::unique_ptr<std::deque<VTreeItem*>> fItems; // each retained
	VQzDatabase* fDatabase = nullptr;
	VTreeItem* fEditedItem = nullptr; // retained
	VTreeItem* fCurrentItem = nullptr; // retained
	int32_t fCustomDataValue = 0;
	TreeRowDrawProc fRowDrawProc = nullptr;
	bool fNoWidestRowMeasure = false;
};

// Forward and reverse walks over a list's items; the list must not change meanwhile.
class VTreeItemIterator {
public:
	explicit VTreeItemIterator(const VTree* inTree)
		: fQueue(inTree ? inTree->GetItemQueue() : nullptr)
	{}
	// Borrowed; null past the last item.
	VTreeItem* Current() const { return (fQueue && fIndex < fQueue->size()) ? (*fQueue)[fIndex] : nullptr; }
	VTreeItem* Next()
	{
		++fIndex;
		return Current();
	}

private:
	const std::deque<VTreeItem*>* fQueue;
	size_t fIndex = 0;
};

class VTreeItemReverseIterator {
public:
	explicit VTreeItemReverseIterator(const VTree* inTree)
		: fQueue(inTree ? inTree->GetItemQueue() : nullptr)
		, fIndex(fQueue ? int64_t(fQueue->size()) - 1 : -1)
	{}
	VTreeItem* Current() const { return (fQueue && fIndex >= 0) ? (*fQueue)[size_t(fIndex)] : nullptr; }
	VTreeItem* Next()
	{
		if (fIndex >= 0)
			--fIndex;
		return Current();
	}

private:
	const std::deque<VTreeItem*>* fQueue;
	int64_t fIndex;
};
