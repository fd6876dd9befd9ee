#include "forms/listbox/kinds/VFormGrid_Rows.h"

#include <algorithm>

using namespace ulmo;

VFormGrid_Rows::VFormGrid_Rows(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormGrid(inContext, inDescription, inPage, inSource)
{
	BuildGridView();
}

void VFormGrid_Rows::ClearSelection(bool)
{
	std::fill(fSelected.begin(), fSelected.end(), false);
	DoSelectionChanged(1, int32_t(fSelected.size()));
	Invalidate();
}

void VFormGrid_Rows::SelectRows(int32_t inFirst, int32_t inCount, int32_t inMode, bool)
{
	const int32_t first = std::max(inFirst, 1);
	const int32_t last = std::min(int32_t(fSelected.size()), inFirst + inCount - 1);
	if (inMode == kGridRowReplace)
		std::fill(fSelected.begin(), fSelected.end(), false);
	for (int32_t row = first; row <= last; ++row)
		fSelected[size_t(row - 1)] = inMode != kGridRowRemove;
	if (inMode == kGridRowReplace)
		DoSelectionChanged(1, int32_t(fSelected.size()));
	else
		DoSelectionChanged(first, last);
	Invalidate();
}

bool VFormGrid_Rows::IsRowSelected(int32_t inRow) const { return inRow >= 1 && inRow <= int32_t(fSelected.size()) && fSelected[size_t(inRow - 1)]; }

int32_t VFormGrid_Rows::CountSelectedRows() const { return int32_t(std::count(fSelected.begin(), fSelected.end(), true)); }

bool VFormGrid_Rows::SynchronizeWithData(bool& outRedrawn, int32_t)
{
	const size_t count = size_t(GetRowCount());
	outRedrawn = fSelected.size() != count;
	fSelected.resize(count, false);
	if (outRedrawn)
		Invalidate();
	return outRedrawn;
}
