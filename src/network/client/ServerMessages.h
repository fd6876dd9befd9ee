#pragma once

// The messages a server pushes to a client, in numbered boxes: the server fills its user's
// box and writes it (which empties it and advances its stamp); the client executes the boxes
// it receives strictly in stamp order, and tasks may wait until a stamp has been executed.

#include "platform/base/VRefCountable.h"
#include "platform/base/VStream.h"
#include "platform/base/VSyncEvent.h"
#include "platform/base/VTypes.h"
#include "platform/base/VValueBag.h"
#include "resources/VResourceAction.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class VServerMessage {
public:
	VServerMessage() = default;
	explicit VServerMessage(const ulmo::VValueBag& inBag);
	explicit VServerMessage(VResourceAction& inAction);

	// Shared with every copy of the message: read it, or hand it on retained.
	ulmo::VValueBag* GetBag() const { return fBag.Get(); }
	const VResourceAction* GetResourceAction() const { return fAction.Get(); }
	// Tag "b" and the bag, "r" and the resource action, or "." for an empty message.
	[[nodiscard]] ulmo::VError WriteToStream(ulmo::VStream& ioStream) const;
	// An unknown tag: ('ulmo', 1).
	[[nodiscard]] ulmo::VError ReadFromStream(ulmo::VStream& ioStream);

private:
	ulmo::VRefPtr<ulmo::VValueBag> fBag;
	ulmo::VRefPtr<VResourceAction> fAction;
};

// What a client's messages are executed on: its bags by their kind, its resource actions.
class IServerMessageContext {
public:
	virtual void ExecuteServerMessage(ulmo::VValueBag& ioBag) = 0;
	virtual void ApplyResourceAction(const VResourceAction& inAction) = 0;

protected:
	~IServerMessageContext() = default;
};

class VServerMessageBox {
public:
	explicit VServerMessageBox(uint32_t inStamp = 0)
		: fStamp(inStamp)
	{}

	uint32_t GetStamp() const { return fStamp; }
	const std::vector<VServerMessage>& GetMessages() const { return fMessages; }
	void AddMessage(const VServerMessage& inMessage) { fMessages.push_back(inMessage); }

	// The stamp, the count and the messages; the box is emptied and its stamp advanced
	// whatever happened.
	[[nodiscard]] ulmo::VError WriteToStream(ulmo::VStream& ioStream);
	// A box read back; its messages stop at the first that fails. Null when the stamp or the
	// count cannot be read, or when the count exceeds what the stream holds.
	static std::unique_ptr<VServerMessageBox> CreateFromStream(ulmo::VStream& ioStream);
	// In order: a bag (also one that comes with an action) to ExecuteServerMessage, an action
	// to ApplyResourceAction; an empty message does nothing.
	void ExecuteMessages(IServerMessageContext& inContext) const;

private:
	std::vector<VServerMessage> fMessages;
	uint32_t fStamp;
};

class VServerMessageBoxObserver {
public:
	// True once a box of the stamp or a later one has been executed; false when the time ran
	// out (negative: no limit).
	bool WaitForStamp(uint32_t inStamp, ulmo::sLONG inTimeoutMs);
	void SetExecutedStamp(uint32_t inStamp);
	uint32_t GetExecutedStamp() const;
	size_t GetWaiterCount() const;

private:
	mutable std::mutex fMutex;
	uint32_t fExecuted = 0;
	bool fAnyExecuted = false;
	std::map<uint32_t, std::shared_ptr<ulmo::VSyncEvent>> fWaiters;
};

class IServerMessageExecutor {
public:
	virtual void ExecuteBox(const VServerMessageBox& inBox) = 0;

protected:
	~IServerMessageExecutor() = default;
};

// The client's side of the order: the first box runs whatever its stamp, each later one only
// after the box before it; early ones wait aside (at most kMaxKeptBoxes: past that the
// oldest kept is run, so that a lost box does not hold the rest back for ever).
class VServerMessageOrderer {
public:
	static constexpr size_t kMaxKeptBoxes = 1024;

	VServerMessageOrderer(IServerMessageExecutor& inExecutor, VServerMessageBoxObserver& inObserver)
		: fExecutor(inExecutor)
		, fObserver(inObserver)
	{}
	void Receive(std::unique_ptr<VServerMessageBox> inBox);
	size_t GetKeptCount() const { return fKept.size(); }

private:
	void Execute(const VServerMessageBox& inBox);

	IServerMessageExecutor& fExecutor;
	VServerMessageBoxObserver& fObserver;
	std::map<uint32_t, std::unique_ptr<VServerMessageBox>> fKept;
	uint32_t fLast = 0;
	bool fStarted = false;
};
