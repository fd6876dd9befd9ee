#include "backup/run/VBackupPeriodicCheck.h"

#include "backup/run/VBackupJournal.h"
#include "backup/run/VBackupPref.h"
#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupScheduler.h"

#include <atomic>
#include <chrono>
#include <filesystem>

namespace ulmo {

namespace {

namespace fs = std::filesystem;

std::atomic<sLONG> gBackupProcessNumber{ 0 };

// Nanoseconds of the file's modification time; false when it cannot be read.
bool FileTime(const std::string& inPath, sLONG8& outTime)
{
	std::error_code ec;
	const fs::file_time_type time = fs::last_write_time(inPath, ec);
	if (ec)
		return false;
	outTime = sLONG8(std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count());
	return true;
}

} // namespace

sLONG GetBackupProcessNumber()
{
	return gBackupProcessNumber;
}

void SetBackupProcessNumber(sLONG inNumber)
{
	gBackupProcessNumber = inNumber;
}

sLONG8 VBackupPeriodicCheck::DataFileTime(const std::string& inDataPath)
{
	sLONG8 time = 0;
	sLONG8 log = 0;
	if (!FileTime(inDataPath, time))
		time = 0;
	if (FileTime(inDataPath + "-wal", log) && log > time)
		time = log;
	return time;
}

void VBackupPeriodicCheck::ReloadChangedSettings()
{
	VBackupPref* pref = GetBackupPref();
	sLONG8 time = 0;
	if (!pref || !FileTime(pref->GetSettingsFilePath().GetNativePath(), time))
		return;
	if (fHasSettingsTime && time == fSettingsTime)
		return;
	const bool first = !fHasSettingsTime;
	fHasSettingsTime = true;
	fSettingsTime = time;
	if (first)
		return; // the settings as the set-up loaded them
	if (pref->Load(false) != VE_OK) {
		// An unreadable file leaves the settings in memory in force.
	}
	if (VBackupScheduler* scheduler = GetBackupScheduler())
		scheduler->SetFailedAttemptCount(0);
}

void VBackupPeriodicCheck::PostponeBackup(VBackupScheduler& ioScheduler)
{
	VTime scheduled;
	ioScheduler.GetNextBackupTime(scheduled);
	const VTime now = ioScheduler.Now();
	ioScheduler.SetLastBackupTime(now);
	VTime next;
	ioScheduler.GetNextBackupTime(next);
	if (VBackupJournal* journal = GetBackupJournal()) {
		VError written = journal->LogBackupPostponed(scheduled, now, next);
		(void)written; // the journal keeps its own failure
	}
}

void VBackupPeriodicCheck::Run(IBackupCheckHost& ioHost)
{
	VBackupScheduler* scheduler = GetBackupScheduler();
	if (!scheduler || !ioHost.MayCheckBackup() || IsBackupRunning())
		return;
	std::shared_ptr<EndLink> link = fLink.lock();
	if (!link || fConnected != scheduler) {
		// A new scheduler (another database set up): its end signal, and a new reference.
		link = std::make_shared<EndLink>();
		scheduler->ConnectEnded([link] { link->fEnded = true; });
		fLink = link;
		fConnected = scheduler;
		fHasReference = false;
	}
	const sLONG8 ticks = ioHost.GetTicks();
	if (fChecked && ticks - fLastCheck <= kBackupCheckInterval)
		return;
	ReloadChangedSettings();
	const std::string dataPath = ioHost.GetDataFilePath();
	const sLONG8 modified = DataFileTime(dataPath);
	if (link->fEnded) {
		link->fEnded = false;
		fHasReference = true;
		fReference = modified;
	}
	fChecked = true;
	fLastCheck = ticks;
	if (const sLONG running = GetBackupProcessNumber(); running != 0) {
		if (ioHost.BackupProcessExists(running))
			return; // one backup process at a time
		SetBackupProcessNumber(0);
	}
	if (!scheduler->IsBackupDue())
		return;
	VBackupPref* pref = GetBackupPref();
	const bool onlyIfChanged = pref && pref->GetSettings().GetBackupOnlyIfDataChanged();
	if (!onlyIfChanged || !fHasReference || modified != fReference || scheduler->IsBackupPending()) {
		// The number first: whoever waits on the pending flag then finds the process.
		SetBackupProcessNumber(ioHost.StartBackupProcess());
		scheduler->SetBackupPending(false);
	} else {
		PostponeBackup(*scheduler);
	}
}

void RunPeriodicBackupCheck(IBackupCheckHost& ioHost)
{
	static VBackupPeriodicCheck* sCheck = new VBackupPeriodicCheck; // used until exit
	sCheck->Run(ioHost);
}

} // namespace ulmo
