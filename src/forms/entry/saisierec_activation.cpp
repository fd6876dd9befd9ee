// The data-entry context's window between events: the drop locator registered for its
// window, whether the form is in the background, its activation (the objects catching up with
// the refresh counter) and the record state read again after an event.

#include "forms/entry/saisierec.h"

#include "database/access/VDBTableContext.h"
#include "forms/context/VFormContext.h"
#include "forms/context/VFormContextLocator.h"
#include "forms/entry/VSaisierecContentView.h"
#include "forms/lists/VFormListContext.h"
#include "language/context/VDBLanguageContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/FormRecords.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowStandIns.h"

#include "platform/panes/VWindow.h"

#include <atomic>

using namespace ulmo;

namespace {

std::atomic<uint32_t> sRefreshCounter{ 0 };

} // namespace

uint32_t saisierec::GetRefreshCounter() { return sRefreshCounter.load(); }

void saisierec::RaiseRefreshCounter() { sRefreshCounter.fetch_add(1); }

void saisierec::RegisterDropLocator()
{
	if (!fWindow)
		return;
	if (!fDropLocator)
		fDropLocator = std::make_shared<VFormContextLocator>(this);
	fDropLocator->Register(fWindow);
}

void saisierec::RevokeDropLocator()
{
	if (fDropLocator)
		fDropLocator->Revoke();
}

bool saisierec::IsInBackground() const
{
	// No form encloses a data-entry context's form here: its own answer is the only one.
	if (fDialog || fDelegate)
		return false;
	if (fEventDepth > 0)
		return true;
	if (fModeless)
		return false;
	// Without a window on a process's stack there is no front window to be behind.
	VDBLanguageContext* language = fContext ? fContext->GetLanguageContext() : nullptr;
	VWindowStack* stack = language ? language->GetWindowStack() : nullptr;
	if (!fWindow || !stack || stack->GetCount() == 0)
		return false;
	return stack->GetFrontWindow() != fWindow;
}

void saisierec::ActivateForm()
{
	if (!fContext || IsInBackground())
		return;
	// The objects read their values again. A method that ran, a refresh asked from elsewhere
	// or the table's record may have changed any of them without the objects knowing: the
	// whole form is drawn then; else what the objects marked themselves.
	if (fMethodRanSinceRefresh || fRefreshCounterCopy != GetRefreshCounter() || fContext->GetTableContext())
		fNeedsRedraw = true;
	fMethodRanSinceRefresh = false;
	fRefreshCounterCopy = GetRefreshCounter();
	fContext->UpdateObjects();
	// In front: the form's bar joins the process's again.
	InstallFormMenuBar(false);
	UpdateWindowEntryState();
}

void saisierec::UpdateWindowEntryState()
{
	if (!fContext || fContext->IsList() || !fWindow || !VWindowMgr::Get().IsWindow(fWindow) || !::IsWindowActive(fWindow))
		return;
	const sLONG kind = GetWindowKind(fWindow);
	if (kind != 2 && kind != 3 && kind != 8)
		return;
	// An object that may take the focus, or a named field or variable object other than a
	// plug-in area's sub-kind 28.
	bool hasEntry = false;
	for (VFormObject* object : fContext->GetCurrentObjects())
		if (object->CanTakeFocus(0, -1, nullptr, true) || (object->GetKind() == kRecordKindVariable && !object->IsKind(FormObjectKind::kDefaultButton) && !object->GetName().IsEmpty())) {
			hasEntry = true;
			break;
		}
	fWindow->SetHasEntryObject(hasEntry);
}

void saisierec::HandleDragEvent(int32_t inKind)
{
	// The drop (kind 4) ends the tracking of the object the mouse went down in.
	constexpr int32_t kDropEventKind = 4;
	if (fTracked && inKind == kDropEventKind)
		ReleaseTrackedObject();
}

void saisierec::HandleActivation()
{
	VQzWindowState* state = fWindow ? GetWindowStateOfWindow(fWindow) : nullptr;
	if (!state || !fContext)
		return;
	const bool activated = state->IsActivationPending();
	const bool deactivated = state->IsDeactivationPending();
	const bool focusGained = state->IsFrameActivationPending();
	const bool focusLost = state->IsFrameDeactivationPending();
	state->ClearPendingActivation();
	state->ClearPendingFrameActivation();
	const bool becomesActive = activated && !deactivated && !(fWindowActive && fActivatedOnce);
	if (activated)
		fActivatedOnce = true;
	const bool wasDeactivated = deactivated && fWindowActive;
	const bool becomesFocused = focusGained && !focusLost && !fWindowFocused;
	const bool losesFocus = focusLost && fWindowFocused;
	if (becomesActive)
		fWindowActive = true;
	else if (deactivated)
		fWindowActive = false;
	if (becomesFocused)
		fWindowFocused = true;
	else if (focusLost)
		fWindowFocused = false;
	const bool activityChanged = becomesActive || wasDeactivated;
	const bool focusChanged = becomesFocused || losesFocus;
	if (activityChanged) {
		CreateContentView();
		if (fContentView && fWindowActive)
			fContentView->Activate();
		else if (fContentView)
			fContentView->Deactivate();
	}
	// A row being edited in the current list is saved when the window goes inactive.
	if (wasDeactivated && fActionDepth == 0)
		if (VFormListContext* list = GetCurrentListContext(); list && list->IsEditingRow())
			(void)list->EndRowEditing(true);
	if (activityChanged || focusChanged) {
		// The objects draw alike in an active window and an inactive one, but for the focused
		// one's ring and caret; what an object changes of its own it marks.
		if (fCurrent)
			InvalidateObject(*fCurrent);
		for (VFormObject* object : fContext->GetCurrentObjects()) {
			if (activityChanged)
				object->WindowActivationChanged(fWindowActive, false);
			if (focusChanged)
				object->WindowActivationChanged(fWindowFocused, true);
		}
	}
	fAfterActionRefresh = true;
	fRefreshStatesFirst = true;
}

void saisierec::RefreshRecordState(bool inAfterEvent)
{
	if (!fContext)
		return;
	VDBTableContext* table = fContext->GetTableContext();
	const bool recordForm = table && !fDialog && !fDelegate;
	if (recordForm)
		fRecordNumber = table->GetCurrentRecordNumber();
	if (recordForm && table->GetRecordStamp() != fLastRecordStamp) {
		fLastRecordStamp = table->GetRecordStamp();
		fRecordNumber = table->GetCurrentRecordNumber();
	}
	// After an event: a print job its methods left open closes, and so do the windows they
	// opened and left above the form.
	if (inAfterEvent) {
		ClosePrintJobOfAction();
		CloseWindowsAboveLevel();
	}
	fAfterActionRefresh = true;
	fRefreshStatesFirst = true;
	// A splitter drag holds the form's size until it ends.
	if (fTrackingDepth == 0)
		(void)AdaptToWindowSize(true);
}

void saisierec::EnsureWindowActive()
{
	if (fDelegate || !fWindow || !VWindowMgr::Get().IsWindow(fWindow) || ::IsWindowActive(fWindow))
		return;
	VWindowListIterator windows(0);
	for (VWindow* window = windows.Current(); window && window != fWindow; window = windows.Next())
		if (GetWindowKind(window) == 3 && ::IsWindowActive(window))
			return;
	(void)ActivateWindow(fWindow, true);
}

void saisierec::NoteWindowStackLevel()
{
	if (fDialog || fDelegate || !fContext)
		return;
	VDBLanguageContext* language = fContext->GetLanguageContext();
	VWindowStack* stack = language ? language->GetWindowStack() : nullptr;
	fWindowStackLevel = stack ? int32_t(stack->GetCount()) : 0;
	NotePrintJobOpenAtStart();
}

void saisierec::CloseWindowsAboveLevel()
{
	if (fWindowStackLevel < 0 || fDialog || fDelegate || !fContext)
		return;
	VDBLanguageContext* language = fContext->GetLanguageContext();
	VWindowStack* stack = language ? language->GetWindowStack() : nullptr;
	if (!stack || stack->GetCount() <= size_t(fWindowStackLevel))
		return;
	// From the top down to the level: the form's own window, or one whose modal input runs
	// (its loop serves this form's events), keeps itself and every window below it.
	size_t level = size_t(fWindowStackLevel);
	for (size_t index = stack->GetCount(); index > level; --index) {
		VWindow* window = stack->GetEntry(index - 1)->fWindow.Get();
		if (window == fWindow) {
			level = index;
			break;
		}
		VQzFormRecord* record = GetWindowFormRecord(window);
		auto* running = dynamic_cast<saisierec*>(FindLiveEntryOfWindow(window));
		if (record && record->fInEntry && running && !running->IsModeless()) {
			level = index;
			break;
		}
	}
	if (stack->GetCount() > level)
		stack->CloseWindowsDownTo(level, !fDrawingOnly);
}
