#pragma once

// The plug-in pane: a tree of views hosted in a form's plug-in area. The pane fills the area;
// it draws its content there, gives presses and the wheel to its views (a drag begun by one
// runs until the button is released), the keys to the view that has the focus and then to itself, the mouse
// moving over it to its views (the cursor they ask is the area's), and asks the area to be
// drawn again when a view inside is invalidated.

#include "forms/objects/VFormObject_Plugin.h"
#include "oldtoolkit/views/VToolkitViews.h"

#include <memory>
#include <vector>

namespace oldulmo {

// A view that shows one content frame, laid out over the room it gives it (the dock's
// toolbars would take the rest; the panes here have none).
class VDockView : public VView {
public:
	using VView::VView;
	VView* GetPaneContent() const { return fContent; }
	void SetPaneContent(VView* inContent) { fContent = inContent; }
	// The content at the dock's top left, inWidth by inHeight.
	void LayoutContent(int32_t inWidth, int32_t inHeight);

private:
	VView* fContent = nullptr;
};

class VPlugIn : public VDockView, public IFormAreaHandler {
public:
	VPlugIn();
	~VPlugIn() override;

	// A form's area object of that name shows the pane (a form may show it in several, on
	// different pages): the area's events come to the pane.
	void AttachToArea(VFormObject_Plugin& ioAreaObject, const ulmo::VString& inName);
	// The form's objects are going: the pane forgets them without touching them.
	void DetachFromAreas();
	const std::vector<VFormObject_Plugin*>& GetAreaObjects() const { return fAreaObjects; }
	const ulmo::VString& GetAreaName() const { return fAreaName; }

	void Invalidate() override;
	ulmo::VPoint GetScreenPosition() const override;

	// The view with the keyboard focus: the one before loses it (Deactivate), the new one gets it.
	void SetFocus(VView* inView);
	VView* GetFocus() const { return fFocus; }

	// The tracking loop of a drag that a press began at inX of the content (the pane's
	// coordinates moved by the content's scroll): each movement goes to the dragger until the
	// release ends and deletes it.
	void BeginTracking(std::unique_ptr<VDragger> inDragger, int32_t inX);
	VDragger* GetTracker() const { return fTracker.get(); }
	// The mouse at the content's inX while the button is down. A movement that scrolls the
	// content leaves the mouse further along it.
	void TrackTo(int32_t inX);
	// The mouse at the pane's inX: past the visible width (or left of it), the dragger is asked
	// to scroll that way, by the visible width when the mouse is more than
	// kAutoScrollPageDistance past the edge, else by kAutoScrollLine. Like the tracking loop,
	// it runs when the mouse moves: a mouse resting past the edge scrolls no further.
	static constexpr int32_t kAutoScrollPageDistance = 32;
	static constexpr int32_t kAutoScrollLine = 16;
	void AutoScrollTo(int32_t inPaneX);
	void EndTracking();
	// The horizontal scroll of the content: the content's x of the pane's left edge.
	virtual int32_t GetContentScrollX() const { return 0; }
	void ForgetView(VView& inView) override;

	// The pane's own events, in its coordinates (the area's events are converted to them). A
	// press first takes the focus back from a view it does not fall in.
	virtual void PaneMouseDown(const VMouseClick& inClick);
	// A key the focused view did not take.
	virtual bool PaneKeyDown(uint32_t /*inKey*/, uint32_t /*inModifiers*/) { return false; }
	virtual bool PaneContextClick(const ulmo::VPoint& /*inPoint*/) { return false; }
	// The mouse over the pane, no button down: views ask their cursor with VCursor::VSetCursor.
	virtual void PaneMouseHover(const ulmo::VPoint& /*inPoint*/) {}
	virtual void PaneMouseLeft() {}
	virtual bool PaneTipAt(const ulmo::VPoint& /*inPoint*/, ulmo::VString& /*outText*/, ulmo::VRect& /*outRect*/) { return false; }
	// Wheel steps at a point of the pane: the view under it takes them, or the first of its
	// parents that scrolls; whether one did.
	virtual bool PaneMouseWheel(const ulmo::VPoint& inPoint, double inDeltaX, double inDeltaY);
	// The pane is as wide as the area shows it.
	virtual void SetVisibleWidth(int32_t inWidth) { fVisibleWidth = inWidth; }
	int32_t GetVisibleWidth() const { return fVisibleWidth; }

	// --- The form's plug-in area
	void DrawArea(ulmo::VGraphicContext& inContext, const MacRect& inArea) override;
	void AreaMouseDown(const MacRect& inArea, int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount) override;
	void AreaMouseMove(const MacRect& inArea, int16_t inX, int16_t inY) override;
	void AreaMouseUp(const MacRect& inArea, int16_t inX, int16_t inY) override;
	bool AreaKeyDown(uint32_t inKey, uint32_t inModifiers) override;
	bool AreaContextClick(const MacRect& inArea, int16_t inX, int16_t inY) override;
	int32_t AreaMouseHover(const MacRect& inArea, int16_t inX, int16_t inY) override;
	void AreaMouseLeft() override;
	bool AreaTipAt(const MacRect& inArea, int16_t inX, int16_t inY, ulmo::VString& outText, MacRect& outRect) override;
	bool AreaMouseWheel(const MacRect& inArea, int16_t inX, int16_t inY, double inDeltaX, double inDeltaY) override;

protected:
	// The mouse at a point of the pane during a press that no dragger tracks (the pane's own
	// drags).
	virtual void PaneMouseDrag(const ulmo::VPoint& /*inPoint*/) {}
	virtual void PaneMouseUp() {}

private:
	void TakeAreaRect(const MacRect& inArea);

	std::vector<VFormObject_Plugin*> fAreaObjects;
	ulmo::VString fAreaName;
	VView* fFocus = nullptr;
	std::unique_ptr<VDragger> fTracker;
	int32_t fTrackX = 0;
	int32_t fVisibleWidth = 0;
	MacRect fAreaRect {}; // where the form has the area, in the window
};

} // namespace oldulmo
