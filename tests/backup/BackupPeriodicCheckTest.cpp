// The periodic check of automatic backups over an application's backup settings, with the
// scheduler's clock, the ticks and the processes set by the test: when it starts the backup
// process, when it puts a backup off, when it reloads the settings; and the scratch folders
// that killed backups leave behind.

#include "backup/run/VBackupJournal.h"
#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPeriodicCheck.h"
#include "backup/run/VBackupPref.h"
#include "backup/run/VBackupRun.h"
#include "backup/run/VBackupScheduler.h"
#include "platform/base/VFolder.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace ulmo;

namespace backup_periodic_check {

namespace fs = std::filesystem;

VTime gNow;
VTime TestNow()
{
	return gNow;
}

VTime HoursFromNow(int inHours)
{
	VTime time;
	time.FromMillisecondsSince1970(gNow.GetMillisecondsSince1970() + sLONG8(inHours) * 3600 * 1000);
	return time;
}

// The application as the check sees it; the processes it starts live until the test ends them.
struct TestHost : IBackupCheckHost {
	bool fMayCheck = true;
	std::string fDataPath;
	sLONG8 fTicks = 1000;
	std::set<sLONG> fAlive;
	std::vector<sLONG> fStarted;
	sLONG fNextNumber = 7;
	bool MayCheckBackup() override { return fMayCheck; }
	std::string GetDataFilePath() override { return fDataPath; }
	sLONG8 GetTicks() override { return fTicks; }
	bool BackupProcessExists(sLONG inNumber) override { return fAlive.count(inNumber) != 0; }
	sLONG StartBackupProcess() override
	{
		fStarted.push_back(fNextNumber);
		fAlive.insert(fNextNumber);
		return fNextNumber++;
	}
	// The next check's ticks, past the interval.
	void Later() { fTicks += kBackupCheckInterval + 1; }
};

class BackupPeriodicCheckTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		gNow.FromLocalTime(2026, 5, 12, 10, 30, 0);
		qztest::WriteFile(fFolder.GetPath() / "Base.QzD", "data");
		fs::create_directories(fFolder.GetPath() / "Logs");
		VRefPtr<VFolder> logs(new VFolder(VString((fFolder.Path("Logs") + "/").c_str())), false);
		ASSERT_EQ(SetUpBackupModule(VFilePath(VString(fFolder.Path("Base.QzB").c_str())), VString(fFolder.Path("Base.QzD").c_str()), true, nullptr, logs.Get(), VString("Backup Journal")), VE_OK);
		VBackupSettings& settings = GetBackupPref()->GetSettings();
		settings.SetFrequency(eBackupHourly);
		settings.SetHourlyEvery(1);
		ASSERT_EQ(GetBackupPref()->Save(nullptr, true), VE_OK);
		Scheduler().SetClock(TestNow);
		Scheduler().Start();
		SetBackupProcessNumber(0);
		fHost.fDataPath = fFolder.Path("Base.QzD");
	}
	void TearDown() override
	{
		SetBackupProcessNumber(0);
		ReleaseBackupModule();
	}
	static VBackupScheduler& Scheduler() { return *GetBackupScheduler(); }
	// A scheduled backup made by the last process started, ended two hours ago: the next slot
	// is due.
	void EndBackupProcess()
	{
		ASSERT_FALSE(fHost.fStarted.empty());
		Scheduler().NotifyBackupStarted();
		Scheduler().SetLastBackupTime(HoursFromNow(-2));
		Scheduler().NotifyBackupEnded();
		fHost.fAlive.erase(fHost.fStarted.back());
	}
	std::string Journal() const { return qztest::ReadFile(fFolder.GetPath() / "Logs" / "Backup Journal[001].txt"); }
	static size_t Count(const std::string& inText, const std::string& inWhat)
	{
		size_t count = 0;
		for (size_t at = inText.find(inWhat); at != std::string::npos; at = inText.find(inWhat, at + 1))
			++count;
		return count;
	}

	qztest::TempFolder fFolder{ "qz-backup-check" };
	VBackupPeriodicCheck fCheck;
	TestHost fHost;
};

TEST_F(BackupPeriodicCheckTest, ADueBackupStartsOneProcessAtATime)
{
	fHost.fMayCheck = false;
	fCheck.Run(fHost);
	EXPECT_TRUE(fHost.fStarted.empty()) << "nothing while the application quits or has no database";

	fHost.fMayCheck = true;
	fCheck.Run(fHost);
	EXPECT_EQ(fHost.fStarted, std::vector<sLONG>{ 7 }) << "never backed up: due at once";
	EXPECT_EQ(GetBackupProcessNumber(), 7);

	fHost.Later();
	fCheck.Run(fHost);
	EXPECT_EQ(fHost.fStarted.size(), 1u) << "the backup process still runs";

	fHost.fAlive.clear();
	fHost.fTicks += kBackupCheckInterval;
	fCheck.Run(fHost);
	EXPECT_EQ(fHost.fStarted.size(), 1u) << "within the interval of the last check";
	EXPECT_EQ(GetBackupProcessNumber(), 7);

	// The process ended without a backup made: the number goes and the backup is still due.
	fHost.Later();
	fCheck.Run(fHost);
	EXPECT_EQ(fHost.fStarted, (std::vector<sLONG>{ 7, 8 }));

	// Backed up an hour ago by the schedule: the next slot has not come.
	EndBackupProcess();
	Scheduler().SetLastBackupTime(gNow);
	fHost.Later();
	fCheck.Run(fHost);
	EXPECT_EQ(fHost.fStarted.size(), 2u);
	EXPECT_EQ(GetBackupProcessNumber(), 0) << "the ended process's number is cleared";

	// A backup in progress in this process (the command's) starts no other.
	Scheduler().SetLastBackupTime(HoursFromNow(-2));
	SetBackupRunning(true);
	fHost.Later();
	fCheck.Run(fHost);
	SetBackupRunning(false);
	EXPECT_EQ(fHost.fStarted.size(), 2u);
	fHost.Later();
	fCheck.Run(fHost);
	EXPECT_EQ(fHost.fStarted.size(), 3u);
}

TEST_F(BackupPeriodicCheckTest, WithUnchangedDataTheBackupIsPutOffToTheNextSlot)
{
	GetBackupPref()->GetSettings().SetBackupOnlyIfDataChanged(1);
	fCheck.Run(fHost);
	ASSERT_EQ(fHost.fStarted.size(), 1u) << "before the first scheduled backup ended the data counts as changed";
	EndBackupProcess();

	fHost.Later();
	fCheck.Run(fHost);
	EXPECT_EQ(fHost.fStarted.size(), 1u) << "the data file is as it was when the backup ended";
	std::string journal = Journal();
	EXPECT_EQ(Count(journal, "*** Full backup postponed to next scheduled time"), 1u) << journal;
	EXPECT_EQ(Scheduler().GetLastBackupTime().GetMilliseconds(), gNow.GetMilliseconds()) << "put off from now";
	EXPECT_FALSE(Scheduler().IsBackupDue());

	// The next slot with the data still unchanged: put off again.
	gNow = HoursFromNow(2);
	fHost.Later();
	fCheck.Run(fHost);
	EXPECT_EQ(fHost.fStarted.size(), 1u);
	EXPECT_EQ(Count(Journal(), "*** Full backup postponed"), 2u);

	// A commit lands in the write-ahead log first: the data has changed.
	gNow = HoursFromNow(2);
	const fs::path log = fFolder.GetPath() / "Base.QzD-wal";
	qztest::WriteFile(log, "frames");
	fs::last_write_time(log, fs::last_write_time(fFolder.GetPath() / "Base.QzD") + std::chrono::seconds(5));
	fHost.Later();
	fCheck.Run(fHost);
	EXPECT_EQ(fHost.fStarted.size(), 2u);
	EndBackupProcess();

	// Unchanged since that backup, but a backup was asked for.
	Scheduler().SetBackupPending(true);
	fHost.Later();
	fCheck.Run(fHost);
	EXPECT_EQ(fHost.fStarted.size(), 3u);
	EXPECT_FALSE(Scheduler().IsBackupPending());
	EXPECT_EQ(Count(Journal(), "*** Full backup postponed"), 2u);
}

TEST_F(BackupPeriodicCheckTest, AChangedSettingsFileIsReloadedAndTheFailuresForgotten)
{
	Scheduler().SetLastBackupTime(gNow);
	fCheck.Run(fHost);
	EXPECT_TRUE(fHost.fStarted.empty());

	// Another program saves the settings with the frequency "never".
	const fs::path file = GetBackupPref()->GetSettingsFilePath().GetNativePath();
	{
		VBackupPref other(VFilePath(VString(fFolder.Path("Base.QzB").c_str())), VString(fFolder.Path("Base.QzD").c_str()));
		ASSERT_EQ(other.Load(false), VE_OK);
		other.GetSettings().SetFrequency(eBackupNever);
		ASSERT_EQ(other.Save(nullptr, true), VE_OK);
	}
	fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
	Scheduler().SetFailedAttemptCount(3);
	fHost.Later();
	fCheck.Run(fHost);
	EXPECT_EQ(GetBackupPref()->GetSettings().GetFrequency(), eBackupNever);
	EXPECT_EQ(Scheduler().GetFailedAttemptCount(), 0);

	// Unchanged since: the settings in memory stay as they are.
	GetBackupPref()->GetSettings().SetFrequency(eBackupHourly);
	Scheduler().SetFailedAttemptCount(2);
	fHost.Later();
	fCheck.Run(fHost);
	EXPECT_EQ(GetBackupPref()->GetSettings().GetFrequency(), eBackupHourly);
	EXPECT_EQ(Scheduler().GetFailedAttemptCount(), 2);
}

TEST_F(BackupPeriodicCheckTest, AReleasedSchedulerIsFollowedByTheNewOne)
{
	GetBackupPref()->GetSettings().SetBackupOnlyIfDataChanged(1);
	ASSERT_EQ(GetBackupPref()->Save(nullptr, true), VE_OK);
	fCheck.Run(fHost);
	EndBackupProcess();
	// The module set up again for another data file: its first due backup starts, whatever the
	// former scheduler's reference said.
	ReleaseBackupModule();
	qztest::WriteFile(fFolder.GetPath() / "Other.QzD", "data");
	SetUpBackupSettings(VFilePath(VString(fFolder.Path("Base.QzB").c_str())), VString(fFolder.Path("Other.QzD").c_str()));
	ASSERT_EQ(GetBackupPref()->Load(false), VE_OK);
	ASSERT_TRUE(GetBackupPref()->GetSettings().GetBackupOnlyIfDataChanged());
	Scheduler().SetClock(TestNow);
	Scheduler().Start();
	Scheduler().SetLastBackupTime(HoursFromNow(-2));
	fHost.Later();
	fCheck.Run(fHost);
	EXPECT_EQ(fHost.fStarted.size(), 2u);
	// Its end signal reaches the check: the next slot with the data unchanged is put off.
	EndBackupProcess();
	fHost.Later();
	fCheck.Run(fHost);
	EXPECT_EQ(fHost.fStarted.size(), 2u);
}

TEST(BackupScratch, FoldersOfEndedProcessesGoAndTheOthersStay)
{
	qztest::TempFolder folder{ "qz-backup-scratch" };
	const pid_t ended = fork();
	ASSERT_GE(ended, 0);
	if (ended == 0)
		_exit(0);
	int status = 0;
	ASSERT_EQ(waitpid(ended, &status, 0), ended);
	struct Entry {
		std::string fName;
		bool fFolder;
		bool fStays;
	};
	const std::vector<Entry> entries = {
		{ ".qzbackup-" + std::to_string(ended), true, false },
		{ ".qzbackup-" + std::to_string(getpid()), true, false }, // this process backs nothing up
		{ ".qzbackup-" + std::to_string(getppid()), true, true }, // a running process's
		{ ".qzbackup-12x", true, true },
		{ ".qzbackup-", true, true },
		{ "Base.qzbackup-1", true, true },
		{ ".qzbackup-" + std::to_string(ended) + "0000000000", true, true },
		{ "Base[0001].QZBK", false, true },
	};
	for (const Entry& entry : entries) {
		const fs::path path = folder.GetPath() / entry.fName;
		if (entry.fFolder) {
			fs::create_directories(path);
			qztest::WriteFile(path / "Base.QzD", "snapshot");
		} else {
			qztest::WriteFile(path, "archive");
		}
	}
	RemoveStaleBackupScratch(VString((folder.GetPath().string() + "/").c_str()));
	for (const Entry& entry : entries)
		EXPECT_EQ(fs::exists(folder.GetPath() / entry.fName), entry.fStays) << entry.fName;

	// While this process backs up, its own folder is its backup's.
	fs::create_directories(folder.GetPath() / (".qzbackup-" + std::to_string(getpid())));
	SetBackupRunning(true);
	RemoveStaleBackupScratch(VString(folder.GetPath().string().c_str()));
	SetBackupRunning(false);
	EXPECT_TRUE(fs::exists(folder.GetPath() / (".qzbackup-" + std::to_string(getpid()))));
}

} // namespace backup_periodic_check
