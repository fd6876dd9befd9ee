// A list box's moves and drags as the form object does them: a row moved in every column's
// array, columns moved by reference within the fixed and locked columns, the last moves, a
// drag that carries another list box's row kind, and the context click in a styled cell
// editor. (Rows dragged with the mouse are checked through qzform run and on a display.)

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/listbox/cells/VGridInputControl.h"
#include "forms/listbox/cells/VGridInputMSContextMenu.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/objects/VFormObject.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VUUID.h"
#include "platform/base/VValueBag.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VWindow.h"
#include "platform/panes/cells/VCellScrolledView.h"
#include "platform/paint/VGraphicContext.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

const char* const kForm = R"({"pages": [{"objects": {
	"lb": {"type": "listbox", "left": 10, "top": 10, "width": 300, "height": 200,
		"columns": [{"name": "c1", "width": 100, "styledText": true}, {"name": "c2", "width": 100}, {"name": "c3", "width": 80}]},
	"other": {"type": "listbox", "dropping": "custom", "left": 10, "top": 250, "width": 300, "height": 200, "columns": [{"name": "o1", "width": 100}]}}}]})";

class GridDragTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		VWindowMgr::Get().Reset();
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fGrid = dynamic_cast<VFormGrid_Array*>(fContext.FindReferencedFormObject("lb"));
		ASSERT_TRUE(fGrid && fGrid->GetGridView());
		fGrid->FinishLoading();
		fGrid->ApplyLinkState({ 20, 5, 0 });
		for (int32_t column = 1; column <= 3; ++column) {
			std::vector<std::string> texts;
			for (int32_t row = 1; row <= 5; ++row)
				texts.push_back(std::string(1, char('a' + column - 1)) + std::to_string(row));
			Fill(column, texts);
		}
	}
	void TearDown() override
	{
		fModalIdle.reset();
		VI_Manager::Destroy();
		VWindowMgr::Get().Reset();
	}
	void Fill(int32_t inColumn, const std::vector<std::string>& inTexts)
	{
		VDataSource_array array(fGrid->GetGridView()->GetGridColumn(inColumn)->GetData()->GetDataSource(0));
		ASSERT_EQ(array.Resize(int32_t(inTexts.size()), lkTextArray, 0, false), 0);
		for (size_t i = 0; i < inTexts.size(); ++i)
			ASSERT_EQ(array.SetElementString(int32_t(i + 1), VString(inTexts[i].c_str())), 0);
		(void)array.Flush();
	}
	std::vector<std::string> Column(int32_t inColumn)
	{
		VDataSource_array array(fGrid->GetGridView()->GetGridColumn(inColumn)->GetData()->GetDataSource(0));
		std::vector<std::string> texts;
		for (int32_t row = 1; row <= array.GetArraySize(); ++row) {
			VString text;
			(void)array.GetElementString(row, text);
			texts.push_back(text.ToUTF8());
		}
		return texts;
	}
	std::vector<std::string> ColumnNames()
	{
		std::vector<std::string> names;
		for (int32_t i = 1; i <= fGrid->GetGridView()->GetColumnCount(); ++i)
			names.push_back(fGrid->GetGridView()->GetGridColumn(i)->GetName().ToUTF8());
		return names;
	}
	static VRefPtr<VFormObjectRef> Ref(const char* inName) { return VRefPtr<VFormObjectRef>(new VFormObjectRef(inName, false), false); }

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	VFormGrid_Array* fGrid = nullptr;
	std::optional<StModalLoopIdle> fModalIdle;
};

} // namespace

TEST_F(GridDragTest, AMovedRowMovesInEveryColumnAndTheCurrentCellFollows)
{
	struct Case {
		int32_t fFrom, fTo;
		std::vector<std::string> fFirst; // column 1 after the move, one move after the other
	};
	for (const Case& c : std::initializer_list<Case>{ { 2, 4, { "a1", "a3", "a4", "a2", "a5" } }, { 5, 1, { "a5", "a1", "a3", "a4", "a2" } } }) {
		fGrid->MoveRow(c.fFrom, c.fTo);
		EXPECT_EQ(Column(1), c.fFirst) << c.fFrom << " to " << c.fTo;
		// The other columns moved alike.
		std::vector<std::string> third;
		for (const std::string& text : c.fFirst)
			third.push_back("c" + text.substr(1));
		EXPECT_EQ(Column(3), third) << c.fFrom << " to " << c.fTo;
		int32_t column = -1, row = -1;
		ASSERT_TRUE(fGrid->GetCurrentCell(column, row));
		EXPECT_EQ(row, c.fTo);
		EXPECT_EQ(column, 0);
	}
}

TEST_F(GridDragTest, ColumnsMoveByReferenceWithinTheFixedColumnsAndTheLastMoveIsKept)
{
	int32_t from = -1, to = -1;
	fGrid->GetLastMove(1, from, to, nullptr);
	EXPECT_EQ(std::make_pair(from, to), std::make_pair(0, 0));
	// One fixed column: column 3 may not go first, nor column 1 move.
	fGrid->GetGridView()->SetFixedColumns(1);
	EXPECT_FALSE(fGrid->MoveColumnByRef(1, Ref("c3").Get()));
	EXPECT_FALSE(fGrid->MoveColumnByRef(3, Ref("c1").Get()));
	EXPECT_EQ(ColumnNames(), (std::vector<std::string>{ "c1", "c2", "c3" }));
	fGrid->GetLastMove(1, from, to, nullptr);
	EXPECT_EQ(std::make_pair(from, to), std::make_pair(0, 0));
	// Without fixed columns it goes first (a target past the columns held at the last).
	fGrid->GetGridView()->SetFixedColumns(0);
	// The sort column follows the column it is.
	ASSERT_TRUE(fGrid->SortByColumn(3, 1));
	EXPECT_EQ(fGrid->GetSortColumn(), 3);
	EXPECT_TRUE(fGrid->MoveColumnByRef(1, Ref("c3").Get()));
	EXPECT_EQ(ColumnNames(), (std::vector<std::string>{ "c3", "c1", "c2" }));
	EXPECT_EQ(fGrid->GetSortColumn(), 1);
	fGrid->GetLastMove(1, from, to, Ref("lb").Get());
	EXPECT_EQ(std::make_pair(from, to), std::make_pair(3, 1));
	EXPECT_TRUE(fGrid->MoveColumnByRef(99, Ref("c3").Get()));
	EXPECT_EQ(ColumnNames(), (std::vector<std::string>{ "c1", "c2", "c3" }));
	EXPECT_EQ(fGrid->GetSortColumn(), 3);
	fGrid->GetLastMove(1, from, to, nullptr);
	EXPECT_EQ(std::make_pair(from, to), std::make_pair(1, 3));
	// Other kinds, another list box's reference: nothing.
	for (const auto& [kind, ref] : std::initializer_list<std::pair<int32_t, const char*>>{ { 2, "lb" }, { 3, "lb" }, { 1, "other" } }) {
		from = to = -1;
		fGrid->GetLastMove(kind, from, to, Ref(ref).Get());
		EXPECT_EQ(std::make_pair(from, to), std::make_pair(0, 0)) << kind << " " << ref;
	}
}

TEST_F(GridDragTest, AnotherDragsRowKindIsAnOrdinaryDrag)
{
	// A drag that carries the row kind with an identifier this list box did not make (another
	// list box's, or one sent from elsewhere).
	VRefPtr<VSystemDragAndDrop> drag(new VSystemDragAndDrop(0), false);
	VValueBag bag;
	bag.SetVUUID("listbox_uuid", VUUID(true));
	bag.SetLong("listbox_moved_row", 2);
	drag->GetScrap()->PutBag(VString(kGridMovedRowKind), bag);
	EXPECT_TRUE(fGrid->GetGridView()->CanMoveRows());
	EXPECT_FALSE(fGrid->IsOwnRowDrag(drag.Get()));
	VMouseEvent event;
	sLONG effect = kDragEffectMove;
	// The list box takes no custom drops: the drag passes over it, framed, and nothing drops.
	EXPECT_FALSE(fGrid->DoCanAcceptDrag(event, drag.Get()));
	fGrid->DoDragEnter(event, drag.Get(), effect);
	EXPECT_EQ(fGrid->GetDropIndicator(), kGridDropFrame);
	EXPECT_EQ(effect, kDragEffectNone);
	effect = kDragEffectMove;
	fGrid->DoReceiveDrag(event, drag.Get(), effect);
	EXPECT_EQ(effect, kDragEffectNone);
	EXPECT_EQ(Column(1), (std::vector<std::string>{ "a1", "a2", "a3", "a4", "a5" }));
	int32_t from = -1, to = -1;
	fGrid->GetLastMove(2, from, to, nullptr);
	EXPECT_EQ(std::make_pair(from, to), std::make_pair(0, 0));
	fGrid->DoDragLeave(event, drag.Get());
	EXPECT_EQ(fGrid->GetDropIndicator(), kGridDropNone);
	int32_t row = 0, column = 0;
	fGrid->GetDragCell(row, column);
	EXPECT_EQ(std::make_pair(row, column), std::make_pair(-1, -1));
}

TEST_F(GridDragTest, ADragOverAListBoxThatTakesDropsFramesTheRowUnderThePointer)
{
	auto* other = dynamic_cast<VFormGrid_Array*>(fContext.FindReferencedFormObject("other"));
	ASSERT_TRUE(other);
	other->FinishLoading();
	other->ApplyLinkState({ 20, 3, 0 });
	VGridView* grid = other->GetGridView();
	VRefPtr<VSystemDragAndDrop> drag(new VSystemDragAndDrop(0), false);
	VValueBag bag;
	bag.SetVUUID("listbox_uuid", VUUID(true));
	bag.SetLong("listbox_moved_row", 1);
	drag->GetScrap()->PutBag(VString(kGridMovedRowKind), bag);
	const VRect row = grid->GetRowRect(2);
	VMouseEvent event;
	event.fGlobal = grid->FrameToHwnd(VPoint{ row.fLeft + 20, row.fTop + row.GetHeight() * 0.75 });
	sLONG effect = kDragEffectMove;
	EXPECT_TRUE(other->DoCanAcceptDrag(event, drag.Get()));
	other->DoDragEnter(event, drag.Get(), effect);
	other->DoDragOver(event, drag.Get(), effect);
	EXPECT_EQ(other->GetDropIndicator(), kGridDropFrame);
	int32_t dropRow = 0, dropColumn = 0;
	other->GetDragCell(dropRow, dropColumn);
	// Another drag's row is not moved after the one under the pointer: the row itself.
	EXPECT_EQ(std::make_pair(dropRow, dropColumn), std::make_pair(2, 1));
	EXPECT_NE(effect, kDragEffectNone);
	// The frame around that row, in navy, after the cells.
	const auto navyCalls = [&] {
		VRecordingGraphicContext context;
		grid->Draw(context);
		std::vector<std::pair<std::string, std::vector<double>>> calls;
		for (const VDrawCall& call : context.GetCalls())
			if (call.fColor == VColor::FromRGB(0x000080))
				calls.emplace_back(call.fOperation, call.fArguments);
		return calls;
	};
	const VRect framed = grid->FrameToHwnd(row);
	const auto calls = navyCalls();
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].first, "FrameRect");
	// A one-pixel line just inside the row's rectangle.
	EXPECT_EQ(calls[0].second, (std::vector<double>{ framed.fLeft + 0.5, framed.fTop + 0.5, framed.fRight - 0.5, framed.fBottom - 0.5, 1 }));
	other->DoDragLeave(event, drag.Get());
	EXPECT_TRUE(navyCalls().empty());
}

TEST_F(GridDragTest, AContextClickInAStyledEditorShowsItsMenuOnly)
{
	// Column 1 shows styled text, column 2 plain text.
	for (int32_t column : { 1, 2 }) {
		fGrid->BeginCellEdit(column, 2, false);
		ASSERT_TRUE(fGrid->GetCellEditor()) << column;
		VGridInputMSContextMenu* menu = fGrid->GetCellEditor()->GetStyledTextMenu();
		EXPECT_EQ(menu != nullptr, column == 1);
		bool shown = false;
		fModalIdle.emplace([&shown] {
			if (VContextualMenu* tracking = VContextualMenu::GetTracking()) {
				shown = true;
				tracking->Dismiss();
				return true;
			}
			return false;
		});
		VMouseEvent press;
		press.fButton = VMouseButton::kRight;
		VGridView* grid = fGrid->GetGridView();
		(void)fGrid->MouseDownInCell(*grid->GetUserFrame(), column, 2, press, { 10, 25 });
		fModalIdle.reset();
		EXPECT_EQ(shown, column == 1) << column;
		// The styled editor stays open after its menu; the plain one's press ends the entry.
		int32_t editedColumn = 0, editedRow = 0;
		EXPECT_EQ(fGrid->GetEditedCell(editedColumn, editedRow), column == 1) << column;
		if (menu) {
			EXPECT_TRUE(menu->IsBuilt());
		}
		(void)fGrid->EndCellEdit(column, false, false, true, false);
	}
	// A styled column whose context menu is off opens a styled editor without the menu.
	fGrid->GetGridView()->GetGridColumn(1)->SetContextualMenu(false);
	EXPECT_FALSE(fGrid->GetGridView()->GetGridColumn(1)->HasStyledTextContextMenu());
	fGrid->BeginCellEdit(1, 2, false);
	ASSERT_TRUE(fGrid->GetCellEditor());
	EXPECT_TRUE(fGrid->GetCellEditor()->GetEditView()->IsStyled());
	EXPECT_EQ(fGrid->GetCellEditor()->GetStyledTextMenu(), nullptr);
	(void)fGrid->EndCellEdit(1, false, false, true, false);
}
