/*
 * Postpones the registered sessions when the machine sleeps and resumes them on wake; a session
 * still postponed after that is tried again by RestorePostponedSessions. One mutex guards the
 * session list and the results and is held through each pass, so removing a session waits for the
 * pass to end. A thread-local flag keeps a pass from being entered again on its own thread.
 */
#include "network/client/VQzClientProcessManager.h"

#include "network/client/NetworkLog.h"
#include "network/client/ServerLogin.h"
#include "platform/base/VSystem.h"

#include <algorithm>

using namespace ulmo;

namespace {

thread_local bool tInsideManager = false;

} // namespace

VQzClientProcessManager::StRestoring::StRestoring()
	: fWas(tInsideManager)
{
	tInsideManager = true;
}

VQzClientProcessManager::StRestoring::~StRestoring()
{
	// Puts back the former value instead of false, so that an inner scope does not clear the flag
	// for the outer one.
	tInsideManager = fWas;
}

void RestoreControllerConnection()
{
	VQzClientProcessManager::Get().RestorePostponedSessions();
}

VQzClientProcessManager& VQzClientProcessManager::Get()
{
	static VQzClientProcessManager sManager;
	return sManager;
}

VQzClientProcessManager::VQzClientProcessManager()
{
	VSleepNotifier::Get().AddHandler(this);
}

VQzClientProcessManager::~VQzClientProcessManager()
{
	VSleepNotifier::Get().RemoveHandler(this);
}

void VQzClientProcessManager::AddConnection(VQzServerSession* inSession)
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (std::find(fSessions.begin(), fSessions.end(), inSession) == fSessions.end())
		fSessions.push_back(inSession);
}

void VQzClientProcessManager::RemoveConnection(VQzServerSession* inSession)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fSessions.erase(std::remove(fSessions.begin(), fSessions.end(), inSession), fSessions.end());
	// Results are keyed by address: a later session at the same address must not inherit this
	// one's.
	fResults.erase(inSession);
}

size_t VQzClientProcessManager::GetConnectionCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fSessions.size();
}

int16_t VQzClientProcessManager::GetLastResult(const VQzServerSession* inSession) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	auto found = fResults.find(inSession);
	return found == fResults.end() ? 0 : found->second;
}

void VQzClientProcessManager::RestorePostponedSessions()
{
	if (tInsideManager || fSleeping.load())
		return;
	StRestoring inside;
	// Does not wait: when another thread holds the list, the caller goes on without a restore. The
	// flag tested above matters here too, as a thread may not try a std::mutex it already owns.
	std::unique_lock<std::mutex> lock(fMutex, std::try_to_lock);
	if (!lock.owns_lock())
		return;
	for (VQzServerSession* session : fSessions) {
		if (!session->IsPostponed())
			continue;
		const int16_t result = session->Resume();
		fResults[session] = result;
		LogNetworkEvent(4, result == 0 ? "Qz application, restored controller task connection" : "Qz application, failed to restore controller task connection");
	}
}

void VQzClientProcessManager::OnSleep()
{
	StRestoring inside;
	fSleepCount.fetch_add(1);
	LogNetworkEvent(4, "Qz application on sleep notification");
	// Set before the lock is taken, so restores that begin from here on return at once.
	fSleeping.store(true);
	// The list's lock is held throughout: a session is not closed while it is postponed.
	std::lock_guard<std::mutex> lock(fMutex);
	for (VQzServerSession* session : fSessions)
		fResults[session] = session->Postpone();
}

void VQzClientProcessManager::OnWake()
{
	StRestoring inside;
	LogNetworkEvent(4, "Qz application on wake up notification");
	fSleeping.store(false);
	VSystem::Delay(kWakeSettleMs);
	std::lock_guard<std::mutex> lock(fMutex);
	for (VQzServerSession* session : fSessions)
		fResults[session] = session->Resume();
}
