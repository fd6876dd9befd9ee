/*
 * Draws the frame and, clipped to the subform's rectangle, the detail form's name in grey; without
 * a name the frame stands alone.
 */
#include "forms/objects/VFormObject_Subform_page.h"

#include "widgets/painters/GCVI_Handler.h"

#include "platform/paint/VGraphicContext.h"

#include <cmath>

using namespace ulmo;

void VFormObject_Subform_page::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	DrawFrame(inContext, inFlags);
	const VRect rect = MakeWidgetPaintObject().GetRect();
	const VString name = GetDetailFormName();
	if (name.IsEmpty())
		return;
	const VFont font = VFont::RetainStdFont(2);
	inContext.SaveState();
	inContext.ClipRect(rect);
	inContext.SetFont(font);
	inContext.SetTextColor(VColor::FromRGB(0x808080));
	// With a top of 20 and an ascent of 11.3, the vertical position is 35.3, floored to 35.
	inContext.DrawText(name, { rect.fLeft + 4, std::floor(rect.fTop + 4 + font.GetAscent()) });
	inContext.RestoreState();
}
