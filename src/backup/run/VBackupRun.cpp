/*
 * Makes one full backup of an open database and, for the backup process, repeats it while it
 * fails. RunBackup collects a status code through its steps, files and journal switch first,
 * bookkeeping after, and leaves the code in the module with SetBackupStatus. RunScheduledBackup
 * reads it back from there to decide whether to try again. Files pass through a scratch folder in
 * the destination, so that snapshots and the former journal enter the archives under their own
 * names. The path builders and DeleteBackupSet share one naming scheme and must change together.
 * Progress goes from the archive writers through ReportBackupProgress to the host of the run.
 */
#include "backup/run/VBackupRun.h"

#include "backup/JournalServices.h"
#include "backup/archive/VArchiveStreamWrapper.h"
#include "backup/run/JournalFileSettings.h"
#include "backup/run/VBackupJournal.h"
#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPref.h"
#include "backup/run/VBackupScheduler.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzDatabase.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <unistd.h>

namespace ulmo {

namespace {

namespace fs = std::filesystem;

// The host of the run in progress, for the archive writers' progress callback.
IBackupRunHost* gProgressHost = nullptr;
// Atomic, so that GetBackupProgressPercent can be read from another thread while a run stores into
// it.
std::atomic<sLONG> gProgressPercent{ 0 };

// Serves as the archive writers' callback and is also called by RunBackup around the startup
// method, there with a null ioCancel. The host's answer can only set the cancel flag, never clear
// it.
void ReportBackupProgress(sLONG inPhase, uLONG8 inDone, uLONG8 inTotal, bool* ioCancel)
{
	if (inPhase == 0 || inPhase == 1)
		gProgressPercent.store(0);
	else if (inPhase == 3)
		gProgressPercent.store(100);
	else if (inTotal > 0)
		gProgressPercent.store(sLONG(std::min<uLONG8>(inDone, inTotal) * 100 / inTotal));
	// Both numbers are halved together, which keeps their ratio while the total comes down to 31
	// bits: 3,000,000,000 of 6,000,000,000 reaches the host as 750,000,000 of 1,500,000,000. The
	// percentage above is taken before, from the full values.
	while (inTotal > 0x7FFFFFFF) {
		inTotal >>= 1;
		inDone >>= 1;
	}
	// The host is called before ioCancel is tested, so progress is shown even when the caller
	// passes no flag.
	if (gProgressHost && gProgressHost->ReportBackupProgress(inPhase, inDone, inTotal) && ioCancel)
		*ioCancel = true;
}

std::string ToStd(const VString& inText)
{
	return inText.ToUTF8();
}

VString ToV(const std::string& inText)
{
	return VString(inText.c_str());
}

// An empty path stays empty; a slash added to it would turn it into the root folder.
std::string WithSlash(std::string inPath)
{
	if (!inPath.empty() && inPath.back() != '/')
		inPath += '/';
	return inPath;
}

std::string Lower(std::string inText)
{
	// The parameter is unsigned char because tolower is undefined for negative values, which the
	// bytes of non-ASCII UTF-8 text can be where char is signed.
	std::transform(inText.begin(), inText.end(), inText.begin(), [](unsigned char c) { return char(std::tolower(c)); });
	return inText;
}

// Joins the data file's name without extension, the number and the extension. For "/db/Shop.dat",
// set 7 and ".QZBL", a sequence of 0 or 1 gives "Shop[0007].QZBL" and a sequence of 3 gives
// "Shop[0007-0003].QZBL". Above 1 the given format is not used. Four digits are the minimum width,
// so set 12345 keeps all of its digits.
std::string SetName(const VString& inDataPath, const char* inFormat, sLONG inNumber, sLONG8 inSequence, const char* inExtension)
{
	char number[48];
	if (inSequence > 1)
		std::snprintf(number, sizeof(number), "[%04d-%04lld]", int(inNumber), static_cast<long long>(inSequence));
	else
		std::snprintf(number, sizeof(number), inFormat, int(inNumber));
	return fs::path(ToStd(inDataPath)).stem().string() + number + inExtension;
}

// A missing destination has no case here and gets the default text, which LogBackupFailure
// replaces with one that names the folder.
const char* FailureText(sWORD inStatus)
{
	switch (inStatus) {
		case kBackupStatusCannotLock:
			return "The backup can not lock the database.";
		case kBackupStatusCancelled:
			return "Backup canceled by user.";
		case kBackupStatusLogBackupFailed:
			return "Error during the backup of the log file.";
		default:
			return "Error during Backup.";
	}
}

// One archive on the path with the settings' layers.
struct ArchiveWriter {
	VArchiveStreamWrapper fWriter;
	ArchiveWriter(const std::string& inPath, const VBackupSettings& inSettings)
	{
		VRefPtr<VFile> file(new VFile(ToV(inPath)), false);
		fWriter.SetArchiveFile(file.Get());
		fWriter.SetCompression(inSettings.GetCompression());
		fWriter.SetRedundancy(inSettings.GetRedundancy());
		fWriter.SetInterlacing(inSettings.GetInterlacing());
		// A 64-bit product: 4,096 MiB and more stay what they say.
		fWriter.SetSegmentSize(sLONG8(inSettings.GetSegmentSize()) * 1048576);
		fWriter.SetProgressCallback(ReportBackupProgress);
	}
	// Set anew before each group of files, since the scratch folder, the structure folder and the
	// attachments' parents differ.
	void SetBase(const std::string& inFolder) { fWriter.SetBasePath(VFilePath(ToV(WithSlash(inFolder)))); }
	VError AddFile(const std::string& inPath, const VString& inAttributes)
	{
		VRefPtr<VFile> file(new VFile(ToV(inPath)), false);
		return fWriter.AddFile(file.Get(), inAttributes);
	}
};

// A user's abort must stay apart from other errors: RunScheduledBackup does not retry a cancelled
// backup, but may retry a failed one.
sWORD StatusOfArchiveError(VError inErr, sWORD inOther)
{
	return inErr == VE_USER_ABORT ? kBackupStatusCancelled : inOther;
}

// Shared by ScratchFolder, which appends the process number, and RemoveStaleBackupScratch, which
// parses it back. A change of the name's form must be made in both.
constexpr const char* kScratchPrefix = ".qzbackup-";

// A scratch folder in the destination for what goes into the archives under its own name: the
// data file's snapshot and the journal set aside.
struct ScratchFolder {
	std::string fPath;
	explicit ScratchFolder(const std::string& inDestination)
		: fPath(WithSlash(inDestination) + kScratchPrefix + std::to_string(getpid()) + "/")
	{
		// While RunBackup has the running flag set, this sweep spares the folder with this
		// process's own number, so a leftover under that number is emptied by the removal that
		// follows.
		RemoveStaleBackupScratch(ToV(inDestination));
		std::error_code ec;
		fs::remove_all(fPath, ec);
		fs::create_directories(fPath, ec);
	}
	// Takes with it whatever is still inside, including a journal set aside. A journal that is to
	// be put back has to leave the folder before this runs.
	~ScratchFolder()
	{
		std::error_code ec;
		fs::remove_all(fPath, ec);
	}
};

// The snapshot on a worker thread; the other processes run while it is taken.
VError TakeSnapshot(std::function<VError()> inSnapshot, IBackupRunHost* inHost)
{
	// The async policy forces a real thread; the default policy could defer the work until get,
	// and the wait loop would then never see it ready.
	auto task = std::async(std::launch::async, std::move(inSnapshot));
	while (task.wait_for(std::chrono::milliseconds(inHost ? 10 : 1000)) != std::future_status::ready)
		if (inHost)
			inHost->ReportBackupProgress(2, 0, 0);
	// Hands on the snapshot's error code, or rethrows an exception thrown on the worker thread.
	return task.get();
}

// A file of the database as a snapshot taken now, under the file's own name: the engine's open
// file is no consistent database while other processes write.
VError AddDatabaseFileToArchive(ArchiveWriter& ioWriter, const std::string& inSnapshot, const VString& inAttributes, std::function<VError()> inTakeSnapshot, IBackupRunHost* inHost)
{
	// The snapshot has to be complete before its file is added; if it fails, nothing is added and
	// its error ends the archive.
	VError err = TakeSnapshot(std::move(inTakeSnapshot), inHost);
	return err == VE_OK ? ioWriter.AddFile(inSnapshot, inAttributes) : err;
}

// Adds the attached files and folders, last one first. A failure does not stop the backup: each
// item leaves a "path,error" text for the backup journal, such as "/db/Docs,0" for one added
// without error. inStructureFolder must end with a slash, because relative items are appended to
// it directly: "./Docs" becomes "/db/Docs".
void AddAttachments(ArchiveWriter& ioWriter, const VBackupSettings& inSettings, const std::string& inStructureFolder, std::vector<VString>& outResults)
{
	const std::vector<VString>& items = inSettings.GetAttachedFiles();
	for (auto it = items.rbegin(); it != items.rend(); ++it) {
		std::string path = ToStd(*it);
		if (path.rfind("./", 0) == 0 || path.rfind(".\\", 0) == 0)
			path = inStructureFolder + path.substr(2);
		std::error_code ec;
		VError err = VE_OK;
		if (fs::is_directory(path, ec)) {
			std::string folder = WithSlash(path);
			// The path ends with a slash, so the first parent_path only strips that and the second
			// goes up a level: "/db/Docs/" gives "/db/Docs", then "/db" as the base.
			ioWriter.SetBase(fs::path(folder).parent_path().parent_path().string());
			err = ioWriter.fWriter.AddFolder(VFilePath(ToV(folder)));
		} else {
			std::string parent = WithSlash(fs::path(path).parent_path().string());
			ioWriter.SetBase(parent);
			err = ioWriter.AddFile(path, ToV(parent));
		}
		outResults.push_back(ToV(path + "," + std::to_string(sLONG8(err))));
	}
}

} // namespace

sLONG GetBackupProgressPercent() { return gProgressPercent.load(); }

// Accepts absolute paths only. On any failure outPath stays empty.
VError PrepareBackupDestination(const VString& inDestination, VString& outPath)
{
	outPath.Clear();
	std::string path = ToStd(inDestination);
	if (path.empty() || path[0] != '/')
		return VE_FOLDER_NOT_FOUND;
	std::error_code ec;
	// Resolves links and ".." in the part that exists and tolerates missing folders at the end,
	// which are created next.
	fs::path folder = fs::weakly_canonical(fs::path(path), ec);
	if (ec)
		return VE_FOLDER_NOT_FOUND;
	if (!fs::is_directory(folder, ec) && (!fs::create_directories(folder, ec) || ec))
		return VE_FOLDER_NOT_FOUND;
	outPath = ToV(WithSlash(folder.string()));
	return VE_OK;
}

// Looks only at names made of the prefix and a process number; an unreadable destination gives an
// empty listing and nothing is removed.
void RemoveStaleBackupScratch(const VString& inDestination)
{
	std::error_code ec;
	for (const fs::directory_entry& entry : fs::directory_iterator(ToStd(inDestination), ec)) {
		const std::string name = entry.path().filename().string();
		const std::string number = name.compare(0, std::strlen(kScratchPrefix), kScratchPrefix) == 0 ? name.substr(std::strlen(kScratchPrefix)) : std::string();
		// The whole rest of the name must be digits, and nine at most, so that the conversion to a
		// number below cannot overflow.
		if (number.empty() || number.size() > 9 || !std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); }))
			continue;
		// Signal 0 delivers nothing and only tests whether the process exists; EPERM means that it
		// does but belongs to another user, so it counts as running.
		const pid_t owner = pid_t(std::stol(number));
		// A folder of a process still running is its backup's (this one's while it backs up).
		const bool running = owner == getpid() ? IsBackupRunning() : owner > 0 && (::kill(owner, 0) == 0 || errno == EPERM);
		if (running)
			continue;
		std::error_code removed;
		// The link test comes first because is_directory follows links: only the link itself is
		// removed, and its target is left alone.
		if (entry.is_symlink(removed))
			fs::remove(entry.path(), removed);
		else if (entry.is_directory(removed))
			fs::remove_all(entry.path(), removed);
	}
}

// The archive is numbered one above the current set, since the counter moves on only after
// success: with current set 7 it is "Shop[0008].QZBK".
void MakeBackupArchivePath(const VString& inFolder, const VString& inDataPath, sLONG inCurrentSet, VString& outPath)
{
	outPath = ToV(WithSlash(ToStd(inFolder)) + SetName(inDataPath, "[%04d]", inCurrentSet + 1, 0, ".QZBK"));
}

// The log backup keeps the current set's number, as it holds the operations journalled up to this
// run: with current set 7 it is "Shop[0007].QZBL", beside the archive numbered 0008.
void MakeLogBackupArchivePath(const VString& inFolder, const VString& inDataPath, sLONG inCurrentSet, sLONG8 inSequence, VString& outPath)
{
	outPath = ToV(WithSlash(ToStd(inFolder)) + SetName(inDataPath, "[%04d]", inCurrentSet, inSequence, ".QZBL"));
}

// The log's number is one below the archive's, matching the two path builders: set 8 covers
// "Shop[0008].QZBK" and "Shop[0007].QZBL". A null list leaves that kind of file untouched.
void DeleteBackupSet(const VString& inFolder, const VString& inDataPath, sLONG inSet, std::vector<VString>* outArchives, std::vector<VString>* outLogs)
{
	const std::string archive = Lower(SetName(inDataPath, "[%04d]", inSet, 0, ".qzbk"));
	const std::string log = Lower(SetName(inDataPath, "[%04d]", inSet - 1, 0, ".qzbl"));
	// Only the file itself or its segments: the prefix, then nothing or "." and digits.
	auto matches = [](const std::string& inName, const std::string& inPrefix) {
		// After the prefix, "shop[0008].qzbk.1" is accepted as a segment, while
		// "shop[0008].qzbk.bak" is refused and so never deleted.
		if (inName.compare(0, inPrefix.size(), inPrefix) != 0)
			return false;
		std::string rest = inName.substr(inPrefix.size());
		return rest.empty() || (rest.size() > 1 && rest[0] == '.' && std::all_of(rest.begin() + 1, rest.end(), [](unsigned char c) { return std::isdigit(c); }));
	};
	std::error_code ec;
	for (const fs::directory_entry& entry : fs::directory_iterator(ToStd(inFolder), ec)) {
		if (!entry.is_regular_file(ec))
			continue;
		std::string name = Lower(entry.path().filename().string());
		std::vector<VString>* list = nullptr;
		if (outArchives && matches(name, archive))
			list = outArchives;
		else if (outLogs && matches(name, log))
			list = outLogs;
		// A path is listed only when its file was really removed, so the journal names no file
		// that is still there.
		if (list && fs::remove(entry.path(), ec))
			list->push_back(ToV(entry.path().string()));
	}
}

void DeleteOldestBackupSet(const VString& inFolder, const VString& inDataPath, sLONG inCurrentSet, sLONG inKept, std::vector<VString>* outArchives, std::vector<VString>* outLogs)
{
	// With current set 9 and three kept, the run makes set 10 and this deletes set 7, leaving 8, 9
	// and 10. While there are fewer sets than are kept, the number is zero or negative and no
	// archive made by this scheme has it.
	DeleteBackupSet(inFolder, inDataPath, inCurrentSet - inKept + 1, outArchives, outLogs);
}

void LogBackupAborted(const VString& inText, const VTime& inScheduled, const VTime& inStart)
{
	if (VBackupJournal* log = GetBackupJournal()) {
		VError written = log->LogFullBackupAborted(inText, inScheduled, inStart, VTime::Now());
		(void)written; // the journal keeps its own failure
	}
}

void LogBackupFailure(sWORD inStatus, const VTime& inScheduled, const VTime& inStart)
{
	VString text(FailureText(inStatus));
	if (inStatus == kBackupStatusNoDestination) {
		text = VString("Destination folder can not be created : ");
		if (VBackupPref* pref = GetBackupPref())
			text += pref->GetSettings().GetDestinationFolder();
	}
	LogBackupAborted(text, inScheduled, inStart);
}

// Reports its outcome only through SetBackupStatus. When a backup is already running, or the base
// or the settings are missing, it returns with the status unknown and calls no host method.
void RunBackup(CDBQzDatabase* inBase, IBackupRunHost* inHost)
{
	SetBackupStatus(kBackupStatusUnknown);
	VBackupPref* pref = GetBackupPref();
	if (IsBackupRunning() || !pref || !inBase)
		return;
	const VTime start = VTime::Now();
	const std::string structurePath = inBase->GetStructurePath();
	const std::string dataPath = inBase->GetDataPath();
	const std::string structureFolder = WithSlash(fs::path(structurePath).parent_path().string());
	// From here on an empty path means that no journal is in use.
	const std::string journal = inBase->IsJournalOn() ? inBase->GetJournalPath() : std::string();
	VString nextText;
	// A configured next path counts only if it names a file, not a folder ending in "/"; otherwise
	// the new journal takes over the former one's path. With journalling off and nothing
	// configured it is empty, and no journal is begun.
	std::string next = GetNextJournalPath(inBase, nextText) && !nextText.IsEmpty() && nextText.ToUTF8().back() != '/' ? nextText.ToUTF8() : journal;
	VTime scheduled = start;
	if (VBackupScheduler* scheduler = GetBackupScheduler())
		scheduler->GetNextBackupTime(scheduled);
	if (scheduled.IsNull())
		scheduled = start;

	// Set before the scratch folder is made: the stale folder sweep relies on this flag to
	// recognise this process's own folder as in use.
	SetBackupRunning(true);
	gProgressHost = inHost;
	if (pref->Load(false) != VE_OK) {
		// The settings in memory stay in force.
	}
	VBackupSettings& settings = pref->GetSettings();
	// The set number and the count to keep are copied once, so every name and deletion of this run
	// uses the same values.
	const sLONG current = settings.GetCurrentBackupSet();
	const sLONG kept = settings.GetSetNumberEnabled() ? settings.GetSetNumber() : 0;
	ReportBackupProgress(1, 0, 0, nullptr);
	const sLONG startResult = inHost ? inHost->RunBackupStartupMethod() : 0;
	ReportBackupProgress(3, 0, 0, nullptr);

	sWORD status = 0;
	VString destination;
	VString archivePath;
	VString logPath;
	std::vector<VString> deletedArchives;
	std::vector<VString> deletedLogs;
	std::vector<VString> attachments;
	bool switched = false;
	std::string aside;
	std::unique_ptr<ScratchFolder> scratch;
	// The files' errors are the status code's and the journal's to report: none is left to the
	// methods that run next in the process.
	std::optional<StErrorContextInstaller> quiet(std::in_place, false);
	// The order of the tests matters: the destination may be created by its test, so that comes
	// only after the startup method has agreed and the database is known to be open with a data
	// file.
	if (startResult != 0) {
		status = kBackupStatusCancelled;
	} else if (!inBase->IsOpen() || !inBase->HasDataFile()) {
		status = kBackupStatusCannotLock;
	} else if (PrepareBackupDestination(settings.GetDestinationFolder(), destination) != VE_OK) {
		status = kBackupStatusNoDestination;
	} else {
		scratch = std::make_unique<ScratchFolder>(ToStd(destination));
		// With this setting the oldest set is gone even if the run fails later; without it the
		// deletion waits for success.
		if (settings.GetEraseOldBackupBefore() && kept > 0)
			DeleteOldestBackupSet(destination, ToV(dataPath), current, kept, &deletedArchives, &deletedLogs);
		// The journal first: from the switch on, new operations go to the next journal, and
		// the snapshot taken after it holds every operation of the former one.
		if (settings.GetIncludeDataFile() && !journal.empty()) {
			sLONG8 sequence = 0;
			GetJournalSequenceNumber(inBase, sequence);
			MakeLogBackupArchivePath(destination, ToV(dataPath), current, sequence, logPath);
			// The former journal keeps its file name inside the scratch folder, so the log archive
			// stores it under that name.
			aside = scratch->fPath + fs::path(journal).filename().string();
			VError err = inBase->SwitchJournal(next, aside);
			// Remembered apart from the error, because a later step may fail after the switch and
			// the former journal must then be put back.
			switched = err == VE_OK;
			if (err == VE_OK && next != journal)
				err = RecordJournalPath(inBase, next);
			if (err == VE_OK) {
				ArchiveWriter log(ToStd(logPath), settings);
				log.SetBase(scratch->fPath);
				err = log.AddFile(aside, VString());
				if (err == VE_OK)
					err = log.fWriter.Proceed();
			}
			if (err != VE_OK)
				status = StatusOfArchiveError(err, kBackupStatusLogBackupFailed);
		} else if (journal.empty() && !next.empty()) {
			// Journalling was off but a next journal is configured, so it starts with this backup.
			// A failure here does not fail the backup.
			if (EnableJournal(inBase, next) != VE_OK)
				next.clear();
		}
		if (status == 0) {
			if (ClearNextJournalPath(inBase) != VE_OK || inBase->Flush() != VE_OK) {
				// Neither keeps the backup from being made.
			}
			MakeBackupArchivePath(destination, ToV(dataPath), current, archivePath);
			ArchiveWriter full(ToStd(archivePath), settings);
			VError err = VE_OK;
			// Both files as snapshots under their own names.
			full.SetBase(scratch->fPath);
			if (settings.GetIncludeStructureFile()) {
				// Captured by value in the function below, which runs on the worker thread.
				const std::string snapshot = scratch->fPath + fs::path(structurePath).filename().string();
				err = AddDatabaseFileToArchive(full, snapshot, VString("StructFile"), [inBase, snapshot] { return inBase->SnapshotStructureFile(snapshot); }, inHost);
			}
			if (err == VE_OK && settings.GetIncludeDataFile()) {
				const std::string snapshot = scratch->fPath + fs::path(dataPath).filename().string();
				err = AddDatabaseFileToArchive(full, snapshot, VString("DataFile"), [inBase, snapshot] { return inBase->SnapshotDataFile(snapshot); }, inHost);
			}
			// The alternate structure lies beside the structure file under the same stem:
			// "/db/Shop.QzB" leads to "/db/Shop.QzA". It is optional, and an error in adding it is
			// ignored.
			const std::string alternate = structureFolder + fs::path(structurePath).stem().string() + ".QzA";
			std::error_code ec;
			if (err == VE_OK && settings.GetIncludeAltStructureFile() && fs::exists(alternate, ec)) {
				full.SetBase(structureFolder);
				VError ignored = full.AddFile(alternate, ToV(structureFolder));
				(void)ignored;
			}
			if (err == VE_OK) {
				AddAttachments(full, settings, structureFolder, attachments);
				// Needed again because AddAttachments leaves the base at the last item's parent.
				full.SetBase(structureFolder);
				VError ignored = full.fWriter.AddFolder(VFilePath(ToV(structureFolder + "Preferences/")));
				(void)ignored; // a database without preferences folder
				err = full.fWriter.Proceed();
			}
			if (err != VE_OK)
				status = StatusOfArchiveError(err, kBackupStatusArchiveFailed);
		}
		if (status != 0) {
			// Set current + 1 is the one this run was making, so its unfinished archive and
			// segments go; the null list spares the log backup at this point.
			DeleteBackupSet(destination, ToV(dataPath), current + 1, &deletedArchives, nullptr);
			// Has to happen while the scratch folder still exists, as the former journal lies
			// there. The recorded path is turned back only if the switch had changed it.
			if (switched && inBase->PutJournalBack(aside, journal) == VE_OK && next != journal) {
				VError err = RecordJournalPath(inBase, journal);
				(void)err;
			}
			std::vector<VString> made;
			DeleteBackupSet(destination, ToV(dataPath), current + 1, nullptr, &made);
		}
	}
	scratch.reset();
	// Ends the error suppression before the bookkeeping and the shutdown method.
	quiet.reset();

	if (status == 0) {
		if (!settings.GetEraseOldBackupBefore() && kept > 0)
			DeleteOldestBackupSet(destination, ToV(dataPath), current, kept, &deletedArchives, &deletedLogs);
		if (inHost)
			inHost->StoreLastBackupPath(archivePath);
		sLONG8 size = 0;
		std::error_code ec;
		size = sLONG8(fs::file_size(ToStd(archivePath), ec));
		settings.SetLastBackupPath(archivePath);
		// A size that could not be read is stored as 0.
		settings.SetLastBackupSize(ec ? 0 : size);
		settings.SetLastLogBackupPath(journal.empty() ? VString() : logPath);
		settings.SetLastBackupTime(start);
		// Advanced only on success, so a new try after a failure reuses the same set number and
		// file names.
		settings.SetCurrentBackupSet(current + 1);
		VError saved = pref->Save(nullptr, false);
		(void)saved; // the archive is made all the same; the next load tells
		(void)RecordBackupCompletion(archivePath, ToV(structurePath), ToV(dataPath));
		if (VBackupJournal* log = GetBackupJournal()) {
			VError written = log->LogFullBackup(archivePath, deletedArchives, journal.empty() ? VString() : logPath, deletedLogs, attachments, scheduled, start, VTime::Now());
			(void)written;
		}
		if (VBackupScheduler* scheduler = GetBackupScheduler())
			scheduler->SetFailedAttemptCount(0);
	} else {
		LogBackupFailure(status, scheduled, start);
	}
	// Set before the shutdown method, so that code run by it already sees the outcome.
	SetBackupStatus(status);
	if (inHost)
		inHost->RunBackupShutdownMethod(startResult != 0 ? startResult : status);
	gProgressHost = nullptr;
	// Cleared last: a backup asked for during the shutdown method is still refused.
	SetBackupRunning(false);
}

// Runs the backup and then acts on the status it left. Success and cancellation end the loop and
// count as the last backup; a failure is retried here, left to a later slot, or stops the
// scheduler.
void RunScheduledBackup(CDBQzDatabase* inBase, IBackupRunHost* inHost)
{
	VBackupScheduler* scheduler = GetBackupScheduler();
	VBackupPref* pref = GetBackupPref();
	if (!scheduler || !pref)
		return;
	const VBackupSettings& settings = pref->GetSettings();
	// Asked once, before the start is notified, so the answer holds for every try of this call.
	const bool due = scheduler->IsBackupDue();
	sLONG triesLeft = settings.GetRetryCountBeforeAbort();
	for (;;) {
		scheduler->NotifyBackupStarted();
		const VTime start = scheduler->Now();
		RunBackup(inBase, inHost);
		scheduler->NotifyBackupEnded();
		const sWORD status = GetBackupStatus();
		if (status == 0 || status == kBackupStatusCancelled) {
			scheduler->SetLastBackupTime(start);
			break;
		}
		if (!due)
			break; // a backup asked for, not scheduled: not tried again
		if (settings.GetAbortIfBackupFails()) {
			// Retries at later slots span several calls, so their count is kept by the scheduler;
			// retries within this call use the local counter. With three tries the latter goes 2,
			// 1, 0 and the third failure exhausts it.
			const bool exhausted = settings.GetRetryAtNextScheduledDate() ? scheduler->GetFailedAttemptCount() >= settings.GetRetryCountBeforeAbort() : --triesLeft <= 0;
			if (exhausted) {
				SetBackupStatus(kBackupStatusTriesExhausted);
				scheduler->Stop();
				// The count starts from zero again when the scheduler is next started.
				scheduler->SetFailedAttemptCount(0);
				if (VBackupJournal* log = GetBackupJournal()) {
					VError written = log->LogSchedulerStopped();
					(void)written;
				}
				break;
			}
		}
		if (settings.GetRetryAtNextScheduledDate()) {
			scheduler->IncrementFailedAttemptCount();
			break;
		}
		// The delay is in seconds; none would retry a failing backup without a pause.
		const sLONG seconds = std::max<sLONG>(settings.GetRetryDelaySeconds(), 1);
		// With a host, a false answer ends the tries. Without one the thread sleeps, and the comma
		// expression then yields false so that the loop goes on.
		if (inHost ? !inHost->WaitBeforeRetry(seconds) : (std::this_thread::sleep_for(std::chrono::seconds(seconds)), false))
			break;
	}
	// A successful backup restarts a scheduler that is not running, for example one stopped after
	// its tries were used up.
	if (GetBackupStatus() == 0 && !scheduler->IsStarted()) {
		scheduler->Start();
		if (VBackupJournal* log = GetBackupJournal()) {
			VError written = log->LogSchedulerStarted();
			(void)written;
		}
	}
}

} // namespace ulmo
