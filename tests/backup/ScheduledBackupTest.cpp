// Automatic backups of an application run by qz: a backup due by its settings is made by the
// process "BackupProcess" while the start-up method waits, and one that keeps failing stops
// the scheduler after its tries; the archives and the backup journal read back from outside.

#include "support/ShopApplication.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <sys/wait.h>

using namespace qztest;

namespace scheduled_backup {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

// Waits, a tick at a time, until the backup status is one of the two codes and the backup
// process has ended (at most 100 s), then says the status and quits.
std::string WaitForStatus(int inFirst, int inSecond)
{
	const std::string wanted = "(($s=" + std::to_string(inFirst) + ")|($s=" + std::to_string(inSecond) + "))&(process_find_by_name(\"BackupProcess\")=0)";
	return "variable_declare_long($s)\nvariable_declare_text($x)\n$s:=-1\n$tries:=0\n"
		   "While (boolean_not(" + wanted + ")&($tries<6000))\nprocess_delay(process_current;1)\nbackup_info_get(2;$s;$x)\n$tries:=$tries+1\nEnd while\n"
		   "Say(\"status \"+value_to_text($s)+\" \"+$x)\napplication_quit\n";
}

// The onBackupShutdown method: the value it is given and the process it runs in.
const char* const kShutdown = "process_properties_get(process_current;$name;$state;$time)\nSay(\"shutdown \"+value_to_text($1)+\" in \"+$name)\n";

// The local time of two hours ago, as qzapp backup settings reads it.
std::string TwoHoursAgo()
{
	const std::time_t then = std::time(nullptr) - 2 * 3600;
	std::tm local{};
	localtime_r(&then, &local);
	char text[32];
	std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M", &local);
	return text;
}

class ScheduledBackup : public ::testing::Test {
protected:
	static std::string Qzapp(const std::string& inArguments)
	{
		CommandResult result = RunCommand(std::string(QZ_QZAPP_PATH) + " " + inArguments + " 2>&1");
		EXPECT_EQ(result.fStatus, 0) << inArguments << "\n" << result.fOutput;
		return result.fOutput;
	}
	// qz over the application; the lines its methods said.
	static Lines Qz(const ShopApplication& inShop)
	{
		CommandResult run = RunCommand(FolderHomePrefix(inShop.GetFolder()) + "timeout 120 " + Quote(QZ_QZ_PATH) + " " + Quote(inShop.GetPackage().string()) + " 2>&1 </dev/null");
		EXPECT_TRUE(WIFEXITED(run.fStatus) && WEXITSTATUS(run.fStatus) == 0) << run.fOutput;
		Lines said;
		std::istringstream lines(run.fOutput);
		for (std::string line; std::getline(lines, line);)
			if (line.rfind("> ", 0) == 0)
				said.push_back(line.substr(2));
		return said;
	}
	static std::string BackupJournal(const ShopApplication& inShop)
	{
		CommandResult found = RunCommand("find " + Quote(inShop.GetFolder().string()) + " -name 'Backup Journal*.txt' | head -1");
		const std::string path = found.fOutput.substr(0, found.fOutput.find('\n'));
		return path.empty() ? std::string() : ReadFile(path);
	}
	static size_t Count(const std::string& inText, const std::string& inWhat)
	{
		size_t count = 0;
		for (size_t at = inText.find(inWhat); at != std::string::npos; at = inText.find(inWhat, at + 1))
			++count;
		return count;
	}
};

TEST_F(ScheduledBackup, ADueBackupIsMadeByTheBackupProcess)
{
	ShopApplication shop({ { "../database/onStartup", WaitForStatus(0, 1406) }, { "../database/onBackupShutdown", kShutdown } });
	const std::string structure = Quote(shop.GetStructure());
	const std::string package = shop.GetPackage().string();
	Qzapp("backup journal " + structure + " --next " + Quote(package + "/Shop.journal"));
	Qzapp("backup settings " + structure + " --set frequency=1 --set hourly_every=1 --set " + Quote("last_backup=" + TwoHoursAgo()) + " --save");

	EXPECT_EQ(Qz(shop), (Lines{ "shutdown 0 in BackupProcess", "status 0 The last backup was successful." }));
	const std::string listed = Qzapp("archive list " + Quote(package + "/Shop[0001].QZBK"));
	EXPECT_NE(listed.find("./Shop.QzD\tDataFile"), std::string::npos) << listed;
	const std::string journal = BackupJournal(shop);
	EXPECT_EQ(Count(journal, "*** Full Backup"), 1u) << journal;
	// The application's preferences record the completed backup with the database's files.
	CommandResult found = RunCommand("grep -rl --include='*.QzPreferences' internal_prefs_qz " + Quote(shop.GetFolder().string()));
	const std::string preferences = found.fOutput.substr(0, found.fOutput.find('\n'));
	ASSERT_FALSE(preferences.empty()) << found.fOutput;
	CommandResult record = RunCommand("xmllint --xpath 'concat(count(//internal_prefs_qz/backup/completion),\" \",//completion/@backup_path,\" \",//completion/@data_path)' " + Quote(preferences));
	EXPECT_EQ(record.fOutput, "1 " + package + "/Shop[0001].QZBK " + shop.GetData() + "\n") << ReadFile(preferences);
	// No scratch folder stays in the destination.
	for (const auto& entry : fs::directory_iterator(package))
		EXPECT_EQ(entry.path().filename().string().rfind(".qzbackup-", 0), std::string::npos) << entry.path();
}

TEST_F(ScheduledBackup, ABackupThatKeepsFailingStopsTheSchedulerAfterItsTries)
{
	ShopApplication shop({ { "../database/onStartup", WaitForStatus(1401, 1406) }, { "../database/onBackupShutdown", kShutdown } });
	const std::string structure = Quote(shop.GetStructure());
	Qzapp("backup settings " + structure + " --set frequency=1 --set hourly_every=1 --set " + Quote("last_backup=" + TwoHoursAgo()) + " --set abort_if_fails=1 --set retry_count=2 --set retry_delay=1 --set retry_at_next_date=0 --save");
	// A folder where the archive goes: no backup can be made.
	const fs::path archive = shop.GetPackage() / "Shop[0001].QZBK";
	fs::create_directories(archive);
	WriteFile(archive / "kept", "not an archive");

	EXPECT_EQ(Qz(shop), (Lines{ "shutdown 1409 in BackupProcess", "shutdown 1409 in BackupProcess", "status 1401 The backup failed too many times: the scheduler stopped." }));
	const std::string journal = BackupJournal(shop);
	EXPECT_EQ(Count(journal, "*** Full Backup aborted"), 2u) << journal;
	EXPECT_EQ(Count(journal, "*** The number of backup try is reached, the backup scheduler is stopped."), 1u) << journal;
	EXPECT_EQ(ReadFile(archive / "kept"), "not an archive");
}

} // namespace scheduled_backup
