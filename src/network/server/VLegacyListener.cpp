/*
 * Accepts connections of the older transport on one thread and serves each admitted one on a
 * detached thread through fServe. fServed holds the sessions still running, under fMutex. Stop
 * ends the acceptor, stops listening, aborts those sessions and waits until the last has taken
 * itself out.
 */
#include "network/server/VLegacyListener.h"

#include "network/client/NetworkLayer.h"
#include "network/client/NetworkLog.h"
#include "network/client/VQzConnection.h"
#include "platform/wire/net/NetErrors.h"

using namespace ulmo;

namespace {

constexpr sLONG kAcceptWaitMs = 50;

} // namespace

VLegacyListener::VLegacyListener(ServeFunction inServe, size_t inMaxSessions)
	: fServe(std::move(inServe))
	, fMaxSessions(inMaxSessions)
{}

VLegacyListener::~VLegacyListener()
{
	Stop();
}

VError VLegacyListener::Start(const std::string& inName, uint16_t inPort)
{
	fName = inName;
	fPort = inPort;
	SetPortOption(inPort);
	if (!StartNetwork())
		return VE_SRVR_BIND_FAILED;
	SetPortOption(inPort);
	if (VError error = StartListening(); error != VE_OK)
		return error;
	fPort = GetPortOption();
	fStopping.store(false);
	fAcceptor = std::thread([this] { RunAcceptor(); });
	return VE_OK;
}

VError VLegacyListener::StartListening()
{
	if (PublishServerName(fName) != 0) {
		LogNetworkEvent(6, "Qz server, the older transport cannot listen on port " + std::to_string(fPort));
		return VE_SRVR_BIND_FAILED;
	}
	fListening.store(true);
	return VE_OK;
}

void VLegacyListener::StopListening()
{
	// The exchange lets only one caller end the listening, so a Stop followed by the destructor's
	// Stop sends the command once.
	if (fListening.exchange(false))
		(void)LegacyCommand4();
}

void VLegacyListener::Stop()
{
	fStopping.store(true);
	// Joined before the sessions are aborted: one accepted later would enter fServed without being
	// aborted.
	if (fAcceptor.joinable())
		fAcceptor.join();
	StopListening();
	std::unique_lock<std::mutex> lock(fMutex);
	for (VQzConnection* connection : fServed)
		connection->Abort();
	// The wait releases fMutex, which ServeOne needs to remove its session. The detached threads
	// use this object, so it must outlive them.
	fEnded.wait(lock, [this] { return fServed.empty(); });
}

void VLegacyListener::RunAcceptor()
{
	while (!fStopping.load()) {
		VQzConnection* accepted = nullptr;
		if (AcceptNextConnection(&accepted) != 0 || !accepted) {
			WaitForNetworkActivity(kAcceptWaitMs);
			continue;
		}
		VRefPtr<VQzConnection> connection(accepted, false);
		std::lock_guard<std::mutex> lock(fMutex);
		if (fServed.size() >= fMaxSessions) {
			LogNetworkEvent(5, "Qz server, session refused: too many sessions", VE_OK, connection.Get());
			continue;
		}
		// Entered before its thread starts, so Stop sees the session at once and ServeOne finds it
		// to erase.
		fServed.insert(connection.Get());
		std::thread([this, served = std::move(connection)]() mutable { ServeOne(std::move(served)); }).detach();
	}
}

void VLegacyListener::ServeOne(VRefPtr<VQzConnection> inConnection)
{
	fServe(*inConnection);
	std::lock_guard<std::mutex> lock(fMutex);
	fServed.erase(inConnection.Get());
	// The reference is dropped and the signal given under the lock, so Stop cannot see the empty
	// set and return before both are done.
	inConnection = nullptr;
	fEnded.notify_all();
}
