/*
 * Runs poll on a private thread that Start and Stop steer through flags under fMutex and one
 * condition variable. Run sleeps until fWatching is set, polls a copy of the descriptors plus the
 * fCancel eventfd, then reports back by clearing fPolling, which Stop waits for.
 */
#include "platform/base/VDescriptorWatch.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace ulmo {

VDescriptorWatch::VDescriptorWatch(std::function<void()> inReady)
	: fReady(std::move(inReady))
	, fCancel(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
	fThread = std::thread([this] { Run(); });
}

VDescriptorWatch::~VDescriptorWatch()
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fQuit = true;
		fWatching = false;
	}
	if (fCancel >= 0) {
		const uint64_t one = 1;
		(void)::write(fCancel, &one, sizeof one);
	}
	fChanged.notify_all();
	// The eventfd is closed after the join, since the thread may still be polling it.
	fThread.join();
	if (fCancel >= 0)
		::close(fCancel);
}

void VDescriptorWatch::Start(const std::vector<pollfd>& inDescriptors)
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fDescriptors = inDescriptors;
		fWatching = true;
	}
	fChanged.notify_all();
}

// The callback runs with fPolling still true, so calling Stop from inside it would wait forever.
void VDescriptorWatch::Stop()
{
	std::unique_lock<std::mutex> lock(fMutex);
	if (!fWatching && !fPolling)
		return;
	fWatching = false;
	if (fPolling && fCancel >= 0) {
		const uint64_t one = 1;
		(void)::write(fCancel, &one, sizeof one);
	}
	// Draining before this wait could swallow the cancel and leave the poll asleep.
	fChanged.wait(lock, [this] { return !fPolling; });
	// A cancel the poll did not take stays for nothing.
	uint64_t drained = 0;
	(void)::read(fCancel, &drained, sizeof drained);
}

int VDescriptorWatch::GetReadyCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fReadyCount;
}

void VDescriptorWatch::Run()
{
	std::unique_lock<std::mutex> lock(fMutex);
	for (;;) {
		fChanged.wait(lock, [this] { return fQuit || fWatching; });
		if (fQuit)
			return;
		std::vector<pollfd> descriptors = fDescriptors;
		descriptors.push_back({ fCancel, POLLIN, 0 });
		fPolling = true;
		lock.unlock();
		int ready = -1;
		do
			ready = ::poll(descriptors.data(), nfds_t(descriptors.size()), -1);
		while (ready < 0 && errno == EINTR);
		const bool cancelled = (descriptors.back().revents & POLLIN) != 0;
		// A cancel wins: with one descriptor and fCancel both ready, poll returns 2 yet no
		// callback runs.
		const bool woken = ready > 0 && !cancelled;
		if (woken)
			fReady();
		lock.lock();
		fPolling = false;
		if (woken)
			++fReadyCount;
		// One callback a watch: the next comes with the next Start.
		if (woken || ready < 0)
			fWatching = false;
		fChanged.notify_all();
	}
}

} // namespace ulmo
