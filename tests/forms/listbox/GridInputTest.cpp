// Using a list box: the row selection of clicks and arrow keys in each selection mode, the
// click that opens a cell only once the double-click time has passed, typing into the cell's
// editor with Return, Escape and Tab, linked list boxes that select and scroll together, and
// header clicks that sort.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/listbox/GridClickClock.h"
#include "forms/listbox/cells/VGridCellDisplayer.h"
#include "forms/listbox/cells/VGridCheckBox.h"
#include "forms/listbox/cells/VGridDropDown.h"
#include "forms/listbox/cells/VGridInputControl.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VGridHierarchy.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/listbox/kinds/VFormGrid_Field.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VValueBag.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/cells/VCellScrolledView.h"
#include "platform/panes/cells/VCellView.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/scribe/VDocCacheQzExp.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

const char* const kForm = R"({"pages": [{"objects": {
	"lb": {"type": "listbox", "left": 10, "top": 10, "width": 300, "height": 200,
		"events": ["onClick", "onDoubleClick", "onColumnResize", "onSelectionChange", "onDataChange", "onDeleteAction", "onGettingFocus", "onLosingFocus", "onHeaderClick", "onAfterSort"],
		"columns": [{"name": "c1", "width": 100}, {"name": "c2", "width": 100}, {"name": "c3", "width": 80, "enterable": false}]},
	"other": {"type": "listbox", "left": 10, "top": 250, "width": 300, "height": 200, "columns": [{"name": "o1", "width": 100}]}}}]})";

constexpr double kRowHeight = 20;

class TestClock : public IGridClickClock {
public:
	uint32_t GetTicks() override { return fTicks; }
	uint32_t GetDoubleClickTicks() override { return 30; }
	uint32_t fTicks = 1000;
};

class GridInputTest : public ::testing::Test {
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
		fGrid->ApplyLinkState({ int32_t(kRowHeight), 5, 0 });
		fEntry = std::make_unique<saisierec>(&fContext);
		fEntry->SetEventListener([this](const FormEventLogEntry& inEntry) { fEvents.push_back({ inEntry.fEvent, fGrid->GetEventColumn() }); });
	}
	void TearDown() override
	{
		fEntry.reset();
		VI_Manager::Destroy();
	}

	// Fills a column's array with texts, one per row.
	void FillColumn(int32_t inColumn, const std::vector<const char*>& inTexts)
	{
		VDataSource* source = fGrid->GetGridView()->GetGridColumn(inColumn)->GetData()->GetDataSource(0);
		ASSERT_TRUE(source);
		VDataSource_array array(source);
		ASSERT_EQ(array.Resize(int32_t(inTexts.size()), lkTextArray, 0, false), 0);
		for (size_t i = 0; i < inTexts.size(); ++i)
			ASSERT_EQ(array.SetElementString(int32_t(i + 1), VString(inTexts[i])), 0);
		(void)array.Flush();
	}
	std::string CellText(int32_t inColumn, int32_t inRow)
	{
		VDataSource_array array(fGrid->GetGridView()->GetGridColumn(inColumn)->GetData()->GetDataSource(0));
		VString text;
		(void)array.GetElementString(inRow, text);
		return text.ToUTF8();
	}
	void Click(int32_t inColumn, int32_t inRow, uint32_t inModifiers = 0, int32_t inClickCount = 1, VMouseButton inButton = VMouseButton::kLeft)
	{
		VGridView* grid = fGrid->GetGridView();
		VMouseEvent press;
		press.fModifiers = inModifiers;
		press.fClickCount = inClickCount;
		press.fButton = inButton;
		const double x = grid->GetCellLeft(inColumn) + 10;
		grid->MouseDownInFrame(*grid->GetUserFrame(), press, { x, (inRow - 1) * kRowHeight + 5 });
	}
	void Key(uint32_t inKey, uint32_t inModifiers = 0) { (void)fGrid->KeyDown(inKey, inModifiers); }
	void Type(const char* inText)
	{
		for (const char* c = inText; *c; ++c)
			Key(uint32_t(uint8_t(*c)));
	}
	std::vector<bool> Selection() const
	{
		std::vector<bool> rows;
		for (int32_t row = 1; row <= 5; ++row)
			rows.push_back(fGrid->IsRowSelected(row));
		return rows;
	}
	long Count(int32_t inEvent, int32_t inColumn = -1) const
	{
		return std::count_if(fEvents.begin(), fEvents.end(), [&](const std::pair<int32_t, int32_t>& inRaised) { return inRaised.first == inEvent && (inColumn < 0 || inRaised.second == inColumn); });
	}
	bool Editing() const
	{
		int32_t column = 0, row = 0;
		return fGrid->GetEditedCell(column, row);
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	VFormGrid_Array* fGrid = nullptr;
	std::unique_ptr<saisierec> fEntry;
	std::vector<std::pair<int32_t, int32_t>> fEvents; // code, column
	TestClock fClock;
	StServiceInstaller<IGridClickClock> fInstalledClock{ GridClickClockSlot(), &fClock };
};

constexpr int32_t kDeleteAction = 58;

} // namespace

TEST_F(GridInputTest, HeaderClicksSortByTheColumnUpThenDownAndEndAnEntry)
{
	// This form has no language: the sort keeps the rows where they are (the arrays moving
	// along are checked on a display) and the headers show the order asked.
	FillColumn(1, { "c", "a", "e", "b", "d" });
	FillColumn(2, { "c2", "a2", "e2", "b2", "d2" });
	VGridView* grid = fGrid->GetGridView();
	const auto headerClick = [&](int32_t inColumn, VMouseButton inButton) {
		VMouseEvent press;
		press.fButton = inButton;
		(void)fGrid->MouseDownInColHeader(*grid->GetUserFrame(), inColumn, 0, press, { 5, 5 });
	};
	struct Case {
		VMouseButton fButton;
		bool fSortable;
		int32_t fIndicator; // column 1's after the click
		long fSorts;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { VMouseButton::kLeft, true, 1, 1 },
			 { VMouseButton::kLeft, true, 2, 2 },
			 { VMouseButton::kRight, true, 2, 2 }, // a right press only raises the click
			 { VMouseButton::kLeft, false, 2, 2 }, // a list box that does not sort
			 { VMouseButton::kLeft, true, 1, 3 },
		 }) {
		grid->SetSortable(c.fSortable);
		headerClick(1, c.fButton);
		EXPECT_EQ(grid->GetGridHeader(1)->GetSortOrder(), c.fIndicator) << c.fSorts;
		EXPECT_EQ(Count(kFormEventAfterSort, 1), c.fSorts) << c.fIndicator;
	}
	EXPECT_EQ(Count(kFormEventHeaderClick, 1), 5);
	EXPECT_EQ(fGrid->GetSortColumn(), 1);
	// A click while a cell is edited stores the entry first; the other header's order goes.
	fGrid->BeginCellEdit(2, 3, false);
	ASSERT_TRUE(Editing());
	Type("zz");
	headerClick(2, VMouseButton::kLeft);
	EXPECT_FALSE(Editing());
	EXPECT_EQ(CellText(2, 3), "zz");
	EXPECT_EQ(Count(kFormEventDataChange, 2), 1);
	EXPECT_EQ(grid->GetGridHeader(1)->GetSortOrder(), 0);
	EXPECT_EQ(grid->GetGridHeader(2)->GetSortOrder(), 1);
	EXPECT_EQ(fGrid->GetSortColumn(), 2);
	// Sorting by a column outside the list box is refused and changes nothing.
	EXPECT_FALSE(fGrid->SortByColumn(4, 1));
	EXPECT_EQ(fGrid->GetSortColumn(), 2);
}

TEST_F(GridInputTest, ClicksSelectExtendAndToggleRowsInMultipleMode)
{
	Click(1, 3);
	EXPECT_EQ(Selection(), (std::vector<bool>{ false, false, true, false, false }));
	EXPECT_EQ(Count(kFormEventSelectionChange), 1);
	EXPECT_EQ(Count(kFormEventClick, 1), 1);
	EXPECT_EQ(fGrid->GetAnchorRow(), 3);
	// A plain click on the only selected row changes nothing, and raises no selection change.
	Click(2, 3);
	EXPECT_EQ(Count(kFormEventSelectionChange), 1);
	EXPECT_EQ(Count(kFormEventClick), 2);
	Click(1, 5, kShiftKey);
	EXPECT_EQ(Selection(), (std::vector<bool>{ false, false, true, true, true }));
	EXPECT_EQ(fGrid->GetAnchorRow(), 3);
	// The shortcut toggles row 4 off; the anchor stays.
	Click(1, 4, kControlKey);
	EXPECT_EQ(Selection(), (std::vector<bool>{ false, false, true, false, true }));
	EXPECT_EQ(fGrid->GetAnchorRow(), 3);
	EXPECT_EQ(Count(kFormEventSelectionChange), 3);
	// Shift back up from the anchor: the range replaces the selection.
	Click(1, 1, kShiftKey);
	EXPECT_EQ(Selection(), (std::vector<bool>{ true, true, true, false, false }));
	// Below the last row: nothing stays selected.
	VGridView* grid = fGrid->GetGridView();
	VMouseEvent press;
	grid->MouseDownInFrame(*grid->GetUserFrame(), press, { 10, 5 * kRowHeight + 30 });
	EXPECT_EQ(Selection(), std::vector<bool>(5, false));
	EXPECT_EQ(fGrid->GetCurrentDisplayRow(), 0);
}

TEST_F(GridInputTest, SelectionModesDecideWhatAClickSelects)
{
	struct Case {
		const char* fLabel;
		sLONG fMode;
		uint32_t fModifiers;
		std::vector<bool> fAfter; // after a plain click on row 2, then a click on row 4
	};
	const std::vector<bool> none(5, false);
	for (const Case& c : std::initializer_list<Case>{
			 { "single, shift", kCellSelectionSingle, kShiftKey, { false, false, false, true, false } },
			 { "single, shortcut", kCellSelectionSingle, kControlKey, { false, false, false, true, false } },
			 { "multiple, shortcut", kCellSelectionMultiple, kControlKey, { false, true, false, true, false } },
			 { "none, plain", kCellSelectionNone, 0, none },
		 }) {
		fGrid->ClearSelection(false);
		fGrid->GetGridView()->SetCellSelectionMode(c.fMode);
		Click(1, 2);
		Click(1, 4, c.fModifiers);
		EXPECT_EQ(Selection(), c.fAfter) << c.fLabel;
	}
	// In single mode the shortcut on the selected row deselects it.
	fGrid->GetGridView()->SetCellSelectionMode(kCellSelectionSingle);
	Click(1, 4);
	Click(1, 4, kControlKey);
	EXPECT_EQ(Selection(), none);
}

TEST_F(GridInputTest, ArrowKeysMoveTheSelectionAndStopAtTheEnds)
{
	// Up on row 1 does nothing.
	Click(1, 1);
	const long changes = Count(kFormEventSelectionChange);
	Key(kKeyUpArrow);
	EXPECT_EQ(Selection(), (std::vector<bool>{ true, false, false, false, false }));
	EXPECT_EQ(Count(kFormEventSelectionChange), changes);
	Key(kKeyDownArrow);
	Key(kKeyDownArrow, kShiftKey);
	EXPECT_EQ(Selection(), (std::vector<bool>{ false, true, true, false, false }));
	EXPECT_EQ(fGrid->GetCurrentDisplayRow(), 3);
	EXPECT_EQ(Count(kFormEventSelectionChange), changes + 2);
	// A hidden row is stepped over.
	fGrid->GetGridView()->SetRowVisible(4, false);
	Key(kKeyDownArrow);
	EXPECT_EQ(Selection(), (std::vector<bool>{ false, false, false, false, true }));
	// Down on the last row does nothing.
	Key(kKeyDownArrow);
	EXPECT_EQ(fGrid->GetCurrentDisplayRow(), 5);
	EXPECT_EQ(Selection(), (std::vector<bool>{ false, false, false, false, true }));
	// Delete with rows selected raises the delete action; without any it does not.
	Key(127);
	EXPECT_EQ(Count(kDeleteAction), 1);
	fGrid->ClearSelection(false);
	Key(127);
	EXPECT_EQ(Count(kDeleteAction), 1);
	// Tab with no cell open leaves the list box.
	EXPECT_EQ(fGrid->KeyDown(9, 0), kKeyGotoNext);
	EXPECT_EQ(fGrid->KeyDown(9, kShiftKey), kKeyGotoPrevious);
}

TEST_F(GridInputTest, TheSelectableRowWalkEndsAfterOneRound)
{
	struct Case {
		int32_t fStart;
		bool fBackwards, fWrap;
		bool fFound;
		int32_t fRow;
	};
	fGrid->GetGridView()->SetRowVisible(2, false);
	fGrid->GetGridView()->SetRowVisible(5, false);
	for (const Case& c : std::initializer_list<Case>{
			 { 2, false, false, true, 3 },
			 { 5, false, false, false, -1 },
			 { 5, false, true, true, 1 },
			 { 2, true, false, true, 1 },
			 { 1, true, true, true, 1 },
			 // Start rows that are no rows (deleted meanwhile) end the walk too.
			 { 9, false, true, true, 1 },
			 { 9, true, true, true, 4 },
			 { -3, false, false, false, -1 },
		 }) {
		int32_t row = 0;
		EXPECT_EQ(fGrid->FindSelectableRow(c.fStart, row, c.fBackwards, c.fWrap), c.fFound) << c.fStart;
		EXPECT_EQ(row, c.fRow) << c.fStart;
	}
	// No row selectable at all: a wrapping walk from a row that is none comes back empty.
	for (int32_t row = 1; row <= 5; ++row)
		fGrid->GetGridView()->SetRowVisible(row, false);
	int32_t row = 0;
	EXPECT_FALSE(fGrid->FindSelectableRow(7, row, false, true));
	EXPECT_EQ(row, -1);
}

TEST_F(GridInputTest, AClickOnASelectedCellOpensItOnlyOnceTheDoubleClickTimeHasPassed)
{
	FillColumn(1, { "a1", "a2", "a3", "a4", "a5" });
	FillColumn(2, { "b1", "b2", "b3", "b4", "b5" });
	Click(1, 3);
	// The row was not selected before: no editor comes.
	fClock.fTicks += 100;
	fGrid->Idle();
	EXPECT_FALSE(Editing());
	Click(1, 3);
	fGrid->Idle();
	EXPECT_FALSE(Editing());
	fClock.fTicks += 30;
	fGrid->Idle();
	EXPECT_FALSE(Editing());
	fClock.fTicks += 1;
	fGrid->Idle();
	ASSERT_TRUE(Editing());
	EXPECT_EQ(Count(kFormEventGettingFocus, 1), 1);
	EXPECT_EQ(fGrid->GetCellEditor()->GetText().ToUTF8(), "a3");
	Key(27); // Escape
	EXPECT_FALSE(Editing());
	// A second click makes it a double click: no editor, the double-click event.
	Click(1, 3);
	Click(1, 3, 0, 2);
	fClock.fTicks += 100;
	fGrid->Idle();
	EXPECT_FALSE(Editing());
	EXPECT_EQ(Count(kFormEventDoubleClick, 1), 1);
	// A column that is not enterable never opens.
	Click(3, 3);
	fClock.fTicks += 100;
	fGrid->Idle();
	EXPECT_FALSE(Editing());
}

TEST_F(GridInputTest, TypedTextIsStoredOnReturnOnlyWhenItChanged)
{
	FillColumn(1, { "a1", "a2", "a3", "a4", "a5" });
	FillColumn(2, { "b1", "b2", "b3", "b4", "b5" });
	struct Case {
		const char* fTyped;
		uint32_t fEndKey;
		const char* fStored;
		long fDataChanges;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { "abc", 13, "abc", 1 },
			 { "abc", 13, "abc", 1 }, // the same text again: nothing stored
			 { "ABC", 13, "ABC", 2 }, // case counts
			 { "zzz", 27, "ABC", 2 }, // Escape discards
		 }) {
		fGrid->SelectRows(2, 1, kGridRowReplace, false);
		fGrid->BeginCellEdit(1, 2, false);
		ASSERT_TRUE(Editing()) << c.fTyped;
		Type(c.fTyped);
		Key(c.fEndKey);
		EXPECT_FALSE(Editing()) << c.fTyped;
		EXPECT_EQ(CellText(1, 2), c.fStored) << c.fTyped;
		EXPECT_EQ(Count(kFormEventDataChange, 1), c.fDataChanges) << c.fTyped;
	}
	// Each entry ended with the column losing the focus; the row stays selected alone.
	EXPECT_EQ(Count(kFormEventLosingFocus, 1), 4);
	EXPECT_EQ(Selection(), (std::vector<bool>{ false, true, false, false, false }));
}

TEST_F(GridInputTest, ColumnsInsertedOrDeletedAroundTheEditedCellLeaveItsEntryOnTheSameCell)
{
	FillColumn(1, { "a1", "a2", "a3", "a4", "a5" });
	FillColumn(2, { "b1", "b2", "b3", "b4", "b5" });
	VRefPtr<VDataSource> second(fGrid->GetGridView()->GetGridColumn(2)->GetData()->GetDataSource(0));
	const auto editedCell = [this] {
		int32_t column = 0, row = 0, editorColumn = 0, editorRow = 0;
		(void)fGrid->GetEditedCell(column, row);
		if (const VGridInputControl* editor = fGrid->GetCellEditor())
			(void)editor->GetEditedCell(editorColumn, editorRow);
		return std::vector<int32_t>{ column, row, editorColumn, editorRow };
	};
	fGrid->SelectRows(2, 1, kGridRowReplace, false);
	fGrid->BeginCellEdit(2, 2, false);
	Type("new");
	// Columns inserted before it move the entry along with its cell; after it, nothing.
	ASSERT_TRUE(fGrid->InsertDefaultColumn(1, VString("n1"), VString("nh1"), VString(), nullptr, nullptr, nullptr, nullptr));
	EXPECT_EQ(editedCell(), (std::vector<int32_t>{ 3, 2, 3, 2 }));
	ASSERT_TRUE(fGrid->InsertDefaultColumn(4, VString("n2"), VString("nh2"), VString(), nullptr, nullptr, nullptr, nullptr));
	EXPECT_EQ(editedCell(), (std::vector<int32_t>{ 3, 2, 3, 2 }));
	// Deleting columns before it moves it back; the text goes to the cell it was typed in.
	ASSERT_TRUE(fGrid->DeleteColumnsByRef(1, 1, nullptr));
	EXPECT_EQ(editedCell(), (std::vector<int32_t>{ 2, 2, 2, 2 }));
	Key(13);
	EXPECT_EQ(CellText(2, 2), "new");
	EXPECT_EQ(CellText(1, 2), "a2");
	// Deleting the edited column ends the entry first, the typed text stored.
	fGrid->BeginCellEdit(2, 3, false);
	Type("gone");
	ASSERT_TRUE(fGrid->DeleteColumnsByRef(2, 5, nullptr));
	EXPECT_FALSE(Editing());
	EXPECT_EQ(fGrid->GetGridView()->GetColumnCount(), 1);
	VDataSource_array array(second.Get());
	VString text;
	(void)array.GetElementString(3, text);
	EXPECT_EQ(text.ToUTF8(), "gone");
}

TEST_F(GridInputTest, TheEditedTextAndItsSelectionAreWhatHasBeenTypedWhileTheCellIsOpen)
{
	FillColumn(1, { "a1", "a2", "a3", "a4", "a5" });
	VString text("left over");
	EXPECT_FALSE(fGrid->GetEditedText(text));
	EXPECT_TRUE(text.IsEmpty());
	fGrid->SelectRows(2, 1, kGridRowReplace, false);
	fGrid->BeginCellEdit(1, 2, false);
	ASSERT_TRUE(fGrid->GetEditedText(text));
	EXPECT_EQ(text.ToUTF8(), "a2");
	Type("xy");
	ASSERT_TRUE(fGrid->GetEditedText(text));
	EXPECT_EQ(text.ToUTF8(), "xy");
	int32_t start = 0, end = 0;
	fGrid->GetTextSelection(start, end);
	EXPECT_EQ(start, 3);
	EXPECT_EQ(end, 3);
	// Stored or not, a closed cell has no edited text.
	Key(27);
	EXPECT_FALSE(fGrid->GetEditedText(text));
	EXPECT_TRUE(text.IsEmpty());
	fGrid->GetTextSelection(start, end);
	EXPECT_EQ(start, -1);
	EXPECT_EQ(end, -2);
	EXPECT_EQ(CellText(1, 2), "a2");
}

TEST_F(GridInputTest, ACellScrolledToShowsItsColumnsLeftEdge)
{
	FillColumn(1, { "a1", "a2", "a3", "a4", "a5" });
	VGridView* grid = fGrid->GetGridView();
	// A column wider than the list box: its left edge comes to the left, where its text starts.
	grid->SetColumnWidth(2, 600, false, false);
	EXPECT_TRUE(fGrid->ScrollToCell(2, 2, false));
	EXPECT_EQ(fGrid->GetScrollX(), 100);
	EXPECT_EQ(grid->GetUserFrame()->GetVirtualX(), 100);
	// The first column is to the left of the pane: back to it.
	EXPECT_TRUE(fGrid->ScrollToCell(2, 1, false));
	EXPECT_EQ(fGrid->GetScrollX(), 0);
}

TEST_F(GridInputTest, TabMovesToTheNextEnterableCellAndWraps)
{
	FillColumn(1, { "a1", "a2", "a3", "a4", "a5" });
	FillColumn(2, { "b1", "b2", "b3", "b4", "b5" });
	fGrid->GetGridView()->SetRowVisible(1, false);
	// Columns 1 and 2 are enterable; from the last row's last one, Tab wraps to the first
	// selectable row (row 1 is hidden).
	fGrid->BeginCellEdit(1, 5, false);
	Key(9);
	int32_t column = 0, row = 0;
	ASSERT_TRUE(fGrid->GetEditedCell(column, row));
	EXPECT_EQ(std::make_pair(column, row), std::make_pair(2, 5));
	Type("x");
	Key(9);
	ASSERT_TRUE(fGrid->GetEditedCell(column, row));
	EXPECT_EQ(std::make_pair(column, row), std::make_pair(1, 2));
	EXPECT_EQ(CellText(2, 5), "x");
	Key(9, kShiftKey);
	ASSERT_TRUE(fGrid->GetEditedCell(column, row));
	EXPECT_EQ(std::make_pair(column, row), std::make_pair(2, 5));
	Key(27);
	// With one enterable cell, Tab closes the editor.
	fGrid->GetGridView()->GetGridColumn(2)->SetEnterable(false);
	for (int32_t r = 2; r <= 4; ++r)
		fGrid->GetGridView()->SetRowVisible(r, false);
	fGrid->BeginCellEdit(1, 5, false);
	ASSERT_TRUE(Editing());
	Key(9);
	EXPECT_FALSE(Editing());
}

TEST_F(GridInputTest, HiddenAndPictureColumnsTakeNoEntry)
{
	FillColumn(1, { "a1", "a2", "a3", "a4", "a5" });
	FillColumn(2, { "b1", "b2", "b3", "b4", "b5" });
	int32_t column = 0, row = 0;
	// A hidden column is passed over by Tab and opens for nothing.
	fGrid->GetGridView()->SetColumnVisible(2, false, false);
	fGrid->BeginCellEdit(1, 2, false);
	Key(9);
	ASSERT_TRUE(fGrid->GetEditedCell(column, row));
	EXPECT_EQ(std::make_pair(column, row), std::make_pair(1, 3));
	Key(27);
	fGrid->BeginCellEdit(2, 2, false);
	EXPECT_FALSE(Editing());
	// Pictures are not typed in, shown or not.
	fGrid->GetGridView()->SetColumnVisible(2, true, false);
	{
		VDataSource_array pictures(fGrid->GetGridView()->GetGridColumn(2)->GetData()->GetDataSource(0));
		ASSERT_EQ(pictures.Resize(5, lkPictureArray, 0, false), 0);
		(void)pictures.Flush();
	}
	ASSERT_EQ(fGrid->GetGridView()->GetGridColumn(2)->GetData()->GetValueType(), kGridPicture);
	EXPECT_FALSE(fGrid->GetGridView()->GetGridColumn(2)->CanEnterValues());
	EXPECT_TRUE(fGrid->GetGridView()->GetGridColumn(1)->CanEnterValues());
	fGrid->BeginCellEdit(2, 2, false);
	EXPECT_FALSE(Editing());
}

TEST_F(GridInputTest, LinkedListBoxesSelectAndScrollTogether)
{
	// Two list boxes of one link id.
	auto linked = [&](const char* inName) {
		MemHandle description = fContext.FindReferencedFormObject(inName)->GetDescription();
		return std::make_unique<VFormGrid_Array>(&fContext, description, 0, nullptr, GridMakeOption{ true, 7 });
	};
	auto first = linked("lb");
	auto second = linked("other");
	const auto size = [&](double inHeight) {
		for (VFormGrid_Array* box : { first.get(), second.get() })
			box->GetGridView()->SetCoordsBy(0, 0, 300, inHeight);
	};
	for (VFormGrid_Array* box : { first.get(), second.get() }) {
		box->FinishLoading();
		box->GetGridView()->FinalizeInit();
	}
	size(400);
	first->ApplyLinkState({ 20, 10, 0 });
	second->ApplyLinkState({ 20, 12, 0 });
	fContext.SyncAllLinks();
	EXPECT_EQ(first->GetRowCount(), 10);
	EXPECT_EQ(second->GetRowCount(), 10);
	VGridView* grid = first->GetGridView();
	VMouseEvent press;
	grid->MouseDownInFrame(*grid->GetUserFrame(), press, { 10, 6 * 20 + 5 });
	for (VFormGrid_Array* box : { first.get(), second.get() }) {
		EXPECT_TRUE(box->IsRowSelected(7));
		EXPECT_EQ(box->CountSelectedRows(), 1);
	}
	// A click below the last row leaves no row selected in either (clearing a group does not
	// select every row).
	grid->MouseDownInFrame(*grid->GetUserFrame(), press, { 10, 10 * 20 + 30 });
	EXPECT_EQ(first->CountSelectedRows(), 0);
	EXPECT_EQ(second->CountSelectedRows(), 0);
	// A wheel turn in one scrolls both.
	size(100);
	EXPECT_TRUE(second->MouseWheel(0, -2, false));
	EXPECT_EQ(second->GetScrollY(), 40);
	EXPECT_EQ(first->GetScrollY(), 40);
}

TEST_F(GridInputTest, RowStylesComeFromTheColumnBeforeTheListBox)
{
	FillColumn(1, { "a1", "a2", "a3", "a4", "a5" });
	FillColumn(2, { "b1", "b2", "b3", "b4", "b5" });
	FillColumn(3, { "c1", "c2", "c3", "c4", "c5" });
	VRefPtr<VFormObjectRef> listBox(new VFormObjectRef("lb", false), false);
	VRefPtr<VFormObjectRef> second(new VFormObjectRef("c2", false), false);
	constexpr int32_t kBackColor = 2, kFontColor = 1;
	VGridView* grid = fGrid->GetGridView();
	// -255 creates no array; a row past the rows does nothing.
	fGrid->SetRowStyle(kBackColor, 3, kGridNoStyle, listBox.Get());
	EXPECT_EQ(grid->GetStyleSources().Get(kBackColor), nullptr);
	fGrid->SetRowStyle(kBackColor, 6, 255, listBox.Get());
	EXPECT_EQ(grid->GetStyleSources().Get(kBackColor), nullptr);
	// Row 3 red: an array of the rows' count, the others without a style.
	fGrid->SetRowStyle(kBackColor, 3, 16711680, listBox.Get());
	ASSERT_NE(grid->GetStyleSources().Get(kBackColor), nullptr);
	VDataSource_array back(grid->GetStyleSources().Get(kBackColor)->GetDataSource(0));
	std::vector<int32_t> elements;
	for (int32_t row = 1; row <= back.GetArraySize(); ++row) {
		int32_t value = 0;
		(void)back.GetElementLong(row, &value);
		elements.push_back(value);
	}
	EXPECT_EQ(elements, (std::vector<int32_t>{ -255, -255, 16711680, -255, -255 }));
	// A column's style goes first where it has one.
	fGrid->SetRowStyle(kFontColor, 2, 255, listBox.Get());
	fGrid->SetRowStyle(kFontColor, 2, kGridNoStyle, second.Get());
	fGrid->SetRowStyle(kFontColor, 4, 65280, second.Get());
	fGrid->SetRowStyle(kFontColor, 4, 255, listBox.Get());
	struct Case {
		int32_t fKind, fRow, fColumn, fStyle;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { kBackColor, 3, 1, 16711680 }, { kBackColor, 2, 1, -255 }, { kFontColor, 2, 2, 255 }, { kFontColor, 4, 2, 65280 }, { kFontColor, 4, 1, 255 }, { kFontColor, 4, 0, 255 } })
		EXPECT_EQ(fGrid->GetCellStyle(c.fKind, c.fRow, c.fColumn), c.fStyle) << c.fKind << " " << c.fRow << " " << c.fColumn;
	// The language reads a column's own style alone: none where the column has no array, on
	// row 0 or for another kind.
	VRefPtr<VFormObjectRef> first(new VFormObjectRef("c1", false), false);
	struct Read {
		int32_t fKind, fRow;
		const VFormObjectRef* fRef;
		int32_t fStyle;
	};
	for (const Read& r : std::initializer_list<Read>{ { kFontColor, 4, second.Get(), 65280 }, { kFontColor, 2, second.Get(), -255 }, { kFontColor, 0, second.Get(), -255 },
			 { kFontColor, 4, first.Get(), -255 }, { 7, 4, second.Get(), -255 }, { kFontColor, 4, listBox.Get(), 255 } })
		EXPECT_EQ(fGrid->GetRowStyle(r.fKind, r.fRow, r.fRef, false), r.fStyle) << r.fKind << " " << r.fRow;
}

TEST(GridCheckBoxTest, EachClickGivesTheNextState)
{
	struct Case {
		bool fThreeState, fMixed;
		int32_t fFrom, fTo;
		bool fChanged;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { true, true, 0, 1, true }, { true, true, 1, 2, true }, { true, true, 2, 0, true },
			 { true, false, 1, 0, true }, // no mixed state: checked goes back to unchecked
			 { true, true, 7, 0, true }, { true, true, -1, -1, false }, { true, true, -3, -3, false },
			 { false, true, 0, 1, true }, { false, true, 1, 0, true } }) {
		VGridCheckBox box(nullptr, c.fThreeState, c.fMixed);
		std::unique_ptr<VGridCellValue> value(c.fThreeState ? new VGridCellValue(VLong(c.fFrom)) : new VGridCellValue(VBoolean(c.fFrom != 0)));
		EXPECT_EQ(box.ApplyToValue(*value), c.fChanged) << c.fFrom;
		EXPECT_EQ(c.fThreeState ? value->GetLong() : int32_t(value->GetBoolean()), c.fTo) << c.fFrom;
	}
}

TEST(GridCheckBoxTest, TheBoxOrItsTitleTakesTheClick)
{
	const VRect cell = VRect::FromSize(100, 40, 80, 20);
	VGridCheckBox box(nullptr, false, true);
	box.SetCoordsBy(cell.fLeft, cell.fTop, cell.GetWidth(), cell.GetHeight());
	// Points of the cell's parent, in the box's frame.
	const auto hit = [&](VPoint inPoint) { return box.DoHitTest({ inPoint.fX - cell.fLeft, inPoint.fY - cell.fTop }); };
	EXPECT_TRUE(hit({ 105, 50 }));
	EXPECT_FALSE(hit({ 150, 50 }));
	EXPECT_FALSE(hit({ 105, 41 })); // above the box, centred in the row
	box.SetTitle(VString("Done"));
	EXPECT_TRUE(hit({ 150, 50 }));
	EXPECT_FALSE(hit({ 190, 50 })); // outside the cell
}

TEST(GridHierarchyTest, BreakRowsHeadEachRunOfEqualGroupValues)
{
	const auto texts = [](std::initializer_list<const char*> inTexts) {
		std::vector<VString> out;
		for (const char* text : inTexts)
			out.emplace_back(text);
		return out;
	};
	struct Case {
		const char* fLabel;
		std::vector<std::vector<VString>> fLevels;
		int32_t fDataRows;
		std::vector<int32_t> fBreakRows;
		std::vector<int32_t> fDataOfDisplay; // by display row: its data row, 0 for a break row
	};
	for (const Case& c : std::initializer_list<Case>{
			 { "x x y", { texts({ "x", "x", "y" }) }, 3, { 1, 4 }, { 0, 1, 2, 0, 3 } },
			 // A value coming back after another starts a group of its own.
			 { "x y x", { texts({ "x", "y", "x" }) }, 3, { 1, 3, 5 }, { 0, 1, 0, 2, 0, 3 } },
			 // Labels compare exactly.
			 { "case", { texts({ "x", "X" }) }, 2, { 1, 3 }, { 0, 1, 0, 2 } },
			 { "two levels", { texts({ "p", "p", "q" }), texts({ "a", "b", "b" }) }, 3, { 1, 2, 4, 6, 7 }, { 0, 0, 1, 0, 2, 0, 0, 3 } },
			 { "empty", { texts({}) }, 0, {}, {} },
		 }) {
		VGridHierarchy hierarchy;
		hierarchy.Rebuild(c.fLevels, c.fDataRows);
		std::vector<int32_t> breaks, data;
		for (int32_t row = 1; row <= hierarchy.GetDisplayRowCount(); ++row) {
			if (hierarchy.IsBreakRow(row))
				breaks.push_back(row);
			data.push_back(hierarchy.DisplayRowToDataRow(row));
		}
		EXPECT_EQ(breaks, c.fBreakRows) << c.fLabel;
		EXPECT_EQ(data, c.fDataOfDisplay) << c.fLabel;
		// And back from each data row to its display row.
		for (size_t i = 0; i < c.fDataOfDisplay.size(); ++i) {
			if (c.fDataOfDisplay[i] > 0) {
				EXPECT_EQ(hierarchy.DataRowToDisplayRow(c.fDataOfDisplay[i]), int32_t(i + 1)) << c.fLabel;
			}
		}
	}
}

TEST(GridHierarchyTest, CollapsedGroupsHideTheirRowsAndSurviveARebuild)
{
	std::vector<std::vector<VString>> levels{ { VString("p"), VString("p"), VString("q") }, { VString("a"), VString("b"), VString("b") } };
	VGridHierarchy hierarchy;
	hierarchy.Rebuild(levels, 3);
	hierarchy.GetBreakNode(1)->fCollapsed = true; // p: rows 2 to 5
	EXPECT_EQ(hierarchy.GetCollapsedRows(), (std::vector<bool>{ false, true, true, true, true, false, false, false }));
	hierarchy.Rebuild(levels, 3);
	ASSERT_TRUE(hierarchy.GetBreakNode(1));
	EXPECT_TRUE(hierarchy.GetBreakNode(1)->fCollapsed);
	// A nested collapsed group hides only its own rows.
	hierarchy.GetBreakNode(1)->fCollapsed = false;
	hierarchy.GetBreakNode(4)->fCollapsed = true; // p/b: row 5
	EXPECT_EQ(hierarchy.GetCollapsedRows(), (std::vector<bool>{ false, false, false, false, true, false, false, false }));
}

// Answers "<source> <generation>".
class GenerationDelegate : public ISpanTextRefDelegate {
public:
	void IDSTR_Eval(eSpanTextRef, const VString& inReference, VString& outValue, const VString&, VDBLanguageContext*) override
	{
		++fCount;
		outValue = VString(inReference.ToUTF8() + " " + std::to_string(fGeneration));
	}
	bool OnReferenceClick(eSpanTextRef, const VString&) override { return false; }
	int fCount = 0;
	int fGeneration = 1;
};

TEST_F(GridInputTest, StyledCellsEvaluateTheirExpressionsAtIdleAndAgainAfterAMethod)
{
	GenerationDelegate delegate;
	VSpanTextRef::SetDelegate(&delegate);
	VGridFormat styled;
	styled.SetMultistyle(true);
	fGrid->GetGridView()->GetGridColumn(1)->GetCellDisplayer().SetFormatStyle(styled, VGridFormat::kCopyMultistyle);
	FillColumn(1, { R"(<span qz-ref-type="0" qz-ref="total">kept</span>)", R"(<span qz-ref-type="0" qz-ref="total">kept</span>)" });
	FillColumn(2, { "a", "b" });
	fContext.UpdateObjects();
	const auto drawn = [&] {
		VRecordingGraphicContext context;
		fGrid->GetGridView()->Draw(context);
		std::vector<std::string> texts;
		for (const VDrawCall& call : context.GetCalls())
			if (call.fOperation == "DrawText" && call.fText != "a" && call.fText != "b")
				texts.push_back(call.fText);
		return texts;
	};
	ASSERT_TRUE(fGrid->GetExpressionCache());
	// Drawing evaluates nothing: the stored values until the idle pass.
	EXPECT_EQ(drawn(), (std::vector<std::string>{ "kept", "kept" }));
	EXPECT_EQ(delegate.fCount, 0);
	fGrid->Idle();
	EXPECT_EQ(delegate.fCount, 1);
	EXPECT_EQ(drawn(), (std::vector<std::string>{ "total 1", "total 1" }));
	// Idle again: nothing evaluated.
	fGrid->Idle();
	EXPECT_EQ(delegate.fCount, 1);
	// After a method the values are evaluated again, the old ones shown meanwhile.
	delegate.fGeneration = 2;
	fContext.UpdateObjects();
	EXPECT_EQ(drawn(), (std::vector<std::string>{ "total 1", "total 1" }));
	fGrid->Idle();
	EXPECT_EQ(delegate.fCount, 2);
	EXPECT_EQ(drawn(), (std::vector<std::string>{ "total 2", "total 2" }));
	VSpanTextRef::SetDelegate(nullptr);
}

TEST_F(GridInputTest, AColumnFittedToItsCellsTakesTheWidestShownCellAtLeastTen)
{
	// Unwrapped, a text takes its own width.
	VGridFormat unwrapped;
	unwrapped.SetWordwrap(false);
	fGrid->GetGridView()->GetGridColumn(1)->GetCellDisplayer().SetFormatStyle(unwrapped, VGridFormat::kCopyWordwrap);
	FillColumn(1, { "a", "a much longer text than the others", "b" });
	FillColumn(2, { "", "", "" });
	fContext.UpdateObjects();
	VGridView* grid = fGrid->GetGridView();
	const double best = grid->GetColumnBestWidth(1, true);
	EXPECT_GT(best, 150);
	EXPECT_EQ(fGrid->FrameMessage(kGridMessageFitColumn, 1), kGridAnswerHandled);
	EXPECT_EQ(grid->GetColumnWidth(1), int32_t(std::ceil(best)));
	EXPECT_EQ(Count(kFormEventColumnResize), 1);
	// Nothing to show: the smallest width, reported too.
	EXPECT_EQ(fGrid->FrameMessage(kGridMessageFitColumn, 2), kGridAnswerHandled);
	EXPECT_EQ(grid->GetColumnWidth(2), 10);
	EXPECT_EQ(Count(kFormEventColumnResize), 2);
	// Fitted again at its width: no change, no event; a column that does not exist is left.
	EXPECT_EQ(fGrid->FrameMessage(kGridMessageFitColumn, 1), kGridAnswerHandled);
	EXPECT_EQ(fGrid->FrameMessage(kGridMessageFitColumn, 9), kGridAnswerHandled);
	EXPECT_EQ(Count(kFormEventColumnResize), 2);
}

TEST_F(GridInputTest, AColumnsCheckBoxCarriesNoStateFromOneCellToTheNext)
{
	// Column 3 takes no entry; made of booleans, its cells show check boxes, one box kept by
	// the column for all its rows.
	{
		VDataSource_array array(fGrid->GetGridView()->GetGridColumn(3)->GetData()->GetDataSource(0));
		ASSERT_EQ(array.Resize(5, lkBooleanArray, 0, false), 0);
		(void)array.Flush();
	}
	ASSERT_EQ(fGrid->GetGridView()->GetGridColumn(3)->GetData()->GetValueType(), kGridBoolean);
	const auto boxFrames = [&] {
		VRecordingGraphicContext context;
		fGrid->GetGridView()->Draw(context);
		std::vector<VColor> frames;
		for (const VDrawCall& call : context.GetCalls())
			if (call.fOperation == "FrameRect" && call.fArguments.size() == 5 && call.fArguments[2] - call.fArguments[0] == 11 && call.fArguments[3] - call.fArguments[1] == 11)
				frames.push_back(call.fColor);
		return frames;
	};
	const std::vector<VColor> before = boxFrames();
	ASSERT_EQ(before.size(), 5u);
	// A press on a box of the column that takes no entry changes nothing and leaves the box
	// disabled for that press only: every box draws as before.
	VGridView* grid = fGrid->GetGridView();
	VMouseEvent press;
	grid->MouseDownInFrame(*grid->GetUserFrame(), press, { grid->GetCellLeft(3) + 6, kRowHeight + 10 });
	EXPECT_EQ(Count(kFormEventDataChange), 0);
	EXPECT_EQ(boxFrames(), before);
	for (const VColor& color : before)
		EXPECT_EQ(color, kBlackColor);
}

TEST_F(GridInputTest, ObjectCellsOfOneShapeShareTheirColumnsChildDisplayerAndItsControls)
{
	// Rows 1, 3 and 5 name a required list, rows 2 and 4 are plain numbers.
	{
		VDataSource_array array(fGrid->GetGridView()->GetGridColumn(1)->GetData()->GetDataSource(0));
		ASSERT_EQ(array.Resize(0, lkObjectArray, 0, false), 0);
		for (int32_t row = 1; row <= 5; ++row) {
			const std::string cell = row % 2 ? R"({"valueType":"text","value":"a","requiredList":["a","b","c"]})" : R"({"valueType":"integer","value":)" + std::to_string(row) + "}";
			ASSERT_EQ(array.AppendObject(ParseObject(cell.c_str()).Get()), 0);
		}
		(void)array.Flush();
	}
	VGridColumn* column = fGrid->GetGridView()->GetGridColumn(1);
	ASSERT_EQ(column->GetData()->GetValueType(), kGridObject);
	VGridCellDisplayer& displayer = column->GetCellDisplayer();
	const auto draw = [&] {
		VRecordingGraphicContext context;
		fGrid->GetGridView()->Draw(context);
	};
	draw();
	ASSERT_EQ(displayer.GetChildCount(), 2);
	const VGridCellDisplayer* listed = displayer.GetChild(1);
	ASSERT_TRUE(listed->GetValueControl() && listed->GetValueControl()->IsDropDown());
	EXPECT_EQ(static_cast<const VGridDropDown*>(listed->GetValueControl())->GetValueList().size(), 3u);
	EXPECT_EQ(displayer.GetChild(2)->GetValueControl(), nullptr);
	// Drawn again, and after a press on a plain row, the same children keep the same controls.
	const VGridControl* dropDown = listed->GetValueControl();
	Click(1, 2);
	draw();
	EXPECT_EQ(displayer.GetChildCount(), 2);
	EXPECT_EQ(displayer.GetChild(1), listed);
	EXPECT_EQ(listed->GetValueControl(), dropDown);
	// A row given another shape by a method gets a child of its own at the next drawing.
	{
		VDataSource_array array(column->GetData()->GetDataSource(0));
		ASSERT_EQ(array.SetElementObject(4, ParseObject(R"({"valueType":"text","value":"z","choiceList":["z"]})").Get()), 0);
		(void)array.Flush();
	}
	draw();
	EXPECT_EQ(displayer.GetChildCount(), 3);
	EXPECT_EQ(displayer.GetChild(1), listed);
}
