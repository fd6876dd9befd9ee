/*
 * Converts a colour to and from its stored forms, an older long and a bag.
 */
#include "widgets/painters/VQzColor.h"

#include "platform/base/VValueBag.h"

using namespace ulmo;

void VQzColor::SetLongColor(sLONG inColor)
{
	if (inColor < 0) {
		fCode = sWORD(inColor);
		fColor = kBlackColor;
		return;
	}
	fCode = kColorCodePlain;
	fColor = VColor::FromRGB(uLONG(inColor));
}

void VQzColor::SaveToBag(VValueBag& ioBag) const
{
	if (fCode != kColorCodePlain)
		ioBag.SetLong("code", fCode);
	else
		ioBag.RemoveAttribute("code");
	ioBag.SetLong8("color", sLONG8(GetRGBA()));
}

void VQzColor::LoadFromBag(const VValueBag& inBag)
{
	sLONG code = 0;
	// SaveToBag leaves out a plain code, so a missing "code" loads as plain, while a missing
	// "color" leaves fColor alone.
	fCode = inBag.GetLong("code", code) ? sWORD(code) : kColorCodePlain;
	sLONG8 rgba = 0;
	if (inBag.GetLong8("color", rgba))
		fColor = VColor::FromRGBAColor(uLONG(rgba));
}
