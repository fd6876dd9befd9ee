#pragma once

// The delegate of a monitor on the program that serves the database: it acts on the server
// (IMonitorServer) and the processes directly, and runs verifications in a task of their own,
// one exclusive maintenance action at a time. The tool's end comes back as a message to the
// task the action named (the monitor's).

#include "database/maintenance/GenericDataTools.h"
#include "monitor/delegates/IQzMonitorDelegate.h"
#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/link/VSignal.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ulmo {
class VBackupScheduler;
class VTime;
class VValueBag;
}
class VQzServerDataController;

// A data tool's progress into the monitor's progress value: the run's title and its
// percentage as the figure, from an unknown end at the start to idle at its end.
class VDataToolsMonitorProgress final : public IDataToolsProgressMethod {
public:
	VDataToolsMonitorProgress(VValueController_ProgressIndicator* inProgress, const ulmo::VString& inTitle);
	~VDataToolsMonitorProgress() override;
	ulmo::sLONG Call(ulmo::sLONG inKind, ulmo::sLONG inPhase, const ulmo::VString& inText, ulmo::sLONG inNumber, ulmo::sLONG inNumber2) override;
	// The run ended, however it ended.
	void End();

private:
	ulmo::VRefPtr<VValueController_ProgressIndicator> fProgress;
	bool fEnded = false;
};

// Compacts the data file into a dated folder beside it (the compaction folder's name and the
// local time), the copy named "_" and the data file's name, with a dated log: the copy's path,
// or empty when the folder could not be made or the compaction failed or was cancelled (the
// data file is left as it was). Run while nothing has the data file open.
std::string CompactIntoDatedFolder(const std::string& inStructurePath, const std::string& inDataPath);
// The last compaction this program made of a data file or into one (the copy it serves
// after the restart): its status (0 when the copy was made, else the run's error number)
// and time; false (status -1, a cleared time) when none was made.
bool GetLastCompaction(const std::string& inDataPath, ulmo::sLONG& outStatus, ulmo::VTime& outTime);

// The status a verification's run leaves as the database's last: 0 when it found nothing,
// the run's error number when it failed, kVerificationFoundErrors when it reported damage.
constexpr ulmo::sLONG kVerificationFoundErrors = 1;
ulmo::sLONG VerificationStatus(const GenericDataTools& inTool, ulmo::VError inError);

class VQzMonitorLocalDelegate;

// What the task that runs a verification is handed: the tool (the run's own), the delegate
// that started it, which is told the end, and the progress the run reports to. (A
// compaction runs while the server restarts, not in a task of its own.)
class VTaskParams_MonitorVerifyTask final : public ulmo::IRefCountable {
public:
	VTaskParams_MonitorVerifyTask(std::shared_ptr<GenericDataTools> inTools, VQzMonitorLocalDelegate* inStarter, std::shared_ptr<VDataToolsMonitorProgress> inProgress);
	// The task's body: runs the tool, then emits the starter's completed signal.
	ulmo::sLONG Run();

private:
	~VTaskParams_MonitorVerifyTask() override;

	std::shared_ptr<GenericDataTools> fTools;
	ulmo::VRefPtr<VQzMonitorLocalDelegate> fStarter;
	std::shared_ptr<VDataToolsMonitorProgress> fProgress;
};

class VQzMonitorLocalDelegate final : public IQzMonitorDelegate {
public:
	explicit VQzMonitorLocalDelegate(VQzMonitor* inMonitor);

	void SetMonitor(VQzMonitor* inMonitor) override;

	void DoPublishStartStop(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) override;
	void DoSQLStartStop(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) override;
	void DoHTTPStartStop(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) override;
	void DoWebStartStop(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) override;
	void DoSOAPStartStop(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) override;
	void DoHTTPClearCache(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) override;
	void DoVerifyRecords(ulmo::VTask* inTask) override;
	void DoVerifyApplication(ulmo::VTask* inTask) override;
	void GetVerifyLog(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask, ulmo::VFile** outLog) override;
	void DoCompactRecords(ulmo::VTask* inTask, ulmo::VValueBag* inOptions) override;
	void GetCompactLog(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask, ulmo::VFile** outLog) override;
	void DoRestartServer(IMonitorServer* inServer, ulmo::VValueBag* inOptions) override;
	void DoBackupRecords(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) override;
	void DoRequestLogStartStop(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) override;
	void GetRequestLog(bool inFlag, VValueController_ProgressIndicator* inProgress, ulmo::VTask* inTask) override;
	void DoUsersMessage(IMonitorServer* inServer, ulmo::VValueBag* inOptions) override;
	void DoUsersDisconnect(IMonitorServer* inServer, ulmo::VValueBag* inSelection) override;
	void DoProcessKill(IMonitorServer* inServer, ulmo::VValueBag* inSelection) override;
	void DoProcessPause(IMonitorServer* inServer, ulmo::VValueBag* inSelection) override;
	void DoProcessRun(IMonitorServer* inServer, ulmo::VValueBag* inSelection) override;
	void DoProcessDebug(IMonitorServer* inServer, ulmo::VValueBag* inSelection) override;
	bool IsLocal() const override { return true; }
	bool IsRemote() const override { return false; }
	// A compaction or restart waiting for the server's shutdown ends when that shutdown is
	// cancelled.
	bool GetRunningAction(ulmo::sLONG* outAction) override;

	// Emitted by the tool's task when a verification has run (the tool, owned by the
	// completion, and the action's options).
	ulmo::VSignalT_2<std::shared_ptr<GenericDataTools>, ulmo::VRefPtr<ulmo::VValueBag>>& GetCompletedSignal() { return fCompleted; }

private:
	~VQzMonitorLocalDelegate() override;

	// Marks the exclusive action as running; false when one runs already.
	bool TakeExclusive(ulmo::sLONG inAction);
	void EndExclusive();
	// The message and timeout of a compaction's or restart's options.
	static void ReadShutdownOptions(const ulmo::VValueBag* inOptions, std::optional<ulmo::VString>& outMessage, std::optional<ulmo::sLONG>& outTimeout);
	void StartVerification(ulmo::sLONG inAction, ulmo::VTask* inTask);
	void OnToolCompleted(const std::shared_ptr<GenericDataTools>& inTool, const ulmo::VValueBag* inResult);
	// The monitor numbers of a selection bag's "IDs".
	static std::vector<ulmo::sLONG> SelectedIDs(const ulmo::VValueBag* inSelection);
	VQzServerDataController* RetainDataController() const;
	// The backup the scheduler runs for 10: its start and end reach the progress value, its
	// end the running action.
	void WatchBackups(ulmo::VBackupScheduler& ioScheduler);
	void OnBackupStarted();
	void OnBackupEnded();

	ulmo::VCriticalSection fLock;
	bool fBusy = false;
	ulmo::sLONG fRunningAction = 0;
	// The compaction waits for this server's shutdown.
	IMonitorServer* fShutdownServer = nullptr;
	ulmo::VRefPtr<VQzMonitor> fMonitor;
	ulmo::VSignalT_2<std::shared_ptr<GenericDataTools>, ulmo::VRefPtr<ulmo::VValueBag>> fCompleted{ ulmo::VSignal::ESM_Asynchronous };
	struct VBackupWatch {
		explicit VBackupWatch(VQzMonitorLocalDelegate* inDelegate)
			: fDelegate(inDelegate)
		{}
		std::atomic<VQzMonitorLocalDelegate*> fDelegate;
		ulmo::VBackupScheduler* fScheduler = nullptr;
	};
	std::shared_ptr<VBackupWatch> fBackupWatch = std::make_shared<VBackupWatch>(this);
};
