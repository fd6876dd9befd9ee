/*
 * Carries out a monitor's actions on the program it runs in: switching services, maintenance,
 * restarts, and acts on selected users and processes. Maintenance first takes the busy mark with
 * TakeExclusive, which fLock guards together with the action's number. A verification runs in its
 * own task and drops the mark through the completed signal; a backup drops it from the scheduler's
 * end listener; a compaction is handed to the server as the step that makes its next data file,
 * and GetRunningAction drops its mark. Selections arrive as lists of IDs, which the data
 * controller turns into objects.
 */
#include "monitor/delegates/VQzMonitorLocalDelegate.h"
#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupScheduler.h"

#include "database/application/VQzDatabase.h"
#include "database/maintenance/CompactDataTools.h"
#include "database/maintenance/VerifyDataTools.h"
#include "database/opening/MaintenanceLogNames.h"
#include "monitor/data/VProcessControllers.h"
#include "monitor/data/VProgressIndicatorValue.h"
#include "monitor/data/VQzServerDataController.h"
#include "monitor/data/VServiceInfoControllers.h"
#include "monitor/data/VUserControllers.h"
#include "monitor/delegates/MonitorServer.h"
#include "monitor/model/MonitorActions.h"
#include "monitor/model/VQzMonitor.h"
#include "network/users/VQzServerUser.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VFile.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "runtime/tasks/ProcessControl.h"
#include "runtime/tasks/VQzTask.h"
#include "web/server/VWebServer.h"
#include "web/server/WebServerState.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

using namespace ulmo;

namespace {

using Lock = StLocker<VCriticalSection>;

// How long a killed process is waited for.
constexpr sLONG kKillWaitMs = 20000;

// The language process a monitored process runs, or null (an engine task, a thread).
VRefPtr<VQzTask> ProcessOf(VObjectController* inObject)
{
	// The false takes over the reference that comes with the record instead of adding one. A
	// record whose number is not above 0 also gives null, so callers can hand the number straight
	// to the process calls.
	auto* process = dynamic_cast<VObjectController_Process*>(inObject);
	VRefPtr<VQzTask> record(process && process->GetTask() ? FindProcessOfTask(process->GetTask()) : nullptr, false);
	return record && record->GetNumber() > 0 ? record : VRefPtr<VQzTask>();
}

VQzServerUser* ServerUserOf(VObjectController* inObject)
{
	// Null for an object that is no user as well as for a user without a server user: callers skip
	// both alike. The pointer is borrowed, so use it only while the object is held.
	auto* user = dynamic_cast<VObjectController_User*>(inObject);
	return user ? user->GetServerUser() : nullptr;
}

} // namespace


VDataToolsMonitorProgress::VDataToolsMonitorProgress(VValueController_ProgressIndicator* inProgress, const VString& inTitle)
	: fProgress(inProgress)
{
	// The indicator may be null; the run then goes on with no progress shown.
	if (fProgress) {
		fProgress->SetTitle(inTitle);
		fProgress->SetProgress(-1.0);
	}
}

VDataToolsMonitorProgress::~VDataToolsMonitorProgress()
{
	// Covers a run dropped without its end being told; after an earlier End this does nothing.
	End();
}

sLONG VDataToolsMonitorProgress::Call(sLONG inKind, sLONG, const VString& inText, sLONG inNumber, sLONG)
{
	// Calls that come after the end are ignored, so a late report cannot wake an indicator already
	// set to idle.
	if (!fProgress || fEnded)
		return 0;
	if (inKind == 1) {
		// An empty text keeps the title shown so far. The number is a percentage, held to 0..100
		// and turned into a fraction: 42 gives 0.42, and 130 gives 1.0.
		if (!inText.IsEmpty())
			fProgress->SetTitle(inText);
		fProgress->SetProgress(std::clamp(inNumber, sLONG(0), sLONG(100)) / 100.0);
	} else if (inKind == 4) {
		End();
	}
	return 0;
}

void VDataToolsMonitorProgress::End()
{
	// Idle is set once only. The progress object can outlive the run, and by the time its
	// destructor calls End again the indicator may be showing another action.
	if (fProgress && !fEnded)
		fProgress->SetProgress(VValueController_ProgressIndicator::kIdle);
	fEnded = true;
}

VQzMonitorLocalDelegate::VQzMonitorLocalDelegate(VQzMonitor* inMonitor)
{
	SetMonitor(inMonitor);
}

VQzMonitorLocalDelegate::~VQzMonitorLocalDelegate()
{
	// Ends the delivery of completed signals to this object, whose connection captures a bare
	// this.
	fCompleted.Disconnect(this);
	// The scheduler's listeners share the watch and can outlive the delegate; from here on they
	// read null and do nothing.
	fBackupWatch->fDelegate.store(nullptr);
}

void VQzMonitorLocalDelegate::SetMonitor(VQzMonitor* inMonitor)
{
	fMonitor = VRefPtr<VQzMonitor>(inMonitor);
}

bool VQzMonitorLocalDelegate::GetRunningAction(sLONG* outAction)
{
	Lock lock(fLock);
	// More than a getter: this is where a compaction's mark is dropped. DoCompactRecords leaves
	// the mark set with its server noted, and once that server is no longer shutting down the
	// action counts as over. Other actions leave fShutdownServer null and are not touched here.
	if (fBusy && fShutdownServer && !fShutdownServer->IsShuttingDown()) {
		fBusy = false;
		fRunningAction = 0;
		fShutdownServer = nullptr;
	}
	if (outAction)
		*outAction = fRunningAction;
	return fBusy;
}

bool VQzMonitorLocalDelegate::TakeExclusive(sLONG inAction)
{
	Lock lock(fLock);
	// Test and mark happen under one lock, so of two actions asked at once only one gets true.
	// Whoever gets true must see to it that the mark is dropped on each way out, or later
	// maintenance is refused.
	if (fBusy)
		return false;
	fBusy = true;
	fRunningAction = inAction;
	return true;
}

void VQzMonitorLocalDelegate::EndExclusive()
{
	// Clears the mark whichever action holds it, so only the holder of the mark may call this.
	Lock lock(fLock);
	fBusy = false;
	fRunningAction = 0;
	fShutdownServer = nullptr;
}

VQzServerDataController* VQzMonitorLocalDelegate::RetainDataController() const
{
	// The caller owns the reference added here; callers in this class wrap the result in a VRefPtr
	// with false, which releases it. Null when there is no monitor or it has no data controller.
	VQzServerDataController* controller = fMonitor ? fMonitor->GetDataController() : nullptr;
	if (controller)
		controller->Retain();
	return controller;
}

// --- Services

void VQzMonitorLocalDelegate::DoPublishStartStop(bool, VValueController_ProgressIndicator*, VTask*)
{
	IMonitorServer* server = fMonitor ? fMonitor->GetServer() : nullptr;
	if (!server)
		return;
	// The flag passed in is not read: the action is a switch that goes by the server's present
	// state.
	if (server->IsPublishing())
		server->StopPublishing();
	else
		server->StartPublishing();
}

// The SQL server refuses its network service here: its switch has nothing to act on. The web
// publication does nothing on a local server.
void VQzMonitorLocalDelegate::DoSQLStartStop(bool, VValueController_ProgressIndicator*, VTask*) {}
void VQzMonitorLocalDelegate::DoWebStartStop(bool, VValueController_ProgressIndicator*, VTask*) {}

// The web server is switched in the monitor task, as its own command would.
void VQzMonitorLocalDelegate::DoHTTPStartStop(bool, VValueController_ProgressIndicator*, VTask*)
{
	if (GetWebServerState())
		(void)StopWebServer(false);
	else
		(void)StartWebServer(false);
}

// Publishing starts the web server first; the switch refreshes the web services value.
void VQzMonitorLocalDelegate::DoSOAPStartStop(bool, VValueController_ProgressIndicator*, VTask*)
{
	if (AreWebServiceRequestsAllowed()) {
		// Switching off refuses the requests only; the web server goes on running, even if this
		// action had started it.
		SetWebServiceRequestsAllowed(false);
	} else {
		if (!GetWebServerState())
			(void)StartWebServer(false);
		SetWebServiceRequestsAllowed(true);
	}
	if (VQzServerDataController* data = fMonitor ? fMonitor->GetDataController() : nullptr)
		data->RequestValueRefresh(VValueController_WebServicesServerProxy::kKind);
}

void VQzMonitorLocalDelegate::DoHTTPClearCache(bool, VValueController_ProgressIndicator*, VTask*)
{
	VWebServer::Get().ClearCache();
}
// The request logs are the server's own files: nothing to fetch.
void VQzMonitorLocalDelegate::GetRequestLog(bool, VValueController_ProgressIndicator*, VTask*) {}

void VQzMonitorLocalDelegate::DoRequestLogStartStop(bool, VValueController_ProgressIndicator*, VTask*)
{
	IMonitorServer* server = fMonitor ? fMonitor->GetServer() : nullptr;
	// Inverts the present state. With no request logger the state reads off and the switch does
	// nothing.
	if (server)
		server->SetRequestLogging(!server->IsRequestLogging());
}

// --- Maintenance

void VQzMonitorLocalDelegate::DoVerifyRecords(VTask* inTask)
{
	StartVerification(kActionVerifyRecords, inTask);
}

void VQzMonitorLocalDelegate::DoVerifyApplication(VTask* inTask)
{
	StartVerification(kActionVerifyApplication, inTask);
}

void VQzMonitorLocalDelegate::StartVerification(sLONG inAction, VTask* inTask)
{
	// A request made while another action runs is dropped without a message.
	if (!TakeExclusive(inAction))
		return;
	std::string structure;
	std::string data;
	if (fMonitor)
		fMonitor->GetDatabaseFiles(structure, data);
	const bool records = inAction == kActionVerifyRecords;
	// The mark is already taken, so this way out has to drop it. Only a verification of the
	// records needs a data file.
	if (structure.empty() || (records && data.empty())) {
		EndExclusive();
		return;
	}
	// An application verification gets an empty data path. OnToolCompleted relies on that to tell
	// the two kinds apart.
	auto tool = std::make_shared<VerifyDataTools>(structure, records ? data : std::string());
	if (records) {
		tool->SetRecordsOption(true);
		tool->SetIndexesOption(true);
		tool->SetTimestampedLogName(true);
	} else {
		tool->SetStructureOption(true);
	}
	tool->SetWriteLog(true);
	// The files are the ones the server has open: read beside its own use of them.
	tool->SetUsesOpenDatabase(true);
	const VString title(records ? "Verifying data" : "Verifying application");
	VRefPtr<VQzServerDataController> controller(RetainDataController(), false);
	VRefPtr<VValueController_ProgressIndicator> indicator(controller ? controller->GetProgressIndicator() : nullptr, false);
	std::shared_ptr<VDataToolsMonitorProgress> progress = indicator ? std::make_shared<VDataToolsMonitorProgress>(indicator.Get(), title) : nullptr;
	// The tool gets a bare pointer; the shared pointer in the task's parameters keeps the progress
	// object alive during the run.
	if (progress)
		tool->SetProgressMethod(progress.get());
	// Without a task the end is taken in the tool's own task.
	fCompleted.Connect(this, inTask, [this](const std::shared_ptr<GenericDataTools>& inTool, const VRefPtr<VValueBag>& inResult) { OnToolCompleted(inTool, inResult.Get()); });
	// The parameters keep the delegate until the tool's end is told.
	VRefPtr<VTaskParams_MonitorVerifyTask> parameters(new VTaskParams_MonitorVerifyTask(tool, this, progress), false);
	// The signal was connected before the task starts, as a short run could otherwise end before
	// anyone listens. The lambda holds the parameters, and through them the tool, the progress and
	// this delegate.
	VRefPtr<VTask> task(new VTask(0, eTaskStylePreemptive, [parameters](VTask*) -> sLONG { return parameters->Run(); }), false);
	task->SetName(title);
	// If the task does not start, no completed signal will come, so the progress, the connection
	// and the mark are undone here.
	if (!task->Run()) {
		if (progress)
			progress->End();
		fCompleted.Disconnect(this);
		EndExclusive();
	}
}

VTaskParams_MonitorVerifyTask::VTaskParams_MonitorVerifyTask(std::shared_ptr<GenericDataTools> inTools, VQzMonitorLocalDelegate* inStarter, std::shared_ptr<VDataToolsMonitorProgress> inProgress)
	: fTools(std::move(inTools))
	, fStarter(inStarter)
	, fProgress(std::move(inProgress))
{}

VTaskParams_MonitorVerifyTask::~VTaskParams_MonitorVerifyTask() = default;

sLONG VTaskParams_MonitorVerifyTask::Run()
{
	if (!fTools || !fStarter)
		return 0;
	// The error does not end the body early: a failed run must still trigger the signal, since
	// that is what frees the exclusive action. The outcome travels in the bag's "status"; the
	// task's own return value is 0 either way.
	const VError error = fTools->Run();
	// The indicator goes idle before the signal, so it is free when the next action can be taken.
	if (fProgress)
		fProgress->End();
	VRefPtr<VValueBag> result(new VValueBag, false);
	result->SetLong("status", VerificationStatus(*fTools, error));
	fStarter->GetCompletedSignal().Trigger(fTools, result);
	return 0;
}

sLONG VerificationStatus(const GenericDataTools& inTool, VError inError)
{
	// A failed run counts before any damage it saw. A run that failed gives its own number, one
	// that finished and reported damage gives 1, and one that finished without reports, or without
	// a feedback object, gives 0.
	if (inError != VE_OK)
		return sLONG(NATIVE_ERRCODE_FROM_VERROR(inError));
	const VDataToolsIntfFeedback* feedback = inTool.GetFeedback();
	return feedback && feedback->HasSeenErrors() ? kVerificationFoundErrors : 0;
}

void VQzMonitorLocalDelegate::OnToolCompleted(const std::shared_ptr<GenericDataTools>& inTool, const VValueBag* inResult)
{
	// Each verification connects anew, so the connection is removed here; left in place, it would
	// add a second call at the end of the next one.
	fCompleted.Disconnect(this);
	// A verification of the records is the database's last verification.
	VQzDatabase* database = fMonitor ? fMonitor->GetDatabase() : nullptr;
	sLONG status = 0;
	// An application verification has an empty data path and is not recorded, nor is a result
	// without a status.
	if (database && inTool && !inTool->GetDataPath().empty() && inResult && inResult->GetLong("status", status))
		database->NotifyMaintenance(status, VTime::Now());
	// Comes last, so that no other maintenance starts before this result has been recorded.
	EndExclusive();
}

namespace {

void GetLatestLog(VQzMonitor* inMonitor, sLONG inKind, VFile** outLog)
{
	std::string structure;
	std::string data;
	if (inMonitor)
		inMonitor->GetDatabaseFiles(structure, data);
	// When no log is found *outLog is left as it was, so the caller should set it to null
	// beforehand.
	if (!outLog || structure.empty())
		return;
	const VFilePath structurePath(VString(structure.c_str()), FPS_POSIX);
	VString base;
	structurePath.GetFileName(base, false);
	VFilePath latest = FindLatestLogFile(GetLogsFolderBeside(structurePath, false), inKind, base);
	// The new VFile belongs to the caller.
	if (latest.IsFile())
		*outLog = new VFile(latest);
}

} // namespace

void VQzMonitorLocalDelegate::GetVerifyLog(bool, VValueController_ProgressIndicator*, VTask*, VFile** outLog)
{
	GetLatestLog(fMonitor.Get(), kVerifyLog, outLog);
}

void VQzMonitorLocalDelegate::GetCompactLog(bool, VValueController_ProgressIndicator*, VTask*, VFile** outLog)
{
	GetLatestLog(fMonitor.Get(), kCompactLog, outLog);
}

namespace {

// Only the latest compaction is kept, for as long as the program runs; a new one replaces it
// whether it succeeded or not.
struct CompactionRecord {
	std::string fSource;
	std::string fCopy;
	sLONG fStatus = -1;
	VTime fTime;
};

std::mutex sCompactionLock;
CompactionRecord sLastCompaction; // under sCompactionLock

void RecordCompaction(const std::string& inSource, const std::string& inCopy, VError inError)
{
	std::lock_guard<std::mutex> lock(sCompactionLock);
	// A run that reports no error but leaves no copy must not read as a success: it is recorded
	// with the number of VE_UNKNOWN_ERROR. Only no error together with a copy gives 0.
	sLastCompaction = { inSource, inCopy, inError == VE_OK && !inCopy.empty() ? 0 : sLONG(NATIVE_ERRCODE_FROM_VERROR(inError == VE_OK ? VE_UNKNOWN_ERROR : inError)), VTime::Now() };
}

} // namespace

bool GetLastCompaction(const std::string& inDataPath, sLONG& outStatus, VTime& outTime)
{
	std::lock_guard<std::mutex> lock(sCompactionLock);
	// The empty path is ruled out first, since it would match the empty fields of a record never
	// filled, or the empty copy of a failed run. Paths are compared as plain text, so another
	// spelling of the same file is not recognised.
	const bool known = !inDataPath.empty() && (inDataPath == sLastCompaction.fSource || inDataPath == sLastCompaction.fCopy);
	outStatus = known ? sLastCompaction.fStatus : -1;
	outTime = known ? sLastCompaction.fTime : VTime();
	return known;
}

std::string CompactIntoDatedFolder(const std::string& inStructurePath, const std::string& inDataPath)
{
	DataFileCompactRequest request;
	request.fStructurePath = inStructurePath;
	request.fDataPath = inDataPath;
	request.fArchivePath = std::filesystem::path(inDataPath).parent_path().string();
	// A dated log name, so that each run keeps its own.
	request.fOptions = 0x40000;
	std::unique_ptr<CompactDataTools> tool;
	// A preparation that fails or gives no tool is recorded too, so GetLastCompaction can report
	// the attempt.
	if (VError error = PrepareCompactDataFile(request, tool); error != VE_OK || !tool) {
		RecordCompaction(inDataPath, std::string(), error);
		return std::string();
	}
	// The copy stays in the dated folder, where the server opens it; the old file is not moved.
	tool->SetReplaceOption(false);
	tool->SetDestinationFolder(std::string());
	// Built from the request as the preparation left it, not from the argument. A data file named
	// Sales.data gives _Sales.data in the request's archive folder.
	const std::string copy = (std::filesystem::path(request.fArchivePath) / ("_" + std::filesystem::path(request.fDataPath).filename().string())).string();
	std::error_code ec;
	const VError error = tool->Run();
	// Success needs the file on disk as well as a run without error, because the server opens the
	// path returned here. The error code keeps the test from throwing.
	const bool made = error == VE_OK && std::filesystem::is_regular_file(copy, ec);
	RecordCompaction(inDataPath, made ? copy : std::string(), error);
	return made ? copy : std::string();
}

void VQzMonitorLocalDelegate::ReadShutdownOptions(const VValueBag* inOptions, std::optional<VString>& outMessage, std::optional<sLONG>& outTimeout)
{
	// Both are cleared first, so an option missing from the bag, or a null bag, reads as not given
	// and not as a value left by the caller.
	outMessage.reset();
	outTimeout.reset();
	if (!inOptions)
		return;
	VString text;
	if (inOptions->GetString("message", text))
		outMessage = text;
	sLONG seconds = 0;
	if (inOptions->GetLong("timeout", seconds))
		outTimeout = seconds;
}

// The copy is written once every user has left and the database has closed, so that nothing
// written before the restart is lost; the server then opens the copy. A remote
// administrator's request takes the same road: its own client is disconnected with the
// others.
void VQzMonitorLocalDelegate::DoCompactRecords(VTask*, VValueBag* inOptions)
{
	IMonitorServer* server = fMonitor ? fMonitor->GetServer() : nullptr;
	std::string structure;
	std::string data;
	if (fMonitor)
		fMonitor->GetDatabaseFiles(structure, data);
	// TakeExclusive stands last in the test: a request refused for want of a server or of files
	// never sets the mark.
	if (!server || structure.empty() || data.empty() || !TakeExclusive(kActionCompactRecords))
		return;
	std::optional<VString> message;
	std::optional<sLONG> timeout;
	ReadShutdownOptions(inOptions, message, timeout);
	{
		Lock lock(fLock);
		fShutdownServer = server;
	}
	// The function captures copies of the paths because it runs after this method has returned.
	// Nothing here ends the exclusive action: it lasts as long as the server's shutdown, which
	// GetRunningAction checks through fShutdownServer.
	server->RequestRestart(message, timeout, [structure, data] { return CompactIntoDatedFolder(structure, data); });
}

// The backup scheduler of a served database is not reachable from here yet.
void VQzMonitorLocalDelegate::DoBackupRecords(bool, VValueController_ProgressIndicator*, VTask*)
{
	// The served database's scheduler starts the backup at its next check.
	VBackupScheduler* scheduler = GetBackupScheduler();
	if (!scheduler || !TakeExclusive(kActionBackupRecords))
		return;
	// The listeners and the status come before the pending mark, since the scheduler may start the
	// backup once that is set. OnBackupEnded then ends the exclusive action.
	WatchBackups(*scheduler);
	SetBackupStatus(0);
	scheduler->SetBackupPending(true);
}

void VQzMonitorLocalDelegate::WatchBackups(VBackupScheduler& ioScheduler)
{
	// The scheduler keeps its listeners: each scheduler is told once, and a listener outliving
	// the delegate finds none.
	if (fBackupWatch->fScheduler == &ioScheduler)
		return;
	fBackupWatch->fScheduler = &ioScheduler;
	// The listeners capture the shared watch and not this, so they add no reference to the
	// delegate and do not depend on its life.
	std::shared_ptr<VBackupWatch> watch = fBackupWatch;
	ioScheduler.ConnectStarted([watch] {
		if (VQzMonitorLocalDelegate* delegate = watch->fDelegate.load())
			delegate->OnBackupStarted();
	});
	ioScheduler.ConnectEnded([watch] {
		if (VQzMonitorLocalDelegate* delegate = watch->fDelegate.load())
			delegate->OnBackupEnded();
	});
}

void VQzMonitorLocalDelegate::OnBackupStarted()
{
	{
		Lock lock(fLock);
		// The listeners hear of each backup the scheduler runs. One that was not asked for here
		// finds another running action, or 0, and leaves the progress value alone.
		if (fRunningAction != kActionBackupRecords)
			return;
	}
	VRefPtr<VQzServerDataController> controller(RetainDataController(), false);
	VRefPtr<VValueController_ProgressIndicator> indicator(controller ? controller->GetProgressIndicator() : nullptr, false);
	if (indicator) {
		indicator->SetTitle(VString("Backing up"));
		indicator->SetProgress(-1.0);
	}
}

void VQzMonitorLocalDelegate::OnBackupEnded()
{
	{
		Lock lock(fLock);
		// Without this test, the end of a backup started otherwise would drop the mark of a
		// verification or compaction in progress. The lock is released before the controller is
		// used and before EndExclusive takes it again.
		if (fRunningAction != kActionBackupRecords)
			return;
	}
	VRefPtr<VQzServerDataController> controller(RetainDataController(), false);
	VRefPtr<VValueController_ProgressIndicator> indicator(controller ? controller->GetProgressIndicator() : nullptr, false);
	if (indicator)
		indicator->SetProgress(VValueController_ProgressIndicator::kIdle);
	EndExclusive();
}

void VQzMonitorLocalDelegate::DoRestartServer(IMonitorServer* inServer, VValueBag* inOptions)
{
	if (!inServer || !TakeExclusive(kActionRestartServer))
		return;
	std::optional<VString> message;
	std::optional<sLONG> timeout;
	ReadShutdownOptions(inOptions, message, timeout);
	// With no function the server opens the same data file again. The mark covers only the handing
	// over of the request, so a restart refuses to start during other maintenance but does not
	// stay listed as the running action.
	inServer->RequestRestart(message, timeout, nullptr);
	EndExclusive();
}

// --- Selections

std::vector<sLONG> VQzMonitorLocalDelegate::SelectedIDs(const VValueBag* inSelection)
{
	std::vector<sLONG> ids;
	VString text;
	if (!inSelection || !inSelection->GetString("IDs", text))
		return ids;
	// The numbers are separated by single spaces. "12 x7 5" gives 12 and 5; a doubled space makes
	// an empty piece, which is skipped. Negative numbers are kept, 0 is not, and a number given
	// twice is returned twice.
	const std::string list = text.ToUTF8();
	size_t start = 0;
	while (start < list.size()) {
		size_t end = list.find(' ', start);
		if (end == std::string::npos)
			end = list.size();
		const std::string piece = list.substr(start, end - start);
		char* stop = nullptr;
		long id = std::strtol(piece.c_str(), &stop, 10);
		// A piece that is no whole number names nothing.
		if (!piece.empty() && stop && *stop == '\0' && id != 0 && id >= INT32_MIN && id <= INT32_MAX)
			ids.push_back(sLONG(id));
		start = end + 1;
	}
	return ids;
}

namespace {

// Calls inDo with each selected object the data controller holds.
template <class Do>
void ForEachSelected(VQzServerDataController* inController, const std::vector<sLONG>& inIDs, Do inDo)
{
	if (!inController)
		return;
	for (sLONG id : inIDs) {
		// The list may be older than the controller's objects, so an ID that finds nothing is
		// passed over. The reference is held while inDo runs, which lets it use pointers borrowed
		// from the object.
		VRefPtr<VObjectController> object(inController->FindObjectRetained(id), false);
		if (object)
			inDo(object.Get());
	}
}

} // namespace

void VQzMonitorLocalDelegate::DoUsersMessage(IMonitorServer* inServer, VValueBag* inOptions)
{
	VString text;
	// Without a text there is nothing to send, so the selection is not even read.
	if (!inServer || !inOptions || !inOptions->GetString("message", text) || text.IsEmpty())
		return;
	VRefPtr<VQzServerDataController> controller(RetainDataController(), false);
	VValueBag message;
	message.SetString("kind", VString("server_message"));
	message.SetString("message", text);
	ForEachSelected(controller.Get(), SelectedIDs(inOptions), [&](VObjectController* inObject) {
		// Selected objects that are no users are skipped, and a message that cannot be sent to one
		// user does not stop the others.
		if (VQzServerUser* user = ServerUserOf(inObject))
			(void)inServer->SendUserMessage(user->GetUUID(), message);
	});
}

void VQzMonitorLocalDelegate::DoUsersDisconnect(IMonitorServer* inServer, VValueBag* inSelection)
{
	if (!inServer)
		return;
	VRefPtr<VQzServerDataController> controller(RetainDataController(), false);
	// A null selection gives an empty list, so nobody is disconnected.
	ForEachSelected(controller.Get(), SelectedIDs(inSelection), [&](VObjectController* inObject) {
		if (VQzServerUser* user = ServerUserOf(inObject))
			inServer->DisconnectUser(user->GetUUID());
	});
}

void VQzMonitorLocalDelegate::DoProcessKill(IMonitorServer*, VValueBag* inSelection)
{
	VRefPtr<VQzServerDataController> controller(RetainDataController(), false);
	ForEachSelected(controller.Get(), SelectedIDs(inSelection), [&](VObjectController* inObject) {
		VRefPtr<VQzTask> process = ProcessOf(inObject);
		// The monitor task itself is never killed from its own list.
		if (!process || process->GetTask() == VTask::GetCurrent())
			return;
		// The task is taken and held before the kill, because the wait below still needs it once
		// the process has ended.
		VRefPtr<VTask> task(process->GetTask());
		KillProcess(process->GetNumber());
		// The wait is made for each process in turn, so a selection of three can hold the caller
		// for up to 60 seconds. A process still alive after its 20 seconds is left and the next
		// one is handled.
		if (task)
			(void)task->WaitForDeath(kKillWaitMs);
	});
}

void VQzMonitorLocalDelegate::DoProcessPause(IMonitorServer*, VValueBag* inSelection)
{
	VRefPtr<VQzServerDataController> controller(RetainDataController(), false);
	ForEachSelected(controller.Get(), SelectedIDs(inSelection), [&](VObjectController* inObject) {
		VRefPtr<VQzTask> process = ProcessOf(inObject);
		// The current task is left out: pausing it would stop the very task that carries out the
		// action.
		if (process && process->GetTask() != VTask::GetCurrent())
			PauseProcess(process->GetNumber());
	});
}

void VQzMonitorLocalDelegate::DoProcessRun(IMonitorServer*, VValueBag* inSelection)
{
	VRefPtr<VQzServerDataController> controller(RetainDataController(), false);
	ForEachSelected(controller.Get(), SelectedIDs(inSelection), [&](VObjectController* inObject) {
		if (VRefPtr<VQzTask> process = ProcessOf(inObject))
			ResumeProcess(process->GetNumber());
	});
}

// No debugger runs on a server without a display.
void VQzMonitorLocalDelegate::DoProcessDebug(IMonitorServer*, VValueBag*) {}
