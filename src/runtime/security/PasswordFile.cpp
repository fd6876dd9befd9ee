/*
 * Loads users from a text file of name:hash lines, checks a password against such a hash and
 * compares digests. ReadPasswordFile does not judge the hash; CheckPasswordHash refuses one that
 * is not bcrypt, so such a user is listed but cannot match.
 */
#include "runtime/security/PasswordFile.h"

#include "platform/base/VPasswordHash.h"

#include <sys/stat.h>

#include <fstream>
#include <set>

namespace {

bool IsBcryptHash(std::string_view inHash)
{
	return inHash.size() == 60 && (inHash.starts_with("$2a$") || inHash.starts_with("$2b$") || inHash.starts_with("$2y$"));
}

} // namespace

EPasswordFileRead ReadPasswordFile(const std::string& inPath, std::vector<PasswordFileUser>& outUsers)
{
	// Cleared first, so a failed read leaves no users.
	outUsers.clear();
	struct stat info {};
	if (::stat(inPath.c_str(), &info) != 0)
		return EPasswordFileRead::kMissing;
	if (!S_ISREG(info.st_mode))
		return EPasswordFileRead::kUnreadable;
	// Any group or other bit refuses the file: 0600 passes, 0640 does not.
	if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
		return EPasswordFileRead::kNotOwnerOnly;
	std::ifstream file(inPath);
	if (!file)
		return EPasswordFileRead::kUnreadable;
	std::set<std::string> names;
	std::string line;
	while (std::getline(file, line)) {
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		// The first colon splits the line; "bob:", ":x" and lines without a colon are skipped.
		const size_t colon = line.find(':');
		if (colon == 0 || colon == std::string::npos || colon + 1 == line.size())
			continue;
		const std::string name = line.substr(0, colon);
		// The first line for a name wins.
		if (!names.insert(name).second)
			continue;
		PasswordFileUser user;
		user.fName = ulmo::VString(name.c_str());
		user.fHash = line.substr(colon + 1);
		// Skipped lines use up no number.
		user.fNumber = ulmo::sLONG(outUsers.size() + 1);
		outUsers.push_back(std::move(user));
	}
	return EPasswordFileRead::kRead;
}

bool CheckPasswordHash(std::string_view inPassword, const std::string& inHash)
{
	if (!IsBcryptHash(inHash))
		return false;
	std::string password(inPassword);
	const bool matches = ulmo::VerifyCryptHash(password, inHash);
	// Volatile keeps the compiler from dropping these writes to a string about to be destroyed.
	for (volatile char& c : password)
		c = 0;
	return matches;
}

bool DigestsEqual(std::string_view inLeft, std::string_view inRight)
{
	if (inLeft.size() != inRight.size())
		return false;
	// Collects differences over the full length, with no early exit at the first one.
	unsigned char difference = 0;
	for (size_t i = 0; i < inLeft.size(); ++i)
		difference |= static_cast<unsigned char>(inLeft[i] ^ inRight[i]);
	return difference == 0;
}
