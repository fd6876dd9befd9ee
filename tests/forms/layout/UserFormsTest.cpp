// The user form index as stored bytes, and the user forms of a form file and of a stored form
// kept in a real alternate store: made, listed, refused twice, out of date once the form
// changes, made again under the same number, deleted, and the index gone with its last entry.

#include "forms/layout/UserForms.h"

#include "database/application/FormServices.h"

#include "resources/ResourceTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace ulmo;

// Lays out one stored entry: the number in bytes 0 and 1, the name length in byte 2, the name from
// byte 3 on, 34 bytes in all. An inLength of 0 or more is written in place of the real size, so a
// test can store a length that contradicts the name.
std::vector<uint8_t> Entry(int16_t inNumber, const std::string& inName, bool inSwapped = false, int inLength = -1)
{
	// The zero fill matters: the writer's output is compared with these bytes one for one, so it
	// too has to pad a short name with zeros.
	std::vector<uint8_t> bytes(kUserFormEntryBytes, 0);
	const uint16_t number = inSwapped ? __builtin_bswap16(uint16_t(inNumber)) : uint16_t(inNumber);
	std::memcpy(bytes.data(), &number, 2);
	bytes[2] = uint8_t(inLength >= 0 ? inLength : int(inName.size()));
	// Capped at 31 bytes so that a longer name cannot run past the entry.
	std::memcpy(bytes.data() + 3, inName.data(), std::min(inName.size(), size_t(31)));
	return bytes;
}

// The count is taken apart from the entries so that a test can claim more than follow. inSwapped
// turns round the count alone; the entries must already have been built with the same flag.
std::vector<uint8_t> Index(uint32_t inCount, const std::vector<std::vector<uint8_t>>& inEntries, bool inSwapped = false)
{
	const uint32_t count = inSwapped ? __builtin_bswap32(inCount) : inCount;
	std::vector<uint8_t> bytes(4);
	std::memcpy(bytes.data(), &count, 4);
	for (const auto& entry : inEntries)
		bytes.insert(bytes.end(), entry.begin(), entry.end());
	return bytes;
}

// Puts a space after every entry, the last one too, so expected texts end in a space and an empty
// index gives "".
std::string Names(const UserFormIndex& inIndex)
{
	std::string text;
	for (const UserFormEntry& entry : inIndex)
		text += std::to_string(entry.fNumber) + ":" + entry.fName.ToUTF8() + " ";
	return text;
}

TEST(UserFormIndex, ReadsWholeEntriesInEitherByteOrderAndRefusesTheRest)
{
	struct Case {
		const char* fWhat;
		std::vector<uint8_t> fBytes;
		bool fRead;
		const char* fNames;
	};
	// 4 + 34 = 38 bytes, cut to 37 while the count still says 1. The lost byte is padding behind
	// "Mine", so the refusal has to come from the size, not from a damaged name.
	std::vector<uint8_t> cut = Index(1, { Entry(1, "Mine") });
	cut.pop_back();
	const std::vector<Case> cases = {
		{ "empty", Index(0, {}), true, "" },
		{ "two entries", Index(2, { Entry(1, "Mine"), Entry(4, "Été") }), true, "1:Mine 4:Été " },
		{ "the other byte order", Index(1, { Entry(3, "Theirs", true) }, true), true, "3:Theirs " },
		{ "a 31-byte name", Index(1, { Entry(2, std::string(31, 'n')) }), true, "2:nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn " },
		{ "no bytes", {}, false, "" },
		{ "a count above the entries", Index(2, { Entry(1, "Mine") }), false, "" },
		{ "a cut entry", cut, false, "" },
		{ "a name length of 32", Index(1, { Entry(1, std::string(31, 'x'), false, 32) }), false, "" },
		{ "an empty name", Index(1, { Entry(1, "", false, 0) }), false, "" },
		{ "number 0", Index(1, { Entry(0, "Zero") }), false, "" },
		{ "a negative number", Index(1, { Entry(-2, "Minus") }), false, "" },
		{ "bytes that are not UTF-8", Index(1, { Entry(1, "\xC3\x28") }), false, "" },
	};
	for (const Case& test : cases) {
		// Starts with an entry in it: a successful read must replace what was there, and a refused
		// one must leave the index empty rather than stale.
		UserFormIndex index{ UserFormEntry{ 9, VString("stale") } };
		EXPECT_EQ(ReadUserFormIndex(test.fBytes.data(), test.fBytes.size(), index), test.fRead) << test.fWhat;
		EXPECT_EQ(Names(index), test.fNames) << test.fWhat;
	}
}

TEST(UserFormIndex, WritesCountAndEntriesOfThirtyFourBytesThatReadBack)
{
	// The second name has 7 characters but 11 bytes in UTF-8, so a length byte that counted
	// characters would not match the one Entry writes.
	const UserFormIndex index = { { 1, VString("Mine") }, { 7, VString("Ünïcödé") } };
	const std::vector<uint8_t> bytes = WriteUserFormIndex(index);
	EXPECT_EQ(bytes, Index(2, { Entry(1, "Mine"), Entry(7, "Ünïcödé") }));
	UserFormIndex again;
	ASSERT_TRUE(ReadUserFormIndex(bytes.data(), bytes.size(), again));
	EXPECT_EQ(Names(again), "1:Mine 7:Ünïcödé ");
	// The answer is the entry's number, 7, not its position. 0 can stand for "not found" because
	// the reader refuses an entry numbered 0.
	EXPECT_EQ(FindUserFormByName(again, VString("Ünïcödé")), 7);
	EXPECT_EQ(FindUserFormByName(again, VString("Other")), 0);
}

TEST(UserFormIndex, NamesFitOneToThirtyOneBytesOfUTF8)
{
	EXPECT_TRUE(IsValidUserFormName(VString(std::string(31, 'a').c_str())));
	EXPECT_FALSE(IsValidUserFormName(VString(std::string(32, 'a').c_str())));
	// 16 characters, 32 bytes: cut to 31 it would be another name.
	EXPECT_FALSE(IsValidUserFormName(VString("éééééééééééééééé")));
	// Fifteen two-byte characters take 30 bytes, which fits.
	EXPECT_TRUE(IsValidUserFormName(VString("ééééééééééééééé")));
	EXPECT_FALSE(IsValidUserFormName(VString()));
}

// Runs each test on a new store, with the user forms in an alternate container opened from it.
// fSource describes the form file by path, text and marker, and the tests change it to play an
// edited file.
class UserFormsOfAFile : public restest::StoreFixture {
protected:
	void SetUp() override
	{
		fStore = MakeAndOpen();
		// A failure here skips the test body, but TearDown still runs, which is why it checks
		// fStore for null.
		ASSERT_NE(fStore, nullptr);
		fSource.fContainer = fStore->OpenAlternateContainer(0, 0);
		ASSERT_NE(fSource.fContainer, nullptr);
		fSource.fFilePath = VString("Forms/Entry.json");
		fSource.fCopyType = kUserFormFileCopyResType;
		SetText("{\"width\":300}");
	}
	void TearDown() override
	{
		if (fStore)
			fStore->CloseAndDelete(true);
	}
	// Text and marker change together, since the marker is computed from the text. Copies made
	// earlier then carry the marker of the former text and count as out of date.
	void SetText(const std::string& inText)
	{
		fSource.fData.assign(inText.begin(), inText.end());
		fSource.fMarker = UserFormTextMarker(fSource.fData);
	}
	// Checks the result code as well, because a listing that failed would otherwise look like one
	// without names.
	std::string Listed()
	{
		std::string names;
		EXPECT_EQ(ForEachUserForm(fSource, [&](const VString& inName) { names += inName.ToUTF8() + " "; }), kUserFormOK);
		return names;
	}
	// Finds the index by its resource name, the file path. The tests take 0 as "no index" and a
	// negative number as one that exists.
	sLONG IndexID() { return fSource.fContainer->GetResourceIDByName(kUserFormIndexResType, fSource.fFilePath); }

	CPseudoResDBQz* fStore = nullptr;
	UserFormSource fSource;
};

TEST_F(UserFormsOfAFile, AreMadeListedAndRefusedTwice)
{
	EXPECT_EQ(CreateUserForm(fSource, VString("Mine")), kUserFormOK);
	EXPECT_EQ(CreateUserForm(fSource, VString("Yours")), kUserFormOK);
	EXPECT_EQ(CreateUserForm(fSource, VString("Mine")), kUserFormExists);
	EXPECT_EQ(CreateUserForm(fSource, VString("")), kUserFormBadName);
	EXPECT_EQ(CreateUserForm(fSource, VString("éééééééééééééééé")), kUserFormBadName);
	// Creation order, and nothing left behind by the three refused calls.
	EXPECT_EQ(Listed(), "Mine Yours ");
	// The index is named after the file, under a negative number; each copy holds the text.
	const sLONG id = IndexID();
	EXPECT_LT(id, 0);
	MemHandle stored = fSource.fContainer->GetResource(kUserFormIndexResType, id, nullptr);
	ASSERT_NE(stored, nullptr);
	// 4 + 2 * 34 = 72 bytes: the refused second "Mine" added no entry.
	EXPECT_EQ(GetMemHandleSize(stored), sLONG(4 + 2 * kUserFormEntryBytes));
	const int16_t mine = GetUserFormNumber(fSource, VString("Mine"), false);
	ASSERT_GT(mine, 0);
	EXPECT_EQ(restest::Bytes(fSource.fContainer->GetResource(kUserFormFileCopyResType, mine, nullptr)), "{\"width\":300}");
}

TEST_F(UserFormsOfAFile, AnOlderCopyIsNotListedAndIsRefreshedUnderItsNumber)
{
	ASSERT_EQ(CreateUserForm(fSource, VString("Mine")), kUserFormOK);
	const int16_t number = GetUserFormNumber(fSource, VString("Mine"), false);
	// Nothing in the container is touched here. The new marker alone makes the stored copy an
	// older one.
	SetText("{\"width\":400}");
	EXPECT_EQ(Listed(), "");
	EXPECT_EQ(GetUserFormNumber(fSource, VString("Mine"), false), 0);
	EXPECT_EQ(DeleteUserForm(fSource, VString("Mine")), kUserFormUnknown) << "an older copy is no user form";
	// Not kUserFormExists: an older copy does not block its name. It is written again, and the
	// number read before the change must still hold afterwards.
	EXPECT_EQ(CreateUserForm(fSource, VString("Mine")), kUserFormOK);
	EXPECT_EQ(GetUserFormNumber(fSource, VString("Mine"), false), number);
	EXPECT_EQ(Listed(), "Mine ");
}

TEST_F(UserFormsOfAFile, DeletingTwiceIsRefusedAndTheLastEntryTakesTheIndex)
{
	ASSERT_EQ(CreateUserForm(fSource, VString("Mine")), kUserFormOK);
	ASSERT_EQ(CreateUserForm(fSource, VString("Yours")), kUserFormOK);
	// Read before the deletion, since the name no longer leads to the number afterwards and the
	// check on the copy needs it.
	const int16_t yours = GetUserFormNumber(fSource, VString("Yours"), false);
	EXPECT_EQ(DeleteUserForm(fSource, VString("Yours")), kUserFormOK);
	EXPECT_EQ(DeleteUserForm(fSource, VString("Yours")), kUserFormUnknown);
	EXPECT_FALSE(fSource.fContainer->HasResource(kUserFormFileCopyResType, yours));
	EXPECT_EQ(Listed(), "Mine ");
	EXPECT_EQ(DeleteUserForm(fSource, VString("Mine")), kUserFormOK);
	// The index resource itself is gone, not just emptied: the look-up by path finds nothing.
	EXPECT_EQ(IndexID(), 0);
	EXPECT_EQ(DeleteUserForm(fSource, VString("")), kUserFormUnknown);
}

TEST_F(UserFormsOfAFile, NeedTheUserFormContainer)
{
	// Drops just the pointer in the source; the store stays open for TearDown. Listing and
	// creating report the missing list, while deleting reports an unknown form.
	fSource.fContainer = nullptr;
	EXPECT_EQ(ForEachUserForm(fSource, [](const VString&) {}), kUserFormNoList);
	EXPECT_EQ(CreateUserForm(fSource, VString("Mine")), kUserFormNoList);
	EXPECT_EQ(DeleteUserForm(fSource, VString("Mine")), kUserFormUnknown);
}

// A stored layout in this machine's byte order holding only its "Vers" chunk with the marker.
std::string StoredLayout(int32_t inMarker)
{
	// Both helpers copy the number as it lies in memory, which gives the machine's own byte order.
	auto word = [](int16_t inValue) { return std::string(reinterpret_cast<const char*>(&inValue), 2); };
	auto longWord = [](int32_t inValue) { return std::string(reinterpret_cast<const char*>(&inValue), 4); };
	// The tags are spelled backwards, as a four-letter code lies in little-endian memory. The size
	// 8 covers what follows it: 2 bytes, the 4-byte marker and 2 more.
	const std::string vers = std::string("sreV") + longWord(8) + word(6) + longWord(inMarker) + word(15);
	const std::string body = std::string("OYAL") + vers;
	// The outer size counts the inner tag and the whole chunk, 4 + 16 = 20, but not its own 8
	// bytes of tag and size.
	return std::string("MROF") + longWord(int32_t(body.size())) + body;
}

// The counterpart for a form kept as a resource: layout 5 lies in the store itself, its user
// copies in the alternate container. Both have the same resource type, so the container and the
// number tell them apart.
class UserFormsOfAStoredForm : public restest::StoreFixture {
protected:
	void SetUp() override
	{
		fStore = MakeAndOpen();
		ASSERT_NE(fStore, nullptr);
		fSource.fContainer = fStore->OpenAlternateContainer(0, 0);
		fSource.fStructure = fStore;
		fSource.fFormNumber = 5;
		fSource.fCopyType = kFormLayoutResType;
		SetLayout(7);
	}
	void TearDown() override
	{
		if (fStore)
			fStore->CloseAndDelete(true);
	}
	// Keeps the stored layout and fMarker in step, as the marker must be the one inside the "Vers"
	// chunk. A failed ASSERT leaves this helper but not the test that called it.
	void SetLayout(int32_t inMarker)
	{
		ASSERT_EQ(Add(fStore, kFormLayoutResType, 5, StoredLayout(inMarker)), 0);
		fSource.fMarker = inMarker;
	}

	CPseudoResDBQz* fStore = nullptr;
	UserFormSource fSource;
};

TEST_F(UserFormsOfAStoredForm, CopyTheLayoutAndFollowItsVersionMarker)
{
	ASSERT_EQ(CreateUserForm(fSource, VString("Mine")), kUserFormOK);
	EXPECT_EQ(CreateUserForm(fSource, VString("Mine")), kUserFormExists);
	const int16_t number = GetUserFormNumber(fSource, VString("Mine"), false);
	ASSERT_GT(number, 0);
	EXPECT_EQ(restest::Bytes(fSource.fContainer->GetResource(kFormLayoutResType, number, nullptr)), StoredLayout(7));
	// The index lies under the form's own number.
	UserFormIndex index;
	ASSERT_TRUE(LoadUserFormIndex(fSource, index));
	EXPECT_EQ(Names(index), std::to_string(number) + ":Mine ");
	EXPECT_TRUE(fSource.fContainer->HasResource(kUserFormIndexResType, 5));
	// The marker goes from 7 to 8, so the copy made from layout 7 is no longer listed.
	SetLayout(8);
	std::string listed;
	EXPECT_EQ(ForEachUserForm(fSource, [&](const VString& inName) { listed += inName.ToUTF8(); }), kUserFormOK);
	EXPECT_EQ(listed, "") << "a copy of the older layout";
	EXPECT_EQ(CreateUserForm(fSource, VString("Mine")), kUserFormOK);
	EXPECT_EQ(GetUserFormNumber(fSource, VString("Mine"), false), number);
	// Same number, new bytes: the copy was overwritten in place.
	EXPECT_EQ(restest::Bytes(fSource.fContainer->GetResource(kFormLayoutResType, number, nullptr)), StoredLayout(8));
	EXPECT_EQ(DeleteUserForm(fSource, VString("Mine")), kUserFormOK);
	EXPECT_FALSE(fSource.fContainer->HasResource(kUserFormIndexResType, 5));
}

} // namespace
