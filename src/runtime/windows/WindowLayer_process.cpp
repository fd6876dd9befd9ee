// The window layer: what is done to all the windows of a process, and the floating windows
// bound to the front window's kind code.

#include "platform/base/IFiberScheduler.h"
#include "platform/base/VTaskMgr.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowLayerInternal.h"
#include "runtime/windows/WindowStandIns.h"

#include <algorithm>

using namespace ulmo;
using namespace windowlayer;

namespace {

// Holds a reference, so the window stays valid until another one, or null, is set.
// CloseProcessWindows spares it.
VRefPtr<VWindow> sStartupWindow;
// The front window each process saw last, to tell when it changed.
std::vector<std::pair<sLONG, const VWindow*>> sSeenFront;

// The process's windows in table order, held while the caller works on them.
std::vector<VRefPtr<VWindow>> WindowsOfProcess(sLONG inProcess)
{
	std::vector<VRefPtr<VWindow>> windows;
	if (VQzWindowManager* manager = Manager()) {
		// The index is the table walk's cursor, which GetNextWindowState moves on until it answers
		// null.
		sLONG index = 0;
		while (VQzWindowState* state = manager->GetNextWindowState(index)) {
			if (state->GetProcess() == inProcess)
				windows.emplace_back(state->GetWindow());
		}
	}
	return windows;
}

// The fiber scheduler switches to no process while one lives.
class StNoProcessSwitch {
public:
	// The count taken here is given back by the destructor, so leaving the scope in any way lets
	// the scheduler switch again. Without a scheduler both do nothing.
	StNoProcessSwitch()
		: fScheduler(VTaskMgr::Get()->RetainFiberScheduler(), false)
	{
		if (fScheduler)
			fScheduler->AdjustNoInterruptCount(false);
	}
	~StNoProcessSwitch()
	{
		if (fScheduler)
			fScheduler->AdjustNoInterruptCount(true);
	}
	// A copy would give the count back a second time.
	StNoProcessSwitch(const StNoProcessSwitch&) = delete;
	StNoProcessSwitch& operator=(const StNoProcessSwitch&) = delete;

private:
	VRefPtr<IFiberScheduler> fScheduler;
};

// Answers and records in one step, so a change is reported once. The first question for a process
// counts as a change, even with a null front. The stored pointer is only compared, never followed.
bool HasFrontWindowChanged(sLONG inProcess, const VWindow* inFront)
{
	auto found = std::find_if(sSeenFront.begin(), sSeenFront.end(), [&](const auto& seen) { return seen.first == inProcess; });
	if (found == sSeenFront.end()) {
		sSeenFront.emplace_back(inProcess, inFront);
		return true;
	}
	if (found->second == inFront)
		return false;
	found->second = inFront;
	return true;
}

} // namespace

VWindow* windowlayer::StartupWindow() { return sStartupWindow.Get(); }

void SetApplicationStartupWindow(VWindow* inWindow) { sStartupWindow.Set(inWindow); }

// Raised one after another in table order, so the last window in the table ends up in front.
void BringProcessWindowsToFront(sLONG inProcess)
{
	for (const VRefPtr<VWindow>& window : WindowsOfProcess(inProcess))
		BringWindowToFront(window.Get());
}

// The given windows are raised first, in their order, and the process's remaining ones after them,
// so the remaining ones end up above. The given windows are not checked for belonging to the
// process.
void BringProcessWindowsToFrontInStackOrder(sLONG inProcess, const std::vector<VWindow*>& inStackWindows)
{
	std::vector<VRefPtr<VWindow>> stacked;
	for (VWindow* window : inStackWindows) {
		// Windows the server no longer has are dropped before a reference is taken on them.
		if (VWindowMgr::Get().IsWindow(window))
			stacked.emplace_back(window);
	}
	// The process's other windows, back to front.
	std::vector<VRefPtr<VWindow>> others;
	for (VWindowListIterator iterator(VWindowListIterator::kWithChildren); VWindow* window = iterator.Current(); iterator.Next()) {
		VQzWindowState* state = StateOf(window);
		if (!state || state->GetProcess() != inProcess)
			continue;
		// A window already in the given stack must not be raised again with the others. Inserting
		// at the front reverses the walk: A, B, C is kept as C, B, A, and A is raised last,
		// keeping its place above the rest.
		if (std::none_of(stacked.begin(), stacked.end(), [&](const VRefPtr<VWindow>& held) { return held == window; }))
			others.insert(others.begin(), VRefPtr<VWindow>(window));
	}
	for (const VRefPtr<VWindow>& window : stacked)
		BringWindowToFront(window.Get());
	for (const VRefPtr<VWindow>& window : others)
		BringWindowToFront(window.Get());
}

void ShowProcessWindows(sLONG inProcess)
{
	// States of destroyed windows go first, since WindowsOfProcess takes a reference on whatever
	// window a state names.
	PurgeDestroyedWindows();
	for (const VRefPtr<VWindow>& window : WindowsOfProcess(inProcess)) {
		// A marked window stays hidden; RefreshBoundWindows and HideBoundWindows set that mark on
		// the windows they hide.
		if (!HasWindowHiddenMark(window.Get()))
			ShowWindow(window.Get());
	}
}

sLONG HideProcessWindows(sLONG inProcess)
{
	// Processes 0 and 1 never have their windows hidden this way. The result is 0 on either path
	// and tells the caller nothing.
	if (inProcess == 0 || inProcess == 1)
		return 0;
	for (const VRefPtr<VWindow>& window : WindowsOfProcess(inProcess)) {
		HideWindow(window.Get());
		UpdateActiveWindow(true);
	}
	return 0;
}

void CloseProcessWindows(sLONG inProcess)
{
	VQzWindowManager* manager = Manager();
	if (!manager)
		return;
	// Lives to the end of the function, so no other process runs between two closings and finds
	// the table half emptied.
	StNoProcessSwitch noSwitch;
	PurgeDestroyedWindows();
	bool again = true;
	while (again) {
		again = false;
		sLONG index = 0;
		while (VQzWindowState* state = manager->GetNextWindowState(index)) {
			if (state->GetProcess() != inProcess)
				continue;
			// The reference is taken while the state still names the window; it keeps the window
			// valid through the removal and the closing.
			VRefPtr<VWindow> window(state->GetWindow());
			ForgetWindowForEvents(window.Get());
			// Removed before the window is closed, so that the next scan does not meet it again.
			// Each round takes one state away, which is what ends the outer loop.
			manager->RemoveState(state);
			// The startup window loses its state like the others but is neither hidden nor closed.
			if (window != sStartupWindow) {
				HideWindow(window.Get());
				CloseWindow(window.Get());
				again = true; // closing may have closed others: scan again
				break;
			}
		}
	}
}

void RequestProcessWindowsUpdate(sLONG inProcess)
{
	for (const VRefPtr<VWindow>& window : WindowsOfProcess(inProcess)) {
		if (VQzFormRecord* form = GetWindowFormRecord(window.Get()))
			form->fUpdateRequested = true;
	}
}

// Appends to what the vector already holds. The references are let go on return, so the caller
// gets plain pointers that do not keep the windows alive.
void CollectProcessWindows(std::vector<VWindow*>& ioWindows)
{
	for (const VRefPtr<VWindow>& window : WindowsOfProcess(CurrentProcessNumber.load()))
		ioWindows.push_back(window.Get());
}

void CollectProcessFormRecords(std::vector<VQzFormRecord*>& ioForms)
{
	for (const VRefPtr<VWindow>& window : WindowsOfProcess(CurrentProcessNumber.load())) {
		if (VQzFormRecord* form = GetWindowFormRecord(window.Get()))
			ioForms.push_back(form);
	}
}

// Narrower than CollectProcessFormRecords: only forms with fDialog set are added.
void CollectProcessDialogs(std::vector<VQzFormRecord*>& ioDialogs)
{
	for (const VRefPtr<VWindow>& window : WindowsOfProcess(CurrentProcessNumber.load())) {
		VQzFormRecord* form = GetWindowFormRecord(window.Get());
		if (form && form->fDialog)
			ioDialogs.push_back(form);
	}
}

void RefreshBoundWindows()
{
	const sLONG process = CurrentProcessNumber.load();
	VWindow* front = GetFrontDocumentWindow();
	// The bound windows are gone through only when this process's front document window differs
	// from the last one seen.
	if (!HasFrontWindowChanged(process, front))
		return;
	// Code 0 matches no bound window, as those bound to 0 are skipped below. With no front window,
	// or in the background, every visible bound window is therefore hidden.
	OsType code = front && !VWindowMgr::Get().IsInBackground() ? GetWindowKindCode(front) : 0;
	for (const VRefPtr<VWindow>& window : WindowsOfProcess(process)) {
		// Looked up afresh for each window, because showing or hiding an earlier one may have
		// changed the table. A missing state reads as bound to 0, so the state is not null past
		// the next test.
		VQzWindowState* state = StateOf(window.Get());
		OsType bound = state ? state->GetBoundKindCode() : 0;
		if (bound == 0)
			continue;
		if (bound == code && !window->IsVisible()) {
			ShowWindow(window.Get());
			state->SetHiddenMark(false);
		} else if (bound != code && window->IsVisible()) {
			HideWindow(window.Get());
			UpdateActiveWindow(true);
			state->SetHiddenMark(true);
		}
	}
}

// Covers the bound windows of all processes, not just the current one.
void HideBoundWindows()
{
	VQzWindowManager* manager = Manager();
	if (!manager)
		return;
	// Collected first and hidden afterwards, so that the table is not walked while hiding may
	// change it; the references keep the windows valid meanwhile.
	std::vector<VRefPtr<VWindow>> bound;
	sLONG index = 0;
	while (VQzWindowState* state = manager->GetNextWindowState(index)) {
		if (state->GetBoundKindCode() != 0 && state->GetWindow()->IsVisible())
			bound.emplace_back(state->GetWindow());
	}
	for (const VRefPtr<VWindow>& window : bound) {
		HideWindow(window.Get());
		UpdateActiveWindow(true);
		// The state may have gone while the window was being hidden, so it is looked up again
		// before the mark is set.
		if (VQzWindowState* state = StateOf(window.Get()))
			state->SetHiddenMark(true);
	}
}
