#pragma once

// The shell's versions of eight window routines of the emulation (creation, disposal, show,
// hide, select, front window, cursor), routed through its trap table while installed and
// calling through to the emulation's own: windows take their level's place in the list, get
// their state for the current process, and activate by the window manager's rules. The
// scheduler installs them at its set-up and removes them around suspended switching and at
// quit. Main task only.

#include "app/scheduler/SchedulerSeams.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/panes/VGeometry.h"

#include <cstdint>

struct WindowRecord;

// The library's answer to the last installation (true: every trap routed).
bool InstallShellTraps();
void RemoveShellTraps();
bool AreShellTrapsInstalled();

// The kind of the window being created (0: derived), read by the new-window routine.
void SetNextWindowKind(ulmo::sLONG inKind);
ulmo::sLONG GetNextWindowKind();
// The next window is made in its final place: no move below the toolbar window.
void SetPlacedWindowMark();

// The replacements. Bounds are global content rectangles; behind is a record, null, or
// kInFrontOfAllWindows.
WindowRecord* NewWindowTrap(const ulmo::VRect& inBounds, const ulmo::VString& inTitle, bool inVisible, int16_t inDefinitionCode, WindowRecord* inBehind, bool inGoAwayFlag, int32_t inRefCon, bool inColour);
void CloseWindowTrap(WindowRecord* inWindow);
void ShowWindowTrap(WindowRecord* inWindow);
void HideWindowTrap(WindowRecord* inWindow);
void SelectWindowTrap(WindowRecord* inWindow);
WindowRecord* FrontWindowTrap();
void SetCursorTrap(int32_t inCursor);

// The record a window of the level goes behind: kInFrontOfAllWindows, a record, or null.
WindowRecord* FindLevelPosition(WindowRecord* inBehind, ulmo::sLONG inLevel);
// The front visible window that is no pop-up and no toolbar window, else the first visible.
WindowRecord* FindFrontPlainWindow();
// The process owning the record's window; -1 for null.
ulmo::sLONG GetMacWindowProcess(WindowRecord* inWindow);

// The scheduler's seam.
class VShellTraps : public IShellTraps {
public:
	void InstallShellTraps() override { ::InstallShellTraps(); }
	void RemoveShellTraps() override { ::RemoveShellTraps(); }
};
