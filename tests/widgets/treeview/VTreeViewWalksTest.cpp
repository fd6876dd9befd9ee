// Finding items by their user data, tag and kind, and the walks' stack guard on deep lists.

#include "platform/base/VTask.h"
#include "platform/base/VValueBag.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/treeview/VTreeView.h"
#include "widgets/treeview/VTreeViewSelectionIterator.h"

#include <gtest/gtest.h>

#include <memory>

using ulmo::VRefPtr;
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

std::string TextOf(const VRefPtr<VTreeItem>& inItem)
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
		EXPECT_EQ(TextOf(FindTreeItemByUserData(tree.Get(), c.fData, c.fTag, c.fAnyTag)), c.fFound) << c.fTag << " " << c.fAnyTag;

	VRefPtr<VTree> flat(new VTree, false);
	flat->InsertNewItem("only", 1, 0, &sDesign)->RetainedBag().SetLong("X", 5);
	EXPECT_EQ(TextOf(FindTreeItemByUserData(flat.Get(), &sDesign, kTreeAnyTag, false)), "none");

	EXPECT_EQ(TextOf(FindTreeItemByUserDataAndKind(tree.Get(), &sDesign, 7, 3, false)), "kinded");
	EXPECT_EQ(TextOf(FindTreeItemByUserDataAndKind(tree.Get(), &sDesign, 7, 0, false)), "tagged"); // no "Xl": kind 0
	EXPECT_EQ(TextOf(FindTreeItemByUserDataAndKind(tree.Get(), &sDesign, 7, 4, false)), "none");
	EXPECT_EQ(TextOf(FindTreeItemByUserDataOnly(tree.Get(), &sOther)), "parent");
	EXPECT_EQ(TextOf(FindTreeItemByUserDataOnly(nullptr, &sOther)), "none");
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
	EXPECT_EQ(TextOf(area.GetItemAtRow(kLevels)), "level");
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
