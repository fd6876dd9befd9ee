/*
 * Lays out and paints the cells of one pane, which shows one vertical group of columns in one
 * horizontal band: headers, cells or footers. The pane keeps its columns in display order and adds
 * up the visible widths to turn points into cells and cells into edges, while rows and column
 * positions come from the view. Drawing and mouse events go straight to the view along with the
 * pane. When cells are painted, the pane works out which ones an area touches and calls the view
 * back for each.
 */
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
	// Positions count from 1 and are held to the list: with three columns, 0 inserts at the front
	// and 9 appends.
	const size_t at = size_t(std::clamp<sLONG>(inPosition, 1, sLONG(fColumns.size()) + 1) - 1);
	fColumns.insert(fColumns.begin() + std::ptrdiff_t(at), inColumn);
	if (VCell* header = inColumn->GetHeaderVCell(); header && fHGroup == kCellHGroupHeaders)
		header->AddFrame(this);
	if (VCell* footer = inColumn->GetFooterVCell(); footer && fHGroup == kCellHGroupFooters)
		footer->AddFrame(this);
}

// Only the list entry goes; the column's header and footer cells keep this frame until they are
// told to forget their frames.
void VCellScrolledView::DeleteColumn(VCellColumn* inColumn) { std::erase(fColumns, inColumn); }

bool VCellScrolledView::HasColumn(const VCellColumn* inColumn) const { return std::find(fColumns.begin(), fColumns.end(), inColumn) != fColumns.end(); }

// Column 0 means none, and the row is set even then. Hidden columns take no room and a right edge
// belongs to the next column: with widths 50, 30 (hidden) and 70, an x of 50 finds the third. Past
// the last column, the main group answers one more than the view's column count and other groups
// answer 0.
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

// A hidden column answers the place where it would stand. A column of another pane answers 0, the
// same as the first column, so GetColRight tests HasColumn itself.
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

struct VCellScrolledView::PaintedCell {
	sLONG fColumn;
	sLONG fRow;
	VRect fRect;
	bool fContent; // a spanning row's other columns paint their background alone
};

double VCellScrolledView::PaintedColumnWidth(sLONG inColumn) const
{
	const VCellColumn* column = fView->GetCellColumn(inColumn);
	return column && column->IsVisible() && HasColumn(column) ? column->GetWidth() : 0;
}

std::vector<VCellScrolledView::PaintedCell> VCellScrolledView::CollectPaintedCells(const VRect& inArea, bool inByRows) const
{
	struct Row {
		sLONG fRow;
		double fTop, fHeight;
	};
	std::vector<Row> rows;
	const sLONG count = fView->GetCellRowCount();
	for (sLONG row = std::max<sLONG>(1, fView->FindRow(inArea.fTop)); row <= count && fView->GetCVRowTop(row) < inArea.fBottom; ++row)
		if (fView->IsRowVisible(row))
			rows.push_back({ row, fView->GetCVRowTop(row), fView->GetRowHeight(row) });
	// Ghost rows follow the last row, each of the default height.
	const double ghostTop = fView->GetCVRowTop(count + 1);
	const double ghostHeight = fView->GetDefaultRowHeightPixels();
	// A height of 0 would never reach the area's bottom and the loop would not end. With 10 rows
	// ending at 200, a height of 20 and an area from 230 to 270, row 11 ends at 220 and is left
	// out, rows 12 to 14 are taken, and row 15 at 280 stops the loop.
	if (fView->GetDrawGhostRowCell() && ghostHeight > 0)
		for (sLONG row = count + 1; ghostTop + double(row - count - 1) * ghostHeight < inArea.fBottom; ++row)
			if (ghostTop + double(row - count) * ghostHeight > inArea.fTop)
				rows.push_back({ row, ghostTop + double(row - count - 1) * ghostHeight, ghostHeight });
	struct Column {
		sLONG fColumn;
		double fLeft, fWidth;
	};
	std::vector<Column> columns;
	double left = 0;
	for (const VCellColumn* column : fColumns) {
		if (!column->IsVisible())
			continue;
		columns.push_back({ fView->GetCellColumnPosition(column), left, column->GetWidth() });
		left += column->GetWidth();
	}
	const double paneWidth = left;
	std::vector<PaintedCell> cells;
	auto add = [&](const Row& inRow, const Column& inColumn) {
		// Ghost rows lie past the count, so the view isn't asked about them. In a pane 300 wide,
		// column 1 of a spanning row gets the rectangle from its left edge to 300. A pane without
		// column 1 paints only backgrounds for that row.
		const bool spans = inRow.fRow <= count && fView->IsFullWidthRow(inRow.fRow);
		// The first column takes the pane's columns from it on; its content alone is drawn.
		const bool first = inColumn.fColumn == 1;
		const double width = spans && first ? paneWidth - inColumn.fLeft : inColumn.fWidth;
		const VRect rect = VRect::FromSize(inColumn.fLeft, inRow.fTop, width, inRow.fHeight);
		if (rect.fRight <= inArea.fLeft || rect.fLeft >= inArea.fRight || rect.fBottom <= inArea.fTop || rect.fTop >= inArea.fBottom)
			return;
		cells.push_back({ inColumn.fColumn, inRow.fRow, rect, !spans || first });
	};
	if (inByRows) {
		for (const Row& row : rows)
			for (const Column& column : columns)
				add(row, column);
	} else {
		for (const Column& column : columns)
			for (const Row& row : rows)
				add(row, column);
	}
	return cells;
}

// Backgrounds are all painted before any content. In a spanning row the later columns' backgrounds
// lie over the first column's wide rectangle, so in a single pass they would cover its content.
// Cells are collected from the region's bounds, so some may lie outside the region itself; the
// region is passed on with each call.
void VCellScrolledView::PaintCells(const VRegion& inRegion, bool inByRows)
{
	const std::vector<PaintedCell> cells = CollectPaintedCells(inRegion.GetBounds(), inByRows);
	for (const PaintedCell& cell : cells)
		fView->_ChildPaintCellBackground(inRegion, *this, cell.fColumn, cell.fRow, cell.fRect);
	for (const PaintedCell& cell : cells)
		if (cell.fContent)
			fView->_ChildPaintCellContent(inRegion, *this, cell.fColumn, cell.fRow, cell.fRect);
}

void VCellScrolledView::PaintCellsByRows(const VRegion& inRegion) { PaintCells(inRegion, true); }

void VCellScrolledView::PaintCellsByColumns(const VRegion& inRegion) { PaintCells(inRegion, false); }

void VCellScrolledView::DoDraw() { fView->PaintFrame(*this); }

void VCellScrolledView::DoMouseDown(const VMouseEvent& inEvent, const VPoint& inPoint) { fView->MouseDownInFrame(*this, inEvent, inPoint); }

void VCellScrolledView::DoMouseMoved(const VMouseEvent&, const VPoint& inPoint) { fView->MouseMovedInFrame(*this, inPoint); }

void VCellScrolledView::DoMouseLeave() { fView->MouseLeftFrame(*this); }

} // namespace ulmo
