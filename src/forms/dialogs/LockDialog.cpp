/*
 * Shows a lock message and can keep retrying until the lock is granted. Inside a cooperative
 * process the dialog is opened in the loop and the caller drives it with Step; otherwise
 * RunInternalDialog runs it and the delegate works from callbacks. Either way a click on bRetry or
 * an idle tick leads to Retry, which accepts the dialog once the lock is obtained. The cache alert
 * at the end is a separate question.
 */
#include "forms/dialogs/LockDialog.h"

#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/LoopFedDialogs.h"
#include "runtime/tasks/VQzTask.h"
#include "forms/objects/VFormObject.h"

#include "platform/base/VJSONValue.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "platform/panes/VPaneEvent.h"

#include <memory>
#include <utility>

using namespace ulmo;

namespace {

constexpr sLONG kRetryTicks = 60; // a second
constexpr sLONG kModalDialogType = 1;

} // namespace

VQzUserLockDelegate::VQzUserLockDelegate(const VValueBag& inRequest)
	: fRequest(const_cast<VValueBag*>(&inRequest))
{}

VQzUserLockDelegate::~VQzUserLockDelegate()
{
	// The member is emptied first, so a callback during closing finds no adopted dialog. A dialog
	// still running in the loop is ended there before it is closed and released. On the
	// RunInternalDialog path none was adopted, and nothing is closed here.
	VQzDialog* dialog = std::exchange(fDialog, nullptr);
	if (!dialog)
		return;
	if (IsDialogRunningInLoop(*dialog))
		EndDialogInLoop(*dialog, false);
	CloseAndReleaseDialog(&dialog, false);
}

void VQzUserLockDelegate::SetRetry(const LockRetry& inRetry, bool inRetryByItself)
{
	fRetry = inRetry;
	fRetryByItself = inRetryByItself;
	// On the loop path the dialog is opened before this call, so OnDialogShown could not yet know
	// of the timed retry and the period is set here. On the other path fDialog is null and
	// OnDialogShown sets it.
	if (fDialog && fRetryByItself)
		fDialog->SetIdlePeriod(kRetryTicks, VSystem::GetCurrentTicks());
}

bool VQzUserLockDelegate::Step()
{
	// The result means "call again": it is false without a dialog, when the step fails, once the
	// lock is granted, or when the dialog has left the loop.
	if (!fDialog || !fDialog->RunOneStep())
		return false;
	return !fGranted && IsDialogRunningInLoop(*fDialog);
}

void VQzUserLockDelegate::OnDialogShown(VQzDialog* inDialog)
{
	inDialog->SetSaveGeometryOnClose(false);
	// The texts are copied to the form only here, so SetTexts has to come before the dialog is
	// shown.
	inDialog->SetTextVariable("mess0", fMessage);
	inDialog->SetTextVariable("mess1", fExplanation);
	inDialog->SetObjectsVisible("bRetry", false, fShowRetry);
	if (fRetryByItself)
		inDialog->SetIdlePeriod(kRetryTicks, VSystem::GetCurrentTicks());
}

void VQzUserLockDelegate::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	// A click; the mouse passing over the object does nothing.
	if (inObject && inEvent.fType != kMouseMovedEvent)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void VQzUserLockDelegate::OnObjectCommand(VQzDialog* inDialog, VFormObject*, const VString& inObjectName)
{
	if (inObjectName != VString("bRetry"))
		return;
	// From now on every pass tries again.
	if (!std::exchange(fRetryRequested, true) && !fRetryByItself)
		inDialog->SetIdlePeriod(-1, VSystem::GetCurrentTicks());
	// Each click tries at once, but only the first can change the idle period, and not when the
	// timed retry already set it to 60 ticks.
	Retry(inDialog);
}

void VQzUserLockDelegate::OnIdleTick(VQzDialog* inDialog)
{
	if (fRetryByItself || fRetryRequested)
		Retry(inDialog);
}

void VQzUserLockDelegate::Retry(VQzDialog* inDialog)
{
	// After a grant the callback is not called again, so the same lock is not requested twice. An
	// empty callback, as before SetRetry, makes this do nothing.
	if (fGranted || !fRetry)
		return;
	// The callback requires a holder to fill, but it is dropped here: the messages keep the holder
	// known at opening.
	VRefPtr<VValueBag> holder;
	fGranted = fRetry(holder);
	if (fGranted)
		inDialog->Accept();
}

// On success the caller owns the returned delegate, and deleting it closes the dialog. Null means
// there was no usable language context or the dialog could not be opened and started.
VQzUserLockDelegate* ShowLockDialog(const VValueBag& inRequest, const VValueBag* inHolder, const VString* inFirstKey, const VString* inSecondKey, VWindow* inParent, bool inShowRetry)
{
	VQzTask* process = GetCurrentCooperativeProcess();
	VDBLanguageContext* context = process && !VTask::GetCurrent()->IsDying() ? process->GetLanguageContext() : nullptr;
	if (!context)
		return nullptr;
	auto delegate = std::make_unique<VQzUserLockDelegate>(inRequest);
	VQzDialog* dialog = OpenInternalDialogInContext(context, VString("alreadyedit"), delegate.get(), true);
	if (!dialog)
		return nullptr;
	// Adopted before anything else can fail, so that the early return below closes the dialog
	// through the delegate's destructor.
	delegate->AdoptDialog(dialog);
	delegate->SetTexts(FormatLockMessage(inFirstKey ? *inFirstKey : VString(), inRequest, inHolder), FormatLockMessage(inSecondKey ? *inSecondKey : VString(), inRequest, inHolder), inShowRetry);
	const bool shown = inParent ? dialog->OpenWithParent(kModalDialogType, inParent, 0) : dialog->OpenDefault(kModalDialogType, 0);
	if (!shown || !StartDialogInLoop(*dialog))
		return nullptr; // the controller closes what opened
	return delegate.release();
}

bool VInternalLockDialogs::RunLockDialog(const VValueBag& inRequest, const VValueBag* inHolder, const VString& inFirstKey, const VString& inSecondKey, bool inShowRetry, bool inRetryByItself, const LockRetry& inRetry)
{
	// A process of the main task feeds the dialog from its own loop; any other caller has it
	// run on the main task while it waits.
	if (std::unique_ptr<VQzUserLockDelegate> shown{ ShowLockDialog(inRequest, inHolder, &inFirstKey, &inSecondKey, nullptr, inShowRetry) }) {
		shown->SetRetry(inRetry, inRetryByItself);
		// Each Step is one pass of the dialog. The grant is read before the unique_ptr destroys
		// the delegate and closes the dialog.
		while (shown->Step()) {
		}
		return shown->IsGranted();
	}
	VQzUserLockDelegate delegate(inRequest);
	// Retry and texts are set first because RunInternalDialog returns only after the dialog has
	// ended.
	delegate.SetRetry(inRetry, inRetryByItself);
	delegate.SetTexts(FormatLockMessage(inFirstKey, inRequest, inHolder), FormatLockMessage(inSecondKey, inRequest, inHolder), inShowRetry);
	// False means the dialog was not run, so the fallback answers, with no retry to offer. A
	// dialog that ran and was closed without a grant gives false through IsGranted.
	if (!RunInternalDialog(VString("alreadyedit"), delegate, nullptr))
		return LockDialogsSlot().GetFallback().RunLockDialog(inRequest, inHolder, inFirstKey, inSecondKey, false, false, LockRetry());
	return delegate.IsGranted();
}

bool VInternalCacheAlert::ShowCacheAlert(uLONG8 inBestMiB, uLONG8 inObtainedMiB)
{
	VRefPtr<VJSONObject> variables(new VJSONObject, false);
	(void)variables->SetProperty(VString("bestcachesize"), VJSONValue(Real(inBestMiB)));
	(void)variables->SetProperty(VString("realcache"), VJSONValue(Real(inObtainedMiB)));
	VStandardDialogDelegate delegate(VString("CacheAlert"), variables.Get());
	// No form to show: the headless answer.
	if (!RunInternalDialog(delegate.GetFormName(), delegate, nullptr))
		return CacheAlertSlot().GetFallback().ShowCacheAlert(inBestMiB, inObtainedMiB);
	// Reached only when the dialog ran, so false here is the user's answer and not a missing form.
	return delegate.IsAccepted();
}
