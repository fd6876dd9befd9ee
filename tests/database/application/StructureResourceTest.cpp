// The structure resource "PRQz" of a database object: which stored versions load, the repair
// from the previous version when someone can answer, saves that keep the version stored
// before them, and damaged bytes in memory that never reach the file. Then the settings the
// database reads itself, the cache-size check and safe file names.

#include "DatabaseObjectFixture.h"

#include "platform/base/VValueBag.h"
#include "runtime/dialogs/Alerts.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ulmo;

namespace {

constexpr OsType kPRQz = MakeOsType("PRQz");

// Builds a zero-filled resource image with the signature at byte 0, the table count at 2 and the
// version at 4, in the machine's own byte order. With inSize left at 0 the length follows from the
// table count: no tables give the 94-byte header alone. A given inSize wins over that, so a test
// can make a length that disagrees with the count; it must be at least 8, because the copies below
// write up to byte 7.
std::vector<uBYTE> StructureBytes(sWORD inTables, sLONG inVersion, size_t inSize = 0)
{
	std::vector<uBYTE> bytes(inSize ? inSize : kStructureResourceHeaderSize + size_t(inTables) * kStructureResourceTableEntrySize, 0);
	sWORD signature = kStructureResourceSignature;
	std::memcpy(bytes.data(), &signature, 2);
	std::memcpy(bytes.data() + 2, &inTables, 2);
	std::memcpy(bytes.data() + 4, &inVersion, 4);
	return bytes;
}

class StructureResourceTest : public dbotest::StructureFixture {
protected:
	void SetUp() override
	{
		StructureFixture::SetUp();
		// Alerts are flattened to one string each, so a test compares a plain list. The sink
		// captures this fixture, so it must not stay installed after the fixture is gone.
		fPreviousSink = SetAlertSink([this](const AlertRecord& inAlert) {
			fAlerts.push_back(inAlert.fList ? "list " + std::to_string(inAlert.fList) + " item " + std::to_string(inAlert.fItem) : inAlert.fText.ToUTF8());
		});
	}
	void TearDown() override
	{
		SetAlertSink(fPreviousSink);
		// Drops an answerer that a test installed, since it may hold references to that test's
		// locals.
		SetQuestionAnswerer(nullptr);
		StructureFixture::TearDown();
	}

	// Stores bytes under an id: 0 is the current version, 1 the previous one. A second Put to the
	// same id replaces the first, which several tests rely on.
	void Put(sLONG inID, const std::vector<uBYTE>& inBytes)
	{
		ASSERT_EQ(fStore->AddResourceData(inBytes.data(), sLONG(inBytes.size()), kPRQz, inID, nullptr, nullptr, false), 0);
	}
	// The stored bytes of both versions, as SQLite itself reads them.
	std::string StoredVersions()
	{
		// The type is stored as a number, hence the decimal text in the query. Ordering by f2 puts
		// the current version before the previous one. The tests close the database before calling
		// this.
		return qztest::RunSQLite3(Path(), "SELECT f2, hex(f3) FROM t1 WHERE f1 = " + std::to_string(kPRQz) + " ORDER BY f2;");
	}

	AlertSink fPreviousSink;
	std::vector<std::string> fAlerts;
};

TEST_F(StructureResourceTest, LoadsSignedResourcesOfAWholeHeader)
{
	const std::string noPrevious = "PRQz resource damaged and no previous version available!";
	const std::string bothDamaged = "Both PRQz resource and its previous version are damaged!";
	std::vector<uBYTE> unsigned94 = StructureBytes(0, 24);
	// Changes one of the two signature bytes and keeps the length at 94, so the signature alone
	// makes this resource fail.
	unsigned94[0] = 0;
	struct Case {
		const char* fWhat;
		std::vector<uBYTE> fCurrent; // empty: absent
		std::vector<uBYTE> fPrevious; // empty: absent
		bool fLoads;
		std::string fAlert;
	} cases[] = {
		{ "94 bytes", StructureBytes(0, 24), {}, true, "" },
		{ "93 bytes", StructureBytes(0, 24, 93), {}, false, noPrevious },
		{ "unsigned", unsigned94, {}, false, noPrevious },
		{ "absent", {}, {}, false, noPrevious },
		{ "both damaged", StructureBytes(0, 24, 93), StructureBytes(0, 24, 50), false, bothDamaged },
		{ "headless: the repair is refused", StructureBytes(0, 24, 93), StructureBytes(0, 24), false,
			"PRQz resource damaged! Do you want to use its previous version? (answered no)" },
	};
	// Both ids are removed before each case, otherwise a version left by the case before could
	// stand in for one meant to be absent. The removals may find nothing, so their results are
	// ignored.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		(void)fStore->RemoveResource(kPRQz, 0);
		(void)fStore->RemoveResource(kPRQz, 1);
		if (!c.fCurrent.empty())
			Put(0, c.fCurrent);
		if (!c.fPrevious.empty())
			Put(1, c.fPrevious);
		fAlerts.clear();
		EXPECT_EQ(fDatabase->LoadStructureResource(), c.fLoads);
		EXPECT_EQ(fAlerts, c.fAlert.empty() ? std::vector<std::string>{} : std::vector<std::string>{ c.fAlert });
	}
}

TEST_F(StructureResourceTest, RepairsFromThePreviousVersionWhenSomeoneAgrees)
{
	Put(0, StructureBytes(0, 24, 93));
	// The two versions carry different numbers, 24 in the damaged one and 23 here, so the format
	// version read after loading shows which was used.
	Put(1, StructureBytes(0, 23));
	std::string asked;
	SetQuestionAnswerer([&](const VString& inTitle, const VString& inText) {
		asked = inTitle.ToUTF8() + " " + inText.ToUTF8();
		return true;
	});
	ASSERT_TRUE(fDatabase->LoadStructureResource());
	EXPECT_EQ(asked, "PRQz resource damaged! Do you want to use its previous version?");
	EXPECT_EQ(fDatabase->GetStructureFormatVersion(), 23);
	// The damaged resource had 93 bytes, so 94 under id 0 shows that the repair was written back
	// and not just held in memory.
	EXPECT_EQ(fStore->GetResourceSize(kPRQz, 0), 94) << "the repaired version is stored";
}

TEST_F(StructureResourceTest, SavesKeepTheVersionStoredBeforeThem)
{
	std::vector<uBYTE> first = StructureBytes(0, 22);
	Put(0, first);
	ASSERT_TRUE(fDatabase->LoadStructureResource());
	// Edits the held bytes directly; byte 4 is the low byte of the version. The versions move
	// along with each save: after the first, id 0 holds 23 and id 1 holds 22; after the second, 24
	// and 23, and 22 is gone.
	fDatabase->GetStructureResource()[4] = 23;
	ASSERT_TRUE(fDatabase->SaveStructureResource());
	EXPECT_EQ(fStore->GetResourceSize(kPRQz, 1), 94);
	// A copy, taken before the next edit, of what id 0 holds now and id 1 must hold after the
	// second save.
	std::vector<uBYTE> second = fDatabase->GetStructureResource();
	fDatabase->GetStructureResource()[4] = 24;
	ASSERT_TRUE(fDatabase->SaveStructureResource());
	// id 1 holds what id 0 held before the save.
	Close();
	std::string hex = StoredVersions();
	Open(false);
	auto Hex = [](const std::vector<uBYTE>& inBytes) {
		std::string text;
		// Two hex digits and the terminating null.
		char digits[3];
		for (uBYTE b : inBytes) {
			std::snprintf(digits, sizeof(digits), "%02X", b);
			text += digits;
		}
		return text;
	};
	std::vector<uBYTE> third = second;
	third[4] = 24;
	EXPECT_EQ(hex, "0|" + Hex(third) + "\n1|" + Hex(second) + "\n");
}

TEST_F(StructureResourceTest, DamageInMemoryNeverReachesTheFile)
{
	Put(0, StructureBytes(0, 24));
	Put(1, StructureBytes(0, 23));
	ASSERT_TRUE(fDatabase->LoadStructureResource());
	Close();
	const std::string stored = StoredVersions();
	Open(false);
	struct Case {
		const char* fWhat;
		void (*fDamage)(std::vector<uBYTE>& ioBytes);
	} cases[] = {
		{ "signature", [](std::vector<uBYTE>& ioBytes) { ioBytes[0] = 0x12; } },
		{ "table count", [](std::vector<uBYTE>& ioBytes) { ioBytes[2] = 3; } },
		{ "size", [](std::vector<uBYTE>& ioBytes) { ioBytes.resize(ioBytes.size() + 24); } },
		{ "count and size alike, not the engine's", [](std::vector<uBYTE>& ioBytes) {
			 // Count and length agree with each other here, 94 + 24 bytes for one table, so
			 // comparing them with each other would find nothing wrong. The damage shows only
			 // against the number of tables the engine has.
			 ioBytes[2] = 1;
			 ioBytes.resize(ioBytes.size() + 24);
		 } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		// Reads the stored bytes afresh, so that the damage of one case does not carry over into
		// the next.
		ASSERT_TRUE(fDatabase->LoadStructureResource());
		c.fDamage(fDatabase->GetStructureResource());
		fAlerts.clear();
		EXPECT_FALSE(fDatabase->SaveStructureResource());
		EXPECT_EQ(fAlerts, std::vector<std::string>{ "PRQz resource has been damaged in memory! Please quit as soon as possible." });
	}
	Close();
	EXPECT_EQ(StoredVersions(), stored) << "both stored versions byte for byte";
	Open(false);
}

TEST_F(StructureResourceTest, DotSyntaxFollowsTheSettingOrTheFormatVersion)
{
	// Without the setting the version decides, and the change lies between 22 and 23. A setting
	// that is present wins both ways: 24 is refused with it off, 20 accepted with it on.
	struct Case {
		sLONG fVersion;
		int fSetting; // -1 absent
		bool fAccepts;
	} cases[] = { { 22, -1, false }, { 23, -1, true }, { 24, 0, false }, { 20, 1, true } };
	for (const Case& c : cases) {
		Put(0, StructureBytes(0, c.fVersion));
		ASSERT_TRUE(fDatabase->LoadStructureResource());
		VRefPtr<VValueBag> settings(new VValueBag, false);
		// An absent setting is an empty bag, which is not the same as a stored false.
		if (c.fSetting >= 0) {
			VRefPtr<VValueBag> misc(new VValueBag, false);
			misc->SetBool("accept_dot_syntax", c.fSetting == 1);
			VRefPtr<VValueBag> database(new VValueBag, false);
			database->AddElement("misc", misc.Get());
			VRefPtr<VValueBag> qz(new VValueBag, false);
			qz->AddElement("database", database.Get());
			settings->AddElement("com.qz", qz.Get());
		}
		fDatabase->SetSettings(settings.Get());
		EXPECT_EQ(fDatabase->AcceptsDotSyntax(), c.fAccepts) << c.fVersion << " " << c.fSetting;
	}
	fDatabase->SetSettings(nullptr);
	EXPECT_FALSE(fDatabase->AcceptsDotSyntax()) << "no settings";
	EXPECT_FALSE(fDatabase->GetStoreUnicodeTokens());
}

TEST_F(StructureResourceTest, CacheSizeCheckUsesWholeSizes)
{
	// 64 bits wide, because products such as 5000 * kMiB do not fit in 32.
	constexpr uLONG8 kMiB = 1048576;
	// A shortfall is let pass, asked about or refused by its size. 199 of 200 MiB is 0.5% short
	// and passes; 49 of 50 is 2% short but no more than 1 MiB, so it is asked; 90 of 100 is 10 MiB
	// short and refused. The last cases guard against 32-bit arithmetic: 4096 MiB would wrap to 0
	// and pass with any cache, and 4095.5 MiB plus 1 would wrap to 0.5.
	struct Case {
		const char* fWhat;
		bool fAdaptive;
		sLONG fSetting;
		uLONG8 fAvailable;
		int fOutcome; // 0 refused by the alert, 1 accepted, 2 the dialogue asked (and refused)
	} cases[] = {
		{ "enough", true, 100, 100 * kMiB, 1 },
		{ "less than 1% short", false, 200, 200 * kMiB - kMiB, 1 },
		{ "exactly 1 MiB short, over 1%", true, 50, 49 * kMiB, 2 },
		{ "exactly 1 MiB short of a large cache", false, 1000, 1000 * kMiB - kMiB, 1 },
		{ "more than 1 MiB short", true, 100, 90 * kMiB, 0 },
		{ "negative: nothing wanted", false, -5, 0, 1 },
		{ "4096 MiB with a cache as large", false, 4096, 5000 * kMiB, 1 },
		{ "4096 MiB with a small cache", false, 4096, 100 * kMiB, 0 },
		{ "a cache near 4 GiB: no 32-bit overflow", true, 100, 4095 * kMiB + kMiB / 2, 1 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		VRefPtr<VValueBag> cache(new VValueBag, false);
		cache->SetBool("adaptative", c.fAdaptive);
		// The wanted size is stored under a different key for each kind of cache.
		cache->SetLong(c.fAdaptive ? "size_minimum" : "size_fixed", c.fSetting);
		VRefPtr<VValueBag> database(new VValueBag, false);
		database->AddElement("cache", cache.Get());
		VRefPtr<VValueBag> qz(new VValueBag, false);
		qz->AddElement("database", database.Get());
		VRefPtr<VValueBag> settings(new VValueBag, false);
		settings->AddElement("com.qz", qz.Get());
		fDatabase->SetSettings(settings.Get());
		fAlerts.clear();
		bool asked = false;
		// The answer is a refusal, so outcomes 0 and 2 both return false; the asked flag and the
		// alert count tell them apart.
		bool accepted = CheckCacheSize(fDatabase.get(), c.fAvailable, [&](uLONG8, uLONG8) {
			asked = true;
			return false;
		});
		EXPECT_EQ(accepted, c.fOutcome == 1);
		EXPECT_EQ(asked, c.fOutcome == 2);
		EXPECT_EQ(fAlerts.size(), c.fOutcome == 0 ? 1u : 0u);
	}
	// With no database the check accepts, even with nothing available and no callback to ask.
	EXPECT_TRUE(CheckCacheSize(nullptr, 0, nullptr));
}

TEST(DesignFileNames, AreOneSafeStepOfAPath)
{
	// Unsafe characters become a percent sign and two hex digits, and a dot is escaped only at the
	// start: "../up" gives "%2E.%2Fup". The percent sign is escaped too, so "a/b" becomes "a%2Fb"
	// while a name already spelled "a%2Fb" becomes "a%252Fb", and the two cannot collide.
	struct Case {
		const char* fName;
		const char* fSafe;
	} cases[] = {
		{ "Invoices", "Invoices" },
		{ "a/b\\c", "a%2Fb%5Cc" },
		{ "..", "%2E." },
		{ "../up", "%2E.%2Fup" },
		{ ".hidden", "%2Ehidden" },
		{ "x:*?\"<>|%", "x%3A%2A%3F%22%3C%3E%7C%25" },
		{ "tab\there", "tab%09here" },
		{ "v1.2", "v1.2" },
		{ "a..b", "a..b" },
		// Names that differ stay different.
		{ "a_b", "a_b" },
		{ "a%2Fb", "a%252Fb" },
	};
	for (const Case& c : cases) {
		VString name(c.fName);
		EscapeFileName(name);
		EXPECT_EQ(name.ToUTF8(), c.fSafe) << c.fName;
	}
}

} // namespace

TEST_F(StructureResourceTest, AReloadReadsWhatIsStoredNowOnlyWhenWritable)
{
	Put(0, StructureBytes(0, 22));
	ASSERT_TRUE(fDatabase->LoadStructureResource());
	// Changes the store behind the database object, which goes on answering from the bytes it
	// loaded earlier.
	Put(0, StructureBytes(0, 24));
	EXPECT_EQ(fDatabase->GetStructureFormatVersion(), 22) << "held until read again";
	ASSERT_TRUE(fDatabase->ReloadStructureResource());
	EXPECT_EQ(fDatabase->GetStructureFormatVersion(), 24);

	ReopenReadOnly();
	EXPECT_FALSE(fDatabase->ReloadStructureResource()) << "a read-only structure is not read again";
	// The refused reload loaded nothing after the reopening, and with no resource held the version
	// reads as 0.
	EXPECT_EQ(fDatabase->GetStructureFormatVersion(), 0);
}
