#include "forms/dialogs/LoginDialog.h"

#include "database/application/VQzDatabase.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"

#include "platform/base/VFilePath.h"
#include "platform/base/VFolder.h"
#include "platform/base/VValueBag.h"
#include "resources/VQzPictureManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace ulmo;

namespace {

constexpr const char* kUsersList = "listpass";
constexpr const char* kUserName = "username";
constexpr const char* kPassword = "password";
constexpr const char* kRemember = "cbRememberPassword";
constexpr const char* kChangePassword = "bChange";
constexpr const char* kLoginCommand = "C_LOGIN";

// The login whose dialog runs, which "C_LOGIN" reaches; one at a time.
VLoginDelegate* sRunningLogin = nullptr;

bool IsOwnerOnly(const std::string& inPath)
{
	struct stat info {};
	return ::stat(inPath.c_str(), &info) == 0 && info.st_uid == ::getuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

std::string FolderOf(const std::string& inPath) { return std::filesystem::path(inPath).parent_path().string(); }

} // namespace

VLoginSettings ReadLoginSettings(const VQzDatabase* inDatabase)
{
	VLoginSettings settings;
	if (!inDatabase)
		return settings;
	const VValueBag* bag = inDatabase->GetSettings();
	if (const VValueBag* security = bag ? bag->GetUniqueElementByPath(VString("com.qz/security")) : nullptr) {
		settings.fDisplayList = security->GetBoolOrDefault("display_list", settings.fDisplayList);
		settings.fDefaultUser = security->GetLongOrDefault("default_user", 0);
		settings.fCanChangePassword = security->GetBoolOrDefault("can_change_password", false);
		settings.fSortList = security->GetBoolOrDefault("sort_list", false);
	}
	if (VQzPictureManager* pictures = inDatabase->GetPictureManager())
		pictures->GetPictureByName(VString("LoginImage.png"), settings.fPicture);
	return settings;
}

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

VLoginDelegate::VLoginDelegate(const ILoginUsers& inUsers, const VString& inUserName, const VLoginSettings& inSettings, bool inListed)
	: fUsers(inUsers)
	, fSettings(inSettings)
	, fNames(inUsers.ListUserNames())
	, fUserName(inUserName)
	, fListed(inListed)
{
	if (inSettings.fSortList)
		std::sort(fNames.begin(), fNames.end(), [](const VString& inA, const VString& inB) { return inA.CompareToString(inB) == CR_SMALLER; });
}

VLoginDelegate::~VLoginDelegate() { OnDialogDestroyed(nullptr); }

sLONG VLoginDelegate::LoginByCommand(const VString& inName, const VString& inPassword, bool inIsDigest)
{
	fUser = fUsers.CheckLogin(inName, inPassword, inIsDigest);
	// Users of the second provider have negative numbers: 0 alone is no user.
	fLoggedByCommand = fUser != 0;
	if (fUser != 0) {
		fUserName = inName;
		return 0;
	}
	return std::find(fNames.begin(), fNames.end(), inName) == fNames.end() ? 1 : 2;
}

void VLoginDelegate::OnDialogCreated(VQzDialog* inDialog)
{
	sRunningLogin = this;
	fCommandDatabase = inDialog->GetDialogRecord()->GetDatabase();
	if (fCommandDatabase)
		fCommandDatabase->RegisterInternalCommand(VString(kLoginCommand), &LoginCommandCallback);
}

void VLoginDelegate::OnDialogDestroyed(VQzDialog*)
{
	if (sRunningLogin == this)
		sRunningLogin = nullptr;
	if (fCommandDatabase)
		fCommandDatabase->RegisterInternalCommand(VString(kLoginCommand), nullptr);
	fCommandDatabase = nullptr;
}

void LoginCommandCallback(CommandCallBlock& ioBlock)
{
	VString name, password;
	(void)GetParamString(ioBlock, 1, name);
	(void)GetParamString(ioBlock, 2, password);
	const bool digest = ioBlock.count >= 3 && GetParamBoolean(ioBlock, 3);
	SetResultLong(ioBlock, sRunningLogin ? sRunningLogin->LoginByCommand(name, password, digest) : 1);
}

void VLoginDelegate::OnDialogShown(VQzDialog* inDialog)
{
	DialQzRec* record = inDialog->GetDialogRecord();
	if (fListed) {
		MakeDialogTextArray(record, kUsersList);
		sLONG selected = fNames.empty() ? 0 : 1;
		for (size_t i = 0; i < fNames.size(); ++i) {
			SetDialogArrayString(record, kUsersList, 0, fNames[i]);
			if (fNames[i] == fUserName)
				selected = sLONG(i + 1);
		}
		SetDialogArrayCurrentElement(record, kUsersList, selected);
	} else {
		inDialog->SetTextVariable(kUserName, fUserName);
	}
	inDialog->SetTextVariable(kPassword, VString());
	inDialog->SetLongVariable(kRemember, 0);
	inDialog->SetTextVariable("vError", VString());
	inDialog->SetObjectsVisible(kChangePassword, false, fSettings.fCanChangePassword);
	if (!fSettings.fPicture.IsEmpty()) {
		inDialog->SetObjectsVisible("application.icon", false, false);
		SetDialogVariablePicture(record, "LOGIN_customPicture", fSettings.fPicture);
		inDialog->SetObjectsVisible("Custom_Image", false, true);
	}
	inDialog->GotoObject(fListed || !fUserName.IsEmpty() ? kPassword : kUserName);
}

VString VLoginDelegate::GetChosenName(VQzDialog* inDialog) const
{
	if (!fListed)
		return inDialog->GetTextVariable(kUserName);
	const sLONG selected = GetDialogArrayCurrentElement(inDialog->GetDialogRecord(), kUsersList);
	return selected >= 1 && size_t(selected) <= fNames.size() ? fNames[size_t(selected - 1)] : VString();
}

bool VLoginDelegate::CanAccept(VQzDialog* inDialog)
{
	// The form's method logged in already.
	if (fLoggedByCommand && fUser != 0)
		return true;
	// The entry being typed in gives its text first.
	VString focused;
	(void)ValidateDialogFocusedObject(*inDialog, focused);
	const VString name = GetChosenName(inDialog);
	if (name.IsEmpty())
		return false;
	fUser = fUsers.CheckLogin(name, inDialog->GetTextVariable(kPassword), false);
	if (fUser == 0) {
		inDialog->SetTextVariable("vError", VString("The password is wrong."));
		return false;
	}
	fUserName = name;
	return true;
}

void VLoginDelegate::OnDialogClosing(VQzDialog* inDialog)
{
	fRemember = inDialog->GetLongVariable(kRemember) != 0;
	inDialog->SetTextVariable(kPassword, VString());
}

sLONG LoginAtStartup(const ILoginUsers& inUsers, const std::string& inRememberedPath, bool inCanAsk, const VLoginSettings& inSettings)
{
	VString name;
	std::string digest;
	if (ReadRememberedLogin(inRememberedPath, name, digest)) {
		const sLONG user = inUsers.CheckLogin(name, VString(digest.c_str()), true);
		if (user != 0)
			return user;
	}
	// The default user, offered in a name entry when a password is needed.
	bool listed = inSettings.fDisplayList;
	if (name.IsEmpty() && inSettings.fDefaultUser != 0) {
		name = inUsers.GetUserName(inSettings.fDefaultUser);
		if (!name.IsEmpty()) {
			if (const sLONG user = inUsers.CheckLogin(name, VString(), false); user != 0)
				return user;
			listed = false;
		}
	}
	if (!inCanAsk)
		return 0;
	bool remember = false;
	const sLONG user = AskForLogin(inUsers, name, inSettings, listed, remember);
	if (user == 0)
		return 0;
	if (remember)
		(void)WriteRememberedLogin(inRememberedPath, inUsers.GetUserName(user), inUsers.GetDigest(inUsers.GetUserName(user)));
	else
		ForgetRememberedLogin(inRememberedPath);
	return user;
}

sLONG AskForLogin(const ILoginUsers& inUsers, const VString& inUserName, const VLoginSettings& inSettings, bool inListed, bool& outRemember)
{
	outRemember = false;
	VLoginDelegate delegate(inUsers, inUserName, inSettings, inListed);
	if (!RunInternalDialog(VString(inListed ? "PassBootList" : "PassBootNoList"), delegate, nullptr) || delegate.GetUser() == 0)
		return 0;
	outRemember = delegate.GetRemember();
	return delegate.GetUser();
}
