// Form event routing: an event goes to the object's method, else to the form's, then to the
// dialog controller; a form event goes to the objects first, then to the form.

#include "forms/entry/saisierec.h"

#include "platform/panes/VPaneEvent.h"

#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/FormRecords.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/base/VSystem.h"
#include "platform/panes/VWindow.h"

#include <utility>
#include <vector>

using namespace ulmo;

namespace {

// The contexts whose methods run, innermost last, with their language context.
thread_local std::vector<std::pair<VDBLanguageContext*, saisierec*>> sRunningEntries;

struct StRunningEntry {
	StRunningEntry(VDBLanguageContext* inContext, saisierec* inEntry) { sRunningEntries.emplace_back(inContext, inEntry); }
	~StRunningEntry() { sRunningEntries.pop_back(); }
	StRunningEntry(const StRunningEntry&) = delete;
	StRunningEntry& operator=(const StRunningEntry&) = delete;
};

constexpr int32_t kFormEventOutsideCallCode = 10;
constexpr int32_t kFormEventCloseBox = 22;
constexpr int32_t kFormEventMenuSelect = 18;

// The user events that refresh the form's objects even when no method runs for them.
bool IsActivatingEvent(int32_t inCode)
{
	switch (inCode) {
		case 4: case 10: case 13: case 16: case 20: case 21: case 29: case 30: case 31: case 34: case 42: case 45: case 47: case 48: case 56: return true;
		default: return false;
	}
}

} // namespace

saisierec* saisierec::GetRunningEntry(VDBLanguageContext* inContext)
{
	for (auto it = sRunningEntries.rbegin(); it != sRunningEntries.rend(); ++it)
		if (it->first == inContext)
			return it->second;
	return nullptr;
}

uint16_t saisierec::DispatchFormEvent(const FormEventRequest& inRequest)
{
	if (!fContext || fClosed)
		return 0;
	const int32_t code = inRequest.fEvent;
	// onTimer reaches the form method only when its own timer is due and no subform's method
	// ran for it first.
	const bool timerForForm = code != kFormEventTimer || inRequest.fObject || SendTimerToSubforms();
	fCurrentEvent = code;
	FormHeaderRecord* form = GetFormHeader(fContext->GetFormRecord());
	const bool formEnabled = timerForForm && inRequest.fToForm && form && IsEventInSet(form->fEvents, code);
	const bool objectEnabled = inRequest.fObject && inRequest.fObject->HasEvent(code);
	if (!fInEventRound && fEventDepth == 0) {
		fRejected = false;
		fRejectedTable = fRejectedField = 0;
	}
	FormEventLogEntry entry{ inRequest.fObject ? inRequest.fObject->GetName() : VString(), code, fContext->GetSerial(), false, 0 };
	int32_t result = 0;
	if (formEnabled || objectEnabled) {
		++fEventDepth;
		StRunningEntry running(fContext->GetLanguageContext(), this);
		const size_t runsBefore = fContext->GetMethodRuns().size();
		if (objectEnabled)
			result = inRequest.fObject->ExecuteObjectMethod(code);
		bool ran = fContext->GetMethodRuns().size() != runsBefore;
		if (formEnabled && !ran) {
			result = fContext->ExecuteFormMethod(code);
			ran = fContext->GetMethodRuns().size() != runsBefore;
		}
		bool boundRanAny = false;
		if (!ran) {
			// Nothing ran: a subform of the page whose bound variable changed gets its form's
			// onBoundVariableChange, asked once more when an event ran without an answer.
			bool boundRan = false;
			result = fContext->CheckBoundVariableChanges(boundRan);
			boundRanAny = boundRan;
			if (result == 0 && boundRan)
				result = fContext->CheckBoundVariableChanges(boundRan);
		}
		--fEventDepth;
		fMethodRanSinceRefresh = fMethodRanSinceRefresh || ran || boundRanAny;
		entry.fMethodRan = ran;
		entry.fResult = result;
		// Logged: what the object enables, the form's own events, and any run of a method.
		if (objectEnabled || !inRequest.fObject || ran) {
			fLog.push_back(entry);
			if (fListener)
				fListener(fLog.back());
		}
		// The outermost event (a round's when it is one of it): what its methods left open
		// closes.
		if (fEventDepth == 0 && !fInEventRound)
			CloseWhatTheEventLeft();
		if (fEventDepth == 0 && inRequest.fUserEvent) {
			// The outermost user event: a suspended context comes back, the record state is
			// read again, then the objects unless the form is in the background.
			if (fSuspended)
				Resume();
			RefreshRecordState(false);
			ActivateForm();
		} else if (ran && fEventDepth == 0)
			fContext->UpdateObjects();
	} else if (inRequest.fUserEvent && fEventDepth == 0 && IsActivatingEvent(code)) {
		// Nothing ran: the objects are refreshed as if a method had run.
		ActivateForm();
	}
	if (fDialogEventHook) {
		const std::function<void(int32_t, VFormObject*)> hook = fDialogEventHook; // it may be replaced meanwhile
		++fEventDepth;
		hook(code, inRequest.fObject);
		--fEventDepth;
	}
	if (fDelegate) {
		// A click's controller hears of the modifier keys and the point it was made with.
		VPaneEvent mouse;
		mouse.fModifiers = fLastClickModifiers;
		mouse.fWhere = fLastClickWhere;
		++fEventDepth;
		(void)SendEventToDialogDelegate(*fDelegate, fDialog, code, inRequest.fObject, &mouse);
		--fEventDepth;
	}
	return uint16_t(result);
}

bool saisierec::SendTimerToSubforms()
{
	// The subform contexts whose timer is due get onTimer first, in order, until one runs a
	// method; the form's own timer is then tested (its tick noted when due) and the form
	// method gets it only when it is due and nothing ran.
	const uint32_t tick = uint32_t(VSystem::GetCurrentTicks());
	bool ran = false;
	const std::vector<VFormContext*> contexts = fTimerContexts;
	for (VFormContext* context : contexts) {
		FormHeaderRecord* form = GetFormHeader(context->GetFormRecord());
		if (ran || !form || !IsEventInSet(form->fEvents, kFormEventTimer) || !context->IsTimerDue(tick))
			continue;
		fCurrentEvent = kFormEventTimer;
		++fEventDepth;
		{
			StRunningEntry running(context->GetLanguageContext(), this);
			const size_t runsBefore = context->GetMethodRuns().size();
			(void)context->ExecuteFormMethod(kFormEventTimer);
			ran = context->GetMethodRuns().size() != runsBefore;
		}
		--fEventDepth;
		if (ran) {
			fMethodRanSinceRefresh = true;
			fLog.push_back({ VString(), kFormEventTimer, context->GetSerial(), true, 0 });
			if (fListener)
				fListener(fLog.back());
		}
	}
	const bool formDue = fContext->IsTimerDue(tick);
	return formDue && !ran;
}

void saisierec::CloseWhatTheEventLeft()
{
	ClosePrintJobOfAction();
	CloseWindowsAboveLevel();
}

void saisierec::RunForForm(const std::function<void()>& inRun)
{
	if (!fContext || fClosed)
		return;
	// The bracket's end leaves the quit to the run's own turn, which ends it as a cancel with
	// onUnload.
	++fActionDepth;
	{
		StRunningEntry running(fContext->GetLanguageContext(), this);
		inRun();
	}
	--fActionDepth;
	if (fActionDepth == 0) {
		if (!IsQuittingNow() && MayTakeInput(false, true))
			AfterAction();
		DropDirtyOffscreen();
	}
	fNeedsRedraw = true;
}

int32_t saisierec::ObjectEventRaised(VFormObject* inObject, int32_t inEvent)
{
	return DispatchFormEvent({ inEvent, inObject, true, true });
}

void saisierec::SendEventToObjectsAndForm(int32_t inEvent)
{
	if (!fContext)
		return;
	const bool outer = !fInEventRound && fEventDepth == 0;
	if (outer) {
		fRejected = false;
		fRejectedTable = fRejectedField = 0;
	}
	const bool wasInRound = std::exchange(fInEventRound, true);
	for (VFormObject* object : fContext->GetCurrentObjects())
		if (object->HasEvent(inEvent))
			(void)DispatchFormEvent({ inEvent, object, false, false });
	(void)DispatchFormEvent({ inEvent, nullptr, true, false });
	fInEventRound = wasInRound;
	if (outer)
		CloseWhatTheEventLeft();
}

uint16_t saisierec::SendOutsideCall()
{
	// What was typed is committed first.
	(void)CommitCurrentValue();
	return DispatchFormEvent({ kFormEventOutsideCallCode, nullptr, true, false });
}

uint16_t saisierec::SendFormClick()
{
	fRejected = false;
	const uint16_t result = DispatchFormEvent({ kFormEventClick, nullptr, true, true });
	if (fRejected)
		fEndRequested = false;
	return result;
}

void saisierec::SignalOutsideCall()
{
	BeginAction(true);
	(void)SendOutsideCall();
	EndAction(true);
}

bool saisierec::HandleCloseBox()
{
	if (!fContext || fClosed || !MayTakeInput(false, true))
		return fEndRequested;
	// A pop-up window of another form holds the input: it is asked to close instead.
	if (VWindow* exclusive = GetExclusiveWindow(); exclusive && exclusive != fWindow) {
		CloseExclusiveWindowUnless(fWindow);
		return fEndRequested;
	}
	if (fCloseValidationGuard == 0) {
		++fCloseValidationGuard;
		const bool valid = ValidateObjects(0);
		--fCloseValidationGuard;
		if (!valid)
			return fEndRequested;
	}
	FormHeaderRecord* form = GetFormHeader(fContext->GetFormRecord());
	const bool formHandles = form && IsEventInSet(form->fEvents, kFormEventCloseBox);
	const bool dialog = fDelegate != nullptr;
	if (!fCloseBoxMethod.IsEmpty() && fContext->GetDatabase()) {
		// The window's close-box method runs as the form's onCloseBox.
		fCurrentEvent = kFormEventCloseBox;
		++fEventDepth;
		{
			StRunningEntry running(fContext->GetLanguageContext(), this);
			(void)fContext->GetDatabase()->ExecuteProjectMethodByName(fContext->GetLanguageContext(), fCloseBoxMethod);
		}
		--fEventDepth;
	} else if (dialog && fDelegate->HandlesCloseBox(fDialog)) {
		// The controller keeps the dialog open; its form hears of the box when it asks to.
		if (formHandles)
			(void)DispatchFormEvent({ kFormEventCloseBox, nullptr, true, true });
	} else if (formHandles && !dialog) {
		(void)DispatchFormEvent({ kFormEventCloseBox, nullptr, true, true });
	} else {
		fEndRequested = true;
		fEndIsCancel = true;
		fEndingAction = VString("cancel");
		SendEventToObjectsAndForm(kFormEventValidate);
		if (fDelegate) {
			++fEventDepth;
			(void)SendEventToDialogDelegate(*fDelegate, fDialog, kFormEventCloseBox, nullptr, nullptr);
			--fEventDepth;
		}
	}
	return fEndRequested;
}

uint16_t saisierec::DispatchMenuSelect(int32_t inMenuLine, const VString& inMethodName, VFormObject* inObject)
{
	if (!fContext || fClosed)
		return 0;
	VDBLanguageContext* language = fContext->GetLanguageContext();
	if (language)
		language->PushMenuSelection(inMenuLine, 0);
	uint16_t result = 0;
	if (!inMethodName.IsEmpty() && fContext->GetDatabase()) {
		fCurrentEvent = kFormEventMenuSelect;
		++fEventDepth;
		{
			StRunningEntry running(language, this);
			result = uint16_t(fContext->GetDatabase()->ExecuteProjectMethodByName(language, inMethodName));
		}
		--fEventDepth;
	} else {
		result = DispatchFormEvent({ kFormEventMenuSelect, inObject, true, true });
	}
	if (language)
		language->PopMenuSelection();
	return result;
}

uint32_t StandardActionCommandCode(const VString& inAction)
{
	static const struct {
		const char* fName;
		const char fCode[5];
	} kCodes[] = { { "quit", "QUIT" }, { "databaseSettings", "PREF" }, { "undo", "UNDO" }, { "redo", "REDO" }, { "cut", "CUT " }, { "copy", "COPY" },
		{ "paste", "PAST" }, { "clear", "CLER" }, { "selectAll", "SLAL" }, { "showClipboard", "CLIP" }, { "duplicate", "DUPL" } };
	const std::string name = inAction.ToUTF8();
	for (const auto& code : kCodes)
		if (name == code.fName)
			return uint32_t(MakeOsType(code.fCode));
	return 0;
}
