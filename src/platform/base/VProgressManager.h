#pragma once

// The long operations under way in the program: every progress indicator between the start of
// its outermost session and its end (or its destruction), with the moment it started. Any
// task may ask for a snapshot.

#include "platform/base/VProgressIndicator.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace ulmo {

// One operation as seen at one moment.
struct VProgressOperationInfo {
	VUUID fID;
	// The indicator's levels, outermost first: the operation, then its sub-operations.
	VProgressSessionInfo fSession;
	// Milliseconds since the outermost session began.
	sLONG8 fDurationMilliseconds = 0;
};

class VProgressManager {
public:
	static VProgressManager& Get();

	// Operations in the order they started; those without a level any more are left out.
	std::vector<VProgressOperationInfo> GetAllProgressInfo() const;

	// Told in the working task when an operation starts, outside the manager's lock: the
	// indicator is in use there and may be retained. An empty function stops the telling.
	using StartObserver = std::function<void(VProgressIndicator*)>;
	void SetStartObserver(StartObserver inObserver);

private:
	friend class VProgressIndicator;
	void Started(VProgressIndicator* inIndicator);
	void Ended(const VProgressIndicator* inIndicator);

	struct Running {
		const VProgressIndicator* fIndicator;
		std::chrono::steady_clock::time_point fStart;
	};
	mutable std::mutex fMutex;
	std::vector<Running> fRunning;
	StartObserver fObserver;
};

} // namespace ulmo
