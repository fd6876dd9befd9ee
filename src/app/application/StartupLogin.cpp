#include "app/application/StartupLogin.h"

#include "database/application/VQzDatabase.h"
#include "forms/dialogs/LoginDialog.h"
#include "web/processes/VSecurityManager.h"

#include <cstdio>
#include <filesystem>

using namespace ulmo;

namespace {

class VSecurityManagerLogins : public ILoginUsers {
public:
	std::vector<VString> ListUserNames() const override
	{
		std::vector<std::pair<sLONG, VString>> users;
		(void)VSecurityManager::Get().GetItemList(0, users);
		std::vector<VString> names;
		for (const auto& user : users)
			names.push_back(user.second);
		return names;
	}
	VString GetUserName(sLONG inNumber) const override { return VSecurityManager::Get().GetUserName(inNumber); }
	sLONG CheckLogin(const VString& inName, const VString& inPassword, bool inIsDigest) const override
	{
		VRefPtr<VQzSecurityToken> token(VSecurityManager::Get().OpenTokenForUserName(inName, inPassword, nullptr, inIsDigest), false);
		return token ? token->GetUserID() : 0;
	}
	std::string GetDigest(const VString& inName) const override { return VSecurityManager::Get().GetUserDigest(inName); }
};

} // namespace

bool LogInAtStartup(VQzDatabase* inDatabase, bool inCanAsk)
{
	if (!inDatabase)
		return true;
	const VString& structure = inDatabase->GetStructureFilePath();
	const std::string folder = std::filesystem::path(structure.ToUTF8()).parent_path().string() + "/";
	VSecurityManager& security = VSecurityManager::Get();
	const EPasswordFileRead read = security.LoadUsers(folder);
	if (read == EPasswordFileRead::kNotOwnerOnly)
		std::fprintf(stderr, "qz: %susers.htpasswd is ignored: others may read or write it\n", folder.c_str());
	if (!security.HasUsers())
		return true;
	VSecurityManagerLogins users;
	const sLONG user = LoginAtStartup(users, GetRememberedLoginPath(structure), inCanAsk, ReadLoginSettings(inDatabase));
	if (user <= 0) {
		std::fprintf(stderr, "qz: no user logged in\n");
		return false;
	}
	VRefPtr<VQzSecurityToken> token(new VQzSecurityToken(user), false);
	return security.ChangeCurrentUser(token.Get(), 0);
}
