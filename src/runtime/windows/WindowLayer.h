#pragma once

// The window functions the event routing calls, over the application's window manager and
// the window server: which process a window belongs to, the pressed and exclusive windows,
// the front windows the manager knows, and the process that owns the keyboard and mouse.

#include "platform/base/VTypes.h"

#include <atomic>

namespace ulmo {
class VWindow;
}

class VQzWindowManager;
struct VQzEvent;

// The process that takes key and mouse-down events while set; -1 when none.
extern std::atomic<ulmo::sLONG> EventOwnerProcess;

// The owning process of a window that has a state and whose process lives; else -1.
ulmo::sLONG GetWindowProcess(const ulmo::VWindow* inWindow);

// The window a mouse-down hit, which gets the mouse-up wherever the mouse is then.
ulmo::VWindow* GetPressedWindow();
void SetPressedWindow(ulmo::VWindow* inWindow);
void ClearPressedWindow();
// A window that takes every mouse event while set (a window tracking the mouse).
ulmo::VWindow* GetExclusiveWindow();
void SetExclusiveWindow(ulmo::VWindow* inWindow);
// A closed window is neither pressed nor exclusive any more.
void ForgetWindowForEvents(const ulmo::VWindow* inWindow);

// Front to back, the first visible window with a state (not a pop-up one).
ulmo::VWindow* GetFrontManagedWindow(bool inWithPopups);
// The same among the document windows, and among the windows a process shows as its front.
ulmo::VWindow* GetFrontDocumentWindow();
ulmo::VWindow* GetFrontDocumentLikeWindow();
ulmo::VWindow* GetFocusedManagedWindow();
ulmo::VWindow* GetActiveManagedWindow();
// Activates the window the keyboard focus is in, or the front one.
void UpdateActiveWindow(bool inRestricted);
bool ActivateWindow(ulmo::VWindow* inWindow, bool inImmediate);
void BringWindowToFront(ulmo::VWindow* inWindow);
// False when a visible modal window of the manager is in front of it.
bool IsWindowNotBehindModal(const ulmo::VWindow* inWindow);
// Nothing waits to be redrawn in the window any more.
void ValidateWindowUpdate(const ulmo::VWindow* inWindow);

// Hands the event to the dialog delegate of the form it targets: the window its reference
// names, else the window under a click or the focused window for a key. False when that
// window shows no dialog or its delegate did not take the event.
bool DispatchEventToDialogDelegate(const VQzEvent& inEvent);
// Brings the current process's windows up to date while no event waits: each dialog it
// shows gets its delegate's step.
void RefreshProcessWindows();
