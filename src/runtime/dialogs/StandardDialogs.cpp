/*
 * Answers the program's dialogs when there is no screen: each text goes to ShowPlainAlert, and a
 * question is refused with a note of that behind its message.
 */
#include "runtime/dialogs/StandardDialogs.h"

#include "runtime/dialogs/Alerts.h"

using namespace ulmo;

void VHeadlessStandardDialogs::ShowAlertWithButtonTitle(const VString& inText, const VString&) { ShowPlainAlert(inText); }

bool VHeadlessStandardDialogs::ShowConfirmDialogWithTitles(const VString& inText, const VString&, const VString&)
{
	VString text = inText;
	text.AppendString(VString(" (answered no)"));
	ShowPlainAlert(text);
	return false;
}

// ioText is never written, so the caller keeps the text it passed in.
bool VHeadlessStandardDialogs::RequestTextDialog(const VString& inMessage, VString&, const VString&, const VString&)
{
	VString text = inMessage;
	text.AppendString(VString(" (no answer)"));
	ShowPlainAlert(text);
	return false;
}

QZ_DEFINE_SERVICE_SLOT(IStandardDialogs, VHeadlessStandardDialogs, StandardDialogsSlot);
