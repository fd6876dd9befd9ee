#pragma once

// The backup settings of a database: what a backup holds, where it goes, how its archive is
// built, when automatic backups run, what a failure does, and the facts of the last backup.
// Times of day are kept as seconds since midnight (-1: none given).

#include "platform/base/VString.h"
#include "platform/base/VTime.h"

#include <array>
#include <vector>

namespace ulmo {

class VStream;

enum EBackupFrequency : sLONG {
	eBackupNever = 0,
	eBackupHourly = 1,
	eBackupDaily = 2,
	eBackupWeekly = 3,
	eBackupMonthly = 4
};

// The monthly day that stands for the last day of the month.
constexpr sLONG kLastDayOfMonth = 29;

class VBackupSettings {
public:
	VBackupSettings() { SetSingleWeeklyDay(0, 0); }

	bool GetSetNumberEnabled() const { return fSetNumberEnabled; }
	void SetSetNumberEnabled(sLONG inFlag) { fSetNumberEnabled = inFlag != 0; }
	sLONG GetSetNumber() const { return fSetNumber; }
	void SetSetNumber(sLONG inValue) { fSetNumber = inValue; }
	sLONG GetSegmentSize() const { return fSegmentSize; }
	void SetSegmentSize(sLONG inMegabytes) { fSegmentSize = inMegabytes; }
	bool GetEraseOldBackupBefore() const { return fEraseOldBackupBefore; }
	void SetEraseOldBackupBefore(sLONG inFlag) { fEraseOldBackupBefore = inFlag != 0; }
	sLONG GetCompression() const { return fCompression; }
	void SetCompression(sLONG inValue) { fCompression = inValue; }
	sLONG GetRedundancy() const { return fRedundancy; }
	void SetRedundancy(sLONG inValue) { fRedundancy = inValue; }
	sLONG GetInterlacing() const { return fInterlacing; }
	void SetInterlacing(sLONG inValue) { fInterlacing = inValue; }
	bool GetBackupOnlyIfDataChanged() const { return fBackupOnlyIfDataChanged; }
	void SetBackupOnlyIfDataChanged(sLONG inFlag) { fBackupOnlyIfDataChanged = inFlag != 0; }
	bool GetRetryAtNextScheduledDate() const { return fRetryAtNextScheduledDate; }
	void SetRetryAtNextScheduledDate(sLONG inFlag) { fRetryAtNextScheduledDate = inFlag != 0; }
	bool GetAbortIfBackupFails() const { return fAbortIfBackupFails; }
	void SetAbortIfBackupFails(sLONG inFlag) { fAbortIfBackupFails = inFlag != 0; }
	sLONG GetRetryDelaySeconds() const { return fRetryDelaySeconds; }
	void SetRetryDelaySeconds(sLONG inSeconds) { fRetryDelaySeconds = inSeconds; }
	sLONG GetRetryCountBeforeAbort() const { return fRetryCountBeforeAbort; }
	void SetRetryCountBeforeAbort(sLONG inValue) { fRetryCountBeforeAbort = inValue; }
	const VString& GetLastBackupPath() const { return fLastBackupPath; }
	void SetLastBackupPath(const VString& inPath) { fLastBackupPath = inPath; }
	sLONG8 GetLastBackupSize() const { return fLastBackupSize; }
	void SetLastBackupSize(sLONG8 inSize) { fLastBackupSize = inSize; }
	const VString& GetLastLogBackupPath() const { return fLastLogBackupPath; }
	void SetLastLogBackupPath(const VString& inPath) { fLastLogBackupPath = inPath; }
	const VTime& GetLastBackupTime() const { return fLastBackupTime; }
	void SetLastBackupTime(const VTime& inTime) { fLastBackupTime = inTime; }
	sLONG GetFrequency() const { return fFrequency; }
	void SetFrequency(sLONG inFrequency) { fFrequency = inFrequency; }
	sLONG GetHourlyEvery() const { return fHourlyEvery; }
	void SetHourlyEvery(sLONG inValue) { fHourlyEvery = inValue; }
	sLONG GetDailyEvery() const { return fDailyEvery; }
	void SetDailyEvery(sLONG inValue) { fDailyEvery = inValue; }
	sLONG GetWeeklyEvery() const { return fWeeklyEvery; }
	void SetWeeklyEvery(sLONG inValue) { fWeeklyEvery = inValue; }
	sLONG GetMonthlyEvery() const { return fMonthlyEvery; }
	void SetMonthlyEvery(sLONG inValue) { fMonthlyEvery = inValue; }
	sLONG GetMonthlyDay() const { return fMonthlyDay; }
	void SetMonthlyDay(sLONG inDay) { fMonthlyDay = inDay; }
	// Seconds since midnight, split into hours, minutes and seconds as they are kept.
	sLONG GetHourlyStart() const { return fHourlyStart; }
	void SetHourlyStart(sLONG inSeconds) { fHourlyStart = SecondsOfDayKept(inSeconds); }
	sLONG GetDailyTime() const { return fDailyTime; }
	void SetDailyTime(sLONG inSeconds) { fDailyTime = SecondsOfDayKept(inSeconds); }
	sLONG GetMonthlyTime() const { return fMonthlyTime; }
	void SetMonthlyTime(sLONG inSeconds) { fMonthlyTime = SecondsOfDayKept(inSeconds); }
	void SetDailyEveryDayAtMidnight()
	{
		fDailyEvery = 1;
		fDailyTime = 0;
	}
	// Weekly every 1, the one day (0 Sunday .. 6 Saturday) flagged at the time, the others
	// cleared and without time; another number leaves none flagged.
	void SetSingleWeeklyDay(sLONG inDay, sLONG inSeconds);
	// Days 0 Sunday .. 6 Saturday. False for a number outside them.
	bool SetWeekdaySave(sLONG inDay, bool inFlag);
	bool IsWeekdaySaved(sLONG inDay) const;
	// A number outside 1..6 gives Sunday's; none given reads 0.
	sLONG GetWeekdayTime(sLONG inDay) const;
	// Refused unless the frequency is weekly.
	bool SetWeekdayTime(sLONG inDay, sLONG inSeconds);
	bool GetCheckArchiveDuringBackup() const { return fCheckArchive; }
	void SetCheckArchiveDuringBackup(sLONG inFlag) { fCheckArchive = inFlag != 0; }
	bool GetVerboseBackupJournal() const { return fVerboseJournal; }
	void SetVerboseBackupJournal(sLONG inFlag) { fVerboseJournal = inFlag != 0; }
	sLONG GetCurrentBackupSet() const { return fCurrentBackupSet; }
	void SetCurrentBackupSet(sLONG inValue) { fCurrentBackupSet = inValue; }
	bool GetIncludeStructureFile() const { return fIncludeStructure; }
	void SetIncludeStructureFile(sLONG inFlag) { fIncludeStructure = inFlag != 0; }
	bool GetIncludeDataFile() const { return fIncludeData; }
	void SetIncludeDataFile(sLONG inFlag) { fIncludeData = inFlag != 0; }
	bool GetIncludeAltStructureFile() const { return fIncludeAltStructure; }
	void SetIncludeAltStructureFile(sLONG inFlag) { fIncludeAltStructure = inFlag != 0; }
	sLONG CountAttachedFiles() const { return sLONG(fAttachedFiles.size()); }
	// Numbered from 1; empty outside the list.
	VString GetAttachedFile(sLONG inNumber) const;
	void AppendAttachedFile(const VString& inPath) { fAttachedFiles.push_back(inPath); }
	const std::vector<VString>& GetAttachedFiles() const { return fAttachedFiles; }
	void SetAttachedFiles(const std::vector<VString>& inPaths) { fAttachedFiles = inPaths; }
	bool GetAutomaticRestore() const { return fAutomaticRestore; }
	void SetAutomaticRestore(sLONG inFlag) { fAutomaticRestore = inFlag != 0; }
	bool GetAutomaticLogIntegration() const { return fAutomaticLogIntegration; }
	void SetAutomaticLogIntegration(sLONG inFlag) { fAutomaticLogIntegration = inFlag != 0; }
	bool GetAutomaticRestart() const { return fAutomaticRestart; }
	void SetAutomaticRestart(sLONG inFlag) { fAutomaticRestart = inFlag != 0; }
	const VString& GetDestinationFolder() const { return fDestinationFolder; }
	void SetDestinationFolderPath(const VString& inPath) { fDestinationFolder = inPath; }

	// The record's wire form (the last backup size and the two journal flags are not sent);
	// the backup status code travels with it.
	[[nodiscard]] VError WriteToStream(VStream* ioStream, sWORD inStatusCode = 0) const;
	[[nodiscard]] VError ReadFromStream(VStream* ioStream, sWORD* outStatusCode = nullptr);

	// hour × 3600 + minute × 60 + second of a day's seconds, the day's own (modulo a day).
	static sLONG SecondsOfDayKept(sLONG inSeconds);

private:
	bool fSetNumberEnabled = true;
	sLONG fSetNumber = 3;
	sLONG fSegmentSize = 0;
	bool fEraseOldBackupBefore = false;
	sLONG fCompression = 1;
	sLONG fRedundancy = 0;
	sLONG fInterlacing = 0;
	bool fBackupOnlyIfDataChanged = false;
	bool fRetryAtNextScheduledDate = false;
	bool fAbortIfBackupFails = false;
	sLONG fRetryDelaySeconds = 60;
	sLONG fRetryCountBeforeAbort = 5;
	VString fLastBackupPath;
	sLONG8 fLastBackupSize = 0;
	VString fLastLogBackupPath;
	VTime fLastBackupTime;
	sLONG fFrequency = eBackupNever;
	sLONG fHourlyStart = 0;
	sLONG fDailyTime = 0;
	sLONG fMonthlyTime = 0;
	sLONG fHourlyEvery = 12;
	sLONG fDailyEvery = 1;
	sLONG fWeeklyEvery = 1;
	sLONG fMonthlyEvery = 1;
	sLONG fMonthlyDay = 1;
	// Index 0 Monday .. 5 Saturday, 6 Sunday.
	std::array<bool, 7> fWeekdaySave{};
	std::array<sLONG, 7> fWeekdayTime{};
	bool fCheckArchive = true;
	bool fVerboseJournal = true;
	sLONG fCurrentBackupSet = 0;
	bool fIncludeStructure = true;
	bool fIncludeData = true;
	bool fIncludeAltStructure = false;
	std::vector<VString> fAttachedFiles;
	bool fAutomaticRestore = true;
	bool fAutomaticLogIntegration = true;
	bool fAutomaticRestart = true;
	VString fDestinationFolder;
};

} // namespace ulmo
