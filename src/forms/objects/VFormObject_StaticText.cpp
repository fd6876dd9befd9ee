#include "forms/objects/VFormObject_StaticText.h"

#include "forms/layout/VLayoutObjectFontSpec.h"
#include "widgets/painters/GCVI_Handler.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/paint/VGraphicContext.h"

#include <cmath>

using namespace ulmo;

namespace {

VFont StaticTextFont(const VFormObject& inObject, const VIObj& inPaint)
{
	ObjectDescriptionRecord* record = inObject.GetRecord();
	const VLayoutObjectFontSpec* ownFont = record && record->fParts ? record->fParts->fFontSpec.get() : nullptr;
	if (ownFont && ownFont->UsesOwnFont() && !ownFont->GetFontName().IsEmpty())
		return VFont(ownFont->GetFontName(), ownFont->fSize, ownFont->GetToolkitFace());
	GCVI_Handler* painter = inPaint.fPainter ? inPaint.fPainter : GetWidgetPainter(0);
	return painter ? painter->RetainObjectFont(inPaint, 1) : VFont::RetainStdFont(2);
}

} // namespace

void VFormObject_StaticText::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	VIObj object = MakeWidgetPaintObject();
	// The frame (a border style) first.
	if (object.fBorderStyle != 0)
		(void)object.Draw(inContext, inFlags, nullptr);
	const VRect rect = object.GetRect();
	const VFont font = StaticTextFont(*this, object);
	inContext.SaveState();
	inContext.ClipRect(rect);
	inContext.SetFont(font);
	inContext.SetTextColor(IsEnabled() ? kBlackColor : VColor::FromRGB(0x808080));
	const double width = font.GetTextWidth(fTitle);
	double left = rect.fLeft + 1;
	if (object.fTextAlign == 9)
		left = rect.fRight - 1 - width;
	else if (object.fTextAlign == 11)
		left = std::floor(rect.fLeft + (rect.GetWidth() - width) / 2);
	inContext.DrawText(fTitle, { left, std::floor(rect.fTop + font.GetAscent()) });
	inContext.RestoreState();
}

bool VFormObject_StaticText::ComputeBestSize(int16_t& outWidth, int16_t& outHeight)
{
	VIObj object = MakeWidgetPaintObject();
	const VFont font = StaticTextFont(*this, object);
	outWidth = int16_t(std::ceil(font.GetTextWidth(fTitle)) + 2);
	outHeight = int16_t(std::ceil(font.GetLineHeight()));
	return true;
}
