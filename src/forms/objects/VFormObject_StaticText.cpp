#include "forms/objects/VFormObject_StaticText.h"

#include "forms/context/StyleSheetAccess.h"
#include "forms/context/VFormContext.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "widgets/painters/GCVI_Handler.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/paint/VGraphicContext.h"

#include <cmath>

using namespace ulmo;

namespace {

const VLayoutObjectFontSpec* FontSpecOf(const VFormObject& inObject)
{
	ObjectDescriptionRecord* record = inObject.GetRecord();
	return record && record->fParts ? record->fParts->fFontSpec.get() : nullptr;
}

// The description's font: its style sheet's, else its own family or the painter's (a
// theme's, or none named) with the description's size and face.
VFont StaticTextFont(const VFormObject& inObject, const VIObj& inPaint)
{
	const VLayoutObjectFontSpec* spec = FontSpecOf(inObject);
	if (VFont sheet; RetainObjectStyleSheetVFont(inObject.GetContext(), spec, 0, sheet))
		return sheet;
	GCVI_Handler* painter = inPaint.fPainter ? inPaint.fPainter : GetWidgetPainter(0);
	const VFont painterFont = painter ? painter->RetainObjectFont(inPaint, 1) : VFont::RetainStdFont(2);
	if (!spec)
		return painterFont;
	const bool ownFamily = spec->UsesOwnFont() && !spec->GetFontName().IsEmpty();
	return VFont(ownFamily ? spec->GetFontName() : painterFont.GetFamily(), spec->fSize > 0 ? double(spec->fSize) : painterFont.GetSize(), spec->GetToolkitFace());
}

} // namespace

// The top of the line by the vertical alignment: the top (automatic and top), the middle
// (11) or the bottom (9) of the rectangle.
double VFormObject_StaticText::LineTop(const VRect& inRect, double inLineHeight) const
{
	switch (GetVerticalAlignment()) {
	case 11:
		return std::floor(inRect.fTop + (inRect.GetHeight() - inLineHeight) / 2);
	case 9:
		return inRect.fBottom - inLineHeight;
	default:
		return inRect.fTop;
	}
}

void VFormObject_StaticText::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	VIObj object = MakeWidgetPaintObject();
	const VRect rect = object.GetRect();
	// The text takes the object's foreground colour, an opaque text its fill behind it, both
	// resolved by the widget painter (automatic and symbolic colours by its theme).
	VColor textColor = kBlackColor;
	GCVI_Handler* painter = object.fPainter ? object.fPainter : GetWidgetPainter(0);
	const ObjectDescriptionRecord* record = GetRecord();
	if (const VLayoutObjectDrawingSpec* drawing = record && record->fParts ? record->fParts->fDrawingSpec.get() : nullptr; drawing && painter) {
		if (drawing->GetLineColor().GetCode() != kColorCodeTransparent)
			painter->ResolveColor(drawing->GetLineColor(), textColor, object.IsPrinting(), object.fFontKind);
		if (!object.fUseDefaultBack && object.fBackColor.GetCode() != kColorCodeTransparent) {
			VColor back;
			painter->ResolveColor(object.fBackColor, back, object.IsPrinting(), object.fFontKind);
			inContext.SaveState();
			inContext.SetFillColor(back);
			inContext.FillRect(rect);
			inContext.RestoreState();
		}
	}
	// The frame (a border style) over the fill.
	if (object.fBorderStyle != 0)
		(void)object.Draw(inContext, inFlags, nullptr);
	inContext.SaveState();
	inContext.ClipRect(rect);
	if (!SetObjectStyleSheetFontInContext(inContext, fContext, FontSpecOf(*this)))
		inContext.SetFont(StaticTextFont(*this, object));
	const VFont font = inContext.GetFont();
	inContext.SetTextColor(IsEnabled() ? textColor : VColor::FromRGB(0x808080));
	const double width = font.GetTextWidth(fTitle);
	double left = rect.fLeft + 1;
	// No alignment reads as left, which a mirrored window shows on the right.
	if (object.fTextAlign == 9 || (object.fTextAlign == 0 && fContext && fContext->IsMirroredInWindow()))
		left = rect.fRight - 1 - width;
	else if (object.fTextAlign == 11)
		left = std::floor(rect.fLeft + (rect.GetWidth() - width) / 2);
	inContext.DrawText(fTitle, { left, std::floor(LineTop(rect, font.GetLineHeight()) + font.GetAscent()) });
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
