#pragma once

// The web layer's questions about users, answered by the users and groups of the host
// database (none while no structure is open: no one logs in). The web guest is a token of no
// user (user number 0) in no group.

#include "platform/base/VString.h"
#include "runtime/tasks/VQzTask.h"

#include <utility>
#include <vector>

class VSecurityManager;

constexpr ulmo::sLONG kWebGuestUserNumber = 0;

class VWebUsers {
public:
	static VWebUsers& Get();

	// The host database's manager; null without one.
	VSecurityManager* GetManager() const;
	bool IsFirstUserPasswordEmpty() const;
	// The user's token when the password is right; null with the login's result otherwise
	// (1 no such user, 2 refused). A digest is never a password here: inIsDigest takes only
	// a remember token the manager issued.
	VSecurityToken* OpenTokenForUserName(const ulmo::VString& inName, const ulmo::VString& inPassword, ulmo::sLONG* outResult, bool inIsDigest = false) const;
	ulmo::sLONG CountUsersNamed(const ulmo::VString& inName) const;
	ulmo::VString GetUserName(ulmo::sLONG inNumber) const;
	// The token of the web settings' generic web user (one reference): the web guest for 0.
	VSecurityToken* RetainWebUserToken() const;
	// The current process acts for the token's user (null: no user). False outside a process.
	bool ChangeCurrentUser(VSecurityToken* inToken, ulmo::sLONG inMode) const;
	// Appends the (identifier, name) entries of the users (kind 0) or the groups (1).
	ulmo::sLONG GetItemList(ulmo::sLONG inKind, std::vector<std::pair<ulmo::sLONG, ulmo::VString>>& ioList) const;
	// The host database's users and groups answer the form property list's questions.
	static void InstallPropertyListUsers();
};

// Stand-in: the debugger's window is not built; nothing refreshes.
inline void UpdateCurrentDebugWindow() {}
