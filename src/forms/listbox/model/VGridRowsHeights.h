#pragma once

// The vertical geometry of a grid view's rows: the height of a row, the offset of a row, the
// row at an offset and the total height. Rows share one default height, or each displayed row
// has its own, from a language array of heights (per-row, in the view's unit) or measured (in
// pixels); the displayed rows' heights are the leaves of the sum tree. Rows the view hides, or
// whose row control element is true (bit 0 set), are left out of the layout. Rows here are
// 0-based; a position is a row's place among the displayed rows.
//
// Past the last displayed row the layout goes on with rows of the default height h: the
// offset of position p >= n (n displayed rows, total T) is T + h * (p - n), and the position
// at an offset y >= T is n + (y - T) / h truncated, so that both directions stay monotonic
// and invert each other.

#include "forms/listbox/model/VGridAutomaticRowsHeightsCache.h"
#include "platform/base/VBinaryTreeSum.h"

#include <cstdint>
#include <vector>

namespace ulmo {
class VValueBag;
}
class VGridDataArray;
class VGridView;

// Height units: pixels, lines.
enum : int32_t { kGridUnitPixels = 1, kGridUnitLines = 2 };

class VGridRowsHeights : public ulmo::VBinaryTreeSum {
public:
	// A language height beyond this is taken as it.
	static constexpr int32_t kMaxRowHeight = 32767;

	VGridRowsHeights(VGridView* inView, int32_t inDefaultHeight, int32_t inUnit, int32_t inLineHeight);
	~VGridRowsHeights();

	VGridView* GetView() const { return fView; }
	// The rows measured to their content.
	VGridAutomaticRowsHeightsCache& GetAutomaticCache() { return fAutomatic; }

	// --- Lines and pixels: n lines are n * (line height + gap) - gap + 4 pixels.
	int32_t LinesToPixels(int32_t inLines) const;
	int32_t PixelsToLines(int32_t inPixels) const;
	int32_t GetLineHeight() const { return fLineHeight; }
	int32_t GetLineGap() const { return fLineGap; }
	int32_t GetUnit() const { return fUnit; }
	int32_t GetDefaultHeight() const { return fDefaultHeight; }
	// The default height in pixels (from lines while the language's unit applies).
	int32_t GetDefaultRowHeightPixels() const;
	bool HasPerRowHeights() const { return fPerRow; }
	bool HasHeightsFromArray() const { return fArray != nullptr; }
	VGridDataArray* GetHeightsArray() const { return fArray; }

	// --- Geometry
	uint64_t GetTotalHeight() const;
	// Without per-row heights the stored default height. From the array: its element read as
	// a long, within 0..32767 (0 with extend: the default height), converted from lines in
	// unit 2. Else the tree's leaf of the row's position; past the rows the default height
	// (converted with extend).
	int32_t GetRowHeight(int32_t inRow, bool inExtend) const;
	uint64_t GetPositionOffset(int32_t inPosition) const;
	uint64_t GetRowOffset(int32_t inRow) const { return GetPositionOffset(RowToPosition(inRow)); }
	int32_t GetPositionAtOffset(double inOffset) const;
	int32_t GetRowAtOffset(double inOffset) const { return PositionToRow(GetPositionAtOffset(inOffset)); }
	// Past the maps: the row count (displayed count) plus the distance past them.
	int32_t PositionToRow(int32_t inPosition) const;
	int32_t RowToPosition(int32_t inRow) const;
	int32_t GetDisplayedCount() const { return fDisplayedCount; }
	// Whether the 0-based row takes part in the layout.
	bool IsRowDisplayed(int32_t inRow) const;
	// The 0-based row's row control element hides it (true, or bit 0 set).
	bool IsRowHiddenByControl(int32_t inRow) const;

	// --- Automatic heights' limits, asked in a unit (another unit gives 0).
	int32_t GetAutomaticMinimum(int32_t inUnit) const { return InUnit(fAutoMin, fAutoMinUnit, inUnit); }
	int32_t GetAutomaticMaximum(int32_t inUnit) const { return InUnit(fAutoMax, fAutoMaxUnit, inUnit); }
	int32_t GetAutomaticMinimumUnit() const { return fAutoMinUnit; }
	int32_t GetAutomaticMaximumUnit() const { return fAutoMaxUnit; }
	void SetAutomaticMinimum(int32_t inValue, int32_t inUnit);
	void SetAutomaticMaximum(int32_t inValue, int32_t inUnit);

	// --- Changes
	void SetMetrics(int32_t inDefaultHeight, int32_t inLineHeight, int32_t inLineGap, int32_t inUnit);
	void SetDefaultHeight(int32_t inHeight);
	void SetUnit(int32_t inUnit);
	// Every element of the heights array 0 (no own height), and the sums again.
	void ClearArrayHeights();
	// Retained (null unbinds); per-row heights follow whether there is one.
	void SetHeightsArray(VGridDataArray* inArray);
	// The row's height, measured (pixels) or given by the language (in the unit; written to
	// the heights array too). Whether its height in the tree changed.
	bool SetRowHeight(int32_t inRow, int32_t inHeight, bool inMeasured);
	void InsertRows(int32_t inRow, int32_t inCount);
	void RemoveRows(int32_t inRow, int32_t inCount);
	void MoveRows(int32_t inFrom, int32_t inTo);
	// Only with per-row heights: tree, heights array and maps follow the count.
	void SetRowCount(int32_t inCount);
	// Measured heights are taken as they are, array heights in the unit again (after
	// automatic heights were turned off).
	void SetUnitApplies(bool inApplies) { fUnitApplies = inApplies; }
	// The heights array's size, with per-row heights.
	void ResizeHeightsArray(int32_t inCount);
	// True when the heights array reported a change and the heights were read again.
	bool RefreshFromArray();
	void Reset();
	// The maps from the view's rows, then the tree from the array or the default height.
	void Rebuild();
	// While no row is hidden the maps are the identity and take no room.
	void RebuildRowMaps(bool inFromTree);
	std::vector<int32_t> GetRowToPosition() const;
	std::vector<int32_t> GetPositionToRow() const;

	// "automaticMin" and "automaticMax", each with "dh_unit" and "dh_pixel"/"dh_height" or
	// "dh_line".
	void SaveToBag(ulmo::VValueBag& ioBag) const;
	void LoadFromBag(const ulmo::VValueBag& inBag);

private:
	int32_t InUnit(int32_t inValue, int32_t inStored, int32_t inAsked) const;
	int32_t ReadArrayHeight(int32_t inRow) const;
	int32_t GetViewRowCount() const;
	int32_t GetPastEndHeight() const;
	void ClearRowMaps();

	VGridView* fView;
	int32_t fDefaultHeight;
	VGridDataArray* fArray = nullptr; // retained
	// The rows mapped and the positions they take; both maps are empty while every mapped row
	// is displayed.
	int32_t fMappedRows = 0;
	int32_t fDisplayedCount = 0;
	std::vector<int32_t> fRowToPosition;
	std::vector<int32_t> fPositionToRow;
	int32_t fUnit;
	int32_t fLineHeight;
	int32_t fLineGap = 4;
	bool fPerRow = false;
	int32_t fAutoMin = 1;
	int32_t fAutoMinUnit = kGridUnitLines;
	int32_t fAutoMax = 1600;
	int32_t fAutoMaxUnit = kGridUnitLines;
	bool fUnitApplies = true;
	VGridAutomaticRowsHeightsCache fAutomatic{ *this };
};
