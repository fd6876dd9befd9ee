/*
 * Shows a cell's value beside a drop-down button and writes a picked item back. SetValue turns the
 * value into the title, Trigger or HandleKey opens the list through the notify target, and
 * AdoptPopup receives the popup. ChooseItem then puts the item's index in the change message and
 * notifies, and ApplyToValue turns that index into a value. Indexes here count from 0 with -1 for
 * no choice, while the provider and stored positions count from 1. fListKind decides whether a
 * choice means a boolean, a position or reference, or text.
 */
#include "forms/listbox/cells/VGridDropDown.h"

#include "forms/listbox/cells/VGridCellDisplayer.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/VGridListDataProvider.h"

#include "platform/base/VNumbers.h"
#include "platform/paint/VColor.h"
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
	// The finite test and the 1e15 limit come before the cast, since converting a real outside the
	// range of int64_t is undefined. So 3.0 gives 3, while 2.5 takes the other branch.
	if (std::isfinite(inValue) && inValue == std::trunc(inValue) && std::fabs(inValue) < 1e15)
		text.FromLong8(int64_t(inValue));
	else
		FormatRealToString(inValue, text, false);
	return text;
}

} // namespace

// The message starts at -1, which ApplyToValue refuses, so nothing is written before an item is
// chosen.
VGridDropDown::VGridDropDown(const VGridCellDisplayer* inDisplayer, const std::vector<VString>& inItems, bool inFullWidth, int32_t inListKind)
	: VGridControl(inDisplayer, new VGridControlMessage(kGridMessageDropDown, new VLong(-1)))
	, fValueList(inItems)
	, fFullWidth(inFullWidth)
	, fListKind(inListKind)
{
	SetUp();
}

// A null provider is accepted: it gives the narrow button and a text list.
VGridDropDown::VGridDropDown(const VGridCellDisplayer* inDisplayer, const VGridListDataProvider* inProvider)
	: VGridControl(inDisplayer, new VGridControlMessage(kGridMessageDropDown, new VLong(-1)))
	, fProvider(inProvider)
	, fFullWidth(inProvider && inProvider->HasRequiredList())
	, fListKind(inProvider && inProvider->GetSaveMode() == VGridListDataProvider::kSaveReference ? kListPosition : kListText)
{
	SetUp();
}

VGridDropDown::~VGridDropDown() = default;

void VGridDropDown::SetUp()
{
	SetAlignment(kAlignEnd, kAlignCentre);
	// The height of 16 holds until ComputeSize replaces it with the cell's.
	SetPreferredSize(kButtonWidth, 16);
}

void VGridDropDown::BuildChoiceList(const VGridView* inView, const VGridFormat* inFormat, int32_t inValueType)
{
	// Without a provider the items already held are kept.
	if (!fProvider)
		return;
	std::vector<VString> items;
	fProvider->GetListItems(inView, inFormat, inValueType, nullptr, items);
	fValueList = std::move(items);
}

// Returns 0 for no list and -1 for a list without a number. Any other answer than 0 proves that
// fProvider is set, which ApplyToValue and SetValue rely on when they use it without a test.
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
	// The provider is asked first, with the index moved from 0-based to 1-based; the held items
	// serve when it has no text.
	if (fProvider && fProvider->GetListItemText(inIndex + 1, outText, nullptr, nullptr))
		return true;
	if (inIndex < 0 || size_t(inIndex) >= fValueList.size())
		return false;
	outText = fValueList[size_t(inIndex)];
	return true;
}

void VGridDropDown::NotifyChange()
{
	// A direct target is preferred because it needs no parent, and the control is a child of the
	// cell view just for a single drawing or press.
	if (fNotifyTarget && fChangeMessage)
		(void)fNotifyTarget->ReceiveControlMessage(*this, *fChangeMessage);
	else
		(void)SendChangeMessage();
}

void VGridDropDown::ChooseItem(int32_t inIndex)
{
	// The index must be stored before notifying, because the receiver reads it from the message.
	SetMessageValue(new VLong(inIndex), true);
	NotifyChange();
	ClosePopup();
}

void VGridDropDown::ClosePopup()
{
	if (fPopup)
		fPopup->Hide();
	if (!fListOpen)
		return;
	// Cleared before the target is told, so a call back into ClosePopup stops at the test above
	// instead of telling it twice.
	fListOpen = false;
	if (fNotifyTarget)
		fNotifyTarget->ForwardDropDown(nullptr);
}

void VGridDropDown::OpenList(int32_t inRow)
{
	// Records the row and tells the target, but makes no popup. One may still be missing
	// afterwards, which is why HandleKey tests fPopup.
	fActiveRow = inRow;
	fListOpen = true;
	if (fNotifyTarget)
		fNotifyTarget->ForwardDropDown(this);
}

void VGridDropDown::AdoptPopup(std::unique_ptr<VDropDown> inPopup, VWindow* inParentWindow)
{
	fPopup = std::move(inPopup);
	fParentWindow = inParentWindow;
	if (fPopup)
		fPopup->SetFont(fFont.RetainFont());
}

bool VGridDropDown::GetCurrentItemText(VString& outText) const
{
	const sLONG current = GetCurrentIndex();
	if (current < 0 || size_t(current) >= fValueList.size())
		return false;
	outText = fValueList[size_t(current)];
	return true;
}

void VGridDropDown::IncCurrentIndex()
{
	if (fPopup)
		fPopup->IncCurrentIndex();
}

void VGridDropDown::DecCurrentIndex()
{
	if (fPopup)
		fPopup->DecCurrentIndex();
}

void VGridDropDown::SetCurrentValue(const VString& inText)
{
	if (fPopup)
		fPopup->SetCurrentValue(inText);
}

void VGridDropDown::SelectItem(int32_t inIndex)
{
	// An index out of range is ignored. The selection goes by text, so two items with equal text
	// cannot be told apart.
	if (inIndex >= 0 && size_t(inIndex) < fValueList.size())
		SetCurrentValue(fValueList[size_t(inIndex)]);
}

bool VGridDropDown::Trigger(const VMouseEvent&, const VPoint&, int32_t inRow)
{
	// A press on the drop-down whose list is open for that row closes it.
	if (fListOpen && inRow == fActiveRow) {
		ClosePopup();
		return true;
	}
	// When the list is open for row 3 and row 5 is pressed, the target first hears that none is
	// open, then that this one is.
	ClosePopup();
	OpenList(inRow);
	return true;
}

int32_t VGridDropDown::HandleKey(const VKeyEvent& inEvent)
{
	if (!fListOpen) {
		if (inEvent.fKeyCode != kFrameKeyDown && inEvent.fKeyCode != kFrameKeyUp)
			return kKeyNotHandled;
		OpenList(fActiveRow);
		// The key that opened the list moves in it too.
	}
	if (!fPopup)
		return kKeyHandled;
	// Tab accepts the current item, or just closes the list when there is none, and then asks the
	// caller to move to the next cell, or the previous one with Shift.
	if (inEvent.fKeyCode == kFrameKeyTab) {
		if (const sLONG current = fPopup->GetCurrentIndex(); current >= 0)
			ChooseItem(current);
		else
			ClosePopup();
		return (inEvent.fModifiers & kShiftKey) ? kKeyPreviousCell : kKeyNextCell;
	}
	return fPopup->HandleKey(inEvent) ? kKeyHandled : kKeyNotHandled;
}

bool VGridDropDown::ApplyToValue(VGridCellValue& ioValue)
{
	const VValueSingle* message = GetMessageValue();
	const int32_t index = message ? message->GetLong() : -1;
	if (index < 0)
		return false;
	switch (fListKind) {
	case kListBoolean: {
		// The first item stands for true and any later one for false.
		const bool chosen = index == 0;
		const bool changed = ioValue.GetBoolean() != chosen;
		ioValue.SetBoolean(chosen);
		return changed;
	}
	case kListPosition: {
		// With no list the position itself is stored, so index 2 becomes 3; with a list, the
		// item's reference is stored.
		const int32_t value = GetListReference() == 0 ? index + 1 : fProvider->GetItemReference(index + 1);
		const bool changed = ioValue.GetLong() != value;
		ioValue.SetLong(value);
		return changed;
	}
	default: break;
	}
	VString text;
	if (!GetItemText(index, text))
		return false;
	// The text is converted to the type the cell already has. For integers strtol stops at the
	// first character that is not part of a number: 12abc gives 12, and abc gives 0.
	switch (ioValue.GetValueType()) {
	case kGridReal: ioValue.SetReal(ParseRealText(text, '.')); break;
	case kGridLongInteger:
	case kGridInteger: ioValue.SetLong(int32_t(std::strtol(text.ToUTF8().c_str(), nullptr, 10))); break;
	default: ioValue.SetString(text); break;
	}
	return true;
}

void VGridDropDown::ComputeSize(double inCellWidth, double inCellHeight)
{
	SetPreferredSize(fFullWidth ? int32_t(inCellWidth) : kButtonWidth, int32_t(inCellHeight));
}

void VGridDropDown::SetValue(const VGridCellValue& inValue, bool)
{
	// The lookups below may find nothing; clearing first leaves an empty title then, not the
	// previous cell's.
	fTitle.Clear();
	switch (fListKind) {
	case kListBoolean:
		(void)GetItemText(inValue.GetBoolean() ? 0 : 1, fTitle);
		return;
	case kListPosition:
		// The reverse of ApplyToValue: a stored 3 shows the item at index 2.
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

void VGridDropDown::GetTextRect(VRect& outRect) const
{
	outRect = VRect::FromSize(GetX(), GetY(), GetWidth(), GetHeight());
	// Leaves out the button and one pixel beside it. DoDraw makes the same cut in local
	// coordinates, so the two must change together.
	outRect.fRight = std::max(outRect.fLeft, outRect.fRight - 1 - kButtonWidth);
}

void VGridDropDown::DoDraw()
{
	VRect control;
	GetControlRect(control, true);
	const VRect whole = Snap(control);
	if (whole.GetWidth() < 4 || whole.GetHeight() < 4)
		return;
	if (fFullWidth) {
		// The mask is applied to a copy, so fTitle keeps the plain text for the next drawing.
		VString text = fTitle;
		if (!fDisplayFormat.IsEmpty())
			ApplyNumberMask(text, fDisplayFormat);
		const VRect cell = VRect::FromSize(0, 0, GetWidth(), GetHeight());
		VRect textRect = cell;
		textRect.fRight = std::max(cell.fLeft, cell.fRight - 1 - kButtonWidth);
		// The conditional yields a temporary, and binding it to this reference keeps it alive
		// until the block ends.
		const VGridFormat& format = fDisplayer ? fDisplayer->GetDrawingFormat() : VGridFormat();
		VGridCellDisplayer::DrawText(*this, text, textRect, fFont, format, fPressed && !fHighlighted ? fPlainTextColor : fRowTextColor);
		SetLineColor(kButtonEdge);
		FrameRect(whole);
	}
	// Drawn after the frame so that it covers its right end. A control narrower than the button
	// gets one cut to its own width.
	const VRect button{ std::max(whole.fLeft, whole.fRight - kButtonWidth), whole.fTop, whole.fRight, whole.fBottom };
	SetFillColor(fPressed ? kButtonPressed : kButtonFace);
	SetLineColor(kButtonEdge);
	DrawRect(button);
	// The down arrow, 7 wide and 4 high, in the button's middle.
	const double middleX = std::floor((button.fLeft + button.fRight) / 2);
	const double middleY = std::floor((button.fTop + button.fBottom) / 2);
	// Each row loses a pixel on both sides, giving widths of 7, 5, 3 and 1.
	SetFillColor(kBlackColor);
	for (int i = 0; i < 4; ++i)
		FillRect({ middleX - 3 + i, middleY - 2 + i, middleX + 4 - i, middleY - 1 + i });
}
