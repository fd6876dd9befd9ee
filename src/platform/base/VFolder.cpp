/*
 * Creates, deletes, moves, copies and lists folders, and finds the folders the system provides.
 * The constructors bring a path to its folder form, ending with '/', and the operations drop that
 * slash again for most system calls. They check the path and the folder first, then act, and turn
 * an errno into a file error naming the path concerned. Move falls back on CopyTo and Delete
 * between volumes, and CopyTo leaves the work to CopyContentsTo. A folder object does not change
 * its path when the folder is renamed or moved; the new place is delivered as a new object.
 */
#include "platform/base/VFolder.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFileError.h"
#include "platform/base/VFileIterator.h"
#include "platform/base/VTrash.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace ulmo {

namespace {

// Lets "/a/b" and "/a/b/" name the same folder.
VFilePath AsFolderPath(const VFilePath& inPath)
{
	VFilePath path(inPath);
	return path.FileToFolderOfSameName();
}

// With a closing slash the system would follow a link in the last step; without it, calls such as
// unlinkat, rmdir and renameat2 act on the link itself. The root keeps its slash, as nothing else
// would be left.
std::string WithoutTrailingSlash(const VFilePath& inPath)
{
	std::string path = inPath.GetNativePath();
	if (path.size() > 1 && path.back() == '/')
		path.pop_back();
	return path;
}

int ErrnoOf(const std::error_code& inError)
{
	// Values of other categories are not errno numbers, so they are reported as a general
	// input/output error.
	return inError.category() == std::generic_category() || inError.category() == std::system_category() ? inError.value() : EIO;
}

// Removes the entry inName of the folder inParentFD with everything below it. Each folder is
// opened from its parent's descriptor without following a link, so that a link swapped in
// meanwhile is removed as a link and what it points to is never touched. With inUnlock the
// owner gets every right on each folder first (locked folders are emptied too). Answers 0 or
// the first errno.
int RemoveTreeAt(int inParentFD, const char* inName, bool inUnlock)
{
	int fd = ::openat(inParentFD, inName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	if (fd < 0) {
		// These two answers mean that the entry is there but is no folder, or is a link. Other
		// errors, such as a missing entry or no right to read, end the removal here.
		if (errno != ENOTDIR && errno != ELOOP)
			return errno;
		// Not a folder (or a link): one entry to remove.
		return ::unlinkat(inParentFD, inName, 0) == 0 ? 0 : errno;
	}
	if (inUnlock) {
		struct stat st;
		// Entries can be removed only from a folder that its user may write and search: mode 0555
		// becomes 0755 here, the other bits staying as they were.
		if (::fstat(fd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
			::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
	}
	// From here on the stream owns the descriptor and closedir closes it; only when fdopendir
	// fails is it closed by hand.
	DIR* dir = ::fdopendir(fd);
	if (!dir) {
		// Saved first because close may change errno.
		int saved = errno;
		::close(fd);
		return saved;
	}
	int firstError = 0;
	while (struct dirent* entry = ::readdir(dir)) {
		const char* name = entry->d_name;
		// "." and ".." are skipped; following ".." would take the removal to the parent folder.
		if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
			continue;
		int err = 0;
		// Some file systems do not tell the type of an entry. Such an entry takes the recursive
		// way, where the attempt to open it as a folder finds out.
		if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN)
			err = RemoveTreeAt(::dirfd(dir), name, inUnlock);
		else if (::unlinkat(::dirfd(dir), name, 0) != 0)
			err = errno;
		// The loop goes on after a failure, so as much as possible is removed, and the first cause
		// is kept.
		if (firstError == 0)
			firstError = err;
	}
	::closedir(dir);
	// With something left inside, removing the folder would fail as not empty and hide the real
	// cause.
	if (firstError != 0)
		return firstError;
	return ::unlinkat(inParentFD, inName, AT_REMOVEDIR) == 0 ? 0 : errno;
}

// The folder's path with every link resolved; for a folder that does not exist yet, its
// nearest existing parent's resolved path followed by the missing steps.
std::string RealFolderPath(const VFilePath& inPath)
{
	std::string path = WithoutTrailingSlash(inPath);
	std::string missing;
	for (;;) {
		// When /data/link leads to /srv and "new" does not exist, "/data/link/new" fails at first;
		// "new/" is put aside, "/data/link" resolves to "/srv/", and the answer is "/srv/new/".
		if (char* real = ::realpath(path.c_str(), nullptr)) {
			std::string resolved(real);
			std::free(real);
			if (resolved.back() != '/')
				resolved += '/';
			return resolved + missing;
		}
		size_t slash = path.rfind('/');
		if (slash == std::string::npos || path == "/")
			return inPath.GetNativePath();
		missing = path.substr(slash + 1) + "/" + missing;
		// At the first '/' one character is kept, so that the search ends at the root and not at
		// an empty path.
		path.erase(slash == 0 ? 1 : slash);
	}
}

bool IsAbsoluteEnv(const char* inName, std::string& outValue)
{
	const char* value = std::getenv(inName);
	// A relative value counts as not set, since it would depend on the current working folder.
	if (!value || value[0] != '/')
		return false;
	outValue = value;
	return true;
}

std::string GetHomeFolder()
{
	std::string home;
	if (IsAbsoluteEnv("HOME", home))
		return home;
	struct passwd pw;
	struct passwd* found = nullptr;
	char buffer[4096];
	// The password database is asked only when HOME gives no absolute path. No entry at all is a
	// success with a null result, hence the test of found.
	if (::getpwuid_r(::getuid(), &pw, buffer, sizeof(buffer), &found) == 0 && found && found->pw_dir && found->pw_dir[0] == '/')
		return found->pw_dir;
	return std::string();
}

std::string GetXDGFolder(const char* inVariable, const char* inDefaultBelowHome)
{
	std::string value;
	if (IsAbsoluteEnv(inVariable, value))
		return value;
	std::string home = GetHomeFolder();
	return home.empty() ? std::string() : home + "/" + inDefaultBelowHome;
}

// The documents folder: the environment, then the user's user-dirs.dirs, then ~/Documents.
std::string GetDocumentsFolder()
{
	std::string value;
	if (IsAbsoluteEnv("XDG_DOCUMENTS_DIR", value))
		return value;
	std::string home = GetHomeFolder();
	std::string config = GetXDGFolder("XDG_CONFIG_HOME", ".config");
	if (!config.empty()) {
		// A file that is not there or cannot be opened yields no lines, which leads to the default
		// below.
		std::ifstream dirs(config + "/user-dirs.dirs");
		std::string line;
		const std::string key = "XDG_DOCUMENTS_DIR=\"";
		while (std::getline(dirs, line)) {
			// The length test makes sure that the last quote is not the opening one. Comments and
			// the lines of other folders are passed over.
			if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 1 || line.back() != '"')
				continue;
			std::string path = line.substr(key.size(), line.size() - key.size() - 1);
			// From "$HOME/Docs" the text from index 5 on is kept, "/Docs", and put after the home
			// folder.
			if (path.compare(0, 6, "$HOME/") == 0 && !home.empty())
				return home + path.substr(5);
			if (!path.empty() && path[0] == '/')
				return path;
		}
	}
	return home.empty() ? std::string() : home + "/Documents";
}

} // namespace

VFolder::VFolder(const VFilePath& inPath)
	: fPath(AsFolderPath(inPath))
{
}

VFolder::VFolder(const VString& inFullPath, FilePathStyle inStyle)
	: fPath(AsFolderPath(VFilePath(inFullPath, inStyle)))
{
}

VFolder::VFolder(const VFolder& inParent, const VString& inRelativePath, FilePathStyle inStyle)
	: fPath(AsFolderPath(VFilePath(inParent.GetPath(), inRelativePath, inStyle)))
{
}

VFolder* VFolder::RetainParentFolder() const
{
	VFilePath parent;
	// The root has no parent and answers null; otherwise the caller owns the new object.
	return fPath.GetParent(parent) ? new VFolder(parent) : nullptr;
}

bool VFolder::Exists() const
{
	struct stat st;
	// stat follows links, so a link to a folder exists as a folder, and a file of that name does
	// not.
	return fPath.IsValid() && ::stat(fPath.GetNativePath().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool VFolder::IsEmpty() const
{
	std::error_code ec;
	fs::directory_iterator it(fPath.GetNativePath(), ec);
	// A folder that is missing or cannot be read answers true as well.
	return ec || it == fs::directory_iterator();
}

bool VFolder::IsHidden() const
{
	VString name;
	fPath.GetName(name);
	return name.GetUniChar(1) == '.';
}

VError VFolder::Create() const
{
	if (!fPath.IsValid())
		return vThrowFileError(VE_FILE_BAD_NAME, 0, fPath);
	// Makes the last step only, so the parent has to exist, and a folder already there is an
	// error. The process's umask reduces the rights.
	if (::mkdir(fPath.GetNativePath().c_str(), 0777) != 0)
		return vThrowFileError(VE_FOLDER_CANNOT_CREATE, errno, fPath);
	return VE_OK;
}

VError VFolder::CreateRecursive(bool inMakeWritableByAll) const
{
	if (!fPath.IsValid())
		return vThrowFileError(VE_FILE_BAD_NAME, 0, fPath);
	std::error_code ec;
	// Steps that already exist as folders are no error, so calling this twice succeeds twice.
	fs::create_directories(WithoutTrailingSlash(fPath), ec);
	if (ec) {
		// A file in the way is no missing or existing folder.
		VError code = FileErrorFromErrno(VE_FOLDER_CANNOT_CREATE, ErrnoOf(ec), true);
		if (code == VE_FOLDER_NOT_FOUND || code == VE_FOLDER_ALREADY_EXISTS)
			code = VE_FOLDER_CANNOT_CREATE;
		return vThrowFileErrorAs(code, ErrnoOf(ec), fPath);
	}
	// Success is answered only when a folder really stands at the path.
	if (!Exists())
		return vThrowFileErrorAs(VE_FOLDER_CANNOT_CREATE, EEXIST, fPath);
	return VE_OK;
}

VError VFolder::Delete(bool inRemoveContent) const
{
	// A path of length 1 is the root, which is never deleted.
	if (!fPath.IsValid() || fPath.GetPath().GetLength() == 1)
		return vThrowFileError(VE_FILE_BAD_NAME, 0, fPath);
	if (!Exists())
		return vThrowFileErrorAs(VE_FOLDER_NOT_FOUND, ENOENT, fPath);
	std::string path = WithoutTrailingSlash(fPath);
	if (inRemoveContent) {
		// For a link to a folder, Exists answers true but only the link is removed, not the
		// content of its target.
		if (int err = RemoveTreeAt(AT_FDCWD, path.c_str(), false); err != 0)
			return vThrowFileError(VE_FOLDER_CANNOT_DELETE, err, fPath);
		return VE_OK;
	}
	// rmdir takes only an empty folder, so content is an error here and stays untouched.
	if (::rmdir(path.c_str()) != 0)
		return vThrowFileError(VE_FOLDER_CANNOT_DELETE, errno, fPath);
	return VE_OK;
}

VError VFolder::DeleteForced() const
{
	if (!fPath.IsValid() || fPath.GetPath().GetLength() == 1)
		return vThrowFileError(VE_FILE_BAD_NAME, 0, fPath);
	if (!Exists())
		return vThrowFileErrorAs(VE_FOLDER_NOT_FOUND, ENOENT, fPath);
	std::string path = WithoutTrailingSlash(fPath);
	// Unlike Delete, this gives the owner full rights on each folder on the way, so a
	// write-protected folder does not stop it.
	if (int err = RemoveTreeAt(AT_FDCWD, path.c_str(), true); err != 0)
		return vThrowFileError(VE_FOLDER_CANNOT_DELETE, err, fPath);
	return VE_OK;
}

VError VFolder::DeleteContents(bool inKeepSubFolders) const
{
	if (!Exists())
		return vThrowFileErrorAs(VE_FOLDER_NOT_FOUND, ENOENT, fPath);
	// A failure does not stop the work: the remaining entries are still tried, and the first error
	// is answered.
	VError firstError = VE_OK;
	for (VFileIterator it(this, FI_WANT_FILES | FI_WANT_INVISIBLES); it.IsValid(); ++it) {
		VError err = it->Delete();
		if (firstError == VE_OK)
			firstError = err;
	}
	if (!inKeepSubFolders) {
		for (VFolderIterator it(this, FI_WANT_FOLDERS | FI_WANT_INVISIBLES); it.IsValid(); ++it) {
			VError err = it->Delete(true);
			if (firstError == VE_OK)
				firstError = err;
		}
	}
	return firstError;
}

VError VFolder::Rename(const VString& inNewName, VFolder** outFolder) const
{
	if (outFolder)
		*outFolder = nullptr;
	VFilePath destination;
	// At the root there is no parent, and a name holding '/' empties the path; both end as a bad
	// name below.
	if (fPath.GetParent(destination))
		destination.ToSubFolder(inNewName);
	if (!destination.IsValid() || fPath.GetPath().GetLength() == 1)
		return vThrowFileError(VE_FILE_BAD_NAME, 0, fPath);
	// With RENAME_NOREPLACE the test for an existing destination and the renaming are one step, so
	// nothing created in between can be replaced. If the name is taken, the error names the
	// destination.
	if (::renameat2(AT_FDCWD, WithoutTrailingSlash(fPath).c_str(), AT_FDCWD, WithoutTrailingSlash(destination).c_str(), RENAME_NOREPLACE) != 0)
		return vThrowFileError(VE_FOLDER_CANNOT_RENAME, errno, errno == EEXIST ? destination : fPath);
	if (outFolder)
		*outFolder = new VFolder(destination);
	return VE_OK;
}

VError VFolder::Move(const VFolder& inNewParent, VFolder** outFolder) const
{
	if (outFolder)
		*outFolder = nullptr;
	VString name;
	fPath.GetName(name);
	VFilePath destination(inNewParent.GetPath());
	destination.ToSubFolder(name);
	if (!destination.IsValid() || fPath.GetPath().GetLength() == 1)
		return vThrowFileError(VE_FILE_BAD_NAME, 0, fPath);
	// Moving "/a/" into "/a/b/" would give "/a/b/a/", inside the folder being moved. Moving a
	// folder to the parent it already has is refused as well.
	if (destination == fPath || destination.IsChildOf(fPath))
		return vThrowFileErrorAs(VE_FOLDER_CANNOT_MOVE, EINVAL, fPath);
	std::string from = WithoutTrailingSlash(fPath), to = WithoutTrailingSlash(destination);
	if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
		if (errno != EXDEV)
			return vThrowFileError(VE_FOLDER_CANNOT_MOVE, errno, errno == EEXIST ? destination : fPath);
		// Another volume: copy, then delete the original.
		VFolder* copy = nullptr;
		VError err = CopyTo(inNewParent, &copy);
		if (err != VE_OK)
			return err;
		ReleaseRefCountable(&copy);
		// The original goes only after the whole copy has succeeded. If deleting it fails, the
		// copy stays and the caller gets the error without a folder.
		err = Delete(true);
		if (err != VE_OK)
			return err;
	}
	if (outFolder)
		*outFolder = new VFolder(destination);
	return VE_OK;
}

VError VFolder::CopyTo(const VFolder& inDestinationParent, VFolder** outFolder, FileCopyOptions inOptions, const VString& inNewName) const
{
	if (outFolder)
		*outFolder = nullptr;
	VString name(inNewName);
	// An empty new name means that the copy keeps the name of the source.
	if (name.IsEmpty())
		fPath.GetName(name);
	VFilePath destination(inDestinationParent.GetPath());
	destination.ToSubFolder(name);
	if (!destination.IsValid())
		return vThrowFileError(VE_FILE_BAD_NAME, 0, inDestinationParent.GetPath());
	if (!Exists())
		return vThrowFileErrorAs(VE_FOLDER_NOT_FOUND, ENOENT, fPath);
	VRefPtr<VFolder> target = VRefPtr<VFolder>::Make(destination);
	// Without FCP_Overwrite the copy stops here before anything is written.
	if (!(inOptions & FCP_Overwrite) && (target->Exists() || VRefPtr<VFile>::Make(destination)->Exists()))
		return vThrowFileErrorAs(VE_FOLDER_ALREADY_EXISTS, EEXIST, destination);
	VError err = CopyContentsTo(*target, inOptions);
	if (err == VE_OK && outFolder)
		*outFolder = target.Forget();
	return err;
}

VError VFolder::CopyContentsTo(const VFolder& inDestination, FileCopyOptions inOptions) const
{
	const VFilePath& destination = inDestination.GetPath();
	if (!Exists())
		return vThrowFileErrorAs(VE_FOLDER_NOT_FOUND, ENOENT, fPath);
	// A copy into itself would never end, also when a link leads the destination inside.
	std::string realSource = RealFolderPath(fPath), realDestination = RealFolderPath(destination);
	if (destination == fPath || destination.IsChildOf(fPath) || realDestination.compare(0, realSource.size(), realSource) == 0)
		return vThrowFileErrorAs(VE_FOLDER_CANNOT_COPY, EINVAL, destination);
	VError err = inDestination.CreateRecursive();
	if (err != VE_OK)
		return err;
	// Links are copied as links, so the copy does not pull in what they point to.
	fs::copy_options options = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
	// Without FCP_Overwrite, files already in the destination are kept and cause no error.
	options |= (inOptions & FCP_Overwrite) ? fs::copy_options::overwrite_existing : fs::copy_options::skip_existing;
	std::error_code ec;
	fs::copy(WithoutTrailingSlash(fPath), WithoutTrailingSlash(destination), options, ec);
	if (ec)
		return vThrowFileError(VE_FOLDER_CANNOT_COPY, ErrnoOf(ec), destination);
	return VE_OK;
}

VError VFolder::MoveToTrash() const
{
	return MoveToUserTrash(fPath);
}

VError VFolder::GetContents(std::vector<VString>& outNames, FileIteratorOptions inOptions) const
{
	// Emptied before the check, so a failure leaves no names from an earlier call.
	outNames.clear();
	if (!Exists())
		return vThrowFileErrorAs(VE_FOLDER_NOT_FOUND, ENOENT, fPath);
	VFileSystemWalker walker(this, inOptions);
	VFilePath path;
	VString name;
	while (walker.Next((inOptions & FI_WANT_FOLDERS) != 0, (inOptions & FI_WANT_FILES) != 0, path)) {
		path.GetName(name);
		outNames.push_back(name);
	}
	return VE_OK;
}

bool VFolder::GetSystemFolderPath(ESystemFolderKind inKind, VFilePath& outPath)
{
	std::string path;
	switch (inKind) {
		case eFK_Executable: {
			char buffer[PATH_MAX];
			ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
			if (n > 0) {
				// readlink does not end the text with a zero, so its length is passed on.
				// "/usr/bin/app" is then cut after its last '/' to "/usr/bin/".
				path.assign(buffer, size_t(n));
				path.erase(path.rfind('/') + 1);
			}
			break;
		}
		case eFK_UserDocuments:
			path = GetDocumentsFolder();
			break;
		case eFK_Temporary:
			if (!IsAbsoluteEnv("TMPDIR", path))
				path = "/tmp";
			break;
		case eFK_UserApplicationData:
			path = GetXDGFolder("XDG_DATA_HOME", ".local/share");
			break;
		case eFK_UserPreferences:
			path = GetXDGFolder("XDG_CONFIG_HOME", ".config");
			break;
		case eFK_CommonApplicationData:
			path = GetXDGFolder("XDG_STATE_HOME", ".local/state");
			break;
		case eFK_UserCache:
			path = GetXDGFolder("XDG_CACHE_HOME", ".cache");
			break;
	}
	outPath.Clear();
	// Still empty when the kind has no case above or no folder could be found, for instance
	// without a home folder.
	if (path.empty())
		return false;
	if (path.back() != '/')
		path += '/';
	// The POSIX style keeps a '\' in a folder's name from being read as a separator.
	return outPath.FromFullPath(VString(std::string_view(path)), FPS_POSIX);
}

VFolder* VFolder::RetainSystemFolder(ESystemFolderKind inKind, bool inCreateFolder)
{
	VFilePath path;
	if (!GetSystemFolderPath(inKind, path))
		return nullptr;
	VRefPtr<VFolder> folder(new VFolder(path), false);
	if (!folder->Exists()) {
		// Without leave to create it, a missing folder is answered by null.
		if (!inCreateFolder)
			return nullptr;
		// Failing to make it is answered by null alone.
		StErrorContextInstaller silent(false);
		if (folder->CreateRecursive() != VE_OK)
			return nullptr;
	}
	return folder.Forget();
}

} // namespace ulmo
