// The base's office look of bevel buttons (style 7): the plainest drawing that shows the
// state, a flat button that frames itself when hot, pressed or set.

#include "widgets/painters/GCVI_Handler.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/win/VWinClassicKit.h"

#include <cmath>

using namespace ulmo;

namespace {

constexpr double kOfficeArrowWidth = 11;

// Each channel keeps only a share of its distance from white: with 0.25 a channel of 0 becomes
// 191, with 0.5 it becomes 128, and 255 stays 255. A share between 0 and 1 keeps the result within
// a byte.
VColor OfficeTint(const VColor& inColor, double inShare)
{
	auto mix = [&](uint8_t inChannel) { return uint8_t(std::lround(255 - (255 - inChannel) * inShare)); };
	return { mix(inColor.fRed), mix(inColor.fGreen), mix(inColor.fBlue), 255 };
}

} // namespace

void GCVI_Handler::LayoutBevel(VIObj& ioObject)
{
	if (ioObject.fBevelInfo == nullptr)
		return;
	VI_BevelInfoBlock& block = *ioObject.fBevelInfo;
	const VRect rect = ioObject.fRect;
	block.fArrowRect = {};
	block.fButtonArea = rect.Inset(2, 2);
	if (block.fPopUpArrowMode == 0 || rect.GetWidth() <= kOfficeArrowWidth)
		return;
	// The arrow column takes the full height and the button area stops at its left edge: for a
	// rectangle from 0 to 100 the arrow spans 89 to 100 and the button area 2 to 89.
	block.fArrowRect = { rect.fRight - kOfficeArrowWidth, rect.fTop, rect.fRight, rect.fBottom };
	block.fButtonArea.fRight = rect.fRight - kOfficeArrowWidth;
}

void GCVI_Handler::DrawBevelFrame(VIObj& ioObject)
{
	if (ioObject.fBevelInfo == nullptr)
		return;
	VGraphicContext& context = ioObject.GetContext();
	const VI_BevelInfoBlock& block = *ioObject.fBevelInfo;
	const VRect rect = ioObject.fRect;
	if (rect.IsEmpty())
		return;
	// The editor flag replaces the mouse state with 3, so such an object shows hot unless a
	// non-zero value makes it down.
	const sLONG state = ioObject.fEditorFlag ? 3 : ioObject.fMouseState;
	const bool enabled = ioObject.IsEnabled();
	const bool down = enabled && (state == 1 || state == 4 || ioObject.fValue != 0);
	const bool hot = enabled && (state == 2 || state == 3);
	const VColor accent = VWinClassicKit::GetSysColor(COLOR_HIGHLIGHT);
	context.SaveState();
	// Down wins over hot for the tint. A disabled button is neither, so it gets no fill or frame,
	// only its arrow in the shadow colour.
	if (down || hot) {
		context.SetFillColor(OfficeTint(accent, down ? 0.5 : 0.25));
		context.FillRect(rect);
		VWinClassicKit::FrameRect(context, rect, accent);
		if (block.fPopUpArrowMode == 2 && !block.fArrowRect.IsEmpty())
			VWinClassicKit::FillRect(context, { block.fArrowRect.fLeft, rect.fTop, block.fArrowRect.fLeft + 1, rect.fBottom }, accent);
	}
	if (block.fPopUpArrowMode != 0 && !block.fArrowRect.IsEmpty()) {
		context.SetLineColor(enabled && ioObject.fDrawingMode == 1 ? kBlackColor : VWinClassicKit::GetSysColor(COLOR_BTNSHADOW));
		DrawTriangle(context, block.fArrowRect, 5, false);
	}
	context.RestoreState();
}
