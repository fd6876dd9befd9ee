#pragma once

// A dialog built from one of the program's own forms: opened by name from the internal-dialog
// database, its variables filled and read by name, its objects shown, enabled and retitled by
// name, shown in a window of a chosen type, run modally, and closed. A controller
// (IQzDialogDelegate, never owned) hears of its events and takes part in closing. The dialog
// owns its dialog record (DialQzRec), whose data-entry context runs the form while it runs;
// reference counted (a dialog made bare for a context of its own may live on the stack).

#include "platform/base/VRefCountable.h"
#include "platform/paint/VRect.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/DialogWindowRect.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct DateFields;
struct VQzEvent;
class IQzDialogDelegate;
class VFormObject;
class saisierec;
namespace ulmo {
class VJSONObject;
class VPicture;
class VWindow;
} // namespace ulmo

// What a dialog type opens (the window class, its definition code and options).
struct DialogWindowClass {
	ulmo::sLONG fClass;
	ulmo::sLONG fDefinition;
	ulmo::sLONG fOptions;
};
// The table of dialog types: type 0 document, 3 plain document, 1 modal, 2 floating palette,
// 4 fixed palette, 5 class 3, 6 never active; any other type takes the override for both.
DialogWindowClass GetDialogWindowClass(ulmo::sLONG inType, bool inResizable, ulmo::sLONG inOverride, ulmo::sLONG inOptions);
// The language window type that opens a window of that class on the process's stack.
ulmo::sLONG GetLanguageTypeOfDialogClass(const DialogWindowClass& inClass);

class VQzDialog : public ulmo::IRefCountable, private IDialogRecordRunner {
public:
	// A bare dialog over a context its owner runs (Open, Finish).
	explicit VQzDialog(IQzDialogDelegate* inDelegate);
	// The dialog of the record (owned), its form loaded; the record and its dialog know each
	// other.
	VQzDialog(DialQzRec* inRecord, IQzDialogDelegate* inDelegate);
	~VQzDialog() override;
	VQzDialog(const VQzDialog&) = delete;
	VQzDialog& operator=(const VQzDialog&) = delete;

	IQzDialogDelegate* GetDelegate() const { return fDelegate; }
	// The delegate hears nothing more, its destruction included.
	void DetachDelegate() { fDelegate = nullptr; }
	DialQzRec* GetDialogRecord() const { return fRecord.get(); }

	// --- Showing: true when the dialog has a window afterwards.
	bool OpenDefault(ulmo::sLONG inType, ulmo::sLONG inOptions);
	bool OpenWithParent(ulmo::sLONG inType, ulmo::VWindow* inParent, ulmo::sLONG inOptions);
	bool OpenWithParentInRect(ulmo::sLONG inType, ulmo::VWindow* inParent, ulmo::sLONG inOptions, const ulmo::VRect& inRect);
	bool OpenOfType(ulmo::sLONG inType, ulmo::VWindow* inParent, ulmo::sLONG inOptions, const ulmo::VRect& inRect, ulmo::sLONG inExtra, ulmo::sLONG inOverride);
	// The form runs in the host, a window that exists already (the front window of the
	// dialog's window stack), as a modal dialog of no parent; closing the dialog leaves the
	// host open. False when the host cannot take it.
	bool OpenInWindow(ulmo::VWindow* inHost);
	// The common step: the window made (centred, or at the rectangle's origin when given) or
	// the host taken, the record registered, OnDialogShown told; then the window shown.
	bool OpenWindow(ulmo::VWindow* inHost, ulmo::VWindow* inParent, const DialogWindowClass& inClass, const ulmo::VRect& inRect);

	// --- Running
	// Runs the form until a close request the controller confirms (CanAccept, CanCancel); a
	// refused request is cleared and the run goes on. The dialog is not closed here. On a dying
	// task it does not run and ends cancelled.
	void RunModal();
	// One step of a dialog fed by its process's loop (StartDialogInLoop), for a loop of its
	// own: the task's pending messages, then, unless the dialog is inside a step already or an
	// end is asked for, one pass of its record (RunDialogPass: the next event to the registry
	// or the form, else every registered record's idle step and the form's); an end asked for
	// is then confirmed (CanAccept, CanCancel) and, agreed, ends the run, the dialog left
	// open for its owner to close. Whether its form still runs; false at once for a dialog
	// not running so.
	bool RunOneStep();
	// A command (its code and two parameters, no text, the dialog's window) in a command
	// event to the record's event handler, which offers it to the controller's OnCommand
	// before the form; its answer (false without a record or a handler).
	bool SendCommand(ulmo::OsType inCode, ulmo::sWORD inParameter, ulmo::sLONG inSecondParameter);
	// The record's event handler while the dialog is shown (RegisterDialogRecord): the event
	// into the record's run (a null event, the process's idle step, only outside the dialog's
	// own loop; a command event goes to the controller's OnCommand first, which may take it);
	// an activation is counted and the objects follow changed variables. Outside its loop and
	// the run's own events, an end the event asked for is confirmed: a modal dialog then
	// closes, a dialog fed by its process's loop only ends its run. Whether the run took the
	// event.
	bool OnFormObjectEvent(DialQzRec* inRecord, const VQzEvent* inEvent);
	// Without a controller true; else the controller's answer to the pending request, both
	// flags cleared when it refuses.
	bool ConfirmClose();
	void Accept();
	void Cancel();
	void ResetCloseRequest();
	bool IsAccepted() const { return fCloseRequested && !fCancelled; }
	bool IsCancelled() const { return fCloseRequested && fCancelled; }
	bool IsInEventLoop() const { return fInEventLoop; }
	// A dialog fed by its process's loop that nobody owns closes (its window too) as its run
	// ends by itself, instead of waiting for EndDialogInLoop.
	void SetClosesWithRun(bool inCloses) { fClosesWithRun = inCloses; }
	// Nothing while the dialog runs or once it is closed; else the controller is told
	// (OnDialogClosing, OnDialogCancelled or OnDialogAccepted, OnDialogClosed) and the window
	// closes unless kept.
	void Close(bool inKeepWindow);
	bool IsClosed() const { return fClosed; }
	// The controller's HandlesCloseBox; false without one.
	bool HandlesCloseBox();

	// --- Variables by name: the process variables of the dialog's language context, which its
	// objects show. Setters mark the variables changed: the objects read them again after the
	// current event. Getters answer 0, false or empty for a missing or unconvertible variable.
	bool GetBoolVariable(const char* inName) const;
	void SetBoolVariable(const char* inName, bool inValue);
	ulmo::sLONG GetLongVariable(const char* inName) const;
	void SetLongVariable(const char* inName, ulmo::sLONG inValue);
	ulmo::Real GetRealVariable(const char* inName) const;
	void SetRealVariable(const char* inName, ulmo::Real inValue);
	ulmo::VString GetTextVariable(const char* inName) const;
	void SetTextVariable(const char* inName, const ulmo::VString& inValue);
	DateFields GetDateVariable(const char* inName) const;
	void SetDateVariable(const char* inName, const DateFields& inValue);
	// Seconds.
	ulmo::sLONG GetTimeVariable(const char* inName) const;
	void SetTimeVariable(const char* inName, ulmo::sLONG inSeconds);
	void GetPictureVariable(const char* inName, ulmo::VPicture& outPicture) const;
	// The variable holds a copy.
	void SetPictureVariable(const char* inName, const ulmo::VPicture& inPicture);
	// Retained for the caller; null for none.
	ulmo::VJSONObject* GetObjectVariable(const char* inName) const;
	void SetObjectVariable(const char* inName, ulmo::VJSONObject* inObject);
	void MarkVariablesChanged() { fVariablesChanged = true; }
	// The objects read the variables again when they changed.
	void RefreshIfChanged();
	// How many times they did.
	ulmo::sLONG CountRefreshes() const { return fRefreshes; }

	// --- Objects by name (wildcards allowed) or by the variable they show. Before the form
	// runs, the settings are kept and applied once it shows.
	VFormObject* FindFormObject(const char* inName) const;
	void SetObjectsEnabled(const char* inName, bool inByVariable, bool inEnabled);
	bool IsObjectEnabled(const char* inName, bool inByVariable) const;
	void SetObjectsVisible(const char* inName, bool inByVariable, bool inVisible);
	bool IsObjectVisible(const char* inName, bool inByVariable) const;
	void SetObjectsTitle(const char* inName, bool inByVariable, const ulmo::VString& inTitle);
	void GetObjectTitle(const char* inName, bool inByVariable, ulmo::VString& outTitle) const;
	void GotoObject(const char* inName);
	// SetDialogPage, GetDialogPage.
	void GotoPage(ulmo::sLONG inPage) { SetDialogPage(*this, inPage); }
	ulmo::sLONG GetCurrentPage() const { return GetDialogPage(*this); }

	// --- Window
	ulmo::VWindow* GetWindow() const;
	ulmo::VWindow* GetParentWindow() const { return fRecord ? fRecord->GetParentWindow() : nullptr; }
	void SetTitle(const ulmo::VString& inTitle);
	void GetTitle(ulmo::VString& outTitle) const;
	// Nothing without a window. Hidden, the next window becomes the active one.
	void Show();
	void Hide();
	bool IsVisible() const;
	// A collapsed window is expanded first.
	void BringToFront();
	void SetSaveGeometryOnClose(bool inSave) { fSaveGeometryOnClose = inSave; }
	// The form's window may be resized on each axis (its fixed width and height properties
	// become the negations), for the run under way and every later one; set before the
	// dialog shows, it also chooses the window's class.
	void SetResizable(bool inHorizontally, bool inVertically);
	// The window bounds and state the form's geometry file keeps; false when it keeps none
	// for the form as it is now.
	bool ReadWindowGeometry(VStoredDialogRect& outRect) const;

	// The form's own timer (onTimer, SetDialogTimer).
	void SetTimer(ulmo::sLONG inPeriod, ulmo::uLONG inStartTick) { (void)SetDialogTimer(*this, inPeriod, inStartTick); }
	void StopTimer() { SetTimer(0, 0); }
	// The option passed when the window's geometry is stored.
	void SetGeometryOption(ulmo::uBYTE inOption);
	ulmo::uBYTE GetGeometryOption() const;

	// Ticks between two OnIdleTick calls: 0 never, -1 at every idle pass, else only once more
	// than that many ticks passed. A period other than 0 starts counting at inNow.
	void SetIdlePeriod(ulmo::sLONG inPeriod, ulmo::uLONG inNow);
	ulmo::sLONG GetIdlePeriod() const { return fIdlePeriod; }
	// The same from now; the old period.
	ulmo::sLONG SetIdleTimer(ulmo::sLONG inPeriod);
	void StopIdleTimer() { fIdlePeriod = 0; }
	// The dialog's step at an idle pass of its data-entry context: OnIdleTick when its period
	// elapsed at inNow, which then starts the next period; whether it fired.
	bool TimerStep(ulmo::uLONG inNow);
	// The clock its idle periods count on, for every caller of TimerStep: the system's ticks
	// unless one is set (a dialog that follows a clock of its owner's).
	void SetTickSource(std::function<ulmo::uLONG()> inTicks) { fTicks = std::move(inTicks); }
	ulmo::uLONG GetTicks() const;

	// --- Texts, by the collator of the dialog's language context (without one: by code units,
	// and a pattern matches only itself)
	// Case and accents do not count.
	ulmo::CompareResult CompareStrings(const ulmo::VString& inText1, const ulmo::VString& inText2) const;
	// The order of a sort: case and accents count, and only the same text is equal.
	ulmo::CompareResult CompareStringsForSort(const ulmo::VString& inText1, const ulmo::VString& inText2) const;
	// The pattern's wildcards match any run of characters; case and accents do not count.
	bool MatchStringPattern(const ulmo::VString& inText, const ulmo::VString& inPattern) const;

	// --- The data-entry context the dialog's form runs in, set by the owner of both once the
	// form is loaded and cleared (Finish) before the context goes. Finished: none, or the
	// context closed.
	void Open(saisierec* inEntry) { fEntry = inEntry; }
	void Finish() { fEntry = nullptr; }
	bool IsFinished() const;
	saisierec* GetEntryContext() const { return fEntry; }
	// The name of the last object the context handed to the dialog (at most 31 characters).
	const ulmo::VString& GetActivatedName() const { return fActivatedName; }
	void SetActivatedName(const ulmo::VString& inName);

private:
	friend ulmo::uLONG SetDialogTimer(VQzDialog& ioDialog, ulmo::sLONG inPeriod, ulmo::uLONG inStartTick);
	friend void SetDialogPage(VQzDialog& ioDialog, ulmo::sLONG inPage);
	friend ulmo::sLONG GetDialogPage(const VQzDialog& inDialog);

	enum { kSettingEnabled, kSettingVisible, kSettingTitle };
	struct ObjectSetting {
		std::string fName;
		bool fByVariable;
		int fWhat;
		bool fFlag;
		ulmo::VString fTitle;
	};

	// IDialogRecordRunner
	void OnRunLoading(saisierec& ioEntry) override;
	void OnRunPrepared(saisierec& ioEntry) override;
	void OnRunStarted(saisierec& ioEntry) override;
	void OnRunEvent(saisierec& ioEntry) override;
	bool MayRunEnd(saisierec& ioEntry) override;
	void OnRunEnded(saisierec& ioEntry) override;

	bool AskDelegateToClose();
	// Outside the dialog's loop and its run's events, an end asked for is confirmed: a run fed
	// by its process's loop then ends (the dialog closing too when it closes with its run), any
	// other run ends and the dialog closes.
	void EndRunIfConfirmed();
	void ApplyObjectSetting(const ObjectSetting& inSetting);
	void ApplyKeptObjectSettings();
	// The controller is asked to run each plug-in area of the form that has no handler yet.
	void CreateAreaHandlers();
	void ApplyResizable();
	void KeepOrApply(ObjectSetting inSetting);
	const ObjectSetting* FindKeptSetting(const char* inName, int inWhat) const;
	std::vector<VFormObject*> MatchingObjects(const char* inName, bool inByVariable) const;

	std::unique_ptr<DialQzRec> fRecord;
	IQzDialogDelegate* fDelegate;
	bool fInEventLoop = false;
	bool fVariablesChanged = false;
	bool fSaveGeometryOnClose = true;
	bool fCloseRequested = false;
	bool fCancelled = false;
	bool fClosed = false;
	bool fClosingFromCallback = false;
	bool fClosesWithRun = false;
	bool fRegisteredReference = false;
	ulmo::sLONG fRefreshes = 0;
	ulmo::sLONG fIdlePeriod = 0;
	// A form timer set before the form runs: its period (-2 none) and start tick.
	ulmo::sLONG fKeptTimerPeriod = -2;
	ulmo::uLONG fKeptTimerStart = 0;
	ulmo::uLONG fLastIdleTick = 0;
	std::function<ulmo::uLONG()> fTicks;
	// The page to show as the form starts (0: its own first page).
	ulmo::sLONG fKeptPage = 0;
	// Resizability set by the caller on each axis: -1 as the form says, else 0 or 1.
	int8_t fHorizontalResizable = -1;
	int8_t fVerticalResizable = -1;
	saisierec* fEntry = nullptr;
	ulmo::VString fActivatedName;
	ulmo::VString fTitle;
	std::vector<ObjectSetting> fObjectSettings;
};

// --- Opening and lookup
// The form of an internal dialog: the database's own forms (unless skipped), its components'
// in order, then the shipped form of the name; a stored form whose layout does not load (a
// damaged resource) is passed over.
bool FindInternalDialogForm(VQzDatabase* inDatabase, const ulmo::VString& inFormName, bool inSkipOwnForms, VFormInfo& outForm);
// The internal dialog of that form (the database's own forms unless skipped, then its
// components'), its controller told OnDialogCreated; one reference for the caller. Null, no
// controller call, when no form has the name or it does not load.
VQzDialog* OpenInternalDialog(VQzDatabase* inDatabase, const ulmo::VString& inFormName, IQzDialogDelegate* inDelegate, bool inSkipOwnForms);
// The same run in the language context (null: none), a component's form in its own context.
VQzDialog* OpenInternalDialogOfDatabase(VQzDatabase* inDatabase, VDBLanguageContext* inContext, const ulmo::VString& inFormName, IQzDialogDelegate* inDelegate, bool inSkipOwnForms);
// The same over the internal-dialog database, run in the language context (null: none).
VQzDialog* OpenInternalDialogInContext(VDBLanguageContext* inContext, const ulmo::VString& inFormName, IQzDialogDelegate* inDelegate, bool inSkipOwnForms);
// The dialog shown in the window, or in the window of that language reference; retained,
// null when none.
VQzDialog* GetDialogOfWindow(const ulmo::VWindow* inWindow);
VQzDialog* FindDialogByWindowReference(ulmo::sLONG inReference);
// The dialog of the window closed, the window kept.
void CloseDialogOfWindow(const ulmo::VWindow* inWindow);
// The pointed dialog (set to null) is closed and released.
void CloseAndReleaseDialog(VQzDialog** ioDialog, bool inKeepWindow);

// --- The dialog's routines
// The form's timer: the period in ticks (0 stops it) and, for a running one, its start tick
// (0: now), which is answered (0 when stopped). Before the form runs both are kept for its
// start and the start tick given is answered.
ulmo::uLONG SetDialogTimer(VQzDialog& ioDialog, ulmo::sLONG inPeriod, ulmo::uLONG inStartTick);
// Pages count from 1. While the form runs the page shows at once (its objects validated
// first, then onPageChange; a page the form lacks is ignored); before, it is the page the
// form first shows.
void SetDialogPage(VQzDialog& ioDialog, ulmo::sLONG inPage);
// The page shown while the form runs; before, the page asked for (0: none).
ulmo::sLONG GetDialogPage(const VQzDialog& inDialog);
// Each of the following does nothing once the dialog is finished.
// The object of that name (at most 31 bytes) takes the focus: a request run at once by the
// context's after-action work.
void GotoDialogObject(VQzDialog& ioDialog, const char* inName);
// The object with the focus validates its entry (true at once without one); the activated
// name is cleared first and copied into outName after.
bool ValidateDialogFocusedObject(VQzDialog& ioDialog, ulmo::VString& outName);
// The form follows its window's content size, onResize sent.
void AdaptDialogToWindowSize(VQzDialog& ioDialog);
