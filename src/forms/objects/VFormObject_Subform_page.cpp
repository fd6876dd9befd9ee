#include "forms/objects/VFormObject_Subform_page.h"

#include "widgets/painters/GCVI_Handler.h"

#include "platform/paint/VGraphicContext.h"

#include <cmath>

using namespace ulmo;

VString VFormObject_Subform_page::GetDetailFormName() const
{
	ObjectDescriptionRecord* record = GetRecord();
	return record && record->fParts ? record->fParts->fDetailForm : VString();
}

void VFormObject_Subform_page::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	VIObj object = MakeWidgetPaintObject();
	const VRect rect = object.GetRect();
	if (object.fBorderStyle != 0) {
		(void)object.Draw(inContext, inFlags, nullptr);
	} else {
		inContext.SaveState();
		inContext.SetLineColor(VColor::FromRGB(0x808080));
		inContext.SetLineWidth(1);
		inContext.FrameRect(rect.Inset(0.5, 0.5));
		inContext.RestoreState();
	}
	const VString name = GetDetailFormName();
	if (name.IsEmpty())
		return;
	const VFont font = VFont::RetainStdFont(2);
	inContext.SaveState();
	inContext.ClipRect(rect);
	inContext.SetFont(font);
	inContext.SetTextColor(VColor::FromRGB(0x808080));
	inContext.DrawText(name, { rect.fLeft + 4, std::floor(rect.fTop + 4 + font.GetAscent()) });
	inContext.RestoreState();
}
