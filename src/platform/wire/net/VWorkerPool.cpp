/*
 * Post queues a job and either starts a thread or wakes one; each thread loops in Serve, running
 * jobs with the mutex released.
 */
#include "platform/wire/net/VWorkerPool.h"

namespace ulmo {

VWorkerPool::VWorkerPool(size_t inMaxThreads)
	: fMaxThreads(inMaxThreads ? inMaxThreads : 1)
{}

VWorkerPool::~VWorkerPool()
{
	Stop();
}

void VWorkerPool::Stop()
{
	std::vector<std::thread> threads;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fStopping = true;
		// Swapped out so that the joins run without the mutex, which Serve needs to finish.
		threads.swap(fThreads);
	}
	fWake.notify_all();
	for (std::thread& thread : threads)
		thread.join();
}

bool VWorkerPool::IsStopped() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fStopping;
}

bool VWorkerPool::Post(std::function<void()> inJob)
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		if (fStopping)
			return false;
		fJobs.push_back(std::move(inJob));
		// A new thread counts as idle before it runs: two quick posts to an empty pool find 0 idle
		// for 1 job, then 1 for 2, and start two threads.
		if (fIdle < fJobs.size() && fThreads.size() < fMaxThreads) {
			++fIdle;
			fThreads.emplace_back([this] { Serve(); });
			return true;
		}
	}
	fWake.notify_one();
	return true;
}

size_t VWorkerPool::GetThreadCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fThreads.size();
}

size_t VWorkerPool::GetWaitingCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fJobs.size();
}

void VWorkerPool::Serve()
{
	std::unique_lock<std::mutex> lock(fMutex);
	for (;;) {
		fWake.wait(lock, [this] { return fStopping || !fJobs.empty(); });
		// Reached only when stopping, once the queue is drained.
		if (fJobs.empty())
			return;
		std::function<void()> job = std::move(fJobs.front());
		fJobs.pop_front();
		--fIdle;
		lock.unlock();
		job();
		lock.lock();
		++fIdle;
	}
}

} // namespace ulmo
