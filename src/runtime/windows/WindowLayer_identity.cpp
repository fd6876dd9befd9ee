// The window layer: identity, conversion and the fields of window states.

#include "platform/emulation/MacResources.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowLayerInternal.h"
#include "runtime/windows/WindowStandIns.h"

using namespace ulmo;

namespace windowlayer {

// Asked for at each call and may be null. The functions here test it and then answer null, 0 or
// false, or do nothing.
VQzWindowManager* Manager() { return VQzWindowManager::GetApplicationManager(); }

// Null for a null window, without a manager, or when the manager has no state for the window. A
// state that is found therefore proves that Manager() is not null, which IsWindowUsable relies on.
VQzWindowState* StateOf(const VWindow* inWindow)
{
	VQzWindowManager* manager = Manager();
	return manager && inWindow ? manager->GetWindowState(inWindow) : nullptr;
}

// Process numbers of 0 and below count as not ending and are not looked up.
bool IsProcessEnding(sLONG inProcess)
{
	if (inProcess <= 0)
		return false;
	VRefPtr<VQzTask> process(FindProcessByNumber(inProcess), false);
	return process && process->HasRequest(kProcessAbortRequest);
}

bool IsOwnerEnding(const VWindow* inWindow)
{
	VQzWindowState* state = StateOf(inWindow);
	return state && IsProcessEnding(state->GetProcess());
}

// The kind for a state made without a stated one: from the emulation's record where the window has
// one, otherwise kComputedWindowLevel.
sLONG DerivedKind(const VWindow* inWindow)
{
	WindowRecord* record = GetMacWindowOfWindow(inWindow);
	return record ? GetKindOfMacWindow(record) : kComputedWindowLevel;
}

// Defined by exclusion, so a window without a state, whose kind reads as 0, goes through the same
// comparison as a document window.
bool ActivatesOnSelect(const VWindow* inWindow)
{
	sLONG kind = GetWindowKind(inWindow);
	return kind != kFloatingWindowKind && kind != kToolbarWindowKind;
}

} // namespace windowlayer

using namespace windowlayer;

WindowRecord* GetMacWindowOfWindow(const VWindow* inWindow)
{
	return inWindow && inWindow->HasNativeHandle() ? EmuGetWindowOfNativeHandle(inWindow->GetNativeHandle()) : nullptr;
}

// The way back from GetMacWindowOfWindow: the record's native handle is searched for among the
// server's windows, at a cost that grows with their number.
VWindow* MakeWindowFromMacWindow(const WindowRecord* inMacWindow)
{
	uintptr_t handle = EmuGetNativeHandleOfWindow(const_cast<WindowRecord*>(inMacWindow));
	// Without this test, 0 would be compared with the windows' handles as if it named one.
	if (!handle)
		return nullptr;
	for (VWindow* window : VWindowMgr::Get().GetWindows()) {
		if (window->GetNativeHandle() == handle)
			return window;
	}
	return nullptr;
}

void SetWindowFromMacWindow(const WindowRecord* inMacWindow, VWindow*& ioWindow) { ioWindow = MakeWindowFromMacWindow(inMacWindow); }

sLONG GetWindowReference(const VWindow* inWindow)
{
	VQzWindowManager* manager = Manager();
	return manager && inWindow ? manager->GetReferenceOfWindow(inWindow) : 0;
}

VWindow* GetWindowByReference(sLONG inReference)
{
	VQzWindowManager* manager = Manager();
	return manager ? manager->GetWindowOfReference(inReference) : nullptr;
}

// A window that already has a state keeps its kind and only changes process; a new state gets its
// kind from DerivedKind. Null comes back without a manager or a window.
VQzWindowState* SetWindowProcess(VWindow* inWindow, sLONG inProcess)
{
	VQzWindowManager* manager = Manager();
	if (!manager || !inWindow)
		return nullptr;
	if (VQzWindowState* state = manager->GetWindowState(inWindow)) {
		manager->SetWindowProcess(inWindow, inProcess);
		return state;
	}
	return manager->AddWindow(inWindow, inProcess, DerivedKind(inWindow));
}

VQzWindowState* CreateWindowState(VWindow* inWindow, sLONG inProcess, sLONG inKind)
{
	VQzWindowManager* manager = Manager();
	return manager && inWindow ? manager->AddWindow(inWindow, inProcess, inKind) : nullptr;
}

// Finds the state by way of the server window, so a record without one gives null even when
// creation is asked for.
VQzWindowState* GetMacWindowState(const WindowRecord* inMacWindow, bool inCreate, bool* outExists)
{
	VWindow* window = MakeWindowFromMacWindow(inMacWindow);
	VQzWindowState* state = StateOf(window);
	// Noted before a state may be added: a state created by this very call is returned with
	// outExists set to false.
	if (outExists)
		*outExists = state != nullptr;
	if (!state && inCreate && window && Manager())
		state = Manager()->AddWindow(window, CurrentProcessNumber.load(), GetKindOfMacWindow(inMacWindow));
	return state;
}

// The first rule that matches decides: an explicit kind beats the floating option, and the option
// beats the definition code.
sLONG ComputeWindowKind(int16_t inDefinitionCode, sLONG inRequestedKind)
{
	if (inRequestedKind != 0)
		return inRequestedKind;
	if (EmuGetOption(kEmuOptionFloatingWindows) != 0)
		return kFloatingWindowKind;
	// The code divided by 16 drops its low four bits, the variation. '-' is 45, so codes 720 to
	// 735 match; '|' is 124, so 1984 to 1999 match.
	if (inDefinitionCode / 16 == '-' || inDefinitionCode / 16 == '|')
		return kFloatingWindowKind;
	if (inDefinitionCode == kDialogBoxProc || inDefinitionCode == kMovableDialogBoxProc)
		return kModalWindowKind;
	if (inDefinitionCode == kPlainWindowProc)
		return kNeverActiveWindowKind;
	return kDocumentWindowKind;
}

// The same code rules as ComputeWindowKind, but for an existing record: its own fCreatedFloating
// is consulted in place of the option, so changing the option later does not change the answer.
sLONG GetKindOfMacWindow(const WindowRecord* inMacWindow)
{
	if (!inMacWindow)
		return 0;
	if (inMacWindow->fCreatedFloating)
		return kFloatingWindowKind;
	int16_t code = inMacWindow->fDefinitionCode;
	if (code / 16 == '-' || code / 16 == '|')
		return kFloatingWindowKind;
	if (code == kDialogBoxProc || code == kMovableDialogBoxProc)
		return kModalWindowKind;
	if (code == kPlainWindowProc)
		return kNeverActiveWindowKind;
	return kDocumentWindowKind;
}

// Events, the maximized frames and the manager's state each hold something about the window, so
// all three are told. The manager goes last, and its absence does not keep the other two from
// being cleared.
void ForgetWindow(VWindow* inWindow)
{
	if (!inWindow)
		return;
	ForgetWindowForEvents(inWindow);
	windowlayer::ForgetMaximizedState(inWindow);
	if (VQzWindowManager* manager = Manager())
		manager->RemoveWindow(inWindow);
}

void PurgeDestroyedWindows()
{
	VQzWindowManager* manager = Manager();
	if (!manager)
		return;
	sLONG index = 0;
	while (VQzWindowState* state = manager->GetNextWindowState(index)) {
		VWindow* window = state->GetWindow();
		// The state's pointer may outlive its window, so the server is asked whether it still has
		// it; nothing is read through the pointer here.
		if (!VWindowMgr::Get().IsWindow(window)) {
			ForgetWindowForEvents(window);
			manager->RemoveState(state);
		}
	}
}

// --- State fields

sLONG GetWindowKind(const VWindow* inWindow)
{
	// The kind is what the state calls its level; 0 stands for no state.
	VQzWindowState* state = StateOf(inWindow);
	return state ? state->GetLevel() : 0;
}

bool IsToolbarWindow(const VWindow* inWindow) { return GetWindowKind(inWindow) == kToolbarWindowKind; }

// A hidden window is never document-like, whatever its kind.
bool IsDocumentLikeWindow(const VWindow* inWindow)
{
	if (!inWindow || !inWindow->IsVisible())
		return false;
	sLONG kind = GetWindowKind(inWindow);
	return kind == kDocumentWindowKind || kind == kModalWindowKind || kind == kDocumentLikeWindowKind || kind == kActivatableDocumentLikeWindowKind;
}

VQzFormRecord* GetWindowFormRecord(const VWindow* inWindow)
{
	VQzWindowState* state = StateOf(inWindow);
	return state ? state->GetFormContext() : nullptr;
}

VQzFormRecord* SetWindowFormRecord(VQzFormRecord* inForm, const VWindow* inWindow)
{
	VQzWindowManager* manager = Manager();
	return manager && inWindow ? manager->SetFormContext(inForm, inWindow) : nullptr;
}

OsType GetWindowKindCode(const VWindow* inWindow)
{
	VQzWindowState* state = StateOf(inWindow);
	return state ? state->GetKindCode() : 0;
}

// Does not create a state: for a window without one the code is dropped and null returned, which
// tells the caller so.
VQzWindowState* SetWindowKindCode(const VWindow* inWindow, OsType inCode)
{
	VQzWindowState* state = StateOf(inWindow);
	if (state)
		state->SetKindCode(inCode);
	return state;
}

VQzWindowState* SetWindowBoundKindCode(const VWindow* inWindow, OsType inCode)
{
	VQzWindowState* state = StateOf(inWindow);
	if (state)
		state->SetBoundKindCode(inCode);
	return state;
}

// Offers each state in the manager's table to ReplaceKindCode, whatever process it belongs to.
void ReplaceWindowKindCodes(OsType inOldCode, OsType inNewCode, bool inRestore)
{
	VQzWindowManager* manager = Manager();
	if (!manager)
		return;
	sLONG index = 0;
	while (VQzWindowState* state = manager->GetNextWindowState(index))
		manager->ReplaceKindCode(state, inOldCode, inNewCode, inRestore);
}

// Counts rather than switches: a window disabled twice needs two decrements before IsWindowUsable
// can accept it again.
VQzWindowState* AdjustWindowDisableCount(const VWindow* inWindow, bool inDecrement)
{
	VQzWindowState* state = StateOf(inWindow);
	if (state)
		state->SetDisableCount(state->GetDisableCount() + (inDecrement ? -1 : 1));
	return state;
}

// Returns the count from before the change, so that a caller can put it back. With a count of 2,
// adding 3 stores 5 and returns 2; without inAdd it stores 3 and still returns 2.
sLONG SetWindowDisableCount(const VWindow* inWindow, sLONG inValue, bool inAdd)
{
	VQzWindowState* state = StateOf(inWindow);
	if (!state)
		return 0;
	sLONG previous = state->GetDisableCount();
	state->SetDisableCount(inAdd ? previous + inValue : inValue);
	return previous;
}

void SetWindowHiddenMark(VWindow* inWindow, bool inMark)
{
	VQzWindowManager* manager = Manager();
	if (!manager || !inWindow)
		return;
	VQzWindowState* state = manager->GetWindowState(inWindow);
	// Unlike the other setters of state fields here, this one adds the missing state, under the
	// current process, so that the mark is not lost.
	if (!state)
		state = manager->AddWindow(inWindow, CurrentProcessNumber.load(), DerivedKind(inWindow));
	if (state)
		state->SetHiddenMark(inMark);
}

bool HasWindowHiddenMark(const VWindow* inWindow)
{
	VQzWindowState* state = StateOf(inWindow);
	return state && state->HasHiddenMark();
}

bool IsWindowUsable(const VWindow* inWindow)
{
	VQzWindowState* state = StateOf(inWindow);
	// A window the manager does not track has nothing that could hold it back. A null window takes
	// this path too.
	if (!state)
		return true;
	// The busy count is the manager's update hold; IsWindowReady also asks whether the owner
	// may be handed a drawing now.
	return state->GetDisableCount() == 0 && Manager()->IsWindowReady(inWindow);
}

// Floating, toolbar and never-active windows answer false even while their form is in entry.
bool IsWindowFormFlagSet(const VWindow* inWindow)
{
	sLONG kind = GetWindowKind(inWindow);
	if (kind == kFloatingWindowKind || kind == kToolbarWindowKind || kind == kNeverActiveWindowKind)
		return false;
	VQzFormRecord* form = GetWindowFormRecord(inWindow);
	return form && form->fInEntry;
}

// One of the three list styles is enough.
bool TestWindowPopupFlags(const VWindow* inWindow)
{
	return inWindow && (inWindow->GetStyle() & (kWindowTypeAheadListStyle | kWindowComboListStyle | kWindowDropDownListStyle)) != 0;
}
