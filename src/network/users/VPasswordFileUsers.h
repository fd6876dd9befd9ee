#pragma once

// The server's users and passwords from a password file ("htpasswd -B" lines, owner-only),
// numbered by line order; read when made and again by Reload.

#include "network/server/VQzServer.h"
#include "runtime/security/PasswordFile.h"

#include <mutex>
#include <string>
#include <vector>

class VPasswordFileUsers final : public IServerPasswords {
public:
	explicit VPasswordFileUsers(const std::string& inPath);

	EPasswordFileRead Reload();
	EPasswordFileRead GetReadState() const;
	size_t GetUserCount() const;
	// The user's number, or 0 for an unknown name or a wrong password.
	ulmo::sLONG CheckPassword(const std::string& inUserName, const std::string& inPassword) override;

private:
	std::string fPath;
	mutable std::mutex fMutex;
	std::vector<PasswordFileUser> fUsers;
	EPasswordFileRead fState = EPasswordFileRead::kMissing;
};
