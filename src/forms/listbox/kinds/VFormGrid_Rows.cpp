/*
 * Keeps one selection flag per row and the outermost rows that may be set, so clearing, replacing
 * and counting work on that stretch alone. SelectRows and ClearSelection announce row ranges to
 * DoSelectionChanged; TakeSelectedRows and changes of the row count do not. Code that resizes the
 * flags must then bring the bounds back within them, since they serve unchecked as offsets into
 * the flags.
 */
#include "forms/listbox/kinds/VFormGrid_Rows.h"

#include <algorithm>

using namespace ulmo;

VFormGrid_Rows::VFormGrid_Rows(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormGrid(inContext, inDescription, inPage, inSource)
{
	BuildGridView();
}

void VFormGrid_Rows::ClearBounds()
{
	if (fFirstMarked > fLastMarked)
		return;
	std::fill(fSelected.begin() + (fFirstMarked - 1), fSelected.begin() + fLastMarked, false);
	const int32_t first = fFirstMarked, last = fLastMarked;
	// The bounds are emptied before the call, so an override of DoSelectionChanged already finds
	// the cleared state.
	fFirstMarked = 0;
	fLastMarked = -1;
	DoSelectionChanged(first, last);
}

void VFormGrid_Rows::ClampBounds()
{
	fLastMarked = std::min(fLastMarked, int32_t(fSelected.size()));
	// With bounds 3 to 5 and two rows left, the last becomes 2, below the first, and the bounds
	// become none.
	if (fFirstMarked > fLastMarked) {
		fFirstMarked = 0;
		fLastMarked = -1;
	}
}

void VFormGrid_Rows::ClearSelection(bool)
{
	ClearBounds();
	Invalidate();
}

void VFormGrid_Rows::SelectRows(int32_t inFirst, int32_t inCount, int32_t inMode, bool)
{
	const int32_t first = std::max(inFirst, 1);
	// The end counts from the unclamped first row: first -1 with count 4 gives rows 1 to 2.
	const int32_t last = std::min(int32_t(fSelected.size()), inFirst + inCount - 1);
	if (inMode == kGridRowReplace) {
		// The rows leaving and the rows entering, told apart unless they meet.
		const bool meets = first <= last && fFirstMarked <= fLastMarked && first <= fLastMarked + 1 && fFirstMarked <= last + 1;
		const int32_t oldFirst = fFirstMarked, oldLast = fLastMarked;
		// Old rows 3 to 5 and new rows 6 to 8 touch, so one change 3 to 8 is told. Rows 1 to 2 and
		// 10 to 12 are told separately, sparing the rows between.
		if (meets) {
			std::fill(fSelected.begin() + (oldFirst - 1), fSelected.begin() + oldLast, false);
			fFirstMarked = 0;
			fLastMarked = -1;
		} else
			ClearBounds();
		if (first <= last) {
			std::fill(fSelected.begin() + (first - 1), fSelected.begin() + last, true);
			fFirstMarked = first;
			fLastMarked = last;
		}
		if (meets)
			DoSelectionChanged(std::min(first, oldFirst), std::max(last, oldLast));
		else if (first <= last)
			DoSelectionChanged(first, last);
		Invalidate();
		return;
	}
	for (int32_t row = first; row <= last; ++row)
		fSelected[size_t(row - 1)] = inMode != kGridRowRemove;
	// Removing leaves the bounds as they are, so they may enclose unselected rows.
	if (inMode == kGridRowAdd && first <= last) {
		fFirstMarked = fFirstMarked <= fLastMarked ? std::min(fFirstMarked, first) : first;
		fLastMarked = std::max(fLastMarked, last);
	}
	DoSelectionChanged(first, last);
	Invalidate();
}

void VFormGrid_Rows::TakeSelectedRows(std::vector<bool> inSelected)
{
	inSelected.resize(fSelected.size(), false);
	fSelected = std::move(inSelected);
	const auto firstSet = std::find(fSelected.begin(), fSelected.end(), true);
	if (firstSet == fSelected.end()) {
		fFirstMarked = 0;
		fLastMarked = -1;
	} else {
		fFirstMarked = int32_t(firstSet - fSelected.begin()) + 1;
		// The distance from the end gives the 1-based row: of five rows with 2 and 4 set it is 1,
		// so the last is 4.
		fLastMarked = int32_t(fSelected.size() - size_t(std::find(fSelected.rbegin(), fSelected.rend(), true) - fSelected.rbegin()));
	}
	Invalidate();
}

void VFormGrid_Rows::DoRowCountChanged(int32_t inCount)
{
	fSelected.resize(size_t(std::max(inCount, 0)), false);
	ClampBounds();
}

bool VFormGrid_Rows::IsRowSelected(int32_t inRow) const { return inRow >= 1 && inRow <= int32_t(fSelected.size()) && fSelected[size_t(inRow - 1)]; }

int32_t VFormGrid_Rows::CountSelectedRows() const
{
	if (fFirstMarked > fLastMarked)
		return 0;
	return int32_t(std::count(fSelected.begin() + (fFirstMarked - 1), fSelected.begin() + fLastMarked, true));
}

bool VFormGrid_Rows::SynchronizeWithData(bool& outRedrawn, int32_t)
{
	const size_t count = size_t(GetRowCount());
	// Growth counts as a change as well as shrinkage.
	outRedrawn = fSelected.size() != count;
	fSelected.resize(count, false);
	ClampBounds();
	if (outRedrawn)
		Invalidate();
	return outRedrawn;
}
