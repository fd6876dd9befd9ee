#pragma once

// The core application's window manager: the application's VQzWindowManager, installed as
// the one the window layer and the event routing use for as long as it lives, and the core
// application's window commands over the window layer.

#include "app/application/CoreNeighbours.h"
#include "runtime/windows/VQzWindowManager.h"

// The core application's window commands.
constexpr ulmo::OsType kCascadeWindowsCommand = ulmo::MakeOsType("WAIF");
constexpr ulmo::OsType kExpandAllWindowsCommand = ulmo::MakeOsType("WBAF");
constexpr ulmo::OsType kCollapseAllWindowsCommand = ulmo::MakeOsType("WMIA");
constexpr ulmo::OsType kCollapseFrontWindowCommand = ulmo::MakeOsType("WMIN");
constexpr ulmo::OsType kCloseProcessWindowsCommand = ulmo::MakeOsType("cALL");

class VQzApplicationWindows : public IQzWindowManager {
public:
	VQzApplicationWindows();
	~VQzApplicationWindows() override;

	ulmo::sLONG CountVisibleWindows() const override { return fManager.CountVisibleWindows(); }
	// Cascading arranges the main frame's windows (none move in single-window mode). Unknown
	// codes are not handled.
	bool ExecuteWindowCommand(ulmo::OsType inCode) override;
	VQzWindowManager& GetManager() { return fManager; }

private:
	VQzWindowManager fManager;
};
