#pragma once

// The security library of the program: RSA key pairs, BLOBs encrypted with them and
// certificate requests, over OpenSSL (no library is loaded at run time: it is linked, and
// "loaded" once initialised). Keys and requests are PEM text: PKCS#1 private and public keys,
// PKCS#10 requests. An encrypted BLOB is a 3-byte header (01 02 00) and the RSA blocks,
// PKCS#1 v1.5 padded, the data cut into pieces of the key's size less 11 bytes.

#include "platform/base/VTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ulmo {

// The length of a key pair made without one; a length asked for must be at least
// kMinimumKeyBits.
inline constexpr sLONG kDefaultKeyBits = 2048;
inline constexpr sLONG kMinimumKeyBits = 1024;
inline constexpr sLONG kMaximumKeyBits = 16384;

// The bytes the encryption of inDataSize bytes with a key of inKeySize bytes may take.
size_t EncryptedSizeBound(size_t inKeySize, size_t inDataSize);
// Where the encrypted bytes of a BLOB start: 3 when its second byte is 2, else 4; 0 for a BLOB
// too short to hold its header.
size_t EncryptedBlobHeaderSize(const uint8_t* inBytes, size_t inSize);

// A subject attribute of a request: an X.509 name attribute by its code (docs/security.md).
struct VSubjectEntry {
	sLONG fCode = 0;
	std::string fValue; // UTF-8
};

class Security {
public:
	// False once it ran before.
	static bool LoadSecurityLibrary();
	static bool IsSecurityLibraryLoaded();
	// Null until loaded.
	static Security* GetSecurity();

	// A key pair of the length (kMinimumKeyBits to kMaximumKeyBits); false otherwise or when
	// it cannot be made.
	bool GenerateKeyPair(sLONG inBits, std::string& outPrivatePEM, std::string& outPublicPEM) const;
	// With the sender's private key, then (when given) for the recipient's public key; the
	// header first. False for no data or a key that is none.
	bool EncryptBlob(const std::vector<uint8_t>& inData, const std::string& inSenderPrivatePEM, const std::string* inRecipientPublicPEM, std::vector<uint8_t>& outBlob) const;
	// The inverse: with the recipient's private key first when given, then the sender's public
	// key. False for a header or blocks that are not the keys'.
	bool DecryptBlob(const std::vector<uint8_t>& inBlob, const std::string& inSenderPublicPEM, const std::string* inRecipientPrivatePEM, std::vector<uint8_t>& outData) const;
	// A request for the subject, signed with the private key (SHA-256); false for a key that is
	// none or a code no attribute has.
	bool GenerateCertificateRequest(const std::string& inPrivatePEM, const std::vector<VSubjectEntry>& inSubject, std::string& outRequestPEM) const;
	// Whether the code names a subject attribute.
	static bool IsSubjectCode(sLONG inCode);
};

} // namespace ulmo
