#pragma once

// The list box form object, as a stand-in until the list box itself is built: its columns
// (with their headers and footers) read from the description's bag, a row state (row height,
// row count, scroll position), the selected rows, a view that scrolls and tells which cells it
// shows, and the settings the list box commands change by reference. It draws through its
// painter and takes no click or focus yet. VFormGrid_Array is the list box over arrays (it
// joins the link of its key), VFormGrid_Field the one over a table's records.

#include "forms/objects/VFormObject.h"

#include <vector>

class VFormObjectRef;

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

// How a list box is made: with the link option and its key (-1 none).
struct GridMakeOption {
	bool fLinked = false;
	int32_t fLinkKey = -1;
};

// Row selection actions: replace the selection, add to it, remove from it.
enum : int32_t {
	kGridRowReplace = 0,
	kGridRowAdd = 1,
	kGridRowRemove = 2
};

class VFormGrid : public VFormObject {
public:
	struct Column {
		ulmo::VString fName;
		ulmo::VString fHeaderName;
		ulmo::VString fFooterName;
		int32_t fWidth = 0;
		int32_t fMinWidth = 0;
		int32_t fMaxWidth = 0;
	};

	VFormGrid(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	~VFormGrid() override;
	const char* GetClassName() const override { return "VFormGrid"; }
	bool HitTest(int16_t, int16_t) const override { return false; }
	bool CanTakeFocus(int32_t, int32_t, const void*, bool) const override { return false; }
	VIObj MakeWidgetPaintObject() const override;
	// Its own name, or the name of one of its columns, headers or footers.
	bool MatchesRef(const VFormObjectRef& inRef) const override;

	// --- Row state
	GridRowState GetRowState() const { return { fRowHeight, fRowCount, fScrollY }; }
	// Row count, row height and the vertical position; the horizontal position stays.
	void ApplyRowState(const GridRowState& inState);
	int32_t GetRowCount() const { return fRowCount; }
	int32_t GetRowHeight() const { return fRowHeight; }
	double GetScrollX() const { return fScrollX; }
	double GetScrollY() const { return fScrollY; }

	// --- Rows (1-based)
	// Row 0 takes every row; a negative row or one past the count does nothing.
	void SelectRow(int32_t inRow, int32_t inAction = kGridRowReplace, const VFormObjectRef* inRef = nullptr);
	bool IsRowSelected(int32_t inRow) const;
	// The first selected row; 0 when none.
	int32_t GetCurrentRow() const;
	void DeselectAllRows();

	// --- View
	// Scrolls to the positions (a negative one keeps its axis), held within the rows; with
	// inRedraw the object is drawn again.
	void ScrollView(int32_t inHorizontal, int32_t inVertical, bool inRedraw);
	// Whether the view shows the row of the column (0: any column): wholly, or in part.
	bool IsCellVisible(int32_t inColumn, int32_t inRow, bool inWholly) const;
	// The view is laid out again from the settings.
	void RefreshView();
	int32_t GetViewRefreshCount() const { return fViewRefreshes; }

	// --- Columns: those a reference designates by their own, their header's or their
	// footer's name; a reference to the list box itself designates every column.
	const std::vector<Column>& GetColumns() const { return fColumns; }
	std::vector<int32_t> FindColumns(const VFormObjectRef* inRef) const;
	// Width, minimum and maximum (0 or below: no limit); the width is held within them.
	// Whether a column was changed.
	bool SetColumnWidth(int32_t inWidth, int32_t inMin, int32_t inMax, const VFormObjectRef* inRef);
	// inWhich 0 headers, 1 footers; in pixels (inUnit 0) or rows (1).
	bool SetHeaderFooterHeight(int32_t inHeight, int32_t inUnit, int32_t inWhich, const VFormObjectRef* inRef);
	int32_t GetHeaderHeight() const { return fHeaderHeight; }
	int32_t GetFooterHeight() const { return fFooterHeight; }
	// Row property array inProperty (1 hidden rows, 2 row colours ...) bound to the source
	// (retained; null unbinds).
	void SetRowArray(int32_t inProperty, VDataSource* inArray, const VFormObjectRef* inRef);
	VDataSource* GetRowArray(int32_t inProperty) const;
	// The sort order the header shows, by column numbers with directions (1 ascending, 2
	// descending, 0 none); false (nothing kept) for a column outside the list box or another
	// direction.
	bool SortByColumns(const std::vector<GridSortKey>& inKeys);
	const std::vector<GridSortKey>& GetSortKeys() const { return fSortKeys; }
	// The grid view's two display flags: horizontal and vertical lines shown.
	void SetGridLines(bool inHorizontal, bool inVertical, const VFormObjectRef* inRef);
	bool ShowsHorizontalLines() const { return fHorizontalLines; }
	bool ShowsVerticalLines() const { return fVerticalLines; }
	// The two line colours (RGB).
	void SetGridLineColors(int32_t inHorizontal, int32_t inVertical, const VFormObjectRef* inRef);
	int32_t GetHorizontalLineColor() const { return fHorizontalColor; }
	int32_t GetVerticalLineColor() const { return fVerticalColor; }

protected:
	void SetRowCount(int32_t inCount);
	bool DesignatesListBox(const VFormObjectRef* inRef) const;

	std::vector<Column> fColumns;
	int32_t fRowHeight = 20;
	int32_t fRowCount = 0;
	double fScrollX = 0;
	double fScrollY = 0;
	int32_t fHeaderHeight = 0;
	int32_t fFooterHeight = 0;
	std::vector<bool> fSelected; // by row - 1
	std::vector<std::pair<int32_t, ulmo::VRefPtr<VDataSource>>> fRowArrays;
	std::vector<GridSortKey> fSortKeys;
	bool fHorizontalLines = true;
	bool fVerticalLines = true;
	int32_t fHorizontalColor = 0;
	int32_t fVerticalColor = 0;
	int32_t fViewRefreshes = 0;
	mutable VI_ScrollBarInfoBlock fScroll{ 0, 100, 10, 0 };
};

class VFormGrid_Array : public VFormGrid {
public:
	// With the link option and a key other than -1, joins the context's link of that key.
	VFormGrid_Array(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource, const GridMakeOption& inOption);
	~VFormGrid_Array() override;
	const char* GetClassName() const override { return "VFormGrid_Array"; }
	int32_t GetLinkKey() const { return fLinkKey; }

private:
	int32_t fLinkKey = -1;
};

class VFormGrid_Field : public VFormGrid {
public:
	VFormGrid_Field(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource, const GridMakeOption& inOption);
	const char* GetClassName() const override { return "VFormGrid_Field"; }

	// The records shown: the table's current selection (inKind 0) or a named set (1), with the
	// set that holds the highlighted records.
	void SetTableSource(int32_t inKind, int32_t inTable, const ulmo::VString& inSetName, const ulmo::VString& inHighlightSet);
	int32_t GetSourceKind() const { return fSourceKind; }
	int32_t GetSourceTable() const { return fTable; }
	const ulmo::VString& GetSetName() const { return fSetName; }
	const ulmo::VString& GetHighlightSetName() const { return fHighlightSet; }
	// Selects the record's row (1-based position in the records shown); with inScroll the
	// view scrolls to show it. Whether the row exists.
	bool SelectRecordRow(int32_t inRow, int32_t inScroll, const VFormObjectRef* inRef);
	// The rows are read again (the field columns' refresh).
	void RefreshRows();
	int32_t GetRowRefreshCount() const { return fRowRefreshes; }
	void SetRecordCount(int32_t inCount) { SetRowCount(inCount); }

private:
	int32_t fSourceKind = 0;
	int32_t fTable = 0;
	ulmo::VString fSetName;
	ulmo::VString fHighlightSet;
	int32_t fRowRefreshes = 0;
};
