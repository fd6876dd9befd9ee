#pragma once

// The application event log: entries go to syslog, one call one entry. An entry's severity
// follows from the two top bits of its event code (0 success, 1 information, 2 warning, 3
// error); its text has every control character escaped first, so no text can split an entry
// in two or forge another. Tests install a sink of their own to read the entries back.

#include <cstdint>
#include <string>
#include <string_view>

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

// Null restores syslog. The sink stays the caller's.
void SetEventLogSink(IEventLogSink* inSink);
// The name entries are written under (the program's name until set).
void InstallEventLogger(const std::string& inSourceName);

EEventLogType GetEventLogType(uint32_t inCode);
// Backslash, C0 and C1 controls, DEL and the Unicode line and paragraph separators written as
// escapes ("\n", "\r", "\t", "\\", "\xHH", "\uHHHH"); the rest of the UTF-8 text unchanged.
std::string EscapeEventLogText(std::string_view inText);
void LogEvent(uint32_t inCode, std::string_view inText);

} // namespace ulmo
