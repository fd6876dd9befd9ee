/*
 * Keeps the one indicator the application gave, under a mutex, and runs a session on it for each
 * block of long work. A session takes its own reference when it begins, so replacing the indicator
 * meanwhile does not disturb it. The sessions of a thread form a chain through a thread-local
 * pointer, along which a connection's progress handler passes to the inner block and back.
 */
#include "platform/engine/DBQzProgress.h"

#include <mutex>
#include <sqlite3.h>

using namespace ulmo;

namespace {

// The SQL engine's steps between two moves of the indicator.
constexpr int kStepsPerProgress = 20000;

std::mutex sMutex;
VRefPtr<VProgressIndicator> sIndicator;
VString sText;
thread_local StEngineProgress* sInnermost = nullptr;

} // namespace

int StEngineProgress::MoveOn(void* inSession)
{
	auto* session = static_cast<StEngineProgress*>(inSession);
	const bool goOn = session->fIndicator->Increment();
	// Work that may not stop (a data file brought in step as it opens) is never left half
	// done, whatever the indicator says.
	return !goOn && session->fMayStop ? 1 : 0;
}

void SetEngineProgressIndicator(VProgressIndicator* inIndicator, const VString& inText)
{
	std::lock_guard<std::mutex> lock(sMutex);
	sIndicator = VRefPtr<VProgressIndicator>(inIndicator);
	sText = inIndicator ? inText : VString();
}

namespace {

VString GetEngineProgressText()
{
	std::lock_guard<std::mutex> lock(sMutex);
	return sText;
}

} // namespace

VProgressIndicator* RetainEngineProgressIndicator()
{
	std::lock_guard<std::mutex> lock(sMutex);
	VRefPtr<VProgressIndicator> indicator = sIndicator;
	return indicator.Forget();
}

StEngineProgress::StEngineProgress(const VString& inMessage, sqlite3* inConnection, bool inMayStop)
	: fIndicator(RetainEngineProgressIndicator(), false)
	, fConnection(fIndicator ? inConnection : nullptr)
	, fMayStop(inMayStop)
	, fOuter(sInnermost)
{
	if (!fIndicator)
		return;
	sInnermost = this;
	fIndicator->BeginUndeterminedSession(inMessage.IsEmpty() ? GetEngineProgressText() : inMessage, fMayStop);
	if (fConnection)
		sqlite3_progress_handler(fConnection, kStepsPerProgress, &MoveOn, this);
}

StEngineProgress::~StEngineProgress()
{
	if (!fIndicator)
		return;
	sInnermost = fOuter;
	if (fConnection) {
		// SQLite has one progress handler for each connection, so the inner session replaced the
		// outer one's. It is given back only when both work on the same connection; otherwise the
		// handler is removed, since its session is about to go.
		if (fOuter && fOuter->fConnection == fConnection)
			sqlite3_progress_handler(fConnection, kStepsPerProgress, &MoveOn, fOuter);
		else
			sqlite3_progress_handler(fConnection, 0, nullptr, nullptr);
	}
	fIndicator->EndSession();
}
