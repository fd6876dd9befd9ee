/*
 * Takes the errors pending in the current task, turns them into text and has them shown once.
 * ReportTaskErrors empties the task's stack into a copy, then passes the copy to the dialog in the
 * service slot or, without a place, to a plain alert. The slot's default implementation formats
 * the same reports, adds the place and counts the showing in an atomic counter shared by all
 * threads.
 */
#include "runtime/errors/TaskErrors.h"

#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VTask.h"
#include "runtime/dialogs/Alerts.h"

#include <atomic>

using namespace ulmo;

namespace {

std::atomic<int32_t> sRuntimeErrorReports{ 0 };

} // namespace

VString FormatErrorReports(const VErrorContext& inErrors)
{
	VString text;
	for (const auto& error : inErrors.GetErrorStack()) {
		text += FormatErrorReport(*error);
		text.AppendUniChar('\n');
	}
	return text;
}

VString FormatErrorReport(const VErrorBase& inError)
{
	VString text;
	inError.DumpToString(text);
	const VValueBag* bag = inError.GetBag();
	VString parameters;
	// Attributes are numbered from 1; a null bag ends the loop before its first round.
	for (VIndex i = 1; bag && i <= bag->GetAttributesCount(); ++i) {
		VString name;
		const VValueSingle* value = bag->GetNthAttribute(i, &name);
		if (!value || name.EqualToUSASCIICString(VErrorBase::kErrorDescription.GetKey().c_str()) || name.EqualToUSASCIICString(VErrorBase::kActionDescription.GetKey().c_str()))
			continue;
		VString valueText;
		value->GetString(valueText);
		// The separator precedes each parameter but the first, so a skipped attribute leaves no
		// stray comma: a="1", b="2".
		if (!parameters.IsEmpty())
			parameters += ", ";
		parameters += name;
		parameters += "=\"";
		parameters += valueText;
		parameters += "\"";
	}
	if (!parameters.IsEmpty()) {
		text += "\nparameters: ";
		text += parameters;
	}
	return text;
}

void CountRuntimeErrorReport() { ++sRuntimeErrorReports; }

int32_t GetRuntimeErrorReportCount()
{
	return sRuntimeErrorReports.load();
}

void ShowRuntimeErrorReport(const VString& inReports, const TaskErrorPlace& inPlace)
{
	// The reports should end with a line break, as FormatErrorReports leaves them, or "method: "
	// would run on from the last one.
	VString text(inReports);
	if (inPlace.fMethod && !inPlace.fMethod->IsEmpty()) {
		text += "method: ";
		text += *inPlace.fMethod;
		if (inPlace.fLine > 0) {
			text += ", line ";
			text.AppendLong(inPlace.fLine);
		}
		text.AppendUniChar('\n');
	}
	++sRuntimeErrorReports;
	ShowPlainAlert(text);
}

TaskErrorsOutcome ReportTaskErrors(const TaskErrorPlace* inPlace)
{
	VErrorTaskContext* task = VErrorTaskContext::GetCurrent();
	VErrorContext* errors = task ? task->GetContext() : nullptr;
	if (!errors || errors->IsEmpty())
		return TaskErrorsOutcome::kNone;
	// The stack is emptied before anything is shown: showing may raise errors of its own.
	VRefPtr<VErrorContext> pending(new VErrorContext(*errors), false);
	errors->Flush();
	VTask* current = VTask::GetCurrent();
	// The stack is already flushed here, so a dying task's errors do not come back at the next
	// call.
	if (current && current->IsDying())
		return TaskErrorsOutcome::kDiscarded;
	if (inPlace)
		return RuntimeErrorDialogSlot().Get().ShowRuntimeErrors(*pending, *inPlace);
	// This path leaves the report counter alone: without a place the errors are not counted as
	// running code's.
	ShowPlainAlert(FormatErrorReports(*pending));
	return TaskErrorsOutcome::kAbort;
}

TaskErrorsOutcome VPlainRuntimeErrorReport::ShowRuntimeErrors(const VErrorContext& inErrors, const TaskErrorPlace& inPlace)
{
	ShowRuntimeErrorReport(FormatErrorReports(inErrors), inPlace);
	return TaskErrorsOutcome::kAbort;
}

QZ_DEFINE_SERVICE_SLOT(IRuntimeErrorDialog, VPlainRuntimeErrorReport, RuntimeErrorDialogSlot);
