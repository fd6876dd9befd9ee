/*
 * Exercises the VTree model in memory: positions, default flags, sublists, copying, sorting,
 * clearing, moving items, remembered selections, and the registry that numbers lists. Much of it
 * concerns notification, where a change in a list travels up through parent items to the views of
 * the lists above. RecordingLink plays the view and stores each call, so tests can compare the
 * exact order of codes. MarkedItem and MarkedTree check that a derived list creates and copies
 * items of its own kind.
 */
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ulmo::VRefPtr;
using ulmo::VString;

namespace {

VRefPtr<VTree> NewTree()
{
	// A new list starts with one reference. Passing false lets the pointer take that one over
	// without adding another.
	return VRefPtr<VTree>(new VTree, false);
}

// Joins the texts of one level, from position 1 on, as in "a,b,c"; an empty list gives an empty
// string. Sublists are not entered, so tests pass them in separately.
std::string Texts(const VTree& inTree)
{
	std::string texts;
	for (int32_t i = 1; i <= inTree.GetCount(); ++i) {
		if (i > 1)
			texts += ",";
		texts += inTree.PeekItem(i)->GetTextRef().ToUTF8();
	}
	return texts;
}

// Records what a list tells its view.
struct RecordingLink : IDisplayLink {
	// The pointers are plain and keep nothing alive. Compare them only with objects the test still
	// holds.
	struct Call {
		VTree* fTree;
		VTreeItem* fItem;
		int32_t fCode;
		int32_t fExtra;
	};
	std::vector<Call> fCalls;
	// Calls are kept in the order they arrive. Attaching a link is itself notified, which is why
	// tests clear fCalls after AddDisplayLink and before the change they want to watch.
	void NotifyTreeChanged(VTree* inTree, VTreeItem* inItem, int32_t inCode, int32_t inExtra) override { fCalls.push_back({ inTree, inItem, inCode, inExtra }); }
	// Reduces the calls to their codes, so that a whole sequence can be compared in one
	// expectation.
	std::vector<int32_t> Codes() const
	{
		std::vector<int32_t> codes;
		for (const Call& call : fCalls)
			codes.push_back(call.fCode);
		return codes;
	}
};

} // namespace

TEST(TreeModel, PositionsOutsideTheListAppendAndReadNothing)
{
	VRefPtr<VTree> tree = NewTree();
	EXPECT_EQ(tree->GetItem(1), nullptr);
	EXPECT_EQ(tree->GetItemQueue(), nullptr);
	tree->InsertNewItem("a", 1);
	// Position 0 appends, and so do 3 in a list of two and 99 in a list of three. Only a position
	// that is already taken inserts before its item, as the 4 used for "x" does.
	tree->InsertNewItem("b", 2, 0, nullptr, 0);
	tree->InsertNewItem("c", 3, 0, nullptr, 3);
	tree->InsertNewItem("d", 4, 0, nullptr, 99);
	tree->InsertNewItem("x", 5, 0, nullptr, tree->GetCount()); // before the last one
	EXPECT_EQ(Texts(*tree), "a,b,c,x,d");
	for (int32_t position : { 0, -1, 6 })
		EXPECT_EQ(tree->GetItem(position), nullptr) << position;
	// Removing at a position outside the list returns 0 and leaves the count at five.
	EXPECT_EQ(tree->RemoveItemAt(0, true), 0);
	EXPECT_EQ(tree->RemoveItemAt(6, true), 0);
	EXPECT_EQ(tree->GetCount(), 5);
}

TEST(TreeModel, DefaultItemsAreSelectableCollapsedLocalisedAndNotEditable)
{
	VRefPtr<VTree> tree = NewTree();
	VRefPtr<VTreeItem> item = tree->InsertNewItem("a", 1);
	EXPECT_EQ(item->GetFlags(), kTreeItemDefaultFlags);
	EXPECT_TRUE(item->IsSelectable() && item->IsCollapsed() && item->IsLocalized() && item->IsSelectedOnExpansion() && item->IsDoubleClickExpanding());
	EXPECT_FALSE(item->IsEditable());
	item->SetFontName("DejaVu Sans");
	EXPECT_TRUE(item->GetFlags() & kTreeItemOwnFontName);
	// An empty name gives up the item's own font, so the flag has to fall with it.
	item->SetFontName("");
	EXPECT_FALSE(item->GetFlags() & kTreeItemOwnFontName);
	VString tip;
	EXPECT_FALSE(item->GetTip(tip));
	item->SetTip("help");
	EXPECT_TRUE(item->GetTip(tip));
	EXPECT_EQ(tip, VString("help"));
}

TEST(TreeModel, RemovingAForeignItemLeavesItAlone)
{
	VRefPtr<VTree> a = NewTree(), b = NewTree();
	VRefPtr<VTreeItem> item = a->InsertNewItem("a", 1);
	RecordingLink link;
	b->AddDisplayLink(&link);
	link.fCalls.clear();
	// The item belongs to the other list, so nothing is removed and the view of this list hears
	// neither the announcement nor the completion of a removal.
	EXPECT_EQ(b->RemoveItem(item.Get(), true), 0);
	EXPECT_TRUE(link.fCalls.empty());
	EXPECT_EQ(item->GetParentTree(), a);
	// Ends the link while both the list and the link on the stack are still alive.
	link.SetTree(nullptr);
}

TEST(TreeModel, SublistsRefuseCyclesAndAreMadeOnRequest)
{
	VRefPtr<VTree> top = NewTree();
	VRefPtr<VTreeItem> a = top->InsertNewItem("a", 1);
	VRefPtr<VTree> sub = a->GetSublist();
	ASSERT_TRUE(sub);
	// A sublist made on request is empty: it counts as a sublist but not yet as children.
	EXPECT_TRUE(a->HasSublist());
	EXPECT_FALSE(a->HasChildren());
	VRefPtr<VTreeItem> b = sub->InsertNewItem("b", 2);
	VRefPtr<VTree> deep = b->GetSublist();
	// The chain is now top, a, sub, b, deep, c, each holding the next.
	VRefPtr<VTreeItem> c = deep->InsertNewItem("c", 3);
	// Each of these lists holds the item that would take it as its sublist.
	EXPECT_FALSE(c->SetSublist(top.Get()));
	EXPECT_FALSE(b->SetSublist(sub.Get()));
	EXPECT_FALSE(a->SetSublist(top.Get()));
	EXPECT_EQ(c->PeekSublist(), nullptr);
	// Setting the sublist an item already has is accepted and is not mistaken for a cycle.
	EXPECT_TRUE(a->SetSublist(sub.Get()));
	EXPECT_TRUE(deep->HasAncestorItem(a.Get()));
	EXPECT_EQ(c->GetParentItem(), b);

	VRefPtr<VTreeItem> distant = top->InsertNewItem("d", 4);
	// With a distant children number in its bag, the item makes no sublist on request. Attaching
	// one explicitly is allowed and sets the number to 0; the fallback of -1 below tells a stored
	// 0 from a missing attribute.
	distant->RetainedBag().SetLong("DistantChildrenID", 5);
	EXPECT_EQ(distant->GetSublist(), nullptr);
	VRefPtr<VTree> attached = NewTree();
	EXPECT_TRUE(distant->SetSublist(attached.Get()));
	EXPECT_EQ(distant->GetBag()->GetLongOrDefault("DistantChildrenID", -1), 0);
	EXPECT_EQ(attached->CountParentItems(), 1);
}

TEST(TreeModel, CopiesAreDeepAndCarryNoLanguageState)
{
	VRefPtr<VTree> source = NewTree();
	VRefPtr<VTreeItem> a = source->InsertNewItem("a", 7, 0x00010005);
	a->SetEditable(true);
	a->SetTip("tip");
	a->SetExtraNumber(9);
	a->GetSublist()->InsertNewItem("a1", 8);
	source->SetLanguageHeld(true);
	source->SetCustomDataValue(42);
	source->SetCurrentItem(a.Get());
	source->SetLineHeight(30);
	source->AddSelectedPosition(1);

	// The constructor copies items, sublists, bags and line height. The extra number, custom
	// value, current item, remembered selection and language hold belong to the source alone, so
	// the copy must show 0, null or false for them.
	VRefPtr<VTree> copy(new VTree(*source), false);
	ASSERT_EQ(copy->GetCount(), 1);
	VTreeItem* copied = copy->PeekItem(1);
	EXPECT_NE(copied, a.Get());
	EXPECT_EQ(copied->GetReference(), 7);
	EXPECT_EQ(copied->GetIconReference(), 0x00010005);
	EXPECT_TRUE(copied->IsEditable());
	EXPECT_EQ(copied->GetExtraNumber(), 0);
	VString tip;
	EXPECT_TRUE(copied->GetTip(tip));
	ASSERT_TRUE(copied->HasChildren());
	EXPECT_NE(copied->PeekSublist(), a->PeekSublist());
	EXPECT_EQ(Texts(*copied->PeekSublist()), "a1");
	EXPECT_FALSE(copy->IsLanguageHeld());
	EXPECT_EQ(copy->GetCustomDataValue(), 0);
	EXPECT_EQ(copy->GetCurrentItem(), nullptr);
	EXPECT_EQ(copy->GetLineHeight(), 30);
	EXPECT_EQ(copy->CountSelectedPositions(), 0);
	// The source's sublist is untouched by changes to the copy.
	copied->PeekSublist()->InsertNewItem("a2", 9);
	EXPECT_EQ(a->PeekSublist()->GetCount(), 1);
	source->SetLanguageHeld(false);
}

TEST(TreeModel, SortingOrdersEveryLevelAndSortTopItemsOnlyOne)
{
	VRefPtr<VTree> tree = NewTree();
	for (const char* text : { "pêche", "Pomme", "abricot", "peche" })
		tree->InsertNewItem(text, 0);
	// The third item is "abricot". Its sublist is filled out of order so that a sort which goes
	// down a level can be told from one that does not.
	VRefPtr<VTree> sub = tree->PeekItem(3)->GetSublist();
	for (const char* text : { "z", "b", "m" })
		sub->InsertNewItem(text, 0);
	// Copied before any sorting, so the one-level sort below starts from the original order.
	VRefPtr<VTree> levelOnly(new VTree(*tree), false);
	tree->SortItems(true);
	// Plain byte order would put "Pomme" first, as capitals come before small letters. The
	// expected order goes by letter regardless of case, and an accent only decides between
	// otherwise equal words: "peche" before "pêche".
	EXPECT_EQ(Texts(*tree), "abricot,peche,pêche,Pomme");
	EXPECT_EQ(Texts(*sub), "b,m,z");
	tree->SortItems(false);
	EXPECT_EQ(Texts(*tree), "Pomme,pêche,peche,abricot");
	EXPECT_EQ(Texts(*sub), "z,m,b");
	levelOnly->SortTopItems(true);
	// "abricot" has moved to position 1 and brought its sublist along, still in the order it was
	// filled.
	EXPECT_EQ(Texts(*levelOnly->PeekItem(1)->PeekSublist()), "z,b,m");
}

TEST(TreeModel, ChangesDeepInSublistsReachTheViewsOfEveryListAbove)
{
	VRefPtr<VTree> top = NewTree();
	VRefPtr<VTree> one = top->InsertNewItem("1", 1)->GetSublist();
	VRefPtr<VTree> two = one->InsertNewItem("2", 2)->GetSublist();
	VRefPtr<VTree> three = two->InsertNewItem("3", 3)->GetSublist();
	VRefPtr<VTreeItem> deep = three->InsertNewItem("deep", 4);
	// One view sits at the top and one on the lowest list, with two lists between them that have
	// no view.
	RecordingLink topView, threeView;
	top->AddDisplayLink(&topView);
	three->AddDisplayLink(&threeView);
	topView.fCalls.clear();
	threeView.fCalls.clear();
	deep->SetText("changed");
	for (RecordingLink* view : { &topView, &threeView }) {
		// Exactly one call each: the lists in between must pass the change on without repeating
		// it.
		ASSERT_EQ(view->fCalls.size(), 1u);
		EXPECT_EQ(view->fCalls[0].fCode, kTreeChanged);
		EXPECT_EQ(view->fCalls[0].fItem, deep.Get());
	}
	// The view is told about its own list, although the changed item lives three levels below.
	EXPECT_EQ(topView.fCalls[0].fTree, top.Get());
	topView.SetTree(nullptr);
	threeView.SetTree(nullptr);
}

TEST(TreeModel, ListenersHearEveryChangeWhileTheyListenAndNothingAfter)
{
	VRefPtr<VTree> tree = NewTree();
	VRefPtr<VTreeItem> early = tree->InsertNewItem("early", 1);
	early->SetColor(3); // nobody listens yet
	EXPECT_FALSE(tree->IsHeard());

	RecordingLink late;
	tree->AddDisplayLink(&late);
	EXPECT_TRUE(tree->IsHeard());
	late.fCalls.clear();
	RecordingLink gone;
	tree->AddDisplayLink(&gone);
	tree->RemoveDisplayLink(&gone);
	// Attaching and detaching left their own calls here; clearing them means that anything found
	// later is a real leak of notifications.
	gone.fCalls.clear();

	VRefPtr<VTreeItem> added = tree->InsertNewItem("added", 2);
	added->SetText("renamed");
	early->SetColor(4);
	early->SetFontName("Mono");
	early->SetStyle(1);
	early->SetFontSize(9);
	tree->RemoveItem(added.Get(), true);
	// Insertion and removal give a pair each. Between them stand five plain changes: the text of
	// "added", then colour, font name, style and font size of "early". That is why call 2 concerns
	// the first item and call 3 the second.
	EXPECT_EQ(late.Codes(), (std::vector<int32_t>{ kTreeWillInsert, kTreeDidInsert, kTreeChanged, kTreeChanged, kTreeChanged, kTreeChanged, kTreeChanged, kTreeWillRemove, kTreeDidRemove }));
	EXPECT_EQ(late.fCalls[2].fItem, added.Get());
	EXPECT_EQ(late.fCalls[3].fItem, early.Get());
	EXPECT_TRUE(gone.fCalls.empty());

	late.SetTree(nullptr);
	EXPECT_FALSE(tree->IsHeard());
	late.fCalls.clear();
	early->SetText("unheard");
	tree->InsertNewItem("unheard", 3);
	EXPECT_TRUE(late.fCalls.empty());
	EXPECT_TRUE(gone.fCalls.empty());
}

TEST(TreeModel, ASublistIsHeardThroughItsParentItemOnlyWhileItHasOne)
{
	VRefPtr<VTree> top = NewTree();
	VRefPtr<VTreeItem> parent = top->InsertNewItem("p", 1);
	VRefPtr<VTree> sub = parent->GetSublist();
	VRefPtr<VTreeItem> child = sub->InsertNewItem("c", 2);
	// No view is attached anywhere yet. Having a parent item is enough for a list to count as
	// heard.
	EXPECT_TRUE(sub->IsHeard());
	RecordingLink view;
	top->AddDisplayLink(&view); // after the sublist was filled
	view.fCalls.clear();
	child->SetText("c2");
	sub->InsertNewItem("d", 3);
	EXPECT_EQ(view.Codes(), (std::vector<int32_t>{ kTreeChanged, kTreeWillInsert, kTreeDidInsert }));
	EXPECT_EQ(view.fCalls[0].fItem, child.Get());

	// The sublist outlives this because the test holds its own reference, so it can be changed
	// unheard and attached again.
	ASSERT_TRUE(parent->SetSublist(nullptr));
	EXPECT_FALSE(sub->IsHeard());
	view.fCalls.clear();
	child->SetText("c3");
	sub->InsertNewItem("e", 4);
	EXPECT_TRUE(view.fCalls.empty());
	ASSERT_TRUE(parent->SetSublist(sub.Get()));
	EXPECT_TRUE(sub->IsHeard());
	child->SetText("c4");
	// One code in all is expected for reattaching the sublist and changing the text together.
	EXPECT_EQ(view.Codes(), (std::vector<int32_t>{ kTreeChanged }));
	view.SetTree(nullptr);
}

TEST(TreeModel, LinksMoveBetweenListsWithDetachThenAttach)
{
	VRefPtr<VTree> a = NewTree(), b = NewTree();
	RecordingLink link;
	a->AddDisplayLink(&link);
	// Adding the same link again is no second link: the count stays at 1.
	a->AddDisplayLink(&link);
	EXPECT_EQ(a->CountDisplayLinks(), 1);
	link.fCalls.clear();
	// A link serves one list at a time. Joining the second list leaves the first, and the detached
	// call, which names the old list, comes before the attached one.
	b->AddDisplayLink(&link);
	EXPECT_EQ(a->CountDisplayLinks(), 0);
	ASSERT_EQ(link.Codes(), (std::vector<int32_t>{ kTreeLinkDetached, kTreeLinkAttached }));
	EXPECT_EQ(link.fCalls[0].fTree, a.Get());
	EXPECT_EQ(link.fCalls[1].fTree, b.Get());
	EXPECT_EQ(b->FindDisplayLinkForContext(false, nullptr), &link);
	EXPECT_EQ(b->FindDisplayLinkForContext(true, nullptr), nullptr);
	link.SetTree(nullptr);
	EXPECT_EQ(b->CountDisplayLinks(), 0);
}

TEST(TreeModel, ClearingAListHeldOnlyByAViewAndAParentSurvivesItsOwnWalk)
{
	VRefPtr<VTree> top = NewTree();
	VRefPtr<VTreeItem> parent = top->InsertNewItem("p", 1);
	auto* list = new VTree; // the language's hold
	list->SetLanguageHeld(true);
	list->InsertNewItem("x", 1)->GetSublist()->InsertNewItem("y", 2);
	ASSERT_TRUE(parent->SetSublist(list));
	RecordingLink view;
	list->AddDisplayLink(&view); // the view's reference
	view.fCalls.clear();
	// Held three times: the view, the parent item and the language; all three go.
	list->RemoveAllItems(true, true, true, true, true);
	// With all three references given up, the list must not be touched through its raw pointer any
	// more; only the view and the parent are questioned.
	EXPECT_EQ(view.GetLinkedTree(), nullptr);
	EXPECT_EQ(parent->PeekSublist(), nullptr);
	// The clearing is announced and completed while the view is still linked. Unlinking then sends
	// both link codes, although the view ends up with no list.
	EXPECT_EQ(view.Codes(), (std::vector<int32_t>{ kTreeWillClear, kTreeDidClear, kTreeLinkDetached, kTreeLinkAttached }));
}

TEST(TreeModel, ClearingWithoutRecursionKeepsSublistsOthersHold)
{
	VRefPtr<VTree> tree = NewTree();
	VRefPtr<VTree> sub = tree->InsertNewItem("a", 1)->GetSublist();
	sub->InsertNewItem("a1", 2);
	tree->RemoveAllItems(false, false, false, false, true);
	EXPECT_EQ(tree->GetCount(), 0);
	// The sublist keeps its item because the test holds a reference to it, but it has lost its
	// parent.
	EXPECT_EQ(sub->GetCount(), 1);
	EXPECT_EQ(sub->CountParentItems(), 0);
}

TEST(TreeModel, RememberedSelectionReplacesUnlessMultiple)
{
	VRefPtr<VTree> tree = NewTree();
	// The returned number is how many positions are remembered afterwards; 0 is no position and is
	// not taken.
	EXPECT_EQ(tree->AddSelectedPosition(0), 0);
	EXPECT_EQ(tree->AddSelectedPosition(3), 1);
	// Without multiple selection the new position replaces the old one, so 4 takes the place of 3
	// and the count stays 1.
	EXPECT_EQ(tree->AddSelectedPosition(4), 1);
	EXPECT_EQ(tree->GetSelectedPosition(1), 4);
	EXPECT_EQ(tree->GetSelectedPosition(2), 0);
	tree->SetMultipleSelection(true);
	EXPECT_EQ(tree->AddSelectedPosition(5), 2);
	// Adding a position that is already remembered takes it out again: 4 and 5 shrink to 5 alone.
	EXPECT_EQ(tree->AddSelectedPosition(4), 1);
	// References are counted apart from positions, and negative ones are accepted.
	EXPECT_EQ(tree->AddSelectedReference(-3), 1);
	tree->ResetDisplayData();
	EXPECT_EQ(tree->CountSelectedPositions(), 0);
	EXPECT_FALSE(tree->IsMultipleSelectionDefined());
	EXPECT_EQ(tree->GetLineHeight(), 18);
}

TEST(TreeRegistry, NumbersAreNeverHandedOutTwice)
{
	VRefPtr<VTreeCommands> registry(new VTreeCommands, false);
	VRefPtr<VTree> a = NewTree(), b = NewTree();
	// A null list gets 0, which is therefore never the number of a real list.
	EXPECT_EQ(registry->GetListReference(nullptr), 0);
	EXPECT_EQ(registry->GetListReference(a.Get()), 1);
	EXPECT_EQ(registry->GetListReference(a.Get()), 1);
	EXPECT_EQ(registry->GetListReference(b.Get()), 2);
	registry->UnregisterList(1);
	EXPECT_EQ(registry->FindList(1), nullptr);
	EXPECT_FALSE(registry->IsList(1, nullptr));
	// The list returns after its number was dropped and gets 3, not its old 1. A script or caller
	// that kept the 1 can thus never reach a list by mistake.
	EXPECT_EQ(registry->GetListReference(a.Get()), 3);
	EXPECT_TRUE(registry->IsList(2, nullptr));
	EXPECT_EQ(GetTreeFromRegistry(registry.Get(), 2), b);
	registry->UnregisterList(2);
	registry->UnregisterList(3);
}

namespace {

// A list kind of its own, as the menu trees are.
class MarkedItem : public VTreeItem {
public:
	using VTreeItem::VTreeItem;
};

// The constructor marks the tree as a menu tree, which the copy test uses to see that list-level
// state is carried over too.
class MarkedTree : public VTree {
public:
	MarkedTree() { SetMenuTree(true); }
	MarkedTree(const MarkedTree& inSource)
		: VTree(inSource, false)
	{
		// The items are copied here and not by the base constructor, which is told so by the
		// false. While a base constructor runs, virtual calls do not reach this class, so
		// CloneItem would make plain VTreeItem objects.
		CopyItemsFrom(inSource);
	}
	VTreeItem* NewItem() override { return new MarkedItem(GetDatabase()); }
	VTreeItem* CloneItem(const VTreeItem& inItem) override { return new MarkedItem(inItem, nullptr); }
};

} // namespace

TEST(TreeModel, SubclassesMakeTheirOwnItemsAndCopies)
{
	VRefPtr<MarkedTree> tree(new MarkedTree, false);
	VRefPtr<VTreeItem> item = tree->InsertNewEmptyItem();
	item->SetText("m");
	EXPECT_NE(dynamic_cast<MarkedItem*>(item.Get()), nullptr);
	VRefPtr<MarkedTree> copy(new MarkedTree(*tree), false);
	ASSERT_EQ(copy->GetCount(), 1);
	EXPECT_NE(dynamic_cast<MarkedItem*>(copy->PeekItem(1)), nullptr);
	// The copy constructor above does not set this mark itself; it has to come from the base part
	// of the copy.
	EXPECT_TRUE(copy->IsMenuTree());
}

TEST(TreeModel, MovingItemsFromAnotherListKeepsTheirOrderAndRefusesToNestAListInItself)
{
	VRefPtr<VTree> target = NewTree(), source = NewTree();
	target->InsertNewItem("t", 1);
	VRefPtr<VTreeItem> a = source->InsertNewItem("a", 2);
	source->InsertNewItem("b", 3);
	RecordingLink targetView, sourceView;
	target->AddDisplayLink(&targetView);
	source->AddDisplayLink(&sourceView);
	targetView.fCalls.clear();
	sourceView.fCalls.clear();
	target->MoveItemsFrom(*source);
	EXPECT_EQ(Texts(*target), "t,a,b");
	EXPECT_EQ(source->GetCount(), 0);
	EXPECT_EQ(a->GetParentTree(), target.Get());
	// Items move one at a time: two items give two remove pairs here and two insert pairs in the
	// target, not one pair for the whole move.
	EXPECT_EQ(sourceView.Codes(), (std::vector<int32_t>{ kTreeWillRemove, kTreeDidRemove, kTreeWillRemove, kTreeDidRemove }));
	EXPECT_EQ(targetView.Codes(), (std::vector<int32_t>{ kTreeWillInsert, kTreeDidInsert, kTreeWillInsert, kTreeDidInsert }));
	// Moving a list's items into itself changes nothing.
	target->MoveItemsFrom(*target);
	EXPECT_EQ(Texts(*target), "t,a,b");
	// The list under "a" cannot take "a" itself, nor what follows it.
	VRefPtr<VTree> under = a->GetSublist();
	// Moves "a" to the front so that the refused item comes first. The move then stops there, and
	// "t" and "b" stay behind as well, though they alone could have been taken.
	target->MoveItem(a.Get(), 1);
	under->MoveItemsFrom(*target);
	EXPECT_EQ(Texts(*target), "a,t,b");
	EXPECT_EQ(under->GetCount(), 0);
	targetView.SetTree(nullptr);
	sourceView.SetTree(nullptr);
}

TEST(TreeModel, AnAdoptedBagIsTheItemsOwnNotACopy)
{
	VRefPtr<VTree> tree = NewTree();
	VRefPtr<VTreeItem> item = tree->InsertNewItem("a", 1);
	item->SetTip(VString("old"));
	VRefPtr<ulmo::VValueBag> given(new ulmo::VValueBag, false);
	given->SetLong("DistantChildrenID", 5);
	ulmo::VValueBag* raw = given.Get();
	item->AdoptBag(raw);
	// From here on the raw pointer is valid only because the item holds the bag.
	given = VRefPtr<ulmo::VValueBag>(); // the item keeps it
	ASSERT_EQ(item->GetBag(), raw);
	EXPECT_EQ(raw->GetLongOrDefault("DistantChildrenID", 0), 5);
	VString tip;
	EXPECT_FALSE(item->GetTip(tip)) << "the old bag went";
	item->SetTip(VString("new"));
	// The tip is looked up through the raw pointer, which shows that the item writes into the very
	// bag it was given.
	EXPECT_TRUE(raw->AttributeExists("Qz_tip")) << "written into the adopted bag";
	// Adopting null leaves the item without a bag. The raw pointer must not be used after this.
	item->AdoptBag(nullptr);
	EXPECT_EQ(item->GetBag(), nullptr);
}
