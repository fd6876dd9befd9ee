#pragma once

// Stand-in for the users and groups until they are built: the users of the password file
// beside the structure ("users.htpasswd", bcrypt lines numbered in line order; none without
// it), no group. Tokens are the processes' VQzSecurityToken; the web guest is a token of no
// user (user number 0) in no group.

#include "platform/base/VString.h"
#include "runtime/security/PasswordFile.h"
#include "runtime/tasks/VQzTask.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

constexpr ulmo::sLONG kWebGuestUserNumber = 0;

class VSecurityManager {
public:
	// Open results.
	enum : ulmo::sLONG {
		kOpenAccepted = 0,
		kOpenUnknownUser = 1,
		kOpenRefusedPassword = 2
	};

	static VSecurityManager& Get();

	// The users of "users.htpasswd" in the structure's folder (ending with '/'), in place of
	// those read before; none when the file is missing or others may read or write it.
	EPasswordFileRead LoadUsers(const std::string& inStructureFolder);
	bool HasUsers() const;
	// True when user 1 has no password: without users, no one has one.
	bool IsFirstUserPasswordEmpty() const { return !HasUsers(); }
	// The user's token when the password is right (with inIsDigest, when it is the user's
	// digest, the hash the file keeps); null with the result otherwise.
	VQzSecurityToken* OpenTokenForUserName(const ulmo::VString& inName, const ulmo::VString& inPassword, ulmo::sLONG* outResult, bool inIsDigest = false) const;
	ulmo::sLONG CountUsersNamed(const ulmo::VString& inName) const;
	// The name of user inNumber; empty for none.
	ulmo::VString GetUserName(ulmo::sLONG inNumber) const;
	// The digest a login may remember for the user: a password equivalent, to be kept only
	// where no one else may read it. Empty for an unknown user.
	std::string GetUserDigest(const ulmo::VString& inName) const;
	// The token of the web settings' generic web user (one reference): the web guest for 0;
	// another number is honoured as that user's number.
	VQzSecurityToken* RetainWebUserToken() const;
	// The current process acts for the token's user (mode 0: that process only). False for
	// a null token or outside a process.
	bool ChangeCurrentUser(VQzSecurityToken* inToken, ulmo::sLONG inMode) const;
	// Appends the (identifier, name) entries of the users (kind 0) or the groups (1);
	// answers the list's new size. No group is known here.
	ulmo::sLONG GetItemList(ulmo::sLONG inKind, std::vector<std::pair<ulmo::sLONG, ulmo::VString>>& ioList) const;
	// The security manager answers the form property list's questions about users and groups.
	static void InstallPropertyListUsers();

private:
	const PasswordFileUser* FindUser(const ulmo::VString& inName) const;

	mutable std::mutex fLock;
	std::vector<PasswordFileUser> fUsers;
};

// Stand-in: the debugger's window is not built; nothing refreshes.
inline void UpdateCurrentDebugWindow() {}
