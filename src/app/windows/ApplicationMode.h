#pragma once

// Application mode: the application process shows its application window with the splash
// screen, installs its application menu bar into its process's bar and loops over its events,
// turning menu choices (commands "MENU", the menus' shortcuts) into the items' actions until
// the mode is left or the program quits.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

namespace ulmo {
class VWindow;
}
class VQzScheduler;
struct VQzEvent;
using VSystemEvent = VQzEvent;

// Command codes application mode takes.
constexpr ulmo::OsType kMenuCommandCode = ulmo::MakeOsType("MENU");
constexpr ulmo::OsType kQuitCommandCode = ulmo::MakeOsType("QUIT");
constexpr ulmo::OsType kLeaveForDesignCode = ulmo::MakeOsType("DSMD");
constexpr ulmo::OsType kLeaveForUserModeCode = ulmo::MakeOsType("USMD");
constexpr ulmo::OsType kPreferencesCommandCode = ulmo::MakeOsType("PREF");
// The parameter of a "QUIT" that runs the application's Quit item rather than quitting.
constexpr ulmo::sLONG kQuitThroughMenuItem = -2;

// The loop; returns when application mode ends (leave flag, quit, a dying task).
void RunApplicationMode(bool inTest, bool inSplash);
// Builds the application process's current menu bar's menus into the current process's bar
// and shows it. inDefaultBar: the default bar was chosen.
void InstallApplicationMenuBar(bool inDefaultBar);
// Runs one menu item (menu << 16 | item). The user must belong to the item's access group
// whether it names a method or a standard action: a refused item does nothing. Answers 0.
ulmo::sLONG ExecuteMenuCommand(ulmo::sLONG inCommand, bool inSkip, bool* inForced);
// Whether the current user belongs to the group. Group 0 holds everyone. Without a users and
// groups area, an open has no users and groups, and its local user is the designer.
bool IsCurrentUserInGroup(ulmo::sLONG inGroup);

// The event filter of application mode: a key down with the control (or command) key that a
// shown menu item has as its shortcut becomes a "MENU" command of that item, posted to the
// front process (inDefaultProcess when none), and the key goes no further.
bool PostMenuShortcut(VQzScheduler& ioScheduler, ulmo::sLONG inDefaultProcess, const VSystemEvent& inEvent);
// Its other half: a mouse down on the shown bar pulls a menu down or takes it away, one on an
// enabled item of the open menu posts the item's "MENU" command; the bar's clicks go no
// further.
bool TrackMenuBarClick(VQzScheduler& ioScheduler, ulmo::sLONG inDefaultProcess, const VSystemEvent& inEvent);
// In single-window mode the application window's own bar: F10 shows it in the window's top
// strip, Escape takes it away again.
bool ToggleWindowMenuBar(const VSystemEvent& inEvent);
// A close request of the frame's close box: RequestQuitThroughMenu.
bool TakeFrameCloseRequest(const VSystemEvent& inEvent);
// The frame's close: a "QUIT" to application mode's process that runs the application's Quit
// item (none when it is disabled; without a Quit item in the menus the run quits, through the
// quit sequence). Outside application mode the run quits.
void RequestQuitThroughMenu();
// The "QUIT" it posts, in that process: the current process's Quit item runs, forced (inSkip:
// found and run no further): its method or other action as if chosen, the quit action as the
// application's; a disabled one does nothing; without one the run quits.
void RunQuitItem(bool inSkip);
// An Escape while a menu of the bar is open closes it, and goes no further.
bool CloseMenuOnEscape(const VSystemEvent& inEvent);
// The user's resize of the frame: its content takes the size (ResizeMainFrameWindow).
bool TakeFrameResize(const VSystemEvent& inEvent);
// The user's resize of any other window in which no form runs: the window takes the size (the
// application window draws its splash screen again). A form's window is left to its form.
bool TakeWindowResize(const VSystemEvent& inEvent);
// The event filter of a process's mode loop: the application's keys, the menus' shortcuts and
// clicks on the bar (their choices posted to inProcess when no process is in front), the
// frame's close and resizes; the bar shown in the frame. A null scheduler takes it away.
void SetMenuEventFilter(VQzScheduler* ioScheduler, ulmo::sLONG inProcess);
// Posts the "MENU" command of a choice to the front process (inDefaultProcess when none).
void PostMenuChoice(VQzScheduler& ioScheduler, ulmo::sLONG inDefaultProcess, ulmo::sLONG inChoice);

// Application mode's leave flag.
void SetLeaveApplicationMode(bool inLeave);
bool IsLeavingApplicationMode();

// The application window: the process's window of kind 8 and kind code "CUST" that the
// splash screen fills, at the bounds the last run left it at (a first start: 600 by 450, 40
// from the working area's left and top), titled inTitle ("Application" when empty). Opening one that exists
// shows it again.
ulmo::VWindow* OpenApplicationWindow(const ulmo::VString& inTitle);
void SetApplicationWindow(ulmo::VWindow* inWindow);
ulmo::VWindow* GetApplicationWindow();
// Closes the application window, when there is one.
void ClearApplicationWindow();
