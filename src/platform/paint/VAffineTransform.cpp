/*
 * Builds 2D transforms by matrix product: Translate, Scale and Rotate each make a one-step matrix
 * and multiply it in on the right, so the step added last acts on a point first.
 */
#include "platform/paint/VAffineTransform.h"

#include <cmath>
#include <numbers>

namespace ulmo {

VAffineTransform VAffineTransform::Multiply(const VAffineTransform& inFirst) const
{
	VAffineTransform result;
	result.fXX = fXX * inFirst.fXX + fXY * inFirst.fYX;
	result.fYX = fYX * inFirst.fXX + fYY * inFirst.fYX;
	result.fXY = fXX * inFirst.fXY + fXY * inFirst.fYY;
	result.fYY = fYX * inFirst.fXY + fYY * inFirst.fYY;
	result.fX0 = fXX * inFirst.fX0 + fXY * inFirst.fY0 + fX0;
	result.fY0 = fYX * inFirst.fX0 + fYY * inFirst.fY0 + fY0;
	return result;
}

VAffineTransform& VAffineTransform::Translate(double inX, double inY)
{
	VAffineTransform step;
	step.fX0 = inX;
	step.fY0 = inY;
	return *this = Multiply(step);
}

VAffineTransform& VAffineTransform::Scale(double inX, double inY)
{
	VAffineTransform step;
	step.fXX = inX;
	step.fYY = inY;
	return *this = Multiply(step);
}

VAffineTransform& VAffineTransform::Rotate(double inDegrees)
{
	// Whole quarter turns stay exact, so upright rectangles stay upright.
	double quarters = inDegrees / 90;
	double sine, cosine;
	if (quarters == std::floor(quarters)) {
		static const double kSines[] = { 0, 1, 0, -1 };
		// The inner fmod keeps the sign, so adding 4 and reducing again gives 0 to 3: -90 degrees
		// is quarter -1, becomes 3, and yields sine -1 and cosine 0. For 180 degrees std::sin
		// would leave a tiny non-zero value, and IsRectilinear would be false.
		int quarter = int(std::fmod(std::fmod(quarters, 4) + 4, 4));
		sine = kSines[quarter];
		cosine = kSines[(quarter + 1) % 4];
	} else {
		double radians = inDegrees * std::numbers::pi / 180;
		sine = std::sin(radians);
		cosine = std::cos(radians);
	}
	VAffineTransform step;
	step.fXX = cosine;
	step.fYX = sine;
	step.fXY = -sine;
	step.fYY = cosine;
	return *this = Multiply(step);
}

VRect VAffineTransform::TransformRect(const VRect& inRect) const
{
	VPoint corners[4] = { TransformPoint({ inRect.fLeft, inRect.fTop }), TransformPoint({ inRect.fRight, inRect.fTop }), TransformPoint({ inRect.fLeft, inRect.fBottom }), TransformPoint({ inRect.fRight, inRect.fBottom }) };
	// A rotation can make any corner the extreme one, so all four count; starting from the first
	// and not from zero keeps the origin out of the bounds.
	VRect bounds{ corners[0].fX, corners[0].fY, corners[0].fX, corners[0].fY };
	for (const VPoint& corner : corners) {
		bounds.fLeft = std::min(bounds.fLeft, corner.fX);
		bounds.fTop = std::min(bounds.fTop, corner.fY);
		bounds.fRight = std::max(bounds.fRight, corner.fX);
		bounds.fBottom = std::max(bounds.fBottom, corner.fY);
	}
	return bounds;
}

} // namespace ulmo
