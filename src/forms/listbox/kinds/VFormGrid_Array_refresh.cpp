// The array list box's refresh pass: after code ran, what it changed in the arrays behind
// the list box (header variables, column arrays, the selection array, the row-style and row
// control arrays) is taken over by the grid view; and the row styles code sets and reads.

#include "forms/listbox/kinds/VFormGrid_Array.h"

#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/cells/VGridInputControl.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/context/VFOLinkManager.h"
#include "forms/context/VFormContext.h"
#include "forms/listbox/kinds/VGridHierarchy.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

#include <memory>

using namespace ulmo;

namespace {

// Runs one fixed pass in SynchronizeWithData: loading is finished and the row count settled first,
// then headers, columns, selection, row styles, row control and footers are checked. Each check
// asks its arrays or variables whether they changed and answers whether something did. The current
// element found among the columns is handed on to the selection check, so that order matters. Row
// styles are read with a fallback from column to list box, and SetRowStyle writes them into the
// style arrays and notifies.
constexpr size_t kListBoxStyleKinds = 4;

// Element r of a long integer style array; kGridNoStyle when there is none.
int32_t StyleElement(const VGridData* inData, int32_t inRow)
{
	const auto* array = dynamic_cast<const VGridDataArray*>(inData);
	VDataSource* source = array ? array->GetDataSource(0) : nullptr;
	// A value that is no array, a row below 1 or past the end and a failed read all give the same
	// answer, so callers test for one value only.
	if (!source || inRow < 1)
		return kGridNoStyle;
	VDataSource_array elements(source);
	int32_t value = kGridNoStyle;
	if (!elements.IsArray() || inRow > elements.GetArraySize() || elements.GetElementLong(inRow, &value) != 0)
		return kGridNoStyle;
	return value;
}

// Whether the row control array hides the data row: true, or bit 0 set.
bool HidesRow(VGridData* inControl, int32_t inRow)
{
	auto* array = dynamic_cast<VGridDataArray*>(inControl);
	VDataSource* source = array ? array->GetDataSource(0) : nullptr;
	if (!source)
		return false;
	if (VDataSource_array(source).GetValueKind(nullptr) == lkBooleanArray) {
		bool hidden = false;
		return array->GetBooleanElement(inRow, hidden) && hidden;
	}
	const int32_t value = StyleElement(inControl, inRow);
	// An absent element must be sorted out before the bit test: -255, the no-style value, has bit
	// 0 set and would hide the row. 3 hides a row, 2 does not.
	return value != kGridNoStyle && (value & 1) != 0;
}

} // namespace

bool VFormGrid_Array::SynchronizeWithData(bool& outRedrawn, int32_t)
{
	FinishLoading();
	outRedrawn = false;
	if (!GetGridView())
		return false;
	// Each result gets a variable of its own instead of one chain of ||, which would skip the
	// later checks after the first change.
	const bool rows = SynchronizeRowCount();
	const bool headers = CheckHeaders();
	int32_t current = -1;
	const bool columns = CheckColumns(current);
	const bool selection = CheckSelection(current);
	const bool styles = CheckRowStyleArrays();
	const bool control = CheckRowControl();
	// Footers shown compute again when the rows or a column's array changed, or after an entry.
	bool footers = false;
	VGridView* grid = GetGridView();
	// A list box without footer height computes nothing, and a footer's recompute flag then stays
	// set for later.
	for (int32_t i = 1; GetFooterHeight() > 0 && i <= grid->GetColumnCount(); ++i)
		if (VGridFooter* footer = grid->GetGridColumn(i)->GetFooter(); footer && (rows || columns || footer->NeedsRecompute()))
			footers = ComputeFooter(i, *footer) || footers;
	// Only a change of the row count is reported here; the return value covers the rest as well.
	outRedrawn = rows;
	Invalidate();
	return rows || headers || columns || selection || styles || control || footers;
}

bool VFormGrid_Array::ComputeFooter(int32_t inColumn, VGridFooter& ioFooter)
{
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	VGridData* data = column ? column->GetData() : nullptr;
	VDataSource* target = ioFooter.GetVariable()->GetSource();
	if (ioFooter.GetContentKind() == 0 || !data || !target)
		return false;
	// Footers are computed over the leaf array: with three levels that is index 2, with one level
	// index 0.
	VDataSource* leaf = data->GetLevelCount() > 0 ? data->GetDataSource(data->GetLevelCount() - 1) : nullptr;
	if (!leaf || !data->GetDataSource(0))
		return false;
	VDBLanguageContext* context = GetEffectiveLanguageContext(fContext ? fContext->GetLanguageContext() : nullptr);
	VDataSource_array elements(leaf);
	VValueSingle* result = nullptr;
	bool computed = false;
	if (elements.ComputeStatistic(ioFooter.GetContentKind(), context ? context->GetCollator() : nullptr, &result) == 0 && result) {
		// ComputeStatistic hands over a raw pointer; owned deletes it on leaving the block.
		const std::unique_ptr<VValueSingle> owned(result);
		StLanguageValue cell;
		// Counts as computed only if the value was both converted and stored; kConvert is added to
		// the target's own flags for the store.
		computed = SetLanguageValueFromVValue(*owned, cell.Get()) == 0 && target->SetValue(cell.Get(), int32_t(target->GetOptionFlags() | VDataSource::kConvert)) == kDsOK;
	}
	// Cleared even after a failed computation, so that it is not tried again on each pass; the
	// early returns above leave the flag as it was.
	ioFooter.SetNeedsRecompute(false);
	return computed;
}

bool VFormGrid_Array::CheckHeaders()
{
	VGridView* grid = GetGridView();
	bool changed = false;
	for (int32_t i = 1; grid && i <= grid->GetColumnCount(); ++i) {
		VGridHeader* header = grid->GetGridHeader(i);
		VGridVariable* variable = header ? header->GetVariable() : nullptr;
		if (!variable || !variable->HasChanged() || !variable->GetSource())
			continue;
		int32_t order = 0;
		(void)variable->GetSource()->GetLong(order);
		// 1 ascending, 2 descending: the header shows the sort column; anything else none.
		if (order == 1 || order == 2)
			(void)SortByColumns({ { i, order } });
		else
			header->SetSortIndicator(0);
		grid->RedrawCell(i, 0);
		changed = true;
	}
	return changed;
}

bool VFormGrid_Array::CheckColumns(int32_t& outCurrent)
{
	// -1 stands for no changed column. When several changed, the last one in column order decides
	// the current element.
	outCurrent = -1;
	VGridView* grid = GetGridView();
	bool changed = false;
	int32_t editedColumn = 0, editedRow = 0;
	const bool editing = GetEditedCell(editedColumn, editedRow);
	for (int32_t i = 1; grid && i <= grid->GetColumnCount(); ++i) {
		auto* data = dynamic_cast<VGridDataArray*>(grid->GetGridColumn(i)->GetData());
		if (!data || !data->HasVariableChanged())
			continue;
		// The cell being edited shows what code put there.
		if (editing && editedColumn == i && GetCellEditor() && data->GetElementCount(false) >= DisplayRowToDataRow(editedRow)) {
			std::unique_ptr<VGridCellValue> value(data->GetCellValue(DisplayRowToDataRow(editedRow), 0));
			if (value) {
				GetCellEditor()->SetInitialValue(*value);
				GetCellEditor()->SetEditValue(*value, VGridFormat(), 0, -1);
				GetCellEditor()->MarkClean(false);
			}
		}
		outCurrent = data->GetCurrentElement();
		changed = true;
	}
	return changed;
}

bool VFormGrid_Array::CheckSelection(int32_t inCurrent)
{
	VGridDataArray* selection = GetSelectionSource();
	// Without a selection array nothing is taken over, not even a current element set on a column.
	if (!selection)
		return false;
	bool changed = false;
	if (selection->HasVariableChanged()) {
		// By display row: the data rows' elements, the break rows' groups.
		std::vector<bool> rows(size_t(std::max(0, GetRowCount())), false);
		// The array read once: a read of one element would load the whole variable again.
		std::vector<bool> elements;
		(void)selection->GetBooleanElements(GetDataRowCount(), elements);
		int32_t first = 0;
		for (int32_t row = 1; row <= int32_t(rows.size()); ++row) {
			const int32_t dataRow = DisplayRowToDataRow(row);
			// Elements beyond the end of what was read count as not selected, as do display rows
			// without a data row.
			const bool selected = dataRow >= 1 && size_t(dataRow) <= elements.size() && elements[size_t(dataRow - 1)];
			if (const VGridHierarchyNode* node = fHierarchy ? fHierarchy->GetBreakNode(row) : nullptr)
				rows[size_t(row - 1)] = node->fSelected;
			else if (selected) {
				rows[size_t(row - 1)] = true;
				// first keeps a data row number and is turned into a display row after the loop;
				// it stays 0 when no data row is selected.
				if (first == 0)
					first = DisplayRowToDataRow(row);
			}
		}
		TakeSelectedRows(std::move(rows));
		SetCurrentRowNumbers(DataRowToDisplayRow(first));
		changed = true;
	}
	// The current element code set on a column array selects its row alone.
	if (fSelectWithElement0 && inCurrent > 0 && inCurrent <= GetRowCount()) {
		SelectRows(inCurrent, 1, kGridRowReplace, true);
		SetCurrentRowNumbers(DataRowToDisplayRow(inCurrent));
		// The array list boxes among the link group's members get the same current element.
		if (VFOLinkManager* link = GetLinkGroup())
			for (VFormObject* member : link->GetMembers())
				if (auto* grid = dynamic_cast<VFormGrid_Array*>(member))
					grid->SetArraysCurrentElement(inCurrent);
		(void)RevealCell(DataRowToDisplayRow(inCurrent), false, 1);
		changed = true;
	}
	return changed;
}

bool VFormGrid_Array::CheckRowStyleArrays()
{
	VGridView* grid = GetGridView();
	if (!grid)
		return false;
	// Every array is asked, so that each records what it saw.
	bool changed = false;
	// HasVariableChanged stands before the || on purpose; with changed first, the arrays after the
	// first change would not be asked.
	for (size_t kind = 0; kind < kListBoxStyleKinds; ++kind)
		if (VGridData* data = grid->GetStyleSources().Get(kind))
			changed = data->HasVariableChanged() || changed;
	for (int32_t i = 1; i <= grid->GetColumnCount(); ++i)
		for (size_t kind = 0; kind < VGridStyleSources::kColumnCount; ++kind)
			if (VGridData* data = grid->GetGridColumn(i)->GetStyleSources().Get(kind))
				changed = data->HasVariableChanged() || changed;
	return changed;
}

bool VFormGrid_Array::CheckRowControl()
{
	VGridView* grid = GetGridView();
	VGridData* control = GetRowControlData();
	if (!grid || !control || !control->HasVariableChanged())
		return false;
	// Visibility is worked out again before the editor is looked at, because the test below reads
	// the new state.
	ApplyRowVisibility();
	// A hidden row's editor closes, keeping what was typed.
	int32_t editedColumn = 0, editedRow = 0;
	if (GetEditedCell(editedColumn, editedRow) && !grid->IsRowVisible(editedRow))
		(void)CloseCellEditor(editedColumn, true, false, false);
	return true;
}

bool VFormGrid_Array::HidesDataRow(int32_t inDataRow) const { return HidesRow(GetRowControlData(), inDataRow); }

void VFormGrid_Array::SetRowStyle(int32_t inKind, int32_t inDataRow, int32_t inValue, const VFormObjectRef* inRef)
{
	VGridView* grid = GetGridView();
	if (!grid || inDataRow < 1 || inKind < 0 || !inRef)
		return;
	// Element r of the holder's array of that kind, whose rows number inCount; -255 makes none.
	const auto set = [&](VGridStyleSources& ioSources, size_t inKindIndex, int32_t inCount) {
		// A row past the end is ignored, and clearing a style where no array exists does not
		// create one just to hold it.
		if (inCount < inDataRow || (inValue == kGridNoStyle && !ioSources.Get(inKindIndex)))
			return;
		VGridDataArray* data = EnsureRowStyleArray(ioSources, inKindIndex, inCount);
		VDataSource* source = data ? data->GetDataSource(0) : nullptr;
		if (!source)
			return;
		VDataSource_array array(source);
		(void)array.SetElementLong(inDataRow, inValue);
		(void)array.Flush();
		data->NotifyDataChanged();
	};
	// The list box has its own four style arrays, sized by GetMinColumnRowCount. Otherwise each
	// column found gets the value in its own array, sized by its data; a column without arrays
	// counts 0 rows, and set then leaves it alone.
	if (DesignatesListBox(inRef)) {
		if (size_t(inKind) < kListBoxStyleKinds)
			set(grid->GetStyleSources(), size_t(inKind), GetMinColumnRowCount());
	} else if (size_t(inKind) < VGridStyleSources::kColumnCount)
		for (int32_t column : FindColumns(inRef)) {
			const auto* data = dynamic_cast<const VGridDataArray*>(grid->GetGridColumn(column)->GetData());
			set(grid->GetGridColumn(column)->GetStyleSources(), size_t(inKind), data ? data->GetElementCount(false) : 0);
		}
	Invalidate();
}

// The column's own style wins and the list box's is the fallback: with no column value, a list box
// element of 5 gives 5. A kind the list box has no array for gives kGridNoStyle.
int32_t VFormGrid_Array::GetCellStyle(int32_t inKind, int32_t inDisplayRow, int32_t inColumn) const
{
	const VGridView* grid = GetGridView();
	if (!grid || inKind < 0)
		return kGridNoStyle;
	const int32_t row = DisplayRowToDataRow(inDisplayRow);
	if (const VGridColumn* column = grid->GetGridColumn(inColumn))
		if (const int32_t value = column->GetStyleSourceValue(inKind, row); value != kGridNoStyle)
			return value;
	return size_t(inKind) < kListBoxStyleKinds ? StyleElement(grid->GetStyleSources().Get(size_t(inKind)), row) : kGridNoStyle;
}
