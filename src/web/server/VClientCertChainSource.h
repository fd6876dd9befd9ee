#pragma once

// The key and certificate chain of the web settings' client certificates folder, which the
// HTTP client presents to servers asking for one. "key.pem" is read only when it is a plain
// file its owner alone may read; otherwise the folder is ignored and a log line says why.

#include "platform/wire/client/ClientCertificateSource.h"

#include <mutex>
#include <string>

class VClientCertChainSource final : public ulmo::IClientCertificateSource {
public:
	// Asks the web settings for their folder first, which loads it the first time.
	ulmo::VClientCertificate GetClientCertificate() override;

	// The chain of "cert.pem" and "key.pem" in the folder (native path); an empty path, or a
	// folder that does not hold both safely, leaves none.
	void Load(const std::string& inFolder);
	void Release();

private:
	std::mutex fMutex;
	ulmo::VClientCertificate fChain;
};
