#pragma once

// The entity actions ("NextEntity", "SaveEntity" ...): their "value" (or "index") parameter
// names a process variable of the handler's language context holding an entity object, whose
// "$$isFirst" and "$$isLast" properties give the states and whose "$$next", "$$previous",
// "$$first", "$$last" and "$$reload" properties the actions touch for the object's owner.

#include "platform/base/VString.h"

class VDBLanguageContext;
class VQzActionUIState;

// Sets the entry's enabled flag for the entity actions; always false.
bool UpdateEntityActionState(VQzActionUIState& ioEntry, VDBLanguageContext* inContext);
// True when a navigation or reload was signalled.
bool ExecuteEntityAction(const ulmo::VString& inAction, VDBLanguageContext* inContext);
