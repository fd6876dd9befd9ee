/*
 * Ends a language process's printing: the job is stopped only when that process is the calling
 * one, and the print manager then forgets its number either way.
 */
#include "printing/PrintingProcessEnd.h"

#include "printing/VQzPrintManager_Legacy.h"

#include "runtime/tasks/VQzTask.h"

void VPrintingProcessEnd::EndPrintJob(VQzTask* inProcess)
{
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	// The process ends itself: it is the current one.
	if (inProcess && inProcess == GetCurrentProcessContext())
		manager.StopPrinting();
	if (inProcess)
		manager.ForgetProcess(inProcess->GetNumber());
}

void VPrintingProcessEnd::Install()
{
	static VPrintingProcessEnd sServices;
	if (!ProcessEndServicesSlot().IsInstalled())
		ProcessEndServicesSlot().Install(&sServices);
}
