#pragma once

// When the next automatic backup of the host database is due, by the schedule of its backup
// settings. It runs nothing itself: the periodic check asks it and reports back.

#include "backup/run/VBackupSettings.h"
#include "platform/base/VTime.h"

#include <atomic>
#include <functional>
#include <vector>

namespace ulmo {

// The time now, as the scheduler reads it (tests set their own).
using BackupClock = VTime (*)();

class VBackupScheduler {
public:
	explicit VBackupScheduler(const VBackupSettings* inSettings);

	void SetClock(BackupClock inClock) { fClock = inClock; }
	VTime Now() const { return fClock(); }

	void SetBackupPending(bool inPending) { fPending = inPending; }
	bool IsBackupPending() const { return fPending; }
	// Takes the settings' last backup time when it is later than its own.
	void Start();
	void Stop() { fStarted = false; }
	bool IsStarted() const { return fStarted; }
	void NotifyBackupStarted();
	void NotifyBackupEnded();
	bool IsBackupRunning() const { return fRunning; }
	void SetLastBackupTime(const VTime& inTime) { fLastBackupTime = inTime; }
	const VTime& GetLastBackupTime() const { return fLastBackupTime; }
	sLONG GetFailedAttemptCount() const { return fFailedAttempts; }
	void SetFailedAttemptCount(sLONG inCount) { fFailedAttempts = inCount; }
	void IncrementFailedAttemptCount() { ++fFailedAttempts; }

	// Listeners of the start and end of a backup, called without arguments.
	void ConnectStarted(std::function<void()> inListener) { fStartListeners.push_back(std::move(inListener)); }
	void ConnectEnded(std::function<void()> inListener) { fEndListeners.push_back(std::move(inListener)); }

	// Null for "never".
	void GetNextBackupTime(VTime& outTime) const;
	bool IsBackupDue() const;

	VTime ComputeWeeklyTime(const VTime& inBase) const;
	VTime ComputeMonthlyTime(const VTime& inBase) const;

private:
	VTime BaseTime() const;
	VTime StepTime(const VTime& inBase, sLONG inTimeOfDay, sLONG inEvery, bool inDays) const;

	const VBackupSettings* fSettings;
	BackupClock fClock;
	// Set by the server's request handlers too, on their own threads.
	std::atomic<bool> fPending{ false };
	sLONG fFailedAttempts = 0;
	bool fStarted = false;
	bool fRunning = false;
	VTime fLastBackupTime;
	std::vector<std::function<void()>> fStartListeners;
	std::vector<std::function<void()>> fEndListeners;
};

// The process's scheduler (null when the backup module has none).
VBackupScheduler* GetBackupScheduler();
void SetBackupScheduler(VBackupScheduler* inScheduler);

// The day of the time becomes the last of its month (29 for February of a leap year).
void SetLastDayOfMonth(VTime& ioTime);
constexpr sLONG SecondsOfDay(sLONG inHour, sLONG inMinute, sLONG inSecond)
{
	return inHour * 3600 + inMinute * 60 + inSecond;
}
sLONG TimeSecondsOfDay(const VTime& inTime);

} // namespace ulmo
