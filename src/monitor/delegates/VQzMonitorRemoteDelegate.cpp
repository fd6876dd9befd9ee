/*
 * Carries monitor actions from a client to its server and brings the server's log files back.
 * Apart from DoProcessDebug, which does nothing, the Do methods come down to SendAction, which
 * writes one request, checks the reply's status and lets a callback read what follows; they drop
 * its result. The log methods first ask the server to describe its files, then fetch them through
 * the borrowed downloads object, and do nothing without one. The monitor is held by reference
 * until SetMonitor is given null, which breaks the cycle between the two.
 */
#include "monitor/delegates/VQzMonitorRemoteDelegate.h"

#include "database/application/ServerRequests.h"
#include "monitor/data/VProgressIndicatorValue.h"
#include "monitor/model/MonitorActions.h"
#include "monitor/model/MonitorRequests.h"
#include "monitor/model/VQzMonitor.h"
#include "network/requestlog/VRequestLogger.h"
#include "platform/base/VFile.h"
#include "platform/base/VStream.h"
#include "platform/base/VValueBag.h"
#include "runtime/RuntimeHooks.h"

#include <algorithm>
#include <filesystem>

using namespace ulmo;

namespace {

constexpr int32_t kMonitorRequestCode = 85;

// The server names its files without a folder, so the local path is cut to its last part before
// the two are compared. The resource size is 0 here and in GetRequestLog alike, which leaves name,
// time and data size to decide equality.
VRemoteLogFile RemoteFileOf(const VMonitorLogFile& inFile)
{
	return { std::filesystem::path(inFile.fPath).filename().string(), inFile.fModified.GetMillisecondsSince1970(), inFile.fSize, 0 };
}

} // namespace

bool MustDownloadRequestLogs(const std::vector<VRemoteLogFile>& inServer, const std::vector<VRemoteLogFile>& inLocal)
{
	// A single local file forces the download even when it equals the server's one. With two or
	// more, one changed file is enough: if a server log grew from 1000 to 1200 bytes, its entry no
	// longer has an equal and the result is true.
	if (inLocal.size() < 2)
		return true;
	return std::any_of(inServer.begin(), inServer.end(), [&](const VRemoteLogFile& inFile) {
		return std::find(inLocal.begin(), inLocal.end(), inFile) == inLocal.end();
	});
}

VQzMonitorRemoteDelegate::VQzMonitorRemoteDelegate(VQzMonitor* inMonitor, IMonitorLogDownloads* inDownloads)
	: fDownloads(inDownloads)
{
	SetMonitor(inMonitor);
}

VQzMonitorRemoteDelegate::~VQzMonitorRemoteDelegate() = default;

void VQzMonitorRemoteDelegate::SetMonitor(VQzMonitor* inMonitor)
{
	fMonitor = VRefPtr<VQzMonitor>(inMonitor);
}

bool VQzMonitorRemoteDelegate::SendAction(sLONG inAction, sLONG inArgument, const VValueBag* inBag, const std::function<void(VStream&)>& inReadAnswer)
{
	// Writes action, argument and a 1 or 0 telling whether a bag follows: the three longs
	// HandleMonitorRequest reads before it chooses what to do. The order and widths must stay the
	// same on both sides.
	VRefPtr<VQzRequest> request(MakeServerRequest(GetRuntimeLanguage().GetCurrentDatabaseContext(), kMonitorRequestCode), false);
	if (!request)
		return false;
	VStream& out = *request->GetOutputStream();
	out.PutLong(inAction);
	out.PutLong(inArgument);
	out.PutLong(inBag ? 1 : 0);
	if (inBag)
		out.PutValue(*inBag);
	request->Send();
	if (request->GetErrorCode() != 0)
		return false;
	VStream& reply = *request->GetReplyStream();
	// The status is read before anything else. When it cannot be read, or is not 0, inReadAnswer
	// is not called, so whoever passes one presets the results it would fill.
	sLONG8 status = reply.GetLong8();
	if (reply.GetLastError() != VE_OK || status != 0)
		return false;
	if (inReadAnswer)
		inReadAnswer(reply);
	return true;
}

void VQzMonitorRemoteDelegate::SendWithProgress(sLONG inAction, VValueController_ProgressIndicator* inProgress)
{
	(void)SendAction(inAction, inProgress ? inProgress->GetIndicatorID() : 0, nullptr);
}

// The flag and the task are not sent: the server's RunDelegateAction passes its own. What travels
// is the indicator's number, which the server gives to its own progress value, so both ends name
// the same display.
void VQzMonitorRemoteDelegate::DoPublishStartStop(bool, VValueController_ProgressIndicator* inProgress, VTask*) { SendWithProgress(kActionPublishStartStop, inProgress); }
void VQzMonitorRemoteDelegate::DoSQLStartStop(bool, VValueController_ProgressIndicator* inProgress, VTask*) { SendWithProgress(kActionSQLStartStop, inProgress); }
void VQzMonitorRemoteDelegate::DoHTTPStartStop(bool, VValueController_ProgressIndicator* inProgress, VTask*) { SendWithProgress(kActionHTTPStartStop, inProgress); }
void VQzMonitorRemoteDelegate::DoWebStartStop(bool, VValueController_ProgressIndicator* inProgress, VTask*) { SendWithProgress(kActionWebStartStop, inProgress); }
void VQzMonitorRemoteDelegate::DoSOAPStartStop(bool, VValueController_ProgressIndicator* inProgress, VTask*) { SendWithProgress(kActionSOAPStartStop, inProgress); }
void VQzMonitorRemoteDelegate::DoHTTPClearCache(bool, VValueController_ProgressIndicator* inProgress, VTask*) { SendWithProgress(kActionHTTPClearCache, inProgress); }
void VQzMonitorRemoteDelegate::DoBackupRecords(bool, VValueController_ProgressIndicator* inProgress, VTask*) { SendWithProgress(kActionBackupRecords, inProgress); }
void VQzMonitorRemoteDelegate::DoRequestLogStartStop(bool, VValueController_ProgressIndicator* inProgress, VTask*) { SendWithProgress(kActionRequestLogStartStop, inProgress); }

void VQzMonitorRemoteDelegate::DoVerifyRecords(VTask*)
{
	(void)SendAction(kActionVerifyRecords, 0, nullptr);
}

void VQzMonitorRemoteDelegate::DoVerifyApplication(VTask*)
{
	(void)SendAction(kActionVerifyApplication, 0, nullptr);
}

// The argument is a fresh number. On a client of a remote server NextMonitorObjectID counts
// downwards, so it is negative and does not meet the server's own numbers, which go up.
void VQzMonitorRemoteDelegate::DoUsersMessage(IMonitorServer*, VValueBag* inOptions) { (void)SendAction(kActionUsersMessage, NextMonitorObjectID(), inOptions); }
void VQzMonitorRemoteDelegate::DoUsersDisconnect(IMonitorServer*, VValueBag* inSelection) { (void)SendAction(kActionUsersDisconnect, NextMonitorObjectID(), inSelection); }
void VQzMonitorRemoteDelegate::DoProcessKill(IMonitorServer*, VValueBag* inSelection) { (void)SendAction(kActionProcessKill, NextMonitorObjectID(), inSelection); }
void VQzMonitorRemoteDelegate::DoProcessPause(IMonitorServer*, VValueBag* inSelection) { (void)SendAction(kActionProcessPause, NextMonitorObjectID(), inSelection); }
void VQzMonitorRemoteDelegate::DoProcessRun(IMonitorServer*, VValueBag* inSelection) { (void)SendAction(kActionProcessRun, NextMonitorObjectID(), inSelection); }
// The debugger cannot reach a server's process from here.
void VQzMonitorRemoteDelegate::DoProcessDebug(IMonitorServer*, VValueBag*) {}

// The server-quit dialog's options go with them: the server disconnects its users (this
// client too) as they say, compacts once they have left and opens again.
void VQzMonitorRemoteDelegate::DoCompactRecords(VTask*, VValueBag* inOptions) { (void)SendAction(kActionCompactRecords, NextMonitorObjectID(), inOptions); }
void VQzMonitorRemoteDelegate::DoRestartServer(IMonitorServer*, VValueBag* inOptions) { (void)SendAction(kActionRestartServer, NextMonitorObjectID(), inOptions); }

bool VQzMonitorRemoteDelegate::GetRunningAction(sLONG* outAction)
{
	// Both results start at idle and are filled by the callback, which runs before SendAction
	// returns. A request that fails thus yields false and 0.
	bool busy = false;
	sLONG running = 0;
	bool sent = SendAction(kMonitorServiceGetRunningAction, NextMonitorObjectID(), nullptr, [&](VStream& ioReply) {
		busy = ioReply.GetByte() != 0;
		running = ioReply.GetLong();
		// A reply cut short after the byte would pair a busy flag with no action number, so both
		// go back to idle.
		if (ioReply.GetLastError() != VE_OK) {
			busy = false;
			running = 0;
		}
	});
	if (outAction)
		*outAction = sent ? running : 0;
	return sent && busy;
}

void VQzMonitorRemoteDelegate::SendAbortProgress()
{
	(void)SendAction(kMonitorServiceAbortProgress, NextMonitorObjectID(), nullptr);
}

namespace {

// The answer bag that follows a byte of 1; false without one.
bool ReadAnswerBag(VStream& ioReply, VValueBag& outBag)
{
	return ioReply.GetByte() > 0 && ioReply.GetLastError() == VE_OK && ioReply.GetValue(outBag) == VE_OK;
}

} // namespace

void VQzMonitorRemoteDelegate::GetLog(sLONG inAction, VFile** outLog)
{
	// Leaves outLog untouched on every failure, so the caller sets it to null first, as
	// RunDelegateAction does. On success the caller owns the new file and releases it.
	if (!fDownloads)
		return;
	VValueBag answer;
	bool described = false;
	if (!SendAction(inAction, 0, nullptr, [&](VStream& ioReply) { described = ReadAnswerBag(ioReply, answer); }) || !described)
		return;
	VString name;
	VTime modified;
	if (!answer.GetString("fileName", name) || name.IsEmpty() || !answer.GetTime("modTime", modified))
		return;
	// The name comes from the server: only a plain file name is taken into the logs folder.
	const std::string file = name.ToUTF8();
	if (file == "." || file == ".." || file.find('/') != std::string::npos || file.find('\0') != std::string::npos)
		return;
	const std::string folder = fDownloads->GetLogsFolder(false);
	if (folder.empty() || !fDownloads->DownloadLog(file, modified))
		return;
	const std::string local = (std::filesystem::path(folder) / file).string();
	std::error_code error;
	if (outLog && std::filesystem::is_regular_file(local, error))
		*outLog = new VFile(VString(local.c_str()), FPS_POSIX);
}

void VQzMonitorRemoteDelegate::GetVerifyLog(bool, VValueController_ProgressIndicator*, VTask*, VFile** outLog)
{
	// The request asks for the description (22), not for the log itself (23): the file comes
	// through the downloads object afterwards.
	GetLog(kActionDescribeVerifyLog, outLog);
}

void VQzMonitorRemoteDelegate::GetCompactLog(bool, VValueController_ProgressIndicator*, VTask*, VFile** outLog)
{
	GetLog(kActionDescribeCompactLog, outLog);
}

void VQzMonitorRemoteDelegate::GetRequestLog(bool, VValueController_ProgressIndicator* inProgress, VTask*)
{
	if (!fDownloads)
		return;
	VValueBag answer;
	bool listed = false;
	if (!SendAction(kActionListRequestLogs, inProgress ? inProgress->GetIndicatorID() : 0, nullptr, [&](VStream& ioReply) { listed = ReadAnswerBag(ioReply, answer); }) || !listed)
		return;
	std::vector<VRemoteLogFile> server;
	// The list is numbered from 1: a fileCount of 2 goes with fileName1, modTime1, dataForkSize1
	// and the same three ending in 2. Without a count the loop does not run, and an entry without
	// a name is skipped while the rest are kept.
	const sLONG count = answer.GetLongOrDefault("fileCount", 0);
	for (sLONG n = 1; n <= count; ++n) {
		const std::string number = std::to_string(n);
		VString name;
		VTime modified;
		if (!answer.GetString(("fileName" + number).c_str(), name))
			continue;
		(void)answer.GetTime(("modTime" + number).c_str(), modified);
		server.push_back({ name.ToUTF8(), modified.GetMillisecondsSince1970(), answer.GetLong8OrDefault(("dataForkSize" + number).c_str(), 0), 0 });
	}
	const std::string folder = fDownloads->GetLogsFolder(true);
	bool download = !server.empty();
	if (!folder.empty()) {
		std::vector<VRemoteLogFile> local;
		for (const VMonitorLogFile& file : DescribeLogFiles(ListRequestLogFiles(folder, 1)))
			local.push_back(RemoteFileOf(file));
		download = MustDownloadRequestLogs(server, local);
	}
	if (!download)
		return;
	// Once a download is due, the whole list is gone through, including files that already have an
	// equal here.
	for (const VRemoteLogFile& file : server) {
		if (file.fName.find('/') == std::string::npos && file.fName != "." && file.fName != "..")
			(void)fDownloads->DownloadLog(file.fName, [&] { VTime when; when.FromMillisecondsSince1970(file.fModified); return when; }());
	}
}
