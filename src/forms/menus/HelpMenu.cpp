/*
 * Keeps one Help menu and the list of help entries behind it, gathers the entries' sources from a
 * database, its plug-ins and its components, and carries out a chosen item. The menu is made on
 * first use and made again when its handle is no longer live, while the list survives and is
 * synchronized into the new menu. Following a database forces a rebuild only when the database or
 * its structure path changes.
 */
#include "forms/menus/HelpMenu.h"

#include "forms/menus/DesignMenuShell.h"
#include "forms/menus/DesignMenus.h"
#include "database/application/VQzDatabase.h"
#include "resources/SpecialFolders.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/base/VFolder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

constexpr sLONG kPluginHelpFolderKind = 18; // the structure's folder of Windows plug-in help
constexpr sLONG kPluginsFolderKind = 20;

struct HelpMenuState {
	MenuHandle fMenu = nullptr;
	VHelpList fList;
	// Only compared, never dereferenced, so it may outlast the database.
	const VQzDatabase* fFollowed = nullptr;
	VString fFollowedPath;
	// Tells "following no database" from "nothing followed yet"; without it a first call with null
	// would look unchanged and skip the rebuild.
	bool fFollowing = false;
};

HelpMenuState& State()
{
	static HelpMenuState sState;
	return sState;
}

std::string SpecialFolderPath(sLONG inKind, const VQzDatabase* inDatabase)
{
	VRefPtr<VFolder> folder(RetainSpecialFolder(inKind, false, inDatabase), false);
	return folder ? folder->GetPath().GetNativePath() : std::string();
}

} // namespace

MenuHandle GetHelpMenu()
{
	HelpMenuState& state = State();
	if (!state.fMenu || !EmuIsLiveMenu(state.fMenu)) {
		state.fMenu = LoadDesignMenuResource(kHelpMenuID);
		if (!state.fMenu && LoadDesignMenuResources())
			state.fMenu = LoadDesignMenuResource(kHelpMenuID);
		// The list must let go of the former menu before it is synchronized with the new one.
		state.fList.ForgetMenu();
		(void)state.fList.Sync(state.fMenu);
	}
	return state.fMenu;
}

void DisposeHelpMenu()
{
	HelpMenuState& state = State();
	// The menu may already have been disposed of elsewhere, and must not be disposed of twice.
	if (state.fMenu && EmuIsLiveMenu(state.fMenu))
		DisposeMenu(state.fMenu);
	state = HelpMenuState();
}

VHelpList& GetHelpList() { return State().fList; }

VHelpSources GetHelpSources(const VQzDatabase* inDatabase)
{
	VHelpSources sources;
	if (!inDatabase)
		return sources;
	sources.fPluginFolder = SpecialFolderPath(kPluginHelpFolderKind, inDatabase);
	const std::string plugins = SpecialFolderPath(kPluginsFolderKind, inDatabase);
	std::error_code error;
	if (!plugins.empty() && fs::is_directory(plugins, error)) {
		for (const fs::directory_entry& entry : fs::directory_iterator(plugins, error))
			if (entry.is_directory(error))
				sources.fPluginBundles.push_back(entry.path().string());
		// Directory iteration has no specified order; sorting keeps the entries in the same order
		// from one rebuild to the next.
		std::sort(sources.fPluginBundles.begin(), sources.fPluginBundles.end());
	}
	for (sLONG number = 1; number <= inDatabase->CountComponents(); ++number) {
		const VQzDatabase* component = inDatabase->GetComponent(number);
		if (!component || component->GetStructureFilePath().IsEmpty())
			continue;
		const std::string file = component->GetStructureFilePath().ToUTF8();
		// The title is the file name without folder and last extension: "/data/Tools.db" gives
		// "Tools".
		sources.fComponents.emplace_back(VString(fs::path(file).stem().string()), file);
	}
	VString name;
	inDatabase->GetName(name);
	(void)GetListStringOrId(13, 12, sources.fStructureTitle);
	// The localized string comes first and the database's name is added to it.
	sources.fStructureTitle += name;
	sources.fStructureFile = inDatabase->GetStructureFilePath().ToUTF8();
	return sources;
}

sLONG RebuildHelpMenu(const VQzDatabase* inDatabase, bool inForce)
{
	MenuHandle menu = GetHelpMenu();
	VHelpList& list = GetHelpList();
	if (inForce || list.IsEmpty()) {
		const VHelpSources sources = GetHelpSources(inDatabase);
		list.Rebuild(inDatabase ? &sources : nullptr);
	}
	return list.Sync(menu);
}

void FollowOpenDatabaseInHelpMenu(const VQzDatabase* inDatabase)
{
	HelpMenuState& state = State();
	const VString path = inDatabase ? inDatabase->GetStructureFilePath() : VString();
	// The path is compared too, since another database can come to lie at the same address.
	if (state.fFollowing && state.fFollowed == inDatabase && state.fFollowedPath.EqualToStringRaw(path))
		return;
	state.fFollowing = true;
	state.fFollowed = inDatabase;
	state.fFollowedPath = path;
	(void)RebuildHelpMenu(inDatabase, true);
}

bool DoHelpMenuItem(sLONG inItem)
{
	MenuHandle menu = GetHelpMenu();
	if (!menu || inItem < 1 || inItem > CountMenuItems(menu) || IsMenuItemSeparator(menu, int16_t(inItem)))
		return false;
	// The last item is a fixed command and is handled before the list is asked. Items above it
	// that the list does not know answer false.
	if (inItem == CountMenuItems(menu))
		return DesignMenuShellSlot().Get().PostCommandToFrontProcess(MakeOsType("HELP"));
	const VHelpItem* item = GetHelpList().FindMenuItem(inItem);
	if (!item)
		return false;
	if (item->fKind == kHelpCommand)
		return DesignMenuShellSlot().Get().PostCommandToFrontProcess(item->fCommand);
	// Anything but a command is opened as a file; a result of 0 counts as success.
	return OpenHelpFile(item->fFormat, item->fPath, 0) == 0;
}
