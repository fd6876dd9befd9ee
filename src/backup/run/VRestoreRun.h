#pragma once

// Restores from backups: an archive extracted into a folder, and the operations of journals
// (or of log backup archives) that came after it integrated into the restored data file.

#include "platform/base/VString.h"

#include <ctime>
#include <vector>

class CDBQzDatabase;

namespace ulmo {

// The restore dialog shown while a restore runs: it is told the extraction's share done and
// stops it through its stop flag.
class IRestoreWatcher {
public:
	virtual void SetRestoreProgress(sLONG inPercent) = 0;
	virtual bool IsRestoreStopped() const = 0;

protected:
	~IRestoreWatcher() = default;
};
// One restore dialog at a time; null when none shows.
void SetShownRestoreDialog(IRestoreWatcher* inWatcher);
IRestoreWatcher* GetShownRestoreDialog();

// Extracts the whole archive into the folder (made when missing); nothing is written outside
// it. outStructure and outData: where the entries marked "StructFile" and "DataFile" went
// (empty when the archive has none). The restore dialog shown follows the extraction, which
// yields to the other processes as it goes, and its stop ends it with VE_USER_ABORT.
[[nodiscard]] VError RestoreArchive(const VString& inArchivePath, const VString& inDestination, VString& outStructure, VString& outData);
// Extracts a log backup archive into the folder "NAME.integrate" beside it (NAME: the archive's
// name without extension); outJournal: the journal it held.
[[nodiscard]] VError ExtractLogBackup(const VString& inArchivePath, VString& outJournal);
// Integrates one journal into the opened database in one transaction (its operations after the
// data file's last settled one, up to inUpTo when not 0); *outCount: the operations replayed.
// A journal of another data file changes nothing.
[[nodiscard]] VError IntegrateLogFile(const VString& inJournalPath, CDBQzDatabase& ioBase, uLONG8 inUpTo, uLONG8* outCount);
// Integrates each journal in turn into the data file (a ".QZBL" is extracted first), each in
// one transaction; the first error stops, what was integrated before it stays.
// *outCount: the operations replayed in all.
// inUpTo (not 0): the last operation number integrated.
[[nodiscard]] VError IntegrateJournals(const VString& inStructurePath, const VString& inDataPath, const std::vector<VString>& inJournals, uLONG8* outCount, uLONG8 inUpTo = 0);

// " YYYY-MM-DD HHhMMmSS." of the local time: what a replaced file's name takes before its
// extension.
VString MakeTimestampSuffix(std::time_t inWhen = std::time(nullptr));
// The data file of the archive (its entry "DataFile", its companions ".QzIndx",
// ".QzSyncData" and ".QzSyncHeader", and the external data, "ED") extracted into the folder;
// outFiles: where they went. Nothing, and VE_OK, without an archive or a folder.
[[nodiscard]] VError ExtractDataFilesFromArchive(const VString& inArchivePath, const VString& inFolder, std::vector<VString>& outFiles);
// Those files put in place of their namesakes of the destination folder, by way of the
// temporary folder (emptied first, removed at the end): each one there renamed with the suffix
// before its extension (inRename; else deleted), a folder of the external data with the suffix
// less its last point. The first error stops; what moved stays moved.
[[nodiscard]] VError ReplaceFilesFromArchive(const VString& inArchivePath, const VString& inDestination, const VString& inTemporary, bool inRename, const VString& inSuffix);

} // namespace ulmo
