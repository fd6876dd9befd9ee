#include "database/opening/RememberedCredentials.h"

#include "database/opening/DatabaseShortcut.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "database/opening/XMLBagFile.h"
#include "platform/base/VValueBag.h"
#include "resources/SpecialFolders.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ulmo;

namespace {

constexpr mode_t kGroupOrOthers = S_IRWXG | S_IRWXO;

std::string NativeFolder(const VFilePath& inFolder)
{
	std::string path = inFolder.GetNativePath();
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
	return path;
}

// The text of a regular file that is the owner's alone: opened without following a link and
// checked on the open descriptor, so that no other file can be put in its place meanwhile.
bool ReadOwnerOnlyText(const std::string& inPath, std::string& outText)
{
	outText.clear();
	int fd = ::open(inPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
	if (fd < 0)
		return false;
	struct stat status {};
	bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & kGroupOrOthers) == 0 && size_t(status.st_size) <= kMaxUntrustedXMLFileSize;
	char buffer[4096];
	while (ok) {
		ssize_t count = ::read(fd, buffer, sizeof buffer);
		if (count < 0 && errno == EINTR)
			continue;
		if (count <= 0) {
			ok = count == 0;
			break;
		}
		outText.append(buffer, size_t(count));
		ok = outText.size() <= kMaxUntrustedXMLFileSize;
	}
	::close(fd);
	if (!ok)
		outText.clear();
	return ok;
}

// The folder, a real folder of this user, closed to everyone else.
bool MakeFolderOwnerOnly(const std::string& inFolder)
{
	struct stat status {};
	if (::lstat(inFolder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
		return false;
	return (status.st_mode & 0777) == 0700 || ::chmod(inFolder.c_str(), 0700) == 0;
}

// Written to a new file of the folder (mkstemp makes it 0600) renamed over the target: the
// target is never open to others, not even while it is written.
bool WriteOwnerOnlyText(const std::string& inPath, const std::string& inText)
{
	std::string temporary = inPath + ".XXXXXX";
	int fd = ::mkstemp(temporary.data());
	if (fd < 0)
		return false;
	bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
	for (size_t done = 0; ok && done < inText.size();) {
		ssize_t count = ::write(fd, inText.data() + done, inText.size() - done);
		if (count < 0 && errno == EINTR)
			continue;
		ok = count > 0;
		if (ok)
			done += size_t(count);
	}
	ok = ::fsync(fd) == 0 && ok;
	ok = ::close(fd) == 0 && ok;
	ok = ok && std::rename(temporary.c_str(), inPath.c_str()) == 0;
	if (!ok)
		::unlink(temporary.c_str());
	return ok;
}

void SetOrRemove(VValueBag& ioBag, const char* inKey, const VString& inValue)
{
	if (inValue.IsEmpty())
		ioBag.RemoveAttribute(inKey);
	else
		ioBag.SetString(inKey, inValue);
}

} // namespace

VFilePath GetCredentialsFile(const VFilePath& inFolder, const VString& inServerName)
{
	if (!inFolder.IsFolder() || inServerName.IsEmpty())
		return VFilePath();
	VFilePath file(inFolder);
	return file.ToSubFile(MakeFolderNameStep(inServerName) + VString(".") + VString(kCredentialsExtension));
}

bool ReadRememberedCredentials(const VFilePath& inFile, VServerCredentials& outCredentials)
{
	std::string text;
	if (!inFile.IsFile() || !ReadOwnerOnlyText(inFile.GetNativePath(), text))
		return false;
	VRefPtr<VValueBag> bag(ParseUntrustedXMLBag(text, VString(kShortcutRootElement)), false);
	if (!bag)
		return false;
	outCredentials.fUser = bag->GetStringOrDefault(kStartupUserNameKey, VString());
	// An older file may still hold the password itself.
	outCredentials.fPassword = bag->GetStringOrDefault(kStartupPasswordKey, VString());
	outCredentials.fDigest = bag->GetStringOrDefault(kStartupDigestKey, VString());
	return true;
}

bool WriteRememberedCredentials(const VFilePath& inFile, const VServerCredentials& inCredentials)
{
	VFilePath folder(inFile);
	folder.ToFolder();
	if (!inFile.IsFile() || !MakeFolderOwnerOnly(NativeFolder(folder)))
		return false;
	const std::string path = inFile.GetNativePath();
	std::string text;
	VRefPtr<VValueBag> bag;
	if (ReadOwnerOnlyText(path, text))
		bag = VRefPtr<VValueBag>(ParseUntrustedXMLBag(text, VString(kShortcutRootElement)), false);
	if (!bag)
		bag = VRefPtr<VValueBag>(new VValueBag, false);
	SetOrRemove(*bag, kStartupUserNameKey, inCredentials.fUser);
	SetOrRemove(*bag, kStartupDigestKey, inCredentials.fDigest);
	bag->RemoveAttribute(kStartupPasswordKey);
	return WriteOwnerOnlyText(path, MakeXMLBagText(*bag, VString(kShortcutRootElement)));
}
