#pragma once

// The splash screen of application mode: the application window shows the built-in form
// "SPLASH_SCREEN" as a dialog fed by application mode's own loop, with the background picture
// of the current menu bar (its "Qz_menu_bar_picture") in "C_splashPicture" and whether there is
// one in "C_useSplashPicture"; the form's picture object "C_splashPicture" shows it fitted in
// the middle of the window. Its controller follows the menu bar (a tick every second), runs
// the menu items chosen while the form has the window and leaves application mode by the
// close box. Without the form the window is painted instead, the picture fitted in its middle.
// Main task's fibers only.

#include "forms/dialogs/IQzDialogDelegate.h"

#include "platform/base/VTypes.h"

namespace ulmo {
class VWindow;
}
class VQzDialog;
class VWindowStack;

// The splash form's controller; deletes itself with its dialog.
class VCustomDialogDelegate final : public IQzDialogDelegate {
public:
	// The bar whose picture the form shows (0: none yet).
	ulmo::sLONG GetMenuBarNumber() const { return fMenuBar; }

	void OnDialogCreated(VQzDialog* inDialog) override;
	void OnDialogClosing(VQzDialog* inDialog) override;
	void OnDialogDestroyed(VQzDialog*) override { delete this; }
	bool OnMenuCommand(VQzDialog* inDialog, int16_t inMenu, int16_t inItem) override;
	// The form ends only with application mode.
	bool CanCancel(VQzDialog*) override { return false; }
	bool CanAccept(VQzDialog*) override { return false; }
	void OnIdleTick(VQzDialog* inDialog) override;
	// The picture keeps its place in the middle.
	void OnResize(VQzDialog* inDialog) override;
	void OnCloseBox(VQzDialog* inDialog) override;

private:
	ulmo::sLONG fMenuBar = 0;
};

// The stack's front window shows the splash form, kind code "CUST", unless it shows a form
// already; whether the form runs there now.
bool ShowSplashScreen(VWindowStack* inStack);
// The splash form of the window ends and its dialog closes, the window kept; nothing when it
// shows none. Null: the one shown, wherever it is (its window may have gone first).
void CloseSplashScreen(ulmo::VWindow* inWindow);
// "C_useSplashPicture": the current menu bar (a number other than 0) has a background picture;
// then "C_splashPicture" holds it and, once the form runs, its object of that name shows it
// fitted in the window's middle. The object shows only then.
void SetSplashPicture(VQzDialog& ioDialog);

// The splash screen painted in the window for the current menu bar, whose number it
// remembers.
void DrawSplashScreen(ulmo::VWindow* inWindow);
// The window's splash form, when it shows one, takes the current bar's picture and updates;
// a painted splash screen (kind code "CUST", no form) is painted again when the current bar's
// number is not 0 and not the one drawn last. Whether it was refreshed.
bool RefreshSplashScreen(ulmo::VWindow* inWindow);
// The splash screen shown again after something covered the window: the form redrawn, or the
// screen painted.
void RedrawSplashScreen(ulmo::VWindow* inWindow);
