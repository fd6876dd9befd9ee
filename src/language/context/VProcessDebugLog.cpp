/*
 * Turns process start and stop notices into debug log records, skipping a process that has no
 * language context of its own.
 */
#include "language/context/VProcessDebugLog.h"

#include "language/context/LanguageServices.h"
#include "runtime/tasks/VQzTask.h"

using namespace ulmo;

VProcessDebugLog& VProcessDebugLog::Get()
{
	static VProcessDebugLog log;
	return log;
}

void VProcessDebugLog::LogProcessStart(VQzTask* inProcess)
{
	VDBLanguageContext* context = inProcess ? inProcess->GetOwnLanguageContext() : nullptr;
	if (!context)
		return;
	VString name;
	inProcess->GetName(name);
	// Stays empty when the process has no startup options or their log ID is null.
	VString uuid;
	if (VTaskStartupOptions* options = inProcess->GetOptions(); options && !options->GetLogID().IsNullUUID())
		options->GetLogID().GetString(uuid);
	::LogProcessStart(context, inProcess->GetNumber(), name, uuid);
}

void VProcessDebugLog::LogProcessEnd(VQzTask* inProcess)
{
	if (VDBLanguageContext* context = inProcess ? inProcess->GetOwnLanguageContext() : nullptr)
		::LogProcessStop(context);
}
