// The hierarchical display of an array list box: the first column's arrays are its group
// levels and its leaf, the rows are grouped under break rows that collapse and expand.

#include "forms/listbox/kinds/VFormGrid_Array.h"

#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VGridHierarchy.h"
#include "forms/listbox/model/VGridRowsHeights.h"

#include <memory>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

// Groups the rows by the first column's arrays and translates between display rows, which include
// break rows, data rows, which are array elements, and language columns, where each level array
// counts as one. RebuildHierarchy fills fHierarchy from the array texts and sets the row count,
// then ApplyRowVisibility hides what collapsed groups or the row control array hide. A null
// fHierarchy means a flat list, where display and data rows have the same number. Expanding and
// collapsing first change flags in the tree, and ApplyCollapsedStates carries them to the grid
// afterwards.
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
	// The row count is not touched here; SetHierarchy sets it back to the data rows when no tree
	// is left.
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
	// Three arrays give two group levels, so texts holds two lists with one string per data row,
	// and the leaf array is not read. One array gives one list made of that array.
	std::vector<std::vector<VString>> texts(static_cast<size_t>(groups));
	for (int32_t level = 0; level < groups; ++level) {
		// A negative count would turn into a huge size, hence the lower bound of 0.
		texts[size_t(level)].resize(size_t(std::max(0, inDataRows)));
		for (int32_t row = 1; row <= inDataRows; ++row)
			if (std::unique_ptr<VGridCellValue> value(first->GetCellValue(row, level)); value)
				value->GetString(texts[size_t(level)][size_t(row - 1)]);
	}
	fHierarchy->Rebuild(texts, inDataRows);
	const int32_t rows = fHierarchy->GetDisplayRowCount();
	if (rows != GetRowCount())
		SetRowCount(rows);
	// Heights are kept by display row, break rows included, so they are resized even when the row
	// count was already right.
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

int32_t VFormGrid_Array::IsRowSpanningColumns(int32_t inRow, bool& outSpans)
{
	outSpans = IsBreakRow(inRow);
	return kGridAnswerHandled;
}

int32_t VFormGrid_Array::GetIndentLevel(int32_t inColumn, int32_t inRow, int32_t& outLevel)
{
	GridHierarchyCell cell;
	// Only the first column is indented. A data row in a group of level 0 gets level 1, and a flat
	// list gets 0 throughout.
	outLevel = inColumn == 1 && GetHierarchyCell(inRow, cell) ? cell.fLevel : 0;
	return kGridAnswerHandled;
}

bool VFormGrid_Array::GetHierarchyCell(int32_t inRow, GridHierarchyCell& outCell) const
{
	if (!fHierarchy)
		return false;
	if (const VGridHierarchyNode* node = fHierarchy->GetBreakNode(inRow)) {
		outCell = { true, node->fLevel, node->fCollapsed, node->fLabel, node->fSelected };
		return true;
	}
	const VGridHierarchyNode* group = fHierarchy->GetEnclosingGroup(inRow);
	if (!group)
		return false;
	// A data row's value stands below its group's label.
	outCell = { false, group->fLevel + 1, false, VString() };
	return true;
}

int32_t VFormGrid_Array::GetBreakRowLevel(int32_t inRow) const
{
	const VGridHierarchyNode* node = fHierarchy ? fHierarchy->GetBreakNode(inRow) : nullptr;
	// Levels count from 0 in the tree and from 1 here, so that 0 is free to mean a row that is not
	// a break row.
	return node ? node->fLevel + 1 : 0;
}

bool VFormGrid_Array::IsBreakRowCollapsed(int32_t inRow) const
{
	const VGridHierarchyNode* node = fHierarchy ? fHierarchy->GetBreakNode(inRow) : nullptr;
	return node && node->fCollapsed;
}

int32_t VFormGrid_Array::BreakRowToDataRow(int32_t inRow, int32_t& outLevel) const
{
	outLevel = 0;
	const VGridHierarchyNode* node = fHierarchy ? fHierarchy->GetBreakNode(inRow) : nullptr;
	if (!node)
		return 0;
	outLevel = node->fLevel + 1;
	return node->fFirstDataRow;
}

int32_t VFormGrid_Array::GetHierarchyArrayCount() const
{
	const VGridView* grid = GetGridView();
	const VGridData* first = fHierarchy && grid && grid->GetColumnCount() > 0 ? grid->GetGridColumn(1)->GetData() : nullptr;
	// How many language columns the first grid column stands for. A flat list gives 1, which makes
	// the shift by arrays - 1 in the conversions vanish.
	return first ? std::max(1, first->GetLevelCount()) : 1;
}

// With three arrays, language columns 1 and 2 are group levels 0 and 1, column 3 is the leaf in
// grid column 1 and column 4 is grid column 2. True is returned only when a group column's break
// row was found.
bool VFormGrid_Array::LanguageCellToGridCell(int32_t inRow, int32_t inColumn, int32_t& outRow, int32_t& outColumn) const
{
	outRow = inRow;
	outColumn = inColumn;
	if (inRow <= 0)
		return false;
	if (inRow > GetDataRowCount()) {
		outRow = -1;
		return false;
	}
	const int32_t arrays = GetHierarchyArrayCount();
	// This can hold only when there is more than one array, and so a tree, which is why fHierarchy
	// needs no test of its own.
	if (inColumn > 0 && inColumn < arrays) {
		// A group level's column: that level's group of the row, by its break row.
		const VGridHierarchyNode* group = fHierarchy->GetRoot().FindGroup(inRow, inColumn - 1);
		if (!group)
			return false;
		outRow = group->fBreakRow;
		outColumn = 1;
		return true;
	}
	if (inColumn > 0)
		outColumn = inColumn - arrays + 1;
	outRow = DataRowToDisplayRow(inRow);
	const VGridView* grid = GetGridView();
	if (grid && outColumn > grid->GetColumnCount())
		outColumn = -1;
	return false;
}

void VFormGrid_Array::GridCellToLanguageCell(int32_t& ioRow, int32_t& ioColumn) const
{
	if (!fHierarchy) {
		ioRow = DisplayRowToDataRow(ioRow);
		return;
	}
	const int32_t arrays = GetHierarchyArrayCount();
	if (ioRow == 0) {
		if (ioColumn > 1)
			ioColumn += arrays - 1;
		return;
	}
	if (const VGridHierarchyNode* node = fHierarchy->GetBreakNode(ioRow)) {
		ioRow = node->fFirstDataRow;
		ioColumn = node->fLevel + 1;
		return;
	}
	const VGridHierarchyNode* group = fHierarchy->GetEnclosingGroup(ioRow);
	if (!group)
		return;
	// In a group of level 1 the leaf is language column 3, so grid column 1 becomes 3 and column 2
	// becomes 4. A single array is both group and leaf: level 0 + 2 would name a second array,
	// hence the fixed 1.
	const int32_t leaf = arrays == 1 ? 1 : group->fLevel + 2;
	ioRow = fHierarchy->DisplayRowToDataRow(ioRow);
	if (ioColumn == 1)
		ioColumn = leaf;
	else if (ioColumn > 1)
		ioColumn += leaf - 1;
}

void VFormGrid_Array::GetColumnVariablePointer(int32_t inLanguageColumn, VQzPointer*& ioPointer, const VFormObjectRef* inRef) const
{
	const int32_t arrays = GetHierarchyArrayCount();
	// With three arrays, columns 1 to 3 are the first column's levels 0 to 2, leaf included, and
	// column 4 goes on as grid column 2. With one array the number passes unchanged.
	if (arrays > 1 && inLanguageColumn >= 1 && inLanguageColumn <= arrays) {
		GetGridView()->GetGridColumn(1)->GetDataPointerAt(inLanguageColumn - 1, ioPointer);
		return;
	}
	VFormGrid_Rows::GetColumnVariablePointer(inLanguageColumn > arrays ? inLanguageColumn - arrays + 1 : inLanguageColumn, ioPointer, inRef);
}

int32_t VFormGrid_Array::DisplayRowToDataRow(int32_t inRow) const { return fHierarchy ? fHierarchy->DisplayRowToDataRow(inRow) : inRow; }

int32_t VFormGrid_Array::DataRowToDisplayRow(int32_t inRow) const { return fHierarchy ? fHierarchy->DataRowToDisplayRow(inRow) : inRow; }

namespace {

// The group and, with inRecursive, every group inside it take the state; whether one changed.
bool SetGroupCollapsed(VGridHierarchyNode& ioNode, bool inCollapsed, bool inRecursive)
{
	bool changed = ioNode.fCollapsed != inCollapsed;
	ioNode.fCollapsed = inCollapsed;
	// The recursive call stands before the ||, so that children are still set once a change is
	// known. A group that already had the state counts as changed when one inside it did not.
	if (inRecursive)
		for (const auto& child : ioNode.fChildren)
			changed = SetGroupCollapsed(*child, inCollapsed, true) || changed;
	return changed;
}

} // namespace

bool VFormGrid_Array::SetBreakRowCollapsed(int32_t inRow, bool inCollapsed, bool inRecursive)
{
	VGridHierarchyNode* node = fHierarchy ? fHierarchy->GetBreakNode(inRow) : nullptr;
	// Nothing is redrawn and no event is sent when the flags already had the state. ExpandCollapse
	// changes the same flags but sends no event.
	if (!node || !SetGroupCollapsed(*node, inCollapsed, inRecursive))
		return false;
	// Rows that went out of sight leave the selection.
	ApplyCollapsedStates();
	(void)SignalEvent(inCollapsed ? kFormEventCollapse : kFormEventExpand);
	return true;
}

bool VFormGrid_Array::ClickBreakRow(int32_t inRow, bool inRecursive)
{
	const VGridHierarchyNode* node = fHierarchy ? fHierarchy->GetBreakNode(inRow) : nullptr;
	if (!node)
		return false;
	return SetBreakRowCollapsed(inRow, !node->fCollapsed, inRecursive);
}

// --- Expanding and collapsing by request

namespace {

// Each group of the tree the visitor takes (answering true) is not searched further.
template <typename TVisit>
void VisitGroups(VGridHierarchyNode& ioNode, TVisit&& inVisit)
{
	for (const auto& child : ioNode.fChildren)
		if (!inVisit(*child))
			VisitGroups(*child, inVisit);
}

} // namespace

void VFormGrid_Array::ApplyCollapsedStates()
{
	// Must come before the loop, which reads the visibility it sets.
	ApplyRowVisibility();
	// Rows that went out of sight leave the selection.
	for (int32_t row = 1; row <= GetRowCount(); ++row)
		if (!GetGridView()->IsRowVisible(row) && IsRowSelected(row))
			SelectRows(row, 1, kGridRowRemove, true);
	Invalidate();
}

bool VFormGrid_Array::ExpandAncestors(int32_t inDisplayRow)
{
	bool changed = false;
	VGridHierarchyNode* root = fHierarchy ? &fHierarchy->GetRoot() : nullptr;
	// Climbs by looking up the group around each group's break row, and stops at the root or at a
	// group without a break row to climb from. Only flags change here; the caller applies them.
	for (VGridHierarchyNode* group = fHierarchy ? fHierarchy->GetEnclosingGroup(inDisplayRow) : nullptr; group && group != root;
		 group = fHierarchy->GetEnclosingGroup(group->fBreakRow)) {
		changed = group->fCollapsed || changed;
		group->fCollapsed = false;
		if (group->fBreakRow < 1)
			break;
	}
	return changed;
}

bool VFormGrid_Array::SetCollapsedOnSelectedBreakRows(VGridHierarchyNode& ioNode, bool inCollapsed, bool inRecursive)
{
	bool changed = false;
	VisitGroups(ioNode, [&](VGridHierarchyNode& ioGroup) {
		// Since a selected group ends the descent, a selected group inside it keeps its state
		// unless inRecursive carries it along.
		if (!ioGroup.fSelected)
			return false;
		changed = SetGroupCollapsed(ioGroup, inCollapsed, inRecursive) || changed;
		return true;
	});
	return changed;
}

bool VFormGrid_Array::SetCollapsedAtLevel(VGridHierarchyNode& ioNode, bool inCollapsed, bool inRecursive, int32_t inLevel)
{
	bool changed = false;
	VisitGroups(ioNode, [&](VGridHierarchyNode& ioGroup) {
		// inLevel counts from 1, fLevel from 0: level 2 takes the groups with fLevel 1.
		if (ioGroup.fLevel != inLevel - 1)
			return false;
		if (SetGroupCollapsed(ioGroup, inCollapsed, inRecursive)) {
			changed = true;
			// The groups on the way down open, so that the expanded ones show.
			if (!inCollapsed)
				(void)ExpandAncestors(ioGroup.fBreakRow);
		}
		return true;
	});
	return changed;
}

bool VFormGrid_Array::ExpandCollapse(bool inCollapse, bool inRecursive, int32_t inSelector, int32_t inRow, int32_t inLevel)
{
	if (!fHierarchy)
		return false;
	VGridHierarchyNode& root = fHierarchy->GetRoot();
	bool changed = false;
	// 0 takes the top groups, 1 the selected break rows, 2 the group of data row inRow at inLevel,
	// 3 the groups of a whole level. Another selector changes nothing.
	switch (inSelector) {
	case 0:
		for (const auto& child : root.fChildren)
			changed = SetGroupCollapsed(*child, inCollapse, inRecursive) || changed;
		break;
	case 1:
		changed = SetCollapsedOnSelectedBreakRows(root, inCollapse, inRecursive);
		break;
	case 2: {
		VGridHierarchyNode* group = root.FindGroup(inRow, inLevel - 1);
		if (!group || group == &root)
			return false;
		if (!inCollapse)
			changed = ExpandAncestors(group->fBreakRow);
		changed = SetGroupCollapsed(*group, inCollapse, inRecursive) || changed;
		break;
	}
	case 3:
		changed = SetCollapsedAtLevel(root, inCollapse, inRecursive, inLevel);
		break;
	default: return false;
	}
	if (changed)
		ApplyCollapsedStates();
	return changed;
}

bool VFormGrid_Array::QueueExpandCollapse(bool inCollapse, bool inRecursive, int32_t inSelector, int32_t inRow, int32_t inLevel)
{
	// The answer says that the request was queued, not that a group changed.
	Enqueue(std::make_unique<VGridAsyncOpExpandCollapse>(inCollapse, inRecursive, inSelector, inRow, inLevel), false);
	return true;
}

bool VFormGrid_Array::SelectBreakRow(int32_t inDataRow, int32_t inLevel, int32_t inMode, const VFormObjectRef*)
{
	if (!IsHierarchicalDisplay())
		return true;
	// The group is looked up by data row, so the tree is first built from the arrays as they are
	// now.
	RebuildHierarchy(GetDataRowCount());
	if (!fHierarchy)
		return true;
	VGridHierarchyNode& root = fHierarchy->GetRoot();
	if (inMode != kGridRowAdd && inMode != kGridRowRemove) {
		ClearSelection(true);
		VisitGroups(root, [](VGridHierarchyNode& ioNode) {
			ioNode.fSelected = false;
			return false;
		});
	}
	if (VGridHierarchyNode* group = root.FindGroup(inDataRow, inLevel - 1); group && group != &root)
		group->fSelected = inMode != kGridRowRemove;
	Invalidate();
	return true;
}

void VFormGrid_Array::SetHierarchy(bool inOn, const std::vector<VDataSource*>* inLevels, const VFormObjectRef* inRef)
{
	VGridView* grid = GetGridView();
	if (!grid || !DesignatesListBox(inRef))
		return;
	// Has to run while the old tree exists, since ExpandCollapse does nothing once fHierarchy is
	// gone.
	if (grid->IsHierarchical() && !inOn)
		(void)ExpandCollapse(false, true, 0, 0, 0);
	grid->SetHierarchical(inOn);
	auto* first = grid->GetColumnCount() > 0 ? dynamic_cast<VGridDataArray*>(grid->GetGridColumn(1)->GetData()) : nullptr;
	// The former groups go; the break rows are built again from the levels.
	fHierarchy.reset();
	if (inOn && first) {
		// Given levels replace the old ones, null sources being skipped; without a list the
		// present levels are kept and their variables resolved against this list box.
		if (inLevels) {
			first->ClearLevels();
			for (VDataSource* source : *inLevels) {
				if (!source)
					continue;
				VRefPtr<VGridVariable> level(new VGridVariable(source), false);
				first->AddLevel(level.Get());
			}
		} else {
			for (int32_t level = 0; level < first->GetLevelCount(); ++level)
				if (VGridVariable* variable = first->GetLevelVariable(level))
					(void)variable->Resolve(this);
		}
	}
	RebuildHierarchy(GetDataRowCount());
	// Without a tree RebuildHierarchy sets no row count, so the break rows are taken out of the
	// count, the heights and the visibility here.
	if (!fHierarchy) {
		SetRowCount(GetDataRowCount());
		grid->GetRowsHeights().SetRowCount(GetDataRowCount());
		ApplyRowVisibility();
	}
	Invalidate();
}

bool VFormGrid_Array::GetHierarchy(std::vector<VDataSource*>* outLevels) const
{
	const VGridView* grid = GetGridView();
	if (!grid)
		return false;
	if (outLevels && grid->GetColumnCount() > 0)
		if (const VGridData* first = grid->GetGridColumn(1)->GetData())
			for (int32_t level = 0; level < first->GetLevelCount(); ++level)
				outLevels->push_back(first->GetDataSource(level));
	return grid->IsHierarchical();
}
