/*
 * Loads a PEM key and certificate chain from a folder and hands out copies of the pair under
 * fMutex. Load drops the old pair first, reads key.pem and then cert.pem through ReadPEMFile, and
 * installs the new pair after both were read, so a failed load leaves the source empty. A folder
 * without key.pem ends the load quietly; the other failures are logged through LogIgnoredFolder.
 */
#include "web/server/VClientCertChainSource.h"

#include "platform/base/ILogger.h"
#include "platform/base/VProcess.h"
#include "platform/base/VFolder.h"
#include "web/server/VWebSettings.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace ulmo;

namespace {

constexpr off_t kMaxPEMSize = 1 << 20;

void LogIgnoredFolder(const std::string& inFolder, const char* inWhy)
{
	const std::string text = "the client certificates folder " + inFolder + " is ignored: " + inWhy;
	VRefPtr<ILogger> logger = VProcess::Get() ? VProcess::Get()->GetLogger() : VRefPtr<ILogger>();
	if (!logger) {
		std::fprintf(stderr, "qz: %s\n", text.c_str());
		return;
	}
	VString message;
	message.FromUTF8(text);
	logger->LogMessage(5, message);
}

enum class EPEMRead { kRead, kMissing, kShared, kUnreadable };

// A plain file (no link followed) of at most kMaxPEMSize bytes; with inOwnerOnly, one that
// neither its group nor others may read or write.
EPEMRead ReadPEMFile(const std::filesystem::path& inPath, bool inOwnerOnly, std::string& outText)
{
	outText.clear();
	// O_NOFOLLOW makes the open fail on a link in the last part of the path, which then counts as
	// kUnreadable.
	const int descriptor = ::open(inPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
	if (descriptor < 0)
		return errno == ENOENT ? EPEMRead::kMissing : EPEMRead::kUnreadable;
	struct stat status {};
	EPEMRead result = EPEMRead::kRead;
	// The checks use the open descriptor, so they concern the very file that is read, even if the
	// path is renamed meanwhile. With inOwnerOnly, mode 0600 owned by the effective user passes,
	// while 0640 or another owner gives kShared.
	if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kMaxPEMSize)
		result = EPEMRead::kUnreadable;
	else if (inOwnerOnly && ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 || status.st_uid != ::geteuid()))
		result = EPEMRead::kShared;
	if (result == EPEMRead::kRead) {
		outText.resize(size_t(status.st_size));
		size_t done = 0;
		while (done < outText.size()) {
			const ssize_t count = ::read(descriptor, outText.data() + done, outText.size() - done);
			if (count <= 0)
				break;
			done += size_t(count);
		}
		outText.resize(done);
	}
	::close(descriptor);
	return result;
}

} // namespace

VClientCertificate VClientCertChainSource::GetClientCertificate()
{
	// Asked before fMutex is taken, because the settings may run Load on their first answer and
	// Load locks the same non-recursive mutex.
	VRefPtr<VFolder> folder(VWebSettings::Get().RetainClientCertificatesFolder(), false);
	std::lock_guard<std::mutex> lock(fMutex);
	return folder ? fChain : VClientCertificate();
}

void VClientCertChainSource::Release()
{
	std::lock_guard<std::mutex> lock(fMutex);
	fChain = VClientCertificate();
}

void VClientCertChainSource::Load(const std::string& inFolder)
{
	Release();
	if (inFolder.empty())
		return;
	const std::filesystem::path folder(inFolder);
	VClientCertificate chain;
	switch (ReadPEMFile(folder / "key.pem", true, chain.fKeyPEM)) {
		case EPEMRead::kRead:
			break;
		case EPEMRead::kMissing:
			return; // no client certificate: nothing to say
		case EPEMRead::kShared:
			LogIgnoredFolder(inFolder, "its key.pem may be read by others than its owner");
			return;
		case EPEMRead::kUnreadable:
			LogIgnoredFolder(inFolder, "its key.pem is not a plain file that can be read");
			return;
	}
	if (ReadPEMFile(folder / "cert.pem", false, chain.fCertificateChainPEM) != EPEMRead::kRead || chain.IsEmpty()) {
		LogIgnoredFolder(inFolder, "it holds no readable cert.pem beside its key.pem");
		return;
	}
	// Locked for the move alone, so callers do not wait on the file reads; until here they get an
	// empty certificate.
	std::lock_guard<std::mutex> lock(fMutex);
	fChain = std::move(chain);
}
