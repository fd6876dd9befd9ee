/*
 * Holds the fallback behaviour that needs more than an empty body, and defines the service slots
 * through which processes reach the areas above the runtime. Each slot is paired with the class
 * that answers until an owner installs its own.
 */
#include "runtime/tasks/ProcessSeams.h"

#include "platform/base/VMessage.h"
#include "platform/base/VTask.h"
#include "runtime/tasks/ProcessNotices.h"
#include "runtime/tasks/VQzTask.h"

using namespace ulmo;

sLONG VToolkitProcessScheduler::AddProcess(sLONG inNumber, VTask* inTask, sLONG, sLONG)
{
	if (inNumber < 1 || !inTask)
		return -1;
	bool started = false;
	// Only a thread starting a fiber needs the hand-over; a cooperative caller runs the fiber
	// directly, as does anyone starting a task that is no fiber.
	if (inTask->IsFiber() && !VTask::GetCurrent()->IsCooperative()) {
		// A fiber is started on the main thread, where it runs: a thread hands it over.
		VRefPtr<VMessage> start(new VFunctionMessage([&started, inTask] { started = inTask->Run(); }), false);
		// The message writes into a local variable of this call, so started may be read only once
		// the send has returned with the message run.
		if (start->SendTo(VTask::GetMain()) != VE_OK)
			return -1;
	} else
		started = inTask->Run();
	return started ? inNumber : -1;
}

// The process number doubles as the window reference, so process 5 gets 5; a null process gets 0,
// the answer for no window.
ProcessWindowRef VPlaceholderProcessShell::NewProcessWindow(VQzTask* inProcess, const VProcessWindowRect&)
{
	return inProcess ? ProcessWindowRef(inProcess->GetNumber()) : 0;
}

QZ_DEFINE_SERVICE_SLOT(IProcessScheduler, VToolkitProcessScheduler, ProcessSchedulerSlot);

QZ_DEFINE_SERVICE_SLOT(IProcessContexts, VNoProcessContexts, ProcessContextsSlot);

QZ_DEFINE_SERVICE_SLOT(IProcessShell, VPlaceholderProcessShell, ProcessShellSlot);

QZ_DEFINE_SERVICE_SLOT(IProcessEndListeners, VNoProcessEndListeners, ProcessEndListenersSlot);

QZ_DEFINE_SERVICE_SLOT(IProcessLanguageControl, VNoProcessLanguageControl, ProcessLanguageControlSlot);

QZ_DEFINE_SERVICE_SLOT(IProcessPluginHost, VNoPluginHost, ProcessPluginHostSlot);

QZ_DEFINE_SERVICE_SLOT(IProcessDebugger, VNoProcessDebugger, ProcessDebuggerSlot);

QZ_DEFINE_SERVICE_SLOT(IProcessDebugLog, VNoProcessDebugLog, ProcessDebugLogSlot);

QZ_DEFINE_SERVICE_SLOT(IProcessEndServices, VNoProcessEndServices, ProcessEndServicesSlot);

QZ_DEFINE_SERVICE_SLOT(IProcessWebSettings, VNoProcessWebSettings, ProcessWebSettingsSlot);
