#pragma once

// Turns the drawing of a text inside a rectangle for the helper's lifetime: the caller draws
// into the rectangle the helper holds. 90 degrees holds (x + w, y, h wide, w high) turned about
// its top-left, 270 (x, y + h, h wide, w high) about its top-left, any other angle the
// rectangle itself about its centre. The context is clipped to the rectangle while it lasts;
// transform and clip come back at the end. An angle of 0 changes nothing.

#include "platform/base/VTypes.h"
#include "platform/paint/VAffineTransform.h"
#include "platform/paint/VRect.h"

namespace ulmo {
class VGraphicContext;
}

class StTextRotate {
public:
	StTextRotate(ulmo::VGraphicContext& inContext, double inAngle, const ulmo::VRect& inRect);
	virtual ~StTextRotate() { End(); }
	StTextRotate(const StTextRotate&) = delete;
	StTextRotate& operator=(const StTextRotate&) = delete;

	const ulmo::VRect& GetRect() const { return fRect; }
	const ulmo::VPoint& GetRotationPoint() const { return fPoint; }
	ulmo::sLONG GetAngle() const { return fAngle; }
	// Gives the context back before the helper's scope ends; later calls do nothing.
	void End();

private:
	ulmo::VGraphicContext& fContext;
	ulmo::VAffineTransform fSavedTransform;
	ulmo::VRect fRect;
	ulmo::VPoint fPoint;
	ulmo::sLONG fAngle;
	bool fActive = false;
};
