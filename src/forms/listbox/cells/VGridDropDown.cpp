#include "forms/listbox/cells/VGridDropDown.h"

#include "forms/descriptions/VGridFont.h"
#include "forms/listbox/cells/VGridCellDisplayer.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/VGridListDataProvider.h"

#include "platform/paint/VColor.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VView.h"
#include "runtime/formats/DisplayFormats.h"
#include "runtime/formats/NumberText.h"

#include <cmath>
#include <cstdlib>
#include <string>

using namespace ulmo;

namespace {

constexpr VColor kButtonFace = VColor::FromRGB(0xE8E8E8);
constexpr VColor kButtonPressed = VColor::FromRGB(0xC4C4C4);
constexpr VColor kButtonEdge = VColor::FromRGB(0x8A8A8A);

// A real as a list shows it: whole numbers without decimals.
VString RealText(double inValue)
{
	VString text;
	if (std::isfinite(inValue) && inValue == std::trunc(inValue) && std::fabs(inValue) < 1e15)
		text.FromLong8(int64_t(inValue));
	else
		FormatRealToString(inValue, text, false);
	return text;
}

} // namespace

VGridDropDown::VGridDropDown(const std::vector<VString>& inItems, bool inFullWidth, int32_t inListKind)
	: fValueList(inItems)
	, fFullWidth(inFullWidth)
	, fListKind(inListKind)
{}

VGridDropDown::VGridDropDown(const VGridListDataProvider* inProvider)
	: fProvider(inProvider)
	, fFullWidth(inProvider && inProvider->HasRequiredList())
	, fListKind(inProvider && inProvider->GetSaveMode() == VGridListDataProvider::kSaveReference ? kListPosition : kListText)
{}

void VGridDropDown::BuildChoiceList(const VGridView* inView, const VGridFormat* inFormat, int32_t inValueType)
{
	if (!fProvider)
		return;
	std::vector<VString> items;
	fProvider->GetListItems(inView, inFormat, inValueType, nullptr, items);
	fValueList = std::move(items);
}

int32_t VGridDropDown::GetListReference() const
{
	if (!fProvider || !fProvider->GetShownListTree())
		return 0;
	// A list given by a form description may have no number: it counts as set all the same.
	const int32_t reference = fProvider->HasRequiredList() ? fProvider->GetRequiredListReference() : fProvider->GetChoiceListReference();
	return reference != 0 ? reference : -1;
}

bool VGridDropDown::GetItemText(int32_t inIndex, VString& outText) const
{
	if (fProvider && fProvider->GetListItemText(inIndex + 1, outText, nullptr, nullptr))
		return true;
	if (inIndex < 0 || size_t(inIndex) >= fValueList.size())
		return false;
	outText = fValueList[size_t(inIndex)];
	return true;
}

void VGridDropDown::SetValue(const VGridCellValue& inValue)
{
	fTitle.Clear();
	switch (fListKind) {
	case kListBoolean:
		(void)GetItemText(inValue.GetBoolean() ? 0 : 1, fTitle);
		return;
	case kListPosition:
		if (GetListReference() == 0)
			(void)GetItemText(inValue.GetLong() - 1, fTitle);
		else
			(void)fProvider->FindItemByReference(inValue.GetLong(), fTitle);
		return;
	default: break;
	}
	switch (inValue.GetValueType()) {
	case kGridReal: fTitle = RealText(inValue.GetReal()); break;
	case kGridLongInteger:
	case kGridInteger: fTitle.FromLong(inValue.GetLong()); break;
	default: inValue.GetString(fTitle); break;
	}
}

bool VGridDropDown::ApplyToValue(VGridCellValue& ioValue, int32_t inIndex) const
{
	if (inIndex < 0)
		return false;
	switch (fListKind) {
	case kListBoolean: {
		const bool chosen = inIndex == 0;
		const bool changed = ioValue.GetBoolean() != chosen;
		ioValue.SetBoolean(chosen);
		return changed;
	}
	case kListPosition: {
		const int32_t value = GetListReference() == 0 ? inIndex + 1 : fProvider->GetItemReference(inIndex + 1);
		const bool changed = ioValue.GetLong() != value;
		ioValue.SetLong(value);
		return changed;
	}
	default: break;
	}
	VString text;
	if (!GetItemText(inIndex, text))
		return false;
	switch (ioValue.GetValueType()) {
	case kGridReal: ioValue.SetReal(ParseRealText(text, '.')); break;
	case kGridLongInteger:
	case kGridInteger: ioValue.SetLong(int32_t(std::strtol(text.ToUTF8().c_str(), nullptr, 10))); break;
	default: ioValue.SetString(text); break;
	}
	return true;
}

VRect VGridDropDown::GetControlRect(const VRect& inCell) const
{
	if (fFullWidth)
		return { inCell.fLeft + 1, inCell.fTop + 1, inCell.fRight - 1, inCell.fBottom - 1 };
	return { std::max(inCell.fLeft, inCell.fRight - 1 - kButtonWidth), inCell.fTop + 1, inCell.fRight - 1, inCell.fBottom - 1 };
}

VRect VGridDropDown::GetTextRect(const VRect& inCell) { return { inCell.fLeft, inCell.fTop, std::max(inCell.fLeft, inCell.fRight - 1 - kButtonWidth), inCell.fBottom }; }

void VGridDropDown::Draw(VView& ioView, const VRect& inCell, const VGridFont& inFont, const VGridFormat& inFormat, const VColor& inTextColor, bool inPressed) const
{
	// Whole pixels, so that the edges stay crisp.
	const VRect control = GetControlRect(inCell);
	const double left = std::floor(control.fLeft), top = std::floor(control.fTop), right = std::floor(control.fRight), bottom = std::floor(control.fBottom);
	if (right - left < 4 || bottom - top < 4)
		return;
	if (fFullWidth) {
		VString text = fTitle;
		if (!inFormat.GetAlphaFormat().IsEmpty())
			ApplyNumberMask(text, inFormat.GetAlphaFormat());
		VGridCellDisplayer::DrawText(ioView, text, GetTextRect(inCell), inFont, inFormat, inTextColor);
		ioView.SetLineColor(kButtonEdge);
		ioView.FrameRect({ left, top, right, bottom });
	}
	const VRect button{ std::max(left, right - kButtonWidth), top, right, bottom };
	ioView.SetFillColor(inPressed ? kButtonPressed : kButtonFace);
	ioView.SetLineColor(kButtonEdge);
	ioView.DrawRect(button);
	// The down arrow, 7 wide and 4 high, in the button's middle.
	const double middleX = std::floor((button.fLeft + button.fRight) / 2);
	const double middleY = std::floor((button.fTop + button.fBottom) / 2);
	ioView.SetFillColor(kBlackColor);
	for (int i = 0; i < 4; ++i)
		ioView.FillRect({ middleX - 3 + i, middleY - 2 + i, middleX + 4 - i, middleY - 1 + i });
}
