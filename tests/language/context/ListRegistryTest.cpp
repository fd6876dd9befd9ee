#include "ContextHarness.h"

#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"

#include <gtest/gtest.h>

using ulmo::VRefPtr;

// Lists of the host database and of its components share the host root's numbering.
TEST(ListRegistry, ListsOfTheHostAndItsComponentsShareOneNumbering)
{
	ContextHarness harness;
	VRefPtr<VTree> first(new VTree(&harness.fHost), false);
	EXPECT_EQ(first->GetListReference(), 1);
	EXPECT_EQ(first->GetListReference(), 1);
	VRefPtr<VTree> second(new VTree(&harness.fComponents[0]), false);
	EXPECT_EQ(second->GetListReference(), 2);
	EXPECT_EQ(GetTreeByListReference(2, &harness.fHost), second);
	EXPECT_EQ(GetTreeByListReference(1, &harness.fComponents[1]), first);
	EXPECT_EQ(harness.fComponentRoots[0]->GetTreeCommands(), harness.fHostRoot->GetTreeCommands());

	first = nullptr;
	EXPECT_EQ(GetTreeByListReference(1, &harness.fHost), nullptr);
	VRefPtr<VTree> third(new VTree(&harness.fHost), false);
	EXPECT_EQ(third->GetListReference(), 3);
	EXPECT_TRUE(third->IsRegistered());

	// Sublists made on request are lists of the item's database too.
	VRefPtr<VTree> sub = third->InsertNewItem("a", 1)->GetSublist();
	EXPECT_EQ(sub->GetListReference(), 4);
	// A copy gets its own number.
	VRefPtr<VTree> copy(new VTree(*third), false);
	EXPECT_EQ(copy->GetListReference(), 6); // 5 went to the copy of the sublist

	VTreeCommands* registry = harness.fHostRoot->GetTreeCommands();
	int32_t held = registry->NewList(&harness.fHost);
	EXPECT_EQ(held, 7);
	VTree* list = registry->FindList(held);
	ASSERT_NE(list, nullptr);
	EXPECT_TRUE(list->IsLanguageHeld());
	EXPECT_TRUE(registry->IsList(held, &harness.fHost));
	list->RemoveAllItems(true, true, true, true, true);
	EXPECT_FALSE(registry->IsList(held, nullptr));
}

// A registry that goes (with its root) gives up the language's holds: lists only the language
// held are freed, others keep living without a number.
TEST(ListRegistry, TheLanguageHoldEndsWithTheRegistry)
{
	ContextHarness harness;
	VTreeCommands* registry = harness.fHostRoot->GetTreeCommands();
	int32_t kept = registry->NewList(&harness.fHost);
	int32_t dropped = registry->NewList(&harness.fHost);
	VRefPtr<VTree> other(registry->FindList(kept));
	ASSERT_TRUE(other);
	// The dropped list holds the kept one as a sublist too.
	ASSERT_TRUE(registry->FindList(dropped)->InsertNewItem("a", 1)->SetSublist(other.Get()));
	EXPECT_EQ(other->GetRefCount(), 3);
	harness.fHostRoot->SetTreeCommands(nullptr);
	EXPECT_FALSE(other->IsLanguageHeld());
	EXPECT_EQ(other->GetRefCount(), 1);
	EXPECT_EQ(other->CountParentItems(), 0);
	EXPECT_FALSE(other->IsRegistered());
}
