#include "app/usermode/NoLayoutDialog.h"

#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/LoopFedDialogs.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/base/VString.h"
#include "platform/panes/VWindow.h"

using namespace ulmo;

namespace {

// The window's dialog when it is a "NO_LAYOUT" one; retained.
VRefPtr<VQzDialog> FindNoLayoutDialog(const VWindow* inWindow)
{
	if (!inWindow)
		return nullptr;
	VRefPtr<VQzDialog> dialog(GetDialogOfWindow(inWindow), false);
	if (!dialog || !dynamic_cast<VUserModeDialogDelegate*>(dialog->GetDelegate()))
		return nullptr;
	return dialog;
}

} // namespace

void VUserModeDialogDelegate::OnCloseBox(VQzDialog* inDialog)
{
	inDialog->ResetCloseRequest();
	if (VWindow* window = inDialog->GetWindow())
		HideWindowAndUpdate(window);
}

bool ShowNoLayoutDialog(VWindowStack* inStack, const VString& inTableName)
{
	VWindow* window = inStack ? inStack->GetFrontWindow() : nullptr;
	VQzTask* process = GetCurrentProcessContext();
	VDBLanguageContext* context = process ? process->GetLanguageContext() : nullptr;
	if (!window || !window->IsVisible() || !context || GetWindowFormRecord(window))
		return false;
	auto* delegate = new VUserModeDialogDelegate;
	VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(context, VString("NO_LAYOUT"), delegate, false), false);
	if (!dialog) {
		delete delegate;
		return false;
	}
	dialog->SetSaveGeometryOnClose(false);
	dialog->SetTextVariable("C_tableName", inTableName);
	if (!dialog->OpenInWindow(window) || !StartDialogInLoop(*dialog)) {
		EndDialogInLoop(*dialog, true);
		return false;
	}
	// The open dialogs' list holds it from here on.
	return true;
}

void CloseNoLayoutDialog(const VWindow* inWindow)
{
	if (VRefPtr<VQzDialog> dialog = FindNoLayoutDialog(inWindow))
		EndDialogInLoop(*dialog, true);
}

bool CloseEndedNoLayoutDialog(const VWindow* inWindow)
{
	VRefPtr<VQzDialog> dialog = FindNoLayoutDialog(inWindow);
	if (dialog && !IsDialogRunningInLoop(*dialog)) {
		EndDialogInLoop(*dialog, true);
		return false;
	}
	return dialog != nullptr;
}
