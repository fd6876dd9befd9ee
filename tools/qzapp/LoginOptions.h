#pragma once

// The login options of the qzapp commands that connect to a qzserver.

#include "network/client/ServerLogin.h"

#include <string>
#include <vector>

namespace qzapp {

// Takes the login option at ioIndex (--user, --password-file, --ca, --pin, --peer-id) with its
// value, moving ioIndex onto the value; false for any other argument.
inline bool TakeLoginOption(const std::vector<std::string>& inArgs, size_t& ioIndex, VServerLogin& ioLogin, std::string& ioPasswordFile)
{
	const std::string& option = inArgs[ioIndex];
	if (ioIndex + 1 >= inArgs.size())
		return false;
	std::string* target = option == "--user" ? &ioLogin.fUserName
		: option == "--password-file"        ? &ioPasswordFile
		: option == "--ca"                   ? &ioLogin.fTrust.fCAFile
		: option == "--pin"                  ? &ioLogin.fTrust.fPinSHA256
		: option == "--peer-id"              ? &ioLogin.fPersistentPeerID
											 : nullptr;
	if (!target)
		return false;
	*target = inArgs[++ioIndex];
	return true;
}

} // namespace qzapp
