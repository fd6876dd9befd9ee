/*
 * Frames the area with a black line of width 1, inset by half a unit so its full width stays
 * inside the object's rectangle.
 */
#include "forms/objects/VFormObject_CPlugin.h"

#include "platform/paint/VGraphicContext.h"

using namespace ulmo;

void VFormObject_CPlugin::Draw(VGraphicContext& inContext, sLONG)
{
	const VRect rect = { double(fRect.fLeft), double(fRect.fTop), double(fRect.fRight), double(fRect.fBottom) };
	inContext.SaveState();
	inContext.SetLineColor(kBlackColor);
	inContext.SetLineWidth(1);
	inContext.FrameRect(rect.Inset(0.5, 0.5));
	inContext.RestoreState();
}
