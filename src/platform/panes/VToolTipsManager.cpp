/*
 * Asks the frame under a resting mouse for its tip and shows the text in a small popup window. The
 * point goes from global to frame coordinates for the question, and the answered rectangle goes
 * back to global ones for placing the window. A new tip first closes the open one, so the window,
 * text and custom data describe one tip and are cleared together.
 */
#include "platform/panes/VToolTipsManager.h"

#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VFrame.h"
#include "platform/panes/VWindow.h"

#include <cmath>

namespace ulmo {

namespace {

constexpr VColor kTipBackground = VColor::FromRGB(0xFFFFE1);
constexpr VColor kTipBorder = VColor::FromRGB(0x767676);
constexpr double kTipPadding = 3;

// A global point relative to the frame's top left corner as it shows.
VPoint GlobalToShown(const VFrame& inFrame, const VPoint& inGlobal)
{
	VWindow* window = inFrame.GetWindow();
	VPoint local = window ? window->GlobalToLocal(inGlobal) : inGlobal;
	VPoint corner{ inFrame.GetX(), inFrame.GetY() };
	// The parent does the conversion of the corner, so the frame's own scrolling stays out. With
	// the corner at (110, 70) in the window, the local point (115, 80) gives (5, 10).
	VPoint origin = inFrame.GetParent() ? inFrame.GetParent()->FrameToHwnd(corner) : corner;
	return { local.fX - origin.fX, local.fY - origin.fY };
}

} // namespace

VToolTipsManager& VToolTipsManager::Get()
{
	static VToolTipsManager sManager;
	return sManager;
}

void VToolTipsManager::MouseRested(VFrame* inFrame, const VPoint& inGlobal)
{
	if (!inFrame)
		return;
	VRect rect;
	VString text;
	if (inFrame->GetTipAtPoint(GlobalToShown(*inFrame, inGlobal), rect, text) && !text.IsEmpty())
		ShowTip(inFrame, rect, text, inFrame->GetTipCustomData());
	else
		CloseTip(0);
}

void VToolTipsManager::ShowTip(VFrame* inFrame, const VRect& inRect, const VString& inText, const void* inCustomData)
{
	// Closing comes before the checks, so a null frame or one in no window still takes the old tip
	// away.
	CloseTip(0);
	VWindow* owner = inFrame && fEnabled ? inFrame->GetWindow() : nullptr;
	if (!owner)
		return;
	// Over the frame's rectangle, in global coordinates.
	const VRect& content = owner->GetContentRect();
	CreateTipWithGlobalCoords(owner, inText, inFrame->FrameToHwnd(inRect).Offset(content.fLeft, content.fTop), true, 0, 0);
	// Set only now because creating the tip resets the custom data to null; it stays null if no
	// window was made.
	if (fWindow)
		fCustomData = inCustomData;
}

void VToolTipsManager::CreateTipWithGlobalCoords(VWindow* inWindow, const VString& inText, const VRect& inGlobalRect, bool inDefaultPlacement, double inH, double inV)
{
	CloseTip(0);
	if (!inWindow || !fEnabled)
		return;
	VFont font;
	VTextMetrics metrics = font.MeasureText(inText);
	double left = std::floor(inGlobalRect.fLeft - kTipPadding);
	// The text is drawn 2 below the window's top, hence the -2: a rectangle at 100, 20 high, with
	// text 12 high puts the window at 102 and the text at 104, leaving 4 on both sides.
	double top = std::floor(inGlobalRect.fTop + (inGlobalRect.GetHeight() - metrics.fHeight) / 2 - 2);
	if (!inDefaultPlacement) {
		left = std::floor(inH);
		top = std::floor(inV);
	}
	VRect frame = VRect::FromSize(left, top, std::ceil(metrics.fWidth + 2 * kTipPadding), std::ceil(metrics.fHeight + 4));
	VWindowMgr& server = VWindowMgr::Get();
	fWindow = server.NewWindow(frame, frame, kTipWindowLayer, inWindow);
	fWindow->SetStyle(kWindowPopupStyle);
	fText = inText;
	fCustomData = nullptr;
	{
		// The context lives only in this block, so it is released before the window is presented.
		std::unique_ptr<VImageGraphicContext> context = fWindow->NewContentContext();
		VRect bounds = VRect::FromSize(0, 0, frame.GetWidth(), frame.GetHeight());
		context->EraseRect(bounds, kTipBackground);
		context->SetLineColor(kTipBorder);
		context->FrameRect(bounds.Inset(0.5, 0.5));
		context->SetFont(font);
		context->SetTextColor(kBlackColor);
		context->DrawText(inText, { kTipPadding, 2 + metrics.fAscent });
	}
	fWindow->ValidateAll();
	fWindow->Present();
	server.ShowWindow(fWindow, true);
}

void VToolTipsManager::SetTipsEnable(bool inEnable)
{
	fEnabled = inEnable;
	if (!inEnable)
		CloseTip(0);
}

void VToolTipsManager::CloseTip(sLONG)
{
	if (!fWindow)
		return;
	VWindowMgr& server = VWindowMgr::Get();
	// The server may no longer know the window; then the pointer is just forgotten.
	if (server.IsWindow(fWindow))
		server.CloseWindow(fWindow);
	fWindow = nullptr;
	fText.Clear();
	fCustomData = nullptr;
}

} // namespace ulmo
