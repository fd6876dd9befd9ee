#pragma once

// A signal without arguments and the delegates connected to it: each delegate is called when
// the signal is triggered, either at once on the triggering thread or, when connected with a
// task, as a message that task executes (the main task's loop, for state kept by the main
// task). Delegates are found by their owner to be disconnected.

#include "platform/base/VRefCountable.h"

#include <functional>
#include <mutex>
#include <vector>

namespace ulmo {

class VTask;

class VSignalT_0 {
public:
	VSignalT_0() = default;
	~VSignalT_0();
	VSignalT_0(const VSignalT_0&) = delete;
	VSignalT_0& operator=(const VSignalT_0&) = delete;

	// inTask null: called on the thread that triggers.
	void Connect(const void* inOwner, VTask* inTask, std::function<void()> inCall);
	// Every delegate of the owner; a message already posted still runs.
	void Disconnect(const void* inOwner);
	void Trigger();
	size_t CountConnections() const;

private:
	struct Connection {
		const void* fOwner;
		VRefPtr<VTask> fTask;
		std::function<void()> fCall;
	};
	mutable std::mutex fLock;
	std::vector<Connection> fConnections;
};

} // namespace ulmo
