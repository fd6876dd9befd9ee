/*
 * Holds owned cell values in a deque and passes clones in and out, so callers never share a value
 * with it. Row calls turn a row into a slot and leave the bounds check to the slot calls.
 */
#include "forms/listbox/gridview/GridDataCache.h"

#include "forms/listbox/cells/VGridCellValue.h"

#include <cstdlib>

IGridDataCache::IGridDataCache() = default;

IGridDataCache::~IGridDataCache() = default;

void IGridDataCache::GetCachedValueForRow(int32_t inRow, VGridCellValue*& outValue) const
{
	// With fFirstRow 10, row 11 gives slot 0 and row 10 gives -1, which GetCachedValueAt answers
	// with null.
	GetCachedValueAt(int32_t(int64_t(inRow) - int64_t(fFirstRow) - 1), outValue);
}

void IGridDataCache::GetCachedValueAt(int32_t inIndex, VGridCellValue*& outValue) const
{
	outValue = nullptr;
	if (inIndex >= 0 && inIndex < GetCachedCount() && fValues[size_t(inIndex)])
		outValue = fValues[size_t(inIndex)]->Clone();
}

void IGridDataCache::StoreValueForRow(int32_t inRow, const VGridCellValue& inValue)
{
	StoreValueAt(int32_t(int64_t(inRow) - int64_t(fFirstRow) - 1), inValue);
}

void IGridDataCache::StoreValueAt(int32_t inIndex, const VGridCellValue& inValue)
{
	if (inIndex >= 0 && inIndex < GetCachedCount())
		fValues[size_t(inIndex)].reset(inValue.Clone());
}

void IGridDataCache::Resize(int32_t inCount)
{
	if (inCount >= 0)
		fValues.resize(size_t(inCount));
}

void IGridDataCache::Shift(int32_t inCount)
{
	const int64_t count = inCount;
	// Past this test the loops pop at most as many slots as exist, so an empty deque is never
	// popped.
	if (std::llabs(count) > int64_t(fValues.size())) {
		for (auto& value : fValues)
			value.reset();
		return;
	}
	for (int64_t i = 0; i < -count; ++i) {
		fValues.pop_front();
		fValues.emplace_back();
	}
	for (int64_t i = 0; i < count; ++i) {
		fValues.pop_back();
		fValues.emplace_front();
	}
}
