/*
 * Starts, stops and describes the application's one web server. Start loads the settings, builds a
 * fresh project of the HTTP library, gives it its handlers and opens the listening; Stop ends the
 * sessions and the project, and lets go of the project when asked to detach. fLock guards the
 * project in Start, Stop and the state queries, while the started flag is atomic and also follows
 * the project's signals through the main task. Start also launches the creation of missing DH
 * parameters in a task of its own, and puts a default index page in a web folder that does not
 * exist yet. The free functions at the end lead to the single instance.
 */
#include "web/server/VWebServer.h"

#include "database/application/VQzDatabase.h"
#include "network/server/VLangCommandHandler.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VTask.h"
#include "platform/base/VFile.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VTextConverters.h"
#include "platform/win/EventLog.h"
#include "platform/wire/SslFramework.h"
#include "platform/wire/http/HTTPDigest.h"
#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "platform/wire/http/VHTTPServerProjectSettings.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"
#include "web/auth/VDigestAuthentification.h"
#include "web/auth/VQzAuthenticationManager.h"
#include "web/processes/VQzWebSessionManager.h"
#include "web/server/VQzURLHTTPRequestHandler.h"
#include "web/soap/VSOAPRequestHandler.h"
#include "web/server/VWebSettings.h"
#include "web/server/WebServerState.h"

#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <ifaddrs.h>
#include <netinet/in.h>

using namespace ulmo;

namespace {

// Start installs this object's address in the digest slot and a detaching Stop takes it out. Being
// static, it stays valid from one project to the next.
VDigestNonceSource sNonceSource;

// The event log's codes of a start and a stop (success entries).
constexpr uint32_t kWebServerStartedEvent = 3;
constexpr uint32_t kWebServerStoppedEvent = 4;

// The machine's interface addresses of one family, as texts.
std::vector<std::string> InterfaceAddresses(int inFamily)
{
	std::vector<std::string> addresses;
	ifaddrs* list = nullptr;
	// On failure the list is empty, so a specific listening address is then taken as not belonging
	// to this machine.
	if (getifaddrs(&list) != 0)
		return addresses;
	for (ifaddrs* item = list; item; item = item->ifa_next) {
		// An interface can be listed without an address, so the pointer is tested before the
		// family is read.
		if (!item->ifa_addr || item->ifa_addr->sa_family != inFamily)
			continue;
		char text[INET6_ADDRSTRLEN] = {};
		// The address bytes lie at different places in the IPv4 and IPv6 structures, so the cast
		// must follow the family.
		const void* bytes = inFamily == AF_INET ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(item->ifa_addr)->sin_addr) : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(item->ifa_addr)->sin6_addr);
		if (inet_ntop(inFamily, bytes, text, sizeof(text)))
			addresses.emplace_back(text);
	}
	freeifaddrs(list);
	return addresses;
}

// The addresses that mean every interface, compared as text in these three spellings.
bool IsAnyAddress(const std::string& inAddress) { return inAddress == "0.0.0.0" || inAddress == "::" || inAddress == "0:0:0:0:0:0:0:0"; }

VString Text(const std::string& inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8);
	return text;
}

} // namespace

// An empty or "any" address needs no interface of its own. Another one must equal, character for
// character, the text inet_ntop writes for an interface of this machine.
bool IsServableListeningAddress(const std::string& inAddress)
{
	if (inAddress.empty() || IsAnyAddress(inAddress))
		return true;
	for (int family : { AF_INET, AF_INET6 })
		for (const std::string& address : InterfaceAddresses(family))
			if (address == inAddress)
				return true;
	return false;
}

// Reads the limit from a resource of the database, number -101 for a remote application and -1
// otherwise. Without a container, a resource or at least four bytes in it, the answer is
// 2147483647, the largest sLONG, which amounts to no limit.
sLONG ReadMaxRequestResource(VQzDatabase& inDatabase)
{
	CPseudoResContainer* resources = inDatabase.GetResourceContainer();
	if (!resources)
		return 2147483647;
	int16_t error = 0;
	MemHandle handle = resources->GetResource(MakeOsType("rmax"), inDatabase.IsApplicationRemote() ? -101 : -1, &error);
	if (!handle)
		return 2147483647;
	sLONG value = 2147483647;
	// The container keeps the handle: it is read, not disposed.
	if (GetMemHandleSize(handle) >= 4)
		std::memcpy(&value, *handle, sizeof(value)); // the machine's byte order, as resources hold numbers
	return value;
}

VWebServer& VWebServer::Get()
{
	static VWebServer server;
	return server;
}

void VWebServer::Init()
{
	(void)GetHTTPServerComponent();
	VWebSettings::Get().ResetAll();
}

void VWebServer::SetListenOverride(const std::string& inAddress, sLONG inPort, sLONG inSecurePort)
{
	StLocker<VCriticalSection> lock(fLock);
	fOverrideAddress = inAddress;
	fOverridePort = inAddress.empty() ? -1 : inPort;
	fOverrideSecurePort = inAddress.empty() ? -1 : inSecurePort;
}

namespace {

constexpr sLONG kDHParamsBits = 2048;

// The certificates folder's three files.
struct TLSFiles {
	std::filesystem::path fCert, fKey, fDHParams;
};

// Empty paths without a certificates folder (no database).
TLSFiles CertificateFiles()
{
	const std::string folder = VWebSettings::Get().GetCertificatesFolderPath().ToUTF8();
	if (folder.empty())
		return {};
	const std::filesystem::path path(folder);
	return { path / "cert.pem", path / "key.pem", path / "dhparams.pem" };
}

// The error code version does not throw: a missing or unreachable path is simply not a file.
bool IsTLSFile(const std::filesystem::path& inPath)
{
	std::error_code ec;
	return !inPath.empty() && std::filesystem::is_regular_file(inPath, ec);
}

std::string ReadTLSFile(const std::filesystem::path& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	std::ostringstream out;
	out << in.rdbuf();
	// A file that cannot be opened gives an empty text.
	return in ? out.str() : std::string();
}

// Writes the parameters beside the file, then moves them over it: a reader never sees half
// a file, and a failure leaves the old one.
bool ReplaceTLSFile(const std::filesystem::path& inPath, const std::string& inText)
{
	// The temporary file lies in the same folder, "dhparams.pem.new" for "dhparams.pem", so the
	// rename stays within one file system and replaces the target in one step.
	const std::filesystem::path temporary = inPath.string() + ".new";
	{
		std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
		out << inText;
		// The flush brings out a write error, such as a full disk, before the old file is touched.
		// The inner block closes the stream before the rename.
		if (!out.flush())
			return false;
	}
	std::error_code ec;
	std::filesystem::rename(temporary, inPath, ec);
	if (ec)
		std::filesystem::remove(temporary, ec);
	return !ec;
}

} // namespace

// The project's own state reaches the started flag through the main task: a stop the library
// makes by itself shows in the status as one asked for.
void VWebServer::ConnectStateSignals()
{
	if (!fProject)
		return;
	// The flag follows the project's state as it is when the main task gets to it, and only
	// while the project is still this server's (a message may come after a restart).
	VRefPtr<IHTTPServerProject> project = fProject;
	// The closure holds its own reference, so the project still exists when the main task runs it.
	// No connection left on the signal means that DisconnectStateSignals has run and this project
	// no longer speaks for the server.
	auto follow = [this, project] {
		if (project->GetProcessingStartedSignal().CountConnections() == 0)
			return;
		SetStarted(project->IsProcessing());
	};
	fProject->GetProcessingStartedSignal().Connect(this, VTask::GetMain(), follow);
	fProject->GetProcessingStoppedSignal().Connect(this, VTask::GetMain(), follow);
}

// The exchange returns the former value, so a signal is triggered only on a real change. Start and
// the main task may both report the same state, and listeners hear of it once.
void VWebServer::SetStarted(bool inStarted)
{
	if (fStarted.exchange(inStarted) == inStarted)
		return;
	(inStarted ? fStartedSignal : fStoppedSignal).Trigger();
}

// Called before fProject is replaced or dropped, so that messages still waiting in the main task
// leave the flag alone.
void VWebServer::DisconnectStateSignals()
{
	if (!fProject)
		return;
	fProject->GetProcessingStartedSignal().Disconnect(this);
	fProject->GetProcessingStoppedSignal().Disconnect(this);
}

void VWebServer::CreateDefaultIndexPage(const std::string& inWebFolder, const VString& inIndexPageName)
{
	namespace fs = std::filesystem;
	if (inWebFolder.empty() || inIndexPageName.IsEmpty())
		return;
	const std::string name = inIndexPageName.ToUTF8();
	// The page's name is a file of the folder, never a way out of it.
	if (name.find('/') != std::string::npos || name == "." || name == "..")
		return;
	std::error_code ec;
	const fs::path folder(inWebFolder);
	// A folder that exists is the application's own, even empty.
	if (fs::exists(folder, ec))
		return;
	// create_directories also returns false when the folder already exists, for example when
	// another process has just made it, so the second test accepts that case.
	if (!fs::create_directories(folder, ec) && !fs::is_directory(folder, ec))
		return;
	const fs::path page = folder / name;
	if (fs::exists(page, ec))
		return;
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	// The host database's localization comes first, then the application's.
	VQzLocalizationManager* localization = database && database->GetLocalizationManager() ? database->GetLocalizationManager() : GetApplicationLocalizationManager();
	if (!localization)
		return;
	VString code;
	if (!VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(localization->GetDialectCode(), code))
		code = VString("en-US");
	// For the dialect code "fr-FR" the file is "WebFolderDefaultIndexfr-FR.html"; when there is
	// none, the "en-US" page takes its place.
	VString fileName("WebFolderDefaultIndex");
	fileName += code;
	fileName += VString(".html");
	VRefPtr<VFile> file(localization->RetainLocalizedFile(fileName), false);
	if (!file)
		file.Adopt(localization->RetainLocalizedFile(VString("WebFolderDefaultIndexen-US.html")));
	if (!file)
		return;
	VString source;
	file->GetPath(source);
	// Without an overwrite option copy_file leaves an existing page alone. An error stays in ec:
	// the server runs without the page.
	fs::copy_file(fs::path(source.ToUTF8()), page, ec);
}

// Creates the parameters in the background when the certificate and the key are present but the
// parameters file is not. Start calls this with fLock held and does not wait for the result.
void VWebServer::CreateDHParamsIfNeeded()
{
	if (!VWebSettings::Get().GetHTTPSEnabled())
		return;
	const TLSFiles files = CertificateFiles();
	if (!IsTLSFile(files.fCert) || !IsTLSFile(files.fKey) || IsTLSFile(files.fDHParams))
		return;
	// One search at a time.
	if (fDHParamsTask && fDHParamsTask->GetState() != TS_DEAD)
		return;
	// The task gets a copy of the path and uses no member of the server.
	const std::filesystem::path target = files.fDHParams;
	fDHParamsTask.Adopt(new VTask(0, eTaskStylePreemptive, [target](VTask* inTask) -> sLONG {
		if (inTask->IsDying())
			return 0;
		std::string parameters;
		// The order matters: the parameters are generated, checked, made the default for TLS and
		// only then written. A failure before that writes nothing, so a later start tries again.
		// The callback lets a dying task give up the long search.
		if (SslFramework::GenerateDHparams(kDHParamsBits, 2, parameters, [inTask] { return !inTask->IsDying(); }) == VE_OK && SslFramework::CheckDHparams(parameters) && SslFramework::SetDefaultDHparams(parameters) == VE_OK)
			(void)ReplaceTLSFile(target, parameters);
		return 0;
	}));
	fDHParamsTask->SetName(VString("DHparam creation task"));
	// A task that could not run is forgotten, so that it does not stand in the way of the next
	// attempt.
	if (!fDHParamsTask->Run())
		fDHParamsTask = nullptr;
}

void VWebServer::StopDHParamsCreation(sLONG inMilliseconds)
{
	// The local reference keeps the task alive during the wait, which lasts at most the given
	// time.
	VRefPtr<VTask> task = fDHParamsTask;
	if (!task)
		return;
	task->Kill();
	(void)task->WaitForDeath(inMilliseconds);
}

// The localized message of an error code: "ERR_" with the component's four characters, "_"
// and the number (ERR_HTTP_1029); empty when the localization has none.
static VString StartErrorMessage(VError inError)
{
	// The component is four characters packed into 32 bits, the first in the highest byte:
	// 0x48545450 gives "H", "T", "T", "P", and with the number 1029 the key is "ERR_HTTP_1029".
	const uLONG component = uLONG(ERRCODE_FROM_VERROR(inError));
	char key[32];
	std::snprintf(key, sizeof(key), "ERR_%c%c%c%c_%d", char(component >> 24), char(component >> 16), char(component >> 8), char(component), int(NATIVE_ERRCODE_FROM_VERROR(inError)));
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	VQzLocalizationManager* localization = database && database->GetLocalizationManager() ? database->GetLocalizationManager() : GetApplicationLocalizationManager();
	VString message;
	if (!localization || !localization->GetXliffString(VString(key), message))
		message.Clear();
	return message;
}

// Each case has its own values for ^0 and ^1: the address, the two ports, or the application's
// name and the structure's path. An English text serves when the localization has none.
void VWebServer::ReportWebServerStartError(VError inError, const VString& inApplicationName, const VString& inAddress, sLONG inHTTPPort, sLONG inHTTPSPort)
{
	VString message = StartErrorMessage(inError);
	VErrorBase* error = nullptr;
	if (inError == VE_HTTP_ADDRESS_NOT_LOCAL) {
		if (message.IsEmpty())
			message = VString("The web server cannot listen on ^0: it is not an address of this machine.");
		error = new VErrorQz_Web(inError, message, inAddress);
	} else if (inError == VE_HTTP_PORT_IN_USE) {
		if (message.IsEmpty())
			message = VString("The web server cannot listen: the HTTP port ^0 or the HTTPS port ^1 is in use.");
		error = new VErrorQz_Web(inError, message, VString::Printf("%d", int(inHTTPPort)), VString::Printf("%d", int(inHTTPSPort)));
	} else {
		VString path;
		if (VQzDatabase* database = VQzDatabase::GetHostDatabase())
			path = database->GetStructureFilePath();
		if (message.IsEmpty())
			message = VString("The web server of ^0 (^1) could not start.");
		error = new VErrorQz_Web(inError, message, inApplicationName, path);
	}
	// With a language context the error is pushed as a runtime error of that context; without one,
	// as at a start outside a process, it is pushed quietly.
	VQzTask* process = GetCurrentProcessContext();
	VDBLanguageContext* context = process ? process->GetLanguageContext() : nullptr;
	if (context)
		(void)PushRuntimeError(context, error, false);
	else
		(void)PushErrorQuietly(error);
}

// Returns whether the server runs at the end. A server already started answers true at once,
// without reading the settings again.
bool VWebServer::Start(bool inAutomatic)
{
	if (fStarted.load())
		return true;
	// A call that finds the lock taken does not wait but answers with the flag as it is, so false
	// can also mean that another start is still under way.
	if (!fLock.TryToLock())
		return fStarted.load();
	fStartedAutomatically = inAutomatic;
	VWebSettings& settings = VWebSettings::Get();
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	VString name;
	// The settings are read again at each start, so changes made in the database since the last
	// one count. Without a host database the present ones stay.
	if (database) {
		database->GetName(name);
		settings.LoadFromDatabaseSettings(database->GetSettings(), nullptr, ReadMaxRequestResource(*database));
	}
	if (settings.GetPreemptive())
		settings.SetPreemptive(false);
	// The HTTP port decides for the address as well: with an override port of 8080 both come from
	// SetListenOverride, with -1 both come from the settings.
	const std::string address = fOverridePort >= 0 ? fOverrideAddress : settings.GetIPAddressToListen().ToUTF8();
	const sLONG port = fOverridePort >= 0 ? fOverridePort : settings.GetPortID(false);
	const sLONG securePort = fOverrideSecurePort >= 0 ? fOverrideSecurePort : settings.GetHTTPSPortID();

	// With neither HTTP nor HTTPS enabled nothing is built, and the answer is the unchanged flag.
	if (settings.GetHTTPEnabled() || settings.GetHTTPSEnabled()) {
		// A Stop without detach leaves its project here. Its signals are cut first, so that its
		// end cannot change the flag of the new one, and its threads are joined before it is
		// replaced.
		if (fProject) {
			DisconnectStateSignals();
			fProject->StopProcessing();
			fProject->WaitForStop();
		}
		fProject.Adopt(GetHTTPServerComponent()->NewHTTPServerProject());
		// Connected before StartProcessing, so that the project's first signal is heard too.
		ConnectStateSignals();
		CreateDHParamsIfNeeded();
		settings.ApplyToProject(fProject.Get());
		// The override comes after ApplyToProject, which would otherwise put the settings' address
		// and ports over it.
		if (fOverridePort >= 0)
			fProject->GetSettings().Change([&](VHTTPServerProjectSettings::Values& ioValues) {
				ioValues.fListeningAddress = address;
				ioValues.fPort = port;
				ioValues.fHTTPSPort = securePort;
			});
		settings.SetProject(fProject.Get());
		VRefPtr<VQzURLHTTPRequestHandler> handler(new VQzURLHTTPRequestHandler, false);
		VRefPtr<VQzAuthenticationManager> authentication(new VQzAuthenticationManager, false);
		VRefPtr<VQzErrorProcessingHandler> errors(new VQzErrorProcessingHandler, false);
		fProject->AddRequestHandler(handler.Get());
		VRefPtr<VSOAPRequestHandler> soap(new VSOAPRequestHandler, false);
		fProject->AddRequestHandler(soap.Get());
		VRefPtr<VLangCommandRequestHandler> langCommands(new VLangCommandRequestHandler, false);
		fProject->AddRequestHandler(langCommands.Get());
		fSOAPServerStarted = true;
		fProject->SetAuthenticationManager(authentication.Get());
		fProject->SetErrorProcessingHandler(errors.Get());
		DigestNonceSourceSlot().Install(&sNonceSource);
		// The session pool is ready before the project listens, because a request can arrive as
		// soon as the port opens.
		VQzWebSessionManager::Get().Start();

		VError result = VE_OK;
		// Checked before listening, so that a foreign address gets its own error and is not taken
		// for a busy port.
		if (!IsServableListeningAddress(address)) {
			result = VE_HTTP_ADDRESS_NOT_LOCAL;
		} else {
			result = fProject->StartProcessing();
			if (result == VE_HTTP_CANNOT_LISTEN)
				result = VE_HTTP_PORT_IN_USE;
		}
		// A failed start undoes the session pool, the settings' project and the signals before it
		// reports, and leaves fProject null for the next attempt.
		if (result != VE_OK) {
			VQzWebSessionManager::Get().Stop();
			settings.SetProject(nullptr);
			DisconnectStateSignals();
			fProject = nullptr;
			ReportWebServerStartError(result, name, Text(address), port, securePort);
			SetStarted(false);
		} else {
			// Two clocks are kept: the steady one measures the running time and ignores changes of
			// the system clock, while the stamp gives the date and time of the start.
			fStartTime = std::chrono::steady_clock::now();
			fStartStamp = VTime::Now().GetStamp();
			SetStarted(fProject->IsProcessing());
			fApplicationName = name.ToUTF8();
			if (fStarted.load()) {
				LogEvent(kWebServerStartedEvent, fApplicationName);
				const VHTTPServerProjectSettings::Values values = fProject->GetSettings().Get();
				CreateDefaultIndexPage(values.fWebFolder, values.fDefaultIndexPage);
			}
		}
	}
	const bool started = fStarted.load();
	// The lock was taken by TryToLock without a guard object, so each path after it must come down
	// to this line.
	fLock.Unlock();
	return started;
}

// Returns whether the server still runs, so false is the answer of a successful stop. Detaching
// also drops the project, the nonce source and the DH parameters task.
bool VWebServer::Stop(bool inDetach)
{
	VRefPtr<IHTTPServerProject> project;
	{
		// The lock covers only the change of state. The waiting comes after it, so that state
		// queries are not held up by slow requests.
		StLocker<VCriticalSection> lock(fLock);
		if (fProject && fProject->IsProcessing()) {
			// The pool first: its sessions end (their suspend method runs) while the server stops.
			VQzWebSessionManager::Get().Stop();
			fProject->StopProcessing();
			SetStarted(false);
			LogEvent(kWebServerStoppedEvent, fApplicationName);
		}
		// This reference keeps the project alive for the wait below, even after a detach has
		// cleared fProject.
		project = fProject;
		if (inDetach) {
			VWebSettings::Get().SetProject(nullptr);
			DisconnectStateSignals();
			fProject = nullptr;
		}
	}
	// The requests being answered finish unless the caller is one of the web processes they
	// wait for; the project's threads are then joined at the next start or detach.
	VRefPtr<VQzWebProcess> self(VQzWebSessionManager::Get().RetainProcessOfTask(VTask::GetCurrent()), false);
	if (project && !self) {
		// Waits at most 1500 times 20 ms, that is 30 seconds of sleep, for the requests being
		// answered. A web process that called Stop would be waiting for its own request here,
		// hence the test on self.
		for (int i = 0; i < 1500 && project->CountBusyRequests() > 0; ++i)
			VTask::Sleep(20);
		project->WaitForStop();
	}
	if (inDetach) {
		DigestNonceSourceSlot().Install(nullptr);
		StopDHParamsCreation(5000);
	}
	return fStarted.load();
}

// Asks the project itself and not the started flag, which may follow a little later through the
// main task.
bool VWebServer::IsProcessing()
{
	StLocker<VCriticalSection> lock(fLock);
	return fProject && fProject->IsProcessing();
}

// The caller owns the reference returned and must release it; null when there is no project.
IHTTPServerProject* VWebServer::RetainServerProject()
{
	StLocker<VCriticalSection> lock(fLock);
	if (fProject)
		fProject->Retain();
	return fProject.Get();
}

sLONG8 VWebServer::GetRequestCount()
{
	StLocker<VCriticalSection> lock(fLock);
	return fProject && fProject->IsProcessing() ? fProject->GetRequestCount() : 0;
}

// Takes no lock itself, since GetUpTime does. A stopped server gives 0.
sLONG VWebServer::GetUpTimeSeconds()
{
	VDuration upTime;
	GetUpTime(upTime);
	return sLONG(upTime.ConvertToSeconds());
}

// The time is cleared first, so a server that is not running leaves it empty and not at the last
// start.
void VWebServer::GetStartTime(VTime& outTime)
{
	StLocker<VCriticalSection> lock(fLock);
	outTime.Clear();
	if (fProject && fProject->IsProcessing())
		outTime.FromStamp(fStartStamp);
}

void VWebServer::GetUpTime(VDuration& outDuration)
{
	StLocker<VCriticalSection> lock(fLock);
	outDuration.Clear();
	if (fProject && fProject->IsProcessing())
		outDuration.SetMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - fStartTime).count());
}

// The ports come from the running project, not from the settings; both are 0 when it is stopped.
void VWebServer::GetListeningPorts(sLONG& outPort, sLONG& outSecurePort)
{
	StLocker<VCriticalSection> lock(fLock);
	const bool processing = fProject && fProject->IsProcessing();
	outPort = processing ? fProject->GetListeningPort() : 0;
	outSecurePort = processing ? fProject->GetListeningSecurePort() : 0;
}

void VWebServer::ClearCache()
{
	if (!IsProcessing())
		return;
	if (IHTTPCacheManager* cache = GetHTTPServerComponent()->GetCacheManager())
		cache->Clear();
}

// The caller owns the new array. For an empty or "any" address it lists the interfaces' addresses,
// IPv4 before IPv6; otherwise it holds just the configured address, found or not among the
// interfaces.
VJSONArray* VWebServer::GetListeningAddresses()
{
	auto* addresses = new VJSONArray;
	const std::string address = fOverridePort >= 0 ? fOverrideAddress : VWebSettings::Get().GetIPAddressToListen().ToUTF8();
	if (address.empty() || IsAnyAddress(address)) {
		for (int family : { AF_INET, AF_INET6 })
			for (const std::string& text : InterfaceAddresses(family))
				(void)addresses->Push(VJSONValue(Text(text)));
	} else {
		(void)addresses->Push(VJSONValue(Text(address)));
	}
	return addresses;
}

// Builds a new object, owned by the caller, with the state at the top level and the groups
// "security" and "options". The lock is taken by each query and not for the whole, so a stop in
// the meantime can show in the later values.
VJSONObject* VWebServer::GetStatus(const VJSONObject* inOptions)
{
	VWebSettings& settings = VWebSettings::Get();
	bool cacheInfo = false;
	if (inOptions)
		(void)inOptions->GetPropertyAsBool(VString("cacheInfo"), cacheInfo);
	const bool started = IsProcessing();
	auto* status = new VJSONObject;
	status->SetPropertyAsBool(VString("started"), started);
	status->SetPropertyAsLong(VString("uptime"), GetUpTimeSeconds());
	// A running server tells how it was started; a stopped one tells what the settings provide for
	// at launch.
	const bool automatic = started ? fStartedAutomatically : settings.GetPublishAtStartup();
	status->SetPropertyAsString(VString("startMode"), VString(automatic ? "automatic" : "manual"));
	status->SetPropertyFromDouble(VString("httpRequestCount"), Real(GetRequestCount()));
	status->SetPropertyAsBool(VString("SOAPServerStarted"), started && fSOAPServerStarted);
	if (cacheInfo) {
		if (IHTTPCacheManager* cache = GetHTTPServerComponent()->GetCacheManager()) {
			std::string json;
			cache->GetStatisticsJSON(json);
			VJSONValue parsed;
			// The property is left out when the statistics do not parse to an object.
			if (VJSONImporter::ParseUTF8(json, parsed) == VE_OK && parsed.IsObject())
				status->SetProperty(VString("cache"), parsed);
		}
	}

	VRefPtr<VJSONObject> security(new VJSONObject, false);
	// The settings' values stand for a stopped server. A running project answers for itself, since
	// the settings may have changed after it started.
	bool httpEnabled = settings.GetHTTPEnabled(), httpsEnabled = settings.GetHTTPSEnabled();
	{
		VRefPtr<IHTTPServerProject> project(RetainServerProject(), false);
		if (project && project->IsProcessing()) {
			httpEnabled = project->IsHTTPEnabled();
			httpsEnabled = project->IsHTTPSEnabled();
		}
	}
	security->SetPropertyAsBool(VString("HTTPEnabled"), httpEnabled);
	security->SetPropertyAsBool(VString("HTTPSEnabled"), httpsEnabled);
	security->SetPropertyAsString(VString("openSSLVersion"), Text(SslFramework::GetVersionText()));
	const VTLSSettings tls = SslFramework::GetSettings();
	security->SetPropertyAsString(VString("cipherSuite"), Text(tls.GetEffectiveCipherList()));
	// The minimum is never below TLS 1.2, whatever was asked for.
	const sLONG minimum = tls.GetMinProtocolVersion();
	// 0x0303 and 0x0304 are the protocol's own numbers for TLS 1.2 and 1.3; a lower value is shown
	// as "1.2".
	security->SetPropertyAsString(VString("minTLSVersion"), VString(minimum <= 0x0303 ? "1.2" : minimum == 0x0304 ? "1.3" : "unknown"));
	bool forwardSecrecy = false;
	// True needs HTTPS, the three files, parameters that pass the check and a cipher list that
	// allows it. A parameters file still being created therefore gives false.
	if (httpsEnabled) {
		const TLSFiles files = CertificateFiles();
		forwardSecrecy = IsTLSFile(files.fCert) && IsTLSFile(files.fKey) && IsTLSFile(files.fDHParams) && SslFramework::CheckDHparams(ReadTLSFile(files.fDHParams)) && SslFramework::SupportsForwardSecrecy(tls.GetEffectiveCipherList());
	}
	security->SetPropertyAsBool(VString("perfectForwardSecrecy"), forwardSecrecy);
	security->SetPropertyAsBool(VString("HSTSEnabled"), settings.GetHSTSEnabled());
	security->SetPropertyAsLong(VString("HSTSMaxAge"), settings.GetHSTSMaxAge());
	status->SetProperty(VString("security"), VJSONValue(security.Get()));

	VRefPtr<VJSONObject> options(new VJSONObject, false);
	VString charset;
	(void)VTextConverters::GetNameFromCharSet(settings.GetCharacterSet(), charset);
	options->SetPropertyAsString(VString("webCharacterSet"), charset);
	options->SetPropertyAsLong(VString("webHTTPCompressionLevel"), settings.GetHTTPCompressionLevel());
	options->SetPropertyAsLong(VString("webHTTPCompressionThreshold"), settings.GetHTTPCompressionThreshold());
	// The ports in this group are the configured ones; GetListeningPorts gives those of the
	// running project.
	options->SetPropertyAsLong(VString("webHTTPSPortID"), settings.GetHTTPSPortID());
	options->SetPropertyAsLong(VString("webInactiveProcessTimeout"), settings.GetInactiveProcessTimeout());
	options->SetPropertyAsLong(VString("webInactiveSessionTimeout"), settings.GetInactiveSessionTimeout());
	VRefPtr<VJSONArray> addresses(GetListeningAddresses(), false);
	options->SetProperty(VString("webIPAddressToListen"), VJSONValue(addresses.Get()));
	options->SetPropertyAsLong(VString("webMaxConcurrentProcesses"), settings.GetMaxConcurrentProcesses());
	options->SetPropertyAsLong(VString("webPortID"), settings.GetPortID(false));
	status->SetProperty(VString("options"), VJSONValue(options.Get()));
	return status;
}

bool StartWebServer(bool inAutomatic) { return VWebServer::Get().Start(inAutomatic); }
bool StopWebServer(bool inDetach) { return VWebServer::Get().Stop(inDetach); }
bool GetWebServerState() { return VWebServer::Get().IsProcessing(); }
sLONG GetWebServerHitCount() { return sLONG(VWebServer::Get().GetRequestCount()); }
sLONG GetWebServerUpTimeSeconds() { return VWebServer::Get().GetUpTimeSeconds(); }
void GetWebServerStartTime(VTime& outTime) { VWebServer::Get().GetStartTime(outTime); }
void GetWebServerUpTime(VDuration& outDuration) { VWebServer::Get().GetUpTime(outDuration); }

// Prepares the settings when a database opens, without starting the server. Init resets the
// settings, so it must come before the loading.
VError ApplyWebSettingsAtOpen(VQzDatabase& inDatabase)
{
	VWebServer::Get().Init();
	VQzWebSessionManager::Get().Start();
	VWebSettings& settings = VWebSettings::Get();
	const VValueBag* bag = inDatabase.GetSettings();
	if (bag) {
		settings.LoadHTTPEnabled(bag);
		settings.LoadPorts(bag);
		settings.LoadListeningAddress(bag);
	}
	settings.LoadFromDatabaseSettings(bag, nullptr, ReadMaxRequestResource(inDatabase));
	SetHTTPServerInformation();
	// The structure's folder with a closing "/": "/data/App/App.x" gives "/data/App/".
	const std::string folder = std::filesystem::path(inDatabase.GetStructureFilePath().ToUTF8()).parent_path().string() + "/";
	return ApplyRootAndHomePage(bag, Text(folder));
}

// The answer is 0 whether or not the server started, because Start reports its own error. The
// settings must be loaded by then, as the publish option is read from them.
sLONG StartWebServerAtLaunch(VQzDatabase* inDatabase)
{
	if (inDatabase && VWebSettings::Get().GetPublishAtStartup())
		(void)StartWebServer(true);
	return 0;
}
