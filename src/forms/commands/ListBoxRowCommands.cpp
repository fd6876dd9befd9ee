// The commands on the rows of the form's list boxes: counting, inserting, deleting and
// selecting rows, row heights and the automatic heights' limits, the last column move, the
// printing state and the records a record list box shows.

#include "forms/commands/ListBoxParams.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/listbox/model/VGridModel.h"
#include "forms/listbox/model/VGridRowsHeights.h"
#include "language/commands/CommandBodies.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "values/VQzPointer.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/paint/VRect.h"

#include <algorithm>
#include <vector>

using namespace ulmo;

namespace {

// --- Rows

void ListBoxRowCount(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	SetResultLong(ioBlock, designation.First(int32_t(0), [](VFormGrid& inGrid, const VFormObjectRef&) { return inGrid.GetRowCount(); }));
}

// COUNT rows (1 when not given, fewer than 1 fails) at POSITION changed on every list box; OK
// tells whether each did.
template <typename TChange>
void ChangeRowsOfEveryListBox(CommandCallBlock& ioBlock, TChange&& inChange)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t position = GetParamLong(ioBlock, designation.fNext);
	int32_t count = 1;
	(void)GetOptionalParamLong(ioBlock, designation.fNext + 1, count);
	if (HasPendingLanguageError(ioBlock))
		return;
	const bool done = designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { return count >= 1 && inChange(ioGrid, position, count, inRef); });
	SetSuccessFlag(ioBlock, done ? 1 : 0);
}

// Position 0 inserts before the first row, one past the rows appends; a negative one fails.
void ListBoxRowsInsert(CommandCallBlock& ioBlock)
{
	ChangeRowsOfEveryListBox(ioBlock, [](VFormGrid& ioGrid, int32_t inPosition, int32_t inCount, const VFormObjectRef& inRef) {
		const bool done = ioGrid.InsertRowsByRef(inPosition, inCount, &inRef);
		ioGrid.RefreshView();
		return done;
	});
}

// Fails for a position outside the rows; the count is cut at the last row.
void ListBoxRowsDelete(CommandCallBlock& ioBlock)
{
	ChangeRowsOfEveryListBox(ioBlock, [](VFormGrid& ioGrid, int32_t inPosition, int32_t inCount, const VFormObjectRef& inRef) {
		const bool done = ioGrid.DeleteRowsByRef(inPosition, inCount, &inRef);
		ioGrid.RefreshView();
		return done;
	});
}

// Row 0 selects every row; with action 0 (replace) or 1 (add) the row is scrolled into view.
void ListBoxRowSelect(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t row = GetParamLong(ioBlock, designation.fNext);
	int32_t action = kGridRowReplace;
	(void)GetOptionalParamLong(ioBlock, designation.fNext + 1, action);
	if (row < 0 || HasPendingLanguageError(ioBlock))
		return;
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef& inRef) {
		ioGrid.SelectRowsByRef(row, action, &inRef);
		if (row > 0 && (action == kGridRowReplace || action == kGridRowAdd))
			(void)ioGrid.RevealCell(ioGrid.DataRowToDisplayRow(row), false, 0);
	});
}

// --- Heights: unit 0 pixels, any other lines.

VGridRowsHeights* RowsHeightsOf(const VFormGrid& inGrid)
{
	const VGridView* view = inGrid.GetGridView();
	return view ? &view->GetRowsHeights() : nullptr;
}

int32_t GridUnitOf(int32_t inLanguageUnit) { return inLanguageUnit == 0 ? kGridUnitPixels : kGridUnitLines; }

void ListBoxDefaultRowHeightGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	int32_t unit = 0;
	(void)GetOptionalParamLong(ioBlock, designation.fNext, unit);
	SetResultLong(ioBlock, designation.First(int32_t(0), [&](VFormGrid& inGrid, const VFormObjectRef&) {
		const int32_t pixels = inGrid.GetGridView() ? inGrid.GetGridView()->GetDefaultRowHeight() : 0;
		const VGridRowsHeights* heights = RowsHeightsOf(inGrid);
		return heights && unit != 0 ? heights->PixelsToLines(pixels) : pixels;
	}));
}

void ListBoxDefaultRowHeightSet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t height = GetParamLong(ioBlock, designation.fNext);
	int32_t unit = 0;
	(void)GetOptionalParamLong(ioBlock, designation.fNext + 1, unit);
	if (HasPendingLanguageError(ioBlock))
		return;
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef&) {
		VGridView* view = ioGrid.GetGridView();
		if (!view)
			return;
		const int32_t pixels = unit == 0 ? height : view->GetRowsHeights().LinesToPixels(height);
		view->SetRowHeight(std::clamp(pixels, 1, VGridRowsHeights::kMaxRowHeight));
		ioGrid.RefreshView();
	});
}

// In pixels; 0 for a row outside the list box.
void ListBoxRowHeightGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t row = GetParamLong(ioBlock, designation.fNext);
	SetResultLong(ioBlock, designation.First(int32_t(0), [&](VFormGrid& inGrid, const VFormObjectRef&) {
		const VGridRowsHeights* heights = RowsHeightsOf(inGrid);
		return heights && row >= 1 && row <= inGrid.GetRowCount() ? heights->GetRowHeight(row - 1, true) : 0;
	}));
}

void ListBoxRowHeightSet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t row = GetParamLong(ioBlock, designation.fNext);
	const int32_t height = GetParamLong(ioBlock, designation.fNext + 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	(void)designation.First(false, [&](VFormGrid& ioGrid, const VFormObjectRef&) {
		VGridRowsHeights* heights = RowsHeightsOf(ioGrid);
		if (!heights || row < 1 || row > ioGrid.GetRowCount())
			return false;
		const bool changed = heights->SetRowHeight(row - 1, std::clamp(height, 0, VGridRowsHeights::kMaxRowHeight), false);
		ioGrid.RefreshView();
		return changed;
	});
}

// The automatic heights' limits: 32 the minimum, 33 the maximum.
constexpr int32_t kAutomaticMinimum = 32;
constexpr int32_t kAutomaticMaximum = 33;

void ListBoxAutomaticRowHeightSet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t selector = GetParamLong(ioBlock, designation.fNext);
	const int32_t value = GetParamLong(ioBlock, designation.fNext + 1);
	const int32_t unit = GetParamLong(ioBlock, designation.fNext + 2);
	if (HasPendingLanguageError(ioBlock) || (selector != kAutomaticMinimum && selector != kAutomaticMaximum))
		return;
	(void)designation.First(0, [&](VFormGrid& ioGrid, const VFormObjectRef&) {
		if (VGridRowsHeights* heights = RowsHeightsOf(ioGrid)) {
			if (selector == kAutomaticMinimum)
				heights->SetAutomaticMinimum(value, GridUnitOf(unit));
			else
				heights->SetAutomaticMaximum(value, GridUnitOf(unit));
			ioGrid.RefreshView();
		}
		return 0;
	});
}

void ListBoxAutomaticRowHeightGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t selector = GetParamLong(ioBlock, designation.fNext);
	int32_t unit = 0;
	(void)GetOptionalParamLong(ioBlock, designation.fNext + 1, unit);
	SetResultLong(ioBlock, designation.First(int32_t(0), [&](VFormGrid& inGrid, const VFormObjectRef&) {
		const VGridRowsHeights* heights = RowsHeightsOf(inGrid);
		if (!heights)
			return 0;
		if (selector == kAutomaticMinimum)
			return heights->GetAutomaticMinimum(GridUnitOf(unit));
		return selector == kAutomaticMaximum ? heights->GetAutomaticMaximum(GridUnitOf(unit)) : 0;
	}));
}

// --- Cells: form coordinates, the list box's rectangle the view's origin.

// The pointer parameter receives a pointer to the column's variable (nil for none).
void SetParamColumnPointer(CommandCallBlock& ioBlock, int32_t inNumber, const VFormGrid* inGrid, int32_t inColumn)
{
	const VGridView* view = inGrid ? inGrid->GetGridView() : nullptr;
	VQzPointer* pointer = nullptr;
	if (view && view->IsColumnIndexValid(inColumn))
		view->GetGridColumn(inColumn)->GetDataPointer(pointer);
	VRefPtr<VQzPointer> kept(pointer, false);
	VRefPtr<VDataSource> target(GetParamDataSource(ioBlock, inNumber, false), false);
	if (target)
		(void)target->SetPointer(kept.Get());
}

// With two or three parameters: the current cell (an array list box's data row) and the
// column's variable; with four or five: the cell at the form point X, Y.
void ListBoxCellPositionGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t count = ioBlock.count - designation.fNext + 1;
	const bool atPoint = count >= 4;
	int32_t next = designation.fNext;
	VPoint point;
	if (atPoint) {
		point = VPoint{ double(GetParamLong(ioBlock, next)), double(GetParamLong(ioBlock, next + 1)) };
		next += 2;
	}
	int32_t column = 0, row = 0;
	VFormGrid* found = nullptr;
	VQzPointer* current = nullptr;
	(void)designation.First(0, [&](VFormGrid& inGrid, const VFormObjectRef& inRef) {
		found = &inGrid;
		if (!atPoint) {
			// In language numbering: a hierarchy array is a column of its own.
			inGrid.GetCurrentCellVariable(column, row, current, &inRef);
			return 0;
		}
		const VGridView* view = inGrid.GetGridView();
		const VPoint origin = inGrid.GetViewOrigin();
		sLONG hitColumn = 0, hitRow = 0;
		if (view && view->FindCellAtPos(VPoint{ point.fX - origin.fX, point.fY - origin.fY }, hitColumn, hitRow)) {
			column = view->IsColumnIndexValid(hitColumn) ? hitColumn : 0;
			row = column != 0 && hitRow >= 1 && hitRow <= inGrid.GetRowCount() ? inGrid.DisplayRowToDataRow(hitRow) : 0;
		}
		return 0;
	});
	VRefPtr<VQzPointer> currentPointer(current, false);
	SetParamLong(ioBlock, next, column);
	SetParamLong(ioBlock, next + 1, row);
	if (next + 2 > ioBlock.count)
		return;
	if (atPoint) {
		SetParamColumnPointer(ioBlock, next + 2, found, column);
		return;
	}
	VRefPtr<VDataSource> target(GetParamDataSource(ioBlock, next + 2, false), false);
	if (target)
		(void)target->SetPointer(currentPointer.Get());
}

// The cell's rectangle in form coordinates; 0s for a cell no pane shows.
void ListBoxCellRectangleGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t column = GetParamLong(ioBlock, designation.fNext);
	const int32_t row = GetParamLong(ioBlock, designation.fNext + 1);
	VRect rect;
	(void)designation.First(0, [&](VFormGrid& inGrid, const VFormObjectRef&) {
		const VGridView* view = inGrid.GetGridView();
		if (!view || !view->IsColumnIndexValid(column) || row < 1 || row > inGrid.GetRowCount())
			return 0;
		const VRect cell = view->GetCellRect(column, row);
		if (cell.IsEmpty())
			return 0;
		const VPoint origin = inGrid.GetViewOrigin();
		rect = cell.Offset(origin.fX, origin.fY);
		return 0;
	});
	const int32_t next = designation.fNext + 2;
	SetParamLong(ioBlock, next, int32_t(rect.fLeft));
	SetParamLong(ioBlock, next + 1, int32_t(rect.fTop));
	SetParamLong(ioBlock, next + 2, int32_t(rect.fRight));
	SetParamLong(ioBlock, next + 3, int32_t(rect.fBottom));
}

// The form point X, Y: "mouseX", "mouseY", the "cell" (column) and "row" under it (0 for
// none), and the rectangles of that cell, of the cells' panes and of the row ("cellRect",
// "gridRect", "rowRect", each with "left", "top", "right" and "bottom"), in form coordinates;
// the kind adds its own (a collection's "element").
void ListBoxPointInfo(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t x = GetParamLong(ioBlock, designation.fNext);
	const int32_t y = GetParamLong(ioBlock, designation.fNext + 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	VRefPtr<VJSONObject> info(new VJSONObject, false);
	(void)designation.First(0, [&](VFormGrid& inGrid, const VFormObjectRef&) {
		inGrid.FillEventInfo(x, y, *info);
		return 0;
	});
	SetResultObject(ioBlock, info.Get());
}

// --- Row property arrays. The language's WHICH: 0 font colours, 1 background colours, 2 styles
// (and any other number), 3 meta information (the list box's only), 4 row heights.

constexpr int32_t kWhichRowHeights = 4;

size_t StyleSourceOf(int32_t inWhich)
{
	switch (inWhich) {
		case 0: return 1;
		case 1: return 2;
		case 3: return 3;
		default: return 0;
	}
}

// The rows a designated item has: the list box's, or the elements of the designated
// column's data array; 0 for anything else.
int32_t RowsOfItem(VFormGrid& inGrid, const VFormObjectRef& inRef)
{
	const GridItem item = inGrid.FindDesignatedItem(inRef);
	if (item.fKind == kGridPartListBox)
		return inGrid.GetRowCount();
	if (item.fKind != kGridPartColumn)
		return 0;
	VGridData* columnData = inGrid.GetGridView()->GetGridColumn(item.fColumn)->GetData();
	VDataSource* columnArray = columnData ? columnData->GetDataSource(0) : nullptr;
	VDataSource_array column(columnArray);
	return columnArray && column.IsArray() ? column.GetArraySize() : 0;
}

void ListBoxPropertyArraySet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t which = GetParamLong(ioBlock, designation.fNext);
	VRefPtr<VDataSource> target(GetParamPointerTarget(ioBlock, designation.fNext + 1), false);
	if (HasPendingLanguageError(ioBlock))
		return;
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef& inRef) {
		if (which == kWhichRowHeights)
			ioGrid.GetModel().SetHeightsArrayFromSource(target.Get());
		else
			ioGrid.SetRowStyleArray(int32_t(StyleSourceOf(which)), target.Get(), &inRef);
		ioGrid.RefreshView();
	});
}

// The array bound for WHICH; the row heights array of an array list box only.
void ListBoxPropertyArrayGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t which = GetParamLong(ioBlock, designation.fNext);
	VQzPointer* pointer = nullptr;
	(void)designation.First(0, [&](VFormGrid& inGrid, const VFormObjectRef& inRef) {
		if (which != kWhichRowHeights)
			inGrid.GetRowStyleArray(int32_t(StyleSourceOf(which)), pointer, &inRef);
		else if (const VGridRowsHeights* heights = RowsHeightsOf(inGrid); heights && dynamic_cast<VFormGrid_Array*>(&inGrid))
			if (VGridData* data = heights->GetHeightsArray())
				data->GetPointer(pointer);
		return 0;
	});
	VRefPtr<VQzPointer> kept(pointer, false);
	SetResultPointer(ioBlock, kept.Get());
}

constexpr int32_t kNoRowProperty = -255;

// Element ROW of the source of the list box or of the designated column, when the row is
// one of the list box's (for a column, of its data array).
void SetRowProperty(const ListBoxDesignation& inDesignation, size_t inSource, int32_t inRow, int32_t inValue)
{
	(void)inDesignation.Every([&](VFormGrid& ioGrid, const VFormObjectRef& inRef) {
		if (inRow < 1 || inRow > RowsOfItem(ioGrid, inRef))
			return;
		VGridView* view = ioGrid.GetGridView();
		const GridItem item = ioGrid.FindDesignatedItem(inRef);
		if (item.fKind == kGridPartListBox)
			view->SetListBoxStyleValue(int32_t(inSource), inRow, inValue);
		else
			view->GetGridColumn(item.fColumn)->SetColumnStyleValue(int32_t(inSource), inRow, inValue);
		ioGrid.RefreshView();
	});
}

// With inAlternate, a list box without a background array answers its alternating colour.
int32_t RowProperty(const ListBoxDesignation& inDesignation, size_t inSource, int32_t inRow, bool inAlternate)
{
	return inDesignation.First(kNoRowProperty, [&](VFormGrid& inGrid, const VFormObjectRef& inRef) {
		if (inRow < 1 || inRow > RowsOfItem(inGrid, inRef))
			return kNoRowProperty;
		return inGrid.GetRowStyle(int32_t(inSource), inRow, &inRef, inAlternate);
	});
}

void ListBoxRowStyleSet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t row = GetParamLong(ioBlock, designation.fNext);
	const int32_t value = GetParamLong(ioBlock, designation.fNext + 1);
	if (!HasPendingLanguageError(ioBlock))
		SetRowProperty(designation, 0, row, value);
}

// With a flag other than 0 the background colour, else the font colour.
void ListBoxRowColorSet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t row = GetParamLong(ioBlock, designation.fNext);
	const int32_t value = GetParamLong(ioBlock, designation.fNext + 1);
	int32_t flag = 0;
	(void)GetOptionalParamLong(ioBlock, designation.fNext + 2, flag);
	if (!HasPendingLanguageError(ioBlock))
		SetRowProperty(designation, flag != 0 ? 2 : 1, row, value);
}

void ListBoxRowStyleGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	SetResultLong(ioBlock, RowProperty(designation, 0, GetParamLong(ioBlock, designation.fNext), false));
}

// Mode -1 or 1 the background colour, else the font colour.
void ListBoxRowColorGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t row = GetParamLong(ioBlock, designation.fNext);
	int32_t mode = 0;
	(void)GetOptionalParamLong(ioBlock, designation.fNext + 1, mode);
	SetResultLong(ioBlock, RowProperty(designation, mode == -1 || mode == 1 ? 2 : 1, row, mode == -1));
}

// --- The last column move and the printing state

void ListBoxLastColumnMove(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const std::pair<int32_t, int32_t> move = designation.First(std::pair<int32_t, int32_t>{ 0, 0 }, [](VFormGrid& inGrid, const VFormObjectRef&) { return inGrid.GetLastColumnMove(); });
	SetParamLong(ioBlock, designation.fNext, move.first);
	SetParamLong(ioBlock, designation.fNext + 1, move.second);
}



// Selectors 0 and 1 the rows printed so far and the last row of the page, 3 the printed
// height (numbers); 2 whether the last printed row reached the row count (a boolean).
void ListBoxPrintingInfoGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t selector = GetParamLong(ioBlock, designation.fNext);
	const int32_t target = designation.fNext + 1;
	const uint8_t kind = GetParamKind(ioBlock, target);
	if (!designation.fForm || HasPendingLanguageError(ioBlock)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	bool accepted = true;
	(void)designation.First(0, [&](VFormGrid& inGrid, const VFormObjectRef&) {
		if (selector == 2) {
			accepted = kind == lkBoolean;
			if (accepted)
				SetParamBoolean(ioBlock, target, !inGrid.GetGridView() || inGrid.GetPrintLastRow() >= inGrid.GetRowCount());
		} else if (selector == 0 || selector == 1 || selector == 3) {
			accepted = IsNumericKind(kind);
			if (accepted)
				SetParamLong(ioBlock, target, selector == 0 ? inGrid.GetPrintRowCount() : selector == 1 ? inGrid.GetPrintPageLastRow() : inGrid.GetPrintedHeight());
		}
		return 0;
	});
	SetSuccessFlag(ioBlock, accepted ? 1 : 0);
}

// --- The records of a record list box: a table's current selection (by its number) or a
// named selection (by its name), with the set of highlighted records (an empty name keeps
// the current one). Only a change is applied.

void ListBoxTableSourceSet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t next = designation.fNext;
	VString selectionName, setName;
	int32_t table = -1;
	const bool named = IsTextKind(GetParamKind(ioBlock, next));
	if (named)
		(void)GetParamString(ioBlock, next, selectionName);
	else
		table = GetParamLong(ioBlock, next);
	if (next + 1 <= ioBlock.count)
		(void)GetParamString(ioBlock, next + 1, setName);
	if (HasPendingLanguageError(ioBlock))
		return;
	(void)designation.Every<VFormGrid_Field>([&](VFormGrid_Field& ioGrid, const VFormObjectRef&) {
		const VString& highlight = setName.IsEmpty() ? ioGrid.GetHighlightSetName() : setName;
		const int32_t kind = named ? 1 : 0;
		if (kind == ioGrid.GetSourceKind() && table == ioGrid.GetSourceTable() && selectionName == ioGrid.GetSetName() && highlight == ioGrid.GetHighlightSetName())
			return;
		ioGrid.SetTableSource(kind, table, selectionName, VString(highlight));
	});
}

void ListBoxTableSourceGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	struct Source {
		int32_t fTable = -1;
		VString fSelection, fSet;
	};
	const Source source = designation.First<VFormGrid_Field>(Source{}, [](VFormGrid_Field& inGrid, const VFormObjectRef&) {
		return Source{ inGrid.GetSourceTable(), inGrid.GetSetName(), inGrid.GetHighlightSetName() };
	});
	SetParamLong(ioBlock, designation.fNext, source.fTable);
	if (designation.fNext + 1 <= ioBlock.count)
		SetParamString(ioBlock, designation.fNext + 1, source.fSelection);
	if (designation.fNext + 2 <= ioBlock.count)
		SetParamString(ioBlock, designation.fNext + 2, source.fSet);
}

} // namespace

const CommandRow kListBoxRowRows[] = {
	{ 835, &ListBoxDefaultRowHeightSet, 0 },
	{ 836, &ListBoxDefaultRowHeightGet, 0 },
	{ 844, &ListBoxLastColumnMove, 0 },
	{ 912, &ListBoxRowSelect, 0 },
	{ 913, &ListBoxRowsInsert, 0 },
	{ 914, &ListBoxRowsDelete, 0 },
	{ 915, &ListBoxRowCount, 0 },
	{ 971, &ListBoxCellPositionGet, 0 },
	{ 1013, &ListBoxTableSourceSet, 0 },
	{ 1014, &ListBoxTableSourceGet, 0 },
	{ 1110, &ListBoxPrintingInfoGet, 0 },
	{ 1268, &ListBoxRowStyleSet, 0 },
	{ 1269, &ListBoxRowStyleGet, 0 },
	{ 1270, &ListBoxRowColorSet, 0 },
	{ 1271, &ListBoxRowColorGet, 0 },
	{ 1278, &ListBoxPropertyArrayGet, 0 },
	{ 1279, &ListBoxPropertyArraySet, 0 },
	{ 1330, &ListBoxCellRectangleGet, 0 },
	{ 1408, &ListBoxRowHeightGet, 0 },
	{ 1409, &ListBoxRowHeightSet, 0 },
	{ 1501, &ListBoxAutomaticRowHeightSet, 0 },
	{ 1502, &ListBoxAutomaticRowHeightGet, 0 },
	{ 1569, &ListBoxPointInfo, 0 },
};

QZ_REGISTER_COMMAND_ROWS(ListBoxRowCommands, kListBoxRowRows);
