#pragma once

// Digest credentials on the server side: the parameters of a client's Authorization value, and
// the registry of the nonces the challenges carried, each accepted once within two minutes of
// its making. Request workers use the registry at the same time: it has a lock.

#include "platform/base/VString.h"
#include "platform/base/VTextConverters.h"
#include "platform/wire/http/HTTPDigest.h"

#include <string>

class VDigestAuthentification {
public:
	// Fills the ten parameters from the header value's bytes (without the "Digest " scheme).
	void ReadParameters(const char* inBytes, size_t inLength, ulmo::CharSet inCharSet);
	// True when the nonce parameter names a registered nonce still valid; it is then used up.
	bool AcceptNonce() const;
	// The fields the expected response is computed from.
	ulmo::VDigestFields GetFields() const;

	ulmo::VString fRealm, fNonce, fOpaque, fCNonce, fQop, fNC, fAlgorithm, fResponse, fUserName, fURI;
	ulmo::sLONG fReserved = 0;
};

// The value of the parameter exactly so named (letter case counts) in a Digest value; empty
// when there is none.
void GetDigestParameter(const char* inBytes, size_t inLength, ulmo::CharSet inCharSet, const char* inName, ulmo::VString& outValue);
// Appends the time in milliseconds to ioTime and gives the nonce text: 32 hexadecimal digits,
// registered with that time. Expired entries are dropped here too. The client gets
// "TIME:NONCE".
void MakeDigestNonce(ulmo::VString& ioTime, ulmo::VString& outNonce);
// Deletes the registry with its nonces.
void ClearDigestNonces();
// How many nonces are registered.
size_t CountDigestNonces();

// The nonce source the web server installs into the HTTP layer.
class VDigestNonceSource : public ulmo::IDigestNonceSource {
public:
	std::string MakeNonce() override;
};
