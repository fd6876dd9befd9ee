#pragma once

// The monitor's access to the application server this program runs and to its request log.

#include "monitor/delegates/MonitorServer.h"

#include <chrono>
#include <mutex>

class VQzServer;
class VRequestLogger;

class VMonitorServerAccess final : public IMonitorServer {
public:
	// Both borrowed: they outlive the monitor's run.
	VMonitorServerAccess(VQzServer& inServer, VRequestLogger* inRequestLog);

	ulmo::sLONG GetPort() const override;
	bool IsPublishing() const override;
	void StartPublishing() override;
	void StopPublishing() override;
	bool SendUserMessage(const ulmo::VUUID& inUser, const ulmo::VValueBag& inMessage) override;
	bool IsUserConnected(const ulmo::VUUID& inUser) const override;
	void DisconnectUser(const ulmo::VUUID& inUser) override;
	bool IsTaskAwaitingResume(ulmo::sLONG inTaskID) const override;
	void RequestRestart(const std::optional<ulmo::VString>& inMessage, std::optional<ulmo::sLONG> inTimeoutSeconds, std::function<std::string()> inMakeDataFile) override;
	bool IsShuttingDown() const override;
	bool IsRequestLogging() const override;
	void SetRequestLogging(bool inOn) override;
	// Counted from its start here, else from the first time it was seen logging under its
	// number (the logger keeps no start time of its own to read).
	ulmo::sLONG8 GetRequestLogMilliseconds() const override;
	VRequestLogger* GetRequestLogger() const override { return fRequestLog; }

private:
	VQzServer& fServer;
	VRequestLogger* fRequestLog;
	mutable std::mutex fLogLock;
	mutable ulmo::sLONG fLogNumber = 0;
	mutable std::chrono::steady_clock::time_point fLogStart;
};
