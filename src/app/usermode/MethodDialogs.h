#pragma once

// The execute-method dialog ("ExecProc") and the About box ("About") of user mode. A method run
// in a new process gets a worker named "P_" and a counter, the application's About method "M_"
// and the same counter, incremented before each use.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <vector>

class VMethodInfo_resource;
class VQzDatabase;

// The next name of a process the dialogs start: "M_n" for the About method, else "P_n".
ulmo::VString NextMethodProcessName(bool inAboutMethod);
void SetMethodProcessCounter(ulmo::sLONG inValue);

// The names of the methods "listeProc" lists (visible, runnable by the user), sorted.
std::vector<ulmo::VString> ListRunnableMethods(VQzDatabase* inDatabase);

// The method run as the dialog chose: in a new process or in the current one. False when it
// can't be run (the language error is raised).
bool ExecuteMethodAs(VQzDatabase* inDatabase, const ulmo::VString& inMethod, bool inNewProcess);

// Shows "ExecProc" and runs the chosen method.
void RunExecuteMethodDialog();

// The About box, or the open one brought to the front.
void ShowAboutDialog();
// The application's About command: its About method when it names one (once at a time), else
// the About box.
void DoAboutCommand();
