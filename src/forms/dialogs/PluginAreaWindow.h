#pragma once

// A window of its own holding exactly one plug-in area, opened by the area command's name for
// the plug-in host, the language and the Tools menu. The window runs a one-area form beside
// the calling process's other forms until the user or the plug-in closes it.

#include "database/application/FormServices.h"
#include "platform/panes/VGeometry.h"

class VDBLanguageContext;
class VFormObject_Plugin;
class VQzWindowPlacement;
namespace ulmo {
class VString;
}

// The window flags OpenPluginAreaWindow takes: 1 pulls the placed window back onto a screen.
constexpr uint32_t kPluginAreaWindowFitFlag = 0x1;

// A new one-area form (the caller releases it): one page whose one object, "zone", is an area
// of the command named over the whole window (400 by 400, growing with it both ways); null
// when it cannot be made. The area takes its command as the form loads: the entry draws it
// as the window opens.
VFormInfo* BuildPluginAreaForm(const ulmo::VString& inAreaName);

// The area object of a new window of the context's process, holding an area of the command
// named inAreaName; null when no plug-in command has that name or no window opens. The window
// takes inRect (its content, global), or, when inRect is empty and a placement is given, the
// placement's size and place; inType is the language's window type, inOption its extra
// option.
VFormObject_Plugin* OpenPluginAreaWindow(VDBLanguageContext* inContext, const ulmo::VString& inAreaName, const ulmo::VRect& inRect, const ulmo::VString& inTitle, ulmo::sLONG inType,
	uint32_t inFlags, const VQzWindowPlacement* inPlacement, ulmo::sLONG inOption);
