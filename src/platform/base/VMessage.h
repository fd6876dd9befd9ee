#pragma once

// Messages: work handed to a task, executed by that task when it executes its messages
// (ExecuteMessages, or while it waits in the message-executing waits). The sender may wait
// for the answer.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTask.h"

#include <atomic>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ulmo {

class VMessage : public IRefCountable {
public:
	VMessage() = default;
	VMessage(const VMessage&) = delete;
	VMessage& operator=(const VMessage&) = delete;

	// Queues the message for the target and returns. VE_MESSAGE_NOT_EXECUTED when the target
	// is dead (the message is then answered without being executed).
	[[nodiscard]] VError PostTo(VTask* inTarget);
	// Queues the message and waits for its answer without executing the caller's own
	// messages. Sent to the calling task itself, it is executed at once.
	// VE_TASK_TIMEOUT, VE_TASK_KILLED (the caller was killed) or VE_MESSAGE_NOT_EXECUTED.
	[[nodiscard]] VError SendTo(VTask* inTarget, sLONG inTimeoutMilliseconds = -1);
	// The same, but the caller executes its own messages while it waits, so two tasks that
	// send to each other cannot lock each other out.
	[[nodiscard]] VError PostToAndWaitExecutingMessages(VTask* inTarget, sLONG inTimeoutMilliseconds = -1);

	// Prepares the message to be executed by the target outside its queue (by a scheduler
	// that runs it on the target's behalf): the caller becomes the task told of the answer.
	void ActivateContext(VTask* inTarget);

	// Runs DoExecute in the calling task, then answers the message unless DoExecute did.
	void Execute();
	// Marks the message answered and wakes its waiting sender.
	void AnswerIt();
	bool IsAnswered() const { return fAnswered.load() != 0; }
	bool IsExecuted() const { return fExecuted.load() != 0; }
	// Answered because its target ended before executing it.
	bool IsAborted() const { return fAborted.load() != 0; }

	// Two queued messages with the same non-zero signature may be merged: when a message is
	// posted, each queued one with its signature is offered it (DoCoalesce); one that takes
	// it makes the posting end there.
	virtual OsType GetCoalescingSignature() const { return 0; }

protected:
	~VMessage() override;

	virtual void DoExecute() = 0;
	// True when this queued message took over the work of inNewer.
	virtual bool DoCoalesce(VMessage* inNewer) { return false; }

private:
	friend class VTask;

	// Answers without executing: its target ended.
	void Abort();
	[[nodiscard]] VError WaitForAnswer(bool inExecuteMessages, sLONG inTimeoutMilliseconds);

	std::atomic<sLONG> fAnswered{ 0 };
	std::atomic<sLONG> fExecuted{ 0 };
	std::atomic<sLONG> fAborted{ 0 };
	std::atomic<VTask*> fWaiter{ nullptr }; // retained while set
	sLONG8 fQueuedAt = 0; // milliseconds, when put in a queue
};

// A message that calls a member function of an object in the target task and keeps the
// result: VMethodCallMessage<VThing, VError, sLONG>(thing, &VThing::Do, 3). The arguments
// are copied into the message.
template <class T, class R, class... Args>
class VMethodCallMessage : public VMessage {
public:
	using Method = R (T::*)(Args...);

	VMethodCallMessage(T* inObject, Method inMethod, std::decay_t<Args>... inArgs)
		: fObject(inObject)
		, fMethod(inMethod)
		, fArgs(std::move(inArgs)...)
	{
	}

	// The member function's answer, once the message was executed.
	template <class U = R, std::enable_if_t<!std::is_void_v<U>, int> = 0>
	const U& GetResult() const
	{
		return fResult;
	}

	// Calls the member function in the target task: at once when the caller is that task,
	// otherwise through a message, executing the caller's messages while it waits.
	// outError, when given, receives the wait's error.
	static auto Call(VTask* inTarget, T* inObject, Method inMethod, std::decay_t<Args>... inArgs, VError* outError = nullptr)
	{
		VRefPtr<VMethodCallMessage> message(new VMethodCallMessage(inObject, inMethod, std::move(inArgs)...), false);
		VError err = message->PostToAndWaitExecutingMessages(inTarget);
		if (outError)
			*outError = err;
		if constexpr (!std::is_void_v<R>)
			return message->fResult;
	}

protected:
	void DoExecute() override
	{
		if constexpr (std::is_void_v<R>)
			std::apply([this](auto&... args) { (fObject->*fMethod)(args...); }, fArgs);
		else
			fResult = std::apply([this](auto&... args) { return (fObject->*fMethod)(args...); }, fArgs);
	}

private:
	struct NoResult {};
	T* fObject;
	Method fMethod;
	std::tuple<std::decay_t<Args>...> fArgs;
	std::conditional_t<std::is_void_v<R>, NoResult, R> fResult{};
};

// A message that runs a function object in the target task.
template <class F>
class VFunctionMessage : public VMessage {
public:
	explicit VFunctionMessage(F inFunction)
		: fFunction(std::move(inFunction))
	{}

protected:
	void DoExecute() override { fFunction(); }

private:
	F fFunction;
};

} // namespace ulmo
