// Form lists edited under their lock and written back to their resource: adding, removing
// (the current forms follow their identifiers), updating a record without writing the groups
// in the form its information shows them, renaming, the listed flags, and the moves between
// lists and resources.

#include "../../database/application/DatabaseObjectFixture.h"

#include "forms/descriptions/VJSONForm.h"
#include "forms/lists/FormListBlock.h"
#include "forms/lists/VFormList_resource.h"
#include "forms/lists/VFormServices_resource.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONObject.h"
#include "resources/CPseudoResContainer.h"
#include "resources/SpecialFolders.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "support/PascalText.h"
#include "support/TempFolder.h"

#include "platform/emulation/MacResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Drives a form list through its editing calls and often checks a result twice: on the list that
// made the edit, and on a second object read afresh from the same resource. SetUp stores a new,
// empty list and keeps its ID in fID; the tests build raw records with MakeRecord, hand them to
// AddForm and read the resource back through Reopen. Positions in a list count from 1, while form
// IDs are chosen by the caller. Process-wide settings, such as the alert sink, the host database
// and the current resource file, are put back before a test ends.
class FormListEditingTest : public dbotest::StructureFixture {
protected:
	void SetUp() override
	{
		dbotest::StructureFixture::SetUp();
		// The sink is replaced before the first assertion: TearDown runs even when SetUp fails,
		// and it needs fPreviousSink to hold a real value by then. The empty sink drops the alerts
		// that refused edits may raise.
		fPreviousSink = SetAlertSink([](const AlertRecord&) {});
		std::unique_ptr<IFormList> made = fServices.NewFormList(*fDatabase, true);
		ASSERT_TRUE(made);
		fID = made->GetID();
		ASSERT_GT(fID, 0);
	}
	void TearDown() override
	{
		SetAlertSink(fPreviousSink);
		dbotest::StructureFixture::TearDown();
	}
	// Reads a separate copy from the resource fID names, so it shows what was written and not what
	// another list object holds in memory. It keeps reading the first resource even after a list
	// has moved to a new one.
	std::unique_ptr<VFormList_resource> Reopen() { return OpenFormList(*fDatabase, nullptr, fID); }
	// Lays the name down as a Pascal string, a length byte and then the characters without a
	// terminator, and clears everything else. The form ID is left at 0: AddForm takes it as an
	// argument, and a block built by hand must set it after this call, which wipes the record.
	static void MakeRecord(uBYTE* outRecord, const char* inName, int32_t inGroup)
	{
		std::memset(outRecord, 0, kFormRecordSize);
		outRecord[0] = uBYTE(std::strlen(inName));
		std::memcpy(outRecord + 1, inName, std::strlen(inName));
		SetFormRecordLong(outRecord, kFormRecordAccessGroupOffset, inGroup);
	}

	VFormServices_resource fServices;
	sLONG fID = 0;
	AlertSink fPreviousSink;
};

} // namespace

TEST_F(FormListEditingTest, AddRemoveAndTheCurrentForms)
{
	std::unique_ptr<VFormList_resource> list = Reopen();
	ASSERT_TRUE(list);
	uBYTE record[kFormRecordSize];
	for (auto [name, id] : { std::pair{ "Entry", 5 }, std::pair{ "List", 6 }, std::pair{ "Old", 7 } }) {
		MakeRecord(record, name, 3);
		ASSERT_TRUE(list->AddForm(id, record));
	}
	sLONG input = 6;
	sLONG output = 7;
	// The output form comes first and the input form second, both given by form ID and not by
	// position.
	ASSERT_TRUE(list->SetDefaultForms(&output, &input));
	EXPECT_EQ(list->GetInputFormID(), 6);
	// Removing another form keeps the input form current at its new place.
	ASSERT_TRUE(list->RemoveForm(5, nullptr));
	EXPECT_EQ(list->GetInputFormID(), 6);
	// Form 6 stood at position 2 behind form 5; with 5 gone it moves up to 1, and the stored
	// position must follow it or it would name form 7.
	EXPECT_EQ(list->GetInputPosition(), 1);
	// Removing the input form leaves none.
	ASSERT_TRUE(list->RemoveForm(6, nullptr));
	// No current form reads as position -1 and as form ID 0.
	EXPECT_EQ(list->GetInputPosition(), -1);
	EXPECT_EQ(list->GetInputFormID(), 0);
	// The output form was at position 3 and has moved up twice, to 1, without losing its ID.
	EXPECT_EQ(list->GetOutputFormID(), 7);
	EXPECT_FALSE(list->RemoveForm(6, nullptr));
	// What was written is what a new reader sees; one spare record's room stays.
	std::unique_ptr<VFormList_resource> again = Reopen();
	ASSERT_TRUE(again);
	EXPECT_EQ(again->CountForms(), 1);
	EXPECT_EQ(again->GetOutputFormID(), 7);
	// The block has room for two records while the count is 1, so the number of forms can't be
	// worked out from the block's size.
	EXPECT_EQ(again->GetBlock().size(), kFormListHeaderSize + 2 * kFormRecordSize);
}

TEST_F(FormListEditingTest, UpdateKeepsNameMethodAndStoredGroups)
{
	std::unique_ptr<VFormList_resource> list = Reopen();
	uBYTE record[kFormRecordSize];
	MakeRecord(record, "Entry", 3);
	// The method is set to 40 here and offered as 99 in the update below, to show which of the two
	// survives.
	SetFormRecordLong(record, kFormRecordMethodOffset, 40);
	ASSERT_TRUE(list->AddForm(5, record));
	VFormInfo info;
	ASSERT_TRUE(list->GetFormInfoByID(5, info));
	// The information shows a group moved away from zero by 15000: the stored 3 reads as 15003.
	// Writing that value back unchanged would corrupt the record.
	ASSERT_EQ(info.fAccessGroup, 15003);
	// A record carrying the group as the information shows it writes the stored group back.
	uBYTE edited[kFormRecordSize];
	MakeRecord(edited, "Changed", info.fAccessGroup);
	SetFormRecordLong(edited, kFormRecordMethodOffset, 99);
	// The design group is given in its stored form, 4, and must be written as it is, beside an
	// access group that needs converting from 15003 to 3.
	SetFormRecordLong(edited, kFormRecordDesignGroupOffset, 4);
	ASSERT_TRUE(list->UpdateFormRecord(5, edited));
	// The update also changes the caller's buffer: the length byte was 7 for "Changed" and is 5
	// for "Entry" after the call.
	EXPECT_EQ(edited[0], 5); // the stored name comes back
	std::unique_ptr<VFormList_resource> reread = Reopen();
	const uBYTE* stored = reread->GetRecordAt(1);
	EXPECT_EQ(GetFormRecordLong(stored, kFormRecordAccessGroupOffset), 3);
	EXPECT_EQ(GetFormRecordLong(stored, kFormRecordDesignGroupOffset), 4);
	// An update leaves the method alone, so the 99 in the edited record is ignored.
	EXPECT_EQ(GetFormRecordLong(stored, kFormRecordMethodOffset), 40);
	// Six bytes are compared: the length byte 5 and the five letters.
	EXPECT_EQ(std::memcmp(stored, "\5Entry", 6), 0);
	// Names are cut to 31 characters; names in parentheses are not listed.
	ASSERT_TRUE(list->RenameFormByID(5, "(A name of forty characters, much longer)"));
	EXPECT_FALSE(list->UpdateListedFlags());
	VFormInfo renamed;
	ASSERT_TRUE(Reopen()->GetFormInfoByID(5, renamed));
	// The name given has 41 characters, so the cut also drops its closing parenthesis; the form
	// must read as not listed all the same.
	EXPECT_EQ(renamed.fName.GetLength(), 31);
	EXPECT_FALSE(renamed.fListed);
	// Position 1 is refused here although form 5 stands there; SetFormIDAt in the next test
	// answers the same way for position 1.
	EXPECT_FALSE(list->SetNameAt(1, "First"));
	// No form has ID 8, so there is no record to update.
	EXPECT_FALSE(list->UpdateFormRecord(8, edited));
}

TEST_F(FormListEditingTest, InformationEditsAndTheWalk)
{
	std::unique_ptr<VFormList_resource> list = Reopen();
	uBYTE record[kFormRecordSize];
	MakeRecord(record, "One", 0);
	ASSERT_TRUE(list->AddForm(5, record));
	MakeRecord(record, "Two", 0);
	ASSERT_TRUE(list->AddForm(6, record));
	VFormInfo info;
	ASSERT_TRUE(list->GetFormInfoByID(6, info));
	// Edits made through an information object change both the list's record and the object
	// itself, so the same info can be used for the calls that follow without fetching it again.
	ASSERT_TRUE(list->RenameForm(info, "Second"));
	EXPECT_EQ(info.fName, VString("Second"));
	ASSERT_TRUE(list->SetMethodID(info, 12));
	EXPECT_EQ(info.fMethodID, 12);
	ASSERT_TRUE(list->SetAccessGroup(info, int16_t(-7), false));
	// The shift by 15000 goes away from zero and keeps the sign: -7 shows as -15007, while the
	// record checked next still holds -7.
	EXPECT_EQ(info.fAccessGroup, -15007);
	EXPECT_EQ(GetFormRecordLong(list->GetRecordAt(2), kFormRecordAccessGroupOffset), -7);
	EXPECT_FALSE(list->SetFormIDAt(1, 9));
	// Position 2 holds form 6, which takes the ID 9; the walk below finds it under the new ID in
	// its old place.
	ASSERT_TRUE(list->SetFormIDAt(2, 9));
	std::vector<std::string> walked;
	// The walk goes by position and ends when Current answers null, so the pointer must be tested
	// before each use.
	for (VFormInfoIterator it(list.get()); it.Current(); it.Next())
		walked.push_back(it.Current()->fName.ToUTF8() + "/" + std::to_string(it.Current()->fID));
	EXPECT_EQ(walked, (std::vector<std::string>{ "One/5", "Second/9" }));
	// An iterator without a list is at its end from the start.
	VFormInfoIterator none(nullptr);
	EXPECT_EQ(none.Current(), nullptr);
}

namespace {

// Collects the IDs in list order from the records in memory; to check the resource, pass a freshly
// opened list. The result is a copy, so the argument may be a temporary that dies at the end of
// the statement.
std::vector<sLONG> ListedIDs(const VFormList_resource& inList)
{
	std::vector<sLONG> ids;
	for (int32_t position = 1; position <= inList.CountForms(); ++position)
		ids.push_back(GetFormRecordLong(inList.GetRecordAt(position), kFormRecordIDOffset));
	return ids;
}

} // namespace

TEST_F(FormListEditingTest, MergeAndMoveBetweenListsUnderBothLocks)
{
	std::unique_ptr<VFormList_resource> first = Reopen();
	std::unique_ptr<IFormList> made = fServices.NewFormList(*fDatabase, false);
	ASSERT_TRUE(first && made);
	// The ID is kept apart because the merge at the end resets the second list's own ID to 0, and
	// its resource is still read afterwards.
	const sLONG secondID = made->GetID();
	std::unique_ptr<VFormList_resource> second = OpenFormList(*fDatabase, nullptr, secondID);
	ASSERT_TRUE(second);
	uBYTE record[kFormRecordSize];
	for (auto [name, id] : { std::pair{ "Entry", 5 }, std::pair{ "List", 6 } }) {
		MakeRecord(record, name, 0);
		ASSERT_TRUE(first->AddForm(id, record));
	}
	MakeRecord(record, "Old", 0);
	ASSERT_TRUE(second->AddForm(7, record));
	sLONG input = 6;
	// Only the input form is named here; it is form 6, the one moved away later.
	ASSERT_TRUE(first->SetDefaultForms(nullptr, &input));

	// Another editor holds the second list: nothing moves.
	auto& locks = static_cast<VQzUserLockManager_local&>(*fDatabase->GetUserLockManager());
	{
		// The smart pointer takes over the returned reference, so the lock lasts until the end of
		// this block; the moves after it depend on its release.
		VRefPtr<VQzUserLock> editor(locks.LockObject("form_list", secondID, nullptr, "LOCKED_CS_FormList", "x", nullptr, 0), false);
		ASSERT_TRUE(editor);
		// The receiving list is free, but a move changes both lists, so a lock held on the source
		// alone is enough to refuse it.
		EXPECT_FALSE(first->MoveFormFrom(*second, 7, nullptr));
		EXPECT_FALSE(first->MergeFrom(*second));
	}
	EXPECT_EQ(ListedIDs(*first), (std::vector<sLONG>{ 5, 6 }));
	EXPECT_EQ(ListedIDs(*second), (std::vector<sLONG>{ 7 }));

	// A move: added here, removed there, the source's current form following it out.
	ASSERT_TRUE(second->MoveFormFrom(*first, 6, nullptr));
	EXPECT_EQ(ListedIDs(*first), (std::vector<sLONG>{ 5 }));
	EXPECT_EQ(first->GetInputFormID(), 0);
	// A moved form goes to the end of the receiving list, behind form 7.
	EXPECT_EQ(ListedIDs(*second), (std::vector<sLONG>{ 7, 6 }));
	EXPECT_FALSE(second->MoveFormFrom(*first, 6, nullptr)) << "no longer there";
	// A list can't be its own source, for a move here or for a merge further down.
	EXPECT_FALSE(second->MoveFormFrom(*second, 7, nullptr));
	// The removal has reached the source's resource as well as its copy in memory.
	EXPECT_EQ(ListedIDs(*Reopen()), (std::vector<sLONG>{ 5 }));

	// A merge empties the other list, which keeps its block in memory from then on.
	ASSERT_TRUE(first->MergeFrom(*second));
	// The merged forms follow the list's own in the order they had: 5, then 7 and 6.
	EXPECT_EQ(ListedIDs(*first), (std::vector<sLONG>{ 5, 7, 6 }));
	EXPECT_EQ(second->CountForms(), 0);
	EXPECT_EQ(second->GetID(), 0);
	// With no container and ID 0, the emptied list is no longer tied to its resource.
	EXPECT_EQ(second->GetContainer(), nullptr);
	EXPECT_EQ(ListedIDs(*Reopen()), (std::vector<sLONG>{ 5, 7, 6 }));
	EXPECT_EQ(ListedIDs(*OpenFormList(*fDatabase, nullptr, secondID)), (std::vector<sLONG>{ 7, 6 })) << "its resource is not written again";
	EXPECT_FALSE(first->MergeFrom(*first));
	// Neither the refused calls nor the successful ones may leave a lock behind.
	EXPECT_EQ(locks.CountLockedObjects(), 0u);
}

TEST_F(FormListEditingTest, MovedToANewResourceTheListWritesThere)
{
	std::unique_ptr<VFormList_resource> list = Reopen();
	ASSERT_TRUE(list);
	uBYTE record[kFormRecordSize];
	MakeRecord(record, "Entry", 0);
	ASSERT_TRUE(list->AddForm(5, record));
	sLONG moved = 0;
	ASSERT_TRUE(list->MoveToNewResource(moved));
	EXPECT_NE(moved, fID);
	// The list takes on the new ID itself, so the next AddForm writes to the new resource: 5 and 6
	// are there, while the old one still holds 5 alone.
	EXPECT_EQ(list->GetID(), moved);
	MakeRecord(record, "List", 0);
	ASSERT_TRUE(list->AddForm(6, record));
	EXPECT_EQ(ListedIDs(*OpenFormList(*fDatabase, nullptr, moved)), (std::vector<sLONG>{ 5, 6 }));
	EXPECT_EQ(ListedIDs(*Reopen()), (std::vector<sLONG>{ 5 })) << "the old resource stays as it was";

	// A list held in memory has no container to move into.
	VFormList_resource memory(fDatabase.get(), nullptr, nullptr, std::vector<uBYTE>(kNewFormListSize, 0), 0);
	// The list was built without a container and with ID 0, so the move is refused.
	EXPECT_FALSE(memory.MoveToNewResource(moved));
}

TEST_F(FormListEditingTest, StoredResourceCheckedForARemoteDatabaseOnly)
{
	std::unique_ptr<VFormList_resource> list = Reopen();
	ASSERT_TRUE(list);
	uBYTE record[kFormRecordSize];
	MakeRecord(record, "Entry", 0);
	ASSERT_TRUE(list->AddForm(5, record));
	// Another editor renames the form: the first copy is stale.
	ASSERT_TRUE(Reopen()->RenameFormByID(5, "Changed"));
	EXPECT_TRUE(list->CheckStoredResource()) << "a local database's copy is taken as it is";
	// The same stale copy is now compared with the resource, where the form's name has changed,
	// and fails the check it passed as local.
	fDatabase->SetApplicationRemote(true);
	EXPECT_FALSE(list->CheckStoredResource());
	std::unique_ptr<VFormList_resource> fresh = Reopen();
	EXPECT_TRUE(fresh->CheckStoredResource());
	VFormList_resource memory(fDatabase.get(), nullptr, nullptr, std::vector<uBYTE>(kNewFormListSize, 0), 0);
	EXPECT_FALSE(memory.CheckStoredResource()) << "nothing stored to match";
	// The fresh copy matched a moment ago; once the resource is gone there is nothing left to
	// match, and the check fails.
	ASSERT_EQ(fStore->RemoveResource(kFormListResType, fID), kPseudoResOK);
	EXPECT_FALSE(fresh->CheckStoredResource());
	// The database is made local again before the fixture takes it down.
	fDatabase->SetApplicationRemote(false);
}

TEST_F(FormListEditingTest, DisplayNamePathTextAndFolder)
{
	std::unique_ptr<VFormList_resource> list = Reopen();
	ASSERT_TRUE(list);
	uBYTE record[kFormRecordSize];
	MakeRecord(record, "Entry", 0);
	ASSERT_TRUE(list->AddForm(5, record));
	VFormInfo info;
	ASSERT_TRUE(list->GetFormInfoByID(5, info));
	VString text;
	{
		// Suites run earlier in this process may have left the runtime's texts loaded.
		VRefPtr<VQzLocalizationManager> loaded(GetApplicationLocalizationManager());
		// Without a manager the text can't be looked up and the string's reference appears in its
		// place, which makes the result independent of language. The previous manager goes back at
		// the end of this block.
		SetApplicationLocalizationManager(nullptr);
		info.GetPathText(true, text);
		EXPECT_EQ(text.ToUTF8(), "STR# 36,1Entry") << "no localization loaded: the string's reference";
		info.GetPathText(false, text);
		EXPECT_EQ(text.ToUTF8(), "STR# 36,3Entry");
		SetApplicationLocalizationManager(loaded.Get());
	}

	// The database's name follows only for a database that is neither the host nor the current.
	VQzDatabase* previousHost = VQzDatabase::GetHostDatabase();
	// With no host database set, the name stands alone; the suffix appears once another database
	// is the host.
	VQzDatabase::SetHostDatabase(nullptr);
	info.GetDisplayName(text);
	EXPECT_EQ(text.ToUTF8(), "Entry");
	VQzDatabase other(nullptr);
	VQzDatabase::SetHostDatabase(&other);
	info.GetDisplayName(text);
	EXPECT_EQ(text.ToUTF8(), "Entry (unknown)");
	// This also stops the host from pointing at the local object "other", which is destroyed when
	// the test ends.
	VQzDatabase::SetHostDatabase(fDatabase.get());
	info.GetDisplayName(text);
	EXPECT_EQ(text.ToUTF8(), "Entry");
	BuildFormDisplayName(nullptr, nullptr, VString("Loose"), text);
	EXPECT_EQ(text.ToUTF8(), "Loose");
	VQzDatabase::SetHostDatabase(previousHost);

	// A stored form's folder is its database's forms folder; a file form's its own folder.
	VRefPtr<VFolder> folder(info.GetFolder(), false);
	VRefPtr<VFolder> forms(RetainSpecialFolder(43, false, fDatabase.get()), false);
	// Both lookups must agree on whether the folder exists; the paths are compared only when it
	// does.
	ASSERT_EQ(bool(folder), bool(forms));
	if (folder) {
		EXPECT_EQ(folder->GetPath().GetNativePath(), forms->GetPath().GetNativePath());
	}
	VRefPtr<VFolder> own(new VFolder(VString(fFolder.Path("Forms/Entry").c_str())), false);
	VRefPtr<VJSONObject> description(new VJSONObject, false);
	VRefPtr<VJSONForm> fileForm(new VJSONForm(fDatabase.get(), nullptr, VString("Entry"), own.Get(), description.Get()), false);
	// This information has no list and an empty record, so its folder can come only from the form
	// object, and the very same folder object is expected back.
	VFormInfo fileInfo(nullptr, nullptr, FormInfoRecord{}, fileForm.Get());
	VRefPtr<VFolder> fileFolder(fileInfo.GetFolder(), false);
	ASSERT_TRUE(fileFolder);
	EXPECT_EQ(fileFolder.Get(), own.Get());
}

TEST_F(FormListEditingTest, CreatedListsAndLookupsByName)
{
	std::unique_ptr<VFormList_resource> made = CreateFormList(*fDatabase, nullptr);
	ASSERT_TRUE(made);
	EXPECT_NE(made->GetID(), fID);
	EXPECT_EQ(made->CountForms(), 0);
	EXPECT_EQ(made->GetBlock().size(), size_t(kNewFormListSize));
	uBYTE record[kFormRecordSize];
	MakeRecord(record, "(Hidden)", 0);
	const int16_t type = 3;
	// The type is a two-byte field inside a byte buffer, so it is copied in rather than assigned
	// through a cast pointer.
	std::memcpy(record + kFormRecordTypeOffset, &type, sizeof(type));
	record[kFormRecordNotListedOffset] = 1;
	ASSERT_TRUE(made->AddForm(5, record));
	std::unique_ptr<VFormList_resource> again = OpenFormList(*fDatabase, nullptr, made->GetID());
	ASSERT_TRUE(again);
	VFormInfo info;
	// The lookup ignores case and takes @ as a wildcard: "(hid@" finds "(Hidden)", even though
	// that form is not listed.
	ASSERT_TRUE(again->GetFormInfoByName("(hid@", info));
	EXPECT_EQ(info.fID, 5);
	EXPECT_EQ(info.GetFormType(), 3);
	EXPECT_FALSE(info.IsListed());
	EXPECT_FALSE(again->GetFormInfoByName("Other", info));
	VQzDatabase bare(nullptr);
	EXPECT_EQ(CreateFormList(bare, nullptr), nullptr) << "no container to hold it";
}

// The export writes the style sheets under the id given, then the stored layout of every form
// but those named "unused...", numbered on from the number given; a form without a stored
// layout takes no number. The previous resource file is current again after.
TEST_F(FormListEditingTest, ExportWritesTheStyleSheetsAndTheLayoutsOfTheFormsInUse)
{
	// The block is laid out by hand: a header that starts with the count, then the records one
	// after another, giving the forms the IDs 5, 6 and 7.
	std::vector<uBYTE> block(kFormListHeaderSize + 3 * kFormRecordSize, 0);
	SetFormRecordLong(block.data(), 0, 3);
	const char* const names[] = { "Entry", "Unused old", "List" };
	for (int i = 0; i < 3; ++i) {
		uBYTE* record = block.data() + kFormListHeaderSize + i * kFormRecordSize;
		MakeRecord(record, names[i], 0);
		SetFormRecordLong(record, kFormRecordIDOffset, 5 + i);
	}
	const std::vector<uBYTE> entry = { 'F', 'O', 'R', 'M', 1, 2, 3 };
	const std::vector<uBYTE> old = { 'F', 'O', 'R', 'M', 9 };
	// Layouts are stored under the ID of their form: 5 for "Entry" and 6 for "Unused old". Form 7,
	// "List", is left without one on purpose.
	ASSERT_EQ(fStore->AddResourceData(entry.data(), sLONG(entry.size()), kFormLayoutResType, 5, nullptr, nullptr, false), kPseudoResOK);
	ASSERT_EQ(fStore->AddResourceData(old.data(), sLONG(old.size()), kFormLayoutResType, 6, nullptr, nullptr, false), kPseudoResOK);
	VFormList_resource list(fDatabase.get(), nullptr, nullptr, block, 0);

	qztest::TempFolder folder("qz-form-export");
	VRefPtr<VFolder> target(new VFolder(VString((folder.GetPath().string() + "/").c_str())), false);
	const ResFileRefNum before = CurResFile();
	// Counting from 0, the first layout written gets resource ID 1, and the variable comes back as
	// 2, the next number to use.
	sLONG next = 0;
	ASSERT_TRUE(list.ExportToResourceFile(target.Get(), "Forms.rsrc", 12, next));
	EXPECT_EQ(next, 2) << "Entry took 1; the unused form and List (no layout) none";
	EXPECT_EQ(CurResFile(), before);

	const std::string path = (folder.GetPath() / "Forms.rsrc").string();
	// Opening the file makes it the current one, and the calls with "1" in their names search that
	// file alone.
	ResFileRefNum file = OpenResFile(qztest::Pascal(path));
	ASSERT_NE(file, -1);
	Handle styles = Get1Resource(MakeOsType("StlN"), 12);
	ASSERT_NE(styles, nullptr);
	EXPECT_GE(GetHandleSize(styles), 4);
	// "Unused old" has a stored layout too, so a count of 1 shows it was left out for its name,
	// whose capital U makes no difference.
	EXPECT_EQ(Count1Resources(kFormLayoutResType), 1);
	Handle layout = Get1Resource(kFormLayoutResType, 1);
	ASSERT_NE(layout, nullptr);
	// A handle points to a pointer, so one dereference gives the first byte. The bytes are copied
	// before the file closes, which releases its resources.
	EXPECT_EQ(std::vector<uBYTE>(*layout, *layout + GetHandleSize(layout)), entry);
	unsigned char name[256] = {};
	ResType type = 0;
	int16_t shortID = 0;
	GetResInfo(layout, &shortID, &type, name);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Entry");
	CloseResFile(file);
	UseResFile(before);
}
