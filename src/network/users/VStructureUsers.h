#pragma once

// The server's users and passwords from the served structure's users and groups: a client
// logs in by a user's name and password as the security manager checks them (salted hashes,
// refusals slowed and locked out, a user without password refused unless the settings accept
// empty passwords).

#include "network/server/VQzServer.h"

class VSecurityManager;

class VStructureUsers final : public IServerPasswords {
public:
	// The manager stays the caller's and outlives this object.
	explicit VStructureUsers(VSecurityManager& inManager);

	// The user's id (negative for the second provider's), or 0 when refused.
	ulmo::sLONG CheckPassword(const std::string& inUserName, const std::string& inPassword) override;
	VSecurityToken* RetainUserToken(ulmo::sLONG inUser) override;

private:
	VSecurityManager& fManager;
};
