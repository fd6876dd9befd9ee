#pragma once

// Restores from backups: an archive extracted into a folder, and the operations of journals
// (or of log backup archives) that came after it integrated into the restored data file.

#include "platform/base/VString.h"

#include <vector>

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
// Integrates each journal in turn into the data file (a ".QZBL" is extracted first), each in
// one transaction; the first error stops, what was integrated before it stays.
// *outCount: the operations replayed in all.
[[nodiscard]] VError IntegrateJournals(const VString& inStructurePath, const VString& inDataPath, const std::vector<VString>& inJournals, uLONG8* outCount);

} // namespace ulmo
