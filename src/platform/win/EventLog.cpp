#include "platform/win/EventLog.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <syslog.h>

namespace ulmo {

namespace {

std::atomic<IEventLogSink*> sSink{ nullptr };
std::mutex sLoggerLock;
CLogger* sLogger = nullptr; // under the lock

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

CLogger::CLogger(const std::string& inSourceName)
{
	(void)OpenSource(inSourceName);
}

CLogger::~CLogger()
{
	CloseSource();
}

int32_t CLogger::OpenSource(const std::string& inSourceName)
{
	CloseSource();
	if (inSourceName.empty())
		return -1;
	fSourceName = inSourceName;
	openlog(fSourceName.c_str(), LOG_PID, LOG_USER);
	fOpen = true;
	return 0;
}

void CLogger::CloseSource()
{
	if (!fOpen)
		return;
	closelog();
	fOpen = false;
}

int32_t CLogger::ReportEvent(EEventLogType inType, uint32_t, size_t inDataSize, const void* inData, const std::vector<std::string>& inStrings)
{
	if (!fOpen)
		return -1;
	std::string text;
	for (const std::string& inserted : inStrings) {
		if (!text.empty())
			text += ' ';
		text += EscapeEventLogText(inserted);
	}
	if (inDataSize > 0 && inData) {
		text += text.empty() ? "[" : " [";
		const unsigned char* bytes = static_cast<const unsigned char*>(inData);
		for (size_t i = 0; i < inDataSize; ++i)
			AppendHex(text, "%02X", bytes[i]);
		text += ']';
	}
	syslog(SyslogPriority(inType), "%s", text.c_str());
	return 0;
}

void InstallEventLogger(const std::string& inSourceName, const std::string&)
{
	std::lock_guard<std::mutex> lock(sLoggerLock);
	delete sLogger;
	sLogger = new CLogger(inSourceName);
}

void DeleteEventLogger()
{
	std::lock_guard<std::mutex> lock(sLoggerLock);
	delete sLogger;
	sLogger = nullptr;
}

CLogger* GetEventLogger()
{
	std::lock_guard<std::mutex> lock(sLoggerLock);
	return sLogger;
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
	LogEventEx(GetEventLogType(inCode), inCode, 0, nullptr, { std::string(inText) });
}

void LogEventEx(EEventLogType inType, uint32_t inCode, size_t inDataSize, const void* inData, const std::vector<std::string>& inStrings)
{
	if (IEventLogSink* sink = sSink.load()) {
		std::string text;
		for (const std::string& inserted : inStrings) {
			if (!text.empty())
				text += ' ';
			text += EscapeEventLogText(inserted);
		}
		sink->WriteEntry(inType, inCode, text);
		return;
	}
	std::lock_guard<std::mutex> lock(sLoggerLock);
	if (sLogger)
		(void)sLogger->ReportEvent(inType, inCode, inDataSize, inData, inStrings);
}

} // namespace ulmo
