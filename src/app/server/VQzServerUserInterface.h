#pragma once

// The server edition's user interface, run in a language process of its own: the
// administration window, the shutdown dialog, the server's menus and their states, and the
// server's commands. Other tasks only post it application commands; the dialogs and menus
// are handled in its own process. What it shows and does goes through its host, the server
// application.

#include "app/server/VQzProgressNotification.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/base/VValueBag.h"
#include "platform/base/VSyncEvent.h"
#include "platform/emulation/MacMenus.h"
#include "platform/link/VSignal.h"

#include <atomic>
#include <functional>
#include <mutex>

class VQzDatabase;
class VQzMonitor;
class VQzTask;
namespace ulmo {
class VTask;
}

// What the interface asks of the server application.
class IServerUserInterfaceHost {
public:
	// The monitor window. ShowMonitorWindow makes it when none is open and shows it; false
	// when it could not be shown (then none is kept).
	virtual bool IsMonitorWindowOpen() = 0;
	virtual bool ShowMonitorWindow() = 0;
	virtual void CloseMonitorWindow() = 0;
	// The open process windows and the monitor window follow their data.
	virtual void RefreshWindows() = 0;
	// The server's shutdown progress shown while it runs; its operator's stop cancels it.
	virtual void FollowShutdownProgress() = 0;
	// The shutdown dialog for the current database, run as an ordinary dialog; the values
	// it was validated with, or false when it was cancelled.
	virtual bool RunShutdownDialog(ulmo::VValueBag& outValues) = 0;
	// The shutdown dialog open in the interface's process is cancelled; nothing without one.
	virtual void CancelShutdownDialog() = 0;
	// A server shutdown in inSeconds (0: once the last user has left), the users told inMessage.
	virtual void QuitWithMode(ulmo::sLONG inSeconds, const ulmo::VString& inMessage) = 0;
	// The server takes no new connection and waits for its users to leave.
	virtual void EnterWaitForDisconnection() = 0;
	// The database closes (its users told inMessage) and the next one opens.
	virtual void SwitchDatabase(const ulmo::VString& inMessage) = 0;
	// What decides the menus' states.
	virtual bool IsDatabaseOpen() = 0;
	virtual bool HasApplication() = 0;
	// The database's settings say the administration window opens once it has opened.
	virtual bool ShouldOpenAdministrationWindowAtStartup() = 0;
	// The restore of a backup archive the user chooses; inQuit: the command's flag.
	virtual void StartRestore(bool inQuit) = 0;
	virtual bool IsAnyWindowVisible() = 0;
	virtual bool IsInBackground() = 0;
	// Whether the service manager can be used and none of its operations runs; whether the
	// structure is installed as a service.
	virtual bool CanManageService() = 0;
	virtual bool IsStructureService() = 0;
	virtual void SetCommandEnabled(ulmo::sLONG inCommand, bool inEnabled) = 0;
	// A command the interface does not know; whether it was taken.
	virtual bool ExecuteCommand(ulmo::OsType inCode, ulmo::sLONG inParameter) = 0;

protected:
	~IServerUserInterfaceHost() = default;
};

class VQzServerUserInterface : public ulmo::IRefCountable {
public:
	enum EState : ulmo::sLONG { kCreated = 1, kRunning = 2, kLoopEnded = 3, kFinished = 4 };
	// The process type the quit sequence never stops.
	static constexpr ulmo::sLONG kProcessType = -15;
	// Ticks (1/60 s) that must pass between two idle updates of the menus.
	static constexpr ulmo::uLONG kMenuUpdateTicks = 30;
	// Menu numbers of the server's menu bar.
	static constexpr ulmo::uLONG kFileMenu = 1500;
	// The service commands (commands of no menu).
	static constexpr ulmo::sLONG kRegisterServiceCommand = -1;
	static constexpr ulmo::sLONG kUnregisterServiceCommand = -2;
	static constexpr ulmo::sLONG kUnregisterAllServicesCommand = -3;

	// inMonitor is the monitor whose window it opens (retained); inHost outlives it.
	VQzServerUserInterface(IServerUserInterfaceHost& inHost, VQzMonitor* inMonitor);
	~VQzServerUserInterface() override;
	VQzServerUserInterface(const VQzServerUserInterface&) = delete;
	VQzServerUserInterface& operator=(const VQzServerUserInterface&) = delete;

	// Makes the interface and starts its process; null when the process did not start.
	static VQzServerUserInterface* CreateServerUserInterface(IServerUserInterfaceHost& inHost, VQzMonitor* inMonitor);

	bool Start();
	// Kills the interface's process and returns once it has died.
	void Stop();
	bool IsRunning() const;
	ulmo::sLONG GetProcessNumber() const;
	EState GetState() const { return fState.load(); }
	// Unlocked once the interface's process has connected its signals: the database's
	// opening is announced after it, or it would go unheard.
	bool IsReady() const { return fReadyEvent.TryToLock(); }
	// Waits (yielding) until ready, the process gone or inMilliseconds passed; whether ready.
	bool WaitUntilReady(ulmo::sLONG inMilliseconds);

	// The open database (borrowed: it outlives the interface's use of it), null when none.
	void SetCurrentDatabase(VQzDatabase* inDatabase);
	VQzDatabase* GetCurrentDatabase() const;

	// Run in the interface's process at once; from another task, posted to it while it runs
	// (dropped otherwise). False when nothing was done or posted.
	bool RequestOpenMonitor();
	bool RequestCloseMonitor();
	bool RequestShutdownDialog();

	// Executes one application command in the current task; true for the codes it knows.
	bool ExecuteCommand(ulmo::OsType inCode, ulmo::sLONG inParameter);
	// The shutdown dialog's validation: with "timeout" a delayed shutdown; else, with the
	// option "rWaitForDisc1", the sleeping users dropped, then the database switched once the
	// others have left; else a shutdown once the last user has left.
	void OnShutdownValidated(const ulmo::VValueBag& inValues);
	// One idle pass at tick inNow: the windows refreshed, the icons of the operations that
	// started made and those of ended ones removed and, in front and more than
	// kMenuUpdateTicks after the last update, the menus' states. Whether the menus were
	// updated.
	bool IdleStep(ulmo::uLONG inNow);
	// An event came: the next idle pass updates the menus.
	void OnEvent() { fLastMenuUpdate = 0; }
	void UpdateMenuStates();

	// The clock of the idle passes (VSystem::GetCurrentTicks unless set).
	void SetTickSource(std::function<ulmo::uLONG()> inSource) { fTicks = std::move(inSource); }

private:
	void Main(VQzTask* inProcess);
	void RunLoop(VQzTask* inProcess);
	void ConnectSignals(ulmo::VTask* inTask);
	void DisconnectSignals();
	void OnDatabaseOpened();
	void OnDatabaseClosing();
	// Without a token of its own, the interface acts as the application process's user.
	void AdoptApplicationToken(VQzTask* inProcess);
	bool IsOwnTask() const;
	// The interface process gets the server's menu bar, bar 1 of the design menus (built here
	// when no one built them: then true, and they go with the loop).
	bool InstallServerMenuBar();
	bool Request(ulmo::OsType inCode);
	void OpenMonitor();
	void CloseMonitor();

	IServerUserInterfaceHost& fHost;
	ulmo::VRefPtr<VQzMonitor> fMonitor;
	VQzDatabase* fCurrentDatabase = nullptr;
	ulmo::VSyncEvent fReadyEvent;
	mutable std::mutex fLock;
	ulmo::sLONG fProcessNumber = -1;
	ulmo::VRefPtr<ulmo::VTask> fTask;
	std::atomic<EState> fState{ kCreated };
	std::atomic<bool> fStarted{ false };
	// Stop came before the process ran.
	std::atomic<bool> fStopRequested{ false };
	// The monitor's start signal is connected by an open that came before it.
	bool fWaitingForMonitor = false;
	ulmo::uLONG fLastMenuUpdate = 0;
	std::function<ulmo::uLONG()> fTicks;
	// The long operations' notification-area icons, while the loop runs.
	VQzServerActivityIcons fActivityIcons;
};
