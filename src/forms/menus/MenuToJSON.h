#pragma once

// A menu with its items' states as a JSON object: {"type": "menu", "nbitems": n, "items":
// [{"type": "menuitem", "title", "enabled", "status", "visible", "action", "submenu"}]}.

#include "platform/base/VRefCountable.h"

namespace ulmo {
class VJSONObject;
}
class VTreeMenu;

// Hidden items included; a submenu's object has the type "submenu". A null menu gives an
// empty menu object.
ulmo::VRefPtr<ulmo::VJSONObject> MenuToJSON(VTreeMenu* inMenu);
