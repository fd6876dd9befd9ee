/*
 * Appends text entries on backups, restores, log integrations and the scheduler to numbered files.
 * An entry method first asks Refuses, then passes its lines through the label, time, list and
 * result helpers down to WriteLine, which opens the file, appends and moves on to the next number
 * when the file is full. fStatus holds the outcome of the latest line, and an entry returns it
 * after its closing empty line. One journal is kept for the process; opening another or closing
 * destroys it, so a pointer from GetBackupJournal must not be kept across those calls.
 */
#include "backup/run/VBackupJournal.h"

#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFileDesc.h"
#include "platform/base/VFolder.h"
#include "platform/base/VTime.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

namespace ulmo {

namespace {

// The journal cannot be written: no file, or one that cannot be made or opened.
constexpr VError kJournalNotWritten = VE_STREAM_CANNOT_WRITE;

// The journal pointer is built on the first call and returned by reference, so that the open and
// close functions can replace what it holds.
std::unique_ptr<VBackupJournal>& TheJournal()
{
	static std::unique_ptr<VBackupJournal> journal;
	return journal;
}

// The first number of a name after the base name: the bracketed counter of our names.
sLONG CounterInName(const std::string& inName, const std::string& inBase)
{
	// With the base "Backup Journal", the name "Backup Journal[012].txt" skips the bracket and
	// gives 12; base 10 keeps the leading zero from meaning octal. A name without digits after the
	// base gives 0, and so does a value of 1000000 or more.
	const size_t at = inName.find(inBase);
	if (at == std::string::npos)
		return 0;
	const char* text = inName.c_str() + at + inBase.size();
	while (*text && (*text < '0' || *text > '9'))
		++text;
	const long value = std::strtol(text, nullptr, 10);
	return value > 0 && value < 1000000 ? sLONG(value) : 0;
}

// UTF-8 bytes cut to at most inLimit without splitting a character.
std::string CutAtCharacter(std::string inBytes, size_t inLimit)
{
	if (inBytes.size() <= inLimit)
		return inBytes;
	// Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to the byte
	// that starts it and drops the character whole. With a limit of 3, the four bytes 61 62 C3 A9
	// are cut at 2, because A9 is a continuation and C3 is not.
	size_t end = inLimit;
	while (end > 0 && (uint8_t(inBytes[end]) & 0xC0) == 0x80)
		--end;
	inBytes.resize(end);
	return inBytes;
}

} // namespace

// Finds the number to go on with and prepares the file object; the file itself is created by
// WriteLine when it is missing. The counter starts at 1, so names that yield 0 do not lower it.
VBackupJournal::VBackupJournal(const VString& inBasePath)
	: fBasePath(inBasePath)
{
	VString base;
	fBasePath.GetFileName(base, false);
	const std::string baseName = base.ToUTF8();
	VFilePath folder;
	if (fBasePath.GetParent(folder) && !baseName.empty()) {
		// A folder that is missing or unreadable sets ec, which ends the loop without an exception
		// and leaves the highest number found so far.
		std::error_code ec;
		for (std::filesystem::directory_iterator it(folder.GetNativePath(), ec), end; !ec && it != end; it.increment(ec)) {
			// A separate error code, because the loop stops on ec: an entry whose type cannot be
			// read is skipped and the scan goes on.
			std::error_code kind;
			if (it->is_regular_file(kind))
				fCounter = std::max(fCounter, CounterInName(it->path().filename().string(), baseName));
		}
	}
	// Without a name there is no file: fFile stays null, which is what Refuses and WriteLine test.
	if (baseName.empty())
		return;
	VFilePath path;
	MakeJournalFileName(fBasePath, fCounter, path);
	fFile = VRefPtr<VFile>(new VFile(path), false);
}

bool VBackupJournal::IsJournalOf(const VFilePath& inBasePath) const
{
	VFilePath mine;
	VFilePath other;
	// Both names are built with the number 1, so the file the journal has reached plays no part in
	// the comparison.
	MakeJournalFileName(fBasePath, 1, mine);
	MakeJournalFileName(inBasePath, 1, other);
	return mine == other;
}

void VBackupJournal::MakeJournalFileName(const VFilePath& inBasePath, sLONG inNumber, VFilePath& outPath)
{
	VString base;
	inBasePath.GetFileName(base, false);
	char number[32];
	// Three digits are a minimum width: 7 gives [007] and 1000 gives [1000]. CounterInName reads
	// both forms back.
	std::snprintf(number, sizeof(number), "[%03d].txt", int(inNumber));
	base.AppendCString(number);
	outPath = inBasePath;
	outPath.SetFileName(base, true);
}

std::string VBackupJournal::FormatTime(const VTime& inTime)
{
	sWORD year, month, day, hour, minute, second, millisecond;
	inTime.GetLocalTime(year, month, day, hour, minute, second, millisecond);
	char text[64];
	std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
	return text;
}

VError VBackupJournal::WriteLine(const VString& inLine)
{
	// The line and its end fit the line buffer, cut at a character's boundary.
	const std::string bytes = CutAtCharacter(inLine.ToUTF8(), kLineBufferSize - 3) + "\r\n";
	// The status is reset for this line, so an earlier failure does not stop later lines from
	// being tried.
	fStatus = VE_OK;
	if (!fFile)
		return fStatus = kJournalNotWritten;
	StErrorContextInstaller quiet(false);
	if (!fFile->Exists() && fFile->Create() != VE_OK)
		return fStatus = kJournalNotWritten;
	VFileDesc* opened = nullptr;
	if (fFile->Open(FA_READ_WRITE, &opened) != VE_OK)
		return fStatus = kJournalNotWritten;
	std::unique_ptr<VFileDesc> desc(opened);
	// A full file is never split: the line starts the next one.
	if (desc->GetSize() + sLONG8(bytes.size()) >= kFileLimit) {
		// The old file is closed before fFile is replaced. Reaching the limit exactly counts as
		// full: at 10485700 bytes, a line of 60 bytes including its CR LF goes to the next file.
		// The test is made line by line, so an entry may begin in one file and end in the next.
		desc.reset();
		VFilePath next;
		MakeJournalFileName(fBasePath, ++fCounter, next);
		fFile = VRefPtr<VFile>(new VFile(next), false);
		// The counter and fFile already name the next file here, so after a failure the following
		// line tries that file again and not the full one.
		if ((!fFile->Exists() && fFile->Create() != VE_OK) || fFile->Open(FA_READ_WRITE, &opened) != VE_OK)
			return fStatus = kJournalNotWritten;
		desc.reset(opened);
	}
	// Writing at the current size appends, whatever the file held before it was opened.
	if (desc->PutDataAtPos(bytes.data(), bytes.size(), desc->GetSize()) != VE_OK)
		fStatus = kJournalNotWritten;
	return fStatus;
}

VError VBackupJournal::WriteTextLine(const char* inLabel, const VString& inText)
{
	// Optional parts of an entry rely on this: an empty path or error text leaves out its label
	// too.
	if (inText.IsEmpty())
		return fStatus;
	VString line(inLabel);
	line.AppendString(inText);
	return WriteLine(line);
}

VError VBackupJournal::WriteTimeLine(const char* inLabel, const VTime& inTime)
{
	VString line(inLabel);
	line.AppendCString((" " + FormatTime(inTime)).c_str());
	return WriteLine(line);
}

VError VBackupJournal::WriteResultLine(VError inCode)
{
	if (inCode == VE_OK)
		return WriteLine(VString("Result: OK"));
	if (inCode == VE_FILE_NOT_FOUND)
		return WriteLine(VString("Result: file not found"));
	// The error object is made to look up the location and description for the code; it is not
	// thrown.
	VRefPtr<VErrorBase> error(new VErrorBase(inCode), false);
	VString line("Result: Failed ");
	VString location;
	VString description;
	error->GetLocation(location);
	error->GetErrorDescription(description);
	if (!location.IsEmpty()) {
		line.AppendCString(" - ");
		line.AppendString(location);
	}
	if (!description.IsEmpty()) {
		line.AppendCString(" - ");
		line.AppendString(description);
	} else {
		// Without a description the number itself is written, so that the line still identifies
		// the error.
		line.AppendCString((" - code " + std::to_string(uLONG8(inCode))).c_str());
	}
	const OsType signature = ERRCODE_FROM_VERROR(inCode);
	const sLONG native = NATIVE_ERRCODE_FROM_VERROR(inCode);
	// The native number is added when it is not zero and the code carries one of these three
	// component signatures; other components' codes go without it.
	if (native != 0 && (signature == MakeOsType("POSX") || signature == MakeOsType("PW32") || signature == MakeOsType("WI32")))
		line.AppendCString((" - Native code " + std::to_string(native)).c_str());
	return WriteLine(line);
}

void VBackupJournal::FormatAttachmentResult(const VString& inResult, VString& outText)
{
	const std::string result = inResult.ToUTF8();
	// The last comma separates the code, since the path may contain commas: "/docs/a,b.txt"
	// followed by a comma and a code keeps its own comma. The text is appended, not assigned,
	// because WriteListLines passes a line that already holds a tab.
	const size_t comma = result.rfind(',');
	if (comma == std::string::npos) {
		outText.AppendString(inResult);
		return;
	}
	outText.AppendCString(result.substr(0, comma).c_str());
	const VError code = VError(std::strtoull(result.c_str() + comma + 1, nullptr, 10));
	if (code == VE_OK)
		outText.AppendCString(" [OK]");
	else if (code == VE_STREAM_CANNOT_FIND_SOURCE || code == VE_FILE_NOT_FOUND || code == VE_FOLDER_NOT_FOUND)
		outText.AppendCString(" [NOT FOUND]");
	else
		outText.AppendCString(" [UNKNOWN ERROR]");
}

// Asked before the heading of an entry; it also sets fStatus, so the caller can return that
// directly.
bool VBackupJournal::Refuses()
{
	if (fFile)
		return false;
	fStatus = kJournalNotWritten;
	return true;
}

VError VBackupJournal::WriteListLines(const char* inHeading, const std::vector<VString>& inLines, bool inAsAttachments)
{
	// An empty list writes no heading, and the status of the line before it is returned.
	if (inLines.empty())
		return fStatus;
	WriteLine(VString(inHeading));
	for (const VString& entry : inLines) {
		VString line("\t");
		if (inAsAttachments)
			FormatAttachmentResult(entry, line);
		else
			line.AppendString(entry);
		WriteLine(line);
	}
	return fStatus;
}

// Items that do not apply are passed empty and leave no line: a backup without a log backup has no
// "Creating log backup" line. The three times are written in any case.
VError VBackupJournal::LogFullBackup(const VString& inArchivePath, const std::vector<VString>& inDeletedArchives, const VString& inLogBackupPath, const std::vector<VString>& inDeletedLogBackups, const std::vector<VString>& inAttachmentResults, const VTime& inScheduled, const VTime& inStart, const VTime& inEnd)
{
	if (Refuses())
		return fStatus;
	WriteLine(VString("*** Full Backup"));
	WriteTextLine("Creating archive : ", inArchivePath);
	WriteListLines("Deleting old archive(s): ", inDeletedArchives, false);
	WriteTextLine("Creating log backup : ", inLogBackupPath);
	WriteListLines("Deleting old log backup(s) :", inDeletedLogBackups, false);
	WriteListLines("Attachment(s): ", inAttachmentResults, true);
	WriteTimeLine("Scheduled", inScheduled);
	WriteTimeLine("Starting", inStart);
	WriteTimeLine("Ending", inEnd);
	// The empty line separates this entry from the next, and its status is the one returned.
	return WriteLine(VString());
}

VError VBackupJournal::LogFullBackupAborted(const VString& inErrorText, const VTime& inScheduled, const VTime& inStart, const VTime& inEnd)
{
	if (Refuses())
		return fStatus;
	WriteLine(VString("*** Full Backup aborted"));
	WriteTextLine("Error reported : ", inErrorText);
	WriteTimeLine("Scheduled :", inScheduled);
	WriteTimeLine("Starting :", inStart);
	WriteTimeLine("Ending :", inEnd);
	return WriteLine(VString());
}

VError VBackupJournal::LogBackupPostponed(const VTime& inScheduled, const VTime& inNow, const VTime& inNextScheduled)
{
	if (Refuses())
		return fStatus;
	WriteLine(VString("*** Full backup postponed to next scheduled time"));
	WriteLine(VString("No modification to data file detected since last backup"));
	WriteTimeLine("Current time:", inNow);
	WriteTimeLine("Original schedule time: ", inScheduled);
	WriteTimeLine("Next schedule time: ", inNextScheduled);
	return WriteLine(VString());
}

// Shared body of the automatic and manual entries, which differ in the heading alone.
VError VBackupJournal::WriteLogIntegration(const char* inHeading, VError inCode, const VString& inDataPath, const VString& inLogPath, const VTime& inStart, const VTime& inEnd)
{
	if (Refuses())
		return fStatus;
	WriteLine(VString(inHeading));
	WriteTextLine("Data file : ", inDataPath);
	WriteTextLine("Log file : ", inLogPath);
	WriteTimeLine("Starting :", inStart);
	WriteTimeLine("Ending :", inEnd);
	WriteResultLine(inCode);
	return WriteLine(VString());
}

VError VBackupJournal::LogAutomaticLogIntegration(VError inCode, const VString& inDataPath, const VString& inLogPath, const VTime& inStart, const VTime& inEnd)
{
	return WriteLogIntegration("*** Automatic log integration", inCode, inDataPath, inLogPath, inStart, inEnd);
}

VError VBackupJournal::LogManualLogIntegration(VError inCode, const VString& inDataPath, const VString& inLogPath, const VTime& inStart, const VTime& inEnd)
{
	return WriteLogIntegration("*** Manual log integration", inCode, inDataPath, inLogPath, inStart, inEnd);
}

VError VBackupJournal::LogAutomaticRestore(const VString& inArchivePath, const VTime& inStart, const VTime& inEnd, const VString& inResultText)
{
	if (Refuses())
		return fStatus;
	WriteLine(VString("*** Automatic Full Backup Restore"));
	WriteTextLine("Restoring from: ", inArchivePath);
	WriteTimeLine("Starting: ", inStart);
	WriteTimeLine("Ending: ", inEnd);
	WriteTextLine("Result: ", inResultText);
	return WriteLine(VString());
}

// Unlike the overload that takes a text, where an empty text leaves out the result, this one
// writes a result line for any code.
VError VBackupJournal::LogAutomaticRestore(const VString& inArchivePath, const VTime& inStart, const VTime& inEnd, VError inCode)
{
	if (Refuses())
		return fStatus;
	WriteLine(VString("*** Automatic Full Backup Restore"));
	WriteTextLine("Restoring from: ", inArchivePath);
	WriteTimeLine("Starting:", inStart);
	WriteTimeLine("Ending:", inEnd);
	WriteResultLine(inCode);
	return WriteLine(VString());
}

VError VBackupJournal::LogNewLogFile(const VTime& inTime)
{
	if (Refuses())
		return fStatus;
	WriteLine(VString("*** New log file created."));
	WriteTimeLine("Starting :", inTime);
	return WriteLine(VString());
}

VError VBackupJournal::LogSchedulerStarted()
{
	if (Refuses())
		return fStatus;
	WriteLine(VString("*** Backup scheduler started."));
	// The time is taken when the entry is written, as the caller passes none.
	WriteTimeLine("At", VTime::Now());
	return WriteLine(VString());
}

VError VBackupJournal::LogSchedulerStopped()
{
	if (Refuses())
		return fStatus;
	WriteLine(VString("*** The number of backup try is reached, the backup scheduler is stopped."));
	WriteTimeLine("At", VTime::Now());
	return WriteLine(VString());
}

VBackupJournal* GetBackupJournal()
{
	return TheJournal().get();
}

void OpenBackupJournal(const VFolder* inLogsFolder, const VString& inName)
{
	// The current journal goes first, even when no new one follows: after a null folder or an
	// empty name, GetBackupJournal returns null.
	TheJournal().reset();
	if (!inLogsFolder || inName.IsEmpty())
		return;
	VFilePath base(inLogsFolder->GetPath());
	base.ToSubFile(inName);
	VString path;
	base.GetPath(path);
	TheJournal() = std::make_unique<VBackupJournal>(path);
}

void CloseBackupJournal()
{
	TheJournal().reset();
}

} // namespace ulmo
