#include "app/application/StartupLogin.h"

#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_application.h"
#include "forms/dialogs/LoginDialog.h"
#include "language/commands/UserLoginDialog.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/tasks/VQzTask.h"
#include "platform/base/VJSONObject.h"
#include "security/VSecurityManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

using namespace ulmo;

namespace {

class VManagerLogins : public ILoginUsers {
public:
	explicit VManagerLogins(VSecurityManager& inManager)
		: fManager(inManager)
	{}
	std::vector<VString> ListUserNames() const override
	{
		std::vector<VSecurityID> users;
		(void)fManager.GetUserList(0, users);
		(void)fManager.GetUserList(1, users);
		std::vector<VString> names;
		for (const VSecurityID& user : users)
			names.push_back(user.fName);
		return names;
	}
	VString GetUserName(sLONG inNumber) const override
	{
		VString name;
		(void)fManager.GetUserName(inNumber, name);
		return name;
	}
	sLONG CheckLogin(const VString& inName, const VString& inPassword, bool inIsDigest) const override
	{
		VRefPtr<VSecurityToken> token(fManager.OpenTokenForUserName(inName, inPassword, inIsDigest, nullptr), false);
		return token ? token->GetUserID() : 0;
	}
	// A fresh remember token: the login keeps it, never a hash.
	std::string GetDigest(const VString& inName) const override
	{
		VString name;
		std::string token;
		const sLONG id = fManager.GetUserIDByName(inName);
		return id != 0 && fManager.GetUserNameAndPassword(id, name, token) ? token : std::string();
	}

private:
	VSecurityManager& fManager;
};

bool BecomeUser(VSecurityManager& ioManager, sLONG inUser, sLONG inMode = 0)
{
	VRefPtr<VSecurityToken> token(ioManager.GetTokenForUserID(inUser), false);
	return token && ioManager.ChangeCurrentUser(token.Get(), inMode);
}

// A change of the current user through the login dialog, the users listed as the settings
// say; the user chosen becomes the process's user (the change of a running process).
class VDialogUserLogin final : public IUserLoginDialog {
public:
	int32_t RunUserLoginDialog(VQzDatabase* inDatabase) override
	{
		constexpr sLONG kChangeOfRunningProcess = 1;
		VSecurityManager* manager = inDatabase ? inDatabase->GetSecurityManager() : nullptr;
		if (!manager)
			return kLoginDialogCancelled;
		VManagerLogins users(*manager);
		const VLoginSettings settings = ReadLoginSettings(inDatabase);
		bool remember = false;
		const sLONG user = AskForLogin(users, VString(), settings, settings.fDisplayList, remember);
		if (user == 0)
			return kLoginDialogCancelled;
		return BecomeUser(*manager, user, kChangeOfRunningProcess) ? 0 : kErrorLoginFailed;
	}
};

} // namespace

void InstallUserLoginDialog()
{
	static VDialogUserLogin sLogin;
	UserLoginDialogSlot().Install(&sLogin);
}

bool ReadPasswordFileLine(const std::string& inPath, VString& outPassword)
{
	outPassword.Clear();
	struct stat info {};
	if (inPath.empty() || ::stat(inPath.c_str(), &info) != 0 || info.st_uid != ::getuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
		return false;
	std::ifstream file(inPath);
	std::string line;
	if (!std::getline(file, line))
		return false;
	if (!line.empty() && line.back() == '\r')
		line.pop_back();
	outPassword.FromUTF8(line);
	return !line.empty();
}

bool LogInAtStartup(VQzDatabase* inDatabase, bool inCanAsk, const VJSONObject* inOptions)
{
	VSecurityManager* manager = inDatabase ? inDatabase->GetSecurityManager() : nullptr;
	if (!manager)
		return true;
	// An application of a server runs as the user the server logged in: its number, and the
	// name it logged in with. A number the application's users do not have (the server's own
	// password file) still names the process's user; it belongs to no group here.
	const auto* application = dynamic_cast<const VQzDatabase_application_impl*>(inDatabase);
	if (const VValueBag* answer = application ? application->GetServerAnswer() : nullptr) {
		sLONG number = 0;
		VString name;
		if (answer->GetLong("login_user_number", number) && answer->GetString("login_user_name", name)) {
			VRefPtr<VSecurityToken> token(new VSecurityToken(number, name), false);
			if (!manager->ChangeCurrentUser(token.Get(), 0))
				SetProcessToken(GetCurrentProcessContext(), token.Get());
			return true;
		}
	}
	VString user;
	if (inOptions && inOptions->GetPropertyAsString(VString("user"), user) && !user.IsEmpty()) {
		VString file, password;
		(void)inOptions->GetPropertyAsString(VString("password-file"), file);
		if (!file.IsEmpty() && !ReadPasswordFileLine(file.ToUTF8(), password)) {
			std::fprintf(stderr, "qz: %s is not read: it is missing, empty, or others may read or write it\n", file.ToUTF8().c_str());
			return false;
		}
		VRefPtr<VSecurityToken> token(manager->OpenTokenForUserName(user, password, false, nullptr), false);
		if (!token || !manager->ChangeCurrentUser(token.Get(), 0)) {
			std::fprintf(stderr, "qz: login refused\n");
			return false;
		}
		return true;
	}
	// The files' owner starts a structure whose first user has no password as that user.
	if (manager->IsFirstUserPasswordEmpty())
		return BecomeUser(*manager, kFirstUserID);
	const VString& structure = inDatabase->GetStructureFilePath();
	VManagerLogins users(*manager);
	const sLONG logged = LoginAtStartup(users, GetRememberedLoginPath(structure), inCanAsk, ReadLoginSettings(inDatabase));
	if (logged == 0 || !BecomeUser(*manager, logged)) {
		std::fprintf(stderr, "qz: no user logged in\n");
		return false;
	}
	return true;
}
