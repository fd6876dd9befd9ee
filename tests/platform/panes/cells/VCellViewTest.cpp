// The cell view toolkit: columns closed by the filler, panes by group laid out around the
// bands, cells found at points, rows scrolled with the panes that follow, painting and
// presses handed to the hooks, and the resize cursor at column edges.

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/cells/VCellScrolledView.h"
#include "platform/panes/cells/VCellView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// A view of columns 40 wide that lists the hooks it is called through.
class RecordingCellView : public VCellView {
public:
	explicit RecordingCellView(int inColumns, int inLocked = 0)
	{
		for (int i = 1; i <= inColumns + 1; ++i) {
			auto column = std::make_unique<VCellColumn>();
			column->SetWidth(i <= inColumns ? 40 : 0);
			column->SetVGroup(i <= inLocked ? kCellVGroupLocked : kCellVGroupMain);
			_InsertColumn(i, std::move(column));
		}
		SetHasRowHeaders(inLocked > 0);
		SetRowHeaderWidth(inLocked * 40);
		SetCellRowCount(10);
		SetColHeaderHeight(20);
		SetColFooterHeight(10);
		ShowColFooters(true);
		SetCoordsBy(0, 0, 200, 130);
		FinalizeInit();
		for (int i = 1; i <= inColumns; ++i)
			LinkColumnToFrame(GetCellColumn(i), i <= inLocked ? kCellVGroupLocked : kCellVGroupMain, i);
		DoColsWidthChanged(1);
	}

	std::vector<std::string> fCalls;
	bool fTakePress = false;
	std::vector<std::pair<double, double>> fScrolls;
	std::vector<sLONG> fSpanningRows;
	// The rectangles the backgrounds were given, by "column,row".
	std::map<std::string, VRect> fBackRects;

	bool IsFullWidthRow(sLONG inRow) const override { return std::find(fSpanningRows.begin(), fSpanningRows.end(), inRow) != fSpanningRows.end(); }

protected:
	void Note(const char* inHook, sLONG inColumn, sLONG inRow) { fCalls.push_back(std::string(inHook) + " " + std::to_string(inColumn) + "," + std::to_string(inRow)); }
	void DoPaintCellPrepare(const VRegion&, VCellScrolledView&, const VRect&, uWORD) override { fCalls.push_back("prepare"); }
	void DoPaintCellRestore(const VRegion&, VCellScrolledView&, const VRect&, uWORD) override { fCalls.push_back("restore"); }
	void DoPaintCellBackground(const VRegion&, VCellScrolledView&, sLONG inColumn, sLONG inRow, const VRect& inRect, bool, uWORD) override
	{
		Note("back", inColumn, inRow);
		fBackRects[std::to_string(inColumn) + "," + std::to_string(inRow)] = inRect;
	}
	void DoPaintCellContent(const VRegion&, VCellScrolledView&, sLONG inColumn, sLONG inRow, const VRect&, bool, uWORD) override { Note("cell", inColumn, inRow); }
	void DoPaintRowHeaderContent(const VRegion&, VCellScrolledView&, sLONG inColumn, sLONG inRow, const VRect&, uWORD) override { Note("locked", inColumn, inRow); }
	void DoPaintColHeaderContent(const VRegion&, VCellScrolledView&, sLONG inColumn, sLONG inRow, const VRect&, uWORD) override { Note("header", inColumn, inRow); }
	void DoPaintColFooterContent(const VRegion&, VCellScrolledView&, sLONG inColumn, sLONG inRow, const VRect&, uWORD) override { Note("footer", inColumn, inRow); }
	void DoPostDraw(const VRegion&) override { fCalls.push_back("post"); }
	bool DoPreMouseDownInCell(VCellScrolledView&, const VMouseEvent&, const VPoint&) override { return fTakePress; }
	void DoMouseDownInCell(VCellScrolledView&, sLONG inColumn, sLONG inRow, const VMouseEvent&, const VPoint&) override { Note("press cell", inColumn, inRow); }
	void DoMouseDownInRowHeader(VCellScrolledView&, sLONG inColumn, sLONG inRow, const VMouseEvent&, const VPoint&) override { Note("press locked", inColumn, inRow); }
	bool DoPreMouseDownInAfterColHeader(VCellScrolledView&, const VMouseEvent&, const VPoint&) override
	{
		fCalls.push_back("pre after header");
		return false;
	}
	void DoMouseDownInColHeader(VCellScrolledView&, sLONG inColumn, sLONG inRow, const VMouseEvent&, const VPoint&) override { Note("press header", inColumn, inRow); }
	void DoMouseDownInColFooter(VCellScrolledView&, sLONG inColumn, sLONG inRow, const VMouseEvent&, const VPoint&) override { Note("press footer", inColumn, inRow); }
	void _DoScrollDone(double inDX, double inDY) override
	{
		VCellView::_DoScrollDone(inDX, inDY);
		fScrolls.emplace_back(inDX, inDY);
	}
};

} // namespace

TEST(VCellViewTest, ColumnsCloseWithTheFillerAndPanesSitAroundTheBands)
{
	RecordingCellView view(5, 2);
	EXPECT_EQ(view.GetCellColCount(), 5);
	EXPECT_EQ(view.GetCellColsList().size(), 6u);
	EXPECT_FALSE(view.IsColVisible(6)); // the filler is no column
	// Locked pane 80 wide (two columns); headers 20 on top, footers 10 at the bottom.
	const VCellScrolledView* locked = view.GetFrame(kCellVGroupLocked, kCellHGroupCells);
	const VCellScrolledView* user = view.GetUserFrame();
	EXPECT_EQ(locked->GetWidth(), 80);
	EXPECT_EQ(user->GetX(), 80);
	EXPECT_EQ(user->GetWidth(), 120);
	EXPECT_EQ(user->GetY(), 20);
	EXPECT_EQ(user->GetHeight(), 100);
	EXPECT_EQ(view.GetFrame(kCellVGroupMain, kCellHGroupFooters)->GetY(), 120);
	EXPECT_EQ(user->GetVirtualWidth(), 120);
	EXPECT_EQ(user->GetVirtualHeight(), 200);
	// A hidden column takes no room; the pane's content shrinks.
	view.GetCellColumn(4)->SetVisible(false);
	view.DoColsWidthChanged(1);
	EXPECT_EQ(user->GetVirtualWidth(), 80);
	EXPECT_EQ(user->GetColLeft(5), 40);
	EXPECT_EQ(view.FindCol(50, kCellVGroupMain), 5);
	EXPECT_EQ(view.FindCol(50, kCellVGroupLocked), 2);
	EXPECT_EQ(view.FindCol(85, kCellVGroupLocked), 0);
}

TEST(VCellViewTest, CellsAreFoundWherePanesShowThem)
{
	RecordingCellView view(4, 2);
	struct Case {
		double fX, fY;
		sLONG fColumn, fRow;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { 10, 25, 1, 1 }, // locked cells
			 { 90, 45, 3, 2 }, // main cells
			 { 90, 5, 3, 0 }, // a header
			 { 195, 5, 0, 0 }, // the header band past the columns: count + 1 below
			 { 125, 125, 4, 0 } // a footer
		 }) {
		sLONG column = -1;
		sLONG row = -1;
		EXPECT_TRUE(view.FindCellAtPos({ c.fX, c.fY }, column, row)) << c.fX << "," << c.fY;
		EXPECT_EQ(row, c.fRow) << c.fX << "," << c.fY;
		EXPECT_EQ(column, c.fColumn == 0 ? view.GetCellColCount() + 1 : c.fColumn) << c.fX << "," << c.fY;
	}
	// A hidden row has no height: the row below takes its place.
	view.SetRowVisible(2, false);
	EXPECT_EQ(view.FindRow(25), 3);
	EXPECT_EQ(view.GetCellRect(3, 3).fTop, 40);
	EXPECT_TRUE(view.GetCellRect(3, 2).IsEmpty());
}

TEST(VCellViewTest, ScrollingMovesTheActivePaneAndThePanesThatFollowIt)
{
	RecordingCellView view(5, 2);
	// Two rows down by steps (row height), then a page, then past the end.
	EXPECT_TRUE(view.Scroll(kScrollUnitStep, 0, 2, false));
	EXPECT_EQ(view.GetUserFrame()->GetVirtualY(), 40);
	EXPECT_EQ(view.GetPaneTopRow(), 3);
	EXPECT_EQ(view.GetFrame(kCellVGroupLocked, kCellHGroupCells)->GetVirtualY(), 40);
	EXPECT_TRUE(view.Scroll(kScrollUnitPage, 0, 1, false));
	EXPECT_EQ(view.GetUserFrame()->GetVirtualY(), 100); // 200 of rows in a pane 100 high
	EXPECT_FALSE(view.Scroll(kScrollUnitPixel, 0, 50, false));
	// Across: the main headers follow, the locked ones stay.
	EXPECT_FALSE(view.Scroll(kScrollUnitPixel, 30, 0, false)); // 120 of columns in 120: nothing to scroll
	view.GetCellColumn(5)->SetWidth(100);
	view.DoColsWidthChanged(1);
	EXPECT_TRUE(view.Scroll(kScrollUnitPixel, 30, 0, false));
	EXPECT_EQ(view.GetFrame(kCellVGroupMain, kCellHGroupHeaders)->GetVirtualX(), 30);
	EXPECT_EQ(view.GetFrame(kCellVGroupLocked, kCellHGroupHeaders)->GetVirtualX(), 0);
	// Each move is reported with the amounts moved; the messages scroll too.
	ASSERT_EQ(view.fScrolls.size(), 3u);
	EXPECT_EQ(view.fScrolls[1], std::make_pair(0.0, 60.0));
	EXPECT_TRUE(view.DoFrameMessage(kPaneMessageStepUp));
	EXPECT_EQ(view.GetUserFrame()->GetVirtualY(), 80);
	EXPECT_TRUE(view.DoFrameMessage(kPaneMessageTopLeft));
	EXPECT_EQ(view.GetUserFrame()->GetVirtualX(), 0);
	EXPECT_FALSE(view.DoFrameMessage(kPaneMessageTopLeft));
	EXPECT_FALSE(view.DoFrameMessage(42));
}

TEST(VCellViewTest, ScrollBarsShowByModeAndContent)
{
	RecordingCellView view(3);
	view.ShowVScrollBars(true);
	view.SetAutoHideVScrollbars(true);
	view.ShowHScrollBars(true);
	view.SetAutoHideHScrollbars(true);
	view.DoColsWidthChanged(1);
	// 200 of rows overflow the pane, 120 of columns fit beside the bar.
	EXPECT_TRUE(view.IsVScrollBarsVisible());
	EXPECT_FALSE(view.IsHScrollBarsVisible());
	EXPECT_EQ(view.GetUserFrame()->GetWidth(), 200 - VPaneSplitter::kScrollBarThickness);
	view.SetCellRowCount(2);
	view.DoColsWidthChanged(1);
	EXPECT_FALSE(view.IsVScrollBarsVisible());
	view.SetAutoHideVScrollbars(false);
	EXPECT_TRUE(view.IsVScrollBarsVisible());
}

TEST(VCellViewTest, PaintingGoesThroughTheHooksInPaintOrder)
{
	RecordingCellView view(2, 1);
	view.SetCellRowCount(2);
	view.SetRowVisible(1, false);
	view.SetCellRowCount(3);
	VRecordingGraphicContext context;
	view.Draw(context);
	const std::vector<std::string> byRows = { "header 2,0", "locked 1,2", "locked 1,3", "footer 2,0", "prepare", "cell 2,2", "cell 2,3", "restore", "post" };
	auto sorted = [](std::vector<std::string> inCalls) {
		// Panes draw in their own order; within a pane the order is the paint order.
		std::vector<std::string> cells;
		for (const std::string& call : inCalls)
			if (call.rfind("cell", 0) == 0 || call.rfind("back", 0) == 0 || call == "prepare" || call == "restore")
				cells.push_back(call);
		return cells;
	};
	EXPECT_EQ(sorted(view.fCalls), (std::vector<std::string>{ "prepare", "back 2,2", "back 2,3", "cell 2,2", "cell 2,3", "restore" }));
	for (const std::string& call : byRows)
		EXPECT_NE(std::find(view.fCalls.begin(), view.fCalls.end(), call), view.fCalls.end()) << call;
	EXPECT_EQ(view.fCalls.back(), "post");
	// Every background before any content: row by row in paint order 0, column by column in 1.
	RecordingCellView wide(2);
	wide.SetCellRowCount(2);
	wide.SetPaintOrder(0);
	wide.Draw(context);
	EXPECT_EQ(sorted(wide.fCalls),
		(std::vector<std::string>{ "prepare", "back 1,1", "back 2,1", "back 1,2", "back 2,2", "cell 1,1", "cell 2,1", "cell 1,2", "cell 2,2", "restore" }));
	wide.fCalls.clear();
	wide.SetPaintOrder(1);
	wide.Draw(context);
	EXPECT_EQ(sorted(wide.fCalls),
		(std::vector<std::string>{ "prepare", "back 1,1", "back 1,2", "back 2,1", "back 2,2", "cell 1,1", "cell 1,2", "cell 2,1", "cell 2,2", "restore" }));
}

TEST(VCellViewTest, ASpanningRowDrawsItsFirstCellAcrossThePane)
{
	// Three columns of 40: row 2 spans them; the first column's cell is 120 wide and alone
	// draws a content, after every background, whatever the order.
	for (sLONG order : { 0, 1 }) {
		RecordingCellView view(3);
		view.SetCellRowCount(3);
		view.fSpanningRows = { 2 };
		view.SetPaintOrder(order);
		VRecordingGraphicContext context;
		view.Draw(context);
		EXPECT_EQ(view.fBackRects["1,2"].GetWidth(), 120) << order;
		EXPECT_EQ(view.fBackRects["1,1"].GetWidth(), 40) << order;
		EXPECT_EQ(view.fBackRects["3,2"].GetWidth(), 40) << order;
		const auto& calls = view.fCalls;
		const auto content = std::find(calls.begin(), calls.end(), "cell 1,2");
		ASSERT_NE(content, calls.end()) << order;
		EXPECT_EQ(std::find(calls.begin(), calls.end(), "cell 2,2"), calls.end()) << order;
		EXPECT_EQ(std::find(calls.begin(), calls.end(), "cell 3,2"), calls.end()) << order;
		EXPECT_EQ(std::find(content, calls.end(), "back 3,2"), calls.end()) << order;
	}
	// Scrolled so that the first column is out of sight, the spanning cell still meets the
	// pane and draws; columns out of sight draw nothing.
	RecordingCellView view(6);
	view.SetCellRowCount(3);
	view.fSpanningRows = { 2 };
	ASSERT_TRUE(view.Scroll(kScrollUnitPixel, 40, 0, false));
	VRecordingGraphicContext context;
	view.Draw(context);
	EXPECT_NE(std::find(view.fCalls.begin(), view.fCalls.end(), "cell 1,2"), view.fCalls.end());
	EXPECT_EQ(std::find(view.fCalls.begin(), view.fCalls.end(), "cell 1,1"), view.fCalls.end());
	EXPECT_NE(std::find(view.fCalls.begin(), view.fCalls.end(), "cell 3,1"), view.fCalls.end());
}

TEST(VCellViewTest, PressesReachTheHookOfTheirArea)
{
	RecordingCellView view(3, 1);
	auto press = [&](double inX, double inY) {
		view.fCalls.clear();
		VMouseEvent event;
		event.fWhere = { inX, inY };
		view.MouseDown(event);
		return view.fCalls;
	};
	EXPECT_EQ(press(50, 45), (std::vector<std::string>{ "press cell 2,2" }));
	EXPECT_EQ(press(10, 25), (std::vector<std::string>{ "press locked 1,1" }));
	EXPECT_EQ(press(90, 5), (std::vector<std::string>{ "press header 3,0" }));
	EXPECT_EQ(press(190, 5), (std::vector<std::string>{ "pre after header", "press header 4,0" }));
	EXPECT_EQ(press(50, 125), (std::vector<std::string>{ "press footer 2,0" }));
	// A pre-press hook that takes the press keeps it from the cell.
	view.fTakePress = true;
	EXPECT_TRUE(press(50, 45).empty());
}

TEST(VCellViewTest, TheResizeCursorShowsJustRightOfAColumnEdge)
{
	RecordingCellView view(3);
	VCellScrolledView* headers = view.GetFrame(kCellVGroupMain, kCellHGroupHeaders);
	VMouseEvent event;
	for (const auto& [x, cursor] : std::initializer_list<std::pair<double, sLONG>>{ { 39, kCellCursorStandard }, { 40, kCellCursorResizeColumn }, { 43, kCellCursorResizeColumn }, { 44, kCellCursorStandard } }) {
		headers->DoMouseMoved(event, { x, 5 });
		EXPECT_EQ(view.GetCurrentCursor(), cursor) << x;
	}
	view.SetColsSizeable(false);
	headers->DoMouseMoved(event, { 41, 5 });
	EXPECT_EQ(view.GetCurrentCursor(), kCellCursorStandard);
	// Over the cells: no special cursor.
	view.SetColsSizeable(true);
	view.GetUserFrame()->DoMouseMoved(event, { 41, 5 });
	EXPECT_EQ(view.GetCurrentCursor(), kCellCursorStandard);
}
