#pragma once

// A display that shows nothing and brings no input: the tests' displays override what they
// watch or feed.

#include "platform/panes/VPaneBackend.h"

class VQuietPaneBackend : public ulmo::IPaneBackend {
public:
	std::string_view GetName() const override { return "quiet"; }
	void WindowCreated(ulmo::VWindow*) override {}
	void WindowClosed(ulmo::VWindow*) override {}
	void WindowShown(ulmo::VWindow*, bool) override {}
	void WindowFrameChanged(ulmo::VWindow*) override {}
	void WindowRaised(ulmo::VWindow*) override {}
	void WindowTitleChanged(ulmo::VWindow*) override {}
	void WindowPresented(ulmo::VWindow*) override {}
	void Flush() override {}
	bool WaitForInput(ulmo::sLONG) override { return false; }
	void Wake() override {}
};
