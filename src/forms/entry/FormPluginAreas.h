#pragma once

// What the plug-in areas of forms ask of the plug-in host: their events delivered to the
// plug-in commands that run them, their watches checked, and the edit of an area in the whole
// window. The host installs it when its library loads; the fallback runs no area.

#include "runtime/ServiceSlot.h"

#include "platform/base/VString.h"

#include <cstdint>

namespace ulmo {
class VGraphicContext;
}
class saisierec;
class VFormObject;
class VFormObject_Plugin;
struct PluginAreaEvent;

// An area of a form drawn from its definition (a form being edited, a form's picture), as the
// design-mode call takes it: its rectangle, text, reference (-2: none, nothing is called) and
// the name of its command; a draw gives the context drawn into, its origin at the corner.
struct PluginLayoutArea {
	int16_t fTop = 0, fLeft = 0, fBottom = 0, fRight = 0;
	ulmo::VString fText;
	int32_t fReference = -1;
	ulmo::VString fCommand;
	ulmo::VGraphicContext* fDrawing = nullptr;
};

// The parameter block of the design-mode events, as the plug-in interface lays it out
// (QzAreaParameters: packed on 2 bytes, addresses 8 bytes wide; the host checks the offsets).
#pragma pack(push, 2)
struct PluginAreaParameters {
	int16_t fSignature = 0x660;
	int16_t fFontNumber = 0;
	int16_t fAlignment = 0;
	uint8_t fFontSize = 0;
	uint8_t fFontStyle = 0;
	int32_t fForeColor = 0;
	int32_t fBackColor = 0;
	void* fData = nullptr;
	int32_t fDataSize = 0;
	int16_t fReserved1 = 0;
	int16_t fPage = 0;
	int16_t fTable = 0;
	const void* fPainter = nullptr;
	uint8_t fDraggable = 0;
	uint8_t fDroppable = 0;
	int16_t fPainterCode = 0;
	int32_t fViewValue = 0;
	void* fPort = nullptr;
	void* fWindow = nullptr;
	void* fDeviceContext = nullptr;
	uint8_t fSingleToken = 0;
	uint8_t fReserved2 = 0;
	ulmo::VGraphicContext* fDrawing = nullptr;
};
#pragma pack(pop)

// The design-mode events (a block's address in the message) and the answers tested.
enum PluginLayoutEventCode : int16_t {
	kLayoutAreaDrawOld = 26,
	kLayoutAreaFetchDataOld = 600,
	kLayoutAreaGiveDataBackOld = 601,
	kLayoutAreaOpenTestOld = 603,
	kLayoutAreaOpen = 605,
	kLayoutAreaClose = 606,
	kLayoutAreaDraw = 607,
	kLayoutAreaOpenTest = 608,
	kLayoutAreaFetchData = 609,
	kLayoutAreaGiveDataBack = 610,
};
constexpr intptr_t kLayoutAreaDrew = 102;
constexpr int16_t kLayoutAreaFetchedOld = 0x600;

// The event record of a design-mode call; a block travels in the message.
struct PluginLayoutEvent {
	int16_t fWhat = 0;
	intptr_t fMessage = 0;
	int32_t fWhen = 0;
	int16_t fV = 0, fH = 0;
	int16_t fModifiers = 0;
};

class IFormPluginAreas {
public:
	// The design-mode call of the area's command; the event's message becomes 4444 and false
	// is answered when no loaded plug-in has that command.
	virtual bool CallAreaInLayout(PluginLayoutArea& ioArea, PluginLayoutEvent& ioEvent) = 0;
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
	static constexpr intptr_t kUnknownAreaCommand = 4444;
	bool CallAreaInLayout(PluginLayoutArea&, PluginLayoutEvent& ioEvent) override
	{
		ioEvent.fMessage = kUnknownAreaCommand;
		return false;
	}
	bool SendAreaEvent(VFormObject_Plugin&, PluginAreaEvent&) override { return false; }
	void CheckAreaWatches(VFormObject_Plugin&) override {}
	bool EditInWholeWindow(saisierec&, VFormObject*) override { return false; }
};

VServiceSlot<IFormPluginAreas>& FormPluginAreasSlot();

// A plug-in area: a variable object of type 11.
bool IsFormPluginArea(const VFormObject& inObject);
