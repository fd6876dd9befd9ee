/*
 * Measures automatic row heights for a window of rows around the visible part, and writes each
 * row's height to the owner. fRows holds one entry per cached row, starting at row fFirst, with
 * one slot per column. Refresh gathers the changed columns and calls UpdateForView, which trims
 * the window, measures again what is dirty, extends the window over the view and reports a changed
 * layout. EnsureRowMeasured does the same for a row about to be scrolled to. Inserting or removing
 * columns must go through here too, to keep slots and columns aligned.
 */
#include "forms/listbox/model/VGridAutomaticRowsHeightsCache.h"

#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/listbox/model/VGridModel.h"
#include "forms/listbox/model/VGridRowsHeights.h"

#include "platform/base/VString.h"
#include "platform/paint/VRect.h"
#include "platform/panes/cells/VCellScrolledView.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

const VFormGrid_Array* ArrayController(const VGridView* inView)
{
	return inView ? dynamic_cast<const VFormGrid_Array*>(inView->GetController()) : nullptr;
}

} // namespace

VGridView* VGridAutomaticRowsHeightsCache::GetView() const { return fOwner.GetView(); }

// Off when the controller is not an array list box or the property is not there.
bool VGridAutomaticRowsHeightsCache::IsOn() const
{
	const VFormGrid_Array* grid = ArrayController(GetView());
	bool on = false;
	return grid && grid->GetModel().GetPropertiesList().GetBoolProperty(kGridPropAutomaticRowHeight, on) && on;
}

int32_t VGridAutomaticRowsHeightsCache::SlotCount() const
{
	const VGridView* view = GetView();
	return view ? view->GetColumnCount() : 0;
}

// Rows count from 1 here and from 0 in the owner.
double VGridAutomaticRowsHeightsCache::RowOffset(int32_t inRow) const { return double(fOwner.GetRowOffset(inRow - 1)); }

void VGridAutomaticRowsHeightsCache::GetLimits(int32_t& outMinimum, int32_t& outMaximum) const
{
	outMinimum = fOwner.GetAutomaticMinimum(kGridUnitPixels);
	outMaximum = fOwner.GetAutomaticMaximum(kGridUnitPixels);
}

int32_t VGridAutomaticRowsHeightsCache::ComputeRowHeight(std::vector<int32_t>& ioEntry, int32_t inRow, int32_t inMinimum, int32_t inMaximum) const
{
	VGridView* view = GetView();
	auto* grid = view ? dynamic_cast<VFormGrid_Array*>(view->GetController()) : nullptr;
	int32_t tallest = 0;
	for (size_t slot = 0; slot < ioEntry.size(); ++slot) {
		const int32_t position = int32_t(slot) + 1;
		const VGridColumn* column = view ? view->GetGridColumn(position) : nullptr;
		int32_t height = 0;
		if (grid && column && view->IsColVisible(position) && column->GetColumnModel().GetAutomaticRowHeight()) {
			// The cell is offered the column's width and no height; MeasureCell fills in the
			// height it needs. Fractions are cut, so 17.8 gives 17.
			VRect rect = VRect::FromSize(0, 0, column->GetWidth(), 0);
			if (grid->MeasureCell(position, inRow, rect) == kGridAnswerHandled)
				height = int32_t(std::trunc(rect.GetHeight()));
		}
		ioEntry[slot] = height;
		tallest = std::max(tallest, height);
	}
	// No column gave a height, so the default is used, still subject to the limits. With limits 20
	// and 60, a height of 12 gives 20, 35 stays and 75 gives 60.
	if (tallest == 0)
		tallest = fOwner.GetDefaultHeight();
	if (tallest <= inMinimum)
		return inMinimum;
	return tallest < inMaximum ? tallest : inMaximum;
}

bool VGridAutomaticRowsHeightsCache::MeasureRow(int32_t inRow, int32_t inMinimum, int32_t inMaximum)
{
	// The row must already have its entry in fRows, so callers add the entry, and move fFirst when
	// adding in front, before measuring.
	std::vector<int32_t>& entry = fRows[size_t(inRow - fFirst)];
	return fOwner.SetRowHeight(inRow - 1, ComputeRowHeight(entry, inRow, inMinimum, inMaximum), true);
}

bool VGridAutomaticRowsHeightsCache::MeasureRange(double inTop, double inBottom, int32_t inMinimum, int32_t inMaximum)
{
	const VGridView* view = GetView();
	if (!view)
		return false;
	const int32_t rows = int32_t(view->GetCellRowCount());
	const size_t slots = size_t(SlotCount());
	bool changed = false;
	// With nothing cached, the window starts at the row lying at the top offset.
	if (fRows.empty())
		fFirst = fOwner.GetRowAtOffset(std::max(0.0, inTop)) + 1;
	while (inTop < RowOffset(fFirst) && fFirst > 1) {
		fRows.emplace_front(slots, 0);
		--fFirst;
		// MeasureRow stands before the || so that it still runs once changed is true; the other
		// way round, later rows would go unmeasured.
		changed = MeasureRow(fFirst, inMinimum, inMaximum) || changed;
	}
	// The row's offset is read anew at each turn, because the heights just set above it can move
	// it.
	for (int32_t row = fFirst + GetCachedCount(); row <= rows && RowOffset(row) <= inBottom; ++row) {
		fRows.emplace_back(slots, 0);
		changed = MeasureRow(row, inMinimum, inMaximum) || changed;
	}
	return changed;
}

void VGridAutomaticRowsHeightsCache::Trim(double inLow, double inHigh)
{
	// fFirst advances with each entry dropped, so the front entry still belongs to row fFirst.
	while (!fRows.empty() && RowOffset(fFirst) < inLow) {
		fRows.pop_front();
		++fFirst;
	}
	while (!fRows.empty() && RowOffset(fFirst + GetCachedCount() - 1) > inHigh)
		fRows.pop_back();
}

bool VGridAutomaticRowsHeightsCache::RemeasureDirty(int32_t inMinimum, int32_t inMaximum)
{
	if (fRows.empty() || fDirty.empty())
		return false;
	bool changed = false;
	// One dirty column is enough to measure every cached row again in full, because a row's height
	// depends on the tallest of its columns.
	for (int32_t row = fFirst; row < fFirst + GetCachedCount(); ++row)
		changed = MeasureRow(row, inMinimum, inMaximum) || changed;
	fDirty.clear();
	return changed;
}

void VGridAutomaticRowsHeightsCache::CollectDirtyColumns()
{
	VGridView* view = GetView();
	for (int32_t i = 1; view && i <= view->GetColumnCount(); ++i) {
		VGridColumn* column = view->GetGridColumn(i);
		if (fAllDirty || column->IsContentChanged())
			fDirty.insert(i);
		// Cleared once noted, so a change is collected once; it waits in fDirty until rows are
		// measured again.
		column->SetContentChanged(false);
	}
	fAllDirty = false;
}

bool VGridAutomaticRowsHeightsCache::UpdateForView(double inTop, double inBottom)
{
	VGridView* view = GetView();
	if (!view || !IsOn())
		return false;
	const int32_t rows = int32_t(view->GetCellRowCount());
	const double spanTop = double(fOwner.GetPositionOffset(fFirst - 1));
	const double spanBottom = double(fOwner.GetPositionOffset(fFirst - 1 + GetCachedCount()));
	// When every row is cached, the rows may still end above the bottom of the view; without this
	// test such a short list would never take the early way out.
	const bool coversAll = fFirst == 1 && GetCachedCount() >= rows;
	if ((coversAll || (spanTop <= inTop && spanBottom >= inBottom)) && fDirty.empty() && !fRows.empty())
		return false;
	int32_t minimum = 0, maximum = 0;
	GetLimits(minimum, maximum);
	// Keeps one view height on either side: for a view from 100 to 300, rows starting between -100
	// and 500 stay. After a long jump the old rows drop out, so MeasureRange starts afresh instead
	// of measuring all the rows between. Trimming first also spares measuring rows that are about
	// to go.
	Trim(2 * inTop - inBottom, 2 * inBottom - inTop);
	const bool remeasured = RemeasureDirty(minimum, maximum);
	const bool measured = MeasureRange(inTop, inBottom, minimum, maximum);
	if (remeasured || measured)
		view->RowLayoutChanged();
	return remeasured || measured;
}

void VGridAutomaticRowsHeightsCache::EnsureRowMeasured(int32_t inRow, bool inToTop)
{
	if (inRow >= fFirst && inRow < fFirst + GetCachedCount())
		return;
	VGridView* view = GetView();
	const VCellScrolledView* cells = view ? view->GetUserFrame() : nullptr;
	if (!cells || !IsOn())
		return;
	const double y = RowOffset(inRow);
	const double height = cells->GetHeight();
	const double scroll = cells->GetVirtualY();
	// The span measured is the view as it would stand after the scroll: starting at the row, or
	// ending at it when the row lies below. With a height of 200, a row at 500 below the view
	// measures 300 to 500. A row already in view needs nothing.
	if (inToTop || y < scroll)
		(void)UpdateForView(y, y + height);
	else if (y >= scroll + height)
		(void)UpdateForView(y - height, y);
}

void VGridAutomaticRowsHeightsCache::Refresh()
{
	VGridView* view = GetView();
	if (!view)
		return;
	if (IsOn()) {
		fWindowSetUp = true;
		// Done even before the view has a size, so changes are not lost while nothing can be
		// measured.
		CollectDirtyColumns();
		const VCellScrolledView* cells = view->GetUserFrame();
		if (cells && cells->GetVirtualHeight() > 0 && cells->GetHeight() > 0)
			(void)UpdateForView(cells->GetVirtualY(), cells->GetVirtualY() + cells->GetHeight());
		return;
	}
	// Automatic heights are off: the measured ones are given up once, and later calls stop here as
	// nothing is cached.
	if (fRows.empty() && fDirty.empty())
		return;
	fDirty.clear();
	fRows.clear();
	fFirst = 1;
	if (fOwner.HasHeightsFromArray()) {
		fOwner.SetUnitApplies(true);
		fOwner.Rebuild();
	} else {
		fOwner.Reset();
	}
	view->RowLayoutChanged();
}

void VGridAutomaticRowsHeightsCache::InsertColumns(int32_t inColumn, int32_t inCount)
{
	if (inCount <= 0)
		return;
	for (std::vector<int32_t>& entry : fRows) {
		// New slots start at 0 where the columns came in: one column inserted at 2 turns [12, 20,
		// 15] into [12, 0, 20, 15]. The next Refresh then marks every column dirty.
		const size_t at = size_t(std::clamp<int32_t>(inColumn - 1, 0, int32_t(entry.size())));
		entry.insert(entry.begin() + std::ptrdiff_t(at), size_t(inCount), 0);
	}
	fAllDirty = true;
}

void VGridAutomaticRowsHeightsCache::RemoveColumns(int32_t inColumn, int32_t inCount)
{
	if (inCount <= 0 || fRows.empty())
		return;
	// With no column left the entries hold nothing, so the window is dropped.
	if (inColumn <= 1 && size_t(inCount) >= fRows.front().size()) {
		fRows.clear();
		fFirst = 1;
		return;
	}
	// Exactly the removed columns' slots go: those of columns inColumn to inColumn + count - 1.
	for (std::vector<int32_t>& entry : fRows) {
		// Removing 2 columns from column 2 on, out of 4, erases slots 1 and 2.
		const size_t from = size_t(std::clamp<int32_t>(inColumn - 1, 0, int32_t(entry.size())));
		const size_t to = std::min(entry.size(), from + size_t(inCount));
		entry.erase(entry.begin() + std::ptrdiff_t(from), entry.begin() + std::ptrdiff_t(to));
	}
	fAllDirty = true;
}

void VGridAutomaticRowsHeightsCache::DumpText(VString& outText) const
{
	outText.Clear();
	for (size_t k = 0; k < fRows.size(); ++k) {
		// Row 3 with heights 12 and 0 reads "3:", a tab, then "[12, 0, ]".
		std::string line = std::to_string(fFirst + int32_t(k)) + ":\t[";
		for (const int32_t height : fRows[k])
			line += std::to_string(height) + ", ";
		line += "]\n";
		outText.AppendString(VString(line.c_str()));
	}
}
