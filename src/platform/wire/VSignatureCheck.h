#pragma once

// Detached Ed25519 signatures of files: what a publisher signed with its private key,
// checked against its public key before the file is used.

#include <string>

namespace ulmo {

// Whether the signature file holds the Ed25519 signature of the whole file under the public
// key (PEM, "-----BEGIN PUBLIC KEY-----"). False for a key that is not an Ed25519 public key,
// a file or signature that cannot be read, or a signature of other bytes.
bool VerifyFileSignature(const std::string& inPublicKeyPEM, const std::string& inFile, const std::string& inSignatureFile);

} // namespace ulmo
