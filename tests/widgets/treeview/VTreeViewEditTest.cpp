// Tree view in-place editing: the editor opens over the item's first line, keys go to it,
// Return commits through the owner's filter keeping the text after the first "\r", Escape
// cancels, a new edit commits the one open, and the edit commands and their states.

#include "widgets/treeview/VTreeView.h"

#include "forms/objects/text/VQzTextFilterDelegate.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VScrap.h"
#include "widgets/hierlist/VTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using ulmo::VKeyEvent;
using ulmo::VRefPtr;
using ulmo::VString;

namespace {

// Records the view's notifications by name, in order, and supplies an entry filter when a test has
// set one. The filter is asked for when an edit begins, so a changed fFilter takes effect at the
// next BeginEdit.
class EditingTreeOwner : public ITreeViewOwner {
public:
	VString GetName() const override { return VString("list1"); }
	void TriggerAction(int32_t inCode) override { fEvents.push_back(GetTreeViewEventName(inCode)); }
	void InvalidateFormObject() override {}
	void IncrementChangeCounter() override {}
	std::unique_ptr<ulmo::ITextFilterDelegate> NewEntryFilterDelegate(VString& outTemplate) override
	{
		// With no filter text the edit runs without a delegate and outTemplate is left as the view
		// passed it.
		if (fFilter.empty())
			return nullptr;
		auto delegate = std::make_unique<VQzTextFilterDelegate>();
		// SetFilter splits off the display template, which goes back to the view through
		// outTemplate while the delegate itself is returned.
		outTemplate = delegate->SetFilter(VString(fFilter.c_str()), nullptr, 0);
		return delegate;
	}

	std::vector<std::string> fEvents;
	std::string fFilter;
};

// Sets up a view over three editable rows, the second with two lines ("x\ry"), so that a test can
// edit the first line and see what happens to the rest. Keys are sent straight to the area, which
// passes them to the open editor.
class TreeEditTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fTree = VRefPtr<VTree>(new VTree, false);
		// Editing is switched on both for the tree and, below, for each item.
		fTree->SetEditable(true);
		for (const char* text : { "one", "x\ry", "three" })
			fTree->InsertNewItem(text, 1)->SetEditable(true);
		fView = std::make_unique<VTreeView>(nullptr, nullptr, false, true);
		fView->SetOwner(&fOwner);
		fView->SetCoordsBy(0, 0, 200, 200);
		Area().SetTree(fTree.Get());
		fView->UpdateLayout();
		fView->Draw(fRecording);
	}
	void TearDown() override
	{
		// The tree is detached while the view still exists; the owner, a fixture member, outlives
		// the view that points to it.
		Area().SetTree(nullptr);
		fView.reset();
	}
	VTreeViewArea& Area() { return *fView->GetArea(); }
	VTreeItem* Item(int32_t inRow) { return fTree->PeekItem(inRow); }
	void Key(uint32_t inCode)
	{
		VKeyEvent key;
		key.fKeyCode = inCode;
		Area().DoKeyDown(key);
	}
	void Type(const char* inText)
	{
		// Sends one key event for each byte, so the text must be plain ASCII.
		for (const char* c = inText; *c; ++c) {
			VKeyEvent key;
			key.fText = VString(std::string(1, *c).c_str());
			Area().DoKeyDown(key);
		}
	}
	long Count(const char* inEvent) const { return std::count(fOwner.fEvents.begin(), fOwner.fEvents.end(), inEvent); }

	EditingTreeOwner fOwner;
	VRefPtr<VTree> fTree;
	std::unique_ptr<VTreeView> fView;
	ulmo::VRecordingGraphicContext fRecording;
};

} // namespace

TEST_F(TreeEditTest, TheFirstLineIsEditedAndTheRestKept)
{
	Area().BeginEdit(Item(2));
	ASSERT_TRUE(Area().GetEditor());
	EXPECT_EQ(fTree->GetEditedItem().Get(), Item(2));
	EXPECT_EQ(Area().GetEditor()->GetText().ToUTF8(), "x");
	// The edited row draws the editor's text, not its own.
	fRecording.ClearCalls();
	// The item's own first line is also "x", so drawing both it and the editor would give two
	// calls with that text instead of one.
	fView->Draw(fRecording);
	std::vector<std::string> texts;
	for (const ulmo::VDrawCall& call : fRecording.GetCalls())
		if (call.fOperation == "DrawText")
			texts.push_back(call.fText);
	EXPECT_EQ(std::count(texts.begin(), texts.end(), "x"), 1);
	// The editor opens with its text all selected, so "z" replaces "x"; the commit then puts "\ry"
	// back behind it.
	Type("z");
	Key(ulmo::kFrameKeyReturn);
	EXPECT_FALSE(Area().GetEditor());
	EXPECT_FALSE(fTree->GetEditedItem());
	EXPECT_EQ(Item(2)->GetText().ToUTF8(), "z\ry");
	EXPECT_EQ(fOwner.fEvents, (std::vector<std::string>{ "onAfterEdit", "onDataChange" }));
}

TEST_F(TreeEditTest, EscapeCancelsAndANewEditCommitsTheOpenOne)
{
	Area().BeginEdit(Item(1));
	Type("q");
	Key(ulmo::kFrameKeyEscape);
	EXPECT_EQ(Item(1)->GetText().ToUTF8(), "one");
	EXPECT_EQ(Count("onDataChange"), 0);
	Area().BeginEdit(Item(1));
	Type("first");
	Area().BeginEdit(Item(3));
	EXPECT_EQ(Item(1)->GetText().ToUTF8(), "first");
	EXPECT_EQ(fTree->GetEditedItem().Get(), Item(3));
	// Passing null opens no new editor but still commits the open one. Item 3 is stored unchanged
	// as "three", which makes the second "onDataChange" after the one for "first".
	Area().BeginEdit(nullptr);
	EXPECT_FALSE(Area().GetEditor());
	// A commit replaces the text even unchanged.
	EXPECT_EQ(Count("onDataChange"), 2);
}

TEST_F(TreeEditTest, TheOwnersFilterShapesTheEdit)
{
	fOwner.fFilter = "~a";
	Area().BeginEdit(Item(1));
	EXPECT_EQ(Area().GetEditor()->GetText().ToUTF8(), "ONE");
	// The filter turns "a" and "b" into capitals and keeps the "1" out, which leaves "AB". Three
	// "onAfterEdit" events are still counted for the three keys.
	Type("ab1");
	Key(ulmo::kFrameKeyReturn);
	EXPECT_EQ(Item(1)->GetText().ToUTF8(), "AB");
	EXPECT_EQ(Count("onAfterEdit"), 3);
	// A template: the entered positions only.
	fOwner.fFilter = "##-##";
	// The first four characters of "three" fill the four "#" positions around the template's own
	// "-", giving "th-re"; the last "e" has no place and is dropped.
	Area().BeginEdit(Item(3));
	EXPECT_EQ(Area().GetEditor()->GetText().ToUTF8(), "th-re");
	// Only "t" is selected: "1" replaces it and "2" takes the place of "h", so the editor holds
	// "12-re". The commit stores the text without the "-".
	Area().GetEditor()->SetSelection(0, 1);
	Type("12");
	Area().EndEdit(false, true);
	EXPECT_EQ(Item(3)->GetText().ToUTF8(), "12re");
}

TEST_F(TreeEditTest, EditCommandsAndTheirStates)
{
	// A collection of the five actions and "undo", which the view leaves alone; a parent that
	// enables "undo" only.
	struct States : IEditActionStates, IEditActionParent {
		std::map<std::string, bool> fStates;
		// An action that is not in the map is reported as absent and is not added, which is how an
		// empty collection makes UpdateEditActionStates return false.
		bool SetEditActionEnabled(const char* inAction, bool inEnabled) override
		{
			auto it = fStates.find(inAction);
			if (it == fStates.end())
				return false;
			it->second = inEnabled;
			return true;
		}
		void UpdateEditActionStates(IEditActionStates& ioStates) override { ioStates.SetEditActionEnabled("undo", true); }
	};
	// Asks for the states afresh on each call. All start out false, so a true one was set by the
	// view, and "undo" must stay false because no parent is passed.
	auto state = [&](const char* inName) {
		States states;
		for (const char* name : { "cut", "copy", "paste", "clear", "selectAll", "undo" })
			states.fStates[name] = false;
		EXPECT_TRUE(Area().UpdateEditActionStates(states, nullptr));
		EXPECT_FALSE(states.fStates["undo"]);
		return states.fStates.at(inName);
	};
	// A collection without the actions; without an editor a parent sets the states instead.
	States none;
	EXPECT_FALSE(Area().UpdateEditActionStates(none, nullptr));
	States withParent;
	// "clear" starts true and must stay true: the view would have switched it off, having no
	// selection, so this shows that the parent alone set the states.
	withParent.fStates = { { "clear", true }, { "undo", false } };
	EXPECT_FALSE(Area().UpdateEditActionStates(withParent, &withParent));
	EXPECT_TRUE(withParent.fStates["undo"]);
	EXPECT_TRUE(withParent.fStates["clear"]);
	// No editor, no selection: "clear" is off, but Clear still sends "onDeleteAction".
	EXPECT_FALSE(state("clear"));
	EXPECT_FALSE(state("copy"));
	EXPECT_TRUE(Area().Clear());
	EXPECT_EQ(Count("onDeleteAction"), 1);
	EXPECT_FALSE(Area().Copy());

	// The public scrap is shared beyond this test, so it is emptied first; otherwise "paste" could
	// be enabled by text left there earlier.
	ulmo::VScrap::GetPublicScrap().Clear();
	Area().BeginEdit(Item(1));
	EXPECT_TRUE(state("copy")); // all selected
	EXPECT_FALSE(state("paste"));
	EXPECT_TRUE(Area().Copy());
	EXPECT_TRUE(state("paste"));
	// An empty selection after the last character of "one": there is nothing to cut or copy, while
	// "clear" and "selectAll" stay enabled. The paste that follows inserts at this place, giving
	// "oneone".
	Area().GetEditor()->SetSelection(3, 3);
	EXPECT_FALSE(state("cut"));
	EXPECT_FALSE(state("copy"));
	EXPECT_TRUE(state("clear"));
	EXPECT_TRUE(state("selectAll"));
	EXPECT_TRUE(Area().Paste());
	EXPECT_EQ(Area().GetEditor()->GetText().ToUTF8(), "oneone");
	Area().Undo();
	EXPECT_EQ(Area().GetEditor()->GetText().ToUTF8(), "one");
	EXPECT_TRUE(Area().SelectAll());
	EXPECT_TRUE(Area().Cut());
	EXPECT_EQ(Area().GetEditor()->GetText().ToUTF8(), "");
	VString scrap;
	EXPECT_TRUE(ulmo::VScrap::GetPublicScrap().GetText(scrap));
	EXPECT_EQ(scrap.ToUTF8(), "one");
	// An empty text is committed like any other; the item had no "\r", so nothing is put back
	// behind it.
	Area().EndEdit(false, true);
	EXPECT_EQ(Item(1)->GetText().ToUTF8(), "");
}
