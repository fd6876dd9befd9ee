/*
 * Holds counted references to end points in two lists, each under its own mutex: the connections
 * being served, and the end points watched for idleness. Removing the last served one wakes
 * WaitUntilEmpty. The first WatchIdle starts a thread that sleeps until the nearest deadline and
 * postpones with the idle mutex released; fPostponing marks that end point meanwhile, so that
 * UnwatchIdle can wait for it.
 */
#include "platform/wire/net/VTCPSessionManager.h"

#include "platform/wire/net/VTCPEndPoint.h"

#include <algorithm>
#include <chrono>

namespace ulmo {

void VTCPSessionManager::Add(VTCPEndPoint& inEndPoint)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fEndPoints.emplace_back(&inEndPoint);
}

void VTCPSessionManager::Remove(VTCPEndPoint& inEndPoint)
{
	std::lock_guard<std::mutex> lock(fMutex);
	// Add does not look for duplicates, so one Remove takes out every entry of the end point.
	fEndPoints.erase(std::remove_if(fEndPoints.begin(), fEndPoints.end(), [&](const VRefPtr<VTCPEndPoint>& inKept) { return inKept.Get() == &inEndPoint; }), fEndPoints.end());
	if (fEndPoints.empty())
		fRemoved.notify_all();
}

void VTCPSessionManager::WaitUntilEmpty()
{
	std::unique_lock<std::mutex> lock(fMutex);
	fRemoved.wait(lock, [this] { return fEndPoints.empty(); });
}

size_t VTCPSessionManager::GetCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fEndPoints.size();
}

void VTCPSessionManager::AbortAll()
{
	std::lock_guard<std::mutex> lock(fMutex);
	// Aborting leaves the entries in the list: WaitUntilEmpty still needs a Remove for each end
	// point.
	for (const VRefPtr<VTCPEndPoint>& endPoint : fEndPoints)
		endPoint->Abort();
}

} // namespace ulmo

namespace ulmo {

VTCPSessionManager& VTCPSessionManager::Get()
{
	static VTCPSessionManager sManager;
	return sManager;
}

VTCPSessionManager::~VTCPSessionManager()
{
	{
		// Set under the mutex, so that the watch cannot miss it between testing the flag and
		// starting to wait.
		std::lock_guard<std::mutex> lock(fIdleMutex);
		fStopIdle = true;
	}
	fIdleChanged.notify_all();
	if (fIdleThread.joinable())
		fIdleThread.join();
	// The end points still watched are released unwatched: their end does not come back here.
	std::vector<VRefPtr<VTCPEndPoint>> watched;
	{
		std::lock_guard<std::mutex> lock(fIdleMutex);
		watched.swap(fIdleWatched);
	}
	for (const VRefPtr<VTCPEndPoint>& endPoint : watched)
		endPoint->SetWatched(false);
}

void VTCPSessionManager::WatchIdle(VTCPEndPoint& inEndPoint)
{
	{
		std::lock_guard<std::mutex> lock(fIdleMutex);
		if (fStopIdle)
			return;
		if (std::none_of(fIdleWatched.begin(), fIdleWatched.end(), [&](const VRefPtr<VTCPEndPoint>& inKept) { return inKept.Get() == &inEndPoint; }))
			fIdleWatched.emplace_back(&inEndPoint);
		inEndPoint.SetWatched(true);
		// The thread starts with the first watched end point; a manager that watches none never
		// has one.
		if (!fIdleThread.joinable())
			fIdleThread = std::thread([this] { WatchIdleEndPoints(); });
	}
	fIdleChanged.notify_all();
}

void VTCPSessionManager::UnwatchIdle(VTCPEndPoint& inEndPoint)
{
	VRefPtr<VTCPEndPoint> released;
	{
		std::unique_lock<std::mutex> lock(fIdleMutex);
		// The watch's own thread (a delegate that aborts) does not wait for itself.
		if (std::this_thread::get_id() != fIdleThread.get_id())
			fIdleChanged.wait(lock, [&] { return fPostponing != &inEndPoint; });
		auto found = std::find_if(fIdleWatched.begin(), fIdleWatched.end(), [&](const VRefPtr<VTCPEndPoint>& inKept) { return inKept.Get() == &inEndPoint; });
		if (found != fIdleWatched.end()) {
			// Keeps the end point alive past the erase, as SetWatched still uses it.
			released = *found;
			fIdleWatched.erase(found);
		}
		inEndPoint.SetWatched(false);
	}
	fIdleChanged.notify_all();
	// The last reference may go here, outside the lock.
}

void VTCPSessionManager::WatchIdleEndPoints()
{
	// Bounds the wait, so that a deadline a use moved later is read again.
	constexpr uint64_t kLongestWaitMs = 1000;
	std::unique_lock<std::mutex> lock(fIdleMutex);
	while (!fStopIdle) {
		const uint64_t now = VTCPEndPoint::GetIdleClock();
		uint64_t next = now + kLongestWaitMs;
		// A counted reference, since the list may lose the end point while the mutex is free.
		VRefPtr<VTCPEndPoint> due;
		for (const VRefPtr<VTCPEndPoint>& endPoint : fIdleWatched) {
			const uint64_t deadline = endPoint->GetIdleDeadline();
			if (deadline == 0)
				continue;
			if (deadline <= now) {
				due = endPoint;
				break;
			}
			// With now at 5000, a deadline of 5300 gives a wait of 300 ms; one of 9000 leaves the
			// bound of 1000 ms.
			next = std::min(next, deadline);
		}
		if (!due) {
			fIdleChanged.wait_for(lock, std::chrono::milliseconds(next - now));
			continue;
		}
		// Set before the mutex is released, so that an unwatch from another thread sees the
		// postpone and waits.
		fPostponing = due.Get();
		lock.unlock();
		(void)due->PostponeIfIdle(now);
		lock.lock();
		fPostponing = nullptr;
		fIdleChanged.notify_all();
		// Released under the lock: an unwatch has taken its own reference out already.
		lock.unlock();
		// Dropped with the mutex free, as this may be the last reference.
		due = nullptr;
		lock.lock();
	}
}

} // namespace ulmo
