#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/ErrorDialog.h"
#include "forms/dialogs/FileDialog.h"
#include "forms/dialogs/LockDialog.h"
#include "forms/dialogs/RecordChooserDialog.h"
#include "forms/editors/QueryEditor.h"
#include "importexport/editor/ImportExportEditor.h"
#include "forms/menus/VMenuServices.h"
#include "app/application/ApplicationActions.h"
#include "app/application/StartupLogin.h"
#include "language/commands/UserLoginDialog.h"
#include "app/ProgramEntry.h"
#include "app/application/UserQueries.h"
#include "plugins/host/PluginUserQuery.h"
#include "app/application/VQzApplication.h"
#include "runtime/windows/VQzCommand.h"
#include "app/application/VStandardCommandStates.h"
#include "forms/menus/VMenuBarStates.h"
#include "app/menus/VModalMenuCommands.h"
#include "forms/menus/WindowMenu.h"
#include "app/win32/ControlChannel.h"
#include "app/win32/CrashReport.h"
#include "app/win32/InstanceHandOver.h"
#include "app/win32/ShellTraps.h"
#include "app/win32/QuitSignals.h"
#include "app/win32/ShellSettings.h"
#include "app/scheduler/SchedulerSeams.h"
#include "app/scheduler/VQzModalLoopIdle.h"
#include "database/application/ApplicationEvents.h"
#include "database/application/FormServices.h"
#include "database/application/MenuServices.h"
#include "database/application/RequestLogControl.h"
#include "database/opening/ApplicationOpener.h"
#include "database/opening/DatabaseLocation.h"
#include "database/opening/DatabaseSwitch.h"
#include "database/opening/OpeningDialogs.h"
#include "forms/actions/VActionStateMessage.h"
#include "language/datasources/VDataSource_field.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/IFormHelp.h"
#include "forms/entry/SubrecordForms.h"
#include "forms/entry/VFrameEntryContexts.h"
#include "forms/entry/VTableContextFieldAccess.h"
#include "forms/descriptions/PropertyListSeams.h"
#include "web/processes/VWebUsers.h"
#include "web/server/VClientCertChainSource.h"
#include "web/server/VWebSettings.h"
#include "web/server/WebOpeningServices.h"
#include "forms/lists/VFormServices_resource.h"
#include "printing/PrintingProcessEnd.h"
#include "forms/listbox/GridClickClock.h"
#include "app/windows/FormWindows.h"
#include "database/application/ServerRequests.h"
#include "database/application/VMethodInfo_resource.h"
#include "runtime/bridges/BridgeSeams.h"
#include "runtime/progress/ProgressDialogs.h"
#include "runtime/tasks/BackgroundEventProcess.h"
#include "runtime/tasks/ProcessNotices.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/windows/WindowSeams.h"
#include "app/windows/WindowPlacement.h"
#include "database/access/VDBQzDataSourceArray.h"
#include "database/application/VApplicationDatabases.h"
#include "database/application/VProcessContexts.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VQzDocSpanTextRefDelegate.h"
#include "language/registry/LanguageCatalog.h"
#include "platform/base/VMessage.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "platform/link/VComponentManager.h"
#include "network/client/ClientConnectionsSettings.h"
#include "platform/sql/VSQLComponent.h"
#include "sql/embedded/SQLServerCommands.h"
#include "platform/panes/VWindow.h"
#include "platform/wire/http/HTTPDigest.h"
#include "runtime/errors/TaskErrors.h"
#include "runtime/tasks/EventProcessSeams.h"
#include "runtime/windows/VQzEvent.h"
#include "widgets/treeview/VTreeView.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

std::string GetVersionLine()
{
	std::string line(kQzProductName);
	line.append(" ").append(QZ_VERSION).append("\n");
	return line;
}

namespace {

// The application object's side of the event processes: its quitting state, and the
// application commands that no process took.
class VApplicationObjectEvents final : public IApplicationEvents {
public:
	bool IsApplicationQuitting() override { return VQzCoreApplication::IsQuitting(); }
	void HandleApplicationCommand(const VQzEvent& inEvent) override
	{
		VQzCoreApplication* application = VQzCoreApplication::Get();
		if (!application)
			return;
		VQzCommand command;
		command.fCode = inEvent.fCommand;
		command.fLongParameter = inEvent.fMessage;
		command.fWindowReference = inEvent.fWindowRef;
		application->ExecuteCommand(command);
	}
	bool PostApplicationCommand(ulmo::sLONG inProcess, ulmo::OsType inCode) override { return PostCommandToProcess(inProcess, inCode, 0, 0); }
	void PushProcessState() override
	{
		if (auto* application = dynamic_cast<VQzApplication*>(VQzCoreApplication::Get()))
			application->PushProcessState();
	}
	void PopProcessState() override
	{
		if (auto* application = dynamic_cast<VQzApplication*>(VQzCoreApplication::Get()))
			application->PopProcessState();
	}
	void RequestQuit() override
	{
		if (VQzCoreApplication* application = VQzCoreApplication::Get())
			application->RequestQuit();
	}
	void RequestReopen(const VDatabaseStartupParameters& inParameters) override
	{
		auto* application = dynamic_cast<VQzApplication*>(VQzCoreApplication::Get());
		if (!application)
			return;
		ulmo::VRefPtr<VApplicationOpenRequest> request(NewOpenRequest(inParameters), false);
		application->QuitAndReopen(request.Get());
	}
};

// Plug-ins ask the application who the current user is.
class VPluginUserQuery : public IPluginUserQuery {
public:
	ulmo::sLONG GetCurrentUserNumber() override { return ::GetCurrentUserNumber(); }
};

// The seams whose area is not built (or whose service is installed later, by the application
// or its scheduler) serve with their fallback, named here as the stand-in it is. A security
// answer of a stand-in refuses: no user is in a group, no bridge user has a token.
void NameServiceStandIns()
{
	ProcessSchedulerSlot().InstallStandIn("the toolkit's round robin until the main task's scheduler is installed");
	ulmo::FiberYieldShortcutSlot().InstallStandIn("fibers yield through the scheduler until the main task's scheduler installs its shortcut");
	ProcessShellSlot().InstallStandIn("a 1024 by 768 screen and a placeholder window per process until the shell exists");
	ProcessEndListenersSlot().InstallStandIn("nothing registered for processes until the resource manager registers");
	ProcessPluginHostSlot().InstallStandIn("no plug-ins");
	ProcessDebuggerSlot().InstallStandIn("no debugger");
	FormHelpSlot().InstallStandIn("no help viewer: the F1 and Help keys of a form show nothing");
	StandardCommandStatesSlot().InstallStandIn("no application menus: every standard command answers disabled until the application installs its states");
	ProcessWebSettingsSlot().InstallStandIn("no web server");
	RequestLogControlSlot().InstallStandIn("no request log: only the server edition logs its clients' requests");
	ProgressDialogsSlot().InstallStandIn("no progress dialog shows until the application shows them as windows at the end of its start-up");
	ProcessEventsSlot().InstallStandIn("the waiting process gets its turn at once until the scheduler posts events");
	ShellTrapsSlot().InstallStandIn("no emulated windows outside the application's run");
	SchedulerServerSlot().InstallStandIn("a local program without clients");
	DatabaseSwitchSlot().InstallStandIn("no switch until the application opens its database");
	OpeningDialogsSlot().InstallStandIn("no one to ask until the application installs the opening's dialogs: a missing data file is reported");
	BridgeUsersSlot().InstallStandIn("no users: no token for any name");
	static VTokenGroupMembership sGroupMembership;
	GroupMembershipSlot().Install(&sGroupMembership);
	static VPluginUserQuery sPluginUserQuery;
	PluginUserQuerySlot().Install(&sPluginUserQuery);
	ServerRequestsSlot().InstallStandIn("a local program: no server connection");
	// The HTTP client presents the web settings' client certificate.
	ulmo::ClientCertificateSourceSlot().Install(&VWebSettings::Get().GetClientCertChainSource());
	ulmo::DigestNonceSourceSlot().InstallStandIn("no web server running: Digest challenges carry random nonces that no answer is accepted for");
	ApplicationRunHooksSlot().InstallStandIn("the program's own run: no test watches it");
	WindowEntryContextsSlot().InstallStandIn("until the first form runs no window has a data-entry context (the form runtime installs its finder then)");
	ulmo::SystemBellSlot().InstallStandIn("no bell rings until the window server starts on a display (the beeps are counted all the same)");
}

// The running instance's side of the hand-over, on the main task.
class VApplicationHandOverTarget : public IHandOverTarget {
public:
	// The frame comes to the front (without one, the windows stay as they are).
	void ActivateFrame() override
	{
		if (ulmo::VWindow* frame = GetMainFrameWindow())
			ulmo::VWindowMgr::Get().BringToFront(frame);
	}
	bool HasOpenDatabase() override
	{
		VQzApplication* application = GetApplication();
		return application && application->GetOpenDatabase();
	}
	// Dropping files on a running application needs the forms' drop handling, not built:
	// the paths are reported and nothing is opened.
	void DropFiles(const std::vector<std::string>& inPaths) override
	{
		for (const std::string& path : inPaths)
			std::fprintf(stderr, "qz: handed over while a database is open, not opened: %s\n", path.c_str());
	}
	void SwitchDatabase(VApplicationOpenRequest* inRequest) override
	{
		if (VQzApplication* application = GetApplication())
			application->SwitchDatabase(0, inRequest);
	}

private:
	static VQzApplication* GetApplication() { return dynamic_cast<VQzApplication*>(VQzCoreApplication::Get()); }
};

bool IsDisplayRun()
{
	const char* display = std::getenv("QZ_DISPLAY");
	return display && std::string_view(display) == "sdl";
}

bool IsAlertsOnStandardError()
{
	const char* alerts = std::getenv("QZ_ALERTS");
	return alerts && std::string_view(alerts) == "stderr";
}

// The start's arguments as one command line, relative paths made absolute for the running
// instance, whose folder differs.
std::string MakeHandOverCommandLine(int argc, char** argv)
{
	std::string line;
	for (int i = 1; i < argc; ++i) {
		std::string argument(argv[i]);
		std::error_code ec;
		if (!argument.empty() && argument[0] != '-' && std::filesystem::exists(argument, ec))
			argument = std::filesystem::absolute(argument, ec).string();
		if (!line.empty())
			line.push_back(' ');
		if (argument.find(' ') != std::string::npos)
			line.append("\"").append(argument).append("\"");
		else
			line.append(argument);
	}
	return line;
}

} // namespace

bool StartRuntime(void (*inStandIns)(VLegacyLanguage& ioCatalog), bool inUseLocalizedLanguage)
{
	VSQLComponent::Install();
	InstallSQLSettingsReceiver();
	network::InstallClientConnectionsSettings();
	VApplicationDatabases::Install();
	VProcessContexts::Install();
	static VApplicationObjectEvents sApplicationEvents;
	ApplicationEventsSlot().Install(&sApplicationEvents);
	VQzDatabase::InstallEventProcessHost();
	static VSteadyTickClock sSteadyClock;
	if (!BackgroundTickClockSlot().IsInstalled())
		BackgroundTickClockSlot().Install(&sSteadyClock);
	static VMenuServices sMenuServices;
	if (!MenuServicesSlot().IsInstalled())
		MenuServicesSlot().Install(&sMenuServices);
	static VFormServices_resource sFormServices;
	if (!FormServicesSlot().IsInstalled())
		FormServicesSlot().Install(&sFormServices);
	static VFormWindowOpener sFormWindows;
	if (!FormWindowOpenerSlot().IsInstalled())
		FormWindowOpenerSlot().Install(&sFormWindows);
	static VFormMDIActivation sMDIActivation;
	if (!MDIActivationSlot().IsInstalled())
		MDIActivationSlot().Install(&sMDIActivation);
	static VWindowMenuTitles sWindowTitles;
	if (!WindowTitlesSlot().IsInstalled())
		WindowTitlesSlot().Install(&sWindowTitles);
	static VModelessFormsService sModelessForms;
	if (!ModelessFormsSlot().IsInstalled())
		ModelessFormsSlot().Install(&sModelessForms);
	static VFrameEntryContexts sFrameEntries;
	if (!FrameEntryContextsSlot().IsInstalled())
		FrameEntryContextsSlot().Install(&sFrameEntries);
	VWebUsers::InstallPropertyListUsers();
	if (!StandardDialogsSlot().IsInstalled())
		StandardDialogsSlot().InstallStandIn("headless: the standard dialogs print on standard error");
	if (!AlertDialogsSlot().IsInstalled())
		AlertDialogsSlot().InstallStandIn("headless: alerts print on standard error, questions are answered no");
	if (!RuntimeErrorDialogSlot().IsInstalled())
		RuntimeErrorDialogSlot().InstallStandIn("headless: running code's errors print on standard error");
	if (!FileDialogRunnerSlot().IsInstalled())
		FileDialogRunnerSlot().InstallStandIn("headless: the file dialog prints its prompt and chooses nothing");
	if (!LockDialogsSlot().IsInstalled())
		LockDialogsSlot().InstallStandIn("headless: a design object held elsewhere is told on standard error, never retried");
	if (!CacheAlertSlot().IsInstalled())
		CacheAlertSlot().InstallStandIn("headless: a smaller cache is told on standard error and taken");
	if (!QueryEditorsSlot().IsInstalled())
		QueryEditorsSlot().InstallStandIn("headless: a query without criteria opens no editor and fails");
	if (!UserLoginDialogSlot().IsInstalled())
		UserLoginDialogSlot().InstallStandIn("headless: a change of user without a name opens no login dialog and is cancelled");
	PropertyListViewsSlot().InstallStandIn("no form editor: the property list keeps no shared views");
	static VApplicationMenuBarStateStack sMenuBarStates;
	if (!MenuBarStateStackSlot().IsInstalled())
		MenuBarStateStackSlot().Install(&sMenuBarStates);
	static VModalMenuCommands sModalCommands;
	if (!ModalRunCommandsSlot().IsInstalled())
		ModalRunCommandsSlot().Install(&sModalCommands);
	static VDatabaseSubrecordForms sSubrecordForms;
	if (!SubrecordFormsSlot().IsInstalled())
		SubrecordFormsSlot().Install(&sSubrecordForms);
	static VStandardCommandStates sStandardCommandStates;
	if (!StandardCommandStatesSlot().IsInstalled())
		StandardCommandStatesSlot().Install(&sStandardCommandStates);
	static VSystemTreeViewClock sTreeViewClock;
	if (!TreeViewClockSlot().IsInstalled())
		TreeViewClockSlot().Install(&sTreeViewClock);
	static VSystemGridClickClock sGridClickClock;
	if (!GridClickClockSlot().IsInstalled())
		GridClickClockSlot().Install(&sGridClickClock);
	static VTableContextFieldAccessProvider sFieldRecords;
	if (!FieldRecordAccessProviderSlot().IsInstalled())
		FieldRecordAccessProviderSlot().Install(&sFieldRecords);
	if (!OpeningWebServerSlot().IsInstalled())
		OpeningWebServerSlot().Install(&VWebOpeningServices::Get());
	VQzModalLoopIdle::Install();
	VPrintingProcessEnd::Install();
	if (!ulmo::SpanTextRefDelegateSlot().IsInstalled())
		ulmo::VSpanTextRef::SetDelegate(&GetSpanTextRefDelegate());
	NameServiceStandIns();
	RegisterArrayOfValuesReaders();
	if (!StartLanguage(inUseLocalizedLanguage, inStandIns))
		return false;
	// A seam left empty would answer as if its area did not exist, unseen: name it.
	for (const std::string& name : ListUninstalledServices())
		std::fprintf(stderr, "Service not installed at start-up: %s\n", name.c_str());
	return true;
}

std::vector<std::string> ListUninstalledServices()
{
	return ListUnfilledServiceSlots();
}

namespace {

// Builds, initialises and runs the application object; answers the exit status.
int RunApplication(int argc, char** argv, const VQzDebugSettings& inSettings)
{
	VQzApplication application(argc, argv);
	// The scheduler that the application's start installs routes the window traps.
	static VShellTraps sShellTraps;
	if (!ShellTrapsSlot().IsInstalled())
		ShellTrapsSlot().Install(&sShellTraps);
	application.SetProductName(ulmo::VString(kQzProductName));
	application.SetProductFolderName(ulmo::VString("qz"));
	// "Qz.INI" lives in the product's folder, known once the application object names it.
	VQzShellIniSettings shell = ReadShellIniSettings(GetShellSettingsPath());
	KeepShellSettings(inSettings, shell);
	ApplyShellIniSettings(shell);
	if (!application.Init(inSettings.GetStartupFlags()))
		return application.GetExitStatus();
	int status = application.RunAndQuit();
	// A run whose code met an error that reached the error dialog (shown as a report without a
	// screen) failed, for the scripts that run it.
	if (status == kQzExitOK && GetRuntimeErrorReportCount() > 0)
		status = kQzExitFailure;
	return status;
}

} // namespace

int ReadDebugIniAndStart(int argc, char** argv)
{
	// Fatal signals from here on write a crash report.
	InstallCrashHandler();
	// A display run started from the installation of a running one hands its command line
	// over and ends. A headless run never does: parallel runs (tests among them) each run
	// their own.
	VInstanceHandOverListener handOver;
	if (IsDisplayRun()) {
		std::string folder = GetInstallationFolder();
		if (ActivateRunningInstance(folder, MakeHandOverCommandLine(argc, argv)) != 0) {
			UninstallCrashHandler();
			return kQzExitFailure;
		}
		VInstanceHandOverListener::Receiver receive = [](uint32_t inKind, const std::string& inBytes) {
			auto handle = [inKind, inBytes] {
				VApplicationHandOverTarget target;
				(void)ReceiveHandOver(inKind, inBytes, target);
			};
			ulmo::VRefPtr<ulmo::VMessage> message(new ulmo::VFunctionMessage<decltype(handle)>(handle), false);
			(void)message->PostTo(ulmo::VTask::GetMain());
		};
		(void)handOver.Open(GetHandOverSocketPath(folder), receive);
	}
	const VQzNeighbours& neighbours = GetStandInNeighbours();
	neighbours.fPrinting->LoadSystemColors();

	// Directory services are not built: their component is a stand-in that answers no one.
	ulmo::VComponentManager::RegisterComponentKind(ulmo::MakeOsType("LDAP"));

	VQzDebugSettings settings = ReadDebugSettings(GetDebugSettingsPath());
	if (settings.fImmediateStop) {
		WriteStopReport("IMMEDIAT_STOP is set in QzDEBUG.INI");
		UninstallCrashHandler();
		return kQzExitFailure;
	}
	neighbours.fWidgets->SetDrawingContextChecks(false);

	// $QZ_CONTROL: the run takes its input, captures and quit on a socket.
	VControlChannel control;
	if (const char* controlPath = std::getenv("QZ_CONTROL"); controlPath && *controlPath && !control.Open(controlPath)) {
		std::fprintf(stderr, "qz: the control channel cannot listen on %s\n", controlPath);
		UninstallCrashHandler();
		return kQzExitFailure;
	}

	// A run that someone can answer shows the runtime's dialogs; headless, they print.
	static VInternalStandardDialogs sStandardDialogs;
	static VInternalAlertDialogs sAlertDialogs;
	static VInternalRuntimeErrorDialog sErrorDialog;
	static VFormFileDialogRunner sFileDialogs;
	static VSelectRecordChooser sRecordChooser;
	static VInternalLockDialogs sLockDialogs;
	static VInternalCacheAlert sCacheAlert;
	static VQueryEditorsService sQueryEditors;
	static VModalImportExportEditorHost sImportExportEditors;
	if (IsDisplayRun() || control.IsOpen()) {
		StandardDialogsSlot().Install(&sStandardDialogs);
		// $QZ_ALERTS=stderr: the runtime's alerts and questions print as headless, for the
		// scripts that read them there.
		if (!IsAlertsOnStandardError())
			AlertDialogsSlot().Install(&sAlertDialogs);
		LockDialogsSlot().Install(&sLockDialogs);
		CacheAlertSlot().Install(&sCacheAlert);
		SetRelatedRecordChooser(&sRecordChooser);
		QueryEditorsSlot().Install(&sQueryEditors);
		(void)SetImportExportEditorHost(&sImportExportEditors);
		InstallUserLoginDialog();
		FileDialogRunnerSlot().Install(&sFileDialogs);
		RuntimeErrorDialogSlot().Install(&sErrorDialog);
	}

	int status = kQzExitFailure;
	{
		VQzQuitSignals quitSignals;
		status = RunApplication(argc, argv, settings);
	}
	std::fflush(stdout);
	UninstallCrashHandler();
	return status;
}
