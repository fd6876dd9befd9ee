#pragma once

// The list box of a form definition: a layout frame whose hosted view is a grid view in design
// mode and which is that view's controller. The columns with their sources, formats, fonts and
// colours live in the grid view; the list box adds its own settings and, for each column, a
// column, a header and a footer sub-object the editor selects like any other object.
//
// Stored forms: the "GDTL" chunk holds the frame's head; an "LBOX" chunk after it holds the
// description bag (a 32-bit length, then the bag's stream form). Forms written before that
// chunk existed carry an older inline record in the rest of the "GDTL" chunk, followed by a
// "GRID" chunk and the columns' chunks.

#include "forms/layout/VLayoutFrame.h"
#include "forms/listbox/IGridViewController.h"
#include "forms/records/FormRecords.h"
#include "widgets/painters/VQzColor.h"

#include <memory>
#include <optional>
#include <vector>

namespace ulmo {
class VValueBag;
class VWindow;
}
class VGridView;
class VGridSubObject;
class VariableChecker;
class VQzColor;
class EditableObject;

// What a scrollable area converted into a list box gives its first column at the next upgrade
// pass.
struct VGridConversionSnapshot {
	explicit VGridConversionSnapshot(const EditableObject& inArea);
	int32_t fFontNumber = -1;
	ulmo::VString fFontName;
	int16_t fFontSize = 0;
	int16_t fFontFace = 0;
	ulmo::VString fVariable;
	ulmo::VString fObjectName;
	ulmo::VString fDisplayFormat;
	int32_t fDateFormat = 1;
	int32_t fTimeFormat = 1;
	int32_t fJustification = 0;
	VQzColor fTextColor;
	VQzColor fBackColor;
	// The values the area lists (its choice list text), one a line.
	ulmo::VString fExtraText;
	int32_t fMethodNumber = 0;
};

// A property read over several objects: the first value, and whether a later one differed.
class PropertyValueHolder {
public:
	// The value taken: kept when it is the first, else compared with the first; false once
	// the values are mixed.
	bool Take(const VLayoutPropertyValue& inValue);
	bool HasValue() const { return fCount > 0; }
	bool IsMixed() const { return fMixed; }
	int32_t GetCount() const { return fCount; }
	const VLayoutPropertyValue& GetValue() const { return fValue; }

private:
	VLayoutPropertyValue fValue;
	int32_t fCount = 0;
	bool fMixed = false;
};

class VLayoutGrid : public VLayoutFrame, public IGridViewController {
public:
	// Data kinds: arrays, a table's selection, a named selection, a collection.
	enum : int32_t { kDataArrays = 0, kDataTable = 1, kDataNamedSelection = 2, kDataCollection = 3 };
	// The kind the property catalogue looks the list box up under.
	static constexpr int32_t kPropertyKind = 37;

	explicit VLayoutGrid(const LayoutObjectKind& inKind);
	// A copy with its own grid view and sub-objects, named uniquely in the document.
	VLayoutGrid(const VLayoutGrid& inOther);
	// A scrollable area made a list box.
	VLayoutGrid(const LayoutObjectKind& inKind, const EditableObject& inArea);
	~VLayoutGrid() override;
	VLayoutGrid& operator=(const VLayoutGrid&) = delete;

	// The kinds table's entry of list boxes.
	static const LayoutObjectKind& GetListBoxKind();

	VGridView* GetGridView() const;
	bool HasOwnSubObjects() const override { return true; }
	// The grid view's set-up finished first (a view without rows given the one that shows
	// the design texts), then the frame's drawing (VLayoutGrid_drawing.cpp).
	void Draw(ulmo::VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const override;
	// What row 1 of the column shows: the text of its data source, its name in double quotes
	// when that has none, list 809's item 5 ("Undefined Data Source") without a source.
	ulmo::VString GetColumnDesignText(int32_t inColumn) const;
	// What the footer shows: its variable, else its name in double quotes.
	ulmo::VString GetFooterDesignText(int32_t inColumn) const;
	void ResetForChunk() override;

	// --- Settings.
	int32_t GetColumnCount() const { return fColumnCount; }
	int32_t GetDataKind() const { return fDataKind; }
	void SetDataKind(int32_t inKind) { fDataKind = inKind; }
	int32_t GetTableNumber() const { return fTableNumber; }
	void SetTableNumber(int32_t inNumber) { fTableNumber = inNumber; }
	bool IsFromScrollArea() const { return fFromScrollArea; }
	bool GetSelectWithElement0() const { return fSelectWithElement0; }
	bool GetDrawScrollbarWhenLinked() const { return fDrawScrollbarWhenLinked; }
	bool GetExtendsSingleColumnVisible() const { return fExtendsSingleColumnVisible; }
	bool GetDragColumn() const { return fDragColumn; }
	bool GetSingleClickEdit() const { return fSingleClickEdit; }
	bool GetHideEmptyRows() const { return fHideEmptyRows; }
	bool GetShowInvisibleColumns() const { return fShowInvisibleColumns; }
	// The given value, or the other one when none is given: invisible columns then show in the
	// editor or not; the list box is laid out again.
	void ShowInvisibleColumns(std::optional<bool> inShow = std::nullopt);
	// The column's visible setting; its cells show it unless invisible columns are shown.
	void SetColumnVisible(int32_t inColumn, bool inVisible);
	int32_t GetCurrentColumn() const { return fCurrentColumn; }
	const ulmo::VString& GetSelectionName() const { return fSelectionName; }
	const ulmo::VString& GetHighlightSetName() const { return fHighlightSetName; }
	const ulmo::VString& GetInputFormName() const { return fInputFormName; }
	void SetInputFormName(const ulmo::VString& inName) { fInputFormName = inName; }
	uint8_t GetDoubleClickAction() const { return fDoubleClickAction; }
	const ulmo::VString& GetDoubleClickActionName() const { return fDoubleClickActionName; }
	const ulmo::VString& GetCollectionExpression() const { return fCollectionExpression; }
	void SetCollectionExpression(const ulmo::VString& inText) { fCollectionExpression = inText; }
	bool GetHighlightMode() const { return fHighlightMode; }
	const EventSet& GetEvents() const { return fEvents; }
	bool IsDraggable() const { return fDraggable; }
	bool IsDroppable() const { return fDroppable; }
	bool IsHidden() const { return fHidden; }
	int32_t GetDialect() const { return fDialect; }
	uint8_t GetVisibilityMode() const { return fVisibilityMode; }
	bool IsLegacyFooterPending() const { return fLegacyFootersPending; }

	// --- The columns and their sub-objects.
	// The column count from the view; the selection arrays sized to it and cleared; the
	// current column 1.
	void SyncColumnCount();
	// The sub-objects made anew for every column (column, header, footer each): items without
	// a name get one no other item or object of the document has ("Column1", "Header1" ...);
	// with inUniqueNames (a copy) every name is made unique so.
	void CreateSubObjects(bool inUniqueNames);
	// The sub-object of the kind (1 column, 2 header, 3 footer) at the column index; null for
	// none.
	VGridSubObject* FindSubObject(int32_t inKind, int32_t inColumn) const;
	// The method of the column: its column sub-object's, 0 without one.
	int32_t GetColumnMethodReference(int32_t inColumn) const;
	// The column's method: the grid column's script and its column sub-object's method.
	void SetColumnMethodReference(int32_t inColumn, int32_t inMethod);
	// The same from a stored reference: a 32-bit index read from the stream, the kind by its
	// tag ("GCOL", "GHDR", "GFTR").
	VGridSubObject* FindSubObject(IFFContext& ioContext, int32_t inTag) const;
	bool IsColumnSelected(int32_t inColumn) const;
	void SelectColumn(int32_t inColumn, bool inSelected);
	// The editor's selection of one kind of sub-object (1 column, 2 header, 3 footer) over
	// columns inFirst to inFirst + inCount - 1 (inFirst 0 or less counts as 1): mode 0 selects
	// the range and deselects the others, 1 adds it, 2 removes it.
	void SelectSubObjectRange(int32_t inFirst, int32_t inCount, int32_t inMode, int32_t inKind);
	void DeselectAll(int32_t inKind);
	bool IsSubObjectSelected(int32_t inColumn, int32_t inKind) const;
	int32_t CountSelected(int32_t inKind) const;
	// A property of the columns (headers, footers), of the selected ones only when asked, in
	// the holder: their first value, mixed at the first that differs. Parts without the
	// property give none.
	void GetColumnsPropertyValue(int32_t inNumber, PropertyValueHolder& ioHolder, bool inOnlySelected) const;
	void GetHeadersPropertyValue(int32_t inNumber, PropertyValueHolder& ioHolder, bool inOnlySelected) const;
	void GetFootersPropertyValue(int32_t inNumber, PropertyValueHolder& ioHolder, bool inOnlySelected) const;
	// An edit of every column, header or footer (only the selected ones with the flag), in
	// their order; the flags and the answers ORed over them.
	bool SetColumnsPropertyValue(int32_t inNumber, const VLayoutPropertyValue& inValue, bool& outRelayout, bool& outRefresh, bool inOnlySelected);
	bool SetHeadersPropertyValue(int32_t inNumber, const VLayoutPropertyValue& inValue, bool& outRelayout, bool& outRefresh, bool inOnlySelected);
	bool SetFootersPropertyValue(int32_t inNumber, const VLayoutPropertyValue& inValue, bool& outRelayout, bool& outRefresh, bool inOnlySelected);

	// --- The description bag.
	int32_t ReadDescription(const ulmo::VValueBag& inBag);
	int64_t WriteDescription(ulmo::VValueBag& ioBag, ulmo::VString& outKindName) const;

	// --- Stored forms.
	[[nodiscard]] int32_t ReadIFF(IFFContext& ioContext) override { return ReadFromIFF(ioContext); }
	// The frame's head; then the older inline record when the chunk has more, else an "LBOX"
	// chunk when the next one is.
	[[nodiscard]] int32_t ReadFromIFF(IFFContext& ioContext);
	[[nodiscard]] int32_t WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const override { return WriteToIFF(ioContext, ioSpecs); }
	[[nodiscard]] int32_t WriteToIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const;
	// The "LBOX" chunk the context is on: n, then n bytes of the bag (n past the chunk: -8,
	// before anything is made).
	[[nodiscard]] int32_t ReadDescriptionChunk(IFFContext& ioContext);
	// The older inline record from the chunk's unread bytes, then the "GRID" chunk and the
	// chunks of the columns.
	[[nodiscard]] int32_t ReadOlderRecord(IFFContext& ioContext);
	bool KeepsRawBytes() const override { return false; }
	// The record of a list box: its rectangle, name, variable, method, events, drag and drop
	// flags, list kind (34 arrays, 35 the others) and the description bag; a pending
	// conversion is applied first (the upgrade pass with flags -17). Null without a grid view.
	MemHandle MakeLegacyRecord() const;
	MemHandle BuildRuntimeObject() const override { return MakeLegacyRecord(); }

	// --- Copies.
	// The settings of another list box (null: of the editor's default list box): data kind,
	// the common flags, element 0 selection for arrays, visibility and the grid view's
	// settings; false for a source that is no list box.
	bool CopyFrom(const LayoutObject* inSource);
	// A copy of this list box, without its method, becomes the editor's default list box.
	bool MakeDefaultTemplate() const;
	// The sub-objects put into the document: their names made unique there, a column's method
	// kept only when the document's resources hold it.
	void RegisterSubObjects(VLayoutDocument* inDocument);
	// The grid view's font becomes the object's font (its style sheet, or name, size and
	// face); the grid font's colour then follows the object's text colour (an older
	// description's grid font colour having become that colour first).
	void SyncGridFont();

	// The sub-object of the kind at the index (0 or less: 1) takes the settings of the other
	// list box's first sub-object of that kind; false when either is missing.
	bool CopySubObjectAttributes(const VLayoutGrid& inOther, int32_t inKind, int32_t inIndex);

	// --- The editor.
	// A new list box's defaults: highlight set "$ListboxSet", border 6, headers shown, no
	// footers, both scroll bars, grid lines 0xAAAAAA, one column.
	void SetDefaults();
	// The upgrade pass (flags -17 from the older record's builder): a pending conversion
	// applied to the first column, footers of an older description named.
	void CompleteUpgrade(int32_t inFlags);
	// inCount new columns after column inAfter (0: at the front), each with its sub-objects
	// and defaults; false when none could be made.
	bool InsertColumns(int32_t inAfter, int32_t inCount);
	// Column inColumn copied right after itself.
	bool DuplicateColumn(int32_t inColumn);
	// Column inFrom to position inTo; false when the view refuses.
	bool MoveColumn(int32_t inFrom, int32_t inTo);
	// inCount columns from inColumn on.
	bool DeleteColumns(int32_t inColumn, int32_t inCount);
	// The list box's background (its own fill, the grid view's first colour, then every
	// sub-object's), alternate background and text colour (its own line colour, the grid
	// font's, then every sub-object's).
	void SetBackgroundColor(const VQzColor& inColor);
	void SetAlternateBackgroundColor(const VQzColor& inColor);
	void SetForegroundColor(const VQzColor& inColor);
	// The list-wide sources made from the text (none for an empty one): 1 the rows' font
	// faces, 2 their font colours, 3 their background colours, 4 their meta information.
	void SetListBoxDataExpression(int32_t inKind, const ulmo::VString& inText);
	// The object scaled by the percentage (LayoutObject::ScaleBy), and every column's width
	// with it (integer division).
	void ScaleColumnWidths(int16_t inPercent);
	// The new rectangle; when its size changed, each column with a width to go back to takes
	// it and the widths are laid out again.
	void BoundsChanged(const MacRect& inBounds);
	// Property numbers of the list box (433 row height, 434 column count, 566 locked
	// columns, 626 ...) and the base's.
	int32_t HasProperty(int32_t inNumber) const override;
	// The property list's state of a property: 0 not shown, 1 editable, -1 shown disabled.
	int32_t GetPropertyState(int32_t inNumber) const;
	// Some column sizes its rows to their content.
	bool HasAutomaticRowHeights() const;
	// The levels of a hierarchical list box (0 for another).
	int32_t GetHierarchyLevelCount() const;
	void GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const override;
	bool SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh) override;
	// Action 200 records a change of the column count, 201 one of the data kind, in the open
	// group of the document's undo history (nothing without a document or an open group).
	void RecordUndo(int32_t inAction);
	// Another data kind (nothing for the same): to arrays, rows movable, the list-wide sources
	// released and each column an array named after it; to a table, the form's table or the
	// structure's first with a field to show; from arrays to the others, rows fixed, the
	// list-wide sources released, no hierarchy and no column sources.
	void ChangeDataKind(int32_t inKind);
	// The list box as the description says, its columns made anew (what undo and redo give).
	void RestoreDescription(const ulmo::VValueBag& inBag);
	// A variable the list box uses: part 0 the list box's own, 1 column inIndex's source, 2
	// and 3 its header's and footer's variables, 4 to 6 the row style arrays, 8 the row
	// control array, 9 the row heights array (7, a sort indicator's, has none here). The name
	// (at most 255 characters), the field flag (the scope: 1 or 2), the type code and the
	// entry-properties reference; false for a part without one.
	bool GetVariableInfo(int32_t inPart, int32_t inIndex, ulmo::VString& outName, int32_t& outIsField, int32_t& outTypeCode, int32_t& outEntryReference) const;
	// Each named variable to the checker, the list box's own first, then each column's header,
	// footer and source, then the list-wide arrays; false when the checker stopped the walk.
	bool ReportVariables(void* inContext, VariableChecker& ioChecker) const;
	// The context menu's items (their titles), for the selection as it is.
	std::vector<ulmo::VString> GetContextMenuItems() const;
	// The message a chosen item sends to the grid view (0 for an item that sends none).
	static int32_t MessageOfMenuItem(const ulmo::VString& inItem);
	// The grid view told the message the chosen item makes.
	bool ChooseContextMenuItem(const ulmo::VString& inItem);
	// The context menu ("LayoutGridContextualMenu") of those items shown at the point (the
	// window's content coordinates; global without one); the chosen item's message sent.
	// False when nothing was chosen or the item was not handled.
	bool ShowContextMenu(const ulmo::VPoint& inWhere, const ulmo::VWindow* inWindow);
	// A right-button press shows the context menu; the others go to the grid view.
	void FrameMouseDown(const ulmo::VPoint& inPoint, const ulmo::VMouseEvent& inEvent) override;

	// --- The grid view's controller.
	// Body cells filled with their column's background (the alternate one on odd rows, none
	// for a transparent view), footers with theirs; row 1 and the footers show their design
	// texts in their fonts.
	int32_t PaintCellBackground(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const ulmo::VRect& inRect, bool inRowHeader,
		uint16_t inFlags) override;
	int32_t PaintCellContent(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const ulmo::VRect& inRect, bool inRowHeader,
		uint16_t inFlags) override;
	int32_t PaintColFooterBackground(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const ulmo::VRect& inRect, uint16_t inFlags) override;
	int32_t PaintColFooterContent(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const ulmo::VRect& inRect, uint16_t inFlags) override;
	int32_t ViewColumnsInserted(int32_t inPosition, int32_t inCount) override;
	int32_t ViewColumnsDeleted(int32_t inPosition, int32_t inCount) override;
	// However the view moved a column (a header's drag too), its sub-objects follow it.
	int32_t ViewColumnMoved(int32_t inFrom, int32_t inTo) override;
	int32_t ConvertLegacySettings() override { return OnLegacyViewDescription(); }
	int32_t OnLegacyViewDescription();
	int32_t GetDatabase(VQzDatabase*& outDatabase) override;
	// The column commands of the context menu: 101 a column at the current one, 102 the
	// current one duplicated, 103 deleted, 104 the invisible columns shown or hidden, 105 the
	// selected columns made levels of the first, 106 the current hierarchical column split,
	// 107 a column after the current one, 108 at the front, 109 at the end, 110 to 112 a
	// colour asked for and given to the selected parts, 113 the quick report features
	// switched.
	int32_t FrameMessage(int32_t inMessage, int32_t inColumn) override;
	// An array list box whose first column is selected: the sources of the other selected
	// columns become further levels of column 1, which takes their widths; they go.
	bool MakeFirstColumnHierarchical();
	// The hierarchical column's levels after the first become columns after it, the width
	// shared out among them.
	bool SplitHierarchicalColumn(int32_t inColumn);
	// A colour from the colour panel (white to start with) given to every selected sub-object:
	// 0 as its text colour, 1 its background, 2 its alternate background; false when none
	// was chosen.
	bool ChooseSelectionColor(int32_t inWhich);

private:
	void InitFields();
	void SpreadBackColor(const VQzColor& inColor, bool inFirst);
	// The collection expression that property 616 (the collection), 617 (current item), 618
	// (its position) or 619 (the selected items) edits.
	ulmo::VString* CollectionExpression(int32_t inNumber);
	void GetSubObjectsPropertyValue(int32_t inKind, int32_t inNumber, PropertyValueHolder& ioHolder, bool inOnlySelected) const;
	bool SetSubObjectsPropertyValue(int32_t inKind, int32_t inNumber, const VLayoutPropertyValue& inValue, bool& outRelayout, bool& outRefresh, bool inOnlySelected);
	std::vector<bool>* SelectionOfKind(int32_t inKind);
	const std::vector<bool>* SelectionOfKind(int32_t inKind) const { return const_cast<VLayoutGrid*>(this)->SelectionOfKind(inKind); }
	void MakeGridView();
	void SubObjectsInserted(int32_t inPosition, int32_t inCount);
	void SubObjectsDeleted(int32_t inPosition, int32_t inCount);
	void NameSubObject(VGridSubObject& ioObject, std::vector<ulmo::VString>* ioUsed, bool inUnique);
	// What the scrollable area gives the first column at the next upgrade pass.
	void CreateConversionSnapshot(const EditableObject& inArea);
	void ApplyConversionSnapshot();
	// The upgrade pass's footers: each given its defaults (its name kept), those without a
	// name then named unless the sub-objects' names are kept.
	void CompleteFooters();
	// After reading: at least one row, the column count in step.
	void FinishReading();

	int32_t fColumnCount = 0;
	bool fFromScrollArea = false;
	bool fShowInvisibleColumns = true;
	bool fSelectWithElement0 = false;
	bool fDrawScrollbarWhenLinked = true;
	bool fExtendsSingleColumnVisible = false;
	bool fDragColumn = false;
	int32_t fCurrentColumn = 1;
	bool fSingleClickEdit = false;
	bool fHideEmptyRows = false;
	std::vector<bool> fSelectedHeaders;
	std::vector<bool> fSelectedFooters;
	std::vector<bool> fSelectedColumns;
	int32_t fDataKind = kDataArrays;
	int32_t fTableNumber = 1;
	ulmo::VString fSelectionName;
	ulmo::VString fHighlightSetName;
	ulmo::VString fInputFormName;
	uint8_t fDoubleClickAction = 0;
	ulmo::VString fDoubleClickActionName;
	bool fSuspendColumnSync = false;
	bool fKeepSubObjectNames = false;
	std::unique_ptr<VGridConversionSnapshot> fConversionSnapshot;
	bool fLegacyFootersPending = false;
	bool fLegacyFontColorPending = false;
	ulmo::VString fCollectionExpression;
	ulmo::VString fCurrentItemExpression;
	ulmo::VString fCurrentPositionExpression;
	ulmo::VString fSelectedItemsExpression;
	// The list box's own layout-object settings the description carries.
	bool fHighlightMode = true;
	bool fDraggable = false;
	bool fDroppable = false;
	bool fHidden = false;
	uint8_t fVisibilityMode = 0;
	int32_t fDialect = 0;
	bool fHideFocusRing = false;
	int32_t fLinkID = 0;
	int16_t fPlatform = 0;
	EventSet fEvents;
	// Sub-objects are being made for columns the reading inserts.
	bool fBuildingColumns = false;
};
