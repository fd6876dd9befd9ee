// The base's range and tab services: the content of indicators and rulers, their graduations
// and labels, and tab clicks.

#include "widgets/painters/GCVI_Handler.h"

#include "platform/paint/VGraphicContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace ulmo;

namespace {

// More ticks than pixels show nothing more: a tiny step is capped to this.
constexpr sLONG kMostGraduations = 1000;
constexpr double kTickLength = 4;

// The %g format keeps six significant digits and drops trailing zeros: 2.50 gives 2.5 and 1000000
// gives 1e+06.
VString GraduationLabel(double inValue)
{
	char buffer[32];
	std::snprintf(buffer, sizeof buffer, "%g", inValue);
	return VString(buffer);
}

} // namespace

// Starts from the whole rectangle and takes the allowance off the side where ticks and labels go:
// left or top when fLabelsOnOtherSide is set, else right or bottom. The clamp keeps the rectangle
// from turning inside out when the allowance exceeds its size.
void GCVI_Handler::GetIndicatorContentRect(VIObj& inObject, VRect& outRect, double inAllowance)
{
	outRect = inObject.fRect;
	const VI_ThermoRulerInfoBlock* block = inObject.fThermoInfo;
	if (block == nullptr || !(block->fGraduation || block->fLabels))
		return;
	if (block->fVertical) {
		const double allowance = std::clamp(inAllowance, 0.0, std::max(0.0, outRect.GetWidth()));
		if (block->fLabelsOnOtherSide)
			outRect.fLeft += allowance;
		else
			outRect.fRight -= allowance;
	} else {
		const double allowance = std::clamp(inAllowance, 0.0, std::max(0.0, outRect.GetHeight()));
		if (block->fLabelsOnOtherSide)
			outRect.fTop += allowance;
		else
			outRect.fBottom -= allowance;
	}
}

void GCVI_Handler::DrawGraduations(VIObj& inObject, const VI_ThermoRulerInfoBlock& inBlock, double inInset)
{
	if (!(inBlock.fGraduation || inBlock.fLabels))
		return;
	const double span = inBlock.fMaximum - inBlock.fMinimum;
	// Written as a negation so that a NaN span also leaves here; the division by span below needs
	// it positive.
	if (!(span > 0))
		return;
	// An explicit count above 1 wins over the step. By step, a span of 100 and a step of 25 give 5
	// ticks, both ends included. The 1e-9 makes up for rounding: 0.3 / 0.1 falls just short of 3
	// and would lose its last tick. The cap comes before the cast, so a huge quotient can't
	// overflow sLONG.
	sLONG count = 0;
	if (inBlock.fGraduationCount > 1)
		count = inBlock.fGraduationCount;
	else if (inBlock.fGraduationStep > 0)
		count = sLONG(std::min(std::floor(span / inBlock.fGraduationStep + 1e-9), double(kMostGraduations - 1))) + 1;
	count = std::min(count, kMostGraduations);
	if (count < 2)
		return;
	const double step = inBlock.fGraduationCount > 1 ? span / double(count - 1) : inBlock.fGraduationStep;
	VGraphicContext& context = inObject.GetContext();
	const VRect track = inBlock.fTrackRect;
	const bool vertical = inBlock.fVertical;
	const bool before = inBlock.fLabelsOnOtherSide; // top or left
	const double start = (vertical ? track.fBottom : track.fLeft);
	const double length = std::max(0.0, (vertical ? track.GetHeight() : track.GetWidth()) - 2 * inInset);
	const VTextMetrics lineMetrics = context.GetFont().MeasureText(VString("0"));
	context.SaveState();
	context.SetFillColor(inObject.fResolvedTextColor);
	context.SetTextColor(inObject.fResolvedTextColor);
	for (sLONG index = 0; index < count; ++index) {
		const double value = std::min(inBlock.fMinimum + step * index, inBlock.fMaximum);
		// The inset stays free at both ends: on a track 100 long with an inset of 5, the middle of
		// the range lands at 5 + 90 * 0.5 = 50. Vertical tracks count this upwards from the
		// bottom.
		const double along = std::floor(inInset + length * (value - inBlock.fMinimum) / span);
		if (vertical) {
			const double y = start - along - 1;
			const double x = before ? track.fLeft - kTickLength : track.fRight;
			if (inBlock.fGraduation)
				context.FillRect({ x, y, x + kTickLength, y + 1 });
			if (inBlock.fLabels) {
				const VString label = GraduationLabel(value);
				const double width = context.GetFont().MeasureText(label).fWidth;
				const double textX = before ? x - 2 - width : x + kTickLength + 2;
				context.DrawText(label, { std::round(textX), std::round(y - lineMetrics.fHeight / 2 + lineMetrics.fAscent) });
			}
		} else {
			const double x = start + along;
			const double y = before ? track.fTop - kTickLength : track.fBottom;
			if (inBlock.fGraduation)
				context.FillRect({ x, y, x + 1, y + kTickLength });
			if (inBlock.fLabels) {
				const VString label = GraduationLabel(value);
				const double width = context.GetFont().MeasureText(label).fWidth;
				const double baseline = before ? y - 1 - lineMetrics.fHeight + lineMetrics.fAscent : y + kTickLength + lineMetrics.fAscent;
				context.DrawText(label, { std::round(x - width / 2), std::round(baseline) });
			}
		}
	}
	context.RestoreState();
}

sLONG GCVI_Handler::ClickTab(VIObj& ioObject, const VPoint& inPoint)
{
	VI_TabInfoBlock* block = ioObject.fTabInfo;
	if (block == nullptr)
		return -1;
	// Stands in when a click arrives while the object has no context bound. The lambda puts the
	// old pointer back after each layout, so the object doesn't keep a pointer to this local.
	VRecordingGraphicContext measuring;
	measuring.SetFont(RetainObjectFont(ioObject, 0));
	auto layout = [&] {
		VGraphicContext* bound = ioObject.fContext;
		if (bound == nullptr)
			ioObject.fContext = &measuring;
		LayoutTabs(ioObject);
		ioObject.fContext = bound;
	};
	layout();
	block->fChanged = false;
	const sLONG count = block->GetTabCount();
	if (block->fOverflow) {
		if (block->fLeftArrow.Contains(inPoint)) {
			if (block->fFirstVisible > 0)
				--block->fFirstVisible;
			return -1;
		}
		if (block->fRightArrow.Contains(inPoint)) {
			// Only as far as the strip still overflows: past that the arrows would be gone.
			if (block->fFirstVisible < count - 1) {
				// The step is tried and then checked by a layout. If it is undone, the tabs are
				// laid out once more so that their rectangles and fOverflow match the restored
				// fFirstVisible.
				++block->fFirstVisible;
				layout();
				if (!block->fOverflow) {
					--block->fFirstVisible;
					layout();
				}
			}
			return -1;
		}
	}
	// What the tab region leaves out (the tear and the arrows' reserve) is no tab.
	if (!GetTabRegion(ioObject).Contains(inPoint))
		return -1;
	// The selected tab stands over its neighbours: it is asked first.
	sLONG hit = -1;
	if (const VI_TabInfo* selected = block->GetTab(block->fSelected); selected != nullptr && block->fSelected >= block->fFirstVisible && block->fSelected <= block->fLastVisible && selected->fRect.Contains(inPoint))
		hit = block->fSelected;
	for (sLONG index = block->fFirstVisible; hit < 0 && index >= 0 && index <= block->fLastVisible; ++index) {
		const VI_TabInfo* tab = block->GetTab(index);
		if (tab != nullptr && tab->fRect.Contains(inPoint))
			hit = index;
	}
	// GetTab(-1) is null, so a point that hit no tab ends here together with disabled tabs and
	// objects, before any selection field changes.
	const VI_TabInfo* tab = block->GetTab(hit);
	if (tab == nullptr || !tab->fEnabled || !ioObject.IsEnabled())
		return -1;
	block->fClicked = hit;
	++block->fClickCount;
	// Compared before fSelected is overwritten. A click on the tab already selected raises
	// fClickCount but is not a change.
	block->fChanged = hit != block->fSelected;
	block->fSelected = hit;
	for (sLONG index = 0; index < count; ++index)
		block->fTabs[size_t(index)].fSelected = index == hit;
	return hit;
}

// Works from the rectangles and overflow state the last layout left in the block, which is why
// ClickTab lays out first.
VRegion GCVI_Handler::GetTabRegion(const VIObj& inObject)
{
	VRegion region;
	VI_TabInfoBlock* block = inObject.fTabInfo;
	if (block == nullptr)
		return region;
	for (sLONG index = block->fFirstVisible; index >= 0 && index <= block->fLastVisible; ++index) {
		if (const VI_TabInfo* tab = block->GetTab(index); tab != nullptr && !tab->fRect.IsEmpty())
			region.Add(tab->fRect);
	}
	if (block->fOverflow) {
		const bool across = block->fTabPosition == 0 || block->fTabPosition == 9;
		const VRect& strip = block->fStripRect;
		const VRect bounds = inObject.fRect.Inset(-8, -8);
		// With a strip ending at 200 and a reserve of 30, everything from 165 on is cut away, so a
		// tab running under the arrows can only be hit before that.
		const double cut = (across ? strip.fRight : strip.fBottom) - block->fArrowReserve - 5;
		region.Subtract(across ? VRect{ cut, bounds.fTop, bounds.fRight, bounds.fBottom } : VRect{ bounds.fLeft, cut, bounds.fRight, bounds.fBottom });
	}
	return region;
}
