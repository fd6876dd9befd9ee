/*
 * Places pictures and text in rectangles and measures text for the report's layout. WrapText
 * decides where lines end, and both drawing and measuring to a given width use it, so they agree
 * on the number of lines. Lines are passed as positions in the text, not as copies, and widths and
 * heights come from the painter's current font, which callers must set beforehand.
 */
#include "printing/quickreport/VQRDrawing.h"

#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VRect.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace ulmo;

namespace {

constexpr UniChar kReturn = 13;

double RunWidth(const VGraphicContext& inPainter, const VString& inText, int32_t inFrom, int32_t inCount)
{
	return inCount > 0 ? inPainter.GetFont().GetTextWidth(VString(inText.GetCPointer() + inFrom, inCount)) : 0;
}

double LineHeight(const VGraphicContext& inPainter)
{
	return inPainter.GetFont().GetLineHeight();
}

} // namespace

// The painter belongs to the thread's own variable, so callers must not delete it or hand it to
// another thread. Creation is attempted once per thread: a null result stays null.
VGraphicContext* GetComputingPainter()
{
	// Graphic contexts are not shared between threads: each process's thread has its own.
	thread_local std::unique_ptr<VGraphicContext> sPainter = VGraphicContext::CreateForComputingMetrics(3);
	return sPainter.get();
}

void DrawPictureInRect(VGraphicContext& ioPainter, const VPicture& inPicture, int32_t inHorizontal, int32_t inVertical, const VRect& inRect)
{
	double width = 0, height = 0;
	if (!inPicture.GetNaturalSize(width, height) || width <= 0 || height <= 0)
		return;
	double x = inRect.fLeft;
	// The offset is cut to a whole number: 50 wide in 101 gives 25, not 25.5. A picture wider than
	// the rectangle gets a negative offset and sticks out on both sides, as no clip is set here.
	if (inHorizontal == 1)
		x = inRect.fLeft + std::trunc((inRect.GetWidth() - width) / 2);
	else if (inHorizontal == 2)
		x = inRect.fLeft + inRect.GetWidth() - width;
	const double y = inVertical == 2 ? inRect.fTop + inRect.GetHeight() - height : inRect.fTop;
	(void)ioPainter.DrawPicture(inPicture, VRect::FromSize(x, y, width, height));
}

void DrawTextUnderline(VGraphicContext& ioPainter, double inX, double inTop, double inWidth)
{
	const VFont& font = ioPainter.GetFont();
	// Size 12 gives 0.8; size 6 would give 0.4 and is raised to 0.5. The line is centred 1.5
	// thicknesses below the baseline, which leaves one thickness free above it.
	const double thickness = std::max(0.5, font.GetSize() / 15);
	const double y = inTop + font.GetAscent() + thickness * 1.5;
	ioPainter.SaveState();
	ioPainter.SetLineColor(ioPainter.GetTextColor());
	ioPainter.SetLineWidth(thickness);
	ioPainter.DrawLine(VPoint { inX, y }, VPoint { inX + inWidth, y });
	ioPainter.RestoreState();
}

void DrawTextInRect(VGraphicContext& ioPainter, const VString& inText, int32_t inHorizontal, int32_t inVertical, const VRect& inRect, bool inUnderline)
{
	if (inRect.GetWidth() < 2)
		return;
	if (inHorizontal >= 4)
		inHorizontal = 0;
	if (inVertical >= 4)
		inVertical = 0;
	ioPainter.SaveState();
	// Text may be taller than the rectangle, so the clip is needed. With four lines of 10 centred
	// in a height of 30, the first starts 5 above the top and is cut in half.
	ioPainter.ClipRect(inRect);
	const VQRLineList lines = WrapText(ioPainter, inText, int32_t(inRect.GetWidth()));
	const double lineHeight = LineHeight(ioPainter);
	const double total = lineHeight * double(lines.size());
	double y = inRect.fTop;
	if (inVertical == 1)
		y += (inRect.GetHeight() - total) / 2;
	else if (inVertical == 2)
		y += inRect.GetHeight() - total;
	for (const auto& [from, to] : lines) {
		const VString line(inText.GetCPointer() + from, to - from);
		const double width = RunWidth(ioPainter, inText, from, to - from);
		double x = inRect.fLeft;
		if (inHorizontal == 1)
			x += (inRect.GetWidth() - width) / 2;
		else if (inHorizontal == 2)
			x += inRect.GetWidth() - width;
		// An empty line draws nothing but still moves y down below.
		if (!line.IsEmpty()) {
			ioPainter.DrawStyledText(line, VRect::FromSize(x, y, width + 1, lineHeight), VGraphicContext::kStyledTextSingleLine);
			if (inUnderline)
				DrawTextUnderline(ioPainter, x, y, width);
		}
		y += lineHeight;
	}
	ioPainter.RestoreState();
}

void MeasureTextBlock(VGraphicContext& ioPainter, const VString& inText, int32_t& ioWidth, int32_t& outHeight)
{
	const double lineHeight = LineHeight(ioPainter);
	// A width of 0 asks for the natural width, which is written back. With a width given, at least
	// one line is counted, so an empty text still has a height.
	if (ioWidth != 0) {
		const VQRLineList lines = WrapText(ioPainter, inText, ioWidth);
		outHeight = int32_t(std::ceil(lineHeight * double(std::max<size_t>(lines.size(), 1))));
		return;
	}
	double widest = 0, height = lineHeight;
	int32_t from = 0;
	const int32_t length = int32_t(inText.GetLength());
	// Runs one past the last character so that the final line, which has no return after it, is
	// measured too. The length test comes first and keeps that position from being read.
	for (int32_t at = 0; at <= length; ++at) {
		if (at < length && inText[at] != kReturn)
			continue;
		widest = std::max(widest, RunWidth(ioPainter, inText, from, at - from));
		if (at < length)
			height += lineHeight;
		from = at + 1;
	}
	ioWidth = int32_t(std::ceil(widest));
	outHeight = int32_t(std::ceil(height));
}

VQRLineList WrapText(VGraphicContext& ioPainter, const VString& inText, int32_t inMaxWidth)
{
	VQRLineList lines;
	const int32_t length = int32_t(inText.GetLength());
	auto breakLine = [&](int32_t inStart, int32_t inEnd) {
		// A single character is never broken further, however narrow the width, and each pass
		// moves inStart on by at least one, so the loop ends.
		while (inEnd - inStart > 1 && RunWidth(ioPainter, inText, inStart, inEnd - inStart) > inMaxWidth) {
			// The most characters from the start that fit, at least one (widths grow with the count).
			int32_t low = 1, high = inEnd - inStart;
			while (low < high) {
				// Rounded up on purpose: with low 1 and high 2, rounding down would give 1 again
				// and the search would not end.
				const int32_t middle = (low + high + 1) / 2;
				if (RunWidth(ioPainter, inText, inStart, middle) <= inMaxWidth)
					low = middle;
				else
					high = middle - 1;
			}
			int32_t space = -1;
			// Looks back from the last character that fits. If 9 characters of "one two three"
			// fit, the space at 7 ends the line and the next starts at 8, dropping the space. A
			// space at inStart itself is not used, as it would make an empty line.
			for (int32_t at = inStart + low - 1; at > inStart; --at)
				if (inText[at] == ' ') {
					space = at;
					break;
				}
			if (space > inStart) {
				lines.emplace_back(inStart, space);
				inStart = space + 1;
			} else {
				lines.emplace_back(inStart, inStart + low);
				inStart += low;
			}
		}
		lines.emplace_back(inStart, inEnd);
	};
	int32_t start = 0;
	for (int32_t at = 0; at < length; ++at)
		if (inText[at] == kReturn) {
			breakLine(start, at);
			start = at + 1;
		}
	// An empty text gives one empty line. A return at the very end adds no line after it.
	if (start < length || length == 0)
		breakLine(start, length);
	return lines;
}
