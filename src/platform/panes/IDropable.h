#pragma once

// The drop side of the toolkit's drags: what a target takes part with (IDropable) and how a
// window names the target under a point (IDropableLocator, registered for the window). A
// system drag (VDragAndDrop.h) asks the locator of the window under the mouse and talks to
// the target it gives. Main thread only.

#include "platform/base/VTypes.h"
#include "platform/panes/VGeometry.h"

namespace ulmo {

class IScrollable;
class VDragAndDrop;
class VWindow;
struct VMouseEvent;

// The effects of a drag: what the source allows and the target takes.
enum : sLONG {
	kDragEffectNone = 0,
	kDragEffectMove = 1,
	kDragEffectCopy = 2
};

// The events carry the window's content point (fWhere) and the global one (fGlobal).
class IDropable {
public:
	virtual ~IDropable() = default;
	// False: the drag passes over the target as over nothing.
	virtual bool DoCanAcceptDrag(const VMouseEvent&, VDragAndDrop*) { return true; }
	// The effect comes in as the source allows it; 0 out refuses the drop here.
	virtual void DoDragEnter(const VMouseEvent&, VDragAndDrop*, sLONG&) {}
	virtual void DoDragOver(const VMouseEvent&, VDragAndDrop*, sLONG&) {}
	virtual void DoDragLeave(const VMouseEvent&, VDragAndDrop*) {}
	// The effect out is the one the drop took (0: none).
	virtual void DoReceiveDrag(const VMouseEvent&, VDragAndDrop*, sLONG&) {}
	// Scrolled while a drag rests near its edges; null for none.
	virtual IScrollable* GetScrollableInterface() { return nullptr; }
};

class IDropableLocator {
public:
	IDropableLocator() = default;
	// Revokes.
	virtual ~IDropableLocator();
	IDropableLocator(const IDropableLocator&) = delete;
	IDropableLocator& operator=(const IDropableLocator&) = delete;

	// The target under a global point of the window; null for none.
	virtual IDropable* LocateDropable(const VPoint& inGlobal) = 0;

	// One locator a window: registering for a window that has one replaces it; null does
	// nothing.
	void Register(VWindow* inWindow);
	void Revoke();
	VWindow* GetWindow() const { return fWindow; }
	static IDropableLocator* GetLocatorOfWindow(const VWindow* inWindow);

private:
	VWindow* fWindow = nullptr;
};

} // namespace ulmo
