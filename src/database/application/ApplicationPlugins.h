#pragma once

// The application's plug-ins as the open and close sequences reach them: the plug-in host
// fills the slot; without it an application has no plug-ins and loading succeeds.

#include "platform/base/VServiceSlot.h"

#include <cstdint>

namespace ulmo {
class VString;
}
class VQzDatabase;

class IApplicationPlugins {
public:
	// Loads the plug-ins of the application's folders and initialises them; false, with the
	// reason, stops the opening.
	virtual bool LoadPlugins(VQzDatabase& inDatabase, ulmo::VString& outReason) = 0;
	// Tells the plug-ins the application closes and unloads them.
	virtual void UnloadPlugins(VQzDatabase& inDatabase) = 0;
	// The number of plug-ins loaded for the application; -1 while none are.
	virtual int32_t CountPlugins(const VQzDatabase& inDatabase) = 0;

protected:
	~IApplicationPlugins() = default;
};

ulmo::VServiceSlot<IApplicationPlugins>& ApplicationPluginsSlot();
