#pragma once

// The headless window server with a screen, the shell's traps, a window manager and the
// objects' painters, as the program has them; all taken down at the end.

#include "app/ProgramEntry.h"
#include "app/win32/ShellTraps.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/VQzWindowManager.h"
#include "widgets/painters/VI_Manager.h"

#include <benchmark/benchmark.h>

class HeadlessDesk {
public:
	HeadlessDesk()
	{
		ulmo::VWindowMgr::Get().SetScreens({ ulmo::VRect::FromSize(0, 0, 1280, 1024) });
		VQzWindowManager::SetApplicationManager(&fManager);
		InstallShellTraps();
		VI_Manager::Create();
	}
	~HeadlessDesk()
	{
		VI_Manager::Destroy();
		RemoveShellTraps();
		VQzWindowManager::SetApplicationManager(nullptr);
		ulmo::VWindowMgr::Get().Reset();
		ulmo::VWindowMgr::Get().SetScreens({});
	}
	HeadlessDesk(const HeadlessDesk&) = delete;
	HeadlessDesk& operator=(const HeadlessDesk&) = delete;

private:
	VQzWindowManager fManager;
};

// The runtime started once for the program; false (the benchmark skipped) when it did not.
inline bool StartRuntimeOrSkip(benchmark::State& ioState)
{
	static const bool sStarted = StartRuntime();
	if (!sStarted)
		ioState.SkipWithError("the runtime did not start");
	return sStarted;
}
