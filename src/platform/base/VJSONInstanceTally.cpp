#include "platform/base/VJSONInstanceTally.h"

#include <mutex>

namespace ulmo {

__attribute__((tls_model("initial-exec"))) constinit thread_local VJSONInstanceTallies tJSONInstanceTallies{};

namespace {

// Lives past every thread's end and static destruction: plain data only.
constinit std::mutex sRegistryLock;
constinit VJSONInstanceTallies* sRegistered = nullptr;
constinit sLONG sEnded[2] = { 0, 0 };

// Folds the thread's tallies into the ended threads' sum when the thread ends. Counts made by
// the thread after that (its last thread-local destructors) are not seen.
struct TalliesFolder {
	~TalliesFolder()
	{
		VJSONInstanceTallies& tallies = tJSONInstanceTallies;
		std::lock_guard<std::mutex> lock(sRegistryLock);
		for (VJSONInstanceTallies** link = &sRegistered; *link; link = &(*link)->fNext) {
			if (*link == &tallies) {
				*link = tallies.fNext;
				break;
			}
		}
		for (int kind = 0; kind < 2; ++kind) {
			sEnded[kind] += tallies.fCounts[kind].load(std::memory_order_relaxed);
			tallies.fCounts[kind].store(0, std::memory_order_relaxed);
		}
	}
};

} // namespace

void RegisterJSONInstanceTallies()
{
	VJSONInstanceTallies& tallies = tJSONInstanceTallies;
	tallies.fRegistered = true; // first: nothing below counts an instance
	{
		std::lock_guard<std::mutex> lock(sRegistryLock);
		tallies.fNext = sRegistered;
		sRegistered = &tallies;
	}
	thread_local TalliesFolder folder;
	(void)folder;
}

sLONG GetJSONInstanceCount(JSONInstanceKind inKind)
{
	std::lock_guard<std::mutex> lock(sRegistryLock);
	sLONG count = sEnded[int(inKind)];
	for (const VJSONInstanceTallies* tallies = sRegistered; tallies; tallies = tallies->fNext)
		count += tallies->fCounts[int(inKind)].load(std::memory_order_relaxed);
	return count;
}

} // namespace ulmo
