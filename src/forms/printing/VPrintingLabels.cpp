// The label runs: the form's labels in rows, or a label document's grid.

#include "forms/printing/VPrintingLabels.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/application/VQzDatabase.h"
#include "forms/printing/VPrintingFormContext.h"
#include "language/context/VDBLanguageContext.h"
#include "printing/PrintRecords.h"
#include "printing/labels/LabelDocuments.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/tasks/VQzTask.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

using namespace ulmo;

namespace {

const char kLabelEditorName[] = ":::";

// The print record's last page; 0 for none.
int32_t LastPageOfPrintRecord()
{
	MemHandle record = GetCurrentPrintRecord();
	if (!record || GetMemHandleSize(record) < int32_t(kPrintRecordSize))
		return 0;
	const int16_t last = ReadPrintRecordWord(reinterpret_cast<const uBYTE*>(*record), kPrintRecordLastPage);
	return last >= kPrintRecordNoLastPage || last < 1 ? 0 : last;
}

// The document at the path, else at the path with ".qzlb": a label settings record by its size,
// else a label document. 0 when loaded, else the error (the file missing, or refused).
int16_t LoadLabelDocument(const VString& inPath, LabelDocument& ioDocument)
{
	std::vector<uint8_t> bytes;
	bool found = false;
	for (std::filesystem::path path : { std::filesystem::path(inPath.ToUTF8()), std::filesystem::path(inPath.ToUTF8() + ".qzlb") }) {
		std::error_code error;
		if (!std::filesystem::is_regular_file(path, error))
			continue;
		std::ifstream file(path, std::ios::binary);
		bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
		found = bool(file) || file.eof();
		break;
	}
	if (!found)
		return int16_t(kErrorFileNotFound);
	const bool settings = bytes.size() == kLabelSettingsRecordSize || bytes.size() == kShortLabelSettingsRecordSize;
	const int32_t result = settings ? ApplyLabelSettingsRecord(ioDocument, bytes.data(), bytes.size()) : LoadLabelDocumentBytes(ioDocument, bytes.data(), bytes.size());
	return result < 0 ? int16_t(kLabelDocumentRefused) : 0;
}

// The document's form: by number in the table's forms, else by name, else the output form.
std::unique_ptr<VPrintingFormContext> LoadLabelForm(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, VDBTableContext& inTableContext, const LabelDocument& inDocument)
{
	VQzDatabase* database = inContext->GetDatabase();
	VFormInfo info;
	bool found = false;
	if (IFormList* list = database && inDocument.fFormNumber >= 1 ? database->GetTableFormList(GetTableNumber(inTable)) : nullptr) {
		const std::vector<VFormInfo> forms = list->GetForms();
		if (size_t(inDocument.fFormNumber) <= forms.size()) {
			info = forms[size_t(inDocument.fFormNumber) - 1];
			found = true;
		}
	}
	if (!found && database && !inDocument.fFormName.IsEmpty())
		found = database->FindFormInfo(inTable, inDocument.fFormName, info);
	if (!found)
		return LoadPrintingOutputForm(inContext, inTable, inTableContext);
	auto form = std::make_unique<VPrintingFormContext>(database, inContext, inTable);
	(void)form->LoadForm(info, VString(), true, true, 0);
	if (!form->HasForm())
		return nullptr;
	form->InitObjects();
	form->NotifyPluginAreas(true);
	return form;
}

class VLabelRun {
public:
	VLabelRun(VDBTableContext& ioTable, VPrintingFormContext& ioForm)
		: fTable(ioTable)
		, fForm(ioForm)
		, fManager(GetLegacyPrintManager())
	{}

	// A page open for the labels; false (and the error kept) when none begins.
	bool BeginPage()
	{
		if (fManager.IsOpenForCurrentProcess() && !fManager.IsPageClosed() && fManager.GetGraphicContext())
			return true;
		if (fManager.BeginPage() && fManager.GetPrintError() == 0)
			return true;
		fError = fManager.GetPrintError();
		return false;
	}
	bool NextPage()
	{
		fManager.EndPage();
		return StopIfPrintError() && BeginPage();
	}
	// The form's band from inTop to inBottom drawn into the page rectangle at its top left;
	// false when a printing error (a cancel among them) stops the run after it.
	bool PrintLabel(sLONG inRecord, const MacRect& inRect, int32_t inFormTop)
	{
		if (!fTable.GoToSelectedRecord(inRecord, 0) || !fTable.HasCurrentRecord())
			return StopIfPrintError();
		fForm.BeginPrintDrawing(false);
		fForm.SetPrintOrigin(inRect.fLeft, int16_t(inRect.fTop - inFormTop));
		fForm.PrintRect(inRect, nullptr);
		fForm.EndPrintDrawing();
		fManager.UpdatePrintProgress();
		return StopIfPrintError();
	}
	// After each label and page change: a printing error met stops the run; false from then.
	bool StopIfPrintError()
	{
		fStopped = fStopped || fManager.GetPrintError() != 0;
		return !fStopped;
	}
	int16_t GetError() const { return fError ? fError : fManager.GetPrintError() == kPrintErrorCancelled ? 0 : fManager.GetPrintError(); }

	VDBTableContext& fTable;
	VPrintingFormContext& fForm;
	VQzPrintManager_Legacy& fManager;
	int16_t fError = 0;
	bool fStopped = false;
};

PrintSelectionOutcome PrintFormLabels(VLabelRun& ioRun, sLONG inCount)
{
	const MacRect printable = UpdatePrintableRect(GetCurrentPrintRecord());
	const int32_t top = ioRun.fForm.GetMarker(kHeaderMarker), bottom = ioRun.fForm.GetMarker(kDetailMarker);
	const int32_t height = bottom - top, below = std::max(ioRun.fForm.GetMarker(kFooterMarker) - bottom, 0);
	const int32_t pageHeight = printable.fBottom - printable.fTop;
	if (height <= 0)
		return PrintSelectionOutcome::kPrinted;
	int32_t used = 0;
	for (sLONG record = 0; record < inCount; ++record) {
		// A page holding no label yet takes the label whatever its height: no page without one.
		if (used > 0 && below + used + height > pageHeight) {
			if (!ioRun.NextPage())
				return PrintSelectionOutcome::kCancelled;
			used = 0;
		}
		const MacRect rect = SetPrintAreaRect(printable, 0, used, 30000, used + height);
		if (!ioRun.PrintLabel(record, rect, top))
			return PrintSelectionOutcome::kCancelled;
		used += height;
	}
	return PrintSelectionOutcome::kPrinted;
}

PrintSelectionOutcome PrintDocumentLabels(VLabelRun& ioRun, const LabelDocument& inDocument, sLONG inCount)
{
	const int32_t lastPage = LastPageOfPrintRecord();
	const std::vector<LabelPlace> places = PlaceLabels(inDocument, inCount, lastPage);
	int32_t page = 1;
	for (const LabelPlace& place : places) {
		if (place.fPage != page) {
			if (!ioRun.NextPage())
				return PrintSelectionOutcome::kCancelled;
			page = place.fPage;
		}
		if (!ioRun.PrintLabel(place.fRecord, MacRect{ place.fRect.fTop, place.fRect.fLeft, place.fRect.fBottom, place.fRect.fRight }, 0))
			return PrintSelectionOutcome::kCancelled;
	}
	// The last page's end cut the run short.
	const bool whole = places.size() == size_t(inCount) * size_t(std::max<int16_t>(inDocument.fLabelsPerRecord, 0));
	return whole ? PrintSelectionOutcome::kPrinted : PrintSelectionOutcome::kCancelled;
}

} // namespace

PrintSelectionOutcome PrintLabels(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VString& inDocument, int16_t& outError)
{
	outError = 0;
	VDBBaseContext* base = inContext ? inContext->GetBaseContext() : nullptr;
	VDBTableContext* table = base && inTable ? base->GetTableContext(inTable, true) : nullptr;
	if (!table)
		return PrintSelectionOutcome::kNoForm;
	if (inDocument == VString(kLabelEditorName))
		return PrintSelectionOutcome::kCancelled; // the label editor's answer is never an accept
	std::unique_ptr<LabelDocument> document;
	if (!inDocument.IsEmpty()) {
		document = CreateLabelDocument();
		if ((outError = LoadLabelDocument(inDocument, *document)) != 0)
			return PrintSelectionOutcome::kCancelled;
	}
	std::unique_ptr<VPrintingFormContext> form = document ? LoadLabelForm(inContext, inTable, *table, *document) : LoadPrintingOutputForm(inContext, inTable, *table);
	if (!form)
		return PrintSelectionOutcome::kNoForm;
	const sLONG count = table->CountRecordsInSelection();
	if (count == 0 || (document && document->fLabelsPerRecord < 1))
		return PrintSelectionOutcome::kPrinted; // nothing to print
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	const bool inJob = manager.IsPrintJobOpen();
	PrintSelectionOutcome outcome = PrintSelectionOutcome::kCancelled;
	{
		StProcessPrinting printing(GetCurrentProcessContext());
		VLabelRun run(*table, *form);
		if (run.BeginPage())
			outcome = document ? PrintDocumentLabels(run, *document, count) : PrintFormLabels(run, count);
		outError = run.GetError();
	}
	form.reset();
	if (!inJob && manager.IsOpenForCurrentProcess()) {
		manager.EndPage();
		manager.ClosePrintDocument();
		manager.ClosePrinter();
	}
	return outcome;
}
