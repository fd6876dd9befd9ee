#pragma once

// The connections a server serves at the moment: counted, and all aborted when it stops. The
// process's own manager (Get) also watches the client end points that have an idle time-out
// and postpones each one idle past it, on a thread of its own.

#include "platform/base/VRefCountable.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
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
	// Returns once every connection counted has been removed.
	void WaitUntilEmpty();

	static VTCPSessionManager& Get();
	// Watching again reads the end point's deadline at once (a new idle time-out); a use only
	// moves it later, read at the watch's next wake (within a second). Unwatching waits for a
	// postpone of it in progress on the watch's thread.
	void WatchIdle(VTCPEndPoint& inEndPoint);
	void UnwatchIdle(VTCPEndPoint& inEndPoint);

	VTCPSessionManager() = default;
	~VTCPSessionManager();
	VTCPSessionManager(const VTCPSessionManager&) = delete;
	VTCPSessionManager& operator=(const VTCPSessionManager&) = delete;

private:
	void WatchIdleEndPoints();

	mutable std::mutex fMutex;
	std::condition_variable fRemoved;
	std::vector<VRefPtr<VTCPEndPoint>> fEndPoints;

	mutable std::mutex fIdleMutex;
	std::condition_variable fIdleChanged;
	std::vector<VRefPtr<VTCPEndPoint>> fIdleWatched;
	// The end point the watch is postponing, outside the lock.
	VTCPEndPoint* fPostponing = nullptr;
	bool fStopIdle = false;
	std::thread fIdleThread;
};

} // namespace ulmo
