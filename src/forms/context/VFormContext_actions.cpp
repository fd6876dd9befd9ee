// A running form as a handler of standard actions: its objects show and follow theirs, the
// states asked are those of the object that has the focus.

#include "forms/context/VFormContext.h"

#include "forms/entry/saisierec.h"

using namespace ulmo;

void VFormContext::CollectActions(VQzActionUIStateCollection& ioCollection)
{
	for (VFormObject* object : GetAllObjects())
		object->CollectActions(ioCollection);
}

bool VFormContext::ApplyActionStates(const VQzActionUIStateCollection& inCollection)
{
	bool changed = false;
	for (VFormObject* object : GetAllObjects())
		changed = object->ApplyActionStates(inCollection) || changed;
	return changed;
}

bool VFormContext::HandleAction(const VString&) { return false; }

void VFormContext::UpdateActionStates(VQzActionUIStateCollection& ioCollection)
{
	if (VFormObject* current = fSaisierec ? fSaisierec->GetCurrentObject() : nullptr)
		current->UpdateActionStates(ioCollection);
}

// A subform's list hands on to the context that shows it (not to the subform object).
IQzActionHandler* VFormContext::GetParentActionHandler() { return GetEnclosingContext(); }
