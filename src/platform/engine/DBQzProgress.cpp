#include "platform/engine/DBQzProgress.h"

#include <mutex>
#include <sqlite3.h>

using namespace ulmo;

namespace {

// The SQL engine's steps between two moves of the indicator.
constexpr int kStepsPerProgress = 20000;

std::mutex sMutex;
VRefPtr<VProgressIndicator> sIndicator;
thread_local StEngineProgress* sInnermost = nullptr;

int MoveOn(void* inIndicator)
{
	// The work is not stopped halfway: an index or a data file left half done is worse.
	(void)static_cast<VProgressIndicator*>(inIndicator)->Increment();
	return 0;
}

} // namespace

void SetEngineProgressIndicator(VProgressIndicator* inIndicator)
{
	std::lock_guard<std::mutex> lock(sMutex);
	sIndicator = VRefPtr<VProgressIndicator>(inIndicator);
}

VProgressIndicator* RetainEngineProgressIndicator()
{
	std::lock_guard<std::mutex> lock(sMutex);
	VRefPtr<VProgressIndicator> indicator = sIndicator;
	return indicator.Forget();
}

StEngineProgress::StEngineProgress(const VString& inMessage, sqlite3* inConnection)
	: fIndicator(RetainEngineProgressIndicator(), false)
	, fConnection(fIndicator ? inConnection : nullptr)
	, fOuter(sInnermost)
{
	if (!fIndicator)
		return;
	sInnermost = this;
	fIndicator->BeginUndeterminedSession(inMessage, false);
	if (fConnection)
		sqlite3_progress_handler(fConnection, kStepsPerProgress, &MoveOn, fIndicator.Get());
}

StEngineProgress::~StEngineProgress()
{
	if (!fIndicator)
		return;
	sInnermost = fOuter;
	if (fConnection) {
		if (fOuter && fOuter->fConnection == fConnection)
			sqlite3_progress_handler(fConnection, kStepsPerProgress, &MoveOn, fOuter->fIndicator.Get());
		else
			sqlite3_progress_handler(fConnection, 0, nullptr, nullptr);
	}
	fIndicator->EndSession();
}
