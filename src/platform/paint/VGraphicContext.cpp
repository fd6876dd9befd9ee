#include "platform/paint/VGraphicContext.h"

#include "platform/base/VErrorContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"

namespace ulmo {

VGraphicContext::~VGraphicContext() = default;

void VGraphicContext::SaveState() { fSaved.push_back(fState); }

void VGraphicContext::RestoreState()
{
	if (fSaved.empty())
		return;
	fState = std::move(fSaved.back());
	fSaved.pop_back();
}

void VGraphicContext::SetTransform(const VAffineTransform& inTransform) { fState.fTransform = inTransform; }

void VGraphicContext::Translate(double inX, double inY)
{
	VAffineTransform transform = fState.fTransform;
	SetTransform(transform.Translate(inX, inY));
}

void VGraphicContext::Scale(double inX, double inY)
{
	VAffineTransform transform = fState.fTransform;
	SetTransform(transform.Scale(inX, inY));
}

void VGraphicContext::Rotate(double inDegrees)
{
	VAffineTransform transform = fState.fTransform;
	SetTransform(transform.Rotate(inDegrees));
}

void VGraphicContext::NarrowClip(const VRegion& inDeviceArea)
{
	if (fState.fClipped)
		fState.fClip.Intersect(inDeviceArea);
	else
		fState.fClip = inDeviceArea;
	fState.fClipped = true;
}

void VGraphicContext::ClipRect(const VRect& inRect)
{
	NarrowClip(VRegion(fState.fTransform.TransformRect(inRect)));
}

void VGraphicContext::ClipRegion(const VRegion& inRegion)
{
	if (fState.fTransform.IsIdentity()) {
		NarrowClip(inRegion);
		return;
	}
	VRegion device;
	for (const VRect& rect : inRegion.GetRects())
		device.Add(fState.fTransform.TransformRect(rect));
	NarrowClip(device);
}

bool VGraphicContext::GetClip(VRegion& outClip) const
{
	outClip = fState.fClipped ? fState.fClip : VRegion();
	return fState.fClipped;
}

bool VGraphicContext::DrawPicture(const VPicture& inPicture, const VRect& inDestination)
{
	if (inPicture.IsEmpty() || inDestination.IsEmpty())
		return true;
	if (inPicture.GetComposition() == PC_NONE) {
		VRefPtr<VImage> image;
		if (inPicture.GetImage(image) != VE_OK)
			return false;
		DrawImage(*image, inDestination);
		return true;
	}
	double width = 0, height = 0;
	if (!inPicture.GetNaturalSize(width, height))
		return false;
	if (width <= 0 || height <= 0)
		return true;
	// The parts in the picture's own coordinates, scaled as a whole into the destination.
	const auto& parts = inPicture.GetParts();
	double w1 = 0, h1 = 0, w2 = 0, h2 = 0;
	(void)parts[0].GetNaturalSize(w1, h1);
	(void)parts[1].GetNaturalSize(w2, h2);
	double sx = inDestination.GetWidth() / width, sy = inDestination.GetHeight() / height;
	VRect first = VRect::FromSize(inDestination.fLeft, inDestination.fTop, w1 * sx, h1 * sy);
	VRect second = VRect::FromSize(inDestination.fLeft, inDestination.fTop, w2 * sx, h2 * sy);
	if (inPicture.GetComposition() == PC_HORIZONTAL)
		second = second.Offset(w1 * sx, 0);
	else if (inPicture.GetComposition() == PC_VERTICAL)
		second = second.Offset(0, h1 * sy);
	return DrawPicture(parts[0], first) && DrawPicture(parts[1], second);
}

} // namespace ulmo
