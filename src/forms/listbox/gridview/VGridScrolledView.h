#pragma once

// A cell pane of a grid view (the locked columns' or the scrolling ones'). In column-resizing
// mode 1 the scrolling pane widens its last visible column up to its right edge and keeps that
// column's own width, given back before the columns change: when the column is moved, when
// columns are inserted or deleted, and when the stretching is done again. A width set on the
// stretched column becomes its own width. Its cells' grid lines go along their right and bottom
// pixels.

#include "platform/panes/cells/VCellScrolledView.h"

class VGridDynamicColor;
class VGridView;

class VGridScrolledView : public ulmo::VCellScrolledView {
public:
	VGridScrolledView(VGridView* inGrid, ulmo::sLONG inVGroup);

	// The stretched column's position and its own width; -1 and -1 when none is stretched.
	int32_t GetStretchedColumn() const { return fStretchedColumn; }
	int32_t GetOwnWidth() const { return fOwnWidth; }
	// Mode 1: the last visible column of the pane, when it ends short of the pane's right
	// edge, is widened to it, its own width kept (any earlier stretching undone first).
	void StretchLastColumn();
	// The stretched column gets back its own width; none is stretched after.
	void RestoreStretchedColumn();
	// A width set on the column at that position (not by the stretching itself).
	void DoColumnWidthSet(int32_t inColumn, int32_t inWidth);
	// The column at inFrom now stands at inTo: a stretched column that took part is given back
	// its own width where it now stands.
	void DoColumnMoved(int32_t inFrom, int32_t inTo);
	// The vertical distance a scroll of that many rows (negative: up) means from the position:
	// with rows of their own heights, to the top of the row that many above the one at the
	// position, or to the bottom of the row that many below it (the last at most); otherwise,
	// or past the rows, that many default row heights.
	double GetScrollUnitHeight(int32_t inUnits, double inPosition) const;

	// A cell's grid lines in whole pixels, without anti-aliasing (the context's setting given
	// back), in the grid view's line colours (the default one for a symbolic colour, none for
	// the transparent one): a vertical line down the cell's right pixel column, a horizontal one
	// along its bottom row, a pixel longer when there is no vertical line.
	virtual void DrawGridLines(const ulmo::VRect& inRect, bool inHorizontal, bool inVertical);
	// What the cell's fill covers: the cell in whole pixels less the lines' pixels.
	virtual ulmo::VRect GetFillArea(const ulmo::VRect& inRect, bool inHorizontal, bool inVertical) const;

protected:
	VGridScrolledView(VGridView* inGrid, ulmo::sLONG inVGroup, ulmo::sLONG inHGroup);
	// A line of whole pixels in the colour; nothing for a transparent colour or an empty line.
	void DrawLine(const VGridDynamicColor& inColor, double inLeft, double inTop, double inWidth, double inHeight);
	VGridView* GetGrid() const { return fGrid; }

private:
	VGridView* fGrid;
	int32_t fStretchedColumn = -1;
	int32_t fOwnWidth = -1;
	// Set while the pane widens or restores a column itself.
	bool fStretching = false;
};

// A footer pane of a grid view (the locked columns' or the scrolling ones'): its cells' grid
// lines go along their right and top pixels, the horizontal one the whole cell long.
class VColFooterScrolledView : public VGridScrolledView {
public:
	VColFooterScrolledView(VGridView* inGrid, ulmo::sLONG inVGroup);

	void DrawGridLines(const ulmo::VRect& inRect, bool inHorizontal, bool inVertical) override;
	ulmo::VRect GetFillArea(const ulmo::VRect& inRect, bool inHorizontal, bool inVertical) const override;
};
