#pragma once

// Drags inside the process. A drag has its own scrap that the source fills before it runs;
// a system drag then follows the mouse until the button is released (or Escape is pressed):
// the target under the mouse (the dropable the window's locator gives, IDropable.h) gets
// enter, over and leave, the one under the release the drop. While the drag runs the server's
// input goes to it; window updates go on to the sink that had them. Main thread only.

#include "platform/base/VRefCountable.h"
#include "platform/paint/VImage.h"
#include "platform/panes/IDropable.h"
#include "platform/panes/VFrame.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VScrap.h"

#include <functional>

namespace ulmo {

class VDragAndDrop : public IRefCountable {
public:
	VScrap* GetScrap() { return &fScrap; }
	const VScrap* GetScrap() const { return &fScrap; }
	sLONG GetAllowedEffects() const { return fAllowedEffects; }
	// The effect of the drop once the drag ended (0: refused, cancelled or dropped on nothing).
	sLONG GetDropEffect() const { return fDropEffect; }

protected:
	VScrap fScrap;
	sLONG fAllowedEffects = kDragEffectNone;
	sLONG fDropEffect = kDragEffectNone;
};

class VSystemDragAndDrop : public VDragAndDrop {
public:
	// The flags are kept for the source (1: a drag of the frame library).
	explicit VSystemDragAndDrop(sLONG inFlags);
	~VSystemDragAndDrop() override;
	sLONG GetFlags() const { return fFlags; }
	void SetDragImage(const VImage* inImage, const VPoint& inHotSpot);
	const VImage* GetDragImage() const { return fImage.Get(); }
	// The window showing the image during the drag; null when none shows.
	VWindow* GetDragImageWindow() const { return fImageWindow; }

	// Runs the drag from the mouse-down event (its global point) in the parent window until it
	// ends; answers the drop's effect, within the allowed ones. With no button held any more it
	// drops at once where the mouse is. One drag runs at a time: a second one asked for
	// meanwhile answers 0 at once.
	sLONG DoDragDrop(VWindow* inParent, const VMouseEvent& inEvent, sLONG inAllowedEffects, const VImage* inImage);
	// Takes the drag away: the target under the mouse gets leave, nothing is dropped.
	void Cancel() { fTracking = false; }
	// The drag running, null when none.
	static VSystemDragAndDrop* GetTracking();
	// A target that goes away while the drag is over it: the drag is over nothing from then
	// on (no leave is sent to it).
	void ForgetTarget(const IDropable* inTarget);

	// Waits, after a mouse down at the global point, for the gesture that starts a drag: true
	// when the mouse moves kDragThreshold or more either way with the left button down (a
	// release right after it is the drag's); false when the button is released first (the
	// release goes on to the sink).
	static bool WaitForDragGesture(const VPoint& inGlobal);
	static constexpr double kDragThreshold = 4;

	// An input event of the server while the drag runs.
	void HandleEvent(const VPaneEvent& inEvent);

private:
	class Sink;
	VMouseEvent MakeEvent(const VPaneEvent& inEvent) const;
	// The target under the global point; null over none or one that refuses the drag.
	IDropable* FindTarget(const VMouseEvent& inEvent);
	void MoveTo(const VMouseEvent& inEvent);
	void Drop(const VMouseEvent& inEvent);
	void LeaveTarget(const VMouseEvent& inEvent);
	void AutoScroll(const VMouseEvent& inEvent);

	sLONG fFlags;
	VRefPtr<VImage> fImage;
	VPoint fHotSpot;
	// The image shown under the mouse while the drag runs, its hot spot at the mouse.
	VWindow* fImageWindow = nullptr;
	void ShowImageAt(const VPoint& inGlobal);
	void HideImage();
	VWindow* fParent = nullptr;
	bool fTracking = false;
	IDropable* fTarget = nullptr;
	sLONG fTargetEffect = kDragEffectNone;
};

} // namespace ulmo
