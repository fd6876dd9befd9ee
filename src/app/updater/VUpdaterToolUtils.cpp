/*
 * Installs the updater from an application bundle into the common application data folder and
 * builds the command lines that launch it. The paths all derive from GetUpdaterFolderPath, and an
 * invalid root stays invalid through the functions that extend it. RefreshInstalledUpdater
 * compares the bundle's version with the installed one and lets InstallUpdaterCopy replace the
 * copy when needed. The two launch builders return null unless IsUpdaterInstalled accepts what is
 * on disk, so preparing has to come before launching.
 */
#include "app/updater/VUpdaterToolUtils.h"

#include "platform/base/VFile.h"
#include "platform/base/VFileOptions.h"
#include "platform/base/VProcess.h"
#include "platform/markup/VInfoPlistTools.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace ulmo;

namespace VUpdaterToolUtils {

namespace {

// Gives 500 candidates: the plain "_old", then "_old001" to "_old499".
constexpr int kMaxOldFolderNumber = 499;

// The leading number of a text (blanks before it skipped), 0 when it has none.
sLONG8 ReadLeadingNumber(const VString& inText)
{
	std::string text = inText.ToUTF8();
	return std::strtoll(text.c_str(), nullptr, 10);
}

// The folder's own permissions lose the group's and others' write bits: nobody else may
// change what the updater folder holds.
void KeepToOwner(const VFilePath& inPath)
{
	struct stat info {};
	std::string path = inPath.GetNativePath();
	// With a trailing slash lstat would follow a symbolic link and report its target, so the slash
	// goes first; the root "/" is kept as it is.
	if (!path.empty() && path.back() == '/' && path.size() > 1)
		path.pop_back();
	// The mask clears only the two write bits: 0775 and 0777 both become 0755. chmod follows
	// links, hence the link test. A failure is not reported here, but IsTrustedProgram looks at
	// the same bits before a launch.
	if (::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode))
		(void)::chmod(path.c_str(), info.st_mode & 07755);
}

// The first free name of "NAME_old", "NAME_old001" ... for the folder; empty when none is.
VString FindOldFolderName(const VFilePath& inFolder)
{
	VString name;
	inFolder.GetName(name);
	VFilePath parent;
	if (!inFolder.GetParent(parent))
		return VString();
	VString candidate = name + VString("_old");
	for (int number = 0; number <= kMaxOldFolderNumber; ++number) {
		if (number > 0) {
			char suffix[16];
			std::snprintf(suffix, sizeof(suffix), "_old%03d", number);
			candidate = name + VString(suffix);
		}
		VFilePath path(parent);
		path.ToSubFolder(candidate);
		// A plain file of that name would block the rename just as a folder would, so both are
		// looked for.
		if (!VRefPtr<VFolder>(new VFolder(path), false)->Exists() && !VRefPtr<VFile>(new VFile(VFilePath(parent, candidate, FPS_POSIX)), false)->Exists())
			return candidate;
	}
	return VString();
}

void AddLaunchSettings(XWinShellLaunchHelper& ioLaunch)
{
	VFilePath bin;
	VFilePath program;
	GetUpdaterBinFolder(bin);
	GetUpdaterExecutable(program);
	ioLaunch.SetLaunchMode(0);
	ioLaunch.SetWorkingDirectory(bin.GetPath());
	ioLaunch.SetWaitForTerminationEnabled(false);
	ioLaunch.SetShowWindowEnabled(false);
	ioLaunch.SetProgram(program.GetPath());
}

// "--pid N" (one argument) and "--log-dir" with the logs folder, which every launch starts with.
void AddCommonArguments(XWinShellLaunchHelper& ioLaunch)
{
	char pid[32];
	std::snprintf(pid, sizeof(pid), "--pid %u", unsigned(VProcess::Get() ? VProcess::Get()->GetSystemID() : sLONG(::getpid())));
	ioLaunch.AddArgument(VString(pid));
	VFilePath logs;
	GetUpdaterLogsFolder(logs);
	ioLaunch.AddArgument(VString("--log-dir"), logs.GetPath());
}

} // namespace

// Reads "major.minor (build)" and ignores the build: "20.3 (1234)" gives major 20 and, from the
// text "3 " between dot and parenthesis, minor 3. Without a dot, "20" gives 20 and 0; a text
// starting with a dot, such as ".5", gives 0 and 0.
VersionNumber VersionNumber::FromShortVersion(const VString& inText)
{
	VersionNumber version;
	version.fKind = 0;
	version.fRevision = -1;
	std::string text = inText.ToUTF8();
	size_t dot = text.find('.');
	if (dot == std::string::npos || dot == 0) {
		version.fMajor = sLONG(ReadLeadingNumber(inText));
		version.fMinor = 0;
		return version;
	}
	version.fMajor = sLONG(std::strtoll(text.substr(0, dot).c_str(), nullptr, 10));
	size_t open = text.find('(', dot + 1);
	std::string minor = open != std::string::npos && open >= 2 ? text.substr(dot + 1, open - dot - 1) : text.substr(dot + 1);
	version.fMinor = sLONG(std::strtoll(minor.c_str(), nullptr, 10));
	return version;
}

VersionNumber VersionNumber::FromRevision(sLONG8 inRevision)
{
	VersionNumber version;
	version.fRevision = inRevision;
	return version;
}

bool VersionNumber::operator==(const VersionNumber& inOther) const
{
	return fMajor == inOther.fMajor && fMinor == inOther.fMinor && fRevision == inOther.fRevision && fKind == inOther.fKind;
}

// Kinds are compared before numbers, so a short version, kind 0, sorts below kind 1 whatever its
// numbers. Within kind 0 the parts compare as numbers: 20.3 comes before 20.10, which a text
// comparison would reverse.
bool VersionNumber::operator<(const VersionNumber& inOther) const
{
	if (fKind != inOther.fKind)
		return fKind < inOther.fKind;
	if (fKind == 1)
		return fRevision < inOther.fRevision;
	return fMajor != inOther.fMajor ? fMajor < inOther.fMajor : fMinor < inOther.fMinor;
}

// The internal revision wins over the short version when the property list holds both. On false,
// outVersion is left as the caller passed it.
bool ReadUpdaterVersion(const VFilePath& inFolder, VersionNumber& outVersion)
{
	VFilePath plist(inFolder);
	plist.ToSubFolder(VString("Contents")).ToSubFile(VString("Info.plist"));
	VInfoPlistTools tools;
	if (!tools.Load(plist))
		return false;
	VString text;
	if (tools.GetString("UpdaterInternalRevision", text)) {
		outVersion = VersionNumber::FromRevision(ReadLeadingNumber(text));
		return true;
	}
	if (tools.GetString("CFBundleShortVersionString", text)) {
		outVersion = VersionNumber::FromShortVersion(text);
		return true;
	}
	return false;
}

void GetUpdaterFolderPath(VFilePath& outPath)
{
	// Cleared first, so that a failed lookup leaves an invalid path; the functions built on this
	// one test for that.
	outPath.Clear();
	VFilePath state;
	if (!VFolder::GetSystemFolderPath(eFK_CommonApplicationData, state))
		return;
	outPath = state;
	outPath.ToSubFolder(VString("Qz")).ToSubFolder(VString("Updater"));
}

// The caller owns the new folder object, which is made whether or not the folder exists on disk;
// null means only that no path could be formed.
VFolder* GetUpdaterFolder()
{
	VFilePath path;
	GetUpdaterFolderPath(path);
	return path.IsValid() ? new VFolder(path) : nullptr;
}

void GetUpdaterBinFolder(VFilePath& outPath)
{
	GetUpdaterFolderPath(outPath);
	if (outPath.IsValid())
		outPath.ToSubFolder(VString("bin"));
}

void GetUpdaterExecutable(VFilePath& outPath)
{
	GetUpdaterBinFolder(outPath);
	if (outPath.IsValid())
		outPath.ToSubFile(VString(kUpdaterProgramName));
}

// Takes the folder as a parameter because InstallUpdaterCopy also needs the logs of the copy it
// has renamed.
void GetLogsFolderOf(const VFilePath& inFolder, VFilePath& outPath)
{
	outPath = inFolder;
	if (outPath.IsValid())
		outPath.ToSubFolder(VString("Logs"));
}

void GetUpdaterLogsFolder(VFilePath& outPath)
{
	VFilePath folder;
	GetUpdaterFolderPath(folder);
	GetLogsFolderOf(folder, outPath);
}

VFilePath GetResourceUpdaterFolder(const VFilePath& inBundleFolder)
{
	VFilePath path(inBundleFolder);
	if (path.IsValid())
		path.ToFolder().ToSubFolder(VString("Resources")).ToSubFolder(VString("Updater"));
	return path;
}

bool IsTrustedProgram(const VFilePath& inProgram)
{
	struct stat program {};
	// lstat does not follow links, so a symbolic link in the program's place fails the
	// regular-file test below.
	if (!inProgram.IsFile() || ::lstat(inProgram.GetNativePath().c_str(), &program) != 0)
		return false;
	// The file must belong to the effective user, be executable by its owner and not be writable
	// by group or others: 0755 passes, 0775 and 0644 do not.
	if (!S_ISREG(program.st_mode) || program.st_uid != ::geteuid() || (program.st_mode & (S_IWGRP | S_IWOTH)) || !(program.st_mode & S_IXUSR))
		return false;
	VFilePath folder(inProgram);
	folder.ToFolder();
	std::string folderPath = folder.GetNativePath();
	struct stat holder {};
	// The holding folder must meet the same ownership and write rules, since whoever can write to
	// a folder can swap the files in it whatever their own modes are.
	return ::stat(folderPath.c_str(), &holder) == 0 && holder.st_uid == ::geteuid() && !(holder.st_mode & (S_IWGRP | S_IWOTH));
}

bool IsUpdaterInstalled()
{
	VFilePath bin;
	GetUpdaterBinFolder(bin);
	VersionNumber version;
	// The version is read only to prove that the property list is there and usable; its value
	// plays no part in the answer.
	if (!bin.IsValid() || !VRefPtr<VFolder>(new VFolder(bin), false)->Exists() || !ReadUpdaterVersion(bin, version))
		return false;
	VFilePath program;
	GetUpdaterExecutable(program);
	return IsTrustedProgram(program);
}

// Renames the present folder aside, builds a new one from the source, brings the logs over if
// asked, and trashes the old copy last, once all the rest has worked.
bool InstallUpdaterCopy(const VFilePath& inSourceFolder, bool inKeepLogs, VFilePath* outInstalledPath)
{
	VRefPtr<VFolder> updater(GetUpdaterFolder(), false);
	if (!updater)
		return false;
	// Stays null on a first installation, which skips both the log copy and the move to the trash.
	VRefPtr<VFolder> old;
	if (updater->Exists()) {
		VString oldName = FindOldFolderName(updater->GetPath());
		VFolder* renamed = nullptr;
		// The whole folder is renamed, so bin and Logs stay together in the old copy. If no free
		// name is found or the rename fails, nothing has been changed yet.
		if (oldName.IsEmpty() || updater->Rename(oldName, &renamed) != VE_OK)
			return false;
		old = VRefPtr<VFolder>(renamed, false);
	}
	VFilePath binPath;
	GetUpdaterBinFolder(binPath);
	VRefPtr<VFolder> bin(new VFolder(binPath), false);
	if (bin->CreateRecursive() != VE_OK)
		return false;
	// The folders are restricted before the first file is copied into them.
	KeepToOwner(updater->GetPath());
	KeepToOwner(binPath);
	// Filled in before the copy starts, so the path may be set even when the function returns
	// false.
	if (outInstalledPath)
		*outInstalledPath = binPath;
	VRefPtr<VFolder> source(new VFolder(inSourceFolder), false);
	bool done = source->Exists() && source->CopyContentsTo(*bin, FCP_Overwrite) == VE_OK;
	VFilePath program;
	GetUpdaterExecutable(program);
	// Done after the copy, because the program does not exist before it and may arrive with group
	// write permission, which IsTrustedProgram would refuse.
	KeepToOwner(program);

	VFilePath logsPath;
	GetUpdaterLogsFolder(logsPath);
	VRefPtr<VFolder> logs(new VFolder(logsPath), false);
	// From here each step depends on done, so one failure skips the remaining steps and the old
	// copy is kept.
	done = done && logs->CreateRecursive() == VE_OK;
	if (done && inKeepLogs && old) {
		VFilePath oldLogsPath;
		GetLogsFolderOf(old->GetPath(), oldLogsPath);
		VRefPtr<VFolder> oldLogs(new VFolder(oldLogsPath), false);
		if (oldLogs->Exists())
			done = oldLogs->CopyContentsTo(*logs, FCP_Overwrite) == VE_OK;
	}
	// A failed installation leaves the renamed copy where it is.
	if (done && old)
		(void)old->MoveToTrash();
	return done;
}

// Returns 0 when the installed updater is usable as it stands or was replaced, 1 when the bundle
// offers no readable version, 2 when the installation failed.
sLONG RefreshInstalledUpdater(const VFilePath& inBundleFolder)
{
	VFilePath resource = GetResourceUpdaterFolder(inBundleFolder);
	VersionNumber offered;
	if (!resource.IsValid() || !ReadUpdaterVersion(resource, offered))
		return 1;
	VFilePath bin;
	GetUpdaterBinFolder(bin);
	VersionNumber installed;
	bool keepLogs = false;
	if (bin.IsValid() && VRefPtr<VFolder>(new VFolder(bin), false)->Exists() && ReadUpdaterVersion(bin, installed)) {
		// With revision 120 installed, an offered 119 changes nothing, 120 is installed again with
		// its logs kept, and 121 is installed without them. An installed copy whose version cannot
		// be read is replaced like an older one.
		if (offered < installed)
			return 0;
		keepLogs = installed == offered;
	}
	return InstallUpdaterCopy(resource, keepLogs, nullptr) ? 0 : 2;
}

VFilePath GetApplicationBundleFolder()
{
	VRefPtr<VFolder> bundle(VProcess::Get() ? VProcess::Get()->RetainFolder(MakeOsType("BNDL")) : nullptr, false);
	return bundle ? bundle->GetPath() : VFilePath();
}

sLONG PrepareUpdater()
{
	const VFilePath bundle = GetApplicationBundleFolder();
	// An unknown bundle folder gives the same 1 as a bundle without an updater.
	return bundle.IsValid() ? RefreshInstalledUpdater(bundle) : 1;
}

// Only builds the launch; the caller starts it. Options come first and the two folders last,
// current before new. They carry no option name, so their order alone tells them apart.
std::unique_ptr<XWinShellLaunchHelper> MakeUpdaterLaunch(const VFilePath& inCurrentFolder, const VFilePath& inNewFolder, bool inSilent,
	const VString& inServiceID, const VFilePath* inRestartParameters)
{
	if (!IsUpdaterInstalled())
		return nullptr;
	auto launch = std::make_unique<XWinShellLaunchHelper>();
	AddLaunchSettings(*launch);
	AddCommonArguments(*launch);
	if (inSilent)
		launch->AddArgument(VString("--silent"));
	// A null pointer and an invalid path mean the same: no restart file is named.
	if (inRestartParameters && inRestartParameters->IsValid())
		launch->AddArgument(VString("--restart-params"), inRestartParameters->GetPath());
	// posix_spawn keeps the text one argument: no quotes are needed around it.
	if (!inServiceID.IsEmpty())
		launch->AddArgument(VString("--win-service-id"), inServiceID);
	launch->AddArgument(inCurrentFolder.GetPath());
	launch->AddArgument(inNewFolder.GetPath());
	return launch;
}

// The variant for a client's upgrade: it always passes the client information file and has no
// silent, restart or service option. The folders close the line in the same order as in
// MakeUpdaterLaunch.
std::unique_ptr<XWinShellLaunchHelper> MakeUpdaterLauncher(const VFilePath& inCurrentFolder, const VFilePath& inNewFolder, const VFilePath& inClientInfo)
{
	if (!IsUpdaterInstalled())
		return nullptr;
	auto launch = std::make_unique<XWinShellLaunchHelper>();
	AddLaunchSettings(*launch);
	AddCommonArguments(*launch);
	launch->AddArgument(VString("--caller-log"), VString("'dummy'"));
	launch->AddArgument(VString("--client-info"), inClientInfo.GetPath());
	launch->AddArgument(inCurrentFolder.GetPath());
	launch->AddArgument(inNewFolder.GetPath());
	return launch;
}

} // namespace VUpdaterToolUtils
