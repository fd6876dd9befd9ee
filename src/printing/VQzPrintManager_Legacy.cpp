/*
 * Serialises print-outs between language processes through one signed owner field, and keeps each
 * process's choices and last error in a map keyed by process number. BeginPage drives the path: it
 * waits for the printer, claims it, opens the document, which builds a print job from a copy of
 * the current settings, and then begins the page. Closing runs the other way, page, document, then
 * printer, because the settings are not dropped while a job exists. A held printing job turns the
 * ordinary close calls into no-ops, so several print commands land in one document. Errors are
 * stored per process, and a stored cancel makes the document abort when it closes.
 */
#include "printing/VQzPrintManager_Legacy.h"

#include "printing/PDFPrinter.h"
#include "printing/PrintDialogs.h"
#include "printing/PrintRecords.h"

#include "platform/base/VErrorContext.h"

#include <cstdlib>
#include <functional>

using namespace ulmo;

namespace {

// A waiter looks at the owner again after each sleep of this length, so it can notice a release up
// to about five seconds late.
constexpr sLONG kOwnerPollMilliseconds = 5000;
constexpr sLONG kWaitStrings = 173;
constexpr sLONG kJobStrings = 852;
constexpr sLONG kJobNameItem = 60;

VString Format(const char* inText, sLONG inNumber)
{
	VString text(inText);
	text.AppendLong(inNumber);
	return text;
}

} // namespace

VQzPrintManager_Legacy::VQzPrintManager_Legacy(IPrintingProcesses& inProcesses)
	: fProcesses(inProcesses)
{}

VQzPrintManager_Legacy::~VQzPrintManager_Legacy()
{
	// Aborting, rather than ending, keeps a half-made document from being finished when the
	// manager goes.
	if (fPrintJob)
		fPrintJob->AbortDocument();
	if (fProgress)
		fProgress->EndSession();
}

// --- Per-process state

VQzPrintManager_Legacy::ProcessState& VQzPrintManager_Legacy::Current()
{
	// Creates the entry on first use, with margins of -1 and no error. References into a std::map
	// survive later insertions, so callers may keep one while other processes add theirs; erasing
	// that process's own entry ends it.
	return fStates[fProcesses.GetCurrentNumber()];
}

const VQzPrintManager_Legacy::ProcessState* VQzPrintManager_Legacy::FindCurrent() const
{
	// Looks up without inserting, so a question about a process that has set nothing leaves the
	// map unchanged and the callers supply the defaults.
	auto found = fStates.find(fProcesses.GetCurrentNumber());
	return found == fStates.end() ? nullptr : &found->second;
}

void VQzPrintManager_Legacy::ResetPrintMargins(PrintableMargins& outMargins)
{
	outMargins.fTop = outMargins.fLeft = outMargins.fBottom = outMargins.fRight = -1;
}

VQzPrintManager_Legacy::PrintableMargins VQzPrintManager_Legacy::GetPrintableMargins() const
{
	if (const ProcessState* state = FindCurrent())
		return state->fMargins;
	PrintableMargins margins;
	ResetPrintMargins(margins);
	return margins;
}

void VQzPrintManager_Legacy::SetPreviewRequested(bool inPreview)
{
	Current().fPreviewRequested = inPreview;
}

bool VQzPrintManager_Legacy::IsPreviewRequested() const
{
	const ProcessState* state = FindCurrent();
	return state && state->fPreviewRequested;
}

bool VQzPrintManager_Legacy::IsPreviewInEffect() const
{
	// An open job answers from its own settings, fixed when it was made; a later change of the
	// process's preview choice does not affect it.
	if (fPrintJob && IsOpenForCurrentProcess())
		return fPrintJob->GetSettings().IsPrintPreview();
	const ProcessState* state = FindCurrent();
	return state && state->fPreviewForJob;
}

void VQzPrintManager_Legacy::SetPrintCommandRunning(bool inRunning)
{
	Current().fPrintCommandRunning = inRunning;
}

bool VQzPrintManager_Legacy::IsDocumentOpen() const
{
	const ProcessState* state = FindCurrent();
	return state && state->fDocumentOpen;
}

void VQzPrintManager_Legacy::ForgetProcess(sLONG inNumber)
{
	// Without this, a new process given the same number would inherit the old margins, preview
	// choice and error.
	fStates.erase(inNumber);
}

int16_t VQzPrintManager_Legacy::GetPrintError() const
{
	const ProcessState* state = FindCurrent();
	return state ? state->fPrintError : 0;
}

void VQzPrintManager_Legacy::SetPrintError(int16_t inError)
{
	Current().fPrintError = inError;
}

// --- Ownership

int16_t VQzPrintManager_Legacy::GetCurrentOwner() const
{
	// Process 7 gives 7 and the main task's 0 gives 32767, which leaves 0 free to mean nobody.
	// Process numbers must therefore fit in 16 bits and stay below 32767.
	const sLONG number = fProcesses.GetCurrentNumber();
	return number == 0 ? kMainTaskOwner : int16_t(number);
}

bool VQzPrintManager_Legacy::IsOwnedByAnother(int16_t inOwner) const
{
	// The sign is dropped because it tells whether a page has begun, not who owns: -3 and 3 both
	// belong to process 3.
	return inOwner != 0 && std::abs(inOwner) != GetCurrentOwner();
}

bool VQzPrintManager_Legacy::IsOpenForCurrentProcess() const
{
	return fPrinterOwner != 0 && std::abs(fPrinterOwner) == GetCurrentOwner();
}

// Takes the owner by reference so that the loop sees changes made by other processes during Sleep;
// a copy would never change. Returning does not prove the owner is gone, since Sleep can ask to
// give up, so callers test ownership again afterwards.
void VQzPrintManager_Legacy::WaitForOwnerRelease(const int16_t& inOwner)
{
	if (!IsOwnedByAnother(inOwner))
		return;
	VString head = fProcesses.GetListString(kWaitStrings, 3);
	head += fProcesses.GetName(fProcesses.GetCurrentNumber());
	head += fProcesses.GetListString(kWaitStrings, 2);
	VRefPtr<VProgressIndicator> progress = fProcesses.CreateProgress(fProcesses.GetListString(kWaitStrings, 1));
	if (progress)
		progress->BeginUndeterminedSession(head);
	// The field is read again after each sleep: the owner may hand over to a third process.
	while (IsOwnedByAnother(inOwner)) {
		if (progress) {
			VString message(head);
			// Turns the main task's 32767 back into 0, the number under which GetName knows it.
			const sLONG owner = std::abs(inOwner);
			message += fProcesses.GetName(owner == kMainTaskOwner ? 0 : owner);
			progress->SetMessage(message);
		}
		if (!fProcesses.Sleep(kOwnerPollMilliseconds))
			break;
	}
	if (progress)
		progress->EndSession();
}

bool VQzPrintManager_Legacy::EnsurePrintSettings()
{
	// Reads the print record just when nobody owns the printer and no settings are kept. In other
	// states existing settings are still reported as available, but missing ones are not created.
	if (!fJobHeld && fPrinterOwner == 0 && !fPrintSettings)
		fPrintSettings = CreatePrintSettingsFromPrintRecord();
	return fPrintSettings != nullptr;
}

void VQzPrintManager_Legacy::DropPrintSettings()
{
	if (fPrintSettings && !fPrintJob)
		fPrintSettings = nullptr;
}

void VQzPrintManager_Legacy::OpenPrinter()
{
	if (fJobHeld)
		return;
	WaitForPrinter();
	// Still owned here means the wait was given up or the caller owns it already, and the owner
	// stays as it was. No result is returned, so callers check the owner themselves.
	if (fPrinterOwner == 0) {
		// The settings of the record as it is when printing opens serve the whole document.
		(void)EnsurePrintSettings();
		// Has to follow EnsurePrintSettings, which creates nothing once an owner is set. The
		// negative value marks a printer opened without a page yet.
		fPrinterOwner = int16_t(-GetCurrentOwner());
	}
}

void VQzPrintManager_Legacy::ClosePrinter()
{
	if (fJobHeld || !IsOpenForCurrentProcess())
		return;
	// The document should be closed before this point: DropPrintSettings keeps the settings as
	// long as fPrintJob exists.
	fPrinterOwner = 0;
	DropPrintSettings();
}

// --- Documents

VString VQzPrintManager_Legacy::TakeJobName()
{
	// The document name is used up even when the job name wins, so it cannot reappear on a later
	// document.
	VString name = !fJobName.IsEmpty() ? fJobName : fDocumentName;
	fDocumentName.Clear();
	return name;
}

bool VQzPrintManager_Legacy::IsPageInRange(sLONG inPage) const
{
	// Without a job there is no range to test, so every page counts as inside.
	return !fPrintJob || fPrintJob->GetSettings().IsPageInRange(inPage);
}

bool VQzPrintManager_Legacy::MakePrintJob()
{
	ProcessState& state = Current();
	if (!fPrintSettings)
		fPrintSettings = CreatePrintSettingsFromPrintRecord();
	if (!fPrintSettings)
		return false;
	// Job name, preview flag and destination go onto a copy, so a preview's file destination does
	// not leak into the next document made from fPrintSettings.
	VRefPtr<VPrintSettings> settings = fPrintSettings->Clone();
	VString name = TakeJobName();
	const bool preview = state.fPreviewForJob || state.fPreviewRequested;
	if (preview && name.IsEmpty())
		name = "Preview";
	settings->SetJobName(name);
	settings->SetPrintPreview(preview);
	if (preview) {
		// An empty path ends the attempt before any job exists, though the document name has
		// already been taken by then.
		VString path = fProcesses.OpenPreviewDocument(name);
		if (path.IsEmpty())
			return false;
		settings->SetPrintDestination(EPrintDestination::kFile, path);
	} else {
		PdfPrinterBeforeDocument(*settings);
	}
	fPrintJob = VRefPtr<VPrintJob>::Make(*settings);
	fPageNumber = 0;
	fPrintedPages = 0;
	fDrawnOutsidePages = false;
	return true;
}

bool VQzPrintManager_Legacy::OpenPrintDocument()
{
	ProcessState& state = Current();
	if (state.fDocumentOpen)
		return true;
	// A new document starts without the error that ended the previous one (an empty
	// document's cancel would otherwise cancel every later one).
	state.fPrintError = 0;
	// The job must exist before progress begins, because BeginPrintProgress hands the indicator to
	// it.
	if (!fPrintJob) {
		if (!MakePrintJob())
			return false;
		BeginPrintProgress();
	}
	const VError error = fPrintJob->BeginDocument();
	// Dropping the job lets the next attempt build a fresh one, and the preview opened by
	// MakePrintJob is closed as not shown.
	if (error != VE_OK) {
		ReportPrintJobError(error);
		PdfPrinterAfterFailure();
		if (fPrintJob->GetSettings().IsPrintPreview())
			fProcesses.ClosePreviewDocument(false);
		fPrintJob = nullptr;
		return false;
	}
	state.fDocumentOpen = true;
	const VPrintSettings& settings = fPrintJob->GetSettings();
	VString message("begin document ");
	message.AppendLong(settings.GetFirstPage());
	message += " - ";
	message.AppendLong(settings.GetLastPage());
	fProcesses.LogPageRange(message);
	return true;
}

void VQzPrintManager_Legacy::LogPage(sLONG inPage)
{
	fProcesses.LogPageRange(Format(IsPageInRange(inPage) ? "printing page " : "processing page ", inPage));
}

bool VQzPrintManager_Legacy::BeginPage()
{
	const bool wasOwner = IsOpenForCurrentProcess();
	WaitForPrinter();
	// The wait may have been given up; going on would print into another process's document.
	if (IsOwnedByAnother(fPrinterOwner))
		return false;
	if (fPrinterOwner == 0)
		OpenPrinter();
	// Makes the owner positive now that a page is starting: -4 becomes 4.
	if (!wasOwner || fPrinterOwner < 0)
		fPrinterOwner = int16_t(std::abs(fPrinterOwner));
	if (!OpenPrintDocument())
		return false;
	// Logged just when no page is open. The job has not advanced yet, hence the 1: after page 2
	// the log says page 3.
	if (fPageClosed)
		LogPage(fPrintJob->GetCurrentPage() + 1);
	const VError error = fPrintJob->BeginPage();
	// Asked of the job instead of assumed, so the flag is also right when BeginPage fails.
	fPageClosed = !fPrintJob->IsPageOpen();
	if (error != VE_OK) {
		ReportPrintJobError(error);
		return false;
	}
	fPageNumber = fPrintJob->GetCurrentPage();
	fUsedHeight = 0;
	UpdatePrintProgress();
	// UpdatePrintProgress may just have recorded a cancel. False then comes back with the page
	// still open, and closing the document ends that page.
	return GetPrintError() == 0;
}

void VQzPrintManager_Legacy::EndPage()
{
	if (!fPrintJob || !fPrintJob->IsPageOpen())
		return;
	ReportPrintJobError(fPrintJob->EndPage());
	fUsedHeight = 0;
	fPageClosed = true;
	// Copied from the job so that the count can still be read after the job is released.
	fPrintedPages = fPrintJob->GetPrintedPageCount();
}

void VQzPrintManager_Legacy::ClosePrintJobDocument()
{
	ProcessState& state = Current();
	// Empties the member first, so the manager shows no open job during the closing, while the
	// local reference keeps the job alive to the end.
	VRefPtr<VPrintJob> job = std::exchange(fPrintJob, nullptr);
	const bool preview = job && job->GetSettings().IsPrintPreview();
	bool shown = false;
	if (job && job->IsDocumentOpen()) {
		// An open page is ended before the empty test below, so that it is included in the count.
		if (job->IsPageOpen()) {
			ReportPrintJobError(job->EndPage());
			fPageClosed = true;
			fPrintedPages = job->GetPrintedPageCount();
		}
		// An empty document is cancelled: nothing is output.
		if (fPrintedPages == 0 && !fDrawnOutsidePages)
			state.fPrintError = kPrintErrorCancelled;
		// A cancel, 128, aborts. Another error, such as -1, still ends the document, but its
		// preview is not shown.
		if (state.fPrintError == kPrintErrorCancelled) {
			job->AbortDocument();
		} else {
			ReportPrintJobError(job->EndDocument(fDrawnOutsidePages));
			state.fLastOutput = job->GetOutputPath();
			shown = preview && state.fPrintError == 0 && !state.fLastOutput.IsEmpty();
			if (!preview && state.fPrintError == 0)
				ReportPrintJobError(PdfPrinterAfterDocument());
		}
		PdfPrinterAfterFailure(); // the request served, or failed
		fProcesses.LogPageRange(Format("printed pages : ", fPrintedPages));
	}
	// Stands outside the block above so that a preview is closed even when the job's document was
	// not open.
	if (preview)
		fProcesses.ClosePreviewDocument(shown);
	if (fProgress) {
		fProgress->EndSession();
		fProgress = nullptr;
	}
	fDrawnOutsidePages = false;
}

void VQzPrintManager_Legacy::ClosePrintDocument()
{
	if (fJobHeld)
		return;
	if (fPrintJob)
		ClosePrintJobDocument();
	Current().fDocumentOpen = false;
}

void VQzPrintManager_Legacy::StopPrinting()
{
	if (!IsOpenForCurrentProcess())
		return;
	// Releases the hold and then does the closing directly, since ClosePrintDocument and
	// ClosePrinter would refuse under a held job. The job goes before DropPrintSettings, which
	// needs fPrintJob to be null.
	fJobHeld = false;
	fJobOwner = 0;
	if (fPrintJob)
		ClosePrintJobDocument();
	PdfPrinterAfterFailure();
	fPageClosed = true;
	fUsedHeight = 0;
	fPrinterOwner = 0;
	DropPrintSettings();
	Current().fDocumentOpen = false;
	Current().fPreviewForJob = false;
}

bool VQzPrintManager_Legacy::OpenPrintingJob()
{
	ProcessState& state = Current();
	if (state.fPrintCommandRunning)
		return false;
	// Opening again in the same process succeeds but is not counted, so the first ClosePrintingJob
	// ends the job however often it was opened.
	if (fJobHeld && !IsOwnedByAnother(fJobOwner))
		return true;
	WaitForPrintingJob();
	if (fJobHeld)
		return false;
	WaitForPrinter();
	if (IsOwnedByAnother(fPrinterOwner))
		return false;
	// A page left open by this process's earlier printing is finished with its document, so the
	// job starts in a document of its own.
	if (!fPageClosed && IsOpenForCurrentProcess()) {
		EndPage();
		ClosePrintDocument();
		ClosePrinter();
	}
	// Name and preview choice are set before OpenPrintDocument because MakePrintJob reads both.
	// The counter makes names differ: the first job's name ends in 0, the next in 1.
	fDocumentName = fProcesses.GetListString(kJobStrings, kJobNameItem);
	fDocumentName.AppendLong(fJobCounter++);
	state.fPreviewForJob = state.fPreviewRequested;
	OpenPrinter();
	if (OpenPrintDocument() && fPrintJob) {
		fJobHeld = true;
		fJobOwner = GetCurrentOwner();
	}
	return fJobHeld;
}

void VQzPrintManager_Legacy::ClosePrintingJob()
{
	ProcessState& state = Current();
	if (state.fPrintCommandRunning || !fJobHeld || IsOwnedByAnother(fJobOwner))
		return;
	// Must come first: ClosePrintDocument, EndPrintProgress and ClosePrinter return at once while
	// a job is held.
	fJobHeld = false;
	EndPage();
	ClosePrintDocument();
	EndPrintProgress();
	ClosePrinter();
	state.fPreviewForJob = false;
	fJobOwner = 0;
}

// --- Drawing

VGraphicContext* VQzPrintManager_Legacy::GetGraphicContext() const
{
	return fPrintJob ? fPrintJob->GetGraphicContext() : nullptr;
}

// --- Progress and errors

void VQzPrintManager_Legacy::BeginPrintProgress()
{
	Current().fAborted = false;
	fProcessingPageText = fProcesses.Localize("AppCommonPrintProcessingPage");
	fPrintingPageText = fProcesses.Localize("AppCommonPrintingPage");
	// Ends a progress left from an earlier document before it is replaced, so that its session
	// does not stay open.
	if (fProgress)
		fProgress->EndSession();
	fProgress = fProcesses.CreateProgress(VString("Printing...."));
	if (!fProgress)
		return;
	fProgress->BeginUndeterminedSession(fProcessingPageText);
	if (fPrintJob) {
		fPrintJob->SetProgressIndicator(fProgress.Get(), fPrintingPageText, fProcessingPageText);
		fPrintJob->SetShowProgress(true);
	}
}

void VQzPrintManager_Legacy::UpdatePrintProgress()
{
	if (!fPrintJob)
		return;
	ProcessState& state = Current();
	// fAborted is overwritten at each call, while the cancel error stays until the next document
	// opens or another error replaces it.
	state.fAborted = fPrintJob->Idle();
	if (state.fAborted)
		state.fPrintError = kPrintErrorCancelled;
}

void VQzPrintManager_Legacy::EndPrintProgress()
{
	if (fJobHeld || !fProgress)
		return;
	fProgress->EndSession();
	fProgress = nullptr;
}

void VQzPrintManager_Legacy::ReportPrintJobError(VError inError)
{
	// Success leaves an earlier error in place, so a good EndPage cannot hide a failed BeginPage.
	if (inError == VE_OK)
		return;
	const OsType component = ERRCODE_FROM_VERROR(inError);
	const sLONG code = NATIVE_ERRCODE_FROM_VERROR(inError);
	// System errors keep their native number, so a POSIX 28 is stored as 28; other components, or
	// a native code of 0, become -1.
	const bool system = component == kCOMPONENT_POSIX || component == MakeOsType("PW32") || component == MakeOsType("WI32");
	// The job raised the error on the task's context already.
	SetPrintError(system && code != 0 ? int16_t(code) : int16_t(-1));
}

// --- The process's manager

VQzPrintManager_Legacy& GetLegacyPrintManager()
{
	static VQzPrintManager_Legacy* sManager = new VQzPrintManager_Legacy(GetRuntimePrintingProcesses());
	return *sManager;
}

void StopPrintingIfOwner()
{
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	if (manager.IsOpenForCurrentProcess())
		manager.StopPrinting();
}

// Takes effect later: BeginPage then returns false and closing aborts the document. Set before a
// document opens, it is lost, because OpenPrintDocument clears the error.
void CancelPrinting() { GetLegacyPrintManager().SetPrintError(kPrintErrorCancelled); }

// --- Dialogs

QZ_DEFINE_SERVICE_SLOT(IPrintDialogs, VNoPrintDialogs, PrintDialogsSlot);

bool VQzPrintManager_Legacy::RunSettingsDialog(const std::function<bool(VPrintSettings&)>& inDialog)
{
	if (IsPrintJobOpen() || fDialogOwner != 0)
		return false;
	VRefPtr<VPrintSettings> settings = CreatePrintSettingsFromPrintRecord();
	if (!settings)
		return false;
	// Set around the call so that a second dialog is refused if the dialog lets other code run.
	// The dialog edits fresh settings, so a cancel discards them without touching the record.
	fDialogOwner = GetCurrentOwner();
	const bool accepted = inDialog(*settings);
	fDialogOwner = 0;
	if (accepted)
		ApplyPrintSettingsToPrintRecord(*settings);
	return accepted;
}

bool VQzPrintManager_Legacy::DoPageSetupDialog()
{
	return RunSettingsDialog([](VPrintSettings& ioSettings) { return PrintDialogsSlot().Get().RunPageSetupDialog(ioSettings); });
}

bool VQzPrintManager_Legacy::DoPrintJobDialog(bool inOfferPreview)
{
	bool preview = IsPreviewRequested();
	if (!RunSettingsDialog([&](VPrintSettings& ioSettings) { return PrintDialogsSlot().Get().RunPrintJobDialog(ioSettings, inOfferPreview, preview); }))
		return false;
	ProcessState& state = Current();
	// Accepting a dialog that did not offer the preview turns the preview off, even if it was
	// requested before.
	state.fPreviewRequested = inOfferPreview && preview;
	state.fPreviewForJob = state.fPreviewRequested;
	return true;
}
