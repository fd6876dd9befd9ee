#pragma once

// The message that asks the process owning a window for the states of a group of actions.
// It carries its own copy of the group: after a time-out the sender frees its group while the
// message may still wait in the receiver's queue, so a late execution writes only into the
// copy, which the message owns.

#include "forms/actions/VQzUIState.h"
#include "platform/base/VMessage.h"
#include "runtime/ServiceSlot.h"

namespace ulmo {
class VWindow;
}
class IQzDataEntryContext;

class VActionStateMessage : public ulmo::VMessage {
public:
	// A copy of the collection's entries, with a null window.
	explicit VActionStateMessage(const VQzActionUIStateCollection& inCollection);

	void SetWindow(ulmo::VWindow* inWindow) { fWindow = inWindow; }
	const VQzActionUIStateCollection& GetCollection() const { return fCollection; }

protected:
	// In the receiving process: the refresh of the copy with the window's data-entry context.
	void DoExecute() override;

private:
	VQzActionUIStateCollection fCollection;
	ulmo::VWindow* fWindow = nullptr; // a reference; the receiver checks it still has a form
};

// Hands the group to the process owning the window and waits at most 200 ms; the answers
// replace the group's states. A failed post, or a process that is missing or does not
// respond, leaves the group as it is.
void PostActionStatesToWindowProcess(ulmo::VWindow* inWindow, VQzActionUIStateCollection& ioCollection);

// The data-entry context of the form a window shows, or null: the form runtime installs its
// finder; without one no window has a context.
class IWindowEntryContexts {
public:
	virtual IQzDataEntryContext* FindWindowEntryContext(const ulmo::VWindow* inWindow) = 0;

protected:
	~IWindowEntryContexts() = default;
};
class VNoWindowEntryContexts : public IWindowEntryContexts {
public:
	IQzDataEntryContext* FindWindowEntryContext(const ulmo::VWindow*) override { return nullptr; }
};
VServiceSlot<IWindowEntryContexts>& WindowEntryContextsSlot();
// What the installed finder answers (null for no window).
IQzDataEntryContext* FindWindowEntryContext(const ulmo::VWindow* inWindow);
