#pragma once

// "NO_LAYOUT": shown in the application window when the current table has no output form to
// list, naming the table. It runs fed by user mode's loop, so the menus and the window stay
// usable while it shows; its OK ends it, and showing another table's list closes it.

#include "forms/dialogs/IQzDialogDelegate.h"

#include "platform/base/VTypes.h"

class VWindowStack;
namespace ulmo {
class VString;
class VWindow;
} // namespace ulmo

// The delegate of "NO_LAYOUT": its close box hides the dialog's window.
class VUserModeDialogDelegate final : public IQzDialogDelegate {
public:
	bool HandlesCloseBox(VQzDialog*) override { return true; }
	void OnCloseBox(VQzDialog* inDialog) override;
	void OnDialogDestroyed(VQzDialog*) override { delete this; }
};

// The stack's front window, when it is visible and shows no form, shows "NO_LAYOUT" with the
// table's name (empty for none); whether it shows now.
bool ShowNoLayoutDialog(VWindowStack* inStack, const ulmo::VString& inTableName);
// The "NO_LAYOUT" dialog of the window, running or ended, closes; the window stays.
void CloseNoLayoutDialog(const ulmo::VWindow* inWindow);
// The window's "NO_LAYOUT" dialog, once its OK ended it, closes; true while one shows there.
bool CloseEndedNoLayoutDialog(const ulmo::VWindow* inWindow);
