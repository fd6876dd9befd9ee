#include "forms/listbox/gridview/VGridScrolledView.h"

#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/model/VGridRowsHeights.h"

#include <algorithm>

#include <utility>

using namespace ulmo;

VGridScrolledView::VGridScrolledView(VGridView* inGrid, sLONG inVGroup)
	: VCellScrolledView(inGrid, inVGroup, kCellHGroupCells)
	, fGrid(inGrid)
{}

void VGridScrolledView::RestoreStretchedColumn()
{
	const int32_t column = std::exchange(fStretchedColumn, -1);
	const int32_t width = std::exchange(fOwnWidth, -1);
	if (column < 1 || column > fGrid->GetColumnCount() || width < 0)
		return;
	const bool stretching = std::exchange(fStretching, true);
	fGrid->SetWidthQuietly(column, width);
	fStretching = stretching;
}

void VGridScrolledView::StretchLastColumn()
{
	int32_t last = 0;
	for (int32_t i = fGrid->GetColumnCount(); i >= 1 && last == 0; --i)
		if (fGrid->IsColumnVisible(i) && fGrid->GetGridColumn(i)->GetVGroup() == GetVGroup())
			last = i;
	if (last == 0)
		return;
	const auto room = [&] { return GetWidth() - fGrid->GetCellLeft(last); };
	if (fGrid->GetGridColumn(last)->GetWidth() >= room())
		return;
	// Another column stretched before gets its width back first (which moves this one's left
	// when it stands before it).
	if (fStretchedColumn != last) {
		RestoreStretchedColumn();
		const double width = fGrid->GetGridColumn(last)->GetWidth();
		if (width >= room())
			return;
		fStretchedColumn = last;
		fOwnWidth = int32_t(width);
	}
	const bool stretching = std::exchange(fStretching, true);
	fGrid->SetWidthQuietly(last, int32_t(room()));
	fStretching = stretching;
}

void VGridScrolledView::DoColumnWidthSet(int32_t inColumn, int32_t inWidth)
{
	if (!fStretching && inColumn == fStretchedColumn)
		fOwnWidth = inWidth;
}

void VGridScrolledView::DoColumnMoved(int32_t inFrom, int32_t inTo)
{
	if (fStretchedColumn < 1 || (inFrom != fStretchedColumn && inTo != fStretchedColumn))
		return;
	// Where the stretched column stands now: the moved one at inTo, else shifted by the move.
	fStretchedColumn = inFrom == fStretchedColumn ? inTo : inFrom < inTo ? fStretchedColumn - 1 : fStretchedColumn + 1;
	RestoreStretchedColumn();
}

double VGridScrolledView::GetScrollUnitHeight(int32_t inUnits, double inPosition) const
{
	const double rows = double(inUnits) * fGrid->GetDefaultRowHeight();
	if (!fGrid->GetRowsHeights().HasPerRowHeights())
		return rows;
	const int32_t last = fGrid->GetCellRowCount();
	if (inUnits < 1) {
		const int32_t row = fGrid->FindRow(inPosition - 1);
		return row > 0 ? GetRowTop(std::max(1, row + inUnits + 1)) - inPosition : rows;
	}
	const int32_t row = fGrid->FindRow(inPosition + 1);
	return row > 0 ? GetRowBottom(std::min(last, row + inUnits - 1)) - inPosition : rows;
}
