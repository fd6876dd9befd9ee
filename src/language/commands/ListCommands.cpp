// Hierarchical lists from methods: create, fill, read, change, select, sort, search, copy,
// clear and keep them in BLOBs, addressed by list reference numbers of the language root's
// registry; and the database's choice lists, loaded, saved and listed by name. Items are found by reference depth first, or by their position among the items
// as displayed (an expanded item's sublist follows it). The object-name form ("*; name")
// reaches the list the form object shows; the current item ("*") is the last entry of the
// view's selection, or of the selection the list records itself.

#include "language/commands/BlobParameters.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TextCommands.h"

#include "database/application/VEnumManager.h"
#include "forms/datasources/VDataSource.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/FormObjectLists.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/LanguageValue.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VCollator.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VValue.h"
#include "platform/base/VValueBag.h"
#include "resources/MacFontNames.h"
#include "runtime/errors/ErrorRaisers.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"
#include "widgets/hierlist/VTreeDescriptions.h"
#include "widgets/treeview/VTreeView.h"

#include <memory>
#include <vector>

using namespace ulmo;

namespace {

// The toolkit's error 3 ("ulmo", named for its index use): the list is missing or the change
// did not happen.
void ThrowListFailure(CommandCallBlock& ioBlock)
{
	PushRuntimeError(GetCommandContext(ioBlock), new VErrorBase(VE_INDEX_OUT_OF_RANGE), false);
}

// Null when the call has no frame or context; callers that use the registry directly test for it.
VTreeCommands* GetRegistry(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	return context ? context->GetTreeCommands() : nullptr;
}

VQzDatabase* GetListDatabase(CommandCallBlock& ioBlock)
{
	return ioBlock.frame ? ioBlock.frame->GetDatabase() : nullptr;
}

VRefPtr<VTree> FindListParam(CommandCallBlock& ioBlock, int32_t inReference)
{
	return GetTreeFromRegistry(GetRegistry(ioBlock), inReference);
}

// "L": a list reference, or the star and a form object's name (all later parameters one place
// to the right).
struct ListParam {
	VRefPtr<VTree> fList;
	// The number of the first parameter after the list: 2 after a reference, 3 after the star and
	// a name.
	int32_t fNext = 2;
	// The object named with the star form (empty otherwise) and the running form, which the
	// list's views are looked up in.
	VString fObjectName;
	VFormContext* fForm = nullptr;
};

// The list may come back null, and each command decides whether that is an error, a zero result or
// nothing to do. The form is filled in for both ways of naming the list, because ListTreeView
// needs it in both. With (reference; item) the item is parameter 2, with ("*"; name; item) it is
// parameter 3.
ListParam ReadListParam(CommandCallBlock& ioBlock)
{
	ListParam param;
	saisierec* entry = saisierec::GetRunningEntry(GetCommandContext(ioBlock));
	param.fForm = entry ? entry->GetFormContext() : nullptr;
	if (IsStarParam(ioBlock, 1)) {
		// The list an object of the running form shows.
		(void)GetParamString(ioBlock, 2, param.fObjectName);
		param.fNext = 3;
		param.fList = FindListOfObject(param.fObjectName, param.fForm);
		return param;
	}
	param.fList = FindListParam(ioBlock, GetParamLong(ioBlock, 1));
	return param;
}

// The items as displayed, depth first: a sublist follows its item when the item is expanded
// (or always with inAll).
void CollectShownItems(const VTree& inTree, bool inAll, std::vector<VTreeItem*>& ioItems)
{
	for (VTreeItemIterator it(&inTree); VTreeItem* item = it.Current(); it.Next()) {
		// The item goes in before its sublist, so index + 1 is its shown position. For A with
		// children A1 and A2, followed by B, an expanded A gives A, A1, A2, B; a collapsed one
		// gives A, B unless inAll is set. The pointers are borrowed from the tree.
		ioItems.push_back(item);
		if (item->HasChildren() && (inAll || !item->IsCollapsed()))
			CollectShownItems(*item->PeekSublist(), inAll, ioItems);
	}
}

VTreeItem* ItemAtShownPosition(const VTree& inTree, int32_t inPosition)
{
	std::vector<VTreeItem*> items;
	CollectShownItems(inTree, false, items);
	// Positions start at 1, and the sign is tested before the cast so that 0 or a negative number
	// cannot turn into a huge index. In A, A1, A2, B position 3 is items[2], A2.
	return (inPosition >= 1 && size_t(inPosition) <= items.size()) ? items[size_t(inPosition - 1)] : nullptr;
}

// The reverse of ItemAtShownPosition. An item inside a collapsed sublist is not shown and gives 0,
// so callers that need a position must open its path first.
int32_t ShownPositionOf(const VTree& inTree, const VTreeItem* inItem)
{
	std::vector<VTreeItem*> items;
	CollectShownItems(inTree, false, items);
	for (size_t i = 0; i < items.size(); ++i)
		if (items[i] == inItem)
			return int32_t(i) + 1;
	return 0;
}

// Collapsed sublists are searched too. When several items carry the same reference, the first one
// in depth-first order wins, an item coming before its own children.
VTreeItem* FindTreeItemByReference(const VTree& inTree, int32_t inReference)
{
	for (VTreeItemIterator it(&inTree); VTreeItem* item = it.Current(); it.Next()) {
		if (item->GetReference() == inReference)
			return item;
		if (item->HasChildren())
			if (VTreeItem* found = FindTreeItemByReference(*item->PeekSublist(), inReference))
				return found;
	}
	return nullptr;
}

// The tree view that shows the list for the command: the named object's, else the running
// form's (or any); null when no tree view shows it.
VTreeViewArea* ListTreeView(const ListParam& inParam)
{
	if (!inParam.fList)
		return nullptr;
	IDisplayLink* link = inParam.fObjectName.IsEmpty() ? inParam.fList->FindDisplayLinkForContext(false, inParam.fForm)
													   : inParam.fList->FindDisplayLinkByObjectName(inParam.fObjectName, inParam.fForm);
	// The cast holds only for a link of the tree view kind. Any other kind gives null, and the
	// commands then work on the selection recorded in the list.
	return link && link->GetDisplayLinkKind() == IDisplayLink::eKindTreeView ? static_cast<VTreeViewArea*>(link) : nullptr;
}

// The current item: the last selected item of the view that shows the list, else the last
// entry of the selection the list records.
VTreeItem* GetCurrentListItem(const VTree& inTree, VTreeViewArea* inView = nullptr)
{
	// When a view shows the list its answer is final, even if nothing is selected there; the
	// recorded selection is not consulted.
	if (inView)
		return inView->GetSelection().GetLastItem().Get();
	// Recorded references come before recorded positions. Entries are numbered from 1, so the
	// count is also the number of the last entry.
	if (inTree.HasRememberedReferences() && inTree.CountSelectedReferences() > 0)
		return FindTreeItemByReference(inTree, inTree.GetSelectedReference(inTree.CountSelectedReferences()));
	if (inTree.HasRememberedPositions() && inTree.CountSelectedPositions() > 0)
		return ItemAtShownPosition(inTree, inTree.GetSelectedPosition(inTree.CountSelectedPositions()));
	return nullptr;
}

// "Item" by reference (0: the list's latest item) or the star.
VRefPtr<VTreeItem> ReadItemByReference(CommandCallBlock& ioBlock, VTree& inTree, int32_t inNumber, VTreeViewArea* inView = nullptr)
{
	// The star is tested first, before the parameter is read as a number.
	if (IsStarParam(ioBlock, inNumber))
		return VRefPtr<VTreeItem>(GetCurrentListItem(inTree, inView));
	int32_t reference = GetParamLong(ioBlock, inNumber);
	// 0 stands for the item last made current, so an item whose own reference is 0 cannot be
	// looked up by that number here.
	if (reference == 0)
		return inTree.GetCurrentItem();
	return VRefPtr<VTreeItem>(FindTreeItemByReference(inTree, reference));
}

// "Item" by position among the shown items, or the star.
VRefPtr<VTreeItem> ReadItemByPosition(CommandCallBlock& ioBlock, VTree& inTree, int32_t inNumber, VTreeViewArea* inView = nullptr)
{
	if (IsStarParam(ioBlock, inNumber))
		return VRefPtr<VTreeItem>(GetCurrentListItem(inTree, inView));
	// A position of 0, a negative one or one past the last shown item gives null.
	return VRefPtr<VTreeItem>(ItemAtShownPosition(inTree, GetParamLong(ioBlock, inNumber)));
}

// A long array parameter read whole; false (emptied) for anything else.
bool ReadLongArrayParam(CommandCallBlock& ioBlock, int32_t inNumber, std::vector<int32_t>& outValues)
{
	outValues.clear();
	uint8_t kind = GetParamKind(ioBlock, inNumber);
	// Integer and real arrays are accepted as well; their elements are read as longs.
	if (kind != lkLongArray && kind != lkIntegerArray && kind != lkRealArray)
		return false;
	// The data source arrives already retained; false makes the pointer take over that reference
	// instead of adding one.
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, inNumber, true), false);
	if (!source)
		return false;
	VDataSource_array_link array(source.Get());
	int32_t size = array.GetArraySize();
	for (int32_t i = 1; i <= size; ++i) {
		int32_t value = 0;
		if (array.GetElementLong(i, &value) != 0) {
			// Values read before the failure are dropped, so the caller gets the whole array or
			// nothing.
			outValues.clear();
			return false;
		}
		outValues.push_back(value);
	}
	return true;
}

// An array parameter emptied to the kind; null after reporting a failure.
std::unique_ptr<VDataSource_array_link> OpenArrayParam(CommandCallBlock& ioBlock, int32_t inNumber, uint8_t inKind)
{
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, inNumber, false), false);
	if (!source) {
		ReportDataSourceError(ioBlock.frame, -1, inKind);
		return nullptr;
	}
	auto array = std::make_unique<VDataSource_array_link>(source.Get());
	// The kind is settled first and the array emptied only if that worked. The old elements are
	// gone from here on, so a command that finds nothing leaves an empty array. Callers append
	// their values and end with FlushArray.
	int32_t code = array->EnsureArrayKind(inKind);
	if (code == 0)
		code = array->Resize(0);
	if (code != 0) {
		ReportDataSourceError(ioBlock.frame, code, inKind);
		return nullptr;
	}
	return array;
}

bool FlushArray(CommandCallBlock& ioBlock, VDataSource_array_link& ioArray, uint8_t inKind)
{
	int32_t code = ioArray.Flush();
	// The comma reports the failure and then yields false, so callers need not report it again.
	return code == 0 || (ReportDataSourceError(ioBlock.frame, code, inKind), false);
}

// Attaches the list of a sublist reference (not 0, not the list's own); a reference of no
// list is ignored. False for a cycle.
bool AttachSublistParam(CommandCallBlock& ioBlock, VTree& inTree, VTreeItem& ioItem, int32_t inSublistNumber, int32_t inExpandedNumber, bool inSetCollapsed)
{
	if (!IsParamGiven(ioBlock, inSublistNumber))
		return true;
	int32_t reference = GetParamLong(ioBlock, inSublistNumber);
	// Attaching the list to one of its own items would make it contain itself, so its own number
	// counts as no sublist.
	if (reference == 0 || reference == inTree.GetListReference())
		return true;
	VRefPtr<VTree> sublist = FindListParam(ioBlock, reference);
	if (!sublist)
		return true;
	// Leaves before the expanded state is touched, so a refused sublist changes nothing on the
	// item.
	if (!ioItem.SetSublist(sublist.Get()))
		return false;
	bool expanded = IsParamGiven(ioBlock, inExpandedNumber) && GetParamBoolean(ioBlock, inExpandedNumber);
	// With inSetCollapsed the state is written either way, and a missing parameter means
	// collapsed. Without it only a true parameter acts, and otherwise the item keeps the state it
	// has.
	if (inSetCollapsed)
		ioItem.SetCollapsed(!expanded);
	else if (expanded)
		ioItem.SetCollapsed(false);
	return true;
}

// --- Lists

// 375
void NewList(CommandCallBlock& ioBlock)
{
	VTreeCommands* registry = GetRegistry(ioBlock);
	// A call without a registry answers 0, the number that stands for no list.
	SetResultLong(ioBlock, registry ? registry->NewList(GetListDatabase(ioBlock)) : 0);
}

// 626
void CopyList(CommandCallBlock& ioBlock)
{
	VRefPtr<VTree> source = FindListParam(ioBlock, GetParamLong(ioBlock, 1));
	if (!source) {
		SetResultLong(ioBlock, 0);
		return;
	}
	// The copy's creation reference is the language's hold.
	VTree* copy = new VTree(*source);
	copy->SetLanguageHeld(true);
	// The copy may not have a number yet; the registry then gives it one. Nothing is released
	// here, since the language keeps the reference that creation gave.
	int32_t reference = copy->GetListReference();
	if (reference == 0)
		if (VTreeCommands* registry = GetRegistry(ioBlock))
			reference = registry->GetListReference(copy);
	SetResultLong(ioBlock, reference);
}

// 377
void ClearList(CommandCallBlock& ioBlock)
{
	int32_t reference = GetParamLong(ioBlock, 1);
	if (reference == 0)
		return;
	VRefPtr<VTree> list = FindListParam(ioBlock, reference);
	if (!list)
		return;
	// The recorded selection names items by reference or position, so it is cleared before the
	// items it refers to go.
	list->ClearSelection();
	list->RemoveAllItems(IsStarParam(ioBlock, 2), true, true, true, true);
}

// 621
void IsListReference(CommandCallBlock& ioBlock)
{
	VTreeCommands* registry = GetRegistry(ioBlock);
	// Without a registry no number can be a list, and the parameter is not read.
	SetResultBoolean(ioBlock, registry && registry->IsList(GetParamLong(ioBlock, 1), GetListDatabase(ioBlock)));
}

// 382
void AcceptListReference(CommandCallBlock& ioBlock)
{
	(void)GetParamLong(ioBlock, 1);
}

// --- Items

// 376
void AppendListItem(CommandCallBlock& ioBlock)
{
	VRefPtr<VTree> list = FindListParam(ioBlock, GetParamLong(ioBlock, 1));
	VString text;
	(void)GetParamString(ioBlock, 2, text);
	int32_t reference = GetParamLong(ioBlock, 3);
	if (!list) {
		ThrowListFailure(ioBlock);
		return;
	}
	VRefPtr<VTreeItem> item = list->InsertNewItem(text, reference);
	item->SetEditable(true);
	// Makes the new item the one that reference 0 reaches in the commands that follow.
	list->SetCurrentItem(item.Get());
	// The item is already in the list at this point, so a refused sublist raises the error but
	// leaves the item there without it.
	if (!AttachSublistParam(ioBlock, *list, *item, 4, 5, true))
		ThrowListFailure(ioBlock);
}

// 625
void InsertListItem(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	int32_t n = param.fNext;
	if (!param.fList) {
		ThrowListFailure(ioBlock);
		return;
	}
	VTree& list = *param.fList;
	// The item to insert before, which may lie at any depth of the list.
	VRefPtr<VTreeItem> before = ReadItemByReference(ioBlock, list, n, ListTreeView(param));
	VString text;
	(void)GetParamString(ioBlock, n + 1, text);
	int32_t reference = GetParamLong(ioBlock, n + 2);
	// The new item goes into the tree that directly holds the found item, which is a sublist when
	// that item is nested. No item means no owner, and the error is raised before anything
	// changes.
	VTree* owner = before ? before->GetParentTreeBorrowed() : nullptr;
	if (!owner) {
		ThrowListFailure(ioBlock);
		return;
	}
	// Takes the position of the found item within its owner, so it lands just before it.
	VRefPtr<VTreeItem> item = owner->InsertNewItem(text, reference, 0, nullptr, before->GetPosition());
	// The current item is recorded on the list the command named, not on the sublist that received
	// the item, because later commands look for it there.
	list.SetCurrentItem(item.Get());
	if (!AttachSublistParam(ioBlock, list, *item, n + 3, n + 4, false))
		ThrowListFailure(ioBlock);
}

// 385
void SetListItem(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	int32_t n = param.fNext;
	if (!param.fList) {
		ThrowListFailure(ioBlock);
		return;
	}
	VTree& list = *param.fList;
	VRefPtr<VTreeItem> item;
	// Here 0 means the last item of the top level, whereas ReadItemByReference takes it as the
	// current item; hence the separate test. The star is excluded first.
	if (!IsStarParam(ioBlock, n) && GetParamLong(ioBlock, n) == 0)
		item = list.GetItem(list.GetCount()); // the last item of the top level
	else
		item = ReadItemByReference(ioBlock, list, n, ListTreeView(param));
	VString text;
	(void)GetParamString(ioBlock, n + 1, text);
	int32_t reference = GetParamLong(ioBlock, n + 2);
	if (!item) {
		ThrowListFailure(ioBlock);
		return;
	}
	item->SetText(text);
	item->SetReference(reference);
	// The sublist number has three cases: 0 or absent removes the sublist, -1 leaves it as it is,
	// and another number puts that list in its place.
	int32_t sublistReference = IsParamGiven(ioBlock, n + 3) ? GetParamLong(ioBlock, n + 3) : 0;
	bool done = true;
	if (sublistReference == 0) {
		done = item->SetSublist(nullptr);
	} else if (sublistReference != -1) {
		VRefPtr<VTree> sublist = FindListParam(ioBlock, sublistReference);
		done = item->SetSublist(sublist.Get());
	}
	bool expanded = IsParamGiven(ioBlock, n + 4) && GetParamBoolean(ioBlock, n + 4);
	// Written even when the parameter is absent, so a call without it collapses the item.
	item->SetCollapsed(!expanded);
	// Raised last: the text, reference and expanded state have already changed when the sublist is
	// refused.
	if (!done)
		ThrowListFailure(ioBlock);
}

// 624
void DeleteListItem(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	int32_t n = param.fNext;
	// A missing list or item is passed over without an error, unlike in the commands that add or
	// change items.
	if (!param.fList)
		return;
	VTree& list = *param.fList;
	VRefPtr<VTreeItem> item = ReadItemByReference(ioBlock, list, n, ListTreeView(param));
	if (!item)
		return;
	bool withSublist = IsStarParam(ioBlock, n + 1);
	// The list must not go on answering reference 0 with an item that is about to leave it.
	if (list.GetCurrentItem() == item)
		list.SetCurrentItem(nullptr);
	if (withSublist && item->HasSublist()) {
		// The sublist is emptied while its item still holds it, and the local reference keeps it
		// alive during the removal.
		VRefPtr<VTree> sublist(item->PeekSublist());
		sublist->RemoveAllItems(true, false, true, false, true);
	}
	// Removal goes through the tree that directly holds the item, which need not be the list named
	// in the call.
	if (VTree* owner = item->GetParentTreeBorrowed())
		owner->RemoveItem(item.Get(), true);
}

// 378
void GetListItem(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	int32_t n = param.fNext;
	// This command takes a position among the shown items, not a reference.
	VRefPtr<VTreeItem> item = param.fList ? ReadItemByPosition(ioBlock, *param.fList, n, ListTreeView(param)) : VRefPtr<VTreeItem>();
	int32_t sublistReference = 0;
	if (item && item->HasChildren())
		sublistReference = item->PeekSublist()->GetListReference();
	// The reference and text are written even when no item was found, as 0 and an empty string, so
	// the caller's variables never keep values from an earlier call.
	SetParamLong(ioBlock, n + 1, item ? item->GetReference() : 0);
	SetParamString(ioBlock, n + 2, item ? item->GetTextRef() : VString());
	if (IsParamGiven(ioBlock, n + 3))
		SetParamLong(ioBlock, n + 3, sublistReference);
	if (IsParamGiven(ioBlock, n + 4))
		SetParamBoolean(ioBlock, n + 4, item && !item->IsCollapsed());
}

// 629: the items on the path are expanded.
void GetListItemPosition(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	VTreeItem* item = param.fList ? FindTreeItemByReference(*param.fList, GetParamLong(ioBlock, param.fNext)) : nullptr;
	if (!item) {
		SetResultLong(ioBlock, 0);
		return;
	}
	// Climbs from the tree holding the item to the named list and opens each parent on the way,
	// taking the first parent where a tree has several. This has to come before the position is
	// counted: with A collapsed, its child A1 has position 0, and once A is open it has position
	// 2.
	for (VTree* owner = item->GetParentTreeBorrowed(); owner && owner != param.fList.Get();) {
		VTreeItem* parent = owner->CountParentItems() > 0 ? owner->GetParentItem(1).Get() : nullptr;
		if (!parent)
			break;
		parent->SetCollapsed(false);
		owner = parent->GetParentTreeBorrowed();
	}
	SetResultLong(ioBlock, ShownPositionOf(*param.fList, item));
}

// 633
void GetListItemParent(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	VRefPtr<VTreeItem> item = param.fList ? ReadItemByReference(ioBlock, *param.fList, param.fNext, ListTreeView(param)) : VRefPtr<VTreeItem>();
	// An item of the named list's top level answers 0, even if that list is itself a sublist of
	// another item.
	VRefPtr<VTreeItem> parent = (item && item->GetParentTreeBorrowed() != param.fList.Get()) ? item->GetParentItem() : VRefPtr<VTreeItem>();
	SetResultLong(ioBlock, parent ? parent->GetReference() : 0);
}

// 380
void CountListItems(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	if (!param.fList) {
		SetResultLong(ioBlock, 0);
		return;
	}
	std::vector<VTreeItem*> items;
	// With the star, items inside collapsed sublists count too. A collapsed item with two children
	// followed by one more item gives 2, or 4 with the star.
	CollectShownItems(*param.fList, IsStarParam(ioBlock, param.fNext), items);
	SetResultLong(ioBlock, int32_t(items.size()));
}

// 952
void FindInList(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	int32_t n = param.fNext;
	VString pattern;
	(void)GetParamString(ioBlock, n, pattern);
	int32_t scope = GetParamLong(ioBlock, n + 1);
	// The star may stand in the array's place or after it, so both places are tested; a star in
	// the first place also means that no array is given.
	bool byReference = IsStarParam(ioBlock, n + 2) || IsStarParam(ioBlock, n + 3);
	std::unique_ptr<VDataSource_array_link> array;
	if (IsParamGiven(ioBlock, n + 2) && !IsStarParam(ioBlock, n + 2)) {
		// Opened before the search, so the array ends up empty when nothing matches or the list is
		// missing.
		array = OpenArrayParam(ioBlock, n + 2, lkLongArray);
		if (!array)
			return;
	}
	int32_t first = 0;
	if (param.fList) {
		const VCollator* collator = GetCommandCollator(ioBlock);
		VTree& root = *param.fList;
		bool stop = false;
		// A lambda cannot call itself by name, so it receives itself as the first argument in
		// order to descend into sublists.
		auto visit = [&](auto& inSelf, const VTree& inTree) -> void {
			for (VTreeItemIterator it(&inTree); VTreeItem* item = it.Current(); it.Next()) {
				if (collator->EqualString_Like(item->GetTextRef().View(), pattern.View(), false)) {
					// Positions are counted from the named list even while a sublist is being
					// searched. An item under a collapsed one has position 0.
					int32_t value = byReference ? item->GetReference() : ShownPositionOf(root, item);
					if (first == 0)
						first = value;
					if (!array) {
						// Without an array the first match is enough. The return leaves only the
						// current level, so the flag tells the outer levels to stop as well.
						stop = true;
						return;
					}
					(void)array->AppendNumber(value);
				}
				// Sublists are entered only for scope 1, directly after their item, which keeps
				// the matches in display order.
				if (scope == 1 && item->HasChildren() && (array || first == 0)) {
					inSelf(inSelf, *item->PeekSublist());
					if (stop)
						return;
				}
			}
		};
		visit(visit, root);
	}
	if (array)
		(void)FlushArray(ioBlock, *array, lkLongArray);
	SetResultLong(ioBlock, first);
}

// 391
void SortList(CommandCallBlock& ioBlock)
{
	VRefPtr<VTree> list = FindListParam(ioBlock, GetParamLong(ioBlock, 1));
	if (!list)
		return;
	uint8_t marker = 0;
	// Only marker 4 sorts descending; no marker, or another one, sorts ascending.
	bool descending = GetParamMarker(ioBlock, 2, &marker) && marker == 4;
	list->SortItems(!descending, GetCommandCollator(ioBlock));
}

// 288
void ListToArray(CommandCallBlock& ioBlock)
{
	VRefPtr<VTree> list;
	VString name;
	// A text names a stored choice list; anything else is read as a list reference.
	if (GetParamStringIfText(ioBlock, 1, name)) {
		list = VRefPtr<VTree>(VTreeCommands::GetChoiceListByName(name, GetListDatabase(ioBlock)), false);
		// A list read for the arrays only: the language keeps no hold on it.
		if (list)
			list->SetLanguageHeld(false);
	} else {
		list = FindListParam(ioBlock, GetParamLong(ioBlock, 1));
	}
	// The arrays are emptied even when the list was not found, so the caller sees empty arrays and
	// not old contents.
	std::unique_ptr<VDataSource_array_link> texts = OpenArrayParam(ioBlock, 2, lkUnicodeTextArray);
	if (!texts)
		return;
	std::unique_ptr<VDataSource_array_link> references;
	if (IsParamGiven(ioBlock, 3)) {
		references = OpenArrayParam(ioBlock, 3, lkLongArray);
		if (!references)
			return;
	}
	if (list) {
		// Only the top level is copied; items of sublists are not.
		for (VTreeItemIterator it(list.Get()); VTreeItem* item = it.Current(); it.Next()) {
			(void)texts->AppendString(item->GetTextRef());
			if (references)
				(void)references->AppendNumber(item->GetReference());
		}
	}
	// The references are written back only after the texts were.
	if (FlushArray(ioBlock, *texts, lkUnicodeTextArray) && references)
		(void)FlushArray(ioBlock, *references, lkLongArray);
}

// 287: a list by reference is cleared and filled; a choice list by name is filled and stored
// back.
void ArrayToList(CommandCallBlock& ioBlock)
{
	if (!CheckCommandAllowedInComponent(ioBlock))
		return;
	VString name;
	bool byName = GetParamStringIfText(ioBlock, 2, name);
	VQzDatabase* database = GetListDatabase(ioBlock);
	VRefPtr<VTree> list;
	if (byName) {
		list = VRefPtr<VTree>(VTreeCommands::GetChoiceListByName(name, database), false);
		// A name the store does not hold starts an empty list, which the save at the end stores
		// under that name.
		if (!list)
			list = VRefPtr<VTree>(new VTree(database), false);
		list->SetLanguageHeld(false);
	} else {
		list = FindListParam(ioBlock, GetParamLong(ioBlock, 2));
	}
	if (!list)
		return;
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, 1, true), false);
	// Leaves before the list is emptied, so a missing source array costs no items.
	if (!source)
		return;
	VDataSource_array_link texts(source.Get());
	std::vector<int32_t> references;
	// A third parameter that is not a numeric array, or that cannot be read whole, counts as
	// absent.
	bool withReferences = IsParamGiven(ioBlock, 3) && ReadLongArrayParam(ioBlock, 3, references);
	list->RemoveAllItems(false, false, false, false, true);
	int32_t size = texts.GetArraySize();
	for (int32_t i = 1; i <= size; ++i) {
		VString text;
		(void)texts.GetElementString(i, text);
		// Items beyond the given references take their own position as reference. Three texts with
		// the references 10 and 20 give 10, 20 and 3.
		int32_t reference = (withReferences && size_t(i) <= references.size()) ? references[size_t(i - 1)] : i;
		list->InsertNewItem(text, reference)->SetEditable(true);
	}
	// Only a list reached by name is stored; one given by reference changes in memory alone.
	if (byName && !VTreeCommands::SaveListByName(*list, name, database))
		RaiseCommandError(-1, ioBlock);
}

// --- Choice lists

// 383: 0 for a name the store does not hold.
void LoadChoiceList(CommandCallBlock& ioBlock)
{
	VString name;
	(void)GetParamString(ioBlock, 1, name);
	SetResultLong(ioBlock, VTreeCommands::GetChoiceListReferenceByName(name, GetListDatabase(ioBlock)));
}

// 384
void SaveChoiceList(CommandCallBlock& ioBlock)
{
	if (!CheckCommandAllowedInComponent(ioBlock))
		return;
	VRefPtr<VTree> list = FindListParam(ioBlock, GetParamLong(ioBlock, 1));
	VString name;
	(void)GetParamString(ioBlock, 2, name);
	// An unknown list does nothing; the error is for a save that was tried and failed.
	if (list && !VTreeCommands::SaveListByName(*list, name, GetListDatabase(ioBlock)))
		RaiseCommandError(-1, ioBlock);
}

// 957: numbers and names in ID order; the success flag says whether every append worked.
void ListChoiceLists(CommandCallBlock& ioBlock)
{
	std::unique_ptr<VDataSource_array_link> numbers = OpenArrayParam(ioBlock, 1, lkLongArray);
	// The second array is opened only when the first one was, so one failure is reported once.
	std::unique_ptr<VDataSource_array_link> names = numbers ? OpenArrayParam(ioBlock, 2, lkUnicodeTextArray) : nullptr;
	if (!numbers || !names) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	bool ok = true;
	// The first failed append ends the loop.
	for (VEnumIterator it(GetListDatabase(ioBlock)); ok && !it.AtEnd(); it.Next()) {
		VRefPtr<VEnumInfo> info = it.Current();
		if (!info)
			continue;
		// The name is appended only after its number was, which keeps the two arrays in step.
		ok = numbers->AppendNumber(info->GetID()) == 0 && names->AppendString(info->GetNameRef()) == 0;
	}
	// The earlier outcome is tested last, so the flushes are still tried after a failed append and
	// the arrays keep what was gathered.
	ok = FlushArray(ioBlock, *numbers, lkLongArray) && FlushArray(ioBlock, *names, lkUnicodeTextArray) && ok;
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

// --- Selection recorded in the list

// 379
void GetSelectedListItems(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	int32_t n = param.fNext;
	bool byReference = IsStarParam(ioBlock, n) || IsStarParam(ioBlock, n + 1);
	std::vector<int32_t> selected;
	// A view's own selection is used when one shows the list; only without a view does the
	// recorded selection count.
	if (VTreeViewArea* view = ListTreeView(param)) {
		// The view's selection in selection order: references or rows.
		VTreeViewSelection& selection = view->GetSelection();
		for (int32_t i = 1; i <= selection.GetCount(); ++i)
			if (VRefPtr<VTreeItem> item = selection.GetItem(i))
				selected.push_back(byReference ? item->GetReference() : view->GetRowOfItem(item.Get()));
	} else if (param.fList) {
		VTree& list = *param.fList;
		// Recorded references come first, then recorded positions. An entry whose item can no
		// longer be found is skipped.
		for (int32_t i = 1; i <= list.CountSelectedReferences(); ++i) {
			VTreeItem* item = FindTreeItemByReference(list, list.GetSelectedReference(i));
			if (item)
				selected.push_back(byReference ? item->GetReference() : ShownPositionOf(list, item));
		}
		for (int32_t i = 1; i <= list.CountSelectedPositions(); ++i) {
			VTreeItem* item = ItemAtShownPosition(list, list.GetSelectedPosition(i));
			if (item)
				selected.push_back(byReference ? item->GetReference() : list.GetSelectedPosition(i));
		}
	}
	if (IsParamGiven(ioBlock, n) && !IsStarParam(ioBlock, n)) {
		std::unique_ptr<VDataSource_array_link> array = OpenArrayParam(ioBlock, n, lkLongArray);
		if (!array)
			return;
		for (int32_t value : selected)
			(void)array->AppendNumber(value);
		if (!FlushArray(ioBlock, *array, lkLongArray))
			return;
	}
	// The first selected item, or 0 when nothing is selected.
	SetResultLong(ioBlock, selected.empty() ? 0 : selected.front());
}

// 381
void SelectListItemsByPosition(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	int32_t n = param.fNext;
	std::vector<int32_t> positions;
	int32_t position = GetParamLong(ioBlock, n);
	// A position of 0 or below adds nothing, so 0 without an array just clears the selection.
	if (position > 0)
		positions.push_back(position);
	std::vector<int32_t> more;
	// The single position stays in front of those from the array, so the last array entry becomes
	// the current item.
	if (IsParamGiven(ioBlock, n + 1) && ReadLongArrayParam(ioBlock, n + 1, more))
		positions.insert(positions.end(), more.begin(), more.end());
	if (!param.fList)
		return;
	if (VTreeViewArea* view = ListTreeView(param)) {
		// The rows' items become the view's selection.
		view->GetSelection().Clear();
		for (int32_t value : positions)
			if (VRefPtr<VTreeItem> item = view->GetItemAtRow(value))
				view->GetSelection().SetSelected(item.Get(), true);
		// Called once, after the whole selection has been set.
		view->RefreshOwner(true);
		return;
	}
	VTree& list = *param.fList;
	std::vector<VTreeItem*> shown;
	// Gathered only for its size: positions past the last shown item are not recorded.
	CollectShownItems(list, false, shown);
	list.ClearSelection();
	bool multiple = list.IsMultipleSelection();
	// Switched on while the entries are added, so that adding them does not depend on the list's
	// own setting, which is put back afterwards.
	list.SetMultipleSelection(true);
	for (int32_t value : positions)
		if (value >= 1 && size_t(value) <= shown.size())
			list.AddSelectedPosition(value);
	list.SetMultipleSelection(multiple);
}

// 630
void SelectListItemsByReference(CommandCallBlock& ioBlock)
{
	VRefPtr<VTree> list = FindListParam(ioBlock, GetParamLong(ioBlock, 1));
	std::vector<int32_t> references;
	if (IsParamGiven(ioBlock, 3))
		(void)ReadLongArrayParam(ioBlock, 3, references);
	// Added after the array's references, because the last selected entry is the one the star
	// takes as the current item.
	references.push_back(GetParamLong(ioBlock, 2));
	if (!list)
		return;
	// This command has no star form. The object name stays empty, so the view is looked up by the
	// running form alone.
	ListParam param;
	param.fList = list;
	saisierec* entry = saisierec::GetRunningEntry(GetCommandContext(ioBlock));
	param.fForm = entry ? entry->GetFormContext() : nullptr;
	if (VTreeViewArea* view = ListTreeView(param)) {
		// Each item is selected in the view and shown; the view scrolls to the last one.
		view->GetSelection().Clear();
		for (int32_t reference : references) {
			VRefPtr<VTreeItem> item = view->FindItemByReference(reference);
			// References without an item are passed over and the others are still selected.
			if (!item)
				continue;
			view->GetSelection().SetSelected(item.Get(), true);
			view->ExpandAncestors(item.Get());
		}
		view->ScrollToRow(-1, false);
		view->RefreshOwner(true);
		return;
	}
	list->ClearSelection();
	bool multiple = list->IsMultipleSelection();
	list->SetMultipleSelection(true);
	// A reference is recorded only once its item is found, and every parent above it is opened so
	// that the item can be seen.
	for (int32_t reference : references) {
		VTreeItem* item = FindTreeItemByReference(*list, reference);
		if (!item)
			continue;
		// The path to the item opens.
		for (VRefPtr<VTreeItem> parent = item->GetParentItem(); parent; parent = parent->GetParentItem())
			parent->SetCollapsed(false);
		list->AddSelectedReference(reference);
	}
	list->SetMultipleSelection(multiple);
}

// --- Item and list properties

// 954
void GetListItemFont(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	VRefPtr<VTreeItem> item = param.fList ? ReadItemByReference(ioBlock, *param.fList, param.fNext, ListTreeView(param)) : VRefPtr<VTreeItem>();
	// Only a font set on the item itself is reported; an item without one gives an empty string.
	SetResultString(ioBlock, (item && (item->GetFlags() & kTreeItemOwnFontName)) ? item->GetFontName() : VString());
}

// 953
void SetListItemFont(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	int32_t n = param.fNext;
	VRefPtr<VTreeItem> item = param.fList ? ReadItemByReference(ioBlock, *param.fList, n, ListTreeView(param)) : VRefPtr<VTreeItem>();
	if (!item)
		return;
	VString name;
	// A font given by name changes the name alone and leaves size and style as they are.
	if (GetParamStringIfText(ioBlock, n + 1, name)) {
		item->SetFontName(name);
		return;
	}
	int32_t number = GetParamLong(ioBlock, n + 1);
	// A font given by number also fixes size 11 and style 0, each only where the item has no
	// setting of its own.
	if (!(item->GetFlags() & kTreeItemOwnFontSize))
		item->SetFontSize(11);
	if (!(item->GetFlags() & kTreeItemOwnStyle))
		item->SetStyle(0);
	// Only the low 16 bits of the number count, so 65537 asks for the same font as 1.
	item->SetFontName(GetMacFontName(int16_t(number)));
}

// 951: an empty picture without icon.
void GetListItemIcon(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	int32_t n = param.fNext;
	VRefPtr<VTreeItem> item = param.fList ? ReadItemByReference(ioBlock, *param.fList, n, ListTreeView(param)) : VRefPtr<VTreeItem>();
	VPicture picture;
	if (item)
		item->GetIconPicture(picture);
	(void)SetParamPicture(ioBlock, n + 1, picture);
}

// 950: the picture given, or the one of the variable a pointer designates; the lists' views
// draw it.
void SetListItemIcon(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	int32_t n = param.fNext;
	VRefPtr<VTreeItem> item = param.fList ? ReadItemByReference(ioBlock, *param.fList, n, ListTreeView(param)) : VRefPtr<VTreeItem>();
	VPicture picture;
	// The kind is looked at first because a pointer needs an extra step: the picture is read from
	// what it points to.
	const uint8_t kind = GetParamKind(ioBlock, n + 1);
	if (kind == lkPointer || kind == lkPointerRecord) {
		VDataSource* target = GetParamPointerTarget(ioBlock, n + 1);
		if (!target)
			return;
		const int32_t read = target->GetPicture(picture);
		// Released before the result is tested, so that the early return does not leave the target
		// retained.
		target->Release();
		if (read != kDsOK)
			return;
	} else if (!GetParamPicture(ioBlock, n + 1, picture)) {
		return;
	}
	if (item)
		item->SetIconPicture(&picture);
}

// 631
void GetListItemProperties(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	int32_t n = param.fNext;
	VRefPtr<VTreeItem> item = param.fList ? ReadItemByReference(ioBlock, *param.fList, n, ListTreeView(param)) : VRefPtr<VTreeItem>();
	// This value is written in every call, while the later ones are written only for the
	// parameters given. Without an item they are false and 0.
	SetParamBoolean(ioBlock, n + 1, item && item->IsEditable());
	if (IsParamGiven(ioBlock, n + 2))
		SetParamLong(ioBlock, n + 2, item ? item->GetStyle() : 0);
	if (IsParamGiven(ioBlock, n + 3))
		SetParamLong(ioBlock, n + 3, item ? item->GetIconReference() : 0);
	if (IsParamGiven(ioBlock, n + 4))
		SetParamLong(ioBlock, n + 4, item ? item->GetColor() : 0);
}

// 386
void SetListItemProperties(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	int32_t n = param.fNext;
	VRefPtr<VTreeItem> item = param.fList ? ReadItemByReference(ioBlock, *param.fList, n, ListTreeView(param)) : VRefPtr<VTreeItem>();
	// The three values are read before the item is tested, so they are evaluated even when no item
	// is found.
	bool editable = GetParamBoolean(ioBlock, n + 1);
	int32_t style = GetParamLong(ioBlock, n + 2);
	int32_t icon = GetParamLong(ioBlock, n + 3);
	if (!item)
		return;
	item->SetEditable(editable);
	item->SetStyle(style);
	item->SetIconReference(icon, true);
	// The colour is the one optional value here; without it the item keeps its colour.
	if (IsParamGiven(ioBlock, n + 4))
		item->SetColor(GetParamLong(ioBlock, n + 4));
}

// 632: appearance, expand icon, line height, then "double click does not expand", multiple
// selection and editable, all as longs.
void GetListProperties(CommandCallBlock& ioBlock)
{
	VRefPtr<VTree> list = FindListParam(ioBlock, GetParamLong(ioBlock, 1));
	// What an unknown list answers: appearance 2 and "double click does not expand" set, the rest
	// 0.
	int32_t values[6] = { 2, 0, 0, 1, 0, 0 };
	if (list) {
		values[0] = list->GetAppearance();
		values[1] = list->GetExpandIcon();
		values[2] = list->GetLineHeight();
		// The language's value is the opposite of the list's: 1 means that a double click does not
		// expand.
		values[3] = list->GetDoubleClickExpands() ? 0 : 1;
		values[4] = list->IsMultipleSelection() ? 1 : 0;
		values[5] = list->IsEditable() ? 1 : 0;
	}
	// Value i belongs to parameter i + 2, so the line height, values[2], goes to parameter 4.
	// Parameters left out are skipped.
	for (int32_t i = 0; i < 6; ++i)
		if (IsParamGiven(ioBlock, i + 2))
			SetParamLong(ioBlock, i + 2, values[i]);
}

// 387: in the same order; a line height of 0 keeps the current one.
void SetListProperties(CommandCallBlock& ioBlock)
{
	VRefPtr<VTree> list = FindListParam(ioBlock, GetParamLong(ioBlock, 1));
	if (!list)
		return;
	list->SetAppearance(GetParamLong(ioBlock, 2));
	if (IsParamGiven(ioBlock, 3))
		list->SetExpandIcon(GetParamLong(ioBlock, 3));
	if (IsParamGiven(ioBlock, 4)) {
		int32_t height = GetParamLong(ioBlock, 4);
		if (height != 0)
			list->SetLineHeight(height);
	}
	// Turned round as in GetListProperties: 0 lets a double click expand, another value stops it.
	if (IsParamGiven(ioBlock, 5))
		list->SetDoubleClickExpands(GetParamLong(ioBlock, 5) == 0);
	if (IsParamGiven(ioBlock, 6))
		list->SetMultipleSelection(GetParamLong(ioBlock, 6) != 0);
	if (IsParamGiven(ioBlock, 7))
		list->SetEditable(GetParamLong(ioBlock, 7) != 0);
	// Comes after all the settings, so the change is announced once and with the final values.
	list->PropertiesChanged();
}

// --- Item parameters

// The stored name of a parameter; empty when the name may not be used.
VString ParameterName(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VString name;
	(void)GetParamString(ioBlock, inNumber, name);
	// Cut before the comparisons. Reading and writing both pass through here, so a longer name
	// still finds the value it was stored under.
	if (name.GetLength() > 255)
		name.Truncate(255);
	// The language's name for this parameter differs from the stored one;
	// GetListItemParameterArrays turns it back when it lists the names.
	if (name.EqualToStringRaw(VString("Qz_standard_action")))
		name = VString("Qz_standard_action_name");
	// Plain form contexts never allow it: only record-input contexts hold children elsewhere.
	if (name.EqualToStringRaw(VString("DistantChildrenID")))
		name.Clear();
	return name;
}

// 985
void GetListItemParameter(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	int32_t n = param.fNext;
	VRefPtr<VTreeItem> item = param.fList ? ReadItemByReference(ioBlock, *param.fList, n, ListTreeView(param)) : VRefPtr<VTreeItem>();
	VString name = ParameterName(ioBlock, n + 1);
	// The caller's variable keeps its value here, unlike in the case of an item that merely lacks
	// the parameter.
	if (!item || name.IsEmpty())
		return;
	// Null for an item that has no parameters; the variable then receives zero, false or an empty
	// text.
	const VValueBag* bag = item->GetBag();
	// The type of the receiving variable decides how the stored value is read, whatever type it
	// was stored with.
	uint8_t kind = GetParamKind(ioBlock, n + 2);
	if (kind == lkReal) {
		Real value = 0;
		if (bag)
			(void)bag->GetReal(name, value);
		SetParamReal(ioBlock, n + 2, value);
	} else if (kind == lkLongInteger || kind == lkInteger) {
		sLONG value = 0;
		if (bag)
			(void)bag->GetLong(name, value);
		SetParamLong(ioBlock, n + 2, value);
	} else if (kind == lkBoolean) {
		// Booleans are kept as the longs 0 and 1, as SetListItemParameter writes them.
		sLONG value = 0;
		if (bag)
			(void)bag->GetLong(name, value);
		SetParamBoolean(ioBlock, n + 2, value != 0);
	} else {
		VString text;
		if (bag)
			(void)bag->GetString(name, text);
		SetParamString(ioBlock, n + 2, text);
	}
}

// 986
void SetListItemParameter(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	int32_t n = param.fNext;
	VRefPtr<VTreeItem> item = param.fList ? ReadItemByReference(ioBlock, *param.fList, n, ListTreeView(param)) : VRefPtr<VTreeItem>();
	VString name = ParameterName(ioBlock, n + 1);
	if (!item || name.IsEmpty())
		return;
	// Asked for only after the item and the name have passed. It comes as a reference, so there is
	// no null case as with GetBag.
	VValueBag& bag = item->RetainedBag();
	// Here the type of the given value decides how it is stored; a kind without a branch of its
	// own is stored as text.
	uint8_t kind = GetParamKind(ioBlock, n + 2);
	if (kind == lkReal)
		bag.SetReal(name, GetParamReal(ioBlock, n + 2));
	else if (kind == lkLongInteger || kind == lkInteger)
		bag.SetLong(name, GetParamLong(ioBlock, n + 2));
	else if (kind == lkBoolean)
		bag.SetLong(name, GetParamBoolean(ioBlock, n + 2) ? 1 : 0);
	else {
		VString text;
		(void)GetParamString(ioBlock, n + 2, text);
		bag.SetString(name, text);
	}
}

// 1195
void GetListItemParameterArrays(CommandCallBlock& ioBlock)
{
	ListParam param = ReadListParam(ioBlock);
	int32_t n = param.fNext;
	VRefPtr<VTreeItem> item = param.fList ? ReadItemByReference(ioBlock, *param.fList, n, ListTreeView(param)) : VRefPtr<VTreeItem>();
	// The arrays are opened, and so emptied, before it is known whether the item has any
	// parameters.
	std::unique_ptr<VDataSource_array_link> names = OpenArrayParam(ioBlock, n + 1, lkUnicodeTextArray);
	if (!names)
		return;
	std::unique_ptr<VDataSource_array_link> values;
	if (IsParamGiven(ioBlock, n + 2)) {
		values = OpenArrayParam(ioBlock, n + 2, lkUnicodeTextArray);
		if (!values)
			return;
	}
	if (const VValueBag* bag = item ? item->GetBag() : nullptr) {
		for (VIndex i = 1; i <= bag->GetAttributesCount(); ++i) {
			VString name;
			const VValueSingle* value = bag->GetNthAttribute(i, &name);
			// Skipped before either array gets an entry, so that names and values keep the same
			// index.
			if (name.EqualToStringRaw(VString("DistantChildrenID")))
				continue;
			if (name.EqualToStringRaw(VString("Qz_standard_action_name")))
				name = VString("Qz_standard_action");
			(void)names->AppendString(name);
			if (values) {
				// A parameter without a value still adds an empty text, otherwise the values after
				// it would slip one place against their names.
				VString text;
				if (value)
					value->GetString(text);
				(void)values->AppendString(text);
			}
		}
	}
	if (FlushArray(ioBlock, *names, lkUnicodeTextArray) && values)
		(void)FlushArray(ioBlock, *values, lkUnicodeTextArray);
}

// --- BLOBs

// 556: 'TREE', 1, n and the list's older bag description; an unknown list writes no bytes.
void SaveListToBlob(CommandCallBlock& ioBlock)
{
	int32_t reference = GetParamLong(ioBlock, 1);
	std::vector<uint8_t> image;
	if (VTreeCommands* registry = GetRegistry(ioBlock))
		(void)registry->AppendListToBlob(image, reference);
	// The length is handed on as a signed 32-bit number. A larger image would turn negative there,
	// so it is written as no bytes at all.
	if (image.size() > 0x7FFFFFFF)
		image.clear();
	// Also called with nothing to write, so an unknown list does not leave the BLOB's earlier
	// contents in place.
	WriteBytesToBlobParam(ioBlock, image.data(), int32_t(image.size()));
}

// 557: the list at the offset of variable 2 (0 when absent), which then passes it.
void LoadListFromBlob(CommandCallBlock& ioBlock)
{
	int32_t reference = 0;
	{
		// The link lives only in this inner block, so it is gone before the result and the success
		// flag are set.
		VDataSource_blob_link link(ioBlock, 1);
		MemHandle blob = CheckBlobParam(link, false) ? link.GetBlobChecked() : nullptr;
		int32_t offset = IsParamGiven(ioBlock, 2) ? GetParamLong(ioBlock, 2) : 0;
		VTreeCommands* registry = GetRegistry(ioBlock);
		if (blob && registry) {
			registry->LoadListFromBlob(*blob, size_t(GetMemHandleSize(blob)), reference, offset, GetListDatabase(ioBlock));
			// The offset is written back only after a list was loaded. A failed load leaves the
			// caller's variable where it was, and a run of lists can be read by repeating the call
			// until the result is 0.
			if (reference != 0 && IsParamGiven(ioBlock, 2))
				SetParamLong(ioBlock, 2, offset);
		}
	}
	SetResultLong(ioBlock, reference);
	SetSuccessFlag(ioBlock, reference != 0 ? 1 : 0);
}

} // namespace

// Ties each language number to its body. The table is static, so its rows stay valid after the
// function returns. A new body needs a row here to be reached by number, and the number must match
// the one noted above the body.
void RegisterListCommands(VLegacyLanguage& ioCatalog)
{
	// Lists belong to the main task: none of these runs in a preemptive process.
	static const CommandBodyRow kRows[] = {
		{ 287, &ArrayToList, 0 },
		{ 288, &ListToArray, 0 },
		{ 375, &NewList, 0 },
		{ 376, &AppendListItem, 0 },
		{ 377, &ClearList, 0 },
		{ 378, &GetListItem, 0 },
		{ 379, &GetSelectedListItems, 0 },
		{ 380, &CountListItems, 0 },
		{ 381, &SelectListItemsByPosition, 0 },
		{ 382, &AcceptListReference, 0 },
		{ 383, &LoadChoiceList, 0 },
		{ 384, &SaveChoiceList, 0 },
		{ 385, &SetListItem, 0 },
		{ 386, &SetListItemProperties, 0 },
		{ 387, &SetListProperties, 0 },
		{ 391, &SortList, 0 },
		{ 556, &SaveListToBlob, 0 },
		{ 557, &LoadListFromBlob, 0 },
		{ 621, &IsListReference, 0 },
		{ 624, &DeleteListItem, 0 },
		{ 625, &InsertListItem, 0 },
		{ 626, &CopyList, 0 },
		{ 629, &GetListItemPosition, 0 },
		{ 630, &SelectListItemsByReference, 0 },
		{ 631, &GetListItemProperties, 0 },
		{ 632, &GetListProperties, 0 },
		{ 633, &GetListItemParent, 0 },
		{ 950, &SetListItemIcon, 0 },
		{ 951, &GetListItemIcon, 0 },
		{ 952, &FindInList, 0 },
		{ 953, &SetListItemFont, 0 },
		{ 954, &GetListItemFont, 0 },
		{ 957, &ListChoiceLists, 0 },
		{ 985, &GetListItemParameter, 0 },
		{ 986, &SetListItemParameter, 0 },
		{ 1195, &GetListItemParameterArrays, 0 },
	};
	RegisterCommandBodies(ioCatalog, kRows);
}
