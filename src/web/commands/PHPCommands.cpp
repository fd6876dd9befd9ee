// The PHP commands: run a PHP script or call a PHP function with the method's values as a JSON
// array of arguments and its result stored by the variable's kind, set and read the process's
// PHP options, and read everything the last call answered (body, PHP errors, headers).

#include "language/commands/CommandBodies.h"
#include "language/commands/TextCommandBodies.h"
#include "language/datasources/VDataSource.h"
#include "language/registry/CommandRows.h"
#include "language/registry/FileParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VTime.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/errors/LanguageErrors.h"
#include "web/php/VCallScriptPHP.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

using namespace ulmo;
using nlohmann::json;

namespace {

bool IsStarAt(const CommandCallBlock& inBlock, int32_t inNumber) { return inNumber <= inBlock.count && IsStarParam(inBlock, inNumber); }

bool IsNumericKind(uBYTE inKind) { return inKind == lkReal || inKind == lkInteger || inKind == lkLongInteger; }

std::string UTF8(const VString& inText) { return inText.ToUTF8(); }

VString Text(const std::string& inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8);
	return text;
}

std::string TimeText(sLONG inSeconds)
{
	char text[32];
	std::snprintf(text, sizeof(text), "%02d:%02d:%02d", int(inSeconds / 3600), int(inSeconds / 60 % 60), int(inSeconds % 60));
	return text;
}

// A date as PHP gets it: the toolkit's JSON form of its local midnight.
std::string DateJSON(sWORD inYear, sWORD inMonth, sWORD inDay)
{
	VTime time;
	VString text;
	if (!time.FromLocalTime(inYear, inMonth, inDay))
		time.SetNull(true);
	time.GetJSONString(text);
	return UTF8(text);
}

// The UTC day of an XML date-time text; false when the text is none.
bool DateFromXML(const std::string& inText, DateFields& outDate)
{
	VTime time;
	if (!time.FromXMLString(Text(inText)))
		return false;
	sWORD hour, minute, second, millisecond;
	time.GetUTCTime(outDate.fYear, outDate.fMonth, outDate.fDay, hour, minute, second, millisecond);
	return true;
}

// A time of day from an XML date-time (its local hours, minutes and seconds) or from the
// "%02d:%02d:%02d" text times go to PHP as; false for any other text.
bool TimeFromText(const std::string& inText, sLONG& outSeconds)
{
	if (VTime time; time.FromXMLString(Text(inText))) {
		sWORD year, month, day, hour, minute, second, millisecond;
		time.GetLocalTime(year, month, day, hour, minute, second, millisecond);
		outSeconds = hour * 3600 + minute * 60 + second;
		return true;
	}
	unsigned hours = 0, minutes = 0, seconds = 0;
	int length = 0;
	if (std::sscanf(inText.c_str(), "%7u:%2u:%2u%n", &hours, &minutes, &seconds, &length) != 3 || size_t(length) != inText.size() || minutes > 59 || seconds > 59)
		return false;
	outSeconds = sLONG(hours * 3600 + minutes * 60 + seconds);
	return true;
}

// An array as a JSON array; false for an array kind that does not go to PHP.
bool LanguageArrayToJSON(VDataSource* inSource, json& outArray)
{
	VDataSource_array_link array(inSource);
	uBYTE kind = inSource->GetKind(nullptr);
	outArray = json::array();
	int32_t count = array.GetArraySize();
	for (int32_t i = 1; i <= count; ++i) {
		if (IsTextArrayKind(kind)) {
			VString text;
			array.GetElementString(i, text);
			outArray.push_back(UTF8(text));
		} else if (kind == lkRealArray) {
			double value = 0;
			array.GetElementReal(i, &value);
			outArray.push_back(value);
		} else if (kind == lkIntegerArray || kind == lkLongArray) {
			int32_t value = 0;
			array.GetElementLong(i, &value);
			outArray.push_back(value);
		} else if (kind == lkBooleanArray) {
			uBYTE value = 0;
			array.GetElementBoolean(i, &value);
			outArray.push_back(value != 0);
		} else if (kind == lkDateArray) {
			sWORD day = 0, month = 0, year = 0;
			array.GetElementDate(i, &day, &month, &year);
			outArray.push_back(DateJSON(year, month, day));
		} else if (kind == lkTimeArray) {
			int32_t seconds = 0;
			array.GetElementTime(i, &seconds);
			outArray.push_back(TimeText(seconds));
		} else {
			return false;
		}
	}
	return true;
}

// A parameter's value, read from the call's parameter itself.
struct ParameterValue {
	CommandCallBlock& fBlock;
	int32_t fNumber;
	bool Text(VString& outText) { return GetParamString(fBlock, fNumber, outText); }
	double Real() { return GetParamReal(fBlock, fNumber); }
	sLONG Long() { return GetParamLong(fBlock, fNumber); }
	bool Boolean() { return GetParamBoolean(fBlock, fNumber); }
	DateFields Date()
	{
		DateFields date;
		GetParamDate(fBlock, fNumber, date);
		return date;
	}
	sLONG Time() { return GetParamTime(fBlock, fNumber); }
};

// A value read from what a pointer parameter leads to.
struct TargetValue {
	VDataSource* fSource;
	bool Text(VString& outText) { return fSource->GetString(outText) == 0; }
	double Real()
	{
		double value = 0;
		return fSource->GetReal(value) == 0 ? value : 0;
	}
	sLONG Long()
	{
		int32_t value = 0;
		return fSource->GetLong(value) == 0 ? value : 0;
	}
	bool Boolean()
	{
		bool value = false;
		return fSource->GetBoolean(value) == 0 && value;
	}
	DateFields Date()
	{
		DateFields date;
		return fSource->GetDateFields(date) == 0 ? date : DateFields();
	}
	sLONG Time()
	{
		int32_t seconds = 0;
		return fSource->GetTime(seconds) == 0 ? seconds : 0;
	}
};

// One value of kind inKind as a JSON value; false for a kind that does not go to PHP.
template <class Value>
bool ValueToJSON(uBYTE inKind, Value inValue, json& outValue)
{
	if (IsTextKind(inKind)) {
		VString text;
		if (!inValue.Text(text))
			return false;
		outValue = UTF8(text);
	} else if (inKind == lkReal) {
		outValue = inValue.Real();
	} else if (inKind == lkInteger || inKind == lkLongInteger) {
		outValue = inValue.Long();
	} else if (inKind == lkBoolean) {
		outValue = inValue.Boolean();
	} else if (inKind == lkDate) {
		const DateFields date = inValue.Date();
		outValue = DateJSON(date.fYear, date.fMonth, date.fDay);
	} else if (inKind == lkTime) {
		outValue = TimeText(inValue.Time());
	} else {
		return false;
	}
	return true;
}

// The arguments from parameter inFirst on as a JSON array: 0, or 2 'PHP_' for a parameter
// that does not go to PHP (a direct array among them: arrays go through pointers). A pointer
// is followed to what it designates, whose kind counts.
// The elements of a JSON array into the array of the kind, resized to their count: numbers
// into real, integer and long arrays, strings into text arrays, XML date-times into date
// arrays (their UTC day), booleans into boolean arrays.
void JSONToLanguageArray(const json& inElements, uBYTE inKind, VDataSource_array_link& ioArray)
{
	ioArray.Resize(int32_t(inElements.size()));
	int32_t i = 0;
	for (const json& element : inElements) {
		++i;
		if (IsTextArrayKind(inKind))
			ioArray.SetElementString(i, Text(element.is_string() ? element.get<std::string>() : element.dump()));
		else if (inKind == lkRealArray && element.is_number())
			ioArray.SetElementReal(i, element.get<double>());
		else if ((inKind == lkLongArray || inKind == lkIntegerArray) && element.is_number())
			ioArray.SetElementLong(i, int32_t(element.get<double>()));
		else if (inKind == lkBooleanArray && element.is_boolean())
			ioArray.SetElementBoolean(i, element.get<bool>());
		else if (DateFields date; inKind == lkDateArray && element.is_string() && DateFromXML(element.get<std::string>(), date))
			ioArray.SetElementDate(i, date.fDay, date.fMonth, date.fYear);
	}
}

VError BuildFunctionParams(CommandCallBlock& ioBlock, int32_t inFirst, std::string& outText)
{
	json arguments = json::array();
	outText.clear();
	for (int32_t n = inFirst; n <= ioBlock.count; ++n) {
		uBYTE kind = GetParamKind(ioBlock, n);
		json value;
		bool done = false;
		if (kind == lkPointer) {
			VDataSource* target = GetParamPointerTarget(ioBlock, n);
			const uBYTE targetKind = target ? target->GetKind(nullptr) : uBYTE(lkUndefined);
			done = target && (IsArrayKind(targetKind) ? LanguageArrayToJSON(target, value) : ValueToJSON(targetKind, TargetValue{ target }, value));
			if (target)
				target->Release();
		} else {
			done = ValueToJSON(kind, ParameterValue{ ioBlock, n }, value);
		}
		if (!done || HasPendingLanguageError(ioBlock))
			return kPHPBadArgument;
		arguments.push_back(std::move(value));
	}
	outText = arguments.dump();
	return 0;
}

// Stores the bytes into parameter inNumber by its kind; false when that failed.
bool StoreResultInParameter(CommandCallBlock& ioBlock, int32_t inNumber, const std::string& inBytes)
{
	uBYTE kind = GetParamKind(ioBlock, inNumber);
	if (kind == lkBlob)
		return SetParamBlob(ioBlock, inNumber, inBytes.data(), int32_t(inBytes.size()));
	if (IsArrayKind(kind)) {
		json parsed = json::parse(inBytes, nullptr, false);
		if (!parsed.is_array()) {
			RaiseCommandError(kErrorWrongKind, ioBlock);
			return false;
		}
		VDataSource* source = GetParamDataSource(ioBlock, inNumber, false);
		if (!source)
			return false;
		VDataSource_array_link array(source);
		source->Release();
		JSONToLanguageArray(parsed, kind, array);
		return !HasPendingLanguageError(ioBlock);
	}
	if (kind == lkReal)
		SetParamReal(ioBlock, inNumber, std::strtod(inBytes.c_str(), nullptr));
	else if (kind == lkInteger || kind == lkLongInteger)
		SetParamLong(ioBlock, inNumber, int32_t(std::strtod(inBytes.c_str(), nullptr)));
	else if (kind == lkBoolean)
		SetParamBoolean(ioBlock, inNumber, inBytes == "true" || std::strtod(inBytes.c_str(), nullptr) != 0);
	else if (DateFields date; kind == lkDate && DateFromXML(inBytes, date))
		SetParamDate(ioBlock, inNumber, date);
	else if (sLONG seconds = 0; kind == lkTime && TimeFromText(inBytes, seconds))
		SetParamTime(ioBlock, inNumber, seconds);
	else
		SetParamString(ioBlock, inNumber, Text(inBytes));
	return !HasPendingLanguageError(ioBlock);
}

void ExecutePHP(CommandCallBlock& ioBlock)
{
	VCallScriptPHP* call = GetProcessPHPCall(ioBlock);
	if (!call)
		return;
	VString scriptText, script, function;
	bool read = GetParamString(ioBlock, 1, scriptText);
	if (read && !scriptText.IsEmpty()) {
		VRefPtr<VFile> file;
		if (GetParamFile(ioBlock, 1, false, file) && file)
			file->GetPath(script);
		else
			script = scriptText;
	}
	if (read && ioBlock.count >= 2)
		read = GetParamString(ioBlock, 2, function);
	if (!read || HasPendingLanguageError(ioBlock)) {
		SetResultBoolean(ioBlock, false);
		return;
	}
	bool resultVariable = ioBlock.count >= 3 && !IsStarAt(ioBlock, 3);
	std::string arguments;
	if (ioBlock.count > 3 && BuildFunctionParams(ioBlock, 4, arguments) != 0) {
		SetResultBoolean(ioBlock, false);
		return;
	}
	if (resultVariable) {
		uBYTE kind = GetParamKind(ioBlock, 3);
		if (IsNumericKind(kind) || kind == lkDate || kind == lkBoolean || kind == lkTime || IsArrayKind(kind))
			call->SetNextRawResult(false);
	}
	VString argumentsText = Text(arguments);
	VError err = call->Run(script, function, arguments.empty() ? nullptr : &argumentsText);
	bool result = err == 0;
	if (result && resultVariable)
		result = StoreResultInParameter(ioBlock, 3, function.IsEmpty() ? call->GetBody() : call->GetFunctionResult());
	call->DropNextRawResult();
	if (result && call->HasErrors())
		result = false;
	if (err == VE_FILE_NOT_FOUND)
		RaiseCommandError(kErrorFileNotFound, ioBlock);
	SetResultBoolean(ioBlock, result);
}

void SetPHPOption(CommandCallBlock& ioBlock)
{
	VCallScriptPHP* call = GetProcessPHPCall(ioBlock);
	if (!call)
		return;
	bool nextCall = ioBlock.count > 2 && IsStarAt(ioBlock, 3);
	sLONG option = GetParamLong(ioBlock, 1);
	uBYTE kind = GetParamKind(ioBlock, 2);
	if (IsTextKind(kind)) {
		VString text;
		GetParamString(ioBlock, 2, text);
		call->SetOption(option, text, 0, nextCall);
	} else if (kind == lkBoolean) {
		call->SetOption(option, VString(), GetParamBoolean(ioBlock, 2) ? 1 : 0, nextCall);
	} else if (IsNumericKind(kind)) {
		call->SetOption(option, VString(), GetParamLong(ioBlock, 2), nextCall);
	}
}

void GetPHPOption(CommandCallBlock& ioBlock)
{
	VCallScriptPHP* call = GetProcessPHPCall(ioBlock);
	if (!call)
		return;
	VString text;
	sLONG number = 0;
	call->GetOption(GetParamLong(ioBlock, 1), text, number);
	uBYTE kind = GetParamKind(ioBlock, 2);
	if (IsTextKind(kind) || kind == lkUndefined)
		SetParamString(ioBlock, 2, text);
	else if (kind == lkBoolean)
		SetParamBoolean(ioBlock, 2, number != 0);
	else if (IsNumericKind(kind))
		SetParamLong(ioBlock, 2, number);
}

// Names to parameter inNames, values to the next one, as text arrays.
void StoreFields(CommandCallBlock& ioBlock, int32_t inNames, const VCallScriptPHP::Fields& inFields)
{
	VDataSource* names = GetParamDataSource(ioBlock, inNames, false);
	VDataSource* values = ioBlock.count > inNames ? GetParamDataSource(ioBlock, inNames + 1, false) : nullptr;
	if (names && values) {
		VDataSource_array_link nameArray(names), valueArray(values);
		nameArray.Resize(int32_t(inFields.size()));
		valueArray.Resize(int32_t(inFields.size()));
		int32_t i = 0;
		for (const auto& [name, value] : inFields) {
			++i;
			nameArray.SetElementString(i, Text(name));
			valueArray.SetElementString(i, Text(value));
		}
	}
	for (VDataSource* source : { names, values })
		if (source)
			source->Release();
}

void GetPHPFullResponse(CommandCallBlock& ioBlock)
{
	VCallScriptPHP* call = GetProcessPHPCall(ioBlock);
	if (!call)
		return;
	if (!IsStarAt(ioBlock, 1))
		(void)StoreResultInParameter(ioBlock, 1, call->GetBody());
	if (ioBlock.count > 1)
		StoreFields(ioBlock, 2, call->GetErrorFields());
	if (ioBlock.count >= 4)
		StoreFields(ioBlock, 4, call->GetHeaders());
}

const CommandRow kPHPRows[] = {
	{ 1058, ExecutePHP, kCommandPreemptive },
	{ 1059, SetPHPOption, kCommandPreemptive },
	{ 1060, GetPHPOption, kCommandPreemptive },
	{ 1061, GetPHPFullResponse, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(PHPCommands, kPHPRows);
