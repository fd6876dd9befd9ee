/*
 * Defines the worker-run service's slot and the answers it gives when no language is installed:
 * runs refused, rows left unrun.
 */
#include "database/application/WorkerMethodRuns.h"

#include "runtime/errors/LanguageErrors.h"

QZ_DEFINE_SERVICE_SLOT(IWorkerMethodRuns, VNoWorkerMethodRuns, WorkerMethodRunsSlot);

int16_t VNoWorkerMethodRuns::RunKept(VDBLanguageContext&, VMethodInfo_resource*, int32_t, LanguageValue**, VCodeDescriptor*, VKeptMethodRun&)
{
	return kErrorUnavailable;
}

bool VNoWorkerMethodRuns::RunKeptRow(VMethodInfo_resource*, VCodeDescriptor*, VKeptMethodRun&, IKeptRowCalls&, int16_t& outCode)
{
	// False tells the caller that the current call wasn't run; the zero code alone would look like
	// success.
	outCode = 0;
	return false;
}

int16_t VNoWorkerMethodRuns::RunMethod(VDBLanguageContext&, VMethodInfo_resource*, int32_t, LanguageValue**, VCodeDescriptor*)
{
	return kErrorUnavailable;
}

const VDBLanguageContext* VNoWorkerMethodRuns::GetErrorStateHolder(const VDBLanguageContext& inContext, const int16_t*& outErrorCode)
{
	// Static, since the caller keeps the pointer and reads it after each call.
	static const int16_t sNone = 0;
	outErrorCode = &sNone;
	return &inContext;
}
