#pragma once

// The columns of a quick report and their break cells: one break cell per break row says
// which subtotals the column prints there, accumulates them during a run and expands its
// text into the printed label.

#include "printing/quickreport/VQRDocument_DataRef.h"
#include "printing/quickreport/VQRFontInfo.h"
#include "printing/quickreport/VQRTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CIFF_File;
class VQRDocument;

// Subtotal operations of a break cell, in the order their results are printed.
constexpr uint8_t kQRSum = 1;
constexpr uint8_t kQRAverage = 2;
constexpr uint8_t kQRMinimum = 4;
constexpr uint8_t kQRMaximum = 8;
constexpr uint8_t kQRCount = 16;
constexpr uint8_t kQRDeviation = 32;
// Row selectors.
constexpr int16_t kQRTitleRow = -1;
constexpr int16_t kQRDetailRow = -2;
constexpr int16_t kQRGrandTotalRow = -3;
// Spacing from which a break row is followed by a page break.
constexpr int16_t kQRPageBreakSpacing = 30000;

// The values a break row collects for one column.
struct SubtotalAccumulator {
	int32_t fCount = 0; // every value added
	int32_t fRealCount = 0; // the numbers among them
	double fMinimum = 1.6e308;
	double fMaximum = -1.6e308;
	double fSum = 0;
	double fSumOfSquares = 0;

	void Add(const VQRValue* inValue);
	void Reset() { *this = SubtotalAccumulator(); }
	// The result of one operation, typed by the column's kind; none when it has no value.
	std::optional<VQRValue> Result(uint8_t inOperation, uint8_t inKind) const;
};

class VQRDocument_Break {
public:
	VQRDocument_Break() = default;
	VQRDocument_Break(const VQRDocument_Break& inOther);
	// From the record of an older file: title, size, style, operations (the five low bits),
	// alignment.
	explicit VQRDocument_Break(const uint8_t* inLegacyRecord);
	VQRDocument_Break& operator=(const VQRDocument_Break&) = delete;

	std::string fText;
	VQRFontInfo fFont;
	uint8_t fOperations = 0;
	uint8_t fHidden = 0;
	SubtotalAccumulator fAccumulator;
	int16_t fSpacing = 0;
	VQRCellBorders fBorders;

	bool HasContent() const { return fOperations != 0 || !fText.empty(); }
	void Accumulate(const VQRValue* inValue) { fAccumulator.Add(inValue); }
	void ResetAccumulator() { fAccumulator.Reset(); }
	[[nodiscard]] int32_t Read(CIFF_File& ioFile);
	[[nodiscard]] int32_t Write(CIFF_File& ioFile) const;
};

class VQRDocument_Column {
public:
	explicit VQRDocument_Column(VQRDocument* inDocument, const VQRDocument_Column* inModel = nullptr);

	VQRCellBorders fTitleBorders;
	VQRCellBorders fDetailBorders;
	std::string fTitle;
	std::unique_ptr<VQRDocument_DataRef> fDataRef;
	VQRFontInfo fTitleFont;
	VQRFontInfo fDetailFont;
	int32_t fX = 0;
	int16_t fTitleRowHeight = 0;
	int16_t fFixedWidth = 0;
	int16_t fEffectiveWidth = -1;
	std::string fFormat;
	std::optional<VQRValue> fCurrent;
	std::optional<VQRValue> fPrevious;
	uint8_t fAutoWidth = 1;
	uint8_t fKept = 0;
	uint8_t fRepeatValues = 1;
	uint8_t fHidden = 0;
	uint8_t fValueChanged = 0;
	uint8_t fTitleRowHidden = 0;
	uint8_t fDetailRowHidden = 0;
	uint8_t fSorted = 0;
	std::vector<std::unique_ptr<VQRDocument_Break>> fBreaks;
	std::vector<std::unique_ptr<VQRDocument_Break>> fStash;

	void SetTitle(const std::string& inTitle);
	void SetDataRef(std::unique_ptr<VQRDocument_DataRef> inRef);
	// A one-character code below 20 names an item of the kind's predefined list; a code the
	// list lacks is not stored.
	void SetFormat(const std::string& inFormat);
	void SetWidth(int16_t inWidth);
	int16_t GetWidth();
	// The format of the break row k, or with k < 0 of the title and detail cells; a predefined
	// code resolved to its list item, or written as its number.
	std::string GetFormat(int32_t inBreak, bool inResolve) const;
	uint8_t GetValueKind() const;
	void ResetForRun(bool inDeferWidth);

	// --- Break cells
	int32_t CountBreaks() const { return int32_t(fBreaks.size()); }
	VQRDocument_Break* GetBreak(int32_t inBreak) const;
	// A cell at the position: a copy of stash entry inStashIndex, or a default one.
	void InsertBreakCell(int32_t inPosition, int32_t inStashIndex);
	void DeleteBreakCell(int32_t inBreak);
	void StashBreakCells();
	void ClearStash() { fStash.clear(); }
	bool BreakHasContent(int32_t inBreak) const;
	// A break row that does not exist reads as empty (0, no text, false) and takes nothing.
	uint8_t GetBreakOperations(int32_t inBreak) const;
	void SetBreakOperations(int32_t inBreak, uint8_t inOperations);
	std::string GetBreakText(int32_t inBreak) const;
	void SetBreakText(int32_t inBreak, const std::string& inText);
	bool GetBreakFont(VQRFontInfo& outFont, int32_t inBreak) const;
	void SetBreakFont(const VQRFontInfo& inFont, int32_t inBreak);
	// A break cell group of the file, appended.
	[[nodiscard]] int32_t ReadBreakCell(CIFF_File& ioFile);

	// --- Row attributes by row selector
	bool IsRowHidden(int16_t inSelector) const;
	void SetRowHidden(int16_t inSelector, bool inHidden);
	bool GetBorders(int16_t inSelector, VQRCellBorders& outBorders) const;
	void SetBorders(int16_t inSelector, const VQRCellBorders& inBorders);
	int16_t GetBreakSpacing(int16_t inSelector) const;
	void SetBreakSpacing(int16_t inSelector, int16_t inValue);

	// --- Run
	void LoadValue();
	// The subrecord's value becomes current when the column shows a subtable field.
	void LoadSubrecordValue(int32_t inSubrecord);
	void AccumulateValue(int32_t inBreak, bool inSubtableOnly);
	// The values break row k prints: the operations' results, or the expanded text.
	void ComputeBreakValues(int32_t inColumnIndex, int32_t inBreak, const std::string& inLabel, std::vector<VQRValue>& outValues) const;

	// --- File
	[[nodiscard]] int32_t Read(CIFF_File& ioFile);
	[[nodiscard]] int32_t Write(CIFF_File& ioFile) const;
	// The column record of an older file (the version-0 record laid out as the later ones):
	// title, format, fonts, widths, flags, and the field it shows (table 0: inMasterTable).
	void InitFromLegacyRecord(const uint8_t* inRecord, int32_t inMasterTable);

private:
	void RefreshWidth(bool inDefer);
	int16_t ComputeWidth() const;
	// The break cell of a row selector 1 ... count, null for others.
	VQRDocument_Break* BreakOfSelector(int16_t inSelector) const;

	VQRDocument* fDocument;
};

// Width in points of a one-line text in a font (the report's measure of automatic widths).
int32_t MeasureQRText(const VQRFontInfo& inFont, const std::string& inText);
// The item of a predefined format list (73 dates, 75 pictures, 148 times), empty when none.
std::string PredefinedQRFormat(uint8_t inKind, int32_t inItem);
int32_t CountPredefinedQRFormats(uint8_t inKind);
