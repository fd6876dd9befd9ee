#pragma once

// The report of the errors pending in the current task, at the points where running code
// must report them (the language's checks after commands, errors raised without a context).

// What became of the pending errors.
enum class TaskErrorsOutcome {
	kNone,		// no error was pending
	kDiscarded,	// the task is dying: dropped unseen
	kAbort		// shown; the process that raised them is to be aborted
};

// Empties the task's error stack and shows its errors. The runtime error dialog is not built
// yet: the errors are shown as the plain alert the dialog falls back on (each error's dump
// on a line of its own), which leaves no answer, so the process is to be aborted.
TaskErrorsOutcome ReportTaskErrors();
