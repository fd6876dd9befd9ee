/*
 * Opens, edits, runs and saves the report behind an area ID, and keeps the block of selected cells
 * in step with the document. The document reports changes to the selection, which passes them to
 * its own listener and then adjusts or drops its range; SetSelectionListener ties that chain
 * together. OpenDocument and SaveDocument go through a stream in memory, and a run needs output
 * settings on the document, such as SetDestination makes. The factory owns the controllers, so a
 * pointer found by ID lasts until that ID is deleted.
 */
#include "printing/quickreport/VQRController.h"

#include "printing/quickreport/VQRGenerator.h"
#include "printing/quickreport/VQROutput.h"
#include "printing/quickreport/VQRSerializer.h"

#include "platform/base/VPtrStream.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// The last ID NewController handed out, or 0 after a reset.
int32_t sAreaCounter = 0;

bool ReadWholeFile(const std::string& inPath, std::vector<char>& outBytes)
{
	std::ifstream file(inPath, std::ios::binary);
	if (!file)
		return false;
	outBytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	return !file.bad();
}

} // namespace

// --- Selection

int32_t VQRControllerSelection::GetColumnCount() const
{
	if (!fDocument)
		return 0;
	const int32_t kind = fDocument->GetReportKind();
	return kind == kQRListReport ? fDocument->CountColumns() : kind == kQRCrossTable ? 3 : 0;
}

// A list report has a title row, a detail row and its break rows, so 3 break rows give 5 rows.
int32_t VQRControllerSelection::GetRowCount() const
{
	if (!fDocument)
		return 0;
	const int32_t kind = fDocument->GetReportKind();
	return kind == kQRListReport ? fDocument->CountBreakRows() + 2 : kind == kQRCrossTable ? 3 : 0;
}

// Rows count from 1. In a list report of 5 rows, rows 3 and 4 become the break selectors 1 and 2,
// and row 5 is the grand total. A cross table's row number is its own selector.
int16_t VQRControllerSelection::GetRowSelector(int32_t inRow) const
{
	if (!fDocument)
		return 0;
	if (fDocument->GetReportKind() == kQRCrossTable)
		return int16_t(inRow);
	if (fDocument->GetReportKind() != kQRListReport)
		return 0;
	if (inRow == 1)
		return kQRTitleRow;
	if (inRow == 2)
		return kQRDetailRow;
	if (inRow == GetRowCount())
		return kQRGrandTotalRow;
	return int16_t(inRow - 2);
}

// Bounds are 1-based and inclusive; a first bound of 0 means all columns or rows. A range that
// does not fit is stored too, but marked invalid, and the listener is told either way.
void VQRControllerSelection::SetRange(int32_t inFirstColumn, int32_t inLastColumn, int32_t inFirstRow, int32_t inLastRow)
{
	fFirstColumn = inFirstColumn;
	fLastColumn = inLastColumn;
	fFirstRow = inFirstRow;
	fLastRow = inLastRow;
	const bool columns = inFirstColumn == 0 || (inFirstColumn > 0 && inLastColumn >= inFirstColumn && inLastColumn <= GetColumnCount());
	const bool rows = inFirstRow == 0 || (inFirstRow > 0 && inLastRow >= inFirstRow && inLastRow <= GetRowCount());
	if (columns && rows) {
		// With 4 columns, a range from column 0 ends at 4. The first bound stays 0, so it still
		// means everything after the count changes.
		if (inFirstColumn == 0)
			fLastColumn = GetColumnCount();
		if (inFirstRow == 0)
			fLastRow = GetRowCount();
	}
	fValid = columns && rows;
	if (fListener)
		fListener->DocumentChanged();
}

void VQRControllerSelection::SetValid(bool inValid)
{
	fValid = inValid;
	if (fListener)
		fListener->DocumentChanged();
}

// Tests the stored bounds against the present counts, since the document may have shrunk after
// SetRange.
bool VQRControllerSelection::IsWithinDocument() const
{
	const bool columns = fFirstColumn == 0 || (fFirstColumn >= 1 && fFirstColumn <= fLastColumn && fLastColumn <= GetColumnCount());
	const bool rows = fFirstRow == 0 || (fFirstRow >= 1 && fFirstRow <= fLastRow && fLastRow <= GetRowCount());
	return columns && rows;
}

// True when the range takes in column 2 of a cross table: 1 to 2 and 2 to 3 do, 1 to 1 and 3 to 3
// do not.
bool VQRControllerSelection::HasVerticalInner() const
{
	return fValid && fDocument && fDocument->GetReportKind() == kQRCrossTable && (fFirstColumn == 0 || (fFirstColumn <= 2 && fLastColumn > 1));
}

bool VQRControllerSelection::HasHorizontalInner() const
{
	return fValid && fDocument && (fDocument->GetReportKind() == kQRListReport || fDocument->GetReportKind() == kQRCrossTable) && (fFirstRow == 0 || (fFirstRow <= 2 && fLastRow > 1));
}

void VQRControllerSelection::Invalidate()
{
	fValid = 0;
	if (fListener)
		fListener->DocumentChanged();
}

void VQRControllerSelection::DocumentChanged()
{
	if (fListener)
		fListener->DocumentChanged();
	// The listener has already heard of the change; Invalidate calls it again, now with the
	// selection invalid.
	if (fValid && !IsWithinDocument())
		Invalidate();
}

void VQRControllerSelection::ColumnInserted(int32_t inPosition)
{
	if (fListener)
		fListener->ColumnInserted(inPosition);
	// Selects the new column over all rows. Positions are 0-based and ranges 1-based: an insertion
	// at 2 selects column 3.
	SetRange(inPosition + 1, inPosition + 1, 0, 0);
}

void VQRControllerSelection::ColumnDeleted(int32_t inPosition)
{
	if (fListener)
		fListener->ColumnDeleted(inPosition);
	// Columns behind the deleted one have new numbers, so the old range could name the wrong
	// cells.
	Invalidate();
}

void VQRControllerSelection::SortOrderChanged()
{
	if (fListener)
		fListener->SortOrderChanged();
	Invalidate();
}

// A selection of one column follows it; any other keeps its place.
void VQRControllerSelection::ColumnMoved(int32_t inFrom, int32_t inTo)
{
	if (fListener)
		fListener->ColumnMoved(inFrom, inTo);
	// With column 1 selected, a move from 0 to 2 selects column 3 and keeps the rows.
	if (fValid && fFirstColumn == inFrom + 1 && fLastColumn == inFrom + 1)
		SetRange(inTo + 1, inTo + 1, fFirstRow, fLastRow);
}

void VQRControllerSelection::ColumnsSwapped(int32_t inA, int32_t inB)
{
	if (fListener)
		fListener->ColumnsSwapped(inA, inB);
	// Only a single selected column follows the swap; a wider range, or one of all columns, stays
	// where it is.
	if (fValid && fFirstColumn == fLastColumn && (fFirstColumn == inA + 1 || fFirstColumn == inB + 1)) {
		const int32_t to = fFirstColumn == inA + 1 ? inB + 1 : inA + 1;
		SetRange(to, to, fFirstRow, fLastRow);
	}
}

// --- Controller

VQRController::VQRController(int32_t inAreaID, VQRControllerFactory* inFactory, IQRDatabase* inDatabase)
	: fDocument(std::make_unique<VQRDocument>(inDatabase))
	, fSelection(std::make_unique<VQRControllerSelection>(fDocument.get()))
	, fAreaID(inAreaID)
	, fAreaOptions { 1, 1, 1, 1, 1, 1, 0, 0, 0 }
	, fFactory(inFactory)
{
}

// A failed load is left to the caller; OpenDocument answers it by resetting the document.
bool VQRController::ReadDocument(ulmo::VStream& ioStream)
{
	const bool done = VQRSerializer::Load(ioStream, *fDocument, fAreaOptions[kQRAreaOptionReaderFlag] != 0);
	if (done)
		fDocument->ClearModified();
	return done;
}

bool VQRController::WriteDocument(ulmo::VStream& ioStream)
{
	const bool done = VQRSerializer::Save(ioStream, *fDocument);
	if (done)
		fDocument->ClearModified();
	return done;
}

void VQRController::OpenDocument(const std::string& inPath, const std::string& inBaseFolder)
{
	if (inPath.empty())
		return;
	std::string path = inPath;
	if (path[0] != '/' && !inBaseFolder.empty())
		path = (std::filesystem::path(inBaseFolder) / path).string();
	std::vector<char> bytes;
	// The current document is untouched so far, so a file that is missing or does not open changes
	// nothing. From here on, a failed load resets it.
	if (!std::filesystem::is_regular_file(path) || !ReadWholeFile(path, bytes))
		return;
	ulmo::VConstPtrStream stream(bytes.data(), bytes.size());
	if (ReadDocument(stream))
		fDocument->fFilePath = path;
	else
		NewDocument();
}

bool VQRController::SaveDocument()
{
	const std::string path = fDocument->fFilePath;
	if (path.empty())
		return false;
	// Serializing to memory first means a failure here leaves the disk as it was.
	ulmo::VPtrStream stream;
	if (!WriteDocument(stream))
		return false;
	// A crash while writing leaves the old file whole: the new one is renamed over it.
	const std::filesystem::path target(path);
	// /r/a.x gives /r/.a.x.XXXXXX, whose X's mkstemp replaces in place, hence the writable data().
	// The shared folder keeps both names on one file system, as rename requires.
	std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
	const int descriptor = mkstemp(temporary.data());
	if (descriptor < 0)
		return false;
	const char* bytes = static_cast<const char*>(stream.GetDataPtr());
	size_t left = stream.GetDataSize();
	bool written = true;
	// write may take fewer bytes than asked, so pointer and remainder advance by its count; 0 or
	// an error ends the loop.
	while (written && left > 0) {
		const ssize_t count = ::write(descriptor, bytes, left);
		written = count > 0;
		if (written) {
			bytes += count;
			left -= size_t(count);
		}
	}
	// The bytes are forced to disk before the rename puts them under the report's name. Both calls
	// stand left of && so that the descriptor is closed even after a failed write.
	written = ::fsync(descriptor) == 0 && written;
	written = ::close(descriptor) == 0 && written;
	if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
		std::remove(temporary.c_str());
		return false;
	}
	return true;
}

bool VQRController::SaveDocumentAs(const std::string& inPath)
{
	const std::string previous = fDocument->fFilePath;
	// SaveDocument takes the path from the document, so the new one is set first and the old one
	// put back on failure.
	fDocument->fFilePath = inPath;
	const bool done = !inPath.empty() && SaveDocument();
	if (!done)
		fDocument->fFilePath = previous;
	return done;
}

void VQRController::RevertDocument()
{
	// The argument is the document's own field, which OpenDocument copies before loading. If the
	// file is gone, the present edits stay.
	if (!fDocument->fFilePath.empty())
		OpenDocument(fDocument->fFilePath);
}

bool VQRController::RunReport()
{
	VQROutput::Settings* settings = fDocument->GetOutputSettings();
	if (!settings || !settings->PrepareDestination(*fDocument))
		return false;
	auto generator = MakeQRGenerator(*fDocument);
	const bool produced = generator && generator->Generate();
	// The caller's text a SYLK run wrote into is its own again once the run is over.
	if (auto* sylk = dynamic_cast<VQROutput_Plexon::Settings*>(fDocument->GetOutputSettings()))
		sylk->fResult = nullptr;
	return produced;
}

bool VQRController::RunPreview()
{
	// The preview shows no print dialog; the document asks for them again afterwards.
	const uint8_t interactive = fDocument->fInteractive;
	fDocument->fInteractive = 0;
	auto generator = MakeQRGenerator(*fDocument);
	const bool produced = generator && generator->GenerateToPreview();
	fDocument->fInteractive = interactive;
	return produced;
}

// Fresh settings replace the document's, and an HTML template set earlier goes with the old ones.
// A refused kind leaves the current settings alone. The text is a path for the file kinds; for the
// printer kinds "*" turns the dialogs off.
bool VQRController::SetDestination(int32_t inKind, const std::string& inText)
{
	std::unique_ptr<VQROutput::Settings> settings;
	if (inKind == kQRDestinationPrinter || inKind == kQRDestinationPreview) {
		auto printer = inKind == kQRDestinationPreview ? std::make_unique<VQROutput_PrinterPreview::Settings>() : std::make_unique<VQROutput_Printer::Settings>();
		printer->fFlags = inText == "*" ? kQRPrintWithoutDialogs : 0;
		settings = std::move(printer);
	} else if (inKind == kQRDestinationTextFile) {
		auto text = std::make_unique<VQROutput_TextFile::Settings>();
		// The settings keep their own one-byte copies; SetFieldDelimiter and SetRecordDelimiter
		// change the document's codes, not these.
		text->fFieldDelimiter = uint8_t(fDocument->fFieldDelimiter);
		text->fRecordDelimiter = uint8_t(fDocument->fRecordDelimiter);
		settings = std::move(text);
	} else if (inKind == kQRDestinationHtmlFile) {
		settings = std::make_unique<VQROutput_HtmlFile::Settings>();
	}
	// The spreadsheet plug-in is not loaded here: its destination is refused.
	if (!settings)
		return false;
	if (inKind != kQRDestinationPrinter && inKind != kQRDestinationPreview)
		settings->fPath = inText;
	fDocument->SetOutputSettings(std::move(settings));
	fDocument->MarkContentChanged();
	return true;
}

// Does nothing unless the destination is an HTML file, so SetDestination has to come first.
void VQRController::SetHtmlTemplate(const std::string& inTemplate)
{
	if (auto* html = dynamic_cast<VQROutput_HtmlFile::Settings*>(fDocument->GetOutputSettings()))
		html->SetTemplate(inTemplate);
}

void VQRController::InsertColumn(int32_t inPosition, const std::string& inSource)
{
	if (fDocument->GetReportKind() == kQRListReport)
		fDocument->InsertColumn(inPosition, inSource);
}

// Swaps with a neighbour: column 2 trades with 3 to the right, with 1 to the left.
void VQRController::ShiftColumn(int32_t inColumn, bool inRight)
{
	if (inRight)
		fDocument->SwapColumns(inColumn, inColumn + 1);
	else
		fDocument->SwapColumns(inColumn - 1, inColumn);
}

int32_t VQRController::GetAreaOption(int32_t inIndex) const
{
	return inIndex >= 0 && inIndex < kQRAreaOptionCount ? fAreaOptions[size_t(inIndex)] : 0;
}

void VQRController::SetAreaOption(int32_t inIndex, int32_t inValue)
{
	if (inIndex < 0 || inIndex >= kQRAreaOptionCount)
		return;
	// Compared before the store, so setting the same value again notifies no one. The one-shot
	// option is stored without notice.
	const bool changed = fAreaOptions[size_t(inIndex)] != inValue;
	fAreaOptions[size_t(inIndex)] = inValue;
	if (changed && inIndex != kQRAreaOptionOneShot)
		NotifyDocumentChanged();
}

void VQRController::SetSelectionListener(std::unique_ptr<IQRDocumentListener> inListener)
{
	// The document gets a plain pointer to the selection, which the controller owns; the selection
	// owns inListener and destroys the one it replaces.
	fDocument->SetListener(fSelection.get());
	fSelection->SetListener(std::move(inListener));
}

// --- Factory

int32_t VQRControllerFactory::NewController()
{
	// 0 gives 0x70000001, and 0x77FFFFFF wraps to 0x70000000. IDs still used in this factory are
	// skipped, so the emplace finds its key free.
	do
		sAreaCounter = ((sAreaCounter + 1) & 0x07FFFFFF) | 0x70000000;
	while (fControllers.count(sAreaCounter));
	fControllers.emplace(sAreaCounter, std::make_unique<VQRController>(sAreaCounter, this, fDatabase));
	return sAreaCounter;
}

VQRController* VQRControllerFactory::FindController(int32_t inAreaID) const
{
	const auto found = fControllers.find(inAreaID);
	return found == fControllers.end() ? nullptr : found->second.get();
}

// Destroys the controller with its document and selection; an unknown ID is ignored.
void VQRControllerFactory::DeleteController(int32_t inAreaID)
{
	fControllers.erase(inAreaID);
}

void VQRControllerFactory::DeleteControllerOf(const VQRController* inController)
{
	if (inController)
		DeleteController(inController->GetAreaID());
}

void VQRControllerFactory::ResetAreaCounter()
{
	sAreaCounter = 0;
}

// Built on the first call; callers read and change the one object through the reference.
VQRPackageDocumentName& GetQRPackageDocumentName()
{
	static VQRPackageDocumentName sName;
	return sName;
}

// --- Cells and page bands

void VQRController::SetCellBorders(int32_t inColumn, int16_t inSelector, const VQRCellBorders& inBorders)
{
	if (fDocument->SetCellBorders(inColumn, inSelector, inBorders))
		fDocument->MarkContentChanged();
}

void VQRController::SetHeaderFooterText(bool inHeader, int32_t inPart, const std::string& inText)
{
	// Any other part is ignored and leaves the document unmarked.
	if (inPart < 0 || inPart > 2)
		return;
	fDocument->SetHeaderFooterText(inHeader, inPart, inText);
	fDocument->MarkContentChanged();
}

void VQRController::SetHeaderFooterHeight(bool inHeader, int16_t inHeight)
{
	// The height is written straight into the band, so the change is marked separately.
	fDocument->HeaderFooter(inHeader).fHeight = inHeight;
	fDocument->MarkContentChanged();
}

void VQRController::SetHeaderFooterFont(bool inHeader, const VQRFontInfo& inFont)
{
	fDocument->SetHeaderFooterFont(inHeader, inFont);
	fDocument->MarkContentChanged();
}

void VQRController::SetHeaderFooterPicture(bool inHeader, int32_t inPlacement, const std::vector<uint8_t>& inPicture)
{
	fDocument->SetHeaderFooterPicture(inHeader, inPlacement, inPicture);
	fDocument->MarkContentChanged();
}

bool VQRController::RunPageSetup()
{
	VQROutput::Settings* settings = fDocument->GetOutputSettings();
	// This output serves the dialog alone and is destroyed on return.
	std::unique_ptr<VQROutput> output = settings ? settings->CreateOutput(*fDocument) : nullptr;
	if (!output || !output->DoPageSetup())
		return false;
	fDocument->MarkContentChanged();
	return true;
}
