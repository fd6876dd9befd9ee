/*
 * Runs the progress display of a report pass through one indicator at a time. BeginProgress
 * obtains the indicator from a maker shared by all runs and opens a session on it, Progress and
 * IsInterrupted pass the user's wish to stop back to the pass, and EndProgress or the destructor
 * closes the session. Without an indicator a pass simply runs on uninterrupted.
 */
#include "printing/quickreport/VQRRunProgress.h"

#include "printing/quickreport/VQRTypes.h"
#include "runtime/progress/VQzProgressIndicator.h"
#include "runtime/tasks/VQzTask.h"

#include <mutex>
#include <utility>

using namespace ulmo;

namespace {

std::mutex sMakerLock;
VQRRunProgress::IndicatorMaker sMaker;

} // namespace

// Hands back the previous maker so that a caller can reinstall it; an empty maker brings back the
// default indicators.
VQRRunProgress::IndicatorMaker VQRRunProgress::SetIndicatorMaker(IndicatorMaker inMaker)
{
	std::lock_guard<std::mutex> lock(sMakerLock);
	return std::exchange(sMaker, std::move(inMaker));
}

VProgressIndicator* VQRRunProgress::MakeIndicator(sLONG inKind, sLONG inOptions)
{
	{
		// The maker runs under this lock, so it must not call SetIndicatorMaker or MakeIndicator
		// itself.
		std::lock_guard<std::mutex> lock(sMakerLock);
		if (sMaker)
			return sMaker(inKind, inOptions);
	}
	if (VQzTask* process = GetCurrentProcessContext()) {
		// A process whose messages are off shows no dialog; its run stays known to the manager.
		if (process->GetMessagesOff() != 0)
			inOptions |= kProgressNoDialog;
		return CreateProgressIndicator(inKind, inOptions);
	}
	return new VProgressIndicator;
}

VQRRunProgress::~VQRRunProgress()
{
	EndProgress();
}

void VQRRunProgress::SetTable(int32_t inTable, IQRDatabase* inDatabase)
{
	fTable = inTable;
	fDatabase = inDatabase;
}

void VQRRunProgress::BeginProgress(sLONG inKind, int32_t inMaximum)
{
	EndProgress();
	fIndicator.Adopt(MakeIndicator(inKind, kProgressDelayedDialog));
	if (!fIndicator)
		return;
	// The kind titles the dialog; the session names the table.
	const VString table(fDatabase && fDatabase->TableExists(fTable) ? fDatabase->TableName(fTable) : std::string());
	fIndicator->BeginSession(inMaximum, table);
	fSessionOpen = true;
}

bool VQRRunProgress::Progress(int32_t inValue)
{
	return !fIndicator || fIndicator->Progress(inValue);
}

bool VQRRunProgress::IsInterrupted() const
{
	return fIndicator && fIndicator->IsInterrupted();
}

void VQRRunProgress::EndProgress()
{
	if (fIndicator && fSessionOpen)
		fIndicator->EndSession();
	// Clearing both members makes a second call, such as the destructor's, do nothing.
	fSessionOpen = false;
	fIndicator = nullptr;
}
