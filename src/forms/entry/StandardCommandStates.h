#pragma once

// The application's states of its standard commands ('UNDO', 'CUT ', 'QUIT' ...), by command
// code, as the forms see them: the application installs its menu items' states at start-up;
// without an application every command answers disabled and a state given goes nowhere.

#include "runtime/ServiceSlot.h"

#include <cstdint>

namespace ulmo {
class VString;
}
class VQzActionUIStateCollection;

class IStandardCommandStates {
public:
	virtual bool IsCommandEnabled(uint32_t inCode) = 0;
	virtual void SetCommandEnabled(uint32_t inCode, bool inEnable) = 0;

protected:
	~IStandardCommandStates() = default;
};

class VNoStandardCommandStates : public IStandardCommandStates {
public:
	bool IsCommandEnabled(uint32_t) override { return false; }
	void SetCommandEnabled(uint32_t, bool) override {}
};

VServiceSlot<IStandardCommandStates>& StandardCommandStatesSlot();

// Whether the application enables the command of the action (StandardActionCommandCode);
// false for an action without one.
bool IsStandardCommandEnabled(const ulmo::VString& inAction);
// Each action of the collection that has a command code gives the application its enabled
// state for that command.
void SyncStandardCommandStates(const VQzActionUIStateCollection& inCollection);
