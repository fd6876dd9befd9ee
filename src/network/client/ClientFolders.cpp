/*
 * Supplies the peer id a client presents to its server and clears the folders a client leaves
 * behind. GetLocalPersistentPeerId takes one of two paths: a throwaway id when the application
 * folder holds "ClientLocal", otherwise the id kept in a per-user file, which ReadPeerIdFile
 * creates and WritePeerIdFile fills. The write opens an existing file, so it has to follow a
 * successful read of the same path.
 */
#include "network/client/ClientFolders.h"

#include "network/client/NetworkLog.h"
#include "network/client/NetworkTexts.h"
#include "platform/base/VFolder.h"
#include "platform/base/VUUID.h"
#include "resources/SpecialFolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

constexpr sLONG kApplicationFolderKind = 1;
constexpr sLONG kPerUserFolderKind = 4;
constexpr sLONG kClientUpgradeFolderKind = 17;
const char* const kPeerIdFileName = "Qzpeer.txt";
// The longest id read back; a longer file is not an id of ours.
constexpr size_t kMaxPeerIdBytes = 256;

std::string PathOf(const VFolder& inFolder)
{
	return inFolder.GetPath().GetPath().ToUTF8();
}

std::string Trimmed(const std::string& inText)
{
	// Example: " ab\r\n" has its first non-blank at 1 and its last at 2, so substr(1, 2) gives
	// "ab".
	const char* const blanks = " \t\r\n";
	const size_t first = inText.find_first_not_of(blanks);
	return first == std::string::npos ? std::string() : inText.substr(first, inText.find_last_not_of(blanks) - first + 1);
}

// The file's text, made when missing (no link followed); false when it cannot be read.
bool ReadPeerIdFile(const std::string& inPath, std::string& outText)
{
	outText.clear();
	int fd = ::open(inPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (fd < 0)
		return false;
	// The spare byte exposes a file that is too long: 256 bytes pass, while 257 or more fill the
	// buffer and are refused.
	char buffer[kMaxPeerIdBytes + 1];
	ssize_t length = ::read(fd, buffer, sizeof buffer);
	::close(fd);
	if (length < 0 || size_t(length) > kMaxPeerIdBytes)
		return false;
	outText = Trimmed(std::string(buffer, size_t(length)));
	return true;
}

bool WritePeerIdFile(const std::string& inPath, const std::string& inText)
{
	int fd = ::open(inPath.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
	if (fd < 0)
		return false;
	const bool written = ::write(fd, inText.data(), inText.size()) == ssize_t(inText.size());
	// close runs before written is looked at, so the descriptor is released after a short write
	// too, and an error reported only at close still counts as a failure.
	return ::close(fd) == 0 && written;
}

} // namespace

VError GetLocalPersistentPeerId(VString& outText)
{
	outText.Clear();
	VError result = VE_OK;
	VRefPtr<VFolder> application(RetainSpecialFolder(kApplicationFolderKind, false, GetCurrentFolderDatabase()), false);
	std::error_code error;
	if (application && fs::is_directory(fs::path(PathOf(*application)) / "ClientLocal", error)) {
		outText = StringOfUTF8("ClientLocal_" + TextOfUUID(VUUID::Generate()));
	} else if (VRefPtr<VFolder> folder(RetainSpecialFolder(kPerUserFolderKind, true, GetCurrentFolderDatabase()), false);
			   folder && (folder->Exists() || folder->CreateRecursive() == VE_OK)) {
		const std::string path = (fs::path(PathOf(*folder)) / kPeerIdFileName).string();
		std::string text;
		if (!ReadPeerIdFile(path, text)) {
			result = VE_FILE_CANNOT_OPEN;
		} else {
			// A file just created and one holding only blanks both arrive here as empty and get a
			// new id. If the write fails, the caller still receives that id along with
			// VE_FILE_CANNOT_WRITE.
			if (text.empty()) {
				text = TextOfUUID(VUUID::Generate());
				if (!WritePeerIdFile(path, text))
					result = VE_FILE_CANNOT_WRITE;
			}
			outText = StringOfUTF8(text);
		}
	}
	LogNetworkEvent(4, "Local persistent peer id (" + outText.ToUTF8() + ")");
	return result;
}

bool DeleteClientTemporaryFolders()
{
	VRefPtr<VFolder> application(RetainSpecialFolder(kApplicationFolderKind, false, GetCurrentFolderDatabase()), false);
	VRefPtr<VFolder> parent(application ? application->RetainParentFolder() : nullptr, false);
	std::error_code error;
	// remove_all counts a missing folder as no error, and with an error_code it reports a file
	// system failure without throwing.
	if (parent)
		fs::remove_all(fs::path(PathOf(*parent)) / "$TempoQzClient", error);
	VRefPtr<VFolder> upgrade(RetainSpecialFolder(kClientUpgradeFolderKind, false, GetCurrentFolderDatabase()), false);
	if (upgrade && upgrade->Exists())
		fs::remove_all(PathOf(*upgrade), error);
	return true;
}
