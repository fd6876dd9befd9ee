#pragma once

// The backup settings of the host database as "Backup.xml" keeps them, in the folder
// "Preferences/Backup" beside the structure file: loaded into a settings record and saved
// from it, with the facts of the last backup of each data file in parallel arrays.

#include "backup/run/BackupServerRequests.h"
#include "backup/run/VBackupSettings.h"
#include "platform/base/VFilePath.h"

#include <mutex>

namespace ulmo {

class VFile;
class VPreferences;
class VXmlPrefs;

class VBackupPref {
public:
	VBackupPref(const VFilePath& inStructurePath, const VString& inDataPath);

	VBackupSettings& GetSettings() { return fSettings; }
	const VBackupSettings& GetSettings() const { return fSettings; }
	// On a client of an application server the settings are the server's, through its
	// requests (null: the local file).
	void SetServer(IBackupServer* inServer) { fServer = inServer; }
	// The backup status code the server sent with the settings.
	sWORD GetServerStatusCode() const { return fServerStatus; }
	const VFilePath& GetStructureFolder() const { return fStructureFolder; }
	// "Preferences/Backup/Backup.xml" beside the structure file.
	VFilePath GetSettingsFilePath() const;
	// The parser's message of the last file that could not be read (empty when none).
	const VString& GetLastReadError() const { return fLastReadError; }

	// Reads "Backup.xml"; without it the defaults with the default attached files, saved when
	// asked. An unreadable file leaves the defaults in memory and the file as it is.
	[[nodiscard]] VError Load(bool inCreateIfMissing);
	// Into the file (null: "Backup.xml"), the destination as its full path or as stored. An
	// unreadable target is left as it is and the error returned.
	[[nodiscard]] VError Save(const VFile* inFile, bool inFullDestination);
	// The text of the settings as a file, the destination as a full path.
	[[nodiscard]] VError GetSettingsText(VString& outText);
	// Replaces "Backup.xml" with the text (nothing for an empty one).
	[[nodiscard]] VError WriteSettingsText(const VString& inText);

	void ResetToDefaults();
	void ResetToDefaultsWithIncludes();
	// False, and no change, when the path names no folder.
	bool SetDestinationFolder(const VString& inPath);
	// A stored path ("./..." or "/..." relative to the structure folder, else a full path).
	void ResolveStoredPath(const VString& inStored, VString& outFull) const;
	void MakeStoredDestination(VString& outText) const;
	// The size the next backup may take: the last backup's, grown by 10 or 20 % after the
	// data file's size (with its index file) as first seen and as it is now.
	sLONG8 EstimateNextBackupSize();

	static constexpr const char* kNamespace = "http://www.qzmarrowin.com/namespace/reserved/2004/backup";

private:
	void ReadSettings(VXmlPrefs& inPrefs);
	void WriteSettings(VXmlPrefs& ioPrefs, bool inFullDestination);
	void ReadDatabaseArrays(VXmlPrefs& inPrefs);
	void WriteDatabaseArrays(VXmlPrefs& ioPrefs, VXmlPrefs& inStored);

	VFilePath fStructurePath;
	VFilePath fStructureFolder;
	VString fDataPath;
	VBackupSettings fSettings;
	VString fLastReadError;
	IBackupServer* fServer = nullptr;
	// The size estimate's cache: the first size seen, the last one and the estimate it gave.
	sLONG8 fReferenceSize = 0;
	sLONG8 fLastObservedSize = 0;
	sLONG8 fLastEstimate = 0;
	sWORD fServerStatus = 0;
};

// Whether new databases get the automatic backup strategy: "automatic_backup_strategy" of
// "com.qz/general/new_databases" in the application's preferences or their parents (true
// when none says).
bool GetAutomaticBackupStrategyPref(const VPreferences* inApplicationPreferences);

// The one lock of Load, Save and the settings text, for the whole process.
std::recursive_mutex& GetBackupSettingsLock();

} // namespace ulmo
