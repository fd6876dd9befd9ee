#pragma once

// Asked by a message running a row of calls before each call after its first: whether the
// serving loop stops there (a kill, the process's end, an abort).

#include "platform/base/VTask.h"

#include <atomic>

// In line: a row asks it between each two of its calls.
struct VQzWorkerStopCheck {
	const std::atomic<bool>* fKilled = nullptr; // the worker's kill
	const ulmo::VTask* fTask = nullptr; // the serving process's task
	const bool* fAborting = nullptr; // its context's abort flag
	bool operator()() const
	{
		return (fKilled && fKilled->load(std::memory_order_acquire)) || (fTask && fTask->IsDying()) || (fAborting && *fAborting);
	}
};
