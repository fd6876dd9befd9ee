// The size grip of a window with a grow box: a square of the scroll bars' thickness in the
// content's bottom-right corner, with the classic look of three ridges running from its
// bottom-left to its top-right corner. A window laid out right to left has it mirrored: in
// the bottom-left corner, its ridges running from the bottom-right to the top-left.

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"

#include <algorithm>

namespace ulmo {

namespace {

constexpr VColor kGripFaceColor = VColor::FromRGB(0xD4D0C8);
constexpr VColor kGripShadowColor = VColor::FromRGB(0x808080);
constexpr VColor kGripHighlightColor = VColor::FromRGB(0xFFFFFF);

} // namespace

void VWindow::SetGrowBox(bool inGrowBox)
{
	if (fGrowBox == inGrowBox)
		return;
	VRect grip;
	if (GetSizeGripRect(grip))
		Invalidate(VRegion(grip)); // what the grip covered is drawn again
	fGrowBox = inGrowBox;
}

bool VWindow::GetSizeGripRect(VRect& outRect) const
{
	if (!fGrowBox)
		return false;
	const double width = fContent.GetWidth();
	const double height = fContent.GetHeight();
	const double size = std::min({ kSizeGripSize, width, height });
	outRect = VRect::FromSize(VWindowMgr::IsWindowLayoutRTL(this) ? 0 : width - size, height - size, size, size);
	return size > 0;
}

void VWindow::DrawSizeGrip(VGraphicContext& inContext) const
{
	VRect grip;
	if (!GetSizeGripRect(grip))
		return;
	inContext.SaveState();
	inContext.SetAntiAliasing(false);
	inContext.EraseRect(grip, kGripFaceColor);
	inContext.SetLineWidth(1);
	// Each ridge: two shadow lines with a highlight above them, parallel to the diagonal; x
	// counts from the grip's corner towards the window's inside.
	const bool mirrored = VWindowMgr::IsWindowLayoutRTL(this);
	const double corner = mirrored ? grip.fLeft + 0.5 : grip.fRight - 0.5;
	const double bottom = grip.fBottom - 0.5;
	auto line = [&](double inFromCorner, double inUp) {
		const double x = mirrored ? corner + inFromCorner : corner - inFromCorner;
		inContext.DrawLine({ x, bottom }, { corner, bottom - inUp });
	};
	for (double offset = 3; offset + 1 < grip.GetWidth(); offset += 4) {
		inContext.SetLineColor(kGripHighlightColor);
		line(offset + 2, offset + 2);
		inContext.SetLineColor(kGripShadowColor);
		line(offset + 1, offset + 1);
		line(offset, offset);
	}
	inContext.RestoreState();
}

} // namespace ulmo
