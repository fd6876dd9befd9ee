#pragma once

// The maintenance centre's restore: the archive chosen on the restore page extracted into the
// page's folder by the process "RestoreProcess", the entries the user unchecked left out, the
// page's thermometer following it and its button stopping it; then, when asked, journals
// chosen one after the other integrated into the restored data file.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <vector>

class VQzTask;

// The request handed to the restore process.
class VBackupRestoreTaskParam final : public ulmo::IRefCountable {
public:
	bool fIntegrateLog = false;
	ulmo::VString fArchive;
	ulmo::VString fStructure; // the centre's structure, when the archive holds none
	ulmo::VString fDestination;
	std::vector<ulmo::VString> fExcluded;
};

// The restore process's body.
void RunMaintenanceRestoreTask(VQzTask* inProcess, ulmo::IRefCountable* inParameter);
// The reader's progress: while the centre shows its restore page, the page follows it and
// its stop cancels.
void ReportMaintenanceRestoreProgress(ulmo::sLONG inPhase, ulmo::uLONG8 inDone, ulmo::uLONG8 inTotal, bool* ioCancel);
// The process running a restore started from the centre, 0 when none.
ulmo::sLONG GetMaintenanceRestoreTaskNumber();
// Starts the restore process; its number, 0 when one runs already or it did not start.
ulmo::sLONG StartMaintenanceRestoreTask(VBackupRestoreTaskParam* inParameter);
