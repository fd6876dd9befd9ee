#include "forms/objects/VFromObject_StaticPicture.h"

#include "resources/VQzPictureProxy.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VPicture.h"

using namespace ulmo;

void VFromObject_StaticPicture::Draw(VGraphicContext& inContext, sLONG)
{
	ObjectDescriptionRecord* record = GetRecord();
	VQzPictureProxy* proxy = record && record->fParts ? record->fParts->GetPicture() : nullptr;
	const VRect rect = { double(fRect.fLeft), double(fRect.fTop), double(fRect.fRight), double(fRect.fBottom) };
	if (proxy) {
		(void)proxy->Synchronize();
		const VPicture& picture = proxy->GetPicture();
		if (!picture.IsEmpty() && inContext.DrawPicture(picture, rect))
			return;
	}
	// No picture to show: its frame.
	inContext.SaveState();
	inContext.SetLineColor(VColor::FromRGB(0x808080));
	inContext.SetLineWidth(1);
	inContext.FrameRect(rect.Inset(0.5, 0.5));
	inContext.RestoreState();
}
