// The classic painter's tab controls: layout of the strip and drawing of the tabs.

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VRegion.h"
#include "platform/win/VWinClassicKit.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

// The enumerators are plain integers on purpose of use: DrawTornTabEdge takes the side as an sLONG
// and compares it with them.
enum ETabSide { eTabsTop,
	eTabsBottom,
	eTabsLeft,
	eTabsRight };

// Maps the object's border style code to a side. Any code other than 0, 9 or 11 ends up on the
// right, so the function has an answer for every input.
ETabSide TabSideOf(sWORD inPosition)
{
	switch (inPosition) {
		case 0: return eTabsTop;
		case 9: return eTabsBottom;
		case 11: return eTabsLeft;
		default: return eTabsRight;
	}
}

// Length kept free at the far end of an overflowing strip: 3 pixels of lead, two 16-pixel arrows
// side by side, and 2 pixels left over, 37 together. The arrow rectangles in LayoutTabStrip depend
// on this sum.
constexpr double kTabArrowReserve = 37;

} // namespace

void GCVI_Handler_WindowsClassic::LayoutTabs(VIObj& ioObject)
{
	LayoutTabsWith(ioObject, TabMetrics());
}

// Lays the strip out, then scrolls it until the selected tab is in full view. The scrolling is
// done by changing fFirstVisible and laying out again, because a new first tab shifts all
// rectangles, the last visible index and possibly the labels. If the selection has not moved, the
// strip stays where it was scrolled.
void GCVI_Handler_WindowsClassic::LayoutTabsWith(VIObj& ioObject, const TabMetrics& inMetrics)
{
	LayoutTabStrip(ioObject, inMetrics);
	VI_TabInfoBlock* block = ioObject.fTabInfo;
	if (block == nullptr || !block->fSelectionMoved || block->GetTab(block->fSelected) == nullptr)
		return;
	const ETabSide side = TabSideOf(sWORD(block->fTabPosition));
	const bool across = side == eTabsTop || side == eTabsBottom;
	// Whole: not under the arrows' reserve of an overflowing strip.
	auto shownWhole = [&] {
		// The index range has to be tested before the rectangle is read: tabs before the first
		// visible one have an empty rectangle, and tabs behind the last one laid out keep whatever
		// an earlier layout gave them.
		if (block->fSelected < block->fFirstVisible || block->fSelected > block->fLastVisible)
			return false;
		if (!block->fOverflow)
			return true;
		const VRect& tab = block->fTabs[size_t(block->fSelected)].fRect;
		const VRect& strip = block->fStripRect;
		return (across ? tab.fRight <= strip.fRight - block->fArrowReserve : tab.fBottom <= strip.fBottom - block->fArrowReserve);
	};
	if (block->fSelected < block->fFirstVisible) {
		block->fFirstVisible = block->fSelected;
		LayoutTabStrip(ioObject, inMetrics);
	}
	// Goes forward one tab at a time. It ends at the latest when the selected tab is the first
	// one, even if that tab is too long to be shown whole. LayoutTabStrip can put the index back
	// to 0 here, but just when the whole strip fits, and then shownWhole holds.
	while (!shownWhole() && block->fFirstVisible < block->fSelected) {
		++block->fFirstVisible;
		LayoutTabStrip(ioObject, inMetrics);
	}
}

// Works out the geometry from the content rectangle, the font and the metrics. The scroll position
// and the selection are the input kept from before; page, strip, tab rectangles, overflow and
// arrows are derived again on each call.
void GCVI_Handler_WindowsClassic::LayoutTabStrip(VIObj& ioObject, const TabMetrics& inMetrics)
{
	VI_TabInfoBlock* block = ioObject.fTabInfo;
	if (block == nullptr)
		return;
	VGraphicContext& context = ioObject.GetContext();
	const double lineHeight = std::ceil(context.GetFont().GetLineHeight());
	const ETabSide side = TabSideOf(ioObject.fBorderStyle);
	const bool across = side == eTabsTop || side == eTabsBottom;
	// The taller of text and picture decides. A line height of 15 with 16-pixel pictures gives
	// max(15, 18) = 18, plus the extra of the metrics.
	const double tabHeight = std::max(lineHeight, block->fPictureSize > 0 ? block->fPictureSize + 2 : 0.0) + inMetrics.fHeightExtra;
	block->fLineHeight = lineHeight;
	block->fLabelHeight = tabHeight + inMetrics.fLabelExtra;
	block->fStripDepth = tabHeight + inMetrics.fStripExtra;
	block->fTabPosition = ioObject.fBorderStyle;
	const VRect content = ioObject.GetContentRect();
	VRect page = content, strip = content;
	switch (side) {
		case eTabsTop:
			page.fTop += block->fStripDepth;
			strip.fBottom = page.fTop;
			break;
		case eTabsBottom:
			page.fBottom -= block->fStripDepth;
			strip.fTop = page.fBottom;
			break;
		case eTabsLeft:
			page.fLeft += block->fStripDepth;
			strip.fRight = page.fLeft;
			break;
		case eTabsRight:
			page.fRight -= block->fStripDepth;
			strip.fLeft = page.fRight;
			break;
	}
	block->fPageRect = page;
	block->fStripRect = strip;
	const double stripStart = across ? strip.fLeft : strip.fTop;
	const double stripLength = across ? strip.GetWidth() : strip.GetHeight();

	const sLONG count = block->GetTabCount();
	// Length of one tab along the strip. A label measuring 40.3 with a 16-pixel picture takes 41 +
	// 16 + 4 = 61 plus fLengthExtra; the gap of 4 is dropped when either of the two is absent.
	auto lengthOf = [&](const VI_TabInfo& inTab, bool inLabels) {
		double label = 0, height = 0;
		if (inLabels)
			MeasureText(ioObject, inTab.fLabel, label, height, 16);
		label = std::ceil(label);
		const double picture = inTab.fHasPicture ? block->fPictureSize : 0;
		return label + picture + (label > 0 && picture > 0 ? 4 : 0) + inMetrics.fLengthExtra;
	};
	auto total = [&](bool inLabels) {
		double sum = 0;
		for (const VI_TabInfo& tab : block->fTabs)
			sum += lengthOf(tab, inLabels);
		return sum;
	};
	block->fNoLabels = false;
	if (block->fFirstVisible < 0 || block->fFirstVisible >= count)
		block->fFirstVisible = 0;
	// The 4 stands for the 2 pixels before the first tab and the 2 by which a selected last tab
	// grows. The comparison is strict: tabs of 196 in a strip of 200 do not fit.
	if (block->fFirstVisible != 0 || total(true) + 4 >= stripLength) {
		if (total(true) + 4 < stripLength) {
			block->fFirstVisible = 0;
		} else {
			// all_of is true for an empty list, so the count is tested too. Labels are dropped for
			// all tabs or for none, and they stay dropped even when the pictures alone still
			// overflow.
			const bool allPictures = count > 0 && std::all_of(block->fTabs.begin(), block->fTabs.end(), [](const VI_TabInfo& inTab) { return inTab.fHasPicture; });
			if (allPictures) {
				block->fNoLabels = true;
				if (total(false) + 4 < stripLength)
					block->fFirstVisible = 0;
			}
		}
	}

	block->fOverflow = false;
	// With no tabs this stays -1, and the loops that run up to fLastVisible do nothing.
	block->fLastVisible = -1;
	double position = stripStart + 2;
	const double farLimit = stripStart + stripLength;
	for (sLONG index = 0; index < count; ++index) {
		VI_TabInfo& tab = block->fTabs[size_t(index)];
		tab.fSelected = index == block->fSelected;
		tab.fRect = {};
		if (index < block->fFirstVisible)
			continue;
		const double length = lengthOf(tab, !block->fNoLabels);
		double from = position, to = position + length;
		double outer = block->fStripDepth - block->fLabelHeight; // from the strip's outer edge
		double inner = block->fStripDepth;
		// The selected tab grows over its neighbours without moving them, since position advances
		// by the plain length. At position 2 with length 60 it spans 0 to 64, while the next tab
		// still starts at 62.
		if (tab.fSelected) {
			from -= 2;
			to += 2;
			outer = 0;
			// One pixel further into the page, so that the rectangle covers both lines of the
			// raised page edge, which DrawTabControl starts one pixel above the page.
			if (side == eTabsTop)
				inner += 1;
		}
		switch (side) {
			case eTabsTop: tab.fRect = { from, strip.fTop + outer, to, strip.fTop + inner }; break;
			case eTabsBottom: tab.fRect = { from, strip.fBottom - inner, to, strip.fBottom - outer }; break;
			case eTabsLeft: tab.fRect = { strip.fLeft + outer, from, strip.fLeft + inner, to }; break;
			case eTabsRight: tab.fRect = { strip.fRight - inner, from, strip.fRight - outer, to }; break;
		}
		block->fLastVisible = index;
		position += length;
		// The tab that crosses the end is still laid out and counted as visible; the loop then
		// stops, leaving later tabs untouched. Ending exactly at the limit is no overflow.
		if (position > farLimit) {
			block->fOverflow = true;
			break;
		}
	}
	block->fArrowReserve = 0;
	if (block->fOverflow) {
		block->fArrowReserve = kTabArrowReserve;
		const double arrowsStart = farLimit - kTabArrowReserve;
		// The arrows shorten the usable length, so the last visible tab is looked for again. In a
		// strip from 0 to 200 with tabs ending at 62, 122, 182 and 242, the loop above stops at
		// index 3; the arrows start at 163, so index 2 becomes the last.
		for (sLONG index = block->fFirstVisible; index <= block->fLastVisible; ++index) {
			const VRect& rect = block->fTabs[size_t(index)].fRect;
			if ((across ? rect.fRight : rect.fBottom) > arrowsStart) {
				block->fLastVisible = index;
				break;
			}
		}
		const double arrowTop = across ? strip.fTop + (strip.GetHeight() - 16) / 2 : arrowsStart + 2;
		if (across) {
			block->fLeftArrow = VRect::FromSize(arrowsStart + 3, std::floor(arrowTop), 16, 16);
			block->fRightArrow = VRect::FromSize(arrowsStart + 19, std::floor(arrowTop), 16, 16);
		} else {
			block->fLeftArrow = VRect::FromSize(strip.fLeft + (strip.GetWidth() - 16) / 2, arrowsStart + 3, 16, 16);
			block->fRightArrow = VRect::FromSize(strip.fLeft + (strip.GetWidth() - 16) / 2, arrowsStart + 19, 16, 16);
		}
	}
}

// Draws the ragged line where the last visible tab is cut off before the arrows. It needs a
// current layout and a non-null fTabInfo, which it does not test itself.
void GCVI_Handler_WindowsClassic::DrawTornTabEdge(VIObj& ioObject, sLONG inSide)
{
	VI_TabInfoBlock& block = *ioObject.fTabInfo;
	const VI_TabInfo* last = block.GetTab(block.fLastVisible);
	if (last == nullptr)
		return;
	const bool across = inSide == eTabsTop || inSide == eTabsBottom;
	const VRect& strip = block.fStripRect;
	const double arrows = (across ? strip.fRight : strip.fBottom) - block.fArrowReserve;
	const VRect& tab = last->fRect;
	// A tab that ends more than 5 pixels before the arrows is not cut. With arrows at 163, that
	// means an end below 158.
	if ((across ? tab.fRight : tab.fBottom) < arrows - 5)
		return;
	// Three-pixel dashes wandering by -1, 0, 1, 0 along the tab, one line in each shade.
	static constexpr double kTornOffsets[4] = { -1, 0, 1, 0 };
	const double from = across ? tab.fTop : tab.fLeft;
	const double to = across ? tab.fBottom : tab.fRight;
	const struct {
		double fAt;
		VColor fColor;
	} lines[] = { { arrows - 6, GetDarkShadowColor() }, { arrows - 7, GetShadowColor() } };
	for (const auto& line : lines) {
		int dash = 0;
		// The last dash is cut at the tab's edge: over a thickness of 20 the seventh dash runs
		// from 18 to 20.
		for (double start = from; start < to; start += 3, ++dash) {
			const double at = line.fAt + kTornOffsets[dash % 4];
			const double end = std::min(start + 3, to);
			FillPixelRect(ioObject, across ? VRect{ at, start, at + 1, end } : VRect{ start, at, end, at + 1 }, line.fColor);
		}
	}
}

// Lays out first, then paints in layers: page edge, tabs, torn edge, arrows. The later layers
// cover the earlier ones, so the order matters.
void GCVI_Handler_WindowsClassic::DrawTabControl(VIObj& ioObject)
{
	VI_TabInfoBlock* block = ioObject.fTabInfo;
	if (block == nullptr)
		return;
	LayoutTabs(ioObject);
	VGraphicContext& context = ioObject.GetContext();
	const ETabSide side = TabSideOf(ioObject.fBorderStyle);
	const VI_TabInfo* selected = block->GetTab(block->fSelected);
	const bool selectedShown = selected != nullptr && block->fSelected >= block->fFirstVisible && block->fSelected <= block->fLastVisible;
	context.SaveState();
	if (selectedShown) {
		// Leaving the selected tab's rectangle out of the clip opens a gap in the page edge, which
		// makes tab and page look like one surface.
		VRegion clip(ioObject.fRect.Inset(-2, -2));
		clip.Subtract(selected->fRect);
		context.ClipRegion(clip);
	}
	VRect page = block->fPageRect;
	page.fLeft -= 1;
	page.fTop -= 1;
	VWinClassicKit::DrawEdge(context, page, EDGE_RAISED, BF_RECT);
	context.RestoreState();

	const VColor dark = GetDarkShadowColor();
	context.SaveState();
	context.ClipRegion(GetTabRegion(ioObject));
	for (sLONG index = block->fFirstVisible; index >= 0 && index <= block->fLastVisible; ++index) {
		const VI_TabInfo* tab = block->GetTab(index);
		if (tab == nullptr)
			break;
		const VRect& r = tab->fRect;
		if (side == eTabsTop) {
			FillPixelRect(ioObject, { r.fLeft, r.fTop + 2, r.fLeft + 1, r.fBottom }, GetHighlightColor());
			FillPixelRect(ioObject, { r.fLeft + 1, r.fTop + 1, r.fLeft + 2, r.fTop + 2 }, GetHighlightColor());
			FillPixelRect(ioObject, { r.fLeft + 2, r.fTop, r.fRight - 2, r.fTop + 1 }, GetHighlightColor());
			FillPixelRect(ioObject, { r.fRight - 2, r.fTop + 2, r.fRight - 1, r.fBottom }, GetShadowColor());
			FillPixelRect(ioObject, { r.fRight - 1, r.fTop + 2, r.fRight, r.fBottom }, dark);
			FillPixelRect(ioObject, { r.fRight - 2, r.fTop + 1, r.fRight - 1, r.fTop + 2 }, dark);
		} else if (side == eTabsBottom) {
			FillPixelRect(ioObject, { r.fLeft, r.fTop, r.fLeft + 1, r.fBottom - 2 }, GetHighlightColor());
			FillPixelRect(ioObject, { r.fLeft + 2, r.fBottom - 1, r.fRight - 2, r.fBottom }, dark);
			FillPixelRect(ioObject, { r.fRight - 1, r.fTop, r.fRight, r.fBottom - 2 }, dark);
			FillPixelRect(ioObject, { r.fRight - 2, r.fTop, r.fRight - 1, r.fBottom - 2 }, GetShadowColor());
		}
		if (block->fNoLabels)
			continue;
		VRect label = { r.fLeft + 4, r.fTop + 2, r.fRight - 4, r.fBottom - 3 };
		if (tab->fSelected)
			label = label.Offset(0, -1);
		if (tab->fHasPicture)
			label.fLeft += block->fPictureSize + 2;
		// The title drawing gets the tab's state through the object's own fields. Both are put
		// back after each tab; otherwise one disabled tab would make the following ones, and the
		// object itself, look disabled.
		const VColor saved = ioObject.fResolvedTextColor;
		ioObject.fResolvedTextColor = VWinClassicKit::GetSysColor(COLOR_BTNTEXT);
		const uBYTE flags = ioObject.fFlags;
		if (!tab->fEnabled)
			ioObject.fFlags &= uBYTE(~kVIObjEnabled);
		DrawClassicTitle(ioObject, tab->fLabel, label, 1, 1, kVITextSingleLine);
		ioObject.fFlags = flags;
		ioObject.fResolvedTextColor = saved;
	}
	// The torn edge and the arrows are drawn without the tab region's clip.
	context.RestoreState();
	if (block->fOverflow)
		DrawTornTabEdge(ioObject, side);
	if (block->fOverflow) {
		VWinClassicKit::DrawFrameControl(context, block->fLeftArrow, DFC_SCROLL, DFCS_SCROLLLEFT);
		VWinClassicKit::DrawFrameControl(context, block->fRightArrow, DFC_SCROLL, DFCS_SCROLLRIGHT);
	}
}
