/*
 * Turns each accepted socket into a connection on the server's incoming queue, or closes it. The
 * factory makes the handlers and passes them its own server and filter; a handler needs its end
 * point set before Handle, which does nothing without one. The factory also keeps the list of
 * ports, under its mutex.
 */
#include "network/server/VQzServerConnectionHandler.h"

#include "network/client/NetworkLog.h"
#include "network/client/VQzConnection.h"
#include "network/server/VQzServer.h"
#include "platform/wire/net/NetErrors.h"
#include "platform/wire/net/VTCPConnectionListener.h"
#include "platform/wire/net/VTCPEndPoint.h"

#include <algorithm>

using namespace ulmo;

VQzServerConnectionHandler::VQzServerConnectionHandler(VQzServer& inServer, IAcceptFilter* inFilter)
	: fServer(inServer)
	, fFilter(inFilter)
{}

VError VQzServerConnectionHandler::SetEndPoint(VTCPEndPoint* inEndPoint)
{
	if (!inEndPoint)
		return VE_SRVR_INVALID_PARAMETER;
	fEndPoint = VRefPtr<VTCPEndPoint>(inEndPoint);
	return VE_OK;
}

// Each path returns VE_OK, so a refused peer or a stopping server does not count as a failure of
// the handler.
VError VQzServerConnectionHandler::Handle(VError& outError)
{
	outError = VE_OK;
	if (!fEndPoint)
		return VE_OK;
	LogNetworkEvent(4, "Qz Server, accepted new socket, peer (" + fEndPoint->GetPeerIP() + ")");
	// A server on its way out takes no socket.
	if (fServer.IsStopping()) {
		(void)Close();
		return VE_OK;
	}
	if (fFilter && !fFilter->IsPeerAllowed(fEndPoint->GetPeerIP())) {
		outError = Close();
		return VE_OK;
	}
	// The end point stays open on this path: the queued connection goes on using it.
	VRefPtr<VQzConnection> connection(new VQzConnection(*fEndPoint), false);
	fServer.QueueIncomingConnection(*connection);
	return VE_OK;
}

VError VQzServerConnectionHandler::Close()
{
	if (fEndPoint)
		fEndPoint->Close();
	return VE_OK;
}

VQzServerConnectionHandlerFactory::VQzServerConnectionHandlerFactory(VQzServer& inServer, IAcceptFilter* inFilter, const std::string& inIP, bool inSSL, sLONG inPort)
	: fServer(inServer)
	, fFilter(inFilter)
	, fIP(inIP)
	, fSSL(inSSL)
	, fPorts{ inPort }
{}

VConnectionHandler* VQzServerConnectionHandlerFactory::CreateConnectionHandler(VError& outError)
{
	outError = VE_OK;
	return new VQzServerConnectionHandler(fServer, fFilter);
}

// A port already listed is not added again and still gives VE_OK: adding 80 twice leaves one 80.
VError VQzServerConnectionHandlerFactory::AddPort(sLONG inPort)
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (std::find(fPorts.begin(), fPorts.end(), inPort) == fPorts.end())
		fPorts.push_back(inPort);
	return VE_OK;
}

// Appends to the caller's vector without clearing it.
VError VQzServerConnectionHandlerFactory::GetPorts(std::vector<sLONG>& ioPorts) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	ioPorts.insert(ioPorts.end(), fPorts.begin(), fPorts.end());
	return VE_OK;
}
