/*
 * Copies a data file into a new one, then exchanges the two on disk and logs each move.
 * PrepareCompactDataFile turns a request into resolved paths, an archive folder and a configured
 * tool, and CompactDataFile runs that tool. DoOperation makes the copy unless only the exchange is
 * wanted, and goes on to Exchange only when no error occurred and an archive folder is set. The
 * file helpers sync folders after a link or rename, so that the order of the steps also holds on
 * disk.
 */
#include "database/maintenance/CompactDataTools.h"

#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/base/VValueBag.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace ulmo;

namespace {

constexpr sLONG kStepTitles = 8009;
constexpr sLONG kMoveOldTitle = 4;
constexpr sLONG kMoveNewTitle = 5;
constexpr sLONG kMoveJournalTitle = 11;
constexpr sLONG kOperationTitles = 8000;
constexpr sLONG kCompactTitle = 6;
constexpr sLONG kRepairTitle = 9;
constexpr sLONG kFolderNames = 1012;
constexpr sLONG kCompactFolder = 69;
constexpr sLONG kRepairFolder = 70;

VString ListString(sLONG inList, sLONG inIndex)
{
	VString text;
	GetListStringOrId(inList, inIndex, text);
	return text;
}

VString PathText(const std::string& inPath)
{
	return VString(inPath.c_str());
}

VError SyncFolderOf(const std::string& inPath)
{
	// A new name is sure to outlast a system crash only once the folder holding it is synced, so
	// links and renames end with this call.
	const std::string folder = std::filesystem::path(inPath).parent_path().string();
	int file = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (file < 0)
		return MakePosixError(errno);
	int result = ::fsync(file);
	// Saved first, because close may change errno.
	int error = errno;
	::close(file);
	return result == 0 ? VE_OK : MakePosixError(error);
}

// A second name for the file in the archive (a link; a synced copy across file systems).
VError KeepUnder(const std::string& inFrom, const std::string& inTo)
{
	// link refuses a name already taken, so it overwrites nothing in the archive, and the old path
	// keeps its file meanwhile.
	if (::link(inFrom.c_str(), inTo.c_str()) == 0)
		return SyncFolderOf(inTo);
	// EXDEV means another file system, and EPERM can mean one without hard links; both lead to a
	// copy. Other failures end the move.
	if (errno != EXDEV && errno != EPERM)
		return MakePosixError(errno);
	std::error_code ec;
	if (!std::filesystem::copy_file(inFrom, inTo, ec))
		return VE_FILE_CANNOT_COPY;
	int file = ::open(inTo.c_str(), O_RDONLY | O_CLOEXEC);
	int result = file < 0 ? -1 : ::fsync(file);
	if (file >= 0)
		::close(file);
	return result == 0 ? SyncFolderOf(inTo) : VE_FILE_CANNOT_COPY;
}

} // namespace

std::string FindFreeFileName(const std::string& inFolder, const std::string& inFile)
{
	const std::filesystem::path file(inFile);
	const std::string stem = file.stem().string();
	const std::string extension = file.extension().string();
	std::error_code ec;
	for (int n = 0;; ++n) {
		const std::string name = n == 0 ? stem + extension : stem + "_" + std::to_string(n) + extension;
		const std::filesystem::path candidate = std::filesystem::path(inFolder) / name;
		// symlink_status does not follow links, so a dangling link also counts as a taken name.
		// With Data.x and Data_1.x present, n reaches 2 and Data_2.x is returned.
		if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)))
			return candidate.string();
	}
}

CompactDataTools::CompactDataTools(const std::string& inStructurePath, const std::string& inDataPath, const std::string& inTargetPath)
	: GenericDataTools(inStructurePath, inDataPath)
	, fTargetPath(inTargetPath)
{}

void CompactDataTools::WriteMove(const std::string& inFrom, const std::string& inTo, VError inResult)
{
	StartLogElement("move", { { "from", PathText(inFrom) }, { "to", PathText(inTo) } });
	WriteLineBreak();
	if (inResult != VE_OK) {
		WriteErrorStart(0, 0);
		EndLogElementNoIndent();
	}
	EndLogElementNoIndent();
}

VError CompactDataTools::MoveFileLogged(const std::string& inFrom, const std::string& inTo)
{
	std::error_code ec;
	VError result = VE_OK;
	// rename would silently replace a file of that name, so an existing target is refused
	// beforehand.
	if (std::filesystem::exists(inTo, ec))
		result = VE_FILE_ALREADY_EXISTS;
	else if (::rename(inFrom.c_str(), inTo.c_str()) != 0)
		result = MakePosixError(errno);
	else
		result = SyncFolderOf(inTo);
	WriteMove(inFrom, inTo, result);
	return result;
}

VError CompactDataTools::ReplaceLogged(const std::string& inOld, const std::string& inArchived, const std::string& inNew)
{
	WriteStep(ListString(kStepTitles, kMoveOldTitle));
	// The old file gets its archive name before its own path is touched. If that fails, the method
	// ends with the old file in place and the new one unused.
	VError result = KeepUnder(inOld, inArchived);
	WriteMove(inOld, inArchived, result);
	EndLogElement();
	if (result != VE_OK)
		return result;
	// The old file's log and shared memory are empty (the copy would not start otherwise):
	// they must not stay beside the new file.
	std::error_code ec;
	for (const char* suffix : { "-wal", "-shm" })
		std::filesystem::remove(inOld + suffix, ec);
	WriteStep(ListString(kStepTitles, kMoveNewTitle));
	// rename swaps the file behind the old path in one step, so no reader finds the path empty.
	result = ::rename(inNew.c_str(), inOld.c_str()) == 0 ? SyncFolderOf(inOld) : MakePosixError(errno);
	WriteMove(inNew, inOld, result);
	EndLogElement();
	if (result != VE_OK)
		std::filesystem::remove(inArchived, ec); // the old file stays where it was
	return result;
}

void CompactDataTools::WriteCompactFailure(VError inError, const char* inXliffReference, const char* inEnglish)
{
	VString text;
	const VString reference(inXliffReference);
	const VString prefix(":xliff:");
	// The lookup takes the key without its prefix, so the reference must start with ":xliff:". A
	// failed lookup, an empty text or the reference handed back unchanged all lead to the English
	// text.
	if (!LocalizeXliffKey(VString(inXliffReference + prefix.GetLength()), text) || text == reference || text.IsEmpty())
		text = VString(inEnglish);
	WriteErrorStart(sLONG(uLONG(inError >> 32)), NATIVE_ERRCODE_FROM_VERROR(inError));
	PutLogText(text);
	EndLogElementNoIndent();
}

void CompactDataTools::Exchange()
{
	const std::string old = GetDataPath();
	const std::string archived = FindFreeFileName(fArchiveFolder, std::filesystem::path(old).filename().string());
	if (fReplace) {
		if (ReplaceLogged(old, archived, fTargetPath) != VE_OK)
			return; // nothing else moves after a failed exchange
	} else {
		WriteStep(ListString(kStepTitles, kMoveOldTitle));
		// Without the replace option only the old file moves; the target stays where it is and the
		// old path is left empty.
		VError result = MoveFileLogged(old, archived);
		EndLogElement();
		if (result != VE_OK)
			return;
	}
	// A repair leaves the journal of the damaged file with it: only a journal in the data
	// file's folder, or the path the engine attached, is moved.
	VValueBag* extra = GetExtraProperties();
	VValueBag* journal = extra && fRepair ? extra->GetUniqueElement("journal_file") : nullptr;
	VString stored;
	if (journal && journal->GetString("filepath", stored) && !stored.IsEmpty()) {
		std::string path = stored.ToUTF8();
		std::error_code ec;
		const std::filesystem::path folder = std::filesystem::path(old).parent_path();
		// A leading "./" is relative to the data file's folder, not the current one: "./J.x" for
		// data in /a/b becomes /a/b/J.x.
		if (path.rfind("./", 0) == 0)
			path = (folder / path.substr(2)).string();
		const std::filesystem::path journalPath(path);
		// An absolute path is accepted wherever it points. A relative one must have the data
		// file's folder as its parent.
		const bool besideData = journalPath.is_absolute() || journalPath.parent_path() == folder;
		if (besideData && std::filesystem::is_regular_file(journalPath, ec)) {
			WriteStep(ListString(kStepTitles, kMoveJournalTitle));
			(void)MoveFileLogged(path, (std::filesystem::path(fArchiveFolder) / journalPath.filename()).string());
			EndLogElement();
		}
	}
}

VError CompactDataTools::DoOperation()
{
	IDBQzRawDataBase* base = GetRawBase();
	VDataToolsIntfFeedback* feedback = GetFeedback();
	if (fAnalysis) {
		VError result = base->AnalyzeByTags(fTallies, feedback);
		ReportDone(0, 0);
		// A stop takes precedence over whatever the count answered, so partial tallies do not come
		// with VE_OK.
		return IsStopped() ? GetStopError() : result;
	}
	WriteStep(ListString(kOperationTitles, fRepair ? kRepairTitle : kCompactTitle));
	VError result = VE_OK;
	if (!fSwapOnly) {
		if (!base->IsReadyForCompaction(feedback)) {
			result = VE_DBQZ_FILE_IN_USE;
		} else {
			result = base->CompactInto(fTargetPath, feedback, fRepair);
			if (result == VE_OK && IsStopped()) {
				// Stopped as the copy ended: it is not put in place, nor kept.
				std::error_code ec;
				std::filesystem::remove(fTargetPath, ec);
				result = GetStopError();
			}
		}
		// A cancel can arrive as VE_USER_ABORT or as the tool's own stop error; both get the
		// canceled text instead of the general failure.
		if (result == VE_USER_ABORT || (IsStopped() && result == GetStopError())) {
			ReportError("CompactInto failed, error code is %d (user canceled)", int(NATIVE_ERRCODE_FROM_VERROR(result)));
			WriteCompactFailure(result, ":xliff:Exe_CompactingFailedUsertCanceled", "Compact failed because user canceled it. The original data was not replaced.");
		} else if (result != VE_OK) {
			ReportError("CompactInto failed, error code is %d", int(NATIVE_ERRCODE_FROM_VERROR(result)));
			WriteCompactFailure(result, ":xliff:Exe_CompactingFailed", "Compact failed. The original data was not replaced.");
		}
	}
	if (result == VE_OK && !fArchiveFolder.empty())
		Exchange();
	ReleaseRawBase();
	EndLogElement();
	ReportDone(0, 0);
	return result;
}

VError PrepareCompactDataFile(DataFileCompactRequest& ioRequest, std::unique_ptr<CompactDataTools>& outTool)
{
	outTool.reset();
	std::error_code ec;
	if (ioRequest.fStructurePath.empty() || !std::filesystem::is_regular_file(ioRequest.fStructurePath, ec))
		return VE_FILE_NOT_FOUND;
	const std::filesystem::path structure = std::filesystem::absolute(ioRequest.fStructurePath, ec);
	std::filesystem::path data(ioRequest.fDataPath);
	// Only a bare name is looked up beside the structure. A relative path with a folder, such as
	// sub/Data.x, is resolved against the current directory.
	if (!data.empty() && !data.has_parent_path())
		data = structure.parent_path() / data;
	if (data.empty() || !std::filesystem::is_regular_file(data, ec))
		return VE_FILE_NOT_FOUND;
	data = std::filesystem::absolute(data, ec);
	ioRequest.fDataPath = data.string();
	const bool repair = (ioRequest.fOptions & 0x200) != 0;
	// The dated archive folder, in the folder the path names (or beside the structure).
	const std::filesystem::path parent = ioRequest.fArchivePath.empty() ? structure.parent_path() : std::filesystem::path(ioRequest.fArchivePath);
	// The field is both input and output. It is cleared once the parent is taken, so a later
	// failure does not leave the parent looking like the archive folder.
	ioRequest.fArchivePath.clear();
	if (!std::filesystem::is_directory(parent, ec))
		return VE_FOLDER_NOT_FOUND;
	std::time_t now = std::time(nullptr);
	std::tm local{};
	localtime_r(&now, &local);
	VString name = ListString(kFolderNames, repair ? kRepairFolder : kCompactFolder);
	name.AppendString(VString::Printf(" %d-%02d-%02d %02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec));
	// A name holding a separator is a name all the same, never a path.
	std::string folderName = name.ToUTF8();
	for (char& c : folderName)
		if (c == '/')
			c = '_';
	const std::filesystem::path archive = std::filesystem::absolute(parent, ec) / folderName;
	std::filesystem::create_directory(archive, ec);
	// Tests for the folder itself, not for its creation, so one that is already there serves as
	// well.
	if (!std::filesystem::is_directory(archive, ec))
		return VE_OK; // nothing to do
	ioRequest.fArchivePath = archive.string();
	// The copy is written inside the archive folder under a leading underscore, which keeps it
	// apart from the old file that later arrives there under its plain name: _Data.x beside
	// Data.x.
	auto tool = std::make_unique<CompactDataTools>(structure.string(), data.string(), (archive / ("_" + data.filename().string())).string());
	tool->SetRepairOption(repair);
	tool->SetDestinationFolder(archive.string());
	tool->SetReplaceOption(true);
	tool->SetWriteLog((ioRequest.fOptions & 0x4000) == 0);
	tool->SetTimestampedLogName((ioRequest.fOptions & 0x40000) != 0);
	if (ioRequest.fProgressMethod)
		tool->SetProgressMethod(ioRequest.fProgressMethod);
	else
		tool->SetProgressMethodName(ioRequest.fProgressMethodName);
	VError err = tool->GetLogFilePath(ioRequest.fLogPath);
	if (err == VE_OK)
		outTool = std::move(tool);
	return err;
}

VError CompactDataFile(DataFileCompactRequest& ioRequest)
{
	std::unique_ptr<CompactDataTools> tool;
	VError err = PrepareCompactDataFile(ioRequest, tool);
	// VE_OK without a tool is passed on as it is, so success here does not prove that a copy was
	// made; an empty fArchivePath tells the difference.
	return err == VE_OK && tool ? tool->Run() : err;
}
