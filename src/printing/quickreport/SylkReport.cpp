/*
 * Builds the report text record by record in one string. The header comes first and the end record
 * last; formats and fonts must be added before the cells that name their keys. Cell records share
 * the last written position, and formula cells draw on row ranges gathered as rows are added.
 */
#include "printing/quickreport/SylkReport.h"

SylkReport::SylkReport(int32_t inBreakRowCount)
	: fRanges(size_t(inBreakRowCount > 0 ? inBreakRowCount : 0))
{
}

void SylkReport::WriteHeader()
{
	// Assigns rather than appends, so text written earlier is lost.
	fText = "ID;PQzREPORT;N;E\r";
}

void SylkReport::AddFormat(int32_t inKey, const std::string& inFormat)
{
	// A new key gets the next number, from 1; FormatCell writes that number, not the key.
	const int32_t number = int32_t(fFormats.size()) + (fFormats.count(inKey) ? 0 : 1);
	fFormats[inKey] = number;
	fText += "P;P" + inFormat + "\r";
}

void SylkReport::AddFont(int32_t inKey, const std::string& inName, int16_t inSize, uint8_t inStyle)
{
	const int32_t number = int32_t(fFonts.size()) + (fFonts.count(inKey) ? 0 : 1);
	fFonts[inKey] = number;
	// The size is written in twentieths of a point: 12 gives M240. Style 3 then adds SBI, bold
	// before italic.
	fText += "P;F" + inName + ";M" + std::to_string(int32_t(inSize) * 20) + ";";
	if (inStyle != 0) {
		fText += "S";
		for (const auto& [bit, letter] : { std::pair<int, char>(1, 'B'), { 0, 'I' }, { 2, 'U' }, { 6, 'O' }, { 5, 'H' } })
			if (inStyle & (1 << bit))
				fText += letter;
	}
	fText += "\r";
}

std::string SylkReport::Coordinates(int32_t inX, int32_t inY)
{
	std::string out;
	// A coordinate is written only when it changes: after formatting cell 2, 3 with "X2;Y3;", its
	// content record carries neither.
	if (inX != fLastX) {
		out += "X" + std::to_string(inX) + ";";
		fLastX = inX;
	}
	if (inY != fLastY) {
		out += "Y" + std::to_string(inY) + ";";
		fLastY = inY;
	}
	return out;
}

void SylkReport::FormatCell(int32_t inX, int32_t inY, int32_t inFormatKey, int32_t inFontKey, char inAlignment)
{
	std::string record = "F;" + Coordinates(inX, inY);
	if (const auto format = fFormats.find(inFormatKey); format != fFormats.end())
		record += "P" + std::to_string(format->second) + ";";
	if (const auto font = fFonts.find(inFontKey); font != fFonts.end())
		record += "SM" + std::to_string(font->second) + inAlignment + ";";
	fText += record + "\r";
}

void SylkReport::WriteCellText(int32_t inX, int32_t inY, const std::string& inText)
{
	fText += "C;" + Coordinates(inX, inY) + "K" + inText + "\r";
}

bool SylkReport::WriteFormulaCell(int32_t inX, int32_t inY, const std::string& inText, int32_t inOperation, int32_t inList)
{
	std::string record = "C;" + Coordinates(inX, inY) + "K" + inText;
	if (inOperation == 0) {
		fText += record + "\r";
		return true;
	}
	const bool known = inList >= 1 && inList <= int32_t(fRanges.size());
	if (!known || fRanges[size_t(inList - 1)].empty())
		return false;
	static const char* const kNames[] = { "SUM", "AVERAGE", "MIN", "MAX", "COUNT" };
	if (inOperation >= 1 && inOperation <= 5) {
		// Coordinates has just set fLastY to this row. From row 10, the ranges 2 to 4 and 6 to 9
		// become SUM(R[-8]C:R[-6]C,R[-4]C:R[-1]C).
		const int32_t reference = fLastY;
		auto offset = [reference](int32_t inRow) { return inRow < reference ? "-" + std::to_string(reference - inRow) : "+" + std::to_string(inRow - reference); };
		record += std::string(";E") + kNames[inOperation - 1] + "(";
		bool first = true;
		for (const auto& [from, to] : fRanges[size_t(inList - 1)]) {
			record += (first ? "" : ",") + std::string("R[") + offset(from) + "]C:R[" + offset(to) + "]C";
			first = false;
		}
		record += ")";
	}
	fText += record + "\r";
	return true;
}

void SylkReport::AddRowRange(int32_t inFirst, int32_t inLast)
{
	// The offset counts the title rows so far. With one, rows 1 to 3 are stored as 2 to 4, and a
	// following row 4 extends that range to 5 in each list that still ends there.
	const int32_t first = inFirst + fRowOffset, last = inLast + fRowOffset;
	for (auto& ranges : fRanges)
		if (!ranges.empty() && first == ranges.back().second + 1)
			ranges.back().second = last;
		else
			ranges.emplace_back(first, last);
}

void SylkReport::ClearRowRanges(int16_t inLevel, int32_t inCount)
{
	const int32_t lists = int32_t(fRanges.size());
	if (inLevel == 0)
		return;
	// Levels count back from the last list: with 4 lists, level 2 and count 3, lists 1 and 0 are
	// cleared. From level 1 up, the last list is kept.
	for (int32_t i = 0; i <= inCount; ++i)
		if (i != lists && i >= inLevel && lists - 1 - i >= 0)
			fRanges[size_t(lists - 1 - i)].clear();
}
