// Drops on a tree view: the owner passes the drop calls it receives; the view tracks the item
// under the mouse (framed when drawn) and remembers the item dropped on.

#include "widgets/treeview/VTreeView.h"

#include "widgets/hierlist/VTree.h"

using ulmo::VMouseEvent;
using ulmo::VPoint;
using ulmo::VRefPtr;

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
