/*
 * Signs bytes with a fresh Ed25519 key and checks that VerifyFileSignature accepts them only with
 * the matching public key and the unchanged signature. The key is passed as PEM text, while the
 * data and the signature are passed as paths, so both are written to a temporary folder. All cases
 * reuse the same two files, so each one must write both before verifying.
 */
#include "platform/wire/VSignatureCheck.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

KeyPtr MakeKey(const char* inType)
{
	return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, inType, nullptr), &EVP_PKEY_free);
}

KeyPtr MakeRSAKey()
{
	// The bit count goes through a variadic argument that OpenSSL reads as size_t, so a plain int
	// here would be undefined behaviour.
	return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048)), &EVP_PKEY_free);
}

std::string PublicPEM(EVP_PKEY* inKey)
{
	std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
	PEM_write_bio_PUBKEY(bio.get(), inKey);
	char* data = nullptr;
	long size = BIO_get_mem_data(bio.get(), &data);
	// The pointer leads into the BIO's own buffer, which has no terminating null and dies with the
	// BIO, so the text is copied by length.
	return std::string(data, size_t(size));
}

std::string Sign(EVP_PKEY* inKey, const std::string& inBytes)
{
	std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
	// EVP_DigestSign reads this as the room available and writes back the length used. 64 bytes
	// fit an Ed25519 signature exactly; a 2048-bit RSA one needs 256.
	size_t size = 64;
	std::string signature(size, '\0');
	// The digest is null because Ed25519 does its own hashing; it also takes the message in one
	// call, not in pieces.
	EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, inKey);
	EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, reinterpret_cast<const unsigned char*>(inBytes.data()), inBytes.size());
	signature.resize(size);
	return signature;
}

void Write(const std::filesystem::path& inPath, const std::string& inBytes)
{
	// Opening truncates what an earlier case wrote, and the temporary stream closes at the end of
	// the statement, so the file is complete on return.
	std::ofstream(inPath, std::ios::binary) << inBytes;
}

TEST(SignatureCheck, OnlyTheSignersBytesPass)
{
	qztest::TempFolder folder("qz-signature");
	KeyPtr key = MakeKey("ED25519");
	KeyPtr other = MakeKey("ED25519");
	KeyPtr rsa = MakeRSAKey();
	ASSERT_TRUE(key && other && rsa);
	const std::string bytes(100000, 'x');
	const std::string signature = Sign(key.get(), bytes);
	ASSERT_EQ(signature.size(), 64u);
	const auto file = folder.GetPath() / "archive";
	const auto sig = folder.GetPath() / "archive.sig";
	Write(file, bytes);
	Write(sig, signature);
	const std::string pem = PublicPEM(key.get());
	// The untouched set must pass first, or the refusals below would prove nothing.
	EXPECT_TRUE(VerifyFileSignature(pem, file.string(), sig.string()));

	struct Case {
		const char* fWhat;
		std::string fKey;
		std::string fFile;
		std::string fSignature;
		bool fPasses;
	};
	std::string changed = bytes;
	changed[50000] = 'y';
	std::string badSignature = signature;
	badSignature[0] = char(badSignature[0] ^ 1);
	// The empty file comes with a genuine signature of zero bytes by the right key, so it is its
	// emptiness that gets it refused.
	const Case cases[] = {
		{ "one byte changed", pem, changed, signature, false },
		{ "one byte longer", pem, bytes + "x", signature, false },
		{ "another signature", pem, bytes, badSignature, false },
		{ "a short signature", pem, bytes, signature.substr(0, 63), false },
		{ "another key", PublicPEM(other.get()), bytes, signature, false },
		{ "a key of another kind", PublicPEM(rsa.get()), bytes, signature, false },
		{ "no key", std::string(), bytes, signature, false },
		{ "a key that is no PEM", std::string("not a key"), bytes, signature, false },
		{ "an empty file", pem, std::string(), Sign(key.get(), std::string()), false },
	};
	for (const Case& c : cases) {
		Write(file, c.fFile);
		Write(sig, c.fSignature);
		EXPECT_EQ(VerifyFileSignature(c.fKey, file.string(), sig.string()), c.fPasses) << c.fWhat;
	}
	// The last case left an empty file behind. The valid pair is put back so that only the missing
	// path or the link can cause the refusals that follow.
	Write(file, bytes);
	Write(sig, signature);
	EXPECT_FALSE(VerifyFileSignature(pem, (folder.GetPath() / "missing").string(), sig.string()));
	EXPECT_FALSE(VerifyFileSignature(pem, file.string(), (folder.GetPath() / "missing.sig").string()));
	// A link to the signed file is not read in its place.
	std::filesystem::create_symlink(file, folder.GetPath() / "link");
	EXPECT_FALSE(VerifyFileSignature(pem, (folder.GetPath() / "link").string(), sig.string()));
}

} // namespace
