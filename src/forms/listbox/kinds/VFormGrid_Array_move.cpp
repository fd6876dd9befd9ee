// Rows of an array list box moved, inserted or deleted: every array the rows show changes
// with them, each array once.

#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/listbox/model/VGridRowsHeights.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"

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
		if (!arrays || arrays == GetSelectionSource())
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

bool VFormGrid_Array::ChangeRows(int32_t inFirst, int32_t inCount, bool inInsert)
{
	VGridView* grid = GetGridView();
	if (!grid || inCount < 1)
		return false;
	// In order: each column's data and row styles, the selection, the row control array, the
	// list box's row styles; an array two of them share changes once.
	std::vector<std::pair<VGridData*, bool>> sources;
	for (int32_t i = 1; i <= grid->GetColumnCount(); ++i) {
		VGridColumn* column = grid->GetGridColumn(i);
		sources.emplace_back(column->GetData(), false);
		for (size_t kind = 0; kind < VGridStyleSources::kColumnCount; ++kind)
			sources.emplace_back(column->GetStyleSources().Get(kind), true);
	}
	sources.emplace_back(GetSelectionSource(), false);
	sources.emplace_back(GetRowControlData(), false);
	for (int32_t kind = 0; kind < 4; ++kind)
		sources.emplace_back(grid->GetRowStyleSource(kind), true);
	// A new row of the heights array takes the default height (0).
	sources.emplace_back(grid->GetRowsHeights().GetHeightsArray(), false);
	std::vector<VDataSource*> handled;
	bool done = true;
	for (const auto& [data, style] : sources) {
		if (!data)
			continue;
		const size_t before = handled.size();
		done = (inInsert ? data->InsertRows(inFirst, inCount, &handled) : data->DeleteRows(inFirst, inCount, &handled)) && done;
		// New rows have no style.
		if (inInsert && style)
			for (size_t i = before; i < handled.size(); ++i) {
				VDataSource_array array(handled[i]);
				for (int32_t row = inFirst; row < inFirst + inCount; ++row)
					(void)array.SetElementLong(row, kGridNoStyle);
				(void)array.Flush();
			}
		data->NotifyDataChanged();
	}
	if (inInsert)
		grid->GetRowsHeights().InsertRows(inFirst, inCount);
	else
		grid->GetRowsHeights().RemoveRows(inFirst, inCount);
	bool redrawn = false;
	(void)SynchronizeWithData(redrawn, 0);
	ReadSelectionFromArray();
	return done;
}

bool VFormGrid_Array::InsertRows(int32_t inFirst, int32_t inCount) { return ChangeRows(inFirst, inCount, true); }

bool VFormGrid_Array::DeleteRows(int32_t inFirst, int32_t inCount) { return ChangeRows(inFirst, inCount, false); }
