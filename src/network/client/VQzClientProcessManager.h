#pragma once

// The client's sessions with servers, which sleep and wake with the machine: before it sleeps
// each session postpones its connection (the server keeps its processes waiting), after the
// wake each resumes it on a new socket. It hears the machine through the sleep notifier.

#include "platform/base/VSleepNotifier.h"
#include "platform/base/VTypes.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

class VQzServerSession;

class VQzClientProcessManager final : private ulmo::VSleepNotifier::ISleepHandler {
public:
	// The process's one manager, told of the machine's sleeps from its first use on.
	static VQzClientProcessManager& Get();

	void AddConnection(VQzServerSession* inSession);
	void RemoveConnection(VQzServerSession* inSession);
	size_t GetConnectionCount() const;

	bool IsSleeping() const { return fSleeping.load(); }
	ulmo::uLONG GetSleepCount() const { return fSleepCount.load(); }
	// The code of the last postpone or resume of the session: 0, or its failure's.
	int16_t GetLastResult(const VQzServerSession* inSession) const;

	void OnSleep() override;
	void OnWake() override;
	const char* GetName() const override { return "VQzClientProcessManager"; }

private:
	VQzClientProcessManager();
	~VQzClientProcessManager();

	mutable std::mutex fMutex;
	std::vector<VQzServerSession*> fSessions;
	std::map<const VQzServerSession*, int16_t> fResults;
	std::atomic<bool> fSleeping{ false };
	std::atomic<ulmo::uLONG> fSleepCount{ 0 };
};
