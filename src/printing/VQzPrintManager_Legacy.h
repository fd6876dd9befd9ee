#pragma once

// The process-wide print manager: every print-out of the application goes through it. It
// lets one language process print at a time (the others wait for the printer), opens the
// document, begins and ends pages, counts those inside the page range, shows the printing
// progress and turns a stop into the printing error 128, and sends the document to the
// preview instead of the printer when the process asks for it. Pages are drawn into the
// graphic context of a print job (platform/paint/print) made from the current print record.

#include "platform/base/VProgressIndicator.h"
#include "platform/base/VString.h"
#include "platform/paint/print/VPrintJob.h"

#include <functional>
#include <map>

namespace ulmo {
class VGraphicContext;
}

constexpr int16_t kPrintErrorCancelled = 128;
// The printer's owner while the main task prints outside a language process (no process
// has that number: 0 means nobody).
constexpr int16_t kMainTaskOwner = 32767;

// What the manager needs of the processes: who runs, their names, waiting and the user's
// view of printing (progress, log, preview).
class IPrintingProcesses {
public:
	virtual ~IPrintingProcesses() = default;
	// The language process of the caller; 0 outside one.
	virtual ulmo::sLONG GetCurrentNumber() const = 0;
	virtual ulmo::VString GetName(ulmo::sLONG inNumber) const = 0;
	// Lets the others run for that long; false when the caller should stop waiting (its
	// process is dying or the application quits).
	virtual bool Sleep(ulmo::sLONG inMilliseconds) = 0;
	// A new progress with its title (one reference); null when the progress is not shown.
	virtual ulmo::VRefPtr<ulmo::VProgressIndicator> CreateProgress(const ulmo::VString& inTitle) = 0;
	// The localized text of a key, else the key.
	virtual ulmo::VString Localize(const char* inKey) const = 0;
	// An item of a localized string list; empty when there is none.
	virtual ulmo::VString GetListString(ulmo::sLONG inList, ulmo::sLONG inItem) const = 0;
	// A line of the page-range log ("test_PageRange", level 1).
	virtual void LogPageRange(const ulmo::VString& inMessage) = 0;
	// A preview starts: where it is written; empty when none can be made.
	virtual ulmo::VString OpenPreviewDocument(const ulmo::VString& inDocumentName) = 0;
	// The preview started ends, shown when inShow (written, not empty, without error).
	virtual void ClosePreviewDocument(bool inShow) = 0;
};

// The processes of the runtime: language processes, fiber sleeps, the progress dialogs, the
// program's logger and the preview manager.
IPrintingProcesses& GetRuntimePrintingProcesses();

class VQzPrintManager_Legacy {
public:
	explicit VQzPrintManager_Legacy(IPrintingProcesses& inProcesses);
	~VQzPrintManager_Legacy();
	VQzPrintManager_Legacy(const VQzPrintManager_Legacy&) = delete;
	VQzPrintManager_Legacy& operator=(const VQzPrintManager_Legacy&) = delete;

	// --- Printer ownership. The owner is 0 (nobody), -n (process n opened printing and began
	// no page) or +n (process n prints); the main task outside a process owns as
	// kMainTaskOwner.
	void OpenPrinter();
	void ClosePrinter();
	bool IsOpenForCurrentProcess() const;
	int16_t GetPrinterOwner() const { return fPrinterOwner; }
	void WaitForPrinter() { WaitForOwnerRelease(fPrinterOwner); }
	void WaitForPrintingJob() { WaitForOwnerRelease(fJobOwner); }

	// --- Documents and pages
	bool OpenPrintDocument();
	// Opens printer and document first when they are not; true when the page began.
	bool BeginPage();
	void EndPage();
	void ClosePrintDocument();
	// Ends all the current process has open here, a held job too.
	void StopPrinting();
	// Several print commands of one process into one document.
	bool OpenPrintingJob();
	void ClosePrintingJob();
	// The next document's name (used once); the job name overrides it until changed.
	void SetDocumentName(const ulmo::VString& inName) { fDocumentName = inName; }
	void SetJobName(const ulmo::VString& inName) { fJobName = inName; }
	const ulmo::VString& GetDocumentName() const { return fDocumentName; }

	// --- Drawing: the open page's context (the job's; valid until the page ends), else null.
	ulmo::VGraphicContext* GetGraphicContext() const;
	ulmo::VRefPtr<ulmo::VPrintJob> RetainPrintJob() const { return fPrintJob; }
	ulmo::VPrintSettings* GetPrintSettings() const { return fPrintSettings.Get(); }
	// The settings of the current print record, unless a job is held or a process prints.
	bool EnsurePrintSettings();
	void DropPrintSettings();

	// --- Progress, errors and cancel (of the current process)
	void UpdatePrintProgress();
	void BeginPrintProgress();
	void EndPrintProgress();
	int16_t GetPrintError() const;
	void SetPrintError(int16_t inError);
	bool IsPrintCancelled() const { return GetPrintError() == kPrintErrorCancelled; }

	// --- What other parts read and write
	bool IsJobHeld() const { return fJobHeld; }
	int16_t GetJobOwner() const { return fJobOwner; }
	bool IsPageClosed() const { return fPageClosed; }
	ulmo::sLONG GetPageNumber() const { return fPageNumber; }
	ulmo::sLONG GetPrintedPages() const { return fPrintedPages; }
	ulmo::sLONG GetUsedHeight() const { return fUsedHeight; }
	void SetUsedHeight(ulmo::sLONG inHeight) { fUsedHeight = inHeight; }
	bool IsDrawnOutsidePages() const { return fDrawnOutsidePages; }
	void SetDrawnOutsidePages(bool inDrawn) { fDrawnOutsidePages = inDrawn; }

	// --- Dialogs
	// The page setup dialog over the current print record, which an accept changes. Refused
	// (false) while a print job is open or another process shows a print dialog.
	bool DoPageSetupDialog();
	// The print dialog over the current print record, refused as the page setup. Accepted, the
	// process's next print-out goes to the preview exactly when inOfferPreview and the
	// preview was chosen, which the process's preview setting takes too.
	bool DoPrintJobDialog(bool inOfferPreview);
	int16_t GetDialogOwner() const { return fDialogOwner; }

	// --- The current process's choices
	void SetPreviewRequested(bool inPreview);
	bool IsPreviewRequested() const;
	// The current document, or else the next one, goes to the preview.
	bool IsPreviewInEffect() const;
	// A print job is open or held: the settings stay as they are.
	bool IsPrintJobOpen() const { return fJobHeld || fPrintJob; }
	void SetPrintCommandRunning(bool inRunning);
	bool IsDocumentOpen() const;
	// The current process's printable margins, top, left, bottom, right; -1: the printer's
	// own printable edge on that side.
	struct PrintableMargins {
		int16_t fTop;
		int16_t fLeft;
		int16_t fBottom;
		int16_t fRight;
	};
	// Every side at the printer's edge, as each process starts.
	static void ResetPrintMargins(PrintableMargins& outMargins);
	PrintableMargins GetPrintableMargins() const;
	void SetPrintableMargins(const PrintableMargins& inMargins) { Current().fMargins = inMargins; }
	// The process ended: its state goes.
	void ForgetProcess(ulmo::sLONG inNumber);

private:
	struct ProcessState {
		ProcessState() { ResetPrintMargins(fMargins); }
		bool fDocumentOpen = false;
		bool fPreviewRequested = false;
		bool fPreviewForJob = false;
		bool fPrintCommandRunning = false;
		bool fAborted = false;
		int16_t fPrintError = 0;
		ulmo::VString fLastOutput;
		PrintableMargins fMargins;
	};
	ProcessState& Current();
	// The dialog over settings read from the current print record, written back when accepted;
	// refused while a job is open or another dialog shows.
	bool RunSettingsDialog(const std::function<bool(ulmo::VPrintSettings&)>& inDialog);
	const ProcessState* FindCurrent() const;
	// The caller as an owner: its process number, kMainTaskOwner outside a process.
	int16_t GetCurrentOwner() const;
	bool IsOwnedByAnother(int16_t inOwner) const;
	void WaitForOwnerRelease(const int16_t& inOwner);
	bool IsPageInRange(ulmo::sLONG inPage) const;
	ulmo::VString TakeJobName();
	bool MakePrintJob();
	void ClosePrintJobDocument();
	void ReportPrintJobError(ulmo::VError inError);
	void LogPage(ulmo::sLONG inPage);

	IPrintingProcesses& fProcesses;
	ulmo::VRefPtr<ulmo::VPrintSettings> fPrintSettings;
	ulmo::VRefPtr<ulmo::VPrintJob> fPrintJob;
	bool fJobHeld = false;
	int16_t fJobOwner = 0;
	// The process showing a print dialog (0: none).
	int16_t fDialogOwner = 0;
	int16_t fPrinterOwner = 0;
	bool fPageClosed = true;
	bool fDrawnOutsidePages = false;
	ulmo::sLONG fJobCounter = 0;
	ulmo::VString fDocumentName;
	ulmo::VString fJobName;
	ulmo::sLONG fPageNumber = 0;
	ulmo::sLONG fUsedHeight = 0;
	ulmo::sLONG fPrintedPages = 0;
	ulmo::VRefPtr<ulmo::VProgressIndicator> fProgress;
	ulmo::VString fPrintingPageText;
	ulmo::VString fProcessingPageText;
	std::map<ulmo::sLONG, ProcessState> fStates;
};

// Made on first use over the runtime's processes; never destroyed.
VQzPrintManager_Legacy& GetLegacyPrintManager();
// When a language process runs and owns the printer: StopPrinting.
void StopPrintingIfOwner();
// The print being made is cancelled: the printing error becomes kPrintErrorCancelled.
void CancelPrinting();

// The printer held by the current process for a scope: opened unless the process held it
// already; given back at the end unless it was held before or a printing job holds it now.
class StOpenPrinter {
public:
	explicit StOpenPrinter(VQzPrintManager_Legacy& ioManager = GetLegacyPrintManager())
		: fManager(ioManager)
		, fWasOpen(ioManager.IsOpenForCurrentProcess())
	{
		if (!fWasOpen)
			fManager.OpenPrinter();
	}
	~StOpenPrinter()
	{
		if (!fWasOpen)
			fManager.ClosePrinter();
	}
	StOpenPrinter(const StOpenPrinter&) = delete;
	StOpenPrinter& operator=(const StOpenPrinter&) = delete;

private:
	VQzPrintManager_Legacy& fManager;
	const bool fWasOpen;
};
