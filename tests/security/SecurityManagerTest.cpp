/*
 * Tests the security manager and the pieces under it: users, groups and granters kept in bags,
 * their id and name index, password hashes, logins, schema rights and the verifier. Most tests
 * build a manager over MemoryParts, change it through its methods and then ask it, or a second
 * manager over the same parts, what it knows. Changes live in the manager's memory until their
 * part is written, so a second manager shows what was really stored. The lower pieces are tested
 * without a manager.
 */
#include "security/VSecurityManager.h"
#include "support/SecurityManagers.h"

#include "platform/base/VBlob.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "runtime/locks/VQzUserLockManager.h"

#include <gtest/gtest.h>

#include <crypt.h>

#include <cstring>
#include <map>

using namespace ulmo;

namespace {

// The structure's resources in memory.
class MemoryParts : public CPseudoResContainer {
public:
	explicit MemoryParts(bool inReadOnly = false)
		: CPseudoResContainer(nullptr, inReadOnly, nullptr)
	{}
	int16_t AddResourceData(const void* inData, sLONG inSize, ResType inType, sLONG inID, const VResourceInfo*, sLONG*, bool) override
	{
		// Refuses before touching the map, so a failed write leaves the earlier bytes in place.
		if (fFailWrites)
			return kPseudoResFailed;
		fStore[{ inType, inID }] = std::string(static_cast<const char*>(inData), size_t(inSize));
		return kPseudoResOK;
	}
	int16_t SetResourceData(ResType inType, sLONG inID, const void* inData, sLONG inSize, sLONG*) override { return AddResourceData(inData, inSize, inType, inID, nullptr, nullptr, false); }
	bool HasResource(ResType inType, sLONG inID) override { return fStore.count({ inType, inID }) != 0; }
	int16_t GetResourceIntoValue(ResType inType, sLONG inID, sLONG, VBlob& outValue, bool* outNeedsSwap) override
	{
		auto found = fStore.find({ inType, inID });
		if (found == fStore.end())
			return kPseudoResNotFound;
		// The bytes were written on this machine and need no swapping; a caller may pass null
		// here.
		if (outNeedsSwap)
			*outNeedsSwap = false;
		return outValue.SetSize(0) == VE_OK && outValue.PutData(found->second.data(), found->second.size()) == VE_OK ? kPseudoResOK : kPseudoResFailed;
	}
	// Gives a reference, so a test can overwrite a part to damage it. Asking for a part that isn't
	// there creates an empty one, which HasResource then reports as present.
	std::string& Part(sLONG inID) { return fStore[{ kSecurityPartType, inID }]; }
	std::map<std::pair<ResType, sLONG>, std::string> fStore;
	bool fFailWrites = false;
};

// The manager is given the address of ioParts, so the parts must be declared before it and outlive
// it. Over an empty store LoadAll still succeeds and supplies users 1 and 2, so the first user a
// test creates gets 3.
qztest::ManagerRef NewManager(MemoryParts& ioParts)
{
	qztest::ManagerRef manager(new VSecurityManager(&ioParts), false);
	// Refused logins would otherwise wait for real and slow the tests; those that check the waits
	// set their own function.
	manager->SetRefusalWait([](sLONG8) {});
	EXPECT_TRUE(manager->LoadAll());
	return manager;
}

struct VerifyLog : ISecurityVerifyLog {
	void WriteEntry(const VSecurityVerifyEntry& inEntry) override { fEntries.push_back(inEntry); }
	std::vector<VSecurityVerifyEntry> fEntries;
};

} // namespace

TEST(SecurityItems, AttributesWriteOnlyChanges)
{
	VRefPtr<VUser> user(new VUser(3, VString("ann")), false);
	EXPECT_FALSE(user->SetUseCount(0)) << "absent counts as 0";
	EXPECT_FALSE(user->GetBag()->AttributeExists("use_count"));
	EXPECT_TRUE(user->SetUseCount(2));
	EXPECT_EQ(user->GetUseCount(), 2);
	VRefPtr<VUser> unnamed(new VUser(static_cast<VValueBag*>(nullptr)), false);
	EXPECT_EQ(unnamed->GetID(), 0);
	VRefPtr<VSchemaGranter> schema(new VSchemaGranter(1, VString("S")), false);
	EXPECT_EQ(schema->GetGroup(4), 1);
	// Until a group is set the right answers group 1, not 0. The difference matters, because group
	// 0 admits even a user who is in no group, as NestedMembershipAndCycles shows.
	EXPECT_EQ(schema->GetGroup(kSchemaFull), 1);
	schema->SetGroup(kSchemaFull, 15002);
	EXPECT_EQ(schema->GetGroup(kSchemaFull), 15002);
}

TEST(SecurityItems, GroupMembersAddOnceRemoveLast)
{
	VRefPtr<VGroup> group(new VGroup(15001, VString("G")), false);
	EXPECT_TRUE(group->AddMember(3));
	EXPECT_FALSE(group->AddMember(3));
	EXPECT_EQ(group->GetBag()->GetElementsCount("member"), 1);
	// AddMember refuses a second 3, so the duplicate is written straight into the bag. The members
	// are now 3, 15002, 3, and RemoveMember leaves 3, 15002; GetNthElement counts from 1.
	group->GetBag()->AddNewElement("member")->SetLong("id", 15002);
	group->GetBag()->AddNewElement("member")->SetLong("id", 3);
	EXPECT_TRUE(group->RemoveMember(3));
	ASSERT_EQ(group->GetBag()->GetElementsCount("member"), 2);
	EXPECT_EQ(group->GetBag()->GetNthElement("member", 1)->GetLongOrDefault("id", 0), 3) << "the last entry goes";
	// The 99 shows that the list is replaced, not appended to. Only direct members are looked at;
	// the ids of subgroups are handed back for the caller to follow.
	std::vector<sLONG> subgroups { 99 };
	EXPECT_FALSE(group->FindMemberOrSubgroups(4, subgroups));
	EXPECT_EQ(subgroups, std::vector<sLONG>({ 15002 }));
	EXPECT_TRUE(group->FindMemberOrSubgroups(3, subgroups));
}

// Hashes are salted yescrypt that libxcrypt's own crypt verifies; nothing else opens.
TEST(SecurityPasswords, SaltedHashesVerify)
{
	const std::string first = HashPassword(VString("pw"));
	const std::string second = HashPassword(VString("pw"));
	ASSERT_EQ(first.rfind("$y$", 0), 0u) << first;
	EXPECT_NE(first, second) << "salted";
	// Zeroed, as crypt_rn needs before the first use. The result points into this buffer, which is
	// why the bcrypt hash below is copied into a string before the buffer is used again.
	crypt_data data {};
	// Given a full hash as its setting, crypt takes the method, cost and salt from it, so the
	// right password yields the same string.
	EXPECT_STREQ(::crypt_rn("pw", first.c_str(), &data, int(sizeof(data))), first.c_str());
	EXPECT_TRUE(HashPassword(VString()).empty());
	char setting[CRYPT_GENSALT_OUTPUT_SIZE];
	ASSERT_NE(::crypt_gensalt_rn("$2b$", 4, nullptr, 0, setting, int(sizeof(setting))), nullptr);
	const std::string bcrypt = ::crypt_rn("pw", setting, &data, int(sizeof(data)));
	const struct {
		const char* fText;
		std::string fHash;
		bool fAccepted;
	} cases[] = {
		{ "pw", first, true },
		{ "pW", first, false },
		{ "", first, false },
		{ "pw", bcrypt, true },
		{ "px", bcrypt, false },
		{ "pw", OldPasswordDigest(VString("pw")), false }, // an unsalted digest is no hash
		{ "pw", "pw", false },
	};
	// The old digest and the clear text are refused as stored forms even with the right password.
	// The digest still opens through VUser::CheckPassword, which replaces it with a hash, as
	// OlderFormsBecomeHashes shows.
	for (const auto& c : cases)
		EXPECT_EQ(VerifyPasswordHash(VString(c.fText), c.fHash), c.fAccepted) << c.fText << " " << c.fHash;
	EXPECT_FALSE(ComparePasswordDigest("(MD5)0123456789ABCDEF0123456789ABCDEF)", "x"));
	EXPECT_TRUE(ComparePasswordDigest("", ""));
	EXPECT_FALSE(ComparePasswordDigest("", "a"));
}

TEST(SecurityPasswords, OlderFormsBecomeHashes)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	bag->SetLong("id", 3);
	bag->SetString("name", VString("ann"));
	bag->SetString("clear_password", VString("secret"));
	VRefPtr<VUser> clear(new VUser(bag.Get()), false);
	std::string hash;
	ASSERT_TRUE(clear->GetPassword(hash));
	EXPECT_EQ(hash.rfind("$y$", 0), 0u);
	EXPECT_FALSE(bag->AttributeExists("clear_password"));
	EXPECT_TRUE(clear->CheckPassword(VString("secret")));

	VRefPtr<VUser> old(new VUser(4, VString("bob")), false);
	// The old digest is planted in the bag directly. The wrong password is tried first, while the
	// digest is still there; the right one then replaces it, and the last check runs against the
	// new hash.
	old->GetBag()->SetString("password", VString(OldPasswordDigest(VString("pw")).c_str()));
	EXPECT_FALSE(old->CheckPassword(VString("px")));
	EXPECT_TRUE(old->CheckPassword(VString("pw")));
	ASSERT_TRUE(old->GetPassword(hash));
	EXPECT_EQ(hash.rfind("$y$", 0), 0u) << "the digest is replaced at the first right login";
	EXPECT_TRUE(old->CheckPassword(VString("pw")));
}

TEST(SecurityItemsIndex, IdsNamesAndFreeIds)
{
	VRefPtr<VValueBag> part(new VValueBag, false);
	// The start id also gives the direction: from -11 the ids run downwards, so the extreme is the
	// lowest id and the next one lies below it.
	VItemsIndex<VUser> index(-11);
	index.LoadFromArray(part.Get());
	for (sLONG id : { -11, -12, -14 }) {
		VRefPtr<VUser> user(new VUser(id, VString::Printf("u%d", int(-id))), false);
		ASSERT_TRUE(index.AddItem(user.Get()));
	}
	// After -11, -12 and -14 the next id is -15 even though -13 is unused: the hole is offered
	// only once RebuildFreeIDs has looked for it.
	EXPECT_EQ(index.NextID(), -15) << "no free id: past the extreme";
	index.RebuildFreeIDs();
	EXPECT_EQ(index.NextID(), -13);
	// Ids far apart (a damaged or foreign part): the gap kept is bounded, its nearest ids first.
	VItemsIndex<VUser> spread(1);
	// The gap between 1 and 2000000000 has 1999999998 ids. Listing them all would take gigabytes,
	// so the free list stops at kMaxFreeIDs, and 2 comes first.
	for (sLONG id : { 1, 2000000000 }) {
		VRefPtr<VUser> user(new VUser(id, VString::Printf("s%d", int(id))), false);
		ASSERT_TRUE(spread.Add(user.Get()));
	}
	spread.RebuildFreeIDs();
	EXPECT_EQ(spread.GetFreeIDs().size(), VItemsIndex<VUser>::kMaxFreeIDs);
	EXPECT_EQ(spread.NextID(), 2);
	VRefPtr<VUser> wrongSide(new VUser(5, VString("five")), false);
	EXPECT_FALSE(index.Add(wrongSide.Get()));
	VRefPtr<VUser> unnamed(new VUser(-20, VString()), false);
	EXPECT_FALSE(index.Add(unnamed.Get()));
	// The same id replaces the old item and its bag; the same name drops the other item.
	VRefPtr<VUser> replacement(new VUser(-12, VString("twelve")), false);
	// The part stays at three users through both steps: twelve takes the place of u12 under -12,
	// then -16 takes the name twelve and -12 goes, which leaves -11, -14 and -16.
	ASSERT_TRUE(index.AddItem(replacement.Get()));
	EXPECT_EQ(part->GetElementsCount("user"), 3);
	EXPECT_EQ(index.GetIDByName(VString("u12")), 0);
	VRefPtr<VUser> sameName(new VUser(-16, VString("twelve")), false);
	ASSERT_TRUE(index.AddItem(sameName.Get()));
	EXPECT_FALSE(index.HasID(-12));
	EXPECT_EQ(index.GetIDByName(VString("twelve")), -16);
	EXPECT_EQ(part->GetElementsCount("user"), 3);

	VItemsIndex<VSecurityGranter> granters(3000);
	VRefPtr<VSecurityGranter> a(new VSecurityGranter(3000, VString("A")), false);
	VRefPtr<VSecurityGranter> b(new VSecurityGranter(3001, VString("B")), false);
	ASSERT_TRUE(granters.Add(a.Get()) && granters.Add(b.Get()));
	EXPECT_FALSE(granters.Rename(3000, VString("B")));
	EXPECT_EQ(a->GetName(), VString("A"));
	EXPECT_TRUE(granters.Rename(3000, VString("C")));
	EXPECT_EQ(granters.GetIDByName(VString("C")), 3000);
}

TEST(SecurityManager, CreateRenameDeleteAndDefaults)
{
	MemoryParts parts;
	qztest::ManagerRef manager = NewManager(parts);
	EXPECT_EQ(manager->GetUserIDByName(VString("Designer")), 1);
	EXPECT_EQ(manager->GetUserIDByName(VString("Administrator")), 2);
	const sLONG sales = manager->CreateGroup(0, VString("Sales"));
	EXPECT_EQ(sales, 15001);
	EXPECT_EQ(manager->CreateUser(0, VString("Sales")), 3) << "a group's name is free for a user";
	// Users of provider 1 count down from -11, but user names are unique over both providers, so
	// ext can't be created again in provider 0.
	EXPECT_EQ(manager->CreateUser(1, VString("ext")), -11);
	EXPECT_EQ(manager->CreateUser(0, VString("ext")), 0) << "a provider 1 user has the name";
	EXPECT_EQ(manager->CreateUser(0, VString()), 0);
	const sLONG staff = manager->CreateGroup(0, VString("Staff"));
	EXPECT_FALSE(manager->SetGroupProperties(staff, VString("Sales"), 0, nullptr));
	EXPECT_EQ(manager->GetGroupIDByName(VString("Staff")), staff);
	EXPECT_TRUE(manager->SetGroupProperties(staff, VString("Crew"), 3, nullptr));
	EXPECT_EQ(manager->GetGroupIDByName(VString("Crew")), staff);
	EXPECT_EQ(manager->GetGroupOwner(staff), 3);
	VString name;
	EXPECT_FALSE(manager->GetNameOfID(3, name)) << "only groups";
	ASSERT_TRUE(manager->SetGroupMember(sales, 3, false));
	// Deleting a user also takes the id out of the group that listed it. Unused ids can be given
	// out again, as the index test shows, and an entry left behind would then admit the new user.
	EXPECT_TRUE(manager->DeleteItem(3));
	EXPECT_FALSE(manager->GetGroupByID(sales)->HasMember(3));
	VRefPtr<VValueBag> settings(new VValueBag, false);
	settings->GetElementByPathAndCreateIfDontExists({ "com.qz", "interface", "user" })->SetLong("default_user", -11);
	manager->ReadSettings(settings.Get());
	EXPECT_EQ(manager->GetDefaultUser(), -11);
	EXPECT_TRUE(manager->DeleteItem(-11));
	EXPECT_EQ(manager->GetDefaultUser(), 0);
	EXPECT_EQ(manager->GetDefaultUser(), 0);
}

// Nested groups answer through any depth, and a cycle ends.
TEST(SecurityManager, NestedMembershipAndCycles)
{
	MemoryParts parts;
	qztest::ManagerRef manager = NewManager(parts);
	const sLONG ann = manager->CreateUser(0, VString("ann"));
	const sLONG bob = manager->CreateUser(0, VString("bob"));
	const sLONG sales = manager->CreateGroup(0, VString("Sales"));
	const sLONG staff = manager->CreateGroup(0, VString("Staff"));
	const sLONG a = manager->CreateGroup(0, VString("A"));
	const sLONG b = manager->CreateGroup(0, VString("B"));
	// Sales holds Staff and Staff holds ann, so ann is in Sales only by way of Staff. A and B hold
	// each other: a search that didn't remember the groups it had visited would never end for bob.
	ASSERT_TRUE(manager->SetGroupMember(sales, staff, false) && manager->SetGroupMember(staff, ann, false));
	ASSERT_TRUE(manager->SetGroupMember(a, b, false) && manager->SetGroupMember(b, a, false));
	const struct {
		sLONG fGroup, fID;
		bool fMember;
	} cases[] = {
		{ sales, ann, true }, { staff, ann, true }, { sales, bob, false }, { a, bob, false }, { b, ann, false }, { 0, bob, true }, { 15099, ann, false },
	};
	for (const auto& c : cases)
		EXPECT_EQ(manager->IsMemberOfGroup(c.fGroup, c.fID), c.fMember) << c.fGroup << " " << c.fID;
	VRefPtr<VSecurityToken> annToken(manager->GetTokenForUserID(ann), false);
	VRefPtr<VSecurityToken> designer(manager->GetTokenForUserID(1), false);
	EXPECT_TRUE(annToken->BelongsToGroup(sales));
	EXPECT_FALSE(annToken->BelongsToGroup(a));
	EXPECT_TRUE(designer->BelongsToGroup(99999)) << "the designer is in every group";
	VRefPtr<VSecurityToken> loose(new VSecurityToken(ann), false);
	EXPECT_FALSE(loose->BelongsToGroup(sales)) << "no manager issued it";
}

TEST(SecurityManager, LoginsCheckPasswordsAndTokens)
{
	MemoryParts parts;
	qztest::ManagerRef manager = NewManager(parts);
	ASSERT_TRUE(manager->SetUserPassword(1, VString("pw1")));
	const sLONG ann = manager->CreateUser(0, VString("ann"));
	ASSERT_TRUE(manager->SetUserPassword(ann, VString("pw")));
	struct Case {
		const char* fName;
		const char* fPassword;
		sLONG fResult;
	};
	const Case cases[] = {
		{ "ann", "pw", kLoginAccepted },
		{ "ann", "px", kLoginRefusedPassword },
		{ "Ann", "pw", kLoginUnknownUser },
		{ "Administrator", "", kLoginRefusedPassword }, // no password: refused by name
		{ "Designer", "pw1", kLoginAccepted },
	};
	for (const Case& c : cases) {
		sLONG result = -1;
		VRefPtr<VSecurityToken> token(manager->OpenTokenForUserName(VString(c.fName), VString(c.fPassword), false, &result), false);
		EXPECT_EQ(result, c.fResult) << c.fName << " " << c.fPassword;
		EXPECT_EQ(token != nullptr, c.fResult == kLoginAccepted) << c.fName;
	}
	sLONG result = -1;
	VRefPtr<VSecurityToken> first(manager->OpenTokenForUserName(VString("ann"), VString("pw"), false, &result), false);
	VRefPtr<VSecurityToken> second(manager->OpenTokenForUserName(VString("ann"), VString("pw"), false, &result), false);
	EXPECT_EQ(first.Get(), second.Get()) << "one open token per user";
	EXPECT_EQ(first->GetUserName(), VString("ann"));

	// A remembered login opens with its token only; the stored hash opens nothing.
	VString name;
	std::string remember;
	// With true as third argument, OpenTokenForUserName takes the text as a remembered token, 64
	// characters here, instead of a password. In that mode neither the stored hash nor the clear
	// password opens, so knowing the hash alone gives no login.
	ASSERT_TRUE(manager->GetUserNameAndPassword(ann, name, remember));
	EXPECT_EQ(remember.size(), 64u);
	std::string hash;
	ASSERT_TRUE(manager->GetUserByID(ann)->GetPassword(hash));
	VRefPtr<VSecurityToken> byToken(manager->OpenTokenForUserName(name, VString(remember.c_str()), true, &result), false);
	EXPECT_NE(byToken, nullptr);
	VRefPtr<VSecurityToken> byHash(manager->OpenTokenForUserName(name, VString(hash.c_str()), true, &result), false);
	EXPECT_EQ(byHash, nullptr);
	VRefPtr<VSecurityToken> byClear(manager->OpenTokenForUserName(name, VString("pw"), true, &result), false);
	EXPECT_EQ(byClear, nullptr);
	ASSERT_TRUE(manager->SetUserPassword(ann, VString("new")));
	VRefPtr<VSecurityToken> revoked(manager->OpenTokenForUserName(name, VString(remember.c_str()), true, &result), false);
	EXPECT_EQ(revoked, nullptr) << "a new password revokes the remembered login";

	// Empty passwords open only when the settings accept them.
	VRefPtr<VValueBag> settings(new VValueBag, false);
	settings->GetElementByPathAndCreateIfDontExists({ "com.qz", "interface", "user" })->SetBool("accept_empty_passwords", true);
	manager->ReadSettings(settings.Get());
	// The same login was refused by name in the cases above, before the settings accepted empty
	// passwords.
	VRefPtr<VSecurityToken> admin(manager->OpenTokenForUserName(VString("Administrator"), VString(), false, &result), false);
	EXPECT_NE(admin, nullptr);
}

TEST(SecurityManager, FailuresWaitThenLockOut)
{
	MemoryParts parts;
	qztest::ManagerRef manager = NewManager(parts);
	std::vector<sLONG8> waits;
	manager->SetRefusalWait([&waits](sLONG8 inWait) { waits.push_back(inWait); });
	const sLONG ann = manager->CreateUser(0, VString("ann"));
	ASSERT_TRUE(manager->SetUserPassword(ann, VString("pw")));
	sLONG result = -1;
	// Each round is a separate login with a wrong password. The first two wait kRefusalDelay, the
	// third kBurstDelay, and the tenth completes the count that locks the name.
	for (int i = 0; i < 10; ++i)
		VRefPtr<VSecurityToken>(manager->OpenTokenForUserName(VString("ann"), VString("bad"), false, &result), false);
	ASSERT_EQ(waits.size(), 10u);
	EXPECT_EQ(waits[0], VLoginFailures::kRefusalDelay);
	EXPECT_EQ(waits[1], VLoginFailures::kRefusalDelay);
	EXPECT_EQ(waits[2], VLoginFailures::kBurstDelay) << "the third within 10 s";
	// The password is right this time. The lock is reported as a wrong password, so the result
	// doesn't tell the caller which of the two it was.
	VRefPtr<VSecurityToken> locked(manager->OpenTokenForUserName(VString("ann"), VString("pw"), false, &result), false);
	EXPECT_EQ(locked, nullptr) << "10 failures lock the name";
	EXPECT_EQ(result, kLoginRefusedPassword);
	// The failures are kept with the user, in the stored part: another manager sees them.
	qztest::ManagerRef again = NewManager(parts);
	again->SetRefusalWait([](sLONG8) {});
	VRefPtr<VSecurityToken> stillLocked(again->OpenTokenForUserName(VString("ann"), VString("pw"), false, &result), false);
	EXPECT_EQ(stillLocked, nullptr);

	std::vector<sLONG8> failures;
	const sLONG8 start = 1'000'000'000;
	// Failures fall at start, start + 1000 and so on to start + 9000. The lock is measured from
	// the last one, so exactly kLockDuration after start + 9000 it has ended.
	for (int i = 0; i < 10; ++i)
		(void)VLoginFailures::NoteFailure(failures, start + i * 1000);
	EXPECT_TRUE(VLoginFailures::IsLocked(failures, start + 10'000));
	EXPECT_FALSE(VLoginFailures::IsLocked(failures, start + 9'000 + VLoginFailures::kLockDuration));
}

TEST(SecurityManager, PartsSaveAndLoadBack)
{
	MemoryParts parts;
	{
		qztest::ManagerRef manager = NewManager(parts);
		const sLONG ann = manager->CreateUser(0, VString("ann"));
		const sLONG sales = manager->CreateGroup(0, VString("Sales"));
		ASSERT_TRUE(manager->SetGroupMember(sales, ann, false));
		ASSERT_TRUE(manager->SetUserPassword(ann, VString("pw")));
		// Close writes the parts, and the block ends here so that the next manager can learn of
		// ann and Sales only from the stored bytes.
		manager->Close();
	}
	ASSERT_EQ(parts.Part(0).compare(0, 4, "GABV"), 0);
	// The length 3 makes find include the zero byte, so it looks for pw as a whole terminated
	// string and not for two letters a hash may contain by chance.
	EXPECT_EQ(parts.Part(0).find("pw\0", 0, 3), std::string::npos);
	qztest::ManagerRef manager = NewManager(parts);
	EXPECT_EQ(manager->GetUserIDByName(VString("ann")), 3);
	EXPECT_TRUE(manager->IsMemberOfGroup(15001, 3));
	EXPECT_TRUE(manager->CheckUserPassword(3, VString("pw"), false));
	EXPECT_TRUE(manager->SchemaGranterExists(kDefaultSchemaID));

	// Use counts; a failed save keeps the part modified for the next one.
	VRefPtr<VSecurityToken> token(manager->GetTokenForUserID(3), false);
	// Only the application's change of user (mode 1) is told.
	int told = 0;
	// The signal is reached through the class and outlives this test, while the function refers to
	// the local told, so it must be disconnected before told goes. The address of told is the key
	// for that.
	VSecurityManager::GetCurrentUserChangedSignal().Connect(&told, nullptr, [&told] { ++told; });
	ASSERT_TRUE(manager->ChangeCurrentUser(token.Get(), 0));
	EXPECT_EQ(told, 0);
	ASSERT_TRUE(manager->ChangeCurrentUser(token.Get(), 1));
	EXPECT_EQ(told, 1);
	VSecurityManager::GetCurrentUserChangedSignal().Disconnect(&told);
	// Both changes of user count as a use, mode 0 as well as mode 1, though only mode 1 raised the
	// signal.
	EXPECT_EQ(manager->GetUserByID(3)->GetUseCount(), 2);
	parts.fFailWrites = true;
	// The manager's memory already holds the new password, so the later RefreshModifiedParts
	// stores it without a second SetUserPassword.
	EXPECT_FALSE(manager->SetUserPassword(3, VString("other"))) << "not stored, not reported as stored";
	parts.fFailWrites = false;
	EXPECT_TRUE(manager->RefreshModifiedParts());
	qztest::ManagerRef reread = NewManager(parts);
	EXPECT_TRUE(reread->CheckUserPassword(3, VString("other"), false));

	// A damaged part is refused and the previous part kept.
	parts.Part(0) = "GABVxx";
	EXPECT_FALSE(reread->LoadPart(0));
	EXPECT_EQ(reread->GetUserIDByName(VString("ann")), 3);
	EXPECT_FALSE(reread->ImportUsersAndGroups("GABV", 4));
	EXPECT_FALSE(reread->ImportUsersAndGroups("GABVxxxx", 8));
}

TEST(SecurityManager, ExportsCarryNoHashes)
{
	MemoryParts parts;
	qztest::ManagerRef manager = NewManager(parts);
	ASSERT_TRUE(manager->SetUserPassword(1, VString("pw")));
	VValueBag description;
	manager->AddUsersToBag(description);
	ASSERT_EQ(description.GetElementsCount("user"), 2);
	EXPECT_FALSE(description.GetNthElement("user", 1)->AttributeExists("password"));
	std::string hash;
	EXPECT_TRUE(manager->GetUserByID(1)->GetPassword(hash)) << "the store keeps it";
}

TEST(SecurityGranters, AccessAndSchemaGrants)
{
	MemoryParts parts;
	qztest::ManagerRef manager = NewManager(parts);
	EXPECT_EQ(manager->GetAccessGranterGroup(3005, nullptr), 0);
	// Later calls find this same granter and rename it in place, so made stays usable. Without a
	// name it is called # and its id; that provisional name gives way to WEB, and WEB then stays.
	VSecurityGranter* made = manager->FindOrCreateAccessGranter(3005, nullptr, false);
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->GetName(), VString("#3005"));
	const VString web("WEB");
	(void)manager->FindOrCreateAccessGranter(3005, &web, false);
	EXPECT_EQ(made->GetName(), web);
	const VString other("OTHER");
	(void)manager->FindOrCreateAccessGranter(3005, &other, false);
	EXPECT_EQ(made->GetName(), web) << "a real name stays";
	manager->SetAccessGranterGroup(3005, 15077, nullptr);
	EXPECT_EQ(made->GetGroupID(), 1) << "a missing group is stored as 1";

	const sLONG ann = manager->CreateUser(0, VString("ann"));
	const sLONG readers = manager->CreateGroup(0, VString("Readers"));
	ASSERT_TRUE(manager->SetGroupMember(readers, ann, false));
	ASSERT_EQ(manager->CreateSchemaGranter(2, VString("S2")), VE_OK);
	ASSERT_EQ(manager->SetSchemaGroup(kSchemaReadOnly, 2, readers), VE_OK);
	EXPECT_NE(manager->SetSchemaGroup(kSchemaReadOnly, 9, readers), VE_OK);
	const struct {
		std::set<sLONG> fRead, fWrite, fFull;
		bool fGranted;
	} cases[] = {
		{ {}, {}, {}, true },
		{ { 2 }, {}, {}, true },
		{ {}, { 2 }, {}, false },
		{ {}, {}, { 2 }, false },
		{ { 7 }, {}, {}, false },
	};
	// Ann is in Readers, which has only the read right of schema 2. Its write and full rights were
	// never set and refuse her, schema 7 doesn't exist and is refused too, and asking for nothing
	// is granted.
	for (const auto& c : cases)
		EXPECT_EQ(manager->CheckSchemaAccess(ann, c.fRead, c.fWrite, c.fFull), c.fGranted);
	EXPECT_FALSE(manager->CheckSchemaAccess(ann, {}, {}, { kDefaultSchemaID })) << "even while user 1 has no password";
}

TEST(SecurityVerify, FaultsReportedAndRepaired)
{
	VRefPtr<VSecurityProvider> p0(new VSecurityProvider(0, nullptr), false);
	VRefPtr<VSecurityProvider> p1(new VSecurityProvider(1, nullptr), false);
	VRefPtr<VUser> designer(new VUser(1, VString("Designer")), false);
	ASSERT_TRUE(p0->Users().AddItem(designer.Get()));
	VerifyLog log;
	// Only the Designer exists, so the missing user 2 is the one fault. Without repair it is
	// reported as message 2 and nothing changes; with repair the same fault gives message 7 and
	// the user is made.
	EXPECT_EQ(VerifySecurity(p0.Get(), p1.Get(), false, &log), 1);
	ASSERT_EQ(log.fEntries.size(), 1u);
	EXPECT_EQ(log.fEntries[0].fMessage, 2);
	EXPECT_EQ(VerifySecurity(p0.Get(), p1.Get(), true, &log), 1);
	EXPECT_EQ(log.fEntries.back().fMessage, 7);
	EXPECT_TRUE(p0->Users().HasID(2));

	// A self-member group, a provider 1 user at -5 and a missing member twice: one entry each.
	VRefPtr<VGroup> self = p0->NewGroup(VString("Self"));
	self->AddMember(self->GetID());
	VRefPtr<VValueBag> odd(new VValueBag, false);
	odd->SetLong("id", -5);
	odd->SetString("name", VString("odd"));
	// Written into the bag behind the index, so SetBag has to read the same bag again before the
	// provider knows user -5. The id lies outside provider 1's range, which starts at -11 and runs
	// down, and the repair gives it -11.
	p1->GetBag()->AddElement("user", odd.Get());
	p1->SetBag(p1->GetBag());
	VRefPtr<VGroup> twice = p0->NewGroup(VString("Twice"));
	twice->GetBag()->AddNewElement("member")->SetLong("id", 77);
	twice->GetBag()->AddNewElement("member")->SetLong("id", 77);
	log.fEntries.clear();
	// Three entries but the answer is 1: the return value says that there were faults, not how
	// many.
	EXPECT_EQ(VerifySecurity(p0.Get(), p1.Get(), false, &log), 1);
	ASSERT_EQ(log.fEntries.size(), 3u);
	EXPECT_EQ(log.fEntries[0].fMessage, 11);
	EXPECT_EQ(log.fEntries[0].fName, VString("-5"));
	EXPECT_EQ(log.fEntries[0].fName2, VString("odd>-11"));
	EXPECT_EQ(log.fEntries[1].fMessage, 6);
	EXPECT_EQ(log.fEntries[2].fMessage, 6);
	log.fEntries.clear();
	EXPECT_EQ(VerifySecurity(p0.Get(), p1.Get(), true, &log), 1);
	EXPECT_EQ(log.fEntries.size(), 3u);
	EXPECT_FALSE(p1->Users().HasID(-5));
	EXPECT_FALSE(self->HasMember(self->GetID()));
	// The repair takes one of the two equal entries; RemoveAllMembers below clears the other so
	// that the last run finds nothing.
	EXPECT_EQ(twice->GetBag()->GetElementsCount("member"), 1);
	log.fEntries.clear();
	twice->RemoveAllMembers();
	EXPECT_EQ(VerifySecurity(p0.Get(), p1.Get(), false, &log), 0);
	EXPECT_TRUE(log.fEntries.empty());
	EXPECT_EQ(VerifySecurity(nullptr, p1.Get(), false, &log), -1);
}

// The editing lock reads again what another party saved meanwhile.
TEST(SecurityManager, EditingLockReloadsChangedParts)
{
	MemoryParts parts;
	qztest::ManagerRef editor = NewManager(parts);
	qztest::ManagerRef other = NewManager(parts);
	ASSERT_EQ(other->CreateUser(0, VString("ann")), 3);
	ASSERT_TRUE(other->RefreshModifiedParts());
	EXPECT_EQ(editor->GetUserIDByName(VString("ann")), 0);
	// The bit stands for a notice that part 0 was changed elsewhere. It only marks: the part is
	// read again once LockForEditing holds the lock, so that editing starts from what was last
	// saved, and the bit is then cleared.
	editor->SetChangedBit(0);
	VRefPtr<VQzUserLockManager> locks(new VQzUserLockManager_local(nullptr), false);
	VRefPtr<VQzUserLock> lock(editor->LockForEditing(locks.Get(), 0, nullptr), false);
	ASSERT_NE(lock, nullptr);
	EXPECT_EQ(editor->GetUserIDByName(VString("ann")), 3) << "read again once locked";
	EXPECT_FALSE(editor->IsChangedBitSet(0));
	EXPECT_EQ(editor->LockForEditing(nullptr, 0, nullptr), nullptr) << "no locks, no editing";
}

// A structure served elsewhere hears of the parts the server changed and reads them again;
// a local one, whose parts only it writes, does not listen.
TEST(SecurityManager, ServedStructuresReloadPartsTheServerChanged)
{
	MemoryParts parts;
	// The false makes this a manager whose structure is served elsewhere, so it listens;
	// NewManager leaves the argument out and gives local ones.
	qztest::ManagerRef served(new VSecurityManager(&parts, false), false);
	ASSERT_TRUE(served->LoadAll());
	qztest::ManagerRef local = NewManager(parts);
	qztest::ManagerRef server = NewManager(parts);
	ASSERT_EQ(server->CreateUser(0, VString("ann")), 3);
	ASSERT_TRUE(server->RefreshModifiedParts());
	struct Notice {
		ResType fType;
		sLONG fID;
		int16_t fAction;
		bool fMarks;
	};
	const Notice notices[] = {
		{ kSecurityPartType, 0, kResActionDataReplaced, true },
		{ kSecurityPartType, 3, kResActionDataReplaced, true },
		{ kSecurityPartType, 4, kResActionDataReplaced, false },
		{ kSecurityPartType, 1, kResActionRemoved, false },
		{ MakeOsType("PRQz"), 2, kResActionDataReplaced, false },
	};
	// Notices are queued until DispatchPendingResourceMessages, so nothing can be checked before
	// that call. Only replaced data of a security part from 0 to 3 marks; the last three notices
	// have an id past 3, another action or another type.
	for (const Notice& n : notices) {
		NotifyResourceListeners(n.fType, n.fID, n.fAction);
		DispatchPendingResourceMessages();
		// Id 4 is past the parts that have a bit, so part 0 is looked at instead to see that it
		// wasn't marked by mistake.
		const sLONG part = n.fID <= 3 ? n.fID : 0;
		EXPECT_EQ(served->IsChangedBitSet(part), n.fMarks) << n.fID << " " << n.fAction;
		EXPECT_FALSE(local->IsChangedBitSet(part)) << n.fID;
		served->ClearChangedBit(part);
	}
	// The notices alone read nothing: ann appears only after a mark is followed by
	// ReloadChangedParts.
	EXPECT_EQ(served->GetUserIDByName(VString("ann")), 0);
	NotifyResourceListeners(kSecurityPartType, 0, kResActionDataReplaced);
	DispatchPendingResourceMessages();
	served->ReloadChangedParts();
	EXPECT_EQ(served->GetUserIDByName(VString("ann")), 3) << "read again";
	EXPECT_FALSE(served->IsChangedBitSet(0));
	EXPECT_EQ(local->GetUserIDByName(VString("ann")), 0) << "a local manager keeps its own";
	// Gone, it is no longer told (the sanitizer build finds a manager told after it went).
	served = qztest::ManagerRef();
	NotifyResourceListeners(kSecurityPartType, 0, kResActionDataReplaced);
	DispatchPendingResourceMessages();
}

TEST(SecurityManager, FailuresOfUnknownNamesCountPerName)
{
	MemoryParts parts;
	qztest::ManagerRef manager = NewManager(parts);
	std::vector<sLONG8> waits;
	manager->SetRefusalWait([&waits](sLONG8 inWait) { waits.push_back(inWait); });
	// Two failures of one name, then another name's, then the first name's third.
	manager->DelayUnknownLogin(VString("ghost"));
	manager->DelayUnknownLogin(VString("#77"));
	manager->DelayUnknownLogin(VString("ghost"));
	manager->DelayUnknownLogin(VString("#77"));
	manager->DelayUnknownLogin(VString("ghost"));
	sLONG result = -1;
	VRefPtr<VSecurityToken>(manager->OpenTokenForUserName(VString("#77"), VString("x"), false, &result), false);
	EXPECT_EQ(result, kLoginUnknownUser);
	// The name ghost fails 1st, 3rd and 5th, #77 2nd, 4th and 6th. One count for all names would
	// reach kBurstDelay at the third wait already; counted per name, the first four wait
	// kRefusalDelay and the last two kBurstDelay.
	const std::vector<sLONG8> expected = { VLoginFailures::kRefusalDelay, VLoginFailures::kRefusalDelay, VLoginFailures::kRefusalDelay,
		VLoginFailures::kRefusalDelay, VLoginFailures::kBurstDelay, VLoginFailures::kBurstDelay };
	EXPECT_EQ(waits, expected) << "each name's third failure waits, a login by name counting with the same name's";
}
