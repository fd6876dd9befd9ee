#include "runtime/dialogs/Alerts.h"

#include <cstdio>
#include <mutex>

using namespace ulmo;

namespace {

std::mutex sSinkMutex;
AlertSink sSink;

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
	if (inRecord.fList != 0)
		std::fprintf(stderr, "alert: list %d item %d\n", int(inRecord.fList), int(inRecord.fItem));
	else if (!inRecord.fText.IsEmpty())
		std::fprintf(stderr, "alert: %s\n", inRecord.fText.ToUTF8().c_str());
	else
		std::fprintf(stderr, "alert: %s\n", inRecord.fMessageKey.ToUTF8().c_str());
}

}	// namespace

AlertSink SetAlertSink(AlertSink inSink)
{
	std::lock_guard<std::mutex> lock(sSinkMutex);
	std::swap(sSink, inSink);
	return inSink;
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
