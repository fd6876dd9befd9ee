/*
 * Places, sizes and paints a button at the right of a cell without any control object: each call
 * works from the cell's rectangle, font and value. The derived classes supply the captions. Draw
 * and ExcludeButton both start from GetControlRect, so the button and the text beside it agree on
 * where one ends and the other begins.
 */
#include "forms/listbox/cells/VGridCellButton.h"

#include "forms/descriptions/VGridFont.h"
#include "forms/listbox/cells/VGridCellDisplayer.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridFormat.h"

#include "platform/paint/VColor.h"
#include "platform/paint/VFont.h"
#include "platform/panes/VView.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

constexpr VColor kButtonFace = VColor::FromRGB(0xE8E8E8);
constexpr VColor kButtonEdge = VColor::FromRGB(0x8A8A8A);
// DrawText's alignments.
constexpr int32_t kCentred = 1;
constexpr int32_t kMiddle = 1;

} // namespace

double VGridCellButton::ComputeWidth(const VGridFont& inFont) const
{
	const VFont font = inFont.RetainFont();
	// Starting from the minimum covers an empty caption list; a widest caption of 51.2 gives 57.2,
	// rounded up to 58.
	double width = fMinimumWidth;
	for (const VString& caption : GetCaptions())
		width = std::max(width, font.GetTextWidth(caption) + 6);
	return std::ceil(width);
}

VRect VGridCellButton::GetControlRect(const VRect& inCell, const VGridFont& inFont) const
{
	// A cell from 100 to 200 with a width of 50 gives a button from 149 to 199; one from 100 to
	// 130 gives 101 to 129. The outer maximums keep a tiny cell from giving a negative size.
	const double right = inCell.fRight - 1;
	const double left = std::max(inCell.fLeft + 1, right - ComputeWidth(inFont));
	return { left, inCell.fTop + 1, std::max(left, right), std::max(inCell.fTop + 1, inCell.fBottom - 1) };
}

VRect VGridCellButton::ExcludeButton(const VRect& inCell, const VGridFont& inFont) const
{
	VRect rest = inCell;
	rest.fRight = std::max(rest.fLeft, GetControlRect(inCell, inFont).fLeft);
	return rest;
}

void VGridCellButton::Draw(VView& ioView, const VRect& inCell, const VGridFont& inFont, const VGridFormat& inFormat, const VGridCellValue& inValue,
	const VColor& inTextColor) const
{
	// Whole pixels, so that the edges stay crisp.
	const VRect control = GetControlRect(inCell, inFont);
	const VRect button{ std::floor(control.fLeft), std::floor(control.fTop), std::floor(control.fRight), std::floor(control.fBottom) };
	// Below 4 pixels either way nothing is painted, though ExcludeButton still keeps the place
	// free.
	if (button.GetWidth() < 4 || button.GetHeight() < 4)
		return;
	ioView.SetFillColor(kButtonFace);
	ioView.SetLineColor(kButtonEdge);
	ioView.DrawRect(button);
	VGridFont captionFont = inFont;
	captionFont.SetHorizontalAlignment(kCentred);
	captionFont.SetVerticalAlignment(kMiddle);
	// A copy, so the cell's own format is unchanged.
	VGridFormat plain = inFormat;
	plain.SetWordwrap(false);
	plain.SetPassword(false);
	VGridCellDisplayer::DrawText(ioView, GetCaption(inValue), button, captionFont, plain, inTextColor);
}

VString VGridToggleButton::GetCaption(const VGridCellValue& inValue) const
{
	const int32_t unit = inValue.GetUnitReference();
	return unit >= 1 && size_t(unit) <= fLabels.size() ? fLabels[size_t(unit - 1)] : VString();
}

bool VGridToggleButton::ApplyToValue(VGridCellValue& ioValue) const
{
	if (fLabels.empty())
		return false;
	const int64_t count = int64_t(fLabels.size());
	// A negative position counts as one before the first.
	const int64_t unit = std::max<int64_t>(ioValue.GetUnitReference(), 0);
	// With 4 labels, 1 gives 2 and 4 goes back to 1.
	ioValue.SetUnitReference(int32_t(unit % count + 1));
	return true;
}
