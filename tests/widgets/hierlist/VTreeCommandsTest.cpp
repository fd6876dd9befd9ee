#include "widgets/hierlist/VTreeCommands.h"

#include "platform/base/VCollator.h"
#include "widgets/hierlist/ITreeDatabaseServices.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/treeview/VTreeView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ulmo::VRefPtr;
using ulmo::VString;

namespace {

// Stands in for the form object around the view and counts its redraw requests, so a test can tell
// a command that needs a redraw from one that doesn't.
class CountingTreeOwner : public ITreeViewOwner {
public:
	VString GetName() const override { return VString("tree"); }
	void TriggerAction(int32_t) override {}
	void InvalidateFormObject() override { ++fRedraws; }
	void IncrementChangeCounter() override {}
	int fRedraws = 0;
};

// A drop-down or tab control showing a list: its current item and value.
class ChoiceLink : public IDisplayLink {
public:
	explicit ChoiceLink(EKind inKind)
		: fKind(inKind)
	{}
	EKind GetDisplayLinkKind() const override { return fKind; }
	VTreeItem* GetLinkCurrentItem() const override { return fCurrent; }
	void SetLinkCurrentItem(VTreeItem* inItem, int32_t inPosition) override
	{
		fCurrent = inItem;
		fPosition = inPosition;
	}
	int32_t GetLinkValue() const override { return fValue; }
	void SetLinkValue(int32_t inValue) override { fValue = inValue; }

	EKind fKind;
	VTreeItem* fCurrent = nullptr;
	// Starts at -1 so that a position of 0 set by the registry can be told from one never set.
	int32_t fPosition = -1;
	int32_t fValue = 0;
};

class NamedListFinder : public IListObjectFinder {
public:
	VRefPtr<VTree> FindListOfObject(const VString& inName, const VFormContext*) override
	{
		// Any name but "tree" gives a null list, the case of an object that isn't on the form.
		return inName.EqualToString(VString("tree")) ? fList : VRefPtr<VTree>();
	}
	VRefPtr<VTree> fList;
};

// One registry for the lists of every database.
class OneRegistryServices : public ITreeDatabaseServices {
public:
	VTreeCommands* GetTreeCommands(VQzDatabase*) override { return fRegistry; }
	VTreeCommands* FindTreeCommands(VQzDatabase*) override { return fRegistry; }
	bool ResolveLocalizedText(VQzDatabase*, const VString&, VString&) override { return false; }
	const ISpecialFolderDatabase* GetPictureDatabase(VQzDatabase*) override { return nullptr; }
	VQzPictureProxy* GetLibraryPictureProxy(VQzDatabase*, ulmo::sLONG) override { return nullptr; }
	// While fDialogs is null, no real database counts as the dialogs' own; a test sets the field
	// to turn the restriction on.
	bool IsInternalDialogDatabase(VQzDatabase* inDatabase) override { return inDatabase == fDialogs; }
	VTreeCommands* fRegistry = nullptr;
	VQzDatabase* fDialogs = nullptr;
};

// The lists only pass their database on to the services: any address names one.
alignas(8) char sDatabaseToken;
VQzDatabase* const kTestDatabase = reinterpret_cast<VQzDatabase*>(&sDatabaseToken);

// A registry numbering its lists; "top" holds a, b (b1, b2, b3 in a sublist), c, d.
class TreeCommandsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fRegistry = VRefPtr<VTreeCommands>(new VTreeCommands, false);
		// The services must name the registry and be installed before the first NewList: a list
		// knows only its database and gets its number through them.
		fServices.fRegistry = fRegistry.Get();
		fPreviousServices = GetTreeDatabaseServices();
		InstallTreeDatabaseServices(&fServices);
		fTop = NewList();
		fTop->InsertNewItem("a", 1);
		fB = fTop->InsertNewItem("b", 2);
		fSub = NewList();
		// The sublist's references are 21, 22 and 23, apart from the top level's 1 to 4, so a
		// reference alone tells which level an item is on.
		for (int32_t i = 1; i <= 3; ++i)
			fSub->InsertNewItem(VString(("b" + std::to_string(i)).c_str()), 20 + i);
		fB->SetSublist(fSub.Get());
		fTop->InsertNewItem("c", 3);
		fTop->InsertNewItem("d", 4);
	}
	void TearDown() override
	{
		// The lists leave the registry as they die; those the language holds go with it.
		fView.reset();
		fB = VRefPtr<VTreeItem>();
		fTop = VRefPtr<VTree>();
		fSub = VRefPtr<VTree>();
		fRegistry = VRefPtr<VTreeCommands>();
		// Put back last, so that everything torn down above still meets the services it was made
		// under.
		InstallTreeDatabaseServices(fPreviousServices);
	}
	VRefPtr<VTree> NewList()
	{
		// Asking for the reference is what enters the list in the registry and gives the language
		// its own hold on it. Without that call Ref would have no number to find, and a list would
		// die with the test's last pointer.
		VRefPtr<VTree> list(new VTree(kTestDatabase), false);
		(void)list->GetListReference();
		return list;
	}
	int32_t Ref(const VRefPtr<VTree>& inList) const { return fRegistry->FindListReference(inList.Get()); }
	// A tree view of the top list with b expanded in the view only.
	VTreeViewArea& ShowTop()
	{
		fView = std::make_unique<VTreeView>(nullptr, nullptr, false, true);
		fView->SetOwner(&fOwner);
		fView->SetCoordsBy(0, 0, 200, 300);
		VTreeViewArea& area = *fView->GetArea();
		area.SetTree(fTop.Get());
		// Goes into the area's expansion state and leaves the flag of fB collapsed. The view's
		// rows are then a, b, b1, b2, b3, c, d at positions 1 to 7, against 4 rows by the flags,
		// so the count shows which state a command followed.
		area.GetExpansionState().SetCollapsed(fB.Get(), false);
		return area;
	}

	OneRegistryServices fServices;
	ITreeDatabaseServices* fPreviousServices = nullptr;
	VRefPtr<VTreeCommands> fRegistry;
	VRefPtr<VTree> fTop, fSub;
	VRefPtr<VTreeItem> fB;
	CountingTreeOwner fOwner;
	std::unique_ptr<VTreeView> fView;
};

} // namespace

TEST_F(TreeCommandsTest, CountsFollowTheViewThenTheAncestorViewThenTheItemsFlags)
{
	int32_t count = -1;
	fRegistry->CountItems(Ref(fTop), VString(), false, count, nullptr);
	EXPECT_EQ(count, 4); // b collapsed by its own flag
	// Asking for every level ignores the collapsed state: 4 items at the top and 3 in the sublist.
	fRegistry->CountItems(Ref(fTop), VString(), true, count, nullptr);
	EXPECT_EQ(count, 7);
	fB->SetCollapsed(false);
	fRegistry->CountItems(Ref(fTop), VString(), false, count, nullptr);
	EXPECT_EQ(count, 7);
	// Collapsed again so that the 7 counted below can come only from the view.
	fB->SetCollapsed(true);

	// Shown: the view's rows, and the sublist's rows inside it while b is open there.
	VTreeViewArea& area = ShowTop();
	fRegistry->CountItems(Ref(fTop), VString(), false, count, nullptr);
	EXPECT_EQ(count, 7);
	fRegistry->CountItems(Ref(fSub), VString(), false, count, nullptr);
	EXPECT_EQ(count, 3);
	area.GetExpansionState().SetCollapsed(fB.Get(), true);
	fRegistry->CountItems(Ref(fSub), VString(), false, count, nullptr);
	EXPECT_EQ(count, 0);
	fRegistry->CountItems(Ref(fSub), VString(), true, count, nullptr);
	EXPECT_EQ(count, 3);
	VRefPtr<VTreeItem> parent;
	// The view is found through the item that holds the sublist, even though b is collapsed in it
	// at this point; that item comes back in the last argument.
	EXPECT_EQ(fRegistry->GetAncestorTreeView(Ref(fSub), nullptr, parent), &area);
	EXPECT_EQ(parent, fB);

	// By object name through the forms' finder.
	NamedListFinder finder;
	finder.fList = fSub;
	// Lasts to the end of the test. With reference 0 the name decides, and a name the finder
	// doesn't know writes 0 over the 3 counted before.
	ulmo::StServiceInstaller<IListObjectFinder> installed(ListObjectFinderSlot(), &finder);
	fRegistry->CountItems(0, VString("tree"), true, count, nullptr);
	EXPECT_EQ(count, 3);
	fRegistry->CountItems(0, VString("other"), true, count, nullptr);
	EXPECT_EQ(count, 0);
}

TEST_F(TreeCommandsTest, ACopyTakesTheCollapsedStatesTheViewShows)
{
	ShowTop();
	int32_t copyReference = 0;
	fRegistry->CopyList(Ref(fTop), copyReference, nullptr);
	ASSERT_NE(copyReference, 0);
	EXPECT_NE(copyReference, Ref(fTop));
	VTree* copy = fRegistry->FindList(copyReference);
	ASSERT_NE(copy, nullptr);
	// Item 2 is the copy of b: open as the view shows it, although the original's own flag,
	// checked next, is still collapsed.
	EXPECT_FALSE(copy->PeekItem(2)->IsCollapsed());
	EXPECT_TRUE(fB->IsCollapsed());
	int32_t unknown = -1;
	// An unknown list writes 0 to the copy's reference, not leaving the caller's old value there.
	fRegistry->CopyList(999, unknown, nullptr);
	EXPECT_EQ(unknown, 0);
	// The language's hold goes with clearing: the number names nothing any more.
	fRegistry->ClearList(copyReference, 0, true, nullptr);
	// Starts as true so that the false below must have been written by the call.
	bool isList = true;
	fRegistry->IsList(copyReference, isList, nullptr);
	EXPECT_FALSE(isList);
}

// A list of the internal dialogs' database is no list for the code of another database, which
// cannot clear it; the dialogs' own code and a caller without a database can.
TEST_F(TreeCommandsTest, TheInternalDialogsListsAreTheirOwn)
{
	alignas(8) static char sOtherToken;
	VQzDatabase* const other = reinterpret_cast<VQzDatabase*>(&sOtherToken);
	// From here the fixture's lists belong to the dialogs, and "other" plays the database of
	// ordinary code.
	fServices.fDialogs = kTestDatabase;
	bool isList = false;
	fRegistry->IsList(Ref(fTop), isList, other);
	EXPECT_FALSE(isList);
	fRegistry->IsList(Ref(fTop), isList, kTestDatabase);
	EXPECT_TRUE(isList);
	EXPECT_TRUE(fRegistry->IsList(Ref(fTop), nullptr));
	fRegistry->ClearList(Ref(fTop), 0, false, other);
	EXPECT_EQ(fTop->GetCount(), 4);
	// Clearing empties the tree and drops the language's hold; fTop keeps the object alive, so its
	// count can still be read.
	fRegistry->ClearList(Ref(fTop), 0, false, kTestDatabase);
	EXPECT_EQ(fTop->GetCount(), 0);
	// With no dialogs' database set, the same foreign database may see the lists again.
	fServices.fDialogs = nullptr;
	EXPECT_TRUE(fRegistry->IsList(Ref(fSub), other));
}

TEST_F(TreeCommandsTest, ArraysFillAndReadTheTopLevel)
{
	// The strings replace b1 to b3 instead of joining them, and the new items are numbered 1, 2, 3
	// by position.
	fRegistry->ArrayToList({ VString("x"), VString("y"), VString("z") }, Ref(fSub), nullptr);
	std::vector<VString> texts;
	std::vector<int32_t> references;
	fRegistry->ListToArray(Ref(fSub), texts, &references);
	ASSERT_EQ(texts.size(), 3u);
	EXPECT_EQ(texts[2].ToUTF8(), "z");
	EXPECT_EQ(references, (std::vector<int32_t>{ 1, 2, 3 }));
	EXPECT_TRUE(fSub->PeekItem(1)->IsEditable() && fSub->PeekItem(3)->IsEditable());
	// The list stays a sublist of b.
	EXPECT_EQ(fB->PeekSublist(), fSub.Get());
}

TEST_F(TreeCommandsTest, FindingByReferenceOrPosition)
{
	ulmo::VCollator collator(ulmo::DC_NONE);
	// Gives the top level a second match: "b@" finds any text beginning with b, here b itself and
	// bd.
	fTop->PeekItem(4)->SetText(VString("bd"));
	int32_t first = 0;
	std::vector<int32_t> results;
	fRegistry->FindInList(Ref(fTop), VString(), Ref(fTop), VString("b@"), false, &results, true, first, nullptr, &collator);
	EXPECT_EQ(first, 2);
	EXPECT_EQ(results, (std::vector<int32_t>{ 2, 4 }));
	// Positions: without a view over every item; in a view its rows, the sublist searched
	// only while b is open there.
	const std::vector<int32_t> everyLevel{ 2, 3, 4, 5, 7 };
	// Counted depth first, the items are a 1, b 2, b1 3, b2 4, b3 5, c 6, bd 7, which gives 2, 3,
	// 4, 5, 7. The view has b open, so its rows give the same numbers and both passes expect one
	// result.
	for (const bool shown : { false, true }) {
		if (shown)
			ShowTop();
		results.clear();
		first = 0;
		fRegistry->FindInList(Ref(fTop), VString(), Ref(fTop), VString("b@"), true, &results, false, first, nullptr, &collator);
		EXPECT_EQ(results, everyLevel) << shown;
	}
	// With b closed in the view its three items are neither searched nor counted, and bd moves up
	// from row 7 to row 4.
	fView->GetArea()->GetExpansionState().SetCollapsed(fB.Get(), true);
	results.clear();
	fRegistry->FindInList(Ref(fTop), VString(), Ref(fTop), VString("b@"), true, &results, false, first, nullptr, &collator);
	EXPECT_EQ(results, (std::vector<int32_t>{ 2, 4 }));
	// Without results the first match only.
	first = 0;
	fRegistry->FindInList(Ref(fTop), VString(), Ref(fTop), VString("b@"), true, nullptr, true, first, nullptr, &collator);
	EXPECT_EQ(first, 2);
}

TEST_F(TreeCommandsTest, ListPropertiesKeepALineHeightOfZero)
{
	fRegistry->SetListProperties(Ref(fTop), 1, 3, 30, false, true, true);
	// The second call changes the appearance alone: an absent option keeps its value, and so does
	// a line height of 0, which leaves the 30. The appearance's 0 is a real value and is stored.
	fRegistry->SetListProperties(Ref(fTop), 0, std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt);
	int32_t appearance = -1, icon = -1, height = -1;
	// Each flag starts as the opposite of what is expected, so a getter that skipped one would
	// fail.
	bool doubleClick = true, multiple = false, editable = false;
	fRegistry->GetListProperties(Ref(fTop), appearance, icon, height, doubleClick, multiple, editable);
	EXPECT_EQ(appearance, 0);
	EXPECT_EQ(icon, 3);
	EXPECT_EQ(height, 30);
	EXPECT_FALSE(doubleClick);
	EXPECT_TRUE(multiple && editable);
}

TEST_F(TreeCommandsTest, AppendedItemsAreEditableAndCurrentInsertedOnesNot)
{
	// Appending also makes e the current item, which the insertion at reference 0 below relies on.
	ASSERT_TRUE(fRegistry->AppendItem(Ref(fTop), VString("e"), 5, 0, false));
	EXPECT_TRUE(fTop->PeekItem(5)->IsEditable());
	// Before the current item (reference 0): into its own list.
	ASSERT_TRUE(fRegistry->InsertItem(Ref(fTop), VString(), false, 0, VString("before e"), 6, nullptr, 0));
	EXPECT_EQ(fTop->PeekItem(5)->GetTextRef().ToUTF8(), "before e");
	EXPECT_FALSE(fTop->PeekItem(5)->IsEditable());
	// Reference 22 is b2, found inside the sublist although the call names the top list. The new
	// item goes into the list that holds b2, just before it, and takes position 2 there.
	ASSERT_TRUE(fRegistry->InsertItem(Ref(fTop), VString(), false, 22, VString("b1.5"), 30, nullptr, 0));
	EXPECT_EQ(fSub->PeekItem(2)->GetReference(), 30);
	// The top list's current item may lie in a sublist; an inserted item becomes current just as
	// an appended one does.
	EXPECT_EQ(fTop->GetCurrentItem()->GetReference(), 30);
	// Setting reference 0 changes the last top-level item, not the current one.
	ASSERT_TRUE(fRegistry->SetItem(Ref(fTop), VString(), 0, false, VString("last"), 9, -1, false, nullptr));
	// The current item is now b1.5 in the sublist, so this tells the last top-level item from the
	// current one.
	EXPECT_EQ(fTop->PeekItem(fTop->GetCount())->GetTextRef().ToUTF8(), "last");
	// A sublist holding the list it would join is refused.
	EXPECT_FALSE(fRegistry->AppendItem(Ref(fSub), VString("loop"), 40, Ref(fTop), true));
	EXPECT_FALSE(fRegistry->AppendItem(999, VString("none"), 1, 0, false));
}

TEST_F(TreeCommandsTest, SetItemKeepsRemovesOrReplacesTheSublist)
{
	VRefPtr<VTree> other = NewList();
	struct Row {
		int32_t fSublist;
		VTree* fExpected;
	};
	// The rows run on one item, each from the state the last one left: -1 keeps the sublist, a
	// known reference replaces it, 0 removes it and so does an unknown one. The other list is set
	// again before 999 so that there is something to remove.
	const Row rows[] = { { -1, fSub.Get() }, { Ref(other), other.Get() }, { 0, nullptr }, { Ref(other), other.Get() }, { 999, nullptr } };
	for (const Row& row : rows) {
		EXPECT_TRUE(fRegistry->SetItem(Ref(fTop), VString(), 2, false, VString("b"), 2, row.fSublist, true, nullptr));
		EXPECT_EQ(fB->PeekSublist(), row.fExpected) << row.fSublist;
		EXPECT_FALSE(fB->IsCollapsed());
	}
}

TEST_F(TreeCommandsTest, DeletingAnItemKeepsItsSublistUnlessAskedToDeleteIt)
{
	const int32_t sublistReference = Ref(fSub);
	VTree* sub = fSub.Get();
	// The fixture's own pointers would keep the sublist alive and hide who else holds it. Dropping
	// fSub here and fB after the deletion leaves the language's hold alone.
	fSub = VRefPtr<VTree>();
	fRegistry->DeleteItem(Ref(fTop), VString(), false, 2, false, nullptr);
	EXPECT_EQ(fTop->GetCount(), 3);
	fB = VRefPtr<VTreeItem>();
	// Only the language holds it now.
	ASSERT_EQ(fRegistry->FindList(sublistReference), sub);
	EXPECT_EQ(sub->GetCount(), 3);
	// This gives up the last hold, so the raw pointer sub must not be used after it; the test goes
	// on with the reference number only.
	fRegistry->ClearList(sublistReference, 0, false, nullptr);
	EXPECT_EQ(fRegistry->FindList(sublistReference), nullptr);

	VRefPtr<VTree> kept = NewList();
	kept->InsertNewItem("k", 50);
	VRefPtr<VTreeItem> holder = fTop->InsertNewItem("holder", 60);
	holder->SetSublist(kept.Get());
	fTop->SetCurrentItem(holder.Get());
	// Reference 0 deletes the current item, the holder, and this time its sublist is cleared too.
	// The test's own pointer to that list keeps it readable for the count.
	fRegistry->DeleteItem(Ref(fTop), VString(), false, 0, true, nullptr);
	EXPECT_EQ(kept->GetCount(), 0);
	EXPECT_EQ(fTop->GetCurrentItem(), nullptr);
}

TEST_F(TreeCommandsTest, TheRememberedSelectionOfAListNoViewShows)
{
	VRefPtr<VTree> three = NewList();
	for (int32_t i = 1; i <= 3; ++i)
		three->InsertNewItem("t", i);
	// The leftover 9 shows that the result is emptied first and not added to.
	std::vector<int32_t> selected{ 9 };
	// Positions outside 1 to 3 are passed over, so nothing is selected.
	fRegistry->SelectItemsByPosition(Ref(three), VString(), { 0, 99 }, nullptr);
	fRegistry->GetSelectedItems(Ref(three), VString(), selected, false, nullptr);
	EXPECT_TRUE(selected.empty());

	fTop->InsertNewItem("seven", 7);
	// Without multiple selection each reference replaces the one before, and only 7, the last,
	// remains.
	fRegistry->SelectItemsByReference(Ref(fTop), { 4, 7 }, nullptr);
	fRegistry->GetSelectedItems(Ref(fTop), VString(), selected, true, nullptr);
	EXPECT_EQ(selected, (std::vector<int32_t>{ 7 }));
	fTop->SetMultipleSelection(true);
	fRegistry->SelectItemsByReference(Ref(fTop), { 4, 7 }, nullptr);
	fRegistry->GetSelectedItems(Ref(fTop), VString(), selected, true, nullptr);
	EXPECT_EQ(selected, (std::vector<int32_t>{ 4, 7 }));
	fRegistry->GetSelectedItems(Ref(fTop), VString(), selected, false, nullptr);
	// The same two items as positions: b is collapsed by its flag, so its sublist takes no rows,
	// and d and seven stand at 4 and 5.
	EXPECT_EQ(selected, (std::vector<int32_t>{ 4, 5 }));
	// Of several selected items, the last one selected is the current one.
	EXPECT_EQ(fRegistry->ResolveItem(Ref(fTop), VString(), 0, true, nullptr)->GetReference(), 7);
	// Selecting a sublist's item opens the path to it.
	fRegistry->SelectItemsByReference(Ref(fTop), { 22 }, nullptr);
	EXPECT_FALSE(fB->IsCollapsed());
	// Reference 0 is now b2, whose parent is b with reference 2.
	EXPECT_EQ(fRegistry->GetItemParent(Ref(fTop), VString(), 0, true, nullptr), 2);
}

TEST_F(TreeCommandsTest, ShownListsAnswerWithTheirView)
{
	VTreeViewArea& area = ShowTop();
	area.SetFontName(VString("Serif"));
	EXPECT_EQ(fRegistry->GetItemFont(Ref(fTop), VString(), 1, false, nullptr).ToUTF8(), "Serif");
	// A null name and an empty one differ: after null the item no longer answers with the view's
	// font, while an empty name makes it follow the view again.
	fRegistry->SetItemFont(Ref(fTop), VString(), 1, false, nullptr, 0, nullptr);
	EXPECT_NE(fRegistry->GetItemFont(Ref(fTop), VString(), 1, false, nullptr).ToUTF8(), "Serif");
	VString empty;
	fRegistry->SetItemFont(Ref(fTop), VString(), 1, false, nullptr, 0, &empty);
	EXPECT_EQ(fRegistry->GetItemFont(Ref(fTop), VString(), 1, false, nullptr).ToUTF8(), "Serif");

	// Rows as the view shows them (b open there): b2 is row 4.
	int32_t reference = 0;
	VString text;
	bool expanded = false;
	fRegistry->GetItem(Ref(fTop), VString(), 4, false, nullptr, reference, text, nullptr, &expanded);
	EXPECT_EQ(reference, 22);
	// Row 2 is b, reported as expanded from the view's state although its own flag says collapsed.
	fRegistry->GetItem(Ref(fTop), VString(), 2, false, nullptr, reference, text, nullptr, &expanded);
	EXPECT_TRUE(expanded);
	area.GetSelection().SetMultiple(true);
	// Rows 3 and 6 are b1 and c, references 21 and 3; with b closed, row 3 would have been c.
	fRegistry->SelectItemsByPosition(Ref(fTop), VString(), { 3, 6 }, nullptr);
	std::vector<int32_t> selected;
	fRegistry->GetSelectedItems(Ref(fTop), VString(), selected, true, nullptr);
	EXPECT_EQ(selected, (std::vector<int32_t>{ 21, 3 }));
	EXPECT_EQ(fRegistry->GetItemPosition(Ref(fTop), VString(), 4, nullptr), 7);

	// Only the additional text makes the view redraw.
	const int redraws = fOwner.fRedraws;
	fRegistry->SetItemParameterText(Ref(fTop), VString(), 1, false, nullptr, VString("other"), VString("x"));
	EXPECT_EQ(fOwner.fRedraws, redraws);
	fRegistry->SetItemParameterText(Ref(fTop), VString(), 1, false, nullptr, VString("Qz_additional_text"), VString("x"));
	EXPECT_EQ(fOwner.fRedraws, redraws + 1);
	fRegistry->SetItemParameterReal(Ref(fTop), VString(), 1, false, nullptr, VString("r"), 2.5);
	EXPECT_DOUBLE_EQ(fRegistry->GetItemParameterReal(Ref(fTop), VString(), 1, false, nullptr, VString("r")), 2.5);
	EXPECT_EQ(fRegistry->GetItemParameterLong(Ref(fTop), VString(), 1, false, nullptr, VString("missing")), 0);
	std::vector<VString> names, values;
	fRegistry->GetItemParameterNames(Ref(fTop), VString(), 1, false, nullptr, names, &values);
	// The names are the three that were set, in that order; asking for "missing" gave 0 and added
	// nothing.
	ASSERT_EQ(names.size(), 3u);
	EXPECT_EQ(values[1].ToUTF8(), "x");

	fView.reset();
	// The item has no font of its own by now, so without a view the answer is empty.
	EXPECT_EQ(fRegistry->GetItemFont(Ref(fTop), VString(), 1, false, nullptr).ToUTF8(), "");
}

TEST_F(TreeCommandsTest, MenusAndTabControlsGiveTheirCurrentItem)
{
	ChoiceLink menu(IDisplayLink::eKindPopUpMenu);
	menu.SetTree(fTop.Get());
	fRegistry->SelectItemsByPosition(Ref(fTop), VString(), { 3 }, nullptr);
	ASSERT_NE(menu.fCurrent, nullptr);
	EXPECT_EQ(menu.fCurrent->GetReference(), 21); // counted over all items
	std::vector<int32_t> selected;
	fRegistry->GetSelectedItems(Ref(fTop), VString(), selected, true, nullptr);
	EXPECT_EQ(selected, (std::vector<int32_t>{ 21 }));
	// Reference 0 takes the item the menu shows, b1, out of the sublist that holds it. The link
	// must then be told, or its fCurrent would go on pointing at a deleted item.
	fRegistry->DeleteItem(Ref(fTop), VString(), true, 0, false, nullptr);
	EXPECT_EQ(fSub->GetCount(), 2);
	EXPECT_EQ(menu.fCurrent, nullptr);
	EXPECT_EQ(menu.fPosition, 0);
	// Detached so that the tab control is the only link on the list in the next part.
	menu.SetTree(nullptr);

	ChoiceLink tabs(IDisplayLink::eKindTabControl);
	tabs.SetTree(fTop.Get());
	fRegistry->SelectItemsByReference(Ref(fTop), { 3 }, nullptr);
	// A tab control keeps its choice as a number, not as an item; c is the third top-level item.
	// Resolving reference 0 then has to find the way back from that value to c.
	EXPECT_EQ(tabs.fValue, 3);
	EXPECT_EQ(fRegistry->ResolveItem(Ref(fTop), VString(), 0, true, nullptr)->GetReference(), 3);
	tabs.SetTree(nullptr);
}
