#include "runtime/windows/WindowLayer.h"

#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowStandIns.h"

#include <vector>

using namespace ulmo;

std::atomic<sLONG> EventOwnerProcess{ -1 };

namespace {

VRefPtr<VWindow> sPressed;
VRefPtr<VWindow> sExclusive;

VQzWindowManager* Manager() { return VQzWindowManager::GetApplicationManager(); }

template <class Predicate>
VWindow* FrontManaged(Predicate inAccept)
{
	VQzWindowManager* manager = Manager();
	if (!manager)
		return nullptr;
	for (VWindowListIterator iterator(VWindowListIterator::kVisibleOnly | VWindowListIterator::kWithChildren); VWindow* window = iterator.Current(); iterator.Next()) {
		VQzWindowState* state = manager->GetWindowState(window);
		if (state && inAccept(window, *state))
			return window;
	}
	return nullptr;
}

} // namespace

sLONG GetWindowProcess(const VWindow* inWindow)
{
	VQzWindowManager* manager = Manager();
	return manager && inWindow ? manager->GetWindowProcessIfAlive(inWindow) : -1;
}

VWindow* GetPressedWindow() { return sPressed.Get(); }

void SetPressedWindow(VWindow* inWindow) { sPressed.Set(inWindow); }

void ClearPressedWindow() { sPressed = nullptr; }

VWindow* GetExclusiveWindow() { return sExclusive.Get(); }

void SetExclusiveWindow(VWindow* inWindow) { sExclusive.Set(inWindow); }

void ForgetWindowForEvents(const VWindow* inWindow)
{
	if (inWindow && sExclusive == inWindow)
		SetExclusiveWindow(nullptr);
	if (inWindow && sPressed == inWindow)
		ClearPressedWindow();
}

VWindow* GetFrontManagedWindow(bool inWithPopups)
{
	return FrontManaged([&](VWindow* inWindow, const VQzWindowState&) { return inWithPopups || (inWindow->GetStyle() & kWindowPopupStyle) == 0; });
}

VWindow* GetFrontDocumentWindow()
{
	return FrontManaged([](VWindow* inWindow, const VQzWindowState&) { return inWindow->GetWindowLayer() == kDocumentWindowLayer && (inWindow->GetStyle() & kWindowPopupStyle) == 0; });
}

VWindow* GetFrontDocumentLikeWindow()
{
	// Floating palettes and pop-ups are never a process's front window.
	return FrontManaged([](VWindow* inWindow, const VQzWindowState& inState) { return inState.GetLevel() != kFloatingWindowLevel && (inWindow->GetStyle() & kWindowPopupStyle) == 0; });
}

VWindow* GetFocusedManagedWindow()
{
	VWindow* window = nullptr;
	if (VQzWindowManager* manager = Manager())
		manager->GetFocusWindow(window);
	return window;
}

VWindow* GetActiveManagedWindow()
{
	VQzWindowManager* manager = Manager();
	return manager ? manager->GetActiveWindow() : nullptr;
}

void UpdateActiveWindow(bool inRestricted)
{
	if (VQzWindowManager* manager = Manager())
		manager->ActivateFrontWindow(inRestricted);
}

bool ActivateWindow(VWindow* inWindow, bool inImmediate)
{
	VQzWindowManager* manager = Manager();
	return manager && manager->TryActivateWindow(inWindow, inImmediate);
}

void BringWindowToFront(VWindow* inWindow)
{
	VWindowMgr::Get().BringToFront(inWindow);
}

bool IsWindowNotBehindModal(const VWindow* inWindow)
{
	VQzWindowManager* manager = Manager();
	if (!manager)
		return true;
	for (VWindowListIterator iterator(VWindowListIterator::kVisibleOnly | VWindowListIterator::kWithChildren); VWindow* window = iterator.Current(); iterator.Next()) {
		if (window == inWindow)
			return true;
		if (manager->GetWindowLevel(window) == kModalWindowLevel)
			return false;
	}
	return true;
}

void ValidateWindowUpdate(const VWindow* inWindow)
{
	if (VQzWindowManager* manager = Manager())
		manager->ClearUpdateRegion(manager->GetWindowState(inWindow));
}

bool DispatchEventToDialogDelegate(const VQzEvent& inEvent)
{
	VQzWindowManager* manager = Manager();
	if (!manager)
		return false;
	VWindow* window = nullptr;
	if (inEvent.fWindowRef != 0) {
		VQzWindowState* state = manager->GetWindowStateOfReference(inEvent.fWindowRef);
		window = state ? state->GetWindow() : nullptr;
	} else if (inEvent.IsMouse())
		window = VWindowMgr::Get().FindWindowByHit(inEvent.fInput.fWhere);
	else if (inEvent.IsKey())
		window = GetFocusedManagedWindow();
	VQzFormRecord* form = window ? manager->GetFormContext(window) : nullptr;
	return form && form->HandleDialogEvent(inEvent);
}

void RefreshProcessWindows()
{
	VQzWindowManager* manager = Manager();
	if (!manager)
		return;
	const sLONG process = CurrentProcessNumber.load();
	// Collected first: a delegate's step may open or close windows.
	std::vector<VRefPtr<VQzFormRecord>> dialogs;
	for (VWindowListIterator iterator(VWindowListIterator::kWithChildren); VWindow* window = iterator.Current(); iterator.Next()) {
		VQzWindowState* state = manager->GetWindowState(window);
		VQzFormRecord* form = state ? state->GetFormContext() : nullptr;
		if (form && form->fDialog && state->GetProcess() == process)
			dialogs.emplace_back(form);
	}
	for (const VRefPtr<VQzFormRecord>& form : dialogs)
		form->StepDialog();
}
