// The grid view's header panes: list header items that follow the columns (locked, fixed,
// hidden, moved, resized), header edges dragged by the column sizer within the limits, the
// edge a press belongs to, columns moved by dragging their headers, clicks handed to the
// controller, and the sort indicator drawn.

#include "forms/listbox/gridview/VColHeaderScrolledView.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"

#include "support/ScriptedModalLoop.h"

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

class HeaderController : public IGridViewController {
public:
	std::vector<std::string> fCalls;
	bool fTakePress = false;

	int32_t MouseDownInColHeader(Frame&, int32_t inColumn, int32_t, const Mouse&, const Point&) override
	{
		fCalls.push_back("header press " + std::to_string(inColumn));
		return kGridAnswerHandled;
	}
	bool PreMouseDownInColHeader(Frame&, const Mouse&, const Point&) override { return fTakePress; }
	int32_t FrameMessage(int32_t inMessage, int32_t inColumn) override
	{
		fCalls.push_back("message " + std::to_string(inMessage) + " " + std::to_string(inColumn));
		return fTakeMessages ? kGridAnswerHandled : kGridAnswerNotHandled;
	}
	bool fTakeMessages = true;
	// A title ":key" reads as its key in capitals.
	int32_t LocalizeText(VString& ioText, void*) override
	{
		if (ioText.GetLength() < 2 || ioText.GetUniChar(1) != ':')
			return kGridAnswerNotHandled;
		std::string key = ioText.ToUTF8().substr(1);
		for (char& c : key)
			c = char(std::toupper(static_cast<unsigned char>(c)));
		ioText = VString(key.c_str());
		return kGridAnswerHandled;
	}
	int32_t AllowsStyledTextTools(bool& outAllows) override
	{
		outAllows = true;
		return kGridAnswerHandled;
	}
};

struct ItemLook {
	std::string fTitle;
	int fWidth;
	bool fMovable;
	bool fResizable;
	bool fVisible;
	bool operator==(const ItemLook&) const = default;
};

std::ostream& operator<<(std::ostream& ioStream, const ItemLook& inItem)
{
	return ioStream << inItem.fTitle << " " << inItem.fWidth << (inItem.fMovable ? " movable" : "") << (inItem.fResizable ? " resizable" : "") << (inItem.fVisible ? "" : " hidden");
}

// Three columns "One", "Two", "Three" of 80 pixels (min 30) in a view 400 wide whose columns
// keep their widths; presses and moves through the window server, one scripted step for each
// wait of a drag. The view is at the top left, so its points are global ones.
class GridHeaderTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		VWindowMgr::Get().Reset();
		fView.InsertCols(1, 3);
		const char* titles[] = { "One", "Two", "Three" };
		for (int32_t i = 1; i <= 3; ++i) {
			fView.GetGridHeader(i)->SetTitle(VString(titles[i - 1]));
			fView.GetGridColumn(i)->SetLimits(30, VCellColumn::kMaxWidth);
		}
		fView.SetCellRowCount(5);
		fView.SetCoordsBy(0, 0, 400, 200);
		fView.FinalizeInit();
		fView.SetColumnResizing(0);
		fView.SetColumnWidth(0, 80, false, true);
	}
	void TearDown() override
	{
		fLoop.Reset();
		VWindowMgr::Get().Reset();
	}
	VColHeaderScrolledView& Pane(sLONG inGroup) { return dynamic_cast<VColHeaderScrolledView&>(*fView.GetFrame(inGroup, kCellHGroupHeaders)); }
	std::vector<ItemLook> Items(sLONG inGroup)
	{
		VListHeader& header = *Pane(inGroup).GetListHeader();
		std::vector<ItemLook> items;
		for (sLONG i = 1; i <= header.GetItemCount(); ++i) {
			const VListHeaderItem& item = *header.GetItem(i);
			items.push_back({ item.fTitle.ToUTF8(), int(item.fWidth), item.fMovable, item.fResizable, item.fVisible });
		}
		return items;
	}
	std::vector<std::string> ColumnTitles()
	{
		std::vector<std::string> titles;
		for (int32_t i = 1; i <= fView.GetColumnCount(); ++i)
			titles.push_back(fView.GetGridHeader(i)->GetTitle().ToUTF8());
		return titles;
	}
	void Script(std::deque<std::function<void()>> inSteps) { fLoop.Script(std::move(inSteps)); }
	static std::function<void()> Move(double inX)
	{
		return [inX] { VWindowMgr::Get().InjectMouseMoved({ inX, 8 }); };
	}
	static std::function<void()> Release(double inX)
	{
		return [inX] { VWindowMgr::Get().InjectMouseUp({ inX, 8 }); };
	}
	// A press at x in the header band, handed to the view as the window gives it.
	void Press(double inX, int32_t inClickCount = 1)
	{
		VWindowMgr::Get().InjectMouseDown({ inX, 8 });
		VMouseEvent event;
		event.fClickCount = inClickCount;
		event.fWhere = { inX, 8 };
		event.fGlobal = event.fWhere;
		fView.MouseDown(event);
		VWindowMgr::Get().InjectMouseUp({ inX, 8 });
	}

	HeaderController fController;
	VGridView fView{ nullptr, &fController, 0 };
	ScriptedModalLoop fLoop;
};

} // namespace

TEST_F(GridHeaderTest, HeaderItemsFollowTheColumnsOfTheirPane)
{
	EXPECT_EQ(Items(kCellVGroupMain), (std::vector<ItemLook>{ { "One", 80, true, true, true }, { "Two", 80, true, true, true }, { "Three", 80, true, true, true }, { "", 0, false, false, true } }));
	EXPECT_TRUE(Items(kCellVGroupLocked).empty());
	// The locked column's item goes to the locked pane's header; fixed columns do not move.
	fView.SetLockedColumns(1, false);
	fView.SetFixedColumns(2);
	fView.SetColumnVisible(3, false, false);
	fView.SetColumnWidth(2, 120, false, false);
	fView.GetGridHeader(2)->SetTitle(VString("Deux"));
	Pane(kCellVGroupMain).SyncHeaderItems(false);
	Pane(kCellVGroupLocked).SyncHeaderItems(false);
	EXPECT_EQ(Items(kCellVGroupLocked), (std::vector<ItemLook>{ { "One", 80, false, true, true } }));
	EXPECT_EQ(Items(kCellVGroupMain), (std::vector<ItemLook>{ { "Deux", 120, false, true, true }, { "Three", 80, true, true, false }, { "", 0, false, false, true } }));
	// Items follow a moved column, and know the column each stands for.
	fView.SetLockedColumns(0, false);
	fView.SetFixedColumns(0);
	fView.SetColumnVisible(3, true, false);
	ASSERT_TRUE(fView.MoveColumn(1, 3));
	EXPECT_EQ(Items(kCellVGroupMain)[2].fTitle, "One");
	EXPECT_EQ(Pane(kCellVGroupMain).GetItemColumn(3), 3);
	EXPECT_EQ(Pane(kCellVGroupMain).GetItemColumn(9), 0);
	// A hierarchical list never moves its first column; columns the view may not size are
	// not resizable in the header either.
	fView.SetHierarchical(true);
	fView.SetColsSizeable(false);
	Pane(kCellVGroupMain).SyncHeaderItems(false);
	EXPECT_EQ(Items(kCellVGroupMain)[0], (ItemLook{ "Deux", 120, false, false, true }));
	EXPECT_EQ(Items(kCellVGroupMain)[1], (ItemLook{ "Three", 80, true, false, true }));
	// Deleted columns leave the header.
	fView.DelCols(1, 2);
	Pane(kCellVGroupMain).SyncHeaderItems(false);
	EXPECT_EQ(Items(kCellVGroupMain).size(), 2u);
	EXPECT_EQ(Items(kCellVGroupMain)[0].fTitle, "One");
}

TEST_F(GridHeaderTest, APressNearAnEdgeResizesTheColumnTheEdgeBelongsTo)
{
	struct Case {
		const char* fName;
		double fPress;
		bool fResizableOnly;
		int32_t fColumn; // 0: no resize
	};
	const Case cases[] = {
		{ "left of the first edge", 78, true, 1 },
		{ "on it", 80, true, 1 },
		{ "2 right of it", 82, true, 1 },
		{ "past the slop", 84, true, 0 },
		{ "inside", 40, true, 0 },
		{ "the first column's left", 1, true, 0 },
		{ "right of the last column", 242, true, 3 },
		{ "far right of it", 250, true, 0 },
	};
	for (const Case& c : cases) {
		int32_t column = 0;
		VMouseEvent event;
		event.fWhere = { c.fPress, 8 };
		EXPECT_EQ(fView.BeginColumnResize(Pane(kCellVGroupMain), event, c.fResizableOnly, column), c.fColumn != 0) << c.fName;
		EXPECT_EQ(column, c.fColumn) << c.fName;
	}
	// A column that may not be resized: its own edge starts nothing; the next column's left
	// edge walks to the resizable column before it, or to none.
	fView.GetGridColumn(2)->SetResizable(false);
	int32_t column = 0;
	VMouseEvent event;
	event.fWhere = { 158, 8 };
	EXPECT_FALSE(fView.BeginColumnResize(Pane(kCellVGroupMain), event, true, column));
	event.fWhere = { 161, 8 };
	EXPECT_TRUE(fView.BeginColumnResize(Pane(kCellVGroupMain), event, true, column));
	EXPECT_EQ(column, 1);
	// Without sizing nothing starts.
	fView.SetColsSizeable(false);
	event.fWhere = { 80, 8 };
	EXPECT_FALSE(fView.BeginColumnResize(Pane(kCellVGroupMain), event, true, column));
}

TEST_F(GridHeaderTest, DraggingAHeaderEdgeSizesTheColumnWithinItsLimits)
{
	struct Case {
		const char* fName;
		double fPress;
		std::deque<std::function<void()>> fSteps;
		std::vector<int32_t> fWidths;
	};
	Case cases[] = {
		{ "40 wider", 79, { Move(100), Move(119), Release(119) }, { 120, 80, 80 } },
		// The press just right of an edge sizes the column on its left.
		{ "the left column", 82, { Move(122), Release(122) }, { 120, 80, 80 } },
		{ "at the minimum", 79, { Move(-300), Release(-300) }, { 30, 80, 80 } },
		{ "back past the minimum", 79, { Move(-300), Move(39), Release(39) }, { 40, 80, 80 } },
		{ "no maximum", 239, { Move(40239), Release(40239) }, { 80, 80, 32000 } },
	};
	for (Case& c : cases) {
		fView.SetColumnWidth(0, 80, false, true);
		Script(std::move(c.fSteps));
		Press(c.fPress);
		EXPECT_EQ((std::vector<int32_t>{ fView.GetColumnWidth(1), fView.GetColumnWidth(2), fView.GetColumnWidth(3) }), c.fWidths) << c.fName;
		// The header item follows, and no header press reached the controller.
		EXPECT_EQ(Items(kCellVGroupMain)[0].fWidth, c.fWidths[0]) << c.fName;
		EXPECT_TRUE(fController.fCalls.empty()) << c.fName;
	}
	// The controller may take the press first.
	fView.SetColumnWidth(0, 80, false, true);
	fController.fTakePress = true;
	Script({ Move(119), Release(119) });
	Press(79);
	EXPECT_EQ(fView.GetColumnWidth(1), 80);
}

TEST_F(GridHeaderTest, ADoubleClickOnAnEdgeAsksTheControllerToFitTheColumn)
{
	// The edge's column is named; no sizer runs, so nothing is dragged.
	Script({ Move(119), Release(119) });
	Press(81, 2);
	EXPECT_EQ(fController.fCalls, (std::vector<std::string>{ "message 671 1" }));
	EXPECT_EQ(fView.GetColumnWidth(1), 80);
	// A double click on an edge the controller leaves alone drags it.
	fController.fCalls.clear();
	fController.fTakeMessages = false;
	Script({ Move(199), Release(199) });
	Press(159, 2);
	EXPECT_EQ(fController.fCalls, (std::vector<std::string>{ "message 671 2" }));
	EXPECT_EQ(fView.GetColumnWidth(2), 120);
}

TEST_F(GridHeaderTest, AHeaderDraggedMovesItsColumnAndAClickGoesToTheController)
{
	// Column 1's header dropped on column 3's.
	Script({ Move(60), Move(200), Release(200) });
	Press(30);
	EXPECT_EQ(ColumnTitles(), (std::vector<std::string>{ "Two", "Three", "One" }));
	EXPECT_EQ(Items(kCellVGroupMain)[2].fTitle, "One");
	EXPECT_TRUE(fController.fCalls.empty());
	// Nothing goes before a fixed column.
	fView.SetFixedColumns(1);
	Script({ Move(100), Move(20), Release(20) });
	Press(120);
	EXPECT_EQ(ColumnTitles(), (std::vector<std::string>{ "Two", "Three", "One" }));
	// A press released where it was is the column's header click; past the columns, the
	// click of the area after them.
	Script({ Release(120) });
	Press(120);
	Press(300);
	EXPECT_EQ(fController.fCalls, (std::vector<std::string>{ "header press 2", "header press 4" }));
}

TEST_F(GridHeaderTest, TheHeaderShowsItsSortIndicator)
{
	auto polygons = [&] {
		VRecordingGraphicContext context;
		fView.Draw(context);
		int count = 0;
		std::vector<std::string> texts;
		for (const VDrawCall& call : context.GetCalls()) {
			count += call.fOperation == "FillPolygon";
			if (call.fOperation == "DrawText")
				texts.push_back(call.fText);
		}
		EXPECT_EQ(texts, (std::vector<std::string>{ "One", "Two", "Three" }));
		return count;
	};
	EXPECT_EQ(polygons(), 0);
	fView.GetGridHeader(2)->SetSortIndicator(1);
	EXPECT_EQ(polygons(), 1);
}

TEST_F(GridHeaderTest, AHeaderShowsItsTitleLocalized)
{
	fView.GetGridHeader(2)->SetTitle(VString(":total"));
	fView.GetGridHeader(3)->SetTitle(VString());
	VRecordingGraphicContext context;
	fView.Draw(context);
	std::vector<std::string> texts;
	for (const VDrawCall& call : context.GetCalls())
		if (call.fOperation == "DrawText")
			texts.push_back(call.fText);
	EXPECT_EQ(texts, (std::vector<std::string>{ "One", "TOTAL" }));
	EXPECT_EQ(Items(kCellVGroupMain)[1].fTitle, "TOTAL");
	// The header keeps the reference.
	EXPECT_EQ(fView.GetGridHeader(2)->GetTitle().ToUTF8(), ":total");
}
