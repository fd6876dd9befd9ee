#pragma once

// The interface of every object that takes part in standard actions (form objects, form
// contexts, menu bars, the application), and what the routing reads of a form's data-entry
// context.

#include "platform/base/VString.h"

namespace ulmo {
class VWindow;
}
class VQzActionUIStateCollection;

class IQzActionHandler {
public:
	virtual ~IQzActionHandler() = default;
	// Adds the action strings the handler's own controls or menu items show.
	virtual void CollectActions(VQzActionUIStateCollection& ioCollection) = 0;
	// Updates the handler's controls from the states; true when anything changed.
	virtual bool ApplyActionStates(const VQzActionUIStateCollection& inCollection) = 0;
	// Executes the action when the handler knows it; true when it did.
	virtual bool HandleAction(const ulmo::VString& inAction) = 0;
	// Fills in the states of the actions the handler knows, leaving the others alone.
	virtual void UpdateActionStates(VQzActionUIStateCollection& ioCollection) = 0;
	// The next handler of the chain, or null.
	virtual IQzActionHandler* GetParentActionHandler() = 0;
};

// The data-entry context of a form window as the routing and the menus see it: its own
// handler, its current object (the form object that has the focus), its action nesting
// depth, its window and the running form's menu bar number. The form runtime's contexts
// implement it.
class IQzDataEntryContext {
public:
	virtual ~IQzDataEntryContext() = default;
	virtual IQzActionHandler* GetContextActionHandler() = 0;
	// Null when no object has the focus.
	virtual IQzActionHandler* GetCurrentObjectHandler() = 0;
	// 0 when no action or event is running in the context.
	virtual ulmo::sLONG GetActionNestingDepth() const = 0;
	virtual ulmo::VWindow* GetWindow() const = 0;
	// 0 when the form has none.
	virtual ulmo::sLONG GetMenuBarNumber() const = 0;
	// The page count of the context's form; 0 without a form.
	virtual ulmo::sLONG GetPageCount() const = 0;
	// The form object of the name, null when the form has none.
	virtual IQzActionHandler* FindReferencedFormObject(const ulmo::VString& inName) = 0;
	// Moves the form's focus to the object (mode 3: as code asks; inFlag: run its events).
	virtual void GotoFormObject(IQzActionHandler* inObject, ulmo::sLONG inMode, bool inFlag) = 0;
};

// The context's current object, or null.
IQzActionHandler* GetLinkedFormObject(IQzDataEntryContext* inContext);
// The current object's handler when there is one, else the context's own.
IQzActionHandler* GetEntryActionHandler(IQzDataEntryContext* inContext);
