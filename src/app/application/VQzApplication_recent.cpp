// The recent databases: the Open recent menu, its items opened or shown in the file manager,
// the lists cleared; and a database opened from a path.

#include "app/application/VQzApplication.h"
#include "forms/menus/DesignMenus.h"
#include "database/opening/DatabaseLocation.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "platform/link/VShellServices.h"
#include "platform/panes/VFrame.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/localization/XliffDefaults.h"

#include <cstdio>

using namespace ulmo;

namespace {

constexpr sLONG kOpenRecentMenu = 143;

// The file manager on the folder that holds the file; the desktop's handler runs with the
// folder as its one argument.
void RevealInFileManager(const VFilePath& inFile)
{
	VFilePath folder(inFile);
	folder.ToFolder();
	(void)ShellOpen(folder.GetNativePath());
}

} // namespace

void VQzApplication::RebuildOpenRecentMenu()
{
	if (fFavorites)
		fRecentMenu.Rebuild(GetDesignMenu(kOpenRecentMenu), *fFavorites);
}

void VQzApplication::OpenRecentDatabase(sLONG inItem)
{
	VFilePath shortcut;
	if (fFavorites && fRecentMenu.GetShortcutOfItem(GetDesignMenu(kOpenRecentMenu), *fFavorites, inItem, shortcut))
		OpenDatabaseFromPath(shortcut, VEventMgr::IsAlternateKeyDown());
}

void VQzApplication::ClearRecentDatabases()
{
	if (!fFavorites)
		return;
	fFavorites->ClearLocal();
	fFavorites->ClearRemote();
	RebuildOpenRecentMenu();
}

void VQzApplication::OpenDatabaseFromPath(const VFilePath& inPath, bool inReveal)
{
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	if (!ReadDatabasePath(inPath, parameters.Get()))
		return;
	if (VFile* structure = parameters->GetStructureFile()) {
		if (!IsExistingFile(structure->GetPath())) {
			VString text;
			GetXliffStringOrDefault("Database not found at path...", "No database was found at {basePath}.", text);
			text.ExchangeAll(VString("{basePath}"), inPath.GetPath());
			ShowPlainAlert(text);
		} else if (inReveal) {
			RevealInFileManager(structure->GetPath());
		} else {
			VRefPtr<VApplicationOpenRequest> request(NewOpenRequest(*parameters), false);
			OpenDatabase(request.Get());
		}
		return;
	}
	if (inReveal) {
		if (IsExistingFile(inPath))
			RevealInFileManager(inPath);
		return;
	}
	if (parameters->IsRemote()) {
		VRefPtr<VApplicationOpenRequest> request(NewOpenRequest(*parameters), false);
		OpenDatabase(request.Get());
	}
}
