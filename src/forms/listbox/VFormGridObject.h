#pragma once

// The list box form object. It hosts its grid view (a VGridView built from the "view"
// element of its description) and is the view's controller: the view asks it for cursors,
// column changes and the services it draws with, and it answers the form runtime's calls on
// list boxes (rows, scrolling, visible cells, widths, heights, grid lines, sorting) from the
// view. What depends on where the rows come from (selection, row count, synchronising with
// the data) is asked of its kind: arrays or records.

#include "forms/listbox/IGridViewController.h"
#include "forms/objects/VFormFrame_Base.h"

#include <vector>

class VDBQzTableProxy;
class VFormObjectRef;
class VDataSource;
class VGridColumn;
class VGridData;
class VGridView;

// The row state linked list boxes share.
struct GridRowState {
	int32_t fRowHeight = 0;
	int32_t fRowCount = 0;
	double fScrollY = 0;
};

// A column number and its sort direction.
struct GridSortKey {
	int32_t fColumn = 0;
	int32_t fDirection = 0;
	bool operator==(const GridSortKey&) const = default;
};

// Row and column selection actions: replace the selection, add to it, remove from it.
enum : int32_t {
	kGridRowReplace = 0,
	kGridRowAdd = 1,
	kGridRowRemove = 2
};

// The list box's form event for a column's width change.
constexpr int32_t kFormEventColumnResize = 33;
// The list box's form event for a press in its footers.
constexpr int32_t kFormEventFooterClick = 57;
// The list box's form event for its rows or columns scrolled by the mouse.
constexpr int32_t kFormEventScroll = 59;
// The standard action that selects the row of the form's page.
constexpr int32_t kGridActionGotoPage = 15;

class VFormGrid : public VFormFrame_Base, public IGridViewController {
public:
	struct Column {
		ulmo::VString fName;
		ulmo::VString fHeaderName;
		ulmo::VString fFooterName;
		int32_t fWidth = 0;
		int32_t fMinWidth = 0;
		int32_t fMaxWidth = 0;
	};

	// Reads the description's common settings; the kind builds the grid view.
	VFormGrid(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	~VFormGrid() override;
	const char* GetClassName() const override { return "VFormGrid"; }
	// Its own name, or the name of one of its columns, headers or footers.
	bool MatchesRef(const VFormObjectRef& inRef) const override;

	VGridView* GetGridView() const;
	bool IsGridViewReady() const { return fGridViewReady; }
	bool ExtendsSingleColumnVisibility() const { return fExtendsSingleColumnVisibility; }
	bool DrawsScrollbarWhenLinked() const { return fDrawScrollbarWhenLinked; }
	bool DragsColumn() const { return fDragColumn; }
	bool EditsOnSingleClick() const { return fSingleClickEdit; }
	bool HidesEmptyRows() const { return fHideEmptyRows; }
	bool HasBeenActivated() const { return fActivatedOnce; }

	// --- Form object
	// Installs the grid view in the form's window, lays it out and brings it in line with the
	// data; the first time, columns take their saved widths.
	void Activate() override;
	// Drawn with anti-aliasing off; a list box not yet activated is activated first.
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	// Column widths changed by the mouse report the column-resize event. A press, a release,
	// a move or a wheel that scrolls the cells raises the scroll event.
	void MouseMove(int16_t inX, int16_t inY) override;
	void MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount) override;
	void MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers) override;
	// A notch scrolls a row's height (a smooth wheel by pixels); false when nothing moved.
	bool MouseWheel(double inDeltaX, double inDeltaY, bool inSmooth) override;
	// Without a reference, or with one naming the list box: the whole list box. A reference
	// naming a column shows or hides that column (the whole list box too when it extends the
	// visibility of its single column); one naming a header the headers; a footer the footers.
	void SetHidden(bool inHidden, const VFormObjectRef* inRef);
	bool IsHidden(const VFormObjectRef* inRef) const;
	// The page-navigation action: code 15, name "gotoPage".
	void SetActionCode(int32_t inCode);
	int32_t GetActionCode() const;
	void SetActionName(const ulmo::VString& inName);
	ulmo::VString GetActionName() const;
	// The grid view keeps the list box's value between runs.
	bool IsValueMemorized() const;
	// The settings of a form object, then the grid view's column layout. Read before the
	// first activation, the layout waits for it (activation sets the designed widths).
	void WriteSettingsJSON(ulmo::VJSONObject& ioMember) const override;
	void ReadSettingsJSON(const ulmo::VJSONObject& inMember) override;
	// A column-width change: the event is raised at once while the list box reacts to the
	// mouse or a size change, else dropped. Whether it was raised.
	bool ReportColumnResize(const VGridColumn& inColumn);
	int32_t GetColumnResizeEventMode() const { return fColumnResizeEventMode; }

	// --- Row state
	GridRowState GetRowState() const;
	// Row count, row height and the vertical position; the horizontal position stays.
	void ApplyRowState(const GridRowState& inState);
	int32_t GetRowCount() const;
	int32_t GetRowHeight() const;
	double GetScrollX() const { return fScrollX; }
	double GetScrollY() const { return fScrollY; }

	// --- Rows (1-based)
	// Row 0 takes every row; a negative row or one past the count does nothing.
	void SelectRow(int32_t inRow, int32_t inAction = kGridRowReplace, const VFormObjectRef* inRef = nullptr);
	// The first selected row; 0 when none.
	int32_t GetCurrentRow() const;
	void DeselectAllRows() { ClearSelection(false); }

	// --- View
	// Scrolls to the positions (a negative one keeps its axis), the vertical one held within
	// the rows; with inRedraw the object is drawn again.
	void ScrollView(int32_t inHorizontal, int32_t inVertical, bool inRedraw);
	// Whether the cell pane shows the row of the column (0: any column): wholly, or in part.
	bool IsCellVisible(int32_t inColumn, int32_t inRow, bool inWholly) const;
	// The view is laid out again from the settings.
	void RefreshView();
	int32_t GetViewRefreshCount() const { return fViewRefreshes; }

	// --- Columns: those a reference designates by their own, their header's or their
	// footer's name; a reference to the list box itself designates every column.
	std::vector<Column> GetColumns() const;
	std::vector<int32_t> FindColumns(const VFormObjectRef* inRef) const;
	// Width, minimum and maximum (0 or below: no limit); the width is held within them.
	// Whether a column was changed.
	bool SetColumnWidth(int32_t inWidth, int32_t inMin, int32_t inMax, const VFormObjectRef* inRef);
	// inWhich 0 headers, 1 footers; in pixels (inUnit 0) or rows (1).
	bool SetHeaderFooterHeight(int32_t inHeight, int32_t inUnit, int32_t inWhich, const VFormObjectRef* inRef);
	int32_t GetHeaderHeight() const;
	int32_t GetFooterHeight() const;
	// Row property array inProperty (1 hidden rows, 2 row colours ...) bound to the source
	// (retained; null unbinds).
	void SetRowArray(int32_t inProperty, VDataSource* inArray, const VFormObjectRef* inRef);
	VDataSource* GetRowArray(int32_t inProperty) const;
	// The sort order the headers show, by column numbers with directions (1 ascending, 2
	// descending, 0 none); false (nothing kept) for a column outside the list box or another
	// direction.
	bool SortByColumns(const std::vector<GridSortKey>& inKeys);
	// No header shows a sort order any more.
	void ClearSortIndicators();
	const std::vector<GridSortKey>& GetSortKeys() const { return fSortKeys; }
	int32_t GetSortColumn() const { return fSortColumn; }
	// The grid view's two display flags: horizontal and vertical lines shown.
	void SetGridLines(bool inHorizontal, bool inVertical, const VFormObjectRef* inRef);
	bool ShowsHorizontalLines() const;
	bool ShowsVerticalLines() const;
	// The two line colours (RGB).
	void SetGridLineColors(int32_t inHorizontal, int32_t inVertical, const VFormObjectRef* inRef);
	int32_t GetHorizontalLineColor() const;
	int32_t GetVerticalLineColor() const;

	// A column (1-based) back to the defaults: width 120 within 10 to 32000, the default
	// width 120 and the process-wide default font; a header and a footer to their default
	// fonts. Nothing for a position outside the columns.
	void ApplyDefaultColumnStyle(int32_t inColumn);
	void ApplyDefaultHeaderStyle(int32_t inColumn);
	void ApplyDefaultFooterStyle(int32_t inColumn);

	// Lays out the next printed page: the shown rows after the last one printed that fit in
	// the height (at least one, so that every page moves on), the object's rectangle cut to
	// them and the rows scrolled to the first; the answer is whether they scrolled. False, and
	// the last printed row the row count, when no shown row is left.
	bool LayoutPrintPage(int16_t inHeight);
	int32_t GetPrintedHeight() const { return fPrintedHeight; }
	int32_t GetPrintRowCount() const { return fPrintRowCount; }
	int32_t GetPrintPageLastRow() const { return fPrintPageLastRow; }
	int32_t GetPrintLastRow() const { return fPrintLastRow; }

	// The list box described as JSON: the form object's properties, then the grid view's
	// settings ("hideExtraBlankRows", "singleClickEdit", scroll bars, fills, line strokes,
	// heights, column counts, selection mode ...). The kinds add their own.
	virtual void GetDescriptionJSON(ulmo::VJSONObject& ioJSON) const;
	void GetDescriptionJSONBase(ulmo::VJSONObject& ioJSON) const override { GetDescriptionJSON(ioJSON); }

	// --- Data sources the columns bind their names to: each a new source (one reference), a
	// null source when there is nothing to bind.
	// The formula evaluated in the form's language context.
	VDataSource* MakeExpressionSource(MemHandle inFormula) const;
	// The field of the form's database, for a known table and a number above 0.
	VDataSource* MakeFieldSource(VDBQzTableProxy* inTable, int16_t inField) const;
	// The named variable of the form's language context (scope 0 local, 1 process, 2
	// interprocess).
	VDataSource* MakeVariableSource(uint8_t inScope, const ulmo::VString& inName) const;
	// A new unnamed variable of the form of that kind, an array when asked or when the kind is
	// an array kind.
	VDataSource* MakeDynamicVariable(uint8_t inValueKind, bool inMakeArray) const;

	// --- Column insertions. The position is held within 1..column count + 1. The column data
	// (retained) and the header's and footer's variable sources are attached when given, and
	// header and footer bound to the list box. Whether a column was inserted.
	// With a reference designating the list box (or none): a column of the default styles;
	// its names, an empty footer name becoming "Footer", are made unique.
	bool InsertDefaultColumn(int32_t inPosition, const ulmo::VString& inColumnName, const ulmo::VString& inHeaderName, const ulmo::VString& inFooterName,
		VGridData* inData, VDataSource* inHeaderVariable, VDataSource* inFooterVariable, const VFormObjectRef* inRef);
	// With a reference naming one of its columns: a column with that column's settings, its
	// header's and its footer's; the names are taken as given, an empty footer name made unique
	// from that column's footer name. New data takes the designated data's declared type.
	bool InsertColumn(int32_t inPosition, const ulmo::VString& inColumnName, const ulmo::VString& inHeaderName, const ulmo::VString& inFooterName,
		VGridData* inData, VDataSource* inHeaderVariable, VDataSource* inFooterVariable, const VFormObjectRef* inRef);
	// A name no object of the form, no item of its list boxes and no name of ioTaken bears is
	// kept (and not listed). Otherwise its stem (the trailing digits cut) takes the first free
	// number from the form's counter for the stem; that name is listed and counted.
	void MakeUniqueItemName(ulmo::VString& ioName, std::vector<ulmo::VString>& ioTaken) const;
	// Whether an object of the form, or a column, header or footer of one of its list boxes,
	// bears the name.
	bool IsItemNameTaken(const ulmo::VString& inName) const;

	// --- What the kinds answer or override
	// Scrolls the row into view (to the top with the flag); true when it scrolled.
	virtual bool RevealCell(int32_t inRow, bool inToTop, int32_t inRedrawMode);
	// Column selection: the range from max(first, 1), cut at the column count; mode 0
	// replaces, 1 adds, 2 removes. outChanged tells whether an entry changed.
	void SelectColumns(int32_t inFirst, int32_t inCount, int32_t inMode, bool& outChanged);
	// Whether any column was selected.
	bool ClearColumnSelection();
	bool IsColumnSelected(int32_t inColumn) const;
	int32_t CountSelectedColumns() const;
	virtual void ClearSelection(bool inNotify) = 0;
	virtual void SelectRows(int32_t inFirst, int32_t inCount, int32_t inMode, bool inNotify) = 0;
	virtual bool IsRowSelected(int32_t inRow) const = 0;
	virtual int32_t CountSelectedRows() const = 0;
	virtual bool IsRowVisible(int32_t inRow) const;
	virtual bool IsColumnVisible(int32_t inColumn) const;
	virtual int32_t DataRowToDisplayRow(int32_t inRow) const { return inRow; }
	virtual int32_t DisplayRowToDataRow(int32_t inRow) const { return inRow; }
	virtual bool IsBreakRow(int32_t) const { return false; }
	virtual int32_t GetDataRowCount() const = 0;
	virtual int32_t GetDisplayRowCount() const { return GetDataRowCount(); }
	// The current cell: the column and row a click, a key or an entry made current.
	virtual bool GetCurrentCell(int32_t& outColumn, int32_t& outRow) const;
	virtual bool ShowsHorizontalGridLines() const;
	virtual bool ShowsVerticalGridLines(int32_t inRow) const;
	// The refresh pass: the kind brings the rows in line with its data.
	virtual bool SynchronizeWithData(bool& outRedrawn, int32_t inExtra) = 0;

	// --- Controller answers
	int32_t FindCursorInColHeader(ulmo::VCellScrolledView& ioFrame, const ulmo::VPoint& inPoint, int32_t& outCursor) override;
	int32_t FindCursorInColFooter(ulmo::VCellScrolledView& ioFrame, const ulmo::VPoint& inPoint, int32_t& outCursor) override;
	int32_t AllowsStyledTextTools(bool& outAllows) override;
	int32_t InvalidateArea(const ulmo::VRect& inArea) override;
	int32_t ViewColumnsInserted(int32_t inFirst, int32_t inCount) override;
	int32_t ViewColumnsDeleted(int32_t inFirst, int32_t inCount) override;
	int32_t GetDatabase(VQzDatabase*& outDatabase) override;
	int32_t HeaderHoverChanged(int32_t inPrevious, int32_t inColumn) override;
	// A body cell's background: the row's colour of the column's alternating pair (the view's
	// past the last column and for a column without one) by the row's display parity, or the
	// selection's, less the grid lines drawn on its right and bottom edges. The last visible
	// column without a filler after it has no line on its right; a row past the rows is
	// painted only while empty rows show.
	int32_t PaintCellBackground(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const ulmo::VRect& inRect, bool inRowHeader,
		uint16_t inFlags) override;
	// A body cell of a row with data shows its value through the column's displayer, in the
	// column's font (an automatic alignment is right for numbers, left for the rest).
	int32_t PaintCellContent(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const ulmo::VRect& inRect, bool inRowHeader,
		uint16_t inFlags) override;
	// A press on a column's footer, on a locked column's or in the footers past the last
	// column raises the footer-click event.
	int32_t MouseDownInColFooter(ulmo::VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	int32_t MouseDownInForeColFooter(ulmo::VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	int32_t InvalidateOwner() override;
	int32_t UpdateOwner() override;
	// A named format becomes its text through the form's language context.
	int32_t ResolveCellFormat(ulmo::VString& ioFormat, int32_t inValueKind) override;

protected:
	// The grid view from the description's "view" element, once.
	void BuildGridView();
	bool DesignatesListBox(const VFormObjectRef* inRef) const;
	void SetRowCount(int32_t inCount);
	// The grid view's row count changed.
	virtual void DoRowCountChanged(int32_t) {}

private:
	int32_t FindCursorAtColumnEdge(ulmo::VCellScrolledView& ioFrame, const ulmo::VPoint& inPoint, int32_t& outCursor) const;
	// The cell pane's height, 0 before the grid view is built.
	double GetCellsHeight() const;
	// The view follows the list box's position as far as its content goes.
	void ApplyScrollToView();

	bool fGridViewReady = false;
	std::vector<bool> fColumnSelection; // by column - 1
	bool fExtendsSingleColumnVisibility = false;
	bool fDrawScrollbarWhenLinked = true;
	bool fDragColumn = false;
	bool fHideEmptyRows = false;
	bool fSingleClickEdit = false;
	int32_t fCurrentCellColumn = 0;
	int32_t fCurrentCellRow = 0;
	int32_t fSortColumn = 0;
	int32_t fColumnResizeEventMode = 0;
	bool fActivatedOnce = false;

	// The position language code and linked list boxes give.
	// Runs the mouse handling; the scroll event follows when the cells moved.
	template <typename THandling>
	void NotifyScrollAround(THandling&& inHandling);
	double fScrollX = 0;
	double fScrollY = 0;
	int32_t fPrintedHeight = 0;
	int32_t fPrintRowCount = 0;
	int32_t fPrintPageLastRow = 0;
	int32_t fPrintLastRow = 0;
	std::vector<std::pair<int32_t, ulmo::VRefPtr<VDataSource>>> fRowArrays;
	std::vector<GridSortKey> fSortKeys;
	int32_t fViewRefreshes = 0;
	ulmo::VRefPtr<ulmo::VJSONObject> fPendingLayout;
};
