// A row of an array list box moved to another place: every array the rows show moves the
// element, each array once.

#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/listbox/model/VGridRowsHeights.h"

#include <algorithm>
#include <vector>

void VFormGrid_Array::MoveRow(int32_t inFrom, int32_t inTo)
{
	VGridView* grid = GetGridView();
	if (!grid || inFrom == inTo)
		return;
	// The columns' data and row styles, the row control array, the list box's row styles; an
	// array two of them share moves once.
	std::vector<VGridData*> sources;
	for (int32_t i = 1; i <= grid->GetColumnCount(); ++i) {
		VGridColumn* column = grid->GetGridColumn(i);
		sources.push_back(column->GetData());
		for (size_t kind = 0; kind < VGridStyleSources::kColumnCount; ++kind)
			sources.push_back(column->GetStyleSources().Get(kind));
	}
	for (size_t kind = 0; kind < VGridStyleSources::kViewCount; ++kind)
		sources.push_back(grid->GetStyleSources().Get(kind));
	std::vector<VDataSource*> moved;
	for (VGridData* data : sources) {
		auto* arrays = dynamic_cast<VGridDataArray*>(data);
		if (!arrays || arrays == GetSelectionData())
			continue;
		bool shared = false;
		for (int32_t level = 0; level < arrays->GetLevelCount(); ++level) {
			VDataSource* source = arrays->GetDataSource(level);
			shared = shared || (source && std::find(moved.begin(), moved.end(), source) != moved.end());
		}
		if (shared)
			continue;
		for (int32_t level = 0; level < arrays->GetLevelCount(); ++level)
			if (VDataSource* source = arrays->GetDataSource(level))
				moved.push_back(source);
		(void)arrays->MoveRow(inFrom, inTo);
		arrays->NotifyDataChanged();
	}
	grid->GetRowsHeights().MoveRows(inFrom, inTo);
	SetCurrentCell(0, inTo, false);
	for (int32_t i = 1; i <= grid->GetColumnCount(); ++i)
		if (auto* arrays = dynamic_cast<VGridDataArray*>(grid->GetGridColumn(i)->GetData()))
			(void)arrays->SetCurrentElements(inTo, false);
}
