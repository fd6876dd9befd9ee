#pragma once

// Counts of live JSON objects and arrays kept without a locked instruction: each thread adds to
// and takes from tallies of its own (an instance may end on another thread than the one that
// made it, so a thread's tally may go below 0); a count is the sum of every running thread's
// tally and of what the threads that ended left.

#include "platform/base/VTypes.h"

#include <atomic>

namespace ulmo {

enum class JSONInstanceKind : int { kObject = 0, kArray = 1 };

struct VJSONInstanceTallies {
	// Written by the owning thread only (a plain load and store), read by any under the
	// registry's lock.
	std::atomic<sLONG> fCounts[2];
	VJSONInstanceTallies* fNext; // the registry's list
	bool fRegistered;
};

extern __attribute__((tls_model("initial-exec"))) constinit thread_local VJSONInstanceTallies tJSONInstanceTallies;

// Puts this thread's tallies in the registry, folded into the ended threads' sum when the
// thread ends.
void RegisterJSONInstanceTallies();

inline void CountJSONInstance(JSONInstanceKind inKind, sLONG inDelta)
{
	VJSONInstanceTallies& tallies = tJSONInstanceTallies;
	if (!tallies.fRegistered) [[unlikely]]
		RegisterJSONInstanceTallies();
	std::atomic<sLONG>& count = tallies.fCounts[int(inKind)];
	count.store(count.load(std::memory_order_relaxed) + inDelta, std::memory_order_relaxed);
}

// The instances of the kind alive now (as far as every thread's tally has been seen).
sLONG GetJSONInstanceCount(JSONInstanceKind inKind);

} // namespace ulmo
