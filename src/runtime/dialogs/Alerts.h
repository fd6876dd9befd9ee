#pragma once

// Alerts and yes/no questions of the runtime as the lower areas raise them. An installed sink
// (tests install one) receives every alert as it was made; without one, alerts and questions go
// to the alert dialogs: the forms area installs the internal dialogs in runs that someone can
// answer (a display or a control channel), and headless runs print them on standard error.

#include "runtime/ServiceSlot.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"

#include <cstdint>
#include <functional>

struct AlertRecord {
	ulmo::sLONG fList = 0; // localized string list and item, for alerts from a list
	ulmo::sLONG fItem = 0;
	ulmo::VString fText; // for a plain alert
	ulmo::VString fMessageKey; // for the already-edited alert
	ulmo::VString fExplanationKey;
	ulmo::VRefPtr<ulmo::VValueBag> fObject;
	ulmo::VRefPtr<ulmo::VValueBag> fHolder;
	const void* fWindow = nullptr;
};

using AlertSink = std::function<void(const AlertRecord&)>;
// Answers a yes/no question (title, text); none installed: no one can answer.
using QuestionAnswerer = std::function<bool(const ulmo::VString& inTitle, const ulmo::VString& inText)>;
// Answers the sink that was installed before.
AlertSink SetAlertSink(AlertSink inSink);

// How an alert's text and a question are shown to the user.
class IAlertDialogs {
public:
	// Over the window the alert names (null, or a window that is gone: none); returns once the
	// alert is dismissed.
	virtual void ShowAlertText(const ulmo::VString& inText, const void* inWindow) = 0;
	// True when answered yes. An empty title keeps the dialog's own.
	virtual bool AskQuestion(const ulmo::VString& inTitle, const ulmo::VString& inText) = 0;

protected:
	~IAlertDialogs() = default;
};

// Headless: "alert: " and the text on standard error; a question is printed answered no.
class VHeadlessAlertDialogs : public IAlertDialogs {
public:
	void ShowAlertText(const ulmo::VString& inText, const void* inWindow) override;
	bool AskQuestion(const ulmo::VString& inTitle, const ulmo::VString& inText) override;
};

VServiceSlot<IAlertDialogs>& AlertDialogsSlot();

// Answers the answerer that was installed before.
QuestionAnswerer SetQuestionAnswerer(QuestionAnswerer inAnswerer);
// A yes/no question. A queued answer is taken first; else the answerer answers; else, without
// a sink, the installed alert dialogs ask it. Otherwise the answer is no. A question not asked
// through the dialogs goes to the sink (or standard error) followed by " (answered yes)" or
// " (answered no)".
bool AskYesNo(const ulmo::VString& inTitle, const ulmo::VString& inText);
// The answer to the next question asked (the control channel's and the tools' "answer").
void QueueQuestionAnswer(bool inAnswer);

// A plain alert showing the text as it stands.
void ShowPlainAlert(const ulmo::VString& inText, const void* inWindow = nullptr);
// The alert with item inItem of the localized string list inList.
void ShowAlertFromList(const void* inWindow, ulmo::sLONG inList, ulmo::sLONG inItem);
// The same alert with each "^" of the item's text replaced by inValue (fText holds the text
// as shown).
void ShowAlertFromListWithValue(const void* inWindow, ulmo::sLONG inList, ulmo::sLONG inItem, const ulmo::VString& inValue);
// "Already edited": the object ("object_name") is being edited by the holder. Runs to its
// end before it returns; true when it was shown.
bool ShowAlreadyEditedAlert(const ulmo::VValueBag* inObject, const ulmo::VValueBag* inHolder, const ulmo::VString& inMessageKey, const ulmo::VString& inExplanationKey, const void* inWindow);

// The stack alert's text.
inline constexpr const char* kStackOverflowAlertText = "Not enough stack space to complete the current method.";
// Not enough stack to go on: the plain stack alert, shown on the main task (a preemptive caller
// waits for it there; a caller on the main task's thread shows it itself), none for a dying
// task. The current language error code and LastMemError become -9996; answers -9996.
int16_t ShowStackOverflowAlert();
