#pragma once

// Alerts of the runtime as the database layer raises them. Until the internal dialog
// engine shows them, every alert goes to the installed sink (tests install one), or to
// the standard error stream when there is none.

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

// Answers the answerer that was installed before.
QuestionAnswerer SetQuestionAnswerer(QuestionAnswerer inAnswerer);
// A yes/no question. A queued answer is taken first; else the answerer answers; with no one
// to answer, the answer is no. Without an answerer the question goes to the alert sink
// followed by " (answered yes)" or " (answered no)".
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
