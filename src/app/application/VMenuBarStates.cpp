/*
 * Keeps a stack of menu-bar states for each process number. A push records the disable flag, the
 * process and the number and name of that process's form source; push and pop both use the process
 * current at the call, so a pair must run in the same one to match. The queries leave the stacks
 * as they are.
 */
#include "app/application/VMenuBarStates.h"

#include "forms/menus/VTreeMenuManager.h"
#include "runtime/ProcessNumbers.h"

using namespace ulmo;

VMenuBarState::VMenuBarState(bool inDisableMenus)
	: fDisableMenus(inDisableMenus)
	, fProcessNumber(CurrentProcessNumber.load())
{
	if (VTreeMenuManager* manager = PeekTreeMenuManager()) {
		const VProcessMenuBars& bars = manager->GetProcessMenuBars(fProcessNumber);
		fFormMenuBarNumber = bars.fFormSource.GetNumber();
		fFormMenuBarName = bars.fFormSource.GetName();
	}
}

void VMenuBarStates::PushMenuBarState(bool inDisableMenus)
{
	fStacks[CurrentProcessNumber.load()].push_back(std::make_unique<VMenuBarState>(inDisableMenus));
}

void VMenuBarStates::PopMenuBarState()
{
	auto stack = fStacks.find(CurrentProcessNumber.load());
	// A pop without its push (or a second one) finds nothing to delete.
	if (stack == fStacks.end() || stack->second.empty())
		return;
	stack->second.pop_back();
}

bool VMenuBarStates::IsAnyMenuBarStateLocked() const
{
	// A locked state counts in any process and at any depth, even beneath an unlocked one.
	for (const auto& [process, stack] : fStacks)
		for (const auto& state : stack)
			if (state->IsLocked())
				return true;
	return false;
}

VMenuBarState* VMenuBarStates::GetTopState(sLONG inProcess) const
{
	auto stack = fStacks.find(inProcess);
	// The stack keeps ownership: the pointer is good until that state is popped.
	return stack == fStacks.end() || stack->second.empty() ? nullptr : stack->second.back().get();
}

size_t VMenuBarStates::CountStates(sLONG inProcess) const
{
	auto stack = fStacks.find(inProcess);
	return stack == fStacks.end() ? 0 : stack->second.size();
}
