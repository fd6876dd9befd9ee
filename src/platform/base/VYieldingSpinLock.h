#pragma once

// A lock for short steps that neither wait nor yield nor take it again, taken by any thread and
// never held across a fiber switch: a flag spun on, the thread yielding while another holds it.
// It costs a fraction of a mutex.

#include <atomic>
#include <thread>

namespace ulmo {

class VYieldingSpinLock {
public:
	// Inline up to the usual free lock; the spin is a call of its own.
	[[gnu::always_inline]] void lock()
	{
		if (fHeld.test_and_set(std::memory_order_acquire)) [[unlikely]]
			Spin();
	}
	void unlock() { fHeld.clear(std::memory_order_release); }

private:
	[[gnu::noinline]] void Spin()
	{
		do {
			while (fHeld.test(std::memory_order_relaxed))
				std::this_thread::yield();
		} while (fHeld.test_and_set(std::memory_order_acquire));
	}

	std::atomic_flag fHeld;
};

} // namespace ulmo
