#pragma once

// The view of a list box: a cell view whose columns are grid columns with headers and
// footers, closed by the filler column, with locked and fixed columns, grid lines, header
// hover, scroll bar modes and the grid's settings from its value bag. It decides nothing
// about data: painting, presses, keys, cursors, scrolling and size changes go to its
// controller first, and the view's own default applies when the controller does not handle
// them (or when there is none).

#include "forms/descriptions/VGridDynamicColor.h"
#include "forms/descriptions/VGridFont.h"
#include "forms/listbox/IGridViewController.h"
#include "forms/listbox/cells/VGridColor.h"
#include "forms/listbox/cells/VGridControl.h"
#include "forms/listbox/gridview/VGridDynamicHeight.h"
#include "platform/base/VRefCountable.h"
#include "platform/panes/VScrollView.h"
#include "platform/panes/cells/VCellView.h"

#include <memory>
#include <utility>
#include <vector>

namespace ulmo {
class VJSONObject;
}
struct IFFContext;
class VGridColumn;
class VTree;
class VGridHeader;
class VGridFooter;
class VFakeColumn;
class VFormGrid;
class VGridData;
class VGridStyleSources;
class VGridRowsHeights;

class VGridView : public ulmo::VCellView, public ulmo::IScrollable, public IGridControlTarget {
public:
	// Grid lines without a colour of their own are drawn in this one.
	static constexpr uint32_t kDefaultLineRGBA = 0xFFAAAAAA;
	// Pending-action bit that suspends header hover tracking.
	static constexpr uint32_t kPendingHoverSuspended = 1;

	// The parent frame may be null; the controller is not owned and may be null.
	VGridView(ulmo::VFrame* inParent, IGridViewController* inController, int32_t inFlag);
	~VGridView() override;

	IGridViewController* GetController() const { return fController; }
	// A text the cells show, localized in place by the controller, else as the application's
	// localization resolves its reference; false, the text unchanged, when neither did.
	bool LocalizeItemText(ulmo::VString& ioText) const;
	// A cell format (a named one, a reference) made by the controller into the text the cells
	// are formatted with; unchanged without a controller.
	void ForwardFormatRequest(ulmo::VString& ioFormat, int32_t inValueKind) const;
	// The controller allows styled-text tools: a running list box.
	bool IsRuntime() const;
	VQzDatabase* GetDatabase() const;
	// The choice list of that number as the controller gives it, else from the database;
	// null when there is none.
	VTree* GetChoiceList(int32_t inNumber) const;

	// --- Process-wide default styles.
	static const VGridFont& GetDefaultCellFont();
	static const VGridFont& GetDefaultHeaderFont();
	static const VGridFont& GetDefaultFooterFont();
	// Both colours white.
	static const VGridColor& GetDefaultBackColor();

	// --- Columns (1-based; outside 1..count: null, 0 or false).
	int32_t GetColumnCount() const { return GetCellColCount(); }
	VGridColumn* GetGridColumn(int32_t inPosition) const;
	VGridHeader* GetGridHeader(int32_t inPosition) const;
	VGridFooter* GetGridFooter(int32_t inPosition) const;
	VGridColumn* FindColumnByName(const ulmo::VString& inName) const;
	VGridHeader* FindHeaderByName(const ulmo::VString& inName) const;
	VGridFooter* FindFooterByName(const ulmo::VString& inName) const;
	int32_t GetColumnPosition(const VGridColumn* inColumn) const;
	int32_t GetHeaderPosition(const VGridHeader* inHeader) const;
	int32_t GetColumnWidth(int32_t inPosition) const;
	bool IsColumnVisible(int32_t inPosition) const;
	bool IsColumnResizable(int32_t inPosition) const;
	int32_t GetColumnMinWidth(int32_t inPosition) const { return GetColumnLimits(inPosition).first; }
	int32_t GetColumnMaxWidth(int32_t inPosition) const { return GetColumnLimits(inPosition).second; }
	// Minimum and maximum; 0 and 0 without such a column.
	std::pair<int32_t, int32_t> GetColumnLimits(int32_t inPosition) const;
	VFakeColumn* GetFakeColumn() const;
	// The filler closes the columns (made once, at construction).
	void InsertFillerColumn();
	bool IsFillerEmpty() const;
	bool IsPastLastColumn(int32_t inPosition) const { return inPosition == GetColumnCount() + 1; }
	int32_t GetLastVisibleColumn() const;
	int32_t GetVisibleColumnsWidth() const;
	bool IsColumnIndexValid(int32_t inColumn) const { return inColumn >= 1 && inColumn <= GetColumnCount(); }
	bool IsRowIndexValid(int32_t inRow) const { return inRow >= 1 && inRow <= GetCellRowCount(); }
	// Count new columns (default width and limits, a header and a footer) at the position
	// (held within 1..count + 1); the controller learns of them.
	void InsertCols(int32_t inPosition, int32_t inCount);
	// The columns from the position on (as many as there are); the controller learns of them.
	void DelCols(int32_t inPosition, int32_t inCount);
	// Column 0 sets every column; within each column's limits. With inSetDefault it also
	// becomes the width the column goes back to.
	void SetColumnWidth(int32_t inColumn, int32_t inWidth, bool inScroll, bool inSetDefault);
	void SetColumnVisible(int32_t inColumn, bool inVisible, bool inRedraw);
	// A column's (0: every column's) minimum or maximum width, the other limit kept; a width
	// outside the new limits comes back within them.
	void SetColumnMinWidth(int32_t inColumn, int32_t inMinimum);
	void SetColumnMaxWidth(int32_t inColumn, int32_t inMaximum);
	// Whether the user may resize the column (0: every column).
	void SetColumnResizable(int32_t inColumn, bool inResizable);
	// Whether a column can move from one position to the other: both past the fixed columns,
	// on the same side of the locked ones, neither the first of a hierarchical list.
	bool CanMoveColumn(int32_t inFrom, int32_t inTo) const;
	// The column from one position to the other when it can move there; whether it moved.
	bool MoveColumn(int32_t inFrom, int32_t inTo);
	// A press on a column's edge in a pane (the event's point in the pane's content): within
	// kColumnEdgeSlop right of a column's left edge it is the previous visible column's edge
	// (with inResizableOnly, the previous resizable one), within it left of the right edge
	// the column's own. Such a column (resizable, with inResizableOnly) is sized by the
	// pointer until the button is released; whether one was, and which in outColumn.
	bool BeginColumnResize(ulmo::VCellScrolledView& ioFrame, const ulmo::VMouseEvent& inEvent, bool inResizableOnly, int32_t& outColumn);

	// --- The column layout a user changes, in the list box's JSON state: "lb_columns" (each
	// column's "lb_colName", "lb_colWidth", "lb_colPos", "lb_colVisible" in order),
	// "lb_headerhidden" and "lb_footerhidden".
	void SaveColumnsLayoutJSON(ulmo::VJSONObject& ioJSON) const;
	// "lb_columns" counts only with one element per column: each names its column, whose
	// width (a finite number, brought within its limits), position (1 to the column count)
	// and visibility are applied in order. The header and footer flags apply anyway.
	void RestoreColumnsLayoutJSON(const ulmo::VJSONObject& inJSON);

	// --- Settings
	bool IsSortable() const { return fSortable; }
	void SetSortable(bool inSortable) { fSortable = inSortable; }
	bool CanMoveRows() const { return fMoveableRows && !fHierarchical; }
	void SetMoveableRows(bool inMoveable) { fMoveableRows = inMoveable; }
	bool IsFocusable() const { return fFocusable; }
	void SetFocusable(bool inFocusable) { fFocusable = inFocusable; }
	// A hierarchical list without fixed columns fixes its first one.
	int32_t GetFixedColumnCount() const { return fHierarchical && fFixedColumns == 0 ? 1 : fFixedColumns; }
	void SetFixedColumns(int32_t inCount) { fFixedColumns = std::max(0, inCount); }
	int32_t GetLockedColumnCount() const { return fLockedColumns; }
	// Held within 0..count - 1 (0..count with inAllColumns, as the form editor sets it);
	// columns 1..count go to the locked panes.
	void SetLockedColumns(int32_t inCount, bool inAllColumns);
	bool HasHorizontalLines() const { return fHorizontalLines; }
	bool IsVerticalGridVisible() const { return fVerticalLines; }
	void SetHorizontalGridVisible(bool inVisible) { fHorizontalLines = inVisible; }
	void SetVerticalGridVisible(bool inVisible) { fVerticalLines = inVisible; }
	const VGridDynamicColor& GetHorizontalLineColor() const { return fHorizontalColor; }
	const VGridDynamicColor& GetVerticalLineColor() const { return fVerticalColor; }
	void SetHorizontalGridColor(const VGridDynamicColor& inColor) { fHorizontalColor = inColor; }
	void SetVerticalGridColor(const VGridDynamicColor& inColor) { fVerticalColor = inColor; }
	// Before a draw: grid lines without a colour of their own take the default one.
	void ResolveColors();
	// Fonts changed: the line heights are measured again before the next draw.
	void InvalidateRowLineHeight() { fRowLineHeightPending = true; }
	void InvalidateHeaderLineHeight() { fHeaderLineHeightPending = true; }
	void InvalidateFooterLineHeight() { fFooterLineHeightPending = true; }
	// The measures asked for since the last ones (all of them after construction).
	void UpdatePendingLineHeights();
	// A line of rows, headers or footers is the tallest line of their fonts (the columns',
	// headers' and footers' own, else the defaults; the grid font without columns): heights
	// given in lines follow it.
	void UpdateRowLineHeight();
	void UpdateHeaderLineHeight();
	void UpdateFooterLineHeight();
	// One line of the font, when taller than ioMaxHeight, becomes it, its leading ioLeading.
	static void MeasureFontLine(const VGridFont& inFont, float& ioMaxHeight, float& ioLeading);
	void GetFont(VGridFont& outFont) const { outFont = fFont; }
	void SetGridFont(const VGridFont& inFont, uint32_t inMask) { fFont.CopyFrom(inFont, inMask); }
	// A font naming a style sheet takes, through the controller, the style sheet's name and
	// size where they differ and the bold, italic and underline it lacks; the answer is the
	// copy mask of what changed (0 for a font without a style sheet, or when the controller
	// knows no style sheets).
	uint32_t ApplyControllerFontInfo(VGridFont& ioFont) const;
	// The rows' alternate background: the even and the odd rows' colours.
	void GetBackColor(VGridColor& outColor) const { outColor = fBackColor; }
	void SetBackColor(const VGridColor& inColor, uint32_t inMask) { fBackColor.CopyFrom(inColor, inMask); }
	// 0 hidden, 1 shown, 2 shown when needed.
	int32_t GetVScrollbarMode() const { return fVScrollbarMode; }
	int32_t GetHScrollbarMode() const { return fHScrollbarMode; }
	// The header piece above the vertical scroll bar follows the headers: made while they show,
	// removed while they do not; nothing while the vertical bar is hidden.
	void UpdateRightGadget();
	void SetVScrollbarMode(int32_t inMode);
	void SetHScrollbarMode(int32_t inMode);
	bool IsValueMemorized() const { return fMemorizeValue; }
	void SetValueMemorized(bool inOn) { fMemorizeValue = inOn; }
	// The quick report features offered on the list box.
	bool AreQuickReportFeaturesEnabled() const { return fQuickReportFeatures; }
	void SetQuickReportFeaturesEnabled(bool inEnabled) { fQuickReportFeatures = inEnabled; }
	bool IsTransparent() const { return fTransparent; }
	// The controller learns of it.
	void SetTransparent(bool inTransparent);
	bool IsHierarchical() const { return fHierarchical; }
	// A hierarchical list paints column by column.
	void SetHierarchical(bool inHierarchical);
	int32_t GetHierarchyDirection() const { return fHierarchyDirection; }
	void SetHierarchyDirection(int32_t inDirection) { fHierarchyDirection = inDirection; }
	bool GoesToPage() const { return fGoToPage; }
	void SetGoToPage(bool inGoToPage) { fGoToPage = inGoToPage; }
	// Whether the list box has a header row and a footer row at all (the description's
	// "has_headers" and "has_footers"), apart from whether they show.
	bool HasHeaderRow() const { return fHasHeaders; }
	bool HasFooterRow() const { return fHasFooters; }
	void SetHasHeaderRow(bool inHas) { fHasHeaders = inHas; }
	void SetHasFooterRow(bool inHas) { fHasFooters = inHas; }
	// Column resizing modes: 0 the columns keep their widths; 1 the last visible column
	// reaches the body's right edge (and goes back to its width when the body narrows again);
	// 2 the columns absorb a change of the body's width within their limits and the filler
	// column takes the room they leave.
	int32_t GetColumnResizing() const { return fColumnResizing; }
	// Mode 1 hides the filler, mode 2 first brings every width within its limits.
	void SetColumnResizing(int32_t inMode);
	// Mode 2: the filler gives up its width first, then the resizable visible columns from the
	// first; whether a grid column changed.
	bool ShrinkColumns(double inDelta);
	// Mode 2, while the body is wider than the columns: the resizable visible columns from the
	// last grow into the room; whether a column changed.
	bool GrowColumns(double inDelta);
	// Mode 2: the filler is as wide as the room the visible columns leave; else 0 and hidden.
	void UpdateFillerColumn();
	// Every column read with a width gets it back (its default width, when above 0), the filler
	// follows, the panes are laid out again.
	void RestoreColumnWidths();
	// The column mode 1 widened in the scrolling pane, its own width and its width now; -1 for
	// all three when none is.
	void GetStretchedColumn(int32_t& outColumn, int32_t& outOwnWidth, int32_t& outWidth) const;
	// A column's width was set: the scrolling pane keeps it as its own width when it is the
	// column it stretched.
	void ColumnWidthSet(const VGridColumn& inColumn);
	// The width set without laying out the panes.
	void SetWidthQuietly(int32_t inColumn, double inWidth);
	// Pixels.
	int32_t GetDefaultRowHeight() const { return int32_t(GetDefaultRowHeightPixels()); }
	// The default height, which the row heights take too.
	void SetRowHeight(int32_t inHeight);
	// The rows' height in pixels (VGridDynamicHeight::kPixels) or lines, the unit kept.
	void SetRowHeights(int32_t inHeight, int32_t inUnit);
	// The rows' vertical geometry; with heights of their own, rows are placed by it.
	VGridRowsHeights& GetRowsHeights() const { return *fRowsHeights; }
	// The cell under the pointer in the cells or footers; (0, 0) for none.
	bool IsHoveredCell(int32_t inColumn, int32_t inRow) const { return inColumn == fHoveredColumn && inRow == fHoveredRow; }
	void GetHoveredCell(int32_t& outColumn, int32_t& outRow) const
	{
		outColumn = fHoveredColumn;
		outRow = fHoveredRow;
	}
	// The rows a page holds: the height left by the shown header and footer bands and a
	// visible horizontal bar, over the default row height, plus 1 (a row cut at the bottom);
	// 0 when no height is left.
	int32_t GetVisibleRowCapacity() const;
	// --- Best sizes (VGridView_bestsize.cpp), in pixels
	// The widest and tallest cell of the column over the rows the cell pane shows (its hidden
	// rows skipped, as many more taken past the end).
	void GetColumnBestSize(int32_t inColumn, double& outWidth, double& outHeight) const;
	// The widest cell of the column: with the flag over the rows GetColumnBestSize takes;
	// without it from the cell pane's top row to its bottom one, hidden rows at the start not
	// passed over (the hidden ones measured nothing either way). 0 for no row.
	double GetColumnBestWidth(int32_t inColumn, bool inSkipHiddenStart) const;
	// The title's width in the header's font plus 4 (0 for an empty title), and the headers'
	// height while they show.
	void GetHeaderBestSize(int32_t inColumn, double& outWidth, double& outHeight) const;
	// The width of "test" in the footer's font plus 4, and the footers' height while they show.
	void GetFooterBestSize(int32_t inColumn, double& outWidth, double& outHeight) const;
	ulmo::sLONG FindRow(double inY) const override;
	double GetRowHeight(ulmo::sLONG inRow) const override;
	double GetCVRowTop(ulmo::sLONG inRow) const override;
	// In pixels, or in the given unit (VGridDynamicHeight's); the dynamic heights take them.
	void SetHeaderHeight(int32_t inHeight, int32_t inUnit = VGridDynamicHeight::kPixels);
	void SetFooterHeight(int32_t inHeight, int32_t inUnit = VGridDynamicHeight::kPixels);
	// The unit the header (footer) row's height counts in; the height is applied again.
	void SetHeaderHeightUnit(int32_t inUnit);
	void SetFooterHeightUnit(int32_t inUnit);
	// The rows', headers' and footers' heights in pixels or lines.
	const VGridDynamicHeight& GetRowsDynamicHeight() const { return fRowsDynamicHeight; }
	const VGridDynamicHeight& GetHeadersDynamicHeight() const { return fHeadersDynamicHeight; }
	const VGridDynamicHeight& GetFootersDynamicHeight() const { return fFootersDynamicHeight; }
	// Their units, and their heights in a unit.
	int32_t GetRowHeightUnit() const { return fRowsDynamicHeight.GetUnit(); }
	int32_t GetHeaderHeightUnit() const { return fHeadersDynamicHeight.GetUnit(); }
	int32_t GetFooterHeightUnit() const { return fFootersDynamicHeight.GetUnit(); }
	int32_t GetRowHeightValue(int32_t inUnit) const { return fRowsDynamicHeight.GetHeight(inUnit); }
	int32_t GetHeaderHeightValue(int32_t inUnit) const { return fHeadersDynamicHeight.GetHeight(inUnit); }
	int32_t GetFooterHeightValue(int32_t inUnit) const { return fFootersDynamicHeight.GetHeight(inUnit); }
	// The list box's row style sources ("data_style": font face, font colour, background
	// colour, meta information, extra properties).
	const VGridStyleSources& GetStyleSources() const { return *fStyleSources; }
	// A data row's control flags: from the extra-properties source, the number of the row's
	// value (bit value 1 hidden, 2 disabled, 4 not selectable); else from the meta
	// information's object, its booleans "disabled" and "unselectable". Without either, and
	// for rows below 1, enabled and selectable.
	bool IsRowEnabled(int32_t inDataRow) const;
	bool IsRowSelectable(int32_t inDataRow) const;
	// The hidden bit, from the extra-properties source only.
	bool GetRowControlBit0(int32_t inDataRow) const;
	VGridStyleSources& GetStyleSources() { return *fStyleSources; }
	// The list box's row source of a kind (0 font style, 1 font colour, 2 background colour,
	// 3 meta information; null for another kind), and its extra properties (the row control).
	VGridData* GetRowStyleSource(int32_t inKind) const;
	VGridData* GetExtraPropertiesSource() const;
	// Retained, the former one released; another kind than 0 to 3 changes nothing.
	void SetListBoxData(int32_t inWhich, VGridData* inSource);
	void SetExtraPropertiesData(VGridData* inSource);
	// Element inRow, when it exists, of the array of list-box-wide source inWhich (0 to 3)
	// when that source is array data.
	void SetListBoxStyleValue(int32_t inWhich, int32_t inRow, int32_t inValue);
	// A data row's style from the array source of the kind; without one, for the background
	// with inAlternate, the colour number of the row's alternating colour; else kGridNoStyle.
	int32_t GetRowStyleValue(int32_t inKind, int32_t inRow, bool inAlternate) const;
	// Every source of the view and of its columns bound to the list box's form.
	void ResolveSources(const VFormGrid* inGrid);
	// Settings as another grid view has them (the editor's copy of a list box).
	void CopySettingsFrom(const VGridView& inOther);

	void SetPendingActions(uint32_t inBits) { fPendingActions |= inBits; }
	void ClearPendingActions(uint32_t inBits) { fPendingActions &= ~inBits; }
	void ClearAllPendingActions() { fPendingActions = 0; }
	bool HasPendingAction(uint32_t inBits) const { return (fPendingActions & inBits) != 0; }

	// --- Header hover
	void SetHeaderHoverEnabled(bool inEnabled) { fHeaderHoverEnabled = inEnabled; }
	bool IsHeaderHoverEnabled() const { return fHeaderHoverEnabled; }
	int32_t GetHoveredHeader() const { return fHoveredHeader; }
	// The point in the view's coordinates; the controller learns of a change.
	virtual void TrackHeaderHover(const ulmo::VPoint& inPoint);
	virtual void EndHeaderHover();

	// --- Scrolling
	// The controller takes it to run later; when it does not, the view scrolls at once.
	virtual void ScrollBy(int32_t inUnit, int32_t inDX, int32_t inDY, bool inFlag);
	// The rows scroll so that the row shows (at the top with the flag); true when they moved.
	bool RevealCell(int32_t inRow, bool inToTop, int32_t inRedrawMode);
	// The body scrolls across so that the column shows: its left edge at the left with
	// inAlignLeft, else only as far as brings it in sight. Locked and hidden columns never
	// scroll. True when it moved.
	bool ScrollColumnIntoView(int32_t inColumn, bool inAlignLeft, int32_t inRedrawMode);
	// Across only: a rectangle of the scrolling body's content brought into sight as a column
	// is. True when it moved.
	bool ScrollRectIntoView(const ulmo::VRect& inRect, int32_t inRedrawMode);
	bool Scroll(ulmo::sLONG inUnit, ulmo::sLONG inHorizontal, ulmo::sLONG inVertical, bool inRedraw) override;
	// A wheel turn on the active pane: notches by rows, smooth deltas by pixels; true when it moved.
	bool ScrollWheel(double inDeltaX, double inDeltaY, bool inSmooth);
	virtual void InvalidateArea(const ulmo::VRect& inArea);
	// The controller's answer (a break row of a hierarchical list box spans the columns).
	bool IsFullWidthRow(ulmo::sLONG inRow) const override;
	// From the start row, by steps back or forward within the rows while a row is not shown:
	// the row where the walk stopped, and whether it is shown.
	bool FindVisibleRow(int32_t inStart, int32_t& outRow, bool inBackwards) const;
	// The first row shown at the body's scroll position (the one whose bottom is below it) and
	// the first visible column whose right is past the horizontal position (locked ones count
	// from the left); 0 and 0 without a body.
	void GetFirstVisibleCell(int32_t& outRow, int32_t& outColumn) const;

	// Automatic scrolling while a drag passes: steps by speed, over the cells.
	double IScrollable_GetStep(ulmo::sLONG inSpeed) const override;
	// A step every 100 milliseconds while a drag rests past the cells.
	ulmo::sLONG IScrollable_GetDelay() const override { return 100; }
	void IScrollable_GetBounds(ulmo::VRect& outRect) const override;
	void IScrollable_DoScroll(const ulmo::VMouseEvent* inEvent, double inDX, double inDY) override;

	// --- The older binary record: the column count it announces (the columns follow in
	// chunks of their own), row height, headers, scroll bars, sorting, selection, grid lines
	// and colours; while bytes are left moveable rows, the three row style arrays, fixed
	// columns and the style byte, after which a "GFON" and a "GCLR" chunk may follow. The
	// first stream error.
	[[nodiscard]] int32_t ReadLegacyRecord(IFFContext& ioContext, int32_t& outColumnCount);

	// --- Value bag (the "view" element of a list box's description).
	void LoadFromBag(const ulmo::VValueBag& inBag);
	void SaveToBag(ulmo::VValueBag& ioBag) const;
	// The element as SaveToBag writes it, from one in any shape LoadFromBag reads (a JSON
	// form's, an older one): a view without a window or a controller loads it and writes it
	// back, so that a description read from a JSON form and one a stored form keeps agree.
	static ulmo::VValueBag* RewriteBag(const ulmo::VValueBag& inBag);
	// The lists a description gives its columns by their place in its own set (choice,
	// required and excluded lists) become the columns' copies.
	void ResolveDescriptionLists(const std::vector<ulmo::VRefPtr<VTree>>& inLists);

	bool DoFrameMessage(ulmo::sLONG inMessage) override;
	// A cell control's message goes to the controller as a frame message of its identifier.
	bool ReceiveControlMessage(VGridControl& inControl, const VGridControlMessage& inMessage) override;
	void ForwardDropDown(VGridControl* inOpen) override;
	bool DoKeyDown(const ulmo::VKeyEvent& inEvent) override;
	bool DoAllowTakeFocus(ulmo::VFrame* inOther) override;
	void DoColsWidthChanged(ulmo::sLONG inMode) override;

protected:
	// Header panes carry list headers.
	ulmo::VCellScrolledView* CreateColHeaderFrame() override;
	ulmo::VCellScrolledView* CreateForeColHeaderFrame() override;
	// Cell panes stretch their last column in column-resizing mode 1.
	ulmo::VCellScrolledView* CreateUserFrame() override;
	ulmo::VCellScrolledView* CreateRowHeaderFrame() override;
	ulmo::VCellScrolledView* CreateColFooterFrame() override;
	ulmo::VCellScrolledView* CreateForeColFooterFrame() override;
	void DoFinalizeInit() override;
	void DoSizeChangedBy(double inDX, double inDY, bool inFlag) override;
	void DoPutOffDuty() override;
	void DoDraw() override;
	void _DoScrollDone(double inDX, double inDY) override;
	// The cells left and reached are drawn again (a column 0 or a row 0 of the cells is none).
	void DoHoverCell(ulmo::sLONG inColumn, ulmo::sLONG inRow) override;
	void DoColHeadersShown() override { UpdateRightGadget(); }

private:
	double GetBodyWidth() const;
	void MeasureShownCells(int32_t inColumn, bool inSkipHiddenStart, double& outWidth, double& outHeight) const;
	// Mode 1, through the scrolling pane (nothing without one).
	void ResetStretchedColumn();
	void StretchLastColumn();

protected:

	void DoPaintCellPrepare(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, const ulmo::VRect& inRect, ulmo::uWORD inFlags) override;
	void DoPaintCellBackground(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, ulmo::sLONG inColumn, ulmo::sLONG inRow, const ulmo::VRect& inRect, bool inRowHeader, ulmo::uWORD inFlags) override;
	void DoPaintCellContent(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, ulmo::sLONG inColumn, ulmo::sLONG inRow, const ulmo::VRect& inRect, bool inRowHeader, ulmo::uWORD inFlags) override;
	void DoPaintCellRestore(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, const ulmo::VRect& inRect, ulmo::uWORD inFlags) override;
	void DoPaintRowHeaderPrepare(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, const ulmo::VRect& inRect, ulmo::uWORD inFlags) override;
	void DoPaintRowHeaderBackground(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, ulmo::sLONG inColumn, ulmo::sLONG inRow, const ulmo::VRect& inRect, ulmo::uWORD inFlags) override;
	void DoPaintRowHeaderContent(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, ulmo::sLONG inColumn, ulmo::sLONG inRow, const ulmo::VRect& inRect, ulmo::uWORD inFlags) override;
	void DoPaintColHeaderPrepare(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, const ulmo::VRect& inRect, ulmo::uWORD inFlags) override;
	void DoPaintColHeaderBackground(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, ulmo::sLONG inColumn, ulmo::sLONG inRow, const ulmo::VRect& inRect, ulmo::uWORD inFlags) override;
	void DoPaintColHeaderContent(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, ulmo::sLONG inColumn, ulmo::sLONG inRow, const ulmo::VRect& inRect, ulmo::uWORD inFlags) override;
	void DoPaintColFooterPrepare(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, const ulmo::VRect& inRect, ulmo::uWORD inFlags) override;
	void DoPaintColFooterBackground(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, ulmo::sLONG inColumn, ulmo::sLONG inRow, const ulmo::VRect& inRect, ulmo::uWORD inFlags) override;
	void DoPaintColFooterContent(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, ulmo::sLONG inColumn, ulmo::sLONG inRow, const ulmo::VRect& inRect, ulmo::uWORD inFlags) override;
	void DoPaintForeColHeader(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, ulmo::sLONG inColumn, ulmo::sLONG inRow, const ulmo::VRect& inRect, bool inFlag, ulmo::uWORD inFlags) override;
	void DoPaintForeColFooter(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, ulmo::sLONG inColumn, ulmo::sLONG inRow, const ulmo::VRect& inRect, bool inFlag, ulmo::uWORD inFlags) override;
	void DoPostDraw(const ulmo::VRegion& inRegion) override;

	bool DoPreMouseDownInCell(ulmo::VCellScrolledView& ioFrame, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	bool DoPreMouseDownInRowHeader(ulmo::VCellScrolledView& ioFrame, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	bool DoPreMouseDownInColHeader(ulmo::VCellScrolledView& ioFrame, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	bool DoPreMouseDownInAfterColHeader(ulmo::VCellScrolledView& ioFrame, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	bool DoPreMouseDownInForeColHeader(ulmo::VCellScrolledView& ioFrame, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	bool DoPreMouseDownInColFooter(ulmo::VCellScrolledView& ioFrame, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	bool DoPreMouseDownInAfterColFooter(ulmo::VCellScrolledView& ioFrame, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	bool DoPreMouseDownInForeColFooter(ulmo::VCellScrolledView& ioFrame, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	void DoMouseDownInCell(ulmo::VCellScrolledView& ioFrame, ulmo::sLONG inColumn, ulmo::sLONG inRow, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	void DoMouseDownInRowHeader(ulmo::VCellScrolledView& ioFrame, ulmo::sLONG inColumn, ulmo::sLONG inRow, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	void DoMouseDownInColHeader(ulmo::VCellScrolledView& ioFrame, ulmo::sLONG inColumn, ulmo::sLONG inRow, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	void DoMouseDownInColFooter(ulmo::VCellScrolledView& ioFrame, ulmo::sLONG inColumn, ulmo::sLONG inRow, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	void DoMouseDownInForeColFooter(ulmo::VCellScrolledView& ioFrame, ulmo::sLONG inColumn, ulmo::sLONG inRow, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	ulmo::sLONG DoFindCursorInColHeader(ulmo::VCellScrolledView& ioFrame, const ulmo::VPoint& inPoint) override;
	ulmo::sLONG DoFindCursorInColFooter(ulmo::VCellScrolledView& ioFrame, const ulmo::VPoint& inPoint) override;

private:
	// The controller's status, 3 without a controller.
	template <typename TCall>
	int32_t Ask(TCall&& inCall) const
	{
		return fController ? inCall(*fController) : kGridAnswerUnsupported;
	}
	void FillWhite(ulmo::VView& ioView, const ulmo::VRect& inRect);
	void ApplyScrollbarModes();
	void LinkColumnsToFrames();
	void SetHoveredHeader(int32_t inColumn);

	VGridFont fPaintFont;
	IGridViewController* fController;
	bool fSortable = true;
	bool fMoveableRows = true;
	bool fFocusable = true;
	int32_t fFixedColumns = 0;
	int32_t fLockedColumns = 0;
	bool fHorizontalLines = true;
	bool fVerticalLines = true;
	VGridDynamicColor fHorizontalColor;
	VGridDynamicColor fVerticalColor;
	VGridFont fFont;
	VGridColor fBackColor = GetDefaultBackColor();
	int32_t fVScrollbarMode = 0;
	int32_t fHScrollbarMode = 0;
	bool fMemorizeValue = false;
	bool fQuickReportFeatures = false;
	bool fTransparent = false;
	bool fRowLineHeightPending = true;
	bool fHeaderLineHeightPending = true;
	bool fFooterLineHeightPending = true;
	bool fHasHeaders = true;
	bool fHasFooters = false;
	bool fHierarchical = false;
	int32_t fHierarchyDirection = 1;
	bool fHeaderHoverEnabled = true;
	int32_t fHoveredHeader = -1;
	bool fGoToPage = false;
	uint32_t fPendingActions = 0;
	int32_t fColumnResizing = 1;
	// Set while the widths are being adjusted.
	bool fAdjustingColumns = false;
	VGridDynamicHeight fRowsDynamicHeight;
	VGridDynamicHeight fHeadersDynamicHeight;
	VGridDynamicHeight fFootersDynamicHeight;
	int32_t fHoveredColumn = 0;
	int32_t fHoveredRow = 0;
	std::unique_ptr<VGridStyleSources> fStyleSources;
	std::unique_ptr<VGridRowsHeights> fRowsHeights;
};
