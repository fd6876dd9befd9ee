/*
 * Checks how older packed security data becomes providers, parts and preferences, using old blocks
 * built by hand in memory. OldBlock collects user and group records and packs them behind a
 * header; the tests hand those bytes to ReadOldSecurityData, to ConvertOldSecurityResource over a
 * store, or to a manager's import. ConvertedStore holds resources in a map, so a test can plant
 * old ones, run the conversion and inspect the bytes it left. A full conversion goes in order: the
 * security part, the access rights, then FinishOldSecurityConversion, after which a
 * VSecurityManager loads the result.
 */
#include "security/VSecurityConversion.h"

#include "platform/base/VBlob.h"
#include "platform/markup/VPreferences.h"
#include "runtime/bags/BagAttributeKey.h"
#include "support/SecurityManagers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>

using namespace ulmo;

namespace {

// An older packed block as the older versions wrote it (second form, this machine's order),
// scrambled.
class OldBlock {
public:
	// Packs one fixed 112-byte record: the mark at 0, the name at 4, the password at 36, the use
	// count at 100 and the date at 102. The name field has 32 bytes with its length byte, so a
	// name longer than 31 characters would run into the password.
	void AddUser(const char* inName, const char* inPassword, bool inDeleted = false, sWORD inUses = 0)
	{
		std::array<uBYTE, 112> record {};
		const sLONG mark = inDeleted ? -4444 : 0;
		std::memcpy(record.data(), &mark, 4);
		Pascal(record.data() + 4, inName);
		Pascal(record.data() + 36, inPassword);
		// Only the characters are combined with the key, which repeats for a longer password; the
		// length byte at 36 stays plain. XOR undoes itself, so a reader applies the same key
		// again.
		for (size_t i = 0; i < std::strlen(inPassword); ++i)
			record[37 + i] ^= kOldSecurityPasswordKey[i % kOldSecurityPasswordKey.size()];
		std::memcpy(record.data() + 100, &inUses, 2);
		// Day, month, year: the first test reads this back as 2024 * 10000 + 3 * 100 + 1 =
		// 20240301.
		const uWORD date[3] = { 1, 3, 2024 };
		std::memcpy(record.data() + 102, date, 6);
		fUsers.insert(fUsers.end(), record.begin(), record.end());
		++fUserCount;
	}
	// The length depends on the members, 38 + 2 * count bytes, so a record with two members takes
	// 42 and the next one can be found only from the count. That count is stored twice, at 0 and
	// at 34; a non-zero inSecondCountDelta makes the two disagree to build a damaged record.
	void AddGroup(const char* inName, std::vector<sWORD> inMembers, sWORD inOwner = 0, int inSecondCountDelta = 0)
	{
		std::vector<uBYTE> record(38 + 2 * inMembers.size());
		const uWORD count = uWORD(inMembers.size());
		const uWORD again = uWORD(count + inSecondCountDelta);
		std::memcpy(record.data(), &count, 2);
		Pascal(record.data() + 2, inName);
		std::memcpy(record.data() + 34, &again, 2);
		std::memcpy(record.data() + 36, &inOwner, 2);
		std::memcpy(record.data() + 38, inMembers.data(), 2 * inMembers.size());
		fGroups.insert(fGroups.end(), record.begin(), record.end());
		++fGroupCount;
	}
	// Builds a new block at each call and leaves the collected records as they are. Users must
	// come before groups and match the header's counts, because nothing else marks where the
	// groups begin.
	std::vector<uBYTE> Bytes() const
	{
		std::vector<uBYTE> block(6);
		const uWORD header[3] = { kOldSecuritySecondForm, fUserCount, fGroupCount };
		std::memcpy(block.data(), header, 6);
		block.insert(block.end(), fUsers.begin(), fUsers.end());
		block.insert(block.end(), fGroups.begin(), fGroups.end());
		ScrambleOldSecurityData(block);
		return block;
	}

private:
	static void Pascal(uBYTE* outAt, const char* inText)
	{
		outAt[0] = uBYTE(std::strlen(inText));
		std::memcpy(outAt + 1, inText, outAt[0]);
	}
	std::vector<uBYTE> fUsers, fGroups;
	uWORD fUserCount = 0, fGroupCount = 0;
};

// The block several tests share: 6 + 4 * 112 + 5 * 42 = 664 bytes. It holds a deleted user, an
// empty name, a repeated name and an unnamed group. Positions give the ids, so inserting or
// reordering a record changes the numbers the tests expect.
OldBlock TheWritersBlock()
{
	OldBlock block;
	block.AddUser("gone", "x", true);
	block.AddUser("ann", "secret", false, 7);
	block.AddUser("", "");
	block.AddUser("ann", "");
	for (const char* name : { "Sales", "Staff", "Web", "", "Ops" })
		block.AddGroup(name, { 2, 3 }, 2);
	return block;
}

// Resources in memory, as the conversion's store keeps them.
class ConvertedStore : public CPseudoResContainer {
public:
	ConvertedStore()
		: CPseudoResContainer(nullptr, false, nullptr)
	{}
	int16_t AddResourceData(const void* inData, sLONG inSize, ResType inType, sLONG inID, const VResourceInfo*, sLONG*, bool) override
	{
		fStore[{ inType, inID }].assign(static_cast<const uBYTE*>(inData), static_cast<const uBYTE*>(inData) + inSize);
		return kPseudoResOK;
	}
	int16_t SetResourceData(ResType inType, sLONG inID, const void* inData, sLONG inSize, sLONG*) override { return AddResourceData(inData, inSize, inType, inID, nullptr, nullptr, false); }
	bool HasResource(ResType inType, sLONG inID) override { return fStore.count({ inType, inID }) != 0; }
	int16_t RemoveResource(ResType inType, sLONG inID) override { return fStore.erase({ inType, inID }) ? kPseudoResOK : kPseudoResNotFound; }
	int16_t GetResourceIntoValue(ResType inType, sLONG inID, sLONG, VBlob& outValue, bool*) override
	{
		auto found = fStore.find({ inType, inID });
		if (found == fStore.end())
			return kPseudoResNotFound;
		return outValue.PutData(found->second.data(), found->second.size()) == VE_OK ? kPseudoResOK : kPseudoResFailed;
	}
	std::map<std::pair<ResType, sLONG>, std::vector<uBYTE>> fStore;
};

} // namespace

TEST(OldSecurityData, PackedRecordsBecomeUsersAndGroups)
{
	VRefPtr<VSecurityProvider> p0(new VSecurityProvider(0, nullptr), false);
	VRefPtr<VSecurityProvider> p1(new VSecurityProvider(1, nullptr), false);
	ASSERT_TRUE(ReadOldSecurityData(0, TheWritersBlock().Bytes(), p0.Get(), p1.Get()));
	const struct {
		sLONG fID;
		const char* fName;
	} users[] = { { 2, "ann" }, { 3, "#3" }, { 4, "ann#1" } };
	EXPECT_EQ(p0->CountUsers(), 3) << "the deleted record 1 takes its number only";
	// An id is the record's position counted from 1. The empty third name becomes # and its id,
	// and the second ann gets a suffix so that both can be found by name.
	for (const auto& u : users)
		EXPECT_EQ(p0->Users().GetIDByName(VString(u.fName)), u.fID) << u.fName;
	VRefPtr<VUser> ann = p0->GetUserByID(2);
	std::string hash;
	ASSERT_TRUE(ann->GetPassword(hash));
	EXPECT_EQ(hash.rfind("$y$", 0), 0u);
	EXPECT_TRUE(ann->CheckPassword(VString("secret")));
	EXPECT_EQ(ann->GetUseCount(), 7);
	sLONG year, month, day;
	ann->GetLastUseDate(year, month, day);
	EXPECT_EQ(year * 10000 + month * 100 + day, 20240301);
	EXPECT_FALSE(p0->GetUserByID(3)->HasPassword());
	std::vector<VSecurityID> groups;
	p0->Groups().GetIDList(groups);
	ASSERT_EQ(groups.size(), 5u);
	EXPECT_EQ(groups.front().fID, 15001);
	EXPECT_EQ(groups.back().fID, 15005);
	EXPECT_EQ(groups[3].fName, VString("#4"));
	EXPECT_TRUE(p0->GetGroupByID(15002)->HasMember(3));
	EXPECT_FALSE(ReadOldSecurityData(2, TheWritersBlock().Bytes(), p0.Get(), p1.Get()));
}

// Counts past the bytes and group records that disagree are refused whole.
TEST(OldSecurityData, DamagedBlocksAreRefused)
{
	// Cuts into the last group's members: 661 bytes remain while the header still announces four
	// users and five groups. The second block has member counts 1 and 2 in one record, and the
	// third is shorter than the 6-byte header.
	std::vector<uBYTE> truncated = TheWritersBlock().Bytes();
	truncated.resize(truncated.size() - 3);
	OldBlock mismatch;
	mismatch.AddUser("ann", "pw");
	mismatch.AddGroup("G", { 1 }, 0, 1);
	for (const std::vector<uBYTE>& block : { truncated, mismatch.Bytes(), std::vector<uBYTE>(3, 0) }) {
		VRefPtr<VSecurityProvider> p0(new VSecurityProvider(0, nullptr), false);
		EXPECT_FALSE(ReadOldSecurityData(0, block, p0.Get(), nullptr));
		EXPECT_EQ(p0->CountUsers() + p0->CountGroups(), 0);
	}
	// Through the conversion the resource stays as it was.
	ConvertedStore store;
	store.fStore[{ kSecurityPartType, 0 }] = truncated;
	EXPECT_FALSE(ConvertOldSecurityResource(&store, kSecurityPartType, 0, truncated));
	const std::vector<uBYTE>& kept = store.fStore[std::make_pair(kSecurityPartType, sLONG(0))];
	EXPECT_EQ(kept, truncated);
}

TEST(OldSecurityData, ByteOrderSwapsBothWays)
{
	const std::vector<uBYTE> native = TheWritersBlock().Bytes();
	std::vector<uBYTE> swapped = native;
	// The flag tells which order the bytes are in now: false for this machine's, true for the
	// other. It matters because the counts that lead from record to record must be read in the
	// right order. The inequality below keeps a swap that did nothing from passing the round trip.
	ASSERT_TRUE(SwapOldSecurityData(false, swapped.size(), swapped.data()));
	EXPECT_NE(swapped, native);
	ASSERT_TRUE(SwapOldSecurityData(true, swapped.size(), swapped.data()));
	EXPECT_EQ(swapped, native);
	std::vector<uBYTE> shorter(native.begin(), native.end() - 1);
	EXPECT_FALSE(SwapOldSecurityData(false, shorter.size(), shorter.data()));
}

TEST(OldSecurityData, OldGroupIDsAndRightsConvert)
{
	ConvertedStore store;
	const std::vector<uBYTE> block = TheWritersBlock().Bytes();
	ASSERT_TRUE(ConvertOldSecurityResource(&store, kSecurityPartType, 0, block));
	// A missing part would come back from operator[] as an empty entry, so the size test fails
	// before memcmp reads anything.
	const std::vector<uBYTE>& part = store.fStore[std::make_pair(kSecurityPartType, sLONG(0))];
	ASSERT_TRUE(part.size() > 4 && std::memcmp(part.data(), "GABV", 4) == 0);
	const sLONG web = 3;
	std::vector<uBYTE> right(4);
	std::memcpy(right.data(), &web, 4);
	store.fStore[{ kOldAccessRightType, 3000 }] = right;
	std::vector<uBYTE> parameters(64, 0);
	// Old group numbers at byte offset 48: 3 comes out as 15003, -2 as -15002 for the second
	// provider, and 0 stays 0.
	const sLONG stored[3] = { 3, -2, 0 };
	std::memcpy(parameters.data() + 48, stored, sizeof(stored));
	store.fStore[{ MakeOsType("PRQz"), 0 }] = parameters;
	ASSERT_TRUE(ConvertOldSecurityResource(&store, kOldAccessRightType, 3000, right));
	ASSERT_TRUE(FinishOldSecurityConversion(&store));
	EXPECT_FALSE(store.HasResource(kOldAccessRightType, 3000));

	qztest::ManagerRef manager(new VSecurityManager(&store), false);
	ASSERT_TRUE(manager->LoadAll());
	EXPECT_EQ(manager->GetUserIDByName(VString("ann#1")), 4);
	sLONG renumbered[3];
	std::memcpy(renumbered, store.fStore[std::make_pair(ResType(MakeOsType("PRQz")), sLONG(0))].data() + 48, sizeof(renumbered));
	EXPECT_EQ(renumbered[0], 15003);
	EXPECT_EQ(renumbered[1], -15002);
	EXPECT_EQ(renumbered[2], 0);
	// A granter made by this call without a name would be called #3000, as AccessAndSchemaGrants
	// shows for 3005, so the name WEB means it was loaded from the converted right.
	VSecurityGranter* granter = manager->FindOrCreateAccessGranter(3000, nullptr, false);
	ASSERT_NE(granter, nullptr);
	EXPECT_EQ(granter->GetName(), VString("WEB"));
	EXPECT_EQ(granter->GetGroupID(), 15003);
	const struct {
		sLONG fOld, fNew;
		bool fApplied;
	} ids[] = { { 3, 15003, true }, { 7, -15003, true }, { -2, -15002, true }, { 15001, 15001, false }, { 0, 0, false } };
	// ConvertOldGroupID changes its argument in place and answers whether it did, hence the fresh
	// copy for each case. It gives -15002 for -2 although only provider 0 was converted, whereas
	// UpgradeGroupID below answers 0 for a group that doesn't exist.
	for (const auto& c : ids) {
		sLONG id = c.fOld;
		EXPECT_EQ(manager->ConvertOldGroupID(id), c.fApplied) << c.fOld;
		EXPECT_EQ(id, c.fNew) << c.fOld;
	}
	EXPECT_EQ(manager->UpgradeGroupID(4), 15004);
	EXPECT_EQ(manager->UpgradeGroupID(-4), 0) << "no such group of provider 1";
}

// The older SQL settings become preferences, what is missing its default; a value the parent
// level gives already is not stored at this level. The new store gets its missing parts.
TEST(OldSecurityData, OldSQLSettingsBecomePreferences)
{
	ConvertedStore store;
	// The bit pattern is 0xFFFE, which read as unsigned would come out as 65534.
	const sWORD port = -2;
	std::vector<uBYTE> portBytes(2);
	std::memcpy(portBytes.data(), &port, 2);
	const sLONG address = 0x7F000001;
	std::vector<uBYTE> addressBytes(4);
	std::memcpy(addressBytes.data(), &address, 4);
	store.fStore[{ MakeOsType("sqon"), -1 }] = { 2 };
	store.fStore[{ MakeOsType("sqpt"), -1 }] = portBytes;
	store.fStore[{ MakeOsType("sqip"), -1 }] = addressBytes;
	store.fStore[{ MakeOsType("sqcs"), -1 }] = { 0 };
	store.fStore[{ MakeOsType("sqss"), 0 }] = { 1 }; // not the setting's id
	store.fStore[{ MakeOsType("sqac"), -1 }] = {}; // too short: the default
	VRefPtr<VPreferences> parent(new VPreferences, false);
	parent->SetLongPref(BagAttributeKey("ip_address", sLONG(-1), "com.qz/sql/publication"), address, false);
	VRefPtr<VPreferences> preferences(new VPreferences(parent.Get()), false);
	ASSERT_TRUE(ConvertOldSQLSettings(&store, *preferences, &store));
	// Read with the settings' own defaults.
	const struct {
		const char* fName;
		const char* fPath;
		bool fDefault;
		bool fValue;
	} flags[] = {
		{ "launch_at_startup", "com.qz/sql/publication", false, true },
		{ "enable_ssl", "com.qz/sql/publication", false, false },
		{ "auto_commit_transactions", "com.qz/sql/engine", false, false },
		{ "case_sensitive", "com.qz/sql/engine", true, false },
	};
	// launch_at_startup and case_sensitive end up different from the default given here, so their
	// values must have been stored. The other two equal their default: one old setting has the
	// wrong id, the other no bytes.
	for (const auto& f : flags)
		EXPECT_EQ(preferences->GetBooleanPref(BagAttributeKey(f.fName, f.fDefault, f.fPath)), f.fValue) << f.fName;
	EXPECT_EQ(preferences->GetLongPref(BagAttributeKey("port_number", sLONG(19812), "com.qz/sql/publication")), -2) << "the 16-bit port keeps its sign";
	// Looks into this level's own bag, because GetLongPref could also answer with the parent's
	// value and wouldn't tell inherited from stored.
	const VValueBag* publication = preferences->GetBag()->GetUniqueElementByPath(VString("com.qz/sql/publication"));
	ASSERT_NE(publication, nullptr);
	EXPECT_FALSE(publication->AttributeExists(VValueBag::StKey("ip_address"))) << "the parent's value is inherited";
	EXPECT_TRUE(publication->AttributeExists(VValueBag::StKey("port_number")));
	for (sLONG part = 0; part <= 3; ++part)
		EXPECT_TRUE(store.HasResource(kSecurityPartType, part)) << part;

	// Without any old setting every default, and no store to fill.
	ConvertedStore empty;
	VRefPtr<VPreferences> defaults(new VPreferences, false);
	ASSERT_TRUE(ConvertOldSQLSettings(&empty, *defaults, nullptr));
	EXPECT_EQ(defaults->GetLongPref(BagAttributeKey("port_number", sLONG(19812), "com.qz/sql/publication")), 19812);
	EXPECT_EQ(defaults->GetLongPref(BagAttributeKey("ip_address", sLONG(-1), "com.qz/sql/publication")), -1);
	EXPECT_TRUE(defaults->GetBooleanPref(BagAttributeKey("case_sensitive", true, "com.qz/sql/engine")));
	EXPECT_TRUE(empty.fStore.empty());
}

// An older users-and-groups file (the Mac order) imports as the second provider; a damaged one
// changes nothing.
TEST(OldSecurityData, OlderFilesImportAsTheSecondProvider)
{
	qztest::ManagerRef manager(new VSecurityManager(nullptr), false);
	ASSERT_TRUE(manager->InitEmpty());
	OldBlock block;
	block.AddUser("zed", "pw");
	block.AddGroup("Remote", { 1 });
	std::vector<uBYTE> file = block.Bytes();
	// The block was built in this machine's order, so it is swapped only where that differs from
	// the Mac's big-endian order.
	if constexpr (std::endian::native == std::endian::little) {
		ASSERT_TRUE(SwapOldSecurityData(false, file.size(), file.data()));
	}
	std::vector<uBYTE> damaged(file.begin(), file.end() - 2);
	// The damaged file comes first, while provider 1 is still empty, so that a count of 0 shows
	// nothing was taken in. After the good import user 1 is -11 and group 1 is -15001.
	EXPECT_FALSE(manager->ImportUsersAndGroups(damaged.data(), damaged.size()));
	EXPECT_EQ(manager->CountUsers(1), 0);
	ASSERT_TRUE(manager->ImportUsersAndGroups(file.data(), file.size()));
	EXPECT_EQ(manager->GetUserIDByName(VString("zed")), -11);
	EXPECT_EQ(manager->GetGroupIDByName(VString("Remote")), -15001);
	EXPECT_TRUE(manager->CheckUserPassword(-11, VString("pw"), false));
}
