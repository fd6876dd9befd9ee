#include "forms/objects/VFormObject_Control.h"

#include "forms/actions/StandardActions.h"
#include "forms/actions/VQzUIState.h"
#include "forms/context/VFormContext.h"
#include "forms/datasources/VDataSource.h"
#include "forms/datasources/VDataSource_array.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/editors/ControlArrayAccess.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/text/StyledEntryText.h"
#include "forms/objects/text/VFormObjectTextEdit_ContextMenu.h"
#include "forms/objects/text/VQzTextFilterDelegate.h"
#include "language/values/LanguageConversions.h"
#include "language/values/LanguageValue.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/DisplayFormats.h"
#include "runtime/formats/FormatCharacters.h"
#include "runtime/memory/IEntryControlList.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/painters/GCVI_Handler.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VJSONObject.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VScrap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace ulmo;

namespace {

constexpr uint32_t kKeyTab = 9;
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEnter = 3;

bool IsNumberCellKind(uBYTE inKind)
{
	return inKind == lkReal || inKind == lkInteger || inKind == lkLongInteger || inKind == lkInt64;
}

std::string ShortestNumber(double inValue)
{
	char text[40];
	// Whole numbers are written in full ("%g" alone gives 40 as "4e+01").
	if (std::isfinite(inValue) && inValue == std::trunc(inValue) && std::fabs(inValue) < 1e15) {
		std::snprintf(text, sizeof(text), "%.0f", inValue == 0 ? 0.0 : inValue);
		return text;
	}
	for (int digits = 1; digits <= 17; ++digits) {
		std::snprintf(text, sizeof(text), "%.*g", digits, inValue);
		if (std::strtod(text, nullptr) == inValue)
			break;
	}
	return text;
}

// A number through its display format: written with the format's decimal point, then
// through the language's number formats (sections, placeholders, named and special formats).
VString FormatNumberText(double inValue, const VString& inFormat)
{
	VString text(ShortestNumber(inValue).c_str());
	const UniChar point = GetFormatDecimalPoint();
	if (point != '.')
		text.ExchangeAll(UniChar('.'), point);
	FormatNumberInCurrentContext(text, inFormat, &inValue);
	return text;
}

// "text for true;text for false"; a format without ";" is the text for true.
VString FormatBooleanText(bool inValue, const VString& inFormat)
{
	const VIndex semicolon = inFormat.FindUniChar(';');
	if (inValue)
		return semicolon ? inFormat.GetSubString(1, semicolon - 1) : inFormat;
	return semicolon ? inFormat.GetSubString(semicolon + 1, inFormat.GetLength() - semicolon) : VString();
}

bool ParseNumber(const VString& inText, double& outValue)
{
	std::string text = inText.ToUTF8();
	size_t first = text.find_first_not_of(' ');
	if (first == std::string::npos)
		return false;
	const char* begin = text.c_str() + first;
	char* end = nullptr;
	outValue = std::strtod(begin, &end);
	while (end && *end == ' ')
		++end;
	return end != begin && end && *end == 0 && std::isfinite(outValue);
}

bool ListHolds(const VTree* inList, const VString& inText)
{
	for (int32_t i = 1; inList && i <= inList->GetCount(); ++i)
		if (const VTreeItem* item = inList->PeekItem(i); item && item->GetTextRef() == inText)
			return true;
	return false;
}

} // namespace

VString FormatValueAsPlainText(const LanguageValue& inCell)
{
	switch (inCell.fKind) {
		case lkUndefined: return VString();
		case lkBoolean: {
			bool value = false;
			(void)LanguageValueToBoolean(inCell, &value, false);
			return VString(value ? "True" : "False");
		}
		case lkReal: {
			double value = 0;
			(void)LanguageValueToReal(inCell, &value, false);
			return VString(ShortestNumber(value).c_str());
		}
		case lkInteger:
		case lkLongInteger:
		case lkInt64: {
			int64_t value = 0;
			(void)LanguageValueToInt64(inCell, &value, false);
			return VString(std::to_string(value).c_str());
		}
		// Dates and times as they are typed: the system's date order with a full year, and
		// hours, minutes and seconds.
		case lkDate: {
			DateFields date{ CellGet<sWORD>(&inCell, kDateDayOffset), CellGet<sWORD>(&inCell, kDateMonthOffset), CellGet<sWORD>(&inCell, kDateYearOffset) };
			VString text;
			FormatDateWithTime(date, 0, 7, text);
			return text;
		}
		case lkTime: {
			VString text;
			FormatDurationText(sLONG8(CellGet<int32_t>(&inCell, kValueOffset)) * 1000, 1, text);
			return text;
		}
		default: {
			VString text;
			(void)LanguageValueToString(inCell, text);
			return text;
		}
	}
}

VFormObject_Control::VFormObject_Control(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormObject(inContext, inDescription, inPage, inSource)
{}

VFormObject_Control::~VFormObject_Control()
{
	delete fArraySource;
	VIMEManager::Get().RemoveClient(this);
	// The view calls the delegate: it goes first.
	fView.reset();
}

bool VFormObject_Control::IsPassword() const { return IsInput() && GetFontName() == "%password"; }

bool VFormObject_Control::IsStyledText() const
{
	ObjectDescriptionRecord* record = GetRecord();
	return IsInput() && !IsPassword() && record && (record->fOptions & kObjectOptionStyledText) != 0;
}

// --- Value

bool VFormObject_Control::LoadValueCell(LanguageValue& outCell) const
{
	return fSource && fSource->GetValue(outCell) == 0;
}

int32_t VFormObject_Control::GetLongValue() const
{
	if (!fSource)
		return fLocalValue;
	StLanguageValue cell;
	if (!LoadValueCell(cell.Get()))
		return 0;
	int32_t value = 0;
	return LanguageValueToLong(cell.Get(), &value, true) ? value : 0;
}

void VFormObject_Control::SetLongValue(int32_t inValue)
{
	int16_t length = 0;
	if (fSource && fSource->GetKind(&length) == lkBoolean)
		(void)fSource->SetBoolean(inValue != 0); // a check box on a boolean field or variable
	else if (fSource)
		(void)fSource->SetLong(inValue);
	else
		fLocalValue = inValue;
	Invalidate();
}

VString VFormObject_Control::GetPlainText() const
{
	if (!fSource)
		return fLocalText;
	StLanguageValue cell;
	return LoadValueCell(cell.Get()) ? FormatValueAsPlainText(cell.Get()) : VString();
}

VString VFormObject_Control::GetDisplayText() const
{
	if (fView)
		return fView->GetText();
	if (!fSource)
		return IsStyledText() ? GetStyledPlainText(fLocalText) : fLocalText;
	if (IsStyledText())
		return GetStyledPlainText(ReadStyledValueText(*fSource));
	StLanguageValue cell;
	if (!LoadValueCell(cell.Get()))
		return VString();
	return FormatCellForDisplay(cell.Get(), false);
}

VString VFormObject_Control::FormatCellForDisplay(const LanguageValue& inCell, bool inIgnoreFormat) const
{
	ObjectDescriptionRecord* record = GetRecord();
	const FormatField* format = record && record->fParts ? record->fParts->fFormat.get() : nullptr;
	// "!" asks for the value unformatted.
	if (!format || inIgnoreFormat || (!format->fIsRecord && format->fText == "!"))
		return FormatValueAsPlainText(inCell);
	const sLONG blank = format->fBlankIfNull ? 100 : 0;
	const LanguageValue& cell = inCell;
	switch (cell.fKind) {
		case lkDate:
			if (format->fIsRecord && format->fKind == kFormatKindDate) {
				DateFields date{ CellGet<sWORD>(&cell, kDateDayOffset), CellGet<sWORD>(&cell, kDateMonthOffset), CellGet<sWORD>(&cell, kDateYearOffset) };
				VString text;
				FormatDateWithTime(date, 0, format->fCode + blank, text);
				return text;
			}
			break;
		case lkTime:
			if (format->fIsRecord && format->fKind == kFormatKindTime) {
				VString text;
				FormatDurationText(sLONG8(CellGet<int32_t>(&cell, kValueOffset)) * 1000, format->fCode + blank, text);
				return text;
			}
			break;
		case lkBoolean:
			if (!format->fIsRecord && !format->fText.IsEmpty()) {
				bool value = false;
				(void)LanguageValueToBoolean(cell, &value, false);
				return FormatBooleanText(value, format->fText);
			}
			break;
		default:
			if (format->fIsRecord || format->fText.IsEmpty())
				break;
			if (IsNumberCellKind(cell.fKind)) {
				double value = 0;
				(void)LanguageValueToReal(cell, &value, false);
				return FormatNumberText(value, format->fText);
			}
			if (cell.fKind == lkUnicodeText || cell.fKind == lkTextHandle || cell.fKind == lkPascalText || cell.fKind == lkFixedPascalText) {
				VString text = FormatValueAsPlainText(cell);
				ApplyNumberMask(text, format->fText);
				return text;
			}
			break;
	}
	return FormatValueAsPlainText(cell);
}

bool VFormObject_Control::IsNumericTarget() const
{
	if (!fSource)
		return false;
	StLanguageValue cell;
	if (LoadValueCell(cell.Get()) && cell->fKind != lkUndefined)
		return IsNumberCellKind(cell->fKind);
	ObjectDescriptionRecord* record = GetRecord();
	return record && (record->fValueKind == kValueKindReal || record->fValueKind == kValueKindLong);
}

uBYTE VFormObject_Control::GetDateTimeTargetKind() const
{
	if (!fSource)
		return 0;
	StLanguageValue cell;
	if (LoadValueCell(cell.Get()) && cell->fKind != lkUndefined)
		return cell->fKind == lkDate || cell->fKind == lkTime ? cell->fKind : 0;
	ObjectDescriptionRecord* record = GetRecord();
	if (!record)
		return 0;
	return record->fValueKind == kValueKindDate ? lkDate : record->fValueKind == kValueKindTime ? lkTime : 0;
}

bool VFormObject_Control::ValidateEntry(const VString& inText, VString* outWhy) const
{
	auto refuse = [&](const char* inWhy) {
		if (outWhy)
			*outWhy = VString(inWhy);
		return false;
	};
	ObjectDescriptionRecord* record = GetRecord();
	EntryControlFields fields = GetEntryControlFields(record ? record->fEntryControl : nullptr);
	const uBYTE dateTimeKind = GetDateTimeTargetKind();
	if (dateTimeKind == lkDate && !inText.IsEmpty()) {
		DateFields date;
		ParseDateText(inText, date);
		if (IsEmptyDate(date))
			return refuse("not a date");
	} else if (dateTimeKind == lkTime && !inText.IsEmpty()) {
		sLONG seconds = 0;
		if (!ParseTimeText(inText, seconds))
			return refuse("not a time");
	} else if (IsNumericTarget()) {
		double value = 0;
		if (!inText.IsEmpty() && !ParseNumber(inText, value))
			return refuse("not a number");
		if (fields.fMinimum.fKind == 1 && value < fields.fMinimum.fNumber)
			return refuse("below the minimum");
		if (fields.fMaximum.fKind == 1 && value > fields.fMaximum.fNumber)
			return refuse("above the maximum");
	}
	if (record && record->fEntryControl) {
		const auto* required = static_cast<const VTree*>(GetEntryControlList(record->fEntryControl, kEntryControlRequiredListOffset));
		if (required && required->GetCount() > 0 && !ListHolds(required, inText))
			return refuse("not in the required list");
		const auto* excluded = static_cast<const VTree*>(GetEntryControlList(record->fEntryControl, kEntryControlExcludedListOffset));
		if (ListHolds(excluded, inText))
			return refuse("in the excluded list");
	}
	return true;
}

VString VFormObject_Control::GetEntryText() const
{
	if (!fView)
		return VString();
	if (IsStyledText())
		return GetStyledStorageText(*fView, false);
	VString entered;
	if (fFilterDelegate)
		(void)fFilterDelegate->ExtractEnteredText(fView->GetText(), entered);
	else
		entered = fView->GetText();
	return entered;
}

int32_t VFormObject_Control::GetCaret() const
{
	sLONG start = 0, end = 0;
	if (fView)
		fView->GetSelection(start, end);
	return end;
}

void VFormObject_Control::GetSelection(int32_t& outStart, int32_t& outEnd) const
{
	if (!fView) {
		outStart = -1;
		outEnd = -2;
		return;
	}
	sLONG start = 0, end = 0;
	fView->GetSelection(start, end);
	fView->RangeToUniform(start, end);
	outStart = std::min(start, end) + 1;
	outEnd = std::max(start, end) + 1;
}

void VFormObject_Control::SelectRange(int32_t inStart, int32_t inEnd)
{
	if (!fView)
		return;
	fView->SetSelection(inStart - 1, inEnd < 0 ? -1 : inEnd - 1);
	Invalidate();
}

VEntryFilterMask* VFormObject_Control::GetEntryFilterObject() const
{
	return fFilterDelegate ? fFilterDelegate->RetainMask() : nullptr;
}

std::vector<uint32_t> VFormObject_Control::GetFormKeys() const
{
	if (fView && fView->IsMultiLine())
		return { kKeyTab };
	return { kKeyTab, kKeyReturn, kKeyEnter };
}

bool VFormObject_Control::ComputeBestSize(int16_t& outWidth, int16_t& outHeight)
{
	if (!IsInput())
		return VFormObject::ComputeBestSize(outWidth, outHeight);
	// Measured by a view of its own, as the text would be laid out; a password measures empty.
	VStyledTextEditView view;
	const VFont font = GetEntryFont();
	view.SetTextFont(font);
	view.SetProperty(VStyledTextEditView::kPropertyPassword, IsPassword());
	view.SetFilteredText(IsPassword() ? VString() : GetDisplayText(), false);
	double width = 0, height = 0;
	view.GetTextBoxSize(width, height);
	if (view.GetText().IsEmpty())
		width = 0;
	outWidth = int16_t(std::min(32000.0, std::ceil(width) + 6));
	outHeight = int16_t(std::ceil(std::max(height, font.GetLineHeight())) + 4);
	return true;
}

bool VFormObject_Control::CommitEntry()
{
	if (!fView)
		return true;
	const VString entered = GetEntryText();
	if (entered == fBufferAtStart)
		return true;
	// A styled BLOB takes the RTF's UTF-16 bytes, unvalidated and without an event.
	if (IsStyledText() && fSource) {
		int16_t length = 0;
		if (fSource->GetKind(&length) == lkBlob) {
			if (CommitStyledBlob(*fSource, *fView) != 0)
				return false;
			fBufferAtStart = entered;
			Invalidate();
			return true;
		}
	}
	if (!ValidateEntry(entered))
		return false;
	int32_t result = 0;
	const uBYTE dateTimeKind = GetDateTimeTargetKind();
	if (!fSource) {
		fLocalText = entered;
	} else if (dateTimeKind == lkDate) {
		DateFields date;
		ParseDateText(entered, date);
		result = fSource->SetDateFields(date);
	} else if (dateTimeKind == lkTime) {
		sLONG seconds = 0;
		(void)ParseTimeText(entered, seconds);
		result = fSource->SetTime(seconds);
	} else if (IsNumericTarget()) {
		double value = 0;
		(void)ParseNumber(entered, value);
		result = fSource->SetReal(value);
	} else {
		result = fSource->SetString(entered);
	}
	if (result != 0)
		return false;
	fBufferAtStart = entered;
	NotifyEdited();
	Invalidate();
	return true;
}

void VFormObject_Control::DataSourceChanged()
{
	// An untouched entry follows its value.
	if (fView && GetEntryText() == fBufferAtStart)
		OpenEditView();
	VFormObject::DataSourceChanged();
}

void VFormObject_Control::TriggerAction()
{
	if (IsCheckBox()) {
		ObjectDescriptionRecord* record = GetRecord();
		const bool threeState = record && (record->fOptions & kObjectOptionThreeState) != 0;
		const int32_t value = GetLongValue();
		SetLongValue(threeState ? (value + 1) % 3 : (value == 0 ? 1 : 0));
	} else if (IsRadioButton()) {
		SetLongValue(1);
		ClearRadioGroupSiblings(*this);
	}
	SignalEvent(kFormEventClick);
	if (!IsInput() && (IsCheckBox() || IsRadioButton()))
		NotifyEdited();
	if (saisierec* entry = GetSaisierec())
		entry->RunAction(this, GetAction());
}

// --- Array source

VDataSource_array* VFormObject_Control::AcquireArraySource() const
{
	if (!fArraySource)
		fArraySource = new VDataSource_array(fSource.Get());
	++fArrayUsers;
	return fArraySource;
}

void VFormObject_Control::ReleaseArraySource() const
{
	if (!fArraySource)
		return;
	if (fArrayUsers-- <= 1) {
		delete fArraySource; // writes back what changed
		fArraySource = nullptr;
		fArrayUsers = 0;
	} else {
		(void)fArraySource->Flush();
	}
}

// --- Drawing

VIObj VFormObject_Control::MakeWidgetPaintObject() const
{
	VIObj object = VFormObject::MakeWidgetPaintObject();
	if (!IsInput()) {
		object.fValue = GetLongValue();
		if (fPressed && fInside)
			object.fMouseState = 1;
	}
	return object;
}

void VFormObject_Control::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	VIObj object = MakeWidgetPaintObject();
	if (!IsInput()) {
		(void)object.Draw(inContext, inFlags, nullptr);
		return;
	}
	GCVI_Handler* painter = object.fPainter ? object.fPainter : GetWidgetPainter(0);
	if (!painter)
		return;
	// The frame and its background, then the text inside.
	const VRect rect = object.GetRect();
	inContext.SaveState();
	if (object.fUseDefaultBack)
		inContext.EraseRect(rect, kWhiteColor);
	inContext.RestoreState();
	GCVI_Handler::DrawObject(*painter, inContext, object, inFlags);
	VFont font = painter->RetainObjectFont(object, 1);
	if (fView) {
		// Editing: the view draws the text, its selection, preedit and caret.
		fView->SetTextFont(font);
		fView->SetTextBox(GetEntryTextBox(font));
		fView->SetTextForeColor(fEnabled ? kBlackColor : VColor::FromRGB(0x808080));
		inContext.SaveState();
		inContext.ClipRect(rect);
		fView->DrawText(inContext, HasFocus());
	} else {
		// A password shows nothing without its view: not even how long it is.
		VString text = IsPassword() ? VString() : GetDisplayText();
		const bool placeholder = text.IsEmpty() && !IsPassword() && GetRecord() && GetRecord()->fParts && !GetRecord()->fParts->fPlaceholder.IsEmpty();
		if (placeholder)
			text = GetRecord()->fParts->fPlaceholder;
		inContext.SaveState();
		inContext.ClipRect(rect);
		inContext.SetFont(font);
		inContext.SetTextColor(placeholder ? VColor::FromRGB(0x808080) : (fEnabled ? kBlackColor : VColor::FromRGB(0x808080)));
		const double ascent = font.GetAscent();
		const double baseline = std::floor(rect.fTop + (rect.GetHeight() - font.GetLineHeight()) / 2 + ascent);
		double left = rect.fLeft + 3;
		if (object.fTextAlign == 9)
			left = rect.fRight - 3 - font.GetTextWidth(text);
		else if (object.fTextAlign == 11)
			left = std::floor(rect.fLeft + (rect.GetWidth() - font.GetTextWidth(text)) / 2);
		if (IsStyledText() && !placeholder && !text.IsEmpty())
			DrawStyledValue(inContext, fSource ? ReadStyledValueText(*fSource) : fLocalText, font, GetEntryTextBox(font), fEnabled ? kBlackColor : VColor::FromRGB(0x808080), IsMultiLineEntry(font));
		else if (!text.IsEmpty())
			inContext.DrawText(text, { left, baseline });
	}
	inContext.RestoreState();
}

// --- Focus

VFont VFormObject_Control::GetEntryFont() const
{
	VIObj object = MakeWidgetPaintObject();
	GCVI_Handler* painter = object.fPainter ? object.fPainter : GetWidgetPainter(0);
	return painter ? painter->RetainObjectFont(object, 1) : VFont();
}

bool VFormObject_Control::IsMultiLineEntry(const VFont& inFont) const
{
	ObjectDescriptionRecord* record = GetRecord();
	const uint8_t mode = record ? record->fMultiline : 0;
	if (mode == 1 || mode == 2)
		return mode == 1;
	return double(fRect.fBottom - fRect.fTop) >= 1.5 * inFont.GetLineHeight();
}

VRect VFormObject_Control::GetEntryTextBox(const VFont& inFont) const
{
	const double lineHeight = inFont.GetLineHeight();
	// Several lines: the box less 3 points of margin; one line, as the unfocused text sits:
	// 3 points in, centred vertically.
	if (IsMultiLineEntry(inFont))
		return { double(fRect.fLeft) + 3, double(fRect.fTop) + 2, std::max(double(fRect.fLeft) + 3, double(fRect.fRight) - 3), std::max(double(fRect.fTop) + 2 + lineHeight, double(fRect.fBottom) - 2) };
	const double left = double(fRect.fLeft) + 3, right = std::max(left, double(fRect.fRight) - 3);
	const double top = std::floor(double(fRect.fTop) + (double(fRect.fBottom - fRect.fTop) - lineHeight) / 2);
	return { left, top, right, top + lineHeight };
}

void VFormObject_Control::OpenEditView()
{
	fView.reset();
	fFilterDelegate.reset();
	fView = std::make_unique<VStyledTextEditView>();
	const VFont font = GetEntryFont();
	fView->SetTextFont(font);
	fView->SetProperty(VStyledTextEditView::kPropertyMultiLine, !IsPassword() && IsMultiLineEntry(font));
	fView->SetTextBox(GetEntryTextBox(font));
	fView->SetProperty(VStyledTextEditView::kPropertyPassword, IsPassword());
	fView->SetEditable(GetObjectType() != 1);
	const VString plain = GetPlainText();
	ObjectDescriptionRecord* record = GetRecord();
	const VString filter = record && record->fParts ? record->fParts->fEntryFilter : VString();
	if (IsStyledText()) {
		fView->SetProperty(VStyledTextEditView::kPropertyStyled, true);
		LoadStyledEntryText(*fView, fSource ? ReadStyledValueText(*fSource) : fLocalText);
		fView->SelectAll();
	} else if (!filter.IsEmpty()) {
		fFilterDelegate = std::make_unique<VQzTextFilterDelegate>();
		const VString templateText = fFilterDelegate->SetFilter(filter, fContext ? fContext->GetLanguageContext() : nullptr, IsNumericTarget() ? kFormatKindNumber : 2);
		fView->SetFilterDelegate(fFilterDelegate.get());
		VRefPtr<VEntryFilterMask> mask(fFilterDelegate->RetainMask(), false);
		VString shown;
		mask->LayOutValue(plain, shown, 0, true);
		if (mask->HasTemplate()) {
			fView->SetFilteredText(shown.IsEmpty() ? templateText : shown, true);
		} else {
			fView->SetFilteredText(shown, false);
			fView->SelectAll();
		}
	} else {
		fView->SetFilteredText(plain, false);
		fView->SelectAll();
	}
	fView->ClearUndo();
	fBufferAtStart = GetEntryText();
	fView->SetListener(this);
	// No composition in a password.
	if (IsPassword())
		VIMEManager::Get().RemoveClient(this);
	else
		VIMEManager::Get().SetClient(this);
}

void VFormObject_Control::IMESetMarkedText(const VString& inText, sLONG inCursor)
{
	if (!fView || !fView->IsEditable())
		return;
	fView->SetMarkedText(inText, inCursor);
	Invalidate();
}

void VFormObject_Control::IMECommitText(const VString& inText)
{
	if (!fView)
		return;
	(void)fView->CommitMarkedText(inText);
	Invalidate();
}

void VFormObject_Control::StyledTextChanged()
{
	SignalEvent(kFormEventAfterEdit);
}

void VFormObject_Control::OnFocusGained()
{
	// A focused input that is not enterable still selects and copies its text in a
	// read-only view; a password's has nothing to give.
	if (!IsInput() || (GetObjectType() == 1 && IsPassword()))
		return;
	OpenEditView();
	Invalidate();
}

bool VFormObject_Control::OnFocusLost()
{
	if (!fView)
		return true;
	if (!CommitEntry())
		return false;
	VIMEManager::Get().RemoveClient(this);
	fView.reset();
	fFilterDelegate.reset();
	fSelecting = false;
	Invalidate();
	return true;
}

// --- Mouse and keys

void VFormObject_Control::MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	VFormObject::MouseDown(inX, inY, inModifiers, inClickCount);
	fPressed = !IsInput();
	fInside = true;
	if (IsInput()) {
		if (inClickCount == 1)
			SignalEvent(kFormEventClick);
		// The caret goes to the character nearest to the click; two select a word, three
		// the text.
		if (fView) {
			fView->GetSelection(fClickSelection[0], fClickSelection[1]);
			fView->SetTextBox(GetEntryTextBox(fView->GetTextFont()));
			fView->DoClick({ double(inX), double(inY) }, inClickCount, (inModifiers & kShiftKey) != 0);
			fSelecting = true;
		}
	}
	Invalidate();
}

void VFormObject_Control::MouseMove(int16_t inX, int16_t inY)
{
	if (fSelecting && fView) {
		fView->DoDrag({ double(inX), double(inY) });
		Invalidate();
	}
	if (fPressed) {
		const bool inside = ContainsPoint(inX, inY);
		if (inside != fInside) {
			fInside = inside;
			Invalidate();
		}
	}
	VFormObject::MouseMove(inX, inY);
}

void VFormObject_Control::MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers)
{
	const bool click = fPressed && ContainsPoint(inX, inY) && !IsInactive();
	fPressed = false;
	// A click or drag in the text that moved the selection: onSelectionChange, once.
	if (fSelecting && fView) {
		sLONG start = 0, end = 0;
		fView->GetSelection(start, end);
		if (start != fClickSelection[0] || end != fClickSelection[1])
			SignalEvent(kFormEventSelectionChange);
	}
	fSelecting = false;
	VFormObject::MouseUp(inX, inY, inModifiers);
	if (click)
		TriggerAction();
	Invalidate();
}

int32_t VFormObject_Control::KeyDown(uint32_t inKey, uint32_t inModifiers)
{
	if (!IsInput()) {
		// Space presses a focused button.
		if (inKey == ' ') {
			TriggerAction();
			return kKeyHandled;
		}
		return kKeyNotHandled;
	}
	if (inKey == kKeyTab) {
		if (!CommitEntry())
			return kKeyHandled; // the entry stays with its text and the focus
		return (inModifiers & kShiftKey) ? kKeyGotoPrevious : kKeyGotoNext;
	}
	if (!fView)
		return kKeyNotHandled;
	Invalidate();
	// Return breaks a line of a multi-line entry; elsewhere it, and Enter, commit.
	if ((inKey == kKeyReturn && !fView->IsMultiLine()) || inKey == kKeyEnter) {
		(void)CommitEntry();
		return kKeyHandled;
	}
	return fView->DoKey(inKey, inModifiers) ? kKeyHandled : kKeyNotHandled;
}

bool VFormObject_Control::DoEditCommand(EFormEditCommand inCommand)
{
	if (!IsInput() || !fView)
		return false;
	VString text;
	VScrap& scrap = VScrap::GetPublicScrap();
	switch (inCommand) {
		case EFormEditCommand::kCut:
		case EFormEditCommand::kCopy:
			// A password's text never reaches the clipboard (the view gives none).
			if (inCommand == EFormEditCommand::kCut ? !fView->CutSelection(text) : !fView->CopySelection(text))
				return false;
			scrap.SetText(text);
			break;
		case EFormEditCommand::kPaste:
			if (!scrap.GetText(text))
				return false;
			(void)fView->TypeText(text);
			break;
		case EFormEditCommand::kClear:
			if (!fView->HasSelection())
				fView->SelectAll();
			(void)fView->DeleteText(true);
			break;
		case EFormEditCommand::kSelectAll: fView->SelectAll(); break;
		case EFormEditCommand::kUndo: (void)fView->Undo(); break;
		case EFormEditCommand::kRedo: (void)fView->Redo(); break;
	}
	Invalidate();
	return true;
}

namespace {

struct FormEditAction {
	const VString* fName;
	EFormEditCommand fCommand;
};

constexpr FormEditAction kFormEditActions[] = {
	{ &StandardActions::kActionCut, EFormEditCommand::kCut },
	{ &StandardActions::kActionCopy, EFormEditCommand::kCopy },
	{ &StandardActions::kActionPaste, EFormEditCommand::kPaste },
	{ &StandardActions::kActionClear, EFormEditCommand::kClear },
	{ &StandardActions::kActionSelectAll, EFormEditCommand::kSelectAll },
	{ &StandardActions::kActionUndo, EFormEditCommand::kUndo },
	{ &StandardActions::kActionRedo, EFormEditCommand::kRedo },
};

} // namespace

bool VFormObject_Control::HandleAction(const VString& inAction)
{
	if (!IsInput() || !fView)
		return VFormObject::HandleAction(inAction);
	for (const FormEditAction& edit : kFormEditActions)
		if (inAction == *edit.fName)
			return DoEditCommand(edit.fCommand);
	return VFormObject::HandleAction(inAction);
}

void VFormObject_Control::UpdateActionStates(VQzActionUIStateCollection& ioCollection)
{
	if (!IsInput() || !fView || !HasFocus())
		return;
	const bool editable = fView->IsEditable() && GetObjectType() == 0 && !IsInactive();
	const bool selection = fView->HasSelection();
	VString text, scrapText;
	fView->GetText(text);
	const bool pastable = VScrap::GetPublicScrap().GetText(scrapText);
	for (const FormEditAction& edit : kFormEditActions) {
		if (ioCollection.Find(*edit.fName) == ioCollection.end())
			continue;
		bool enabled = false;
		switch (edit.fCommand) {
			case EFormEditCommand::kCopy: enabled = selection && !IsPassword(); break;
			case EFormEditCommand::kCut: enabled = selection && editable && !IsPassword(); break;
			case EFormEditCommand::kClear: enabled = editable && !text.IsEmpty(); break;
			case EFormEditCommand::kPaste: enabled = editable && pastable; break;
			case EFormEditCommand::kSelectAll: enabled = !text.IsEmpty(); break;
			case EFormEditCommand::kUndo: enabled = editable && fView->CanUndo(); break;
			case EFormEditCommand::kRedo: enabled = editable && fView->CanRedo(); break;
		}
		ioCollection.SetActionEnabled(*edit.fName, enabled);
	}
}

VFormObjectTextEdit_ContextMenu* VFormObject_Control::GetContextMenu()
{
	if (!IsInput())
		return nullptr;
	if (!fContextMenu)
		fContextMenu = std::make_unique<VFormObjectTextEdit_ContextMenu>(this);
	return fContextMenu.get();
}

bool VFormObject_Control::ShowContextMenu(const VPoint& inWindowPoint)
{
	VFormObjectTextEdit_ContextMenu* menu = GetContextMenu();
	if (!menu || !fView)
		return false;
	menu->RunMenu(inWindowPoint, GetObjectType() == 1 || IsInactive() || !fView->IsEditable());
	Invalidate();
	return true;
}

void VFormObject_Control::GetDescriptionJSONBase(VJSONObject& ioJSON) const
{
	VFormObject::GetDescriptionJSONBase(ioJSON);
	if (IsInput()) {
		// A password's text stays out of every description.
		if (!IsPassword())
			ioJSON.SetPropertyAsString(VString("value"), GetDisplayText());
	} else {
		ioJSON.SetProperty(VString("value"), VJSONValue(sLONG(GetLongValue())));
	}
}
