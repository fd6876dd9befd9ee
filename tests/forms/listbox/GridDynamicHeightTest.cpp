// Heights in pixels or lines: the conversions both ways, the limits, and the bag form with
// the attributes the form descriptions leave out.

#include "forms/listbox/gridview/VGridDynamicHeight.h"
#include "forms/listbox/gridview/VGridView.h"

#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

using namespace ulmo;

TEST(GridDynamicHeightTest, PixelsAndLinesFollowEachOther)
{
	// line height, spacing, margins, value given in unit, the other measure
	struct Case {
		float fLine, fSpacing;
		int32_t fMargin1, fMargin2, fValue, fUnit, fExpected;
	};
	// Going to pixels, each line adds its height and its spacing, then both margins are added
	// once: 3 lines of 15 with margins 2 and 2 give 49, and 2 * (14.2 + 2) + 4 = 36.4 is expected
	// as 36. Going to lines, any height but zero counts as at least one line, even 5 pixels that
	// barely clear the margins or a line height of 0. Zero stays zero both ways.
	const Case cases[] = {
		{ 15, 0, 1, 1, 1, VGridDynamicHeight::kLines, 17 },
		{ 15, 0, 1, 1, 17, VGridDynamicHeight::kPixels, 1 },
		{ 15, 0, 2, 2, 3, VGridDynamicHeight::kLines, 49 },
		{ 15, 0, 2, 2, 49, VGridDynamicHeight::kPixels, 3 },
		{ 14.2f, 2, 2, 2, 2, VGridDynamicHeight::kLines, 36 },
		{ 15, 0, 2, 2, 5, VGridDynamicHeight::kPixels, 1 },
		{ 15, 0, 2, 2, 0, VGridDynamicHeight::kPixels, 0 },
		{ 15, 0, 2, 2, 0, VGridDynamicHeight::kLines, 0 },
		{ 0, 0, 2, 2, 40, VGridDynamicHeight::kPixels, 1 },
	};
	for (const Case& c : cases) {
		// A new object for each case, with margins and metrics set before the height, so the table
		// does not cover metrics that change afterwards.
		VGridDynamicHeight height;
		height.SetFirstMargin(c.fMargin1);
		height.SetSecondMargin(c.fMargin2);
		height.SetLineMetrics(c.fLine, c.fSpacing);
		height.SetHeight(c.fValue, c.fUnit);
		const int32_t other = c.fUnit == VGridDynamicHeight::kPixels ? height.GetLineCount() : height.GetPixelHeight();
		EXPECT_EQ(other, c.fExpected) << c.fValue << " in unit " << c.fUnit << ", line " << c.fLine;
	}
}

TEST(GridDynamicHeightTest, LimitsHoldTheReadPixelHeight)
{
	VGridDynamicHeight height;
	// The negative maximum does not cap anything: the 10 below is only raised to the minimum.
	height.SetLimits(17, -1);
	height.SetHeight(10, VGridDynamicHeight::kPixels);
	EXPECT_EQ(height.GetHeight(VGridDynamicHeight::kPixels), 17);
	// Limits apply when GetHeight reads pixels; the stored height stays as it was set.
	EXPECT_EQ(height.GetPixelHeight(), 10);
	// A negative minimum reads back as -1, whatever number was given.
	height.SetLimits(-5, 40);
	EXPECT_EQ(height.GetMinimum(), -1);
	EXPECT_EQ(height.GetMaximum(), 40);
	height.SetHeight(90, VGridDynamicHeight::kPixels);
	EXPECT_EQ(height.GetHeight(VGridDynamicHeight::kPixels), 40);
	// The line count is read without the pixel limits being applied to it.
	EXPECT_EQ(height.GetHeight(VGridDynamicHeight::kLines), height.GetLineCount());
}

TEST(GridDynamicHeightTest, TheBagFormAndWhatMissingAttributesMean)
{
	VGridDynamicHeight fresh;
	VValueBag written;
	fresh.SaveToBag(written);
	EXPECT_EQ(written.GetLongOrDefault("dh_unit", 0), 1);
	EXPECT_EQ(written.GetLongOrDefault("dh_pixel", 0), 20);
	EXPECT_EQ(written.GetLongOrDefault("dh_line", 0), 1);
	EXPECT_EQ(written.GetLongOrDefault("dh_height", 0), 20);

	// attributes, pixel height and line count read (before any recomputation)
	struct Case {
		std::vector<std::pair<const char*, sLONG>> fAttributes;
		int32_t fUnit, fPixels, fLines;
	};
	// With no dh_unit, the unit is pixels and dh_height alone can supply the pixel height (25).
	// Once dh_unit is there, dh_height no longer stands in: unit 1 with only dh_height 15 reads 0
	// pixels and 0 lines. A unit of 0 reads as 2.
	const Case cases[] = {
		{ {}, 1, 20, 1 },
		{ { { "dh_pixel", 18 }, { "dh_height", 18 } }, 1, 18, 1 },
		{ { { "dh_height", 25 } }, 1, 25, 1 },
		{ { { "dh_unit", 2 }, { "dh_line", 3 } }, 2, 0, 3 },
		{ { { "dh_unit", 1 }, { "dh_height", 15 } }, 1, 0, 0 },
		{ { { "dh_unit", 0 }, { "dh_line", 2 } }, 2, 0, 2 },
	};
	for (const Case& c : cases) {
		VValueBag bag;
		for (const auto& [name, value] : c.fAttributes)
			bag.SetLong(name, value);
		VGridDynamicHeight height;
		// The metrics are known before loading, yet 3 lines still read with 0 pixels: loading does
		// not convert.
		height.SetLineMetrics(15, 0);
		height.LoadFromBag(bag);
		EXPECT_EQ(height.GetUnit(), c.fUnit) << c.fAttributes.size();
		EXPECT_EQ(height.GetPixelHeight(), c.fPixels) << c.fAttributes.size();
		EXPECT_EQ(height.GetLineCount(), c.fLines) << c.fAttributes.size();
	}

	// What is saved loads back the same, a zero pixel height too.
	for (int32_t pixels : { 0, 33 }) {
		VGridDynamicHeight height;
		height.SetLineMetrics(15, 0);
		height.SetHeight(pixels, VGridDynamicHeight::kPixels);
		VValueBag bag;
		height.SaveToBag(bag);
		VGridDynamicHeight loaded;
		loaded.LoadFromBag(bag);
		EXPECT_EQ(loaded.GetPixelHeight(), pixels);
		EXPECT_EQ(loaded.GetLineCount(), height.GetLineCount());
		EXPECT_EQ(loaded.GetUnit(), 1);
	}

	// A view keeps its heights in lines through a save and a load.
	VGridView view(nullptr, nullptr, 0);
	VValueBag settings;
	settings.AddNewElement("rows_dynamic_height")->SetLong("dh_unit", 2);
	// Finds the element added just above, so both attributes sit in one element.
	settings.GetUniqueElement("rows_dynamic_height")->SetLong("dh_line", 3);
	view.LoadFromBag(settings);
	EXPECT_EQ(view.GetDefaultRowHeight(), 49);
	VValueBag saved;
	view.SaveToBag(saved);
	VGridView again(nullptr, nullptr, 0);
	again.LoadFromBag(saved);
	EXPECT_EQ(again.GetRowsDynamicHeight().GetUnit(), 2);
	EXPECT_EQ(again.GetRowsDynamicHeight().GetLineCount(), 3);
	EXPECT_EQ(again.GetDefaultRowHeight(), 49);
	// The settings gave no header height, so 17 comes from the view itself.
	EXPECT_EQ(again.GetHeadersDynamicHeight().GetHeight(VGridDynamicHeight::kPixels), 17);
}
