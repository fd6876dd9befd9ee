// Finding items by their user data, tag and kind, and the walks' stack guard on deep lists.

#include "platform/base/VTask.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VGraphicContext.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/treeview/VTreeView.h"
#include "widgets/treeview/VTreeViewSelectionIterator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using ulmo::VRefPtr;
using ulmo::VString;
using ulmo::VValueBag;

namespace {

int sDesign = 0, sOther = 0;

// "plain" (design, no bag), "tagged" (design, X 7), "kinded" (design, X 7, Xl 3), and under
// "parent" (other): "child" (design, X 9).
VRefPtr<VTree> UserDataSample()
{
	VRefPtr<VTree> tree(new VTree, false);
	tree->InsertNewItem("plain", 1, 0, &sDesign);
	tree->InsertNewItem("tagged", 2, 0, &sDesign)->RetainedBag().SetLong("X", 7);
	VValueBag& kinded = tree->InsertNewItem("kinded", 3, 0, &sDesign)->RetainedBag();
	kinded.SetLong("X", 7);
	kinded.SetLong("Xl", 3);
	VRefPtr<VTreeItem> parent = tree->InsertNewItem("parent", 4, 0, &sOther);
	parent->GetSublist()->InsertNewItem("child", 41, 0, &sDesign)->RetainedBag().SetLong("X", 9);
	return tree;
}

std::string FoundText(const VRefPtr<VTreeItem>& inItem)
{
	return inItem ? inItem->GetText().ToUTF8() : std::string("none");
}

} // namespace

TEST(TreeViewWalks, ItemsAreFoundByUserDataTagAndKind)
{
	VRefPtr<VTree> tree = UserDataSample();
	struct Case {
		void* fData;
		int32_t fTag;
		bool fAnyTag;
		const char* fFound;
	};
	const Case cases[] = {
		{ &sDesign, 0, false, "plain" }, // no bag: tag 0
		{ &sDesign, 7, false, "tagged" },
		{ &sDesign, kTreeAnyTag, true, "plain" }, // any tag
		// -32744 is compared exactly at the top; sublists are searched with any-tag set.
		{ &sDesign, kTreeAnyTag, false, "child" },
		{ &sDesign, 9, false, "child" }, // depth first into the sublist
		{ &sOther, 9, false, "none" },
		{ nullptr, 0, false, "none" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(FoundText(FindTreeItemByUserData(tree.Get(), c.fData, c.fTag, c.fAnyTag)), c.fFound) << c.fTag << " " << c.fAnyTag;

	VRefPtr<VTree> flat(new VTree, false);
	flat->InsertNewItem("only", 1, 0, &sDesign)->RetainedBag().SetLong("X", 5);
	EXPECT_EQ(FoundText(FindTreeItemByUserData(flat.Get(), &sDesign, kTreeAnyTag, false)), "none");

	EXPECT_EQ(FoundText(FindTreeItemByUserDataAndKind(tree.Get(), &sDesign, 7, 3, false)), "kinded");
	EXPECT_EQ(FoundText(FindTreeItemByUserDataAndKind(tree.Get(), &sDesign, 7, 0, false)), "tagged"); // no "Xl": kind 0
	EXPECT_EQ(FoundText(FindTreeItemByUserDataAndKind(tree.Get(), &sDesign, 7, 4, false)), "none");
	EXPECT_EQ(FoundText(FindTreeItemByUserDataOnly(tree.Get(), &sOther)), "parent");
	EXPECT_EQ(FoundText(FindTreeItemByUserDataOnly(nullptr, &sOther)), "none");
}

// A chain of 900 levels, each expanded in the view: on the main task's stack every walk
// reaches the bottom; on a fiber of 48 KB the walks stop entering sublists when the stack
// runs low, and answer what they counted instead of running over the guard page.
TEST(TreeViewWalks, DeepWalksStopWhereTheStackRunsLow)
{
	constexpr int32_t kLevels = 900;
	VRefPtr<VTree> tree(new VTree, false);
	VRefPtr<VTree> list = tree;
	for (int32_t level = 1; level <= kLevels; ++level) {
		VRefPtr<VTreeItem> item = list->InsertNewItem("level", level);
		if (level < kLevels)
			list = item->GetSublist();
	}
	auto view = std::make_unique<VTreeView>(nullptr, nullptr, false, true);
	VTreeViewArea& area = *view->GetArea();
	area.SetTree(tree.Get());
	SetAllItemsCollapsed(tree.Get(), false, false, nullptr);

	EXPECT_EQ(area.CountVisibleRows(false), kLevels);
	EXPECT_EQ(FoundText(area.GetItemAtRow(kLevels)), "level");
	EXPECT_EQ(area.GetRowOfItem(FindTreeItemByReference(tree.Get(), kLevels).Get()), kLevels);
	EXPECT_GT(CheckFreeStackSize(), kTreePaintStackReserve);

	int32_t rows = -1;
	bool deepestFound = true, lastRowFound = true;
	VRefPtr<ulmo::VTask> fiber(new ulmo::VTask(48 * 1024, ulmo::eTaskStyleFiber, [&](ulmo::VTask*) {
		rows = area.CountVisibleRows(false);
		deepestFound = bool(FindTreeItemByReference(tree.Get(), kLevels));
		lastRowFound = bool(area.GetItemAtRow(kLevels));
		return 0;
	}),
		false);
	fiber->Run();
	ASSERT_TRUE(fiber->WaitForDeath(20000));
	EXPECT_GT(rows, 10);
	EXPECT_LT(rows, kLevels);
	EXPECT_FALSE(deepestFound);
	EXPECT_FALSE(lastRowFound);
	area.SetTree(nullptr);
}

// A paint far down a long list starts from the rows counted by earlier paints; a change above
// the visible part (an expansion, an insertion) moves the rows it shows as a paint from the
// top would.
TEST(TreeViewWalks, PaintsFarDownShowTheRowsAfterChangesAbove)
{
	VRefPtr<VTree> tree(new VTree, false);
	for (int32_t i = 1; i <= 3000; ++i) {
		VRefPtr<VTreeItem> item = tree->InsertNewItem(VString(("item " + std::to_string(i)).c_str()), i);
		if (i == 10)
			for (int32_t j = 1; j <= 4; ++j)
				item->GetSublist()->InsertNewItem(VString(("child " + std::to_string(j)).c_str()), -j);
	}
	auto view = std::make_unique<VTreeView>(nullptr, nullptr, false, true);
	VTreeViewArea& area = *view->GetArea();
	view->SetCoordsBy(0, 0, 200, 100);
	area.SetTree(tree.Get());
	view->UpdateLayout();
	area.UpdateRowHeightFromFont(nullptr);
	const int32_t height = area.GetRowHeight();
	auto firstDrawn = [&] {
		view->InvalidateRows();
		ulmo::VRecordingGraphicContext recording;
		view->Draw(recording);
		for (const ulmo::VDrawCall& call : recording.GetCalls())
			if (call.fOperation == "DrawText")
				return call.fText;
		return std::string();
	};
	// Down the list page by page, as a user scrolls: each paint starts from the last ones' counts.
	for (int32_t row = 100; row <= 2000; row += 100) {
		area.SetVirtualPos(0, double(row - 1) * height + 1);
		EXPECT_EQ(firstDrawn(), "item " + std::to_string(row)) << row;
	}
	area.GetExpansionState().SetCollapsed(tree->PeekItem(10), false);
	area.SetLayoutStale();
	EXPECT_EQ(firstDrawn(), "item 1996"); // four rows more above
	tree->InsertNewItem(VString("new"), 0, 0, nullptr, 1);
	EXPECT_EQ(firstDrawn(), "item 1995");
	area.SetTree(nullptr);
}
