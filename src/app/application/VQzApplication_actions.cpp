// The application's own actions and its stacks of menu-bar and process states.

#include "app/application/ApplicationActions.h"
#include "app/windows/ApplicationMode.h"
#include "app/application/VQzApplication.h"
#include "forms/menus/DesignMenus.h"
#include "app/win32/ShellSettings.h"
#include "forms/actions/StandardActions.h"
#include "forms/actions/VQzUIState.h"
#include "runtime/ProcessNumbers.h"

#include <atomic>

using namespace ulmo;

namespace {

std::atomic<bool> sReturnToDesignAllowed{ true };

} // namespace

bool IsDesignEnvironmentPresent() { return GetKeptDebugSettings().fDesignEnvironment; }
bool IsDebugProcessMenuEnabled() { return false; }

bool IsReturnToDesignAllowed() { return sReturnToDesignAllowed.load(); }

void SetReturnToDesignAllowed(bool inAllowed) { sReturnToDesignAllowed.store(inAllowed); }

bool VQzApplication::HandleAction(const VString& inActionName)
{
	if (inActionName == StandardActions::kActionDesign || inActionName == StandardActions::kActionUserMode) {
		// Without the design environment there is nothing to go back to: the run ends
		// instead. With it application mode ends and user mode follows.
		if (IsDesignEnvironmentPresent())
			SetLeaveApplicationMode(true);
		else if (IsReturnToDesignAllowed())
			RequestQuit();
		return true;
	}
	return VQzCoreApplication::HandleAction(inActionName);
}

void VQzApplication::UpdateActionStates(VQzActionUIStateCollection& ioCollection)
{
	for (const VString* name : { &StandardActions::kActionDesign, &StandardActions::kActionUserMode }) {
		auto entry = ioCollection.Find(*name);
		if (entry != ioCollection.end())
			entry->SetEnabled(true);
	}
	VQzCoreApplication::UpdateActionStates(ioCollection);
}

void VQzApplication::PushMenuBarState(uLONG inFlags)
{
	const bool disable = (inFlags & 0xFF) != 0;
	// A design process shows the general design bar while its menus are disabled.
	if (disable && IsInDesignProcess())
		(void)SelectDesignMenuBar(2);
	fMenuBarStates.PushMenuBarState(disable);
}

void VQzApplication::PopMenuBarState() { fMenuBarStates.PopMenuBarState(); }

void VApplicationMenuBarStateStack::PushMenuBarState(bool inDisableMenus)
{
	if (auto* application = dynamic_cast<VQzApplication*>(VQzCoreApplication::Get()))
		application->PushMenuBarState(inDisableMenus ? 1 : 0);
}

void VApplicationMenuBarStateStack::PopMenuBarState()
{
	if (auto* application = dynamic_cast<VQzApplication*>(VQzCoreApplication::Get()))
		application->PopMenuBarState();
}

void VQzApplication::PushProcessState()
{
	const sLONG process = CurrentProcessNumber.load();
	fProcessStates[process].push_back(std::make_unique<VProcessStateEntry>(VProcessStateEntry{ process }));
}

void VQzApplication::PopProcessState()
{
	auto stack = fProcessStates.find(CurrentProcessNumber.load());
	if (stack == fProcessStates.end() || stack->second.empty())
		return;
	stack->second.pop_back();
	if (stack->second.empty())
		fProcessStates.erase(stack);
}

size_t VQzApplication::CountProcessStates(sLONG inProcess) const
{
	auto stack = fProcessStates.find(inProcess);
	return stack == fProcessStates.end() ? 0 : stack->second.size();
}
