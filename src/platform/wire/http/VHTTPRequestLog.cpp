#include "platform/wire/http/VHTTPRequestLog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace ulmo {

namespace {

// The W3C names of the tokens (0 to 26), as log readers know them.
const char* const kW3CNames[] = { "date", "time", "s-dns", "cs-uri", "path_args", "search_args", "cs-method", "cs-uri", "sc-bytes", "time-taken", "cs(User-Agent)", "cs-username", "cs(Referer)", "connection-id", "sc-status", "c-ip", "c-dns", "cs-uri-stem", "cs-uri-query", "cs(Host)", "cs(Referer)", "cs(User-Agent)", "cs(Cookie)", "s-ip", "cs-bytes", "rfc-931", "cs-request" };

// A field holds no separator: spaces become "+" (W3C), tabs and line ends a space; empty is "-".
std::string Field(const std::string& inValue, bool inTabs)
{
	if (inValue.empty())
		return "-";
	std::string out;
	for (char c : inValue) {
		if (c == '\r' || c == '\n' || c == '\t')
			out += inTabs ? ' ' : '+';
		else if (c == ' ' && !inTabs)
			out += '+';
		else
			out += c;
	}
	return out;
}

std::string Quoted(const std::string& inValue)
{
	std::string out = "\"";
	for (char c : inValue) {
		if (c == '"' || c == '\\')
			out += '\\';
		out += (c == '\r' || c == '\n') ? ' ' : c;
	}
	return out + "\"";
}

std::string TokenValue(sLONG inToken, const VHTTPRequestLogEntry& inEntry)
{
	std::tm utc{};
	gmtime_r(&inEntry.fTime, &utc);
	char text[32];
	switch (inToken) {
		case 0: std::strftime(text, sizeof(text), "%Y-%m-%d", &utc); return text;
		case 1: std::strftime(text, sizeof(text), "%H:%M:%S", &utc); return text;
		case 2: return inEntry.fHost;
		case 3:
		case 7: return inEntry.fTarget;
		case 4: return inEntry.fPath;
		case 5: return inEntry.fQuery;
		case 6: return inEntry.fMethod;
		case 8: return std::to_string(inEntry.fBytesSent);
		case 9: return std::to_string(inEntry.fMilliseconds);
		case 10:
		case 21: return inEntry.fUserAgent;
		case 11: return inEntry.fUser;
		case 12:
		case 20: return inEntry.fReferer;
		case 13: return inEntry.fConnection;
		case 14: return std::to_string(inEntry.fStatus);
		case 15:
		case 16: return inEntry.fClientIP;
		case 17: return inEntry.fPath;
		case 18: return inEntry.fQuery;
		case 19: return inEntry.fHost;
		case 22: return inEntry.fCookie;
		case 23: return inEntry.fServerIP;
		case 24: return std::to_string(inEntry.fBytesReceived);
		case 25: return {};
		case 26: return inEntry.fMethod + " " + inEntry.fTarget + " " + inEntry.fVersion;
		default: return {};
	}
}

} // namespace

VHTTPRequestLog::~VHTTPRequestLog() { Close(); }

void VHTTPRequestLog::Close()
{
	std::lock_guard<std::mutex> lock(fLock);
	if (fFile)
		std::fclose(fFile);
	fFile = nullptr;
	fPath.clear();
}

std::string VHTTPRequestLog::FormatDirectives(int inFormat, const std::vector<sLONG>& inTokens)
{
	if (inFormat != 3 && inFormat != 4)
		return {};
	std::string fields = "#Fields:";
	for (sLONG token : inTokens)
		if (token >= 0 && token <= 26)
			fields += std::string(" ") + kW3CNames[token];
	return "#Version: 1.0\n" + fields + "\n";
}

std::string VHTTPRequestLog::FormatLine(int inFormat, const std::vector<sLONG>& inTokens, const VHTTPRequestLogEntry& inEntry)
{
	if (inFormat == 1 || inFormat == 2) {
		std::tm utc{};
		gmtime_r(&inEntry.fTime, &utc);
		char when[40];
		std::strftime(when, sizeof(when), "[%d/%b/%Y:%H:%M:%S +0000]", &utc);
		std::string line = Field(inEntry.fClientIP, true) + " - " + Field(inEntry.fUser, false) + " " + when + " " + Quoted(inEntry.fMethod + " " + inEntry.fTarget + " " + inEntry.fVersion) + " " + std::to_string(inEntry.fStatus) + " " + std::to_string(inEntry.fBytesSent);
		if (inFormat == 2)
			line += " " + Quoted(inEntry.fReferer) + " " + Quoted(inEntry.fUserAgent);
		return line;
	}
	if (inFormat != 3 && inFormat != 4)
		return {};
	std::string line;
	for (sLONG token : inTokens) {
		if (token < 0 || token > 26)
			continue;
		if (!line.empty())
			line += inFormat == 4 ? '\t' : ' ';
		line += Field(TokenValue(token, inEntry), inFormat == 4);
	}
	return line;
}

std::time_t VHTTPRequestLog::NextScheduledBackup(const VHTTPLogBackup& inBackup, std::time_t inAfter)
{
	if (inBackup.fMode < 2 || inBackup.fMode > 5 || inBackup.fEvery <= 0)
		return 0;
	if ((inBackup.fMode == 4 || inBackup.fMode == 5) && inBackup.fDays.empty())
		return 0;
	std::tm local{};
	localtime_r(&inAfter, &local);
	local.tm_min = 0;
	local.tm_sec = 0;
	// Days, weeks and months counted from a fixed local origin, so that "every n" keeps its
	// rhythm across restarts: 1970-01-04 was a Sunday.
	auto dayNumber = [](const std::tm& inTime) {
		std::tm noon = inTime;
		noon.tm_hour = 12;
		noon.tm_isdst = -1;
		return long((timegm(&noon) - 3 * 86400) / 86400);
	};
	for (int step = 1; step <= 2 * 366 * 24; ++step) {
		std::tm candidate = local;
		candidate.tm_hour += step;
		candidate.tm_isdst = -1;
		const std::time_t when = std::mktime(&candidate); // normalizes the fields
		if (when <= inAfter)
			continue;
		const int hour = candidate.tm_hour;
		bool due = false;
		switch (inBackup.fMode) {
			case 2: due = hour >= inBackup.fAt && (hour - inBackup.fAt) % inBackup.fEvery == 0; break;
			case 3: due = hour == inBackup.fAt && dayNumber(candidate) % inBackup.fEvery == 0; break;
			case 4: {
				auto day = inBackup.fDays.find(candidate.tm_wday);
				due = day != inBackup.fDays.end() && day->second == hour && (dayNumber(candidate) / 7) % inBackup.fEvery == 0;
				break;
			}
			case 5: {
				auto day = inBackup.fDays.find(candidate.tm_mday);
				due = day != inBackup.fDays.end() && day->second == hour && ((candidate.tm_year + 1900) * 12 + candidate.tm_mon) % inBackup.fEvery == 0;
				break;
			}
		}
		if (due)
			return when;
	}
	return 0;
}

void VHTTPRequestLog::BackUp(const std::string& inFolder, const std::string& inFileName, const VHTTPLogBackup& inBackup, std::time_t inNow)
{
	namespace fs = std::filesystem;
	if (fFile) {
		std::fclose(fFile);
		fFile = nullptr;
	}
	const fs::path file(inFileName);
	const std::string stem = file.stem().string() + "_";
	const std::string extension = file.extension().string();
	std::tm local{};
	localtime_r(&inNow, &local);
	char stamp[32];
	std::strftime(stamp, sizeof(stamp), "%Y%m%d_%H%M%S", &local);
	std::error_code ec;
	fs::path target = fs::path(inFolder) / (stem + stamp + extension);
	// Backups of one second are numbered on three digits, so that names still sort as times.
	for (int i = 2; fs::exists(target, ec); ++i) {
		char number[16];
		std::snprintf(number, sizeof(number), "_%03d", i);
		target = fs::path(inFolder) / (stem + stamp + number + extension);
	}
	fs::rename(fs::path(inFolder) / inFileName, target, ec);
	if (inBackup.fFilesToKeep <= 0)
		return;
	// The backups' names sort as their times.
	std::vector<std::string> backups;
	for (const fs::directory_entry& item : fs::directory_iterator(inFolder, ec)) {
		const std::string name = item.path().filename().string();
		if (item.is_regular_file(ec) && name.size() > stem.size() + extension.size() && name.rfind(stem, 0) == 0 && name.compare(name.size() - extension.size(), extension.size(), extension) == 0 && std::isdigit(static_cast<unsigned char>(name[stem.size()])))
			backups.push_back(item.path().string());
	}
	std::sort(backups.begin(), backups.end());
	for (size_t i = 0; i + size_t(inBackup.fFilesToKeep) < backups.size(); ++i)
		fs::remove(backups[i], ec);
}

bool VHTTPRequestLog::Write(const std::string& inFolder, const std::string& inFileName, int inFormat, const std::vector<sLONG>& inTokens, const VHTTPLogBackup& inBackup, const VHTTPRequestLogEntry& inEntry)
{
	if (inFormat < 1 || inFormat > 4 || inFolder.empty() || inFileName.empty())
		return false;
	namespace fs = std::filesystem;
	const std::string path = (fs::path(inFolder) / inFileName).string();
	std::lock_guard<std::mutex> lock(fLock);
	if (inBackup.fMode == 1 && inBackup.fSizeLimit > 0) {
		std::error_code ec;
		const auto size = fs::file_size(path, ec);
		if (!ec && size >= std::uintmax_t(inBackup.fSizeLimit))
			BackUp(inFolder, inFileName, inBackup, inEntry.fTime);
	} else if (inBackup.fMode >= 2 && inBackup.fMode <= 5) {
		std::error_code ec;
		const bool exists = fs::exists(path, ec) && fs::file_size(path, ec) > 0;
		if (path != fSchedulePath || inBackup.fMode != fScheduleMode || inBackup.fEvery != fScheduleEvery || inBackup.fAt != fScheduleAt || inBackup.fDays != fScheduleDays) {
			// The schedule runs from the file's last write: an instant passed while the server
			// was stopped still backs the file up at the first request.
			std::time_t since = inEntry.fTime;
			if (exists) {
				struct stat info {};
				if (::stat(path.c_str(), &info) == 0 && info.st_mtime < since)
					since = info.st_mtime;
			}
			fSchedulePath = path;
			fScheduleMode = inBackup.fMode;
			fScheduleEvery = inBackup.fEvery;
			fScheduleAt = inBackup.fAt;
			fScheduleDays = inBackup.fDays;
			fNextBackup = NextScheduledBackup(inBackup, since);
		}
		if (fNextBackup != 0 && inEntry.fTime >= fNextBackup) {
			if (exists)
				BackUp(inFolder, inFileName, inBackup, inEntry.fTime);
			fNextBackup = NextScheduledBackup(inBackup, inEntry.fTime);
		}
	}
	if (fFile && (path != fPath || inFormat != fFormat || inTokens != fTokens)) {
		std::fclose(fFile);
		fFile = nullptr;
	}
	if (!fFile) {
		std::error_code ec;
		fs::create_directories(inFolder, ec);
		const bool fresh = !fs::exists(path, ec) || fs::file_size(path, ec) == 0;
		fFile = std::fopen(path.c_str(), "a");
		if (!fFile)
			return false;
		fPath = path;
		fFormat = inFormat;
		fTokens = inTokens;
		// A new file begins with the directives.
		if (fresh) {
			const std::string directives = FormatDirectives(inFormat, inTokens);
			std::fwrite(directives.data(), 1, directives.size(), fFile);
		}
	}
	const std::string line = FormatLine(inFormat, inTokens, inEntry) + "\n";
	const bool written = std::fwrite(line.data(), 1, line.size(), fFile) == line.size();
	std::fflush(fFile);
	return written;
}

} // namespace ulmo
