// The themed painter's range widgets, scroll bars, tab controls and bevel buttons.

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/XWinUxTheme.h"
#include "platform/win/VWinClassicKit.h"
#include "widgets/painters/GCVI_Handler_WindowsTheme.h"
#include "widgets/painters/GCVI_Handler_WindowsThemeInternal.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;
using namespace ThemeClasses;

namespace {

// At this display kind the progress indicator and the ruler return before they draw or touch the
// info block, so its rectangles keep their earlier values.
constexpr sLONG kThemeHiddenDisplay = 63;

// How far the value lies along the range, from 0 to 1. With minimum 10 and maximum 60, a value of
// 35 gives 0.5 and a value of 80 is held at 1.
double ThemeRangeShare(const VI_ThermoRulerInfoBlock& inBlock)
{
	const double span = inBlock.fMaximum - inBlock.fMinimum;
	// An empty or reversed range gives 0 instead of a division by zero. The negated form also
	// catches a span that is not a number.
	if (!(span > 0))
		return 0;
	return std::clamp((inBlock.fValue - inBlock.fMinimum) / span, 0.0, 1.0);
}

bool ThemeStyleIn(sLONG inStyle, std::initializer_list<sLONG> inStyles)
{
	return std::find(inStyles.begin(), inStyles.end(), inStyle) != inStyles.end();
}

} // namespace

// Moves the counter and draws nothing. DrawProgressIndicator turns the counter into a place on the
// bar and may set it back to 0. Vertical indicators keep the classic timing even when themed.
bool GCVI_Handler_WindowsTheme::NextAnimationStep(VI_ThermoRulerInfoBlock& ioBlock, sLONG& outInterval)
{
	if (!IsThemed() || ioBlock.fVertical)
		return GCVI_Handler_WindowsClassic::NextAnimationStep(ioBlock, outInterval);
	// Asynchronous arrows go frame by frame, so they advance by 1 whatever step is set for the
	// bars.
	ioBlock.fIndeterminatePosition += ioBlock.fAsynchronous ? 1 : fIndeterminateStep;
	outInterval = fIndeterminateInterval;
	return true;
}

// Draws one of three looks: animated arrows, a moving indeterminate bar, or a bar filled up to the
// value. It also writes to the info block: the track, the filled length and, after a full run, the
// animation position.
void GCVI_Handler_WindowsTheme::DrawProgressIndicator(VIObj& ioObject)
{
	if (!IsThemed()) {
		GCVI_Handler_WindowsClassic::DrawProgressIndicator(ioObject);
		return;
	}
	VI_ThermoRulerInfoBlock* block = ioObject.fThermoInfo;
	if (block == nullptr || block->fDisplayKind == kThemeHiddenDisplay)
		return;
	VGraphicContext& context = ioObject.GetContext();
	if (block->fIndeterminate && block->fAsynchronous) {
		// Themed, the large arrows need 32 pixels both ways.
		const bool large = ioObject.fWidth >= 32 && ioObject.fHeight >= 32;
		const VPictureData_Animator* animator = GetAnimator(large);
		// Falls back to the animation of the other size. If that is missing too, nothing is drawn.
		if (animator == nullptr)
			animator = GetAnimator(!large);
		if (animator != nullptr)
			DrawAnimatorFrame(ioObject, *animator);
		// The arrows have no track: fTrackRect is not updated and no graduations are drawn on this
		// path.
		return;
	}
	GetIndicatorContentRect(ioObject, block->fTrackRect, 20);
	const VRect track = block->fTrackRect;
	const bool vertical = block->fVertical;
	sLONG barPart = vertical ? 2 : 1;
	if (block->fIndeterminate && fVersions.fSeven)
		barPart = 11; // the transparent bar
	DrawThemeBackground(ioObject, kProgress, barPart, 0, track);
	VRect content;
	// The part of the track inside the bar's own border. Chunks, overlay and picture are measured
	// from it, so they do not cover the border.
	Theme(kProgress).GetBackgroundContentRect(barPart, 0, track, content);
	sLONG chunk = 0, space = 0;
	Theme(kProgress).GetInt(vertical ? 4 : 3, 0, kChunkSizeProperty, chunk);
	Theme(kProgress).GetInt(vertical ? 4 : 3, 0, kSpaceSizeProperty, space);
	const double length = vertical ? content.GetHeight() : content.GetWidth();
	// A chunk too thin to step by is drawn as one bar.
	if (chunk <= 0)
		chunk = sLONG(std::max(1.0, length));
	// Distance from one chunk's start to the next: chunk 6 and space 2 give 8. A negative space
	// counts as 0 and the chunk is at least 1 here, so the pitch is never below 1. The fill loop
	// relies on that to end, and the step count below to divide.
	const double pitch = double(chunk + std::max<sLONG>(space, 0));
	const sLONG chunkPart = vertical ? 4 : 3;
	// Draws one chunk at an offset along the bar, cut to the stretch from 0 to the limit. With
	// chunk 6, offset 72 and limit 75, it draws 72 to 75. Vertical bars count from the bottom up.
	auto drawChunk = [&](double inOffset, double inLimit) {
		// Chunks wholly outside the stretch are skipped, which also keeps the cut below from
		// giving a reversed rectangle.
		if (inOffset >= inLimit || inOffset + chunk <= 0)
			return;
		const double from = std::max(0.0, inOffset), to = std::min(inOffset + chunk, inLimit);
		const VRect piece = vertical ? VRect{ content.fLeft, content.fBottom - to, content.fRight, content.fBottom - from } : VRect{ content.fLeft + from, content.fTop, content.fLeft + to, content.fBottom };
		DrawThemeBackground(ioObject, kProgress, chunkPart, 0, piece);
	};
	if (!block->fIndeterminate) {
		// Whole pixels: a length of 150 at half the range fills 75. With a pitch of 8 the last
		// chunk starts at 72 and is cut at 75, so the bar ends at the value and not at a chunk's
		// edge.
		const double filled = std::floor(length * ThemeRangeShare(*block));
		block->fFillLength = filled;
		for (double offset = 0; offset < filled; offset += pitch)
			drawChunk(offset, filled);
	} else {
		const sLONG position = block->fIndeterminatePosition;
		VRect overlay;
		if (!vertical && fMarquee && fMarquee->GetWidth() > 0) {
			// Whole picture widths along the track, the transparent bar over it.
			const double width = fMarquee->GetWidth();
			// The picture jumps by its own width. Content 200 wide and a picture of 40 hold 5
			// widths; at position 51, 5 * 50 / 100 is 2.5, rounded down to 2, so it stands 80 from
			// the left.
			const double left = content.fLeft + std::floor(std::floor(content.GetWidth() / width) * double(position - 1) / 100) * width;
			context.SaveState();
			context.ClipRect(content);
			context.DrawImage(*fMarquee, { left, content.fTop, left + width, content.fBottom });
			context.RestoreState();
			DrawThemeBackground(ioObject, kProgress, 11, 0, track);
		} else if (!vertical && fVersions.fSeven && Theme(kProgress).GetPartSize(8, 0, overlay) && overlay.GetWidth() > 0) {
			const double width = overlay.GetWidth();
			// In the editor the overlay stands still in the middle. Otherwise it starts one width
			// left of the content, out of sight. With content 200 and overlay 50, each position
			// adds (200 + 100) / 100 = 3 pixels, so position 1 is at -50 and position 85 at 202,
			// past the right end.
			const double left = ioObject.fEditorFlag ? content.fLeft + std::floor(content.GetWidth() / 2 - width / 2)
													 : content.fLeft + double(position - 1) * std::floor((content.GetWidth() + 2 * width) / 100) - width;
			context.SaveState();
			// The overlay hangs over both ends during its run, so it is cut to the content.
			context.ClipRect(content);
			DrawThemeBackground(ioObject, kProgress, 8, 0, { left, content.fTop, left + width, content.fBottom });
			context.RestoreState();
			// Once the overlay has left on the right, the next run starts over. An object whose
			// value is 0 or less does not have its position reset here.
			if (ioObject.fValue > 0 && left > content.fRight)
				block->fIndeterminatePosition = 0;
		} else {
			// Integer steps, as the chunks are whole.
			const sLONG steps = sLONG(length) / sLONG(pitch);
			// Place of the foremost chunk, a whole number of pitches when animated. With length
			// 200 and pitch 8 there are 25 steps; position 51 gives 25 * 50 / 100 = 12 in
			// integers, so 96. In the editor a horizontal bar shows a still group around the
			// middle, led from 116.
			const double lead = ioObject.fEditorFlag && !vertical ? 2 * pitch + std::floor(length / 2) : double(steps * (position - 1) / 100) * pitch;
			// Five chunks, each one pitch behind the last. Early in a run the rear ones have
			// negative offsets and drawChunk leaves them out.
			for (int index = 0; index < 5; ++index)
				drawChunk(lead - pitch * index, length);
			// The test is on the rearmost chunk, four pitches behind the lead, so the whole group
			// leaves the bar before the run restarts.
			if (ioObject.fValue > 0 && lead - 4 * pitch > length)
				block->fIndeterminatePosition = 0;
		}
	}
	DrawGraduations(ioObject, *block, 0);
}

// Draws channel, graduations, thumb and focus in that order, each over the one before, and leaves
// the thumb's rectangle and length in the info block.
void GCVI_Handler_WindowsTheme::DrawRuler(VIObj& ioObject)
{
	if (!IsThemed()) {
		GCVI_Handler_WindowsClassic::DrawRuler(ioObject);
		return;
	}
	VI_ThermoRulerInfoBlock* block = ioObject.fThermoInfo;
	if (block == nullptr || block->fDisplayKind == kThemeHiddenDisplay)
		return;
	VGraphicContext& context = ioObject.GetContext();
	GetIndicatorContentRect(ioObject, block->fTrackRect, 20);
	const VRect track = block->fTrackRect;
	const bool vertical = block->fVertical;
	const bool enabled = ioObject.IsEnabled();
	// TRACKBAR thumb states: 1 normal, 2 hot, 4 focused, 5 disabled. The focused look needs mouse
	// state 0, so it gives way as soon as the mouse is at work on the object.
	sLONG state = enabled ? 1 : 5;
	if (ioObject.fMouseState == 0 && enabled && (ioObject.fFlags & kVIObjCurrent))
		state = 4;
	else if (ioObject.fMouseState == 3)
		state = 2;
	const bool both = block->fGraduation && block->fLabels;
	const sLONG trackPart = vertical ? 2 : 1;
	// The thumb is pointed when graduations and labels are both shown: 4 points down, 5 up, 7
	// left, 8 right. Otherwise it is the plain thumb, 3 or 6.
	const sLONG thumbPart = vertical ? (both ? (block->fLabelsOnOtherSide ? 7 : 8) : 6) : (both ? (block->fLabelsOnOtherSide ? 5 : 4) : 3);
	// Sizes set before the theme is asked, 12 along the track by 14 across. The result of
	// GetPartSize is not tested, so the rectangles need usable values beforehand.
	VRect thumbSize = vertical ? VRect::FromSize(0, 0, 14, 12) : VRect::FromSize(0, 0, 12, 14);
	GetPartSize(kTrackBar, thumbPart, state, thumbSize);
	VRect trackSize = vertical ? VRect::FromSize(0, 0, 4, track.GetHeight()) : VRect::FromSize(0, 0, track.GetWidth(), 4);
	GetPartSize(kTrackBar, trackPart, 1, trackSize);
	const double thumbLength = vertical ? thumbSize.GetHeight() : thumbSize.GetWidth();
	const double thickness = vertical ? trackSize.GetWidth() : trackSize.GetHeight();
	// The channel is shorter than the track by half a thumb at each end, so the thumb's middle
	// runs from one channel end to the other. A track of 200 with a thumb of 12 gives a channel
	// from 6, 188 long. The maximum with 0 covers a track shorter than the thumb.
	const VRect channel = vertical ? VRect::FromSize(track.fLeft + std::floor((track.GetWidth() - thickness) / 2), track.fTop + std::floor(thumbLength / 2), thickness, std::max(0.0, track.GetHeight() - thumbLength))
								   : VRect::FromSize(track.fLeft + std::floor(thumbLength / 2), track.fTop + std::floor((track.GetHeight() - thickness) / 2), std::max(0.0, track.GetWidth() - thumbLength), thickness);
	DrawThemeBackground(ioObject, kTrackBar, trackPart, 1, channel);
	const double length = vertical ? track.GetHeight() : track.GetWidth();
	// The thumb's travel is the track less its own length, in whole pixels: (200 - 12) * 0.5 is
	// 94.
	const double offset = double(sWORD((length - thumbLength) * ThemeRangeShare(*block)));
	// A vertical ruler has its minimum at the bottom, so the offset is taken up from there.
	const VRect thumb = vertical ? VRect::FromSize(track.fLeft + std::floor((track.GetWidth() - thumbSize.GetWidth()) / 2), track.fBottom - offset - thumbLength, thumbSize.GetWidth(), thumbLength)
								 : VRect::FromSize(track.fLeft + offset, track.fTop + std::floor((track.GetHeight() - thumbSize.GetHeight()) / 2), thumbLength, thumbSize.GetHeight());
	block->fThumbRect = thumb;
	block->fThumbSize = thumbLength;
	// Half a thumb is where its middle stands at either end of the range. The progress bar fills
	// its whole track and passes 0.
	DrawGraduations(ioObject, *block, thumbLength / 2);
	DrawThemeBackground(ioObject, kTrackBar, thumbPart, state, thumb);
	if (ioObject.fFlags & kVIObjShowFocus)
		DrawFocusRect(context, ioObject.GetContentRect());
}

// Draws the two SPIN buttons, one above the other or side by side by the object's shape. States
// are 1 normal, 2 hot, 3 pressed, 4 disabled.
void GCVI_Handler_WindowsTheme::DrawStepper(VIObj& ioObject)
{
	if (!IsThemed()) {
		GCVI_Handler_WindowsClassic::DrawStepper(ioObject);
		return;
	}
	sLONG up = 1, down = 1;
	// Mouse states 5 and 7 belong to the up button, 8 and 10 to the down button, so at most one of
	// them leaves the normal look.
	if (ioObject.IsEnabled() && (ioObject.fFlags & kVIObjEnterable)) {
		switch (ioObject.fMouseState) {
			case 5: up = 3; break;
			case 7: up = 2; break;
			case 8: down = 3; break;
			case 10: down = 2; break;
			default: break;
		}
	} else if (!ioObject.fEditorFlag) {
		// Objects that are disabled or not enterable are greyed, except in the editor, where they
		// keep the normal look.
		up = down = 4;
	}
	const VRect rect = ioObject.fRect;
	if (rect.GetHeight() >= rect.GetWidth()) {
		// Rounded down so both halves meet on a whole pixel. A height of 21 gives 10 above and 11
		// below.
		const double middle = rect.fTop + std::floor(rect.GetHeight() / 2);
		DrawThemeBackground(ioObject, kSpin, 1, up, { rect.fLeft, rect.fTop, rect.fRight, middle });
		DrawThemeBackground(ioObject, kSpin, 2, down, { rect.fLeft, middle, rect.fRight, rect.fBottom });
	} else {
		// Side by side, the down button is on the left and the up button on the right.
		const double middle = rect.fLeft + std::floor(rect.GetWidth() / 2);
		DrawThemeBackground(ioObject, kSpin, 4, down, { rect.fLeft, rect.fTop, middle, rect.fBottom });
		DrawThemeBackground(ioObject, kSpin, 3, up, { middle, rect.fTop, rect.fRight, rect.fBottom });
	}
	if (ioObject.fFlags & kVIObjShowFocus)
		DrawFocusRect(ioObject.GetContext(), ioObject.GetContentRect().Inset(2, 2));
}

// Draws the background and both arrows, then the page areas and the thumb if there is something to
// scroll. It also stores the thumb's travel in the info block.
void GCVI_Handler_WindowsTheme::DrawScrollBar(VIObj& ioObject)
{
	if (!IsThemed()) {
		GCVI_Handler_WindowsClassic::DrawScrollBar(ioObject);
		return;
	}
	const VRect bar = ioObject.GetContentRect();
	DrawThemeBackground(ioObject, kScrollBar, 6, 1, bar);
	VI_ScrollBarInfoBlock* block = ioObject.fScrollInfo;
	const bool horizontal = bar.GetHeight() < bar.GetWidth();
	const double thickness = horizontal ? bar.GetHeight() : bar.GetWidth();
	const sLONG minimum = block != nullptr ? block->fMinimum : 0, maximum = block != nullptr ? block->fMaximum : 0, page = block != nullptr ? block->fPageSize : 0;
	const sLONG end = maximum == minimum ? 0 : maximum - minimum - page;
	// Scrollable decides whether there is a thumb, active whether the parts look enabled. A
	// disabled bar with a range still shows its thumb, greyed; a bar without a range shows greyed
	// arrows and no thumb.
	const bool scrollable = block != nullptr && end - minimum > 0;
	const bool active = scrollable && ioObject.IsEnabled();
	const sLONG mouse = ioObject.fMouseState;
	// Arrow states come in fours, normal, hot, pressed and disabled: up from 1, down from 5, left
	// from 9, right from 13. Adding 1 therefore gives hot and adding 2 pressed.
	sLONG first = horizontal ? 9 : 1, second = horizontal ? 13 : 5, before = 1, after = 1, thumbState = 1;
	if (!active) {
		first = horizontal ? 12 : 4;
		second = horizontal ? 16 : 8;
		before = after = thumbState = 4;
	} else {
		switch (mouse) {
			case 5: first += 2; break;
			case 7: first += 1; break;
			case 8: second += 2; break;
			case 10: second += 1; break;
			case 11: before = 3; break;
			case 12: after = 3; break;
			case 13: thumbState = 3; break;
			case 14: thumbState = 2; break;
			default: break;
		}
	}
	// Turns a stretch along the bar into a rectangle across its full thickness, so the code below
	// need not tell the two directions apart.
	auto along = [&](double inFrom, double inTo) {
		return horizontal ? VRect{ inFrom, bar.fTop, inTo, bar.fBottom } : VRect{ bar.fLeft, inFrom, bar.fRight, inTo };
	};
	const double start = horizontal ? bar.fLeft : bar.fTop;
	const double far = horizontal ? bar.fRight : bar.fBottom;
	DrawThemeBackground(ioObject, kScrollBar, 1, first, along(start, start + thickness));
	DrawThemeBackground(ioObject, kScrollBar, 1, second, along(far - thickness, far));
	// Past this point the info block is known to be there and the scroll range is above 0, which
	// the divisions below need.
	if (!scrollable)
		return;
	// The space between the two square arrows, 0 when the bar is too short to hold both.
	const sLONG trackLength = std::max<sLONG>(0, sLONG(far - start - 2 * thickness));
	const sLONG minimumThumb = VWinClassicKit::GetSystemMetrics(horizontal ? SM_CYVTHUMB : SM_CXHTHUMB);
	sLONG thumbLength = page != 0 ? std::max(minimumThumb, sLONG(sLONG8(page) * trackLength / (end - minimum + page))) : minimumThumb;
	// Applied after the minimum thumb length, so a very short track wins over it. The clamp of the
	// offset below also needs the thumb to be no longer than the track.
	thumbLength = std::min(thumbLength, trackLength);
	// Pixels the thumb can travel, 0 when it fills the track.
	block->fTrackRange = trackLength - thumbLength;
	const sLONG thumbOffset = std::clamp<sLONG>(sLONG(sLONG8(block->fValue) * (trackLength - thumbLength) / (end - minimum)), 0, trackLength - thumbLength);
	const double trackStart = start + thickness;
	const double thumbStart = trackStart + thumbOffset;
	if (thumbStart - trackStart >= 1)
		DrawThemeBackground(ioObject, kScrollBar, horizontal ? 4 : 6, before, along(trackStart, thumbStart));
	if (far - thickness > thumbStart + thumbLength)
		DrawThemeBackground(ioObject, kScrollBar, horizontal ? 5 : 7, after, along(thumbStart + thumbLength, far - thickness));
	const VRect thumb = along(thumbStart, thumbStart + thumbLength);
	DrawThemeBackground(ioObject, kScrollBar, horizontal ? 2 : 3, thumbState, thumb);
	// The gripper goes over the thumb in the same rectangle and state, so it has to come second.
	DrawThemeBackground(ioObject, kScrollBar, horizontal ? 8 : 9, thumbState, thumb);
}

// Space between a tab's edge and its label. LayoutTabs sizes the tabs with it and DrawTabControl
// places the labels with it, so both must use the same values.
void GCVI_Handler_WindowsTheme::GetTabMargins(double& outLeft, double& outRight, double& outTop, double& outBottom) const
{
	sLONG margins[4] = { 0, 0, 0, 0 };
	Theme(kTab).GetMargins(1, 1, kContentMarginsProperty, margins);
	// Four zeros are taken as no answer from the theme, and 4, 4, 3 and 1 stand in. A theme with a
	// single non-zero margin is used as it is.
	if (margins[0] == 0 && margins[1] == 0 && margins[2] == 0 && margins[3] == 0) {
		margins[0] = 4;
		margins[1] = 4;
		margins[2] = 3;
		margins[3] = 1;
	}
	outLeft = margins[0];
	outRight = margins[1];
	outTop = margins[2];
	outBottom = margins[3];
}

void GCVI_Handler_WindowsTheme::LayoutTabs(VIObj& ioObject)
{
	if (!IsThemed()) {
		GCVI_Handler_WindowsClassic::LayoutTabs(ioObject);
		return;
	}
	// Themed tabs are always at the top.
	ioObject.fBorderStyle = 0;
	double left = 0, right = 0, top = 0, bottom = 0;
	GetTabMargins(left, right, top, bottom);
	TabMetrics metrics;
	metrics.fLengthExtra = left + right;
	metrics.fHeightExtra = top + bottom;
	metrics.fLabelExtra = 0;
	metrics.fStripExtra = 2;
	LayoutTabsWith(ioObject, metrics);
}

void GCVI_Handler_WindowsTheme::DrawTabControl(VIObj& ioObject)
{
	if (!IsThemed()) {
		GCVI_Handler_WindowsClassic::DrawTabControl(ioObject);
		return;
	}
	VI_TabInfoBlock* block = ioObject.fTabInfo;
	if (block == nullptr)
		return;
	// Laid out again at each drawing, as the page, the tab rectangles and the visible range used
	// below come from the info block.
	LayoutTabs(ioObject);
	VGraphicContext& context = ioObject.GetContext();
	const bool enabled = ioObject.IsEnabled();
	// The page is drawn before the tabs, so that tabs reaching over its edge cover it.
	DrawThemeBackground(ioObject, kTab, 9, enabled ? 1 : 4, block->fPageRect);
	double left = 0, right = 0, top = 0, bottom = 0;
	GetTabMargins(left, right, top, bottom);
	context.SaveState();
	context.ClipRegion(GetTabRegion(ioObject));
	for (sLONG index = block->fFirstVisible; index >= 0 && index <= block->fLastVisible; ++index) {
		const VI_TabInfo* tab = block->GetTab(index);
		if (tab == nullptr)
			break;
		// Part 2 is the tab at the left edge, used when the first tab is selected; other tabs take
		// part 1.
		const sLONG part = index == 0 && tab->fSelected ? 2 : 1;
		sLONG state = tab->fSelected ? 3 : 1;
		// Disabled wins over selected for the look and the text colour, but the label of a
		// selected tab is still raised.
		if (!tab->fEnabled || !enabled)
			state = 4;
		DrawThemeBackground(ioObject, kTab, part, state, tab->fRect);
		if (block->fNoLabels)
			continue;
		VRect label = { tab->fRect.fLeft + left, tab->fRect.fTop + top, tab->fRect.fRight - right, tab->fRect.fBottom - bottom };
		if (tab->fSelected)
			label = label.Offset(0, -1);
		// The label gives way to the picture and a gap of 2: a picture of 16 moves its left edge
		// by 18.
		if (tab->fHasPicture)
			label.fLeft += block->fPictureSize + 2;
		DrawThemedTitle(ioObject, GetThemeTextColor(kTab, 1, state, kTextColorProperty), tab->fLabel, label, 1, 1, kVITextSingleLine);
	}
	context.RestoreState();
	// Drawn after the clip to the tabs is lifted. The arrows are the scroll bar's left and right
	// ones, normal or disabled.
	if (block->fOverflow) {
		DrawThemeBackground(ioObject, kScrollBar, 1, enabled ? 9 : 12, block->fLeftArrow);
		DrawThemeBackground(ioObject, kScrollBar, 1, enabled ? 13 : 16, block->fRightArrow);
	}
}

// Works out the area for the button's content and the place of its pop-up arrow. The two depend on
// the bevel style and are settled in one branch for buttons with an arrow and another for those
// without.
void GCVI_Handler_WindowsTheme::LayoutBevel(VIObj& ioObject)
{
	VI_BevelInfoBlock& block = *ioObject.fBevelInfo;
	const sLONG style = block.fBevelStyle;
	if (!IsThemed() || style == 7) {
		GCVI_Handler_WindowsClassic::LayoutBevel(ioObject);
		return;
	}
	const VRect rect = ioObject.fRect;
	// Measured in the push button's normal state whatever the mouse does, so the content does not
	// shift when the button is pressed.
	auto buttonContent = [&] {
		VRect content;
		Theme(kButton).GetBackgroundContentRect(1, 1, rect, content);
		return content;
	};
	// Clears what an earlier layout left. Styles not named below keep no arrow and the whole
	// rectangle.
	block.fArrowRect = {};
	block.fButtonArea = rect;
	if (block.fPopUpArrowMode != 0) {
		if (style == 0) {
			const double height = rect.GetHeight();
			double side = 3;
			if (height >= 48)
				side = 9;
			else if (height >= 32)
				side = 7;
			else if (height >= 15)
				side = 5;
			// The arrow is a flat triangle in the lower right corner, 2 from both edges. A height
			// of 32 gives a side of 7 and a depth of 4.
			const double depth = std::floor(side / 2) + 1;
			block.fArrowRect = { rect.fRight - 2 - side, rect.fBottom - 2 - depth, rect.fRight - 2, rect.fBottom - 2 };
		} else if (ThemeStyleIn(style, { 2, 8, 9, 12, 13 })) {
			const VRect content = buttonContent();
			block.fButtonArea = content;
			// Mode 2 has a separate arrow button over the full height, and the content stops where
			// it begins. In the other modes the arrow is a strip up to 7 wide inside the content,
			// which is not narrowed for it.
			if (block.fPopUpArrowMode == 2) {
				const double width = PartWidth(kToolbar, 4, 1);
				block.fArrowRect = { rect.fRight - width, rect.fTop, rect.fRight, rect.fBottom };
				block.fButtonArea.fRight = std::min(content.fRight, rect.fRight - width);
			} else {
				block.fArrowRect = { std::max(content.fLeft, content.fRight - 7), content.fTop, content.fRight, content.fBottom };
			}
		} else if (style == 3) {
			block.fArrowRect = { rect.fRight - 4 - 9, rect.fTop, rect.fRight - 4, rect.fBottom };
		}
		// Buttons with an arrow end here, so style 4 with an arrow does not take its border widths
		// off.
		return;
	}
	if (ThemeStyleIn(style, { 2, 3, 8, 9, 1969 })) {
		block.fButtonArea = buttonContent();
	} else if (style == 4) {
		// The border widths are in the order left, top, right, bottom.
		block.fButtonArea = { rect.fLeft + block.fBorderWidths[0], rect.fTop + block.fBorderWidths[1], rect.fRight - block.fBorderWidths[2], rect.fBottom - block.fBorderWidths[3] };
	} else if (style == 1970) {
		Theme(kTreeView).GetBackgroundContentRect(3, 1, rect, block.fButtonArea);
	} else if (style == 2010) {
		block.fButtonArea = rect.Inset(4, 1);
	}
}

// Chooses the theme class and part by bevel style: push button, toolbar button, then single
// glyphs, the help button and the explorer bar. Styles matched nowhere are drawn by the classic
// painter.
void GCVI_Handler_WindowsTheme::DrawBevelFrame(VIObj& ioObject)
{
	const VI_BevelInfoBlock& block = *ioObject.fBevelInfo;
	const sLONG style = block.fBevelStyle;
	if (!IsThemed() || style == 7) {
		GCVI_Handler_WindowsClassic::DrawBevelFrame(ioObject);
		return;
	}
	const VRect rect = ioObject.fRect;
	const bool enabled = ioObject.IsEnabled();
	const bool threeDToggle = ioObject.fWidgetKind == 19 || ioObject.fWidgetKind == 20;
	const bool set = ioObject.fValue != 0;
	// In the editor, toolbar faces and group glyphs are drawn as for mouse state 3. The push
	// button styles just below read the object's own mouse state instead.
	const sLONG mouse = ioObject.fEditorFlag ? 3 : ioObject.fMouseState;
	if (ThemeStyleIn(style, { 2, 8, 9, 13 })) {
		sLONG state = enabled ? 1 : 4;
		switch (ioObject.fMouseState) {
			case 0:
				if (set && threeDToggle)
					state = enabled ? 3 : 4;
				break;
			case 1:
			case 4: state = 3; break;
			case 2: state = 2; break;
			case 3: state = set && threeDToggle ? 3 : 2; break;
			default: break;
		}
		DrawThemeBackground(ioObject, kButton, 1, state, rect);
		return;
	}
	// TOOLBAR states: 1 normal, 2 hot, 3 pressed, 4 disabled, 5 checked, 6 hot and checked. Styles
	// 12 and 1974 rest at 2, so they show the hot face without the mouse.
	auto toolbarState = [&] {
		switch (mouse) {
			case 0:
				if (style == 12 || style == 1974)
					return set && enabled ? 5 : 2;
				if (!enabled)
					return 4;
				return set ? 5 : 1;
			case 1: return 3;
			case 2:
			case 3: return set && !threeDToggle ? 6 : 2;
			case 4:
				// With a separate arrow button, mouse state 4 presses the arrow alone: the main
				// part stays hot here and the arrow is given 3 where it is drawn.
				if (block.fPopUpArrowMode == 2)
					return 2;
				return set ? 5 : 3;
			default: return enabled ? 1 : 4;
		}
	};
	if (ThemeStyleIn(style, { 3, 12, 1969, 1974 })) {
		const sLONG state = toolbarState();
		// Part 1 is a plain button, 2 a button with a drop-down arrow, 3 and 4 the two halves of a
		// split button.
		if (style == 12 || style == 1974 || block.fPopUpArrowMode == 0) {
			DrawThemeBackground(ioObject, kToolbar, 1, state, rect);
		} else if (block.fPopUpArrowMode == 1) {
			DrawThemeBackground(ioObject, kToolbar, 2, state, rect);
		} else {
			const double width = PartWidth(kToolbar, 4, state);
			const VRect button = { rect.fLeft, rect.fTop, rect.fRight - width, rect.fBottom };
			// The checked face goes under the hot one, so whatever state 6 leaves transparent
			// still shows the button as set.
			if (state == 6)
				DrawThemeBackground(ioObject, kToolbar, 3, 5, button);
			DrawThemeBackground(ioObject, kToolbar, 3, state, button);
			DrawThemeBackground(ioObject, kToolbar, 4, mouse == 4 ? 3 : state, { rect.fRight - width, rect.fTop, rect.fRight, rect.fBottom });
		}
		return;
	}
	if (style == 6) {
		// Normal, hot, pressed: collapsed 1 to 3, expanded 4 to 6; always normal in the editor.
		sLONG state = set ? 4 : 1;
		if (!ioObject.fEditorFlag && ioObject.fMouseState == 1)
			state += 2;
		else if (!ioObject.fEditorFlag && ioObject.fMouseState == 3)
			state += 1;
		VRect size = VRect::FromSize(0, 0, 19, 19);
		GetPartSize(kTaskDialog, 13, state, size);
		// Centred on whole pixels: a size of 19 in a width of 30 starts at 5.
		const VRect square = VRect::FromSize(rect.fLeft + std::floor((rect.GetWidth() - size.GetWidth()) / 2), rect.fTop + std::floor((rect.GetHeight() - size.GetHeight()) / 2), size.GetWidth(), size.GetHeight());
		DrawThemeBackground(ioObject, kTaskDialog, 13, state, square);
	} else if (style == 10 || style == 1972) {
		const sLONG state = set ? 2 : 1;
		VRect size = VRect::FromSize(0, 0, 9, 9);
		GetPartSize(kTreeView, 2, state, size);
		const VRect glyph = VRect::FromSize(rect.fLeft + std::floor((rect.GetWidth() - size.GetWidth()) / 2), rect.fTop + std::floor((rect.GetHeight() - size.GetHeight()) / 2), size.GetWidth(), size.GetHeight());
		DrawThemeBackground(ioObject, kTreeView, 2, state, glyph);
	} else if (style == 11 || style == 1973) {
		DrawThemeBackground(ioObject, kToolbar, 1, toolbarState(), rect);
		VRect content;
		if (!Theme(kButton).GetBackgroundContentRect(1, 1, rect, content))
			content = rect;
		// The large icon needs 24 pixels both ways; content of 30 by 20 gets the small one.
		const sLONG side = content.GetWidth() < 24 || content.GetHeight() < 24 ? 16 : 24;
		// Before LoadPictures there is no icon and the face is drawn alone.
		if (const VImage* icon = GetQuestionIcon(side)) {
			VGraphicContext& context = ioObject.GetContext();
			const VRect place = VRect::FromSize(content.fLeft + std::floor((content.GetWidth() - side) / 2), content.fTop + std::floor((content.GetHeight() - side) / 2), side, side);
			context.SaveState();
			context.ClipRect(content);
			context.DrawImage(*icon, place);
			context.RestoreState();
		}
	} else if (style == 1970) {
		DrawThemeBackground(ioObject, kHeader, 3, 1, rect);
	} else if (style == 1971) {
		DrawThemeBackground(ioObject, kButton, 4, enabled ? 1 : 2, rect);
	} else if (style >= 2000 && style <= 2011) {
		sLONG part = 0;
		switch (style) {
			case 2000: part = 1; break; // header background
			case 2001: part = 8; break; // normal group head
			case 2002: part = 5; break; // normal group background
			case 2010: part = 12; break; // special group head
			case 2011: part = 9; break; // special group background
			// Numbers in this range that are not listed, such as 2005, draw nothing at all, not
			// even a classic frame.
			default: return;
		}
		DrawThemeBackground(ioObject, kExplorerBar, part, 1, rect);
		if ((style == 2001 || style == 2010) && threeDToggle) {
			// A set group head shows the expand glyph (7 or 11), otherwise the collapse glyph (6
			// or 10).
			const sLONG glyphPart = style == 2001 ? (set ? 7 : 6) : (set ? 11 : 10);
			const sLONG state = mouse == 3 ? 2 : 1;
			VRect content;
			Theme(kExplorerBar).GetBackgroundContentRect(part, 1, rect, content);
			VRect size = VRect::FromSize(0, 0, 17, 17);
			GetPartSize(kExplorerBar, glyphPart, state, size);
			// Against the right edge of the head's content, centred in its height.
			const VRect glyph = VRect::FromSize(content.fRight - size.GetWidth(), content.fTop + std::floor((content.GetHeight() - size.GetHeight()) / 2), size.GetWidth(), size.GetHeight());
			DrawThemeBackground(ioObject, kExplorerBar, glyphPart, state, glyph);
		}
	} else {
		GCVI_Handler_WindowsClassic::DrawBevelFrame(ioObject);
	}
}

// Gives the titles of the two group head styles the theme's colour; others are left to the classic
// painter. Parts 8 and 12 must match those DrawBevelFrame uses for the same styles, or text and
// background come from different parts.
bool GCVI_Handler_WindowsTheme::SetBevelTextColor(VIObj& ioObject)
{
	const sLONG style = ioObject.fBevelInfo->fBevelStyle;
	if (!IsThemed() || (style != 2001 && style != 2010))
		return GCVI_Handler_WindowsClassic::SetBevelTextColor(ioObject);
	const sLONG state = ioObject.fMouseState == 3 ? 2 : 1;
	ioObject.GetContext().SetTextColor(GetThemeTextColor(kExplorerBar, style == 2001 ? 8 : 12, state, kTextColorProperty));
	return true;
}
