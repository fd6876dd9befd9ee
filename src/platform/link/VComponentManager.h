#pragma once

// The component libraries the program may load on demand: folders registered at start-up (the
// "Native Components" of the executable), kept in the order registered.

#include "platform/base/VFilePath.h"

#include <vector>

namespace ulmo {

class VComponentManager {
public:
	// A folder registered twice is kept once.
	static void RegisterComponentLibrary(const VFilePath& inFolder);
	static std::vector<VFilePath> GetRegisteredLibraries();
	static void UnregisterAllLibraries();
};

}	// namespace ulmo
