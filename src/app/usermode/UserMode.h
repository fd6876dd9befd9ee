#pragma once

// User mode: the application process's own data entry over the open database. The current
// table's output form shows as a list in the application window, fed by user mode's loop (the
// list is modeless); the Records menu's commands and the recently used tables act on it, and a
// record opens in the table's input form over the list. Leaving an edited record asks whether
// to save it. Application process only, on its fiber.

#include "platform/base/VTypes.h"

namespace ulmo {
class VWindow;
}

// The answers of the save dialog ("SaveRecord").
enum class ESaveRecordAnswer : ulmo::sLONG {
	kNone = 0,
	kSave = 1, // "bSave"
	kCancel = 3, // "bCancel": the record stays open
	kDontSave = 5, // "bDontSave"
};

// Runs user mode until it is left or the application quits; true when the user asked to run
// the application (application mode comes next).
bool RunUserMode();
// While RunUserMode runs.
bool IsInUserMode();
// The application has menu bars of its own: the bar shown (or bar 1) has a name.
bool HasApplicationMenuBars();
// The current table; 0 for none.
ulmo::sWORD GetUserModeTable();
// The Tools menu's plug-in command: a window of the current process holding an area of the
// command, 350 by 220, each one 20 further down and right ("Untitled" and its number); nothing
// for a number no plug-in has.
void OpenPluginWindowCommand(ulmo::sLONG inCommand);
// The save dialog over the window.
ESaveRecordAnswer AskSaveRecord(ulmo::VWindow* inWindow);
