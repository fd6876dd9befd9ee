// Token blocks: their operand layout, the swap into machine order and the old-syntax text.

#include "importexport/spreadsheet/PlexonFormula.h"

#include "database/access/StructureAccess.h"
#include "database/access/VVirtualStructure.h"
#include "database/application/VQzDatabase.h"
#include "language/registry/LanguageCatalog.h"
#include "platform/base/VNumbers.h"

#include <cstdio>
#include <cstring>

namespace ulmo {

namespace {

// Turns the binary formulas of older spreadsheet documents into readable text in the old syntax. A
// block in the other byte order must first go once through SwapFormulaBlock, because
// PlexonTokenView takes counts, codes and operands as they lie in memory. RenderOldFormula then
// walks the token area from left to right, writing text for the codes it knows and reading their
// operands through the view. Operand sizes are set down twice, in LayoutOf for the swap and in the
// cases of RenderOldFormula, and the two must agree. The tree area is swapped and readable, but
// the old-syntax text does not use it.
enum class EOperand : uBYTE { kNone, kName, kEight, kFour, kTwoWords, kReference };

// Operands in stored order. The first kNone ends the list, so a part placed after one would be
// ignored.
struct OperandLayout {
	EOperand fParts[3] = { EOperand::kNone, EOperand::kNone, EOperand::kNone };
};

// A code not listed has no operands, so the unit after it is taken as the next code. Leaving out a
// code that does have operands would make the swap treat them as codes and lose its place. The
// longest layout is 1035: a name, then two references.
OperandLayout LayoutOf(uWORD inCode)
{
	OperandLayout layout;
	EOperand* p = layout.fParts;
	switch (inCode) {
		case kTokText:
		case 1024:
		case 1025:
		case kTokVariable:
		case 1027:
		case 1029:
		case 1030:
		case kTokName36:
			p[0] = EOperand::kName;
			break;
		case kTokReal:
		case kTokDate:
			p[0] = EOperand::kEight;
			break;
		case kTokTime:
			p[0] = EOperand::kFour;
			break;
		case kTokField:
			p[0] = EOperand::kTwoWords;
			break;
		case kTokReference:
			p[0] = EOperand::kReference;
			break;
		case kTokRange:
			p[0] = p[1] = EOperand::kReference;
			break;
		case kTokNamedName:
			p[0] = p[1] = EOperand::kName;
			break;
		case kTokNamedReference:
			p[0] = EOperand::kName;
			p[1] = EOperand::kReference;
			break;
		case kTokNamedRange:
			p[0] = EOperand::kName;
			p[1] = p[2] = EOperand::kReference;
			break;
		default:
			break;
	}
	return layout;
}

// Copied with memcpy, so the address need not be aligned for a 16-bit read.
uWORD LoadUnit(const uBYTE* inData)
{
	uWORD unit;
	std::memcpy(&unit, inData, 2);
	return unit;
}

void ReverseBytes(uBYTE* ioData, VSize inCount)
{
	for (VSize i = 0; i < inCount / 2; ++i)
		std::swap(ioData[i], ioData[inCount - 1 - i]);
}

void SwapUnitAt(uBYTE* ioData)
{
	std::swap(ioData[0], ioData[1]);
}

// Indexed by code minus 1280, so the order is fixed: 1287 gives entry 7, "String", and 1291 gives
// entry 11, "AddToDate".
const char* const kOldFunctionNames[] = { "If", "And", "Or", "True", "False", "Not", "Empty", "String", "SubString",
	"Length", "CurrentDate", "AddToDate", "CurrentTime", "Min", "Max", "Average", "Sum", "Count", "Variance",
	"StdDeviation", "Random", "Abs", "Rounding", "SquareRoot", "Log", "Exp", "Pi", "Sin", "Cos", "Tan", "ArcSin",
	"ArcCos", "ArcTan", "Area", "Type", "Find", "FindCell", "Column", "Row", "Cell", "Range", "EvalQz", "CVSimple",
	"CVCompound", "FVSimple", "FVCompound", "PeriodNumber1", "PeriodNumber2", "Rate1", "Rate2", "MonthlyValue" };
// Codes 1280 to 1330 need 51 names. This catches a missing or extra entry, but not two names
// exchanged.
static_assert(sizeof(kOldFunctionNames) / sizeof(kOldFunctionNames[0]) == kTokFunctionLast - kTokFunctionFirst + 1);

// Null means "not an operator" and sends the renderer on to its other cases. Some codes share a
// text, such as 520 and 531 for "+", so the text does not lead back to one code.
const char* OperatorText(uWORD inCode)
{
	switch (inCode) {
		case 1: return "=";
		case 2: return ":=";
		case 256: return ";";
		case 257: return "(";
		case 258: return ")";
		case 514: return "=";
		case 515: return "#";
		case 516: return ">";
		case 517: return "<";
		case 518: return ">=";
		case 519: return "<=";
		case 520: case 531: return "+";
		case 521: case 532: return "-";
		case 522: return "|";
		case 523: return "^";
		case 524: return "*";
		case 525: case 526: return "/";
		case 527: return "\\";
		case 528: return "&";
		case 529: return "%";
		case 530: return "~";
		case 768: return "True";
		case 769: return "False";
		case 770: return "Pi";
		default: return nullptr;
	}
}

// The names the structure shows when a virtual structure is in force.
const VVirtualStructure* GetShownStructure()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	return database ? database->GetVirtualStructure(true) : nullptr;
}

void AppendNameOrNumber(VString& ioText, const VString& inName, sLONG inNumber)
{
	if (inName.IsEmpty()) {
		ioText.AppendCString("??:");
		ioText.AppendLong(inNumber);
	} else {
		ioText.AppendString(inName);
	}
}

} // namespace

PlexonTokenView::PlexonTokenView(const void* inData, VSize inSize)
	: fData(static_cast<const uBYTE*>(inData))
	, fSize(inData ? inSize : 0)
{
	// Both counts stay 0 for a refused size, so later reads fail on their own bounds.
	if (fSize < 6 || fSize % 2 != 0)
		return;
	fTokenUnits = LoadUnit(fData);
	fTreeUnits = LoadUnit(fData + 2);
	// Bytes after the tree are allowed. With 3 token units and 1 tree unit the block needs 4 + 6 +
	// 2 = 12 bytes.
	fWellFormed = 4 + 2 * VSize(fTokenUnits) + 2 * VSize(fTreeUnits) <= fSize;
}

bool PlexonTokenView::Unit(VSize inIndex, uWORD& outUnit) const
{
	// The count comes from the data and may promise more units than the buffer holds, so the real
	// size is tested as well.
	if (fSize < 6 || inIndex >= fTokenUnits || 4 + 2 * inIndex + 2 > fSize)
		return false;
	outUnit = LoadUnit(fData + 4 + 2 * inIndex);
	return true;
}

bool PlexonTokenView::TreeEntry(VSize inIndex, sWORD& outEntry) const
{
	if (!fWellFormed || inIndex >= fTreeUnits)
		return false;
	// The tree starts right after the tokens: with 3 token units, entry 0 lies at byte 10. Entries
	// are signed.
	outEntry = sWORD(LoadUnit(fData + 4 + 2 * (VSize(fTokenUnits) + inIndex)));
	return true;
}

namespace {

// The bytes of inUnits units from unit inIndex of the token area, null past its end.
const uBYTE* OperandBytes(const uBYTE* inData, VSize inSize, uWORD inTokenUnits, VSize inIndex, VSize inUnits)
{
	// Indexes count units after the 4-byte header. An operand must lie wholly inside the area, so
	// one cut short gives null and not a part of itself.
	if (inIndex + inUnits > inTokenUnits || 4 + 2 * (inIndex + inUnits) > inSize)
		return nullptr;
	return inData + 4 + 2 * inIndex;
}

} // namespace

bool PlexonTokenView::Long(VSize inIndex, sLONG& outValue) const
{
	// On failure the output keeps its former value; callers must test the result before using it.
	const uBYTE* bytes = OperandBytes(fData, fSize, fTokenUnits, inIndex, 2);
	if (bytes)
		std::memcpy(&outValue, bytes, 4);
	return bytes != nullptr;
}

bool PlexonTokenView::Long8(VSize inIndex, sLONG8& outValue) const
{
	const uBYTE* bytes = OperandBytes(fData, fSize, fTokenUnits, inIndex, 4);
	if (bytes)
		std::memcpy(&outValue, bytes, 8);
	return bytes != nullptr;
}

bool PlexonTokenView::Real(VSize inIndex, ulmo::Real& outValue) const
{
	const uBYTE* bytes = OperandBytes(fData, fSize, fTokenUnits, inIndex, 4);
	if (bytes)
		std::memcpy(&outValue, bytes, 8);
	return bytes != nullptr;
}

bool PlexonTokenView::Reference(VSize inIndex, PlexonReference& outReference) const
{
	// Five units make ten bytes: column, row, then two single-byte kinds at offsets 8 and 9.
	const uBYTE* bytes = OperandBytes(fData, fSize, fTokenUnits, inIndex, 5);
	if (!bytes)
		return false;
	std::memcpy(&outReference.fColumn, bytes, 4);
	std::memcpy(&outReference.fRow, bytes + 4, 4);
	outReference.fColumnKind = sBYTE(bytes[8]);
	outReference.fRowKind = sBYTE(bytes[9]);
	return true;
}

bool PlexonTokenView::Name(VSize inIndex, VString& outName, VSize& outNext) const
{
	uWORD length = 0;
	if (!Unit(inIndex, length))
		return false;
	// The extra unit is the terminator, which must be present although it is not copied.
	const uBYTE* bytes = OperandBytes(fData, fSize, fTokenUnits, inIndex + 1, VSize(length) + 1);
	if (!bytes)
		return false;
	UniChar* chars = outName.GetCPointerForWrite(length);
	if (!chars)
		return false;
	std::memcpy(chars, bytes, 2 * VSize(length));
	outName.Validate(length);
	// Skips the length unit, the characters and the terminator: a name of length 3 at index 5 ends
	// with its terminator at 9, so the next index is 10.
	outNext = inIndex + 2 + length;
	return true;
}

// --- Byte order

void SwapFormulaBlock(PlexonTokenBuffer& ioTokens)
{
	SwapFormulaBlock(static_cast<uBYTE*>(ioTokens.GetDataPtr()), ioTokens.GetDataSize());
}

void SwapFormulaBlock(uBYTE* ioData, VSize inSize)
{
	if (!ioData || inSize < 4)
		return;
	// The counts come first because they bound the walk below and locate the tree.
	SwapUnitAt(ioData);
	SwapUnitAt(ioData + 2);
	const uWORD tokenUnits = LoadUnit(ioData);
	const uWORD treeUnits = LoadUnit(ioData + 2);
	VSize index = 0;
	while (index < tokenUnits) {
		uBYTE* codeBytes = const_cast<uBYTE*>(OperandBytes(ioData, inSize, tokenUnits, index, 1));
		if (!codeBytes)
			return;
		// The code must be in machine order before LayoutOf can recognise it. Code 0 has no
		// operands and does not stop this walk, which runs to the declared count.
		SwapUnitAt(codeBytes);
		++index;
		for (EOperand part : LayoutOf(LoadUnit(codeBytes)).fParts) {
			VSize units = 0;
			switch (part) {
				case EOperand::kNone: units = 0; break;
				case EOperand::kName: units = 1; break;
				case EOperand::kEight: units = 4; break;
				case EOperand::kFour: units = 2; break;
				case EOperand::kTwoWords: units = 2; break;
				case EOperand::kReference: units = 5; break;
			}
			if (units == 0)
				break;
			uBYTE* bytes = const_cast<uBYTE*>(OperandBytes(ioData, inSize, tokenUnits, index, units));
			// Without the whole operand the start of the next token is unknown, so the swap ends
			// here and the tree is not reached.
			if (!bytes)
				return;
			switch (part) {
				case EOperand::kName: {
					// The length has to be swapped before it is read, as it tells how many
					// characters follow.
					SwapUnitAt(bytes);
					const VSize length = LoadUnit(bytes);
					uBYTE* chars = const_cast<uBYTE*>(OperandBytes(ioData, inSize, tokenUnits, index + 1, length + 1));
					if (!chars)
						return;
					// Runs to length inclusive, so the terminator is swapped too.
					for (VSize i = 0; i <= length; ++i)
						SwapUnitAt(chars + 2 * i);
					units = length + 2;
					break;
				}
				case EOperand::kEight:
				case EOperand::kFour:
					// Eight-byte and four-byte values are reversed as a whole, not unit by unit.
					ReverseBytes(bytes, 2 * units);
					break;
				case EOperand::kTwoWords:
					SwapUnitAt(bytes);
					SwapUnitAt(bytes + 2);
					break;
				case EOperand::kReference:
					// The fifth unit holds two separate kind bytes, which have no byte order and
					// stay as they are.
					ReverseBytes(bytes, 4);
					ReverseBytes(bytes + 4, 4);
					break;
				case EOperand::kNone:
					break;
			}
			index += units;
		}
	}
	const VSize treeStart = 4 + 2 * VSize(tokenUnits);
	for (VSize i = 0; i < treeUnits && treeStart + 2 * i + 2 <= inSize; ++i)
		SwapUnitAt(ioData + treeStart + 2 * i);
}

// --- Old-syntax text

void AppendColumnLetters(VString& ioText, sLONG8 inColumn)
{
	if (inColumn <= 0)
		return;
	char letters[16];
	int count = 0;
	// There is no zero digit, hence the n - 1. For 28, 27 % 26 gives B and 27 / 26 leaves 1, which
	// gives A; the letters come out last first and are written backwards as "AB". The largest
	// sLONG8 needs 14 letters, so the buffer suffices.
	for (sLONG8 n = inColumn; n > 0 && count < 16; n = (n - 1) / 26)
		letters[count++] = char('A' + (n - 1) % 26);
	while (count > 0)
		ioText.AppendUniChar(UniChar(letters[--count]));
}

sLONG ColumnNumberFromLetters(const UniChar* inLetters, VIndex inCount)
{
	sLONG8 number = 0;
	// Expects capital letters and does not check them: "AB" is 1 * 26 + 2 = 28. Stopping once past
	// the bound keeps a long run of letters from overflowing.
	for (VIndex i = 0; i < inCount && number <= kPlexonMaxIndex; ++i)
		number = number * 26 + (inLetters[i] - 'A' + 1);
	// Too large a column gives 1048577, one above the highest accepted index; no letters give 0.
	return sLONG(std::min<sLONG8>(number, kPlexonMaxIndex + 1));
}

void PlexonDateOfSeconds(sLONG8 inSeconds, sLONG8& outYear, sLONG& outMonth, sLONG& outDay)
{
	// Proleptic Gregorian civil date of a day count, counted here from 1 March of year 0.
	constexpr sLONG8 kMarchFirstOfYearZero = 60; // 1 January of year 0 is 60 days before it (year 0 is leap)
	const sLONG8 days = inSeconds / 86400 - kMarchFirstOfYearZero;
	// An era is 400 years, or 146097 days. The shift for negative counts rounds down, so the day
	// before 1 March of year 0 falls in era -1 as its day 146096.
	const sLONG8 era = (days >= 0 ? days : days - 146096) / 146097;
	const sLONG8 dayOfEra = days - era * 146097;
	const sLONG8 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
	const sLONG8 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
	// Months count from March, which puts the leap day at the end of the year. Day 31 gives (155 +
	// 2) / 153 = 1, April, and the line below makes it the 1st.
	const sLONG8 monthIndex = (5 * dayOfYear + 2) / 153;
	outDay = sLONG(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
	outMonth = sLONG(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
	// January and February close a year that began in March, so they belong to the next calendar
	// year.
	outYear = yearOfEra + era * 400 + (outMonth <= 2 ? 1 : 0);
}

void AppendColumnPart(VString& ioText, const PlexonReference& inReference, sLONG inBase)
{
	if (inReference.fColumnKind == 3) {
		ioText.AppendCString("C[");
		ioText.AppendLong(inReference.fColumn);
		ioText.AppendUniChar(']');
	} else if (inReference.fColumnKind == 1) {
		ioText.AppendUniChar('$');
		AppendColumnLetters(ioText, inReference.fColumn);
	} else {
		// The stored value is an offset from the base: base 3 and offset 2 give E. The sum is made
		// in 64 bits so it cannot overflow, and a result of 0 or less writes no letters.
		AppendColumnLetters(ioText, sLONG8(inBase) + inReference.fColumn);
	}
}

void AppendRowPart(VString& ioText, const PlexonReference& inReference, sLONG inBase)
{
	switch (inReference.fRowKind) {
		case 4:
			ioText.AppendUniChar('{');
			ioText.AppendCString(inReference.fRow == 1 ? "1" : inReference.fRow == 78 ? "N" : "?");
			ioText.AppendUniChar('}');
			break;
		case 3:
			ioText.AppendCString("R[");
			ioText.AppendLong(inReference.fRow);
			ioText.AppendUniChar(']');
			break;
		case 1:
			ioText.AppendUniChar('$');
			ioText.AppendLong(inReference.fRow);
			break;
		default:
			ioText.AppendLong8(sLONG8(inBase) + inReference.fRow);
			break;
	}
}

void AppendCellReference(VString& ioText, const PlexonReference& inReference, sLONG inColumn, sLONG inRow)
{
	// One negative kind spoils the whole reference, even if the other part is usable.
	if (inReference.fColumnKind < 0 || inReference.fRowKind < 0) {
		ioText.AppendCString("#REF!");
		return;
	}
	const bool bracketedRow = inReference.fRowKind == 3;
	AppendColumnPart(ioText, inReference, bracketedRow ? inRow : inColumn);
	AppendRowPart(ioText, inReference, bracketedRow ? inColumn : inRow);
}

void AppendOldFunctionName(uWORD inCode, VString& ioText)
{
	if (inCode >= kTokFunctionFirst && inCode <= kTokFunctionLast)
		ioText.AppendCString(kOldFunctionNames[inCode - kTokFunctionFirst]);
}

void GetPlexonFieldNames(sWORD inTable, sWORD inField, bool inShownNames, VString& outTable, VString& outField)
{
	// Cleared before the lookup, so an unknown table leaves both names empty and not holding the
	// caller's old text.
	outTable.Clear();
	outField.Clear();
	VDBQzTableProxy* proxy = GetTableProxy(inTable);
	if (!proxy)
		return;
	const VVirtualStructure* shown = inShownNames ? GetShownStructure() : nullptr;
	if (shown) {
		shown->GetTableName(proxy, outTable);
		shown->GetFieldName(proxy, inField, outField);
	} else {
		GetTableName(proxy, outTable);
		GetFieldName(proxy, inField, outField);
	}
}

sLONG GetPlexonFieldType(sWORD inTable, sWORD inField)
{
	VDBQzTableProxy* proxy = GetTableProxy(inTable);
	if (!proxy || !FieldExists(proxy, inField))
		return -1;
	return GetFieldTypeAndLength(proxy, inField, nullptr, false);
}

void RenderOldFormula(const PlexonTokenBuffer& inTokens, VString& outText, sLONG inColumn, sLONG inRow)
{
	RenderOldFormula(inTokens.GetDataPtr(), inTokens.GetDataSize(), outText, inColumn, inRow);
}

void RenderOldFormula(const void* inData, VSize inSize, VString& outText, sLONG inColumn, sLONG inRow)
{
	outText.Clear();
	const PlexonTokenView view(inData, inSize);
	if (inSize < 6 || inSize % 2 != 0)
		return;
	VSize index = 0;
	uWORD code = 0;
	// Ends at code 0 or where the units run out, so a block without an end code also stops.
	while (view.Unit(index, code) && code != kTokEnd) {
		++index;
		if (const char* text = OperatorText(code)) {
			outText.AppendCString(text);
			continue;
		}
		if (code >= kTokFunctionFirst && code <= kTokFunctionLast) {
			AppendOldFunctionName(code, outText);
			continue;
		}
		if (code >= kTokCommandFirst && code <= kTokCommandLast) {
			// Command numbers start at 1: code 1536 is command 1.
			VString name;
			GetLanguageCatalogue().GetCommandName(code - 1535, name);
			outText.AppendString(name);
			continue;
		}
		// The index already stands on the operand here. It moves on, and the prefix is written,
		// only after the name was read in full.
		const auto appendName = [&](const char* inPrefix) {
			VString name;
			VSize next = 0;
			if (!view.Name(index, name, next))
				return false;
			outText.AppendCString(inPrefix);
			outText.AppendString(name);
			index = next;
			return true;
		};
		const auto appendReference = [&] {
			PlexonReference reference;
			if (!view.Reference(index, reference))
				return false;
			AppendCellReference(outText, reference, inColumn, inRow);
			index += 5;
			return true;
		};
		bool read = true;
		switch (code) {
			case kTokText: {
				VString text;
				VSize next = 0;
				read = view.Name(index, text, next);
				if (read) {
					// FindUniChar counts positions from 1, so a result of 1 or more means the text
					// contains a double quote and is put in single quotes instead.
					const UniChar quote = text.FindUniChar('"') >= 1 ? '\'' : '"';
					outText.AppendUniChar(quote);
					outText.AppendString(text);
					outText.AppendUniChar(quote);
					index = next;
				}
				break;
			}
			case kTokReal: {
				ulmo::Real value = 0;
				read = view.Real(index, value);
				if (read) {
					VString number;
					VReal::RealToXMLString(value, number);
					outText.AppendString(number);
					index += 4;
				}
				break;
			}
			case kTokDate: {
				sLONG8 seconds = 0;
				read = view.Long8(index, seconds);
				if (read) {
					char text[64];
					// Zero is written apart, since the conversion would make it 1 January of year
					// 0. Other values show day, month and year: 5184000 seconds, or 60 days, give
					// !01/03/0000!.
					if (seconds == 0) {
						std::snprintf(text, sizeof(text), "!00/00/00!");
					} else {
						sLONG8 year = 0;
						sLONG month = 0, day = 0;
						PlexonDateOfSeconds(seconds, year, month, day);
						std::snprintf(text, sizeof(text), "!%02d/%02d/%04lld!", int(month), int(day), (long long)year);
					}
					outText.AppendCString(text);
					index += 4;
				}
				break;
			}
			case kTokTime: {
				sLONG seconds = 0;
				read = view.Long(index, seconds);
				if (read) {
					char text[64];
					// Hours wrap at 24: 90061 seconds are 25 h 1 min 1 s and appear as ?01:01:01?.
					std::snprintf(text, sizeof(text), "?%02d:%02d:%02d?", int((seconds / 3600) % 24), int((seconds / 60) % 60), int(seconds % 60));
					outText.AppendCString(text);
					index += 2;
				}
				break;
			}
			case kTokField: {
				uWORD table = 0, field = 0;
				read = view.Unit(index, table) && view.Unit(index + 1, field);
				if (read) {
					VString tableName, fieldName;
					GetPlexonFieldNames(sWORD(table), sWORD(field), false, tableName, fieldName);
					outText.AppendUniChar('[');
					AppendNameOrNumber(outText, tableName, sWORD(table));
					outText.AppendUniChar(']');
					AppendNameOrNumber(outText, fieldName, sWORD(field));
					index += 2;
				}
				break;
			}
			case kTokVariable:
				read = appendName("<>");
				break;
			case 1024:
			case 1025:
			case 1027:
			case 1029:
			case 1030:
			case kTokName36:
				read = appendName("");
				break;
			case kTokReference:
				read = appendReference();
				break;
			case kTokRange:
				read = appendReference();
				if (read) {
					outText.AppendUniChar(':');
					read = appendReference();
				}
				break;
			case kTokNamedName:
				read = appendName("") && appendName(".");
				break;
			case kTokNamedReference:
				read = appendName("");
				if (read) {
					outText.AppendUniChar('.');
					read = appendReference();
				}
				break;
			case kTokNamedRange:
				read = appendName("");
				if (read) {
					outText.AppendUniChar('.');
					read = appendReference();
				}
				if (read) {
					outText.AppendUniChar(':');
					read = appendReference();
				}
				break;
			// An unknown code writes nothing and takes no operands, as in LayoutOf.
			default:
				break;
		}
		// A cut-off operand ends the rendering, but the text written so far is kept, such as the
		// first half of a range and its colon.
		if (!read)
			return;
	}
}

} // namespace ulmo
