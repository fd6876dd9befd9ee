#pragma once

// Threads that run the jobs posted to them, in order of posting: one more starts for a job
// that finds none idle, up to the maximum; past it the job waits for a thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ulmo {

class VWorkerPool {
public:
	explicit VWorkerPool(size_t inMaxThreads);
	~VWorkerPool();
	VWorkerPool(const VWorkerPool&) = delete;
	VWorkerPool& operator=(const VWorkerPool&) = delete;

	// Runs the jobs already posted, then ends the threads; later posts are refused.
	void Stop();
	bool IsStopped() const;
	// False once the pool is stopping.
	bool Post(std::function<void()> inJob);
	size_t GetThreadCount() const;
	// Jobs posted and not yet begun.
	size_t GetWaitingCount() const;

private:
	void Serve();

	mutable std::mutex fMutex;
	std::condition_variable fWake;
	std::deque<std::function<void()>> fJobs;
	std::vector<std::thread> fThreads;
	size_t fMaxThreads;
	size_t fIdle = 0;
	bool fStopping = false;
};

} // namespace ulmo
