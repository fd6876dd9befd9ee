// The commands that reach the application object: quitting, or quitting and reopening the same
// database (291), the settings window (903), bringing the application to the front
// ("_Qz_Focus_app") and the form creation preference ("_Qz_SET TABLE FORM CREATION PREF").

#include "app/application/VQzApplication.h"
#include "app/windows/WindowPlacement.h"
#include "database/application/VQzDatabase.h"
#include "database/opening/ApplicationOpener.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/bags/BagAttributeKey.h"
#include "runtime/dialogs/Alerts.h"

#include "platform/base/VFile.h"
#include "platform/markup/VPreferences.h"
#include "platform/panes/VWindow.h"

#include <mutex>
#include <optional>

using namespace ulmo;

namespace {

// 291's mode that reopens the database after the quit.
constexpr int32_t kQuitAndReopen = -3;

// 291: the application quits (with -3 it then reopens the host database's files) and the
// calling method stops. Nothing while a quit is under way.
void ApplicationQuit(CommandCallBlock& ioBlock)
{
	VQzCoreApplication* core = VQzCoreApplication::Get();
	if (!core || VQzCoreApplication::IsQuitting())
		return;
	int32_t mode = 0;
	(void)GetOptionalParamLong(ioBlock, 1, mode);
	auto* application = dynamic_cast<VQzApplication*>(core);
	VQzDatabase* host = VQzDatabase::GetHostDatabase();
	if (mode == kQuitAndReopen && application && host) {
		VRefPtr<VFile> data(host->RetainDataFile(), false);
		VRefPtr<VApplicationOpenRequest> request(new VApplicationOpenRequest(VFilePath(host->GetStructureFilePath(), FPS_POSIX), data ? data->GetPath() : VFilePath()), false);
		application->QuitAndReopen(request.Get());
	} else {
		core->RequestQuit();
	}
	if (VDBLanguageContext* context = GetCommandContext(ioBlock))
		context->BeginAbort(false);
}

// The alert of a settings window this application cannot show.
constexpr sLONG kStandardTextsList = 90;
constexpr sLONG kSettingsUnavailableItem = 108;

// 903: the settings dialog is not part of this application: its alert, and no success.
void SettingsWindowOpen(CommandCallBlock& ioBlock)
{
	ShowAlertFromList(nullptr, kStandardTextsList, kSettingsUnavailableItem);
	SetSuccessFlag(ioBlock, 0);
}

// "_Qz_Focus_app": the application's frame comes to the front, with the keyboard focus.
void FocusApplication(CommandCallBlock&)
{
	VWindowMgr& windows = VWindowMgr::Get();
	VWindow* window = GetMainFrameWindow();
	if (!window)
		window = windows.GetFrontWindow();
	if (!window)
		return;
	windows.BringToFront(window);
	windows.SetFocusWindow(window);
}

// The preference's value before the language first changed it.
std::mutex sFormCreationMutex;
std::optional<sLONG> sFormCreationKept;

// "_Qz_SET TABLE FORM CREATION PREF": 0 or more becomes the application's preference (the
// earlier value kept aside the first time); a negative value puts the kept value back.
void SetTableFormCreationPreference(CommandCallBlock& ioBlock)
{
	int32_t value = GetParamLong(ioBlock, 1);
	VQzCoreApplication* core = VQzCoreApplication::Get();
	VPreferences* preferences = core ? core->GetPreferences() : nullptr;
	if (!preferences)
		return;
	const BagAttributeKey key("automatic_form_creation", sLONG(0), "com.qz/general/automatisms");
	std::lock_guard<std::mutex> lock(sFormCreationMutex);
	if (value >= 0) {
		if (!sFormCreationKept)
			sFormCreationKept = preferences->GetLongPref(key);
		preferences->SetLongPref(key, value, false);
	} else {
		if (!sFormCreationKept)
			return;
		preferences->SetLongPref(key, *sFormCreationKept, false);
		sFormCreationKept.reset();
	}
	preferences->SetChanged(true);
}

const CommandRow kApplicationLifeRows[] = {
	{ 291, &ApplicationQuit, 0 },
	{ 903, &SettingsWindowOpen, 0 },
	{ 1359, &FocusApplication, 0 },
	{ 1364, &SetTableFormCreationPreference, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(ApplicationLifeCommands, kApplicationLifeRows);
