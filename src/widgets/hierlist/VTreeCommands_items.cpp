// The language's operations on list items and on the selection: the item named by
// reference, by the selected flag or by 0 (the list's current item), in the list the
// reference or the form object names.

#include "widgets/hierlist/VTreeCommands.h"

#include "platform/base/VValueBag.h"
#include "resources/MacFontNames.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeDescriptions.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/treeview/VTreeView.h"
#include "widgets/treeview/VTreeViewSelectionIterator.h"
#include "widgets/treeview/VTreeViewStack.h"

using ulmo::VRefPtr;
using ulmo::VString;

namespace {

// The name is built on first use, so it does not depend on the order in which static objects of
// different files are set up.
const VString& AdditionalTextName()
{
	static const VString sName("Qz_additional_text");
	return sName;
}

// The item at the depth-first position over the rows the states show (a sublist follows its
// item when the item is shown expanded).
VTreeItem* ItemAtShownPosition(const VTree& inTree, int32_t& ioPosition, const VTreeViewStateManager& inStates)
{
	// The walk recurses once per level of sublists; when the stack has no room for another level
	// it gives up with null, as if the position held no item.
	if (!HasStackForTreeWalk())
		return nullptr;
	for (VTreeItemIterator it(&inTree); VTreeItem* item = it.Current(); it.Next()) {
		// The counter is shared by all levels, so it runs down over the whole walk. With A
		// expanded over B and C, then D, position 3 drops to 2 at A, 1 at B and 0 at C, and C is
		// returned.
		if (--ioPosition == 0)
			return item;
		// The view's states decide what counts as open, not the item's own collapsed flag, since
		// one list can look different in a view.
		if (item->HasChildren() && !inStates.IsCollapsed(item))
			if (VTreeItem* found = ItemAtShownPosition(*item->PeekSublist(), ioPosition, inStates))
				return found;
	}
	return nullptr;
}

bool IsMenuOrTabLink(const IDisplayLink* inLink)
{
	return inLink && (inLink->GetDisplayLinkKind() == IDisplayLink::eKindPopUpMenu || inLink->GetDisplayLinkKind() == IDisplayLink::eKindTabControl);
}

// The list of the reference attached as the item's sublist when it names another list;
// false when the attachment is refused.
bool AttachSublist(const VTreeCommands& inRegistry, VTree& inList, VTreeItem& ioItem, int32_t inSublistReference, const bool* inExpanded)
{
	// A list is never attached to an item of its own under its own number; the request is passed
	// over and counts as success.
	if (inSublistReference == 0 || inSublistReference == inList.GetListReference())
		return true;
	// An unknown number is no failure either: the item simply stays without a new sublist. Only a
	// refusal by SetSublist gives false.
	VRefPtr<VTree> sublist(inRegistry.FindList(inSublistReference));
	if (!sublist)
		return true;
	if (!ioItem.SetSublist(sublist.Get()))
		return false;
	// AppendItem passes its expanded flag; InsertItem has none and passes null, which leaves the
	// item's state alone.
	if (inExpanded)
		ioItem.SetCollapsed(!*inExpanded);
	return true;
}

} // namespace

// The selected flag wins over the item reference, and a live view, tab or menu wins over the
// selection remembered in the list. The remembered one is used only when no such link shows the
// list.
VRefPtr<VTreeItem> VTreeCommands::ResolveItem(VTree* inList, const VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext)
{
	if (!inList)
		return VRefPtr<VTreeItem>();
	if (inSelected) {
		IDisplayLink* link = GetListView(inList, inObjectName, inContext);
		// Having no link is treated like a link of another kind, so both go on to the remembered
		// selection.
		switch (link ? link->GetDisplayLinkKind() : IDisplayLink::eKindOther) {
			case IDisplayLink::eKindTreeView:
				return static_cast<VTreeViewArea*>(link)->GetSelection().GetLastItem();
			case IDisplayLink::eKindTabControl:
				// A tab control's value is a position at the top level, so the list is asked
				// directly and no sublist is walked.
				return inList->GetItem(link->GetLinkValue());
			case IDisplayLink::eKindPopUpMenu:
				return VRefPtr<VTreeItem>(link->GetLinkCurrentItem());
			default:
				break;
		}
		// Remembered references rule out remembered positions even when their count is 0. Both are
		// numbered from 1, so the count is also the index of the last one: of three, number 3 is
		// taken.
		if (inList->HasRememberedReferences())
			return inList->CountSelectedReferences() > 0 ? FindTreeItemByReference(inList, inList->GetSelectedReference(inList->CountSelectedReferences())) : VRefPtr<VTreeItem>();
		if (inList->HasRememberedPositions() && inList->CountSelectedPositions() > 0)
			return GetItemAtDepthFirstPosition(inList, inList->GetSelectedPosition(inList->CountSelectedPositions()), true);
		return VRefPtr<VTreeItem>();
	}
	if (inItemReference != 0)
		return FindTreeItemByReference(inList, inItemReference);
	return inList->GetCurrentItem();
}

VRefPtr<VTreeItem> VTreeCommands::ResolveItem(int32_t inReference, const VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext) const
{
	// The temporary pointer from FindListOperand lives until the end of this statement, which
	// keeps the list retained during the lookup. With no list the result is null.
	return ResolveItem(FindListOperand(inReference, inObjectName, inContext).Get(), inObjectName, inItemReference, inSelected, inContext);
}

bool VTreeCommands::AppendItem(int32_t inReference, const VString& inText, int32_t inItemReference, int32_t inSublistReference, bool inExpanded)
{
	VRefPtr<VTree> list(FindList(inReference));
	if (!list)
		return false;
	VRefPtr<VTreeItem> item = list->InsertNewItem(inText, inItemReference);
	item->SetEditable(true);
	// The new item becomes the current one, so a following call with item reference 0 reaches it
	// through ResolveItem.
	list->SetCurrentItem(item.Get());
	// A refused sublist gives false, but the item has been added and stays in the list.
	return AttachSublist(*this, *list, *item, inSublistReference, &inExpanded);
}

bool VTreeCommands::InsertItem(int32_t inReference, const VString& inObjectName, bool inSelected, int32_t inBeforeReference, const VString& inText, int32_t inItemReference, VFormContext* inContext, int32_t inSublistReference)
{
	VRefPtr<VTree> list = FindListOperand(inReference, inObjectName, inContext);
	// An unknown list needs no test of its own: ResolveItem gives null for it, and the missing
	// owner then ends the call.
	VRefPtr<VTreeItem> before = ResolveItem(list.Get(), inObjectName, inBeforeReference, inSelected, inContext);
	VTree* owner = before ? before->GetParentTreeBorrowed() : nullptr;
	if (!owner)
		return false;
	// Into the before item's own list, just before it; not editable.
	VRefPtr<VTreeItem> item = owner->InsertNewItem(inText, inItemReference, 0, nullptr, before->GetPosition());
	// The current item is set on the list that was named, even when the new item went into a
	// sublist, because a lookup with reference 0 starts from the named list.
	list->SetCurrentItem(item.Get());
	return AttachSublist(*this, *list, *item, inSublistReference, nullptr);
}

bool VTreeCommands::SetItem(int32_t inReference, const VString& inObjectName, int32_t inItemReference, bool inSelected, const VString& inText, int32_t inNewItemReference, int32_t inSublistReference, bool inExpanded, VFormContext* inContext)
{
	VRefPtr<VTree> list = FindListOperand(inReference, inObjectName, inContext);
	if (!list)
		return false;
	VTreeViewArea* view = GetListTreeView(list.Get(), inObjectName, inContext);
	// When the list has no view of its own, the view of a list above it is used. The same view
	// then supplies the selection and later takes the expanded state.
	if (!view) {
		VRefPtr<VTreeItem> parent;
		view = GetAncestorTreeView(list.Get(), inContext, parent);
	}
	VRefPtr<VTreeItem> item;
	if (inSelected && view) {
		item = view->GetSelection().GetLastItem();
	} else if (inSelected) {
		if (list->CountSelectedReferences() > 0)
			item = FindTreeItemByReference(list.Get(), list->GetSelectedReference(list->CountSelectedReferences()));
		if (list->HasRememberedPositions() && list->CountSelectedPositions() > 0)
			item = GetItemAtDepthFirstPosition(list.Get(), list->GetSelectedPosition(list->CountSelectedPositions()), false);
	} else if (inItemReference != 0) {
		item = FindTreeItemByReference(list.Get(), inItemReference);
	} else {
		// Here 0 means the last item of the top level, not the current item that ResolveItem would
		// give.
		item = list->GetItem(list->GetCount());
	}
	if (!item)
		return false;
	// Text and reference are changed before the sublist is tried, so a false from here on means
	// only that the sublist was refused.
	item->SetText(inText);
	item->SetReference(inNewItemReference);
	bool done = true;
	if (inSublistReference == 0)
		done = item->SetSublist(nullptr);
	else if (inSublistReference != -1)
		done = item->SetSublist(VRefPtr<VTree>(FindList(inSublistReference)).Get());
	// The expanded state goes to the view when there is one and to the item otherwise. GetItem
	// reads it back by the same choice, so writing to only one of them would show a stale state.
	if (view)
		view->GetExpansionState().SetCollapsed(item.Get(), !inExpanded);
	else
		item->SetCollapsed(!inExpanded);
	return done;
}

void VTreeCommands::GetItem(int32_t inReference, const VString& inObjectName, int32_t inPosition, bool inSelected, VFormContext* inContext, int32_t& outItemReference, VString& outText, int32_t* outSublistReference, bool* outExpanded) const
{
	VRefPtr<VTree> list = FindListOperand(inReference, inObjectName, inContext);
	if (!list)
		return;
	VRefPtr<VTreeItem> item;
	// This view serves two ends: it finds the item, and it tells at the end whether the item is
	// expanded. It stays null when no tree view has a say.
	VTreeViewArea* stateView = GetListTreeView(list.Get(), inObjectName, inContext);
	// Set once a view or link has answered, even if it has no item there. A row without an item
	// then leaves the outputs alone instead of falling back to the list's own order.
	bool found = false;
	if (stateView) {
		item = inSelected ? stateView->GetSelection().GetLastItem() : stateView->GetItemAtRow(inPosition);
		found = true;
	} else if (!inObjectName.IsEmpty()) {
		// Under an object name only a position in a menu or tab control is answered here. A
		// selected item goes on to GetSelectedItems below, which asks the link itself.
		if (!inSelected && IsMenuOrTabLink(GetListView(list.Get(), inObjectName, inContext))) {
			item = GetItemAtDepthFirstPosition(list.Get(), inPosition, false);
			found = true;
		}
	} else {
		VRefPtr<VTreeItem> parent;
		VTreeViewArea* ancestor = GetAncestorTreeView(list.Get(), inContext, parent);
		// The list is then shown as a sublist inside a higher view, so rows are counted from the
		// list's own first item, not from the top of that view.
		if (ancestor && parent) {
			stateView = ancestor;
			found = true;
			if (inSelected) {
				item = ancestor->GetSelection().GetLastItem();
			} else {
				// The walk counts its argument down, so it gets a copy. A position below 1 is kept
				// out because the countdown would never stop at 0.
				int32_t position = inPosition;
				item = VRefPtr<VTreeItem>(inPosition >= 1 ? ItemAtShownPosition(*list, position, ancestor->GetExpansionState()) : nullptr);
			}
		}
	}
	if (!found && inSelected) {
		// The remembered selection's first value.
		const bool byReference = list->HasRememberedReferences() || !list->HasRememberedPositions();
		// References are asked for unless only positions are remembered, and the value must be
		// looked up as the same kind it was asked for. With nothing remembered it is references,
		// and a menu or tab control may still supply one.
		std::vector<int32_t> selected;
		GetSelectedItems(inReference, inObjectName, selected, byReference, inContext);
		if (!selected.empty())
			item = byReference ? FindTreeItemByReference(list.Get(), selected.front()) : GetItemAtDepthFirstPosition(list.Get(), selected.front(), true);
	} else if (!found) {
		item = GetItemAtDepthFirstPosition(list.Get(), inPosition, true);
	}
	if (!item)
		return;
	outItemReference = item->GetReference();
	outText = item->GetTextRef();
	if (outSublistReference)
		*outSublistReference = item->HasSublist() ? item->PeekSublist()->GetListReference() : 0;
	if (outExpanded)
		*outExpanded = stateView ? !stateView->GetExpansionState().IsCollapsed(item.Get()) : !item->IsCollapsed();
}

void VTreeCommands::DeleteItem(int32_t inReference, const VString& inObjectName, bool inSelected, int32_t inItemReference, bool inDeleteSublist, VFormContext* inContext)
{
	// The list and the item are both held to the end of the method, since they are still used
	// after the item has been taken out.
	VRefPtr<VTree> list = FindListOperand(inReference, inObjectName, inContext);
	VRefPtr<VTreeItem> item = ResolveItem(list.Get(), inObjectName, inItemReference, inSelected, inContext);
	if (!item)
		return;
	if (item->HasChildren()) {
		// Only a sublist with items in it gets special care; an empty one simply goes along with
		// its item.
		VRefPtr<VTree> sublist(item->PeekSublist());
		if (inDeleteSublist) {
			sublist->RemoveAllItems(true, false, false, false, true);
		} else if (!sublist->IsLanguageHeld()) {
			// The language's own reference keeps it under its number once the item goes.
			sublist->Retain();
			// The flag and the extra reference belong together, because the registry's destructor
			// releases each flagged list once. A sublist already held is therefore not retained
			// again.
			sublist->SetLanguageHeld(true);
			// Without a number the kept list could not be named by any later call, so one is
			// handed out when it has none.
			if (sublist->GetListReference() == 0)
				(void)GetListReference(sublist.Get());
		}
	}
	// The current item is never left on an item that is gone.
	if (inItemReference == 0 || list->GetCurrentItem() == item)
		list->SetCurrentItem(nullptr);
	// The item may sit in a sublist at any depth, so it is removed from the list that contains it,
	// not from the one that was named.
	if (VTree* owner = item->GetParentTreeBorrowed())
		owner->RemoveItem(item.Get(), true);
	IDisplayLink* link = GetListView(list.Get(), inObjectName, inContext);
	// A pop-up menu keeps its own current item as a plain pointer, so it is reset to no item at
	// position 0.
	if (link && link->GetDisplayLinkKind() == IDisplayLink::eKindPopUpMenu)
		link->SetLinkCurrentItem(nullptr, 0);
}

VString VTreeCommands::GetItemFont(int32_t inReference, const VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext) const
{
	VRefPtr<VTree> list = FindListOperand(inReference, inObjectName, inContext);
	VRefPtr<VTreeItem> item = ResolveItem(list.Get(), inObjectName, inItemReference, inSelected, inContext);
	if (!item)
		return VString();
	// The flag tells whether the item has a font name of its own. Without one it takes the font of
	// the tree view that shows the list, and an empty name when no view does.
	if (item->GetFlags() & kTreeItemOwnFontName)
		return item->GetFontName();
	VTreeViewArea* view = GetListTreeView(list.Get(), inObjectName, inContext);
	return view ? view->GetFontName() : VString();
}

void VTreeCommands::SetItemFont(int32_t inReference, const VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, int32_t inFontNumber, const VString* inFontName)
{
	VRefPtr<VTreeItem> item = ResolveItem(inReference, inObjectName, inItemReference, inSelected, inContext);
	if (!item)
		return;
	// The number names the same font at any size and style: the item's own stay as they are.
	item->SetFontName(inFontName ? *inFontName : GetMacFontName(int16_t(inFontNumber)));
}

void VTreeCommands::GetItemIcon(int32_t inReference, const VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, ulmo::VPicture& outPicture) const
{
	// When no item is found the caller's picture is left as it was.
	if (VRefPtr<VTreeItem> item = ResolveItem(inReference, inObjectName, inItemReference, inSelected, inContext))
		item->GetIconPicture(outPicture);
}

void VTreeCommands::SetItemIcon(int32_t inReference, const VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, const ulmo::VPicture& inPicture)
{
	if (VRefPtr<VTreeItem> item = ResolveItem(inReference, inObjectName, inItemReference, inSelected, inContext))
		item->SetIconPicture(&inPicture);
}

void VTreeCommands::GetItemProperties(int32_t inReference, const VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, bool& outEditable, int32_t& outStyle, int32_t& outIconReference, int32_t& outColor) const
{
	VRefPtr<VTreeItem> item = ResolveItem(inReference, inObjectName, inItemReference, inSelected, inContext);
	// Without an item all four outputs keep the values the caller put in them.
	if (!item)
		return;
	outEditable = item->IsEditable();
	outStyle = item->GetStyle();
	outIconReference = item->GetIconReference();
	outColor = item->GetColor();
}

void VTreeCommands::SetItemProperties(int32_t inReference, const VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, bool inEditable, int32_t inStyle, int32_t inIconReference, std::optional<int32_t> inColor)
{
	VRefPtr<VTreeItem> item = ResolveItem(inReference, inObjectName, inItemReference, inSelected, inContext);
	if (!item)
		return;
	item->SetEditable(inEditable);
	item->SetStyle(inStyle);
	item->SetIconReference(inIconReference, true);
	// The color is the only property that can be left out; the others are written on each call.
	if (inColor)
		item->SetColor(*inColor);
}

// --- Item parameters

void VTreeCommands::GetItemParameterText(int32_t inReference, const VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, const VString& inName, VString& outText) const
{
	VRefPtr<VTreeItem> item = ResolveItem(inReference, inObjectName, inItemReference, inSelected, inContext);
	(void)GetBagParameterAsText(item ? item->GetBag() : nullptr, inName, outText, nullptr);
}

int32_t VTreeCommands::GetItemParameterLong(int32_t inReference, const VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, const VString& inName) const
{
	VRefPtr<VTreeItem> item = ResolveItem(inReference, inObjectName, inItemReference, inSelected, inContext);
	ulmo::sLONG value = 0;
	// Both a missing item and an item without a bag end up as a null bag, which gives 0. A failed
	// GetLong sets the value back to 0, so nothing partly converted gets out.
	if (const ulmo::VValueBag* bag = item ? item->GetBag() : nullptr)
		if (!bag->GetLong(inName, value))
			value = 0;
	return value;
}

double VTreeCommands::GetItemParameterReal(int32_t inReference, const VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, const VString& inName) const
{
	VRefPtr<VTreeItem> item = ResolveItem(inReference, inObjectName, inItemReference, inSelected, inContext);
	double value = 0;
	(void)GetBagParameterReal(item ? item->GetBag() : nullptr, inName, value);
	return value;
}

void VTreeCommands::GetItemParameterNames(int32_t inReference, const VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, std::vector<VString>& outNames, std::vector<VString>* outValues) const
{
	VRefPtr<VTreeItem> item = ResolveItem(inReference, inObjectName, inItemReference, inSelected, inContext);
	(void)ListBagParameters(item ? item->GetBag() : nullptr, outNames, outValues, nullptr);
}

void VTreeCommands::SetItemParameterText(int32_t inReference, const VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, const VString& inName, const VString& inValue)
{
	VRefPtr<VTree> list = FindListOperand(inReference, inObjectName, inContext);
	VRefPtr<VTreeItem> item = ResolveItem(list.Get(), inObjectName, inItemReference, inSelected, inContext);
	if (!item)
		return;
	// Writes go through RetainedBag, while the getters read through GetBag and allow for null.
	item->RetainedBag().SetString(inName, inValue);
	// Only this one parameter leads to a refresh, and only when set as text: the long and real
	// setters never refresh the view.
	if (inName.EqualToStringRaw(AdditionalTextName()))
		if (VTreeViewArea* view = GetListTreeView(list.Get(), inObjectName, inContext))
			view->RefreshOwner(true);
}

void VTreeCommands::SetItemParameterLong(int32_t inReference, const VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, const VString& inName, int32_t inValue)
{
	if (VRefPtr<VTreeItem> item = ResolveItem(inReference, inObjectName, inItemReference, inSelected, inContext))
		item->RetainedBag().SetLong(inName, inValue);
}

void VTreeCommands::SetItemParameterReal(int32_t inReference, const VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, const VString& inName, double inValue)
{
	if (VRefPtr<VTreeItem> item = ResolveItem(inReference, inObjectName, inItemReference, inSelected, inContext))
		SetBagParameterReal(*item, inName, inValue);
}

// --- Parents, positions and the selection

int32_t VTreeCommands::GetItemParent(int32_t inReference, const VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext) const
{
	VRefPtr<VTree> list = FindListOperand(inReference, inObjectName, inContext);
	if (!list)
		return 0;
	VRefPtr<VTreeItem> item;
	if (VTreeViewArea* view = GetListTreeView(list.Get(), inObjectName, inContext)) {
		// With a selection in the view, its last item's reference replaces the one passed in,
		// which is then ignored.
		const int32_t reference = inSelected ? view->GetSelection().GetLastItemReference() : inItemReference;
		// A selected item is looked up by its reference even when that is 0; only an unselected
		// request with 0 falls back to the list's current item.
		item = (inSelected || reference != 0) ? view->FindItemByReference(reference) : list->GetCurrentItem();
	} else if (inSelected) {
		IDisplayLink* link = GetListView(list.Get(), inObjectName, inContext);
		// Remembered references are tried first, then remembered positions, and the live choice of
		// a menu or tab control only when neither holds anything.
		if (list->HasRememberedReferences() && list->CountSelectedReferences() > 0)
			item = FindTreeItemByReference(list.Get(), list->GetSelectedReference(list->CountSelectedReferences()));
		else if (list->HasRememberedPositions() && list->CountSelectedPositions() > 0)
			item = GetItemAtDepthFirstPosition(list.Get(), list->GetSelectedPosition(list->CountSelectedPositions()), false);
		else if (IsMenuOrTabLink(link))
			item = ResolveItem(list.Get(), inObjectName, inItemReference, true, inContext);
	} else {
		item = ResolveItem(list.Get(), inObjectName, inItemReference, false, inContext);
	}
	// The top level is that of the list that was named: an item lying directly in it gives 0 even
	// when this list is itself the sublist of some other item.
	if (!item || item->GetParentTreeBorrowed() == list.Get())
		return 0;
	VRefPtr<VTreeItem> parent = item->GetParentItem();
	return parent ? parent->GetReference() : 0;
}

int32_t VTreeCommands::GetItemPosition(int32_t inReference, const VString& inObjectName, int32_t inItemReference, VFormContext* inContext)
{
	VRefPtr<VTree> list = FindListOperand(inReference, inObjectName, inContext);
	if (!list)
		return 0;
	if (VTreeViewArea* view = GetListTreeView(list.Get(), inObjectName, inContext)) {
		VRefPtr<VTreeItem> item = view->FindItemByReference(inItemReference);
		if (!item)
			return 0;
		// The ancestors are opened before the row is asked for, because an item under a collapsed
		// one has no row yet. That also shifts the rows below, hence the refresh.
		view->ExpandAncestors(item.Get());
		const int32_t row = view->GetRowOfItem(item.Get());
		view->RefreshOwner(true);
		return row;
	}
	VRefPtr<VTreeItem> item = FindTreeItemByReference(list.Get(), inItemReference);
	if (!item)
		return 0;
	// The same without a view, on the items' own flags. With A collapsed over B and C, then D,
	// asking for C opens A and gives 3, while D moves from position 2 to 4.
	ClearAncestorsCollapsed(item.Get());
	return GetDepthFirstPosition(list.Get(), item.Get(), true);
}

void VTreeCommands::SelectItemsByPosition(int32_t inReference, const VString& inObjectName, const std::vector<int32_t>& inPositions, VFormContext* inContext)
{
	VRefPtr<VTree> list = FindListOperand(inReference, inObjectName, inContext);
	// An empty array leaves the present selection untouched; it does not clear it.
	if (!list || inPositions.empty())
		return;
	IDisplayLink* link = GetListView(list.Get(), inObjectName, inContext);
	switch (link ? link->GetDisplayLinkKind() : IDisplayLink::eKindOther) {
		case IDisplayLink::eKindTreeView: {
			VTreeViewArea* view = static_cast<VTreeViewArea*>(link);
			// The old selection goes first, and rows without an item are then skipped, so an array
			// of nothing but such rows leaves the view with no selection.
			view->GetSelection().Clear();
			for (int32_t position : inPositions)
				if (VRefPtr<VTreeItem> item = view->GetItemAtRow(position))
					view->GetSelection().SetSelected(item.Get(), true);
			view->RefreshOwner(true);
			return;
		}
		case IDisplayLink::eKindTabControl:
			// A tab control or a pop-up menu has a single choice, so only the first position
			// counts and the others are ignored.
			link->SetLinkValue(inPositions.front());
			return;
		case IDisplayLink::eKindPopUpMenu:
			link->SetLinkCurrentItem(GetItemAtDepthFirstPosition(list.Get(), inPositions.front(), false).Get(), inPositions.front());
			return;
		default:
			break;
	}
	list->ClearSelection();
	// The limit is taken once, before the loop. With 5 visible items, positions 0, 3 and 9 leave
	// only 3 remembered.
	const int32_t count = CountItemsDepthFirst(list.Get(), true);
	for (int32_t position : inPositions)
		if (position >= 1 && position <= count)
			list->AddSelectedPosition(position);
}

void VTreeCommands::SelectItemsByReference(int32_t inReference, const std::vector<int32_t>& inItemReferences, VFormContext* inContext)
{
	VRefPtr<VTree> list(FindList(inReference));
	if (!list || inItemReferences.empty())
		return;
	// No object name is passed, so the link can come only from the form context.
	IDisplayLink* link = GetListView(list.Get(), VString(), inContext);
	switch (link ? link->GetDisplayLinkKind() : IDisplayLink::eKindOther) {
		case IDisplayLink::eKindTreeView: {
			// Each item is selected and shown; the view scrolls to the last one.
			VTreeViewArea* view = static_cast<VTreeViewArea*>(link);
			view->GetSelection().Clear();
			for (int32_t reference : inItemReferences) {
				VRefPtr<VTreeItem> item = view->FindItemByReference(reference);
				if (!item)
					continue;
				// References without an item are skipped, so one unknown number does not stop the
				// rest from being selected.
				view->GetSelection().SetSelected(item.Get(), true);
				view->ExpandAncestors(item.Get());
			}
			view->ScrollToRow(-1, false);
			view->RefreshOwner(true);
			return;
		}
		case IDisplayLink::eKindTabControl: {
			VRefPtr<VTreeItem> item = FindTreeItemByReference(list.Get(), inItemReferences.front());
			// A tab control knows only top-level positions; a reference that finds no item sets
			// its value to 0.
			link->SetLinkValue(item ? GetTopLevelPosition(list.Get(), item.Get()) : 0);
			return;
		}
		case IDisplayLink::eKindPopUpMenu: {
			VRefPtr<VTreeItem> item = FindTreeItemByReference(list.Get(), inItemReferences.front());
			// With no item found, the menu is given a null item together with position 0, so the
			// two always agree.
			link->SetLinkCurrentItem(item.Get(), item ? GetDepthFirstPosition(list.Get(), item.Get(), false) : 0);
			return;
		}
		default:
			break;
	}
	list->ClearSelection();
	for (int32_t reference : inItemReferences) {
		// The reference is remembered even when no item carries it at this moment.
		list->AddSelectedReference(reference);
		// The item's ancestors are opened so that it has a visible position, which
		// GetSelectedItems works out when positions are asked for.
		if (VRefPtr<VTreeItem> item = FindTreeItemByReference(list.Get(), reference))
			ClearAncestorsCollapsed(item.Get());
	}
}

void VTreeCommands::GetSelectedItems(int32_t inReference, const VString& inObjectName, std::vector<int32_t>& outValues, bool inByReference, VFormContext* inContext) const
{
	// The output is cleared before the list is looked up, so an unknown list gives an empty result
	// and never old values.
	outValues.clear();
	VRefPtr<VTree> list = FindListOperand(inReference, inObjectName, inContext);
	if (!list)
		return;
	IDisplayLink* link = GetListView(list.Get(), inObjectName, inContext);
	switch (link ? link->GetDisplayLinkKind() : IDisplayLink::eKindOther) {
		case IDisplayLink::eKindTreeView: {
			VTreeViewArea* view = static_cast<VTreeViewArea*>(link);
			VTreeViewSelection& selection = view->GetSelection();
			// The selection is numbered from 1. An entry without an item is skipped, so the result
			// can be shorter than the count.
			for (int32_t i = 1; i <= selection.GetCount(); ++i)
				if (VRefPtr<VTreeItem> item = selection.GetItem(i))
					outValues.push_back(inByReference ? item->GetReference() : view->GetRowOfItem(item.Get()));
			return;
		}
		case IDisplayLink::eKindTabControl: {
			const int32_t value = link->GetLinkValue();
			VRefPtr<VTreeItem> item = list->GetItem(value);
			// A value of 0 or less means no tab is chosen and adds nothing. A chosen tab without
			// an item still adds an entry, which is 0 when references are asked for.
			if (value > 0)
				outValues.push_back(inByReference ? (item ? item->GetReference() : 0) : value);
			return;
		}
		case IDisplayLink::eKindPopUpMenu: {
			if (VTreeItem* item = link->GetLinkCurrentItem())
				outValues.push_back(inByReference ? item->GetReference() : GetDepthFirstPosition(list.Get(), item, false));
			return;
		}
		default:
			break;
	}
	// Remembered references come before remembered positions. A value asked for in the kind it was
	// stored in is passed on unchecked; one that has to be converted is dropped when its item is
	// missing. With 7 and 9 remembered but no item 9, references give 7 and 9, while positions
	// give only that of 7.
	for (int32_t i = 1; i <= list->CountSelectedReferences(); ++i) {
		const int32_t reference = list->GetSelectedReference(i);
		if (inByReference) {
			outValues.push_back(reference);
		} else if (VRefPtr<VTreeItem> item = FindTreeItemByReference(list.Get(), reference)) {
			outValues.push_back(GetDepthFirstPosition(list.Get(), item.Get(), true));
		}
	}
	for (int32_t i = 1; i <= list->CountSelectedPositions(); ++i) {
		const int32_t position = list->GetSelectedPosition(i);
		if (!inByReference) {
			outValues.push_back(position);
		} else if (VRefPtr<VTreeItem> item = GetItemAtDepthFirstPosition(list.Get(), position, true)) {
			outValues.push_back(item->GetReference());
		}
	}
}
