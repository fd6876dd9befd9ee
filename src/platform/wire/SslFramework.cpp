/*
 * Keeps the process's TLS settings and default DH parameters behind one mutex, and uses OpenSSL to
 * make and check DH parameters and to examine cipher lists. Getters return copies, so a later
 * change does not reach a caller that already has its own. The OpenSSL work runs outside the lock.
 * Generated parameters go back to the caller and become the default only through
 * SetDefaultDHparams.
 */
#include "platform/wire/SslFramework.h"

#include "platform/wire/http/HTTPErrors.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <memory>
#include <mutex>

namespace ulmo {

namespace {

std::mutex sLock;
VTLSSettings sSettings;
// Kept apart from sSettings, so GetSettings does not carry it and a reset has to clear both.
std::string sDefaultDHparams;

struct FreeBIO {
	void operator()(BIO* inBIO) const { BIO_free(inBIO); }
};
struct FreeKey {
	void operator()(EVP_PKEY* inKey) const { EVP_PKEY_free(inKey); }
};
struct FreeKeyContext {
	void operator()(EVP_PKEY_CTX* inContext) const { EVP_PKEY_CTX_free(inContext); }
};
using BIOPtr = std::unique_ptr<BIO, FreeBIO>;
using KeyPtr = std::unique_ptr<EVP_PKEY, FreeKey>;
using KeyContextPtr = std::unique_ptr<EVP_PKEY_CTX, FreeKeyContext>;

// DH parameters of a PEM text; null when it holds none.
KeyPtr ReadDHParameters(const std::string& inPEM)
{
	// The limit of 64 KiB also keeps the size within the int that the BIO takes. The BIO reads the
	// string's bytes in place, so the text must outlive it.
	if (inPEM.empty() || inPEM.size() > 64 * 1024)
		return nullptr;
	BIOPtr bio(BIO_new_mem_buf(inPEM.data(), int(inPEM.size())));
	if (!bio)
		return nullptr;
	KeyPtr key(PEM_read_bio_Parameters(bio.get(), nullptr));
	// The PEM reader also accepts parameters of other kinds, such as EC, so the type is checked.
	if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_DH)
		return nullptr;
	return key;
}

} // namespace

// OpenSSL calls this during the prime search; 0 stops it and 1 lets it go on. A missing or empty
// function counts as going on.
static int DHGenerationCallback(EVP_PKEY_CTX* inContext)
{
	auto* keepGoing = static_cast<const std::function<bool()>*>(EVP_PKEY_CTX_get_app_data(inContext));
	return (keepGoing && *keepGoing && !(*keepGoing)()) ? 0 : 1;
}

VError SslFramework::GenerateDHparams(sLONG inBits, sLONG inGenerator, std::string& outPEM, const std::function<bool()>& inKeepGoing)
{
	// Cleared first, so a failure leaves no older text behind.
	outPEM.clear();
	// The library's own floor and a ceiling that keeps a generation within minutes.
	if (inBits < 512 || inBits > 8192 || inGenerator < 2)
		return VE_HTTP_TLS_ERROR;
	KeyContextPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr));
	if (!context || EVP_PKEY_paramgen_init(context.get()) <= 0 || EVP_PKEY_CTX_set_dh_paramgen_prime_len(context.get(), int(inBits)) <= 0 || EVP_PKEY_CTX_set_dh_paramgen_generator(context.get(), int(inGenerator)) <= 0)
		return VE_HTTP_TLS_ERROR;
	// Only the function's address is stored. That is enough because the generation ends before
	// this call returns.
	EVP_PKEY_CTX_set_app_data(context.get(), const_cast<std::function<bool()>*>(&inKeepGoing));
	EVP_PKEY_CTX_set_cb(context.get(), &DHGenerationCallback);
	EVP_PKEY* made = nullptr;
	if (EVP_PKEY_paramgen(context.get(), &made) <= 0 || !made)
		return VE_HTTP_TLS_ERROR;
	KeyPtr key(made);
	BIOPtr bio(BIO_new(BIO_s_mem()));
	if (!bio || PEM_write_bio_Parameters(bio.get(), key.get()) <= 0)
		return VE_HTTP_TLS_ERROR;
	char* bytes = nullptr;
	long size = BIO_get_mem_data(bio.get(), &bytes);
	if (size <= 0 || !bytes)
		return VE_HTTP_TLS_ERROR;
	// The bytes belong to the BIO, so they are copied before it is freed.
	outPEM.assign(bytes, size_t(size));
	return VE_OK;
}

bool SslFramework::CheckDHparams(const std::string& inPEM)
{
	KeyPtr key = ReadDHParameters(inPEM);
	if (!key)
		return false;
	KeyContextPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
	// The check answers 1 for a pass and 0 or a negative number otherwise, so a plain truth test
	// would let errors through.
	return context && EVP_PKEY_param_check(context.get()) == 1;
}

VError SslFramework::SetDefaultDHparams(const std::string& inPEM)
{
	// Empty text skips the check and clears the default; refused text leaves the former one in
	// place. Checking before taking the lock keeps a slow prime test from holding up readers.
	if (!inPEM.empty() && !CheckDHparams(inPEM))
		return VE_HTTP_TLS_ERROR;
	std::lock_guard guard(sLock);
	sDefaultDHparams = inPEM;
	return VE_OK;
}

std::string SslFramework::GetDefaultDHparams()
{
	std::lock_guard guard(sLock);
	return sDefaultDHparams;
}

std::string SslFramework::GetVersionText() { return OpenSSL_version(OPENSSL_VERSION); }

bool SslFramework::SupportsForwardSecrecy(const std::string& inCipherList)
{
	std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free);
	if (!context || SSL_CTX_set_cipher_list(context.get(), inCipherList.empty() ? "DEFAULT" : inCipherList.c_str()) != 1)
		return false;
	std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), &SSL_free);
	if (!ssl)
		return false;
	STACK_OF(SSL_CIPHER)* ciphers = SSL_get_ciphers(ssl.get());
	for (int i = 0; ciphers && i < sk_SSL_CIPHER_num(ciphers); ++i) {
		const int exchange = SSL_CIPHER_get_kx_nid(sk_SSL_CIPHER_value(ciphers, i));
		// TLS 1.3 suites report NID_kx_any, because that version agrees on the key exchange apart
		// from the suite.
		if (exchange == NID_kx_ecdhe || exchange == NID_kx_dhe || exchange == NID_kx_any)
			return true;
	}
	return false;
}

std::string VTLSSettings::GetEffectiveCipherList() const
{
	return fCipherList.empty() ? std::string("DEFAULT") : fCipherList;
}

int32_t VTLSSettings::GetMinProtocolVersion() const
{
	// TLS 1.x is 3.(x+1) on the wire.
	int32_t version = fMinTLSVersion == SslFramework::kMinTLSVersionDefault ? SslFramework::kSecureMinTLSVersion : fMinTLSVersion;
	// The default 0 becomes 3 and gives 0x0303, TLS 1.2; 1 gives 0x0301 and 4 gives 0x0304.
	return 0x0300 + version;
}

VTLSSettings SslFramework::GetSettings()
{
	// One lock covers all fields, so the copy is consistent; separate getter calls could straddle
	// a change.
	std::lock_guard guard(sLock);
	return sSettings;
}

std::string SslFramework::GetDefaultCipherList()
{
	std::lock_guard guard(sLock);
	return sSettings.fCipherList;
}

void SslFramework::SetDefaultCipherList(const std::string& inCipherList)
{
	std::lock_guard guard(sLock);
	sSettings.fCipherList = inCipherList;
}

int32_t SslFramework::GetMinTLSVersion()
{
	std::lock_guard guard(sLock);
	return sSettings.fMinTLSVersion;
}

bool SslFramework::SetMinTLSVersion(int32_t inVersion)
{
	if (inVersion < kMinTLSVersionDefault || inVersion > kMinTLSVersionHighest)
		return false;
	std::lock_guard guard(sLock);
	// Stored as given: 0 stays 0 here and is turned into a real version only by
	// GetMinProtocolVersion.
	sSettings.fMinTLSVersion = inVersion;
	return true;
}

std::string SslFramework::GetExtraCert()
{
	std::lock_guard guard(sLock);
	return sSettings.fExtraCert;
}

void SslFramework::SetExtraCert(const std::string& inPEM)
{
	std::lock_guard guard(sLock);
	sSettings.fExtraCert = inPEM;
}

void SslFramework::CleanExtraCert()
{
	std::lock_guard guard(sLock);
	sSettings.fExtraCert.clear();
}

void SslFramework::ResetToSecureDefaults()
{
	std::lock_guard guard(sLock);
	// Both resets share one lock, so no reader sees new settings beside old parameters.
	sSettings = VTLSSettings();
	sDefaultDHparams.clear();
}

} // namespace ulmo
