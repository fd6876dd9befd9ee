// qzapp print [--to PATH] [--pages N] [--range A-B] [--processes N] [--job] [--runs N]
//             [--preview] [--autosave FORMAT]
// Prints through the print manager in language processes, as printing commands do: each
// process prints N pages (5 by default; each reads "page K" and its process), yielding to the
// others between pages, to the document writer's file PATH (with several processes PATH is a
// folder and each writes "process-<n>.pdf" in it). --range sets the current record's page
// range (0-0: every page); --job puts the process's --runs print-outs (1 by default) into one
// held job; --preview sends them to the preview instead; --autosave asks the PDF printer for
// the document at PATH in that format (1 PNG, 6 PostScript, 14 SVG, ...). Prints the page-range log, each wait
// for the printer, and each process's printing error; exit status 0 when no process ended
// with an error, 1 otherwise, 2 for a wrong command line.

#include "QzAppBuild.h"

#include "app/ProgramEntry.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "printing/PDFPrinter.h"
#include "printing/PrintRecords.h"
#include "printing/VQzPrintManager_Legacy.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"

#include "platform/base/ILogger.h"
#include "platform/base/VProcess.h"
#include "platform/base/VTask.h"
#include "platform/paint/VGraphicContext.h"

#include <cstring>
#include <filesystem>
#include <iostream>

using namespace ulmo;

namespace {

struct PrintOptions {
	std::string fTo;
	int fPages = 5;
	int fFirst = 0;
	int fLast = 0;
	int fProcesses = 1;
	bool fJob = false;
	int fRuns = 1;
	bool fPreview = false;
	std::string fAutosave;
};

// The page-range log on standard output.
class VStandardOutputLogger : public ILogger {
public:
	bool ShouldLog(sLONG) const override { return true; }
	void Log(const VValueBag& inEntry) override
	{
		VString message, source;
		(void)inEntry.GetString(ILoggerBagKeys::message, message);
		(void)inEntry.GetString(ILoggerBagKeys::source, source);
		std::cout << "[" << source.ToUTF8() << "] " << message.ToUTF8() << "\n";
	}
};

bool ReadOptions(const std::vector<std::string>& inArgs, PrintOptions& outOptions)
{
	for (size_t i = 0; i < inArgs.size(); ++i) {
		const std::string& arg = inArgs[i];
		const bool hasValue = i + 1 < inArgs.size();
		if (arg == "--to" && hasValue)
			outOptions.fTo = inArgs[++i];
		else if (arg == "--pages" && hasValue)
			outOptions.fPages = std::atoi(inArgs[++i].c_str());
		else if (arg == "--range" && hasValue) {
			const std::string& range = inArgs[++i];
			const size_t dash = range.find('-');
			if (dash == std::string::npos)
				return false;
			outOptions.fFirst = std::atoi(range.substr(0, dash).c_str());
			outOptions.fLast = std::atoi(range.substr(dash + 1).c_str());
		} else if (arg == "--processes" && hasValue)
			outOptions.fProcesses = std::atoi(inArgs[++i].c_str());
		else if (arg == "--runs" && hasValue)
			outOptions.fRuns = std::atoi(inArgs[++i].c_str());
		else if (arg == "--job")
			outOptions.fJob = true;
		else if (arg == "--preview")
			outOptions.fPreview = true;
		else if (arg == "--autosave" && hasValue)
			outOptions.fAutosave = inArgs[++i];
		else
			return false;
	}
	return outOptions.fPages >= 0 && outOptions.fProcesses >= 1 && outOptions.fProcesses <= 9 && outOptions.fRuns >= 1 && (outOptions.fPreview || !outOptions.fTo.empty());
}

void SetRange(int inFirst, int inLast)
{
	uBYTE record[kPrintRecordSize];
	std::memcpy(record, *GetCurrentPrintRecord(), kPrintRecordSize);
	WritePrintRecordWord(record, kPrintRecordFirstPage, int16_t(inFirst));
	WritePrintRecordWord(record, kPrintRecordLastPage, int16_t(inLast));
	(void)SetCurrentPrintRecordBytes(record, false);
}

// One printing command: printer and document opened, the pages, the document closed, the
// printer given back.
void PrintPages(VQzPrintManager_Legacy& ioManager, const PrintOptions& inOptions, sLONG inProcess)
{
	const int16_t owner = ioManager.GetPrinterOwner();
	if (owner != 0 && std::abs(owner) != inProcess)
		std::cout << "process " << inProcess << " waits for process " << std::abs(owner) << "\n";
	ioManager.OpenPrinter();
	(void)ioManager.OpenPrintDocument();
	for (int page = 1; page <= inOptions.fPages && !ioManager.IsPrintCancelled(); ++page) {
		if (!ioManager.BeginPage())
			break;
		if (VGraphicContext* context = ioManager.GetGraphicContext()) {
			context->DrawText(VString(std::string_view("page " + std::to_string(page))), VPoint{ 72, 72 });
			context->DrawText(VString(std::string_view("process " + std::to_string(inProcess))), VPoint{ 72, 96 });
			context->FrameRect(VRect::FromSize(60, 50, 200, 60));
		}
		ioManager.EndPage();
		VTask::YieldNow();
	}
	ioManager.ClosePrintDocument();
	ioManager.EndPrintProgress();
	ioManager.ClosePrinter();
}

void RunProcess(const PrintOptions& inOptions, sLONG inProcess, bool& ioFailed)
{
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	(void)SetPrinterName(VString("Document Writer"));
	SetRange(inOptions.fFirst, inOptions.fLast);
	std::string to = inOptions.fTo;
	if (inOptions.fProcesses > 1 && !to.empty())
		to = (std::filesystem::path(to) / ("process-" + std::to_string(inProcess) + ".pdf")).string();
	SetPrintDestinationFile(VString(std::string_view(to)));
	if (!inOptions.fAutosave.empty() && !(GetPDFCreatorMgr().SetOptionString(VString("AutosaveFormat"), VString(std::string_view(inOptions.fAutosave))) && GetPDFCreatorMgr().RequestFileOutput(VString(std::string_view(to)))))
		std::cout << "process " << inProcess << ": the PDF printer refuses format " << inOptions.fAutosave << "\n";
	manager.SetPreviewRequested(inOptions.fPreview);
	if (inOptions.fJob && !manager.OpenPrintingJob())
		std::cout << "process " << inProcess << ": no printing job\n";
	for (int run = 0; run < inOptions.fRuns; ++run)
		PrintPages(manager, inOptions, inProcess);
	if (inOptions.fJob)
		manager.ClosePrintingJob();
	const int16_t error = manager.GetPrintError();
	std::cout << "process " << inProcess << " error: " << error << "\n";
	ioFailed = ioFailed || error != 0;
}

} // namespace

int CommandPrint(const std::vector<std::string>& inArgs)
{
	PrintOptions options;
	if (!ReadOptions(inArgs, options)) {
		std::cerr << "usage: qzapp print [--to PATH] [--pages N] [--range A-B] [--processes N] [--job] [--runs N] [--preview] [--autosave FORMAT]\n";
		return 2;
	}
	VProcess program;
	program.SetProductName(VString(kQzProductName));
	program.SetProductFolderName(VString("qz"));
	VRefPtr<VStandardOutputLogger> logger(new VStandardOutputLogger, false);
	program.SetLogger(logger.Get());
	if (!StartRuntime()) {
		std::cerr << "qzapp: cannot start the language (grammar file or texts missing)\n";
		return 1;
	}
	VRefPtr<VHeadlessEventSource> events(new VHeadlessEventSource, false);
	VQzTaskManager manager;
	VQzTaskManager::Set(&manager);
	VQzScheduler::InstallMainTaskScheduler(events.Get());
	bool failed = false;
	int started = 0;
	for (int n = 0; n < options.fProcesses; ++n) {
		const sLONG process = NewLanguageProcess(
			[&](VQzTask* inProcess, IRefCountable*) {
				RunProcess(options, inProcess->GetNumber(), failed);
				ProcessContextsSlot().Get().CloseContexts(inProcess);
			},
			1024 * 1024, VString(std::string_view("Printing " + std::to_string(n + 1))), kApplicationProcessType, 0, nullptr);
		started += process > 0 ? 1 : 0;
	}
	if (started == options.fProcesses)
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
	else
		std::cerr << "qzapp: cannot start the printing processes\n";
	VQzScheduler::RemoveMainTaskScheduler();
	VQzTaskManager::Set(nullptr);
	program.SetLogger(nullptr);
	return failed || started != options.fProcesses ? 1 : 0;
}
