/*
 * Keeps the backup settings of one data file in memory and moves them between the XML settings
 * file, plain text and a server. Load fills fSettings through ReadSettings; Save writes them back
 * through WriteSettings and carries over what the old file records for other data files. When
 * fServer is set, loading, saving and both text methods send a request instead and touch no
 * settings file. The local branches run under one process-wide lock, since they read, merge and
 * rewrite the same file. ReadSettings depends on the order of its reads, because a missing key
 * often takes the value read just before it.
 */
#include "backup/run/VBackupPref.h"

#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupScheduler.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VStream.h"
#include "platform/markup/VPreferences.h"
#include "platform/markup/VXmlPrefsFile.h"
#include "runtime/bags/BagAttributeKey.h"
#include "runtime/dialogs/Alerts.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace ulmo {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDataBase = "/PreferencesQz/Backup/DataBase/";
constexpr const char* kSettings = "/PreferencesQz/Backup/Settings/";
constexpr const char* kWeekdays[7] = { "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday" };
// The order fixes the indexes into DatabaseArrays::fTexts: 0 is the data file's path (the lookup
// key, despite the name in the file), 1 the last archive, 2 the last log backup, 3 the date of the
// last backup.
constexpr const char* kDataBaseArrays[4] = { "DatabaseName", "LastBackupPath", "LastBackupLogPath", "LastBackupDate" };

VString Key(const char* inGroup, const char* inKey)
{
	VString key(inGroup);
	key.AppendCString(inKey);
	return key;
}

VString SettingsKey(const std::string& inKey)
{
	return Key(kSettings, inKey.c_str());
}

// A word of the file, compared in lower case; 0 for an unknown one.
sLONG WordValue(VXmlPrefs& inPrefs, const VString& inKey, std::initializer_list<std::pair<const char*, sLONG>> inWords)
{
	// The file's text is lowered before the comparison, so the words passed in must be lower case:
	// "Fast" in the file matches "fast". A missing key and an unknown word both give 0, which for
	// these settings is the same as "none" or "never".
	VString text;
	if (!inPrefs.GetString(inKey, &text))
		return 0;
	text.ToLowerCase();
	for (const auto& [word, value] : inWords)
		if (text == VString(word))
			return value;
	return 0;
}

// The way back from WordValue: a value outside the list is written as inOther, which WordValue
// reads as 0 again.
const char* ValueWord(sLONG inValue, std::initializer_list<std::pair<sLONG, const char*>> inWords, const char* inOther)
{
	for (const auto& [value, word] : inWords)
		if (value == inValue)
			return word;
	return inOther;
}

void SetBool(VXmlPrefs& ioPrefs, const VString& inKey, bool inValue)
{
	ioPrefs.SetString(inKey, VString(inValue ? "True" : "False"));
}

// The time of day as the XML date-time text of that time on the first day of 1970.
void SetTimeOfDay(VXmlPrefs& ioPrefs, const VString& inKey, sLONG inSeconds)
{
	// Negative seconds count as midnight. 14:30 is 52200 seconds and is written as the moment
	// 52200000 ms after the start of 1970.
	VTime time;
	time.FromMillisecondsSince1970(sLONG8(inSeconds < 0 ? 0 : inSeconds) * 1000);
	ioPrefs.SetTime(inKey, time);
}

// Reads a time of day into ioSeconds when the key is there and readable.
void GetTimeOfDay(VXmlPrefs& inPrefs, const VString& inKey, sLONG& ioSeconds)
{
	// When the key is missing ioSeconds is left alone; ReadSettings relies on this to hand the
	// previous time on to the next key.
	VTime time;
	if (inPrefs.GetTimeOfDay(inKey, time))
		ioSeconds = VBackupSettings::SecondsOfDayKept(sLONG(time.GetStamp() / 1000));
}

// The error_code overload keeps a path that cannot be examined from throwing; it counts as no
// folder, as does an empty path.
bool IsFolder(const VString& inPath)
{
	std::error_code ec;
	return !inPath.IsEmpty() && fs::is_directory(inPath.ToUTF8(), ec);
}

// Prefix comparisons need the closing slash: without it "/db" would also match "/db2/file". An
// empty path becomes "/".
std::string WithSlash(std::string inPath)
{
	if (inPath.empty() || inPath.back() != '/')
		inPath += '/';
	return inPath;
}

// Parallel arrays as the file stores them: element i of all six describes one data file, so they
// must be changed together and keep one length.
struct DatabaseArrays {
	std::vector<VString> fTexts[4];
	std::vector<VString> fTimes;
	std::vector<sLONG> fSets;
	bool fRead = false;

	// All six read, of one length.
	bool IsConsistent() const
	{
		// Call this before using an index from Find: Find looks at the first array alone, and its
		// index is in range for the other five only when the lengths agree.
		if (!fRead)
			return false;
		const size_t count = fTexts[0].size();
		for (const auto& texts : fTexts)
			if (texts.size() != count)
				return false;
		return fTimes.size() == count && fSets.size() == count;
	}
	// The element of the data file, -1 when it has none.
	sLONG Find(const VString& inDataPath) const
	{
		// Paths are compared as stored, without resolving links or "..", and the first match wins.
		// A data file that was moved is therefore not found.
		for (size_t i = 0; i < fTexts[0].size(); ++i)
			if (fTexts[0][i] == inDataPath)
				return sLONG(i);
		return -1;
	}
};

DatabaseArrays ReadArrays(VXmlPrefs& inPrefs)
{
	DatabaseArrays arrays;
	arrays.fRead = true;
	// The read stands before the &&, so the remaining arrays are still read after one has failed,
	// while a single failure leaves fRead false to the end.
	for (int i = 0; i < 4; ++i)
		arrays.fRead = inPrefs.GetStringArray(Key(kDataBase, kDataBaseArrays[i]), &arrays.fTexts[i]) && arrays.fRead;
	arrays.fRead = inPrefs.GetStringArray(Key(kDataBase, "LastBackupTime"), &arrays.fTimes) && arrays.fRead;
	arrays.fRead = inPrefs.GetLongArray(Key(kDataBase, "CurrentBackupSet"), arrays.fSets) && arrays.fRead;
	return arrays;
}

} // namespace

bool GetAutomaticBackupStrategyPref(const VPreferences* inApplicationPreferences)
{
	// Without application preferences the answer is true.
	static const BagAttributeKey kStrategy("automatic_backup_strategy", true, "com.qz/general/new_databases");
	return inApplicationPreferences ? inApplicationPreferences->GetBooleanPref(kStrategy) : true;
}

std::recursive_mutex& GetBackupSettingsLock()
{
	// Recursive because Load, when it creates a missing file, and GetSettingsText call Save while
	// they already hold it. The server branches return before taking it, so it is not held during
	// a request.
	static std::recursive_mutex lock;
	return lock;
}

VBackupPref::VBackupPref(const VFilePath& inStructurePath, const VString& inDataPath)
	: fStructurePath(inStructurePath)
	, fDataPath(inDataPath)
{
	// Must come before ResetToDefaults, which takes the structure's folder as the default
	// destination.
	fStructurePath.GetParent(fStructureFolder);
	ResetToDefaults();
}

VFilePath VBackupPref::GetSettingsFilePath() const
{
	VFilePath path;
	GetBackupSettingsFilePath(fStructurePath, path);
	return path;
}

void VBackupPref::ResetToDefaults()
{
	// The record of the last backup is not a preference, so its two paths and its size survive the
	// reset; the other fields become those of a new VBackupSettings. The destination is the
	// structure's folder if that exists now, else whatever a new VBackupSettings holds.
	const VString lastPath = fSettings.GetLastBackupPath();
	const VString lastLog = fSettings.GetLastLogBackupPath();
	const sLONG8 lastSize = fSettings.GetLastBackupSize();
	fSettings = VBackupSettings();
	fSettings.SetLastBackupPath(lastPath);
	fSettings.SetLastLogBackupPath(lastLog);
	fSettings.SetLastBackupSize(lastSize);
	if (IsFolder(fStructureFolder.GetPath()))
		fSettings.SetDestinationFolderPath(fStructureFolder.GetPath());
}

void VBackupPref::ResetToDefaultsWithIncludes()
{
	ResetToDefaults();
	// Files beside or below the structure are attached by relative path. With the structure in
	// "/db/" and the data file "/db/Data/main.x", the first entry is "/db/Data/main.QzIndx",
	// stored as "./Data/main.QzIndx"; outside "/db/" the full path stays. The files need not exist
	// yet.
	const std::string folder = WithSlash(fStructureFolder.GetNativePath());
	for (const char* extension : { "QzIndx", "QzSyncData", "QzSyncHeader" }) {
		std::string path = fs::path(fDataPath.ToUTF8()).replace_extension(extension).string();
		if (!folder.empty() && path.compare(0, folder.size(), folder) == 0)
			path = "./" + path.substr(folder.size());
		fSettings.AppendAttachedFile(VString(path.c_str()));
	}
}

bool VBackupPref::SetDestinationFolder(const VString& inPath)
{
	// A path that is not an existing directory is refused and the former destination stays. An
	// accepted one is kept with a closing slash.
	if (!IsFolder(inPath))
		return false;
	fSettings.SetDestinationFolderPath(VString(WithSlash(inPath.ToUTF8()).c_str()));
	return true;
}

void VBackupPref::ResolveStoredPath(const VString& inStored, VString& outFull) const
{
	// On this system a full path begins with "/": only "." marks a path of the structure folder.
	std::string stored = inStored.ToUTF8();
	// Text that does not start with "." goes through unchanged, an empty one included.
	if (stored.empty() || stored[0] != '.') {
		outFull = inStored;
		return;
	}
	// Drops the "./" mark and joins the rest to the structure's folder: with "/db/", "./Archives/"
	// becomes "/db/Archives/" and "./" alone gives "/db/".
	stored.erase(0, stored.compare(0, 2, "./") == 0 ? 2 : 1);
	const fs::path full = (fs::path(fStructureFolder.GetNativePath()) / stored).lexically_normal();
	outFull = VString(full.string().c_str());
}

void VBackupPref::MakeStoredDestination(VString& outText) const
{
	// The reverse of ResolveStoredPath. Both sides get a closing slash, so with the structure in
	// "/db/" the destination "/db/Archives" becomes "./Archives/" and "/db" becomes "./", while
	// "/db2" stays a full path. A relative destination follows the structure when its folder is
	// moved.
	const std::string destination = WithSlash(fSettings.GetDestinationFolder().ToUTF8());
	const std::string folder = WithSlash(fStructureFolder.GetNativePath());
	if (destination == folder)
		outText = VString("./");
	else if (destination.compare(0, folder.size(), folder) == 0)
		outText = VString(("./" + destination.substr(folder.size())).c_str());
	else
		outText = fSettings.GetDestinationFolder();
}

sLONG8 VBackupPref::EstimateNextBackupSize()
{
	sLONG8 current = 0;
	// The estimate needs a previous archive to scale from and a local data file that is part of
	// the backup. Data and index file are added up, and one that cannot be measured counts as 0.
	if (fSettings.GetLastBackupSize() > 0 && fSettings.GetIncludeDataFile() && !fServer) {
		std::error_code ec;
		const fs::path data(fDataPath.ToUTF8());
		const uintmax_t size = fs::file_size(data, ec);
		current = ec ? 0 : sLONG8(size);
		const uintmax_t index = fs::file_size(fs::path(data).replace_extension("QzIndx"), ec);
		current += ec ? 0 : sLONG8(index);
	}
	// With nothing to measure, the last estimate is returned, which may still be 0.
	if (current == 0)
		return fLastEstimate;
	if (fReferenceSize == 0)
		fReferenceSize = current;
	// While the files keep the size seen last time, the kept estimate is returned without
	// computing it again.
	if (current == fLastObservedSize && fLastEstimate != 0)
		return fLastEstimate;
	// The first estimate adds a tenth to the last archive: 1000000 bytes give about 1100000. This
	// factor is also the lower bound for later ones.
	double factor = 1.1;
	if (current != fReferenceSize && fLastEstimate != 0)
		factor = std::max(1.1, 1.0 + double(1 - current / fReferenceSize) / 5.0);
	fLastEstimate = sLONG8(double(fSettings.GetLastBackupSize()) * factor);
	fLastObservedSize = current;
	return fLastEstimate;
}

void VBackupPref::ReadDatabaseArrays(VXmlPrefs& inPrefs)
{
	const DatabaseArrays arrays = ReadArrays(inPrefs);
	const sLONG at = arrays.IsConsistent() ? arrays.Find(fDataPath) : -1;
	// No usable record for this data file: the last-backup values are cleared, so that none from
	// an earlier load or another data file stay in memory.
	if (at < 0) {
		fSettings.SetLastBackupPath(VString());
		fSettings.SetLastLogBackupPath(VString());
		fSettings.SetLastBackupSize(0);
		fSettings.SetLastBackupTime(VTime());
		fSettings.SetCurrentBackupSet(0);
		return;
	}
	const size_t i = size_t(at);
	fSettings.SetCurrentBackupSet(arrays.fSets[i]);
	int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, unused = 0;
	VTime last;
	// Date and time of day come from two texts: "2024-03-05T00:00:00" gives the day and
	// "0000-00-00T14:30:00" the time, together 14:30 local time on 5 March 2024. The date needs
	// its first three numbers, the time all six; if either falls short, the time stays null.
	if (std::sscanf(arrays.fTexts[3][i].ToUTF8().c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &year, &month, &day, &unused, &unused, &unused) >= 3
		&& std::sscanf(arrays.fTimes[i].ToUTF8().c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &unused, &unused, &unused, &hour, &minute, &second) == 6)
		last.FromLocalTime(year, month, day, hour, minute, second);
	fSettings.SetLastBackupTime(last);
	const VString& path = arrays.fTexts[1][i];
	fSettings.SetLastBackupPath(path);
	std::error_code ec;
	// The size is not stored in the file but measured on the archive itself. An archive that was
	// deleted or cannot be reached gives 0, which also stops EstimateNextBackupSize from making a
	// new estimate.
	const uintmax_t size = path.IsEmpty() ? 0 : fs::file_size(path.ToUTF8(), ec);
	fSettings.SetLastBackupSize(ec ? 0 : sLONG8(size));
	fSettings.SetLastLogBackupPath(arrays.fTexts[2][i]);
}

void VBackupPref::ReadSettings(VXmlPrefs& inPrefs)
{
	// Runs first and replaces the last-backup values, whatever the settings below contain.
	ReadDatabaseArrays(inPrefs);
	VBackupSettings& s = fSettings;
	// The booleans of this group share one value: a missing key takes the one read before.
	uBYTE flag = 0;
	auto readFlag = [&](const char* inKey) {
		inPrefs.GetBoolean(SettingsKey(inKey), flag);
		return flag;
	};
	s.SetRetryAtNextScheduledDate(readFlag("Advanced/BackupFailure/TryBackupAtTheNextScheduledDate"));
	VDuration delay;
	s.SetRetryDelaySeconds(inPrefs.GetDuration(SettingsKey("Advanced/BackupFailure/TryToBackupAfter"), &delay) ? sLONG(delay.ConvertToMilliseconds() / 1000) : 0);
	// If this key is missing after a "True" for TryBackupAtTheNextScheduledDate, automatic restore
	// is true as well. Moving or inserting a readFlag call therefore changes how incomplete files
	// are read.
	s.SetAutomaticRestore(readFlag("Advanced/AutomaticRestore"));
	s.SetAutomaticLogIntegration(readFlag("Advanced/AutomaticLogIntegration"));
	s.SetAutomaticRestart(readFlag("Advanced/AutomaticRestart"));
	s.SetIncludeStructureFile(readFlag("General/IncludeStructureFile"));
	s.SetIncludeDataFile(readFlag("General/IncludeDataFile"));
	s.SetIncludeAltStructureFile(readFlag("General/IncludeAltStructFile"));
	s.SetBackupOnlyIfDataChanged(readFlag("Advanced/BackupIfDataChange"));
	s.SetSetNumberEnabled(readFlag("Advanced/SetNumber/Enable"));
	sLONG number = 0;
	inPrefs.GetLong(SettingsKey("Advanced/SetNumber/Value"), number);
	s.SetSetNumber(number);
	VString destination;
	inPrefs.GetString(SettingsKey("General/DestinationFolder"), &destination);
	// A missing destination means the structure's folder. A stored one that is no directory at
	// this moment, such as an unmounted volume, is refused by SetDestinationFolder, and the
	// destination already in memory stays.
	VString full = fStructureFolder.GetPath();
	if (!destination.IsEmpty())
		ResolveStoredPath(destination, full);
	SetDestinationFolder(full);
	std::vector<VString> attached;
	inPrefs.GetStringArray(SettingsKey("General/IncludesFiles"), &attached);
	s.SetAttachedFiles(attached);
	s.SetCompression(WordValue(inPrefs, SettingsKey("Advanced/CompressionRate"), { { "none", 0 }, { "fast", 1 }, { "compact", 2 } }));
	const std::initializer_list<std::pair<const char*, sLONG>> redundancy = { { "low", 32 }, { "medium", 16 }, { "high", 8 } };
	VString text;
	// The spelling "Redondancy" is looked up only when "Redundancy" is missing; WriteSettings
	// writes the latter. The values fall as the words rise (low 32, high 8), unlike those of
	// interlacing.
	s.SetRedundancy(WordValue(inPrefs, SettingsKey(inPrefs.GetString(SettingsKey("Advanced/Redundancy"), &text) ? "Advanced/Redundancy" : "Advanced/Redondancy"), redundancy));
	s.SetInterlacing(WordValue(inPrefs, SettingsKey("Advanced/Interlacing"), { { "low", 16 }, { "medium", 32 }, { "high", 64 } }));
	// No size read means no segmentation, whatever was read before it.
	sLONG segment = 0;
	inPrefs.GetLong(SettingsKey("Advanced/FileSegmentation/DefaultSize"), segment);
	s.SetSegmentSize(segment);
	// When missing, this takes the value of SetNumber/Enable, the last flag read before it.
	s.SetEraseOldBackupBefore(readFlag("Advanced/EraseOldBackupBefore"));
	// Must be set before the weekday times below, which are accepted only under a weekly
	// frequency.
	s.SetFrequency(WordValue(inPrefs, SettingsKey("Scheduler/Frequency"), { { "hourly", 1 }, { "daily", 2 }, { "weekly", 3 }, { "monthly", 4 } }));
	// The scheduler's periods and all times share one value each, as the booleans do.
	sLONG every = 0;
	sLONG seconds = 0;
	auto readEvery = [&](const char* inKey) {
		inPrefs.GetLong(SettingsKey(inKey), every);
		return every;
	};
	auto readTime = [&](const std::string& inKey) {
		GetTimeOfDay(inPrefs, SettingsKey(inKey), seconds);
		return seconds;
	};
	// A missing "Every" takes the previous schedule's: with 3 here and no daily key, the daily
	// period is 3 too. The times carry over likewise, from the hourly start through the daily time
	// and the weekdays to the monthly time.
	s.SetHourlyEvery(readEvery("Scheduler/Hourly/Every"));
	s.SetHourlyStart(readTime("Scheduler/Hourly/StartingAt"));
	s.SetDailyEvery(readEvery("Scheduler/Daily/Every"));
	s.SetDailyTime(readTime("Scheduler/Daily/Hour"));
	s.SetWeeklyEvery(readEvery("Scheduler/Weekly/Every"));
	for (sLONG i = 0; i < 7; ++i) {
		// The file's list starts on Monday, the settings count from Sunday as 0: Monday (i = 0) is
		// day 1, Saturday (i = 5) day 6 and Sunday (i = 6) day 0. WriteSettings uses the same
		// mapping.
		const sLONG day = (i + 1) % 7;
		const std::string base = std::string("Scheduler/Weekly/") + kWeekdays[i];
		// Fresh for each day, so a missing "Save" means no backup that day, whatever the day
		// before had.
		uBYTE saved = 0;
		inPrefs.GetBoolean(SettingsKey(base + "/Save"), saved);
		s.SetWeekdaySave(day, saved != 0);
		// Refused unless the frequency is weekly: other schedules keep their defaults.
		s.SetWeekdayTime(day, readTime(base + "/Hour"));
	}
	s.SetMonthlyTime(readTime("Scheduler/Monthly/Hour"));
	s.SetMonthlyEvery(readEvery("Scheduler/Monthly/Every"));
	VString dayText;
	sLONG monthlyDay = 0;
	if (inPrefs.GetString(SettingsKey("Scheduler/Monthly/Day"), &dayText)) {
		VString lower = dayText;
		lower.ToLowerCase();
		// Takes the words "last day of month" in any case, or a number: "15" gives 15, text
		// without a leading number 0. WriteSettings writes kLastDayOfMonth as its number, which
		// comes back through this second path.
		monthlyDay = lower == VString("last day of month") ? kLastDayOfMonth : sLONG(std::strtol(dayText.ToUTF8().c_str(), nullptr, 10));
	}
	s.SetMonthlyDay(monthlyDay);
	// From here each setting has its own variable, so a missing key gives the value set here: no
	// abort, 5 retries, archive check and verbose journal on.
	uBYTE abort = 0;
	inPrefs.GetBoolean(SettingsKey("Advanced/BackupFailure/AbortIfBackupFail"), abort);
	s.SetAbortIfBackupFails(abort);
	sLONG retries = 5;
	inPrefs.GetLong(SettingsKey("Advanced/BackupFailure/RetryCountBeforeAbort"), retries);
	s.SetRetryCountBeforeAbort(retries);
	uBYTE check = 1;
	inPrefs.GetBoolean(SettingsKey("Advanced/CheckArchiveFileDuringBackup"), check);
	s.SetCheckArchiveDuringBackup(check);
	uBYTE verbose = 1;
	inPrefs.GetBoolean(SettingsKey("Advanced/BackupJournalVerboseMode"), verbose);
	s.SetVerboseBackupJournal(verbose);
}

void VBackupPref::WriteDatabaseArrays(VXmlPrefs& ioPrefs, VXmlPrefs& inStored)
{
	// inStored is the file as it is now, ioPrefs the new document. Reading the old arrays first
	// keeps the elements of other data files when this one already has an element.
	DatabaseArrays arrays = ReadArrays(inStored);
	sLONG at = arrays.IsConsistent() ? arrays.Find(fDataPath) : -1;
	if (at < 0) {
		// Arrays that do not agree, or without this data file, give way to its one element.
		arrays = DatabaseArrays();
		for (auto& texts : arrays.fTexts)
			texts.resize(1);
		arrays.fTimes.resize(1);
		arrays.fSets.resize(1);
		at = 0;
	}
	const size_t i = size_t(at);
	const VBackupSettings& s = fSettings;
	// All six arrays are filled at the same index, so they stay consistent for the next read.
	arrays.fTexts[0][i] = fDataPath;
	arrays.fTexts[1][i] = s.GetLastBackupPath();
	arrays.fTexts[2][i] = s.GetLastLogBackupPath();
	arrays.fSets[i] = s.GetCurrentBackupSet();
	// Both texts are emptied first: without a last backup they stay empty, and ReadDatabaseArrays
	// then gets a null time. Otherwise 14:30 on 5 March 2024 is split into "2024-03-05T00:00:00"
	// and "0000-00-00T14:30:00", in local time.
	arrays.fTexts[3][i].Clear();
	arrays.fTimes[i].Clear();
	if (!s.GetLastBackupTime().IsNull()) {
		sWORD year, month, day, hour, minute, second, millisecond;
		s.GetLastBackupTime().GetLocalTime(year, month, day, hour, minute, second, millisecond);
		arrays.fTexts[3][i] = VString::Printf("%4d-%02d-%02dT00:00:00", year, month, day);
		arrays.fTimes[i] = VString::Printf("0000-00-00T%02d:%02d:%02d", hour, minute, second);
	}
	for (int k = 0; k < 4; ++k)
		ioPrefs.SetStringArray(Key(kDataBase, kDataBaseArrays[k]), arrays.fTexts[k]);
	ioPrefs.SetStringArray(Key(kDataBase, "LastBackupTime"), arrays.fTimes);
	ioPrefs.SetLongArray(Key(kDataBase, "CurrentBackupSet"), arrays.fSets);
}

void VBackupPref::WriteSettings(VXmlPrefs& ioPrefs, bool inFullDestination)
{
	const VBackupSettings& s = fSettings;
	SetBool(ioPrefs, SettingsKey("Advanced/BackupFailure/TryBackupAtTheNextScheduledDate"), s.GetRetryAtNextScheduledDate());
	VDuration delay;
	// Kept in seconds but written as a duration: 90 seconds become 90000 ms, which ReadSettings
	// divides back to 90.
	delay.SetMilliseconds(sLONG8(s.GetRetryDelaySeconds()) * 1000);
	ioPrefs.SetDuration(SettingsKey("Advanced/BackupFailure/TryToBackupAfter"), delay);
	SetBool(ioPrefs, SettingsKey("Advanced/AutomaticRestore"), s.GetAutomaticRestore());
	SetBool(ioPrefs, SettingsKey("Advanced/AutomaticLogIntegration"), s.GetAutomaticLogIntegration());
	SetBool(ioPrefs, SettingsKey("Advanced/AutomaticRestart"), s.GetAutomaticRestart());
	SetBool(ioPrefs, SettingsKey("General/IncludeStructureFile"), s.GetIncludeStructureFile());
	SetBool(ioPrefs, SettingsKey("General/IncludeDataFile"), s.GetIncludeDataFile());
	SetBool(ioPrefs, SettingsKey("General/IncludeAltStructFile"), s.GetIncludeAltStructureFile());
	SetBool(ioPrefs, SettingsKey("Advanced/BackupIfDataChange"), s.GetBackupOnlyIfDataChanged());
	SetBool(ioPrefs, SettingsKey("Advanced/SetNumber/Enable"), s.GetSetNumberEnabled());
	ioPrefs.SetLong(SettingsKey("Advanced/SetNumber/Value"), s.GetSetNumber());
	VString destination = s.GetDestinationFolder();
	// The settings file gets the destination relative to the structure where possible;
	// GetSettingsText asks for the full path, which can be read without knowing the structure's
	// folder.
	if (!inFullDestination)
		MakeStoredDestination(destination);
	ioPrefs.SetString(SettingsKey("General/DestinationFolder"), destination);
	ioPrefs.SetStringArray(SettingsKey("General/IncludesFiles"), s.GetAttachedFiles());
	ioPrefs.SetString(SettingsKey("Advanced/CompressionRate"), VString(ValueWord(s.GetCompression(), { { 0, "None" }, { 1, "Fast" }, { 2, "Compact" } }, "None")));
	ioPrefs.SetString(SettingsKey("Advanced/Redundancy"), VString(ValueWord(s.GetRedundancy(), { { 32, "Low" }, { 16, "Medium" }, { 8, "High" } }, "None")));
	ioPrefs.SetString(SettingsKey("Advanced/Interlacing"), VString(ValueWord(s.GetInterlacing(), { { 16, "Low" }, { 32, "Medium" }, { 64, "High" } }, "None")));
	ioPrefs.SetLong(SettingsKey("Advanced/FileSegmentation/DefaultSize"), s.GetSegmentSize());
	SetBool(ioPrefs, SettingsKey("Advanced/EraseOldBackupBefore"), s.GetEraseOldBackupBefore());
	// "Never" stands for any frequency outside 1 to 4; WordValue does not list it and so reads it
	// as 0.
	ioPrefs.SetString(SettingsKey("Scheduler/Frequency"), VString(ValueWord(s.GetFrequency(), { { 1, "Hourly" }, { 2, "Daily" }, { 3, "Weekly" }, { 4, "Monthly" } }, "Never")));
	ioPrefs.SetLong(SettingsKey("Scheduler/Hourly/Every"), s.GetHourlyEvery());
	SetTimeOfDay(ioPrefs, SettingsKey("Scheduler/Hourly/StartingAt"), s.GetHourlyStart());
	ioPrefs.SetLong(SettingsKey("Scheduler/Daily/Every"), s.GetDailyEvery());
	SetTimeOfDay(ioPrefs, SettingsKey("Scheduler/Daily/Hour"), s.GetDailyTime());
	ioPrefs.SetLong(SettingsKey("Scheduler/Weekly/Every"), s.GetWeeklyEvery());
	for (sLONG i = 0; i < 7; ++i) {
		const sLONG day = (i + 1) % 7;
		const std::string base = std::string("Scheduler/Weekly/") + kWeekdays[i];
		SetBool(ioPrefs, SettingsKey(base + "/Save"), s.IsWeekdaySaved(day));
		SetTimeOfDay(ioPrefs, SettingsKey(base + "/Hour"), s.GetWeekdayTime(day));
	}
	SetTimeOfDay(ioPrefs, SettingsKey("Scheduler/Monthly/Hour"), s.GetMonthlyTime());
	ioPrefs.SetLong(SettingsKey("Scheduler/Monthly/Every"), s.GetMonthlyEvery());
	ioPrefs.SetLong(SettingsKey("Scheduler/Monthly/Day"), s.GetMonthlyDay());
	SetBool(ioPrefs, SettingsKey("Advanced/BackupFailure/AbortIfBackupFail"), s.GetAbortIfBackupFails());
	ioPrefs.SetLong(SettingsKey("Advanced/BackupFailure/RetryCountBeforeAbort"), s.GetRetryCountBeforeAbort());
	SetBool(ioPrefs, SettingsKey("Advanced/CheckArchiveFileDuringBackup"), s.GetCheckArchiveDuringBackup());
	SetBool(ioPrefs, SettingsKey("Advanced/BackupJournalVerboseMode"), s.GetVerboseBackupJournal());
}

namespace {

// A request of the code whose output starts with the flag byte; null when none can be made.
std::unique_ptr<IBackupRequest> StartRequest(IBackupServer& inServer, int32_t inCode, uBYTE inFlag)
{
	// The flag tells the two forms of the same request apart: 0 for the settings as a stream
	// (Load, Save), 1 for their XML text (GetSettingsText, WriteSettingsText). It must be the
	// first byte, before the caller writes its own data.
	std::unique_ptr<IBackupRequest> request = inServer.MakeRequest(inCode);
	if (request && request->GetOutputStream())
		request->GetOutputStream()->PutByte(inFlag);
	// A request without an output stream is dropped here, so callers need to test only for null
	// before writing to it.
	return request && request->GetOutputStream() ? std::move(request) : nullptr;
}

// The user is told of a settings file that cannot be read: its path and the parser's message.
void AlertUnreadableSettings(const VFile& inFile, const VString& inMessage)
{
	VString text = inFile.GetPath().GetPath();
	if (!inMessage.IsEmpty()) {
		text.AppendCString("\r\n");
		text.AppendString(inMessage);
	}
	ShowPlainAlert(text);
}

void KeepSettingsPath(const VFile& inFile)
{
	// Keeps the path with the host database, where FindLastBackupPath looks up the settings file.
	// Without a store nothing is kept.
	if (IBackupTextStore* store = GetBackupTextStore())
		store->SetBackupText(EBackupText::kSettingsPath, inFile.GetPath().GetPath());
}

} // namespace

VError VBackupPref::Load(bool inCreateIfMissing)
{
	if (fServer) {
		std::unique_ptr<IBackupRequest> request = StartRequest(*fServer, kBackupRequestSettingsGet, 0);
		if (!request)
			return VE_STREAM_NO_SOURCE;
		VError err = request->Send();
		if (err == VE_OK)
			err = request->GetReplyStream() ? fSettings.ReadFromStream(request->GetReplyStream(), &fServerStatus) : VE_STREAM_NO_SOURCE;
		// The server's last backup is the one this process reports.
		if (err == VE_OK)
			SetBackupStatus(fServerStatus);
		return err;
	}
	std::lock_guard<std::recursive_mutex> lock(GetBackupSettingsLock());
	// VE_OK does not mean that the file was read: a missing or malformed file also ends in
	// defaults and VE_OK.
	fLastReadError.Clear();
	VRefPtr<VFile> file(new VFile(GetSettingsFilePath()), false);
	if (!file->Exists()) {
		ResetToDefaultsWithIncludes();
		return inCreateIfMissing ? Save(nullptr, false) : VE_OK;
	}
	// Done before parsing, so the path is kept even if the file turns out to be unreadable.
	KeepSettingsPath(*file);
	VXmlPrefsFile prefs(file.Get(), kNamespace);
	if (!prefs.Load(false)) {
		// Unreadable: the defaults in memory, the file left for the user to mend.
		fLastReadError = prefs.GetLastError();
		AlertUnreadableSettings(*file, fLastReadError);
		ResetToDefaults();
		return VE_OK;
	}
	ReadSettings(prefs);
	return VE_OK;
}

VError VBackupPref::Save(const VFile* inFile, bool inFullDestination)
{
	if (fServer) {
		// The server saves it; its answer is not awaited for a result.
		std::unique_ptr<IBackupRequest> request = StartRequest(*fServer, kBackupRequestSettingsSet, 0);
		if (!request)
			return VE_STREAM_NO_SOURCE;
		(void)fSettings.WriteToStream(request->GetOutputStream(), fServerStatus);
		(void)request->Send();
		return VE_OK;
	}
	std::lock_guard<std::recursive_mutex> lock(GetBackupSettingsLock());
	// Without inFile this is the real settings file; with one it is an export, which neither
	// changes the kept path nor resets the count of failed attempts.
	VRefPtr<VFile> target(inFile ? new VFile(inFile->GetPath()) : new VFile(GetSettingsFilePath()), false);
	std::error_code ec;
	fs::create_directories(fs::path(target->GetPath().GetNativePath()).parent_path(), ec);
	VXmlPrefsFile stored(target.Get(), kNamespace);
	// The present content is needed for the records of other data files. If it cannot be parsed
	// the save stops here, so the user's file is not overwritten with defaults.
	if (!stored.Load(false)) {
		fLastReadError = stored.GetLastError();
		AlertUnreadableSettings(*target, fLastReadError);
		return VE_BAG_XML_MALFORMED;
	}
	// The document is written afresh: keys these settings do not know are dropped.
	VXmlPrefsFile prefs(target.Get(), kNamespace);
	WriteDatabaseArrays(prefs, stored);
	WriteSettings(prefs, inFullDestination);
	VError err = prefs.Save();
	if (err == VE_OK && !inFile) {
		KeepSettingsPath(*target);
		// New settings start with a clean count of failed attempts, as they do when
		// ReloadChangedSettings picks up a changed file.
		if (VBackupScheduler* scheduler = GetBackupScheduler())
			scheduler->SetFailedAttemptCount(0);
	}
	return err;
}

VError VBackupPref::GetSettingsText(VString& outText)
{
	if (fServer) {
		std::unique_ptr<IBackupRequest> request = StartRequest(*fServer, kBackupRequestSettingsGet, 1);
		if (!request)
			return VE_STREAM_NO_SOURCE;
		VError err = request->Send();
		if (err == VE_OK)
			err = request->GetReplyStream() ? outText.ReadFromStream(request->GetReplyStream()) : VE_STREAM_NO_SOURCE;
		return err;
	}
	std::lock_guard<std::recursive_mutex> lock(GetBackupSettingsLock());
	std::random_device random;
	// Process number and random number keep the names of simultaneous calls apart. The text is
	// made from the settings in memory, not from the file on disk; and since Save merges with its
	// target, which is new here, it lists this data file alone.
	const fs::path temporary = fs::temp_directory_path() / ("qz-backup-settings-" + std::to_string(getpid()) + "-" + std::to_string(random()) + ".xml");
	VRefPtr<VFile> file(new VFile(VString(temporary.string().c_str())), false);
	VError err = Save(file.Get(), true);
	if (err == VE_OK && !file->Exists())
		err = VE_FILE_NOT_FOUND;
	if (err == VE_OK)
		err = file->GetContentAsString(outText, VTC_UTF_8, eCRM_NONE);
	std::error_code ec;
	// Runs after failures too, so no copy stays behind; its own error goes to ec and leaves the
	// result unchanged.
	fs::remove(temporary, ec);
	return err;
}

VError VBackupPref::WriteSettingsText(const VString& inText)
{
	// Empty text is ignored and reported as success, so it cannot blank the settings file.
	if (inText.IsEmpty())
		return VE_OK;
	if (fServer) {
		std::unique_ptr<IBackupRequest> request = StartRequest(*fServer, kBackupRequestSettingsSet, 1);
		if (!request)
			return VE_STREAM_NO_SOURCE;
		(void)inText.WriteToStream(request->GetOutputStream());
		VError err = request->Send();
		if (err != VE_OK)
			return err;
		// The server's own result, as 8 bytes.
		sLONG8 result = 0;
		VStream* reply = request->GetReplyStream();
		// A failure to send or to read the reply comes before the server's own code, which counts
		// only once its 8 bytes have arrived.
		err = reply ? reply->GetLong8(result) : VE_STREAM_NO_SOURCE;
		return err != VE_OK ? err : VError(result);
	}
	std::lock_guard<std::recursive_mutex> lock(GetBackupSettingsLock());
	// The text is stored without being parsed, and fSettings does not change: the new values take
	// effect at the next Load, for example when the periodic check sees a new modification time.
	VRefPtr<VFile> file(new VFile(GetSettingsFilePath()), false);
	std::error_code ec;
	fs::create_directories(fs::path(file->GetPath().GetNativePath()).parent_path(), ec);
	// Written beside the file and renamed over it: a crash leaves the old or the new text.
	return file->SetContentAsString(inText, VTC_UTF_8, eCRM_NONE);
}

} // namespace ulmo
