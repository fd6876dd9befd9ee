#pragma once

// The internal dialogs that show progress, as the progress manager sees them: a dialog form
// opened by name with a delegate, its variables and objects, its window and its timer. The
// dialogs area installs the real ones; the headless dialogs record what a user would see.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "runtime/ServiceSlot.h"

#include <map>
#include <vector>

class VQzProgressIndicatorDelegate;

struct VProgressRect {
	ulmo::sLONG fLeft = 0;
	ulmo::sLONG fTop = 0;
	ulmo::sLONG fRight = 0;
	ulmo::sLONG fBottom = 0;

	ulmo::sLONG Width() const { return fRight - fLeft; }
	ulmo::sLONG Height() const { return fBottom - fTop; }
	bool Contains(const VProgressRect& inOther) const { return inOther.fLeft >= fLeft && inOther.fTop >= fTop && inOther.fRight <= fRight && inOther.fBottom <= fBottom; }
	bool operator==(const VProgressRect&) const = default;
};

// The variables and objects a progress dialog's form gives each of its three levels: the
// value, the thermometer, the counter and the message.
struct VProgressLevelNames {
	const char* fValue;
	const char* fThermometer;
	const char* fCounter;
	const char* fMessage;
};
inline constexpr ulmo::sLONG kProgressDialogLevels = 3;
inline constexpr VProgressLevelNames kProgressLevelNames[kProgressDialogLevels] = {
	{ "Lon_Thermo", "0.1.Thermo", "Txt_Thermo", "Txt_Message" },
	{ "Lon_Thermo_1", "0.2.Thermo", "Txt_Thermo_1", "Txt_Message_1" },
	{ "Lon_Thermo_2", "0.3.Thermo", "Txt_Thermo_2", "Txt_Message_2" },
};

// One open dialog form. Called on the task that runs the dialogs.
class IProgressDialog : public ulmo::IRefCountable {
public:
	virtual void SetLong(const ulmo::VString& inVariable, ulmo::sLONG8 inValue) = 0;
	virtual void SetText(const ulmo::VString& inVariable, const ulmo::VString& inText) = 0;
	// Whether the form has an object of that name.
	virtual bool HasObject(const ulmo::VString& inObject) = 0;
	// A thermometer object: its indeterminate mode, else its maximum.
	virtual void SetThermometer(const ulmo::VString& inObject, bool inIndeterminate, ulmo::sLONG inMaximum) = 0;
	virtual void SetWindowTitle(const ulmo::VString& inTitle) = 0;
	virtual void GotoPage(ulmo::sLONG inPage) = 0;
	// Shows the dialog in a window of the type.
	virtual void OpenDefault(ulmo::sLONG inWindowType) = 0;
	virtual bool HasWindow() = 0;
	virtual VProgressRect GetWindowFrame() = 0;
	virtual void MoveWindowTo(const VProgressRect& inFrame) = 0;
	// The delegate's timer, in ticks; 0 stops it.
	virtual void SetTimer(ulmo::sLONG inTicks) = 0;
	virtual void RequestUpdate() = 0;
	// The form's idle call.
	virtual void Idle() = 0;
	virtual void Cancel() = 0;
	virtual void Close() = 0;
	virtual VQzProgressIndicatorDelegate* GetDelegate() = 0;
};

class IProgressDialogs {
public:
	virtual ~IProgressDialogs() = default;
	// The internal dialogs' database is open: dialogs can be shown.
	virtual bool AreInternalDialogsOpen() = 0;
	// Opens the form with the delegate (which the dialog keeps); one reference, or null.
	virtual IProgressDialog* OpenInternalDialog(const ulmo::VString& inForm, VQzProgressIndicatorDelegate* inDelegate) = 0;
	virtual VProgressRect GetMainScreenRect() = 0;
	// While an application is open: whether the current user may interrupt operations.
	virtual bool MayCurrentUserInterrupt() = 0;
	// Brings what the dialogs drew to the screen now, while the task that runs them is busy
	// with other work and dispatches no event, and hands the dialogs the clicks that came
	// meanwhile (their Stop buttons), other input kept for the task.
	virtual void ShowDrawnDialogs() = 0;
};

// Without internal dialogs no progress dialog shows.
class VNoProgressDialogs : public IProgressDialogs {
public:
	bool AreInternalDialogsOpen() override { return false; }
	IProgressDialog* OpenInternalDialog(const ulmo::VString&, VQzProgressIndicatorDelegate*) override { return nullptr; }
	VProgressRect GetMainScreenRect() override { return { 0, 0, 1024, 768 }; }
	bool MayCurrentUserInterrupt() override { return true; }
	void ShowDrawnDialogs() override {}
};

VServiceSlot<IProgressDialogs>& ProgressDialogsSlot();

// A dialog's long and text variables by name, as a dialog that draws them keeps them.
class VProgressDialogVariables {
public:
	// Each answers whether the value changed.
	bool SetLong(const ulmo::VString& inVariable, ulmo::sLONG8 inValue);
	bool SetText(const ulmo::VString& inVariable, const ulmo::VString& inText);
	// -1 when the variable was never set; the text, empty when never set.
	ulmo::sLONG8 GetLong(const char* inVariable) const;
	ulmo::VString GetText(const char* inVariable) const;

private:
	std::map<ulmo::VString, ulmo::sLONG8> fLongs;
	std::map<ulmo::VString, ulmo::VString> fTexts;
};

// --- Headless dialogs: every dialog's form, variables, objects, window and timer are kept
// for reading back. Forms have a fixed size and know the objects they are given.
class VHeadlessProgressDialog : public IProgressDialog {
public:
	VHeadlessProgressDialog(const ulmo::VString& inForm, VQzProgressIndicatorDelegate* inDelegate, const VProgressRect& inFrame, const std::vector<ulmo::VString>& inObjects);

	void SetLong(const ulmo::VString& inVariable, ulmo::sLONG8 inValue) override { fVariables.SetLong(inVariable, inValue); }
	void SetText(const ulmo::VString& inVariable, const ulmo::VString& inText) override { fVariables.SetText(inVariable, inText); }
	bool HasObject(const ulmo::VString& inObject) override;
	void SetThermometer(const ulmo::VString& inObject, bool inIndeterminate, ulmo::sLONG inMaximum) override;
	void SetWindowTitle(const ulmo::VString& inTitle) override { fTitle = inTitle; }
	void GotoPage(ulmo::sLONG inPage) override { fPage = inPage; }
	void OpenDefault(ulmo::sLONG inWindowType) override;
	bool HasWindow() override { return fWindowType != 0 && !fClosed; }
	VProgressRect GetWindowFrame() override { return fFrame; }
	void MoveWindowTo(const VProgressRect& inFrame) override { fFrame = inFrame; }
	void SetTimer(ulmo::sLONG inTicks) override { fTimerTicks = inTicks; }
	void RequestUpdate() override { ++fUpdates; }
	// Runs the delegate's timer when one is set.
	void Idle() override;
	void Cancel() override;
	void Close() override;
	VQzProgressIndicatorDelegate* GetDelegate() override;

	// --- Reading back
	const ulmo::VString& GetForm() const { return fForm; }
	// -1 when the variable was never set.
	ulmo::sLONG8 GetLong(const char* inVariable) const { return fVariables.GetLong(inVariable); }
	ulmo::VString GetText(const char* inVariable) const { return fVariables.GetText(inVariable); }
	// (indeterminate, maximum) of a thermometer; maximum -2 when never set.
	std::pair<bool, ulmo::sLONG> GetThermometer(const char* inObject) const;
	const ulmo::VString& GetTitle() const { return fTitle; }
	ulmo::sLONG GetPage() const { return fPage; }
	ulmo::sLONG GetWindowType() const { return fWindowType; }
	ulmo::sLONG GetTimerTicks() const { return fTimerTicks; }
	ulmo::sLONG GetUpdateCount() const { return fUpdates; }
	bool IsClosed() const { return fClosed; }
	// A click on a form object.
	void Click(const char* inObject);

protected:
	~VHeadlessProgressDialog() override;

private:
	void Finish();

	const ulmo::VString fForm;
	ulmo::VRefPtr<VQzProgressIndicatorDelegate> fDelegate;
	VProgressRect fFrame;
	std::vector<ulmo::VString> fObjects;
	VProgressDialogVariables fVariables;
	std::map<ulmo::VString, std::pair<bool, ulmo::sLONG>> fThermometers;
	ulmo::VString fTitle;
	ulmo::sLONG fPage = 0;
	ulmo::sLONG fWindowType = 0;
	ulmo::sLONG fTimerTicks = 0;
	ulmo::sLONG fUpdates = 0;
	bool fClosed = false;
};

class VHeadlessProgressDialogs : public IProgressDialogs {
public:
	// Forms of the given size with the given objects; the screen of the given size.
	VHeadlessProgressDialogs(const VProgressRect& inScreen, ulmo::sLONG inFormWidth, ulmo::sLONG inFormHeight, std::vector<ulmo::VString> inObjects = {});

	bool AreInternalDialogsOpen() override { return fOpen; }
	IProgressDialog* OpenInternalDialog(const ulmo::VString& inForm, VQzProgressIndicatorDelegate* inDelegate) override;
	VProgressRect GetMainScreenRect() override { return fScreen; }
	bool MayCurrentUserInterrupt() override { return fUserMayInterrupt; }
	void ShowDrawnDialogs() override { ++fShows; }

	// How many times what the dialogs drew was brought to the screen.
	ulmo::sLONG CountShows() const { return fShows; }
	void SetOpen(bool inOpen) { fOpen = inOpen; }
	void SetUserMayInterrupt(bool inMay) { fUserMayInterrupt = inMay; }
	// Forms that do not exist fail to open.
	void SetFormsFail(bool inFail) { fFormsFail = inFail; }
	// Every dialog opened, in order (closed ones too).
	const std::vector<ulmo::VRefPtr<VHeadlessProgressDialog>>& GetDialogs() const { return fDialogs; }

private:
	const VProgressRect fScreen;
	const ulmo::sLONG fFormWidth;
	const ulmo::sLONG fFormHeight;
	const std::vector<ulmo::VString> fObjects;
	std::vector<ulmo::VRefPtr<VHeadlessProgressDialog>> fDialogs;
	bool fOpen = true;
	bool fUserMayInterrupt = true;
	bool fFormsFail = false;
	ulmo::sLONG fShows = 0;
};
