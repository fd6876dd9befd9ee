#pragma once

// The backup journal: a text log, for people, of the backup and restore activity of the host
// database, in numbered files ("Backup Journal[001].txt" ...) of the "Logs" folder. Each line
// is appended and its file closed; a file that would reach 10 MiB is left for the next number.

#include "platform/base/VFile.h"
#include "platform/base/VString.h"

#include <string>
#include <vector>

namespace ulmo {

class VFolder;
class VTime;

class VBackupJournal {
public:
	static constexpr sLONG8 kFileLimit = 10485760;
	static constexpr size_t kLineBufferSize = 2048;

	// inBasePath names the journal in its folder (its extension dropped); the journal goes on
	// in the highest-numbered file of that name there.
	explicit VBackupJournal(const VString& inBasePath);

	VFile* GetFile() const { return fFile.Get(); }
	// Whether the journal was made for this base path (its extension aside).
	bool IsJournalOf(const VFilePath& inBasePath) const;
	sLONG GetFileNumber() const { return fCounter; }
	VError GetStatus() const { return fStatus; }

	// The numbered file of the journal in the base path's folder: NAME[%03d].txt.
	static void MakeJournalFileName(const VFilePath& inBasePath, sLONG inNumber, VFilePath& outPath);
	// "path,code" of an attachment as a line's text: the path and what the code means.
	static void FormatAttachmentResult(const VString& inResult, VString& outText);

	// The line given, then CR LF; the write's status.
	VError WriteLine(const VString& inLine);
	// Nothing (the status unchanged) when the text is empty.
	VError WriteTextLine(const char* inLabel, const VString& inText);
	VError WriteTimeLine(const char* inLabel, const VTime& inTime);
	VError WriteResultLine(VError inCode);

	VError LogFullBackup(const VString& inArchivePath, const std::vector<VString>& inDeletedArchives, const VString& inLogBackupPath, const std::vector<VString>& inDeletedLogBackups, const std::vector<VString>& inAttachmentResults, const VTime& inScheduled, const VTime& inStart, const VTime& inEnd);
	VError LogFullBackupAborted(const VString& inErrorText, const VTime& inScheduled, const VTime& inStart, const VTime& inEnd);
	VError LogBackupPostponed(const VTime& inScheduled, const VTime& inNow, const VTime& inNextScheduled);
	VError LogAutomaticLogIntegration(VError inCode, const VString& inDataPath, const VString& inLogPath, const VTime& inStart, const VTime& inEnd);
	VError LogManualLogIntegration(VError inCode, const VString& inDataPath, const VString& inLogPath, const VTime& inStart, const VTime& inEnd);
	VError LogAutomaticRestore(const VString& inArchivePath, const VTime& inStart, const VTime& inEnd, const VString& inResultText);
	VError LogAutomaticRestore(const VString& inArchivePath, const VTime& inStart, const VTime& inEnd, VError inCode);
	VError LogNewLogFile(const VTime& inTime);
	VError LogSchedulerStarted();
	VError LogSchedulerStopped();

	// A date and time in local time, as the journal writes them.
	static std::string FormatTime(const VTime& inTime);

private:
	// The status to return when the journal has no file: every entry writer then writes nothing.
	bool Refuses();
	VError WriteLogIntegration(const char* inHeading, VError inCode, const VString& inDataPath, const VString& inLogPath, const VTime& inStart, const VTime& inEnd);
	VError WriteListLines(const char* inHeading, const std::vector<VString>& inLines, bool inAsAttachments);

	VRefPtr<VFile> fFile;
	VFilePath fBasePath;
	VError fStatus = VE_OK;
	sLONG fCounter = 1;
};

// The journal's name when the localization files give none.
constexpr const char* kBackupJournalDefaultName = "Backup Journal";

// The process's journal, made for a local host database by the backup module's set-up.
VBackupJournal* GetBackupJournal();
// A new journal in the folder (the one it replaces destroyed), named by the text (string 95
// of list 3100 in the localization files); none when the folder is null.
void OpenBackupJournal(const VFolder* inLogsFolder, const VString& inName);
void CloseBackupJournal();

} // namespace ulmo
