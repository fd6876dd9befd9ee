#pragma once

// The report of the errors pending in the current task, at the points where running code
// must report them (the language's checks after commands, errors raised without a context).

// What became of the pending errors.
enum class TaskErrorsOutcome {
	kNone, // no error was pending
	kDiscarded, // the task is dying: dropped unseen
	kAbort // shown; the process that raised them is to be aborted
};

#include <cstdint>

namespace ulmo {
class VErrorBase;
class VString;
}

// One error as the report shows it: its dump (number, component, description ...), then a
// line "parameters: name="value", ..." with the attributes of its bag but the descriptions.
ulmo::VString FormatErrorReport(const ulmo::VErrorBase& inError);

// Where running code stood when its errors reached the report: the method as the error dialog
// names it and the line in it (0 when unknown).
struct TaskErrorPlace {
	const ulmo::VString* fMethod = nullptr;
	int32_t fLine = 0;
};

// Empties the task's error stack and shows its errors. The runtime error dialog is not built
// yet: the errors are shown as the plain alert the dialog falls back on (each error's report
// on a line of its own, then "method: NAME, line N" when the place is known), which leaves no
// answer, so the process is to be aborted. With a place (running code's errors, the dialog's
// case) the report is counted.
TaskErrorsOutcome ReportTaskErrors(const TaskErrorPlace* inPlace = nullptr);

// Shows the reports of running code's errors (FormatErrorReport's, a line each) as the error
// dialog's fallback does: the place follows them; the report is counted.
void ShowRuntimeErrorReport(const ulmo::VString& inReports, const TaskErrorPlace& inPlace);

// How many reports of running code's errors were shown since the program started: a headless
// run that showed one ends with a failure status.
int32_t GetRuntimeErrorReportCount();
