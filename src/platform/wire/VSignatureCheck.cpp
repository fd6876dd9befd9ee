/*
 * Checks a file against a detached Ed25519 signature kept in a second file. The key is parsed
 * first, then the signature is read, then the file is mapped and verified in one call; a failure
 * at one of these steps gives false without saying which. Both files are read through the same
 * mapping class, so the same refusals apply to them.
 */
#include "platform/wire/VSignatureCheck.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace ulmo {

namespace {

// The raw length of an Ed25519 signature; a hex or base64 text of one is longer and is refused.
constexpr size_t kSignatureSize = 64;

// The file's bytes mapped for reading; empty files and non-regular files are refused.
class VMappedFile {
public:
	explicit VMappedFile(const std::string& inPath)
	{
		// O_NOFOLLOW fails on a symbolic link as the last part of the path; links among its
		// folders are still followed.
		int fd = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
		if (fd < 0)
			return;
		struct stat info {};
		if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
			void* data = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
			if (data != MAP_FAILED) {
				// The mapping outlives the descriptor closed below. On a failure fData stays null,
				// which is what callers test.
				fData = static_cast<const unsigned char*>(data);
				fSize = size_t(info.st_size);
			}
		}
		::close(fd);
	}
	~VMappedFile()
	{
		if (fData)
			::munmap(const_cast<unsigned char*>(fData), fSize);
	}
	// A copy would unmap the same memory twice.
	VMappedFile(const VMappedFile&) = delete;
	VMappedFile& operator=(const VMappedFile&) = delete;

	const unsigned char* GetData() const { return fData; }
	size_t GetSize() const { return fSize; }

private:
	const unsigned char* fData = nullptr;
	size_t fSize = 0;
};

bool ReadSignature(const std::string& inPath, std::vector<unsigned char>& outBytes)
{
	VMappedFile file(inPath);
	if (!file.GetData() || file.GetSize() != kSignatureSize)
		return false;
	outBytes.assign(file.GetData(), file.GetData() + file.GetSize());
	return true;
}

} // namespace

bool VerifyFileSignature(const std::string& inPublicKeyPEM, const std::string& inFile, const std::string& inSignatureFile)
{
	if (inPublicKeyPEM.empty())
		return false;
	std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(inPublicKeyPEM.data(), int(inPublicKeyPEM.size())), &BIO_free);
	if (!bio)
		return false;
	std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
	if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
		return false;
	std::vector<unsigned char> signature;
	if (!ReadSignature(inSignatureFile, signature))
		return false;
	VMappedFile file(inFile);
	if (!file.GetData())
		return false;
	std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
	// Ed25519 does its own hashing, so the digest must be null and the data must come in one
	// piece, hence the mapping of the whole file.
	if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
		return false;
	return EVP_DigestVerify(context.get(), signature.data(), signature.size(), file.GetData(), file.GetSize()) == 1;
}

} // namespace ulmo
