#include "platform/wire/net/VServer.h"

#include "platform/wire/net/NetErrors.h"
#include "platform/wire/net/VTCPEndPoint.h"

namespace ulmo {

VServer::VServer(IConnectionSession& inSession, IAcceptFilter* inFilter, size_t inMaxSessions)
	: fSession(inSession)
	, fMaxSessions(inMaxSessions)
	, fListener(*this, inFilter)
{}

VServer::~VServer()
{
	Stop();
}

VError VServer::Start(const std::string& inIP, uint16_t inPort)
{
	Stop();
	fStopping.store(false);
	fPool = std::make_unique<VWorkerPool>(fMaxSessions);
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
	// The pool's end waits for every session, each ended by its aborted connection.
	fPool.reset();
}

void VServer::HandleAccepted(VTCPEndPoint& inEndPoint)
{
	VRefPtr<VTCPEndPoint> endPoint(&inEndPoint);
	if (fStopping.load() || !fPool)
		return;
	fSessions.Add(inEndPoint);
	bool posted = fPool->Post([this, endPoint] {
		// A connection aborted while it waited for a thread is not served.
		if (!endPoint->IsClosed())
			fSession.Serve(*endPoint);
		endPoint->Close();
		fSessions.Remove(*endPoint);
	});
	if (!posted) {
		fSessions.Remove(inEndPoint);
		inEndPoint.Close();
	}
}

} // namespace ulmo
