#include "runtime/dialogs/LockDialogs.h"

#include "runtime/dialogs/Alerts.h"
#include "runtime/localization/VQzLocalizationManager.h"

using namespace ulmo;

bool VHeadlessLockDialogs::RunLockDialog(const VValueBag& inRequest, const VValueBag* inHolder, const VString& inFirstKey, const VString& inSecondKey, bool, bool, const LockRetry&)
{
	(void)ShowAlreadyEditedAlert(&inRequest, inHolder, inFirstKey, inSecondKey, nullptr);
	return false;
}

QZ_DEFINE_SERVICE_SLOT(ILockDialogs, VHeadlessLockDialogs, LockDialogsSlot);

VString FormatLockMessage(const VString& inKey, const VValueBag& inRequest, const VValueBag* inHolder)
{
	VString text;
	if (!LocalizeXliffKey(inKey, text))
		text = inKey;
	text.Format(inRequest);
	if (inHolder)
		text.Format(*inHolder);
	return text;
}
