#include "platform/base/VChecksum.h"

#include "platform/base/RuntimeModules.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#define QZ_CRYPTO_STRING(x) #x
#define QZ_CRYPTO_SONAME(version) "libcrypto.so." QZ_CRYPTO_STRING(version)

namespace ulmo {

namespace {

// The digest library is opened at the first digest, not linked: mapping it and binding its
// 4,000 symbols (all at load) took over a third of every program's start, for one command
// that few runs call. The name is that of the headers built against.
constexpr const char* kCryptoLibrary = QZ_CRYPTO_SONAME(OPENSSL_SHLIB_VERSION);
#undef QZ_CRYPTO_SONAME
#undef QZ_CRYPTO_STRING

struct DigestLibrary {
	decltype(&EVP_Digest) fDigest = nullptr;
	decltype(&EVP_md5) fMD5 = nullptr;
	decltype(&EVP_sha1) fSHA1 = nullptr;
	decltype(&EVP_sha256) fSHA256 = nullptr;
	decltype(&EVP_sha512) fSHA512 = nullptr;
};

// Loaded once per process and kept; all null when the library or one of its entries is missing.
const DigestLibrary& GetDigestLibrary()
{
	static const DigestLibrary library = [] {
		DigestLibrary functions;
		void* handle = ::dlopen(kCryptoLibrary, RTLD_NOW | RTLD_LOCAL);
		if (!handle)
			return functions;
		if (ResolveLibraryFunction(handle, "EVP_Digest", functions.fDigest) && ResolveLibraryFunction(handle, "EVP_md5", functions.fMD5)
			&& ResolveLibraryFunction(handle, "EVP_sha1", functions.fSHA1) && ResolveLibraryFunction(handle, "EVP_sha256", functions.fSHA256)
			&& ResolveLibraryFunction(handle, "EVP_sha512", functions.fSHA512))
			return functions;
		::dlclose(handle);
		return DigestLibrary();
	}();
	return library;
}

const EVP_MD* DigestOf(const DigestLibrary& inLibrary, EChecksumKind inKind)
{
	if (!inLibrary.fDigest)
		return nullptr;
	switch (inKind) {
		case eChecksumMD5: return inLibrary.fMD5();
		case eChecksumSHA1: return inLibrary.fSHA1();
		case eChecksumSHA256: return inLibrary.fSHA256();
		case eChecksumSHA512: return inLibrary.fSHA512();
	}
	return nullptr;
}

} // namespace

size_t GetChecksumBytes(EChecksumKind inKind, const void* inBytes, size_t inLength, unsigned char* outValue)
{
	const DigestLibrary& library = GetDigestLibrary();
	const EVP_MD* digest = DigestOf(library, inKind);
	unsigned int size = 0;
	if (!digest || library.fDigest(inLength ? inBytes : "", inLength, outValue, &size, digest, nullptr) != 1)
		return 0;
	return size;
}

std::string GetChecksumHexa(EChecksumKind inKind, const void* inBytes, size_t inLength)
{
	unsigned char value[EVP_MAX_MD_SIZE];
	const size_t size = GetChecksumBytes(inKind, inBytes, inLength, value);
	if (size == 0)
		return std::string();
	static const char kDigits[] = "0123456789abcdef";
	std::string hexa(size_t(size) * 2, '0');
	for (size_t i = 0; i < size; ++i) {
		hexa[2 * i] = kDigits[value[i] >> 4];
		hexa[2 * i + 1] = kDigits[value[i] & 0x0F];
	}
	return hexa;
}

} // namespace ulmo
