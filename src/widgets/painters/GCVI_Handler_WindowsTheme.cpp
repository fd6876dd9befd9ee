#include "widgets/painters/GCVI_Handler_WindowsTheme.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/XWinUxTheme.h"

using namespace ulmo;

bool GCVI_Handler_WindowsTheme::IsThemed() const
{
	return XWinUxTheme::Get().IsAppThemed();
}

void GCVI_Handler_WindowsTheme::GetContentRect(VIObj& inObject, VRect& outRect)
{
	if (inObject.fAppearance == kVITabControl) {
		outRect = inObject.fRect.Inset(-5, -5);
		return;
	}
	GCVI_Handler_WindowsClassic::GetContentRect(inObject, outRect);
}

sLONG GCVI_Handler_WindowsTheme::PushButtonState(const VIObj& inObject)
{
	switch (inObject.fMouseState) {
		case 0:
			if (!inObject.IsEnabled())
				return 4;
			return (inObject.fFlags & (kVIObjCurrent | kVIObjDefault)) ? 5 : 1;
		case 1: return 3;
		case 2:
		case 3: return 2;
		default: return inObject.IsEnabled() ? 1 : 4;
	}
}

void GCVI_Handler_WindowsTheme::DrawPushButton(VIObj& inObject)
{
	if (!IsThemed()) {
		GCVI_Handler_WindowsClassic::DrawPushButton(inObject);
		return;
	}
	if (inObject.fWidth <= 0 || inObject.fHeight <= 0)
		return;
	XWinUxTheme& theme = XWinUxTheme::Get();
	VGraphicContext& context = inObject.GetContext();
	const VRect rect = inObject.GetContentRect();
	const sLONG state = PushButtonState(inObject);
	theme.DrawThemeBackground(context, "BUTTON", 1, state, rect);
	VRect content;
	theme.GetThemeBackgroundContentRect("BUTTON", 1, state, rect, content);
	if (inObject.fFlags & kVIObjCurrent)
		DrawFocusRect(context, content);
	DrawClassicTitle(inObject, inObject.fTitle, content, 1, 1, kVITextSingleLineCut);
}
