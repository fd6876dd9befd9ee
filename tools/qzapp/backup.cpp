// qzapp backup settings APP.QzB [DATA] [--set KEY=VALUE ...] [--save]: the backup settings of
//   "Backup.xml" beside the structure as JSON, changed and saved when asked.
// qzapp backup next APP.QzB --now TIME [--failed N]: the next backup time by those settings
//   and whether one is due at TIME ("YYYY-MM-DD HH:MM", local).
// qzapp backup journal APP.QzB [DATA] [--next PATH | --clear]: the journal file the data file
//   uses or will use, and its state (1 pending, 0 in use, -1 none).

#include "QzAppBuild.h"

#include "backup/run/JournalFileSettings.h"
#include "backup/run/VBackupPref.h"
#include "backup/run/VBackupScheduler.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONWriter.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

std::string Absolute(const std::string& inPath)
{
	std::error_code ec;
	return fs::absolute(inPath, ec).lexically_normal().string();
}

std::string DefaultData(const std::string& inStructure)
{
	return fs::path(inStructure).replace_extension("QzD").string();
}

bool ParseLocalTime(const std::string& inText, VTime& outTime)
{
	int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
	const int read = std::sscanf(inText.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
	return read >= 5 && outTime.FromLocalTime(y, mo, d, h, mi, s);
}

std::string TimeText(const VTime& inTime)
{
	if (inTime.IsNull())
		return "";
	sWORD y, mo, d, h, mi, s, ms;
	inTime.GetLocalTime(y, mo, d, h, mi, s, ms);
	char text[64];
	std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", int(y), int(mo), int(d), int(h), int(mi), int(s));
	return text;
}

// The settings a command line may change, by name: each takes a number (times in seconds).
const std::map<std::string, std::function<void(VBackupSettings&, sLONG)>>& Setters()
{
	static const std::map<std::string, std::function<void(VBackupSettings&, sLONG)>> setters = {
		{ "compression", &VBackupSettings::SetCompression },
		{ "redundancy", &VBackupSettings::SetRedundancy },
		{ "interlacing", &VBackupSettings::SetInterlacing },
		{ "segment_size", &VBackupSettings::SetSegmentSize },
		{ "set_number", &VBackupSettings::SetSetNumber },
		{ "frequency", &VBackupSettings::SetFrequency },
		{ "hourly_every", &VBackupSettings::SetHourlyEvery },
		{ "hourly_start", &VBackupSettings::SetHourlyStart },
		{ "daily_every", &VBackupSettings::SetDailyEvery },
		{ "daily_time", &VBackupSettings::SetDailyTime },
		{ "weekly_every", &VBackupSettings::SetWeeklyEvery },
		{ "monthly_every", &VBackupSettings::SetMonthlyEvery },
		{ "monthly_day", &VBackupSettings::SetMonthlyDay },
		{ "monthly_time", &VBackupSettings::SetMonthlyTime },
		{ "retry_delay", &VBackupSettings::SetRetryDelaySeconds },
		{ "retry_count", &VBackupSettings::SetRetryCountBeforeAbort },
		{ "retry_at_next_date", &VBackupSettings::SetRetryAtNextScheduledDate },
		{ "weekly_day", [](VBackupSettings& s, sLONG inDay) { s.SetSingleWeeklyDay(inDay, s.GetWeekdayTime(inDay)); } },
	};
	return setters;
}

void PrintSettings(const VBackupPref& inPref)
{
	const VBackupSettings& s = inPref.GetSettings();
	auto text = [](const VString& inText) {
		VString quoted;
		VJSONWriter::QuoteString(inText, quoted);
		return quoted.ToUTF8();
	};
	std::string weekdays;
	for (sLONG day = 0; day < 7; ++day)
		weekdays += std::string(weekdays.empty() ? "" : ",") + (s.IsWeekdaySaved(day) ? std::to_string(s.GetWeekdayTime(day)) : "null");
	std::string attached;
	for (const VString& file : s.GetAttachedFiles())
		attached += (attached.empty() ? "" : ",") + text(file);
	std::printf("{\"compression\":%d,\"redundancy\":%d,\"interlacing\":%d,\"segment_size\":%d,\"set_number_enabled\":%s,\"set_number\":%d,"
				"\"frequency\":%d,\"hourly_every\":%d,\"hourly_start\":%d,\"daily_every\":%d,\"daily_time\":%d,\"weekly_every\":%d,"
				"\"weekdays\":[%s],\"monthly_every\":%d,\"monthly_day\":%d,\"monthly_time\":%d,\"retry_delay\":%d,\"retry_count\":%d,"
				"\"retry_at_next_date\":%s,\"abort_if_fails\":%s,\"destination\":%s,\"attached_files\":[%s],\"last_backup_path\":%s,"
				"\"last_backup_time\":\"%s\",\"current_backup_set\":%d}\n",
		int(s.GetCompression()), int(s.GetRedundancy()), int(s.GetInterlacing()), int(s.GetSegmentSize()), s.GetSetNumberEnabled() ? "true" : "false", int(s.GetSetNumber()),
		int(s.GetFrequency()), int(s.GetHourlyEvery()), int(s.GetHourlyStart()), int(s.GetDailyEvery()), int(s.GetDailyTime()), int(s.GetWeeklyEvery()),
		weekdays.c_str(), int(s.GetMonthlyEvery()), int(s.GetMonthlyDay()), int(s.GetMonthlyTime()), int(s.GetRetryDelaySeconds()), int(s.GetRetryCountBeforeAbort()),
		s.GetRetryAtNextScheduledDate() ? "true" : "false", s.GetAbortIfBackupFails() ? "true" : "false", text(s.GetDestinationFolder()).c_str(), attached.c_str(),
		text(s.GetLastBackupPath()).c_str(), TimeText(s.GetLastBackupTime()).c_str(), int(s.GetCurrentBackupSet()));
}

int Settings(const std::vector<std::string>& inArgs)
{
	std::vector<std::string> places;
	std::vector<std::pair<std::string, std::string>> changes;
	bool save = false;
	for (size_t i = 0; i < inArgs.size(); ++i) {
		if (inArgs[i] == "--save") {
			save = true;
		} else if (inArgs[i] == "--set" && i + 1 < inArgs.size()) {
			const std::string& change = inArgs[++i];
			const size_t equal = change.find('=');
			if (equal == std::string::npos)
				return qzapp::Fail("--set takes KEY=VALUE: " + change);
			changes.emplace_back(change.substr(0, equal), change.substr(equal + 1));
		} else {
			places.push_back(inArgs[i]);
		}
	}
	if (places.empty() || places.size() > 2) {
		std::fputs("usage: qzapp backup settings APP.QzB [DATA] [--set KEY=VALUE ...] [--save]\n", stderr);
		return 2;
	}
	const std::string structure = Absolute(places[0]);
	VBackupPref pref(VFilePath(VString(structure.c_str())), VString(Absolute(places.size() > 1 ? places[1] : DefaultData(structure)).c_str()));
	if (VError err = pref.Load(false); err != VE_OK)
		return qzapp::Fail("cannot read the backup settings (" + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")");
	if (!pref.GetLastReadError().IsEmpty())
		return qzapp::Fail(pref.GetSettingsFilePath().GetNativePath() + "\r\n" + pref.GetLastReadError().ToUTF8());
	for (const auto& [key, value] : changes) {
		auto setter = Setters().find(key);
		char* end = nullptr;
		const long number = std::strtol(value.c_str(), &end, 10);
		if (key == "destination") {
			if (!pref.SetDestinationFolder(VString(Absolute(value).c_str())))
				return qzapp::Fail("no folder " + value);
		} else if (setter == Setters().end() || value.empty() || *end != '\0') {
			return qzapp::Fail("unknown setting or value: " + key + "=" + value);
		} else {
			setter->second(pref.GetSettings(), sLONG(number));
		}
	}
	if (save) {
		if (VError err = pref.Save(nullptr, false); err != VE_OK)
			return qzapp::Fail("cannot save " + pref.GetSettingsFilePath().GetNativePath() + " (" + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")");
	}
	PrintSettings(pref);
	return 0;
}

VTime gNow;
VTime CommandNow()
{
	return gNow;
}

int Next(const std::vector<std::string>& inArgs)
{
	std::string structure;
	sLONG failed = 0;
	bool hasNow = false;
	for (size_t i = 0; i < inArgs.size(); ++i) {
		if (inArgs[i] == "--now" && i + 1 < inArgs.size())
			hasNow = ParseLocalTime(inArgs[++i], gNow);
		else if (inArgs[i] == "--failed" && i + 1 < inArgs.size())
			failed = sLONG(std::atoi(inArgs[++i].c_str()));
		else
			structure = inArgs[i];
	}
	if (structure.empty() || !hasNow) {
		std::fputs("usage: qzapp backup next APP.QzB --now \"YYYY-MM-DD HH:MM\" [--failed N]\n", stderr);
		return 2;
	}
	structure = Absolute(structure);
	VBackupPref pref(VFilePath(VString(structure.c_str())), VString(DefaultData(structure).c_str()));
	if (VError err = pref.Load(false); err != VE_OK)
		return qzapp::Fail("cannot read the backup settings (" + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")");
	VBackupScheduler scheduler(&pref.GetSettings());
	scheduler.SetClock(CommandNow);
	scheduler.Start();
	scheduler.SetFailedAttemptCount(failed);
	VTime next;
	scheduler.GetNextBackupTime(next);
	std::printf("next\t%s\ndue\t%s\n", next.IsNull() ? "never" : TimeText(next).c_str(), scheduler.IsBackupDue() ? "yes" : "no");
	return 0;
}

int Journal(const std::vector<std::string>& inArgs)
{
	std::vector<std::string> places;
	std::string next;
	bool clear = false;
	for (size_t i = 0; i < inArgs.size(); ++i) {
		if (inArgs[i] == "--next" && i + 1 < inArgs.size())
			next = inArgs[++i];
		else if (inArgs[i] == "--clear")
			clear = true;
		else
			places.push_back(inArgs[i]);
	}
	if (places.empty() || places.size() > 2 || (clear && !next.empty())) {
		std::fputs("usage: qzapp backup journal APP.QzB [DATA] [--next PATH | --clear]\n", stderr);
		return 2;
	}
	const std::string structure = Absolute(places[0]);
	const std::string data = Absolute(places.size() > 1 ? places[1] : DefaultData(structure));
	VRefPtr<CDBQzManager> manager;
	manager.Adopt(CDBQzManager::RetainManager());
	CDBQzDatabase* raw = nullptr;
	if (manager->OpenDatabase(structure, data, &raw) != VE_OK || !raw)
		return qzapp::Fail("cannot open " + structure + " with " + data);
	VRefPtr<CDBQzDatabase> base;
	base.Adopt(raw);
	VError err = VE_OK;
	if (clear)
		err = ClearNextJournalPath(base.Get());
	else if (!next.empty())
		err = ChangeNextJournalPath(base.Get(), VString(Absolute(next).c_str()));
	VString path;
	sLONG state = -1;
	GetJournalFilePath(base.Get(), path, state);
	base->Close();
	if (err != VE_OK)
		return qzapp::Fail("cannot change the next journal (" + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")");
	std::printf("%s\t%d\n", path.ToUTF8().c_str(), int(state));
	return 0;
}

} // namespace

int CommandBackup(const std::vector<std::string>& inArgs)
{
	StErrorContextInstaller errors(false);
	const std::string verb = inArgs.empty() ? std::string() : inArgs[0];
	const std::vector<std::string> rest(inArgs.begin() + (inArgs.empty() ? 0 : 1), inArgs.end());
	if (verb == "settings")
		return Settings(rest);
	if (verb == "next")
		return Next(rest);
	if (verb == "journal")
		return Journal(rest);
	std::fputs("usage: qzapp backup settings|next|journal ...\n", stderr);
	return 2;
}
