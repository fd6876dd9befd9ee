#pragma once

// Tells its handlers that the machine goes to sleep and that it woke up. The notices come from
// logind's PrepareForSleep signal on the system bus (a delay inhibitor is held so that the
// handlers run before the machine sleeps), or from the program itself (the control channel's
// "sleep" and "wake" lines). Each transition reaches every handler once, in the order they were
// added; a second sleep before a wake is not told again.

#include "platform/base/VTypes.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace ulmo {

class VSleepNotifier {
public:
	class ISleepHandler {
	public:
		virtual void OnSleep() = 0;
		virtual void OnWake() = 0;
		virtual const char* GetName() const = 0;

	protected:
		~ISleepHandler() = default;
	};

	static VSleepNotifier& Get();

	void AddHandler(ISleepHandler* inHandler);
	void RemoveHandler(ISleepHandler* inHandler);

	// False when the machine was already asleep (or awake): nothing is told then.
	bool NotifySleep();
	bool NotifyWake();
	bool IsSleeping() const { return fSleeping.load(); }
	uLONG GetSleepCount() const { return fSleepCount.load(); }

	// Listens to logind on its own thread; false when there is no system bus or no logind on
	// it (the program's own notices still reach the handlers).
	bool StartWatchingLogind();
	void StopWatching();
	bool IsWatching() const { return fWatcher.joinable(); }

	~VSleepNotifier();

private:
	VSleepNotifier() = default;
	std::vector<ISleepHandler*> CopyHandlers() const;
	void Watch(void* inBus);

	mutable std::mutex fMutex;
	// Notices are told one at a time, in the order they came.
	std::mutex fNotifyMutex;
	std::vector<ISleepHandler*> fHandlers;
	std::atomic<bool> fSleeping{ false };
	std::atomic<uLONG> fSleepCount{ 0 };
	std::atomic<bool> fStopWatching{ false };
	std::thread fWatcher;
	// The delay inhibitor's descriptor while one is held, else -1.
	int fInhibitor = -1;
};

} // namespace ulmo
