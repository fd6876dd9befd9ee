/*
 * Builds the services of a database being opened, one step per function, and installs them on the
 * database object that the steps share. Order matters: the resource chain comes before the
 * localization manager, which is created on it, and both come before the picture manager, which
 * takes the chain and the dialect. InitTableProxies collects the triggers and form lists of tables
 * the engine no longer has; InitMethodListWithOrphans and InitFormLists then take them in under
 * free names. Several steps edit the same bytes of the structure resource in memory and save them
 * only when the structure is writable. A false result reports a step that failed, while lesser
 * troubles are left as opening notes and the opening goes on.
 */
#include "database/opening/VStructureManagers.h"

#include "database/application/ApplicationPlugins.h"

#include "database/application/DatabaseLanguage.h"
#include "database/application/FormServices.h"
#include "database/application/MenuServices.h"
#include "database/application/VEnumManager.h"
#include "database/application/VFilterManager.h"
#include "database/application/MethodListEntry.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase_application.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "database/opening/DatabaseFiles.h"
#include "database/opening/OpeningWebServer.h"
#include "database/opening/VApplicationOpening.h"
#include "database/opening/VApplicationStartUp.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "database/opening/VSettingsLevels.h"
#include "platform/base/VBlob.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "platform/emulation/QuickTimeCompression.h"
#include "platform/engine/CDBQzDatabase.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/MacResourceFiles.h"
#include "resources/SpecialFolders.h"
#include "resources/VResourceChain.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/errors/TaskErrors.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "security/VSecurityManager.h"

#include <algorithm>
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
constexpr size_t kSecondaryVersionOffset = 8;
// Counted from the start of a table's entry, whereas kFormListsUpgradedOffset counts from the
// start of the whole resource.
constexpr size_t kTriggerOffset = 16;
constexpr size_t kFormListsUpgradedOffset = 87;
constexpr uBYTE kFormListsUpgraded = 2;
constexpr sLONG kDefaultMenuBarID = 1;
constexpr const char* kNewMenuBarKey = "MenuEditorNewBar";

// The database's "Resources" folder, empty when it has none.
fs::path ResourcesFolder(const VQzDatabase_application_impl& inDatabase)
{
	// The false asks for the folder without making it, so looking for resources leaves the disk
	// unchanged.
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
	// The chain owns the file only when this call opened it. One that was already open belongs to
	// whoever opened it, and must not be closed with this chain.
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
	// The loop tests ec just after increment has set it anew, so an error left there by
	// is_regular_file, for a language folder without the file, does not end the walk. If the
	// folder itself cannot be listed, the loop is not entered.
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

// The icons of menu bars in the older format ("MEPI", id = bar + 500) go to the picture
// library, each bar taking its stored picture; then the old resources go. Without a library
// nothing could keep them, so they stay for a later conversion.
void ConvertMenuBarIcons(VQzDatabase_application_impl& ioDatabase, IMenuList& ioMenus, CPseudoResContainer& ioContainer)
{
	std::vector<sLONG> ids;
	if (ioContainer.GetResourceIDList(kMenuBarIconResType, ids) != kPseudoResOK || ids.empty())
		return;
	IPictureLibrary* library = MenuServicesSlot().Get().GetPictureLibrary(ioDatabase);
	if (!library) {
		ioDatabase.AddOpeningNote("menus: " + std::to_string(ids.size()) + " menu bar icons kept (no picture library)");
		return;
	}
	// From here on each way out must pass EndEdit. When the edit cannot begin, the icon resources
	// are still untouched.
	if (!ioMenus.BeginEdit(1))
		return;
	for (sLONG id : ids) {
		VBlobWithPtr blob;
		bool swap = false;
		if (ioContainer.GetResourceIntoValue(kMenuBarIconResType, id, 0, blob, &swap) != kPseudoResOK || blob.GetSize() == 0)
			continue;
		// The resource number tells the bar: with the offset of 500, icon 501 belongs to bar 1. An
		// icon whose bar is not in the list is passed over below.
		sLONG bar = id - kMenuBarIconIDOffset;
		const auto& bars = ioMenus.GetMenuBars();
		if (std::none_of(bars.begin(), bars.end(), [bar](const VMenuBarRecord& inBar) { return inBar.fID == bar; }))
			continue;
		if (!library->LockForDesign())
			continue;
		// The library is locked only around the storing of one picture. A result of 0 means that
		// nothing was stored, and the bar then keeps the icon it had.
		sLONG picture = library->StorePicture(std::vector<uBYTE>(blob.GetDataPtr(), blob.GetDataPtr() + blob.GetSize()));
		library->UnlockForDesign();
		if (picture != 0)
			(void)ioMenus.SetMenuBarIcon(bar, picture);
	}
	ioMenus.EndEdit();
	for (sLONG id : ids)
		(void)ioContainer.RemoveResource(kMenuBarIconResType, id);
}

// The bar a structure without bars gets: File, Edit and Mode, stored as "BAQz" 1 under the
// localized new-bar name followed by "1".
void AddDefaultMenuBar(VQzDatabase_application_impl& ioDatabase, IMenuList& ioMenus)
{
	// Titles are given as ":xliff:" keys and not as text, so the stored menus are not tied to the
	// language of the program that made them. The bar's name, further down, is translated now and
	// stored as text.
	auto item = [](const char* inTitle, const char* inAction, const char* inKey) {
		VMenuItemRecord made;
		made.fTitle = inTitle;
		made.fAction = inAction;
		made.fShortcut = inKey;
		return made;
	};
	VMenuItemRecord separator;
	separator.fTitle = "(-";
	VMenuRecord file{ 32001, ":xliff:CommonMenuFile", { item(":xliff:CommonMenuItemQuit", "quit", "Q") } };
	VMenuRecord edit{ 32002, ":xliff:CommonMenuEdit", { item(":xliff:CommonMenuItemUndo", "undo", "Z"), separator, item(":xliff:CommonMenuItemCut", "cut", "X"), item(":xliff:CommonMenuItemCopy", "copy", "C"), item(":xliff:CommonMenuItemPaste", "paste", "V"), item(":xliff:CommonMenuItemClear", "clear", ""), item(":xliff:CommonMenuItemSelectAll", "selectAll", "A"), separator, item(":xliff:CommonMenuItemShowClipboard", "showClipboard", "") } };
	VMenuRecord mode{ 32003, ":xliff:CommonMenuMode", { item(":xliff:CommonMenuItemDesign", "design", "") } };

	VString name;
	// The database's own localization is asked first, and the general lookup of the key serves
	// when there is no manager or it does not know the key.
	VQzLocalizationManager* localization = ioDatabase.GetLocalizationManager();
	if (!localization || !localization->GetXliffString(VString(kNewMenuBarKey), name))
		(void)LocalizeXliffKeyC(kNewMenuBarKey, name);
	name += VString("1");
	// The three numbers must be those of the menu records handed over with the bar below, because
	// they are what links the bar to its menus.
	VMenuBarRecord bar{ kDefaultMenuBarID, name.ToUTF8(), { 32001, 32002, 32003 }, 0, false };
	if (!ioMenus.AddStoredMenuBar(bar, { file, edit, mode }))
		ioDatabase.AddOpeningNote("menus: the default menu bar is not stored");
}

} // namespace

// Works on a structure that is already open: the header comes from the engine's extra properties
// and is passed to GetStructureInfo through a callback. Without an engine, or without the
// "source_code_available" attribute, the structure counts as interpreted only.
EStructureCodeKind GetOpenStructureCodeKind(const VQzDatabase& inDatabase, const VFilePath& inStructure)
{
	CDBQzDatabase* engine = inDatabase.GetEngineDatabase();
	VRefPtr<VValueBag> header(engine ? engine->RetainExtraProperties() : nullptr, false);
	if (!header || !header->AttributeExists("source_code_available"))
		return kInterpretedCodeOnly;
	VFilePath folder(inStructure);
	folder.ToFolder();
	// The callback gives out a reference of its own, since the local pointer releases the one it
	// holds when this function returns.
	return GetStructureInfo(inStructure, folder, [&](const VFilePath&, VValueBag** outHeader) {
		*outHeader = RetainRefCountable(header.Get());
		return VE_OK;
	}).fKind;
}

// Packs the version with the major number in the high byte and the minor in the low one, so that
// words compare in version order: 12.3 gives 12 * 256 + 3 = 3075. The mask 0x7F keeps the sign bit
// clear, and the result is never negative.
sWORD GetProgramVersionWord()
{
	unsigned major = 0, minor = 0;
	// sscanf writes only the numbers it matches, so a version string without a minor part leaves
	// minor at 0.
	std::sscanf(QZ_VERSION, "%u.%u", &major, &minor);
	return sWORD(((major & 0x7F) << 8) | (minor & 0xFF));
}

// Returns the base name when it is free, otherwise the base with the first free counter:
// "___Orphan___Trigger", then "___Orphan___Trigger_1", then "_2". It ends only when inIsTaken
// answers false, so that function must test names against a finite list.
VString MakeOrphanName(const VString& inBase, const std::function<bool(const VString&)>& inIsTaken)
{
	// Cut first: a name tested whole and cut afterwards could be cut into one already taken.
	std::u16string_view base = inBase.View().substr(0, kMaxMethodNameLength);
	VString name(base);
	for (sLONG counter = 1; inIsTaken(name); ++counter) {
		std::string suffix = "_" + std::to_string(counter);
		// The name is rebuilt from the base and not from the previous try, so suffixes do not pile
		// up. The base gives up as many characters as the suffix needs: were the limit 31, a
		// full-length base would keep 29 characters before "_1" and 28 before "_10".
		name = VString(base.substr(0, kMaxMethodNameLength - suffix.size()));
		name += VString(suffix.c_str());
	}
	return name;
}

// Chooses between sharing the dialogs' chain and building one for this database. It must run
// before InitLocalizationManager and InitPictureManager, which read the chain and ask whether it
// is shared.
bool InitResourceChain(VQzDatabase_application_impl& ioDatabase)
{
	fs::path resources = ResourcesFolder(ioDatabase);
	std::error_code ec;
	// Only the existence of this entry counts; its content is not read. Sharing needs the dialogs'
	// database to exist already, and without it the step fails.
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
	// The resource file sits beside the structure with the same stem, so a structure "Base.x" is
	// paired with "Base.rsr". Its absence is normal; only a file that exists and cannot be opened
	// makes the step fail.
	fs::path sibling = fs::path(structure->GetPath().GetNativePath()).replace_extension("rsr");
	if (!fs::exists(sibling, ec))
		return true;
	if (!AddResourceFile(*chain, sibling)) {
		ioDatabase.AddOpeningNote("resources: " + sibling.filename().string() + " cannot be opened");
		return false;
	}
	return true;
}

// Finds folders for the wanted language in three tries: the language itself, then the dialect
// chosen for it from the second folder, then US English. The file names below follow the language
// finally used, not the one asked for.
void LoadCommonLocalization(const ISpecialFolderDatabase& inDatabase, VQzLocalizationManager& ioManager, DialectCode inLanguage)
{
	VRefPtr<VFolder> program(RetainSpecialFolder(35, false, &inDatabase), false);
	if (!program)
		return;
	DialectCode language = inLanguage;
	std::vector<VFilePath> folders;
	if (!VIntlMgr::GetLocalizationFoldersWithDialect(language, program->GetPath(), folders)) {
		VRefPtr<VFolder> resources(RetainSpecialFolder(36, false, &inDatabase), false);
		DialectCode offered = kDialectNone;
		if (resources && ChooseDialectForFolder(resources.Get(), inLanguage, offered)) {
			language = offered;
			(void)VIntlMgr::GetLocalizationFoldersWithDialect(language, program->GetPath(), folders);
		}
	}
	// This also covers the case where no dialect was offered, or where the one offered has no
	// folders here either.
	if (folders.empty()) {
		language = kDialectEnglishUS;
		(void)VIntlMgr::GetLocalizationFoldersWithDialect(language, program->GetPath(), folders);
	}
	VString iso, rfc;
	(void)VIntlMgr::GetISO6391LanguageCode(language, iso);
	(void)VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(language, rfc, u'-');
	for (const VFilePath& folder : folders) {
		// The short code is tried before the long one: for French of France, "Commonfr.xlf" and
		// then "Commonfr-FR.xlf". The first file that exists ends the search in this folder, even
		// if it does not load, and the walk goes on with the next folder.
		for (const VString* code : { &iso, &rfc }) {
			if (code->IsEmpty())
				continue;
			VString name("Common");
			name.AppendString(*code);
			name.AppendString(VString(".xlf"));
			VRefPtr<VFile> file(new VFile(VFilePath(folder, name, FPS_POSIX)), false);
			if (file->Exists()) {
				(void)ioManager.LoadFile(*file);
				break;
			}
		}
	}
}

// Returns true on every path: a database without a Resources folder or a usable dialect simply has
// no localization manager. Code that asks for the manager later must therefore accept null, as
// AddDefaultMenuBar and InitPictureManager do.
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
	if (manager) {
		// The common strings are loaded before the manager is installed, so nobody reaches it
		// through the database while it is half filled.
		LoadCommonLocalization(ioDatabase, *manager, dialect);
		ioDatabase.SetLocalizationManager(manager.Get());
	}
	return true;
}

bool InitPictureManager(VQzDatabase_application_impl& ioDatabase)
{
	// The pictures found by name are those of the structure's Resources folder, made when
	// missing by a full open. The picture library is not built.
	VRefPtr<VFolder> pictures;
	{
		// Lives only to the end of this block, so it covers the search for the folder and not the
		// making of the picture manager.
		StErrorContextInstaller silent(false);
		const bool create = !ioDatabase.IsOpenedForMaintenance() && !ioDatabase.SharesDialogResources();
		pictures = VRefPtr<VFolder>(RetainSpecialFolder(36, create, &ioDatabase), false);
	}
	VQzLocalizationManager* localization = ioDatabase.GetLocalizationManager();
	// The dialect is read once, here. Run before InitLocalizationManager, this step would give the
	// picture manager kDialectNone.
	const sLONG dialect = localization ? sLONG(localization->GetDialectCode()) : sLONG(kDialectNone);
	VRefPtr<VQzPictureManager> manager(new VQzPictureManager(&ioDatabase, ioDatabase.GetResourceChain(), pictures.Get(), dialect), false);
	ioDatabase.SetPictureManager(manager.Get());
	(void)InitQuickTime();
	return true;
}

// RetainLevel gives the level's own bag, so the conversion writes directly into the structure
// level. The merged view of the settings does not follow by itself: the caller has to refresh it
// after a true result. False means that there is no structure level to convert into.
bool ConvertOldWebSettingsOfStructure(VSettingsLevels& ioLevels, CPseudoResContainer* inResources, sLONG inFormatVersion, sLONG inSecondaryVersion)
{
	VRefPtr<VValueBag> structure(ioLevels.RetainLevel(VSettingsLevels::kStructure), false);
	if (!structure)
		return false;
	OpeningWebServerSlot().Get().ConvertOldSettings(inResources, inFormatVersion, inSecondaryVersion, structure.Get());
	return true;
}

// Two separate tests: the version range can refuse the structure, while a different format only
// triggers a conversion and lets the opening continue. A remote application skips both.
bool CheckStructureVersion(VQzDatabase_application_impl& ioDatabase)
{
	if (ioDatabase.IsApplicationRemote())
		return true;
	std::vector<uBYTE> range;
	VResourceChain* chain = ioDatabase.GetResourceChain();
	// Fewer than two 16-bit bounds is no range: reading them would read past the resource.
	if (chain && chain->GetResourceData(kVersionRangeType, kVersionRangeID, range) && range.size() >= 4) {
		// The resource holds the lowest version at byte 0 and the highest at byte 2, both
		// accepted. They use the packing of GetProgramVersionWord: a range of 3072 to 3327 admits
		// 12.0 to 12.255.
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
	const sLONG format = ioDatabase.GetStructureFormatVersion();
	if (format != kCurrentStructureFormat) {
		// Of the settings an older format kept elsewhere, the web ones are converted into the
		// structure's settings for this open; the others are taken as they are and said so.
		const std::vector<uBYTE>& header = ioDatabase.GetStructureResource();
		// A header too short to hold a long at byte 8 has no secondary version, and the main
		// format number stands in for it.
		const sLONG secondary = header.size() >= kSecondaryVersionOffset + sizeof(sLONG) ? ReadNativeLong(header, kSecondaryVersionOffset) : format;
		if (ConvertOldWebSettingsOfStructure(ioDatabase.GetSettingsLevels(), ioDatabase.GetResourceContainer(), format, secondary))
			ioDatabase.RefreshCurrentSettings();
		ioDatabase.AddOpeningNote("structure: format " + std::to_string(format) + ", web settings converted, other settings not converted");
	}
	return true;
}

// The steps build on each other: the settings are read first, then the stored content is loaded,
// then the version is upgraded, and only then is the manager installed. The result of the loading
// is ignored, so a failed load does not stop the opening.
bool InitSecurityManager(VQzDatabase_application_impl& ioDatabase)
{
	VRefPtr<VSecurityManager> manager(new VSecurityManager(ioDatabase.GetResourceContainer(), ioDatabase.IsLocal()), false);
	manager->ReadSettings(ioDatabase.GetSettings());
	(void)manager->LoadAll();
	manager->UpgradeSecurityVersion(ioDatabase.GetSettings());
	ioDatabase.SetSecurityManager(manager.Get());
	return true;
}

// Needs InitSecurityManager to have run, since the presence of its manager is the whole answer.
bool LogInFirstUser(VQzDatabase_application_impl& ioDatabase)
{
	// The login itself comes with the application's start (the dialog, or the command
	// line's user); no open is logged in here: a server, web or SQL session must never
	// inherit the local designer. A server's application was logged in by its server.
	return ioDatabase.GetSecurityManager() != nullptr;
}

// Brings the structure resource in line with the engine's tables: one header, then one fixed-size
// entry per table, with table 1 right after the header. It must run before
// InitMethodListWithOrphans and InitFormLists, which empty the two orphan lists filled here.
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
	std::memcpy(&described, resource.data() + kStructureResourceTableCountOffset, sizeof(described));
	// The table count stored in the resource is not relied on: a negative count, or one larger
	// than the entries the bytes can hold, is replaced by the number of whole entries present.
	size_t entries = (resource.size() - kStructureResourceHeaderSize) / kStructureResourceTableEntrySize;
	if (described < 0 || size_t(described) > entries)
		described = sWORD(entries);
	// New entries are filled with zeros, which read as no trigger and no form list; InitFormLists
	// later makes a list for such a table.
	if (described < tables)
		resource.resize(kStructureResourceHeaderSize + size_t(tables) * kStructureResourceTableEntrySize, 0);
	auto& triggers = ioDatabase.GetOrphanTriggers();
	auto& formLists = ioDatabase.GetOrphanFormLists();
	// The scan runs over the described tables and must come before the resize below. With 5
	// described and 3 counted, entries 4 and 5 have to be read before they are cut off.
	for (sWORD t = 1; t <= described; ++t) {
		if (engine->GetTable(t))
			continue;
		size_t entry = kStructureResourceHeaderSize + size_t(t - 1) * kStructureResourceTableEntrySize;
		// The trigger's number moves from the entry to the orphan list. Zeroing the link keeps a
		// later opening from collecting the same trigger again once the resource is saved.
		if (sLONG trigger = ReadNativeLong(resource, entry + kTriggerOffset)) {
			triggers.push_back(trigger);
			WriteNativeLong(resource, entry + kTriggerOffset, 0);
		}
		// The form list stays named in its entry until InitFormLists moved its forms: they
		// would otherwise be lost with the link.
		if (sLONG list = ReadNativeLong(resource, entry + kStructureTableFormListOffset))
			formLists.push_back(list);
	}
	// A resource describing tables the engine no longer has keeps only the engine's.
	resource.resize(kStructureResourceHeaderSize + size_t(tables) * kStructureResourceTableEntrySize);
	std::memcpy(resource.data() + kStructureResourceTableCountOffset, &tables, sizeof(tables));
	// An unchanged resource is not written again: on a client each write goes to the server,
	// which pushes it to every other client.
	if (!ioDatabase.IsStructureWritable() || ioDatabase.IsStructureResourceStored())
		return true;
	return ioDatabase.SaveStructureResource();
}

bool InitMethodListWithOrphans(VQzDatabase_application_impl& ioDatabase)
{
	if (!ioDatabase.InitMethodList())
		return false;
	VMethodList_resource* list = ioDatabase.GetMethodList();
	for (sLONG trigger : ioDatabase.GetOrphanTriggers()) {
		// The name is tested against the list as it stands, including orphans added in earlier
		// turns, so a second orphan trigger gets "_1". The method keeps the trigger's own number;
		// only the name is new.
		VString name = MakeOrphanName(VString("___Orphan___Trigger"), [list](const VString& inName) { return list->FindIndexByName(inName) != 0; });
		MethodListEntry entry;
		if (!entry.SetName(name) || list->AddMethod(trigger, entry) == 0)
			ioDatabase.AddOpeningNote("methods: the orphan trigger " + std::to_string(trigger) + " cannot be kept as " + name.ToUTF8());
	}
	// Emptied even when a trigger could not be added, so a second call does not try the same
	// numbers again.
	ioDatabase.GetOrphanTriggers().clear();
	return true;
}

// Handles the project's list first, because the forms of deleted tables are moved into it, then
// the lists of the living tables. The resource is saved once at the end, and only if a link in it
// changed.
bool InitFormLists(VQzDatabase_application_impl& ioDatabase)
{
	IFormServices& forms = FormServicesSlot().Get();
	std::vector<uBYTE>& resource = ioDatabase.GetStructureResource();
	if (resource.size() < kStructureResourceHeaderSize)
		return false;
	bool changed = false;
	std::unique_ptr<IFormList> project;
	// A number of 0 means that no list exists yet, so one is made and its number recorded. A new
	// list that itself has number 0 is still used for this opening, but leaves the resource
	// unchanged.
	if (sLONG id = ReadNativeLong(resource, kProjectFormListOffset)) {
		project = forms.LoadFormList(ioDatabase, id);
	} else if ((project = forms.NewFormList(ioDatabase, true)) && project->GetID() != 0) {
		WriteNativeLong(resource, kProjectFormListOffset, project->GetID());
		changed = true;
	}
	if (!project) {
		ioDatabase.AddOpeningNote("forms: the project form list cannot be read or made");
		return false;
	}

	// The forms of deleted tables join the project's under orphan names. A list is cut from
	// its table entry only once all its forms moved: until then they stay reachable there.
	CPseudoResContainer* container = ioDatabase.GetResourceContainer();
	CDBQzDatabase* engine = ioDatabase.GetEngineDatabase();
	for (sLONG listID : ioDatabase.GetOrphanFormLists()) {
		std::unique_ptr<IFormList> orphan = forms.LoadFormList(ioDatabase, listID);
		// A list that cannot be loaded counts as not moved: its resource and the links to it then
		// stay in place.
		bool moved = orphan != nullptr;
		for (const VFormInfo& form : orphan ? orphan->GetForms() : std::vector<VFormInfo>()) {
			VString base("___Orphan___");
			base += form.fName;
			VString name = MakeOrphanName(base, [&project](const VString& inName) { return project->GetFormIDByName(inName) != 0; });
			if (!project->AddForm(form, name)) {
				moved = false;
				break;
			}
		}
		if (!moved) {
			ioDatabase.AddOpeningNote("forms: the form list " + std::to_string(listID) + " of a deleted table is kept where it is (its forms cannot be moved)");
			continue;
		}
		if (container)
			(void)container->RemoveResource(kFormListResType, listID);
		sWORD described = sWORD((resource.size() - kStructureResourceHeaderSize) / kStructureResourceTableEntrySize);
		for (sWORD t = 1; t <= described; ++t) {
			size_t entry = kStructureResourceHeaderSize + size_t(t - 1) * kStructureResourceTableEntrySize;
			// Only entries without an engine table are cleared, so a living table that names the
			// same list keeps its link.
			if ((!engine || !engine->GetTable(t)) && ReadNativeLong(resource, entry + kStructureTableFormListOffset) == listID) {
				WriteNativeLong(resource, entry + kStructureTableFormListOffset, 0);
				changed = true;
			}
		}
	}
	ioDatabase.GetOrphanFormLists().clear();

	// Table numbers may have gaps, so the walk asks for the next existing number, starting from 0,
	// until the answer is no longer positive.
	for (sWORD t = ioDatabase.GetNextTableNumber(0); t > 0; t = ioDatabase.GetNextTableNumber(t)) {
		size_t entry = kStructureResourceHeaderSize + size_t(t - 1) * kStructureResourceTableEntrySize;
		// A table the resource does not describe (the resource store's own) has no forms.
		if (entry + kStructureResourceTableEntrySize > resource.size())
			continue;
		std::unique_ptr<IFormList> list;
		if (sLONG id = ReadNativeLong(resource, entry + kStructureTableFormListOffset)) {
			list = forms.LoadFormList(ioDatabase, id);
		} else if ((list = forms.NewFormList(ioDatabase, false)) && list->GetID() != 0) {
			WriteNativeLong(resource, entry + kStructureTableFormListOffset, list->GetID());
			changed = true;
		}
		if (!list) {
			ioDatabase.AddOpeningNote("forms: the form list of table " + std::to_string(t) + " cannot be read or made");
			return false;
		}
		ioDatabase.SetTableFormList(t, std::move(list));
	}
	ioDatabase.SetProjectFormList(std::move(project));
	// Without write access the newly made numbers stay in memory for this opening, and the step
	// still succeeds.
	if (!changed || !ioDatabase.IsStructureWritable())
		return true;
	return ioDatabase.SaveStructureResource();
}

void UpgradeFormLists(VQzDatabase_application_impl& ioDatabase)
{
	std::vector<uBYTE>& resource = ioDatabase.GetStructureResource();
	// The size test must come before the read of the mark, which lies inside the header. Once the
	// mark is stored, later openings return here without touching the lists.
	if (ioDatabase.IsApplicationRemote() || resource.size() < kStructureResourceHeaderSize || resource[kFormListsUpgradedOffset] == kFormListsUpgraded)
		return;
	IFormList* project = ioDatabase.GetProjectFormList();
	if (!project)
		return;
	// Marked only once every list is in the current format: a list left behind is tried again.
	bool upgraded = project->Upgrade();
	for (sWORD t = ioDatabase.GetNextTableNumber(0); t > 0; t = ioDatabase.GetNextTableNumber(t)) {
		// Upgrade stands on the left of && on purpose: the other way round, one failed list would
		// keep all the following ones from being tried.
		if (IFormList* list = ioDatabase.GetTableFormList(t))
			upgraded = list->Upgrade() && upgraded;
	}
	if (!upgraded || !ioDatabase.IsStructureWritable())
		return;
	VStructureLocker locker(&ioDatabase);
	// The mark has to be in the bytes before they are saved. When the save fails it is taken back,
	// so that the memory does not claim an upgrade that was never stored.
	resource[kFormListsUpgradedOffset] = kFormListsUpgraded;
	if (!ioDatabase.SaveStructureResource())
		resource[kFormListsUpgradedOffset] = 0;
}

// Compiled mode is tried first when asked for. If no compiled root can be made, a local
// application falls back to an interpreted one, while a remote application fails.
bool InitLanguageRuntime(VQzDatabase_application_impl& ioDatabase, bool inCompiled)
{
	CPseudoResContainer* container = ioDatabase.GetResourceContainer();
	VDBLanguageRoot* root = nullptr;
	if (inCompiled) {
		// Compiled code is only looked for, never read as code.
		VFile* structure = ioDatabase.GetStructureFile();
		EStructureCodeKind kind = structure ? GetOpenStructureCodeKind(ioDatabase, structure->GetPath()) : kInterpretedCodeOnly;
		// The header announces compiled code but the container does not hold it: the user is told,
		// and the opening ends as cancelled instead of falling back to interpreted mode.
		if ((kind == kCompiledCodeOnly || kind == kInterpretedAndCompiledCode) && !(container && container->HasResource(kCompiledCodeType, 0))) {
			ShowAlertFromList(nullptr, 164, 7);
			SetOpenStatus(kOpenStatusCancelled);
			return false;
		}
		// Set before the root is requested, and taken back below when a local application
		// continues interpreted, so that the flag matches the root in use.
		ioDatabase.SetCompiled(true);
		{
			StErrorContextInstaller refused(false);
			root = GetDatabaseLanguage().NewLanguageRoot(&ioDatabase, nullptr, true);
		}
		if (!root && !ioDatabase.IsApplicationRemote()) {
			ioDatabase.AddOpeningNote("language: compiled code not run here, interpreted");
			ioDatabase.SetCompiled(false);
		}
	}
	if (!root) {
		if (inCompiled && ioDatabase.IsApplicationRemote())
			return false;
		root = GetDatabaseLanguage().NewLanguageRoot(&ioDatabase, nullptr, false);
	}
	if (!root)
		return false;
	ioDatabase.AdoptLanguageRoot(root);
	return true;
}

bool InitMenus(VQzDatabase_application_impl& ioDatabase)
{
	IMenuList& menus = ioDatabase.GetMenuList();
	const VDatabaseStartupParameters* parameters = ParametersOf(ioDatabase);
	CPseudoResContainer* container = ioDatabase.GetResourceContainer();
	// Without a structure file in the startup parameters, the bars are only loaded: no icons are
	// converted and no default bar is added.
	if (!parameters || !parameters->GetStructureFile()) {
		(void)menus.LoadMenuBars();
		return true;
	}
	if (!container)
		return true;
	if (!menus.LoadMenuBars())
		ioDatabase.AddOpeningNote("menus: the stored menu bars cannot be read");
	// Must follow the loading of the bars: an icon is converted only if its bar is found in the
	// loaded list.
	if (ioDatabase.IsOpenedForConversion())
		ConvertMenuBarIcons(ioDatabase, menus, *container);
	if (menus.CountMenuBars() == 0)
		AddDefaultMenuBar(ioDatabase, menus);
	return true;
}

bool LoadPlugins(VQzDatabase_application_impl& ioDatabase)
{
	VString reason;
	if (ApplicationPluginsSlot().Get().LoadPlugins(ioDatabase, reason))
		return true;
	ioDatabase.AddOpeningNote("plug-ins: " + reason.ToUTF8());
	return false;
}

bool InitComponents(VQzDatabase_application_impl& ioDatabase)
{
	LoadComponentsFromFolder(ioDatabase, 50);
	LoadComponentsFromFolder(ioDatabase, 30);
	// A component that cannot be opened is reported once, here: the others load and the
	// application starts (left pending, its error stopped the start-up method).
	(void)ReportTaskErrors();
	// Each root is made a child of the host's as its component opens: nothing more to link.
	for (sLONG i = 0; i < ioDatabase.CountLoadedComponents(); ++i) {
		if (!ioDatabase.GetLoadedComponent(i)->GetLanguageRoot())
			return false;
	}
	return true;
}

namespace {

// A plain function without state, so it looks up the host database at each call and does nothing
// when there is none.
void StoredFiltersChanged(ResType, sLONG, int16_t inAction)
{
	// Only the actions from kResActionDataReplaced to kResActionRemoved count, both included, and
	// only in process 0; in other processes the call is ignored.
	if (inAction < kResActionDataReplaced || inAction > kResActionRemoved || GetCurrentProcessNumber() != 0)
		return;
	if (VQzDatabase* host = VQzDatabase::GetHostDatabase())
		host->ReloadFilterManager();
}

} // namespace

// The manager is installed before the listener is registered, so a change reported later finds one
// to reload. If no manager can be made, nothing is registered.
bool CreateFilterManager(VQzDatabase& ioDatabase)
{
	VRefPtr<VFilterManager_resource> manager(NewFilterManager(&ioDatabase), false);
	if (!manager)
		return false;
	ioDatabase.SetFilterManager(manager.Get());
	RegisterMainTaskResourceTypeListener(MakeOsType("STQz"), &StoredFiltersChanged);
	return true;
}

// Fails only when no manager can be made. Unlike the filters, no listener is registered here for
// changes to stored lists.
bool CreateChoiceLists(VQzDatabase& ioDatabase)
{
	ulmo::VRefPtr<VEnumManager> manager(NewChoiceListManager(&ioDatabase), false);
	if (!manager)
		return false;
	ioDatabase.SetChoiceListManager(manager.Get());
	return true;
}
