#pragma once

// The monitor's access to the application server this program runs and to its request log.

#include "monitor/delegates/MonitorServer.h"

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
	void RequestRestart(const std::optional<ulmo::VString>& inMessage, std::optional<ulmo::sLONG> inTimeoutSeconds, std::function<std::string()> inMakeDataFile) override;
	bool IsShuttingDown() const override;
	bool IsRequestLogging() const override;
	void SetRequestLogging(bool inOn) override;
	VRequestLogger* GetRequestLogger() const override { return fRequestLog; }

private:
	VQzServer& fServer;
	VRequestLogger* fRequestLog;
};
