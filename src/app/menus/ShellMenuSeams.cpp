// The shell's side of the menus' seams: its table of process menu bars (the scheduler's process
// records, and the application mode of process 1).

#include "forms/menus/ProcessMenuBarTable.h"

#include "app/application/ApplicationActions.h"
#include "app/scheduler/VQzScheduler.h"

using namespace ulmo;

namespace {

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

	bool IsProcessOneInApplicationMode() override { return ::IsProcessOneInApplicationMode(); }
};

[[maybe_unused]] const bool sShellProcessMenuBarsInstalled = [] {
	static VShellProcessMenuBars sTable;
	ProcessMenuBarTableSlot().Install(&sTable);
	return true;
}();

} // namespace
