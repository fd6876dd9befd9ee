#include "forms/dialogs/MaintenanceCentreAnalysis.h"

#include "backup/run/JournalFileSettings.h"
#include "backup/run/VJournalExport.h"
#include "backup/run/VParseJournalTask.h"
#include "database/application/VQzDatabase.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/BackupLogReaderDialog.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/FileDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "runtime/formats/DateTimeText.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VFilePath.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"

#include <algorithm>
#include <filesystem>
#include <utility>

using namespace ulmo;

namespace {

constexpr const char* kLogThermometer = "BAK_C_the_ThermoLog";
constexpr const char* kAnalyseButton = "BAK_C_b_Analyse";
constexpr const char* kBrowseButton = "BAK_C_b_Browse";
constexpr const char* kExportButton = "BAK_C_b_ExportLog";
constexpr sLONG kAnalysisRunningTicks = 15;
constexpr sLONG kAnalysisIdleTicks = 30;

VString AnalysisText(const std::string& inText)
{
	VString text;
	text.FromUTF8(inText);
	return text;
}

} // namespace

void VInDialogProgressIndicatorProxy::DoBeginSession()
{
	fPage->SetProgress(0);
	fPage->ResetProgress();
}

bool VInDialogProgressIndicatorProxy::DoProgress(uLONG8 inDone, uLONG8 inTotal)
{
	const float fraction = inTotal > 0 ? float(std::min(inDone, inTotal)) / float(inTotal) : 0.0f;
	fPage->SetProgress(sBYTE(uBYTE(sLONG(fraction * 100.0f))));
	return !fPage->IsStopping();
}

void VInDialogProgressIndicatorProxy::DoEndSession() { fPage->SetProgress(-1); }

MSC_ActivityAnalysis::MSC_ActivityAnalysis(std::string inStructurePath, std::string inDataPath, sLONG inOpenMode)
	: fStructurePath(std::move(inStructurePath))
	, fDataPath(std::move(inDataPath))
	, fOpenMode(inOpenMode)
{
	OpenEngineBase();
}

MSC_ActivityAnalysis::~MSC_ActivityAnalysis()
{
	fStopping.store(true);
	fParseTask.reset();
	fExportTask.reset();
	CloseEngineBase();
}

void MSC_ActivityAnalysis::OpenEngineBase()
{
	if (fEngineBase)
		return;
	if (fOpenMode == 1) {
		VQzDatabase* host = VQzDatabase::GetHostDatabase();
		fEngineBase = host ? host->GetEngineDatabase() : nullptr;
		return;
	}
	std::error_code ec;
	if (fStructurePath.empty() || !std::filesystem::is_regular_file(fStructurePath, ec))
		return;
	StErrorContextInstaller silent(false);
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	const std::string data = !fDataPath.empty() && std::filesystem::is_regular_file(fDataPath, ec) ? fDataPath : std::string();
	CDBQzDatabase* base = nullptr;
	if (manager->OpenDatabase(fStructurePath, data, &base, true) == VE_OK && base) {
		fEngineBase = base;
		fOwnsEngineBase = true;
	}
}

void MSC_ActivityAnalysis::CloseEngineBase()
{
	if (fOwnsEngineBase && fEngineBase) {
		fEngineBase->Close();
		fEngineBase->Release();
	}
	fEngineBase = nullptr;
	fOwnsEngineBase = false;
}

std::string MSC_ActivityAnalysis::GetCurrentJournalPath() const
{
	if (!fEngineBase)
		return {};
	VString path;
	sLONG state = -1;
	GetJournalFilePath(fEngineBase, path, state);
	// A journal pended for the next opening is not the one written now.
	if (state == 1)
		return fEngineBase->GetJournalPath();
	return state == 0 ? path.ToUTF8() : std::string();
}

void MSC_ActivityAnalysis::ResetLists(VQzDialog* inDialog, sLONG inCount, bool)
{
	DialQzRec* record = inDialog->GetDialogRecord();
	MakeJournalListArrays(record, { "Bkp_PKBlob", "Bkp_Records" });
	if (inCount > 0) {
		const std::vector<VParsedJournalOp> empty(static_cast<size_t>(inCount));
		sLONG rows = 0;
		AppendJournalListRows(record, empty, { "Bkp_PKBlob", "Bkp_Records" }, rows);
	}
	inDialog->MarkVariablesChanged();
}

void MSC_ActivityAnalysis::AddOperationRows(const std::vector<VParsedJournalOp>& inOperations, VQzDialog* inDialog, const char* inThermometer, uLONG8 inTotal, sLONG& ioRowsShown)
{
	AppendJournalListRows(inDialog->GetDialogRecord(), inOperations, { "Bkp_PKBlob", "Bkp_Records" }, ioRowsShown);
	if (inThermometer && inTotal > 0)
		inDialog->SetLongVariable(inThermometer, sLONG(uLONG8(ioRowsShown) * 100 / inTotal));
	inDialog->MarkVariablesChanged();
}

bool MSC_ActivityAnalysis::StartAnalysis(VQzDialog* inDialog, const std::string& inJournalPath)
{
	const std::string journal = inJournalPath.empty() ? GetCurrentJournalPath() : inJournalPath;
	if (journal.empty())
		return true;
	fRowsShown = 0;
	fOperationCount = 0;
	ResetLists(inDialog, 0, true);
	fProxy = std::make_unique<VInDialogProgressIndicatorProxy>(this);
	fProxy->DoBeginSession();
	VInDialogProgressIndicatorProxy* proxy = fProxy.get();
	fParseTask = std::make_unique<VParseJournalTask>(journal, fEngineBase, [proxy](uLONG8 inDone, uLONG8 inTotal) { return proxy->DoProgress(inDone, inTotal); });
	if (!fParseTask->Run()) {
		fParseTask.reset();
		return false;
	}
	return true;
}

bool MSC_ActivityAnalysis::StartExport(const std::string& inJournalPath, const std::string& inDestination)
{
	if (fExportTask)
		return false;
	fProxy = std::make_unique<VInDialogProgressIndicatorProxy>(this);
	fProxy->DoBeginSession();
	VInDialogProgressIndicatorProxy* proxy = fProxy.get();
	fExportTask = std::make_unique<VExportJournalTask>(inJournalPath, inDestination, fEngineBase, [proxy](uLONG8 inDone, uLONG8 inTotal) { return proxy->DoProgress(inDone, inTotal); });
	if (!fExportTask->Run()) {
		fExportTask.reset();
		return false;
	}
	return true;
}

void MSC_ActivityAnalysis::OnDialogCreated(VQzDialog* inDialog)
{
	fParseTask.reset();
	fOperationCount = 0;
	ResetLists(inDialog, 0, true);
}

void MSC_ActivityAnalysis::ShowRunning(VQzDialog* inDialog, const char* inStopButton)
{
	inDialog->SetLongVariable(kLogThermometer, 0);
	inDialog->SetObjectsVisible(kLogThermometer, false, true);
	for (const char* button : { kAnalyseButton, kBrowseButton, kExportButton })
		inDialog->SetObjectsEnabled(button, false, button == std::string(inStopButton ? inStopButton : ""));
	(void)inDialog->SetIdleTimer(kAnalysisRunningTicks);
	inDialog->MarkVariablesChanged();
}

void MSC_ActivityAnalysis::OnDialogOpened(VQzDialog* inDialog)
{
	inDialog->SetObjectsVisible(kLogThermometer, false, false);
	if (StartAnalysis(inDialog, std::string()) && fParseTask)
		ShowRunning(inDialog, kAnalyseButton);
}

void MSC_ActivityAnalysis::OnTimer(VQzDialog* inDialog)
{
	if (!fParseTask && !fExportTask)
		return;
	if (!inDialog->IsObjectVisible(kLogThermometer, false)) {
		inDialog->SetLongVariable(kLogThermometer, std::max<sLONG>(GetProgress(), 0));
		inDialog->SetObjectsVisible(kLogThermometer, false, true);
		inDialog->SetObjectsEnabled(kBrowseButton, false, false);
		inDialog->SetObjectsEnabled(kExportButton, false, false);
	}
	bool finished = false;
	if (fExportTask) {
		finished = fExportTask->IsFinished();
		inDialog->SetLongVariable(kLogThermometer, std::max<sLONG>(GetProgress(), 0));
	} else {
		finished = DrainParseTask(inDialog, kLogThermometer, true);
	}
	inDialog->MarkVariablesChanged();
	if (finished)
		EndTasks(inDialog);
}

bool MSC_ActivityAnalysis::DrainParseTask(VQzDialog* inDialog, const char* inThermometer, bool inTakePath)
{
	if (!fParseTask)
		return true;
	// The stop flag read before the take: once it is set nothing more is parsed, so this take
	// holds the last rows.
	const bool stopped = fParseTask->IsStopped();
	std::vector<VParsedJournalOp> taken;
	uLONG8 total = 0;
	fParseTask->TakeParsedOps(taken, total);
	if (fOperationCount == 0 && !taken.empty())
		ResetLists(inDialog, 0, true);
	fOperationCount += taken.size();
	AddOperationRows(taken, inDialog, inThermometer, total, fRowsShown);
	const VError err = fParseTask->GetLastError();
	if (stopped && err == VE_OK && inTakePath)
		fJournalPath = fParseTask->GetLogFilePath();
	return stopped && (err != VE_OK || uLONG8(fRowsShown) + 1 >= total);
}

void MSC_ActivityAnalysis::EndTasks(VQzDialog* inDialog)
{
	(void)inDialog->SetIdleTimer(kAnalysisIdleTicks);
	inDialog->SetObjectsVisible(kLogThermometer, false, false);
	for (const char* button : { kAnalyseButton, kBrowseButton, kExportButton })
		inDialog->SetObjectsEnabled(button, false, true);
	fParseTask.reset();
	fExportTask.reset();
	inDialog->MarkVariablesChanged();
}

void MSC_ActivityAnalysis::StopParseTask()
{
	fStopping.store(true);
	if (fParseTask)
		fParseTask->Kill();
	fParseTask.reset();
}

void MSC_ActivityAnalysis::StopExportTask()
{
	fStopping.store(true);
	if (fExportTask)
		fExportTask->Kill();
	fExportTask.reset();
}

void MSC_ActivityAnalysis::StopTasks(VQzDialog* inDialog)
{
	if (inDialog)
		(void)inDialog->SetIdleTimer(kAnalysisIdleTicks);
	StopParseTask();
	StopExportTask();
}

bool MSC_ActivityAnalysis::OnObjectCommand(VQzDialog* inDialog, const VString& inObjectName)
{
	if (inObjectName == VString(kExportButton)) {
		if (fExportTask) {
			StopExportTask();
			EndTasks(inDialog);
			return true;
		}
		fStopping.store(false);
		if (!fEngineBase || fJournalPath.empty() || !std::filesystem::is_regular_file(fJournalPath))
			return true;
		const std::filesystem::path journal(fJournalPath);
		VString name = AnalysisText(journal.stem().string() + "_journal_export.txt");
		const VFilePath folder(AnalysisText(journal.parent_path().string() + "/"));
		std::vector<VFilePath> chosen;
		if (RunFileDialog(&folder, name, VString("public.plain-text"), VString(), kFileDialogSave, chosen, inDialog->GetWindow()) && !chosen.empty()
			&& StartExport(fJournalPath, chosen.front().GetPath().ToUTF8()))
			ShowRunning(inDialog, kExportButton);
		return true;
	}
	if (inObjectName == VString(kBrowseButton)) {
		if (fParseTask) {
			StopParseTask();
			fJournalPath.clear();
			EndTasks(inDialog);
			return true;
		}
		static const VString kinds = RegisterPrivateFileKinds({ { "com.qz.qz.journalFile", "journal" } });
		// The dialog starts beside the data file, where its journals live.
		const std::string& near = fDataPath.empty() ? fStructurePath : fDataPath;
		const VFilePath folder(AnalysisText(std::filesystem::path(near).parent_path().string() + "/"));
		std::vector<VFilePath> chosen;
		if (!RunFileDialog(&folder, VString(), kinds, VString(), 0, chosen, inDialog->GetWindow()) || chosen.empty())
			return true;
		const std::string path = chosen.front().GetPath().ToUTF8();
		std::error_code ec;
		const auto bytes = std::filesystem::file_size(path, ec);
		fJournalSize = ec ? 0 : sLONG8(bytes);
		fStopping.store(false);
		if (StartAnalysis(inDialog, path) && fParseTask)
			ShowRunning(inDialog, kBrowseButton);
		return true;
	}
	if (inObjectName == VString(kAnalyseButton)) {
		if (fParseTask) {
			StopParseTask();
			fJournalPath.clear();
			EndTasks(inDialog);
			return true;
		}
		fStopping.store(false);
		if (StartAnalysis(inDialog, std::string()) && fParseTask)
			ShowRunning(inDialog, kAnalyseButton);
		return true;
	}
	// Leaving the page: a large journal's analysis asks first.
	if (fJournalSize > kLargeJournalBytes && !ShowAreYouSureDialog(VString("MSC_LeaveJournalAnalyse"), inDialog->GetWindow()))
		return true;
	StopTasks(inDialog);
	return false;
}
