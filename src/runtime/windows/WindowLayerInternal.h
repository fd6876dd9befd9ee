#pragma once

// Shared by the window layer's sources.

#include "platform/base/VTypes.h"

namespace ulmo {
class VWindow;
}

class VQzWindowManager;
class VQzWindowState;

namespace windowlayer {

// The application's manager; null before it has one.
VQzWindowManager* Manager();
VQzWindowState* StateOf(const ulmo::VWindow* inWindow);
// A process asked to end: its windows are neither shown, selected nor activated.
bool IsProcessEnding(ulmo::sLONG inProcess);
bool IsOwnerEnding(const ulmo::VWindow* inWindow);
// The kind a new state gets: the emulated window's, else the manager's own choice (0).
ulmo::sLONG DerivedKind(const ulmo::VWindow* inWindow);
// A kind that is neither floating nor toolbar: selecting it activates it.
bool ActivatesOnSelect(const ulmo::VWindow* inWindow);
// The application's start-up window (SetApplicationStartupWindow); null when none.
ulmo::VWindow* StartupWindow();
// What shows of the MDI client's content above its children's area (0 without a client).
double MDIClientTopInset();
// A closed or forgotten window's maximized state goes.
void ForgetMaximizedState(const ulmo::VWindow* inWindow);
// A maximized window carried along by the window holding it: both frames it keeps move too
// (before its own frame changes).
void OffsetMaximizedState(const ulmo::VWindow* inWindow, double inDX, double inDY);
// The active window went from one window to another: between two MDI children the installed
// MDI activation runs (once: not for the activations it causes itself).
void FollowMDIActivation(ulmo::VWindow* inLosing, ulmo::VWindow* inGaining);

} // namespace windowlayer
