#pragma once

// The process's stack of menu-bar states as the code below the application reaches it: what
// runs something modal pushes a state (disabling the menus, or only keeping the form menu
// bar to give back) and pops it afterwards. The application installs the stack at start-up;
// until then pushes and pops do nothing.

#include "runtime/ServiceSlot.h"

class IMenuBarStateStack {
public:
	virtual void PushMenuBarState(bool inDisableMenus) = 0;
	virtual void PopMenuBarState() = 0;

protected:
	~IMenuBarStateStack() = default;
};

class VNoMenuBarStateStack : public IMenuBarStateStack {
public:
	void PushMenuBarState(bool) override {}
	void PopMenuBarState() override {}
};

VServiceSlot<IMenuBarStateStack>& MenuBarStateStackSlot();

// A state for the length of a scope, the menus left as they are (the alert, confirm and
// request dialogs, the printing dialogs).
class StMenuBarStateSaver {
public:
	StMenuBarStateSaver() { MenuBarStateStackSlot().Get().PushMenuBarState(false); }
	~StMenuBarStateSaver() { MenuBarStateStackSlot().Get().PopMenuBarState(); }
	StMenuBarStateSaver(const StMenuBarStateSaver&) = delete;
	StMenuBarStateSaver& operator=(const StMenuBarStateSaver&) = delete;
};
