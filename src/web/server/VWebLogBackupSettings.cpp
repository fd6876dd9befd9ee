/*
 * Converts the web log's backup schedule between the settings' texts and its own fields, and
 * translates log token names to numbers and back. Loading reads the mode first, because the mode
 * decides which other key is read and how its text is split into the fields. GetScheduleText
 * builds the same form of text again, and SaveToSettings stores it. The schedule fields are shared
 * between threads under fLock; ParseScheduleText takes no lock and relies on LoadFromSettings
 * holding it. The token functions use a constant table and need no lock.
 */
#include "web/server/VWebLogBackupSettings.h"

#include "database/application/VQzDatabase.h"
#include "platform/base/VValueBag.h"
#include "web/server/WebSettingsKeys.h"

#include <cstdlib>
#include <string>

using namespace ulmo;

namespace {

// The rows of kLogTokens stand in number order without gaps, because LogTokenName uses a token's
// number as the array index. Name slots left out of a row are null, and LogTokenFromName skips
// them.
struct LogTokenRow {
	sLONG fNumber;
	const char* fWritten;
	const char* fOtherNames[3];
};

// Each token's written name, then the other names read for it.
constexpr LogTokenRow kLogTokens[] = {
	{ 0, "DATE", {} },
	{ 1, "TIME", {} },
	{ 2, "HOST-NAME", {} },
	{ 3, "URL", {} },
	{ 4, "PATH_ARGS", { "path-args" } },
	{ 5, "SEARCH_ARGS", {} },
	{ 6, "METHOD", {} },
	{ 7, "CS-URI", {} },
	{ 8, "BYTES_SENT", { "bytes-sent" } },
	{ 9, "TIME-TAKEN", { "transfer_time", "transfer-time" } },
	{ 10, "AGENT", {} },
	{ 11, "USER", {} },
	{ 12, "REFERER", {} },
	{ 13, "CONNECTION_ID", { "connection-id" } },
	{ 14, "SC-STATUS", { "status" } },
	{ 15, "C-IP", {} },
	{ 16, "CS-CDNS", { "c-dns" } },
	{ 17, "CS-URI-STEM", {} },
	{ 18, "CS-URI-QUERY", {} },
	{ 19, "CS(HOST)", {} },
	{ 20, "CS(REFERER)", {} },
	{ 21, "CS(USER-AGENT)", {} },
	{ 22, "CS(COOKIE)", {} },
	{ 23, "CS-SIP", {} },
	{ 24, "BYTES_RECEIVED", { "bytes-received" } },
	{ 25, "RFC-931", {} },
	{ 26, "HTTP-REQUEST", {} },
};

// Only A to Z are folded, so the outcome does not depend on the locale. The sizes are compared
// first, which keeps the index valid for both texts in the loop.
bool IsLogTokenNameNoCase(const std::string& inA, const char* inB)
{
	std::string b(inB);
	if (inA.size() != b.size())
		return false;
	for (size_t i = 0; i < b.size(); ++i) {
		auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
		if (lower(inA[i]) != lower(b[i]))
			return false;
	}
	return true;
}

// Each piece is read by strtol, which stops at the first character that is no digit and gives 0
// when there is no number: "1;{0;0}" becomes 1, 0, 0.
std::vector<sLONG> SplitIntegers(const VString& inText)
{
	std::vector<sLONG> parts;
	std::string text = inText.ToUTF8();
	size_t start = 0;
	// With <= an empty piece after a last ";" still counts: "12;" gives 12 and 0, and an empty
	// text gives a single 0.
	while (start <= text.size()) {
		size_t end = text.find(';', start);
		std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
		parts.push_back(sLONG(std::strtol(part.c_str(), nullptr, 10)));
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	return parts;
}

// Null means that the mode has no schedule text; loading and saving both use this as their test.
const char* ScheduleKey(sLONG inMode)
{
	switch (inMode) {
		case VWebLogBackupSettings::kHourly: return "hourly";
		case VWebLogBackupSettings::kDaily: return "daily";
		case VWebLogBackupSettings::kWeekly: return "weekly";
		case VWebLogBackupSettings::kMonthly: return "monthly";
		default: return nullptr;
	}
}

// The standalone family's texts default to a schedule; the remote family's to nothing.
const char* ScheduleDefault(sLONG inMode, bool inRemote)
{
	if (inRemote)
		return "";
	switch (inMode) {
		case VWebLogBackupSettings::kHourly: return "12;0";
		case VWebLogBackupSettings::kDaily: return "7;0";
		// The braces do no harm here because "{0" is read as 0 anyway: the text means every 1, day
		// 0 at hour 0.
		case VWebLogBackupSettings::kWeekly: return "1;{0;0}";
		case VWebLogBackupSettings::kMonthly: return "1;1;0";
		default: return "";
	}
}

} // namespace

sLONG LogTokenFromName(const VString& inName)
{
	const std::string name = inName.ToUTF8();
	for (const LogTokenRow& row : kLogTokens) {
		if (IsLogTokenNameNoCase(name, row.fWritten))
			return row.fNumber;
		for (const char* other : row.fOtherNames)
			if (other && IsLogTokenNameNoCase(name, other))
				return row.fNumber;
	}
	return -1;
}

void LogTokenName(sLONG inToken, VString& outName)
{
	// The check protects the array index below; 26 is the number of the last row.
	if (inToken < 0 || inToken > 26) {
		outName = VString("UNKNWON");
		return;
	}
	outName = VString(kLogTokens[inToken].fWritten);
}

void VWebLogBackupSettings::Reset()
{
	StLocker<VCriticalSection> lock(fLock);
	fMode = kNoBackup;
	fSizeLimit = kDefaultSizeLimit;
	fEvery = 0;
	fAt = 0;
	fDays.clear();
}

// fMode must be set before the call, since it selects the form. Hourly and daily take two numbers:
// "7;0" gives every 7, at 0. Weekly and monthly take pairs after the first number: "1;1;0;15;3"
// gives every 1, day 1 at hour 0 and day 15 at hour 3. A text of fewer than two numbers changes
// nothing.
void VWebLogBackupSettings::ParseScheduleText(const VString& inText)
{
	std::vector<sLONG> parts = SplitIntegers(inText);
	if (parts.size() < 2)
		return;
	if (fMode == kHourly || fMode == kDaily) {
		fEvery = parts[0];
		fAt = parts[1];
		return;
	}
	fEvery = parts[0];
	// A last day without an hour is dropped, and a day named twice keeps its later hour.
	for (size_t i = 1; i + 1 < parts.size(); i += 2)
		fDays[parts[i]] = parts[i + 1];
}

void VWebLogBackupSettings::LoadFromSettings(const VValueBag* inSettings, const VQzDatabase* inDatabase, const VValueBag* inDefaults)
{
	const VQzDatabase* database = inDatabase ? inDatabase : VQzDatabase::GetHostDatabase();
	// Without any database the standalone family is read.
	const bool remote = database && database->IsApplicationRemote();
	StLocker<VCriticalSection> lock(fLock);
	// ParseScheduleText only adds days, so those of an earlier load have to go first.
	fDays.clear();
	fMode = websettings::ReadLong(inSettings, inDefaults, remote, "log/backup", "mode", sLONG(kNoBackup));
	if (fMode == kBySize)
		fSizeLimit = websettings::ReadLong(inSettings, inDefaults, remote, "log/backup", "size", kDefaultSizeLimit);
	if (const char* key = ScheduleKey(fMode)) {
		VString text = websettings::ReadString(inSettings, inDefaults, remote, "log/backup", key, ScheduleDefault(fMode, remote));
		if (!text.IsEmpty())
			ParseScheduleText(text);
	}
	// A limit of zero or less gives way to the default of 1048576.
	if (fMode == kBySize && fSizeLimit <= 0)
		fSizeLimit = kDefaultSizeLimit;
	// These two modes need at least one day entry. An empty text, or one such as "1", leaves none,
	// and the schedule is then switched off.
	if ((fMode == kWeekly || fMode == kMonthly) && fDays.empty())
		fMode = kNoBackup;
}

// The reverse of ParseScheduleText. The map keeps the days in ascending order, so the text does
// not depend on the order in which they were set.
VString VWebLogBackupSettings::GetScheduleText() const
{
	StLocker<VCriticalSection> lock(fLock);
	std::string text;
	if (fMode == kHourly || fMode == kDaily) {
		text = std::to_string(fEvery) + ";" + std::to_string(fAt);
	} else if (fMode == kWeekly || fMode == kMonthly) {
		text = std::to_string(fEvery);
		for (const auto& [day, hour] : fDays)
			text += ";" + std::to_string(day) + ";" + std::to_string(hour);
	}
	return VString(text.c_str());
}

void VWebLogBackupSettings::SaveToSettings(VValueBag* ioSettings, bool inStandalone, bool inInherit, const VValueBag* inDefaults) const
{
	if (!ioSettings)
		return;
	StLocker<VCriticalSection> lock(fLock);
	const bool remote = !inStandalone;
	auto storeLong = [&](const char* inName, sLONG inValue, sLONG inDefault) {
		// With null settings the read can only give the defaults' value or inDefault, which is the
		// value to inherit.
		if (inInherit && websettings::ReadLong(nullptr, inDefaults, remote, "log/backup", inName, inDefault) == inValue)
			return;
		websettings::WriteLong(ioSettings, remote, "log/backup", inName, inValue);
	};
	auto storeText = [&](const char* inName, const VString& inValue) {
		if (inInherit && websettings::ReadString(nullptr, inDefaults, remote, "log/backup", inName, "").EqualToStringRaw(inValue))
			return;
		websettings::WriteString(ioSettings, remote, "log/backup", inName, inValue);
	};
	storeLong("mode", fMode, kNoBackup);
	if (fMode == kBySize) {
		storeLong("size", fSizeLimit, kDefaultSizeLimit);
		return;
	}
	if (const char* key = ScheduleKey(fMode)) {
		// GetScheduleText takes fLock a second time on this thread, so the lock has to allow
		// re-entry.
		storeText(key, GetScheduleText());
		return;
	}
	// With no backup, a size of 0 and four empty texts are stored, so that no earlier schedule
	// stays beside the mode.
	storeLong("size", 0, kDefaultSizeLimit);
	for (sLONG mode : { kHourly, kDaily, kWeekly, kMonthly })
		storeText(ScheduleKey(mode), VString());
}

sLONG VWebLogBackupSettings::GetMode() const
{
	StLocker<VCriticalSection> lock(fLock);
	return fMode;
}

void VWebLogBackupSettings::SetMode(sLONG inMode)
{
	StLocker<VCriticalSection> lock(fLock);
	fMode = inMode;
}

sLONG VWebLogBackupSettings::GetSizeLimit() const
{
	StLocker<VCriticalSection> lock(fLock);
	return fSizeLimit;
}

void VWebLogBackupSettings::SetSizeLimit(sLONG inSize)
{
	StLocker<VCriticalSection> lock(fLock);
	fSizeLimit = inSize;
}

sLONG VWebLogBackupSettings::GetEvery() const
{
	StLocker<VCriticalSection> lock(fLock);
	return fEvery;
}

void VWebLogBackupSettings::SetEvery(sLONG inEvery)
{
	StLocker<VCriticalSection> lock(fLock);
	fEvery = inEvery;
}

sLONG VWebLogBackupSettings::GetAt() const
{
	StLocker<VCriticalSection> lock(fLock);
	return fAt;
}

void VWebLogBackupSettings::SetAt(sLONG inAt)
{
	StLocker<VCriticalSection> lock(fLock);
	fAt = inAt;
}

// The caller gets a copy, which it can walk through without holding the lock.
std::map<sLONG, sLONG> VWebLogBackupSettings::GetDays() const
{
	StLocker<VCriticalSection> lock(fLock);
	return fDays;
}

void VWebLogBackupSettings::SetDayHour(sLONG inDay, sLONG inHour)
{
	StLocker<VCriticalSection> lock(fLock);
	fDays[inDay] = inHour;
}

// Meant for weekdays: day 15 of a monthly table answers false even with an entry. GetDays gives
// such days.
bool VWebLogBackupSettings::HasBackupDay(sLONG inDay) const
{
	StLocker<VCriticalSection> lock(fLock);
	return inDay >= 0 && inDay <= 6 && fDays.count(inDay) != 0;
}

// 0 is also a real hour, midnight; HasBackupDay tells it from a missing entry.
sLONG VWebLogBackupSettings::GetBackupHour(sLONG inDay) const
{
	StLocker<VCriticalSection> lock(fLock);
	if (inDay < 0 || inDay > 6)
		return 0;
	auto found = fDays.find(inDay);
	return found == fDays.end() ? 0 : found->second;
}

// 0 can mean Sunday as well as a table without exactly one entry; GetDays tells the two apart.
sLONG VWebLogBackupSettings::GetSingleDay() const
{
	StLocker<VCriticalSection> lock(fLock);
	return fDays.size() == 1 ? fDays.begin()->first : 0;
}

sLONG VWebLogBackupSettings::GetSingleHour() const
{
	StLocker<VCriticalSection> lock(fLock);
	return fDays.size() == 1 ? fDays.begin()->second : 0;
}
