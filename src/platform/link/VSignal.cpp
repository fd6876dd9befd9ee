/*
 * Delivers a trigger to delegates that may belong to other tasks: Deliver calls each one directly
 * or wraps the call in a VSignalMessage for its task. fLock guards the list alone; the atomic
 * fEnabled carries a disconnect to list copies and messages already under way.
 */
#include "platform/link/VSignal.h"

#include "platform/base/VMessage.h"
#include "platform/base/VTask.h"

#include <algorithm>

namespace ulmo {

namespace {

// Runs one delegate's call in its task unless the delegate was disabled meanwhile.
class VSignalMessage : public VMessage {
public:
	VSignalMessage(std::shared_ptr<void> inDelegate, std::atomic<bool>* inEnabled, std::function<void()> inCall)
		: fDelegate(std::move(inDelegate))
		, fEnabled(inEnabled)
		, fCall(std::move(inCall))
	{}

protected:
	void DoExecute() override
	{
		if (fEnabled->load())
			fCall();
	}

private:
	std::shared_ptr<void> fDelegate; // keeps fEnabled alive
	std::atomic<bool>* fEnabled;
	// Holds the delegate as a raw pointer, valid because fDelegate shares its ownership.
	std::function<void()> fCall;
};

} // namespace

VSignal::Delegate::Delegate(const void* inOwner, VTask* inTask)
	: fOwner(inOwner)
	, fTask(inTask)
{}

VSignal::Delegate::~Delegate() = default;

VSignal::~VSignal()
{
	std::lock_guard<std::mutex> lock(fLock);
	// Messages still queued may outlive the signal; they find their delegate disabled and do
	// nothing.
	for (auto& delegate : fDelegates)
		delegate->fEnabled = false;
}

void VSignal::AddDelegate(std::shared_ptr<Delegate> inDelegate)
{
	std::lock_guard<std::mutex> lock(fLock);
	fDelegates.push_back(std::move(inDelegate));
}

void VSignal::Disconnect(const void* inOwner)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto gone = std::remove_if(fDelegates.begin(), fDelegates.end(), [inOwner](const std::shared_ptr<Delegate>& inDelegate) {
		if (inDelegate->fOwner != inOwner)
			return false;
		// Disabled before it leaves the list, since a running Deliver may hold it in its copy.
		inDelegate->fEnabled = false;
		return true;
	});
	fDelegates.erase(gone, fDelegates.end());
}

size_t VSignal::CountConnections() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fDelegates.size();
}

void VSignal::Deliver(const DelegateCall& inCall)
{
	std::vector<std::shared_ptr<Delegate>> delegates;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Calling delegates under fLock would deadlock as soon as one connects or disconnects.
		delegates = fDelegates;
	}
	VTask* current = VTask::GetCurrent();
	for (std::shared_ptr<Delegate>& delegate : delegates) {
		if (!delegate->fEnabled.load())
			continue;
		VTask* target = delegate->fTask.Get();
		if (!target || (target == current && fMode != ESM_Deferred)) {
			inCall(*delegate);
			continue;
		}
		Delegate* raw = delegate.get();
		// inCall is captured by value: a posted message may run after the trigger has returned and
		// its function object is gone.
		VRefPtr<VMessage> message(new VSignalMessage(delegate, &raw->fEnabled, [inCall, raw] { inCall(*raw); }), false);
		// A delegate whose task has ended is skipped; a synchronous one that does not answer
		// in time is left to run later.
		if (fMode == ESM_Synchronous && target != current)
			(void)message->PostToAndWaitExecutingMessages(target, kDeliveryTimeout);
		else
			(void)message->PostTo(target);
	}
}

} // namespace ulmo
