/*
 * Turns a list box colour into a 32-bit value or a bag entry and back. A code and a colour share
 * that one value, so the sign, or in newer bags a separate flag, decides which field is set.
 * Setting a colour clears the code, while setting a code leaves the old colour in place.
 */
#include "forms/descriptions/VGridDynamicColor.h"

#include "platform/base/VValueBag.h"
#include "widgets/painters/VQzColor.h"

using namespace ulmo;

namespace {

VColor OpaqueColorOfValue(uLONG inRGBA)
{
	VColor color = VColor::FromRGBAColor(inRGBA);
	color.fAlpha = 255;
	return color;
}

} // namespace

VGridDynamicColor::VGridDynamicColor(sLONG inValue)
{
	if (inValue < 0) {
		fCode = inValue;
	} else {
		fColor = OpaqueColorOfValue(uLONG(inValue));
		fCode = 0;
	}
}

VGridDynamicColor::VGridDynamicColor(const VQzColor& inColor)
	: fCode(inColor.GetCode())
{
	if (fCode == 0)
		fColor = inColor.GetColor();
}

sLONG VGridDynamicColor::GetColorValue() const { return fCode < 0 ? fCode : sLONG(VQzColor::RGBAFromColor(fColor)); }

void VGridDynamicColor::SetFromLegacyLong(sLONG inValue)
{
	if (inValue < 0) {
		fCode = inValue;
		return;
	}
	const uLONG value = uLONG(inValue);
	// 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF, the reverse of the 0xRRGGBBAA order.
	fColor = VColor{ uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), 255 };
	fCode = 0;
}

void VGridDynamicColor::SaveToBag(VValueBag& ioBag) const
{
	ioBag.SetBool("isqzcolor", fCode < 0);
	// Going through uLONG avoids sign extension: code -1 is stored as 4294967295.
	ioBag.SetLong8("color", sLONG8(fCode < 0 ? uLONG(fCode) : VQzColor::RGBAFromColor(fColor)));
}

void VGridDynamicColor::LoadFromBag(const VValueBag& inBag)
{
	sLONG8 stored = 0;
	if (!inBag.GetLong8("color", stored))
		return;
	const uLONG value = uLONG(stored);
	bool symbolic = true;
	// The flag is needed because opaque red, 0xFF0000FF, is negative as an sLONG and would
	// otherwise load as a code.
	if (inBag.GetBool("isqzcolor", symbolic) && !symbolic) {
		fColor = VColor::FromRGBAColor(value);
		fCode = 0;
	} else if (sLONG(value) < 0) {
		fCode = sLONG(value);
	} else {
		fColor = OpaqueColorOfValue(value);
		fCode = 0;
	}
}

void VGridDynamicColor::LoadFromLegacyBag(const VValueBag& inBag)
{
	sLONG8 value = 0;
	if (inBag.GetLong8("color", value))
		SetFromLegacyLong(sLONG(value));
}
