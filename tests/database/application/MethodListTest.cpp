// The project method list over the resource "TPQz" of a structure: what loads, lookups by
// name and id as entries come and go, renames, attribute changes by pattern, two writers of
// one list, and the copies of entries handed out.

#include "DatabaseObjectFixture.h"

#include "database/application/ProjectMethodsStamp.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VMethodInfo_resource.h"
#include "values/tokens/VQzTokens.h"
#include "platform/base/VFolder.h"
#include "resources/MacResourceFiles.h"
#include "resources/VResourceChain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace ulmo;

namespace {

// Builds method lists from raw bytes or through AddMethod and checks them in memory and, where
// saving matters, in a second list loaded from the same stored resource. The fixture's list is
// resource id 0, so loading id 0 again gives another writer of the same data. Code ids stay with a
// method, while indexes are positions from 1 that shift when an earlier entry is removed. Changes
// are saved at once unless a batch is open, and lists loaded earlier catch up through Refresh or
// before their own next change.
std::vector<uBYTE> ListBytes(sWORD inMarker, sLONG inCount, size_t inEntries)
{
	// The count written at offset 4 and the number of entries given room are independent, so a
	// case can announce two entries and hold one. Bytes 2 and 3 and the entries stay zero.
	std::vector<uBYTE> bytes(size_t(kMethodListHeaderSize) + inEntries * kMethodListEntrySize, 0);
	std::memcpy(bytes.data(), &inMarker, 2);
	std::memcpy(bytes.data() + 4, &inCount, 4);
	return bytes;
}

// A refused name fails the test here but does not stop it: EXPECT_TRUE continues and the entry is
// still returned.
MethodListEntry Entry(const char* inName)
{
	MethodListEntry entry;
	EXPECT_TRUE(entry.SetName(VString(inName)));
	return entry;
}

class MethodListTest : public dbotest::StructureFixture {
protected:
	// The base SetUp comes first because it provides fDatabase. A failed ASSERT_TRUE leaves SetUp,
	// and googletest then skips the test body, so no test runs with an fList that was never
	// assigned.
	void SetUp() override
	{
		StructureFixture::SetUp();
		ASSERT_TRUE(fDatabase->InitMethodList());
		fList = fDatabase->GetMethodList();
	}

	std::string NameOf(sLONG inCodeID)
	{
		VString name;
		return fList->GetNameById(inCodeID, name) ? name.ToUTF8() : std::string("<none>");
	}

	// Belongs to fDatabase and is not deleted here. A test that reopens the structure must ask the
	// new database for its list instead of using this pointer.
	VMethodList_resource* fList = nullptr;
};

// A list loads when it is empty, or when its marker is -1 and its bytes hold at least the
// announced count. A count of 1 with room for three entries loads as one method; a count of 2 with
// room for one is refused.
TEST_F(MethodListTest, LoadsOnlyListsThatHoldTheirCount)
{
	struct Case {
		const char* fWhat;
		std::vector<uBYTE> fBytes;
		sLONG fCount; // -1: refused
	} cases[] = {
		{ "no bytes: an empty list", {}, 0 },
		{ "a header alone", ListBytes(-1, 0, 0), 0 },
		{ "two entries", ListBytes(-1, 2, 2), 2 },
		{ "room to spare", ListBytes(-1, 1, 3), 1 },
		{ "one entry short", ListBytes(-1, 2, 1), -1 },
		{ "another marker", ListBytes(0, 0, 1), -1 },
		{ "a negative count", ListBytes(-1, -1, 1), -1 },
		{ "shorter than a header", { 0xFF, 0xFF, 0, 0 }, -1 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		// Each round stores over resource 7. The first one stores a size of 0, which leaves a
		// resource that exists without bytes and loads as an empty list, unlike the absent id 99
		// below, which gives null.
		ASSERT_EQ(fStore->AddResourceData(c.fBytes.data(), sLONG(c.fBytes.size()), kMethodListResType, 7, nullptr, nullptr, false), 0);
		std::unique_ptr<VMethodList_resource> list(LoadMethodList(fDatabase.get(), fStore, 7));
		if (c.fCount < 0) {
			EXPECT_EQ(list, nullptr);
		} else {
			ASSERT_NE(list, nullptr);
			EXPECT_EQ(list->CountMethods(), c.fCount);
			EXPECT_TRUE(list->IsWritable());
		}
	}
	EXPECT_EQ(LoadMethodList(fDatabase.get(), fStore, 99), nullptr) << "absent";
}

TEST_F(MethodListTest, FindsByNameAndIdAsEntriesComeAndGo)
{
	const char* names[] = { "Zeta", "alpha", "Mid_Point", "émile", "Beta2", "beta10", "Omega" };
	// Incremented before use, so the first name gets id 101 and an id is 100 plus the index until
	// something is removed: "Beta2", the fifth name, has 105.
	sLONG id = 100;
	for (const char* name : names)
		ASSERT_EQ(fList->AddMethod(++id, Entry(name)), kMethodListChanged);
	struct Case {
		const char* fName;
		sLONG fIndex;
	} cases[] = {
		{ "Zeta", 1 },
		{ "ALPHA", 2 },
		{ "mid_point", 3 },
		{ "Émile", 4 },
		{ "emile", 4 },
		{ "beta10", 6 },
		{ "Omega", 7 },
		{ "Omeg", 0 },
		{ "Omegas", 0 },
		{ "", 0 },
		{ "Omega@", 0 },
	};
	// Case and accents do not count, but the whole name does: "Omeg" and "Omegas" both miss
	// "Omega". The "@" that works as a wildcard in SetAttributeByName finds nothing here.
	for (const Case& c : cases)
		EXPECT_EQ(fList->FindIndexByName(VString(c.fName)), c.fIndex) << c.fName;
	EXPECT_EQ(fList->GetCodeIdByName(VString("beta2")), 105);
	EXPECT_EQ(fList->FindIndexById(107), 7);
	EXPECT_EQ(fList->FindIndexById(99), 0);

	// Removing renumbers the entries after it; both indexes follow.
	ASSERT_TRUE(fList->DeleteMethod(102));
	EXPECT_FALSE(fList->DeleteMethod(102));
	EXPECT_EQ(fList->FindIndexByName(VString("alpha")), 0);
	// "Omega" moves from index 7 to 6 with the removal of the second entry, while its code id
	// stays 107.
	EXPECT_EQ(fList->FindIndexByName(VString("Omega")), 6);
	EXPECT_EQ(fList->FindIndexById(107), 6);
	EXPECT_EQ(NameOf(102), "<none>");
	EXPECT_EQ(NameOf(103), "Mid_Point");

	// The list as stored: a reload finds the same.
	std::unique_ptr<VMethodList_resource> again(LoadMethodList(fDatabase.get(), fStore, 0));
	ASSERT_NE(again, nullptr);
	EXPECT_EQ(again->CountMethods(), 6);
	EXPECT_EQ(again->GetCodeIdByName(VString("OMEGA")), 107);
	EXPECT_EQ(again->GetCodeIdByName(VString("émile")), 104);
}

TEST_F(MethodListTest, RenamesKeepThirtyOneCharactersAndRefuseLostCharacters)
{
	ASSERT_EQ(fList->AddMethod(5, Entry("Short")), kMethodListChanged);
	// An L and 39 times x. The first 31 characters, L and 30 times x, are what the list keeps: a
	// long name is cut, not refused.
	std::string forty(40, 'x');
	forty[0] = 'L';
	EXPECT_EQ(fList->RenameMethod(5, VString(forty.c_str())), kMethodListChanged);
	EXPECT_EQ(NameOf(5), forty.substr(0, 31));
	EXPECT_EQ(fList->FindIndexByName(VString(forty.substr(0, 31).c_str())), 1);
	// An entry found by name carries the stored name, as renamed, whatever spelling found it.
	VRefPtr<VMethodInfo_resource> renamed(fList->FindByName(VString(("l" + forty.substr(1, 30)).c_str())), false);
	ASSERT_TRUE(renamed);
	EXPECT_EQ(renamed->GetName().ToUTF8(), forty.substr(0, 31));
	EXPECT_EQ(fList->RenameMethod(5, VString("Émile")), kMethodListChanged);
	VRefPtr<VMethodInfo_resource> again(fList->FindByName(VString("emile")), false);
	ASSERT_TRUE(again);
	EXPECT_EQ(again->GetName().ToUTF8(), "Émile");
	EXPECT_EQ(again->GetMethodID(), 5);
	// Puts the cut name back, so that the refused renames below can be checked against a known
	// stored name.
	ASSERT_EQ(fList->RenameMethod(5, VString(forty.c_str())), kMethodListChanged);

	// The bytes are a euro sign and a Chinese character. The second has no Mac Roman form, and one
	// such character is enough to refuse the whole name, both in RenameMethod and in SetName.
	VString lossy;
	lossy.FromUTF8("Name\xE2\x82\xAC\xE4\xB8\xAD"); // a character Mac Roman lacks
	EXPECT_EQ(fList->RenameMethod(5, lossy), 0);
	EXPECT_EQ(NameOf(5), forty.substr(0, 31)) << "never stored with '?'";
	EXPECT_EQ(fList->RenameMethod(6, VString("Other")), 0) << "no such id";
	MethodListEntry entry;
	EXPECT_FALSE(entry.SetName(lossy));
}

TEST_F(MethodListTest, ParenthesisedNamesAreHiddenAndNotShared)
{
	// The entry is shared by its flag and parenthesised by its name. Adding it does not derive the
	// parenthesis flag, which is set later by UpdateParenthesisFlags.
	MethodListEntry shared = Entry("(Helper)");
	shared.SetFlag(kEntryShared, true);
	ASSERT_EQ(fList->AddMethod(1, shared), kMethodListChanged);
	ASSERT_EQ(fList->AddMethod(2, Entry("Visible")), kMethodListChanged);
	EXPECT_TRUE(fList->HasSharedMethods()) << "the flag is not set yet";
	ASSERT_TRUE(fList->UpdateParenthesisFlags());
	EXPECT_FALSE(fList->HasSharedMethods());
	VRefPtr<VMethodInfo_resource> helper(fList->FindById(1), false);
	ASSERT_TRUE(helper);
	EXPECT_TRUE(helper->HasParenthesisedName());
	EXPECT_FALSE(helper->IsVisible(true));
	VRefPtr<VMethodInfo_resource> visible(fList->FindById(2), false);
	ASSERT_TRUE(visible);
	EXPECT_TRUE(visible->IsVisible(false));

	// NextShared goes by the shared flag and includes the position it is given. From 1 it still
	// answers the parenthesised method that HasSharedMethods no longer counts; from 2 just
	// "Visible" is left, which is not shared, so the answer is null.
	sLONG position = 1;
	VRefPtr<VMethodInfo_resource> next(fList->NextShared(position), false);
	ASSERT_TRUE(next);
	EXPECT_EQ(next->GetMethodID(), 1);
	position = 2;
	EXPECT_EQ(fList->NextShared(position), nullptr);
}

TEST_F(MethodListTest, SetsAnAttributeByPatternOnceForEachMethod)
{
	const char* names[] = { "Web_Login", "Web_Logout", "Other", "web_admin" };
	// The ids 10 to 13 follow the order of the names, so "Other" is 12 and is the one missing from
	// the changed ids below.
	for (sLONG n = 0; n < 4; ++n)
		ASSERT_EQ(fList->AddMethod(10 + n, Entry(names[n])), kMethodListChanged);
	uLONG stamp = fList->GetMethodsStamp();
	std::vector<sLONG> changed;
	// Attribute 2 with value 1 sets kEntryWeb. The pattern ignores case, so "Web_@" also takes
	// "web_admin", and the changed ids come back in list order.
	ASSERT_TRUE(fList->SetAttributeByName(2, 1, VString("Web_@"), changed));
	EXPECT_EQ(changed, (std::vector<sLONG>{ 10, 11, 13 }));
	EXPECT_NE(fList->GetMethodsStamp(), stamp);
	// Emptied so that ids left from the first call cannot pass for results of the second. That
	// call succeeds but finds the three flags already set, so it reports no id and leaves the
	// stamp alone.
	changed.clear();
	stamp = fList->GetMethodsStamp();
	ASSERT_TRUE(fList->SetAttributeByName(2, 1, VString("Web_@"), changed));
	EXPECT_TRUE(changed.empty());
	EXPECT_EQ(fList->GetMethodsStamp(), stamp) << "nothing changed";
	MethodListEntry entry;
	// GetEntry takes an index, not a code id: 3 is "Other", and 4 is "web_admin".
	ASSERT_TRUE(fList->GetEntry(3, entry));
	EXPECT_FALSE(entry.Flag(kEntryWeb));
	ASSERT_TRUE(fList->GetEntry(4, entry));
	EXPECT_TRUE(entry.Flag(kEntryWeb));
}

TEST_F(MethodListTest, TwoWritersOfOneListKeepEachOthersChanges)
{
	// Loaded while the list is still empty, so this copy is out of date as soon as fList adds a
	// method.
	std::unique_ptr<VMethodList_resource> other(LoadMethodList(fDatabase.get(), fStore, 0));
	ASSERT_NE(other, nullptr);
	ASSERT_EQ(fList->AddMethod(1, Entry("One")), kMethodListChanged);
	// The second writer reads the stored list again before it adds. Without that, its save would
	// replace the list that holds "One" with one that holds just "Two".
	ASSERT_EQ(other->AddMethod(2, Entry("Two")), kMethodListChanged);
	EXPECT_EQ(other->CountMethods(), 2) << "the first writer's entry was read before the change";
	uLONG stamp = fList->GetMethodsStamp();
	// True means that newer data was read. The second call finds nothing newer and answers false,
	// so a caller can use the result to decide whether to rebuild what it derived from the list.
	EXPECT_TRUE(fList->Refresh());
	EXPECT_NE(fList->GetMethodsStamp(), stamp);
	EXPECT_FALSE(fList->Refresh());
	EXPECT_EQ(fList->GetCodeIdByName(VString("Two")), 2);
}

TEST_F(MethodListTest, EntriesHandedOutTranslateTheirGroups)
{
	// Small group numbers are moved away from zero by 15000 when an entry is handed out: owner 3
	// becomes 15003 and access -2 becomes -15002. The list itself keeps the small numbers.
	MethodListEntry entry = Entry("Guarded");
	entry.SetOwner(3);
	entry.SetAccess(-2);
	entry.SetFlag(kEntryOnServer, true);
	ASSERT_EQ(fList->AddMethod(4, entry), kMethodListChanged);
	{
		VRefPtr<VMethodInfo_resource> info(fList->FindByName(VString("guarded")), false);
		ASSERT_TRUE(info);
		EXPECT_EQ(info->GetName().ToUTF8(), "Guarded");
		EXPECT_EQ(info->GetEntry().GetOwner(), 15003);
		EXPECT_EQ(info->GetEntry().GetAccess(), -15002);
		// This getter answers the translated access number, not the owner's 15003.
		EXPECT_EQ(info->GetOwnerGroup(), -15002);
		EXPECT_TRUE(info->IsRunOnServer());
	}
	// A security manager that knows only group 15003.
	struct KnowsOneGroup : IGroupMembership {
		bool UserInGroup(int32_t) override { return false; }
		bool IsKnownGroup(int32_t inGroup) override { return inGroup == 15003; }
	} knowsOne;
	// The groups are checked while the info object is made, so the service is needed just around
	// FindById. It is taken out before the next ASSERT, which could otherwise leave the test with
	// the slot still pointing to this local object.
	GroupMembershipSlot().Install(&knowsOne);
	VRefPtr<VMethodInfo_resource> info(fList->FindById(4), false);
	GroupMembershipSlot().Install(nullptr);
	ASSERT_TRUE(info);
	EXPECT_EQ(info->GetEntry().GetOwner(), 15003);
	// An unknown group becomes 0, while the known owner 15003 is kept.
	EXPECT_EQ(info->GetEntry().GetAccess(), 0);
	// A number already beyond 15000 is left as it is. The limit itself still moves: -15000 less
	// 15000 gives -30000.
	EXPECT_EQ(TranslateGroupIdentifier(15001), 15001);
	EXPECT_EQ(TranslateGroupIdentifier(-15000), -30000);
}

TEST_F(MethodListTest, ListOfAReadOnlyStructureRefusesChanges)
{
	// Added while the structure is still writable, so that the read-only list has a method to
	// refuse changes on and to find.
	ASSERT_EQ(fList->AddMethod(1, Entry("Kept")), kMethodListChanged);
	ReopenReadOnly();
	ASSERT_TRUE(fDatabase->InitMethodList());
	// Fetched again because fList came from the database that was open before.
	VMethodList_resource* list = fDatabase->GetMethodList();
	EXPECT_FALSE(list->IsWritable());
	EXPECT_EQ(list->AddMethod(2, Entry("New")), 0);
	EXPECT_FALSE(list->DeleteMethod(1));
	EXPECT_EQ(list->RenameMethod(1, VString("Other")), 0);
	EXPECT_EQ(list->GetCodeIdByName(VString("Kept")), 1);
}

} // namespace

// Calls remember what a name found while the process-wide stamp stays: every change of the
// list, made here or read back from another writer, must move it.
TEST_F(MethodListTest, EveryChangeMovesTheStampCallsRememberLookupsBy)
{
	std::unique_ptr<VMethodList_resource> other(LoadMethodList(fDatabase.get(), fStore, 0));
	ASSERT_NE(other, nullptr);
	// The order matters: rename and delete need the method 1 that the first change adds. The third
	// change succeeds only if Refresh really reads the other writer's save.
	const std::pair<const char*, std::function<bool()>> changes[] = {
		{ "add", [&] { return fList->AddMethod(1, Entry("One")) == kMethodListChanged; } },
		{ "rename", [&] { return fList->RenameMethod(1, VString("Uno")) == kMethodListChanged; } },
		{ "another writer's add, read back", [&] { return other->AddMethod(2, Entry("Two")) == kMethodListChanged && fList->Refresh(); } },
		{ "delete", [&] { return fList->DeleteMethod(1); } },
	};
	for (const auto& [what, change] : changes) {
		SCOPED_TRACE(what);
		// Taken anew before each change, so that a change which leaves the stamp alone cannot hide
		// behind an earlier one that moved it.
		uLONG before = GetProjectMethodsStamp();
		ASSERT_TRUE(change());
		EXPECT_NE(GetProjectMethodsStamp(), before);
	}
}

namespace {

// Reads the stamp the store keeps with the list resource, which tells saves apart. It is not the
// stamp GetMethodsStamp answers for a list in memory.
sLONG StoredStamp(CPseudoResContainer* inStore)
{
	sLONG stamp = -1;
	EXPECT_EQ(inStore->GetResourceStamp(kMethodListResType, 0, &stamp), 0);
	return stamp;
}

// Loads a fresh list, so it shows what has been saved and not what a batch still holds in memory.
// The names are joined with commas in list order; a list that cannot be loaded gives an empty
// string.
std::string StoredNames(VQzDatabase* inDatabase, CPseudoResContainer* inStore)
{
	std::unique_ptr<VMethodList_resource> stored(LoadMethodList(inDatabase, inStore, 0));
	std::string names;
	MethodListEntry entry;
	// GetEntry answers false past the last index, which ends the loop without a count.
	for (sLONG n = 1; stored && stored->GetEntry(n, entry); ++n) {
		VString name;
		entry.GetName(name);
		names += (names.empty() ? "" : ",") + name.ToUTF8();
	}
	return names;
}

} // namespace

// A batch saves the list once, at its outermost end, holding the list's design lock: a writer
// of the same database is refused meanwhile, and one of another database (another process)
// keeps its saves, read back under the batch's changes.
TEST_F(MethodListTest, ABatchSavesOnceAtItsEndAndKeepsAnotherWritersSaves)
{
	// A database object of its own over the same store. It does not share the design lock of
	// fDatabase, so its writes go through while the batch is open, as another process's would.
	VQzDatabase second(fStore->GetResourceDatabase());
	second.SetResourceContainer(fStore);
	ASSERT_TRUE(second.InitMethodList());
	VMethodList_resource* elsewhere = second.GetMethodList();
	// This list belongs to fDatabase like fList, so it meets the batch's design lock.
	std::unique_ptr<VMethodList_resource> sameDatabase(LoadMethodList(fDatabase.get(), fStore, 0));
	ASSERT_NE(sameDatabase, nullptr);
	const sLONG before = StoredStamp(fStore);
	{
		StMethodListBatch batch(fList);
		{
			StMethodListBatch inner(fList);
			ASSERT_EQ(fList->AddMethod(1, Entry("One")), kMethodListChanged);
			ASSERT_EQ(fList->AddMethod(2, Entry("Two")), kMethodListChanged);
			// Ending the inner batch reports success but saves nothing, as the unchanged stored
			// stamp shows below.
			EXPECT_EQ(inner.End(), 0);
		}
		EXPECT_EQ(fList->GetCodeIdByName(VString("TWO")), 2) << "lookups see the batch at once";
		EXPECT_EQ(StoredStamp(fStore), before) << "nothing saved before the outermost end";
		EXPECT_EQ(sameDatabase->AddMethod(9, Entry("Refused")), 0) << "the batch holds the design lock";

		ASSERT_EQ(elsewhere->AddMethod(3, Entry("Three")), kMethodListChanged);
		// Before this addition the list takes in "Three" from the store and puts its own "One" and
		// "Two" after it, which makes four with "Four".
		ASSERT_EQ(fList->AddMethod(4, Entry("Four")), kMethodListChanged);
		EXPECT_EQ(fList->CountMethods(), 4) << "the other save read back before the change";
		// Saved after the last change inside the batch, so it is left to End to find this entry
		// and keep it.
		ASSERT_EQ(elsewhere->AddMethod(5, Entry("Five")), kMethodListChanged);
		// Taken after both saves of the other writer, so the difference of 1 counts the batch's
		// save alone.
		const sLONG others = StoredStamp(fStore);
		EXPECT_EQ(batch.End(), 0);
		EXPECT_EQ(StoredStamp(fStore), others + 1) << "one save for the whole batch";
	}
	// The other writer's saved entries come first, and the batch's additions follow in the order
	// they were made, so "Five" stands before "One" although it was added last.
	EXPECT_EQ(StoredNames(fDatabase.get(), fStore), "Three,Five,One,Two,Four");
	EXPECT_EQ(fList->GetCodeIdByName(VString("five")), 5);
	EXPECT_EQ(sameDatabase->AddMethod(6, Entry("Six")), kMethodListChanged) << "the lock went with the batch";
	EXPECT_EQ(StoredNames(fDatabase.get(), fStore), "Three,Five,One,Two,Four,Six");

	// The changes of a batch other than additions are made again over another writer's save.
	{
		// End is not called here: the batch is ended, and saved, when the object leaves its scope.
		StMethodListBatch batch(fList);
		ASSERT_EQ(fList->RenameMethod(1, VString("Uno")), kMethodListChanged);
		ASSERT_TRUE(fList->DeleteMethod(2));
		std::vector<sLONG> changed;
		ASSERT_TRUE(fList->SetAttributeByName(2, 1, VString("F@"), changed));
		// List order, not id order: "Five" stands before "Four" in the stored list.
		EXPECT_EQ(changed, (std::vector<sLONG>{ 5, 4 }));
		// Added after the pattern was applied. The batch makes its changes again over this save,
		// and the pattern then takes "Fifty" too, although its id was never among the changed
		// ones.
		ASSERT_EQ(elsewhere->AddMethod(7, Entry("Fifty")), kMethodListChanged);
	}
	EXPECT_EQ(StoredNames(fDatabase.get(), fStore), "Three,Five,Uno,Four,Six,Fifty");
	MethodListEntry entry;
	std::unique_ptr<VMethodList_resource> stored(LoadMethodList(fDatabase.get(), fStore, 0));
	ASSERT_NE(stored, nullptr);
	for (sLONG n = 1; stored->GetEntry(n, entry); ++n) {
		VString name;
		entry.GetName(name);
		// Holds for "Fifty" as well as for "Five" and "Four"; the others must not have gained the
		// flag.
		EXPECT_EQ(entry.Flag(kEntryWeb), name.ToUTF8()[0] == 'F') << name.ToUTF8();
	}
}

TEST_F(MethodListTest, ABatchOfAReadOnlyListDoesNotBegin)
{
	ReopenReadOnly();
	ASSERT_TRUE(fDatabase->InitMethodList());
	// Called directly instead of through StMethodListBatch, because the answer of BeginBatch is
	// what is tested.
	EXPECT_FALSE(fDatabase->GetMethodList()->BeginBatch());
}

// Names in another case or with other accents go through a hash of the collator's keys while
// every name has one; a name or a question without one is decided by the collator. Either
// way the first entry the collator calls equal answers.
TEST_F(MethodListTest, OtherSpellingsFindTheFirstEntryTheCollatorCallsEqual)
{
	// Two names that differ in accent and case alone, in this order, show which entry wins when
	// several are equal.
	const char* names[] = { "Émile", "emile", "Zeta", "Beta_2" };
	for (sLONG n = 0; n < 4; ++n)
		ASSERT_EQ(fList->AddMethod(n + 1, Entry(names[n])), kMethodListChanged);
	struct Case {
		const char* fName;
		sLONG fIndex;
	};
	// An entry spelled exactly as asked goes before an earlier equal one: "emile" gives 2, while
	// "EMILE" gives 1. An e followed by a combining accent also gives 1. The underscore counts, so
	// "beta2" misses "Beta_2".
	const Case common[] = {
		{ "EMILE", 1 },
		{ "Emile", 1 },
		{ "emile", 2 },
		{ "e\xCC\x81mile", 1 },
		{ "zeta", 3 },
		{ "ZÉTA", 3 },
		{ "beta_2", 4 },
		{ "beta2", 0 },
		{ "zetas", 0 },
		{ "", 0 },
	};
	for (const Case& c : common)
		EXPECT_EQ(fList->FindIndexByName(VString(c.fName)), c.fIndex) << c.fName;

	// A ligature weighs two letters: "file" equals it only through the collator.
	VString ligature;
	// The single character U+FB01, the fi ligature, followed by "le".
	ligature.FromUTF8("\xEF\xAC\x81le");
	MethodListEntry entry;
	ASSERT_TRUE(entry.SetName(ligature));
	ASSERT_EQ(fList->AddMethod(5, entry), kMethodListChanged);
	// The same questions again, now that one listed name has no key: the slower way must give the
	// same answers.
	for (const Case& c : common)
		EXPECT_EQ(fList->FindIndexByName(VString(c.fName)), c.fIndex) << c.fName << " with the ligature listed";
	EXPECT_EQ(fList->FindIndexByName(VString("FILE")), 5);
	ASSERT_TRUE(fList->DeleteMethod(5));
	EXPECT_EQ(fList->FindIndexByName(VString("FILE")), 0);
	EXPECT_EQ(fList->FindIndexByName(VString("EMILE")), 1);
}

// The first match decides: SOAP with WSDL gives 613, SOAP 611, web 612, invisible or parenthesised
// 618, and anything else 602. So a published method shows as published even when it is invisible,
// and WSDL without SOAP changes nothing.
TEST_F(MethodListTest, TheIconTellsHowTheMethodIsPublishedOrHidden)
{
	struct Case {
		const char* fName;
		std::vector<size_t> fFlags;
		int32_t fIcon;
	};
	const Case cases[] = {
		{ "Plain", {}, 602 },
		{ "Soap_and_wsdl", { kEntrySoap, kEntryWsdl, kEntryInvisible }, 613 },
		{ "Soap_only", { kEntrySoap, kEntryWeb }, 611 },
		{ "Web", { kEntryWeb, kEntryInvisible }, 612 },
		{ "Hidden", { kEntryInvisible }, 618 },
		{ "(Parenthesised", { kEntryParenthesised }, 618 },
		{ "Wsdl_alone", { kEntryWsdl }, 602 },
	};
	for (const Case& c : cases) {
		MethodListEntry entry = Entry(c.fName);
		for (size_t flag : c.fFlags)
			entry.SetFlag(flag, true);
		// Made straight from the entry and never added to the list, so the parenthesis flag has to
		// be set by hand.
		VRefPtr<VMethodInfo_resource> info(new VMethodInfo_resource(fDatabase.get(), entry), false);
		EXPECT_EQ(info->GetIconId(), c.fIcon) << c.fName;
	}
}

TEST_F(MethodListTest, TheIteratorWalksTheMethodsThenThoseOfTheComponents)
{
	// Collects names in the order of the walk. The loop ends when GetCurrent answers null, so an
	// empty list never reaches its body.
	auto names = [](VQzDatabase* inDatabase, bool inComponents) {
		std::vector<std::string> seen;
		for (VMethodListIterator it(inDatabase, inComponents); it.GetCurrent(); it.Next())
			seen.push_back(it.GetCurrent()->GetName().ToUTF8());
		return seen;
	};
	EXPECT_TRUE(names(fDatabase.get(), true).empty());
	ASSERT_EQ(fList->AddMethod(11, Entry("One")), kMethodListChanged);
	ASSERT_EQ(fList->AddMethod(12, Entry("Two")), kMethodListChanged);

	// A component for which InitMethodList is never called. It is added before the real one, so
	// the walk must pass over it to reach "Three".
	VQzDatabase empty(nullptr);
	// The component's methods live in a structure file of its own.
	VRefPtr<VFile> file(new VFile(VString(fFolder.Path("Component.QzB").c_str())), false);
	{
		// A manager of its own creates the file and closes it again before fManager opens it
		// below.
		CPseudoResManager manager;
		CPseudoResDBQz* created = manager.CreateDBContainer(file.Get(), 0, 0, false);
		ASSERT_NE(created, nullptr);
		created->CloseAndDelete(true);
	}
	CPseudoResDBQz* store = fManager.OpenDBQz(file.Get(), nullptr, false);
	ASSERT_NE(store, nullptr);
	auto component = std::make_unique<VQzDatabase>(store->GetResourceDatabase());
	component->SetResourceContainer(store);
	ASSERT_TRUE(component->InitMethodList());
	ASSERT_EQ(component->GetMethodList()->AddMethod(21, Entry("Three")), kMethodListChanged);
	fDatabase->AddComponent(&empty);
	fDatabase->AddComponent(component.get());
	EXPECT_EQ(names(fDatabase.get(), false), (std::vector<std::string>{ "One", "Two" }));
	EXPECT_EQ(names(fDatabase.get(), true), (std::vector<std::string>{ "One", "Two", "Three" }));
	// Without a database the iterator starts at its end, and Next answers false.
	VMethodListIterator none(nullptr, true);
	EXPECT_EQ(none.GetCurrent(), nullptr);
	EXPECT_FALSE(none.Next());
	// The order counts: fDatabase was given a pointer to the component, and the component uses the
	// store, so each goes before what it depends on.
	fDatabase.reset();
	component.reset();
	store->CloseAndDelete(true);
}

TEST_F(MethodListTest, ExportWritesTheVisibleMethodsCodeAndAnOlderList)
{
	struct Method {
		const char* fName;
		sLONG fCodeID;
		const char* fCode; // null: no code resource
		bool fInvisible;
	};
	// Two of the five are exported. "Hidden" is invisible and "No_code" has no resource;
	// "Unused_old" is visible and has code, so it is its name that keeps it out.
	const Method methods[] = {
		{ "Alpha", 31, "AAA", false },
		{ "Unused_old", 32, "UU", false },
		{ "Hidden", 33, "HH", true },
		{ "No_code", 34, nullptr, false },
		{ "Beta", 35, "BB", false },
	};
	for (const Method& m : methods) {
		MethodListEntry entry = Entry(m.fName);
		entry.SetFlag(kEntryInvisible, m.fInvisible);
		ASSERT_EQ(fList->AddMethod(m.fCodeID, entry), kMethodListChanged);
		sLONG stamp = 0;
		if (m.fCode) {
			ASSERT_EQ(fStore->AddResourceData(m.fCode, sLONG(std::strlen(m.fCode)), kMethodCodeResType, m.fCodeID, nullptr, &stamp, false), 0);
		}
	}
	VRefPtr<VFolder> folder(new VFolder(VString((fFolder.Path("") + "/").c_str())), false);
	// Exported methods are numbered from 1000 without gaps for those left out: "Beta", the fifth
	// in the list with code id 35, becomes 1001.
	ASSERT_EQ(fList->ExportMethodsToResourceFile(*folder, VString("Export.rsrc"), 1000), 0);

	VRefPtr<VFile> file(new VFile(VString(fFolder.Path("Export.rsrc").c_str())), false);
	sWORD refNum = -1;
	ASSERT_EQ(OpenMacResourceFile(file.Get(), fsRdPerm, &refNum), 0);
	// The Count1 and Get1 calls look in the current resource file alone, so the exported file is
	// made current and the previous one is restored at the end.
	const ResFileRefNum saved = CurResFile();
	UseResFile(refNum);
	EXPECT_EQ(Count1Resources(kMethodCodeResType), 2);
	struct Exported {
		sWORD fID;
		std::string fCode;
		std::string fName;
	};
	for (const Exported& e : { Exported{ 1000, "AAA", "Alpha" }, Exported{ 1001, "BB", "Beta" } }) {
		Handle code = Get1Resource(kMethodCodeResType, e.fID);
		ASSERT_NE(code, nullptr) << e.fID;
		EXPECT_EQ(std::string(*code, size_t(GetHandleSize(code))), e.fCode);
		sWORD id = 0;
		ResType type = 0;
		// A Pascal string: the first byte is the length, up to 255, and the characters follow.
		uBYTE name[256] = {};
		GetResInfo(code, &id, &type, name);
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), e.fName);
	}
	ASSERT_EQ(Count1Resources(kMethodListResType), 1);
	Handle list = Get1IndResource(kMethodListResType, 1);
	ASSERT_NE(list, nullptr);
	// Two entries of 44 bytes without a header. In an entry the name takes bytes 0 to 31, length
	// first, the id is at 32 and the flag word at 34, so the second name has its length at 44 and
	// its characters from 45.
	ASSERT_EQ(GetHandleSize(list), 88);
	const uBYTE* bytes = reinterpret_cast<const uBYTE*>(*list);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]), "Alpha");
	sWORD firstID = 0, flags = 1;
	std::memcpy(&firstID, bytes + 32, 2);
	std::memcpy(&flags, bytes + 34, 2);
	EXPECT_EQ(firstID, 1000);
	EXPECT_EQ(flags, 0);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 45), bytes[44]), "Beta");
	// Closing the file releases the handles read from it, so the checks on their bytes have to
	// come before.
	CloseResFile(refNum);
	UseResFile(saved);

	// Read back through a resource chain, the list is the exported one, read-only.
	sWORD chainFile = -1;
	ASSERT_EQ(OpenMacResourceFile(file.Get(), fsRdPerm, &chainFile), 0);
	VRefPtr<VResourceChain> chain(new VResourceChain, false);
	chain->AddResFile(chainFile, true);
	std::unique_ptr<VMethodList_resource> back(LoadMethodListFromResourceChain(fDatabase.get(), *chain, 128));
	ASSERT_TRUE(back);
	EXPECT_FALSE(back->IsWritable());
	ASSERT_EQ(back->CountMethods(), 2);
	EXPECT_EQ(back->GetCodeIdByName(VString("Beta")), 1001);
	MethodListEntry first;
	ASSERT_TRUE(back->GetEntry(1, first));
	EXPECT_EQ(first.GetCodeID(), 1000);
	EXPECT_TRUE(first.Flag(kEntryWeb)) << "flag word 0: the web bit is clear, so published";
	// A missing list in a chain gives an empty list, whereas LoadMethodList answers null for a
	// missing resource.
	std::unique_ptr<VMethodList_resource> none(LoadMethodListFromResourceChain(fDatabase.get(), *chain, 999));
	ASSERT_TRUE(none);
	EXPECT_EQ(none->CountMethods(), 0);
	chain->RemoveResFile(chainFile);

	EXPECT_NE(fList->ExportMethodsToResourceFile(*folder, VString("no/such/folder/x.rsrc"), 1), 0) << "a file that cannot be made";
}

TEST(OldMethodLists, FlagsAreReadAsTheFormatVersionWroteThem)
{
	std::vector<uBYTE> old(88, 0);
	// The literal is split because the A after \x28 would otherwise be read as another hexadecimal
	// digit. The copy below takes 32 bytes, the length and 31 characters, so the announced 40 is
	// more than the field can hold.
	const char name[] = "\x28" "A_name_longer_than_thirty_one_chars_xx"; // 40 characters announced
	std::memcpy(old.data(), name, 32);
	// The value 0x5F sets bits 0 to 4 and bit 6.
	const sWORD id = 7, flags = 0x5F, owner = 3, access = -4;
	std::memcpy(old.data() + 32, &id, 2);
	std::memcpy(old.data() + 34, &flags, 2);
	std::memcpy(old.data() + 38, &owner, 2);
	std::memcpy(old.data() + 40, &access, 2);
	// Bit 3 alone: the second entry must come out neither web nor invisible.
	const sWORD secondFlags = 0x08;
	std::memcpy(old.data() + 44 + 34, &secondFlags, 2);
	struct Case {
		sLONG fVersion;
		bool fParenthesised;
		bool fShared;
	};
	// The same bytes are read under three format versions. The parenthesis flag counts from
	// version 15 and the shared flag from 16; under 14 both stay clear although the bits do not
	// change.
	for (const Case& c : { Case{ 14, false, false }, Case{ 15, true, false }, Case{ 16, true, true } }) {
		std::vector<uBYTE> bytes = ConvertOldMethodList(old.data(), old.size(), c.fVersion);
		ASSERT_TRUE(IsValidMethodList(bytes.data(), bytes.size()));
		ASSERT_EQ(bytes.size(), size_t(kMethodListHeaderSize + 2 * kMethodListEntrySize));
		MethodListEntry entry;
		std::memcpy(entry.fBytes, bytes.data() + kMethodListHeaderSize, sizeof entry.fBytes);
		EXPECT_EQ(entry.fBytes[0], 31) << "the name cut to 31 characters";
		EXPECT_EQ(entry.GetCodeID(), 7);
		EXPECT_EQ(entry.GetOwner(), 3);
		EXPECT_EQ(entry.GetAccess(), -4);
		EXPECT_TRUE(entry.Flag(kEntryInvisible));
		EXPECT_TRUE(entry.Flag(kEntrySoap));
		EXPECT_TRUE(entry.Flag(kEntryWsdl));
		EXPECT_FALSE(entry.Flag(kEntryWeb)) << "bit 3 set: not published for the web";
		EXPECT_EQ(entry.Flag(kEntryParenthesised), c.fParenthesised) << c.fVersion;
		EXPECT_EQ(entry.Flag(kEntryShared), c.fShared) << c.fVersion;
		MethodListEntry second;
		std::memcpy(second.fBytes, bytes.data() + kMethodListHeaderSize + kMethodListEntrySize, sizeof second.fBytes);
		EXPECT_FALSE(second.Flag(kEntryWeb));
		EXPECT_FALSE(second.Flag(kEntryInvisible));
	}
	EXPECT_EQ(ConvertOldMethodList(old.data(), 43, 15).size(), size_t(kMethodListHeaderSize)) << "a partial entry is no entry";
}

TEST_F(MethodListTest, AnEmptyCodeResourceIsRepairedWithACommentAndReadBack)
{
	ASSERT_EQ(fList->AddMethod(41, Entry("Emptied")), kMethodListChanged);
	ASSERT_EQ(fList->AddMethod(42, Entry("Missing")), kMethodListChanged);
	sLONG stamp = 0;
	// A resource of no bytes exists and can be repaired, unlike that of method 42, which was never
	// stored.
	ASSERT_EQ(fStore->AddResourceData("", 0, kMethodCodeResType, 41, nullptr, &stamp, false), 0);
	EXPECT_FALSE(fList->RepairEmptyCode(2)) << "no code resource to repair";
	EXPECT_FALSE(fList->RepairEmptyCode(9)) << "out of range";
	// The repair writes real code, so the code can then be read as tokens and a second repair has
	// nothing to do.
	ASSERT_TRUE(fList->RepairEmptyCode(1));
	EXPECT_FALSE(fList->RepairEmptyCode(1)) << "not empty any more";
	VRefPtr<VMethodInfo_resource> info(fList->GetByIndex(1), false);
	ASSERT_TRUE(info);
	sWORD err = -1;
	VRefPtr<VQzTokens> tokens(fList->GetCodeTokens(*info, &err), false);
	ASSERT_TRUE(tokens) << err;
	EXPECT_EQ(err, 0);
	VRefPtr<VMethodInfo_resource> missing(fList->GetByIndex(2), false);
	VRefPtr<VQzTokens> none(fList->GetCodeTokens(*missing, &err), false);
	EXPECT_FALSE(none);
	EXPECT_NE(err, 0);
}

TEST_F(MethodListTest, TheCodeResourceInfoComesFromTheDatabasesOwnStore)
{
	ASSERT_EQ(fList->AddMethod(61, Entry("Stored")), kMethodListChanged);
	ASSERT_EQ(fList->AddMethod(62, Entry("Missing")), kMethodListChanged);
	VTime date;
	ASSERT_TRUE(date.FromUTCTime(2024, 3, 9, 10, 30));
	const VResourceInfo given(VString("Stored code"), date);
	const char code[] = "tokens";
	sLONG stamp = 0;
	ASSERT_EQ(fStore->AddResourceData(code, sLONG(sizeof(code)), kMethodCodeResType, 61, &given, &stamp, false), 0);

	VResourceInfo info;
	ASSERT_EQ(fList->GetCodeResourceInfo(1, info), 0);
	EXPECT_EQ(info.GetName().ToUTF8(), "Stored code");
	EXPECT_EQ(info.GetDate().GetStamp(), date.GetStamp());
	// Two methods are listed, so index 2 is valid but has no code resource, and 0, 3 and -1 lie
	// outside the list. All of them answer -5.
	const sLONG absent[] = { 2, 0, 3, -1 }; // no code resource; out of range
	for (sLONG index : absent)
		EXPECT_EQ(fList->GetCodeResourceInfo(index, info), -5) << index;
	EXPECT_EQ(info.GetName().ToUTF8(), "Stored code") << "left as it was";

	// A database whose container is no database store.
	CPseudoResContainer plain(nullptr, true, nullptr);
	fDatabase->SetResourceContainer(&plain);
	// The answer -1 means there is no database store to ask, as with no container at all, and
	// differs from the -5 of a missing resource.
	EXPECT_EQ(fList->GetCodeResourceInfo(1, info), -1);
	fDatabase->SetResourceContainer(nullptr);
	EXPECT_EQ(fList->GetCodeResourceInfo(1, info), -1);
	// Gives the fixture's database its own store back before the test ends.
	fDatabase->SetResourceContainer(fStore);
}
