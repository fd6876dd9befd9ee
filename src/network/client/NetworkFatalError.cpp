/*
 * Turns a critical network failure into one question for the user: open the database again or
 * quit. VNetworkFailureWatch hears the failure signal and passes the last failure to
 * ShowCriticalNetError, which runs the dialog or, when it cannot be shown, asks the application to
 * quit. The dialog's delegate lives on the stack of the call that runs it, and pointers under one
 * mutex let later failures reach it to replace its text.
 */
#include "network/client/NetworkFatalError.h"

#include "database/application/ApplicationEvents.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"
#include "network/client/NetworkLog.h"
#include "network/client/VQzClientRequest.h"
#include "platform/base/ILocalizer.h"
#include "platform/base/VErrorBase.h"
#include "platform/panes/VPaneEvent.h"
#include "runtime/dialogs/StandardDialogs.h"
#include "runtime/errors/ErrorMessages.h"
#include "runtime/errors/VErrorQz.h"

#include <mutex>

using namespace ulmo;

namespace {

constexpr sLONG kLostConnectionError = -10002;

// The dialog that shows now, with its controller; one at a time.
std::mutex sShownMutex;
VNetworkFatalErrorDelegate* sShownDelegate = nullptr;
VQzDialog* sShownDialog = nullptr;

VString TextOfError(sLONG inErrorNumber, OsType inComponent)
{
	VString text;
	ILocalizer* localizer = VErrorBase::GetLocalizer(inComponent);
	// The tests run left to right, so a null localizer is never called; one that succeeds with an
	// empty text counts as a failure too.
	if (!localizer || !localizer->LocalizeErrorMessage(MakeVError(inComponent, inErrorNumber), text) || text.IsEmpty())
		(void)GetLanguageErrorText(kLostConnectionError, text);
	return text;
}

} // namespace

void VNetworkFatalErrorDelegate::SetText(VQzDialog* inDialog, const VString& inText)
{
	fText = inText;
	// Null from the delegate's registration until OnDialogShown: the text is then only stored, and
	// OnDialogShown puts it in the dialog.
	if (inDialog)
		inDialog->SetTextVariable("mess0", fText);
}

void VNetworkFatalErrorDelegate::OnDialogShown(VQzDialog* inDialog)
{
	inDialog->SetSaveGeometryOnClose(false);
	inDialog->SetTextVariable("mess0", fText);
	std::lock_guard<std::mutex> lock(sShownMutex);
	fDialog = inDialog;
	sShownDialog = inDialog;
}

void VNetworkFatalErrorDelegate::OnDialogClosed(VQzDialog*)
{
	std::lock_guard<std::mutex> lock(sShownMutex);
	fDialog = nullptr;
	// A failure that comes between the close and the end of RunInternalDialog now finds no dialog
	// to write to.
	sShownDialog = nullptr;
}

void VNetworkFatalErrorDelegate::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	if (inObject && inEvent.fType == kMouseUpEvent)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void VNetworkFatalErrorDelegate::OnObjectCommand(VQzDialog* inDialog, VFormObject*, const VString& inObjectName)
{
	IApplicationEvents& application = ApplicationEventsSlot().Get();
	if (inObjectName == VString("bretry")) {
		// The database the application opened, opened again from its start-up parameters.
		auto* host = dynamic_cast<VQzDatabase_application_impl*>(VQzDatabase::GetHostDatabase());
		// A null host, a host of another class (the cast gives null) or missing parameters leave
		// this null, and Retry then quits.
		VRefPtr<VDatabaseStartupParameters> reopen(host && host->GetStartupParameters() ? host->GetStartupParameters()->CopyForReopen() : nullptr, false);
		if (reopen)
			application.RequestReopen(*reopen);
		else
			application.RequestQuit();
		inDialog->Cancel();
	} else if (inObjectName == VString("bquit")) {
		application.RequestQuit();
		inDialog->Cancel();
	}
}

bool ShowNetworkFatalErrorDialog(sLONG inErrorNumber, OsType inComponent)
{
	// The dialogs are there for runs someone answers (a display or a control channel).
	if (!StandardDialogsSlot().IsInstalled())
		return false;
	const VString text = TextOfError(inErrorNumber, inComponent);
	{
		std::lock_guard<std::mutex> lock(sShownMutex);
		if (sShownDelegate) {
			// The lock is held during the call because the delegate is a local of the first
			// caller, which must take the same lock to clear the pointer before it returns.
			sShownDelegate->SetText(sShownDialog, text);
			return true;
		}
	}
	VNetworkFatalErrorDelegate delegate(text);
	{
		// Released before the dialog runs: OnDialogShown and OnDialogClosed lock this mutex, which
		// is not recursive.
		std::lock_guard<std::mutex> lock(sShownMutex);
		sShownDelegate = &delegate;
	}
	const bool shown = RunInternalDialog(VString("alertrequest"), delegate, nullptr);
	std::lock_guard<std::mutex> lock(sShownMutex);
	sShownDelegate = nullptr;
	sShownDialog = nullptr;
	return shown;
}

VNetworkFailureWatch::VNetworkFailureWatch()
{
	NetworkFailureSignal().Connect(this, nullptr, [this] { OnFailure(); });
}

VNetworkFailureWatch::~VNetworkFailureWatch()
{
	// The connected lambda holds this object's address, so the connection must end with the
	// object.
	NetworkFailureSignal().Disconnect(this);
}

void VNetworkFailureWatch::OnFailure()
{
	ShowCriticalNetError(GetLastNetworkFailure());
}

void ShowCriticalNetError(VError inError)
{
	LogNetworkEvent(6, "Qz controller task, critical net error signal", inError);
	if (ApplicationEventsSlot().Get().IsApplicationQuitting())
		return;
	const sLONG number = LanguageErrorNumberOf(inError);
	if (!ShowNetworkFatalErrorDialog(number != 0 ? number : kLostConnectionError, kCOMPONENT_QZRT)) {
		LogNetworkEvent(6, "Qz client, the server is lost and no one can be asked: the application quits", inError);
		ApplicationEventsSlot().Get().RequestQuit();
	}
}
