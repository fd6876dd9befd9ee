#pragma once

// The handle of one report area: a controller owns its document and selection, loads, saves
// and runs the report and carries the changes of the language. The controllers of a process
// tree live in one factory, which hands out the area IDs the language names them by.

#include "printing/quickreport/VQRDocument.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace ulmo {
class VStream;
}
class VQRController;
class VQRControllerFactory;

// Destination kinds of SetDestination.
enum : int32_t { kQRDestinationPrinter = 0, kQRDestinationPreview = 1, kQRDestinationTextFile = 2, kQRDestinationHtmlFile = 3, kQRDestinationSpreadsheet = 4 };
// Area option indexes.
enum : int32_t { kQRAreaOptionOneShot = 7, kQRAreaOptionReaderFlag = 8, kQRAreaOptionCount = 9 };

// The block of cells formatting applies to.
class VQRControllerSelection : public IQRDocumentListener {
public:
	explicit VQRControllerSelection(VQRDocument* inDocument)
		: fDocument(inDocument)
	{
	}

	void SetRange(int32_t inFirstColumn, int32_t inLastColumn, int32_t inFirstRow, int32_t inLastRow);
	void SetValid(bool inValid);
	bool IsValid() const { return fValid != 0; }
	int32_t GetColumnCount() const;
	int32_t GetRowCount() const;
	int16_t GetRowSelector(int32_t inRow) const;
	bool IsWithinDocument() const;
	bool HasVerticalInner() const;
	bool HasHorizontalInner() const;
	void SetListener(std::unique_ptr<IQRDocumentListener> inListener) { fListener = std::move(inListener); }

	void DocumentChanged() override;
	void ColumnInserted(int32_t inPosition) override;
	void ColumnDeleted(int32_t inPosition) override;
	void ColumnsSwapped(int32_t inA, int32_t inB) override;
	void ColumnMoved(int32_t inFrom, int32_t inTo) override;
	void SortOrderChanged() override;

	int32_t fFirstColumn = 0, fLastColumn = 0, fFirstRow = 0, fLastRow = 0;

private:
	void Invalidate();

	uint8_t fValid = 0;
	std::unique_ptr<IQRDocumentListener> fListener;
	VQRDocument* fDocument;
};

class VQRController {
public:
	// What is done to each selected cell: (controller, 0-based column, row selector).
	class IQRCellAction {
	public:
		virtual void DoCellAction(VQRController& ioController, int32_t inColumn, int16_t inSelector) = 0;

	protected:
		~IQRCellAction() = default;
	};

	VQRController(int32_t inAreaID, VQRControllerFactory* inFactory, IQRDatabase* inDatabase);

	int32_t GetAreaID() const { return fAreaID; }
	VQRDocument& GetDocument() { return *fDocument; }
	VQRControllerSelection& GetSelection() { return *fSelection; }

	// A relative path is taken in inBaseFolder; a file that does not exist opens nothing.
	void OpenDocument(const std::string& inPath, const std::string& inBaseFolder = {});
	bool ReadDocument(ulmo::VStream& ioStream);
	bool WriteDocument(ulmo::VStream& ioStream);
	void NewDocument() { fDocument->Reset(); }
	// Writes the document to its path through a temporary file of the same folder, renamed
	// over the old one once complete; false when nothing was written.
	bool SaveDocument();
	bool SaveDocumentAs(const std::string& inPath);
	void RevertDocument();
	// Runs the report to the document's destination; false when nothing was produced.
	bool RunReport();
	// Runs the report to the print preview, whatever its destination.
	bool RunPreview();
	// The page setup dialog of the destination's output (only printers have one); accepted,
	// the document is marked changed. Whether it was accepted.
	bool RunPageSetup();
	bool SetDestination(int32_t inKind, const std::string& inText);
	void SetHtmlTemplate(const std::string& inTemplate);
	int32_t SetMasterTable(int32_t inTable) { return fDocument->SetMasterTable(inTable); }
	void SetReportKind(int32_t inKind) { fDocument->SetReportKind(inKind); }
	void InsertColumn(int32_t inPosition, const std::string& inSource);
	void ShiftColumn(int32_t inColumn, bool inRight);
	void DeleteColumn(int32_t inColumn) { fDocument->DeleteColumn(inColumn); }
	void MoveColumn(int32_t inFrom, int32_t inTo) { fDocument->MoveColumn(inFrom, inTo); }
	// One column's settings (0-based); a column that does not exist takes nothing.
	void SetColumnTitle(int32_t inColumn, const std::string& inTitle) { fDocument->SetColumnTitle(inColumn, inTitle); }
	// A field or a formula as the user writes it; a text that does not parse changes nothing.
	void SetColumnFormula(int32_t inColumn, const std::string& inSource) { (void)fDocument->SetColumnSource(inColumn, inSource); }
	void SetColumnFieldRef(int32_t inColumn, int16_t inTable, int16_t inField, int16_t inSubfield) { fDocument->SetColumnField(inColumn, inTable, inField, inSubfield); }
	// 0 or less: automatic.
	void SetColumnWidth(int32_t inColumn, int16_t inWidth) { fDocument->SetColumnWidth(inColumn, inWidth); }
	void SetColumnHidden(int32_t inColumn, bool inHidden) { fDocument->SetColumnHidden(inColumn, inHidden); }
	void SetColumnRepeatValues(int32_t inColumn, bool inRepeat) { fDocument->SetRepeatValues(inColumn, inRepeat); }
	void SetColumnFormat(int32_t inColumn, const std::string& inFormat) { fDocument->SetColumnFormat(inColumn, inFormat); }
	// Break cell k (0-based) of the column: its label text and its subtotal operations.
	void SetCellText(int32_t inColumn, int32_t inBreak, const std::string& inText) { fDocument->SetBreakText(inColumn, inBreak, inText); }
	void SetCellOperators(int32_t inColumn, int32_t inBreak, uint8_t inOperations) { fDocument->SetBreakOperations(inColumn, inBreak, inOperations); }
	// Every column's row of the selector.
	void SetRowHidden(int16_t inSelector, bool inHidden) { fDocument->SetRowHidden(inSelector, inHidden); }
	void SetBreakSpacing(int16_t inSelector, int16_t inValue) { fDocument->SetBreakSpacing(inSelector, inValue); }
	void SetSortOrder(const std::vector<int16_t>& inList) { fDocument->SetSortOrder(inList); }
	// The cell's six lines; the document is marked changed.
	void SetCellBorders(int32_t inColumn, int16_t inSelector, const VQRCellBorders& inBorders);
	// The page header's band (inHeader) or the footer's; each marks the document changed. Text
	// parts: 0 left, 1 centre, 2 right; placements of the picture the same.
	void SetHeaderFooterText(bool inHeader, int32_t inPart, const std::string& inText);
	void SetHeaderFooterHeight(bool inHeader, int16_t inHeight);
	void SetHeaderFooterFont(bool inHeader, const VQRFontInfo& inFont);
	// Empty bytes: no picture.
	void SetHeaderFooterPicture(bool inHeader, int32_t inPlacement, const std::vector<uint8_t>& inPicture);
	// Points 0, centimetres 1, inches 2: the unit the header and footer heights are shown in.
	void SetUnit(uint8_t inUnit) { fDocument->fUnit = inUnit; }
	void SetFieldDelimiter(int16_t inCode) { fDocument->fFieldDelimiter = inCode; }
	void SetRecordDelimiter(int16_t inCode) { fDocument->fRecordDelimiter = inCode; }
	// While set, printing shows its dialogs.
	void SetShowPrintDialogs(bool inShow) { fDocument->fInteractive = inShow ? 1 : 0; }
	int32_t GetAreaOption(int32_t inIndex) const;
	void SetAreaOption(int32_t inIndex, int32_t inValue);
	void NotifyDocumentChanged() { fDocument->NotifyChanged(); }
	void SetSelectionListener(std::unique_ptr<IQRDocumentListener> inListener);

	// A cell action called for every selected cell: (0-based column, row selector).
	template <class Action>
		requires std::is_invocable_v<Action, int32_t, int16_t>
	void ForEachSelectedCell(Action&& inAction)
	{
		if (!fSelection->IsValid())
			return;
		const int32_t lastColumn = fSelection->fFirstColumn == 0 ? fSelection->GetColumnCount() : fSelection->fLastColumn;
		const int32_t lastRow = fSelection->fFirstRow == 0 ? fSelection->GetRowCount() : fSelection->fLastRow;
		for (int32_t column = std::max(fSelection->fFirstColumn, 1); column <= lastColumn; ++column)
			for (int32_t row = std::max(fSelection->fFirstRow, 1); row <= lastRow; ++row)
				inAction(column - 1, fSelection->GetRowSelector(row));
	}
	void ForEachSelectedCell(IQRCellAction& ioAction)
	{
		ForEachSelectedCell([&](int32_t inColumn, int16_t inSelector) { ioAction.DoCellAction(*this, inColumn, inSelector); });
	}

private:
	std::unique_ptr<VQRDocument> fDocument;
	std::unique_ptr<VQRControllerSelection> fSelection;
	int32_t fAreaID;
	std::vector<int32_t> fAreaOptions;
	VQRControllerFactory* fFactory;
};

// The controllers of a process tree by area ID; IDs run from 0x70000001 and wrap within
// 0x70000000 to 0x77FFFFFF.
class VQRControllerFactory : public ulmo::IRefCountable {
public:
	explicit VQRControllerFactory(IQRDatabase* inDatabase = nullptr)
		: fDatabase(inDatabase)
	{
	}

	int32_t NewController();
	VQRController* FindController(int32_t inAreaID) const;
	void DeleteController(int32_t inAreaID);
	void DeleteControllerOf(const VQRController* inController);
	size_t Count() const { return fControllers.size(); }
	void SetDatabase(IQRDatabase* inDatabase) { fDatabase = inDatabase; }
	// The factory keeps the database its controllers read.
	void AdoptDatabase(std::unique_ptr<IQRDatabase> inDatabase)
	{
		fOwnedDatabase = std::move(inDatabase);
		fDatabase = fOwnedDatabase.get();
	}
	IQRDatabase* GetDatabase() const { return fDatabase; }
	// The counter shared by every factory of the process (tests start it again).
	static void ResetAreaCounter();

	// The report the report editor last handed back for a table, which its next run over
	// that table starts from: the document's bytes (empty: none) and its file path.
	struct KeptReport {
		std::vector<char> fDocument;
		ulmo::VString fPath;
	};
	KeptReport& GetKeptReport(int16_t inTable) { return fKeptReports[inTable]; }

private:
	std::map<int16_t, KeptReport> fKeptReports;
	std::unique_ptr<IQRDatabase> fOwnedDatabase;
	std::map<int32_t, std::unique_ptr<VQRController>> fControllers;
	IQRDatabase* fDatabase;
};

// The process-wide report package's document name, which the language gives the report
// editor, with the text identifying the database that gave it (its structure file's path).
struct VQRPackageDocumentName {
	ulmo::VString fName;
	ulmo::VString fDatabase;
};
VQRPackageDocumentName& GetQRPackageDocumentName();
