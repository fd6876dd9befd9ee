#pragma once

// One full backup of the open database: the journal so far into a log backup archive and a
// fresh journal begun, then an archive of the structure, a snapshot of the data file (taken
// while other processes go on writing), the alternate structure, the attached files and the
// "Preferences" folder; old sets deleted, the settings' bookkeeping and the backup journal
// updated. The outcome is the backup status code (VBackupModule.h).

#include "platform/base/VString.h"

#include <vector>

class CDBQzDatabase;

namespace ulmo {

class VTime;

// What the run asks of the layers above it (the language's methods, the database's
// pseudo-resources, the application's preferences, the progress display).
class IBackupRunHost {
public:
	// "onBackupStartup"'s result (0 when the database has no such method).
	virtual sLONG RunBackupStartupMethod() = 0;
	// "onBackupShutdown" with the start method's non-zero result, else the status.
	virtual void RunBackupShutdownMethod(sLONG inValue) = 0;
	// The last backup's path kept with the database ('LBKP').
	virtual void StoreLastBackupPath(const VString& inArchivePath) = 0;
	// Phase 0 begin (total known), 1 begin undetermined, 2 progress, 3 end; true to stop the
	// backup. The other processes run meanwhile.
	virtual bool ReportBackupProgress(sLONG inPhase, uLONG8 inDone, uLONG8 inTotal) = 0;
	// Waits before a failed backup is tried again, the other processes running meanwhile;
	// false when the application closes (no more tries).
	virtual bool WaitBeforeRetry(sLONG inSeconds) = 0;

protected:
	~IBackupRunHost() = default;
};

// The share of the archive the backup in progress has written, 0 to 100 (0 before its first
// archive, 100 once an archive is written whole), as the maintenance centre's thermometer shows it.
sLONG GetBackupProgressPercent();

// inHost may be null (no methods, no pseudo-resources, no progress).
void RunBackup(CDBQzDatabase* inBase, IBackupRunHost* inHost);
// The backup process's body: the backup, tried again while it fails as the settings say (the
// retry delay in seconds, at least one), until the tries are used up (status 1401, the
// scheduler stopped) or a later slot is to retry. Needs the module's scheduler.
void RunScheduledBackup(CDBQzDatabase* inBase, IBackupRunHost* inHost);

// The folder of the setting, made with its parents when missing; VE_FOLDER_NOT_FOUND when it
// cannot be. outPath ends with "/".
[[nodiscard]] VError PrepareBackupDestination(const VString& inDestination, VString& outPath);
// Removes the scratch folders ".qzbackup-PID" that backups killed before their end left in the
// destination folder: those whose process no longer runs, and the calling process's own when
// it runs no backup.
void RemoveStaleBackupScratch(const VString& inDestination);
// D + F + "[%04d].QZBK" with B + 1 (F: the data file's name without extension).
void MakeBackupArchivePath(const VString& inFolder, const VString& inDataPath, sLONG inCurrentSet, VString& outPath);
// D + F + "[%04d].QZBL" with B, or "[%04d-%04d]" with the journal's sequence number S above 1.
void MakeLogBackupArchivePath(const VString& inFolder, const VString& inDataPath, sLONG inCurrentSet, sLONG8 inSequence, VString& outPath);
// Deletes the files of set k in the folder: the archive F[k].QZBK (when outArchives is given)
// and the log backup F[k-1].QZBL (when outLogs is given), each with its segments (".1", ...),
// names compared without case; the deleted paths are appended.
void DeleteBackupSet(const VString& inFolder, const VString& inDataPath, sLONG inSet, std::vector<VString>* outArchives, std::vector<VString>* outLogs);
// The set that falls out of the inKept newest once set B + 1 (B: inCurrentSet) is made: k = B - N + 1.
void DeleteOldestBackupSet(const VString& inFolder, const VString& inDataPath, sLONG inCurrentSet, sLONG inKept, std::vector<VString>* outArchives, std::vector<VString>* outLogs);
// The backup journal's entry of a failed run: the status's text (the destination setting after
// that of 1407), or the given one; its end is now.
void LogBackupFailure(sWORD inStatus, const VTime& inScheduled, const VTime& inStart);
void LogBackupAborted(const VString& inText, const VTime& inScheduled, const VTime& inStart);

} // namespace ulmo
