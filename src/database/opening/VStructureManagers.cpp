#include "database/opening/VStructureManagers.h"

#include "database/application/MethodListEntry.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase_application.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "database/opening/DatabaseFiles.h"
#include "database/opening/VApplicationOpening.h"
#include "database/opening/VApplicationStartUp.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/context/VDBLanguageRoot_compiled.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFolder.h"
#include "platform/engine/CDBQzDatabase.h"
#include "resources/CPseudoResContainer.h"
#include "resources/MacResourceFiles.h"
#include "resources/SpecialFolders.h"
#include "resources/VResourceChain.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

constexpr OsType kVersionRangeType = MakeOsType("VEQz");
constexpr sLONG kVersionRangeID = 128;
constexpr OsType kCompiledCodeType = MakeOsType("IX86");
constexpr sLONG kCurrentStructureFormat = 24;
constexpr size_t kTriggerOffset = 16;
constexpr size_t kFormListOffset = 20;
constexpr size_t kTableCountOffset = 2;

sLONG ReadLong(const std::vector<uBYTE>& inBytes, size_t inOffset)
{
	sLONG value;
	std::memcpy(&value, inBytes.data() + inOffset, sizeof(value));
	return value;
}

void WriteLong(std::vector<uBYTE>& ioBytes, size_t inOffset, sLONG inValue)
{
	std::memcpy(ioBytes.data() + inOffset, &inValue, sizeof(inValue));
}

// The database's "Resources" folder, empty when it has none.
fs::path ResourcesFolder(const VQzDatabase_application_impl& inDatabase)
{
	VRefPtr<VFolder> folder(RetainSpecialFolder(40, false, &inDatabase), false);
	return folder ? fs::path(folder->GetPath().GetNativePath()) : fs::path();
}

// Opens a resource file read-only and adds it, owned, at the end of the chain; false when
// it cannot be opened.
bool AddResourceFile(VResourceChain& ioChain, const fs::path& inPath)
{
	VRefPtr<VFile> file(new VFile(VString(inPath.string().c_str())), false);
	sWORD refNum = -1;
	bool alreadyOpen = false;
	if (OpenMacResourceFile(file.Get(), fsRdPerm, &refNum, &alreadyOpen) != 0 || refNum == -1)
		return false;
	ioChain.AddResFile(refNum, !alreadyOpen);
	return true;
}

// The compatibility resources of the program's localization folders.
void AddCompatibilityResources(VResourceChain& ioChain)
{
	VRefPtr<VFolder> resources(RetainApplicationResourcesFolder(), false);
	if (!resources)
		return;
	std::error_code ec;
	for (fs::directory_iterator it(resources->GetPath().GetNativePath(), ec), end; !ec && it != end; it.increment(ec)) {
		if (it->path().extension() != ".lproj")
			continue;
		fs::path file = it->path() / "Compatibility.rsrc";
		if (fs::is_regular_file(file, ec))
			(void)AddResourceFile(ioChain, file);
	}
}

const VDatabaseStartupParameters* ParametersOf(const VQzDatabase_application_impl& inDatabase)
{
	return inDatabase.GetStartupParameters();
}

}	// namespace

EStructureCodeKind GetOpenStructureCodeKind(const VQzDatabase& inDatabase, const VFilePath& inStructure)
{
	CDBQzDatabase* engine = inDatabase.GetEngineDatabase();
	VRefPtr<VValueBag> header(engine ? engine->RetainExtraProperties() : nullptr, false);
	if (!header || !header->AttributeExists("source_code_available"))
		return kInterpretedCodeOnly;
	VFilePath folder(inStructure);
	folder.ToFolder();
	return GetStructureInfo(inStructure, folder, [&](const VFilePath&, VValueBag** outHeader) {
			   *outHeader = RetainRefCountable(header.Get());
			   return VE_OK;
		   })
		.fKind;
}

sWORD GetProgramVersionWord()
{
	unsigned major = 0, minor = 0;
	std::sscanf(QZ_VERSION, "%u.%u", &major, &minor);
	return sWORD(((major & 0x7F) << 8) | (minor & 0xFF));
}

VString MakeOrphanName(const VString& inBase, const std::function<bool(const VString&)>& inIsTaken)
{
	// Cut first: a name tested whole and cut afterwards could be cut into one already taken.
	std::u16string_view base = inBase.View().substr(0, kMaxMethodNameLength);
	VString name(base);
	for (sLONG counter = 1; inIsTaken(name); ++counter) {
		std::string suffix = "_" + std::to_string(counter);
		name = VString(base.substr(0, kMaxMethodNameLength - suffix.size()));
		name += VString(suffix.c_str());
	}
	return name;
}

bool InitResourceChain(VQzDatabase_application_impl& ioDatabase)
{
	fs::path resources = ResourcesFolder(ioDatabase);
	std::error_code ec;
	if (!resources.empty() && fs::exists(resources / "use_qz_resources", ec)) {
		VQzDatabase_dialqz* dialogs = VQzDatabase_dialqz::Get();
		if (!dialogs)
			return false;
		ioDatabase.SetResourceChain(dialogs->GetResourceChain(), true);
		ioDatabase.AddOpeningNote("resources: shared with the program's dialogs");
		return true;
	}
	VRefPtr<VResourceChain> chain(new VResourceChain, false);
	ioDatabase.SetResourceChain(chain.Get(), false);
	AddCompatibilityResources(*chain);
	VFile* structure = ioDatabase.GetStructureFile();
	if (!structure)
		return true;
	fs::path sibling = fs::path(structure->GetPath().GetNativePath()).replace_extension("rsr");
	if (!fs::exists(sibling, ec))
		return true;
	if (!AddResourceFile(*chain, sibling)) {
		ioDatabase.AddOpeningNote("resources: " + sibling.filename().string() + " cannot be opened");
		return false;
	}
	return true;
}

bool InitLocalizationManager(VQzDatabase_application_impl& ioDatabase)
{
	if (ioDatabase.SharesDialogResources()) {
		VQzDatabase_dialqz* dialogs = VQzDatabase_dialqz::Get();
		if (dialogs && dialogs->GetLocalizationManager())
			ioDatabase.SetLocalizationManager(dialogs->GetLocalizationManager());
		return true;
	}
	fs::path resources = ResourcesFolder(ioDatabase);
	std::error_code ec;
	if (resources.empty() || !fs::is_directory(resources, ec))
		return true;
	VRefPtr<VFolder> folder(new VFolder(VString(resources.string().c_str())), false);
	DialectCode dialect = kDialectNone;
	if (!ChooseDialectForFolder(folder.Get(), kDialectNone, dialect))
		return true;
	VRefPtr<VQzLocalizationManager> manager(CreateLocalizationManager(ioDatabase.GetResourceChain(), dialect, folder.Get()), false);
	if (manager)
		ioDatabase.SetLocalizationManager(manager.Get());
	return true;
}

bool InitPictureManager(VQzDatabase_application_impl& ioDatabase)
{
	// The picture library is not built: only its folder is made, as a full open does.
	if (!ioDatabase.IsOpenedForMaintenance() && !ioDatabase.SharesDialogResources()) {
		StErrorContextInstaller silent(false);
		VRefPtr<VFolder> pictures(RetainSpecialFolder(36, true, &ioDatabase), false);
	}
	return true;
}

bool CheckStructureVersion(VQzDatabase_application_impl& ioDatabase)
{
	if (ioDatabase.IsApplicationRemote())
		return true;
	std::vector<uBYTE> range;
	VResourceChain* chain = ioDatabase.GetResourceChain();
	// Fewer than two 16-bit bounds is no range: reading them would read past the resource.
	if (chain && chain->GetResourceData(kVersionRangeType, kVersionRangeID, range) && range.size() >= 4) {
		sWORD lowest, highest;
		std::memcpy(&lowest, range.data(), sizeof(lowest));
		std::memcpy(&highest, range.data() + 2, sizeof(highest));
		sWORD version = GetProgramVersionWord();
		if (version < lowest || version > highest) {
			ShowAlertFromList(nullptr, 400, 10);
			ioDatabase.AddOpeningNote("structure: made for versions " + std::to_string(lowest) + " to " + std::to_string(highest) + " (400/10)");
			return false;
		}
	}
	if (ioDatabase.GetStructureFormatVersion() != kCurrentStructureFormat) {
		// Converting the settings of an older format is not built: the structure is taken
		// as it is and said so.
		ioDatabase.AddOpeningNote("structure: format " + std::to_string(ioDatabase.GetStructureFormatVersion()) + ", settings not converted");
	}
	return true;
}

bool LogInFirstUser(VQzDatabase_application_impl& ioDatabase)
{
	// There are no users and groups yet: the process stays without a user token, which the
	// code reads as the designer. Acceptable only for a local open by one user on this
	// machine; a server, web or SQL session must never inherit it, so a remote open is refused.
	if (ioDatabase.IsApplicationRemote())
		return false;
	return true;
}

bool InitTableProxies(VQzDatabase_application_impl& ioDatabase)
{
	bool changed = false;
	ioDatabase.SynchronizeTableProxies(true, &changed);
	std::vector<uBYTE>& resource = ioDatabase.GetStructureResource();
	CDBQzDatabase* engine = ioDatabase.GetEngineDatabase();
	if (!engine || resource.size() < kStructureResourceHeaderSize)
		return false;
	sWORD tables = ioDatabase.CountStructureTables();
	sWORD described;
	std::memcpy(&described, resource.data() + kTableCountOffset, sizeof(described));
	size_t entries = (resource.size() - kStructureResourceHeaderSize) / kStructureResourceTableEntrySize;
	if (described < 0 || size_t(described) > entries)
		described = sWORD(entries);
	if (described < tables)
		resource.resize(kStructureResourceHeaderSize + size_t(tables) * kStructureResourceTableEntrySize, 0);
	auto& triggers = ioDatabase.GetOrphanTriggers();
	auto& formLists = ioDatabase.GetOrphanFormLists();
	for (sWORD t = 1; t <= described; ++t) {
		if (engine->GetTable(t))
			continue;
		size_t entry = kStructureResourceHeaderSize + size_t(t - 1) * kStructureResourceTableEntrySize;
		if (sLONG trigger = ReadLong(resource, entry + kTriggerOffset)) {
			triggers.push_back(trigger);
			WriteLong(resource, entry + kTriggerOffset, 0);
		}
		// The form list stays named in its entry until forms are kept: its forms would
		// otherwise be lost with the link.
		if (sLONG list = ReadLong(resource, entry + kFormListOffset))
			formLists.push_back(list);
	}
	// A resource describing tables the engine no longer has keeps only the engine's.
	resource.resize(kStructureResourceHeaderSize + size_t(tables) * kStructureResourceTableEntrySize);
	std::memcpy(resource.data() + kTableCountOffset, &tables, sizeof(tables));
	if (!ioDatabase.IsStructureWritable())
		return true;
	return ioDatabase.SaveStructureResource();
}

bool InitMethodListWithOrphans(VQzDatabase_application_impl& ioDatabase)
{
	if (!ioDatabase.InitMethodList())
		return false;
	VMethodList_resource* list = ioDatabase.GetMethodList();
	for (sLONG trigger : ioDatabase.GetOrphanTriggers()) {
		VString name = MakeOrphanName(VString("___Orphan___Trigger"), [list](const VString& inName) { return list->FindIndexByName(inName) != 0; });
		MethodListEntry entry;
		if (!entry.SetName(name) || list->AddMethod(trigger, entry) == 0)
			ioDatabase.AddOpeningNote("methods: the orphan trigger " + std::to_string(trigger) + " cannot be kept as " + name.ToUTF8());
	}
	ioDatabase.GetOrphanTriggers().clear();
	return true;
}

bool InitFormLists(VQzDatabase_application_impl& ioDatabase)
{
	// Form lists are not kept yet: the orphan table form lists are left where they are.
	ioDatabase.GetOrphanFormLists().clear();
	return VOpenSequenceStandIns::LoadFormLists(ioDatabase);
}

bool InitLanguageRuntime(VQzDatabase_application_impl& ioDatabase, bool inCompiled)
{
	CPseudoResContainer* container = ioDatabase.GetResourceContainer();
	VDBLanguageRoot* root = nullptr;
	if (inCompiled) {
		// Compiled code is only looked for, never read as code.
		VFile* structure = ioDatabase.GetStructureFile();
		EStructureCodeKind kind = structure ? GetOpenStructureCodeKind(ioDatabase, structure->GetPath()) : kInterpretedCodeOnly;
		if ((kind == kCompiledCodeOnly || kind == kInterpretedAndCompiledCode) && !(container && container->HasResource(kCompiledCodeType, 0))) {
			ShowAlertFromList(nullptr, 164, 7);
			SetOpenStatus(kOpenStatusCancelled);
			return false;
		}
		ioDatabase.SetCompiled(true);
		{
			StErrorContextInstaller refused(false);
			root = NewCompiledRoot(&ioDatabase, nullptr);
		}
		if (!root && !ioDatabase.IsApplicationRemote()) {
			ioDatabase.AddOpeningNote("language: compiled code not run here, interpreted");
			ioDatabase.SetCompiled(false);
		}
	}
	if (!root) {
		if (inCompiled && ioDatabase.IsApplicationRemote())
			return false;
		root = NewInterpretedModeRoot(&ioDatabase, nullptr);
	}
	if (!root)
		return false;
	ioDatabase.AdoptLanguageRoot(root);
	return true;
}

bool InitMenus(VQzDatabase_application_impl& ioDatabase)
{
	VMenuListStandIn& menus = ioDatabase.GetMenuList();
	const VDatabaseStartupParameters* parameters = ParametersOf(ioDatabase);
	bool withStructure = parameters && parameters->GetStructureFile() && ioDatabase.GetResourceContainer();
	(void)menus.LoadMenuBars();
	if (!withStructure || menus.CountMenuBars() > 0)
		return true;
	auto item = [](const char* inTitle, const char* inAction, const char* inKey) {
		VMenuItemStandIn made;
		made.fTitle = inTitle;
		made.fAction = inAction;
		made.fShortcut = inKey;
		return made;
	};
	VMenuItemStandIn separator;
	separator.fTitle = "(-";
	VMenuStandIn file{ 32001, ":xliff:CommonMenuFile", { item(":xliff:CommonMenuItemQuit", "quit", "Q") } };
	VMenuStandIn edit{ 32002, ":xliff:CommonMenuEdit", { item(":xliff:CommonMenuItemUndo", "undo", "Z"), separator, item(":xliff:CommonMenuItemCut", "cut", "X"), item(":xliff:CommonMenuItemCopy", "copy", "C"), item(":xliff:CommonMenuItemPaste", "paste", "V"), item(":xliff:CommonMenuItemClear", "clear", ""), item(":xliff:CommonMenuItemSelectAll", "selectAll", "A"), separator, item(":xliff:CommonMenuItemShowClipboard", "showClipboard", "") } };
	VMenuStandIn mode{ 32003, ":xliff:CommonMenuMode", { item(":xliff:CommonMenuItemDesign", "design", "") } };
	for (const VMenuStandIn& menu : { file, edit, mode })
		menus.AddMenu(menu);
	menus.AddMenuBar(VMenuBarStandIn{ 1, "Menu Bar #1", { 32001, 32002, 32003 } });
	return true;
}

bool LoadPlugins(VQzDatabase_application_impl& ioDatabase)
{
	return ioDatabase.GetPluginList().Load();
}

bool InitComponents(VQzDatabase_application_impl& ioDatabase)
{
	LoadComponentsFromFolder(ioDatabase, 50);
	LoadComponentsFromFolder(ioDatabase, 30);
	// Each root is made a child of the host's as its component opens: nothing more to link.
	for (sLONG i = 0; i < ioDatabase.CountLoadedComponents(); ++i) {
		if (!ioDatabase.GetLoadedComponent(i)->GetLanguageRoot())
			return false;
	}
	return true;
}
