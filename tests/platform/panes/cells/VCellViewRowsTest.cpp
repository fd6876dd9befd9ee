// A cell view's rows of the default height: tops and rows at offsets worked out while no row
// is hidden agree with the row-by-row sums used once rows are hidden, and come back when the
// hidden rows are shown again or the row count changes.

#include "platform/panes/cells/VCellView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The row-by-row answers, from the visible rows and the default height.
double SummedTop(const VCellView& inView, sLONG inRow)
{
	double top = 0;
	for (sLONG row = 1; row < inRow && row <= inView.GetCellRowCount(); ++row)
		top += inView.IsRowVisible(row) ? inView.GetDefaultRowHeightPixels() : 0;
	return top;
}

sLONG SummedRow(const VCellView& inView, double inY)
{
	if (inY < 0)
		return 0;
	double top = 0;
	for (sLONG row = 1; row <= inView.GetCellRowCount(); ++row) {
		top += inView.IsRowVisible(row) ? inView.GetDefaultRowHeightPixels() : 0;
		if (inY < top)
			return row;
	}
	return 0;
}

void ExpectGeometryAsSummed(const VCellView& inView, const char* inWhen)
{
	for (sLONG row = -1; row <= inView.GetCellRowCount() + 3; ++row)
		EXPECT_EQ(inView.GetCVRowTop(row), SummedTop(inView, row)) << inWhen << " top of " << row;
	for (double y : std::vector<double>{ -5, 0, 0.5, 19.99, 20, 21, 99, 100, 139.5, 140, 179, 180, 200, 1e6 })
		EXPECT_EQ(inView.FindRow(y), SummedRow(inView, y)) << inWhen << " row at " << y;
}

} // namespace

TEST(VCellViewRowsTest, RowsOfTheDefaultHeightAreFoundWithAndWithoutHiddenRows)
{
	VCellView view;
	view.SetCellRowCount(9);
	view.SetDefaultRowHeightPixels(20);
	ExpectGeometryAsSummed(view, "all shown");
	EXPECT_EQ(view.GetCVRowTop(10), 180);
	EXPECT_EQ(view.FindRow(179), 9);
	EXPECT_EQ(view.FindRow(180), 0);
	view.SetRowVisible(3, false);
	view.SetRowVisible(3, false); // hidden twice, shown once below: shown again
	view.SetRowVisible(7, false);
	ExpectGeometryAsSummed(view, "3 and 7 hidden");
	EXPECT_EQ(view.GetCVRowTop(10), 140);
	view.SetRowVisible(3, true);
	ExpectGeometryAsSummed(view, "7 hidden");
	// Showing a row that shows already changes nothing: the one hidden still takes no room.
	view.SetRowVisible(7, true);
	view.SetRowVisible(7, true);
	view.SetRowVisible(4, false);
	ExpectGeometryAsSummed(view, "4 hidden");
	EXPECT_EQ(view.FindRow(60), 5);
	view.SetRowVisible(4, true);
	view.SetRowVisible(7, false);
	// Fewer rows drop the hidden one; more rows come shown.
	view.SetCellRowCount(5);
	ExpectGeometryAsSummed(view, "five rows");
	EXPECT_EQ(view.GetCVRowTop(6), 100);
	view.AddRows(2, 3);
	view.SetDefaultRowHeightPixels(17);
	ExpectGeometryAsSummed(view, "eight rows of 17");
	EXPECT_EQ(view.GetCVRowTop(9), 8 * 17);
}

TEST(VCellViewRowsTest, ARowCountChangeKeepsTheHiddenRowsThatStay)
{
	VCellView view;
	view.SetDefaultRowHeightPixels(20);
	view.SetCellRowCount(9);
	view.SetRowVisible(2, false);
	view.SetRowVisible(7, false);
	// Row 7 goes, row 2 stays hidden, and the rows added show.
	view.SetCellRowCount(5);
	ExpectGeometryAsSummed(view, "five rows, 2 hidden");
	EXPECT_EQ(view.GetCVRowTop(6), 80);
	view.SetCellRowCount(9);
	ExpectGeometryAsSummed(view, "nine rows, 2 hidden");
	EXPECT_EQ(view.GetCVRowTop(10), 160);
	view.SetRowVisible(2, true);
	ExpectGeometryAsSummed(view, "nine rows shown");
	EXPECT_EQ(view.GetCVRowTop(10), 180);
}

// Counts kept from one change are taken up again after the next: each step changes the rows
// below the ones already counted by the step before, and every answer must still be the
// summed one.
TEST(VCellViewRowsTest, KeptCountsFollowEveryChangeBelowTheRowsAlreadyCounted)
{
	enum Op { kHide, kShow, kAdd, kCount };
	struct Step {
		Op fOp;
		sLONG fRow, fCount;
	};
	VCellView view;
	view.SetCellRowCount(60);
	const std::vector<Step> steps = { { kHide, 50, 0 }, { kHide, 2, 0 }, { kHide, 30, 0 }, { kShow, 50, 0 }, { kAdd, 10, 4 }, { kHide, 11, 0 },
		{ kCount, 40, 0 }, { kAdd, 1, 3 }, { kHide, 43, 0 }, { kShow, 5, 0 }, { kCount, 90, 0 }, { kHide, 89, 0 }, { kShow, 2, 0 } };
	for (const Step& step : steps) {
		// Everything counted first, so that the change falls inside the kept counts.
		(void)view.FindRow(1e9);
		(void)view.GetCVRowTop(view.GetCellRowCount() + 1);
		switch (step.fOp) {
		case kHide: view.SetRowVisible(step.fRow, false); break;
		case kShow: view.SetRowVisible(step.fRow, true); break;
		case kAdd: view.AddRows(step.fRow, step.fCount); break;
		case kCount: view.SetCellRowCount(step.fRow); break;
		}
		const std::string when = "after step at row " + std::to_string(step.fRow);
		for (sLONG row = 0; row <= view.GetCellRowCount() + 1; ++row)
			ASSERT_EQ(view.GetCVRowTop(row), SummedTop(view, row)) << when << ", top of " << row;
		for (double y = -1; y < 20.0 * (view.GetCellRowCount() + 2); y += 7)
			ASSERT_EQ(view.FindRow(y), SummedRow(view, y)) << when << ", row at " << y;
	}
	// The rows counted out of order (a top far down, then rows near the start) agree too.
	view.SetRowVisible(3, false);
	EXPECT_EQ(view.GetCVRowTop(80), SummedTop(view, 80));
	EXPECT_EQ(view.FindRow(41), SummedRow(view, 41));
	EXPECT_EQ(view.FindRow(20.0 * 70), SummedRow(view, 20.0 * 70));
}
