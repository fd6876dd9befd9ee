#include "platform/wire/net/VServer.h"

#include "platform/wire/net/NetErrors.h"
#include "platform/wire/net/VTCPEndPoint.h"

namespace ulmo {

VServer::VServer(VTCPConnectionHandlerFactory& inFactory, IAcceptFilter* inFilter, size_t inMaxSessions)
	: fFactory(inFactory)
	, fMaxSessions(inMaxSessions)
	, fListener(*this, inFilter)
{}

VServer::~VServer()
{
	Stop();
}

VError VServer::Start(const std::string& inIP, uint16_t inPort, std::shared_ptr<VWorkerPool> inPool)
{
	Stop();
	fStopping.store(false);
	fPool = inPool && !inPool->IsStopped() ? std::move(inPool) : std::make_shared<VWorkerPool>(fMaxSessions);
	VError error = fListener.Start(inIP, inPort);
	fIP = inIP;
	fPort = fListener.GetPort();
	return error;
}

VError VServer::StartListening()
{
	if (fStopping.load() || !fPool)
		return VE_SRVR_INVALID_PARAMETER;
	if (fListener.IsListening())
		return VE_OK;
	return fListener.Start(fIP, fPort);
}

void VServer::Stop()
{
	fStopping.store(true);
	fListener.Stop();
	fSessions.AbortAll();
	// The pool's stop waits for the sessions its handlers serve, each ended by its aborted
	// connection; a connection handed on ends where it went, with EndSession, and nothing
	// may call back into the server once Stop returned.
	if (fPool)
		fPool->Stop();
	fPool.reset();
	fSessions.WaitUntilEmpty();
}

bool VServer::Post(std::function<void()> inJob)
{
	return !fStopping.load() && fPool && fPool->Post(std::move(inJob));
}

void VServer::EndSession(VTCPEndPoint& inEndPoint)
{
	inEndPoint.Close();
	fSessions.Remove(inEndPoint);
}

void VServer::HandleAccepted(VTCPEndPoint& inEndPoint)
{
	VRefPtr<VTCPEndPoint> endPoint(&inEndPoint);
	if (fStopping.load() || !fPool)
		return;
	fSessions.Add(inEndPoint);
	bool posted = fPool->Post([this, endPoint] {
		// A connection aborted while it waited for a thread is not handled.
		VError error = VE_OK;
		VRefPtr<VConnectionHandler> handler(endPoint->IsClosed() ? nullptr : fFactory.CreateConnectionHandler(error), false);
		if (handler && handler->SetEndPoint(endPoint.Get()) == VE_OK)
			(void)handler->Handle(error);
		else
			endPoint->Close();
		// A connection its handler handed on stays a session until it ends there.
		if (endPoint->IsClosed())
			fSessions.Remove(*endPoint);
	});
	if (!posted) {
		fSessions.Remove(inEndPoint);
		inEndPoint.Close();
	}
}

} // namespace ulmo
