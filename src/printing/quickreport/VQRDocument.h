#pragma once

// The in-memory model of one quick report: its kind (list report or cross table), master
// table, columns, sort list (from which the break rows follow), page header and footer,
// margins and output settings, with change counters and one change listener.

#include "printing/quickreport/VQRDocument_Column.h"
#include "printing/quickreport/VQRFontInfo.h"
#include "printing/quickreport/VQROutput.h"
#include "printing/quickreport/VQRTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CIFF_File;
struct IFFContext;


// Told after every change of a document.
class IQRDocumentListener {
public:
	virtual ~IQRDocumentListener() = default;
	virtual void DocumentChanged() {}
	virtual void ColumnInserted(int32_t) {}
	virtual void ColumnDeleted(int32_t) {}
	virtual void ColumnsSwapped(int32_t, int32_t) {}
	virtual void ColumnMoved(int32_t, int32_t) {}
	virtual void SortOrderChanged() {}
};

enum : int32_t { kQRListReport = 0, kQRCrossTable = 1 };
// Cell row codes of fonts and styles.
enum : int32_t { kQRTitleCode = 0, kQRDetailCode = 1, kQRFirstBreakCode = 2, kQRHeaderCode = 1000, kQRFooterCode = 1001 };

struct VQRHeaderFooter {
	int16_t fHeight = 25;
	std::string fTexts[3]; // left, centre, right
	VQRFontInfo fFont;
	std::vector<uint8_t> fPicture; // the stored picture's bytes; empty: none
	int32_t fPictureAlignment = 1;
};

class VQRDocument {
public:
	explicit VQRDocument(IQRDatabase* inDatabase = nullptr);
	~VQRDocument();
	VQRDocument(const VQRDocument&) = delete;
	VQRDocument& operator=(const VQRDocument&) = delete;

	IQRDatabase* GetDatabase() const { return fDatabase; }
	void SetDatabase(IQRDatabase* inDatabase) { fDatabase = inDatabase; }

	void Reset();
	int32_t GetReportKind() const { return fReportKind; }
	void SetReportKind(int32_t inKind);
	// The file readers' kind: the columns and sort order read so far stay, completed after the load.
	void SetRawReportKind(int32_t inKind) { fReportKind = inKind; }
	int32_t GetMasterTable() const { return fMasterTable; }
	int32_t SetMasterTable(int32_t inTable);
	int32_t CountRecords(int32_t inTable) const;
	const VQROutput::Settings* GetOutputSettings() const { return fOutputSettings.get(); }
	VQROutput::Settings* GetOutputSettings() { return fOutputSettings.get(); }
	void SetOutputSettings(std::unique_ptr<VQROutput::Settings> inSettings);
	bool IsReadyToRun() const;

	// --- Columns
	int32_t CountColumns() const { return int32_t(fColumns.size()); }
	VQRDocument_Column* GetColumn(int32_t inIndex) const;
	int32_t FindColumn(const VQRDocument_Column* inColumn) const;
	// False when the source does not parse.
	bool InsertColumn(int32_t inPosition, const std::string& inSource);
	void DeleteColumn(int32_t inIndex);
	void MoveColumn(int32_t inFrom, int32_t inTo);
	void SwapColumns(int32_t inA, int32_t inB);
	void DeleteBreakRow(int32_t inRow);
	void InsertBreakRow(int32_t inPosition);
	// Appends a column made elsewhere (file readers).
	VQRDocument_Column* AppendColumn();
	bool SetColumnSource(int32_t inIndex, const std::string& inSource);
	std::string GetColumnSourceText(int32_t inIndex) const;
	void SetColumnTitle(int32_t inIndex, const std::string& inTitle);
	void SetColumnFormat(int32_t inIndex, const std::string& inFormat);
	void SetColumnWidth(int32_t inIndex, int16_t inWidth);
	void SetBreakOperations(int32_t inIndex, int32_t inBreak, uint8_t inOperations);
	void SetBreakText(int32_t inIndex, int32_t inBreak, const std::string& inText);
	// One column's settings; a column or break row that does not exist reads as empty and
	// takes nothing.
	std::string GetColumnTitle(int32_t inIndex) const;
	// The width printed: worked out from the contents when automatic.
	int16_t GetColumnWidth(int32_t inIndex) const;
	bool IsColumnAutoWidth(int32_t inIndex) const;
	bool IsColumnHidden(int32_t inIndex) const;
	// The hidden and repeated marks and the field change without telling the listener.
	void SetColumnHidden(int32_t inIndex, bool inHidden);
	bool GetRepeatValues(int32_t inIndex) const;
	void SetRepeatValues(int32_t inIndex, bool inRepeat);
	void SetColumnField(int32_t inIndex, int16_t inTable, int16_t inField, int16_t inSubfield);
	// The title and detail cells' format; a predefined code resolved to its list item, or
	// written as its number.
	std::string GetColumnFormat(int32_t inIndex, bool inResolve) const;
	// Undefined (5) for a column without data.
	uint8_t GetColumnValueKind(int32_t inIndex) const;
	const VQRDocument_DataRef* GetColumnDataRef(int32_t inIndex) const;
	// The run's value of the current and of the previous record; none outside a run.
	std::optional<VQRValue> GetColumnValue(int32_t inIndex) const;
	std::optional<VQRValue> GetColumnPreviousValue(int32_t inIndex) const;
	std::string GetColumnReferenceName(int32_t inIndex) const;
	uint8_t GetBreakOperations(int32_t inIndex, int32_t inBreak) const;
	std::string GetBreakText(int32_t inIndex, int32_t inBreak) const;

	// --- Page header and footer: parts 0 left, 1 centre, 2 right (others ignored); the
	// setters neither tell the listener nor count as a change.
	std::string GetHeaderFooterText(bool inHeader, int32_t inPart) const;
	void SetHeaderFooterText(bool inHeader, int32_t inPart, const std::string& inText);
	// The picture's bytes (empty: none) and its placement, 0 left, 1 centre, 2 right.
	const std::vector<uint8_t>& GetHeaderFooterPicture(bool inHeader, int32_t& outAlignment) const;
	// Empty bytes remove the picture; a placement outside 0 to 2 keeps the previous one.
	void SetHeaderFooterPicture(bool inHeader, int32_t inAlignment, const std::vector<uint8_t>& inPicture);
	const VQRFontInfo& GetHeaderFooterFont(bool inHeader) const { return HeaderFooter(inHeader).fFont; }
	void SetHeaderFooterFont(bool inHeader, const VQRFontInfo& inFont) { HeaderFooter(inHeader).fFont = inFont; }

	// --- Rows (all columns at once)
	int16_t CountBreakRows() const { return fBreakRowCount; }
	void SetBreakRowCount(int16_t inCount) { fBreakRowCount = inCount; }
	bool IsValidRowSelector(int16_t inSelector) const;
	void SetRowHidden(int16_t inSelector, bool inHidden);
	bool IsRowHidden(int16_t inSelector) const;
	int16_t GetBreakSpacing(int16_t inSelector) const;
	void SetBreakSpacing(int16_t inSelector, int16_t inValue);
	void CopyRowAttributes(VQRDocument_Column& ioTarget) const;
	bool BreakRowHasContent(int32_t inBreak) const;

	// --- Fonts
	bool GetCellFont(VQRFontInfo& outFont, int32_t inColumn, int32_t inRowCode) const;
	void SetCellFont(int32_t inColumn, int32_t inRowCode, const VQRFontInfo& inFont);
	// 0 left, 1 centre, 2 right for the cell.
	int16_t ResolveAlignment(int32_t inColumn, int32_t inRowCode) const;

	// --- Borders of the cell of a column and row selector; false (nothing set) for none.
	bool GetCellBorders(int32_t inColumn, int16_t inSelector, VQRCellBorders& outBorders) const;
	bool SetCellBorders(int32_t inColumn, int16_t inSelector, const VQRCellBorders& inBorders);

	// --- Page header and footer
	VQRHeaderFooter& HeaderFooter(bool inHeader) { return inHeader ? fHeader : fFooter; }
	const VQRHeaderFooter& HeaderFooter(bool inHeader) const { return inHeader ? fHeader : fFooter; }

	// --- Sort list
	const std::vector<int16_t>& GetSortList() const { return fSorts; }
	int32_t CountSortEntries() const { return int32_t(fSorts.size()); }
	int16_t GetSortEntry(int32_t inPosition) const;
	int32_t FindSortEntry(int32_t inColumnNumber) const;
	int32_t SortPositionToBreakRow(int32_t inPosition) const;
	int32_t BreakRowToSortPosition(int32_t inRow) const;
	void SetSortOrder(const std::vector<int16_t>& inList);
	// The file readers' raw list, made consistent after the load.
	std::vector<int16_t>& RawSortList() { return fSorts; }

	// --- Data references
	std::unique_ptr<VQRDocument_DataRef> ParseDataRef(const std::string& inText, int16_t inNumber);
	int16_t NextFormulaNumber() { return ++fFormulaCounter; }
	void SetFormulaCounter(int16_t inCounter) { fFormulaCounter = inCounter; }

	// --- Changes
	void MarkStructureChanged();
	void MarkContentChanged();
	void NotifyChanged();
	bool IsModified() const { return fModified != 0; }
	void ClearModified() { fModified = 0; }
	int32_t GetChangeCount() const { return fChangeCount; }
	int32_t GetStructureVersion() const { return fStructureVersion; }
	void SetListener(IQRDocumentListener* inListener) { fListener = inListener; }
	IQRDocumentListener* GetListener() const { return fListener; }

	// --- Run support
	bool IsRunning() const { return fRunning != 0; }
	void SetRunning(bool inRunning) { fRunning = inRunning; }
	int32_t GetCurrentRecord() const { return fCurrentRecord; }
	void SetCurrentRecord(int32_t inRecord) { fCurrentRecord = inRecord; }
	bool GoToRecord(int32_t inTable, int32_t inNumber, bool inRelated);
	int32_t LoadRecordValues(bool inFirstRecord);
	// The lines the current record prints: the most subrecords of a column's subtable field,
	// at least 1.
	int32_t CountSubrecords() const;
	// The columns of subtable fields take the values of the 1-based subrecord.
	void LoadSubrecordValues(int32_t inSubrecord);
	// Subtable columns add their values to every break row; on the lines after a record's first
	// the other columns count as unchanged.
	void AccumulateSubrecordValues(bool inNotFirstLine);

	// --- File: the groups of a report file, each as the reader meets it; errors as the chunk
	// stream's statuses (-7 a break cell before any column, -1 a table that does not exist).
	[[nodiscard]] int32_t ReadChunk(CIFF_File& ioFile, const IFFContext& inGroup);
	[[nodiscard]] int32_t ReadHeaderFooter(CIFF_File& ioFile, bool inHeader);
	[[nodiscard]] int32_t WriteHeaderFooter(CIFF_File& ioFile, bool inHeader) const;
	// The "Outp" chunk's data: settings of its kind code, none for another code or a failed read.
	static std::unique_ptr<VQROutput::Settings> ReadOutputSettings(CIFF_File& ioFile);
	// Writes the "Outp" chunk (nothing without settings).
	[[nodiscard]] int32_t WriteOutputSettings(CIFF_File& ioFile) const;

	// Margins in points: left, top, right, bottom.
	int16_t fMargins[4] = {};
	int16_t fFieldDelimiter = 9;
	int16_t fRecordDelimiter = 13;
	int32_t fStyleVersion = 20;
	uint8_t fTakeTableFromFile = 1;
	uint8_t fBusy = 0;
	uint8_t fInteractive = 1;
	uint8_t fUnit = 0;
	std::string fFilePath;
	// The current print record's bytes, kept with the report.
	std::vector<uint8_t> fPrintRecord;

private:
	void NotifyListener(void (IQRDocumentListener::*inCall)());
	int32_t ReadReportChunk(CIFF_File& ioFile, int32_t inID, bool& ioPrintRecordTaken);

	IQRDatabase* fDatabase;
	std::vector<std::unique_ptr<VQRDocument_Column>> fColumns;
	std::unique_ptr<VQROutput::Settings> fOutputSettings;
	int32_t fStructureVersion = 0;
	int32_t fChangeCount = 0;
	int32_t fCurrentRecord = 0;
	int32_t fRecordCount = 0;
	int32_t fMasterTable = 1;
	int16_t fBreakRowCount = 1;
	int16_t fFormulaCounter = 0;
	int32_t fReportKind = kQRListReport;
	std::vector<int16_t> fSorts;
	uint8_t fModified = 0;
	uint8_t fRunning = 0;
	VQRHeaderFooter fHeader;
	VQRHeaderFooter fFooter;
	IQRDocumentListener* fListener = nullptr;
};
