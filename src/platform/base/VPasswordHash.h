#pragma once

// Password hashes in modular crypt form over libxcrypt. The hashes made are bcrypt ("$2y$")
// and yescrypt ("$y$"); bcrypt hashes of "$2a$", "$2b$" and "$2y$" and yescrypt ones verify.
// Clear passwords are wiped from the copies made here once hashed.

#include "platform/base/VString.h"

#include <string>

namespace ulmo {

class VJSONObject;

constexpr sLONG kBcryptDefaultCost = 10;
// A cost of 16 already takes seconds a hash, 31 days: the costs accepted stop at 15.
constexpr sLONG kBcryptMinCost = 4;
constexpr sLONG kBcryptMaxCost = 15;

enum class EHashStatus {
	kMade,
	kUnknownAlgorithm,
	kCostOutOfRange,
	kFailed
};

// The hash of the password as the options say: "algorithm" ("bcrypt") and its "cost" (a
// number, 4 to 15; anything else reads as 10). outHash is empty unless kMade.
EHashStatus HashGenerate(const VJSONObject& inOptions, const VString& inPassword, VString& outHash);
// Whether the password hashes to the hash (bcrypt or yescrypt), compared in constant time.
bool HashVerify(const VString& inPassword, const VString& inHash);

// The yescrypt hash of the UTF-8 text, empty when hashing failed.
std::string MakeYescryptHash(const std::string& inClearText);
// Whether the UTF-8 text hashes to a "$y$", "$2a$", "$2b$" or "$2y$" hash.
bool VerifyCryptHash(const std::string& inClearText, const std::string& inHash);
bool IsModularCryptHash(const std::string& inHash);
// Equality of two digests in a time that depends on their lengths only.
bool EqualInConstantTime(const std::string& inGiven, const std::string& inStored);

} // namespace ulmo
