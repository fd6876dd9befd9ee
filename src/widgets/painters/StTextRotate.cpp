/*
 * Rotates a context around a rectangle for text: the constructor saves the state, clips and turns,
 * and End restores it once, guarded by fActive.
 */
#include "widgets/painters/StTextRotate.h"

#include "platform/paint/VGraphicContext.h"

#include <cmath>

using namespace ulmo;

StTextRotate::StTextRotate(VGraphicContext& inContext, double inAngle, const VRect& inRect)
	: fContext(inContext)
	, fRect(inRect)
	, fAngle(sLONG(std::lround(inAngle)))
{
	// The angle is already rounded here: 0.4 counts as 0 and leaves the context alone.
	if (fAngle == 0)
		return;
	fContext.SaveState();
	fActive = true;
	fSavedTransform = fContext.GetTransform();
	// Clips before the rotation is added, so the clip is the caller's unturned rectangle.
	fContext.ClipRect(inRect);
	const double width = inRect.GetWidth(), height = inRect.GetHeight();
	if (fAngle == 270) {
		fRect = VRect::FromSize(inRect.fLeft, inRect.fTop + height, height, width);
		fPoint = { fRect.fLeft, fRect.fTop };
	} else if (fAngle == 90) {
		fRect = VRect::FromSize(inRect.fLeft + width, inRect.fTop, height, width);
		fPoint = { fRect.fLeft, fRect.fTop };
	} else {
		fPoint = { inRect.fLeft + width / 2, inRect.fTop + height / 2 };
	}
	VAffineTransform rotation;
	rotation.RotateAt(double(float(fAngle)), fPoint);
	fContext.ConcatTransform(rotation);
}

void StTextRotate::End()
{
	if (!fActive)
		return;
	fActive = false;
	fContext.RestoreState();
}
