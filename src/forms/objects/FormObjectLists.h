#pragma once

// The hierarchical list a form object shows, for the list commands' "*; name" form: the
// reference its variable holds, or a tab control's titles list.

#include "platform/base/VRefCountable.h"

namespace ulmo {
class VString;
}
class VFormContext;
class VTree;

// The first hierarchical list, drop-down or tab control of the form context named so (retained); null for
// no such object, no context, or a value that numbers no list.
ulmo::VRefPtr<VTree> FindListOfObject(const ulmo::VString& inName, const VFormContext* inContext);
