#pragma once

// The window server's input while a modal loop runs (a pop-up menu, a panel, a drag): updates
// and close requests go on to the sink that had them, the rest to the loop.

#include "platform/base/VServiceSlot.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VWindow.h"

#include <functional>

namespace ulmo {

// The program's own work while a modal loop waits for input: its messages (injected input
// among them), other processes. One round runs between two waits of the server.
class IModalLoopIdle {
public:
	// False takes the loop away (the menu or panel dismissed, the drag cancelled).
	virtual bool IdleModalLoop() = 0;

protected:
	~IModalLoopIdle() = default;
};

// Without the program: nothing to do, the loop goes on.
class VNoModalLoopIdle final : public IModalLoopIdle {
public:
	bool IdleModalLoop() override { return true; }
};

VServiceSlot<IModalLoopIdle>& ModalLoopIdleSlot();

// An idle round of a function, installed for the object's scope.
class StModalLoopIdle final : public IModalLoopIdle {
public:
	explicit StModalLoopIdle(std::function<bool()> inRound)
		: fRound(std::move(inRound))
		, fInstaller(ModalLoopIdleSlot(), this)
	{}
	bool IdleModalLoop() override { return fRound(); }

private:
	std::function<bool()> fRound;
	StServiceInstaller<IModalLoopIdle> fInstaller;
};

class VModalEventSink : public IPaneEventSink {
public:
	explicit VModalEventSink(IPaneEventSink* inPrevious)
		: fPrevious(inPrevious)
	{}
	void PostPaneEvent(const VPaneEvent& inEvent) override
	{
		if (inEvent.fType == kUpdateEvent || inEvent.fType == kCloseRequestEvent) {
			if (fPrevious)
				fPrevious->PostPaneEvent(inEvent);
			return;
		}
		HandleModalEvent(inEvent);
	}
	IPaneEventSink* GetPrevious() const { return fPrevious; }

	// The loop itself: the sink takes the server's input until inRunning turns false, then the
	// sink it replaced is put back. Each round the idle round of ModalLoopIdleSlot runs first
	// and dismisses the loop by answering false, as inLost answering true does (the loop's
	// windows went from elsewhere); then the server's input is awaited.
	void RunModalLoop(VWindowMgr& ioServer, const bool& inRunning, const std::function<bool()>& inLost, const std::function<void()>& inDismiss,
		sLONG inWaitMilliseconds)
	{
		ioServer.SetEventSink(this);
		while (inRunning) {
			if (!ModalLoopIdleSlot().Get().IdleModalLoop())
				inDismiss();
			if (inRunning && inLost && inLost())
				inDismiss();
			if (inRunning)
				(void)ioServer.WaitForInput(inWaitMilliseconds);
		}
		ioServer.SetEventSink(fPrevious);
	}

protected:
	virtual void HandleModalEvent(const VPaneEvent& inEvent) = 0;

private:
	IPaneEventSink* fPrevious;
};

} // namespace ulmo
