#pragma once

// The progress dialogs as internal dialog forms ("Cadran_1" and the other forms indicators
// name), run in a language context of their own over the internal dialogs' database: they
// belong to no process, their forms are made and turned as the main task's own. Each form
// runs fed by a loop (StartDialogInLoop); the dialog gives its registered record its idle
// step itself at the manager's idle passes, so that it draws while the task that runs the
// dialogs is inside one long piece of work, and its window takes its own clicks from the
// window server (the Stop button "bCancel" among them) and hands them to the record. The layout variables ("cadran_W_Number",
// "Cadran_W_HideFirst", "cadran_W_Mode", "cadran_W_ShowButton") show the levels in use, one
// under the other, their thermometers or counters, and the Stop button under the last one;
// the window follows their height. A form that does not load shows the painted progress
// window instead. Main thread only.

#include "app/windows/ProgressWindows.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "runtime/progress/ProgressDialogs.h"

#include "platform/base/VRefCountable.h"
#include "resources/MacGeometry.h"
#include "platform/panes/VWindow.h"

#include <functional>
#include <vector>

class VDBBaseContext;
class VDBLanguageContext;
class VQzDatabase;
class VQzDialog;

class VProgressFormDialog final : public IProgressDialog, public IQzDialogDelegate, public ulmo::IWindowClickHandler {
public:
	// The clock of the dialog's timer, in ticks.
	VProgressFormDialog(VQzProgressIndicatorDelegate* inDelegate, std::function<ulmo::uLONG()> inTicks);

	// The form of that name in the context, the indicator's delegate told OnDialogCreated;
	// false when no such form loads.
	bool OpenForm(VDBLanguageContext* inContext, const ulmo::VString& inForm);

	// --- IProgressDialog
	void SetLong(const ulmo::VString& inVariable, ulmo::sLONG8 inValue) override;
	void SetText(const ulmo::VString& inVariable, const ulmo::VString& inText) override;
	bool HasObject(const ulmo::VString& inObject) override;
	// The object's indicator mode (2 while no end is known) and maximum.
	void SetThermometer(const ulmo::VString& inObject, bool inIndeterminate, ulmo::sLONG inMaximum) override;
	void SetWindowTitle(const ulmo::VString& inTitle) override;
	// The form's page, shown once the form runs.
	void GotoPage(ulmo::sLONG inPage) override;
	// The window of the type, the form started in it, its layout applied; then the delegate's
	// form-loaded step (variables, title, place, timer).
	void OpenDefault(ulmo::sLONG inWindowType) override;
	bool HasWindow() override;
	VProgressRect GetWindowFrame() override;
	void MoveWindowTo(const VProgressRect& inFrame) override;
	void SetTimer(ulmo::sLONG inTicks) override;
	void RequestUpdate() override { fRedraw = true; }
	// The timer's step, the layout and the form's turn (it draws what changed).
	void Idle() override;
	void Cancel() override { CloseForm(); }
	void Close() override { CloseForm(); }
	VQzProgressIndicatorDelegate* GetDelegate() override { return fDelegate.Get(); }

	// --- IQzDialogDelegate
	void OnDialogCreated(VQzDialog* inDialog) override;
	void OnIdleTick(VQzDialog* inDialog) override;
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;

	// --- The window's clicks go to the form.
	void HandleClick(ulmo::VWindow* inWindow, const ulmo::VPaneEvent& inEvent) override;

	VQzDialog* GetDialog() const { return fDialog.Get(); }
	ulmo::VWindow* GetWindow() const;
	// The variable's value as last set, -1 when never set; the text, empty when never set.
	ulmo::sLONG8 GetLong(const char* inVariable) const { return fVariables.GetLong(inVariable); }
	ulmo::VString GetText(const char* inVariable) const { return fVariables.GetText(inVariable); }

protected:
	~VProgressFormDialog() override;

private:
	struct Placed {
		const char* fName;
		MacRect fRect;
	};
	// Remembers where the form puts its objects: the layout moves them from there.
	void ReadFormPlaces();
	void ApplyLayout();
	void MoveObject(const char* inName, ulmo::sLONG inDown);
	void CloseForm();

	ulmo::VRefPtr<VQzProgressIndicatorDelegate> fDelegate;
	std::function<ulmo::uLONG()> fTicks;
	ulmo::uLONG fNextSweep = 0; // the tick of the sweeping bars' next step
	ulmo::VRefPtr<VQzDialog> fDialog;
	VQzDialog* fCreated = nullptr; // while the dialog is being made
	VProgressDialogVariables fVariables;
	std::vector<Placed> fPlaces;
	ulmo::sLONG fLevelPitch = 0;
	ulmo::sLONG fFormHeight = 0;
	ulmo::sLONG fPage = 1;
	bool fLayoutChanged = true;
	bool fRedraw = false;
	bool fStarted = false;
	bool fClosed = false;
};

// The language context of the dialogs of no process, over the internal dialogs' database.
class VNoProcessDialogContext {
public:
	VNoProcessDialogContext() = default;
	~VNoProcessDialogContext();
	VNoProcessDialogContext(const VNoProcessDialogContext&) = delete;
	VNoProcessDialogContext& operator=(const VNoProcessDialogContext&) = delete;

	// Made at the first call, again when the internal dialogs' database changed; null
	// without it.
	VDBLanguageContext* Get();

private:
	void Release();

	VQzDatabase* fDatabase = nullptr;
	ulmo::VRefPtr<VDBBaseContext> fBase;
	VDBLanguageContext* fContext = nullptr;
};

class VProgressFormDialogs : public IProgressDialogs {
public:
	// The clock of the forms' timers, in ticks; of the painted windows', in milliseconds
	// (the system's by default).
	explicit VProgressFormDialogs(std::function<ulmo::uLONG()> inTicks = {}, std::function<ulmo::uLONG()> inMilliseconds = {});
	~VProgressFormDialogs() override;

	bool AreInternalDialogsOpen() override { return true; }
	// The form of that name; the painted window when it does not load.
	IProgressDialog* OpenInternalDialog(const ulmo::VString& inForm, VQzProgressIndicatorDelegate* inDelegate) override;
	VProgressRect GetMainScreenRect() override { return fPainted.GetMainScreenRect(); }
	bool MayCurrentUserInterrupt() override { return true; }
	void ShowDrawnDialogs() override { fPainted.ShowDrawnDialogs(); }

private:
	std::function<ulmo::uLONG()> fTicks;
	VNoProcessDialogContext fContext;
	VProgressWindows fPainted;
};
