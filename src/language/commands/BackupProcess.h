#pragma once

// The backup process of the application: the database's backup methods run in a language
// context, the last backup's path kept with the structure, and the process "BackupProcess" the
// periodic check starts when a scheduled backup is due.

#include "backup/run/BackupServerRequests.h"
#include "backup/run/VBackupRun.h"

class VDBLanguageContext;
class VQzDatabase;

// What a backup asks of the language: the database's backup methods run in the context, the
// last backup's path kept with the structure, the other processes let run.
class VLanguageBackupHost : public ulmo::IBackupRunHost {
public:
	VLanguageBackupHost(VDBLanguageContext* inContext, VQzDatabase* inDatabase)
		: fContext(inContext)
		, fDatabase(inDatabase)
	{}
	ulmo::sLONG RunBackupStartupMethod() override;
	void RunBackupShutdownMethod(ulmo::sLONG inValue) override;
	void StoreLastBackupPath(const ulmo::VString& inArchivePath) override;
	bool ReportBackupProgress(ulmo::sLONG inPhase, ulmo::uLONG8 inDone, ulmo::uLONG8 inTotal) override;
	bool WaitBeforeRetry(ulmo::sLONG inSeconds) override;

private:
	VDBLanguageContext* fContext;
	VQzDatabase* fDatabase;
};

// Starts "BackupProcess" over the host database; its number, 0 when none could be started.
ulmo::sLONG StartBackupProcess();
// One turn of the periodic backup check for the host database (the controller's idle work).
void RunBackupCheckTurn();

// The backup requests of a client of an application server, on the current process's server
// connection: the backup settings and the journal path are the server's.
ulmo::IBackupServer& GetClientBackupServer();
