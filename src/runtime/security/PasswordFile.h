#pragma once

// The users of a password file as "htpasswd -B" writes it ("users.htpasswd" beside the
// structure): a line "name:hash" per user, the hash bcrypt's, the users numbered from 1 in
// line order. The file is a password store: it is read only when no one but its owner may
// read or write it, and the passwords themselves are never kept, only checked against the
// hashes (libxcrypt).

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <string>
#include <string_view>
#include <vector>

struct PasswordFileUser {
	ulmo::VString fName;
	std::string fHash;
	ulmo::sLONG fNumber = 0;
};

enum class EPasswordFileRead {
	kRead,
	kMissing,
	kNotOwnerOnly, // others may read or write it: ignored
	kUnreadable,
};

// The users of the file (none unless kRead). Lines without a name or a hash are skipped
// without taking a number; a second line of a name already read is skipped too.
EPasswordFileRead ReadPasswordFile(const std::string& inPath, std::vector<PasswordFileUser>& outUsers);

// Whether the password hashes to the bcrypt hash ("$2a$", "$2b$" or "$2y$"); false for any
// other hash.
bool CheckPasswordHash(std::string_view inPassword, const std::string& inHash);

// Equality of two digests whose time depends on their lengths only.
bool DigestsEqual(std::string_view inLeft, std::string_view inRight);
