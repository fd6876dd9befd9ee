#pragma once

// A dialog fed by its process's own loop instead of a modal run of its own: its record runs
// the form in the window the dialog opened and the start returns at once. The record is
// registered as its dialog shows, so the process's dispatch hands it its window's events
// (DispatchEventToDialogDelegate) and each idle pass its null step (RefreshProcessWindows,
// StepRegisteredDialogsOfProcess), or a loop of the dialog's own steps it (RunOneStep); the
// dialog and its controller hear of each step as in a modal run (the form's events and menu
// choices, the periodic tick, the close box, the requests to end). The end of a method does
// not wait for it. A run that ends by itself (an end the controller agreed to) leaves the
// dialog open until EndDialogInLoop or VQzDialog::Close, unless it was started to close with
// its run; a window closed from outside (its process ending, the application quitting)
// closes its dialog (CloseDialogOfClosedWindow).

class VQzDialog;

// The dialog's form starts in its window (the front window of its stack); false when the
// dialog has no window or form, is closed or running already, or its form does not load.
// With inClosesWithRun (a dialog nobody owns) the run's own end closes the dialog and its
// window (VQzDialog::SetClosesWithRun).
bool StartDialogInLoop(VQzDialog& ioDialog, bool inClosesWithRun = false);
// The dialog's form runs in the loop (started and not ended).
bool IsDialogRunningInLoop(const VQzDialog& inDialog);
// The run ends as a cancel (the form unloads) and the dialog closes, its window kept when asked (a host
// window always is); a dialog not running is closed all the same.
void EndDialogInLoop(VQzDialog& ioDialog, bool inKeepWindow);
