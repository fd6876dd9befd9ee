#include "runtime/dialogs/Alerts.h"

#include "runtime/localization/VQzLocalizationManager.h"

#include <cstdio>
#include <mutex>

using namespace ulmo;

namespace {

std::mutex sSinkMutex;
AlertSink sSink;
QuestionAnswerer sAnswerer;

// The text an alert shows: a list item's text, or a plain text with its reference (":xliff:Key",
// ":list,item") resolved through the application's localization.
VString AlertText(const AlertRecord& inRecord)
{
	VString text;
	if (inRecord.fList != 0) {
		GetListStringOrId(inRecord.fList, inRecord.fItem, text);
		return text;
	}
	const VString& source = inRecord.fText.IsEmpty() ? inRecord.fMessageKey : inRecord.fText;
	VQzLocalizationManager* manager = GetApplicationLocalizationManager();
	if (!(manager && manager->ResolveReference(source, nullptr, nullptr, text)))
		text = source;
	return text;
}

void Deliver(const AlertRecord& inRecord)
{
	AlertSink sink;
	{
		std::lock_guard<std::mutex> lock(sSinkMutex);
		sink = sSink;
	}
	if (sink) {
		sink(inRecord);
		return;
	}
	std::fprintf(stderr, "alert: %s\n", AlertText(inRecord).ToUTF8().c_str());
}

} // namespace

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

bool AskYesNo(const VString& inTitle, const VString& inText)
{
	QuestionAnswerer answerer;
	{
		std::lock_guard<std::mutex> lock(sSinkMutex);
		answerer = sAnswerer;
	}
	if (answerer)
		return answerer(inTitle, inText);
	AlertRecord record;
	record.fText = inTitle;
	record.fText.AppendString(VString(" "));
	record.fText.AppendString(inText);
	record.fText.AppendString(VString(" (answered no)"));
	Deliver(record);
	return false;
}

void ShowPlainAlert(const VString& inText)
{
	AlertRecord record;
	record.fText = inText;
	Deliver(record);
}

void ShowAlertFromList(const void* inWindow, sLONG inList, sLONG inItem)
{
	AlertRecord record;
	record.fList = inList;
	record.fItem = inItem;
	record.fWindow = inWindow;
	Deliver(record);
}

bool ShowAlreadyEditedAlert(const VValueBag* inObject, const VValueBag* inHolder, const VString& inMessageKey, const VString& inExplanationKey, const void* inWindow)
{
	AlertRecord record;
	record.fMessageKey = inMessageKey;
	record.fExplanationKey = inExplanationKey;
	record.fObject.Adopt(inObject ? inObject->Clone() : nullptr);
	record.fHolder.Adopt(inHolder ? inHolder->Clone() : nullptr);
	record.fWindow = inWindow;
	Deliver(record);
	return true;
}
