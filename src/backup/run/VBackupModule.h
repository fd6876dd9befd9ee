#pragma once

// What the backup run, the restores, the scheduler and the backup commands share in a process:
// the backup settings of the host database, its scheduler, the backup journal, the backup
// status code and whether a backup runs now.

#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"

#include <functional>
#include <vector>

namespace ulmo {

class VBackupPref;
class VFolder;
class VPreferences;

// Backup status codes: -1 while unknown or while a backup runs, 0 after a successful one.
constexpr sWORD kBackupStatusUnknown = -1;
constexpr sWORD kBackupStatusTriesExhausted = 1401;
constexpr sWORD kBackupStatusCannotLock = 1405;
constexpr sWORD kBackupStatusCancelled = 1406;
constexpr sWORD kBackupStatusNoDestination = 1407;
constexpr sWORD kBackupStatusLogBackupFailed = 1408;
constexpr sWORD kBackupStatusArchiveFailed = 1409;

// Sets the module up for the host database: the journal in the logs folder (named by
// inJournalName), the settings and the scheduler (kept when the paths are the ones of the
// last set-up), the settings loaded, written with their defaults when missing and
// inCreateDefaults holds and the application's preferences (may be null) do not forbid it;
// the scratch folders of killed backups removed from the destination.
[[nodiscard]] VError SetUpBackupModule(const VFilePath& inStructurePath, const VString& inDataPath, bool inCreateDefaults, const VPreferences* inApplicationPreferences, const VFolder* inLogsFolder, const VString& inJournalName);
void SetUpBackupSettings(const VFilePath& inStructurePath, const VString& inDataPath);
// Settings, journal and scheduler go, in that order.
void ReleaseBackupModule();
// Settings and scheduler go; the journal stays.
void ReleaseBackupSettings();
// The module's settings (null before a set-up).
VBackupPref* GetBackupPref();
// A database's backup settings file: "Backup.xml" in "Preferences/Backup" beside the structure.
void GetBackupSettingsFilePath(const VFilePath& inStructurePath, VFilePath& outPath);

sWORD GetBackupStatus();
void SetBackupStatus(sWORD inStatus);
// The localized text of the status (list 3100 through the installed source, else English);
// empty for a code without one.
void GetBackupStatusText(VString& outText);
// Where the module's texts come from: (list, item, out text), false when missing.
using BackupStringSource = std::function<bool(sLONG, sLONG, VString&)>;
void SetBackupStringSource(BackupStringSource inSource);
// Item inItem of list 3100 (3039: the journal's action labels), or inDefault when the
// source has none.
VString GetBackupString(sLONG inItem, const char* inDefault);
VString GetBackupString3039(sLONG inItem, const char* inDefault);

// The texts the backup keeps with the host database, each cut to 255 bytes: the path of the
// settings file last used and the path of the last backup archive.
enum class EBackupText { kSettingsPath, kLastBackupPath };
class IBackupTextStore {
public:
	// False when the database keeps none.
	virtual bool GetBackupText(EBackupText inText, VString& outText) = 0;
	// A store or database that refuses the change skips it.
	virtual void SetBackupText(EBackupText inText, const VString& inValue) = 0;

protected:
	~IBackupTextStore() = default;
};
// The opening installs the store of the host database (not owned; null: nothing is kept).
void SetBackupTextStore(IBackupTextStore* inStore);
IBackupTextStore* GetBackupTextStore();

// The application's preferences, where the completed backups are recorded (retained; null:
// none are). The application installs them.
void SetBackupApplicationPreferences(VPreferences* inPreferences);

// The last backup archive of the host database: the path kept with the database, else the
// one "Backup.xml" (as the database keeps its path) records for the data file the module was
// set up with. VE_STREAM_CANNOT_FIND_SOURCE (thrown) and an empty path when a piece is missing.
[[nodiscard]] VError FindLastBackupPath(VString& ioPath);
// Appends a "completion" of "internal_prefs_qz/backup" to the application's preferences; with
// numbered sets on, only the newest set-number records of these two files stay (records of
// other databases are kept).
VError RecordBackupCompletion(const VString& inArchivePath, const VString& inStructurePath, const VString& inDataPath);
// The recorded completions, oldest first, as three parallel arrays (cleared first).
void ListBackupCompletions(std::vector<VString>& outArchivePaths, std::vector<VString>& outStructurePaths, std::vector<VString>& outDataPaths);

bool IsBackupRunning();
void SetBackupRunning(bool inRunning);

} // namespace ulmo
