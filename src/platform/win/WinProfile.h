#pragma once

// Profile (INI) files read as the Windows profile functions read them: "[section]" headers
// and "key=value" lines, names compared without regard to ASCII case, ';' comment lines,
// the first occurrence winning.

#include "platform/base/VString.h"

#include <string>

namespace ulmo {

// The value's leading decimal digits (an optional sign first, leading blanks skipped); 0
// when it starts with none. The default when the file, the section or the key is missing.
sLONG GetPrivateProfileInt(const char* inSection, const char* inKey, sLONG inDefault, const std::string& inFilePath);
// The value's text, trimmed; false (and the default) when the file, section or key is missing.
bool GetPrivateProfileString(const char* inSection, const char* inKey, const std::string& inDefault, std::string& outValue, const std::string& inFilePath);
// The same over the text of a file already read.
bool FindProfileValue(const std::string& inText, const char* inSection, const char* inKey, std::string& outValue);
sLONG ParseProfileInt(const std::string& inValue);
// The path of a settings file of the product's folder of the user's configuration folder ("Qz.INI"
// ...); "" without one.
std::string GetUserSettingsFilePath(const char* inName);

} // namespace ulmo
