#pragma once

// HTTP Digest (RFC 2617) on the server side: the expected response of a client, and the
// source of the nonces the challenges carry, which the web server installs at start.

#include "platform/base/VServiceSlot.h"
#include "platform/base/VString.h"

#include <string>

namespace ulmo {

// The fields of a client's Digest credentials that the response depends on.
struct VDigestFields {
	std::string fRealm, fNonce, fURI, fQop, fNC, fCNonce, fAlgorithm;
};

// The lower-case hexadecimal response a client that knows the password sends: MD5 or
// MD5-sess, with qop "auth" or none. Empty for an algorithm or qop it does not know.
std::string CalcDigestPasswordChallenge(const std::string& inMethod, const std::string& inUserName, const std::string& inPassword, const VDigestFields& inFields);

// Makes the nonces of Digest challenges.
class IDigestNonceSource {
public:
	virtual ~IDigestNonceSource() = default;
	// A new nonce, registered so that its answer can be accepted once.
	virtual std::string MakeNonce() = 0;
};

// Without a server's source: random nonces that no answer is ever accepted for.
class VRandomDigestNonces final : public IDigestNonceSource {
public:
	std::string MakeNonce() override;
};

VServiceSlot<IDigestNonceSource>& DigestNonceSourceSlot();
std::string MakeChallengeNonce();

// Lengths equal and bytes equal, letter case of A to Z ignored, in time independent of where
// they differ.
bool EqualDigestsConstantTime(const std::string& inA, const std::string& inB);

} // namespace ulmo
