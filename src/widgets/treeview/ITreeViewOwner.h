#pragma once

// What a tree view asks of the form object that shows it: its name, its form events, its
// redraw and its change counter. The hierarchical-list form object implements it; until it is
// built, tools and tests give their own owners.

#include "platform/base/VString.h"
#include "platform/panes/ITextFilterDelegate.h"

#include <cstdint>
#include <memory>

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
	// The filter of in-place edits: a delegate made from the owner's entry filter with its
	// template in outTemplate, or null when the owner has none.
	virtual std::unique_ptr<ulmo::ITextFilterDelegate> NewEntryFilterDelegate(ulmo::VString& outTemplate) { return nullptr; }
};
