#pragma once

// The window server's input while a modal loop runs (a pop-up menu, a panel, a drag): updates
// and close requests go on to the sink that had them, the rest to the loop.

#include "platform/panes/VPaneEvent.h"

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

protected:
	virtual void HandleModalEvent(const VPaneEvent& inEvent) = 0;

private:
	IPaneEventSink* fPrevious;
};

} // namespace ulmo
