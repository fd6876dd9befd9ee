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

#include <vector>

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

bool IsAlwaysEnabledActionEntry(const VQzActionUIState& inEntry)
{
	return IsAlwaysEnabledAction(inEntry.GetName());
}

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
	VQzActionUIStateCollection windowGroup;
	VQzActionUIStateCollection otherGroup;
	for (const auto& entry : ioCollection)
		(void)(IsActiveWindowAction(entry.second.GetName()) ? windowGroup : otherGroup).AddActionState(entry.second);

	if (!windowGroup.IsEmpty()) {
		if (VWindow* active = GetActiveManagedWindow()) {
			if (inContext && inContext->GetWindow() == active)
				UpdateStatesAlongChain(windowGroup, GetEntryActionHandler(inContext));
			else
				PostActionStatesToWindowProcess(active, windowGroup);
		}
	}
	if (!otherGroup.IsEmpty()) {
		if (inContext) {
			UpdateStatesAlongChain(otherGroup, GetEntryActionHandler(inContext));
			if (!otherGroup.IsComplete() && fApplication)
				fApplication->UpdateActionStates(otherGroup);
		} else if (VWindow* front = GetFrontDocumentWindow()) {
			PostActionStatesToWindowProcess(front, otherGroup);
		}
	}
	ioCollection.Merge(windowGroup.begin(), windowGroup.end());
	ioCollection.Merge(otherGroup.begin(), otherGroup.end());
}
