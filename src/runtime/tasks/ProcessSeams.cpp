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
	if (inTask->IsFiber() && !VTask::GetCurrent()->IsCooperative()) {
		// A fiber is started on the main thread, where it runs: a thread hands it over.
		VRefPtr<VMessage> start(new VFunctionMessage([&started, inTask] { started = inTask->Run(); }), false);
		if (start->SendTo(VTask::GetMain()) != VE_OK)
			return -1;
	} else
		started = inTask->Run();
	return started ? inNumber : -1;
}

ProcessWindowRef VPlaceholderProcessShell::NewProcessWindow(VQzTask* inProcess, const VProcessWindowRect&)
{
	return inProcess ? ProcessWindowRef(inProcess->GetNumber()) : 0;
}

VServiceSlot<IProcessScheduler>& ProcessSchedulerSlot()
{
	static VServiceSlotWith<IProcessScheduler, VToolkitProcessScheduler> slot;
	return slot;
}

VServiceSlot<IProcessContexts>& ProcessContextsSlot()
{
	static VServiceSlotWith<IProcessContexts, VNoProcessContexts> slot;
	return slot;
}

VServiceSlot<IProcessShell>& ProcessShellSlot()
{
	static VServiceSlotWith<IProcessShell, VPlaceholderProcessShell> slot;
	return slot;
}

VServiceSlot<IProcessEndListeners>& ProcessEndListenersSlot()
{
	static VServiceSlotWith<IProcessEndListeners, VNoProcessEndListeners> slot;
	return slot;
}

VServiceSlot<IProcessLanguageControl>& ProcessLanguageControlSlot()
{
	static VServiceSlotWith<IProcessLanguageControl, VNoProcessLanguageControl> slot;
	return slot;
}

VServiceSlot<IProcessPluginHost>& ProcessPluginHostSlot()
{
	static VServiceSlotWith<IProcessPluginHost, VNoPluginHost> slot;
	return slot;
}

VServiceSlot<IProcessDebugger>& ProcessDebuggerSlot()
{
	static VServiceSlotWith<IProcessDebugger, VNoProcessDebugger> slot;
	return slot;
}

VServiceSlot<IProcessDebugLog>& ProcessDebugLogSlot()
{
	static VServiceSlotWith<IProcessDebugLog, VNoProcessDebugLog> slot;
	return slot;
}

VServiceSlot<IProcessEndServices>& ProcessEndServicesSlot()
{
	static VServiceSlotWith<IProcessEndServices, VNoProcessEndServices> slot;
	return slot;
}

VServiceSlot<IProcessWebSettings>& ProcessWebSettingsSlot()
{
	static VServiceSlotWith<IProcessWebSettings, VNoProcessWebSettings> slot;
	return slot;
}
