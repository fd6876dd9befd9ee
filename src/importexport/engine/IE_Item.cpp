/*
 * Converts import and export columns between text, stored values and XML, and maps columns to
 * fields or variables. An import hands each row's text to SetFromText or SetFromUTF8, which get a
 * value object of the column's kind from ValueSlot. An export calls LoadValue, which fetches a
 * field or variable and copies it in through StoreValue. The writers read back through GetElement,
 * which hides rows past the block's count and rows left without a value. Value objects outlive a
 * block, so the row count and the flags tell what is current, not the pointers.
 */
#include "importexport/engine/IE_Item.h"

#include "importexport/engine/IE_Settings.h"
#include "language/context/VDBLanguageContext.h"
#include "language/objects/VQzVariables.h"
#include "platform/base/VBlob.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/DBQzTypes.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/DisplayFormats.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "xml/commands/XMLValueConversion.h"
#include "xml/dom/VXMLSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string_view>

using namespace ulmo;

namespace {

// Ten characters or more with dashes at the 5th and 8th: year, month and day.
bool IsISODateText(const VString& inText)
{
	// VString positions are 1-based: in 2024-03-15 the dashes are characters 5 and 8. Only the
	// shape is tested, so the date reader still has to accept the digits.
	return inText.GetLength() >= 10 && inText.GetUniChar(5) == '-' && inText.GetUniChar(8) == '-';
}

// The number at the start of the bytes as VString::GetReal reads it from their text: blanks
// skipped, then digits, signs, exponents and a decimal point or comma. False when a byte
// before its end is not ASCII, or it is too long for this reading: the text decides then.
bool RealOfASCII(std::string_view inBytes, Real& outValue)
{
	size_t i = 0;
	while (i < inBytes.size() && (inBytes[i] == ' ' || (inBytes[i] >= '\t' && inBytes[i] <= '\r')))
		++i;
	// A number that does not fit is not cut: the function returns false and the caller reads the
	// whole text instead.
	char number[64];
	size_t length = 0;
	for (; i < inBytes.size(); ++i) {
		const char c = inBytes[i];
		// The length is tested before the character is classified, so once 64 characters are held
		// even a closing letter gives false.
		if ((c & 0x80) != 0 || length == sizeof(number))
			return false;
		// A blank or a letter other than e ends the number: "12 kg" collects "12", and "1,5"
		// collects "1.5".
		if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E' || c == '.')
			number[length++] = c;
		else if (c == ',')
			number[length++] = '.';
		else
			break;
	}
	outValue = 0.0;
	// Bytes without a number count as read, with the value 0: "abc" gives 0 and true.
	if (length == 0)
		return true;
	// std::from_chars accepts a leading minus but no leading plus, so the plus is stepped over.
	const char* first = number[0] == '+' ? number + 1 : number;
	Real value = 0.0;
	// The parse stops at the first character that does not fit, so "12-3" gives 12. When nothing
	// can be parsed, as for "-", the 0 set above stays.
	auto read = std::from_chars(first, number + length, value);
	if (read.ec == std::errc::result_out_of_range)
		outValue = *first == '-' ? -HUGE_VAL : HUGE_VAL;
	else if (read.ec == std::errc())
		outValue = value;
	return true;
}

} // namespace

// A text in the ISO shape is judged as ISO alone: if that reading fails, the system's order is not
// tried. On false outDate may already have been changed, so the callers set their value to null
// themselves.
bool TextToDate(const VString& inText, VTime& outDate)
{
	// Copied only to be trimmed.
	const VIndex length = inText.GetLength();
	// A character outside ASCII at either end also leads to the trimmed copy, as it could be a
	// blank of another script.
	const auto plain = [](UniChar inChar) { return inChar > ' ' && inChar < 0x80; };
	// The length test comes first, so an empty text is not asked for its characters.
	const bool trim = length > 0 && (!plain(inText.GetUniChar(1)) || !plain(inText.GetUniChar(length)));
	VString trimmed;
	if (trim) {
		trimmed = inText;
		trimmed.TrimeSpaces();
	}
	const VString& text = trim ? trimmed : inText;
	if (IsISODateText(text))
		return outDate.FromXMLString(text) && !outDate.IsNull();
	// The system's date order: the form the text formats write a date in.
	DateFields date;
	// The parse result is judged by the fields it filled: a date lacking its day, month or year is
	// refused below.
	ParseDateText(text, date);
	if (!IsCompleteDate(date) || !outDate.FromUTCTime(date.fYear, date.fMonth, date.fDay))
		return false;
	// outDate may come in as a null value, for instance from a reused row, so the flag is cleared
	// explicitly.
	outDate.SetNull(false);
	return true;
}

// The order of the arguments matters: a real column (1) takes an integer field (8), but (8, 1) is
// false. A kind in none of the groups, such as a date (4), matches itself alone.
bool AreTypesCompatible(sWORD inType, sWORD inOther)
{
	auto among = [](sWORD inKind, std::initializer_list<sWORD> inKinds) { return std::find(inKinds.begin(), inKinds.end(), inKind) != inKinds.end(); };
	if (inType == inOther)
		return true;
	if (among(inType, { 0, 33 }))
		return among(inOther, { 0, 2, 24, 33 });
	if (among(inType, { 1, 35 }))
		return among(inOther, { 1, 8, 9, 25, 28, 35 });
	if (among(inType, { 8, 9, 25 }))
		return among(inOther, { 8, 9, 25 });
	return false;
}

// Must agree case by case with NewValueOfIEKind: ValueSlot compares a slot's kind with this answer
// and builds a new value with the other. If they differed, the slot would be rebuilt at each use.
ValueKind ColumnKindOfType(sWORD inKind)
{
	switch (inKind) {
		case kIEKindReal: return VK_REAL;
		case kIEKindFloat: return VK_FLOAT;
		case kIEKindDate: return VK_TIME;
		case kIEKindBoolean: return VK_BOOLEAN;
		case kIEKindInteger: return VK_WORD;
		case kIEKindLong: return VK_LONG;
		case kIEKindLong64: return VK_LONG8;
		case kIEKindTime: return VK_DURATION;
		case kIEKindPicture:
		case kIEKindBlob: return VK_BLOB;
		default: return VK_STRING;
	}
}

// The caller owns the new value and has to delete it or put it in a smart pointer, as ValueSlot
// and LoadVariableValue do.
VValueSingle* NewValueOfIEKind(sWORD inKind)
{
	switch (inKind) {
		case kIEKindReal: return new VReal;
		case kIEKindFloat: return new VFloat;
		case kIEKindDate: return new VTime;
		case kIEKindBoolean: return new VBoolean;
		case kIEKindInteger: return new VWord;
		case kIEKindLong: return new VLong;
		case kIEKindLong64: return new VLong8;
		case kIEKindTime: return new VDuration;
		case kIEKindPicture:
		case kIEKindBlob: return new VBlobWithPtr;
		default: return new VString;
	}
}

// Bytes and words share the integer kind, so the mapping cannot be reversed exactly. The failure
// value is -1 because 0 is already the alpha kind.
sWORD IEKindOfEngineKind(sLONG inKind)
{
	switch (inKind) {
		case DBK_STRING: return kIEKindAlpha;
		case DBK_REAL: return kIEKindReal;
		case DBK_TEXT: return kIEKindText;
		case DBK_DATE: return kIEKindDate;
		case DBK_BOOLEAN: return kIEKindBoolean;
		case DBK_BYTE:
		case DBK_WORD: return kIEKindInteger;
		case DBK_LONG: return kIEKindLong;
		case DBK_DURATION: return kIEKindTime;
		case DBK_LONG8: return kIEKindLong64;
		case DBK_FLOAT: return kIEKindFloat;
		case DBK_PICTURE: return kIEKindPicture;
		case DBK_BLOB: return kIEKindBlob;
		default: return -1;
	}
}

// The names are string literals: callers must not free them.
const char* EngineKindNameOfIEKind(sWORD inKind)
{
	switch (inKind) {
		case kIEKindAlpha: return "alpha";
		case kIEKindReal: return "real";
		case kIEKindPicture: return "picture";
		case kIEKindDate: return "date";
		case kIEKindBoolean: return "boolean";
		case kIEKindInteger: return "integer";
		case kIEKindLong: return "long";
		case kIEKindTime: return "time";
		case kIEKindLong64: return "long8";
		case kIEKindBlob: return "blob";
		case kIEKindFloat: return "float";
		case kIEKindObject: return "object";
		default: return "text";
	}
}

// --- IE_Item

sWORD IE_Item::GetFieldType(const IE_Structure* inStructure) const
{
	// The 0 returned for a missing field equals kIEKindAlpha, so the result alone does not tell an
	// alpha field from no field.
	sWORD kind = 0;
	sWORD length = 0;
	if (!IsField() || !inStructure || !inStructure->GetField(fTable, fField, &kind, &length, nullptr))
		return 0;
	return kind;
}

// Kind 24 is treated like alpha here and in GetDisplayName; a field of another kind gives 0 even
// when the structure reports a length.
sWORD IE_Item::GetAlphaLength(const IE_Structure* inStructure) const
{
	sWORD kind = 0;
	sWORD length = 0;
	if (!IsField() || !inStructure || !inStructure->GetField(fTable, fField, &kind, &length, nullptr) || (kind != kIEKindAlpha && kind != 24))
		return 0;
	return length;
}

// A field that the structure does not know falls back to the item's stored name, like a variable.
// With both options a 40-character alpha field reads "[Clients]Name (40)".
void IE_Item::GetDisplayName(const IE_Structure* inStructure, VString& outText, bool inWithTable, bool inWithLength) const
{
	sWORD kind = 0;
	sWORD length = 0;
	VString field;
	if (!IsField() || !inStructure || !inStructure->GetField(fTable, fField, &kind, &length, &field)) {
		outText = fName;
		return;
	}
	outText.Clear();
	if (inWithTable) {
		outText += "[";
		outText += inStructure->GetTableName(fTable);
		outText += "]";
	}
	outText += field;
	// An alpha field whose length is 0 gets no suffix, so "(0)" does not appear.
	if (inWithLength && (kind == kIEKindAlpha || kind == 24) && length != 0) {
		outText += " (";
		outText.AppendLong(length);
		outText += ")";
	}
}

// --- IE_Field

IE_Field::IE_Field(sWORD inKind, const VString& inTitle, sWORD inWidth)
	: fKind(inKind)
	, fTitle(inTitle)
	, fWidth(inWidth)
{
}

// The item is not copied either: MapListItem sets it on the new column afterwards.
void IE_Field::CopyOptionsFrom(const IE_Field& inOther)
{
	fKind = inOther.fKind;
	fTitle = inOther.fTitle;
	fWidth = inOther.fWidth;
	fFormat = inOther.fFormat;
	fFormatNumber = inOther.fFormatNumber;
}

// Can only shorten the column: cutting 3 rows to 10 leaves 3. The values cut off stay allocated
// for later rows.
void IE_Field::CutRows(size_t inCount)
{
	fRows = std::min(fRows, inCount);
}

// Growing the vectors can move the slots, so a returned reference must not be kept across a call
// for a later row.
std::unique_ptr<VValueSingle>& IE_Field::Slot(size_t inRow)
{
	// Both vectors grow together and are not shrunk here, which keeps each flag beside its value.
	if (fColumn.size() <= inRow) {
		fColumn.resize(inRow + 1);
		fHasValue.resize(inRow + 1);
	}
	// Flags of an earlier block survive EmptyColumn. If that block filled rows 0 to 4 and the new
	// one starts at row 2, rows 0 and 1 are cleared here, or their old values would reappear.
	for (size_t r = fRows; r < inRow; ++r)
		fHasValue[r] = false;
	// Rewriting an earlier row must not shorten the column, hence the maximum.
	fRows = std::max(fRows, inRow + 1);
	fHasValue[inRow] = true;
	return fColumn[inRow];
}

// A null pointer and a null value differ: on import WriteItems leaves the field alone for the
// first and sets it to null for the second. The column keeps ownership of the value.
const VValueSingle* IE_Field::GetElement(size_t inRow) const
{
	return inRow < fRows && fHasValue[inRow] ? fColumn[inRow].get() : nullptr;
}

// The stored kind follows the value given and not the column's kind, so readers must ask the value
// itself for its kind.
void IE_Field::StoreValue(size_t inRow, const VValueSingle& inValue)
{
	std::unique_ptr<VValueSingle>& slot = Slot(inRow);
	if (slot && slot->GetValueKind() == inValue.GetValueKind()) {
		// An object of the same kind is reused to avoid an allocation per row; the null flag is
		// then set from the source, as the old one may linger.
		slot->FromValue(inValue);
		slot->SetNull(inValue.IsNull());
	} else {
		slot.reset(inValue.CloneSingle());
	}
}

// A reused value still has its old content and null flag, so each caller has to set both.
VValueSingle& IE_Field::ValueSlot(size_t inRow, bool inRaw)
{
	std::unique_ptr<VValueSingle>& slot = Slot(inRow);
	ValueKind kind = inRaw ? VK_STRING : ColumnKindOfType(fKind);
	if (!slot || slot->GetValueKind() != kind)
		slot.reset(inRaw ? new VString : NewValueOfIEKind(fKind));
	return *slot;
}

void IE_Field::SetFromUTF8(size_t inRow, std::string_view inBytes)
{
	// These kinds can be read straight from the bytes. Long64 is left out, and a Real holds
	// integers exactly only up to 2^53; a boolean with a format needs its words compared as text.
	const bool textKind = IsTextKind() || fKind == kIEKindReal || fKind == kIEKindInteger || fKind == kIEKindLong || (fKind == kIEKindBoolean && fFormat.IsEmpty());
	// Empty input takes the text path, which knows each kind's empty value; it also keeps front()
	// below from being called on no bytes.
	if (inBytes.empty() || !textKind) {
		VString text;
		text.FromUTF8(inBytes.data(), inBytes.size());
		SetFromText(inRow, text, false);
		return;
	}
	VValueSingle& value = ValueSlot(inRow, false);
	Real real = 0;
	if (IsTextKind()) {
		static_cast<VString&>(value).FromUTF8(inBytes.data(), inBytes.size());
	} else if (fKind == kIEKindBoolean) {
		// The same first-character rule as in TextToBoolean; a change to one has to be made in the
		// other.
		const char first = inBytes.front();
		value.FromBoolean(first == 't' || first == 'T' || first == 'y' || first == 'Y' || first == 'v' || first == 'V' || (first >= '1' && first <= '9'));
	} else if (RealOfASCII(inBytes, real)) {
		value.FromReal(real);
	} else {
		// Bytes outside ASCII or an overlong number: the full text conversion decides.
		VString text;
		text.FromUTF8(inBytes.data(), inBytes.size());
		value.FromString(text);
	}
	value.SetNull(false);
}

// With inRaw the slot holds a VString whatever the column's kind, so each branch that casts to a
// date or duration must also test inRaw.
void IE_Field::SetFromText(size_t inRow, const VString& inText, bool inRaw)
{
	VValueSingle* value = &ValueSlot(inRow, inRaw);
	if (inText.IsEmpty()) {
		// The kind's empty value, as an element of the language's arrays holds it: an empty
		// text, 0, false, 00:00:00. Only a date, a picture and a BLOB have none but null.
		switch (value->GetValueKind()) {
			case VK_TIME:
			case VK_BLOB:
			case VK_IMAGE:
				value->SetNull(true);
				break;
			default:
				if (value->GetValueKind() == VK_STRING)
					static_cast<VString*>(value)->Clear();
				else
					value->FromLong(0);
				value->SetNull(false);
				break;
		}
		return;
	}
	// Cleared before the reading, so that a date that cannot be read can set it again.
	value->SetNull(false);
	if (fKind == kIEKindBoolean && !inRaw) {
		value->FromBoolean(TextToBoolean(inText));
	} else if (fKind == kIEKindDate && !inRaw) {
		if (!TextToDate(inText, *static_cast<VTime*>(value)))
			value->SetNull(true);
	} else if (fKind == kIEKindTime && !inRaw) {
		// The forms the time display formats write, as an entered time is read; a time with
		// milliseconds in the form the XML and ODBC kinds write it.
		sLONG seconds = 0;
		// Positions start at 1, so a result above 0 means a point was found.
		if (inText.FindUniChar('.') > 0)
			value->FromString(inText);
		else {
			(void)ParseTimeText(inText, seconds);
			// Widened before the multiplication: from 2,147,484 seconds on, the milliseconds no
			// longer fit in 32 bits.
			static_cast<VDuration*>(value)->SetMilliseconds(sLONG8(seconds) * 1000);
		}
	} else {
		value->FromString(inText);
	}
}

// The parameters run day, month, year, while FromUTCTime takes year, month, day. 0/0/0 and an
// impossible date both store a null date, so the row does hold a value.
void IE_Field::StoreDate(size_t inRow, sLONG inDay, sLONG inMonth, sLONG inYear)
{
	VTime date;
	if ((inYear == 0 && inMonth == 0 && inDay == 0) || !date.FromUTCTime(inYear, inMonth, inDay))
		date.SetNull(true);
	StoreValue(inRow, date);
}

void IE_Field::StoreBoolean(size_t inRow, bool inValue)
{
	StoreValue(inRow, VBoolean(inValue));
}

// The value's own kind picks the form, not the column's: a date stored in a text column is still
// written as a date.
void IE_Field::GetText(size_t inRow, VString& outText, bool inRaw) const
{
	if (!inRaw) {
		FormatValue(inRow, outText);
		return;
	}
	outText.Clear();
	const VValueSingle* value = GetElement(inRow);
	if (!value || value->IsNull())
		return;
	// Dates and times as the language writes them with the column's format number, not in
	// the value's interchange form.
	switch (value->GetValueKind()) {
		case VK_TIME:
			FormatVTimeAsDate(static_cast<const VTime&>(*value), fFormatNumber, outText, false);
			return;
		case VK_DURATION:
			FormatDurationText(static_cast<const VDuration&>(*value).ConvertToMilliseconds(), fFormatNumber, outText);
			return;
		default:
			value->GetString(outText);
	}
}

namespace {

// The words of a "true;false" format; false for a format without the semicolon.
bool SplitBooleanFormat(const VString& inFormat, VString& outTrue, VString& outFalse)
{
	const VIndex semicolon = inFormat.FindUniChar(';');
	if (semicolon <= 0)
		return false;
	// For "Yes;No" the semicolon is character 4: the true word is 3 characters from 1, the false
	// word 2 characters from 5.
	inFormat.GetSubString(1, semicolon - 1, outTrue);
	inFormat.GetSubString(semicolon + 1, inFormat.GetLength() - semicolon, outFalse);
	return true;
}

} // namespace

void IE_Field::FormatValue(size_t inRow, VString& outText) const
{
	outText.Clear();
	const VValueSingle* value = GetElement(inRow);
	if (!value || value->IsNull())
		return;
	switch (value->GetValueKind()) {
		case VK_BOOLEAN: {
			VString yes;
			VString no;
			if (SplitBooleanFormat(fFormat, yes, no))
				outText = value->GetBoolean() ? yes : no;
			else
				value->GetString(outText);
			return;
		}
		case VK_REAL:
		case VK_FLOAT:
			// Without a format the break leads to the plain text at the end of the method.
			if (fFormat.IsEmpty())
				break;
			FormatRealWithDisplayFormat(nullptr, value->GetReal(), fFormat, outText);
			return;
		case VK_BYTE:
		case VK_WORD:
		case VK_LONG:
		case VK_LONG8:
			if (fFormat.IsEmpty())
				break;
			// Read as 64 bits for all the integer kinds, so a long8 keeps its digits.
			FormatIntegerWithDisplayFormat(nullptr, value->GetLong8(), fFormat, outText);
			return;
		case VK_TIME:
			// Format 0 is the system's short date, which a text import reads back.
			FormatVTimeAsDate(static_cast<const VTime&>(*value), fFormatNumber, outText, false);
			return;
		case VK_DURATION:
			FormatDurationText(static_cast<const VDuration&>(*value).ConvertToMilliseconds(), fFormatNumber, outText);
			return;
		case VK_STRING:
			value->GetString(outText);
			if (!fFormat.IsEmpty())
				ApplyNumberMask(outText, fFormat);
			return;
		default:
			break;
	}
	value->GetString(outText);
}

// The width counts characters, not bytes. A width of 0 or less gives an empty text.
void IE_Field::GetFixedText(size_t inRow, VString& outText, bool inRaw, sWORD inWidth, const IE_Settings& inSettings) const
{
	GetText(inRow, outText, inRaw);
	if (inWidth <= 0) {
		outText.Clear();
		return;
	}
	if (outText.GetLength() >= inWidth) {
		outText.Truncate(inWidth);
		return;
	}
	// Has no value until a case sets it; kinds without padding return before it is used.
	uBYTE padding;
	switch (fKind) {
		case kIEKindAlpha:
		case kIEKindText:
		case kIEKindBoolean:
		case 24: padding = inSettings.fPaddingAlpha; break;
		case kIEKindReal:
		case kIEKindInteger:
		case kIEKindLong:
		case kIEKindLong64:
		case kIEKindFloat: padding = inSettings.fPaddingNumeric; break;
		case kIEKindDate:
		case kIEKindTime: padding = inSettings.fPaddingDate; break;
		default: return;
	}
	// The fill goes to the right of the text for numbers too: "42" in a width of 5 gets three
	// padding characters after it.
	outText.AppendUniCharRepeat(UniChar(padding), inWidth - outText.GetLength());
}

void IE_Field::GetXMLText(size_t inRow, VString& outText, const VXMLSettings& inSettings, bool inBinaryAsBase64) const
{
	outText.Clear();
	const VValueSingle* value = GetElement(inRow);
	if (!value || value->IsNull())
		return;
	if (const auto* blob = dynamic_cast<const VBlob*>(value)) {
		std::vector<uBYTE> bytes(blob->GetSize());
		if (bytes.empty() || blob->GetData(bytes.data(), bytes.size()) != VE_OK)
			return;
		// A picture's bytes are not text, so they are encoded whatever the caller asks for BLOBs.
		if (inBinaryAsBase64 || fKind == kIEKindPicture)
			outText.EncodeBase64(bytes.data(), bytes.size());
		else
			outText.FromUTF8(reinterpret_cast<const char*>(bytes.data()), VSize(bytes.size()));
		return;
	}
	// A date or time column without a format number takes the XML settings' one; a number
	// outside the XML forms (1 to 5) is the first.
	VXMLSettings settings(inSettings);
	auto xmlForm = [this](sLONG inDefault) { const sLONG number = fFormatNumber != 0 ? fFormatNumber : inDefault; return number >= 1 && number <= 5 ? number : 1; };
	settings.SetDateEncoding(xmlForm(inSettings.GetDateEncoding()));
	settings.SetTimeEncoding(xmlForm(inSettings.GetTimeEncoding()));
	StLanguageValue cell;
	// ValueToXmlText runs only on a cell that was converted; if either step fails, the value's
	// plain text is used.
	if (SetLanguageValueFromVValue(*value, *cell) != 0 || !ValueToXmlText(*cell, outText, false, settings, false))
		value->GetString(outText);
}

bool IE_Field::TextToBoolean(const VString& inText) const
{
	if (!fFormat.IsEmpty()) {
		VString yes;
		VString no;
		// Regardless of case: with "Oui;Non", "oui" is true and everything else is false, "yes"
		// included.
		if (SplitBooleanFormat(fFormat, yes, no))
			return inText.EqualToString(yes, false);
	}
	// Reached also with a format that has no semicolon. SetFromText handles empty texts before it
	// calls, so there is a first character.
	const UniChar first = inText.GetUniChar(1);
	return first == 't' || first == 'T' || first == 'y' || first == 'Y' || first == 'v' || first == 'V' || (first >= '1' && first <= '9');
}

Real IE_Field::GetElementAsReal(size_t inRow) const
{
	const VValueSingle* value = GetElement(inRow);
	return value && !value->IsNull() ? value->GetReal() : 0;
}

sLONG8 IE_Field::GetElementAsLong(size_t inRow) const
{
	const VValueSingle* value = GetElement(inRow);
	return value && !value->IsNull() ? value->GetLong8() : 0;
}

bool IE_Field::GetElementAsBoolean(size_t inRow) const
{
	const VValueSingle* value = GetElement(inRow);
	return value && !value->IsNull() && value->GetBoolean();
}

const VTime* IE_Field::GetElementAsDate(size_t inRow) const
{
	// A dynamic_cast of a null pointer gives null, so one test covers a missing row and a value of
	// another kind.
	const auto* date = dynamic_cast<const VTime*>(GetElement(inRow));
	return date && !date->IsNull() ? date : nullptr;
}

IE_BaseField::IE_BaseField(sWORD inKind, const VString& inTitle, sWORD inWidth, const IE_Item& inItem)
	: IE_Field(inKind, inTitle, inWidth)
{
	SetItem(inItem);
}

void IE_BaseField::LoadFieldValue(const IE_ExportSource& inSource, size_t inRow)
{
	const IE_Item& item = GetItem();
	// Returning early stores nothing; in a row not yet written, the writers then see an empty text
	// or 0.
	if (!inSource.fRecord || !item.IsField())
		return;
	// A field of another table: its current record, the one the record exported relates to.
	CDBQzRecord* record = item.GetTableNumber() == inSource.fTable ? inSource.fRecord : inSource.fRelated ? inSource.fRelated->GetRelatedRecord(item.GetTableNumber()) : nullptr;
	if (!record)
		return;
	ErrorOr<VValueSingle*> value = record->GetFieldValue(item.GetField());
	// The pointer leads to the record's own value. StoreValue copies it, so the column stays valid
	// once the record is gone.
	if (value && value.GetValue())
		StoreValue(inRow, *value.GetValue());
}

void IE_BaseField::LoadVariableValue(const IE_ExportSource& inSource, size_t inRow)
{
	if (!inSource.fContext || !GetItem().IsVariable())
		return;
	uBYTE name[256];
	MakeVariableName(GetItem().GetName(), name);
	StLanguageValue cell;
	// The variable is converted to the column's kind here, while a field's value is stored in the
	// kind it has.
	std::unique_ptr<VValueSingle> value(NewValueOfIEKind(GetKind()));
	if (inSource.fContext->CopyVariableValue(kProcessScope, name, 0, *cell) == 0 && CopyLanguageValueIntoVValue(*cell, *value) == 0)
		StoreValue(inRow, *value);
}

IE_ODBCBaseField::IE_ODBCBaseField(sWORD inColumn, sWORD inKind, const VString& inTitle, sWORD inWidth, const IE_Item& inItem)
	: IE_BaseField(inKind, inTitle, inWidth, inItem)
	, fColumnNumber(inColumn)
{
}

void IE_ODBCBaseField::LoadValue(const IE_ExportSource& inSource, size_t inRow)
{
	// An unmapped column goes to LoadVariableValue too, which returns without storing since the
	// item names no variable.
	if (GetItem().IsField())
		LoadFieldValue(inSource, inRow);
	else
		LoadVariableValue(inSource, inRow);
}

std::unique_ptr<IE_Field> NewExportItem(const IE_Item& inItem, sWORD inKind, const VString& inTitle, sWORD inWidth)
{
	if (inItem.IsField())
		return std::make_unique<IE_CritField>(inKind, inTitle, inWidth, inItem);
	if (inItem.IsVariable())
		return std::make_unique<IE_VarField>(inKind, inTitle, inWidth, inItem);
	return std::make_unique<IE_DummyField>(inKind, inTitle, inWidth, inItem);
}

// An index past the end is ignored. Replacing a column discards its rows, so mapping belongs
// before loading.
void MapListItem(IE_FieldList& ioList, size_t inIndex, const IE_Item& inItem)
{
	if (inIndex >= ioList.size())
		return;
	std::unique_ptr<IE_Field>& column = ioList[inIndex];
	IE_Field* current = column.get();
	// Import columns and ODBC columns take any target; the other export kinds load one kind.
	bool keep = !dynamic_cast<IE_BaseField*>(current) || dynamic_cast<IE_ODBCBaseField*>(current) ||
		(inItem.IsField() ? dynamic_cast<IE_CritField*>(current) != nullptr : inItem.IsVariable() ? dynamic_cast<IE_VarField*>(current) != nullptr : dynamic_cast<IE_DummyField*>(current) != nullptr);
	if (!keep) {
		std::unique_ptr<IE_Field> replaced = NewExportItem(inItem, current->GetKind(), current->GetTitle(), current->GetWidth());
		replaced->CopyOptionsFrom(*current);
		// Destroys the old column, so current must not be used from here on; the item is set
		// through column for that reason.
		column = std::move(replaced);
	}
	column->SetItem(inItem);
}
