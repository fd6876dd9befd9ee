/*
 * Drives a VTreeView and its area with mouse, keyboard, scroll, drop and list calls, then checks
 * events, selection, expansion and drawn texts. The fixture shows a sample list in the view,
 * installs a clock that moves only when a test moves it, and paints into a recording context whose
 * calls can be read back. Click and Key paint after their input, so the next step works on a fresh
 * layout. Rows count from 1 over the visible items, which means that expanding an item renumbers
 * those below it. Events are compared as whole lists, so their order matters too.
 */
#include "widgets/treeview/VTreeView.h"

#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "widgets/hierlist/VTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using ulmo::VKeyEvent;
using ulmo::VMouseButton;
using ulmo::VMouseEvent;
using ulmo::VPoint;
using ulmo::VRefPtr;
using ulmo::VString;

namespace {

// Stores action codes as event names, so that a failed comparison shows readable text, and counts
// the redraw and change calls.
class RecordingOwner : public ITreeViewOwner {
public:
	VString GetName() const override { return VString("list1"); }
	void TriggerAction(int32_t inCode) override { fEvents.push_back(GetTreeViewEventName(inCode)); }
	void InvalidateFormObject() override { ++fRedraws; }
	void IncrementChangeCounter() override { ++fChanges; }

	std::vector<std::string> fEvents;
	int fRedraws = 0;
	int fChanges = 0;
};

// Shared by the tests and not reset between them, so only differences between two readings mean
// anything.
uint32_t sTicks = 1000;
class VTestTreeViewClock final : public ITreeViewClock {
public:
	uint32_t GetTicks() override { return sTicks; }
};
VTestTreeViewClock sTestClock;

// alpha, beta (beta one, beta two, beta three), gamma, delta, bob, bee, beech
VRefPtr<VTree> SampleViewTree()
{
	VRefPtr<VTree> tree(new VTree, false);
	tree->InsertNewItem("alpha", 1);
	VRefPtr<VTreeItem> beta = tree->InsertNewItem("beta", 2);
	VRefPtr<VTree> sub = beta->GetSublist();
	sub->InsertNewItem("beta one", 21);
	sub->InsertNewItem("beta two", 22);
	sub->InsertNewItem("beta three", 23);
	// These five share reference 3, so a request for that reference can match several items; the
	// test of remembered selections expects gamma, the first of them.
	for (const char* text : { "gamma", "delta", "bob", "bee", "beech" })
		tree->InsertNewItem(text, 3);
	return tree;
}

// A tree view of 200 x 300 showing the sample list, painted once as a form would.
class TreeViewTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		TreeViewClockSlot().Install(&sTestClock);
		fView = std::make_unique<VTreeView>(nullptr, nullptr, false, true);
		fView->SetOwner(&fOwner);
		fView->SetCoordsBy(0, 0, 200, 300);
		Area().SetFontSize(12);
		// Forget passes the reference on to the fixture, which gives it back with the one Release
		// in TearDown.
		fTree = SampleViewTree().Forget();
		Area().SetTree(fTree);
		fView->UpdateLayout();
		Paint();
		// Whatever the set-up raised is dropped, so a test compares only the events it causes
		// itself.
		fOwner.fEvents.clear();
	}
	void TearDown() override
	{
		// The view is destroyed while its list and the test clock are still in place; only then
		// are these taken away.
		fView.reset();
		fTree->Release();
		TreeViewClockSlot().Install(nullptr);
	}

	VTreeViewArea& Area() { return *fView->GetArea(); }
	void Paint()
	{
		// Without this the texts and frames of earlier paints would be counted again.
		fRecording.ClearCalls();
		fView->Draw(fRecording);
	}
	std::vector<std::string> DrawnTexts() const
	{
		std::vector<std::string> texts;
		for (const ulmo::VDrawCall& call : fRecording.GetCalls()) {
			if (call.fOperation == "DrawText")
				texts.push_back(call.fText);
		}
		return texts;
	}
	// The middle of a row's expand box or text.
	VPoint PointOf(int32_t inRow, bool inBox)
	{
		// The row is laid out afresh for its rectangles, so the point follows expansions and
		// scrolling. The row must exist, as GetItemAtRow gives null past the last one.
		VTreeViewRow row;
		Area().LayoutRowOfItem(Area().GetItemAtRow(inRow).Get(), row, false);
		const ulmo::VRect& r = inBox ? row.fBoxRect : row.fTextRect;
		return { std::floor((r.fLeft + r.fRight) / 2), std::floor((r.fTop + r.fBottom) / 2) };
	}
	void Click(int32_t inRow, bool inBox = false, uint32_t inModifiers = 0, VMouseButton inButton = VMouseButton::kLeft)
	{
		// Only the press is sent, with no release; the click, selection and expansion events
		// compared below all come from it.
		Area().DoMouseDown(VMouseEvent{ PointOf(inRow, inBox), inButton, inModifiers, 1 }, PointOf(inRow, inBox));
		Paint();
	}
	void Key(uint32_t inCode, uint32_t inModifiers = 0)
	{
		VKeyEvent key;
		key.fKeyCode = inCode;
		key.fModifiers = inModifiers;
		Area().DoKeyDown(key);
		Paint();
	}
	void Type(const char* inText)
	{
		// Carries text but no key code. The clock then moves by one tick, so keys typed in a row
		// stay close enough together to build one search text.
		VKeyEvent key;
		key.fText = VString(inText);
		Area().DoKeyDown(key);
		++sTicks;
	}
	std::vector<int32_t> SelectedRows()
	{
		std::vector<int32_t> rows;
		// Gives the rows in the order of selection, not sorted; a selected item hidden under a
		// collapsed one would show as row 0.
		for (int32_t i = 1; i <= Area().GetSelection().GetCount(); ++i)
			rows.push_back(Area().GetRowOfItem(Area().GetSelection().GetItem(i).Get()));
		return rows;
	}
	using Events = std::vector<std::string>;

	RecordingOwner fOwner;
	std::unique_ptr<VTreeView> fView;
	VTree* fTree = nullptr; // held; released at the end
	ulmo::VRecordingGraphicContext fRecording;
};

} // namespace

TEST(TreeViewSelection, SelectingFollowsTheMultipleByte)
{
	VRefPtr<VTree> tree = SampleViewTree();
	VTreeItem* a = tree->PeekItem(1);
	VTreeItem* b = tree->PeekItem(2);
	VTreeViewSelection selection;
	selection.SetSelected(a, true);
	// With multiple selection off, selecting b replaces a, so the count stays at 1.
	selection.SetSelected(b, true);
	ASSERT_EQ(selection.GetCount(), 1);
	EXPECT_EQ(selection.GetLastItem().Get(), b);
	selection.Toggle(b);
	EXPECT_EQ(selection.GetCount(), 0);

	selection.SetMultiple(true);
	selection.SetSelected(a, true);
	selection.SetSelected(b, true);
	selection.SetSelected(a, true); // moves to the end
	ASSERT_EQ(selection.GetCount(), 2);
	EXPECT_EQ(selection.GetItem(1).Get(), b);
	EXPECT_EQ(selection.GetItem(2).Get(), a);
	EXPECT_EQ(selection.GetItemReference(2), 1);
	// Positions run from 1 to the count: past the end the reference is 0, and position 0 gives a
	// null item.
	EXPECT_EQ(selection.GetItemReference(3), 0);
	EXPECT_FALSE(selection.GetItem(0));

	// An item taken out of the list, with its sublist, leaves; the others keep their order.
	VTreeItem* inner = b->PeekSublist()->PeekItem(2);
	selection.SetSelected(inner, true);
	// Keeps b and its sublist alive after the removal, since the selection is still to be compared
	// against the list.
	VRefPtr<VTreeItem> keep(b);
	tree->RemoveItem(b, true);
	// Both b and its child leave, because neither can be reached from the list any longer; a
	// stays. Purging against a null list empties the selection.
	selection.Purge(tree.Get());
	ASSERT_EQ(selection.GetCount(), 1);
	EXPECT_EQ(selection.GetItem(1).Get(), a);
	selection.Purge(nullptr);
	EXPECT_EQ(selection.GetCount(), 0);
}

TEST(TreeViewExpansionState, EntriesOnlyWhereTheViewDiffers)
{
	VRefPtr<VTree> tree = SampleViewTree();
	VTreeItem* beta = tree->PeekItem(2);
	ASSERT_TRUE(beta->IsCollapsed()); // items start collapsed
	VTreeViewStateManager state;
	// The item is collapsed already, so the view agrees with it and nothing is stored. An entry
	// appears on expanding and goes again once the two agree.
	state.SetCollapsed(beta, true);
	EXPECT_EQ(state.CountEntries(), 0u);
	state.SetCollapsed(beta, false);
	EXPECT_EQ(state.CountEntries(), 1u);
	EXPECT_FALSE(state.IsCollapsed(beta));
	EXPECT_TRUE(beta->IsCollapsed()); // the item's own flag is untouched
	state.SetCollapsed(beta, true);
	EXPECT_EQ(state.CountEntries(), 0u);

	state.SetCollapsed(beta, false);
	VTreeViewStateManager copy;
	copy.CopyFrom(state);
	EXPECT_FALSE(copy.IsCollapsed(beta));
	VRefPtr<VTreeItem> keep(beta);
	tree->RemoveItem(beta, true);
	copy.Purge(tree.Get());
	EXPECT_EQ(copy.CountEntries(), 0u);
}

TEST_F(TreeViewTest, RowHeightFromTheFontOrTheListsLineHeight)
{
	// The height is the font's line height rounded up plus 5, unless the list's line height is
	// larger; with 30 set below, seven rows make 210.
	int32_t fromFont = int32_t(std::ceil(ulmo::VFont(ulmo::VFont().GetFamily(), 12).GetLineHeight())) + 5;
	EXPECT_EQ(Area().GetRowHeight(), std::max(fromFont, fTree->GetLineHeight()));
	fTree->SetLineHeight(30);
	Paint();
	EXPECT_EQ(Area().GetRowHeight(), 30);
	EXPECT_EQ(fView->GetVerticalScrollStep(), 30);
	EXPECT_EQ(Area().GetVirtualHeight(), 30 * 7);
}

TEST_F(TreeViewTest, PaintDrawsTheVisibleRowsAndCutsTextsAtACarriageReturn)
{
	fTree->PeekItem(1)->SetText("first\rsecond");
	// Nothing stands before the carriage return, so this row draws no text: six texts are drawn
	// while seven rows are stored.
	fTree->PeekItem(3)->SetText("\rhidden");
	Paint();
	EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{ "first", "beta", "delta", "bob", "bee", "beech" }));
	// The stored rows are drawn again from the cache.
	EXPECT_TRUE(Area().IsRowCacheUsable());
	EXPECT_EQ(Area().GetStoredRows().size(), 7u);
	Paint();
	EXPECT_EQ(DrawnTexts().size(), 6u);
}

TEST_F(TreeViewTest, SelectedTextsInTheSelectionsColourOthersInTheViews)
{
	fView->SetOnDuty(true);
	Area().SetTextColor(ulmo::VColor::FromRGB(0x102030));
	fTree->PeekItem(4)->SetColor(0x00AA00);
	Click(3);
	std::vector<std::pair<std::string, ulmo::VColor>> drawn;
	for (const ulmo::VDrawCall& call : fRecording.GetCalls()) {
		if (call.fOperation == "DrawText")
			drawn.emplace_back(call.fText, call.fColor);
	}
	// One text per visible row, so index 1 is row 2, beta, and index 3 is delta with its own
	// colour.
	ASSERT_EQ(drawn.size(), 7u);
	EXPECT_EQ(drawn[1].second, ulmo::VColor::FromRGB(0x102030));
	EXPECT_EQ(drawn[2].second, ulmo::kWhiteColor); // gamma, selected in an active view
	EXPECT_EQ(drawn[3].second, ulmo::VColor::FromRGB(0x00AA00)); // its own colour
	EXPECT_EQ(drawn[4].second, ulmo::VColor::FromRGB(0x102030));
}

TEST_F(TreeViewTest, FlatListsHaveNoBoxesUntilAnItemHasChildren)
{
	VRefPtr<VTree> flat(new VTree, false);
	flat->InsertNewItem("one", 1);
	VRefPtr<VTreeItem> two = flat->InsertNewItem("two", 2);
	Area().SetTree(flat.Get());
	Paint();
	EXPECT_EQ(Area().GetIndentationStep(), 3);
	EXPECT_EQ(Area().GetBoxWidth(), 0);
	// The first child switches the whole list from a step of 3 without boxes to a step of 15 with
	// boxes 16 wide; the paint that follows brings in the new sizes.
	two->GetSublist()->InsertNewItem("child", 3);
	Paint();
	EXPECT_EQ(Area().GetIndentationStep(), 15);
	EXPECT_EQ(Area().GetBoxWidth(), 16);
	EXPECT_EQ(Area().GetBoxHeight(), 16);
}

TEST_F(TreeViewTest, BoxClickExpandsSelectsAndClicksInThatOrder)
{
	Click(2, true);
	EXPECT_EQ(fOwner.fEvents, (Events{ "onExpand", "onSelectionChange", "onClick" }));
	EXPECT_EQ(Area().CountVisibleRows(false), 7 + 3);
	// After the click the list names this area as its current display link, under the owner's
	// name.
	EXPECT_EQ(fTree->GetCurrentDisplayLinkName().ToUTF8(), "list1");
	EXPECT_EQ(fTree->GetCurrentDisplayLink(), static_cast<IDisplayLink*>(&Area()));
	fOwner.fEvents.clear();
	// Already the sole selection: no selection event.
	Click(2, true);
	EXPECT_EQ(fOwner.fEvents, (Events{ "onCollapse", "onClick" }));
	fOwner.fEvents.clear();
	Click(1);
	Click(1);
	EXPECT_EQ(fOwner.fEvents, (Events{ "onSelectionChange", "onClick", "onClick" }));
}

TEST_F(TreeViewTest, ClicksBesideTheRowsAndInTheIndentation)
{
	Click(2, true);
	fOwner.fEvents.clear();
	// Left of a nested item's box: nothing.
	VPoint inIndent{ 5, PointOf(3, false).fY };
	Area().DoMouseDown(VMouseEvent{ inIndent, VMouseButton::kLeft, 0, 1 }, inIndent);
	EXPECT_TRUE(fOwner.fEvents.empty());
	EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{ 2 }));
	// Below the rows: the selection goes.
	VPoint below{ 50, 290 };
	Area().DoMouseDown(VMouseEvent{ below, VMouseButton::kLeft, 0, 1 }, below);
	EXPECT_EQ(fOwner.fEvents, (Events{ "onSelectionChange", "onClick" }));
	EXPECT_EQ(Area().GetSelection().GetCount(), 0);
	fOwner.fEvents.clear();
	// A right click on an unselected item selects it.
	Click(4, false, 0, VMouseButton::kRight);
	EXPECT_EQ(fOwner.fEvents, (Events{ "onSelectionChange", "onClick" }));
	EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{ 4 }));
}

TEST_F(TreeViewTest, ShiftClickSelectsTowardsTheAnchor)
{
	Click(2, true);
	Area().GetSelection().Clear();
	Area().GetSelection().SetMultiple(true);
	Click(7);
	// The range is selected from the clicked row towards the anchor, row 7. The anchor is selected
	// again last and so remains the last item, ready for the next range.
	Click(3, false, ulmo::kShiftKey);
	EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{ 3, 4, 5, 6, 7 }));
	// An empty selection: the anchor is row 0, so the range runs up to row 1.
	Area().GetSelection().Clear();
	Click(4, false, ulmo::kShiftKey);
	EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{ 4, 3, 2, 1 }));
	// Without multiple selection the range ends as the anchor alone.
	Area().GetSelection().SetMultiple(false);
	Area().GetSelection().Clear();
	Click(4, false, ulmo::kShiftKey);
	// Rows 4, 3, 2 and 1 are selected in turn, each replacing the one before, which leaves row 1.
	EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{ 1 }));
	// Control toggles one item.
	Click(4, false, ulmo::kControlKey);
	EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{ 4 }));
}

TEST_F(TreeViewTest, ExclusiveExpansionByClickNotByKey)
{
	VTreeItem* alpha = fTree->PeekItem(1);
	// Alpha needs a child, or there would be nothing to expand and collapse.
	alpha->GetSublist()->InsertNewItem("alpha one", 11);
	VTreeItem* beta = fTree->PeekItem(2);
	beta->SetExclusiveExpansion(true);
	Paint();
	Click(1, true); // alpha expanded
	Click(3, true); // beta, now row 3, expanded: alpha collapses
	EXPECT_TRUE(Area().GetExpansionState().IsCollapsed(alpha));
	EXPECT_FALSE(Area().GetExpansionState().IsCollapsed(beta));
	// Alpha is not exclusive, so opening it leaves beta open; beta stands in row 3 again and the
	// next click closes it.
	Click(1, true); // alpha again
	Click(3, true); // beta collapsed
	fOwner.fEvents.clear();
	Key(ulmo::kFrameKeyRight); // beta is the keyboard item: expanded, alpha stays
	EXPECT_EQ(fOwner.fEvents, (Events{ "onClick", "onExpand" }));
	EXPECT_FALSE(Area().GetExpansionState().IsCollapsed(alpha));
	EXPECT_FALSE(Area().GetExpansionState().IsCollapsed(beta));
	Key(ulmo::kFrameKeyLeft);
	EXPECT_TRUE(Area().GetExpansionState().IsCollapsed(beta));
}

TEST_F(TreeViewTest, ArrowKeysMoveAndExtendTheSelection)
{
	Key(ulmo::kFrameKeyDown); // nothing selected: nothing
	EXPECT_TRUE(fOwner.fEvents.empty());
	Click(1);
	fOwner.fEvents.clear();
	Key(ulmo::kFrameKeyUp); // first row: nothing
	EXPECT_TRUE(fOwner.fEvents.empty());
	Key(ulmo::kFrameKeyDown);
	// Keys report the click before the selection change, the reverse of a mouse click.
	EXPECT_EQ(fOwner.fEvents, (Events{ "onClick", "onSelectionChange" }));
	EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{ 2 }));
	Area().GetSelection().SetMultiple(true);
	// Shift adds the next row to the selection, whereas End without it replaces both rows by the
	// last.
	Key(ulmo::kFrameKeyDown, ulmo::kShiftKey);
	EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{ 2, 3 }));
	Key(ulmo::kFrameKeyEnd);
	EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{ 7 }));
	Key(ulmo::kFrameKeyDown); // last row: nothing
	EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{ 7 }));
	Key(ulmo::kFrameKeyHome);
	EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{ 1 }));
	fOwner.fEvents.clear();
	Key(ulmo::kFrameKeyDelete);
	Key(ulmo::kFrameKeyReturn); // Return-key mode 0
	EXPECT_EQ(fOwner.fEvents, (Events{ "onDeleteAction" }));
	Area().SetReturnKeyMode(2);
	Key(ulmo::kFrameKeyReturn);
	EXPECT_EQ(fOwner.fEvents, (Events{ "onDeleteAction", "onDoubleClick" }));
}

TEST_F(TreeViewTest, TypeAheadFindsLaterItemsAndRestartsAfterAPause)
{
	// The search starts below the selected item: from gamma, b finds bob, although beta stands
	// higher up. Then "be" no longer fits bob and moves on to bee.
	Click(3); // gamma
	Type("b");
	EXPECT_EQ(Area().GetSelection().GetLastItem()->GetText().ToUTF8(), "bob");
	Type("e");
	EXPECT_EQ(Area().GetSelection().GetLastItem()->GetText().ToUTF8(), "bee");
	Type("e"); // "bee" still begins with "bee"
	EXPECT_EQ(Area().GetSelection().GetLastItem()->GetText().ToUTF8(), "bee");
	// With the tick added by Type, 32 ticks have passed since the last key, so the text starts
	// anew. A new search begins after the current item, which is why b gives beech and not bee
	// again.
	sTicks += 31;
	Type("b");
	EXPECT_EQ(Area().GetSelection().GetLastItem()->GetText().ToUTF8(), "beech");
	Type("x"); // "bx": nothing; the buffer empties
	EXPECT_EQ(Area().GetSelection().GetLastItem()->GetText().ToUTF8(), "beech");
	// The failed "bx" was dropped, so this searches for "a" alone; with the old text kept it would
	// look for "bxa".
	Type("a"); // wraps around to the top
	EXPECT_EQ(Area().GetSelection().GetLastItem()->GetText().ToUTF8(), "alpha");
}

TEST_F(TreeViewTest, ListChangesPruneTheStateAndCountChanges)
{
	Click(2, true);
	VTreeItem* betaTwo = fTree->PeekItem(2)->PeekSublist()->PeekItem(2);
	Area().GetSelection().SetSelected(betaTwo, true);
	int changes = fOwner.fChanges;
	// Holds the item beyond its removal, so the pointer passed to RemoveItem stays valid
	// throughout the notifications.
	VRefPtr<VTreeItem> beta = fTree->GetItem(2);
	fTree->RemoveItem(beta.Get(), true); // codes 2 and 3
	EXPECT_EQ(Area().GetSelection().GetCount(), 0);
	EXPECT_EQ(Area().GetExpansionState().CountEntries(), 0u);
	// The removal sends two notifications, yet counts as one change.
	EXPECT_EQ(fOwner.fChanges, changes + 1);
	EXPECT_TRUE(Area().IsLayoutStale());
	Paint();
	EXPECT_EQ(Area().CountVisibleRows(false), 6);

	// Remembered selection requests are applied on code 5.
	fTree->SetMultipleSelection(true);
	fTree->AddSelectedReference(3);
	// Setting the value it already has still notifies the view, which is enough to apply the
	// waiting reference; the reference is used up by that.
	fTree->SetLineHeight(fTree->GetLineHeight()); // code 5
	EXPECT_EQ(Area().GetSelection().GetLastItem()->GetText().ToUTF8(), "gamma");
	EXPECT_EQ(fTree->CountSelectedReferences(), 0);
}

TEST_F(TreeViewTest, LookupsAndScrolling)
{
	int32_t h = Area().GetRowHeight();
	// Without the row cache the lookups below have to find their rows from the list.
	Area().SetRowCacheEnabled(false);
	int32_t level = 0, row = 0;
	VRefPtr<VTreeItem> item = Area().GetItemAtY(fTree, level, row, 3.0 * h);
	EXPECT_EQ(row, 3); // the boundary of rows 3 and 4 gives row 3
	EXPECT_EQ(item->GetText().ToUTF8(), "gamma");
	EXPECT_FALSE(Area().GetItemAtRow(8));
	EXPECT_EQ(Area().GetRowOfItem(fTree->PeekItem(2)->PeekSublist()->PeekItem(1)), 0); // hidden

	// Scrolling to a row already shown does nothing unless to top.
	fView->SetCoordsBy(0, 0, 200, 2 * h);
	Area().ScrollToRow(2, false);
	EXPECT_EQ(Area().GetVirtualY(), 0);
	Area().ScrollToRow(5, false);
	// The view holds two rows, so row 5 is brought to the bottom edge: rows 4 and 5 show, with
	// three rows above. Asked for at the top, it has four rows above, hence 4 * h.
	EXPECT_EQ(Area().GetVirtualY(), 3 * h);
	Area().ScrollToRow(5, true);
	EXPECT_EQ(Area().GetVirtualY(), 4 * h);
	Area().ScrollToRow(1, false);
	EXPECT_EQ(Area().GetVirtualY(), 0);
}

TEST(TreeViewScrolling, RequestsBeforeTheLayoutWaitForThePaint)
{
	VTreeView view(nullptr, nullptr, false, true);
	VRefPtr<VTree> tree = SampleViewTree();
	view.SetCoordsBy(0, 0, 200, 40);
	view.GetArea()->SetTree(tree.Get());
	EXPECT_FALSE(view.Scroll(1, 0, 1, true));
	// The two requests are not added up: 2 steps give two row heights, not three.
	EXPECT_FALSE(view.Scroll(1, 0, 2, true)); // only the last one counts
	ulmo::VRecordingGraphicContext context;
	view.Draw(context);
	EXPECT_EQ(view.GetArea()->GetVirtualY(), 2 * view.GetArea()->GetRowHeight());
}

TEST_F(TreeViewTest, AdditionalTextCutsTheMainTextAndItsTipShowsItAll)
{
	VTreeItem* alpha = fTree->PeekItem(1);
	alpha->SetText("a rather long text that cannot fit beside the other");
	alpha->SetAdditionalText("extra text here");
	Paint();
	const VTreeViewRow& row = Area().GetStoredRows().front();
	EXPECT_TRUE(row.fTruncated);
	// The main text must end before the additional text, with 3 more units kept free between them.
	EXPECT_LE(row.fTextRect.fRight, row.fTextArea.fRight - row.fAdditionalWidth - 3);
	ulmo::VRect rect;
	VString tip;
	VPoint over{ row.fTextRect.fLeft + 4, row.fTextRect.fTop + 4 };
	ASSERT_TRUE(Area().GetTipAtPoint(over, rect, tip));
	EXPECT_EQ(tip.ToUTF8(), "a rather long text that cannot fit beside the other");
	// An item that fits and has no tip of its own shows none.
	VPoint second{ 40, Area().GetStoredRows()[1].fTextRect.fTop + 4 };
	EXPECT_FALSE(Area().GetTipAtPoint(second, rect, tip));
}

TEST_F(TreeViewTest, RevealingAnItemExpandsOnlyThisView)
{
	VTreeItem* betaTwo = fTree->PeekItem(2)->PeekSublist()->PeekItem(2);
	// The sublist holds the new item, so the plain pointer outlives the temporary reference
	// returned here.
	VTreeItem* deep = betaTwo->GetSublist()->InsertNewItem("deep", 99).Get();
	VTreeView other(nullptr, nullptr, false, true);
	other.GetArea()->SetTree(fTree);
	Area().ExpandAncestors(deep);
	EXPECT_GT(Area().GetRowOfItem(deep), 0);
	// Opening beta and beta two is stored in the first view only, so for the second one the item
	// is still hidden and has row 0.
	EXPECT_EQ(other.GetArea()->GetRowOfItem(deep), 0);
	EXPECT_EQ(FindTreeItemByReference(fTree, 99).Get(), deep);
	EXPECT_EQ(GetItemAtDepthFirstPosition(fTree, 5, false).Get(), deep);
	// True skips sublists collapsed by the items' own flags; the first view has opened beta, but
	// that does not count here. False goes through them: alpha, beta, beta one, beta two, deep.
	EXPECT_EQ(GetItemAtDepthFirstPosition(fTree, 3, true)->GetText().ToUTF8(), "gamma");
	EXPECT_EQ(FindTreeViewOfList(fTree, VString("list1"), false), &Area());
}

TEST_F(TreeViewTest, DropsTrackTheItemUnderTheMouse)
{
	// The view's window content starts at the global point (0, 0) without a window.
	int32_t h = Area().GetRowHeight();
	VMouseEvent over;
	// 2.5 row heights is the middle of the third row, which spans 2 to 3.
	over.fGlobal = { 40, 2.5 * h }; // row 3
	int32_t effect = 2;
	Area().ClearDragItems(over);
	Area().TrackDragOver(over, effect);
	EXPECT_EQ(effect, 2);
	ASSERT_TRUE(Area().GetDragOverItem());
	EXPECT_EQ(Area().GetDragOverItem()->GetText().ToUTF8(), "gamma");
	int32_t row = 0, column = 0;
	Area().GetDropRow(row, column);
	EXPECT_EQ(row, 3);
	EXPECT_EQ(column, -1);
	// The drag-over item's text is framed in dark blue.
	Paint();
	bool framed = false;
	for (const ulmo::VDrawCall& call : fRecording.GetCalls())
		framed = framed || (call.fOperation == "FrameRect" && call.fColor == ulmo::VColor{ 0, 0, 128, 255 });
	EXPECT_TRUE(framed);
	Area().AcceptDrop(over, effect);
	EXPECT_FALSE(Area().GetDragOverItem());
	// The drop ends the drag-over mark, but the row it hit can still be asked for afterwards.
	Area().GetDropRow(row, column);
	EXPECT_EQ(row, 3);

	// Below the last row: no drop item, row -1; outside the view: effect 0.
	VMouseEvent below;
	// Still inside the view, which is 300 high, so the effect stays 2 although no row is hit. At x
	// 250 the point is beyond the width of 200 and the effect becomes 0.
	below.fGlobal = { 40, 290 };
	Area().AcceptDrop(below, effect);
	EXPECT_FALSE(Area().GetDropItem());
	Area().GetDropRow(row, column);
	EXPECT_EQ(row, -1);
	EXPECT_EQ(effect, 2);
	VMouseEvent outside;
	outside.fGlobal = { 250, 20 };
	Area().AcceptDrop(outside, effect);
	EXPECT_EQ(effect, 0);
}

TEST_F(TreeViewTest, PageKeysAndSelectAll)
{
	int32_t h = Area().GetRowHeight();
	fView->SetCoordsBy(0, 0, 200, 3 * h);
	Click(2, true); // ten rows now
	Click(1);
	fOwner.fEvents.clear();
	Key(ulmo::kFrameKeyPageDown);
	// The view holds three rows and moves by as many, so rows 4 to 6 show and the last of them is
	// selected.
	EXPECT_EQ(Area().GetVirtualY(), 3 * h);
	EXPECT_EQ(fOwner.fEvents, (Events{ "onSelectionChange" }));
	EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{ 6 })); // the row at the new bottom edge
	Key(ulmo::kFrameKeyPageUp);
	EXPECT_EQ(Area().GetVirtualY(), 0);
	EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{ 1 }));

	Area().SelectAllItems(fTree);
	EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{ 10 })); // one item without multiple selection
	Area().GetSelection().SetMultiple(true);
	Area().SelectAllItems(fTree);
	EXPECT_EQ(Area().GetSelection().GetCount(), 10);
	// Row 10 was selected already and moves to the end when its turn comes, so the selection is in
	// list order.
	EXPECT_EQ(SelectedRows().front(), 1);
}
