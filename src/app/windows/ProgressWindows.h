#pragma once

// The progress dialogs as windows of the window server. Each dialog is a palette (a modal
// window with its option) that the program draws itself from the dialog's variables: the
// levels' messages, their thermometers (striped while no end is known) or counters, with no
// form run behind it. Drawing touches the dialog's window only, so a task busy with one long
// piece of work can bring its progress to the screen between two steps without dispatching
// any event. The window takes its own clicks from the window server: its Stop button, shown
// while the work may be interrupted, asks the work to stop. Main thread only.

#include "runtime/progress/ProgressDialogs.h"

#include "platform/base/VRefCountable.h"
#include "platform/panes/VWindow.h"

#include <functional>
#include <map>

namespace ulmo {
class VFont;
class VGraphicContext;
} // namespace ulmo

class VProgressWindow : public IProgressDialog, public ulmo::IWindowClickHandler {
public:
	// The clock of the timer, in milliseconds.
	VProgressWindow(VQzProgressIndicatorDelegate* inDelegate, std::function<ulmo::uLONG()> inClock);

	void SetLong(const ulmo::VString& inVariable, ulmo::sLONG8 inValue) override;
	void SetText(const ulmo::VString& inVariable, const ulmo::VString& inText) override;
	// The thermometers of the three levels.
	bool HasObject(const ulmo::VString& inObject) override;
	void SetThermometer(const ulmo::VString& inObject, bool inIndeterminate, ulmo::sLONG inMaximum) override;
	void SetWindowTitle(const ulmo::VString& inTitle) override;
	void GotoPage(ulmo::sLONG) override {}
	void OpenDefault(ulmo::sLONG inWindowType) override;
	bool HasWindow() override { return fWindow != nullptr; }
	VProgressRect GetWindowFrame() override;
	void MoveWindowTo(const VProgressRect& inFrame) override;
	void SetTimer(ulmo::sLONG inTicks) override;
	void RequestUpdate() override { fChanged = true; }
	// The timer's call when its period passed; drawn again when anything changed.
	void Idle() override;
	void Cancel() override { CloseWindow(); }
	void Close() override { CloseWindow(); }
	VQzProgressIndicatorDelegate* GetDelegate() override { return fDelegate.Get(); }

	ulmo::VWindow* GetWindow() const { return fWindow; }
	// The Stop button in the window's content; empty while it is hidden.
	ulmo::VRect GetStopButtonRect() const;
	// A click released on the Stop button it went down on stops the work.
	void HandleClick(ulmo::VWindow* inWindow, const ulmo::VPaneEvent& inEvent) override;
	// How many times the window was drawn.
	ulmo::sLONG CountDraws() const { return fDraws; }
	// The variable's value, -1 when never set; the text, empty when never set.
	ulmo::sLONG8 GetLong(const char* inVariable) const { return fVariables.GetLong(inVariable); }
	ulmo::VString GetText(const char* inVariable) const { return fVariables.GetText(inVariable); }

protected:
	~VProgressWindow() override;

private:
	struct Thermometer {
		bool fIndeterminate = true;
		ulmo::sLONG fMaximum = 0;
	};
	void Draw();
	void DrawStopButton(ulmo::VGraphicContext& inContext, const ulmo::VFont& inFont);
	// The levels shown: from the first (the first hidden or not) to the count.
	void GetShownLevels(ulmo::sLONG& outFirst, ulmo::sLONG& outCount) const;
	// The content's height follows the levels shown and the Stop button.
	void FitToVariables();
	bool IsStopButtonShown() const { return fWindow && GetLong("cadran_W_ShowButton") == 1; }
	void CloseWindow();

	ulmo::VRefPtr<VQzProgressIndicatorDelegate> fDelegate;
	std::function<ulmo::uLONG()> fClock;
	ulmo::VWindow* fWindow = nullptr;
	ulmo::VString fTitle;
	VProgressDialogVariables fVariables;
	std::map<ulmo::VString, Thermometer> fThermometers;
	ulmo::sLONG fTimerMilliseconds = 0;
	ulmo::uLONG fTimerStart = 0;
	ulmo::sLONG fDraws = 0;
	bool fChanged = true;
	bool fClosed = false;
	bool fStopPressed = false;
};

class VProgressWindows : public IProgressDialogs {
public:
	// The clock of the windows' timers, in milliseconds (the system's tick count by default).
	explicit VProgressWindows(std::function<ulmo::uLONG()> inClock = {});

	bool AreInternalDialogsOpen() override { return true; }
	// Every form name shows the same window.
	IProgressDialog* OpenInternalDialog(const ulmo::VString& inForm, VQzProgressIndicatorDelegate* inDelegate) override;
	// The first screen of the window server.
	VProgressRect GetMainScreenRect() override;
	bool MayCurrentUserInterrupt() override { return true; }
	// The window server's backend brings what was drawn to the display.
	void ShowDrawnDialogs() override;

private:
	std::function<ulmo::uLONG()> fClock;
};
