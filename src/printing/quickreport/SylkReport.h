#pragma once

// A report as SYLK text: a header record, number-format and font records, a formatting and a
// content record per cell and an end record, each ended by a carriage return alone. Formula
// cells total earlier rows of their column over the row ranges kept per break row.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The row ranges (first, last) a break row's formulas total, and one such list per break row.
using SylkRangeList = std::vector<std::pair<int32_t, int32_t>>;
using SylkBreakList = std::vector<SylkRangeList>;

class SylkReport {
public:
	explicit SylkReport(int32_t inBreakRowCount);

	void WriteHeader();
	void AddFormat(int32_t inKey, const std::string& inFormat);
	void AddFont(int32_t inKey, const std::string& inName, int16_t inSize, uint8_t inStyle);
	void FormatCell(int32_t inX, int32_t inY, int32_t inFormatKey, int32_t inFontKey, char inAlignment);
	void WriteCellText(int32_t inX, int32_t inY, const std::string& inText);
	// Operation 1 SUM, 2 AVERAGE, 3 MIN, 4 MAX, 5 COUNT over range list inList (1-based); 0
	// writes the text alone. False, nothing written, over an empty range list.
	bool WriteFormulaCell(int32_t inX, int32_t inY, const std::string& inText, int32_t inOperation, int32_t inList);
	void AddRowRange(int32_t inFirst, int32_t inLast);
	void ClearRowRanges(int16_t inLevel, int32_t inCount);
	void CountTitleRow() { ++fRowOffset; }
	void Finish() { fText += "E\r"; }

	const std::string& GetText() const { return fText; }
	int32_t GetLastY() const { return fLastY; }
	const SylkRangeList& GetRanges(int32_t inList) const { return fRanges[size_t(inList)]; }

private:
	std::string Coordinates(int32_t inX, int32_t inY);

	SylkBreakList fRanges;
	std::map<int32_t, int32_t> fFonts;
	std::map<int32_t, int32_t> fFormats;
	int32_t fRowOffset = 0;
	int32_t fLastX = 0;
	int32_t fLastY = 0;
	std::string fText;
};
