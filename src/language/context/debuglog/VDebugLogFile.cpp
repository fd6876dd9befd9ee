/*
 * Turns calls made in the language into lines of a log file. The scope objects, or the begin and
 * end functions, push an entry on the context's stack when a call starts and pop it when it ends,
 * and the logger set on the root writes the popped record with its duration. Starts and ends must
 * therefore nest, and a call left out of the log still pushes an empty entry. Sequence numbers,
 * the held start and the file are shared by the running tasks under the log's mutex. The last file
 * number and the list of logged commands are process-wide, with mutexes of their own.
 */
#include "language/context/debuglog/VDebugLogFile.h"

#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/context/debuglog/DebugLogTexts.h"
#include "language/interpreter/plugins/PluginHost.h"
#include "language/parser/ILanguageCatalog.h"
#include "resources/CodeSourcesEpoch.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/memory/MemHandles.h"
#include "values/LanguageValue.h"

#include "platform/base/VTask.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <set>

using namespace ulmo;

namespace {

constexpr char kLogBaseName[] = "QzDebugLog";

// Read from the steady clock, so a change of the system time bends neither durations nor the time
// since the log began.
int64_t NowNanoseconds()
{
	return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The first log opened in a process starts a file of its own; later ones go on in the number
// the last one closed on.
std::mutex sNumberMutex;
// 0 until a log of this process has closed; Open reads that as "start a new file". Guarded by
// sNumberMutex.
sLONG sLastNumber = 0;

// The commands logged (parameter 80): none kept means every one.
std::mutex sLoggedMutex;
// No set means every command, while an empty set means none, so the two must not be confused.
// Guarded by sLoggedMutex.
std::optional<std::set<int32_t>> sLoggedCommands;
// True while sLoggedCommands holds a set. It is stored under sLoggedMutex but read without it, so
// that IsCommandLogged takes no lock while every command is logged.
std::atomic<bool> sSomeCommandsLogged{ false };

constexpr int64_t kDayMilliseconds = 86400000;

// Local time of day in milliseconds: 01:02:03.004 gives (3600 + 120 + 3) * 1000 + 4 = 3723004. The
// whole seconds come from the local time and the thousandths from the clock, as a time_t holds
// none.
int64_t WallMillisecondsOfDay(std::tm& outLocal)
{
	const auto now = std::chrono::system_clock::now();
	const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
	localtime_r(&seconds, &outLocal);
	const int64_t milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
	return (int64_t(outLocal.tm_hour) * 3600 + outLocal.tm_min * 60 + outLocal.tm_sec) * 1000 + milliseconds;
}

// Kinds 4 to 7: the plug-in's name and what was called in it; nothing for a plug-in not
// loaded.
int32_t PluginOfRecord(const VDebugLoggerInfo& inRecord)
{
	// A record that is not of the plug-in class answers 0.
	const auto* record = dynamic_cast<const VDebugLogPluginRecord*>(&inRecord);
	return record ? record->fPlugin : 0;
}

// The end prefix joins the word, giving "end_packMsg", "end_externCall" or "end_cmd". A kind that
// is neither a message nor an external call is taken for a command, whose name is in fExtra and
// whose arguments are in fText.
std::string DescribePluginCall(const VDebugLoggerInfo& inRecord, bool inEnd)
{
	IPluginHost& host = PluginHostSlot().Get();
	VString plugin;
	if (!host.GetPluginName(PluginOfRecord(inRecord), plugin))
		return std::string();
	std::string line = " plugInName: " + plugin.ToUTF8();
	const char* const end = inEnd ? "end_" : "";
	if (inRecord.GetKind() == kDebugLogPluginMessage)
		return line + " " + end + "packMsg: " + GetPluginMessageName(inRecord.GetCommandNumber());
	if (inRecord.GetKind() == kDebugLogExternalCall)
		return line + " " + end + "externCall: " + std::to_string(inRecord.GetCommandNumber());
	line += std::string(" ") + end + "cmd: " + inRecord.fExtra.ToUTF8();
	if (!inRecord.fText.IsEmpty())
		line += "(" + inRecord.fText.ToUTF8() + ")";
	return line;
}

// The name of the plug-in's command at the offset (from 1), or the plug-in and the offset
// in quotes when it has none there.
void GetPluginCommandName(int32_t inPlugin, int32_t inOffset, VString& outName)
{
	IPluginHost& host = PluginHostSlot().Get();
	PluginCommandDeclaration declaration;
	// The host numbers commands across plug-ins: with a first command of 101, offset 3 is command
	// 103. An offset past the plug-in's last command can land on another plug-in's, hence the
	// check of the declaration's plug-in number.
	const int32_t first = host.GetFirstCommandOfPlugin(inPlugin);
	if (first > 0 && host.GetPluginCommand(first + inOffset - 1, outName, declaration) && declaration.fPluginNumber == inPlugin)
		return;
	outName.Clear();
	outName.AppendUniChar(0x2018);
	outName.AppendLong(inPlugin);
	outName += ",";
	outName.AppendLong(inOffset);
	outName.AppendUniChar(0x2018);
}

const char* MethodWord(int16_t inKind, bool inEnd)
{
	switch (inKind) {
		case VCodeDescriptor::kFormObjectMethod: return inEnd ? " end_obj: " : " obj: ";
		case VCodeDescriptor::kFormMethod: return inEnd ? " end_form: " : " form: ";
		default: return inEnd ? " end_meth: " : " meth: ";
	}
}

} // namespace

VDebugLogFile::VDebugLogFile(const VString& inLogsFolder, int32_t inFlags, sLONG inNumber)
	: fFile(inLogsFolder, VString(kLogBaseName), inNumber)
	, fFlags(inFlags)
	, fStartNanoseconds(NowNanoseconds())
{
	// Both start times are taken here once, and later times of day are reckoned from them. A log
	// begun at 23:00 has 82800000 ms behind it and fToMidnight = 3600000.
	std::tm local{};
	fStartWallMilliseconds = WallMillisecondsOfDay(local);
	fToMidnight = kDayMilliseconds - fStartWallMilliseconds;
}

// Runs when the last reference goes, so the held start is written without fMutex. The number is
// stored last, as writing that line may move the log on to another file.
VDebugLogFile::~VDebugLogFile()
{
	// A start held back when the log stops is not lost.
	if (fPending && fFile.IsOpened())
		WriteLine(*fPending, false, false);
	std::lock_guard lock(sNumberMutex);
	sLastNumber = fFile.GetNumber();
}

VDebugLogFile* VDebugLogFile::Open(const VString& inLogsFolder, int32_t inFlags)
{
	sLONG number = 1;
	bool first = false;
	{
		std::lock_guard lock(sNumberMutex);
		first = sLastNumber == 0;
		number = first ? 1 : sLastNumber;
	}
	// Made outside the lock on purpose: if the opening fails, releasing the log runs its
	// destructor, which takes sNumberMutex itself and would deadlock.
	auto* log = new VDebugLogFile(inLogsFolder, inFlags, number);
	if (log->fFile.Open(first) != VE_OK || !log->fFile.IsOpened()) {
		log->Release();
		return nullptr;
	}
	// Done before the first line is written, so that no text stands in the file under wider
	// permissions.
	log->RestrictFile();
	char when[128];
	const std::time_t now = std::time(nullptr);
	std::tm local{};
	localtime_r(&now, &local);
	std::strftime(when, sizeof(when), "%A, %B %d, %Y %I:%M:%S %p", &local);
	(void)log->fFile.Write("-- Startup on: " + std::string(when) + " --\n");
	log->fFile.Flush();
	return log;
}

// The file holds what methods were given: only its owner reads it.
void VDebugLogFile::RestrictFile()
{
	if (FILE* file = fFile.GetFile())
		(void)fchmod(fileno(file), S_IRUSR | S_IWUSR);
}

void VDebugLogFile::GetFilePath(VString& outPath) const
{
	// WriteLine may switch files under the same mutex, so the path is read under it.
	std::lock_guard lock(fMutex);
	fFile.GetCurrentPath(outPath);
}

std::string VDebugLogFile::FormatLine(const VDebugLoggerInfo& inRecord, bool inEnd, bool inDuration, int64_t inElapsed) const
{
	// WriteLine gives no elapsed time, so a line carries the moment it is formatted; a held start
	// thus shows when it was let go. Nanoseconds are divided by 1000000 to give milliseconds.
	if (inElapsed < 0) {
		const int64_t elapsed = (NowNanoseconds() - fStartNanoseconds) / 1000000;
		inElapsed = elapsed < 0 ? -elapsed : elapsed;
	}
	return (GetFlags() & kDebugLogTabs) ? FormatTabbed(inRecord, inEnd, inDuration, inElapsed) : FormatReadable(inRecord, inEnd, inDuration, inElapsed);
}

// Sequence 7 of process 3 in task 9, 1250 ms into the log at depth 0, begins "7", tab, "1250 p=3
// puid=9", tab, "(0) ", and the word for the kind follows with its own leading space.
std::string VDebugLogFile::FormatReadable(const VDebugLoggerInfo& inRecord, bool inEnd, bool inDuration, int64_t inElapsed) const
{
	std::string line = std::to_string(uint32_t(inRecord.fSequence)) + "\t" + std::to_string(inElapsed);
	line += " p=" + std::to_string(inRecord.fProcess) + " puid=" + std::to_string(inRecord.fProcessUID) + "\t(" + std::to_string(inRecord.fStartDepth) + ") ";
	switch (inRecord.GetKind()) {
		case kDebugLogCommand: {
			VString name;
			if (ILanguageCatalog* catalog = GetProgramLanguageCatalog())
				catalog->GetCommandName(inRecord.GetCommandNumber(), name);
			line += inEnd ? " end_cmd: " : " cmd: ";
			line += name.ToUTF8();
			break;
		}
		case kDebugLogMethod:
			line += MethodWord(inRecord.fMethodKind, inEnd);
			line += inRecord.fExtra.ToUTF8();
			break;
		case kDebugLogMessage: line += inRecord.fText.ToUTF8(); break;
		case kDebugLogProcess:
			line += inEnd ? " task stop" : " task start: " + inRecord.fText.ToUTF8();
			if (!inRecord.fExtra.IsEmpty())
				line += "\t" + inRecord.fExtra.ToUTF8();
			break;
		case kDebugLogPluginMessage:
		case kDebugLogPluginCommand:
		case kDebugLogExternalCall: line += DescribePluginCall(inRecord, inEnd); break;
		default: break;
	}
	// The other kinds have already placed their text in the switch. The record keeps its text to
	// the end, so an end line repeats the parameters.
	if ((inRecord.GetKind() == kDebugLogCommand || inRecord.GetKind() == kDebugLogMethod) && !inRecord.fText.IsEmpty())
		line += "(" + inRecord.fText.ToUTF8() + ")";
	if (inDuration && inRecord.GetKind() != kDebugLogMessage) {
		// Whole milliseconds, cut down: 2500 microseconds show as ". 2 ms" and 999 as ". < ms".
		const int64_t milliseconds = inRecord.fDurationMicroseconds / 1000;
		line += milliseconds < 1 ? ". < ms" : ". " + std::to_string(milliseconds) + " ms";
	}
	return line;
}

std::string VDebugLogFile::FormatTabbed(const VDebugLoggerInfo& inRecord, bool inEnd, bool inDuration, int64_t inElapsed) const
{
	std::string line = std::to_string(inRecord.fSequence) + "\t";
	// Days passed since the log began are put before the time. A log begun at 23:59:50 has
	// fToMidnight = 10000; at 15000 ms elapsed, 5000 / 86400000 + 1 gives "1+", and the time of
	// day is (86390000 + 15000) % 86400000 = 5000, written "00:00:05:0". The milliseconds are not
	// padded.
	if (inElapsed >= fToMidnight)
		line += std::to_string((inElapsed - fToMidnight) / kDayMilliseconds + 1) + "+";
	const int64_t ofDay = (fStartWallMilliseconds + inElapsed) % kDayMilliseconds;
	char time[32];
	std::snprintf(time, sizeof(time), "%02d:%02d:%02d:%d", int(ofDay / 3600000), int(ofDay / 60000 % 60), int(ofDay / 1000 % 60), int(ofDay % 1000));
	line += time;
	line += "\t" + std::to_string(inRecord.fProcess) + "\t" + std::to_string(inRecord.fProcessUID) + "\t" + std::to_string(inRecord.fStartDepth) + "\t";
	// An end gives its start's sequence and leaves the text column empty, so both forms have the
	// same columns. The end of an external call started as number 5 reads 5, nothing, -7, 0 in
	// these fields.
	if (inEnd) {
		line += std::to_string(inRecord.fStartSequence) + "\t";
	} else {
		switch (inRecord.GetKind()) {
			case kDebugLogCommand: line += std::to_string(inRecord.GetCommandNumber()); break;
			case kDebugLogMethod:
			case kDebugLogProcess: line += inRecord.fExtra.ToUTF8(); break;
			case kDebugLogMessage: break;
			// Plug-in kinds give both numbers: command 12 of plug-in 3 is "3;12".
			default: line += std::to_string(PluginOfRecord(inRecord)) + ";" + std::to_string(inRecord.GetCommandNumber()); break;
		}
		line += "\t" + inRecord.fText.ToUTF8();
	}
	// The form event: no form event reaches the log's records.
	line += "\t" + std::to_string(inEnd ? -inRecord.GetKind() : inRecord.GetKind()) + "\t0";
	if (inDuration && inRecord.GetKind() != kDebugLogMessage)
		line += "\t" + std::to_string(inRecord.fDurationMicroseconds);
	return line;
}

void VDebugLogFile::WriteLine(const VDebugLoggerInfo& inRecord, bool inEnd, bool inDuration)
{
	// Permissions belong to a file, not to the log, so they are set again when the size check
	// reports a change. Callers hold fMutex, except the destructor.
	if (fFile.CheckLogSize())
		RestrictFile();
	(void)fFile.Write(FormatLine(inRecord, inEnd, inDuration) + "\n");
}

// The list is asked first, so a command left out costs neither a record nor the formatting of its
// parameters.
VDebugLoggerInfo* VDebugLogFile::MakeCommandRecord(VDBLanguageContext* inContext, const CommandCallBlock& inBlock)
{
	if (!IsCommandLogged(inBlock.commandNumber))
		return nullptr;
	VDebugLoggerInfo* record = VDebugLogger::MakeCommandRecord(inContext, inBlock);
	if (GetFlags() & kDebugLogParameters)
		FormatCommandParameters(inContext, inBlock, record->fText);
	return record;
}

void VDebugLogFile::WriteStartRecord(VDebugLoggerInfo* inRecord)
{
	VDebugLogger::WriteStartRecord(inRecord);
	if (!inRecord)
		return;
	// A process record keeps the number its maker gave it; other records take that of the process
	// now running.
	inRecord->fProcess = inRecord->GetKind() == kDebugLogProcess ? inRecord->fProcess : CurrentProcessNumber.load();
	inRecord->fProcessUID = int32_t(VTask::GetCurrentID());
	{
		// The number is taken and the line written under one lock, so that lines of several tasks
		// stand in the file in sequence order.
		std::lock_guard lock(fMutex);
		inRecord->fSequence = fNextSequence++;
		// Something else is being logged, so the held start can no longer become a single line and
		// must go out before this one. This also lets it go when flag 8 has been switched off
		// meanwhile.
		if (fPending) {
			WriteLine(*fPending, false, false);
			fPending = nullptr;
		}
		if (GetFlags() & kDebugLogHoldStarts) {
			fPending = VRefPtr<VDebugLoggerInfo>(inRecord);
		} else {
			WriteLine(*inRecord, false, false);
			fFile.Flush();
		}
	}
	// Set after the write, so that neither waiting for the lock nor writing the start counts in
	// the call's duration.
	inRecord->fStartNanoseconds = NowNanoseconds();
}

// The record must have gone through WriteStartRecord, which gave it the start time and the
// sequence read here. The duration is taken before the lock, so waiting for other tasks is not
// counted.
void VDebugLogFile::WriteRecord(VDebugLoggerInfo* inRecord)
{
	VDebugLogger::WriteRecord(inRecord);
	if (!inRecord)
		return;
	inRecord->fDurationMicroseconds = int64_t(int32_t((NowNanoseconds() - inRecord->fStartNanoseconds) / 1000));
	std::lock_guard lock(fMutex);
	inRecord->fStartSequence = inRecord->fSequence;
	inRecord->fSequence = fNextSequence++;
	// Nothing was logged since this call's start, so one line in the start's form, with the
	// duration, stands for both. If the start took sequence 5 and the end takes 6, that line shows
	// 6 and 5 appears nowhere.
	if (fPending.Get() == inRecord) {
		WriteLine(*inRecord, false, true);
	} else {
		// The held start is another call's, for instance one of another task. It has a lower
		// sequence than this end, so it goes first.
		if (fPending)
			WriteLine(*fPending, false, false);
		WriteLine(*inRecord, true, true);
	}
	fPending = nullptr;
	if (!(GetFlags() & kDebugLogHoldStarts))
		fFile.Flush();
}

bool SetDebugLogFlags(VDBLanguageRoot* inRoot, const VString& inLogsFolder, int32_t inFlags)
{
	if (!inRoot)
		return false;
	// Calls between compiled runs kept from before take the general way again, where the log
	// sees them (and back).
	if (inFlags == 0) {
		inRoot->SetDebugLogger(nullptr);
		NoteCodeSourcesChanged();
		return true;
	}
	// RetainDebugLogger hands over a reference; the false makes the pointer adopt it rather than
	// add one, and release it on leaving.
	VRefPtr<VDebugLogger> current(inRoot->RetainDebugLogger(), false);
	// A log already running keeps its file, its sequence and its held start; just the flags
	// change. Calls already go the way the log sees, so no change of code sources is noted.
	if (auto* file = dynamic_cast<VDebugLogFile*>(current.Get())) {
		file->SetFlags(inFlags);
		return true;
	}
	VRefPtr<VDebugLogFile> log(VDebugLogFile::Open(inLogsFolder, inFlags), false);
	if (!log)
		return false;
	inRoot->SetDebugLogger(log.Get());
	NoteCodeSourcesChanged();
	return true;
}

int32_t GetDebugLogFlags(VDBLanguageContext* inContext)
{
	// No context, no root, no logger or a logger of another class all end in 0, so callers can
	// test a flag bit without checking first whether the log is on.
	VRefPtr<VDebugLogger> current(inContext && inContext->GetRoot() ? inContext->GetRoot()->RetainDebugLogger() : nullptr, false);
	auto* file = dynamic_cast<VDebugLogFile*>(current.Get());
	return file ? file->GetFlags() : 0;
}

bool GetDebugLogFilePath(VDBLanguageContext* inContext, VString& outPath)
{
	outPath.Clear();
	VRefPtr<VDebugLogger> current(inContext && inContext->GetRoot() ? inContext->GetRoot()->RetainDebugLogger() : nullptr, false);
	auto* file = dynamic_cast<VDebugLogFile*>(current.Get());
	if (file)
		file->GetFilePath(outPath);
	return !outPath.IsEmpty();
}

// Replaces the whole list rather than adding to it. Empty pieces are skipped, so "12;;30" keeps 12
// and 30, and an empty text keeps an empty set, which logs no command at all.
void SetLoggedCommands(const VString& inText)
{
	std::lock_guard lock(sLoggedMutex);
	if (inText.EqualToString(VString("all"), false)) {
		sLoggedCommands.reset();
		sSomeCommandsLogged.store(false);
		return;
	}
	std::set<int32_t> numbers;
	const std::string text = inText.ToUTF8();
	size_t start = 0;
	while (start <= text.size()) {
		// Without a further ";" the end is the text's size, so start becomes size + 1 and the loop
		// stops after the last piece.
		const size_t end = std::min(text.find(';', start), text.size());
		VString number;
		number.FromUTF8(text.substr(start, end - start));
		if (!number.IsEmpty())
			numbers.insert(number.GetLong());
		start = end + 1;
	}
	sLoggedCommands = std::move(numbers);
	sSomeCommandsLogged.store(true);
}

void GetLoggedCommands(VString& outText)
{
	std::lock_guard lock(sLoggedMutex);
	outText.Clear();
	if (!sLoggedCommands) {
		outText = "all";
		return;
	}
	// The set gives the numbers in rising order without repeats: "30;12;30" comes back as "12;30".
	// An empty set gives an empty text.
	for (int32_t number : *sLoggedCommands) {
		if (!outText.IsEmpty())
			outText += ";";
		outText.AppendLong(number);
	}
}

bool IsCommandLogged(int32_t inCommand)
{
	if (!sSomeCommandsLogged.load())
		return true;
	std::lock_guard lock(sLoggedMutex);
	// Looked at again under the lock, as "all" may have removed the set since the flag was read.
	return !sLoggedCommands || sLoggedCommands->count(inCommand) != 0;
}

namespace {

// Pushes the record (null: a call the log leaves out) and writes its start.
void StartCall(VDBLanguageContext* inContext, VDebugLogger& ioLogger, VDebugLoggerInfo* inRecord)
{
	// Counted before the push, so the outermost call has depth 0. Entries of calls left out count
	// as well.
	if (inRecord)
		inRecord->fStartDepth = int32_t(inContext->CountDebugLogEntries());
	// A null record is pushed too: the end of the call pops one entry whatever it holds, and
	// without this one it would take the caller's.
	inContext->PushDebugLogEntry(inRecord);
	if (inRecord)
		ioLogger.WriteStartRecord(inRecord);
}

// The caller owns the reference returned and must adopt it. A logger of another class is released
// here, since its reference would otherwise be lost.
VDebugLogFile* RetainLogOf(VDBLanguageContext* inContext)
{
	if (!inContext || !inContext->GetRoot() || !inContext->GetRoot()->IsDebugLogOn())
		return nullptr;
	VDebugLogger* logger = inContext->GetRoot()->RetainDebugLogger();
	if (auto* file = dynamic_cast<VDebugLogFile*>(logger))
		return file;
	if (logger)
		logger->Release();
	return nullptr;
}

} // namespace

// Works with whatever logger is set, but parameters are formatted for a file log alone, as
// GetDebugLogFlags answers 0 for others.
StDebugLogMethod::StDebugLogMethod(VDBLanguageContext* inContext, const VCodeDescriptor* inDescriptor, LanguageValue** inParameters, int32_t inCount)
{
	if (!inContext || !inContext->GetRoot() || !inContext->GetRoot()->IsDebugLogOn())
		return;
	VRefPtr<VDebugLogger> logger(inContext->GetRoot()->RetainDebugLogger(), false);
	if (!logger)
		return;
	VRefPtr<VDebugLoggerInfo> record(new VDebugLoggerInfo(0, kDebugLogMethod), false);
	record->fMethodKind = inDescriptor ? inDescriptor->GetKind() : int16_t(VCodeDescriptor::kProjectMethod);
	if (inDescriptor)
		inDescriptor->GetName(record->fExtra, true);
	if (record->fExtra.IsEmpty())
		record->fExtra = VString("_Unknown");
	// The cells are a handle, $0 first: $1 onwards as far as the handle holds them.
	const auto cells = reinterpret_cast<MemHandle>(inParameters);
	// The count given is not relied on beyond the handle's size: a handle of 3 cells holds $0, $1
	// and $2, so held is 2 and a count of 5 formats two parameters. A null or empty handle gives
	// none.
	const int32_t held = cells && *cells ? GetMemHandleSize(cells) / int32_t(sizeof(LanguageValue)) - 1 : 0;
	if (std::min(inCount, held) > 0 && (GetDebugLogFlags(inContext) & kDebugLogParameters))
		FormatMethodParameters(inContext, reinterpret_cast<const LanguageValue*>(*cells) + 1, std::min(inCount, held), record->fText, StCommandArgumentOrigins::Of(inParameters));
	StartCall(inContext, *logger, record.Get());
	// Set last, once an entry has been pushed. The early returns above leave it null, so the
	// destructor then pops nothing.
	fContext = inContext;
}

StDebugLogMethod::~StDebugLogMethod()
{
	if (fContext)
		LogCallEnd(fContext);
}

// Call once for each entry pushed, innermost first. With an empty stack it does nothing.
void LogCallEnd(VDBLanguageContext* inContext)
{
	if (!inContext || inContext->CountDebugLogEntries() == 0)
		return;
	// Popped before the logger is looked at: if the log was stopped during the call, the entry
	// must still leave the stack though no end is written.
	VRefPtr<VDebugLoggerInfo> record(inContext->PopDebugLogEntry(), false);
	VRefPtr<VDebugLogger> logger(inContext->GetRoot() ? inContext->GetRoot()->RetainDebugLogger() : nullptr, false);
	if (!record || !logger)
		return;
	record->CopyStartToEnd();
	logger->WriteRecord(record.Get());
}

StDebugLogPluginCall::StDebugLogPluginCall(VDBLanguageContext* inContext, int32_t inPlugin, int32_t inOffset, const int32_t* inKinds, VDataSource* const* inSources, int32_t inCount)
{
	VRefPtr<VDebugLogFile> log(RetainLogOf(inContext), false);
	if (!log)
		return;
	// From here each path reaches StartCall and pushes an entry, with or without a record, so the
	// destructor has one to end.
	fContext = inContext;
	VRefPtr<VDebugLoggerInfo> record;
	const int32_t flags = log->GetFlags();
	if (flags & kDebugLogNoPlugins) {
		// Left out: an empty entry, which the end pops.
	} else if (inOffset <= 0) {
		record.Adopt(new VDebugLogPluginRecord(inOffset, kDebugLogPluginMessage, inPlugin));
	} else {
		VString name;
		GetPluginCommandName(inPlugin, inOffset, name);
		// An event command (its name begins with "_") is logged only with its event code,
		// which no call of a method gives.
		if (!name.IsEmpty() && name[0] != '_') {
			record.Adopt(new VDebugLogPluginRecord(inOffset, kDebugLogPluginCommand, inPlugin));
			record->fExtra = name;
			if (flags & kDebugLogParameters)
				FormatPluginParameters(inContext, inKinds, inSources, inCount, record->fText);
		}
	}
	StartCall(inContext, *log, record.Get());
}

StDebugLogPluginCall::~StDebugLogPluginCall()
{
	if (fContext)
		LogCallEnd(fContext);
}

// True means an entry was pushed, even an empty one under flag 16, so the caller must then call
// LogPluginCallEnd. After false it must not, as that would end the entry of an enclosing call.
bool LogPluginCallBegin(VDBLanguageContext* inContext, int32_t inPlugin, int32_t inNumber)
{
	if (inPlugin <= 0)
		return false;
	VRefPtr<VDebugLogFile> log(RetainLogOf(inContext), false);
	if (!log)
		return false;
	VRefPtr<VDebugLoggerInfo> record;
	if (!(log->GetFlags() & kDebugLogNoPlugins))
		record.Adopt(new VDebugLogPluginRecord(inNumber, kDebugLogExternalCall, inPlugin));
	StartCall(inContext, *log, record.Get());
	return true;
}

void LogPluginCallEnd(VDBLanguageContext* inContext)
{
	LogCallEnd(inContext);
}

StDebugLogExternalCall::StDebugLogExternalCall(VDBLanguageContext* inContext, int32_t inPlugin, int32_t inNumber)
{
	// The context is kept just when an entry was pushed, which ties the destructor's pop to this
	// push.
	if (LogPluginCallBegin(inContext, inPlugin, inNumber))
		fContext = inContext;
}

StDebugLogExternalCall::~StDebugLogExternalCall()
{
	if (fContext)
		LogPluginCallEnd(fContext);
}
