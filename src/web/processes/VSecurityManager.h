#pragma once

// Stand-in for the users and groups the web server asks about, until they are built: a
// security manager that knows no user. Tokens are the processes' VQzSecurityToken; the web
// guest is a token of no user (user number 0) in no group.

#include "platform/base/VString.h"
#include "runtime/tasks/VQzTask.h"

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

	// True when user 1 has no password: no user here has one.
	bool IsFirstUserPasswordEmpty() const { return true; }
	// The user's token when the password is right; null with the result otherwise (here:
	// always an unknown user).
	VQzSecurityToken* OpenTokenForUserName(const ulmo::VString& inName, const ulmo::VString& inPassword, ulmo::sLONG* outResult) const;
	ulmo::sLONG CountUsersNamed(const ulmo::VString& inName) const;
	// The token of the web settings' generic web user (one reference): the web guest for 0;
	// another number is honoured as that user's number.
	VQzSecurityToken* RetainWebUserToken() const;
	// The current process acts for the token's user (mode 0: that process only). False for
	// a null token or outside a process.
	bool ChangeCurrentUser(VQzSecurityToken* inToken, ulmo::sLONG inMode) const;
	// Appends the (identifier, name) entries of the users (kind 0) or the groups (1);
	// answers the list's new size. No user and no group is known here.
	ulmo::sLONG GetItemList(ulmo::sLONG inKind, std::vector<std::pair<ulmo::sLONG, ulmo::VString>>& ioList) const;
	// The security manager answers the form property list's questions about users and groups.
	static void InstallPropertyListUsers();
};

// Stand-in: the debugger's window is not built; nothing refreshes.
inline void UpdateCurrentDebugWindow() {}
