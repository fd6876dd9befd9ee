// The hierarchical display of an array list box: the first column's arrays are its group
// levels and its leaf, the rows are grouped under break rows that collapse and expand.

#include "forms/listbox/kinds/VFormGrid_Array.h"

#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VGridHierarchy.h"
#include "forms/listbox/model/VGridRowsHeights.h"

#include <memory>

using namespace ulmo;

namespace {

constexpr int32_t kFormEventExpand = 43;
constexpr int32_t kFormEventCollapse = 44;

} // namespace

bool VFormGrid_Array::IsHierarchicalDisplay() const
{
	const VGridView* grid = GetGridView();
	return grid && grid->IsHierarchical() && grid->GetColumnCount() > 0 && dynamic_cast<const VGridDataArray*>(grid->GetGridColumn(1)->GetData());
}

void VFormGrid_Array::RebuildHierarchy(int32_t inDataRows)
{
	if (!IsHierarchicalDisplay()) {
		fHierarchy.reset();
		return;
	}
	if (!fHierarchy)
		fHierarchy = std::make_unique<VGridHierarchy>();
	VGridView* grid = GetGridView();
	VGridData* first = grid->GetGridColumn(1)->GetData();
	const int32_t levels = first->GetLevelCount();
	if (levels == 0)
		return;
	// The last level is the leaf; a single level is a group level of its own.
	const int32_t groups = levels == 1 ? 1 : levels - 1;
	std::vector<std::vector<VString>> texts(static_cast<size_t>(groups));
	for (int32_t level = 0; level < groups; ++level) {
		texts[size_t(level)].resize(size_t(std::max(0, inDataRows)));
		for (int32_t row = 1; row <= inDataRows; ++row)
			if (std::unique_ptr<VGridCellValue> value(first->GetCellValue(row, level)); value)
				value->GetString(texts[size_t(level)][size_t(row - 1)]);
	}
	fHierarchy->Rebuild(texts, inDataRows);
	const int32_t rows = fHierarchy->GetDisplayRowCount();
	if (rows != GetRowCount())
		SetRowCount(rows);
	grid->GetRowsHeights().SetRowCount(rows);
	ApplyRowVisibility();
}

void VFormGrid_Array::ApplyRowVisibility()
{
	VGridView* grid = GetGridView();
	if (!grid)
		return;
	const std::vector<bool> collapsed = fHierarchy ? fHierarchy->GetCollapsedRows() : std::vector<bool>();
	for (int32_t row = 1; row <= GetRowCount(); ++row) {
		const bool inCollapsed = size_t(row) <= collapsed.size() && collapsed[size_t(row - 1)];
		const int32_t data = DisplayRowToDataRow(row);
		grid->SetRowVisible(row, !inCollapsed && !(data > 0 && HidesDataRow(data)));
	}
	grid->RowLayoutChanged();
}

int32_t VFormGrid_Array::GetDisplayRowCount() const { return fHierarchy ? GetRowCount() : VFormGrid_Rows::GetDisplayRowCount(); }

bool VFormGrid_Array::IsBreakRow(int32_t inRow) const { return fHierarchy && fHierarchy->IsBreakRow(inRow); }

bool VFormGrid_Array::ShowsVerticalGridLines(int32_t inRow) const { return !IsBreakRow(inRow) && VFormGrid_Rows::ShowsVerticalGridLines(inRow); }

bool VFormGrid_Array::GetHierarchyCell(int32_t inRow, GridHierarchyCell& outCell) const
{
	if (!fHierarchy)
		return false;
	if (const VGridHierarchyNode* node = fHierarchy->GetBreakNode(inRow)) {
		outCell = { true, node->fLevel, node->fCollapsed, node->fLabel };
		return true;
	}
	const VGridHierarchyNode* group = fHierarchy->GetEnclosingGroup(inRow);
	if (!group)
		return false;
	// A data row's value stands below its group's label.
	outCell = { false, group->fLevel + 1, false, VString() };
	return true;
}

int32_t VFormGrid_Array::DisplayRowToDataRow(int32_t inRow) const { return fHierarchy ? fHierarchy->DisplayRowToDataRow(inRow) : inRow; }

int32_t VFormGrid_Array::DataRowToDisplayRow(int32_t inRow) const { return fHierarchy ? fHierarchy->DataRowToDisplayRow(inRow) : inRow; }

bool VFormGrid_Array::SetBreakRowCollapsed(int32_t inRow, bool inCollapsed)
{
	VGridHierarchyNode* node = fHierarchy ? fHierarchy->GetBreakNode(inRow) : nullptr;
	if (!node || node->fCollapsed == inCollapsed)
		return false;
	node->fCollapsed = inCollapsed;
	ApplyRowVisibility();
	// Rows that went out of sight leave the selection.
	for (int32_t row = node->fBreakRow + 1; row <= node->fLastRow; ++row)
		if (!IsRowVisible(row) && IsRowSelected(row))
			SelectRows(row, 1, kGridRowRemove, true);
	Invalidate();
	(void)SignalEvent(inCollapsed ? kFormEventCollapse : kFormEventExpand);
	return true;
}

bool VFormGrid_Array::ClickBreakRow(int32_t inRow, const VRect& inCell, const VPoint& inPoint)
{
	const VGridHierarchyNode* node = fHierarchy ? fHierarchy->GetBreakNode(inRow) : nullptr;
	if (!node)
		return false;
	if (!GetBreakBoxRect(inCell, node->fLevel).Contains(inPoint))
		return false;
	return SetBreakRowCollapsed(inRow, !node->fCollapsed);
}
