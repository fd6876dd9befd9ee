#pragma once

// The field area of the import and export editors: a header pane with one field row per row
// of the controller (an exported item, or a column of the imported file with the field it goes
// to), laid out from left to right, over the preview of the data, each value drawn under the
// row that reads or writes it. Dragging a row's right edge widens it on screen or, in the
// fixed-width format, changes the characters of its column. Coordinates are pixels from the
// area's top left corner; the rows never scroll.

#include "forms/objects/VFormObject_Plugin.h"
#include "platform/base/VString.h"
#include "platform/paint/VFont.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ulmo {
class VGraphicContext;
}
class IE_Field;
class IE_PlugIn;
class IE_Settings;
class ImportExportDelegate;
class VQzDialog;

// The preview lines at most, whatever the records.
constexpr int32_t kIEPreviewMaxLines = 50;
// A variable-width row is never dragged narrower.
constexpr int32_t kIEMinRowWidth = 25;

// One field row: its place and width in the header pane and its selection. Its converter is
// the controller's row of the same position.
class IE_ItemView {
public:
	int32_t GetLeft() const { return fLeft; }
	int32_t GetWidth() const { return fWidth; }
	int32_t GetRight() const { return fLeft + fWidth; }
	bool IsSelected() const { return fSelected; }
	// In fixed-width text: the command of the row's width box (from 1000, in row order); 0
	// in the other formats.
	int32_t GetWidthBoxCommand() const { return fBoxCommand; }

private:
	friend class IE_PlugIn;
	int32_t fLeft = 0;
	int32_t fWidth = 100;
	bool fSelected = false;
	int32_t fBoxCommand = 0;
};

// The first command of the width boxes.
constexpr int32_t kIEFirstWidthBoxCommand = 1000;

// The preview under the rows: one line per record, at most kIEPreviewMaxLines.
class IE_FileView {
public:
	explicit IE_FileView(IE_PlugIn& inArea);
	// The height of the lines shown: min(|records|, 50) lines of the preview font's height + 1.
	void UpdateExtent();
	int32_t GetExtentHeight() const { return fExtentHeight; }
	// The visible lines' cells, each row drawing its own, in area coordinates.
	void Draw(ulmo::VGraphicContext& inContext, const ulmo::VRect& inVisible);
	// A click deselects every row.
	void MouseDown();
	const ulmo::VFont& GetFont() const { return fFont; }

private:
	IE_PlugIn& fArea;
	ulmo::VFont fFont;
	int32_t fExtentHeight = 0;
};

// The drag of a row's right edge, for one press of the mouse: Track with each movement,
// then End as the button is released.
class IE_SplitFrameDragger {
public:
	IE_SplitFrameDragger(IE_PlugIn& inArea, size_t inRow);
	virtual ~IE_SplitFrameDragger() = default;
	IE_SplitFrameDragger(const IE_SplitFrameDragger&) = delete;
	IE_SplitFrameDragger& operator=(const IE_SplitFrameDragger&) = delete;

	// The mouse moved horizontally by inMovement pixels.
	virtual void Track(int32_t inMovement);
	virtual void End() {}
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

class IE_PlugIn : public IFormAreaHandler {
public:
	explicit IE_PlugIn(ImportExportDelegate& inController);
	virtual ~IE_PlugIn();
	IE_PlugIn(const IE_PlugIn&) = delete;
	IE_PlugIn& operator=(const IE_PlugIn&) = delete;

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
	IE_FileView& GetFileView() { return fFileView; }

	// The rows, as many as the controller's, each kept in its place; a fixed-width row is its
	// characters x character width + 8 wide, a new row 100.
	void SyncRows();
	const std::vector<IE_ItemView>& GetItemViews() const { return fRows; }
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
	// row it selects it (with inExtend, the rows from the first selected one to it); in the
	// preview it deselects every row.
	void MouseDown(int32_t inX, int32_t inY, int32_t inClickCount, bool inExtend = false);
	void MouseMove(int32_t inX);
	void MouseUp();
	bool IsDragging() const { return fDragger != nullptr; }

	// --- The keyboard. A width box being edited takes digits, Backspace and Delete; Return,
	// Enter or Tab give its width to the row (a press elsewhere does too), Escape leaves it
	// as it was. Otherwise Delete and Backspace remove the selected rows (the current one
	// when none is). Whether the key was taken.
	bool KeyDown(uint32_t inKey, uint32_t inModifiers);
	// The row whose width box is being edited; npos for none.
	size_t GetEditedWidthBox() const { return fEditRow; }
	// The text the edited width box shows.
	const std::string& GetWidthBoxText() const { return fEditText; }
	// The width typed in the box of that command (from kIEFirstWidthBoxCommand): the row's
	// column takes it as the controller's rules allow (an import's 0 removes the column,
	// its last column narrowed leaves the rest to a new one). A width refused beeps and the
	// box shows the old one again. False for a refused width or another command.
	bool Notify(int32_t inCommand, ulmo::sLONG inValue);

	void Draw(ulmo::VGraphicContext& inContext, const ulmo::VRect& inArea);
	// A row's header: background, menu mark, its name shortened to its box.
	void DrawRow(ulmo::VGraphicContext& inContext, size_t inRow) const;
	// The text of row inRow for the block's line inLine, in its cell; false when the row
	// lies right of inClipRight (the rows after it need not draw).
	bool DrawPreviewCell(ulmo::VGraphicContext& inContext, size_t inRow, size_t inLine, double inLineHeight, double inTop, double inClipLeft, double inClipRight) const;

	// --- The form's plug-in area
	void DrawArea(ulmo::VGraphicContext& inContext, const MacRect& inArea) override;
	void AreaMouseDown(const MacRect& inArea, int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount) override;
	void AreaMouseMove(const MacRect& inArea, int16_t inX, int16_t inY) override;
	void AreaMouseUp(const MacRect& inArea, int16_t inX, int16_t inY) override;
	bool AreaKeyDown(uint32_t inKey, uint32_t inModifiers) override { return KeyDown(inKey, inModifiers); }
	// The full name of the row under the point, over that row's header.
	bool AreaTipAt(const MacRect& inArea, int16_t inX, int16_t inY, ulmo::VString& outText, MacRect& outRect) override;

protected:
	// The width of a fixed-width row's column that gives itself none.
	virtual int32_t GetDefaultRowChars(const IE_Field& inConverter) const = 0;
	// The drag of the right edge of fixed-width row ioRow (the row it moves may change).
	virtual std::unique_ptr<IE_SplitFrameDragger> NewFixedWidthDragger(size_t& ioRow) = 0;

	ImportExportDelegate& fController;
	std::vector<IE_ItemView> fRows;

private:
	ulmo::VFont fRowFont;
	float fCharWidth = 7;
	int32_t fLineHeight = 12;
	IE_FileView fFileView;
	std::unique_ptr<IE_SplitFrameDragger> fDragger;
	int32_t fDragX = 0;
	MacRect fAreaRect; // where the form has the area, for the menus' points
	// The width box being edited, what it shows, and whether the first digit replaces it.
	size_t fEditRow = std::string::npos;
	std::string fEditText;
	bool fEditReplaces = false;

	void BeginWidthBoxEdit(size_t inRow);
	// The typed width given to the row (an empty box gives nothing); the box no longer edited.
	void CommitWidthBox();
	bool FindWidthBoxAt(int32_t inX, int32_t inY, size_t& outRow) const;
};

// The field area of an import: its rows are the file's columns, which a fixed-width file's
// edges and splits share out.
class IE_ImportPlugIn : public IE_PlugIn {
public:
	explicit IE_ImportPlugIn(ImportExportDelegate& inController);
	bool SplitCurrentRow() override;

protected:
	int32_t GetDefaultRowChars(const IE_Field& inConverter) const override;
	std::unique_ptr<IE_SplitFrameDragger> NewFixedWidthDragger(size_t& ioRow) override;
};

// The field area of an export: its rows are the columns written, each of its own width.
class IE_ExportPlugIn : public IE_PlugIn {
public:
	explicit IE_ExportPlugIn(ImportExportDelegate& inController);

protected:
	int32_t GetDefaultRowChars(const IE_Field& inConverter) const override;
	std::unique_ptr<IE_SplitFrameDragger> NewFixedWidthDragger(size_t& ioRow) override;
};

// The display format popups filled with the formats they offer: texts, numbers and booleans
// from their string lists, dates and times the predefined formats.
void FillFormatPopups(VQzDialog& ioDialog);
bool IsFormatPopup(const ulmo::VString& inName);

// The text cut at the end, with "...", to fit inWidth pixels in the font.
ulmo::VString FitTextWithEllipsis(const ulmo::VString& inText, const ulmo::VFont& inFont, double inWidth);
// A path fitted to inWidth pixels: its folders after the first one replaced by "..." one at a
// time from the left (the file's name kept), then, when still too wide, cut at the end with
// "..." (two characters at least kept).
ulmo::VString ShortenPathToWidth(const ulmo::VString& inPath, const ulmo::VFont& inFont, double inWidth);
// The path shortened to the width of the dialog's object showing the variable, in its font,
// set into the variable (the whole path while the form shows no such object).
void ShowPathInVariable(VQzDialog& ioDialog, const char* inVariable, const ulmo::VString& inPath);
