// The application's commands: where each four-character command runs (process 1, the design
// process or here), the menu items of the standard edit commands, and the events the
// application takes before they reach windows.

#include "app/application/ApplicationActions.h"
#include "app/windows/ApplicationToolbar.h"
#include "app/application/VQzApplication.h"
#include "forms/dialogs/MaintenanceCentreDialog.h"
#include "forms/menus/DesignMenus.h"
#include "forms/menus/WindowMenu.h"
#include "database/application/VQzDatabase.h"
#include "monitor/model/VQzMonitor.h"
#include "monitor/window/VQzMonitorDialogTask.h"
#include "runtime/windows/VQzCommand.h"
#include "app/scheduler/VQzScheduler.h"
#include "database/opening/VApplicationStartUp.h"
#include "runtime/tasks/BackgroundEventProcess.h"
#include "runtime/tasks/EventProcessSeams.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/emulation/MacMenus.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>

using namespace ulmo;

namespace {
// The database method run when the program moves to the background or the foreground.
constexpr sLONG kDatabaseActivationMethod = 14;
} // namespace

namespace {

// The command that opens the administration window, and the menu whose first item it is.
constexpr OsType kOpenMonitorCommand = MakeOsType("OpMo");
constexpr int16_t kMonitorMenuID = 401;

std::atomic<bool> sGoToApplicationModeRequested{ false };
std::atomic<bool> sProcessOneInApplicationMode{ false };

// The code of a four-character text.
constexpr OsType CodeOf(const char* inText)
{
	return (OsType(uBYTE(inText[0])) << 24) | (OsType(uBYTE(inText[1])) << 16) | (OsType(uBYTE(inText[2])) << 8) | OsType(uBYTE(inText[3]));
}

bool IsOneOf(OsType inCode, std::initializer_list<const char*> inCodes)
{
	return std::any_of(inCodes.begin(), inCodes.end(), [inCode](const char* code) { return CodeOf(code) == inCode; });
}

// The commands of the design environment's editors and tools.
bool IsDesignCommand(OsType inCode)
{
	return IsOneOf(inCode, { "BDAP", "CLEX", "CPWD", "CROL", "ChkS", "EXPA", "EXPC", "EXPF", "EXPH", "EXPL", "EXPM", "EXPO", "EXPP", "EXPT", "GBSR",
		"NWFM", "NWMT", "NWTA", "OPFM", "OPMT", "OPOL", "OPsO", "SPWZ", "STRC", "SUGO", "SULV", "StCp", "TOOL", "TXFI", "TXHM", "TXLI", "TXME", "TXPL",
		"TXRE", "TXSH", "TXST", "TXUG", "TXUS" });
}

} // namespace

bool IsDataEntryCommand(OsType inCode)
{
	return IsOneOf(inCode, { "AFOR", "CHRT", "CuTb", "DRiS", "EXEM", "ExDA", "ExOD", "ImDA", "ImOD", "LBLS", "NREC", "NRIP", "ORDR", "OpTl", "QURY", "QYBE",
		"QYBF", "QYMD", "RCMR", "RPRT", "SALL", "STCH", "SUBT", "bckp", "fDEv", "fDML", "fDMM", "iFRM", "oFRM", "rlbk", "rsbk" });
}

bool IsGoToApplicationModeRequested() { return sGoToApplicationModeRequested.load(); }
void SetGoToApplicationModeRequested(bool inRequested) { sGoToApplicationModeRequested.store(inRequested); }
bool IsProcessOneInApplicationMode() { return sProcessOneInApplicationMode.load(); }
void SetProcessOneInApplicationMode(bool inOn) { sProcessOneInApplicationMode.store(inOn); }

bool IsEditCommand(OsType inCode) { return IsOneOf(inCode, { "UNDO", "REDO", "CUT ", "COPY", "PAST", "CLER", "DUPL", "SLAL" }); }

bool PostCommandToProcess(sLONG inProcess, OsType inCode, sLONG inShortParameter, sLONG inLongParameter)
{
	VQzScheduler* scheduler = VQzScheduler::Get();
	if (!scheduler)
		return false;
	sLONG process = inProcess;
	sLONG target = 0;
	if (process == -1) {
		// An edit command is for the active window, any other for the front document window;
		// without an active window an edit command has no one to act on.
		const bool edit = IsEditCommand(inCode);
		VWindow* window = edit ? GetActiveManagedWindow() : GetFrontDocumentWindow();
		if (!window && edit)
			return false;
		target = window ? GetWindowReference(window) : 0;
		process = window ? GetWindowProcess(window) : -1;
		// A window of no language process: the process in front takes it.
		if (process <= 0)
			process = scheduler->GetFrontProcess(false);
	}
	if (process <= 0 || !scheduler->HasProcessRecord(process))
		process = 1;
	if (!scheduler->HasProcessRecord(process))
		return false;
	VQzCommand command;
	command.fCode = inCode;
	command.fShortParameter = sWORD(inShortParameter);
	command.fLongParameter = inLongParameter;
	command.fWindowReference = target;
	VQzEvent event = MakeCommandEvent(command);
	event.fProcess = process;
	scheduler->PostEventToProcess(process, event);
	return true;
}

bool ForwardCommandToProcess(sLONG inProcess, const VQzCommand& inCommand)
{
	// A process that no longer exists drops the command.
	VQzScheduler* scheduler = VQzScheduler::Get();
	if (!scheduler || !scheduler->HasProcessRecord(inProcess))
		return false;
	VQzEvent event = MakeCommandEvent(inCommand);
	event.fProcess = inProcess;
	scheduler->PostEventToProcess(inProcess, event);
	return true;
}

bool VQzApplication::ExecuteCommand(const VQzCommand& inCommand)
{
	const OsType code = inCommand.fCode;
	const sLONG current = CurrentProcessNumber.load();
	const sLONG design = DesignProcessNumber.load();
	if (IsDataEntryCommand(code)) {
		if (current != 1 && IsDesignEnvironmentPresent()) {
			if (!IsProcessOneInApplicationMode())
				SetGoToApplicationModeRequested(true);
			(void)ForwardCommandToProcess(1, inCommand);
			return true;
		}
		if (current == 1 && !IsProcessOneInApplicationMode()) {
			// The host database's own commands are none here: the command goes on in process 1
			// once it runs the application.
			SetGoToApplicationModeRequested(true);
			(void)ForwardCommandToProcess(1, inCommand);
			return true;
		}
		return false;
	}
	if (IsOneOf(code, { "COMP", "sALL" }))
		return false;
	if (IsDesignCommand(code)) {
		if (design != -1 && current != design)
			return ForwardCommandToProcess(design, inCommand) || true;
		return false;
	}
	if (IsOneOf(code, { "NDXD", "PHLP", "WELC" }))
		return true;
	if (code == kMaintenancePageCommand) {
		// A maintenance centre's page: a centre shown switches in its owner process; without
		// one the main process opens it.
		if (!VMaintenanceCentreDialog::Get() && current != 1)
			return ForwardCommandToProcess(1, inCommand) || true;
		(void)OpenMaintenanceCentre(inCommand.fShortParameter);
		return true;
	}
	if (code == kOpenMonitorCommand) {
		// Only for someone who may administer the server (a client's check asks it).
		if (IsAdministrationAvailable(nullptr))
			(void)OpenAdministrationWindow();
		return true;
	}
	if (code == MakeOsType("CHTB")) {
		// The floating toolbar's update, posted to the task that owns it.
		auto* toolbar = dynamic_cast<VQzFloatingToolbar*>(GetToolbar());
		return toolbar && toolbar->HandleCommand(code, inCommand.fShortParameter);
	}
	if (code == MakeOsType("WSEL")) {
		// The Window menu's item: its window comes to the front.
		(void)SelectWindowMenuItem(inCommand.fLongParameter);
		return true;
	}
	if (code == MakeOsType("OpRt")) {
		OpenRecentDatabase(inCommand.fLongParameter);
		return true;
	}
	if (code == MakeOsType("ClRt")) {
		ClearRecentDatabases();
		return true;
	}
	if (code == MakeOsType("CLIP")) {
		if (current == 1)
			return VQzCoreApplication::ExecuteCommand(inCommand);
		(void)PostCommandToProcess(1, code, 0, 0);
		return true;
	}
	if (code == MakeOsType("QUIT") || code == MakeOsType("CLOZ")) {
		if (design != -1 && current != design)
			return ForwardCommandToProcess(design, inCommand) || true;
		if (code == MakeOsType("CLOZ")) {
			// The current run ends and the next one starts with empty parameters.
			VRefPtr<VApplicationOpenRequest> empty(new VApplicationOpenRequest(), false);
			OpenDatabase(empty.Get());
			return true;
		}
		const sLONG mode = inCommand.fLongParameter;
		if (mode == -2)
			QuitApplication();
		else if (mode == -1)
			RequestQuit();
		else
			SwitchDatabase(mode, nullptr);
		return true;
	}
	if (code == MakeOsType("MENU")) {
		// The chosen menu and item of a menu command go to the process that takes the user's
		// events.
		const sLONG choice = inCommand.fLongParameter;
		if (MenuCommandID(choice) == 0)
			return false;
		return PostCommandToProcess(-1, code, 0, choice);
	}
	if (code == MakeOsType("cALL")) {
		if (design != -1)
			(void)PostCommandToProcess(design, MakeOsType("cALP"), 0, 0);
		(void)PostCommandToProcess(1, MakeOsType("cALP"), 0, 0);
		return true;
	}
	if (code == MakeOsType("cALP")) {
		// The running forms end their data entry: the window manager's close-all does it.
		VQzCommand closeAll = inCommand;
		closeAll.fCode = MakeOsType("cALL");
		return VQzCoreApplication::ExecuteCommand(closeAll);
	}
	return VQzCoreApplication::ExecuteCommand(inCommand);
}

sLONG VQzApplication::GetStandardCommandMenuItem(OsType inCode) const
{
	struct Row {
		const char* fCode;
		sLONG fDesignItem; // of edit menu 1500
		sLONG fUserItem;   // of edit menu 1704, 0 for none
	};
	static constexpr Row kRows[] = {
		{ "UNDO", 1, 1 }, { "REDO", 2, 2 }, { "CUT ", 4, 4 }, { "COPY", 5, 5 }, { "PAST", 6, 6 }, { "CLER", 7, 7 }, { "SLAL", 8, 8 }, { "DUPL", 9, 0 }, { "CLIP", 16, 10 },
	};
	VQzScheduler* scheduler = VQzScheduler::Get();
	const sLONG owner = scheduler ? scheduler->GetFrontProcess(false) : CurrentProcessNumber.load();
	const sLONG design = DesignProcessNumber.load();
	const bool designOwns = design != -1 && owner == design;
	if (inCode == MakeOsType("PREF") || inCode == MakeOsType("QUIT")) {
		if (!designOwns && !(owner == 1 && IsProcessOneInApplicationMode()))
			return 0;
		return inCode == MakeOsType("PREF") ? MakeMenuCommand(1500, 18) : MakeMenuCommand(1400, 22);
	}
	// The open-monitor command: the monitor menu's item, when the bar has that menu.
	if (inCode == kOpenMonitorCommand)
		return ::GetMenuHandle(kMonitorMenuID) ? MakeMenuCommand(kMonitorMenuID, 1) : 0;
	for (const Row& row : kRows) {
		if (CodeOf(row.fCode) != inCode)
			continue;
		if (designOwns || ::GetMenuHandle(1500))
			return MakeMenuCommand(1500, int16_t(row.fDesignItem));
		if (::GetMenuHandle(1704) && row.fUserItem != 0)
			return MakeMenuCommand(1704, int16_t(row.fUserItem));
		return 0;
	}
	return 0;
}

void VQzApplication::RefreshAdministrationCommand()
{
	VQzDatabase* database = GetOpenDatabase();
	if (!database || database->IsLocal())
		return;
	GetMonitor()->UpdateAvailability(database);
	bool handled = false;
	SetStandardCommandState(kOpenMonitorCommand, IsAdministrationAvailable(database), handled);
}

void VQzApplication::SetStandardCommandState(OsType inCode, bool inEnable, bool& outHandled)
{
	const sLONG command = GetStandardCommandMenuItem(inCode);
	MenuHandle menu = command != 0 ? ::GetMenuHandle(int16_t(MenuCommandID(command))) : nullptr;
	outHandled = menu != nullptr;
	if (!menu)
		return;
	if (inEnable)
		::EnableMenuItem(menu, int16_t(MenuCommandItem(command)));
	else
		::DisableMenuItem(menu, int16_t(MenuCommandItem(command)));
}

bool VQzApplication::FilterEvent(const VQzEvent& inEvent)
{
	if (!inEvent.IsKey() || inEvent.fInput.fType != kKeyDownEvent)
		return false;
	const uint32_t modifiers = inEvent.fInput.fModifiers;
	const bool shortcut = (modifiers & (kControlKey | kCommandKey)) != 0;
	const uint32_t key = inEvent.fInput.fKey;
	if ((key == 'x' || key == 'X') && shortcut && (modifiers & kShiftKey) && !(modifiers & kAltKey))
		return PostCommandToProcess(-1, MakeOsType("REXP"), 0, 1) || true;
	if (key == 8 && (modifiers & kShiftKey) && (modifiers & kControlKey)) {
		VQzScheduler* scheduler = VQzScheduler::Get();
		const sLONG owner = scheduler ? scheduler->GetFrontProcess(false) : 0;
		if (owner > 0)
			KillProcess(owner);
		return true;
	}
	return false;
}

void VQzApplication::DoInBackgroundChanged()
{
	VQzCoreApplication::DoInBackgroundChanged();
	// No design process runs in this edition, so no 'XLIF' goes to one.
	VQzDatabase* database = GetOpenDatabase();
	if (!database || !IsApplicationStarted() || !EventProcessHostSlot().Get().HasDatabaseMethod(database, kDatabaseActivationMethod))
		return;
	const sLONG events = BackgroundEventProcessNumber.load();
	if (events > 0)
		(void)PostCommandToProcess(events, IsInBackgroundFlag() ? MakeOsType("ApMB") : MakeOsType("ApMF"), 0, 0);
}

bool VQzApplication::DoCommandTriggered(const VString& inCommand, sLONG inValue)
{
	if (inCommand == VString("CMD_HELP_PRODUCT")) {
		(void)PostCommandToProcess(-1, MakeOsType("HELP"), 0, inValue);
		return true;
	}
	if (inCommand == VString("CMD_MENU_SELECT")) {
		// A design menu's item runs its command; an application menu's item its method or action.
		const DesignCommandCode design = TranslateMenuCommand(inValue);
		if (design.fCode != 0)
			(void)PostCommandToProcess(-1, design.fCode, 0, design.fParameter);
		else
			(void)PostCommandToProcess(-1, MakeOsType("MENU"), 0, inValue);
		return true;
	}
	return VQzCoreApplication::DoCommandTriggered(inCommand, inValue);
}
