// The row heights of a grid view: uniform rows, per-row heights measured or given, the maps
// around hidden rows, rows past the end, the units and the bag form of the automatic limits.

#include "forms/listbox/gridview/VGridScrolledView.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/model/VGridRowsHeights.h"

#include "platform/base/VValueBag.h"
#include "platform/panes/cells/VPaneSplitter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

struct RowsHeightsTest : testing::Test {
	VGridView fView{ nullptr, nullptr, 0 };
	VGridRowsHeights& Heights() { return fView.GetRowsHeights(); }
};

} // namespace

TEST_F(RowsHeightsTest, UniformRowsAnswerFromTheDefaultHeight)
{
	fView.SetCellRowCount(100);
	EXPECT_FALSE(Heights().HasPerRowHeights());
	EXPECT_EQ(Heights().GetTotalHeight(), 2000u);
	EXPECT_EQ(Heights().GetRowAtOffset(39), 1);
	EXPECT_EQ(Heights().GetRowOffset(3), 60u);
	EXPECT_EQ(Heights().GetRowAtOffset(-4), 0);
	EXPECT_EQ(fView.FindRow(39), 2);
	fView.SetRowHeight(25);
	EXPECT_EQ(Heights().GetTotalHeight(), 2500u);
}

TEST_F(RowsHeightsTest, MeasuredHeightsPlaceTheRowsAndSkipHiddenOnes)
{
	fView.SetCellRowCount(5);
	fView.SetRowVisible(3, false);
	EXPECT_TRUE(Heights().SetRowHeight(1, 50, true));
	EXPECT_FALSE(Heights().SetRowHeight(1, 50, true));
	EXPECT_FALSE(Heights().SetRowHeight(2, 70, true)) << "a hidden row has no place";
	EXPECT_EQ(Heights().GetRowToPosition(), (std::vector<int32_t>{ 0, 1, 2, 2, 3 }));
	EXPECT_EQ(Heights().GetPositionToRow(), (std::vector<int32_t>{ 0, 1, 3, 4 }));
	EXPECT_EQ(Heights().GetLeafCount(), 4u);
	// view rows are 1-based: top, height, and the row found at an offset inside it
	struct Case {
		sLONG fRow;
		double fTop, fHeight;
	};
	for (const Case& c : { Case{ 1, 0, 20 }, Case{ 2, 20, 50 }, Case{ 3, 70, 0 }, Case{ 4, 70, 20 }, Case{ 5, 90, 20 } }) {
		EXPECT_EQ(fView.GetCVRowTop(c.fRow), c.fTop) << "row " << c.fRow;
		EXPECT_EQ(fView.GetRowHeight(c.fRow), c.fHeight) << "row " << c.fRow;
		if (c.fHeight > 0) {
			EXPECT_EQ(fView.FindRow(c.fTop + c.fHeight - 1), c.fRow);
		}
	}
	EXPECT_EQ(fView.GetCVRowTop(6), 110);
	EXPECT_EQ(fView.FindRow(110), 0);
	// Past the end the default height goes on, both ways alike.
	for (int32_t position = 4; position < 8; ++position) {
		const uint64_t offset = Heights().GetPositionOffset(position);
		EXPECT_EQ(offset, 110u + 20u * uint64_t(position - 4));
		EXPECT_EQ(Heights().GetPositionAtOffset(double(offset)), position);
		EXPECT_EQ(Heights().GetPositionAtOffset(double(offset + 19)), position);
	}
	EXPECT_EQ(Heights().PositionToRow(6), 7);
	EXPECT_EQ(Heights().RowToPosition(7), 6);
	// Rows inserted take the default height; removed ones give their room back.
	Heights().InsertRows(1, 2);
	EXPECT_EQ(Heights().GetTotalHeight(), 150u);
	Heights().RemoveRows(1, 2);
	EXPECT_EQ(Heights().GetTotalHeight(), 110u);
	Heights().Reset();
	EXPECT_FALSE(Heights().HasPerRowHeights());
}

// With nothing hidden the maps are the identity, kept without room; hiding rows and
// rebuilding brings the maps back, and showing them all again drops them.
TEST_F(RowsHeightsTest, RowsMapToThemselvesUntilARowIsHidden)
{
	fView.SetCellRowCount(6);
	EXPECT_TRUE(Heights().SetRowHeight(2, 45, true));
	EXPECT_EQ(Heights().GetRowToPosition(), (std::vector<int32_t>{ 0, 1, 2, 3, 4, 5 }));
	EXPECT_EQ(Heights().GetPositionToRow(), (std::vector<int32_t>{ 0, 1, 2, 3, 4, 5 }));
	EXPECT_EQ(Heights().GetDisplayedCount(), 6);
	EXPECT_EQ(fView.GetCVRowTop(4), 85);
	EXPECT_EQ(fView.FindRow(84), 3);
	EXPECT_EQ(Heights().RowToPosition(8), 8);
	// Two rows come before the first, in the view then in the heights.
	fView.SetCellRowCount(8);
	Heights().InsertRows(0, 2);
	EXPECT_EQ(Heights().GetDisplayedCount(), 8);
	EXPECT_EQ(Heights().GetRowHeight(4, false), 45);
	EXPECT_EQ(Heights().GetTotalHeight(), 8u * 20u + 25u);
	// A row is hidden and the maps are made again.
	fView.SetRowVisible(2, false);
	Heights().RebuildRowMaps(false);
	EXPECT_EQ(Heights().GetRowToPosition(), (std::vector<int32_t>{ 0, 1, 1, 2, 3, 4, 5, 6 }));
	EXPECT_EQ(Heights().GetPositionToRow(), (std::vector<int32_t>{ 0, 2, 3, 4, 5, 6, 7 }));
	EXPECT_EQ(Heights().PositionToRow(7), 8);
	EXPECT_EQ(Heights().RowToPosition(8), 7);
	fView.SetRowVisible(2, true);
	Heights().RebuildRowMaps(false);
	EXPECT_EQ(Heights().GetDisplayedCount(), 8);
	EXPECT_EQ(Heights().PositionToRow(5), 5);
	EXPECT_EQ(Heights().RowToPosition(9), 9);
}

TEST_F(RowsHeightsTest, LinesPixelsAndTheBagFormOfTheLimits)
{
	VGridRowsHeights& heights = Heights();
	// lines (gap 4, line 15) to pixels and back
	for (const auto& [lines, pixels] : std::vector<std::pair<int32_t, int32_t>>{ { 1, 19 }, { 2, 38 }, { 3, 57 } }) {
		EXPECT_EQ(heights.LinesToPixels(lines), pixels);
		EXPECT_EQ(heights.PixelsToLines(pixels), lines);
	}
	EXPECT_EQ(heights.PixelsToLines(37), 1);
	EXPECT_EQ(heights.GetAutomaticMaximum(kGridUnitPixels), 30400);
	EXPECT_EQ(heights.GetAutomaticMaximum(kGridUnitLines), 1600);
	EXPECT_EQ(heights.GetAutomaticMaximum(7), 0);
	heights.SetMetrics(20, 15, 2, kGridUnitPixels);
	EXPECT_EQ(heights.LinesToPixels(2), 36);

	struct Case {
		int32_t fValue, fUnit;
		std::vector<const char*> fPresent, fAbsent;
	};
	const Case cases[] = {
		{ 1, kGridUnitLines, { "dh_unit" }, { "dh_line", "dh_pixel" } },
		{ 3, kGridUnitLines, { "dh_unit", "dh_line" }, { "dh_pixel" } },
		{ 30, kGridUnitPixels, { "dh_height", "dh_pixel" }, { "dh_unit", "dh_line" } },
	};
	for (const Case& c : cases) {
		heights.SetAutomaticMinimum(c.fValue, c.fUnit);
		VValueBag bag;
		heights.SaveToBag(bag);
		const VValueBag* minimum = bag.GetUniqueElement("automaticMin");
		ASSERT_NE(minimum, nullptr);
		for (const char* name : c.fPresent)
			EXPECT_TRUE(minimum->AttributeExists(name)) << name << " of " << c.fValue;
		for (const char* name : c.fAbsent)
			EXPECT_FALSE(minimum->AttributeExists(name)) << name << " of " << c.fValue;
		VGridRowsHeights loaded(nullptr, 20, kGridUnitPixels, 15);
		loaded.LoadFromBag(bag);
		EXPECT_EQ(loaded.GetAutomaticMinimum(c.fUnit), c.fValue);
		EXPECT_EQ(loaded.GetAutomaticMinimumUnit(), c.fUnit);
	}
}

TEST_F(RowsHeightsTest, StepsScrollRowByRowWhateverTheirHeights)
{
	// Rows 20, 50, 20, 60 and 20 high: tops 0, 20, 70, 90, 150; 170 in all.
	fView.SetCellRowCount(5);
	fView.SetCoordsBy(0, 0, 200, 80);
	fView.FinalizeInit();
	for (const auto& [row, height] : { std::pair{ 1, 50 }, std::pair{ 3, 60 } })
		ASSERT_TRUE(Heights().SetRowHeight(row, height, true));
	const auto* body = dynamic_cast<const VGridScrolledView*>(fView.GetUserFrame());
	ASSERT_NE(body, nullptr);
	struct Case {
		double fPosition;
		int32_t fUnits;
		double fDistance;
	};
	for (const Case& c : { Case{ 0, 1, 20 }, Case{ 20, 1, 50 }, Case{ 30, 1, 40 }, Case{ 20, 2, 70 }, Case{ 150, 3, 20 }, Case{ 70, -1, -50 }, Case{ 30, -1, -10 },
			 Case{ 90, -3, -90 }, Case{ 0, -1, -20 } })
		EXPECT_EQ(body->GetScrollUnitHeight(c.fUnits, c.fPosition), c.fDistance) << c.fPosition << " by " << c.fUnits;
	// A step of the pane scrolls to the next row's top, as tall as it is.
	std::vector<double> tops;
	for (int i = 0; i < 3; ++i) {
		ASSERT_TRUE(fView.Scroll(kScrollUnitStep, 0, 1, false));
		tops.push_back(fView.GetUserFrame()->GetVirtualY());
	}
	EXPECT_EQ(tops, (std::vector<double>{ 20, 70, 90 }));
	ASSERT_TRUE(fView.Scroll(kScrollUnitStep, 0, -1, false));
	EXPECT_EQ(fView.GetUserFrame()->GetVirtualY(), 70);
	// Rows of one height: steps of that height from anywhere.
	VGridView uniform(nullptr, nullptr, 0);
	uniform.SetCellRowCount(5);
	uniform.SetCoordsBy(0, 0, 200, 80);
	uniform.FinalizeInit();
	const auto* plain = dynamic_cast<const VGridScrolledView*>(uniform.GetUserFrame());
	ASSERT_NE(plain, nullptr);
	EXPECT_EQ(plain->GetScrollUnitHeight(1, 30), 20);
	EXPECT_EQ(plain->GetScrollUnitHeight(-2, 30), -40);
}
