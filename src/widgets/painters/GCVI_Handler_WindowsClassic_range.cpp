// The classic painter's range widgets: progress indicators, rulers, steppers, scroll-bar parts.

#include "platform/paint/VGraphicContext.h"
#include "platform/win/VWinClassicKit.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

// Draws progress indicators, rulers and steppers, and finds which part of a scroll bar lies under
// a point. The indicator and the ruler turn a value into a share of its range and then into
// pixels, and they write the track rectangle back into the info block as they draw. The ruler
// stores its thumb there too. The moving indicator keeps its position in the same block: the
// animation step advances it and drawing starts it over. The scroll-bar test works out its
// geometry afresh on each call and stores nothing.
constexpr sLONG kRangeHiddenDisplay = 63;
constexpr double kIndicatorLabelAllowance = 20;

// The value's share of the range, clamped to it; 0 when the range is empty.
double RangeShare(const VI_ThermoRulerInfoBlock& inBlock)
{
	const double span = inBlock.fMaximum - inBlock.fMinimum;
	// The negated test also catches a reversed range and a NaN, which would otherwise get through
	// to the division.
	if (!(span > 0))
		return 0;
	return std::clamp((inBlock.fValue - inBlock.fMinimum) / span, 0.0, 1.0);
}

} // namespace

void GCVI_Handler_WindowsClassic::DrawProgressIndicator(VIObj& ioObject)
{
	VI_ThermoRulerInfoBlock* block = ioObject.fThermoInfo;
	if (block == nullptr || block->fDisplayKind == kRangeHiddenDisplay)
		return;
	VGraphicContext& context = ioObject.GetContext();
	// The arrows return before the track is computed, so fTrackRect keeps its former value.
	if (block->fIndeterminate && block->fAsynchronous) {
		// The chasing arrows: the large strip from 32 pixels either way (else the small one),
		// the other size when one is missing, nothing when neither loaded.
		const bool large = ioObject.fWidth >= 32 || ioObject.fHeight >= 32;
		const VPictureData_Animator* animator = GetAnimator(large);
		if (animator == nullptr)
			animator = GetAnimator(!large);
		if (animator != nullptr)
			DrawAnimatorFrame(ioObject, *animator);
		return;
	}
	GetIndicatorContentRect(ioObject, block->fTrackRect, kIndicatorLabelAllowance);
	const VRect track = block->fTrackRect;
	FillPixelRect(ioObject, track, VWinClassicKit::GetSysColor(COLOR_BTNFACE));
	VWinClassicKit::DrawEdge(context, track, EDGE_SUNKEN, BF_RECT);
	const VColor fill = ioObject.fUseDefaultBack ? VWinClassicKit::GetSysColor(COLOR_HIGHLIGHT) : ioObject.fResolvedBackColor;
	const bool vertical = block->fVertical;
	const double length = vertical ? track.GetHeight() : track.GetWidth();
	// A block is 6 pixels long and callers space them 9 apart, which leaves gaps of 3. Vertical
	// tracks measure the offset from the bottom, so the bar grows upwards.
	auto drawBlock = [&](double inOffset, double inCut) {
		// One block inOffset pixels along the track, cut at inCut from the start.
		const double end = std::min(inOffset + 6, inCut);
		if (end <= inOffset)
			return;
		if (vertical)
			FillPixelRect(ioObject, { track.fLeft + 3, track.fBottom - 3 - end, track.fRight - 2, track.fBottom - 3 - inOffset }, fill);
		else
			FillPixelRect(ioObject, { track.fLeft + 3 + inOffset, track.fTop + 3, track.fLeft + 3 + end, track.fBottom - 2 }, fill);
	};
	if (block->fIndeterminate) {
		const double inner = length - 6;
		// The position is a percentage of the inner length: with 194 pixels inside and a position
		// of 50 the lead is 97, and the five blocks start at 97, 88, 79, 70 and 61.
		const double lead = inner / 9 * double(block->fIndeterminatePosition) / 100 * 9;
		for (int index = 0; index < 5; ++index) {
			const double offset = lead - 9.0 * index;
			// Blocks wholly before the start or past the end are skipped, as the run enters and
			// leaves the track.
			if (offset + 6 > 0 && offset < inner)
				drawBlock(std::max(0.0, offset), inner);
		}
		// The run starts over only when its last block, 36 pixels behind the lead, has passed the
		// end. With 194 pixels inside, that happens at position 120 in steps of 5: 232.8 - 36 is
		// 196.8. A widget value of 0 or less keeps the position running on.
		if (ioObject.fValue > 0 && lead - 36 > inner)
			block->fIndeterminatePosition = 0;
	} else {
		// A track of 200 at full share gives 202 / 9, so 22 blocks, the last from 189 to 195. At
		// 205 there are 23, and the last starts at 198 and is cut at 200.
		const sLONG count = sLONG(std::floor(RangeShare(*block) * (length + 2) / 9));
		for (sLONG index = 0; index < count; ++index)
			drawBlock(9.0 * index, length - 2 - 3);
	}
	DrawGraduations(ioObject, *block, 3);
}

bool GCVI_Handler_WindowsClassic::NextAnimationStep(VI_ThermoRulerInfoBlock& ioBlock, sLONG& outInterval)
{
	// The position is only ever raised here, so the wrap depends on the indicator being drawn
	// between steps.
	ioBlock.fIndeterminatePosition += ioBlock.fAsynchronous ? 1 : 5;
	outInterval = 100;
	return true;
}

void GCVI_Handler_WindowsClassic::DrawRuler(VIObj& ioObject)
{
	VI_ThermoRulerInfoBlock* block = ioObject.fThermoInfo;
	if (block == nullptr || block->fDisplayKind == kRangeHiddenDisplay)
		return;
	VGraphicContext& context = ioObject.GetContext();
	GetIndicatorContentRect(ioObject, block->fTrackRect, kIndicatorLabelAllowance);
	const VRect track = block->fTrackRect;
	const bool vertical = block->fVertical;
	const VRect channel = vertical ? VRect{ track.fLeft + 3, track.fTop + 6, track.fLeft + 10, track.fBottom - 1 }
								   : VRect{ track.fLeft + 6, track.fTop + 3, track.fRight - 1, track.fTop + 10 };
	FillPixelRect(ioObject, channel, GetFaceColor());
	VWinClassicKit::DrawEdge(context, channel, EDGE_BUMP, BF_RECT);
	const double thumbLength = 12;
	const double length = vertical ? track.GetHeight() : track.GetWidth();
	// The thumb travels the track less its own length, in whole pixels: a track of 112 at a share
	// of 0.375 gives 37.5, cut to 37. Vertical rulers count this from the bottom, so the minimum
	// sits lowest.
	const double offset = double(sWORD((length - thumbLength) * RangeShare(*block)));
	const VRect thumb = vertical ? VRect::FromSize(track.fLeft, track.fBottom - offset - thumbLength, 14, thumbLength) : VRect::FromSize(track.fLeft + offset, track.fTop, thumbLength, 14);
	block->fThumbRect = thumb;
	block->fThumbSize = thumbLength;
	// Graduations come before the thumb, so that the thumb covers them where they meet.
	DrawGraduations(ioObject, *block, thumbLength / 2);
	// With graduations or labels the thumb carries an arrow, and fLabelsOnOtherSide reverses its
	// direction; otherwise it is a plain push button.
	if (block->fGraduation || block->fLabels) {
		const uLONG arrow = vertical ? (block->fLabelsOnOtherSide ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT) : (block->fLabelsOnOtherSide ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
		VWinClassicKit::DrawFrameControl(context, thumb, DFC_SCROLL, arrow);
	} else {
		VWinClassicKit::DrawFrameControl(context, thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
	}
}

void GCVI_Handler_WindowsClassic::DrawStepper(VIObj& ioObject)
{
	const sLONG state = ioObject.fMouseState;
	// In these states nothing is painted, so the earlier pixels stay.
	if (state == 1 || state == 2 || state == 4 || state > 10)
		return;
	VGraphicContext& context = ioObject.GetContext();
	const VRect rect = ioObject.fRect;
	// An odd height gives the spare pixel to the lower button: 21 splits into 10 and 11.
	const double middle = rect.fTop + std::floor(rect.GetHeight() / 2);
	const uLONG rest = ioObject.IsEnabled() ? 0 : DFCS_INACTIVE;
	// A disabled stepper shows both halves inactive, even in state 5 or 8.
	const uLONG pressed = ioObject.IsEnabled() ? DFCS_PUSHED : DFCS_INACTIVE;
	VWinClassicKit::DrawFrameControl(context, { rect.fLeft, rect.fTop, rect.fRight, middle }, DFC_SCROLL, DFCS_SCROLLUP | (state == 5 ? pressed : rest));
	VWinClassicKit::DrawFrameControl(context, { rect.fLeft, middle, rect.fRight, rect.fBottom }, DFC_SCROLL, DFCS_SCROLLDOWN | (state == 8 ? pressed : rest));
}

sLONG GCVI_Handler_WindowsClassic::HitTestPart(VIObj& inObject, const VPoint& inPoint, VRect* outRect)
{
	const VI_ScrollBarInfoBlock* block = inObject.fScrollInfo;
	if (inObject.fAppearance != kVIScrollBar || block == nullptr)
		return 0;
	const sLONG minimum = block->fMinimum, maximum = block->fMaximum, page = block->fPageSize;
	const sLONG end = maximum == minimum ? 0 : maximum - minimum - page;
	// A page past the range leaves nothing to scroll (and would divide by zero or less).
	if (end - minimum <= 0)
		return 0;
	const VRect bar = inObject.fRect;
	// The shape alone decides the direction, and a square bar counts as vertical.
	const bool horizontal = bar.GetHeight() < bar.GetWidth();
	const double thickness = horizontal ? bar.GetHeight() : bar.GetWidth();
	const double start = horizontal ? bar.fLeft : bar.fTop;
	const double far = horizontal ? bar.fRight : bar.fBottom;
	auto along = [&](double inFrom, double inTo) {
		return horizontal ? VRect{ inFrom, bar.fTop, inTo, bar.fBottom } : VRect{ bar.fLeft, inFrom, bar.fRight, inTo };
	};
	// Each arrow is as long as the bar is thick. A bar of 30 by 16 leaves -2 for the track, which
	// is why the thumb's length and offset are both limited to 0 or more below.
	const sLONG trackLength = sLONG(far - start - 2 * thickness);
	const sLONG minimumThumb = VWinClassicKit::GetSystemMetrics(horizontal ? SM_CYVTHUMB : SM_CXHTHUMB);
	sLONG thumbLength = page != 0 ? std::max(minimumThumb, sLONG(sLONG8(page) * trackLength / (end - minimum + page))) : minimumThumb;
	thumbLength = std::min(thumbLength, std::max<sLONG>(trackLength, 0));
	// With minimum 0, maximum 100, page 20 and value 40, a track of 168 gives a thumb of 33 if the
	// system minimum is no larger, and an offset of 40 * 135 / 80, cut to 67.
	const sLONG thumbOffset = sLONG((sLONG8(block->fValue) * (trackLength - thumbLength) - minimum) / (end - minimum));
	const double trackStart = start + thickness;
	const double thumbStart = trackStart + std::clamp<sLONG>(thumbOffset, 0, std::max<sLONG>(trackLength - thumbLength, 0));
	const struct {
		sLONG fPart;
		VRect fRect;
	} parts[] = {
		{ 3, along(start, trackStart) },
		{ 4, along(far - thickness, far) },
		{ 7, along(thumbStart, thumbStart + thumbLength) },
		{ 5, along(trackStart, thumbStart) },
		{ 6, along(thumbStart + thumbLength, far - thickness) },
	};
	// The first match wins, so where the arrows of a very short bar overlap, part 3 is reported. A
	// miss leaves outRect untouched.
	for (const auto& part : parts) {
		if (part.fRect.Contains(inPoint)) {
			if (outRect != nullptr)
				*outRect = part.fRect;
			return part.fPart;
		}
	}
	return 0;
}
