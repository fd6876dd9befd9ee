#pragma once

// The plug-in areas of forms as the plug-in host runs them: each event goes to the area's
// command (found by name among the loaded plug-ins' commands) with the area's rectangle, text
// and reference; the area call in progress is kept for the callbacks it makes.

#include "plugins/entry/PluginCall.h"

#include <cstdint>

namespace ulmo {
class VDragAndDrop;
class VGraphicContext;
}
class VFormContext;
class VFormObject_Plugin;
class VQzPluginList;
struct PluginAreaEvent;
struct PluginLayoutArea;
struct PluginLayoutEvent;

// The area call in progress on this thread (innermost first); pushed for the call's length.
class StPluginAreaCall {
public:
	StPluginAreaCall(VFormObject_Plugin& inArea, ulmo::VGraphicContext* inDrawing, ulmo::VDragAndDrop* inDrag = nullptr, const PluginAreaEvent* inEvent = nullptr);
	// An area of a form drawn from its definition, which has no form object: its drawing only.
	explicit StPluginAreaCall(ulmo::VGraphicContext* inDrawing);
	~StPluginAreaCall();
	StPluginAreaCall(const StPluginAreaCall&) = delete;
	StPluginAreaCall& operator=(const StPluginAreaCall&) = delete;

	// Null for an area of a form drawn from its definition.
	VFormObject_Plugin* GetArea() const { return fArea; }
	// The drawing context of an update or a print (measured on for the height still to print);
	// null for the other events.
	ulmo::VGraphicContext* GetDrawing() const { return fDrawing; }
	// The drag of a drop; null for the other events.
	ulmo::VDragAndDrop* GetDrag() const { return fDrag; }
	// The event the area's command is called for; null when the call was made without one.
	const PluginAreaEvent* GetEvent() const { return fEvent; }
	static const StPluginAreaCall* GetCurrent();

private:
	VFormObject_Plugin* fArea;
	ulmo::VGraphicContext* fDrawing;
	ulmo::VDragAndDrop* fDrag;
	const PluginAreaEvent* fEvent = nullptr;
	const StPluginAreaCall* fPrevious;
};

// The first plug-in area of the form context with the reference, every page in order; null
// without a context or match.
VFormObject_Plugin* FindPluginArea(const VFormContext* inContext, int32_t inReference);
// The area a callback names: in the form of the area call in progress, else in the form the
// call's frame runs, else in the forms of the windows the calling process opened.
VFormObject_Plugin* FindCallPluginArea(const PluginCall& inCall, int32_t inReference);

// The event to the area's command; false when no loaded plug-in has that command.
bool SendPluginAreaEvent(VFormObject_Plugin& ioArea, PluginAreaEvent& ioEvent);

// The design-mode call of an area placed in a form drawn from its definition: the event to the
// command of the area's name with the area's rectangle, text, reference and name (reference
// -2 calls nothing); the event comes back as the plug-in left it. False, and the message 4444,
// when the list has no such command.
bool CallPluginAreaInLayout(VQzPluginList* inList, PluginLayoutArea& ioArea, PluginLayoutEvent& ioEvent);
