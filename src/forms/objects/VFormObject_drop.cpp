// Form objects as drop targets: a custom drop ("dropping": "custom") asks the object's
// drag-over event whether the drag may end on it and hands the drop to its drop event, both
// routed through the data-entry context as user events.

#include "forms/objects/VFormObject.h"

#include "forms/entry/saisierec.h"

using namespace ulmo;

namespace {

// One user event of the object, bracketed as a user action; the method's result.
int32_t RaiseDropEvent(VFormObject& inObject, int32_t inEvent)
{
	saisierec* entry = inObject.GetSaisierec();
	if (!entry)
		return inObject.HasEvent(inEvent) ? inObject.ExecuteObjectMethod(inEvent) : 0;
	entry->BeginAction(true);
	const int32_t result = entry->DispatchFormEvent({ inEvent, &inObject, true, true });
	entry->EndAction(true);
	return result;
}

bool TakesCustomDrops(const VFormObject& inObject)
{
	const ObjectDescriptionRecord* record = inObject.GetRecord();
	return record && record->fDragDrop.fDropEnabled && !record->fDragDrop.fDropAutomatic;
}

} // namespace

IDropable* VFormObject::GetDropableAt(int16_t inX, int16_t inY)
{
	return IsShown() && ContainsPoint(inX, inY) ? this : nullptr;
}

bool VFormObject::DoCanAcceptDrag(const VMouseEvent&, VDragAndDrop*) { return !IsInactive() && TakesCustomDrops(*this); }

// The drag-over that follows the enter decides.
void VFormObject::DoDragEnter(const VMouseEvent&, VDragAndDrop*, sLONG& ioEffect)
{
	if (!TakesCustomDrops(*this) || IsInactive())
		ioEffect = kDragEffectNone;
}

void VFormObject::DoDragOver(const VMouseEvent&, VDragAndDrop*, sLONG& ioEffect)
{
	if (!TakesCustomDrops(*this) || IsInactive()) {
		ioEffect = kDragEffectNone;
		return;
	}
	if (HasEvent(kFormEventDragOver) && RaiseDropEvent(*this, kFormEventDragOver) != 0)
		ioEffect = kDragEffectNone;
}

void VFormObject::DoReceiveDrag(const VMouseEvent&, VDragAndDrop*, sLONG& ioEffect)
{
	// The drop reaches the form's data-entry context first: an object tracking the mouse
	// stops.
	constexpr int32_t kDropDragEvent = 4;
	if (saisierec* entry = GetSaisierec())
		entry->HandleDragEvent(kDropDragEvent);
	if (!TakesCustomDrops(*this) || IsInactive()) {
		ioEffect = kDragEffectNone;
		return;
	}
	(void)RaiseDropEvent(*this, kFormEventDrop);
}
