/*
 * Gives printing what it needs from the runtime: process numbers and names, interruptible waiting,
 * progress, localized texts, trace logging and previews. One object without fields serves every
 * caller, so each method looks up the current process, logger or preview manager at the time of
 * the call. What must last between opening and closing a preview is held by the preview manager.
 */
#include "printing/VPrintPreviewMgr.h"
#include "printing/VQzPrintManager_Legacy.h"

#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/progress/VQzProgressIndicator.h"
#include "runtime/tasks/VQzTask.h"

#include "platform/base/ILogger.h"
#include "platform/base/VProcess.h"
#include "platform/base/VTask.h"

#include <algorithm>

using namespace ulmo;

namespace {

// The progress dialog's option: placed at the top left, as the printing progress is.
constexpr sLONG kPrintProgressFlags = kProgressTopLeft;
// Milliseconds: the longest sleep between two checks for a stop.
constexpr sLONG kSleepSlice = 100;

class VRuntimePrintingProcesses : public IPrintingProcesses {
public:
	sLONG GetCurrentNumber() const override
	{
		VQzTask* process = GetCurrentProcessContext();
		return process ? process->GetNumber() : 0;
	}

	VString GetName(sLONG inNumber) const override
	{
		VString name;
		GetProcessName(inNumber, name);
		return name;
	}

	// False means the wait was cut short or a stop is due at its end. 250 ms are slept as 100, 100
	// and 50, with a check before each slice and one after the last; for 0 or less nothing is
	// slept, but the check is still made.
	bool Sleep(sLONG inMilliseconds) override
	{
		// In slices, so that a dying process or the quit does not wait the whole time.
		for (sLONG slept = 0; slept < inMilliseconds; slept += kSleepSlice) {
			if (IsToStop())
				return false;
			VTask::Sleep(std::min(kSleepSlice, inMilliseconds - slept));
		}
		return !IsToStop();
	}

	VRefPtr<VProgressIndicator> CreateProgress(const VString& inTitle) override
	{
		VQzProgressIndicator* indicator = CreateProgressIndicator(0, kPrintProgressFlags);
		if (!indicator)
			return nullptr;
		indicator->SetTitle(inTitle);
		return VRefPtr<VProgressIndicator>(indicator, false);
	}

	// A key without a translation, or with an empty one, comes back as its own text, so a label is
	// not left blank.
	VString Localize(const char* inKey) const override
	{
		VString text;
		if (!LocalizeXliffKeyC(inKey, text) || text.IsEmpty())
			text = inKey;
		return text;
	}

	VString GetListString(sLONG inList, sLONG inItem) const override
	{
		VString text;
		(void)GetListStringOrDefault(inList, inItem, text, "");
		return text;
	}

	// The logger is asked for its level before the entry is built, so a switched-off trace costs
	// neither a bag nor a sequence number.
	void LogPageRange(const VString& inMessage) override
	{
		VProcess* process = VProcess::Get();
		VRefPtr<ILogger> logger = process ? process->GetLogger() : nullptr;
		if (!logger || !logger->ShouldLog(EML_Trace))
			return;
		VRefPtr<VValueBag> entry(new VValueBag, false);
		entry->SetString(ILoggerBagKeys::message, inMessage);
		entry->SetLong(ILoggerBagKeys::level, EML_Trace);
		entry->SetString(ILoggerBagKeys::source, VString("test_PageRange"));
		entry->SetLong(ILoggerBagKeys::task_id, VTask::GetCurrentID());
		entry->SetLong8(ILoggerBagKeys::sequence_number, ILogger::GetSequenceNumber());
		logger->Log(*entry);
	}

	VString OpenPreviewDocument(const VString& inDocumentName) override
	{
		VString path;
		(void)GetPrintPreviewMgr().OpenPreviewDocument(inDocumentName, path);
		return path;
	}

	void ClosePreviewDocument(bool inShow) override { GetPrintPreviewMgr().ClosePreviewDocument(inShow); }

private:
	// Without a process object only the task's own dying state counts.
	static bool IsToStop()
	{
		VProcess* process = VProcess::Get();
		return VTask::GetCurrent()->IsDying() || (process && process->IsQuitting());
	}
};

} // namespace

IPrintingProcesses& GetRuntimePrintingProcesses()
{
	static VRuntimePrintingProcesses sProcesses;
	return sProcesses;
}
