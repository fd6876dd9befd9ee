#include "forms/dialogs/MaintenanceCentreAnalysis.h"

#include "backup/run/JournalFileSettings.h"
#include "backup/run/VJournalExport.h"
#include "backup/run/VParseJournalTask.h"
#include "database/application/VQzDatabase.h"
#include "forms/dialogs/AlertDialogs.h"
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

constexpr const char* kList = "LB_Backup";
constexpr const char* kThermometer = "BAK_C_the_ThermoLog";
constexpr const char* kAnalyse = "BAK_C_b_Analyse";
constexpr const char* kBrowse = "BAK_C_b_Browse";
constexpr const char* kExport = "BAK_C_b_ExportLog";
constexpr sLONG kRunningTicks = 15;
constexpr sLONG kIdleTicks = 30;

VString Text(const std::string& inText)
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
	MakeDialogBooleanArray(record, kList);
	MakeDialogStringArray(record, "Bkp_Operation");
	for (const char* name : { "Bkp_Action", "Bkp_Table", "Bkp_PKBlob", "Bkp_Hour", "Bkp_User", "Bkp_Values", "Bkp_Records" })
		MakeDialogTextArray(record, name);
	MakeDialogLongArray(record, "Bkp_Process");
	MakeDialogRealArray(record, "Bkp_Size");
	MakeDialogDateArray(record, "Bkp_Date");
	if (inCount > 0) {
		const std::vector<VParsedJournalOp> empty(static_cast<size_t>(inCount));
		sLONG rows = 0;
		AddOperationRows(empty, inDialog, nullptr, 0, rows);
	}
	inDialog->MarkVariablesChanged();
}

void MSC_ActivityAnalysis::AddOperationRows(const std::vector<VParsedJournalOp>& inOperations, VQzDialog* inDialog, const char* inThermometer, uLONG8 inTotal, sLONG& ioRowsShown)
{
	DialQzRec* record = inDialog->GetDialogRecord();
	{
		// Each column read once for the whole take, however many rows it brings.
		StDialogArrayAppender list(record, kList), number(record, "Bkp_Operation"), action(record, "Bkp_Action"), table(record, "Bkp_Table"), key(record, "Bkp_PKBlob"),
			process(record, "Bkp_Process"), size(record, "Bkp_Size"), date(record, "Bkp_Date"), hour(record, "Bkp_Hour"), user(record, "Bkp_User"), values(record, "Bkp_Values"),
			records(record, "Bkp_Records");
		for (const VParsedJournalOp& op : inOperations) {
			list.AppendBoolean(false);
			number.AppendString(Text(std::to_string(op.fNumber)));
			action.AppendString(Text(op.fAction));
			table.AppendString(Text(op.fTable));
			key.AppendString(Text(op.fRecord));
			process.AppendLong(sLONG(op.fProcess));
			size.AppendReal(Real(op.fSize));
			DateFields day;
			day.fDay = op.fDay;
			day.fMonth = op.fMonth;
			day.fYear = op.fYear;
			date.AppendDate(day);
			hour.AppendString(Text(op.fHour));
			user.AppendString(Text(op.fUser));
			values.AppendString(Text(op.fValues));
			records.AppendString(Text(op.fRecord));
			++ioRowsShown;
		}
	}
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
	inDialog->SetLongVariable(kThermometer, 0);
	inDialog->SetObjectsVisible(kThermometer, false, true);
	for (const char* button : { kAnalyse, kBrowse, kExport })
		inDialog->SetObjectsEnabled(button, false, button == std::string(inStopButton ? inStopButton : ""));
	(void)inDialog->SetIdleTimer(kRunningTicks);
	inDialog->MarkVariablesChanged();
}

void MSC_ActivityAnalysis::OnDialogOpened(VQzDialog* inDialog)
{
	inDialog->SetObjectsVisible(kThermometer, false, false);
	if (StartAnalysis(inDialog, std::string()) && fParseTask)
		ShowRunning(inDialog, kAnalyse);
}

void MSC_ActivityAnalysis::OnTimer(VQzDialog* inDialog)
{
	if (!fParseTask && !fExportTask)
		return;
	if (!inDialog->IsObjectVisible(kThermometer, false)) {
		inDialog->SetLongVariable(kThermometer, std::max<sLONG>(GetProgress(), 0));
		inDialog->SetObjectsVisible(kThermometer, false, true);
		inDialog->SetObjectsEnabled(kBrowse, false, false);
		inDialog->SetObjectsEnabled(kExport, false, false);
	}
	bool finished = false;
	if (fExportTask) {
		finished = fExportTask->IsFinished();
		inDialog->SetLongVariable(kThermometer, std::max<sLONG>(GetProgress(), 0));
	} else {
		finished = DrainParseTask(inDialog, kThermometer, true);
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
	(void)inDialog->SetIdleTimer(kIdleTicks);
	inDialog->SetObjectsVisible(kThermometer, false, false);
	for (const char* button : { kAnalyse, kBrowse, kExport })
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
		(void)inDialog->SetIdleTimer(kIdleTicks);
	StopParseTask();
	StopExportTask();
}

bool MSC_ActivityAnalysis::OnObjectCommand(VQzDialog* inDialog, const VString& inObjectName)
{
	if (inObjectName == VString(kExport)) {
		if (fExportTask) {
			StopExportTask();
			EndTasks(inDialog);
			return true;
		}
		fStopping.store(false);
		if (!fEngineBase || fJournalPath.empty() || !std::filesystem::is_regular_file(fJournalPath))
			return true;
		const std::filesystem::path journal(fJournalPath);
		VString name = Text(journal.stem().string() + "_journal_export.txt");
		const VFilePath folder(Text(journal.parent_path().string() + "/"));
		std::vector<VFilePath> chosen;
		if (RunFileDialog(&folder, name, VString("public.plain-text"), VString(), kFileDialogSave, chosen, inDialog->GetWindow()) && !chosen.empty()
			&& StartExport(fJournalPath, chosen.front().GetPath().ToUTF8()))
			ShowRunning(inDialog, kExport);
		return true;
	}
	if (inObjectName == VString(kBrowse)) {
		if (fParseTask) {
			StopParseTask();
			fJournalPath.clear();
			EndTasks(inDialog);
			return true;
		}
		static const VString kinds = RegisterPrivateFileKinds({ { "com.qz.qz.journalFile", "journal" } });
		// The dialog starts beside the data file, where its journals live.
		const std::string& near = fDataPath.empty() ? fStructurePath : fDataPath;
		const VFilePath folder(Text(std::filesystem::path(near).parent_path().string() + "/"));
		std::vector<VFilePath> chosen;
		if (!RunFileDialog(&folder, VString(), kinds, VString(), 0, chosen, inDialog->GetWindow()) || chosen.empty())
			return true;
		const std::string path = chosen.front().GetPath().ToUTF8();
		std::error_code ec;
		const auto bytes = std::filesystem::file_size(path, ec);
		fJournalSize = ec ? 0 : sLONG8(bytes);
		fStopping.store(false);
		if (StartAnalysis(inDialog, path) && fParseTask)
			ShowRunning(inDialog, kBrowse);
		return true;
	}
	if (inObjectName == VString(kAnalyse)) {
		if (fParseTask) {
			StopParseTask();
			fJournalPath.clear();
			EndTasks(inDialog);
			return true;
		}
		fStopping.store(false);
		if (StartAnalysis(inDialog, std::string()) && fParseTask)
			ShowRunning(inDialog, kAnalyse);
		return true;
	}
	// Leaving the page: a large journal's analysis asks first.
	if (fJournalSize > kLargeJournalBytes && !ShowAreYouSureDialog(VString("MSC_LeaveJournalAnalyse"), inDialog->GetWindow()))
		return true;
	StopTasks(inDialog);
	return false;
}
