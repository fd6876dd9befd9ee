// Opening the internal dialogs by form name, and finding the dialog of a window.

#include "forms/dialogs/VQzDialog.h"

#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/dialogs/ShippedDialogForms.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/windows/WindowLayer.h"

using namespace ulmo;

namespace {

// A stored form whose layout does not load (a damaged resource) is passed over.
bool IsUsableForm(const VFormInfo& inForm)
{
	// A JSON form is accepted without trying to load a layout.
	if (inForm.GetJSONForm())
		return true;
	// The layout is loaded only as a test, so its handle is disposed of before answering.
	MemHandle layout = inForm.LoadLayout(0, false);
	if (!layout)
		return false;
	(void)DisposeMemHandle(layout);
	return true;
}

// Common path of the three openers: find the form, build the record, wrap it in a dialog, then
// tell the delegate. The window is not opened here; ShowLockDialog, for one, does that afterwards.
VQzDialog* OpenInternalDialogForm(VQzDatabase* inDatabase, VDBLanguageContext* inContext, const VString& inFormName, IQzDialogDelegate* inDelegate, bool inSkipOwnForms)
{
	VFormInfo form;
	if (!FindInternalDialogForm(inDatabase, inFormName, inSkipOwnForms, form))
		return nullptr;
	auto* record = CreateDialogRecord(inDatabase, inContext);
	// Without a language context the record is deleted here, as no dialog has been built on it
	// yet.
	if (!record->GetLanguageContext()) {
		delete record;
		return nullptr;
	}
	record->SetForm(form, inFormName);
	auto* dialog = new VQzDialog(record, inDelegate);
	if (inDelegate)
		inDelegate->OnDialogCreated(dialog);
	return dialog;
}

} // namespace

bool FindInternalDialogForm(VQzDatabase* inDatabase, const VString& inName, bool inSkipOwnForms, VFormInfo& outForm)
{
	if (!inDatabase || inName.IsEmpty())
		return false;
	// The search order is the database's own forms, its components, then the shipped forms;
	// inSkipOwnForms leaves out only the first. A form rejected as unusable may remain in outForm
	// until a later lookup, so outForm counts only when the result is true.
	if (!inSkipOwnForms && inDatabase->FindFormInfo(nullptr, inName, outForm) && IsUsableForm(outForm))
		return true;
	// Components are numbered from 1, so the loop includes the count itself.
	for (sLONG i = 1; i <= inDatabase->CountComponents(); ++i) {
		VQzDatabase* component = inDatabase->GetComponent(i);
		if (component && component->FindFormInfo(nullptr, inName, outForm) && IsUsableForm(outForm))
			return true;
	}
	return FindShippedDialogForm(inDatabase, inName, outForm);
}

VQzDialog* OpenInternalDialog(VQzDatabase* inDatabase, const VString& inFormName, IQzDialogDelegate* inDelegate, bool inSkipOwnForms)
{
	return OpenInternalDialogForm(inDatabase, nullptr, inFormName, inDelegate, inSkipOwnForms);
}

VQzDialog* OpenInternalDialogOfDatabase(VQzDatabase* inDatabase, VDBLanguageContext* inContext, const VString& inFormName, IQzDialogDelegate* inDelegate, bool inSkipOwnForms)
{
	// A null context is refused here, whereas OpenInternalDialog passes null on to
	// CreateDialogRecord.
	return inContext ? OpenInternalDialogForm(inDatabase, inContext, inFormName, inDelegate, inSkipOwnForms) : nullptr;
}

VQzDialog* OpenInternalDialogInContext(VDBLanguageContext* inContext, const VString& inFormName, IQzDialogDelegate* inDelegate, bool inSkipOwnForms)
{
	return inContext ? OpenInternalDialogForm(VQzDatabase_dialqz::Get(), inContext, inFormName, inDelegate, inSkipOwnForms) : nullptr;
}

VQzDialog* GetDialogOfWindow(const VWindow* inWindow)
{
	DialQzRec* record = FindDialogRecordOfWindow(inWindow);
	VQzDialog* dialog = record ? record->GetOwnerDialog() : nullptr;
	// The caller receives a reference of its own and has to release it, as CloseDialogOfWindow
	// does.
	if (dialog)
		dialog->Retain();
	return dialog;
}

VQzDialog* FindDialogByWindowReference(sLONG inReference)
{
	return inReference != 0 ? GetDialogOfWindow(GetWindowByReference(inReference)) : nullptr;
}

void CloseAndReleaseDialog(VQzDialog** ioDialog, bool inKeepWindow)
{
	if (!ioDialog || !*ioDialog)
		return;
	// The caller's pointer is cleared before Close, so code reached while closing finds null there
	// and not a dialog about to be released.
	VQzDialog* dialog = *ioDialog;
	*ioDialog = nullptr;
	dialog->Close(inKeepWindow);
	dialog->Release();
}

void CloseDialogOfWindow(const VWindow* inWindow)
{
	VQzDialog* dialog = GetDialogOfWindow(inWindow);
	if (!dialog)
		return;
	dialog->Close(true);
	// Gives back only the reference taken by GetDialogOfWindow.
	dialog->Release();
}
