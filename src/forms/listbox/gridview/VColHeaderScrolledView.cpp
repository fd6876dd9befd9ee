/*
 * Keeps the items of a list header matched to the grid columns of one pane and passes the header's
 * events on to the grid. The link between the two is the item ID stored on each column, which
 * SyncHeaderItems compares and, when the order differs, assigns anew. Handlers that get an item
 * position turn it into a grid column before they act on it. Sizing calls refit the header child,
 * and drawing and pressing sync first so that items and columns agree.
 */
#include "forms/listbox/gridview/VColHeaderScrolledView.h"

#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"

#include <algorithm>

using namespace ulmo;

VColHeaderScrolledView::VColHeaderScrolledView(VGridView* inGrid, sLONG inVGroup)
	: VCellScrolledView(inGrid, inVGroup, kCellHGroupHeaders)
	, fGrid(inGrid)
	, fListHeader(new VListHeader)
{
	SetUseTextLegacy(inGrid->GetUseTextLegacy());
	fListHeader->SetOwner(this);
	fListHeader->SetBuddy(inGrid);
	AddChild(fListHeader);
}

std::vector<VCellColumn*> VColHeaderScrolledView::ItemColumns() const
{
	std::vector<VCellColumn*> columns = GetColumns();
	// The filler sits one past the last grid column: with 5 columns it is column 6. The group test
	// gives it to the pane it belongs to and keeps it out of the others.
	VCellColumn* filler = fGrid->GetCellColumn(fGrid->GetCellColCount() + 1);
	if (filler && filler->GetVGroup() == GetVGroup())
		columns.push_back(filler);
	return columns;
}

sLONG VColHeaderScrolledView::GetItemColumn(sLONG inItemPosition) const
{
	const VListHeaderItem* item = fListHeader->GetItem(inItemPosition);
	if (!item)
		return 0;
	// The match goes by ID, so it holds while the header has moved an item and the grid has not
	// yet moved its column.
	for (VCellColumn* column : ItemColumns())
		if (column->GetHeaderItemID() == item->fID)
			return fGrid->GetCellColumnPosition(column);
	return 0;
}

void VColHeaderScrolledView::SyncHeaderItems(bool inRebuild)
{
	const std::vector<VCellColumn*> columns = ItemColumns();
	// Equal counts let the loop below read an item for each column without a null check.
	bool inStep = !inRebuild && sLONG(columns.size()) == fListHeader->GetItemCount();
	for (size_t i = 0; inStep && i < columns.size(); ++i)
		inStep = fListHeader->GetItem(sLONG(i + 1))->fID == columns[i]->GetHeaderItemID();
	if (!inStep)
		fListHeader->RemoveAllItems();
	const int32_t fixed = fGrid->GetFixedColumnCount();
	for (VCellColumn* column : columns) {
		const sLONG position = fGrid->GetCellColumnPosition(column);
		const VGridHeader* header = fGrid->GetGridHeader(position);
		const bool filler = header == nullptr;
		// With 2 fixed columns, positions 1 and 2 stay put and 3 can move. In a hierarchical grid
		// column 1 stays put even with none fixed.
		const bool movable = !filler && position > fixed && !(fGrid->IsHierarchical() && position == 1);
		const bool resizable = !filler && fGrid->IsColsSizeable() && fGrid->IsColumnResizable(position);
		if (!inStep)
			column->SetHeaderItemID(fListHeader->AppendItem(filler ? VString() : header->GetTitle(), column->GetWidth(), resizable, movable));
		const sLONG id = column->GetHeaderItemID();
		double minimum = 0;
		double maximum = VCellColumn::kMaxWidth;
		if (!filler)
			column->GetLimits(minimum, maximum);
		fListHeader->SetLimits(id, minimum, maximum);
		fListHeader->SetItemResizable(id, resizable);
		fListHeader->SetItemMovable(id, movable);
		if (filler) {
			fListHeader->SetItemWidth(id, column->GetWidth());
			fListHeader->SetItemVisible(id, column->IsVisible());
		} else {
			UpdateHeaderItem(position, *header);
		}
	}
}

void VColHeaderScrolledView::UpdateHeaderItem(sLONG inColumn, const VGridHeader& inHeader)
{
	const VCellColumn* column = fGrid->IsColumnIndexValid(inColumn) ? fGrid->GetCellColumn(inColumn) : nullptr;
	if (!column || !fListHeader->GetItemByID(column->GetHeaderItemID()))
		return;
	const sLONG id = column->GetHeaderItemID();
	fListHeader->SetItemSortIndicator(id, inHeader.GetSortOrder() == 2 ? 2 : inHeader.GetSortOrder() == 1 ? 1 : 0);
	if (column->GetWidth() > 0)
		fListHeader->SetItemWidth(id, column->GetWidth());
	fListHeader->SetItemVisible(id, column->IsVisible());
	// The title is a local copy: localizing changes what the item shows, not the header's stored
	// text.
	VString title = inHeader.GetTitle();
	if (!title.IsEmpty())
		(void)fGrid->LocalizeItemText(title);
	fListHeader->SetItemTitle(id, title);
}

bool VColHeaderScrolledView::GetItemTitle(sLONG inColumn, VString& outTitle) const
{
	const VCellColumn* column = fGrid->GetCellColumn(inColumn);
	const VListHeaderItem* item = column && HasColumn(column) ? fListHeader->GetItemByID(column->GetHeaderItemID()) : nullptr;
	if (!item)
		return false;
	outTitle = item->fTitle;
	return true;
}

// Taking the larger size lets the header cover the pane when the columns are narrower than it: a
// virtual width of 300 in a pane 500 wide gives 500.
void VColHeaderScrolledView::FitListHeader() { fListHeader->SetCoordsBy(0, 0, std::max(GetVirtualWidth(), GetWidth()), std::max(GetVirtualHeight(), GetHeight())); }

void VColHeaderScrolledView::SetCoordsBy(double inX, double inY, double inWidth, double inHeight)
{
	VCellScrolledView::SetCoordsBy(inX, inY, inWidth, inHeight);
	FitListHeader();
}

void VColHeaderScrolledView::SetVirtualSizeTo(double inWidth, double inHeight)
{
	VCellScrolledView::SetVirtualSizeTo(inWidth, inHeight);
	FitListHeader();
	SyncHeaderItems(false);
}

void VColHeaderScrolledView::DoDraw()
{
	SyncHeaderItems(false);
	GetCellView()->PaintFrame(*this, false);
}

bool VColHeaderScrolledView::DrawListHeaderItem(VListHeader&, sLONG inPosition, const VRect& inRect)
{
	const sLONG column = GetItemColumn(inPosition);
	// The filler's item stays as the pane prepared it.
	if (fGrid->IsColumnIndexValid(column))
		GetCellView()->PaintBandCell(*this, column, inRect);
	return true;
}

bool VColHeaderScrolledView::ListHeaderPreMouseDown(VListHeader&, const VMouseEvent& inEvent, const VPoint& inPoint)
{
	SyncHeaderItems(false);
	// A press taken by the controller must not start a column resize as well; returning false
	// leaves it to the list header.
	if (GetCellView()->PreMouseDownInFrame(*this, inEvent, inPoint))
		return true;
	int32_t column = 0;
	return fGrid->BeginColumnResize(*this, inEvent, true, column);
}

void VColHeaderScrolledView::ListHeaderItemClicked(VListHeader&, sLONG, const VMouseEvent& inEvent, const VPoint& inPoint) { GetCellView()->PressInFrame(*this, inEvent, inPoint); }

void VColHeaderScrolledView::ListHeaderItemResized(VListHeader&, sLONG inPosition, double inWidth)
{
	const sLONG column = GetItemColumn(inPosition);
	if (fGrid->IsColumnIndexValid(column))
		fGrid->SetColumnWidth(column, int32_t(inWidth), false, false);
}

bool VColHeaderScrolledView::ListHeaderCanMoveItem(VListHeader&, sLONG inFrom, sLONG inTo)
{
	const sLONG from = GetItemColumn(inFrom);
	const sLONG to = GetItemColumn(inTo);
	return fGrid->IsColumnIndexValid(from) && fGrid->IsColumnIndexValid(to) && fGrid->CanMoveColumn(from, to);
}

void VColHeaderScrolledView::ListHeaderItemMoved(VListHeader&, sLONG inFrom, sLONG inTo)
{
	// The list header moved its item already: the items' columns are those before the move.
	const std::vector<VCellColumn*> columns = ItemColumns();
	if (inFrom < 1 || inTo < 1 || size_t(inFrom) > columns.size() || size_t(inTo) > columns.size())
		return;
	(void)fGrid->MoveColumn(fGrid->GetCellColumnPosition(columns[size_t(inFrom - 1)]), fGrid->GetCellColumnPosition(columns[size_t(inTo - 1)]));
	// If the grid did not move the column, the item order no longer matches and this sync rebuilds
	// the items.
	SyncHeaderItems(false);
	fGrid->Redraw();
}

void VColHeaderScrolledView::ListHeaderMouseMoved(VListHeader&, const VMouseEvent& inEvent, const VPoint& inPoint)
{
	DoMouseMoved(inEvent, inPoint);
	// The grid view tracks the hovered header in its own coordinates.
	fGrid->TrackHeaderHover(VPoint{ inPoint.fX - GetVirtualX() + GetX(), inPoint.fY - GetVirtualY() + GetY() });
}

void VColHeaderScrolledView::ListHeaderMouseLeft(VListHeader&)
{
	DoMouseLeave();
	fGrid->EndHeaderHover();
}
