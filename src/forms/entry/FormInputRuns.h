#pragma once

// Modal runs of a form in the calling process's fiber: the record input of a table's input
// form and the form dialog. Each takes the front window of the process's window stack, loads
// the form into a new data-entry context and takes the process's events until the input ends
// (the method waits; the scheduler runs the other processes meanwhile). Runs nest: a method
// run from one may start another in another window.

#include "runtime/windows/ModelessFormSeams.h"

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <functional>
#include <memory>

namespace ulmo {
class VJSONObject;
class VWindow;
} // namespace ulmo
class VDBLanguageContext;
class VDBQzTableProxy;
class IListContext;
class VFormContext;
class VFormListContext;
class saisierec;
class saisierec_list;
struct VFormInfo;
struct FormEventLogEntry;

// The record number of a new record.
constexpr ulmo::sLONG kNewInputRecord = -3;

// The table's current input form entered for a new record (kNewInputRecord) or the current
// one, until accept or cancel; true when accepted. Without a window the language error -9909
// is raised and no form is shown. outSavedNew, when given, takes the number the new record
// was saved under (-1 when none was): the window's previous form may draw meanwhile and let
// the record go when it is not in the selection.
bool RunRecordInput(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, ulmo::sLONG inRecordNumber, bool inModify, bool inNoNavigation, bool inScrollBars, ulmo::sLONG* outSavedNew = nullptr);
// The detail form of a list's row: the record input form's current object commits, the row's
// record becomes current through the list (onOpenDetail), then the table's input form runs on
// it, modifiable with inEdit unless another process holds it (its message is shown and the
// record is displayed only). With inAdd a new record is entered instead. Once the input ends
// the list is told (onCloseDetail, its refresh). True when the input was accepted.
bool OpenDetailForm(IListContext& ioList, bool inAdd, int32_t inRow, bool inEdit, bool inScrollBars);
// The record input's end by an accept or a navigation: the current object commits and the
// record checks run; a changed record of an input that modifies is then saved (a new one once
// onValidate went out; an existing one unless a method loaded another record meanwhile).
// True when the record may be left; false (the end withdrawn) when a step refused or the save
// failed.
bool AcceptInputRecord(saisierec& ioEntry);
// The subrecord input whose method runs (or, without one, the innermost modal run when it is
// a subrecord input) ends as a cancel; nothing past 8 nested subrecord inputs. Whether one
// was cancelled.
bool CancelSubrecordInput(VDBLanguageContext* inContext);
// The table's output form entered as a list in the context (which is its own data-entry
// context) until accept or cancel; inStarted runs once the form shows. True when accepted.
bool RunListFormInput(VDBLanguageContext* inContext, VFormContext& inList, saisierec& inEntry, const std::function<void()>& inStarted);
// The form shown as a modal dialog with its form data object (null: a new empty one); true
// when accepted. A project form's accepted run sends onValidate once more and stays open when
// a method rejected it.
bool RunFormDialog(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, ulmo::VJSONObject* inFormData);
// What a dialog engine adds to a form dialog's run: fLoading before the form loads (the
// context made, its window attached), fPrepared once its objects exist (before onLoad, the
// focus and the first drawing), fStarted once it shows, fAfterEvent after each event taken,
// fMayEnd when the run is asked to end (false: the end is withdrawn and the run goes on; not
// asked when the application quits), fEnded before the form unloads. With fBeside the run
// goes on beside the application, fed by its process's loop: its context is modeless (its
// idle work a user action of its own) and its window never takes every mouse event.
struct FormDialogHooks {
	bool fBeside = false;
	std::function<void(saisierec&)> fLoading;
	std::function<void(saisierec&)> fPrepared;
	std::function<void(saisierec&)> fStarted;
	std::function<void(saisierec&)> fAfterEvent;
	std::function<bool(saisierec&)> fMayEnd;
	std::function<void(saisierec&)> fEnded;
};
bool RunFormDialogWithHooks(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, ulmo::VJSONObject* inFormData, const FormDialogHooks& inHooks);
// A form dialog's run that its owner drives a pass at a time (RunFormDialogWithHooks is its
// loop): opened in the front window of the process's window stack, handed the process's
// events and idle passes, its end confirmed, then closed. Modal like the whole run: the
// run is known to the process and suspends a run shown in the same window.
class VFormDialogRun {
public:
	VFormDialogRun(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, ulmo::VJSONObject* inFormData, FormDialogHooks inHooks);
	// Closed first when still open.
	~VFormDialogRun();
	VFormDialogRun(const VFormDialogRun&) = delete;
	VFormDialogRun& operator=(const VFormDialogRun&) = delete;

	// The form loaded and shown (fLoading, fPrepared, fStarted); false when nothing shows:
	// no window (fEnded not told) or a form that does not load (fEnded told).
	bool Open(const VFormInfo& inForm);
	bool IsOpen() const;
	// Null once closed.
	saisierec* GetEntry() const;
	// One pass of the run's loop: the event (null: none came) to the form, then the run's
	// turn (the outside call, refresh, timer, drawing), then fAfterEvent. A run that cannot go
	// on (the application quits, its window is gone) is ended as a cancel.
	void Pass(const VQzEvent* inEvent);
	// The process's next event waited for up to the idle period, then its pass.
	void TakeEvent();
	// An end asked for stands (fMayEnd agreed; a project form's accept validated once more) or
	// is withdrawn; whether the run ended. False without an end request.
	bool ConfirmEnd();
	// fEnded, the geometry, the form unloaded, the run gone; whether it was accepted (false
	// for a run not open).
	bool Close();

private:
	struct Run;
	VDBLanguageContext* fContext;
	VDBQzTableProxy* fTable;
	ulmo::VJSONObject* fFormData;
	FormDialogHooks fHooks;
	std::unique_ptr<Run> fRun;
};

// The form shown modeless in the front window of the process's window stack with its form
// data object (null: a new empty one), the window activated; returns at once. False when
// there is no such window or it shows a form already. The process's loop feeds it: the end of
// the process's method waits for it (PumpEntryEvents), application mode hands it its events.
bool OpenFormInFrontWindow(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, ulmo::VJSONObject* inFormData);
// The list (of its table's output form, made by the caller) shown modeless in the front window
// of the process's window stack, fed by the caller's loop (DispatchEventToEntryContext,
// IdleModelessWindows): the end of a method does not wait for it, and the window stays when it
// ends. The list, owned by its run until CloseModelessContext; null (nothing shown) without a
// window, in a window that shows a form, or when the output form cannot be found or loaded.
saisierec_list* OpenListFormInFrontWindow(VDBLanguageContext* inContext, std::unique_ptr<saisierec_list> inList);
// The event, when it is for a modeless form of the current process, goes to it; false else.
bool DispatchEventToEntryContext(const VQzEvent& inEvent);
// A turn of each modeless form of the current process (its idle work as a user action); the
// ended ones close (CloseModelessContext).
void IdleModelessWindows();
// A modeless form's context closes (onUnload, its geometry), its run goes and its window
// closes; nothing for a modal context or none.
void CloseModelessContext(saisierec* inEntry);
// The modeless context is open (it has not ended and closed).
bool IsModelessContextOpen(const saisierec* inEntry);
// A modeless form of the current process shows in a window without a close box.
bool HasModelessWindowWithoutCloseBox();
// Takes the process's events until its modeless forms have all ended.
void PumpEntryEvents();

class VModelessFormsService : public IModelessForms {
public:
	bool HandleModelessEvent(const VQzEvent& inEvent) override;
	void ServeModelessForms() override;
	bool HandleDialogRecordEvent(ulmo::VWindow* inWindow, const VQzEvent& inEvent) override;
	void StepProcessDialogRecords() override;
	void DialogWindowClosed(ulmo::VWindow* inWindow) override;
};

// A form described by a file (which has no number in a form list) as the number a table
// context keeps for its input or output form: negative, the same for the same path.
ulmo::sLONG GetFormFileDesignation(const ulmo::VString& inPath);
// The path of such a number; false for any other number.
bool GetFormFileOfDesignation(ulmo::sLONG inDesignation, ulmo::VString& outPath);

// The form data object of the running form of the language context (its innermost run, or
// the form whose method runs); null when none.
ulmo::VJSONObject* GetRunningFormData(VDBLanguageContext* inContext);
// The innermost modal run of the language context; null when none.
saisierec* GetModalEntry(VDBLanguageContext* inContext);

// The context that takes the window's input in the innermost modal run of any process that
// shows its form there; null when none.
saisierec* FindModalEntryOfWindow(const ulmo::VWindow* inWindow);

// The form a modal run of the current process shows in the window ends as a cancel, and the
// window closes once the run is over; false when no run of the process shows a form there.
bool CloseEntryFormWindow(VDBLanguageContext* inContext, ulmo::VWindow* inWindow);

// The modal runs of the process get onOutsideCall at their next turn; with -1 every run's
// objects read their values again.
void NotifyProcessForms(ulmo::sLONG inProcess);
// The modal run of the entry gets onOutsideCall at its next turn; false when it has none.
bool RequestOutsideCall(const saisierec* inEntry);

// Observers of the runs (tools and tests): told of every form event dispatched by a run, and
// of each run's end (end flags and ending action).
struct FormInputObserver {
	std::function<void(const FormEventLogEntry&)> fEvent;
	std::function<void(const saisierec&)> fEnded;
};
void SetFormInputObserver(FormInputObserver inObserver);
