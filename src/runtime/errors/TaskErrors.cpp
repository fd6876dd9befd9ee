#include "runtime/errors/TaskErrors.h"

#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VTask.h"
#include "runtime/dialogs/Alerts.h"

using namespace ulmo;

TaskErrorsOutcome ReportTaskErrors()
{
	VErrorTaskContext* task = VErrorTaskContext::GetCurrent();
	VErrorContext* errors = task ? task->GetContext() : nullptr;
	if (!errors || errors->IsEmpty())
		return TaskErrorsOutcome::kNone;
	// The stack is emptied before anything is shown: showing may raise errors of its own.
	VRefPtr<VErrorContext> pending(new VErrorContext(*errors), false);
	errors->Flush();
	VTask* current = VTask::GetCurrent();
	if (current && current->IsDying())
		return TaskErrorsOutcome::kDiscarded;
	VString text;
	for (const auto& error : pending->GetErrorStack()) {
		VString dump;
		error->DumpToString(dump);
		text += dump;
		text.AppendUniChar('\n');
	}
	ShowPlainAlert(text);
	return TaskErrorsOutcome::kAbort;
}
