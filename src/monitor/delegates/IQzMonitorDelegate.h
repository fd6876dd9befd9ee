#pragma once

// How the monitor carries out the administration actions: on the program that serves the
// database (the local delegate) or, from a client, by sending each one to the server as a
// monitor request (the remote delegate). The monitor owns one, made when it starts, and calls
// it in its own task. Only IsLocal, IsRemote and GetRunningAction answer anything: the checks
// made before an operation are the action entry's, and an operation reports no failure.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

namespace ulmo {
class VFile;
class VTask;
class VValueBag;
}
class IMonitorServer;
class VQzMonitor;
class VValueController_ProgressIndicator;

class IQzMonitorDelegate : public ulmo::IRefCountable {
public:
	// Attaches the delegate to its monitor (retained; null detaches).
	virtual void SetMonitor(VQzMonitor* inMonitor) = 0;

	// The services; the first argument is always true and read by no delegate. inProgress is
	// the monitor's progress value, whose number names the action's display.
	virtual void DoPublishStartStop(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) = 0;
	virtual void DoSQLStartStop(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) = 0;
	virtual void DoHTTPStartStop(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) = 0;
	virtual void DoWebStartStop(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) = 0;
	virtual void DoSOAPStartStop(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) = 0;
	virtual void DoHTTPClearCache(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) = 0;

	// The maintenance; a verification or compaction runs in a process of its own and tells
	// inTask (when given) of its end.
	virtual void DoVerifyRecords(ulmo::VTask* inTask) = 0;
	virtual void DoVerifyApplication(ulmo::VTask* inTask) = 0;
	// outLog is null on entry; it gets the newest log (retained) when there is one.
	virtual void GetVerifyLog(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask, ulmo::VFile** outLog) = 0;
	// inOptions: "message", "timeout" (seconds); "IsRemoteAction" and "RemoteUserUUID" for a
	// remote administrator's request.
	virtual void DoCompactRecords(ulmo::VTask* inTask, ulmo::VValueBag* inOptions) = 0;
	virtual void GetCompactLog(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask, ulmo::VFile** outLog) = 0;
	virtual void DoRestartServer(IMonitorServer* inServer, ulmo::VValueBag* inOptions) = 0;
	virtual void DoBackupRecords(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) = 0;
	virtual void DoRequestLogStartStop(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) = 0;
	virtual void GetRequestLog(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) = 0;

	// The selection bag's "IDs" holds the monitor's numbers of the chosen users or processes,
	// separated by single spaces; numbers that name nothing of the kind are skipped.
	virtual void DoUsersMessage(IMonitorServer* inServer, ulmo::VValueBag* inOptions) = 0;
	virtual void DoUsersDisconnect(IMonitorServer* inServer, ulmo::VValueBag* inSelection) = 0;
	virtual void DoProcessKill(IMonitorServer* inServer, ulmo::VValueBag* inSelection) = 0;
	virtual void DoProcessPause(IMonitorServer* inServer, ulmo::VValueBag* inSelection) = 0;
	virtual void DoProcessRun(IMonitorServer* inServer, ulmo::VValueBag* inSelection) = 0;
	virtual void DoProcessDebug(IMonitorServer* inServer, ulmo::VValueBag* inSelection) = 0;

	virtual bool IsLocal() const = 0;
	virtual bool IsRemote() const = 0;
	// Whether an exclusive maintenance action runs; outAction (when given) gets its code, 0
	// when none.
	virtual bool GetRunningAction(ulmo::sLONG* outAction) = 0;

protected:
	~IQzMonitorDelegate() override = default;
};
