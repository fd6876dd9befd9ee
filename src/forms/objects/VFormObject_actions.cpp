// A form object as a handler of standard actions.

#include "forms/objects/VFormObject.h"

#include "forms/actions/VQzActionManager.h"
#include "forms/actions/VQzUIState.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"

using namespace ulmo;

void VFormObject::CollectActions(VQzActionUIStateCollection& ioCollection)
{
	if (!GetAction().IsEmpty())
		(void)ioCollection.AddAction(GetAction());
}

bool VFormObject::ApplyActionStates(const VQzActionUIStateCollection& inCollection)
{
	const VString& action = GetAction();
	if (action.IsEmpty())
		return false;
	auto found = inCollection.Find(action);
	if (found == inCollection.end())
		return false;
	const VQzActionUIState& state = *found;
	const bool wasEnabled = IsEnabled();
	bool enabled = wasEnabled;
	if (!state.GetUIState().IsUndetermined())
		enabled = state.GetUIState().IsEnabled();
	else if (!IsAlwaysEnabledActionEntry(state))
		enabled = false;
	// The current object keeps its state while it has the focus, unless the state disables
	// it: then it gives up the focus (EnabledChanged).
	saisierec* entry = GetSaisierec();
	if (entry && entry->GetCurrentObject() == this && enabled)
		return false;
	SetEnabled(enabled);
	return IsEnabled() != wasEnabled;
}

bool VFormObject::HandleAction(const VString&) { return false; }

void VFormObject::UpdateActionStates(VQzActionUIStateCollection&) {}

IQzActionHandler* VFormObject::GetParentActionHandler()
{
	// The data-entry context is the running form's handler (its own actions, then the form's).
	if (saisierec* entry = GetSaisierec())
		return entry;
	return fContext;
}
