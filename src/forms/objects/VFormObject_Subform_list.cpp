/*
 * Runs a list subform by passing drawing, clicks, keys and idle time to a list context that it
 * owns. GetSubformContext makes that list on demand and points it at the current data-entry
 * context on each call. Hit testing, focus and position checks only look at an existing list, so
 * they refuse until one has been made.
 */
#include "forms/objects/VFormObject_Subform_list.h"

#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"
#include "forms/lists/sousrec.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include "platform/base/VSystem.h"
#include "platform/paint/VGraphicContext.h"

using namespace ulmo;

VFormObject_Subform_list::VFormObject_Subform_list(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormObject_Subform(inContext, inDescription, inPage, inSource)
{
}

VFormObject_Subform_list::~VFormObject_Subform_list()
{
	// The entry has to drop its pointer while the list still exists: fList is destroyed after this
	// body ends.
	if (saisierec* entry = GetSaisierec(); entry && fList)
		entry->RemoveTimerContext(fList.get());
	// The parent's data-entry context may be gone already: the list's objects go without it.
	if (fList)
		fList->SetSaisierec(nullptr);
}

sousrec* VFormObject_Subform_list::GetSubformContext()
{
	if (!fList && !fListTried) {
		fListTried = true;
		fList.reset(CreateSubformContext(GetSaisierec(), this, GetListFormInfo()));
		SetWantsIdle(fList != nullptr);
	}
	// The list works for the data-entry context that runs the parent form now (none once it
	// ended).
	if (fList)
		fList->SetSaisierec(GetSaisierec());
	return fList.get();
}

void VFormObject_Subform_list::FormsChanged()
{
	// The entry forgets the list's objects before the reset destroys them.
	if (fList && GetSaisierec())
		GetSaisierec()->ForgetContextObjects(fList.get());
	fList.reset();
	// Allows a new attempt even when the previous form gave no list.
	fListTried = false;
}

bool VFormObject_Subform_list::AcceptsPosition(int32_t inPosition) const { return fList && inPosition >= 1 && inPosition <= fList->GetRecordCount(); }

void VFormObject_Subform_list::GotoPosition(int32_t inPosition)
{
	if (!fList)
		return;
	// Positions count from 1 and rows from 0: position 3 scrolls to row 2.
	fList->ScrollToRow(inPosition - 1);
	Invalidate();
}

void VFormObject_Subform_list::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	DrawFrame(inContext, inFlags);
	if (sousrec* list = GetSubformContext())
		list->DrawInRect(inContext, GetRect());
}

bool VFormObject_Subform_list::HitTest(int16_t inX, int16_t inY) const
{
	if (IsHidden() || !fList)
		return false;
	const MacRect rect = GetRect();
	// The right and bottom edges are outside: a rectangle from 10 to 50 takes 10 through 49.
	return inX >= rect.fLeft && inX < rect.fRight && inY >= rect.fTop && inY < rect.fBottom;
}

bool VFormObject_Subform_list::CanTakeFocus(int32_t, int32_t, const void*, bool inPageCheck) const
{
	ObjectDescriptionRecord* record = GetRecord();
	if (!fList || !record || (record->fSubformFlags & kSubformFocusable) == 0 || IsHidden() || IsInactive() || fList->IsEditingRow())
		return false;
	// Page 0 passes whatever page is current.
	return !inPageCheck || GetPage() == 0 || !GetContext() || GetPage() == GetContext()->GetCurrentPage();
}

void VFormObject_Subform_list::MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	sousrec* list = GetSubformContext();
	if (!list)
		return;
	// Set before the click is handed on, so anything the list runs from it finds this subform
	// already recorded.
	if (saisierec* entry = GetSaisierec())
		entry->SetActionSubform(this);
	list->TakeMouseDown(inX, inY, inModifiers, inClickCount);
}

int32_t VFormObject_Subform_list::KeyDown(uint32_t inKey, uint32_t inModifiers)
{
	sousrec* list = GetSubformContext();
	return list && list->TakeKeyDown(inKey, inModifiers) ? kKeyHandled : kKeyNotHandled;
}

void VFormObject_Subform_list::Idle()
{
	if (!GetSubformContext())
		return;
	// Flushing a kept click can change whether a row is being edited; the whole list is redrawn
	// only when that state flips.
	const bool wasEditing = fList->IsEditingRow();
	fList->PlaceInParent();
	fList->FlushPendingClick(uint32_t(VSystem::GetCurrentTicks()));
	if (fList->IsEditingRow() != wasEditing)
		fList->InvalidateAll();
}

bool VFormObject_Subform_list::EndRowEditing(bool inSave)
{
	// A list not made yet edits nothing.
	if (!fList)
		return true;
	// Does not go through GetSubformContext, which could build a list just to find nothing edited.
	fList->SetSaisierec(GetSaisierec());
	return fList->EndRowEditing(inSave);
}
