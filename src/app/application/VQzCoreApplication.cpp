#include "app/application/VQzCoreApplication.h"

#include "forms/actions/StandardActions.h"
#include "forms/actions/VQzUIState.h"
#include "forms/objects/VFormObject_WebViewEngines.h"

#include "platform/panes/VWindow.h"

#include "app/ProgramEntry.h"
#include "app/application/ApplicationActions.h"
#include "runtime/windows/VQzCommand.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "app/windows/ProgressFormDialogs.h"
#include "backup/run/VBackupModule.h"
#include "network/client/ServerConnectionDialog.h"
#include "language/objects/VQzConstantsManager.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VTask.h"
#include "platform/win/EventLog.h"
#include "platform/base/VTaskMgr.h"
#include "platform/base/VSystem.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/DBQzProgress.h"
#include "platform/markup/VPreferences.h"
#include "platform/panes/VWindow.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/progress/VQzProgressIndicator.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/text/VUniToMacConverter.h"
#include "resources/MacFontNames.h"
#include "resources/VResourceChain.h"

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(IApplicationRunHooks, VNoApplicationRunHooks, ApplicationRunHooksSlot);

namespace {

VQzCoreApplication* sCoreApplication = nullptr;

// The process's run-state flags: written by the main task, read by any task.
std::atomic<bool> sQuitRequested{ false };
std::atomic<bool> sQuitting{ false };
std::atomic<bool> sQuitAsked{ false };
std::atomic<bool> sInBackground{ false };
std::atomic<bool> sWindingDown{ false };
std::atomic<bool> sForcedEnd{ false };

constexpr OsType kCodeClip = MakeOsType("CLIP");
constexpr OsType kCodeHelp = MakeOsType("HELP");
constexpr OsType kCodeProductHelp = MakeOsType("PHLP");
constexpr OsType kCodeQuit = MakeOsType("QUIT");
constexpr OsType kCodeUpdateRequest = MakeOsType("qZUp");
// The event log's code of an information entry.
constexpr uint32_t kUpdateRequestLogCode = 0x40000008u;
constexpr OsType kCodeStandardAction = MakeOsType("StdA");

} // namespace

VQzCoreApplication::VQzCoreApplication(const VQzNeighbours& inNeighbours)
	: fNeighbours(inNeighbours)
	, fResourceChain(new VResourceChain)
{
	sCoreApplication = this;
}

VQzCoreApplication::~VQzCoreApplication()
{
	if (fEngineProgress)
		SetEngineProgressIndicator(nullptr);
	StopMainTaskScheduler();
	ShowProgressDialogs(false);
	ReleaseProcessManager();
	delete fWindowManager;
	// The managers hold the chain too; the owned files close when the last one lets it go.
	fLanguageLocalization = nullptr;
	fLocalization = nullptr;
	ReleaseRefCountable(&fResourceChain);
	if (sCoreApplication == this)
		sCoreApplication = nullptr;
}

VQzCoreApplication* VQzCoreApplication::Get()
{
	return sCoreApplication;
}

bool VQzCoreApplication::Fail(const char* inReason)
{
	fStartupFailure = inReason;
	return false;
}

bool VQzCoreApplication::Init(uLONG)
{
	fRequestedGraphicsMode = kDefaultGraphicsMode;
	fGraphicsMode = 0;
	fStartupFailure.clear();
	if (!VProcess::Init())
		return Fail("the toolkit could not start");

	// The converter of the system's script, Roman when the script has no table.
	InitApplicationConverter();
	fSystemConverter = GetApplicationConverter();
	fResourceChain->AddResFile(GetCurResFile(), false);

	std::fesetround(FE_TONEAREST);
	fNeighbours.fPictures->InitPictureLibrary();

	// The interface localization: texts of alerts and messages, and the language's names.
	if (!CreateLocalizationManager())
		return false;
	RegisterErrorLocalizers();
	fNeighbours.fSpelling->StartSpellChecking();
	fNeighbours.fFormObjects->InstallPickerDelegate();
	if (!LoadTypeIdentifiers())
		return false;
	RegisterComponentLibraries();

	// The engine is part of the program; the optional components (document, spelling,
	// web area, archive and HTTP clients) are not, which the start-up tolerates.
	fEngine = VRefPtr<CDBQzManager>(CDBQzManager::RetainManager(), false);

	OpenLocalizedResources();
	if (!InitPreferences())
		return Fail("the preferences could not be read");
	InitFormatCharacters();
	InitMacFontTable();

	// The run state starts clean.
	sQuitRequested.store(false);
	sQuitting.store(false);
	sQuitAsked.store(false);
	sInBackground.store(false);
	sForcedEnd.store(false);
	fNeighbours.fWidgets->CreatePainterManager();
	if (VError err = fNeighbours.fResources->LoadByteSwapTemplates(); err != VE_OK)
		return Fail("the resource byte-swap templates could not be loaded");
	delete fWindowManager;
	fWindowManager = fNeighbours.fProcesses->CreateWindowManager();
	if (!fWindowManager)
		return Fail("the window manager could not be made");

	fNeighbours.fResources->CreatePseudoResManager();
	StartMainTaskScheduler();
	SetGraphicsMode(fRequestedGraphicsMode);

	// The language: the catalogue, its command bodies and the seams it serves.
	if (!SelectLanguageLocalization())
		return Fail("the language could not start (grammar file or texts missing)");

	fInternalDialogs = fNeighbours.fDialogs->OpenInternalDialogsDatabase();
	// From here on the program's dialogs show, its progress dialogs among them.
	ShowProgressDialogs(true);
	fNeighbours.fWidgets->UpdatePainters();
	fNeighbours.fTextObjects->RegisterTextStyleMenuNames();
	return true;
}

void VQzCoreApplication::StartMainTaskScheduler()
{
	if (fSchedulerStarted || VQzScheduler::Get())
		return;
	if (!VQzTaskManager::Get()) {
		fTaskManager = new VQzTaskManager;
		VQzTaskManager::Set(fTaskManager);
	}
	// The window server's input reaches the processes; with QZ_DISPLAY=sdl on a display. A
	// display asked for and not had is said: the run goes on without one.
	VString noDisplay;
	VWindowMgr::Get().StartBackend(&noDisplay);
	if (!noDisplay.IsEmpty())
		std::fprintf(stderr, "qz: %s: the run goes on without one\n", noDisplay.ToUTF8().c_str());
	// Web areas' engine: the integrated one on a display, loaded at the first area's page.
	InstallWebEngine(std::getenv("QZ_WEBENGINE"), VWindowMgr::Get().GetBackend().GetName() != "headless");
	fSystemEvents = new VPaneEventSource;
	fSchedulerStarted = VQzScheduler::InstallMainTaskScheduler(fSystemEvents);
}

void VQzCoreApplication::StopMainTaskScheduler()
{
	if (fSchedulerStarted)
		VQzScheduler::RemoveMainTaskScheduler();
	fSchedulerStarted = false;
	ReleaseRefCountable(&fSystemEvents);
	VWindowMgr::Get().SetBackend(nullptr); // the display closes with the run
}

void VQzCoreApplication::ReleaseProcessManager()
{
	if (!fTaskManager)
		return;
	if (VQzTaskManager::Get() == fTaskManager)
		VQzTaskManager::Set(nullptr);
	delete fTaskManager;
	fTaskManager = nullptr;
}

void VQzCoreApplication::RequestQuit()
{
	// The engine keeps no state to tell of a quit: its databases close with their owners.
	sQuitRequested.store(true);
	sQuitting.store(true);
	sQuitAsked.store(true);
}

bool VQzCoreApplication::IsQuitting()
{
	return sQuitting.load();
}

bool VQzCoreApplication::IsQuitRequested()
{
	return sQuitRequested.load();
}

void VQzCoreApplication::DoInBackgroundChanged()
{
	sInBackground.store(VWindowMgr::Get().IsInBackground());
	CloseExclusiveWindow();
}

bool VQzCoreApplication::IsInBackgroundFlag() { return sInBackground.load(); }

bool VQzCoreApplication::DoCommandTriggered(const VString& inCommand, sLONG inValue)
{
	struct Routed {
		const char* fCommand;
		OsType fCode;
		bool fWithValue;
	};
	static constexpr Routed kRouted[] = {
		{ "CMD_QUIT", MakeOsType("QUIT"), true },
		{ "CMD_ABOUT_PRODUCT", MakeOsType("fDAb"), false },
		{ "CMD_HELP_PRODUCT", MakeOsType("HELP"), true },
		{ "CMD_PREFS_PRODUCT", MakeOsType("PREF"), false },
	};
	for (const Routed& routed : kRouted) {
		if (inCommand == VString(routed.fCommand)) {
			(void)PostCommandToProcess(-1, routed.fCode, 0, routed.fWithValue ? inValue : 0);
			return true;
		}
	}
	// "CMD_MENU_SELECT": the design-mode menus translate a menu command into a command code;
	// this edition has none, so no code comes of it.
	return inCommand == VString("CMD_MENU_SELECT");
}

void VQzCoreApplication::ResetQuitFlags()
{
	sQuitRequested.store(false);
	sQuitting.store(false);
	sQuitAsked.store(false);
}

bool VQzCoreApplication::ExecuteCommand(const VQzCommand& inCommand)
{
	switch (inCommand.fCode) {
		case kCodeClip:
			fNeighbours.fEditors->ShowClipboardWindow();
			return true;
		case kCodeHelp: {
			if (inCommand.fShortParameter > 1)
				return false;
			VQzCommand productHelp;
			productHelp.fCode = kCodeProductHelp;
			return ExecuteCommand(productHelp);
		}
		case kCodeProductHelp:
			return true;
		// An update of the application asked for by a designer's or administrator's method:
		// this edition has no update service to ask, so the request is recorded in the event log.
		case kCodeUpdateRequest:
			LogEvent(kUpdateRequestLogCode, "Application update requested");
			return true;
		case kCodeQuit:
			if (inCommand.fLongParameter == -2)
				QuitApplication();
			else if (inCommand.fLongParameter == -1)
				RequestQuit();
			else if (VQzCoreApplication* global = Get())
				global->QuitApplication();
			return true;
		case kCodeStandardAction:
			return HandleAction(inCommand.fText);
		case MakeOsType("WAIF"):
		case MakeOsType("WBAF"):
		case MakeOsType("WMIA"):
		case MakeOsType("WMIN"):
		case MakeOsType("cALL"):
			return fWindowManager && fWindowManager->ExecuteWindowCommand(inCommand.fCode);
		default:
			return false;
	}
}

bool VQzCoreApplication::HandleAction(const VString& inActionName)
{
	if (inActionName.EqualToUSASCIICString("quit")) {
		if (fNeighbours.fDialogs->Confirm("SureToQuit"))
			RequestQuit();
		return true;
	}
	if (inActionName.EqualToUSASCIICString("showClipboard")) {
		VQzCommand clip;
		clip.fCode = kCodeClip;
		ExecuteCommand(clip);
		return true;
	}
	return false;
}

void VQzCoreApplication::UpdateActionStates(VQzActionUIStateCollection& ioCollection)
{
	ioCollection.ResetActionUIState(StandardActions::kActionQuit);
	auto clipboard = ioCollection.Find(StandardActions::kActionShowClipboard);
	if (clipboard != ioCollection.end())
		clipboard->SetEnabled(true);
}

VQzDatabase* VQzCoreApplication::FindDatabaseByName(const VString& inName) const
{
	return inName.EqualToUSASCIICString("/dialQz") ? fInternalDialogs : nullptr;
}

void VQzCoreApplication::SetGraphicsMode(sLONG inMode)
{
	fRequestedGraphicsMode = inMode;
	fGraphicsMode = inMode;
	// Modes 0 to 5 name the accelerated back-ends and their fall-backs; none is available,
	// so each of them ends on mode 0, the plain one. Other values are kept as given.
	if (inMode >= 0 && inMode <= 5)
		fGraphicsMode = 0;
}

const char* VQzCoreApplication::GetGraphicsModeNote() const
{
	return fGraphicsMode != fRequestedGraphicsMode ? "Direct2D not available" : "";
}

uLONG VQzCoreApplication::ComputeAdaptiveCacheSize(sLONG8 inMaximum, sLONG8 inMinimum, sLONG8 inReserved, sLONG inPercentage, sLONG8 inEngineMinimum, sLONG8 inPhysicalMemory)
{
	sLONG8 result = std::max(inMinimum, inEngineMinimum);
	if (inMaximum > result) {
		sLONG8 candidate = result;
		if (inPhysicalMemory > inReserved)
			candidate = ((inPhysicalMemory - inReserved) / 100) * sLONG8(inPercentage);
		candidate = std::min(candidate, inMaximum);
		if (candidate >= result)
			result = candidate;
	}
	if (result < 0)
		return 0;
	return uLONG(std::min<sLONG8>(result, sLONG8(kMaxAdaptiveCacheSize)));
}

uLONG VQzCoreApplication::ComputeAdaptiveCacheSize(sLONG8 inMaximum, sLONG8 inMinimum, sLONG8 inReserved, sLONG inPercentage) const
{
	// The engine over SQLite sets no floor of its own on the cache.
	return ComputeAdaptiveCacheSize(inMaximum, inMinimum, inReserved, inPercentage, 0, VSystem::GetPhysicalMemSize());
}

void VQzCoreApplication::SetPreferences(VPreferences* inPreferences)
{
	if (inPreferences == fPreferences.Get())
		return;
	fPreferences = VRefPtr<VPreferences>(inPreferences);
	fNeighbours.fEditors->ApplyPreferences();
	SetBackupApplicationPreferences(inPreferences);
	SetServerChooserPreferences(inPreferences);
}

std::string VQzCoreApplication::FormatTasksPendingMessage(const std::vector<VString>& inNames)
{
	if (inNames.empty())
		return std::string();
	std::string name = inNames.back().ToUTF8();
	if (inNames.size() == 1)
		return "Task \"" + name + "\" is still running.";
	return "Task \"" + name + "\" and " + std::to_string(inNames.size() - 1) + " others are still running.";
}

void VQzCoreApplication::RequestForcedEnd()
{
	sForcedEnd.store(true);
	if (VTask* main = VTask::GetMain())
		main->Wake();
}

bool VQzCoreApplication::IsForcedEndRequested()
{
	return sForcedEnd.load();
}

bool VQzCoreApplication::IsWindingDown()
{
	return sWindingDown.load();
}

std::string VQzCoreApplication::WindDownTasks(sLONG inRounds, sLONG inKillMilliseconds)
{
	// No accelerated back-end is left behind.
	SetGraphicsMode(0);
	sWindingDown.store(true);
	ApplicationRunHooksSlot().Get().WindDownStarted();
	VTaskMgr* manager = VTaskMgr::Get();
	std::vector<VString> running;
	for (sLONG round = 0; round < inRounds; ++round) {
		// The kills are repeated in short slices so that a forced end is seen at once.
		constexpr sLONG kSlice = 50;
		for (sLONG waited = 0; waited < inKillMilliseconds && !sForcedEnd.load(); waited += kSlice) {
			if (manager->KillAllTasks(std::min(kSlice, inKillMilliseconds - waited)))
				break;
		}
		running.clear();
		std::vector<VRefPtr<VTask>> tasks;
		manager->GetTasks(tasks);
		for (const VRefPtr<VTask>& task : tasks) {
			if (task->GetState() != TS_DEAD && !task->IsMain() && task.Get() != VTask::GetCurrent())
				running.push_back(task->GetName());
		}
		if (running.empty() || sForcedEnd.load())
			break;
	}
	sWindingDown.store(false);
	return FormatTasksPendingMessage(running);
}

void VQzCoreApplication::EndWithTasksPending(const std::string& inMessage)
{
	std::fprintf(stderr, "qz: %s\nqz: quitting without waiting for them\n", inMessage.c_str());
	std::fflush(stderr);
	std::fflush(stdout);
	// The tasks still run: nothing of the process may be torn down under them.
	_exit(kQzExitTasksPending);
}

void VQzCoreApplication::DoQuit()
{
	if (fPreferences)
		FlushPreferences();
	VErrorBase::UnregisterLocalizer(kCOMPONENT_ULMO);
	fNeighbours.fTextObjects->ClearTextStyleNameLists();
	fNeighbours.fFormObjects->HideFontAndColorPanels();
	// Processes still running are handed back to the toolkit, which the wind-down waits for.
	StopMainTaskScheduler();
	fNeighbours.fConnection->DeleteFloatingToolbar();
	fNeighbours.fProcesses->DeleteProgressManager();
	ShowProgressDialogs(false);
	if (fInternalDialogs) {
		fNeighbours.fDialogs->CloseInternalDialogsDatabase(fInternalDialogs);
		fInternalDialogs = nullptr;
	}
	fEngine = nullptr;

	std::string pending = WindDownTasks(kHeadlessWindDownRounds, kWindDownKillMilliseconds);
	if (!pending.empty())
		EndWithTasksPending(pending);
	ReleaseProcessManager();

	fNeighbours.fFormObjects->RemovePickerDelegate();
	fNeighbours.fSpelling->StopSpellChecking();
	DeleteConstantsManager();
	fNeighbours.fWidgets->DeletePainterManager();
	fNeighbours.fMenus->DeleteTreeMenuManager();
	VProcess::DoQuit();
}

bool VQzCoreApplication::IsRightToLeftInterface() const
{
	return VIntlMgr::IsRightToLeftDialect(fLocalization ? GetDialect() : DialectCode(-2));
}

void VQzCoreApplication::ShowProgressDialogs(bool inShow)
{
	if (inShow && !fProgressWindows) {
		fProgressWindows = std::make_unique<VProgressFormDialogs>();
		ProgressDialogsSlot().Install(fProgressWindows.get());
	} else if (!inShow && fProgressWindows) {
		if (&ProgressDialogsSlot().Get() == fProgressWindows.get())
			ProgressDialogsSlot().Install(nullptr);
		fProgressWindows.reset();
	}
}

bool VQzCoreApplication::PrepareEngineProgress()
{
	if (!fEngine)
		return true;
	// Shown only when the work lasts. Each piece of work says whether it may stop: an index
	// build may, a data file brought in step as it opens may not (its Stop button is hidden).
	fEngineProgress = VRefPtr<VProgressIndicator>(new VQzProgressIndicator(VString(), VString("Cadran_1"), kProgressThermometers, kProgressDelayedDialog), false);
	SetEngineProgressIndicator(fEngineProgress.Get(), GetEngineWorkText());
	return true;
}
