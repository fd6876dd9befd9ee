#include "app/server/VQzServerUserInterface.h"

#include "app/application/ApplicationActions.h"
#include "app/scheduler/VQzScheduler.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "database/opening/ApplicationDatabaseSignals.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/menus/DesignMenus.h"
#include "forms/menus/ProcessMenuBars.h"
#include "monitor/model/VQzMonitor.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VSecurityToken.h"
#include "runtime/windows/VQzCommand.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/WindowLayer.h"

#include <algorithm>
#include <cstdlib>

using namespace ulmo;

namespace {

constexpr sLONG kProcessNameList = 204;
constexpr sLONG kProcessNameItem = 1;
constexpr const char kDefaultProcessName[] = "Server User Interface";
// How long the loop waits for its next event (ticks).
constexpr double kEventWaitTicks = 6;

constexpr OsType kCloseMonitorCode = MakeOsType("ClMo");
constexpr OsType kOpenMonitorCode = MakeOsType("OpMo");
constexpr OsType kShutdownDialogCode = MakeOsType("DpCD");
constexpr OsType kRestoreCode = MakeOsType("rsbk");

// A menu item's state and when it is enabled.
struct MenuItemRule {
	uLONG fMenu;
	uLONG fItem;
	enum EWhen { kAvailable, kNotEnded, kAvailableWithApplication, kWithApplication } fWhen;
};

constexpr MenuItemRule kMenuItemRules[] = {
	{ 1502, 4, MenuItemRule::kAvailable },
	{ 1400, 22, MenuItemRule::kNotEnded },
	{ 1500, 18, MenuItemRule::kNotEnded },
	{ 1600, 12, MenuItemRule::kAvailableWithApplication },
	{ 1400, 5, MenuItemRule::kAvailable },
	{ 400, 13, MenuItemRule::kAvailable },
	{ 400, 14, MenuItemRule::kNotEnded },
	{ 401, 1, MenuItemRule::kAvailable },
	{ 1400, 12, MenuItemRule::kAvailable },
	{ 1400, 6, MenuItemRule::kAvailable },
	{ 1400, 7, MenuItemRule::kAvailable },
	{ 141, 4, MenuItemRule::kWithApplication },
};

// The items of the file menu that need a visible window.
constexpr uLONG kWindowItems[] = { 1, 4, 5, 6, 7, 8 };

} // namespace

VQzServerUserInterface::VQzServerUserInterface(IServerUserInterfaceHost& inHost, VQzMonitor* inMonitor)
	: fHost(inHost)
	, fMonitor(inMonitor)
	, fTicks([] { return VSystem::GetCurrentTicks(); })
{}

VQzServerUserInterface::~VQzServerUserInterface()
{
	DisconnectSignals();
}

VQzServerUserInterface* VQzServerUserInterface::CreateServerUserInterface(IServerUserInterfaceHost& inHost, VQzMonitor* inMonitor)
{
	auto* ui = new VQzServerUserInterface(inHost, inMonitor);
	if (!ui->Start()) {
		ui->Release();
		return nullptr;
	}
	return ui;
}

bool VQzServerUserInterface::Start()
{
	if (fStarted.exchange(true))
		return false;
	VString name;
	if (!GetListStringOrId(kProcessNameList, kProcessNameItem, name) || name.IsEmpty())
		name = VString(kDefaultProcessName);
	// The process keeps the interface alive until its entry returns.
	Retain();
	// The process shows its windows in the starting process's database.
	const sLONG number = NewLanguageProcess([this](VQzTask* inProcess, IRefCountable*) { Main(inProcess); Release(); }, 0, name, kProcessType, kProcessEngineContextOption | kProcessDatabaseContext | kProcessLanguageContext, nullptr);
	if (number <= 0) {
		Release();
		return false;
	}
	std::lock_guard<std::mutex> lock(fLock);
	if (fProcessNumber < 0 && fState.load() == kCreated)
		fProcessNumber = number;
	return true;
}

void VQzServerUserInterface::Stop()
{
	VRefPtr<VTask> task;
	{
		std::lock_guard<std::mutex> lock(fLock);
		task = fTask;
	}
	if (task && task.Get() == VTask::GetCurrent())
		return;
	VQzScheduler* scheduler = VQzScheduler::Get();
	if (!task) {
		// Started but not yet run: its entry returns at once, and the host is not used after.
		fStopRequested.store(true);
		if (!fStarted.load() || GetProcessNumber() <= 0)
			return;
		while (fState.load() != kFinished) {
			if (GetCurrentCooperativeProcess() || !scheduler)
				VTask::Sleep(10);
			else
				scheduler->RunWhile([this] { return fState.load() != kFinished; });
		}
		return;
	}
	task->Kill();
	while (task->GetState() < TS_DEAD) {
		if (GetCurrentCooperativeProcess() || !scheduler)
			task->WaitForDeath(1000);
		else
			scheduler->RunWhile([&task] { return task->GetState() < TS_DEAD; });
	}
}

bool VQzServerUserInterface::IsRunning() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fTask && fTask->GetState() == TS_RUNNING;
}

bool VQzServerUserInterface::WaitUntilReady(sLONG inMilliseconds)
{
	const uLONG deadline = VSystem::GetTickCount() + uLONG(std::max<sLONG>(0, inMilliseconds));
	while (!IsReady() && fState.load() != kFinished && sLONG(VSystem::GetTickCount() - deadline) < 0) {
		if (IsOwnTask())
			return false;
		VTask::Sleep(10);
	}
	return IsReady();
}

void VQzServerUserInterface::SetCurrentDatabase(VQzDatabase* inDatabase)
{
	std::lock_guard<std::mutex> lock(fLock);
	fCurrentDatabase = inDatabase;
}

VQzDatabase* VQzServerUserInterface::GetCurrentDatabase() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fCurrentDatabase;
}

sLONG VQzServerUserInterface::GetProcessNumber() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fProcessNumber;
}

bool VQzServerUserInterface::IsOwnTask() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fTask && fTask.Get() == VTask::GetCurrent();
}

bool VQzServerUserInterface::Request(OsType inCode)
{
	if (IsOwnTask())
		return ExecuteCommand(inCode, 0);
	if (fState.load() != kRunning)
		return false;
	const sLONG number = GetProcessNumber();
	return number > 0 && PostCommandToProcess(number, inCode, 0, 0);
}

bool VQzServerUserInterface::RequestOpenMonitor()
{
	return Request(kOpenMonitorCode);
}

bool VQzServerUserInterface::RequestCloseMonitor()
{
	return Request(kCloseMonitorCode);
}

bool VQzServerUserInterface::RequestShutdownDialog()
{
	return Request(kShutdownDialogCode);
}

void VQzServerUserInterface::Main(VQzTask* inProcess)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fProcessNumber = inProcess->GetNumber();
		fTask = VRefPtr<VTask>(inProcess->GetTask());
	}
	if (!fStopRequested.load())
		RunLoop(inProcess);
	std::lock_guard<std::mutex> lock(fLock);
	fState.store(kFinished);
}

void VQzServerUserInterface::ConnectSignals(VTask* inTask)
{
	if (fMonitor)
		fMonitor->GetStopSignal().Connect(this, inTask, [this] { CloseMonitor(); });
	GetDatabaseOpenedSignal().Connect(this, inTask, [this] { OnDatabaseOpened(); });
	GetDatabaseClosingSignal().Connect(this, inTask, [this](const VRefPtr<VValueBag>&, const VRefPtr<VDatabaseStartupParameters>&, bool*) { OnDatabaseClosing(); });
}

void VQzServerUserInterface::DisconnectSignals()
{
	if (fMonitor) {
		fMonitor->GetStopSignal().Disconnect(this);
		fMonitor->GetStartedSignal().Disconnect(this);
	}
	GetDatabaseOpenedSignal().Disconnect(this);
	GetDatabaseClosingSignal().Disconnect(this);
}

void VQzServerUserInterface::OnDatabaseOpened()
{
	if (fHost.ShouldOpenAdministrationWindowAtStartup())
		OpenMonitor();
}

void VQzServerUserInterface::OnDatabaseClosing()
{
	fHost.CancelShutdownDialog();
	CloseMonitor();
	SetCurrentDatabase(nullptr);
	if (VQzTask* process = GetCurrentProcessContext())
		process->SetSecurityToken(nullptr);
}

void VQzServerUserInterface::AdoptApplicationToken(VQzTask* inProcess)
{
	if (!inProcess || !fHost.IsDatabaseOpen() || !GetCurrentDatabase())
		return;
	VRefPtr<VSecurityToken> own(inProcess->GetSecurityToken(), false);
	if (own)
		return;
	VRefPtr<VQzTask> application(FindProcessByNumber(1), false);
	VRefPtr<VSecurityToken> token(application ? application->GetSecurityToken() : nullptr, false);
	if (token)
		inProcess->SetSecurityToken(token.Get());
}

void VQzServerUserInterface::RunLoop(VQzTask* inProcess)
{
	fState.store(kRunning);
	VTask* task = VTask::GetCurrent();
	ConnectSignals(task);
	fReadyEvent.Unlock();
	fLastMenuUpdate = 0;
	// The icons' pictures are the internal dialogs database's.
	(void)VQzDatabase_dialqz::Get();
	fActivityIcons.StartWatching();
	const bool builtMenus = InstallServerMenuBar();
	CheckFrontWindowNow();
	VQzScheduler* scheduler = VQzScheduler::Get();
	while (fState.load() == kRunning && task->GetState() < TS_DYING && scheduler) {
		AdoptApplicationToken(inProcess);
		VSystemEvent event;
		if (scheduler->GetNextProcessEvent(kEventWaitTicks, event)) {
			if (event.fKind == sLONG(kCommandEventKind)) {
				const VQzCommand command = GetEventCommand(event);
				ExecuteCommand(command.fCode, command.fLongParameter);
			} else if (!DispatchEventToDialogDelegate(event)) {
				(void)DispatchEventToEntryContext(event);
			}
			OnEvent();
		} else if (!task->IsAnyMessagePending()) {
			IdleStep(fTicks());
		}
		task->ExecuteMessages(true);
	}
	// The window does not outlive the interface's process.
	fActivityIcons.StopWatching();
	if (builtMenus) {
		SetCurrentProcessMenuBar(nullptr);
		DisposeDesignMenus();
	}
	CloseMonitor();
	DisconnectSignals();
	fWaitingForMonitor = false;
	fState.store(kLoopEnded);
}

bool VQzServerUserInterface::InstallServerMenuBar()
{
	const bool build = !GetDesignMenuBar(1);
	if (build && !BuildDesignMenus())
		return false;
	SetCurrentProcessMenuBar(GetDesignMenuBar(1));
	(void)SelectDesignMenuBar(1);
	// The interface is the server's front process: its bar is the one shown.
	if (VQzScheduler* scheduler = VQzScheduler::Get())
		scheduler->InstallProcessMenuBar(GetProcessNumber());
	return build;
}

void VQzServerUserInterface::OpenMonitor()
{
	if (fHost.IsMonitorWindowOpen()) {
		fHost.ShowMonitorWindow();
		return;
	}
	if (!fMonitor)
		return;
	if (fMonitor->IsStarted()) {
		fHost.ShowMonitorWindow();
		return;
	}
	// Shown once the monitor has started; later opens meanwhile wait for the same start.
	if (fWaitingForMonitor)
		return;
	fWaitingForMonitor = true;
	fMonitor->GetStartedSignal().Connect(this, VTask::GetCurrent(), [this] {
		fMonitor->GetStartedSignal().Disconnect(this);
		fWaitingForMonitor = false;
		OpenMonitor();
	});
}

void VQzServerUserInterface::CloseMonitor()
{
	if (fHost.IsMonitorWindowOpen())
		fHost.CloseMonitorWindow();
}

bool VQzServerUserInterface::ExecuteCommand(OsType inCode, sLONG inParameter)
{
	switch (inCode) {
	case kCloseMonitorCode:
		CloseMonitor();
		return true;
	case kOpenMonitorCode:
		OpenMonitor();
		return true;
	case kShutdownDialogCode: {
		VValueBag values;
		if (fHost.RunShutdownDialog(values))
			OnShutdownValidated(values);
		return true;
	}
	case kRestoreCode:
		fHost.StartRestore(inParameter != 0);
		return true;
	default:
		return fHost.ExecuteCommand(inCode, inParameter);
	}
}

void VQzServerUserInterface::OnShutdownValidated(const VValueBag& inValues)
{
	VString message;
	inValues.GetString("message", message);
	sLONG timeout = 0;
	if (inValues.GetLong("timeout", timeout)) {
		fHost.QuitWithMode(timeout, message);
		return;
	}
	VString option;
	if (inValues.GetString("option", option) && option.ToUTF8() == "rWaitForDisc1") {
		fHost.EnterWaitForDisconnection();
		fHost.SwitchDatabase(message);
		return;
	}
	// Waiting for every client to leave: the server stops once the last has gone.
	fHost.QuitWithMode(0, message);
}

bool VQzServerUserInterface::IdleStep(uLONG inNow)
{
	fHost.RefreshWindows();
	fHost.FollowShutdownProgress();
	fActivityIcons.Idle();
	if (fHost.IsInBackground())
		return false;
	const sLONG elapsed = sLONG(inNow - fLastMenuUpdate);
	if (std::abs(elapsed) <= sLONG(kMenuUpdateTicks))
		return false;
	UpdateMenuStates();
	fLastMenuUpdate = inNow;
	return true;
}

void VQzServerUserInterface::UpdateMenuStates()
{
	const bool notEnded = fState.load() != kLoopEnded;
	const bool available = notEnded && fHost.IsDatabaseOpen();
	const bool application = fHost.HasApplication();
	if (!fHost.IsAnyWindowVisible())
		for (uLONG item : kWindowItems)
			fHost.SetCommandEnabled(MakeMenuCommand(int16_t(kFileMenu), int16_t(item)), false);
	for (const MenuItemRule& rule : kMenuItemRules) {
		bool enabled = false;
		switch (rule.fWhen) {
		case MenuItemRule::kAvailable: enabled = available; break;
		case MenuItemRule::kNotEnded: enabled = notEnded; break;
		case MenuItemRule::kAvailableWithApplication: enabled = available && application; break;
		case MenuItemRule::kWithApplication: enabled = application; break;
		}
		fHost.SetCommandEnabled(MakeMenuCommand(int16_t(rule.fMenu), int16_t(rule.fItem)), enabled);
	}
	const bool services = fHost.CanManageService() && application;
	const bool registered = services && fHost.IsStructureService();
	fHost.SetCommandEnabled(kRegisterServiceCommand, services && !registered);
	fHost.SetCommandEnabled(kUnregisterServiceCommand, registered);
	fHost.SetCommandEnabled(kUnregisterAllServicesCommand, services);
}
