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
	saisierec* entry = GetSaisierec();
	if (entry && entry->GetCurrentObject() == this)
		return false;
	auto found = inCollection.Find(action);
	if (found == inCollection.end())
		return false;
	const VQzActionUIState& state = *found;
	const bool wasEnabled = IsEnabled();
	if (!state.GetUIState().IsUndetermined())
		SetEnabled(state.GetUIState().IsEnabled());
	else if (!IsAlwaysEnabledActionEntry(state))
		SetEnabled(false);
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
