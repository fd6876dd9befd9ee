#pragma once

// The drop locator of a data-entry context's window: a drag over the window asks it for the
// target under the mouse, which the form context answers (the topmost object there that may
// be entered and takes drops). The context owns it; it does not own the context.

#include "platform/panes/IDropable.h"

class saisierec;

class VFormContextLocator final : public ulmo::IDropableLocator {
public:
	explicit VFormContextLocator(saisierec* inEntry)
		: fEntry(inEntry)
	{}
	~VFormContextLocator() override = default;

	// Null without a context or a window; else the form context's target at the point, in
	// the window's own coordinates.
	ulmo::IDropable* GetDropableAt(const ulmo::VPoint& inGlobal);
	ulmo::IDropable* LocateDropable(const ulmo::VPoint& inGlobal) override { return GetDropableAt(inGlobal); }
	// The context goes: the locator answers nothing any more.
	void DetachEntry() { fEntry = nullptr; }

private:
	saisierec* fEntry;
};
