#include "app/usermode/ClipboardWindow.h"

#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/LoopFedDialogs.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/paint/VPicture.h"
#include "platform/panes/VScrap.h"
#include "platform/panes/VWindow.h"

using namespace ulmo;

namespace {

// A plain window of the internal dialog's types.
constexpr sLONG kClipboardWindowType = 72;
const char kClipboardForm[] = "CLIPBOARD";

// The clipboard's kinds by their names, its text and its picture into the dialog's variables.
void FillClipboardVariables(VQzDialog& ioDialog)
{
	const VScrap& scrap = VScrap::GetPublicScrap();
	VString kinds;
	for (const VString& name : scrap.GetAvailableKinds().fNames) {
		if (!kinds.IsEmpty())
			kinds.AppendString(VString(", "));
		kinds.AppendString(name);
	}
	VString text;
	(void)scrap.GetText(text);
	VPicture picture;
	(void)scrap.GetPicture(picture);
	ioDialog.SetTextVariable("CLIP_Kinds", kinds);
	ioDialog.SetTextVariable("CLIP_Text", text);
	ioDialog.SetPictureVariable("CLIP_Picture", picture);
	ioDialog.RefreshIfChanged();
}

// The dialog of the application's clipboard window (retained); null when none is open.
VQzDialog* FindClipboardDialog()
{
	for (VWindow* window : VWindowMgr::Get().GetWindows())
		if (GetWindowKindCode(window) == kClipboardKindCode)
			if (VQzDialog* dialog = GetDialogOfWindow(window))
				return dialog;
	return nullptr;
}

} // namespace

void ShowClipboardWindow()
{
	VQzDialog* dialog = FindClipboardDialog();
	if (dialog) {
		FillClipboardVariables(*dialog);
		dialog->BringToFront();
		dialog->Release();
		return;
	}
	VQzTask* process = GetCurrentProcessContext();
	VDBLanguageContext* context = process ? process->GetLanguageContext() : nullptr;
	dialog = context ? OpenInternalDialogInContext(context, VString(kClipboardForm), nullptr, true) : nullptr;
	if (!dialog)
		return;
	// The form runs fed by the process's loop: the window answers its close box while the
	// process goes on. Nobody owns it: its run's end (the close box) closes it, and its window
	// closing with the process lets it go.
	if (dialog->OpenDefault(kClipboardWindowType, 0)) {
		(void)SetWindowKindCode(dialog->GetWindow(), kClipboardKindCode);
		FillClipboardVariables(*dialog);
		if (!StartDialogInLoop(*dialog, true))
			EndDialogInLoop(*dialog, false);
	}
	dialog->Release();
}
