#include "forms/dialogs/LockDialog.h"

#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"

#include "platform/base/VJSONValue.h"
#include "platform/base/VSystem.h"
#include "platform/panes/VPaneEvent.h"

using namespace ulmo;

namespace {

constexpr sLONG kRetryTicks = 60; // a second

} // namespace

VLockDialogDelegate::VLockDialogDelegate(const VString& inMessage, const VString& inExplanation, bool inShowRetry, bool inRetryByItself, const LockRetry& inRetry)
	: fMessage(inMessage)
	, fExplanation(inExplanation)
	, fShowRetry(inShowRetry)
	, fRetryByItself(inRetryByItself)
	, fRetry(inRetry)
{}

void VLockDialogDelegate::OnDialogShown(VQzDialog* inDialog)
{
	inDialog->SetSaveGeometryOnClose(false);
	inDialog->SetTextVariable("mess0", fMessage);
	inDialog->SetTextVariable("mess1", fExplanation);
	inDialog->SetObjectsVisible("bRetry", false, fShowRetry);
	if (fRetryByItself)
		inDialog->SetIdlePeriod(kRetryTicks, VSystem::GetCurrentTicks());
}

void VLockDialogDelegate::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	// A click on Retry; the mouse passing over it does nothing.
	if (fShowRetry && inObject && inEvent.fType != kMouseMovedEvent && inObject->GetName() == VString("bRetry"))
		Retry(inDialog);
}

void VLockDialogDelegate::OnIdleTick(VQzDialog* inDialog)
{
	if (fRetryByItself)
		Retry(inDialog);
}

void VLockDialogDelegate::Retry(VQzDialog* inDialog)
{
	if (fGranted || !fRetry)
		return;
	VRefPtr<VValueBag> holder;
	fGranted = fRetry(holder);
	if (fGranted)
		inDialog->Accept();
}

bool VInternalLockDialogs::RunLockDialog(const VValueBag& inRequest, const VValueBag* inHolder, const VString& inFirstKey, const VString& inSecondKey, bool inShowRetry, bool inRetryByItself, const LockRetry& inRetry)
{
	VLockDialogDelegate delegate(FormatLockMessage(inFirstKey, inRequest, inHolder), FormatLockMessage(inSecondKey, inRequest, inHolder), inShowRetry, inRetryByItself, inRetry);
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
	return delegate.IsAccepted();
}
