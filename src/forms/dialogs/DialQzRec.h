#pragma once

// A dialog record: one form run as a dialog. It knows the database whose form it shows, the
// language context the dialog runs in (whose process variables are the dialog's variables,
// DialogVariables) and the run's form data, opens the dialog's window on the process's
// window stack and runs the form there until it ends. Registered records are those whose dialog is shown, so
// that a window leads back to its dialog.

#include "database/application/FormServices.h"
#include "forms/descriptions/VFormGeometry.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"


#include <functional>
#include <memory>
#include <string>

class VDBLanguageContext;
class VFormDialogRun;
class VFormObject;
class VQzDatabase;
class VQzDialog;
class saisierec;
struct VQzEvent;
namespace ulmo {
class VJSONObject;
class VWindow;
} // namespace ulmo

// What the record's run tells its owner: the context as it loads, its objects made (before
// they first draw), each step, whether the run may end, and its end.
class IDialogRecordRunner {
public:
	virtual void OnRunLoading(saisierec& ioEntry) = 0;
	virtual void OnRunPrepared(saisierec& ioEntry) = 0;
	virtual void OnRunStarted(saisierec& ioEntry) = 0;
	virtual void OnRunEvent(saisierec& ioEntry) = 0;
	virtual bool MayRunEnd(saisierec& ioEntry) = 0;
	virtual void OnRunEnded(saisierec& ioEntry) = 0;

protected:
	~IDialogRecordRunner() = default;
};

class DialQzRec;

// What an opening asks for: the window's kind (1 to 4: 3 keeps its bounds from being stored
// at the end, 4 holds the menu bar state from the opening on), its language type and place
// (position codes; with fStoredPlace the bounds the form's geometry file keeps win), or a
// window that exists already to run in, and whether the window is left as it is instead of
// shown and brought to the front.
struct DialogOpening {
	int16_t fKind = 1;
	ulmo::sLONG fType = 1;
	ulmo::sLONG fHorizontal = 0x10000; // centred
	ulmo::sLONG fVertical = 0x40000; // centred
	bool fStoredPlace = false;
	ulmo::VWindow* fHost = nullptr;
	bool fDoNotShow = false;
};

// A registered record's event handler: whether it took the event of the record's window; a
// null event is the idle step of the record's process.
using DialogEventHandler = std::function<bool(DialQzRec* inRecord, const VQzEvent* inEvent)>;
// The callback of a step (RunDialogEventStep, RunDialogStep): every form event of the record's
// run while the step lasts, with the event being stepped (null outside a step), the activated
// name (the object's at the call, length-prefixed, at most 31 characters; the callback may
// write another there, which counts as an activation), the event code and whether the object
// takes entry.
using DialogStepCallback = std::function<void(DialQzRec* inRecord, const VQzEvent* inUserData, ulmo::uBYTE* ioActivatedName, ulmo::sLONG inEventCode, bool inObjectFlag)>;

class DialQzRec {
public:
	// Over the database (null: the language context's) and the language context (null: the
	// current process's).
	DialQzRec(VQzDatabase* inDatabase, VDBLanguageContext* inContext);
	virtual ~DialQzRec();
	DialQzRec(const DialQzRec&) = delete;
	DialQzRec& operator=(const DialQzRec&) = delete;

	VQzDatabase* GetDatabase() const { return fDatabase; }
	VDBLanguageContext* GetLanguageContext() const { return fContext.Get(); }
	// The form data of the dialog's run ("form_data_get"; never null).
	ulmo::VJSONObject* GetVariables() const { return fVariables.Get(); }

	// The form: found by name (a form of the database, its components, then the internal
	// dialogs) or given; false when none has the name.
	bool LoadForm(const ulmo::VString& inName);
	void SetForm(const VFormInfo& inForm, const ulmo::VString& inName);
	bool HasForm() const { return fHasForm; }
	const VFormInfo& GetForm() const { return fForm; }
	const ulmo::VString& GetFormName() const { return fFormName; }

	VQzDialog* GetOwnerDialog() const { return fOwner; }
	void SetOwnerDialog(VQzDialog* inDialog) { fOwner = inDialog; }
	void SetRunner(IDialogRecordRunner* inRunner) { fRunner = inRunner; }
	IDialogRecordRunner* GetRunner() const { return fRunner; }
	ulmo::VWindow* GetParentWindow() const { return fParent; }
	void SetParentWindow(ulmo::VWindow* inWindow) { fParent = inWindow; }
	int16_t GetWindowKind() const { return fWindowKind; }
	ulmo::VWindow* GetWindow() const;
	// The data-entry context while the form runs; null else.
	saisierec* GetEntry() const { return fEntry; }
	bool IsFinished() const { return fFinished; }
	ulmo::sLONG GetActivationCount() const { return fActivations; }
	void CountActivation() { ++fActivations; }
	bool IsCancelled() const { return fCancelled; }
	bool IsEnded() const { return fEnded; }
	void SetGeometryOption(uint8_t inOption) { fGeometryOption = inOption; }
	uint8_t GetGeometryOption() const { return fGeometryOption; }

	// The form runs in a window that exists already, the front window of the language
	// context's window stack; the record's end leaves it open (only the windows opened above
	// it close). False when it is no window or not that front window.
	bool HostInWindow(int16_t inKind, ulmo::VWindow* inHost);
	bool IsHosted() const { return fHosted; }
	// The stored geometry read at opening for the form's context (one reference; null when
	// none was read or the geometry flag did not ask for it); taken once.
	VFormGeometry* TakeStoredGeometry() { return fStoredGeometry.Forget(); }
	// The form runs in the window until it ends (accepted or cancelled), its runner told of
	// each step: RunDialogStep until it answers the end, then the run closes; whether it
	// ended. Virtual for the tests' scripted runs.
	virtual bool Run();
	// The form's run in the window starts (loaded and shown, the runner told) unless it runs
	// already; false when nothing shows. Run and the first RunDialogStep start it. A run fed
	// by its process's loop runs beside the application: its context is modeless (its idle
	// work a user action of its own) and its end leaves the record as it is.
	bool StartRun(bool inFedByLoop = false);
	// An end asked for in the run stands (the runner agreed, a project form's accept validated
	// once more) or is withdrawn; whether it stands (false without a run or a request).
	bool ConfirmRunEnd();
	// The form's run (when one runs) ends: the runner told, the form unloaded; whether it was
	// accepted. The record is not finished. Asked for during one of the run's passes, the run
	// ends as that pass is over.
	bool EndRun();
	bool IsRunning() const;
	// The run under way is fed by its process's loop (StartRun).
	bool IsFedByLoop() const { return fRun && fFedByLoop; }
	bool IsMenuBarPushed() const { return fMenuBarPushed; }
	// The process that opened the record's window.
	ulmo::sLONG GetProcess() const { return fProcess; }
	// The name of the last object activated in the run (its variable's, a list box's own; at
	// most 31 characters) and the object; cleared by the steps before each event.
	const ulmo::VString& GetActivatedName() const { return fActivatedName; }
	VFormObject* GetActivatedObject() const { return fActivatedObject; }
	void ClearActivated();
	// The event being stepped (a copy; null outside a step).
	const VQzEvent* GetUserData() const { return fUserData; }

	// --- Update brackets, around many changes of the dialog's variables or objects at once:
	// the owner dialog's refresh of changed variables waits while one is open. EndUpdate
	// closes one and activates the form (its objects read their variables again, its menu bar,
	// its entry state), the owner's changes refreshed as the last one closes;
	// EndUpdateOutermost does all that only as the last one closes. None is open at opening.
	DialQzRec* BeginUpdate();
	void EndUpdate();
	void EndUpdateOutermost();
	int16_t GetUpdateNesting() const { return fUpdateNesting; }
	// A page chosen while no run shows the form: the run goes to it as it starts.
	void KeepPage(ulmo::sLONG inPage) { fKeptPage = inPage; }
	ulmo::sLONG GetKeptPage() const { return fKeptPage; }
	// The window moved and sized to the stored bounds and fitted to the screens, maximized
	// when they say so and the geometry flag asks for it.
	void PlaceAtStoredRect(ulmo::VWindow& ioWindow);

protected:
	// A run's outcome, for the runs that do not go through the window.
	void SetRunOutcome(bool inCancelled)
	{
		fEnded = true;
		fCancelled = inCancelled;
	}
	void SetRunEntry(saisierec* inEntry) { fEntry = inEntry; }
	void MarkOpen() { fFinished = false; }

private:
	friend bool RunDialogEventStep(DialQzRec*, const VQzEvent*, ulmo::VString&, bool&, const DialogStepCallback&);
	friend bool RunDialogStep(DialQzRec*, ulmo::uBYTE*, ulmo::uBYTE*, const DialogStepCallback&);
	friend void RunDialogPass(DialQzRec*, const DialogStepCallback&);
	friend bool OpenDialogRecord(DialQzRec&, const ulmo::VString&, const ulmo::VString&, const DialogOpening&);
	friend void PushDialogMenuBar(DialQzRec&);
	friend void PopDialogMenuBar(DialQzRec&);
	friend void RegisterDialogRecord(DialQzRec*, DialogEventHandler);
	friend void UnregisterDialogRecord(DialQzRec*);
	friend bool CallDialogStepCallback(DialQzRec*, const VQzEvent*);
	friend bool CreateDialogWindow(DialQzRec& ioRecord, int16_t inKind, ulmo::sLONG inType, ulmo::sLONG inHorizontal, ulmo::sLONG inVertical, bool inStoredPlace);
	friend void FinishDialogRecord(DialQzRec* inRecord);
	friend void FinishAndCloseDialogWindow(DialQzRec* inRecord);
	friend ulmo::VWindow* DetachDialogWindow(DialQzRec* inRecord);
	friend void CloseDialogOfClosedWindow(const ulmo::VWindow* inWindow);

	void ActivateAfterUpdate();
	// One pass of the run (an event, or none for its idle work); an end asked for meanwhile is
	// done after it.
	void PassRun(const VQzEvent* inEvent);
	// The window the form runs in from now, the run not yet ended.
	void Adopt(int16_t inKind, ulmo::VWindow* inWindow);
	// A form event of the run: an object's click, double click or data change activates it;
	// the step's callback is told of every event.
	void OnFormEvent(ulmo::sLONG inCode, VFormObject* inObject);

	VQzDatabase* fDatabase;
	ulmo::VRefPtr<VDBLanguageContext> fContext;
	ulmo::VRefPtr<ulmo::VJSONObject> fVariables;
	VFormInfo fForm;
	bool fHasForm = false;
	ulmo::VString fFormName;
	VQzDialog* fOwner = nullptr;
	IDialogRecordRunner* fRunner = nullptr;
	ulmo::VWindow* fParent = nullptr;
	ulmo::VRefPtr<ulmo::VWindow> fWindow;
	ulmo::VRefPtr<VFormGeometry> fStoredGeometry;
	size_t fStackLevel = 0;
	saisierec* fEntry = nullptr;
	int16_t fWindowKind = 0;
	int16_t fUpdateNesting = 0;
	ulmo::sLONG fKeptPage = 0;
	uint8_t fGeometryOption = 0;
	bool fFinished = true;
	bool fHosted = false;
	bool fEnded = false;
	bool fCancelled = false;
	bool fFedByLoop = false;
	int16_t fPassDepth = 0;
	bool fEndAfterPass = false;
	ulmo::sLONG fActivations = 0;
	ulmo::sLONG fProcess = 0;
	// The menu bar state the record holds, and whether it disables the menus.
	bool fModalMenu = true;
	bool fMenuBarPushed = false;
	std::unique_ptr<VFormDialogRun> fRun;
	DialogEventHandler fHandler;
	const DialogStepCallback* fCallback = nullptr; // the step's, while it lasts
	const VQzEvent* fUserData = nullptr;
	ulmo::VString fActivatedName;
	VFormObject* fActivatedObject = nullptr;
};

// An update bracket of the record for the scope (BeginUpdate, EndUpdate); nothing for null.
class StDialogUpdate {
public:
	explicit StDialogUpdate(DialQzRec* inRecord)
		: fRecord(inRecord ? inRecord->BeginUpdate() : nullptr)
	{}
	~StDialogUpdate()
	{
		if (fRecord)
			fRecord->EndUpdate();
	}
	StDialogUpdate(const StDialogUpdate&) = delete;
	StDialogUpdate& operator=(const StDialogUpdate&) = delete;

private:
	DialQzRec* fRecord;
};

// --- Records
DialQzRec* CreateDialogRecord(VQzDatabase* inDatabase, VDBLanguageContext* inContext);
// A record of the current process for the form of that name (see DialQzRec::LoadForm), not yet
// opened (OpenDialogRecord); null when no form has the name.
DialQzRec* CreateDialogRecordForForm(VDBLanguageContext* inContext, const ulmo::VString& inFormName);
// The record's window closes unless kept; the record is deleted.
void CloseDialog(DialQzRec* inRecord, bool inKeepWindow);

// The record is finished and forgets its window, which stays open (and on its window stack)
// for whoever holds it: the window, null when it had none.
ulmo::VWindow* DetachDialogWindow(DialQzRec* inRecord);

// --- Opening and closing
// The record (a new one of the current database and process when null; null when there is no
// database) opened on the form of that name, or on the form it has: see OpenDialogRecord. A
// record that could not open is answered all the same, finished and without a window.
DialQzRec* OpenDialogForm(const ulmo::VString& inFormName, const DialogOpening& inOpening, DialQzRec* inRecord);
// The same with a table name, the window's title when the form gives none.
DialQzRec* OpenDialogFormForTable(const ulmo::VString& inFormName, const ulmo::VString& inTableName, const DialogOpening& inOpening, DialQzRec* inRecord);
// The record's form (the one of that name when it has none yet, see DialQzRec::LoadForm) in its
// window: made (CreateDialogWindow) or the host taken, titled by the table name when the form
// gives no title, shown and brought to the front unless asked not to; a kind 4 window takes
// the menu bar state at once (leaving the menus as they are). The form starts at the first
// step. False (the record finished, no window) when no form has the name or no window opens.
bool OpenDialogRecord(DialQzRec& ioRecord, const ulmo::VString& inFormName, const ulmo::VString& inTableName, const DialogOpening& inOpening);
// The menu bar state pushed for the record (the menus disabled unless the window is of kind 4)
// unless it holds one; PopDialogMenuBar gives back the one it holds.
void PushDialogMenuBar(DialQzRec& ioRecord);
void PopDialogMenuBar(DialQzRec& ioRecord);
// The window of the language type on the process's window stack, placed by the language's
// position codes, its kind code "DLQz"; false when none opens (a window made that has no
// reference closes again). With inStoredPlace the bounds the form's geometry file keeps win,
// unless Shift is down without the shortcut key.
bool CreateDialogWindow(DialQzRec& ioRecord, int16_t inKind, ulmo::sLONG inType, ulmo::sLONG inHorizontal, ulmo::sLONG inVertical, bool inStoredPlace = false);
// Shown and brought to the front, or hidden with the next window made the active one; nothing
// without a window.
void ShowDialogWindow(DialQzRec& ioRecord, bool inShow);
// The window's bounds into the form's geometry file, as the run's context (still holding the
// form) shows them; the objects too with the geometry flag. Nothing outside a run.
void StoreDialogWindowBounds(const DialQzRec& inRecord);
// Nothing once finished; else the record leaves the registry when it is the one registered
// for its window, and is finished. Its window stays.
void FinishDialogRecord(DialQzRec* inRecord);
// The record is finished; its window (unless it hosts the record) and those opened above it
// close. The record stays.
void FinishAndCloseDialogWindow(DialQzRec* inRecord);

// --- The running form
// Up to inLimit bytes of the UTF-8 name (null: empty), cut back to a character boundary.
std::string CutDialogName(const char* inName, size_t inLimit);
// The data-entry context running the record's form: its own run's, or its owner dialog's run
// fed by a loop; null when none runs.
saisierec* GetRunningDialogEntry(const DialQzRec* inRecord);
// The record whose form runs in the data-entry context shown in the window (registered or
// not); null when none.
DialQzRec* GetDialogRecordOfWindow(const ulmo::VWindow* inWindow);
// Each of the following does nothing once the record is finished or while no form runs.
// The object of that name (cut to 31 bytes at a character boundary) takes the focus: a
// request the context's after-action work runs at once.
void GotoDialogObject(DialQzRec* inRecord, const char* inName);
// The focus request of GotoDialogObject, in the context (a dialog's running form).
void RequestDialogObjectFocus(saisierec& ioEntry, const char* inName);
// The same with the name in UTF-8, taken up to 255 bytes.
void GotoDialogObjectByString(DialQzRec* inRecord, const ulmo::VString& inName);
// The form shows what its variables hold now, its own code run meanwhile: onOutsideCall in
// an action bracket (the standard actions' states refreshed at its start, the deferred page
// change and focus request at its end), then the owner dialog's changed variables refreshed.
void RefreshDialog(DialQzRec* inRecord);
// The states of the standard actions that the current page's objects show (accept, cancel,
// the page and record moves, the editing actions) asked again and applied to them.
void UpdateDialogActionStates(DialQzRec* inRecord);

// --- Steps
// One event into the record's run (null: its idle pass) with the callback told of its form
// events; outName takes the activated name and outActivated whether an object was activated
// (also set for a cancelled run by an event other than an update or an activation). Whether
// the run took the event (false when the record has no run).
bool RunDialogEventStep(DialQzRec* inRecord, const VQzEvent* inEvent, ulmo::VString& outName, bool& outActivated, const DialogStepCallback& inCallback);
// One pass of a running record's loop: the process's next event, waited for up to the idle
// period, to the registered record of its window (this one included,
// DispatchEventToDialogDelegate), else into the record's run; without one, the process's
// windows refreshed (every registered record of the process given its null step) and the
// run's idle pass. An activation meanwhile is counted. Nothing when the record has no run.
void RunDialogPass(DialQzRec* inRecord, const DialogStepCallback& inCallback);
// The run (started first when it is not yet) takes the process's events until an object is
// activated, its window is resized ("+++" when nothing was activated) or it ends; the event of
// a registered record's window goes to that record's handler. A dying task or an aborting
// language context ends the run cancelled. ioName (32 bytes) takes the activated name
// (length-prefixed, at most 31 characters), outCancelled whether the run was cancelled; the
// answer is whether it ended (its end confirmed by the runner). A record that cannot run
// ends cancelled at once.
bool RunDialogStep(DialQzRec* inRecord, ulmo::uBYTE* ioName, ulmo::uBYTE* outCancelled, const DialogStepCallback& inCallback);

// --- The registry of shown records (the most recent first)
// The record enters the registry with its event handler (which may be empty); nothing for
// null. A registered record's handler is replaced.
void RegisterDialogRecord(DialQzRec* inRecord, DialogEventHandler inHandler);
// The record's handler's answer; false without one.
bool CallDialogStepCallback(DialQzRec* inRecord, const VQzEvent* inEvent);
// The event of a window (its reference, else the window under a click or the focused window
// for a key) to the handler of the record whose form the window runs (GetDialogRecordOfWindow),
// unless that record is another process's or is stepping under another's step, or the event
// is a click on a window behind a modal one; whether it took the event (false for a record
// without a handler: not registered).
bool DispatchEventToDialogRecord(ulmo::VWindow* inWindow, const VQzEvent& inEvent);
// The registered records of the current process, collected first, each given a null event by
// its handler when it is still registered at its turn.
void StepRegisteredDialogsOfProcess();
void UnregisterDialogRecord(DialQzRec* inRecord);
bool IsDialogRecordRegistered(const DialQzRec* inRecord);
// The first registered record whose window is that one; null for none.
DialQzRec* FindDialogRecordOfWindow(const ulmo::VWindow* inWindow);
// The window was closed from outside its dialog: each registered record it held ends its run
// as a cancel and its dialog closes (EndDialogInLoop), giving back the reference its
// registration held; a record of no dialog is finished. Nothing for a window still open.
void CloseDialogOfClosedWindow(const ulmo::VWindow* inWindow);
// Incremented by every registration and removal.
ulmo::sLONG GetDialogRegistryChanges();
