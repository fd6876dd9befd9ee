#pragma once

// The parent view of the toolkit frames a form context hosts (tree views and the like): a
// frame over the context's content that answers for the context. Made without a context it
// answers as a frame of no window.

#include "platform/panes/VFrame.h"

class VFormContext;

class VFormContextContentView : public ulmo::VFrame {
public:
	// The context is not owned; the view lives as long as it.
	explicit VFormContextContentView(VFormContext* inContext = nullptr)
		: fContext(inContext)
	{}
	VFormContext* GetFormContext() const { return fContext; }

private:
	VFormContext* fContext;
};
