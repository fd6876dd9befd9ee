#pragma once

// The connections a server serves at the moment: counted, and all aborted when it stops.

#include "platform/base/VRefCountable.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace ulmo {

class VTCPEndPoint;

class VTCPSessionManager {
public:
	void Add(VTCPEndPoint& inEndPoint);
	void Remove(VTCPEndPoint& inEndPoint);
	size_t GetCount() const;
	// Aborts each one: its reads and writes end broken, its session ends.
	void AbortAll();

private:
	mutable std::mutex fMutex;
	std::vector<VRefPtr<VTCPEndPoint>> fEndPoints;
};

} // namespace ulmo
