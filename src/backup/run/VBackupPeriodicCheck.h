#pragma once

// The periodic check of automatic backups, run in the idle turns of the task that controls the
// application: when the scheduler says a backup is due, it starts the backup process (one at a
// time), or, with "backup only if data changed" and an unchanged data file, puts the backup
// off to the following slot with a journal entry.

#include "platform/base/VString.h"

#include <memory>
#include <string>

namespace ulmo {

class VBackupScheduler;

// What the check asks of the application.
class IBackupCheckHost {
public:
	// False while the application quits or closes, while no database is open and when the host
	// database is a client of a server.
	virtual bool MayCheckBackup() = 0;
	// The host database's data file (empty when it has none).
	virtual std::string GetDataFilePath() = 0;
	// Ticks (sixtieths of a second) of a steady clock.
	virtual sLONG8 GetTicks() = 0;
	virtual bool BackupProcessExists(sLONG inNumber) = 0;
	// Starts the process "BackupProcess", whose body is RunScheduledBackup; its number, 0 when
	// none could be started.
	virtual sLONG StartBackupProcess() = 0;

protected:
	~IBackupCheckHost() = default;
};

// Ticks that pass between two checks at least.
constexpr sLONG8 kBackupCheckInterval = 120;

class VBackupPeriodicCheck {
public:
	void Run(IBackupCheckHost& ioHost);

private:
	// The data file's modification time in nanoseconds: the later of the file's and its
	// write-ahead log's, where committed writes land before they reach the file.
	static sLONG8 DataFileTime(const std::string& inDataPath);
	void ReloadChangedSettings();
	void PostponeBackup(VBackupScheduler& ioScheduler);

	// The listener of the scheduler's end signal; gone with the scheduler it was connected to.
	struct EndLink {
		bool fEnded = false; // the next check retakes the reference time
	};
	VBackupScheduler* fConnected = nullptr;
	std::weak_ptr<EndLink> fLink;
	bool fChecked = false;
	sLONG8 fLastCheck = 0;
	bool fHasSettingsTime = false;
	sLONG8 fSettingsTime = 0;
	bool fHasReference = false;
	sLONG8 fReference = 0;
};

// The process's check.
void RunPeriodicBackupCheck(IBackupCheckHost& ioHost);

// The number of the running backup process, 0 when none.
sLONG GetBackupProcessNumber();
void SetBackupProcessNumber(sLONG inNumber);

} // namespace ulmo
