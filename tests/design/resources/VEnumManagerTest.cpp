/*
 * Checks how a choice list manager finds, renames, saves, deletes and shows lists, first without a
 * database and then over a fixture's database. The first tests build a legacy index byte by byte
 * and turn it into a manager. The lock test passes the held lock, or null, to the same calls to
 * see which changes go through. The chooser tests queue clicks before asking for a choice, because
 * the menu runs them while it waits.
 */
#include "../../database/application/DatabaseObjectFixture.h"

#include "design/resources/VEnumManager_resource.h"

#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VWindow.h"

#include "platform/base/VString.h"
#include "platform/base/VValue.h"
#include "platform/base/VValueBag.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using ulmo::VRefPtr;
using ulmo::VString;

namespace {

// A legacy index: a 16-bit count, 4 unread bytes, then 34-byte entries (Pascal name, 16-bit ID).
MemHandle LegacyIndex(int16_t inCount, const std::vector<std::pair<std::string, int16_t>>& inEntries)
{
	// The count is written apart from the entries, so a test can claim more or fewer than the
	// handle holds. Three entries take 6 + 34 * 3 = 108 bytes.
	MemHandle handle = NewMemHandleFilled(int32_t(6 + 34 * inEntries.size()), 0);
	std::memcpy(*handle, &inCount, 2);
	for (size_t k = 0; k < inEntries.size(); ++k) {
		// Entry 1 starts at byte 40 and its ID at byte 72. A name has 31 bytes between its length
		// byte and the ID; a longer one would run into the ID.
		char* entry = *handle + 6 + 34 * k;
		entry[0] = char(inEntries[k].first.size());
		std::memcpy(entry + 1, inEntries[k].first.data(), inEntries[k].first.size());
		std::memcpy(entry + 32, &inEntries[k].second, 2);
	}
	return handle;
}

// The handle is disposed before the manager is used, so the manager must have taken what it needs
// from it by then.
VRefPtr<VEnumManager> FromLegacy(MemHandle inHandle)
{
	VRefPtr<VEnumManager> manager(NewChoiceListManagerFromLegacyIndex(inHandle), false);
	DisposeMemHandle(inHandle);
	return manager;
}

} // namespace

TEST(ChoiceListManager, LegacyIndexesGiveTheirEntriesInIDOrder)
{
	// The IDs go in as 9, 2, 5, so the ascending order is the manager's doing. Positions count
	// from 0: position 0 is ID 2, and 3 is one past the last.
	VRefPtr<VEnumManager> manager = FromLegacy(LegacyIndex(3, { { "Sizes", 9 }, { "Colors", 2 }, { "Pays", 5 } }));
	std::vector<int32_t> ids;
	manager->GetListIDs(ids);
	EXPECT_EQ(ids, (std::vector<int32_t>{ 2, 5, 9 }));
	EXPECT_EQ(manager->RetainNthList(0)->GetNameRef(), VString("Colors"));
	EXPECT_EQ(manager->RetainNthList(3), nullptr);
	EXPECT_EQ(manager->RetainNthList(-1), nullptr);
	int32_t id = -1;
	EXPECT_TRUE(manager->FindListByName(VString("sizes"), &id)); // case does not count
	EXPECT_EQ(id, 9);
	// The ID still holds 9 here, so the 0 afterwards shows that a failed search clears it.
	EXPECT_FALSE(manager->FindListByName(VString("None"), &id));
	EXPECT_EQ(id, 0);

	// One entry is present in both rounds, so an empty manager shows that the count decides, not
	// the bytes.
	for (int16_t count : { int16_t(0), int16_t(-4) })
		EXPECT_EQ(FromLegacy(LegacyIndex(count, { { "A", 1 } }))->CountLists(), 0u) << count;
	// A count beyond the handle reads the entries it holds only.
	EXPECT_EQ(FromLegacy(LegacyIndex(50, { { "A", 1 } }))->CountLists(), 1u);
}

TEST(ChoiceListManager, RenamesOrphansAndWritesWithoutAStore)
{
	VRefPtr<VEnumManager> manager = FromLegacy(LegacyIndex(2, { { "A", 1 }, { "B", 2 } }));
	auto* resources = static_cast<VEnumManager_resource*>(manager.Get());
	// Both lists are now named "A": a rename accepts a name already in use.
	manager->RenameList(2, VString("A"), nullptr);
	int32_t id = 0;
	EXPECT_TRUE(manager->FindListByName(VString("A"), &id));
	EXPECT_EQ(id, 1); // the lower ID of the two
	manager->AddOrphanList(7);
	ulmo::VString name;
	EXPECT_TRUE(resources->GetListName(7, name));
	EXPECT_EQ(name, VString("__recovered_7"));
	// The name still holds the recovered one, so its being empty afterwards shows that a failed
	// lookup clears it.
	EXPECT_FALSE(resources->GetListName(8, name));
	EXPECT_TRUE(name.IsEmpty());

	ulmo::VValueBag index;
	resources->WriteIndexBag(index);
	// Lists 1 and 2 and the orphan 7 make three elements; elements count from 1, so the third is
	// the orphan.
	ASSERT_EQ(index.GetElementsCount("Enum"), 3);
	EXPECT_EQ(index.GetNthElement("Enum", 3)->GetLongOrDefault("ID", 0), 7);

	// Without a database nothing is stored and nothing fails.
	VRefPtr<VTree> list(new VTree, false);
	list->InsertNewItem("x", 0);
	// Starts at -1 to show that a save which stores nothing leaves the ID untouched.
	int32_t stored = -1;
	EXPECT_EQ(manager->SaveList(*list, VString("New"), nullptr, &stored), 0);
	EXPECT_EQ(stored, -1);
	EXPECT_FALSE(manager->FindListByName(VString("New"), nullptr));
	EXPECT_EQ(manager->LoadListTree(1), nullptr);
	EXPECT_TRUE(manager->DeleteList(1, nullptr));
	EXPECT_FALSE(manager->DeleteList(1, nullptr));
}

// Every change of a database's choice lists takes the "enumerations" design lock: while an
// editor holds it another change gives up and changes nothing; the editor's own changes pass
// its lock; once given back a change takes the lock itself.
class ChoiceListLockTest : public dbotest::StructureFixture {};

TEST_F(ChoiceListLockTest, ChangesTakeTheChoiceListsLock)
{
	VRefPtr<VEnumManager_resource> manager(new VEnumManager_resource(fDatabase.get()), false);
	VQzUserLockManager* locks = fDatabase->GetUserLockManager();
	ASSERT_NE(locks, nullptr);
	// With no retries, a change that meets the held lock gives up at once.
	locks->SetRetryLimit(0);
	VRefPtr<VTree> list(new VTree, false);
	list->InsertNewItem("x", 0);
	int32_t id = 0;
	// The save answers 0 here and also when refused below, so only the ID tells whether a list was
	// stored.
	ASSERT_EQ(manager->SaveList(*list, VString("Colors"), nullptr, &id), 0);
	ASSERT_GT(id, 0);
	{
		// The lock lives as long as its references, so the end of this block gives it back.
		VRefPtr<VQzUserLock> editor(manager->LockForEditing(nullptr, nullptr), false);
		ASSERT_TRUE(editor);
		int32_t other = 0;
		EXPECT_EQ(manager->SaveList(*list, VString("Sizes"), nullptr, &other), 0);
		EXPECT_EQ(other, 0);
		EXPECT_FALSE(manager->FindListByName(VString("Sizes"), nullptr));
		EXPECT_FALSE(manager->DeleteList(id, nullptr));
		// The refusal shows only in the list still being found under its old name.
		manager->RenameList(id, VString("Renamed"), nullptr);
		EXPECT_TRUE(manager->FindListByName(VString("Colors"), nullptr));
		const int32_t count = manager->GetModificationCount();
		EXPECT_EQ(manager->SaveListContent(*list, id, nullptr), 0);
		EXPECT_EQ(manager->GetModificationCount(), count) << "nothing written";

		manager->RenameList(id, VString("Renamed"), editor.Get());
		EXPECT_TRUE(manager->FindListByName(VString("Renamed"), nullptr));
		VRefPtr<VQzUserLock> again(manager->LockForEditing(nullptr, editor.Get()), false);
		EXPECT_EQ(again.Get(), editor.Get()) << "the held lock handed back";
	}
	// The same call was refused inside the block; only the lock's release makes the difference.
	EXPECT_TRUE(manager->DeleteList(id, nullptr));
	int32_t sizes = 0;
	EXPECT_EQ(manager->SaveList(*list, VString("Sizes"), nullptr, &sizes), 0);
	EXPECT_GT(sizes, 0);
}

// The chooser shows the database's list as a pop-up menu (a sublist as a submenu) and answers
// the chosen item's text and reference; nothing chosen, an unknown or an empty list answer
// false and leave the outputs alone.
class ChoiceListChooserTest : public dbotest::StructureFixture {
protected:
	void SetUp() override
	{
		StructureFixture::SetUp();
		ulmo::VWindowMgr::Get().Reset();
		fManager.Adopt(new VEnumManager_resource(fDatabase.get()));
		fDatabase->SetChoiceListManager(fManager.Get());
	}
	// Undoes the set-up in reverse: the idle hook, which captures this fixture, goes first, and
	// the database lets go of the manager before the manager and then the database go.
	void TearDown() override
	{
		fModalIdle.reset();
		fDatabase->SetChoiceListManager(nullptr);
		fManager = VRefPtr<VEnumManager_resource>();
		ulmo::VWindowMgr::Get().Reset();
		StructureFixture::TearDown();
	}
	// Each wait of the shown menu runs the next step; past the last one the menu goes away.
	void Script(std::deque<std::function<void(ulmo::VContextualMenu&)>> inSteps)
	{
		fSteps = std::move(inSteps);
		fModalIdle.emplace([this] {
			if (fSteps.empty())
				return false;
			// The step leaves the queue before it runs, so a wait begun inside it would get the
			// next step, not the same one again.
			auto step = std::move(fSteps.front());
			fSteps.pop_front();
			step(*ulmo::VContextualMenu::GetTracking());
			return true;
		});
	}
	// Levels count from 0 (the menu itself), shown rows from 1. The click lands 5 units inside the
	// row's top left corner.
	static void ClickShown(ulmo::VContextualMenu& ioMenu, ulmo::sLONG inLevel, ulmo::sLONG inShown)
	{
		const ulmo::VRect row = ioMenu.GetShownItemRect(inLevel, inShown);
		ASSERT_FALSE(row.IsEmpty());
		ulmo::VWindowMgr::Get().InjectMouseDown({ row.fLeft + 5, row.fTop + 5 });
		ulmo::VWindowMgr::Get().InjectMouseUp({ row.fLeft + 5, row.fTop + 5 });
	}

	VRefPtr<VEnumManager_resource> fManager;
	std::deque<std::function<void(ulmo::VContextualMenu&)>> fSteps;
	std::optional<ulmo::StModalLoopIdle> fModalIdle;
};

TEST_F(ChoiceListChooserTest, TheChosenItemAnswersItsTextAndReference)
{
	VRefPtr<VTree> list(new VTree, false);
	list->InsertNewItem("Red", 3);
	VRefPtr<VTreeItem> blue = list->InsertNewItem("Blue", 7);
	VRefPtr<VTree> shades(new VTree, false);
	shades->InsertNewItem("Navy", 9);
	// With a sublist, Blue opens a second level instead of being an answer itself.
	ASSERT_TRUE(blue->SetSublist(shades.Get()));
	int32_t id = 0;
	ASSERT_EQ(fManager->SaveList(*list, VString("Colors"), nullptr, &id), 0);
	VRefPtr<VTree> empty(new VTree, false);
	int32_t emptyID = 0;
	ASSERT_EQ(fManager->SaveList(*empty, VString("None"), nullptr, &emptyID), 0);

	VString text;
	int32_t reference = 0;
	Script({ [](ulmo::VContextualMenu& ioMenu) { ClickShown(ioMenu, 0, 1); } });
	ASSERT_TRUE(fManager->ChooseFromList(nullptr, id, text, reference));
	EXPECT_EQ(text, VString("Red"));
	EXPECT_EQ(reference, 3);

	// The first click only opens Blue's submenu, so the second step finds two levels and picks
	// Navy; the answer is 9, not Blue's 7.
	Script({ [](ulmo::VContextualMenu& ioMenu) { ClickShown(ioMenu, 0, 2); },
		[](ulmo::VContextualMenu& ioMenu) {
			ASSERT_EQ(ioMenu.CountOpenLevels(), 2);
			ClickShown(ioMenu, 1, 1);
		} });
	ASSERT_TRUE(fManager->ChooseFromList(nullptr, id, text, reference));
	EXPECT_EQ(text, VString("Navy"));
	EXPECT_EQ(reference, 9);

	// Values no list holds, so a write by any of the three failing calls would show.
	text = VString("kept");
	reference = -5;
	Script({ [](ulmo::VContextualMenu& ioMenu) { ioMenu.Dismiss(); } });
	EXPECT_FALSE(fManager->ChooseFromList(nullptr, id, text, reference));
	EXPECT_FALSE(fManager->ChooseFromList(nullptr, emptyID, text, reference));
	EXPECT_FALSE(fManager->ChooseFromList(nullptr, id + 100, text, reference));
	EXPECT_EQ(text, VString("kept"));
	EXPECT_EQ(reference, -5);
}
