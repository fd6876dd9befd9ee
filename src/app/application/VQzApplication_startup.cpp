// The choice of the database at start-up: a built application's own database (beside the
// executable, or copied to a per-user folder), else the command line's.

#include "app/ProgramEntry.h"
#include "app/application/ApplicationActions.h"
#include "app/application/VQzApplication.h"
#include "forms/menus/DesignMenus.h"
#include "database/opening/DatabaseFiles.h"
#include "database/opening/DatabaseLocation.h"
#include "database/opening/DatabaseShortcut.h"
#include "database/opening/ServerLink.h"
#include "network/client/ServerConnectionDialog.h"
#include "network/client/ServerDiscovery.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFolder.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/markup/VInfoPlistTools.h"
#include "platform/markup/VPreferences.h"
#include "resources/SpecialFolders.h"
#include "runtime/bags/BagAttributeKey.h"
#include "runtime/errors/TaskErrors.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

constexpr OsType kFolderExecutable = MakeOsType("EXEC");

// Trailing slashes go because std::filesystem reads "/opt/app/" as a path with an empty last name.
// Here it becomes "/opt/app", while "/" alone keeps its one slash.
fs::path NativeOf(const VFilePath& inPath)
{
	std::string text = inPath.GetNativePath();
	while (text.size() > 1 && text.back() == '/')
		text.pop_back();
	return fs::path(text);
}

VFilePath FilePathOf(const fs::path& inPath)
{
	return VFilePath(VString(inPath.string().c_str()));
}

// The error_code form makes a missing or unreadable path answer false instead of throwing. Links
// are followed, so a link to a regular file counts as a file.
bool IsFile(const fs::path& inPath)
{
	std::error_code ec;
	return fs::is_regular_file(inPath, ec);
}

bool IsFolder(const fs::path& inPath)
{
	std::error_code ec;
	return fs::is_directory(inPath, ec);
}

// The running program's file name.
std::string GetExecutableName()
{
	std::error_code ec;
	// The kernel's link names the running binary even when it was started through PATH or a
	// symbolic link. If the link can't be read, "qz" stands in.
	fs::path self = fs::read_symlink("/proc/self/exe", ec);
	return ec ? std::string("qz") : self.filename().string();
}

// The first file of the folder, in name order, with one of the extensions.
fs::path FindFirstFile(const fs::path& inFolder, std::initializer_list<const char*> inExtensions)
{
	std::vector<fs::path> files;
	std::error_code ec;
	// A folder that is missing or can't be opened gives no entries, so the result is an empty path
	// and callers must test for it. An error midway ends the walk but keeps the files found so
	// far.
	for (fs::directory_iterator it(inFolder, ec), end; !ec && it != end; it.increment(ec)) {
		if (IsFile(it->path()))
			files.push_back(it->path());
	}
	// Directory order is unspecified, so sorting makes the choice repeatable. Name order outranks
	// the order of the extensions: with b.x and a.y and the extensions { x, y }, a.y is returned.
	std::sort(files.begin(), files.end());
	for (const fs::path& file : files) {
		for (const char* extension : inExtensions) {
			if (HasExtension(FilePathOf(file), extension))
				return file;
		}
	}
	return fs::path();
}

// A copy of a folder's tree: links stay links (never followed out of the folder).
bool CopyTree(const fs::path& inFrom, const fs::path& inTo)
{
	std::error_code ec;
	// With the target folder already there, fs::copy puts the contents of inFrom straight into it.
	// No overwrite option is given, so a file that already exists in inTo makes the copy fail.
	fs::create_directories(inTo, ec);
	if (ec)
		return false;
	fs::copy(inFrom, inTo, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
	return !ec;
}

// A settings text as one step of a path.
std::string PathStep(const VString& inText)
{
	return MakeFolderNameStep(inText).ToUTF8();
}

// The recent lists' folders.
constexpr sLONG kRemoteRecentFolderKind = 13;
constexpr sLONG kLocalRecentFolderKind = 14;

// The folder of a kind when it is there.
VFilePath SpecialFolderPath(sLONG inKind)
{
	VRefPtr<VFolder> folder(RetainSpecialFolder(inKind, false, nullptr), false);
	return folder ? folder->GetPath() : VFilePath();
}

// The per-user folder of kind 47 (the system's folder 7, never made here).
constexpr sLONG kUserStateFolderKind = 47;

} // namespace

VFilePath VQzApplication::GetExecutableFolderPath() const
{
	VRefPtr<VFolder> folder(RetainFolder(kFolderExecutable), false);
	return folder ? folder->GetPath() : VFilePath();
}

VFilePath VQzApplication::GetInfoPlistPath() const
{
	// ToSubFolder and ToSubFile change the path in place, so they work on this local copy. A
	// folder of /opt/app/ gives /opt/app/Resources/Info.plist.
	VFilePath path = GetExecutableFolderPath();
	if (!path.IsValid())
		return path;
	path.ToSubFolder(VString("Resources"));
	return path.ToSubFile(VString("Info.plist"));
}

// Must have run before PrepareStartup to have an effect: PrepareOutsidePackageDatabase and
// RecordStartupShortcut return at once while the flag is unset. A property list that is missing or
// says false changes no field.
void VQzApplication::ReadDatabaseOutsidePackage()
{
	VInfoPlistTools settings;
	if (!settings.Load(GetInfoPlistPath()))
		return;
	bool outside = false;
	if (settings.GetBool("DatabaseOutsidePackage", outside) && outside) {
		fDatabaseOutsidePackage = true;
		settings.GetString("CFBundleShortVersionString", fApplicationVersion);
	}
}

bool VQzApplication::ReadBuiltApplicationSettings()
{
	VStartupLayout layout;
	// The leading :: picks the free function, which the method of the same name would otherwise
	// hide. The layout here is only a carrier: its fields are copied to the members whatever the
	// result, and MakeStartupLayout later hands them on.
	bool valid = ::ReadBuiltApplicationSettings(GetExecutableFolderPath(), layout, fHardLink);
	fReadOnlyApplication = layout.fReadOnlyApplication;
	fServerSelectionAllowed = layout.fServerSelectionAllowed;
	fLookupMode = layout.fLookupMode;
	fPublishedName = layout.fPublishedName;
	if (valid)
		return true;
	// An invalid lookup mode is pushed on the current task's error context and reported at once.
	// The false result makes PrepareStartup set the failure status and skip the choice of a
	// database.
	VRefPtr<VValueBag> parameters(new VValueBag, false);
	parameters->SetString(VErrorBase::kErrorDescription, VString("Invalid datafile path storage/lookup mode"));
	VRefPtr<VErrorBase> error(new VErrorBase(VE_INVALID_PARAMETER, parameters.Get()), false);
	VErrorTaskContext::GetCurrent()->GetContext()->PushError(error.Get());
	ReportTaskErrors();
	return false;
}

// Each version has its own copy of the database, while the user data and the shortcut are shared
// by all versions. For a bundle "Invoices" at version 2.1, the copy goes to Invoices/2.1/Database,
// beside Invoices/UserData. It must run before MakeStartupLayout, which reads the shortcut members
// set here.
void VQzApplication::PrepareOutsidePackageDatabase()
{
	if (!fDatabaseOutsidePackage)
		return;
	VInfoPlistTools settings;
	VString bundleName;
	// Without a bundle name there is no folder to work in, and fShortcutFilePath is left as it
	// was.
	if (!settings.Load(GetInfoPlistPath()) || !settings.GetString("CFBundleName", bundleName) || bundleName.IsEmpty())
		return;
	VRefPtr<VFolder> system(RetainSpecialFolder(kUserStateFolderKind, false, nullptr), false);
	if (!system)
		return;
	fs::path user = NativeOf(system->GetPath()) / PathStep(bundleName);
	fs::path version = user / PathStep(fApplicationVersion.IsEmpty() ? VString("0") : fApplicationVersion);
	fs::path shortcut = user / kShortcutFileName;
	fShortcutFilePath = FilePathOf(shortcut);
	// The version's folder serves as the mark that this version was set up before. Nothing is
	// copied then, and the files come from the shortcut. If the shortcut can't be read, both
	// members keep their values.
	if (IsFolder(version)) {
		VDatabaseShortcut remembered;
		if (remembered.Read(fShortcutFilePath)) {
			fShortcutStructure = remembered.GetStructureFile();
			fShortcutData = remembered.GetDataFile();
		}
		return;
	}
	// First start of this version: its database, and the user data unless the user has some.
	fs::path application = NativeOf(GetExecutableFolderPath());
	fs::path userData = application / "UserData";
	if (!CopyTree(application / "Database", version / "Database"))
		return;
	bool copiedUserData = false;
	// Tested before the structure is recorded below, since that writes the shortcut file and would
	// change the answer. When a new version finds both the shortcut and UserData, it leaves the
	// user's data alone.
	if (IsFolder(userData) && (!IsFile(shortcut) || !IsFolder(user / "UserData")))
		copiedUserData = CopyTree(userData, user / "UserData");
	fs::path structure = FindFirstFile(version / "Database", { kStructureExtension, kCompiledStructureExtension });
	if (!structure.empty())
		RecordStartupShortcut(FilePathOf(structure), true);
	// Without a fresh copy, the data file the shortcut already names stays in force, so an upgrade
	// changes only the structure.
	if (copiedUserData) {
		fs::path data = FindFirstFile(user / "UserData", { kDataFileExtension });
		if (!data.empty())
			RecordStartupShortcut(FilePathOf(data), false);
	}
}

void VQzApplication::RecordStartupShortcut(const VFilePath& inFile, bool inIsStructure)
{
	if (!fDatabaseOutsidePackage || !fShortcutFilePath.IsValid())
		return;
	VDatabaseShortcut shortcut;
	// Read first so that the other half survives: recording a new structure keeps the remembered
	// data file, and the reverse. The result is ignored because on a first start there is no
	// shortcut to read yet.
	shortcut.Read(fShortcutFilePath);
	if (inIsStructure)
		shortcut.SetStructureFile(inFile);
	else
		shortcut.SetDataFile(inFile);
	if (!shortcut.Write(fShortcutFilePath))
		std::fprintf(stderr, "qz: cannot write %s\n", fShortcutFilePath.GetNativePath().c_str());
	// Taken over even when the write failed, so this run still opens the recorded file.
	fShortcutStructure = shortcut.GetStructureFile();
	fShortcutData = shortcut.GetDataFile();
}

VStartupLayout VQzApplication::MakeStartupLayout() const
{
	VStartupLayout layout;
	layout.fExecutableFolder = GetExecutableFolderPath();
	layout.fExecutableName = VString(GetExecutableName().c_str());
	// A non-empty fHardLink is what marks a built client, here and in ChooseStartupDatabase.
	layout.fBuiltClient = !fHardLink.IsEmpty();
	layout.fPublishedName = fPublishedName;
	layout.fReadOnlyApplication = fReadOnlyApplication;
	layout.fServerSelectionAllowed = fServerSelectionAllowed;
	layout.fLookupMode = fLookupMode;
	layout.fDatabaseOutsidePackage = fDatabaseOutsidePackage;
	layout.fShortcutStructure = fShortcutStructure;
	layout.fShortcutData = fShortcutData;
	layout.fLastDataPathFile = GetLastDataPathFile();
	layout.fExecutablePath = GetExecutablePath().GetPath();
	if (fStartupOptions) {
		fStartupOptions->GetPropertyAsString(VString("structure"), layout.fCommandLineStructure);
		fStartupOptions->GetPropertyAsString(VString("data"), layout.fCommandLineData);
	}
	// A copy, because ToFolder changes the path in place and the layout must keep the path of the
	// file itself.
	VFilePath userFolder = layout.fLastDataPathFile;
	UseRememberedServerAtStartup(layout, userFolder.ToFolder(), SpecialFolderPath(kRemoteRecentFolderKind),
		[this](const VString& inName, VString& outServerPath) { return FindServerByName(inName, outServerPath); });
	return layout;
}

// outServerPath is written only when a server was found.
bool VQzApplication::FindServerByName(const VString& inName, VString& outServerPath) const
{
	std::string path;
	if (!DiscoverServerByName(inName, path))
		return false;
	outServerPath.FromUTF8(path);
	return true;
}

bool VQzApplication::ChooseStartupDatabase()
{
	VStartupLayout layout = MakeStartupLayout();
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	VLocationReport report;
	// A server's application (a link to it) opens through its connection: no structure file.
	if (LocateStartupDatabase(*parameters, layout, &report) && (parameters->HasStructureFile() || parameters->IsRemote())) {
		// RunApplicationProcess reads this flag later: only a built application records its last
		// data path.
		fBuiltApplication = std::string(report.fStep) == "built application";
		// The request waits in fPending until RunApplicationProcess takes it and opens it. The
		// false hands the new object's reference over to the pointer without adding one.
		fPending = VRefPtr<VApplicationOpenRequest>(NewOpenRequest(*parameters), false);
		// A server's application whose server is to be chosen or may change after a failure.
		if (parameters->IsRemote()) {
			auto places = std::make_shared<VServerLinkPlaces>(MakeServerLinkPlaces(layout, SpecialFolderPath(kRemoteRecentFolderKind)));
			if (VPreferences* preferences = GetPreferences())
				places->fStartupMode = preferences->GetLongPref(BagAttributeKey(kStartupModeName, sLONG(0), kStartupModePath));
			fPending->fServerPlaces = places;
		}
		return true;
	}
	// A built client doesn't go on to the command line messages below, and it ends with the
	// failure status instead of the usage one.
	if (!fHardLink.IsEmpty()) {
		// The link the built client names leads nowhere.
		std::fprintf(stderr, "qz: connecting to the server \"%s\" is not possible: no server link names its database\n", fHardLink.ToUTF8().c_str());
		SetExitStatus(kQzExitFailure);
		return false;
	}
	// Three cases share the usage status: a path that isn't there, a path that is there but can't
	// be opened as a database, and no path at all, which prints the version and usage lines.
	std::string nothing = layout.fCommandLineStructure.ToUTF8();
	std::error_code missing;
	if (!nothing.empty() && !std::filesystem::exists(nothing, missing))
		std::fprintf(stderr, "qz: cannot open \"%s\": it does not exist\n", nothing.c_str());
	else if (!nothing.empty())
		std::fprintf(stderr, "qz: cannot open \"%s\": it is no structure file, database package or shortcut\n", nothing.c_str());
	else
		std::fprintf(stderr, "%sqz: no application to open\n%s", GetVersionLine().c_str(), fUsageLine.c_str());
	std::fflush(stderr);
	SetExitStatus(kQzExitUsage);
	return false;
}

void VQzApplication::ReloadFavorites()
{
	// Both arguments have the same type, so swapping the local and remote folders would compile
	// unnoticed. The former manager is destroyed here, so no pointer to it may be kept across this
	// call.
	fFavorites = std::make_unique<VQzFavoritesManager>(SpecialFolderPath(kLocalRecentFolderKind), SpecialFolderPath(kRemoteRecentFolderKind));
	fFavorites->Reload();
}

// The order matters: the shortcut members and the built application's settings feed the layout
// that ChooseStartupDatabase makes, and RebuildOpenRecentMenu does nothing until the favorites
// exist. On false, DoRun returns without starting a process or running the quit sequence.
bool VQzApplication::PrepareStartup()
{
	PrepareOutsidePackageDatabase();
	ReloadFavorites();
	bool ready = ReadBuiltApplicationSettings();
	if (!ready)
		SetExitStatus(kQzExitFailure);
	else
		ready = ChooseStartupDatabase();
	// The design environment's processes choose among the design menu bars.
	if (ready && IsDesignEnvironmentPresent() && BuildDesignMenus())
		RebuildOpenRecentMenu();
	// Runs even when no database was chosen. It waits for the dialog to end, and a quit may be
	// requested during that time.
	RunCustomStartupDialog();
	// A quit asked for meanwhile ends the run before it opens anything.
	return ready && !IsQuitRequested();
}

// MakeStartupLayout and the recording of the last data path both use this path, so they name the
// program alike. Without an executable folder the invalid path is returned as it is.
VFilePath VQzApplication::GetExecutablePath() const
{
	VFilePath path = GetExecutableFolderPath();
	if (path.IsValid())
		path.ToSubFile(VString(GetExecutableName().c_str()));
	return path;
}

VFilePath VQzApplication::GetLastDataPathFile() const
{
	VRefPtr<VFolder> folder(RetainProductSystemFolder(eFK_UserApplicationData, true), false);
	if (!folder)
		return VFilePath();
	VFilePath path(folder->GetPath());
	return path.ToSubFile(VString(kLastDataPathFileName));
}
