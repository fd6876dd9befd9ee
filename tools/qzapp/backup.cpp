// qzapp backup settings APP.QzB [DATA] [--set KEY=VALUE ...] [--save]: the backup settings of
//   "Backup.xml" beside the structure as JSON, changed and saved when asked.
// qzapp backup next APP.QzB --now TIME [--failed N]: the next backup time by those settings
//   and whether one is due at TIME ("YYYY-MM-DD HH:MM", local).
// qzapp backup journal APP.QzB [DATA] [--next PATH | --clear]: the journal file the data file
//   uses or will use, and its state (1 pending, 0 in use, -1 none).
// qzapp backup run APP.QzB [DATA]: one full backup by the settings; prints the status and the
//   archive.
// qzapp restore ARCHIVE DEST [--replace] [--integrate JOURNAL|QZBL ...]: the archive restored
//   into DEST and the journals' later operations integrated into its data file; files of the
//   archive DEST holds already are refused, unless --replace overwrites them.
// qzapp journal list APP.QzB [JOURNAL]: the journal's operations, a JSON line each.
// qzapp journal export APP.QzB OUT.txt [JOURNAL]: the operations as a semicolon-separated text.

#include "QzAppBuild.h"

#include "backup/JournalServices.h"
#include "backup/archive/VArchiveStreamWrapper.h"
#include "backup/run/JournalFileSettings.h"
#include "backup/run/VBackupJournal.h"
#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupRun.h"
#include "backup/run/VJournalExport.h"
#include "backup/run/VRestoreRun.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/engine/DBQzJournal.h"
#include "platform/engine/DBQzJournalOperation.h"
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

// Makes the path absolute against the current folder and removes "." and ".." as text: with /x as
// the current folder, "a/../App.QzB" gives "/x/App.QzB". The file need not exist, and links are
// not resolved. The error code keeps fs::absolute from throwing; on failure the result is an empty
// string.
std::string Absolute(const std::string& inPath)
{
	std::error_code ec;
	return fs::absolute(inPath, ec).lexically_normal().string();
}

// The data file assumed when the command line names none: the structure's path with its last
// extension replaced, so "/x/App.v2.QzB" gives "/x/App.v2.QzD". A name without an extension gets
// one added. Nothing checks here that the file exists.
std::string DefaultData(const std::string& inStructure)
{
	return fs::path(inStructure).replace_extension("QzD").string();
}

// Reads a local time whose seconds are optional. Returns false when the text has too few fields or
// FromLocalTime refuses the values.
bool ParseLocalTime(const std::string& inText, VTime& outTime)
{
	int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
	// sscanf returns the number of fields it filled: "2024-03-05 14:30" gives 5 and leaves s at 0,
	// a text with seconds gives 6, and a date alone gives 3, which is refused before outTime is
	// touched.
	const int read = std::sscanf(inText.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
	return read >= 5 && outTime.FromLocalTime(y, mo, d, h, mi, s);
}

// Writes the local time in a form ParseLocalTime reads back, to the second; milliseconds are
// dropped.
std::string TimeText(const VTime& inTime)
{
	// A null time gives an empty text, which PrintSettings shows as an empty last_backup_time.
	// Next tests for null itself, to print "never".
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
	// Built once, on the first call. std::function lets a pointer to a member function and a
	// lambda share one signature, so a further numeric setting needs just one more row here. The
	// "weekly_day" row passes the day's present time back in, so choosing a day leaves its time as
	// it was.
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
		{ "abort_if_fails", &VBackupSettings::SetAbortIfBackupFails },
		{ "only_if_changed", &VBackupSettings::SetBackupOnlyIfDataChanged },
		{ "automatic_restore", &VBackupSettings::SetAutomaticRestore },
		{ "automatic_integration", &VBackupSettings::SetAutomaticLogIntegration },
		{ "weekly_day", [](VBackupSettings& s, sLONG inDay) { s.SetSingleWeeklyDay(inDay, s.GetWeekdayTime(inDay)); } },
	};
	return setters;
}

// Prints the settings as one JSON object on one line, from the values in memory, so changes that
// have not been saved show too.
void PrintSettings(const VBackupPref& inPref)
{
	const VBackupSettings& s = inPref.GetSettings();
	// QuoteString supplies the surrounding quotes as well as the escapes, which is why the %s of
	// these texts stand without quotes in the format below.
	auto text = [](const VString& inText) {
		VString quoted;
		VJSONWriter::QuoteString(inText, quoted);
		return quoted.ToUTF8();
	};
	// One entry for each of the seven days, by position: the day's time in seconds, or null when
	// no backup is set for it. With just day 2 set to 3600 the list is
	// null,null,3600,null,null,null,null. No entry is empty, so an empty string means the first
	// one, which takes no comma.
	std::string weekdays;
	for (sLONG day = 0; day < 7; ++day)
		weekdays += std::string(weekdays.empty() ? "" : ",") + (s.IsWeekdaySaved(day) ? std::to_string(s.GetWeekdayTime(day)) : "null");
	std::string attached;
	for (const VString& file : s.GetAttachedFiles())
		attached += (attached.empty() ? "" : ",") + text(file);
	// The arguments must follow the order of the format string, and the int casts make each number
	// fit its %d. The strings returned by ToUTF8, text and TimeText are temporaries that live
	// until printf returns, so their c_str pointers hold for the call.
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

// Works in three passes: the arguments are sorted into paths and changes, the settings are loaded
// and the changes applied in command-line order, then the result is saved if asked and printed.
// Options may therefore stand before or after the paths, and a later change of the same key comes
// after an earlier one.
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
			// The split is at the first equals sign, so a value may hold others:
			// "destination=/a=b" gives the key "destination" and the value "/a=b".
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
	// Load can return VE_OK and still leave a read error text, so both are tested before a change
	// is applied or the file is written again.
	if (!pref.GetLastReadError().IsEmpty())
		return qzapp::Fail(pref.GetSettingsFilePath().GetNativePath() + "\r\n" + pref.GetLastReadError().ToUTF8());
	for (const auto& [key, value] : changes) {
		auto setter = Setters().find(key);
		char* end = nullptr;
		// Run for all values, though the number is used only in the last branch below. end is left
		// at the first character that is not part of the number: "12x" stops at "x" and is refused
		// there.
		const long number = std::strtol(value.c_str(), &end, 10);
		VTime time;
		// "destination" and "last_backup" take no plain number and have no row in Setters, so they
		// must be handled before the lookup result is tested.
		if (key == "destination") {
			if (!pref.SetDestinationFolder(VString(Absolute(value).c_str())))
				return qzapp::Fail("no folder " + value);
		} else if (key == "last_backup") {
			if (!ParseLocalTime(value, time))
				return qzapp::Fail("last_backup takes \"YYYY-MM-DD HH:MM\": " + value);
			// Goes straight to the settings object, as the numeric setters do; the destination
			// goes through pref, which can refuse it.
			pref.GetSettings().SetLastBackupTime(time);
		} else if (setter == Setters().end() || value.empty() || *end != '\0') {
			// The test for an empty value is needed because strtol stops at once on an empty text,
			// where *end is already the closing zero and would pass for a complete number.
			return qzapp::Fail("unknown setting or value: " + key + "=" + value);
		} else {
			setter->second(pref.GetSettings(), sLONG(number));
		}
	}
	// Reached only when all changes were accepted: one bad change returns earlier and leaves the
	// settings file as it was. Without --save the command is a trial that prints what the changes
	// would give.
	if (save) {
		if (VError err = pref.Save(nullptr, false); err != VE_OK)
			return qzapp::Fail("cannot save " + pref.GetSettingsFilePath().GetNativePath() + " (" + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")");
	}
	PrintSettings(pref);
	return 0;
}

// The time given with --now. CommandNow takes no arguments, so the value reaches the scheduler's
// clock through this variable; Next fills it before the scheduler is made.
VTime gNow;
VTime CommandNow()
{
	return gNow;
}

// Computes the schedule for the given time instead of the machine's, so the same settings, TIME
// and failure count can be tried again. Nothing is saved.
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
	// hasNow is true only when the text after --now could be read, so a malformed time ends in the
	// usage message just as a missing one does.
	if (structure.empty() || !hasNow) {
		std::fputs("usage: qzapp backup next APP.QzB --now \"YYYY-MM-DD HH:MM\" [--failed N]\n", stderr);
		return 2;
	}
	structure = Absolute(structure);
	VBackupPref pref(VFilePath(VString(structure.c_str())), VString(DefaultData(structure).c_str()));
	if (VError err = pref.Load(false); err != VE_OK)
		return qzapp::Fail("cannot read the backup settings (" + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")");
	// The scheduler is given a pointer to the settings inside pref, so pref must be declared
	// first: locals are destroyed in reverse order, and the settings then outlast the scheduler.
	VBackupScheduler scheduler(&pref.GetSettings());
	// The clock is replaced before Start and before the questions below, so that they are answered
	// for TIME.
	scheduler.SetClock(CommandNow);
	scheduler.Start();
	scheduler.SetFailedAttemptCount(failed);
	VTime next;
	scheduler.GetNextBackupTime(next);
	std::printf("next\t%s\ndue\t%s\n", next.IsNull() ? "never" : TimeText(next).c_str(), scheduler.IsBackupDue() ? "yes" : "no");
	return 0;
}

// Opens the database, makes the change if one is asked, then reads the path and state back, so the
// printed line shows the journal after the change.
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
	// --next and --clear exclude each other: one sets the next journal's path, the other removes
	// it.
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
	// OpenDatabase hands its reference over through raw; Adopt takes it without adding another, so
	// base releases it once.
	base.Adopt(raw);
	VError err = VE_OK;
	if (clear)
		err = ClearNextJournalPath(base.Get());
	else if (!next.empty())
		err = ChangeNextJournalPath(base.Get(), VString(Absolute(next).c_str()));
	VString path;
	// Stands for "no journal" until GetJournalFilePath sets another state.
	sLONG state = -1;
	GetJournalFilePath(base.Get(), path, state);
	// The path and state are read while the database is open, and err is tested after the close,
	// so a failed change closes the database too.
	base->Close();
	if (err != VE_OK)
		return qzapp::Fail("cannot change the next journal (" + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")");
	std::printf("%s\t%d\n", path.ToUTF8().c_str(), int(state));
	return 0;
}

// The database of the structure and data file with its recorded journal attached.
VRefPtr<CDBQzDatabase> OpenWithJournal(const std::string& inStructure, const std::string& inData, std::string& outMessage)
{
	// There are two ways to fail: a null result with a message when the database does not open,
	// and an open database with a message when its journal cannot be attached. A caller must test
	// the message as well as the pointer.
	VRefPtr<CDBQzManager> manager;
	manager.Adopt(CDBQzManager::RetainManager());
	CDBQzDatabase* raw = nullptr;
	VRefPtr<CDBQzDatabase> base;
	if (manager->OpenDatabase(inStructure, inData, &raw) != VE_OK || !raw) {
		outMessage = "cannot open " + inStructure + " with " + inData;
		return base;
	}
	base.Adopt(raw);
	if (VError err = AttachRecordedJournal(base.Get()); err != VE_OK)
		outMessage = "cannot attach the journal (" + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")";
	return base;
}

// The order matters: the database with its journal, the log folder, the backup module, then the
// backup itself, which works from the settings the module has read. The module is released last.
int Run(const std::vector<std::string>& inArgs)
{
	if (inArgs.empty() || inArgs.size() > 2) {
		std::fputs("usage: qzapp backup run APP.QzB [DATA]\n", stderr);
		return 2;
	}
	const std::string structure = Absolute(inArgs[0]);
	const std::string data = Absolute(inArgs.size() > 1 ? inArgs[1] : DefaultData(structure));
	std::string message;
	VRefPtr<CDBQzDatabase> base = OpenWithJournal(structure, data, message);
	// A database without its recorded journal is not backed up: a message alone is enough to stop.
	if (!base || !message.empty())
		return qzapp::Fail(message);
	// Logs lies beside the structure: /x/App.QzB gives /x/Logs/.
	VRefPtr<VFolder> logs(new VFolder(VString(((fs::path(structure).parent_path() / "Logs").string() + "/").c_str())), false);
	// An error from CreateRecursive counts only if the folder is missing afterwards; one that
	// already exists will do.
	if (VError err = logs->CreateRecursive(); err != VE_OK && !logs->Exists())
		return qzapp::Fail("cannot make " + logs->GetPath().GetNativePath());
	if (VError err = SetUpBackupModule(VFilePath(VString(structure.c_str())), VString(data.c_str()), true, nullptr, logs.Get(), VString(kBackupJournalDefaultName)); err != VE_OK)
		return qzapp::Fail("cannot read the backup settings (" + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")");
	RunBackup(base.Get(), nullptr);
	VString text;
	GetBackupStatusText(text);
	// Belongs to the backup module, so it must not be used after ReleaseBackupModule below. It may
	// be null, which the print tests for.
	const VBackupPref* pref = GetBackupPref();
	// The archive is shown only for status 0. After another status the recorded last path would
	// not be this run's archive, so the field stays empty.
	std::printf("status\t%d\t%s\narchive\t%s\n", int(GetBackupStatus()), text.ToUTF8().c_str(), GetBackupStatus() == 0 && pref ? pref->GetSettings().GetLastBackupPath().ToUTF8().c_str() : "");
	base->Close();
	ReleaseBackupModule();
	return GetBackupStatus() == 0 ? 0 : 1;
}

} // namespace

namespace {

// The entries of the archive that already are in the folder, by their names there (none when
// the catalog cannot be read: the restore then says why).
std::vector<std::string> EntriesPresentIn(const std::string& inArchive, const std::string& inFolder)
{
	// Reads just the archive's catalog and compares its names with the folder; nothing is
	// extracted.
	std::vector<std::string> present;
	VArchiveUnStreamWrapper reader;
	VRefPtr<VFile> archive(new VFile(VString(inArchive.c_str())), false);
	reader.SetArchiveFile(archive.Get());
	if (reader.ReadCatalog() != VE_OK)
		return present;
	std::error_code ec;
	for (const VRefPtr<VArchiveCatalog>& entry : reader.GetCatalogEntries()) {
		// A leading "./" is dropped so that the name reads as the user sees it: "./Data/App.QzD"
		// is looked up and reported as "Data/App.QzD". rfind with position 0 tests the prefix
		// only.
		std::string name = entry->GetName().ToUTF8();
		if (name.rfind("./", 0) == 0)
			name.erase(0, 2);
		// With the error code, a path that cannot be examined counts as absent instead of
		// throwing.
		if (std::filesystem::exists(std::filesystem::path(inFolder) / name, ec))
			present.push_back(name);
	}
	return present;
}

} // namespace

// Restores first and integrates afterwards, into the structure and data file that RestoreArchive
// reports. The journals are passed on in command-line order.
int CommandRestore(const std::vector<std::string>& inArgs)
{
	StErrorContextInstaller errors(false);
	std::vector<std::string> places;
	std::vector<VString> journals;
	bool replace = false;
	for (size_t i = 0; i < inArgs.size(); ++i) {
		if (inArgs[i] == "--integrate" && i + 1 < inArgs.size())
			journals.push_back(VString(Absolute(inArgs[++i]).c_str()));
		else if (inArgs[i] == "--replace")
			replace = true;
		else
			places.push_back(inArgs[i]);
	}
	if (places.size() != 2) {
		std::fputs("usage: qzapp restore ARCHIVE DEST [--replace] [--integrate JOURNAL|QZBL ...]\n", stderr);
		return 2;
	}
	// Done before RestoreArchive writes anything, so a refusal leaves DEST as it was. With
	// --replace the catalog is not read here at all.
	if (!replace) {
		const std::vector<std::string> present = EntriesPresentIn(Absolute(places[0]), Absolute(places[1]));
		// Names the first file found and counts the rest: three present entries give the first
		// name "and 2 more of the archive's files".
		if (!present.empty())
			return qzapp::Fail(places[1] + " holds " + present.front() + (present.size() > 1 ? " and " + std::to_string(present.size() - 1) + " more of the archive's files" : " of the archive") + " already; nothing restored (--replace overwrites them)");
	}
	VString structure;
	VString data;
	VError err = RestoreArchive(VString(Absolute(places[0]).c_str()), VString(Absolute(places[1]).c_str()), structure, data);
	if (err != VE_OK)
		return qzapp::Fail("cannot restore " + places[0] + " (" + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")");
	std::printf("structure\t%s\ndata\t%s\n", structure.ToUTF8().c_str(), data.ToUTF8().c_str());
	if (journals.empty())
		return 0;
	// The files are already restored and listed at this point; what fails is the integration,
	// which needs both a structure and a data file.
	if (structure.IsEmpty() || data.IsEmpty())
		return qzapp::Fail("the archive holds no structure and data file to integrate into");
	uLONG8 count = 0;
	err = IntegrateJournals(structure, data, journals, &count);
	// Printed before err is tested, so the count that IntegrateJournals reports is shown even when
	// it fails.
	std::printf("integrated\t%llu\n", static_cast<unsigned long long>(count));
	if (err != VE_OK)
		return qzapp::Fail("cannot integrate (" + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")");
	return 0;
}

namespace {

// The text as a JSON string, with its surrounding quotes.
std::string Quoted(const std::string& inText)
{
	VString quoted;
	VJSONWriter::QuoteString(VString(inText.c_str()), quoted);
	return quoted.ToUTF8();
}

} // namespace

// Both verbs share the journal's path but work differently: export writes a text file through
// ExportJournal, while list reads the operations one by one and prints each as it comes.
int CommandJournal(const std::vector<std::string>& inArgs)
{
	StErrorContextInstaller errors(false);
	const bool exporting = !inArgs.empty() && inArgs[0] == "export";
	// Counts include the verb: list takes 2 or 3 arguments, export 3 or 4 because OUT.txt comes
	// before the optional journal. The test for an empty list comes first, so inArgs[0] is not
	// read when there is none.
	if (inArgs.empty() || (exporting ? inArgs.size() < 3 || inArgs.size() > 4 : inArgs.size() < 2 || inArgs.size() > 3 || inArgs[0] != "list")) {
		std::fputs("usage: qzapp journal list APP.QzB [JOURNAL] | export APP.QzB OUT.txt [JOURNAL]\n", stderr);
		return 2;
	}
	const size_t journalArg = exporting ? 3 : 2;
	// With no journal named, the path is derived in two steps: from the structure to its data file
	// beside it, then to that file's default journal.
	std::string path = inArgs.size() > journalArg ? Absolute(inArgs[journalArg]) : DBQzJournal::DefaultPathFor(DefaultData(Absolute(inArgs[1])));
	if (exporting) {
		const std::string structure = Absolute(inArgs[1]);
		VRefPtr<CDBQzManager> manager;
		manager.Adopt(CDBQzManager::RetainManager());
		CDBQzDatabase* raw = nullptr;
		VRefPtr<CDBQzDatabase> base;
		// Opened with an empty data path, as only the structure is wanted. On failure base stays
		// null and is passed to ExportJournal like that.
		if (manager->OpenDatabase(structure, std::string(), &raw, true) == VE_OK)
			base.Adopt(raw); // names the tables; the export goes on without
		VError err = ExportJournal(path, Absolute(inArgs[2]), base.Get(), 0, nullptr);
		if (base)
			base->Close();
		if (err != VE_OK)
			return qzapp::Fail("cannot export " + path + " (" + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")");
		return 0;
	}
	DBQzJournal::Reader reader;
	VError err = reader.Open(path);
	if (err != VE_OK)
		return qzapp::Fail("cannot read " + path);
	DBQzJournal::Operation operation;
	std::string line;
	// Next returns false both at the end and on a damaged operation; err tells them apart after
	// the loop. An empty journal prints nothing and returns 0. Operations printed before the
	// damage stay printed.
	while (reader.Next(operation, &err)) {
		VString table;
		operation.fTable.GetString(table);
		line = "{";
		line += "\"number\":" + std::to_string(operation.fNumber) + ",\"kind\":" + std::to_string(operation.fKind) + ",\"time\":" + std::to_string(operation.fTime) + ",\"process\":" + std::to_string(operation.fProcess) + ",\"user\":";
		line += Quoted(operation.fUser);
		line += ",\"table\":";
		// An operation in the older form gives its table by number, the others by name. Both are
		// quoted, so "table" is a string in each line: table 5 appears as "5".
		line += Quoted(operation.fOlderForm ? std::to_string(operation.fTableNumber) : table.ToUTF8());
		line += ",\"record\":" + std::to_string(operation.fRecord) + ",\"size\":" + std::to_string(operation.fSize) + "}";
		std::puts(line.c_str());
	}
	if (err != VE_OK)
		return qzapp::Fail("damaged operation after " + std::to_string(operation.fNumber) + " in " + path);
	return 0;
}

// Picks the subcommand by the first argument and hands it the others, so each one parses its own
// options.
int CommandBackup(const std::vector<std::string>& inArgs)
{
	StErrorContextInstaller errors(false);
	const std::string verb = inArgs.empty() ? std::string() : inArgs[0];
	// The offset is 0 for an empty list because begin() + 1 would lie past its end. For "next
	// App.QzB" rest holds just "App.QzB".
	const std::vector<std::string> rest(inArgs.begin() + (inArgs.empty() ? 0 : 1), inArgs.end());
	if (verb == "settings")
		return Settings(rest);
	if (verb == "next")
		return Next(rest);
	if (verb == "journal")
		return Journal(rest);
	if (verb == "run")
		return Run(rest);
	std::fputs("usage: qzapp backup settings|next|journal ...\n", stderr);
	return 2;
}
