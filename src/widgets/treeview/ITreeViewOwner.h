#pragma once

// What a tree view asks of the form object that shows it: its name, its form events, its
// redraw and its change counter. The hierarchical-list form object (VFormObject_Tree)
// implements it, with the form layer's drag source; tools and tests give their own owners.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/panes/ITextFilterDelegate.h"
#include "platform/panes/VFrame.h"

#include <cstdint>
#include <memory>

namespace ulmo {
class VDragAndDrop;
class VScrap;
class VValueBag;
} // namespace ulmo
class VFormContext;

// Form event codes a tree view sends.
enum ETreeViewEvent : int32_t {
	kTreeViewOnClick = 4,
	kTreeViewOnDoubleClick = 13,
	kTreeViewOnDataChange = 20,
	kTreeViewOnSelectionChange = 31,
	kTreeViewOnExpand = 43,
	kTreeViewOnCollapse = 44,
	kTreeViewOnAfterEdit = 45,
	kTreeViewOnDeleteAction = 58
};

// The form description's name of an event code ("onClick" ...); empty for another code.
const char* GetTreeViewEventName(int32_t inCode);

class ITreeViewOwner {
public:
	virtual ~ITreeViewOwner() = default;
	// The object's name (VFormObject::GetName).
	virtual ulmo::VString GetName() const = 0;
	// The form event with no action (VFormObject_Control::TriggerAction).
	virtual void TriggerAction(int32_t inCode) = 0;
	// Draws the object again (InvalidateFormObject).
	virtual void InvalidateFormObject() = 0;
	virtual void IncrementChangeCounter() = 0;
	virtual bool IsDraggable() const { return false; }
	// --- Drags from the view (the form object's drag path)
	// "onBeginDragOver" with a drag context; a non-zero answer refuses the drag. It may change
	// the allowed effects.
	virtual int32_t SignalBeginDrag(const ulmo::VMouseEvent&, ulmo::VDragAndDrop*, int32_t&) { return 0; }
	// Just before the drag runs.
	virtual void PrepareDragStart() {}
	// Describes the drag source in the drag's scrap: by default the form-object kind's bag with
	// this process, the owner's name and the row (PutTreeDragSourceInScrap); the form object
	// adds its language process and form context.
	virtual void PutDragSourceInScrap(const ulmo::VMouseEvent& inEvent, ulmo::VScrap& ioScrap, int32_t inRow, int32_t inFlags, int32_t inExtra1, int32_t inExtra2);
	// The filter of in-place edits: a delegate made from the owner's entry filter with its
	// template in outTemplate, or null when the owner has none.
	virtual std::unique_ptr<ulmo::ITextFilterDelegate> NewEntryFilterDelegate(ulmo::VString& outTemplate) { return nullptr; }
	// --- What the list's lookups of its views ask (IDisplayLink): the form context showing the
	// owner (null: none), its state, and the variable its description names.
	virtual VFormContext* GetOwnerFormContext() const { return nullptr; }
	virtual bool IsOwnerActivated() const { return false; }
	virtual bool IsOwnerHidden() const { return false; }
	virtual bool OwnerHasFocus() const { return false; }
	virtual bool GetOwnerVariableName(ulmo::VString& outName) const
	{
		outName.Clear();
		return false;
	}
};

// The scrap kind of a form object's drag source.
extern const char* const kDragSourceScrapKind;
// The drag-source bag as the tree view's owner writes it: "process_id" (this process),
// "object_name", "row" and the three numbers of the call.
void PutTreeDragSourceInScrap(ulmo::VScrap& ioScrap, const ulmo::VString& inObjectName, int32_t inRow, int32_t inFlags, int32_t inExtra1, int32_t inExtra2);
// The bag of the scrap's drag source, only when this process wrote it; null otherwise.
ulmo::VRefPtr<ulmo::VValueBag> ReadDragSourceFromScrap(const ulmo::VScrap& inScrap);
