/*
 * Keeps one height both in pixels and in lines, with the unit telling which was given and
 * Recompute deriving the other. Changing the value, the unit or the line metrics recomputes at
 * once, while limits and margins are only stored. The limits act on what GetHeight returns and not
 * on the stored pixels.
 */
#include "forms/listbox/gridview/VGridDynamicHeight.h"

#include "platform/base/VValueBag.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

// Every unit but pixels gives the line count.
int32_t NormalUnit(int32_t inUnit) { return inUnit == VGridDynamicHeight::kPixels ? inUnit : VGridDynamicHeight::kLines; }

} // namespace

int32_t VGridDynamicHeight::GetHeight(int32_t inWhich) const
{
	if (inWhich != kPixels)
		return fLines;
	// With a minimum of 30, a stored height of 20 reads as 30 here while GetPixelHeight still
	// gives 20.
	if (fMinimum >= 0 && fPixels < fMinimum)
		return fMinimum;
	if (fMaximum >= 0 && fPixels > fMaximum)
		return fMaximum;
	return fPixels;
}

void VGridDynamicHeight::SetHeight(int32_t inValue, int32_t inUnit)
{
	fUnit = NormalUnit(inUnit);
	if (inUnit == kPixels)
		fPixels = inValue;
	else
		fLines = inValue;
	Recompute();
}

void VGridDynamicHeight::SetUnit(int32_t inUnit)
{
	fUnit = NormalUnit(inUnit);
	Recompute();
}

void VGridDynamicHeight::SetLineMetrics(float inLineHeight, float inSpacing)
{
	fLineHeight = std::ceil(inLineHeight);
	fSpacing = inSpacing;
	Recompute();
}

void VGridDynamicHeight::SetLimits(int32_t inMinimum, int32_t inMaximum)
{
	fMinimum = inMinimum < 0 ? -1 : inMinimum;
	fMaximum = inMaximum < 0 ? -1 : inMaximum;
}

void VGridDynamicHeight::Recompute()
{
	if (fUnit == kPixels) {
		const float line = fLineHeight + fSpacing;
		// Without a line height there is nothing to divide by, so one line is assumed.
		if (line == 0) {
			fLines = 1;
		} else if (fPixels == 0) {
			fLines = 0;
		} else {
			// The first line carries no spacing. With 50 pixels, a line height of 14, spacing 2
			// and margins of 1 and 1, (50 - 14 - 1 - 1) / 16 + 1 is 3.125, hence 3 lines.
			const float lines = (float(fPixels) - fLineHeight - float(fFirstMargin) - float(fSecondMargin)) / line + 1;
			// Clamping before the cast keeps the value within int32_t; a height too small for one
			// line still counts as 1.
			fLines = std::max(1, int32_t(std::trunc(std::clamp(lines, -2.0e9f, 2.0e9f))));
		}
		return;
	}
	if (fLines == 0) {
		fPixels = 0;
		return;
	}
	// The reverse of the sum above: 3 lines give 16 * 2 + 15 + 1 = 48 pixels.
	const double pixels = (double(fSpacing) + fLineHeight) * (double(fLines) - 1) + (fFirstMargin + double(fLineHeight)) + fSecondMargin;
	fPixels = int32_t(std::clamp(std::ceil(pixels), -2.0e9, 2.0e9));
}

void VGridDynamicHeight::LoadFromBag(const VValueBag& inBag)
{
	// Without a unit the element is a form description's or an older view's: a unit of pixels
	// and defaults of 20 pixels and one line, the pixel height possibly in "dh_height". With
	// one it is this form's, whose missing attributes are 0.
	const bool described = !inBag.AttributeExists("dh_unit");
	fUnit = described ? kPixels : NormalUnit(inBag.GetLongOrDefault("dh_unit", 0));
	fLines = inBag.GetLongOrDefault("dh_line", described ? 1 : 0);
	fLineHeight = float(inBag.GetLongOrDefault("dh_height", described ? 20 : 0));
	sLONG pixels = 0;
	if (!inBag.GetLong("dh_pixel", pixels))
		pixels = described ? inBag.GetLongOrDefault("dh_height", 20) : 0;
	fPixels = pixels;
}

void VGridDynamicHeight::SaveToBag(VValueBag& ioBag) const
{
	const auto set = [&](const char* inName, int32_t inValue) {
		if (inValue != 0)
			ioBag.SetLong(inName, inValue);
	};
	set("dh_unit", fUnit);
	set("dh_pixel", fPixels);
	set("dh_line", fLines);
	set("dh_height", int32_t(fLineHeight));
}
