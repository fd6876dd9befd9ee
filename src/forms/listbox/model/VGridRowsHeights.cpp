/*
 * Keeps the heights of the rows: one default for them all or, once fPerRow is set, one leaf for
 * each displayed row in a summing tree that turns positions into offsets and back. Rows are
 * 0-based and include hidden ones; positions count displayed rows alone, and two maps translate
 * between them. Per-row heights come from a bound array or from SetRowHeight, set or measured.
 * fUnitApplies is false once the latest height was a measured one, in pixels whatever the unit.
 * Binding an array or changing the default goes through Rebuild, which makes maps and leaves anew.
 */
#include "forms/listbox/model/VGridRowsHeights.h"

#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "values/LanguageValue.h"

#include "platform/base/VValueBag.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

constexpr size_t kRowControlSource = 4; // the view's "extra_properties"

void SaveLimit(VValueBag& ioBag, int32_t inValue, int32_t inUnit)
{
	if (inUnit != kGridUnitPixels)
		ioBag.SetLong("dh_unit", inUnit);
	// The defaults, 20 pixels or 1 line, are left out, and LoadLimit supplies the same ones. A
	// pixel value is written under two keys, of which LoadLimit reads dh_pixel.
	if (inUnit == kGridUnitPixels && inValue != 20) {
		ioBag.SetLong("dh_height", inValue);
		ioBag.SetLong("dh_pixel", inValue);
	} else if (inUnit == kGridUnitLines && inValue != 1) {
		ioBag.SetLong("dh_line", inValue);
	}
}

void LoadLimit(const VValueBag* inBag, int32_t& ioValue, int32_t& ioUnit)
{
	// A missing element reads as an empty one.
	ioUnit = inBag ? inBag->GetLongOrDefault("dh_unit", kGridUnitPixels) : kGridUnitPixels;
	// A unit that is neither pixels nor lines leaves the value as it was before loading.
	if (ioUnit == kGridUnitPixels)
		ioValue = inBag ? inBag->GetLongOrDefault("dh_pixel", 20) : 20;
	else if (ioUnit == kGridUnitLines)
		ioValue = inBag ? inBag->GetLongOrDefault("dh_line", 1) : 1;
}

} // namespace

VGridRowsHeights::VGridRowsHeights(VGridView* inView, int32_t inDefaultHeight, int32_t inUnit, int32_t inLineHeight)
	: fView(inView)
	, fDefaultHeight(inDefaultHeight)
	, fUnit(inUnit)
	, fLineHeight(inLineHeight)
{}

VGridRowsHeights::~VGridRowsHeights()
{
	if (fArray)
		fArray->Release();
}

// Gaps lie between lines, so there is one fewer than there are lines, and each row gets 4 pixels
// more: 3 lines of 12 with a gap of 2 give 3 * 14 - 2 + 4 = 44.
int32_t VGridRowsHeights::LinesToPixels(int32_t inLines) const { return inLines * (fLineHeight + fLineGap) - fLineGap + 4; }

int32_t VGridRowsHeights::PixelsToLines(int32_t inPixels) const
{
	const int32_t line = fLineHeight + fLineGap;
	// The inverse of LinesToPixels, rounded down: 44 gives (44 + 2 - 4) / 14 = 3 lines and 43
	// gives 2. Without a line height the answer is 0 instead of a division by zero.
	return line > 0 ? (inPixels + fLineGap - 4) / line : 0;
}

int32_t VGridRowsHeights::GetDefaultRowHeightPixels() const { return fUnit == kGridUnitLines && fUnitApplies ? LinesToPixels(fDefaultHeight) : fDefaultHeight; }

int32_t VGridRowsHeights::InUnit(int32_t inValue, int32_t inStored, int32_t inAsked) const
{
	// Returned as stored, so that rounding to whole lines cannot alter a value that needs no
	// conversion.
	if (inAsked == inStored)
		return inValue;
	if (inAsked == kGridUnitPixels)
		return LinesToPixels(inValue);
	if (inAsked == kGridUnitLines)
		return PixelsToLines(inValue);
	return 0;
}

int32_t VGridRowsHeights::GetViewRowCount() const { return fView ? fView->GetCellRowCount() : 0; }

// At least 1, since GetPositionAtOffset divides by it.
int32_t VGridRowsHeights::GetPastEndHeight() const { return std::max(1, GetDefaultRowHeightPixels()); }

// The view numbers its rows from 1. Without a view each row counts as displayed.
bool VGridRowsHeights::IsRowDisplayed(int32_t inRow) const { return !fView || (fView->IsRowVisible(inRow + 1) && !IsRowHiddenByControl(inRow)); }

bool VGridRowsHeights::IsRowHiddenByControl(int32_t inRow) const
{
	VGridData* control = fView ? fView->GetStyleSources().Get(kRowControlSource) : nullptr;
	VDataSource* source = control ? control->GetDataSource(0) : nullptr;
	if (!source)
		return false;
	VDataSource_array array(source);
	// Rows beyond the end of the array stay shown, as do those whose element cannot be read.
	if (!array.IsArray() || inRow + 1 > array.GetArraySize())
		return false;
	if (array.GetValueKind(nullptr) == lkBooleanArray) {
		uBYTE hidden = 0;
		return array.GetElementBoolean(inRow + 1, &hidden) == 0 && hidden != 0;
	}
	int32_t flags = 0;
	// Bits other than the lowest do not matter here: 3 hides the row, 2 does not.
	return array.GetElementLong(inRow + 1, &flags) == 0 && (flags & 1) != 0;
}

int32_t VGridRowsHeights::ReadArrayHeight(int32_t inRow) const
{
	VDataSource* source = fArray ? fArray->GetDataSource(0) : nullptr;
	if (!source)
		return 0;
	VDataSource_array array(source);
	int32_t height = 0;
	if (!array.IsArray() || inRow + 1 > array.GetArraySize() || array.GetElementLong(inRow + 1, &height) != 0)
		return 0;
	// Heights below 0 count as none; above the 16-bit range they are held at it.
	return std::clamp(height, 0, kMaxRowHeight);
}

uint64_t VGridRowsHeights::GetTotalHeight() const
{
	if (fPerRow)
		return GetTotal();
	// Multiplied in 64 bits, because 200 million rows of 20 pixels already exceed the signed
	// 32-bit range.
	return uint64_t(std::max(0, GetViewRowCount())) * uint64_t(std::max(0, GetDefaultRowHeightPixels()));
}

int32_t VGridRowsHeights::GetRowHeight(int32_t inRow, bool inExtend) const
{
	if (!fPerRow)
		return fDefaultHeight;
	if (fArray) {
		const int32_t height = ReadArrayHeight(inRow);
		if (height == 0 && inExtend)
			return GetDefaultRowHeightPixels();
		// 0 lines stays 0, because LinesToPixels(0) would give 4 minus the gap.
		return fUnit == kGridUnitLines && height != 0 ? std::min(LinesToPixels(height), kMaxRowHeight) : height;
	}
	if (inRow >= 0 && inRow < fMappedRows)
		return IsRowDisplayed(inRow) ? int32_t(GetLeaf(uint32_t(RowToPosition(inRow)))) : 0;
	return inExtend ? GetDefaultRowHeightPixels() : fDefaultHeight;
}

uint64_t VGridRowsHeights::GetPositionOffset(int32_t inPosition) const
{
	if (inPosition <= 0)
		return 0;
	if (!fPerRow)
		return uint64_t(inPosition) * uint64_t(std::max(0, GetDefaultRowHeightPixels()));
	if (uint32_t(inPosition) < GetLeafCount())
		return GetPrefixSum(uint32_t(inPosition));
	// Past the last leaf, rows of the default height are assumed. Leaves of 20, 30 and 20 total
	// 70, so with a default of 20 position 5 starts at 70 + 20 * (5 - 3) = 110.
	return GetTotal() + uint64_t(GetPastEndHeight()) * (uint64_t(inPosition) - GetLeafCount());
}

int32_t VGridRowsHeights::GetPositionAtOffset(double inOffset) const
{
	// Written as a negation so that NaN also gives 0.
	if (!(inOffset > 0))
		return 0;
	// Keeps the cast to uint64_t below in range for huge or infinite offsets.
	const double offset = std::min(inOffset, 9.0e18);
	if (!fPerRow) {
		const int32_t height = std::max(1, GetDefaultRowHeightPixels());
		return int32_t(std::min<double>(offset / height, INT32_MAX));
	}
	const uint64_t at = uint64_t(offset);
	if (at < GetTotal())
		return int32_t(FindLeaf(at));
	// Undoes GetPositionOffset past the end: with 3 leaves totalling 70 and a default of 20,
	// offset 110 gives 3 + 40 / 20 = 5.
	return int32_t(std::min<uint64_t>(GetLeafCount() + (at - GetTotal()) / uint64_t(GetPastEndHeight()), INT32_MAX));
}

int32_t VGridRowsHeights::PositionToRow(int32_t inPosition) const
{
	// An empty map means that no row is hidden and positions equal rows.
	if (inPosition >= 0 && inPosition < fDisplayedCount)
		return fPositionToRow.empty() ? inPosition : fPositionToRow[size_t(inPosition)];
	const int32_t rows = fPerRow ? fMappedRows : GetViewRowCount();
	const int32_t shown = fPerRow ? fDisplayedCount : rows;
	// Positions past the end go on after the last row: with 5 rows of which 4 are displayed,
	// position 4 is row 5.
	return rows + (inPosition - shown);
}

int32_t VGridRowsHeights::RowToPosition(int32_t inRow) const
{
	if (inRow >= 0 && inRow < fMappedRows)
		return fRowToPosition.empty() ? inRow : fRowToPosition[size_t(inRow)];
	const int32_t rows = fPerRow ? fMappedRows : GetViewRowCount();
	const int32_t shown = fPerRow ? fDisplayedCount : rows;
	return shown + (inRow - rows);
}

std::vector<int32_t> VGridRowsHeights::GetRowToPosition() const
{
	// Written out in full even when the stored map is empty, so callers need not know that
	// shortcut.
	std::vector<int32_t> map(static_cast<size_t>(fMappedRows));
	for (int32_t row = 0; row < fMappedRows; ++row)
		map[size_t(row)] = RowToPosition(row);
	return map;
}

std::vector<int32_t> VGridRowsHeights::GetPositionToRow() const
{
	std::vector<int32_t> map(static_cast<size_t>(fDisplayedCount));
	for (int32_t position = 0; position < fDisplayedCount; ++position)
		map[size_t(position)] = PositionToRow(position);
	return map;
}

void VGridRowsHeights::SetAutomaticMinimum(int32_t inValue, int32_t inUnit)
{
	fAutoMin = inValue;
	fAutoMinUnit = inUnit;
	// Cached heights were held within the old limits, so they have to be measured again.
	fAutomatic.MarkAllDirty();
}

void VGridRowsHeights::SetAutomaticMaximum(int32_t inValue, int32_t inUnit)
{
	fAutoMax = inValue;
	fAutoMaxUnit = inUnit;
	fAutomatic.MarkAllDirty();
}

void VGridRowsHeights::SetMetrics(int32_t inDefaultHeight, int32_t inLineHeight, int32_t inLineGap, int32_t inUnit)
{
	// Numbers in the array count in the old unit, so they are set to 0, which reads as the default
	// height. ClearArrayHeights rebuilds with the old metrics; the rebuild at the end of this
	// method replaces that result.
	if (inUnit != fUnit) {
		fUnit = inUnit;
		if (fUnitApplies)
			ClearArrayHeights();
	}
	fLineGap = inLineGap;
	fLineHeight = inLineHeight;
	fDefaultHeight = inDefaultHeight;
	Rebuild();
}

void VGridRowsHeights::SetDefaultHeight(int32_t inHeight)
{
	if (inHeight == fDefaultHeight)
		return;
	fDefaultHeight = inHeight;
	Rebuild();
}

void VGridRowsHeights::SetUnit(int32_t inUnit)
{
	if (inUnit == fUnit)
		return;
	fUnit = inUnit;
	if (fUnitApplies)
		ClearArrayHeights();
}

void VGridRowsHeights::ClearArrayHeights()
{
	VDataSource* source = fPerRow && fArray ? fArray->GetDataSource(0) : nullptr;
	if (!source)
		return;
	VDataSource_array array(source);
	const int32_t size = array.IsArray() ? array.GetArraySize() : 0;
	for (int32_t i = 1; i <= size; ++i)
		(void)array.SetElementLong(i, 0);
	(void)array.Flush();
	Rebuild();
}

void VGridRowsHeights::SetHeightsArray(VGridDataArray* inArray)
{
	// Retained before the old array is released: when both are the same one, the other order could
	// free it.
	if (inArray)
		inArray->Retain();
	if (fArray)
		fArray->Release();
	fArray = inArray;
	// Unbinding also ends per-row mode, so heights set or measured before are gone after the
	// rebuild.
	fPerRow = fArray != nullptr;
	fUnitApplies = fArray != nullptr;
	Rebuild();
}

bool VGridRowsHeights::SetRowHeight(int32_t inRow, int32_t inHeight, bool inMeasured)
{
	if (!fPerRow) {
		// The first individual height turns per-row mode on. The maps come first because they give
		// the displayed count, and the tree is emptied so that each leaf starts at the default.
		fPerRow = true;
		RebuildRowMaps(false);
		SetLeafCount(0, 0, false);
		SetLeafCount(uint32_t(GetDisplayedCount()), uint32_t(std::max(0, GetDefaultRowHeightPixels())), true);
	}
	fUnitApplies = !inMeasured;
	// A hidden row has no leaf of its own: its mapped position can be that of the next displayed
	// row, whose height would change instead.
	if (inRow < 0 || inRow >= fMappedRows || !IsRowDisplayed(inRow))
		return false;
	const int32_t height = std::clamp(inHeight, 0, kMaxRowHeight);
	if (!inMeasured && fArray)
		if (VDataSource* source = fArray->GetDataSource(0)) {
			VDataSource_array array(source);
			if (array.IsArray() && inRow + 1 <= array.GetArraySize()) {
				(void)array.SetElementLong(inRow + 1, height);
				(void)array.Flush();
			}
		}
	// The array keeps the height in the current unit while the leaf takes pixels. A measured
	// height is in pixels already and is not written to the array.
	const int32_t pixels = !inMeasured && fUnit == kGridUnitLines ? std::min(LinesToPixels(height), kMaxRowHeight) : height;
	return SetLeaf(uint32_t(RowToPosition(inRow)), uint32_t(pixels), true);
}

void VGridRowsHeights::InsertRows(int32_t inRow, int32_t inCount)
{
	if (inCount <= 0 || !fPerRow)
		return;
	// Held within the leaves, so that a row past the end is appended: with 5 leaves and no hidden
	// rows, row 8 goes in at 5.
	InsertLeaves(uint32_t(std::clamp<int64_t>(RowToPosition(inRow), 0, GetLeafCount())), uint32_t(inCount), uint32_t(std::max(0, GetDefaultRowHeightPixels())), true);
	RebuildRowMaps(true);
}

void VGridRowsHeights::RemoveRows(int32_t inRow, int32_t inCount)
{
	if (inCount <= 0 || !fPerRow)
		return;
	EraseLeaves(uint32_t(std::max(0, RowToPosition(inRow))), uint32_t(inCount), true);
	RebuildRowMaps(true);
}

void VGridRowsHeights::MoveRows(int32_t inFrom, int32_t inTo)
{
	if (!fPerRow)
		return;
	MoveLeaf(uint32_t(std::max(0, RowToPosition(inFrom))), uint32_t(std::max(0, RowToPosition(inTo))), true);
}

void VGridRowsHeights::SetRowCount(int32_t inCount)
{
	if (!fPerRow)
		return;
	if (inCount <= 0) {
		Clear();
		ClearRowMaps();
		return;
	}
	// Resized before the rebuild, which reads the elements. With an array the rebuild takes its
	// row count from the view, so the view has to be up to date by now.
	ResizeHeightsArray(inCount);
	if (fArray) {
		Rebuild();
		return;
	}
	SetLeafCount(uint32_t(inCount), uint32_t(std::max(0, fDefaultHeight)), true);
	RebuildRowMaps(true);
}

void VGridRowsHeights::ResizeHeightsArray(int32_t inCount)
{
	VDataSource* source = fPerRow && fArray ? fArray->GetDataSource(0) : nullptr;
	if (!source)
		return;
	VDataSource_array array(source);
	if (array.IsArray() && array.GetArraySize() != inCount && array.Resize(inCount) == 0)
		(void)array.Flush();
}

bool VGridRowsHeights::RefreshFromArray()
{
	// While fUnitApplies is false the leaves hold measured heights, which a rebuild from the array
	// would overwrite.
	if (!fPerRow || !fArray || !fArray->HasVariableChanged() || !fUnitApplies)
		return false;
	Rebuild();
	return true;
}

void VGridRowsHeights::Reset()
{
	if (fArray) {
		fUnitApplies = true;
		Rebuild();
		return;
	}
	Clear();
	ClearRowMaps();
	fPerRow = false;
}

void VGridRowsHeights::Rebuild()
{
	ClearRowMaps();
	if (!fPerRow) {
		Clear();
		return;
	}
	// The maps come before the leaves, because the displayed count and PositionToRow drive the
	// loop that fills the tree.
	RebuildRowMaps(false);
	Clear();
	if (fArray) {
		for (int32_t position = 0; position < fDisplayedCount; ++position)
			AppendLeaf(uint32_t(std::max(0, GetRowHeight(PositionToRow(position), true))), false);
	} else {
		SetLeafCount(uint32_t(GetDisplayedCount()), uint32_t(std::max(0, fDefaultHeight)), false);
	}
	// Qualified to reach the base class, as a plain Rebuild would call this method again without
	// end.
	VBinaryTreeSum::Rebuild();
}

void VGridRowsHeights::ClearRowMaps()
{
	fRowToPosition = {};
	fPositionToRow = {};
	fMappedRows = 0;
	fDisplayedCount = 0;
}

void VGridRowsHeights::RebuildRowMaps(bool inFromTree)
{
	ClearRowMaps();
	// After leaves were added or removed, the tree's own count is taken instead of the view's.
	const int32_t rows = std::max(0, inFromTree ? int32_t(GetLeafCount()) : GetViewRowCount());
	fMappedRows = rows;
	int32_t firstHidden = 0;
	while (firstHidden < rows && IsRowDisplayed(firstHidden))
		++firstHidden;
	fDisplayedCount = firstHidden;
	if (firstHidden == rows)
		return;
	fRowToPosition.reserve(size_t(rows));
	for (int32_t row = 0; row < rows; ++row) {
		// A hidden row gets the position of the next displayed one. With row 2 of 5 hidden, the
		// row map becomes 0, 1, 2, 2, 3 and the position map 0, 1, 3, 4.
		fRowToPosition.push_back(int32_t(fPositionToRow.size()));
		if (row < firstHidden || IsRowDisplayed(row))
			fPositionToRow.push_back(row);
	}
	fDisplayedCount = int32_t(fPositionToRow.size());
}

void VGridRowsHeights::SaveToBag(VValueBag& ioBag) const
{
	// Both elements are added even when the limits are at their defaults and leave them empty;
	// loading treats an empty element like a missing one.
	SaveLimit(*ioBag.AddNewElement("automaticMin"), fAutoMin, fAutoMinUnit);
	SaveLimit(*ioBag.AddNewElement("automaticMax"), fAutoMax, fAutoMaxUnit);
}

void VGridRowsHeights::LoadFromBag(const VValueBag& inBag)
{
	LoadLimit(inBag.GetUniqueElement("automaticMin"), fAutoMin, fAutoMinUnit);
	LoadLimit(inBag.GetUniqueElement("automaticMax"), fAutoMax, fAutoMaxUnit);
}
