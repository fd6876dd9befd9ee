#pragma once

// The older toolkit's shapes: an axis-aligned bounding rectangle (signed 32-bit pixels, y
// downwards, right and bottom edges outside) with a kind that says what is drawn in it. Each
// kind is a class of its own, so that painters tell them apart.

#include "oldtoolkit/base/VObject.h"

#include <cstdint>

struct RECT;

namespace oldulmo {

class VPoint : public VObject {
public:
	VPoint() = default;
	VPoint(int32_t inX, int32_t inY)
		: x(inX)
		, y(inY)
	{}
	VPoint(const VPoint& inOther) = default;
	VPoint& operator=(const VPoint& inOther) = default;

	virtual void GetCoordinates(int32_t& outX, int32_t& outY) const
	{
		outX = x;
		outY = y;
	}
	virtual void SetCoordinates(int32_t inX, int32_t inY)
	{
		x = inX;
		y = inY;
	}
	virtual void Offset(int32_t inDX, int32_t inDY)
	{
		x += inDX;
		y += inDY;
	}
	bool operator==(const VPoint& inOther) const { return x == inOther.x && y == inOther.y; }
	bool operator!=(const VPoint& inOther) const { return !(*this == inOther); }

	int32_t x = 0;
	int32_t y = 0;
};

// A mouse click; hit tests read only its position.
class VClic : public VPoint {
public:
	using VPoint::VPoint;
};

// A 16-bit rectangle in QuickDraw's order.
struct VMacRect {
	int16_t top = 0;
	int16_t left = 0;
	int16_t bottom = 0;
	int16_t right = 0;
};

class VShape : public VObject {
public:
	VShape() = default;
	// A negative size is stored as its absolute value; the position is not moved.
	VShape(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight);
	VShape(const VShape& inOther) = default;
	VShape& operator=(const VShape& inOther) = default;

	virtual void SetPosition(int32_t inX, int32_t inY);
	// Stored as passed: a negative size stays negative.
	virtual void SetSize(int32_t inWidth, int32_t inHeight);
	// Left and top edges inside, right and bottom outside.
	virtual bool HitTest(const VClic& inClic) const;
	// The point relative to the shape's top-left corner.
	virtual bool ContainsPoint(const VPoint& inPoint) const;
	// Nothing is clamped: the size may become negative.
	virtual void Inset(int32_t inDX, int32_t inDY);
	// Shapes touching along an edge or at a corner intersect.
	virtual bool Intersects(const VShape& inOther) const;
	virtual void SetEmpty();
	virtual bool IsEmpty() const;

	void SetBounds(const VShape& inOther);
	void SetWidth(int32_t inWidth) { SetSize(inWidth, height); }
	void SetHeight(int32_t inHeight) { SetSize(width, inHeight); }
	// An empty operand still takes part with its position.
	VShape& Union(const VShape& inOther);
	// No overlap, or one of zero width or height, leaves (0, 0, 0, 0).
	VShape& Intersect(const VShape& inOther);
	bool operator==(const VShape& inOther) const { return x == inOther.x && y == inOther.y && width == inOther.width && height == inOther.height; }
	bool operator!=(const VShape& inOther) const { return !(*this == inOther); }
	void ToRECT(RECT& outRect) const;
	// Cut to the 16-bit plane; a shape entirely outside it gives four zeros.
	void ToMacRect(VMacRect& outRect) const;
	int32_t GetRight() const { return x + width; }
	int32_t GetBottom() const { return y + height; }

	int32_t x = 0;
	int32_t y = 0;
	int32_t width = 0;
	int32_t height = 0;
};

class VRect : public VShape {
public:
	VRect() = default;
	VRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
		: VShape(inX, inY, inWidth, inHeight)
	{}
	explicit VRect(const VShape& inShape)
		: VShape(inShape.x, inShape.y, inShape.width, inShape.height)
	{}
	// From edges: a reversed rectangle keeps left and top as its position.
	static VRect FromEdges(int32_t inLeft, int32_t inTop, int32_t inRight, int32_t inBottom) { return VRect(inLeft, inTop, inRight - inLeft, inBottom - inTop); }
	// From two packed 16-bit points, the horizontal coordinate in the high half.
	static VRect FromPackedPoints(int32_t inTopLeft, int32_t inBottomRight);
};

class VOval : public VShape {
public:
	VOval() = default;
	VOval(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
		: VShape(inX, inY, inWidth, inHeight)
	{}
};

class VRoundRect : public VRect {
public:
	VRoundRect() = default;
	VRoundRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, int32_t inOvalWidth, int32_t inOvalHeight)
		: VRect(inX, inY, inWidth, inHeight)
		, ovalWidth(inOvalWidth)
		, ovalHeight(inOvalHeight)
	{}
	int32_t ovalWidth = 0;
	int32_t ovalHeight = 0;
};

// Angles in a unit where a full turn is pi; negative start angles are brought into one turn.
class VArc : public VShape {
public:
	VArc() = default;
	VArc(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, int16_t inStartDegrees, int16_t inArcDegrees);
	VArc(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, double inStart, double inArc);
	double startAngle = 0;
	double arcAngle = 0;
};

class VPie : public VArc {
public:
	using VArc::VArc;
};

class VChord : public VArc {
public:
	using VArc::VArc;
};

class VLine : public VShape {
public:
	VLine() = default;
	// Positioned at the end point with the smaller x (the first when both are equal); rising
	// when that end is not above the other. The line runs from the position to the other end,
	// up by the height when rising, down by it otherwise.
	VLine(int32_t inX1, int32_t inY1, int32_t inX2, int32_t inY2);
	// Rising when the height given is not negative; the height stored is its absolute value.
	void SetSize(int32_t inWidth, int32_t inHeight) override;
	bool rising = false;
};

class VPolyLine : public VShape {
public:
	VPolyLine() = default;
};

} // namespace oldulmo
