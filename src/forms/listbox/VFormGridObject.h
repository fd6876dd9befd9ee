#pragma once

// The list box form object. It hosts its grid view (a VGridView built from the "view"
// element of its description) and is the view's controller: the view asks it for cursors,
// column changes and the services it draws with, and it answers the form runtime's calls on
// list boxes (rows, scrolling, visible cells, widths, heights, grid lines, sorting) from the
// view. What depends on where the rows come from (selection, row count, synchronising with
// the data) is asked of its kind: arrays or records.

#include "forms/listbox/IGridViewController.h"
#include "forms/listbox/VGridAsyncOperation.h"
#include "forms/objects/IFormDropDownList.h"
#include "forms/objects/VFormFrame_Base.h"
#include "platform/base/VUUID.h"
#include "platform/scribe/VDocCacheQzExp.h"
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VDropDown.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ulmo {
class VStyledTextEditView;
class VValueSingle;
}
class VQzPointer;
class VDBQzTableProxy;
class VFormObjectRef;
class VDataSource;
class VDataSource_array;
class VGridColumn;
class VGridCellValue;
class VGridCellDisplayer;
class VGridCheckBox;
class VGridControl;
class VGridData;
class VGridDropDown;
class VGridInputControl;
class VGridEventRecorder;
class VGridModel;
class VGridView;

// The row state linked list boxes share.
struct GridRowState {
	int32_t fRowHeight = 0;
	int32_t fRowCount = 0;
	double fScrollY = 0;
};

// No style, in every row style source and style answer.
constexpr int32_t kGridNoStyle = -255;
// The row styles of a cell by kind: font style bits (1 italic, 2 bold, 4 underline), font
// colour and background colour (RGB, negative for the symbolic colours).
enum : int32_t {
	kGridStyleFontFace = 0,
	kGridStyleFontColor = 1,
	kGridStyleBackColor = 2
};

// A row of the hierarchical display as its first column shows it: a break row's group level,
// state and label, or a data row's indentation below its group.
struct GridHierarchyCell {
	bool fBreakRow = false;
	int32_t fLevel = 0;
	bool fCollapsed = false;
	ulmo::VString fLabel;
	// A break row marked selected.
	bool fSelected = false;
};

// A column number and its sort direction.
struct GridSortKey {
	int32_t fColumn = 0;
	int32_t fDirection = 0;
	bool operator==(const GridSortKey&) const = default;
};

// An item of a list box: the list box itself (kind 0), a column (1), a column's header (2) or
// footer (3), with the column (1-based) for the last three; kind -1 for none.
struct GridItem {
	int32_t fKind = -1;
	int32_t fColumn = 0;
};
// The kinds of the parts a reference designates, and the masks of the kinds an operation
// accepts (bit n: kind n).
enum : int32_t { kGridPartListBox = 0, kGridPartColumn = 1, kGridPartHeader = 2, kGridPartFooter = 3 };
constexpr uint32_t kGridAllParts = 0xF;
constexpr uint32_t kGridSubParts = 0xE;

// Row and column selection actions: replace the selection, add to it, remove from it.
enum : int32_t {
	kGridRowReplace = 0,
	kGridRowAdd = 1,
	kGridRowRemove = 2
};

// The list box's form event for a row the user dragged to another place.
constexpr int32_t kFormEventRowMove = 34;
// The drag kinds of a list box's own drags: the dragged column and the row dragged to move.
// Private kinds: they never leave the process.
constexpr const char* kGridDraggedColumnKind = "com.qz.private.listbox.extra_info";
constexpr const char* kGridMovedRowKind = "com.qz.private.listbox.row";
// How the drop target shows (dropIndicator): nothing, an insertion line for the list box's own
// row, a frame around the drop row for any other drag.
enum : int32_t {
	kGridDropNone = 0,
	kGridDropRowMove = 1,
	kGridDropFrame = 2
};
// The list box's form event for a column's width change.
constexpr int32_t kFormEventColumnResize = 33;
// The list box's form event for a press in its footers.
constexpr int32_t kFormEventFooterClick = 57;
// The list box's form event for a press on a cell's alternate button.
constexpr int32_t kFormEventAlternateClick = 38;
// The list box's form events of a header click and of the sort it made.
constexpr int32_t kFormEventHeaderClick = 42;
constexpr int32_t kFormEventAfterSort = 30;
// The list box's form event for its rows or columns scrolled by the mouse.
constexpr int32_t kFormEventScroll = 59;
// How a click or a key changes the row selection: the row alone, toggled, or the range from
// the anchor row to it.
enum : int32_t {
	kGridClickPlain = 0,
	kGridClickToggle = 1,
	kGridClickExtend = 2
};
// The grid view's pending action of a click that opens its cell once the double-click time
// has passed.
constexpr uint32_t kGridPendingCellEdit = 8;
// The standard action that selects the row of the form's page.
constexpr int32_t kGridActionGotoPage = 15;

// What a query result tells of its columns: the name of result column N (1-based).
class VQzColor;

class IGridResultDescription {
public:
	virtual ~IGridResultDescription() = default;
	virtual ulmo::VString GetResultColumnName(int32_t inColumn) const = 0;
};

class VFormGrid : public VFormFrame_Base, public IGridViewController, public IFormDropDownList {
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
	// The list box's model: its row heights, its properties by number.
	VGridModel& GetModel() const { return *fModel; }
	bool ExtendsSingleColumnVisibility() const { return fExtendsSingleColumnVisibility; }
	bool DrawsScrollbarWhenLinked() const { return fDrawScrollbarWhenLinked; }
	bool DragsColumn() const { return fDragColumn; }
	bool EditsOnSingleClick() const { return fSingleClickEdit; }
	void SetSingleClickEdit(bool inOn) { fSingleClickEdit = inOn; }
	bool HidesEmptyRows() const { return fHideEmptyRows; }
	// Empty rows fill the cells' pane below the last row unless hidden (the grid view's ghost
	// rows).
	void SetHideEmptyRows(bool inOn);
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
	// With the page-navigation action, the row of the form's page is selected (the last row
	// past the rows).
	void OnPageChanged() override;
	// The page-navigation action: code 15, name "gotoPage".
	void SetActionCode(int32_t inCode);
	int32_t GetActionCode() const;
	void SetActionName(const ulmo::VString& inName) override;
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
	GridRowState GetLinkState() const;
	// Row count, row height and the vertical position; the horizontal position stays.
	void ApplyLinkState(const GridRowState& inState);
	int32_t GetRowCount() const;
	int32_t GetRowHeight() const;
	double GetScrollX() const { return fScrollX; }
	double GetScrollY() const { return fScrollY; }

	// --- Rows (1-based)
	// The language's row selection: a data row (its display row), 0 every row, with the action
	// (replace, add, remove); the row becomes the current cell's, and with replace or add the
	// current row. A negative row or one past the count does nothing. Without a reference the
	// list box itself is meant.
	void SelectRowsByRef(int32_t inRow, int32_t inAction, const VFormObjectRef* inRef);
	// A link group's selection: that data row alone (0 every row), as SelectRowsByRef replaces.
	void SelectRowForLanguage(int32_t inDataRow) { SelectRowsByRef(inDataRow, kGridRowReplace, nullptr); }
	// The first selected row; 0 when none.
	int32_t GetCurrentRow() const;
	void DeselectAllRows() { ClearSelection(false); }

	// --- View
	// Scrolls to the positions (a negative one keeps its axis), the vertical one held within
	// the rows; with inRedraw the object is drawn again.
	void ScrollView(int32_t inHorizontal, int32_t inVertical, bool inRedraw);
	// After the rows grew shorter: a vertical position past their end comes back to it.
	void KeepScrollWithinRows();
	// Whether the cell pane shows the row of the column (0: any column): wholly, or in part.
	bool IsCellVisible(int32_t inColumn, int32_t inRow, bool inWholly) const;
	// The view is laid out again from the settings.
	void RefreshView();
	// The cells are drawn again at the next draw.
	void InvalidateCache() override { Invalidate(); }
	int32_t GetViewRefreshCount() const { return fViewRefreshes; }

	// --- Columns: those a reference designates by their own, their header's or their
	// footer's name; a reference to the list box itself designates every column.
	std::vector<Column> GetColumns() const;
	std::vector<int32_t> FindColumns(const VFormObjectRef* inRef) const;
	// The list box when the reference names it, else the first column, header or footer in
	// column order whose name it matches (-1 for none).
	GridItem FindDesignatedItem(const VFormObjectRef& inRef) const;
	// Every part of the kinds accepted that the reference matches, in order: the list box by
	// its own name, then column by column the column, its header and its footer.
	std::vector<GridItem> FindDesignatedParts(const VFormObjectRef& inRef, uint32_t inKinds) const;

	// --- The appearance of designated parts (VFormGrid_parts.cpp). Setters change every
	// match (the list box: its own font and every column, header and footer), getters read
	// the first; a reference matching nothing changes nothing and reads the empty value.
	using VFormObject::GetFontName;
	using VFormObject::GetFontSize;
	using VFormObject::GetFontStyle;
	using VFormObject::GetTitle;
	using VFormObject::SetFontName;
	using VFormObject::SetFontSize;
	using VFormObject::SetFontStyle;
	using VFormObject::SetTitle;
	// 9 a column, 8 a header, 10 a footer; 7 the list box, and when nothing matches.
	int32_t GetSubObjectKind(const VFormObjectRef& inRef) const;
	void SetFontName(const VFormObjectRef& inRef, const ulmo::VString& inName);
	void SetFontSize(const VFormObjectRef& inRef, int32_t inSize);
	// The language's style bits: 1 bold, 2 italic, 4 underline.
	void SetFontStyle(const VFormObjectRef& inRef, int32_t inStyle);
	ulmo::VString GetFontName(const VFormObjectRef& inRef) const;
	// 0 without a match.
	int32_t GetFontSize(const VFormObjectRef& inRef) const;
	int32_t GetFontStyle(const VFormObjectRef& inRef) const;
	// Header titles: the first matched header's, and every matched header's.
	ulmo::VString GetTitle(const VFormObjectRef& inRef) const;
	void SetTitle(const VFormObjectRef& inRef, const ulmo::VString& inTitle);
	using VFormObject::GetHorizontalAlignment;
	using VFormObject::GetVerticalAlignment;
	using VFormObject::SetHorizontalAlignment;
	using VFormObject::SetVerticalAlignment;
	using VFormObject::GetColors;
	using VFormObject::SetColors;
	// Alignments by object code (8 left, 11 centre, 9 right; another code the default); 0
	// read for the default or without a match.
	void SetHorizontalAlignment(const VFormObjectRef& inRef, int32_t inCode);
	void SetVerticalAlignment(const VFormObjectRef& inRef, int32_t inCode);
	int32_t GetHorizontalAlignment(const VFormObjectRef& inRef) const;
	int32_t GetVerticalAlignment(const VFormObjectRef& inRef) const;
	// Text colour and the even and odd rows' background colours.
	void SetColors(const VFormObjectRef& inRef, const VQzColor& inText, const VQzColor& inEven, const VQzColor& inOdd);
	// False without a match (nothing written).
	bool GetColors(const VFormObjectRef& inRef, VQzColor& outText, VQzColor& outEven, VQzColor& outOdd) const;
	// The size the list box needs for its visible columns (each as wide as its cells, header
	// and footer need) and every row, with the vertical scroll bar when it shows; or the size
	// the first matched column, header or footer needs. 0 and 0 without a grid view or match.
	using VFormObject::ComputeBestSize;
	void ComputeBestSize(const VFormObjectRef& inRef, double& outWidth, double& outHeight) const;
	// --- Entry settings, lists, pointers and tips of designated parts (VFormGrid_parts.cpp)
	using VFormObject::GetEntryFilter;
	using VFormObject::GetEntryListID;
	using VFormObject::GetEntryListReference;
	using VFormObject::IsEnterable;
	using VFormObject::SetEnterable;
	using VFormObject::SetEntryFilter;
	using VFormObject::SetEntryListID;
	using VFormObject::SetEntryListReference;
	using VFormObject::SetHelpTip;
	// The first matched column's flag (the list box: its last column's); false without a match.
	bool IsEnterable(const VFormObjectRef& inRef) const;
	// Each matched column, every column for the list box; an editor of a column made not
	// enterable closes without storing.
	void SetEnterable(bool inEnterable, const VFormObjectRef& inRef);
	ulmo::VString GetEntryFilter(const VFormObjectRef& inRef) const;
	void SetEntryFilter(const ulmo::VString& inFilter, const VFormObjectRef& inRef);
	// The lists of matched columns by selector (0 choice, 1 required, 2 excluded): a database
	// list number (-1 none) or a hierarchical list's reference (0 none). Getters read the first
	// matched column; setters change every matched column, but a choice list by reference goes
	// to the first only.
	int32_t GetEntryListID(int32_t inSelector, const VFormObjectRef& inRef) const;
	void SetEntryListID(int32_t inSelector, int32_t inNumber, const VFormObjectRef& inRef);
	int32_t GetEntryListReference(int32_t inSelector, const VFormObjectRef& inRef) const;
	void SetEntryListReference(int32_t inSelector, int32_t inReference, const VFormObjectRef& inRef);
	// A new pointer to the first matched column's data, header's or footer's variable; the
	// list box's own for the list box. Null without one.
	VQzPointer* GetPartPointer(const VFormObjectRef& inRef) const;
	// The first item matched shows the variable (null: none): the list box itself as its
	// variable, a column at the hierarchy level matched (its only one for a plain column), a
	// header or a footer as its variable. The next refresh pass shows it.
	void SetItemVariable(VDataSource* inVariable, const VFormObjectRef& inRef);
	// The list box's own help tip, or the first matched header's or footer's (its literal text);
	// setting makes that part's tip literal, cut to 512 characters.
	ulmo::VString GetHelpTip(const VFormObjectRef& inRef) const;
	void SetHelpTip(const VFormObjectRef& inRef, const ulmo::VString& inText);
	// The mouse rests at the form point: over a header or footer with a tip, that tip shows
	// over its cell (the list box as its owner); false elsewhere, where the list box's own tip
	// shows.
	bool UpdateTip(int16_t inX, int16_t inY) override;
	// A new description of the list box, or of the first matched column, header or footer.
	ulmo::VJSONObject* GetPartJSON(const VFormObjectRef& inRef) const;
	// The rectangle of the first matched column (its cells' pane), header or footer in form
	// coordinates; empty for a part of no size or without a match.
	using VFormObject::GetRect;
	ulmo::VRect GetRect(const VFormObjectRef& inRef) const;
	// The same of a part: its band's rectangle in form coordinates.
	ulmo::VRect GetPartRect(const GridItem& inPart) const;
	// Style sheets and automatic fonts of the matched parts: a style sheet's number takes its
	// font (-1: none, the font kept); an automatic font 0 is none, 2 and 3 are refused, another
	// takes the theme's font of that number. Getters: the first match's (-1 and 0 without one).
	void SetStyleSheet(const VFormObjectRef& inRef, int32_t inStyleSheet);
	int32_t GetStyleSheet(const VFormObjectRef& inRef) const;
	void SetAutomaticFont(const VFormObjectRef& inRef, int32_t inAutomatic);
	int32_t GetAutomaticFont(const VFormObjectRef& inRef) const;
	// The display format of matched columns and footers (a footer by its variable's value
	// type), given as a text or, for dates, times and pictures, a format code; the format a
	// part's values take it in by their grid value type. outIsCode tells a code from a text.
	void SetDisplayFormat(const ulmo::VString& inText, int32_t inCode, const VFormObjectRef& inRef);
	bool GetDisplayFormat(const VFormObjectRef& inRef, ulmo::VString& outText, int32_t& outCode, bool& outIsCode) const;
	// The font of the first match; false without one.
	bool GetPartFont(const VFormObjectRef& inRef, VGridFont& outFont) const;
	void ApplyFontToParts(const VFormObjectRef& inRef, const VGridFont& inFont, uint32_t inMask);
	// The last column move (old and new position; 0 and 0 before any).
	void RecordColumnMove(int32_t inFrom, int32_t inTo) { fLastColumnMove = { inFrom, inTo }; }
	std::pair<int32_t, int32_t> GetLastColumnMove() const { return fLastColumnMove; }
	// Width, minimum and maximum (0 or below: no limit); the width is held within them.
	// Whether a column was changed.
	bool SetColumnWidth(int32_t inWidth, int32_t inMin, int32_t inMax, const VFormObjectRef* inRef);
	// inWhich 0 headers, 1 footers; in pixels (inUnit 0) or rows (1).
	bool SetHeaderFooterHeight(int32_t inHeight, int32_t inUnit, int32_t inWhich, const VFormObjectRef* inRef);
	int32_t GetHeaderHeight() const;
	int32_t GetFooterHeight() const;
	// --- Row styles (VFormGrid_styles.cpp). Kinds 0 font style, 1 font colour, 2 background
	// colour and, for the list box only, 3 its meta information.
	// A data row's style of the designated list box or columns; the array kind's (the record
	// kind has none).
	virtual void SetRowStyle(int32_t, int32_t, int32_t, const VFormObjectRef*) {}
	// Every designated list box or column shows the array of the target (retained as a long
	// integer array; none without a target) for that kind; headers and footers have none.
	virtual void SetRowStyleArray(int32_t inKind, VDataSource* inTarget, const VFormObjectRef* inRef);
	// A pointer to the first designated item's array of that kind; ioPointer released and
	// null first, and null without such an array.
	virtual void GetRowStyleArray(int32_t inKind, VQzPointer*& ioPointer, const VFormObjectRef* inRef) const;
	// The first designated item's style of a data row: the list box's (with inAlternate, for
	// the background, its alternating colour when it has no array), a column's own;
	// kGridNoStyle without an item or a value.
	virtual int32_t GetRowStyle(int32_t inKind, int32_t inDataRow, const VFormObjectRef* inRef, bool inAlternate) const;
	// The rows sorted by the kind by column numbers with directions (1 ascending, 2
	// descending, 0 none), then the headers show that order; false (nothing sorted or kept,
	// the headers as they were) for a column outside the list box, another direction or a
	// sort the kind refused.
	bool SortByColumns(const std::vector<GridSortKey>& inKeys);
	// The rows sorted by one column (order 1, 2, or -1 for the opposite of its header's), a
	// pending entry ended first: false for a column outside the list box, without data or of a
	// kind that does not sort (pictures, objects, pointers, undefined), or when the kind
	// refused, which clears the column's indicator.
	bool SortByColumn(int32_t inColumn, int32_t inOrder);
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
	// Printed alone by the language, the list box prints its next page of rows: those that
	// fit below its headers and above its footers in its rectangle, without scroll bars.
	void BeginPrintedPart() override;
	void EndPrintedPart() override;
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
	// A copy of the list box on a copy of its description, of the same kind, its columns,
	// headers and footers named anew (RenameItemsUnique).
	std::unique_ptr<VFormObject> Duplicate(const VDuplicateFromObjectParam& inParams) const override;
	// The source's form-object properties taken, then every column, header and footer, in
	// column order, given a name that the form and the names given before it do not bear.
	void RenameItemsUnique(const VFormGrid& inSource);

	// --- Drags (VFormGrid_drag.cpp). Rows and columns here are the grid view's.
	// The drag carries this list box's row drag, the one running now.
	bool IsOwnRowDrag(ulmo::VDragAndDrop* inDrag) const;
	bool DoCanAcceptDrag(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag) override;
	void DoDragEnter(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect) override;
	void DoDragOver(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect) override;
	void DoDragLeave(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag) override;
	void DoReceiveDrag(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect) override;
	// "onDragOver" for the drop cell's column (for the list box without one), a drag context
	// current with the drop cell; the method's answer. The context's action comes back.
	int32_t DragOver(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioAction);
	// The drop cell (-1 for none).
	void GetDragCell(int32_t& outRow, int32_t& outColumn) const { (void)GetDropCell(outRow, outColumn); }
	virtual bool GetDropCell(int32_t& outRow, int32_t& outColumn) const;
	int32_t GetDropIndicator() const { return fDropIndicator; }
	// After the whole grid view, a drag's drop indicator in navy: an insertion band 2 pixels
	// high over the top edge of the drop row (over the last row's bottom past the rows) for
	// the own row, a frame around the drop row for any other drag.
	int32_t PostDraw(const ulmo::VRegion& inRegion) override;
	// The drop settings take drops, or the drag is the list box's own row move.
	bool AcceptsDrop() const;
	// The list box while it has a grid view.
	ulmo::IDropable* GetDropTarget();
	ulmo::IDropable* GetDropableAt(int16_t inX, int16_t inY) override;
	// What a drag from the list box carries: the dragged column's data when columns drag and
	// the scrap names one that exists, else the list box's own (retained).
	VQzPointer* GetDragSourcePointer(const ulmo::VScrap& inScrap) const;
	using VFormObject::GetDragSourcePointer;
	// The cell under the event's global point: the rows' panes first, then the header and
	// footer bands (row -1 there); a row past the rows is -1. Whether a pane held the point.
	bool FindDropCell(const ulmo::VMouseEvent& inEvent, int32_t& outRow, int32_t& outColumn) const;
	// The row move of a drop of the list box's own row, once the drop is over: the dropped row
	// goes where it was dropped (after the row for the lower half of a row), selected, the
	// rows no longer sorted, "onRowMove" raised; the drop state is reset in every case.
	static void DropMovedRow(VFormGrid& ioGrid, const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag);
	// The first column the reference designates moved to the position (held within the
	// columns) when it may go there; the sort column follows it. No event. Whether it moved.
	bool MoveColumnByRef(int32_t inTarget, const VFormObjectRef* inRef);
	// Kind 1 the last column move, 2 the last row move; 0 and 0 for another kind, a reference
	// that does not designate the list box or no grid view.
	void GetLastMove(int32_t inKind, int32_t& outFrom, int32_t& outTo, const VFormObjectRef* inRef) const;
	// The cells of row from moved to row to in every array the rows show.
	virtual void MoveRow(int32_t, int32_t) {}
	// --- Rows inserted and deleted by the language (the array kind's; others take none).
	virtual bool CanInsertRows() const { return false; }
	virtual bool CanDeleteRows() const { return false; }
	// Count rows at the data row in every array the rows show; whether every array took it.
	virtual bool InsertRows(int32_t, int32_t) { return false; }
	virtual bool DeleteRows(int32_t, int32_t) { return false; }
	// The rows' data brought to one size; whether the row count changed.
	virtual bool SynchronizeRowCount() { return false; }
	// Columns first to first + count - 1 were inserted (their data attached), or are about to
	// be deleted: the kind's caches follow them.
	virtual void ColumnsInserted(int32_t, int32_t) {}
	virtual void ColumnsDeleted(int32_t, int32_t) {}
	// When the reference designates the list box (or there is none): the columns from the
	// position (count cut at the last column) deleted with their headers and footers; an entry
	// into one of them is ended first, validated. Whether columns were deleted.
	bool DeleteColumnsByRef(int32_t inPosition, int32_t inCount, const VFormObjectRef* inRef);
	// When the reference designates the list box (or there is none): position 0 inserts
	// before the first row, one past the rows appends; the edited and the current row move
	// down with the rows inserted at or above them. Whether the rows were inserted.
	bool InsertRowsByRef(int32_t inPosition, int32_t inCount, const VFormObjectRef* inRef);
	// When the reference designates the list box (or there is none): DeleteRowRange.
	bool DeleteRowsByRef(int32_t inPosition, int32_t inCount, const VFormObjectRef* inRef);
	// The data rows from the first (within the rows), the count cut at the last: an entry into
	// one of them is ended first, the current row moves up with the rows deleted above it (0
	// when it was deleted). Whether they were deleted.
	bool DeleteRowRange(int32_t inFirst, int32_t inCount);

	// --- Query results (kinds/VFormGrid_result.cpp). Columns here are the language's: the
	// levels of a hierarchical first column count as columns.
	// Shapes the list box for a result of that many columns and rows: every column shown,
	// columns the result lacks added ("sql_column" N, its header "sql_header" N and footer
	// "sql_footer" N, names made unique; a text array, a long integer and a real variable),
	// those beyond it hidden, every array sized to the rows and the headers titled by the
	// description (may be null). False when the reference does not designate the list box.
	bool SetResultColumnsAndRows(int32_t inColumns, int32_t inRows, const VFormObjectRef* inRef, const IGridResultDescription* inDescription);
	// One value of the result into element inRow of the column's array; no value empties it.
	// A BLOB holding a picture a codec reads is stored as that picture. The first value of
	// the result an array takes may make it an array of its kind (an empty one, as many
	// elements); later values are converted to the array's kind, a text array taking their
	// text, so no earlier row of the result is lost. The value is deleted with inDeleteValue.
	void SetResultCell(int32_t inColumn, int32_t inRow, ulmo::VValueSingle* inValue, const VFormObjectRef* inRef, bool inDeleteValue);
	// The arrays the result's values went into written back to their variables: done by the
	// next result, the refresh pass and the list box's end, and by the loader once it is done.
	void FlushResultArrays();
	// The array a language column shows; null when it shows none.
	virtual VDataSource* GetColumnArraySource(int32_t) const { return nullptr; }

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
	// SelectRows, asked by the language; whether it was taken.
	virtual bool RequestSelectRows(int32_t inFirst, int32_t inCount, int32_t inMode, bool inNotify)
	{
		SelectRows(inFirst, inCount, inMode, inNotify);
		return true;
	}
	virtual bool IsRowSelected(int32_t inRow) const = 0;
	virtual int32_t CountSelectedRows() const = 0;
	virtual bool IsRowVisible(int32_t inRow) const;
	virtual bool IsColumnVisible(int32_t inColumn) const;
	// The data of the row selection: the array kind's selection array; none for the rest.
	virtual VGridData* GetSelectionSource() const { return nullptr; }
	virtual int32_t DataRowToDisplayRow(int32_t inRow) const { return inRow; }
	virtual int32_t DisplayRowToDataRow(int32_t inRow) const { return inRow; }
	virtual bool IsBreakRow(int32_t) const { return false; }
	// The first column's look of a row in the hierarchical display; false outside it.
	virtual bool GetHierarchyCell(int32_t, GridHierarchyCell&) const { return false; }
	// --- Hierarchy (the array kind's hierarchical display; the base has none).
	// The display on or off, when the reference designates the list box (or there is none);
	// with levels, the first column's group levels and leaf become those arrays.
	virtual void SetHierarchy(bool, const std::vector<VDataSource*>*, const VFormObjectRef*) {}
	// Whether the display is on; outLevels (when given) receives the first column's arrays.
	virtual bool GetHierarchy(std::vector<VDataSource*>*) const { return false; }
	// Break rows collapsed or expanded: selector 0 every top group, 1 the break rows marked
	// selected, 2 the group of a data row at a level (0 the deepest), 3 every group of a
	// level; with inRecursive the groups inside follow. Whether a group changed.
	virtual bool ExpandCollapse(bool, bool, int32_t, int32_t, int32_t) { return false; }
	// The same, once the refresh pass has brought the list box in line with its arrays.
	virtual bool QueueExpandCollapse(bool, bool, int32_t, int32_t, int32_t) { return false; }
	// The break row of the data row's group at the level (1 the top) marked selected, or not
	// with mode 2; modes other than 1 (add) and 2 (remove) clear the selection first.
	virtual bool SelectBreakRow(int32_t, int32_t, int32_t, const VFormObjectRef*) { return false; }
	// The row style of a cell (kGridStyle...): the column's, else the list box's; kGridNoStyle
	// for none.
	virtual int32_t GetCellStyle(int32_t, int32_t, int32_t) const { return kGridNoStyle; }
	virtual int32_t GetDataRowCount() const = 0;
	virtual int32_t GetDisplayRowCount() const { return GetDataRowCount(); }
	// The current cell: the column and row a click, a key or an entry made current.
	virtual bool GetCurrentCell(int32_t& outColumn, int32_t& outRow) const;
	// --- Language cells: rows as data rows, columns counting the first column's hierarchy
	// arrays (an array list box's hierarchical display; elsewhere the grid's numbers).
	// The break row's level + 1; 0 for another row.
	virtual int32_t GetBreakRowLevel(int32_t) const { return 0; }
	virtual bool IsBreakRowCollapsed(int32_t) const { return false; }
	// A break row's group's first data row and its level + 1; the row itself and level 1.
	virtual int32_t BreakRowToDataRow(int32_t inRow, int32_t& outLevel) const
	{
		outLevel = 1;
		return inRow;
	}
	// The grid cell of a language cell; true when it is a break row's (a hierarchy array's
	// column), the cell given back unchanged here.
	virtual bool LanguageCellToGridCell(int32_t inRow, int32_t inColumn, int32_t& outRow, int32_t& outColumn) const
	{
		outRow = inRow;
		outColumn = inColumn;
		return false;
	}
	virtual void GridCellToLanguageCell(int32_t&, int32_t&) const {}
	// A new pointer into ioPointer (the former one released) to what the language column
	// shows; null when it shows nothing.
	virtual void GetColumnVariablePointer(int32_t inLanguageColumn, VQzPointer*& ioPointer, const VFormObjectRef* inRef) const;
	// The current cell as a language cell, and the pointer to its column's variable (0, 0
	// and null without a current cell).
	void GetCurrentCellVariable(int32_t& outColumn, int32_t& outRow, VQzPointer*& ioPointer, const VFormObjectRef* inRef) const;
	virtual bool ShowsHorizontalGridLines() const;
	virtual bool ShowsVerticalGridLines(int32_t inRow) const;
	// The refresh pass: the kind brings the rows in line with its data.
	virtual bool SynchronizeWithData(bool& outRedrawn, int32_t inExtra) = 0;
	// The refresh pass after code ran, for an activated list box: the operations queued for
	// before it run, the kind synchronises, the operations queued for after it run, and the
	// list box is drawn again when something changed or when forced. Whether it changed.
	bool FlushPendingOperations(bool inForce);
	// An operation for the next refresh pass, before the kind synchronises or after it; each
	// queue runs in order (what an operation queues on its own queue meanwhile too) and is
	// emptied by the pass.
	void Enqueue(std::unique_ptr<VGridAsyncOperation> inOperation, bool inBeforeRefresh);
	// The row (a data row; -1 the first selected one) and column brought into sight once the
	// next refresh pass has run, the row at the top with inToTop; nothing when either is 0.
	void ScrollTo(int32_t inRow, int32_t inColumn, bool inToTop, const VFormObjectRef* inRef);
	// The same at once: the first visible column from the one asked for scrolled into sight
	// (locked columns always are), the first shown data row from the row's display row (its
	// groups expanded) revealed; an open cell's entry ended first. Whether it scrolled.
	bool ScrollToCell(int32_t inRow, int32_t inColumn, bool inToTop);
	// The first data row and the first column shown at the scroll position (a locked column
	// when there is one); 0 and 0 without rows or columns.
	void GetScrollPosition(int32_t& outRow, int32_t& outColumn) const;
	// Every group enclosing the display row expanded; whether one changed. None here.
	virtual bool ExpandAncestors(int32_t) { return false; }


	// --- Clicks, keys and cell entry (VFormGrid_input.cpp). Rows are display rows.
	// The selection a click or a key makes (kGridClick...), by the grid view's selection
	// mode; true when it changed. With inShownOnly a range selects only shown rows.
	virtual bool ClickRow(int32_t inRow, int32_t inModifier, bool inNotify, bool inShownOnly);
	// A row that exists, is shown, is no break row and is not made unselectable by the row
	// control.
	bool IsRowSelectable(int32_t inRow) const;
	// Not disabled by the row control (a break row, holding no data row, is enabled).
	bool IsRowEnabled(int32_t inRow) const;
	bool IsCellRowEnabled(int32_t, int32_t inRow) const { return IsRowEnabled(inRow); }
	// From the start row itself, down (up when backwards) to the first selectable row. With
	// wrap the walk goes on from the other end and ends after one round.
	bool FindSelectableRow(int32_t inStart, int32_t& outRow, bool inBackwards, bool inWrap);
	// The next (previous) cell that opens for entry, row after row, wrapping; false when the
	// walk came back to the start cell or found none.
	bool FindNextEnterableCell(int32_t inColumn, int32_t inRow, int32_t& outColumn, int32_t& outRow, bool inBackwards);
	// The column is enterable and has data, the row is enabled, and the before-data-entry
	// event did not refuse.
	bool CanEditCell(int32_t inColumn, int32_t inRow);
	// Opens the cell for entry (raising the column's getting-focus event); nothing while
	// another cell is edited or for a row or column that is not there.
	void BeginCellEdit(int32_t inColumn, int32_t inRow, bool inRedraw);
	bool BeginCellEditSilently(int32_t inColumn, int32_t inRow, bool inRedraw);
	// The editor of the cell (a row below 1 taken as 1; none past the rows), holding its value;
	// false when there is none to make or one is open already.
	bool CreateCellEditor(int32_t inColumn, int32_t inRow);
	// Ends the entry; with validation the value is stored first. False when a refused value
	// keeps the editor open (unless forced to close).
	bool EndCellEdit(int32_t inColumn, bool inValidate, bool inKeepKindUninformed, bool inForceClose, bool inRedraw);
	// The editor's value stored in the cell: false when nothing was stored (unchanged, not
	// made, or refused by the range, which sets outError and shows the range message).
	bool StoreEditedValue(bool& outError);
	bool CloseCellEditor(int32_t inColumn, bool inValidate, bool inKeepKindUninformed, bool inRedraw);
	// Stores a pending entry and keeps the editor open.
	bool ValidatePendingEntry();
	void SetCurrentCell(int32_t inColumn, int32_t inRow, bool inNotify);
	// The current display row and its data row.
	void SetCurrentRowNumbers(int32_t inDisplayRow);
	int32_t GetCurrentDisplayRow() const { return fCurrentDisplayRow; }
	int32_t GetCurrentDataRow() const { return fCurrentDataRow; }
	int32_t GetAnchorRow() const { return fAnchorRow; }
	bool GetEditedCell(int32_t& outColumn, int32_t& outRow) const;
	VGridInputControl* GetCellEditor() const { return fEditControl.get(); }
	// The text typed so far in the edited cell; false, the text empty, when no cell is edited.
	bool GetEditedText(ulmo::VString& outText) const;
	// The selection in the edited cell's text as uniform positions counted from 1 (end exclusive
	// plus one); -1 and -2 when no cell is edited.
	void GetTextSelection(int32_t& outStart, int32_t& outEnd) const;
	void GetSelection(int32_t& outStart, int32_t& outEnd) const override { GetTextSelection(outStart, outEnd); }
	// The edited cell's column is styled with the column's context menu on: a context click in
	// its editor shows the menu of styles.
	bool HasCellContextMenu() const;
	// The edited cell's editor has a text view, and that view holds styled text.
	bool HasTextEditor() const;
	bool IsEditorStyled() const;
	// The edited cell's text view (null without one): the styled text commands read and write it.
	ulmo::VStyledTextEditView* GetEditedTextView() const;
	// The column of the column event being raised; 0 for the list box's own events.
	int32_t GetEventColumn() const { return fEventColumn; }
	// The event raised for a column (its code is the list box's); the method's answer.
	int32_t RaiseColumnEvent(int32_t inEvent, int32_t inColumn);
	// A press on a break row's expand triangle (the hierarchical display): its group collapses
	// or expands, the inner groups following with inRecursive; whether it changed.
	virtual bool ClickBreakRow(int32_t, bool) { return false; }
	// The displayer whose controls a cell uses: its column's (controls refreshed), or for an
	// object column the column's child for the shape of the row's value; null without data.
	VGridCellDisplayer* GetCellControlsDisplayer(int32_t inColumn, int32_t inRow) const;
	// The check box a cell shows its value with: a boolean column's whose format shows check
	// boxes, or a three-state one for an integer column shown as check boxes; null otherwise.
	VGridCheckBox* GetCellCheckBox(int32_t inColumn, int32_t inRow) const;
	// The value control the cell's displayer keeps for it; null for none.
	VGridControl* GetCellValueControl(int32_t inColumn, int32_t inRow) const;
	// The displayer's check box mode for the column's format kind.
	static int32_t GetCheckBoxMode(const VGridColumn& inColumn);
	// A drop-down of its own for a cell, made as the cell's displayer makes its value control
	// (for an open list, which no rebuild of the displayer's controls may take away); null
	// when the cell shows none.
	std::unique_ptr<VGridDropDown> MakeCellDropDown(int32_t inColumn, int32_t inRow = 0) const;
	// The button a cell shows beside its text: a toggle button over its units, else an
	// alternate button when it has one; null otherwise.
	VGridControl* GetCellButton(int32_t inColumn, int32_t inRow) const;
	// The first column's expand triangle, showing the break row's state; null without data.
	VGridControl* GetBreakRowItem(const GridHierarchyCell& inCell) const;
	// The triangle's frame in a break row's cell: from 1 pixel in, 30 more a level below the
	// top, to the cell's right.
	static ulmo::VRect GetBreakItemBounds(const ulmo::VRect& inCell, int32_t inLevel);
	// The control shows the value in the font and colour, sized for the cell.
	static void PrepareCellControl(VGridControl& ioControl, const ulmo::VRect& inCell, const VGridCellValue* inValue, const VGridFont& inFont,
		const ulmo::VColor& inTextColor);
	// The same in the colours the displayer holds for the cell being drawn.
	static void PrepareCellControl(VGridControl& ioControl, const ulmo::VRect& inCell, const VGridCellValue* inValue, const VGridFont& inFont,
		const VGridCellDisplayer& inColors);
	// The control lent to the pane at the cell and drawn, with its title when it is the cell's
	// content.
	static void DrawCellControl(VGridControl& ioControl, ulmo::VCellScrolledView& ioFrame, const ulmo::VRect& inCell);
	// The control lent to the pane at the cell for a press at a point of the pane; whether it
	// took the press. Its change message comes back through FrameMessage meanwhile.
	bool PressCellControl(VGridControl& ioControl, ulmo::VCellScrolledView& ioFrame, const ulmo::VRect& inCell, int32_t inColumn, int32_t inRow,
		const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint);
	// The call made with the control lent to the pane at the cell, as the control of the
	// cell's column and row: its messages meanwhile are that cell's.
	bool RunLentControl(VGridControl& ioControl, ulmo::VCellScrolledView& ioFrame, const ulmo::VRect& inCell, int32_t inColumn, int32_t inRow,
		const std::function<bool()>& inCall);
	// The call made with the control as that cell's pressed one (lent by the caller).
	bool RunPressedControl(VGridControl& ioControl, int32_t inColumn, int32_t inRow, const std::function<bool()>& inCall);
	// A key for the current cell's control: a space ticks its check box (onDataChange);
	// whether the control took it.
	bool KeyCellControl(const ulmo::VKeyEvent& inEvent);
	// The control's state written into the cell of a shown row (onDataChange when it changed
	// the value).
	void ApplyControlToCell(VGridControl& ioControl, int32_t inColumn, int32_t inRow);
	// The list of the drop-down opened or closed by its control.
	int32_t SetOpenDropDown(VGridControl* inOpen) override;
	// The column at the position when it has data; null otherwise.
	VGridColumn* GetColumnWithData(int32_t inColumn) const;
	// An object column's value at a shown row; null for another value or row.
	std::unique_ptr<VGridCellValue> GetObjectCellValue(VGridData& inData, int32_t inRow) const;
	// Opens the list of the cell's drop-down below the cell (its current item the cell's);
	// false when the cell has no drop-down with items or the list box is in no window. The
	// input context hands the window's presses to the list while it is open.
	bool OpenCellDropDown(int32_t inColumn, int32_t inRow);
	// The list of the drop-down held for its cell shown; false when it has no items or no
	// window.
	bool ShowCellDropDown();
	void CloseCellDropDown();
	// The cell Tab moved to opens: its list when it must take a value of it, else its editor.
	void OpenCellForEntry(int32_t inColumn, int32_t inRow);
	// The list of the open drop-down; null when none is open.
	ulmo::VDropDown* GetCellDropDownList() const;
	// An open list takes the key: Tab chooses its current item and goes on to the next
	// enterable cell (Shift+Tab the previous one). False when no list is open.
	bool KeyCellDropDown(const ulmo::VKeyEvent& inEvent);
	// The cell whose list is open; false when none.
	bool GetDropDownCell(int32_t& outColumn, int32_t& outRow) const;
	// An open list: a press on a row chooses it, elsewhere it closes.
	void PopUpClick(const ulmo::VPoint& inGlobal) override;
	void ClosePopUp() override { CloseCellDropDown(); }
	ulmo::VWindow* GetPopUpWindow() const override;
	double GetPopUpRowHeight() const override { return ulmo::VDropDown::kRowHeight; }
	// The window a cell's list belongs to.
	ulmo::VWindow* GetDropDownParentWindow() const;
	// Writes the cell of a data row through the column's data; whether it was written.
	virtual bool SetCellValue(int32_t inColumn, int32_t inDataRow, const VGridCellValue& inValue);
	// Before an entry opens in the cell of the data row: whether the kind lets it be edited
	// now (a record list box loads the row's record for writing); with inAlert a refusal is
	// told to the user. After the entry closed, the kind lets go of what it took for it.
	virtual bool LoadRowForEdit(int32_t, int32_t, bool) { return true; }
	virtual void ReleaseEditRow(int32_t, bool) {}
	// The kind's current row follows the current cell.
	virtual void SetCurrentRow(int32_t, bool) {}
	// A double press on a row: the kind's action for it; whether it ran one.
	virtual bool RunDoubleClickAction() { return false; }
	// The list box's rectangle's top left corner in the form: the origin of the view.
	ulmo::VPoint GetViewOrigin() const;
	// The row (1-based, of the view) and column under a form point, both 0 unless the point is
	// on a cell of a row.
	int32_t FindDataCellAt(int32_t inX, int32_t inY, int32_t& outColumn) const;
	// The event information of a mouse event at the form point: "mouseX", "mouseY", "cell"
	// and "row" under it (0 for none), and "cellRect", "gridRect" (the cells' panes) and
	// "rowRect", in form coordinates. The kinds add their own.
	virtual void FillEventInfo(int32_t inX, int32_t inY, ulmo::VJSONObject& ioInfo) const;
	// A list box takes the focus when its grid view may (its "focusable" setting).
	bool CanTakeFocus(int32_t inMode, int32_t inRow, const void* inEvent, bool inPageCheck) const override;
	// The form's keys reach the grid view's handling below; Tab with no cell open moves on.
	int32_t KeyDown(uint32_t inKey, uint32_t inModifiers) override;
	// A click armed for entry opens its cell once the double-click time has passed; the
	// expressions the styled cells noted are evaluated, and the list box drawn again when a
	// value they show changed.
	void Idle() override;
	ulmo::VDocCacheQzExp* GetExpressionCache() const override { return fExpressionCache.Get(); }
	int32_t MouseDownInCell(ulmo::VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	int32_t MouseDownInRowHeader(ulmo::VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override
	{
		return MouseDownInCell(ioFrame, inColumn, inRow, inEvent, inPoint);
	}
	int32_t KeyDown(const ulmo::VKeyEvent& inEvent, bool& outHandled) override;
	// 1 ends an open entry; 671 fits the column to its best width (at least 10 pixels), the
	// column-resize event raised at once; the scroll messages (3 to 9) scroll the grid view.
	int32_t FrameMessage(int32_t inMessage, int32_t inColumn) override;
	// A scroll message (kGridMessageScrollStepsAcross to kGridMessageScrollPixelsDown) done on
	// the grid view, drawn again; whether it moved. Other messages do nothing.
	bool ScrollByMessage(int32_t inMessage, int32_t inData);

	// --- Controller answers
	int32_t FindCursorInColHeader(ulmo::VCellScrolledView& ioFrame, const ulmo::VPoint& inPoint, int32_t& outCursor) override;
	int32_t FindCursorInColFooter(ulmo::VCellScrolledView& ioFrame, const ulmo::VPoint& inPoint, int32_t& outCursor) override;
	int32_t AllowsStyledTextTools(bool& outAllows) override;
	int32_t InvalidateArea(const ulmo::VRect& inArea) override;
	int32_t ViewColumnsInserted(int32_t inFirst, int32_t inCount) override;
	int32_t ViewColumnsDeleted(int32_t inFirst, int32_t inCount) override;
	int32_t GetDatabase(VQzDatabase*& outDatabase) override;
	// From the form's database, else from the application's; refused when there is neither.
	int32_t GetChoiceList(int32_t inNumber, VTree*& outList) override;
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
	// A footer shows its variable's value through the footer's format, in its font (an
	// automatic alignment right for numbers).
	int32_t PaintColFooterBackground(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const ulmo::VRect& inRect,
		uint16_t inFlags) override;
	int32_t PaintColFooterContent(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const ulmo::VRect& inRect,
		uint16_t inFlags) override;
	// A press on a column's footer, on a locked column's or in the footers past the last
	// column raises the footer-click event.
	// A header click (the header pane hands it on once the button is up and no column was
	// dragged): "onHeaderClick" for the column; unless refused, a sortable list box sorts by
	// the column the other way and raises "onAfterSort". A right press raises the click only.
	int32_t MouseDownInColHeader(ulmo::VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	int32_t MouseDownInColFooter(ulmo::VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	int32_t MouseDownInForeColFooter(ulmo::VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	int32_t InvalidateOwner() override;
	int32_t UpdateOwner() override;
	// A body cell's text measured with the column's displayer in its font (a row's own font
	// style applied); 0 high for a row without data (VFormGrid_measure.cpp).
	int32_t MeasureCell(int32_t inColumn, int32_t inRow, ulmo::VRect& ioRect) override;
	int32_t GetCellBestSize(int32_t inColumn, int32_t inRow, double& outWidth, double& outHeight) override;
	// The rows sized to their content follow the visible part, the columns' changes
	// (inContentChanged: the data changed) and the automatic setting.
	void RefreshAutomaticRowHeights(bool inContentChanged);
	// A named format becomes its text through the form's language context.
	int32_t ResolveCellFormat(ulmo::VString& ioFormat, int32_t inValueKind) override;
	// A font's style sheet as the database's style sheets give it: name, size and face bits
	// (VGridFont's); refused without a database or for a font naming no style sheet
	// (VFormGrid_styles.cpp).
	int32_t ResolveStyleSheetFont(const VGridFont& inFont, ulmo::VString& outName, double& outSize, int32_t& outFace) override;

protected:
	// The list box's own variable replaced (SetItemVariable).
	virtual void SetListBoxVariable(VDataSource* inVariable) { SetDataSource(inVariable); }
	// The grid view from the description's "view" element, once.
	void BuildGridView();
	// The columns', headers', footers' and the view's fonts completed from their style sheets.
	void CompleteStyleSheetFonts(VGridView& ioGrid) const;
	bool DesignatesListBox(const VFormObjectRef* inRef) const;
	void SetRowCount(int32_t inCount);
	// The grid view's row count changed.
	virtual void DoRowCountChanged(int32_t) {}
	// The kind reorders its rows by the keys (validated); whether it did. A kind whose rows
	// the list box does not order itself leaves them.
	virtual bool DoSortRows(const std::vector<GridSortKey>&) { return true; }

private:
	std::vector<int32_t> FindDesignatedColumns(const VFormObjectRef& inRef) const;
	std::unique_ptr<VGridCellValue> GetMeasuredCell(int32_t inColumn, int32_t inRow, VGridFont& outFont) const;
	int32_t FindCursorAtColumnEdge(ulmo::VCellScrolledView& ioFrame, const ulmo::VPoint& inPoint, int32_t& outCursor) const;
	// The cell being edited now stands in that column (the edit position only when the column
	// and the row are there).
	void MoveEditedColumn(int32_t inColumn);
	// The cell pane's height, 0 before the grid view is built.
	double GetCellsHeight() const;
	// The furthest vertical position: the rows' end at the cell pane's bottom, 0 when they fit.
	double GetMaxScrollY() const;
	// The view follows the list box's position as far as its content goes.
	void ApplyScrollToView();

	bool fGridViewReady = false;
	std::unique_ptr<VGridModel> fModel;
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
	bool fPrinting = false;
	// The scroll bars shown before a printed part hid them.
	bool fPrintShowsVBar = false;
	bool fPrintShowsHBar = false;
	std::vector<GridSortKey> fSortKeys;
	std::pair<int32_t, int32_t> fLastColumnMove{ 0, 0 };
	int32_t fViewRefreshes = 0;
	ulmo::VRefPtr<ulmo::VJSONObject> fPendingLayout;
	// Clicks, keys and entry.
	void DrawCellEditor(ulmo::VGraphicContext& inContext);
	void RaiseSelectionChange();
	// A press on a cell's check box: the value takes its next state (onDataChange).
	bool ClickCellControl(VGridColumn& ioColumn, int32_t inColumn, int32_t inRow, ulmo::VCellScrolledView& ioFrame, const ulmo::VMouseEvent& inEvent,
		const ulmo::VPoint& inPoint);
	// A press (in the grid view's coordinates) on a scroll bar the grid view draws: on the
	// track before or after the thumb the content moves a page; on the thumb a drag begins,
	// which DragScrollThumb follows until the release. Whether the press was on a bar.
	bool PressScrollBar(const ulmo::VPoint& inPoint);
	// The content placed where the dragged thumb puts it; false when no thumb is dragged.
	bool DragScrollThumb(const ulmo::VPoint& inPoint);
	// The row selected alone and brought into view.
	void SelectRowAlone(int32_t inRow);
	int32_t fAnchorRow = 0;
	int32_t fCurrentDataRow = 0;
	int32_t fCurrentDisplayRow = 0;
	// Runs the queue's operations and empties it; whether one changed what is shown.
	bool RunQueue(std::vector<std::unique_ptr<VGridAsyncOperation>>& ioQueue);
	std::vector<std::unique_ptr<VGridAsyncOperation>> fQueueBeforeRefresh;
	std::vector<std::unique_ptr<VGridAsyncOperation>> fQueueAfterRefresh;
	int32_t fEditColumn = 0;
	int32_t fEditRow = 0;
	bool fClickedWhileEditing = false;
	// The last press in the cells, for the click that opens its cell once settled.
	std::unique_ptr<VGridEventRecorder> fEventRecorder;
	// The values of the expressions of the styled cells, evaluated outside drawing; only in a
	// form context.
	ulmo::VRefPtr<ulmo::VDocCacheQzExp> fExpressionCache;
	int32_t fEventColumn = 0;
	std::unique_ptr<VGridInputControl> fEditControl;
	// Drags.
	// A plain press on a cell may start a drag of its value and of its row; whether one ran.
	bool TrackCellDrag(int32_t inColumn, int32_t inRow, const ulmo::VMouseEvent& inEvent);
	std::unique_ptr<ulmo::VUUID> fDragId;
	int32_t fDropRow = -1;
	int32_t fDropColumn = -1;
	int32_t fDropIndicator = kGridDropNone;
	std::pair<int32_t, int32_t> fLastRowMove{ 0, 0 };
	// The drop of the own row waiting for the drag's end.
	ulmo::VRefPtr<ulmo::VDragAndDrop> fPendingRowDrop;
	ulmo::VMouseEvent fPendingRowDropEvent;
	// The arrays a result's values go into, kept open while it loads (each with whether it
	// took a value of the result).
	std::vector<std::pair<std::unique_ptr<VDataSource_array>, bool>> fResultArrays;
	// The drop-down whose list is open (it holds the list), and its cell.
	std::unique_ptr<VGridDropDown> fDropDownControl;
	// A drop-down whose list closed while it was handling a press, kept until the press ends.
	std::unique_ptr<VGridDropDown> fClosedDropDown;
	// The control lent to a cell for a press, and its cell.
	VGridControl* fPressedControl = nullptr;
	int32_t fPressedColumn = 0;
	int32_t fPressedRow = 0;
	int32_t fDropDownColumn = 0;
	int32_t fDropDownRow = 0;
	// The scroll bar thumb being dragged: its bar, the pointer's and the content's positions
	// at the press, and the content's pixels per pixel of track.
	struct ThumbDrag {
		bool fActive = false;
		bool fVertical = false;
		double fPressedAt = 0;
		double fPressedPosition = 0;
		double fScale = 0;
	} fThumbDrag;
	// A stored text that the column's choice list gets when it inserts automatically.
	void InsertIntoChoiceList(int32_t inColumn, const VGridCellValue& inValue);
};
