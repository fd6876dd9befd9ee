#pragma once

// The controller of a dialog built from one of the program's own forms. The dialog and the
// data-entry context of its form call it at each step of the dialog's life and for the form
// events of the dialog and its objects; every operation has a harmless default, so a dialog
// runs with no controller code. A controller derives from ulmo::VObject first and is deleted
// through it: the interface has no virtual destructor and never owns its controller.

#include "platform/base/VString.h"

#include <cstdint>

namespace ulmo {
class IRefCountable;
struct VPaneEvent;
} // namespace ulmo
class VFormObject;
class VQzDialog;
struct VQzCommand;

class IQzDialogDelegate {
public:
	IQzDialogDelegate() = default;
	IQzDialogDelegate(const IQzDialogDelegate&) = default;
	IQzDialogDelegate& operator=(const IQzDialogDelegate&) = default;

	// --- Life of the dialog
	virtual void OnDialogCreated(VQzDialog*) {}
	// The dialog's window is shown (its variables may be filled here).
	virtual void OnDialogShown(VQzDialog*) {}
	virtual void OnDialogClosing(VQzDialog*) {}
	virtual void OnDialogClosed(VQzDialog*) {}
	virtual void OnDialogDestroyed(VQzDialog*) {}

	// --- Form events of the dialog (11, 12, 10, 29)
	virtual void OnActivate(VQzDialog*) {}
	virtual void OnDeactivate(VQzDialog*) {}
	virtual void OnOutsideCall(VQzDialog*) {}
	virtual void OnResize(VQzDialog*) {}
	// Handled: the menu item's own command does not run.
	virtual bool OnMenuCommand(VQzDialog*, int16_t /*inMenu*/, int16_t /*inItem*/) { return false; }
	virtual bool OnCommand(VQzDialog*, const VQzCommand&) { return false; }
	// Consumed: the context's own keyboard handling is skipped.
	virtual bool OnKeyDown(VQzDialog*, const ulmo::VPaneEvent&) { return false; }
	virtual void OnObjectsActivated(VQzDialog*, int32_t /*inPage*/) {}
	virtual void OnObjectsDeactivating(VQzDialog*, int32_t /*inPage*/) {}
	// Whether the dialog may end now, cancelled or accepted.
	virtual bool CanCancel(VQzDialog*) { return true; }
	virtual bool CanAccept(VQzDialog*) { return true; }
	virtual void OnDialogCancelled(VQzDialog*) {}
	virtual void OnDialogAccepted(VQzDialog*) {}
	virtual void OnIdleTick(VQzDialog*) {}
	virtual void OnTimer(VQzDialog*) {}
	virtual bool HandlesCloseBox(VQzDialog*) { return false; }

	// --- Object events (15, 14, 4/13/37, 20, 31, 43, 44, 58, 45, 46, 21, 16, 38)
	virtual void OnGettingFocus(VQzDialog*, VFormObject*) {}
	virtual void OnLosingFocus(VQzDialog*, VFormObject*) {}
	virtual void OnObjectMouseEvent(VQzDialog*, VFormObject*, const ulmo::VPaneEvent&) {}
	virtual void OnDataChange(VQzDialog*, VFormObject*) {}
	virtual void OnSelectionChange(VQzDialog*, VFormObject*) {}
	virtual void OnExpand(VQzDialog*, VFormObject*) {}
	virtual void OnCollapse(VQzDialog*, VFormObject*) {}
	virtual void OnDeleteAction(VQzDialog*, VFormObject*) {}
	virtual void OnAfterEdit(VQzDialog*, VFormObject*) {}
	// The drag in progress (a VDragContext, held for the call); not called without one.
	virtual void OnBeginDragOver(VQzDialog*, VFormObject*, ulmo::IRefCountable* /*inDragData*/) {}
	virtual void OnDragOver(VQzDialog*, VFormObject*, ulmo::IRefCountable* /*inDragData*/) {}
	virtual void OnDrop(VQzDialog*, VFormObject*, ulmo::IRefCountable* /*inDragData*/) {}
	virtual void OnAlternateClick(VQzDialog*, VFormObject*) {}

	// A plug-in area of the form without a plug-in of its own: whether the controller made it.
	virtual bool CreatePlugInArea(VQzDialog*, const ulmo::VString& /*inAreaName*/, void* /*inInitRecord*/) { return false; }

	// --- Edit commands, after the focused object declined them; handled or not.
	virtual bool DoUndo(VQzDialog*, VFormObject*) { return false; }
	virtual bool DoRedo(VQzDialog*, VFormObject*) { return false; }
	virtual bool DoCut(VQzDialog*, VFormObject*) { return false; }
	virtual bool DoCopy(VQzDialog*, VFormObject*) { return false; }
	virtual bool DoPaste(VQzDialog*, VFormObject*) { return false; }
	virtual bool DoClear(VQzDialog*, VFormObject*) { return false; }
	virtual bool DoSelectAll(VQzDialog*, VFormObject*) { return false; }

	// The object an event activated and the name recorded for it.
	virtual void OnObjectCommand(VQzDialog*, VFormObject*, const ulmo::VString& /*inObjectName*/) {}
	virtual void OnCloseBox(VQzDialog*) {}

protected:
	~IQzDialogDelegate() = default;
};

// Hands a form event to the operation of its code (the mouse event for 4, 13 and 37, the drag
// in progress for 16, 21 and 46, which reach nothing without one); whether the code has one.
// Codes without an operation reach nothing.
bool SendEventToDialogDelegate(IQzDialogDelegate& inDelegate, VQzDialog* inDialog, int32_t inEvent, VFormObject* inObject, const ulmo::VPaneEvent* inMouseEvent);

// The edit command of a four-character code ('UNDO', 'REDO', 'CUT ', 'COPY', 'PAST', 'CLER',
// 'SLAL') to the controller; false for any other code or when it declines.
bool SendEditCommandToDialogDelegate(IQzDialogDelegate& inDelegate, VQzDialog* inDialog, uint32_t inCommand, VFormObject* inFocused);
