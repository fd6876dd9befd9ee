#pragma once

// The administration window of a client, on a language process of its own: the task object
// starts the process, which shows the window once the monitor has started, feeds its idle
// step between events and answers the commands that show and close it ("OpMo", "CLOS",
// "ClMo"), until a close ends the process. Closing the window with its close box leaves the
// process waiting: "OpMo" builds a new window. The server runs its window in its own
// interface process instead.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

#include <atomic>
#include <mutex>

namespace ulmo {
class VTask;
}
class VQzDatabase;
class VQzMonitor;
class VQzTask;

class VQzMonitorDialogTask : public ulmo::IRefCountable {
public:
	// inDatabase, the remote database administered, outlives the task.
	explicit VQzMonitorDialogTask(VQzDatabase* inDatabase);
	VQzMonitorDialogTask(const VQzMonitorDialogTask&) = delete;
	VQzMonitorDialogTask& operator=(const VQzMonitorDialogTask&) = delete;

	// The process's run: the window shown, then its events and idle passes until the process
	// is killed.
	void Run(VQzTask* inProcess);
	// Starts the monitor and shows the window: from another task, "OpMo" is posted to the
	// window's process; on it, once the monitor has started.
	void ShowWindow();
	// "OpMo", "CLOS" and "ClMo"; any other command goes to the application. Whether handled.
	bool HandleCommand(ulmo::OsType inCode, ulmo::sLONG inParameter);
	// Once: the monitor released and the window's process killed.
	void StartClose();
	bool IsClosing() const { return fClosing.load(); }

	// 0 before the process runs.
	ulmo::sLONG GetProcessNumber() const;
	bool IsTaskRunning() const;
	bool IsOwnTask() const;

private:
	~VQzMonitorDialogTask() override;
	void OnMonitorStarted();
	void OnMonitorStopped();
	void KillTask();

	VQzDatabase* const fDatabase;
	mutable std::mutex fLock;
	ulmo::sLONG fProcessNumber = 0;
	ulmo::VRefPtr<ulmo::VTask> fTask;
	std::atomic<bool> fClosing{ false };
	// The monitor whose stop signal the run connected, disconnected from at its end.
	ulmo::VRefPtr<VQzMonitor> fConnectedMonitor;
	ulmo::VRefPtr<VQzMonitor> fWaitedMonitor;
};

// What the new process is handed: the task object it runs (not retained here).
class VQzMonitorDialogTask_Parameters : public ulmo::IRefCountable {
public:
	explicit VQzMonitorDialogTask_Parameters(VQzMonitorDialogTask* inTask)
		: fDialogTask(inTask)
	{}
	VQzMonitorDialogTask* fDialogTask;
};

// The window on the current database's server: false without a current database or for a
// local one. A window whose process runs is shown (true while its task object exists);
// otherwise a new process shows it.
bool OpenAdministrationWindow();
// The same for inDatabase (the current database when null).
bool OpenAdministrationWindowFor(VQzDatabase* inDatabase);
// The entry of the window's process.
void MonitorDialogProcessMain(VQzTask* inProcess, ulmo::IRefCountable* inParameters);
// Before the connection to the server ends: the window closed and, with inWait and from
// another task, waited for (5 s at most, the monitor's stop included).
void CloseAdministrationWindow(bool inWait);
// After a change of user: the window closes when the monitor is no longer available.
void RequestAdministrationWindowClose();
// The window's task object while its process exists (not retained), else null.
VQzMonitorDialogTask* GetMonitorDialogTask();
// inServedDatabase: the database the server application serves, null when this program is
// no server. Whether its settings say the window opens at the start
// ("open_admin_window_at_startup" under "com.qz/server/misc").
bool ShouldOpenAdministrationWindowAtStartup(const VQzDatabase* inServedDatabase);
