#include "forms/editors/QueryFiles.h"

#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueDisplay.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VMemoryBuffer.h"

#include <array>
#include <cstring>
#include <optional>

using namespace ulmo;

namespace {

constexpr sWORD kCurrentLayoutMark = 9999;
constexpr sWORD kOlderLayoutMaxLines = 100;
constexpr size_t kCurrentLineSize = 270;
constexpr size_t kOlderLineSize = 96;
constexpr size_t kValueAt = 6; // the value cell in a 270-byte line
constexpr size_t kOperatorAt = 266;
constexpr size_t kOlderOperatorAt = 92;
constexpr size_t kOlderPayloadEnd = 92; // the 96-byte line's payload runs from +8 to +91
// An inline Unicode text of a file: its length at cell +2, its characters from cell +6.
constexpr int kFileTextLengthOffset = 2;
constexpr int kFileTextCharsOffset = 6;
constexpr int kFileTextMaxChars = (int(sizeof(LanguageValue)) - kFileTextCharsOffset) / 2;
// Files are never larger than a full count of current lines and their blocks.
constexpr sLONG8 kLargestQueryFile = 4 + sLONG8(32767) * (kCurrentLineSize + 12);

sWORD ReadBigWord(const uBYTE* inBytes) { return sWORD(uWORD(inBytes[0] << 8 | inBytes[1])); }
uLONG ReadBigLong(const uBYTE* inBytes) { return uLONG(inBytes[0]) << 24 | uLONG(inBytes[1]) << 16 | uLONG(inBytes[2]) << 8 | inBytes[3]; }

void SwapWordAt(LanguageValue& ioCell, int inOffset) { CellSet<sWORD>(&ioCell, inOffset, ReadBigWord(CellBytes(ioCell) + inOffset)); }
void SwapLongAt(LanguageValue& ioCell, int inOffset) { CellSet<uLONG>(&ioCell, inOffset, ReadBigLong(CellBytes(ioCell) + inOffset)); }

// A line in the 270-byte form, fields still in file order.
using QueryLine = std::array<uBYTE, kCurrentLineSize>;

// The older line in the 270-byte form; false when its text does not fit its payload.
bool WidenOlderLine(const uBYTE* inOlder, QueryLine& outLine)
{
	outLine.fill(0);
	std::memcpy(outLine.data(), inOlder, 6);
	outLine[kValueAt] = inOlder[6];
	std::memcpy(outLine.data() + kOperatorAt, inOlder + kOlderOperatorAt, 4);
	size_t from = 8;
	size_t count = 0;
	switch (inOlder[6]) {
		case lkPascalText: count = size_t(inOlder[8]) + 1; break;
		// A real is the 80-bit extended float the current layout holds too.
		case lkReal: count = 10; break;
		case lkDate: count = 6; break;
		case lkBoolean:
		case lkInteger: count = 2; break;
		case lkLongInteger:
		case lkTime: count = 4; break;
		case lkFixedPascalText: count = 2 + size_t(inOlder[10]) + 1; break;
		default: break;
	}
	if (from + count > kOlderPayloadEnd)
		return false;
	std::memcpy(outLine.data() + 8, inOlder + from, count);
	return true;
}

// The line's value as a native cell; none when its kind holds a reference or its text does
// not fit the cell. Without its table and field the value stays in file order (as a number
// would be read) but is still checked.
std::optional<LanguageValue> ReadLineValue(const QueryLine& inLine, bool inConvert)
{
	LanguageValue cell;
	std::memcpy(&cell, inLine.data() + kValueAt, sizeof(LanguageValue));
	cell.fMode = 0;
	switch (cell.fKind) {
		case lkUndefined:
			return cell;
		case lkPascalText: // a length byte holds at most 255 characters, which fit
			return cell;
		case lkFixedPascalText:
			if (kFixedTextOffset + 1 + int(CellBytes(cell)[kFixedTextOffset]) > int(sizeof(LanguageValue)))
				return std::nullopt;
			return cell;
		case lkReal:
			if (inConvert)
				CellSet<double>(&cell, kValueOffset, ConvertExtended80ToDouble(CellBytes(cell) + kValueOffset));
			return cell;
		case lkDate:
			if (inConvert)
				for (int offset : { kDateDayOffset, kDateMonthOffset, kDateYearOffset })
					SwapWordAt(cell, offset);
			return cell;
		case lkBoolean:
			if (inConvert)
				SwapWordAt(cell, kValueOffset);
			return cell;
		case lkInteger:
			if (inConvert)
				SwapWordAt(cell, kValueOffset);
			return cell;
		case lkLongInteger:
		case lkTime:
			if (inConvert)
				SwapLongAt(cell, kValueOffset);
			return cell;
		case lkInt64:
			if (inConvert) {
				const uLONG8 high = ReadBigLong(CellBytes(cell) + kValueOffset);
				const uLONG8 low = ReadBigLong(CellBytes(cell) + kValueOffset + 4);
				CellSet<uLONG8>(&cell, kValueOffset, high << 32 | low);
			}
			return cell;
		case lkUnicodeText: {
			const sLONG length = sLONG(ReadBigLong(CellBytes(cell) + kFileTextLengthOffset));
			if (length < 0 || length > kFileTextMaxChars)
				return std::nullopt;
			// To a Pascal text of the Mac character set, as the query lines hold texts.
			std::u16string chars;
			for (sLONG i = 0; i < length; ++i)
				chars.push_back(char16_t(uWORD(ReadBigWord(CellBytes(cell) + kFileTextCharsOffset + 2 * i))));
			LanguageValue text;
			std::memset(&text, 0, sizeof(text));
			SetLanguageValueFromString(VString(chars.data(), VIndex(chars.size())), text);
			LanguageValue pascal;
			std::memset(&pascal, 0, sizeof(pascal));
			pascal.fKind = lkFixedPascalText;
			CellSet<sWORD>(&pascal, kFixedWidthOffset, 255);
			const bool converted = LanguageValueToPascal(text, CellBytes(pascal) + kFixedTextOffset, 255, true);
			ClearLanguageValue(text);
			if (!converted)
				return std::nullopt;
			return pascal;
		}
		default:
			// Handles, pictures, objects and arrays: a file cannot hold what they point to.
			return std::nullopt;
	}
}

sWORD CriterionOfComparison(uBYTE inCode)
{
	switch (inCode) {
		case 1: return 1;
		case 2: return 2;
		case 3: return 4;
		case 4: return 3;
		case 5: return 6;
		case 6: return 5;
		case 7: return 11;
		case 8: return 12;
		case 10: return 13;
		default: return 0;
	}
}

// The line's JSON object; null when its value is dropped.
VRefPtr<VJSONObject> ConvertLine(const QueryLine& inLine, sWORD inMainTable, const IQueryFileStructure& inStructure)
{
	const sWORD field = ReadBigWord(inLine.data());
	const sWORD ownTable = ReadBigWord(inLine.data() + 2);
	const sWORD table = ownTable == 0 ? inMainTable : ownTable;
	const bool known = table >= 1 && inStructure.HasTable(table) && (field < 0 || (field >= 1 && inStructure.HasField(table, field)));
	std::optional<LanguageValue> value = ReadLineValue(inLine, known);
	if (!value)
		return VRefPtr<VJSONObject>();
	VRefPtr<VJSONObject> line(new VJSONObject, false);
	line->SetProperty(VString("tableNumber"), VJSONValue(Real(table)));
	line->SetProperty(VString("fieldNumber"), VJSONValue(Real(field)));
	const uBYTE lineOperator = inLine[kOperatorAt];
	if (lineOperator >= 1 && lineOperator <= 3)
		line->SetProperty(VString("lineOperator"), VJSONValue(Real(lineOperator)));
	if (const sWORD criterion = CriterionOfComparison(inLine[4]))
		line->SetProperty(VString("criterion"), VJSONValue(Real(criterion)));
	VString text;
	FormatLanguageValueForDisplay(*value, -1, text, 0, nullptr);
	line->SetPropertyAsString(VString("oneBox"), text);
	return line;
}

} // namespace

const IQueryFileStructure& AnyQueryFileStructure()
{
	class AnyStructure final : public IQueryFileStructure {
	public:
		bool HasTable(sWORD) const override { return true; }
		bool HasField(sWORD, sWORD) const override { return true; }
	};
	static const AnyStructure sAny;
	return sAny;
}

VRefPtr<VJSONObject> ConvertQueryBytesToJSON(const uBYTE* inBytes, size_t inSize, sWORD inMainTable, const IQueryFileStructure& inStructure, bool* outNotBinary)
{
	if (outNotBinary)
		*outNotBinary = false;
	if (!inBytes || inSize < 2)
		return VRefPtr<VJSONObject>();
	const sWORD first = ReadBigWord(inBytes);
	const bool current = first == kCurrentLayoutMark;
	if (!current && (first < 0 || first > kOlderLayoutMaxLines)) {
		if (outNotBinary)
			*outNotBinary = true;
		return VRefPtr<VJSONObject>();
	}
	size_t at = 2;
	sWORD count = first;
	if (current) {
		if (inSize < 4)
			return VRefPtr<VJSONObject>();
		count = ReadBigWord(inBytes + 2);
		at = 4;
		if (count < 0)
			return VRefPtr<VJSONObject>();
	}
	const size_t lineSize = current ? kCurrentLineSize : kOlderLineSize;
	const size_t whole = std::min(size_t(count), (inSize - at) / lineSize);
	VRefPtr<VJSONArray> lines(new VJSONArray, false);
	QueryLine line;
	for (size_t i = 0; i < whole; ++i, at += lineSize) {
		if (current)
			std::memcpy(line.data(), inBytes + at, kCurrentLineSize);
		else if (!WidenOlderLine(inBytes + at, line))
			continue;
		if (VRefPtr<VJSONObject> converted = ConvertLine(line, inMainTable, inStructure))
			lines->Push(VJSONValue(converted.Get()));
	}
	VRefPtr<VJSONObject> query(new VJSONObject, false);
	query->SetProperty(VString("version"), VJSONValue(Real(1)));
	query->SetProperty(VString("mainTable"), VJSONValue(Real(inMainTable)));
	query->SetProperty(VString("queryDestination"), VJSONValue(Real(1)));
	query->SetProperty(VString("lines"), VJSONValue(lines.Get()));
	return query;
}

VRefPtr<VJSONObject> ConvertQueryFileToJSON(const VFile& inFile, sWORD inMainTable, const IQueryFileStructure& inStructure, bool* outNotBinary)
{
	if (outNotBinary)
		*outNotBinary = false;
	// What fails to read stays out of the task's errors: the caller hears null.
	StErrorContextInstaller errors(false);
	sLONG8 size = 0;
	if (!inFile.Exists() || inFile.GetSize(&size) != VE_OK)
		return VRefPtr<VJSONObject>();
	// Larger than any binary query file: it may be a JSON one.
	if (size > kLargestQueryFile) {
		if (outNotBinary)
			*outNotBinary = true;
		return VRefPtr<VJSONObject>();
	}
	VMemoryBuffer<> content;
	if (inFile.GetContent(content) != VE_OK)
		return VRefPtr<VJSONObject>();
	return ConvertQueryBytesToJSON(static_cast<const uBYTE*>(content.GetDataPtr()), size_t(content.GetDataSize()), inMainTable, inStructure, outNotBinary);
}

VRefPtr<VJSONObject> LoadQueryFile(const VFile& inFile, sWORD inMainTable, const IQueryFileStructure& inStructure)
{
	bool notBinary = false;
	VRefPtr<VJSONObject> query = ConvertQueryFileToJSON(inFile, inMainTable, inStructure, &notBinary);
	if (query || !notBinary)
		return query;
	StErrorContextInstaller errors(false);
	VJSONValue value;
	if (value.LoadFromFile(inFile) != VE_OK || !value.IsObject())
		return VRefPtr<VJSONObject>();
	return VRefPtr<VJSONObject>(value.GetObject());
}
