// List box links and the list box operations by reference: one manager per key, the shared
// row state, the forwarding operations, and the by-reference operations reaching only the
// list boxes (of their kind) that a name designates.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/ListBoxesByReference.h"
#include "forms/context/VFOLinkManager.h"
#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource_value.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Field.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ulmo;

namespace {

// Two array list boxes, a record list box, and a text named like the first list box.
const char* const kLinkForm = R"({"pages": [{"objects": {
	"lbLeft": {"type": "listbox", "left": 10, "top": 10, "width": 100, "height": 200, "columns": [{"name": "colA"}]},
	"lbRight": {"type": "listbox", "left": 120, "top": 10, "width": 100, "height": 200, "columns": [{"name": "colB"}, {"name": "colC"}]},
	"lbRecords": {"type": "listbox", "listboxType": "currentSelection", "table": 1, "left": 230, "top": 10, "width": 100, "height": 200, "columns": [{"name": "colR"}]},
	"lbText": {"type": "input", "left": 10, "top": 220, "width": 100, "height": 20}}}]})";

class ListBoxLinksTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kLinkForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
	}
	void TearDown() override { VI_Manager::Destroy(); }
	MemHandle Description(const char* inName) { return fContext.FindReferencedFormObject(inName)->GetDescription(); }
	VFormGrid* Grid(const char* inName) { return dynamic_cast<VFormGrid*>(fContext.FindReferencedFormObject(inName)); }
	// A linked array list box over the description of another (the form's own are unlinked).
	std::unique_ptr<VFormGrid_Array> Linked(const char* inName, int32_t inKey)
	{
		return std::make_unique<VFormGrid_Array>(&fContext, Description(inName), 0, nullptr, GridMakeOption{ true, inKey });
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
};

} // namespace

TEST_F(ListBoxLinksTest, ManagersAreOnePerKey)
{
	VFOLinkManager* seven = fContext.GetLinkManager(7);
	EXPECT_EQ(fContext.GetLinkManager(7), seven);
	EXPECT_NE(fContext.GetLinkManager(8), seven);
	EXPECT_EQ(fContext.GetLinkManagers().size(), 2u);
	EXPECT_EQ(fContext.FindLinkManager(9), nullptr);
	// Key -1 or no link option joins nothing; a list box that goes leaves its link.
	auto unlinked = std::make_unique<VFormGrid_Array>(&fContext, Description("lbLeft"), 0, nullptr, GridMakeOption{ true, -1 });
	auto optionless = std::make_unique<VFormGrid_Array>(&fContext, Description("lbLeft"), 0, nullptr, GridMakeOption{ false, 7 });
	EXPECT_TRUE(seven->GetMembers().empty());
	{
		auto member = Linked("lbLeft", 7);
		EXPECT_EQ(seven->GetMembers().size(), 1u);
	}
	EXPECT_TRUE(seven->GetMembers().empty());
}

TEST_F(ListBoxLinksTest, SyncSharesTheLargestHeightAndTheSmallestCountAndPosition)
{
	auto first = Linked("lbLeft", 1);
	auto second = Linked("lbRight", 1);
	first->ApplyLinkState({ 17, 10, 40.0 });
	second->ApplyLinkState({ 20, 25, 12.5 });
	first->ScrollView(33, -1, false);
	fContext.SyncAllLinks();
	for (VFormGrid* grid : { static_cast<VFormGrid*>(first.get()), static_cast<VFormGrid*>(second.get()) }) {
		EXPECT_EQ(grid->GetRowCount(), 10);
		EXPECT_EQ(grid->GetRowHeight(), 20);
		EXPECT_EQ(grid->GetScrollY(), 12.5);
	}
	// The horizontal position is each one's own.
	EXPECT_EQ(first->GetScrollX(), 33);
	EXPECT_EQ(second->GetScrollX(), 0);
}

TEST_F(ListBoxLinksTest, ARowHeightChangedInOneMemberIsSharedAtTheNextIdleTime)
{
	auto first = Linked("lbLeft", 1);
	auto second = Linked("lbRight", 1);
	first->ApplyLinkState({ 20, 10, 0.0 });
	second->ApplyLinkState({ 20, 10, 0.0 });
	first->Idle();
	second->Idle();
	// A new default height in one: the other takes it when the changed one is idle.
	first->GetGridView()->SetRowHeight(34);
	EXPECT_EQ(second->GetRowHeight(), 20);
	first->Idle();
	EXPECT_EQ(first->GetRowHeight(), 34);
	EXPECT_EQ(second->GetRowHeight(), 34);
	// The same height again asks for no aligning: a smaller one given to the other stays
	// through the first's idle time and goes at the other's own.
	first->GetGridView()->SetRowHeight(34);
	second->ApplyLinkState({ 18, 10, 0.0 });
	first->Idle();
	EXPECT_EQ(second->GetRowHeight(), 18);
	second->Idle();
	EXPECT_EQ(first->GetRowHeight(), 34);
	EXPECT_EQ(second->GetRowHeight(), 34);
}

TEST_F(ListBoxLinksTest, ForwardingReachesEveryListBoxMember)
{
	auto first = Linked("lbLeft", 2);
	auto second = Linked("lbRight", 2);
	VFOLinkManager* manager = fContext.GetLinkManager(2);
	manager->AddMember(fContext.FindReferencedFormObject("lbText")); // not a list box: passed over
	first->ApplyLinkState({ 20, 30, 0 });
	second->ApplyLinkState({ 20, 30, 0 });
	manager->ForwardRowToMembers(3);
	EXPECT_TRUE(first->IsRowSelected(3) && second->IsRowSelected(3));
	manager->ForwardRowToMembers(-1);
	EXPECT_TRUE(manager->ForwardQueryToMembers(3));
	// The last member answers the query (a row taken out of one list box's selection; clearing
	// a linked list box clears the whole group).
	first->SelectRows(3, 1, kGridRowRemove, false);
	EXPECT_TRUE(manager->ForwardQueryToMembers(3));
	second->SelectRows(3, 1, kGridRowRemove, false);
	EXPECT_FALSE(manager->ForwardQueryToMembers(3));
	manager->ForwardViewToMembers(-1, 100, 1);
	EXPECT_EQ(first->GetScrollY(), 100);
	EXPECT_EQ(second->GetScrollY(), 100);
	// The test is true when any member shows the cell.
	second->ScrollView(-1, 0, false);
	EXPECT_TRUE(manager->TestMembers(1, 1, 1));
	EXPECT_FALSE(manager->TestMembers(1, 30, 1));
}

TEST_F(ListBoxLinksTest, ByReferenceOperationsReachOnlyTheirListBoxes)
{
	// "lb@" matches the text too: only the list boxes take the widths.
	EXPECT_TRUE(ApplyToListBoxesA(&fContext, nullptr, "lb@", 80, 0, 0));
	EXPECT_EQ(Grid("lbLeft")->GetColumns()[0].fWidth, 80);
	EXPECT_EQ(Grid("lbRight")->GetColumns()[1].fWidth, 80);
	EXPECT_EQ(Grid("lbRecords")->GetColumns()[0].fWidth, 80);
	// A column's name reaches its list box and that column alone.
	EXPECT_TRUE(ApplyToListBoxesA(&fContext, nullptr, "colC", 50, 0, 0));
	EXPECT_EQ(Grid("lbRight")->GetColumns()[0].fWidth, 80);
	EXPECT_EQ(Grid("lbRight")->GetColumns()[1].fWidth, 50);
	// The AND of the answers: a header height below 0 is refused by each.
	EXPECT_FALSE(ApplyToListBoxesB(&fContext, nullptr, "lb@", -5, 0, 0));
	EXPECT_TRUE(ApplyToListBoxesB(&fContext, nullptr, "lbLeft", 3, 1, 1));
	EXPECT_EQ(Grid("lbLeft")->GetFooterHeight(), 60);
	// Field operations reach the record list box alone.
	Grid("lbLeft")->ApplyLinkState({ 20, 5, 0 });
	dynamic_cast<VFormGrid_Field*>(Grid("lbRecords"))->SetRecordCount(5);
	EXPECT_TRUE(SetFieldListBoxSelection(&fContext, nullptr, "lb@", 1, 4, "Chosen", "Marked"));
	auto* records = dynamic_cast<VFormGrid_Field*>(Grid("lbRecords"));
	EXPECT_EQ(records->GetSetName(), VString("Chosen"));
	EXPECT_EQ(records->GetSourceTable(), 4);
	EXPECT_TRUE(ApplyToFieldListBoxes(&fContext, nullptr, "lb@", 2, 0));
	EXPECT_EQ(records->GetCurrentRow(), 2);
	EXPECT_EQ(records->GetViewRefreshCount(), 1);
	EXPECT_EQ(Grid("lbLeft")->GetCurrentRow(), 0);
	// Rows: a negative row does nothing.
	EXPECT_TRUE(SetListBoxRow(&fContext, nullptr, "lbLeft", 4, kGridRowReplace));
	EXPECT_TRUE(SetListBoxRow(&fContext, nullptr, "lbLeft", -2, kGridRowReplace));
	EXPECT_EQ(Grid("lbLeft")->GetCurrentRow(), 4);
	// Sorting refreshes the view twice; flags and colours are set on each.
	EXPECT_TRUE(SetListBoxItemOption(&fContext, nullptr, "colC", 1, true));
	EXPECT_EQ(Grid("lbRight")->GetSortKeys(), (std::vector<GridSortKey>{ { 2, 2 } }));
	EXPECT_TRUE(SetListBoxItemOption(&fContext, nullptr, "lbLeft", 1, false));
	EXPECT_EQ(Grid("lbLeft")->GetSortKeys(), (std::vector<GridSortKey>{ { 1, 1 } }));
	EXPECT_EQ(Grid("lbRight")->GetViewRefreshCount(), 2);
	EXPECT_TRUE(SetListBoxFlags(&fContext, nullptr, "lbRight", false, true));
	EXPECT_FALSE(Grid("lbRight")->ShowsHorizontalLines());
	EXPECT_TRUE(Grid("lbLeft")->ShowsHorizontalLines());
	EXPECT_TRUE(ApplyToListBoxesC(&fContext, nullptr, "lbRight", 0xFF0000, 0x00FF00));
	EXPECT_EQ(Grid("lbRight")->GetVerticalLineColor(), 0x00FF00);
	// Row-style arrays: bound on the list box or the column designated (the source held),
	// unbound without one; answered true.
	StLanguageValue cell;
	VRefPtr<VDataSource> array(new VDataSource_value(cell.Get(), true, VDataSource::kConvert), false);
	const auto boundSource = [](const VGridData* inData) { return inData ? inData->GetDataSource(0) : nullptr; };
	EXPECT_TRUE(SetListBoxArrays(&fContext, nullptr, "lbLeft", 1, array.Get()));
	EXPECT_EQ(boundSource(Grid("lbLeft")->GetGridView()->GetRowStyleSource(1)), array.Get());
	EXPECT_EQ(Grid("lbLeft")->GetGridView()->GetRowStyleSource(2), nullptr);
	EXPECT_TRUE(SetListBoxArrays(&fContext, nullptr, "colC", 2, array.Get()));
	EXPECT_EQ(boundSource(Grid("lbRight")->GetGridView()->GetGridColumn(2)->GetStyleSources().Get(2)), array.Get());
	EXPECT_EQ(Grid("lbRight")->GetGridView()->GetRowStyleSource(2), nullptr);
	EXPECT_TRUE(SetListBoxArrays(&fContext, nullptr, "lbLeft", 1, nullptr));
	EXPECT_EQ(Grid("lbLeft")->GetGridView()->GetRowStyleSource(1), nullptr);
	EXPECT_TRUE(SetListBoxArrays(&fContext, nullptr, "nothing", 1, nullptr));
}

TEST_F(ListBoxLinksTest, WithoutAContextNothingIsDone)
{
	EXPECT_TRUE(ApplyToListBoxesA(nullptr, nullptr, "lb@", 80, 0, 0));
	EXPECT_TRUE(SetListBoxRow(nullptr, nullptr, "lbLeft", 1, 0));
	EXPECT_TRUE(SetListBoxArrays(nullptr, nullptr, "lbLeft", 1, nullptr));
	EXPECT_TRUE(ApplyToFieldListBoxes(nullptr, nullptr, "lb@", 1, 0));
	EXPECT_EQ(Grid("lbLeft")->GetColumns()[0].fWidth, 0);
}
