#include "forms/dialogs/LoginDialog.h"

#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"

#include "platform/base/VFilePath.h"
#include "platform/base/VFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace ulmo;

namespace {

constexpr const char* kUsersList = "listpass";
constexpr const char* kPassword = "password";
constexpr const char* kRemember = "cbRememberPassword";

bool IsOwnerOnly(const std::string& inPath)
{
	struct stat info {};
	return ::stat(inPath.c_str(), &info) == 0 && info.st_uid == ::getuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

std::string FolderOf(const std::string& inPath) { return std::filesystem::path(inPath).parent_path().string(); }

} // namespace

std::string GetRememberedLoginPath(const VString& inStructurePath)
{
	VFilePath config;
	if (!VFolder::GetSystemFolderPath(eFK_UserPreferences, config))
		return std::string();
	std::string folder = config.GetNativePath();
	if (!folder.empty() && folder.back() != '/')
		folder += '/';
	const std::string structure = inStructurePath.ToUTF8();
	char key[17];
	std::snprintf(key, sizeof(key), "%016zx", std::hash<std::string>()(structure));
	return folder + "qz/Logins/" + std::filesystem::path(structure).stem().string() + "-" + key + ".login";
}

bool ReadRememberedLogin(const std::string& inPath, VString& outName, std::string& outDigest)
{
	outName.Clear();
	outDigest.clear();
	if (inPath.empty() || !IsOwnerOnly(FolderOf(inPath)) || !IsOwnerOnly(inPath))
		return false;
	std::ifstream file(inPath);
	std::string name;
	if (!std::getline(file, name) || !std::getline(file, outDigest) || name.empty() || outDigest.empty()) {
		outDigest.clear();
		return false;
	}
	outName = VString(name.c_str());
	return true;
}

bool WriteRememberedLogin(const std::string& inPath, const VString& inName, const std::string& inDigest)
{
	if (inPath.empty())
		return false;
	const std::string folder = FolderOf(inPath);
	std::error_code ec;
	std::filesystem::create_directories(folder, ec);
	if (::chmod(folder.c_str(), 0700) != 0)
		return false;
	// Made owner-only before a byte is written, whatever the file was.
	const int fd = ::open(inPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (fd < 0)
		return false;
	bool written = ::fchmod(fd, 0600) == 0;
	const std::string text = inName.ToUTF8() + "\n" + inDigest + "\n";
	written = written && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
	return ::close(fd) == 0 && written;
}

void ForgetRememberedLogin(const std::string& inPath)
{
	if (!inPath.empty() && std::filesystem::exists(inPath))
		(void)WriteRememberedLogin(inPath, VString(), std::string());
}

VLoginDelegate::VLoginDelegate(const ILoginUsers& inUsers, const VString& inUserName)
	: fUsers(inUsers)
	, fNames(inUsers.ListUserNames())
	, fUserName(inUserName)
{}

void VLoginDelegate::OnDialogShown(VQzDialog* inDialog)
{
	DialQzRec* record = inDialog->GetDialogRecord();
	MakeDialogTextArray(record, kUsersList);
	sLONG selected = fNames.empty() ? 0 : 1;
	for (size_t i = 0; i < fNames.size(); ++i) {
		SetDialogArrayString(record, kUsersList, 0, fNames[i]);
		if (fNames[i] == fUserName)
			selected = sLONG(i + 1);
	}
	SetDialogArrayCurrentElement(record, kUsersList, selected);
	inDialog->SetTextVariable(kPassword, VString());
	inDialog->SetLongVariable(kRemember, 0);
	inDialog->SetTextVariable("vError", VString());
	inDialog->GotoObject(kPassword);
}

bool VLoginDelegate::CanAccept(VQzDialog* inDialog)
{
	// The entry being typed in gives its text first.
	VString focused;
	(void)ValidateDialogFocusedObject(*inDialog, focused);
	DialQzRec* record = inDialog->GetDialogRecord();
	const sLONG selected = GetDialogArrayCurrentElement(record, kUsersList);
	if (selected < 1 || size_t(selected) > fNames.size())
		return false;
	fUser = fUsers.CheckLogin(fNames[size_t(selected - 1)], inDialog->GetTextVariable(kPassword), false);
	if (fUser <= 0) {
		inDialog->SetTextVariable("vError", VString("The password is wrong."));
		return false;
	}
	fUserName = fNames[size_t(selected - 1)];
	return true;
}

void VLoginDelegate::OnDialogClosing(VQzDialog* inDialog)
{
	fRemember = inDialog->GetLongVariable(kRemember) != 0;
	inDialog->SetTextVariable(kPassword, VString());
}

sLONG LoginAtStartup(const ILoginUsers& inUsers, const std::string& inRememberedPath, bool inCanAsk)
{
	VString name;
	std::string digest;
	if (ReadRememberedLogin(inRememberedPath, name, digest)) {
		const sLONG user = inUsers.CheckLogin(name, VString(digest.c_str()), true);
		if (user > 0)
			return user;
	}
	if (!inCanAsk)
		return 0;
	VLoginDelegate delegate(inUsers, name);
	if (!RunInternalDialog(VString("PassBootList"), delegate, nullptr) || delegate.GetUser() <= 0)
		return 0;
	if (delegate.GetRemember())
		(void)WriteRememberedLogin(inRememberedPath, delegate.GetUserName(), inUsers.GetDigest(delegate.GetUserName()));
	else
		ForgetRememberedLogin(inRememberedPath);
	return delegate.GetUser();
}
