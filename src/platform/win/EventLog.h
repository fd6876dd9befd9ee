#pragma once

// The application event log: entries go to syslog through the one process-wide logger
// (CLogger), one call one entry; without a logger nothing is written. An entry's severity
// follows from the two top bits of its event code (0 success, 1 information, 2 warning, 3
// error); its text has every control character escaped first, so no text can split an entry
// in two or forge another. Tests install a sink of their own to read the entries back.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ulmo {

enum EEventLogType : int {
	eEventLogSuccess = 0,
	eEventLogInformation = 4,
	eEventLogWarning = 2,
	eEventLogError = 1
};

class IEventLogSink {
public:
	virtual ~IEventLogSink() = default;
	// inText is already escaped.
	virtual void WriteEntry(EEventLogType inType, uint32_t inCode, const std::string& inText) = 0;
};

// Every entry goes to the sink, logger or not, while one is set; null restores the logger.
// The sink stays the caller's.
void SetEventLogSink(IEventLogSink* inSink);

// The source of the entries: syslog opened under the source name. syslog keeps one source a
// process, so the process-wide logger is the only one that opens it.
class CLogger {
public:
	CLogger() = default;
	explicit CLogger(const std::string& inSourceName);
	virtual ~CLogger();
	CLogger(const CLogger&) = delete;
	CLogger& operator=(const CLogger&) = delete;

	// 0, or -1 for an empty name (nothing opened).
	int32_t OpenSource(const std::string& inSourceName);
	void CloseSource();
	bool IsSourceOpen() const { return fOpen; }
	const std::string& GetSourceName() const { return fSourceName; }
	// One entry: the insertion strings joined by spaces, then the data in hexadecimal when
	// there is any; -1 when no source is open. The strings are escaped here.
	int32_t ReportEvent(EEventLogType inType, uint32_t inCode, size_t inDataSize, const void* inData, const std::vector<std::string>& inStrings);

private:
	std::string fSourceName; // syslog keeps the pointer: it lives as long as the source
	bool fOpen = false;
};

// Makes the process-wide logger (replacing one installed before) and opens its source. The
// message file is the Windows way of naming the texts of the codes: syslog gets the texts.
void InstallEventLogger(const std::string& inSourceName, const std::string& inMessageFile = std::string());
// Closes the source and destroys the logger; nothing without one.
void DeleteEventLogger();
// The process-wide logger, null until installed.
CLogger* GetEventLogger();

EEventLogType GetEventLogType(uint32_t inCode);
// Backslash, C0 and C1 controls, DEL and the Unicode line and paragraph separators written as
// escapes ("\n", "\r", "\t", "\\", "\xHH", "\uHHHH"); the rest of the UTF-8 text unchanged.
std::string EscapeEventLogText(std::string_view inText);
// An entry of the code's type (GetEventLogType) with the text as its one insertion string.
void LogEvent(uint32_t inCode, std::string_view inText);
// An entry of the type given, with data and insertion strings.
void LogEventEx(EEventLogType inType, uint32_t inCode, size_t inDataSize, const void* inData, const std::vector<std::string>& inStrings);

} // namespace ulmo
