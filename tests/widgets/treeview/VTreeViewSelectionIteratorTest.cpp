/*
 * Checks the lookup, selection and collapse functions of a VTree in two situations. With no view
 * on the list, the list's own flags and remembered references answer; once Show has put a
 * VTreeView on it, the view's expansion state and selection do. The tests share one fixture list
 * and choose their situation by calling Show or not. The last test walks a view's selection with
 * the iterator, which reaches the view through the list and the owner's name.
 */
#include "widgets/treeview/VTreeViewSelectionIterator.h"

#include "widgets/hierlist/VTree.h"
#include "widgets/treeview/VTreeView.h"

#include <gtest/gtest.h>

#include <memory>

using ulmo::VRefPtr;
using ulmo::VString;

namespace {

class NamedOwner : public ITreeViewOwner {
public:
	VString GetName() const override { return VString("tree1"); }
	void TriggerAction(int32_t) override {}
	void InvalidateFormObject() override { ++fRedraws; }
	void IncrementChangeCounter() override {}
	int fRedraws = 0;
};

// a, b (b1, b2 (b21)), c
VTree* NewSample()
{
	VTree* tree = new VTree;
	tree->InsertNewItem("a", 1);
	VRefPtr<VTreeItem> b = tree->InsertNewItem("b", 2);
	b->GetSublist()->InsertNewItem("b1", 21);
	VRefPtr<VTreeItem> b2 = b->GetSublist()->InsertNewItem("b2", 22);
	b2->GetSublist()->InsertNewItem("b21", 221);
	tree->InsertNewItem("c", 3);
	return tree;
}

class TreeViewLookupsTest : public ::testing::Test {
protected:
	void SetUp() override { fTree = NewSample(); }
	void TearDown() override
	{
		// The view goes first, so the list is still alive while the view lets go of it; the
		// fixture's own reference is given up afterwards.
		fView.reset();
		fTree->Release();
	}
	void Show()
	{
		fView = std::make_unique<VTreeView>(nullptr, nullptr, false, true);
		fView->SetOwner(&fOwner);
		fView->SetCoordsBy(0, 0, 200, 200);
		fView->GetArea()->SetTree(fTree);
		fView->UpdateLayout();
		// Nothing is painted in these tests, so the row height is worked out here; the lookup at
		// 1.5 row heights depends on it.
		fView->GetArea()->UpdateRowHeightFromFont(nullptr);
	}
	VTreeItem* B2() { return fTree->PeekItem(2)->PeekSublist()->PeekItem(2); }
	VTreeItem* B21() { return B2()->PeekSublist()->PeekItem(1); }

	VTree* fTree = nullptr;
	NamedOwner fOwner;
	std::unique_ptr<VTreeView> fView;
};

} // namespace

TEST_F(TreeViewLookupsTest, WithoutAViewTheListAnswers)
{
	EXPECT_EQ(CountVisibleItems(fTree, false, nullptr), 3);
	// Depth first the positions are a 1, b 2, b1 3, b2 4, b21 5, c 6, although the count above
	// gives only the three top-level rows.
	EXPECT_EQ(GetVisibleItem(fTree, 4, false, nullptr)->GetText().ToUTF8(), "b2"); // collapsed items counted
	EXPECT_EQ(GetVisiblePosition(fTree, B21(), false, nullptr), 5);
	EXPECT_FALSE(IsItemCollapsed(fTree, B2(), false, nullptr));
	EXPECT_TRUE(IsItemCollapsed(fTree, nullptr, false, nullptr));
	EXPECT_FALSE(GetSelectedItemOfTree(fTree, false, nullptr));

	// Selecting only remembers the reference for a later view.
	SelectTreeItem(fTree, fTree->PeekItem(3), false, nullptr, true);
	EXPECT_EQ(fTree->CountSelectedReferences(), 1);
	EXPECT_EQ(fTree->GetSelectedReference(1), 3);
	SelectTreeItem(fTree, fTree->PeekItem(1), true, nullptr, true); // no default: nothing
	EXPECT_EQ(fTree->GetSelectedReference(1), 3);

	// Expanding opens the ancestors; collapsing sets the item's flag only.
	SetItemCollapsed(fTree, B21(), false, false, nullptr);
	EXPECT_FALSE(B2()->IsCollapsed());
	EXPECT_FALSE(fTree->PeekItem(2)->IsCollapsed());
	SetItemCollapsed(fTree, B2(), true, false, nullptr);
	EXPECT_TRUE(B2()->IsCollapsed());
	EXPECT_FALSE(fTree->PeekItem(2)->IsCollapsed());

	EXPECT_EQ(CountItemsDepthFirst(fTree, true), 6);
	EXPECT_EQ(CountItemsDepthFirst(fTree, false), 5); // b2 collapsed
	// True skips collapsed sublists here, while in the count above it includes them: a, b, b1 and
	// b2 come before c, and b21 is left out.
	EXPECT_EQ(GetDepthFirstPosition(fTree, fTree->PeekItem(3), true), 5);
	EXPECT_EQ(GetTopLevelPosition(fTree, fTree->PeekItem(3)), 3);
	// An item inside a sublist has no top-level position and answers 0.
	EXPECT_EQ(GetTopLevelPosition(fTree, B2()), 0);
}

TEST_F(TreeViewLookupsTest, AViewAnswersWithItsOwnState)
{
	Show();
	VTreeViewArea& area = *fView->GetArea();
	EXPECT_EQ(CountVisibleItems(fTree, false, nullptr), 3);
	SetAllItemsCollapsed(fTree, false, false, nullptr); // every level opens, in the view only
	EXPECT_EQ(CountVisibleItems(fTree, false, nullptr), 6);
	EXPECT_TRUE(B2()->IsCollapsed());
	EXPECT_FALSE(IsItemCollapsed(fTree, B2(), false, nullptr));
	EXPECT_EQ(GetVisiblePosition(fTree, fTree->PeekItem(3), false, nullptr), 6);
	EXPECT_TRUE(IsValidVisiblePosition(6, fTree, false, nullptr));
	EXPECT_FALSE(IsValidVisiblePosition(7, fTree, false, nullptr));
	SetAllItemsCollapsed(fTree, true, false, nullptr); // the top level only
	EXPECT_EQ(CountVisibleItems(fTree, false, nullptr), 3);
	// b2 is out of sight under the collapsed b, yet keeps its expanded state in the view.
	EXPECT_FALSE(IsItemCollapsed(fTree, B2(), false, nullptr));

	int redraws = fOwner.fRedraws;
	SelectTreeItem(fTree, fTree->PeekItem(3), false, nullptr, true);
	EXPECT_GT(fOwner.fRedraws, redraws);
	EXPECT_TRUE(IsItemSelected(fTree, fTree->PeekItem(3), false, nullptr));
	// With a view present the selection goes straight into it, so no reference is left waiting in
	// the list.
	EXPECT_EQ(fTree->CountSelectedReferences(), 0);
	int32_t h = area.GetRowHeight();
	int32_t part = -1;
	VRefPtr<VTreeItem> atPoint = GetItemAtPoint(fTree, 1.5 * h, false, nullptr, &part);
	ASSERT_TRUE(atPoint);
	EXPECT_EQ(atPoint->GetText().ToUTF8(), "b");
	EXPECT_EQ(part, kTreeRowBox);
	SelectTreeItem(fTree, fTree->PeekItem(3), false, nullptr, false);
	EXPECT_FALSE(IsItemSelected(fTree, fTree->PeekItem(3), false, nullptr));
}

TEST_F(TreeViewLookupsTest, TheIteratorAnswersItsFixedItemPastTheEnds)
{
	Show();
	VTreeViewSelection& selection = fView->GetArea()->GetSelection();
	selection.SetMultiple(true);
	// c is selected before a on purpose: the iterator must follow the order of selection, not of
	// the list.
	selection.SetSelected(fTree->PeekItem(3), true);
	selection.SetSelected(fTree->PeekItem(1), true);

	VTreeViewSelectionIterator it(fTree, VString("tree1"), false);
	ASSERT_EQ(it.GetCount(), 2);
	EXPECT_EQ(it.First()->GetText().ToUTF8(), "c");
	EXPECT_EQ(it.Next()->GetText().ToUTF8(), "a");
	EXPECT_FALSE(it.Next()); // one past the last
	EXPECT_FALSE(it.IsValid());
	EXPECT_EQ(it.Previous()->GetText().ToUTF8(), "a");
	int visited = 0;
	// The copy from begin() starts at the first item, wherever the original stands.
	for (VTreeViewSelectionIterator i = it.begin(); i.IsValid(); ++i)
		++visited;
	EXPECT_EQ(visited, 2);

	VTreeViewSelectionIterator none(fTree, VString("another"), false);
	EXPECT_EQ(none.GetCount(), 0);
	EXPECT_FALSE(none.First());
}
