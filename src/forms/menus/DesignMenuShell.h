#pragma once

// What the design menus ask of the application: its shortcut files, whether a database is
// open (the Window menu's commands), whether the front process is the one running (the items
// that follow the front window wait for it), and a command of the Help menu posted to the
// front window's process. The shell installs it when the library loads; without it there is
// no file, no database and no process to post to, and the front process is taken as running.

#include "platform/base/VTypes.h"
#include "runtime/ServiceSlot.h"

namespace ulmo {
class VFile;
}

class IDesignMenuShell {
public:
	// The user's shortcut file (inUser), else the default one of the resources; retained,
	// null when the application has none.
	virtual ulmo::VFile* RetainShortcutsFile(bool inUser) = 0;
	virtual bool IsDatabaseOpen() = 0;
	virtual bool IsFrontProcessRunning() = 0;
	// Posted to the process of the active window (an edit command) or of the front document
	// window; false when nothing was posted.
	virtual bool PostCommandToFrontProcess(ulmo::OsType inCode) = 0;

protected:
	~IDesignMenuShell() = default;
};

class VNoDesignMenuShell : public IDesignMenuShell {
public:
	ulmo::VFile* RetainShortcutsFile(bool) override { return nullptr; }
	bool IsDatabaseOpen() override { return false; }
	bool IsFrontProcessRunning() override { return true; }
	bool PostCommandToFrontProcess(ulmo::OsType) override { return false; }
};

VServiceSlot<IDesignMenuShell>& DesignMenuShellSlot();
