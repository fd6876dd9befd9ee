#pragma once

// The window server's input while a modal loop runs (a pop-up menu, a panel, a drag): updates
// and close requests go on to the sink that had them, the rest to the loop.

#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VWindow.h"

#include <functional>

namespace ulmo {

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
	// sink it replaced is put back. Each round the idle procedure (when set) runs first and
	// dismisses the loop by answering false, as inLost answering true does (the loop's windows
	// went from elsewhere); then the server's input is awaited.
	void RunModalLoop(VWindowMgr& ioServer, const bool& inRunning, const std::function<bool()>& inIdle, const std::function<bool()>& inLost,
		const std::function<void()>& inDismiss, sLONG inWaitMilliseconds)
	{
		ioServer.SetEventSink(this);
		while (inRunning) {
			if (inIdle && !inIdle())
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
