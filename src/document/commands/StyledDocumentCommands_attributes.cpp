// The styled-document commands on attributes by name: read into variables, written from
// values, reset, and asked about. Names are numbered by the document object; values travel
// as JSON values between the language's variables and the object.

#include "document/VQuillonAttributes.h"
#include "document/VQuillonComponent.h"
#include "document/commands/StyledDocumentParams.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/SystemCommands.h"
#include "language/datasources/VDataSource.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueJSON.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VTime.h"
#include "platform/paint/VJSONPicture.h"

#include <cmath>
#include <cstdio>

using namespace ulmo;

namespace {

// Expected kinds handed to GetAttributeValues.
enum : sLONG {
	// One of these accompanies each attribute number passed to GetAttributeValues, so the list of
	// expected kinds and the list of numbers must stay the same length and in the same order.
	kExpectAny = 0,
	kExpectText = 1,
	kExpectNumber = 2,
	kExpectNumbers = 3,
	kExpectTexts = 4,
	kExpectDate = 5,
	kExpectPicture = 6,
};

bool IsPictureAttribute(sLONG inNumber)
{
	// A number with no table entry gives null here and counts as not a picture, so callers need no
	// check of their own.
	const VDocAttributeInfo* info = FindDocAttribute(inNumber);
	return info && info->fKind == kDocKindPicture;
}

// Kept apart from the picture test: an undefined variable asks for text when this holds, and
// WriteAttributeValue refuses a JSON object for such an attribute.
bool IsPictureURLAttribute(sLONG inNumber)
{
	const VDocAttributeInfo* info = FindDocAttribute(inNumber);
	return info && info->fKind == kDocKindPictureURL;
}

// Dates are told by attribute number, not by the kind in the attribute table. Only these two have
// their texts parsed into date or time variables, and only these accept a date or time when
// written.
bool IsDateAttribute(sLONG inNumber)
{
	return inNumber == kDocAttrDateCreated || inNumber == kDocAttrDateModified;
}

// Array kinds outside this test and IsTextArrayKind are turned down by ExpectedKindOf before any
// value is fetched.
bool IsNumberArrayKind(uBYTE inKind)
{
	return inKind == lkRealArray || inKind == lkIntegerArray || inKind == lkLongArray || inKind == lkInt64Array;
}

bool IsTextArrayKind(uBYTE inKind)
{
	return inKind == lkTextArray || inKind == lkUnicodeTextArray || inKind == lkFixedTextArray;
}

bool IsNumberKind(uBYTE inKind)
{
	return inKind == lkReal || inKind == lkLongInteger || inKind == lkInteger || inKind == lkInt64;
}

// The number of the name at parameter N for the target; 0, with component error 205 pushed
// (its "v" the name), for a name that is none.
sLONG ReadAttributeName(CommandCallBlock& ioBlock, int32_t inNumber, const VQuillonDocumentObject& inTarget)
{
	VString name;
	(void)GetParamString(ioBlock, inNumber, name);
	const sLONG number = inTarget.GetAttributeID(name);
	// Valid numbers start at 1, which leaves 0 free as the failure result that the callers test
	// for.
	if (number >= 1 && number <= kDocAttributeCount)
		return number;
	(void)VQuillonComponent::PushError(kQuillonErrorUnknownAttribute, kComponentQuillon, "v", name);
	return 0;
}

// --- Dates as XML date-time texts

bool ParseDateTime(const VString& inText, int& outYear, int& outMonth, int& outDay, int& outSeconds)
{
	int hours = 0, minutes = 0, seconds = 0;
	const std::string text = inText.ToUTF8();
	// The count of fields read decides what is accepted: 3 is a bare date, 5 a date with hours and
	// minutes, 6 the full form. An hour without minutes gives 4 and is refused. Text after the
	// seconds is not looked at.
	const int read = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &outYear, &outMonth, &outDay, &hours, &minutes, &seconds);
	if (read != 3 && read < 5)
		return false;
	// Parts that were not read are still 0, so "2024-03-05" gives 0 and "2024-03-05T10:30" gives
	// 10 * 3600 + 30 * 60 = 37800.
	outSeconds = hours * 3600 + minutes * 60 + seconds;
	return outMonth >= 1 && outMonth <= 12 && outDay >= 1 && outDay <= 31 && hours < 24 && minutes < 60 && seconds < 62;
}

VString DateTimeText(int inYear, int inMonth, int inDay, sLONG inSeconds)
{
	// Six ints of up to 11 characters, five separators and the terminator need 72 characters, so
	// the text is not cut short whatever the arguments.
	char text[80];
	std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", inYear, inMonth, inDay, int(inSeconds / 3600), int(inSeconds / 60 % 60), int(inSeconds % 60));
	return VString(text);
}

// --- Reading attributes into variables (1345)

// The kind a variable of that kind expects; false for an array of neither numbers nor texts.
bool ExpectedKindOf(uBYTE inKind, sLONG inNumber, sLONG& outExpected)
{
	// The two accepted array families must be tested before the general array test, which refuses
	// the rest. An undefined variable asks for text or a picture only when the attribute is of
	// that sort; otherwise it falls through to kExpectAny. A time variable asks for a date,
	// because its seconds are taken out of the date text.
	if (IsNumberArrayKind(inKind))
		outExpected = kExpectNumbers;
	else if (IsTextArrayKind(inKind))
		outExpected = kExpectTexts;
	else if (IsArrayKind(inKind))
		return false;
	else if (IsTextKind(inKind) || (inKind == lkUndefined && IsPictureURLAttribute(inNumber)))
		outExpected = kExpectText;
	else if (IsNumberKind(inKind) || inKind == lkBoolean)
		outExpected = kExpectNumber;
	else if (inKind == lkDate || inKind == lkTime)
		outExpected = kExpectDate;
	else if (inKind == lkPicture || inKind == lkObject || (inKind == lkUndefined && IsPictureAttribute(inNumber)))
		outExpected = kExpectPicture;
	else
		outExpected = kExpectAny;
	return true;
}

// A value into the variable at parameter N; false, with the error pushed, when it cannot go.
bool WriteAttributeValue(CommandCallBlock& ioBlock, int32_t inParam, const VQuillonDocumentObject& inTarget, sLONG inNumber, const VJSONValue& inValue)
{
	// The JSON type of the value picks the branch, then the variable's kind picks the setter. An
	// undefined variable has no kind to go by, so the attribute's own kind decides for it.
	const uBYTE kind = GetParamKind(ioBlock, inParam);
	// Returning false ends the loop in GetDocumentAttributes; variables of earlier pairs keep the
	// values already written.
	auto refuse = [&](sLONG inError) {
		VQuillonDocumentObject::PushAttributeError(inError, kComponentQuillon, inNumber);
		return false;
	};
	if (inValue.IsNumber() || inValue.IsBool()) {
		const double number = inValue.IsBool() ? (inValue.GetBool() ? 1 : 0) : inValue.GetNumber();
		// For an undefined variable the boolean kind is ruled out first, so that a boolean
		// attribute reaches the boolean setter below and not the real one.
		if (kind == lkReal || (kind == lkUndefined && inTarget.GetAttributeValueKind(inNumber) != kDocKindBoolean && inTarget.IsRealAttribute(inNumber)))
			SetParamReal(ioBlock, inParam, number);
		else if (kind == lkBoolean || (kind == lkUndefined && inTarget.GetAttributeValueKind(inNumber) == kDocKindBoolean))
			SetParamBoolean(ioBlock, inParam, number != 0);
		else if (IsNumberKind(kind) || kind == lkUndefined)
			SetParamLong(ioBlock, inParam, int32_t(std::floor(number + 0.5)));
		else
			return refuse(kQuillonErrorAttributeKind);
		return true;
	}
	if (inValue.IsString()) {
		const VString text = inValue.GetString();
		// A text variable skips this branch and receives the date text unchanged.
		if (IsDateAttribute(inNumber) && (kind == lkDate || kind == lkTime || kind == lkUndefined)) {
			int year = 0, month = 0, day = 0, seconds = 0;
			if (!ParseDateTime(text, year, month, day, seconds))
				return refuse(kQuillonErrorAttributeKind);
			// Each kind of variable takes half of the value: from "2024-03-05T10:30:00" a time
			// variable gets 37800, while a date or undefined variable gets 5, 3, 2024 and loses
			// the time.
			if (kind == lkTime)
				SetParamTime(ioBlock, inParam, seconds);
			else
				SetParamDate(ioBlock, inParam, DateFields{ sWORD(day), sWORD(month), sWORD(year) });
			return true;
		}
		if (!IsTextKind(kind) && kind != lkUndefined)
			return refuse(kQuillonErrorAttributeKind);
		SetParamString(ioBlock, inParam, text);
		return true;
	}
	if (const VJSONArray* list = inValue.GetArray()) {
		const sLONG valueKind = inTarget.GetAttributeValueKind(inNumber);
		// A list aimed at a single-value variable has its own error, distinct from the one for an
		// array of the wrong kind.
		if (!IsArrayKind(kind) && kind != lkUndefined)
			return refuse(kQuillonErrorListNotArray);
		std::vector<double> numbers;
		std::vector<VString> texts;
		// Both forms are collected because the choice between them comes later. An entry that is
		// no string still adds an empty text, so positions in the array match those in the list.
		for (VSize i = 0; i < list->GetCount(); ++i) {
			numbers.push_back((*list)[i].GetNumber());
			texts.push_back((*list)[i].IsString() ? (*list)[i].GetString() : VString());
		}
		if (IsNumberArrayKind(kind) || (kind == lkUndefined && valueKind == kDocKindNumbers)) {
			// Reals survive only when the attribute is real and the variable is a real array or
			// undefined; integer arrays take the rounded values below.
			if (inTarget.IsRealAttribute(inNumber) && kind != lkLongArray && kind != lkIntegerArray && kind != lkInt64Array)
				return SetParamRealArray(ioBlock, inParam, numbers);
			std::vector<sLONG> longs;
			// Rounds to the nearest whole number with halves going up: 2.5 becomes 3 and -2.5
			// becomes -2.
			for (const double number : numbers)
				longs.push_back(sLONG(std::floor(number + 0.5)));
			return SetParamLongArray(ioBlock, inParam, longs);
		}
		if (IsTextArrayKind(kind) || (kind == lkUndefined && valueKind == kDocKindTexts))
			return SetParamTextArray(ioBlock, inParam, texts);
		return refuse(kQuillonErrorAttributeKind);
	}
	if (VJSONObject* object = inValue.GetObject()) {
		const VJSONPicture* picture = VJSONPicture::CastJSONObject(object);
		// An object that is not a JSON picture does not fail here: the variable is given an empty
		// picture.
		if (kind == lkPicture || (kind == lkUndefined && IsPictureAttribute(inNumber))) {
			(void)SetParamPicture(ioBlock, inParam, picture ? picture->GetPicture() : VPicture());
			return true;
		}
		if ((kind != lkObject && kind != lkUndefined) || IsPictureURLAttribute(inNumber))
			return refuse(kQuillonErrorAttributeKind);
		// The source obtained here is released after the assignment, so a return added in between
		// would leak the reference.
		VDataSource* source = GetParamDataSource(ioBlock, inParam, false);
		if (!source) {
			RaiseCommandError(kErrorNotAssignable, ioBlock);
			return false;
		}
		(void)source->SetJSONValue(inValue, lkObject);
		source->Release();
		return true;
	}
	return true; // undefined: the variable stays as it was
}

void GetDocumentAttributes(CommandCallBlock& ioBlock)
{
	VRefPtr<VQuillonDocumentObject> target = GetDocumentObjectParam(ioBlock, 1);
	if (!target)
		return;
	std::vector<sLONG> numbers, expected;
	// A trailing name with no variable after it is skipped: with four parameters only 2 and 3 form
	// a pair.
	for (int32_t pair = 2; pair + 1 <= ioBlock.count; pair += 2) {
		const sLONG number = ReadAttributeName(ioBlock, pair, *target);
		if (number == 0)
			return;
		sLONG kind = kExpectAny;
		if (!ExpectedKindOf(GetParamKind(ioBlock, pair + 1), number, kind)) {
			VQuillonDocumentObject::PushAttributeError(kQuillonErrorAttributeKind, kComponentQuillon, number);
			return;
		}
		numbers.push_back(number);
		expected.push_back(kind);
	}
	// No variable is written until every name and variable kind has passed and the one fetch has
	// succeeded.
	std::vector<VJSONValue> values;
	if (!target->GetAttributeValues(numbers, expected, values))
		return;
	// Each accepted pair added exactly one entry, so entry i belongs to the variable at parameter
	// 3 + 2 * i: entry 0 to parameter 3, entry 1 to parameter 5.
	for (size_t i = 0; i < numbers.size(); ++i)
		if (!WriteAttributeValue(ioBlock, int32_t(3 + 2 * i), *target, numbers[i], values[i]))
			return;
}

// --- Writing attributes from values (1342)

// The value at parameter N as the attribute's JSON value; false, with 203 pushed, for a kind
// the attribute does not take.
bool ReadAttributeValue(CommandCallBlock& ioBlock, int32_t inParam, sLONG inNumber, VJSONValue& outValue)
{
	const uBYTE kind = GetParamKind(ioBlock, inParam);
	bool fits = true;
	if (IsNumberArrayKind(kind) || IsTextArrayKind(kind)) {
		StParamValue array(ioBlock, inParam);
		// Conversion must succeed and also yield a JSON array; either failure ends in the shared
		// error below.
		fits = LanguageValueToJSON(array.Get(), outValue, GetCommandCodeModeFlags(ioBlock)) == kLvOK && outValue.IsArray();
	} else if (kind == lkDate || kind == lkTime) {
		fits = IsDateAttribute(inNumber);
		if (fits && kind == lkDate) {
			DateFields date;
			GetParamDate(ioBlock, inParam, date);
			// A date alone is stored as midnight of that day.
			outValue = VJSONValue(DateTimeText(date.fYear, date.fMonth, date.fDay, 0));
		} else if (fits) {
			VTime now = VTime::Now();
			sWORD year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
			now.GetLocalTime(year, month, day, hour, minute, second, millisecond);
			// Today plus that many seconds: past midnight the date moves on.
			const sLONG seconds = GetParamTime(ioBlock, inParam);
			// Starts from today's midnight, not from the current time. On 2024-03-05 a time of
			// 90000 seconds (25 hours) gives 2024-03-06T01:00:00.
			VTime moved;
			moved.FromLocalTime(year, month, day, 0, 0, 0, 0);
			// Widened before multiplying, so that a large number of seconds does not overflow when
			// turned into milliseconds.
			moved.AddMilliseconds(sLONG8(seconds) * 1000);
			moved.GetLocalTime(year, month, day, hour, minute, second, millisecond);
			outValue = VJSONValue(DateTimeText(year, month, day, hour * 3600 + minute * 60 + second));
		}
	} else if (IsTextKind(kind)) {
		VString text;
		(void)GetParamString(ioBlock, inParam, text);
		outValue = VJSONValue(text);
	} else if (IsNumberKind(kind)) {
		outValue = VJSONValue(Real(GetParamReal(ioBlock, inParam)));
	} else if (kind == lkBoolean) {
		// Booleans travel as the numbers 1 and 0, which WriteAttributeValue turns back into a
		// boolean.
		outValue = VJSONValue(sLONG(GetParamBoolean(ioBlock, inParam) ? 1 : 0));
	} else if ((kind == lkPicture || kind == lkObject) && IsPictureAttribute(inNumber)) {
		GetParamJSON(ioBlock, inParam, outValue);
		// An object is accepted only if it is a JSON picture; other objects are refused even for a
		// picture attribute.
		fits = VJSONPicture::CastJSONObject(outValue.GetObject()) != nullptr;
	} else {
		fits = false;
	}
	if (!fits)
		VQuillonDocumentObject::PushAttributeError(kQuillonErrorAttributeKind, kComponentQuillon, inNumber);
	return fits;
}

void SetDocumentAttributes(CommandCallBlock& ioBlock)
{
	VRefPtr<VQuillonDocumentObject> target = GetDocumentObjectParam(ioBlock, 1);
	if (!target)
		return;
	// Values are gathered first and handed over in one call, so a bad name or value in a later
	// pair leaves the document unchanged.
	std::vector<sLONG> numbers;
	std::vector<VJSONValue> values;
	for (int32_t pair = 2; pair + 1 <= ioBlock.count; pair += 2) {
		const sLONG number = ReadAttributeName(ioBlock, pair, *target);
		VJSONValue value;
		// When the name is unknown its error is already pushed, and the value is not read, so a
		// second error is not added.
		if (number == 0 || !ReadAttributeValue(ioBlock, pair + 1, number, value))
			return;
		numbers.push_back(number);
		values.push_back(std::move(value));
	}
	(void)target->SetAttributeValues(numbers, values, 1);
}

// --- Resetting and asking (1344, 1363)

void ResetDocumentAttributes(CommandCallBlock& ioBlock)
{
	VRefPtr<VQuillonDocumentObject> target = GetDocumentObjectParam(ioBlock, 1);
	if (!target)
		return;
	std::vector<sLONG> numbers;
	// Here every parameter after the first is a name, so the step is 1 and not 2 as in the
	// commands that take pairs.
	for (int32_t name = 2; name <= ioBlock.count; ++name) {
		const sLONG number = ReadAttributeName(ioBlock, name, *target);
		if (number == 0)
			return;
		numbers.push_back(number);
	}
	// With no names given nothing is reset; the empty list is not passed on.
	if (!numbers.empty())
		target->ResetAttributes(numbers);
}

void QueryDocumentAttribute(CommandCallBlock& ioBlock)
{
	VRefPtr<VQuillonDocumentObject> target = GetDocumentObjectParam(ioBlock, 1);
	// Stays false on every failure, and the result is set on all paths, so a caller tells a
	// refusal from a plain "no" by the error.
	bool answer = false;
	if (target) {
		if (const sLONG number = ReadAttributeName(ioBlock, 2, *target)) {
			if (target->IsFixedNode())
				RaiseCommandError(kErrorInvalidArgument, ioBlock);
			else
				answer = target->QueryAttribute(number);
		}
	}
	SetResultBoolean(ioBlock, answer);
}

// The bodies share no changeable state in this table's namespace; what they work on is held in
// locals, the call block and the target object.
const CommandRow kStyledDocumentAttributeRows[] = {
	{ 1342, &SetDocumentAttributes, kCommandPreemptive },
	{ 1344, &ResetDocumentAttributes, kCommandPreemptive },
	{ 1345, &GetDocumentAttributes, kCommandPreemptive },
	{ 1363, &QueryDocumentAttribute, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(StyledDocumentAttributeCommands, kStyledDocumentAttributeRows);
