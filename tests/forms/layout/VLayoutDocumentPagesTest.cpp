// The layout document's pages and current chain: switching, inserting and deleting pages with
// their undo, linking objects into the chain, saving and reloading.

#include "forms/layout/VLayoutDocument.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/dialogs/Alerts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Pages 0 to n of named rectangles.
std::unique_ptr<VLayoutDocument> PagedDocument(const std::vector<std::vector<std::string>>& inPages, CPseudoResContainer* inContainer = nullptr, int32_t inNumber = 0)
{
	// The first list becomes page 0, so a test that needs no background objects passes {} first.
	// Tests that never save leave out the container and the number.
	auto document = std::make_unique<VLayoutDocument>(inContainer, inNumber);
	for (const auto& names : inPages) {
		// Has to come before the inserts, which go to the current page: appending makes the new
		// page current.
		document->AppendPage();
		for (const std::string& name : names) {
			auto object = NewLayoutObjectForChunk(MakeIFFID("RECT"));
			object->SetName(VString(name.c_str()));
			object->SetRect(MacRect{ 10, 10, 20, 40 });
			EXPECT_TRUE(document->InsertObjectAfter(std::move(object), kAfterLastObject));
		}
	}
	// Appending left the last page current; the tests count on starting from page 1.
	document->SwitchPage(1);
	return document;
}

// Follows the links from the page's first object; -1 stands for the current page. Names are parted
// by single spaces with none at the end, and an empty page gives "".
std::string Names(const VLayoutDocument& inDocument, int32_t inPage = -1)
{
	std::string names;
	for (const LayoutObject* object = inDocument.GetPageFirstObject(inPage); object; object = object->GetNext())
		names += (names.empty() ? "" : " ") + object->GetName().ToUTF8();
	return names;
}

// The document keeps ownership. Check the spelling of a name used as an insert position: null
// there means "before the first object", so a name not found would not make the insert fail.
LayoutObject* Named(const VLayoutDocument& inDocument, const char* inName)
{
	return inDocument.FindObjectByName(VString(inName));
}

// Answers the page question and counts how often it is asked.
class PageQuestions {
public:
	// The answerer is shared by the whole program and captures this object, so the object must
	// stay where it is until its destructor has removed the answerer.
	explicit PageQuestions(bool inAnswer)
	{
		SetQuestionAnswerer([this, inAnswer](const VString&, const VString& inText) {
			++fAsked;
			fText = inText.ToUTF8();
			return inAnswer;
		});
	}
	// Clears whatever answerer is set. Two of these must therefore not overlap, or the first to go
	// would take away the other's; the tests put each in a block of its own.
	~PageQuestions() { SetQuestionAnswerer(nullptr); }
	int fAsked = 0;
	std::string fText;
};

TEST(LayoutDocumentPages, CurrentPageClampedDetachingPage0AndUndone)
{
	auto document = PagedDocument({ { "p0" }, { "a", "b" }, { "c" }, { "d", "e" } });
	EXPECT_EQ(Names(*document), "a b");
	EXPECT_EQ(document->GetPageLastObject(3)->GetName().ToUTF8(), "e");
	EXPECT_EQ(document->GetPageFirstObject(4), nullptr);

	// Pages 1 to 3 exist, so 9 becomes 3. The true records the change for undo, under action code
	// 33.
	document->SetCurrentPage(9, true);
	EXPECT_EQ(document->GetCurrentPage(), 3);
	EXPECT_EQ(document->GetUndoManager().GetTopActionCode(), 33);
	ASSERT_TRUE(document->GetUndoManager().Undo(*document));
	EXPECT_EQ(document->GetCurrentPage(), 1);
	ASSERT_TRUE(document->GetUndoManager().Redo(*document));
	EXPECT_EQ(document->GetCurrentPage(), 3);
	// Too low a number gives page 1, not page 0.
	document->SetCurrentPage(-4, false);
	EXPECT_EQ(document->GetCurrentPage(), 1);

	// Leaving page 0 deselects its objects unless page 0 stays shown.
	for (bool show : { false, true }) {
		document->SetShowPage0(show);
		// Page 0 is entered through SwitchPage, as SetCurrentPage turned a low number into 1.
		document->SwitchPage(0);
		document->GetPageFirstObject(0)->SetSelected(true);
		document->SetCurrentPage(2, false);
		EXPECT_EQ(document->GetPageFirstObject(0)->IsSelected(), show);
		EXPECT_EQ(Names(*document), "c");
	}
}

TEST(LayoutDocumentPages, DeletingAndInsertingPagesWithUndo)
{
	auto document = PagedDocument({ {}, { "a" }, { "b", "c", "d" }, { "e" } });
	// Deleting page 2 while page 3 is current leaves page 2 current, showing what was page 3.
	document->SwitchPage(3);
	document->DeletePage(2, false);
	EXPECT_EQ(document->GetCurrentPage(), 2);
	EXPECT_EQ(Names(*document), "e");
	// Page 0 is not counted: four lists less the deleted one leave page 0 and two counted pages.
	EXPECT_EQ(document->GetPageList()->GetPageCount(), 2);
	// Four appended pages and one deletion give 1, so the appended pages are not counted one by
	// one.
	EXPECT_EQ(document->GetStructureCount(), 1);

	// A new document, so that the undo steps below start from an empty history.
	document = PagedDocument({ {}, { "a" }, { "b", "c", "d" }, { "e" } });
	document->SwitchPage(2);
	document->DeletePage(2, true);
	EXPECT_EQ(document->GetUndoManager().GetTopActionCode(), 19);
	// Deleting the current page 2 falls back to page 1, although a former page 3 has moved into
	// its place.
	EXPECT_EQ(document->GetCurrentPage(), 1);
	EXPECT_EQ(document->GetPageList()->GetPageCount(), 2);
	ASSERT_TRUE(document->GetUndoManager().Undo(*document));
	EXPECT_EQ(document->GetPageList()->GetPageCount(), 3);
	// Undo restores the current page along with the objects, and "e" moves back from page 2 to
	// page 3.
	EXPECT_EQ(document->GetCurrentPage(), 2);
	EXPECT_EQ(Names(*document), "b c d");
	EXPECT_EQ(Names(*document, 3), "e");
	ASSERT_TRUE(document->GetUndoManager().Redo(*document));
	EXPECT_EQ(document->GetPageList()->GetPageCount(), 2);
	EXPECT_EQ(Names(*document, 2), "e");

	// Page 0 and pages past the last are not deleted.
	document->DeletePage(0, true);
	document->DeletePage(3, true);
	EXPECT_EQ(document->GetPageList()->GetPageCount(), 2);

	// Inserting before the current page: the new page is current and empty; undone, the
	// page goes and the former page is current again.
	document->SwitchPage(2);
	EXPECT_EQ(document->InsertPage(2, true), 0);
	EXPECT_EQ(document->GetCurrentPage(), 2);
	EXPECT_EQ(Names(*document), "");
	EXPECT_EQ(Names(*document, 3), "e");
	EXPECT_EQ(document->GetUndoManager().GetTopActionCode(), 34);
	ASSERT_TRUE(document->GetUndoManager().Undo(*document));
	EXPECT_EQ(document->GetPageList()->GetPageCount(), 2);
	EXPECT_EQ(document->GetCurrentPage(), 2);
	EXPECT_EQ(Names(*document), "e");
	// Page 0 keeps its place, so nothing is inserted there; with two pages left, 4 lies more than
	// one past the last. Both report -1 rather than being clamped.
	EXPECT_EQ(document->InsertPage(0, false), -1);
	EXPECT_EQ(document->InsertPage(4, false), -1);
}

TEST(LayoutDocumentPages, GoingPastTheLastPage)
{
	auto document = PagedDocument({ {}, { "a" }, { "b" }, { "c" } });
	{
		PageQuestions questions(false);
		// 1000 adds one page past the last without asking.
		document->GoToPage(1000);
		EXPECT_EQ(questions.fAsked, 0);
		EXPECT_EQ(document->GetPageList()->GetPageCount(), 4);
		EXPECT_EQ(document->GetCurrentPage(), 4);
		EXPECT_EQ(document->GetUndoManager().GetTopActionCode(), 34);
		// Refused: the page stays.
		document->GoToPage(1);
		EXPECT_EQ(questions.fAsked, 1);
		EXPECT_FALSE(questions.fText.empty());
		EXPECT_EQ(document->GetCurrentPage(), 4);
		// 4 - 9 falls below page 1 and leaves the page as it is, where SetCurrentPage would have
		// gone to page 1.
		document->GoToPage(-9);
		EXPECT_EQ(document->GetCurrentPage(), 4);
		// 4 - 2 = 2, an existing page: no question, and an ordinary page change on the undo stack.
		document->GoToPage(-2);
		EXPECT_EQ(document->GetCurrentPage(), 2);
		EXPECT_EQ(Names(*document), "b");
		EXPECT_EQ(document->GetUndoManager().GetTopActionCode(), 33);
	}
	{
		PageQuestions questions(true);
		document->SwitchPage(4);
		// The same step as before, now answered with yes: page 5 is added and becomes current.
		document->GoToPage(1);
		EXPECT_EQ(questions.fAsked, 1);
		EXPECT_EQ(document->GetPageList()->GetPageCount(), 5);
		EXPECT_EQ(document->GetCurrentPage(), 5);
		// One undo takes back both the added page and the move to it.
		ASSERT_TRUE(document->GetUndoManager().Undo(*document));
		EXPECT_EQ(document->GetPageList()->GetPageCount(), 4);
		EXPECT_EQ(document->GetCurrentPage(), 4);
	}
	// A form with a marker is not changeable: no page is added.
	document->GetProperties().fMarker = 5;
	document->GoToPage(1000);
	EXPECT_EQ(document->GetPageList()->GetPageCount(), 4);
	EXPECT_EQ(document->GetCurrentPage(), 4);
}

TEST(LayoutDocumentChains, InsertMoveUnlinkAndRestoreOrder)
{
	auto document = PagedDocument({ {}, { "a", "b", "c" } });
	auto head = NewLayoutObjectForChunk(MakeIFFID("OVAL"));
	head->SetName(VString("h"));
	// A null position puts the object first, kAfterLastObject puts it last, and an object puts it
	// right behind that one.
	ASSERT_TRUE(document->InsertObjectAfter(std::move(head), nullptr));
	auto middle = NewLayoutObjectForChunk(MakeIFFID("OVAL"));
	middle->SetName(VString("m"));
	ASSERT_TRUE(document->InsertObjectAfter(std::move(middle), Named(*document, "a")));
	EXPECT_EQ(Names(*document), "h a m b c");
	EXPECT_EQ(Named(*document, "m")->GetDocument(), document.get());

	// After an object of no chain: refused, the object stays with the caller.
	auto stray = NewLayoutObjectForChunk(MakeIFFID("OVAL"));
	LayoutObject other(*FindLayoutObjectKind(MakeIFFID("RECT")));
	// Despite the std::move, stray must still hold its object afterwards: the insert may take it
	// over only once the position is known to be good.
	EXPECT_FALSE(document->InsertObjectAfter(std::move(stray), &other));
	ASSERT_NE(stray, nullptr);

	LayoutObjectChain chain;
	for (const char* name : { "x", "y" }) {
		chain.push_back(NewLayoutObjectForChunk(MakeIFFID("LINE")));
		chain.back()->SetName(VString(name));
	}
	// A whole chain goes in as one block and keeps its own order, x before y.
	ASSERT_TRUE(document->InsertChainAfter(std::move(chain), Named(*document, "m")));
	EXPECT_EQ(Names(*document), "h a m x y b c");

	// From "h a m x y b c", moving h to the end gives "a m x y b c h", and moving c to the front
	// gives "c a m x y b h". Moving an object behind itself is refused.
	ASSERT_TRUE(document->MoveObjectAfter(Named(*document, "h"), kAfterLastObject));
	ASSERT_TRUE(document->MoveObjectAfter(Named(*document, "c"), nullptr));
	EXPECT_FALSE(document->MoveObjectAfter(Named(*document, "c"), Named(*document, "c")));
	EXPECT_EQ(Names(*document), "c a m x y b h");
	// b to the front gives "b c a m x y h", then a to the end gives "b c m x y h a". The third
	// call names page 2 while c is on page 1, and changes nothing.
	document->SetPageFirstObject(Named(*document, "b"), -1);
	document->SetPageLastObject(Named(*document, "a"), 1);
	document->SetPageLastObject(Named(*document, "c"), 2); // not the current page
	EXPECT_EQ(Names(*document), "b c m x y h a");

	// Plain pointers, not owners: the objects must still exist and be back in the chain when the
	// order is restored.
	std::vector<LayoutObject*> order = document->GetObjectOrder();
	// Unlinked: taken out, deselected, its own link kept; with the flag off, still selected.
	LayoutObject* x = Named(*document, "x");
	x->SetSelected(true);
	// Ownership passes to the caller, so x stays valid as long as taken holds it.
	std::unique_ptr<LayoutObject> taken = document->UnlinkObject(x);
	ASSERT_EQ(taken.get(), x);
	EXPECT_FALSE(x->IsSelected());
	// A remaining next link is therefore no sign that an object is still in a chain.
	EXPECT_EQ(x->GetNext(), Named(*document, "y"));
	EXPECT_EQ(Names(*document), "b c m y h a");
	LayoutObject* a = Named(*document, "a");
	a->SetSelected(true);
	std::unique_ptr<LayoutObject> last = document->UnlinkObject(a, false);
	EXPECT_TRUE(last->IsSelected());
	EXPECT_EQ(document->GetPageLastObject(-1)->GetName().ToUTF8(), "h");
	// a is still alive, owned by last, but no longer in the chain: a second unlinking hands out
	// nothing.
	EXPECT_EQ(document->UnlinkObject(a), nullptr);

	// Both go back at the front, giving "a x b c m y h", on purpose not their old places, so that
	// RestoreObjectOrder has something to put right.
	ASSERT_TRUE(document->InsertObjectAfter(std::move(taken), nullptr));
	ASSERT_TRUE(document->InsertObjectAfter(std::move(last), nullptr));
	document->RestoreObjectOrder(order, nullptr);
	EXPECT_EQ(Names(*document), "b c m x y h a");
	// Compares pointers, so these are the same objects and not copies of equal name.
	EXPECT_EQ(document->GetObjectOrder(), order);
	EXPECT_EQ(document->FindObjectByName(VString("zz")), nullptr);
}

TEST(LayoutDocumentChains, AttachingEntersGroupsAndDetachingDeselects)
{
	auto document = PagedDocument({ { "p0" }, { "a" }, { "b" } });
	auto group = NewLayoutObjectForChunk(MakeIFFID("GRUP"));
	LayoutObjectChain members;
	members.push_back(NewLayoutObjectForChunk(MakeIFFID("OVAL")));
	// Taken before the chain is moved into the group; valid as long as the document holds the
	// group.
	LayoutObject* member = members.back().get();
	group->AdoptMembers(std::move(members));
	ASSERT_TRUE(document->InsertObjectAfter(std::move(group), kAfterLastObject));
	// Page-level look-ups do not enter groups.
	member->SetName(VString("inner"));
	EXPECT_EQ(document->FindObjectByName(VString("inner")), nullptr);

	for (int32_t page : { 0, 1, 2 })
		document->GetPageFirstObject(page)->SetSelected(true);
	member->SetSelected(true);
	// -1 is the current page, 1. The selection is cleared inside the group too, while page 2 keeps
	// its own.
	document->DetachPageObjects(-1);
	EXPECT_FALSE(member->IsSelected());
	EXPECT_FALSE(document->GetPageFirstObject(1)->IsSelected());
	EXPECT_TRUE(document->GetPageFirstObject(2)->IsSelected());
	// Goes over page 0 as well, which the call for one page had left selected.
	document->DetachAllPages();
	EXPECT_FALSE(document->GetPageFirstObject(0)->IsSelected());
	EXPECT_FALSE(document->GetPageFirstObject(2)->IsSelected());
}

// Resources in memory.
class MemoryForms : public CPseudoResContainer {
public:
	// The read-only flag goes to the base class alone. The methods below do not look at it, so a
	// refusal to write has to come from the document.
	explicit MemoryForms(bool inReadOnly = false) : CPseudoResContainer(nullptr, inReadOnly, nullptr) {}
	~MemoryForms() override
	{
		// The handles given out live as long as the container, so a reader need not dispose of
		// them.
		for (MemHandle handle : fGiven)
			(void)DisposeMemHandle(handle);
	}
	int16_t AddResourceData(const void* inData, sLONG inSize, ResType inType, sLONG inID, const VResourceInfo*, sLONG*, bool) override
	{
		// Data already stored under the same type and number is replaced; the resource info is
		// ignored.
		fStore[{ inType, inID }] = std::string(static_cast<const char*>(inData), size_t(inSize));
		return 0;
	}
	bool HasResource(ResType inType, sLONG inID) override { return fStore.count({ inType, inID }) != 0; }
	int16_t RemoveResource(ResType inType, sLONG inID) override
	{
		// Noted before the look-up, so fRemoved lists the attempts, also those that found nothing
		// and returned -192.
		fRemoved.push_back(inType);
		return fStore.erase({ inType, inID }) ? 0 : -192;
	}
	sLONG GetUniqueID(ResType, int16_t* outError) override
	{
		*outError = 0;
		// Starting from 40, the first number handed out is 41, which the tests can tell from the
		// numbers they choose.
		return ++fLastID;
	}
	MemHandle GetResource(ResType inType, sLONG inID, int16_t* outError) override
	{
		auto found = fStore.find({ inType, inID });
		*outError = found == fStore.end() ? -192 : 0;
		if (found == fStore.end())
			return nullptr;
		// A new handle with a copy of the bytes for every call, so changing one does not alter the
		// store.
		MemHandle handle = NewMemHandle(int32_t(found->second.size()));
		std::memcpy(*handle, found->second.data(), found->second.size());
		fGiven.push_back(handle);
		return handle;
	}
	std::map<std::pair<ResType, sLONG>, std::string> fStore;
	std::vector<ResType> fRemoved;
	sLONG fLastID = 40;

private:
	std::vector<MemHandle> fGiven;
};

TEST(LayoutDocumentSaving, OnlyModifiedDocumentsSavedAndReadBack)
{
	// Declared before the documents that point to it, so it is destroyed after them.
	MemoryForms forms;
	// Nothing is stored under 7, so the document has a number but no resource.
	auto document = PagedDocument({ {}, { "a", "b" }, { "c" } }, &forms, 7);
	EXPECT_FALSE(document->HasFormResource());
	// Unmodified: nothing is written.
	EXPECT_FALSE(document->SaveForm(nullptr));
	EXPECT_TRUE(forms.fStore.empty());

	// The resource is gone: a new number is taken and the form written under it.
	document->SetModified();
	ASSERT_TRUE(document->SaveForm(nullptr));
	EXPECT_EQ(document->GetResourceNumber(), 41);
	EXPECT_TRUE(document->HasFormResource());
	EXPECT_EQ(document->GetModificationCount(), 0);
	// Both removals were tried although the container held neither resource.
	EXPECT_EQ(forms.fRemoved, (std::vector<ResType>{ MakeOsType("LAYc"), MakeOsType("POSW") }));
	EXPECT_EQ(forms.fStore.at({ kFormLayoutResType, 41 }).substr(0, 4), "MROF");

	// A second document on the same container: what it shows can come from the stored bytes alone.
	VLayoutDocument reread(&forms, 41);
	ASSERT_TRUE(reread.ReadForm(-1));
	EXPECT_EQ(Names(reread, 1), "a b");
	EXPECT_EQ(Names(reread, 2), "c");

	// Reloading drops edits and undo history and reads the stored form again.
	reread.SetModified();
	reread.GetUndoManager().BeginGroup(33);
	// Emptied directly, without the document's own methods, so "a b" can reappear only by being
	// read again.
	reread.GetPageList()->GetPage(1).clear();
	ASSERT_TRUE(reread.ReloadWithFormProperties());
	EXPECT_EQ(Names(reread, 1), "a b");
	EXPECT_EQ(reread.GetModificationCount(), 0);
	EXPECT_EQ(reread.GetUndoManager().CountUndoGroups(), 0u);

	// A document without a number gets a placeholder under a new one, nothing more.
	VLayoutDocument fresh(&forms, 0);
	fresh.AppendPage();
	fresh.SetModified();
	ASSERT_TRUE(fresh.SaveForm(nullptr));
	EXPECT_EQ(fresh.GetResourceNumber(), 42);
	// Ten zero bytes and no "MROF" tag: the appended page is not in them.
	EXPECT_EQ(forms.fStore.at({ kFormLayoutResType, 42 }), std::string(10, '\0'));

	// A read-only structure: refused, and the modification count cleared all the same.
	MemoryForms locked(true);
	auto readOnly = PagedDocument({ {}, { "a" } }, &locked, 3);
	readOnly->SetModified();
	EXPECT_FALSE(readOnly->SaveForm(nullptr));
	EXPECT_EQ(readOnly->GetModificationCount(), 0);
	// MemoryForms itself would have accepted the data, so the empty store shows that SaveForm
	// stopped before writing.
	EXPECT_TRUE(locked.fStore.empty());
}

} // namespace
