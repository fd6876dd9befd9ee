// Drags on a tree view. As a target: the owner passes the drop calls it receives; the view
// tracks the item under the mouse (framed when drawn) and remembers the item dropped on. As
// a source: a press on an item's icon or text that the mouse drags past the threshold starts
// a system drag of the item, described in the drag's scrap by the owner.

#include "widgets/treeview/VTreeView.h"

#include "platform/base/VValueBag.h"
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VWindow.h"
#include "widgets/hierlist/VTree.h"

#include <unistd.h>

using ulmo::VMouseEvent;
using ulmo::VPoint;
using ulmo::VRefPtr;
using ulmo::VScrap;
using ulmo::VString;
using ulmo::VValueBag;

const char* const kDragSourceScrapKind = "com.qz.private.form.object";

void PutTreeDragSourceInScrap(VScrap& ioScrap, const VString& inObjectName, int32_t inRow, int32_t inFlags, int32_t inExtra1, int32_t inExtra2)
{
	VValueBag bag;
	bag.SetLong8("process_id", ulmo::sLONG8(getpid()));
	bag.SetString("object_name", inObjectName);
	bag.SetLong("row", inRow);
	bag.SetLong("flags", inFlags);
	bag.SetLong("extra1", inExtra1);
	bag.SetLong("extra2", inExtra2);
	ioScrap.PutBag(VString(kDragSourceScrapKind), bag);
}

VRefPtr<VValueBag> ReadDragSourceFromScrap(const VScrap& inScrap)
{
	VRefPtr<VValueBag> bag;
	ulmo::sLONG8 process = 0;
	// A bag that names another process (or none) is not ours to read.
	if (!inScrap.GetBag(VString(kDragSourceScrapKind), bag) || !bag->GetLong8("process_id", process) || process != ulmo::sLONG8(getpid()))
		return VRefPtr<VValueBag>();
	return bag;
}

void ITreeViewOwner::PutDragSourceInScrap(const VMouseEvent&, VScrap& ioScrap, int32_t inRow, int32_t inFlags, int32_t inExtra1, int32_t inExtra2)
{
	PutTreeDragSourceInScrap(ioScrap, GetName(), inRow, inFlags, inExtra1, inExtra2);
}

bool VTreeViewArea::TrackDragStart(const VMouseEvent&) const
{
	ITreeViewOwner* owner = GetOwner();
	return owner && owner->IsDraggable() && ulmo::VSystemDragAndDrop::WaitForDragGesture(ulmo::VWindowMgr::Get().GetMouseLocation());
}

void VTreeViewArea::StartDrag(VTreeItem* inItem, const VMouseEvent& inEvent, bool inDoubleClick)
{
	if (!fSelection.Contains(inItem))
		ClickItem(inItem, inDoubleClick, false, false);
	ITreeViewOwner* owner = GetOwner();
	if (!owner || !inItem->GetParentTreeBorrowed())
		return;
	VRefPtr<ulmo::VSystemDragAndDrop> drag(new ulmo::VSystemDragAndDrop(1), false);
	int32_t effects = ulmo::kDragEffectCopy;
	drag->GetScrap()->ClearAllData();
	if (owner->SignalBeginDrag(inEvent, drag.Get(), effects) != 0)
		return;
	owner->PrepareDragStart();
	VMouseEvent event = inEvent;
	event.fGlobal = ulmo::VWindowMgr::Get().GetMouseLocation();
	owner->PutDragSourceInScrap(event, *drag->GetScrap(), GetRowOfItem(inItem), 1024, 0, 0);
	fLastDragEffect = drag->DoDragDrop(GetWindow(), event, effects, nullptr);
}

bool VTreeViewArea::HitTestDrag(const VMouseEvent& inEvent, VRefPtr<VTreeItem>& ioItem) const
{
	ioItem = nullptr;
	if (!fScrollView)
		return false;
	VPoint inView = fScrollView->GlobalToFrame(inEvent.GetGlobalPos());
	bool inside = inView.fX >= 0 && inView.fY >= 0 && inView.fX < fScrollView->GetWidth() && inView.fY < fScrollView->GetHeight();
	if (inside) {
		int32_t level = 0, row = 0;
		ioItem = GetItemAtY(GetLinkedTree(), level, row, inView.fY + GetVirtualY());
	}
	return inside;
}

void VTreeViewArea::ClearDragItems(const VMouseEvent&)
{
	fDragOverItem = nullptr;
	fDropItem = nullptr;
}

void VTreeViewArea::TrackDragOver(const VMouseEvent& inEvent, int32_t& ioEffect)
{
	if (!HitTestDrag(inEvent, fDragOverItem))
		ioEffect = 0;
}

void VTreeViewArea::EndDragOver(const VMouseEvent&)
{
	fDragOverItem = nullptr;
}

void VTreeViewArea::AcceptDrop(const VMouseEvent& inEvent, int32_t& ioEffect)
{
	if (HitTestDrag(inEvent, fDragOverItem)) {
		fDropItem = fDragOverItem;
	} else {
		fDropItem = nullptr;
		ioEffect = 0;
	}
	fDragOverItem = nullptr;
}

void VTreeViewArea::GetDropRow(int32_t& outRow, int32_t& outColumn) const
{
	outColumn = -1;
	if (fDragOverItem)
		outRow = GetRowOfItem(fDragOverItem.Get());
	else if (fDropItem)
		outRow = GetRowOfItem(fDropItem.Get());
	else
		outRow = -1;
}
