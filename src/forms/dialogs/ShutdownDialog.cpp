/*
 * Asks how the server is to be shut down and turns the dialog's fields into an options bag.
 * RunShutdownDialog runs the form with a delegate that fills in the variables when it is shown and
 * builds the bag in OnDialogAccepted. The caller's bag is written only after an acceptance.
 */
#include "forms/dialogs/ShutdownDialog.h"

#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/VQzDialog.h"

using namespace ulmo;

namespace {

constexpr const char kFormName[] = "ServerQuit";
constexpr sLONG kDefaultMinutes = 10;

} // namespace

VShutdownDialogDelegate::VShutdownDialogDelegate(sLONG inMinutes, sLONG inPreselection, const VString& inMessage)
	: fMinutes(inMinutes < 0 ? kDefaultMinutes : inMinutes)
	, fPreselection(inPreselection)
	, fMessage(inMessage)
{}

void VShutdownDialogDelegate::OnDialogShown(VQzDialog* inDialog)
{
	inDialog->SetLongVariable("vTime", fMinutes);
	if (!fMessage.IsEmpty())
		inDialog->SetTextVariable("vMessage", fMessage);
	// A preselection outside the enum falls to "rDisconnect", the choice with a delay.
	const char* preselected = fPreselection == kShutdownWhenAlone ? "rWaitForDisc" : fPreselection == kShutdownNow ? "rDisconnectNow" : "rDisconnect";
	inDialog->SetLongVariable(preselected, 1);
	inDialog->MarkVariablesChanged();
}

void VShutdownDialogDelegate::OnDialogAccepted(VQzDialog* inDialog)
{
	VValueBag options;
	BuildShutdownOptions(*inDialog, options);
	fOptions = options;
	fAccepted = true;
}

void VShutdownDialogDelegate::BuildShutdownOptions(const VQzDialog& inDialog, VValueBag& outOptions)
{
	// Emptied first, so no key of an earlier answer stays in the bag.
	outOptions = VValueBag();
	const VString message = inDialog.GetTextVariable("vMessage");
	if (inDialog.GetLongVariable("rWaitForDisc") != 0) {
		outOptions.SetString("message", message);
	} else if (inDialog.GetLongVariable("rWaitForDisc1") != 0) {
		outOptions.SetString("message", message);
		outOptions.SetString("option", VString("rWaitForDisc1"));
	} else if (inDialog.GetLongVariable("rDisconnect") != 0) {
		outOptions.SetString("message", message);
		// The field holds minutes and the bag seconds: 10 gives 600, while 0 or less gives 1.
		const sLONG minutes = inDialog.GetLongVariable("vTime");
		// No delay still leaves the clients a second.
		outOptions.SetLong("timeout", minutes > 0 ? minutes * 60 : 1);
	} else {
		outOptions.SetLong("timeout", 1);
	}
}

bool RunShutdownDialog(sLONG inMinutes, sLONG inPreselection, const VString& inMessage, VValueBag& outOptions)
{
	VShutdownDialogDelegate delegate(inMinutes, inPreselection, inMessage);
	if (!RunInternalDialog(VString(kFormName), delegate, nullptr) || !delegate.IsAccepted())
		return false;
	outOptions = delegate.GetOptions();
	return true;
}

bool AskShutdownOptions(const VString& inMessage, VValueBag& outOptions)
{
	// The 0 fills "vTime", so changing the choice to "rDisconnect" without entering a time gives a
	// timeout of 1.
	return RunShutdownDialog(0, kShutdownNow, inMessage, outOptions);
}
