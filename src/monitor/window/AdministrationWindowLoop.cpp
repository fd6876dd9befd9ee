#include "monitor/window/AdministrationWindowLoop.h"

#include "forms/entry/FormInputRuns.h"
#include "forms/dialogs/DialQzRec.h"
#include "monitor/model/VQzMonitor.h"
#include "monitor/window/VQzMonitorDialog.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"

#include "platform/base/VTask.h"

using namespace ulmo;

namespace {

// The longest wait for the process's next event, in ticks: the window refreshes once a second.
constexpr double kEventWaitTicks = 10;

} // namespace

bool RunAdministrationWindow(VDBLanguageContext* inContext, const std::function<bool(VQzMonitorDialog&)>& inEachPass)
{
	RunMonitorStep();
	VQzMonitor* monitor = GetMonitor();
	if (!monitor || !monitor->IsStarted() || VQzMonitorDialog::Get())
		return false;
	monitor->Retain(); // the window's
	auto* window = new VQzMonitorDialog(monitor);
	window->SetPageContext(inContext);
	if (!window->Show(true) || !window->GetPage()) {
		window->CloseWindow();
		return false;
	}
	while (VQzMonitorDialog* shown = VQzMonitorDialog::Get()) {
		if (VTask::GetCurrent()->IsDying()) {
			shown->CloseWindow();
			break;
		}
		// The actions the page's buttons raised run here, outside the page's events.
		(void)VTask::GetCurrent()->ExecuteMessages();
		if (!VQzMonitorDialog::Get())
			break;
		VQzEvent event;
		if (ProcessEventsSlot().Get().GetNextProcessEvent(kEventWaitTicks, event)) {
			if (!DispatchEventToDialogDelegate(event))
				(void)DispatchEventToEntryContext(event);
		} else {
			StepRegisteredDialogsOfProcess();
		}
		// A display sends events all the time: the monitor and the window keep their own
		// clocks (the poll interval, the refresh's second), whatever came.
		RunMonitorStep();
		if (VQzMonitorDialog* still = VQzMonitorDialog::Get())
			still->Idle();
		// The idle step closes the window once its monitor stopped.
		if (VQzMonitorDialog* still = VQzMonitorDialog::Get(); still && !inEachPass(*still))
			still->CloseWindow();
	}
	return true;
}
