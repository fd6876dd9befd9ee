// Rows sized to their content: only the rows about the visible part are measured, a scroll
// measures the rows it reaches and forgets those a view height away, changed limits measure
// the cached rows again, columns come and go in every cached row, and turning the setting off
// gives the rows back their default height.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/listbox/model/VGridModel.h"
#include "forms/listbox/model/VGridRowsHeights.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "platform/base/VNumbers.h"
#include "platform/panes/cells/VCellScrolledView.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

const char* const kForm = R"({"pages": [{"objects": {
	"lb": {"type": "listbox", "left": 10, "top": 10, "width": 300, "height": 150, "rowHeight": "20px", "rowHeightAutoMin": "20px", "rowHeightAutoMax": "100px",
		"columns": [{"name": "c1", "width": 120, "wordwrap": "normal", "rowHeightAuto": true}, {"name": "c2", "width": 100}]},
	"plain": {"type": "listbox", "left": 10, "top": 200, "width": 300, "height": 150, "columns": [{"name": "p1", "width": 100}]}}}]})";

constexpr int32_t kRows = 40;

class GridAutomaticRowsHeightsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fGrid = dynamic_cast<VFormGrid_Array*>(fContext.FindReferencedFormObject("lb"));
		ASSERT_TRUE(fGrid && fGrid->GetGridView());
		fGrid->FinishLoading();
		// Three lines in every row of the measured column, six in the other.
		Fill(1, "a\rb\rc");
		Fill(2, "1\r2\r3\r4\r5\r6");
		fGrid->ApplyLinkState({ 20, kRows, 0 });
		fGrid->Activate();
		fCells = fGrid->GetGridView()->GetUserFrame();
		ASSERT_GT(fCells->GetHeight(), 0);
	}
	void TearDown() override { VI_Manager::Destroy(); }

	void Fill(int32_t inColumn, const char* inText)
	{
		VDataSource* source = fGrid->GetGridView()->GetGridColumn(inColumn)->GetData()->GetDataSource(0);
		ASSERT_TRUE(source);
		VDataSource_array array(source);
		ASSERT_EQ(array.Resize(kRows, lkTextArray, 0, false), 0);
		for (int32_t i = 1; i <= kRows; ++i)
			ASSERT_EQ(array.SetElementString(i, VString(inText)), 0);
		(void)array.Flush();
	}
	VGridRowsHeights& Heights() { return fGrid->GetGridView()->GetRowsHeights(); }
	VGridAutomaticRowsHeightsCache& Cache() { return Heights().GetAutomaticCache(); }
	int32_t RowHeight(int32_t inRow) { return int32_t(fGrid->GetGridView()->GetRowHeight(inRow)); }
	std::string Dump()
	{
		VString text;
		Cache().DumpText(text);
		return text.ToUTF8();
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	VFormGrid_Array* fGrid = nullptr;
	VCellScrolledView* fCells = nullptr;
};

} // namespace

TEST_F(GridAutomaticRowsHeightsTest, OnlyTheRowsAboutTheVisiblePartAreMeasured)
{
	ASSERT_EQ(fGrid->GetGridView()->GetCellRowCount(), kRows);
	// The rows of the first view height are measured at activation, each to its three lines;
	// the rows far below keep the default height.
	const int32_t measured = RowHeight(1);
	EXPECT_GT(measured, 20);
	EXPECT_LT(measured, 100);
	EXPECT_EQ(Cache().GetFirst(), 1);
	const int32_t cached = Cache().GetCachedCount();
	EXPECT_GE(cached * measured, int32_t(fCells->GetHeight()));
	EXPECT_LT(cached, kRows);
	for (int32_t row = 1; row <= cached; ++row)
		EXPECT_EQ(RowHeight(row), measured) << row;
	EXPECT_EQ(RowHeight(kRows), 20);
	// Each cached row holds its columns' heights: the measured column's, 0 for the other.
	const std::string firstLine = Dump().substr(0, Dump().find('\n') + 1);
	EXPECT_EQ(firstLine, "1:\t[" + std::to_string(measured) + ", 0, ]\n");
	// Already covered: nothing more to do.
	EXPECT_FALSE(Cache().UpdateForView(0, fCells->GetHeight()));

	// Further down: the rows reached are measured, those more than a view height above the
	// new top are forgotten (their heights stay).
	const double top = double(Heights().GetRowOffset(29));
	const double bottom = top + fCells->GetHeight();
	EXPECT_TRUE(Cache().UpdateForView(top, bottom));
	EXPECT_EQ(RowHeight(30), measured);
	EXPECT_GT(Cache().GetFirst(), 1);
	EXPECT_GE(double(Heights().GetRowOffset(Cache().GetFirst() - 1)), 2 * top - bottom);
	EXPECT_EQ(RowHeight(1), measured);
}

TEST_F(GridAutomaticRowsHeightsTest, LimitsColumnsAndTheSettingChangeTheCachedRows)
{
	const int32_t cached = Cache().GetCachedCount();
	ASSERT_GT(cached, 0);
	// A lower maximum measures every cached row again.
	Heights().SetAutomaticMaximum(25, kGridUnitPixels);
	Cache().Refresh();
	for (int32_t row = 1; row <= Cache().GetFirst() + Cache().GetCachedCount() - 1; ++row)
		EXPECT_EQ(RowHeight(row), 25) << row;
	// The second column asking too: its six lines are the tallest, held at the maximum
	// again; with a higher maximum they show.
	Heights().SetAutomaticMaximum(100, kGridUnitPixels);
	Cache().Refresh();
	const int32_t three = RowHeight(1);
	fGrid->GetModel().GetPropertiesList().SetProperty(kGridPropAutomaticRowHeight, nullptr, VLong(1));
	EXPECT_GT(RowHeight(1), three);
	EXPECT_NE(Dump().find("1:\t[" + std::to_string(three) + ", " + std::to_string(RowHeight(1)) + ", ]\n"), std::string::npos) << Dump();
	// Columns inserted and removed in every cached row.
	Cache().InsertColumns(2, 1);
	EXPECT_EQ(Dump().substr(0, Dump().find('\n') + 1), "1:\t[" + std::to_string(three) + ", 0, " + std::to_string(RowHeight(1)) + ", ]\n");
	Cache().RemoveColumns(1, 1);
	EXPECT_EQ(Dump().substr(0, Dump().find('\n') + 1), "1:\t[0, " + std::to_string(RowHeight(1)) + ", ]\n");
	Cache().RemoveColumns(1, 5);
	EXPECT_EQ(Dump(), "");
	// Turned off: nothing cached, the default height everywhere.
	Cache().Refresh();
	fGrid->GetModel().GetPropertiesList().SetProperty(kGridPropAutomaticRowHeight, nullptr, VLong(0));
	EXPECT_EQ(Cache().GetCachedCount(), 0);
	for (int32_t row = 1; row <= 5; ++row)
		EXPECT_EQ(RowHeight(row), 20) << row;
	EXPECT_FALSE(Heights().HasPerRowHeights());
}

TEST_F(GridAutomaticRowsHeightsTest, AListBoxWithoutAutomaticColumnsNeverMeasures)
{
	auto* plain = dynamic_cast<VFormGrid_Array*>(fContext.FindReferencedFormObject("plain"));
	ASSERT_TRUE(plain && plain->GetGridView());
	plain->Activate();
	VGridAutomaticRowsHeightsCache& cache = plain->GetGridView()->GetRowsHeights().GetAutomaticCache();
	EXPECT_FALSE(cache.IsOn());
	EXPECT_FALSE(cache.UpdateForView(0, 100));
	EXPECT_EQ(cache.GetCachedCount(), 0);
	EXPECT_FALSE(plain->GetGridView()->GetRowsHeights().HasPerRowHeights());
}
