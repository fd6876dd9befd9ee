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

// Before a new client connection that is not a reconnection: the sessions whose connections
// stayed postponed while the machine is awake (their resume failed) are resumed, their
// service connections first. Nothing while the machine sleeps, nor from within a sleep or a
// wake (which do it themselves).
void RestoreControllerConnection();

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
	// Waits kWakeSettleMs for the network, then resumes each session.
	void OnWake() override;
	static constexpr ulmo::sLONG kWakeSettleMs = 1000;
	// Nothing while another restore, a sleep or a wake runs (they restore themselves).
	void RestorePostponedSessions();
	const char* GetName() const override { return "VQzClientProcessManager"; }

	// On the thread that runs a sleep, a wake or a session's own postpone or resume: the
	// connections it opens restore nothing more.
	class StRestoring {
	public:
		StRestoring();
		~StRestoring();
		StRestoring(const StRestoring&) = delete;
		StRestoring& operator=(const StRestoring&) = delete;

	private:
		bool fWas;
	};

private:
	VQzClientProcessManager();
	~VQzClientProcessManager();

	mutable std::mutex fMutex;
	std::vector<VQzServerSession*> fSessions;
	std::map<const VQzServerSession*, int16_t> fResults;
	std::atomic<bool> fSleeping{ false };
	std::atomic<ulmo::uLONG> fSleepCount{ 0 };
};
