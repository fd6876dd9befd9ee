/*
 * Turns numeric form events and four-character edit commands into calls on a dialog's controller.
 * Drag events are taken first because they need the drag in progress; a switch handles the others.
 * For a form event the result says only that the code has an operation, whereas for an edit
 * command it is the controller's own answer.
 */
#include "forms/dialogs/IQzDialogDelegate.h"

#include "forms/objects/VDragContext.h"

#include "platform/panes/VPaneEvent.h"

using namespace ulmo;

bool SendEventToDialogDelegate(IQzDialogDelegate& inDelegate, VQzDialog* inDialog, int32_t inEvent, VFormObject* inObject, const VPaneEvent* inMouseEvent)
{
	// The drag events carry the drag in progress, held for the call; none without a drag.
	if (inEvent == 16 || inEvent == 21 || inEvent == 46) {
		const VRefPtr<VDragContext> drag(VDragContext::GetCurrent());
		// The code is still a known one, so the answer is true although no operation ran.
		if (!drag)
			return true;
		if (inEvent == 16)
			inDelegate.OnDrop(inDialog, inObject, drag.Get());
		else if (inEvent == 21)
			inDelegate.OnDragOver(inDialog, inObject, drag.Get());
		else
			inDelegate.OnBeginDragOver(inDialog, inObject, drag.Get());
		return true;
	}
	switch (inEvent) {
	case 4:
	case 13:
	case 37: {
		// Works on a copy, because the caller's event is const and the fields below are adjusted
		// for the controller.
		VPaneEvent mouse;
		if (inMouseEvent)
			mouse = *inMouseEvent;
		if (inEvent == 37) {
			mouse.fModifiers = 0; // a move built at the mouse position, no modifier keys
			mouse.fType = kMouseMovedEvent;
		} else if (mouse.fType == 0) {
			// Delegates such as VBackupIntegrateDelegate act only on kMouseUpEvent, so an event of
			// type 0 would be lost to them. A type already set is kept.
			mouse.fType = kMouseUpEvent; // a click ends with its release
		}
		// Event 13 reaches the controller with at least two clicks: a count of 0 or 1 becomes 2, a
		// count of 3 stays 3.
		if (inEvent == 13 && mouse.fClickCount < 2)
			mouse.fClickCount = 2;
		inDelegate.OnObjectMouseEvent(inDialog, inObject, mouse);
		return true;
	}
	case 10: inDelegate.OnOutsideCall(inDialog); return true;
	case 11: inDelegate.OnActivate(inDialog); return true;
	case 12: inDelegate.OnDeactivate(inDialog); return true;
	case 14: inDelegate.OnLosingFocus(inDialog, inObject); return true;
	case 15: inDelegate.OnGettingFocus(inDialog, inObject); return true;
	case 20: inDelegate.OnDataChange(inDialog, inObject); return true;
	case 22: inDelegate.OnCloseBox(inDialog); return true;
	case 27: inDelegate.OnTimer(inDialog); return true;
	case 29: inDelegate.OnResize(inDialog); return true;
	case 31: inDelegate.OnSelectionChange(inDialog, inObject); return true;
	case 38: inDelegate.OnAlternateClick(inDialog, inObject); return true;
	case 43: inDelegate.OnExpand(inDialog, inObject); return true;
	case 44: inDelegate.OnCollapse(inDialog, inObject); return true;
	case 45: inDelegate.OnAfterEdit(inDialog, inObject); return true;
	case 58: inDelegate.OnDeleteAction(inDialog, inObject); return true;
	default: return false;
	}
}

bool SendEditCommandToDialogDelegate(IQzDialogDelegate& inDelegate, VQzDialog* inDialog, uint32_t inCommand, VFormObject* inFocused)
{
	switch (inCommand) {
	case MakeOsType("UNDO"): return inDelegate.DoUndo(inDialog, inFocused);
	case MakeOsType("REDO"): return inDelegate.DoRedo(inDialog, inFocused);
	case MakeOsType("CUT "): return inDelegate.DoCut(inDialog, inFocused);
	case MakeOsType("COPY"): return inDelegate.DoCopy(inDialog, inFocused);
	case MakeOsType("PAST"): return inDelegate.DoPaste(inDialog, inFocused);
	case MakeOsType("CLER"): return inDelegate.DoClear(inDialog, inFocused);
	case MakeOsType("SLAL"): return inDelegate.DoSelectAll(inDialog, inFocused);
	default: return false;
	}
}
