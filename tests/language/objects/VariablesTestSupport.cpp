#include "VariablesTestSupport.h"

#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONWriter.h"

#include <algorithm>
#include <cstring>
#include <sstream>

using namespace ulmo;

namespace variables_test {

Name::Name(const std::string& inText)
{
	fBytes[0] = uBYTE(std::min<size_t>(inText.size(), 255));
	std::memcpy(fBytes + 1, inText.data(), fBytes[0]);
}

void MakeLong(LanguageValue& outCell, int32_t inValue)
{
	InitLanguageValue(lkLongInteger, 0, outCell);
	CellSet<int32_t>(&outCell, kValueOffset, inValue);
}

void MakeReal(LanguageValue& outCell, double inValue)
{
	InitLanguageValue(lkReal, 0, outCell);
	CellSet<double>(&outCell, kValueOffset, inValue);
}

void MakeBoolean(LanguageValue& outCell, bool inValue)
{
	InitLanguageValue(lkBoolean, 0, outCell);
	outCell.fPayload[0] = inValue ? 1 : 0;
}

void MakeDate(LanguageValue& outCell, int16_t inDay, int16_t inMonth, int16_t inYear)
{
	InitLanguageValue(lkDate, 0, outCell);
	CellSet<int16_t>(&outCell, kDateDayOffset, inDay);
	CellSet<int16_t>(&outCell, kDateMonthOffset, inMonth);
	CellSet<int16_t>(&outCell, kDateYearOffset, inYear);
}

void MakePascalText(LanguageValue& outCell, const std::string& inText)
{
	InitLanguageValue(lkPascalText, 0, outCell);
	outCell.fPayload[0] = uBYTE(std::min<size_t>(inText.size(), 255));
	std::memcpy(outCell.fPayload + 1, inText.data(), outCell.fPayload[0]);
}

void MakeCollection(LanguageValue& outCell, std::initializer_list<int> inNumbers)
{
	auto* array = new VJSONArray;
	for (int n : inNumbers)
		array->Push(VJSONValue(Real(n)));
	InitLanguageValue(lkCollection, 0, outCell);
	SetCellReference(outCell, array);
}

void MakeObject(LanguageValue& outCell, const char* inKey, int inNumber)
{
	auto* object = new VJSONObject;
	object->SetPropertyAsLong(VString(inKey), inNumber);
	InitLanguageValue(lkObject, 0, outCell);
	SetCellReference(outCell, object);
}

void MakeTextGrid(LanguageValue& outCell, const char* inText)
{
	NewTwoDimArrayValue(outCell, lkUnicodeTextArray, 0);
	InsertLanguageArrayElements(outCell, 1, 2);
	LanguageValue row;
	GetLanguageArrayElement(outCell, 1, -1, row, nullptr, true);
	ResizeLanguageArrayValue(row, lkUnicodeText, 0, 1, false);
	SetTextArrayElement(row, 1, VString(inText));
	SetLanguageArrayElement(outCell, 1, -1, row, 0);
	ClearLanguageValue(row);
}

void MakeBlob(LanguageValue& outCell, const std::string& inBytes)
{
	InitLanguageValue(lkBlob, 0, outCell);
	MemHandle h = NewMemHandle(int32_t(inBytes.size()));
	std::memcpy(*h, inBytes.data(), inBytes.size());
	SetCellHandle(outCell, kBlobHandleOffset, h);
	CellSet<int32_t>(&outCell, kBlobSizeOffset, int32_t(inBytes.size()));
}

std::string Describe(const LanguageValue& inCell)
{
	std::ostringstream out;
	const uBYTE kind = inCell.fKind;
	out << int(kind) << ':';
	if (IsArrayKind(kind)) {
		out << '[';
		const int32_t count = GetLanguageArraySize(inCell);
		for (int32_t i = 1; i <= count; ++i) {
			LanguageValue element;
			std::memset(&element, 0, sizeof(element));
			bool owned = false;
			GetLanguageArrayElement(inCell, i, -1, element, &owned, true);
			out << (i > 1 ? "," : "") << Describe(element);
			if (owned)
				ClearLanguageValue(element);
		}
		out << ']';
		return out.str();
	}
	switch (kind) {
		case lkLongInteger:
		case lkTime:
			out << CellGet<int32_t>(&inCell, kValueOffset);
			break;
		case lkInteger:
			out << CellGet<int16_t>(&inCell, kValueOffset);
			break;
		case lkInt64:
			out << CellGet<int64_t>(&inCell, kValueOffset);
			break;
		case lkReal:
			out << CellGet<double>(&inCell, kValueOffset);
			break;
		case lkBoolean:
			out << int(inCell.fPayload[0]);
			break;
		case lkDate:
			out << CellGet<int16_t>(&inCell, kDateDayOffset) << '/' << CellGet<int16_t>(&inCell, kDateMonthOffset) << '/' << CellGet<int16_t>(&inCell, kDateYearOffset);
			break;
		case lkPascalText:
		case lkTextHandle:
		case lkFixedPascalText:
		case lkUnicodeText: {
			VString text;
			LanguageValueToString(inCell, text);
			out << text.ToUTF8();
			break;
		}
		case lkBlob:
			out << CellGet<int32_t>(&inCell, kBlobSizeOffset);
			break;
		case lkObject:
		case lkCollection: {
			VString text;
			VJSONWriter writer;
			VError err = kind == lkObject ? writer.StringifyObject(static_cast<VJSONObject*>(GetCellReference(inCell)), text)
										  : writer.StringifyArray(static_cast<VJSONArray*>(GetCellReference(inCell)), text);
			out << (err == VE_OK ? text.ToUTF8() : std::string("<not stringified>"));
			break;
		}
		default:
			break;
	}
	return out.str();
}

std::string ReadVariable(const VQzVariables& inTable, const VCollator* inCollator, const Name& inName)
{
	LanguageValue cell;
	if (!inTable.GetVariable(inCollator, inName.Bytes(), cell))
		return "missing";
	return Describe(cell);
}

std::string Join(const std::vector<VString>& inNames)
{
	std::string joined;
	for (const VString& name : inNames)
		joined += (joined.empty() ? "" : ",") + name.ToUTF8();
	return joined;
}

} // namespace variables_test
