/*
 * Builds a log entry as a value bag and hands it to the logger's own Log, numbered from one atomic
 * counter that all loggers share.
 */
#include "platform/base/ILogger.h"

#include "platform/base/VTask.h"

#include <atomic>

namespace ulmo {

sLONG8 ILogger::GetSequenceNumber()
{
	static std::atomic<sLONG8> sNext{ 1 };
	return sNext.fetch_add(1);
}

void ILogger::LogMessage(sLONG inLevel, const VString& inMessage, OsType inComponent, VError inError)
{
	if (!ShouldLog(inLevel))
		return;
	VRefPtr<VValueBag> entry(new VValueBag, false);
	entry->SetString(ILoggerBagKeys::message, inMessage);
	entry->SetLong(ILoggerBagKeys::level, inLevel);
	if (inComponent != 0) {
		VString component;
		component.FromOsType(inComponent);
		entry->SetString(ILoggerBagKeys::component_signature, component);
	}
	entry->SetLong(ILoggerBagKeys::task_id, VTask::GetCurrentID());
	if (inError != VE_OK)
		entry->SetLong8(ILoggerBagKeys::error_code, sLONG8(inError));
	// The number is drawn only once the level has passed, so a refused message uses none up.
	entry->SetLong8(ILoggerBagKeys::sequence_number, GetSequenceNumber());
	Log(*entry);
}

} // namespace ulmo
