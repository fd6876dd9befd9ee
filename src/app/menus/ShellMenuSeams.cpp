// The shell's side of the menus' seams: its table of process menu bars (the scheduler's process
// records, and the application mode of process 1) and what the design menus ask of the
// application.

#include "forms/menus/DesignMenuShell.h"
#include "forms/menus/ProcessMenuBarTable.h"

#include "app/application/ApplicationActions.h"
#include "app/application/VQzApplication.h"
#include "app/scheduler/VQzScheduler.h"

using namespace ulmo;

namespace {

// Forwards to the scheduler's process records. Without a scheduler a lookup answers null and a
// change is dropped.
class VShellProcessMenuBars final : public IProcessMenuBarTable {
public:
	VQzMenuBar* GetProcessMenuBar(sLONG inProcess) override
	{
		VQzScheduler* scheduler = VQzScheduler::Get();
		return scheduler ? scheduler->GetProcessMenuBar(inProcess) : nullptr;
	}

	void SetProcessMenuBar(sLONG inProcess, VQzMenuBar* inBar) override
	{
		if (VQzScheduler* scheduler = VQzScheduler::Get())
			scheduler->SetProcessMenuBar(inProcess, inBar);
	}

	// The leading :: reaches the global function; without it the method would call itself without
	// end.
	bool IsProcessOneInApplicationMode() override { return ::IsProcessOneInApplicationMode(); }
};

class VShellDesignMenus final : public IDesignMenuShell {
public:
	VFile* RetainShortcutsFile(bool inUser) override
	{
		VQzCoreApplication* application = VQzCoreApplication::Get();
		return application ? application->RetainShortcutsFile(inUser) : nullptr;
	}

	bool IsDatabaseOpen() override
	{
		// The cast gives null for an application of another class, which then counts as having no
		// database open.
		auto* application = dynamic_cast<VQzApplication*>(VQzCoreApplication::Get());
		return application && application->GetOpenDatabase();
	}

	bool IsFrontProcessRunning() override
	{
		VQzScheduler* scheduler = VQzScheduler::Get();
		// Without a scheduler the front process is reported as running.
		return !scheduler || scheduler->IsFrontProcessRunning();
	}

	bool PostCommandToFrontProcess(OsType inCode) override { return PostCommandToProcess(-1, inCode, 0, 0); }
};

// Both seams are installed while the program's static objects are initialized, as a side effect of
// this constant. The two objects are function statics, so the addresses handed to the slots stay
// valid after the lambda returns.
[[maybe_unused]] const bool sShellMenuSeamsInstalled = [] {
	static VShellProcessMenuBars sTable;
	static VShellDesignMenus sDesignMenus;
	ProcessMenuBarTableSlot().Install(&sTable);
	DesignMenuShellSlot().Install(&sDesignMenus);
	return true;
}();

} // namespace
