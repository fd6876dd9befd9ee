/*
 * Keeps one flag per row for a sliding window of rows, slot 0 standing for fFirstRow. LoadRange
 * moves the window, using Shift to keep the flags of rows that stay and Load to read entering rows
 * through the selection and set contexts. Changes to the set do not reach the flags by themselves:
 * SetRange, ClearAll or ReloadAll must follow them.
 */
#include "forms/listbox/kinds/VGridSetCache.h"

#include "forms/listbox/kinds/VGridSelectionContext.h"
#include "forms/listbox/kinds/VGridSetContext.h"

#include <algorithm>
#include <cstdlib>

uint8_t VGridSetCache::Get(int32_t inRow) const
{
	const int32_t slot = inRow - fFirstRow;
	return fFirstRow >= 0 && slot >= 0 && slot < GetCount() ? fFlags[size_t(slot)] : 0;
}

void VGridSetCache::SetRange(int32_t inFirst, int32_t inLast, uint8_t inFlag)
{
	if (fFirstRow < 0)
		return;
	// Clipped to the window, then made slots: with rows 10 to 14 held, a range of 12 to 30 gives
	// slots 2 to 4. A range outside the window ends before it starts, and the loop does nothing.
	const int32_t first = std::max(inFirst, fFirstRow) - fFirstRow;
	const int32_t last = std::min(inLast, fFirstRow + GetCount() - 1) - fFirstRow;
	for (int32_t slot = first; slot <= last; ++slot)
		fFlags[size_t(slot)] = inFlag;
}

void VGridSetCache::ClearAll() { std::fill(fFlags.begin(), fFlags.end(), uint8_t(0)); }

bool VGridSetCache::HasSelectedRow() const { return std::find(fFlags.begin(), fFlags.end(), uint8_t(1)) != fFlags.end(); }

void VGridSetCache::Empty()
{
	fFirstRow = -1;
	fFlags.clear();
}

void VGridSetCache::LoadRange(int32_t inFirst, int32_t inLast, VGridSetContext& inSet, const VGridSelectionContext& inSelection)
{
	if (inFirst < 0 || inLast < inFirst)
		return;
	const int32_t count = inLast - inFirst + 1;
	const int32_t oldFirst = fFirstRow;
	const int32_t oldLast = fFirstRow + GetCount() - 1;
	// The flags are sized before Load, which writes nothing when the slots asked for run past the
	// held count.
	if (fFirstRow < 0 || fFlags.empty() || inLast < oldFirst || inFirst > oldLast) {
		fFirstRow = inFirst;
		fFlags.assign(size_t(count), 0);
		Load(0, count, inFirst, inSet, inSelection);
		return;
	}
	if (inFirst == oldFirst && count == GetCount())
		return;
	const int32_t held = GetCount();
	// The window slides at its old size first, then is cut or grown at the end. From rows 10-19 to
	// 13-24, Shift(-3) frees slots 7 to 9 for rows 20-22, then two more slots take rows 23 and 24.
	if (inFirst != oldFirst) {
		Shift(oldFirst - inFirst);
		fFirstRow = inFirst;
		if (inFirst > oldFirst)
			Load(held - (inFirst - oldFirst), inFirst - oldFirst, inFirst + held - (inFirst - oldFirst), inSet, inSelection);
		else
			Load(0, oldFirst - inFirst, inFirst, inSet, inSelection);
	}
	if (count < held) {
		fFlags.resize(size_t(count));
	} else if (count > held) {
		fFlags.resize(size_t(count), 0);
		Load(held, count - held, inFirst + held, inSet, inSelection);
	}
}

void VGridSetCache::Shift(int32_t inCount)
{
	const int32_t held = GetCount();
	if (std::abs(inCount) >= held) {
		ClearAll();
		return;
	}
	if (inCount < 0) {
		fFlags.erase(fFlags.begin(), fFlags.begin() + (-inCount));
		fFlags.insert(fFlags.end(), size_t(-inCount), 0);
	} else if (inCount > 0) {
		fFlags.erase(fFlags.end() - inCount, fFlags.end());
		fFlags.insert(fFlags.begin(), size_t(inCount), 0);
	}
}

void VGridSetCache::Load(int32_t inFirstSlot, int32_t inCount, int32_t inFirstRow, VGridSetContext& inSet, const VGridSelectionContext& inSelection)
{
	if (inFirstSlot < 0 || inCount < 1 || inFirstSlot + inCount > GetCount())
		return;
	// A row outside the selection gives record -1, which a named set never contains, so its flag
	// is 0.
	for (int32_t i = 0; i < inCount; ++i)
		fFlags[size_t(inFirstSlot + i)] = inSet.Contains(inSelection.RowToRecord(inFirstRow + i)) ? 1 : 0;
}

void VGridSetCache::ReloadAll(VGridSetContext& inSet, const VGridSelectionContext& inSelection)
{
	if (fFirstRow >= 0)
		Load(0, GetCount(), fFirstRow, inSet, inSelection);
}
