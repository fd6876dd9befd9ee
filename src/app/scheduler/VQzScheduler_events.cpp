// The event side of the scheduler: each process's queue and its rules, the routing of the
// window server's events to the process they are for, the front window with its process's
// menu bar, and the drawing and growing of a form inside its own process's fiber.

#include "app/scheduler/VQzScheduler.h"

#include "forms/menus/ProcessMenuBars.h"
#include "app/scheduler/VSchedulerProcessEvents.h"

#include "platform/base/VMessage.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowStandIns.h"

#include <algorithm>

using namespace ulmo;

namespace {

// The part of a window a mouse event hit: its content, or nothing.
constexpr sLONG kNoPart = 0;
constexpr sLONG kContentPart = 3;
constexpr sLONG kGrowPart = 5;

// A message whose handle names the window the mouse-up of a pressed window goes to.
constexpr sLONG kExitMessage = sLONG(MakeOsType("EXIT"));

VQzWindowManager* Manager() { return VQzWindowManager::GetApplicationManager(); }

VWindow* FindWindowByHandle(uintptr_t inHandle)
{
	if (inHandle == 0)
		return nullptr;
	for (VWindow* window : VWindowMgr::Get().GetWindows()) {
		if (window->GetNativeHandle() == inHandle)
			return window;
	}
	return nullptr;
}

// Polling the system's events stays off while a process draws for the main task.
class StNoSystemEventPolling {
public:
	StNoSystemEventPolling() { VTask::SetSystemEventPolling(false); }
	~StNoSystemEventPolling() { VTask::SetSystemEventPolling(true); }
	StNoSystemEventPolling(const StNoSystemEventPolling&) = delete;
	StNoSystemEventPolling& operator=(const StNoSystemEventPolling&) = delete;
};

void DrawFormRegion(VQzFormRecord* inForm, const VRegion& inRegion)
{
	if (!inForm || !GetWindowStateOfWindow(inForm->GetWindow()))
		return;
	++inForm->fBusyCount;
	inForm->DrawRegion(inRegion);
	--inForm->fBusyCount;
}

// Draws what waits in the form's window and clears it.
void DrawPendingUpdate(VQzFormRecord* inForm)
{
	VQzWindowManager* manager = Manager();
	VQzWindowState* state = manager ? manager->GetWindowState(inForm->GetWindow()) : nullptr;
	if (!state)
		return;
	VRegion region = state->GetUpdateRegion();
	manager->ClearUpdateRegion(state);
	DrawFormRegion(inForm, region);
}

bool IsExpendable(const VSystemEvent& inEvent)
{
	return inEvent.IsAutoRepeatKey() || inEvent.IsWheel();
}

// Past the limit: an auto-repeat key or a wheel event first, else a mouse-down with its
// mouse-up (or a mouse-up whose down went elsewhere), else the oldest key or window event.
// A lone down waiting for its up is kept: dropping it would leave the up without its down.
void TrimEventQueue(std::deque<VSystemEvent>& ioQueue)
{
	if (ioQueue.size() <= VQzScheduler::kMaxQueuedEvents)
		return;
	auto expendable = std::find_if(ioQueue.begin(), ioQueue.end(), IsExpendable);
	if (expendable != ioQueue.end()) {
		ioQueue.erase(expendable);
		return;
	}
	for (auto event = ioQueue.begin(); event != ioQueue.end(); ++event) {
		if (event->fCode == kMouseUpCode) {
			ioQueue.erase(event);
			return;
		}
		if (event->fCode == kMouseDownCode) {
			auto up = std::find_if(event + 1, ioQueue.end(), [](const VSystemEvent& inLater) { return inLater.fCode == kMouseUpCode; });
			if (up == ioQueue.end())
				break;
			// Erasing inside a deque invalidates every iterator: the down goes by its index.
			auto downIndex = event - ioQueue.begin();
			ioQueue.erase(up);
			ioQueue.erase(ioQueue.begin() + downIndex);
			return;
		}
	}
	auto other = std::find_if(ioQueue.begin(), ioQueue.end(), [](const VSystemEvent& inEvent) { return inEvent.fCode == kKeyDownCode || inEvent.fCode == kKeyUpCode || inEvent.fCode == kWindowEventCode; });
	if (other != ioQueue.end())
		ioQueue.erase(other);
}

// A direct drawing or growing the main task hands to the form's process.
class VMessageDirectDraw : public VMessage {
public:
	VMessageDirectDraw(VQzFormRecord* inForm, const VRegion& inRegion)
		: fForm(inForm)
		, fRegion(inRegion)
		, fWindow(inForm->GetWindow())
	{}

protected:
	void DoExecute() override
	{
		VQzWindowState* state = GetWindowStateOfWindow(fWindow.Get());
		if (state && state->GetFormContext() == fForm)
			DrawFormRegion(fForm, fRegion);
	}

private:
	VQzFormRecord* const fForm;
	const VRegion fRegion;
	const VRefPtr<VWindow> fWindow;
};

class VMessageDirectGrow : public VMessage {
public:
	explicit VMessageDirectGrow(VWindow* inWindow)
		: fWindow(inWindow)
	{}

protected:
	void DoExecute() override
	{
		if (VQzScheduler* scheduler = VQzScheduler::Get())
			scheduler->GrowForProcess(fWindow.Get());
	}

private:
	const VRefPtr<VWindow> fWindow;
};

} // namespace

// --- The window manager's seam

void VSchedulerProcessEvents::PostEventToProcess(sLONG inProcess, const VQzEvent& inEvent)
{
	fScheduler.PostEventToProcess(inProcess, inEvent);
}

bool VSchedulerProcessEvents::CanTakeEventsNow(sLONG inProcess)
{
	const VQzProcessInfo* record = fScheduler.GetProcessRecord(inProcess);
	return record && (!record->fHeld || record->fWaitingForEvent) && record->fSuspendCount == 0;
}

bool VSchedulerProcessEvents::GetProcessCurrentEvent(sLONG inProcess, VQzEvent& outEvent) { return fScheduler.GetProcessCurrentEvent(inProcess, outEvent); }

bool VSchedulerProcessEvents::GetNextProcessEvent(double inTicks, VQzEvent& outEvent)
{
	return fScheduler.GetNextProcessEvent(inTicks, outEvent);
}

void VSchedulerProcessEvents::HandleEventNormally(const VQzEvent& inEvent)
{
	fScheduler.RedirectEventToWindowProcess(inEvent);
}

bool VSchedulerProcessEvents::DispatchEvent(const VQzEvent& inEvent)
{
	return fScheduler.DispatchEvent(inEvent);
}

void VSchedulerProcessEvents::WakeProcess(sLONG inProcess)
{
	fScheduler.ExpireProcessEventWait(inProcess);
}

void VQzScheduler::InstallProcessEvents(bool inInstall)
{
	if (inInstall) {
		fProcessEvents = std::make_unique<VSchedulerProcessEvents>(*this);
		fProcessEvents->fPrevious = ProcessEventsSlot().Install(fProcessEvents.get());
		fFrontProcess = -1;
	} else if (fProcessEvents) {
		ProcessEventsSlot().Install(fProcessEvents->fPrevious);
		fFrontProcess = -1;
	}
}

// --- Queues

void VQzScheduler::PostEventToQueue(std::deque<VSystemEvent>& ioQueue, const VSystemEvent& inEvent)
{
	if (inEvent.fCode == kUpdateEventCode) {
		// A window's update waits in the window manager, where the process finds it when it
		// takes its next event.
		VQzWindowManager* manager = Manager();
		VWindow* window = FindWindowByHandle(uintptr_t(uint32_t(inEvent.fMessage)));
		if (manager && window) {
			VRegion region(window->GetContentRect());
			manager->InvalidateWindowRegion(manager->GetOrCreateWindowState(window, false), region);
		}
		return;
	}
	if (inEvent.IsAutoRepeatKey()) {
		// Another repeat of a key already repeating in the queue adds nothing.
		bool repeating = std::any_of(ioQueue.begin(), ioQueue.end(), [&](const VSystemEvent& inQueued) { return inQueued.IsAutoRepeatKey() && inQueued.fInput.fKey == inEvent.fInput.fKey; });
		if (repeating)
			return;
	}
	if (inEvent.IsWheel()) {
		auto waiting = std::find_if(ioQueue.begin(), ioQueue.end(), [](const VSystemEvent& inQueued) { return inQueued.IsWheel(); });
		if (waiting != ioQueue.end()) {
			waiting->fInput.fWheelDelta += inEvent.fInput.fWheelDelta;
			return;
		}
	}
	ioQueue.push_back(inEvent);
	TrimEventQueue(ioQueue);
}

void VQzScheduler::PostEventToProcess(sLONG inNumber, const VSystemEvent& inEvent)
{
	if (VQzProcessInfo* record = GetProcessRecord(inNumber))
		PostEventToQueue(record->fEvents, inEvent);
}

bool VQzScheduler::QueueAndWakeProcess(VQzProcessInfo& ioRecord, const VSystemEvent& inEvent)
{
	PostEventToQueue(ioRecord.fEvents, inEvent);
	if (!ioRecord.fMessageToExecute && ioRecord.fWaitingForEvent && ioRecord.fNumber != 0 && fCurrentNumber == 0) {
		RunProcessSlice(ioRecord.fNumber);
		return true;
	}
	return false;
}

bool VQzScheduler::MakeUpdateEvent(sLONG inNumber, bool inCheckWait, VSystemEvent& outEvent)
{
	VQzWindowManager* manager = Manager();
	if (!manager || !GetProcessRecord(inNumber) || fSwitchingSuspension.load() != 0)
		return false;
	if (inCheckWait && !MayWaitForSystemEvents())
		return false;
	for (VQzWindowState* state : manager->GetPendingUpdates()) {
		if (state->GetProcess() != inNumber || state->GetUpdateHoldCount() != 0)
			continue;
		VQzFormRecord* form = state->GetFormContext();
		if (form && (form->fDisableCount != 0 || form->fBusyCount != 0))
			continue;
		outEvent = {};
		outEvent.fKind = sLONG(kUpdateEventKind);
		outEvent.fWindowRef = manager->GetReferenceOfState(state);
		outEvent.fProcess = inNumber;
		return true;
	}
	return false;
}

bool VQzScheduler::TakeProcessEvent(sLONG inNumber, bool inRemove, VSystemEvent& outEvent)
{
	VQzProcessInfo* record = GetProcessRecord(inNumber);
	if (!record)
		return false;
	VQzWindowManager* manager = Manager();
	while (!record->fEvents.empty()) {
		const VSystemEvent& first = record->fEvents.front();
		if ((first.IsMouse() || first.IsKey()) && MakeUpdateEvent(inNumber, true, outEvent))
			return true;
		outEvent = first;
		if (!inRemove)
			return true;
		record->fEvents.pop_front();
		// An event for a window closed meanwhile is dropped.
		bool gone = false;
		if (outEvent.fCode == kWindowEventCode)
			gone = !manager || !manager->GetWindowOfReference(outEvent.fMessage);
		else if (outEvent.fCode == kUpdateEventCode || outEvent.fCode == kActivateEventCode)
			gone = !FindWindowByHandle(uintptr_t(uint32_t(outEvent.fMessage)));
		if (!gone)
			return true;
	}
	return MakeUpdateEvent(inNumber, true, outEvent);
}

bool VQzScheduler::GetProcessCurrentEvent(sLONG inNumber, VSystemEvent& outEvent) const
{
	const VQzProcessInfo* record = GetProcessRecord(inNumber);
	if (!record || !record->fHasCurrentEvent)
		return false;
	outEvent = record->fCurrentEvent;
	return true;
}

bool VQzScheduler::IsCommandQueued(sLONG inNumber, OsType inCommand) const
{
	const VQzProcessInfo* record = GetProcessRecord(inNumber);
	return record && std::any_of(record->fEvents.begin(), record->fEvents.end(), [inCommand](const VSystemEvent& inEvent) { return inEvent.fKind == sLONG(kCommandEventKind) && inEvent.fCommand == inCommand; });
}

void VQzScheduler::PurgeInputEvents()
{
	if (VQzProcessInfo* record = GetCurrentProcessRecord())
		std::erase_if(record->fEvents, [](const VSystemEvent& inEvent) { return inEvent.IsMouse() || inEvent.IsKey() || inEvent.fCode == kWindowEventCode; });
}

bool VQzScheduler::DispatchEvent(const VSystemEvent& inEvent)
{
	// The input method's text reaches the focused input when it is taken, after the keys and
	// clicks queued before it.
	if (inEvent.IsKey() && inEvent.fCode == kTextInputCode)
		return VWindowMgr::Get().DeliverInputMethodEvent(inEvent.fInput);
	if (inEvent.fKind != sLONG(kUpdateEventKind))
		return false;
	VQzWindowManager* manager = Manager();
	VQzWindowState* state = manager ? manager->GetWindowStateOfReference(inEvent.fWindowRef) : nullptr;
	if (!state)
		return true;
	if (VQzFormRecord* form = state->GetFormContext()) {
		// A busy or disabled form leaves the update to the process's own code.
		if (form->fDisableCount != 0 || form->fBusyCount != 0)
			return false;
		DrawPendingUpdate(form);
		return true;
	}
	ValidateWindowUpdate(state->GetWindow());
	return true;
}

// --- Routing

VWindow* VQzScheduler::GetEventWindow(const VSystemEvent& inEvent, sLONG& outPart) const
{
	outPart = kNoPart;
	VWindowMgr& server = VWindowMgr::Get();
	if (inEvent.IsMouseDown()) {
		VWindow* exclusive = GetExclusiveWindow();
		if (exclusive && exclusive->HasNativeHandle() && inEvent.fMessage == kExitMessage)
			return exclusive;
		VWindow* hit = server.FindWindowByHit(inEvent.fInput.fWhere);
		if (exclusive && exclusive != hit)
			return exclusive;
		if (hit)
			outPart = kContentPart;
		return hit;
	}
	if (inEvent.IsMouseUp()) {
		VWindow* exclusive = GetExclusiveWindow();
		VWindow* pressed = GetPressedWindow();
		VWindow* hit = server.FindWindowByHit(inEvent.fInput.fWhere);
		if (exclusive && exclusive != hit)
			return exclusive;
		if (pressed && pressed != hit)
			return pressed;
		return hit;
	}
	if (inEvent.IsMouse())
		return nullptr;
	if (inEvent.fKind == sLONG(kCommandEventKind)) {
		VQzWindowManager* manager = Manager();
		return manager ? manager->GetWindowOfReference(inEvent.fWindowRef) : nullptr;
	}
	if (inEvent.IsKey()) {
		VWindow* exclusive = GetExclusiveWindow();
		return exclusive ? exclusive : GetFocusedManagedWindow();
	}
	if (inEvent.IsWheel()) {
		if (VWindow* hit = server.FindWindowByHit(inEvent.fInput.fWhere))
			return hit;
		if (VWindow* active = GetActiveManagedWindow())
			return active;
		return GetFrontManagedWindow(false);
	}
	switch (inEvent.fCode) {
		case kUpdateEventCode: return FindWindowByHandle(uintptr_t(uint32_t(inEvent.fMessage)));
		case kWindowCloseCode:
		case kWindowSizeMoveCode: return inEvent.fInput.fWindow != 0 ? FindWindowByHandle(inEvent.fInput.fWindow) : nullptr;
		case kWindowEventCode: {
			VQzWindowManager* manager = Manager();
			return manager ? manager->GetWindowOfReference(inEvent.fMessage) : nullptr;
		}
		case kDropEventCode: return server.FindWindowByHit(inEvent.fInput.fWhere);
		case kPressedWindowCode: outPart = kContentPart; return GetPressedWindow();
		default: return nullptr;
	}
}

sLONG VQzScheduler::ActivateWindowForMouseDown(VWindow* inWindow, sLONG inPart)
{
	VQzWindowManager* manager = Manager();
	VWindow* front = nullptr;
	for (VWindowListIterator iterator(VWindowListIterator::kVisibleOnly | VWindowListIterator::kWithChildren); VWindow* window = iterator.Current(); iterator.Next()) {
		if (manager && manager->GetWindowState(window) && (window->GetStyle() & kWindowPopupStyle) == 0) {
			front = window;
			break;
		}
	}
	if (!IsWindowNotBehindModal(inWindow))
		return -1;
	if (inWindow == front) {
		sLONG level = manager ? manager->GetWindowLevel(inWindow) : 0;
		if (level != 2 && level != 3 && level != 8)
			ActivateWindow(inWindow, false);
	} else if (inPart != kGrowPart && inWindow) {
		if ((inWindow->GetStyle() & kWindowPopupStyle) != 0 || inWindow != GetFrontDocumentWindow())
			BringWindowToFront(inWindow);
		// The focus follows the window brought forward, and the activation with it.
		ActivateWindow(inWindow, false);
	}
	return GetWindowProcess(inWindow);
}

sLONG VQzScheduler::GetEventProcess(VSystemEvent& ioEvent)
{
	if (ioEvent.IsKey())
		UpdateActiveWindow(false);
	sLONG part = kNoPart;
	VWindow* window = GetEventWindow(ioEvent, part);
	sLONG owner = EventOwnerProcess.load();
	bool filtered = fEventFilter && fEventFilter(ioEvent);
	switch (ioEvent.fCode) {
		case kMouseDownCode:
			ClearPressedWindow();
			if (filtered)
				return -1;
			if (owner < 0) {
				if (part != kNoPart) {
					SetPressedWindow(window);
					return ActivateWindowForMouseDown(window, part);
				}
				return GetWindowProcess(window);
			}
			// The event owner takes the clicks, except on a window of no process.
			if (window && window->HasNativeHandle() && GetWindowProcess(window) == -1)
				return -1;
			return owner;
		case kMouseUpCode:
			if (VWindow* pressed = GetPressedWindow()) {
				ioEvent.fMessage = sLONG(pressed->GetNativeHandle());
				window = pressed;
				ClearPressedWindow();
			}
			return GetWindowProcess(window);
		case kWindowCloseCode:
		case kWindowSizeMoveCode:
		case kWindowMenuCode:
		case kPressedWindowCode:
			return GetWindowProcess(window);
		case kKeyDownCode:
		case kAutoKeyCode:
		case kKeyUpCode:
		case kTextInputCode: {
			if (filtered)
				return -1;
			sLONG process = GetWindowProcess(window);
			bool native = window && window->HasNativeHandle();
			if (owner < 0) {
				if (!native && GetProcessRecord(GetFrontProcess(false)))
					return GetFrontProcess(false);
				return process;
			}
			return process != -1 || !native ? owner : -1;
		}
		case kUpdateEventCode: {
			sLONG process = GetWindowProcess(window);
			if (process == -1)
				ValidateWindowUpdate(window);
			return process;
		}
		default:
			if (ioEvent.IsWheel())
				return GetWindowProcess(window) != -1 ? GetWindowProcess(window) : GetFrontProcess(false);
			return GetFrontProcess(false);
	}
}

void VQzScheduler::RedirectEventToWindowProcess(const VSystemEvent& inEvent)
{
	sLONG part = kNoPart;
	VWindow* window = GetEventWindow(inEvent, part);
	sLONG process = -1;
	switch (inEvent.fCode) {
		case kMouseDownCode:
			if (part != kNoPart) {
				process = ActivateWindowForMouseDown(window, part);
				if (process == -1 && part == kContentPart && IsWindowNotBehindModal(window))
					process = GetWindowProcess(window);
			} else
				process = GetWindowProcess(window);
			break;
		case kMouseUpCode:
		case kKeyDownCode:
		case kAutoKeyCode:
		case kTextInputCode:
		case kWindowCloseCode:
		case kWindowSizeMoveCode:
		case kDragEventCode:
		case kWindowMenuCode:
		case kPressedWindowCode:
			process = GetWindowProcess(window);
			break;
		default:
			return;
	}
	if (process != -1 && process != EventOwnerProcess.load())
		PostEventToProcess(process, inEvent);
}

// --- Front window and menu bars

void VQzScheduler::CheckFrontWindow()
{
	VWindow* front = GetFrontDocumentLikeWindow();
	bool background = VWindowMgr::Get().IsInBackground();
	if (front != fFrontWindow.Get() || fFrontProcess == -1) {
		fFrontWindow.Set(front);
		++fFrontStamp;
		fBackgroundCopy = background;
		InstallProcessMenuBar(GetWindowProcess(front));
	} else if (background != fBackgroundCopy) {
		++fFrontStamp;
		fBackgroundCopy = background;
	}
}

void VQzScheduler::InstallProcessMenuBar(sLONG inNumber)
{
	if (fInstallingMenuBar)
		return;
	fInstallingMenuBar = true;
	if (inNumber == -1)
		inNumber = fDefaultFrontProcess;
	VQzProcessInfo* record = inNumber >= 0 ? GetProcessRecord(inNumber) : nullptr;
	if (inNumber != fFrontProcess && record && record->fMenuBar) {
		// A process without a bar of its own shows the application's.
		VQzMenuBar* bar = record->fMenuBar.Get();
		VQzProcessInfo* application = bar->GetNthMenu(1) ? nullptr : GetProcessRecord(fDefaultFrontProcess);
		if (application && application->fMenuBar)
			bar = application->fMenuBar.Get();
		bar->Install();
		fFrontProcess = inNumber;
	}
	fInstallingMenuBar = false;
}

sLONG VQzScheduler::GetFrontProcess(bool inRefresh)
{
	if (!inRefresh && fFrontProcess != -1)
		return fFrontProcess;
	CheckFrontWindow();
	return fFrontProcess;
}

bool VQzScheduler::IsFrontProcessRunning()
{
	CheckFrontWindow();
	return fFrontProcess == fCurrentNumber;
}

bool VQzScheduler::HasFrontWindowChanged()
{
	VQzProcessInfo* record = GetCurrentProcessRecord();
	if (!record || record->fSeenFrontStamp == fFrontStamp)
		return false;
	record->fSeenFrontStamp = fFrontStamp;
	return true;
}

VQzMenuBar* VQzScheduler::GetProcessMenuBar(sLONG inNumber) const
{
	const VQzProcessInfo* record = GetProcessRecord(inNumber);
	return record ? record->fMenuBar.Get() : nullptr;
}

void VQzScheduler::SetProcessMenuBar(sLONG inNumber, VQzMenuBar* inBar)
{
	VQzProcessInfo* record = GetProcessRecord(inNumber);
	if (!record || (inBar && record->fMenuBar == inBar))
		return;
	VRefPtr<VQzMenuBar> bar = inBar ? VRefPtr<VQzMenuBar>(inBar) : VRefPtr<VQzMenuBar>::Make(0);
	VRefPtr<VQzMenuBar> old = std::move(record->fMenuBar);
	record->fMenuBar = bar;
	// The shown bar follows; so does the front process's first bar of its own, which takes the
	// place of the application's.
	if ((old && old->IsInstalled()) || (inNumber == fFrontProcess && bar->GetNthMenu(1)))
		bar->Install();
}

// --- Drawing and growing in the form's process

bool VQzScheduler::MayDrawDirectly(sLONG inNumber, bool inNeedEmptyQueue) const
{
	const VQzProcessInfo* record = GetProcessRecord(inNumber);
	if (!record || record->fStatus || (record->fWatched && record->fMessageLoopCount == 0) || record->fMessageToExecute)
		return false;
	if (record->fHeld && !record->fWaitingForEvent)
		return false;
	if (fSwitchingSuspension.load() != 0 || record->fNoInterruptCount != 0)
		return false;
	return !inNeedEmptyQueue || record->fEvents.empty();
}

bool VQzScheduler::DrawForProcess(VQzFormRecord* inForm, const VRegion& inRegion)
{
	if (!inForm)
		return false;
	StNoSystemEventPolling noPolling;
	sLONG current = fCurrentNumber;
	if (current != 0) {
		if (inForm->GetProcess() != current)
			return false;
		DrawFormRegion(inForm, inRegion);
		return true;
	}
	if (!GetWindowStateOfWindow(inForm->GetWindow()) || inForm->fDisableCount != 0 || fSwitchingSuspension.load() != 0)
		return false;
	sLONG owner = inForm->GetProcess();
	if (inForm->fDrawsFromMainTask) {
		if (!MayDrawDirectly(owner, false))
			return false;
		DrawFormRegion(inForm, inRegion);
		return true;
	}
	if (owner == 0) {
		const VQzProcessInfo* main = GetProcessRecord(0);
		if (!main || main->fStatus || main->fWatched || (main->fHeld && !main->fWaitingForEvent) || main->fNoInterruptCount != 0)
			return false;
		DrawFormRegion(inForm, inRegion);
		return true;
	}
	VQzProcessInfo* record = GetProcessRecord(owner);
	// A process waiting on a variable inside a message loop is left to draw at its next
	// update event: it is resumed only by the change it waits for.
	if (!MayDrawDirectly(owner, false) || !record || record->fWatched)
		return false;
	fSwitchingSuspension.fetch_add(1);
	VRefPtr<VMessage> message(new VMessageDirectDraw(inForm, inRegion), false);
	SetProcessMessage(owner, message.Get());
	message->ActivateContext(record->fTask.Get());
	bool account = fAccountingDepth == 0;
	sLONG category = account ? EnterMainAccounting() : 0;
	RunUntilProcessMessageDone(owner);
	if (account)
		LeaveMainAccounting(category);
	fSwitchingSuspension.fetch_sub(1);
	return true;
}

void VQzScheduler::GrowForProcess(VWindow* inWindow)
{
	VQzWindowState* state = GetWindowStateOfWindow(inWindow);
	VQzFormRecord* form = state ? state->GetFormContext() : nullptr;
	if (!form)
		return;
	StNoSystemEventPolling noPolling;
	sLONG owner = state->GetProcess();
	if (fCurrentNumber == owner) {
		if (!form->fFollowingSize)
			form->FollowWindowSize();
		return;
	}
	VQzProcessInfo* record = GetProcessRecord(owner);
	if (fCurrentNumber != 0 || !record || record->fMessageToExecute || record->fWatched)
		return;
	++record->fNoInterruptCount;
	VRefPtr<VMessage> message(new VMessageDirectGrow(inWindow), false);
	bool account = fAccountingDepth == 0;
	sLONG category = account ? EnterMainAccounting() : 0;
	SetProcessMessage(owner, message.Get());
	message->ActivateContext(record->fTask.Get());
	RunUntilProcessMessageDone(owner);
	if (account)
		LeaveMainAccounting(category);
	if ((record = GetProcessRecord(owner)) != nullptr)
		--record->fNoInterruptCount;
}

void VQzScheduler::DropCurrentProcessPendingMessage()
{
	VQzProcessInfo* record = GetCurrentProcessRecord();
	if (!record || record->fExecutingMessage || !record->fMessageToExecute)
		return;
	VRefPtr<VMessage> message(record->fMessageToExecute, false);
	record->fMessageToExecute = nullptr;
	record->fMessageWaiting = false;
	message->AnswerIt();
}

void CheckFrontWindowNow()
{
	if (VQzScheduler* scheduler = VQzScheduler::Get())
		scheduler->CheckFrontWindow();
}
