/*
 * Lets one choice out of a list be picked and keeps it as a position counted from 1, with 0 for
 * none. The choices are an array's elements when the source holds an array, else the items of the
 * entry control's choice list. Reading and writing the position depend on what the object is bound
 * to: an array's current element, a number, an item's reference or the text itself. A mouse press
 * or the space bar opens the list in a window of its own. A click on a row closes that window
 * before the choice is stored and the object's action runs.
 */
#include "forms/objects/VFormObject_PopUpMenu.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/editors/ControlArrayAccess.h"
#include "forms/editors/VDataSource_array_ptr.h"
#include "forms/entry/saisierec.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "runtime/memory/IEntryControlList.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/painters/GCVI_Handler.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VJSONObject.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"

using namespace ulmo;

namespace {

// Pop-up lists float above the form windows.
constexpr sLONG kPopUpLayer = 100;

// The source's value when it is an array of one dimension.
bool LoadArrayCell(VDataSource* inSource, LanguageValue& outCell)
{
	// The order matters: a null source stops the test at once, and the kind is looked at once
	// GetValue has filled the cell.
	int32_t count = 0, current = 0;
	return inSource && inSource->GetValue(outCell) == 0 && outCell.fKind != lkTwoDimArray && GetArrayCountAndCurrent(outCell, &count, &current);
}

} // namespace

// Closing here also takes the object off as the entry's drop-down listener, so the entry isn't
// left with a pointer to an object that is gone.
VFormObject_PopUpMenu::~VFormObject_PopUpMenu() { ClosePopUp(); }

bool VFormObject_PopUpMenu::IsArrayBound() const
{
	StLanguageValue cell;
	return LoadArrayCell(fSource.Get(), cell.Get());
}

std::vector<VString> VFormObject_PopUpMenu::GetChoices() const
{
	std::vector<VString> choices;
	if (IsArrayBound()) {
		// The elements through the display format, by the control's shared array source.
		VDataSource_array_ptr array(*this);
		const int32_t count = array->GetArraySize();
		for (int32_t i = 1; i <= count; ++i) {
			VString text;
			// An element whose text can't be had ends the list there, since skipping it would
			// shift the positions of those after it.
			if (!GetArrayElementText(*array.Get(), *this, i, text, nullptr, false))
				break;
			choices.push_back(text);
		}
		return choices;
	}
	ObjectDescriptionRecord* record = GetRecord();
	const auto* list = record && record->fEntryControl ? static_cast<const VTree*>(GetEntryControlList(record->fEntryControl, kEntryControlChoiceListOffset)) : nullptr;
	for (int32_t i = 1; list && i <= list->GetCount(); ++i)
		if (const VTreeItem* item = list->PeekItem(i))
			choices.push_back(item->GetText());
	return choices;
}

bool VFormObject_PopUpMenu::IsPositionBound() const
{
	ObjectDescriptionRecord* record = GetRecord();
	return record && (record->fValueKind == kValueKindLong || record->fValueKind == kValueKindReal);
}

// A numeric value kind wins over save mode 2: such an object stores the position, not the item's
// reference.
bool VFormObject_PopUpMenu::IsReferenceBound() const
{
	ObjectDescriptionRecord* record = GetRecord();
	return record && !IsPositionBound() && GetEntryControlFields(record->fEntryControl).fSaveMode == 2;
}

int32_t VFormObject_PopUpMenu::GetSelectedPosition() const
{
	const std::vector<VString> choices = GetChoices();
	if (StLanguageValue array; LoadArrayCell(fSource.Get(), array.Get())) {
		const int32_t current = GetArrayCurrentElement(array.Get());
		// A current element outside the choices, such as 0 or 7 of 5, counts as no choice, so
		// callers may index the choices with any result above 0.
		return current >= 1 && size_t(current) <= choices.size() ? current : 0;
	}
	// Bound to a number, or to nothing (the object keeps the position itself).
	if (IsPositionBound() || !fSource) {
		const int32_t position = GetLongValue();
		return position >= 1 && size_t(position) <= choices.size() ? position : 0;
	}
	ObjectDescriptionRecord* record = GetRecord();
	const auto* list = record && record->fEntryControl ? static_cast<const VTree*>(GetEntryControlList(record->fEntryControl, kEntryControlChoiceListOffset)) : nullptr;
	if (IsReferenceBound()) {
		const int32_t reference = GetLongValue();
		for (int32_t i = 1; list && i <= list->GetCount(); ++i)
			if (const VTreeItem* item = list->PeekItem(i); item && item->GetReference() == reference)
				return i;
		return 0;
	}
	// The value is matched by its text and the first equal choice wins: with Red, Blue, Red,
	// choosing the third stores "Red" and reads back as 1.
	const VString text = GetDisplayText();
	for (size_t i = 0; i < choices.size(); ++i)
		if (choices[i] == text)
			return int32_t(i + 1);
	return 0;
}

// Takes the same path as a user's choice, so the click event and the object's action follow here
// too.
void VFormObject_PopUpMenu::SelectItemPosition(int32_t inPosition)
{
	ChoosePosition(inPosition);
}

void VFormObject_PopUpMenu::ChoosePosition(int32_t inPosition)
{
	const std::vector<VString> choices = GetChoices();
	if (inPosition < 1 || size_t(inPosition) > choices.size())
		return;
	// Must be read before the value is written; it tells a real change from choosing the same item
	// again.
	const int32_t before = GetSelectedPosition();
	if (StLanguageValue array; LoadArrayCell(fSource.Get(), array.Get())) {
		// The current element moves in the loaded cell, which then goes back to the source. If the
		// source refuses it, the method ends without event, edit notice or action.
		SetArrayCurrentElement(array.Get(), inPosition);
		if (fSource->SetValue(array.Get(), int32_t(fSource->GetOptionFlags() | VDataSource::kHandOver | VDataSource::kNotify)) != 0)
			return;
	} else if (IsPositionBound()) {
		SetLongValue(inPosition);
	} else if (IsReferenceBound()) {
		ObjectDescriptionRecord* record = GetRecord();
		const auto* list = static_cast<const VTree*>(GetEntryControlList(record->fEntryControl, kEntryControlChoiceListOffset));
		const VTreeItem* item = list ? list->PeekItem(inPosition) : nullptr;
		SetLongValue(item ? item->GetReference() : 0);
	} else if (fSource) {
		(void)fSource->SetString(choices[size_t(inPosition - 1)]);
	} else {
		SetLongValue(inPosition);
	}
	// The click is signalled even when the same item is chosen again; the edit notice needs a
	// changed position. Both come before the action, which thus finds the new value stored.
	SignalEvent(kFormEventClick);
	if (before != inPosition)
		NotifyEdited();
	if (saisierec* entry = GetSaisierec())
		entry->RunAction(this, GetAction());
	InvalidateWrittenValue();
}

VIObj VFormObject_PopUpMenu::MakeWidgetPaintObject() const
{
	VIObj object = VFormObject::MakeWidgetPaintObject();
	const std::vector<VString> choices = GetChoices();
	const int32_t position = GetSelectedPosition();
	object.fTitle = position > 0 ? choices[size_t(position - 1)] : VString();
	object.fValue = position;
	// Opening and closing the list both invalidate the object, so that this state gets redrawn.
	if (fPopUp)
		object.fMouseState = 1;
	return object;
}

void VFormObject_PopUpMenu::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	VIObj object = MakeWidgetPaintObject();
	(void)object.Draw(inContext, inFlags, nullptr);
}

void VFormObject_PopUpMenu::OpenPopUp()
{
	saisierec* entry = GetSaisierec();
	const std::vector<VString> choices = GetChoices();
	if (fPopUp || choices.empty())
		return;
	VWindowMgr& server = VWindowMgr::Get();
	VPoint origin;
	if (VWindow* window = entry ? entry->GetWindow() : nullptr)
		origin = { window->GetContentRect().fLeft, window->GetContentRect().fTop };
	const MacRect rect = GetWindowQDRect();
	// The list hangs from the object's bottom edge, at least 60 wide, with 2 added to the height
	// for the frame's line above and below the rows.
	const VRect frame = VRect::FromSize(origin.fX + rect.fLeft, origin.fY + rect.fBottom, std::max(60, rect.fRight - rect.fLeft), double(choices.size() * kPopUpRowHeight + 2));
	fPopUp = server.NewWindow(frame, frame, kPopUpLayer, entry ? entry->GetWindow() : nullptr);
	if (!fPopUp)
		return;
	fPopUp->SetStyle(kWindowPopupStyle | kWindowDropDownListStyle);
	// Set before DrawPopUp, which paints this row as the highlighted one; the content is drawn
	// before the window is shown.
	fHighlighted = GetSelectedPosition();
	DrawPopUp();
	server.ShowWindow(fPopUp, true);
	if (entry)
		(void)entry->SetDropDownListener(this);
	Invalidate();
}

void VFormObject_PopUpMenu::DrawPopUp()
{
	if (!fPopUp)
		return;
	std::unique_ptr<VImageGraphicContext> context = fPopUp->NewContentContext();
	const VRect bounds = { 0, 0, fPopUp->GetContentRect().GetWidth(), fPopUp->GetContentRect().GetHeight() };
	context->EraseRect(bounds, kWhiteColor);
	context->SetLineColor(kBlackColor);
	context->FrameRect(bounds);
	VIObj object = MakeWidgetPaintObject();
	GCVI_Handler* painter = object.fPainter ? object.fPainter : GetWidgetPainter(0);
	const VFont font = painter ? painter->RetainObjectFont(object, 1) : VFont::RetainStdFont(2);
	context->SetFont(font);
	const std::vector<VString> choices = GetChoices();
	for (size_t i = 0; i < choices.size(); ++i) {
		const VRect row = VRect::FromSize(1, 1 + double(i) * kPopUpRowHeight, bounds.GetWidth() - 2, kPopUpRowHeight);
		const bool highlighted = int32_t(i + 1) == fHighlighted;
		if (highlighted)
			context->EraseRect(row, VColor::FromRGB(0x000080));
		context->SetTextColor(highlighted ? kWhiteColor : kBlackColor);
		// The text is centred in its row and its baseline floored to a whole number: row top 21,
		// row height 20, line height 15 and ascent 11 give 21 + 2.5 + 11 = 34.5, so 34.
		context->DrawText(choices[i], { row.fLeft + 4, std::floor(row.fTop + (kPopUpRowHeight - font.GetLineHeight()) / 2 + font.GetAscent()) });
	}
	// The context is destroyed first, so no drawing is still open on the window when it is
	// presented.
	context.reset();
	fPopUp->InvalidateContent();
	fPopUp->Present();
}

void VFormObject_PopUpMenu::ClosePopUp()
{
	if (!fPopUp)
		return;
	VWindowMgr::Get().CloseWindow(fPopUp);
	fPopUp = nullptr;
	// Another object may have become the listener meanwhile; its registration is left alone.
	if (saisierec* entry = GetSaisierec(); entry && entry->GetDropDownListener() == this)
		(void)entry->SetDropDownListener(nullptr);
	Invalidate();
}

void VFormObject_PopUpMenu::PopUpClick(const VPoint& inGlobal)
{
	if (!fPopUp)
		return;
	const VRect content = fPopUp->GetContentRect();
	int32_t position = 0;
	// The frame's lines at top and bottom belong to no row. With rows 20 high, a click 45 below
	// the top gives 44 / 20 = 2, plus 1: the third row. Elsewhere the position stays 0 and the
	// list just closes.
	if (inGlobal.fX >= content.fLeft && inGlobal.fX < content.fRight && inGlobal.fY >= content.fTop + 1 && inGlobal.fY < content.fBottom - 1)
		position = int32_t((inGlobal.fY - content.fTop - 1) / kPopUpRowHeight) + 1;
	ClosePopUp();
	if (position >= 1)
		ChoosePosition(position);
}

void VFormObject_PopUpMenu::MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	VFormObject::MouseDown(inX, inY, inModifiers, inClickCount);
	OpenPopUp();
}

// The list stays open when the button is released; the choice comes with a later PopUpClick.
void VFormObject_PopUpMenu::MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers) { VFormObject::MouseUp(inX, inY, inModifiers); }

int32_t VFormObject_PopUpMenu::KeyDown(uint32_t inKey, uint32_t)
{
	// Space opens the list; the arrows move the choice; Escape closes an open list.
	const int32_t count = int32_t(GetChoices().size());
	if (inKey == 27 && IsPopUpOpen()) {
		ClosePopUp();
		return kKeyHandled;
	}
	if (inKey == ' ') {
		OpenPopUp();
		return kKeyHandled;
	}
	if (inKey == kKeyDownArrow || inKey == kKeyUpArrow) {
		// With nothing chosen, the down arrow gives 1, the first item. A step past either end
		// changes nothing, yet the key still counts as handled.
		const int32_t position = GetSelectedPosition() + (inKey == kKeyDownArrow ? 1 : -1);
		if (position >= 1 && position <= count)
			ChoosePosition(position);
		return kKeyHandled;
	}
	return kKeyNotHandled;
}

// The list closes without a choice, and the loss of focus is never refused.
bool VFormObject_PopUpMenu::OnFocusLost()
{
	ClosePopUp();
	return true;
}

void VFormObject_PopUpMenu::GetDescriptionJSONBase(VJSONObject& ioJSON) const
{
	VFormObject::GetDescriptionJSONBase(ioJSON);
	// Written as the position whatever the object is bound to, 0 when nothing is chosen.
	ioJSON.SetProperty(VString("value"), VJSONValue(sLONG(GetSelectedPosition())));
}
