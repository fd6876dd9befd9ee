#pragma once

// Watches descriptors on a thread of its own while another loop waits in a way that cannot
// poll them (a display library's event wait): when one of them is ready the callback runs, on
// the watching thread, once per watch. The watcher only polls; whoever owns the descriptors
// reads them.

#include <poll.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ulmo {

class VDescriptorWatch {
public:
	explicit VDescriptorWatch(std::function<void()> inReady);
	~VDescriptorWatch();
	VDescriptorWatch(const VDescriptorWatch&) = delete;
	VDescriptorWatch& operator=(const VDescriptorWatch&) = delete;

	// Watches these descriptors (for their events) until Stop.
	void Start(const std::vector<pollfd>& inDescriptors);
	// Ends the watch; when it returns the watcher polls nothing and calls nothing.
	void Stop();
	// Watches that ended with a descriptor ready (the callback's runs).
	int GetReadyCount() const;

private:
	void Run();

	std::function<void()> fReady;
	int fCancel = -1; // an eventfd that ends a poll
	mutable std::mutex fMutex;
	std::condition_variable fChanged;
	std::vector<pollfd> fDescriptors;
	bool fWatching = false; // a watch was asked and not stopped
	bool fPolling = false; // the thread is in its poll
	bool fQuit = false;
	int fReadyCount = 0;
	std::thread fThread;
};

} // namespace ulmo
