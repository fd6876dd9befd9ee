// The print job and page commands: 995 and 996 open and close a job that gathers what the
// process prints into one document, 6 ends the page (and starts the next, or ends or cancels
// the printing), 702 and 275 answer the position on the page and the page number, 710 and
// 711 set and read the printable margins, 703 the size of the printable area.

#include "forms/printing/VPrintingFormContext.h"
#include "language/commands/CommandBodies.h"
#include "language/registry/CommandRows.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "printing/PrintRecords.h"
#include "printing/VQzPrintManager_Legacy.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/tasks/VQzTask.h"

#include <algorithm>

using namespace ulmo;

namespace {

// The print record's page (printable) and paper rectangles, top, left, bottom, right.
constexpr size_t kPageRect = 8;
constexpr size_t kPaperRect = 16;

// True (the syntax error raised) while the process prints a form.
bool RefusedDuringFormPrinting(CommandCallBlock& ioBlock)
{
	VQzTask* process = GetCurrentProcessContext();
	if (!process || !process->IsPrintingInProgress())
		return false;
	(void)ThrowSyntaxError(GetCommandContext(ioBlock), kErrorDuringFormPrinting, 0);
	return true;
}

// 995: true only when this call opened the job.
void OpenPrintJob(CommandCallBlock& ioBlock)
{
	if (RefusedDuringFormPrinting(ioBlock))
		return;
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	const bool opened = !manager.IsPrintJobOpen() && manager.OpenPrintingJob();
	SetSuccessFlag(ioBlock, opened ? 1 : 0);
}

// 996: a job that printed nothing writes nothing.
void ClosePrintJob(CommandCallBlock& ioBlock)
{
	if (!RefusedDuringFormPrinting(ioBlock))
		GetLegacyPrintManager().ClosePrintingJob();
}

// After a page ended or began: a printing error (a cancel counts) ends the printing and is
// raised unless the cancel came from the method itself. True when there was none.
bool NoPrintingError(CommandCallBlock& ioBlock, VQzPrintManager_Legacy& ioManager)
{
	const int16_t error = ioManager.GetPrintError();
	if (error == 0)
		return true;
	ioManager.StopPrinting();
	if (error != kPrintErrorCancelled)
		RaiseCommandError(error, ioBlock);
	return false;
}

// 6: the page ends. With a parameter other than "*" the next begins; with "*" the printing is
// cancelled (nothing is output, no error); without one the next begins in a job, else the
// document is sent.
void BreakPrintPage(CommandCallBlock& ioBlock)
{
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	VQzTask* process = GetCurrentProcessContext();
	if (!manager.IsOpenForCurrentProcess() || (process && process->IsPrintingInProgress()))
		return;
	MemHandle record = DuplicatePrintRecord(GetCurrentPrintRecord());
	if (ioBlock.count >= 1 && IsParamStar(ioBlock, 1)) {
		CancelPrinting();
		manager.EndPage();
		manager.StopPrinting();
	} else {
		manager.EndPage();
		if (NoPrintingError(ioBlock, manager)) {
			if (ioBlock.count >= 1 || manager.IsPrintJobOpen()) {
				if (!manager.BeginPage())
					(void)NoPrintingError(ioBlock, manager);
			} else {
				manager.ClosePrintDocument();
				manager.ClosePrinter();
			}
		}
	}
	if (record) {
		(void)SetCurrentPrintRecord(record, false);
		DisposeMemHandle(record);
	}
}

// 702: the position on the page, with success, while the process holds the printer.
void GetPrintedHeight(CommandCallBlock& ioBlock)
{
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	const bool open = manager.IsOpenForCurrentProcess();
	SetResultLong(ioBlock, open ? std::max<sLONG>(manager.GetUsedHeight(), 0) : 0);
	SetSuccessFlag(ioBlock, open ? 1 : 0);
}

// 275: the page being printed.
void GetPrintingPage(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, GetLegacyPrintManager().GetPageNumber());
}

// 710: left, top, right, bottom, each -1 (the printer's edge) or 0 and above; false and
// nothing kept for any other.
void SetPrintableMargin(CommandCallBlock& ioBlock)
{
	int32_t values[4];
	for (int32_t n = 1; n <= 4; ++n) {
		values[n - 1] = GetParamLong(ioBlock, n);
		if (values[n - 1] < -1 || values[n - 1] > 32000) {
			SetSuccessFlag(ioBlock, 0);
			return;
		}
	}
	VQzPrintManager_Legacy::PrintableMargins margins;
	margins.fLeft = int16_t(values[0]);
	margins.fTop = int16_t(values[1]);
	margins.fRight = int16_t(values[2]);
	margins.fBottom = int16_t(values[3]);
	GetLegacyPrintManager().SetPrintableMargins(margins);
	SetSuccessFlag(ioBlock, 1);
}

// 711: the distances of the printable area from the paper's edges, left, top, right,
// bottom: a margin set, else the printer's own edge from the print record.
void GetPrintableMargin(CommandCallBlock& ioBlock)
{
	MemHandle record = GetCurrentPrintRecord();
	if (!record || GetMemHandleSize(record) < int32_t(kPrintRecordSize))
		return;
	const uBYTE* bytes = reinterpret_cast<const uBYTE*>(*record);
	const auto edge = [&](size_t inSide) { return int32_t(ReadPrintRecordWord(bytes, kPageRect + inSide)) - ReadPrintRecordWord(bytes, kPaperRect + inSide); };
	const VQzPrintManager_Legacy::PrintableMargins margins = GetLegacyPrintManager().GetPrintableMargins();
	const int32_t distances[4] = {
		margins.fLeft >= 0 ? margins.fLeft : edge(2),
		margins.fTop >= 0 ? margins.fTop : edge(0),
		margins.fRight >= 0 ? margins.fRight : -edge(6),
		margins.fBottom >= 0 ? margins.fBottom : -edge(4),
	};
	for (int32_t n = 1; n <= 4 && n <= ioBlock.count; ++n)
		SetParamLong(ioBlock, n, distances[n - 1]);
}

// 703: the printable area's width and, when asked, its height: the page rectangle less the
// margins set beyond the printer's edges.
void GetPrintableArea(CommandCallBlock& ioBlock)
{
	MemHandle record = GetCurrentPrintRecord();
	if (!record || GetMemHandleSize(record) < int32_t(kPrintRecordSize))
		return;
	const MacRect size = GetPrintableSizeRect(record);
	SetParamLong(ioBlock, 1, std::max<int32_t>(size.fRight, 0));
	if (ioBlock.count >= 2)
		SetParamLong(ioBlock, 2, std::max<int32_t>(size.fBottom, 0));
}

const CommandRow kPrintJobRows[] = {
	{ 995, &OpenPrintJob, 0 },
	{ 996, &ClosePrintJob, 0 },
	{ 6, &BreakPrintPage, 0 },
	{ 702, &GetPrintedHeight, 0 },
	{ 275, &GetPrintingPage, kCommandSideEffectFree },
	{ 710, &SetPrintableMargin, 0 },
	{ 711, &GetPrintableMargin, 0 },
	{ 703, &GetPrintableArea, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(PrintJobCommands, kPrintJobRows);
