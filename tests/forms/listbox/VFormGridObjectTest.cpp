// The list box form object: the kind the factory makes for each description, the common
// settings, the cursor over column edges, the column selection as columns come and go, the
// parts shown and hidden by reference, and activation with the page-navigation action.

#include "../descriptions/JSONFormTestSupport.h"

#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/objects/FormObjectsGeometry.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/listbox/kinds/VFormGrid_Field.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"
#include "platform/panes/cells/VCellScrolledView.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

const char* const kListBoxForm = R"({"pages": [{"objects": {
	"arrays": {"type": "listbox", "left": 10, "top": 10, "width": 400, "height": 100, "singleClickEdit": true, "hideExtraBlankRows": true, "events": ["onScroll", "onFooterClick"],
		"columns": [{"name": "c1", "width": 100, "header": {"name": "h1"}, "footer": {"name": "f1"}},
			{"name": "c2", "width": 100, "resizable": false}, {"name": "c3", "width": 100}]},
	"current": {"type": "listbox", "listboxType": "currentSelection", "table": 1, "left": 10, "top": 150, "width": 200, "height": 100, "columns": [{"name": "only"}]},
	"named": {"type": "listbox", "listboxType": "namedSelection", "selectionName": "Chosen", "table": 1, "left": 10, "top": 300, "width": 200, "height": 100},
	"items": {"type": "listbox", "listboxType": "collection", "dataSource": "Form.items", "left": 10, "top": 450, "width": 200, "height": 100},
	"paged": {"type": "listbox", "action": "gotoPage", "left": 300, "top": 150, "width": 200, "height": 100, "columns": [{"name": "p1"}]}}}]})";

// A list box on page 0, shown with each of three pages.
const char* const kPagedForm = R"({"pages": [
	{"objects": {"nav": {"type": "listbox", "action": "gotoPage", "left": 10, "top": 10, "width": 200, "height": 100, "columns": [{"name": "n1"}]}}},
	{"objects": {"t1": {"type": "text", "text": "one", "left": 10, "top": 150, "width": 50, "height": 20}}},
	{"objects": {"t2": {"type": "text", "text": "two", "left": 10, "top": 150, "width": 50, "height": 20}}},
	{"objects": {"t3": {"type": "text", "text": "three", "left": 10, "top": 150, "width": 50, "height": 20}}}]})";

class ListBoxFormObjectTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kListBoxForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fArrays = Grid("arrays");
		ASSERT_TRUE(fArrays && fArrays->GetGridView());
	}
	void TearDown() override { VI_Manager::Destroy(); }

	VFormGrid* Grid(const char* inName) { return dynamic_cast<VFormGrid*>(fContext.FindReferencedFormObject(inName)); }
	// Another array list box over a description whose bag the change was made to first.
	template <typename TChange>
	std::unique_ptr<VFormGrid_Array> Rebuilt(const char* inName, TChange&& inChange)
	{
		MemHandle description = fContext.FindReferencedFormObject(inName)->GetDescription();
		inChange(*GetObjectRecord(description)->fParts->fBag);
		return std::make_unique<VFormGrid_Array>(&fContext, description, 0, nullptr, GridMakeOption{});
	}
	static VRefPtr<VFormObjectRef> Ref(const char* inName) { return VRefPtr<VFormObjectRef>(new VFormObjectRef(inName, false), false); }

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	VFormGrid* fArrays = nullptr;
};

} // namespace

TEST_F(ListBoxFormObjectTest, TheFactoryMakesOneKindPerDescription)
{
	for (const auto& [name, kind] : std::initializer_list<std::pair<const char*, const char*>>{
			 { "arrays", "VFormGrid_Array" }, { "paged", "VFormGrid_Array" }, { "current", "VFormGrid_Field" }, { "named", "VFormGrid_Field" }, { "items", "VFormGrid_Field" } }) {
		VFormGrid* grid = Grid(name);
		ASSERT_NE(grid, nullptr) << name;
		EXPECT_STREQ(grid->GetClassName(), kind) << name;
		// Each kind builds its grid view from the description.
		EXPECT_TRUE(grid->IsGridViewReady()) << name;
		EXPECT_EQ(grid->GetGridView()->GetController(), grid) << name;
	}
	EXPECT_EQ(Grid("arrays")->GetGridView()->GetColumnCount(), 3);
	EXPECT_EQ(Grid("named")->GetGridView()->GetColumnCount(), 0);
}

TEST_F(ListBoxFormObjectTest, CommonSettingsComeFromTheCommonElement)
{
	// The element is there: flags it lacks are false, drawing the bar when linked too.
	EXPECT_TRUE(fArrays->EditsOnSingleClick());
	EXPECT_TRUE(fArrays->HidesEmptyRows());
	EXPECT_FALSE(fArrays->DrawsScrollbarWhenLinked());
	EXPECT_FALSE(Grid("current")->EditsOnSingleClick());
	// Without it the initial values stay.
	auto bare = Rebuilt("current", [](VValueBag& ioBag) { ioBag.RemoveElements("common"); });
	EXPECT_TRUE(bare->DrawsScrollbarWhenLinked());
	EXPECT_FALSE(bare->EditsOnSingleClick());
	EXPECT_FALSE(bare->ExtendsSingleColumnVisibility());
	auto extending = Rebuilt("current", [](VValueBag& ioBag) { ioBag.AddNewElement("common")->SetBool("extends_single_col_vis", true); });
	EXPECT_TRUE(extending->ExtendsSingleColumnVisibility());
	EXPECT_FALSE(extending->DragsColumn());
}

TEST_F(ListBoxFormObjectTest, WithoutADatabaseNoChoiceListIsGiven)
{
	// No form database and no application's: refused, the list given back empty.
	ASSERT_EQ(VQzDatabase::GetHostDatabase(), nullptr);
	VRefPtr<VTree> before(new VTree, false);
	VTree* list = before.Get();
	EXPECT_EQ(fArrays->GetChoiceList(1, list), kGridAnswerRefused);
	EXPECT_EQ(list, nullptr);
	EXPECT_EQ(fArrays->GetGridView()->GetChoiceList(1), nullptr);
}

TEST_F(ListBoxFormObjectTest, TheResizeCursorBelongsToTheColumnLeftOfTheEdge)
{
	// Columns 100 wide; the second cannot be resized.
	VCellScrolledView& headers = *fArrays->GetGridView()->GetFrame(kCellVGroupMain, kCellHGroupHeaders);
	struct Case {
		double fX;
		int32_t fAnswer;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { 101, kGridAnswerUnsupported }, // just right of column 1's edge: column 1
			 { 110, kGridAnswerHandled }, // inside column 2
			 { 203, kGridAnswerHandled }, // just right of column 2's edge: column 2
			 { 250, kGridAnswerUnsupported }, // inside column 3
			 { 2, kGridAnswerUnsupported }, // the first column asks no column on its left
			 { 350, kGridAnswerHandled } // past the columns
		 }) {
		int32_t cursor = -1;
		EXPECT_EQ(fArrays->FindCursorInColHeader(headers, { c.fX, 5 }, cursor), c.fAnswer) << c.fX;
		EXPECT_EQ(cursor, kCellCursorStandard) << c.fX;
	}
	fArrays->GetGridView()->GetGridColumn(1)->SetResizable(false);
	int32_t cursor = -1;
	EXPECT_EQ(fArrays->FindCursorInColFooter(headers, { 2, 5 }, cursor), kGridAnswerHandled);
	// A hidden column between is stepped over, down to the column left of the edge: with the
	// second hidden, the edge at 100 is the first column's.
	fArrays->GetGridView()->GetGridColumn(1)->SetResizable(true);
	fArrays->GetGridView()->SetColumnVisible(2, false, false);
	EXPECT_EQ(fArrays->FindCursorInColHeader(headers, { 101, 5 }, cursor), kGridAnswerUnsupported);
	fArrays->GetGridView()->GetGridColumn(1)->SetResizable(false);
	EXPECT_EQ(fArrays->FindCursorInColHeader(headers, { 101, 5 }, cursor), kGridAnswerHandled);
}

TEST_F(ListBoxFormObjectTest, TheColumnSelectionFollowsColumnsThatComeAndGo)
{
	bool changed = false;
	struct Case {
		int32_t fFirst, fCount, fMode;
		bool fChanged;
		std::vector<bool> fSelected;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { 2, 5, kGridRowReplace, true, { false, true, true } },
			 { 2, 2, kGridRowAdd, false, { false, true, true } },
			 { -4, 6, kGridRowAdd, true, { true, true, true } },
			 { 3, 1, kGridRowRemove, true, { true, true, false } },
			 { 1, 2, kGridRowReplace, false, { true, true, false } } }) {
		fArrays->SelectColumns(c.fFirst, c.fCount, c.fMode, changed);
		EXPECT_EQ(changed, c.fChanged) << c.fFirst << " " << c.fMode;
		for (int32_t column = 1; column <= 3; ++column)
			EXPECT_EQ(fArrays->IsColumnSelected(column), c.fSelected[size_t(column - 1)]) << c.fFirst << " " << c.fMode << " column " << column;
	}
	EXPECT_FALSE(fArrays->IsColumnSelected(0));
	EXPECT_FALSE(fArrays->IsColumnSelected(4));
	// A column inserted first moves the selection right; deleting it moves it back.
	fArrays->GetGridView()->InsertCols(1, 1);
	EXPECT_FALSE(fArrays->IsColumnSelected(1));
	EXPECT_TRUE(fArrays->IsColumnSelected(2) && fArrays->IsColumnSelected(3));
	EXPECT_FALSE(fArrays->IsColumnSelected(4));
	fArrays->GetGridView()->DelCols(1, 2);
	EXPECT_EQ(fArrays->CountSelectedColumns(), 1);
	EXPECT_TRUE(fArrays->IsColumnSelected(1));
	EXPECT_TRUE(fArrays->ClearColumnSelection());
	EXPECT_FALSE(fArrays->ClearColumnSelection());
}

TEST_F(ListBoxFormObjectTest, PartsAreShownAndHiddenByReference)
{
	VGridView& view = *fArrays->GetGridView();
	fArrays->SetHidden(true, Ref("c2").Get());
	EXPECT_FALSE(view.IsColumnVisible(2));
	EXPECT_TRUE(fArrays->IsHidden(Ref("c2").Get()));
	EXPECT_FALSE(fArrays->IsHidden(nullptr));
	fArrays->SetHidden(true, Ref("h1").Get());
	EXPECT_FALSE(view.IsColHeadersVisible());
	EXPECT_TRUE(fArrays->IsHidden(Ref("h1").Get()));
	fArrays->SetHidden(false, Ref("f1").Get());
	EXPECT_TRUE(view.IsColFootersVisible());
	fArrays->SetHidden(true, Ref("arrays").Get());
	EXPECT_TRUE(fArrays->IsHidden(nullptr));
	// The only column of a list box that extends its visibility takes the list box with it;
	// with two columns, or without the setting, the column goes alone.
	for (const auto& [extends, columns, hidesAll] : std::initializer_list<std::tuple<bool, int, bool>>{ { true, 1, true }, { true, 2, false }, { false, 1, false } }) {
		auto grid = Rebuilt("current", [&](VValueBag& ioBag) {
			ioBag.RemoveElements("common");
			ioBag.AddNewElement("common")->SetBool("extends_single_col_vis", extends);
			VValueBag* view = ioBag.GetUniqueElement("view");
			view->RemoveElements("column");
			for (int i = 0; i < columns; ++i)
				view->AddNewElement("column")->SetString("object_name", VString("only"));
		});
		grid->SetHidden(true, Ref("only").Get());
		EXPECT_FALSE(grid->GetGridView()->IsColumnVisible(1));
		EXPECT_EQ(grid->IsHidden(nullptr), hidesAll) << extends << " " << columns;
	}
}

TEST_F(ListBoxFormObjectTest, ActivationSelectsTheRowOfThePageWithThePageAction)
{
	VFormGrid* paged = Grid("paged");
	EXPECT_EQ(paged->GetActionCode(), kGridActionGotoPage);
	EXPECT_EQ(paged->GetActionName(), VString("gotoPage"));
	fContext.SetCurrentPage(5);
	paged->ApplyLinkState({ 20, 3, 0 });
	paged->Activate();
	EXPECT_TRUE(paged->HasBeenActivated());
	EXPECT_EQ(paged->GetCurrentRow(), 3);
	EXPECT_EQ(paged->CountSelectedRows(), 1);
	// Without the action nothing is selected.
	paged->DeselectAllRows();
	paged->SetActionCode(0);
	EXPECT_EQ(paged->GetActionName(), VString());
	paged->Activate();
	EXPECT_EQ(paged->GetCurrentRow(), 0);
	paged->SetActionName(VString("gotoPage?page=2"));
	EXPECT_EQ(paged->GetActionCode(), kGridActionGotoPage);
	// The first activation gave each column its saved width and visibility.
	EXPECT_EQ(fArrays->GetGridView()->GetColumnWidth(2), 100);
}

TEST_F(ListBoxFormObjectTest, APageChangeSelectsThePagesRowWithThePageAction)
{
	// A list box shown on every page follows the page the form goes to, however it went there.
	VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Paged", nullptr, ParseObject(kPagedForm).Get()), false);
	VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	VFormContext context(nullptr, nullptr, nullptr, false);
	ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
	auto* nav = dynamic_cast<VFormGrid*>(context.FindReferencedFormObject("nav"));
	ASSERT_TRUE(nav);
	nav->ApplyLinkState({ 20, 2, 0 });
	saisierec entry(&context);
	entry.GotoPage(1);
	struct Case {
		int32_t fPage;
		int32_t fRow;
	};
	for (const Case& c : std::initializer_list<Case>{ { 2, 2 }, { 1, 1 }, { 3, 2 } }) {
		entry.GotoPage(c.fPage);
		EXPECT_EQ(nav->GetCurrentRow(), c.fRow) << c.fPage;
		EXPECT_EQ(nav->CountSelectedRows(), 1) << c.fPage;
	}
	// Without the action the selection stays.
	nav->SetActionCode(0);
	entry.GotoPage(1);
	EXPECT_EQ(nav->GetCurrentRow(), 2);
}

TEST_F(ListBoxFormObjectTest, WidthChangesRaiseTheResizeEventOnlyWhileTheMouseMoves)
{
	VGridColumn& column = *fArrays->GetGridView()->GetGridColumn(1);
	EXPECT_EQ(fArrays->GetColumnResizeEventMode(), 0);
	EXPECT_FALSE(fArrays->ReportColumnResize(column));
	fArrays->MouseMove(20, 20);
	EXPECT_EQ(fArrays->GetColumnResizeEventMode(), 0);
	// A width set by code changes the column and raises nothing.
	column.SetWidth(150);
	EXPECT_EQ(fArrays->GetColumns()[0].fWidth, 150);
	EXPECT_FALSE(fArrays->ReportColumnResize(column));
}

TEST_F(ListBoxFormObjectTest, DefaultStylesAndClearedSortIndicatorsUndoWhatWasSet)
{
	VGridView* grid = fArrays->GetGridView();
	ASSERT_TRUE(fArrays->SetColumnWidth(300, 200, 400, Ref("c2").Get()));
	VGridFont bold;
	bold.SetFace(VGridFont::kBold);
	grid->GetGridColumn(2)->SetFont(bold, 0xFFFFFFFF);
	grid->GetGridHeader(2)->SetFont(bold, 0xFFFFFFFF);
	grid->GetGridFooter(2)->SetFont(bold, 0xFFFFFFFF);
	fArrays->ApplyDefaultColumnStyle(2);
	fArrays->ApplyDefaultHeaderStyle(2);
	fArrays->ApplyDefaultFooterStyle(2);
	EXPECT_EQ(grid->GetColumnWidth(2), 120);
	EXPECT_EQ(grid->GetColumnLimits(2), std::make_pair(10, 32000));
	EXPECT_EQ(grid->GetGridColumn(2)->GetDefaultWidth(), 120);
	VGridFont font;
	grid->GetGridColumn(2)->GetFont(font);
	EXPECT_EQ(font, VGridView::GetDefaultCellFont());
	grid->GetGridHeader(2)->GetFont(font);
	EXPECT_EQ(font, VGridView::GetDefaultHeaderFont());
	grid->GetGridFooter(2)->GetFont(font);
	EXPECT_EQ(font, VGridView::GetDefaultFooterFont());
	// The other columns keep theirs; a position outside the columns changes nothing.
	EXPECT_EQ(grid->GetColumnWidth(1), 100);
	fArrays->ApplyDefaultColumnStyle(4);
	EXPECT_EQ(grid->GetColumnCount(), 3);

	ASSERT_TRUE(fArrays->SortByColumns({ { 1, 1 }, { 3, 2 } }));
	EXPECT_EQ(grid->GetGridHeader(3)->GetSortOrder(), 2);
	fArrays->ClearSortIndicators();
	for (int32_t column = 1; column <= 3; ++column)
		EXPECT_EQ(grid->GetGridHeader(column)->GetSortOrder(), 0) << column;
	EXPECT_TRUE(fArrays->GetSortKeys().empty());
	EXPECT_EQ(fArrays->GetSortColumn(), 0);
}

TEST_F(ListBoxFormObjectTest, AWheelThatScrollsTheRowsRaisesTheScrollEvent)
{
	saisierec entry{ &fContext };
	fArrays->ApplyLinkState({ 20, 50, 0 });
	auto scrolls = [&] { return std::count_if(entry.GetEventLog().begin(), entry.GetEventLog().end(), [](const FormEventLogEntry& inEntry) { return inEntry.fEvent == kFormEventScroll; }); };
	// wheel turn, smooth, whether it moved, the top reached, scroll events so far
	struct Case {
		double fDeltaY;
		bool fSmooth, fMoved;
		double fTop;
		long fEvents;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { -2, false, true, 40, 1 }, // two notches of a row each
			 { 5, true, true, 35, 2 },
			 { 3, false, true, 0, 3 }, // stops at the first row
			 { 1, false, false, 0, 3 }, // nothing left to scroll: no event
			 { -5000, false, true, 1000 - fArrays->GetGridView()->GetUserFrame()->GetHeight(), 4 } }) {
		EXPECT_EQ(fArrays->MouseWheel(0, c.fDeltaY, c.fSmooth), c.fMoved) << c.fDeltaY;
		EXPECT_EQ(fArrays->GetScrollY(), c.fTop) << c.fDeltaY;
		EXPECT_EQ(scrolls(), c.fEvents) << c.fDeltaY;
	}
}

TEST_F(ListBoxFormObjectTest, TheScrollPositionIsTheFirstRowAndColumnShownAtTheOffsets)
{
	fArrays->ApplyLinkState({ 20, 20, 0 });
	fArrays->GetGridView()->SetRowVisible(3, false);
	// offsets (the columns fit: none scrolls across); the row and column answered
	struct Case {
		int32_t fX, fY;
		int32_t fRow, fColumn;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { 0, 0, 1, 1 },
			 { 0, 10, 1, 1 }, // a row partly shown counts
			 { 0, 20, 2, 1 },
			 { 0, 40, 4, 1 }, // the hidden row takes no place
			 { 0, 59, 4, 1 },
			 { 0, 60, 5, 1 },
		 }) {
		fArrays->ScrollView(c.fX, c.fY, false);
		int32_t row = -1, column = -1;
		fArrays->GetScrollPosition(row, column);
		EXPECT_EQ(row, c.fRow) << c.fX << "," << c.fY;
		EXPECT_EQ(column, c.fColumn) << c.fX << "," << c.fY;
	}
}

TEST_F(ListBoxFormObjectTest, APressInTheFootersRaisesTheFooterClickEvent)
{
	saisierec entry{ &fContext };
	VGridView* grid = fArrays->GetGridView();
	grid->ShowColFooters(true);
	auto clicks = [&] { return std::count_if(entry.GetEventLog().begin(), entry.GetEventLog().end(), [](const FormEventLogEntry& inEntry) { return inEntry.fEvent == kFormEventFooterClick; }); };
	VMouseEvent press;
	// On column 2's footer, then past the last column; a press in the cells raises nothing.
	grid->MouseDownInFrame(*grid->GetFrame(kCellVGroupMain, kCellHGroupFooters), press, { 150, 5 });
	EXPECT_EQ(clicks(), 1);
	grid->MouseDownInFrame(*grid->GetFrame(kCellVGroupMain, kCellHGroupFooters), press, { 350, 5 });
	EXPECT_EQ(clicks(), 2);
	grid->MouseDownInFrame(*grid->GetUserFrame(), press, { 150, 5 });
	EXPECT_EQ(clicks(), 2);
}

TEST_F(ListBoxFormObjectTest, TheDescriptionJSONTellsTheGridSettings)
{
	// A value as text: strings as they are, booleans and numbers written out.
	auto describe = [](const VFormGrid& inGrid) {
		VRefPtr<VJSONObject> json(new VJSONObject, false);
		inGrid.GetDescriptionJSONBase(*json);
		return json;
	};
	auto text = [](const VJSONObject& inJSON, const char* inName) {
		const VJSONValue value = inJSON.GetProperty(VString(inName));
		if (value.IsString())
			return value.GetString().ToUTF8();
		if (value.IsNumber())
			return std::to_string(int(value.GetNumber()));
		return std::string(value.IsTrue() ? "true" : value.IsUndefined() ? "undefined" : "false");
	};
	VGridView* grid = fArrays->GetGridView();
	VRefPtr<VJSONObject> plain = describe(*fArrays);
	VGridColor colors;
	colors.SetOddColor(VGridDynamicColor(VColor::FromRGB(0x102030)));
	grid->SetBackColor(colors, VGridColor::kCopyOdd);
	grid->SetVerticalGridVisible(false);
	grid->SetHorizontalGridColor(VGridDynamicColor(VColor::FromRGB(0x00FF00)));
	grid->SetLockedColumns(1, false);
	grid->SetVScrollbarMode(2);
	grid->SetCellSelectionMode(kCellSelectionSingle);
	VRefPtr<VJSONObject> changed = describe(*fArrays);
	grid->SetTransparent(true);
	VRefPtr<VJSONObject> transparent = describe(*fArrays);
	VRefPtr<VJSONObject> paged = describe(*Grid("paged"));
	struct Case {
		const VJSONObject* fJSON;
		const char* fKey;
		const char* fText;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { plain.Get(), "name", "arrays" },
			 { plain.Get(), "hideExtraBlankRows", "true" },
			 { plain.Get(), "singleClickEdit", "true" },
			 { plain.Get(), "action", "" },
			 { plain.Get(), "fill", "#ffffff" },
			 { plain.Get(), "horizontalLineStroke", "#aaaaaa" },
			 { plain.Get(), "selectionMode", "multiple" },
			 { plain.Get(), "lockedColumnCount", "0" },
			 { plain.Get(), "scrollbarVertical", "visible" },
			 { plain.Get(), "sortable", "true" },
			 { changed.Get(), "alternateFill", "#102030" },
			 { changed.Get(), "fill", "#ffffff" },
			 { changed.Get(), "horizontalLineStroke", "#00ff00" },
			 { changed.Get(), "verticalLineStroke", "transparent" },
			 { changed.Get(), "lockedColumnCount", "1" },
			 { changed.Get(), "scrollbarVertical", "automatic" },
			 { changed.Get(), "selectionMode", "single" },
			 { transparent.Get(), "alternateFill", "transparent" },
			 { paged.Get(), "action", "gotoPage" },
			 { paged.Get(), "singleClickEdit", "false" } })
		EXPECT_EQ(text(*c.fJSON, c.fKey), c.fText) << c.fKey;
	EXPECT_EQ(text(*plain, "rowHeight"), std::to_string(grid->GetDefaultRowHeight()) + "px");
}

TEST_F(ListBoxFormObjectTest, PrintedPagesTakeTheShownRowsThatFit)
{
	fArrays->ApplyLinkState({ 20, 8, 0 });
	VGridView* grid = fArrays->GetGridView();
	grid->SetRowVisible(3, false);
	const int32_t header = int32_t(grid->GetColHeaderHeight());
	const int16_t top = fArrays->GetRect().fTop;
	// height given; whether the rows scroll to the page's first (-1: as far as they can, not
	// checked), rows on the page, its last row, the last printed row
	struct Case {
		int16_t fHeight;
		int fScrolls;
		int32_t fRows, fPageLast, fLast;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { 75, 0, 3, 4, 4 }, // rows 1, 2 and 4: the hidden row takes no place
			 { 60, 1, 3, 7, 7 },
			 { 5, -1, 1, 8, 8 }, // lower than a row: one row all the same
		 }) {
		const bool scrolled = fArrays->LayoutPrintPage(c.fHeight);
		if (c.fScrolls >= 0) {
			EXPECT_EQ(scrolled, c.fScrolls == 1) << c.fHeight;
		}
		EXPECT_EQ(fArrays->GetPrintRowCount(), c.fRows) << c.fHeight;
		EXPECT_EQ(fArrays->GetPrintPageLastRow(), c.fPageLast) << c.fHeight;
		EXPECT_EQ(fArrays->GetPrintLastRow(), c.fLast) << c.fHeight;
		EXPECT_EQ(fArrays->GetPrintedHeight(), c.fRows * 20 + header) << c.fHeight;
		EXPECT_EQ(fArrays->GetRect().fBottom - top, c.fRows * 20 + header) << c.fHeight;
	}
	// Every shown row printed: nothing left.
	EXPECT_FALSE(fArrays->LayoutPrintPage(100));
	EXPECT_EQ(fArrays->GetPrintLastRow(), 8);
}

TEST_F(ListBoxFormObjectTest, EachPrintedPartTakesTheNextRowsUntilNoneIsLeft)
{
	// Eight rows of 20 in a list box 100 high below its header: four rows a part, as the
	// language's object printing asks part after part until its print information says done.
	fArrays->ApplyLinkState({ 20, 8, 0 });
	VGridView* grid = fArrays->GetGridView();
	grid->ShowVScrollBars(true);
	const MacRect own = fArrays->GetRect();
	ASSERT_EQ(own.fBottom - own.fTop, 100);
	ASSERT_LE(grid->GetColHeaderHeight(), 20);
	std::vector<int32_t> pageLastRows;
	for (int part = 0; part < 5 && fArrays->GetPrintLastRow() < fArrays->GetRowCount(); ++part) {
		fArrays->SetQDRect(own);
		fArrays->BeginPrintedPart();
		// Printed without scroll bars, the rectangle cut to the rows printed.
		EXPECT_FALSE(grid->IsVScrollBarsShown());
		EXPECT_EQ(fArrays->GetRect().fBottom - fArrays->GetRect().fTop, fArrays->GetPrintedHeight());
		pageLastRows.push_back(fArrays->GetPrintPageLastRow());
		// The part's first row at the top.
		EXPECT_EQ(grid->GetUserFrame()->GetVirtualY(), part * 4 * 20) << part;
		fArrays->EndPrintedPart();
		EXPECT_TRUE(grid->IsVScrollBarsShown());
	}
	EXPECT_EQ(pageLastRows, (std::vector<int32_t>{ 4, 8 }));
	EXPECT_EQ(fArrays->GetPrintLastRow(), 8);
}

TEST_F(ListBoxFormObjectTest, TheColumnLayoutGoesWithTheSettingsAndWaitsForActivation)
{
	// Read before the first activation, the layout outlives the designed widths activation
	// sets; read after, it applies at once.
	VRefPtr<VJSONObject> layout = ParseObject(R"({"lb_columns": [{"lb_colName": "c3", "lb_colWidth": 60, "lb_colPos": 1},
		{"lb_colName": "c1", "lb_colWidth": 70, "lb_colPos": 2}, {"lb_colName": "c2", "lb_colPos": 3, "lb_colVisible": false}], "lb_headerhidden": true})");
	fArrays->ReadSettingsJSON(*layout);
	fArrays->Activate();
	const VGridView* grid = fArrays->GetGridView();
	const auto names = [&] {
		std::vector<std::string> out;
		for (int32_t i = 1; i <= grid->GetColumnCount(); ++i)
			out.push_back(grid->GetGridColumn(i)->GetName().ToUTF8() + ":" + std::to_string(grid->GetColumnWidth(i)) + (grid->IsColumnVisible(i) ? "" : " hidden"));
		return out;
	};
	EXPECT_EQ(names(), (std::vector<std::string>{ "c3:60", "c1:70", "c2:100 hidden" }));
	EXPECT_FALSE(grid->IsColHeadersVisible());

	VRefPtr<VJSONObject> written(new VJSONObject, false);
	fArrays->WriteSettingsJSON(*written);
	EXPECT_TRUE(written->GetProperty(VString("bounds")).IsObject());
	const VJSONArray* columns = written->GetProperty(VString("lb_columns")).GetArray();
	ASSERT_NE(columns, nullptr);
	ASSERT_EQ(columns->GetCount(), 3u);
	EXPECT_EQ(columns->GetNth(0).GetObject()->GetProperty(VString("lb_colName")).GetString(), VString("c3"));
	EXPECT_EQ(columns->GetNth(2).GetObject()->GetProperty(VString("lb_colPos")).GetNumber(), 3);
	EXPECT_TRUE(written->GetProperty(VString("lb_headerhidden")).GetBool());
	// The list box's member of the form's geometry carries it.
	VRefPtr<VJSONObject> geometry(BuildObjectsGeometryJSON(&fContext), false);
	EXPECT_TRUE(geometry->GetPropertyWithPath(VString("objects.arrays.lb_columns")).IsArray());

	VRefPtr<VJSONObject> again = ParseObject(R"({"lb_columns": [{"lb_colName": "c1", "lb_colPos": 1}, {"lb_colName": "c3", "lb_colPos": 2}, {"lb_colName": "c2", "lb_colPos": 3, "lb_colVisible": true}], "lb_headerhidden": false})");
	fArrays->ReadSettingsJSON(*again);
	EXPECT_EQ(names(), (std::vector<std::string>{ "c1:70", "c3:60", "c2:100" }));
	EXPECT_TRUE(grid->IsColHeadersVisible());
}

TEST_F(ListBoxFormObjectTest, InsertedColumnsTakeUniqueNamesAndTheirModelsSettings)
{
	VGridView* grid = fArrays->GetGridView();
	const auto names = [&](int32_t inColumn) {
		const VGridColumn* column = grid->GetGridColumn(inColumn);
		return column->GetName().ToUTF8() + "/" + column->GetHeader()->GetName().ToUTF8() + "/" + column->GetFooter()->GetName().ToUTF8();
	};
	// Names the form bears take the stem's next free number, counted on from one insertion to
	// the next; a free name stays.
	EXPECT_TRUE(fArrays->InsertDefaultColumn(2, VString("c1"), VString("h1"), VString(), nullptr, nullptr, nullptr, nullptr));
	EXPECT_EQ(names(2), "c4/h2/Footer");
	EXPECT_TRUE(fArrays->InsertDefaultColumn(99, VString("c1"), VString("paged"), VString("free"), nullptr, nullptr, nullptr, Ref("arrays").Get()));
	EXPECT_EQ(grid->GetColumnCount(), 5);
	EXPECT_EQ(names(5), "c5/paged1/free");
	EXPECT_EQ(grid->GetColumnWidth(5), VGridColumn::kDefaultWidth);
	// A column reference inserts no default column, a list box reference no copy.
	EXPECT_FALSE(fArrays->InsertDefaultColumn(1, VString("x"), VString("y"), VString("z"), nullptr, nullptr, nullptr, Ref("c1").Get()));
	EXPECT_FALSE(fArrays->InsertColumn(1, VString("x"), VString("y"), VString("z"), nullptr, nullptr, nullptr, Ref("arrays").Get()));
	EXPECT_FALSE(fArrays->InsertColumn(1, VString("x"), VString("y"), VString("z"), nullptr, nullptr, nullptr, Ref("nothing").Get()));
	EXPECT_EQ(grid->GetColumnCount(), 5);

	// A copy of c2 (not resizable, 100 wide) before it: names as given, the empty footer name
	// made unique from the model's.
	grid->GetGridColumn(3)->GetFooter()->SetName(VString("foot7"));
	ASSERT_EQ(grid->GetGridColumn(3)->GetName(), VString("c2"));
	EXPECT_TRUE(fArrays->InsertColumn(3, VString("copy"), VString("copyHeader"), VString(), nullptr, nullptr, nullptr, Ref("c2").Get()));
	EXPECT_EQ(names(3), "copy/copyHeader/foot1");
	EXPECT_FALSE(grid->GetGridColumn(3)->IsResizable());
	EXPECT_EQ(grid->GetColumnWidth(3), grid->GetColumnWidth(4));
	EXPECT_EQ(grid->GetGridColumn(4)->GetName(), VString("c2"));
	EXPECT_EQ(grid->GetColumnCount(), 6);
	bool changed = false;
	fArrays->SelectColumns(6, 1, kGridRowReplace, changed);
	EXPECT_TRUE(changed && fArrays->IsColumnSelected(6));
}

TEST_F(ListBoxFormObjectTest, ADuplicatedListBoxNamesItsColumnsHeadersAndFootersAnew)
{
	const auto names = [](const VFormGrid& inGrid) {
		std::vector<std::string> all;
		const VGridView* grid = inGrid.GetGridView();
		for (int32_t i = 1; grid && i <= grid->GetColumnCount(); ++i) {
			const VGridColumn* column = grid->GetGridColumn(i);
			all.push_back(column->GetName().ToUTF8() + "/" + column->GetHeader()->GetName().ToUTF8() + "/" + column->GetFooter()->GetName().ToUTF8());
		}
		return all;
	};
	const std::vector<std::string> before = names(*fArrays);
	ASSERT_TRUE(fContext.DuplicateObject(fArrays, VString("copy"), nullptr, VString(), nullptr));
	VFormGrid* copy = Grid("copy");
	ASSERT_TRUE(copy && copy != fArrays && dynamic_cast<VFormGrid_Array*>(copy));
	// The source keeps its names; each of the copy's is new, numbered on from its stem.
	EXPECT_EQ(names(*fArrays), before);
	const std::vector<std::string> copied = names(*copy);
	ASSERT_EQ(copied.size(), 3u);
	EXPECT_EQ(copied, (std::vector<std::string>{ "c4/h2/f2", "c5/Header1/Footer1", "c6/Header2/Footer2" }));
	// No name is borne twice; a reference by a source's name designates the source's part.
	std::set<std::string> parts;
	size_t count = 0;
	for (const VFormGrid* grid : { fArrays, copy })
		for (int32_t i = 1; i <= grid->GetGridView()->GetColumnCount(); ++i) {
			const VGridColumn* column = grid->GetGridView()->GetGridColumn(i);
			for (const VString& name : { column->GetName(), column->GetHeader()->GetName(), column->GetFooter()->GetName() })
				if (!name.IsEmpty()) {
					parts.insert(name.ToUTF8());
					++count;
				}
		}
	EXPECT_EQ(parts.size(), count);
	EXPECT_EQ(fArrays->FindDesignatedItem(*Ref("h1")).fColumn, 1);
	EXPECT_EQ(copy->FindDesignatedItem(*Ref("c1")).fKind, -1);
	EXPECT_EQ(copy->FindDesignatedItem(*Ref("c4")).fColumn, 1);
}
