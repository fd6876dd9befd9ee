#include "web/soap/SOAPTypes.h"

#include "values/LanguageValue.h"

#include <algorithm>
#include <cctype>

using namespace ulmo;

namespace {

std::string LowerTypeName(const VString& inText)
{
	std::string text = inText.ToUTF8();
	std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
	return text;
}

} // namespace

const char* GetSOAPTypeName(uBYTE inKind, sLONG inMode)
{
	switch (inKind) {
		case lkPascalText:
		case lkTextHandle:
		case lkUndefined:
		case 12:
		case lkTextArray:
		case lkFixedTextArray:
		case lkFixedPascalText:
		case lkUnicodeText:
		case lkUnicodeTextArray: return "string";
		case lkReal:
		case lkRealArray: return "float";
		case lkDate:
		case lkDateArray: return "date";
		case lkBoolean:
		case lkBooleanArray: return "boolean";
		case lkInteger:
		case lkLongInteger:
		case lkIntegerArray:
		case lkLongArray:
		case lkInt64: return "int";
		case lkTime:
		case lkTimeArray: return "time";
		case lkBlob: return inMode == lkTextHandle ? "string" : "base64Binary";
		case 36:
		case 37: return "anyType";
		default: return inMode == 0 ? "string" : nullptr;
	}
}

uBYTE GetValueKindForSOAPType(const VString& inName, bool inArray)
{
	std::string name = LowerTypeName(inName);
	if (size_t colon = name.find(':'); colon != std::string::npos)
		name.erase(0, colon + 1);
	auto has = [&](const char* inWord) { return name.find(inWord) != std::string::npos; };
	if (has("boolean"))
		return inArray ? lkBooleanArray : lkBoolean;
	if (has("int"))
		return inArray ? lkLongArray : lkLongInteger;
	// "time" before "date": dateTime is a time.
	if (has("time"))
		return inArray ? lkLongArray : lkTime;
	if (has("float") || has("double"))
		return inArray ? lkRealArray : lkReal;
	if (has("date"))
		return inArray ? lkDateArray : lkDate;
	if (has("string"))
		return inArray ? lkUnicodeTextArray : lkUnicodeText;
	if (!inArray && has("base64binary"))
		return lkBlob;
	if (!inArray && has("anytype"))
		return 36;
	return lkTextHandle;
}

bool IsSOAPArrayKind(uBYTE inKind)
{
	switch (inKind) {
		case lkRealArray:
		case lkIntegerArray:
		case lkLongArray:
		case lkDateArray:
		case lkTextArray:
		case lkFixedTextArray:
		case lkBooleanArray:
		case lkUnicodeTextArray: return true;
		default: return false;
	}
}

uBYTE GetSOAPArrayElementKind(uBYTE inArrayKind)
{
	switch (inArrayKind) {
		case lkRealArray: return lkReal;
		case lkIntegerArray:
		case lkLongArray: return lkLongInteger;
		case lkDateArray: return lkDate;
		case lkTextArray: return lkTextHandle;
		case lkFixedTextArray: return lkPascalText;
		case lkBooleanArray: return lkBoolean;
		default: return lkUnicodeText;
	}
}

void AppendArrayTypeName(uBYTE inArrayKind, std::string& ioBuffer)
{
	ioBuffer += "ArrayOf";
	switch (inArrayKind) {
		case lkRealArray: ioBuffer += "float"; break;
		case lkIntegerArray:
		case lkLongArray: ioBuffer += "int"; break;
		case lkDateArray: ioBuffer += "date"; break;
		case lkBooleanArray: ioBuffer += "boolean"; break;
		default: ioBuffer += "string"; break;
	}
}

bool IsArrayTypeName(const VString& inName)
{
	const std::string name = LowerTypeName(inName);
	for (const char* known : { "arrayofboolean", "arrayofstring", "arrayofdate", "arrayoffloat", "arrayofint", "arrayoftime" })
		if (name == known)
			return true;
	return false;
}
