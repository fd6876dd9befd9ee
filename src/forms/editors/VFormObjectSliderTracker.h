#pragma once

// The splitter drag of a running form: each mouse move moves the splitter within its reach
// (the room its neighbours leave on the page) and the objects around it follow, growing or
// moving by their sizing modes. Coordinates are the form's, in 16-bit legacy rectangles.

#include "platform/base/VRefCountable.h"
#include "resources/MacGeometry.h"

#include <cstdint>
#include <memory>

class VFormContext;
class VFormObject;
class VFormScroller;

class VFormObjectSliderTracker {
public:
	VFormObjectSliderTracker(VFormObject* inObject, VFormScroller* inSavedScroller, int16_t inX, int16_t inY, bool inPushOption, bool inInspectMode);
	// The tracking depth goes down, the saved scroller comes back, marking ends.
	~VFormObjectSliderTracker();
	VFormObjectSliderTracker(const VFormObjectSliderTracker&) = delete;
	VFormObjectSliderTracker& operator=(const VFormObjectSliderTracker&) = delete;

	// One step of the drag.
	void Track(int16_t inX, int16_t inY);
	VFormObject* GetObject() const { return fObject; }
	int16_t GetLastX() const { return fLastX; }
	int16_t GetLastY() const { return fLastY; }

private:
	VFormObject* fObject; // borrowed
	ulmo::VRefPtr<VFormScroller> fSavedScroller;
	int16_t fLastX;
	int16_t fLastY;
	bool fPushOption;
	bool fInspectMode;
};

// A splitter took a mouse-down: the form can scroll during the drag, the tracking depth goes
// up, and the tracker starts at the point.
std::unique_ptr<VFormObjectSliderTracker> BeginObjectTracking(VFormObject* inObject, bool inPushOption, int16_t inX, int16_t inY);

// The reach of a splitter band on a page: the lowest coordinate its near edge may take (room
// before) and the highest its far edge may take (room after). With the option, objects past
// the band are pushed along instead of stopping it.
void GetSplitterRoomHorizontal(VFormContext* inContext, int32_t inPage, const MacRect& inBand, const VFormObject* inExcluded, int32_t inOption, int32_t inLimit,
	int32_t& outBefore, int32_t& outAfter);
void GetSplitterRoomVertical(VFormContext* inContext, int32_t inPage, const MacRect& inBand, const VFormObject* inExcluded, int32_t inOption, int32_t inLimit,
	int32_t& outBefore, int32_t& outAfter);
// The room of an axis: 32000 when the form scrolls that way, else the form area's size.
int16_t GetFreeExtent(VFormContext* inContext, bool inVerticalAxis);
// One object follows a splitter band moved by the delta along the horizontal (vertical) axis:
// objects before the band with moveBefore, after it with moveAfter, growing or moving by their
// sizing modes; a splitter of the axis only with followSplitters. The object takes its new
// rectangle only when it changed, redrawn with the option.
void MoveObjectWithSplitterHorizontal(VFormContext* inContext, const VFormObject* inSplitter, const MacRect& inBand, VFormObject& ioObject, int32_t inPage, int32_t inDelta,
	bool inFollowSplitters, bool inMoveBefore, bool inMoveAfter, int32_t inRedrawOption);
void MoveObjectWithSplitterVertical(VFormContext* inContext, const VFormObject* inSplitter, const MacRect& inBand, VFormObject& ioObject, int32_t inPage, int32_t inDelta,
	bool inFollowSplitters, bool inMoveBefore, bool inMoveAfter, int32_t inRedrawOption);

// The smallest content width (height) the page's objects allow, by the form's size settings:
// fixed objects keep their place, growing ones may shrink to nothing, moving ones may come
// back to the left (top) edge; held within the form's limits on a resizable axis, less the
// bar's thickness. The form's: the largest over pages 1 to the last; 0 without a form.
int16_t GetPageNeededWidth(VFormContext* inContext, int32_t inPage);
int16_t GetPageNeededHeight(VFormContext* inContext, int32_t inPage);
int16_t GetFormNeededWidth(VFormContext* inContext);
int16_t GetFormNeededHeight(VFormContext* inContext);
