#pragma once

// A lock for short steps that neither wait nor yield nor take it again, taken by any thread and
// never held across a fiber switch: a flag spun on, the thread yielding while another holds it.
// It costs a fraction of a mutex.

#include <atomic>
#include <thread>

namespace ulmo {

class VYieldingSpinLock {
public:
	void lock()
	{
		while (fHeld.test_and_set(std::memory_order_acquire)) {
			while (fHeld.test(std::memory_order_relaxed))
				std::this_thread::yield();
		}
	}
	void unlock() { fHeld.clear(std::memory_order_release); }

private:
	std::atomic_flag fHeld;
};

} // namespace ulmo
