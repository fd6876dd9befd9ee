#pragma once

// What a data-entry context asks of the plug-ins that draw its plug-in areas (variable objects
// of type 11): the end of the session, and the edit of an area in the whole window. The
// plug-in host installs it when plug-ins are loaded; without it no area has a plug-in behind
// it, so nothing is told and no area is edited.

#include "runtime/ServiceSlot.h"

class saisierec;
class VFormObject;

class IFormPluginAreas {
public:
	// The session of the area's form ends (by a cancel or not).
	virtual void TellAreaOfClose(VFormObject* inArea, bool inCancel) = 0;
	// The area edited in the whole window of the context (a run of its own there, the context
	// suspended meanwhile); whether an edit ran.
	virtual bool EditInWholeWindow(saisierec& ioEntry, VFormObject* inArea) = 0;

protected:
	~IFormPluginAreas() = default;
};

class VNoFormPluginAreas : public IFormPluginAreas {
public:
	void TellAreaOfClose(VFormObject*, bool) override {}
	bool EditInWholeWindow(saisierec&, VFormObject*) override { return false; }
};

VServiceSlot<IFormPluginAreas>& FormPluginAreasSlot();

// A plug-in area: a variable object of type 11.
bool IsFormPluginArea(const VFormObject& inObject);
