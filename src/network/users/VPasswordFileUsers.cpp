/*
 * Checks logins against an in-memory copy of the password file, which Reload swaps in under fMutex
 * and CheckPassword searches.
 */
#include "network/users/VPasswordFileUsers.h"

using namespace ulmo;

VPasswordFileUsers::VPasswordFileUsers(const std::string& inPath)
	: fPath(inPath)
{
	Reload();
}

EPasswordFileRead VPasswordFileUsers::Reload()
{
	std::vector<PasswordFileUser> users;
	EPasswordFileRead state = ReadPasswordFile(fPath, users);
	// The file is read before the lock is taken, so logins do not wait for it. The swap happens
	// whatever the state.
	std::lock_guard<std::mutex> lock(fMutex);
	fUsers.swap(users);
	fState = state;
	return state;
}

EPasswordFileRead VPasswordFileUsers::GetReadState() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fState;
}

size_t VPasswordFileUsers::GetUserCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fUsers.size();
}

sLONG VPasswordFileUsers::CheckPassword(const std::string& inUserName, const std::string& inPassword)
{
	// Copied out so that the costly check runs unlocked.
	std::string hash;
	sLONG number = 0;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		for (const PasswordFileUser& user : fUsers)
			if (user.fName.ToUTF8() == inUserName) {
				hash = user.fHash;
				number = user.fNumber;
				break;
			}
	}
	// An unknown name costs a check too, so that the answer's time does not tell it.
	static const std::string kAbsentHash = "$2b$10$abcdefghijklmnopqrstuu5PUqYHKTIVkmhXY5WZcyMhMsUflV3WO";
	bool matches = CheckPasswordHash(inPassword, hash.empty() ? kAbsentHash : hash);
	// An empty hash gives 0 whatever the check answered.
	return !hash.empty() && matches ? number : 0;
}
