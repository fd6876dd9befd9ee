#include "platform/win/EventLog.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <syslog.h>

namespace ulmo {

namespace {

std::atomic<IEventLogSink*> sSink{ nullptr };
std::mutex sSourceLock;
std::string sSourceName; // openlog keeps the pointer: the string lives as long as the program

int SyslogPriority(EEventLogType inType)
{
	switch (inType) {
		case eEventLogError: return LOG_ERR;
		case eEventLogWarning: return LOG_WARNING;
		case eEventLogInformation: return LOG_INFO;
		case eEventLogSuccess: return LOG_NOTICE;
	}
	return LOG_INFO;
}

void AppendHex(std::string& ioText, const char* inFormat, unsigned inValue)
{
	char buffer[16];
	std::snprintf(buffer, sizeof(buffer), inFormat, inValue);
	ioText += buffer;
}

} // namespace

void SetEventLogSink(IEventLogSink* inSink)
{
	sSink.store(inSink);
}

void InstallEventLogger(const std::string& inSourceName)
{
	std::lock_guard<std::mutex> lock(sSourceLock);
	closelog();
	sSourceName = inSourceName;
	openlog(sSourceName.empty() ? nullptr : sSourceName.c_str(), LOG_PID, LOG_USER);
}

EEventLogType GetEventLogType(uint32_t inCode)
{
	switch (inCode >> 30) {
		case 0: return eEventLogSuccess;
		case 1: return eEventLogInformation;
		case 2: return eEventLogWarning;
		default: return eEventLogError;
	}
}

std::string EscapeEventLogText(std::string_view inText)
{
	std::string escaped;
	escaped.reserve(inText.size());
	for (size_t i = 0; i < inText.size(); ++i) {
		unsigned char c = static_cast<unsigned char>(inText[i]);
		switch (c) {
			case '\\': escaped += "\\\\"; continue;
			case '\n': escaped += "\\n"; continue;
			case '\r': escaped += "\\r"; continue;
			case '\t': escaped += "\\t"; continue;
			default: break;
		}
		if (c < 0x20 || c == 0x7F) {
			AppendHex(escaped, "\\x%02X", c);
			continue;
		}
		// U+0080..U+009F are C2 80..C2 9F; U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
		if (c == 0xC2 && i + 1 < inText.size()) {
			unsigned char next = static_cast<unsigned char>(inText[i + 1]);
			if (next >= 0x80 && next <= 0x9F) {
				AppendHex(escaped, "\\u%04X", next);
				++i;
				continue;
			}
		}
		if (c == 0xE2 && i + 2 < inText.size() && static_cast<unsigned char>(inText[i + 1]) == 0x80) {
			unsigned char last = static_cast<unsigned char>(inText[i + 2]);
			if (last == 0xA8 || last == 0xA9) {
				AppendHex(escaped, "\\u%04X", 0x2000u + last - 0x80u);
				i += 2;
				continue;
			}
		}
		escaped += char(c);
	}
	return escaped;
}

void LogEvent(uint32_t inCode, std::string_view inText)
{
	EEventLogType type = GetEventLogType(inCode);
	std::string text = EscapeEventLogText(inText);
	if (IEventLogSink* sink = sSink.load()) {
		sink->WriteEntry(type, inCode, text);
		return;
	}
	syslog(SyslogPriority(type), "%s", text.c_str());
}

} // namespace ulmo
