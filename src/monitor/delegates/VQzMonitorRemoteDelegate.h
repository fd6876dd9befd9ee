#pragma once

// The delegate of a monitor on a client of a remote server: each action goes to the server
// as a monitor request (85), whose handler runs it with the server's local delegate; the
// server's maintenance and request logs are brought into the client's own logs folder.
// Requests travel on the current process's server connection (MakeServerRequest).

#include "monitor/delegates/IQzMonitorDelegate.h"
#include "monitor/delegates/MonitorServer.h"

#include <functional>

namespace ulmo {
class VStream;
}

// How the client's monitor brings a server's log file home.
class IMonitorLogDownloads {
public:
	// The client's logs folder, made when asked; empty when there is none.
	virtual std::string GetLogsFolder(bool inCreate) = 0;
	// Copies the server's log of that name into the logs folder; false when it could not.
	virtual bool DownloadLog(const std::string& inName, const ulmo::VTime& inModified) = 0;

protected:
	~IMonitorLogDownloads() = default;
};

// A log file as the server describes it; equal when name, times and sizes are.
struct VRemoteLogFile {
	std::string fName;
	ulmo::sLONG8 fModified = 0; // milliseconds since 1970
	ulmo::sLONG8 fDataSize = 0;
	ulmo::sLONG8 fResourceSize = 0;
	bool operator==(const VRemoteLogFile& inOther) const = default;
};

// Whether the server's request logs must be fetched: every one when fewer than two are
// local, else when any of the server's has no equal among the local ones.
bool MustDownloadRequestLogs(const std::vector<VRemoteLogFile>& inServer, const std::vector<VRemoteLogFile>& inLocal);

class VQzMonitorRemoteDelegate final : public IQzMonitorDelegate {
public:
	// inDownloads (borrowed, may be null: no log comes home) outlives the delegate.
	VQzMonitorRemoteDelegate(VQzMonitor* inMonitor, IMonitorLogDownloads* inDownloads);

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
	bool IsLocal() const override { return false; }
	bool IsRemote() const override { return true; }
	bool GetRunningAction(ulmo::sLONG* outAction) override;
	// Asks the server to stop the progress the user interrupted.
	void SendAbortProgress();

private:
	~VQzMonitorRemoteDelegate() override;

	// Sends one action; true when it went and the server answered status 0, after which
	// inReadAnswer (when given) reads the rest of the reply.
	bool SendAction(ulmo::sLONG inAction, ulmo::sLONG inArgument, const ulmo::VValueBag* inBag, const std::function<void(ulmo::VStream&)>& inReadAnswer = {});
	void SendWithProgress(ulmo::sLONG inAction, VValueController_ProgressIndicator* inProgress);
	void GetLog(ulmo::sLONG inAction, ulmo::VFile** outLog);

	ulmo::VRefPtr<VQzMonitor> fMonitor;
	IMonitorLogDownloads* fDownloads;
};
