/*
 * Starts, stops and runs the process that takes application-level events.
 * StartBackgroundEventProcess creates it and notes its number; RunBackgroundEventProcess, its
 * body, stores that number again, serves events until its task is ended or it has idled too long,
 * then puts -1 back. StopBackgroundEventProcess kills the task and wakes it, so that the loop sees
 * the change and returns by itself. All three meet in the atomic BackgroundEventProcessNumber.
 */
#include "runtime/tasks/BackgroundEventProcess.h"

#include "runtime/RuntimeHooks.h"
#include "runtime/tasks/EventProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"

#include <chrono>

using namespace ulmo;

std::atomic<sLONG> BackgroundEventProcessNumber{ -1 };

namespace {

constexpr sLONG kActivationMethodSlot = 14;
constexpr double kEventWaitTicks = 60;
// The process's name: string 1 of the application's list 178, else this one.
constexpr sLONG kProcessNameList = 178;

sLONG8 NowTicks()
{
	return BackgroundTickClockSlot().Get().GetTicks();
}

} // namespace

sLONG8 VSteadyTickClock::GetTicks()
{
	// Multiplying before dividing keeps the fraction of a second: 1500 ms give 90 ticks, where
	// dividing first would give 60.
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count() * 60 / 1000;
}

QZ_DEFINE_SERVICE_SLOT(IBackgroundTickClock, VSteadyTickClock, BackgroundTickClockSlot);

sLONG StartBackgroundEventProcess()
{
	IEventProcessHost& host = EventProcessHostSlot().Get();
	sLONG running = BackgroundEventProcessNumber.load();
	if (running != -1 || !host.IsApplicationRunning() || host.IsApplicationQuitting())
		return running;
	VString name;
	if (!GetRuntimeDatabases().GetDatabaseListString(nullptr, kProcessNameList, 1, name) || name.IsEmpty())
		name = VString("Application events");
	sLONG flags = kProcessEngineContextOption | kProcessOwnWindow | kProcessDatabaseContext | kProcessLanguageContext;
	sLONG number = NewLanguageProcess(&RunBackgroundEventProcess, 0, name, kBackgroundEventProcessType, flags, nullptr);
	// Noted at once: a second start before the new process first runs must find it.
	if (number != -1) {
		sLONG none = -1;
		// The swap succeeds only while the number is still -1, so a number the new process has
		// already stored for itself stays.
		BackgroundEventProcessNumber.compare_exchange_strong(none, number);
	}
	return BackgroundEventProcessNumber.load();
}

void StopBackgroundEventProcess()
{
	sLONG number = BackgroundEventProcessNumber.load();
	if (number == -1)
		return;
	if (VRefPtr<VQzTask> process{ FindProcessByNumber(number), false })
		process->GetTask()->Kill();
	// The process may be waiting up to kEventWaitTicks for an event; the wake lets it test its
	// task's state sooner.
	ProcessEventsSlot().Get().WakeProcess(number);
	VTask::YieldNow();
}

void RunBackgroundEventProcess(VQzTask* inProcess, IRefCountable*)
{
	if (!inProcess)
		return;
	IEventProcessHost& host = EventProcessHostSlot().Get();
	IProcessEvents& events = ProcessEventsSlot().Get();
	const sLONG number = inProcess->GetNumber();
	BackgroundEventProcessNumber.store(number);
	VRefPtr<VSecurityToken> own(inProcess->GetSecurityToken(), false);
	if (!own && host.IsApplicationRunning()) {
		if (VRefPtr<VQzTask> first{ FindProcessByNumber(1), false }) {
			VRefPtr<VSecurityToken> token(first->GetSecurityToken(), false);
			inProcess->SetSecurityToken(token.Get());
		}
	}
	VTask* task = inProcess->GetTask();
	VQzDatabase* database = inProcess->GetOptions() ? inProcess->GetOptions()->GetDatabase() : nullptr;
	sLONG8 noted = NowTicks();
	while (task->GetState() <= TS_RUNNING) {
		VQzEvent event;
		if (!events.GetNextProcessEvent(kEventWaitTicks, event))
			RefreshProcessWindows();
		else if (!DispatchEventToDialogDelegate(event)) {
			// Only an event that no dialog took restarts the idle time; a wait that ran out, or an
			// event a dialog handled, leaves it running.
			noted = NowTicks();
			if (event.fKind == sLONG(kCommandEventKind)) {
				if (event.fCommand == kActivateApplicationCommand || event.fCommand == kDeactivateApplicationCommand) {
					if (host.HasDatabaseMethod(database, kActivationMethodSlot))
						host.ExecuteDatabaseMethod(database, kActivationMethodSlot, event.fCommand == kActivateApplicationCommand ? 1 : 2);
				} else
					host.HandleApplicationCommand(event);
			} else if (event.fKind == 0 && event.fCode == kDropEventCode) {
				events.DispatchEvent(event);
			}
		}
		// With noted at 1000, the loop can end from tick 37001 on; a form window keeps it going
		// however long it idles.
		if (NowTicks() - noted > kBackgroundIdleTicks && !host.HasFormWindow(number))
			break;
	}
	sLONG self = number;
	// Swapped rather than stored, so that another process's number noted meanwhile is not wiped
	// out.
	BackgroundEventProcessNumber.compare_exchange_strong(self, -1);
}
