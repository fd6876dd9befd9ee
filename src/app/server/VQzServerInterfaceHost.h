#pragma once

// What the server's user interface acts on in qzserver: the administration window over the
// server's monitor, the server's shutdown, its menus and its systemd service.

#include "app/application/VQzServerApplication.h"
#include "app/server/VQzServerUserInterface.h"
#include "app/server/VShutdownProgressIndicator.h"

#include <optional>
#include <string>

class VQzDatabase;
class VQzDialog;
class VQzServer;

class VQzServerInterfaceHost final : public IServerUserInterfaceHost {
public:
	// inServer and inDatabase, the served one, outlive the host; inStructurePath is the served
	// structure, inOptions the command line a service unit is written with.
	VQzServerInterfaceHost(VQzServer& inServer, VQzDatabase& inDatabase, const std::string& inStructurePath, const VQzServerApplication::Options& inOptions);

	bool IsMonitorWindowOpen() override;
	bool ShowMonitorWindow() override;
	void CloseMonitorWindow() override;
	void RefreshWindows() override;
	void FollowShutdownProgress() override;
	bool RunShutdownDialog(ulmo::VValueBag& outValues) override;
	void CancelShutdownDialog() override;
	void QuitWithMode(ulmo::sLONG inSeconds, const ulmo::VString& inMessage) override;
	void EnterWaitForDisconnection() override;
	void SwitchDatabase(const ulmo::VString& inMessage) override;
	bool IsDatabaseOpen() override { return true; }
	bool HasApplication() override { return true; }
	bool ShouldOpenAdministrationWindowAtStartup() override;
	void StartRestore(bool inQuit) override;
	bool IsAnyWindowVisible() override;
	bool IsInBackground() override { return false; }
	bool CanManageService() override;
	bool IsStructureService() override;
	void SetCommandEnabled(ulmo::sLONG inCommand, bool inEnabled) override;
	bool ExecuteCommand(ulmo::OsType inCode, ulmo::sLONG inParameter) override;

private:
	VQzServer& fServer;
	VQzDatabase& fDatabase;
	// The shutdown dialog while it is open.
	VQzDialog* fShutdownDialog = nullptr;
	// The operator may stop it; no balloons.
	VShutdownProgressIndicator fShutdownProgress{ true, false, {} };
	std::string fStructurePath;
	const VQzServerApplication::Options& fOptions;
	// An install or removal runs: the service commands wait.
	bool fServiceOperation = false;
};
