/*
 * Samples the single figures shown about the database server, the web server, the web services and
 * the maintenance, and carries them to a remote monitor. Three of the four classes stand for one
 * figure chosen by fKind, and that kind decides the sample period, the type, the getters, the
 * sampling and the record layout, so a new kind touches all of these switches. On the server,
 * Sample copies live state into the fields and answers whether there is something to report, and
 * the getters then work from the fields alone. WriteData sends those fields and ReadData fills
 * them in a mirror, so the two must agree in order and width. Figures with a period of -1 wait for
 * a refresh request, raised by a signal or by a related figure that changed.
 */
#include "monitor/data/VServiceInfoControllers.h"

#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPref.h"
#include "backup/run/VBackupScheduler.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_application.h"
#include "monitor/data/VQzServerDataController.h"
#include "monitor/delegates/MonitorServer.h"
#include "monitor/delegates/VQzMonitorLocalDelegate.h"
#include "monitor/model/VQzMonitor.h"
#include "network/requestlog/VRequestLogger.h"
#include "monitor/data/VMachineValueControllers.h"
#include "monitor/model/MonitorErrors.h"
#include "database/opening/ApplicationDatabaseSignals.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"
#include "platform/base/VTask.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "web/server/VWebServer.h"
#include "web/server/VWebSettings.h"
#include "web/server/WebServerState.h"

#include <cstdio>
#include <filesystem>

#include <sys/statvfs.h>

using namespace ulmo;

namespace {

// The unit of the cache's figures, localized once for the process.
const VString& ByteUnit()
{
	// The initializer runs at the first call, even if several tasks arrive together, so the text
	// found at that moment stays until the process ends.
	static const VString sUnit = [] {
		VString unit;
		LocalizeXliffKeyC("Byte_Unity_Abbreviation", unit);
		return unit;
	}();
	return sUnit;
}

// A localized text, or its default when the localization has none.
VString TextOrDefault(bool inFound, const VString& inText, const char* inDefault)
{
	// A key that is found but has an empty text gets the default as well.
	return inFound && !inText.IsEmpty() ? inText : VString(inDefault);
}

// Keeps the last component of a path, so "/data/books/main.dat" gives "main.dat". The folder is
// dropped, and a path ending in a slash gives an empty name.
VString FileNameOf(const std::string& inPath)
{
	VString name;
	name.FromUTF8(std::filesystem::path(inPath).filename().string());
	return name;
}

// A list of texts: its count, then each.
void PutTexts(VStream* inStream, const std::vector<VString>& inTexts)
{
	// The count goes first because GetTexts needs it to know how many texts to take.
	inStream->PutLong(sLONG(inTexts.size()));
	for (const VString& text : inTexts)
		inStream->PutValue(text, false);
}

// Each text takes at least a byte: a count past the record is refused.
VError GetTexts(VStream* inStream, std::vector<VString>& outTexts)
{
	// Emptied before anything is read, so a record refused below leaves an empty list and not the
	// addresses of the previous one.
	outTexts.clear();
	const sLONG count = inStream->GetLong();
	const sLONG8 size = inStream->GetSize();
	// Tested before the count is used: after a failed read neither the count nor the size means
	// anything.
	if (inStream->GetLastError() != VE_OK)
		return inStream->GetLastError();
	// With 10 bytes left, a count of 11 is refused here, before the loop makes the list grow. A
	// stream that gives a negative size has no upper bound to test, and then the stream's own
	// error ends the loop.
	if (count < 0 || (size >= 0 && sLONG8(count) > size - inStream->GetPos()))
		return VE_MONITOR_BAD_RECORD;
	// The error is tested at each turn, so a truncated record ends the loop early. Texts taken
	// until then stay in the list, and the caller must go by the returned error.
	for (sLONG i = 0; i < count && inStream->GetLastError() == VE_OK; ++i) {
		VString text;
		inStream->GetValue(text);
		outTexts.push_back(text);
	}
	return inStream->GetLastError();
}

// The uptime rule: once a service has run for more than a second, a minute between samples.
void SlowDownAfterFirstSecond(VValueController& ioValue, sLONG8 inMilliseconds)
{
	// With a period of 1000, a service up for 1500 ms moves to 60000, while one up for exactly
	// 1000 ms stays as it is. The range test leaves alone a period of -1 and one that is already a
	// minute or longer.
	const sLONG period = ioValue.GetSamplePeriod();
	if (inMilliseconds > 1000 && period >= 1 && period <= 59999)
		ioValue.SetSamplePeriod(60000);
}

} // namespace

// --- The database server

bool VValueController_DatabaseInfoProxy::ServesKind(sLONG inKind)
{
	// The range has two holes, 51 and 52. A kind refused here has the type kTypeUnknown, and its
	// record carries no data.
	return inKind >= kKindStructure && inKind <= kKindCacheMemory && inKind != 51 && inKind != 52;
}

// For major 3, minor 4 and patch 5 the word is 0x00050304 and the build 3 * 10000 + 4 * 100 + 5 =
// 30405, which gives "00050304 build 30405". Parts that sscanf does not find stay 0.
VString VValueController_DatabaseInfoProxy::MakeVersionText()
{
	// The version word of "Application version" (0xPPPPMMmm) and its build number.
	unsigned major = 0, minor = 0, patch = 0;
	(void)std::sscanf(QZ_VERSION, "%u.%u.%u", &major, &minor, &patch);
	// The masks keep each part within its own bits: without them a minor above 255 would run into
	// the major.
	const uLONG word = ((patch & 0xFFFF) << 16) | ((major & 0xFF) << 8) | (minor & 0xFF);
	const unsigned build = major * 10000 + minor * 100 + patch;
	return VString::Printf("%08X build %u", unsigned(word), build);
}

// The kind is set in the initializer list because InitValue already chooses the first figure and
// the period by it.
VValueController_DatabaseInfoProxy::VValueController_DatabaseInfoProxy(sLONG inKind)
	: fKind(inKind)
{
	InitValue();
}

VValueController_DatabaseInfoProxy::VValueController_DatabaseInfoProxy(const VString& inName, sLONG inKind)
	: VValueController(inName)
	, fKind(inKind)
{
	InitValue();
}

// Puts the value in the state it has before any sample or record, whatever its kind, so the
// getters never meet an unset field.
void VValueController_DatabaseInfoProxy::InitValue()
{
	// The dash is what a text figure shows until a sample or a record replaces it.
	fText = VString("-");
	// Publishing until the first sample says otherwise.
	fFigure = fKind == kKindPublishing ? 1 : 0;
	fTime.Clear();
	fMilliseconds = 0;
	fAddresses.clear();
	fCacheUsed = fCacheTotal = 0;
	// The journal, the uptime and the publishing state can change while the server runs, so they
	// are looked at every second, like the cache. The remaining kinds get -1 and are not sampled
	// by the clock.
	switch (fKind) {
	case kKindJournal:
	case kKindUptime:
	case kKindPublishing:
		SetSamplePeriod(1000);
		break;
	case kKindCacheMemory:
		ClearHistory();
		SetAutoHistoryLevels(true);
		SetSamplePeriod(1000);
		break;
	default:
		SetSamplePeriod(-1);
		break;
	}
}

// The getters and both record methods fall back on this type, so moving a kind to another type
// also changes how it is read and written.
sLONG VValueController_DatabaseInfoProxy::GetValueType() const
{
	switch (fKind) {
	case kKindStructure:
	case kKindData:
	case kKindJournal:
	case kKindAddresses:
	case kKindVersion:
		return kTypeString;
	case kKindStartingDate:
		return kTypeDateTime;
	case kKindCacheMemory:
		return kTypeRealList;
	// The uptime, the port and the yes or no figures end here as numbers.
	default:
		return ServesKind(fKind) ? kTypeLong : kTypeUnknown;
	}
}

// Cleared first, so a kind that is not a text gives an empty string and not what the caller's
// variable held.
VString& VValueController_DatabaseInfoProxy::GetString(VString& outString) const
{
	outString.Clear();
	if (fKind == kKindAddresses)
		outString = JoinIPAddresses(fAddresses);
	else if (GetValueType() == kTypeString)
		outString = fText;
	return outString;
}

// The uptime is kept in milliseconds and given in whole seconds, cut off and not rounded: 1999 ms
// gives 1.
sLONG VValueController_DatabaseInfoProxy::GetLong() const
{
	if (fKind == kKindUptime)
		return sLONG(fMilliseconds / 1000);
	return GetValueType() == kTypeLong ? fFigure : 0;
}

// For the other kinds outTime is left as the caller passed it.
void VValueController_DatabaseInfoProxy::GetTime(VTime& outTime) const
{
	if (fKind == kKindStartingDate)
		outTime = fTime;
}

// Appends the used size, then the total, without emptying the list. The order is that of the
// record as well.
void VValueController_DatabaseInfoProxy::GetRealList(std::vector<Real>& outList) const
{
	if (fKind == kKindCacheMemory) {
		outList.push_back(fCacheUsed);
		outList.push_back(fCacheTotal);
	}
}

// The total cache size is the top of the scale for the used size; -1 tells that a kind has no
// maximum.
Real VValueController_DatabaseInfoProxy::GetMaximum() const
{
	return fKind == kKindCacheMemory ? fCacheTotal : -1.0;
}

void VValueController_DatabaseInfoProxy::GetUnit(VString& outUnit) const
{
	if (fKind == kKindCacheMemory)
		outUnit = ByteUnit();
}

// Answers true even while no opening time is known, so each sample of the uptime is reported.
bool VValueController_DatabaseInfoProxy::SampleUptime()
{
	VQzMonitor* monitor = GetMonitor();
	auto* application = dynamic_cast<VQzDatabase_application_impl*>(monitor ? monitor->GetDatabase() : nullptr);
	VTime opened;
	VDuration since;
	// The cast of a null pointer is null, so a missing monitor, a missing database and a database
	// of another class all take this branch.
	if (!application || !application->GetOpeningTime(opened, since)) {
		// Not open yet: looked at every second.
		if (GetSamplePeriod() > 1000)
			SetSamplePeriod(1000);
		return true;
	}
	// The period is slowed after the new uptime is stored, because the rule judges by it. When the
	// database is closed again, the branch above brings the period back to a second.
	fMilliseconds = since.ConvertToMilliseconds();
	SlowDownAfterFirstSecond(*this, fMilliseconds);
	return true;
}

bool VValueController_DatabaseInfoProxy::SampleCacheMemory(uLONG inTime)
{
	VQzMonitor* monitor = GetMonitor();
	VQzDatabase* database = monitor ? monitor->GetDatabase() : nullptr;
	CDBQzDatabase* base = database ? database->GetEngineDatabase() : nullptr;
	// Without an engine database the last figures are kept and no history point is added, so the
	// graph gets no false zero.
	if (!base)
		return false;
	uLONG8 used = 0;
	uLONG8 total = 0;
	base->GetCacheUsage(&used, &total);
	if (IsHistoryEnabled())
		AddHistoryPoint(inTime, Real(used), false, true);
	// Compared before the fields are overwritten. While the history is on, the answer is true even
	// for equal figures, since a new point was added that has to be reported.
	const bool changed = Real(used) != fCacheUsed || Real(total) != fCacheTotal || IsHistoryEnabled();
	fCacheUsed = Real(used);
	fCacheTotal = Real(total);
	return changed;
}

// The answer tells whether the figure is to be reported as changed. Kinds sampled on request
// mostly answer true without comparing, while those sampled by the clock compare first, apart from
// the uptime.
bool VValueController_DatabaseInfoProxy::Sample(uLONG inTime)
{
	VQzMonitor* monitor = GetMonitor();
	VQzDatabase* database = monitor ? monitor->GetDatabase() : nullptr;
	IMonitorServer* server = monitor ? monitor->GetServer() : nullptr;
	switch (fKind) {
	case kKindStructure:
	case kKindData: {
		std::string structure;
		std::string data;
		if (monitor)
			monitor->GetDatabaseFiles(structure, data);
		const std::string& path = fKind == kKindStructure ? structure : data;
		// Without a monitor, or before it knows the files, the path is empty and the text shown
		// stays.
		if (path.empty())
			return false;
		fText = FileNameOf(path);
		return true;
	}
	case kKindJournal: {
		CDBQzDatabase* base = database ? database->GetEngineDatabase() : nullptr;
		const std::string journal = base ? base->GetJournalPath() : std::string();
		if (journal.empty())
			return false;
		const VString name = FileNameOf(journal);
		// This runs every second, so an unchanged name must answer false or it would be reported
		// each time.
		if (name == fText)
			return false;
		// An empty journal path returned above, so the last journal name remains on show when
		// journaling has no file.
		fText = name;
		return true;
	}
	case kKindStartingDate: {
		auto* application = dynamic_cast<VQzDatabase_application_impl*>(database);
		VDuration since;
		// The time is written straight into fTime, so a refusal clears it. The answer is then
		// false, and no empty starting date is reported.
		if (!application || !application->GetOpeningTime(fTime, since))
			fTime.Clear();
		return !fTime.IsNull();
	}
	case kKindUptime:
		return SampleUptime();
	case kKindAddresses:
		fAddresses = GetServerIPAddresses();
		return true;
	// The port and the publishing state come from the monitor's server object, and without one
	// they keep their last figure.
	case kKindPort:
		if (!server)
			return false;
		fFigure = server->GetPort();
		return true;
	case kKindSecure:
		// Every connection to this server is over TLS.
		fFigure = 1;
		return true;
	case kKindState:
		fFigure = 1;
		return true;
	case kKindPublishing: {
		if (!server)
			return false;
		const sLONG publishing = server->IsPublishing() ? 1 : 0;
		// The change is worked out before the assignment, which would otherwise make both sides
		// equal.
		const bool changed = publishing != fFigure;
		fFigure = publishing;
		return changed;
	}
	case kKindVersion:
		fText = MakeVersionText();
		return true;
	case kKindCompiled:
		// No open database counts as not compiled.
		fFigure = database && database->IsCompiled() ? 1 : 0;
		return true;
	case kKindCacheMemory:
		return SampleCacheMemory(inTime);
	default:
		return false;
	}
}

// The record holds no kind, so the reading side must have built its value with the kind the server
// used, or it would take the wrong number of bytes. The fields are filled before the error is
// tested, so after a failure they may hold part of a record.
VError VValueController_DatabaseInfoProxy::ReadData(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	switch (fKind) {
	case kKindAddresses:
		return GetTexts(inStream, fAddresses);
	case kKindStartingDate:
		inStream->GetValue(fTime);
		break;
	// The uptime travels in milliseconds, not in the seconds that GetLong gives.
	case kKindUptime: {
		VDuration since;
		inStream->GetValue(since);
		fMilliseconds = since.ConvertToMilliseconds();
		break;
	}
	case kKindPort:
		fFigure = inStream->GetLong();
		break;
	case kKindCacheMemory:
		fCacheUsed = inStream->GetReal();
		fCacheTotal = inStream->GetReal();
		break;
	// Texts come first, then the yes or no figures, for which a byte above 0 reads as 1. An
	// unknown kind takes nothing from the stream.
	default:
		if (GetValueType() == kTypeString)
			inStream->GetValue(fText);
		else if (ServesKind(fKind))
			fFigure = inStream->GetByte() > 0 ? 1 : 0;
		break;
	}
	return inStream->GetLastError();
}

// Each branch has its twin in ReadData, and a change to one without the other shifts all that
// follows in the packet.
VError VValueController_DatabaseInfoProxy::WriteData(VStream* inStream) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	switch (fKind) {
	case kKindAddresses:
		PutTexts(inStream, fAddresses);
		break;
	case kKindStartingDate:
		inStream->PutValue(fTime, false);
		break;
	case kKindUptime:
		inStream->PutValue(VDuration(fMilliseconds), false);
		break;
	case kKindPort:
		inStream->PutLong(fFigure);
		break;
	case kKindCacheMemory:
		inStream->PutReal(fCacheUsed);
		inStream->PutReal(fCacheTotal);
		break;
	// These figures hold 0 or 1, so one byte is enough; the port needs its own case above because
	// it does not fit in one.
	default:
		if (GetValueType() == kTypeString)
			inStream->PutValue(fText, false);
		else if (ServesKind(fKind))
			inStream->PutByte(fFigure ? 1 : 0);
		break;
	}
	return inStream->GetLastError();
}

// --- The web server

bool VValueController_WebServerProxy::ServesKind(sLONG inKind)
{
	// As for the database, the range has two holes, here 68 and 69.
	return inKind >= kKindState && inKind <= kKindSecurePort && inKind != 68 && inKind != 69;
}

VValueController_WebServerProxy::VValueController_WebServerProxy(sLONG inKind)
	: fKind(inKind)
{
	InitValue();
}

VValueController_WebServerProxy::VValueController_WebServerProxy(const VString& inName, sLONG inKind)
	: VValueController(inName)
	, fKind(inKind)
{
	InitValue();
}

// The handlers hold a bare pointer to this value, so they must be gone before it is. All four
// signals are disconnected, whichever of them this kind had connected.
VValueController_WebServerProxy::~VValueController_WebServerProxy()
{
	VWebServer::Get().GetStartedSignal().Disconnect(this);
	VWebServer::Get().GetStoppedSignal().Disconnect(this);
	GetWebSettingsChangedSignal().Disconnect(this);
	GetDatabaseOpenedSignal().Disconnect(this);
}

// Resets the figures, then ties the value to the web server's signals. The signals matter because
// most kinds here have no period and would otherwise keep a stale figure.
void VValueController_WebServerProxy::InitValue()
{
	fText = VString("-");
	fFigure = fSecondFigure = 0;
	fMilliseconds = 0;
	fTime.Clear();
	fTimeKnown = false;
	fAddresses.clear();
	ApplyPeriodRule();
	// A mirror reads the server's figures: this program's web server is not the one shown.
	VQzMonitor* monitor = GetMonitor();
	// fConnected prevents a second set of handlers if the value is initialized again. Without a
	// monitor the flag stays false, so a later call can still connect.
	if (!monitor || monitor->IsRemote() || fConnected)
		return;
	fConnected = true;
	VTask* task = VTask::GetCurrent();
	// The web server is asked for its state once a database is there; until then the value waits
	// for the opening signal.
	if (monitor->GetDatabase()) {
		ConnectServerSignals();
	} else {
		GetDatabaseOpenedSignal().Connect(this, task, [this] {
			// Disconnected at its first call, so a second opening does not add the server handlers
			// again.
			GetDatabaseOpenedSignal().Disconnect(this);
			ConnectServerSignals();
		});
	}
	// These three kinds have no period, so a change of the web settings is what has them sampled
	// again.
	if (fKind == kKindLogFile || fKind == kKindLogFormat || fKind == kKindNextLogBackup)
		GetWebSettingsChangedSignal().Connect(this, task, [this] { RequestRefresh(false); });
}

void VValueController_WebServerProxy::ConnectServerSignals()
{
	VTask* task = VTask::GetCurrent();
	VWebServer& server = VWebServer::Get();
	server.GetStartedSignal().Connect(this, task, [this] { OnServerState(true); });
	server.GetStoppedSignal().Connect(this, task, [this] { OnServerState(false); });
	// Read after connecting, so a start that falls between the two steps is either signalled or
	// seen here. The period is then chosen again, because InitValue chose it before this state was
	// known.
	fRunning = server.IsProcessing();
	ApplyPeriodRule();
}

// The state is stored first because the period rule reads it. The refresh is asked for separately:
// after a stop the period is -1, and the stopped figure would not be reported by the clock.
void VValueController_WebServerProxy::OnServerState(bool inRunning)
{
	fRunning = inRunning;
	ApplyPeriodRule();
	RequestRefresh(false);
}

// Uptime, hits, processes and cache move while the server runs, so they are sampled each second
// during that time. A restart also brings an uptime slowed to one sample a minute back to 1000.
void VValueController_WebServerProxy::ApplyPeriodRule()
{
	switch (fKind) {
	case kKindUptime:
	case kKindTotalHits:
	case kKindProcesses:
	case kKindCacheMemory:
		SetSamplePeriod(fRunning ? 1000 : -1);
		break;
	default:
		SetSamplePeriod(-1);
		break;
	}
}

// Processes and cache each hold two numbers but count as texts, since GetString joins the pair
// into one line.
sLONG VValueController_WebServerProxy::GetValueType() const
{
	switch (fKind) {
	case kKindStartingDate:
	case kKindNextLogBackup:
		return kTypeDateTime;
	case kKindProcesses:
	case kKindCacheMemory:
	case kKindLogFile:
	case kKindLogFormat:
	case kKindAddresses:
		return kTypeString;
	default:
		return ServesKind(fKind) ? kTypeLong : kTypeUnknown;
	}
}

VString& VValueController_WebServerProxy::GetString(VString& outString) const
{
	outString.Clear();
	switch (fKind) {
	case kKindProcesses:
		// With 3 processes now and 10 at the highest, the text is "3/10".
		outString = fRunning ? VString::Printf("%d/%d", int(fFigure), int(fSecondFigure)) : VString("-");
		break;
	case kKindCacheMemory:
		if (fRunning) {
			VString format;
			// The names in braces let a translation change the order of the two figures. The
			// default text with 12 pages and 40 percent gives "12 pages (40 %)".
			outString = TextOrDefault(LocalizeXliffKeyC("MONI_HTTP_CountPages", format), format, "{countPages} pages ({percent} %)");
			VValueBag values;
			values.SetString(VString("countPages"), VString::Printf("%d", int(fFigure)));
			values.SetString(VString("percent"), VString::Printf("%d", int(fSecondFigure)));
			outString.Format(values);
		} else {
			outString = VString("-");
		}
		break;
	case kKindLogFile:
	case kKindLogFormat:
		outString = fText;
		break;
	case kKindAddresses:
		outString = JoinIPAddresses(fAddresses);
		break;
	default:
		break;
	}
	return outString;
}

// The state comes from fRunning and not from fFigure, which is why neither Sample nor the record
// holds a figure for it.
sLONG VValueController_WebServerProxy::GetLong() const
{
	switch (fKind) {
	case kKindState:
		return fRunning ? 1 : 0;
	// Zero while stopped, even if fMilliseconds still holds the uptime of the last sample.
	case kKindUptime:
		return fRunning ? sLONG(fMilliseconds / 1000) : 0;
	case kKindTotalHits:
	case kKindWebServiceHits:
	case kKindLaunchAtStart:
	case kKindPort:
	case kKindSecure:
	case kKindSecurePort:
		return fFigure;
	default:
		return 0;
	}
}

// While the server is stopped both dates are cleared in the caller's variable; for other kinds it
// is left alone.
void VValueController_WebServerProxy::GetTime(VTime& outTime) const
{
	if (fKind == kKindStartingDate || fKind == kKindNextLogBackup) {
		if (fRunning)
			outTime = fTime;
		else
			outTime.Clear();
	}
}

// Stores the text if it differs and tells so, which keeps an unchanged setting from being reported
// at each refresh.
bool VValueController_WebServerProxy::SampleText(const VString& inText)
{
	if (inText == fText)
		return false;
	fText = inText;
	return true;
}

// The comparison must come before the assignment, or no change would be seen.
bool VValueController_WebServerProxy::SampleFigure(sLONG inFigure)
{
	const bool changed = inFigure != fFigure;
	fFigure = inFigure;
	return changed;
}

bool VValueController_WebServerProxy::Sample(uLONG)
{
	VWebSettings& settings = VWebSettings::Get();
	switch (fKind) {
	// OnServerState has already stored the state, so the sample has nothing to read and just
	// reports it.
	case kKindState:
		return true;
	case kKindStartingDate:
		// Any time obtained is dropped when the server is not running, so no old start is sent.
		GetWebServerStartTime(fTime);
		if (!fRunning)
			fTime.Clear();
		return true;
	case kKindUptime: {
		VDuration since;
		if (fRunning)
			GetWebServerUpTime(since);
		// A stopped server gives 0, which is below the one second limit, so the call after it
		// leaves the period alone.
		fMilliseconds = fRunning ? since.ConvertToMilliseconds() : 0;
		SlowDownAfterFirstSecond(*this, fMilliseconds);
		return true;
	}
	case kKindTotalHits:
		return SampleFigure(GetWebServerHitCount());
	case kKindWebServiceHits:
		return true;
	case kKindProcesses: {
		// Both counts start at 0, the figures shown if the call fills in neither; its result is
		// not looked at.
		sLONG current = 0;
		sLONG highest = 0;
		(void)GetWebProcessCounts(&current, &highest);
		fFigure = current;
		fSecondFigure = highest;
		return true;
	}
	case kKindCacheMemory: {
		VQzMonitor* monitor = GetMonitor();
		if (!monitor)
			return false;
		// The cache is asked for its figures when a database is open. Before that, -1 pages and 1
		// percent are stored.
		sLONG pages = -1;
		sLONG percent = 1;
		if (monitor->GetDatabase()) {
			pages = GetWebCacheEntryCount();
			percent = GetWebCachePercent();
		}
		fFigure = pages;
		fSecondFigure = percent;
		return true;
	}
	case kKindLogFile: {
		VString name = settings.GetLogFileName();
		// An empty setting is shown as the default log name, so the page does not have a blank
		// line.
		if (name.IsEmpty()) {
			VString localized;
			name = TextOrDefault(LocalizeXliffKeyC("MONI_HTTP_DefaultLogFile", localized), localized, "logweb.txt");
		}
		return SampleText(name);
	}
	case kKindLogFormat: {
		// The formats are numbered from 1: format 1 gives ".CLF" and 4 gives ".WLF". The range
		// test keeps 0 or 5 from indexing outside the table, and they show a dash.
		static const char* const kFormats[] = { ".CLF", ".DLF", ".ELF", ".WLF" };
		const sLONG format = settings.GetLogFormat();
		return SampleText(VString(format >= 1 && format <= 4 ? kFormats[format - 1] : "-"));
	}
	case kKindNextLogBackup:
		return false;
	case kKindLaunchAtStart:
		fFigure = settings.GetPublishAtStartup() ? 1 : 0;
		return true;
	case kKindAddresses: {
		const std::string address = settings.GetIPAddressToListen().ToUTF8();
		if (address.empty() || address == "0.0.0.0" || address == "::")
			fAddresses = GetServerIPAddresses();
		else
			fAddresses = { settings.GetIPAddressToListen() };
		return true;
	}
	case kKindPort:
	case kKindSecurePort: {
		// The ports listened on while the server runs (a port the serving tool chose
		// included), else those of the settings.
		sLONG port = 0;
		sLONG securePort = 0;
		// One call gives both ports, and each kind then keeps its own; a port that is not above 0
		// falls back to the settings.
		VWebServer::Get().GetListeningPorts(port, securePort);
		if (fKind == kKindPort)
			fFigure = port > 0 ? port : settings.GetPortID(false);
		else
			fFigure = securePort > 0 ? securePort : settings.GetHTTPSPortID();
		return true;
	}
	case kKindSecure:
		fFigure = settings.GetHTTPSEnabled() ? 1 : 0;
		return true;
	default:
		return false;
	}
}

// After the running flag, the layout depends on the kind exactly as in WriteData.
VError VValueController_WebServerProxy::ReadData(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	// The flag leads the record for each kind because the getters show a dash, a zero or no date
	// when it is false.
	fRunning = inStream->GetByte() != 0;
	switch (fKind) {
	case kKindState:
		break;
	case kKindStartingDate:
		inStream->GetValue(fTime);
		break;
	case kKindUptime: {
		VDuration since;
		inStream->GetValue(since);
		fMilliseconds = since.ConvertToMilliseconds();
		break;
	}
	// The order is the current count and the highest, or the pages and the percent.
	case kKindProcesses:
	case kKindCacheMemory:
		fFigure = inStream->GetLong();
		fSecondFigure = inStream->GetLong();
		break;
	case kKindLogFile:
	case kKindLogFormat:
		inStream->GetValue(fText);
		break;
	// The flag comes before the time, and the time is in the record whether or not the flag is
	// set.
	case kKindNextLogBackup:
		fTimeKnown = inStream->GetByte() != 0;
		inStream->GetValue(fTime);
		break;
	case kKindLaunchAtStart:
	case kKindSecure:
		fFigure = inStream->GetByte() != 0 ? 1 : 0;
		break;
	case kKindAddresses:
		return GetTexts(inStream, fAddresses);
	// The hit counts and both ports are read as full numbers.
	default:
		if (ServesKind(fKind))
			fFigure = inStream->GetLong();
		break;
	}
	return inStream->GetLastError();
}

VError VValueController_WebServerProxy::WriteData(VStream* inStream) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	// For the state this byte is the whole record.
	inStream->PutByte(fRunning ? 1 : 0);
	switch (fKind) {
	case kKindState:
		break;
	case kKindStartingDate:
		inStream->PutValue(fTime, false);
		break;
	case kKindUptime:
		inStream->PutValue(VDuration(fMilliseconds), false);
		break;
	case kKindProcesses:
	case kKindCacheMemory:
		inStream->PutLong(fFigure);
		inStream->PutLong(fSecondFigure);
		break;
	case kKindLogFile:
	case kKindLogFormat:
		inStream->PutValue(fText, false);
		break;
	case kKindNextLogBackup:
		inStream->PutByte(fTimeKnown ? 1 : 0);
		inStream->PutValue(fTime, false);
		break;
	// These two hold 0 or 1 and take one byte, while the other plain figures take a long in the
	// default case.
	case kKindLaunchAtStart:
	case kKindSecure:
		inStream->PutByte(fFigure ? 1 : 0);
		break;
	case kKindAddresses:
		PutTexts(inStream, fAddresses);
		break;
	default:
		if (ServesKind(fKind))
			inStream->PutLong(fFigure);
		break;
	}
	return inStream->GetLastError();
}

// --- The web services

VValueController_WebServicesServerProxy::VValueController_WebServicesServerProxy()
{
	InitValue();
}

VValueController_WebServicesServerProxy::VValueController_WebServicesServerProxy(const VString& inName)
	: VValueController(inName)
{
	InitValue();
}

// The opening signal may still hold a handler that points to this value, so it is disconnected
// here.
VValueController_WebServicesServerProxy::~VValueController_WebServicesServerProxy()
{
	GetDatabaseOpenedSignal().Disconnect(this);
}

void VValueController_WebServicesServerProxy::InitValue()
{
	SetSamplePeriod(-1);
	VQzMonitor* monitor = GetMonitor();
	// A mirror gets both flags through ReadData, so it neither asks this program's web server nor
	// waits for a database.
	if (!monitor || monitor->IsRemote())
		return;
	if (monitor->GetDatabase()) {
		fWebRunning = VWebServer::Get().IsProcessing();
	} else {
		GetDatabaseOpenedSignal().Connect(this, VTask::GetCurrent(), [this] {
			// Disconnected at its first call, so later openings do not run it again.
			GetDatabaseOpenedSignal().Disconnect(this);
			// The monitor is looked up anew, because it may have gone between the connection and
			// the opening.
			if (GetMonitor())
				fWebRunning = VWebServer::Get().IsProcessing();
		});
	}
}

// This value has no text of its own; clearing the string keeps the caller's old text from showing.
VString& VValueController_WebServicesServerProxy::GetString(VString& outString) const
{
	outString.Clear();
	return outString;
}

bool VValueController_WebServicesServerProxy::Sample(uLONG)
{
	fWebRunning = VWebServer::Get().IsProcessing();
	const bool published = AreWebServiceRequestsAllowed();
	// fKnown makes the first sample count as a change even if the published flag equals its
	// starting value; later samples compare.
	const bool changed = !fKnown || published != fPublished;
	fPublished = published;
	fKnown = true;
	return changed;
}

VError VValueController_WebServicesServerProxy::ReadData(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	// Two bytes, the running flag first and then the published one, as WriteData puts them.
	fWebRunning = inStream->GetByte() != 0;
	fPublished = inStream->GetByte() != 0;
	return inStream->GetLastError();
}

VError VValueController_WebServicesServerProxy::WriteData(VStream* inStream) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	inStream->PutByte(fWebRunning ? 1 : 0);
	inStream->PutByte(fPublished ? 1 : 0);
	return inStream->GetLastError();
}

// --- Maintenance

bool VValueController_MaintenanceInfoProxy::ServesKind(sLONG inKind)
{
	// The kinds are listed one by one. A number kind left out here would get the type
	// kTypeUnknown, and its record would carry no data.
	switch (inKind) {
	case kKindLastVerification:
	case kKindLastVerificationStatus:
	case kKindLastCompaction:
	case kKindLastCompactionStatus:
	case kKindUptime:
	case kKindLastBackup:
	case kKindLastBackupStatus:
	case kKindNextBackup:
	case kKindBackupNeededSpace:
	case kKindBackupAvailableSpace:
	case kKindRequestLog:
	case kKindRequestLogUptime:
	case kKindRequestLogStatus:
		return true;
	default:
		return false;
	}
}

VValueController_MaintenanceInfoProxy::VValueController_MaintenanceInfoProxy(sLONG inKind)
	: fKind(inKind)
{
	InitValue();
}

VValueController_MaintenanceInfoProxy::VValueController_MaintenanceInfoProxy(const VString& inName, sLONG inKind)
	: VValueController(inName)
	, fKind(inKind)
{
	InitValue();
}

void VValueController_MaintenanceInfoProxy::InitValue()
{
	fTime.Clear();
	// The statuses start at -1 so that they differ from 0, which is a real answer for the request
	// log status.
	fFigure = fKind == kKindRequestLogStatus || fKind == kKindLastVerificationStatus || fKind == kKindLastCompactionStatus || fKind == kKindLastBackupStatus ? -1 : 0;
	fReal = 0.0;
	fMilliseconds = 0;
	// Makes the first sampled number count as a change, even if it equals the starting one.
	fKnown = false;
	// The verification starts at one second to get its first sample soon, and that sample sets it
	// to -1. The backup dates are looked at every ten seconds, and the request log status every
	// three until there is a logger.
	switch (fKind) {
	case kKindLastVerification:
	case kKindLastVerificationStatus:
	case kKindUptime:
	case kKindRequestLog:
	case kKindRequestLogUptime:
		SetSamplePeriod(1000);
		break;
	case kKindLastBackup:
	case kKindNextBackup:
		SetSamplePeriod(10000);
		break;
	case kKindRequestLogStatus:
		SetSamplePeriod(3000);
		break;
	// The compaction, the backup status and the two disk sizes wait for a request; the last backup
	// and the next backup raise it for the status and the sizes.
	default:
		SetSamplePeriod(-1);
		break;
	}
}

sLONG VValueController_MaintenanceInfoProxy::GetValueType() const
{
	switch (fKind) {
	case kKindLastVerification:
	case kKindLastCompaction:
	case kKindLastBackup:
	case kKindNextBackup:
		return kTypeDateTime;
	// Sizes in bytes are held as reals, since a file larger than 2 GB would not fit in a 32-bit
	// number.
	case kKindBackupNeededSpace:
	case kKindBackupAvailableSpace:
		return kTypeReal;
	default:
		return ServesKind(fKind) ? kTypeLong : kTypeUnknown;
	}
}

// Both uptimes come from fMilliseconds, in whole seconds, so 2500 ms gives 2; fFigure plays no
// part in them.
sLONG VValueController_MaintenanceInfoProxy::GetLong() const
{
	if (fKind == kKindUptime || fKind == kKindRequestLogUptime)
		return sLONG(fMilliseconds / 1000);
	return GetValueType() == kTypeLong ? fFigure : 0;
}

Real VValueController_MaintenanceInfoProxy::GetReal() const
{
	return GetValueType() == kTypeReal ? fReal : 0.0;
}

// Kinds that are not dates leave the caller's time untouched.
void VValueController_MaintenanceInfoProxy::GetTime(VTime& outTime) const
{
	if (GetValueType() == kTypeDateTime)
		outTime = fTime;
}

// Two dates differ if just one of them is null or if their stamps differ. fKnown is not used, so a
// first sample that finds no date is no change from the cleared one.
bool VValueController_MaintenanceInfoProxy::SampleTime(const VTime& inTime)
{
	const bool changed = inTime.IsNull() != fTime.IsNull() || inTime.GetStamp() != fTime.GetStamp();
	fTime = inTime;
	return changed;
}

// A status that is sampled as -1 over its starting -1 is still reported once, because fKnown is
// false until then.
bool VValueController_MaintenanceInfoProxy::SampleLong(sLONG inFigure)
{
	const bool changed = !fKnown || inFigure != fFigure;
	fFigure = inFigure;
	fKnown = true;
	return changed;
}

// In the same way a first size of 0 is reported, so that a monitor learns it was worked out.
bool VValueController_MaintenanceInfoProxy::SampleReal(Real inFigure)
{
	const bool changed = !fKnown || inFigure != fReal;
	fReal = inFigure;
	fKnown = true;
	return changed;
}

namespace {

// No preferences count as no schedule. The space samples rely on this: when the answer is true
// they use GetBackupPref() without testing it.
bool AreBackupsScheduled()
{
	VBackupPref* pref = GetBackupPref();
	return pref && pref->GetSettings().GetFrequency() != eBackupNever;
}

sLONG8 FileSize(const std::string& inPath)
{
	// With an error code the call does not throw for a missing file. It then returns the largest
	// unsigned number, so the code must be tested before the size is used; a file that cannot be
	// measured counts as 0.
	std::error_code ec;
	const auto size = inPath.empty() ? 0 : std::filesystem::file_size(inPath, ec);
	return ec ? 0 : sLONG8(size);
}

} // namespace

// The pointers may each be null, and each case tests those it needs. Some cases also ask for a
// refresh of related figures, which have no period of their own.
bool VValueController_MaintenanceInfoProxy::Sample(uLONG)
{
	VQzMonitor* monitor = GetMonitor();
	VQzDatabase* database = monitor ? monitor->GetDatabase() : nullptr;
	IMonitorServer* server = monitor ? monitor->GetServer() : nullptr;
	VQzServerDataController* controller = monitor ? monitor->GetDataController() : nullptr;
	switch (fKind) {
	case kKindLastVerification:
	case kKindLastVerificationStatus: {
		// Read again only when the database tells of a verification.
		SetSamplePeriod(-1);
		if (!database)
			return false;
		sLONG status = -1;
		VTime time;
		(void)database->GetLastVerification(status, time);
		// The date and the status come from one call, but they are two separate values, and each
		// keeps its own half.
		return fKind == kKindLastVerification ? SampleTime(time) : SampleLong(status);
	}
	case kKindLastCompaction:
	case kKindLastCompactionStatus: {
		std::string structure;
		std::string data;
		if (monitor)
			monitor->GetDatabaseFiles(structure, data);
		sLONG status = -1;
		VTime time;
		(void)GetLastCompaction(data, status, time);
		// The last compaction is looked up by the path of the data file, which is empty when there
		// is no monitor. Date and status are again shared out by kind.
		return fKind == kKindLastCompaction ? SampleTime(time) : SampleLong(status);
	}
	case kKindUptime: {
		auto* application = dynamic_cast<VQzDatabase_application_impl*>(database);
		VTime opened;
		VDuration since;
		// Unlike the database's own uptime, this one answers false while the database is not open,
		// so nothing is reported until then.
		if (!application || !application->GetOpeningTime(opened, since)) {
			if (GetSamplePeriod() > 1000)
				SetSamplePeriod(1000);
			return false;
		}
		fMilliseconds = since.ConvertToMilliseconds();
		// With a period of 1000, an uptime of 1500 ms passes both tests and the next sample comes
		// a minute later.
		if (fMilliseconds > 1000 && GetSamplePeriod() >= 1 && GetSamplePeriod() <= 59999)
			SetSamplePeriod(60000);
		return true;
	}
	case kKindLastBackup: {
		VBackupPref* pref = GetBackupPref();
		if (!pref)
			return false;
		// Most samples stop here with an unchanged date. A new date means a backup has taken
		// place, so the status, which has no period, is asked for again.
		if (!SampleTime(pref->GetSettings().GetLastBackupTime()))
			return false;
		if (controller)
			controller->RequestValueRefresh(kKindLastBackupStatus);
		return true;
	}
	case kKindLastBackupStatus:
		return SampleLong(sLONG(GetBackupStatus()));
	case kKindNextBackup: {
		// Stays null when backups are not scheduled or there is no scheduler, so switching the
		// schedule off shows up as a change of date.
		VTime next;
		if (AreBackupsScheduled()) {
			if (VBackupScheduler* scheduler = GetBackupScheduler())
				scheduler->GetNextBackupTime(next);
		}
		if (!SampleTime(next))
			return false;
		// The two sizes are worked out again when the next date moves and not at each sample,
		// which spares a look at the files and the volume every ten seconds.
		if (controller)
			controller->RequestValuesRefresh({ kKindBackupNeededSpace, kKindBackupAvailableSpace });
		return true;
	}
	case kKindBackupNeededSpace: {
		// What the next backup archives: the structure, the data and the attached files.
		Real needed = 0.0;
		if (AreBackupsScheduled()) {
			std::string structure;
			std::string data;
			if (monitor)
				monitor->GetDatabaseFiles(structure, data);
			// With a structure of 2000 bytes, data of 5000 and one attached file of 1000, the
			// result is 8000. A missing file adds 0 and does not stop the sum.
			needed = Real(FileSize(structure) + FileSize(data));
			for (const VString& attached : GetBackupPref()->GetSettings().GetAttachedFiles())
				needed += Real(FileSize(attached.ToUTF8()));
		}
		return SampleReal(needed);
	}
	case kKindBackupAvailableSpace: {
		Real available = 0.0;
		if (AreBackupsScheduled()) {
			// The word struct is needed because statvfs is also the name of the function called
			// below.
			struct statvfs volume {};
			const std::string folder = GetBackupPref()->GetSettings().GetDestinationFolder().ToUTF8();
			// f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks
			// of 4096 bytes give 4096000. Both are made real before the product, so a large volume
			// cannot overflow an integer. An empty folder or a failed call leaves 0.
			if (!folder.empty() && statvfs(folder.c_str(), &volume) == 0)
				available = Real(volume.f_bavail) * Real(volume.f_frsize);
		}
		return SampleReal(available);
	}
	case kKindRequestLog: {
		if (!server)
			return false;
		// When the switch is turned on or off, the status is asked for again, since its own period
		// ends once a logger is known.
		if (!SampleLong(server->IsRequestLogging() ? 1 : 0))
			return false;
		if (controller)
			controller->RequestValueRefresh(kKindRequestLogStatus);
		return true;
	}
	case kKindRequestLogUptime: {
		if (!server)
			return false;
		// With the log off the uptime is 0; the next sample finds 0 again and reports nothing.
		const sLONG8 milliseconds = server->IsRequestLogging() ? server->GetRequestLogMilliseconds() : 0;
		if (milliseconds == fMilliseconds)
			return false;
		fMilliseconds = milliseconds;
		// FindValueByKind answers a reference held for the caller, so the pointer takes it over
		// (false) and does not add one, then releases it at the end of the test.
		if (VRefPtr<VValueController> master(controller ? controller->FindValueByKind(kKindRequestLog) : nullptr, false); master)
			master->RequestRefresh(true);
		return true;
	}
	case kKindRequestLogStatus: {
		const VRequestLogger* logger = server ? server->GetRequestLogger() : nullptr;
		// Returning before the period changes keeps the three second samples going until a logger
		// appears.
		if (!logger)
			return false;
		// Known once there is a logger: read again when the switch changes.
		SetSamplePeriod(-1);
		return SampleLong(logger->HasLogFiles(1) ? 1 : 0);
	}
	default:
		return false;
	}
}

// The type is tested first and the kind next, in the same order as in WriteData.
VError VValueController_MaintenanceInfoProxy::ReadData(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	switch (GetValueType()) {
	case kTypeDateTime:
		inStream->GetValue(fTime);
		break;
	case kTypeReal:
		fReal = inStream->GetReal();
		break;
	default:
		// The two uptimes count as numbers but are kept in milliseconds, so they are taken as
		// durations before the plain figures.
		if (fKind == kKindUptime || fKind == kKindRequestLogUptime) {
			VDuration since;
			inStream->GetValue(since);
			fMilliseconds = since.ConvertToMilliseconds();
		} else if (fKind == kKindRequestLog) {
			fFigure = inStream->GetByte() > 0 ? 1 : 0;
		} else if (ServesKind(fKind)) {
			// The statuses need a full number because they can be -1, which the byte used for the
			// request log switch would read as 0 or 1.
			fFigure = inStream->GetLong();
		}
		break;
	}
	return inStream->GetLastError();
}

// The branches follow ReadData one for one. An unknown kind writes nothing, and the reading side
// takes nothing for it.
VError VValueController_MaintenanceInfoProxy::WriteData(VStream* inStream) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	switch (GetValueType()) {
	case kTypeDateTime:
		inStream->PutValue(fTime, false);
		break;
	case kTypeReal:
		inStream->PutReal(fReal);
		break;
	default:
		if (fKind == kKindUptime || fKind == kKindRequestLogUptime)
			inStream->PutValue(VDuration(fMilliseconds), false);
		else if (fKind == kKindRequestLog)
			inStream->PutByte(fFigure ? 1 : 0);
		else if (ServesKind(fKind))
			inStream->PutLong(fFigure);
		break;
	}
	return inStream->GetLastError();
}
