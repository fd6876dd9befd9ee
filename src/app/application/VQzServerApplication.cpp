#include "app/application/VQzServerApplication.h"

#include "app/ProgramEntry.h"
#include "app/application/DatabaseMethodRuns.h"
#include "app/application/VQuitSequence.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "app/server/ServerService.h"
#include "app/server/VQzControllerTask.h"
#include "app/server/VQzServerInterfaceHost.h"
#include "app/server/VQzServerUserInterface.h"
#include "app/usermode/NewStructureResources.h"
#include "app/win32/ShellTraps.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/ApplicationDatabaseSignals.h"
#include "database/opening/VApplicationStartUp.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "database/application/RequestLogControl.h"
#include "monitor/delegates/VMonitorServerAccess.h"
#include "monitor/model/VQzMonitor.h"
#include "network/client/ClientVersions.h"
#include "network/client/NetworkLayer.h"
#include "network/requestlog/VRequestLogger.h"
#include "network/server/AccessRules.h"
#include "network/server/VDiscoveryResponder.h"
#include "network/server/VQzServer.h"
#include "network/server/VSpecialFolderRequests.h"
#include "resources/SpecialFolders.h"
#include "network/users/VPasswordFileUsers.h"
#include "network/users/VStructureUsers.h"
#include "platform/base/ILogger.h"
#include "platform/base/VProcess.h"
#include "platform/base/VValueBag.h"
#include "platform/win/ServiceWrapper.h"
#include "platform/wire/net/UlmoWireTools.h"
#include "platform/wire/net/VNetAddress.h"
#include "platform/wire/net/VTCPEndPoint.h"
#include "resources/CPseudoResDBQz.h"
#include "security/VSecurityManager.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/windows/VQzWindowManager.h"
#include "widgets/painters/VI_Manager.h"
#include "platform/panes/VWindow.h"

#include <atomic>
#include <optional>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <string_view>
#include <thread>
#include <utility>

using namespace ulmo;

namespace {

constexpr sLONG kOnServerStartupMethod = 2;
constexpr sLONG kOnServerShutdownMethod = 4;
// How long the start waits for the user interface to listen to the application's signals.
constexpr sLONG kInterfaceReadyMilliseconds = 10000;
std::atomic<bool> sStopRequested{ false };

// The options followed by a value, with the value the usage names.
constexpr std::pair<std::string_view, std::string_view> kValuedOptions[] = {
	{ "--listen", "ADDRESS:PORT" }, { "--users", "FILE" }, { "--identity", "DIR" }, { "--status-file", "FILE" },
	{ "--access-rule", "+P or -P" }, { "--sleep-timeout", "SECONDS" }, { "--publish", "NAME" },
	{ "--discovery-port", "PORT" }, { "--sign-on", "PRINCIPAL" }, { "-s", "APP.QzB" }, { "--unit-folder", "DIR" },
};

VString TextOf(const std::string& inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8);
	return text;
}

// The process log on standard error, one line an entry: the server's connections, refusals
// and collisions (no entry carries a password).
class VServerLog : public ILogger {
public:
	bool ShouldLog(sLONG inLevel) const override { return inLevel >= 4; }
	void Log(const VValueBag& inEntry) override
	{
		VString message;
		sLONG level = 0;
		inEntry.GetString(ILoggerBagKeys::message, message);
		inEntry.GetLong(ILoggerBagKeys::level, level);
		sLONG8 error = 0;
		std::string line = "qzserver [" + std::to_string(level) + "] " + message.ToUTF8();
		if (inEntry.GetLong8(ILoggerBagKeys::error_code, error) && error != 0)
			line += " (error " + std::to_string(error) + ")";
		std::lock_guard<std::mutex> lock(fMutex);
		std::cerr << line << std::endl;
	}

private:
	std::mutex fMutex;
};

// The file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string& inPath)
{
	std::ifstream file(inPath, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The whole file or nothing: a reader never sees half of it.
void WriteStatusFile(const std::string& inPath, const std::string& inJSON)
{
	std::string temporary = inPath + ".tmp";
	{
		std::ofstream file(temporary, std::ios::trunc);
		file << inJSON << "\n";
		if (!file)
			return;
	}
	std::rename(temporary.c_str(), inPath.c_str());
}

// The server's other processes end before the application closes under them: each is asked
// to end, then waited for within the quit's limits.
void FinishServerProcesses(VQzServer& ioServer)
{
	ioServer.FinishProcesses([](const VQzTask& inProcess) { return IsSparedByQuit(inProcess.GetType()); });
	if (!StopLanguageProcesses(VQuitLimits(), [] { return sLONG(0); }))
		std::cerr << "qzserver: some processes did not end before the application closed\n";
}

// The server's clients pass the access rules of the command line or the database.
VAccessRulesFilter sAccessFilter;
// The server that runs, kept by the program (GetServer).
VRefPtr<VQzServer> sServer;

// Serves until SIGTERM or SIGINT, or until a shutdown asked by a client ends: then
// outRestart says whether the server opens again (with another data file).
int Serve(VQzServer& server, VQzDatabase_application_impl& ioDatabase, VQzTask* inProcess, const VQzServerApplication::Options& inOptions, std::optional<VServerRestart>& outRestart)
{
	outRestart.reset();
	// The layer the server listens on, read each time it starts to listen.
	SetLegacyNetworkLayer(ioDatabase.GetSettingsLevels().GetBool("com.qz/server/network/options", "use_legacy_network_layer", false));
	std::optional<VPasswordFileUsers> fileUsers;
	std::optional<VStructureUsers> structureUsers;
	if (!inOptions.fUsersFile.empty()) {
		fileUsers.emplace(inOptions.fUsersFile);
		if (fileUsers->GetReadState() != EPasswordFileRead::kRead) {
			std::cerr << "qzserver: cannot read the users of " << inOptions.fUsersFile << " (missing, unreadable, or readable by others than its owner)\n";
			return 1;
		}
	} else if (VSecurityManager* manager = ioDatabase.GetSecurityManager()) {
		structureUsers.emplace(*manager);
	} else {
		std::cerr << "qzserver: the structure's users and groups cannot be read\n";
		return 1;
	}
	IServerPasswords& passwords = fileUsers ? static_cast<IServerPasswords&>(*fileUsers) : *structureUsers;
	std::filesystem::path folder = inOptions.fIdentityFolder.empty() ? std::filesystem::path(inOptions.fFiles[0]).parent_path() / "Server Identity" : std::filesystem::path(inOptions.fIdentityFolder);
	std::error_code ignored;
	std::filesystem::create_directories(folder, ignored);
	std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
	std::string certificate = (folder / "cert.pem").string();
	std::string key = (folder / "key.pem").string();
	if (EnsureServerIdentityFiles(certificate, key) != VE_OK || server.SetTLSMaterial(ReadWholeFile(certificate), ReadWholeFile(key)) != VE_OK) {
		std::cerr << "qzserver: cannot make or load the TLS identity in " << folder.string() << "\n";
		return 1;
	}

	SetAllowDenyEntries(inOptions.fAccessRules.empty() ? ioDatabase.GetAccessRules() : inOptions.fAccessRules);
	// The request log, in "Logs" beside the structure, which the database parameters start.
	const std::string logsFolder = (std::filesystem::path(inOptions.fFiles[0]).parent_path() / "Logs").string();
	VRequestLogger requestLog(logsFolder);
	StServiceInstaller<IRequestLogControl> requestLogControl(RequestLogControlSlot(), &requestLog);
	RunDatabaseMethod(&ioDatabase, inProcess, kOnServerStartupMethod);

	VQzServerSettings settings;
	VString name;
	ioDatabase.GetName(name, true);
	settings.fDatabaseName = name.ToUTF8();
	CPseudoResDBQz* store = ioDatabase.GetStructureContainer();
	if (store && store->GetFile()) {
		VString fileName;
		store->GetFile()->GetName(fileName);
		settings.fStructureFileName = fileName.ToUTF8();
	}
	settings.fDatabaseUUID = ioDatabase.GetInstanceUUID();
	settings.fMaxSleepSeconds = inOptions.fSleepTimeoutSeconds;
	// A built server serves the clients of its application's build and range only.
	VApplicationBuildInfo build;
	GetApplicationBuildInfo(build);
	settings.fBaseVersion = build.fCurrentVersion;
	settings.fMinBaseVersion = build.fMinVersion;
	settings.fMaxBaseVersion = build.fMaxVersion;
	settings.fEngineSignature = build.fHardLink.ToUTF8();
	// Single sign-on: the database's "com.qz/server/network/sso" settings ("authenticate" and
	// "service_principal_name"), or the command line's principal.
	const VValueBag* databaseSettings = ioDatabase.GetSettings();
	if (const VValueBag* sso = databaseSettings ? databaseSettings->GetUniqueElementByPath(VString("com.qz/server/network/sso")) : nullptr) {
		VString principal;
		sso->GetString("service_principal_name", principal);
		settings.fSignOnAuthenticate = sso->GetBoolOrDefault("authenticate", false);
		settings.fSignOnServicePrincipal = principal.ToUTF8();
	}
	if (!inOptions.fSignOnPrincipal.empty()) {
		settings.fSignOnAuthenticate = true;
		settings.fSignOnServicePrincipal = inOptions.fSignOnPrincipal;
	}
	if (VFile* data = ioDatabase.GetDataFile()) {
		VString path;
		data->GetPath(path);
		settings.fDataFilePath = path.ToUTF8();
	}
	server.SetServedApplication(settings, passwords);
	server.SetResourceStore(store);
	// The folders its clients copy: the Resources folder and the form descriptions beside the
	// structure, each with the archives of its items in its own "Cache", and the plug-in,
	// component and extras folders that exist at the start.
	VSpecialFolders folders;
	std::filesystem::path structureFolder = std::filesystem::path(inOptions.fFiles[0]).parent_path();
	std::filesystem::path resources = structureFolder / "Resources";
	folders.SetFolder(kFolderKindResources, resources.string());
	folders.SetFolder(kFolderKindResourcesCache, (resources / "Cache").string());
	folders.SetFolder(kFolderKindForms, (structureFolder / "Forms").string());
	folders.SetFolder(kFolderKindFormsCache, (structureFolder / "Forms" / "Cache").string());
	for (int32_t kind : GetClientSyncedFolderKinds()) {
		if (kind == kFolderKindForms)
			continue;
		VString path;
		GetSpecialFolderPath(&ioDatabase, path, kind, false, FPS_POSIX);
		if (path.IsEmpty())
			continue;
		folders.SetFolder(kind, path.ToUTF8());
		if (int32_t cacheKind = GetFolderCacheKind(kind); cacheKind > 0) {
			GetSpecialFolderPath(&ioDatabase, path, cacheKind, true, FPS_POSIX);
			if (!path.IsEmpty())
				folders.SetFolder(cacheKind, path.ToUTF8());
		}
	}
	// The clients' upgrade ("UpgradeQzClient" beside the program), which clients of other
	// builds fetch before their login.
	{
		VString path;
		GetSpecialFolderPath(&ioDatabase, path, kUpgradeFolderKind, false, FPS_POSIX);
		if (!path.IsEmpty())
			folders.SetFolder(kUpgradeFolderKind, path.ToUTF8());
	}
	server.SetSpecialFolders(&folders);
	server.SetJournalBase(ioDatabase.GetEngineDatabase());
	server.SetEngineBase(ioDatabase.GetEngineDatabase());
	server.SetDesignLockManager(ioDatabase.GetUserLockManager());
	server.SetRequestLogger(&requestLog);
	if (server.Start() != VE_OK) {
		std::cerr << "qzserver: cannot listen on " << inOptions.fListenIP << ":" << inOptions.fPort << "\n";
		return 1;
	}
	VDiscoveryResponder discovery;
	// The publication is withdrawn while the server takes no new clients (a shutdown's
	// countdown, an administrator's stop).
	discovery.AnswerOnlyWhile([&server] { return server.IsListening(); });
	if (!inOptions.fPublishedName.empty()) {
		if (discovery.Start("0.0.0.0", uint16_t(inOptions.fDiscoveryPort), inOptions.fPublishedName) != VE_OK) {
			std::cerr << "qzserver: cannot answer discovery on UDP port " << inOptions.fDiscoveryPort << "\n";
			return 1;
		}
	}
	// The housekeeping of the open database runs beside the server, started before the server
	// says it listens.
	VQzControllerTask::StartControllerTask();
	VQzControllerTask::StartConnectionLoop();
	// The administration monitor measures the server in this task, while administrators
	// watch it. Its first step starts it before the server says it listens: an administrator
	// who registers as soon as it reads that line finds it started (a registration that comes
	// before the start is not kept, and the monitor would stop for lack of clients).
	GetMonitor()->SetServerUsers(&server.GetUsers());
	VMonitorServerAccess monitorServer(server, &requestLog);
	GetMonitor()->SetServer(&monitorServer);
	StartMonitorForDatabase(&ioDatabase);
	RunMonitorStep();
	std::cout << "listening on " << VNetAddress(inOptions.fListenIP, server.GetPort()).GetText() << std::endl;
	std::cout << "certificate sha256 " << GetCertificateFileSHA256(certificate) << std::endl;
	ReportServiceRunning("listening on " + VNetAddress(inOptions.fListenIP, server.GetPort()).GetText());
	// The server's user interface, in a process of its own, hears that the database opened
	// once it listens to the application's signals: the administration window opens then
	// when the database's settings say so.
	VQzServerInterfaceHost interfaceHost(server, ioDatabase, inOptions.fFiles[0], inOptions);
	VRefPtr<VQzServerUserInterface> userInterface(VQzServerUserInterface::CreateServerUserInterface(interfaceHost, GetMonitor()), false);
	if (userInterface && userInterface->WaitUntilReady(kInterfaceReadyMilliseconds))
		userInterface->SetCurrentDatabase(&ioDatabase);
	GetDatabaseOpenedSignal().Trigger();
	while (!sStopRequested.load()) {
		server.RunIdleTurn();
		if (!inOptions.fStatusFile.empty())
			WriteStatusFile(inOptions.fStatusFile, server.GetStatusJSON());
		if (server.TakeFinishedShutdown(outRestart))
			break;
		for (int i = 0; i < 10 && !sStopRequested.load(); ++i) {
			RunMonitorStep();
			VTask::Sleep(100);
		}
	}
	// The database closes: the interface cancels its shutdown dialog, closes the window and
	// forgets the database before it goes.
	VRefPtr<VDatabaseStartupParameters> reopen;
	if (outRestart && !outRestart->fNewDataFile.empty()) {
		reopen = VRefPtr<VDatabaseStartupParameters>(new VDatabaseStartupParameters, false);
		VRefPtr<VFile> data(new VFile(TextOf(outRestart->fNewDataFile)), false);
		reopen->SetDataFile(data.Get(), !data->Exists());
	}
	bool proceed = true;
	VRefPtr<VValueBag> closingSettings(databaseSettings ? databaseSettings->Clone() : new VValueBag, false);
	GetDatabaseClosingSignal().Trigger(closingSettings, reopen, &proceed);
	if (userInterface)
		userInterface->Stop();
	VQzControllerTask::StopConnectionLoop();
	server.Stop();
	GetMonitor()->SetServer(nullptr);
	ReleaseMonitor();
	RunDatabaseMethod(&ioDatabase, inProcess, kOnServerShutdownMethod);
	FinishServerProcesses(server);
	return 0;
}

// What the server process is given: its server and the start-up it serves.
class VQzServer_TaskParameters final : public IRefCountable {
public:
	VQzServer_TaskParameters(VQzServer& inServer, VServerStartup& inStartup)
		: fServer(&inServer)
		, fStartup(inStartup)
	{}

	const VRefPtr<VQzServer> fServer;
	VServerStartup& fStartup;
};

// The server process: opens the application and serves it until its server stops; a restart
// asked meanwhile names the data file the next server opens, once this one closed it.
void RunServerProcess(VQzTask* inProcess, IRefCountable* inParameters)
{
	auto& parameters = static_cast<VQzServer_TaskParameters&>(*inParameters);
	VQzServer& server = *parameters.fServer;
	VServerStartup& startup = parameters.fStartup;
	std::optional<VServerRestart>& restart = startup.fRestart;
	restart.reset();
	sWORD openStatus = 0;
	if (server.OpenServedDatabase(&startup.fParameters, openStatus))
		startup.fStatus = Serve(server, *server.GetOpenedDatabase(), inProcess, startup.fOptions, restart);
	else
		std::cerr << "qzserver: cannot open " << startup.fOptions.fFiles[0] << "\n";
	ProcessContextsSlot().Get().CloseContexts(inProcess);
	server.CloseServedDatabase();
	if (restart && restart->fMakeDataFile)
		restart->fNewDataFile = restart->fMakeDataFile();
	if (restart && !restart->fNewDataFile.empty()) {
		VRefPtr<VFile> data(new VFile(TextOf(restart->fNewDataFile)), false);
		startup.fParameters.SetDataFile(data.Get(), !data->Exists());
	}
	server.SetRunning(false);
}

} // namespace

bool StartServerProcess(VQzServer& ioServer, VServerStartup& ioStartup)
{
	VRefPtr<VQzServer_TaskParameters> parameters(new VQzServer_TaskParameters(ioServer, ioStartup), false);
	// Running from now: the program waits for the process, which may not have had a turn yet.
	ioServer.SetRunning(true);
	const sLONG process = NewLanguageProcess(&RunServerProcess, 8 * 1024 * 1024, VString("Application process"), kApplicationProcessType, 0, parameters.Get());
	if (process <= 0)
		ioServer.SetRunning(false);
	return process > 0;
}

VRefPtr<VQzServer> CreateServer(VServerStartup& ioStartup)
{
	VQzServerSettings settings;
	settings.fListenIP = ioStartup.fOptions.fListenIP;
	settings.fPort = uint16_t(ioStartup.fOptions.fPort);
	VRefPtr<VQzServer> server(new VQzServer(settings, &sAccessFilter), false);
	if (!StartServerProcess(*server, ioStartup))
		return nullptr;
	return server;
}

bool VQzServerApplication::StartServer(VServerStartup& ioStartup)
{
	if (sServer && sServer->IsRunning())
		return false;
	sServer = nullptr;
	sServer = CreateServer(ioStartup);
	return bool(sServer);
}

VQzServer* VQzServerApplication::GetServer()
{
	return sServer.Get();
}

const char* VQzServerApplication::GetUsage()
{
	return "usage: qzserver APP.QzB [DATA] [options]\n"
		   "       qzserver --install-service|--remove-service APP.QzB [DATA] [options] [--unit-folder DIR]\n"
		   "\n"
		   "Serves the application APP.QzB (with its data file DATA) to its clients.\n"
		   "\n"
		   "  --listen ADDRESS:PORT      numeric address and port to listen on (127.0.0.1:19813; port 0: any free one)\n"
		   "  --users FILE               password file of the users who log in (the structure's users without one)\n"
		   "  --identity DIR             folder of the server's certificate and key (\"Server Identity\" beside APP.QzB)\n"
		   "  --status-file FILE         JSON file kept with the server's users and processes\n"
		   "  --access-rule +P|-P        allow (+) or deny (-) client addresses matching P; repeatable, in order\n"
		   "  --sleep-timeout SECONDS    how long a sleeping client is kept (172800)\n"
		   "  --publish NAME             answer clients' discovery as NAME\n"
		   "  --discovery-port PORT      UDP port of the discovery answers (19813)\n"
		   "  --sign-on PRINCIPAL        clients sign on by Kerberos toward PRINCIPAL before their login\n"
		   "  -s APP.QzB                 run as the service of APP.QzB\n"
		   "  --install-service          write and enable the service unit that runs this command line\n"
		   "  --remove-service           disable and delete that service unit\n"
		   "  --unit-folder DIR          folder of the service unit (systemd's system units as root, else the user's)\n"
		   "  -h, --help                 print this help and exit\n";
}

bool VQzServerApplication::ParseArguments(const std::vector<std::string>& inArgs, Options& outOptions, std::string& outError)
{
	outOptions = Options();
	for (size_t i = 0; i < inArgs.size(); ++i) {
		const std::string& argument = inArgs[i];
		bool hasValue = i + 1 < inArgs.size();
		if (!hasValue)
			for (const auto& [option, value] : kValuedOptions)
				if (argument == option) {
					outError = argument + " takes " + std::string(value) + " (qzserver --help lists them)";
					return false;
				}
		if (argument == "--help" || argument == "-h") {
			outOptions.fHelp = true;
		} else if (argument == "--listen" && hasValue) {
			std::string host;
			int32_t port = -1;
			if (!ParseTransportAddress(inArgs[++i], host, port) || port < 0 || !VNetAddress(host, port).IsValid()) {
				outError = "--listen takes a numeric ADDRESS:PORT";
				return false;
			}
			outOptions.fListenIP = host;
			outOptions.fPort = port;
		} else if (argument == "--users" && hasValue) {
			outOptions.fUsersFile = inArgs[++i];
		} else if (argument == "--identity" && hasValue) {
			outOptions.fIdentityFolder = inArgs[++i];
		} else if (argument == "--access-rule" && hasValue) {
			const std::string& rule = inArgs[++i];
			if (rule.size() < 2 || (rule[0] != '+' && rule[0] != '-')) {
				outError = "--access-rule takes +PATTERN or -PATTERN";
				return false;
			}
			outOptions.fAccessRules.push_back(rule);
		} else if (argument == "--status-file" && hasValue) {
			outOptions.fStatusFile = inArgs[++i];
		} else if (argument == "--publish" && hasValue) {
			outOptions.fPublishedName = inArgs[++i];
		} else if (argument == "--discovery-port" && hasValue) {
			const std::string& text = inArgs[++i];
			char* end = nullptr;
			long port = std::strtol(text.c_str(), &end, 10);
			if (text.empty() || *end != '\0' || port < 0 || port > 65535) {
				outError = "--discovery-port takes a port number";
				return false;
			}
			outOptions.fDiscoveryPort = int(port);
		} else if (argument == "-s" && hasValue) {
			outOptions.fServiceMode = true;
			outOptions.fFiles.push_back(inArgs[++i]);
		} else if (argument == "--install-service" || argument == "--remove-service") {
			using EServiceAction = Options::EServiceAction;
			const EServiceAction action = argument == "--install-service" ? EServiceAction::kInstall : EServiceAction::kRemove;
			if (outOptions.fServiceAction != EServiceAction::kNone && outOptions.fServiceAction != action) {
				outError = "--install-service and --remove-service exclude each other";
				return false;
			}
			outOptions.fServiceAction = action;
		} else if (argument == "--sign-on" && hasValue) {
			outOptions.fSignOnPrincipal = inArgs[++i];
			if (outOptions.fSignOnPrincipal.empty()) {
				outError = "--sign-on takes a service principal";
				return false;
			}
		} else if (argument == "--unit-folder" && hasValue) {
			outOptions.fUnitFolder = inArgs[++i];
		} else if (argument == "--sleep-timeout" && hasValue) {
			const std::string& text = inArgs[++i];
			char* end = nullptr;
			unsigned long seconds = std::strtoul(text.c_str(), &end, 10);
			if (text.empty() || *end != '\0' || text[0] == '-' || seconds > 10u * 365 * 86400) {
				outError = "--sleep-timeout takes a number of seconds";
				return false;
			}
			outOptions.fSleepTimeoutSeconds = unsigned(seconds);
		} else if (argument.size() > 1 && argument[0] == '-') {
			outError = "unknown option " + argument + " (qzserver --help lists them)";
			return false;
		} else {
			outOptions.fFiles.push_back(argument);
		}
	}
	// Help asked with options that are all known needs no application.
	if (outOptions.fHelp)
		return true;
	if (outOptions.fServiceMode && outOptions.fServiceAction != Options::EServiceAction::kNone) {
		outError = "-s runs the service; it does not install or remove one";
		return false;
	}
	if (outOptions.fFiles.empty() || outOptions.fFiles.size() > 2) {
		outError = "usage: qzserver APP.QzB [DATA] [options] (qzserver --help lists them)";
		return false;
	}
	return true;
}

int VQzServerApplication::Run(const Options& inOptions)
{
	// SIGTERM and SIGINT are taken by one thread, which asks the server to stop.
	sigset_t signals;
	sigemptyset(&signals);
	sigaddset(&signals, SIGTERM);
	sigaddset(&signals, SIGINT);
	pthread_sigmask(SIG_BLOCK, &signals, nullptr);
	std::signal(SIGPIPE, SIG_IGN);
	std::thread waiter([signals] {
		int received = 0;
		sigwait(&signals, &received);
		sStopRequested.store(true);
		ReportServiceStopping("stopping");
		if (VQzScheduler* scheduler = VQzScheduler::Get())
			scheduler->WakeMainTask();
	});

	VProcess program;
	VRefPtr<VServerLog> log(new VServerLog, false);
	program.SetLogger(log.Get());
	program.SetProductName(VString(kQzProductName));
	program.SetProductFolderName(VString("qz"));
	int status = 1;
	if (!StartRuntime()) {
		std::cerr << "qzserver: cannot start the language (grammar file or texts missing)\n";
	} else {
		VNewStructureResources::Install();
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		VRefPtr<VFile> structure(new VFile(TextOf(inOptions.fFiles[0])), false);
		parameters->SetStructureFile(structure.Get(), false);
		if (inOptions.fFiles.size() == 2) {
			VRefPtr<VFile> data(new VFile(TextOf(inOptions.fFiles[1])), false);
			parameters->SetDataFile(data.Get(), !data->Exists());
		}
		// The desk of the user interface's windows: the display's with QZ_DISPLAY=sdl, else a
		// headless screen.
		VWindowMgr& desk = VWindowMgr::Get();
		VString noDisplay;
		desk.StartBackend(&noDisplay);
		if (desk.GetScreens().empty())
			desk.SetScreens({ VRect::FromSize(0, 0, 1280, 1024) });
		VQzWindowManager windows;
		VQzWindowManager::SetApplicationManager(&windows);
		(void)InstallShellTraps();
		VI_Manager::Create();
		VRefPtr<VHeadlessEventSource> events(new VPaneEventSource, false);
		VQzTaskManager manager;
		VQzTaskManager::Set(&manager);
		VQzScheduler::InstallMainTaskScheduler(events.Get());
		// A server for each opening: a restart (another data file) makes the next one once the
		// last one's process closed the application.
		VServerStartup startup{ *parameters, inOptions };
		do {
			if (!StartServer(startup)) {
				std::cerr << "qzserver: cannot start process 1\n";
				break;
			}
			VQzScheduler::Get()->RunWhile([] { return GetServer()->IsRunning(); });
			status = startup.fStatus;
		} while (startup.fRestart && !sStopRequested.load());
		sServer = nullptr;
		VQzControllerTask::KillControllerTask(30000);
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
		VQzScheduler::RemoveMainTaskScheduler();
		VQzTaskManager::Set(nullptr);
		VI_Manager::Destroy();
		RemoveShellTraps();
		VQzWindowManager::SetApplicationManager(nullptr);
	}
	if (!sStopRequested.load())
		pthread_kill(waiter.native_handle(), SIGTERM);
	waiter.join();
	ReportServiceStopped();
	return status;
}

int VQzServerApplication::Main(int argc, char** argv)
{
	std::vector<std::string> arguments(argv + 1, argv + argc);
	(void)PreInitServiceSupport(arguments);
	Options options;
	std::string error;
	if (!ParseArguments(arguments, options, error)) {
		std::cerr << "qzserver: " << error << "\n";
		return 2;
	}
	if (options.fHelp) {
		std::cout << GetUsage();
		return 0;
	}
	if (options.fServiceAction != Options::EServiceAction::kNone)
		return RunServiceAction(options);
	return Run(options);
}
