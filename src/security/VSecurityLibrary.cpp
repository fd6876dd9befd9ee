#include "security/VSecurityLibrary.h"

#include <openssl/bio.h>
#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace ulmo {

namespace {

// PKCS#1 v1.5 padding takes 11 bytes of each block.
constexpr size_t kPaddingBytes = 11;
constexpr uint8_t kHeader[] = { 0x01, 0x02, 0x00 };
constexpr size_t kLongHeaderSize = 4;

// The codes of the subject attributes (OpenSSL's numbers of them).
constexpr int kSubjectCodes[] = { NID_commonName, NID_countryName, NID_localityName, NID_stateOrProvinceName, NID_organizationName, NID_organizationalUnitName, NID_pkcs9_emailAddress };

std::atomic<bool> sLoaded{ false };

struct PKeyFree {
	void operator()(EVP_PKEY* inKey) const { EVP_PKEY_free(inKey); }
};
struct PKeyContextFree {
	void operator()(EVP_PKEY_CTX* inContext) const { EVP_PKEY_CTX_free(inContext); }
};
struct BIOFree {
	void operator()(BIO* inBIO) const { BIO_free(inBIO); }
};
struct RequestFree {
	void operator()(X509_REQ* inRequest) const { X509_REQ_free(inRequest); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;
using PKeyContext = std::unique_ptr<EVP_PKEY_CTX, PKeyContextFree>;
using MemoryBIO = std::unique_ptr<BIO, BIOFree>;

MemoryBIO ReadingBIO(const std::string& inText) { return MemoryBIO(BIO_new_mem_buf(inText.data(), int(inText.size()))); }

bool IsRSA(const PKey& inKey) { return inKey && EVP_PKEY_is_a(inKey.get(), "RSA"); }

PKey PrivateKeyOf(const std::string& inPEM)
{
	MemoryBIO bio = ReadingBIO(inPEM);
	PKey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
	ERR_clear_error();
	return IsRSA(key) ? std::move(key) : PKey();
}

// A public key as SubjectPublicKeyInfo ("PUBLIC KEY") or PKCS#1 ("RSA PUBLIC KEY").
PKey PublicKeyOf(const std::string& inPEM)
{
	EVP_PKEY* key = nullptr;
	MemoryBIO bio = ReadingBIO(inPEM);
	OSSL_DECODER_CTX* decoder = OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, "RSA", EVP_PKEY_PUBLIC_KEY, nullptr, nullptr);
	if (bio && decoder)
		(void)OSSL_DECODER_from_bio(decoder, bio.get());
	OSSL_DECODER_CTX_free(decoder);
	ERR_clear_error();
	PKey owned(key);
	return IsRSA(owned) ? std::move(owned) : PKey();
}

bool PEMOf(const PKey& inKey, int inSelection, std::string& outPEM)
{
	unsigned char* data = nullptr;
	size_t length = 0;
	OSSL_ENCODER_CTX* encoder = OSSL_ENCODER_CTX_new_for_pkey(inKey.get(), inSelection, "PEM", "type-specific", nullptr);
	const bool done = encoder && OSSL_ENCODER_to_data(encoder, &data, &length) == 1;
	OSSL_ENCODER_CTX_free(encoder);
	if (done)
		outPEM.assign(reinterpret_cast<const char*>(data), length);
	OPENSSL_free(data);
	return done;
}

enum class RSAOperation {
	kPrivateEncrypt,
	kPublicEncrypt,
	kPrivateDecrypt,
	kPublicDecrypt
};

// The operation over the data block by block: pieces of the key's size less the padding for
// the encryptions, whole blocks of its size for the decryptions.
bool RunBlocks(const PKey& inKey, RSAOperation inOperation, const uint8_t* inData, size_t inSize, std::vector<uint8_t>& outBytes)
{
	outBytes.clear();
	const size_t keySize = size_t(EVP_PKEY_get_size(inKey.get()));
	const bool encrypting = inOperation == RSAOperation::kPrivateEncrypt || inOperation == RSAOperation::kPublicEncrypt;
	const size_t piece = encrypting ? keySize - kPaddingBytes : keySize;
	if (keySize <= kPaddingBytes || inSize == 0 || (!encrypting && inSize % keySize != 0))
		return false;
	PKeyContext context(EVP_PKEY_CTX_new(inKey.get(), nullptr));
	if (!context)
		return false;
	int ready = 0;
	switch (inOperation) {
		case RSAOperation::kPrivateEncrypt: ready = EVP_PKEY_sign_init(context.get()); break;
		case RSAOperation::kPublicEncrypt: ready = EVP_PKEY_encrypt_init(context.get()); break;
		case RSAOperation::kPrivateDecrypt: ready = EVP_PKEY_decrypt_init(context.get()); break;
		case RSAOperation::kPublicDecrypt: ready = EVP_PKEY_verify_recover_init(context.get()); break;
	}
	if (ready != 1 || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1)
		return false;
	std::vector<uint8_t> block(keySize);
	for (size_t at = 0; at < inSize; at += piece) {
		const size_t count = std::min(piece, inSize - at);
		size_t length = block.size();
		int done = 0;
		switch (inOperation) {
			case RSAOperation::kPrivateEncrypt: done = EVP_PKEY_sign(context.get(), block.data(), &length, inData + at, count); break;
			case RSAOperation::kPublicEncrypt: done = EVP_PKEY_encrypt(context.get(), block.data(), &length, inData + at, count); break;
			case RSAOperation::kPrivateDecrypt: done = EVP_PKEY_decrypt(context.get(), block.data(), &length, inData + at, count); break;
			case RSAOperation::kPublicDecrypt: done = EVP_PKEY_verify_recover(context.get(), block.data(), &length, inData + at, count); break;
		}
		if (done != 1 || length == 0) {
			ERR_clear_error();
			outBytes.clear();
			return false;
		}
		outBytes.insert(outBytes.end(), block.begin(), block.begin() + std::ptrdiff_t(length));
	}
	return true;
}

} // namespace

size_t EncryptedSizeBound(size_t inKeySize, size_t inDataSize)
{
	if (inKeySize <= kPaddingBytes)
		return 0;
	const size_t piece = inKeySize - kPaddingBytes;
	return inDataSize < piece ? inKeySize + kPaddingBytes : (inDataSize / piece + 1) * (inKeySize + kPaddingBytes);
}

size_t EncryptedBlobHeaderSize(const uint8_t* inBytes, size_t inSize)
{
	if (inSize < 2)
		return 0;
	const size_t header = inBytes[1] == kHeader[1] ? sizeof(kHeader) : kLongHeaderSize;
	return inSize >= header ? header : 0;
}

bool Security::LoadSecurityLibrary()
{
	if (sLoaded)
		return false;
	if (OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) != 1)
		return false;
	sLoaded = true;
	return true;
}

bool Security::IsSecurityLibraryLoaded() { return sLoaded; }

Security* Security::GetSecurity()
{
	static Security sSecurity;
	return sLoaded ? &sSecurity : nullptr;
}

bool Security::GenerateKeyPair(sLONG inBits, std::string& outPrivatePEM, std::string& outPublicPEM) const
{
	if (inBits < kMinimumKeyBits || inBits > kMaximumKeyBits)
		return false;
	PKey key(EVP_RSA_gen(unsigned(inBits)));
	const bool done = key && PEMOf(key, EVP_PKEY_KEYPAIR, outPrivatePEM) && PEMOf(key, EVP_PKEY_PUBLIC_KEY, outPublicPEM);
	ERR_clear_error();
	return done;
}

bool Security::EncryptBlob(const std::vector<uint8_t>& inData, const std::string& inSenderPrivatePEM, const std::string* inRecipientPublicPEM, std::vector<uint8_t>& outBlob) const
{
	outBlob.clear();
	const PKey sender = PrivateKeyOf(inSenderPrivatePEM);
	if (!sender || inData.empty())
		return false;
	std::vector<uint8_t> signed_;
	if (!RunBlocks(sender, RSAOperation::kPrivateEncrypt, inData.data(), inData.size(), signed_))
		return false;
	std::vector<uint8_t> sealed;
	if (inRecipientPublicPEM) {
		const PKey recipient = PublicKeyOf(*inRecipientPublicPEM);
		if (!recipient || !RunBlocks(recipient, RSAOperation::kPublicEncrypt, signed_.data(), signed_.size(), sealed))
			return false;
	} else {
		sealed = std::move(signed_);
	}
	outBlob.assign(std::begin(kHeader), std::end(kHeader));
	outBlob.insert(outBlob.end(), sealed.begin(), sealed.end());
	return true;
}

bool Security::DecryptBlob(const std::vector<uint8_t>& inBlob, const std::string& inSenderPublicPEM, const std::string* inRecipientPrivatePEM, std::vector<uint8_t>& outData) const
{
	outData.clear();
	const PKey sender = PublicKeyOf(inSenderPublicPEM);
	const size_t header = EncryptedBlobHeaderSize(inBlob.data(), inBlob.size());
	if (!sender || header == 0 || inBlob.size() == header)
		return false;
	const uint8_t* body = inBlob.data() + header;
	const size_t size = inBlob.size() - header;
	if (!inRecipientPrivatePEM)
		return RunBlocks(sender, RSAOperation::kPublicDecrypt, body, size, outData);
	const PKey recipient = PrivateKeyOf(*inRecipientPrivatePEM);
	std::vector<uint8_t> opened;
	return recipient && RunBlocks(recipient, RSAOperation::kPrivateDecrypt, body, size, opened) && RunBlocks(sender, RSAOperation::kPublicDecrypt, opened.data(), opened.size(), outData);
}

bool Security::IsSubjectCode(sLONG inCode) { return std::find(std::begin(kSubjectCodes), std::end(kSubjectCodes), inCode) != std::end(kSubjectCodes); }

bool Security::GenerateCertificateRequest(const std::string& inPrivatePEM, const std::vector<VSubjectEntry>& inSubject, std::string& outRequestPEM) const
{
	outRequestPEM.clear();
	const PKey key = PrivateKeyOf(inPrivatePEM);
	if (!key || inSubject.empty())
		return false;
	std::unique_ptr<X509_REQ, RequestFree> request(X509_REQ_new());
	if (!request || X509_REQ_set_version(request.get(), 0) != 1)
		return false;
	X509_NAME* name = X509_REQ_get_subject_name(request.get());
	for (const VSubjectEntry& entry : inSubject) {
		if (!IsSubjectCode(entry.fCode)
			|| X509_NAME_add_entry_by_NID(name, entry.fCode, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(entry.fValue.data()), int(entry.fValue.size()), -1, 0) != 1) {
			ERR_clear_error();
			return false;
		}
	}
	MemoryBIO out(BIO_new(BIO_s_mem()));
	const bool done = out && X509_REQ_set_pubkey(request.get(), key.get()) == 1 && X509_REQ_sign(request.get(), key.get(), EVP_sha256()) > 0
		&& PEM_write_bio_X509_REQ(out.get(), request.get()) == 1;
	if (done) {
		char* data = nullptr;
		const long length = BIO_get_mem_data(out.get(), &data);
		outRequestPEM.assign(data, size_t(length));
	}
	ERR_clear_error();
	return done;
}

} // namespace ulmo
