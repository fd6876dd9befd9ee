// Volumes, folders and documents on disk (471 to 478, 540, 541, 159, 693). Volumes are the
// mount points of the system; an invisible item is one whose name starts with "."; a locked
// document is one nobody may write. Walks never follow a symbolic link into a folder.

#include "language/commands/CommandBodies.h"
#include "language/commands/SystemCommands.h"
#include "language/commands/TextCommandBodies.h"

#include "language/registry/FileParameters.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFileIterator.h"
#include "platform/base/VTask.h"
#include "platform/base/VTime.h"
#include "runtime/errors/ErrorRaisers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Bits of the listing options, tested one by one: 3 asks for a recursive walk with absolute paths,
// and 0 lists the top folder alone with bare names.
constexpr int32_t kListRecursive = 1;
constexpr int32_t kListAbsolute = 2;
constexpr int32_t kListIgnoreInvisible = 8;
constexpr int32_t kBadOption = -9852;


// --- Volumes

// The mount points, in the order the system lists them (octal escapes of the table undone).
std::vector<std::string> ReadMountPoints()
{
	std::vector<std::string> points;
	std::ifstream mounts("/proc/self/mounts");
	std::string line;
	while (std::getline(mounts, line)) {
		size_t first = line.find(' ');
		if (first == std::string::npos)
			continue;
		size_t second = line.find(' ', first + 1);
		std::string field = line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
		std::string point;
		for (size_t i = 0; i < field.size(); ++i) {
			// A space inside a path would split the fields, so the table writes it as \040: 0 * 64
			// + 4 * 8 + 0 = 32. The length test keeps the three digits inside the field, and a
			// first digit above 3 would not fit in a byte.
			if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
				point += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
				i += 3;
			} else {
				point += field[i];
			}
		}
		if (point.empty() || point[0] != '/')
			continue;
		if (point.back() != '/')
			point += '/';
		// Mounts stacked on one folder repeat its path; the first keeps its place and the rest are
		// dropped.
		bool seen = false;
		for (const std::string& known : points)
			seen = seen || known == point;
		if (!seen)
			points.push_back(point);
	}
	return points;
}

void ListVolumes(CommandCallBlock& ioBlock)
{
	std::vector<VString> names;
	for (const std::string& point : ReadMountPoints())
		names.push_back(VString(std::string_view(point)));
	SetParamTextArray(ioBlock, 1, names);
}

void GetVolumeAttributes(CommandCallBlock& ioBlock)
{
	VString name;
	GetParamString(ioBlock, 1, name);
	std::string wanted = name.ToUTF8();
	// The final "/" is added so that "/mnt" finds "/mnt/". An empty name stays empty and matches
	// no point, as each begins with "/".
	if (!wanted.empty() && wanted.back() != '/')
		wanted += '/';
	bool known = false;
	for (const std::string& point : ReadMountPoints())
		known = known || point == wanted;
	double size = 0, used = 0, free = 0;
	bool ok = false;
	struct statvfs st;
	LastMemError = 0;
	// statvfs runs only for a listed mount point, since it would answer for any path inside a
	// volume. The next test reads errno, which is why known comes first there: errno means
	// something only after the failed call.
	if (known && ::statvfs(wanted.c_str(), &st) == 0) {
		size = double(st.f_blocks) * double(st.f_frsize);
		free = double(st.f_bavail) * double(st.f_frsize);
		// Free space counts only the blocks an ordinary user may take, so blocks the system
		// reserves come out as used: 100 blocks with 15 free, 10 of them available, give 90 used.
		used = size - free;
		ok = true;
	} else if (known && (errno == EACCES || errno == EIO || errno == ENOTCONN || errno == EHOSTUNREACH || errno == ETIMEDOUT)) {
		// A volume that is there but cannot be reached now: no error, and unknown sizes.
		size = used = free = -1;
	} else {
		LastMemError = -35;
		ThrowErrorWithPath(ioBlock, kMessageNotFound, -35, name);
	}
	// The three sizes are set in each case: 0 after the not found error, -1 for an unreachable
	// volume, and in both of these the success flag is 0.
	SetParamReal(ioBlock, 2, size);
	SetParamReal(ioBlock, 3, used);
	SetParamReal(ioBlock, 4, free);
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

// --- Listing

void ListFolders(CommandCallBlock& ioBlock)
{
	VRefPtr<VFolder> folder;
	std::vector<VString> names;
	bool ok = GetParamFolder(ioBlock, 1, true, folder);
	if (ok) {
		StErrorContextInstaller quiet(false);
		ok = folder->GetContents(names, FI_WANT_FOLDERS | FI_WANT_INVISIBLES) == VE_OK;
	}
	SetParamTextArray(ioBlock, 2, names);
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

// Lists the documents of a folder tree, a folder's documents before its sub-folders, without
// going through a symbolic link: each folder is opened from its parent's descriptor.
class DocumentLister {
public:
	// Keeps a reference to the caller's vector, which must outlive the lister. Absolute texts are
	// joined to the top path without a separator, so the top must end in "/".
	DocumentLister(std::string inTopPath, int32_t inOptions, std::vector<VString>& outTexts)
		: fTop(std::move(inTopPath))
		, fOptions(inOptions)
		, fTexts(outTexts)
	{}

	// False only when the top folder cannot be opened. The top may itself be a symbolic link, as
	// this open has no O_NOFOLLOW; a sub-folder that cannot be opened is skipped without a sign.
	bool List()
	{
		int fd = ::open(fTop.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (fd < 0)
			return false;
		Walk(fd, std::string());
		return true;
	}

private:
	// Takes the descriptor over; inRelative is the folder's path below the top, "/"-ended.
	void Walk(int inFD, const std::string& inRelative)
	{
		// fdopendir owns the descriptor once it succeeds, and closedir then closes it; after a
		// failure it is still ours to close.
		DIR* dir = ::fdopendir(inFD);
		if (!dir) {
			::close(inFD);
			return;
		}
		// Sub-folders wait here until the reading ends. The directory stays open during the
		// descent because openat needs its descriptor, so a walk holds one open descriptor per
		// level.
		std::vector<std::string> folders;
		while (struct dirent* entry = ::readdir(dir)) {
			const char* name = entry->d_name;
			if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
				continue;
			// Skips folders too, so nothing below an invisible folder is listed, even the
			// documents with visible names.
			if (name[0] == '.' && (fOptions & kListIgnoreInvisible))
				continue;
			// A symbolic link has its own type and so counts as a document, whatever it points to.
			bool isFolder = entry->d_type == DT_DIR;
			// Some file systems leave the type unknown. The entry itself is then examined, not a
			// link's target, and one that is gone by now is skipped.
			if (entry->d_type == DT_UNKNOWN) {
				struct stat st;
				if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
					continue;
				isFolder = S_ISDIR(st.st_mode);
			}
			if (isFolder)
				folders.emplace_back(name);
			else
				Append(inRelative, name);
		}
		if (fOptions & kListRecursive) {
			for (const std::string& folder : folders) {
				int fd = ::openat(::dirfd(dir), folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
				if (fd >= 0)
					Walk(fd, inRelative + folder + "/");
				VTask::Yield();
			}
		}
		::closedir(dir);
	}

	// With top "/data/", relative "a/b/" and name "c.txt", the absolute text is "/data/a/b/c.txt"
	// and the other "/a/b/c.txt"; without the absolute option a document of the top folder itself
	// is plain "c.txt", with no leading "/".
	void Append(const std::string& inRelative, const char* inName)
	{
		std::string text;
		if (fOptions & kListAbsolute)
			text = fTop + inRelative + inName;
		else if (inRelative.empty())
			text = inName;
		else
			text = "/" + inRelative + inName;
		fTexts.push_back(VString(std::string_view(text)));
	}

	std::string fTop;
	int32_t fOptions;
	std::vector<VString>& fTexts;
};

void ListDocuments(CommandCallBlock& ioBlock)
{
	VRefPtr<VFolder> folder;
	int32_t options = 0;
	GetOptionalParamLong(ioBlock, 3, options);
	std::vector<VString> texts;
	bool ok = GetParamFolder(ioBlock, 1, true, folder);
	if (ok)
		ok = DocumentLister(folder->GetPath().GetNativePath(), options, texts).List();
	SetParamTextArray(ioBlock, 2, texts);
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

// --- Creating and testing

void CreateFolder(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	// The star is looked for in the last parameter, and only from two on, so the path itself is
	// never taken for it.
	bool withParents = ioBlock.count >= 2 && IsStarParam(ioBlock, ioBlock.count);
	VFilePath path;
	if (!ResolvePathText(ioBlock, text, path, true)) {
		ThrowErrorWithPath(ioBlock, kMessageCreateFolder, -37, text);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VRefPtr<VFolder> folder = VRefPtr<VFolder>::Make(path);
	if (!withParents && folder->Exists()) {
		ThrowErrorWithPath(ioBlock, kMessageCreateFolder, -48, path.GetPath());
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VError err = withParents ? folder->CreateRecursive() : folder->Create();
	if (err != VE_OK)
		RaiseToolkitFileError(ioBlock, kMessageCreateFolder, err, path);
	SetSuccessFlag(ioBlock, err == VE_OK ? 1 : 0);
}

void TestPathName(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	VFilePath path;
	SetResultLong(ioBlock, ResolveFileOrFolder(ioBlock, text, path));
}

// --- Properties

void SetParamStamp(CommandCallBlock& ioBlock, int32_t inDateNumber, const VTime& inTime)
{
	DateFields date;
	int32_t seconds = 0;
	if (!inTime.IsNull()) {
		sWORD year, month, day, hour, minute, second, millisecond;
		inTime.GetLocalTime(year, month, day, hour, minute, second, millisecond);
		date.fYear = year;
		date.fMonth = month;
		date.fDay = day;
		// Seconds since midnight: 14:05:09 gives 50400 + 300 + 9 = 50709. Milliseconds are
		// dropped, and a null time leaves 0. The time goes into the parameter just after the date.
		seconds = hour * 3600 + minute * 60 + second;
	}
	SetParamDate(ioBlock, inDateNumber, date);
	SetParamTime(ioBlock, inDateNumber + 1, seconds);
}

void GetDocumentProperties(CommandCallBlock& ioBlock)
{
	VRefPtr<VFile> file;
	VTime modified, created;
	EFileAttributes attributes = 0;
	bool ok = GetParamFile(ioBlock, 1, true, file);
	if (ok) {
		VError err = file->GetTimeAttributes(&modified, &created);
		if (err == VE_OK)
			err = file->GetFileAttributes(attributes);
		// The dates may have been read before the attributes failed; all are cleared so that no
		// half answer goes out with a success flag of 0.
		if (err != VE_OK) {
			RaiseToolkitFileError(ioBlock, kMessageDocumentProperties, err, file->GetPath());
			ok = false;
			modified.Clear();
			created.Clear();
			attributes = 0;
		}
	}
	SetParamBoolean(ioBlock, 2, (attributes & FATT_LockedFile) != 0);
	SetParamBoolean(ioBlock, 3, (attributes & FATT_HiddenFile) != 0);
	SetParamStamp(ioBlock, 4, created);
	SetParamStamp(ioBlock, 6, modified);
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

// A date and a time of day in local time; null for an empty date.
VTime StampFromParams(CommandCallBlock& ioBlock, int32_t inDateNumber)
{
	DateFields date;
	GetParamDate(ioBlock, inDateNumber, date);
	int32_t seconds = GetParamTime(ioBlock, inDateNumber + 1);
	VTime time;
	// One zero part makes the date empty, and the time is then ignored.
	if (date.fYear != 0 && date.fMonth != 0 && date.fDay != 0) {
		time.FromLocalTime(date.fYear, date.fMonth, date.fDay);
		// The seconds are widened first: in 32 bits the product would overflow from 2147484
		// seconds on.
		time.AddMilliseconds(sLONG8(seconds) * 1000);
	}
	return time;
}

void SetDocumentProperties(CommandCallBlock& ioBlock)
{
	VRefPtr<VFile> file;
	if (!GetParamFile(ioBlock, 1, true, file)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	bool locked = GetParamBoolean(ioBlock, 2);
	bool invisible = GetParamBoolean(ioBlock, 3);
	VTime created = StampFromParams(ioBlock, 4);
	VTime modified = StampFromParams(ioBlock, 6);
	EFileAttributes attributes = (locked ? FATT_LockedFile : 0) | (invisible ? FATT_HiddenFile : 0);
	// A locked document gets its dates before the lock that would refuse them.
	VError err = VE_OK;
	if (locked) {
		err = file->SetTimeAttributes(&modified, &created);
		if (err == VE_OK)
			err = file->SetFileAttributes(attributes);
	} else {
		// Unlocking comes first for the same reason: a document still locked would refuse the
		// dates. In both orders a failed first step skips the second, and a failed second step
		// does not undo the first.
		err = file->SetFileAttributes(attributes);
		if (err == VE_OK)
			err = file->SetTimeAttributes(&modified, &created);
	}
	if (err != VE_OK)
		RaiseToolkitFileError(ioBlock, kMessageDocumentProperties, err, file->GetPath());
	SetSuccessFlag(ioBlock, err == VE_OK ? 1 : 0);
}

// --- Moving, copying and deleting

void MoveDocument(CommandCallBlock& ioBlock)
{
	VRefPtr<VFile> source;
	if (!GetParamFile(ioBlock, 1, true, source)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VString text;
	GetParamString(ioBlock, 2, text);
	VFilePath destination;
	VError err = ResolvePathText(ioBlock, text, destination, false) ? source->Move(destination, nullptr, FCP_Default) : VE_FILE_BAD_NAME;
	if (err != VE_OK)
		RaiseToolkitFileError(ioBlock, kMessageMoveDocument, err, source->GetPath());
	SetSuccessFlag(ioBlock, err == VE_OK ? 1 : 0);
}

void CopyDocument(CommandCallBlock& ioBlock)
{
	VString sourceText, destinationText, newName;
	GetParamString(ioBlock, 1, sourceText);
	GetParamString(ioBlock, 2, destinationText);
	// The third parameter may be the new name or already the star, so the star is looked for in
	// fourth place only after a name.
	bool nameGiven = ioBlock.count >= 3 && !IsStarParam(ioBlock, 3) && IsTextKind(GetParamKind(ioBlock, 3));
	if (nameGiven)
		GetParamString(ioBlock, 3, newName);
	// An empty name keeps the source's.
	bool hasName = !newName.IsEmpty();
	FileCopyOptions options = IsStarParam(ioBlock, nameGiven ? 4 : 3) ? FCP_Overwrite : FCP_Default;
	bool ok = false;
	VFilePath source, destination;
	int32_t sourceKind = ResolveFileOrFolder(ioBlock, sourceText, source);
	int32_t destinationKind = ResolveFileOrFolder(ioBlock, destinationText, destination);
	// A destination document need not exist yet: its folder must.
	bool destinationNamesFolder = !destinationText.IsEmpty() && (destinationKind == kPathIsFolder || destinationText.GetUniChar(destinationText.GetLength()) == '/' || destinationText.GetUniChar(destinationText.GetLength()) == '\\');
	// Turns "nothing there" into a document when the parent folder exists: "/a/new.txt" is
	// accepted if "/a" is there. A text ending in "/" or "\" names a folder, so a missing
	// "/a/new/" stays unmatched and ends in -43.
	if (destinationKind == kPathIsNothing && !destinationNamesFolder && ResolvePathText(ioBlock, destinationText, destination, false) && destination.IsFile()) {
		VFilePath parent;
		if (destination.GetParent(parent) && VRefPtr<VFolder>::Make(parent)->Exists())
			destinationKind = kPathIsDocument;
	}
	if (sourceKind == kPathIsDocument) {
		VRefPtr<VFile> file = VRefPtr<VFile>::Make(source);
		if (destinationKind == kPathIsDocument) {
			if (hasName)
				destination.SetFileName(newName);
			VError err = file->CopyTo(destination, nullptr, options);
			if (err != VE_OK)
				RaiseToolkitFileError(ioBlock, kMessageCopyOrDelete, err, source);
			ok = err == VE_OK;
		} else if (destinationKind == kPathIsFolder) {
			VFilePath target(destination);
			VString name;
			if (hasName)
				name = newName;
			else
				source.GetFileName(name);
			target.ToSubFile(name);
			VError err = file->CopyTo(target, nullptr, options);
			if (err != VE_OK)
				RaiseToolkitFileError(ioBlock, kMessageCopyOrDelete, err, destination);
			ok = err == VE_OK;
		} else {
			ThrowErrorWithPath(ioBlock, kMessageNotFound, -43, destinationText);
		}
	} else if (sourceKind == kPathIsFolder) {
		if (destinationKind == kPathIsDocument) {
			ThrowErrorWithPath(ioBlock, kMessageNotFound, -37, destinationText);
		} else if (destinationKind == kPathIsFolder) {
			VRefPtr<VFolder> folder = VRefPtr<VFolder>::Make(source);
			VError err = folder->CopyTo(*VRefPtr<VFolder>::Make(destination), nullptr, options, newName);
			if (err != VE_OK)
				RaiseToolkitFileError(ioBlock, kMessageCopyOrDelete, err, destination);
			ok = err == VE_OK;
		} else {
			ThrowErrorWithPath(ioBlock, kMessageNotFound, -43, destinationText);
		}
	} else {
		VFilePath path;
		// Reports the full path when the text can be resolved, else the text as it was given.
		ThrowErrorWithPath(ioBlock, kMessageNotFound, -43, ResolvePathText(ioBlock, sourceText, path, false) ? path.GetPath() : sourceText);
	}
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

void DeleteDocument(CommandCallBlock& ioBlock)
{
	VRefPtr<VFile> file;
	if (!GetParamFile(ioBlock, 1, true, file)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VError err = VE_OK;
	{
		// The toolkit's own error is held back here and -47 stands for whatever the cause; the
		// braces end the quiet context before that error is raised.
		StErrorContextInstaller quiet(false);
		err = file->Delete();
	}
	if (err != VE_OK)
		ThrowErrorWithPath(ioBlock, kMessageCopyOrDelete, -47, file->GetPath().GetPath());
	SetSuccessFlag(ioBlock, err == VE_OK ? 1 : 0);
}

void DeleteFolder(CommandCallBlock& ioBlock)
{
	int16_t option = 0;
	GetOptionalParamInteger(ioBlock, 2, option);
	if (option != 0 && option != 1) {
		ThrowGenericError(GetCommandContext(ioBlock), kBadOption);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VRefPtr<VFolder> folder;
	if (!GetParamFolder(ioBlock, 1, option == 0, folder)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VError err = VE_OK;
	// With option 1 a folder that is not there is no error: err stays VE_OK and the command
	// succeeds.
	if (option == 0)
		err = folder->Delete(false);
	else if (folder->Exists())
		err = folder->DeleteForced();
	if (err != VE_OK)
		RaiseToolkitFileError(ioBlock, kMessageCopyOrDelete, err, folder->GetPath());
	SetSuccessFlag(ioBlock, err == VE_OK ? 1 : 0);
}

} // namespace

// Ties each command number to its body. Only 476 is marked free of side effects; a body that
// writes to the disk or to its parameters must not carry that mark.
const CommandRow kFolderRows[] = {
	{ 159, &DeleteDocument, kCommandPreemptive },
	{ 471, &ListVolumes, kCommandPreemptive },
	{ 472, &GetVolumeAttributes, kCommandPreemptive },
	{ 473, &ListFolders, kCommandPreemptive },
	{ 474, &ListDocuments, kCommandPreemptive },
	{ 475, &CreateFolder, kCommandPreemptive },
	{ 476, &TestPathName, kCommandPreemptive | kCommandSideEffectFree },
	{ 477, &GetDocumentProperties, kCommandPreemptive },
	{ 478, &SetDocumentProperties, kCommandPreemptive },
	{ 540, &MoveDocument, kCommandPreemptive },
	{ 541, &CopyDocument, kCommandPreemptive },
	{ 693, &DeleteFolder, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(FolderCommands, kFolderRows);
