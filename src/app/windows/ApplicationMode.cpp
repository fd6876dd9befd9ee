#include "app/windows/ApplicationMode.h"

#include "app/application/ApplicationActions.h"
#include "forms/menus/VMenuBarStates.h"
#include "app/application/UserQueries.h"
#include "app/application/VQzApplication.h"
#include "runtime/windows/VQzCommand.h"
#include "app/application/VQzCoreApplication.h"
#include "forms/menus/HelpMenu.h"
#include "app/menus/MenuBarView.h"
#include "app/menus/TaskMenuStandIns.h"
#include "forms/menus/ProcessMenuBars.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/windows/FormWindows.h"
#include "app/windows/SplashScreen.h"
#include "app/windows/VServerWindowRef.h"
#include "app/windows/WindowPlacement.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/menus/MenuItemExecution.h"
#include "forms/menus/VTreeMenuManager.h"
#include "forms/menus/ShortcutKeys.h"
#include "platform/panes/VWindow.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/errors/TaskErrors.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/ModelessFormSeams.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <unordered_set>

using namespace ulmo;

namespace {

std::atomic<bool> sLeave{ false };
// The process whose application mode runs (0: none).
std::atomic<sLONG> sModeProcess{ 0 };
VServerWindowRef sApplicationWindow;

// How long a wait for the next event lasts, in ticks.
constexpr double kEventWaitTicks = 10;
constexpr uint32_t kEscapeKey = 27;
// The height of the application window's title bar.
constexpr double kTitleBarHeight = 22;
// The first menu ID of the application bar's menus.
constexpr int16_t kFirstApplicationMenuID = 1;
constexpr sLONG kEnvironmentEditMenu = 1500;
constexpr sLONG kShowClipboardItem = 16;
constexpr OsType kShowClipboardCommand = MakeOsType("CLIP");

// The item behind a menu command, retained; null when the current bar has none there.
VRefPtr<VTreeMenuItem> FindItem(sLONG inCommand, bool inEnabledOnly)
{
	VTreeMenu* bar = TaskMenuSelection::Get().GetMenuBar();
	VRefPtr<VTreeMenuItem> item(bar ? bar->FindItemOfMenuCommand(inCommand) : nullptr, false);
	// Else the form bar's menus, which follow the process bar's.
	VTreeMenuManager* manager = PeekTreeMenuManager();
	VTreeMenu* form = manager && !item ? manager->GetProcessMenuBars(-1).fFormWorking.GetMenu() : nullptr;
	if (form)
		item = VRefPtr<VTreeMenuItem>(form->FindItemOfMenuCommand(inCommand), false);
	if (item && inEnabledOnly && !item->IsEnabled())
		return nullptr;
	return item;
}

void PostCommand(VQzScheduler& ioScheduler, sLONG inProcess, OsType inCode, sLONG inMessage)
{
	VSystemEvent command;
	command.fKind = sLONG(kCommandEventKind);
	command.fCommand = inCode;
	command.fMessage = inMessage;
	command.fProcess = inProcess;
	ioScheduler.PostEventToProcess(inProcess, command);
}

bool IsMenuShortcut(const VSystemEvent& inEvent)
{
	return inEvent.IsKey() && inEvent.fInput.fType == kKeyDownEvent && (inEvent.fInput.fModifiers & (kControlKey | kCommandKey)) != 0;
}

} // namespace

bool PostMenuShortcut(VQzScheduler& ioScheduler, sLONG inDefaultProcess, const VSystemEvent& inEvent)
{
	if (!IsMenuShortcut(inEvent))
		return false;
	// Through the Mac character set: a character it does not hold is no item's key.
	sLONG choice = KeyEventToEmulationKey(inEvent.fInput);
	if (choice == 0)
		return false;
	PostMenuChoice(ioScheduler, inDefaultProcess, choice);
	return true;
}

bool ToggleWindowMenuBar(const VSystemEvent& inEvent)
{
	if (GetMainFrameWindow() || !inEvent.IsKey() || inEvent.fInput.fType != kKeyDownEvent || (inEvent.fInput.fModifiers & ~kCapsLockKey) != 0)
		return false;
	VWindow* window = GetApplicationWindow();
	if (!window)
		return false;
	bool shown = VMenuBarView::GetBarWindow() == window;
	if (inEvent.fInput.fKey == kFirstFunctionKey + 9 && !shown) {
		VMenuBarView::SetBarWindow(window);
		return true;
	}
	if (inEvent.fInput.fKey == kEscapeKey && shown) {
		VMenuBarView::SetBarWindow(nullptr);
		RedrawSplashScreen(window);
		return true;
	}
	return false;
}

bool CloseMenuOnEscape(const VSystemEvent& inEvent)
{
	if (!inEvent.IsKey() || inEvent.fInput.fType != kKeyDownEvent || inEvent.fInput.fKey != kEscapeKey || !VMenuBarView::GetOpenMenu())
		return false;
	VMenuBarView::CloseMenu();
	return true;
}

void RunQuitItem(bool inSkip)
{
	const sLONG command = FindQuitCommand(true);
	VRefPtr<VTreeMenuItem> item = command != 0 ? FindItem(command, false) : nullptr;
	VString method, action;
	if (item) {
		item->GetMethodName(method);
		item->GetStandardActionName(action);
	}
	// An item of its own (a method, another action) runs as chosen.
	if (!method.IsEmpty() || (!action.IsEmpty() && action != "quit")) {
		bool forced = true;
		ExecuteMenuCommand(command, inSkip, &forced);
		return;
	}
	// The quit action is the application's, whichever window is in front (a busy process's
	// would hold it); menus without a Quit item leave the close to quit. A disabled one does
	// nothing.
	if (inSkip || (!item && FindQuitCommand(false) != 0))
		return;
	if (VQzCoreApplication* application = VQzCoreApplication::Get())
		application->RequestQuit();
}

void RequestQuitThroughMenu()
{
	VQzScheduler* scheduler = VQzScheduler::Get();
	const sLONG process = sModeProcess.load();
	if (!scheduler || process <= 0 || !scheduler->HasProcessRecord(process)) {
		if (VQzCoreApplication* application = VQzCoreApplication::Get())
			application->RequestQuit();
		return;
	}
	PostCommand(*scheduler, process, kQuitCommandCode, kQuitThroughMenuItem);
}

bool TakeFrameCloseRequest(const VSystemEvent& inEvent)
{
	VWindow* frame = GetMainFrameWindow();
	if (inEvent.fInput.fType != kCloseRequestEvent || !frame || inEvent.fInput.fWindow != frame->GetNativeHandle())
		return false;
	RequestQuitThroughMenu();
	return true;
}

bool TakeFrameResize(const VSystemEvent& inEvent)
{
	VWindow* frame = GetMainFrameWindow();
	if (inEvent.fInput.fType != kWindowResizeEvent || !frame || inEvent.fInput.fWindow != frame->GetNativeHandle())
		return false;
	(void)ResizeMainFrameWindow(inEvent.fInput.fWhere.fX, inEvent.fInput.fWhere.fY);
	return true;
}

bool TakeWindowResize(const VSystemEvent& inEvent)
{
	if (inEvent.fInput.fType != kWindowResizeEvent || inEvent.fInput.fWindow == 0)
		return false;
	const double width = inEvent.fInput.fWhere.fX, height = inEvent.fInput.fWhere.fY;
	if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
		return false;
	for (VWindow* window : VWindowMgr::Get().GetWindows()) {
		if (window->GetNativeHandle() != inEvent.fInput.fWindow)
			continue;
		if (window == GetMainFrameWindow() || GetWindowFormRecord(window))
			return false;
		ResizeWindow(window, width, height, true);
		if (window == GetApplicationWindow() && VMenuBarView::GetBarWindow() != window)
			RedrawSplashScreen(window);
		return true;
	}
	return false;
}

bool TrackMenuBarClick(VQzScheduler& ioScheduler, sLONG inDefaultProcess, const VSystemEvent& inEvent)
{
	if (!inEvent.IsMouseDown())
		return false;
	sLONG choice = 0;
	if (!VMenuBarView::HandleMouseDown(inEvent.fInput.fWhere, choice))
		return false;
	// The Help menu is the main task's own; the other choices go to a process.
	if (choice >> 16 == kHelpMenuID)
		(void)DoHelpMenuItem(choice & 0xFFFF);
	else if (choice != 0)
		PostMenuChoice(ioScheduler, inDefaultProcess, choice);
	return true;
}

void PostMenuChoice(VQzScheduler& ioScheduler, sLONG inDefaultProcess, sLONG inChoice)
{
	sLONG process = ioScheduler.GetFrontProcess(false);
	if (!ioScheduler.HasProcessRecord(process) || process == 0)
		process = inDefaultProcess;
	PostCommand(ioScheduler, process, kMenuCommandCode, inChoice);
}

void SetLeaveApplicationMode(bool inLeave) { sLeave.store(inLeave); }

bool IsLeavingApplicationMode() { return sLeave.load(); }

bool IsCurrentUserInGroup(sLONG inGroup) { return IsCurrentUserInGroup(inGroup, nullptr); }

void InstallApplicationMenuBar(bool inDefaultBar)
{
	VTreeMenu* working = TaskMenuSelection::Get().GetMenuBar();
	if (!working || !GetCurrentProcessMenuBar())
		return;
	VProcessMenuBars& slots = GetTreeMenuManager()->GetProcessMenuBars(-1);
	VTreeMenu* form = slots.fFormSource.GetNumber() != 0 ? slots.fFormWorking.GetMenu() : nullptr;
	// A bar a form's menus join, or joined last time, is built afresh: the tree keeps a bar of
	// its own menus only. (A tree gone leaves its address here: at worst one more rebuild.)
	static std::unordered_set<const VTreeMenu*> sJoined;
	if (form || sJoined.count(working) != 0)
		working->SetModified(true);
	if (form)
		sJoined.insert(working);
	else
		sJoined.erase(working);
	// The native bar built from the working copy (one menu per top-level item, owned by the
	// bar) becomes the process's bar.
	VRefPtr<VQzMenuBar> built(working->GetMenuBar(nullptr, kFirstApplicationMenuID), false);
	if (!built)
		return;
	SetCurrentProcessMenuBar(built.Get());
	// The active form's bar follows, its menus the process bar shows already left out.
	if (form) {
		sLONG next = kFirstApplicationMenuID;
		(void)VTreeMenu::NextFreeMenuID(built.Get(), next);
		--next;
		form->InstallChanged(nullptr, built.Get(), next, slots.fProcessSource.GetName(), slots.fFormSource.GetMenu());
	}
	built->Install();
	DrawProcessMenuBar();
	// The splash form shows the new bar's picture.
	if (VWindow* window = GetApplicationWindow(); window && GetWindowFormRecord(window))
		(void)RefreshSplashScreen(window);
	(void)inDefaultBar;
}

sLONG ExecuteMenuCommand(sLONG inCommand, bool inSkip, bool* inForced)
{
	HiliteProcessMenu(0);
	RedrawProcessMenuBar();
	if (inSkip || MenuCommandID(inCommand) == 0)
		return 0;
	// The environment's Edit menu: only its Show Clipboard item does something here.
	if (MenuCommandID(inCommand) == kEnvironmentEditMenu) {
		if (MenuCommandItem(inCommand) == kShowClipboardItem)
			(void)PostCommandToProcess(-1, kShowClipboardCommand, 0, 0);
		return 0;
	}
	bool enabledOnly = inForced ? !*inForced : true;
	VRefPtr<VTreeMenuItem> item = FindItem(inCommand, enabledOnly);
	if (!item)
		return 0;
	// The group is checked before either the method or the action runs: an item's standard
	// action is no more anyone's than its method.
	if (!IsCurrentUserInGroup(item->GetAccessGroup()))
		return 0;
	if (item->IsSeparator())
		return 0;
	// An item with a method runs it (here or in a new process); only an item without one
	// routes its action.
	ExecuteMenuItem(item.Get(), inCommand);
	(void)ReportTaskErrors();
	return 0;
}

void SetMenuEventFilter(VQzScheduler* ioScheduler, sLONG inProcess)
{
	// The menus' shortcuts are taken in the main task, as the key comes: whichever window has
	// the keyboard, the shown bar's process gets the choice.
	if (VQzScheduler* scheduler = ioScheduler) {
		scheduler->SetEventFilter([scheduler, inProcess](const VSystemEvent& inEvent) {
			auto* application = dynamic_cast<VQzApplication*>(VQzCoreApplication::Get());
			return (application && application->FilterEvent(inEvent)) || CloseMenuOnEscape(inEvent) || PostMenuShortcut(*scheduler, inProcess, inEvent) || ToggleWindowMenuBar(inEvent) || TrackMenuBarClick(*scheduler, inProcess, inEvent) || TakeFrameCloseRequest(inEvent) || TakeFrameResize(inEvent) || TakeWindowResize(inEvent);
		});
		// In MDI mode the frame's top strip shows the bar; in single-window mode the window's
		// own bar shows on F10 only.
		VMenuBarView::SetBarWindow(GetMainFrameWindow());
		return;
	}
	if (VQzScheduler* scheduler = VQzScheduler::Get())
		scheduler->SetEventFilter(nullptr);
	VMenuBarView::SetBarWindow(nullptr);
}

void RunApplicationMode(bool inTest, bool inSplash)
{
	TaskMenuSelection& selection = TaskMenuSelection::Get();
	bool defaultBar = false;
	if (selection.GetCurrentMenuBarNumber() == 0 && selection.GetCurrentMenuBarName().IsEmpty()) {
		selection.SelectMenuBar(1);
		defaultBar = true;
	}
	InstallApplicationMenuBar(defaultBar);
	ResetMenuProcessCounter();
	SetLeaveApplicationMode(false);
	// The application window is the bottom window of the process's stack while the mode runs.
	VQzTask* processContext = GetCurrentProcessContext();
	VDBLanguageContext* language = processContext ? processContext->GetLanguageContext() : nullptr;
	VWindowStack* stack = language ? language->GetWindowStack() : nullptr;
	bool pushed = false;
	if (inSplash) {
		if (VWindow* window = OpenApplicationWindow(VString())) {
			pushed = stack && !stack->Contains(window);
			if (pushed)
				stack->Push(window, VString(), false, nullptr);
			if (!(stack && stack->GetFrontWindow() == window && ShowSplashScreen(stack)) && !GetWindowFormRecord(window))
				DrawSplashScreen(window);
		}
	} else if (VWindow* window = GetApplicationWindow()) {
		VWindowMgr::Get().ShowWindow(window, false);
	}
	VQzScheduler* scheduler = VQzScheduler::Get();
	VTask* task = VTask::GetCurrent();
	const sLONG process = CurrentProcessNumber.load();
	SetMenuEventFilter(scheduler, process);
	const bool applicationProcess = CurrentProcessNumber.load() == 1;
	const sLONG outerProcess = sModeProcess.exchange(process);
	if (applicationProcess) {
		SetProcessOneInApplicationMode(true);
		SetGoToApplicationModeRequested(false);
	}
	int64_t drawn = EmuGetMenuBarDrawCount();
	// The application window's bounds as last seen: closing the frame that holds it can take
	// the window away before the loop ends.
	VRect lastBounds;
	while (scheduler && !IsLeavingApplicationMode() && !task->IsDying() && !VQzCoreApplication::IsQuitRequested()) {
		if (VWindow* window = GetApplicationWindow()) {
			lastBounds = GetWindowContentRectGlobal(window);
			// The painted splash picture follows the current menu bar (the splash form's
			// controller follows it by itself).
			if (VMenuBarView::GetBarWindow() != window && !GetWindowFormRecord(window))
				(void)RefreshSplashScreen(window);
		}
		if (EmuGetMenuBarDrawCount() != drawn) {
			drawn = EmuGetMenuBarDrawCount();
			VMenuBarView::Draw();
		}
		VSystemEvent event;
		if (!scheduler->GetNextProcessEvent(kEventWaitTicks, event)) {
			task->ExecuteMessages(false);
			// The forms this loop feeds take their turns, the registered dialogs (the splash
			// form) their idle steps.
			IdleModelessWindows();
			StepRegisteredDialogsOfProcess();
			continue;
		}
		// The registered dialogs and the forms the process shows modeless take their windows'
		// events.
		if (DispatchEventToDialogDelegate(event) || ModelessFormsSlot().Get().HandleModelessEvent(event))
			continue;
		if (event.fKind == sLONG(kCommandEventKind)) {
			if (event.fCommand == kLeaveForDesignCode || event.fCommand == kLeaveForUserModeCode) {
				SetLeaveApplicationMode(true);
			} else if (event.fCommand == kMenuCommandCode) {
				ExecuteMenuCommand(event.fMessage, false, nullptr);
			} else if (event.fCommand == kCloseWindowCommand && GetApplicationWindow() && GetWindowByReference(event.fWindowRef) == GetApplicationWindow()) {
				// The splash screen's close box leaves application mode.
				SetLeaveApplicationMode(true);
			} else if (event.fCommand == kQuitCommandCode && event.fMessage == kQuitThroughMenuItem) {
				RunQuitItem(inTest);
			} else if (event.fCommand == kQuitCommandCode) {
				if (VQzCoreApplication* application = VQzCoreApplication::Get())
					application->RequestQuit();
			} else if (const sLONG preferences = event.fCommand == kPreferencesCommandCode ? FindPreferencesCommand(true) : 0) {
				// The application's own Preferences item, when its menus hold an enabled one.
				bool forced = true;
				ExecuteMenuCommand(preferences, false, &forced);
			} else if (VQzCoreApplication* application = VQzCoreApplication::Get()) {
				VQzCommand command;
				command.fCode = event.fCommand;
				command.fLongParameter = event.fMessage;
				command.fText = event.fText;
				command.fWindowReference = event.fWindowRef;
				application->ExecuteCommand(command);
			}
		} else if (event.fCode == kWindowCloseCode && GetApplicationWindow() && event.fInput.fWindow == GetApplicationWindow()->GetNativeHandle()) {
			SetLeaveApplicationMode(true);
		}
	}
	sModeProcess.store(outerProcess);
	if (applicationProcess)
		SetProcessOneInApplicationMode(false);
	SetMenuEventFilter(nullptr, 0);
	// The next start opens the application window where this run leaves it.
	if (VWindow* window = GetApplicationWindow()) {
		SaveMainWindowBounds(window);
		CloseSplashScreen(window);
		if (pushed && stack->GetFrontWindow() == window)
			stack->PopEntry();
	}
	else if (!lastBounds.IsEmpty())
		SaveMainWindowContentRect(lastBounds);
	// A quit may have closed the window first: its splash form ends all the same.
	CloseSplashScreen(nullptr);
	ClearProcessMenuBar();
	selection.SelectMenuBar(0);
	(void)inTest;
}

VWindow* OpenApplicationWindow(const VString& inTitle)
{
	VWindowMgr& server = VWindowMgr::Get();
	if (VWindow* existing = sApplicationWindow.Get()) {
		server.ShowWindow(existing, true);
		return existing;
	}
	// In MDI mode the window lies inside the frame, below its bar; placing moves it from there.
	VWindow* frame = GetMainFrameWindow();
	VPoint origin;
	if (frame)
		origin = { frame->GetContentRect().fLeft, frame->GetContentRect().fTop + kMenuBarHeight };
	const VRect content = VRect::FromSize(origin.fX, origin.fY + kTitleBarHeight, 600, 450);
	VWindow* window = server.NewWindow({ content.fLeft, content.fTop - kTitleBarHeight, content.fRight, content.fBottom }, content, kDocumentWindowLayer, frame);
	if (!window)
		return nullptr;
	window->SetTitle(inTitle.IsEmpty() ? VString("Application") : inTitle);
	CreateWindowState(window, CurrentProcessNumber.load(), kNeverActiveWindowKind);
	SetWindowKindCode(window, kSplashKindCode);
	PlaceApplicationWindow(window);
	server.ShowWindow(window, true);
	// Behind the document windows (those the start-up opened stay in front of it), in front
	// of the frame that holds it.
	server.SendBehindSiblings(window);
	sApplicationWindow.Set(window);
	return window;
}

void SetApplicationWindow(VWindow* inWindow) { sApplicationWindow.Set(inWindow); }

VWindow* GetApplicationWindow() { return sApplicationWindow.Get(); }

void ClearApplicationWindow()
{
	VWindow* window = GetApplicationWindow();
	sApplicationWindow.Set(nullptr);
	if (!window)
		return;
	ForgetWindow(window);
	VWindowMgr::Get().CloseWindow(window);
}
