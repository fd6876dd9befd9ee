/*
 * Gives up an idle connection's socket and later supplies a new one. Postpone sends the notice
 * over the connection while it still works, and marks the connection postponed only when the
 * request succeeded. Resume opens a temporary connection with the same UUIDs and secret, takes its
 * end point and returns that for the existing connection to go on with.
 */
#include "network/client/VQzClientPostponeDelegate.h"

#include "network/client/NetworkLayer.h"
#include "network/client/NetworkLog.h"
#include "network/client/ServerLogin.h"
#include "network/client/VQzClientRequest.h"
#include "network/client/VQzConnection.h"
#include "runtime/errors/VErrorQz.h"

#include <algorithm>
#include <utility>

using namespace ulmo;

namespace {

constexpr int16_t kPostponeAndWait = 97;
// The notice holds the connection's users meanwhile: a server that does not answer it soon
// does not have them wait the whole network time-out.
constexpr sLONG kPostponeNoticeTimeoutMs = 10000;

} // namespace

VQzClientPostponeDelegate::VQzClientPostponeDelegate(VQzConnection& inConnection, std::string inAddress, const VTLSTrust& inTrust, const std::array<uBYTE, kResumeSecretSize>& inSecret)
	: fConnection(inConnection)
	, fAddress(std::move(inAddress))
	, fTrust(inTrust)
	, fSecret(inSecret)
{}

VQzClientPostponeDelegate::~VQzClientPostponeDelegate()
{
	std::fill(fSecret.begin(), fSecret.end(), uBYTE(0));
}

VError VQzClientPostponeDelegate::Postpone(VTCPEndPoint&)
{
	const sLONG networkTimeout = fConnection.GetNetworkTimeout();
	// Only ever shortens the time-out: 30000 becomes 10000, while 3000 stays. The former value is
	// put back before the error is looked at, so both outcomes restore it.
	fConnection.SetNetworkTimeout(std::min(networkTimeout, kPostponeNoticeTimeoutMs));
	VError error = VE_OK;
	{
		VQzClientRequest request(&fConnection, kPostponeAndWait, false, false);
		error = request.SendRequest();
	}
	fConnection.SetNetworkTimeout(networkTimeout);
	if (error != VE_OK) {
		LogNetworkEvent(6, "Qz client session, failed to postpone connection", error, &fConnection);
		return error;
	}
	LogNetworkEvent(4, "Qz client session, postponed connection", VE_OK, &fConnection);
	fConnection.Postpone();
	return VE_OK;
}

VRefPtr<VTCPEndPoint> VQzClientPostponeDelegate::Resume(VTCPEndPoint&, VError& outError)
{
	outError = VE_OK;
	VQzConnection* resumed = nullptr;
	// The new connection restores the sessions a failed wake left postponed first.
	const int16_t code = ResumeServerConnection(fAddress, fTrust, fConnection.GetClientUUID(), fConnection.GetConnectionUUID(), fSecret, kResumeTimeoutMs, &resumed);
	if (code != 0) {
		outError = MakeLanguageError(code);
		return nullptr;
	}
	LogNetworkEvent(4, "Qz application, resume connection", VE_OK, resumed);
	// Only the end point of the temporary connection is wanted: it is detached first, then the
	// reference received from ResumeServerConnection is given back.
	VRefPtr<VTCPEndPoint> endPoint = resumed->Detach();
	resumed->Release();
	fConnection.Resume();
	return endPoint;
}
