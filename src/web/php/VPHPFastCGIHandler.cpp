/*
 * Runs php-cgi processes on consecutive loopback ports and lends their FastCGI clients to PHP
 * calls, one call at a time. StartInterpreters reads the settings and launches at most two
 * processes; AcquireClient adds others up to the limit while none is free, and ReleaseClient takes
 * a port back and has a worn process replaced. Launchers and clients sit in two maps under the
 * same port, and fFreePort names a port ready to lend, 0 for none. fLock guards this state and is
 * taken again by nested calls, so it has to be re-entrant.
 */
#include "web/php/VPHPFastCGIHandler.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VTask.h"
#include "platform/base/VValueBag.h"
#include "web/php/VCallScriptPHP.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace ulmo;

namespace {

constexpr const char* kSettingsPath = "com.qz/php";
constexpr uint16_t kDefaultPort = 8002;
constexpr sLONG kDefaultChildren = 5;
constexpr sLONG kDefaultMaxRequests = 500;
constexpr sLONG kAcquireWaitMs = 10000;
// Bounds the wait for a new process to answer; with pauses of 250 ms that makes about 40 probes at
// most.
constexpr sLONG kProbeWaitMs = 10000;
constexpr sLONG kProbePauseMs = 250;
constexpr sLONG kStartedPauseMs = 250;
// StartInterpreters launches these at once; AcquireClient launches the others one by one when they
// are needed.
constexpr sLONG kFirstInterpreters = 2;
constexpr const char* kForceIniVariable = "_Qz_PHP_FORCE_INI_VALUES";

// Null for a number without a key in the bag; callers test it before they build a StKey from it.
const char* SettingKey(sLONG inNumber)
{
	switch (inNumber) {
	case kPHPExternalInterpreter: return "external_interpreter";
	case kPHPAddress: return "ip_address";
	case kPHPPort: return "port_number";
	case kPHPChildren: return "children_count";
	case kPHPMaxRequests: return "max_requests";
	case kPHPDynamicInterpreter: return "dynamic_interpreter";
	default: return nullptr;
	}
}

const VValueBag* PHPSettings(const VValueBag* inSettings) { return inSettings ? inSettings->GetUniqueElementByPath(VString(kSettingsPath)) : nullptr; }

bool IsFile(const std::string& inPath)
{
	struct stat info {};
	return !inPath.empty() && ::stat(inPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Falls back to the default, not to the nearest bound: 0 and 70000 both become 8002.
uint16_t ClampPort(sLONG inPort) { return inPort < 1 || inPort > 65535 ? kDefaultPort : uint16_t(inPort); }

// Lets the other fibers run meanwhile (a plain sleep off a fiber).
void Pause(sLONG inMilliseconds)
{
	auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(inMilliseconds);
	// Measured on a steady clock, so a change of the system time neither stretches nor cuts the
	// pause.
	while (std::chrono::steady_clock::now() < until)
		VTask::Sleep(5);
}

} // namespace

// Takes numeric addresses and the one name "localhost". No name is resolved, so another host name
// counts as not loopback even if it leads to this machine.
bool IsLoopbackAddress(const std::string& inAddress)
{
	if (inAddress == "localhost")
		return true;
	in_addr v4{};
	if (inet_pton(AF_INET, inAddress.c_str(), &v4) == 1)
		return (ntohl(v4.s_addr) >> 24) == 127;
	in6_addr v6{};
	return inet_pton(AF_INET6, inAddress.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

namespace {

// The interpreter's path as found now (empty when there is none).
VString FindInterpreterPath()
{
	VString folder = GetPHPFolderPath();
	std::string own = folder.IsEmpty() ? std::string() : folder.ToUTF8() + "/php-cgi";
	VString path;
	if (IsFile(own)) {
		path.FromUTF8(own);
		return path;
	}
	const char* searched = std::getenv("PATH");
	std::string list = searched ? searched : "/usr/bin:/bin";
	// Splits the list at its colons; the <= lets the last entry through, and end + 1 then ends the
	// loop. An empty entry, as in "/a::/b", is skipped, so it does not stand for the current
	// folder.
	for (size_t start = 0; start <= list.size();) {
		size_t end = list.find(':', start);
		if (end == std::string::npos)
			end = list.size();
		std::string candidate = list.substr(start, end - start) + "/php-cgi";
		if (end > start && IsFile(candidate)) {
			path.FromUTF8(candidate);
			break;
		}
		start = end + 1;
	}
	return path;
}

} // namespace

void GetInterpreterPaths(VString& outNativePath, VString& outPosixPath)
{
	// Kept for the process; looked for again only while none was found.
	static std::mutex sLock;
	static VString sPath;
	std::lock_guard<std::mutex> lock(sLock);
	if (sPath.IsEmpty())
		sPath = FindInterpreterPath();
	// Both results are the same text, as a native path is a POSIX path here.
	outNativePath = outPosixPath = sPath;
}

VPHPFastCGIHandler& VPHPFastCGIHandler::Get()
{
	// Kept to the program's end: interpreters are stopped by the quit sequence, not by a
	// static destructor running after the tasks are gone.
	static auto* sPool = [] {
		auto* pool = new VPHPFastCGIHandler;
		// A program that ends without the quit sequence (a tool, an exit) takes its
		// interpreters with it all the same.
		std::atexit([] { Get().KillAtExit(); });
		return pool;
	}();
	return *sPool;
}

bool VPHPFastCGIHandler::GetSettingBoolean(sLONG inNumber, const VValueBag* inSettings)
{
	StLocker<VCriticalSection> lock(&fLock);
	// An override has three states: -1 leaves the choice to the bag, while 0 and 1 win over it, so
	// a forced false differs from no override.
	sLONG override = inNumber == kPHPExternalInterpreter ? fExternalOverride : inNumber == kPHPDynamicInterpreter ? fDynamicOverride : -1;
	if (override >= 0)
		return override != 0;
	const VValueBag* php = PHPSettings(inSettings);
	const char* key = SettingKey(inNumber);
	return php && key && php->GetBoolOrDefault(VValueBag::StKey(key), false);
}

// Gives the value as it was stored, without a range check; StartInterpreters clamps what it uses.
// A number other than the port, the children and the requests has no override and defaults to 0.
sLONG VPHPFastCGIHandler::GetSettingLong(sLONG inNumber, const VValueBag* inSettings)
{
	StLocker<VCriticalSection> lock(&fLock);
	if (inNumber == kPHPPort && fPortOverride != 0)
		return fPortOverride;
	if (inNumber == kPHPChildren && fChildrenOverride > 0)
		return fChildrenOverride;
	if (inNumber == kPHPMaxRequests && fMaxRequestsOverride > 0)
		return fMaxRequestsOverride;
	sLONG value = inNumber == kPHPPort ? kDefaultPort : inNumber == kPHPChildren ? kDefaultChildren : inNumber == kPHPMaxRequests ? kDefaultMaxRequests : 0;
	const VValueBag* php = PHPSettings(inSettings);
	const char* key = SettingKey(inNumber);
	if (php && key)
		(void)php->GetLong(VValueBag::StKey(key), value);
	return value;
}

// The address is the only string setting; another number gives an empty string. An empty override
// or an empty stored address counts as unset and leads to "localhost".
void VPHPFastCGIHandler::GetSettingString(sLONG inNumber, const VValueBag* inSettings, VString& outValue)
{
	StLocker<VCriticalSection> lock(&fLock);
	outValue.Clear();
	if (inNumber != kPHPAddress)
		return;
	if (!fAddressOverride.IsEmpty()) {
		outValue = fAddressOverride;
		return;
	}
	const VValueBag* php = PHPSettings(inSettings);
	if (!php || !php->GetString(VValueBag::StKey("ip_address"), outValue) || outValue.IsEmpty())
		outValue = VString("localhost");
}

void VPHPFastCGIHandler::SetSetting(sLONG inNumber, sLONG inValue)
{
	StLocker<VCriticalSection> lock(&fLock);
	switch (inNumber) {
	case kPHPExternalInterpreter: fExternalOverride = inValue != 0 ? 1 : 0; break;
	case kPHPDynamicInterpreter: fDynamicOverride = inValue != 0 ? 1 : 0; break;
	// 0 means no override, so a port out of range removes the override: 70000 is stored as 0, and
	// GetSettingLong reads the bag again.
	case kPHPPort: fPortOverride = uint16_t(inValue < 0 || inValue > 65535 ? 0 : inValue); break;
	// Zero or less is stored but passed over by GetSettingLong, which amounts to no override; the
	// same goes for the requests.
	case kPHPChildren: fChildrenOverride = inValue; break;
	case kPHPMaxRequests: fMaxRequestsOverride = inValue; break;
	default: break;
	}
}

void VPHPFastCGIHandler::SetSetting(sLONG inNumber, const VString& inValue)
{
	StLocker<VCriticalSection> lock(&fLock);
	if (inNumber == kPHPAddress)
		fAddressOverride = inValue;
}

void VPHPFastCGIHandler::ResetOverrides()
{
	StLocker<VCriticalSection> lock(&fLock);
	fExternalOverride = -1;
	fDynamicOverride = -1;
	fPortOverride = 0;
	fChildrenOverride = 0;
	fMaxRequestsOverride = 0;
}

// Launchers that exist are enough for true, whether or not their processes still run, so changed
// settings take effect only after StopAll.
bool VPHPFastCGIHandler::StartInterpreters(const PHPCallSite& inSite)
{
	StLocker<VCriticalSection> lock(&fLock);
	if (!fLaunchers.empty())
		return true;
	VString address;
	GetSettingString(kPHPAddress, inSite.fSettings, address);
	fAddress = address.ToUTF8();
	uint16_t port = ClampPort(GetSettingLong(kPHPPort, inSite.fSettings));
	fProcessLimit = std::clamp<sLONG>(GetSettingLong(kPHPChildren, inSite.fSettings), 1, 100);
	// With the lowest quota of 100, a process is replaced once it has served more than 90
	// requests; a stored 5000 is cut to 2000.
	fRequestQuota = std::clamp<sLONG>(GetSettingLong(kPHPMaxRequests, inSite.fSettings), 100, 2000);
	// Checked before a launcher is made, so a refused start leaves the map empty and the next call
	// reads the settings again.
	if (!IsLoopbackAddress(fAddress)) {
		vThrowError(kFastCGINoInterpreter, VString("the PHP interpreters listen on loopback addresses only"), address);
		return false;
	}
	VString posixPath;
	GetInterpreterPaths(fInterpreterPath, posixPath);
	fFreePort = port;
	fForcedIniValues.clear();
	VString forced;
	if (inSite.fEnvironment && inSite.fEnvironment->Get(VString(kForceIniVariable), forced)) {
		std::string text = forced.ToUTF8();
		// One ini value per carriage return, empty pieces skipped: "a=1\r\rb=2\r" gives a=1 and
		// b=2.
		for (size_t start = 0; start <= text.size();) {
			size_t end = text.find('\r', start);
			if (end == std::string::npos)
				end = text.size();
			if (end > start)
				fForcedIniValues.push_back(text.substr(start, end - start));
			start = end + 1;
		}
	}
	fLaunchedCount = std::min(fProcessLimit, kFirstInterpreters);
	bool started = false;
	// StartOn stands left of the ||, so the second port is tried even when the first has started.
	// By default these are 8002 and 8003; past 65535 the cast wraps to 0, which CreateLauncher and
	// CreateClient refuse.
	for (sLONG i = 0; i < fLaunchedCount; ++i)
		started = StartOn(uint16_t(port + i), inSite) || started;
	fNextPort = uint16_t(port + fLaunchedCount);
	return started;
}

// The client is made before the start because StartLauncher looks it up by port to probe the new
// process.
bool VPHPFastCGIHandler::StartOn(uint16_t inPort, const PHPCallSite& inSite)
{
	VFastCGILauncher* launcher = CreateLauncher(inPort, inSite);
	VFastCGI* client = CreateClient(inPort);
	return launcher && client && StartLauncher(*launcher, inSite);
}

// Returns the launcher already on the port if there is one, else a new one owned by the map, so
// the pointer holds until StopAll. Null without an interpreter, an address or a port.
VFastCGILauncher* VPHPFastCGIHandler::CreateLauncher(uint16_t inPort, const PHPCallSite& inSite)
{
	auto found = fLaunchers.find(inPort);
	if (found != fLaunchers.end())
		return found->second.get();
	if (fInterpreterPath.IsEmpty() || fAddress.empty() || inPort == 0)
		return nullptr;
	auto& launcher = fLaunchers[inPort];
	launcher = std::make_unique<VFastCGILauncher>(fInterpreterPath, fAddress, inPort, fRequestQuota, inSite.fPidFolder);
	return launcher.get();
}

VFastCGI* VPHPFastCGIHandler::CreateClient(uint16_t inPort)
{
	auto found = fClients.find(inPort);
	if (found != fClients.end())
		return found->second.Get();
	if (fAddress.empty() || inPort == 0)
		return nullptr;
	VRefPtr<VFastCGI> client(new VFastCGI, false);
	client->SetAddress(fAddress);
	client->SetPort(inPort);
	client->SetConnectTimeout(fClientTimeout);
	client->SetReadTimeout(fClientTimeout);
	fClients[inPort] = client;
	return client.Get();
}

// Starts the process and waits until it answers a probe. The wait only delays the result: once
// Start has succeeded, running out of the 10 s still gives true.
bool VPHPFastCGIHandler::StartLauncher(VFastCGILauncher& ioLauncher, const PHPCallSite& inSite)
{
	VEnvironmentVariables environment;
	environment.Set(VString("PHP_FCGI_CHILDREN"), VString(std::to_string(fProcessLimit).c_str()));
	environment.Set(VString("PHP_FCGI_MAX_REQUESTS"), VString(std::to_string(fRequestQuota).c_str()));
	// A path found once is kept until StopAll, so later processes get the same ini file; while
	// none is found, each start looks again.
	if (fPhpIniPath.empty() && !inSite.fResourcesFolder.IsEmpty()) {
		std::string ini = inSite.fResourcesFolder.ToUTF8() + "/php.ini";
		if (IsFile(ini))
			fPhpIniPath = ini;
	}
	std::vector<std::string> arguments;
	if (!fPhpIniPath.empty())
		arguments.insert(arguments.end(), { "-c", fPhpIniPath });
	for (const std::string& value : fForcedIniValues)
		arguments.insert(arguments.end(), { "-d", value });
	// php-cgi reads -c as its ini file, -d as a single ini value and -b as the address to listen
	// on, "localhost:8002" for the first process by default.
	arguments.insert(arguments.end(), { "-b", fAddress + ":" + std::to_string(ioLauncher.GetPort()) });
	if (!ioLauncher.Start(environment, std::move(arguments)))
		return false;
	auto found = fClients.find(ioLauncher.GetPort());
	if (found == fClients.end())
		return false;
	StErrorContextInstaller silent(false, true);
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProbeWaitMs);
	while (!ProbeInterpreter(*found->second) && std::chrono::steady_clock::now() < deadline)
		Pause(kProbePauseMs);
	return true;
}

// The deadline is looked at after a whole pass, so at least one try is made, and a launch under
// way is not cut short by it.
VFastCGI* VPHPFastCGIHandler::AcquireClient(const PHPCallSite& inSite)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAcquireWaitMs);
	for (;;) {
		{
			StLocker<VCriticalSection> lock(&fLock);
			// One launch per pass, and only while no port is free. A failed launch counts too, so
			// its port is not tried again here: with a limit of 5 and two launched first, three
			// more ports are tried.
			if (fFreePort == 0 && fLaunchedCount < fProcessLimit) {
				uint16_t port = fNextPort;
				if (StartOn(port, inSite)) {
					fFreePort = port;
					Pause(kStartedPauseMs);
				}
				++fLaunchedCount;
				++fNextPort;
			}
			if (fFreePort != 0) {
				auto client = fClients.find(fFreePort);
				auto launcher = fLaunchers.find(fFreePort);
				if (client != fClients.end() && launcher != fLaunchers.end()) {
					launcher->second->CountRequest();
					launcher->second->SetBusy(true);
					fFreePort = 0;
					// The map is ordered by port, so the lowest port whose launcher is not busy
					// comes next; 0 stays when all are lent.
					for (const auto& [port, other] : fLaunchers)
						if (!other->IsBusy()) {
							fFreePort = port;
							break;
						}
					// Taken under the lock, since StopAll may clear the map during the call and
					// the client has to outlive that.
					client->second->Retain();
					return client->second.Get();
				}
				fFreePort = 0;
			}
		}
		if (std::chrono::steady_clock::now() >= deadline)
			return nullptr;
		VTask::Yield();
		Pause(5);
	}
}

// Gives back the port only; the reference from AcquireClient stays the caller's to release.
void VPHPFastCGIHandler::ReleaseClient(VFastCGI* inClient)
{
	if (!inClient)
		return;
	StLocker<VCriticalSection> lock(&fLock);
	uint16_t port = inClient->GetPort();
	auto launcher = fLaunchers.find(port);
	auto client = fClients.find(port);
	// The pointer is compared as well: after StopAll and a new start, the same port can belong to
	// another client.
	if (launcher == fLaunchers.end() || client == fClients.end() || client->second.Get() != inClient)
		return; // stopped during the call
	launcher->second->SetBusy(false);
	// Done between two calls, while nobody uses the interpreter and the lock keeps the port from
	// being lent.
	RestartWornLauncher(*launcher->second);
	// When another port is already noted, this one is found later by the scan in AcquireClient, as
	// its launcher is no longer busy.
	if (fFreePort == 0)
		fFreePort = port;
}

void VPHPFastCGIHandler::RestartWornLauncher(VFastCGILauncher& ioLauncher)
{
	// A restarted (or ended) interpreter is another process: its port's client connects anew.
	if (!ioLauncher.RestartIfWorn() && ioLauncher.IsRunning())
		return;
	auto client = fClients.find(ioLauncher.GetPort());
	if (client != fClients.end())
		client->second->Disconnect();
}

void VPHPFastCGIHandler::StopAll()
{
	StLocker<VCriticalSection> lock(&fLock);
	// Disconnected explicitly, because a call under way may hold a reference that keeps its client
	// alive after the map is cleared.
	for (auto& [port, client] : fClients)
		client->Disconnect();
	fClients.clear();
	fLaunchers.clear(); // each stops its process
	fFreePort = 0;
	fLaunchedCount = 0;
	fPhpIniPath.clear();
	fForcedIniValues.clear();
}

void VPHPFastCGIHandler::SetClientTimeout(sLONG inMilliseconds)
{
	StLocker<VCriticalSection> lock(&fLock);
	// Remembered for clients made later and passed on below to those that exist; zero or less
	// restores the default.
	fClientTimeout = inMilliseconds > 0 ? inMilliseconds : VFastCGI::kDefaultTimeout;
	for (auto& [port, client] : fClients) {
		client->SetConnectTimeout(fClientTimeout);
		client->SetReadTimeout(fClientTimeout);
	}
}

void VPHPFastCGIHandler::KillAtExit()
{
	// No lock: the tasks are gone, and a task holding it would never give it back.
	for (auto& [port, launcher] : fLaunchers)
		launcher->Stop();
}

// A launcher stays in the map after its process has ended, hence the test of IsRunning.
pid_t VPHPFastCGIHandler::GetInterpreterProcessID(uint16_t inPort)
{
	StLocker<VCriticalSection> lock(&fLock);
	auto found = fLaunchers.find(inPort);
	return found != fLaunchers.end() && found->second->IsRunning() ? found->second->GetProcessID() : -1;
}
