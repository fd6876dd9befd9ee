// Printing with forms: 60 and 71 print the selection or the current record with the table's
// output form, 39 prints labels of the selection, 5 prints one area (or a band between two positions) of a form below what the
// page holds already, 1103 and 1299 begin and end the form whose objects 1095 prints at given
// places, 708 and 709 read and move the markers of the form whose printing event runs.

#include "forms/commands/FormCommands.h"
#include "forms/commands/FormObjectParams.h"
#include "forms/layout/VCurrentForm.h"
#include "forms/objects/VFormObject.h"
#include "forms/printing/VPrintingFormContext.h"
#include "forms/printing/VPrintingLabels.h"
#include "forms/printing/VPrintingSelection.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TableCommandParams.h"
#include "language/context/LanguageServices.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "printing/PrintRecords.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/tasks/VQzTask.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace ulmo;

namespace {

// The form a process prints object by object, kept by its language context.
class VFormPrintingAttachment : public IContextAttachment {
public:
	explicit VFormPrintingAttachment(std::unique_ptr<VPrintingFormContext> inForm)
		: fForm(std::move(inForm))
	{}
	VPrintingFormContext* GetForm() const { return fForm.get(); }

private:
	std::unique_ptr<VPrintingFormContext> fForm;
};

VPrintingFormContext* GetObjectPrintingForm(VDBLanguageContext* inContext)
{
	auto* attachment = inContext ? dynamic_cast<VFormPrintingAttachment*>(inContext->GetFormPrintingSlot()) : nullptr;
	return attachment ? attachment->GetForm() : nullptr;
}

} // namespace

VFormContext* GetObjectPrintingFormContext(VDBLanguageContext* inContext) { return GetObjectPrintingForm(inContext); }

namespace {

// The processes running 5: it does not enter itself again from a method of the area.
thread_local std::vector<VQzTask*> sFormPrintRuns;

// The process prints with a form from here to the end of the scope: the printing commands of
// the events answer, the job commands refuse.
class StFormPrinting {
public:
	explicit StFormPrinting(VQzTask* inProcess)
		: fPrinting(inProcess)
	{
		sFormPrintRuns.push_back(inProcess);
	}
	~StFormPrinting() { sFormPrintRuns.pop_back(); }
	StFormPrinting(const StFormPrinting&) = delete;
	StFormPrinting& operator=(const StFormPrinting&) = delete;
	static bool IsRunning(VQzTask* inProcess) { return std::find(sFormPrintRuns.begin(), sFormPrintRuns.end(), inProcess) != sFormPrintRuns.end(); }

private:
	StProcessPrinting fPrinting;
};

// A printing form context for the form the parameters from N designate (error 81 for none),
// loaded with its method and its objects given the record; null when it does not load.
std::unique_ptr<VPrintingFormContext> LoadPrintingForm(CommandCallBlock& ioBlock, int32_t inNumber, int32_t& outNext)
{
	VCurrentForm current(GetCommandApplicationDatabase(ioBlock));
	outNext = GetFormParam(ioBlock, inNumber, current);
	if (!current.IsDefined())
		return nullptr;
	VDBQzTableProxy* table = current.GetTable() ? current.GetTable() : GetLeadingTableProxy(ioBlock);
	auto form = std::make_unique<VPrintingFormContext>(GetCommandApplicationDatabase(ioBlock), GetCommandContext(ioBlock), table);
	(void)form->LoadFormByReference(current, true, true, 0);
	if (!form->HasForm())
		return nullptr;
	form->InitObjects();
	form->NotifyPluginAreas(true);
	return form;
}

// The printable area of the current page (page coordinates) for the process's margins.
MacRect CurrentPrintableRect()
{
	return UpdatePrintableRect(GetCurrentPrintRecord());
}

// A page open for the process: the one open, else a new one (the printer and the document
// opened first when they are not). False, with the printing error raised unless it is a
// cancel, when none could begin.
bool EnsurePageOpen(CommandCallBlock& ioBlock, VQzPrintManager_Legacy& ioManager)
{
	if (!ioManager.IsPageClosed() && ioManager.IsOpenForCurrentProcess() && ioManager.GetGraphicContext())
		return true;
	if (ioManager.BeginPage() && ioManager.GetPrintError() == 0)
		return true;
	const int16_t error = ioManager.GetPrintError();
	ioManager.StopPrinting();
	if (error != 0 && error != kPrintErrorCancelled)
		RaiseCommandError(error, ioBlock);
	return false;
}

// The band of 5: explicit positions (each outside 0 to 32000 taken as 0), or the area of a
// marker code (the detail without one). A band whose bottom lies above its top is empty.
struct PrintBand {
	int32_t fTop = 0;
	int32_t fBottom = 0;
	int32_t fMarker = -1; // the slot the band's bottom comes from; -1 for positions
	void Order()
	{
		if (fBottom < fTop)
			fTop = fBottom = 0;
	}
	void ReadMarkers(const VPrintingFormContext& inForm)
	{
		if (fMarker < 0)
			return;
		fTop = inForm.GetAreaTop(fMarker);
		fBottom = inForm.GetMarker(fMarker);
		Order();
	}
};

int32_t PositionParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	const int32_t position = GetParamLong(ioBlock, inNumber);
	return position < 0 || position > kMarkerLimit ? 0 : position;
}

// 5: the area's height printed below the page's position (a new page when it does not fit
// below what the page holds), with success; 0 and failure when nothing printed.
void PrintFormArea(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, 0);
	SetSuccessFlag(ioBlock, 0);
	VQzTask* process = GetCurrentProcessContext();
	if (!process || StFormPrinting::IsRunning(process))
		return;
	int32_t next = 0;
	std::unique_ptr<VPrintingFormContext> form = LoadPrintingForm(ioBlock, 1, next);
	if (!form)
		return;
	StFormPrinting printing(process);
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	if (!EnsurePageOpen(ioBlock, manager))
		return;
	PrintBand band;
	if (ioBlock.count - next + 1 == 2) {
		band.fTop = PositionParam(ioBlock, next);
		band.fBottom = PositionParam(ioBlock, next + 1);
		band.Order();
	} else {
		int16_t code = 0;
		(void)GetOptionalParamInteger(ioBlock, next, code);
		band.fMarker = AreaCodeToMarkerIndex(code, form->GetBreakLevelCount(), form->GetHeaderLevelCount());
		if (band.fMarker < 0)
			return;
		band.ReadMarkers(*form);
	}
	// The area's methods may move its markers before it prints.
	(void)form->RunPrintingEvent(kEventOnPrintingDetail, band.fTop, band.fBottom);
	band.ReadMarkers(*form);
	if (manager.IsPrintCancelled() || !manager.IsOpenForCurrentProcess()) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	const int32_t height = band.fBottom - band.fTop;
	if (height <= 0)
		return;
	MacRect printable = CurrentPrintableRect();
	const int32_t position = std::max<sLONG>(manager.GetUsedHeight(), 0);
	if (position != 0 && printable.fBottom - printable.fTop < position + height) {
		manager.EndPage();
		if (!EnsurePageOpen(ioBlock, manager))
			return;
	}
	const int32_t top = std::max<sLONG>(manager.GetUsedHeight(), 0);
	form->BeginPrintDrawing(true);
	form->SetPrintOrigin(printable.fLeft, int16_t(printable.fTop + top - band.fTop));
	form->PrintRect(SetPrintAreaRect(printable, 0, top, 30000, top + height), nullptr);
	form->EndPrintDrawing();
	manager.UpdatePrintProgress();
	if (const int16_t error = manager.GetPrintError(); error != 0 && error != kPrintErrorCancelled) {
		RaiseCommandError(error, ioBlock);
		manager.EndPage();
		return;
	}
	manager.SetUsedHeight(top + height);
	SetResultLong(ioBlock, height);
	SetSuccessFlag(ioBlock, 1);
}

// 1103: the form 1095 prints from; any form before it goes.
void BeginFormPrinting(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context)
		return;
	context->SetFormPrintingSlot(nullptr);
	int32_t next = 0;
	if (std::unique_ptr<VPrintingFormContext> form = LoadPrintingForm(ioBlock, 1, next))
		context->SetFormPrintingSlot(std::make_unique<VFormPrintingAttachment>(std::move(form)));
}

// 1299: the form of 1103 goes.
void EndFormPrinting(CommandCallBlock& ioBlock)
{
	if (VDBLanguageContext* context = GetCommandContext(ioBlock))
		context->SetFormPrintingSlot(nullptr);
}

// 1095: the objects of the form of 1103 the reference designates, drawn on the job's page at
// the place and size given (the printable area's coordinates), each one not given the
// object's own; true when one printed. Only in a job without a printing error.
void PrintFormObject(CommandCallBlock& ioBlock)
{
	SetResultBoolean(ioBlock, false);
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	VPrintingFormContext* form = GetObjectPrintingForm(GetCommandContext(ioBlock));
	int32_t next = 0;
	VRefPtr<VFormObjectRef> reference(GetParamFormObjectRef(ioBlock, next), false);
	if (!form || !reference || !manager.IsPrintJobOpen() || manager.GetPrintError() != 0)
		return;
	bool given[4] = {};
	int32_t values[4] = {};
	for (int32_t n = 0; n < 4 && next + n <= ioBlock.count; ++n) {
		given[n] = true;
		values[n] = GetParamLong(ioBlock, next + n);
	}
	if (!EnsurePageOpen(ioBlock, manager))
		return;
	const MacRect printable = CurrentPrintableRect();
	form->SetPrintOrigin(printable.fLeft, printable.fTop);
	MacRect at;
	at.fLeft = int16_t(std::clamp(values[0], -kMarkerLimit, kMarkerLimit));
	at.fTop = int16_t(std::clamp(values[1], -kMarkerLimit, kMarkerLimit));
	at.fRight = int16_t(at.fLeft + std::clamp(values[2], 0, kMarkerLimit));
	at.fBottom = int16_t(at.fTop + std::clamp(values[3], 0, kMarkerLimit));
	SetResultBoolean(ioBlock, form->PrintObject(*reference, at, given[0], given[1], given[2], given[3]));
	if (manager.IsPrintCancelled())
		RaiseCommandError(-kPrintErrorCancelled, ioBlock);
}

// The form whose printing event runs; error 71 outside those events.
VPrintingFormContext* MarkerForm(CommandCallBlock& ioBlock)
{
	VPrintingFormContext* form = VPrintingFormContext::FindRunningPrintingEvent(GetCommandContext(ioBlock));
	if (!form)
		RaiseCommandError(kErrorOutsidePrintingEvent, ioBlock);
	return form;
}

// 708: the position of the marker of the area code; -1 for a code that gives none.
void GetPrintMarker(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, -1);
	SetSuccessFlag(ioBlock, 0);
	VPrintingFormContext* form = MarkerForm(ioBlock);
	if (!form)
		return;
	const int32_t slot = AreaCodeToMarkerIndex(GetParamLong(ioBlock, 1), form->GetBreakLevelCount(), form->GetHeaderLevelCount());
	if (slot < 0)
		return;
	SetResultLong(ioBlock, std::max<int32_t>(form->GetMarker(slot), -1));
	SetSuccessFlag(ioBlock, 1);
}

// 709: the marker of the area code moves, with a third parameter the following ones too.
void SetPrintMarker(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	VPrintingFormContext* form = MarkerForm(ioBlock);
	if (!form)
		return;
	const int32_t slot = AreaCodeToMarkerIndex(GetParamLong(ioBlock, 1), form->GetBreakLevelCount(), form->GetHeaderLevelCount());
	if (slot >= 0 && form->MoveMarker(slot, GetParamLong(ioBlock, 2), ioBlock.count >= 3))
		SetSuccessFlag(ioBlock, 1);
}

// The table the records print from (the optional leading one, else the default one); null,
// with error 5 for none or syntax error 1003 while the process prints already.
VDBQzTableProxy* GetTableToPrint(CommandCallBlock& ioBlock, bool* outTaken)
{
	SetSuccessFlag(ioBlock, 0);
	VDBQzTableProxy* table = GetLeadingTableProxy(ioBlock, outTaken);
	if (!table) {
		RaiseCommandError(kErrorNoTable, ioBlock);
		return nullptr;
	}
	if (VQzTask* process = GetCurrentProcessContext(); process && process->IsPrintingInProgress()) {
		(void)ThrowSyntaxError(GetCommandContext(ioBlock), kErrorDuringPrinting, 0);
		return nullptr;
	}
	return table;
}

// Error 81 without a form, the printing error, else success when the run was not cut short.
void ReportPrintOutcome(CommandCallBlock& ioBlock, PrintSelectionOutcome inOutcome, int16_t inError)
{
	if (inOutcome == PrintSelectionOutcome::kNoForm)
		RaiseCommandError(kErrorFormNotFound, ioBlock);
	else if (inError != 0)
		RaiseCommandError(inError, ioBlock);
	else
		SetSuccessFlag(ioBlock, inOutcome == PrintSelectionOutcome::kPrinted ? 1 : 0);
}

// 60, 71: the selection, or the current record, printed with the table's output form (the
// options "*" and ">" ask for no dialog, and none shows); success unless it was cancelled or
// the page range ended it. An empty selection prints nothing and succeeds.
void PrintRecordsWithOutputForm(CommandCallBlock& ioBlock, bool inCurrentRecordOnly)
{
	VDBQzTableProxy* table = GetTableToPrint(ioBlock, nullptr);
	if (!table)
		return;
	int16_t error = 0;
	const PrintSelectionOutcome outcome = PrintSelectionWithForm(GetCommandContext(ioBlock), table, inCurrentRecordOnly, error);
	ReportPrintOutcome(ioBlock, outcome, error);
}

// 39: labels of the selection, of the output form or of the label document named (a text
// after the optional table); success unless nothing printed for a refusal or a cut.
void RecordsPrintWithForm(CommandCallBlock& ioBlock)
{
	bool taken = false;
	VDBQzTableProxy* table = GetTableToPrint(ioBlock, &taken);
	if (!table)
		return;
	const int32_t position = taken ? 2 : 1;
	VString document;
	if (position <= ioBlock.count && !IsParamStar(ioBlock, position) && IsTextKind(GetParamKind(ioBlock, position)))
		(void)GetParamString(ioBlock, position, document);
	int16_t error = 0;
	const PrintSelectionOutcome outcome = PrintLabels(GetCommandContext(ioBlock), table, document, error);
	ReportPrintOutcome(ioBlock, outcome, error);
}

void SelectionPrint(CommandCallBlock& ioBlock)
{
	PrintRecordsWithOutputForm(ioBlock, false);
}

void RecordPrint(CommandCallBlock& ioBlock)
{
	PrintRecordsWithOutputForm(ioBlock, true);
}

const CommandRow kFormPrintRows[] = {
	{ 39, &RecordsPrintWithForm, 0 },
	{ 60, &SelectionPrint, 0 },
	{ 71, &RecordPrint, 0 },
	{ 5, &PrintFormArea, 0 },
	{ 1103, &BeginFormPrinting, 0 },
	{ 1299, &EndFormPrinting, 0 },
	{ 1095, &PrintFormObject, 0 },
	{ 708, &GetPrintMarker, 0 },
	{ 709, &SetPrintMarker, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(FormPrintCommands, kFormPrintRows);
