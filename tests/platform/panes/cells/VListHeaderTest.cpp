// The list header: items by identifier, hit tests on items and edges, edges and items dragged
// with the mouse held by the dragger, clicks, and drawing through the look or the owner.

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"
#include "platform/panes/cells/VFrameDragger.h"
#include "platform/panes/cells/VListHeader.h"

#include "support/ScriptedModalLoop.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

std::vector<std::string> Titles(const VListHeader& inHeader)
{
	std::vector<std::string> titles;
	for (sLONG i = 1; i <= inHeader.GetItemCount(); ++i)
		titles.push_back(inHeader.GetItem(i)->fTitle.ToUTF8());
	return titles;
}

class RecordingOwner : public IListHeaderOwner {
public:
	std::vector<std::string> fCalls;
	bool fAllowMoves = true;
	sLONG fDrawsItself = 0;

	bool DrawListHeaderItem(VListHeader&, sLONG inPosition, const VRect&) override { return inPosition == fDrawsItself; }
	void ListHeaderItemClicked(VListHeader&, sLONG inPosition, const VMouseEvent&, const VPoint&) override { fCalls.push_back("click " + std::to_string(inPosition)); }
	void ListHeaderItemResized(VListHeader&, sLONG inPosition, double inWidth) override { fCalls.push_back("width " + std::to_string(inPosition) + " " + std::to_string(int(inWidth))); }
	bool ListHeaderCanMoveItem(VListHeader&, sLONG, sLONG) override { return fAllowMoves; }
	void ListHeaderItemMoved(VListHeader&, sLONG inFrom, sLONG inTo) override { fCalls.push_back("moved " + std::to_string(inFrom) + " " + std::to_string(inTo)); }
};

// Counts the mouse events the server hands it, and those that come while a drag runs.
class RecordingSink : public IPaneEventSink {
public:
	void PostPaneEvent(const VPaneEvent& inEvent) override
	{
		const bool mouse = inEvent.fType == kMouseMovedEvent || inEvent.fType == kMouseUpEvent;
		fMouseEvents += mouse;
		fMouseEventsWhileDragging += mouse && VFrameDragger::GetTracking() != nullptr;
		fReleases += inEvent.fType == kMouseUpEvent;
	}
	int fMouseEvents = 0;
	int fMouseEventsWhileDragging = 0;
	int fReleases = 0;
};

// A header at (10, 5) of items A 50, B 60 and C 70 wide; presses and moves through the window
// server, one scripted step for each wait of a drag.
class ListHeaderTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		VWindowMgr::Get().Reset();
		fHeader.RemoveAllItems();
		fHeader.SetCoordsBy(10, 5, 300, 20);
		fA = fHeader.AppendItem(VString("A"), 50, true, true);
		fB = fHeader.AppendItem(VString("B"), 60, true, true);
		fC = fHeader.AppendItem(VString("C"), 70, true, true);
		fHeader.SetOwner(&fOwner);
	}
	void TearDown() override
	{
		fLoop.Reset();
		VWindowMgr::Get().Reset();
	}
	void Script(std::deque<std::function<void()>> inSteps) { fLoop.Script(std::move(inSteps)); }
	// The header's point x (y 10) in global coordinates.
	static VPoint Global(double inX) { return { inX + 10, 15 }; }
	static std::function<void()> Move(double inX)
	{
		return [inX] { VWindowMgr::Get().InjectMouseMoved(Global(inX)); };
	}
	static std::function<void()> Release(double inX)
	{
		return [inX] { VWindowMgr::Get().InjectMouseUp(Global(inX)); };
	}
	void Press(double inX, bool inButtonDown = true)
	{
		if (inButtonDown)
			VWindowMgr::Get().InjectMouseDown(Global(inX));
		VMouseEvent event;
		event.fWhere = { inX, 10 };
		event.fGlobal = Global(inX);
		fHeader.DoMouseDown(event, event.fWhere);
	}

	VListHeader fHeader;
	RecordingOwner fOwner;
	sLONG fA = 0;
	sLONG fB = 0;
	sLONG fC = 0;
	ScriptedModalLoop fLoop;
};

} // namespace

TEST_F(ListHeaderTest, ItemsAreFoundByTheirIdentifiersWhereverTheyMove)
{
	EXPECT_EQ(fHeader.GetItemCount(), 3);
	EXPECT_NE(fA, fB);
	const sLONG x = fHeader.InsertItem(2, VString("X"), 40, false, false);
	EXPECT_EQ(Titles(fHeader), (std::vector<std::string>{ "A", "X", "B", "C" }));
	// Positions outside the items are held to them.
	const sLONG last = fHeader.InsertItem(99, VString("Z"), 10, true, true);
	EXPECT_EQ(fHeader.GetItemPosition(last), 5);
	EXPECT_TRUE(fHeader.MoveItem(1, 4));
	EXPECT_EQ(Titles(fHeader), (std::vector<std::string>{ "X", "B", "C", "A", "Z" }));
	EXPECT_EQ(fHeader.GetItemPosition(fA), 4);
	EXPECT_EQ(fHeader.GetItemPosition(x), 1);
	EXPECT_FALSE(fHeader.MoveItem(0, 2));
	EXPECT_FALSE(fHeader.MoveItem(2, 6));
	EXPECT_TRUE(fHeader.RemoveItemByID(x));
	EXPECT_FALSE(fHeader.RemoveItemByID(x));
	EXPECT_EQ(fHeader.GetItemPosition(x), 0);
	EXPECT_EQ(fHeader.GetItemByID(x), nullptr);
	EXPECT_EQ(fHeader.GetItemByID(fB)->fTitle, VString("B"));
	// Widths stay within the limits; a maximum below the minimum is the minimum.
	fHeader.SetLimits(fB, 30, 45);
	EXPECT_EQ(fHeader.GetItemByID(fB)->fWidth, 45);
	fHeader.SetItemWidth(fB, 10);
	EXPECT_EQ(fHeader.GetItemByID(fB)->fWidth, 30);
	fHeader.SetLimits(fB, 40, 20);
	EXPECT_EQ(fHeader.GetItemByID(fB)->fMaxWidth, 40);
	EXPECT_EQ(fHeader.GetItemByID(fB)->fWidth, 40);
	fHeader.RemoveAllItems();
	EXPECT_EQ(fHeader.GetItemCount(), 0);
}

TEST_F(ListHeaderTest, ItemsAndEdgesAreHitWherePassedOverHiddenItems)
{
	// A hidden item between B and C takes no room.
	const sLONG hidden = fHeader.InsertItem(3, VString("H"), 20, true, true);
	fHeader.SetItemVisible(hidden, false);
	EXPECT_EQ(fHeader.GetItemRect(3), VRect());
	EXPECT_EQ(fHeader.GetItemRect(4), VRect::FromSize(110, 0, 70, 20));
	EXPECT_EQ(fHeader.GetItemsWidth(), 180);
	struct Case {
		double fX;
		sLONG fItem;
		sLONG fEdge;
	};
	const Case cases[] = {
		{ -1, 0, 0 }, { 0, 1, 0 }, { 25, 1, 0 }, { 46, 1, 0 }, { 47, 1, 1 }, { 50, 2, 1 }, { 53, 2, 1 }, { 54, 2, 0 },
		{ 107, 2, 2 }, { 110, 4, 2 }, { 113, 4, 2 }, { 114, 4, 0 }, { 177, 4, 4 }, { 180, 0, 4 }, { 183, 0, 4 }, { 184, 0, 0 },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(fHeader.FindItemAt(c.fX), c.fItem) << c.fX;
		EXPECT_EQ(fHeader.FindEdgeAt(c.fX), c.fEdge) << c.fX;
	}
	// Past the items a drop lands on the last one shown.
	EXPECT_EQ(fHeader.FindDropPosition(500), 4);
	EXPECT_EQ(fHeader.FindDropPosition(-20), 1);
	fHeader.SetItemsVisible(false);
	EXPECT_EQ(fHeader.FindItemAt(25), 0);
	EXPECT_EQ(fHeader.FindDropPosition(25), 0);
}

TEST_F(ListHeaderTest, AnEdgeFollowsThePointerWithinItsLimits)
{
	fHeader.SetLimits(fA, 30, 80);
	// Past the maximum and back, then past the minimum and back: the width changes again only
	// once the pointer is back where it reaches the limit.
	Script({ Move(70), Move(140), Move(125), Move(60), Move(0), Move(30), Move(45), Release(45) });
	Press(50);
	EXPECT_EQ(fOwner.fCalls, (std::vector<std::string>{ "width 1 70", "width 1 80", "width 1 60", "width 1 30", "width 1 45" }));
	EXPECT_EQ(fHeader.GetItemByID(fA)->fWidth, 45);
	EXPECT_EQ(VFrameDragger::GetTracking(), nullptr);
	// A press just right of an edge takes it too; an item that may not be resized is a click.
	fOwner.fCalls.clear();
	Script({ Move(122), Release(122) });
	Press(47); // the edge of A at 45
	EXPECT_EQ(fOwner.fCalls, (std::vector<std::string>{ "width 1 80" }));
	fOwner.fCalls.clear();
	fHeader.SetItemResizable(fA, false);
	fHeader.SetItemMovable(fA, false);
	Press(79);
	// Past the items a press is a click on none.
	Press(250);
	EXPECT_EQ(fOwner.fCalls, (std::vector<std::string>{ "click 1", "click 0" }));
}

TEST_F(ListHeaderTest, ADraggedItemMovesWhereReleasedUnlessRefusedOrCancelled)
{
	struct Case {
		const char* fName;
		std::deque<std::function<void()>> fSteps;
		bool fAllow;
		std::vector<std::string> fTitles;
		std::vector<std::string> fCalls;
	};
	Case cases[] = {
		{ "to C", { Move(40), Move(150), Release(150) }, true, { "B", "C", "A" }, { "moved 1 3" } },
		{ "past the items", { Move(400), Release(400) }, true, { "B", "C", "A" }, { "moved 1 3" } },
		{ "refused", { Move(150), Release(150) }, false, { "A", "B", "C" }, {} },
		{ "escape", { Move(150), [] { VWindowMgr::Get().InjectKey(27); } }, true, { "A", "B", "C" }, {} },
		{ "idle ends it", { Move(150) }, true, { "A", "B", "C" }, {} },
		// Under the threshold it is a click, released anywhere.
		{ "click", { Move(23), Release(23) }, true, { "A", "B", "C" }, { "click 1" } },
		{ "back home", { Move(150), Move(30), Release(30) }, true, { "A", "B", "C" }, {} },
	};
	for (Case& c : cases) {
		SetUp();
		fOwner.fCalls.clear();
		fOwner.fAllowMoves = c.fAllow;
		Script(std::move(c.fSteps));
		Press(20);
		EXPECT_EQ(Titles(fHeader), c.fTitles) << c.fName;
		EXPECT_EQ(fOwner.fCalls, c.fCalls) << c.fName;
		EXPECT_EQ(fHeader.GetDraggedItem(), 0) << c.fName;
		VWindowMgr::Get().InjectMouseUp(Global(0));
		TearDown();
	}
}

TEST_F(ListHeaderTest, TheDraggerHasTheMouseUntilTheRelease)
{
	RecordingSink sink;
	VWindowMgr::Get().SetEventSink(&sink);
	sLONG dragged = -1;
	sLONG target = -1;
	bool tracking = false;
	Script({ Move(100), Move(160),
		[&] {
			dragged = fHeader.GetDraggedItem();
			target = fHeader.GetDropTarget();
			tracking = VFrameDragger::GetTracking() != nullptr;
		},
		Release(160) });
	Press(20);
	// While it ran, the item showed where it would land and no mouse event reached the sink;
	// the release did once it was over.
	EXPECT_EQ(dragged, 1);
	EXPECT_EQ(target, 3);
	EXPECT_TRUE(tracking);
	EXPECT_EQ(sink.fMouseEventsWhileDragging, 0);
	EXPECT_EQ(sink.fReleases, 1);
	EXPECT_EQ(VWindowMgr::Get().GetEventSink(), &sink);
	VWindowMgr::Get().InjectMouseMoved(Global(10));
	EXPECT_EQ(sink.fMouseEvents, 2);
	// A press without the button down (its release came first) is a click; nothing runs.
	fOwner.fCalls.clear();
	Press(70, false);
	EXPECT_EQ(fOwner.fCalls, (std::vector<std::string>{ "click 2" }));
}

// A busy program handles a quick drag's press after the button came up again: the edge or
// the item goes where the button came up, as if every move had been seen.
TEST_F(ListHeaderTest, APressHandledAfterItsReleaseDragsToWhereTheButtonCameUp)
{
	struct Case {
		const char* fName;
		double fPress, fRelease;
		std::vector<std::string> fCalls;
		std::vector<std::string> fTitles;
	};
	const Case cases[] = {
		{ "an edge", 50, 90, { "width 1 90" }, { "A", "B", "C" } },
		{ "an item", 20, 150, { "moved 1 3" }, { "B", "C", "A" } },
		{ "a click", 20, 20, { "click 1" }, { "A", "B", "C" } },
	};
	for (const Case& c : cases) {
		SetUp();
		fOwner.fCalls.clear();
		VWindowMgr::Get().InjectMouseDown(Global(c.fPress));
		VWindowMgr::Get().InjectMouseUp(Global(c.fRelease));
		Press(c.fPress, false);
		EXPECT_EQ(fOwner.fCalls, c.fCalls) << c.fName;
		EXPECT_EQ(Titles(fHeader), c.fTitles) << c.fName;
		EXPECT_EQ(VFrameDragger::GetTracking(), nullptr) << c.fName;
		TearDown();
	}
}

TEST_F(ListHeaderTest, ItemsDrawTheirTitlesAndSortIndicatorsOrTheOwnersDrawing)
{
	fHeader.SetItemSortIndicator(fB, 2);
	fHeader.SetItemVisible(fC, false);
	auto draw = [&] {
		VRecordingGraphicContext context;
		fHeader.Draw(context);
		std::vector<std::string> texts;
		int polygons = 0;
		for (const VDrawCall& call : context.GetCalls()) {
			if (call.fOperation == "DrawText")
				texts.push_back(call.fText);
			polygons += call.fOperation == "FillPolygon";
		}
		return std::make_pair(texts, polygons);
	};
	auto [texts, polygons] = draw();
	EXPECT_EQ(texts, (std::vector<std::string>{ "A", "B" }));
	EXPECT_EQ(polygons, 1);
	// The owner drawing B leaves only A to the look.
	fOwner.fDrawsItself = 2;
	std::tie(texts, polygons) = draw();
	EXPECT_EQ(texts, (std::vector<std::string>{ "A" }));
	EXPECT_EQ(polygons, 0);
}
