// The row value cache of the per-record column sources: a window of rows, copies in and out,
// sliding and resizing.

#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/gridview/GridDataCache.h"

#include "platform/base/VString.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The window's slots as texts, "-" for an empty one.
std::vector<std::string> Slots(const IGridDataCache& inCache)
{
	std::vector<std::string> slots;
	// Slots count from 0 whatever row the window starts at, so the result shows positions in the
	// window, not rows.
	for (int32_t i = 0; i < inCache.GetCachedCount(); ++i) {
		VGridCellValue* value = nullptr;
		inCache.GetCachedValueAt(i, value);
		// The value handed out belongs to the caller; without this owner each filled slot read
		// would leak.
		std::unique_ptr<VGridCellValue> owner(value);
		VString text;
		if (value)
			value->GetString(text);
		slots.push_back(value ? text.ToUTF8() : "-");
	}
	return slots;
}

// Sizes the window to the text before storing, one slot per character: "ABCDE" gives slots 0 to 4
// holding A to E.
void Fill(IGridDataCache& ioCache, const char* inTexts)
{
	ioCache.Resize(int32_t(std::char_traits<char>::length(inTexts)));
	for (int32_t i = 0; inTexts[i]; ++i)
		ioCache.StoreValueAt(i, VGridCellValue(VString(std::string(1, inTexts[i]).c_str())));
}

using Texts = std::vector<std::string>;

TEST(GridDataCacheTest, RowsOfTheWindowAndCopies)
{
	IGridDataCache cache;
	// The first row is the one before the window: with 10 and five slots the rows held are 11 to
	// 15, and row r sits in slot r - 11. Rows 10 and 16 are therefore the nearest ones outside on
	// each side.
	cache.SetFirstRow(10);
	cache.Resize(5);
	VGridCellValue eleven(VString("eleven"));
	cache.StoreValueForRow(11, eleven);
	eleven.SetString(VString("changed")); // the cache holds its own copy
	cache.StoreValueForRow(15, VGridCellValue(VString("fifteen")));
	cache.StoreValueForRow(10, VGridCellValue(VString("outside")));
	cache.StoreValueForRow(16, VGridCellValue(VString("outside")));
	EXPECT_EQ(Slots(cache), (Texts{ "eleven", "-", "-", "-", "fifteen" }));
	// Row 12 is inside but empty, the others are outside. The last one is the lowest 32-bit
	// integer, from which a plain 32-bit subtraction of the first row would overflow.
	for (int32_t row : { 10, 12, 16, -2147483647 - 1 }) {
		// Starting from a non-null pointer proves that the call itself writes null for a row
		// without a value.
		VGridCellValue* value = reinterpret_cast<VGridCellValue*>(1);
		cache.GetCachedValueForRow(row, value);
		EXPECT_EQ(value, nullptr) << row;
	}
	VGridCellValue* value = nullptr;
	cache.GetCachedValueForRow(15, value);
	std::unique_ptr<VGridCellValue> owner(value);
	ASSERT_NE(value, nullptr);
	VString text;
	value->GetString(text);
	EXPECT_EQ(text.ToUTF8(), "fifteen");
}

struct ShiftCase {
	// Positive moves values to higher slots: 2 takes A from slot 0 to slot 2, and D and E drop
	// out.
	int32_t fShift;
	Texts fSlots;
};

TEST(GridDataCacheTest, ShiftsAndResizes)
{
	const ShiftCase cases[] = {
		{ -2, { "C", "D", "E", "-", "-" } },
		{ 2, { "-", "-", "A", "B", "C" } },
		{ 0, { "A", "B", "C", "D", "E" } },
		{ 5, { "-", "-", "-", "-", "-" } },
		{ 7, { "-", "-", "-", "-", "-" } },
		{ -7, { "-", "-", "-", "-", "-" } },
	};
	for (const ShiftCase& c : cases) {
		SCOPED_TRACE(c.fShift);
		IGridDataCache cache;
		Fill(cache, "ABCDE");
		cache.Shift(c.fShift);
		EXPECT_EQ(Slots(cache), c.fSlots);
	}
	IGridDataCache cache;
	Fill(cache, "ABCDE");
	// Shrinking discards D and E for good, so growing to 4 brings an empty slot and not the old D.
	cache.Resize(3);
	cache.Resize(4);
	EXPECT_EQ(Slots(cache), (Texts{ "A", "B", "C", "-" }));
	// A negative size is ignored and the window stays at 4, whereas 0 is a valid size that empties
	// it.
	cache.Resize(-1);
	EXPECT_EQ(cache.GetCachedCount(), 4);
	cache.Resize(0);
	EXPECT_EQ(cache.GetCachedCount(), 0);
}

} // namespace
