#pragma once

// The component libraries the program may load on demand: folders registered at start-up (the
// "Native Components" of the executable), kept in the order registered; and the components
// built into the program, registered by kind.

#include "platform/base/VFilePath.h"

#include <vector>

namespace ulmo {

class VComponentManager {
public:
	// A folder registered twice is kept once.
	static void RegisterComponentLibrary(const VFilePath& inFolder);
	static std::vector<VFilePath> GetRegisteredLibraries();
	static void UnregisterAllLibraries();

	// Built-in components by kind (a four-character code); registering twice keeps one.
	static void RegisterComponentKind(OsType inKind);
	static void UnregisterComponentKind(OsType inKind);
	static bool HasComponent(OsType inKind);
};

} // namespace ulmo
