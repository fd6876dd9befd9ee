#pragma once

// Crash reports in place of crash dumps: a fatal signal writes a short report (the signal and
// a backtrace) into an owner-only file of the user's state folder, prints its path and lets
// the signal end the process. Everything the handler does is async-signal-safe.

#include <string>

// The folder of the reports: the product's folder of the user's state folder.
std::string GetCrashReportFolder();
// Makes the folder (owner only) and installs the handlers of the fatal signals.
void InstallCrashHandler();
// Puts back the handlers that were there before.
void UninstallCrashHandler();
// A report for a stop on purpose (the reason in place of the signal); prints its path on
// standard error and answers it, "" when it could not be written.
std::string WriteStopReport(const char* inReason);
