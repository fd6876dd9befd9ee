#include "web/auth/VHTTPAuthenticationDialog.h"

#include "forms/dialogs/VQzDialog.h"
#include "platform/base/VMessage.h"
#include "platform/base/VTask.h"
#include "platform/wire/client/VAuthInfos.h"
#include "runtime/tasks/VQzTask.h"

using namespace ulmo;

namespace {

constexpr const char* kFormName = "HTTPAuthentication";
constexpr sLONG kDialogWindowType = 1;

} // namespace

VHTTPAuthenticationDialog::VHTTPAuthenticationDialog(const VString& inRealm, const VString& inDomain)
	: fRealm(inRealm)
	, fDomain(inDomain)
{
}

bool VHTTPAuthenticationDialog::Run(VWindow* inParent)
{
	VTask* current = VTask::GetCurrent();
	if (current->GetTaskStyle() != eTaskStylePreemptive || current->IsMain())
		return Open(inParent, true) && fAccepted;
	fClosed.Reset();
	VRefPtr<VTask> main(VTask::GetMain());
	VError err = 0;
	bool opened = VMethodCallMessage<VHTTPAuthenticationDialog, bool, VWindow*, bool>::Call(main.Get(), this, &VHTTPAuthenticationDialog::Open, inParent, false, &err);
	if (err == 0 && opened)
		fClosed.Lock();
	return fAccepted;
}

bool VHTTPAuthenticationDialog::Open(VWindow* inParent, bool inModal)
{
	VQzTask* process = GetCurrentProcessContext();
	VDBLanguageContext* context = process ? process->GetLanguageContext() : nullptr;
	VRefPtr<VQzDialog> dialog(context ? OpenInternalDialogInContext(context, VString(kFormName), this, false) : nullptr, false);
	if (!dialog)
		return false;
	bool shown = inParent ? dialog->OpenWithParent(kDialogWindowType, inParent, 0) : dialog->OpenDefault(kDialogWindowType, 0);
	if (!shown)
		return false;
	if (inModal) {
		dialog->RunModal();
		dialog->Close(false);
	}
	return true;
}

void VHTTPAuthenticationDialog::OnDialogCreated(VQzDialog* inDialog)
{
	inDialog->SetTextVariable("vusername", fUserName);
	inDialog->SetTextVariable("vpassword", fPassword);
	inDialog->SetTextVariable("vrealm", fRealm);
	inDialog->SetTextVariable("vdomain", fDomain);
}

bool VHTTPAuthenticationDialog::CanAccept(VQzDialog* inDialog)
{
	fUserName = inDialog->GetTextVariable("vusername");
	return !fUserName.IsEmpty();
}

void VHTTPAuthenticationDialog::OnDialogClosed(VQzDialog* inDialog)
{
	fAccepted = inDialog->IsAccepted();
	if (fAccepted) {
		fUserName = inDialog->GetTextVariable("vusername");
		fPassword = inDialog->GetTextVariable("vpassword");
	}
	inDialog->DetachDelegate();
	fClosed.Unlock();
}

bool AskHTTPCredentials(VAuthInfos& ioInfos, void* inParent)
{
	VHTTPAuthenticationDialog dialog(ioInfos.GetRealm(), ioInfos.GetDomain());
	if (!dialog.Run(static_cast<VWindow*>(inParent)))
		return false;
	ioInfos.SetUserName(dialog.GetUserName());
	ioInfos.SetPassword(dialog.GetPassword());
	return true;
}
