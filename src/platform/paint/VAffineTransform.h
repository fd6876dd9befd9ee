#pragma once

// A 2D affine transform in Cairo's layout: x' = xx*x + xy*y + x0, y' = yx*x + yy*y + y0.
// Operations apply in user space, as Cairo's do: a translation added after a rotation moves
// along the rotated axes.

#include "platform/paint/VRect.h"

namespace ulmo {

struct VAffineTransform {
	double fXX = 1;
	double fYX = 0;
	double fXY = 0;
	double fYY = 1;
	double fX0 = 0;
	double fY0 = 0;

	bool IsIdentity() const { return *this == VAffineTransform(); }
	// True when the transform keeps rectangles upright (no rotation or shear).
	bool IsRectilinear() const { return fYX == 0 && fXY == 0; }
	VAffineTransform& Translate(double inX, double inY);
	VAffineTransform& Scale(double inX, double inY);
	// Degrees, clockwise on the screen (y grows downwards).
	VAffineTransform& Rotate(double inDegrees);
	// A rotation about a point of user space.
	VAffineTransform& RotateAt(double inDegrees, const VPoint& inCenter) { return Translate(inCenter.fX, inCenter.fY).Rotate(inDegrees).Translate(-inCenter.fX, -inCenter.fY); }
	// This transform applied after inFirst's: (this * inFirst)(p) = this(inFirst(p)).
	VAffineTransform Multiply(const VAffineTransform& inFirst) const;
	VPoint TransformPoint(const VPoint& inPoint) const { return { fXX * inPoint.fX + fXY * inPoint.fY + fX0, fYX * inPoint.fX + fYY * inPoint.fY + fY0 }; }
	// The bounds of the transformed rectangle.
	VRect TransformRect(const VRect& inRect) const;
	bool operator==(const VAffineTransform&) const = default;
};

} // namespace ulmo
