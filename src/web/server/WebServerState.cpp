#include "web/server/WebServerState.h"

#include "database/application/VQzDatabase.h"
#include "monitor/data/VServiceInfoControllers.h"
#include "monitor/model/VQzMonitor.h"
#include "platform/link/VShellServices.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "platform/wire/http/VHTTPServerProjectSettings.h"
#include "web/processes/VQzWebSessionManager.h"
#include "web/server/VWebServer.h"
#include "web/server/VWebSettings.h"
#include "web/server/WebSettingsKeys.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

using namespace ulmo;

namespace {

std::atomic<bool> sWebServiceRequestsAllowed{ false };
std::atomic<bool> sServerInformationGiven{ false };
std::atomic<sLONG> sHighestWebProcessCount{ 0 };
std::atomic<sLONG> sAuthenticationRunning{ 0 };

struct WebServiceNames {
	std::mutex fLock;
	VString fName, fNamespace, fWizardPrefix;
};

WebServiceNames& ServiceNames()
{
	static WebServiceNames names;
	return names;
}

VString VersionText()
{
	const sLONG v = GetProgramVersionNumber();
	return VString::Printf("%X.%X.%X", unsigned((v >> 8) & 0xFF), unsigned((v >> 4) & 0xF), unsigned(v & 0xF));
}

} // namespace

VError ApplyRootAndHomePage(const VValueBag* inSettings, const VString& inDatabaseFolder)
{
	VWebSettings::Get().LoadRootAndHomePage(inSettings, nullptr, inDatabaseFolder);
	GiveRootAndHomePageToProject();
	return VE_OK;
}

void GiveRootAndHomePageToProject()
{
	VRefPtr<IHTTPServerProject> project(VWebServer::Get().RetainServerProject(), false);
	if (!project)
		return;
	VWebSettings& settings = VWebSettings::Get();
	const std::string root = settings.GetHTMLRoot().ToUTF8();
	const VString home = settings.GetHomePage();
	project->GetSettings().Change([&](VHTTPServerProjectSettings::Values& ioValues) {
		ioValues.fWebFolder = root;
		ioValues.fDefaultIndexPage = home;
	});
}

void SetAuthenticationRunningFlag(sLONG inFlag) { sAuthenticationRunning.store(inFlag); }
sLONG GetAuthenticationRunningFlag() { return sAuthenticationRunning.load(); }

sLONG GetProgramVersionNumber()
{
	unsigned major = 0, minor = 0, patch = 0;
	(void)std::sscanf(QZ_VERSION, "%u.%u.%u", &major, &minor, &patch);
	return sLONG(((major & 0xFF) << 8) | ((minor & 0xF) << 4) | (patch & 0xF));
}

void GetServerBanner(VString& outText, bool inBare)
{
	outText = VString(inBare ? "" : "Server: ");
	outText += VString("Qz/");
	outText += VersionText();
}

void SetHTTPServerInformation()
{
	IHTTPServerComponent* component = GetHTTPServerComponent();
	if (!component || sServerInformationGiven.exchange(true))
		return;
	component->SetServerInformation(VString("Qz"), VersionText());
}

void SetWebServiceRequestsAllowed(bool inAllowed)
{
	if (sWebServiceRequestsAllowed.exchange(inAllowed) == inAllowed)
		return;
	// The monitor of a database this program serves shows the switch.
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	if (database && !database->IsApplicationRemote() && IsMonitorRunning(true))
		RequestMonitorValueRefresh(VValueController_WebServicesServerProxy::kKind);
}

bool AreWebServiceRequestsAllowed() { return sWebServiceRequestsAllowed.load(); }

void LoadWebServicesSettings(const VValueBag* inSettings)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	if (!database || !inSettings)
		return;
	const bool remote = database->IsApplicationRemote();
	SetWebServiceRequestsAllowed(websettings::ReadBool(inSettings, nullptr, remote, "webservices/server", "allow_requests", false));
	WebServiceNames& names = ServiceNames();
	std::lock_guard<std::mutex> lock(names.fLock);
	names.fName = websettings::ReadString(inSettings, nullptr, remote, "webservices/server", "name", "");
	names.fNamespace = websettings::ReadString(inSettings, nullptr, remote, "webservices/server", "name_space", "");
	names.fWizardPrefix = websettings::ReadString(inSettings, nullptr, remote, "webservices/client", "wizard_method_prefix", "");
}

VString GetWebServiceName()
{
	std::lock_guard<std::mutex> lock(ServiceNames().fLock);
	return ServiceNames().fName;
}

VString GetWebServiceNamespace()
{
	std::lock_guard<std::mutex> lock(ServiceNames().fLock);
	return ServiceNames().fNamespace;
}

VString GetWebServiceWizardMethodPrefix()
{
	std::lock_guard<std::mutex> lock(ServiceNames().fLock);
	return ServiceNames().fWizardPrefix;
}

sLONG GetWebCacheSize()
{
	IHTTPServerComponent* component = GetHTTPServerComponent();
	IHTTPCacheManager* cache = component ? component->GetCacheManager() : nullptr;
	if (!cache)
		return 0;
	std::vector<VString> urls;
	std::vector<sLONG> hits;
	const sLONG8 total = cache->GetPageList(urls, hits);
	return sLONG(std::min<sLONG8>(total, 0x7FFFFFFF));
}

sLONG GetWebCacheEntryCount()
{
	IHTTPServerComponent* component = GetHTTPServerComponent();
	IHTTPCacheManager* cache = component ? component->GetCacheManager() : nullptr;
	if (!cache)
		return 0;
	std::vector<VString> urls;
	std::vector<sLONG> hits;
	(void)cache->GetPageList(urls, hits);
	return sLONG(urls.size());
}

sLONG GetWebCachePercent()
{
	const sLONG8 largest = VWebSettings::Get().GetCacheMaxSize();
	return largest > 0 ? sLONG(std::min<sLONG8>(100, sLONG8(GetWebCacheSize()) * 100 / largest)) : 0;
}

VSignalT_0& GetWebSettingsChangedSignal()
{
	static VSignalT_0 signal{ VSignal::ESM_Asynchronous };
	return signal;
}

std::string MakeLocalWebServerURL(sLONG inPort)
{
	std::string url = "http://127.0.0.1";
	if (inPort != 80)
		url += ":" + std::to_string(inPort);
	return url + "/";
}

void OpenLocalWebServerURL()
{
	VRefPtr<IHTTPServerProject> project(VWebServer::Get().RetainServerProject(), false);
	if (!project)
		return;
	// The port the system chose when the settings asked for any.
	sLONG port = project->GetSettings().Get().fPort;
	if (port == 0 && project->IsProcessing())
		port = project->GetListeningPort();
	(void)OpenURLWithShell(MakeLocalWebServerURL(port), false);
}

sLONG CountWebProcesses() { return VQzWebSessionManager::Get().CountLiveTasks(); }

sLONG GetWebProcessCounts(sLONG* outCurrent, sLONG* outMaximum)
{
	if (!outCurrent && !outMaximum)
		return 0;
	const sLONG current = CountWebProcesses();
	sLONG highest = sHighestWebProcessCount.load();
	while (current > highest && !sHighestWebProcessCount.compare_exchange_weak(highest, current)) {
	}
	if (outCurrent)
		*outCurrent = current;
	if (outMaximum)
		*outMaximum = std::max(highest, current);
	return current;
}
