/*
 * Runs the entry in a list box cell: the value becomes text in an edit view, keys change that
 * text, and GetEditedValue makes a new cell value from it. The base class keeps the edited cell
 * and the initial value; the text box adds the view, the entry filter and the styles' menu.
 * SetInitialValue has to come before GetEditedValue, which takes the result's kind from it.
 * Whether the text was modified is judged by the view's dirty stamp against the one last kept.
 */
#include "forms/listbox/cells/VGridInputControl.h"

#include "forms/objects/text/VQzTextFilterDelegate.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VFrame.h"
#include "platform/panes/VPaneEvent.h"
#include "forms/listbox/cells/VGridInputMSContextMenu.h"
#include "platform/panes/VStyledTextEditView.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace ulmo;

namespace {

// The window server's key for a frame key; 0 for a key that only types.
uint32_t PaneKeyOf(uint32_t inFrameKey)
{
	switch (inFrameKey) {
	case kFrameKeyLeft: return kKeyLeftArrow;
	case kFrameKeyRight: return kKeyRightArrow;
	case kFrameKeyUp: return kKeyUpArrow;
	case kFrameKeyDown: return kKeyDownArrow;
	case kFrameKeyHome: return kKeyHome;
	case kFrameKeyEnd: return kKeyEnd;
	case kFrameKeyPageUp: return kKeyPageUp;
	case kFrameKeyPageDown: return kKeyPageDown;
	case kFrameKeyBackspace: return 8;
	case kFrameKeyDelete: return 127;
	default: return 0;
	}
}

bool IsNumericKind(ValueKind inKind) { return inKind == VK_WORD || inKind == VK_LONG || inKind == VK_LONG8 || inKind == VK_REAL; }

// The number the whole text spells, the system's period as its decimal point.
bool ParseNumber(const VString& inText, double& outNumber)
{
	const std::string text = inText.ToUTF8();
	size_t used = 0;
	// stod throws both when no number starts the text and when the number is out of range; either
	// way the text is refused.
	try {
		outNumber = std::stod(text, &used);
	} catch (...) {
		return false;
	}
	// Trailing spaces are allowed and nothing else: "12 " gives 12 and "12a" fails. The finite
	// test refuses "inf" and "nan", which stod accepts.
	while (used < text.size() && text[used] == ' ')
		++used;
	return used == text.size() && std::isfinite(outNumber);
}

} // namespace

// --- VGridInputControl

VGridInputControl::~VGridInputControl() = default;

// Both coordinates must differ from -1, since ClearEditedCell and GetEditedCell count a cell as
// set only when both do.
bool VGridInputControl::SetEditedCell(int32_t inColumn, int32_t inRow)
{
	if (fEditedColumn != -1 || fEditedRow != -1)
		return false;
	fEditedColumn = inColumn;
	fEditedRow = inRow;
	return true;
}

bool VGridInputControl::ClearEditedCell()
{
	if (fEditedColumn == -1 || fEditedRow == -1)
		return false;
	fEditedColumn = fEditedRow = -1;
	return true;
}

bool VGridInputControl::GetEditedCell(int32_t& outColumn, int32_t& outRow) const
{
	outColumn = fEditedColumn;
	outRow = fEditedRow;
	return fEditedColumn != -1 && fEditedRow != -1;
}

// A copy of its own: the JSON object of an object cell is copied, not shared with the cell.
void VGridInputControl::SetInitialValue(const VGridCellValue& inValue) { fInitialValue = std::make_unique<VGridCellValue>(inValue, VGridCellValue::kCopyKeepForm); }

// --- VGridInputTextBox

VGridInputTextBox::VGridInputTextBox(const VFont& inFont)
	: fEditView(std::make_unique<VStyledTextEditView>())
{
	fEditView->SetTextFont(inFont);
	fEditView->SetTextBackColor(kWhiteColor);
	fEditView->SetProperty(VStyledTextEditView::kPropertyVisible, true);
	// Taken after the set-up above, so that it does not count as a modification.
	fCleanStamp = fEditView->GetDirtyStamp();
}

// Members go in reverse order of declaration, the menu, the filter, then the view, so without this
// the view would outlive a delegate it still points to.
VGridInputTextBox::~VGridInputTextBox()
{
	// The view lets go of its delegate before the delegate goes.
	fEditView->SetFilterDelegate(nullptr);
}

void VGridInputTextBox::SetStyled(bool inStyled, bool inContextMenu)
{
	fEditView->SetProperty(VStyledTextEditView::kPropertyStyled, inStyled);
	// A menu that exists is kept when styles are set again, so a pointer from GetStyledTextMenu
	// stays good until the styles or the menu are turned off.
	if (!inStyled || !inContextMenu)
		fContextMenu.reset();
	else if (!fContextMenu)
		fContextMenu = std::make_unique<VGridInputMSContextMenu>(fEditView.get());
}

void VGridInputTextBox::SetEditValue(const VGridCellValue& inValue, const VGridFormat&, int32_t inStart, int32_t inEnd)
{
	VString text;
	if (!inValue.IsNull())
		inValue.GetString(text);
	// A styled editor shows the value's span text with its styles.
	if (!fEditView->IsStyled() || !fEditView->SetSpanText(text))
		fEditView->SetFilteredText(text, false);
	// Measured in the view, as filtering or span text can make what is shown differ from the
	// value's text. With 5 characters, a start of 2 and an end of -1 select 2 to 5, and an end of
	// 99 becomes 5.
	const int32_t length = int32_t(fEditView->GetText().GetLength());
	fEditView->SetSelection(std::clamp(inStart, 0, length), inEnd < 0 ? length : std::clamp(inEnd, 0, length));
}

VGridCellValue* VGridInputTextBox::GetEditedValue()
{
	const VGridCellValue* initial = GetInitialValue();
	if (!initial || initial->IsEmpty())
		return nullptr;
	VString text;
	if (fFilter)
		(void)fFilter->ExtractEnteredText(fEditView->GetText(), text);
	else
		text = fEditView->GetText();
	// A copy of the initial value: an object cell's object is not shared with it.
	auto value = std::make_unique<VGridCellValue>(*initial, VGridCellValue::kCopyKeepForm);
	if (IsNumericKind(initial->GetKind())) {
		double number = 0;
		// An empty text skips the parsing and gives 0, not a refusal.
		if (!text.IsEmpty() && !ParseNumber(text, number))
			return nullptr;
		// Other numeric kinds drop the fraction and are held to 32 bits before the cast, which is
		// undefined for a double out of range: 2.9 gives 2, -2.9 gives -2 and 3000000000 gives
		// 2147483647.
		if (initial->GetKind() == VK_REAL)
			value->SetReal(number);
		else
			value->SetLong(int32_t(std::clamp(std::trunc(number), -2147483648.0, 2147483647.0)));
	} else if (fEditView->IsStyled()) {
		// The styles set in the editor go with the text, as span text.
		VString spanText;
		fEditView->GetSpanText(spanText);
		value->SetString(spanText);
	} else
		value->SetString(text);
	return value.release();
}

void VGridInputTextBox::SetTextLimit(int32_t inLimit) { fEditView->SetTextLimit(std::max(0, inLimit)); }

// The view itself is not reset; keeping the old stamp lets earlier changes go on counting as
// modifications.
void VGridInputTextBox::MarkClean(bool inKeep)
{
	if (!inKeep)
		fCleanStamp = fEditView->GetDirtyStamp();
}

bool VGridInputTextBox::IsModified() const { return fEditView->GetDirtyStamp() != fCleanStamp; }

int32_t VGridInputTextBox::HandleKey(const VKeyEvent& inKey)
{
	const bool shortcut = (inKey.fModifiers & (kControlKey | kCommandKey)) != 0;
	if (!inKey.fText.IsEmpty() && inKey.fKeyCode == 0 && !shortcut)
		return fEditView->TypeText(inKey.fText) ? kGridKeyHandled : kGridKeyNotHandled;
	uint32_t key = PaneKeyOf(inKey.fKeyCode);
	// A shortcut such as Control+C gets here with its one character as the key, and the modifiers
	// go with it to the view.
	if (key == 0 && inKey.fText.GetLength() == 1)
		key = inKey.fText[0];
	if (key == 0)
		return kGridKeyNotHandled;
	return fEditView->DoKey(key, inKey.fModifiers) ? kGridKeyHandled : kGridKeyNotHandled;
}

void VGridInputTextBox::SetEntryFilter(const VString& inFilter, VDBLanguageContext* inContext, int32_t inValueKind)
{
	// One delegate is reused for later filters, so the view's pointer to it stays valid; until the
	// first, GetEditedValue takes the view's text as it is.
	if (!fFilter)
		fFilter = std::make_unique<VQzTextFilterDelegate>();
	(void)fFilter->SetFilter(inFilter, inContext, inValueKind);
	fEditView->SetFilterDelegate(fFilter.get());
}

void VGridInputTextBox::ResetUndo() { fEditView->ClearUndo(); }

void VGridInputTextBox::SetText(const VString& inText)
{
	fEditView->SetText(inText);
	fEditView->SelectAll();
}

VString VGridInputTextBox::GetText() const { return fEditView->GetText(); }

// The right and bottom stop at the inset left and top: a cell from 10 to 13 gives 12 to 12, an
// empty width and not a negative one.
VRect VGridInputTextBox::GetTextRect(const VRect& inCell) { return { inCell.fLeft + 2, inCell.fTop + 2, std::max(inCell.fLeft + 2, inCell.fRight - 2), std::max(inCell.fTop + 2, inCell.fBottom - 2) }; }

void VGridInputTextBox::Draw(VGraphicContext& inContext, const VRect& inCell, bool inFocused)
{
	inContext.SaveState();
	inContext.ClipRect(inCell);
	inContext.SetFillColor(kWhiteColor);
	inContext.FillRect(inCell);
	fEditView->SetTextBox(GetTextRect(inCell));
	fEditView->DrawText(inContext, inFocused);
	inContext.SetLineColor(VColor::FromRGB(0xAAAAAA));
	// The lines come after the fill and the text, which would cover them, and lie 1 inside the
	// edge to stay within the clip.
	if (HasBottomLine())
		inContext.DrawLine({ inCell.fLeft, inCell.fBottom - 1 }, { inCell.fRight, inCell.fBottom - 1 });
	if (HasRightLine())
		inContext.DrawLine({ inCell.fRight - 1, inCell.fTop }, { inCell.fRight - 1, inCell.fBottom });
	inContext.RestoreState();
}
