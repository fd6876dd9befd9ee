#include "runtime/dialogs/Alerts.h"

#include "runtime/RuntimeHooks.h"
#include "runtime/dialogs/LockDialogs.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/memory/MemHandles.h"

#include "platform/base/VMessage.h"
#include "platform/base/VTask.h"

#include <cstdio>
#include <deque>
#include <mutex>

using namespace ulmo;

namespace {

std::mutex sSinkMutex;
AlertSink sSink;
QuestionAnswerer sAnswerer;
std::deque<bool> sQueuedAnswers;

// A text as shown: its reference (":xliff:Key", ":list,item") resolved through the
// application's localization, else the text itself.
VString ResolvedText(const VString& inText)
{
	VString text;
	VQzLocalizationManager* manager = GetApplicationLocalizationManager();
	if (!(manager && manager->ResolveReference(inText, nullptr, nullptr, text)))
		text = inText;
	return text;
}

// The text an alert shows: a list item's text, or its own text resolved. Sinks receive the
// record as it was made (a dialog resolves its references itself).
VString AlertText(const AlertRecord& inRecord)
{
	VString text;
	if (inRecord.fList != 0 && inRecord.fText.IsEmpty()) {
		GetListStringOrId(inRecord.fList, inRecord.fItem, text);
		return text;
	}
	if (!inRecord.fText.IsEmpty() || inRecord.fMessageKey.IsEmpty())
		return ResolvedText(inRecord.fText);
	// The already-edited alert: its keys' texts with what the object and its holder name.
	VRefPtr<VValueBag> none(inRecord.fObject ? nullptr : new VValueBag, false);
	const VValueBag& object = inRecord.fObject ? *inRecord.fObject : *none;
	text = FormatLockMessage(inRecord.fMessageKey, object, inRecord.fHolder.Get());
	if (!inRecord.fExplanationKey.IsEmpty()) {
		text.AppendString(VString(" "));
		text.AppendString(FormatLockMessage(inRecord.fExplanationKey, object, inRecord.fHolder.Get()));
	}
	return text;
}

AlertSink CurrentAlertSink()
{
	std::lock_guard<std::mutex> lock(sSinkMutex);
	return sSink;
}

// To the sink, else to the alert dialogs.
void DeliverAlert(const AlertRecord& inRecord)
{
	if (AlertSink sink = CurrentAlertSink()) {
		sink(inRecord);
		return;
	}
	AlertDialogsSlot().Get().ShowAlertText(AlertText(inRecord), inRecord.fWindow);
}

// A question with its answer as text: to the sink, else printed.
void ReportAnsweredQuestion(const VString& inTitle, const VString& inText, bool inAnswer)
{
	AlertRecord record;
	record.fText = inTitle;
	record.fText.AppendString(VString(" "));
	record.fText.AppendString(inText);
	record.fText.AppendString(VString(inAnswer ? " (answered yes)" : " (answered no)"));
	if (AlertSink sink = CurrentAlertSink())
		sink(record);
	else
		AlertDialogsSlot().GetFallback().ShowAlertText(record.fText, nullptr);
}

} // namespace

void VHeadlessAlertDialogs::ShowAlertText(const VString& inText, const void*) { std::fprintf(stderr, "alert: %s\n", inText.ToUTF8().c_str()); }

bool VHeadlessAlertDialogs::AskQuestion(const VString& inTitle, const VString& inText)
{
	ReportAnsweredQuestion(inTitle, inText, false);
	return false;
}

QZ_DEFINE_SERVICE_SLOT(IAlertDialogs, VHeadlessAlertDialogs, AlertDialogsSlot);

AlertSink SetAlertSink(AlertSink inSink)
{
	std::lock_guard<std::mutex> lock(sSinkMutex);
	std::swap(sSink, inSink);
	return inSink;
}

QuestionAnswerer SetQuestionAnswerer(QuestionAnswerer inAnswerer)
{
	std::lock_guard<std::mutex> lock(sSinkMutex);
	std::swap(sAnswerer, inAnswerer);
	return inAnswerer;
}

void QueueQuestionAnswer(bool inAnswer)
{
	std::lock_guard<std::mutex> lock(sSinkMutex);
	sQueuedAnswers.push_back(inAnswer);
}

bool AskYesNo(const VString& inTitle, const VString& inText)
{
	QuestionAnswerer answerer;
	bool queued = false;
	bool answer = false;
	{
		std::lock_guard<std::mutex> lock(sSinkMutex);
		answerer = sAnswerer;
		if (!sQueuedAnswers.empty()) {
			queued = true;
			answer = sQueuedAnswers.front();
			sQueuedAnswers.pop_front();
		}
	}
	if (queued) {
		ReportAnsweredQuestion(ResolvedText(inTitle), ResolvedText(inText), answer);
		return answer;
	}
	if (answerer)
		return answerer(inTitle, inText);
	if (!CurrentAlertSink() && AlertDialogsSlot().IsInstalled())
		return AlertDialogsSlot().Get().AskQuestion(ResolvedText(inTitle), ResolvedText(inText));
	ReportAnsweredQuestion(ResolvedText(inTitle), ResolvedText(inText), false);
	return false;
}

void ShowPlainAlert(const VString& inText, const void* inWindow)
{
	AlertRecord record;
	record.fText = inText;
	record.fWindow = inWindow;
	DeliverAlert(record);
}

void ShowAlertFromList(const void* inWindow, sLONG inList, sLONG inItem)
{
	AlertRecord record;
	record.fList = inList;
	record.fItem = inItem;
	record.fWindow = inWindow;
	DeliverAlert(record);
}

void ShowAlertFromListWithValue(const void* inWindow, sLONG inList, sLONG inItem, const VString& inValue)
{
	AlertRecord record;
	record.fList = inList;
	record.fItem = inItem;
	record.fWindow = inWindow;
	// Without its localized text the value still shows, after the item's reference.
	if (!GetListStringOrId(inList, inItem, record.fText) || record.fText.Find(VString("^")) == 0)
		record.fText.AppendString(VString(" ^"));
	record.fText.Exchange(VString("^"), inValue);
	DeliverAlert(record);
}

bool ShowAlreadyEditedAlert(const VValueBag* inObject, const VValueBag* inHolder, const VString& inMessageKey, const VString& inExplanationKey, const void* inWindow)
{
	AlertRecord record;
	record.fMessageKey = inMessageKey;
	record.fExplanationKey = inExplanationKey;
	record.fObject.Adopt(inObject ? inObject->Clone() : nullptr);
	record.fHolder.Adopt(inHolder ? inHolder->Clone() : nullptr);
	record.fWindow = inWindow;
	DeliverAlert(record);
	return true;
}

// Shows the stack alert in the task that executes it.
class VAlertStackMessage : public VMessage {
protected:
	void DoExecute() override { ShowPlainAlert(VString(kStackOverflowAlertText)); }
};

int16_t ShowStackOverflowAlert()
{
	VTask* current = VTask::GetCurrent();
	if (!current->IsDying()) {
		// A task of the main thread cannot wait for the main task: it would wait for itself.
		VTask* main = VTask::GetMain();
		if (current->IsCooperative() || !main) {
			ShowPlainAlert(VString(kStackOverflowAlertText));
		} else {
			VRefPtr<VMessage> message(new VAlertStackMessage, false);
			(void)message->SendTo(main);
		}
	}
	IRuntimeLanguage& language = GetRuntimeLanguage();
	language.SetLanguageErrorCode(language.GetCurrentDatabaseContext(), kErrorStackOverflow);
	LastMemError = kErrorStackOverflow;
	return kErrorStackOverflow;
}
