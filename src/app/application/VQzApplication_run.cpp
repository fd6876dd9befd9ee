// The run loop of the application: one application process a database, its start (the
// on-startup method) and the quit sequence that ends each run.

#include "app/ProgramEntry.h"
#include "app/application/ApplicationActions.h"
#include "app/application/DatabaseMethodRuns.h"
#include "app/application/StartupLogin.h"
#include "app/application/VQzApplication.h"

#include "app/application/ApplicationActions.h"
#include "app/application/DatabaseMethodRuns.h"
#include "forms/menus/HelpMenu.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/server/VQzControllerTask.h"
#include "app/win32/ControlChannel.h"
#include "app/win32/MainFrameWindow.h"
#include "app/win32/ShellSettings.h"
#include "app/usermode/UserMode.h"
#include "app/windows/ApplicationMode.h"
#include "backup/run/VBackupModule.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_application.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "database/opening/ApplicationDatabaseSignals.h"
#include "database/opening/DatabaseLocation.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/MaintenanceCentreDialog.h"
#include "monitor/model/VQzMonitor.h"
#include "monitor/window/VQzMonitorDialogTask.h"
#include "security/VSecurityManager.h"
#include "forms/entry/saisierec.h"
#include "language/context/MethodErrorReport.h"
#include "language/context/VClientToClientRemote.h"
#include "language/context/VDBLanguageContext.h"
#include "values/LanguageValue.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONValue.h"
#include "platform/panes/VSpellChecker.h"
#include "platform/panes/VWindow.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VTask.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/errors/ErrorMessages.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/TaskErrors.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/tasks/VQzWorker.h"
#include "web/php/VCallScriptPHP.h"
#include "web/processes/VQzWebSessionManager.h"
#include "web/server/VWebServer.h"
#include "platform/win/EventLog.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

using namespace ulmo;

namespace {

constexpr sLONG kOnStartupMethod = 1;
constexpr sLONG kOnExitMethod = 3;
// The opening-mode word of the run: the on-startup method runs, then it has run.
constexpr sLONG kStartupRunning = 1;
constexpr sLONG kStartupDone = 2;

} // namespace

void RunDatabaseMethod(VQzDatabase* inDatabase, VQzTask* inProcess, sLONG inNumber)
{
	VDBLanguageContext* context = inProcess->GetOwnLanguageContext();
	if (!inDatabase || !context || inDatabase->GetDatabaseMethod(inNumber) == 0)
		return;
	// The cells of the call: its result only.
	MemHandle cells = NewMemHandle(int32_t(sizeof(LanguageValue)));
	if (!cells)
		return;
	reinterpret_cast<LanguageValue*>(*cells)->fKind = lkUndefined;
	sLONG result = inDatabase->ExecuteDatabaseMethod(context, inNumber, 0, reinterpret_cast<LanguageValue**>(cells));
	ClearLanguageValue(*reinterpret_cast<LanguageValue*>(*cells));
	DisposeMemHandle(cells);
	ReportMethodErrors(context, sWORD(uLONG(result) >> 16));
	ProcessContextsSlot().Get().CleanUpTopLevel(inProcess);
}

VFolder* VQzApplication::RetainMDIBoundsFolder() const
{
	VRefPtr<VFile> preferences(RetainPreferencesFile(), false);
	VRefPtr<VFolder> parent(preferences ? preferences->RetainParentFolder() : nullptr, false);
	return parent ? RetainWindowBoundsFolder(*parent) : nullptr;
}

sLONG VQzApplication::RunAndQuit()
{
	DoRun();
	{
		VRefPtr<VFolder> bounds(RetainMDIBoundsFolder(), false);
		CloseMainFrame(bounds.Get());
	}
	// The toolkit's loop ends at once and runs the shutdown.
	QuitAsynchronously();
	return Run();
}

void VQzApplication::SetApplicationOpener(IApplicationOpener* inOpener)
{
	fOpener = inOpener ? inOpener : &GetApplicationOpener();
}

VQzDatabase* VQzApplication::GetOpenDatabase() const
{
	return fOpened ? fOpened->GetDatabase() : nullptr;
}

void VQzApplication::SwitchDatabase(sLONG, VApplicationOpenRequest* inParameters)
{
	if (inParameters != fPending.Get())
		fPending = VRefPtr<VApplicationOpenRequest>(inParameters);
	RequestQuit();
}

bool VQzApplication::IsQuitRequestedOrEnded() const
{
	return IsQuitRequested() || fRunEnded.load();
}

namespace {

// The controller lives as long as the application: it keeps no run going by itself.
bool IsAnyProcessAliveBesidesController()
{
	VQzTaskManager* manager = VQzTaskManager::Get();
	if (!manager)
		return false;
	sLONG alive = manager->CountAliveProcesses();
	if (const sLONG controller = VQzControllerTask::GetControllerProcessNumber(); controller > 0) {
		VRefPtr<VQzTask> process(FindProcessByNumber(controller), false);
		if (process && process->GetTask()->GetState() < TS_DEAD)
			--alive;
	}
	return alive > 0;
}

} // namespace

void VQzApplication::DoRun()
{
	if (!PrepareStartup())
		return;
	VQzScheduler* scheduler = VQzScheduler::Get();
	do {
		ResetQuitFlags();
		fRunEnded.store(false);
		fOpeningMode = 0;
		++fTurns;
		sLONG number = NewLanguageProcess([this](VQzTask* inProcess, IRefCountable*) { RunApplicationProcess(inProcess); }, 0, VString("Application process"), kApplicationProcessType, 0, nullptr);
		if (number < 0) {
			std::fprintf(stderr, "qz: the application process cannot be started\n");
			SetExitStatus(kQzExitFailure);
			return;
		}
		// Between the processes' turns the main task sleeps until one is due or something wakes
		// it, a tick at the most: the run's end is seen within one.
		while (!IsQuitRequested() && IsAnyProcessAliveBesidesController())
			scheduler->IdlePassOrSleep(1);
		RunQuitSequence(!fPending);
	} while (fPending);
}

namespace {

// The data file the request opened: its own, else the one the opening resolved for it.
VFilePath GetOpenedDataFile(const VApplicationOpenRequest& inRequest)
{
	if (inRequest.fData.IsValid())
		return inRequest.fData;
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	bool create = false;
	return ResolveDataFile(inRequest.fStructure, *parameters, create);
}

// A display, or a control channel: someone may choose from the menus.
bool IsSomeoneThere() { return VWindowMgr::Get().GetBackend().GetName() != "headless" || VControlChannel::IsAnyOpen(); }

// The maintenance centre on the request's files, in the application's process with the
// internal dialogs' contexts, until its window closes or the program quits. Closing it quits
// the program, as it was opened only for it. Whether a page showed.
bool RunMaintenanceCentreOnFiles(VQzTask* inProcess, const VApplicationOpenRequest& inRequest)
{
	if (!ProcessContextsSlot().Get().AttachToMainProcess(VQzDatabase_dialqz::Get(), inProcess))
		return false;
	const std::string structure = inRequest.fStructure.GetPath().ToUTF8();
	const VFilePath data = GetOpenedDataFile(inRequest);
	std::error_code ec;
	const std::string dataPath = data.IsValid() && std::filesystem::is_regular_file(data.GetPath().ToUTF8(), ec) ? data.GetPath().ToUTF8() : std::string();
	// Headless with no one to answer, the centre shows its page and closes: the run is over.
	const bool someone = IsSomeoneThere();
	bool first = true;
	const bool shown = RunMaintenanceCentreWindow(inProcess->GetLanguageContext(), 0, structure, dataPath, 0, inRequest.fOptions.Get(), [&](VMaintenanceCentreDialog& ioCentre) {
		if (std::exchange(first, false) && someone)
			ioCentre.SetStartedForMaintenance(true);
		return someone && !VQzCoreApplication::IsQuitRequested();
	});
	ProcessContextsSlot().Get().CloseContexts(inProcess);
	return shown;
}

} // namespace

void VQzApplication::RunCustomStartupDialog()
{
	VString dialog;
	if (!fStartupOptions || !fStartupOptions->GetPropertyAsString(VString("custom-dialog"), dialog) || dialog.IsEmpty())
		return;
	VString parameter;
	(void)fStartupOptions->GetPropertyAsString(VString("custom-dialog-param"), parameter);
	(void)ShowCustomDialog(dialog, parameter);
}

bool VQzApplication::ShowCustomDialog(const VString& inName, const VString& inParameter)
{
	if (!IsSomeoneThere()) {
		std::fprintf(stderr, "qz: the dialog \"%s\" is not shown: no one is there to answer it\n", inName.ToUTF8().c_str());
		return false;
	}
	// Before any database is open the dialog's process borrows the internal dialogs' contexts.
	auto shown = std::make_shared<bool>(false);
	const sLONG number = NewLanguageProcess(
		[inName, inParameter, shown](VQzTask*, IRefCountable*) {
			VRefPtr<VJSONObject> variables(new VJSONObject, false);
			variables->SetPropertyAsString(VString("C_DIALOG_PARAM"), inParameter);
			VStandardDialogDelegate delegate(inName, variables.Get());
			*shown = RunInternalDialog(inName, delegate, nullptr);
		},
		0, inName, kNewProcessType, 0, nullptr);
	if (number < 0)
		return false;
	VQzScheduler* scheduler = VQzScheduler::Get();
	// An ended process keeps its number until it is looked up.
	auto running = [number] { return bool(VRefPtr<VQzTask>(FindProcessByNumber(number), false)); };
	while (running() && !IsQuitRequested())
		scheduler->IdlePassOrSleep(1);
	if (!*shown)
		std::fprintf(stderr, "qz: the dialog \"%s\" is not one of the internal dialogs\n", inName.ToUTF8().c_str());
	return *shown;
}

void VQzApplication::RunApplicationProcess(VQzTask* inProcess)
{
	// Process 1 serves its own worker: messages sent to it run between its other work.
	VRefPtr<VQzWorker> worker(NewProcessWorker(inProcess), false);
	VRefPtr<VApplicationOpenRequest> request = fPending;
	fPending = nullptr;
	if (request && !IsQuitRequested()) {
		if (request->fOpenTools) {
			SetExitStatus(RunMaintenanceCentreOnFiles(inProcess, *request) ? kQzExitOK : kQzExitFailure);
		} else {
			fOpened = fOpener->Open(*request);
			if (!fOpened || !ProcessContextsSlot().Get().AttachToMainProcess(fOpened->GetDatabase(), inProcess)) {
				ReportTaskErrors();
				fOpened = nullptr;
				SetExitStatus(kQzExitFailure);
			} else {
				SetExitStatus(kQzExitOK);
				// The housekeeping process keeps the database's server connection and acts on
				// its notices while the database is open.
				(void)VQzControllerTask::StartControllerTask();
				VQzControllerTask::StartConnectionLoop();
				// Interpreters an earlier run left behind go; the first PHP call prepares
				// this database's php.ini.
				KillStaleInterpreters(GetPHPPidFolder(fOpened->GetDatabase()));
				ClearPhpIniPrepared();
				if (fBuiltApplication && fLookupMode != kDataFileInStructure)
					RecordLastDataPath(GetLastDataPathFile(), GetExecutablePath().GetPath(), GetOpenedDataFile(*request).GetPath(), VTime::Now());
				(void)StartWebServerAtLaunch(fOpened->GetDatabase());
				// The Help menu lists the database's help files from the first bar on.
				if (IsDesignEnvironmentPresent())
					FollowOpenDatabaseInHelpMenu(GetOpenDatabase());
				// The database's own dictionaries (its Resources/Hunspell/) are there now: the
				// spell checker chooses its dictionary again.
				ulmo::VSpellChecker& spelling = ulmo::VSpellChecker::Get();
				spelling.SetDialectCode(spelling.GetDialectCode());
				// In MDI mode (the default) the frame holds the run's windows, those the
				// start-up method opens among them.
				if (IsSomeoneThere() && GetKeptDebugSettings().IsMDI()) {
					VString name;
					GetOpenDatabase()->GetName(name);
					VRefPtr<VFolder> bounds(RetainMDIBoundsFolder(), false);
					CreateMainFrameWindow(name, bounds.Get());
					(void)SetMainWindowRightToLeft(IsRightToLeftInterface(), GetOpenDatabase()->GetObjectInversion());
				}
				if (LogInAtStartup(GetOpenDatabase(), IsSomeoneThere(), GetStartupOptions())) {
					// A client that registers by itself takes the login user name.
					if (VQzDatabase* database = GetOpenDatabase(); database && database->IsApplicationRemote() && database->GetCachedSettings().fAutoRegisterClients)
						(void)VClientToClientRemote::Get().Register(nullptr, false);
					RunOnStartup(inProcess);
					GetDatabaseOpenedSignal().Trigger();
					RefreshAdministrationCommand();
					VSecurityManager::GetCurrentUserChangedSignal().Disconnect(this);
					VSecurityManager::GetCurrentUserChangedSignal().Connect(this, inProcess->GetTask(), [this] { RefreshAdministrationCommand(); });
				}
				else
					SetExitStatus(kQzExitFailure);
			}
		}
	}
	// On a display, or driven through a control channel, the opened application runs in
	// application mode until it quits; headless without a channel there is no one to choose
	// a menu, so the run ends once the start is over.
	if (fOpened && !IsQuitRequested() && IsSomeoneThere()) {
		VString name;
		GetOpenDatabase()->GetName(name);
		OpenApplicationWindow(name);
		RunApplicationModes();
	}
	ClearApplicationWindow();
	// Otherwise the run ends here, or, while the web server runs, once it stops or a quit is
	// asked for.
	if (!IsQuitRequested() && !GetWebServerState())
		RequestQuit();
	// Serving until the run ends: the quit sequence's requests are answered meanwhile.
	while (!fRunEnded.load()) {
		inProcess->GetTask()->ExecuteMessages(true);
		if (inProcess->GetTask()->IsDying())
			break;
		if (!IsQuitRequested() && !GetWebServerState())
			RequestQuit();
		// Woken as soon as the quit sequence tells the run ended.
		(void)inProcess->GetTask()->WaitAndExecuteMessages(50);
	}
}

void VQzApplication::RunApplicationModes()
{
	// With the design environment, user mode and application mode take turns until the run
	// quits: an application with menu bars of its own starts in application mode, one without
	// in user mode. Without it the application runs until it quits.
	bool userMode = IsDesignEnvironmentPresent() && !HasApplicationMenuBars();
	while (!IsQuitRequested()) {
		if (userMode) {
			if (!RunUserMode() && !IsQuitRequested())
				break;
		} else {
			RunApplicationMode(false, true);
			if (!IsDesignEnvironmentPresent())
				break;
		}
		userMode = !userMode;
	}
}

void VQzApplication::RunOnStartup(VQzTask* inProcess)
{
	fOpeningMode = kStartupRunning;
	// A conversion's wizard may have asked for the start-up method to be skipped once.
	auto* opened = dynamic_cast<VQzDatabase_application_impl*>(GetOpenDatabase());
	if (!opened || !opened->GetStartupParameters() || !opened->GetStartupParameters()->GetSkipOnStartupMethod())
		RunDatabaseMethod(GetOpenDatabase(), inProcess, kOnStartupMethod);
	fOpeningMode = kStartupDone;
}

void VQzApplication::RunExitMethodProcess()
{
	if (fExitMethodRunning || !fOpened || (fOpeningMode != kStartupRunning && fOpeningMode != kStartupDone))
		return;
	fExitMethodRunning = true;
	VQzDatabase* database = GetOpenDatabase();
	VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(kProcessDatabaseContext | kProcessLanguageContext, database), false);
	sLONG uniqueID = 0;
	sLONG number = NewProcessWithOptions([database](VQzTask* inProcess, IRefCountable*) { RunDatabaseMethod(database, inProcess, kOnExitMethod); }, 0, VString("$xx"), kNewProcessType, options.Get(), nullptr, nullptr, &uniqueID);
	// Until it has ended: a process not yet started counts.
	auto running = [&] {
		VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
		return process && process->GetUniqueID() == uniqueID && process->GetTask()->GetState() < TS_DEAD;
	};
	// The other processes keep running meanwhile; the end is seen right after the pass.
	if (number > 0)
		VQzScheduler::Get()->RunWhile(running);
	fExitMethodRunning = false;
}

void VQzApplication::WaitForExitMethodProcess()
{
	if (!fExitMethodRunning) {
		RunExitMethodProcess();
		return;
	}
	while (fExitMethodRunning) {
		VTask::GetCurrent()->ExecuteMessages(true);
		VTask::YieldNow();
	}
}

void VQzApplication::StopWebServerForQuit()
{
	// The pool first, then the server: the sessions end (their suspend method runs) and the
	// requests being answered finish, with the other processes running meanwhile.
	VQzWebSessionManager& pool = VQzWebSessionManager::Get();
	VRefPtr<IHTTPServerProject> project(VWebServer::Get().RetainServerProject(), false);
	if (!project && pool.CountLiveTasks() == 0)
		return;
	pool.Stop();
	VQzScheduler* scheduler = VQzScheduler::Get();
	auto waitWhile = [scheduler](const std::function<bool()>& inPredicate, sLONG8 inMilliseconds) {
		constexpr double kTurnTicks = 6; // the predicate is looked at every 100 ms at least
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(inMilliseconds);
		while (inPredicate() && std::chrono::steady_clock::now() < deadline)
			scheduler->IdlePassOrSleep(kTurnTicks);
	};
	// The idle sessions end by themselves; the processes still serving a request are then
	// stopped as the quit stops every process, within its time: the server's request threads,
	// which wait for them, are free before the server stops.
	waitWhile([&pool] { return pool.CountIdleLiveTasks() > 0; }, fLimits.fDatabaseIdleMilliseconds > 0 ? fLimits.fDatabaseIdleMilliseconds : 10000);
	for (const VString& name : pool.KillLiveTasks()) {
		std::fprintf(stderr, "qz: the process \"%s\" was still serving a web request at the quit and was killed\n", name.ToUTF8().c_str());
		SetExitStatus(kQzExitProcessesKilled);
	}
	waitWhile([&] { return pool.CountLiveTasks() > 0 || (project && project->CountBusyRequests() > 0); }, sLONG8(fLimits.fProcessesTicks) * 1000 / 60);
	(void)StopWebServer(true);
}

void VQzApplication::StopProcesses(bool, bool& ioOk)
{
	// No web server, SQL bridge or database background worker runs here yet: the language
	// processes are all there is to stop. Inputs begun while quitting hold the quit up, until
	// a quit is asked for again.
	std::vector<VString> interrupted;
	auto holdingUp = [] { return IsForcedEndRequested() ? sLONG(0) : sLONG(saisierec::CountInputsStartedWhileQuitting()); };
	if (ioOk && !StopLanguageProcesses(fLimits, holdingUp, &interrupted))
		ioOk = false;
	for (const VString& name : interrupted)
		std::fprintf(stderr, "qz: the process \"%s\" was still running at the quit and was killed\n", name.ToUTF8().c_str());
	if (!interrupted.empty())
		SetExitStatus(kQzExitProcessesKilled);
	fQuitDone = true;
	if (CountProcesses() > 0 && !WaitForApplicationProcess(fLimits))
		ioOk = false;
	SetCurrentCooperativeProcess(nullptr);
}

void VQzApplication::ReleaseApplicationState()
{
	FlushPreferences();
}

void VQzApplication::FinishQuit(bool inFinal)
{
	if (inFinal)
		DeleteEventLogger();
}

void VQzApplication::ForgetDatabase()
{
	fOpened = nullptr;
}

void VQzApplication::RunQuitSequence(bool inFinal)
{
	fRunEnded.store(true);
	if (VRefPtr<VQzTask> application(FindProcessByNumber(1), false); application)
		application->GetTask()->SetMessageQueueEvent();
	fQuitDone = false;
	bool ok = true;
	StopWebServerForQuit();
	if (NotifyProcessesOfQuit() > 0)
		WaitForQuitNotices(fLimits.fQuitNoticeTicks);
	WaitForExitMethodProcess();
	if (fOpened)
		WaitForDatabaseIdle([this] { return fOpened->IsBusy(); }, fLimits.fDatabaseIdleMilliseconds);
	// The client-to-client process leaves the server's list before the processes stop.
	(void)VClientToClientRemote::Get().Unregister();
	if (fOpened) {
		// The administration window of a server goes before the connection to it, then the
		// database's closing is told.
		CloseAdministrationWindow(true);
		const VValueBag* settings = fOpened->GetDatabase() ? fOpened->GetDatabase()->GetSettings() : nullptr;
		VRefPtr<VValueBag> closing(settings ? settings->Clone() : new VValueBag, false);
		bool proceed = true;
		GetDatabaseClosingSignal().Trigger(closing, VRefPtr<VDatabaseStartupParameters>(), &proceed);
		VQzControllerTask::StopConnectionLoop();
		// The monitor asked about a server's administration watched that database.
		if (fOpened->GetDatabase() && !fOpened->GetDatabase()->IsLocal())
			(void)ReleaseMonitor();
	}
	// The controller goes first: the quit spares its process.
	VQzControllerTask::KillControllerTask(30000);
	// Process 1 ends before the database closes under it: its contexts go with it.
	StopProcesses(inFinal, ok);
	(void)QuitPHPInterpreters(true, true);
	// Saved and closed whatever the processes did: nothing of the run is lost.
	if (fOpened) {
		fOpened->SaveAndClose();
		// The closed database's backup settings and scheduler go; a run that reopens keeps its
		// backup journal.
		if (inFinal)
			ReleaseBackupModule();
		else
			ReleaseBackupSettings();
	}
	if (ok) {
		ReleaseApplicationState();
	} else {
		// The restart is given up: the program ends, telling it had to leave processes behind.
		std::fprintf(stderr, "qz: processes did not end in time; the database is closed without them\n");
		SetExitStatus(kQzExitProcessesKilled);
		fPending = nullptr;
		inFinal = true;
	}
	ForgetDatabase();
	if (ok) {
		if (inFinal)
			fPending = nullptr;
		FinishQuit(inFinal);
	}
}
