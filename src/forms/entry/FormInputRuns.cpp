// The modal runs: a data-entry context on the front window of the process's window stack,
// fed by the events the scheduler queues for the process, until its end flags are set.
//
// Sections:
//   The modal runs
//   Modeless windows
//   Form files and record navigation
//   Record input, list input and form dialogs
//   Events, running forms and the process's forms

#include "forms/entry/FormInputRuns.h"
#include "forms/entry/saisierec_list.h"
#include "forms/dialogs/DialQzRec.h"

#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/application/FormServices.h"
#include "database/application/VQzDatabase.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/context/FormWindowGeometry.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/VFormGeometry.h"
#include "forms/actions/StandardActions.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/entry/ModalRunCommands.h"
#include "forms/entry/RecordMessages.h"
#include "forms/entry/saisierec.h"
#include "forms/lists/IListContext.h"
#include "forms/lists/sousrec.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormWindowHost.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"
#include "runtime/windows/WindowStandIns.h"
#include "runtime/tasks/VQzWorker.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VSystem.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace ulmo;

// --- The modal runs

namespace {

// A menu choice posted to the process (menu << 16 | item in its message).
constexpr OsType kProcessMenuCommand = MakeOsType("MENU");

struct ModalRun {
	VDBLanguageContext* fContext;
	saisierec* fEntry;
	VRefPtr<VJSONObject> fFormData;
	sLONG fProcess = 0;
	bool fOutsideCall = false; // onOutsideCall at the next turn
	bool fRefresh = false; // the objects read their values again at the next turn
};


std::vector<ModalRun>& ModalRuns()
{
	static std::vector<ModalRun> sRuns;
	return sRuns;
}

ModalRun* FindModalRun(const saisierec* inEntry)
{
	for (ModalRun& run : ModalRuns())
		if (run.fEntry == inEntry)
			return &run;
	return nullptr;
}

FormInputObserver& Observer()
{
	static FormInputObserver sObserver;
	return sObserver;
}

// The run is known while it lasts.
class StModalRun {
public:
	StModalRun(VDBLanguageContext* inContext, saisierec* inEntry, VJSONObject* inFormData)
		: fEntry(inEntry)
	{
		ModalRuns().push_back({ inContext, inEntry, VRefPtr<VJSONObject>(inFormData), CurrentProcessNumber.load() });
	}
	~StModalRun()
	{
		std::vector<ModalRun>& runs = ModalRuns();
		runs.erase(std::remove_if(runs.begin(), runs.end(), [this](const ModalRun& inRun) { return inRun.fEntry == fEntry; }), runs.end());
	}
	StModalRun(const StModalRun&) = delete;
	StModalRun& operator=(const StModalRun&) = delete;

private:
	saisierec* fEntry;
};

// One modal run of a form in a window: the context shown in the window and fed by the
// process's events.
class VModalFormRun {
public:
	VModalFormRun(VDBLanguageContext* inContext, VDBQzTableProxy* inTable)
		: fOwnedContext(std::make_unique<VFormContext>(inContext->GetDatabase(), inContext, inTable, false))
		, fOwnedEntry(std::make_unique<saisierec>(fOwnedContext.get()))
		, fContext(*fOwnedContext)
		, fEntry(*fOwnedEntry)
		, fLanguageContext(inContext)
	{
		Observe();
	}
	// A run of a context made by the caller (a list's, which is its own data-entry context).
	VModalFormRun(VFormContext& inContext, saisierec& inEntry)
		: fContext(inContext)
		, fEntry(inEntry)
		, fLanguageContext(inContext.GetLanguageContext())
	{
		Observe();
	}
	void Observe()
	{
		fEntry.SetAlertHandler([](const VString& inText) { ShowPlainAlert(inText); });
		fEntry.SetQuestionHandler([](const VString& inText) { return AskYesNo(VString(), inText); });
		if (Observer().fEvent)
			fEntry.SetEventListener(Observer().fEvent);
	}
	~VModalFormRun()
	{
		fEntry.SetEventListener(nullptr);
		fHost.reset();
		DetachFormRecord();
		std::vector<VModalFormRun*>& runs = Runs();
		runs.erase(std::remove(runs.begin(), runs.end(), this), runs.end());
		// A window whose form was ended to close it closes now.
		if (fCloseWindow && VWindowMgr::Get().IsWindow(fWindow.Get())) {
			VWindowStack* stack = fLanguageContext ? fLanguageContext->GetWindowStack() : nullptr;
			if (stack && stack->GetFrontWindow() == fWindow.Get())
				stack->CloseFrontWindow();
			else
				CloseWindow(fWindow.Get());
		}
		// The suspended run shows its form again, and takes the window's drops back.
		if (fPrevious)
			fPrevious->fEntry.Resume();
		if (fPrevious && fPrevious->fHost && VWindowMgr::Get().IsWindow(fPrevious->fWindow.Get())) {
			fPrevious->fEntry.RegisterDropLocator();
			fPrevious->fEntry.Invalidate();
			fPrevious->fHost->Redraw(true);
		}
	}
	VModalFormRun(const VModalFormRun&) = delete;
	VModalFormRun& operator=(const VModalFormRun&) = delete;

	saisierec& GetEntry() { return fEntry; }
	VFormContext& GetFormContext() { return fContext; }

	// The front window of the process's window stack; false (-9909 raised, the run
	// cancelled) when the stack is empty. A run that shows its form in the window already is
	// suspended until this one ends.
	bool AttachStackWindow(VDBLanguageContext* inContext)
	{
		VWindowStack* stack = inContext->GetWindowStack();
		VWindow* window = stack ? stack->GetFrontWindow() : nullptr;
		if (!window) {
			fEntry.SetEndFlags(kEndFlagsCancelled);
			(void)ThrowGenericError(inContext, kErrorNoWindowForInput);
			return false;
		}
		std::vector<VModalFormRun*>& runs = Runs();
		for (auto run = runs.rbegin(); run != runs.rend() && !fPrevious; ++run)
			if ((*run)->fWindow.Get() == window)
				fPrevious = *run;
		if (fPrevious)
			fPrevious->fEntry.Suspend();
		runs.push_back(this);
		// A window opened off screen comes into view.
		const VRect frame = window->GetFrame();
		if (frame.fLeft < -5000)
			window->SetFrame({ frame.fLeft + 10000, frame.fTop + 10000, frame.fRight + 10000, frame.fBottom + 10000 });
		fWindow = VRefPtr<VWindow>(window);
		if (const VWindowStack::Entry* level = stack->FindEntry(window))
			fEntry.SetCloseBoxMethod(level->fCloseMethod);
		AttachFormRecord(*stack);
		return true;
	}

	// The window's calls (window_form_call) are queued on the run's form record; those that
	// waited on the window's stack level come along.
	void AttachFormRecord(VWindowStack& inStack)
	{
		fFormRecord = VRefPtr<VQzFormRecord>(new VQzFormRecord(fProcess, fWindow.Get()), false);
		fFormRecord->fInEntry = true;
		(void)SetWindowFormRecord(fFormRecord.Get(), fWindow.Get());
		fEntry.SetFormRecord(fFormRecord.Get());
		std::vector<VRefPtr<IRefCountable>> attached;
		inStack.SwapTopObjects(attached);
		std::vector<VRefPtr<IRefCountable>> kept;
		for (VRefPtr<IRefCountable>& object : attached) {
			if (auto* message = dynamic_cast<VQzWorkerMessage*>(object.Get()))
				fEntry.PostMessage(message);
			else
				kept.push_back(object);
		}
		inStack.SwapTopObjects(kept);
	}

	// The window goes back to the suspended run's record (or none); calls not run yet follow.
	void DetachFormRecord()
	{
		if (!fFormRecord)
			return;
		VQzFormRecord* outer = fPrevious ? fPrevious->fFormRecord.Get() : nullptr;
		if (VWindowMgr::Get().IsWindow(fWindow.Get()) && GetWindowFormRecord(fWindow.Get()) == fFormRecord.Get())
			(void)SetWindowFormRecord(outer, fWindow.Get());
		if (outer)
			for (VRefPtr<VQzWorkerMessage>& call : fFormRecord->TakePendingCalls())
				outer->AppendPendingCall(call.Get());
		fEntry.SetFormRecord(nullptr);
		fFormRecord = nullptr;
	}

	// The loaded form shown in the window: the window prepared, the session started (onLoad,
	// the first focus), the first drawing.
	void Start()
	{
		fEntry.SetDisplayPreparer([this]() { PrepareDisplay(); });
		(void)fEntry.RunSession(fEntry.IsModeless());
		FinishDisplay();
	}

	// The form loaded and shown; false (its alert shown, the run cancelled) when it could not
	// be used or loaded.
	bool LoadAndStart(const VFormInfo& inForm, const std::function<void(saisierec&)>& inPrepared = nullptr)
	{
		fEntry.SetDisplayPreparer([this, &inPrepared]() {
			PrepareDisplay();
			if (inPrepared)
				inPrepared(fEntry);
		});
		(void)fEntry.LoadAndRunForm(inForm, VString(), fEntry.IsModeless());
		FinishDisplay();
		return fHost != nullptr;
	}

	// The window as the display starts: the first page, the scroller, the stored geometry,
	// the host, shown.
	void PrepareDisplay()
	{
		fContext.SetCurrentPage(1);
		const VRect content = fWindow->GetContentRect();
		fEntry.InstallScroller(int32_t(std::lround(content.GetWidth())), int32_t(std::lround(content.GetHeight())));
		AttachWindowGeometry(content);
		fHost = std::make_unique<VFormWindowHost>(fEntry, fWindow.Get());
		VWindowMgr::Get().ShowWindow(fWindow.Get(), true);
	}

	void FinishDisplay()
	{
		fEntry.SetDisplayPreparer(nullptr);
		if (fHost)
			fHost->Redraw(true);
	}

	// A window opened with its geometry memorized: its form saves the geometry when it leaves
	// the window, and the first form shown there takes the stored geometry the window was
	// placed by (its objects' bounds and values, its page, its size rules).
	void AttachWindowGeometry(const VRect& inContent)
	{
		VWindowStack* stack = fLanguageContext ? fLanguageContext->GetWindowStack() : nullptr;
		const VWindowStack::Entry* level = stack ? stack->FindEntry(fWindow.Get()) : nullptr;
		if (!level || !level->fRestore)
			return;
		fContext.SetSavesGeometry(true);
		VRefPtr<IRefCountable> kept = stack->TakeGeometry(fWindow.Get());
		if (auto* geometry = dynamic_cast<VFormGeometry*>(kept.Get())) {
			const GeometryRect bounds = { int32_t(std::lround(inContent.fLeft)), int32_t(std::lround(inContent.fTop)), int32_t(std::lround(inContent.GetWidth())), int32_t(std::lround(inContent.GetHeight())) };
			(void)AttachFormWindowGeometry(fContext, geometry, *fWindow, bounds);
		}
	}

	// The form leaves the window (before it closes): the geometry it was told to save.
	void SaveWindowGeometry()
	{
		if (fContext.SavesGeometry() && fEntry.GetWindow() == fWindow.Get())
			fEntry.StoreWindowBounds(false);
	}

	// Events until the end flags are set: input of the process's windows goes to the form,
	// the form's timer gets its onTimer between events. The task's death or the application's
	// quitting ends the run as a cancel.
	void TakeEvents(const std::function<void(saisierec&)>& inAfterEvent = nullptr)
	{
		fEntry.RunUntilEnd([this, &inAfterEvent]() {
			const bool more = TakeOneEvent();
			if (inAfterEvent)
				inAfterEvent(fEntry);
			return more;
		});
	}

	void Finish()
	{
		// What changed since the last drawing shows before the run leaves the window.
		if (fHost && VWindowMgr::Get().IsWindow(fWindow.Get()))
			fHost->Redraw();
		fHost.reset();
		if (Observer().fEnded)
			Observer().fEnded(fEntry);
	}

	// Whether the window shows the form (the run may go on).
	bool IsInWindow(const VWindow* inWindow) const { return fWindow.Get() == inWindow; }
	VWindow* GetWindow() const { return fWindow.Get(); }

	// One turn between events: the outside call, the refresh, the timer and the drawing;
	// false when the run cannot go on (quitting, the window gone).
	bool Turn()
	{
		if (fEntry.IsEndedByQuit())
			return false;
		if (ModalRun* run = FindModalRun(&fEntry); run && !fEntry.IsEndRequested()) {
			run->fRefresh = false;
			if (run->fOutsideCall) {
				run->fOutsideCall = false;
				fEntry.SignalOutsideCall();
			}
		}
		// The queued calls, the refresh catch-up (a form in the background catches up when it
		// comes to the front), the timer, the window's size, a list's kept click, the menu bar.
		// A sub-record's child has the window meanwhile; a modeless form's idle work is a user
		// action of its own.
		if (!fEntry.IsEndRequested()) {
			saisierec* target = fEntry.GetInnermostContext();
			if (target == &fEntry && fEntry.IsModeless())
				fEntry.IdleInAction();
			else
				target->Idle(true);
			// A child's timer or queued call may have ended it.
			if (target != &fEntry)
				(void)FinishRequestedEnd(target);
		}
		VFormWindowHost* host = fEntry.GetInnermostHost() ? fEntry.GetInnermostHost() : fHost.get();
		if (!host || !VWindowMgr::Get().IsWindow(fWindow.Get()))
			return false; // the window is gone
		// A form drawn at its turns whose end is asked draws at the end, or at the next turn
		// once the end is withdrawn.
		if (!(fDrawAtTurns && fEntry.IsEndRequested()))
			host->Redraw();
		return true;
	}

	// The form's drawing after its events waits for the turn that follows each (one drawing
	// for an event and the idle work after it).
	void DrawAtTurns()
	{
		fDrawAtTurns = true;
		if (fHost)
			fHost->SetDeferredDrawing(true);
	}

	// An event goes to the context that takes the window's input: a sub-record's child
	// (finished after the event when its end is requested) or the run's own.
	void HandleEvent(const VQzEvent& inEvent)
	{
		if (VFormWindowHost* child = fEntry.GetInnermostHost()) {
			saisierec* target = fEntry.GetInnermostContext();
			HandleEventIn(*target, child, inEvent);
			(void)FinishRequestedEnd(target);
			return;
		}
		HandleEventIn(fEntry, fHost.get(), inEvent);
	}

	void HandleEventIn(saisierec& ioEntry, VFormWindowHost* inHost, const VQzEvent& inEvent)
	{
		if (!inHost)
			return;
		if (inEvent.fKind == sLONG(kCommandEventKind)) {
			HandleCommandIn(ioEntry, inEvent);
			return;
		}
		if (inEvent.fCode == kWindowCloseCode) {
			CloseAsByTheBox(ioEntry);
			return;
		}
		if (inEvent.IsMouse() || inEvent.IsKey() || inEvent.IsWheel()) {
			// A mouse-down elsewhere than in this window is not the form's (the run is modal).
			if (inEvent.IsMouseDown() && !fWindow->GetFrame().Contains(inEvent.fInput.fWhere))
				return;
			inHost->PostPaneEvent(inEvent.fInput);
			return;
		}
		// The window manager's activation and focus changes of the form's window.
		if (inEvent.fCode == kWindowEventCode) {
			if (GetWindowByReference(inEvent.fMessage) == fWindow.Get())
				fEntry.HandleActivation();
			return;
		}
		// The user resized the window: the form follows within its limits.
		if (inEvent.fCode == kWindowSizeMoveCode && inEvent.fInput.fWindow == fWindow->GetNativeHandle()) {
			inHost->PostPaneEvent(inEvent.fInput);
			return;
		}
		if (inEvent.fKind == sLONG(kUpdateEventKind))
			inHost->Redraw(true);
	}

private:
	bool TakeOneEvent()
	{
		if (fEntry.IsEndedByQuit())
			return false;
		VQzEvent event;
		const int32_t period = GetIdlePeriod();
		if (ProcessEventsSlot().Get().GetNextProcessEvent(double(period), event))
			HandleEvent(event);
		return Turn();
	}

public:
	// The process's commands reach the application as its own loop would hand them on: a menu
	// item (its shortcut included) runs for the form, the quit request ends the run at its next
	// turn; a standard action posted to the window is the form's, or else the application's.
	void HandleCommand(const VQzEvent& inEvent)
	{
		saisierec& entry = *fEntry.GetInnermostContext();
		HandleCommandIn(entry, inEvent);
		if (&entry != &fEntry)
			(void)FinishRequestedEnd(&entry);
	}

	// The close box: the window's close-box method or the form's onCloseBox, else a cancel.
	static void CloseAsByTheBox(saisierec& ioEntry)
	{
		if (!ioEntry.MayTakeInput(false, false))
			return;
		ioEntry.BeginAction(true);
		(void)ioEntry.HandleCloseBox();
		ioEntry.EndAction(true);
	}

	void HandleCommandIn(saisierec& ioEntry, const VQzEvent& inEvent)
	{
		// While the application quits the run ends as a cancel at its next turn: the quit's
		// own commands are its loop's.
		if (ioEntry.IsEndedByQuit())
			return;
		// A close asked for the run's window (another process's, the channel's) is its close box.
		if (inEvent.fCommand == kCloseWindowCommand && inEvent.fWindowRef != 0 && GetWindowByReference(inEvent.fWindowRef) == fWindow.Get()) {
			CloseAsByTheBox(ioEntry);
			return;
		}
		if (inEvent.fCommand == kStandardActionCommand) {
			// A menu item's action, or a button's while the form was busy, goes along the chain
			// from the current object (the editing actions to the focused object's text).
			bool handled = false;
			ioEntry.RunForForm([&ioEntry, &inEvent, &handled]() { handled = ioEntry.ExecuteStandardActionCommand(inEvent.fText); });
			if (VQzActionManager* manager = VQzActionManager::Get(); !handled && manager)
				(void)manager->ExecuteStandardActionCommand(inEvent.fText, nullptr);
			return;
		}
		// A menu item: the form takes it first (a dialog's controller, the commit of what was
		// typed).
		if (inEvent.fKind == sLONG(kCommandEventKind) && inEvent.fCommand == kProcessMenuCommand && ioEntry.HandleMenuCommand(inEvent.fMessage, true))
			return;
		ioEntry.RunForForm([&inEvent]() { (void)ModalRunCommandsSlot().Get().ExecuteProcessCommand(inEvent); });
	}

private:
	static std::vector<VModalFormRun*>& Runs()
	{
		static std::vector<VModalFormRun*> sRuns;
		return sRuns;
	}

	std::unique_ptr<VFormContext> fOwnedContext;
	std::unique_ptr<saisierec> fOwnedEntry;
	VFormContext& fContext;
	saisierec& fEntry;
	VRefPtr<VWindow> fWindow;
	VRefPtr<VQzFormRecord> fFormRecord;
	std::unique_ptr<VFormWindowHost> fHost;
	VModalFormRun* fPrevious = nullptr; // the run suspended in the same window
	VDBLanguageContext* fLanguageContext;
	sLONG fProcess = CurrentProcessNumber.load();
	bool fCloseWindow = false;
	bool fDrawAtTurns = false;

public:
	// The run of the process that shows its form in the window (the innermost); null when none.
	static VModalFormRun* FindRunOfWindow(const VWindow* inWindow)
	{
		const std::vector<VModalFormRun*>& runs = Runs();
		for (auto run = runs.rbegin(); run != runs.rend(); ++run)
			if ((*run)->fWindow.Get() == inWindow && (*run)->fProcess == CurrentProcessNumber.load())
				return *run;
		return nullptr;
	}
	// The innermost run of any process that shows its form in the window; null when none.
	static VModalFormRun* FindAnyRunOfWindow(const VWindow* inWindow)
	{
		const std::vector<VModalFormRun*>& runs = Runs();
		for (auto run = runs.rbegin(); run != runs.rend(); ++run)
			if ((*run)->fWindow.Get() == inWindow)
				return *run;
		return nullptr;
	}
	// The form ends as a cancel; the window closes when the run is over unless it is kept.
	void End(bool inCloseWindow)
	{
		fCloseWindow = inCloseWindow;
		if (!fEntry.IsClosed() && !fEntry.IsEndRequested())
			(void)fEntry.HandleAction(VString("cancel"));
	}
};

// --- Modeless windows

// A form shown modeless in the front window: its run lives until the form ends, fed by the
// process's loop (its method's end, application mode) instead of a wait of its own.
struct VModelessFormRun {
	VModelessFormRun(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, VJSONObject* inFormData)
		: fRun(inContext, inTable)
		, fData(inFormData ? inFormData : new VJSONObject, inFormData != nullptr)
		, fKnown(inContext, &fRun.GetEntry(), fData.Get())
	{
		fRun.GetEntry().SetModeless(true);
	}
	// A list made by the caller, fed by the caller's loop; its window stays when it ends.
	explicit VModelessFormRun(std::unique_ptr<saisierec_list> inList)
		: fList(std::move(inList))
		, fRun(*fList, *fList)
		, fData(new VJSONObject, false)
		, fKnown(fList->GetLanguageContext(), fList.get(), fData.Get())
		, fServedByLoop(true)
	{
		fList->SetModeless(true);
	}
	std::unique_ptr<saisierec_list> fList; // outlives the run over it
	VModalFormRun fRun;
	VRefPtr<VJSONObject> fData;
	StModalRun fKnown;
	sLONG fProcess = CurrentProcessNumber.load();
	bool fProjectForm = false;
	// Fed by its process's own loop: the end of a method does not wait for it.
	bool fServedByLoop = false;
};

std::vector<std::unique_ptr<VModelessFormRun>>& ModelessRuns()
{
	static std::vector<std::unique_ptr<VModelessFormRun>> sRuns;
	return sRuns;
}

bool HasModelessRuns(sLONG inProcess)
{
	const auto& runs = ModelessRuns();
	return std::any_of(runs.begin(), runs.end(), [inProcess](const auto& inRun) { return inRun->fProcess == inProcess && !inRun->fServedByLoop; });
}

// The current process's modeless run an event is for: its window's (the window under a
// mouse-down, the window of an update, a close box or a command), else, for keys and the
// other mouse events, the one in front.
VModelessFormRun* FindModelessRunOfEvent(const VQzEvent& inEvent)
{
	const sLONG process = CurrentProcessNumber.load();
	VModelessFormRun* front = nullptr;
	VWindow* target = nullptr;
	if (inEvent.fWindowRef != 0)
		target = GetWindowByReference(inEvent.fWindowRef);
	else if (inEvent.fCode == kWindowEventCode)
		target = GetWindowByReference(inEvent.fMessage); // an activation change of its window
	else if (inEvent.IsMouseDown())
		target = VWindowMgr::Get().FindWindowByHit(inEvent.fInput.fWhere);
	for (const auto& run : ModelessRuns()) {
		if (run->fProcess != process)
			continue;
		VWindow* window = run->fRun.GetWindow();
		if (target ? window == target : (inEvent.fInput.fWindow != 0 && window && window->GetNativeHandle() == inEvent.fInput.fWindow))
			return run.get();
		if (!target && window && (!front || window == GetActiveManagedWindow()))
			front = run.get();
	}
	if (target || inEvent.fKind == sLONG(kUpdateEventKind) || inEvent.fCode == kWindowCloseCode)
		return nullptr;
	return inEvent.IsMouse() || inEvent.IsKey() || inEvent.IsWheel() ? front : nullptr;
}

// A turn of each modeless run of the process; those that ended close and go. An accepted
// project form validates once more and stays open when an object keeps the focus.
void TurnModelessRuns(sLONG inProcess)
{
	auto& runs = ModelessRuns();
	for (size_t i = 0; i < runs.size();) {
		VModelessFormRun& modeless = *runs[i];
		saisierec& entry = modeless.fRun.GetEntry();
		if (modeless.fProcess != inProcess) {
			++i;
			continue;
		}
		if (!entry.IsEndRequested() && !modeless.fRun.Turn())
			entry.SetEndFlags(kEndFlagsCancelled);
		if (entry.IsEndRequested() && !entry.IsEndCancel() && modeless.fProjectForm && entry.GetEndingAction() == "accept" && !entry.ValidateForAccept())
			entry.ClearEnd();
		if (!entry.IsEndRequested() || entry.GetEventDepth() > 0) {
			++i;
			continue;
		}
		CloseModelessContext(&entry);
	}
}

} // namespace

void IdleModelessWindows()
{
	TurnModelessRuns(CurrentProcessNumber.load());
}

void CloseModelessContext(saisierec* inEntry)
{
	auto& runs = ModelessRuns();
	auto found = std::find_if(runs.begin(), runs.end(), [inEntry](const auto& inRun) { return &inRun->fRun.GetEntry() == inEntry; });
	if (!inEntry || found == runs.end())
		return;
	// Held while it closes: the run leaves the list first, so that a turn during onUnload
	// does not see it.
	std::unique_ptr<VModelessFormRun> run = std::move(*found);
	runs.erase(found);
	if (!run->fServedByLoop)
		OpenModelessFormCount.fetch_sub(1, std::memory_order_release);
	run->fRun.SaveWindowGeometry();
	inEntry->Unload();
	run->fRun.Finish();
	// The window closes with its context.
	run->fRun.End(!run->fServedByLoop);
}

bool IsModelessContextOpen(const saisierec* inEntry)
{
	const auto& runs = ModelessRuns();
	return inEntry && std::any_of(runs.begin(), runs.end(), [inEntry](const auto& inRun) { return &inRun->fRun.GetEntry() == inEntry; });
}

bool HasModelessWindowWithoutCloseBox()
{
	const sLONG process = CurrentProcessNumber.load();
	for (const auto& run : ModelessRuns()) {
		VWindow* window = run->fRun.GetWindow();
		if (run->fProcess != process || !window || !VWindowMgr::Get().IsWindow(window))
			continue;
		const WindowRecord* record = GetMacWindowOfWindow(window);
		if (record && record->fGoAwayFlag == 0)
			return true;
	}
	return false;
}

// --- Form files and record navigation

namespace {

std::vector<VString>& FormFiles()
{
	static std::vector<VString> sPaths;
	return sPaths;
}

// The table's input (or output) form: the one the table context names (by its number or its
// file).
bool FindInputForm(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, VFormInfo& outForm, bool inOutput = false)
{
	VQzDatabase* database = inContext->GetDatabase();
	VDBTableContext* table = nullptr;
	if (VDBBaseContext* base = inContext->GetBaseContext())
		table = base->RetainTableContext(inTable);
	const sLONG id = table ? (inOutput ? table->GetOutputFormID() : table->GetInputFormID()) : 0;
	ReleaseRefCountable(&table);
	sWORD tableNumber = 0;
	VString path;
	if (database && GetFormFileOfDesignation(id, path))
		return database->FindFormInfo(inTable, path, outForm);
	return database && id != 0 && database->GetFormInfoByID(id, outForm, &tableNumber);
}

} // namespace

namespace {

// The position a record navigation ending moves to in the selection; -1 when it cannot move
// (or the ending is no navigation).
sLONG NavigationTarget(const VString& inEnding, VDBTableContext& inTable)
{
	const sLONG position = inTable.GetPositionInSelection();
	const sLONG count = inTable.CountRecordsInSelection();
	if (position < 0 || count <= 0)
		return -1;
	if (inEnding == "nextRecord")
		return position + 1 < count ? position + 1 : -1;
	if (inEnding == "lastRecord")
		return position + 1 < count ? count - 1 : -1;
	if (inEnding == "previousRecord")
		return position > 0 ? position - 1 : -1;
	if (inEnding == "firstRecord")
		return position > 0 ? 0 : -1;
	return -1;
}

// The input moves to the record at that position of the selection, locked for writing when
// it is modified. False when the input ends there: no record, or one that another process
// holds while it was to be modified (the record-in-use message is shown first).
bool GotoInputRecord(VDBLanguageContext* inContext, VDBTableContext& inTable, sLONG inPosition, bool inModify)
{
	const sLONG number = inTable.GetRecordNumberAt(inPosition);
	(void)inTable.UnloadCurrentRecord(true);
	if (number < 0 || !inTable.GoToSelectedRecord(inPosition, inModify ? 3 : 7) || !inTable.HasCurrentRecord())
		return false;
	if (inModify && inTable.IsCurrentRecordLocked()) {
		VWindowStack* stack = inContext->GetWindowStack();
		ShowRecordInUseMessage(&inTable, stack ? stack->GetFrontWindow() : nullptr);
		return false;
	}
	return true;
}

} // namespace

bool AcceptInputRecord(saisierec& ioEntry)
{
	// A refusal withdraws the end: the input goes on with the same record.
	auto refuse = [&ioEntry]() {
		ioEntry.ClearEnd();
		return false;
	};
	if (!ioEntry.CommitCurrentObject(1) || ioEntry.IsAcceptRefused())
		return refuse();
	// Nothing to save: a record only shown, or one left as it was loaded.
	if (!ioEntry.IsModifying() || !ioEntry.RecordHasChanges())
		return true;
	VFormContext* form = ioEntry.GetFormContext();
	VDBTableContext* table = form ? form->GetTableContext() : nullptr;
	VDBLanguageContext* language = form ? form->GetLanguageContext() : nullptr;
	if (!table)
		return refuse();
	auto noError = [language]() { return !language || language->PeekLanguageErrorCode() == 0; };
	if (ioEntry.GetRecordNumber() == kNewInputRecord) {
		(void)ioEntry.SaveInputRecord(true);
		// Saved (or replaced by a method meanwhile): the table's record is no longer the new one.
		if (table->HasCurrentRecord() && !table->IsCurrentRecordNew() && noError())
			return true;
		return refuse();
	}
	if (language)
		SetLanguageErrorCode(language, 0);
	// A method loaded another record meanwhile: the one entered is left as it is.
	const sLONG number = table->GetCurrentRecordNumber();
	if (number != ioEntry.GetRecordNumber())
		return true;
	const bool saved = ioEntry.SaveInputRecord(true);
	// onValidate may move to another record: nothing was saved then, and nothing was refused.
	const bool moved = table->GetCurrentRecordNumber() != number && !ioEntry.IsRejected();
	if ((saved || moved) && noError())
		return true;
	return refuse();
}

// --- Record input, list input and form dialogs

namespace {

struct RecordRunOutcome {
	bool fShown = false; // the form was shown
	bool fAccepted = false;
	VString fEnding;
	sLONG fSavedNew = -1; // the number the new record was saved under
};

// One record entered in the window until its input ends.
RecordRunOutcome RunOneRecord(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, bool inNew, bool inModify, bool inNoNavigation, bool inScrollBars)
{
	RecordRunOutcome outcome;
	VModalFormRun run(inContext, inTable);
	saisierec& entry = run.GetEntry();
	entry.SetScrollBars(inScrollBars);
	if (!run.AttachStackWindow(inContext) || !entry.BeginRecordInput(inNew))
		return outcome;
	StModalRun known(inContext, &entry, nullptr);
	if (!run.LoadAndStart(inForm)) {
		(void)entry.FinishRecordInput();
		return outcome;
	}
	outcome.fShown = true;
	VDBTableContext* table = run.GetFormContext().GetTableContext();
	for (;;) {
		run.TakeEvents();
		if (entry.IsEndCancel()) {
			// "deleteRecord" on a read-only input goes on; on a kept record it deletes it.
			if (entry.GetEndingAction() == "deleteRecord" && !inModify && !inNoNavigation) {
				entry.ClearEnd();
				continue;
			}
			if (entry.GetEndingAction() == "deleteRecord" && table && !inNew && table->HasCurrentRecord())
				(void)table->DeleteCurrentRecord(1);
			break;
		}
		// An accept or a record navigation commits, checks and saves a changed record; a
		// refusal or a failed save keeps the input open.
		if (AcceptInputRecord(entry)) {
			if (table && inNew && table->HasCurrentRecord() && !table->IsCurrentRecordNew())
				outcome.fSavedNew = table->GetCurrentRecordNumber();
			break;
		}
	}
	outcome.fAccepted = !entry.IsEndCancel();
	outcome.fEnding = entry.GetEndingAction();
	run.SaveWindowGeometry();
	entry.Unload();
	// A new record left unsaved (cancelled, or accepted without a change) goes.
	if (table && inNew && table->IsCurrentRecordNew())
		(void)table->UnloadCurrentRecord(false);
	run.Finish();
	return outcome;
}

} // namespace

bool RunRecordInput(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, sLONG inRecordNumber, bool inModify, bool inNoNavigation, bool inScrollBars, sLONG* outSavedNew)
{
	if (outSavedNew)
		*outSavedNew = -1;
	if (!inContext || !inTable)
		return false;
	VWindowStack* stack = inContext->GetWindowStack();
	if (!stack || !stack->GetFrontWindow()) {
		(void)ThrowGenericError(inContext, kErrorNoWindowForInput);
		return false;
	}
	VFormInfo form;
	if (!FindInputForm(inContext, inTable, form)) {
		(void)ThrowGenericError(inContext, kErrorFormNotFound);
		return false;
	}
	bool isNew = inRecordNumber == kNewInputRecord;
	for (;;) {
		const RecordRunOutcome outcome = RunOneRecord(inContext, inTable, form, isNew, inModify, inNoNavigation, inScrollBars);
		if (outSavedNew && outcome.fSavedNew >= 0)
			*outSavedNew = outcome.fSavedNew;
		if (!outcome.fShown || !outcome.fAccepted || inNoNavigation)
			return outcome.fAccepted;
		// A navigation ending moves to its record of the selection and shows it in a new run;
		// at the selection's end the input ends accepted.
		VDBTableContext* table = nullptr;
		if (VDBBaseContext* base = inContext->GetBaseContext())
			table = base->RetainTableContext(inTable);
		const sLONG target = table ? NavigationTarget(outcome.fEnding, *table) : -1;
		const bool moved = target >= 0 && GotoInputRecord(inContext, *table, target, inModify);
		ReleaseRefCountable(&table);
		if (!moved)
			return true;
		isNew = false;
	}
}

bool OpenDetailForm(IListContext& ioList, bool inAdd, int32_t inRow, bool inEdit, bool inScrollBars)
{
	saisierec* entry = ioList.GetSaisierec();
	if (VFormObject* current = entry ? entry->GetCurrentObject() : nullptr; current && !current->OnFocusLost())
		return false;
	VDBTableContext* table = ioList.GetTableContext();
	VFormContext* form = entry ? entry->GetFormContext() : nullptr;
	VDBLanguageContext* language = form ? form->GetLanguageContext() : nullptr;
	if (!table || !language)
		return false;
	sLONG number = kNewInputRecord;
	bool modify = true;
	if (inAdd) {
		(void)ioList.NotifyOpenDetail();
	} else {
		if (!ioList.LoadRowRecord(inRow, inEdit, true))
			return false;
		number = table->GetCurrentRecordNumber();
		modify = inEdit;
		if (modify && table->IsCurrentRecordLocked()) {
			ShowRecordInUseMessage(table, entry->GetWindow());
			modify = false;
		}
	}
	const bool accepted = RunRecordInput(language, table->GetTableProxy(), number, modify, true, inScrollBars);
	(void)ioList.NotifyCloseDetail();
	(void)ioList.Refresh(true);
	return accepted;
}

bool CancelSubrecordInput(VDBLanguageContext* inContext)
{
	saisierec* entry = saisierec::GetRunningEntry(inContext);
	if (!entry)
		if (saisierec* modal = GetModalEntry(inContext))
			entry = modal->GetInnermostContext();
	if (!entry || !entry->GetSubrecordList() || entry->IsClosed())
		return false;
	// The subrecord inputs it lies in: the sub-record children above it.
	int32_t depth = 0;
	for (const saisierec* context = entry; context && context->GetSubrecordList(); context = context->GetParentContext())
		++depth;
	if (depth >= 8)
		return false;
	if (!entry->HandleAction(VString("cancel")))
		return false;
	// The subrecord takes its state back now, while it is still the current one.
	if (auto* list = dynamic_cast<sousrec*>(entry->GetSubrecordList()))
		list->RestoreSavedRecord();
	return true;
}

bool RunListFormInput(VDBLanguageContext* inContext, VFormContext& inList, saisierec& inEntry, const std::function<void()>& inStarted)
{
	if (!inContext)
		return false;
	VFormInfo form;
	if (!FindInputForm(inContext, inList.GetTable(), form, true)) {
		(void)ThrowGenericError(inContext, kErrorFormNotFound);
		return false;
	}
	VModalFormRun run(inList, inEntry);
	if (!run.AttachStackWindow(inContext))
		return false;
	if (!inList.LoadForm(form, VString(), true, true, 0)) {
		(void)ThrowGenericError(inContext, kErrorFormNotLoaded);
		return false;
	}
	StModalRun known(inContext, &inEntry, nullptr);
	run.Start();
	if (inStarted)
		inStarted();
	run.TakeEvents();
	const bool accepted = !inEntry.IsEndCancel();
	run.SaveWindowGeometry();
	inEntry.Unload();
	run.Finish();
	return accepted;
}

bool RunFormDialog(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, VJSONObject* inFormData)
{
	return RunFormDialogWithHooks(inContext, inTable, inForm, inFormData, FormDialogHooks());
}

bool RunFormDialogWithHooks(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, VJSONObject* inFormData, const FormDialogHooks& inHooks)
{
	VFormDialogRun run(inContext, inTable, inFormData, inHooks);
	if (!run.Open(inForm))
		return false;
	while (!run.ConfirmEnd())
		run.TakeEvent();
	return run.Close();
}

struct VFormDialogRun::Run {
	Run(VDBLanguageContext* inContext, VDBQzTableProxy* inTable)
		: fRun(inContext, inTable)
	{}
	VModalFormRun fRun;
	VRefPtr<VJSONObject> fData;
	std::unique_ptr<StModalRun> fKnown;
	VRefPtr<VWindow> fWindow;
	bool fExclusive = false;
};

VFormDialogRun::VFormDialogRun(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, VJSONObject* inFormData, FormDialogHooks inHooks)
	: fContext(inContext)
	, fTable(inTable)
	, fFormData(inFormData)
	, fHooks(std::move(inHooks))
{}

VFormDialogRun::~VFormDialogRun() { (void)Close(); }

bool VFormDialogRun::Open(const VFormInfo& inForm)
{
	if (!fContext || fRun)
		return false;
	auto run = std::make_unique<Run>(fContext, fTable);
	saisierec& entry = run->fRun.GetEntry();
	if (!run->fRun.AttachStackWindow(fContext))
		return false;
	run->fData = VRefPtr<VJSONObject>(fFormData ? fFormData : new VJSONObject, fFormData != nullptr);
	entry.SetSkipRecordChecks(true);
	entry.SetModeless(fHooks.fBeside);
	run->fKnown = std::make_unique<StModalRun>(fContext, &entry, run->fData.Get());
	if (fHooks.fLoading)
		fHooks.fLoading(entry);
	if (!run->fRun.LoadAndStart(inForm, fHooks.fPrepared)) {
		if (fHooks.fEnded)
			fHooks.fEnded(entry);
		return false;
	}
	fRun = std::move(run);
	if (fHooks.fStarted)
		fHooks.fStarted(entry);
	fRun->fRun.DrawAtTurns();
	fRun->fWindow = VRefPtr<VWindow>(entry.GetWindow());
	fRun->fExclusive = !fHooks.fBeside && fRun->fWindow && GetWindowKind(fRun->fWindow.Get()) == kNeverActiveWindowKind;
	if (fRun->fExclusive)
		SetExclusiveWindow(fRun->fWindow.Get());
	return true;
}

bool VFormDialogRun::IsOpen() const { return fRun != nullptr; }

saisierec* VFormDialogRun::GetEntry() const { return fRun ? &fRun->fRun.GetEntry() : nullptr; }

void VFormDialogRun::Pass(const VQzEvent* inEvent)
{
	if (!fRun)
		return;
	saisierec& entry = fRun->fRun.GetEntry();
	bool more = !entry.IsEndedByQuit();
	if (more) {
		if (inEvent)
			fRun->fRun.HandleEvent(*inEvent);
		more = fRun->fRun.Turn();
	}
	if (fHooks.fAfterEvent)
		fHooks.fAfterEvent(entry);
	// No more events (the application quits, the window is gone): a cancel.
	if (!more && !entry.IsEndRequested())
		entry.SetEndFlags(kEndFlagsCancelled);
}

void VFormDialogRun::TakeEvent()
{
	VQzEvent event;
	const bool taken = fRun && !fRun->fRun.GetEntry().IsEndedByQuit() && ProcessEventsSlot().Get().GetNextProcessEvent(double(GetIdlePeriod()), event);
	Pass(taken ? &event : nullptr);
}

bool VFormDialogRun::ConfirmEnd()
{
	if (!fRun)
		return true;
	saisierec& entry = fRun->fRun.GetEntry();
	if (!entry.IsEndRequested())
		return false;
	if (fHooks.fMayEnd && !entry.IsEndedByQuit() && !fHooks.fMayEnd(entry)) {
		entry.ClearEnd();
		return false;
	}
	if (entry.IsEndCancel() || entry.GetEndingAction() != "accept" || fTable)
		return true;
	// A project form validates once more; an object that keeps the focus keeps it open.
	if (entry.ValidateForAccept())
		return true;
	entry.ClearEnd();
	return false;
}

bool VFormDialogRun::Close()
{
	if (!fRun)
		return false;
	std::unique_ptr<Run> run = std::move(fRun);
	saisierec& entry = run->fRun.GetEntry();
	if (run->fExclusive)
		SetExclusiveWindow(nullptr);
	const bool accepted = entry.IsEndRequested() && !entry.IsEndCancel();
	if (fHooks.fEnded)
		fHooks.fEnded(entry);
	run->fRun.SaveWindowGeometry();
	entry.Unload();
	if (run->fWindow && VWindowMgr::Get().IsWindow(run->fWindow.Get()))
		InvalidateWindowContent(run->fWindow.Get());
	run->fRun.Finish();
	return accepted;
}

bool OpenFormInFrontWindow(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, VJSONObject* inFormData)
{
	VWindowStack* stack = inContext ? inContext->GetWindowStack() : nullptr;
	VWindow* window = stack ? stack->GetFrontWindow() : nullptr;
	if (!window || VModalFormRun::FindRunOfWindow(window))
		return false;
	auto modeless = std::make_unique<VModelessFormRun>(inContext, inTable, inFormData);
	saisierec& entry = modeless->fRun.GetEntry();
	entry.SetSkipRecordChecks(true);
	modeless->fProjectForm = inTable == nullptr;
	if (!modeless->fRun.AttachStackWindow(inContext))
		return false;
	if (!modeless->fRun.LoadAndStart(inForm))
		return false;
	(void)ActivateWindow(window, true);
	ModelessRuns().push_back(std::move(modeless));
	OpenModelessFormCount.fetch_add(1, std::memory_order_release);
	return true;
}

saisierec_list* OpenListFormInFrontWindow(VDBLanguageContext* inContext, std::unique_ptr<saisierec_list> inList)
{
	VWindowStack* stack = inContext && inList ? inContext->GetWindowStack() : nullptr;
	VWindow* window = stack ? stack->GetFrontWindow() : nullptr;
	VFormInfo form;
	if (!window || VModalFormRun::FindRunOfWindow(window) || !FindInputForm(inContext, static_cast<VFormContext&>(*inList).GetTable(), form, true))
		return nullptr;
	auto modeless = std::make_unique<VModelessFormRun>(std::move(inList));
	saisierec_list& list = *modeless->fList;
	if (!modeless->fRun.AttachStackWindow(inContext) || !list.LoadForm(form, VString(), true, true, 0))
		return nullptr;
	modeless->fRun.Start();
	// The rows take the clicks: nothing of the detail holds the focus.
	(void)list.GotoObject(nullptr);
	ModelessRuns().push_back(std::move(modeless));
	return &list;
}

// --- Events, running forms and the process's forms

bool DispatchEventToEntryContext(const VQzEvent& inEvent)
{
	VModelessFormRun* run = FindModelessRunOfEvent(inEvent);
	if (!run)
		return false;
	run->fRun.HandleEvent(inEvent);
	IdleModelessWindows();
	return true;
}

void PumpEntryEvents()
{
	const sLONG process = CurrentProcessNumber.load();
	// Every modeless form of the process is served until it ends, whether or not its window
	// has a close box: the method that showed it is over, and the user has the form.
	while (HasModelessRuns(process)) {
		VQzEvent event;
		if (!ProcessEventsSlot().Get().GetNextProcessEvent(double(GetIdlePeriod()), event)) {
			RefreshProcessWindows();
		} else if (DispatchEventToDialogDelegate(event)) {
			// A dialog of the process took it.
		} else if (VModelessFormRun* run = FindModelessRunOfEvent(event)) {
			run->fRun.HandleEvent(event);
		} else if (event.fKind == sLONG(kCommandEventKind) && !ModelessRuns().empty()) {
			ModelessRuns().back()->fRun.HandleCommand(event);
		}
		TurnModelessRuns(process);
	}
}

bool VModelessFormsService::HandleModelessEvent(const VQzEvent& inEvent) { return DispatchEventToEntryContext(inEvent); }

void VModelessFormsService::ServeModelessForms() { PumpEntryEvents(); }

bool VModelessFormsService::HandleDialogRecordEvent(VWindow* inWindow, const VQzEvent& inEvent) { return DispatchEventToDialogRecord(inWindow, inEvent); }

void VModelessFormsService::StepProcessDialogRecords() { StepRegisteredDialogsOfProcess(); }

void VModelessFormsService::DialogWindowClosed(VWindow* inWindow) { CloseDialogOfClosedWindow(inWindow); }

VJSONObject* GetRunningFormData(VDBLanguageContext* inContext)
{
	// A subform's list running its methods answers with its own form data.
	if (VFormListContext* list = StRunningList::Find(inContext); list && list->GetFormData())
		return list->GetFormData();
	const saisierec* running = saisierec::GetRunningEntry(inContext);
	const std::vector<ModalRun>& runs = ModalRuns();
	for (auto run = runs.rbegin(); run != runs.rend(); ++run)
		if (run->fEntry == running || (!running && run->fContext == inContext))
			return run->fFormData.Get();
	return nullptr;
}

saisierec* GetModalEntry(VDBLanguageContext* inContext)
{
	const std::vector<ModalRun>& runs = ModalRuns();
	for (auto run = runs.rbegin(); run != runs.rend(); ++run)
		if (run->fContext == inContext)
			return run->fEntry;
	return nullptr;
}

sLONG GetFormFileDesignation(const VString& inPath)
{
	std::vector<VString>& paths = FormFiles();
	auto found = std::find(paths.begin(), paths.end(), inPath);
	if (found == paths.end())
		found = paths.insert(paths.end(), inPath);
	return -1 - sLONG(found - paths.begin());
}

bool GetFormFileOfDesignation(sLONG inDesignation, VString& outPath)
{
	const std::vector<VString>& paths = FormFiles();
	if (inDesignation >= 0 || size_t(-1 - inDesignation) >= paths.size())
		return false;
	outPath = paths[size_t(-1 - inDesignation)];
	return true;
}

saisierec* FindModalEntryOfWindow(const VWindow* inWindow)
{
	VModalFormRun* run = inWindow ? VModalFormRun::FindAnyRunOfWindow(inWindow) : nullptr;
	return run ? run->GetEntry().GetInnermostContext() : nullptr;
}

bool CloseEntryFormWindow(VDBLanguageContext*, VWindow* inWindow)
{
	VModalFormRun* run = inWindow ? VModalFormRun::FindRunOfWindow(inWindow) : nullptr;
	if (!run)
		return false;
	run->End(true);
	return true;
}

void NotifyProcessForms(sLONG inProcess)
{
	if (inProcess == -1)
		saisierec::RaiseRefreshCounter();
	for (ModalRun& run : ModalRuns()) {
		if (inProcess == -1)
			run.fRefresh = true;
		else if (run.fProcess == inProcess)
			run.fOutsideCall = true;
		else
			continue;
		ProcessEventsSlot().Get().WakeProcess(run.fProcess);
	}
}

bool RequestOutsideCall(const saisierec* inEntry)
{
	ModalRun* run = inEntry ? FindModalRun(inEntry) : nullptr;
	if (!run)
		return false;
	run->fOutsideCall = true;
	ProcessEventsSlot().Get().WakeProcess(run->fProcess);
	return true;
}

void SetFormInputObserver(FormInputObserver inObserver)
{
	Observer() = std::move(inObserver);
}
