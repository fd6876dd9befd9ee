#include "platform/base/VChecksum.h"

#include <openssl/evp.h>

namespace ulmo {

namespace {

const EVP_MD* DigestOf(EChecksumKind inKind)
{
	switch (inKind) {
		case eChecksumMD5: return EVP_md5();
		case eChecksumSHA1: return EVP_sha1();
		case eChecksumSHA256: return EVP_sha256();
		case eChecksumSHA512: return EVP_sha512();
	}
	return nullptr;
}

} // namespace

std::string GetChecksumHexa(EChecksumKind inKind, const void* inBytes, size_t inLength)
{
	const EVP_MD* digest = DigestOf(inKind);
	unsigned char value[EVP_MAX_MD_SIZE];
	unsigned int size = 0;
	if (!digest || EVP_Digest(inLength ? inBytes : "", inLength, value, &size, digest, nullptr) != 1)
		return std::string();
	static const char kDigits[] = "0123456789abcdef";
	std::string hexa(size_t(size) * 2, '0');
	for (unsigned int i = 0; i < size; ++i) {
		hexa[2 * i] = kDigits[value[i] >> 4];
		hexa[2 * i + 1] = kDigits[value[i] & 0x0F];
	}
	return hexa;
}

} // namespace ulmo
