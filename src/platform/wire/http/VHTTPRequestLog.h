#pragma once

// The request log of a project: one line per answered request in the file of the log folder,
// in the format the settings name: 1 the common log format, 2 the combined one, 3 the W3C
// extended format (its Version and Fields directives first, the fields separated by spaces),
// 4 the same fields separated by tabs. Lines of any request worker are written whole, in turn.

#include "platform/base/VString.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ulmo {

// What one line is made of.
struct VHTTPRequestLogEntry {
	std::time_t fTime = 0;
	long fMilliseconds = 0; // taken to answer
	std::string fClientIP, fServerIP, fMethod, fTarget, fPath, fQuery, fVersion, fUser, fConnection;
	std::string fHost, fReferer, fUserAgent, fCookie;
	int fStatus = 0;
	size_t fBytesSent = 0, fBytesReceived = 0;
};

// When the log is backed up: mode 1 once the file holds the size limit (in bytes); on a
// schedule of local times, at the first request after one of them: mode 2 at the hours from
// fAt on, every fEvery hours of each day; mode 3 at hour fAt of every fEvery-th day; mode 4
// on the weekdays of fDays (0 Sunday) at their hours, every fEvery-th week; mode 5 on the
// day of the month of fDays at its hour, every fEvery-th month. The number of backups kept
// (0: all of them).
struct VHTTPLogBackup {
	sLONG fMode = 0;
	sLONG fSizeLimit = 1048576;
	sLONG fEvery = 0;
	sLONG fAt = 0;
	std::map<sLONG, sLONG> fDays;
	sLONG fFilesToKeep = 0;
};

class VHTTPRequestLog {
public:
	~VHTTPRequestLog();
	// Appends the entry's line to inFolder/inFileName (made with its folder when missing);
	// false when the file cannot be written. Formats outside 1 to 4 write nothing. A file that
	// reached the backup size is first renamed NAME_YYYYMMDD_HHMMSS[_NNN].EXT, the oldest
	// backups beyond those kept are deleted, and a new file is begun.
	bool Write(const std::string& inFolder, const std::string& inFileName, int inFormat, const std::vector<sLONG>& inTokens, const VHTTPLogBackup& inBackup, const VHTTPRequestLogEntry& inEntry);
	void Close();

	// The line of the entry, without its end of line.
	static std::string FormatLine(int inFormat, const std::vector<sLONG>& inTokens, const VHTTPRequestLogEntry& inEntry);
	// "#Version: 1.0" and "#Fields: ..." lines (formats 3 and 4), each with its end of line.
	static std::string FormatDirectives(int inFormat, const std::vector<sLONG>& inTokens);
	// The first scheduled instant after inAfter (whole local hours); 0 without a schedule
	// (modes 0 and 1, every 0 or less, or none within two years).
	static std::time_t NextScheduledBackup(const VHTTPLogBackup& inBackup, std::time_t inAfter);

private:
	void BackUp(const std::string& inFolder, const std::string& inFileName, const VHTTPLogBackup& inBackup, std::time_t inNow);

	std::mutex fLock;
	std::FILE* fFile = nullptr;
	std::string fPath;
	int fFormat = 0;
	std::vector<sLONG> fTokens;
	// The schedule's next instant, for the schedule and file it was computed for.
	std::time_t fNextBackup = 0;
	std::string fSchedulePath;
	sLONG fScheduleMode = 0, fScheduleEvery = 0, fScheduleAt = 0;
	std::map<sLONG, sLONG> fScheduleDays;
};

} // namespace ulmo
