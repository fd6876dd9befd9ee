#pragma once

// The list box whose columns show language arrays: row N shows element N of each column's
// array, as many rows as the shortest array has elements. Its own variable is the selection
// array, a boolean array with one element per row; the row control array (true or bit 0 set
// hides a row) follows the row count too. With the link option it joins the list boxes of its
// link key.

#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/kinds/VFormGrid_Rows.h"

#include <memory>
#include <vector>

// A row-style element that sets no style.

class VFOLinkManager;
class VGridHierarchy;
class VGridHierarchyNode;
class VGridData;
class VGridDataArray;
class VGridFooter;
class VGridStyleSources;

struct LanguageValue;

class VFormGrid_Array : public VFormGrid_Rows {
public:
	// With the link option and a key other than -1, joins the context's link of that key.
	VFormGrid_Array(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource, const GridMakeOption& inOption);
	~VFormGrid_Array() override;
	const char* GetClassName() const override { return "VFormGrid_Array"; }
	int32_t GetLinkKey() const { return fLinkKey; }
	bool SelectsWithElement0() const { return fSelectWithElement0; }

	// Once, before the first display: the selection array bound as a boolean array, unnamed
	// columns, headers and footers named, every column bound to an array, the row control
	// array bound.
	void FinishLoading();
	bool IsLoadingFinished() const { return fLoaded; }
	// The selection array; null when the description names none and nothing was bound yet.
	VGridDataArray* GetSelectionSource() const override { return fSelectionData; }
	// The row control array (the view's "extra_properties" source); null without one.
	VGridData* GetRowControlData() const;
	// The boolean array becomes the row control array: the rows whose element is true are
	// hidden, now and at each refresh after a change. Nothing when the source holds no array.
	void SetHiddenRows(VDataSource* inSource);
	// The array data for a column: of the variable source, or of a new unnamed array without
	// one; null (nothing made) for another source or a value that is no array.
	VGridDataArray* MakeColumnData(VDataSource* inSource) const;

	// The rows selected on the list box become those its selection array marks (after the
	// array's elements moved: a sort, rows inserted or deleted).
	void ReadSelectionFromArray();

	// The smallest element count over the columns' arrays (a column without array data counts
	// 0); 0 without columns.
	int32_t GetMinColumnRowCount() const;
	// The selection array's size when it has elements; otherwise the grid view's row count.
	int32_t GetDataRowCount() const override;
	// The selection and row control arrays sized to the shortest column array, new elements
	// false (0); then the grid view's row count. Whether the count changed. Nothing in a form
	// without a language context, where the links give the count.
	bool SynchronizeRowCount() override;
	// The automatic row heights keep a slot a column: the slots follow the columns.
	void ColumnsInserted(int32_t inFirst, int32_t inCount) override;
	void ColumnsDeleted(int32_t inFirst, int32_t inCount) override;
	// The refresh pass (VFormGrid_Array_refresh.cpp): the row count follows the arrays, then
	// what code changed is taken over: header variables (a sort indicator of 1 or 2 makes
	// the sort column), column arrays, the selection array, the row-style arrays and the row
	// control array (its rows hidden). Whether something changed.
	bool SynchronizeWithData(bool& outRedrawn, int32_t inExtra) override;
	bool CheckHeaders();
	// outCurrent: the current element of the last column array found changed, else -1.
	bool CheckColumns(int32_t& outCurrent);
	bool CheckSelection(int32_t inCurrent);
	bool CheckRowStyleArrays();
	bool CheckRowControl();
	// The footer's calculation over the array of the column's last level (the leaf of a
	// hierarchical first column), stored into the footer's variable; whether it was computed.
	// A footer without a calculation, or a column without an array, keeps its mark.
	bool ComputeFooter(int32_t inColumn, VGridFooter& ioFooter);
	// Row styles (kinds 0 font style, 1 font colour, 2 background colour; -255 none) of a data
	// row: the list box's when the reference designates it, else of the columns it designates.
	// Setting -255 creates no array; a row past the arrays does nothing.
	void SetRowStyle(int32_t inKind, int32_t inDataRow, int32_t inValue, const VFormObjectRef* inRef) override;
	// The holder's row-style array of that kind, made (unnamed, long integers) when missing,
	// with inCount elements, new ones -255.
	VGridDataArray* EnsureRowStyleArray(VGridStyleSources& ioSources, size_t inKind, int32_t inCount);
	// The style a cell shows: its column's when set, else the list box's; -255 without either.
	int32_t GetCellStyle(int32_t inKind, int32_t inDisplayRow, int32_t inColumn) const override;

	// Every column's arrays and row styles, the row control array and the list box's row styles
	// move the element (the selection array stays); the current cell and each array's current
	// element become the row's new place.
	void MoveRow(int32_t inFrom, int32_t inTo) override;
	// Every column's arrays and row styles, the selection, the row control array, the list
	// box's row styles and the row heights take the rows (new row styles -255); the rows shown
	// follow at once.
	bool CanInsertRows() const override { return true; }
	bool CanDeleteRows() const override { return true; }
	bool InsertRows(int32_t inFirst, int32_t inCount) override;
	bool DeleteRows(int32_t inFirst, int32_t inCount) override;
	// The levels of a hierarchical first column, then the other columns' arrays.
	VDataSource* GetColumnArraySource(int32_t inColumn) const override;

	// --- Hierarchical display (the first column's arrays: group levels, then the leaf).
	bool IsHierarchicalDisplay() const;
	// The first column's arrays shown as a hierarchy; 1 without the hierarchical display.
	int32_t GetHierarchyArrayCount() const;
	// The break rows built again from the first column's group levels; the rows of collapsed
	// groups hidden. Nothing outside the hierarchical display.
	void RebuildHierarchy(int32_t inDataRows);
	VGridHierarchy* GetHierarchy() const { return fHierarchy.get(); }
	bool IsBreakRow(int32_t inRow) const override;
	int32_t GetBreakRowLevel(int32_t inRow) const override;
	bool IsBreakRowCollapsed(int32_t inRow) const override;
	int32_t BreakRowToDataRow(int32_t inRow, int32_t& outLevel) const override;
	// Language columns 1 to k are the first column's k hierarchy arrays, then grid column
	// 2 is language column k + 1, and so on.
	bool LanguageCellToGridCell(int32_t inRow, int32_t inColumn, int32_t& outRow, int32_t& outColumn) const override;
	void GridCellToLanguageCell(int32_t& ioRow, int32_t& ioColumn) const override;
	void GetColumnVariablePointer(int32_t inLanguageColumn, VQzPointer*& ioPointer, const VFormObjectRef* inRef) const override;
	bool GetHierarchyCell(int32_t inRow, GridHierarchyCell& outCell) const override;
	// Break rows span their row without vertical lines: the group's label goes on across the
	// columns after the first.
	bool ShowsVerticalGridLines(int32_t inRow) const override;
	int32_t IsRowSpanningColumns(int32_t inRow, bool& outSpans) override;
	// The first column's cells stand in by the level of their row: a break row's group, a data
	// row's leaf; other columns' by none.
	int32_t GetIndentLevel(int32_t inColumn, int32_t inRow, int32_t& outLevel) override;
	// The grid view's rows in the hierarchical display, break rows included.
	int32_t GetDisplayRowCount() const override;
	int32_t DisplayRowToDataRow(int32_t inRow) const override;
	int32_t DataRowToDisplayRow(int32_t inRow) const override;
	// The break row collapsed or expanded (with inRecursive its inner groups too): its rows
	// hidden or shown, the hidden ones out of the selection, and onCollapse or onExpand.
	// Whether it changed.
	bool SetBreakRowCollapsed(int32_t inRow, bool inCollapsed, bool inRecursive);
	void SetHierarchy(bool inOn, const std::vector<VDataSource*>* inLevels, const VFormObjectRef* inRef) override;
	bool GetHierarchy(std::vector<VDataSource*>* outLevels) const override;
	bool ExpandCollapse(bool inCollapse, bool inRecursive, int32_t inSelector, int32_t inRow, int32_t inLevel) override;
	bool QueueExpandCollapse(bool inCollapse, bool inRecursive, int32_t inSelector, int32_t inRow, int32_t inLevel) override;
	// Every selected break row below the group (a selected group not searched further), or
	// every group of the level (1-based) below it, takes the state, and with inRecursive the
	// groups inside it; an expanded group of the level opens the groups on its way down.
	// Whether a group changed.
	bool SetCollapsedOnSelectedBreakRows(VGridHierarchyNode& ioNode, bool inCollapsed, bool inRecursive);
	bool SetCollapsedAtLevel(VGridHierarchyNode& ioNode, bool inCollapsed, bool inRecursive, int32_t inLevel);
	// Every group enclosing the display row expanded; whether one changed.
	bool ExpandAncestors(int32_t inDisplayRow) override;
	bool SelectBreakRow(int32_t inDataRow, int32_t inLevel, int32_t inMode, const VFormObjectRef* inRef) override;
	// A press on a break row's expand and collapse box toggles it.
	bool ClickBreakRow(int32_t inRow, bool inRecursive) override;

	// --- Link group: a click selects its row alone in every list box of the group, clearing
	// clears them all, and a wheel turn scrolls them all to the same position.
	bool ClickRow(int32_t inRow, int32_t inModifier, bool inNotify, bool inShownOnly) override;
	void ClearSelection(bool inNotify) override;
	bool MouseWheel(double inDeltaX, double inDeltaY, bool inSmooth) override;
	// Every list box of the group reveals the row; whether one of them scrolled.
	bool RevealCell(int32_t inRow, bool inToTop, int32_t inRedrawMode) override;
	// The scroll messages scroll every list box of the group alike.
	int32_t FrameMessage(int32_t inMessage, int32_t inData) override;
	// Row heights changed: the group is aligned at the next idle time.
	int32_t RowsHeightChanged() override;
	// Then, after a row count or row height change in a link group, the group's rows aligned.
	void Idle() override;

	// --- Current element. The display row's data row (a break row's group's first one)
	// becomes the current element of the selection array, of every column's arrays and
	// row-style arrays, of the row control array and of the list box's row-style arrays, each
	// that has that many elements; the refresh pass does not take this for a change.
	void SetCurrentRow(int32_t inRow, bool inNotify) override;
	// Every column array whose current element differs takes the data row.
	void SetArraysCurrentElement(int32_t inDataRow);

	// The description adds "listboxType" "array", "dataSource" (the selection array's name,
	// with the interprocess prefix), "rowControlSource" and "rowHeightSource" (as stored, or
	// empty), "rowHeightAutoMin" and "rowHeightAutoMax" (the number and "px" or "em").
	void GetDescriptionJSON(ulmo::VJSONObject& ioJSON) const override;

	// An empty name becomes the template's stem (its trailing digits cut) followed by the
	// first number from 1 upwards that no object of the form, nor any column, header or footer
	// of its list boxes, bears. A name that is not empty stays.
	void MakeUniqueObjectName(ulmo::VString& ioName, const ulmo::VString& inTemplate) const;

protected:
	void DoSelectionChanged(int32_t inFirst, int32_t inLast) override;
	// The list box's variable is its selection array.
	void SetListBoxVariable(VDataSource* inVariable) override;
	// The language's multi-array sort over the key columns' arrays (each array once, in key
	// order) with the database's collation; the other columns', the selection's and the row
	// control's arrays move along, so every row keeps its values and its selection. False,
	// every array as it was, when an array cannot be read or written back, or the sort fails.
	// In a form without a language there is nothing to reorder: true.
	bool DoSortRows(const std::vector<GridSortKey>& inKeys) override;

private:
	bool ChangeRows(int32_t inFirst, int32_t inCount, bool inInsert);
	VFOLinkManager* GetLinkGroup() const;
	// The shortest column array's count; in a link group the smallest of the group's loaded
	// array list boxes.
	int32_t GetLinkedRowCount() const;

	// The rows' visibility from the collapsed groups and the row control array.
	void ApplyRowVisibility();
	// The row control array hides the data row.
	bool HidesDataRow(int32_t inDataRow) const;

	std::unique_ptr<VGridHierarchy> fHierarchy;
	// The rows shown again from the groups' states, hidden rows out of the selection.
	void ApplyCollapsedStates();
	int32_t fLinkKey = -1;
	bool fLinkSyncPending = false;
	bool fSelectWithElement0 = false;
	VGridDataArray* fSelectionData = nullptr; // owned reference
	int32_t fSyncedRowCount = 0;
	bool fLoaded = false;
};
