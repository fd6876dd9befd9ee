#include "app/server/VQzServerInterfaceHost.h"

#include "app/server/ServerService.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/RestoreDialog.h"
#include "forms/dialogs/ShutdownDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/menus/ProcessMenuBars.h"
#include "language/commands/BackupProcess.h"
#include "monitor/model/VQzMonitor.h"
#include "monitor/window/VQzMonitorDialog.h"
#include "monitor/window/VQzMonitorDialogTask.h"
#include "network/server/VQzServer.h"
#include "platform/base/VTime.h"
#include "platform/win/ServiceWrapper.h"
#include "runtime/tasks/VQzTask.h"

#include <iostream>

using namespace ulmo;

namespace {

constexpr OsType kRegisterServiceCode = MakeOsType("SReg");
constexpr OsType kUnregisterServiceCode = MakeOsType("SUnr");
constexpr OsType kUnregisterServicesCode = MakeOsType("SUna");
constexpr OsType kBackupCode = MakeOsType("bckp");
// The delay the shutdown dialog offers first.
constexpr sLONG kShutdownDialogMinutes = 10;

// "ServerQuit" as the interface opens it, which the closing database may cancel.
class VServerShutdownDialog final : public VShutdownDialogDelegate {
public:
	VServerShutdownDialog(VQzDialog*& outShown)
		: VShutdownDialogDelegate(kShutdownDialogMinutes, kShutdownAfterDelay, VString())
		, fShown(outShown)
	{}
	void OnDialogShown(VQzDialog* inDialog) override
	{
		fShown = inDialog;
		VShutdownDialogDelegate::OnDialogShown(inDialog);
	}
	void OnDialogClosed(VQzDialog*) override { fShown = nullptr; }

private:
	VQzDialog*& fShown;
};

std::optional<std::string> MessageOf(const VString& inMessage)
{
	if (inMessage.IsEmpty())
		return std::nullopt;
	return inMessage.ToUTF8();
}

} // namespace

VQzServerInterfaceHost::VQzServerInterfaceHost(VQzServer& inServer, VQzDatabase& inDatabase, const std::string& inStructurePath, const VQzServerApplication::Options& inOptions)
	: fServer(inServer)
	, fDatabase(inDatabase)
	, fStructurePath(inStructurePath)
	, fOptions(inOptions)
{}

bool VQzServerInterfaceHost::IsMonitorWindowOpen()
{
	return VQzMonitorDialog::Get() != nullptr;
}

bool VQzServerInterfaceHost::ShowMonitorWindow()
{
	if (VQzMonitorDialog* shown = VQzMonitorDialog::Get())
		return shown->Show(true);
	VQzMonitor* monitor = GetMonitor();
	VQzTask* process = GetCurrentCooperativeProcess();
	if (!monitor || !monitor->IsStarted() || !process)
		return false;
	monitor->Retain(); // the window's
	auto* window = new VQzMonitorDialog(monitor);
	window->SetPageContext(process->GetLanguageContext());
	if (!window->Show(true) || !window->GetPage()) {
		window->CloseWindow();
		return false;
	}
	return true;
}

void VQzServerInterfaceHost::CloseMonitorWindow()
{
	if (VQzMonitorDialog* shown = VQzMonitorDialog::Get())
		shown->CloseWindow();
}

void VQzServerInterfaceHost::RefreshWindows()
{
	StepRegisteredDialogsOfProcess();
	// The idle step closes the window once its monitor stopped or its close box was used.
	if (VQzMonitorDialog* shown = VQzMonitorDialog::Get())
		shown->Idle();
}

void VQzServerInterfaceHost::FollowShutdownProgress()
{
	const VShutdownProgress progress = fServer.GetShutdownProgress();
	if (!progress.fShown) {
		if (fShutdownProgress.IsShowing())
			fShutdownProgress.End();
		return;
	}
	VTime deadline;
	if (progress.fShutdownTime > 0)
		deadline.FromStamp(progress.fShutdownTime);
	VString text;
	text.FromUTF8(progress.fText);
	// Without a deadline the shutdown waits for its users: their number is shown.
	if (fShutdownProgress.Progress(progress.fShutdownTime > 0 ? &deadline : nullptr, sLONG8(progress.fUserCount), text)) {
		fServer.RequestCancelShutdown(true);
		fShutdownProgress.End();
	}
}

bool VQzServerInterfaceHost::RunShutdownDialog(VValueBag& outValues)
{
	VServerShutdownDialog delegate(fShutdownDialog);
	const bool ran = RunInternalDialog(VString("ServerQuit"), delegate, nullptr);
	fShutdownDialog = nullptr;
	if (!ran || !delegate.IsAccepted())
		return false;
	outValues = delegate.GetOptions();
	return true;
}

void VQzServerInterfaceHost::CancelShutdownDialog()
{
	if (fShutdownDialog)
		fShutdownDialog->Cancel();
}

bool VQzServerInterfaceHost::ShouldOpenAdministrationWindowAtStartup()
{
	// Not while the service manager installs or removes this server.
	return !fServiceOperation && ::ShouldOpenAdministrationWindowAtStartup(&fDatabase);
}

void VQzServerInterfaceHost::StartRestore(bool)
{
	// The archive is chosen in the open dialog and restored beside it; the server goes on
	// serving its own data file.
	VFilePath restored;
	(void)OpenRestoreDialog(restored, nullptr, nullptr);
}

void VQzServerInterfaceHost::QuitWithMode(sLONG inSeconds, const VString& inMessage)
{
	const std::optional<std::string> message = MessageOf(inMessage);
	fServer.RequestShutdownIn(inSeconds, message, message, std::nullopt, VUUID(false), VTime::Now().GetStamp());
}

void VQzServerInterfaceHost::EnterWaitForDisconnection()
{
	fServer.DropSleepingUsers();
}

void VQzServerInterfaceHost::SwitchDatabase(const VString& inMessage)
{
	// Once its users have left, the database closes and opens again.
	const std::optional<std::string> message = MessageOf(inMessage);
	fServer.RequestShutdownWhenAlone(message, message, VServerRestart{}, VUUID(false), VTime::Now().GetStamp());
}

bool VQzServerInterfaceHost::IsAnyWindowVisible()
{
	return VQzMonitorDialog::Get() != nullptr;
}

bool VQzServerInterfaceHost::CanManageService()
{
	return !fServiceOperation && !IsRunningAsService() && CanAccessServiceManager();
}

bool VQzServerInterfaceHost::IsStructureService()
{
	return IsServiceInstalled(fStructurePath);
}

void VQzServerInterfaceHost::SetCommandEnabled(sLONG inCommand, bool inEnabled)
{
	(void)::SetCommandEnabled(inCommand, inEnabled);
}

bool VQzServerInterfaceHost::ExecuteCommand(OsType inCode, sLONG)
{
	switch (inCode) {
	case kRegisterServiceCode: {
		fServiceOperation = true;
		const int status = InstallService(fStructurePath, ServiceUnitArguments(fOptions));
		fServiceOperation = false;
		if (status != 0)
			std::cerr << "qzserver: the service for " << fStructurePath << " was not installed (" << status << ")\n";
		return true;
	}
	case kUnregisterServiceCode:
		fServiceOperation = true;
		(void)RemoveService(fStructurePath);
		fServiceOperation = false;
		return true;
	case kUnregisterServicesCode:
		fServiceOperation = true;
		(void)RemoveStoppedServices();
		fServiceOperation = false;
		return true;
	case kBackupCode:
		return StartBackupProcess() > 0;
	default:
		return false;
	}
}
