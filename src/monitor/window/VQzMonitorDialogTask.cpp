/*
 * Runs the administration window on a process of its own and lets other tasks show and close it.
 * OpenAdministrationWindowFor publishes the one task object in sDialogTask and starts the process,
 * whose entry calls Run; its loop takes events, monitor steps and the window's idle pass in turn
 * until the task is dying. Another task shows the window by a posted command, which ends in
 * ShowWindow on the right task, and closes it through StartClose. sTaskLock guards the published
 * pointer, while fLock guards the process number and the task.
 */
#include "monitor/window/VQzMonitorDialogTask.h"

#include "database/application/ApplicationEvents.h"
#include "database/application/VQzDatabase.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/entry/FormInputRuns.h"
#include "monitor/model/VQzMonitor.h"
#include "monitor/window/VQzMonitorDialog.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "platform/base/VValueBag.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "security/VSecurityManager.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/VQzCommand.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"

using namespace ulmo;

namespace {

constexpr OsType kOpenMonitorCode = MakeOsType("OpMo");
constexpr OsType kCloseCode = MakeOsType("CLOS");
constexpr OsType kCloseMonitorCode = MakeOsType("ClMo");
// The longest wait for the process's next event, in ticks: the window refreshes once a second.
constexpr double kEventWaitTicks = 10;
// The waits of a close: the whole, and each step.
constexpr uLONG kCloseWaitMilliseconds = 5000;
// After each step the waiting loop looks again whether the process or the monitor is gone, so a
// close that ends early is noticed without using up the whole time.
constexpr sLONG kCloseWaitStep = 250;

std::mutex sTaskLock;
VQzMonitorDialogTask* sDialogTask = nullptr; // the process's; not owned

// The reference is taken under the lock, so the object outlives the call even if its process ends
// and gives up the creation reference meanwhile.
VRefPtr<VQzMonitorDialogTask> RetainDialogTask()
{
	std::lock_guard<std::mutex> lock(sTaskLock);
	return VRefPtr<VQzMonitorDialogTask>(sDialogTask);
}

// The signed difference stays right when the tick counter wraps: with the deadline at 0x00000100
// and the counter at 0xFFFFFF00 it is -512, still before.
bool IsBefore(uLONG inDeadline)
{
	return sLONG(VSystem::GetTickCount() - inDeadline) < 0;
}

} // namespace

VQzMonitorDialogTask::VQzMonitorDialogTask(VQzDatabase* inDatabase)
	: fDatabase(inDatabase)
{}

VQzMonitorDialogTask::~VQzMonitorDialogTask()
{
	VSecurityManager::GetCurrentUserChangedSignal().Disconnect(this);
	if (fConnectedMonitor)
		fConnectedMonitor->GetStopSignal().Disconnect(this);
	if (fWaitedMonitor)
		fWaitedMonitor->GetStartedSignal().Disconnect(this);
}

sLONG VQzMonitorDialogTask::GetProcessNumber() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fProcessNumber;
}

bool VQzMonitorDialogTask::IsTaskRunning() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fTask && fTask->GetState() == TS_RUNNING;
}

bool VQzMonitorDialogTask::IsOwnTask() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fTask && fTask.Get() == VTask::GetCurrent();
}

// The task is copied out so that Kill runs without fLock held. A task that is already dying is
// left alone, so repeated calls do no harm.
void VQzMonitorDialogTask::KillTask()
{
	VRefPtr<VTask> task;
	{
		std::lock_guard<std::mutex> lock(fLock);
		task = fTask;
	}
	if (task && task->GetState() < TS_DYING)
		task->Kill();
}

void VQzMonitorDialogTask::Run(VQzTask* inProcess)
{
	VTask* task = inProcess->GetTask();
	{
		std::lock_guard<std::mutex> lock(fLock);
		fProcessNumber = inProcess->GetNumber();
		fTask = VRefPtr<VTask>(task);
	}
	// Only one window may exist in the program, so a second run leaves before it has connected any
	// signal.
	if (VQzMonitorDialog::Get())
		return;
	fConnectedMonitor = VRefPtr<VQzMonitor>(GetMonitor());
	fConnectedMonitor->GetStopSignal().Connect(this, task, [this] { OnMonitorStopped(); });
	// A new user of the application (this process took its token) may no longer administer.
	VSecurityManager::GetCurrentUserChangedSignal().Connect(this, task, [this] {
		if (fClosing.load())
			return;
		// Availability is updated first, because RequestAdministrationWindowClose decides by it
		// whether to close.
		fConnectedMonitor->UpdateAvailability(nullptr);
		RequestAdministrationWindowClose();
	});
	ShowWindow();
	while (task->GetState() < TS_DYING) {
		// The page's actions and the monitor's signals run between events.
		(void)task->ExecuteMessages();
		VQzEvent event;
		// Commands go to HandleCommand; another event is offered to the dialogs first and reaches
		// the entry context only if they decline it.
		if (ProcessEventsSlot().Get().GetNextProcessEvent(kEventWaitTicks, event)) {
			if (event.fKind == sLONG(kCommandEventKind)) {
				const VQzCommand command = GetEventCommand(event);
				(void)HandleCommand(command.fCode, command.fLongParameter);
			} else if (!DispatchEventToDialogDelegate(event)) {
				(void)DispatchEventToEntryContext(event);
			}
		} else {
			StepRegisteredDialogsOfProcess();
		}
		// This process is the remote monitor's task: its polls run here, on their own clock.
		RunMonitorStep();
		// The window is looked up anew on each pass, since an event or its own idle step may have
		// deleted it.
		if (VQzMonitorDialog* window = VQzMonitorDialog::Get())
			window->Idle();
	}
	// The window goes before the monitor is released, as it holds a reference of its own.
	// StartClose then matters when the task was killed without a close; after one it does nothing.
	if (VQzMonitorDialog* window = VQzMonitorDialog::Get())
		window->CloseWindow();
	StartClose();
	VSecurityManager::GetCurrentUserChangedSignal().Disconnect(this);
	// The monitor it connected to, never a new singleton; the released monitor stops here,
	// in its task.
	fConnectedMonitor->GetStopSignal().Disconnect(this);
	if (fConnectedMonitor->GetState() == VQzMonitor::kStateStopping)
		fConnectedMonitor->Step();
	fConnectedMonitor = nullptr;
	if (fWaitedMonitor) {
		fWaitedMonitor->GetStartedSignal().Disconnect(this);
		fWaitedMonitor = nullptr;
	}
}

// Clearing fClosing lets a later StartClose work again. On the window's own task a shown window
// comes to the front, a started monitor gets a new window, and otherwise the monitor's start
// signal is awaited and leads back here.
void VQzMonitorDialogTask::ShowWindow()
{
	fClosing.store(false);
	StartMonitorForDatabase(fDatabase);
	if (!IsOwnTask()) {
		if (IsTaskRunning())
			(void)ApplicationEventsSlot().Get().PostApplicationCommand(GetProcessNumber(), kOpenMonitorCode);
		return;
	}
	if (VQzMonitorDialog* shown = VQzMonitorDialog::Get()) {
		(void)shown->Show(true);
		return;
	}
	VQzMonitor* monitor = GetMonitor();
	if (monitor->IsStarted()) {
		VQzTask* process = GetCurrentProcessContext();
		monitor->Retain(); // the window's
		auto* window = new VQzMonitorDialog(monitor);
		window->SetPageContext(process ? process->GetLanguageContext() : nullptr);
		// CloseWindow deletes the window, so the pointer must not be used after it.
		if (!window->Show(true) || !window->GetPage())
			window->CloseWindow();
		return;
	}
	// Built once the monitor has started, which this process's next step does.
	if (fWaitedMonitor)
		return;
	// A set fWaitedMonitor also marks the wait as under way, so further requests to show the
	// window do not connect the signal twice.
	fWaitedMonitor = VRefPtr<VQzMonitor>(monitor);
	fWaitedMonitor->GetStartedSignal().Connect(this, VTask::GetCurrent(), [this] { OnMonitorStarted(); });
}

void VQzMonitorDialogTask::OnMonitorStarted()
{
	// The wait is dropped before ShowWindow, which could otherwise not begin a new one if the
	// monitor were no longer started.
	if (fWaitedMonitor) {
		fWaitedMonitor->GetStartedSignal().Disconnect(this);
		fWaitedMonitor = nullptr;
	}
	ShowWindow();
}

void VQzMonitorDialogTask::OnMonitorStopped()
{
	StartClose();
	// Called again because StartClose returns early when a close has already begun.
	KillTask();
}

bool VQzMonitorDialogTask::HandleCommand(OsType inCode, sLONG inParameter)
{
	switch (inCode) {
	case kCloseCode:
	case kCloseMonitorCode:
		StartClose();
		return true;
	case kOpenMonitorCode:
		ShowWindow();
		return true;
	default: {
		VQzCommand command;
		command.fCode = inCode;
		command.fLongParameter = inParameter;
		ApplicationEventsSlot().Get().HandleApplicationCommand(MakeCommandEvent(command));
		return false;
	}
	}
}

void VQzMonitorDialogTask::StartClose()
{
	// Of several tasks closing at once, just the first gets past the exchange. It releases the
	// monitor before the kill, so that the end of Run can find it stopping and step it there.
	if (fClosing.exchange(true))
		return;
	(void)ReleaseMonitor();
	KillTask();
}

// --- Entry points

VQzMonitorDialogTask* GetMonitorDialogTask()
{
	// The result holds no reference: compare it or test it for null, but call through
	// RetainDialogTask from other tasks.
	std::lock_guard<std::mutex> lock(sTaskLock);
	return sDialogTask;
}

bool OpenAdministrationWindow()
{
	return OpenAdministrationWindowFor(nullptr);
}

bool OpenAdministrationWindowFor(VQzDatabase* inDatabase)
{
	VQzDatabase* database = inDatabase ? inDatabase : VQzDatabase::GetHostDatabase();
	if (!database || database->IsLocal())
		return false;
	if (VRefPtr<VQzMonitorDialogTask> task = RetainDialogTask()) {
		task->ShowWindow();
		// The process may have ended during the call, so the answer depends on whether a task
		// object is still published.
		return GetMonitorDialogTask() != nullptr;
	}
	VString name;
	if (!LocalizeXliffKeyC("WinTitle_QzServerAdministration", name) || name.IsEmpty())
		name = VString("Administration");
	// The creation reference passes to the process, which releases it at its end; if no process
	// starts, it is released below. The parameters hold a bare pointer.
	auto* task = new VQzMonitorDialogTask(database);
	VRefPtr<VQzMonitorDialogTask_Parameters> parameters(new VQzMonitorDialogTask_Parameters(task), false);
	{
		// Set before the process can run and clear it.
		std::lock_guard<std::mutex> lock(sTaskLock);
		sDialogTask = task;
	}
	const sLONG number = NewLanguageProcess(&MonitorDialogProcessMain, 0, name, kNewProcessType, kProcessEngineContextOption | kProcessDatabaseContext | kProcessLanguageContext, parameters.Get());
	if (number <= 0) {
		{
			std::lock_guard<std::mutex> lock(sTaskLock);
			if (sDialogTask == task)
				sDialogTask = nullptr;
		}
		task->Release();
		return false;
	}
	return true;
}

void MonitorDialogProcessMain(VQzTask* inProcess, IRefCountable* inParameters)
{
	auto* parameters = dynamic_cast<VQzMonitorDialogTask_Parameters*>(inParameters);
	VQzMonitorDialogTask* task = parameters ? parameters->fDialogTask : nullptr;
	if (!task)
		return;
	task->Run(inProcess);
	{
		// Unpublished before the release, so that no other task can pick up an object about to be
		// deleted. This also ends the wait in CloseAdministrationWindow.
		std::lock_guard<std::mutex> lock(sTaskLock);
		if (sDialogTask == task)
			sDialogTask = nullptr;
	}
	// The reference creation gave.
	task->Release();
}

void CloseAdministrationWindow(bool inWait)
{
	VRefPtr<VQzMonitorDialogTask> task = RetainDialogTask();
	if (!task)
		return;
	task->StartClose();
	// The window's own task must not wait here, as it would be waiting for its own end.
	if (!inWait || task->IsOwnTask())
		return;
	// Both waits share this deadline: if the process takes 3 s to end, 2 s are left for the
	// monitor.
	const uLONG deadline = VSystem::GetTickCount() + kCloseWaitMilliseconds;
	// A killed task is dying at once: the wait lasts until its process has ended.
	while (GetMonitorDialogTask() == task.Get() && IsBefore(deadline))
		(void)VTask::GetCurrent()->WaitAndExecuteMessages(kCloseWaitStep);
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	if (!database || database->IsLocal())
		return;
	while (IsMonitorRunning(true) && !GetMonitor()->IsMonitorTask() && IsBefore(deadline))
		(void)VTask::GetCurrent()->WaitAndExecuteMessages(kCloseWaitStep);
}

void RequestAdministrationWindowClose()
{
	VRefPtr<VQzMonitorDialogTask> task = RetainDialogTask();
	// The running test comes first, so GetMonitor is called only when there is a monitor to ask.
	if (task && (!IsMonitorRunning(false) || !GetMonitor()->IsAvailable()))
		task->StartClose();
}

bool ShouldOpenAdministrationWindowAtStartup(const VQzDatabase* inServedDatabase)
{
	// A missing database, settings bag or element gives false, as does a missing attribute.
	const VValueBag* settings = inServedDatabase ? inServedDatabase->GetSettings() : nullptr;
	const VValueBag* misc = settings ? settings->GetUniqueElementByPath(VString("com.qz/server/misc")) : nullptr;
	return misc && misc->GetBoolOrDefault("open_admin_window_at_startup", false);
}
