#pragma once

// The web folder named by the settings, resolved against the database folder.

#include "platform/base/VString.h"

// inBase: a folder path ending with "/". A text beginning with "/" (or "X:/") is a full path;
// one holding "\" after its first character a full native path of the system the settings
// were written on (its "\" read as "/"); anything else lies below the base, each leading
// "../" going up one folder. The answer ends with "/".
ulmo::VString ResolveWebFolderPath(const ulmo::VString& inBase, const ulmo::VString& inText);
