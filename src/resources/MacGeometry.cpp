#include "resources/MacGeometry.h"

#include <cmath>

namespace {

int16_t ClampToShort(double inValue)
{
	if (std::isnan(inValue))
		return 0;
	double rounded = std::round(inValue);
	if (rounded <= -32768.0)
		return -32768;
	if (rounded >= 32767.0)
		return 32767;
	return int16_t(rounded);
}

} // namespace

MacRect ConvertVRectToMacRect(double inX, double inY, double inWidth, double inHeight)
{
	MacRect rect;
	rect.fTop = ClampToShort(inY);
	rect.fLeft = ClampToShort(inX);
	rect.fBottom = ClampToShort(std::round(inY) + std::round(inHeight));
	rect.fRight = ClampToShort(std::round(inX) + std::round(inWidth));
	return rect;
}
