// Encrypted BLOBs over untrusted input: the header reader never points past the data, and a
// decryption of any bytes either fails or gives bytes; the input encrypted with one key pair
// (alone and for a second one) decrypts back to itself.
#include "security/VSecurityLibrary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct KeyPair {
	std::string fPrivate;
	std::string fPublic;
};

KeyPair MakeKeyPair()
{
	KeyPair pair;
	(void)ulmo::Security::LoadSecurityLibrary();
	if (!ulmo::Security::GetSecurity()->GenerateKeyPair(ulmo::kMinimumKeyBits, pair.fPrivate, pair.fPublic))
		std::abort();
	return pair;
}

const KeyPair& Keys(int inWhich)
{
	static const KeyPair kPairs[2] = { MakeKeyPair(), MakeKeyPair() };
	return kPairs[inWhich];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 4096)
		return 0;
	(void)Keys(0);
	const ulmo::Security& security = *ulmo::Security::GetSecurity();
	const size_t header = ulmo::EncryptedBlobHeaderSize(data, size);
	if (header > size || (size >= 4 && header == 0))
		std::abort();
	const std::vector<uint8_t> input(data, data + size);
	std::vector<uint8_t> out;
	(void)security.DecryptBlob(input, Keys(0).fPublic, nullptr, out);
	(void)security.DecryptBlob(input, Keys(0).fPublic, &Keys(1).fPrivate, out);
	if (input.empty())
		return 0;
	std::vector<uint8_t> sealed, opened;
	if (!security.EncryptBlob(input, Keys(0).fPrivate, nullptr, sealed) || !security.DecryptBlob(sealed, Keys(0).fPublic, nullptr, opened) || opened != input)
		std::abort();
	if (!security.EncryptBlob(input, Keys(0).fPrivate, &Keys(1).fPublic, sealed) || !security.DecryptBlob(sealed, Keys(0).fPublic, &Keys(1).fPrivate, opened) || opened != input)
		std::abort();
	return 0;
}
