#pragma once

// A plug-in area: a rectangle of a form that a plug-in's area command draws and handles. The
// object sends the command its events (made, drawn, clicked, typed into, dropped on, closing,
// gone) through the plug-in host the forms are given (FormPluginAreasSlot); without a host, or
// when no plug-in has the command, it draws nothing and takes no input.

#include "forms/objects/VFormObject_CPlugin.h"

#include "platform/panes/IDropable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ulmo {
class VGraphicContext;
class VScrap;
}
struct LanguageValue;

// What a plug-in host keeps on an area for its plug-in (the change watches); owned by the
// area, so it goes with it.
class IPluginAreaAttachment {
public:
	virtual ~IPluginAreaAttachment() = default;
};

// What runs an area in place of a plug-in (a dialog's controller makes one for the areas of
// its form): drawing and the mouse, in form coordinates. Not owned by the area; whoever
// installs it outlives the area's form or takes it back first.
class IFormAreaHandler {
public:
	virtual void DrawArea(ulmo::VGraphicContext& inContext, const MacRect& inArea) = 0;
	virtual void AreaMouseDown(const MacRect& inArea, int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount) = 0;
	virtual void AreaMouseMove(const MacRect& inArea, int16_t inX, int16_t inY) = 0;
	virtual void AreaMouseUp(const MacRect& inArea, int16_t inX, int16_t inY) = 0;
	// A key typed while the area has the focus; whether the area took it (the form's tab
	// and the others go on otherwise).
	virtual bool AreaKeyDown(uint32_t /*inKey*/, uint32_t /*inModifiers*/) { return false; }
	// The tip at a point of the area while the mouse rests there, and the part of the area
	// it is about (form coordinates); false for none.
	virtual bool AreaTipAt(const MacRect& /*inArea*/, int16_t /*inX*/, int16_t /*inY*/, ulmo::VString& /*outText*/, MacRect& /*outRect*/) { return false; }
	// A right click at a point of the area (form coordinates); whether the area took it.
	virtual bool AreaContextClick(const MacRect& /*inArea*/, int16_t /*inX*/, int16_t /*inY*/) { return false; }
	// The mouse over the area with no button down: the cursor to show there (the window
	// manager's numbers), -1 for the form's own.
	virtual int32_t AreaMouseHover(const MacRect& /*inArea*/, int16_t /*inX*/, int16_t /*inY*/) { return -1; }
	// The mouse has left the area.
	virtual void AreaMouseLeft() {}
	// Wheel steps at a point of the area (form coordinates; notches, positive away from the
	// user, inDeltaX sideways); whether the area scrolled.
	virtual bool AreaMouseWheel(const MacRect& /*inArea*/, int16_t /*inX*/, int16_t /*inY*/, double /*inDeltaX*/, double /*inDeltaY*/) { return false; }

protected:
	~IFormAreaHandler() = default;
};

class VFormObject_Plugin;

// A drop locator that gives its area for every point of a window's content, so that drags over
// that window (a plug-in's own, by its native handle) reach the area. Made and owned by the
// area; it answers nothing once its window is gone.
class VFormObject_PluginLocator final : public ulmo::IDropableLocator {
public:
	VFormObject_PluginLocator(VFormObject_Plugin& inArea, uintptr_t inNativeHandle);
	~VFormObject_PluginLocator() override;
	ulmo::IDropable* LocateDropable(const ulmo::VPoint& inGlobal) override;
	// A locator an area made, by address (null for any other); its registration withdrawn and
	// it gone, whether it was one.
	static bool Withdraw(const void* inLocator);

private:
	VFormObject_Plugin& fArea;
	uintptr_t fHandle;
};

// One event for the area command, in form coordinates.
struct PluginAreaEvent {
	int16_t fWhat = 0; // kQzArea... of the plug-in interface
	intptr_t fMessage = 0; // an update's drawing context, a close's cancel flag, a key's character
	int16_t fX = 0;
	int16_t fY = 0;
	uint32_t fModifiers = 0;
	// What the plug-in draws into or measures on during the event (an update, a print, the
	// height still to print); null for the others.
	ulmo::VGraphicContext* fDrawing = nullptr;
};

class VFormObject_Plugin : public VFormObject_CPlugin {
public:
	// Kinds of events (the values of the plug-in interface's QzAreaEvent.what).
	enum : int16_t { kMouseDown = 1,
		kKeyDown = 3,
		kUpdate = 6,
		kInit = 16,
		kDeinit = 17,
		kClose = 25,
		kDrop = 27,
		kPrintNotice = 30,
		kPrintHeight = 31,
		kPrint = 32 };
	// The answer to the notice that printing starts of an area printing with its content's height.
	static constexpr intptr_t kPrintsVariable = 2;

	VFormObject_Plugin(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	~VFormObject_Plugin() override;
	const char* GetClassName() const override { return "VFormObject_Plugin"; }

	// The number that designates the area to its plug-in: unique in the program's run.
	int32_t GetAreaReference() const { return fReference; }
	// The area command's name ("%Sample_Area"): the object's plug-in kind.
	const ulmo::VString& GetPluginName() const { return fPluginName; }

	// Sends the event to the area command (the init event first when it was not sent); false
	// when no plug-in runs the area.
	bool SendAreaEvent(PluginAreaEvent& ioEvent);
	// Its form's session ends: the close event, cancelled or not.
	void TellFormClosing(bool inCancel);
	// The deinit event, once, when the area was started; the watches go.
	void EndArea();

	// --- Printed with its form. Printing starts (the plug-in answers whether the area takes
	// the height of its content) or ends (only after a start).
	void TellPrinting(bool inStarts);
	bool PrintsWithVariableHeight() const { return fPrinting && fPrintsVariable; }
	// The height the area still has to print, measured on the printer's context when given;
	// 0 for nothing (or no plug-in).
	int32_t GetPrintHeight(ulmo::VGraphicContext* inContext);
	// The plug-in prints its next part into the area's rectangle (form coordinates) on the
	// context; false when no plug-in runs the area.
	bool PrintPart(ulmo::VGraphicContext& inContext);

	// Redraw wanted: the part (form coordinates) or, without one, the whole area; with
	// inDrawNow the window is painted at once.
	void InvalidateArea(const MacRect* inPart, bool inDrawNow);

	// Flag B (set by the plug-in, 718) and the plug-in flag (597): kept for the plug-in.
	bool GetFlagB() const { return fFlagB; }
	void SetFlagB(bool inOn) { fFlagB = inOn; }
	bool GetPluginFlag() const { return fPluginFlag; }
	void SetPluginFlag(bool inOn) { fPluginFlag = inOn; }

	// The drag and drop flags word the plug-in sets (542) and reads back (543): kept for it.
	int32_t GetDragFlags() const { return fDragFlags; }
	void SetDragFlags(int32_t inFlags) { fDragFlags = inFlags; }

	// The data kinds the plug-in accepts in drops (none at first).
	const std::vector<ulmo::VString>& GetAcceptedKinds() const { return fAcceptedKinds; }
	void SetAcceptedKinds(std::vector<ulmo::VString> inKinds) { fAcceptedKinds = std::move(inKinds); }
	// Whether the drag's scrap holds data of a kind the area accepts ("TEXT" and "text/plain"
	// stand for its text).
	bool AcceptsDragOf(const ulmo::VScrap& inScrap) const;

	// --- Drops over other windows: a locator registered for the window of the native handle
	// (null when there is no such window); the area keeps it until it is withdrawn or the
	// area goes.
	VFormObject_PluginLocator* AddDropLocator(uintptr_t inNativeHandle);
	bool RemoveDropLocator(const VFormObject_PluginLocator* inLocator);

	// --- The area as a drag source. The data kinds the plug-in offers (none at first).
	const std::vector<ulmo::VString>& GetProvidedKinds() const { return fProvidedKinds; }
	void SetProvidedKinds(std::vector<ulmo::VString> inKinds) { fProvidedKinds = std::move(inKinds); }
	// The value the area offers for a drag: its variable's (a copy for the caller); false, the
	// cell left undefined, without one.
	bool GetDragValue(LanguageValue& outCell) const;
	// Whether a drag from the area may start: it runs, is active, its form lets it be dragged
	// and its plug-in offers a kind.
	bool MayStartDrag() const;
	// A system drag from the area, the mouse event in window coordinates: its scrap takes the
	// area's value as text under each kind offered ("TEXT" and "text/plain": the scrap's
	// text; others its UTF-8 bytes) and the form object's source description with the drag
	// value, which is also its content number, and the kinds offered as its signatures; the
	// drop's effect, or -1 when no drag may start. A drag needs a button held: with
	// the left one it starts once the mouse moves (released first: no drag, 0).
	ulmo::sLONG StartDrag(const ulmo::VMouseEvent& inEvent, int32_t inDragValue);

	IPluginAreaAttachment* GetAttachment() const { return fAttachment.get(); }
	void SetAttachment(std::unique_ptr<IPluginAreaAttachment> inAttachment) { fAttachment = std::move(inAttachment); }

	// The handler that draws the area and takes its mouse events in place of a plug-in (none:
	// the plug-in host's).
	IFormAreaHandler* GetAreaHandler() const { return fHandler; }
	void SetAreaHandler(IFormAreaHandler* inHandler) { fHandler = inHandler; }

	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	bool CanTakeFocus(int32_t inMode, int32_t inRow, const void* inEvent, bool inPageCheck) const override;
	void MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount) override;
	// An area run by a handler gives it the right click.
	bool PopUpContextMenu(const ulmo::VPoint& inWindowPoint) override;
	void MouseLeave() override;
	void MouseMove(int16_t inX, int16_t inY) override;
	// The wheel goes to the area's handler, which scrolls the part under the mouse.
	bool MouseWheelAt(int16_t inX, int16_t inY, double inDeltaX, double inDeltaY, bool inSmooth) override;
	void MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers) override;
	int32_t KeyDown(uint32_t inKey, uint32_t inModifiers) override;
	// The watches of the area are checked as it idles.
	void Idle() override;
	// Drops of the kinds it accepts go to its plug-in as a drop event (the drag in the message).
	bool DoCanAcceptDrag(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag) override;
	void DoDragEnter(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect) override;
	void DoDragOver(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect) override;
	void DoReceiveDrag(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect) override;

private:
	bool Start();

	int32_t fReference;
	ulmo::VString fPluginName;
	bool fStarted = false;
	bool fEnded = false;
	bool fRuns = false; // a plug-in answered the init event
	bool fFlagB = false;
	bool fPluginFlag = false;
	bool fPrinting = false;
	bool fPrintsVariable = false;
	int32_t fDragFlags = 0;
	std::vector<ulmo::VString> fAcceptedKinds;
	std::vector<ulmo::VString> fProvidedKinds;
	std::vector<std::unique_ptr<VFormObject_PluginLocator>> fLocators;
	std::unique_ptr<IPluginAreaAttachment> fAttachment;
	IFormAreaHandler* fHandler = nullptr;
};
