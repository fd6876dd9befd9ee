#include "platform/panes/cells/VCellScrolledView.h"

#include "platform/panes/cells/VCellView.h"

#include <algorithm>

namespace ulmo {

VCellScrolledView::VCellScrolledView(VCellView* inView, sLONG inVGroup, sLONG inHGroup)
	: fView(inView)
	, fVGroup(inVGroup)
	, fHGroup(inHGroup)
{}

void VCellScrolledView::InsertColumn(VCellColumn* inColumn, sLONG inPosition)
{
	if (!inColumn || HasColumn(inColumn))
		return;
	const size_t at = size_t(std::clamp<sLONG>(inPosition, 1, sLONG(fColumns.size()) + 1) - 1);
	fColumns.insert(fColumns.begin() + std::ptrdiff_t(at), inColumn);
	if (VCell* header = inColumn->GetHeaderVCell(); header && fHGroup == kCellHGroupHeaders)
		header->AddFrame(this);
	if (VCell* footer = inColumn->GetFooterVCell(); footer && fHGroup == kCellHGroupFooters)
		footer->AddFrame(this);
}

void VCellScrolledView::DeleteColumn(VCellColumn* inColumn) { std::erase(fColumns, inColumn); }

bool VCellScrolledView::HasColumn(const VCellColumn* inColumn) const { return std::find(fColumns.begin(), fColumns.end(), inColumn) != fColumns.end(); }

void VCellScrolledView::FindCell(double inX, double inY, sLONG& outColumn, sLONG& outRow) const
{
	outColumn = 0;
	outRow = fHGroup == kCellHGroupCells ? fView->FindRow(inY) : 0;
	if (inX < 0)
		return;
	double left = 0;
	for (VCellColumn* column : fColumns) {
		if (!column->IsVisible())
			continue;
		const double right = left + column->GetWidth();
		if (inX < right) {
			outColumn = fView->GetCellColumnPosition(column);
			return;
		}
		left = right;
	}
	if (fVGroup == kCellVGroupMain)
		outColumn = fView->GetCellColCount() + 1;
}

double VCellScrolledView::GetColLeft(sLONG inColumn) const
{
	const VCellColumn* target = fView->GetCellColumn(inColumn);
	double left = 0;
	for (VCellColumn* column : fColumns) {
		if (column == target)
			return left;
		if (column->IsVisible())
			left += column->GetWidth();
	}
	return 0;
}

double VCellScrolledView::GetColRight(sLONG inColumn) const
{
	const VCellColumn* column = fView->GetCellColumn(inColumn);
	if (!column || !HasColumn(column))
		return 0;
	return GetColLeft(inColumn) + (column->IsVisible() ? column->GetWidth() : 0);
}

double VCellScrolledView::GetRowTop(sLONG inRow) const { return fHGroup == kCellHGroupCells ? fView->GetCVRowTop(inRow) : 0; }

double VCellScrolledView::GetRowBottom(sLONG inRow) const { return fHGroup == kCellHGroupCells ? fView->GetCVRowTop(inRow) + fView->GetRowHeight(inRow) : GetHeight(); }

double VCellScrolledView::GetColumnsWidth() const
{
	double width = 0;
	for (VCellColumn* column : fColumns)
		if (column->IsVisible())
			width += column->GetWidth();
	return width;
}

void VCellScrolledView::DoDraw() { fView->PaintFrame(*this); }

void VCellScrolledView::DoMouseDown(const VMouseEvent& inEvent, const VPoint& inPoint) { fView->MouseDownInFrame(*this, inEvent, inPoint); }

void VCellScrolledView::DoMouseMoved(const VMouseEvent&, const VPoint& inPoint) { fView->MouseMovedInFrame(*this, inPoint); }

void VCellScrolledView::DoMouseLeave() { fView->MouseLeftFrame(*this); }

} // namespace ulmo
