#pragma once

// The process manager's workers: the live ones by name and the killed ones whose process
// still runs, under the worker lock.

#include "runtime/tasks/VQzWorker.h"

#include <atomic>
#include <map>
#include <mutex>

struct VRawStringLess {
	bool operator()(const ulmo::VString& inA, const ulmo::VString& inB) const { return inA.CompareToStringRaw(inB) == ulmo::CR_SMALLER; }
};

class VQzWorkerRegistry {
public:
	using Map = std::map<ulmo::VString, ulmo::VRefPtr<VQzWorker>, VRawStringLess>;

	std::mutex fLock; // held for short steps only, as a worker's own lock

	Map fLive;
	Map fDying;
	// Under the lock at every change of the maps or of a mapped worker's state: the workers'
	// generation moves on (one for every registry, so that a caller reads it inline).
	void Changed() { gWorkersGeneration.fetch_add(1, std::memory_order_acq_rel); }
};
