#pragma once

// Where the processes' menu bars are kept: the shell's table of its language processes, one
// native bar each (ProcessMenuBars works on the current process's through it). The shell
// installs its table when the library loads; without it no process has a bar, so the bar
// operations do nothing, and process 1 runs no application mode.

#include "platform/base/VTypes.h"
#include "runtime/ServiceSlot.h"

class VQzMenuBar;

class IProcessMenuBarTable {
public:
	// The process's bar; null for a number of no process.
	virtual VQzMenuBar* GetProcessMenuBar(ulmo::sLONG inProcess) = 0;
	// Gives the process the bar (null: a new empty one), installed when the one it replaces
	// was shown; nothing for a number of no process.
	virtual void SetProcessMenuBar(ulmo::sLONG inProcess, VQzMenuBar* inBar) = 0;
	// Process 1 runs the application mode (it then shows no form's bar).
	virtual bool IsProcessOneInApplicationMode() = 0;

protected:
	~IProcessMenuBarTable() = default;
};

class VNoProcessMenuBarTable : public IProcessMenuBarTable {
public:
	VQzMenuBar* GetProcessMenuBar(ulmo::sLONG) override { return nullptr; }
	void SetProcessMenuBar(ulmo::sLONG, VQzMenuBar*) override {}
	bool IsProcessOneInApplicationMode() override { return false; }
};

VServiceSlot<IProcessMenuBarTable>& ProcessMenuBarTableSlot();
