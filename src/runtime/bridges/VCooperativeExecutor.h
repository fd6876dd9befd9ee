#pragma once

// One language process per owner (an SQL connection, for example) that runs the owner's
// actions one at a time and in order, so that the process's variables and user last from
// one action to the next. Callers on any task hand an action over and wait for its result.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VSyncEvent.h"
#include "platform/base/VUUID.h"

namespace ulmo {
class VMessage;
}

#include <atomic>
#include <mutex>
#include <vector>

struct VBridgeMethodCall;

class ICooperativeAction {
public:
	virtual ~ICooperativeAction() = default;
	[[nodiscard]] virtual ulmo::VError Execute() = 0;
	// The caller's session: the second start-up UUID of a process made for the action.
	ulmo::VUUID fUUID;
};

// A database-method call run as an action.
class DBMethodAction : public ICooperativeAction {
public:
	explicit DBMethodAction(VBridgeMethodCall* inCall)
		: fCall(inCall)
	{}
	ulmo::VError Execute() override;

private:
	VBridgeMethodCall* fCall;
};

// Whoever owns an executor process; its engine context becomes the process's.
class ICooperativeOwner : public ulmo::IRefCountable {
public:
	virtual ulmo::VUUID GetEngineContextID() const = 0;
};

// What one owner's process shares with its callers.
class VTaskParameter : public ulmo::IRefCountable {
public:
	explicit VTaskParameter(ICooperativeOwner* inOwner)
		: fOwner(inOwner)
	{}

	ICooperativeOwner* GetOwner() const { return fOwner.Get(); }

	ulmo::VSyncEvent fWake;
	std::atomic<ICooperativeAction*> fPending{ nullptr };
	std::mutex fCallLock; // one action of the owner at a time
	ulmo::VSyncEvent fDone;
	std::atomic<ulmo::sLONG> fRunning{ 1 };
	ulmo::VError fResult = 0;
	// The process serving it, to tell when it has gone.
	std::atomic<ulmo::sLONG> fProcessNumber{ -1 };
	std::atomic<ulmo::sLONG> fProcessUniqueID{ 0 };

private:
	const ulmo::VRefPtr<ICooperativeOwner> fOwner;
};

class VCooperativeExecutor : public ulmo::IRefCountable {
public:
	VCooperativeExecutor() = default;
	VCooperativeExecutor(const VCooperativeExecutor&) = delete;
	VCooperativeExecutor& operator=(const VCooperativeExecutor&) = delete;

	// Runs the action in the owner's process (made at its first action) and answers its
	// error: kBridgeBadParameter without action or owner, kBridgeMethodNotRun when no
	// process serves the owner.
	ulmo::VError Execute(ICooperativeAction* inAction, ICooperativeOwner* inOwner);
	// The owner's process ends; its next action makes a new one.
	void RemoveOwner(ICooperativeOwner* inOwner);
	void StopAll();
	size_t CountOwners();

protected:
	~VCooperativeExecutor() override;

private:
	VTaskParameter* RetainParameter(ICooperativeOwner* inOwner, bool inCreate);
	void Stop(VTaskParameter* inParameter);

	std::vector<VTaskParameter*> fParameters; // one reference each
	ulmo::VCriticalSection fLock; // the list
};

// A short step that must run on the main task: a preemptive caller sends it there and waits
// up to 30 s for it; a caller on the main thread runs it at once. The send's error.
[[nodiscard]] ulmo::VError RunOnMainTask(ulmo::VMessage* inMessage);
