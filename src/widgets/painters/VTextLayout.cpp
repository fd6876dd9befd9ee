/*
 * Measures a text, keeps its extent, and draws it in a box that may be turned or scaled. Draw and
 * the size getters reach Compute when they need the extent and fMeasured is false; wrapped and
 * styled texts go through an edit view, and their extents are shared between layouts in a locked
 * cache. SetStyledValue and a turn that swaps the text's direction drop the measure, but the size,
 * mode and multi-line setters do not, so these belong before the first measuring.
 * PlaceRotatedLayout computes the caller's box and draws nothing.
 */
#include "widgets/painters/VTextLayout.h"

#include "widgets/painters/StTextRotate.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/scribe/VDocRTF.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

using namespace ulmo;

namespace {

bool IsQuarterTurn(sLONG inAngle) { return inAngle == 90 || inAngle == 270; }

// The styled value into a view: RTF, span text, else the text as it stands.
void LoadLayoutStyledValue(VStyledTextEditView& ioView, const VString& inValue)
{
	if (VDocRTF::IsRTF(inValue) ? ioView.SetRTFText(inValue) : ioView.SetSpanText(inValue))
		return;
	ioView.SetText(inValue);
}

// The extents of the texts laid out by an edit view (wrapped or styled), the most recent
// first: the same text (or styled value) in the same font and wrap width (0: not wrapped)
// measures the same, and the view's layout is the costly part of a drawing.
class MeasuredTexts {
public:
	struct Key {
		VString fText;
		VFont fFont;
		double fWrapWidth;
		bool fStyled;
		bool operator==(const Key& inOther) const
		{
			// The cheap fields come first, so the texts themselves are compared only when style,
			// width, length and font agree.
			return fStyled == inOther.fStyled && fWrapWidth == inOther.fWrapWidth && fText.GetLength() == inOther.fText.GetLength() && fFont == inOther.fFont && fText == inOther.fText;
		}
	};

	bool Find(const Key& inKey, double& outWidth, double& outHeight)
	{
		const std::lock_guard<std::mutex> lock(fMutex);
		for (size_t i = 0; i < fEntries.size(); ++i) {
			if (!(fEntries[i].fKey == inKey))
				continue;
			// Moves entry i to the front and those before it back by one: A B C becomes C A B when
			// C is found. The results are read from the front, as index i may now hold another
			// entry.
			std::rotate(fEntries.begin(), fEntries.begin() + long(i), fEntries.begin() + long(i) + 1);
			outWidth = fEntries.front().fWidth;
			outHeight = fEntries.front().fHeight;
			return true;
		}
		return false;
	}
	void Add(const Key& inKey, double inWidth, double inHeight)
	{
		// The lock is not held between a failed Find and this call, so two threads can store the
		// same key twice; Find then takes the first.
		const std::lock_guard<std::mutex> lock(fMutex);
		// At 64 entries the last one, the least recently used, makes room.
		if (fEntries.size() >= kCapacity)
			fEntries.pop_back();
		fEntries.insert(fEntries.begin(), Entry{ inKey, inWidth, inHeight });
	}

private:
	static constexpr size_t kCapacity = 64;
	struct Entry {
		Key fKey;
		double fWidth;
		double fHeight;
	};
	std::mutex fMutex;
	std::vector<Entry> fEntries;
};

MeasuredTexts& Measured()
{
	static MeasuredTexts sMeasured;
	return sMeasured;
}

} // namespace

VTextLayout::VTextLayout(const VString& inText, const VFont& inFont, double inBoxHeight)
	: fText(inText)
	, fFont(inFont)
	, fBoxHeight(inBoxHeight)
{}

void VTextLayout::SetStyledValue(const VString& inValue)
{
	fStyled = true;
	fStyledValue = inValue;
	fMeasured = false;
}

void VTextLayout::SetTextRotation(sLONG inAngle, const VRect&)
{
	const sLONG angle = (inAngle == 90 || inAngle == 180 || inAngle == 270) ? inAngle : 0;
	// A turn from 0 to 180 keeps the measure; 0 to 90 drops it, because lines then run along the
	// maximum height instead of the width.
	if (IsQuarterTurn(angle) != IsQuarterTurn(fRotation))
		fMeasured = false;
	fRotation = angle;
}

void VTextLayout::UpdateLayout(VGraphicContext& inContext)
{
	// A plain single line is measured only when its size is asked for: drawn left-aligned,
	// it needs none.
	if (!fMeasured && (fStyled || fMultiLine))
		Compute(&inContext);
}

void VTextLayout::Compute(VGraphicContext* inContext)
{
	fMeasured = true;
	fLineCount = 1;
	const double lineHeight = fFont.GetLineHeight();
	const double runLength = IsQuarterTurn(fRotation) ? fMaxHeight : fMaxWidth;
	const bool wraps = fMultiLine && runLength > 0 && (fMode & kLayoutNoWrap) == 0;
	// At least 1, so a narrow box still wraps and a 0 in the cache key can mean only unwrapped
	// text. A maximum width of 100 gives 94.
	const double wrapWidth = std::max(1.0, runLength - kMarginLeft - kMarginRight);
	if (fStyled || wraps) {
		// Runs, or lines wrapped, as the edit view lays them out.
		const MeasuredTexts::Key key{ fStyled ? fStyledValue : fText, fFont, wraps ? wrapWidth : 0, fStyled };
		if (!Measured().Find(key, fTextWidth, fTextHeight)) {
			VStyledTextEditView view;
			view.SetProperty(VStyledTextEditView::kPropertyStyled, fStyled);
			view.SetProperty(VStyledTextEditView::kPropertyMultiLine, wraps);
			view.SetTextFont(fFont);
			view.SetTextBox({ 0, 0, wraps ? wrapWidth : 32000.0, lineHeight });
			if (fStyled)
				LoadLayoutStyledValue(view, fStyledValue);
			else
				view.SetText(fText);
			view.GetTextBoxSize(fTextWidth, fTextHeight);
			if (view.GetText().IsEmpty())
				fTextWidth = 0;
			Measured().Add(key, fTextWidth, fTextHeight);
		}
	} else if (fMultiLine) {
		// Measure passes no context, so one is made for metrics only and lasts until the end of
		// this branch.
		std::unique_ptr<VGraphicContext> measuring = inContext ? nullptr : VGraphicContext::CreateForComputingMetrics(0);
		VGraphicContext* context = inContext ? inContext : measuring.get();
		VRect bounds;
		if (context) {
			context->SaveState();
			context->SetFont(fFont);
			context->GetStyledTextBoxBounds(fText, { 0, 0, 32000.0, lineHeight }, VGraphicContext::kStyledTextSingleLine, bounds);
			context->RestoreState();
		}
		fTextWidth = fText.IsEmpty() ? 0 : bounds.GetWidth();
		fTextHeight = bounds.GetHeight();
	} else {
		const VTextMetrics metrics = fFont.MeasureText(fText);
		fTextWidth = fText.IsEmpty() ? 0 : metrics.fWidth;
		fTextHeight = lineHeight;
	}
	fTextHeight = std::max(fTextHeight, lineHeight);
	// Lines are counted from the height: 44.6 over a line height of 15 is 2.97, rounded to 3. A
	// zero line height leaves the count at 1.
	if (lineHeight > 0)
		fLineCount = std::max<sLONG>(1, sLONG(std::lround(fTextHeight / lineHeight)));
}

void VTextLayout::Measure()
{
	if (!fMeasured)
		Compute(nullptr);
}

VRect VTextLayout::GetTypographicBounds()
{
	Measure();
	return { 0, 0, fTextWidth, fTextHeight };
}

sLONG VTextLayout::GetLineCount()
{
	Measure();
	return fLineCount;
}

VRect VTextLayout::GetUnturnedBox(const VPoint& inTopLeft)
{
	// A quarter turn swaps the limits: a maximum width of 20 and height of 100 give an unturned
	// box 100 wide and 20 high, which GetLayoutBounds turns back to 20 by 100.
	const double runLength = IsQuarterTurn(fRotation) ? fMaxHeight : fMaxWidth;
	const double across = IsQuarterTurn(fRotation) ? fMaxWidth : fMaxHeight;
	double width = runLength;
	if (width <= 0) {
		Measure();
		width = fTextWidth + kMarginLeft + kMarginRight - 1;
	}
	return VRect::FromSize(inTopLeft.fX, inTopLeft.fY, width, across > 0 ? across : fBoxHeight);
}

VRect VTextLayout::GetLayoutBounds()
{
	const VRect box = GetUnturnedBox({ 0, 0 });
	if (IsQuarterTurn(fRotation))
		return VRect::FromSize(0, 0, box.GetHeight(), box.GetWidth());
	return box;
}

void VTextLayout::Draw(VGraphicContext& inContext, const VPoint& inTopLeft, double inScale)
{
	UpdateLayout(inContext);
	const bool scaled = inScale != 1 && inScale > 0;
	VPoint origin = inTopLeft;
	// Moving to the corner before scaling keeps that corner fixed; the box then starts at 0, 0, or
	// the offset would count twice. A scale of 0 or less draws at full size.
	if (scaled) {
		inContext.SaveState();
		inContext.Translate(inTopLeft.fX, inTopLeft.fY);
		inContext.Scale(inScale, inScale);
		origin = { 0, 0 };
	}
	const VRect unturned = GetUnturnedBox(origin);
	if (fRotation == 0) {
		DrawUnturned(inContext, unturned);
	} else {
		// Turned about the box the layout covers once turned.
		const VRect turned = IsQuarterTurn(fRotation) ? VRect::FromSize(origin.fX, origin.fY, unturned.GetHeight(), unturned.GetWidth()) : unturned;
		// Lives until the end of this block, so it is gone before the saved state is restored.
		StTextRotate rotate(inContext, fRotation, turned);
		DrawUnturned(inContext, rotate.GetRect());
	}
	if (scaled)
		inContext.RestoreState();
}

void VTextLayout::DrawUnturned(VGraphicContext& inContext, const VRect& inBox)
{
	if (!fBackColor.IsTransparent())
		inContext.EraseRect(inBox, fBackColor);
	const bool natural = (IsQuarterTurn(fRotation) ? fMaxHeight : fMaxWidth) <= 0;
	// A box of the text's own width ends one pixel short of its right margin.
	const double areaLeft = inBox.fLeft + kMarginLeft;
	// A text 50 wide gets a box from 0 to 55; its area then runs from 3 to 53, exactly the text's
	// width.
	const double areaRight = std::max(areaLeft, inBox.fRight - (natural ? kMarginRight - 1 : kMarginRight));
	const double lineHeight = fFont.GetLineHeight();
	bool wraps = fMultiLine && !natural && (fMode & kLayoutNoWrap) == 0;
	if (wraps && !fStyled) {
		// A text that fits on one line is drawn as a single line, centred in the box's height.
		Measure();
		// A line end keeps the edit view in use even when the measured height rounds to a single
		// line.
		wraps = fLineCount > 1 || fText.FindUniChar(u'\r') > 0 || fText.FindUniChar(u'\n') > 0;
	}
	if (fStyled || (wraps && !fText.IsEmpty())) {
		// Runs, or lines wrapped and aligned, as the edit view shows them.
		VStyledTextEditView view;
		view.SetProperty(VStyledTextEditView::kPropertyStyled, fStyled);
		view.SetProperty(VStyledTextEditView::kPropertyMultiLine, wraps);
		view.SetTextFont(fFont);
		view.SetJustification(fAlignment == kAlignRight ? VStyledTextEditView::kJustifyRight : fAlignment == kAlignCenter ? VStyledTextEditView::kJustifyCenter : VStyledTextEditView::kJustifyLeft);
		if (wraps || fRotation != 0) {
			// Wrapped text gets at least one line's height: in a box 10 high with lines of 15, the
			// area runs from 2 to 17 instead of 2 to 8.
			view.SetTextBox({ areaLeft, inBox.fTop + kMarginTop, areaRight, std::max(inBox.fTop + kMarginTop + (wraps ? lineHeight : 0), inBox.fBottom - kMarginBottom) });
		} else {
			// One line centred with the room below it.
			const double top = std::floor(inBox.fTop + (inBox.GetHeight() - lineHeight - fBottomRoom) / 2);
			view.SetTextBox({ areaLeft, top, areaRight, top + lineHeight + fBottomRoom });
		}
		view.SetTextForeColor(fColor);
		if (fStyled)
			LoadLayoutStyledValue(view, fStyledValue);
		else
			view.SetText(fText);
		view.DrawText(inContext, false);
		return;
	}
	if (fText.IsEmpty())
		return;
	inContext.SetFont(fFont);
	inContext.SetTextColor(fColor);
	// One line (a text with line ends goes on from it), centred in the box's height.
	const double baseline = inBox.fTop + std::floor((inBox.GetHeight() - lineHeight) / 2 + fFont.GetAscent());
	double left = areaLeft;
	if (fAlignment == kAlignRight) {
		// UpdateLayout leaves a plain single line unmeasured, so the width needed here is found on
		// demand.
		Measure();
		left = areaRight - fTextWidth;
	} else if (fAlignment == kAlignCenter) {
		Measure();
		left = std::floor(inBox.fLeft + (inBox.GetWidth() - fTextWidth) / 2);
	}
	inContext.DrawText(fText, { left, baseline });
}

void PlaceRotatedLayout(VGraphicContext& inContext, VTextLayout& ioLayout, VRect& ioBox, sLONG inRotation)
{
	if (ioLayout.GetMaxWidth() > 0 || ioLayout.GetMaxHeight() > 0)
		return;
	// The turn comes first because the bounds below depend on it; SetTextRotation ignores the
	// empty rectangle.
	if (inRotation != 0)
		ioLayout.SetTextRotation(inRotation, VRect());
	ioLayout.UpdateLayout(inContext);
	const VRect bounds = ioLayout.GetLayoutBounds();
	const sLONG alignment = ioLayout.GetTextAlignment();
	const double width = bounds.GetWidth(), height = bounds.GetHeight();
	const bool across = inRotation == 90 || inRotation == 270;
	if (alignment == VTextLayout::kAlignCenter) {
		if (across)
			ioBox = VRect::FromSize(ioBox.fLeft, ioBox.fTop + ioBox.GetHeight() / 2 - height / 2, ioBox.GetWidth(), height);
		else
			ioBox = VRect::FromSize(ioBox.fLeft + ioBox.GetWidth() / 2 - width / 2, ioBox.fTop, width, ioBox.GetHeight());
	} else if (alignment == VTextLayout::kAlignRight) {
		// The side follows the text's end: the bottom at 90, the top at 270, the left at 180.
		// Unturned, a box ending at 200 and a layout 55 wide give 144 to 199, and the text ends at
		// 197, keeping its margin of 3.
		if (inRotation == 90)
			ioBox = VRect::FromSize(ioBox.fLeft, ioBox.fBottom - 1 - height, ioBox.GetWidth(), height);
		else if (inRotation == 270)
			ioBox = VRect::FromSize(ioBox.fLeft, ioBox.fTop, ioBox.GetWidth(), height);
		else if (inRotation == 180)
			ioBox = VRect::FromSize(ioBox.fLeft, ioBox.fTop, width, ioBox.GetHeight());
		else
			ioBox = VRect::FromSize(ioBox.fRight - 1 - width, ioBox.fTop, width, ioBox.GetHeight());
	}
}
