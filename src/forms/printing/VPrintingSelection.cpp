// The print run of a selection with its output form: one printing form context, the page
// position, the break values of the sort criteria and the process's totals.

#include "forms/printing/VPrintingSelection.h"

#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/application/VQzDatabase.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/FormPluginAreas.h"
#include "forms/layout/VCurrentForm.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "forms/objects/VFormObject_Subform.h"
#include "forms/printing/VPrintingAccumulateContext.h"
#include "forms/printing/VPrintingFormContext.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource_field.h"
#include "printing/PrintRecords.h"
#include "runtime/tasks/VQzTask.h"
#include "values/LanguageConversions.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace ulmo;

namespace {

constexpr double kRealTolerance = 1e-6;
// Each printed record comes read-only with its related records (its one records and the
// selections of its many tables, which its subforms print).
constexpr sLONG kLoadPrintedRecord = 0x07;

bool IsBreakNumberKind(uBYTE inKind) { return inKind == lkReal || inKind == lkInteger || inKind == lkLongInteger || inKind == lkInt64; }

// The value of a sort criterion of the current record: field lines only; false for formulas.
bool GetBreakValue(VDBLanguageContext* inContext, const VSortLines& inLines, sLONG inPosition, LanguageValue& outValue)
{
	VDBQzTableProxy* table = nullptr;
	sWORD field = 0;
	MemHandle formula = nullptr;
	uBYTE direction = 0;
	VString database;
	if (!inLines.GetLine(inPosition, &table, &field, &formula, &direction, &database) || !table || field <= 0)
		return false;
	VRefPtr<VFieldRecordAccess> access(RetainFieldRecordAccess(inContext->GetBaseContext(), table), false);
	return access && access->GetFieldValue(field, outValue) == 0;
}

class VSelectionPrintRun : public VPrintRunState {
public:
	VSelectionPrintRun(VDBLanguageContext* inContext, VDBTableContext& ioTable, VPrintingFormContext& ioForm, VPrintingAccumulateContext& ioTotals)
		: fContext(inContext)
		, fTable(ioTable)
		, fForm(ioForm)
		, fTotals(ioTotals)
		, fManager(GetLegacyPrintManager())
	{}

	PrintSelectionOutcome Run(bool inCurrentRecordOnly, int16_t& outError);

private:
	int16_t Marker(int32_t inIndex) const { return fForm.GetMarker(inIndex); }
	int32_t FormBreaks() const { return fForm.GetBreakLevelCount(); }
	int32_t LastBreakMarker() const { return FormBreaks() > 0 ? kFirstBreakMarker + FormBreaks() - 1 : kDetailMarker; }
	int32_t FooterHeight() const { return std::max(Marker(kFooterMarker) - Marker(LastBreakMarker()), 0); }
	int32_t FirstBreakHeight() const { return FormBreaks() > 0 ? std::max(Marker(kFirstBreakMarker) - Marker(kDetailMarker), 0) : 0; }
	bool HasSubtotals() const { return fTotals.CountSubtotals() > 0; }
	// Whether the page holds more than its header: only then does a new page make room.
	bool HasRoomToGain() const override { return fPosition > Marker(kHeaderMarker); }
	bool IsCancelled() const override { return fCancelled || fManager.IsPrintCancelled(); }
	void UpdateProgress() override;

	// A printing error ends the run; a cancel ends it silently.
	bool CheckPrintError();
	bool BeginPage();
	// The area of the marker slot (from the marker before it) at the page position after its
	// event ran, with the markers as the event's methods left them; an area that does not fit
	// above inLimit (the page height less what stays reserved) first ends the page. The
	// position moves to the area's bottom.
	void PrintBand(int32_t inEvent, int32_t inSlot, int32_t inLimit);
	void PrintFooter();
	// The page ends with its closing areas and footer; the next begins with the header.
	void PrintPageBreak() override;
	void PrintHeader() { PrintBand(kEventOnHeader, kHeaderMarker, fPageHeight); }
	// The header levels from inLevel down to the run's deepest.
	void PrintBreakHeaders(int32_t inLevel);
	// The break areas from the run's deepest level up to inLevel.
	void PrintBreakAreas(int32_t inLevel);
	// The record's detail, printed again while a continued subform has records left.
	void PrintDetail();
	void PrintDetailOnce();
	// The form's rows from inTop to inBottom (form coordinates) at the page position, in
	// pieces cut at the page's reserved bottom with page breaks between, the variable-height
	// objects left out.
	void PrintDetailBand(int32_t inTop, int32_t inBottom);
	// The first break level whose sorted value differs from the kept one; fLevels + 1 for none.
	int32_t FindBreakLevel();
	void KeepBreakValues();

	VDBLanguageContext* fContext;
	VDBTableContext& fTable;
	VPrintingFormContext& fForm;
	VPrintingAccumulateContext& fTotals;
	VQzPrintManager_Legacy& fManager;
	int32_t fLevels = 0;
	int32_t fLastPage = kPrintRecordNoLastPage;
	bool fCancelled = false;
	int16_t fError = 0;
	std::vector<std::unique_ptr<StLanguageValue>> fBreakValues; // by level from 1
};

bool VSelectionPrintRun::CheckPrintError()
{
	const int16_t error = fManager.GetPrintError();
	if (error == 0)
		return true;
	fCancelled = true;
	if (error != kPrintErrorCancelled && fError == 0)
		fError = error;
	return false;
}

bool VSelectionPrintRun::BeginPage()
{
	if (!fManager.BeginPage() || !CheckPrintError()) {
		fCancelled = true;
		(void)CheckPrintError();
		return false;
	}
	fPosition = 0;
	return true;
}

void VSelectionPrintRun::PrintBand(int32_t inEvent, int32_t inSlot, int32_t inLimit)
{
	if (IsCancelled())
		return;
	(void)fForm.RunPrintingEvent(inEvent, fForm.GetAreaTop(inSlot), Marker(inSlot));
	const int32_t top = fForm.GetAreaTop(inSlot);
	const int32_t height = Marker(inSlot) - top;
	if (height <= 0 || IsCancelled())
		return;
	if (HasRoomToGain() && fPosition + height > inLimit) {
		PrintPageBreak();
		if (IsCancelled())
			return;
	}
	fForm.BeginPrintDrawing(false);
	fForm.SetPrintOrigin(fPrintable.fLeft, int16_t(fPrintable.fTop + fPosition - top));
	fForm.PrintRect(SetPrintAreaRect(fPrintable, 0, fPosition, 30000, fPosition + height), nullptr);
	fForm.EndPrintDrawing();
	fPosition += height;
	UpdateProgress();
}

void VSelectionPrintRun::UpdateProgress()
{
	fManager.SetUsedHeight(fPosition);
	fManager.UpdatePrintProgress();
	(void)CheckPrintError();
}

void VSelectionPrintRun::PrintFooter()
{
	const int32_t height = FooterHeight();
	if (height <= 0 || IsCancelled())
		return;
	// At the page bottom, whatever the page holds.
	const int32_t level = fTotals.fCurrentBreakLevel;
	fTotals.fCurrentBreakLevel = 0;
	fPosition = std::max(fPageHeight - height, fPosition);
	PrintBand(kEventOnPrintingFooter, kFooterMarker, 32767);
	fTotals.fCurrentBreakLevel = level;
}

void VSelectionPrintRun::PrintPageBreak()
{
	if (!HasSubtotals() && FormBreaks() > 0)
		PrintBand(kEventOnPrintingBreak, kFirstBreakMarker, 32767);
	PrintFooter();
	if (IsCancelled())
		return;
	if (fManager.GetPrintedPages() + 1 >= fLastPage) {
		fCancelled = true; // the page range ends here
		return;
	}
	fManager.EndPage();
	if (!CheckPrintError() || !BeginPage())
		return;
	PrintHeader();
}

void VSelectionPrintRun::PrintBreakHeaders(int32_t inLevel)
{
	for (int32_t level = inLevel; level <= fLevels && !IsCancelled(); ++level) {
		fTotals.fCurrentBreakLevel = level;
		if (level > fForm.GetHeaderLevelCount())
			continue;
		const int32_t slot = kFirstHeaderLevelMarker + level - 1;
		PrintBand(kEventOnHeader, slot, fPageHeight - FooterHeight());
	}
}

void VSelectionPrintRun::PrintBreakAreas(int32_t inLevel)
{
	for (int32_t level = fLevels; level >= inLevel && !IsCancelled(); --level) {
		fTotals.fCurrentBreakLevel = level;
		const int32_t slot = std::max(FormBreaks() - level + 2, kFirstBreakMarker);
		if (slot > LastBreakMarker())
			continue;
		PrintBand(kEventOnPrintingBreak, slot, fPageHeight - FooterHeight());
	}
}

void VSelectionPrintRun::PrintDetail()
{
	fForm.ResetSubformSelections();
	do
		PrintDetailOnce();
	while (fForm.TakePrintAgain() && !IsCancelled());
}

void VSelectionPrintRun::PrintDetailOnce()
{
	const int32_t top = fForm.GetAreaTop(kDetailMarker);
	// Each record's plug-in areas start printing again and say whether they take the height
	// of their content.
	fForm.NotifyPluginAreas(true);
	if (fForm.CollectVariableObjects(top).size() <= 1) {
		const int32_t height = Marker(kDetailMarker) - top;
		// A detail that does not fit above the reserved bottom goes to the next page; one taller
		// than a page prints cut at the page bottom after the header, and the run goes on.
		if (HasRoomToGain() && fPosition + height > fPageHeight - fReservedBottom)
			PrintPageBreak();
		PrintBand(kEventOnPrintingDetail, kDetailMarker, 32767);
		return;
	}
	// Objects that take their content's height: the detail is cut at each, the rows between
	// printed as bands, each object across pages at whole lines.
	fForm.ApplySubformForms();
	const int32_t height = fForm.ComputeDetailHeight(*this);
	if (HasRoomToGain() && fPosition + height > fPageHeight - fReservedBottom)
		PrintPageBreak();
	if (IsCancelled())
		return;
	(void)fForm.RunPrintingEvent(kEventOnPrintingDetail, fForm.GetAreaTop(kDetailMarker), Marker(kDetailMarker));
	const int32_t detailTop = fForm.GetAreaTop(kDetailMarker);
	int32_t from = detailTop;
	for (const VVariableObject& entry : fForm.CollectVariableObjects(detailTop)) {
		if (IsCancelled())
			break;
		PrintDetailBand(from, detailTop + entry.fTop);
		if (!entry.fObject)
			break;
		if (auto* subform = dynamic_cast<VFormObject_Subform*>(entry.fObject); subform && IsVariableFrameSubform(*subform)) {
			fForm.PrintVariableSubform(*subform, *this);
			from = std::max(from, detailTop + entry.fBottom + 1);
			continue;
		}
		bool picture = false;
		auto* area = IsFormPluginArea(*entry.fObject) ? dynamic_cast<VFormObject_Plugin*>(entry.fObject) : nullptr;
		if (fForm.MeasureObjectHeight(*entry.fObject, *this, picture, false, 0) == 0 && fForm.HasNeighboursBeside(*entry.fObject))
			PrintDetailBand(detailTop + entry.fTop, detailTop + entry.fBottom + 1);
		else if (area)
			fForm.PrintPluginAcrossPages(*area, *this);
		else
			fForm.PrintTextAcrossPages(*entry.fObject, *this);
		from = std::max(from, detailTop + entry.fBottom + 1);
	}
}

void VSelectionPrintRun::PrintDetailBand(int32_t inTop, int32_t inBottom)
{
	int32_t top = inTop;
	while (top < inBottom && !IsCancelled()) {
		int32_t piece = std::min(inBottom - top, fPageHeight - fReservedBottom - fPosition);
		if (piece <= 0) {
			if (HasRoomToGain()) {
				PrintPageBreak();
				continue;
			}
			piece = inBottom - top; // taller than an empty page: cut at its bottom
		}
		fForm.BeginPrintDrawing(false);
		fForm.SetPrintOrigin(fPrintable.fLeft, int16_t(fPrintable.fTop + fPosition - top));
		fForm.DrawAreaObjects(SetPrintAreaRect(fPrintable, 0, fPosition, 30000, std::min(fPosition + piece, fPageHeight)), true);
		fForm.EndPrintDrawing();
		fPosition += piece;
		top += piece;
		UpdateProgress();
	}
}

int32_t VSelectionPrintRun::FindBreakLevel()
{
	const VSortLines& lines = fTable.GetSelectionSortLines();
	for (int32_t level = 1; level <= fLevels; ++level) {
		StLanguageValue value;
		if (GetBreakValue(fContext, lines, level, value.Get()) && !AreBreakValuesEqual(fBreakValues[size_t(level)]->Get(), value.Get()))
			return level;
	}
	return fLevels + 1;
}

void VSelectionPrintRun::KeepBreakValues()
{
	const VSortLines& lines = fTable.GetSelectionSortLines();
	for (int32_t level = 1; level <= fLevels; ++level) {
		ClearLanguageValue(fBreakValues[size_t(level)]->Get());
		(void)GetBreakValue(fContext, lines, level, fBreakValues[size_t(level)]->Get());
	}
}

PrintSelectionOutcome VSelectionPrintRun::Run(bool inCurrentRecordOnly, int16_t& outError)
{
	if (MemHandle record = GetCurrentPrintRecord(); record && GetMemHandleSize(record) >= int32_t(kPrintRecordSize))
		fLastPage = ReadPrintRecordWord(reinterpret_cast<const uBYTE*>(*record), kPrintRecordLastPage);
	const sLONG count = inCurrentRecordOnly ? 1 : fTable.CountRecordsInSelection();
	if (count == 0 || (inCurrentRecordOnly && !fTable.HasCurrentRecord()))
		return PrintSelectionOutcome::kPrinted; // nothing to print
	if (!fManager.IsOpenForCurrentProcess() || fManager.IsPageClosed()) {
		if (!BeginPage())
			return outError = fError, PrintSelectionOutcome::kCancelled;
	} else {
		fPosition = std::max<sLONG>(fManager.GetUsedHeight(), 0);
	}
	fPrintable = UpdatePrintableRect(GetCurrentPrintRecord());
	fPageHeight = fPrintable.fBottom - fPrintable.fTop;
	fForm.BeginPrintDrawing(true);
	fReservedBottom = FooterHeight() + (HasSubtotals() ? 0 : FirstBreakHeight());

	if (!inCurrentRecordOnly)
		(void)fTable.FirstRecord(0);
	PrintHeader();

	const int32_t criteria = fTable.GetSelectionSortLines().CountLines();
	if (fTotals.fBreakLevelsSet) {
		fLevels = std::clamp(fTotals.fBreakLevels, 0, std::min(criteria, VPrintingAccumulateContext::kMaxBreakLevel));
	} else {
		fLevels = std::clamp(criteria - 1, 0, VPrintingAccumulateContext::kMaxBreakLevel);
		fTotals.ClearTotals();
		fTotals.ResetBreaks();
	}
	fTotals.fBreakLevels = fLevels;
	fTotals.fRecordCount = count;
	for (int32_t level = 0; level <= fLevels; ++level)
		fBreakValues.push_back(std::make_unique<StLanguageValue>());

	bool printedOne = false;
	for (sLONG index = 0; index < count && !IsCancelled(); ++index) {
		fManager.UpdatePrintProgress();
		if (!inCurrentRecordOnly && !fTable.GoToSelectedRecord(index, kLoadPrintedRecord))
			continue;
		if (!fTable.HasCurrentRecord())
			continue;
		int32_t level = fLevels + 1;
		if (HasSubtotals() && printedOne)
			level = FindBreakLevel();
		if (printedOne && level <= fLevels) {
			// The break areas show the values of the group that ends: its last record's.
			(void)fTable.GoToSelectedRecord(index - 1, kLoadPrintedRecord);
			PrintBreakAreas(level);
			if (fTotals.fPageBreakLevel >= level && !IsCancelled())
				PrintPageBreak();
			(void)fTable.GoToSelectedRecord(index, kLoadPrintedRecord);
		}
		if (level <= fLevels || fTotals.fFirstRecordPending)
			PrintBreakHeaders(fTotals.fFirstRecordPending ? 1 : level);
		fTotals.AccumulateTotals(fContext);
		fTotals.fCurrentBreakLevel = fLevels;
		PrintDetail();
		if (HasSubtotals()) {
			fTotals.AccumulateSubtotals(fContext, level);
			KeepBreakValues();
		}
		printedOne = true;
	}
	if (printedOne && HasSubtotals() && !IsCancelled())
		PrintBreakAreas(0);
	if (!HasSubtotals() && FormBreaks() > 0 && !IsCancelled()) {
		fTotals.fCurrentBreakLevel = 0;
		PrintBand(kEventOnPrintingBreak, LastBreakMarker(), fPageHeight - FooterHeight());
	}
	PrintFooter();
	fForm.EndPrintDrawing();
	fTotals.ClearTotals();
	fTotals.ResetBreaks();
	outError = fError;
	return fCancelled || fManager.IsPrintCancelled() ? PrintSelectionOutcome::kCancelled : PrintSelectionOutcome::kPrinted;
}

} // namespace

StProcessPrinting::StProcessPrinting(VQzTask* inProcess)
	: fProcess(inProcess)
	, fWas(inProcess && inProcess->IsPrintingInProgress())
{
	if (fProcess)
		fProcess->SetPrintingInProgress(true);
}

StProcessPrinting::~StProcessPrinting()
{
	if (fProcess)
		fProcess->SetPrintingInProgress(fWas);
}

std::unique_ptr<VPrintingFormContext> LoadPrintingOutputForm(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, VDBTableContext& inTableContext)
{
	auto form = std::make_unique<VPrintingFormContext>(inContext->GetDatabase(), inContext, inTable);
	const sLONG id = inTableContext.GetOutputFormID();
	VString path;
	VFormInfo info;
	if (GetFormFileOfDesignation(id, path) && inContext->GetDatabase() && inContext->GetDatabase()->FindFormInfo(inTable, path, info)) {
		(void)form->LoadForm(info, VString(), true, true, 0);
	} else if (id != 0) {
		VCurrentForm reference(inTable);
		reference.SetForm(&id, nullptr);
		(void)form->LoadFormByReference(reference, true, true, 0);
	}
	if (!form->HasForm())
		return nullptr;
	form->InitObjects();
	form->NotifyPluginAreas(true);
	return form;
}

bool AreBreakValuesEqual(const LanguageValue& inKept, const LanguageValue& inValue)
{
	if (IsBreakNumberKind(inKept.fKind) && IsBreakNumberKind(inValue.fKind)) {
		double kept = 0, value = 0;
		return !LanguageValueToReal(inKept, &kept, false) || !LanguageValueToReal(inValue, &value, false) || std::fabs(kept - value) <= kRealTolerance;
	}
	if (IsTextKind(inKept.fKind) && IsTextKind(inValue.fKind)) {
		VString kept, value;
		return !LanguageValueToString(inKept, kept) || !LanguageValueToString(inValue, value) || kept.EqualToString(value, false);
	}
	if (inKept.fKind != inValue.fKind)
		return inKept.fKind == lkUndefined || inValue.fKind == lkUndefined;
	if (inKept.fKind == lkDate || inKept.fKind == lkTime || inKept.fKind == lkBoolean) {
		VString kept, value;
		return !LanguageValueToString(inKept, kept) || !LanguageValueToString(inValue, value) || kept.EqualToStringRaw(value);
	}
	return true; // kinds that make no break
}

PrintSelectionOutcome PrintSelectionWithForm(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, bool inCurrentRecordOnly, int16_t& outError)
{
	outError = 0;
	VDBBaseContext* base = inContext ? inContext->GetBaseContext() : nullptr;
	VDBTableContext* table = base && inTable ? base->GetTableContext(inTable, true) : nullptr;
	VQzTask* process = GetCurrentProcessContext();
	VPrintingAccumulateContext* totals = process ? GetPrintingAccumulateContext(process, true) : nullptr;
	if (!table || !totals)
		return PrintSelectionOutcome::kNoForm;
	std::unique_ptr<VPrintingFormContext> form = LoadPrintingOutputForm(inContext, inTable, *table);
	if (!form)
		return PrintSelectionOutcome::kNoForm;
	if (!totals->fBreakLevelsSet)
		totals->fPageBreakLevel = 0;
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	const bool inJob = manager.IsPrintJobOpen();
	PrintSelectionOutcome outcome;
	{
		StProcessPrinting printing(process);
		VSelectionPrintRun run(inContext, *table, *form, *totals);
		outcome = run.Run(inCurrentRecordOnly, outError);
	}
	totals->fCurrentBreakLevel = 0;
	totals->fBreakLevelsSet = false;
	form.reset();
	if (outcome == PrintSelectionOutcome::kCancelled && !inJob) {
		manager.StopPrinting();
	} else if (!inJob && manager.IsOpenForCurrentProcess()) {
		manager.EndPage();
		manager.ClosePrintDocument();
		manager.ClosePrinter();
	}
	return outcome;
}
