#pragma once

// The credentials a client remembers for a server: "NAME.mdp" in the remote recent folder, a
// shortcut document (root "database_shortcut") holding "user_name" and "md5_password". The
// password itself is never written (one an older file holds is dropped when it is rewritten);
// the file is the owner's alone (0600, in a folder made 0700 before writing), and a file
// anyone else may read or write, or a link, is no credentials file: it is ignored.

#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"

inline constexpr const char* kCredentialsExtension = "mdp";

struct VServerCredentials {
	ulmo::VString fUser;
	ulmo::VString fPassword;
	ulmo::VString fDigest;
};

// The credentials file of a server in the folder: the name as one step of a path, then
// ".mdp"; empty for an empty name or a folder that is no folder path.
ulmo::VFilePath GetCredentialsFile(const ulmo::VFilePath& inFolder, const ulmo::VString& inServerName);

// False when the file is missing, not the owner's alone, too large, or no shortcut document.
bool ReadRememberedCredentials(const ulmo::VFilePath& inFile, VServerCredentials& outCredentials);

// The three user keys of the file replaced by the new values (an empty value removes its key;
// the password is never kept), the file's other keys kept when it was the owner's alone.
// False when the folder cannot be made the owner's alone or the file cannot be written.
bool WriteRememberedCredentials(const ulmo::VFilePath& inFile, const VServerCredentials& inCredentials);
