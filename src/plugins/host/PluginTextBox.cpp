#include "plugins/host/PluginTextBox.h"

#include "runtime/text/MacText.h"

#include "platform/paint/VGraphicContext.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

constexpr int32_t kMaxMeasured = 1000;
constexpr uint8_t kCR = 13;

int32_t FindLineEnd(const uint8_t* inText, int32_t inLength)
{
	const uint8_t* end = std::find(inText, inText + inLength, kCR);
	return int32_t(end - inText);
}

bool IsBlank(uint8_t inByte) { return inByte == ' '; }

// The offset of a line of the width in a box of the width by the justification.
double LineOffset(const ITextBoxPort& inPort, int16_t inJustification, double inBoxWidth, double inTextWidth)
{
	if (inJustification == kTextBoxForcedLeft || (inJustification == kTextBoxLeft && !inPort.IsRightToLeft()))
		return 1;
	if (inJustification == kTextBoxCentred)
		return (inBoxWidth - inTextWidth) / 2;
	if (inJustification == kTextBoxRight || inJustification == kTextBoxLeft)
		return inBoxWidth - inTextWidth - (inPort.IsLegacyPrinter() ? 1 : 0);
	return 0;
}

} // namespace

int32_t CountCharsInWidth(ITextBoxPort& ioPort, int32_t inLength, const uint8_t* inText, double inWidth)
{
	if (inLength <= 0 || inWidth >= ioPort.GetTextWidth(inText, inLength))
		return std::max(inLength, 0);
	// Halving: the first count lies in (low, high], the text of low characters fitting.
	int32_t low = 0, high = inLength;
	while (high - low > 1) {
		const int32_t middle = low + (high - low) / 2;
		if (inWidth < ioPort.GetTextWidth(inText, middle))
			high = middle;
		else
			low = middle;
	}
	return high;
}

int32_t FitLineToWidth(ITextBoxPort& ioPort, const uint8_t* inText, int32_t inLength, double inWidth)
{
	if (inLength <= 0)
		return 0;
	const int32_t measured = std::min(inLength, kMaxMeasured);
	int32_t count = CountCharsInWidth(ioPort, measured, inText, inWidth);
	while (count > 0 && ioPort.GetTextWidth(inText, count) > inWidth)
		--count;
	if (count < measured) {
		// Break after the last space that fits.
		int32_t brk = count;
		while (brk > 0 && !IsBlank(inText[brk]))
			--brk;
		if (brk > 0)
			count = brk;
	}
	return std::max(count, 1);
}

int16_t MeasureTextBlock(ITextBoxPort& ioPort, const uint8_t* inText, int32_t inLength, int32_t& outMaxWidth, int32_t& outTotalHeight, double inWidth)
{
	const int16_t lineHeight = ioPort.GetFontInfo().GetLineHeight();
	outMaxWidth = 0;
	outTotalHeight = 0;
	if (inWidth < 1 || inLength <= 0 || !inText)
		return lineHeight;
	int32_t at = 0;
	while (at < inLength) {
		outTotalHeight += lineHeight;
		const int32_t lineEnd = FindLineEnd(inText + at, inLength - at);
		const int32_t count = lineEnd == 0 ? 0 : FitLineToWidth(ioPort, inText + at, lineEnd, inWidth);
		outMaxWidth = std::max(outMaxWidth, int32_t(std::ceil(ioPort.GetTextWidth(inText + at, count))) + 1);
		at += count;
		if (at < inLength && inText[at] == kCR) {
			++at;
			if (at == inLength)
				break;
		}
	}
	return lineHeight;
}

void WrapAndDrawText(ITextBoxPort& ioPort, const uint8_t* inText, int32_t inLength, const MacRect& inBox, int16_t inJustification)
{
	if (inLength < 1 || !inText)
		return;
	const TextBoxFontInfo font = ioPort.GetFontInfo();
	const int16_t lineHeight = font.GetLineHeight();
	const double boxWidth = inBox.fRight - inBox.fLeft;
	const double boxHeight = inBox.fBottom - inBox.fTop;
	if (1.5 * lineHeight >= boxHeight) {
		// One line: to the first CR, cut to what fits (one character at least).
		int32_t count = std::min(FindLineEnd(inText, inLength), kMaxMeasured);
		if (count > 0 && ioPort.GetTextWidth(inText, count) > boxWidth)
			count = std::max(CountCharsInWidth(ioPort, count, inText, boxWidth) - 1, 1);
		const double width = ioPort.GetTextWidth(inText, count);
		ioPort.DrawText(inText, count, inBox.fLeft + LineOffset(ioPort, inJustification, boxWidth, width), inBox.fTop + font.fAscent);
		return;
	}
	double y = inBox.fTop - font.fLeading;
	int32_t at = 0;
	bool first = true;
	while (y < inBox.fBottom && at < inLength) {
		const int32_t lineEnd = FindLineEnd(inText + at, inLength - at);
		int32_t count = lineEnd == 0 ? 0 : FitLineToWidth(ioPort, inText + at, lineEnd, boxWidth);
		int32_t shown = count;
		const bool holdsTheRest = first && at + count >= inLength;
		if (!holdsTheRest && inJustification != kTextBoxForcedLeft && (ioPort.IsRightToLeft() || inJustification != kTextBoxLeft))
			while (shown > 0 && IsBlank(inText[at + shown - 1]))
				--shown;
		const double width = ioPort.GetTextWidth(inText + at, shown);
		if (shown > 0)
			ioPort.DrawText(inText + at, shown, inBox.fLeft + LineOffset(ioPort, inJustification, boxWidth, width), y + font.fLeading + font.fAscent);
		at += count;
		y += lineHeight;
		first = false;
		if (at < inLength && inText[at] == kCR)
			++at;
		else
			while (at < inLength && inText[at] < 33 && inText[at] != kCR)
				++at;
	}
}

double VGraphicContextTextBoxPort::GetTextWidth(const uint8_t* inText, int32_t inCount)
{
	VString text;
	(void)CopyMacTextToString(inText, inCount, text);
	return fContext.GetFont().GetTextWidth(text);
}

TextBoxFontInfo VGraphicContextTextBoxPort::GetFontInfo()
{
	const VFont& font = fContext.GetFont();
	TextBoxFontInfo info;
	info.fAscent = int16_t(std::lround(font.GetAscent()));
	info.fDescent = int16_t(std::max<long>(std::lround(font.GetLineHeight()) - info.fAscent - 1, 0));
	return info;
}

void VGraphicContextTextBoxPort::DrawText(const uint8_t* inText, int32_t inCount, double inX, double inY)
{
	VString text;
	(void)CopyMacTextToString(inText, inCount, text);
	fContext.DrawText(text, { inX, inY });
}
