#pragma once

// The report of the errors pending in the current task, at the points where running code
// must report them (the language's checks after commands, errors raised without a context).

// What became of the pending errors.
enum class TaskErrorsOutcome {
	kNone, // no error was pending
	kDiscarded, // the task is dying: dropped unseen
	kAbort // shown; the process that raised them is to be aborted
};

namespace ulmo {
class VErrorBase;
class VString;
}

// One error as the report shows it: its dump (number, component, description ...), then a
// line "parameters: name="value", ..." with the attributes of its bag but the descriptions.
ulmo::VString FormatErrorReport(const ulmo::VErrorBase& inError);

// Empties the task's error stack and shows its errors. The runtime error dialog is not built
// yet: the errors are shown as the plain alert the dialog falls back on (each error's report
// on a line of its own), which leaves no answer, so the process is to be aborted.
TaskErrorsOutcome ReportTaskErrors();
