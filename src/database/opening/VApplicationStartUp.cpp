// The open sequence in its fixed order. Each step answers true to go on; the first false ends
// the full start-up in its final report and the maintenance open in a log entry.

#include "database/opening/VApplicationStartUp.h"

#include "database/access/VBQzTriggerManager.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/DatabaseFiles.h"
#include "database/opening/OpeningWebServer.h"
#include "database/opening/VApplicationOpening.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "database/opening/VSettingsLevels.h"
#include "database/opening/VStructureManagers.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFolder.h"
#include "platform/base/VTask.h"
#include "resources/CPseudoResManager.h"
#include "resources/SpecialFolders.h"
#include "resources/VResourceChain.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/TaskErrors.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "runtime/tasks/BackgroundEventProcess.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

using namespace ulmo;

namespace {

std::atomic<sWORD> sOpenStatus{ 0 };
std::atomic<sLONG> sPrintTitleBandHeight{ 0 };
std::atomic<bool> sApplicationStarted{ false };

constexpr size_t kTitleBandOffset = 64;
constexpr sLONG kTitleBandHeight = 50;
constexpr size_t kLargestAccessAddress = 63;
constexpr sLONG kMaintenanceLogList = 8011;
constexpr sLONG kMaintenanceLogItem = 11;
constexpr sLONG kWindowTitleID = 13010;

// The run mode of a local open: compiled when the structure holds only compiled code, or
// both kinds and the parameters ask for compiled code.
bool RunsCompiled(const VQzDatabase_application_impl& inDatabase)
{
	VFile* structure = inDatabase.GetStructureFile();
	if (!structure || inDatabase.IsApplicationRemote())
		return false;
	EStructureCodeKind kind = GetOpenStructureCodeKind(inDatabase, structure->GetPath());
	if (kind == kCompiledCodeOnly)
		return true;
	const VDatabaseStartupParameters* parameters = inDatabase.GetStartupParameters();
	return kind == kInterpretedAndCompiledCode && parameters && parameters->GetStructureOpeningMode() == 2;
}

bool HasPendingError()
{
	VErrorTaskContext* task = VErrorTaskContext::GetCurrent();
	return task && task->GetLastError() != VE_OK;
}

void PushNotOpened(const VQzDatabase_application_impl& inDatabase)
{
	VRefPtr<VValueBag> parameters(new VValueBag, false);
	// The structure file's name, as every other failure of an open names it.
	VString name;
	const VDatabaseStartupParameters* startup = inDatabase.GetStartupParameters();
	if (startup && startup->GetStructureFile())
		startup->GetStructureFile()->GetPath().GetFileName(name);
	else
		inDatabase.GetName(name, false);
	parameters->SetString("database_name", name);
	PushErrorQuietly(new VErrorQz_generic(MakeLanguageError(kErrorDatabaseNotOpened), VString(), VString(), parameters.Get()));
}

void OpenMessageLog(VQzDatabase_application_impl& ioDatabase)
{
	// Messages are written by the toolkit's log into "Logs" beside the structure; the folder
	// is made here, and a folder that cannot be made is no reason to stop.
	StErrorContextInstaller silent(false);
	VRefPtr<VFolder> logs(RetainLogsFolder(ioDatabase.GetStructureFile(), true), false);
}

// The structure resource "PRQz" 0, checked and kept.
bool LoadStructureResource(VQzDatabase_application_impl& ioDatabase)
{
	return ioDatabase.LoadStructureResource();
}

void StartRuntimeServices(VQzDatabase_application_impl& ioDatabase)
{
	// The SQL server, client/server publication, backup settings, plug-in notices
	// and the sleep notifier are not built: none is started. What the settings ask of the
	// connection layer is applied and kept for it; the web settings are applied (the server
	// starts later, in the database-opened sequence, when they say so) and the methods
	// offered as web services registered.
	IOpeningWebServer& web = OpeningWebServerSlot().Get();
	(void)web.ApplySettingsAtOpen(ioDatabase);
	web.LoadServicesSettings(ioDatabase.GetSettings());
	sLONG refused = 0;
	ioDatabase.SetAccessRules(ApplyAllowDenyTable(ioDatabase.GetSettings(), &refused));
	if (refused > 0)
		ioDatabase.AddOpeningNote("access rules: " + std::to_string(refused) + " refused (address longer than 63 bytes)");
	// The structure's settings changed by any process reach the program in the main task.
	RegisterStoredSettingsListener(ioDatabase);
}

bool StartApplication(VQzDatabase_application_impl& ioDatabase)
{
	SetOpenStatus(kOpenStatusOpened);
	const std::vector<uBYTE>& structure = ioDatabase.GetStructureResource();
	bool titleBand = structure.size() > kTitleBandOffset && structure[kTitleBandOffset] != 0;
	sPrintTitleBandHeight.store(titleBand ? kTitleBandHeight : 0);
	sApplicationStarted.store(true);

	const VDatabaseStartupParameters* parameters = ioDatabase.GetStartupParameters();
	bool compiled = ioDatabase.IsCompiled() && !ioDatabase.IsOpenedForConversion() && !(parameters && parameters->GetOpenPrimaryKeyAssistant());
	if (!InitLanguageRuntime(ioDatabase, compiled))
		return false;

	VString title;
	std::vector<uBYTE> titleBytes;
	VResourceChain* chain = ioDatabase.GetResourceChain();
	if (chain && chain->GetResourceData(MakeOsType("STR "), kWindowTitleID, titleBytes) && !titleBytes.empty() && size_t(titleBytes[0]) < titleBytes.size())
		title.FromBlock(titleBytes.data() + 1, titleBytes[0], VTC_MacOSAnsi);
	else
		ioDatabase.GetName(title, true);
	ioDatabase.SetWindowTitle(title);

	if (!InitMenus(ioDatabase) || !CreateChoiceLists(ioDatabase) || !LoadPlugins(ioDatabase) || !InitComponents(ioDatabase))
		return false;
	if (VQzTask* process = GetCurrentProcessContext()) {
		if (!ProcessContextsSlot().Get().AttachToMainProcess(&ioDatabase, process))
			return false;
	}
	StartRuntimeServices(ioDatabase);
	ioDatabase.ApplyDatabaseSettings();
	return true;
}

// Steps 1 to 24 of the full start-up; false at the first step that fails.
bool RunStartUpSteps(VQzDatabase_application_impl& ioDatabase)
{
	if (BackgroundEventProcessNumber.load() >= 0) {
		StopBackgroundEventProcess();
		VTask::Yield();
	}
	// The client/server network manager and request logger come with the client/server
	// layer; an open of a server's application is refused by the structure step.
	auto resources = std::make_unique<CPseudoResManager>();
	CPseudoResManager& manager = *resources;
	ioDatabase.AdoptResourceManager(std::move(resources));
	if (!OpenStructureFile(ioDatabase, manager))
		return false;
	OpenMessageLog(ioDatabase);
	if (!InitResourceChain(ioDatabase) || !LoadStructureResource(ioDatabase))
		return false;
	if (!CreateSettings(ioDatabase) || !CreateUserSettings(ioDatabase))
		return false;
	uLONG8 obtained = ApplyCacheSize(ioDatabase, ComputeCacheSize(ioDatabase.GetSettingsLevels()));
	ioDatabase.AddOpeningNote("cache: " + std::to_string(obtained >> 20) + " MB");
	if (!InitLocalizationManager(ioDatabase) || !InitPictureManager(ioDatabase) || !InitSecurityManager(ioDatabase))
		return false;
	if (!CheckStructureVersion(ioDatabase) || !LogInFirstUser(ioDatabase))
		return false;
	if (!VOpenSequenceStandIns::CreateExplorer(ioDatabase))
		return false;
	if (!InitTableProxies(ioDatabase) || !InitMethodListWithOrphans(ioDatabase) || !InitFormLists(ioDatabase))
		return false;
	if (!ioDatabase.LoadStyleSheets() || !VOpenSequenceStandIns::LoadTips(ioDatabase))
		return false;
	if (!CreateFilterManager(ioDatabase) || !ioDatabase.LoadDatabaseMethodTable() || !ioDatabase.RegisterStructureGenerator())
		return false;
	ioDatabase.SetCompiled(RunsCompiled(ioDatabase));
	if (!ioDatabase.IsApplicationRemote()) {
		sWORD status = OpenDataFile(ioDatabase);
		SetOpenStatus(status);
		if (status != kOpenStatusOpened)
			return false;
	}
	InstallTriggerManager(&ioDatabase);
	return StartApplication(ioDatabase);
}

} // namespace

sWORD GetOpenStatus()
{
	return sOpenStatus.load();
}

void SetOpenStatus(sWORD inStatus)
{
	sOpenStatus.store(inStatus);
}

sLONG GetPrintTitleBandHeight()
{
	return sPrintTitleBandHeight.load();
}

bool IsApplicationStarted()
{
	return sApplicationStarted.load();
}

bool StartUp(VQzDatabase_application_impl& ioDatabase)
{
	sApplicationStarted.store(false);
	if (RunStartUpSteps(ioDatabase) && sApplicationStarted.load()) {
		// A form that cannot be upgraded opens in its older format: the open goes on.
		if (!ioDatabase.UpgradeListedForms())
			ioDatabase.AddOpeningNote("forms: the forms listed for an upgrade were not all upgraded");
		UpgradeFormLists(ioDatabase);
		ioDatabase.MarkOpened();
		ioDatabase.GetSettingsLevels().ConnectSettingsChanged([&ioDatabase] { ioDatabase.SettingsHaveChanged(); });
		return true;
	}
	sWORD status = GetOpenStatus();
	if (!HasPendingError() && status != kOpenStatusCancelled && status != kOpenStatusReportedByCaller && !IsReopenScheduled())
		PushNotOpened(ioDatabase);
	return false;
}

VQzDatabase_application_impl* OpenApplicationDatabase(VDatabaseStartupParameters* inParameters, bool inConversion, bool inReportErrors)
{
	SetOpenStatus(kOpenStatusOpened);
	bool remote = inParameters && inParameters->IsRemote();
	auto database = std::make_unique<VQzDatabase_application_impl>(inParameters, inConversion, remote);
	database->SetOpenState(2);
	VQzDatabase::SetHostDatabase(database.get());
	bool opened = StartUp(*database);
	if (opened) {
		database->SetOpenState(0);
	} else {
		// The contexts the sequence attached to this process go before the database.
		if (VQzTask* process = GetCurrentProcessContext()) {
			if (process->GetBaseContext() && process->GetBaseContext()->GetDatabase() == database.get())
				ProcessContextsSlot().Get().CloseContexts(process);
		}
		database.reset();
		VQzDatabase::SetHostDatabase(nullptr);
	}
	if (inReportErrors)
		(void)ReportTaskErrors();
	return database.release();
}

bool OpenForMaintenance(VQzDatabase_application_impl& ioDatabase, VMaintenanceLog& ioLog)
{
	auto resources = std::make_unique<CPseudoResManager>();
	CPseudoResManager& manager = *resources;
	ioDatabase.AdoptResourceManager(std::move(resources));
	struct Step {
		const char* fName;
		std::function<bool()> fRun;
	};
	const Step steps[] = {
		{ "OpenDBQz", [&] { return OpenStructureFile(ioDatabase, manager, &ioLog); } },
		{ "Init_Param", [&] { return LoadStructureResource(ioDatabase); } },
		{ "Init_ResourceChain", [&] { return InitResourceChain(ioDatabase); } },
		{ "_Init_Settings", [&] { return CreateSettings(ioDatabase); } },
		{ "Init_SecurityManager", [&] { return InitSecurityManager(ioDatabase); } },
		{ "Init_Localization_Manager", [&] { return InitLocalizationManager(ioDatabase); } },
		{ "Init_PictureManager", [&] { return InitPictureManager(ioDatabase); } },
		{ "Init_CritHandles", [&] { return InitTableProxies(ioDatabase); } },
		{ "Init_MethodList", [&] { return InitMethodListWithOrphans(ioDatabase); } },
		{ "Init_FormLists", [&] { return InitFormLists(ioDatabase); } },
		{ "Init_StyleSheetManager", [&] { return ioDatabase.LoadStyleSheets(); } },
		{ "Init_Filters", [&] { return CreateFilterManager(ioDatabase); } },
		{ "Init_DatabaseMethods", [&] { return ioDatabase.LoadDatabaseMethodTable() && ioDatabase.RegisterStructureGenerator(); } },
		{ "Init_LanguageRuntime", [&] {
			 ioDatabase.SetCompiled(false);
			 return InitLanguageRuntime(ioDatabase, false);
		 } },
		{ "Init_Menus", [&] { return InitMenus(ioDatabase); } },
		{ "Init_Lists", [&] { return CreateChoiceLists(ioDatabase); } },
	};
	for (const Step& step : steps) {
		if (!step.fRun()) {
			ioLog.MakeLogEntry(kMaintenanceLogList, kMaintenanceLogItem, step.fName);
			return false;
		}
	}
	return true;
}

VQzDatabase_application_impl* OpenApplicationDatabaseForMaintenance(VDatabaseStartupParameters* inParameters, VMaintenanceLog& ioLog)
{
	// Errors are kept for the tools, never shown; a question asked on the way is answered
	// no by the headless answerer, so a damaged structure resource fails its step.
	StErrorContextInstaller silent(true, true);
	auto database = std::make_unique<VQzDatabase_application_impl>(inParameters, false, false);
	database->SetOpenState(2);
	database->SetOpenedForMaintenance(true);
	VQzDatabase::SetHostDatabase(database.get());
	if (!OpenForMaintenance(*database, ioLog)) {
		database.reset();
		VQzDatabase::SetHostDatabase(nullptr);
		return nullptr;
	}
	database->SetOpenState(0);
	return database.release();
}

std::vector<std::string> ApplyAllowDenyTable(const VValueBag* inSettings, sLONG* outRefused)
{
	std::vector<std::string> rules;
	if (outRefused)
		*outRefused = 0;
	const VValueBag* table = inSettings ? inSettings->GetUniqueElementByPath(VString("com.qz/server/ip_config/allow_deny_table")) : nullptr;
	if (!table)
		return rules;
	const VBagArray* elements = table->GetElements(VString("allow_deny"));
	if (!elements)
		return rules;
	std::vector<std::pair<bool, std::string>> kept;
	for (sLONG i = 1, count = elements->GetCount(); i <= count; ++i) {
		const VValueBag* element = elements->GetNth(i);
		VString address;
		bool allow = false;
		if (!element || !element->GetString("address", address) || !element->GetBool("allow", allow) || address.IsEmpty())
			continue;
		std::string bytes = address.ToUTF8();
		if (bytes.size() > kLargestAccessAddress) {
			if (outRefused)
				++*outRefused;
			continue;
		}
		kept.emplace_back(allow, bytes);
	}
	if (kept.size() == 1 && kept[0].first && kept[0].second == "*")
		return rules;
	for (const auto& [allow, address] : kept)
		rules.push_back((allow ? "+" : "-") + address);
	return rules;
}

VQzDatabase_application_impl* OpenApplicationDatabaseWithDeploymentSetting(VDatabaseStartupParameters* inParameters)
{
	VFile* structure = inParameters ? inParameters->GetStructureFile() : nullptr;
	VValueBag* header = nullptr;
	if (!structure || ReadStructureHeaderFromEngine(structure->GetPath(), &header) != VE_OK)
		return nullptr;
	if (header)
		header->Release();
	VQzDatabase_application_impl* database = OpenApplicationDatabase(inParameters, false, true);
	if (!database || database->IsApplicationRemote())
		return database;
	VQzUserLockManager* locks = database->GetUserLockManager();
	VRefPtr<VQzUserLock> lock(locks ? locks->LockDatabaseSettings(0, nullptr) : nullptr, false);
	VRefPtr<VValueBag> settings(database->GetStructureSettingsForEdit(lock.Get()), false);
	if (!settings)
		return database;
	VValueBag::StKeyPath path;
	VValueBag::GetKeysFromPath(VString("com.qz/deployment/options"), path);
	VValueBag* options = settings->GetElementByPathAndCreateIfDontExists(path);
	if (options) {
		options->SetBool("generate_applications_for_read_only_deployment", true);
		(void)VDBSettingsDelegate(database->GetResourceContainer()).SaveSettings(*settings);
	}
	return database;
}
