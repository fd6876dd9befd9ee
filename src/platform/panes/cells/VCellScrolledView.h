#pragma once

// One pane of a cell view: the frame of a vertical group (0 locked columns, 1 the others) and
// a horizontal group (0 headers, 1 cells, 2 footers). Its content is the group's columns side
// by side (invisible ones taking no room) over the view's rows; its virtual position is where
// the pane has scrolled to. It asks its view to paint it and hands its presses to the view. A
// cells pane paints in two passes, every cell's background and then every cell's content, so
// that no background covers a neighbour's content (a row spanning all columns draws its first
// column's content across the others).

#include "platform/panes/VUserFrame.h"

#include <vector>

namespace ulmo {

class VCellColumn;
class VCellView;

class VCellScrolledView : public VUserFrame {
public:
	VCellScrolledView(VCellView* inView, sLONG inVGroup, sLONG inHGroup);

	VCellView* GetCellView() const { return fView; }
	sLONG GetVGroup() const { return fVGroup; }
	sLONG GetHGroup() const { return fHGroup; }

	// The columns this pane shows, in order.
	const std::vector<VCellColumn*>& GetColumns() const { return fColumns; }
	// At a 1-based position among the pane's columns (appended past them); a column is listed
	// once.
	void InsertColumn(VCellColumn* inColumn, sLONG inPosition);
	void DeleteColumn(VCellColumn* inColumn);
	bool HasColumn(const VCellColumn* inColumn) const;

	// The view's column and row at a content point: column 0 left of the columns or in the
	// locked pane past them, the view's column count + 1 past the last column of the other
	// pane; row 0 in header and footer panes or past the rows.
	void FindCell(double inX, double inY, sLONG& outColumn, sLONG& outRow) const;
	// Edges in content coordinates of a column of the view (0 when the pane does not show it)
	// and of a row (headers and footers span the pane's height).
	double GetColLeft(sLONG inColumn) const;
	double GetColRight(sLONG inColumn) const;
	double GetRowTop(sLONG inRow) const;
	double GetRowBottom(sLONG inRow) const;
	// The widths of the visible columns make the content's width.
	double GetColumnsWidth() const;
	virtual void SetVirtualSizeTo(double inWidth, double inHeight) { SetVirtualSize(inWidth, inHeight); }

	// The cells that meet the region (in content coordinates), backgrounds first, then
	// contents: row by row (paint order 0) or column by column (paint order 1).
	void PaintCellsByRows(const VRegion& inRegion);
	void PaintCellsByColumns(const VRegion& inRegion);
	// The width a column of the view paints: the filler's (count + 1) or a column's, 0 when
	// hidden or not shown by the pane.
	double PaintedColumnWidth(sLONG inColumn) const;

	void DoMouseDown(const VMouseEvent& inEvent, const VPoint& inPoint) override;
	void DoMouseMoved(const VMouseEvent& inEvent, const VPoint& inPoint) override;
	void DoMouseLeave() override;

protected:
	void DoDraw() override;

private:
	struct PaintedCell;
	// The cells of the region in painting order; a spanning row's first column as wide as the
	// pane's columns from it on.
	std::vector<PaintedCell> CollectPaintedCells(const VRect& inArea, bool inByRows) const;
	void PaintCells(const VRegion& inRegion, bool inByRows);

	VCellView* fView;
	sLONG fVGroup;
	sLONG fHGroup;
	std::vector<VCellColumn*> fColumns;
};

} // namespace ulmo
