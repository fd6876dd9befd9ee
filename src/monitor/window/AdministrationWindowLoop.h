#pragma once

// The administration window run by the process that shows it: the window built over the
// monitor singleton and its first page shown, then the process's loop: each event of the
// process to the page, the task's messages (the page's actions) between events, each idle pass
// the monitor's step (this process is the monitor's
// task) and the window's refresh, until the window is gone or the caller's pass says stop.

#include <functional>

class VDBLanguageContext;
class VQzMonitorDialog;

// inEachPass runs after each idle pass with the window (never null there); false ends the run,
// the window closed. Whether the window opened.
bool RunAdministrationWindow(VDBLanguageContext* inContext, const std::function<bool(VQzMonitorDialog&)>& inEachPass);
