#pragma once

// The clock a list box times its clicks with, in ticks (60ths of a second): a click on a
// selected cell opens it for entry once the double-click time has passed without a second
// click. The program installs the system's; tests install their own and move it on.

#include "platform/base/VServiceSlot.h"

#include <cstdint>

class IGridClickClock {
public:
	virtual uint32_t GetTicks() = 0;
	// The longest gap between the two clicks of a double click.
	virtual uint32_t GetDoubleClickTicks() = 0;

protected:
	~IGridClickClock() = default;
};

class VSystemGridClickClock : public IGridClickClock {
public:
	uint32_t GetTicks() override;
	// Half a second.
	uint32_t GetDoubleClickTicks() override { return 30; }
};

ulmo::VServiceSlot<IGridClickClock>& GridClickClockSlot();
