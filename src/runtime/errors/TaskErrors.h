#pragma once

// The report of the errors pending in the current task, at the points where running code
// must report them (the language's checks after commands, errors raised without a context).

// What became of the pending errors.
enum class TaskErrorsOutcome {
	kNone, // no error was pending
	kDiscarded, // the task is dying: dropped unseen
	kAbort, // shown; the process that raised them is to be aborted
	kContinue // shown (or ignored by the user's choice); the code goes on
};

#include "runtime/ServiceSlot.h"

#include <cstdint>

namespace ulmo {
class VErrorBase;
class VErrorContext;
class VString;
}

// One error as the report shows it: its dump (number, component, description ...), then a
// line "parameters: name="value", ..." with the attributes of its bag but the descriptions.
ulmo::VString FormatErrorReport(const ulmo::VErrorBase& inError);
// Every error's report (oldest first), each followed by a line break.
ulmo::VString FormatErrorReports(const ulmo::VErrorContext& inErrors);

// Where running code stood when its errors reached the report: the method as the error dialog
// names it and the line in it (0 when unknown).
struct TaskErrorPlace {
	const ulmo::VString* fMethod = nullptr;
	int32_t fLine = 0;
};

// What shows running code's errors: the runtime error dialog once the forms install it, else
// the plain alert the dialog falls back on (each error's report on a line of its own, then
// "method: NAME, line N" when the place is known), which leaves no answer: kAbort.
class IRuntimeErrorDialog {
public:
	// The errors (oldest first) at the place; kAbort or kContinue. Each showing is counted.
	virtual TaskErrorsOutcome ShowRuntimeErrors(const ulmo::VErrorContext& inErrors, const TaskErrorPlace& inPlace) = 0;

protected:
	~IRuntimeErrorDialog() = default;
};

class VPlainRuntimeErrorReport : public IRuntimeErrorDialog {
public:
	TaskErrorsOutcome ShowRuntimeErrors(const ulmo::VErrorContext& inErrors, const TaskErrorPlace& inPlace) override;
};

VServiceSlot<IRuntimeErrorDialog>& RuntimeErrorDialogSlot();

// Empties the task's error stack and shows its errors: with a place (running code's errors)
// through the runtime error dialog, which answers; without one as a plain alert (kAbort).
TaskErrorsOutcome ReportTaskErrors(const TaskErrorPlace* inPlace = nullptr);

// Shows the reports of running code's errors (FormatErrorReport's, a line each) as the error
// dialog's fallback does: the place follows them; the report is counted.
void ShowRuntimeErrorReport(const ulmo::VString& inReports, const TaskErrorPlace& inPlace);

// How many reports of running code's errors were shown since the program started: a headless
// run that showed one ends with a failure status.
int32_t GetRuntimeErrorReportCount();
// Counts a report shown another way (the error dialog).
void CountRuntimeErrorReport();
