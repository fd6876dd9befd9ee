#pragma once

// The data-entry context of a running form: it keeps the current object, the previous one
// and the object tracking the mouse, moves the focus with validation (clicks, Tab and
// Shift+Tab through the form context's tab order manager), hands mouse and keys to the
// objects, routes every form event to the object's and the form's methods (and to a dialog
// controller), brackets every action so that the work asked meanwhile (page changes, focus
// requests) runs once at the end, and ends by accept or cancel with its end flags and ending
// action. It is the form's standard-action handler and the entry context the action manager
// routes through.

#include "forms/actions/IQzActionHandler.h"
#include "forms/objects/DynamicTitles.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/paint/VRect.h"
#include "platform/panes/VFrame.h"
#include "resources/MacGeometry.h"
#include "runtime/tasks/VQzWorker.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class IDirtyFlagObserver;
class IQzDialogDelegate;
class VDBLanguageContext;
class VDBTableContext;
class VCurrentForm;
struct VFormInfo;
class VQzFormRecord;
class VQzDialog;
class DialQzRec;

namespace ulmo {
class VGraphicContext;
class VImageGraphicContext;
class VPicture;
class VRegion;
class VWindow;
class IIMEClient;
} // namespace ulmo
class VFormDurations;
class VSaisierecContentView;
class VFormObjectSliderTracker;
class VFormContext;
class VFormContextLocator;
class VFormListContext;
class VFormObject;
class VFormWindowHost;
class VDBTableContext;
class VFormObjectRef;

struct FormEventLogEntry {
	ulmo::VString fObject;
	int32_t fEvent = 0;
	int32_t fSerial = 0;      // the form context's serial
	bool fMethodRan = false;  // an object's or the form's method ran for it
	int32_t fResult = 0;      // the last method's result
};

// One form event to route: the object (null for the form's own), whether the form method may
// get it and whether the user caused it.
struct FormEventRequest {
	int32_t fEvent = 0;
	VFormObject* fObject = nullptr;
	bool fToForm = true;
	bool fUserEvent = true;
};

// End flags of a run: 1 accepted, 257 cancelled, 0 running.
constexpr uint16_t kEndFlagsAccepted = 0x0001;
constexpr uint16_t kEndFlagsCancelled = 0x0101;

constexpr int32_t kFormEventValidate = 3;
constexpr int32_t kFormEventBeforeKeystroke = 17;
constexpr int32_t kFormEventUnload = 24;
constexpr int32_t kFormEventPageChange = 56;
constexpr int32_t kFormEventTimer = 27;

class saisierec : public IQzActionHandler, public IQzDataEntryContext {
public:
	// Registers itself with the context.
	explicit saisierec(VFormContext* inContext);
	~saisierec();
	saisierec(const saisierec&) = delete;
	saisierec& operator=(const saisierec&) = delete;

	VFormContext* GetFormContext() const { return fContext; }

	// The form is shown: every object reads its value, onLoad goes to the objects of the
	// current list and then to the form, the focus to the first enterable object.
	void StartEntry();

	// --- Focus
	VFormObject* GetCurrentObject() const { return fCurrent; }
	VFormObject* GetPreviousObject() const { return fPrevious; }
	VFormObject* GetTrackedObject() const { return fTracked; }
	// The object the mouse press goes on to; the one before ends its tracking.
	void SetMouseTracker(VFormObject* inObject);
	// The object the mouse went down in stops tracking it; its mouse-up goes nowhere.
	void ReleaseTrackedObject();
	// The current object loses the focus (it may refuse: false, nothing changes), then the
	// object takes it for the reason given; null leaves no object focused.
	enum : int32_t { kFocusByProgram = 0, kFocusByKeyboard = 1, kFocusByClick = 4 };
	bool GotoObject(VFormObject* inObject, int32_t inReason = kFocusByProgram);
	// Whether the object is of the form this entry runs, or of a form its subforms show.
	bool HoldsObject(const VFormObject* inObject) const;
	// Why the current object got the focus.
	int32_t GetFocusReason() const { return fFocusReason; }
	// The next (or previous) object of the tab order of the current page, wrapping; with no
	// current object the page's first (or last).
	bool GotoNextObject(bool inForward, int32_t inMode);

	// --- Input, in form coordinates. A click goes to the last object of the current list that
	// takes it (drawn last); it takes the focus when it may.
	void MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount);
	// The global point of the click about to be given, which a dialog's controller hears of.
	void SetLastClickWhere(const ulmo::VPoint& inWhere) { fLastClickWhere = inWhere; }
	// The press the window gives the entry (either button), kept until the next one: the
	// language reads its button and click count while the form's events run.
	void SetHandledMouseEvent(const ulmo::VMouseEvent& inEvent) { fHandledMouse = inEvent; }
	const ulmo::VMouseEvent* GetHandledMouseEvent() const { return fHandledMouse ? &*fHandledMouse : nullptr; }
	// The press once input was allowed: a list form's list takes it, else the tracker or the
	// object under the point (its focus first); the point is kept as the tracker's mouse.
	void DispatchMouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount);
	void MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers);
	void MouseMoved(int16_t inX, int16_t inY);
	// Wheel steps (notches, positive away from the user) at a form point: with no object
	// under it, the scroller scrolls, horizontally when asked.
	void HandleWheel(int16_t inX, int16_t inY, double inSteps, bool inHorizontal);
	// A key first goes to the objects' shortcuts (HandleShortcutKey); else it goes to the
	// current object, Control with C, X, V, A or Z being its edit commands; Tab (Shift+Tab)
	// moves the focus when the object lets it.
	void KeyDown(uint32_t inKey, uint32_t inModifiers);
	// F1 or Help in a form that is no dialog opens the form's help (FormHelpSlot); whether
	// help was shown (the key is handled then).
	bool HandleHelpKey(uint32_t inKey, uint32_t inModifiers);
	// A key an object's shortcut takes before the focused object: Return without a modifier
	// may be the default button's (the focused object decides); the current subform's form is
	// searched first, then this form, then the page's other subforms. The found object takes
	// the focus and its shortcut; 1 when the key was used.
	uint8_t HandleShortcutKey(uint32_t inKey, uint32_t inModifiers);

	// The close box of the form's window: the current object validated (cause 0), then the
	// form's onCloseBox when it handles it, else the run ends as a cancel (a dialog's
	// controller told). Whether the end is requested.
	bool HandleCloseBox();
	// The window's close-box method (its stack entry's): it runs as the form's onCloseBox.
	void SetCloseBoxMethod(const ulmo::VString& inName) { fCloseBoxMethod = inName; }
	const ulmo::VString& GetCloseBoxMethod() const { return fCloseBoxMethod; }
	// The current object validated (with the focus moves its validation asks) inside an
	// action bracket; whether it passed. Cause 1 is a commit, 0 a plain validation.
	bool CommitCurrentObject(int32_t inCause);
	// The current object validated with the cause, and the one validation moved the focus to,
	// until the focus stays; then a list form's edited row. 1 when every validation passed.
	uint8_t ValidateObjects(int32_t inCause);
	int32_t GetFocusMoveDepth() const { return fFocusMoveDepth; }
	// An object of the form context going away is forgotten: tracker, hovered, current,
	// previous and pop-up list.
	void ForgetContextObjects(const VFormContext* inContext);
	// The form context the current object belongs to when it lies in a subform (or that the
	// current subform object shows); null when it lies on the form's page.
	VFormContext* GetCurrentSubformContext() const;
	// The list the current object works in: the current subform's when it shows a list, else
	// the form's own (null for a form that is no list).
	VFormListContext* GetCurrentListContext() const;
	// The current object is a hierarchical list whose item is being edited in place.
	bool IsEditingTreeItem() const;
	// The data-entry context of a window of the current process; null when none.
	static saisierec* FindContextOfEvent(const ulmo::VWindow* inWindow);

	// --- Events
	// Routes one event: the object's method when it has one for the code, else the form
	// method when the form enables the code and the request allows it; then the dialog
	// controller. The last method's result, 0 when none ran.
	uint16_t DispatchFormEvent(const FormEventRequest& inRequest);
	// onMenuSelect (18) for a chosen menu line (menu << 16 | item), the line on the language
	// context's menu-selection stack meanwhile: to the named method when one is given, else
	// to the object's and the form's methods. The method's result.
	uint16_t DispatchMenuSelect(int32_t inMenuLine, const ulmo::VString& inMethodName, VFormObject* inObject);
	// An object's event (its own method first, then the form's).
	int32_t ObjectEventRaised(VFormObject* inObject, int32_t inEvent);
	// The form's event: to every object of the current list that has it, then to the form.
	void SendEventToObjectsAndForm(int32_t inEvent);
	int32_t GetEventDepth() const { return fEventDepth; }
	// A nested step the entry waits for (a question, a chooser) counts as an event running.
	void EnterEventDepth() { ++fEventDepth; }
	void LeaveEventDepth() { --fEventDepth; }
	// The data-entry context whose method runs in the language context (the innermost run);
	// null when none.
	static saisierec* GetRunningEntry(VDBLanguageContext* inContext);
	int32_t GetCurrentEvent() const { return fCurrentEvent; }
	// Code that acts for the form outside its events (a menu item's method, a standard action
	// of a menu): the context is the running entry meanwhile and its deferred work runs after.
	void RunForForm(const std::function<void()>& inRun);
	const std::vector<FormEventLogEntry>& GetEventLog() const { return fLog; }
	void SetEventListener(std::function<void(const FormEventLogEntry&)> inListener) { fListener = std::move(inListener); }

	// --- Action bracket. Every user action and every entry point that may run methods runs
	// between BeginAction and EndAction; AfterAction's deferred work (the pending page
	// change, then the pending focus request) runs once when the outermost action ends.
	void BeginAction(bool inRefreshStates);
	void EndAction(bool inRunAfterAction);
	void AfterAction();
	int32_t GetActionDepth() const { return fActionDepth; }
	// Whether the user may act on the form now (no method of it running). With remember, the
	// answer is kept as the input state.
	bool MayTakeInput(bool inBringForward, bool inRemember);
	// The current task dies or the application quits.
	static bool IsQuittingNow();
	// The run began while quitting (an exit method's dialog): the quit does not end it.
	bool IsStartedWhileQuitting() const { return fStartedWhileQuitting; }
	// The open inputs begun while quitting, counted from their display start to their
	// closing: the application's quit keeps waiting while there are some.
	static int32_t CountInputsStartedWhileQuitting();
	// The quit ends this run: quitting, and the run began before.
	bool IsEndedByQuit() const { return !fStartedWhileQuitting && IsQuittingNow(); }
	bool IsInputAllowed() const { return fInputAllowed; }

	// --- Standard actions. An object's action goes through the application's action manager
	// with this context (without an application, along this context's chain at once).
	// Whether a handler executed it during the call.
	bool RunAction(VFormObject* inObject, const ulmo::VString& inAction);
	// A 'StdA' command that reached the window's process: along the chain from the current
	// object (this context's own handler without one).
	bool ExecuteStandardActionCommand(const ulmo::VString& inAction);
	// The window-level actions: "accept", "cancel", "deleteRecord", the record navigation
	// (they end the run) and the page actions ("gotoPage?N" its page); false for another name.
	bool HandleAction(const ulmo::VString& inAction) override;
	// The form's objects show and follow their actions.
	void CollectActions(VQzActionUIStateCollection& ioCollection) override;
	bool ApplyActionStates(const VQzActionUIStateCollection& inCollection) override;
	// The states of the window-level actions (the chain asked the current object before).
	void UpdateActionStates(VQzActionUIStateCollection& ioCollection) override;
	IQzActionHandler* GetParentActionHandler() override;
	// The actions the objects of the current page show: their states asked of the active
	// window, the form and its objects (through the action manager), then applied to them.
	// Whether a state changed. An outermost user action refreshes them first when they are
	// outdated, and once more when it ends.
	bool RefreshObjectActionStates();
	// The same at the start of an outermost action: the states are then up to date.
	void RefreshActionStates();
	// After an action: the states refreshed, and the form activated again when one changed.
	bool RefreshAfterAction();
	// The process's menu bars show their actions' states as this form, in the active window,
	// has them now (a bar's item of an action that can do nothing is greyed).
	void RefreshMenuBarStates();
	// A bar the process shows since the states were last taken (the application's, shown once
	// the start-up ended after this form started) takes them, while the window is active.
	void CatchUpMenuBarStates();
	// As the action manager sees it.
	IQzActionHandler* GetContextActionHandler() override { return this; }
	IQzActionHandler* GetCurrentObjectHandler() override;
	ulmo::sLONG GetActionNestingDepth() const override { return fActionDepth; }
	ulmo::VWindow* GetWindow() const override { return fWindow; }
	// The form's "menuBar" (negative: the form's own bar); 0 when it names none.
	ulmo::sLONG GetMenuBarNumber() const override { return fMenuBarNumber; }
	ulmo::sLONG GetPageCount() const override;
	IQzActionHandler* FindReferencedFormObject(const ulmo::VString& inName) override;
	// Mode 3 (as code asks) waits for the end of the action; inFlag is not used: focus moves
	// always raise their events.
	void GotoFormObject(IQzActionHandler* inObject, ulmo::sLONG inMode, bool inFlag) override;

	// --- Ending
	uint16_t GetEndFlags() const { return uint16_t((fEndRequested ? 0x0001 : 0) | (fEndIsCancel ? 0x0100 : 0)); }
	bool IsEndRequested() const { return fEndRequested; }
	bool IsEndCancel() const { return fEndIsCancel; }
	const ulmo::VString& GetEndingAction() const { return fEndingAction; }
	// The run goes on (a refused accept).
	void ClearEnd();
	// Both end flags as one word: 1 accepted, 257 cancelled, 0 going on.
	void SetEndFlags(uint16_t inFlags)
	{
		fEndRequested = (inFlags & 0x0001) != 0;
		fEndIsCancel = (inFlags & 0x0100) != 0;
	}
	// "accept" is refused: the focused object does not commit or a mandatory field of the
	// record is empty (its alert shown); false when record checks are skipped.
	bool IsAcceptRefused();
	void SetSkipRecordChecks(bool inSkip) { fSkipRecordChecks = inSkip; }
	// --- Scroll bars. The display start gives the form context a scroller, with both bars
	// when scrollBars is set (record input; a dialog has none); the form area is the
	// window's content less the origin and, with bars, their width. A bar shows when the
	// form is larger than the area.
	// --- A later run takes the window: Suspend detaches the context from it (the mouse
	// tracking lost, the scroller gone, the current object and the window's frame kept) and
	// Resume gives it back (a new scroller, the kept frame, the whole form redrawn). Each is
	// a no-op in the state it leads to.
	void Suspend();
	void Resume();
	bool IsSuspended() const { return fSuspended; }
	bool WasWindowActive() const { return fWindowWasActive; }
	void SetScrollBars(bool inScrollBars) { fScrollBars = inScrollBars; }
	bool HasScrollBars() const { return fScrollBars; }
	void InstallScroller(int32_t inContentWidth, int32_t inContentHeight);
	void FitFormArea(int32_t inContentWidth, int32_t inContentHeight);
	// The alert of a refused accept; the question asked before a deletion (without one: no).
	void SetAlertHandler(std::function<void(const ulmo::VString&)> inHandler) { fAlert = std::move(inHandler); }
	void SetQuestionHandler(std::function<bool(const ulmo::VString&)> inHandler) { fQuestion = std::move(inHandler); }
	// The closing of an accepted run: the current object commits (cause 1), onValidate goes
	// to the objects and the form. Whether the record may be saved.
	bool ValidateForAccept();
	// --- Record input of the form's table: a new record made (or the current one kept)
	// before the form loads, so that its field objects reach the record. False without a
	// table context, when no record could be made or there is no current one. The record
	// number entered is noted (kNewInputRecord for a new one).
	bool BeginRecordInput(bool inNew);
	// Takes events until the run ends; an event source that has no more (the process ends)
	// ends the run as a cancel. Whether it ended accepted.
	bool RunUntilEnd(const std::function<bool()>& inNextEvent);
	// An accepted run validates and saves the record; the form closes; a new record not saved
	// is let go. Whether the record was saved.
	bool FinishRecordInput();
	// The record of the form's table saved: the language error cleared, onValidate to the
	// objects and the form, then the record saved (keeping the selection when asked) unless a
	// method rejected the entry or loaded another record. False without a current record.
	bool SaveInputRecord(bool inKeepSelection);
	// The first mandatory field of the table that the current record leaves empty: its alert
	// (the field and the table named); whether there was one.
	bool FindMandatoryViolationInRecord();
	// The first object of the form (every page) that shows a mandatory field of a table
	// whose record leaves it empty: its alert; whether there was one.
	bool FindMandatoryViolation();
	// The record of the form's table context is modified (and not read-only), or the focus is
	// in a subform; false without a database.
	bool RecordHasChanges() const;
	// The highlighted rows of the form's list copied into the language context's "UserSet":
	// the copy's result, 0 without a list, table context or highlighted set.
	int16_t KeepHighlightAsUserSet();
	// A mandatory field (1-based) the table context's record leaves empty: its alert (string
	// list 146; a subtable named as one), attached to the form's window. Whether it failed.
	bool AlertMissingField(VDBTableContext* inTable, int16_t inField);
	// onOutsideCall (10) to the form; the dispatch's result.
	uint16_t SendOutsideCall();
	// The outside call inside an action bracket.
	void SignalOutsideCall();

	// --- Running a form in this context (saisierec_runs.cpp). Each failure (no form, no
	// access, a load that fails) shows its alert and ends the run as a cancel; false then.
	// The table's current form of its kind (a list form's output form, else the input form).
	bool RunForm(bool inModeless);
	bool RunFormReference(const VCurrentForm& inReference, bool inModeless);
	// The form loaded into the context when the user may use it (a failed load raises
	// -9988), then its session.
	bool LoadAndRunForm(const VFormInfo& inForm, const ulmo::VString& inVariant, bool inModeless);
	// The display started inside an action; whether the page has objects.
	bool RunSession(bool inModeless);
	// The window's host prepares the window (page, scroller, geometry) first, then onLoad and
	// the first focus, then the form area fits the window's content.
	bool BeginFormDisplay(bool inModeless);
	void SetDisplayPreparer(std::function<void()> inPreparer) { fDisplayPreparer = std::move(inPreparer); }

	// The form closes: onUnload to the objects and the form; no event reaches it afterwards.
	void CloseForm();
	// The closing as a bracketed entry point: the form closed inside an action and an event
	// (no deferred work after it), then the quit check of the outermost action.
	void Unload();
	// The idle work as a user action: nothing when input is refused; else bracketed with the
	// action states refreshed and the deferred work run after it.
	void IdleInAction();

	// --- The form's menu bar: its menus join the process bar's while the form's input runs.
	// With the window test only when the form's window is the process's front one.
	void InstallFormMenuBar(bool inWithWindowTest);
	// Taken away when the process shows it.
	void ReleaseFormMenuBar();
	// A menu command (menu << 16 | item) chosen while the form is in front, before the process
	// runs the item: a dialog's controller takes it first, else its onMenuSelect; for another
	// form the current object commits its typed value unless the item runs without
	// validating. Whether the command is used up here (nothing for menu 0).
	bool HandleMenuCommand(int32_t inCommand, bool inIsCommand);
	bool IsClosed() const { return fClosed; }

	// --- Pages (1-based)
	// Shown at once when no method runs, else when the outermost action ends. The objects
	// commit first; then onPageChange.
	void RequestPage(int32_t inPage);
	// The page a "gotoPage" field or variable object's value gives (the item chosen in its
	// list; else its source's number: a real truncated, a long integer's 16 bits, an array's
	// current element; without a source the number it holds) or a list box's value; requested
	// when above 0.
	void RequestPageFromObject(VFormObject* inObject);
	int32_t GetPendingPage() const { return fPendingPage; }
	void GotoPage(int32_t inPage);
	// The page's objects leave or enter the window (page 0: every object, for suspend and
	// resume), the dialog delegate told.
	void LeavePageObjects(int32_t inPage);
	void EnterPageObjects(int32_t inPage);
	// In a right-to-left main window, the window's own layout follows the form's direction.
	void FollowFormDirection();
	// The pending page shown (the objects validated first), then the pending subform refreshes.
	void RunPendingPageChange();
	// Every subform list of the context's page, and those inside them, refreshes its rows;
	// whether one changed.
	bool RefreshSubforms(VFormContext* inContext);
	// The subform lists refresh when the action ends.
	void AskSubformRefresh() { ++fPendingSubformRefreshes; }
	int32_t GetPendingSubformRefreshes() const { return fPendingSubformRefreshes; }
	// Each plug-in area of the form is told that the session ends, and whether by a cancel.
	void TellPluginsOfClose();
	// A requested full-window edit of a plug-in area, when its form context is still there.
	void RunPendingFullWindowEdit();
	// A print job a method opened during the action is closed (one open before it stays):
	// whether the process held one is noted as the outermost action or the form's load begins.
	void NotePrintJobOpenAtStart();
	void ClosePrintJobOfAction();
	// --- The windows the form's methods open and leave on the process's window stack.
	static constexpr int32_t kNoWindowStackLevel = -1;
	// The stack's entries as the form's onLoad starts (not for a dialog's form).
	void NoteWindowStackLevel();
	int32_t GetWindowStackLevel() const { return fWindowStackLevel; }
	// The windows above the noted level close, the top one's form finishing first (a
	// drawing-only context keeps it running). Nothing for a dialog's form or before a level
	// was noted; the form's own window and a window whose modal input is still running (this
	// form's event runs inside it) stay, with all below them.
	void CloseWindowsAboveLevel();
	// After the outermost event: the print job and the windows its methods left open.
	void CloseWhatTheEventLeft();
	// The window (a dialog's, kinds 2, 3 and 8), when it is the active one, is told whether
	// the form has an object that takes keyboard entry (nothing for a list form).
	void UpdateWindowEntryState();
	// A drag event while the mouse is tracked: a drop ends the tracking; the drop goes to the
	// object under it as usual.
	void HandleDragEvent(int32_t inKind);
	// The steps the current object pages through: a list box's rows; for a field or variable
	// object whose action is "gotoPage", the items of its choice list, else its value when
	// it is a positive number; otherwise 0.
	int32_t GetSubformStepCount() const;

	// --- Idle periods (ticks): how long the process may wait before the next idle pass.
	// 1 while an object tracks the mouse, 0 while a focus request waits, else the form's timer
	// merged into 6 ticks.
	int32_t GetIdlePeriod() const;
	// The period merged with the form's timer when the form handles onTimer (nothing while
	// input is refused).
	int32_t CommonTimerPeriod(int32_t inPeriod) const;

	// --- Idle work between events (saisierec_idle.cpp), skipped while it runs already or an
	// event is handled: the calls queued on the window's form record run, the refresh counter
	// is caught up with, the form timer fires (timers allowed), the form follows its window's
	// size, a list form's kept click is given, a stale menu bar of the process is rebuilt.
	void Idle(bool inTimersAllowed);
	bool IsInIdle() const { return fInIdle; }
	// The idle step of the mouse, without a tracker: over the window in front, the object
	// under the mouse gets its enter and leave steps, and its move when the mouse moved since
	// (the form's onMouseMove where no object lies); the cursor where no object lies.
	void IdleMouse();
	// A timer of the form context, or of one of the subform contexts that take onTimer, is due
	// at the current tick.
	bool IsTimerDue();
	// Subform contexts that get onTimer besides the form (a context once; removal takes the
	// first occurrence, nothing when absent).
	void AddTimerContext(VFormContext* inContext);
	void RemoveTimerContext(VFormContext* inContext);
	const std::vector<VFormContext*>& GetTimerContexts() const { return fTimerContexts; }
	// The record the window's calls are queued on (window_form_call); may be null.
	void SetFormRecord(VQzFormRecord* inRecord) { fFormRecord = inRecord; }
	VQzFormRecord* GetFormRecord() const { return fFormRecord; }
	// A call for the form, run by the next RunPendingMessages (retained); the form's process
	// is woken.
	void PostMessage(VQzWorkerMessage* inMessage);
	bool HasPendingMessages() const { return !fPendingMessages.empty(); }
	// The queued calls run in the form's language context, as code acting for the form; the
	// record state is read again and, unless the form is in the background, its objects too.
	void RunPendingMessages();

	// --- Focus requests: carried out when the outermost action ends.
	void RequestFocus(VFormObject* inObject, int32_t inReason = kFocusByProgram);
	// Methods' requests (saisierec_requests.cpp). The first object of the current page that
	// the reference designates and that may take the focus takes it; a reference that names
	// nothing validates the current object. The serial names the form context the request
	// came from (0: this one). The reference is retained.
	int32_t RequestGotoObject(VFormObjectRef* inReference, int32_t inContextSerial);
	// The pending request carried out now (a page starts, a record is reloaded): the first
	// object of the page it designates that may take the focus, else the fallback; without a
	// request, or when neither is found, the page's first enterable object (nothing for a
	// request whose reference names nothing). A request's position is asked again of the
	// object it reached, for after the action.
	void RunPendingFocusRequest(VFormObject* inFallback);
	// The current object commits its typed value (true without one); never re-entered.
	bool CommitCurrentValue();
	// onClick (4) to the form; a method that rejects the entry withdraws a requested end.
	uint16_t SendFormClick();
	// A plug-in area object to edit in the whole window when the action ends (null: none).
	void RequestFullWindowEdit(VFormObject* inObject);
	VFormObject* GetPendingFullWindowObject() const { return fPendingFullWindowObject; }
	int32_t GetPendingFullWindowContext() const { return fPendingFullWindowContext; }
	// The same, the object asked to select the item at the position (-1: none) once it has
	// the focus.
	void RequestGotoObjectAt(VFormObjectRef* inReference, int32_t inPosition, int32_t inContextSerial);
	// The same, the text object selecting from inStart to inEnd (positions from 1, the end
	// exclusive plus one) once it has the focus.
	void RequestGotoObjectSelecting(VFormObjectRef* inReference, int32_t inStart, int32_t inEnd);
	// The object showing the field (its table and field numbers, its designation "[T]F")
	// takes the focus.
	void RequestFieldFocus(int16_t inTable, int16_t inField, const ulmo::VString& inDesignation);
	void RunFocusRequestAfterAction();
	// A method of the event being dispatched rejects the entry (command 38 without a field):
	// an accept whose validation is rejected goes on. A rejected field keeps the focus: no
	// focus request takes it away. Both are cleared before an event is dispatched (a round of
	// onValidate to the objects and the form counts as one).
	void RejectEntry() { fRejected = true; }
	bool IsRejected() const { return fRejected; }
	void RejectField(int16_t inTable, int16_t inField)
	{
		fRejectedTable = inTable;
		fRejectedField = inField;
	}
	bool IsRejectedField(const VFormObject* inObject) const;
	bool HasPendingFocusRequest() const { return fPendingRequest != PendingRequest::kNone; }
	// The text that stands for the key being handed to onBeforeKeystroke (its character, or a
	// control code for the keys without one); a method may replace it, and the key goes on as
	// the keys of the new text (none when empty).
	const ulmo::VString& GetKeystrokeText() const { return fKeystrokeText; }
	void SetKeystrokeText(const ulmo::VString& inText) { fKeystrokeText = inText; }
	// The text of a key press as the language sees it: the control code of a key without a
	// character (Home 1, End 4, Help 5, Page Up 11, Page Down 12, the arrows 28 to 31, Delete
	// 127), the character of the others; empty for a key that has none. Only key-downs come
	// here (a key-up goes to the dead-key state).
	static void GetKeyText(uint32_t inKey, ulmo::VString& outText);
	// The key event that goes on after onBeforeKeystroke, as the keys it delivers: the key
	// itself while keystrokeText is its own text; none when it is empty; a leading control
	// code gives its key with the key's modifiers; else the printable characters one by one.
	struct FilteredKey {
		uint32_t fKey = 0;
		uint32_t fModifiers = 0;
		bool operator==(const FilteredKey&) const = default;
	};
	std::vector<FilteredKey> MakeFilteredKeyEvent(uint32_t inKey, uint32_t inModifiers) const;

	// --- The controller of a dialog run in this context; null when none.
	void SetDialogDelegate(IQzDialogDelegate* inDelegate, VQzDialog* inDialog)
	{
		fDelegate = inDelegate;
		fDialog = inDialog;
	}
	IQzDialogDelegate* GetDialogDelegate() const { return fDelegate; }
	// The dialog record whose form runs in this context (null when none): the record of the
	// context's window.
	void SetDialogRecord(DialQzRec* inRecord) { fDialogRecord = inRecord; }
	DialQzRec* GetDialogRecord() const { return fDialogRecord; }
	// Told of every form event of a dialog's run (its code and object, null for the form's
	// own), before its controller.
	void SetDialogEventHook(std::function<void(int32_t, VFormObject*)> inHook) { fDialogEventHook = std::move(inHook); }

	// --- Drawing: the current list back to front.
	void DrawObjects(ulmo::VGraphicContext& inContext);
	// The whole form is drawn at the next drawing (the first, a resize, a page change, values
	// a method may have changed).
	void Invalidate() { fNeedsRedraw = true; }
	// Only the object's rectangle (with its focus ring) is drawn again, as part of the window's
	// region waiting to be drawn; an object of another context (a list's rows, a subform's) or
	// one drawn above the others, or a form not in a window, is drawn with the whole form.
	// With inPart (window coordinates) only that part of the object is drawn again: what a
	// scroll inside it changed.
	void InvalidateObject(const VFormObject& inObject, const MacRect* inPart = nullptr);
	bool NeedsRedraw() const { return fNeedsRedraw; }
	void ClearRedraw() { fNeedsRedraw = false; }
	// Asked during an update (a plug-in area's): once it is drawn, the whole window waits to be
	// drawn again. Taken once by whoever drew the update.
	void RequestRedrawAfterUpdate() { fRedrawAfterUpdate = true; }
	bool TakeRedrawAfterUpdate() { return std::exchange(fRedrawAfterUpdate, false); }

	// --- The object whose drop-down list is open (it takes the next click and its keys); null
	// when none. Always true.
	bool SetDropDownListener(VFormObject* inObject)
	{
		fDropDownListener = inObject;
		return true;
	}
	VFormObject* GetDropDownListener() const { return fDropDownListener; }

	// --- The list of a list form's entry (saisierec_list): it takes the clicks, the keys and
	// the list actions first. Null for a form that is no list.
	void SetListContext(VFormListContext* inList) { fList = inList; }
	VFormListContext* GetListContext() const { return fList; }

	// --- Subform lists of a form that is no list: the list actions go to the subform object
	// that took the last click when it is still on the page, else to the page's first
	// subform that shows a list. Null when none.
	void SetActionSubform(VFormObject* inObject) { fActionSubform = inObject; }
	VFormListContext* GetActionListContext() const;
	// --- A subrecord input: the list whose row the entry edits; null for another run.
	void SetSubrecordList(VFormListContext* inList) { fSubrecordList = inList; }
	VFormListContext* GetSubrecordList() const { return fSubrecordList; }

	// --- Sub-records edited in the window (saisierec_subrecords.cpp). A row of a sub-list is
	// entered in a child context that takes this context's window; this one is suspended and
	// refuses input meanwhile. The event pump finishes a child whose end is requested
	// (FinishRequestedEnd): its ending goes on in the sub-list (another row, another new row)
	// or closes it. The detail handler is the object showing the sub-list's rows.
	class IDetailHandler {
	public:
		virtual ~IDetailHandler() = default;
		// The selection the sub-list shows (borrowed; may be null).
		virtual VDBTableContext* GetDetailSelection() = 0;
		// The row at a 0-based position (or a new row) entered in the open child on that page.
		virtual bool EditDetailRow(int32_t inPosition, int32_t inPage) = 0;
		virtual bool AddDetailRow(int32_t inPage) = 0;
		// The sub-record editing is over (no child remains).
		virtual void EndDetailEditing(bool inAccepted) = 0;
		virtual bool DeleteDetailRow(int32_t inPosition) = 0;
		// The ended row's changes kept (accepted) or given back; told that the child closed.
		virtual void AcceptDetailRow() = 0;
		virtual void DropDetailRowChanges() = 0;
		virtual void DetailClosed() = 0;
	};
	// The child context for the table context's current record (a new one when inIsNew),
	// shown in this window with the table context's input form; false when the objects do not
	// validate or the form cannot be shown (this context resumed then).
	bool OpenSubrecord(VDBTableContext* inTableContext, IDetailHandler* inHandler, VFormObject* inObject, bool inIsNew, bool inModify, bool inScrollBars, int32_t inFirstPage);
	// The child ends (its ending committed, its form closed) and this context resumes; the
	// child's ending action.
	ulmo::VString CloseSubrecord();
	// For the child: the table context's current record (a new one) becomes the entered one.
	bool AcceptSubrecord(bool inIsNew);
	bool AcceptRecordEntry();
	// The form shown again for the table context's current record of the same input: the end
	// flags cleared, the objects read their values, onLoad, the focus as at a page start.
	void ReloadRecord();
	// The ended child's record kept or given back in the sub-list; 1.
	int32_t CommitSubrecord();
	// Objects validated, onUnload to the form and its objects, the table context told.
	void UnloadForm();
	saisierec* GetChildContext() const;
	saisierec* GetParentContext() const { return fParentContext; }
	// The context that takes this window's input: the deepest child, else this one.
	saisierec* GetInnermostContext();
	VFormWindowHost* GetInnermostHost();
	bool IsEditingSubrecord() const { return fSubrecordObject != nullptr || fSubrecordFullWindow; }
	VFormObject* GetSubrecordObject() const { return fSubrecordObject; }
	IDetailHandler* GetDetailCloseHandler() const { return fDetailCloseHandler; }
	bool IsNewRecord() const { return fNewRecord; }
	bool IsModifying() const { return fModify; }
	void SetModify(bool inModify) { fModify = inModify; }
	bool HasNoNavigation() const { return fNoNavigation; }
	// The parent finishes an ended child: the answer is whether no child remains.
	bool FinishChild();
	// The form closes with a sub-record open: the child's form closes and the child goes.
	void CloseChildForm();
	// The key that adds a row in place to the current subform list (with modify), and the
	// accept and cancel keys (key code, modifiers); 0 for none.
	struct ShortcutKey {
		uint32_t fKey = 0;
		uint32_t fModifiers = 0;
		bool Matches(uint32_t inKey, uint32_t inModifiers) const;
	};
	void SetSubrecordKeys(ShortcutKey inOpenSubrecord, ShortcutKey inAccept, ShortcutKey inCancel);
	// The open-subrecord key over the current subform list adds a row in place; whether it did.
	bool HandleOpenSubrecordKey(uint32_t inKey, uint32_t inModifiers);

	// --- The window the form shows in (pop-ups open beside it); may be null.
	void SetWindow(ulmo::VWindow* inWindow) { fWindow = inWindow; }
	// The context lets go of its window (before dialog code disposes of it).
	void DetachWindow() { fWindow = nullptr; }
	// The window's bounds written to the form's geometry file (the objects' too when asked),
	// when there is a window and the form has objects.
	void StoreWindowBounds(bool inForceObjects);
	// The current object becomes the previous one.
	void NotePreviousObject() { fPrevious = fCurrent; }
	// The row (from 1) a record list box sends onDisplayDetail for; 0 otherwise.
	int32_t GetDisplayedRow() const { return fDisplayedRow; }
	void SetDisplayedRow(int32_t inRow) { fDisplayedRow = inRow; }

	// --- Window drawing, sizes and timing (saisierec_drawing.cpp)
	// The offscreen copy when there is one, else the form through its composition, timed.
	void Draw(ulmo::VGraphicContext* inContext, const ulmo::VRegion& inRegion);
	// The form drawn into a new picture of its content size (owned by the caller); null when
	// that size is past the paint layer's image limits.
	std::unique_ptr<ulmo::VPicture> GetFormPicture();
	// A composition for a form on screen, drawing through its window's back buffer.
	void PrepareComposition();
	// What the window waits for is painted at once and shown; an update already running for
	// the window lets the other tasks run instead. Always false.
	bool UpdateNow();
	// The copy drawing commands draw into, of the window's content size (it follows a resize);
	// on a form window it lasts until the action ends. Null when it cannot be made.
	ulmo::VGraphicContext* GetOffscreenContext();
	bool HasOffscreenContext() const { return fOffscreenContext != nullptr; }
	bool IsOffscreenDirty() const { return fOffscreenDirty; }
	// A drawing-only window keeps what drawing commands drew.
	void SetDrawingOnly(bool inDrawingOnly) { fDrawingOnly = inDrawingOnly; }
	// A message window's context (its process's methods write text into it) and the text
	// state kept for the messages written into its window, whichever context it is.
	bool IsMessageWindow() const { return fMessageWindow; }
	void SetMessageWindow(bool inMessage) { fMessageWindow = inMessage; }
	ulmo::IRefCountable* GetMessageState() const { return fMessageState.Get(); }
	void SetMessageState(ulmo::IRefCountable* inState) { fMessageState = ulmo::VRefPtr<ulmo::IRefCountable>(inState); }
	// The end of an action: a form window's offscreen copy goes and the form is drawn again.
	void DropDirtyOffscreen();
	// One more draw serial; both logs made when missing.
	bool EnsureDurations();
	VFormDurations* GetPaintDurations() const { return fPaintDurations.Get(); }
	VFormDurations* GetResizeDurations() const { return fResizeDurations.Get(); }
	int32_t GetProfilingKey() const { return fProfilingKey; }
	// The window's size limits for the form, scroll bars and origin included.
	void ComputeWindowSize(int16_t& outMinWidth, int16_t& outMaxWidth, int16_t& outMinHeight, int16_t& outMaxHeight);
	// Whether the form may be resized that way, with its limits.
	bool GetHorizontalSizing(int16_t& outMin, int16_t& outMax) const;
	bool GetVerticalSizing(int16_t& outMin, int16_t& outMax) const;
	// The window's content takes the size, held within the form's limits on a resizable axis
	// (a fixed axis keeps its size); the objects follow by their sizing modes, onResize goes
	// to the objects and the form once, the resize is timed. Whether the size changed.
	bool ResizeWindowContent(int32_t inWidth, int32_t inHeight);
	// The window takes the size the form's properties ask for (bars' thickness added).
	bool ApplyFormSize();
	// The window's size held within the form's limits again.
	bool ApplyWindowLimits();
	// The form's sizing settings: a direction is resizable (not fixed), and its limits.
	void SetHorizontalResizable(bool inResizable);
	void SetVerticalResizable(bool inResizable);
	void SetHorizontalSizeLimits(int16_t inMinimum, int16_t inMaximum);
	void SetVerticalSizeLimits(int16_t inMinimum, int16_t inMaximum);
	// The window manager's selectable mark of the window set, and the window activated when
	// asked.
	void MakeWindowSelectable(bool inActivate);
	// The window server's size-move notices: a live resize begins, the window changes, ends.
	void BeginLiveResize();
	void EndLiveResize();
	MacRect FormRectToWindow(const MacRect& inRect) const;
	// --- Splitter drags (saisierec_tracking.cpp): a splitter's mouse-down starts one, moves
	// track it, the mouse-up ends it. Whether the event was the drag's.
	bool BeginSplitterTracking(VFormObject* inObject, int16_t inX, int16_t inY, int32_t inClickCount);
	bool TrackSplitter(int16_t inX, int16_t inY);
	bool EndSplitterTracking();
	VFormObjectSliderTracker* GetSliderTracker() const { return fSliderTracker.get(); }
	// An object's event that may read the record: a sub-list row edited in a subform list is
	// committed first, the rejection cleared, then the event dispatched; its result.
	int32_t SendObjectEventAfterCommit(VFormObject* inEntry, int32_t inEventCode);
	// --- List box growths (saisierec_tracking.cpp): a list box asking for more room during
	// an action is queued (a later request replaces its earlier one) and grown at its end.
	void DeferListBoxGrowth(VFormObject* inListBox, int32_t inAmount);
	void RunListBoxGrowths();
	void SetGrowthsSuppressed(int32_t inSuppressed) { fGrowthsSuppressed = inSuppressed; }
	size_t CountDeferredGrowths() const { return fDeferredGrowths.size(); }
	void AdjustTrackingDepth(int32_t inDelta) { fTrackingDepth += inDelta; }
	// --- Window drags (saisierec_tracking.cpp): while the button that went down is held, the
	// mouse moves the window; false (nothing starts) when it is up.
	bool StartWindowDrag();
	bool IsMovingWindow() const { return fMouseCaptured; }
	// The mouse at a global point moves the window by as much as it moved since the last step;
	// whether the drag holds the mouse.
	bool TrackWindowDrag(double inX, double inY);
	void EndWindowDrag() { fMouseCaptured = false; }
	int32_t GetTrackingDepth() const { return fTrackingDepth; }
	void FormPointToWindow(int16_t& ioX, int16_t& ioY) const;
	void WindowPointToForm(int16_t& ioX, int16_t& ioY) const;

	// --- Drop locator and activation (saisierec_activation.cpp)
	// The window's drop locator, made on first use; closing revokes it.
	void RegisterDropLocator();
	void RevokeDropLocator();
	VFormContextLocator* GetDropLocator() const { return fDropLocator.get(); }
	// A form that does not take the user's input now: a method of it runs, or (unless it is a
	// dialog or modeless) its window is not the front one of the process's window stack.
	bool IsInBackground() const;
	void SetModeless(bool inModeless) { fModeless = inModeless; }
	bool IsModeless() const { return fModeless; }
	// Unless in the background: the objects read their values again (the refresh counter
	// caught up with).
	void ActivateForm();
	// A window event of the form's window: the window manager's pending activation and focus
	// marks are taken; each object of the page is told of a change of activity and of focus
	// (VFormObject::WindowActivationChanged) and the focused object is drawn again.
	void HandleActivation();
	bool IsWindowActive() const { return fWindowActive; }
	// The form's window becomes the active one unless it is a dialog's, it is active already,
	// or a window of kind 3 in front of it is.
	void EnsureWindowActive();
	bool IsWindowFocused() const { return fWindowFocused; }
	// The record state read again from the table context (the record number, and again when
	// the record changed since); the action states are refreshed after the action, the form
	// follows its window's size.
	void RefreshRecordState(bool inAfterEvent);
	int32_t GetRecordNumber() const { return fRecordNumber; }
	// The form follows its window's content size (objects by their sizing modes), onResize
	// sent when asked; whether the size changed.
	bool AdaptToWindowSize(bool inSendResize);
	// The process-wide refresh counter: a command raises it to make every form refresh.
	static uint32_t GetRefreshCounter();
	static void RaiseRefreshCounter();
	uint32_t GetRefreshCounterCopy() const { return fRefreshCounterCopy; }

	// The last object of the current list under a form point that takes clicks (drawn last).
	VFormObject* ObjectAt(int16_t inX, int16_t inY) const;
	// The object the mouse is over (an inactive one counts as none) is told it left or entered;
	// whether it changed.
	bool SetHoveredObject(VFormObject* inObject);
	// The window's content view (tips): made for the window when missing (the one of another
	// window goes), sized to the window's content; disposed of with the tip it shows when the
	// form leaves the window. GetContentView answers it (null when none).
	void CreateContentView();
	void ResizeContentView();
	VSaisierecContentView* GetContentView() const { return fContentView.get(); }
	void DisposeContentView();
	void CloseOwnTip();
	// The object's help tip changed: when the open tip is the object's, an empty tip closes it
	// and another shows again with the new text over the object.
	void ObjectTipChanged(VFormObject& inObject);

private:
	// The key the context takes before the object: Escape cancels, Enter accepts; neither
	// while a drop-down list is open, nor Escape while a hierarchical list item is edited.
	bool HandleWindowKey(uint32_t inKey, uint32_t inModifiers);
	void KeyDownInAction(uint32_t inKey, uint32_t inModifiers);
	// onTimer's first step: the due subform contexts of timerContexts; whether the form's
	// own timer is due and still nothing ran.
	bool SendTimerToSubforms();
	// At the end of the outermost action: quitting ends the run as a cancel.
	void CheckQuitting();
	VFormObject* FirstEnterableObject() const;
	// The objects follow the window's content from the old size to the new one.
	void FollowWindowSize(int32_t inOldWidth, int32_t inOldHeight, int32_t inWidth, int32_t inHeight, bool inSendResize);

	VFormContext* fContext;
	VFormListContext* fList = nullptr;
	VFormObject* fActionSubform = nullptr;
	VFormListContext* fSubrecordList = nullptr;
	bool fInListClick = false;
	VFormObject* fCurrent = nullptr;
	VFormObject* fPrevious = nullptr;
	int32_t fFocusReason = kFocusByProgram;
	int32_t fPendingFocusReason = kFocusByProgram;
	VFormObject* fTracked = nullptr; // the mouse went down in it
	VFormObject* fHovered = nullptr;
	std::vector<FormEventLogEntry> fLog;
	std::function<void(const FormEventLogEntry&)> fListener;
	bool fNeedsRedraw = true;
	bool fRedrawAfterUpdate = false;
	bool fMethodRanSinceRefresh = false; // the objects' values may have changed behind them
	ulmo::VWindow* fWindow = nullptr;
	// The window's title as it follows its references.
	VDynamicTitle fWindowTitle;
	VFormObject* fDropDownListener = nullptr;
	int32_t fActionDepth = 0;
	int32_t fEventDepth = 0;
	int32_t fCurrentEvent = 0;
	bool fInputAllowed = true;
	bool fAfterActionRefresh = false;
	bool fRefreshStatesFirst = true;
	bool fEndRequested = false;
	bool fEndIsCancel = false;
	bool fSkipRecordChecks = false;
	bool fScrollBars = false;
	bool fSuspended = false;
	bool fWindowWasActive = true;
	// What the window's activation events said last (HandleActivation).
	bool fWindowActive = false;
	bool fWindowFocused = false;
	bool fActivatedOnce = false;
	ulmo::VWindow* fSuspendedWindow = nullptr; // the window left while suspended
	ulmo::IIMEClient* fSuspendedIMEClient = nullptr; // the current input's, while suspended
	ulmo::VRect fSavedWindowFrame;
	// The room the scroller's bars take beside the form area (0 without bars).
	int32_t ScrollBarAllowance() const;
	bool fClosed = false;
	ulmo::VString fEndingAction;
	int32_t fPendingPage = -1;
	VFormObject* fPendingFocus = nullptr;
	bool fHasPendingFocus = false;
	enum class PendingRequest { kNone, kReference };
	PendingRequest fPendingRequest = PendingRequest::kNone;
	ulmo::VRefPtr<VFormObjectRef> fPendingFocusRef;
	int32_t fPendingFocusContextId = 0;
	int32_t fPendingFocusPosition = -1;
	bool fPendingFocusHasPosition = false;
	int32_t fPendingSelectStart = -1; // -1: no selection requested
	int32_t fPendingSelectEnd = -1;
	int16_t fPendingFieldTable = 0;
	int16_t fPendingFieldNumber = 0;
	ulmo::VString fKeystrokeText;
	bool fRejected = false;
	std::vector<std::pair<VFormObject*, int16_t>> fDeferredGrowths;
	int32_t fGrowthsSuppressed = 0;
	int32_t fFocusMoveDepth = 0;
	int16_t fRejectedTable = 0;
	int16_t fRejectedField = 0;
	bool fInEventRound = false; // SendEventToObjectsAndForm runs
	int32_t fCloseValidationGuard = 0; // the current object's value is being committed
	int32_t fPendingSubformRefreshes = 0;
	bool fPendingResizeEvent = false;
	bool fPrintJobOpenAtStart = false;
	// Entries of the process's window stack when the form (or its sub-record child) loaded;
	// kNoWindowStackLevel until a load notes it (nothing is closed then).
	int32_t fWindowStackLevel = kNoWindowStackLevel;
	VFormObject* fPendingFullWindowObject = nullptr;
	int32_t fPendingFullWindowContext = 0;
	ulmo::VString fCloseBoxMethod;
	std::function<void()> fDisplayPreparer;
	// The key after onBeforeKeystroke: to the current object, Tab moving the focus.
	void DeliverKeyToObject(uint32_t inKey, uint32_t inModifiers);
	IQzDialogDelegate* fDelegate = nullptr;
	VQzDialog* fDialog = nullptr;
	DialQzRec* fDialogRecord = nullptr;
	std::function<void(int32_t, VFormObject*)> fDialogEventHook;
	std::function<void(const ulmo::VString&)> fAlert;
	std::function<bool(const ulmo::VString&)> fQuestion;
	bool fNewRecord = false;
	bool fStartedWhileQuitting = false;
	bool fCountedWhileQuitting = false; // in CountInputsStartedWhileQuitting
	void UncountWhileQuitting();
	// Drawing
	std::unique_ptr<ulmo::VImageGraphicContext> fOffscreenContext;
	ulmo::VRect fOffscreenRect;
	bool fDrawingOnly = false;
	bool fMessageWindow = false;
	ulmo::VRefPtr<ulmo::IRefCountable> fMessageState;
	bool fOffscreenDirty = false;
	ulmo::VRefPtr<VFormDurations> fPaintDurations;
	ulmo::VRefPtr<VFormDurations> fResizeDurations;
	int32_t fProfilingKey = 0;
	std::unique_ptr<VFormObjectSliderTracker> fSliderTracker;
	int32_t fTrackingDepth = 0;
	bool fMouseCaptured = false;
	bool fUpdating = false;
	ulmo::sLONG fMenuBarNumber = 0;
	// The references of the working bars whose states RefreshMenuBarStates last took.
	ulmo::VString fStatesMenuBars;
	double fDragMouseX = 0;
	double fDragMouseY = 0;
	double fDragWindowX = 0;
	double fDragWindowY = 0;
	// Drop locator and activation; shared so that the locator's type stays out of here.
	std::shared_ptr<VFormContextLocator> fDropLocator;
	bool fModeless = false;
	int32_t fRecordNumber = -1;
	int16_t fLastRecordStamp = 0;
	uint32_t fRefreshCounterCopy = GetRefreshCounter();
	// Idle work
	std::vector<VFormContext*> fTimerContexts;
	bool fInIdle = false;
	int16_t fTrackerMouseX = 0; // the last form point of the mouse the input saw
	int16_t fTrackerMouseY = 0;
	bool fTrackerMouseKnown = false;
	uint32_t fLastClickModifiers = 0; // the modifier keys of the last mouse-down, for a dialog's controller
	ulmo::VPoint fLastClickWhere; // and its global point (the mouse may have moved on since)
	std::optional<ulmo::VMouseEvent> fHandledMouse;
	bool fTipAsked = false; // the tips were asked at the resting mouse
	std::unique_ptr<VSaisierecContentView> fContentView;
	VQzFormRecord* fFormRecord = nullptr; // not owned
	std::vector<ulmo::VRefPtr<VQzWorkerMessage>> fPendingMessages;
	// Sub-records (saisierec_subrecords.cpp)
	struct SubrecordChild;
	std::shared_ptr<SubrecordChild> fChild;
	saisierec* fParentContext = nullptr;
	VFormObject* fSubrecordObject = nullptr;
	bool fSubrecordFullWindow = false;
	IDetailHandler* fDetailCloseHandler = nullptr;
	bool fModify = true;
	bool fNoNavigation = false;
	int32_t fDisplayedRow = 0;
	ShortcutKey fOpenSubrecordKey;
	ShortcutKey fAcceptKey;
	ShortcutKey fCancelKey;
};

// The application command of a standard action: "quit" 'QUIT', "databaseSettings" 'PREF',
// the edit actions their edit commands, "showClipboard" 'CLIP', "duplicate" 'DUPL'; 0 for
// any other name.
uint32_t StandardActionCommandCode(const ulmo::VString& inAction);

// After an event went to a context: a child whose end is requested is finished by its parent
// (when no method runs in either); a modeless context's accept of a project form validates
// once more. Whether the context is done (no child remains, the modeless end still asked).
bool FinishRequestedEnd(saisierec* inContext);

// Whether the observer of action states, or one chained after it, reports a change.
bool ActionStateChainChanged(const IDirtyFlagObserver* inObserver);

// Euclid's greatest common divisor.
int32_t GreatestCommonDivisor(int32_t inA, int32_t inB);
// Merges a period into the accumulator: -1 makes it 0 (no wait), a positive period makes a
// non-zero accumulator the greatest common divisor of the period and accumulator mod period,
// 0 changes nothing.
void AccumulateTickPeriod(int32_t& ioAccumulator, int32_t inPeriod);
// Over every data-entry context: the first period of 0 gives 0, else the greatest common
// divisor of their periods; 6 without any.
int32_t GetIdlePeriod();
// Every data-entry context joins the list at construction and leaves it at destruction.
void RegisterLiveEntry(saisierec* inEntry, bool inLive);
// The newest open data-entry context shown in the window, or null (the finder of the action
// states' window contexts).
IQzDataEntryContext* FindLiveEntryOfWindow(const ulmo::VWindow* inWindow);

