// The maintenance logs' names and the latest log of a database, the paths typed in the older
// colon notation and the client's folder for a server.

#include "database/opening/MaintenanceLogNames.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

std::time_t LocalTime(int inYear, int inMonth, int inDay, int inHour, int inMinute, int inSecond)
{
	std::tm local{};
	local.tm_year = inYear - 1900;
	local.tm_mon = inMonth - 1;
	local.tm_mday = inDay;
	local.tm_hour = inHour;
	local.tm_min = inMinute;
	local.tm_sec = inSecond;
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
	for (const char* name : { "Db_Verify_Log_2019-01-02 03-04-05.xml", "Db_Verify_Log_2019-03-01 00-00-00.xml", "Db_Verify_Log_2020-13-45 99-99-99.txt", "Db_Repair_Log_2021-01-01 00-00-00.xml", "Other_Verify_Log_2022-01-01 00-00-00.xml" })
		std::ofstream(logs / name) << "";
	auto latest = [&] { return fs::path(FindLatestMaintenanceLog(folder, kVerifyLog, VString("Db")).GetNativePath()).filename().string(); };
	EXPECT_EQ(latest(), "Db_Verify_Log_2019-03-01 00-00-00.xml");

	fs::path undated = logs / "Db_Verify_Log.xml";
	std::ofstream(undated) << "";
	fs::last_write_time(undated, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(LocalTime(2019, 2, 1, 0, 0, 0))));
	EXPECT_EQ(latest(), "Db_Verify_Log_2019-03-01 00-00-00.xml") << "an older undated log";
	fs::last_write_time(undated, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(LocalTime(2019, 4, 1, 0, 0, 0))));
	EXPECT_EQ(latest(), "Db_Verify_Log.xml") << "a newer undated log";

	EXPECT_EQ(fs::path(FindLatestMaintenanceLog(folder, kDataConversionLog, VString("Db")).GetNativePath()).filename().string(), "") << "none of the kind";
	EXPECT_EQ(fs::path(NewMaintenanceLogFile(folder, kCompactLog, VString("Db"), false).GetNativePath()), logs / "Db_Compact_Log.xml");

	VFilePath beside = GetLogsFolderBeside(VFilePath(VString((temp.GetPath() / "Base" / "Db.QzB").string().c_str())), true);
	EXPECT_TRUE(fs::is_directory(temp.GetPath() / "Base" / "Logs"));
	EXPECT_TRUE(beside.IsFolder());
}

TEST(DefaultDataFile, IsDefaultDataBesideTheStructure)
{
	EXPECT_EQ(GetDefaultDataFilePath(VFilePath(VString("/B/App.QzB"))).GetNativePath(), "/B/Default Data/Default.QzD");
}

} // namespace
