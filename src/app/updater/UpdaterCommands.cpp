// The language's road to the updater: setting the folder of the new version (1291) and
// restarting (1292), which reopens the same database, or quits and lets the updater replace
// the application's files with the new folder's before it starts it again.

#include "app/application/VQzApplication.h"
#include "app/updater/VUpdaterToolUtils.h"
#include "database/application/VQzDatabase.h"
#include "database/opening/DatabaseShortcut.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "database/opening/XMLBagFile.h"
#include "language/commands/CommandBodies.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VProcess.h"
#include "platform/link/VProcessLauncher.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

#include <mutex>

using namespace ulmo;

namespace {

// The update folder kept for the host database that set it.
struct UpdateFolder {
	const VQzDatabase* fHost = nullptr;
	VFilePath fFolder;
	bool fSilent = false;
};

// Guards sUpdateFolder. Both accessors copy the whole entry under the lock, so a command works on
// its own snapshot and never sees a folder paired with another call's silent flag.
std::mutex sUpdateFolderMutex;
UpdateFolder sUpdateFolder;

UpdateFolder GetUpdateFolder()
{
	std::lock_guard<std::mutex> lock(sUpdateFolderMutex);
	// An entry left by another host database reads as no folder at all, though it stays stored
	// until the next SetUpdateFolder.
	if (sUpdateFolder.fHost != VQzDatabase::GetHostDatabase())
		return UpdateFolder();
	return sUpdateFolder;
}

void SetUpdateFolder(const VFilePath& inFolder, bool inSilent)
{
	std::lock_guard<std::mutex> lock(sUpdateFolderMutex);
	// An invalid folder clears the host as well, which is how the setting is cancelled.
	sUpdateFolder = { inFolder.IsValid() ? VQzDatabase::GetHostDatabase() : nullptr, inFolder, inSilent };
}

VQzApplication* GetDesktopApplication()
{
	// Null when the running application object is of another class, so callers test the result
	// before using it.
	return dynamic_cast<VQzApplication*>(VQzCoreApplication::Get());
}

// The application's bundle: the folder of its executable.
VFilePath GetBundleFolder()
{
	return VUpdaterToolUtils::GetApplicationBundleFolder();
}

// 0 the updater of the bundle is installed (or a newer one is), 1 the bundle has none, 2 it
// cannot be installed.
sLONG CheckUpdater(const VFilePath& inBundle)
{
	// The folder is tested first so that a bundle without an updater gives 1.
	// RefreshInstalledUpdater has a 1 of its own, for a version it cannot read; since the folder
	// exists by then, that case becomes 2 here.
	VFilePath resource = VUpdaterToolUtils::GetResourceUpdaterFolder(inBundle);
	if (!resource.IsValid() || !VRefPtr<VFolder>(new VFolder(resource), false)->Exists())
		return 1;
	return VUpdaterToolUtils::RefreshInstalledUpdater(inBundle) == 0 ? 0 : 2;
}

bool IsBuiltWithHardLink(const VQzApplication* inApplication)
{
	return inApplication && inApplication->IsBuiltWithHardLink();
}

// 1291
void SetUpdateFolderCommand(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (IsBuiltWithHardLink(GetDesktopApplication())) {
		ThrowSyntaxError(context, kErrorBuiltWithHardLink, 0);
		return;
	}
	VString text;
	GetParamString(ioBlock, 1, text);
	bool silent = false;
	(void)GetOptionalParamBoolean(ioBlock, 2, silent);
	// An empty text forgets the stored folder and succeeds without looking at the updater.
	if (text.IsEmpty()) {
		SetUpdateFolder(VFilePath(), false);
		SetSuccessFlag(ioBlock, 1);
		return;
	}
	VFilePath bundle = GetBundleFolder();
	VFilePath folder;
	// The closing slash makes the text name a folder: "/data/new" is read as "/data/new/".
	if (!text.EndsWith(VString("/")))
		text += VString("/");
	folder.FromFullPath(text, FPS_SYSTEM);
	bool failed = true;
	// The first failing test decides the error. The bundle test comes first because the update
	// replaces the application's files, which a source folder inside the bundle would be part of.
	// CheckUpdater does more than look: it may install the bundle's updater, so a call that then
	// fails on a missing folder can still have changed the installed copy.
	if (folder.IsValid() && bundle.IsValid() && (folder == bundle || folder.IsChildOf(bundle)))
		ThrowGenericErrorWithPath(context, kErrorUpdateFolderInBundle, folder.GetPath());
	else if (sLONG check = CheckUpdater(bundle); check == 1)
		ThrowGenericErrorWithPath(context, kErrorUpdaterMissing, VUpdaterToolUtils::GetResourceUpdaterFolder(bundle).GetPath());
	else if (check == 2)
		ThrowGenericError(context, kErrorUpdaterNotPreparable);
	else if (!folder.IsValid() || !VRefPtr<VFolder>(new VFolder(folder), false)->Exists())
		ThrowGenericErrorWithPath(context, kErrorUpdateFolderMissing, folder.IsValid() ? folder.GetPath() : text);
	else {
		// Reached only when every test has passed; a refused call leaves the earlier folder and
		// silent flag in force.
		SetUpdateFolder(folder, silent);
		failed = false;
	}
	SetSuccessFlag(ioBlock, failed ? 0 : 1);
}

// The shortcut the restarted application opens: NAME_restart.QzLink (NAME the data file's)
// in the product's state folder, both open modes 2. Invalid when the name would leave the
// folder or the file cannot be written.
VFilePath WriteRestartShortcut(const VQzDatabase& inHost)
{
	// Both the data file and the state folder are required: one gives the shortcut its name, the
	// other its place.
	VRefPtr<VFile> data(inHost.RetainDataFile(), false);
	VRefPtr<VFolder> state(VProcess::Get() ? VProcess::Get()->RetainProductSystemFolder(eFK_CommonApplicationData, true) : nullptr, false);
	if (!data || !state)
		return VFilePath();
	VString name;
	data->GetNameWithoutExtension(name);
	std::string leaf = name.ToUTF8();
	if (leaf.empty() || leaf.find_first_of("/\\") != std::string::npos || leaf == "." || leaf == "..")
		return VFilePath();
	VFilePath shortcut(state->GetPath());
	shortcut.ToSubFile(name + VString("_restart.") + VString(kShortcutExtension));
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	VRefPtr<VFile> structure(new VFile(VFilePath(inHost.GetStructureFilePath(), FPS_POSIX)), false);
	parameters->SetStructureFile(structure.Get(), false);
	parameters->SetDataFile(data.Get(), false);
	parameters->SetStructureOpeningMode(2);
	parameters->SetDataOpeningMode(2);
	VRefPtr<VValueBag> bag(new VValueBag, false);
	parameters->SaveToBag(*bag);
	// The path is returned only after the file was written, so for the caller a valid path means a
	// shortcut that exists.
	return WriteXMLBagFile(shortcut, *bag, VString(kShortcutRootElement)) ? shortcut : VFilePath();
}

// 1292
void RestartApplicationCommand(CommandCallBlock& ioBlock)
{
	// Once the application is quitting, a further restart is ignored, and the success flag keeps
	// the value it had.
	if (VQzCoreApplication::IsQuitting())
		return;
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VQzApplication* application = GetDesktopApplication();
	VQzDatabase* host = VQzDatabase::GetHostDatabase();
	// Failure is set up front, so each early return below reports it without setting the flag
	// again.
	SetSuccessFlag(ioBlock, 0);
	if (!application || !host)
		return;
	UpdateFolder update = GetUpdateFolder();
	// Without an update folder the updater plays no part: the request names the current structure
	// and data file, and the application reopens them itself. A database without a data file
	// passes an empty path.
	if (!update.fFolder.IsValid()) {
		VRefPtr<VFile> data(host->RetainDataFile(), false);
		VRefPtr<VApplicationOpenRequest> request(new VApplicationOpenRequest(VFilePath(host->GetStructureFilePath(), FPS_POSIX), data ? data->GetPath() : VFilePath()), false);
		SetSuccessFlag(ioBlock, 1);
		application->QuitAndReopen(request.Get());
		return;
	}
	// Tested again although 1291 prepared the updater, since its files may have changed in
	// between. MakeUpdaterLaunch would refuse too, but only with a null, which would be reported
	// as a launch failure.
	if (!VUpdaterToolUtils::IsUpdaterInstalled()) {
		ThrowGenericError(context, kErrorUpdaterNotInstalled);
		return;
	}
	VFilePath shortcut;
	// With a hard link the shortcut stays invalid, a null is passed below, and the updater gets no
	// "--restart-params".
	if (!application->IsBuiltWithHardLink()) {
		shortcut = WriteRestartShortcut(*host);
		if (!shortcut.IsValid()) {
			ThrowGenericError(context, kErrorUpdaterNotLaunched);
			return;
		}
	}
	std::unique_ptr<XWinShellLaunchHelper> launch = VUpdaterToolUtils::MakeUpdaterLaunch(GetBundleFolder(), update.fFolder, update.fSilent, VString(), shortcut.IsValid() ? &shortcut : nullptr);
	// Either step can yield null, and both cases end in the same error, before anything about the
	// quit has begun.
	std::unique_ptr<VProcessLauncher> launcher = launch ? launch->MakeProcessLauncher() : nullptr;
	if (!launcher) {
		ThrowGenericError(context, kErrorUpdaterNotLaunched);
		return;
	}
	// The launcher is handed over before the quit is asked for. The null request then names
	// nothing to reopen, because the restart is left to the updater.
	application->PrepareRelaunch(std::move(launcher));
	SetSuccessFlag(ioBlock, 1);
	application->QuitAndReopen(nullptr);
}

// The command functions are local to this unit, so this table is what makes them reachable from
// the language.
const CommandRow kUpdaterRows[] = {
	{ 1291, &SetUpdateFolderCommand, 0 },
	{ 1292, &RestartApplicationCommand, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(UpdaterCommands, kUpdaterRows);
