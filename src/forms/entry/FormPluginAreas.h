#pragma once

// What the plug-in areas of forms ask of the plug-in host: their events delivered to the
// plug-in commands that run them, their watches checked, and the edit of an area in the whole
// window. The host installs it when its library loads; the fallback runs no area.

#include "runtime/ServiceSlot.h"

class saisierec;
class VFormObject;
class VFormObject_Plugin;
struct PluginAreaEvent;

class IFormPluginAreas {
public:
	// The event to the area's command; false when no plug-in has that command.
	virtual bool SendAreaEvent(VFormObject_Plugin& ioArea, PluginAreaEvent& ioEvent) = 0;
	// The area's watches that saw a change are reported to its plug-in.
	virtual void CheckAreaWatches(VFormObject_Plugin& ioArea) = 0;
	// The area edited in the whole window of the context (a run of its own there, the context
	// suspended meanwhile); whether an edit ran.
	virtual bool EditInWholeWindow(saisierec& ioEntry, VFormObject* inArea) = 0;

protected:
	~IFormPluginAreas() = default;
};

class VNoFormPluginAreas : public IFormPluginAreas {
public:
	bool SendAreaEvent(VFormObject_Plugin&, PluginAreaEvent&) override { return false; }
	void CheckAreaWatches(VFormObject_Plugin&) override {}
	bool EditInWholeWindow(saisierec&, VFormObject*) override { return false; }
};

VServiceSlot<IFormPluginAreas>& FormPluginAreasSlot();

// A plug-in area: a variable object of type 11.
bool IsFormPluginArea(const VFormObject& inObject);
