/*
 * Keeps one state per window in a table of slots and finds from it a window's process, level, form
 * and reference number. A reference joins the slot index with that slot's stamp, so an old number
 * stops resolving once its window is removed. Activation passes through CanActivate,
 * DeactivateCurrent, MarkActive and FocusWindow; the owning process learns of it by window events,
 * and opposite changes still pending cancel each other. Windows waiting to be redrawn stand in
 * fUpdates, a list of bare state pointers that a state must leave before it is destroyed.
 */
#include "runtime/windows/VQzWindowManager.h"

#include "platform/base/VActivityToken.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/WindowSeams.h"
#include "runtime/windows/WindowStandIns.h"

#include <algorithm>
#include <new>

using namespace ulmo;

namespace {

VQzWindowManager* sApplicationManager = nullptr;

// Only this many slots can be referred to: bit 15 of a reference marks it invalid.
constexpr sLONG kReferableSlots = 0x8000;

sLONG ComputeLevel(const VWindow* inWindow)
{
	switch (inWindow->GetWindowLayer()) {
		case kDocumentWindowLayer: return kDocumentWindowLevel;
		case kFloatingWindowLayer: return kFloatingWindowLevel;
		case kModalWindowLayer: return kModalWindowLevel;
		default: return kOtherWindowLevel;
	}
}

// This gives only the starting value; SetActivatable can change a window's flag later without
// touching its level.
bool IsActivatableLevel(sLONG inLevel)
{
	return inLevel == 1 || inLevel == 2 || inLevel == 4 || inLevel == 6;
}

} // namespace

// --- States

VQzWindowState::VQzWindowState(VQzWindowManager& inManager, VWindow* inWindow, sLONG inProcess, sLONG inLevel, uint16_t inStamp)
	: fProcess(inProcess)
	, fLevel(inLevel)
	, fStamp(inStamp)
	, fActivatable(IsActivatableLevel(inLevel))
	, fManager(inManager)
	, fWindow(inWindow)
{}

VQzWindowState::~VQzWindowState() = default;

// The token exists only while the state has both a form and a window, so this must run after each
// change of form.
void VQzWindowState::RefreshActivityToken()
{
	if (!fForm || !fWindow) {
		fActivity = nullptr;
		return;
	}
	if (!fActivity) {
		VString name("Form: ");
		name += fForm->GetDisplayName();
		fActivity.Adopt(new VActivityToken(name));
	}
}

// --- The manager

VQzWindowManager::VQzWindowManager() = default;

VQzWindowManager::~VQzWindowManager()
{
	// Destroying a manager that is not the registered one leaves the registration alone.
	if (sApplicationManager == this)
		sApplicationManager = nullptr;
}

VQzWindowManager* VQzWindowManager::GetApplicationManager() { return sApplicationManager; }

void VQzWindowManager::SetApplicationManager(VQzWindowManager* inManager) { sApplicationManager = inManager; }

VQzWindowState* GetWindowStateOfWindow(const VWindow* inWindow)
{
	VQzWindowManager* manager = VQzWindowManager::GetApplicationManager();
	return manager ? manager->GetWindowState(inWindow) : nullptr;
}

sLONG VQzWindowManager::IndexOf(const VQzWindowState* inState) const
{
	if (!inState)
		return -1;
	for (size_t index = 0; index < fStates.size(); ++index) {
		if (fStates[index].get() == inState)
			return sLONG(index);
	}
	return -1;
}

VQzWindowState* VQzWindowManager::GetWindowState(const VWindow* inWindow) const
{
	if (!inWindow)
		return nullptr;
	// Removed windows leave null entries behind, so each walk over the slots tests the pointer
	// first.
	for (const auto& state : fStates) {
		if (state && state->GetWindow() == inWindow)
			return state.get();
	}
	return nullptr;
}

VQzWindowState* VQzWindowManager::GetOrCreateWindowState(VWindow* inWindow, bool inCreate)
{
	VQzWindowState* state = GetWindowState(inWindow);
	// The new state belongs to whichever process is current at this call, and its level is derived
	// from the window's layer.
	if (!state && inCreate)
		state = AddWindow(inWindow, CurrentProcessNumber.load(), kComputedWindowLevel);
	return state;
}

sLONG VQzWindowManager::GetReferenceOfState(const VQzWindowState* inState) const
{
	sLONG index = IndexOf(inState);
	if (index < 0 || index >= kReferableSlots)
		return 0;
	// Stamp in the high 16 bits, slot in the low ones: slot 3 with stamp 2 gives 0x00020003. A
	// slot from 0x8000 up was refused above because its index would set the bit that marks a
	// reference invalid.
	return sLONG((uint32_t(inState->GetStamp()) << 16) | uint32_t(index));
}

sLONG VQzWindowManager::GetReferenceOfWindow(const VWindow* inWindow) const
{
	return GetReferenceOfState(GetWindowState(inWindow));
}

VQzWindowState* VQzWindowManager::GetWindowStateOfReference(sLONG inReference) const
{
	uint32_t reference = uint32_t(inReference);
	if (reference == 0 || (reference & 0x8000) != 0)
		return nullptr;
	size_t index = reference & 0xFFFF;
	if (index >= fStates.size() || !fStates[index])
		return nullptr;
	VQzWindowState* state = fStates[index].get();
	// The slot alone is not enough: once slot 3 has been reused with stamp 3, the old reference
	// 0x00020003 finds nothing.
	return state->GetStamp() == (reference >> 16) ? state : nullptr;
}

VWindow* VQzWindowManager::GetWindowOfReference(sLONG inReference) const
{
	VQzWindowState* state = GetWindowStateOfReference(inReference);
	return state ? state->GetWindow() : nullptr;
}

sLONG VQzWindowManager::GetProcessOfReference(sLONG inReference) const
{
	VQzWindowState* state = GetWindowStateOfReference(inReference);
	// Unknown is -1 here because 0 is the main task's number.
	return state ? state->GetProcess() : -1;
}

sLONG VQzWindowManager::GetWindowProcessIfAlive(const VWindow* inWindow) const
{
	VQzWindowState* state = GetWindowState(inWindow);
	if (!state)
		return -1;
	// The main task needs no lookup; any other owner counts only while its process can still be
	// found.
	if (state->GetProcess() == 0)
		return 0;
	VRefPtr<VQzTask> process(FindProcessByNumber(state->GetProcess()), false);
	return process ? state->GetProcess() : -1;
}

sLONG VQzWindowManager::GetWindowLevel(const VWindow* inWindow) const
{
	VQzWindowState* state = GetWindowState(inWindow);
	return state ? state->GetLevel() : 0;
}

VQzFormRecord* VQzWindowManager::GetFormContext(const VWindow* inWindow) const
{
	VQzWindowState* state = GetWindowState(inWindow);
	return state ? state->GetFormContext() : nullptr;
}

bool VQzWindowManager::IsActivatable(const VWindow* inWindow) const
{
	VQzWindowState* state = GetWindowState(inWindow);
	return state && state->IsActivatable();
}

bool VQzWindowManager::IsActive(const VWindow* inWindow) const
{
	// While a click is tracked, the tracked window alone counts as active, whatever the states
	// say.
	if (fTracked)
		return inWindow == fTracked;
	VQzWindowState* state = GetWindowState(inWindow);
	return state && state->IsActive();
}

bool VQzWindowManager::IsDialogWindow(const VWindow* inWindow) const
{
	VQzFormRecord* form = GetFormContext(inWindow);
	return form && form->fDialog;
}

bool VQzWindowManager::IsWindowReady(const VWindow* inWindow) const
{
	VQzWindowState* state = GetWindowState(inWindow);
	// Holds are kept in the state, so a window without one has nothing to hold it back.
	if (!state)
		return true;
	return state->fUpdateHold == 0 && state->fUpdateHoldWord == 0 && ProcessEventsSlot().Get().CanTakeEventsNow(state->GetProcess());
}

sLONG VQzWindowManager::CountVisibleWindows() const
{
	return sLONG(std::count_if(fStates.begin(), fStates.end(), [](const auto& state) { return state && state->GetWindow() && state->GetWindow()->IsVisible(); }));
}

void VQzWindowManager::GetWindowsOfLevel(sLONG inLevel, std::vector<VWindow*>& outWindows) const
{
	outWindows.clear();
	for (const auto& state : fStates) {
		if (state && state->GetLevel() == inLevel)
			outWindows.push_back(state->GetWindow());
	}
}

// Start with 0 and pass the same variable again: it is left one past the slot answered. Slots do
// not move when windows come or go, so removing a window during the walk does not make it skip
// another.
VQzWindowState* VQzWindowManager::GetNextWindowState(sLONG& ioIndex) const
{
	if (ioIndex < 0)
		return nullptr;
	while (size_t(ioIndex) < fStates.size()) {
		VQzWindowState* state = fStates[size_t(ioIndex)].get();
		++ioIndex;
		if (state && state->GetWindow())
			return state;
	}
	return nullptr;
}

// --- Changes

VQzWindowState* VQzWindowManager::AddWindow(VWindow* inWindow, sLONG inProcess, sLONG inLevel, VError* outError)
{
	if (outError)
		*outError = VE_OK;
	if (!inWindow) {
		if (outError)
			*outError = VE_INDEX_OUT_OF_RANGE;
		return nullptr;
	}
	if (inLevel == kComputedWindowLevel)
		inLevel = ComputeLevel(inWindow);
	// Counts calls that only alter an existing state as well as real additions.
	++fChanges;
	// A window already in the table keeps its slot and stamp, so references handed out earlier
	// stay valid.
	if (VQzWindowState* state = GetWindowState(inWindow)) {
		state->fProcess = inProcess;
		state->fLevel = inLevel;
		return state;
	}
	// Each slot counts its own stamps from 1 (stamp 0 would make reference 0, no window, in
	// slot 0); a slot whose stamp would wrap is retired, so that no reference ever comes to name
	// a later window.
	size_t index = 0;
	while (index < fStates.size() && (fStates[index] || fSlotStamps[index] == kLastStamp))
		++index;
	// fSlotStamps remembers the last stamp of an emptied slot: after 4 the next window there gets
	// 5. A slot about to be appended starts at 1.
	const uint16_t stamp = index < fStates.size() ? uint16_t(fSlotStamps[index] + 1) : 1;
	std::unique_ptr<VQzWindowState> state(new (std::nothrow) VQzWindowState(*this, inWindow, inProcess, inLevel, stamp));
	if (!state) {
		if (outError)
			*outError = VE_MEMORY_FULL;
		return nullptr;
	}
	// Both vectors grow together, and only once the state exists, so failing to allocate it leaves
	// the table unchanged.
	if (index == fStates.size()) {
		fStates.push_back(nullptr);
		fSlotStamps.push_back(0);
	}
	fStates[index] = std::move(state);
	fSlotStamps[index] = stamp;
	// The flag works once: the first new window after SetCursorKind asked for feedback sets the
	// cursor again.
	if (fFeedback) {
		fFeedback = false;
		VWindowMgr::Get().SetCursor(fCursorKind);
	}
	return fStates[index].get();
}

void VQzWindowManager::SetCursorKind(sLONG inKind, bool inFeedback)
{
	fCursorKind = inKind;
	fFeedback = inFeedback;
	VWindowMgr::Get().SetCursor(inKind);
}

void VQzWindowManager::SetWindowProcess(VWindow* inWindow, sLONG inProcess)
{
	if (VQzWindowState* state = GetWindowState(inWindow))
		state->fProcess = inProcess;
	else
		AddWindow(inWindow, inProcess, kComputedWindowLevel);
}

void VQzWindowManager::TakeOutOfUpdateList(VQzWindowState* inState)
{
	std::erase(fUpdates, inState);
}

void VQzWindowManager::RemoveState(VQzWindowState* inState)
{
	sLONG index = IndexOf(inState);
	if (index < 0)
		return;
	// The state must leave the update list and the tracking before the reset, since inState
	// dangles afterwards. The slot's stamp is left alone, so the next window put there gets a
	// different reference.
	TakeOutOfUpdateList(inState);
	if (fTracked == inState->GetWindow())
		fTracked = nullptr;
	fStates[size_t(index)].reset();
	++fChanges;
}

void VQzWindowManager::RemoveWindow(const VWindow* inWindow)
{
	RemoveState(GetWindowState(inWindow));
}

// Answers the form that was set before, so a caller can put it back; null also stands for a window
// without a state.
VQzFormRecord* VQzWindowManager::SetFormContext(VQzFormRecord* inForm, const VWindow* inWindow)
{
	VQzWindowState* state = GetWindowState(inWindow);
	if (!state)
		return nullptr;
	VQzFormRecord* previous = std::exchange(state->fForm, inForm);
	state->RefreshActivityToken();
	return previous;
}

void VQzWindowManager::SetActivatable(VWindow* inWindow, bool inActivatable)
{
	VQzWindowState* state = GetOrCreateWindowState(inWindow, true);
	if (!state)
		return;
	state->fActivatable = inActivatable;
	// The flag has to be stored first, because GetActiveWindow reads it while the activation is
	// worked out again.
	if (!inActivatable && state->fActive)
		ActivateFrontWindow(true);
}

void VQzWindowManager::ChangeUpdateHold(const VWindow* inWindow, bool inDecrement)
{
	if (VQzWindowState* state = GetWindowState(inWindow))
		state->fUpdateHold += inDecrement ? -1 : 1;
}

sLONG VQzWindowManager::SetUpdateHold(const VWindow* inWindow, sLONG inValue, bool inAdd)
{
	VQzWindowState* state = GetWindowState(inWindow);
	if (!state)
		return 0;
	// With inAdd the value is a step: a hold of 2 and a value of -1 leave 1 and answer 2.
	sLONG previous = state->fUpdateHold;
	state->fUpdateHold = inAdd ? previous + inValue : inValue;
	return previous;
}

void VQzWindowManager::ReplaceKindCode(VQzWindowState* inState, OsType inCode, OsType inReplacement, bool inRestore)
{
	if (!inState)
		return;
	// The swap and its undoing take the same inCode. Undoing works only while that code is the
	// saved one, so repeating it for a nonzero code changes nothing.
	if (!inRestore && inState->fKindCode == inCode) {
		inState->fSavedKindCode = inCode;
		inState->fKindCode = inReplacement;
	} else if (inRestore && inState->fSavedKindCode == inCode) {
		inState->fSavedKindCode = 0;
		inState->fKindCode = inCode;
	}
}

void VQzWindowManager::SetAttachedObject(VQzWindowState* inState, IRefCountable* inObject)
{
	if (inState)
		inState->fAttached.Set(inObject);
}

void VQzWindowManager::InvalidateWindowRegion(VQzWindowState* inState, const VRegion& inRegion)
{
	if (!inState || !inState->GetWindow())
		return;
	VRegion inside = inRegion.Intersection(inState->GetWindow()->GetContentRect());
	if (inside.IsEmpty())
		return;
	// Regions add up over several calls, while the state enters the list once. A region wholly
	// outside the content has already returned and queues nothing.
	inState->fUpdateRegion.Add(inside);
	if (std::find(fUpdates.begin(), fUpdates.end(), inState) == fUpdates.end())
		fUpdates.push_back(inState);
}

void VQzWindowManager::ClearUpdateRegion(VQzWindowState* inState)
{
	if (!inState)
		return;
	inState->fUpdateRegion.Clear();
	TakeOutOfUpdateList(inState);
}

void VQzWindowManager::MarkForUpdate(VQzWindowState* inState)
{
	// Queues the window without touching its region, so a state in the list may have an empty one.
	if (inState && std::find(fUpdates.begin(), fUpdates.end(), inState) == fUpdates.end())
		fUpdates.push_back(inState);
}

VQzWindowState* VQzWindowManager::GetFirstPendingUpdate() const
{
	return fUpdates.empty() ? nullptr : fUpdates.front();
}

VQzWindowState* VQzWindowManager::FindPendingUpdateOfProcess(sLONG inProcess) const
{
	for (VQzWindowState* state : fUpdates) {
		// The earliest queued window wins. A held one keeps its place and is found again when both
		// hold counts are back to 0; GetFirstPendingUpdate does not look at holds.
		if (state->GetProcess() == inProcess && state->fUpdateHold == 0 && state->fUpdateHoldWord == 0)
			return state;
	}
	return nullptr;
}

bool VQzWindowManager::TrackClick(VWindow* inWindow, sLONG inValue)
{
	if (fCapture && fCapture != inWindow)
		return false;
	if (inValue < fClickThreshold || !VWindowMgr::Get().IsButtonDown(VMouseButton::kLeft))
		return false;
	// As long as this is set, IsActive, CanActivate and GetActiveWindow answer for this window
	// alone.
	fTracked = inWindow;
	return true;
}

// --- Activation

void VQzWindowManager::PostWindowEvent(VQzWindowState& inState)
{
	// The event names the window but not what happened to it; the change itself stands in the
	// state's pending flags.
	VQzEvent event;
	event.fCode = kWindowEventCode;
	event.fMessage = GetReferenceOfState(&inState);
	event.fProcess = inState.GetProcess();
	ProcessEventsSlot().Get().PostEventToProcess(inState.GetProcess(), event);
}

void VQzWindowManager::SendWindowEvent(VQzWindowState& inState, bool inImmediate)
{
	// An immediate request made from another process still goes through the owner's queue.
	if (inImmediate && CurrentProcessNumber.load() == inState.GetProcess()) {
		// In the owner's own code the form takes it at once; a window without form has
		// nobody to tell.
		if (VQzFormRecord* form = inState.GetFormContext()) {
			VQzEvent event;
			event.fCode = kWindowEventCode;
			event.fMessage = GetReferenceOfState(&inState);
			form->HandleWindowEvent(event);
		}
		return;
	}
	PostWindowEvent(inState);
}

bool VQzWindowManager::CanActivate(VWindow* inWindow) const
{
	if (!inWindow)
		return false;
	if (fTracked)
		return inWindow == fTracked;
	if (!inWindow->IsVisible())
		return false;
	VQzWindowState* state = GetWindowState(inWindow);
	// A window the manager does not know has no level to compare, so being visible is enough.
	if (!state)
		return true;
	if (!state->IsActivatable() || state->IsActive())
		return false;
	VWindowListIterator iterator(VWindowListIterator::kVisibleOnly | VWindowListIterator::kWithChildren);
	VWindow* front = iterator.Current();
	// Windows without a state are passed over, so a front that is not null has one and its process
	// can be read below without a check.
	while (front && !GetWindowState(front))
		front = iterator.Next();
	if (!fSDI && front && front != inWindow && front->GetWindowLayer() == kDocumentWindowLayer && inWindow->GetWindowLayer() == kDocumentWindowLayer) {
		// In the front process's own windows a document window does not go over another.
		if (GetWindowState(front)->GetProcess() == state->GetProcess())
			return false;
	}
	// Goes on from where the search for front stopped, down to the window itself. An activatable
	// window above blocks it when its level is lower: for a window of level 4, one of level 1
	// above refuses it and one of level 6 does not.
	for (VWindow* above = front; above && above != inWindow; above = iterator.Next()) {
		VQzWindowState* aboveState = GetWindowState(above);
		if (aboveState && aboveState->GetLevel() < state->GetLevel() && aboveState->IsActivatable())
			return false;
	}
	return true;
}

void VQzWindowManager::MarkActive(VWindow* inWindow, bool inImmediate)
{
	VQzWindowState* state = GetWindowState(inWindow);
	if (!state)
		return;
	state->fActive = true;
	// A deactivation is still pending, so the two cancel: both flags end clear and no further
	// event is sent.
	if (state->fDeactivationPending) {
		state->fDeactivationPending = state->fActivationPending = false;
		return;
	}
	if (!state->fActivationPending) {
		state->fActivationPending = true;
		SendWindowEvent(*state, inImmediate);
	}
}

void VQzWindowManager::DeactivateCurrent(bool inImmediate)
{
	// Only the first active state is handled. The methods here that call MarkActive run this
	// beforehand, which keeps a single state active.
	auto found = std::find_if(fStates.begin(), fStates.end(), [](const auto& held) { return held && held->fActive; });
	if (found == fStates.end())
		return;
	VQzWindowState& state = **found;
	state.fActive = false;
	// The mirror of MarkActive: an activation still pending is withdrawn instead of being followed
	// by a second event.
	if (state.fActivationPending) {
		state.fActivationPending = state.fDeactivationPending = false;
		return;
	}
	if (state.fDeactivationPending)
		return;
	state.fDeactivationPending = true;
	SendWindowEvent(state, inImmediate);
}

bool VQzWindowManager::TryActivateWindow(VWindow* inWindow, bool inImmediate)
{
	if (!CanActivate(inWindow))
		return false;
	// The old window is told before the new one, and the focus moves last, when the states are
	// already settled. A window without a state still gets the focus, and then no state is left
	// active.
	DeactivateCurrent(inImmediate);
	if (GetWindowState(inWindow))
		MarkActive(inWindow, inImmediate);
	FocusWindow(inWindow);
	return true;
}

void VQzWindowManager::FocusWindow(VWindow* inWindow)
{
	VWindowMgr& server = VWindowMgr::Get();
	// While the count is above 0 ActivateFrontWindow returns at once, so a call to it caused by
	// the focus change cannot start another activation.
	++fFocusNesting;
	VWindow* focused = server.GetFocusWindow();
	// With nothing focused, the focus is taken only if the application is in the foreground. A
	// focus already inside the window, such as in one of its children, stays where it is.
	if (!focused) {
		if (!server.IsInBackground())
			server.SetFocusWindow(inWindow);
	} else if (focused != inWindow && !focused->IsDescendantOf(inWindow)) {
		server.SetFocusWindow(inWindow);
	}
	--fFocusNesting;
}

bool VQzWindowManager::GetFocusWindow(VWindow*& outWindow) const
{
	outWindow = nullptr;
	// Climbs through the parents to the first window with a state, so a focus in an unknown child
	// counts for the window around it.
	for (VWindow* window = VWindowMgr::Get().GetFocusWindow(); window; window = window->GetParent()) {
		if (GetWindowState(window)) {
			outWindow = window;
			break;
		}
	}
	return outWindow != nullptr;
}

VWindow* VQzWindowManager::GetActiveWindow() const
{
	if (fTracked)
		return fTracked;
	for (const auto& state : fStates) {
		if (state && state->IsActive() && state->IsActivatable() && state->GetWindow() && state->GetWindow()->IsVisible())
			return state->GetWindow();
	}
	return nullptr;
}

void VQzWindowManager::ActivateFrontWindow(bool inRestricted)
{
	if (fFocusNesting != 0)
		return;
	VWindow* active = GetActiveWindow();
	VWindow* focus = nullptr;
	GetFocusWindow(focus);
	// Where the states and the focus disagree, the focus wins: its window becomes the active one.
	// A focus in a window unknown to the manager leaves none active, and only when there is no
	// focus at all does the active window get it back.
	if (active != focus) {
		if (focus) {
			DeactivateCurrent(false);
			MarkActive(focus, false);
		} else if (VWindowMgr::Get().GetFocusWindow()) {
			DeactivateCurrent(false);
		} else if (active) {
			FocusWindow(active);
		}
		return;
	}
	// Active and focus are equal here, so a window means all is settled and null means there is
	// neither; only then is a new one looked for.
	if (focus)
		return;
	for (VWindowListIterator iterator(VWindowListIterator::kVisibleOnly | VWindowListIterator::kWithChildren); VWindow* window = iterator.Current(); iterator.Next()) {
		if (inRestricted) {
			VQzWindowState* state = GetWindowState(window);
			sLONG level = state ? state->GetLevel() : 0;
			// This leaves out level 2, though it starts activatable, and windows without a state,
			// which count as level 0.
			if (level != 1 && level != 4 && level != 6)
				continue;
		}
		if (TryActivateWindow(window, false))
			return;
	}
}

void VQzWindowManager::DeactivateIfActive(VWindow* inWindow)
{
	VQzWindowState* state = GetWindowState(inWindow);
	if (state && state->IsActive())
		DeactivateCurrent(false);
}

void VQzWindowManager::ActivateIfActivatable(VWindow* inWindow)
{
	VQzWindowState* state = GetWindowState(inWindow);
	// Unlike TryActivateWindow, this checks neither visibility nor the windows above, and it does
	// not move the focus.
	if (state && state->IsActivatable() && !state->IsActive()) {
		DeactivateCurrent(false);
		MarkActive(inWindow, false);
	}
}

void VQzWindowManager::PostFrameDeactivation(VWindow* inWindow)
{
	VQzWindowState* state = GetWindowState(inWindow);
	if (!state)
		return;
	// The frame has its own pair of pending flags, apart from fActive. An opposite request still
	// pending is cancelled without an event, and a repeated one posts nothing more.
	if (state->fFrameActivationPending) {
		state->fFrameActivationPending = false;
	} else if (!state->fFrameDeactivationPending) {
		state->fFrameDeactivationPending = true;
		PostWindowEvent(*state);
	}
}

void VQzWindowManager::PostFrameActivation(VWindow* inWindow)
{
	VQzWindowState* state = GetWindowState(inWindow);
	if (!state)
		return;
	// The same rule the other way round; frame changes are queued even when the caller runs in the
	// owner's process.
	if (state->fFrameDeactivationPending) {
		state->fFrameDeactivationPending = false;
	} else if (!state->fFrameActivationPending) {
		state->fFrameActivationPending = true;
		PostWindowEvent(*state);
	}
}
