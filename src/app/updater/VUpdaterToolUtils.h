#pragma once

// The updater program that replaces the application's files with a new version once the
// application has quit. One copy of it lives in the system's state folder, in Qz/Updater:
// "bin" holds "Updater.exe" with "Contents/Info.plist", "Logs" its logs. That copy is
// refreshed from the one in the application's "Resources/Updater" when that one is newer, and
// is only started when it is a program of the user's own that nobody else may change.

#include "app/updater/XWinShellLaunchHelper.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VFolder.h"
#include "platform/base/VString.h"

#include <memory>

namespace VUpdaterToolUtils {

// A version of the updater: an internal revision (kind 1), or the major and minor numbers of
// a short version string (kind 0). Every short version is lower than every revision.
struct VersionNumber {
	ulmo::sLONG fMajor = -1;
	ulmo::sLONG fMinor = -1;
	ulmo::sLONG8 fRevision = 0;
	ulmo::sLONG fKind = 1;

	// "16.4 (build 12)" is 16.4, "17" 17.0.
	static VersionNumber FromShortVersion(const ulmo::VString& inText);
	static VersionNumber FromRevision(ulmo::sLONG8 inRevision);

	bool operator==(const VersionNumber& inOther) const;
	bool operator<(const VersionNumber& inOther) const;
	bool operator<=(const VersionNumber& inOther) const { return *this < inOther || *this == inOther; }
};

inline constexpr const char* kUpdaterProgramName = "Updater.exe";

// From "Contents/Info.plist" of the folder: "UpdaterInternalRevision", else
// "CFBundleShortVersionString"; false with neither.
bool ReadUpdaterVersion(const ulmo::VFilePath& inFolder, VersionNumber& outVersion);

// The folders; each leaves its path empty when the system's state folder is not known.
ulmo::VFolder* GetUpdaterFolder();
void GetUpdaterFolderPath(ulmo::VFilePath& outPath);
void GetUpdaterBinFolder(ulmo::VFilePath& outPath);
void GetUpdaterExecutable(ulmo::VFilePath& outPath);
void GetUpdaterLogsFolder(ulmo::VFilePath& outPath);
void GetLogsFolderOf(const ulmo::VFilePath& inFolder, ulmo::VFilePath& outPath);
// "Resources/Updater" of an application's bundle folder.
ulmo::VFilePath GetResourceUpdaterFolder(const ulmo::VFilePath& inBundleFolder);

// Whether the program may be started as the updater: a regular file (not a link), executable,
// owned by this user and writable by nobody else, in a folder nobody else may write into.
bool IsTrustedProgram(const ulmo::VFilePath& inProgram);
// The installed copy is there, its version reads and its program may be started.
bool IsUpdaterInstalled();

// Puts a copy of the source folder's contents in place of the installed updater. An existing
// updater folder is first renamed (NAME_old, else NAME_old001 to NAME_old499), and put in the
// trash only once the copy is complete; with inKeepLogs its logs are carried over.
bool InstallUpdaterCopy(const ulmo::VFilePath& inSourceFolder, bool inKeepLogs, ulmo::VFilePath* outInstalledPath);
// Installs the bundle's updater unless the installed one is newer: 0 done or nothing to do,
// 1 the bundle's version does not read, 2 the installation failed.
ulmo::sLONG RefreshInstalledUpdater(const ulmo::VFilePath& inBundleFolder);
// The running application's updater made ready (RefreshInstalledUpdater of its bundle folder,
// the folder of its executable): 0, else nonzero.
ulmo::sLONG PrepareUpdater();
// The running application's bundle folder; empty when not known.
ulmo::VFilePath GetApplicationBundleFolder();

// The updater's launch when the application restarts into the new folder (null when no
// updater may be started); the restart parameters file is optional.
std::unique_ptr<XWinShellLaunchHelper> MakeUpdaterLaunch(const ulmo::VFilePath& inCurrentFolder, const ulmo::VFilePath& inNewFolder, bool inSilent,
	const ulmo::VString& inServiceID, const ulmo::VFilePath* inRestartParameters);
// The launch of a client's upgrade from its server: the updater, hidden and not waited for,
// on the expanded client folder and its "info.json" (null when no updater may be started).
std::unique_ptr<XWinShellLaunchHelper> MakeUpdaterLauncher(const ulmo::VFilePath& inCurrentFolder, const ulmo::VFilePath& inNewFolder, const ulmo::VFilePath& inClientInfo);

} // namespace VUpdaterToolUtils
