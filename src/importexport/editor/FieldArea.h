#pragma once

// The field area of the import and export editors: a header pane with one field row per row
// of the controller (an exported item, or a column of the imported file with the field it goes
// to), laid out from left to right, over the preview of the data, each value drawn under the
// row that reads or writes it. Dragging a row's right edge widens it on screen or, in the
// fixed-width format, changes the characters of its column. The area is a plug-in pane of the
// older toolkit's views: a splitter holds the header pane, parent of the rows, over the
// preview. Area coordinates are pixels from the area's top left corner moved by the sideways
// scroll (the rows' coordinates in the header pane).

#include "forms/objects/VFormObject_Plugin.h"
#include "oldtoolkit/views/VPlugIn.h"
#include "oldtoolkit/views/VToolkitViews.h"
#include "platform/base/VString.h"
#include "platform/paint/VFont.h"
#include "platform/paint/VRect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ulmo {
class VGraphicContext;
}
class CODBC_IE;
class IE_Field;
class IE_PlugIn;
class IE_SplitFrameDragger;
class IE_Settings;
class IE_WidthBox;
class ImportExportDelegate;
class VQzDialog;

// The small arrow of the field rows' menu: a triangle 6 pixels wide, 3 high, at (x + 2, y + 4).
void DrawPopupArrow(ulmo::VGraphicContext& inContext, double inX, double inY);

// The preview lines at most, whatever the records.
constexpr int32_t kIEPreviewMaxLines = 50;
// A variable-width row is never dragged narrower.
constexpr int32_t kIEMinRowWidth = 25;

// One field row in the header pane: its place and width, its selection and the value-type
// icon it shows. Its converter is the controller's row of the same position. The kinds draw
// themselves, answer a press on their parts and show their own field menu.
// A row is a view of the header pane, 1 pixel below its top, as high as the pane less 2.
class IE_ItemView : public oldulmo::VView {
public:
	explicit IE_ItemView(IE_PlugIn& inArea);
	~IE_ItemView() override;

	bool IsSelected() const { return fSelected; }
	// In fixed-width text: the command of the row's width box (from 1000, in row order); 0
	// in the other formats.
	int32_t GetWidthBoxCommand() const;
	// The width box of a fixed-width row, bound to that command: the row as wide as its
	// characters.
	void AddWidthBox(int32_t inCommand);
	void RemoveWidthBox();
	IE_WidthBox* GetWidthBox() const { return fBox.get(); }
	// The row's place among the rows, from 0.
	size_t GetPosition() const { return fPosition; }
	IE_PlugIn& GetArea() const { return fArea; }
	// The controller's row of the row's position; none past the last.
	IE_Field* GetConverter() const;

	// The value kind whose icon the row shows (kIEKindAlpha to kIEKindBlob); -1 for none.
	void SetTypeIcon(ulmo::sWORD inKind) { fTypeIcon = inKind; }
	ulmo::sWORD GetTypeIcon() const { return fTypeIcon; }

	// The drag of the row's right edge, for a press on it: the row's width on screen, or in
	// fixed-width text its characters (a fixed-width import's last row first leaves the rest
	// of the record to a new empty column).
	std::unique_ptr<IE_SplitFrameDragger> TrackEdge();
	// The part of the row under a point of the row (EIERowPart).
	virtual int32_t HitTestPart(const ulmo::VPoint& inPoint) const;
	// A press away from the row's edges (row coordinates): with Control the row's selection
	// is toggled, with Shift the rows from the first selected one to it are selected, else
	// it alone; a press on the menu button, or held, shows the field menu.
	bool MouseDown(const oldulmo::VMouseClick& inClick) override;
	// The width typed in the row's box (its command): the area's rules apply it.
	bool Notify(oldulmo::VFrame* inSender, int32_t inCommand, int32_t inValue) override;
	// A right click (row coordinates); whether the row took it. Export rows offer the display
	// formats of their kind.
	virtual bool ContextClick(const ulmo::VPoint& /*inPoint*/) { return false; }
	// The menu choosing what the row shows, at the area's point: nothing while the rows come
	// from a form.
	void ShowFieldMenu(const ulmo::VPoint& inWhere);
	// The name the row shows: its item's display name, with the table for a field of another
	// table than the settings'; for a row that maps nothing, the kind's text for it.
	ulmo::VString GetRowName() const;
	// The row's full name for the tip at a point of the row; false for no tip. The tip then
	// counts as shown until HideTip.
	virtual bool ShowFullNameTip(const ulmo::VPoint& inPoint, ulmo::VString& outTip);
	void HideTip() { fTipShown = false; }
	// The mouse over the row (row coordinates): the cursor asked there (VCursor), none on the
	// first row's left edge.
	void SetCursorForShape(const ulmo::VPoint& inPoint) { MouseMoved(inPoint); }
	virtual void MouseMoved(const ulmo::VPoint& inPoint);
	// The mouse has left the row: its tip goes.
	void MouseLeft() { HideTip(); }
	bool IsTipShown() const { return fTipShown; }
	// The converter's value kind.
	virtual void SetValueKind(ulmo::sWORD inKind);
	// The converter in place of the row's, at its place among the controller's rows; the
	// row's icon follows its kind.
	void SetConverter(std::unique_ptr<IE_Field> inConverter);

	// The row's header, in the header pane's coordinates, and its width box.
	void Draw(ulmo::VGraphicContext& ioContext, const ulmo::VRect& inVisible) override;
	// The row's text of the block's line inLine, in its cell; false when the row lies right of
	// inClipRight (the rows after it need not draw).
	bool DrawPreviewCell(ulmo::VGraphicContext& inContext, size_t inLine, double inLineHeight, double inTop, double inClipLeft, double inClipRight) const;

protected:
	friend class IE_PlugIn;
	// The kind's own menu (ShowFieldMenu has checked the rows may change).
	virtual void DoShowFieldMenu(const ulmo::VPoint& inWhere) = 0;
	// The kind of the icon of the row's converter (-1 for none); set again as the rows follow
	// the controller's.
	virtual ulmo::sWORD GetIconKindOfConverter() const;
	// The name line and the menu mark, in the row's box of that height.
	void DrawHeader(ulmo::VGraphicContext& inContext, double inHeight) const;
	// The name of a row whose converter maps nothing: the converter's title.
	virtual ulmo::VString GetUnmappedName(const IE_Field& inConverter) const;
	// The row's name, as the tip shows it.
	ulmo::VString GetNameTip() const;

	IE_PlugIn& fArea;

private:
	bool fSelected = false;
	bool fTipShown = false;
	std::unique_ptr<IE_WidthBox> fBox;
	size_t fPosition = 0;
	ulmo::sWORD fTypeIcon = -1;
};

// The width box of a fixed-width row, in the row under its name: the row's characters, typed
// in digits (five at most).
class IE_WidthBox : public oldulmo::VEditBox {
public:
	IE_WidthBox(IE_ItemView& inRow, int32_t inCommand);
	// Its place in the row: 15 pixels wide for up to 9 characters, else 30.
	void Place();
	// The box in the row's coordinates, with the caret while it is edited.
	void Draw(ulmo::VGraphicContext& ioContext, const ulmo::VRect& inVisible) override;

protected:
	bool AcceptsChar(uint32_t inKey) const override { return inKey >= '0' && inKey <= '9'; }

private:
	IE_ItemView& fRow;
};

// An exported column: its menu chooses the field it writes (never none), its right click the
// display format of its kind.
class IE_ExportItemView : public IE_ItemView {
public:
	using IE_ItemView::IE_ItemView;
	bool ContextClick(const ulmo::VPoint& inPoint) override;

protected:
	void DoShowFieldMenu(const ulmo::VPoint& inWhere) override;
};

// A column of the imported file: its menu chooses the field it goes to or none, or, for a new
// table, the kind of the field made for it.
class IE_ImportItemView : public IE_ItemView {
public:
	using IE_ItemView::IE_ItemView;

protected:
	void DoShowFieldMenu(const ulmo::VPoint& inWhere) override;
	// A column of a table field shows the field's kind.
	ulmo::sWORD GetIconKindOfConverter() const override;
	// A column imported into no field: the text of the menu's entry for it, or, for a new
	// table, the column's title (the name of the field made for it).
	ulmo::VString GetUnmappedName(const IE_Field& inConverter) const override;
};

// A column of a data source's table read: the engine reads it in the kind the row is given.
class IE_ODBCImportItemView : public IE_ImportItemView {
public:
	using IE_ImportItemView::IE_ImportItemView;
	void SetValueKind(ulmo::sWORD inKind) override;
};

// The column of a data source's table that an ODBC export writes.
struct IE_ODBCTargetColumn {
	ulmo::sWORD fNumber = 0; // 1-based, in the table
	ulmo::VString fName;
	ulmo::sLONG fSQLType = 0;
	ulmo::sLONG fSize = 0;
};

// A column of the data source's table an ODBC export writes: its field on a first line, the
// column's name on a second; the tip of the second line names the column with its size.
class IE_ODBCExportItemView : public IE_ExportItemView {
public:
	using IE_ExportItemView::IE_ExportItemView;
	const IE_ODBCTargetColumn& GetTargetColumn() const { return fColumn; }
	void SetTargetColumn(IE_ODBCTargetColumn inColumn) { fColumn = std::move(inColumn); }
	// Part kIERowTargetLine: the band of the column's name.
	int32_t HitTestPart(const ulmo::VPoint& inPoint) const override;
	bool ShowFullNameTip(const ulmo::VPoint& inPoint, ulmo::VString& outTip) override;
	void Draw(ulmo::VGraphicContext& ioContext, const ulmo::VRect& inVisible) override;

protected:
	// A field chosen feeds the column and the next row becomes current; a menu dismissed
	// leaves the column fed by nothing.
	void DoShowFieldMenu(const ulmo::VPoint& inWhere) override;
	// The icon of the field or variable that feeds the column; none while nothing does.
	ulmo::sWORD GetIconKindOfConverter() const override;

private:
	IE_ODBCTargetColumn fColumn;
};

// The cursors of the window manager a row shows: the arrow, and the horizontal resize over
// an edge.
constexpr int32_t kIEArrowCursor = 0;
constexpr int32_t kIEResizeCursor = 13;

// The first command of the width boxes.
constexpr int32_t kIEFirstWidthBoxCommand = 1000;

// The preview under the rows: one line per record, at most kIEPreviewMaxLines. Its document
// is as wide as the rows and as high as the lines shown.
class IE_FileView : public oldulmo::VScrolledView {
public:
	IE_FileView(oldulmo::VView* inParent, IE_PlugIn& inArea);
	// The height of the lines shown: min(|records|, 50) lines of the preview font's height + 1.
	void UpdateExtent();
	int32_t GetExtentHeight() const { return GetDocumentHeight(); }
	// The visible lines' cells, each row drawing its own (the splitter's coordinates).
	void Draw(ulmo::VGraphicContext& ioContext, const ulmo::VRect& inVisible) override;
	// The lines within inVisible (the parent's coordinates moved by both origins).
	void DrawLines(ulmo::VGraphicContext& ioContext, const ulmo::VRect& inVisible);
	// A click deselects every row.
	bool MouseDown(const oldulmo::VMouseClick& inClick) override;
	// The rows' extent sideways: the right edge of the last row (0 without rows).
	int32_t GetScrollWidth() const { return GetDocumentWidth(); }
	void SetScrollWidth(int32_t inWidth) { SetDocumentSize(inWidth, GetDocumentHeight(), false); }
	const ulmo::VFont& GetFont() const { return fFont; }
	// The height of a line: the font's, and 1 for the line under it.
	double GetLineStep() const;
	// The first line the vertical origin shows, the lines the view holds whole, and the last
	// line shown whole (from 0).
	int32_t GetFirstVisibleLine() const { return int32_t(GetScrollY() / GetLineStep()); }
	int32_t CountWholeVisibleLines() const { return int32_t(GetHeight() / GetLineStep()); }
	int32_t GetLastWholeLine() const { return int32_t((GetScrollY() + GetHeight()) / GetLineStep()) - 1; }

private:
	IE_PlugIn& fArea;
	ulmo::VFont fFont;
};

// The header pane over the preview: the field rows side by side, a separator along its
// bottom edge.
class IE_TopView : public oldulmo::VScrolledView {
public:
	IE_TopView(oldulmo::VView* inParent, IE_PlugIn& inArea);
	// The area the rows may take.
	static constexpr int32_t kScrollWidth = 1500;
	static constexpr int32_t kScrollHeight = 48;
	// The rows (its children) in the order of the area's.
	void ArrangeRows(const std::vector<std::unique_ptr<IE_ItemView>>& inRows);
	// The rows within the horizontal range of inVisible (the splitter's coordinates), then the
	// separator along it.
	void Draw(ulmo::VGraphicContext& ioContext, const ulmo::VRect& inVisible) override;

private:
	IE_PlugIn& fArea;
};

// The area's content: the header pane on top, the preview in the rest.
class IE_ViewSplitter : public oldulmo::VViewSplitter {
public:
	using oldulmo::VViewSplitter::VViewSplitter;
};

// The drag of a row's right edge, for one press of the mouse, over the preview: Track with
// each movement, then End as the button is released.
class IE_SplitFrameDragger : public oldulmo::VDragger {
public:
	IE_SplitFrameDragger(IE_PlugIn& inArea, size_t inRow);

	// The mouse moved horizontally by inMovement pixels.
	void Track(int32_t inMovement) override;
	// The mouse past the visible part of the rows by inAmount pixels (negative: left of it):
	// while nothing is pending and the row keeps its minimum, the splitter is asked to scroll
	// by the amount and the row widens by what it scrolled, which is answered.
	int32_t AutoScroll(int32_t inAmount) override;
	size_t GetRow() const { return fRow; }

protected:
	// Pending plus the movement, less what the 25-pixel minimum keeps back: the amount the row
	// may change by now.
	int32_t TakeAmountOverMinimum(int32_t inMovement);

	IE_PlugIn& fArea;
	size_t fRow;
	int32_t fPending = 0;
};

// Fixed-width export: the row's width in characters follows the edge, snapped to whole
// characters.
class IE_ExportFxFrameDragger : public IE_SplitFrameDragger {
public:
	using IE_SplitFrameDragger::IE_SplitFrameDragger;
	void Track(int32_t inMovement) override;
	void End() override;
};

// Fixed-width import: the columns share the record, so the edge moves characters between the
// row and the next; a column left with none goes at the release.
class IE_ImportFxFrameDragger : public IE_SplitFrameDragger {
public:
	using IE_SplitFrameDragger::IE_SplitFrameDragger;
	void Track(int32_t inMovement) override;
	void End() override;
};

class IE_PlugIn : public oldulmo::VPlugIn {
public:
	explicit IE_PlugIn(ImportExportDelegate& inController);
	~IE_PlugIn() override;

	ImportExportDelegate& GetController() const { return fController; }
	IE_Settings& GetSettings() const;
	// The width of "m" in Courier 12 points, the unit of a fixed-width row.
	float GetCharWidth() const { return fCharWidth; }
	int32_t GetLineHeight() const { return fLineHeight; }
	// One line of names; two when the rows have targets, or their width boxes (fixed-width
	// text).
	int32_t GetHeaderHeight() const;
	// The width box of a fixed-width row, in area coordinates: 15 pixels wide for up to 9
	// characters, else 30.
	ulmo::VRect GetWidthBoxRect(size_t inRow) const;
	const ulmo::VFont& GetRowFont() const { return fRowFont; }
	IE_FileView& GetFileView() const { return *fFileView; }
	IE_TopView& GetTopView() const { return *fTopView; }
	IE_ViewSplitter& GetSplitter() const { return *fSplitter; }

	// The rows, as many as the controller's, each kept in its place; a fixed-width row is its
	// characters x character width + 8 wide, a new row 100. Each shows the icon of its
	// converter's kind.
	void SyncRows();
	// The width boxes of the fixed-width format given to the rows (commands from
	// kIEFirstWidthBoxCommand in row order, each row as wide as its characters), or taken
	// away.
	void ShowFixedWidths(bool inShow);
	const std::vector<std::unique_ptr<IE_ItemView>>& GetItemViews() const { return fRows; }
	const IE_ItemView& GetItemView(size_t inRow) const { return *fRows.at(inRow); }
	IE_ItemView& GetItemView(size_t inRow) { return *fRows.at(inRow); }
	size_t CountRows() const { return fRows.size(); }
	// The converter of a row: the controller's row of that position (none past the last).
	IE_Field* GetConverter(size_t inRow) const;
	// The characters of a fixed-width row: its column's width (10 for a row of no column);
	// an export column of none writes its kind's default width.
	int32_t GetRowChars(size_t inRow) const;
	// The pixel width of a fixed-width row of that many characters.
	int32_t PixelWidthOfChars(int32_t inChars) const;
	// The characters a fixed-width row that many pixels wide holds (0 when negative).
	int32_t CharsOfPixelWidth(int32_t inPixels) const;
	bool IsFixedWidth() const;

	void SetRowWidth(size_t inRow, int32_t inPixels);
	// The row's selection set, the row current when selected (none when deselected).
	void SelectRow(size_t inRow, bool inSelected);
	// The field of the table, or the variable of that name, taken by the rows as the area's
	// kind takes a field chosen in the list: an export inserts a row for it after the current
	// row (at the end without one); an import's current column goes to it; an ODBC export's
	// current column (the first without one) is fed by it. The row after it becomes current
	// (the new row itself on export). The converter that took it; none when the format
	// carries no such field or no row is left to take it.
	virtual IE_Field* InsertRow(ulmo::sWORD inTable, ulmo::sWORD inField, const ulmo::VString& inName) = 0;
	// The row fed anew: by the variable of that name, else by the table's field; nothing for
	// no such row or a field the format does not carry. Every row deselected.
	void AddMappingRow(size_t inRow, ulmo::sWORD inTable, ulmo::sWORD inField, const ulmo::VString& inName);
	// Every row from inFrom on placed right after the one before it.
	void PlaceRowsFrom(size_t inFrom);
	void SelectOnly(size_t inRow);
	// Every row from the first selected one to inRow, in either direction, inRow current;
	// inRow alone when none is selected.
	void SelectRowRange(size_t inRow);
	void DeselectAll();

	// --- The display formats of the selected rows ("a_FormAlpha", "a_FormNum", "a_FormBool",
	// "a_FormDate", "a_FormTime"; an import's "a_FormBool" alone)
	// Each popup enabled while a selected row is of its kinds (the text, number and boolean
	// popups never in XML), showing the format they share (none when two differ).
	void SyncFormatControls();
	// The popup's format given to each selected row of its kinds: its text (number 0) or, for
	// dates and times, its element number (no text).
	void ApplyFormatToSelectedRows(const char* inPopup);

	// The field menu of a row at the point (area coordinates): the field chosen goes to the
	// row (on import the no-field entry clears it).
	void ShowFieldMenu(size_t inRow, int32_t inX, int32_t inY);
	// A right click at the point (area coordinates): the menu of the row under it; whether a
	// row took it.
	bool ContextClick(int32_t inX, int32_t inY);
	// The point of the area in the window's coordinates, for the menus shown.
	ulmo::VPoint AreaToWindow(const ulmo::VPoint& inPoint) const;
	// The tip of the row under a point of the header, empty elsewhere.
	ulmo::VString GetTipAt(int32_t inX, int32_t inY) const;

	// Fixed-width import: the current row split in two columns (12 characters give 10 and 2,
	// 7 give 4 and 3); false, nothing changed, when the row has 2 characters or fewer or the
	// area is an export's.
	virtual bool SplitCurrentRow() { return false; }
	// Fixed-width import: a new last column of no characters, its row 0 pixels wide.
	void AppendEmptyRow();
	// A fixed-width import column removed with its row; the neighbour keeps nothing of it.
	void RemoveColumn(size_t inRow);
	// The engine reads or counts again (the preview shows the new columns).
	void RewindEngine();

	// The row whose edge a press at inX (area coordinates, in the header or the preview)
	// moves: the row ending there or, on a row's left edge, the one before it; the press must
	// lie within 3 pixels of the edge. False elsewhere.
	bool FindEdgeAt(int32_t inX, size_t& outRow) const;
	// The row under inX in the header pane; false past the last.
	bool FindRowAt(int32_t inX, size_t& outRow) const;
	// A press: on an edge the drag of it begins (the right edge of the last fixed-width import
	// row first appending an empty column); on a row's menu button the field menu shows; on a
	// row it selects it (with inExtend, the rows from the first selected one to it; with
	// inToggle, its selection toggled); in the preview it deselects every row.
	void MouseDown(int32_t inX, int32_t inY, int32_t inClickCount, bool inExtend = false, bool inToggle = false);
	void MouseMove(int32_t inX) { TrackTo(inX); }
	void MouseUp() { EndTracking(); }
	bool IsDragging() const { return GetTracker() != nullptr; }

	// --- The keyboard. A width box being edited takes digits, Backspace and Delete; Return,
	// Enter or Tab give its width to the row (a press elsewhere does too), Escape leaves it
	// as it was. Otherwise Delete and Backspace remove the selected rows (the current one
	// when none is). Whether the key was taken.
	bool KeyDown(uint32_t inKey, uint32_t inModifiers) override { return AreaKeyDown(inKey, inModifiers); }
	bool PaneKeyDown(uint32_t inKey, uint32_t inModifiers) override;
	// The row whose width box is being edited; npos for none.
	size_t GetEditedWidthBox() const;
	// The text the edited width box shows (empty while none is edited).
	std::string GetWidthBoxText() const;
	using oldulmo::VView::MouseDown;
	using oldulmo::VView::Notify;
	// The width typed in the box of that command (from kIEFirstWidthBoxCommand): the row's
	// column takes it as the controller's rules allow (an import's 0 removes the column,
	// its last column narrowed leaves the rest to a new one). A width refused beeps and the
	// box shows the old one again. False for a refused width or another command.
	bool Notify(int32_t inCommand, ulmo::sLONG inValue);

	// The pane within inArea (its own coordinates): the splitter, and the scroll bar.
	void Draw(ulmo::VGraphicContext& ioContext, const ulmo::VRect& inArea) override;
	// The text a fixed-width row's width box shows: what is typed while it is edited.
	ulmo::VString GetWidthBoxShown(size_t inRow, bool& outEdited) const;

	// --- The pane's events (its coordinates, not scrolled)
	void PaneMouseDown(const oldulmo::VMouseClick& inClick) override;
	bool PaneContextClick(const ulmo::VPoint& inPoint) override;
	void PaneMouseHover(const ulmo::VPoint& inPoint) override;
	void PaneMouseLeft() override;
	// The full name of the row under the point, over that row's header.
	bool PaneTipAt(const ulmo::VPoint& inPoint, ulmo::VString& outText, ulmo::VRect& outRect) override;

	// The mouse over the area without a button down (area coordinates): the cursor its views
	// ask (VCursor), -1 for none.
	int32_t MouseHover(int32_t inX, int32_t inY);

	// --- Scrolling. Sideways the rows and the preview together, over the rows' extent (the
	// preview's scroll width); up and down the preview's lines under the rows. The area's
	// coordinates above are the rows' (scrolled sideways); the form's (Area...) are
	// converted.
	int32_t GetScrollOrigin() const { return fSplitter->GetScrollX(); }
	int32_t GetContentScrollX() const override { return GetScrollOrigin(); }
	void ScrollTo(int32_t inOrigin) { fSplitter->ScrollTo(inOrigin); }
	// The preview's vertical origin, kept within its lines.
	int32_t GetVerticalOrigin() const { return fSplitter->GetScrollY(); }
	void ScrollVerticallyTo(int32_t inOrigin) { fSplitter->ScrollVerticallyTo(inOrigin); }
	// The width the area shows: the pane laid out again for it.
	void SetVisibleWidth(int32_t inWidth) override;
	// The pane inWidth by inHeight: a bar along its bottom while the rows are wider than the
	// pane, one along the preview's right side while its lines are taller than the preview;
	// the splitter in the rest, the origins kept within the extents.
	void LayoutPane(int32_t inWidth, int32_t inHeight);
	// The bar along the area's bottom, while the rows are wider than the area.
	bool HasScrollBar() const { return fHorizontalBar.IsNeeded(); }
	// The bar along the preview's right side, while its lines are taller than it.
	bool HasVerticalScrollBar() const { return fVerticalBar.IsNeeded(); }
	const oldulmo::VScrollBar& GetScrollBar(bool inVertical) const { return inVertical ? fVerticalBar : fHorizontalBar; }
	// The wheel anywhere in the area: the view under the mouse, else the preview.
	bool PaneMouseWheel(const ulmo::VPoint& inPoint, double inDeltaX, double inDeltaY) override;

protected:
	friend class IE_ItemView;
	// A row of the area's kind.
	virtual std::unique_ptr<IE_ItemView> NewItemView() = 0;
	// The header's height outside fixed-width text: one line of names.
	virtual int32_t GetBaseHeaderHeight() const { return fLineHeight + 8; }
	// The width of a fixed-width row's column that gives itself none.
	virtual int32_t GetDefaultRowChars(const IE_Field& inConverter) const = 0;
	// The drag of the right edge of fixed-width row ioRow (the row it moves may change).
	virtual std::unique_ptr<IE_SplitFrameDragger> NewFixedWidthDragger(size_t& ioRow) = 0;

	ImportExportDelegate& fController;
	std::vector<std::unique_ptr<IE_ItemView>> fRows;

	// The thumb of a scroll bar follows the mouse while it is held.
	void PaneMouseDrag(const ulmo::VPoint& inPoint) override;
	void PaneMouseUp() override;

private:
	ulmo::VFont fRowFont;
	float fCharWidth = 7;
	int32_t fLineHeight = 12;
	// The pane's content: the splitter, which owns the header pane and the preview.
	std::unique_ptr<IE_ViewSplitter> fSplitter;
	IE_TopView* fTopView;
	IE_FileView* fFileView;
	oldulmo::VScrollBar fHorizontalBar { false };
	oldulmo::VScrollBar fVerticalBar { true };

	// A press in a scroll bar (pane coordinates): a line, a page, or the thumb's drag; false
	// outside the bars.
	bool ScrollBarMouseDown(const ulmo::VPoint& inPoint);
	// The bars' origins given to the views.
	void ApplyScrollBars();
	// Whether a point of the pane lies on the splitter (the rows or the lines), not on a bar
	// or beside the header over the vertical bar.
	bool IsInContent(const ulmo::VPoint& inPoint) const;
	bool FindWidthBoxAt(int32_t inX, int32_t inY, size_t& outRow) const;
	// The mouse over the rows or the preview: each row it left hears it, the one under it
	// asks its cursor.
	void HoverViews(int32_t inX, int32_t inY);
	// Whether the box has the focus and is edited, and what is typed in it.
	bool IsFocusedBox(const IE_WidthBox& inBox) const;
	static ulmo::VString GetEditedText(const IE_WidthBox& inBox);
	// The box edited stops, what was typed forgotten.
	void CancelWidthBoxEdit();
};

// The field area of an import: its rows are the file's columns, which a fixed-width file's
// edges and splits share out.
class IE_ImportPlugIn : public IE_PlugIn {
public:
	explicit IE_ImportPlugIn(ImportExportDelegate& inController);
	bool SplitCurrentRow() override;
	IE_Field* InsertRow(ulmo::sWORD inTable, ulmo::sWORD inField, const ulmo::VString& inName) override;

protected:
	std::unique_ptr<IE_ItemView> NewItemView() override;
	int32_t GetDefaultRowChars(const IE_Field& inConverter) const override;
	std::unique_ptr<IE_SplitFrameDragger> NewFixedWidthDragger(size_t& ioRow) override;
};

// The field area of an export: its rows are the columns written, each of its own width.
class IE_ExportPlugIn : public IE_PlugIn {
public:
	explicit IE_ExportPlugIn(ImportExportDelegate& inController);
	IE_Field* InsertRow(ulmo::sWORD inTable, ulmo::sWORD inField, const ulmo::VString& inName) override;

protected:
	std::unique_ptr<IE_ItemView> NewItemView() override;
	int32_t GetDefaultRowChars(const IE_Field& inConverter) const override;
	std::unique_ptr<IE_SplitFrameDragger> NewFixedWidthDragger(size_t& ioRow) override;
};

// The field area of an import from a data source's table: its rows tell the engine the kind
// each column is read in.
class IE_ODBCImportPlugIn : public IE_ImportPlugIn {
public:
	// The engine belongs to the run.
	IE_ODBCImportPlugIn(ImportExportDelegate& inController, CODBC_IE* inEngine);
	CODBC_IE* GetODBCEngine() const { return fEngine; }

protected:
	std::unique_ptr<IE_ItemView> NewItemView() override;

private:
	CODBC_IE* fEngine;
};

// The field area of an export into a data source's table: one row per column of the table,
// each with its field and, on a second line, the column's name.
class IE_ODBCExportPlugIn : public IE_ExportPlugIn {
public:
	using IE_ExportPlugIn::IE_ExportPlugIn;
	// The rows of the table's columns (the controller's rows, one each, made first): each
	// gets its column; the first is selected and current.
	void FillODBCExportRows(const std::vector<IE_ODBCTargetColumn>& inColumns);
	IE_Field* InsertRow(ulmo::sWORD inTable, ulmo::sWORD inField, const ulmo::VString& inName) override;

protected:
	std::unique_ptr<IE_ItemView> NewItemView() override;
	// Two lines: the field, the column.
	int32_t GetBaseHeaderHeight() const override { return 2 * GetLineHeight() + 16; }
};

// The text array emptied, then filled with the strings of the list, to its first empty one.
void FillArrayFromList(VQzDialog& ioDialog, const char* inArray, ulmo::sLONG inList);
// The text array emptied, then filled with the database's named formats ("|" and the name,
// in name order) and the strings of the list.
void FillFormatArray(VQzDialog& ioDialog, const char* inArray, ulmo::sLONG inList, std::vector<ulmo::VString> inNamedFormats);
// The lists of the date and time formats, by their numbers.
constexpr ulmo::sLONG kDateFormatList = 73;
constexpr ulmo::sLONG kTimeFormatList = 148;
// The display format popups of texts, numbers and booleans filled with the formats they
// offer: texts and numbers the named formats and their lists, booleans their list.
void FillFormatPopups(VQzDialog& ioDialog, const std::vector<ulmo::VString>& inNamedFormats);
bool IsFormatPopup(const ulmo::VString& inName);
// The popup of the display formats of a value kind; null for a kind without formats.
const char* GetFormatPopupOfKind(ulmo::sWORD inKind);

// The text cut at the end, with "...", to fit inWidth pixels in the font.
ulmo::VString FitTextWithEllipsis(const ulmo::VString& inText, const ulmo::VFont& inFont, double inWidth);
// A path fitted to inWidth pixels: its folders after the first one replaced by "..." one at a
// time from the left (the file's name kept), then, when still too wide, cut at the end with
// "..." (two characters at least kept).
ulmo::VString ShortenPathToWidth(const ulmo::VString& inPath, const ulmo::VFont& inFont, double inWidth);
// The path shortened to the width of the dialog's object showing the variable, in its font,
// set into the variable (the whole path while the form shows no such object).
void ShowPathInVariable(VQzDialog& ioDialog, const char* inVariable, const ulmo::VString& inPath);
