// The maintenance logs' names and the latest log of a database, the paths typed in the older
// colon notation and the client's folder for a server.

#include "database/opening/MaintenanceLogNames.h"
#include "database/opening/OpeningStandIns.h"
#include "database/opening/VSettingsLevels.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "platform/base/VBlob.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VProcess.h"
#include "support/TempFolder.h"
#include "database/application/DatabaseObjectFixture.h"
#include "resources/CPseudoResContainer.h"
#include "platform/wire/net/VNetAddress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

// The tests pin down names and dates that would otherwise depend on the clock, the environment and
// the running program. LocalTime gives fixed moments for dated log names and file times, and
// ClientProcess answers folder requests with places inside a temporary folder. The log and client
// folder tests then compare the names made and check on disk which folders the calls created. The
// backup tests run one shared check for two resource types in a real structure's store, looking at
// the raw bytes as well as the text.
std::time_t LocalTime(int inYear, int inMonth, int inDay, int inHour, int inMinute, int inSecond)
{
	std::tm local{};
	// std::tm counts years from 1900 and months from 0, so January 2019 is stored as 119 and 0.
	local.tm_year = inYear - 1900;
	local.tm_mon = inMonth - 1;
	local.tm_mday = inDay;
	local.tm_hour = inHour;
	local.tm_min = inMinute;
	local.tm_sec = inSecond;
	// A negative value lets mktime find out whether daylight saving applies; a fixed 0 would shift
	// summer dates by an hour in zones that have it.
	local.tm_isdst = -1;
	return std::mktime(&local);
}

TEST(MaintenanceLogs, NamesByKind)
{
	struct Case {
		sLONG fKind;
		bool fDated;
		const char* fName;
		const char* fExtension;
	};
	// The conversion log is the odd one: its name leaves out the database and its extension is
	// .log. An unknown kind such as 5 gives an empty name but still an extension, so the name is
	// what tells a caller that the kind was not accepted.
	const Case cases[] = {
		{ kVerifyLog, false, "Db_Verify_Log", ".xml" },
		{ kCompactLog, false, "Db_Compact_Log", ".xml" },
		{ kRepairLog, true, "Db_Repair_Log_2019-01-02 03-04-05", ".xml" },
		{ kDataConversionLog, false, "DataConversion_Log", ".log" },
		{ kDataConversionLog, true, "DataConversion_Log_2019-01-02 03-04-05", ".log" },
		{ 5, true, "", ".xml" },
	};
	for (const Case& c : cases) {
		VString name, extension;
		// The time is passed in, which makes the dated names predictable.
		MakeMaintenanceLogName(c.fKind, VString("Db"), c.fDated, name, extension, LocalTime(2019, 1, 2, 3, 4, 5));
		EXPECT_EQ(name.ToUTF8(), c.fName) << c.fKind;
		EXPECT_EQ(extension.ToUTF8(), c.fExtension) << c.fKind;
	}
}

TEST(MaintenanceLogs, TheLatestIsFoundByItsDateUnlessTheUndatedOneIsNewer)
{
	qztest::TempFolder temp{ "qz-logs" };
	const fs::path logs = temp.GetPath() / "Logs";
	fs::create_directories(logs);
	VFilePath folder(VString((logs.string() + "/").c_str()));
	// Only the first two files qualify. The others bear later years, so each would win if its
	// filter failed: an impossible date with another extension, another kind, and another
	// database.
	for (const char* name : { "Db_Verify_Log_2019-01-02 03-04-05.xml", "Db_Verify_Log_2019-03-01 00-00-00.xml", "Db_Verify_Log_2020-13-45 99-99-99.txt", "Db_Repair_Log_2021-01-01 00-00-00.xml", "Other_Verify_Log_2022-01-01 00-00-00.xml" })
		std::ofstream(logs / name) << "";
	// Searches the folder anew at each call, since the files change between the checks.
	auto latest = [&] { return fs::path(FindLatestLogFile(folder, kVerifyLog, VString("Db")).GetNativePath()).filename().string(); };
	EXPECT_EQ(latest(), "Db_Verify_Log_2019-03-01 00-00-00.xml");

	fs::path undated = logs / "Db_Verify_Log.xml";
	std::ofstream(undated) << "";
	// An undated log has only its modification time to be compared by. 1 February lies before the
	// dated log of 1 March, and 1 April further down lies after it. The conversion is needed
	// because the file clock may count from another epoch than the system clock.
	fs::last_write_time(undated, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(LocalTime(2019, 2, 1, 0, 0, 0))));
	EXPECT_EQ(latest(), "Db_Verify_Log_2019-03-01 00-00-00.xml") << "an older undated log";
	fs::last_write_time(undated, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(LocalTime(2019, 4, 1, 0, 0, 0))));
	EXPECT_EQ(latest(), "Db_Verify_Log.xml") << "a newer undated log";

	EXPECT_EQ(fs::path(FindLatestLogFile(folder, kDataConversionLog, VString("Db")).GetNativePath()).filename().string(), "") << "none of the kind";
	EXPECT_EQ(fs::path(NewMaintenanceLogFile(folder, kCompactLog, VString("Db"), false).GetNativePath()), logs / "Db_Compact_Log.xml");

	// The folder "Base" does not exist yet either, so the call has to make the parent too.
	VFilePath beside = GetLogsFolderBeside(VFilePath(VString((temp.GetPath() / "Base" / "Db.QzB").string().c_str())), true);
	EXPECT_TRUE(fs::is_directory(temp.GetPath() / "Base" / "Logs"));
	EXPECT_TRUE(beside.IsFolder());
}

TEST(DefaultDataFile, IsDefaultDataBesideTheStructure)
{
	// The structure's own name plays no part in the result; only its folder does.
	EXPECT_EQ(GetDefaultDataFilePath(VFilePath(VString("/B/App.QzB"))).GetNativePath(), "/B/Default Data/Default.QzD");
}

// A client's local folder is named after the database and the server's address, unless the
// parameters name it; a name from a server never reaches outside the folder it is made in.
TEST(ClientLocalFolder, NamedAfterTheDatabaseAndTheServer)
{
	// In the server part dots, colons, commas and slashes each become an underscore, so "fe80::1"
	// gets two in a row. Without an address object the path text is used instead, port included.
	// In a database or folder name only the leading dots and the separators are replaced:
	// "../../etc" becomes "___.._etc", where the dots left inside can no longer climb. A name set
	// in the parameters replaces the whole result.
	const struct {
		const char* fDatabase;
		const char* fHost;
		sLONG fPort;
		const char* fPath;
		const char* fOwnName;
		const char* fExpected;
	} cases[] = {
		{ "Sales", "192.168.0.1", 19813, "", "", "Sales_192_168_0_1_19813" },
		{ "Sales", "fe80::1", 19813, "", "", "Sales_fe80__1_19813" },
		{ "Sales", nullptr, 0, "srv.example,19813/x\\y", "", "Sales_srv_example_19813_x_y" },
		{ "Sales", "192.168.0.1", 19813, "", "Kept", "Kept" },
		{ "../../etc", "10.0.0.1", 1, "", "", "___.._etc_10_0_0_1_1" },
		{ "Sales", "10.0.0.1", 1, "", "../x", "___x" },
	};
	for (const auto& test : cases) {
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		parameters->SetServer(VString(test.fDatabase), VString(test.fPath), test.fHost ? new VNetAddress(test.fHost, test.fPort) : nullptr);
		parameters->SetCacheFolderName(VString(test.fOwnName));
		const std::string name = MakeClientLocalFolderName(VString(test.fDatabase), *parameters).ToUTF8();
		EXPECT_EQ(name, test.fExpected) << test.fDatabase << " " << test.fOwnName;
		// Without a separator the name stays a single component, whatever the server sent.
		EXPECT_EQ(name.find('/'), std::string::npos);
	}
}

// A process whose program folder is "bin" in a folder of the test's own.
class ClientProcess : public VProcess {
public:
	explicit ClientProcess(const fs::path& inRoot)
		: fRoot(inRoot)
	{
		SetProductFolderName(VString("qz"));
	}
	// Program and bundle both lead to "bin". The resources folder is worked out at each call, so
	// changing fResources moves it for a living process. Other kinds go to the base class, which
	// lets the cache folder follow the environment.
	VFolder* RetainFolder(OsType inKind) const override
	{
		if (inKind == MakeOsType("EXEC") || inKind == MakeOsType("BNDL"))
			return new VFolder(VString((fRoot / "bin").string() + "/"), FPS_POSIX);
		if (inKind == MakeOsType("RSRC"))
			return new VFolder(VString((fRoot / fResources).string() + "/"), FPS_POSIX);
		return VProcess::RetainFolder(inKind);
	}
	std::string fResources = "share";

private:
	fs::path fRoot;
};

// The defaults' settings file of the resources folder: one object while the folder stays,
// a new one once the folder moved; the folder is made.
TEST(DefaultSettingsFile, OneObjectPerResourcesFolder)
{
	qztest::TempFolder temp{ "qz-default-settings" };
	// The settings function takes no argument and finds its folder through the running process, so
	// this object has to exist before the first call.
	ClientProcess process(temp.GetPath());
	VRefPtr<VFile> first(GetDefaultSettingsFile(), false);
	ASSERT_TRUE(first);
	EXPECT_EQ(first->GetPath().GetNativePath(), (temp.GetPath() / "share" / "default.QzSettings").string());
	EXPECT_TRUE(fs::is_directory(temp.GetPath() / "share"));
	VRefPtr<VFile> again(GetDefaultSettingsFile(), false);
	// The pointers are compared, not the paths: callers share one file object while the folder
	// stays the same.
	EXPECT_EQ(again.Get(), first.Get());
	process.fResources = "other";
	VRefPtr<VFile> moved(GetDefaultSettingsFile(), false);
	ASSERT_TRUE(moved);
	EXPECT_EQ(moved->GetPath().GetNativePath(), (temp.GetPath() / "other" / "default.QzSettings").string());
}

// The program's own "ClientLocal" when it has one; else the named folder in the product's
// cache folder, which is made (the folder itself is not).
TEST(ClientLocalFolder, TheProgramsOwnElseOneInTheCache)
{
	qztest::TempFolder temp{ "qz-client-local" };
	const char* saved = std::getenv("XDG_CACHE_HOME");
	// Copied at once, because the setenv below may invalidate the pointer that getenv returned.
	// Afterwards the pointer serves only to tell whether the variable was set.
	const std::string kept = saved ? saved : "";
	setenv("XDG_CACHE_HOME", (temp.GetPath() / "cache").c_str(), 1);
	fs::create_directories(temp.GetPath() / "bin");
	{
		// The inner block ends the process object before the environment is put back.
		ClientProcess process(temp.GetPath());
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		parameters->SetServer(VString("Sales"), VString(), new VNetAddress("192.168.0.1", 19813));
		VRefPtr<VFolder> folder(RetainClientLocalFolder(VString("Sales"), *parameters, nullptr), false);
		ASSERT_TRUE(folder);
		EXPECT_EQ(folder->GetPath().GetNativePath(), (temp.GetPath() / "cache" / "qz" / "Sales_192_168_0_1_19813").string() + "/");
		EXPECT_TRUE(fs::is_directory(temp.GetPath() / "cache" / "qz"));
		// Only the product's folder is made by the call; creating the database's own folder is
		// left to the caller.
		EXPECT_FALSE(folder->Exists());
		// Once this folder exists it wins over the cache, with the same parameters as before.
		fs::create_directories(temp.GetPath() / "bin" / "ClientLocal");
		folder = VRefPtr<VFolder>(RetainClientLocalFolder(VString("Sales"), *parameters, nullptr), false);
		ASSERT_TRUE(folder);
		EXPECT_EQ(folder->GetPath().GetNativePath(), (temp.GetPath() / "bin" / "ClientLocal").string() + "/");
	}
	// A variable that was not set is removed again, since an empty value is not the same as none.
	if (saved)
		setenv("XDG_CACHE_HOME", kept.c_str(), 1);
	else
		unsetenv("XDG_CACHE_HOME");
}

} // namespace

// The backup texts in a real structure's resource store: each of the two kept apart, written
// in the Mac character set, cut at 255 bytes, replaced, kept through a reopening; a missing or
// damaged resource gives an error and an empty text.
class BackupTexts : public dbotest::StructureFixture {
protected:
	using Getter = int16_t (*)(CPseudoResContainer&, VString&);
	using Setter = int16_t (*)(CPseudoResContainer&, const VString&);

	// Runs the whole life of one text: missing, written, kept apart from the other, replaced by
	// one too long, read after reopening. inType must be the type that inSet writes under, because
	// the stored bytes are fetched by it directly.
	void CheckText(ResType inType, Getter inGet, Setter inSet, Getter inOtherGet)
	{
		VString text(VString("left as it was"));
		EXPECT_NE(inGet(*fStore, text), 0) << "missing";
		EXPECT_TRUE(text.IsEmpty());
		ASSERT_EQ(inSet(*fStore, VString("Sauvegarde d'été")), 0);
		ASSERT_EQ(inGet(*fStore, text), 0);
		EXPECT_EQ(text.ToUTF8(), "Sauvegarde d'été");
		VBlobWithPtr stored;
		bool swap = false;
		ASSERT_EQ(fStore->GetResourceIntoValue(inType, 1, 0, stored, &swap), 0);
		const std::vector<uBYTE> bytes(stored.GetDataPtr(), stored.GetDataPtr() + stored.GetSize());
		// The first byte is the length, 16 characters. Each accented letter takes the single byte
		// 0x8E; in UTF-8 the text would need 18 bytes.
		EXPECT_EQ(bytes, (std::vector<uBYTE>{ 16, 'S', 'a', 'u', 'v', 'e', 'g', 'a', 'r', 'd', 'e', ' ', 'd', '\'', 0x8E, 't', 0x8E })) << "a Pascal string in the Mac character set";
		EXPECT_NE(inOtherGet(*fStore, text), 0) << "the other text stays missing";
		// The length has to fit in one byte, so of these 300 characters 255 are kept and the
		// setter still reports success.
		ASSERT_EQ(inSet(*fStore, VString(std::string(300, 'x').c_str())), 0) << "replaced";
		// Reopening makes the next read come from the file and not from what the store still holds
		// in memory.
		ReopenReadOnly();
		ASSERT_EQ(inGet(*fStore, text), 0);
		EXPECT_EQ(text.ToUTF8(), std::string(255, 'x'));
	}
};

TEST_F(BackupTexts, TheArchiveTextIsKeptApartCutAndReadBack) { CheckText(MakeOsType("BXPP"), GetBackupTextBXPP, SetBackupTextBXPP, GetBackupTextLBKP); }
TEST_F(BackupTexts, TheLastBackupTextIsKeptApartCutAndReadBack) { CheckText(MakeOsType("LBKP"), GetBackupTextLBKP, SetBackupTextLBKP, GetBackupTextBXPP); }

TEST_F(BackupTexts, ADamagedResourceReadsAsNone)
{
	// The length byte promises five characters but only two follow. The resource is added
	// directly, since the setter would write a matching length.
	const uBYTE shortBytes[] = { 5, 'a', 'b' };
	ASSERT_EQ(fStore->AddResourceData(shortBytes, sizeof(shortBytes), MakeOsType("BXPP"), 1, nullptr, nullptr, false), 0);
	VString text(VString("left as it was"));
	EXPECT_NE(GetBackupTextBXPP(*fStore, text), 0);
	EXPECT_TRUE(text.IsEmpty());
}

TEST(SpecialFolderKinds, MapToTheOddKindOfTheirPair)
{
	// An even kind maps to the odd one after it and an odd kind to itself, within 20 to 25, 30 to
	// 33 and 40 to 41. The values just outside those ranges give -1, and a negative kind is not
	// taken for its positive one.
	const std::pair<sLONG, sLONG> cases[] = { { 20, 21 }, { 21, 21 }, { 22, 23 }, { 23, 23 }, { 24, 25 }, { 25, 25 }, { 30, 31 }, { 31, 31 }, { 32, 33 },
		{ 33, 33 }, { 40, 41 }, { 41, 41 }, { 19, -1 }, { 26, -1 }, { 29, -1 }, { 34, -1 }, { 42, -1 }, { 0, -1 }, { -21, -1 } };
	for (const auto& [kind, odd] : cases)
		EXPECT_EQ(MapResourceKindToOdd(kind), odd) << kind;
}
