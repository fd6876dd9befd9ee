/*
 * Carries a control's value in both directions. Reads load the data source into a language cell,
 * which then becomes a number, plain text or formatted text; writes come from clicks through
 * TriggerAction and from typed text through StoreEnteredText, which validates first. When there is
 * no data source, fLocalValue and fLocalText hold the value instead. The kind of the current
 * value, or the description's kind when that value is undefined, decides how typed text is parsed.
 * The mouse handlers track a press in fPressed and fInside, which painting reads back.
 */
#include "forms/objects/VFormObject_Control.h"

#include "database/access/VDBTableContext.h"
#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "language/datasources/VDataSource_field_qbe.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/editors/ControlArrayAccess.h"
#include "forms/entry/EnteredText.h"
#include "forms/entry/RecordMessages.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/text/StyledEntryText.h"
#include "values/tokens/TokenFormat.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace ulmo;

namespace {

bool IsNumberCellKind(uBYTE inKind)
{
	return inKind == lkReal || inKind == lkInteger || inKind == lkLongInteger || inKind == lkInt64;
}

std::string ShortestNumber(double inValue)
{
	char text[40];
	// Whole numbers are written in full ("%g" alone gives 40 as "4e+01").
	if (std::isfinite(inValue) && inValue == std::trunc(inValue) && std::fabs(inValue) < 1e15) {
		// Negative zero is replaced by 0.0, since "%.0f" would write it as "-0".
		std::snprintf(text, sizeof(text), "%.0f", inValue == 0 ? 0.0 : inValue);
		return text;
	}
	// Precision grows until the text reads back as the same double: 0.25 fails as "0.2" and stops
	// at "0.25". Seventeen significant digits are enough for any finite double, so the last try is
	// exact.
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
	// Positions count from 1, and 0 means no semicolon. In "Yes;No" the semicolon is at 4: true
	// takes 3 characters from position 1, false takes 6 - 4 = 2 characters from position 5.
	const VIndex semicolon = inFormat.FindUniChar(';');
	if (inValue)
		return semicolon ? inFormat.GetSubString(1, semicolon - 1) : inFormat;
	return semicolon ? inFormat.GetSubString(semicolon + 1, inFormat.GetLength() - semicolon) : VString();
}

// Accepts one finite number with optional spaces around it: " 12 " gives 12, while "12a", an empty
// text and "1e999" (infinite) are refused. A refused text may still have changed outValue, except
// an empty or blank one, which returns before the parse.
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

// A null list holds nothing, so ValidateEntry can pass a missing excluded list without testing it.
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
			// The seconds are widened to 64 bits before the multiplication: above 2,147,483
			// seconds the milliseconds no longer fit in 32 bits.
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
	// Deleted whatever fArrayUsers says, so a pointer obtained from AcquireArraySource must not be
	// used after the control is gone.
	delete fArraySource;
}

bool VFormObject_Control::IsPassword() const { return IsInput() && GetFontName() == "%password"; }

// A password input is never styled, even when its description carries the styled text option.
bool VFormObject_Control::IsStyledText() const
{
	ObjectDescriptionRecord* record = GetRecord();
	return IsInput() && !IsPassword() && record && (record->fOptions & kObjectOptionStyledText) != 0;
}

// --- Value

bool VFormObject_Control::LoadValueCell(LanguageValue& outCell) const
{
	// Data source calls return 0 for success, the same convention StoreEnteredText tests after a
	// write.
	return fSource && fSource->GetValue(outCell) == 0;
}

// With a data source, a value that cannot be read and one that does not convert both give 0, so
// the caller cannot tell them from a stored 0.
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
	InvalidateWrittenValue();
}

VString VFormObject_Control::GetPlainText() const
{
	if (!fSource)
		return fLocalText;
	// A null number is entered from an empty text (its cell reads 0): a 0 typed is a change.
	if (IsNumericTarget() && fSource->HoldsNull())
		return VString();
	StLanguageValue cell;
	return LoadValueCell(cell.Get()) ? FormatValueAsPlainText(cell.Get()) : VString();
}

VString VFormObject_Control::GetDisplayText() const
{
	if (!fSource)
		return IsStyledText() ? GetStyledPlainText(fLocalText) : fLocalText;
	// Styled text is read directly from the source and reduced to its plain text; it does not pass
	// through FormatCellForDisplay, so the display format has no effect on it.
	if (IsStyledText())
		return GetStyledPlainText(ReadStyledValueText(*fSource));
	StLanguageValue cell;
	if (!LoadValueCell(cell.Get()))
		return VString();
	return FormatCellForDisplay(cell.Get(), false);
}

void VFormObject_Control::SetFormatPascal(const uint8_t* inFormat)
{
	ObjectDescriptionRecord* record = GetRecord();
	if (!record || !record->fParts || !inFormat)
		return;
	auto format = std::make_unique<FormatField>();
	// A length byte of 4 followed by a zero byte marks a format given by number rather than by
	// text: byte 3 is its code and byte 4, the last one within the length, its kind. Anything else
	// is taken as UTF-8 text.
	if (inFormat[0] == 4 && inFormat[1] == 0) {
		format->fIsRecord = true;
		format->fCode = inFormat[3];
		format->fKind = inFormat[4];
	} else {
		VString text;
		ConvertFromPascalUTF8(inFormat, text);
		// A text that does not parse for the value's kind is kept as it stands as a text format,
		// so the caller's format is not lost.
		if (!ParseFormat(text, record->fValueKind, *format))
			*format = FormatField{ false, text, false, 0, 0 };
	}
	record->fParts->fFormat = std::move(format);
	InvalidateCache();
	Invalidate();
}

// A format applies only when it suits the cell's kind: a numbered date format on a date, a
// numbered time format on a time, a text format on booleans, numbers and texts. Each mismatch
// breaks out of the switch and ends in the plain text, so a value is shown even under a format
// meant for another kind.
VString VFormObject_Control::FormatCellForDisplay(const LanguageValue& inCell, bool inIgnoreFormat) const
{
	ObjectDescriptionRecord* record = GetRecord();
	const FormatField* format = record && record->fParts ? record->fParts->fFormat.get() : nullptr;
	// "!" asks for the value unformatted.
	if (!format || inIgnoreFormat || (!format->fIsRecord && format->fText == "!"))
		return FormatValueAsPlainText(inCell);
	// The blank-if-null option reaches the date and time formatters as 100 added to the format
	// code: code 4 is passed as 104.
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
			// A text value is not parsed as a number here: the format is applied to its characters
			// as a mask.
			if (cell.fKind == lkUnicodeText || cell.fKind == lkTextHandle || cell.fKind == lkPascalText || cell.fKind == lkFixedPascalText) {
				VString text = FormatValueAsPlainText(cell);
				ApplyNumberMask(text, format->fText);
				return text;
			}
			break;
	}
	return FormatValueAsPlainText(cell);
}

// The loaded value decides first; the description's kind counts only when the value is undefined
// or cannot be read. Without a data source the answer is false, because the local value is then
// plain text.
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

// Falls back to lkReal for anything the description does not call a long, texts included, so the
// answer has a meaning only once IsNumericTarget is true.
uBYTE VFormObject_Control::GetNumericTargetKind() const
{
	StLanguageValue cell;
	if (fSource && LoadValueCell(cell.Get()) && IsNumberCellKind(cell->fKind))
		return cell->fKind;
	ObjectDescriptionRecord* record = GetRecord();
	return record && record->fValueKind == kValueKindLong ? lkLongInteger : lkReal;
}

uBYTE VFormObject_Control::GetDateTimeTargetKind() const
{
	if (!fSource)
		return 0;
	StLanguageValue cell;
	// A defined value settles the question alone: if it holds a text, the result is 0 even when
	// the description says date or time.
	if (LoadValueCell(cell.Get()) && cell->fKind != lkUndefined)
		return cell->fKind == lkDate || cell->fKind == lkTime ? cell->fKind : 0;
	ObjectDescriptionRecord* record = GetRecord();
	if (!record)
		return 0;
	return record->fValueKind == kValueKindDate ? lkDate : record->fValueKind == kValueKindTime ? lkTime : 0;
}

bool VFormObject_Control::IsQueryCriterion() const { return dynamic_cast<VDataSource_field_qbe*>(fSource.Get()) != nullptr; }

// Dates and times must parse and then still pass the required and excluded lists by their text;
// numbers leave through ConvertEnteredText, which receives limits and lists together. An empty
// date or time skips the parse but not the lists.
bool VFormObject_Control::ValidateEntry(const VString& inText, VString* outWhy) const
{
	// A criterion is read when the query is built, its comparison prefix taken off first.
	if (IsQueryCriterion())
		return true;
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
	}
	// An override replaces the description's list entirely; the two are not merged.
	const VTree* required = fRequiredOverride ? fRequiredOverride.Get() : record && record->fEntryControl ? static_cast<const VTree*>(GetEntryControlList(record->fEntryControl, kEntryControlRequiredListOffset)) : nullptr;
	const VTree* excluded = fExcludedOverride ? fExcludedOverride.Get() : record && record->fEntryControl ? static_cast<const VTree*>(GetEntryControlList(record->fEntryControl, kEntryControlExcludedListOffset)) : nullptr;
	if (dateTimeKind == 0 && IsNumericTarget()) {
		double value = 0;
		// The parsed number is dropped here, as is the converted cell below: both only test the
		// text, and StoreEnteredText parses it again to write it.
		if (!inText.IsEmpty() && !ParseNumber(inText, value))
			return refuse("not a number");
		// The target's kind takes the text: its range, its lists of values and ranges, its
		// limits, each refusal with its alert.
		EntryChecks checks;
		checks.fMinimum = fields.fMinimum;
		checks.fMaximum = fields.fMaximum;
		checks.fRequired = required;
		checks.fExcluded = excluded;
		StLanguageValue cell;
		const bool accepted = ConvertEnteredText(inText, GetNumericTargetKind(), cell.Get(), false, checks);
		return accepted || refuse("refused by the entry checks");
	}
	// A required list with no items restricts nothing; otherwise it would refuse every text.
	if (required && required->GetCount() > 0 && !ListHolds(required, inText))
		return refuse("not in the required list");
	if (ListHolds(excluded, inText))
		return refuse("in the excluded list");
	return true;
}

void VFormObject_Control::SetValidationLists(VTree* inRequired, VTree* inExcluded)
{
	fRequiredOverride = VRefPtr<VTree>(inRequired);
	fExcludedOverride = VRefPtr<VTree>(inExcluded);
}

// The order matters to handlers: the new value is written before onClick is signalled, so a
// handler reads the changed state, and the action runs last. For a radio button the siblings are
// also cleared before the event.
void VFormObject_Control::TriggerAction()
{
	if (IsCheckBox()) {
		ObjectDescriptionRecord* record = GetRecord();
		// A boolean criterion has a third state: no criterion.
		const bool threeState = (record && (record->fOptions & kObjectOptionThreeState) != 0) || IsQueryCriterion();
		const int32_t value = GetLongValue();
		// Three states cycle 0, 1, 2 and back to 0, since (2 + 1) % 3 is 0. With two states any
		// nonzero value goes to 0.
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

// Everything that can refuse the text comes before the write, and the parsing branches follow the
// same kind tests as ValidateEntry, so a kind added to one has to be added to the other.
bool VFormObject_Control::StoreEnteredText(const VString& inEntered)
{
	if (!ValidateEntry(inEntered))
		return false;
	// A value another record holds in a unique field is refused (its alert shown).
	VDBTableContext* record = fContext ? fContext->GetTableContext() : nullptr;
	const bool criterion = IsQueryCriterion();
	// A criterion is only something to search for, and a local text belongs to no field, so
	// neither is tested for uniqueness. Without a table context the record number passed is -1.
	if (fSource && !criterion && !CheckUniqueValue(this, inEntered, record ? record->GetCurrentRecordNumber() : -1))
		return false;
	int32_t result = 0;
	const uBYTE dateTimeKind = GetDateTimeTargetKind();
	if (!fSource) {
		fLocalText = inEntered;
	} else if (criterion) {
		result = fSource->SetString(inEntered);
	} else if (dateTimeKind == lkDate) {
		DateFields date;
		ParseDateText(inEntered, date);
		result = fSource->SetDateFields(date);
	} else if (dateTimeKind == lkTime) {
		sLONG seconds = 0;
		(void)ParseTimeText(inEntered, seconds);
		result = fSource->SetTime(seconds);
	} else if (IsNumericTarget()) {
		// An empty text stores 0, because ParseNumber fails before touching the value. For an
		// integer kind llround sends halves away from zero: "2.5" is stored as 3 and "-2.5" as -3.
		// SetReal then serves every number kind.
		double value = 0;
		(void)ParseNumber(inEntered, value);
		// An integer target takes the nearest integer (its range was checked).
		if (const uBYTE kind = GetNumericTargetKind(); kind == lkInteger || kind == lkLongInteger || kind == lkInt64)
			value = double(std::llround(value));
		result = fSource->SetReal(value);
	} else {
		result = fSource->SetString(inEntered);
	}
	// A failed write leaves before the relation step and before NotifyEdited, so no change is
	// announced for a value that was not stored.
	if (result != 0)
		return false;
	// A related field's value relates to its one-record, or its creation is offered; a
	// refused creation keeps the entry in the field.
	bool goOn = true;
	if (fSource && !criterion) {
		(void)AutoRelateWithWildcard(this);
		// Unlike the earlier refusals, a false result from here comes after the write: the value
		// is already in the source and NotifyEdited still runs.
		goOn = OfferLinkedRecordCreation(this, inEntered);
	}
	InvalidateWrittenValue();
	NotifyEdited();
	return goOn;
}

// --- Array source

VDataSource_array* VFormObject_Control::AcquireArraySource() const
{
	if (!fArraySource)
		fArraySource = new VDataSource_array(fSource.Get());
	// Each call needs one matching ReleaseArraySource, or the shared source stays alive until the
	// control is destroyed.
	++fArrayUsers;
	return fArraySource;
}

void VFormObject_Control::ReleaseArraySource() const
{
	if (!fArraySource)
		return;
	// The test sees the count before the decrement: with 2 users it falls to 1 and the source is
	// only flushed, with 1 user the source is deleted. The pointer must then be null, as
	// AcquireArraySource relies on it to build a new one.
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
	// Inputs keep the base's paint object, as their content is text. Other controls look pressed
	// only while the button is held and the pointer is over them.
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
	(void)object.Draw(inContext, inFlags, nullptr);
}

// --- Focus

// --- Mouse and keys

void VFormObject_Control::MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	VFormObject::MouseDown(inX, inY, inModifiers, inClickCount);
	fPressed = true;
	// The press starts on the object, so the pointer counts as inside until MouseMove finds
	// otherwise.
	fInside = true;
	Invalidate();
}

void VFormObject_Control::MouseMove(int16_t inX, int16_t inY)
{
	if (fPressed) {
		const bool inside = ContainsPoint(inX, inY);
		// Redraws only when the pointer crosses the object's edge, not at each move.
		if (inside != fInside) {
			fInside = inside;
			Invalidate();
		}
	}
	VFormObject::MouseMove(inX, inY);
}

void VFormObject_Control::MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers)
{
	// Decided before fPressed is cleared, since the click depends on it. A release outside the
	// object or on an inactive one is no click. The press is over before TriggerAction runs, so
	// anything its handlers cause to be drawn shows the control released.
	const bool click = fPressed && ContainsPoint(inX, inY) && !IsInactive();
	fPressed = false;
	VFormObject::MouseUp(inX, inY, inModifiers);
	if (click)
		TriggerAction();
	Invalidate();
}

void VFormObject_Control::EndMouseTracking()
{
	// With fPressed cleared, a mouse-up that still arrives later no longer counts as a click.
	if (fPressed) {
		fPressed = false;
		Invalidate();
	}
	VFormObject::EndMouseTracking();
}

int32_t VFormObject_Control::KeyDown(uint32_t inKey, uint32_t)
{
	// Space presses a focused button.
	if (inKey == ' ') {
		// Same path as a mouse click, so Space also toggles a focused check box and sets a radio
		// button.
		TriggerAction();
		return kKeyHandled;
	}
	return kKeyNotHandled;
}


void VFormObject_Control::GetDescriptionJSONBase(VJSONObject& ioJSON) const
{
	VFormObject::GetDescriptionJSONBase(ioJSON);
	// Taken through GetLongValue, so a value that does not convert to an integer is written as 0.
	ioJSON.SetProperty(VString("value"), VJSONValue(sLONG(GetLongValue())));
}

void VFormObject_Control::GetObjectUUID(VUUID& outUUID) const
{
	// Generated once and kept in a mutable field, so later calls on the same control return the
	// same identifier.
	if (fObjectUUID.IsNullUUID())
		fObjectUUID = VUUID::Generate();
	outUUID = fObjectUUID;
}
