// The list box model: properties by number for the list box and its columns (answers,
// refusals, the any-column and every-column rules, the record list box's own), the column
// model's bag form, the cell under a point, the rows the row control shows and the selection
// look.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/listbox/kinds/VFormGrid_Field.h"
#include "forms/listbox/model/VGridModel.h"
#include "forms/listbox/model/VGridRowsHeights.h"
#include "forms/objects/VFormObject.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VValueBag.h"
#include "platform/panes/cells/VCellScrolledView.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ulmo;

namespace {

const char* const kForm = R"({"pages": [{"objects": {
	"lb": {"type": "listbox", "left": 10, "top": 20, "width": 400, "height": 100, "rowHeight": "20px", "headerHeight": "20px",
		"columns": [{"name": "c1", "width": 100, "minWidth": 30, "maxWidth": 200, "wordwrap": "none", "header": {"name": "h1"}},
			{"name": "c2", "width": 100, "resizable": false, "wordwrap": "normal"}, {"name": "c3", "width": 100, "wordwrap": "none", "footer": {"name": "f3"}}]},
	"records": {"type": "listbox", "listboxType": "currentSelection", "table": 1, "left": 10, "top": 150, "width": 200, "height": 100,
		"columns": [{"name": "r1", "rowHeightAuto": true}]}}}]})";

// The row count is the kind's to set; a test sets it as the kind would.
struct RowCountAccess : VFormGrid {
	using VFormGrid::SetRowCount;
};

// Counts the selection look's notifications.
struct LookCounting : VFormGrid_Array {
	using VFormGrid_Array::VFormGrid_Array;
	void SelectionLookChanged() override { ++fCalls; }
	int32_t fCalls = 0;
};

class GridModelTest : public ::testing::Test {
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
		fRecords = dynamic_cast<VFormGrid_Field*>(fContext.FindReferencedFormObject("records"));
		ASSERT_TRUE(fGrid && fGrid->GetGridView() && fRecords && fRecords->GetGridView());
		fGrid->Activate();
	}
	void TearDown() override { VI_Manager::Destroy(); }

	VGridPropertiesList& List(VFormGrid& ioGrid) { return ioGrid.GetModel().GetPropertiesList(); }
	static VRefPtr<VFormObjectRef> Ref(const char* inName) { return VRefPtr<VFormObjectRef>(new VFormObjectRef(inName, false), false); }
	int32_t Get(VFormGrid& ioGrid, int32_t inNumber, const char* inItem = nullptr)
	{
		const VGridPropertiesList::Value value = List(ioGrid).GetProperty(inNumber, inItem ? Ref(inItem).Get() : nullptr);
		return value ? value->GetLong() : -1000;
	}
	std::string GetText(VFormGrid& ioGrid, int32_t inNumber, const char* inItem = nullptr)
	{
		const VGridPropertiesList::Value value = List(ioGrid).GetProperty(inNumber, inItem ? Ref(inItem).Get() : nullptr);
		const auto* text = dynamic_cast<const VString*>(value.get());
		return text ? text->ToUTF8() : "<not a text>";
	}
	int32_t Set(VFormGrid& ioGrid, int32_t inNumber, int32_t inValue, const char* inItem = nullptr)
	{
		return List(ioGrid).SetProperty(inNumber, inItem ? Ref(inItem).Get() : nullptr, VLong(inValue));
	}
	int32_t SetText(VFormGrid& ioGrid, int32_t inNumber, const char* inText, const char* inItem = nullptr)
	{
		return List(ioGrid).SetProperty(inNumber, inItem ? Ref(inItem).Get() : nullptr, VString(inText));
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	VFormGrid* fGrid = nullptr;
	VFormGrid_Field* fRecords = nullptr;
};

} // namespace

TEST_F(GridModelTest, ListBoxPropertiesAreSetReadBackOrRefused)
{
	// Each number set to a value: the setter's answer and what reading then gives.
	struct Case {
		int32_t fNumber;
		int32_t fValue;
		int32_t fResult;
		int32_t fRead;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { 0, 2, 1, 1 }, // refused: the headers stay shown
			 { 0, 0, 0, 0 },
			 { 0, 1, 0, 1 },
			 { 8, 1, 0, 1 },
			 { 8, -1, -2, 1 },
			 { 10, 2, 0, 2 },
			 { 10, 1, 0, 1 },
			 { 10, 3, 1, 1 }, // refused: value minus 2
			 { 11, 2, 0, 2 },
			 { 11, 1, -1, 2 },
			 { 11, 0, 0, 0 },
			 { 13, 1, 0, 1 },
			 { 13, 0, 0, 0 },
			 { 16, 1, 0, 1 },
			 { 20, 0, 0, 0 },
			 { 20, 5, 4, 0 },
			 { 29, 1, 0, 1 },
			 { 17, 1, 0, 1 },
			 { 17, 0, 0, 0 },
			 { 40, 7, 0, -1 }, // unknown: ignored, reads -1
			 { -3, 1, 0, -1 },
		 }) {
		EXPECT_EQ(Set(*fGrid, c.fNumber, c.fValue), c.fResult) << c.fNumber << "=" << c.fValue;
		EXPECT_EQ(Get(*fGrid, c.fNumber), c.fRead) << c.fNumber << "=" << c.fValue;
	}
}

TEST_F(GridModelTest, ListBoxPropertiesReachTheViewAndTheListBox)
{
	VGridView& view = *fGrid->GetGridView();
	EXPECT_EQ(Get(*fGrid, 1), int32_t(view.GetColHeaderHeight()));
	EXPECT_GT(Get(*fGrid, 1), 0);
	Set(*fGrid, 0, 0);
	EXPECT_FALSE(view.IsColHeadersVisible());
	// Hidden headers have no height.
	EXPECT_EQ(Get(*fGrid, 1), 0);
	EXPECT_EQ(Get(*fGrid, 9), 0);
	Set(*fGrid, 10, 2);
	EXPECT_EQ(view.GetCellSelectionMode(), kCellSelectionMultiple);
	Set(*fGrid, 10, 0);
	EXPECT_EQ(view.GetCellSelectionMode(), kCellSelectionNone);
	Set(*fGrid, 11, 0);
	EXPECT_EQ(view.GetColumnResizing(), 1);
	Set(*fGrid, 11, 2);
	EXPECT_EQ(view.GetColumnResizing(), 2);
	Set(*fGrid, 13, 1);
	EXPECT_TRUE(fGrid->HidesEmptyRows());
	Set(*fGrid, 29, 1);
	EXPECT_TRUE(fGrid->EditsOnSingleClick());
	Set(*fGrid, 20, 0);
	EXPECT_FALSE(view.IsSortable());
	Set(*fGrid, 16, 1);
	EXPECT_FALSE(List(*fGrid).GetHighlightMode());
	// The row heights switch to lines with the view's current metrics.
	Set(*fGrid, 17, 1);
	VGridRowsHeights& heights = view.GetRowsHeights();
	EXPECT_EQ(heights.GetUnit(), kGridUnitLines);
	EXPECT_EQ(heights.GetDefaultHeight(), heights.PixelsToLines(view.GetDefaultRowHeight()));
	// The scroll positions are the cells pane's.
	fGrid->ScrollView(0, 0, false);
	EXPECT_EQ(Get(*fGrid, 6), int32_t(view.GetUserFrame()->GetVirtualX()));
	EXPECT_EQ(Get(*fGrid, 7), int32_t(view.GetUserFrame()->GetVirtualY()));
}

TEST_F(GridModelTest, ColumnFlagsReadAnyColumnAndSetEveryColumn)
{
	VGridView& view = *fGrid->GetGridView();
	// Column 2 is not resizable, the others are: the list box reads 1 while any column is.
	EXPECT_EQ(Get(*fGrid, 15), 1);
	EXPECT_EQ(Get(*fGrid, 15, "c2"), 0);
	EXPECT_EQ(Set(*fGrid, 15, 0), 0);
	for (int32_t i = 1; i <= 3; ++i)
		EXPECT_FALSE(view.GetGridColumn(i)->IsResizable()) << i;
	EXPECT_EQ(Get(*fGrid, 15), 0);
	// Automatic row height: one column asking is enough.
	EXPECT_EQ(Get(*fGrid, 31), 0);
	EXPECT_EQ(Set(*fGrid, 31, 1, "c3"), 0);
	EXPECT_TRUE(view.GetGridColumn(3)->GetColumnModel().GetAutomaticRowHeight());
	EXPECT_EQ(Get(*fGrid, 31), 1);
	// A header or footer designates its column.
	EXPECT_EQ(Get(*fGrid, 31, "f3"), 1);
	EXPECT_EQ(Get(*fGrid, 31, "h1"), 0);
	// Format flags: a copy of the column's format takes the flag.
	EXPECT_EQ(Get(*fGrid, 14, "c2"), 1);
	EXPECT_EQ(Get(*fGrid, 14, "c1"), 0);
	EXPECT_EQ(Get(*fGrid, 12, "c1"), 1);
	EXPECT_EQ(Set(*fGrid, 12, 0), 0);
	EXPECT_EQ(Get(*fGrid, 12), 0);
	EXPECT_FALSE(view.GetGridColumn(2)->GetCellDisplayer().GetDrawingFormat().GetTruncateWithEllipsis());
	// The copy kept the column's other flags.
	EXPECT_TRUE(view.GetGridColumn(2)->GetCellDisplayer().GetDrawingFormat().GetWordwrap());
	EXPECT_EQ(Set(*fGrid, 30, 1, "c1"), 0);
	EXPECT_EQ(Get(*fGrid, 30), 1);
	EXPECT_EQ(Get(*fGrid, 30, "c3"), 0);
	// A value other than 0 or 1 changes nothing.
	EXPECT_EQ(Set(*fGrid, 30, 3, "c3"), 2);
	EXPECT_EQ(Get(*fGrid, 30, "c3"), 0);
	// A record list box's columns never read these, even when asked for.
	EXPECT_EQ(Get(*fRecords, 31), 0);
	EXPECT_EQ(Get(*fRecords, 31, "r1"), 1);
}

TEST_F(GridModelTest, FormatKindAndLimitsReadTheLastColumn)
{
	VGridView& view = *fGrid->GetGridView();
	// Kinds 1, 1, 2: the list box reads the last column's.
	EXPECT_EQ(Set(*fGrid, 21, 1, "c3"), 0);
	EXPECT_EQ(view.GetGridColumn(3)->GetFormatKind(), 2);
	EXPECT_EQ(Get(*fGrid, 21), 1);
	EXPECT_EQ(Get(*fGrid, 21, "c1"), 0);
	EXPECT_EQ(Set(*fGrid, 21, 0, "c3"), 0);
	EXPECT_EQ(Get(*fGrid, 21), 0);
	EXPECT_EQ(Set(*fGrid, 21, 1), 0);
	for (int32_t i = 1; i <= 3; ++i)
		EXPECT_EQ(view.GetGridColumn(i)->GetFormatKind(), 2) << i;
	// Limits: the column's; setting one keeps the other and holds the width within them.
	EXPECT_EQ(Get(*fGrid, 25, "c1"), 30);
	EXPECT_EQ(Get(*fGrid, 26, "c1"), 200);
	EXPECT_EQ(Set(*fGrid, 26, 60, "c1"), 0);
	EXPECT_EQ(Get(*fGrid, 25, "c1"), 30);
	EXPECT_EQ(Get(*fGrid, 26, "c1"), 60);
	EXPECT_EQ(view.GetColumnWidth(1), 60);
	Set(*fGrid, 25, 40);
	EXPECT_EQ(Get(*fGrid, 25), 40);
	EXPECT_EQ(Get(*fGrid, 25, "c2"), 40);
	// Numbers a column does not know.
	EXPECT_EQ(Get(*fGrid, 0, "c1"), -1);
	EXPECT_EQ(GetText(*fGrid, 19, "c1"), "");
}

TEST_F(GridModelTest, ExpressionsAndRecordNames)
{
	// A column's style expressions: set and read back by number.
	EXPECT_EQ(SetText(*fGrid, 22, "vBack", "c1"), 0);
	EXPECT_EQ(GetText(*fGrid, 22, "c1"), "vBack");
	EXPECT_EQ(GetText(*fGrid, 23, "c1"), "");
	EXPECT_EQ(SetText(*fGrid, 22, "", "c1"), 0);
	EXPECT_EQ(GetText(*fGrid, 22, "c1"), "");
	// The list box's own are set on record list boxes only.
	EXPECT_EQ(SetText(*fGrid, 24, "vStyle"), 0);
	EXPECT_EQ(GetText(*fGrid, 24), "");
	EXPECT_EQ(SetText(*fRecords, 24, "vStyle"), 0);
	EXPECT_EQ(GetText(*fRecords, 24), "vStyle");
	EXPECT_EQ(SetText(*fRecords, 32, "vMeta"), 0);
	EXPECT_EQ(GetText(*fRecords, 32), "vMeta");
	// The record list box's names.
	struct Case {
		int32_t fNumber;
		const char* fText;
	};
	for (const Case& c : std::initializer_list<Case>{ { 19, "Input" }, { 27, "Marked" }, { 28, "Chosen" } }) {
		EXPECT_EQ(GetText(*fRecords, c.fNumber), "") << c.fNumber;
		EXPECT_EQ(SetText(*fRecords, c.fNumber, c.fText), 0) << c.fNumber;
		EXPECT_EQ(GetText(*fRecords, c.fNumber), c.fText) << c.fNumber;
		// An array list box has none of them.
		SetText(*fGrid, c.fNumber, c.fText);
		EXPECT_EQ(GetText(*fGrid, c.fNumber), "") << c.fNumber;
	}
	EXPECT_EQ(fRecords->GetInputFormName().ToUTF8(), "Input");
	EXPECT_EQ(fRecords->GetHighlightSetName().ToUTF8(), "Marked");
	EXPECT_EQ(fRecords->GetSelectionName().ToUTF8(), "Chosen");
	EXPECT_EQ(Get(*fRecords, 18), 0);
	EXPECT_EQ(Set(*fRecords, 18, 2), 0);
	EXPECT_EQ(fRecords->GetDoubleClickActionName().ToUTF8(), "displaySubrecord");
	EXPECT_EQ(Get(*fRecords, 18), 2);
	EXPECT_EQ(Set(*fRecords, 18, 3), 1);
	EXPECT_EQ(Get(*fRecords, 18), 2);
	EXPECT_EQ(Get(*fGrid, 18), 0);
}

TEST_F(GridModelTest, TheColumnModelGoesWithTheSizingElement)
{
	VGridColumn& column = *fGrid->GetGridView()->GetGridColumn(1);
	VValueBag saved;
	column.SaveToBag(saved);
	ASSERT_NE(saved.GetUniqueElement("sizing"), nullptr);
	EXPECT_FALSE(saved.GetUniqueElement("sizing")->AttributeExists("automatic_row_height"));
	column.GetColumnModel().SetAutomaticRowHeight(true);
	VValueBag on;
	column.SaveToBag(on);
	EXPECT_TRUE(on.GetUniqueElement("sizing")->GetBoolOrDefault("automatic_row_height", false));
	VGridColumn other(fGrid->GetGridView());
	other.LoadFromBag(on);
	EXPECT_TRUE(other.GetColumnModel().GetAutomaticRowHeight());
	other.LoadFromBag(saved);
	EXPECT_FALSE(other.GetColumnModel().GetAutomaticRowHeight());
	// The form's "rowHeightAuto" reaches the record list box's column.
	EXPECT_TRUE(fRecords->GetGridView()->GetGridColumn(1)->GetColumnModel().GetAutomaticRowHeight());
}

TEST_F(GridModelTest, TheCellUnderAPointIsInTheCellsPanes)
{
	VGridModel& model = fGrid->GetModel();
	void (VFormGrid::*setRowCount)(int32_t) = &RowCountAccess::SetRowCount;
	(fGrid->*setRowCount)(3);
	const VGridView& view = *fGrid->GetGridView();
	const double header = view.GetColHeaderHeight();
	struct Case {
		double fX, fY;
		int32_t fColumn, fRow;
	};
	// The list box is at (10, 20), columns 100 wide, rows 20 high below the header.
	for (const Case& c : std::initializer_list<Case>{
			 { 15, 20 + header + 5, 1, 1 },
			 { 150, 20 + header + 25, 2, 2 },
			 { 250, 20 + header + 45, 3, 3 },
			 { 250, 20 + header + 65, 3, 0 }, // past the rows
			 { 380, 20 + header + 5, 0, 1 }, // the filler
			 { 15, 25, 0, 0 }, // the headers
			 { 5, 20 + header + 5, 0, 0 }, // left of the list box
			 { 15, 300, 0, 0 }, // below it
		 }) {
		int32_t column = -1, row = -1;
		const bool found = model.HitTestCell(c.fX, c.fY, column, row);
		EXPECT_EQ(column, c.fColumn) << c.fX << "," << c.fY;
		EXPECT_EQ(row, c.fRow) << c.fX << "," << c.fY;
		EXPECT_EQ(found, c.fColumn != 0 && c.fRow != 0) << c.fX << "," << c.fY;
	}
	// Without row control data every row is displayed.
	for (int32_t row = 1; row <= 3; ++row)
		EXPECT_TRUE(model.IsRowDisplayed(row)) << row;
	EXPECT_EQ(model.GetRowControlData(), nullptr);
	EXPECT_EQ(model.GetColumnCount(), 3);
	EXPECT_EQ(model.GetRowCount(), 3);
	EXPECT_FALSE(model.IsRecordListBox());
	EXPECT_TRUE(fRecords->GetModel().IsRecordListBox());
}

TEST_F(GridModelTest, TheSelectionLookIsNotifiedOnlyWhileTheHighlightIsHidden)
{
	LookCounting grid(&fContext, fGrid->GetDescription(), 0, nullptr, GridMakeOption{});
	grid.GetModel().NotifySelectionLook();
	EXPECT_EQ(grid.fCalls, 0);
	// Hiding the highlight notifies at once, and every notification after.
	EXPECT_EQ(grid.GetModel().GetPropertiesList().SetProperty(16, nullptr, VLong(1)), 0);
	EXPECT_EQ(grid.fCalls, 1);
	grid.GetModel().NotifySelectionLook();
	EXPECT_EQ(grid.fCalls, 2);
	grid.GetModel().GetPropertiesList().SetProperty(16, nullptr, VLong(0));
	grid.GetModel().NotifySelectionLook();
	EXPECT_EQ(grid.fCalls, 2);
}
