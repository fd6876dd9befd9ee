#include "platform/wire/client/ClientCertificateSource.h"

namespace ulmo {

namespace {

// No settings to read a folder from: the client presents no certificate.
class VNoClientCertificate : public IClientCertificateSource {
public:
	VClientCertificate GetClientCertificate() override { return VClientCertificate(); }
};

} // namespace

QZ_DEFINE_SERVICE_SLOT(IClientCertificateSource, VNoClientCertificate, ClientCertificateSourceSlot);

} // namespace ulmo
