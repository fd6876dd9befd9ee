#pragma once

// The server's shutdown dialog ("ServerQuit"): when the server stops (once its clients have
// left, after a delay, now) and the message its clients are told. Its answer is an options
// bag as a shutdown request carries it: "message", "timeout" (seconds) and "option".

#include "forms/dialogs/IQzDialogDelegate.h"

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/base/VValueBag.h"

// The choice the dialog opens with.
enum EShutdownPreselection : ulmo::sLONG { kShutdownAfterDelay = 0, kShutdownWhenAlone = 1, kShutdownNow = 2 };

class VShutdownDialogDelegate : public IQzDialogDelegate {
public:
	// inMinutes below 0 shows 10; an empty message leaves the field empty.
	VShutdownDialogDelegate(ulmo::sLONG inMinutes, ulmo::sLONG inPreselection, const ulmo::VString& inMessage);

	void OnDialogShown(VQzDialog* inDialog) override;
	void OnDialogAccepted(VQzDialog* inDialog) override;

	bool IsAccepted() const { return fAccepted; }
	// The last answer; empty until accepted.
	const ulmo::VValueBag& GetOptions() const { return fOptions; }

	// The answer of a dialog whose radio buttons and fields hold these values: the first set of
	// "rWaitForDisc", "rWaitForDisc1" and "rDisconnect" decides; none set is "timeout" 1.
	static void BuildShutdownOptions(const VQzDialog& inDialog, ulmo::VValueBag& outOptions);

private:
	ulmo::sLONG fMinutes;
	ulmo::sLONG fPreselection;
	ulmo::VString fMessage;
	bool fAccepted = false;
	ulmo::VValueBag fOptions;
};

// Runs "ServerQuit" in the current process until it is closed; true with its options when it
// was accepted.
bool RunShutdownDialog(ulmo::sLONG inMinutes, ulmo::sLONG inPreselection, const ulmo::VString& inMessage, ulmo::VValueBag& outOptions);
// The dialog as the monitor's commands ask it: no delay, disconnecting now preselected.
bool AskShutdownOptions(const ulmo::VString& inMessage, ulmo::VValueBag& outOptions);
