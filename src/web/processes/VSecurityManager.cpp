/*
 * Answers logins, name lookups and user lists from the password file's users, held in memory as
 * fUsers. LoadUsers swaps in a whole new list, and methods that read the list hold fLock while
 * they do. FindUser takes no lock itself, so its callers must hold fLock for as long as they use
 * the pointer it returns. A token is made from a user number alone and keeps no tie to the list.
 */
#include "web/processes/VSecurityManager.h"

#include "forms/descriptions/PropertyListSeams.h"
#include "web/server/VWebSettings.h"

using namespace ulmo;

VSecurityManager& VSecurityManager::Get()
{
	static VSecurityManager manager;
	return manager;
}

EPasswordFileRead VSecurityManager::LoadUsers(const std::string& inStructureFolder)
{
	// Read into a local list before fLock is taken, so logins don't wait for the disk. The swap
	// happens whatever the read answered, so a failed read replaces the earlier users too.
	std::vector<PasswordFileUser> users;
	const EPasswordFileRead read = ReadPasswordFile(inStructureFolder + "users.htpasswd", users);
	std::lock_guard<std::mutex> lock(fLock);
	fUsers = std::move(users);
	return read;
}

bool VSecurityManager::HasUsers() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return !fUsers.empty();
}

const PasswordFileUser* VSecurityManager::FindUser(const VString& inName) const
{
	// The first match wins: a name listed twice is known by its first entry.
	for (const PasswordFileUser& user : fUsers)
		if (user.fName == inName)
			return &user;
	return nullptr;
}

VQzSecurityToken* VSecurityManager::OpenTokenForUserName(const VString& inName, const VString& inPassword, sLONG* outResult, bool inIsDigest) const
{
	sLONG result = kOpenUnknownUser;
	sLONG number = 0;
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (const PasswordFileUser* user = FindUser(inName)) {
			std::string password = inPassword.ToUTF8();
			const bool right = inIsDigest ? DigestsEqual(password, user->fHash) : CheckPasswordHash(password, user->fHash);
			// Zeroes this local UTF-8 copy; volatile keeps the writes from being dropped as having
			// no effect.
			for (volatile char& c : password)
				c = 0;
			result = right ? kOpenAccepted : kOpenRefusedPassword;
			// Copied out because user points into fUsers and must not be followed once the lock is
			// gone.
			number = user->fNumber;
		}
	}
	if (outResult)
		*outResult = result;
	return result == kOpenAccepted ? new VQzSecurityToken(number) : nullptr;
}

sLONG VSecurityManager::CountUsersNamed(const VString& inName) const
{
	std::lock_guard<std::mutex> lock(fLock);
	return FindUser(inName) ? 1 : 0;
}

VString VSecurityManager::GetUserName(sLONG inNumber) const
{
	std::lock_guard<std::mutex> lock(fLock);
	for (const PasswordFileUser& user : fUsers)
		if (user.fNumber == inNumber)
			return user.fName;
	return VString();
}

std::string VSecurityManager::GetUserDigest(const VString& inName) const
{
	std::lock_guard<std::mutex> lock(fLock);
	const PasswordFileUser* user = FindUser(inName);
	return user ? user->fHash : std::string();
}

VQzSecurityToken* VSecurityManager::RetainWebUserToken() const
{
	// A negative setting falls back to the guest, as 0 does.
	sLONG user = VWebSettings::Get().GetGenericWebUser();
	return new VQzSecurityToken(user > 0 ? user : kWebGuestUserNumber);
}

bool VSecurityManager::ChangeCurrentUser(VQzSecurityToken* inToken, sLONG) const
{
	VQzTask* process = GetCurrentProcessContext();
	if (!inToken || !process)
		return false;
	SetProcessSecurityToken(process, inToken);
	return true;
}

sLONG VSecurityManager::GetItemList(sLONG inKind, std::vector<std::pair<sLONG, VString>>& ioList) const
{
	std::lock_guard<std::mutex> lock(fLock);
	if (inKind == 0)
		for (const PasswordFileUser& user : fUsers)
			ioList.emplace_back(user.fNumber, user.fName);
	// Counts what the caller already had: with 3 entries passed in and 2 users, kind 0 answers 5
	// and any other kind 3.
	return sLONG(ioList.size());
}

namespace {

class VSecurityManagerUsers : public IPropertyListUsers {
public:
	sLONG GetItemList(sLONG inKind, std::vector<std::pair<sLONG, VString>>& ioList) override { return VSecurityManager::Get().GetItemList(inKind, ioList); }
};

} // namespace

void VSecurityManager::InstallPropertyListUsers()
{
	// Static because the slot is handed its address.
	static VSecurityManagerUsers sUsers;
	if (!PropertyListUsersSlot().IsInstalled())
		PropertyListUsersSlot().Install(&sUsers);
}
