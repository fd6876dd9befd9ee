// The language's operations on whole lists, and how every list operation finds its list and
// the view that shows it.

#include "widgets/hierlist/VTreeCommands.h"

#include "platform/base/VCollator.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeDescriptions.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/treeview/VTreeView.h"
#include "widgets/treeview/VTreeViewSelectionIterator.h"
#include "widgets/treeview/VTreeViewStack.h"

#include <algorithm>

using ulmo::VRefPtr;
using ulmo::VString;

namespace {

// Answers every object name with a null list, which the commands below treat the same as an
// unknown list.
class VNoListObjects : public IListObjectFinder {
public:
	VRefPtr<VTree> FindListOfObject(const VString&, const VFormContext*) override { return VRefPtr<VTree>(); }
};

// Each copied item takes the collapsed state the view shows for its source; the walk stops at
// the shorter list.
void CopyCollapsedStates(const VTree& inSource, VTree& ioCopy, VTreeViewArea& inView)
{
	// The walk goes one call deeper for each nested sublist, so the stack is tested at every
	// level. When it runs short, the items from that level down keep the state they already have.
	if (!HasStackForTreeWalk())
		return;
	// Items are numbered from 1, so the loop includes the count itself.
	const int32_t count = std::min(inSource.GetCount(), ioCopy.GetCount());
	for (int32_t i = 1; i <= count; ++i) {
		VTreeItem* source = inSource.PeekItem(i);
		VTreeItem* copy = ioCopy.PeekItem(i);
		// The view records the state against the source item, and the copy has items of its own,
		// so the state has to be written into the copied item.
		copy->SetCollapsed(inView.GetExpansionState().IsCollapsed(source));
		if (source->HasSublist() && copy->HasSublist())
			CopyCollapsedStates(*source->PeekSublist(), *copy->PeekSublist(), inView);
	}
}

// Replaces everything in the list with one new, editable item per text, in the order given.
void FillList(VTree& ioList, const std::vector<VString>& inTexts, const std::vector<int32_t>* inReferences)
{
	ioList.RemoveAllItems(false, false, false, false, true);
	for (size_t i = 0; i < inTexts.size(); ++i) {
		// A text without a matching reference gets its 1-based position. Three texts with
		// references {10, 20} become items 10, 20 and 3.
		const int32_t reference = (inReferences && i < inReferences->size()) ? (*inReferences)[i] : int32_t(i + 1);
		ioList.InsertNewItem(inTexts[i], reference)->SetEditable(true);
	}
}

// Sublists are not entered. When references are asked for, both arrays have the same length and
// the same index means the same item. An empty list gives empty arrays.
void ReadTopLevel(const VTree& inList, std::vector<VString>& outTexts, std::vector<int32_t>* outReferences)
{
	outTexts.clear();
	if (outReferences)
		outReferences->clear();
	for (VTreeItemIterator it(&inList); VTreeItem* item = it.Current(); it.Next()) {
		outTexts.push_back(item->GetTextRef());
		if (outReferences)
			outReferences->push_back(item->GetReference());
	}
}

} // namespace

QZ_DEFINE_SERVICE_SLOT(IListObjectFinder, VNoListObjects, ListObjectFinderSlot);

// --- Finding the list and its view

VRefPtr<VTree> VTreeCommands::FindListOperand(int32_t inReference, const VString& inObjectName, const VFormContext* inContext) const
{
	// A name takes precedence: the reference number is then ignored, even if the name leads to no
	// list.
	if (!inObjectName.IsEmpty())
		return ListObjectFinderSlot().Get().FindListOfObject(inObjectName, inContext);
	return VRefPtr<VTree>(FindList(inReference));
}

IDisplayLink* VTreeCommands::GetListView(VTree* inList, const VString& inObjectName, VFormContext* inContext)
{
	if (!inList)
		return nullptr;
	// One list can be shown in several places. Without a name the context decides which link is
	// meant; with a name it is the link of that object.
	return inObjectName.IsEmpty() ? inList->FindDisplayLinkForContext(false, inContext) : inList->FindDisplayLinkByObjectName(inObjectName, inContext);
}

IDisplayLink* VTreeCommands::GetListView(int32_t inReference, const VString& inObjectName, VFormContext* inContext) const
{
	// The list is held only until this statement ends. The result is a plain pointer that keeps
	// nothing alive.
	return GetListView(FindListOperand(inReference, inObjectName, inContext).Get(), inObjectName, inContext);
}

VTreeViewArea* VTreeCommands::GetListTreeView(VTree* inList, const VString& inObjectName, VFormContext* inContext)
{
	IDisplayLink* link = GetListView(inList, inObjectName, inContext);
	// The kind is tested before the cast because a list may be linked to something other than a
	// tree view. Those links give null.
	return (link && link->GetDisplayLinkKind() == IDisplayLink::eKindTreeView) ? static_cast<VTreeViewArea*>(link) : nullptr;
}

VTreeViewArea* VTreeCommands::GetListTreeView(int32_t inReference, const VString& inObjectName, VFormContext* inContext) const
{
	return GetListTreeView(FindListOperand(inReference, inObjectName, inContext).Get(), inObjectName, inContext);
}

// Starts with the list itself, so a list with its own view returns it and leaves ioParentItem
// alone. Otherwise ioParentItem ends as the item of the shown list that the branch hangs from. If
// C hangs from item c of B, and B from item b of A, and only A has a view, the result is A's view
// with b. On a null result ioParentItem may still hold the last item climbed through, so test the
// view first.
VTreeViewArea* VTreeCommands::GetAncestorTreeView(VTree* inList, VFormContext* inContext, VRefPtr<VTreeItem>& ioParentItem)
{
	// Upwards through the first parent item held by a list, as deep as a list may nest.
	VTree* list = inList;
	// The depth limit also ends the climb if parent links ever form a ring.
	for (int32_t depth = 0; list && depth <= kMaxTreeNesting; ++depth) {
		if (VTreeViewArea* view = GetListTreeView(list, VString(), inContext))
			return view;
		VTree* above = nullptr;
		for (int32_t i = 1; i <= list->CountParentItems() && !above; ++i) {
			VRefPtr<VTreeItem> parent = list->GetParentItem(i);
			// Parent items that belong to no list are passed over. The first one that does settles
			// the route, and later parents are not tried.
			if (parent && parent->GetParentTreeBorrowed()) {
				above = parent->GetParentTreeBorrowed();
				ioParentItem = parent;
			}
		}
		list = above;
	}
	return nullptr;
}

VTreeViewArea* VTreeCommands::GetAncestorTreeView(int32_t inReference, VFormContext* inContext, VRefPtr<VTreeItem>& ioParentItem) const
{
	return GetAncestorTreeView(FindList(inReference), inContext, ioParentItem);
}

// --- Whole lists

void VTreeCommands::CopyList(int32_t inReference, int32_t& outReference, VFormContext* inContext)
{
	VRefPtr<VTree> source(FindList(inReference));
	if (!source) {
		outReference = 0;
		return;
	}
	// The copy's creation reference is the language's hold.
	VTree* copy = new VTree(*source);
	copy->SetLanguageHeld(true);
	outReference = copy->GetListReference();
	if (outReference == 0)
		outReference = GetListReference(copy);
	// Only a view that shows the source directly counts here; ancestors' views are not searched.
	if (VTreeViewArea* view = GetListTreeView(source.Get(), VString(), inContext))
		CopyCollapsedStates(*source, *copy, *view);
}

void VTreeCommands::ClearList(int32_t inReference, int32_t /*inIgnored*/, bool inRecursive, VQzDatabase* inCallingDatabase)
{
	// This test has to come first, since the list is used below without a null test.
	if (inReference == 0 || !IsList(inReference, inCallingDatabase))
		return;
	VRefPtr<VTree> list(FindList(inReference));
	// The selection in each tree view is separate from the list's own. Both are emptied before the
	// items go, so neither still refers to a removed item.
	for (int32_t i = 1; i <= list->CountDisplayLinks(); ++i) {
		IDisplayLink* link = list->GetDisplayLink(i);
		if (link && link->GetDisplayLinkKind() == IDisplayLink::eKindTreeView)
			static_cast<VTreeViewArea*>(link)->GetSelection().Clear();
	}
	list->ClearSelection();
	list->RemoveAllItems(inRecursive, true, true, true, true);
}

void VTreeCommands::IsList(int32_t inReference, bool& outIsList, VQzDatabase* inCallingDatabase) const
{
	outIsList = IsList(inReference, inCallingDatabase);
}

void VTreeCommands::CountItems(int32_t inReference, const VString& inObjectName, bool inAll, int32_t& outCount, VFormContext* inContext) const
{
	// Zero stands for an unknown list and for one hidden under a collapsed parent.
	outCount = 0;
	VRefPtr<VTree> list = FindListOperand(inReference, inObjectName, inContext);
	if (!list)
		return;
	// Three ways of counting, in this order: the list's own view, then an ancestor's view if only
	// visible rows are wanted, then the items themselves. With inAll set, a list under a collapsed
	// parent is therefore still counted, by the last way.
	if (VTreeViewArea* view = GetListTreeView(list.Get(), inObjectName, inContext)) {
		outCount = view->CountVisibleRows(inAll);
		return;
	}
	if (!inAll) {
		VRefPtr<VTreeItem> parent;
		if (VTreeViewArea* view = GetAncestorTreeView(list.Get(), inContext, parent)) {
			// Shown inside an ancestor's view: this list's rows there, none while collapsed.
			if (parent && !view->GetExpansionState().IsCollapsed(parent.Get()))
				outCount = view->CountVisibleRows(false, list.Get());
			return;
		}
	}
	outCount = CountItemsDepthFirst(list.Get(), inAll);
}

void VTreeCommands::SortList(int32_t inReference, bool inAscending, const ulmo::VCollator* inCollator)
{
	if (VRefPtr<VTree> list{ FindList(inReference) })
		list->SortItems(inAscending, inCollator);
}

void VTreeCommands::GetListProperties(int32_t inReference, int32_t& outAppearance, int32_t& outExpandIcon, int32_t& outLineHeight, bool& outDoubleClickExpands, bool& outMultipleSelection, bool& outEditable) const
{
	VTree* list = FindList(inReference);
	// For an unknown list the outputs stay untouched, so the caller must give them starting
	// values.
	if (!list)
		return;
	outAppearance = list->GetAppearance();
	outExpandIcon = list->GetExpandIcon();
	outLineHeight = list->GetLineHeight();
	outDoubleClickExpands = list->GetDoubleClickExpands();
	outMultipleSelection = list->IsMultipleSelection();
	outEditable = list->IsEditable();
}

// An empty optional leaves that property as it is; the appearance is always set.
void VTreeCommands::SetListProperties(int32_t inReference, int32_t inAppearance, std::optional<int32_t> inExpandIcon, std::optional<int32_t> inLineHeight, std::optional<bool> inDoubleClickExpands, std::optional<bool> inMultipleSelection, std::optional<bool> inEditable)
{
	VRefPtr<VTree> list(FindList(inReference));
	if (!list)
		return;
	list->SetAppearance(inAppearance);
	if (inExpandIcon)
		list->SetExpandIcon(*inExpandIcon);
	// Zero counts as not given, so the present line height stays.
	if (inLineHeight && *inLineHeight != 0)
		list->SetLineHeight(*inLineHeight);
	if (inDoubleClickExpands)
		list->SetDoubleClickExpands(*inDoubleClickExpands);
	if (inMultipleSelection)
		list->SetMultipleSelection(*inMultipleSelection);
	if (inEditable)
		list->SetEditable(*inEditable);
	// Comes last, when all the new values are in place.
	list->PropertiesChanged();
}

void VTreeCommands::ListToArray(int32_t inReference, std::vector<VString>& outTexts, std::vector<int32_t>* outReferences) const
{
	// An unknown list leaves the arrays as they were, whereas a list without items empties them.
	if (VTree* list = FindList(inReference))
		ReadTopLevel(*list, outTexts, outReferences);
}

void VTreeCommands::ChoiceListToArray(const VString& inName, std::vector<VString>& outTexts, std::vector<int32_t>* outReferences, VQzDatabase* inDatabase)
{
	// With false the pointer takes over the reference the call hands out instead of adding
	// another, so the list is released when this function returns.
	VRefPtr<VTree> list(GetChoiceListByName(inName, inDatabase), false);
	if (!list)
		return;
	// Read for the arrays only: the language's hold goes with the list.
	list->SetLanguageHeld(false);
	ReadTopLevel(*list, outTexts, outReferences);
}

void VTreeCommands::ArrayToList(const std::vector<VString>& inTexts, int32_t inReference, const std::vector<int32_t>* inReferences)
{
	VRefPtr<VTree> list(FindList(inReference));
	if (list)
		FillList(*list, inTexts, inReferences);
}

bool VTreeCommands::ArrayToChoiceList(const std::vector<VString>& inTexts, const VString& inName, const std::vector<int32_t>* inReferences, VQzDatabase* inDatabase)
{
	VRefPtr<VTree> list(GetChoiceListByName(inName, inDatabase), false);
	if (!list) {
		// No list has this name yet, so a new one is filled. Here too the pointer takes over the
		// creation reference.
		list = VRefPtr<VTree>(new VTree(inDatabase), false);
		(void)list->GetListReference();
	}
	// The language's hold goes with this reference.
	list->SetLanguageHeld(false);
	FillList(*list, inTexts, inReferences);
	// A list that is not registered is not saved, yet the result is true. False can only come from
	// the save.
	if (!list->IsRegistered())
		return true;
	return SaveListByName(*list, inName, inDatabase);
}

// The walk starts in the searched list, while positions and collapsed states are taken relative to
// the root list. With an object name both are the same list. Results are appended to outResults,
// and outFirst is written only while it is 0, so the caller must prepare both.
void VTreeCommands::FindInList(int32_t inRootReference, const VString& inObjectName, int32_t inSearchedReference, const VString& inPattern, bool inRecursive, std::vector<int32_t>* outResults, bool inByReference, int32_t& outFirst, VFormContext* inContext, const ulmo::VCollator* inCollator) const
{
	VRefPtr<VTree> root;
	VRefPtr<VTree> searched;
	if (!inObjectName.IsEmpty()) {
		root = FindListOperand(0, inObjectName, inContext);
		searched = root;
	} else {
		root = VRefPtr<VTree>(FindList(inRootReference));
		searched = VRefPtr<VTree>(FindList(inSearchedReference));
	}
	if (!searched || !inCollator)
		return;
	bool stop = false;
	// The lambda receives itself as an argument so that it can recurse. An item is tested before
	// its children, so matches come in top-to-bottom order.
	auto visit = [&](auto& inSelf, const VTree& inTree) -> void {
		if (!HasStackForTreeWalk())
			return;
		for (VTreeItemIterator it(&inTree); VTreeItem* item = it.Current(); it.Next()) {
			if (inCollator->EqualString_Like(item->GetTextRef().View(), inPattern.View(), false)) {
				const int32_t value = inByReference ? item->GetReference() : GetVisiblePosition(root.Get(), item, false, inContext);
				// A match whose value is 0 does not fill outFirst for good: matches with values 0
				// and 7 give results {0, 7} and a first value of 7.
				if (outFirst == 0)
					outFirst = value;
				// Without a results array the first match is enough. The flag makes the outer
				// levels of the walk return as well.
				if (!outResults) {
					stop = true;
					return;
				}
				outResults->push_back(value);
			}
			// When positions are wanted, the children of a collapsed item are skipped, as they
			// have no visible row. A search by reference enters them regardless.
			if (inRecursive && item->HasChildren() && (inByReference || !IsItemCollapsed(root.Get(), item, false, inContext))) {
				inSelf(inSelf, *item->PeekSublist());
				if (stop)
					return;
			}
		}
	};
	visit(visit, *searched);
}

void VTreeCommands::DoNothing(int32_t /*inIgnored*/) {}
