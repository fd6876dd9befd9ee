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
class VDBLanguageRoot;

// Flag bits of the log (database parameter 34's value).
constexpr int32_t kDebugLogHoldStarts = 8;

class VDebugLogFile : public VDebugLogger {
public:
	// The log of the folder (made when missing); null when its file cannot be opened.
	static VDebugLogFile* Open(const ulmo::VString& inLogsFolder, int32_t inFlags);

	int32_t GetFlags() const { return fFlags.load(); }
	void SetFlags(int32_t inFlags) { fFlags.store(inFlags); }
	void GetFilePath(ulmo::VString& outPath) const;

	void WriteStartRecord(VDebugLoggerInfo* inRecord) override;
	void WriteRecord(VDebugLoggerInfo* inRecord) override;

	// The text of one line (without its line end): sequence, milliseconds since the log began,
	// process, task, depth, what the record is, and with inDuration the call's duration.
	std::string FormatLine(const VDebugLoggerInfo& inRecord, bool inEnd, bool inDuration) const;

protected:
	VDebugLogFile(const ulmo::VString& inLogsFolder, int32_t inFlags, ulmo::sLONG inNumber);
	// Writes a start still held back and remembers the file's number: the next log of the
	// process goes on in it.
	~VDebugLogFile() override;

private:
	void WriteLine(const VDebugLoggerInfo& inRecord, bool inEnd, bool inDuration);
	void RestrictFile();

	mutable std::mutex fMutex;
	ulmo::VSplitableLogFile fFile;
	std::atomic<int32_t> fFlags;
	int64_t fStartNanoseconds;
	int64_t fNextSequence = 1;
	ulmo::VRefPtr<VDebugLoggerInfo> fPending; // a start held back (flag 8)
};

// Database parameter 34: a non-zero value starts the log of the root (in the Logs folder
// given) or changes its flags; 0 stops it. False when the log could not start.
bool SetDebugLogFlags(VDBLanguageRoot* inRoot, const ulmo::VString& inLogsFolder, int32_t inFlags);
// The flags of the context's log; 0 while it is off.
int32_t GetDebugLogFlags(VDBLanguageContext* inContext);

// A method's run in the debug log, while it is on: its start as it is made, its end when it
// goes.
class StDebugLogMethod {
public:
	StDebugLogMethod(VDBLanguageContext* inContext, const VCodeDescriptor* inDescriptor);
	~StDebugLogMethod();
	StDebugLogMethod(const StDebugLogMethod&) = delete;
	StDebugLogMethod& operator=(const StDebugLogMethod&) = delete;

private:
	VDBLanguageContext* fContext = nullptr; // null when nothing was logged
};

// Ends the call record on top of the context's stack of open records.
void LogCallEnd(VDBLanguageContext* inContext);
