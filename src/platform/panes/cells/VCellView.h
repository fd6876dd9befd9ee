#pragma once

// A grid of cells over panes: 1-based columns (the list closes with one filler column that
// the column count leaves out) and rows, header and footer bands, and six frames in two
// vertical groups (0 the locked columns on the left, 1 the others, which scroll across) by
// three horizontal groups (0 headers, 1 cells, 2 footers). The locked group shows only while
// the view has row headers. Subclasses answer the row and cell geometry and paint, press and
// cursor hooks; the defaults draw plain cells.

#include "platform/panes/cells/VCellColumn.h"
#include "platform/panes/cells/VPaneSplitter.h"

#include <memory>
#include <vector>

namespace ulmo {

class VCellScrolledView;

enum : sLONG {
	kCellVGroupLocked = 0,
	kCellVGroupMain = 1,
	kCellHGroupHeaders = 0,
	kCellHGroupCells = 1,
	kCellHGroupFooters = 2
};

// Cell selection modes.
enum : sLONG {
	kCellSelectionNone = 0,
	kCellSelectionSingle = 1,
	kCellSelectionMultiple = 3
};

// Cursors over header and footer bands.
enum : sLONG {
	kCellCursorStandard = 0,
	kCellCursorResizeColumn = 1
};

class VCellView : public VPaneSplitter {
public:
	// How far from a column's right edge a pointer counts as on the edge.
	static constexpr double kColumnEdgeSlop = 3;

	VCellView();
	~VCellView() override;

	// --- Columns: the grid's columns then the filler.
	const std::vector<std::unique_ptr<VCellColumn>>& GetCellColsList() const { return fColumns; }
	sLONG GetCellColCount() const { return fColumns.empty() ? 0 : sLONG(fColumns.size()) - 1; }
	// The column at a 1-based position of the list (the filler at count + 1), null outside.
	VCellColumn* GetCellColumn(sLONG inPosition) const;
	// Its position in the list, 0 when it is not there.
	sLONG GetCellColumnPosition(const VCellColumn* inColumn) const;
	bool IsColVisible(sLONG inColumn) const;
	// Within the column's limits; the panes take the widths unless resets are skipped.
	void SetColWidth(sLONG inColumn, double inWidth);
	void SkipReset() { ++fSkipResets; }
	void StopToSkipReset();
	bool IsSkippingReset() const { return fSkipResets > 0; }
	void SetColsSizeable(bool inSizeable) { fColsSizeable = inSizeable; }
	bool IsColsSizeable() const { return fColsSizeable; }
	// The column under x in the content of a vertical group's panes; 0 when none.
	sLONG FindCol(double inX, sLONG inVGroup) const;

	// --- Rows
	sLONG GetCellRowCount() const { return fRowCount; }
	void SetCellRowCount(sLONG inCount);
	// Count rows inserted before a 1-based row (appended past the rows).
	void AddRows(sLONG inRow, sLONG inCount);
	bool IsRowVisible(sLONG inRow) const;
	void SetRowVisible(sLONG inRow, bool inVisible);
	double GetDefaultRowHeightPixels() const { return fRowHeight; }
	void SetDefaultRowHeightPixels(double inHeight);
	// Row geometry in the cell panes' content: subclasses with rows of their own heights
	// answer all three. A hidden row has no height; FindRow answers 0 past the rows. While no
	// row is hidden the view's own answers are worked out; with hidden rows they come from the
	// count of shown rows before each row, kept from the first row changed on.
	virtual sLONG FindRow(double inY) const;
	virtual double GetRowHeight(sLONG inRow) const;
	virtual double GetCVRowTop(sLONG inRow) const;
	// The column's left in its group's content and its width (0 when hidden).
	virtual double GetCellLeft(sLONG inColumn) const;
	virtual double GetCellWidth(sLONG inColumn) const;
	// The first row the active pane shows, 0 without rows.
	sLONG GetPaneTopRow() const;
	// The rows' heights changed: the cell panes take the new content height.
	void RowLayoutChanged() { UpdateVirtualSizes(); }

	sLONG GetCellSelectionMode() const { return fSelectionMode; }
	void SetCellSelectionMode(sLONG inMode) { fSelectionMode = inMode; }
	sLONG GetPaintOrder() const { return fPaintOrder; }
	// 0 paints the cells row by row, 1 column by column.
	void SetPaintOrder(sLONG inOrder) { fPaintOrder = inOrder; }
	// A row that spans all columns: its first column's cell is as wide as the columns of its
	// pane and alone draws a content.
	virtual bool IsFullWidthRow(sLONG) const { return false; }
	// Ghost rows: past the last row, empty rows of the default height are painted down to the
	// cell pane's bottom (rows numbered on from the row count). Off by default.
	bool GetDrawGhostRowCell() const { return fDrawGhostRowCell; }
	void SetDrawGhostRowCell(bool inDraw);

	// --- Bands
	void ShowColHeaders(bool inShow);
	void ShowColFooters(bool inShow);
	bool IsColHeadersVisible() const { return fHeadersShown; }
	bool IsColFootersVisible() const { return fFootersShown; }
	void SetColHeaderHeight(double inHeight);
	double GetColHeaderHeight() const { return fHeaderHeight; }
	void SetColFooterHeight(double inHeight);
	double GetColFooterHeight() const { return fFooterHeight; }
	// A view above the vertical scroll bar, over the headers' band (owned; null removes the one
	// there): the bar then begins below the headers.
	void SetVScrollBarForeView(std::unique_ptr<VView> inView);
	VView* GetVScrollBarForeView() const { return fVBarForeView; }
	void SetHasRowHeaders(bool inHas);
	bool HasRowHeaders() const { return fHasRowHeaders; }
	// The locked panes' width, and the content width of the main cells pane.
	void SetRowHeaderWidth(double inWidth);
	double GetRowHeaderWidth() const { return fRowHeaderWidth; }
	void SetUserFrameWidth(double inWidth);

	// --- Frames, made at finalization.
	VCellScrolledView* GetFrame(sLONG inVGroup, sLONG inHGroup) const;
	VCellScrolledView* GetFrameByGroup(sLONG inVGroup, sLONG inHGroup) const { return GetFrame(inVGroup, inHGroup); }
	VCellScrolledView* GetUserFrame() const { return GetFrame(kCellVGroupMain, kCellHGroupCells); }
	// The column goes to the vertical group and into its three frames at the 1-based position.
	void LinkColumnToFrame(VCellColumn* inColumn, sLONG inVGroup, sLONG inPosition);
	// Makes the frames and lays them out (once), then the post finalization.
	void FinalizeInit();
	bool IsFinalized() const { return fFinalized; }

	// --- Geometry in the view's coordinates.
	// The column and row at a point: headers and footers answer row 0; false outside the panes.
	bool FindCellAtPos(const VPoint& inPoint, sLONG& outColumn, sLONG& outRow) const;
	// The cell's rectangle where its pane shows it (empty for a column no pane shows).
	VRect GetCellRect(sLONG inColumn, sLONG inRow) const;
	// The row across the cell panes.
	VRect GetRowRect(sLONG inRow) const;

	void SetCoordsBy(double inX, double inY, double inWidth, double inHeight) override;
	// The panes take the columns' widths and are placed again.
	virtual void DoColsWidthChanged(sLONG inMode);
	// The frames' idle turn.
	void FrameIdle() { DoFrameIdle(); }
	// The cursor over a header or footer pane: what DoFindCursorIn... answers.
	sLONG GetCurrentCursor() const { return fCursor; }
	void DoLooseFocus() override { DoPutOffDuty(); }
	// Whether the view takes the keyboard from another frame.
	virtual bool DoAllowTakeFocus(VFrame* inOther);

	// The pane that shows the cell (a header or footer for row 0) is drawn again.
	void RedrawCell(sLONG inColumn, sLONG inRow);

	// Called by the panes. A header or footer pane whose cells something else draws (a list
	// header) is only prepared.
	void PaintFrame(VCellScrolledView& ioFrame, bool inBandCells = true);
	// One header or footer cell of the pane's band, at its rectangle in the pane's content.
	void PaintBandCell(VCellScrolledView& ioFrame, sLONG inColumn, const VRect& inRect);
	// One cell of a cells pane: its background or its content by the pane's area (the locked
	// pane's row header hooks, the other's cell hooks).
	void _ChildPaintCellBackground(const VRegion& inRegion, VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VRect& inRect);
	void _ChildPaintCellContent(const VRegion& inRegion, VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VRect& inRect);
	// A press: the pre-press hook of the pane's area, then, when it did not take the press,
	// the area's press hook.
	void MouseDownInFrame(VCellScrolledView& ioFrame, const VMouseEvent& inEvent, const VPoint& inPoint);
	bool PreMouseDownInFrame(VCellScrolledView& ioFrame, const VMouseEvent& inEvent, const VPoint& inPoint);
	void PressInFrame(VCellScrolledView& ioFrame, const VMouseEvent& inEvent, const VPoint& inPoint);
	// Over a cells or footers pane the cell under the pointer is the hovered one.
	void MouseMovedInFrame(VCellScrolledView& ioFrame, const VPoint& inPoint);
	// The pointer left a cells or footers pane: no cell is hovered.
	void MouseLeftFrame(VCellScrolledView& ioFrame);

protected:
	// Puts the column in the list at the 1-based position, linked to no frame.
	void _InsertColumn(sLONG inPosition, std::unique_ptr<VCellColumn> inColumn);
	// Takes it out of the list and out of its frames.
	std::unique_ptr<VCellColumn> _RemoveColumn(sLONG inPosition);
	double GetScrollStep(bool inVertical) const override;
	// The vertical position follows in the locked cells, the horizontal one in the headers and
	// footers of the main group.
	void _DoScrollDone(double inDX, double inDY) override;

	// Frame factories.
	virtual VCellScrolledView* CreateUserFrame();
	virtual VCellScrolledView* CreateColHeaderFrame();
	virtual VCellScrolledView* CreateColFooterFrame();
	virtual VCellScrolledView* CreateRowHeaderFrame();
	virtual VCellScrolledView* CreateForeColHeaderFrame();
	virtual VCellScrolledView* CreateForeColFooterFrame();
	// Finalization: the frames are made and the grid's columns linked to them.
	virtual void DoFinalizeInit();
	virtual void DoPostFinalizeInit() {}
	virtual void DoSizeChangedBy(double, double, bool) {}
	virtual void DoFrameIdle() {}
	// The cell under the pointer in a cells or footers pane (column and row as FindCell gives
	// them), or (0, 0) when the pointer left such a pane.
	virtual void DoHoverCell(sLONG, sLONG) {}
	virtual void DoPutOffDuty() {}
	// The column headers were shown or hidden.
	virtual void DoColHeadersShown() {}

	// Paint hooks, with the area being drawn in the frame's content coordinates.
	virtual void DoPaintCellPrepare(const VRegion& inRegion, VCellScrolledView& ioFrame, const VRect& inRect, uWORD inFlags);
	virtual void DoPaintCellBackground(const VRegion&, VCellScrolledView&, sLONG, sLONG, const VRect&, bool, uWORD) {}
	virtual void DoPaintCellContent(const VRegion&, VCellScrolledView&, sLONG, sLONG, const VRect&, bool, uWORD) {}
	virtual void DoPaintCellRestore(const VRegion&, VCellScrolledView&, const VRect&, uWORD) {}
	virtual void DoPaintRowHeaderPrepare(const VRegion& inRegion, VCellScrolledView& ioFrame, const VRect& inRect, uWORD inFlags);
	virtual void DoPaintRowHeaderBackground(const VRegion&, VCellScrolledView&, sLONG, sLONG, const VRect&, uWORD) {}
	virtual void DoPaintRowHeaderContent(const VRegion&, VCellScrolledView&, sLONG, sLONG, const VRect&, uWORD) {}
	virtual void DoPaintColHeaderPrepare(const VRegion& inRegion, VCellScrolledView& ioFrame, const VRect& inRect, uWORD inFlags);
	virtual void DoPaintColHeaderBackground(const VRegion& inRegion, VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VRect& inRect, uWORD inFlags);
	virtual void DoPaintColHeaderContent(const VRegion&, VCellScrolledView&, sLONG, sLONG, const VRect&, uWORD) {}
	virtual void DoPaintColFooterPrepare(const VRegion& inRegion, VCellScrolledView& ioFrame, const VRect& inRect, uWORD inFlags);
	virtual void DoPaintColFooterBackground(const VRegion&, VCellScrolledView&, sLONG, sLONG, const VRect&, uWORD) {}
	virtual void DoPaintColFooterContent(const VRegion&, VCellScrolledView&, sLONG, sLONG, const VRect&, uWORD) {}
	virtual void DoPaintForeColHeader(const VRegion& inRegion, VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VRect& inRect, bool inFlag, uWORD inFlags);
	virtual void DoPaintForeColFooter(const VRegion&, VCellScrolledView&, sLONG, sLONG, const VRect&, bool, uWORD) {}
	// After every pane was drawn.
	virtual void DoPostDraw(const VRegion&) {}

	// Press hooks: a pre-press hook that answers true takes the press.
	virtual bool DoPreMouseDownInCell(VCellScrolledView&, const VMouseEvent&, const VPoint&) { return false; }
	virtual bool DoPreMouseDownInRowHeader(VCellScrolledView&, const VMouseEvent&, const VPoint&) { return false; }
	virtual bool DoPreMouseDownInColHeader(VCellScrolledView&, const VMouseEvent&, const VPoint&) { return false; }
	virtual bool DoPreMouseDownInAfterColHeader(VCellScrolledView&, const VMouseEvent&, const VPoint&) { return false; }
	virtual bool DoPreMouseDownInForeColHeader(VCellScrolledView&, const VMouseEvent&, const VPoint&) { return false; }
	virtual bool DoPreMouseDownInColFooter(VCellScrolledView&, const VMouseEvent&, const VPoint&) { return false; }
	virtual bool DoPreMouseDownInAfterColFooter(VCellScrolledView&, const VMouseEvent&, const VPoint&) { return false; }
	virtual bool DoPreMouseDownInForeColFooter(VCellScrolledView&, const VMouseEvent&, const VPoint&) { return false; }
	virtual void DoMouseDownInCell(VCellScrolledView&, sLONG, sLONG, const VMouseEvent&, const VPoint&) {}
	virtual void DoMouseDownInRowHeader(VCellScrolledView&, sLONG, sLONG, const VMouseEvent&, const VPoint&) {}
	virtual void DoMouseDownInColHeader(VCellScrolledView&, sLONG, sLONG, const VMouseEvent&, const VPoint&) {}
	virtual void DoMouseDownInColFooter(VCellScrolledView&, sLONG, sLONG, const VMouseEvent&, const VPoint&) {}
	virtual void DoMouseDownInForeColFooter(VCellScrolledView&, sLONG, sLONG, const VMouseEvent&, const VPoint&) {}
	// The resize cursor within kColumnEdgeSlop right of a column's edge while columns size.
	virtual sLONG DoFindCursorInColHeader(VCellScrolledView& ioFrame, const VPoint& inPoint);
	virtual sLONG DoFindCursorInColFooter(VCellScrolledView& ioFrame, const VPoint& inPoint);

	// The scroll bars over their bands, then the controller's finishing touch.
	void DoDrawOver() override;

private:
	// Track and thumb of each bar shown, the corner between two bars as a track.
	void DrawScrollBars();
	void LayoutPanes();
	void UpdateVirtualSizes();
	// The shown rows among rows 1 to the 1-based row (0 for row 0 and below), from the counts
	// kept while rows are hidden.
	sLONG CountShownThrough(sLONG inRow) const;
	// The counts are not known from the row on (1-based).
	void ForgetShownFrom(sLONG inRow);
	sLONG FindCursorAtEdge(const VCellScrolledView& inFrame, const VPoint& inPoint) const;

	std::vector<std::unique_ptr<VCellColumn>> fColumns;
	VCellScrolledView* fFrames[2][3] = {}; // children
	sLONG fRowCount = 0;
	std::vector<bool> fHiddenRows; // by row - 1
	sLONG fHiddenCount = 0;
	// While rows are hidden: fShownThrough[i] the shown rows among rows 1 to i + 1, known for
	// i below fShownKnown.
	mutable std::vector<sLONG> fShownThrough;
	mutable size_t fShownKnown = 0;
	double fRowHeight = 20;
	sLONG fSelectionMode = kCellSelectionSingle;
	sLONG fPaintOrder = 0;
	bool fDrawGhostRowCell = false;
	bool fHeadersShown = true;
	bool fFootersShown = false;
	double fHeaderHeight = 20;
	double fFooterHeight = 20;
	bool fHasRowHeaders = false;
	double fRowHeaderWidth = 0;
	double fUserFrameWidth = 0;
	bool fFinalized = false;
	sLONG fSkipResets = 0;
	bool fColsSizeable = true;
	sLONG fCursor = kCellCursorStandard;
	VView* fVBarForeView = nullptr; // a child
};

} // namespace ulmo
