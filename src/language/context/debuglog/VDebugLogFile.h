#pragma once

// The debug log written to a file: "QzDebugLog" numbered files in the database's "Logs"
// folder (made owner-only), one readable line a record. A start is written as the call
// begins and an end, with the call's duration, as it ends; with flag 8 a start is held back
// so that a call in which nothing else was logged gives one line, and nothing is flushed
// after each line.

#include "language/context/LanguageServices.h"

#include "platform/base/VSplitableLogFile.h"
#include "platform/base/VString.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class VCodeDescriptor;
class VDataSource;
class VDBLanguageRoot;
struct LanguageValue;

// Flag bits of the log (database parameter 34's value).
constexpr int32_t kDebugLogParameters = 2;
constexpr int32_t kDebugLogTabs = 4;
constexpr int32_t kDebugLogHoldStarts = 8;
constexpr int32_t kDebugLogNoPlugins = 16;

// Kinds of the plug-in records.
enum : int32_t {
	kDebugLogPluginMessage = 4,
	kDebugLogPluginCommand = 6,
	kDebugLogExternalCall = 7
};

// A record of a plug-in call: its number is the command's offset in the plug-in or the
// message code.
class VDebugLogPluginRecord : public VDebugLoggerInfo {
public:
	VDebugLogPluginRecord(int32_t inNumber, int32_t inKind, int32_t inPlugin)
		: VDebugLoggerInfo(inNumber, inKind)
		, fPlugin(inPlugin)
	{}
	const int32_t fPlugin;
};

class VDebugLogFile : public VDebugLogger {
public:
	// The log of the folder (made when missing); null when its file cannot be opened.
	static VDebugLogFile* Open(const ulmo::VString& inLogsFolder, int32_t inFlags);

	int32_t GetFlags() const { return fFlags.load(); }
	void SetFlags(int32_t inFlags) { fFlags.store(inFlags); }
	void GetFilePath(ulmo::VString& outPath) const;

	// Null for a command the list of logged commands leaves out; with flag 2 the record
	// carries the parameters' text.
	VDebugLoggerInfo* MakeCommandRecord(VDBLanguageContext* inContext, const CommandCallBlock& inBlock) override;
	void WriteStartRecord(VDebugLoggerInfo* inRecord) override;
	void WriteRecord(VDebugLoggerInfo* inRecord) override;

	// The text of one line (without its line end), as the flags give it (flag 4: tab-separated
	// fields), inElapsed milliseconds after the log began (now when negative).
	std::string FormatLine(const VDebugLoggerInfo& inRecord, bool inEnd, bool inDuration, int64_t inElapsed = -1) const;

protected:
	VDebugLogFile(const ulmo::VString& inLogsFolder, int32_t inFlags, ulmo::sLONG inNumber);
	// Writes a start still held back and remembers the file's number: the next log of the
	// process goes on in it.
	~VDebugLogFile() override;

private:
	void WriteLine(const VDebugLoggerInfo& inRecord, bool inEnd, bool inDuration);
	void RestrictFile();
	// Readable: sequence, milliseconds since the log began, process, task, depth, what the
	// record is, and with inDuration the call's duration.
	std::string FormatReadable(const VDebugLoggerInfo& inRecord, bool inEnd, bool inDuration, int64_t inElapsed) const;
	// Tab-separated: sequence, local time, process, task, depth, what or the start's sequence,
	// text, kind (negative at the end), form event, duration in microseconds.
	std::string FormatTabbed(const VDebugLoggerInfo& inRecord, bool inEnd, bool inDuration, int64_t inElapsed) const;

	mutable std::mutex fMutex;
	ulmo::VSplitableLogFile fFile;
	std::atomic<int32_t> fFlags;
	int64_t fStartNanoseconds;
	int64_t fStartWallMilliseconds; // local time of day when the log began, in ms
	int64_t fToMidnight; // ms from the log's start to the next local midnight
	int64_t fNextSequence = 1;
	ulmo::VRefPtr<VDebugLoggerInfo> fPending; // a start held back (flag 8)
};

// Database parameter 34: a non-zero value starts the log of the root (in the Logs folder
// given) or changes its flags; 0 stops it. False when the log could not start.
bool SetDebugLogFlags(VDBLanguageRoot* inRoot, const ulmo::VString& inLogsFolder, int32_t inFlags);
// The flags of the context's log; 0 while it is off.
int32_t GetDebugLogFlags(VDBLanguageContext* inContext);
// The full path of the file the context's log writes now; false (empty) while it is off.
bool GetDebugLogFilePath(VDBLanguageContext* inContext, ulmo::VString& outPath);

// The commands the log writes, process-wide (database parameter 80): a text of numbers
// separated by ";" keeps those, "all" every command again.
void SetLoggedCommands(const ulmo::VString& inText);
// The numbers joined by ";", or "all" while every command is logged.
void GetLoggedCommands(ulmo::VString& outText);
bool IsCommandLogged(int32_t inCommand);

// A method's run in the debug log, while it is on: its start as it is made, its end when it
// goes.
class StDebugLogMethod {
public:
	// With the log's flag 2 the record carries the method's parameters: inCount of them in the
	// frame's parameter cells (a handle of cells, $0 first, as calcblock::GetParameters gives it).
	StDebugLogMethod(VDBLanguageContext* inContext, const VCodeDescriptor* inDescriptor, LanguageValue** inParameters = nullptr, int32_t inCount = 0);
	~StDebugLogMethod();
	StDebugLogMethod(const StDebugLogMethod&) = delete;
	StDebugLogMethod& operator=(const StDebugLogMethod&) = delete;

private:
	VDBLanguageContext* fContext = nullptr; // null when nothing was logged
};

// Ends the call record on top of the context's stack of open records.
void LogCallEnd(VDBLanguageContext* inContext);

// A plug-in call in the debug log while it is on (flag 16 leaves plug-ins out): an offset of
// 0 or less a message of that code, else the plug-in's command at that offset (from 1), with
// its arguments under flag 2. Ended when it goes.
class StDebugLogPluginCall {
public:
	StDebugLogPluginCall(VDBLanguageContext* inContext, int32_t inPlugin, int32_t inOffset, const int32_t* inKinds = nullptr, VDataSource* const* inSources = nullptr, int32_t inCount = 0);
	~StDebugLogPluginCall();
	StDebugLogPluginCall(const StDebugLogPluginCall&) = delete;
	StDebugLogPluginCall& operator=(const StDebugLogPluginCall&) = delete;

private:
	VDBLanguageContext* fContext = nullptr; // null when the log is off
};

// A plug-in's call of the host (a callback's selector, or the host call's number,
// kQzPluginCallSetText ...) as an "externCall" entry of the context's debug log while it is on
// (flag 16 leaves it out); nothing for a plug-in number of 0 or less. True when an entry was
// pushed, which LogPluginCallEnd then ends.
bool LogPluginCallBegin(VDBLanguageContext* inContext, int32_t inPlugin, int32_t inNumber);
void LogPluginCallEnd(VDBLanguageContext* inContext);

// The same for the length of a scope.
class StDebugLogExternalCall {
public:
	StDebugLogExternalCall(VDBLanguageContext* inContext, int32_t inPlugin, int32_t inNumber);
	~StDebugLogExternalCall();
	StDebugLogExternalCall(const StDebugLogExternalCall&) = delete;
	StDebugLogExternalCall& operator=(const StDebugLogExternalCall&) = delete;

private:
	VDBLanguageContext* fContext = nullptr; // null when nothing was pushed
};
