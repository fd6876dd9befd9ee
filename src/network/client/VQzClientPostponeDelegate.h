#pragma once

// The postpone delegate of a session's connection: when the connection has been idle past its
// idle time-out the network library has it tell the server (request 97: its process waits),
// and the socket goes; at the connection's next use it opens a new socket that resumes the
// connection on the server, by its UUID and the session's resume secret.

#include "network/client/WireFrames.h"
#include "platform/wire/net/VTCPEndPoint.h"

#include <array>
#include <string>

class VQzConnection;

class VQzClientPostponeDelegate final : public ulmo::IPostponeDelegate {
public:
	// The connection owns the delegate; the address and trust are the session's.
	VQzClientPostponeDelegate(VQzConnection& inConnection, std::string inAddress, const ulmo::VTLSTrust& inTrust, const std::array<ulmo::uBYTE, kResumeSecretSize>& inSecret);
	~VQzClientPostponeDelegate() override;

	[[nodiscard]] ulmo::VError Postpone(ulmo::VTCPEndPoint& inEndPoint) override;
	ulmo::VRefPtr<ulmo::VTCPEndPoint> Resume(ulmo::VTCPEndPoint& inEndPoint, ulmo::VError& outError) override;

	// A new connection's time-out.
	static constexpr ulmo::sLONG kResumeTimeoutMs = 30000;

private:
	VQzConnection& fConnection;
	std::string fAddress;
	ulmo::VTLSTrust fTrust;
	std::array<ulmo::uBYTE, kResumeSecretSize> fSecret;
};
