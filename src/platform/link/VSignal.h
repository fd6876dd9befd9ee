#pragma once

// Signals and the delegates connected to them. A delegate connected with a task runs in that
// task: the signal's mode says whether a trigger waits for it there.
//   ESM_Synchronous: a delegate of another task gets a message and the trigger waits for it,
//     executing its own messages meanwhile (20000 ms at most); its own task's run at once.
//   ESM_Asynchronous: a delegate of another task gets a message posted; its own task's and
//     those connected without a task run at once.
//   ESM_Deferred: every delegate with a task gets a message posted, its own task's included,
//     so that no delegate runs inside the trigger.
// Disconnecting an owner disables its delegates: a message already posted to them does
// nothing, so an owner may go away once it has disconnected.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace ulmo {

class VTask;

class VSignal {
public:
	enum ESignalingMode : sLONG {
		ESM_Synchronous = 1,
		ESM_Asynchronous = 2,
		ESM_Deferred = 3,
	};
	// How long a synchronous trigger waits for one delegate of another task.
	static constexpr sLONG kDeliveryTimeout = 20000;

	explicit VSignal(ESignalingMode inMode = ESM_Asynchronous)
		: fMode(inMode)
	{}
	virtual ~VSignal();
	VSignal(const VSignal&) = delete;
	VSignal& operator=(const VSignal&) = delete;

	ESignalingMode GetMode() const { return fMode; }
	// Every delegate of the owner, disabled at once (see above).
	void Disconnect(const void* inOwner);
	size_t CountConnections() const;

protected:
	struct Delegate {
		Delegate(const void* inOwner, VTask* inTask);
		virtual ~Delegate();
		const void* fOwner;
		VRefPtr<VTask> fTask;
		std::atomic<bool> fEnabled{ true };
	};
	using DelegateCall = std::function<void(Delegate&)>;

	void AddDelegate(std::shared_ptr<Delegate> inDelegate);
	// Runs inCall on each enabled delegate, in its task as the mode says. The list is copied
	// under the lock and walked outside it: a delegate may connect or disconnect.
	void Deliver(const DelegateCall& inCall);

private:
	const ESignalingMode fMode;
	mutable std::mutex fLock;
	std::vector<std::shared_ptr<Delegate>> fDelegates;
};

// A signal whose trigger hands its arguments to each delegate (copied once per trigger).
template <class... Args>
class VSignalT : public VSignal {
public:
	using Call = std::function<void(const Args&...)>;
	using VSignal::VSignal;

	// inTask null: called on the thread that triggers.
	void Connect(const void* inOwner, VTask* inTask, Call inCall)
	{
		AddDelegate(std::make_shared<TypedDelegate>(inOwner, inTask, std::move(inCall)));
	}

	void Trigger(Args... inArgs)
	{
		auto args = std::make_shared<const std::tuple<Args...>>(std::move(inArgs)...);
		Deliver([args](Delegate& ioDelegate) { std::apply(static_cast<TypedDelegate&>(ioDelegate).fCall, *args); });
	}

private:
	struct TypedDelegate : Delegate {
		TypedDelegate(const void* inOwner, VTask* inTask, Call inCall)
			: Delegate(inOwner, inTask)
			, fCall(std::move(inCall))
		{}
		Call fCall;
	};
};

using VSignalT_0 = VSignalT<>;
template <class A1>
using VSignalT_1 = VSignalT<A1>;
template <class A1, class A2>
using VSignalT_2 = VSignalT<A1, A2>;
template <class A1, class A2, class A3>
using VSignalT_3 = VSignalT<A1, A2, A3>;

} // namespace ulmo
