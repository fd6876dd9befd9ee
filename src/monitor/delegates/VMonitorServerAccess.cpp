/*
 * Passes the monitor's requests on to the Qz server and to its request logger. The users are
 * looked up afresh by UUID for each call, so no user is held between calls. Publication, restart
 * and shutdown state are asked of the server each time, and the logger may be null, which reads as
 * logging off. The one state kept here is the clock of the request log: a log number and a start
 * time under fLogLock, set by SetRequestLogging and corrected by GetRequestLogMilliseconds.
 */
#include "monitor/delegates/VMonitorServerAccess.h"

#include "network/client/NetworkLog.h"
#include "network/requestlog/VRequestLogger.h"
#include "network/server/VQzServer.h"
#include "platform/base/VUUID.h"
#include "platform/base/VValueBag.h"

#include <chrono>
#include <filesystem>

using namespace ulmo;

std::vector<VMonitorLogFile> DescribeLogFiles(const std::vector<std::string>& inPaths)
{
	std::vector<VMonitorLogFile> files;
	for (const std::string& path : inPaths) {
		std::error_code error;
		auto size = std::filesystem::file_size(path, error);
		if (error)
			continue;
		// The file can vanish between the two calls, so this one is tested too; the error code
		// overloads keep a missing file from throwing.
		auto written = std::filesystem::last_write_time(path, error);
		if (error)
			continue;
		// The file clock's epoch is not fixed by the standard, so the time is converted to the
		// system clock, which counts from 1970, before it is cut to milliseconds.
		auto since1970 = std::chrono::file_clock::to_sys(written).time_since_epoch();
		VMonitorLogFile file;
		file.fPath = path;
		file.fSize = sLONG8(size);
		file.fModified.FromMillisecondsSince1970(std::chrono::duration_cast<std::chrono::milliseconds>(since1970).count());
		files.push_back(file);
	}
	return files;
}

VMonitorServerAccess::VMonitorServerAccess(VQzServer& inServer, VRequestLogger* inRequestLog)
	: fServer(inServer)
	, fRequestLog(inRequestLog)
{}

sLONG VMonitorServerAccess::GetPort() const
{
	return fServer.GetPort();
}

bool VMonitorServerAccess::IsPublishing() const
{
	return fServer.IsListening();
}

void VMonitorServerAccess::StartPublishing()
{
	// Nothing is returned: a caller learns of a failure from IsPublishing.
	if (fServer.StartListening() != VE_OK)
		LogNetworkEvent(6, "Qz server, cannot listen again after the publication was stopped");
}

void VMonitorServerAccess::StopPublishing()
{
	fServer.StopListening();
}

bool VMonitorServerAccess::SendUserMessage(const VUUID& inUser, const VValueBag& inMessage)
{
	VRefPtr<VQzServerUser> user = fServer.GetUsers().FindUserByUUID(inUser);
	return user && fServer.PushMessage(*user, VServerMessage(inMessage)) == VE_OK;
}

bool VMonitorServerAccess::IsUserConnected(const VUUID& inUser) const
{
	VRefPtr<VQzServerUser> user = fServer.GetUsers().FindUserByUUID(inUser);
	// Being in the user list is not enough: a user in any state but kSession counts as not
	// connected.
	return user && user->GetState() == VQzServerUser::EState::kSession;
}

void VMonitorServerAccess::DisconnectUser(const VUUID& inUser)
{
	if (VRefPtr<VQzServerUser> user = fServer.GetUsers().FindUserByUUID(inUser))
		fServer.ShutdownUserNow(*user);
}

bool VMonitorServerAccess::IsTaskAwaitingResume(sLONG inTaskID) const
{
	return fServer.GetPostponed().IsTaskAwaitingResume(inTaskID);
}

void VMonitorServerAccess::RequestRestart(const std::optional<VString>& inMessage, std::optional<sLONG> inTimeoutSeconds, std::function<std::string()> inMakeDataFile)
{
	std::optional<std::string> message;
	if (inMessage)
		message = inMessage->ToUTF8();
	// No timeout, or none left: once the users have left.
	std::optional<sLONG> delay;
	if (inTimeoutSeconds && *inTimeoutSeconds > 0)
		delay = inTimeoutSeconds;
	fServer.RequestRestart(delay, std::move(message), std::move(inMakeDataFile));
}

bool VMonitorServerAccess::IsShuttingDown() const
{
	return fServer.GetShutdownAgent() != nullptr;
}

bool VMonitorServerAccess::IsRequestLogging() const
{
	return fRequestLog && fRequestLog->GetActiveNumber() != 0;
}

void VMonitorServerAccess::SetRequestLogging(bool inOn)
{
	if (!fRequestLog)
		return;
	if (inOn) {
		fRequestLog->Start();
		std::lock_guard<std::mutex> lock(fLogLock);
		// Noted with the start time, so that the next reading finds the same number and keeps this
		// start.
		fLogNumber = fRequestLog->GetActiveNumber();
		fLogStart = std::chrono::steady_clock::now();
	} else {
		fRequestLog->Stop();
	}
}

sLONG8 VMonitorServerAccess::GetRequestLogMilliseconds() const
{
	const sLONG number = fRequestLog ? fRequestLog->GetActiveNumber() : 0;
	std::lock_guard<std::mutex> lock(fLogLock);
	const auto now = std::chrono::steady_clock::now();
	// A number not seen before restarts the clock. If log 7 was started elsewhere, the first
	// reading gives 0 and one made 1500 ms later gives 1500. A stopped log reads as number 0,
	// which is noted as well.
	if (number != fLogNumber) {
		fLogNumber = number;
		fLogStart = now;
	}
	return number == 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(now - fLogStart).count();
}
