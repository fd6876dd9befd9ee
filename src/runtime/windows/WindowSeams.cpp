/*
 * Defines the service slots of the window code, each with its default, and the default's wait for
 * an event.
 */
#include "runtime/windows/WindowSeams.h"

#include "platform/base/VTask.h"

bool VNoProcessEvents::GetNextProcessEvent(double inTicks, VQzEvent&)
{
	// Ticks are sixtieths of a second: 30 ticks sleep 500 ms.
	ulmo::VTask::Sleep(ulmo::sLONG(inTicks * 1000 / 60));
	return false;
}

QZ_DEFINE_SERVICE_SLOT(IProcessEvents, VNoProcessEvents, ProcessEventsSlot);

QZ_DEFINE_SERVICE_SLOT(IMDIActivation, VDefaultMDIActivation, MDIActivationSlot);

QZ_DEFINE_SERVICE_SLOT(IWindowTitles, VNoWindowTitles, WindowTitlesSlot);
