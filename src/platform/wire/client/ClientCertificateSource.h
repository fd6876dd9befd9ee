#pragma once

// The key and certificate chain the HTTP client presents to a server that asks for one. The
// web settings serve them from their client certificates folder; without them none is sent.

#include "platform/base/VServiceSlot.h"

#include <string>

namespace ulmo {

struct VClientCertificate {
	std::string fCertificateChainPEM; // the certificate first, then its issuers
	std::string fKeyPEM;

	bool IsEmpty() const { return fCertificateChainPEM.empty() || fKeyPEM.empty(); }
};

class IClientCertificateSource {
public:
	// Empty when none is to be presented.
	virtual VClientCertificate GetClientCertificate() = 0;

protected:
	~IClientCertificateSource() = default;
};

VServiceSlot<IClientCertificateSource>& ClientCertificateSourceSlot();

} // namespace ulmo
