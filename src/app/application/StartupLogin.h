#pragma once

// The login of a run whose structure has users (its "users.htpasswd"): the user who logged in
// becomes the process's user.

class VQzDatabase;

// True when the run may go on: the structure has no users, or one logged in (remembered, or
// through the dialog when inCanAsk). Without a login it prints why on standard error.
bool LogInAtStartup(VQzDatabase* inDatabase, bool inCanAsk);
