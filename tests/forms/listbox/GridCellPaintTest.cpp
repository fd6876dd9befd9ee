// The list box's cell backgrounds: alternating row colours (the empty rows below the last
// one too, unless hidden), the selection's look (active or inactive by the focus), a
// transparent list box's unselected rows left unfilled, and the grid lines on each cell's
// right and bottom edges.

#include "../descriptions/JSONFormTestSupport.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/gridview/VGridView.h"

#include "platform/paint/VGraphicContext.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

const char* const kForm = R"({"pages": [{"objects": {
	"lb": {"type": "listbox", "left": 10, "top": 10, "width": 300, "height": 120, "fill": "#FFFFFF", "alternateFill": "#EEEEEE",
		"columns": [{"name": "c1", "width": 100}, {"name": "c2", "width": 80}]}}}]})";

// The row count is the kind's to set; a test sets it as the kind would.
struct RowCountAccess : VFormGrid {
	using VFormGrid::SetRowCount;
};

class GridCellPaintTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fGrid = dynamic_cast<VFormGrid*>(fContext.FindReferencedFormObject("lb"));
		ASSERT_TRUE(fGrid && fGrid->GetGridView());
		void (VFormGrid::*setRowCount)(int32_t) = &RowCountAccess::SetRowCount;
		(fGrid->*setRowCount)(4);
		ASSERT_EQ(fGrid->GetGridView()->GetCellRowCount(), 4);
	}
	void TearDown() override { VI_Manager::Destroy(); }
	// The colour filled behind each row of the first column, by row from the top.
	static std::string Hex(const VColor& inColor)
	{
		char text[8];
		std::snprintf(text, sizeof text, "#%02x%02x%02x", unsigned(inColor.fRed), unsigned(inColor.fGreen), unsigned(inColor.fBlue));
		return text;
	}
	std::vector<std::string> RowFills(std::vector<std::vector<double>>* outLines = nullptr)
	{
		VRecordingGraphicContext context;
		fGrid->GetGridView()->Draw(context);
		const VGridView& grid = *fGrid->GetGridView();
		const VRect first = grid.GetCellRect(1, 1);
		std::map<double, std::string> fills;
		for (const VDrawCall& call : context.GetCalls()) {
			if (call.fOperation != "FillRect" || call.fArguments.size() != 4)
				continue;
			const double width = call.fArguments[2] - call.fArguments[0];
			const double height = call.fArguments[3] - call.fArguments[1];
			if (width == first.GetWidth() - 1 && height == first.GetHeight() - 1)
				fills[call.fArguments[1]] = Hex(call.fColor);
			else if (outLines && call.fColor == VColor::FromRGB(0xAAAAAA))
				outLines->push_back(call.fArguments);
		}
		std::vector<std::string> colours;
		for (const auto& [top, colour] : fills)
			colours.push_back(colour);
		return colours;
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	VFormGrid* fGrid = nullptr;
};

} // namespace

TEST_F(GridCellPaintTest, RowsAlternateAndTheSelectionShowsByTheFocus)
{
	// Four rows, then the empty rows that fill the pane go on alternating.
	EXPECT_EQ(RowFills(), (std::vector<std::string>{ "#ffffff", "#eeeeee", "#ffffff", "#eeeeee", "#ffffff", "#eeeeee" }));
	fGrid->SetHideEmptyRows(true);
	EXPECT_FALSE(fGrid->GetGridView()->GetDrawGhostRowCell());
	EXPECT_EQ(RowFills(), (std::vector<std::string>{ "#ffffff", "#eeeeee", "#ffffff", "#eeeeee" }));
	// A selected row of a list box that may take the focus but has it not: the inactive look.
	fGrid->SelectRows(2, 1, 0, false);
	EXPECT_EQ(RowFills(), (std::vector<std::string>{ "#ffffff", "#d4d4d4", "#ffffff", "#eeeeee" }));
	// One that cannot take it always shows the active look.
	fGrid->GetGridView()->SetFocusable(false);
	EXPECT_EQ(RowFills(), (std::vector<std::string>{ "#ffffff", "#3875d7", "#ffffff", "#eeeeee" }));
	// Transparent: only the selection is filled.
	fGrid->GetGridView()->SetTransparent(true);
	EXPECT_EQ(RowFills(), (std::vector<std::string>{ "#3875d7" }));
}

TEST_F(GridCellPaintTest, GridLinesEdgeEachCellOnTheRightAndAtTheBottom)
{
	std::vector<std::vector<double>> lines;
	(void)RowFills(&lines);
	// The cell in the window's coordinates, where the calls draw.
	const VGridView& grid = *fGrid->GetGridView();
	const VRect cell = grid.FrameToHwnd(grid.GetCellRect(1, 2));
	const double right = cell.fLeft + cell.GetWidth() - 1;
	const double bottom = cell.fTop + cell.GetHeight() - 1;
	auto has = [&](std::vector<double> inLine) { return std::find(lines.begin(), lines.end(), inLine) != lines.end(); };
	EXPECT_TRUE(has({ right, cell.fTop, right + 1, bottom + 1 }));
	EXPECT_TRUE(has({ cell.fLeft, bottom, right, bottom + 1 }));
	// Without vertical lines the bottom one reaches the cell's right edge.
	fGrid->GetGridView()->SetVerticalGridVisible(false);
	lines.clear();
	(void)RowFills(&lines);
	EXPECT_FALSE(has({ right, cell.fTop, right + 1, bottom + 1 }));
	EXPECT_TRUE(has({ cell.fLeft, bottom, right + 1, bottom + 1 }));
}
