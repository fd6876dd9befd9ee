// The list box stand-in: its kinds made from the descriptions, its columns read from the
// description's bag, rows selected by action, the view's scroll limits and visible cells, and
// the column settings the commands change by reference.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/listbox/kinds/VFormGrid_Field.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

const char* const kGridForm = R"({"pages": [{"objects": {
	"lb": {"type": "listbox", "left": 10, "top": 10, "width": 200, "height": 100, "rowHeight": "25px", "showHeaders": false,
		"columns": [{"name": "c1", "header": {"name": "h1", "text": "A"}, "footer": {"name": "f1"}}, {"name": "c2", "header": {"name": "h2"}}]},
	"records": {"type": "listbox", "listboxType": "namedSelection", "selectionName": "Chosen", "highlightSet": "Marked", "table": 3,
		"left": 10, "top": 150, "width": 200, "height": 100, "columns": [{"name": "name"}]},
	"items": {"type": "listbox", "listboxType": "collection", "dataSource": "Form.items", "left": 10, "top": 300, "width": 200, "height": 100}}}]})";

class VFormGridTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kGridForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fGrid = dynamic_cast<VFormGrid_Array*>(fContext.FindReferencedFormObject("lb"));
		fRecords = dynamic_cast<VFormGrid_Field*>(fContext.FindReferencedFormObject("records"));
		ASSERT_TRUE(fGrid && fRecords);
	}
	void TearDown() override { VI_Manager::Destroy(); }

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	VFormGrid_Array* fGrid = nullptr;
	VFormGrid_Field* fRecords = nullptr;
};

} // namespace

TEST_F(VFormGridTest, KindsAndColumnsComeFromTheDescription)
{
	EXPECT_STREQ(fGrid->GetClassName(), "VFormGrid_Array");
	EXPECT_STREQ(fRecords->GetClassName(), "VFormGrid_Field");
	// A collection list box is a list box over records.
	EXPECT_STREQ(fContext.FindReferencedFormObject("items")->GetClassName(), "VFormGrid_Field");
	ASSERT_EQ(fGrid->GetColumns().size(), 2u);
	EXPECT_EQ(fGrid->GetColumns()[0].fHeaderName, VString("h1"));
	EXPECT_EQ(fGrid->GetColumns()[0].fFooterName, VString("f1"));
	EXPECT_EQ(fGrid->GetRowHeight(), 25);
	EXPECT_EQ(fRecords->GetRowHeight(), 20);
	EXPECT_EQ(fRecords->GetSourceKind(), 1);
	EXPECT_EQ(fRecords->GetSetName(), VString("Chosen"));
	EXPECT_EQ(fRecords->GetHighlightSetName(), VString("Marked"));
	EXPECT_EQ(fRecords->GetSourceTable(), 3);
	// A column's, header's or footer's name designates the list box; another name does not.
	for (const char* name : { "lb", "c2", "h1", "f1", "h@" })
		EXPECT_TRUE(fGrid->MatchesRef(VFormObjectRef(name, false))) << name;
	EXPECT_FALSE(fGrid->MatchesRef(VFormObjectRef("name", false)));
	// Columns are named by name designations only: a variable named like one is another thing.
	EXPECT_FALSE(fGrid->MatchesRef(VFormObjectRef("c2", true)));
}

TEST_F(VFormGridTest, RowsSelectByAction)
{
	fGrid->ApplyLinkState({ 20, 5, 0 });
	fGrid->SelectRowForLanguage(2);
	fGrid->SelectRowsByRef(4, kGridRowAdd, nullptr);
	EXPECT_TRUE(fGrid->IsRowSelected(2) && fGrid->IsRowSelected(4));
	EXPECT_EQ(fGrid->GetCurrentRow(), 2);
	fGrid->SelectRowsByRef(2, kGridRowRemove, nullptr);
	EXPECT_EQ(fGrid->GetCurrentRow(), 4);
	fGrid->SelectRowForLanguage(3);
	EXPECT_FALSE(fGrid->IsRowSelected(4));
	// Row 0 is every row; a row past the count or below 0 changes nothing.
	fGrid->SelectRowsByRef(0, kGridRowAdd, nullptr);
	for (int32_t row = 1; row <= 5; ++row)
		EXPECT_TRUE(fGrid->IsRowSelected(row)) << row;
	fGrid->SelectRowForLanguage(6);
	fGrid->SelectRowForLanguage(-1);
	EXPECT_TRUE(fGrid->IsRowSelected(5));
	// Fewer rows: the rows past the count are gone.
	fGrid->ApplyLinkState({ 20, 2, 0 });
	EXPECT_FALSE(fGrid->IsRowSelected(3));
	fGrid->DeselectAllRows();
	EXPECT_EQ(fGrid->GetCurrentRow(), 0);
}

TEST_F(VFormGridTest, ViewScrollsWithinItsRowsAndTellsWhatItShows)
{
	// 10 rows of 20 in a view 100 high (no headers): at most 100 of scroll.
	fGrid->ApplyLinkState({ 20, 10, 0 });
	fGrid->ScrollView(15, 500, false);
	EXPECT_EQ(fGrid->GetScrollX(), 15);
	EXPECT_EQ(fGrid->GetScrollY(), 100);
	fGrid->ScrollView(-1, 30, false);
	EXPECT_EQ(fGrid->GetScrollX(), 15);
	EXPECT_EQ(fGrid->GetScrollY(), 30);
	// Rows 2 to 7 show at 30 (row 2 in part, rows 3 to 6 wholly).
	EXPECT_FALSE(fGrid->IsCellVisible(0, 1, false));
	EXPECT_TRUE(fGrid->IsCellVisible(0, 2, false));
	EXPECT_FALSE(fGrid->IsCellVisible(0, 2, true));
	EXPECT_TRUE(fGrid->IsCellVisible(2, 6, true));
	EXPECT_FALSE(fGrid->IsCellVisible(0, 7, true));
	EXPECT_FALSE(fGrid->IsCellVisible(3, 4, false)); // no third column
	EXPECT_FALSE(fGrid->IsCellVisible(0, 11, false));
	// A field list box scrolls to the row it selects.
	fRecords->SetRecordCount(10);
	EXPECT_TRUE(fRecords->SelectRecordRow(9, 1, nullptr));
	EXPECT_TRUE(fRecords->IsCellVisible(0, 9, true));
	EXPECT_FALSE(fRecords->SelectRecordRow(11, 1, nullptr));
	EXPECT_EQ(fRecords->GetCurrentRow(), 9);
}

TEST_F(VFormGridTest, ColumnSettingsReachTheDesignatedColumns)
{
	// By a header's name: that column alone, held within its limits.
	VRefPtr<VFormObjectRef> header(new VFormObjectRef("h2", false), false);
	EXPECT_TRUE(fGrid->SetColumnWidth(300, 20, 150, header.Get()));
	EXPECT_EQ(fGrid->GetColumns()[1].fWidth, 150);
	EXPECT_EQ(fGrid->GetColumns()[0].fWidth, 0);
	// By the list box's name: every column.
	VRefPtr<VFormObjectRef> whole(new VFormObjectRef("lb", false), false);
	EXPECT_TRUE(fGrid->SetColumnWidth(10, 40, 0, whole.Get()));
	EXPECT_EQ(fGrid->GetColumns()[0].fWidth, 40);
	EXPECT_EQ(fGrid->GetColumns()[1].fWidth, 40);
	VRefPtr<VFormObjectRef> none(new VFormObjectRef("nothing", false), false);
	EXPECT_FALSE(fGrid->SetColumnWidth(10, 0, 0, none.Get()));
	// Sort keys within the columns and directions are kept; others change nothing.
	EXPECT_TRUE(fGrid->SortByColumns({ { 2, 2 }, { 1, 1 } }));
	EXPECT_EQ(fGrid->GetSortKeys(), (std::vector<GridSortKey>{ { 2, 2 }, { 1, 1 } }));
	EXPECT_FALSE(fGrid->SortByColumns({ { 3, 1 } }));
	EXPECT_FALSE(fGrid->SortByColumns({ { 1, 3 } }));
	EXPECT_EQ(fGrid->GetSortKeys().size(), 2u);
	// Headers in rows of the row height; a footer height below 0 is refused.
	EXPECT_TRUE(fGrid->SetHeaderFooterHeight(2, 1, 0, whole.Get()));
	EXPECT_EQ(fGrid->GetHeaderHeight(), 50);
	EXPECT_FALSE(fGrid->SetHeaderFooterHeight(-1, 0, 1, whole.Get()));
}
