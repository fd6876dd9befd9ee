// The refresh of action UI states: the handlers in charge of each action fill in a
// collection the consumer built; the answers are merged back into it.

#include "forms/actions/StandardActions.h"
#include "forms/actions/VActionStateMessage.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/actions/VQzUIState.h"
#include "forms/menus/VTreeMenuManager.h"
#include "platform/panes/VWindow.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/WindowLayer.h"

using namespace ulmo;
using namespace StandardActions;

bool IsAlwaysEnabledAction(const VString& inName)
{
	for (const VString* name : { &kActionAccept, &kActionCancel, &kActionMSC, &kActionDatabaseSettings, &kActionDesign, &kActionQuit, &kActionAutomaticSplitter, &kActionRefreshCurrentURL, &kActionGotoPage }) {
		if (inName == *name)
			return true;
	}
	return false;
}

// Both tests were made once, when the action string was interned.
bool IsAlwaysEnabledActionEntry(const VQzActionUIState& inEntry) { return inEntry.GetInternedAction()->IsAlwaysEnabledAction(); }

bool IsActiveWindowActionEntry(const VQzActionUIState& inEntry) { return inEntry.GetInternedAction()->IsActiveWindowAction(); }

bool UsesTreeMenuBar()
{
	VTreeMenuManager* manager = PeekTreeMenuManager();
	if (!GetCurrentProcessContext() || !manager)
		return false;
	VString processBar, formBar;
	manager->GetProcessMenuBarName(processBar, -1);
	if (!processBar.IsEmpty() && manager->FindMenuBar(processBar))
		return true;
	manager->GetProcessFormMenuBarNames(formBar, -1, nullptr);
	return !formBar.IsEmpty() && manager->FindMenuBar(formBar);
}

void VQzActionManager::CollectShownActions(VQzActionUIStateCollection& ioCollection)
{
	if (UsesTreeMenuBar())
		if (IQzActionHandler* menus = GetTreeMenuActionHandler())
			menus->CollectActions(ioCollection);
	std::vector<VWindow*> windows;
	CollectProcessWindows(windows);
	for (VWindow* window : windows) {
		IQzDataEntryContext* context = FindWindowEntryContext(window);
		IQzActionHandler* handler = context ? context->GetContextActionHandler() : nullptr;
		if (handler && IsWindowActive(window))
			handler->CollectActions(ioCollection);
	}
	if (fApplication)
		fApplication->CollectActions(ioCollection);
}

bool VQzActionManager::ApplyActionUIStates(const VQzActionUIStateCollection& inCollection)
{
	bool changed = false;
	if (UsesTreeMenuBar())
		if (IQzActionHandler* menus = GetTreeMenuActionHandler())
			changed = menus->ApplyActionStates(inCollection);
	std::vector<VWindow*> windows;
	CollectProcessWindows(windows);
	for (VWindow* window : windows) {
		IQzDataEntryContext* context = FindWindowEntryContext(window);
		IQzActionHandler* handler = context ? context->GetContextActionHandler() : nullptr;
		if (handler && window->IsVisible() && handler->ApplyActionStates(inCollection))
			changed = true;
	}
	if (fApplication && fApplication->ApplyActionStates(inCollection))
		changed = true;
	return changed;
}

bool VQzActionManager::UpdateStatesAlongChain(VQzActionUIStateCollection& ioCollection, IQzActionHandler* inFirst)
{
	for (IQzActionHandler* handler = inFirst; handler; handler = handler->GetParentActionHandler()) {
		handler->UpdateActionStates(ioCollection);
		if (ioCollection.IsComplete())
			break;
	}
	return false;
}

void VQzActionManager::RefreshActionUIStates(VQzActionUIStateCollection& ioCollection, IQzDataEntryContext* inContext)
{
	// The active window's chain answers the editing actions, the context's chain (or the front
	// document's process) the others; a kind no one can answer stays as it is.
	size_t windowCount = 0;
	for (const auto& entry : ioCollection)
		windowCount += IsActiveWindowActionEntry(entry) ? 1 : 0;
	VWindow* active = windowCount != 0 ? GetActiveManagedWindow() : nullptr;
	VWindow* front = windowCount != ioCollection.GetCount() && !inContext ? GetFrontDocumentWindow() : nullptr;
	auto refreshWindowGroup = [&](VQzActionUIStateCollection& ioGroup) {
		if (inContext && inContext->GetWindow() == active)
			UpdateStatesAlongChain(ioGroup, GetEntryActionHandler(inContext));
		else
			PostActionStatesToWindowProcess(active, ioGroup);
	};
	auto refreshOtherGroup = [&](VQzActionUIStateCollection& ioGroup) {
		if (inContext) {
			UpdateStatesAlongChain(ioGroup, GetEntryActionHandler(inContext));
			if (!ioGroup.IsComplete() && fApplication)
				fApplication->UpdateActionStates(ioGroup);
		} else {
			PostActionStatesToWindowProcess(front, ioGroup);
		}
	};
	if (windowCount == ioCollection.GetCount()) {
		if (active)
			refreshWindowGroup(ioCollection);
		return;
	}
	if (windowCount == 0) {
		if (inContext || front)
			refreshOtherGroup(ioCollection);
		return;
	}
	// Both kinds: the editing actions are set apart (moved, not copied) and answered first,
	// then the others in place, and the editing ones are put back.
	VQzActionUIStateCollection windowGroup;
	ioCollection.MoveEntriesTo(windowGroup, [](const VQzActionUIState& inState) { return IsActiveWindowActionEntry(inState); });
	if (active)
		refreshWindowGroup(windowGroup);
	if (inContext || front)
		refreshOtherGroup(ioCollection);
	windowGroup.MoveEntriesTo(ioCollection, [](const VQzActionUIState&) { return true; });
}
