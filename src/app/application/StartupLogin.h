#pragma once

// The login of a run: the user of the command line ("user", with the first line of an
// owner-only "password-file"), else a remembered login or the login dialog; a structure whose
// first user has no password starts as that user (the files' owner, starting it here). The
// user who logged in becomes the process's user.

#include "platform/base/VString.h"

#include <string>

namespace ulmo {
class VJSONObject;
}
class VQzDatabase;

// True when the run may go on. Without a login it prints why on standard error ("login
// refused" for a refused name or password).
bool LogInAtStartup(VQzDatabase* inDatabase, bool inCanAsk, const ulmo::VJSONObject* inOptions);

// Changes of the current user without a name (current_user_change) run the login dialog.
void InstallUserLoginDialog();

// The first line of a password file; false when it is missing, empty, or others may read or
// write it.
bool ReadPasswordFileLine(const std::string& inPath, ulmo::VString& outPassword);
