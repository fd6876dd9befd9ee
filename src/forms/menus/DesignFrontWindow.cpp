/*
 * Brings the design menus in line with the front document window, but only when that window's
 * reference or the window manager's change count differs from what was last seen. An update
 * rebuilds the Window menu, sets the checks and enabling of the items that follow the window, then
 * redraws the process's bar. Items are looked up at each call, and one whose menu is not built is
 * passed over.
 */
#include "forms/menus/DesignFrontWindow.h"

#include "forms/menus/DesignMenuShell.h"
#include "forms/menus/DesignMenus.h"
#include "forms/menus/ProcessMenuBars.h"
#include "forms/menus/WindowMenu.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"

using namespace ulmo;

namespace {

constexpr sLONG kPrintCommand = 91750420; // 1400, 20
constexpr sLONG kRuntimeExplorerCommand = 98435076; // 1502, 4
constexpr sLONG kCompilationWindowCommand = 104857608; // 1600, 8

struct SeenFront {
	sLONG fReference = 0;
	// With no window in front the reference is 0 as well, so it is the count of -1 that lets the
	// first call update.
	sLONG fChanges = -1;
};

SeenFront& Seen()
{
	static SeenFront sSeen;
	return sSeen;
}

// inChecking chooses what is set: true the check mark from inCheck, false the enabling from
// inEnable. The other flag is ignored.
void SetDesignItem(sLONG inCommand, bool inEnable, bool inCheck, bool inChecking)
{
	sLONG item = 0;
	MenuHandle menu = FindDesignMenuItem(inCommand, item);
	if (!menu)
		return;
	if (inChecking)
		CheckMenuItem(menu, int16_t(item), inCheck);
	else if (inEnable)
		EnableMenuItem(menu, int16_t(item));
	else
		DisableMenuItem(menu, int16_t(item));
}

} // namespace

sLONG GetExplorerPageMenuItem(sLONG inPage)
{
	switch (inPage) {
	case 2: return 3;
	case 3: return 4;
	case 4: return 6;
	case 5: return 5;
	case 7: return 7;
	case 8: return 1;
	case 9: return 8;
	default: return 2;
	}
}

void UpdateDesignCommandsForWindow(VWindow* inWindow, sLONG inReference)
{
	SetWindowItemChecked(inReference, true);
	// Kind 0 matches none of the codes below, so without a window Print is disabled and the checks
	// are cleared.
	const OsType kind = inWindow ? GetWindowKindCode(inWindow) : 0;
	SetDesignItem(kPrintCommand, kind == MakeOsType("PROC") || kind == MakeOsType("FORM"), false, false);
	SetDesignItem(kRuntimeExplorerCommand, false, kind == MakeOsType("RtEx"), true);
	SetDesignItem(kCompilationWindowCommand, false, kind == MakeOsType("CmpW"), true);
	// This edition has no explorer: its page is the default one.
	if (MenuHandle explorer = GetDesignMenu(161))
		CheckMenuItem(explorer, int16_t(GetExplorerPageMenuItem(0)), kind == MakeOsType("EXPL"));
}

bool UpdateDesignMenusForFrontWindow()
{
	VQzWindowManager* manager = VQzWindowManager::GetApplicationManager();
	if (!GetDesignMenu(1601) || !manager || !DesignMenuShellSlot().Get().IsFrontProcessRunning())
		return false;
	VWindow* front = GetFrontDocumentWindow();
	const sLONG reference = front ? GetWindowReference(front) : 0;
	SeenFront& seen = Seen();
	if (reference == seen.fReference && manager->GetChangeCount() == seen.fChanges)
		return false;
	seen.fReference = reference;
	seen.fChanges = manager->GetChangeCount();
	// Built first, so that the check mark below goes to an item of the new menu.
	BuildWindowMenu(DesignMenuShellSlot().Get().IsDatabaseOpen());
	UpdateDesignCommandsForWindow(front, reference);
	(void)RedrawProcessMenuBar();
	return true;
}

void ForgetDesignFrontWindow() { Seen() = SeenFront(); }
