#pragma once

// The request log of a project: one line per answered request in the file of the log folder,
// in the format the settings name: 1 the common log format, 2 the combined one, 3 the W3C
// extended format (its Version and Fields directives first, the fields separated by spaces),
// 4 the same fields separated by tabs. Lines of any request worker are written whole, in turn.

#include "platform/base/VString.h"

#include <cstdio>
#include <ctime>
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

class VHTTPRequestLog {
public:
	~VHTTPRequestLog();
	// Appends the entry's line to inFolder/inFileName (made with its folder when missing);
	// false when the file cannot be written. Formats outside 1 to 4 write nothing.
	bool Write(const std::string& inFolder, const std::string& inFileName, int inFormat, const std::vector<sLONG>& inTokens, const VHTTPRequestLogEntry& inEntry);
	void Close();

	// The line of the entry, without its end of line.
	static std::string FormatLine(int inFormat, const std::vector<sLONG>& inTokens, const VHTTPRequestLogEntry& inEntry);
	// "#Version: 1.0" and "#Fields: ..." lines (formats 3 and 4), each with its end of line.
	static std::string FormatDirectives(int inFormat, const std::vector<sLONG>& inTokens);

private:
	std::mutex fLock;
	std::FILE* fFile = nullptr;
	std::string fPath;
	int fFormat = 0;
	std::vector<sLONG> fTokens;
};

} // namespace ulmo
